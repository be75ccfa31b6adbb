/*
 * Shows the values of the 3 x 3 pixels around a point in a shared box, and the middle one in the
 * point's label. A change of the point or the image runs ReadNeighbourhood, which scales the
 * stored pixels and arranges them as the view is oriented; its texts and mean then go to the
 * dialog. When reading fails or the point is deselected, the box shows dashes. The box lives as
 * long as the count in state() is above zero and leaves its position for the next one.
 */
#include "ZVmesPointValue.h"

#include <QLineEdit>

#include <algorithm>
#include <cmath>

#include "BAorientation.h"
#include "GPobject.h"
#include "GPobjectApi.h"
#include "GRframe.h"
#include "GRmanager.h"
#include "GRshapes.h"
#include "ZVframe.h"
#include "ZVirc.h"
#include "ZVlutTable.h"
#include "ZVsuv.h"

namespace {

struct PointState {
  CZVmesPointDialog* dialog = nullptr;
  int count = 0;
  QPoint lastPosition;
};

PointState& state() {
  static PointState s;
  return s;
}

// The frame is asked for its position before it is destroyed, and the shared pointer is cleared
// before the deletion so that no caller can reach a dying dialog.
void destroyDialog() {
  PointState& s = state();
  if (!s.dialog) return;
  s.lastPosition = s.dialog->ScreenPosition();
  CZVmesPointDialog* d = s.dialog;
  s.dialog = nullptr;
  d->DestroyFrame();
  delete d;
}

QString unitName(int mode, int* noUnit) { return QnResString(ZVgetUnitNameId(mode, noUnit)); }

template <class T>
double element(const void* data, size_t i) {
  return static_cast<double>(static_cast<const T*>(data)[i]);
}

}  // namespace

// --- dialog ------------------------------------------------------------------------------------------

CZVmesPointDialog::CZVmesPointDialog() : ZVmesFloatingBox(ZV_IDD_POINT_VALUE) {}

bool CZVmesPointDialog::OnInitDialog() {
  SetLayout(0);
  return true;
}

void CZVmesPointDialog::SetLayout(int colour) {
  // Colour cells hold three numbers and need the wider column. Width 48 puts the columns at 3, 54
  // and 105 in a box 156 wide; width 84 puts them at 3, 90 and 177 in one 264 wide.
  const int w = colour ? 84 : 48;
  const int xs[3] = {3, w + 6, 2 * w + 9}, ys[3] = {3, 26, 49};
  for (int k = 0; k < 9; ++k)
    if (QWidget* e = GetDlgItem(ZV_IDC_POINT_CELL0 + 2 * k)) e->setGeometry(xs[k % 3], ys[k / 3], w, 20);
  if (QWidget* e = GetDlgItem(ZV_IDC_POINT_MEAN)) e->setGeometry(2 * w + 9, 75, w, 20);
  if (QWidget* e = GetDlgItem(ZV_IDC_POINT_MEAN_LABEL)) e->setGeometry(w + 6, 75, w, 20);
  // The mean row starts at 75, so a height of 74 cuts it off for colour, where no mean is
  // computed; 98 leaves room for it.
  setFixedSize(3 * w + 12, colour ? 74 : 98);
  FitFrameToDialog();
  layout_ = colour ? 1 : 0;
}

void CZVmesPointDialog::Show(const ZVpointTexts& texts, double mean, int x, int y, int unitMode, int layout) {
  // Any other layout value, such as the -1 of showFailure(), keeps the present one, so the box
  // does not change size when a point is deselected.
  if ((layout == 0 || layout == 1) && layout != layout_) SetLayout(layout);
  texts_ = texts;
  mean_ = mean;
  for (int k = 0; k < 9; ++k) SetDlgItemText(ZV_IDC_POINT_CELL0 + 2 * k, QString::fromStdString(texts[k]));
  SetDlgItemText(ZV_IDC_POINT_MEAN, QnFormat("%.4g", mean));
  int noUnit = 1;
  const QString unit = unitName(unitMode, &noUnit);
  SetTitle(noUnit ? QnFormat("%s (%d,%d)", QnResString(ZV_IDS_POINT_TITLE), x, y)
                  : QnFormat("%s (%s) (%d,%d)", QnResString(ZV_IDS_POINT_TITLE), unit, x, y));
}

