/*
 * Edits the grey-level correction of the active view and draws its curve, histogram and colour
 * ramp. TakeRecord adopts the view's correction, level and frame from an idle record and copies
 * the settings into members that feed the controls. User input goes the other way: a handler
 * changes the view's correction or level in place, calls Rebuild to redraw, and sends the view a
 * message. The curve display keeps the bars, points and markers to be drawn, and passes mouse
 * positions back to the bar, which decides what a drag does. Handlers depend on a nonzero view
 * window, which a disabled record clears.
 */
#include "CLutCorrectionDialog.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "CButtonST.h"
#include "CLutSelect.h"
#include "QnResources.h"
#include "QnUIconfig.h"
#include "QnUIdibSection.h"
#include "QnUser.h"
#include "ZVirc.h"
#include "ZVwindowLevel.h"

namespace {
constexpr int32_t kCurrentText = 6061;
constexpr const char* kSettingsKey = "Software\\TAVELIN\\QnZV\\LutCorrectionConfigs";
// Shared by all bars in the process. The constructor loads it from the settings and the destructor
// stores it.
bool g_realTime = true;

uint32_t viewSetInfo() {
  static const uint32_t id = registerWindowMessage("WM_ZVVIEWSETINFO");
  return id;
}

// The default is returned both when there is no registry and when the value cannot be read.
uint32_t readSetting(const char* name, uint32_t def) {
  QnUIconfig::RegistryRef reg(QnUIconfig::Factory::Instance().GetRegistry());
  uint32_t v = def;
  if (!reg || !reg->ReadDword(kSettingsKey, name, v)) return def;
  return v;
}

void writeSetting(const char* name, uint32_t v) {
  QnUIconfig::RegistryRef reg(QnUIconfig::Factory::Instance().GetRegistry());
  // Without a registry the value is silently not stored.
  if (reg) reg->WriteDword(kSettingsKey, name, v);
}
}  // namespace

bool CLutCorrectionDialog::RealTimeUpdate() { return g_realTime; }
void CLutCorrectionDialog::SetRealTimeUpdate(bool on) { g_realTime = on; }

// ---- displays

CLutCurveDisplay::CLutCurveDisplay(CLutCorrectionDialog* bar) : bar_(bar) {}

// Paints in layers: the histogram or a black ground first, then the curve, and the markers last so
// that they stay visible.
void CLutCurveDisplay::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect r = rect();
  if (!bars.empty()) {
    for (int x = 0; x < r.width(); ++x) {
      const int h = x < int(bars.size()) ? bars[size_t(x)] : 0;
      // In a display 100 pixels high, a bar of 20 is grey from row 99 up to row 78, and the rows
      // above it are painted black. The added 1 leaves a thin grey base under columns of height 0.
      const int top = std::max(r.top(), r.bottom() - (h + 1));
      p.setPen(QColor(0x80, 0x80, 0x80));
      p.drawLine(x, r.bottom(), x, top);
      p.setPen(Qt::black);
      if (top > r.top()) p.drawLine(x, top - 1, x, r.top());
    }
  } else {
    p.fillRect(r, Qt::black);
  }
  if (!points.empty()) {
    QPolygon poly;
    // Rebuild can give a point with y equal to the height, one row below the last, so the points
    // are pulled back into the widget.
    for (QPoint pt : points)
      poly << QPoint(std::clamp(pt.x(), r.left(), r.right()), std::clamp(pt.y(), r.top(), r.bottom()));
    p.setPen(QPen(Qt::white, 1));
    p.drawPolyline(poly);
  }
  p.setPen(QPen(Qt::red, 1));
  // Markers at the very ends are not drawn. In a display 200 pixels wide, positions 1 to 199 show
  // a line, while 0 and 200 do not.
  for (int m : {lowMarker, highMarker})
    if (m > r.left() && m < r.right() + 1) p.drawLine(m, r.top() + 1, m, r.bottom() - 1);
}

