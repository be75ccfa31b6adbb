/*
 * Keeps a tree of items and mirrors the part on view as flat row lists in the panes. LinkItem
 * hangs items under root_ or a parent; InsertRowAt gives an item its row and RemoveRow or a clear
 * of the pane takes it away, and the item's row_, rowPane_ and HasRow bit must agree with the
 * pane's list. Opening an item puts its children's rows below it or, for a split item, into the
 * next pane. Selecting carries up to the parents and deselecting down to the children. Create must
 * run before items can get rows.
 */
#include "QnUIscrolledTree.h"

#include <QFont>
#include <QHeaderView>
#include <QVariant>
#include <QWidget>
#include <algorithm>

#include "QnUIscrolledTreeListCtrl.h"
#include "QnUItreeImageList.h"
#include "TitleTip.h"

// ---- Items ----

CQnUIscrolledTreeItem::CQnUIscrolledTreeItem() = default;
CQnUIscrolledTreeItem::~CQnUIscrolledTreeItem() {
  // An item released by someone else while the tree still shows it takes its row and its marks along.
  if (tree_) tree_->ItemDestroyed(this);
}

int CQnUIscrolledTreeItem::GetColumnText(int textColumn, QString& text) {
  if (textColumn != 0) return 0;
  text = QStringLiteral("No Comment Text");
  return 1;
}

int CQnUIscrolledTreeItem::GetColumnImage(int) { return -1; }

bool CQnUIscrolledTreeItem::Init(CQnUIscrolledTree* tree, CQnUIscrolledTreeItem* parent, int image,
                                 QnUIscrolledTreeHeader* header, uintptr_t value) {
  // Top items have depth 0. The depth is tested before tree_ is set, so a refused item is not tied
  // to this tree.
  const int depth = parent ? parent->depth_ + 1 : 0;
  if (depth > kMaxDepth) return false;
  tree_ = tree;
  // Only the low 16 bits are kept, as a signed number: 65535 is stored as -1.
  image_ = int16_t(image & 0xFFFF);
  header_ = header;
  value_ = value;
  depth_ = int16_t(depth);
  return true;
}

// More than a getter: InsertItemRow can add a row under an item whose OpenBit is clear, so a first
// child with a row counts as open and the bit is set to match.
bool CQnUIscrolledTreeItem::IsOpen() {
  if (state_ & OpenBit) return true;
  auto* first = GetFirstChildItem();
  if (first && first->HasRowBit()) {
    state_ |= OpenBit;
    return true;
  }
  return false;
}

// Either way the pane gets the keyboard focus. Turning the focus off clears the pane's focus item
// only when it is this one, so another item keeps its mark. Without a row nothing happens.
void CQnUIscrolledTreeItem::SetFocus(bool on) {
  if (!tree_ || !row_) return;
  CQnUIscrolledTreeListCtrl* pane = tree_->GetPane(rowPane_);
  if (!pane) return;
  pane->setFocus(Qt::OtherFocusReason);
  if (on)
    pane->setFocusItem(this);
  else if (pane->focusItem() == this)
    pane->setFocusItem(nullptr);
}

// Grows the cache on demand: asking an empty cache for column 3 makes four cells. The column must
// not be negative.
CQnUIscrolledTreeItem::CellCache& CQnUIscrolledTreeItem::cellCache(int textColumn) {
  if (textColumn >= int(cells_.size())) cells_.resize(size_t(textColumn) + 1);
  return cells_[size_t(textColumn)];
}

// ---- Tree ----

CQnUIscrolledTree::CQnUIscrolledTree() { multiSelect_.fill(true); }

CQnUIscrolledTree::~CQnUIscrolledTree() {
  // The items go while the panes still exist, because dropping their rows works on the panes.
  DeleteAllItems();
  for (auto*& p : panes_) {
    if (!p) continue;
    CQnUIscrolledTreeListCtrl* pane = p;
    // The slot is cleared before the delete, so a PaneDestroyed call for this pane matches no slot
    // and starts no second round of deleting.
    p = nullptr;
    delete pane;
  }
}

namespace {
// Searches the descendants at every depth, and answers null without a parent or a match.
QWidget* findControl(QWidget* parent, int id) {
  if (!parent) return nullptr;
  for (QWidget* w : parent->findChildren<QWidget*>()) {
    const QVariant v = w->property("qnCtrlId");
    if (v.isValid() && v.toInt() == id) return w;
  }
  return nullptr;
}
}  // namespace

// Each id names a placeholder control below its parent. The new pane takes over the control's
// parent and geometry, and the control is hidden. The answer is 1 only when each pane found its
// placeholder.
int CQnUIscrolledTree::Create(int id0, QWidget* parent0, int id1, QWidget* parent1, uint32_t style) {
  style_ = style;
  CQnUIscrolledTreeListCtrl::buttonImages();
  const int ids[kPanes] = {id0, id1};
  QWidget* parents[kPanes] = {parent0, parent1};
  int result = 0;
  for (int i = 0; i < kPanes; ++i) {
    QWidget* ctrl = findControl(parents[i], ids[i]);
    if (!ctrl) {
      // Pane 0 alone stays usable when pane 1 has no place; the answer still tells the failure.
      result = 0;
      break;
    }
    delete panes_[size_t(i)];
    auto* pane = new CQnUIscrolledTreeListCtrl(this, i, ctrl->parentWidget());
    pane->setGeometry(ctrl->geometry());
    pane->setRowMargin(rowMargin_);
    pane->setProperty("qnTreePane", i);
    ctrl->hide();
    pane->show();
    panes_[size_t(i)] = pane;
    EmptyPane(i);
    result = 1;
  }
  paneCount_ = kPanes;
  return result;
}

