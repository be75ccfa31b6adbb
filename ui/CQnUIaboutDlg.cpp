/*
 * The constructor only stores the version and the link target; they reach the controls in
 * OnInitDialog, where the link copies the geometry of the control it hides.
 */
#include "CQnUIaboutDlg.h"

#include "CQnUIhyperLink.h"
#include "QnResources.h"

CQnUIaboutDlg::CQnUIaboutDlg(const QString& version, const QString& url, QWidget* parent)
    : QnDialog(kTemplate, parent), version_(version), url_(url) {}

bool CQnUIaboutDlg::OnInitDialog() {
  SetDlgItemText(IDC_VERSION, QnResFormat(10085, version_));
  // The link takes the place of its template's static text.
  if (QWidget* place = GetDlgItem(IDC_LINK)) {
    link_ = new CQnUIhyperLink(this);
    link_->setGeometry(place->geometry());
    link_->SetLink(url_);
    place->hide();
    link_->show();
  }
  return true;
}
