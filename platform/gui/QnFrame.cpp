/*
 * Runs the MDI main frame, its child frames, the status bar and the docking of control bars. A
 * command goes from the main frame to the active child, its view and document, then back to the
 * frame's own map and at last to the application. The menu bar is rebuilt from a menu model
 * whenever a child is activated, renamed, changes state or goes away, and the frame puts its own
 * window entries into that model and takes them out again. Children and bars are held by pointers
 * that do not own them, so destructors on both sides cut the links.
 */
#include "QnFrame.h"

#include "QnApp.h"
#include "QnBars.h"
#include "QnResources.h"

#include <QCloseEvent>
#include <QDataStream>
#include <QDockWidget>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QMenuBar>
#include <QSaveFile>
#include <QScreen>
#include <QShortcut>

#include <algorithm>

// ---- child frame

QnMDIChildFrame::QnMDIChildFrame() : QnWnd(this) {
  // Closing the frame destroys it together with its view, and through ~QnView this is how a
  // document loses its last view and deletes itself.
  setAttribute(Qt::WA_DeleteOnClose);
  // A transparent icon stands in for the default one that a subwindow would otherwise show in its
  // title bar.
  QPixmap none(16, 16);
  none.fill(Qt::transparent);
  setWindowIcon(QIcon(none));
}

bool QnShowWindow(QWidget* w, int cmd) {
  if (!w) return false;
  // Read before the switch, because the answer is whether the widget was visible before the call,
  // not whether the call worked.
  const bool was = w->isVisible();
  switch (cmd) {
    case SW_HIDE: w->hide(); break;
    case SW_SHOWMINIMIZED: case SW_MINIMIZE: case SW_SHOWMINNOACTIVE: w->showMinimized(); break;
    case SW_SHOWMAXIMIZED: w->showMaximized(); break;
    case SW_SHOWNOACTIVATE: case SW_SHOWNA: {
      // The attribute makes show() leave the active window alone. Its earlier value is put back,
      // so a later plain show activates as it did before.
      const bool keep = w->testAttribute(Qt::WA_ShowWithoutActivating);
      w->setAttribute(Qt::WA_ShowWithoutActivating);
      w->show();
      w->setAttribute(Qt::WA_ShowWithoutActivating, keep);
      break;
    }
    case SW_SHOWNORMAL: case SW_RESTORE: w->showNormal(); w->raise(); w->activateWindow(); break;
    default: w->show(); w->raise(); w->activateWindow(); break;
  }
  return was;
}

QnMDIChildFrame::~QnMDIChildFrame() {
  // GetMDIFrame is null once the main frame has begun its own destruction, which keeps this from
  // calling into a half-destroyed window.
  if (QnMDIFrame* m = GetMDIFrame()) m->childGone(this);
}

QnMDIFrame* QnMDIChildFrame::GetMDIFrame() const { return main_; }

void QnMDIChildFrame::SetActiveView(QnView* view) {
  if (view == view_) return;
  QnView* old = view_;
  // Changed before the calls below, so a handler that asks for the active view already gets the
  // new one. The old view hears first and is told which view replaces it.
  view_ = view;
  if (old) old->OnActivateView(false, view, old);
  if (view) {
    view->OnActivateView(true, view, old);
    view->setFocus();
  }
}

bool QnMDIChildFrame::OnCreateClient(QnDocument* doc, QnDocTemplate* t) {
  QnView* v = t ? t->CreateView() : nullptr;
  if (!v) return false;
  // setWidget puts the view under this frame before the document learns of it, so GetParentFrame
  // already finds the frame when the document walks its views.
  setWidget(v);
  if (doc) doc->AddView(v);
  // Set directly and not through SetActiveView, so creating the view sends no OnActivateView and
  // takes no focus; both wait until the frame is shown.
  view_ = v;
  return true;
}

void QnMDIChildFrame::InitialUpdateFrame(QnDocument* doc, bool makeVisible) {
  // The view gets its first update while the frame is still hidden, so its content is ready for
  // the first paint. With makeVisible false the frame is left hidden and is not activated.
  if (view_) view_->OnInitialUpdate();
  OnUpdateFrameTitle();
  if (makeVisible) {
    show();
    MDIActivate();
    if (view_) view_->setFocus();
  }
}

void QnMDIChildFrame::OnUpdateFrameTitle() {
  QnDocument* d = GetActiveDocument();
  if (!d) return;
  QString title = d->GetTitle();
  int n = 0, mine = 0;
  // The number is the view's place among the document's views that have a frame. With one such
  // view the title stays "Report"; with two the frames become "Report:1" and "Report:2".
  for (QnView* v : d->views()) {
    QnMDIChildFrame* f = v->GetParentFrame();
    if (!f) continue;
    ++n;
    if (f == this) mine = n;
  }
  if (n > 1) title += QStringLiteral(":%1").arg(mine);
  // A changed title reaches refreshMenus through windowTitleChanged, which renames the entry in
  // the window menu.
  setWindowTitle(title);
}

