/*
 * Drives a study tree in two panes, patients in the upper one and their studies, series, images,
 * reports and notes in the lower. InitTree builds the panes and hooks the tree's events, which
 * arrive in HandleTreeEvent and lead on to expanding, refreshing, sorting or opening. Expanding
 * lists child records from an item's connection and merges them into the tree through FetchWalk,
 * which matches by object key so that known items survive a refetch. Opening hands a query list to
 * the connection; the answers come back in OnItemLoaded, possibly before the load call returns,
 * and there the image is grouped and its series finished. Mark bits on the items and
 * fetchNewSeries_ carry decisions from the fetch to the expansion that follows.
 */
#include "SLdesktop.h"

#include <QApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QMouseEvent>

#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <unordered_map>

#include "DCdataset.h"
#include "OB.h"
#include "QnResources.h"
#include "QnUIappConfig.h"
#include "QnUIcommandIds.h"
#include "QnUIscrolledTreeListCtrl.h"
#include "SLcolumns.h"
#include "SLconnectionList.h"
#include "SLdesktopPopup.h"
#include "SLdisplayConfig.h"
#include "SLdragSource.h"
#include "SLquery.h"
#include "SLrecords.h"

namespace {

// Negative leaves the choice to the application setting, 0 forces the plain patient pane and a
// positive value the sortable one. InitTree reads it once, so a later change has no effect on a
// desktop that is already set up.
int g_sortableOverride = -1;

const OBheader* H(const void* r) { return static_cast<const OBheader*>(r); }
bool isImage(const void* r) { return r && OBisImageType(H(r)->type); }
// Folds the image record types into OB_TYPE_IMAGE, so the switches below need one case for images.
// A null item or one without a record gives -1, which matches no case; callers use this in place
// of a null check.
int32_t typeOf(const SLitem* item) {
  if (!item || !item->GetObject()) return -1;
  return isImage(item->GetObject()) ? OB_TYPE_IMAGE : item->GetObjectType();
}
// Structured reports (SR) are text records too, but they are shown with the columns of the other
// objects and are not opened as reports.
bool isReport(const SLitem* item) { return typeOf(item) == OB_TYPE_TEXT && !OBtextIsSR(item->GetObject()); }

// The capability queries the desktop asks; the DICOMDIR connection answers true only to query 20
// (new series are expanded with their study).
bool capability(SLconnection* c, int query) {
  // Queries 16 and 21, which the expansion code also asks, get false here for every connection, as
  // does a null connection.
  return c && query == 20 && c->GetType() == SLconnection::TypeDicomDir;
}

// The key comes back as a C string that the caller must free, hence the copy. A null key becomes
// an empty string.
std::string keyOf(const void* record) {
  char* k = DBobjectGetKey(record);
  std::string out = k ? k : "";
  std::free(k);
  return out;
}

template <class T>
T* nextOf(T* r) {
  // Records of one listing are chained through the next pointer of their common header; the cast
  // gives the link the type of the list being walked.
  return reinterpret_cast<T*>(H(r)->next);
}

}  // namespace

// ---------------------------------------------------------------- info list
namespace {
SLobjectInfoList* g_infoList = nullptr;
}
// Only calls that find an existing list raise the count; the creating call relies on the object's
// initial count. Each Acquire needs one Release.
SLobjectInfoList* SLobjectInfoList::Acquire() {
  if (g_infoList)
    ++g_infoList->refCount_;
  else
    g_infoList = new SLobjectInfoList;
  return g_infoList;
}
// The global pointer is cleared before the delete, so Peek then answers null and the next Acquire
// builds a new list.
void SLobjectInfoList::Release() {
  if (--refCount_ > 0) return;
  if (g_infoList == this) g_infoList = nullptr;
  delete this;
}
// Takes no reference: the result is null while nobody holds the list, and must not be kept beyond
// the holder's Release.
SLobjectInfoList* SLobjectInfoList::Peek() { return g_infoList; }

// ---------------------------------------------------------------- wait cursor
CSLdesktop::WaitCursor::WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
// Qt stacks override cursors, so nested scopes work: OpenStudy calls OpenSeries, each pushes and
// pops one, and the normal cursor returns when the outermost scope ends.
CSLdesktop::WaitCursor::~WaitCursor() { QApplication::restoreOverrideCursor(); }

// ---------------------------------------------------------------- fetch walks
// The children a fetch may find again, by object key, and the sorted places of new ones.
struct CSLdesktop::FetchWalk {
  CSLdesktop* desktop;
  SLitem* parent;
  bool append;
  // Filled with emplace, so the first child found under a key stays. Children whose key is not in
  // a new listing are left alone: a walk adds and updates items but does not remove them.
  std::unordered_map<std::string, SLitem*> byKey;
  // Children of the parent in tree order, the basis for the binary search in Add. Built at the
  // first sorted insertion, so a walk that appends or finds everything again does not pay for it.
  std::vector<SLitem*> order;
  bool orderBuilt = false;

  // New items go under p, but known ones are searched in all the scopes. For studies, series and
  // reports the two are the same item; FetchImages passes the sibling series as well.
  FetchWalk(CSLdesktop* d, SLitem* p, bool a, const std::vector<SLitem*>& scopes)
      : desktop(d), parent(p), append(a) {
    for (SLitem* scope : scopes)
      for (SLitem* c = scope->FirstChild(); c; c = c->Next())
        if (c->GetObject()) byKey.emplace(keyOf(c->GetObject()), c);
  }
  // A child that holds the record's object: it gets the fresh record and ExpandMarkA.
  SLitem* Found(OBheader* record) {
    // On a first fetch there are no children yet, and this return spares building a key string for
    // each record.
    if (byKey.empty()) return nullptr;
    auto it = byKey.find(keyOf(record));
    if (it == byKey.end()) return nullptr;
    SLitem* c = it->second;
    // ExpandMarkA means "found again by the last fetch". ExpandPatient and ExpandStudy answer it
    // with a refetch of the child and clear it; the refresh methods refresh loaded children
    // themselves and then clear it.
    c->SetBit(SLitem::ExpandMarkA, true);
    // A new listing can deliver another record object with the same key; the item takes it over
    // and keeps its place and its bits.
    if (c->GetObject() != record) c->SetObject(record);
    return c;
  }
  // A new child for a record the parent record holds.
  SLitem* Add(OBheader* record, bool insertRows) {
    // -1 means "at the end". It stays so in append mode, where the order of the connection's
    // listing is kept without comparing.
    int position = -1;
    if (!append) {
      if (!orderBuilt) {
        for (SLitem* c = parent ? parent->FirstChild() : nullptr; c; c = c->Next()) order.push_back(c);
        orderBuilt = true;
      }
      // upper_bound places a record after its equals. With children ranking 10, 20, 30, a record
      // of rank 20 gets position 2 and one of rank 30 or more gets end(), which becomes -1.
      auto at = std::upper_bound(order.begin(), order.end(), record,
                                 [](OBheader* r, SLitem* c) { return SLcompareRecords(r, c->GetObject()) < 0; });
      position = int(at - order.begin());
      if (at == order.end()) position = -1;
    }
    // AddItem gives up one reference to the record it receives, while the parent's chain still
    // holds this record, so a reference is taken beforehand.
    DBaddRef(record);
    SLitem* item = desktop->AddItem(parent, record, position < 0, insertRows);
    if (item && position >= 0 && item->GetObject()) {
      // AddItem placed it at the end; move it to its sorted place.
      desktop->tree_.MoveItem(item, parent, position, insertRows);
    }
    // The vector must mirror the tree after each insertion, also when the item went to the end;
    // otherwise the positions of later records in this walk would be counted without it.
    if (item && orderBuilt) {
      auto at = std::upper_bound(order.begin(), order.end(), record,
                                 [](OBheader* r, SLitem* c) { return SLcompareRecords(r, c->GetObject()) < 0; });
      order.insert(at, item);
    }
    return item;
  }
};

// ---------------------------------------------------------------- set-up
void CSLdesktop::SetSortableOverride(int value) { g_sortableOverride = value; }

// Mouse tracking delivers moves without a pressed button, which mouseMoveEvent needs to show the
// resize cursor while the pointer merely hovers over the splitter.
CSLdesktop::CSLdesktop(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  resize(600, 400);
}

// The listener goes first so that no configuration change reaches a half-destroyed desktop, then
// the items, and only then the shared objects are released. The null checks cover a desktop whose
// InitTree never ran or stopped early.
CSLdesktop::~CSLdesktop() {
  if (configObserver_ && displayConfig_) displayConfig_->RemoveListener(&CSLdesktop::ConfigListener, this);
  tree_.DeleteAllItems();
  if (displayConfig_) displayConfig_->Release();
  if (infoList_) infoList_->Release();
  if (connections_) connections_->Release();
}

// A second call returns true at once and ignores its host. Steps that need the configuration, such
// as the listener, icons, font and columns, come after tree_.Create has succeeded; on failure
// initialised_ stays false and resizeEvent does no layout.
bool CSLdesktop::InitTree(SLdesktopHost* host) {
  if (initialised_) return true;
  host_ = host ? host : &defaultHost_;
  connections_ = SLconnectionList::GetInstance();
  if (connections_) connections_->AddRef();
  sortable_ = (g_sortableOverride >= 0 ? g_sortableOverride
                                       : QnUIappConfig::Instance().GetInt(APP_SORTABLE_STUDY_TREE, 0)) != 0;
  // Both upper holders occupy the same place and only one is used. The lower one starts at 154,
  // which is the upper height of 150 plus the 4 pixel splitter gap that Layout keeps too.
  const int ids[3] = {IDC_PANE0, IDC_PANE0_SORTABLE, IDC_PANE1};
  for (int i = 0; i < 3; ++i) {
    paneHolders_[i] = new QWidget(this);
    paneHolders_[i]->setProperty("qnCtrlId", ids[i]);
    paneHolders_[i]->setGeometry(0, i == 2 ? 154 : 0, width(), i == 2 ? std::max(10, height() - 154) : 150);
  }
  tree_.SetSplitPane(1);
  if (tree_.Create(sortable_ ? IDC_PANE0_SORTABLE : IDC_PANE0, this, IDC_PANE1, this, 0x50B10009) != 1)
    return false;
  // Hides the upper holder that was not chosen: index 0 is the plain one, index 1 the sortable
  // one.
  paneHolders_[sortable_ ? 0 : 1]->hide();
  displayConfig_ = SLdisplayConfig::Instance();
  displayConfig_->AddListener(&CSLdesktop::ConfigListener, this);
  configObserver_ = true;
  infoList_ = SLobjectInfoList::Acquire();

  tree_.SetImageList(displayConfig_->TreeIcons());
  tree_.SetCompareFunction(
      [](CQnUIscrolledTreeItem* existing, CQnUIscrolledTreeItem* added, void*) {
        return SLcompareRecords(static_cast<SLitem*>(existing)->GetObject(),
                                static_cast<SLitem*>(added)->GetObject());
      },
      nullptr);
  tree_.SetFont(&displayConfig_->Font());
  tree_.SetMultiSelect(1, true);
  tree_.SetMultiSelect(2, true);
  tree_.SetMultiSelect(3, true);
  SetItemFactory(&ownFactory_);

  // The index into columnSets_ is the SLtreeLevel value: 0 is the patient header of the upper
  // pane, 1 to 6 are six headers of the lower pane. SetOfRecord, ApplyColumnSets and LevelOfSet
  // all rely on this numbering.
  columnSets_[0] = tree_.GetPaneHeader(0);
  if (!columnSets_[0]) columnSets_[0] = tree_.AddHeader(0);
  for (int l = 1; l < 7; ++l) columnSets_[size_t(l)] = tree_.AddHeader(1);
  ApplyColumnSets();
  tree_.ShowHeaders(displayConfig_->ShowDesktopHeader(), !sortable_);
  tree_.ShowButtons(true, 0);
  tree_.ShowButtons(true, 1);

  const int events[] = {0, 2, 3, 4, 6, 7, 8, 9, 10, 12, 13};
  for (int e : events) tree_.SetCallback(e, &CSLdesktop::TreeEvent, this);
  // Event 14 is the header click that sorts by column, so it is hooked only for the sortable pane.
  if (sortable_) tree_.SetCallback(14, &CSLdesktop::TreeEvent, this);
  for (int p = 0; p < 2; ++p)
    if (auto* pane = tree_.GetPane(p)) {
      // Two filters per pane, because the events arrive at different widgets: mouse events for the
      // drag start at the viewport, the Return key at the pane itself.
      pane->viewport()->installEventFilter(this);
      pane->installEventFilter(this);
    }
  initialised_ = true;
  Layout(QRect(pos(), size()));
  return true;
}

