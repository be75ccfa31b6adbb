// The application object: document templates, the main frame, the command line, the standard file
// commands and the idle update that refreshes the bars after the event queue has been worked off.
#pragma once

#include "QnCmdTarget.h"
#include "QnDocView.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <vector>

class QnMDIFrame;

class QnCommandLineInfo {
 public:
  enum Shell { FileNew = 0, FileOpen, FilePrint, FilePrintTo, FileDDE, AppRegister, AppUnregister,
               FileNothing = -1 };
  virtual ~QnCommandLineInfo() = default;
  // One argument: `flag` when it started with "-" or "/" (the sign removed), `last` for the final one.
  virtual void ParseParam(const QString& param, bool flag, bool last);

  Shell shellCommand = FileNew;
  QString fileName, printerName, driverName, portName;
  bool showSplash = true, runEmbedded = false, runAutomated = false;

 private:
  int printToArgs_ = 0;
};

class QnWinApp : public QObject, public QnCmdTarget {
 public:
  explicit QnWinApp(const QString& appName = {});
  ~QnWinApp() override;
  // The application object of the process (the last one made), or null.
  static QnWinApp* instance();

  QString appName() const { return appName_; }
  void SetRegistryKey(const QString& key) { registryKey_ = key; }
  QString registryKey() const { return registryKey_; }
  QString profileName() const { return appName_; }

  void AddDocTemplate(std::unique_ptr<QnDocTemplate> t);
  const std::vector<std::unique_ptr<QnDocTemplate>>& templates() const { return templates_; }
  QnDocTemplate* FindTemplate(int32_t resourceId) const;

  QnMDIFrame* GetMainWnd() const { return main_; }
  void SetMainWnd(QnMDIFrame* frame);

  // The arguments after the program name. Switches start with "-", or with "/" when the argument
  // cannot be an absolute path (no further "/" and no ".").
  void ParseCommandLine(QnCommandLineInfo& info, const QStringList& args) const;
  bool ProcessShellCommand(QnCommandLineInfo& info);

  // Opens with the template that matches best (an open document is activated); null when none can.
  virtual QnDocument* OpenDocumentFile(const QString& path);
  // ID_FILE_NEW: a new document of the first template. ID_FILE_OPEN: the file dialog, then open.
  virtual void OnFileNew();
  virtual void OnFileOpen();
  // The file filter of the templates plus "All Files (*.*)|*.*||".
  QString templateFilter() const;
  void CloseAllDocuments(bool endSession);
  bool SaveAllModified();

  // The idle update runs once the queue is empty after input or a command; RunIdleNow runs it at once.
  void RunIdleNow();
  void ScheduleIdle();
  virtual bool OnIdle(int count);
  int idleRuns() const { return idleRuns_; }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  QString appName_, registryKey_;
  std::vector<std::unique_ptr<QnDocTemplate>> templates_;
  QnMDIFrame* main_ = nullptr;
  QTimer idle_;
  int idleRuns_ = 0;
};