void CQnUIscrolledTree::SetItemFactory(QnUIscrolledTreeItemFactory* factory) {
  // Null goes back to the built-in factory, so CreateItem can use factory_ without a test.
  factory_ = factory ? factory : &builtinFactory_;
}

void CQnUIscrolledTree::SetFont(const QFont* font) {
  for (auto* p : panes_)
    if (p) p->setFont(font ? *font : QFont());
}

void CQnUIscrolledTree::ShowHeaders(bool show, bool noBorderSelect) {
  for (auto* p : panes_)
    if (p) p->setHeadersShown(show);
}

QnUIscrolledTreeHeader* CQnUIscrolledTree::AddHeader(int pane) {
  if (pane < 0 || pane >= kPanes || !panes_[size_t(pane)]) return nullptr;
  return panes_[size_t(pane)]->headers().Add(pane);
}

void CQnUIscrolledTree::RefreshColumns() {
  for (auto* p : panes_)
    if (p) p->refreshColumns(true);
}

void CQnUIscrolledTree::SetMultiSelect(int depth, bool allowed) {
  // Counts from the next selection on; items already selected at this depth stay selected.
  if (depth >= 0 && depth < 32) multiSelect_[size_t(depth)] = allowed;
}

bool CQnUIscrolledTree::GetMultiSelect(int depth) const {
  return depth >= 0 && depth < 32 ? multiSelect_[size_t(depth)] : true;
}

// LinkItem uses this for positions -2 and -3. Items already in the tree are not sorted again.
void CQnUIscrolledTree::SetCompareFunction(QnUIscrolledTreeCompare fn, void* data) {
  compare_ = fn;
  compareData_ = data;
}

void CQnUIscrolledTree::ShowButtons(bool on, int pane) {
  if (auto* p = GetPane(pane)) p->setShowButtons(on);
}

void CQnUIscrolledTree::SetCallback(int event, QnUIscrolledTreeCallback fn, void* context) {
  // A bad event number is ignored. A null function switches the event off, since Notify tests for
  // it.
  if (event < 0 || event >= kQnUIscrolledTreeEventCount) return;
  callbacks_[size_t(event)] = {fn, context};
}

void CQnUIscrolledTree::Notify(QnUIscrolledTreeEvent event, CQnUIscrolledTreeItem* item, QPoint point,
                               QnUIscrolledTreeHeader* header, int column, intptr_t state) {
  const Callback& cb = callbacks_[size_t(event)];
  if (!cb.fn) return;
  QnUIscrolledTreeNotify n;
  n.event = int32_t(event);
  n.tree = this;
  n.item = item;
  n.state = state;
  n.x = point.x();
  n.y = point.y();
  n.header = header;
  n.column = column;
  cb.fn(this, cb.context, n);
}

// ---- Panes and rows ----

CQnUIscrolledTreeListCtrl* CQnUIscrolledTree::GetPane(int index) const {
  return index >= 0 && index < kPanes ? panes_[size_t(index)] : nullptr;
}

// The pane where the item's row belongs, while rowPane_ tells where an existing row is. An item
// without a header belongs to pane 0, and the clamp makes the result a valid slot number.
int CQnUIscrolledTree::PaneOf(const CQnUIscrolledTreeItem* item) const {
  const int p = item && item->header_ ? item->header_->GetPane() : 0;
  return std::clamp(p, 0, kPanes - 1);
}

int CQnUIscrolledTree::RowOf(const CQnUIscrolledTreeItem* item) const {
  if (!item || !item->row_) return -1;
  auto* pane = GetPane(item->rowPane_);
  return pane ? pane->rows().indexOf(item->row_) : -1;
}

// With splitLevel_ 1, the items of pane 0 are split items: their children are shown in pane 1 and
// not beneath them. A level below 1 or from kPanes up means no split.
bool CQnUIscrolledTree::IsSplitItem(const CQnUIscrolledTreeItem* item) const {
  return splitLevel_ >= 1 && splitLevel_ < kPanes && PaneOf(item) == splitLevel_ - 1;
}

int CQnUIscrolledTree::NextPane(const CQnUIscrolledTreeItem* item) const { return PaneOf(item) + 1; }

// While the tree is split, only the last pane qualifies; otherwise each pane does.
bool CQnUIscrolledTree::RangeSelectionPane(int pane) const {
  const bool split = splitLevel_ >= 1 && splitLevel_ < kPanes;
  return !split || pane == kPanes - 1;
}

// Refuses an item that is hidden or already has a row, which holds each item to one row over all
// panes.
bool CQnUIscrolledTree::InsertRowAt(int pane, int row, CQnUIscrolledTreeItem* item) {
  auto* p = GetPane(pane);
  if (!p || !item->IsShown() || item->row_) return false;
  item->row_ = p->rows().insert(row, item);
  item->rowPane_ = int8_t(pane);
  item->state_ |= CQnUIscrolledTreeItem::HasRow;
  p->rowsChanged();
  return true;
}

