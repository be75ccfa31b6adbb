// The dialog that edits the page settings of a print.
#pragma once

#include <QString>

#include <memory>

#include "QnDialog.h"
#include "QnUIsettings.h"
#include "ZVprintCommand.h"

// The leading digits of a zoom text ("250%" gives 250); -1 without a digit at the start.
int ZVleadingNumber(const QString& text);

class CPageSetup : public QnDialog {
 public:
  static constexpr int32_t kTemplate = 6025;
  static constexpr int IDC_BOTTOM = 6063, IDC_BOTTOM_SPIN = 6068, IDC_LEFT = 6060, IDC_LEFT_SPIN = 6066,
                       IDC_RIGHT = 6061, IDC_RIGHT_SPIN = 6064, IDC_TOP = 6062, IDC_TOP_SPIN = 6067,
                       IDC_FIT = 6049, IDC_CENTRE_V = 6059, IDC_CENTRE_H = 6056, IDC_ZOOM = 6052,
                       IDC_ZOOM_SPIN = 6054, IDC_ZOOM_LABEL = 6065, IDC_COMMENT_ON = 6069, IDC_COMMENT = 6070,
                       IDC_COMMENT_LABEL = 6071;
  // Shows the values of the page settings' group (its owner's, else one of its own).
  explicit CPageSetup(QWidget* parent = nullptr,
                      std::shared_ptr<QnUIconfig::Settings<ZVpageSettings>> page = {});
  bool OnInitDialog() override;
  void DoDataExchange(QnDataExchange& dx) override;
  void OnOK() override;
  const ZVpageSettings& Settings() const { return s_; }

 private:
  void enableZoom();
  void enableComment();
  std::shared_ptr<QnUIconfig::Settings<ZVpageSettings>> page_;
  ZVpageSettings s_;
  int fit_ = 1, centreV_ = 0, centreH_ = 1, comment_ = 0;
};
