// The selection window: a modeless dialog whose tab page is the study desktop. It keeps the window's
// own settings (Image Level, Keep Opened, Dialog Size), the current DICOMDIR connection, the file sets
// of removable and optical media it connected itself, runs the modal choice of a study and opens the
// objects named from outside the tree (connection URIs, files, patient records).
#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QnUIsettings.h"
#include "SLdesktop.h"

class QEventLoop;
class QFrame;
class QSocketNotifier;
class QTabBar;
class SLconnection;
class SLconnectionList;
class SLdisplayConfig;
class SLquery;
struct SLconnectionEvent;
struct SLsettings;
namespace sys {
class MountWatch;
}

// A mounted volume that may hold a file set.
struct SLmediaDrive {
  std::string root;  // the mount point, ending in "/"
  bool removable = false;
  bool optical = false;
};

class CSLmanager : public QDialog, public SLdesktopHost {
 public:
  enum : int { IDD = 3007, IDC_TABS = 3047, IDC_SEPARATOR = 3164 };
  enum TabKind : int { TabOptional0 = 0, TabOptional1 = 1, TabDesktop = 2, TabNone = 3 };

  // One file set of a removable or optical medium that AutoConnect connected.
  struct AutoConnection {
    SLconnection* connection = nullptr;  // owned by the connection list
    std::string root;
    // The DICOMDIR's digest when last looked at; empty when it could not be read.
    std::string digest;
    // The digest of the medium whose patients were last put into the desktop (kept over a refresh,
    // so that a medium swapped meanwhile still resets the connection).
    std::string loadedDigest;
    bool loaded = false;
  };

  explicit CSLmanager(QWidget* mainFrame = nullptr, bool centreOnScreen = false);
  ~CSLmanager() override;

  // Builds the window (the dialog's initialisation); false when it cannot be used.
  bool Create();

  // ---- window ----
  bool Hide();
  bool ShowWindow();
  bool Refresh(bool show);
  void SelectDesktopTab(int kind = TabDesktop);
  void Layout(bool restoreSize);
  void OnOK();
  // The modal choice of an object of `type`; the chosen record (borrowed from the tree) or null.
  OBheader* ModalSelect(int32_t type, int titleStringId);
  void EndModal(int result) override;
  bool InModal() const { return inModal_; }

  // ---- commands ----
  // A command sent to the dialog; false when it is not one of the dialog's.
  bool OnCommand(int id);
  // The command-UI state: enabled and checked.
  void UpdateCommand(int id, bool* enabled, bool* checked);

  // ---- settings and state ----
  // The selection window's settings group, read once for the window and what it opens.
  const std::shared_ptr<QnUIconfig::Settings<SLsettings>>& Settings() const { return settings_; }
  int GetImageLevel() const { return imageLevel_; }
  void SetImageLevel(int level);
  bool IsStudyLevel() const { return imageLevel_ == 4; }
  bool GetKeepOpened() const { return keepOpened_; }
  void SetReportsWanted(int flag);
  int ReportsWanted() const { return reportsWanted_; }
  void SetCurrentDicomDir(SLconnection* c) { currentDicomDir_ = c; }
  SLconnection* CurrentDicomDir() const { return currentDicomDir_; }
  CSLdesktop* Desktop() const { return desktop_; }
  QTabBar* Tabs() const { return tabs_; }
  int TabKindAt(int position) const;
  int TabCount() const;
  const std::vector<std::unique_ptr<AutoConnection>>& AutoConnections() const { return autoConnections_; }
  bool IsMenuEntryEnabled(int id) const;

  // ---- removable media ----
  // Scans the removable and optical drives; false when none holds a file set (with the warning unless
  // `quiet`) or a connection could not be made.
  bool AutoConnect(bool waitCursor = false, bool quiet = false);
  bool LoadPatients(SLconnection* connection);
  static std::string DicomDirDigest(const AutoConnection& entry);
  // The readable DICOMDIR file of a folder (its name in any case), empty when there is none.
  static std::string DicomDirFile(const std::string& folder);
  // The drives AutoConnect looks at (tests present folders as optical drives); null restores the
  // running system's removable and optical mounts.
  using DriveEnumerator = std::function<std::vector<SLmediaDrive>()>;
  static void SetDriveEnumerator(DriveEnumerator enumerator);
  static std::vector<SLmediaDrive> SystemDrives();
  // A change of the mount table: the media are scanned again when one holds a file set.
  void OnMountTableChanged();

