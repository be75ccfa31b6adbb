/*
 * Turns a line of known length into a pixel spacing and writes that spacing to the image on
 * request. One dialog serves all calibrations: state() holds it with the number of labelled
 * calibrations and the last screen position. A change of a calibration's line makes it the
 * dialog's current one, and the length text then goes through Recompute to Calibrate, which sets
 * that measurement's own spacing. Image and series are changed only in Apply, which then notifies
 * the annotations so that other measurements can reread the frame.
 */
#include "ZVmesCalibration.h"

#include <QApplication>
#include <QLineEdit>

#include <cmath>

#include "GRmanager.h"
#include "OB.h"
#include "QnUser.h"
#include "ZVframe.h"
#include "ZVirc.h"
#include "ZVsuv.h"

namespace {

struct CalibrationState {
  CMesCalibrationDialog* dialog = nullptr;
  int count = 0;
  QPoint lastPosition;
};

CalibrationState& state() {
  static CalibrationState s;
  return s;
}

// The position is read while the frame still exists, and the shared pointer is cleared before the
// teardown, so code that runs during it finds no dialog.
void destroyDialog() {
  CalibrationState& s = state();
  if (!s.dialog) return;
  s.lastPosition = s.dialog->ScreenPosition();
  CMesCalibrationDialog* d = s.dialog;
  s.dialog = nullptr;
  d->DestroyFrame();
  delete d;
}

}  // namespace

// --- dialog ------------------------------------------------------------------------------------------

CMesCalibrationDialog::CMesCalibrationDialog() : ZVmesFloatingBox(ZV_IDD_CALIBRATION) {}

bool CMesCalibrationDialog::OnInitDialog() {
  // Qt emits textEdited for typing but not for text set by code, so the corrections written back
  // in OnLengthChanged do not call it again.
  if (auto* e = item<QLineEdit>(ZV_IDC_CAL_LENGTH))
    QObject::connect(e, &QLineEdit::textEdited, this, [this] { OnLengthChanged(); });
  OnCommand(ZV_IDC_CAL_APPLY, BN_CLICKED, [this] { OnApply(); });
  SetCurrent(current_);
  return true;
}

void CMesCalibrationDialog::DoDataExchange(QnDataExchange& dx) {
  DDX_Text(dx, ZV_IDC_CAL_LENGTH, length_);
  DDX_Text(dx, ZV_IDC_CAL_SPACING_X, spacingX_);
  DDX_Text(dx, ZV_IDC_CAL_SPACING_Y, spacingY_);
}

// The pointer is not owned: a calibration must take itself out with a null before it is deleted.
// Null also disables the fields and the box.
void CMesCalibrationDialog::SetCurrent(ZVmesCalibration* c) {
  current_ = c;
  for (int id : {ZV_IDC_CAL_LENGTH, ZV_IDC_CAL_APPLY, ZV_IDC_CAL_SPACING_X, ZV_IDC_CAL_SPACING_Y})
    EnableDlgItem(id, c != nullptr);
  setEnabled(c != nullptr);
}

void CMesCalibrationDialog::showSpacings() {
  SetDlgItemText(ZV_IDC_CAL_SPACING_X, QString::number(spacingX_));
  SetDlgItemText(ZV_IDC_CAL_SPACING_Y, QString::number(spacingY_));
}

void CMesCalibrationDialog::Recompute(bool updateLabel) {
  // The leading decimal number of the text; none counts as 0.
  const QByteArray t = length_.toLatin1();
  double length = 0;
  std::sscanf(t.constData(), "%lf", &length);  // digits and points only: no locale matters
  if (current_) {
    // A refused length, such as an empty text read as 0, comes back as two zero spacings; the box
    // shows them while the calibration keeps its last good ones.
    current_->Calibrate(length, &spacingX_, &spacingY_, updateLabel);
    showSpacings();
  }
}

void CMesCalibrationDialog::SetLength(double length) {
  length_ = QnFormat("%.2f", length);
  SetDlgItemText(ZV_IDC_CAL_LENGTH, length_);
}

void CMesCalibrationDialog::OnLengthChanged() {
  QString t = GetDlgItemText(ZV_IDC_CAL_LENGTH);
  bool corrected = false;
  QString kept;
  // A comma is dropped, not read as a point: 12,5 becomes 125 with a beep. The limit of 128 drops
  // digits of other scripts, which isDigit() accepts. A second point stays in the text, but sscanf
  // stops there, so 1.2.3 counts as 1.2.
  for (QChar c : t) {
    if (c.isDigit() && c.unicode() < 128) kept += c;
    else if (c == u'.') kept += c;
    else corrected = true;
  }
  if (!kept.isEmpty()) {
    double v = 0;
    std::sscanf(kept.toLatin1().constData(), "%lf", &v);
    if (v > 999999999.0) {
      kept = QnFormat("%f", 999999999.0);
      corrected = true;
    }
  }
  length_ = kept;
  if (corrected) {
    QnMessageBeep();
    SetDlgItemText(ZV_IDC_CAL_LENGTH, kept);
  }
  Recompute(true);
}