void QnMDIChildFrame::MDIActivate() {
  if (QMdiArea* a = mdiArea()) a->setActiveSubWindow(this);
}
void QnMDIChildFrame::MDIMaximize() { showMaximized(); }
void QnMDIChildFrame::MDIRestore() { showNormal(); }
void QnMDIChildFrame::MDIDestroy() {
  // Makes closeEvent skip CanCloseFrame, so neither the document nor the user is asked. A plain
  // close() does ask.
  forceClose_ = true;
  close();
}

bool QnMDIChildFrame::OnCmdMsg(uint32_t id, QnCmdCode code, QnCmdUI* ui) {
  if (view_ && view_->OnCmdMsg(id, code, ui)) return true;
  return dispatchOwn(id, code, ui);
}

LRESULT QnMDIChildFrame::windowProc(uint32_t msg, WPARAM w, LPARAM l) {
  if (msg == WM_COMMAND) return SendCommand(QnLoWord(w)) ? 1 : 0;
  return QnWnd::windowProc(msg, w, l);
}

void QnMDIChildFrame::closeEvent(QCloseEvent* e) {
  if (!forceClose_) {
    // The question comes before the base class handles the event; once that accepts the close, the
    // frame and its view are on their way to deletion.
    QnDocument* d = GetActiveDocument();
    if (d && !d->CanCloseFrame(this)) {
      e->ignore();
      return;
    }
  }
  QMdiSubWindow::closeEvent(e);
}

// ---- status bar

namespace {
// Lets ordinary command-update handlers write to a status pane: the handler calls Enable or
// SetText and the call lands on the pane's label. A label can show no check or radio mark, so
// those calls only count as handled.
class StatusCmdUI : public QnCmdUI {
 public:
  StatusCmdUI(QnStatusBar* bar, int index, uint32_t id) : QnCmdUI(id, index), bar_(bar) {}
  void Enable(bool on) override {
    markEnableChanged();
    if (QLabel* l = bar_->paneLabel(index())) l->setEnabled(on);
  }
  void SetText(const QString& text) override {
    markHandled();
    // Updates run again on each idle pass; comparing first spares the label a needless change.
    if (bar_->GetPaneText(index()) != text) bar_->SetPaneText(index(), text);
  }
  void SetCheck(int) override { markHandled(); }
  void SetRadio(bool) override { markHandled(); }

 private:
  QnStatusBar* bar_;
};
}  // namespace

QnStatusBar::QnStatusBar(QWidget* parent) : QStatusBar(parent) { setSizeGripEnabled(false); }

bool QnStatusBar::SetIndicators(const std::vector<uint32_t>& ids) {
  for (Pane& p : panes_) delete p.label;
  panes_.clear();
  for (size_t i = 0; i < ids.size(); ++i) {
    Pane p;
    p.id = ids[i];
    p.label = new QLabel(this);
    p.label->setObjectName(QStringLiteral("pane%1").arg(i));
    // Pane 0 takes the room left over and holds the message text. The others sit at the right with
    // fixed widths measured from their resource text: text 24 pixels wide gives a pane of 30. A
    // separator keeps its default width and no text.
    if (i == 0) {
      p.style = SBPS_STRETCH | SBPS_NOBORDERS;
      addWidget(p.label, 1);
    } else {
      if (p.id != ID_SEPARATOR) {
        p.text = QnResString(int32_t(p.id));
        p.width = p.label->fontMetrics().horizontalAdvance(p.text) + 6;
      }
      p.label->setFixedWidth(p.width);
      p.label->setText(p.text);
      addPermanentWidget(p.label);
    }
    panes_.push_back(p);
  }
  return true;
}

int QnStatusBar::CommandToIndex(uint32_t id) const {
  for (size_t i = 0; i < panes_.size(); ++i)
    if (panes_[i].id == id) return int(i);
  return -1;
}

uint32_t QnStatusBar::GetItemID(int index) const {
  return index >= 0 && index < GetCount() ? panes_[size_t(index)].id : 0;
}

QLabel* QnStatusBar::paneLabel(int index) const {
  return index >= 0 && index < GetCount() ? panes_[size_t(index)].label : nullptr;
}

void QnStatusBar::SetPaneInfo(int index, uint32_t id, uint32_t style, int width) {
  if (index < 0 || index >= GetCount()) return;
  Pane& p = panes_[size_t(index)];
  p.id = id;
  p.style = style;
  // A stretching pane gets its width from the layout, so the width argument is ignored for it; for
  // the others a negative width becomes 0.
  if (!(style & SBPS_STRETCH)) {
    p.width = std::max(0, width);
    p.label->setFixedWidth(p.width);
  }
  p.label->setEnabled(!(style & SBPS_DISABLED));
}

void QnStatusBar::GetPaneInfo(int index, uint32_t& id, uint32_t& style, int& width) const {
  // The outputs are cleared first, so a bad index gives zeros and not whatever the caller had
  // there.
  id = style = 0;
  width = 0;
  if (index < 0 || index >= GetCount()) return;
  const Pane& p = panes_[size_t(index)];
  id = p.id;
  style = p.style;
  // For a stretching pane the stored width means nothing, so the label's present width is
  // reported.
  width = (p.style & SBPS_STRETCH) ? p.label->width() : p.width;
}

