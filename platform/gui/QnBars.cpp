/*
 * Implements the bars of the main frame and the small windows that float above it. A toolbar is
 * built from a resource into a list of items, while texts, images and styles are kept by command
 * id and so survive each rebuild of that list. Clicks on toolbar buttons and dialog bar controls
 * go to the frame as command ids. In the other direction OnUpdateCmdUI wraps each button in an
 * update record through which a command target enables, checks or renames it. Bars and their
 * floating or docking windows point at each other, and the destructors clear these links so that
 * either side can go first.
 */
#include "QnBars.h"

#include "QnApp.h"
#include "QnResources.h"
#include "QnUser.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDataStream>
#include <QKeyEvent>
#include <QMenu>
#include <QMoveEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// ---- control bar

QnControlBar::~QnControlBar() {
  // The frame lists its bars by pointer, so a bar has to leave the list before it is gone.
  if (frame_) frame_->RemoveControlBar(this);
}

bool QnControlBar::IsVisible() const {
  QWidget* w = barWidget();
  // Asks whether the bar itself was hidden. isVisible would also be false while the frame around
  // it is not shown yet.
  return w && !w->isHidden();
}

void QnControlBar::attach(QnMDIFrame* frame, uint32_t id) {
  frame_ = frame;
  id_ = id;
  // Qt saves and restores the layout of a main window by object name, so the name is derived from
  // the id and stays the same from run to run.
  if (QWidget* w = barWidget()) w->setObjectName(QStringLiteral("bar-%1").arg(id));
  if (frame) frame->AddControlBar(this);
}

// ---- toolbar

namespace {
// The update record of one toolbar button.
class ToolCmdUI : public QnCmdUI {
 public:
  // The item must have an action; OnUpdateCmdUI passes over separators before making a record. The
  // setters compare before they write, because they run at each idle update and needless changes
  // would repaint the bar.
  ToolCmdUI(QnToolBar* bar, int index, uint32_t id) : QnCmdUI(id, index), a_(bar->actionAt(index)) { setOther(bar); }
  void Enable(bool on) override {
    markEnableChanged();
    if (a_->isEnabled() != on) a_->setEnabled(on);
  }
  void SetCheck(int state) override {
    markHandled();
    // A button becomes checkable the first time a handler sets its check state, whatever style it
    // was given. A nonzero state, 2 included, shows as checked.
    if (!a_->isCheckable()) a_->setCheckable(true);
    if (a_->isChecked() != (state != 0)) a_->setChecked(state != 0);
  }
  void SetRadio(bool on) override { SetCheck(on ? 1 : 0); }
  void SetText(const QString&) override { markHandled(); }  // buttons keep their texts

 private:
  QAction* a_;
};
}  // namespace

QnToolBar::QnToolBar(QWidget* parent) : QToolBar(parent), QnControlBar(this) {
  setMovable(true);
  setFloatable(true);
  setToolButtonStyle(Qt::ToolButtonIconOnly);
}

QnToolBar::~QnToolBar() {
  if (floatFrame_) {
    QnMiniDockFrame* f = floatFrame_;
    floatFrame_ = nullptr;
    // While floating, the bar is a child of this window. Releasing it first hands it back to the
    // main frame, so the window deleted later no longer refers to it.
    f->release();
    f->deleteLater();
  }
}

bool QnToolBar::Create(QnMDIFrame* frame, uint32_t id, uint32_t style) {
  if (!frame) return false;
  setParent(frame);
  // Registers the bar and gives it its object name before the main window takes it in.
  attach(frame, id);
  SetBarStyle(style);
  frame->addToolBar(Qt::TopToolBarArea, this);
  show();  // visible at once, not only when the layout gets to it
  return true;
}