void CQnUIscrolledTree::RemoveRow(CQnUIscrolledTreeItem* item) {
  if (!item->row_) {
    item->state_ &= ~CQnUIscrolledTreeItem::HasRow;
    return;
  }
  auto* p = GetPane(item->rowPane_);
  if (p) {
    // The pane is told while the row still exists; after the erase the node is gone.
    p->itemRemoved(item);
    p->rows().erase(item->row_);
    p->rowsChanged();
  }
  item->row_ = nullptr;
  item->state_ &= ~CQnUIscrolledTreeItem::HasRow;
}

// The last row of the block an item heads: its row and the rows of its descendants below it.
int CQnUIscrolledTree::BlockEnd(CQnUIscrolledTreeItem* item) const {
  const int pane = item->rowPane_;
  CQnUIscrolledTreeItem* last = item;
  for (;;) {
    // Steps down through the last child with a row in this pane, passing over those without one.
    // With the item at row 4, children at 5 and 6 and a grandchild at 7, the answer is 7, and the
    // next sibling goes to row 8.
    CQnUIscrolledTreeItem* c = static_cast<CQnUIscrolledTreeItem*>(last->getLastChild());
    while (c && !(c->row_ && c->rowPane_ == pane)) c = c->GetPreviousItem();
    if (!c) break;
    last = c;
  }
  const int end = RowOf(last);
  const int start = RowOf(item);
  return std::max(end, start);
}

// Works out the row from the tree: behind the whole block of the nearest earlier sibling in the
// same pane, else right under the parent, else at the top of the pane.
void CQnUIscrolledTree::InsertItemRow(CQnUIscrolledTreeItem* item) {
  if (!item->IsShown() || item->row_) return;
  const int pane = PaneOf(item);
  CQnUIscrolledTreeItem* prev = item->GetPreviousItem();
  while (prev && !(prev->row_ && prev->rowPane_ == pane)) prev = prev->GetPreviousItem();
  if (prev) {
    InsertRowAt(pane, BlockEnd(prev) + 1, item);
    return;
  }
  CQnUIscrolledTreeItem* parent = item->GetParentItem();
  if (!parent) {
    InsertRowAt(pane, 0, item);
    return;
  }
  // Below a parent without a row the item gets none either; InsertChildRows can add it when the
  // parent is opened on view.
  if (!parent->row_) return;
  if (parent->rowPane_ == pane) {
    InsertRowAt(pane, RowOf(parent) + 1, item);
  } else if (!IsSplitItem(parent) || parent == splitOwner_) {
    // The split pane shows the children of one item only.
    InsertRowAt(pane, 0, item);
  }
}

// Answers the number of rows added, nested ones included. Called with row 5 for two children, the
// first open with three children of its own, it fills 5, then 6 to 8, then 9, and answers 5.
int CQnUIscrolledTree::InsertChildRows(CQnUIscrolledTreeItem* item, int pane, int row) {
  int count = 0;
  for (auto* c = item->GetFirstChildItem(); c; c = c->GetNextItem()) {
    if (!c->IsShown() || c->row_) continue;
    if (!InsertRowAt(pane, row + count, c)) continue;
    ++count;
    if (c->state_ & CQnUIscrolledTreeItem::OpenBit) count += InsertChildRows(c, pane, row + count);
  }
  return count;
}

// Goes by the tree and not by row numbers, so it also reaches rows in another pane. The OpenBit of
// nested items is kept, which lets InsertChildRows bring them back open later.
void CQnUIscrolledTree::RemoveRowsBelow(CQnUIscrolledTreeItem* item) {
  for (auto* c = item->GetFirstChildItem(); c; c = c->GetNextItem()) {
    if ((c->state_ & CQnUIscrolledTreeItem::OpenBit) || c->row_) RemoveRowsBelow(c);
    RemoveRow(c);
  }
}

// The items stay in the tree, but each must lose row_ and HasRow along with its row, or
// InsertRowAt would refuse it from then on.
void CQnUIscrolledTree::EmptyPane(int pane) {
  auto* p = GetPane(pane);
  if (!p) return;
  p->setFocusItem(nullptr);
  p->rows().clear([](CQnUIscrolledTreeItem* it) {
    it->row_ = nullptr;
    it->state_ &= ~CQnUIscrolledTreeItem::HasRow;
  });
  if (splitOwner_ && pane == NextPane(splitOwner_)) splitOwner_ = nullptr;
  p->rowsChanged();
  p->applyHeader(p->headers().GetFirst());
}

void CQnUIscrolledTree::FillSplitPane(CQnUIscrolledTreeItem* item) {
  const int next = NextPane(item);
  EmptyPane(next);
  // Set after EmptyPane, which clears the owner of the pane it empties.
  splitOwner_ = item;
  InsertChildRows(item, next, 0);
}

void CQnUIscrolledTree::RedrawItem(CQnUIscrolledTreeItem* item) {
  if (!item->row_) return;
  if (auto* p = GetPane(item->rowPane_)) p->repaintRows();
}

void CQnUIscrolledTree::RepaintAll() {
  for (auto* p : panes_)
    if (p) p->repaintRows();
}

// ---- Items ----

