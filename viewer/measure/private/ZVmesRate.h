// Rate: on parallel lines, the first line's length and the second's with its ratio to the first in
// percent (the narrowing of a vessel), in two labels.
#pragma once

#include "ZVmesObj.h"

class ZVmesRate : public ZVmesObj {
 public:
  explicit ZVmesRate(CIrc* irc, CGRmanager* manager = nullptr);
  int GetType() const override { return ZV_MES_RATE; }
  int GetShapeType() const override;
  void OnCreate(CGRcore* core) override;
  void OnChange(CGRcore* core, int code) override;
  void OnDestroy(CGRcore* core) override;
  void SetTextSize(int size) override;
  void UpdateLabel() override;
  // 0 unless the annotation has exactly 10 points.
  double GetLineLength(bool second) const;
  void SetSecondLabelText(const std::string& text, GRpt anchor);
  CGRcoreText* GetSecondLabel() const { return second_; }
  const std::string& RatioFormat() const { return ratioFormat_; }

 private:
  CGRcoreText* second_ = nullptr;
  std::string ratioFormat_;
};