bool QnToolBar::LoadToolBar(int32_t resourceId, std::optional<QColor> mask) {
  const QnToolbarTemplate* t = QnResources::instance().toolbar(resourceId);
  if (!t) return false;
  const std::vector<QPixmap> images = QnToolbarImages(*t, mask);
  if (images.empty()) return false;
  imageSize_ = QSize(t->buttonWidth, t->buttonHeight);
  setIconSize(imageSize_);
  images_.clear();
  resource_ = t->buttons;
  size_t img = 0;
  for (uint32_t id : resource_) {
    // A separator takes no image from the strip: for the ids 10, 0, 11 the first image goes to 10
    // and the second to 11.
    if (id == 0) continue;
    // A strip shorter than its buttons leaves the last ones without an image rather than failing.
    if (img < images.size()) images_[id] = QnThemedIcon(*t, id, images[img]);
    ++img;
  }
  for (uint32_t id : resource_)
    if (id) {
      QString tip = QnResString(int32_t(id));
      // A resource string holds the status text and, after a line break, the short text. "Open a
      // file\nOpen" gives the button text "Open"; without a break the whole string is used.
      const int nl = tip.indexOf('\n');
      texts_[id] = nl >= 0 ? tip.mid(nl + 1) : tip;
    }
  rebuild(resource_);
  return true;
}

QAction* QnToolBar::makeAction(uint32_t id) {
  QAction* a = new QAction(images_.count(id) ? images_[id] : QIcon(), textShown_ ? texts_[id] : QString(), this);
  a->setData(QVariant::fromValue<quint32>(id));
  QString tip = QnResString(int32_t(id));
  const int nl = tip.indexOf('\n');
  a->setToolTip(nl >= 0 ? tip.mid(nl + 1) : tip);
  a->setStatusTip(nl >= 0 ? tip.left(nl) : tip);
  if (a->toolTip().isEmpty()) a->setToolTip(texts_[id]);
  // The connection captures the id and not the position, which changes when buttons are inserted
  // or removed. The idle update is requested because the command may have changed what other
  // buttons should show.
  connect(a, &QAction::triggered, this, [this, id] {
    if (frame_) frame_->SendCommand(id);
    if (QnWinApp* app = QnWinApp::instance()) app->ScheduleIdle();
  });
  return a;
}

// Replaces all items by new ones for the given ids, where 0 stands for a separator. Texts, images
// and styles come back from the maps by id. The actions themselves are new, so they start enabled
// and unchecked whatever the old ones showed.
void QnToolBar::rebuild(const std::vector<uint32_t>& ids) {
  clear();
  // Clearing a toolbar removes its actions without deleting them. The deletion is deferred because
  // a rebuild can be started by the very action that is being triggered.
  for (Item& it : items_)
    if (it.action) it.action->deleteLater();
  items_.clear();
  for (uint32_t id : ids) {
    Item it;
    it.id = id;
    if (id == 0) {
      it.action = addSeparator();
      it.style = TBBS_SEPARATOR;
    } else {
      it.action = makeAction(id);
      addAction(it.action);
      it.style = styles_.count(id) ? styles_[id] : TBBS_BUTTON;
      it.text = texts_[id];
    }
    items_.push_back(it);
  }
  // A second pass, because SetDropDownButton looks the id up in the finished list.
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].style & TBBS_DROPDOWN) SetDropDownButton(items_[i].id);
}

uint32_t QnToolBar::GetItemID(int index) const {
  return index >= 0 && index < GetCount() ? items_[size_t(index)].id : 0;
}

int QnToolBar::CommandToIndex(uint32_t id) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].id == id && id) return int(i);
  return -1;
}

QAction* QnToolBar::actionAt(int index) const {
  return index >= 0 && index < GetCount() ? items_[size_t(index)].action : nullptr;
}

QToolButton* QnToolBar::buttonAt(int index) const {
  QAction* a = actionAt(index);
  return a ? qobject_cast<QToolButton*>(widgetForAction(a)) : nullptr;
}

uint32_t QnToolBar::GetButtonStyle(int index) const {
  if (index < 0 || index >= GetCount()) return 0;
  const Item& it = items_[size_t(index)];
  uint32_t s = it.style;
  // Enabled and checked are read from the action, which the idle update changes without touching
  // the stored style.
  if (it.action && !it.action->isEnabled()) s |= TBBS_DISABLED;
  if (it.action && it.action->isChecked()) s |= TBBS_CHECKED;
  return s;
}

