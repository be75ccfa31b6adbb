/*
 * Keeps the margins, centring, zoom and comment of a printed page: reads and writes them as
 * registry values, copies them into a print job and lets the user edit them. The dialog loads the
 * shared settings into a working copy, s_, with the four flags held beside it, and DoDataExchange
 * moves both to and from the controls. Zoom travels apart from that exchange because its edit
 * shows a percent sign. Only OK brings the flags back into s_ and saves.
 */
#include "CPageSetup.h"

#include <QLineEdit>
#include <QSpinBox>

#include "QnUIconfig.h"
#include "QnUIsettings.h"
#include "QnUser.h"
#include "ZVprinter.h"

namespace {
constexpr int kMinZoom = 10, kMaxZoom = 10000;
QString zoomText(int z) { return QStringLiteral("%1%").arg(z); }
}  // namespace

// Takes the digits at the start of the text, so "150%" gives 150, while "%", " 5" or an empty
// string gives -1. Growth stops once v reaches 100000000, which caps the result at 999999999 and
// keeps it within an int.
int ZVleadingNumber(const QString& text) {
  int64_t v = 0;
  int digits = 0;
  for (QChar c : text) {
    if (c < '0' || c > '9') break;
    if (v < 100000000) v = v * 10 + (c.unicode() - '0');
    ++digits;
  }
  return digits ? int(v) : -1;
}

void ZVpageSettings::Read(QnUIconfig::Registry& reg) {
  const std::string key = ZVprinterConfigKey();
  uint32_t v = 0;
  // A value that is missing leaves its fields as they were. Left sits in the high 16 bits and
  // right in the low 16: 0x0032000A gives 50 and 10.
  if (reg.ReadDword(key, "HorizontalMargins", v)) left = int(v >> 16), right = int(v & 0xFFFF);
  if (reg.ReadDword(key, "VerticalMargins", v)) top = int(v >> 16), bottom = int(v & 0xFFFF);
  if (reg.ReadDword(key, "CenteringAndZoom", v)) {
    fitToPage = v & 1;
    centreVertically = v & 2;
    centreHorizontally = v & 4;
    printComment = (v >> 3) & 1;
  }
  // A stored zoom outside 10 to 10000 is dropped and the current one stays.
  if (reg.ReadDword(key, "Zoom", v) && v >= uint32_t(kMinZoom) && v <= uint32_t(kMaxZoom)) zoom = int(v);
  std::string c;
  if (reg.ReadString(key, "Comment", c)) comment = QString::fromStdString(c);
}

// Must mirror the bit tests in Read: fit, centred horizontally and with comment gives 1 + 4 + 8 =
// 13.
uint32_t ZVpageSettings::CenteringAndZoom() const {
  return (fitToPage ? 1u : 0u) | (centreVertically ? 2u : 0u) | (centreHorizontally ? 4u : 0u) | (printComment ? 8u : 0u);
}

bool ZVpageSettings::Save() const {
  QnUIconfig::RegistryRef reg(QnUIconfig::Factory::Instance().GetRegistry());
  if (!reg) return false;
  const std::string key = ZVprinterConfigKey();
  bool ok = reg->WriteDword(key, "HorizontalMargins", uint32_t(left) << 16 | uint32_t(right & 0xFFFF));
  // The write stands before "&& ok", so one failure does not skip the writes that follow but still
  // makes the result false.
  ok = reg->WriteDword(key, "VerticalMargins", uint32_t(top) << 16 | uint32_t(bottom & 0xFFFF)) && ok;
  ok = reg->WriteDword(key, "CenteringAndZoom", CenteringAndZoom()) && ok;
  ok = reg->WriteDword(key, "Zoom", uint32_t(zoom)) && ok;
  ok = reg->WriteString(key, "Comment", comment.toStdString()) && ok;
  return ok;
}

void ZVpageSettings::ApplyTo(ZVprintInfo& job) const {
  job.leftMargin = left, job.rightMargin = right, job.topMargin = top, job.bottomMargin = bottom;
  job.fitToPage = fitToPage;
  job.centreHorizontally = centreHorizontally;
  job.centreVertically = centreVertically;
  job.zoom = zoom;
  job.printComment = printComment;
  job.comment = comment;
}

CPageSetup::CPageSetup(QWidget* parent, std::shared_ptr<QnUIconfig::Settings<ZVpageSettings>> page)
    : QnDialog(kTemplate, parent),
      page_(page ? std::move(page) : std::make_shared<QnUIconfig::Settings<ZVpageSettings>>()) {
  OnCommand(IDC_FIT, BN_CLICKED, [this] { enableZoom(); });
  OnCommand(IDC_COMMENT_ON, BN_CLICKED, [this] { enableComment(); });
  OnScroll(IDC_ZOOM_SPIN, [this](int code, int pos) {
    if (code == SB_ENDSCROLL || code == SB_THUMBPOSITION) SetDlgItemText(IDC_ZOOM, zoomText(pos));
  });
  OnCommand(IDC_ZOOM, EN_CHANGE, [this] {
    const int z = ZVleadingNumber(GetDlgItemText(IDC_ZOOM));
    if (z >= kMinZoom && z <= kMaxZoom) {
      if (auto* spin = item<QSpinBox>(IDC_ZOOM_SPIN)) {
        // Blocked, or valueChanged would rewrite the edit while the user types: "15" would turn
        // into "15%" before the next digit.
        const QSignalBlocker b(spin);
        spin->setValue(z);
      }
    }
  });
}

