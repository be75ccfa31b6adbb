// The program's single MDI frame: bars, status bar, series windows, cine tick, tiling, the commands of
// the frame and the registered messages that other windows and other processes send it.
#pragma once

#include "QnBars.h"
#include "QnFrame.h"
#include "QnUIcommandIds.h"
#include "ZVcineViewList.h"
#include "ZVdisplaySession.h"
#include "ZVframeSettings.h"
#include "ZVmouseActions.h"
#include "ZVsettingsGroups.h"

#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include "QnSingleInstance.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

class QnDocument;
class QnDocTemplate;
class QnToolBar;
class CCustomToolBar;
class CQnUItableCtrl;
class QnSingleInstance;

// What the frame asks of a series view (the mosaic view implements it).
class ZVframeView {
 public:
  virtual ~ZVframeView() = default;
  // Ends cine and any display mode.
  virtual void StopWork() {}
  virtual bool IsCinePlaying() const { return false; }
  virtual void CineNextFrame() {}
  // The screen the view's window is organised on.
  virtual int ScreenIndex() const { return 0; }
};

// The background pixel reader as the frame drives it (installed by the image model).
class ZVframeReader {
 public:
  virtual ~ZVframeReader() = default;
  // Starts the reader with the frame as notify window; false when it could not start.
  virtual bool Start(QnHwnd notifyWindow) { return false; }
  // Stops under the reader's own lock; never called with Lock() held.
  virtual void Stop() {}
  virtual void Lock() {}
  virtual void Unlock() {}
  virtual void Reset() {}
  // A finished read posted by the reader.
  virtual void OnRead(WPARAM, LPARAM) {}
};

constexpr int ZV_SERIES_TEMPLATE_ID = 131;

class CQnMainFrame : public QnMDIFrame {
 public:
  // Timer ids.
  enum : uintptr_t { kCineTimer = 1, kStatusTimer = 2, kRestoreTimer = 11, kSlideshowTimer = 13 };
  // The bar-visibility record: toolbars 0 to 5, 6 unused, contrast 7, LUT correction 8, order
  // navigation 9, status bar 10.
  static constexpr int kBarRecord = 11;

  CQnMainFrame();
  ~CQnMainFrame() override;

  static CQnMainFrame* instance();

  // Loads menu 128 and creates the bars; false when creation failed.
  bool LoadFrame(const QString& title = QStringLiteral("QnZV"));
  int OnCreate() override;
  int CreateManagers();
  void LoadSettings();
  void SaveSettings();
  void Shutdown();
  bool ShutdownDone() const { return shutdownDone_; }
  void ApplyStartupBarSettings();
  // The visibility of the toolbars, the dialog bars and the status bar, kept from one run to the next
  // under the bar-state keys of the program key.
  void SaveBarVisibility() const;
  void LoadBarVisibility();
  void ResetConfigurationSections(int kind);

  // Series windows.
  QnMDIChildFrame* OpenSeriesWindow();
  QnDocument* OpenDocumentFile(const QString& path);
  void TileWindows(int screen, int cell);
  // The windows one title bar apart, each large enough to read.
  void CascadeWindows();
  void SetShowOverlayPlanes(bool on);
  void SetTileMode(int32_t rows, int32_t columns, int screen);
  // The tile selector's choice (rows, columns): when it differs from the screens' modes it is stored
  // for every screen (when they all had one mode) or for the active one, and every screen is tiled.
  // False when nothing changed.
  bool ApplyTileModeChoice(int32_t rows, int32_t columns);
  int ScreenCount() const;
  // The frame's table picker (16 x 16 cells, 4 x 4 at first), opened at a screen point and holding the
  // mouse. The grid chosen goes to `view` as "WM_QNZV_VIEWMOSAICCUSTOM_SET" (columns low, rows high);
  // without a view it becomes the tile mode of the screen under the click ("WM_QNZV_TILEMODECUSTOM_SET").
  void ShowTablePicker(QPoint globalPos, QnWnd* view = nullptr);
  CQnUItableCtrl* tablePicker() const { return picker_.get(); }

