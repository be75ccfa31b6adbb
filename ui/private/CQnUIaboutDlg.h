// The about box: the program's name, version and copyright lines from the string resources, its icon,
// and a link to its web page.
#pragma once

#include "QnDialog.h"

class CQnUIhyperLink;

class CQnUIaboutDlg : public QnDialog {
 public:
  static constexpr int32_t kTemplate = 10080;
  static constexpr int IDC_NAME = 10081, IDC_VERSION = 10082, IDC_COPYRIGHT = 10083, IDC_LINK = 10084;
  // `version` replaces the %s of the version line; `url` is the page the link opens.
  CQnUIaboutDlg(const QString& version, const QString& url, QWidget* parent = nullptr);
  bool OnInitDialog() override;
  CQnUIhyperLink* link() const { return link_; }

 private:
  QString version_, url_;
  CQnUIhyperLink* link_ = nullptr;
};
