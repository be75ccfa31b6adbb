/*
 * Attaches text to region annotations in two ways: a numbered name that follows its region, and a
 * block of statistics lines computed from the frame's pixels. The numbered labels draw on one
 * process-wide counter, and their statistics variant also keeps the statistics box informed of
 * changes. The statistics block takes its choice and order of lines from a table cached from the
 * settings. It is started on a selected annotation, and from then on the annotation's
 * notifications decide whether the text is computed again or only placed again.
 */
#include "ZVmesRoi.h"

#include <algorithm>
#include <cmath>

#include "CZVmesStatsDialog.h"
#include "GRframe.h"
#include "GRmanager.h"
#include "GRshapes.h"
#include "QnUIappConfig.h"
#include "QnUser.h"
#include "ZVframe.h"
#include "ZVirc.h"
#include "ZVlutTable.h"
#include "ZVsuv.h"

namespace {

// Shared by every ZVmesRoi, ZVmesStat objects included, without any locking.
struct RoiCounters {
  int live = 0;
  int next = 1;
};
RoiCounters& counters() {
  static RoiCounters c;
  return c;
}

std::vector<ZVroiLabelEntry>& orderTable() {
  static std::vector<ZVroiLabelEntry> t;
  return t;
}
bool& orderLoaded() {
  static bool loaded = false;
  return loaded;
}

}  // namespace

// --- numbered region label ---------------------------------------------------------------------------

ZVmesRoi::ZVmesRoi(CIrc* irc, CGRmanager* manager) : ZVmesObj(irc, manager) { ++counters().live; }

ZVmesRoi::~ZVmesRoi() {
  // Numbers are not reused while a measurement lives: with 1, 2 and 3 present, deleting 2 makes
  // the next one 4. Only when the last is gone does numbering restart at 1.
  if (--counters().live == 0) counters().next = 1;
}

int ZVmesRoi::LiveCount() { return counters().live; }
int ZVmesRoi::NextNumber() { return counters().next; }

void ZVmesRoi::OnCreate(CGRcore* core) {
  ZVmesObj::OnCreate(core);
  GRpt at;
  if (!core || !manager_ || !core->GetAnchor(&at)) return;
  GRframeIndexList keys;
  core->GetFrameKeys(&keys);
  // An annotation that lists no frame keys still gets its label, on its own key.
  if (keys.empty()) keys.push_back(core->GetKey());
  auto* text = dynamic_cast<CGRcoreText*>(manager_->CreateObject(GR_TEXT, keys, core->AllFramesFlag(), false, at.x, at.y));
  if (!text) return;
  label_ = text;
  // The number is taken only here, after the text object exists, so a failed creation leaves no
  // gap.
  const std::string name = ZVmesFormat("%s %d", QnResString(ZV_IDS_ROI_NAME), counters().next++);
  text->Data().textFlags |= 1;
  text->SetColor(core->GetColor());
  text->SetListener(this);
  SetLabelText(name, at);
}

void ZVmesRoi::MoveLabel(GRpt anchor) {
  if (!label_) return;
  label_->SetPoint(0, anchor);
  label_->Data().textFlags |= 2;
  label_->RefreshOtherUis(nullptr);
}

void ZVmesRoi::OnChange(CGRcore* core, int code) {
  ZVmesObj::OnChange(core, code);
  GRpt at;
  if (core == annotation_ && annotation_ && code >= 0 && code <= 2 && annotation_->GetAnchor(&at)) MoveLabel(at);
}

// Runs before the base destructor lowers the live count, while the object can still be identified
// to the dialog.
ZVmesStat::~ZVmesStat() { CZVmesStatsDialog::RemoveMeasurement(this); }

void ZVmesStat::OnChange(CGRcore* core, int code) {
  ZVmesRoi::OnChange(core, code);
  if (core != annotation_) return;
  if (code == GR_NOTIFY_ATTRIBUTE) ZVstatsBoxNotify(this, false, !CZVmesStatsDialog::IsShown());
  if (code == GR_NOTIFY_MOVED || code == GR_NOTIFY_RESHAPED) ZVstatsBoxNotify(this, true, !CZVmesStatsDialog::IsShown());
}

// --- maximum / average label -------------------------------------------------------------------------

void ZVreloadRoiLabelOrder() {
  auto& cfg = QnUIappConfig::Instance();
  std::vector<ZVroiLabelEntry> all = {
      {cfg.GetInt(APP_MEASURE_MIN, -1), ZV_ROI_MIN, 6566},
      {cfg.GetInt(APP_MEASURE_MAX, -1), ZV_ROI_MAX, 6568},
      {cfg.GetInt(APP_MEASURE_AVERAGE, -1), ZV_ROI_MEAN, 6543},
      {cfg.GetInt(APP_MEASURE_STDDEV, -1), ZV_ROI_STDDEV, 6547},
      {cfg.GetInt(APP_MEASURE_AREA, -1), ZV_ROI_AREA, 6545},
  };
  // With no line given a position, the label falls back to maximum, average and area. The indices
  // follow the order of the list above, so the two must change together.
  if (std::all_of(all.begin(), all.end(), [](const ZVroiLabelEntry& e) { return e.position < 0; })) {
    all[1].position = 1;
    all[2].position = 2;
    all[4].position = 3;
  }
  // Equal positions keep the list order: minimum 2, average 0 and deviation 2, the rest -1, give
  // average, minimum, deviation.
  std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.position < b.position; });
  auto& t = orderTable();
  t.clear();
  for (const auto& e : all)
    if (e.position >= 0) t.push_back(e);
  orderLoaded() = true;
}

