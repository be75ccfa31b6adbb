// Information sheets of a patient or a study of the selection tree: a modal sheet of pages that shows
// the record's fields and, in the modify and update modes, edits them; the hidden page that lists
// every field of the record for support staff; and the date and age functions the pages, the tree's
// columns and the overlays share.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QString>
#include <QWidget>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "QnUIsettings.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimeEdit;
class QTreeWidget;
struct OBheader;
struct _patientOB;
struct _studyOB;
struct SLsettings;

// ---- dates and ages ----
// Today in the record date format ("DD-MON-YYYY").
std::string SLtodayText();
// Now as "%02d:%02d:%02d".
std::string SLnowText();
// A record date text to a date; invalid when it does not parse.
QDate SLparseDate(const char* text);
// A record time text ("hh:mm" or "hh:mm:ss") to a time; invalid when it does not parse.
QTime SLparseTime(const char* text);
// "DefaultDate": the user locale's short date; another name is a strftime-style format. An invalid
// date gives an empty text.
QString SLformatDate(const QDate& date, const std::string& formatName);
// The date in the record format unless `flag` is set (then empty).
std::string SLformatVariantDate(const QDate& date, bool flag);
bool SLisDateFormatName(const std::string& name);
// The age at `reference` of someone born on `birth`: days up to 28 days, weeks up to 5 months, months
// up to 23 months, then years; with `detail` the remaining days follow. Empty when a date is invalid
// or the birth is after the reference.
QString SLageText(const QDate& reference, const QDate& birth, bool detail);
QString SLageFromNow(const QDate& birth);

class CSLobjectInfo;

// ---- pages ----
class CSLobjectInfoPage : public QWidget {
 public:
  explicit CSLobjectInfoPage(QWidget* parent = nullptr) : QWidget(parent) {}
  bool editable = false;  // the sheet's mode is not 2
  bool limited = false;   // the record's connection is not a database
  bool busy = false;
  bool modified = false;
  CSLobjectInfo* sheet = nullptr;

  // Builds the controls and shows the record's values (the page's initialisation).
  virtual void InitPage() = 0;
  // Writes the values into the record; nothing when the page is not editable.
  virtual void SaveToRecord() = 0;
  // The control with a dialog id, null when the page has none.
  QWidget* Control(int id) const;
  void SetReadOnly(int id);
  void Disable(int id);
  void SetFieldFont(int id);

 protected:
  QLineEdit* AddText(int id, const QString& label, int limit, const QString& value);
  void MarkModified() {
    if (!busy) modified = true;
  }
  class QFormLayout* form_ = nullptr;
};

class CSLpatientIdentification : public CSLobjectInfoPage {
 public:
  enum : int { IDD = 3037 };
  explicit CSLpatientIdentification(_patientOB* patient) : patient_(patient) {}
  void InitPage() override;
  void SaveToRecord() override;
  QString AgeLabelText() const;
  QDateEdit* BirthDate() const { return birth_; }

 private:
  void OnBirthDateChanged();
  _patientOB* patient_;
  QDateEdit* birth_ = nullptr;
  QRadioButton* male_ = nullptr;
  QRadioButton* female_ = nullptr;
  QLabel* age_ = nullptr;
  QString ageTemplate_;
};

class CSLpatientMedical : public CSLobjectInfoPage {
 public:
  enum : int { IDD = 3038 };
  explicit CSLpatientMedical(_patientOB* patient) : patient_(patient) {}
  void InitPage() override;
  void SaveToRecord() override;

 private:
  _patientOB* patient_;
  QPlainTextEdit* allergies_ = nullptr;
  QPlainTextEdit* alerts_ = nullptr;
};

class CSLstudyIdentification : public CSLobjectInfoPage {
 public:
  enum : int { IDD = 3039 };
  explicit CSLstudyIdentification(_studyOB* study) : study_(study) {}
  void InitPage() override;
  void SaveToRecord() override;
  // The unit box changed to `unit`: the typed number is converted and written in that unit.
  void OnWeightUnitChanged(int unit);
  void OnHeightUnitChanged(int unit);
  static const char* const kStatusWords[11];

 private:
  void OnPatientButton();
  _studyOB* study_;
  QDateEdit* date_ = nullptr;
  QTimeEdit* time_ = nullptr;
  QComboBox* status_ = nullptr;
  QComboBox* weightUnit_ = nullptr;
  QComboBox* heightUnit_ = nullptr;
  int weightUnitShown_ = 0;
  int heightUnitShown_ = 0;
};

// The hidden page of every field of the record.
class CSLsecret : public QWidget {
 public:
  enum : int { IDD = 3040, IDC_LIST = 3120 };
  explicit CSLsecret(QWidget* parent = nullptr) : QWidget(parent) {}
  void SetRecord(OBheader* record) { record_ = record; }
  void InitPage();
  // The rows listed (name, value).
  const std::vector<std::pair<QString, QString>>& Rows() const { return rows_; }
  // The rows of a record without the list control.
  static std::vector<std::pair<QString, QString>> DumpRows(const OBheader* record);

 private:
  OBheader* record_ = nullptr;
  QTreeWidget* list_ = nullptr;
  std::vector<std::pair<QString, QString>> rows_;
};

