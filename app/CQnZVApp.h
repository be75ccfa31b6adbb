// The application object: start-up in its fixed order, the main loop's owner, shutdown and restart.
#pragma once

#include "QnApp.h"

#include <QString>
#include <QStringList>

#include <memory>

class CQnMainFrame;
class QnSingleInstance;
class ZVtreeItemFactory;
class ZVitem;

// The command line: "RegServer", "UnRegServer", "DicomDir <path>", "Automated" (case-insensitive)
// and a file or URI to open.
class CQnZVCommandLineInfo : public QnCommandLineInfo {
 public:
  void ParseParam(const QString& param, bool flag, bool last) override;
  bool regServer = false, unregServer = false, automated = false;
  QString dicomDir;
  QString uri;  // a "scheme:rest" argument handed to the selection window
 private:
  bool expectDicomDir_ = false;
};

class CQnZVApp : public QnWinApp {
 public:
  // Start-up results.
  enum Result { Started = 0, HandedOver = 1, Failed = 2, RegistrationDone = 3 };

  CQnZVApp();
  ~CQnZVApp() override;

  // Runs start-up steps 1 to 14 on `args` (the arguments after the program name). `error` names what
  // ended a failed start-up.
  Result InitInstance(const QStringList& args, QString* error = nullptr);
  // Shutdown: the frame's, then what the application holds. Returns the exit code.
  int ExitInstance();

  CQnMainFrame* mainFrame() const { return frame_; }
  const CQnZVCommandLineInfo& commandLine() const { return cmd_; }
  QnSingleInstance* handover() const { return handover_.get(); }
  QString openedDicomDir() const { return openedDicomDir_; }

  // Asks for the program to start again after it exits.
  void RequestRestart() { restart_ = true; }
  bool restartRequested() const { return restart_; }

  // The first folder from `start` upwards that holds a file named DICOMDIR (any case); empty if none.
  static QString FindDicomDirAbove(const QString& start);

  // SIGTERM and SIGINT end the program as File > Exit does: the handler only writes to a pipe that
  // the event loop reads. Undone by ExitInstance.
  bool InstallTerminationHandler();

  // Whether to show the splash (tests switch it off).
  static void SetSplashAllowed(bool on);

 private:
  bool loadResources(QString* error);
  void showFrame();
  void openStartupDicomDir();
  // Without a selection window: the first displayable series of the file set or of the file.
  bool openLocalSeries(ZVitem* root);
  void endOnSignal();
  void removeTerminationHandler();

  CQnZVCommandLineInfo cmd_;
  ZVitem* localItems_ = nullptr;  // the items of a file set or file opened without a selection window
  std::unique_ptr<QnSingleInstance> handover_;
  // The selection window's tree makes its items with it (series open in the viewer).
  std::unique_ptr<ZVtreeItemFactory> treeFactory_;
  CQnMainFrame* frame_ = nullptr;
  QString rootFolder_, openedDicomDir_;
  bool ejectLocked_ = false;
  bool restart_ = false;
  bool exited_ = false;
  class QSocketNotifier* termNotifier_ = nullptr;
};