bool QnStatusBar::SetPaneText(int index, const QString& text) {
  if (index < 0 || index >= GetCount()) return false;
  // The text is kept in the pane as well as in the label, because GetPaneText and the comparison
  // in StatusCmdUI read the pane's copy.
  panes_[size_t(index)].text = text;
  panes_[size_t(index)].label->setText(text);
  return true;
}

QString QnStatusBar::GetPaneText(int index) const {
  return index >= 0 && index < GetCount() ? panes_[size_t(index)].text : QString();
}

void QnStatusBar::OnUpdateCmdUI(QnCmdTarget* target, bool disableIfNoHandler) {
  // Starts at 1 because pane 0 shows messages set through SetMessageText and is not tied to a
  // command's state.
  for (int i = 1; i < GetCount(); ++i) {
    const uint32_t id = panes_[size_t(i)].id;
    if (id == ID_SEPARATOR) continue;
    StatusCmdUI ui(this, i, id);
    ui.DoUpdate(target, disableIfNoHandler);
  }
}

// ---- main frame

QnMDIFrame::QnMDIFrame(QWidget* parent) : QMainWindow(parent), QnWnd(this), mdi_(new QMdiArea(this)) {
  setCentralWidget(mdi_);
  // MDINext and MDIPrev then step through the frames in the order they were created, not the order
  // they were last used.
  mdi_->setActivationOrder(QMdiArea::CreationOrder);
  useCommandMap(this, commandMap());
  connect(mdi_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) { onActivated(w); });
  // One connection serves the whole bar, since QMenuBar also reports actions triggered in its
  // menus. The command id travels in the action's data, and 0 means there is none.
  connect(menuBar(), &QMenuBar::triggered, this, [this](QAction* a) {
    const uint32_t id = a ? a->data().value<quint32>() : 0;
    if (id) SendCommand(id);
  });
  // The first frame built becomes the application's main window; later ones leave it in place.
  if (QnWinApp* app = QnWinApp::instance(); app && !app->GetMainWnd()) app->SetMainWnd(this);
}

QnMDIFrame::~QnMDIFrame() {
  // The bars are Qt children and go with the window; they must not call back into it.
  for (QnControlBar* b : bars_) b->frame_ = nullptr;
  // The child frames are destroyed later, by the base class destructors. Without this cut each
  // would call childGone, or signal into lambdas, on a frame whose members are already gone.
  for (QnMDIChildFrame* c : children()) {
    c->main_ = nullptr;
    disconnect(c, nullptr, this, nullptr);
  }
  disconnect(mdi_, nullptr, this, nullptr);
  if (QnWinApp* app = QnWinApp::instance(); app && app->GetMainWnd() == this) app->SetMainWnd(nullptr);
}

bool QnMDIFrame::LoadFrame(int32_t menuId, const QString& title, int windowMenuPos) {
  menu_ = QnMenu::load(menuId);
  if (!menu_) return false;
  windowMenuPos_ = windowMenuPos;
  // The newly loaded menu holds none of the frame's own entries yet. Stale counts would make
  // refreshMenus remove items that belong to the resource.
  maxEntry_ = false;
  windowEntries_ = 0;
  if (!title.isEmpty()) setWindowTitle(title);
  if (QnResources::instance().accelerators(menuId)) LoadAccelTable(menuId);
  refreshMenus();
  return OnCreate() != -1;
}

QnMDIChildFrame* QnMDIFrame::MDIGetActive(bool* maximized) const {
  // currentSubWindow still names a frame while the application is in the background, where
  // activeSubWindow may be null, so commands and menus keep their target.
  auto* c = dynamic_cast<QnMDIChildFrame*>(mdi_->currentSubWindow());
  if (maximized) *maximized = c && c->isMaximized();
  return c;
}

void QnMDIFrame::MDIActivate(QnMDIChildFrame* child) {
  if (child) mdi_->setActiveSubWindow(child);
}
void QnMDIFrame::MDINext() { mdi_->activateNextSubWindow(); }
void QnMDIFrame::MDIPrev() { mdi_->activatePreviousSubWindow(); }
void QnMDIFrame::MDIMaximize(QnMDIChildFrame* child) {
  if (child) child->showMaximized();
  refreshMenus();
}
void QnMDIFrame::MDIRestore(QnMDIChildFrame* child) {
  if (child) child->showNormal();
  refreshMenus();
}
void QnMDIFrame::MDICascade() { mdi_->cascadeSubWindows(); }

void QnMDIFrame::MDITile(bool vertical) {
  std::vector<QnMDIChildFrame*> list;
  for (QnMDIChildFrame* c : children())
    if (c->isVisible() && !c->isMinimized()) list.push_back(c);
  if (list.empty()) return;
  const QRect area = mdi_->viewport()->rect();
  const int n = int(list.size());
  for (int i = 0; i < n; ++i) {
    list[size_t(i)]->showNormal();
    if (vertical) {
      // Both edges come from the same formula, so neighbours meet without gaps and rounding does
      // not add up: 1000 pixels for three frames gives edges 0, 333, 666 and 1000.
      const int x0 = area.width() * i / n, x1 = area.width() * (i + 1) / n;
      list[size_t(i)]->setGeometry(x0, 0, x1 - x0, area.height());
    } else {
      const int y0 = area.height() * i / n, y1 = area.height() * (i + 1) / n;
      list[size_t(i)]->setGeometry(0, y0, area.width(), y1 - y0);
    }
  }
}