  // ---- outside objects ----
  int OpenUri(const char* uri, bool showErrors, bool taggedOnly);
  // Connects the file set of a folder (or of a DICOMDIR file) beside the ones already shown, or brings
  // its patients to the front when it is connected already. 0, or the code of the failure.
  int OpenDicomDirFolder(const char* folder, bool showErrors);
  // The message of the last failure of OpenUri or OpenDicomDirFolder (empty after a success), kept
  // also when the failure was not shown.
  const QString& LastErrorText() const { return lastErrorText_; }
  bool ShowPatientRecord(_patientOB** patient, bool intern, bool fetchNewSeries);
  bool ShowPatient(_patientOB* patient, bool fetchNewSeries);
  bool ShowStudy(_studyOB* study, bool fetchNewSeries, bool open, bool taggedOnly, int sortIndex, int firstKey);
  // A chain of patients.
  void AddPatients(OBheader* chain);
  int OpenFile(const char* path, int flag);
  void ImportFiles(QWidget* parent);
  bool HasFileConnection() const { return FirstFileConnection() != nullptr; }
  void ImportFromFileConnection();

  // ---- SLdesktopHost ----
  int ImageLevel() const override { return imageLevel_; }
  bool KeepOpened() const override { return keepOpened_; }
  bool IsWindowVisible() const override { return isVisible(); }
  void HideWindow() override { Hide(); }
  int ModalWantedType() const override { return inModal_ ? wantedType_ : -1; }
  void SetTitle(const QString& title) override { setWindowTitle(title); }
  bool ShowInformation(SLitem* item, QWidget* parent) override;
  void ReportUnreadableFiles(const std::vector<std::string>& files) override;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void reject() override;
  void accept() override;

 private:
  SLitem* FindUidItem(const char* uid, int32_t type, SLconnection* connection);
  int OpenImageByUid(const char* uid, SLconnection* c, bool showErrors, bool taggedOnly);
  int OpenSeriesByUid(const char* uid, SLconnection* c, bool showErrors, bool taggedOnly);
  int OpenPatientByQuery(SLquery& q, SLconnection* c, bool showErrors);
  int OpenByQuery(SLquery& q, SLconnection* c, bool showErrors, bool taggedOnly);
  int Report(bool showErrors, int code, const char* text = nullptr);
  int OpenUriChecked(const char* uri, bool showErrors, bool taggedOnly);
  SLconnection* ConnectedFolder(const std::string& folder) const;
  bool HasItemsOf(SLconnection* c) const;
  int LoadPatientsOf(SLconnection* c, bool showErrors);
  // Selects the item (the first row when null) and scrolls it into view.
  void ShowFirstRow(SLitem* item);
  SLconnection* FirstFileConnection() const;
  void InsertTab(int kind);
  void RemoveTab(int kind);
  void SetLevelChecks();
  static void ConfigListener(void* self, SLdisplayConfig*, intptr_t code);
  static void ConnectionListener(void* self, SLconnectionList*, const SLconnectionEvent& e);
  void CentreUnlessOnScreen();

  QTabBar* tabs_ = nullptr;
  QFrame* separator_ = nullptr;
  // Shown only while a modal choice runs: what the choice is for, and its OK and Cancel.
  QWidget* choicePrompt_ = nullptr;
  QWidget* choiceButtons_ = nullptr;
  void ShowChoiceControls(bool show, int promptStringId);
  void ConfirmChoice();
  std::vector<std::unique_ptr<AutoConnection>> autoConnections_;
  bool configObserver_ = false;
  int tabKinds_[3] = {TabNone, TabNone, TabNone};
  bool connectionObserver_ = false;
  CSLdesktop* desktop_ = nullptr;
  bool desktopShown_ = false;
  SLconnectionList* connections_ = nullptr;
  SLdisplayConfig* displayConfig_ = nullptr;
  SLconnection* currentDicomDir_ = nullptr;
  // File sets connected beside the current one (File > Open, a hand-over): a refresh keeps them.
  std::vector<SLconnection*> openedFolders_;
  QString lastErrorText_;
  bool showErrorsNow_ = true;       // false while an OpenUri runs without showing its errors
  bool unreadableReported_ = false;  // set by ReportUnreadableFiles during an OpenUri
  bool destroyed_ = false;
  bool centreOnScreen_ = false;
  bool inModal_ = false;
  int32_t wantedType_ = -1;
  int32_t modalResult_ = 0;
  std::shared_ptr<QnUIconfig::Settings<SLsettings>> settings_;
  int32_t imageLevel_ = 1;
  int32_t reportsWanted_ = 0;
  bool keepOpened_ = false;
  bool levelChecks_[3] = {false, false, false};  // ID_SL_IMAGE_LEVEL_1, _2, _4
  bool fileEntriesEnabled_ = true;               // ID_SL_IMPORT_FILES, ID_SL_IMPORT_FILE_CONNECTION
  QEventLoop* modalLoop_ = nullptr;
  std::unique_ptr<sys::MountWatch> mountWatch_;
  QSocketNotifier* mountNotifier_ = nullptr;
};
