// The contrast bar: shows and edits the window level of the active series view (low, high, centre,
// width, also in percent of the default range), lists the modality's presets and the frame's own
// window levels, and applies them. It follows the active view through the idle update of ID_CONTRAST_BAR_UPDATE.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

#include "CQnUIdialogBarEx.h"
#include "QnMenu.h"
#include "QnUIcommandIds.h"
#include "QnUIsettings.h"
#include "QnWnd.h"
#include "ZVdisplayNotice.h"

class CZVframe;
class ZVwindowLevel;
class CZVwindowLevelList;

// The record through which the bar and the view meet.
class CContrastCmdUI : public QnCmdUI {
 public:
  static constexpr uint32_t kId = ID_CONTRAST_BAR_UPDATE;
  explicit CContrastCmdUI(QObject* bar = nullptr) : QnCmdUI(kId) { setOther(bar); }
  void Enable(bool on = true) override {
    enabled = on ? 1 : 0;
    QnCmdUI::Enable(on);
  }
  int GetEnabled() const { return enabled; }

  int enabled = 0;
  ZVwindowLevel* windowLevel = nullptr;  // borrowed
  CZVframe* frame = nullptr;             // borrowed
  QnHwnd viewWindow = 0;
  ZVdisplayNotifier* notices = nullptr;  // the view's, which the bar follows
  int refresh = 0;
  int contrastByFrame = 0;
};

// A number read as the bar reads typed text: leading blanks skipped, then the longest decimal number;
// text that is not a number reads 0. Locale-free.
double ZVparseNumber(const QString& text);

// The value of an edit box's text for a default range: a text whose first "%" is its last character
// is a percentage of the range, from its low end (`span` false) or as a width (`span` true).
float ZVcontrastValue(const QString& text, float defLow, float defHigh, bool span);

struct ZVmodelSettings;

class CContrastDialog : public CQnUIdialogBarEx {
 public:
  static constexpr int32_t kTemplate = 6015;
  enum : int {
    IDC_LOW = 38097, IDC_HIGH = 38098, IDC_CENTER = 38093, IDC_WIDTH = 38095, IDC_PRESETS = 38099,
    IDC_APPLY = 38100, IDC_RESET = 38003, IDC_BY_FRAME = 38055, IDC_UNUSED1 = 38101, IDC_UNUSED2 = 38102,
    IDC_UNUSED3 = 38191
  };

  CContrastDialog();
  ~CContrastDialog() override;

  void OnInitDialogBar() override;
  void OnUpdateCmdUI(QnCmdTarget* target, bool disableIfNoHandler) override;
  // Takes a record as the view filled it.
  void TakeRecord(const CContrastCmdUI& ui);

  virtual void UpdateValues();
  virtual void NotifyView();
  virtual void FillPresets();
  virtual int FindPreset();

  // While the user drags the window level in a view.
  void SetWindowValues(float width, float center);
  // The followed view's notices: a drag of the level the bar shows puts its values in at once.
  void OnDisplayNotice(const ZVdisplayNotice& n);
  // Edits of the four boxes, the apply (button or Enter) and the choice of a preset.
  void OnEdit(int id);
  void OnApply();
  void OnPresetChosen();
  void OnContrastByFrame();

  ZVwindowLevel* viewWindowLevel() const { return viewLevel_; }
  ZVwindowLevel* workingCopy() const { return working_; }
  QnHwnd viewWindow() const { return viewWnd_; }
  // Where the view messages go (tests); by default QnSendMessage to the view window.
  void SetSender(std::function<void(QnHwnd, uint32_t, WPARAM, LPARAM)> fn) { sender_ = std::move(fn); }
  // The image model's settings group its presets read (the main frame's).
  void UseModelSettings(std::shared_ptr<QnUIconfig::Settings<ZVmodelSettings>> group) {
    modelSettings_.Use(std::move(group));
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  // Puts the bar's own controls in place of the template's and connects them; the template's controls
  // exist once the base is constructed.
  void setUpControls();
  void send(uint32_t msg, WPARAM w, LPARAM l);
  void writeValue(int id, float v);
  int filling_ = 0;
  int contrastByFrame_ = 0;
  CZVwindowLevelList* presets_ = nullptr;
  ZVwindowLevel* viewLevel_ = nullptr;
  ZVwindowLevel* working_ = nullptr;
  QnHwnd viewWnd_ = 0;
  CZVframe* frame_ = nullptr;
  ZVdisplayFollower notices_;
  std::function<void(QnHwnd, uint32_t, WPARAM, LPARAM)> sender_;
  QnUIconfig::SettingsHandle<ZVmodelSettings> modelSettings_;
};