std::vector<QnMDIChildFrame*> QnMDIFrame::children() const {
  std::vector<QnMDIChildFrame*> out;
  // The entries are QPointers, which turn null when a frame dies; skipping those keeps the result
  // usable. Its order also numbers the window menu, where entry i stands for element i.
  for (const auto& c : children_)
    if (c) out.push_back(c.data());
  return out;
}

QnView* QnMDIFrame::GetActiveView() const {
  QnMDIChildFrame* c = MDIGetActive();
  return c ? c->GetActiveView() : nullptr;
}

QnDocument* QnMDIFrame::GetActiveDocument() const {
  QnMDIChildFrame* c = MDIGetActive();
  return c ? c->GetActiveDocument() : nullptr;
}

void QnMDIFrame::childAdded(QnMDIChildFrame* c) {
  children_.push_back(c);
  c->main_ = this;
  connect(c, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates, Qt::WindowStates) { refreshMenus(); });
  connect(c, &QWidget::windowTitleChanged, this, [this](const QString&) { refreshMenus(); });
}

// The views of the frames that lose and gain the activation hear of it, the losing one first.
void QnMDIFrame::onActivated(QMdiSubWindow* w) {
  auto* now = dynamic_cast<QnMDIChildFrame*>(w);
  // lastActive_ is a QPointer, so a frame destroyed in the meantime reads as null and its view
  // gets no call. A null w counts as a change too and deactivates the old view.
  if (now != lastActive_.data()) {
    QnView* oldView = lastActive_ ? lastActive_->GetActiveView() : nullptr;
    QnView* newView = now ? now->GetActiveView() : nullptr;
    lastActive_ = now;
    if (oldView) oldView->OnActivateView(false, newView, oldView);
    if (newView) newView->OnActivateView(true, newView, oldView);
  }
  refreshMenus();
}

void QnMDIFrame::childGone(QnMDIChildFrame* c) {
  children_.erase(std::remove_if(children_.begin(), children_.end(),
                                 [c](const QPointer<QnMDIChildFrame>& p) { return !p || p.data() == c; }),
                  children_.end());
  // The refresh is queued because the caller is still inside its destructor and the MDI area may
  // still list it. If this main frame goes first, Qt drops the call.
  QMetaObject::invokeMethod(this, [this] { refreshMenus(); }, Qt::QueuedConnection);
}

void QnMDIFrame::refreshMenus() {
  if (!menu_) return;
  // Take the frame's own entries out, so that positions are those of the resource menu again.
  if (maxEntry_) {
    // windowMenuPos_ counts positions in the resource menu. With the Window menu at 2, the extra
    // entry at the front would move it to 3 and GetSubMenu would return its neighbour.
    menu_->RemoveMenu(0, MF_BYPOSITION);
    maxEntry_ = false;
  }
  QnMenu* win = windowMenuPos_ >= 0 ? menu_->GetSubMenu(windowMenuPos_) : nullptr;
  if (win) {
    // The frame's entries are the last windowEntries_ items of this menu, separator included, so
    // they come off from the end. Items appended by other code would be removed in their place.
    for (; windowEntries_ > 0; --windowEntries_) win->RemoveMenu(uint32_t(win->GetMenuItemCount() - 1), MF_BYPOSITION);
    const std::vector<QnMDIChildFrame*> list = children();
    QnMDIChildFrame* active = MDIGetActive();
    if (!list.empty() && win->GetMenuItemCount() > 0) {
      win->AppendMenu(MF_SEPARATOR, 0, {});
      ++windowEntries_;
    }
    // Nine at most, so that each entry has a single-digit mnemonic. The third frame, titled
    // "Report", becomes "&3 Report" with id QN_FIRST_MDICHILD + 2, from which onWindowMenu gets
    // back index 2.
    for (size_t i = 0; i < list.size() && i < 9; ++i) {
      uint32_t f = list[i] == active ? MF_CHECKED : 0;
      win->AppendMenu(f, QN_FIRST_MDICHILD + uint32_t(i), QStringLiteral("&%1 %2").arg(i + 1).arg(list[i]->windowTitle()));
      ++windowEntries_;
    }
  }
  bool maximized = false;
  QnMDIChildFrame* active = MDIGetActive(&maximized);
  // A maximized child has no title bar of its own inside the area, so its system commands go into
  // a menu at the front of the bar; onSysCommand carries them out.
  if (active && maximized) {
    auto sys = std::make_unique<QnMenu>();
    sys->AppendMenu(0, SC_RESTORE, QStringLiteral("&Restore"));
    sys->AppendMenu(0, SC_MINIMIZE, QStringLiteral("Mi&nimize"));
    sys->AppendMenu(MF_SEPARATOR, 0, {});
    sys->AppendMenu(0, SC_CLOSE, QStringLiteral("&Close\tCtrl+F4"));
    sys->AppendMenu(0, SC_NEXTWINDOW, QStringLiteral("Nex&t\tCtrl+F6"));
    menu_->InsertMenu(0, MF_BYPOSITION | MF_POPUP, 0, QStringLiteral("&-"), std::move(sys));
    maxEntry_ = true;
  }
  rebuildMenuBar();
}

