// The drop-down selectors of the main frame's toolbar buttons: fit mode, tile mode, annotation text
// size, arrow orientation and line width. A click on a button records its value and closes the panel.
#pragma once

#include "CQnUIdropDownDialog.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class CQnUItableCtrl;

// A panel of icon buttons, each standing for a value.
class ZVvalueSelectDlg : public CQnUIdropDownDialog {
 public:
  struct Choice {
    int32_t buttonId, iconId, value;
  };
  ZVvalueSelectDlg(int32_t templateId, QPoint anchor, std::vector<Choice> choices, bool large, QWidget* parent);
  bool OnInitDialog() override;
  // The click on the button showing `iconId` (what the base reports); false for an unknown icon.
  virtual bool OnChoice(int32_t iconId);
  void EndOk() override;
  int32_t GetValue() const { return value_; }
  void SetValue(int32_t v) { value_ = v; }
  bool GetSelection(int32_t* out) const {
    if (out) *out = value_;
    return true;
  }
  const std::vector<Choice>& choices() const { return choices_; }

 protected:
  std::vector<Choice> choices_;
  int32_t value_ = 0;
  int32_t hoveredIcon_ = 0;

 private:
  void OnButtonHover(uint32_t iconId) override { hoveredIcon_ = int32_t(iconId); }
};

class CZVfitModeSelectDlg : public ZVvalueSelectDlg {
 public:
  CZVfitModeSelectDlg(QPoint anchor, bool large, bool extraOption, QWidget* parent = nullptr);
  void SetMode(int32_t v) { value_ = v; }
  bool extraOption() const { return extra_; }

 private:
  bool extra_;
};

class CZVtextSizeSelectDlg : public ZVvalueSelectDlg {
 public:
  CZVtextSizeSelectDlg(QPoint anchor, bool large, QWidget* parent = nullptr);
};
class CZVarrOrientSelectDlg : public ZVvalueSelectDlg {
 public:
  CZVarrOrientSelectDlg(QPoint anchor, bool large, QWidget* parent = nullptr);
};
class CZVlineWidthSelectDlg : public ZVvalueSelectDlg {
 public:
  CZVlineWidthSelectDlg(QPoint anchor, bool large, QWidget* parent = nullptr);
};

class CZVtileModeSelectDlg : public ZVvalueSelectDlg {
 public:
  CZVtileModeSelectDlg(QPoint anchor, bool large, QWidget* parent = nullptr);
  ~CZVtileModeSelectDlg() override;
  void SetMode(int32_t first, int32_t second) {
    first_ = first;
    second_ = second;
  }
  int GetMode(int32_t* first, int32_t* second) const {
    if (first) *first = first_;
    if (second) *second = second_;
    return 1;
  }
  bool OnChoice(int32_t iconId) override;
  // The table picker's answer (low word columns, high word rows): closes the panel with OK when both
  // are non-zero; false otherwise.
  bool OnGridSelected(uint32_t packed);
  bool custom() const { return custom_; }
  // Opens the picker for the custom grid: the panel's own table picker at the right edge and top of
  // the grid button, unless replaced.
  std::function<void(CZVtileModeSelectDlg*)> openPicker;
  void ShowPicker();
  CQnUItableCtrl* picker() const { return picker_.get(); }

 protected:
  LRESULT windowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) override;

 private:
  int32_t first_ = 1, second_ = 1;
  bool custom_ = false;
  std::unique_ptr<CQnUItableCtrl> picker_;
  uint32_t pickerMessage_ = 0;
};