void CLutCurveDisplay::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) bar_->MarkerDown(e->position().toPoint().x());
}
void CLutCurveDisplay::mouseMoveEvent(QMouseEvent* e) {
  // The bar sets drag in MarkerDown and clears it in MarkerUp, so moves without a caught marker
  // are ignored.
  if (drag) bar_->MarkerMove(e->position().toPoint().x());
}
void CLutCurveDisplay::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && drag) bar_->MarkerUp();
}

// Builds an indexed image whose rows all repeat the same levels, so the palette's colours appear
// as vertical bands.
void CLutDisplay::SetRamp(const std::vector<uint16_t>& levels, const CQnUIdibPalette* palette) {
  const int w = width(), h = std::max(1, height());
  if (w <= 0) return;
  // The width goes up to the next multiple of 4, and a full 4 is added when it is one already: 203
  // and 200 both give 204. The extra columns are not shown, since paintEvent draws only the
  // widget's width.
  QImage img((w - w % 4) + 4, h, QImage::Format_Indexed8);
  if (img.isNull()) return;
  QVector<QRgb> colours(256);
  for (int i = 0; i < 256; ++i) {
    // A missing palette, or one with fewer than 256 entries, gives a plain grey ramp.
    if (palette && palette->GetEntryCount() >= 256) {
      const auto& e = palette->GetEntry(i);
      colours[i] = qRgb(e.red, e.green, e.blue);
    } else {
      colours[i] = qRgb(i, i, i);
    }
  }
  img.setColorTable(colours);
  img.fill(0);
  for (int y = 0; y < h; ++y) {
    uchar* row = img.scanLine(y);
    // Columns beyond the levels keep index 0 from the fill above.
    for (int x = 0; x < w && x < int(levels.size()); ++x) row[x] = uchar(levels[size_t(x)] & 0xFF);
  }
  picture_ = img;
  update();
}

void CLutDisplay::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (picture_.isNull()) {
    p.fillRect(rect(), Qt::black);
    return;
  }
  // Source and target have the same size, so the ramp is drawn without scaling.
  p.drawImage(QRect(0, 0, width(), height()), picture_, QRect(0, 0, width(), height()));
}

// ---- the bar

CLutCorrectionDialog::CLutCorrectionDialog() : CQnUIdialogBarEx(kTemplate) {
  // On a first start, without stored settings, updates are immediate and the histogram is hidden
  // and unscaled.
  g_realTime = readSetting("GammaRealTimeUpdate", 1) != 0;
  showHistogram_ = readSetting("ShowHistogram", 0) != 0;
  scaleHistogram_ = readSetting("ScaleHistogram", 0) != 0;
  setUpControls();
}

// The three switches are written back here, not when they change. The real-time switch is shared,
// so with several bars the last one destroyed stores its final value.
CLutCorrectionDialog::~CLutCorrectionDialog() {
  writeSetting("GammaRealTimeUpdate", g_realTime ? 1 : 0);
  writeSetting("ShowHistogram", showHistogram_ ? 1 : 0);
  writeSetting("ScaleHistogram", scaleHistogram_ ? 1 : 0);
  if (list_) list_->Release();
}