bool CQnUIscrolledTree::LinkItem(CQnUIscrolledTreeItem* item, CQnUIscrolledTreeItem* parent, int position) {
  BAtree* container = parent ? static_cast<BAtree*>(parent) : &root_;
  const bool setParent = parent != nullptr;
  // Position -2 sorts upwards and -3 downwards, and an equal item goes behind those already there:
  // a new 20 among 10, 20, 30 at -2 passes 10 and 20 and is put before 30. Without a compare
  // function, and for the other negative positions, the item is appended.
  if (position == -2 || position == -3) {
    if (compare_) {
      for (auto* s = static_cast<CQnUIscrolledTreeItem*>(container->getFirstChild()); s;
           s = s->GetNextItem()) {
        const int c = compare_(s, item, compareData_);
        if ((position == -2 && c > 0) || (position == -3 && c < 0))
          return container->insertBefore(s, item, setParent);
      }
    }
    return container->appendChild(item, setParent);
  }
  if (position < 0) return container->appendChild(item, setParent);
  return container->insertChild(item, position, setParent);
}

CQnUIscrolledTreeItem* CQnUIscrolledTree::CreateItem(CQnUIscrolledTreeItem* parent, int position, int image,
                                                     QnUIscrolledTreeHeader* header, uintptr_t value,
                                                     bool insertRow) {
  CQnUIscrolledTreeItem* item = factory_->CreateItem();
  if (!item) return nullptr;
  // An item that is too deep or cannot be linked is released here, and the caller gets null.
  if (!item->Init(this, parent, image, header, value) || !LinkItem(item, parent, position)) {
    item->release();
    return nullptr;
  }
  if (insertRow) {
    if (!parent && position == -1)
      InsertRowAt(PaneOf(item), GetItemCount(PaneOf(item)), item);
    else
      InsertItemRow(item);
  }
  return item;
}

// Drops the plain pointers kept for the last selection, the range anchors and the split owner,
// which would dangle once the item is gone.
void CQnUIscrolledTree::Forget(CQnUIscrolledTreeItem* item) {
  if (item->depth_ >= 0 && item->depth_ < 32 && lastSelected_[size_t(item->depth_)] == item)
    lastSelected_[size_t(item->depth_)] = nullptr;
  for (int i = 0; i < kPanes; ++i)
    if (anchor_[size_t(i)] == item) anchor_[size_t(i)] = nullptr;
  if (splitOwner_ == item) splitOwner_ = nullptr;
}

void CQnUIscrolledTree::ItemDestroyed(CQnUIscrolledTreeItem* item) {
  Forget(item);
  RemoveRow(item);
  for (int i = 0; i < kPanes; ++i)
    if (auto* p = GetPane(i)) p->itemRemoved(item);
}

void CQnUIscrolledTree::DeleteItemRec(CQnUIscrolledTreeItem* item, bool removeRows) {
  while (auto* c = item->GetFirstChildItem()) DeleteItemRec(c, removeRows);
  // Sent while the item still has its parent and siblings; its own children have already been
  // deleted and have sent their events.
  Notify(QnUIscrolledTreeEvent::Deleting, item);
  Forget(item);
  item->detach();
  // A row never outlives its item, whatever the caller asked.
  RemoveRow(item);
  // Cleared before the release, so the destructor does not call ItemDestroyed. If someone else
  // holds a reference, the item lives on outside the tree, and DeleteItem ignores it.
  item->tree_ = nullptr;
  item->release();
}

void CQnUIscrolledTree::DeleteItem(CQnUIscrolledTreeItem* item, bool removeRows) {
  if (!item || item->tree_ != this) return;
  DeleteItemRec(item, removeRows);
}

void CQnUIscrolledTree::DeleteAllItems() {
  // The Deleting events run the callback, which may call in here again; the flag makes such an
  // inner call do nothing.
  if (deletingAll_) return;
  deletingAll_ = true;
  // Rows go first, so deleting the items touches no row.
  for (int i = 0; i < kPanes; ++i) {
    if (auto* p = GetPane(i)) {
      p->setFocusItem(nullptr);
      p->rows().clear([](CQnUIscrolledTreeItem* it) {
        it->row_ = nullptr;
        it->state_ &= ~CQnUIscrolledTreeItem::HasRow;
      });
    }
  }
  while (auto* top = static_cast<CQnUIscrolledTreeItem*>(root_.getFirstChild())) DeleteItemRec(top, false);
  splitOwner_ = nullptr;
  lastSelected_.fill(nullptr);
  for (int i = 0; i < kPanes; ++i) EmptyPane(i);
  anchor_.fill(nullptr);
  anchorRow_.fill(0);
  deletingAll_ = false;
}

void CQnUIscrolledTree::PaneDestroyed(CQnUIscrolledTreeListCtrl* pane) {
  for (auto*& p : panes_) {
    if (p != pane) continue;
    // Losing one pane deletes the items of the whole tree. This happens while the slot is still
    // set, so that GetPane can reach the rows; the slot is cleared last.
    DeleteAllItems();
    pane->rows().clear([](CQnUIscrolledTreeItem* it) {
      it->row_ = nullptr;
      it->state_ &= ~CQnUIscrolledTreeItem::HasRow;
    });
    p = nullptr;
  }
}

// 0 for an item without children, 2 when the deepest descendant is a grandchild.
int CQnUIscrolledTree::SubtreeHeight(const CQnUIscrolledTreeItem* item) {
  int h = 0;
  for (auto* c = item->GetFirstChildItem(); c; c = c->GetNextItem()) h = std::max(h, 1 + SubtreeHeight(c));
  return h;
}

void CQnUIscrolledTree::UpdateDepths(CQnUIscrolledTreeItem* item, int depth) {
  // lastSelected_ is indexed by depth, so the item must leave the slot of its old depth before the
  // depth changes.
  if (item->depth_ < 32 && lastSelected_[size_t(item->depth_)] == item)
    lastSelected_[size_t(item->depth_)] = nullptr;
  item->depth_ = int16_t(depth);
  for (auto* c = item->GetFirstChildItem(); c; c = c->GetNextItem()) UpdateDepths(c, depth + 1);
}

