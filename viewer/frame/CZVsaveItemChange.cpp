/*
 * Loads the answers of a save dialog from the registry, shows them in its controls and stores them
 * again on OK. The constructor fills the fields from the Save section, the setters may then change
 * them, OnInitDialog copies them to the controls and OnOK reads them back. A setter called after
 * OnInitDialog changes the fields but not the controls.
 */
#include "CZVsaveItemChange.h"

#include "QnUIconfig.h"
#include "ZVframeSettings.h"
#include "ZVviewerSettings.h"

namespace {

std::string saveSection() { return std::string(ZVframeSettings::kProgramKey) + "\\Save"; }

}  // namespace

// The order here is the order of the list box, which lets OnInitDialog select by index. The
// registry holds the text, not the index.
const char* const CZVsaveItemChange::kStatuses[11] = {"CREATED",   "SCHEDULED", "ARRIVED", "CANCELLED",
                                                      "STARTED",   "COMPLETED", "VERIFIED", "REJECTED",
                                                      "READ",      "REPORTED",  "CLOSED"};

CZVsaveItemChange::CZVsaveItemChange(QWidget* parent) : QnDialog(kTemplate, parent) {
  QnUIconfig::RegistryRef reg(QnUIconfig::Factory::Instance().GetRegistry());
  if (!reg) return;
  uint32_t v = 0;
  if (reg->ReadDword(saveSection(), "ImageTag", v)) {
    // ImageTag packs two answers: bit 0 for the tag, bit 1 for the image. A stored 2 gives
    // tagChoice 0 and imageChoice 1.
    tagChoice = (v & 1) ? 1 : 0;
    imageChoice = (v & 2) ? 1 : 0;
  }
  std::string s;
  if (reg->ReadString(saveSection(), "StudyStatusID", s) && !s.empty()) studyStatus = QString::fromStdString(s);
  if (reg->ReadDword(saveSection(), "DisplayWindow", v)) displayWindow = int32_t(v);
  bool ps = true;
  // The stored answer is kept apart from psChoice so that SetPresentationStateOption can return to
  // it.
  if (reg->ReadBool(saveSection(), "PS", ps)) storedPs_ = ps;
  psChoice = storedPs_ ? 1 : 0;
}

void CZVsaveItemChange::SetSourceObject(void* object, const QString& name) {
  source = object;
  if (!name.isEmpty()) title = name;
}

void CZVsaveItemChange::SetPresentationStateOption(bool on) {
  psOption = on ? 1 : 0;
  if (on) psChoice = storedPs_ ? 1 : 0;
}

bool CZVsaveItemChange::OnInitDialog() {
  ResetContent(IDC_STATUS);
  for (const char* s : kStatuses) AddString(IDC_STATUS, QString::fromLatin1(s));
  // Entry 0 stays selected when studyStatus matches none of the names; the comparison ignores
  // case.
  SetCurSel(IDC_STATUS, 0);
  for (int i = 0; i < 11; ++i)
    if (studyStatus.compare(QString::fromLatin1(kStatuses[i]), Qt::CaseInsensitive) == 0) SetCurSel(IDC_STATUS, i);
  CheckDlgButton(IDC_DISPLAY_WINDOW, displayWindow ? 1 : 0);
  CheckRadioButton(IDC_TAG_YES, IDC_TAG_NO, tagChoice ? IDC_TAG_YES : IDC_TAG_NO);
  CheckRadioButton(IDC_IMAGE_YES, IDC_IMAGE_NO, imageChoice ? IDC_IMAGE_YES : IDC_IMAGE_NO);
  CheckRadioButton(IDC_PS_YES, IDC_PS_NO, psChoice ? IDC_PS_YES : IDC_PS_NO);
  for (int id : {IDC_IMAGES_LABEL, IDC_TAG_YES, IDC_TAG_NO}) EnableDlgItem(id, imagesChanged != 0);
  for (int id : {IDC_TAG_LABEL, IDC_IMAGE_YES, IDC_IMAGE_NO}) EnableDlgItem(id, tagChanged != 0);
  for (int id : {IDC_PS_LABEL, IDC_PS_YES, IDC_PS_NO}) EnableDlgItem(id, psOption != 0);
  EnableDlgItem(IDC_STATUS, studyStatusEnabled != 0);
  if (!title.isEmpty()) setWindowTitle(title);
  return true;
}

void CZVsaveItemChange::OnOK() {
  // A pair gives 1 for its first button, 0 for its second; a pair without a choice keeps its value.
  auto pair = [this](int first, int second, uint8_t& v) {
    if (IsDlgButtonChecked(first)) v = 1;
    else if (IsDlgButtonChecked(second)) v = 0;
  };
  pair(IDC_TAG_YES, IDC_TAG_NO, tagChoice);
  pair(IDC_IMAGE_YES, IDC_IMAGE_NO, imageChoice);
  pair(IDC_PS_YES, IDC_PS_NO, psChoice);
  displayWindow = IsDlgButtonChecked(IDC_DISPLAY_WINDOW) ? 1 : 0;
  const int sel = GetCurSel(IDC_STATUS);
  if (sel >= 0) studyStatus = GetItemText(IDC_STATUS, sel);
  QnUIconfig::RegistryRef reg(QnUIconfig::Factory::Instance().GetRegistry());
  if (reg) {
    uint32_t useLast = 0;
    reg->ReadDword(saveSection(), "UseLastSettings", useLast);
    // The answers become the next defaults just when UseLastSettings is 1; a missing value leaves
    // 0 and skips them. DisplayWindow is stored either way.
    if (useLast == 1) {
      // Packs the bits as the constructor unpacks them: yes to both gives 1 + 2 = 3.
      reg->WriteDword(saveSection(), "ImageTag", uint32_t(tagChoice == 1) + 2 * uint32_t(imageChoice == 1));
      if (!source) reg->WriteString(saveSection(), "StudyStatusID", studyStatus.toStdString());
      if (psOption) reg->WriteBool(saveSection(), "PS", psChoice != 0);
    }
    reg->WriteDword(saveSection(), "DisplayWindow", uint32_t(displayWindow));
  }
  QnDialog::OnOK();
}

int ZVsaveGetDisplayWindow(const ZVviewerSettings& settings) { return settings.saveDisplayWindow; }