void CLutCorrectionDialog::setUpControls() {
  struct Btn {
    int id;
    uint32_t icon;
    bool check;
  };
  for (const Btn& b : {Btn{IDC_INVERSE, 6020, true}, Btn{IDC_CHOOSE, 6021, false}, Btn{IDC_UNUSED1, 6023, false},
                       Btn{IDC_UNUSED2, 6019, false}}) {
    if (!GetDlgItem(b.id)) continue;
    auto* st = new CButtonST();
    if (b.check) st->SetButtonType(CButtonST::BS_AUTOCHECKBOX);
    ReplaceDlgItem(b.id, st);
    st->SetIcon(b.icon);
  }
  // The displays are created only where the template has a placeholder for them, which is why the
  // other methods test the pointers before use.
  if (GetDlgItem(IDC_CURVE)) {
    curve_ = new CLutCurveDisplay(this);
    ReplaceDlgItem(IDC_CURVE, curve_);
  }
  if (GetDlgItem(IDC_LUT)) {
    lutDisplay_ = new CLutDisplay();
    ReplaceDlgItem(IDC_LUT, lutDisplay_);
  }
  OnScroll(IDC_GAMMA, [this](int code, int pos) { OnHScroll(IDC_GAMMA, code, pos); });
  OnScroll(IDC_CENTER, [this](int code, int pos) { OnHScroll(IDC_CENTER, code, pos); });
  OnCommand(IDC_STEPS, CBN_SELCHANGE, [this] { OnStepsChosen(); });
  OnCommand(IDC_CLIP, CBN_SELCHANGE, [this] { OnClipChosen(); });
  OnCommand(IDC_PRESETS, CBN_SELCHANGE, [this] { OnPresetChosen(); });
  OnCommand(IDC_INVERSE, BN_CLICKED, [this] { OnInverse(); });
  OnCommand(IDC_CHOOSE, BN_CLICKED, [this] { OnChooseLut(); });
  for (int id : {IDC_UNUSED1, IDC_UNUSED2}) {
    OnCommand(id, BN_CLICKED, [] {});
    EnableDlgItem(id, false);
  }
}

void CLutCorrectionDialog::send(uint32_t msg, WPARAM w, LPARAM l) {
  if (!viewWnd_) return;
  if (sender_) sender_(viewWnd_, msg, w, l);
  else QnSendMessage(viewWnd_, msg, w, l);
}

void CLutCorrectionDialog::NotifyView() {
  QnWaitCursor wait;
  // In this bar, 3 announces a changed correction, 1 a changed window level, and 4 asks for the
  // histogram.
  send(viewSetInfo(), 3, 0);
}

void CLutCorrectionDialog::OnUpdateCmdUI(QnCmdTarget* target, bool disableIfNoHandler) {
  CLutCorCmdUI ui(this);
  ui.windowLevel = level_;
  ui.correction = correction_;
  ui.frame = frame_;
  ui.viewWindow = viewWnd_;
  ui.showHistogram = showHistogram_;
  // The histogram is requested only while it is shown and the bar holds none.
  ui.histogramWanted = showHistogram_ && histogram_.empty() ? 1 : 0;
  if (target) ui.DoUpdate(target, disableIfNoHandler);
  TakeRecord(ui);
}

