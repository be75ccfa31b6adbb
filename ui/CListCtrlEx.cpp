/*
 * Offers a report list addressed by row and column number on top of a tree widget, with each row a
 * top-level item. Row colours and the caller's data value are kept on the item itself under
 * private roles of column 0, so they move with the row when it is sorted. With kOwnerDraw set,
 * drawRow passes each visible cell to the delegate, which paints it from those roles; otherwise
 * Qt's normal painting runs. Inserting, deleting and sorting change row numbers, so a row is best
 * found again by its data value.
 */
#include "CListCtrlEx.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {
// Qt::UserRole itself is left out because the header item keeps the column alignment there.
constexpr int kTextRole = Qt::UserRole + 1, kBackRole = Qt::UserRole + 2, kDataRole = Qt::UserRole + 3;
}

// Paints owner-drawn rows in their own colours; a selected row keeps them and is framed.
class CListCtrlExDelegate : public QStyledItemDelegate {
 public:
  // The list is also the parent, and so deletes the delegate.
  explicit CListCtrlExDelegate(CListCtrlEx* list) : QStyledItemDelegate(list), list_(list) {}
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (!(list_->flags_ & CListCtrlEx::kOwnerDraw)) {
      QStyledItemDelegate::paint(p, option, index);
      return;
    }
    const QModelIndex first = index.siblingAtColumn(0);
    // Without kFullWidth the row's colours apply to column 0 alone; the other cells use the
    // palette.
    const bool coloured = index.column() == 0 || (list_->flags_ & CListCtrlEx::kFullWidth);
    QColor back = option.palette.color(QPalette::Base), text = option.palette.color(QPalette::Text);
    if (coloured) {
      const QVariant b = first.data(kBackRole), t = first.data(kTextRole);
      // An unset role gives an invalid variant, and the palette colour stays.
      if (b.isValid()) back = b.value<QColor>();
      if (t.isValid()) text = t.value<QColor>();
    }
    const QRect r = option.rect;
    p->save();
    p->fillRect(r, back);
    p->setPen(text);
    const int align = index.data(Qt::TextAlignmentRole).isValid() ? index.data(Qt::TextAlignmentRole).toInt()
                                                                   : int(Qt::AlignLeft);
    // Three pixels stay free on each side, hence the 6 off the width for shortening: a cell 100
    // wide has 94 for text.
    p->drawText(r.adjusted(3, 0, -3, 0), Qt::AlignVCenter | (align & Qt::AlignHorizontal_Mask),
                option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, r.width() - 6));
    if (list_->flags_ & CListCtrlEx::kGridLines) {
      p->setPen(option.palette.color(QPalette::Mid));
      p->drawLine(r.bottomLeft(), r.bottomRight());
      p->drawLine(r.topRight(), r.bottomRight());
    }
    // Selection is looked up on column 0 and holds for the whole row, so each cell draws its own
    // piece of the frame.
    if (list_->selectionModel()->isSelected(first)) {
      // The row keeps its colours; the selection is a frame in the highlight colour.
      const QColor hl = option.palette.color(QPalette::Highlight);
      p->fillRect(QRect(r.left(), r.top(), r.width(), 2), hl);
      // bottom() is the last pixel row inside the cell: with top 0 and height 20 it is 19, and the
      // strip covers 18 and 19.
      p->fillRect(QRect(r.left(), r.bottom() - 1, r.width(), 2), hl);
      // The upright edges belong to the outer columns only; otherwise every cell would get its own
      // box.
      if (index.column() == 0) p->fillRect(QRect(r.left(), r.top(), 2, r.height()), hl);
      if (index.column() == list_->columnCount() - 1) p->fillRect(QRect(r.right() - 1, r.top(), 2, r.height()), hl);
    }
    p->restore();
  }

 private:
  CListCtrlEx* list_;
};

CListCtrlEx::CListCtrlEx(QWidget* parent) : QTreeWidget(parent) {
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  // A tree widget starts with one column; clearing it lets InsertColumn count from 0.
  setColumnCount(0);
  setItemDelegate(new CListCtrlExDelegate(this));
  header()->setSectionsClickable(true);
}

CListCtrlEx::~CListCtrlEx() = default;

void CListCtrlEx::drawRow(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  if (!(flags_ & kOwnerDraw)) {
    QTreeWidget::drawRow(p, option, index);
    return;
  }
  // The row is ours alone: the view's selection and focus painting would cover its colours.
  const QHeaderView* h = header();
  for (int v = 0; v < h->count(); ++v) {
    // Columns are walked in the order shown, which differs from their numbers once the user has
    // moved one.
    const int col = h->logicalIndex(v);
    if (h->isSectionHidden(col)) continue;
    QStyleOptionViewItem o = option;
    // The viewport position takes horizontal scrolling into account.
    o.rect = QRect(h->sectionViewportPosition(col), option.rect.y(), h->sectionSize(col), option.rect.height());
    itemDelegate()->paint(p, o, index.siblingAtColumn(col));
  }
}

void CListCtrlEx::SetDrawFlags(uint32_t flags) {
  flags_ = flags;
  viewport()->update();
}