bool CQnUIscrolledTree::MoveItem(CQnUIscrolledTreeItem* item, CQnUIscrolledTreeItem* newParent, int position,
                                 bool insertRow) {
  if (!item || item->tree_ != this) return false;
  // Putting an item below itself or one of its descendants would close the tree into a loop.
  if (newParent && (newParent == item || item->isDescendant(newParent))) return false;
  const int depth = newParent ? newParent->depth_ + 1 : 0;
  // The deepest descendant has to fit too: an item of height 2 moved to depth 3 brings it to depth
  // 5.
  if (depth + SubtreeHeight(item) > CQnUIscrolledTreeItem::kMaxDepth) return false;
  // The old rows go before the item is linked anew, because the insert functions skip an item that
  // still has a row.
  RemoveRowsBelow(item);
  RemoveRow(item);
  if (splitOwner_ == item) EmptyPane(NextPane(item));
  // The extra reference keeps the item alive between leaving the old place and entering the new
  // one.
  item->retain();
  item->detach();
  const bool linked = LinkItem(item, newParent, position);
  item->release();
  if (!linked) return false;
  UpdateDepths(item, depth);
  if (insertRow) {
    if (!newParent && position == -1)
      InsertRowAt(PaneOf(item), GetItemCount(PaneOf(item)), item);
    else
      InsertItemRow(item);
    // An open item keeps showing its children where it lands.
    if (item->row_ && (item->state_ & CQnUIscrolledTreeItem::OpenBit) && !IsSplitItem(item))
      InsertChildRows(item, item->rowPane_, RowOf(item) + 1);
  }
  RepaintAll();
  return true;
}

// Without a row the item is only marked open and the answer is -1; its children get rows when
// InsertChildRows reaches it. Opening an item that is open and has a row answers 0 and changes
// nothing.
int CQnUIscrolledTree::OpenItem(CQnUIscrolledTreeItem* item) {
  if (!item) return -1;
  if (item->IsOpen()) return item->row_ ? 0 : -1;
  item->state_ |= CQnUIscrolledTreeItem::OpenBit;
  if (!item->row_) return -1;
  if (IsSplitItem(item))
    FillSplitPane(item);
  else
    InsertChildRows(item, item->rowPane_, RowOf(item) + 1);
  RedrawItem(item);
  return 0;
}

// Answers 0 also when there is nothing to close, and -1 when the item has no row and only its bit
// was cleared.
int CQnUIscrolledTree::CloseItem(CQnUIscrolledTreeItem* item) {
  if (!item || !item->IsOpen()) return 0;
  item->state_ &= ~CQnUIscrolledTreeItem::OpenBit;
  if (!item->row_) return -1;
  RemoveRowsBelow(item);
  if (IsSplitItem(item) && splitOwner_ == item) EmptyPane(NextPane(item));
  if (item->IsSelected())
    if (auto* p = GetPane(item->rowPane_)) p->applyHeader(item->header_);
  RedrawItem(item);
  return 0;
}

int CQnUIscrolledTree::Expand(CQnUIscrolledTreeItem* item, int code) {
  if (!item) return -1;
  // Code 2 toggles by becoming 1 for an open item and 0 for a closed one. Then 0 opens and any
  // other code closes.
  if (code == 2) code = item->IsOpen() ? 1 : 0;
  return code == 0 ? OpenItem(item) : CloseItem(item);
}

// Closes the open siblings first, top items counting as siblings of each other, then opens the
// item and gives the answer of OpenItem.
int CQnUIscrolledTree::ExpandOnly(CQnUIscrolledTreeItem* item) {
  if (!item) return -1;
  BAtree* container = item->getContainer();
  for (auto* s = container ? static_cast<CQnUIscrolledTreeItem*>(container->getFirstChild()) : nullptr; s;
       s = s->GetNextItem())
    if (s != item && s->IsOpen()) CloseItem(s);
  return OpenItem(item);
}

void CQnUIscrolledTree::CollapseAllRows(int pane) {
  auto* p = GetPane(pane);
  if (!p) return;
  p->beginUpdate();
  // Collected first, because CloseItem changes the row list being read.
  std::vector<CQnUIscrolledTreeItem*> open;
  for (auto* it : p->rows().items())
    if (it->state_ & CQnUIscrolledTreeItem::OpenBit) open.push_back(it);
  // From the last row up, so that closing an item never removes one still to be closed before it is.
  for (auto it = open.rbegin(); it != open.rend(); ++it) CloseItem(*it);
  p->setFocusItem(nullptr);
  p->endUpdate();
}

void CQnUIscrolledTree::ShowItem(CQnUIscrolledTreeItem* item, int code, bool repaint) {
  if (!item) return;
  const bool was = item->IsShown();
  // Code 0 shows, 1 hides and any other code toggles.
  const bool now = code == 0 ? true : code == 1 ? false : !was;
  if (now == was) return;
  if (now) {
    // The bit comes first, since InsertItemRow ignores an item that is not shown.
    item->state_ |= CQnUIscrolledTreeItem::ShownBit;
    InsertItemRow(item);
  } else {
    item->state_ &= ~CQnUIscrolledTreeItem::ShownBit;
    RemoveRowsBelow(item);
    RemoveRow(item);
    if (splitOwner_ == item) EmptyPane(NextPane(item));
  }
  if (repaint) RepaintAll();
}