void QnToolBar::SetButtonStyle(int index, uint32_t style) {
  if (index < 0 || index >= GetCount() || items_[size_t(index)].id == 0) return;
  Item& it = items_[size_t(index)];
  // The low 16 bits are stored as the style. The disabled and checked flags are taken from the
  // full argument below and live on in the action.
  it.style = style & 0xFFFF;
  styles_[it.id] = it.style;
  it.action->setCheckable(style & TBBS_CHECKBOX);
  if (style & TBBS_CHECKBOX) it.action->setChecked(style & TBBS_CHECKED);
  it.action->setEnabled(!(style & TBBS_DISABLED));
  if (style & TBBS_DROPDOWN) SetDropDownButton(it.id);
}

bool QnToolBar::SetButtonText(int index, const QString& text) {
  if (index < 0 || index >= GetCount() || items_[size_t(index)].id == 0) return false;
  Item& it = items_[size_t(index)];
  it.text = text;
  // Kept by id as well, so that a rebuild finds the new text again.
  texts_[it.id] = text;
  if (textShown_) it.action->setText(text);
  return true;
}

QString QnToolBar::GetButtonText(int index) const {
  return index >= 0 && index < GetCount() ? items_[size_t(index)].text : QString();
}

bool QnToolBar::SetButtonImage(uint32_t id, const QIcon& icon) {
  const int i = CommandToIndex(id);
  if (i < 0) return false;
  items_[size_t(i)].action->setIcon(icon);
  return true;
}

QRect QnToolBar::GetItemRect(int index) const {
  QAction* a = actionAt(index);
  if (!a) return {};
  return actionGeometry(a);
}

std::vector<uint32_t> QnToolBar::buttons() const {
  std::vector<uint32_t> out;
  for (const Item& it : items_) out.push_back(it.id);
  return out;
}

void QnToolBar::SetButtons(const std::vector<uint32_t>& ids) {
  std::vector<uint32_t> keep;
  for (uint32_t id : ids)
    if (id == 0 || std::find(resource_.begin(), resource_.end(), id) != resource_.end()) keep.push_back(id);
  rebuild(keep);
}

bool QnToolBar::DeleteButton(int index) {
  if (index < 0 || index >= GetCount()) return false;
  std::vector<uint32_t> ids = buttons();
  ids.erase(ids.begin() + index);
  rebuild(ids);
  return true;
}

bool QnToolBar::InsertButton(int index, uint32_t id) {
  // An index equal to the count is valid and appends.
  if (index < 0 || index > GetCount()) return false;
  if (id && std::find(resource_.begin(), resource_.end(), id) == resource_.end()) return false;
  std::vector<uint32_t> ids = buttons();
  ids.insert(ids.begin() + index, id);
  rebuild(ids);
  return true;
}

int QnToolBar::SetDropDownButton(uint32_t id) {
  const int i = CommandToIndex(id);
  if (i < 0) return -1;
  Item& it = items_[size_t(i)];
  it.style |= TBBS_DROPDOWN;
  styles_[id] |= TBBS_DROPDOWN;
  QToolButton* b = buttonAt(i);
  // An existing menu means the arrow is already connected, and a second connection would report
  // each press twice. The menu belongs to the button, so a rebuild needs a new one.
  if (!b || b->menu()) return i;
  // The arrow opens our handler instead of a menu: the menu only reports the press.
  auto* m = new QMenu(b);
  connect(m, &QMenu::aboutToShow, this, [this, id, m] {
    // The signal arrives before the menu is on screen, when closing has no effect yet. Both calls
    // are queued, so the menu opens, closes, and then the handler runs outside the popup's own
    // event handling.
    QMetaObject::invokeMethod(m, &QMenu::close, Qt::QueuedConnection);
    QMetaObject::invokeMethod(this, [this, id] { DropDown(id); }, Qt::QueuedConnection);
  });
  b->setMenu(m);
  b->setPopupMode(QToolButton::MenuButtonPopup);
  return i;
}

