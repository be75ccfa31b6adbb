// Control bars of the main frame: toolbars built from toolbar resources (over QToolBar), dialog bars
// holding a template dialog (over QDockWidget), the floating frame of a floating toolbar, and floating
// tool windows (a template dialog in its own small tool window, shown without activation).
#pragma once

#include "QnDialog.h"
#include "QnFrame.h"
#include "QnMenu.h"
#include "QnWnd.h"

#include <QDockWidget>
#include <QIcon>
#include <QPointer>
#include <QToolBar>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QToolButton;
class QnMiniDockFrame;

// Button styles of a toolbar.
constexpr uint32_t TBBS_BUTTON = 0x0, TBBS_SEPARATOR = 0x1, TBBS_CHECKBOX = 0x2, TBBS_GROUP = 0x4,
                   TBBS_DROPDOWN = 0x8, TBBS_DISABLED = 0x00400000, TBBS_CHECKED = 0x00010000;

// What every bar shares: its id, its frame, and the idle command-UI update.
class QnControlBar {
 public:
  explicit QnControlBar(QWidget* self) : self_(self) {}
  virtual ~QnControlBar();
  // The widget that sits in the frame's layout (the toolbar itself, a dialog bar's dock).
  virtual QWidget* barWidget() const { return self_; }
  uint32_t GetDlgCtrlID() const { return id_; }
  uint32_t GetBarStyle() const { return style_; }
  void SetBarStyle(uint32_t style) { style_ = style; }
  virtual void EnableDocking(uint32_t align) { dockAlign_ = align; }
  uint32_t dockingAlign() const { return dockAlign_; }
  QnMDIFrame* GetDockingFrame() const { return frame_; }
  bool IsVisible() const;
  virtual bool IsFloating() const = 0;
  // The idle update: the bar routes its items' records through `target` (the frame).
  virtual void OnUpdateCmdUI(QnCmdTarget* target, bool disableIfNoHandler) {}
  // The bar's own part of the saved bar state.
  virtual QByteArray SaveState() const { return {}; }
  virtual bool RestoreState(const QByteArray&) { return true; }

 protected:
  friend class QnMDIFrame;
  void attach(QnMDIFrame* frame, uint32_t id);
  QWidget* self_;
  QnMDIFrame* frame_ = nullptr;
  uint32_t id_ = 0;
  uint32_t style_ = 0;
  uint32_t dockAlign_ = CBRS_ALIGN_ANY;
};

class QnToolBar : public QToolBar, public QnControlBar {
 public:
  explicit QnToolBar(QWidget* parent = nullptr);
  ~QnToolBar() override;

  // Creates the bar in the frame (docked at the top) with its control id.
  bool Create(QnMDIFrame* frame, uint32_t id, uint32_t style = CBRS_ALIGN_TOP | CBRS_TOOLTIPS | CBRS_FLYBY);
  // The buttons of a toolbar resource in its order, with the images of its strip; pixels of `mask`
  // (light grey by default) become transparent. False when the resource or its image is missing.
  bool LoadToolBar(int32_t resourceId, std::optional<QColor> mask = QColor(192, 192, 192));
  QSize imageSize() const { return imageSize_; }

  int GetCount() const { return int(items_.size()); }
  uint32_t GetItemID(int index) const;  // 0 for a separator or a bad index
  int CommandToIndex(uint32_t id) const;  // -1 when absent
  QAction* actionAt(int index) const;
  QToolButton* buttonAt(int index) const;
  uint32_t GetButtonStyle(int index) const;
  void SetButtonStyle(int index, uint32_t style);
  bool SetButtonText(int index, const QString& text);
  QString GetButtonText(int index) const;
  // The image of a button (for instance one that follows a state); the loaded image stays its default.
  bool SetButtonImage(uint32_t id, const QIcon& icon);
  QRect GetItemRect(int index) const;  // in bar coordinates; empty for a bad index

  // The current buttons in order (0 for separators), and their replacement: ids of buttons the
  // resource holds, 0 for a separator; unknown ids are skipped.
  std::vector<uint32_t> buttons() const;
  void SetButtons(const std::vector<uint32_t>& ids);
  bool DeleteButton(int index);
  bool InsertButton(int index, uint32_t id);
  // The buttons the resource holds, whatever the current arrangement.
  const std::vector<uint32_t>& resourceButtons() const { return resource_; }

  // The drop-down arrow on a button; its press calls the drop-down handler with the button's screen
  // rectangle. Answers the index or -1.
  int SetDropDownButton(uint32_t id);
  void onDropDown(std::function<void(uint32_t id, const QRect& screenRect)> fn) { dropDown_ = std::move(fn); }
  // Runs the drop-down of a button as if its arrow were pressed.
  bool DropDown(uint32_t id);

  void ShowButtonText(bool on);
  bool buttonTextShown() const { return textShown_; }

  // The bar's context menu (right click): the source builds it, the chosen command goes to `command`
  // (the frame's routing when unset).
  void setContextMenuSource(std::function<std::unique_ptr<QnMenu>()> source,
                            std::function<void(uint32_t)> command = {});
  std::unique_ptr<QnMenu> buildContextMenu() const { return menuSource_ ? menuSource_() : nullptr; }
  void runContextCommand(uint32_t id);