  // Cine.
  void CineAdd(QnWnd* view, int32_t speed);
  void CineRemove(QnWnd* view);
  bool CineChangeSpeed(QnWnd* view, int32_t delta);
  const CineViewList& cineList() const { return cine_; }
  int cineTickMs() const { return cineTickMs_; }
  void OnCineTick();

  // Status texts.
  void SetStatusText(const QString& text, bool beep = false);
  void SetStatusTextId(int32_t id, bool beep = false);
  // The memory pane's text for a number of bytes in use and the percentage of memory in use.
  static QString FormatMemoryPane(uint64_t bytesInUse, int32_t percent);

  QnMDIChildFrame* GetActiveSeriesFrame() const;
  QnView* GetActiveSeriesView() const;

  // The settings groups the viewer windows read.
  const ZVsettingsGroups& SettingsGroups() const { return groups_; }

  const ZVframeSettings& settings() const { return settings_; }
  ZVframeSettings& settings() { return settings_; }
  MouseActions& mouseActions() { return mouse_; }
  DisplaySession& displaySession() { return session_; }
  CCustomToolBar* toolbar(int row) const { return row >= 0 && row < 6 ? toolbars_[row] : nullptr; }
  // The toolbars use their big images.
  static void SetBigToolbars(bool on);
  static bool BigToolbars();
  QnDialogBar* contrastBar() const { return contrastBar_; }
  QnDialogBar* lutCorrectionBar() const { return lutBar_; }
  QnDialogBar* orderNavigationBar() const { return orderBar_; }
  bool isBusy() const { return busy_; }
  bool referenceLineFlag(int i) const { return i >= 0 && i < 3 ? refLines_[i] : false; }
  bool synchroOn() const { return synchro_; }
  void setStartWithoutSelection(bool on) { startWithoutSelection_ = on; }
  // Where the texts of requests from other processes wait (the URI, the shell command).
  void setHandover(QnSingleInstance* h) { handover_ = h; }
  // URIs handed over wait for the event loop and open one at a time; these tell how far it got.
  int HandedOverWaiting() const;
  bool HandingOver() const { return handoverRunning_ || handoverScheduled_; }
  // The failures of handed-over requests: the last ones, and the one box (not modal) that lists them.
  const QStringList& HandedOverErrors() const { return handoverErrors_; }
  int HandedOverFailureCount() const { return handoverFailures_; }
  QMessageBox* HandedOverErrorBox() const { return handoverBox_; }
  // A request that could not be carried out (one handed over, or the command line's): its text in the
  // status bar and in the one box (not modal) that lists the failures.
  void ReportRequestFailure(const QString& text) { reportHandedOverError(text); }

  // The background reader the frame starts and stops; null for none.
  static void InstallReader(std::unique_ptr<ZVframeReader> reader);
  static ZVframeReader* reader();

  // Annotation attributes that new annotations take.
  uint32_t currentColor() const { return color_; }
  int widthIndex() const { return widthIndex_; }
  bool arrowOrientation() const { return arrowOrientation_; }
  int textSizeIndex() const { return textSizeIndex_; }

  // The help file (setting 42) inside the root folder; empty when the setting is not a plain name.
  static QString HelpFilePath(QString* why = nullptr);

  bool OnClose() override;

  // Icons the state-following buttons show.
  static int32_t TileIconFor(int32_t rows, int32_t columns);
  static int32_t FitIconFor(int mode);
  static int32_t IndexIcon(int index, int32_t first, int32_t second, int32_t other);

 protected:
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  static const QnCmdMap<CQnMainFrame>& commandMap();
  static const QnMsgMap<CQnMainFrame>& messageMap();
  void installViewCommands();  // ZVframeViewCommands.cpp
  bool createToolbars();
  void onToolbarDropDown(uint32_t id, const QRect& screenRect);
  void createDialogBars();
  void pruneMenus();
  void setTileImage(int32_t rows, int32_t columns);
  void forEachFrameView(const std::function<void(ZVframeView*)>& fn) const;
  bool toggleBar(QnControlBar* bar);
  QnControlBar* barForCommand(uint32_t id) const;

