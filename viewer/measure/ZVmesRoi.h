// Region measurements: a numbered label on a region annotation (the statistics box's measurement),
// and a label with a configurable choice of statistics lines.
#pragma once

#include <string>
#include <vector>

#include "ZVmesObj.h"
#include "ZVroiStatistics.h"

class ZVmesRoi : public ZVmesObj {
 public:
  explicit ZVmesRoi(CIrc* irc, CGRmanager* manager = nullptr);
  ~ZVmesRoi() override;
  int GetType() const override { return ZV_MES_STAT; }
  void OnCreate(CGRcore* core) override;
  void OnChange(CGRcore* core, int code) override;
  void MoveLabel(GRpt anchor);
  // The live count and the next label number (tests and the box).
  static int LiveCount();
  static int NextNumber();
};

// The measurement the statistics box attaches to an annotation.
class ZVmesStat : public ZVmesRoi {
 public:
  using ZVmesRoi::ZVmesRoi;
  ~ZVmesStat() override;
  void OnChange(CGRcore* core, int code) override;
};

// Statistics shown in the maximum/average label, in the order the settings give.
enum ZVroiLine : int { ZV_ROI_MIN = 0, ZV_ROI_MAX = 1, ZV_ROI_MEAN = 2, ZV_ROI_STDDEV = 3, ZV_ROI_AREA = 4 };
struct ZVroiLabelEntry {
  int position;
  int statistic;
  int caption;  // resource string
};
// The order table, read once per process from the "MEASURE" settings; only the shown entries.
const std::vector<ZVroiLabelEntry>& ZVloadRoiLabelOrder();
// Builds the table again from the settings (tests change them).
void ZVreloadRoiLabelOrder();

class ZVmesRoiMaxAvg : public ZVmesObj {
 public:
  using ZVmesObj::ZVmesObj;
  int GetType() const override { return ZV_MES_ROI_MAX_AVG; }
  void OnCreate(CGRcore* core) override;
  void OnChange(CGRcore* core, int code) override;
  // Computes the statistics of the annotation over the frame and builds the label text.
  void Recompute();
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

// Starts the maximum/average label on the one selected annotation of the active frame layer: false
// (and a beep) when there is not exactly one, it already has a listener or its region is empty.
bool ZVstartRoiMaxAvg(CGRmanager* manager, CIrc* activeIrc);
