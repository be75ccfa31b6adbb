// The report module's process-wide entry point: the report configuration, stored reports opened as
// read-only temporary files in the viewer of their format, imports, and the report generators that
// run while their report server works.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QnResources.h"
#include "RPconfig.h"

class QWidget;
class RPreportGen;
class SLconnectionDCD;
struct _studyOB;
struct _textOB;

// Codes of the report module's messages.
enum : int {
  RP_ERR_GENERAL = -1,
  RP_ERR_NO_EXTENSION = -2,
  RP_ERR_TEMP_NAME = -3,
  RP_ERR_VIEWER = -5,
  RP_ERR_STORE = -6,
  RP_ERR_EXTENSIONS = -7,
  RP_ERR_SERVER_EVENTS = -8,
  RP_ERR_SERVER_FAILED = -9,
  RP_ERR_GENERATE = -11,
};

// The resource string of a code (11003 for a code outside the table).
int RPerrorResourceId(int code);
// The code's message formatted with the arguments; shown in an error box over `window` when one is
// given. Answers the code.
int RPreportErrorV(QWidget* window, int code, const std::vector<QnFmtArg>& args);
template <class... A>
int RPreportError(QWidget* window, int code, const A&... args) {
  return RPreportErrorV(window, code, std::vector<QnFmtArg>{qnArg(args)...});
}

class RPmanager {
 public:
  static constexpr const char* kTempPrefix = "~qnreport";
  static constexpr int kTempNames = 9998;

  // Creates the manager on first use; one reference more on every call (pair with Release).
  static RPmanager* GetInstance();
  // The manager when one exists, without a reference.
  static RPmanager* Peek();

  // Who answers the current study of the selection window: a study with one reference on it and on
  // its patient, or null. Without a provider there is no current study.
  using CurrentStudyProvider = std::function<_studyOB*()>;
  static void SetCurrentStudyProvider(CurrentStudyProvider provider);
  // Who shows a study again once a report was stored into it.
  using StudyChangedHandler = std::function<void(_studyOB*)>;
  static void SetStudyChangedHandler(StudyChangedHandler handler);

  virtual void AddRef();
  virtual void Release();
  virtual int Init(void* selection, QWidget* mainWindow);
  virtual void ReleaseGenerators() { DeleteAllGenerators(); }
  virtual const char* FormatName(int index) const;
  virtual int FormatIndexOfName(const char* name) const;
  virtual std::string FirstExtension(int index) const;
  virtual QString KindText(const char* code) const;
  virtual QString StatusText(const char* code) const;
  virtual const char* KindCode(const QString& text) const;
  virtual const char* StatusCode(const QString& text) const;
  virtual std::string GetTmpFolder() const { return config_.GetTmpFolder(); }
  virtual int OpenReport(_textOB* record, const char* sourcePath);
  virtual void ConfigureDialog();
  virtual void Import();
  // Stores the document into the study as a report of the format; an unavailable store is reported
  // and a temporary document is moved where it survives the next start. 0 or a negative code.
  virtual int StoreReport(int formatIndex, const char* path, _studyOB* study, int flag, const char* text);
  virtual int CreateForCurrentStudy(int formatIndex, const char* path);
  virtual int CreateFromPath(const char* path);
  virtual RPreportGen* Generate(_studyOB* study);
  // Creates a new file "~qnreport<n>.<ext>" exclusively (owner-only) in the temporary folder.
  virtual int MakeTempName(std::string& path, const std::string& extension);
  virtual void AddGenerator(RPreportGen* gen);
  virtual void RemoveGenerator(RPreportGen* gen);
  virtual void DeleteAllGenerators();
  // Removes the user's own regular files of the temporary folder whose names begin with the prefix.
  virtual void DeleteTempFiles();
  virtual RPconfig* GetConfig() { return &config_; }
  virtual ~RPmanager();
  // Starts the viewer command (split into words) with the path as one more argument; no shell.
  virtual int RunViewer(const std::string& viewer, const std::string& path);
  // Opens the file through the desktop's opener (xdg-open); a failure it reports later by its exit
  // status is shown then.
  int OpenWithDesktop(const std::string& path);
  virtual _studyOB* GetCurrentStudy();
  virtual int Reserved(void*, void*, void*) { return 0; }
  virtual void FreeText(_textOB* record);

  // A new report for the current study through the report server.
  void NewReport();
  QWidget* MainWindow() const { return mainWindow_; }
  const std::vector<RPreportGen*>& Generators() const { return generators_; }
  // Where a document that could not be stored is kept: the user's folder "TAVELIN/QnReport-unsaved".
  static std::string KeptFolder();
  // The last document kept after a failed store (empty when none).
  const std::string& LastKeptPath() const { return lastKept_; }
  // The report file that the last successful store opened in its viewer (empty when none).
  const std::string& LastOpenedPath() const { return lastOpened_; }

 protected:
  RPmanager() = default;

 private:
  int refs_ = 0;
  void* selection_ = nullptr;
  QWidget* mainWindow_ = nullptr;
  RPconfig config_;
  QString kinds_[2];
  QString statuses_[4];
  std::vector<RPreportGen*> generators_;
  std::string lastKept_;
  std::string lastOpened_;
  // Late answers of the desktop's opener are shown only while this token lives.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  // Why the last store failed, for its message.
  std::string storeProblem_;
  int storeInto(int formatIndex, const char* path, _studyOB* study, const char* title);
  // Makes the temporary report file read-only and opens it in the viewer of the format.
  int showTemporary(int index, const std::string& path);
};

// Releases a study record handed out with a reference on it and on its patient.
void RPreleaseStudy(_studyOB* study);
// The file-set connection that holds the study, where its reports are stored; null when none does.
SLconnectionDCD* RPfileSetOfStudy(const _studyOB* study);