// Each call must name the level whose number is the index beside it. The tree recalculates its
// columns once, after all seven headers are filled.
void CSLdesktop::ApplyColumnSets() {
  SLapplyPatientColumns(columnSets_[0]);
  SLapplyStudyColumns(columnSets_[1]);
  SLapplySeriesColumns(columnSets_[2]);
  SLapplyImageColumns(columnSets_[3]);
  SLapplyTextColumns(columnSets_[4]);
  SLapplyKinColumns(columnSets_[5]);
  SLapplyOtherColumns(columnSets_[6]);
  tree_.RefreshColumns();
}

void CSLdesktop::ShowPage() {
  host_->SetTitle(QnResString(3565));
  show();
}
void CSLdesktop::HidePage() { hide(); }

// Null brings back the built-in factory. The tree and factory_ must be the same object, since
// AddItem leaves the record with factory_ just before the tree creates the item. InitTree installs
// the built-in factory, so a custom one has to be set after it.
void CSLdesktop::SetItemFactory(SLitemFactory* factory) {
  factory_ = factory ? factory : &ownFactory_;
  tree_.SetItemFactory(factory_);
}

// modalChoice_ and lastFetchedSeries_ hold bare item pointers and are emptied before the items
// they point to are deleted.
bool CSLdesktop::Clear() {
  modalChoice_ = nullptr;
  lastFetchedSeries_.clear();
  tree_.DeleteAllItems();
  return true;
}

void CSLdesktop::ConfigListener(void* self, SLdisplayConfig*, intptr_t code) {
  static_cast<CSLdesktop*>(self)->OnConfigChanged(code);
}

// Reacts to three codes: 0 sets the font again, 2 repaints, 8 shows or hides the headers. Other
// codes are ignored.
void CSLdesktop::OnConfigChanged(intptr_t code) {
  if (code == 0)
    tree_.SetFont(&displayConfig_->Font());
  else if (code == 2)
    tree_.InvalidateAll();
  else if (code == 8)
    tree_.ShowHeaders(displayConfig_->ShowDesktopHeader(), !sortable_);
}

// ---------------------------------------------------------------- layout and splitter
void CSLdesktop::Layout(const QRect& rect) {
  // The upper pane keeps its height and the lower one takes the rest below a 4 pixel gap. With a
  // height of 500 and an upper pane of 150, the lower pane starts at 154 and is 346 high; with a
  // height of 100 the upper pane shrinks to 96 and the lower one gets 0.
  page_ = rect;
  setGeometry(rect);
  QRect r0, r1;
  const int w = rect.width();
  int h0 = 150;
  // A pane that has no height yet would collapse for good, since its height is carried from layout
  // to layout; 150 is used instead.
  if (auto* p0 = tree_.GetPane(0)) h0 = p0->height() > 0 ? p0->height() : h0;
  h0 = std::clamp(h0, 0, std::max(0, rect.height() - 4));
  r0 = QRect(0, 0, w, h0);
  r1 = QRect(0, h0 + 4, w, std::max(0, rect.height() - h0 - 4));
  tree_.MovePanes(r0, r1);
}

// Layout calls setGeometry itself. Here it gets the current geometry, for which Qt sends no
// further resize event, so the two do not call each other endlessly.
void CSLdesktop::resizeEvent(QResizeEvent*) {
  if (initialised_) Layout(geometry());
}

// The band includes the last row of the upper pane and the first row of the lower one: with the
// first ending at 149 and the second starting at 154 it covers 149 to 154. It is empty when a pane
// is missing.
QRect CSLdesktop::SplitterBand() const {
  auto* p0 = tree_.GetPane(0);
  auto* p1 = tree_.GetPane(1);
  if (!p0 || !p1) return {};
  QRect a = p0->geometry(), b = p1->geometry();
  return QRect(QPoint(a.left(), a.bottom()), QPoint(a.right(), b.top()));
}

// The split is clamped to kSplitMargin from both outer edges. For y = 200 the upper pane ends at
// row 198 and the lower one starts at 202.
void CSLdesktop::MoveSplit(int y) {
  auto* p0 = tree_.GetPane(0);
  auto* p1 = tree_.GetPane(1);
  if (!p0 || !p1) return;
  QRect a = p0->geometry(), b = p1->geometry();
  const int top = a.top() + kSplitMargin, bottom = b.bottom() - kSplitMargin;
  // Too little height for both margins: nothing moves. std::clamp also requires that its lower
  // bound does not exceed the upper one.
  if (bottom < top) return;
  y = std::clamp(y, top, bottom);
  a.setBottom(y - 2);
  b.setTop(y + 2);
  tree_.MovePanes(a, b);
}

// Grabbing the mouse keeps the moves and the release coming here while the pointer is over the
// panes, which cover most of the widget.
void CSLdesktop::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && SplitterBand().contains(e->position().toPoint())) {
    grabMouse(resizeCursor_);
    splitterDrag_ = true;
    setCursor(resizeCursor_);
    return;
  }
  QWidget::mousePressEvent(e);
}

void CSLdesktop::mouseMoveEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  if (splitterDrag_) MoveSplit(p.y());
  setCursor(splitterDrag_ || SplitterBand().contains(p) ? resizeCursor_ : arrowCursor_);
  QWidget::mouseMoveEvent(e);
}

// Every press that sets splitterDrag_ also grabbed the mouse, so both are undone together here.
void CSLdesktop::mouseReleaseEvent(QMouseEvent* e) {
  if (splitterDrag_) {
    releaseMouse();
    splitterDrag_ = false;
    return;
  }
  QWidget::mouseReleaseEvent(e);
}

void CSLdesktop::keyPressEvent(QKeyEvent* e) {
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
    OpenSelected();
    return;
  }
  QWidget::keyPressEvent(e);
}

// The page has nothing to focus itself and passes the focus to the pane that was used last.
void CSLdesktop::focusInEvent(QFocusEvent*) {
  if (auto* pane = tree_.GetPane(tree_.GetFocusPane())) pane->setFocus();
}

// ---------------------------------------------------------------- drag source
bool CSLdesktop::eventFilter(QObject* o, QEvent* e) {
  // Return on a pane opens the selection and is consumed, so the pane does not act on it too. The
  // mouse events below are only observed, except for the move that starts a drag, so selecting by
  // click works as usual.
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() == Qt::NoModifier)
      for (int p = 0; p < 2; ++p)
        if (o == tree_.GetPane(p)) {
          OpenSelected();
          return true;
        }
  }
  for (int p = 0; p < 2; ++p) {
    auto* pane = tree_.GetPane(p);
    if (!pane || o != pane->viewport()) continue;
    if (e->type() == QEvent::MouseButtonPress) {
      auto* m = static_cast<QMouseEvent*>(e);
      // A press with another button cancels a pending drag start; -1 means no drag is pending.
      pressPane_ = m->button() == Qt::LeftButton ? p : -1;
      pressPoint_ = m->position().toPoint();
      pressRow_ = pane->rowAt(pressPoint_);
    } else if (e->type() == QEvent::MouseMove && pressPane_ == p) {
      auto* m = static_cast<QMouseEvent*>(e);
      if ((m->buttons() & Qt::LeftButton) &&
          (m->position().toPoint() - pressPoint_).manhattanLength() >= QApplication::startDragDistance()) {
        // The drag belongs to the row that was pressed, not to the one now under the pointer.
        // pressPane_ is cleared before BeginDrag, so a press starts at most one attempt even when
        // BeginDrag refuses.
        const int row = pressRow_;
        pressPane_ = -1;
        if (row >= 0 && BeginDrag(p, row)) return true;
      }
    } else if (e->type() == QEvent::MouseButtonRelease) {
      pressPane_ = -1;
    }
  }
  return QWidget::eventFilter(o, e);
}

// Only a selected row can be dragged. dragLevel_ keeps the record type of that row, with image
// types folded by typeOf.
bool CSLdesktop::BeginDrag(int pane, int row) {
  auto* item = static_cast<SLitem*>(tree_.GetItemData(row, pane));
  if (!item || !item->IsSelected()) return false;
  dragLevel_ = typeOf(item);
  auto source = std::make_shared<CSLoleDataSource>(host_);
  source->DelayRenderData(CSLoleDataSource::kFormatDrag);
  RunDrag(source);
  return true;
}

uint32_t CSLdesktop::RunDrag(const std::shared_ptr<QnDataSource>& source) {
  return source->DoDragDrop(this, DROPEFFECT_COPY);
}

// ---------------------------------------------------------------- tree events
void CSLdesktop::TreeEvent(CQnUIscrolledTree*, void* self, const QnUIscrolledTreeNotify& n) {
  static_cast<CSLdesktop*>(self)->HandleTreeEvent(n);
}