// An enabled record that is not marked as changed only renews the subscription to the view's
// notices and the enabled state of the controls. A changed one replaces the borrowed pointers and
// refills everything that depends on them.
void CLutCorrectionDialog::TakeRecord(const CLutCorCmdUI& ui) {
  const bool on = ui.GetEnabled() != 0;
  if (!on) {
    notices_.Stop();
  } else {
    notices_.Follow(ui.notices, [this](const ZVdisplayNotice& n) { OnDisplayNotice(n); });
  }
  if (!on) {
    viewWnd_ = 0;
    frame_ = nullptr;
    correction_ = nullptr;
    level_ = nullptr;
  } else if (ui.changed) {
    // The combo boxes are filled once, on the first changed record, because UpdateControls looks
    // up its values in them.
    if (!combosFilled_) InitCombos();
    if (curve_) curve_->points.clear();
    frame_ = ui.frame;
    viewWnd_ = ui.viewWindow;
    level_ = ui.windowLevel;
    correction_ = ui.correction;
    if (correction_) {
      inverse_ = correction_->inverse;
      gamma_ = correction_->gammaCoef;
      // While gamma is off, the slider shows 0 whatever centre the correction holds.
      center_ = correction_->GammaOn() ? correction_->gammaCenter : 0;
      clipWrap_ = correction_->clipWrap;
      steps_ = correction_->steps;
    }
    // Needs the new correction, which becomes the data of the list's last entry.
    FillPresets();
    if (!ui.histogram.empty()) SetHistogram(ui.histogram);
    else if (curve_) curve_->bars.clear();
    if (!showHistogram_) histogram_.clear();
    // The palette must be set before UpdateControls, whose Rebuild colours the ramp with it.
    palette_ = ui.palette;
    paletteIndex_ = ui.paletteIndex;
    UpdateControls();
    if (auto* b = dynamic_cast<CButtonST*>(GetDlgItem(IDC_INVERSE))) b->SetCheck(inverse_ ? 1 : 0, true);
    SetCurSel(IDC_PRESETS, FindPreset());
  }
  for (int id : {IDC_CHOOSE, IDC_INVERSE, IDC_CURVE, IDC_LUT}) EnableDlgItem(id, on);
  // A correction with a table of its own cannot be adjusted here, so the presets, sliders, steps
  // and clipping are locked. The inverse button and the choice of a table stay available.
  const bool tableFree = on && correction_ && !correction_->Table();
  for (int id : {IDC_PRESETS, IDC_GAMMA, IDC_CENTER, IDC_STEPS, IDC_CLIP}) EnableDlgItem(id, tableFree);
  for (int id : {IDC_UNUSED1, IDC_UNUSED2}) EnableDlgItem(id, false);
}

void CLutCorrectionDialog::OnDisplayNotice(const ZVdisplayNotice& n) {
  // Other changes reach the bar at its next idle update, which compares the values.
  if (n.what == ZVdisplayChange::WindowLevel && n.dragging && n.irc && level_ && n.irc->GetWindowLevel() == level_)
    Refresh(true);
}

// The number stored with each entry is the value given to the correction, and UpdateControls finds
// entries by it. The texts can change freely, the numbers cannot.
void CLutCorrectionDialog::InitCombos() {
  ResetContent(IDC_STEPS);
  AddString(IDC_STEPS, QnResString(6331), 0);
  AddString(IDC_STEPS, "5%", 5);
  AddString(IDC_STEPS, "10%", 10);
  AddString(IDC_STEPS, "20%", 20);
  ResetContent(IDC_CLIP);
  AddString(IDC_CLIP, QnResString(6332), 0);
  AddString(IDC_CLIP, QnResString(6059), 1);
  AddString(IDC_CLIP, QnResString(6060), 2);
  // These ranges match the clamping in OnHScroll.
  SetRange(IDC_GAMMA, -100, 100);
  SetRange(IDC_CENTER, 0, 255);
  FillPresets();
  combosFilled_ = true;
}

void CLutCorrectionDialog::writeScrollText() {
  SetDlgItemInt(IDC_GAMMA_TEXT, gamma_);
  SetDlgItemInt(IDC_CENTER_TEXT, center_);
}

void CLutCorrectionDialog::UpdateControls() {
  SetPos(IDC_GAMMA, gamma_);
  SetPos(IDC_CENTER, center_);
  writeScrollText();
  // A value that has no entry selects the first one: steps of 15 would show entry 0.
  auto select = [this](int id, int value) {
    int found = 0;
    for (int i = 0; i < GetCount(id); ++i)
      if (int(GetItemData(id, i)) == value) found = i;
    SetCurSel(id, found);
  };
  select(IDC_CLIP, clipWrap_);
  select(IDC_STEPS, steps_);
  if (auto* b = dynamic_cast<CButtonST*>(GetDlgItem(IDC_INVERSE))) b->SetCheck(inverse_ ? 1 : 0, true);
  Rebuild(true, true);
}