void QnMDIFrame::DrawMenuBar() { rebuildMenuBar(); }

void QnMDIFrame::rebuildMenuBar() {
  QMenuBar* bar = menuBar();
  bar->clear();
  // The list exists so that the next rebuild can free these menus, since clearing the bar only
  // takes their actions out.
  for (QMenu* m : qmenus_) m->deleteLater();  // a menu may be the one whose command is running
  qmenus_.clear();
  if (!menu_) return;
  // Handed to each drop-down so that item states can be asked for through this frame's command
  // route; items without a handler are disabled.
  auto update = [this](QnCmdUI& ui) { ui.DoUpdate(this, true); };
  for (int i = 0; i < menu_->GetMenuItemCount(); ++i) {
    const QnMenuItem& it = menu_->items()[size_t(i)];
    if (it.isSeparator()) continue;
    if (it.sub) {
      QMenu* m = it.sub->toQMenu(bar, update, menuDraw_, menuMeasure_).release();
      m->setTitle(it.text);
      bar->addMenu(m);
      qmenus_.push_back(m);
    } else {
      // A top-level item without a submenu becomes a plain action on the bar and carries its id
      // for the triggered connection made in the constructor.
      QAction* a = bar->addAction(it.text);
      a->setData(QVariant::fromValue<quint32>(it.id));
    }
  }
}

QnStatusBar* QnMDIFrame::CreateStatusBar(const std::vector<uint32_t>& indicators) {
  // A second call keeps the existing bar and only replaces its panes.
  if (!status_) {
    status_ = new QnStatusBar(this);
    setStatusBar(status_);
  }
  status_->SetIndicators(indicators);
  return status_;
}

void QnMDIFrame::SetMessageText(const QString& text) {
  if (status_) status_->SetPaneText(0, text);
}

bool QnMDIFrame::LoadAccelTable(int32_t id) {
  const QnAccelTemplate* t = QnResources::instance().accelerators(id);
  // Tested before the old shortcuts are deleted, so an unknown id leaves the current table
  // working.
  if (!t) return false;
  for (QShortcut* s : shortcuts_) delete s;
  shortcuts_.clear();
  for (const auto& k : t->keys) {
    auto* s = new QShortcut(k.key, this);
    s->setContext(Qt::WindowShortcut);
    const uint32_t cmd = k.command;
    connect(s, &QShortcut::activated, this, [this, cmd] {
      SendCommand(cmd);
      // A shortcut does not pass through windowProc, so it schedules the idle pass itself, as
      // WM_COMMAND handling does there.
      if (QnWinApp* app = QnWinApp::instance()) app->ScheduleIdle();
    });
    shortcuts_.push_back(s);
  }
  return true;
}

void QnMDIFrame::AddControlBar(QnControlBar* bar) {
  if (bar && std::find(bars_.begin(), bars_.end(), bar) == bars_.end()) bars_.push_back(bar);
}

void QnMDIFrame::RemoveControlBar(QnControlBar* bar) {
  bars_.erase(std::remove(bars_.begin(), bars_.end(), bar), bars_.end());
  // The wrap list holds the same raw pointers; an entry left behind would dangle once the bar is
  // deleted.
  wrapBreaks_.erase(std::remove(wrapBreaks_.begin(), wrapBreaks_.end(), bar), wrapBreaks_.end());
}

QnControlBar* QnMDIFrame::GetControlBar(uint32_t id) const {
  for (QnControlBar* b : bars_)
    if (b->GetDlgCtrlID() == id) return b;
  return nullptr;
}

namespace {
// A side may come as a dock bar id or as an alignment style. The comparison is for equality, so
// callers with a full style must mask it with CBRS_ALIGN_ANY first, as dockArea does.
Qt::ToolBarArea toolArea(uint32_t side, Qt::ToolBarArea fallback) {
  if (side == AFX_IDW_DOCKBAR_TOP || side == CBRS_ALIGN_TOP) return Qt::TopToolBarArea;
  if (side == AFX_IDW_DOCKBAR_BOTTOM || side == CBRS_ALIGN_BOTTOM) return Qt::BottomToolBarArea;
  if (side == AFX_IDW_DOCKBAR_LEFT || side == CBRS_ALIGN_LEFT) return Qt::LeftToolBarArea;
  if (side == AFX_IDW_DOCKBAR_RIGHT || side == CBRS_ALIGN_RIGHT) return Qt::RightToolBarArea;
  return fallback;
}
Qt::DockWidgetArea dockArea(uint32_t side, uint32_t style) {
  switch (toolArea(side ? side : (style & CBRS_ALIGN_ANY), Qt::NoToolBarArea)) {
    case Qt::LeftToolBarArea: return Qt::LeftDockWidgetArea;
    case Qt::TopToolBarArea: return Qt::TopDockWidgetArea;
    case Qt::BottomToolBarArea: return Qt::BottomDockWidgetArea;
    default: return Qt::RightDockWidgetArea;
  }
}
}  // namespace