void CQnUIscrolledTree::SetItemButton(CQnUIscrolledTreeItem* item, int code, bool repaint) {
  if (!item) return;
  // Code 0 turns the button on, 1 turns it off and any other code flips it.
  if (code == 0)
    item->state_ |= CQnUIscrolledTreeItem::ButtonBit;
  else if (code == 1)
    item->state_ &= ~CQnUIscrolledTreeItem::ButtonBit;
  else
    item->state_ ^= CQnUIscrolledTreeItem::ButtonBit;
  if (repaint && code != 2) RedrawItem(item);
}

void CQnUIscrolledTree::SetItemImage(CQnUIscrolledTreeItem* item, int image, bool repaint) {
  if (!item) return;
  const int16_t v = int16_t(image & 0xFFFF);
  // Compared after the cut to 16 bits, so 65535 and -1 count as the same image and cause no
  // repaint.
  if (v == item->image_) return;
  item->image_ = v;
  if (repaint) RepaintAll();
}

void CQnUIscrolledTree::EnsureVisible(CQnUIscrolledTreeItem* item) {
  if (!item || !item->row_) return;
  if (auto* p = GetPane(item->rowPane_)) p->ensureVisible(RowOf(item));
}

int CQnUIscrolledTree::GetTopIndex(CQnUIscrolledTreeItem* item) const {
  if (!item) return -1;
  auto* p = GetPane(item->row_ ? item->rowPane_ : PaneOf(item));
  return p ? p->topRow() : -1;
}

void CQnUIscrolledTree::InvalidateAll() { RepaintAll(); }

int CQnUIscrolledTree::GetItemCount(int pane) const {
  auto* p = GetPane(pane);
  return p ? p->rows().size() : 0;
}

CQnUIscrolledTreeItem* CQnUIscrolledTree::GetItemData(int row, int pane) const {
  auto* p = GetPane(pane);
  QnUIrowNode* n = p ? p->rows().at(row) : nullptr;
  return n ? n->item : nullptr;
}

QnUIscrolledTreeHeader* CQnUIscrolledTree::GetPaneHeader(int pane) const {
  auto* p = GetPane(pane);
  return p ? p->headers().GetFirst() : nullptr;
}

QnUIscrolledTreeHeader* CQnUIscrolledTree::GetCurrentHeader(int pane) const {
  auto* p = GetPane(pane);
  return p ? p->headers().current : nullptr;
}

bool CQnUIscrolledTree::GetPaneWindowRect(QRect* rect, int pane) const {
  auto* p = GetPane(pane);
  if (!p || !rect) return false;
  *rect = QRect(p->mapToGlobal(QPoint(0, 0)), p->size());
  return true;
}

void CQnUIscrolledTree::SetFocusPane(int pane) {
  if (auto* p = GetPane(pane)) {
    focusPane_ = pane;
    p->setFocus(Qt::OtherFocusReason);
  }
}

void CQnUIscrolledTree::MovePanes(const QRect& rect0, const QRect& rect1) {
  if (auto* p = GetPane(0)) p->setGeometry(rect0);
  if (auto* p = GetPane(1)) p->setGeometry(rect1);
  RepaintAll();
}

// Reorders the rows of one pane and leaves the links between items as they are. The sort is
// stable, so rows that compare equal keep their order.
void CQnUIscrolledTree::SortItems(QnUIscrolledTreeRowCompare fn, void* data, int pane) {
  auto* p = GetPane(pane);
  if (!p || !fn) return;
  std::vector<CQnUIscrolledTreeItem*> items = p->rows().items();
  std::stable_sort(
      items.begin(), items.end(),
      [fn, data](CQnUIscrolledTreeItem* a, CQnUIscrolledTreeItem* b) { return fn(a, b, data) < 0; });
  // Each item must point to the node it has after the reordering, as RowOf and RemoveRow work
  // through row_.
  p->rows().assign(items, [](CQnUIscrolledTreeItem* it, QnUIrowNode* n) { it->row_ = n; });
  p->rowsChanged();
}

void CQnUIscrolledTree::BeginPaneUpdate(int pane) {
  if (auto* p = GetPane(pane)) p->beginUpdate();
}

void CQnUIscrolledTree::EndPaneUpdate(int pane) {
  if (auto* p = GetPane(pane)) p->endUpdate();
}

// Goes by the keyboard focus and not by SelectedBit: the answer is the focus item of the pane that
// has the focus, or null when no pane has it.
CQnUIscrolledTreeItem* CQnUIscrolledTree::GetSelectedItem() const {
  for (int i = kPanes - 1; i >= 0; --i) {
    auto* p = GetPane(i);
    if (p && p->hasFocus()) return p->focusItem();
  }
  return nullptr;
}

CQnUIscrolledTreeItem* CQnUIscrolledTree::GetFirstItem() const {
  return static_cast<CQnUIscrolledTreeItem*>(root_.getFirstChild());
}

// ---- Selection ----