bool CPageSetup::OnInitDialog() {
  // Ranges are set before the positions below because a QSpinBox forces its value into its range.
  for (int spin : {IDC_BOTTOM_SPIN, IDC_LEFT_SPIN, IDC_RIGHT_SPIN, IDC_TOP_SPIN}) SetRange(spin, 0, 1000);
  SetRange(IDC_ZOOM_SPIN, kMinZoom, kMaxZoom);
  // Each margin spin writes its edit.
  const std::pair<int, int> pairs[] = {{IDC_BOTTOM_SPIN, IDC_BOTTOM}, {IDC_LEFT_SPIN, IDC_LEFT},
                                       {IDC_RIGHT_SPIN, IDC_RIGHT}, {IDC_TOP_SPIN, IDC_TOP}};
  for (auto [spinId, editId] : pairs)
    if (auto* spin = item<QSpinBox>(spinId))
      QObject::connect(spin, &QSpinBox::valueChanged, this, [this, editId = editId](int v) { SetDlgItemInt(editId, v); });
  if (auto* spin = item<QSpinBox>(IDC_ZOOM_SPIN))
    QObject::connect(spin, &QSpinBox::valueChanged, this, [this](int v) { SetDlgItemText(IDC_ZOOM, zoomText(v)); });
  s_ = page_->Get();
  fit_ = s_.fitToPage, centreV_ = s_.centreVertically, centreH_ = s_.centreHorizontally, comment_ = s_.printComment;
  UpdateData(false);
  SetPos(IDC_BOTTOM_SPIN, s_.bottom);
  SetPos(IDC_LEFT_SPIN, s_.left);
  SetPos(IDC_RIGHT_SPIN, s_.right);
  SetPos(IDC_TOP_SPIN, s_.top);
  SetPos(IDC_ZOOM_SPIN, s_.zoom);
  SetDlgItemText(IDC_ZOOM, zoomText(s_.zoom));
  // Both calls read their check boxes, so they must run after UpdateData has filled them.
  enableZoom();
  enableComment();
  return true;
}

void CPageSetup::enableZoom() {
  const bool on = !IsDlgButtonChecked(IDC_FIT);
  for (int id : {IDC_ZOOM, IDC_ZOOM_LABEL, IDC_ZOOM_SPIN}) EnableDlgItem(id, on);
}

void CPageSetup::enableComment() {
  const bool on = IsDlgButtonChecked(IDC_COMMENT_ON);
  for (int id : {IDC_COMMENT, IDC_COMMENT_LABEL}) EnableDlgItem(id, on);
}

void CPageSetup::DoDataExchange(QnDataExchange& dx) {
  DDX_Text(dx, IDC_BOTTOM, s_.bottom);
  DDV_MinMaxInt(dx, IDC_BOTTOM, s_.bottom, 0, 1000);
  DDX_Text(dx, IDC_LEFT, s_.left);
  DDV_MinMaxInt(dx, IDC_LEFT, s_.left, 0, 1000);
  DDX_Text(dx, IDC_RIGHT, s_.right);
  DDV_MinMaxInt(dx, IDC_RIGHT, s_.right, 0, 1000);
  DDX_Text(dx, IDC_TOP, s_.top);
  DDV_MinMaxInt(dx, IDC_TOP, s_.top, 0, 1000);
  DDX_Check(dx, IDC_FIT, fit_);
  DDX_Check(dx, IDC_CENTRE_V, centreV_);
  DDX_Check(dx, IDC_CENTRE_H, centreH_);
  DDX_Check(dx, IDC_COMMENT_ON, comment_);
  DDX_Text(dx, IDC_COMMENT, s_.comment);
}

void CPageSetup::OnOK() {
  // Text without a usable zoom, such as "5%" or "abc", keeps the earlier one.
  const int z = ZVleadingNumber(GetDlgItemText(IDC_ZOOM));
  if (z >= kMinZoom && z <= kMaxZoom) s_.zoom = z;
  // Failed validation leaves the dialog open and nothing saved.
  if (!UpdateData(true)) return;
  s_.fitToPage = fit_, s_.centreVertically = centreV_, s_.centreHorizontally = centreH_, s_.printComment = comment_;
  s_.Save();
  EndDialog(IDOK);
}