void QnMDIFrame::DockControlBar(QnControlBar* bar, uint32_t side, QnControlBar* after) {
  if (!bar) return;
  AddControlBar(bar);
  if (auto* tb = dynamic_cast<QnToolBar*>(bar)) {
    Qt::ToolBarArea area = Qt::TopToolBarArea;
    if (auto* prev = dynamic_cast<QnToolBar*>(after); prev && !prev->IsFloating()) area = toolBarArea(prev);
    // An explicit side wins. Otherwise the bar joins the area of the docked toolbar given in
    // after, or the top if after is something else; with no after it keeps its present area, or
    // the top if it has none.
    area = toolArea(side, after ? area : (toolBarArea(tb) != Qt::NoToolBarArea ? toolBarArea(tb) : Qt::TopToolBarArea));
    // Read before the bar is moved, because removeToolBar hides it; the value is put back at the
    // end, so docking does not show a hidden bar.
    const bool visible = tb->IsFloating() ? tb->floatFrame_->isVisible() : !tb->isHidden();
    if (tb->floatFrame_) {
      QnMiniDockFrame* f = tb->floatFrame_;
      // The mini frame has to let go of the toolbar before its own deletion is queued, as the
      // toolbar lives on in the main window.
      f->release();
      f->deleteLater();
    } else {
      removeToolBar(tb);
    }
    addToolBar(area, tb);
    tb->setVisible(visible);
  } else if (auto* db = dynamic_cast<QnDialogBar*>(bar)) {
    db->dock()->setFloating(false);
    addDockWidget(dockArea(side, bar->GetBarStyle()), db->dock());
  }
}

void QnMDIFrame::FloatControlBar(QnControlBar* bar, QPoint pos, uint32_t) {
  if (!bar) return;
  AddControlBar(bar);
  if (auto* tb = dynamic_cast<QnToolBar*>(bar)) {
    // A toolbar that already floats is only moved; wrapping it in a second mini frame would leave
    // the first one behind.
    if (!tb->floatFrame_) {
      const bool visible = !tb->isHidden();
      removeToolBar(tb);
      auto* f = new QnMiniDockFrame(this, tb);
      f->move(pos);
      f->setVisible(visible);
    } else {
      tb->floatFrame_->move(pos);
    }
  } else if (auto* db = dynamic_cast<QnDialogBar*>(bar)) {
    // A dock widget that was not added to the window yet first gets an area, which gives it a
    // place to return to when it is docked later.
    if (dockWidgetArea(db->dock()) == Qt::NoDockWidgetArea) addDockWidget(Qt::RightDockWidgetArea, db->dock());
    db->dock()->setFloating(true);
    db->dock()->move(pos);
  }
}

void QnMDIFrame::ShowControlBar(QnControlBar* bar, bool show, bool) {
  if (!bar) return;
  // A floating toolbar and its mini frame are shown and hidden together, or an empty frame would
  // remain on screen.
  if (auto* tb = dynamic_cast<QnToolBar*>(bar); tb && tb->floatFrame_) {
    tb->floatFrame_->setVisible(show);
    tb->setVisible(show);
    return;
  }
  bar->barWidget()->setVisible(show);
  // A hidden toolbar frees width in its line and a shown one needs it, so the breaks are worked
  // out again.
  if (dynamic_cast<QnToolBar*>(bar)) WrapToolBars();
}

void QnMDIFrame::WrapToolBars() {
  // A docked line of toolbars wider than the frame hides buttons behind its extension arrow; the bars
  // take further lines instead. Before the frame is shown its screen's width is the one it will have.
  int room = width();
  if (!isVisible())
    if (const QScreen* s = screen()) room = std::max(room, s->availableGeometry().width());
  for (const Qt::ToolBarArea area : {Qt::TopToolBarArea, Qt::BottomToolBarArea}) {
    std::vector<QnToolBar*> line;
    for (QnControlBar* b : bars_)
      if (auto* tb = dynamic_cast<QnToolBar*>(b); tb && !tb->floatFrame_ && toolBarArea(tb) == area) line.push_back(tb);
    for (QnToolBar* tb : line) {
      // Only breaks recorded in wrapBreaks_ are taken out; those placed by other means stay and
      // are honoured by the loop below.
      const auto made = std::find(wrapBreaks_.begin(), wrapBreaks_.end(), tb);
      if (made == wrapBreaks_.end()) continue;
      wrapBreaks_.erase(made);
      if (toolBarBreak(tb)) removeToolBarBreak(tb);
    }
    int used = 0;
    bool first = true;
    for (QnToolBar* tb : line) {
      if (tb->isHidden()) continue;
      const int w = tb->sizeHint().width();
      if (toolBarBreak(tb)) {
        // With a room of 800 and bars of 300, 400 and 200, the sum runs 300, 700, 900; the third
        // bar gets a break and starts a new line at 200. A bar wider than the room does not get a
        // break if it comes first.
        used = 0;
      } else if (!first && used + w > room) {
        insertToolBarBreak(tb);
        wrapBreaks_.push_back(tb);
        used = 0;
      }
      used += w;
      first = false;
    }
  }
}

