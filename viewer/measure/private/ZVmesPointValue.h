// Point value: the displayed value at a point annotation, with its 3 x 3 neighbourhood and their mean
// in a floating dialog that every point measurement of the process shares.
#pragma once

#include <QPoint>
#include <QString>

#include <array>
#include <string>

#include "ZVmesFloatingBox.h"
#include "ZVmesObj.h"

enum : int { ZV_IDD_POINT_VALUE = 6611, ZV_IDC_POINT_CELL0 = 6517, ZV_IDC_POINT_MEAN = 6535,
             ZV_IDC_POINT_MEAN_LABEL = 6537, ZV_IDS_POINT_TITLE = 6640 };

using ZVpointTexts = std::array<std::string, 9>;

class CZVmesPointDialog : public ZVmesFloatingBox {
 public:
  CZVmesPointDialog();
  bool OnInitDialog() override;
  // Shows the cells and the mean, titled with the point (and the unit's name when it has one); a
  // layout request of 0 (grey) or 1 (colour) switches the layout.
  void Show(const ZVpointTexts& texts, double mean, int x, int y, int unitMode, int layout);
  void SetLayout(int colour);
  int Layout() const { return layout_; }
  const ZVpointTexts& Texts() const { return texts_; }
  double Mean() const { return mean_; }

 private:
  ZVpointTexts texts_;
  double mean_ = 0;
  int layout_ = 0;
};

class ZVmesPointValue : public ZVmesObj {
 public:
  using ZVmesObj::ZVmesObj;
  int GetType() const override { return ZV_MES_POINT_VALUE; }
  int GetShapeType() const override;
  void OnCreate(CGRcore* core) override;
  void OnChange(CGRcore* core, int code) override;
  void OnDestroy(CGRcore* core) override;
  // The nine cells ("---" outside the image) and their mean; `colour` is set when a pixel of the
  // neighbourhood is coloured (no mean then). 1 on success, 0 when nothing can be read.
  int ReadNeighbourhood(ZVpointTexts* texts, double* mean, int* colour, int* unitMode);

  static CZVmesPointDialog* Dialog();
  static int LiveCount();

 private:
  void showFailure();
  int scaleRead_ = 0;
  float intercept_ = 0;
  float slope_ = 1.0f;
  bool counted_ = false;
};