  bool IsFloating() const override;
  QnMiniDockFrame* floatingFrame() const { return floatFrame_; }
  void OnUpdateCmdUI(QnCmdTarget* target, bool disableIfNoHandler) override;
  // The button order and the text flag.
  QByteArray SaveState() const override;
  bool RestoreState(const QByteArray& state) override;

 protected:
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  friend class QnMDIFrame;
  friend class QnMiniDockFrame;
  struct Item {
    uint32_t id = 0;
    QAction* action = nullptr;
    uint32_t style = 0;
    QString text;
  };
  QAction* makeAction(uint32_t id);
  void rebuild(const std::vector<uint32_t>& ids);
  std::vector<Item> items_;
  std::vector<uint32_t> resource_;
  std::map<uint32_t, QIcon> images_;
  std::map<uint32_t, uint32_t> styles_;  // kept over rearrangements (drop-down, check box)
  std::map<uint32_t, QString> texts_;
  QSize imageSize_{16, 15};
  bool textShown_ = false;
  std::function<void(uint32_t, const QRect&)> dropDown_;
  std::function<std::unique_ptr<QnMenu>()> menuSource_;
  std::function<void(uint32_t)> menuCommand_;
  QnMiniDockFrame* floatFrame_ = nullptr;
};

// The floating frame of a floating toolbar: its system menu (restore docks the bar again, close hides
// it) and, on a right click, the system menu followed by the toolbar's context menu.
class QnMiniDockFrame : public QWidget {
 public:
  QnMiniDockFrame(QnMDIFrame* frame, QnToolBar* bar);
  ~QnMiniDockFrame() override;
  QnToolBar* bar() const { return bar_; }
  // SC_RESTORE (low four bits ignored) docks the bar again; SC_CLOSE hides it.
  void OnSysCommand(uint32_t cmd);
  std::unique_ptr<QnMenu> systemMenu() const;
  // The combined menu of a right click; the choice is dispatched (system or toolbar command).
  std::unique_ptr<QnMenu> contextMenu() const;
  void dispatchContextChoice(uint32_t id);
  // Gives the bar back (before it is docked again).
  QnToolBar* release();

 protected:
  void contextMenuEvent(QContextMenuEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  QnMDIFrame* frame_;
  QnToolBar* bar_;
};

// A dialog template as a dockable bar. Button clicks without a handler of the bar go to the frame as
// commands; keys go to the bar's controls before the frame's accelerators. After creation the bar
// posts "WM_INITDIALOGBAR" to itself, which runs UpdateData(false) and OnInitDialogBar.
class QnDialogBar : public QnDialog, public QnControlBar {
 public:
  explicit QnDialogBar(int32_t templateId);
  ~QnDialogBar() override;
  using QnControlBar::GetDlgCtrlID;  // the bar's id
  using QnDialog::GetDlgCtrlID;      // a control's id
  // Docks the bar in the frame on the side of `style` (CBRS_ALIGN_LEFT or CBRS_ALIGN_RIGHT), with the
  // template's caption as title; false when the template is missing.
  bool Create(QnMDIFrame* frame, uint32_t style, uint32_t id);
  QDockWidget* dock() const { return dock_; }
  QWidget* barWidget() const override { return dock_; }
  void SetTitle(const QString& title);
  virtual void OnInitDialogBar() {}
  bool IsFloating() const override;
  // Default: each push button is enabled when some target handles its command.
  void OnUpdateCmdUI(QnCmdTarget* target, bool disableIfNoHandler) override;
  bool OnUnhandledNotify(int id, int code) override;
  void OnOK() override {}
  void OnCancel() override {}

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  LRESULT onInitBar(WPARAM, LPARAM);
  QDockWidget* dock_ = nullptr;
  std::vector<std::pair<QPointer<QAbstractButton>, uint32_t>> buttons_;  // the push buttons the update visits
};

// A floating tool window: the dialog of a template in a small tool window of its own, shown without
// taking the activation. Its position is kept per template for the process; closing it from its
// frame asks CloseBox(false), which may refuse.
constexpr int QN_DEFAULT_POS = int(0x80000000);

class QnFloatingDialogBox : public QnDialog {
 public:
  explicit QnFloatingDialogBox(int32_t templateId, QWidget* parent = nullptr);
  ~QnFloatingDialogBox() override;
  // Places the window at (x, y), or at the template's last position when x is QN_DEFAULT_POS.
  bool Create(QWidget* parent, int x = QN_DEFAULT_POS, int y = QN_DEFAULT_POS);
  bool ShowWindow(int cmd);
  void SetTitle(const QString& title) { setWindowTitle(title); }
  // True lets the window close; `close` set closes it from the program.
  virtual bool CloseBox(bool close);
  virtual void OnFrameSize(uint32_t type, int cx, int cy) {}
  static std::optional<QPoint> storedPosition(int32_t templateId);
  void OnOK() override;
  void OnCancel() override;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  bool closing_ = false;
};