  void scheduleHandedOver(int delayMs);
  void openHandedOver();
  void reportHandedOverError(const QString& text);

  // Registered messages.
  LRESULT onOpenUri(WPARAM, LPARAM);
  LRESULT onShowApp(WPARAM, LPARAM);
  LRESULT onNewWindow(WPARAM, LPARAM);
  LRESULT onCloseAllSeries(WPARAM, LPARAM);
  LRESULT onCloseApp(WPARAM, LPARAM);
  LRESULT onCloseOtherPatients(WPARAM, LPARAM);
  LRESULT onShowActiveSeries(WPARAM, LPARAM);
  LRESULT onTileModeCustom(WPARAM, LPARAM);
  LRESULT onTablePicked(WPARAM, LPARAM);
  LRESULT onPseudoColorChanged(WPARAM, LPARAM);
  LRESULT onNewSelect(WPARAM, LPARAM);
  LRESULT onBackgroundRead(WPARAM, LPARAM);
  LRESULT onBackgroundState(WPARAM, LPARAM);
  LRESULT onNothing(WPARAM, LPARAM) { return 0; }
  LRESULT onDdeExecute(WPARAM, LPARAM);
  LRESULT onTimer(WPARAM, LPARAM);

  // Commands.
  void onSelectionToggle();
  void onSelectionClose();
  void onImportFileConnection();
  void onSynchro();
  void onSynchroUI(QnCmdUI* ui);
  void onBarToggle(uint32_t id);
  void onBarToggleUI(QnCmdUI* ui);
  void onOrderNavFocus();
  void onCloseAll();
  void onWorklist();
  void onMinimize();
  void onReferenceLines(uint32_t id);
  void onReferenceLinesUI(QnCmdUI* ui);
  void onScanner();
  void onScannerUI(QnCmdUI* ui);
  void onCommand38179();
  void onMemoryPaneUI(QnCmdUI* ui);
  void sizeMemoryPane();
  static void giveMenuImages(QnMenu* menu);
  void onStatusPaneUI(QnCmdUI* ui);
  void onTile();
  void onAutoConnect();
  void onSlideshowPrevious();
  void onSlideshowNext();
  void onFileOpen();
  void onHelp(uint32_t id);
  void onEmpty(uint32_t) {}
  void onReportNew();
  void onWindowNew();

  ZVframeSettings settings_;
  ZVsettingsGroups groups_;
  MouseActions mouse_;
  DisplaySession session_;
  CineViewList cine_;
  int cineTickMs_ = 20;
  std::array<CCustomToolBar*, 6> toolbars_{};
  QPointer<QnDialogBar> contrastBar_, lutBar_, orderBar_;
  std::array<int32_t, kBarRecord> barVisibility_{};
  std::array<bool, 3> refLines_{};  // ID_REFERENCELINES_ALLRANGE, _BOUNDS, _SHOW
  bool synchro_ = false;
  bool busy_ = false;
  bool slideshow_ = false;
  bool shutdownDone_ = false;
  bool closing_ = false;
  bool startWithoutSelection_ = false;
  bool managersCreated_ = false;
  int32_t lastFitIcon_ = 0, lastTileIcon_ = 0;
  uint32_t color_ = 0x0000FFFF;  // yellow, as a COLORREF (0x00BBGGRR)
  int widthIndex_ = 0;
  bool arrowOrientation_ = false;
  int textSizeIndex_ = 1;
  int statusPhase_ = 0;
  QPointer<QnSingleInstance> handover_;
  bool readerPaused_ = false;  // the reader is locked while the frame is minimised
  bool handoverScheduled_ = false;
  bool handoverRunning_ = false;
  bool handoverTagged_ = false;
  int handoverFailures_ = 0;
  QStringList handoverErrors_;
  QPointer<QMessageBox> handoverBox_;
  std::unique_ptr<CQnUItableCtrl> picker_;
  QnHwnd pickerView_ = 0;  // the view a pick goes to; 0 for the screens' tile mode
};