// Dispatches by event number; x and y are pane coordinates for the menus. Handlers that use the
// item test it first, because a notification may carry none.
void CSLdesktop::HandleTreeEvent(const QnUIscrolledTreeNotify& n) {
  auto* item = static_cast<SLitem*>(n.item);
  switch (n.event) {
    case 0:
      // The second argument tells whether the event came with a position; both coordinates at -1
      // stand for none.
      if (item) item->OnMarkChanged(n.state != 0, n.x != -1 || n.y != -1);
      break;
    case 2:
      OnDoubleClick(item);
      break;
    case 3:
      if (item && (item->IsOpen() || item->Has(SLitem::Marked))) item->RefreshDocument();
      break;
    case 4:
      if (item) OnContextMenu(item, QPoint(n.x, n.y), tree_.PaneOf(item));
      break;
    case 6:
    case 7:
      if (!item) break;
      // Unless the image level is 2, ExpandSeries fetches images without opening their rows, so
      // ReloadSeriesRows flips the rows explicitly. At level 2 Toggle is enough, because the
      // expansion opens them.
      if (typeOf(item) == OB_TYPE_SERIES && host_->ImageLevel() != 2)
        ReloadSeriesRows(item);
      else
        Toggle(item);
      break;
    case 9:
      if (!item) break;
      Refresh(item);
      tree_.SetFocusPane(tree_.PaneOf(item));
      tree_.InvalidateAll();
      break;
    case 10:
      if (item && (typeOf(item) == OB_TYPE_PATIENT || typeOf(item) == OB_TYPE_STUDY))
        host_->ShowInformation(item, this);
      if (item) tree_.SetFocusPane(tree_.PaneOf(item));
      break;
    case 12:
      HeaderMenu(n.header, n.column, QPoint(n.x, n.y));
      break;
    case 13:
      if (n.header) tree_.AutoSizeColumn(n.column, n.header->GetPane());
      break;
    case 14:
      if (sortable_) HeaderClick(n.header, n.column);
      break;
    default:
      break;
  }
}

void CSLdesktop::OnContextMenu(SLitem* item, QPoint panePoint, int pane) {
  QPoint global = panePoint;
  // Without a pane the point goes on unconverted.
  if (auto* p = tree_.GetPane(pane)) global = p->viewport()->mapToGlobal(panePoint);
  SLdesktopPopup popup;
  popup.OnContextMenu(host_, this, item, item->GetObject(), global);
}

// ---------------------------------------------------------------- items
QnUIscrolledTreeHeader* CSLdesktop::SetOfRecord(const OBheader* record) const {
  // Images are tested before the switch because they have several record types of their own. SR
  // texts go to the set of the other objects, the remaining texts to the text set. Null means that
  // the record type has no columns here.
  if (!record) return nullptr;
  if (isImage(record)) return columnSets_[SLlevelImage];
  switch (H(record)->type) {
    case OB_TYPE_SERIES:
      return columnSets_[SLlevelSeries];
    case OB_TYPE_TEXT:
      return OBtextIsSR(record) ? columnSets_[SLlevelOther] : columnSets_[SLlevelText];
    case OB_TYPE_OTHER_OBJECT:
      return columnSets_[SLlevelOther];
    case OB_TYPE_PATIENT:
      return columnSets_[SLlevelPatient];
    case OB_TYPE_STUDY:
      return columnSets_[SLlevelStudy];
    case OB_TYPE_KEY_IMAGE_NOTE:
      return columnSets_[SLlevelKin];
    default:
      return nullptr;
  }
}

// Creates the item for a record and uses up one reference to it, also when creation fails. Callers
// therefore call DBaddRef first and must not release the record afterwards. With append set, no
// order is checked.
SLitem* CSLdesktop::AddItem(SLitem* parent, OBheader* record, bool append, bool insertRows) {
  QnUIscrolledTreeHeader* set = SetOfRecord(record);
  factory_->SetPendingObject(record);
  const int icon = SLdisplayConfig::ItemIcon(record);
  int position = -1;
  SLitem* last = static_cast<SLitem*>(parent ? parent->getLastChild() : nullptr);
  // Top-level items have no parent to ask, so the last one is reached through the container of the
  // first.
  if (!parent)
    if (CQnUIscrolledTreeItem* first = tree_.GetFirstItem())
      last = static_cast<SLitem*>(first->getContainer() ? first->getContainer()->getLastChild() : nullptr);
  // Records mostly arrive in order: one comparison with the last child places them at the end.
  if (!append && last && SLcompareRecords(last->GetObject(), record) > 0) {
    // Takes the place of the first child that sorts after the record, so equals keep their order
    // of arrival. With children ranking 10, 20, 30, a record of rank 20 gets position 2.
    int i = 0;
    for (SLitem* c = parent ? parent->FirstChild() : static_cast<SLitem*>(tree_.GetFirstItem()); c;
         c = c->Next(), ++i)
      if (SLcompareRecords(c->GetObject(), record) > 0) {
        position = i;
        break;
      }
  }
  auto* item = static_cast<SLitem*>(tree_.CreateItem(
      parent, position, icon, set, sortable_ ? reinterpret_cast<uintptr_t>(record) : 0, insertRows));
  // The pending record is valid for this one creation; left in place, it would be picked up by the
  // next item the factory makes.
  factory_->SetPendingObject(nullptr);
  if (item) {
    if (typeOf(item) == OB_TYPE_SERIES) tree_.SetItemImage(item, item->GetImageIndex(), false);
    // ExpandMarkB means "newly added". The next ExpandPatient or ExpandStudy of the parent reads
    // it to decide on expanding the item as well, and clears it in either case.
    item->SetBit(SLitem::ExpandMarkB, true);
  }
  OBobjectFree(record);
  return item;
}

// False means only that there is no connection. A listing that fails leaves the children as they
// are and still counts as done.
bool CSLdesktop::FetchStudies(SLitem* patient, bool append) {
  SLconnection* c = patient->GetConnection();
  if (!c) return false;
  WaitCursor wait;
  OBheader* chain = nullptr;
  int n = 0;
  if (c->ListStudies(SLrecordAs<_patientOB>(patient->GetObject()), &chain, &n, this) != 0) return true;
  FetchWalk walk(this, patient, append, {patient});
  for (auto* s = SLrecordAs<_studyOB>(chain); s; s = nextOf(s))
    if (!walk.Found(SLheader(s)) && !walk.Add(SLheader(s), true)) break;
  return true;
}

// Series and key image notes become siblings under the study, and share one walk so that both are
// matched and sorted against the same children.
bool CSLdesktop::FetchSeries(SLitem* study, bool append) {
  SLconnection* c = study->GetConnection();
  if (!c) return true;
  WaitCursor wait;
  OBheader* chain = nullptr;
  int n = 0;
  if (c->ListSeriesWithKeyObjects(SLrecordAs<_studyOB>(study->GetObject()), &chain, &n, this) != 0) return true;
  FetchWalk walk(this, study, append, {study});
  for (auto* s = SLrecordAs<_seriesOB>(chain); s; s = nextOf(s)) {
    if (std::strcmp(s->modality, "KO") == 0) {
      // A key object series shows its notes under the study instead.
      OBheader* notes = nullptr;
      int nn = 0;
      // A failed note listing skips this one series; the remaining series are still handled.
      if (c->ListKeyImageNotes(s, &notes, &nn, this) != 0) continue;
      for (auto* k = SLrecordAs<_keyImageNoteOB>(notes); k; k = nextOf(k))
        if (!walk.Found(SLheader(k))) {
          SLitem* item = walk.Add(SLheader(k), true);
          // Leaves only the loop over the notes; the series loop goes on.
          if (!item) break;
          tree_.SetItemButton(item, 0, false);
        }
      continue;
    }
    if (!walk.Found(SLheader(s)) && !walk.Add(SLheader(s), true)) break;
  }
  return true;
}

// Runs after FetchSeries on the same study. Its own FetchWalk indexes the children again and so
// sees the series and notes just added. When reports are not wanted it succeeds without asking the
// connection.
bool CSLdesktop::FetchReports(SLitem* study, bool append) {
  if (!reportsWanted_) return true;
  SLconnection* c = study->GetConnection();
  if (!c) return true;
  WaitCursor wait;
  OBheader* chain = nullptr;
  int n = 0;
  if (c->ListReports(SLrecordAs<_studyOB>(study->GetObject()), &chain, &n, this) != 0) return true;
  FetchWalk walk(this, study, append, {study});
  for (auto* t = SLrecordAs<_textOB>(chain); t; t = nextOf(t))
    if (!walk.Found(SLheader(t))) {
      SLitem* item = walk.Add(SLheader(t), true);
      if (!item) break;
      tree_.SetItemButton(item, 0, false);
    }
  return true;
}

// Remembers the series as the last one fetched, which OpenItem checks when it opens a series.
// Returns true in every case, also without a connection.
bool CSLdesktop::FetchImages(SLitem* series, bool append) {
  lastFetchedSeries_.clear();
  lastFetchedSeries_.push_back(series);
  SLconnection* c = series->GetConnection();
  if (!c) return true;
  WaitCursor wait;
  // Images of this series may already sit under a sibling that shows another group of it.
  std::vector<SLitem*> scopes;
  if (SLitem* parent = series->Parent()) {
    for (SLitem* s = parent->FirstChild(); s; s = s->Next())
      if (typeOf(s) == OB_TYPE_SERIES) scopes.push_back(s);
  } else {
    scopes.push_back(series);
  }
  FetchWalk walk(this, series, append, scopes);
  // The series' images, then its texts, then its other objects.
  auto run = [&](auto list, auto* parentRecord) {
    // One pass per kind of object. A listing that fails skips its kind, and the other passes still
    // run.
    OBheader* chain = nullptr;
    int n = 0;
    if ((c->*list)(parentRecord, &chain, &n, this) != 0) return;
    for (OBheader* r = chain; r; r = r->next) {
      if (walk.Found(r)) continue;
      // Images are added without inserting rows, unlike studies and series; the rows come with
      // OpenRows on the series. RefreshSeries closes and reopens an open series for that reason.
      SLitem* item = walk.Add(r, false);
      if (!item) break;
      tree_.SetItemButton(item, 0, false);
    }
  };
  auto* record = SLrecordAs<_seriesOB>(series->GetObject());
  run(&SLconnection::ListImages, record);
  run(&SLconnection::ListTexts, series->GetObject());
  run(&SLconnection::ListOtherObjects, record);
  UpdateButton(series);
  return true;
}

// Does nothing for other types, so callers may pass any item, patients included.
void CSLdesktop::UpdateButton(SLitem* item) {
  const int32_t t = typeOf(item);
  if (t != OB_TYPE_STUDY && t != OB_TYPE_SERIES) return;
  tree_.SetItemButton(item, item->FirstChild() ? 0 : 1, true);
}