// --- measurement -------------------------------------------------------------------------------------

CZVmesPointDialog* ZVmesPointValue::Dialog() { return state().dialog; }
int ZVmesPointValue::LiveCount() { return state().count; }

int ZVmesPointValue::GetShapeType() const { return GR_POINT; }

void ZVmesPointValue::OnCreate(CGRcore* core) {
  ZVmesObj::OnCreate(core);
  GRpt at;
  if (!core || !core->GetAnchor(&at)) return;
  label_ = createLabel(at);
  counted_ = true;
  PointState& s = state();
  ++s.count;
  if (!s.dialog) {
    s.dialog = new CZVmesPointDialog();
    if (!s.dialog->CreateAt(s.lastPosition, ZV_IDS_POINT_TITLE)) destroyDialog();
  }
}

void ZVmesPointValue::OnDestroy(CGRcore* core) {
  if (counted_) {
    counted_ = false;
    // Must run before the base call, which deletes this object.
    if (--state().count == 0) destroyDialog();
  }
  ZVmesObj::OnDestroy(core);  // deletes this
}

void ZVmesPointValue::showFailure() {
  ZVpointTexts texts;
  texts.fill("---");
  if (CZVmesPointDialog* d = state().dialog) d->Show(texts, 0, 0, 0, 0, -1);
}

void ZVmesPointValue::OnChange(CGRcore* core, int code) {
  ZVmesObj::OnChange(core, code);
  CZVmesPointDialog* d = state().dialog;
  if (code == GR_NOTIFY_SELECTED || code == GR_NOTIFY_CLICKED_AGAIN) {
    if (d && !d->IsShown()) d->ShowNoActivate();
    // A repeated click only brings a hidden box back; a selection goes on to the tests below.
    if (code == GR_NOTIFY_CLICKED_AGAIN) return;
  }
  if (code == GR_NOTIFY_DESELECTED) {
    showFailure();
    return;
  }
  if (code != 0 && code != 1 && code != 2 && code != GR_NOTIFY_IMAGE) return;
  GRpt at;
  if (core != annotation_ || !annotation_ || !annotation_->GetAnchor(&at)) return;
  ZVpointTexts texts;
  double mean = 0;
  int colour = 0, mode = 0;
  if (!ReadNeighbourhood(&texts, &mean, &colour, &mode)) {
    showFailure();
    return;
  }
  if (d) d->Show(texts, mean, static_cast<int>(at.x), static_cast<int>(at.y), mode, colour);
  int noUnit = 1;
  const QString unit = unitName(mode, &noUnit);
  // Index 4 is the middle cell of the nine, the pixel under the point.
  SetLabelText(noUnit ? texts[4] : ZVmesFormat("%s (%s)", texts[4].c_str(), unit), at);
}

