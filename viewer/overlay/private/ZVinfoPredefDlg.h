// The chooser of a predefined text-info configuration: which elements are shown, and the
// orientation-letter, calliper and localizer switches.
#pragma once

#include <functional>
#include <vector>

#include "QnDialog.h"
#include "ZVinfoPredef.h"

class ZVdisplayTextInfos;

class CZVinfoPredefDlg : public QnDialog {
 public:
  enum { IDD = 6495 };
  CZVinfoPredefDlg(QWidget* parent, ZVdisplayTextInfos* config);

  // Called after OK with the update hint the views get (3): the series documents tell their views.
  static void SetUpdateViewsHook(std::function<void(int hint)> hook);

  bool OnInitDialog() override;
  void OnOK() override;
  // False when the configuration is not a predefined one (the dialog stays empty).
  bool IsFilled() const { return filled_; }

 private:
  void setAll(int state);
  void onOnlyChecked();

  ZVdisplayTextInfos* target_;
  ZVinfoPredef::Config edit_;
  bool filled_ = false;
  std::vector<int> aside_;  // elements taken out of the list while only the ticked ones show
};