// Fetches what is missing, or everything again with refetch, and opens the item according to its
// type. Types without children succeed at once; a null item or an unknown type fails.
bool CSLdesktop::ExpandItem(SLitem* item, bool refetch) {
  if (!item) return false;
  // The destructor ends the pane update on every return below. Toggle already has an update
  // running when it calls here, so these pairs nest.
  struct RedrawOff {
    CQnUIscrolledTree& t;
    explicit RedrawOff(CQnUIscrolledTree& t) : t(t) { t.BeginPaneUpdate(1); }
    ~RedrawOff() { t.EndPaneUpdate(1); }
  } off(tree_);
  switch (typeOf(item)) {
    case OB_TYPE_SERIES:
      return ExpandSeries(item, refetch);
    case OB_TYPE_TEXT:
    case OB_TYPE_IMAGE:
    case OB_TYPE_OTHER_OBJECT:
    case OB_TYPE_KEY_IMAGE_NOTE:
      return true;
    case OB_TYPE_PATIENT:
      return ExpandPatient(item, refetch);
    case OB_TYPE_STUDY:
      return ExpandStudy(item, refetch);
    default:
      return false;
  }
}

// One failure does not end the loop, but makes the result false; the call stands before && so that
// it is always made. stop is read after each item, so the first one is expanded even if it is
// already set.
bool CSLdesktop::ExpandItems(const std::vector<SLitem*>& items, bool* stop) {
  bool ok = true;
  for (SLitem* i : items) {
    ok = ExpandItem(i, false) && ok;
    if (stop && *stop) break;
  }
  return ok;
}

// Loads studies and series down to their images without fetching loaded levels again.
// RetrieveByFacade depends on it, because Retrieve queues only images that are in the tree. Ends
// at the first failure.
bool CSLdesktop::ExpandSubtree(SLitem* item) {
  if (!item) return false;
  if (!item->Has(SLitem::ChildrenLoaded) && !ExpandItem(item, false)) return false;
  for (SLitem* c = item->FirstChild(); c; c = c->Next())
    if (typeOf(c) == OB_TYPE_STUDY || typeOf(c) == OB_TYPE_SERIES)
      if (!ExpandSubtree(c)) return false;
  return true;
}

// A refetch merges into sorted places, a first fetch appends in the connection's order, and a
// series that is loaded or open is not fetched at all. Rows open only at image level 2.
bool CSLdesktop::ExpandSeries(SLitem* series, bool refetch) {
  bool ok = true;
  if (refetch)
    ok = FetchImages(series, false);
  else if (!series->Has(SLitem::ChildrenLoaded) && !series->IsOpen())
    ok = FetchImages(series, true);
  series->SetBit(SLitem::ChildrenLoaded, true);
  if (ok && host_->ImageLevel() == 2) series->OpenRows();
  return ok;
}

bool CSLdesktop::ExpandStudy(SLitem* study, bool refetch) {
  const int order = displayConfig_ ? displayConfig_->SeriesOrder() : 0;
  // Appending keeps the order of the listing and is used on a first fetch unless series order 2 or
  // 3 is configured. With order 0 a first fetch appends, with order 2 it sorts; a refetch always
  // sorts into the existing children.
  const bool append = !(order == 2 || order == 3) && !refetch;
  bool ok = true;
  if (refetch || !(study->Has(SLitem::ChildrenLoaded) || study->IsOpen())) {
    ok = FetchSeries(study, append);
    if (ok) ok = FetchReports(study, append);
    UpdateButton(study);
  }
  study->SetBit(SLitem::ChildrenLoaded, true);
  if (!ok) return false;
  study->OpenRows();
  SLconnection* c = study->GetConnection();
  // Decides whether series that were just added are loaded along with the study: on the caller's
  // wish through fetchNewSeries_, or by the connection's capability, which for a DICOMDIR is true.
  const bool expandNew = fetchNewSeries_ || capability(c, 16) || capability(c, 20);
  for (SLitem* s = study->FirstChild(); s; s = s->Next()) {
    if (typeOf(s) != OB_TYPE_SERIES) continue;
    // Series found again by the fetch are refetched; new ones are loaded only with expandNew. Both
    // marks are cleared for every series, so a new series that is passed over now waits until it
    // is expanded itself.
    if (s->Has(SLitem::ExpandMarkA))
      ExpandSeries(s, true);
    else if (!s->Has(SLitem::ChildrenLoaded) && s->Has(SLitem::ExpandMarkB) && expandNew)
      ExpandSeries(s, false);
    s->SetBit(SLitem::ExpandMarkA, false);
    s->SetBit(SLitem::ExpandMarkB, false);
  }
  return true;
}

bool CSLdesktop::ExpandPatient(SLitem* patient, bool refetch) {
  // Takes back the hiding that HideConnectionItems did with the value 1.
  tree_.ShowItem(patient, 0, false);
  bool ok = true;
  if (refetch) {
    // The rows are opened before the fetch on both paths, so the studies are added to a patient
    // that is already open.
    patient->OpenRows();
    ok = FetchStudies(patient, false);
  } else if (!patient->Has(SLitem::ChildrenLoaded) && !patient->IsOpen()) {
    patient->OpenRows();
    ok = FetchStudies(patient, true);
  }
  patient->SetBit(SLitem::ChildrenLoaded, true);
  if (!ok) return false;
  tree_.Expand(patient, 0);
  tree_.EnsureVisible(patient);
  SLconnection* c = patient->GetConnection();
  for (SLitem* s = patient->FirstChild(); s; s = s->Next()) {
    if (typeOf(s) != OB_TYPE_STUDY) continue;
    // The same use of the marks as in ExpandStudy, except that query 20 is not asked: opening a
    // DICOMDIR patient does not by itself load the new studies.
    if (s->Has(SLitem::ExpandMarkA))
      ExpandStudy(s, true);
    else if (!s->Has(SLitem::ChildrenLoaded) && s->Has(SLitem::ExpandMarkB) &&
             (fetchNewSeries_ || capability(c, 16)))
      ExpandStudy(s, false);
    s->SetBit(SLitem::ExpandMarkA, false);
    s->SetBit(SLitem::ExpandMarkB, false);
  }
  return true;
}

// Closing always succeeds, so true does not tell whether the item is now open. The callers that
// open content go on in either case.
bool CSLdesktop::Toggle(SLitem* item) {
  if (!item) return false;
  tree_.BeginPaneUpdate(1);
  bool ok = true;
  if (item->IsOpen())
    item->CloseRows();
  else
    ok = ExpandItem(item, false);
  tree_.EndPaneUpdate(1);
  return ok;
}

// Fetches the images if that has not happened yet, then flips the rows. HandleTreeEvent does not
// call it at image level 2, where ExpandSeries would open the rows of a closed series and the flip
// would close them again.
bool CSLdesktop::ReloadSeriesRows(SLitem* series) {
  if (typeOf(series) != OB_TYPE_SERIES) {
    SLconnectionReportError(series ? series->GetConnection() : nullptr, nullptr, -15, "SLdesktop", __LINE__);
    return false;
  }
  tree_.BeginPaneUpdate(1);
  ExpandSeries(series, false);
  if (series->IsOpen())
    series->CloseRows();
  else
    series->OpenRows();
  tree_.EndPaneUpdate(1);
  return true;
}

namespace {
// Drops the chain a record holds for a link so that the next listing asks the connection again.
void clearChain(OBheader* record, int link) {
  // SLcutChildren detaches the chain from the record and hands the children over; each is then
  // freed once. A null record is accepted.
  if (!record) return;
  for (OBheader* c : SLcutChildren(record, link)) OBobjectFree(c);
}
}  // namespace

// skipReset is set when a study refresh has already reset the connection. If the reset fails,
// nothing has been cut yet and the tree stays as it was.
bool CSLdesktop::RefreshSeries(SLitem* series, bool skipReset) {
  if (typeOf(series) != OB_TYPE_SERIES) return false;
  SLconnection* c = series->GetConnection();
  if (!c) return false;
  if (!skipReset && c->Reset(this) != 0) return false;
  clearChain(series->GetObject(), 5);
  FetchImages(series, false);
  series->SetBit(SLitem::ChildrenLoaded, true);
  UpdateButton(series);
  // Images fetched just now have no rows yet; closing and reopening builds the rows of all
  // children.
  if (series->IsOpen()) {
    tree_.BeginPaneUpdate(1);
    series->CloseRows();
    series->OpenRows();
    tree_.EndPaneUpdate(1);
  }
  return true;
}

// Resets the connection once, cuts the stored chains and lists again. Only series whose images
// were loaded before are refreshed in depth; the others get their images on first expansion.
bool CSLdesktop::RefreshStudy(SLitem* study, bool skipReset) {
  if (typeOf(study) != OB_TYPE_STUDY) return false;
  SLconnection* c = study->GetConnection();
  if (!c) return false;
  if (!skipReset && c->Reset(this) != 0) return false;
  clearChain(study->GetObject(), 3);
  clearChain(study->GetObject(), 24);
  FetchSeries(study, false);
  FetchReports(study, false);
  study->SetBit(SLitem::ChildrenLoaded, true);
  for (SLitem* s = study->FirstChild(); s; s = s->Next()) {
    if (typeOf(s) != OB_TYPE_SERIES) continue;
    if (s->Has(SLitem::ChildrenLoaded)) RefreshSeries(s, true);
    // RefreshSeries has done the refetch that this mark asks for; left set, it would cause a
    // second one at the next ExpandStudy.
    s->SetBit(SLitem::ExpandMarkA, false);
  }
  UpdateButton(study);
  return true;
}

// The top of the refresh cascade: the connection is reset here once, and the studies and series
// below are called with skipReset.
bool CSLdesktop::RefreshPatient(SLitem* patient) {
  if (typeOf(patient) != OB_TYPE_PATIENT) return false;
  SLconnection* c = patient->GetConnection();
  if (!c) return false;
  if (c->Reset(this) != 0) return false;
  clearChain(patient->GetObject(), 2);
  FetchStudies(patient, false);
  patient->SetBit(SLitem::ChildrenLoaded, true);
  for (SLitem* s = patient->FirstChild(); s; s = s->Next()) {
    if (typeOf(s) != OB_TYPE_STUDY) continue;
    if (s->Has(SLitem::ChildrenLoaded)) RefreshStudy(s, true);
    s->SetBit(SLitem::ExpandMarkA, false);
  }
  UpdateButton(patient);
  return true;
}

