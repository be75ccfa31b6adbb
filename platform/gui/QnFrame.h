// The MDI main frame over QMainWindow + QMdiArea, its child frames over QMdiSubWindow, the status bar
// with panes, accelerators and the idle command-UI update of the bars.
#pragma once

#include "QnCmdTarget.h"
#include "QnDocView.h"
#include "QnMenu.h"
#include "QnWnd.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStatusBar>

#include <memory>
#include <vector>

class QLabel;
class QShortcut;
class QnMDIFrame;
class QnControlBar;
class QnToolBar;
class QnDialogBar;

// System commands of a child frame (the maximised child's menu entry).
constexpr uint32_t SC_SIZE = 0xF000, SC_MOVE = 0xF010, SC_MINIMIZE = 0xF020, SC_MAXIMIZE = 0xF030,
                   SC_NEXTWINDOW = 0xF040, SC_PREVWINDOW = 0xF050, SC_CLOSE = 0xF060, SC_RESTORE = 0xF120;
// Show commands.
constexpr int SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3, SW_SHOWNOACTIVATE = 4,
              SW_SHOW = 5, SW_MINIMIZE = 6, SW_SHOWMINNOACTIVE = 7, SW_SHOWNA = 8, SW_RESTORE = 9;

// Control-bar alignment and docking sides.
constexpr uint32_t CBRS_ALIGN_LEFT = 0x1000, CBRS_ALIGN_TOP = 0x2000, CBRS_ALIGN_RIGHT = 0x4000,
                   CBRS_ALIGN_BOTTOM = 0x8000, CBRS_ALIGN_ANY = 0xF000, CBRS_FLOAT_MULTI = 0x0080,
                   CBRS_TOOLTIPS = 0x0010, CBRS_FLYBY = 0x0020, CBRS_GRIPPER = 0x00400000,
                   CBRS_SIZE_DYNAMIC = 0x0400, CBRS_BORDER_LEFT = 0x0100;
constexpr uint32_t AFX_IDW_DOCKBAR_TOP = 59419, AFX_IDW_DOCKBAR_LEFT = 59420, AFX_IDW_DOCKBAR_RIGHT = 59421,
                   AFX_IDW_DOCKBAR_BOTTOM = 59422, AFX_IDW_DOCKBAR_FLOAT = 59423, AFX_IDW_STATUS_BAR = 59393;

// Applies a show command (SW_*) to a window; answers whether it was visible before.
bool QnShowWindow(QWidget* w, int cmd);

class QnMDIChildFrame : public QMdiSubWindow, public QnWnd, public QnCmdTarget {
 public:
  QnMDIChildFrame();
  ~QnMDIChildFrame() override;

  QnView* GetActiveView() const { return view_; }
  void SetActiveView(QnView* view);
  QnDocument* GetActiveDocument() const { return view_ ? view_->GetDocument() : nullptr; }
  QnMDIFrame* GetMDIFrame() const;

  // Makes the view of the frame for `doc`; false stops the frame's creation.
  virtual bool OnCreateClient(QnDocument* doc, QnDocTemplate* t);
  // The views' initial update, then shown and activated when asked.
  virtual void InitialUpdateFrame(QnDocument* doc, bool makeVisible);
  // The caption: the document's title, with ":n" when the document has several frames.
  virtual void OnUpdateFrameTitle();

  void MDIActivate();
  void MDIMaximize();
  void MDIRestore();
  // Closes the frame without asking the document.
  void MDIDestroy();
  bool IsZoomed() const { return isMaximized(); }
  bool IsIconic() const { return isMinimized(); }

  // Routing: the active view first, then the frame's own handlers.
  bool OnCmdMsg(uint32_t id, QnCmdCode code, QnCmdUI* ui) override;
  LRESULT windowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  friend class QnMDIFrame;
  QPointer<QnView> view_;
  QnMDIFrame* main_ = nullptr;
  bool forceClose_ = false;
};

// Status bar panes: pane 0 is the message pane and stretches; the others keep their widths.
constexpr uint32_t SBPS_NORMAL = 0, SBPS_NOBORDERS = 0x100, SBPS_POPOUT = 0x200, SBPS_DISABLED = 0x04000000,
                   SBPS_STRETCH = 0x08000000;

class QnStatusBar : public QStatusBar {
 public:
  explicit QnStatusBar(QWidget* parent = nullptr);
  // One pane per id, ID_SEPARATOR for a pane without an indicator; an indicator pane is as wide as the
  // text of the string resource of its id.
  bool SetIndicators(const std::vector<uint32_t>& ids);
  int GetCount() const { return int(panes_.size()); }
  int CommandToIndex(uint32_t id) const;  // -1 for none
  uint32_t GetItemID(int index) const;
  void SetPaneInfo(int index, uint32_t id, uint32_t style, int width);
  void GetPaneInfo(int index, uint32_t& id, uint32_t& style, int& width) const;
  bool SetPaneText(int index, const QString& text);
  QString GetPaneText(int index) const;
  QLabel* paneLabel(int index) const;
  // Routes each indicator pane's update record: the handler sets its text; disabled blanks it.
  void OnUpdateCmdUI(QnCmdTarget* target, bool disableIfNoHandler);

 private:
  struct Pane {
    uint32_t id = 0, style = 0;
    int width = 0;
    QLabel* label = nullptr;
    QString text;
  };
  std::vector<Pane> panes_;
};