// ---- sheets ----
class CSLobjectInfo : public QDialog {
 public:
  enum Mode : int { ModeModify = 0, ModeUpdate = 1, ModeView = 2 };
  CSLobjectInfo(QWidget* parent);
  ~CSLobjectInfo() override;

  // Builds the pages and lays out the buttons; false when the sheet cannot be shown.
  bool Prepare();
  // IDOK or IDCANCEL.
  virtual int DoModal();
  virtual void SetContext(OBheader* record, int a, int b);
  virtual void SetMode(int mode) { mode_ = mode; }
  virtual int GetMode() const { return mode_; }
  virtual void SetSaveToConnection(int flag) { saveToConnection_ = flag; }
  virtual int GetSaveToConnection() const { return saveToConnection_; }
  virtual void SetSaveResult(int r) { saveResult_ = r; }
  int GetSaveResult() const { return saveResult_; }
  virtual int ConfirmAndSave() = 0;
  virtual bool CanShowDiagnostics();
  // The selection window's settings group the diagnostic page's check reads (its manager's).
  void UseSettings(std::shared_ptr<QnUIconfig::Settings<SLsettings>> group) {
    settings_.Use(std::move(group));
  }
  virtual void OnCancelled() {}
  virtual bool BuildPages() = 0;
  // -1 without a record.
  virtual int Init(OBheader* record, bool newRecord, int a, int b) = 0;
  virtual int Save() = 0;
  virtual int ModifyRecord() = 0;
  virtual int UpdateRecord() = 0;

  // OK: every page saves through ConfirmAndSave; the sheet closes when that answers non-zero.
  void PressOK();
  void PressCancel();
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }
  QPushButton* AddButtonLeft(int id, const QString& text);
  QTabWidget* Pages() const { return tabs_; }
  CSLsecret* DiagnosticPage() const { return secretShown_ ? secret_ : nullptr; }
  bool AnyPageModified() const;
  bool AnyPageBusy() const;
  const std::vector<CSLobjectInfoPage*>& InfoPages() const { return pages_; }
  int Result() const { return result_; }

 protected:
  void AddPage(CSLobjectInfoPage* page, const QString& title);
  void AddDiagnosticPage(OBheader* record);
  QString BuildTitle(int stringId) const;
  virtual void AfterButtons() {}

  int saveToConnection_ = 1;
  int mode_ = ModeView;
  OBheader* context_ = nullptr;
  int contextA_ = 0, contextB_ = 0;
  int saveResult_ = 0;
  QTabWidget* tabs_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QWidget* buttonRow_ = nullptr;
  std::vector<CSLobjectInfoPage*> pages_;
  CSLsecret* secret_ = nullptr;
  bool secretShown_ = false;
  int result_ = 0;
  bool prepared_ = false;
  QnUIconfig::SettingsHandle<SLsettings> settings_;
};

class CSLpatientInfo : public CSLobjectInfo {
 public:
  CSLpatientInfo(_patientOB* patient, bool newRecord, int a, int b, QWidget* parent);
  ~CSLpatientInfo() override;
  int ConfirmAndSave() override;
  bool BuildPages() override;
  int Init(OBheader* record, bool newRecord, int a, int b) override;
  int Save() override;
  int ModifyRecord() override;
  int UpdateRecord() override;
  _patientOB* Record() const { return patient_; }
  bool HasMedicalPage() const { return medicalAdded_; }
  CSLpatientIdentification* Identification() { return &identification_; }
  CSLpatientMedical* Medical() { return &medical_; }
  int newStudy = 0;
  int allowNewStudy = 1;

 protected:
  void AfterButtons() override;

 private:
  CSLpatientIdentification identification_;
  CSLpatientMedical medical_;
  _patientOB* patient_ = nullptr;
  bool medicalAdded_ = false;
};

class CSLstudyInfo : public CSLobjectInfo {
 public:
  CSLstudyInfo(_studyOB* study, bool newRecord, int a, int b, QWidget* parent);
  ~CSLstudyInfo() override;
  int ConfirmAndSave() override;
  bool BuildPages() override;
  int Init(OBheader* record, bool newRecord, int a, int b) override;
  int Save() override;
  int ModifyRecord() override;
  int UpdateRecord() override;
  _studyOB* Record() const { return study_; }
  CSLstudyIdentification* Identification() { return &identification_; }

 private:
  CSLstudyIdentification identification_;
  _studyOB* study_ = nullptr;
  _patientOB* patient_ = nullptr;
};

// The sheets the tree opens (mode 2), reading the selection window's settings group; IDOK, IDCANCEL,
// or -1 when no sheet could be made.
int SLshowPatientInformation(_patientOB* patient, QWidget* parent,
                             std::shared_ptr<QnUIconfig::Settings<SLsettings>> settings = {});
int SLshowStudyInformation(_studyOB* study, QWidget* parent,
                           std::shared_ptr<QnUIconfig::Settings<SLsettings>> settings = {});

// The settings of the diagnostic page's access check (under the selection window's key).
inline constexpr const char* kSLdiagnosticWordValue = "Diagnostic Code Word";
inline constexpr const char* kSLdiagnosticCodeValue = "Diagnostic Code";
// The access check of the diagnostic page: the environment variable "ZV_DISPLAY_INFO_LEVEL" holds the
// code word or the four-digit code exactly, or a file named like the code word in the current folder
// was accessed less than 86400 seconds ago.
bool SLcanShowDiagnostics(const SLsettings& settings);