void CMesCalibrationDialog::OnApply() {
  if (current_) current_->Apply();
}

// --- calibration -------------------------------------------------------------------------------------

ZVmesCalibration::ZVmesCalibration(CIrc* irc, _imageOB* image, CGRmanager* manager)
    : ZVmesDistance(irc, manager), image_(image) {
  ZVmesCalibrationPrefix();
}

ZVmesCalibration::~ZVmesCalibration() {
  CalibrationState& s = state();
  // Covers a calibration deleted without OnDestroy, for example through Delete(), which would
  // leave the dialog with a dangling pointer.
  if (s.dialog && s.dialog->GetCurrent() == this) s.dialog->SetCurrent(nullptr);
}

CMesCalibrationDialog* ZVmesCalibration::Dialog() { return state().dialog; }
int ZVmesCalibration::LiveCount() { return state().count; }

void ZVmesCalibration::OnCreate(CGRcore* core) {
  ZVmesDistance::OnCreate(core);
  CalibrationState& s = state();
  if (label_) {
    counted_ = true;
    ++s.count;
  }
  if (!s.dialog) {
    s.dialog = new CMesCalibrationDialog();
    if (!s.dialog->CreateAt(s.lastPosition, ZV_IDS_CALIBRATION_TITLE)) destroyDialog();
  }
}

void ZVmesCalibration::relabel() { UpdateLabel(annotation_); }

void ZVmesCalibration::UpdateLabel(CGRcore* core) {
  GRpt at;
  if (core && core->GetAnchor(&at))
    SetLabelText(ZVmesFormat("%s %1.1f %s", ZVmesCalibrationPrefix().c_str(), GetLength(), ZVmesLengthUnit().c_str()),
                 at);
}

void ZVmesCalibration::OnChange(CGRcore* core, int code) {
  // Goes past ZVmesDistance::OnChange, which would reread the frame's spacing on an image change
  // and overwrite the one calibrated here.
  ZVmesObj::OnChange(core, code);
  if (code > 4) return;
  CMesCalibrationDialog* d = state().dialog;
  if (code == GR_NOTIFY_DESELECTED) {
    if (d) d->SetCurrent(nullptr);
    return;
  }
  if (code == GR_NOTIFY_CLICKED_AGAIN) {
    if (d && !d->IsShown()) d->ShowNoActivate();
    return;
  }
  // The label has this listener too, so its notifications also arrive here and are dropped.
  if (core != annotation_ || !annotation_) return;
  if (d) {
    if (!d->IsShown()) d->ShowNoActivate();
    if (annotation_->GetPointCount() == 2) d->SetCurrent(this);
    // The text is refilled on selection only. While the line is dragged the typed length stays and
    // the spacing follows: with 50.00 and aspect 1, a stretch from 100 to 200 pixels takes the
    // spacing from 0.5 to 0.25.
    if (code == GR_NOTIFY_SELECTED) d->SetLength(GetLength());
    if (d->GetCurrent() == this) d->Recompute(false);
  }
  UpdateLabel(annotation_);
}

void ZVmesCalibration::OnDestroy(CGRcore* core) {
  CalibrationState& s = state();
  if (s.dialog && s.dialog->GetCurrent() == this) s.dialog->SetCurrent(nullptr);
  if (counted_) {
    counted_ = false;
    if (--s.count == 0) destroyDialog();
  }
  ZVmesDistance::OnDestroy(core);  // deletes this
}

bool ZVmesCalibration::Apply() {
  if (!calibrated_ || !image_ || !ZVpixelSpacingIsValid(spacingX_, spacingY_)) return false;
  OBimageVaSet(image_, 0xE00D, static_cast<double>(spacingX_), 0xE00C, static_cast<double>(spacingY_), 0);
  if (image_->series) OBseriesVaSet(image_->series, 0xB004, static_cast<double>(spacingX_), 0xB005,
                                    static_cast<double>(spacingY_), 0);
  // Every frame of the image forgets its cached spacing and reads the new one on the next request.
  if (CZVframe* f = irc_ ? irc_->GetFrame() : nullptr) {
    if (CZVimage* im = f->GetImage())
      for (CZVframe* g : im->Frames()) g->ResetPixelSpacing();
    f->ResetPixelSpacing();
  }
  // Must come after the resets: a ZVmesDistance rereads its frame on this code and would otherwise
  // pick up the old cached spacing.
  if (manager_) manager_->NotifyAll(GR_NOTIFY_IMAGE);
  return true;
}