int CListCtrlEx::InsertColumn(int col, const QString& title, int format, int width) {
  const int n = columnCount();
  // An out-of-range position becomes the nearest end, and the position really used is returned.
  col = std::clamp(col, 0, n);
  QStringList titles;
  for (int i = 0; i < n; ++i) titles << headerItem()->text(i);
  titles.insert(col, title);
  setColumnCount(n + 1);
  setHeaderLabels(titles);
  // Existing rows move their texts right of the new column.
  for (int r = 0; r < topLevelItemCount(); ++r) {
    QTreeWidgetItem* it = topLevelItem(r);
    // Goes from the right so that no text is overwritten before it is copied. Inserting at 1 into
    // two columns copies 1 to 2, then empties 1.
    for (int c = n; c > col; --c) it->setText(c, it->text(c - 1));
    it->setText(col, {});
  }
  const Qt::Alignment a = format == LVCFMT_RIGHT ? Qt::AlignRight : format == LVCFMT_CENTER ? Qt::AlignHCenter
                                                                                             : Qt::AlignLeft;
  headerItem()->setTextAlignment(col, a | Qt::AlignVCenter);
  // Kept for InsertItem, which gives the cells of new rows the same alignment.
  headerItem()->setData(col, Qt::UserRole, int(a));
  setColumnWidth(col, width);
  return col;
}

int CListCtrlEx::InsertItem(int row, const QString& text) {
  // A row needs at least one column to hold its text.
  if (columnCount() == 0) return -1;
  auto* it = new QTreeWidgetItem;
  it->setText(0, text);
  for (int c = 0; c < columnCount(); ++c) {
    const int a = headerItem()->data(c, Qt::UserRole).toInt();
    if (a) it->setTextAlignment(c, Qt::Alignment(a) | Qt::AlignVCenter);
  }
  // Row 99 in a list of 4 becomes 4, which appends; callers should use the returned number.
  row = std::clamp(row, 0, topLevelItemCount());
  insertTopLevelItem(row, it);
  return row;
}

bool CListCtrlEx::SetItemText(int row, int col, const QString& text) {
  // topLevelItem gives null for a row out of range, which the row methods here rely on as their
  // range check.
  QTreeWidgetItem* it = topLevelItem(row);
  if (!it || col < 0 || col >= columnCount()) return false;
  it->setText(col, text);
  return true;
}

QString CListCtrlEx::GetItemText(int row, int col) const {
  QTreeWidgetItem* it = topLevelItem(row);
  return it && col >= 0 && col < columnCount() ? it->text(col) : QString();
}

bool CListCtrlEx::SetItemData(int row, uintptr_t data) {
  QTreeWidgetItem* it = topLevelItem(row);
  if (!it) return false;
  it->setData(0, kDataRole, QVariant::fromValue<qulonglong>(data));
  return true;
}

uintptr_t CListCtrlEx::GetItemData(int row) const {
  QTreeWidgetItem* it = topLevelItem(row);
  // The result 0 can mean a missing row, a row without data, or a stored 0.
  return it ? uintptr_t(it->data(0, kDataRole).toULongLong()) : 0;
}

bool CListCtrlEx::DeleteItem(int row) {
  // Taking the item out passes its ownership to this method. For a bad row it is null, and
  // deleting null does nothing.
  QTreeWidgetItem* it = takeTopLevelItem(row);
  delete it;
  return it != nullptr;
}

bool CListCtrlEx::SetItemProperties(int row, QColor text, QColor background) {
  QTreeWidgetItem* it = topLevelItem(row);
  if (!it) return false;
  // An invalid colour clears the role, which returns the row to the palette colour.
  it->setData(0, kTextRole, text.isValid() ? QVariant(text) : QVariant());
  it->setData(0, kBackRole, background.isValid() ? QVariant(background) : QVariant());
  viewport()->update();
  return true;
}

bool CListCtrlEx::GetItemProperties(int row, QColor* text, QColor* background) const {
  QTreeWidgetItem* it = topLevelItem(row);
  if (!it) return false;
  // A colour that was never set comes back as an invalid QColor, while the result is still true;
  // either pointer may be null.
  if (text) *text = it->data(0, kTextRole).value<QColor>();
  if (background) *background = it->data(0, kBackRole).value<QColor>();
  return true;
}

void CListCtrlEx::AutoSizeColumns(int col) {
  // A negative column means all of them; one past the end makes the loop do nothing.
  const int first = col < 0 ? 0 : col, last = col < 0 ? columnCount() - 1 : col;
  const QFontMetrics fm(font());
  const QFontMetrics hfm(header()->font());
  for (int c = first; c <= last && c < columnCount(); ++c) {
    int w = hfm.horizontalAdvance(headerItem()->text(c)) + 16;
    // The widest text decides. A header 40 wide asks for 56 and a cell 60 wide for 72, so the
    // column gets 72.
    for (int r = 0; r < topLevelItemCount(); ++r) w = std::max(w, fm.horizontalAdvance(topLevelItem(r)->text(c)) + 12);
    setColumnWidth(c, std::max(10, w));
  }
}

void CListCtrlEx::SortItems(int col, bool ascending) {
  // Cells hold strings and are compared as text, so "10" comes before "9" in ascending order.
  sortItems(col, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

int CListCtrlEx::FindItemByData(uintptr_t data) const {
  // Gives the first match from the top. Searching for 0 also matches a row whose data was never
  // set.
  for (int r = 0; r < topLevelItemCount(); ++r)
    if (GetItemData(r) == data) return r;
  return -1;
}

bool CListCtrlEx::SetSelectionMark(int row) {
  QTreeWidgetItem* it = topLevelItem(row);
  if (!it) return false;
  // The mark is Qt's current item; depending on the selection mode, setting it can also select the
  // row.
  setCurrentItem(it);
  return true;
}

int CListCtrlEx::GetSelectionMark() const {
  QTreeWidgetItem* it = currentItem();
  return it ? indexOfTopLevelItem(it) : -1;
}