// Converts a level into a column of the curve display. With a default range of 0 to 1000 and a
// width of 200, 250 gives column 50, while 1200 gives 240 and is clamped to 200. An empty range
// returns 0 and so avoids a division by zero. SetWindowFromMarkers does the reverse.
int CLutCorrectionDialog::markerX(float v) const {
  if (!level_ || !curve_) return 0;
  float dlow = 0, dhigh = 0;
  level_->GetDefaultRange(&dlow, &dhigh);
  if (dlow == dhigh) return 0;
  const int w = curve_->width();
  const double x = std::trunc(double(w) * (double(v) - dlow) / (double(dhigh) - dlow));
  return int(std::clamp(x, 0.0, double(w)));
}

// Recomputes what the displays show from the present level and correction. The first flag also
// renews the colour ramp, the second moves the markers to the level's limits.
void CLutCorrectionDialog::Rebuild(bool lut, bool markers) {
  if (!frame_ || !level_ || !correction_ || !curve_) return;
  const int w = curve_->width(), h = curve_->height();
  // The curve and the bars share this height. The smaller side is taken, so a display of 200 by
  // 100 uses 100.
  const int outMax = std::min(w, h);
  float dlow = 0, dhigh = 0;
  level_->GetDefaultRange(&dlow, &dhigh);
  const float low = level_->GetLow(), high = level_->GetHigh();
  const int xl = markerX(low), xh = markerX(high);
  if (!histogram_.empty() && w >= 0) {
    // The loops below run up to and including column w, so w entries would be too few.
    curve_->bars.assign(size_t(w) + 2, 0);
    float m = histogram_[size_t(std::min(xl, int(histogram_.size()) - 1))];
    // With scaling on, only the columns between the markers set the maximum, so detail inside the
    // window fills the height. With 100 pixels and a maximum of 50 there, a value of 20 becomes
    // 40, and a value of 80 outside is cut off at 100.
    const int from = scaleHistogram_ ? xl + 1 : 0, to = scaleHistogram_ ? xh : w;
    for (int i = from; i <= to && i < int(histogram_.size()); ++i) m = std::max(m, histogram_[size_t(i)]);
    // With a maximum of 0 the bars keep their zeros and nothing is divided.
    if (m > 0)
      for (int i = 0; i <= w && i < int(histogram_.size()); ++i)
        curve_->bars[size_t(i)] = uint16_t(std::trunc(std::min(double(histogram_[size_t(i)]) * outMax / m, double(outMax))));
  } else {
    curve_->bars.clear();
  }
  curve_->points.clear();
  if (w > 0) {
    std::vector<uint16_t> t(static_cast<size_t>(w));
    // Widget rows count downwards, so the output is subtracted to make higher values appear
    // higher. If no table can be built, the curve stays empty.
    if (correction_->BuildTable(w, outMax, dlow, dhigh, low, high, t.data()))
      for (int i = 0; i < w; ++i) curve_->points.emplace_back(i, outMax - int(t[size_t(i)]));
  }
  if (markers) {
    curve_->lowMarker = xl;
    curve_->highMarker = xh;
  }
  curve_->update();
  if (lut && lutDisplay_ && lutDisplay_->width() > 0 && !CQnUIdibPalette::IsPaletteDevice()) {
    const int w2 = lutDisplay_->width();
    std::vector<uint16_t> t2(static_cast<size_t>(w2));
    // The ramp gets its own table, as its width may differ from the curve's, and 255 keeps the
    // output within the palette's 256 entries.
    if (correction_->BuildTable(w2, 255, dlow, dhigh, low, high, t2.data())) lutDisplay_->SetRamp(t2, palette_);
  }
}