class QnMDIFrame : public QMainWindow, public QnWnd, public QnCmdTarget {
 public:
  explicit QnMDIFrame(QWidget* parent = nullptr);
  ~QnMDIFrame() override;

  // The menu bar from resource menu `menuId` and the accelerators of table `menuId` when there is one;
  // then OnCreate, whose -1 fails the load. The window menu is the popup `windowMenuPos` (-1: none).
  bool LoadFrame(int32_t menuId, const QString& title = {}, int windowMenuPos = -1);
  virtual int OnCreate() { return 0; }

  QMdiArea* GetMDIClient() const { return mdi_; }
  QnMDIChildFrame* MDIGetActive(bool* maximized = nullptr) const;
  void MDIActivate(QnMDIChildFrame* child);
  void MDINext();
  void MDIPrev();
  void MDIMaximize(QnMDIChildFrame* child);
  void MDIRestore(QnMDIChildFrame* child);
  void MDICascade();
  void MDITile(bool vertical = false);
  // The children in creation order.
  std::vector<QnMDIChildFrame*> children() const;
  QnView* GetActiveView() const;
  QnDocument* GetActiveDocument() const;

  // The menu as shown: the resource menu, the maximised child's entry in front while the active child is
  // maximised, and the window list in the window menu.
  QnMenu* GetMenu() const { return menu_.get(); }
  void DrawMenuBar();
  // Paints and sizes the owner-drawn entries of the menu bar's popups (the menu is rebuilt).
  void SetMenuDrawHooks(QnMenuDrawHook draw, QnMenuMeasureHook measure) {
    menuDraw_ = std::move(draw);
    menuMeasure_ = std::move(measure);
    DrawMenuBar();
  }
  QnStatusBar* GetStatusBar() const { return status_; }
  QnStatusBar* CreateStatusBar(const std::vector<uint32_t>& indicators);
  void SetMessageText(const QString& text);
  // Accelerators of a resource table; their commands run through the routing when enabled.
  bool LoadAccelTable(int32_t id);

  // Control bars.
  void EnableDocking(uint32_t align) { dockAlign_ = align; }
  void AddControlBar(QnControlBar* bar);
  void RemoveControlBar(QnControlBar* bar);
  QnControlBar* GetControlBar(uint32_t id) const;
  const std::vector<QnControlBar*>& controlBars() const { return bars_; }
  // Docks on a side given by CBRS_ALIGN_* or AFX_IDW_DOCKBAR_*; a toolbar lands after `after` when given.
  void DockControlBar(QnControlBar* bar, uint32_t side = 0, QnControlBar* after = nullptr);
  void FloatControlBar(QnControlBar* bar, QPoint pos, uint32_t align = CBRS_ALIGN_TOP);
  void ShowControlBar(QnControlBar* bar, bool show, bool delay = false);
  // Starts a new line of toolbars at the top and bottom wherever the next shown toolbar would not fit
  // beside the ones before it; the lines the layout asked for stay.
  void WrapToolBars();
  void RecalcLayout() {}
  // The docking arrangement, floating positions and each toolbar's buttons, as one blob.
  QByteArray SaveBarState() const;
  bool LoadBarState(const QByteArray& state);
  // The same through a file (written whole or not at all); false when it cannot be written or read.
  bool SaveBarState(const QString& path) const;
  bool LoadBarStateFile(const QString& path);

  // The idle update of the bars and the status bar; also called by the application's idle.
  void OnIdleUpdateCmdUI();

  bool OnCmdMsg(uint32_t id, QnCmdCode code, QnCmdUI* ui) override;
  LRESULT windowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) override;
  // Closing: all documents, then the window; false from OnClose keeps it open.
  virtual bool OnClose();

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  friend class QnMDIChildFrame;
  friend class QnDocTemplate;
  void childAdded(QnMDIChildFrame* c);
  void childGone(QnMDIChildFrame* c);
  void refreshMenus();
  void onActivated(QMdiSubWindow* w);
  void rebuildMenuBar();
  static const QnCmdMap<QnMDIFrame>& commandMap();
  void onWindowMenu(uint32_t id);
  void onWindowMenuUI(QnCmdUI* ui);
  void onSysCommand(uint32_t id);
  void onCascade() { MDICascade(); }
  void onTileH() { MDITile(false); }
  void onTileV() { MDITile(true); }
  void onNewWindow();
  void onStatusBar();
  void onStatusBarUI(QnCmdUI* ui);
  void onExit() { close(); }
  void onLockUI(QnCmdUI* ui) { ui->Enable(false); }  // the lock states cannot be read here
  QMdiArea* mdi_;
  QnStatusBar* status_ = nullptr;
  std::unique_ptr<QnMenu> menu_;
  QnMenuDrawHook menuDraw_;
  QnMenuMeasureHook menuMeasure_;
  std::vector<QMenu*> qmenus_;
  std::vector<QShortcut*> shortcuts_;
  std::vector<QPointer<QnMDIChildFrame>> children_;
  std::vector<QnControlBar*> bars_;
  std::vector<const QnControlBar*> wrapBreaks_;  // the line starts WrapToolBars made
  QPointer<QnMDIChildFrame> lastActive_;
  int windowMenuPos_ = -1;
  bool maxEntry_ = false;
  int windowEntries_ = 0;
  uint32_t dockAlign_ = 0;
};