void CQnUIscrolledTree::SelectInternal(CQnUIscrolledTreeItem* item) {
  const size_t d = size_t(std::clamp<int>(item->depth_, 0, 31));
  CQnUIscrolledTreeItem* last = lastSelected_[d];
  // At a depth without multiple selection the item selected last gives way to the new one,
  // together with its selected descendants.
  if (!multiSelect_[d] && last && last != item && last->IsSelected()) DeselectInternal(last);
  item->state_ |= CQnUIscrolledTreeItem::SelectedBit;
  lastSelected_[d] = item;
  RedrawItem(item);
  CQnUIscrolledTreeItem* parent = item->GetParentItem();
  // Selection carries up to the top, stopping at the first parent already selected. DeselectAll
  // relies on this when it looks at the top items only.
  if (parent && !parent->IsSelected()) SelectInternal(parent);
}

// Clears the selected descendants too, so none stays selected below a deselected parent. A split
// item also loses the pane that shows its children.
void CQnUIscrolledTree::DeselectInternal(CQnUIscrolledTreeItem* item) {
  item->state_ &= ~CQnUIscrolledTreeItem::SelectedBit;
  const size_t d = size_t(std::clamp<int>(item->depth_, 0, 31));
  if (lastSelected_[d] == item) lastSelected_[d] = nullptr;
  for (auto* c = item->GetFirstChildItem(); c; c = c->GetNextItem())
    if (c->IsSelected()) DeselectInternal(c);
  if (splitOwner_ == item) EmptyPane(NextPane(item));
  RedrawItem(item);
}

// Code 0 selects, 1 deselects and any other code toggles. An item that has no row, is not
// selectable or is already in the wanted state is left alone without an event.
void CQnUIscrolledTree::Select(CQnUIscrolledTreeItem* item, int code, intptr_t, QPoint point) {
  if (!item || !item->row_ || !item->IsSelectable()) return;
  const bool was = item->IsSelected();
  const bool now = code == 0 ? true : code == 1 ? false : !was;
  if (now == was) return;
  if (now)
    SelectInternal(item);
  else
    DeselectInternal(item);
  // The next pane follows the selection: it is emptied in each case and filled again only for an
  // item that is now selected and open.
  if (IsSplitItem(item)) {
    EmptyPane(NextPane(item));
    if (now && (item->state_ & CQnUIscrolledTreeItem::OpenBit)) FillSplitPane(item);
  }
  // Both events carry only the item passed in, not the parents selected or the items deselected
  // along with it.
  Notify(QnUIscrolledTreeEvent::Selection, item, point, nullptr, -1, now ? 1 : 0);
  Notify(QnUIscrolledTreeEvent::AfterSelection, item);
}

void CQnUIscrolledTree::SelectOnly(CQnUIscrolledTreeItem* item, QPoint point) {
  if (!item) return;
  const int pane = PaneOf(item);
  auto* p = GetPane(pane);
  if (p) p->beginUpdate();
  // Climbs from the item through its parents in the same pane and clears the selected siblings at
  // each level. The parents themselves stay selected, as the item needs them.
  for (CQnUIscrolledTreeItem* a = item; a;) {
    BAtree* container = a->getContainer();
    for (auto* s = container ? static_cast<CQnUIscrolledTreeItem*>(container->getFirstChild()) : nullptr; s;
         s = s->GetNextItem())
      if (s != a && s->IsSelected()) DeselectInternal(s);
    CQnUIscrolledTreeItem* parent = a->GetParentItem();
    a = parent && PaneOf(parent) == pane ? parent : nullptr;
  }
  for (auto* c = item->GetFirstChildItem(); c; c = c->GetNextItem())
    if (c->IsSelected() && PaneOf(c) == pane) DeselectInternal(c);
  // Sends no event if the item was selected before, even when others were deselected above.
  Select(item, 0, 0, point);
  if (p) {
    p->applyHeader(item->header_);
    p->endUpdate();
  }
}

void CQnUIscrolledTree::SelectOnlyAndAnchor(CQnUIscrolledTreeItem* item, int row, QPoint point) {
  if (!item) return;
  SelectOnly(item, point);
  const int pane = PaneOf(item);
  anchor_[size_t(pane)] = item;
  anchorRow_[size_t(pane)] = row;
}

CQnUIscrolledTreeItem* CQnUIscrolledTree::GetAnchor(int pane) const {
  return pane >= 0 && pane < kPanes ? anchor_[size_t(pane)] : nullptr;
}

void CQnUIscrolledTree::SelectRange(CQnUIscrolledTreeItem* item, int row, int pane) {
  auto* p = GetPane(pane);
  if (!item || !p) return;
  CQnUIscrolledTreeItem*& anchor = anchor_[size_t(pane)];
  // Without a usable anchor in this pane, the clicked item becomes the anchor and the range starts
  // there.
  if (!anchor || !anchor->row_ || anchor->rowPane_ != pane) {
    anchor = item;
    anchorRow_[size_t(pane)] = row;
  }
  // Across parents only the anchor's siblings in the range are selected. The anchor's row as it is now: rows
  // may have come and gone since it was set.
  const int from = RowOf(anchor);
  // The range may run either way: anchor at row 7 and click at row 3 give rows 3 to 7.
  const int lo = std::min(from, row), hi = std::max(from, row);
  BAtree* container = anchor->getContainer();
  p->beginUpdate();
  QnUIrowNode* n = p->rows().at(lo);
  // Collected before the first Select, since selecting can change rows and runs the callback.
  // Items selected outside the range stay selected.
  std::vector<CQnUIscrolledTreeItem*> range;
  for (int r = lo; n && r <= hi; ++r, n = QnUIrowSequence::next(n))
    if (n->item->getContainer() == container) range.push_back(n->item);
  for (auto* it : range) Select(it, 0);
  p->endUpdate();
}