const std::vector<ZVroiLabelEntry>& ZVloadRoiLabelOrder() {
  // A later change of the settings has no effect until ZVreloadRoiLabelOrder runs; that refills
  // the same vector, so references stay valid but iterators do not.
  if (!orderLoaded()) ZVreloadRoiLabelOrder();
  return orderTable();
}

void ZVmesRoiMaxAvg::OnCreate(CGRcore* core) {
  ZVmesObj::OnCreate(core);
  GRpt at;
  if (core && core->GetAnchor(&at)) label_ = createLabel(at);
}

void ZVmesRoiMaxAvg::Recompute() {
  CZVframe* frame = irc_ ? irc_->GetFrame() : nullptr;
  // Leaves the previous text_ in place, unlike the failures below, which replace it with the "not
  // available" string.
  if (!frame || !annotation_) return;
  const auto& order = ZVloadRoiLabelOrder();
  GPobject* pixels = frame->GetGPImage();
  const int mode = irc_->GetWLMode();
  readCalibration();
  double scale = 1, intercept = 0;
  bool convertible = true;
  // Without a modality LUT the stored values are shown as they are (scale 1, intercept 0). With
  // one, a failed transform means no statistics at all, since raw values would pass for converted
  // ones.
  if (frame->GetModalityLut()) convertible = ZVdisplayTransform(frame, mode, &scale, &intercept);
  ZVroiStatistics r;
  if (!pixels || !convertible || !ZVcomputeRoiStatistics(annotation_, pixels, scale, intercept, &r)) {
    text_ = QnResString(ZV_IDS_NOT_AVAILABLE).toStdString();
    return;
  }
  const std::string area =
      calibrated_ ? ZVmesFormat("%1.1f %s%s", static_cast<double>(spacingY_ * (spacingX_ * static_cast<float>(r.pixelCount))),
                                ZVmesLengthUnit().c_str(), QnResString(ZV_IDS_SQUARE))
                  : ZVmesFormat("%d %s", static_cast<int>(r.pixelCount), ZVmesPixelUnit().c_str());
  int noUnit = 1;
  const QString unit = QnResString(ZVgetUnitNameId(mode, &noUnit));
  // Four significant digits: 1234.56 prints as 1235 and 123456 as 1.235e+05. A nonzero noUnit
  // drops the bracketed unit.
  auto value = [&](double v, bool available) {
    if (!available) return QnResString(ZV_IDS_NOT_AVAILABLE).toStdString();
    return noUnit ? ZVmesFormat("%.4g", v) : ZVmesFormat("%.4g (%s)", v, unit);
  };
  text_.clear();
  for (size_t i = 0; i < order.size(); ++i) {
    if (i) text_ += "\n";
    text_ += QnResString(order[i].caption).toStdString() + ": ";
    switch (order[i].statistic) {
      case ZV_ROI_MIN: text_ += value(r.min, true); break;
      case ZV_ROI_MAX: text_ += value(r.max, true); break;
      case ZV_ROI_MEAN: text_ += value(r.mean, true); break;
      // The deviation can fail on its own; the other lines then still show their values.
      case ZV_ROI_STDDEV: text_ += value(r.stdDev, r.stdDevAvailable); break;
      default: text_ += area; break;
    }
  }
}

void ZVmesRoiMaxAvg::OnChange(CGRcore* core, int code) {
  ZVmesObj::OnChange(core, code);
  if (core != annotation_ || !annotation_) return;
  if (code == GR_NOTIFY_IMAGE) {
    readCalibration();
    Recompute();
  } else if (code == GR_NOTIFY_MOVED || code == GR_NOTIFY_RESHAPED) {
    Recompute();
  } else if (code != 0 && code != 1) {
    return;
  }
  GRpt at;
  if (annotation_->GetAnchor(&at)) SetLabelText(text_, at);
}

bool ZVstartRoiMaxAvg(CGRmanager* manager, CIrc* activeIrc) {
  if (!manager || !manager->GetActiveFrame()) return false;
  std::vector<CGRcore*> selected;
  manager->GetSelectedObjects(&selected);
  if (selected.size() != 1) return false;
  CGRcore* c = selected.front();
  GRregion region;
  int flag = 0;
  // An existing listener is refused because SetListener below would take its place. This check is
  // the one that beeps; the earlier refusals are silent.
  if (c->GetListener() || !c->GetRegion(&region, &flag) || region.IsEmpty()) {
    QnMessageBeep();
    return false;
  }
  manager->SetSelectionFrameScope(true);
  auto* m = new ZVmesRoiMaxAvg(activeIrc, manager);
  // Must come before the notifications: the label has to exist when they arrive, and Recompute
  // does nothing without annotation_.
  m->OnCreate(c);
  c->SetListener(m);
  c->Notify(GR_NOTIFY_OFFSET);
  // This is what fills the label for the first time, through OnChange and Recompute; text_ is
  // empty until then.
  c->Notify(GR_NOTIFY_MOVED);
  c->RefreshOtherUis(nullptr);
  if (QWidget* w = manager->ViewWidget()) w->update();
  return true;
}