// Bar state: magic, version, the window's dock state, the floating toolbars with their positions and
// visibility, and each bar's own state by id.
namespace {
constexpr quint32 kBarStateMagic = 0x514E4253;  // "QNBS"
// Also passed to saveState and restoreState, so raising it makes both this format and Qt's part
// reject older data.
constexpr quint32 kBarStateVersion = 1;
}  // namespace

QByteArray QnMDIFrame::SaveBarState() const {
  QByteArray out;
  QDataStream s(&out, QIODevice::WriteOnly);
  // Fixes the encoding of QPoint and QByteArray, so a build with a later Qt reads the same bytes.
  // LoadBarState has to set the same version and read the fields in the same order.
  s.setVersion(QDataStream::Qt_6_0);
  s << kBarStateMagic << kBarStateVersion << saveState(int(kBarStateVersion));
  std::vector<QnToolBar*> floating;
  for (QnControlBar* b : bars_)
    if (auto* tb = dynamic_cast<QnToolBar*>(b); tb && tb->floatFrame_) floating.push_back(tb);
  s << quint32(floating.size());
  for (QnToolBar* tb : floating)
    s << quint32(tb->GetDlgCtrlID()) << tb->floatFrame_->pos() << tb->floatFrame_->isVisible();
  s << quint32(bars_.size());
  for (QnControlBar* b : bars_) s << quint32(b->GetDlgCtrlID()) << b->SaveState();
  return out;
}

bool QnMDIFrame::LoadBarState(const QByteArray& state) {
  QDataStream s(state);
  s.setVersion(QDataStream::Qt_6_0);
  quint32 magic = 0, version = 0, nFloat = 0, nBars = 0;
  QByteArray dock;
  s >> magic >> version >> dock;
  if (s.status() != QDataStream::Ok || magic != kBarStateMagic || version != kBarStateVersion) return false;
  struct Float {
    quint32 id;
    QPoint pos;
    bool visible;
  };
  std::vector<Float> floats;
  s >> nFloat;
  // The limit keeps a damaged count from driving a huge loop, as a failed read does not end the
  // loop by itself.
  if (s.status() != QDataStream::Ok || nFloat > 1000) return false;
  for (quint32 i = 0; i < nFloat; ++i) {
    Float f{};
    s >> f.id >> f.pos >> f.visible;
    floats.push_back(f);
  }
  std::vector<std::pair<quint32, QByteArray>> own;
  s >> nBars;
  if (s.status() != QDataStream::Ok || nBars > 1000) return false;
  for (quint32 i = 0; i < nBars; ++i) {
    quint32 id = 0;
    QByteArray b;
    s >> id >> b;
    own.emplace_back(id, b);
  }
  // A stream keeps its first error, so this one test covers the reads in both loops above.
  if (s.status() != QDataStream::Ok) return false;
  // Read whole before anything changes: a damaged state leaves the bars as they are.
  for (auto& [id, b] : own)
    if (QnControlBar* bar = GetControlBar(id)) bar->RestoreState(b);
  // Floating toolbars are docked first so that restoreState finds them in the window; the saved
  // ones are floated again afterwards. DockControlBar does not grow bars_ here because these bars
  // are already listed, so the loop stays valid.
  for (QnControlBar* b : bars_)
    if (auto* tb = dynamic_cast<QnToolBar*>(b); tb && tb->floatFrame_) DockControlBar(tb, 0);
  if (!restoreState(dock, int(kBarStateVersion))) return false;
  for (const Float& f : floats)
    if (auto* tb = dynamic_cast<QnToolBar*>(GetControlBar(f.id))) {
      FloatControlBar(tb, f.pos);
      ShowControlBar(tb, f.visible);
    }
  return true;
}

bool QnMDIFrame::SaveBarState(const QString& path) const {
  // QSaveFile writes to a temporary file and replaces the target on commit, so a failed write
  // leaves the earlier file untouched.
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  const QByteArray b = SaveBarState();
  if (f.write(b) != b.size()) {
    f.cancelWriting();
    return false;
  }
  return f.commit();
}

bool QnMDIFrame::LoadBarStateFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  return LoadBarState(f.readAll());
}

void QnMDIFrame::OnIdleUpdateCmdUI() {
  // Bars that are not visible are skipped and catch up on the first idle pass after they are
  // shown. The frame is the target, so states are asked for along the same route that commands
  // take.
  for (QnControlBar* b : bars_)
    if (b->IsVisible()) b->OnUpdateCmdUI(this, true);
  if (status_ && status_->isVisible()) status_->OnUpdateCmdUI(this, true);
}

