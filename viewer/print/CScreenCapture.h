// The capture dialog: what to capture (screen, a dragged rectangle, the main window, the view, the
// active tile), where it goes, its type and the two information flags, kept under "ScreenCapture".
#pragma once

#include "QnDialog.h"

struct ZVcaptureChoice {
  int area = 0;         // 0 screen, 1 dragged rectangle, 2 main window, 3 view, 4 active tile
  int destination = 2;  // 2 clipboard, 3 file, 4 clipboard and file
  int type = 0;         // 0 colour, 1 grey
  bool windowInfo = true, frameInfo = true;
};

class CScreenCapture : public QnDialog {
 public:
  static constexpr int32_t kTemplate = 6017;
  static constexpr int IDC_AREA = 6040, IDC_AREA_TILE = 6044, IDC_DEST = 6081, IDC_TYPE = 6045,
                       IDC_WINDOW_INFO = 6453, IDC_FRAME_INFO = 6454;
  // Reads the stored choices.
  explicit CScreenCapture(QWidget* parent = nullptr);
  bool OnInitDialog() override;
  void DoDataExchange(QnDataExchange& dx) override;
  // Runs the dialog; OK stores the choices.
  int DoModal();
  const ZVcaptureChoice& Choice() const { return c_; }
  static std::string SettingsKey();

 private:
  void enableInfo(bool on);
  ZVcaptureChoice c_;
};