bool QnToolBar::DropDown(uint32_t id) {
  const int i = CommandToIndex(id);
  if (i < 0 || !(items_[size_t(i)].style & TBBS_DROPDOWN) || !dropDown_) return false;
  QRect r = GetItemRect(i);
  // The item rectangle is relative to the toolbar, while the handler gets screen coordinates. Its
  // size is unchanged.
  r.moveTopLeft(mapToGlobal(r.topLeft()));
  dropDown_(id, r);
  return true;
}

void QnToolBar::ShowButtonText(bool on) {
  textShown_ = on;
  setToolButtonStyle(on ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
  for (Item& it : items_)
    if (it.id) it.action->setText(on ? it.text : QString());
}

void QnToolBar::setContextMenuSource(std::function<std::unique_ptr<QnMenu>()> source,
                                     std::function<void(uint32_t)> command) {
  menuSource_ = std::move(source);
  menuCommand_ = std::move(command);
}

void QnToolBar::runContextCommand(uint32_t id) {
  if (!id) return;
  if (menuCommand_)
    menuCommand_(id);
  else if (frame_)
    frame_->PostMessage(WM_COMMAND, id, 0);
}

void QnToolBar::contextMenuEvent(QContextMenuEvent* e) {
  std::unique_ptr<QnMenu> m = buildContextMenu();
  // Without a menu of its own the bar leaves the event to Qt's default handling.
  if (!m) {
    QToolBar::contextMenuEvent(e);
    return;
  }
  e->accept();
  runContextCommand(m->TrackPopupMenu(e->globalPos(), this));
}

bool QnToolBar::IsFloating() const { return floatFrame_ != nullptr; }

void QnToolBar::OnUpdateCmdUI(QnCmdTarget* target, bool disableIfNoHandler) {
  // The count is read again on each pass and the id is copied out of the item, since an update
  // handler may change the list.
  for (int i = 0; i < GetCount(); ++i) {
    const uint32_t id = items_[size_t(i)].id;
    if (!id) continue;
    ToolCmdUI ui(this, i, id);
    ui.DoUpdate(target, disableIfNoHandler);
  }
}

namespace {
constexpr quint32 kToolStateMagic = 0x514E5442;  // "QNTB"
}

// Writes the magic number, the text flag, the count and then the ids. A bar with three items takes
// 4 + 1 + 4 + 12 = 21 bytes. Reading uses the same stream version, so the layout does not depend
// on the Qt release.
QByteArray QnToolBar::SaveState() const {
  QByteArray out;
  QDataStream s(&out, QIODevice::WriteOnly);
  s.setVersion(QDataStream::Qt_6_0);
  s << kToolStateMagic << textShown_ << quint32(items_.size());
  for (const Item& it : items_) s << quint32(it.id);
  return out;
}

bool QnToolBar::RestoreState(const QByteArray& state) {
  QDataStream s(state);
  s.setVersion(QDataStream::Qt_6_0);
  quint32 magic = 0, n = 0;
  bool text = false;
  s >> magic >> text >> n;
  // The limit keeps a damaged count from driving a very long loop. Nothing is applied until all
  // ids have been read, so a failed restore leaves the bar as it was.
  if (s.status() != QDataStream::Ok || magic != kToolStateMagic || n > 4096) return false;
  std::vector<uint32_t> ids;
  for (quint32 i = 0; i < n; ++i) {
    quint32 id = 0;
    s >> id;
    ids.push_back(id);
  }
  if (s.status() != QDataStream::Ok) return false;
  SetButtons(ids);
  ShowButtonText(text);
  return true;
}

// ---- floating frame of a toolbar

QnMiniDockFrame::QnMiniDockFrame(QnMDIFrame* frame, QnToolBar* bar)
    : QWidget(frame, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), frame_(frame), bar_(bar) {
  // The floating bar must not take the keyboard from the window being worked in.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setWindowTitle(bar->windowTitle());
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  // Changing the parent takes the bar out of the main window's layout and hides it, hence the show
  // below.
  bar->setParent(this);
  bar->setOrientation(Qt::Horizontal);
  lay->addWidget(bar);
  bar->show();
  bar->floatFrame_ = this;
  adjustSize();
}

QnMiniDockFrame::~QnMiniDockFrame() {
  // Runs before Qt deletes the child widgets, so a bar deleted along with this window finds no
  // link and does not try to release itself.
  if (bar_) bar_->floatFrame_ = nullptr;
}

// Gives the bar back to the main frame and forgets it, so this window can be deleted without it.
// The change of parent leaves the bar hidden, and the caller has to place and show it. A second
// call returns null.
QnToolBar* QnMiniDockFrame::release() {
  QnToolBar* b = bar_;
  if (b) {
    b->floatFrame_ = nullptr;
    layout()->removeWidget(b);
    b->setParent(frame_);
  }
  bar_ = nullptr;
  return b;
}

std::unique_ptr<QnMenu> QnMiniDockFrame::systemMenu() const {
  auto m = std::make_unique<QnMenu>();
  QString restore = QnResString(10004), close = QnResString(61457);
  m->AppendMenu(0, SC_RESTORE, restore.isEmpty() ? QStringLiteral("&Dock") : restore);
  m->AppendMenu(0, SC_CLOSE, close.isEmpty() ? QStringLiteral("&Hide") : close);
  return m;
}

std::unique_ptr<QnMenu> QnMiniDockFrame::contextMenu() const {
  std::unique_ptr<QnMenu> m = systemMenu();
  if (bar_)
    if (std::unique_ptr<QnMenu> own = bar_->buildContextMenu()) {
      m->AppendMenu(MF_SEPARATOR, 0, {});
      for (const QnMenuItem& it : own->items()) {
        if (it.isSeparator())
          m->AppendMenu(MF_SEPARATOR, 0, {});
        else if (!it.sub)
          m->AppendMenu(it.flags, it.id, it.text);
      }
    }
  return m;
}

void QnMiniDockFrame::dispatchContextChoice(uint32_t id) {
  if (!id) return;
  // Both kinds of entry share one menu, so the system commands are picked out here and the rest
  // goes to the bar. 0 means nothing was chosen.
  if ((id & 0xFFF0) == SC_RESTORE || id == SC_CLOSE)
    OnSysCommand(id);
  else if (bar_)
    bar_->runContextCommand(id);
}

void QnMiniDockFrame::OnSysCommand(uint32_t cmd) {
  // Windows uses the low four bits of a system command itself, so they are masked off before
  // comparing.
  if ((cmd & 0xFFF0) == SC_RESTORE) {
    if (bar_ && frame_) frame_->DockControlBar(bar_, 0);
    return;
  }
  if ((cmd & 0xFFF0) == SC_CLOSE) hide();
}

void QnMiniDockFrame::contextMenuEvent(QContextMenuEvent* e) {
  e->accept();
  std::unique_ptr<QnMenu> m = contextMenu();
  dispatchContextChoice(m->TrackPopupMenu(e->globalPos(), this));
}

void QnMiniDockFrame::closeEvent(QCloseEvent* e) {
  e->ignore();
  hide();  // the bar stays floating, hidden, as a toggle shows it again
}

// ---- dialog bar

namespace {
// The dock of a dialog bar; the bar is its widget and goes with it.
class BarDock : public QDockWidget {
 public:
  // The link is the address of the bar's pointer to this dock, which the destructor sets to null.
  BarDock(const QString& title, QWidget* parent, QDockWidget** link) : QDockWidget(title, parent), link_(link) {}
  ~BarDock() override {
    if (link_) *link_ = nullptr;  // before the bar is deleted as a child
  }
  QDockWidget** link_;
};
}  // namespace

QnDialogBar::QnDialogBar(int32_t templateId) : QnDialog(templateId, nullptr), QnControlBar(this) {
  static const QnMsgMap<QnDialogBar> kMap = {{"WM_INITDIALOGBAR", &QnDialogBar::onInitBar}};
  useMessageMap(this, kMap);
}

QnDialogBar::~QnDialogBar() {
  // Deleted by itself rather than with its dock: the dock goes too.
  if (dock_) {
    // The dock is deleted later, when the bar no longer exists, so it must not write through the
    // link then.
    static_cast<BarDock*>(dock_)->link_ = nullptr;
    dock_->deleteLater();
  }
}

bool QnDialogBar::Create(QnMDIFrame* frame, uint32_t style, uint32_t id) {
  // Fails before anything is made when the dialog template could not be built or there is no
  // frame.
  if (!isBuilt() || !frame) return false;
  dock_ = new BarDock(windowTitle(), frame, &dock_);
  // The dialog was made as a window of its own and has to become a plain child to sit inside the
  // dock, which owns it from the next line on.
  setWindowFlags(Qt::Widget);
  dock_->setWidget(this);
  attach(frame, id);
  SetBarStyle(style);
  Qt::DockWidgetAreas areas;
  const uint32_t align = dockingAlign();
  if (align & CBRS_ALIGN_LEFT) areas |= Qt::LeftDockWidgetArea;
  if (align & CBRS_ALIGN_RIGHT) areas |= Qt::RightDockWidgetArea;
  if (align & CBRS_ALIGN_TOP) areas |= Qt::TopDockWidgetArea;
  if (align & CBRS_ALIGN_BOTTOM) areas |= Qt::BottomDockWidgetArea;
  // A style without alignment bits allows all four sides instead of none.
  dock_->setAllowedAreas(areas ? areas : Qt::AllDockWidgetAreas);
  frame->addDockWidget((style & CBRS_ALIGN_LEFT) ? Qt::LeftDockWidgetArea : Qt::RightDockWidgetArea, dock_);
  dock_->show();  // visible at once; hiding it right after keeps it hidden
  installEventFilter(this);
  // Covers the controls that exist now; those added later are picked up in eventFilter.
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
  // The controls of a template are fixed: the idle update visits this list without building one.
  for (QPushButton* b : findChildren<QPushButton*>()) {
    const int bid = QnDialog::GetDlgCtrlID(b);
    // OK, Cancel and controls without an id are left out, so the idle update does not enable or
    // disable them.
    if (bid > 0 && bid != IDOK && bid != IDCANCEL) buttons_.emplace_back(b, uint32_t(bid));
  }
  show();
  // Posted and not called, so the initialisation runs after Create has returned to its caller.
  PostMessage(registerWindowMessage("WM_INITDIALOGBAR"));
  return true;
}

void QnDialogBar::SetTitle(const QString& title) {
  setWindowTitle(title);
  if (dock_) dock_->setWindowTitle(title);
}

bool QnDialogBar::IsFloating() const { return dock_ && dock_->isFloating(); }

LRESULT QnDialogBar::onInitBar(WPARAM, LPARAM) {
  // Moves the member values into the controls first, so OnInitDialogBar finds them filled.
  UpdateData(false);
  OnInitDialogBar();
  return 0;
}

void QnDialogBar::OnUpdateCmdUI(QnCmdTarget* target, bool disableIfNoHandler) {
  for (auto& [button, id] : buttons_) {
    QAbstractButton* b = button.data();
    // The entry reads as null once its button has been deleted, and is skipped.
    if (!b) continue;
    class ButtonUI : public QnCmdUI {
     public:
      ButtonUI(QAbstractButton* b, uint32_t id) : QnCmdUI(id), b_(b) {}
      void Enable(bool on) override {
        markEnableChanged();
        if (b_->isEnabled() != on) b_->setEnabled(on);
      }
      void SetCheck(int s) override {
        markHandled();
        // A button that is not checkable stays so and ignores the state, unlike one on a toolbar.
        if (b_->isCheckable() && b_->isChecked() != (s != 0)) b_->setChecked(s != 0);
      }
      void SetRadio(bool on) override { SetCheck(on); }
      void SetText(const QString& t) override {
        markHandled();
        if (b_->text() != t) b_->setText(t);
      }

     private:
      QAbstractButton* b_;
    } ui(b, uint32_t(id));
    ui.setOther(this);
    ui.DoUpdate(target, disableIfNoHandler);
  }
}

bool QnDialogBar::OnUnhandledNotify(int id, int code) {
  // Other notifications are reported as unhandled, so that the dialog can go on with them.
  if (code != BN_CLICKED) return false;
  if (frame_ && id > 0) frame_->SendCommand(uint32_t(id));
  return true;  // OK and Cancel of a bar do not end it
}

bool QnDialogBar::eventFilter(QObject* o, QEvent* e) {
  // The bar's controls see every key before the frame's accelerators.
  if (e->type() == QEvent::ShortcutOverride) {
    // Once this event is accepted, Qt sends the key to the control as a normal key press and does
    // not trigger the shortcut.
    e->accept();
    return true;
  }
  if (e->type() == QEvent::ChildAdded) {
    // The new child gets the filter too and then reports its own children, so controls at any
    // depth are covered.
    if (auto* w = qobject_cast<QWidget*>(static_cast<QChildEvent*>(e)->child())) w->installEventFilter(this);
  }
  return QnDialog::eventFilter(o, e);
}

// ---- floating tool window

namespace {
// Kept in memory for the run by template id, so a box destroyed and made again comes back where it
// was. Boxes made from the same template share one entry.
std::map<int32_t, QPoint>& storedPositions() {
  static std::map<int32_t, QPoint> m;
  return m;
}
}  // namespace

QnFloatingDialogBox::QnFloatingDialogBox(int32_t templateId, QWidget* parent) : QnDialog(templateId, parent) {}

QnFloatingDialogBox::~QnFloatingDialogBox() = default;

bool QnFloatingDialogBox::Create(QWidget* parent, int x, int y) {
  if (!isBuilt()) return false;
  setParent(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowDoesNotAcceptFocus);
  setAttribute(Qt::WA_ShowWithoutActivating);
  // The default position means the last one stored for this template; if there is none, the
  // placement is left to the window system.
  if (x == QN_DEFAULT_POS) {
    if (auto p = storedPosition(templateId())) move(*p);
  } else {
    move(x, y);
  }
  // Built and initialised now, shown by ShowWindow.
  const bool ok = CreateModeless();
  if (ok) hide();
  return ok;
}

bool QnFloatingDialogBox::ShowWindow(int cmd) {
  // Returned to the caller, as ShowWindow does on Windows: whether the window was visible before
  // the call.
  const bool wasVisible = isVisible();
  if (cmd == SW_HIDE)
    hide();
  else if (cmd == SW_SHOWNOACTIVATE || cmd == SW_SHOWNA)
    show();
  else {
    show();
    raise();
    activateWindow();
  }
  return wasVisible;
}

bool QnFloatingDialogBox::CloseBox(bool close) {
  if (close) {
    // close() leads to closeEvent, which would ask CloseBox again; the flag marks the closing as
    // already decided. With false the function just answers whether closing is allowed.
    closing_ = true;
    QWidget::close();
    closing_ = false;
  }
  return true;
}

std::optional<QPoint> QnFloatingDialogBox::storedPosition(int32_t templateId) {
  auto it = storedPositions().find(templateId);
  if (it == storedPositions().end()) return std::nullopt;
  return it->second;
}

void QnFloatingDialogBox::OnOK() {
  // If the fields cannot be taken over, the box stays open with the input still in it.
  if (!UpdateData(true)) return;
  hide();
}

void QnFloatingDialogBox::OnCancel() { hide(); }

void QnFloatingDialogBox::closeEvent(QCloseEvent* e) {
  if (!closing_ && !CloseBox(false)) {
    e->ignore();
    return;
  }
  QnDialog::closeEvent(e);
}

void QnFloatingDialogBox::moveEvent(QMoveEvent* e) {
  // Moves made while hidden, such as the placement in Create, are not stored, so what is
  // remembered is where the visible box was.
  if (isVisible()) storedPositions()[templateId()] = pos();
  QnDialog::moveEvent(e);
}

void QnFloatingDialogBox::resizeEvent(QResizeEvent* e) {
  // Reports the client size with SIZE_RESTORED for each resize, before the base class handles the
  // event.
  OnFrameSize(SIZE_RESTORED, width(), height());
  QnDialog::resizeEvent(e);
}