// Fits the view's histogram to the columns of the curve display, merging values when there are
// more of them than columns and interpolating otherwise.
void CLutCorrectionDialog::SetHistogram(const std::vector<float>& v) {
  const int w = curve_ ? curve_->width() : 0;
  // Two spare entries leave room for the neighbour at k + 1 and for column w, which Rebuild also
  // reads.
  histogram_.assign(size_t(std::max(w, 0)) + 2, 0.0f);
  const int n = int(v.size());
  // A display without width has nothing to resample to.
  if (w <= 0 || n == 0) return;
  const double b = double(n) / w;
  if (w < n) {
    for (int i = 0; i < n; ++i) {
      // Each value is split between two columns according to its distance from them, so the sum is
      // kept. With 400 values on 200 columns, value 3 falls at 1.5 and gives half to column 1 and
      // half to column 2.
      const double d = i / b;
      const int k = int(std::trunc(d));
      if (k + 1 >= int(histogram_.size())) continue;
      histogram_[size_t(k)] += float(std::fabs(k + 1 - d) * v[size_t(i)]);
      histogram_[size_t(k) + 1] += float(std::fabs(d - k) * v[size_t(i)]);
    }
  } else {
    for (int i = 0; i <= w; ++i) {
      // With 100 values on 200 columns, column 3 falls at 1.5 and gets the mean of values 1 and 2.
      // Column 199 falls at 99.5 and repeats the last value, and column 200 lies past the end and
      // stays 0.
      const double c = b * i;
      const int k = int(std::trunc(c));
      if (k < n - 1) histogram_[size_t(i)] = float((c - k) * v[size_t(k) + 1] + (k + 1 - c) * v[size_t(k)]);
      else if (k == n - 1) histogram_[size_t(i)] = v[size_t(k)];
    }
  }
}

void CLutCorrectionDialog::OnHScroll(int barId, int code, int thumb) {
  if (!viewWnd_ || !correction_ || !GetDlgItem(barId) || !GetDlgItem(barId)->isEnabled()) return;
  // A reference, so the steps and the clamping below act on the member itself.
  int& value = barId == IDC_GAMMA ? gamma_ : center_;
  const int before = value;
  switch (code) {
    case SB_LINELEFT: value -= 1; break;
    case SB_LINERIGHT: value += 1; break;
    case SB_PAGELEFT: value -= 10; break;
    case SB_PAGERIGHT: value += 10; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: value = thumb; break;
    default: break;
  }
  // Clamping comes before the comparison, so a step to the right at gamma 100 counts as no change
  // and triggers no redraw.
  gamma_ = std::clamp(gamma_, -100, 100);
  center_ = std::clamp(center_, 0, 255);
  SetPos(barId, value);
  const bool end = code == SB_ENDSCROLL;
  // The end of a scroll always goes through, even with an unchanged value, because with real-time
  // updates off the view has not been told of the steps before it.
  if (value != before || end) {
    correction_->SetGammaCoef(gamma_);
    correction_->SetGammaCenter(center_);
    Rebuild(true, true);
    if (end || g_realTime) NotifyView();
  }
  writeScrollText();
  SetCurSel(IDC_PRESETS, FindPreset());
}

void CLutCorrectionDialog::OnStepsChosen() {
  if (!viewWnd_ || !correction_) return;
  const int sel = GetCurSel(IDC_STEPS);
  // Without a selection the value falls back to 0, the data of the first entry.
  steps_ = sel >= 0 ? int(GetItemData(IDC_STEPS, sel)) : 0;
  correction_->SetSteps(steps_);
  SetCurSel(IDC_PRESETS, FindPreset());
  Rebuild(true, true);
  NotifyView();
}

void CLutCorrectionDialog::OnClipChosen() {
  if (!viewWnd_ || !correction_) return;
  const int sel = GetCurSel(IDC_CLIP);
  clipWrap_ = sel >= 0 ? int(GetItemData(IDC_CLIP, sel)) : 0;
  correction_->SetClipWrap(clipWrap_);
  SetCurSel(IDC_PRESETS, FindPreset());
  Rebuild(true, true);
  NotifyView();
}