int ZVmesPointValue::ReadNeighbourhood(ZVpointTexts* texts, double* mean, int* colour, int* unitMode) {
  CZVframe* frame = irc_ ? irc_->GetFrame() : nullptr;
  if (!annotation_ || annotation_->GetPointCount() != 1 || !frame || !manager_) return 0;
  *colour = 0;
  *unitMode = irc_->GetWLMode();
  const int orientation = manager_->GetActiveFrameOrientation();
  CGRframe* layer = nullptr;
  // The layer is only checked for existence: a point whose context has no frame in the manager,
  // and whose own key finds none either, is not read.
  for (const auto& [key, f] : manager_->Frames())
    if (key.context == irc_) layer = f;
  if (!layer) layer = manager_->FindFrame(annotation_->GetKey());
  if (!layer) return 0;
  // Slope and intercept are read once per measurement and then kept, also across later image
  // changes. A failed read leaves the flag unset, so the next change tries again.
  if (!scaleRead_) {
    const ZVmodalityLut* lut = frame->GetModalityLut();
    if (!lut || lut->GetKind() == 1) return 0;
    slope_ = lut->Slope();
    intercept_ = lut->Intercept();
    // A zero slope would flatten the values and is a divisor below, so it is replaced by the
    // identity, slope 1 and intercept 0.
    if (slope_ == 0) slope_ = 1.0f, intercept_ = 0;
    scaleRead_ = 1;
  }
  double s = ZVgetFrameDisplayScale(frame, *unitMode);
  // With slope 2, intercept 10 and a display scale of 6 in an uptake mode, the factor is 3 and c
  // becomes 30. A stored 5 then gives 5 * 6 + 30 = 60, the same as (5 * 2 + 10) * 3.
  double c = intercept_;
  if (!std::isfinite(s)) return 0;
  // The uptake factor applies to the activity, intercept included.
  if (ZVisSuvMode(*unitMode)) c *= s / slope_;
  GPobject* img = frame->GetGPImage();
  const void* data = img ? GPgetData(img) : nullptr;
  if (!data) return 0;
  const char type = GPgetTypeLetter(img);
  // Cells are read only inside the pixels the image holds.
  const int columns = std::min(frame->GetColumns(), GPgetSizeX(img));
  const int rows = std::min(frame->GetRows(), GPgetSizeY(img));
  GRpt p;
  annotation_->GetPoint(0, &p, nullptr);
  // The fraction is cut: (10.7, 4.2) gives pixel (10, 4), and the loops read columns 9 to 11 and
  // rows 3 to 5.
  const long px = static_cast<long>(p.x), py = static_cast<long>(p.y);
  texts->fill("---");
  const BAorientation o(static_cast<uint8_t>(orientation));
  double sum = 0;
  int count = 0;
  bool coloured = false;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      const long x = px - 1 + i, y = py - 1 + j;
      // Cells outside the image keep their dashes and do not count: at pixel (0, 0) only four
      // cells are read and the mean divides by 4.
      if (x < 0 || y < 0 || x >= columns || y >= rows) continue;
      const size_t at = static_cast<size_t>(y) * columns + static_cast<size_t>(x);
      // Moves the cell to where the oriented view shows that pixel. A result of (2, 1) is cell 5,
      // and the clamps hold the index within 0 to 8.
      const BApoint q = o.transformPoint(BApoint(i, j), BAsize(3, 3), true);
      const int cell = std::clamp(q.x, 0, 2) + 3 * std::clamp(q.y, 0, 2);
      if (type == 'L') {
        const uint32_t v = static_cast<const uint32_t*>(data)[at];
        const int r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
        // Equal channels are a grey pixel and give one number; slope and intercept are not applied
        // to this type.
        if (r == g && g == b) {
          (*texts)[cell] = ZVmesFormat("%d", r);
          sum += r;
          ++count;
        } else {
          (*texts)[cell] = ZVmesFormat("(%d,%d,%d)", r, g, b);
          // One coloured pixel is enough to switch the box to the colour layout and to report a
          // mean of 0, whatever grey pixels were summed.
          coloured = true;
        }
        continue;
      }
      double v = 0;
      switch (type) {
        case 'C': v = element<uint8_t>(data, at); break;
        case 'c': v = element<int8_t>(data, at); break;
        case 'S': v = element<uint16_t>(data, at); break;
        case 's': v = element<int16_t>(data, at); break;
        case 'I': v = element<uint32_t>(data, at); break;
        case 'i': v = element<int32_t>(data, at); break;
        case 'F': case 'f': v = static_cast<float>(element<float>(data, at)); break;
        case 'D': case 'd': v = static_cast<float>(element<double>(data, at)); break;
        // An unknown type ends the whole read, and the caller shows dashes.
        default: return 0;
      }
      const double value = v * s + c;
      (*texts)[cell] = ZVmesFormat("%.4g", value);
      sum += value;
      ++count;
    }
  if (coloured) {
    *colour = 1;
    *mean = 0;
    return 1;
  }
  *mean = count ? sum / count : 0;
  return 1;
}