bool QnMDIFrame::OnCmdMsg(uint32_t id, QnCmdCode code, QnCmdUI* ui) {
  // The active child comes first, so a view or document can take over a command that the frame or
  // application also handles.
  if (QnMDIChildFrame* c = MDIGetActive(); c && c->OnCmdMsg(id, code, ui)) return true;
  if (dispatchOwn(id, code, ui)) return true;
  QnWinApp* app = QnWinApp::instance();
  return app && app->OnCmdMsg(id, code, ui);
}

LRESULT QnMDIFrame::windowProc(uint32_t msg, WPARAM w, LPARAM l) {
  if (msg == WM_COMMAND) {
    const bool done = SendCommand(QnLoWord(w));
    if (QnWinApp* app = QnWinApp::instance()) app->ScheduleIdle();
    return done ? 1 : 0;
  }
  return QnWnd::windowProc(msg, w, l);
}

bool QnMDIFrame::OnClose() {
  QnWinApp* app = QnWinApp::instance();
  if (!app) return true;
  // All documents are asked before any is closed, so one refusal leaves everything open.
  if (!app->SaveAllModified()) return false;
  app->CloseAllDocuments(false);
  return true;
}

void QnMDIFrame::closeEvent(QCloseEvent* e) {
  if (!OnClose()) {
    e->ignore();
    return;
  }
  QMainWindow::closeEvent(e);
}

void QnMDIFrame::onWindowMenu(uint32_t id) {
  const std::vector<QnMDIChildFrame*> list = children();
  // The index is unsigned, so an id below the base wraps to a huge value and fails the range test,
  // as does the id of a frame that has since closed.
  const size_t i = id - QN_FIRST_MDICHILD;
  if (i < list.size()) MDIActivate(list[i]);
}

void QnMDIFrame::onWindowMenuUI(QnCmdUI* ui) {
  const std::vector<QnMDIChildFrame*> list = children();
  const size_t i = ui->id() - QN_FIRST_MDICHILD;
  ui->Enable(i < list.size());
  ui->SetCheck(i < list.size() && list[i] == MDIGetActive());
}

void QnMDIFrame::onSysCommand(uint32_t id) {
  QnMDIChildFrame* c = MDIGetActive();
  if (!c) return;
  switch (id) {
    case SC_RESTORE: MDIRestore(c); break;
    case SC_MINIMIZE: c->showMinimized(); break;
    case SC_MAXIMIZE: MDIMaximize(c); break;
    // An ordinary close, so the document may still refuse it in closeEvent.
    case SC_CLOSE: c->close(); break;
    case SC_NEXTWINDOW: MDINext(); break;
    case SC_PREVWINDOW: MDIPrev(); break;
    default: break;
  }
}

void QnMDIFrame::onStatusBar() {
  if (status_) status_->setVisible(!status_->isVisible());
}
void QnMDIFrame::onStatusBarUI(QnCmdUI* ui) { ui->SetCheck(status_ && status_->isVisible()); }

void QnMDIFrame::onNewWindow() {
  QnDocument* d = GetActiveDocument();
  QnDocTemplate* t = d ? d->GetDocTemplate() : nullptr;
  if (!t) return;
  if (QnMDIChildFrame* f = t->CreateNewFrame(d)) {
    t->InitialUpdateFrame(f, d, true);
    // The frames that were already open need new titles as well: the first one changes from
    // "Report" to "Report:1" when the second appears.
    for (QnView* v : d->views())
      if (QnMDIChildFrame* o = v->GetParentFrame()) o->OnUpdateFrameTitle();
  }
}

const QnCmdMap<QnMDIFrame>& QnMDIFrame::commandMap() {
  using F = QnMDIFrame;
  // Built on first use and shared by all frames of this class; it holds member pointers and no
  // frame, so dispatch supplies the object. The SC_ range has to cover the ids that refreshMenus
  // puts into the child's system menu.
  static const QnCmdMap<F> map = {
      QnCmd<F>(ID_WINDOW_CASCADE, &F::onCascade),
      QnCmd<F>(ID_WINDOW_TILE_HORZ, &F::onTileH),
      QnCmd<F>(ID_WINDOW_TILE_VERT, &F::onTileV),
      QnCmd<F>(ID_WINDOW_NEW, &F::onNewWindow),
      QnCmdRange<F>(QN_FIRST_MDICHILD, QN_FIRST_MDICHILD + 0xFF, &F::onWindowMenu),
      QnCmdUpdateRange<F>(QN_FIRST_MDICHILD, QN_FIRST_MDICHILD + 0xFF, &F::onWindowMenuUI),
      QnCmdRange<F>(SC_SIZE, SC_RESTORE, &F::onSysCommand),
      QnCmd<F>(ID_VIEW_STATUS_BAR, &F::onStatusBar),
      QnCmdUpdate<F>(ID_VIEW_STATUS_BAR, &F::onStatusBarUI),
      QnCmd<F>(ID_APP_EXIT, &F::onExit),
      QnCmdUpdateRange<F>(ID_INDICATOR_CAPS, ID_INDICATOR_SCRL, &F::onLockUI),
  };
  return map;
}