void CLutCorrectionDialog::FillPresets() {
  // The entries point into the old list, so they are removed before it is released.
  ResetContent(IDC_PRESETS);
  if (list_) list_->Release();
  list_ = new CZVlutCorrectionList();
  for (int i = 0; i < list_->GetCount(); ++i)
    AddString(IDC_PRESETS, QString::fromStdString(list_->GetAt(i)->GetName()), uintptr_t(list_->GetAt(i)));
  // A correction with its own table is listed by name with no pointer. FindPreset therefore
  // recognises it by its text, and OnPresetChosen ignores it.
  if (correction_ && correction_->Table()) AddString(IDC_PRESETS, QString::fromStdString(correction_->GetName()), 0);
  AddString(IDC_PRESETS, QnResString(kCurrentText), uintptr_t(correction_));
}

// Looks from the second-last entry upwards for a preset with the same settings. The last entry,
// which stands for the current correction, is the answer when none fits.
int CLutCorrectionDialog::FindPreset() {
  const int count = GetCount(IDC_PRESETS);
  if (!correction_) return count - 1;
  auto factor = [](const ZVlutCorrection* c) { return std::abs(c->gammaCoef) / 10.0 + 1.0; };
  for (int i = count - 2; i >= 0; --i) {
    auto* c = reinterpret_cast<ZVlutCorrection*>(GetItemData(IDC_PRESETS, i));
    if (c) {
      if (factor(c) == factor(correction_) && c->gammaCenter == correction_->gammaCenter &&
          c->clipWrap == correction_->clipWrap && c->steps == correction_->steps && c->Table() == correction_->Table())
        return i;
    } else if (correction_->Table() &&
               GetItemText(IDC_PRESETS, i) == QString::fromStdString(correction_->GetName())) {
      return i;
    }
  }
  return count - 1;
}

void CLutCorrectionDialog::OnPresetChosen() {
  if (!viewWnd_ || !correction_) return;
  const int sel = GetCurSel(IDC_PRESETS);
  if (sel < 0) return;
  auto* c = reinterpret_cast<ZVlutCorrection*>(GetItemData(IDC_PRESETS, sel));
  if (!c || GetItemText(IDC_PRESETS, sel) == QnResString(kCurrentText) || c == correction_) return;
  // The preset is copied into the view's own correction, so the pointer the bar shares with the
  // view stays the same. The members follow, since UpdateControls sets the sliders and boxes from
  // them.
  correction_->CopyFrom(c);
  clipWrap_ = c->clipWrap;
  steps_ = c->steps;
  gamma_ = c->gammaCoef;
  center_ = c->gammaCenter;
  UpdateControls();
  NotifyView();
}

void CLutCorrectionDialog::OnInverse() {
  if (!viewWnd_) return;
  // The bar does not flip its own state. The button is set again from the inverse flag of the next
  // changed record.
  send(WM_COMMAND, ID_INVERSE_VIDEO, 0);
}

void CLutCorrectionDialog::OnChooseLut() {
  if (!viewWnd_) return;
  const int palette = paletteIndex_;
  if (chooser_) {
    chooser_(palette, viewWnd_);
  } else {
    CLutSelect dlg(palette, viewWnd_, this);
    // The dialog is modal, so the redraw below runs only after it has closed.
    dlg.DoModal();
  }
  Rebuild(true, true);
}

void CLutCorrectionDialog::OnShowHistogram() {
  showHistogram_ = !showHistogram_;
  if (showHistogram_) {
    QnWaitCursor wait;
    // The data is not returned here; it arrives in a record, which TakeRecord hands to
    // SetHistogram.
    send(viewSetInfo(), 4, 0);
  } else {
    // With the data dropped, showing the histogram again makes the next update request it afresh.
    histogram_.clear();
    if (curve_) curve_->bars.clear();
    Rebuild(true, true);
  }
}

void CLutCorrectionDialog::OnScaleHistogram() {
  scaleHistogram_ = !scaleHistogram_;
  // The stored histogram is reused, and only the maximum that scales it is chosen differently.
  Rebuild(true, true);
}

