// The LUT-correction bar: edits the gamma correction of the active series view, drawn as a curve over
// the default range with two draggable window markers and optional histogram bars, the grey ramp of
// the correction through the view's palette, steps, clipping, stored corrections and inverse video.
// It follows the active view through the idle update of ID_LUT_BAR_UPDATE.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

#include "CQnUIdialogBarEx.h"
#include "QnMenu.h"
#include "QnUIcommandIds.h"
#include "QnWnd.h"
#include "ZVdisplayNotice.h"

class CZVframe;
class CQnUIdibPalette;
class ZVwindowLevel;
class ZVlutCorrection;
class CZVlutCorrectionList;
class CLutCorrectionDialog;

class CLutCorCmdUI : public QnCmdUI {
 public:
  static constexpr uint32_t kId = ID_LUT_BAR_UPDATE;
  explicit CLutCorCmdUI(QObject* bar = nullptr) : QnCmdUI(kId) { setOther(bar); }
  void Enable(bool on = true) override {
    enabled = on ? 1 : 0;
    QnCmdUI::Enable(on);
  }
  int GetEnabled() const { return enabled; }

  int enabled = 0;
  ZVwindowLevel* windowLevel = nullptr;
  ZVlutCorrection* correction = nullptr;
  CZVframe* frame = nullptr;
  QnHwnd viewWindow = 0;
  ZVdisplayNotifier* notices = nullptr;  // the view's, which the bar follows
  int histogramWanted = 0;
  int showHistogram = 0;
  int changed = 0;
  const CQnUIdibPalette* palette = nullptr;
  int paletteIndex = 0;  // of the current rendering context: 0 grey, n the n-th pseudo-colour table
  std::vector<float> histogram;  // the view's histogram values, when it sends them
};

// The curve, the window markers and the histogram bars.
class CLutCurveDisplay : public QWidget {
 public:
  explicit CLutCurveDisplay(CLutCorrectionDialog* bar);
  std::vector<QPoint> points;
  int drag = 0;  // 0 none, 1 low marker, 2 high marker
  int highMarker = 0, lowMarker = 0;
  std::vector<uint16_t> bars;  // bar heights in pixels, width + 2 entries

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  CLutCorrectionDialog* bar_;
};

// The grey ramp of the correction, through the view's palette.
class CLutDisplay : public QWidget {
 public:
  explicit CLutDisplay(QWidget* parent = nullptr) : QWidget(parent) {}
  void SetRamp(const std::vector<uint16_t>& levels, const CQnUIdibPalette* palette);
  const QImage& picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QImage picture_;
};

class CLutCorrectionDialog : public CQnUIdialogBarEx {
 public:
  static constexpr int32_t kTemplate = 6016;
  enum : int {
    IDC_GAMMA = 38106, IDC_GAMMA_TEXT = 38107, IDC_CENTER = 38110, IDC_CENTER_TEXT = 38111, IDC_STEPS = 38108,
    IDC_CLIP = 38109, IDC_PRESETS = 38103, IDC_CURVE = 38105, IDC_LUT = 38104, IDC_INVERSE = 38002,
    IDC_CHOOSE = 38114, IDC_UNUSED1 = 38112, IDC_UNUSED2 = 38113
  };

  CLutCorrectionDialog();
  ~CLutCorrectionDialog() override;

  void OnUpdateCmdUI(QnCmdTarget* target, bool disableIfNoHandler) override;
  void TakeRecord(const CLutCorCmdUI& ui);

  virtual void Refresh(bool lut) { Rebuild(lut, true); }
  // The followed view's notices: a drag of the level the bar shows redraws the curve at once.
  void OnDisplayNotice(const ZVdisplayNotice& n);
  virtual void UpdateControls();
  virtual void InitCombos();
  virtual void FillPresets();
  virtual int FindPreset();
  virtual void Rebuild(bool lut, bool markers);
  virtual void NotifyView();

  // A scroll of 38106 or 38110 with its code (SB_*) and thumb position.
  void OnHScroll(int barId, int code, int thumb);
  void OnStepsChosen();
  void OnClipChosen();
  void OnPresetChosen();
  void OnInverse();
  void OnChooseLut();
  void OnShowHistogram();
  void OnScaleHistogram();
  // The histogram of n values resampled to the curve display's width.
  void SetHistogram(const std::vector<float>& values);
  // Sets the view's window level from marker positions; with `notify` (or real-time update) the
  // view is told.
  void SetWindowFromMarkers(int lowX, int highX, bool notify);
  // Marker drag, in the curve display's coordinates.
  void MarkerDown(int x);
  void MarkerMove(int x);
  void MarkerUp();

  CLutCurveDisplay* curve() const { return curve_; }
  CLutDisplay* lutDisplay() const { return lutDisplay_; }
  ZVlutCorrection* correction() const { return correction_; }
  ZVwindowLevel* windowLevel() const { return level_; }
  QnHwnd viewWindow() const { return viewWnd_; }
  int gamma() const { return gamma_; }
  int center() const { return center_; }
  bool showHistogram() const { return showHistogram_; }
  bool scaleHistogram() const { return scaleHistogram_; }
  const std::vector<float>& histogram() const { return histogram_; }
  static bool RealTimeUpdate();
  static void SetRealTimeUpdate(bool on);
  void SetSender(std::function<void(QnHwnd, uint32_t, WPARAM, LPARAM)> fn) { sender_ = std::move(fn); }
  // Runs the LUT choice (tests): given the palette index, answers nothing; by default the dialog.
  void SetLutChooser(std::function<void(int paletteIndex, QnHwnd view)> fn) { chooser_ = std::move(fn); }

 protected:
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  // Puts the bar's own controls in place of the template's and connects them; the template's controls
  // exist once the base is constructed.
  void setUpControls();
  void send(uint32_t msg, WPARAM w, LPARAM l);
  void writeScrollText();
  int markerX(float v) const;
  int gamma_ = 0, center_ = 0, steps_ = 0, clipWrap_ = 0;
  bool inverse_ = false;
  bool combosFilled_ = false;
  bool showHistogram_ = false, scaleHistogram_ = false;
  CZVlutCorrectionList* list_ = nullptr;
  ZVwindowLevel* level_ = nullptr;
  ZVlutCorrection* correction_ = nullptr;
  CZVframe* frame_ = nullptr;
  const CQnUIdibPalette* palette_ = nullptr;
  int paletteIndex_ = 0;
  QnHwnd viewWnd_ = 0;
  ZVdisplayFollower notices_;
  std::vector<float> histogram_;
  CLutCurveDisplay* curve_ = nullptr;
  CLutDisplay* lutDisplay_ = nullptr;
  std::function<void(QnHwnd, uint32_t, WPARAM, LPARAM)> sender_;
  std::function<void(int, QnHwnd)> chooser_;
};