void CQnUIscrolledTree::SelectAllRows(bool select, int pane) {
  auto* p = GetPane(pane);
  if (!p) return;
  p->beginUpdate();
  for (auto* it : p->rows().items())
    if (it->IsSelectable() && it->row_) Select(it, select ? 0 : 1);
  if (!select) anchor_[size_t(pane)] = nullptr;
  p->endUpdate();
  RepaintAll();
}

void CQnUIscrolledTree::SelectChildren(CQnUIscrolledTreeItem* item, bool select) {
  // A null item stands for the root, so the top items are selected. Select passes over children
  // without a row.
  BAtree* container = item ? static_cast<BAtree*>(item) : &root_;
  std::vector<CQnUIscrolledTreeItem*> children;
  for (auto* c = static_cast<CQnUIscrolledTreeItem*>(container->getFirstChild()); c; c = c->GetNextItem())
    if (c->IsSelectable()) children.push_back(c);
  for (auto* c : children) Select(c, select ? 0 : 1);
  RepaintAll();
}

void CQnUIscrolledTree::DeselectAll() {
  std::vector<CQnUIscrolledTreeItem*> selected;
  for (auto* t = GetFirstItem(); t; t = t->GetNextItem())
    if (t->IsSelected()) selected.push_back(t);
  // An item with a row goes through Select, so that its events are sent; one without a row would
  // be refused there and is cleared directly. Both ways reach the descendants.
  for (auto* t : selected) {
    if (t->row_)
      Select(t, 1);
    else
      DeselectInternal(t);
  }
}

void CQnUIscrolledTree::OnPaneMouse(int pane, int keyFlags, int x, int y) {
  auto* p = GetPane(pane);
  if (!p) return;
  const QPoint pt(x, y);
  const int row = p->rowAt(pt);
  CQnUIscrolledTreeItem* item = GetItemData(row, pane);
  const bool ctrl = keyFlags & 2;
  // Ctrl toggles the item only in a pane that takes ranges; in another pane the click goes on to
  // the handling below.
  if (ctrl && RangeSelectionPane(pane)) {
    if (item) {
      Select(item, 2, 0, pt);
      // The anchor moves only when the toggle left the item selected, so a range never starts from
      // an item just deselected by this click.
      if (item->IsSelected()) {
        anchor_[size_t(pane)] = item;
        anchorRow_[size_t(pane)] = row;
      }
    }
    return;
  }
  // With either of these flags the selection is left as it is.
  if (keyFlags & (1 | 4)) return;
  if (!item) {
    if (deselectOnEmpty_) DeselectAll();
    return;
  }
  if (p->hitLabel(row, pt)) {
    // A click on the label of a selected item narrows the selection to that item; on an unselected
    // one it changes nothing here.
    if (item->IsSelected()) SelectOnlyAndAnchor(item, row, pt);
  } else if (deselectOnEmpty_ && !p->hitButton(row, pt)) {
    DeselectAll();
  }
}

void CQnUIscrolledTree::AutoSizeColumn(int column, int pane) {
  auto* p = GetPane(pane);
  if (!p || p->rows().size() == 0) return;
  if (pane == 1 && column == 0) return;
  QnUIscrolledTreeHeader* h = p->headers().current;
  QnUIscrolledTreeHeaderColumn* col = h ? h->GetColumn(column) : nullptr;
  if (!col || col->type != QnUIscrolledTreeHeaderColumn::Text) return;
  // The focus row, or the first row without one, picks the siblings to measure. Rows below other
  // parents do not count.
  int row = p->focusRow();
  if (row < 0) row = 0;
  CQnUIscrolledTreeItem* mark = GetItemData(row, pane);
  if (!mark) return;
  // GetColumnText counts text columns only: with text, another type and text before it, column 3
  // is text number 2.
  int textNumber = 0;
  for (int i = 0; i < column; ++i)
    if (h->GetColumn(i)->type == QnUIscrolledTreeHeaderColumn::Text) ++textNumber;
  const bool treeColumn = column == h->GetTreeColumn();
  const QFontMetrics fm(p->font());
  int widest = 0;
  BAtree* container = mark->getContainer();
  for (auto* s = static_cast<CQnUIscrolledTreeItem*>(container->getFirstChild()); s; s = s->GetNextItem()) {
    if (!s->row_ || s->rowPane_ != pane) continue;
    QString text;
    if (!s->GetColumnText(textNumber, text)) text.clear();
    int w = fm.horizontalAdvance(text) + 10;
    if (treeColumn) {
      // At depth 2 in pane 0, a text 50 wide needs 60 with its margin, 94 with the indent of 34
      // and 106 with a button, before any image.
      w += 16 * std::max(0, s->depth_ - pane) + 2;
      if (s->image_ >= 0 && imageList_) w += imageList_->size().width();
      if (p->showButtons()) w += 12;
    }
    widest = std::max(widest, w);
  }
  const int headerWidth = QFontMetrics(p->headerView()->font()).horizontalAdvance(col->title) + 12;
  // The title counts as well, and the width is at least 10 even when there is no text.
  const int width = std::max({widest, headerWidth, 10});
  col->width = width;
  // resizeSection makes QHeaderView report the new size; busy marks that change as made here, with
  // col->width already set.
  p->headers().busy = true;
  p->headerView()->resizeSection(column, width);
  p->headers().busy = false;
  p->repaintRows();
}
