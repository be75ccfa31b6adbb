// How the changes of an item are saved: the image tag and image changes, the study status, the
// display window and the presentation state. The choices are remembered in the "Save" section.
#pragma once

#include <QString>

#include "QnDialog.h"

struct ZVviewerSettings;

class CZVsaveItemChange : public QnDialog {
 public:
  static constexpr int32_t kTemplate = 6305;
  enum : int {
    IDC_DISPLAY_WINDOW = 6309,
    IDC_TAG_YES = 6311,
    IDC_TAG_NO = 6312,
    IDC_TAG_LABEL = 6313,
    IDC_STATUS = 6315,
    IDC_IMAGES_LABEL = 6316,
    IDC_IMAGE_YES = 6317,
    IDC_IMAGE_NO = 6318,
    IDC_PS_LABEL = 6724,
    IDC_PS_YES = 6725,
    IDC_PS_NO = 6726,
  };
  static const char* const kStatuses[11];

  explicit CZVsaveItemChange(QWidget* parent = nullptr);
  void SetImagesChanged() { imagesChanged = 1; }
  void SetTagChanged() { imagesChanged = tagChanged = 1; }
  void EnableStudyStatus() { studyStatusEnabled = 1; }
  void SetStudyStatus(const QString& s) { studyStatus = s; }
  // The object's name becomes the title when it has one.
  void SetSourceObject(void* object, const QString& name);
  void SetPresentationStateOption(bool on);

  bool OnInitDialog() override;
  void OnOK() override;

  int32_t displayWindow = 1;
  QString studyStatus = QStringLiteral("READ");
  uint8_t tagChoice = 1, imageChoice = 0, psChoice = 1;
  uint8_t imagesChanged = 0, tagChanged = 0, studyStatusEnabled = 0, psOption = 1;
  QString title;
  void* source = nullptr;

 private:
  bool storedPs_ = true;
};

// The stored "DisplayWindow" as the viewer's settings hold it (1 when it cannot be read).
int ZVsaveGetDisplayWindow(const ZVviewerSettings& settings);