void CLutCorrectionDialog::contextMenuEvent(QContextMenuEvent* e) {
  auto m = QnMenu::load(6141);
  if (!m || m->GetMenuItemCount() == 0) return;
  QnMenu* sub = m->GetSubMenu(0);
  if (!sub) return;
  // The callback sets the check marks and allows scaling only while the histogram is shown. The
  // chosen command runs after the menu has returned its id.
  const uint32_t chosen = sub->TrackPopupMenu(e->globalPos(), this, [this](QnCmdUI& ui) {
    if (ui.id() == ID_SHOW_HISTOGRAM) {
      ui.Enable(true);
      ui.SetCheck(showHistogram_ ? 1 : 0);
    } else if (ui.id() == ID_SCALE_HISTOGRAM) {
      ui.Enable(showHistogram_);
      ui.SetCheck(scaleHistogram_ ? 1 : 0);
    }
  });
  if (chosen == ID_SHOW_HISTOGRAM) OnShowHistogram();
  else if (chosen == ID_SCALE_HISTOGRAM) OnScaleHistogram();
}

// Turns marker columns back into levels: with a default range of 0 to 1000 and a width of 200,
// column 50 gives 250. With real-time updates off, the view hears of it only when notify is set,
// which MarkerUp does.
void CLutCorrectionDialog::SetWindowFromMarkers(int lowX, int highX, bool notify) {
  if (!level_ || !curve_) return;
  float dlow = 0, dhigh = 0;
  level_->GetDefaultRange(&dlow, &dhigh);
  const int w = curve_->width();
  if (dlow == dhigh || w <= 0) return;
  level_->SetLow(dlow + float(lowX) * (dhigh - dlow) / float(w));
  level_->SetHigh(dlow + float(highX) * (dhigh - dlow) / float(w));
  // The markers already stand where the mouse put them. Computing them again from the rounded
  // levels could shift them by a pixel.
  Rebuild(true, false);
  // Paints at once instead of waiting for the event loop, so the marker moves before the message
  // goes to the view.
  curve_->repaint();
  if (g_realTime || notify) {
    QnWaitCursor wait;
    send(viewSetInfo(), 1, 0);
  }
}

void CLutCorrectionDialog::MarkerDown(int x) {
  if (!curve_ || curve_->drag || !viewWnd_) return;
  const int dl = std::abs(x - curve_->lowMarker), dh = std::abs(x - curve_->highMarker);
  // A marker is caught from at most 2 pixels away and only if it is strictly the nearer one. With
  // markers at 50 and 52, a press at 51 catches neither, while a press at 50 catches the low one.
  if (dl < 3 && dl < dh) {
    curve_->drag = 1;
    if (x != curve_->lowMarker) {
      curve_->lowMarker = x;
      SetWindowFromMarkers(curve_->lowMarker, curve_->highMarker, false);
    }
  }
  if (dh < 3 && dh < dl) {
    curve_->drag = 2;
    if (x != curve_->highMarker) {
      curve_->highMarker = x;
      SetWindowFromMarkers(curve_->lowMarker, curve_->highMarker, false);
    }
  }
}

void CLutCorrectionDialog::MarkerMove(int x) {
  if (!curve_ || !curve_->drag) return;
  // The markers cannot meet or cross. With the high marker at 50, dragging the low one to 70
  // leaves it at 49.
  if (curve_->drag == 1) curve_->lowMarker = std::min(x, curve_->highMarker - 1);
  else curve_->highMarker = std::max(x, curve_->lowMarker + 1);
  SetWindowFromMarkers(curve_->lowMarker, curve_->highMarker, false);
}

void CLutCorrectionDialog::MarkerUp() {
  if (!curve_ || !curve_->drag) return;
  curve_->drag = 0;
  // Sends the final window even when real-time updates are off and the moves before it were only
  // drawn.
  SetWindowFromMarkers(curve_->lowMarker, curve_->highMarker, true);
}