void CSLdesktop::Refresh(SLitem* item) {
  switch (typeOf(item)) {
    case OB_TYPE_SERIES:
      RefreshSeries(item, false);
      break;
    case OB_TYPE_PATIENT:
      RefreshPatient(item);
      break;
    case OB_TYPE_STUDY:
      RefreshStudy(item, false);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- show and find
SLitem* CSLdesktop::FindRoot(const OBheader* record) const {
  // Compares record pointers, not keys, so another record object of the same patient is not
  // recognised.
  for (auto* r = static_cast<SLitem*>(tree_.GetFirstItem()); r; r = r->Next())
    if (r->GetObject() == record) return r;
  return nullptr;
}

// Brings a patient into the tree, or refetches one that is there. fetchNewSeries_ holds the
// caller's wish during the expansion and is put back on every return path.
bool CSLdesktop::ShowPatient(_patientOB* patient, bool fetchNewSeries) {
  if (!patient) return false;
  const bool saved = fetchNewSeries_;
  fetchNewSeries_ = fetchNewSeries;
  SLitem* root = FindRoot(SLheader(patient));
  if (root) {
    if (!ExpandPatient(root, true)) {
      fetchNewSeries_ = saved;
      return false;
    }
  } else {
    DBaddRef(patient);
    root = AddItem(nullptr, SLheader(patient), false, true);
    if (!root) {
      fetchNewSeries_ = saved;
      return false;
    }
    ExpandPatient(root, false);
  }
  // A new top-level item was placed by record order, so the sortable pane has to be sorted by its
  // column again.
  RestoreSortColumn();
  tree_.Expand(root, 0);
  root->SetFocus(true);
  TakeModalChoice(root);
  fetchNewSeries_ = saved;
  return true;
}

// Adds the patient and the study where they are missing, expands the study and, with open, opens
// it. A study without a patient record is refused, because the patient item is its parent.
bool CSLdesktop::ShowStudy(_studyOB* studyRecord, bool fetchNewSeries, bool open, bool taggedOnly, int sortIndex,
                           int firstKey) {
  auto* st = studyRecord;
  if (!st || !st->patient) return false;
  const bool saved = fetchNewSeries_;
  fetchNewSeries_ = fetchNewSeries;
  // Restores the flag at every return, after all the expansions that read it.
  struct Restore {
    bool& f;
    bool v;
    ~Restore() { f = v; }
  } restore{fetchNewSeries_, saved};
  bool patientNew = false;
  SLitem* root = FindRoot(SLheader(st->patient));
  if (!root) {
    DBaddRef(st->patient);
    root = AddItem(nullptr, SLheader(st->patient), false, true);
    if (!root) return false;
    // The patient counts as loaded although only this one study is placed under it, so a plain
    // expansion does not fetch the others; RefreshPatient or an expansion with refetch does.
    root->SetBit(SLitem::ChildrenLoaded, true);
    patientNew = true;
  }
  root->OpenRows();
  SLitem* study = nullptr;
  for (SLitem* c = root->FirstChild(); c; c = c->Next())
    if (c->GetObject() == SLheader(studyRecord)) study = c;
  const bool found = study != nullptr;
  if (!study) {
    DBaddRef(studyRecord);
    study = AddItem(root, SLheader(studyRecord), false, true);
    if (!study) return false;
  }
  // A study that was already in the tree is refetched and merged; one just added gets the normal
  // first fetch.
  bool ok = ExpandStudy(study, found);
  RestoreSortColumn();
  if (ok) {
    // All rows of the lower pane are collapsed first, so the study expanded next is the one that
    // stands open.
    tree_.CollapseAllRows(1);
    tree_.Expand(study, 0);
    tree_.EnsureVisible(root);
    tree_.EnsureVisible(study);
    study->SetFocus(true);
    TakeModalChoice(study);
    if (open) {
      // Both values must be set before OpenStudy, which copies them to each series.
      study->firstKey = firstKey;
      study->sortIndex = sortIndex;
      OpenStudy(study, taggedOnly);
    }
  }
  if (patientNew && capability(root->GetConnection(), 21)) return FetchStudies(root, false);
  return ok;
}

SLitem* CSLdesktop::FindItemByNumber(int32_t number) const {
  for (auto* r = static_cast<SLitem*>(tree_.GetFirstItem()); r; r = r->Next())
    if (SLitem* f = r->FindByItemNumber(number)) return f;
  return nullptr;
}

// Opens the patient at the top first, then the item itself, where alone selects ExpandOnly in
// place of Expand. A null item does nothing.
void CSLdesktop::Reveal(SLitem* item, bool alone) {
  SLitem* patient = item;
  while (patient && patient->Parent()) patient = patient->Parent();
  if (patient && !patient->IsOpen()) {
    tree_.Expand(patient, 0);
    tree_.EnsureVisible(patient);
  }
  if (item != patient) {
    if (alone)
      tree_.ExpandOnly(item);
    else
      tree_.Expand(item, 0);
  }
}

bool CSLdesktop::RevealItemByNumber(int32_t number) {
  SLitem* item = FindItemByNumber(number);
  if (!item) return false;
  Reveal(item, true);
  return true;
}

// Connection 30000 searches under every patient. Any other number is compared as a 16 bit value
// with that of the patient record, and top items without a record are then skipped.
SLitem* CSLdesktop::FindImageByPath(const char* path, int32_t connectionId) {
  for (auto* r = static_cast<SLitem*>(tree_.GetFirstItem()); r; r = r->Next()) {
    if (connectionId != 30000 &&
        (!r->GetObject() || H(r->GetObject())->connectionId != int16_t(connectionId)))
      continue;
    if (SLitem* f = r->FindImageByFilePath(path)) {
      Reveal(f, false);
      return f;
    }
  }
  return nullptr;
}

// With a start item the search begins at the patient after the one that contains it. Passing the
// previous hit as start thus steps through the tree with at most one hit per patient; null starts
// at the top.
SLitem* CSLdesktop::FindByUID(const char* uid, int32_t type, SLitem* start, bool reveal) {
  SLitem* root = static_cast<SLitem*>(tree_.GetFirstItem());
  if (start) {
    SLitem* p = start;
    while (p->Parent()) p = p->Parent();
    root = p->Next();
  }
  for (; root; root = root->Next())
    if (SLitem* f = root->FindByUID(uid, type)) {
      if (reveal) Reveal(f, true);
      return f;
    }
  return nullptr;
}

// Continues after start in the same way as FindByUID.
SLitem* CSLdesktop::FindByQuery(const SLquery& query, SLitem* start, bool reveal) {
  SLitem* root = static_cast<SLitem*>(tree_.GetFirstItem());
  if (start) {
    SLitem* p = start;
    while (p->Parent()) p = p->Parent();
    root = p->Next();
  }
  for (; root; root = root->Next())
    if (SLitem* f = root->FindByQuery(query)) {
      if (reveal) Reveal(f, true);
      return f;
    }
  return nullptr;
}

// Limits the search to patients of one connection; a null connection searches them all.
SLitem* CSLdesktop::FindByQueryInConnection(const SLquery& query, SLconnection* connection, bool reveal) {
  if (!connection) return FindByQuery(query, nullptr, reveal);
  for (auto* r = static_cast<SLitem*>(tree_.GetFirstItem()); r; r = r->Next()) {
    if (r->GetConnection() != connection) continue;
    if (SLitem* f = r->FindByQuery(query)) {
      if (reveal) Reveal(f, true);
      return f;
    }
  }
  return nullptr;
}

SLitem* CSLdesktop::FindItemOfRecord(const OBheader* record) const {
  if (!record) return nullptr;
  // The depth bounds the search below each patient: 0 for the patient itself, 1 for studies, 2 for
  // series and texts. Other records may lie deeper and keep 5.
  int depth = 5;
  switch (H(record)->type) {
    case OB_TYPE_PATIENT:
      depth = 0;
      break;
    case OB_TYPE_STUDY:
      depth = 1;
      break;
    case OB_TYPE_SERIES:
    case OB_TYPE_TEXT:
      depth = 2;
      break;
    default:
      break;
  }
  for (auto* r = static_cast<SLitem*>(tree_.GetFirstItem()); r; r = r->Next())
    if (SLitem* f = r->FindByObject(record, depth)) return f;
  return nullptr;
}

// The parent is read and the kept pointers to the item are dropped before the deletion; afterwards
// the item must not be touched. The parent's button then reflects whether children remain.
bool CSLdesktop::RemoveItem(SLitem* item) {
  if (!item) return false;
  SLitem* parent = item->Parent();
  if (modalChoice_ == item) modalChoice_ = nullptr;
  lastFetchedSeries_.erase(std::remove(lastFetchedSeries_.begin(), lastFetchedSeries_.end(), item),
                           lastFetchedSeries_.end());
  tree_.DeleteItem(item, true);
  if (parent) UpdateButton(parent);
  return true;
}

// Called after a load or an opening failed. An image counts as shown when it is Marked and not
// Loaded, so setting Loaded takes it out of the count.
void CSLdesktop::RefreshItem(SLitem* item, bool repaintAll) {
  if (!item) return;
  item->SetLoaded(true);
  item->UpdateIcon();
  if (typeOf(item) == OB_TYPE_IMAGE) {
    item->SetBit(SLitem::LoadRequested, false);
    if (SLitem* series = item->Parent()) {
      // The series stays Marked as long as one shown image is left. With one image Marked and
      // another both Marked and Loaded, it does; if only the second remains, the mark goes.
      bool any = false;
      for (SLitem* c = series->FirstChild(); c; c = c->Next())
        if (c->Has(SLitem::Marked) && !c->Has(SLitem::Loaded)) any = true;
      series->SetBit(SLitem::Marked, any);
      series->UpdateIcon();
    }
  }
  if (repaintAll) tree_.InvalidateAll();
}

// The items stay in the tree and keep their children; ExpandPatient makes a patient visible again.
void CSLdesktop::HideConnectionItems(SLconnection* connection) {
  for (auto* r = static_cast<SLitem*>(tree_.GetFirstItem()); r; r = r->Next())
    if (r->GetConnection() == connection) tree_.ShowItem(r, 1, false);
  tree_.InvalidateAll();
}

// Closes the rows of the items at exactly one depth: 0 patients, 1 studies, 2 series and texts.
// Levels above keep their state. Any other type changes no rows, but modalChoice_ is forgotten all
// the same.
void CSLdesktop::CollapseToLevel(int32_t type) {
  modalChoice_ = nullptr;
  int depth = -1;
  if (type == OB_TYPE_SERIES || type == OB_TYPE_TEXT)
    depth = 2;
  else if (type == OB_TYPE_PATIENT)
    depth = 0;
  else if (type == OB_TYPE_STUDY)
    depth = 1;
  if (depth < 0) return;
  std::function<void(SLitem*, int)> walk = [&](SLitem* i, int d) {
    if (d == depth) {
      if (i->IsOpen()) i->CloseRows();
      return;
    }
    for (SLitem* c = i->FirstChild(); c; c = c->Next()) walk(c, d + 1);
  };
  for (auto* r = static_cast<SLitem*>(tree_.GetFirstItem()); r; r = r->Next()) walk(r, 0);
}

// Walks the rows of a pane, so the result is in display order and items without a row are not
// found. Asking for texts leaves out SR documents.
void CSLdesktop::CollectSelected(std::vector<SLitem*>& out, int32_t type, int pane) const {
  out.clear();
  for (int row = 0; row < tree_.GetItemCount(pane); ++row) {
    auto* i = static_cast<SLitem*>(tree_.GetItemData(row, pane));
    if (!i || !i->IsSelected() || !i->GetObject()) continue;
    if (typeOf(i) != type) continue;
    if (type == OB_TYPE_TEXT && OBtextIsSR(i->GetObject())) continue;
    out.push_back(i);
  }
}

void CSLdesktop::CollectSelectedRecords(std::vector<OBheader*>& out, int32_t type, int pane) const {
  std::vector<SLitem*> items;
  CollectSelected(items, type, pane);
  out.clear();
  for (SLitem* i : items) out.push_back(i->GetObject());
}

// A study passes the call on to each of its series, also after a failure. For a series the images
// present in the tree are queued, so they must have been fetched before; types that cannot be
// retrieved succeed without effect.
bool CSLdesktop::Retrieve(SLitem* item) {
  const int32_t t = typeOf(item);
  if (t == OB_TYPE_STUDY) {
    bool ok = true;
    for (SLitem* s = item->FirstChild(); s; s = s->Next())
      if (typeOf(s) == OB_TYPE_SERIES) ok = Retrieve(s) && ok;
    return ok;
  }
  if (t != OB_TYPE_SERIES && t != OB_TYPE_IMAGE) return true;
  SLconnection* c = item->GetConnection();
  if (!c) return false;
  SLitem* series = t == OB_TYPE_SERIES ? item : item->Parent();
  auto* list = new SLqueryRetrieveSeries(series ? SLrecordAs<_seriesOB>(series->GetObject()) : nullptr);
  if (t == OB_TYPE_IMAGE) {
    list->Add(new SLqueryRetrieve(SLrecordAs<_imageOB>(item->GetObject())));
  } else {
    for (SLitem* i = item->FirstChild(); i; i = i->Next())
      if (typeOf(i) == OB_TYPE_IMAGE) list->Add(new SLqueryRetrieve(SLrecordAs<_imageOB>(i->GetObject())));
  }
  c->LoadQueryList(nullptr, list, this, false);
  // Gives up the creator's reference; from the load call on the connection has to hold its own if
  // it needs the list longer.
  list->Release();
  return true;
}

// ---------------------------------------------------------------- sorting
int CSLdesktop::LevelOfSet(const QnUIscrolledTreeHeader* set) const {
  for (int l = 0; l < 7; ++l)
    if (columnSets_[size_t(l)] == set) return l;
  return -1;
}

// A missing set, an unknown column and image columns are ignored. All sort states are cleared
// first, so exactly one column carries a direction when SortRows reads it back from the header.
void CSLdesktop::SetSortColumn(QnUIscrolledTreeHeader* set, int column, int direction) {
  if (!set) return;
  QnUIscrolledTreeHeaderColumn* col = set->GetColumn(column);
  if (!col || col->type == QnUIscrolledTreeHeaderColumn::Image) return;
  WaitCursor wait;
  for (int i = 0; i < set->GetColumnCount(); ++i) set->SetColumnSort(i, 0);
  set->SetColumnSort(column, direction);
  tree_.RefreshColumns();
  SortRows();
}

void CSLdesktop::SortRows() {
  // The sorting always comes from the patient header, the only one whose rows are sorted by
  // column. It is a local variable, so the tree may use the pointer only during SortItems.
  SLsortingParam sorting = SLsortFromHeader(tree_.GetPaneHeader(0));
  tree_.SortItems(
      [](CQnUIscrolledTreeItem* a, CQnUIscrolledTreeItem* b, void* data) {
        return SLcompareByColumn(SLrecordAs<_patientOB>(static_cast<SLitem*>(a)->GetObject()),
                                 SLrecordAs<_patientOB>(static_cast<SLitem*>(b)->GetObject()),
                                 *static_cast<SLsortingParam*>(data));
      },
      &sorting, 0);
}

// Picks the first column that carries a sort state, else the tree column, else column 0, and sorts
// the rows by it. Without the sortable pane nothing happens.
void CSLdesktop::RestoreSortColumn() {
  if (!sortable_) return;
  QnUIscrolledTreeHeader* h = tree_.GetPaneHeader(0);
  if (!h) return;
  int chosen = -1;
  for (int i = 0; i < h->GetColumnCount() && chosen < 0; ++i)
    if (h->GetColumn(i)->sortState == 1 || h->GetColumn(i)->sortState == 2) chosen = i;
  if (chosen < 0) chosen = h->GetTreeColumn() >= 0 ? h->GetTreeColumn() : 0;
  h->SetColumnSort(chosen, 1);
  tree_.RefreshColumns();
  SortRows();
}

// A click on the sorted column reverses it; a click on another column takes over the present
// direction, or ascending if there is none. With column 2 descending, a click on column 4 sorts
// column 4 descending.
void CSLdesktop::HeaderClick(QnUIscrolledTreeHeader* set, int column) {
  if (!set || !set->GetColumn(column)) return;
  int dir = set->GetColumn(column)->sortState;
  if (dir == 1 || dir == 2) {
    dir = dir == 1 ? 2 : 1;
  } else {
    dir = 1;
    for (int i = 0; i < set->GetColumnCount(); ++i)
      if (i != column && (set->GetColumn(i)->sortState == 1 || set->GetColumn(i)->sortState == 2))
        dir = set->GetColumn(i)->sortState;
  }
  SetSortColumn(set, column, dir);
}

int CSLdesktop::RunHeaderMenu(QnUIscrolledTreeHeader* set, int ascending, int descending, QPoint position) {
  SLdesktopPopup popup;
  QPoint global = position;
  if (auto* p = tree_.GetPane(set ? set->GetPane() : 0)) global = p->mapToGlobal(position);
  return popup.HeaderMenu(this, global, ascending, descending);
}

void CSLdesktop::HeaderMenu(QnUIscrolledTreeHeader* set, int column, QPoint position) {
  if (!set) return;
  int dir = set->GetColumn(column) ? set->GetColumn(column)->sortState : 0;
  // -1 tells the menu that sorting does not apply; otherwise 1 marks the direction in force and 0
  // the other. A descending patient column gives asc 0 and desc 1.
  int asc = -1, desc = -1;
  if (sortable_ && set == columnSets_[0]) {
    asc = dir == 1 ? 1 : 0;
    desc = dir == 2 ? 1 : 0;
  }
  const int cmd = RunHeaderMenu(set, asc, desc, position);
  if (cmd == ID_SL_HEADER_COLUMNS) {
    const int level = LevelOfSet(set);
    // Level 6, the other objects, is left out, and so is -1 for a header that is not in
    // columnSets_.
    if (level >= 0 && level <= 5 && SLeditColumns(level, set, this)) tree_.RefreshColumns();
  } else if (cmd == ID_SL_SORT_ASCENDING && dir != 1) {
    SetSortColumn(set, column, 1);
  } else if (cmd == ID_SL_SORT_DESCENDING && dir != 2) {
    SetSortColumn(set, column, 2);
  }
}

// ---------------------------------------------------------------- opening
bool CSLdesktop::IsNotSelecting() const { return host_->ModalWantedType() < 0; }

// Ends the host's modal selection when a selected item of the wanted type is chosen. modalChoice_
// is set before EndModal so that it is there once the modal loop ends. True means the item has
// been used up and must not be opened as well.
bool CSLdesktop::TakeModalChoice(SLitem* item) {
  const int wanted = host_->ModalWantedType();
  if (wanted < 0 || !item || typeOf(item) != wanted || !item->IsSelected()) return false;
  modalChoice_ = item;
  host_->EndModal(1);
  return true;
}

void CSLdesktop::HideUnlessKeptOpen() {
  if (!host_->KeepOpened() && host_->IsWindowVisible()) host_->HideWindow();
}

// Patients are ignored and a modal choice ends the matter. Otherwise the rows flip, and content
// opens depending on the image level: studies at 4, series at 1 or 4, images, reports and notes at
// any level. At level 1 a double click on a study thus only flips its rows.
void CSLdesktop::OnDoubleClick(SLitem* item) {
  if (!item || !item->GetObject()) return;
  const int32_t t = typeOf(item);
  if (t == OB_TYPE_PATIENT || TakeModalChoice(item)) return;
  const int level = host_->ImageLevel();
  const bool saved = fetchNewSeries_;
  // Set before Toggle, so the new series of the study are loaded with their images during the
  // expansion that precedes the opening.
  if (t == OB_TYPE_STUDY && level == 4) fetchNewSeries_ = true;
  if (Toggle(item)) {
    if (t == OB_TYPE_STUDY && level == 4)
      OpenItem(item, false);
    else if (t == OB_TYPE_SERIES && (level == 1 || level == 4))
      OpenItem(item, false);
    else if (t == OB_TYPE_IMAGE || isReport(item) || t == OB_TYPE_KEY_IMAGE_NOTE)
      OpenItem(item, false);
  }
  fetchNewSeries_ = saved;
}

bool CSLdesktop::OpenItem(SLitem* item, bool taggedOnly) {
  switch (typeOf(item)) {
    case OB_TYPE_SERIES: {
      bool ok;
      // A series that was fetched last is opened through OpenSeriesList, any other directly. The
      // memory is cleared afterwards, so it serves one opening.
      if (!lastFetchedSeries_.empty() &&
          std::find(lastFetchedSeries_.begin(), lastFetchedSeries_.end(), item) != lastFetchedSeries_.end())
        ok = OpenSeriesList(lastFetchedSeries_, taggedOnly);
      else
        ok = OpenSeries(item, taggedOnly);
      lastFetchedSeries_.clear();
      return ok;
    }
    case OB_TYPE_TEXT:
      return isReport(item) ? OpenReport(item) : true;
    case OB_TYPE_STUDY:
      return OpenStudy(item, taggedOnly);
    case OB_TYPE_IMAGE:
      return OpenImage(item, taggedOnly);
    case OB_TYPE_KEY_IMAGE_NOTE:
      return OpenKeyImageNote(item);
    default:
      return true;
  }
}

bool CSLdesktop::OpenItems(const std::vector<SLitem*>& items, bool taggedOnly) {
  // Sets LoadRequested on all images that can be opened before the first one is; the answer itself
  // is not needed, as OpenImage checks again.
  for (SLitem* i : items)
    if (typeOf(i) == OB_TYPE_IMAGE) CanQueueImage(i);
  bool ok = true;
  for (SLitem* i : items) ok = OpenItem(i, taggedOnly) && ok;
  return ok;
}

// The list is a copy, so changes to lastFetchedSeries_ during the opening do not disturb the loop.
bool CSLdesktop::OpenSeriesList(std::vector<SLitem*> list, bool taggedOnly) {
  if (list.empty()) return true;
  const int key = list.front()->firstKey;
  int index = list.front()->sortIndex;
  bool ok = true;
  for (SLitem* s : list) {
    s->firstKey = key;
    s->sortIndex = index;
    // -1 means no given place and stays -1 for all. From a start of 4, three series get 4, 5 and
    // 6.
    if (index != -1) ++index;
    ok = OpenSeries(s, taggedOnly) && ok;
  }
  return ok;
}

// Sorts the unopened images into those whose header is there and those to be loaded, opens the
// series, starts the load and finishes what is ready. Refused while the host is in a modal
// selection.
bool CSLdesktop::OpenSeries(SLitem* series, bool taggedOnly) {
  if (typeOf(series) != OB_TYPE_SERIES || !IsNotSelecting()) return false;
  WaitCursor wait;
  if (taggedOnly) return true;
  SLconnection* c = series->GetConnection();
  if (!c) return false;
  // A load of this series is still running; starting another would request the same images twice.
  if (series->GetAttachedList()) {
    if (series->firstKey == -1 && series->sortIndex == -1) HideUnlessKeptOpen();
    return true;
  }
  std::vector<SLitem*> images;
  for (SLitem* i = series->FirstChild(); i; i = i->Next())
    if (typeOf(i) == OB_TYPE_IMAGE && !i->Has(SLitem::Marked) && !i->Has(SLitem::Loaded)) images.push_back(i);
  for (SLitem* i : images) i->SetBit(SLitem::LoadRequested, true);
  auto* list = new SLqueryCompleteSeries(SLrecordAs<_seriesOB>(series->GetObject()));
  std::vector<SLitem*> ready;
  for (SLitem* i : images) {
    // An image with a header needs no load. One with a list of its own is already being loaded by
    // OpenImage and is left to that load.
    if (i->Has(SLitem::HeaderLoaded)) {
      ready.push_back(i);
    } else if (!i->GetAttachedList()) {
      list->Add(new SLqueryCompleteItem(i->GetObject(), i));
      i->SetLoading(true);
    }
  }
  const bool loading = list->GetCount() > 0;
  // The series is opened only when there is something to show. On failure the loading marks are
  // taken back and the list is released, as no answer will come to do so.
  if ((loading || !ready.empty()) && !series->Open()) {
    for (SLitem* i : images) i->SetBit(SLitem::Loading, false);
    list->Release();
    // The files that are missing or unreadable explain it to the user.
    for (SLitem* i : images) {
      char path[4096];
      SLimageFilePath(i->GetObject(), path, sizeof path);
      if (!path[0]) continue;
      // Each entry is the path, the separator \x1f and the reason. Existence is tested before
      // readability, so a missing file is not reported as a permission problem; errno belongs to
      // the access call just before it.
      if (::access(path, F_OK) != 0) unreadable_.push_back(std::string(path) + "\x1f" + "it does not exist");
      else if (::access(path, R_OK) != 0) unreadable_.push_back(std::string(path) + "\x1f" + std::strerror(errno));
    }
    ReportUnreadableFiles();
    return false;
  }
  if (loading) {
    // Attached before the load starts, because the answers can arrive within LoadQueryList and
    // OnItemLoaded looks for the list at the series to see whether it is complete.
    series->SetAttachedList(list);
    series->LockData();
    c->LoadQueryList(this, list, this, false);
    series->UnlockData();
  }
  // From here on the code asks the series for its list: the last answer may already have detached
  // it.
  list->Release();
  for (SLitem* i : ready) FinishImageLoad(i, true);
  if (loading) {
    // The load answered synchronously: the series is finished already unless a result is missing.
    if (series->GetAttachedList()) series->SetLoading(true);
  } else {
    // Nothing to wait for, so the series is finished at once. FinishSeriesLoad comes second
    // because it derives the final Marked bit from the images.
    series->SetMarked(true);
    FinishSeriesLoad(series);
  }
  // With both values at -1 no place was given for the opening, and the window may hide; otherwise
  // it stays.
  if (series->firstKey == -1 && series->sortIndex == -1) HideUnlessKeptOpen();
  series->Close();
  ReportUnreadableFiles();
  return true;
}

// Each series is expanded before it is opened, since OpenSeries sees only images in the tree. The
// study's firstKey goes to every series and sortIndex counts up from series to series unless it is
// -1.
bool CSLdesktop::OpenStudy(SLitem* study, bool taggedOnly) {
  if (typeOf(study) != OB_TYPE_STUDY || !IsNotSelecting()) return false;
  WaitCursor wait;
  bool result = false;
  int index = study->sortIndex;
  for (SLitem* s = study->FirstChild(); s; s = s->Next()) {
    if (typeOf(s) != OB_TYPE_SERIES) continue;
    ExpandItem(s, false);
    s->firstKey = study->firstKey;
    s->sortIndex = index;
    if (index != -1) ++index;
    result = OpenSeries(s, taggedOnly);
  }
  return result;
}

// More than a test: when the image can be opened, its LoadRequested bit is set. Images already
// Marked or Loaded, without a connection or during a modal selection are refused.
bool CSLdesktop::CanQueueImage(SLitem* image) {
  if (typeOf(image) != OB_TYPE_IMAGE || image->Has(SLitem::Loaded) || image->Has(SLitem::Marked) ||
      !image->GetConnection() || !IsNotSelecting())
    return false;
  image->SetBit(SLitem::LoadRequested, true);
  return true;
}

bool CSLdesktop::OpenImage(SLitem* image, bool taggedOnly) {
  WaitCursor wait;
  if (!CanQueueImage(image)) return false;
  SLitem* series = image->Parent();
  // The series window opens where the image was placed (a drop's screen and cell).
  if (series) {
    series->firstKey = image->firstKey;
    series->sortIndex = image->sortIndex;
  }
  // With the header present the image is finished directly. With a list attached its load is under
  // way and nothing is started again; OnItemLoaded will finish it.
  if (image->Has(SLitem::HeaderLoaded) || image->GetAttachedList()) {
    if (!image->GetAttachedList()) {
      if (series && !series->Open()) return false;
      FinishImageLoad(image, true);
    }
  } else {
    auto* list = new SLqueryCompleteSeries(series ? SLrecordAs<_seriesOB>(series->GetObject()) : nullptr);
    // With taggedOnly an untagged image is not requested; the empty list is just released.
    if (OBimageIsTagged(image->GetObject()) || !taggedOnly) {
      if (series && !series->Open()) {
        list->Release();
        return false;
      }
      list->Add(new SLqueryCompleteItem(image->GetObject(), image));
      image->SetLoading(true);
      // The list hangs on the image, not on the series. OnItemLoaded recognises a single load by
      // this and detaches the list again. It must be attached before LoadQueryList, which may
      // answer at once.
      image->SetAttachedList(list);
      if (SLconnection* c = image->GetConnection()) c->LoadQueryList(this, list, this, false);
    }
    list->Release();
  }
  HideUnlessKeptOpen();
  return true;
}

// A report that is already shown counts as success, one that failed earlier as failure. The text
// is loaded once and kept on the item; HeaderLoaded records that it is there.
bool CSLdesktop::OpenReport(SLitem* report) {
  WaitCursor wait;
  if (typeOf(report) != OB_TYPE_TEXT || report->Has(SLitem::Loaded)) return false;
  if (report->Has(SLitem::Marked)) return true;
  SLconnection* c = report->GetConnection();
  if (!c || !IsNotSelecting()) return false;
  if (!report->Has(SLitem::HeaderLoaded)) {
    std::string text;
    if (c->LoadReport(SLrecordAs<_textOB>(report->GetObject()), text, this) != 0) {
      report->UpdateIcon();
      // Sets Loaded, so later calls return false at the start without asking the connection again.
      RefreshItem(report, false);
      return false;
    }
    report->SetBit(SLitem::HeaderLoaded, true);
    report->SetText(text.c_str());
  }
  if (report->GetStatusBits() > 1024) return false;
  bool done = true;
  const bool ok = report->OpenContent(&done);
  // Marked is set in both cases; a failed opening adds Loaded, and the two together mean tried but
  // not shown.
  report->SetMarked(true);
  if (!ok)
    report->SetLoaded(true);
  else if (!done)
    report->CloseRows();
  report->UpdateIcon();
  if (ok) HideUnlessKeptOpen();
  return ok;
}

bool CSLdesktop::OpenKeyImageNote(SLitem* note) {
  WaitCursor wait;
  if (typeOf(note) != OB_TYPE_KEY_IMAGE_NOTE || note->Has(SLitem::Loaded) || note->Has(SLitem::Marked))
    return false;
  SLitem* study = note->Parent();
  SLconnection* c = note->GetConnection();
  if (!study || !c || !IsNotSelecting()) return false;
  if (!note->Has(SLitem::HeaderLoaded)) {
    // The connections of this system cannot load a key object's document: the open ends here.
    return true;
  }
  const std::string studyUid = study->GetUIDText();
  // Collects the references by series, so each series is handled once however many of its images
  // the note names: five references to images of two series give two entries.
  std::map<std::string, std::set<std::string>> refs;
  auto* k = SLrecordAs<_keyImageNoteOB>(note->GetObject());
  for (auto* r = k->references; r; r = nextOf(r)) {
    // A reference without a series or an image UID is skipped, and so is one that names another
    // study. An empty study UID is taken as this study.
    if (!r->seriesInstanceUid[0] || !r->referencedSopInstanceUid[0]) continue;
    if (r->studyInstanceUid[0] && studyUid != r->studyInstanceUid) continue;
    refs[r->seriesInstanceUid].insert(r->referencedSopInstanceUid);
  }
  for (const auto& [uid, images] : refs) {
    SLitem* s = study->FindByUID(uid.c_str(), OB_TYPE_SERIES);
    if (!s) continue;
    ExpandItem(s, false);
    s->firstKey = study->firstKey;
    s->sortIndex = study->sortIndex;
    OpenSeries(s, true);
  }
  return true;
}

// Patients are looked up in the upper pane, all other types in the lower one. Stops at the first
// failure or as soon as an item serves as modal choice; an empty selection returns true.
bool CSLdesktop::OpenLevelItems(int32_t type, int sortIndex, int firstKey) {
  std::vector<SLitem*> items;
  CollectSelected(items, type, type == OB_TYPE_PATIENT ? 0 : 1);
  bool result = true;
  for (SLitem* i : items) {
    // A patient has no content to open, so a patient selection fails here.
    if (!i->GetObject() || typeOf(i) == OB_TYPE_PATIENT) return false;
    if (TakeModalChoice(i)) return true;
    result = Toggle(i);
    if (!result) return false;
    const int32_t t = typeOf(i);
    if (t == OB_TYPE_SERIES || t == OB_TYPE_STUDY || t == OB_TYPE_IMAGE) {
      i->firstKey = firstKey;
      i->sortIndex = sortIndex;
      result = OpenItem(i, false);
      if (!result) return false;
    }
  }
  return result;
}

bool CSLdesktop::OpenSelected() {
  auto* item = static_cast<SLitem*>(tree_.GetSelectedItem());
  // With the keyboard focus outside the panes (the tab bar, the window), the pane used last answers.
  if (!item)
    if (auto* pane = tree_.GetPane(tree_.GetFocusPane())) item = static_cast<SLitem*>(pane->focusItem());
  if (!item || !item->GetObject() || typeOf(item) == OB_TYPE_PATIENT || TakeModalChoice(item)) return false;
  if (!Toggle(item)) return false;
  const int level = host_->ImageLevel();
  const int32_t t = typeOf(item);
  // The same image levels as in OnDoubleClick decide whether a study or series is opened beyond
  // flipping its rows.
  if ((t == OB_TYPE_STUDY && level == 4) || (t == OB_TYPE_SERIES && (level == 1 || level == 4)) ||
      t == OB_TYPE_IMAGE)
    return OpenItem(item, false);
  return true;
}

// Regrouping comes first, so the image is in its final series before OpenContent runs. The flag
// withHeader decides whether content is opened at all.
void CSLdesktop::FinishImageLoad(SLitem* image, bool withHeader) {
  RegroupImage(image, true);
  bool done = true, ok = true;
  if (withHeader) ok = image->OpenContent(&done);
  if (image->Has(SLitem::LocalizerBit)) image->SetMarked(true);
  if (!done) image->CloseRows();
  // RefreshItem sets Loaded and recomputes the mark of the series, which by now may be another
  // group than before the call.
  if (!ok)
    RefreshItem(image, false);
  else
    image->UpdateIcon();
}

// Places an image in a group of its series. Grouped is set even when the image already sits there
// and keeps RegroupImage from handling it again; the first image of a group also becomes its
// current child.
void CSLdesktop::MoveImage(SLitem* target, SLitem* image) {
  if (!target->GetCurrentChild()) target->SetCurrentChild(image);
  target->SetBit(SLitem::Grouped, true);
  image->SetBit(SLitem::Grouped, true);
  image->SetBit(SLitem::ChildrenLoaded, true);
  SLitem* old = image->Parent();
  if (old == target) return;
  // Both states are read before the move: the target takes over whether the old series was open,
  // and a selection lost on the way is restored at the end.
  const bool wasOpen = old && old->IsOpen();
  const bool selected = image->IsSelected();
  int position = 0;
  // Counts the children that do not sort after the image, so it lands behind its equals: among
  // ranks 1, 3, 5 an image of rank 3 gets position 2.
  for (SLitem* c = target->FirstChild(); c && SLcompareRecords(c->GetObject(), image->GetObject()) <= 0;
       c = c->Next())
    ++position;
  tree_.MoveItem(image, target, position, false);
  if (wasOpen)
    target->OpenRows();
  else
    target->CloseRows();
  if (selected && !image->IsSelected()) tree_.Select(image, 0);
}

// Finds the series item an image belongs to when one series is split into groups. Tried in turn:
// its own series, earlier groups, later groups, and last a new item. Groups are sibling items that
// share one record pointer.
void CSLdesktop::RegroupImage(SLitem* image, bool regroup) {
  if (image->Has(SLitem::Grouped) || !image->IsDisplayable()) return;
  SLitem* series = image->Parent();
  if (!series) return;
  // The first image defines its group and can stay where it is.
  if (!series->GetCurrentChild()) {
    series->SetCurrentChild(image);
    return;
  }
  if (series->FitsSeriesGroup(image)) {
    MoveImage(series, image);
    return;
  }
  for (SLitem* s = series->FindPreviousOfSameType(); s; s = s->FindPreviousOfSameType())
    if (s->GetObject() == series->GetObject() && s->FitsSeriesGroup(image)) {
      MoveImage(s, image);
      // With no shown image left in the old series, its window passes on to the group that
      // received the image.
      if (series->CountMarkedImages() == 0 && regroup) s->AttachWindowOf(series);
      return;
    }
  for (SLitem* s = series->FindNextOfSameType(); s; s = s->FindNextOfSameType())
    if (s->GetObject() == series->GetObject() && s->FitsSeriesGroup(image)) {
      MoveImage(s, image);
      if (series->CountMarkedImages() == 0 && regroup) s->AttachWindowOf(series);
      return;
    }
  SLitem* parent = series->Parent();
  // The new item shares the record of the existing series, and AddItem gives up one reference.
  DBaddRef(series->GetObject());
  SLitem* added = AddItem(parent, series->GetObject(), true, true);
  if (!added) return;
  // AddItem put it at the end of the study; it belongs after the last group of this series.
  SLitem* last = series;
  // Groups of a series stand next to each other, so the walk ends at the first sibling with
  // another record. With children A, S, S, C and the new item at the end, last is at index 2 and
  // the item moves to 3.
  for (SLitem* s = series->Next(); s && s->GetObject() == series->GetObject() && s != added; s = s->Next())
    last = s;
  int position = 0;
  for (SLitem* c = parent ? parent->FirstChild() : nullptr; c && c != last; c = c->Next()) ++position;
  if (parent && last->Next() != added) tree_.MoveItem(added, parent, position + 1, true);
  // The new group is filled by moving images only; without this bit, expanding it would fetch the
  // whole series.
  added->SetBit(SLitem::ChildrenLoaded, true);
  if (regroup) added->firstKey = series->firstKey;
  MoveImage(added, image);
  added->UpdateIcon();
  if (regroup) {
    if (series->CountMarkedImages() == 0) added->AttachWindowOf(series);
    series->AddImage(image, added);
    added->Open();
  }
}

// The member is emptied by the swap before the host is called, so each failure is reported once,
// even if the host's message leads to another opening.
void CSLdesktop::ReportUnreadableFiles() {
  if (unreadable_.empty()) return;
  std::vector<std::string> files;
  files.swap(unreadable_);
  if (host_) host_->ReportUnreadableFiles(files);
}

// Detaching the list is what allows the series to be opened again. The Marked bit is then set from
// the images: with 20 images of which 2 failed, 18 count and the series is marked; with none shown
// the mark is cleared.
void CSLdesktop::FinishSeriesLoad(SLitem* series) {
  series->SetBit(SLitem::Loading, false);
  series->SetAttachedList(nullptr);
  int images = 0, counted = 0;
  for (SLitem* i = series->FirstChild(); i; i = i->Next()) {
    if (typeOf(i) != OB_TYPE_IMAGE) continue;
    ++images;
    if (i->Has(SLitem::Marked) && !i->Has(SLitem::Loaded)) ++counted;
  }
  if (images > 0 && counted > 0) {
    series->SetBit(SLitem::Marked, true);
    series->UpdateDocument();
  } else if (counted == 0) {
    series->SetBit(SLitem::Marked, false);
  }
  series->UpdateIcon();
}

// Receives each answer of a load started by OpenSeries or OpenImage. Results of other kinds,
// without an item or whose item has lost its record are ignored.
void CSLdesktop::OnItemLoaded(SLqueryComplete* result) {
  auto* r = dynamic_cast<SLqueryCompleteItem*>(result);
  if (!r || !r->GetItem()) return;
  SLitem* item = r->GetItem();
  if (!item->GetObject()) return;
  // The series that holds the load list of this image: its parent, also when the image moves to
  // another group of the series below.
  SLitem* series = item->Parent();
  item->SetLoading(false);
  // Two kinds of failure lead here. A failed query ends below without a header, while a query that
  // ran but returned a nonzero result goes on and is taken out of the series.
  if (r->IsFailed() || r->GetResult() != 0) {
    // Named to the user once the opening is over: the file and why it could not be read.
    char path[4096];
    SLimageFilePath(item->GetObject(), path, sizeof path);
    std::string reason;
    // The most concrete reason wins: no path, missing file, no permission, the connection's own
    // error text, and only then the general sentence.
    if (!path[0]) reason = "no file is recorded for it";
    else if (::access(path, F_OK) != 0) reason = "it does not exist";
    else if (::access(path, R_OK) != 0) reason = std::strerror(errno);
    else if (SLconnection* c = item->GetConnection(); c && !c->GetLastErrorText().isEmpty())
      reason = c->GetLastErrorText().toStdString();
    else reason = "it is not an image file the viewer can read";
    unreadable_.push_back(std::string(path[0] ? path : "?") + "\x1f" + reason);
  }
  auto finishSeries = [&] {
    // Runs at most once, for the series remembered above. It finishes only when the whole list is
    // complete, so of ten images the tenth answer triggers it, whatever the order.
    for (SLitem* s = series; s; s = nullptr) {
      SLqueryCompleteList* list = s->GetAttachedList();
      if (list && list->IsComplete()) FinishSeriesLoad(s);
    }
  };
  if (r->IsFailed()) {
    // An image with its own list was opened alone; its list is detached and no series list is
    // waiting for it.
    if (item->GetAttachedList()) {
      item->SetAttachedList(nullptr);
      return;
    }
    finishSeries();
    return;
  }
  item->SetBit(SLitem::HeaderLoaded, true);
  if (item->GetStatusBits() <= 1024) {
    if (DCcontext* header = r->TakeHeader()) {
      // The pixel data is removed before the header is kept on the item, so many loaded items do
      // not hold their pixels through it.
      DCdeleteElement(header, DC_TAG_PIXEL_DATA);
      item->SetHeader(header);
    }
    if (r->GetResult() != 0) {
      RefreshItem(item, false);
      if (series) series->RemoveImage(item);
    } else {
      FinishImageLoad(item, r->GetWithHeader());
    }
    if (item->GetAttachedList()) {
      item->SetAttachedList(nullptr);
      return;
    }
  }
  finishSeries();
}

// Refreshes first, so the opening works with the images the connection lists now. The result is 0
// in every case, also when no series has this number.
intptr_t CSLdesktop::RestoreAndDisplaySeries(bool taggedOnly, int32_t itemNumber) {
  SLitem* item = FindItemByNumber(itemNumber);
  if (!item || typeOf(item) != OB_TYPE_SERIES) return 0;
  RefreshSeries(item, false);
  OpenSeries(item, taggedOnly);
  return 0;
}

// ---------------------------------------------------------------- facade
int CSLdesktop::OpenByFacade(SLitem* item, bool taggedOnly) {
  // The item is expanded before it is opened, because opening works on the children in the tree.
  // The facade calls answer 0 for success and -1 for failure.
  bool stop = false;
  if (!ExpandItems({item}, &stop)) return -1;
  if (stop) return 0;
  return OpenItem(item, taggedOnly) ? 0 : -1;
}

int CSLdesktop::OpenListByFacade(const std::vector<SLitem*>& items, bool taggedOnly) {
  bool stop = false;
  // The result of the expansion is not used here: what could not be expanded does not stop the
  // rest, and only the opening decides the answer.
  ExpandItems(items, &stop);
  return OpenItems(items, taggedOnly) ? 0 : -1;
}

int CSLdesktop::SelectByFacade(SLitem* item) { return ExpandItem(item, false) ? 0 : -1; }

// The whole subtree is loaded first, since Retrieve would otherwise miss images that have not been
// listed yet.
int CSLdesktop::RetrieveByFacade(SLitem* item) {
  if (!ExpandSubtree(item)) return -1;
  return Retrieve(item) ? 0 : -1;
}
