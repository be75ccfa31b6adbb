/*
 * Paints one pane of tree rows and turns mouse and key input into calls on the owning tree. Cells
 * are placed by the item's own header, or by the pane's current one when the item has none, and
 * layoutRow computes that geometry for both drawing and cellAt. Widths travel both ways:
 * insertListColumns pushes a header into the Qt header view, and userResizedColumn reads a drag
 * back and aligns the other headers. Changed rows only mark the layout as pending, and flushLayout
 * settles it before painting at the latest. Vertical scrolling counts rows, horizontal scrolling
 * counts pixels.
 */
#include "QnUIscrolledTreeListCtrl.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <algorithm>

#include "QnUIscrolledTree.h"
#include "QnUItreeImageList.h"
#include "TitleTip.h"
#include "QnResources.h"

namespace {
constexpr int kIndent = 16;
// Drawing, hitLabel and hitButton all reserve this width, so the label starts exactly where the
// button area ends.
constexpr int kButtonSpace = 12;
constexpr int kButtonBitmap = 10013;
constexpr int kSortIcon1 = 10080, kSortIcon2 = 10081;
}  // namespace

// The list is shared by all panes and filled on first use. While the bitmap can't be loaded it
// stays empty and each call tries again, so check the size before indexing.
const std::vector<QPixmap>& CQnUIscrolledTreeListCtrl::buttonImages() {
  static std::vector<QPixmap> images;
  if (images.empty()) {
    const QImage strip = QnResources::instance().bitmap(kButtonBitmap);
    if (!strip.isNull()) images = QnCutImageList(strip, 9, QColor(255, 0, 0));
  }
  return images;
}

const QString& CQnUIscrolledTreeListCtrl::Ellipsis() {
  static const QString e = QStringLiteral("... ");
  return e;
}

// Guesses a length from the average character width, then drops characters until the text and the
// ellipsis fit. With width 100, an ellipsis of 16 and an average of 7, the search starts at (100 -
// 16) / 7 = 12 characters. If not even one character fits, the ellipsis is returned alone, even
// when it is wider than the space.
QString CQnUIscrolledTreeListCtrl::ShortenText(const QFontMetrics& fm, const QString& text, int width) {
  if (fm.horizontalAdvance(text) <= width) return text;
  const QString& ell = Ellipsis();
  const int avg = std::max(1, fm.averageCharWidth());
  int n = (width - fm.horizontalAdvance(ell)) / avg;
  // The upper bound is one less than the length, because a text that did not fit must lose at
  // least one character.
  n = std::clamp(n, 0, int(text.size()) - 1);
  while (n > 0 && fm.horizontalAdvance(text.left(n) + ell) > width) --n;
  return n == 0 ? ell : text.left(n) + ell;
}

CQnUIscrolledTreeListCtrl::CQnUIscrolledTreeListCtrl(CQnUIscrolledTree* tree, int pane, QWidget* parent)
    : QAbstractScrollArea(parent), tree_(tree), pane_(pane) {
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setMouseTracking(true);
  viewport()->setAutoFillBackground(false);
  viewport()->installEventFilter(this);
  headerModel_ = new QStandardItemModel(this);
  header_ = new QHeaderView(Qt::Horizontal, this);
  header_->setModel(headerModel_);
  header_->setSectionsClickable(true);
  header_->setHighlightSections(false);
  header_->setStretchLastSection(false);
  header_->setSectionResizeMode(QHeaderView::Interactive);
  // Qt's own minimum would widen narrow sections, while alignment may leave an image column only 4
  // pixels wide.
  header_->setMinimumSectionSize(0);
  header_->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  header_->setFocusPolicy(Qt::NoFocus);
  header_->viewport()->installEventFilter(this);
  // The signal also fires for resizes made by the program; userResizedColumn tells them apart by
  // headers_.busy.
  connect(header_, &QHeaderView::sectionResized, this, [this](int, int, int) { userResizedColumn(); });
  connect(header_, &QHeaderView::sectionClicked, this, [this](int section) {
    // sectionClicked carries no position, so the cursor is read and mapped into the header.
    const QPoint pt = header_->mapFromGlobal(QCursor::pos());
    tree_->Notify(QnUIscrolledTreeEvent::HeaderClick, nullptr, pt, headers_.current, section);
  });
  connect(header_, &QHeaderView::sectionHandleDoubleClicked, this, [this](int section) {
    tree_->Notify(QnUIscrolledTreeEvent::HeaderDividerDoubleClick, nullptr, QPoint(-1, -1), headers_.current,
                  section);
  });
  for (int id : {kSortIcon1, kSortIcon2}) {
    const QIcon icon = QnResources::instance().icon(id);
    if (!icon.isNull()) sortIcons_.push_back(icon.pixmap(16, 16));
  }
  tip_ = new CTitleTip;
  tip_->Create(viewport());
  // Comes last because it lays out the header and the scroll bars, which needs header_ to exist.
  setHeadersShown(true);
}

CQnUIscrolledTreeListCtrl::~CQnUIscrolledTreeListCtrl() {
  // The tree is told first, while the pane's rows are still in place.
  if (tree_) tree_->PaneDestroyed(this);
  rows_.clear();
}

void CQnUIscrolledTreeListCtrl::setShowButtons(bool on) {
  showButtons_ = on;
  viewport()->update();
}

void CQnUIscrolledTreeListCtrl::setRowMargin(int m) {
  rowMargin_ = m;
  // -1 makes rowHeight measure again. The scroll bars follow because the number of visible rows
  // depends on the height.
  rowHeight_ = -1;
  updateScrollBars();
}

// Measured on first use and kept until the margin or the font changes. A font height of 15, no
// leading and a margin of 1 give 15 + 0 + 1 + 2 = 18. Negative leading counts as 0.
int CQnUIscrolledTreeListCtrl::rowHeight() const {
  if (rowHeight_ < 0) {
    const QFontMetrics fm(font());
    rowHeight_ = fm.height() + std::max(0, fm.leading()) + 1 + 2 * rowMargin_;
  }
  return rowHeight_;
}

void CQnUIscrolledTreeListCtrl::setHeadersShown(bool shown) {
  headersShown_ = shown;
  header_->setVisible(shown);
  layoutHeader();
}

// Zero while headers are hidden, which gives the whole height to the rows.
int CQnUIscrolledTreeListCtrl::headerHeight() const {
  if (!headersShown_) return 0;
  // An empty header has no size of its own yet.
  return std::max(header_->sizeHint().height(), QFontMetrics(header_->font()).height() + 6);
}

void CQnUIscrolledTreeListCtrl::layoutHeader() {
  const int hh = headerHeight();
  // The margin must be set before the geometry is read: it moves the viewport down and frees the
  // strip in which the header is then placed.
  setViewportMargins(0, hh, 0, 0);
  const QRect vg = viewport()->geometry();
  header_->setGeometry(vg.left(), vg.top() - hh, vg.width(), hh);
  updateScrollBars();
}

// Rebuilds the visible column header from h; null leaves it without columns. The rows need no
// change here, since they take their widths from the header objects when drawn.
void CQnUIscrolledTreeListCtrl::insertListColumns(QnUIscrolledTreeHeader* h) {
  // Rebuilding emits sectionResized. Without this flag userResizedColumn would take half-built
  // sizes for a user's drag and write them into the current header.
  headers_.busy = true;
  headerModel_->clear();
  const int n = h ? h->GetColumnCount() : 0;
  headerModel_->setColumnCount(n);
  for (int i = 0; i < n; ++i) {
    const QnUIscrolledTreeHeaderColumn* c = h->GetColumn(i);
    auto* item = new QStandardItem(c->title);
    const Qt::Alignment a = c->format == 1   ? Qt::AlignRight
                            : c->format == 2 ? Qt::AlignHCenter
                                             : Qt::AlignLeft;
    item->setTextAlignment(a | Qt::AlignVCenter);
    // State 1 uses icon 0 and state 2 icon 1. The size test covers icons that failed to load.
    if ((c->sortState == 1 || c->sortState == 2) && c->sortState <= int(sortIcons_.size()))
      item->setIcon(QIcon(sortIcons_[size_t(c->sortState - 1)]));
    headerModel_->setHorizontalHeaderItem(i, item);
  }
  for (int i = 0; i < n; ++i) header_->resizeSection(i, h->GetColumn(i)->width);
  headers_.busy = false;
  layoutHeader();
  viewport()->update();
}

void CQnUIscrolledTreeListCtrl::refreshColumns(bool normalise) {
  if (normalise) headers_.Normalise();
  // With an empty header list current stays null, and the pane is shown without columns.
  if (!headers_.current) headers_.current = headers_.GetFirst();
  insertListColumns(headers_.current);
}

// Ignores a header that is not in this pane's list, so a header belonging to another pane can't
// become current here.
void CQnUIscrolledTreeListCtrl::applyHeader(QnUIscrolledTreeHeader* h) {
  if (!h || h == headers_.current || !headers_.Contains(h)) return;
  headers_.current = h;
  insertListColumns(h);
}

// Copies the section sizes into the current header, then aligns the others to it. The tree is
// notified last, when all widths agree again.
void CQnUIscrolledTreeListCtrl::userResizedColumn() {
  QnUIscrolledTreeHeader* h = headers_.current;
  if (headers_.busy || !h) return;
  for (int i = 0; i < h->GetColumnCount() && i < header_->count(); ++i)
    h->GetColumn(i)->width = header_->sectionSize(i);
  // The targets come from the dragged header alone, not from the largest of all, so the others can
  // shrink with it. AlignAll then skips it to keep the widths just as the user left them.
  headers_.ComputeLayout(*h);
  headers_.AlignAll(h);
  updateScrollBars();
  viewport()->update();
  tree_->Notify(QnUIscrolledTreeEvent::HeaderChanged, nullptr, QPoint(-1, -1), h);
}

// Gives the scroll range and the row rectangles their width, so rows whose header is wider than
// the current one can still be scrolled to their end. On a tie the current header wins; null means
// there is no header at all.
QnUIscrolledTreeHeader* CQnUIscrolledTreeListCtrl::widestHeader() const {
  QnUIscrolledTreeHeader* best = headers_.current;
  for (int i = 0; i < headers_.GetCount(); ++i) {
    QnUIscrolledTreeHeader* h = headers_.Get(i);
    if (!best || h->GetTotalWidth() > best->GetTotalWidth()) best = h;
  }
  return best;
}

// ---- Rows ----

void CQnUIscrolledTreeListCtrl::rowsChanged() {
  // Filling a pane row by row must not reconfigure the scroll bars each time: once per event loop pass.
  if (!layoutPending_) {
    layoutPending_ = true;
    // With the pane as context object, Qt drops the queued call if the pane is destroyed first.
    QMetaObject::invokeMethod(
        this, [this] { flushLayout(); }, Qt::QueuedConnection);
  }
  if (redrawOff_ == 0) viewport()->update();
}

void CQnUIscrolledTreeListCtrl::flushLayout() {
  // The queued call may arrive after a paint or a direct updateScrollBars has already done the
  // work.
  if (!layoutPending_) return;
  layoutPending_ = false;
  updateScrollBars();
}

// focus_ is a plain pointer that does not keep its item alive, so it has to be dropped when the
// item goes.
void CQnUIscrolledTreeListCtrl::itemRemoved(CQnUIscrolledTreeItem* item) {
  if (focus_ == item) focus_ = nullptr;
}

// -1 when nothing is focused, when the item has no row now, or when its row lies in another pane.
int CQnUIscrolledTreeListCtrl::focusRow() const {
  return focus_ && focus_->row_ && focus_->rowPane_ == pane_ ? rows_.indexOf(focus_->row_) : -1;
}

void CQnUIscrolledTreeListCtrl::setFocusItem(CQnUIscrolledTreeItem* item) {
  if (focus_ == item) return;
  focus_ = item;
  // Inside a beginUpdate bracket no repaint is asked for, since the outermost endUpdate repaints
  // everything.
  if (redrawOff_ == 0) viewport()->update();
}

// Counts whole rows only: a height of 100 with rows of 18 gives 5. It is at least 1, so a tiny
// pane still has a usable page step.
int CQnUIscrolledTreeListCtrl::visibleRows() const { return std::max(1, viewport()->height() / rowHeight()); }

// The scroll bar's value is a row index, not a pixel offset.
int CQnUIscrolledTreeListCtrl::topRow() const { return verticalScrollBar()->value(); }

void CQnUIscrolledTreeListCtrl::updateScrollBars() {
  // Whoever gets here settles the pending layout, so a queued flushLayout then does nothing.
  layoutPending_ = false;
  const int vis = visibleRows();
  // With 20 rows and 5 visible the range is 0 to 15, which lets the last row stop at the bottom
  // edge.
  verticalScrollBar()->setRange(0, std::max(0, rows_.size() - vis));
  verticalScrollBar()->setPageStep(vis);
  verticalScrollBar()->setSingleStep(1);
  QnUIscrolledTreeHeader* w = widestHeader();
  const int total = w ? w->GetTotalWidth() : 0;
  horizontalScrollBar()->setRange(0, std::max(0, total - viewport()->width()));
  horizontalScrollBar()->setPageStep(std::max(1, viewport()->width()));
  horizontalScrollBar()->setSingleStep(8);
  // Changing the range can clamp the value, so the header is moved to match the rows again.
  header_->setOffset(horizontalScrollBar()->value());
}

void CQnUIscrolledTreeListCtrl::ensureVisible(int row) {
  if (row < 0 || row >= rows_.size()) return;
  // Rows may have been added since the last layout. With the old range setValue would clamp and
  // stop short of the row.
  updateScrollBars();
  // Scrolls as little as needed: with top 0, 5 visible rows and row 7 the new top is 7 - 5 + 1 =
  // 3, showing rows 3 to 7.
  const int top = topRow(), vis = visibleRows();
  if (row < top)
    verticalScrollBar()->setValue(row);
  else if (row >= top + vis)
    verticalScrollBar()->setValue(row - vis + 1);
}

// Brackets may nest, and only the outermost pair switches painting off and on. Each call needs its
// endUpdate.
void CQnUIscrolledTreeListCtrl::beginUpdate() {
  if (redrawOff_++ == 0) viewport()->setUpdatesEnabled(false);
}

void CQnUIscrolledTreeListCtrl::endUpdate() {
  // A surplus call is ignored rather than driving the counter below zero.
  if (redrawOff_ == 0) return;
  if (--redrawOff_ == 0) {
    viewport()->setUpdatesEnabled(true);
    viewport()->update();
  }
}

void CQnUIscrolledTreeListCtrl::repaintRows() {
  if (redrawOff_ == 0) viewport()->update();
}

// Doesn't check the row: indices above the top row give a negative y. With top row 3 and height
// 18, row 5 starts at y 36.
QRect CQnUIscrolledTreeListCtrl::rowRect(int row) const {
  QnUIscrolledTreeHeader* w = widestHeader();
  const int total = std::max(w ? w->GetTotalWidth() : 0, 1);
  return QRect(-horizontalScrollBar()->value(), (row - topRow()) * rowHeight(), total, rowHeight());
}

int CQnUIscrolledTreeListCtrl::rowAt(QPoint p) const {
  // Needed before the division, which rounds toward zero: -5 / 18 is 0 and would count as the top
  // row.
  if (p.y() < 0) return -1;
  const int row = topRow() + p.y() / rowHeight();
  if (row >= rows_.size()) return -1;
  const QRect r = rowRect(row);
  return p.x() >= r.left() && p.x() <= r.right() ? row : -1;
}

// Depth counts from the pane's index, and shallower items are not indented. An item of depth 2 in
// pane 0 starts at 16 * 2 + 2 = 34.
int CQnUIscrolledTreeListCtrl::indentOf(const CQnUIscrolledTreeItem* item) const {
  return kIndent * std::max(0, item->GetDepth() - pane_) + 2;
}

// The label reaches from the end of the button area to the right end of the row, so it takes in
// the item's icon and all later columns. With 20 pixels of image columns, no depth indentation and
// buttons shown, it begins at 20 + 2 + 12 = 34.
bool CQnUIscrolledTreeListCtrl::hitLabel(int row, QPoint p) const {
  QnUIrowNode* n = rows_.at(row);
  if (!n) return false;
  const QRect r = rowRect(row);
  if (!r.contains(p)) return false;
  QnUIscrolledTreeHeader* h = n->item->GetHeader() ? n->item->GetHeader() : headers_.current;
  const int x0 = r.left() + (h ? h->GetImageColumnsWidth() : 0) + indentOf(n->item);
  return p.x() >= (showButtons_ ? x0 + kButtonSpace : x0);
}

// Tests the position only; whether the item has a button is not asked here.
bool CQnUIscrolledTreeListCtrl::hitButton(int row, QPoint p) const {
  if (!showButtons_) return false;
  QnUIrowNode* n = rows_.at(row);
  if (!n) return false;
  const QRect r = rowRect(row);
  if (!r.contains(p)) return false;
  QnUIscrolledTreeHeader* h = n->item->GetHeader() ? n->item->GetHeader() : headers_.current;
  const int x0 = r.left() + (h ? h->GetImageColumnsWidth() : 0) + indentOf(n->item);
  return p.x() >= x0 && p.x() < x0 + kButtonSpace;
}

// Text and image columns are numbered separately, since items are asked for their texts and images
// by those numbers. Columns image, image, text, text give image numbers 0 and 1, then text numbers
// 0 and 1, and the third column is the tree cell. A filler keeps both numbers at -1.
std::vector<CQnUIscrolledTreeListCtrl::CellGeometry> CQnUIscrolledTreeListCtrl::layoutRow(
    const CQnUIscrolledTreeItem* item, const QRect& row) const {
  std::vector<CellGeometry> out;
  QnUIscrolledTreeHeader* h = item->GetHeader() ? item->GetHeader() : headers_.current;
  const QnUItreeImageList* icons = tree_->GetImageList();
  // Places indentation, button and icon from left to right. A cell starting at 40 with no depth
  // indentation, buttons shown and an icon 16 wide has its button at 42, the icon at 54 and the
  // fill at 72.
  auto treeCell = [&](CellGeometry& g) {
    g.tree = true;
    int x = g.cell.left() + indentOf(item);
    g.buttonX = x;
    if (showButtons_) x += kButtonSpace;
    if (item->GetImage() >= 0 && icons && icons->image(item->GetImage())) {
      g.iconX = x;
      x += icons->size().width() + 2;
    }
    // QRect::right() is the last pixel inside, hence the + 1. Indentation beyond the cell leaves a
    // width of 0, not a negative one.
    g.fill = QRect(x, g.cell.top(), std::max(0, g.cell.right() - x + 1), g.cell.height());
  };
  // Without columns a single tree cell with text number 0 covers at least the viewport's width.
  if (!h || h->GetColumnCount() == 0) {
    CellGeometry g;
    g.cell = QRect(row.left(), row.top(), std::max(row.width(), viewport()->width()), row.height());
    g.textNumber = 0;
    treeCell(g);
    out.push_back(g);
    return out;
  }
  int x = row.left(), text = 0, image = 0;
  bool treeDone = false;
  for (int i = 0; i < h->GetColumnCount(); ++i) {
    const QnUIscrolledTreeHeaderColumn* c = h->GetColumn(i);
    CellGeometry g;
    g.column = i;
    g.cell = QRect(x, row.top(), c->width, row.height());
    g.fill = g.cell;
    if (c->type == QnUIscrolledTreeHeaderColumn::Text) {
      g.textNumber = text++;
      // Only the first text column carries the tree's indentation, button and icon.
      if (!treeDone) {
        treeDone = true;
        treeCell(g);
      }
    } else if (c->type == QnUIscrolledTreeHeaderColumn::Image) {
      g.imageNumber = image++;
    }
    out.push_back(g);
    x += c->width;
  }
  return out;
}

// The point is tested against the whole cell, but the rectangle returned is the fill. A point on
// the indentation therefore succeeds with a rectangle that doesn't contain it, and callers who
// care must test again.
bool CQnUIscrolledTreeListCtrl::cellAt(QPoint p, QRect* cell, QString* text,
                                       CQnUIscrolledTreeItem** itemOut) const {
  const int row = rowAt(p);
  QnUIrowNode* n = rows_.at(row);
  if (!n) return false;
  for (const CellGeometry& g : layoutRow(n->item, rowRect(row))) {
    if (g.textNumber < 0 || !g.cell.contains(p)) continue;
    QString t;
    if (!n->item->GetColumnText(g.textNumber, t) || t.isEmpty()) return false;
    if (cell) *cell = g.fill;
    if (text) *text = t;
    if (itemOut) *itemOut = n->item;
    return true;
  }
  return false;
}

// ---- Drawing ----

void CQnUIscrolledTreeListCtrl::paintEvent(QPaintEvent*) {
  // Removed rows may have left the top row beyond the end, so the scroll range is settled before
  // topRow is read.
  flushLayout();
  QPainter p(viewport());
  p.fillRect(viewport()->rect(), palette().color(QPalette::Base));
  const int top = topRow();
  // One more than the whole rows, for the row cut off at the bottom edge.
  const int count = visibleRows() + 1;
  QnUIrowNode* n = rows_.at(top);
  for (int r = top; n && r < top + count; ++r, n = QnUIrowSequence::next(n)) drawRow(p, n->item, rowRect(r));
}

void CQnUIscrolledTreeListCtrl::drawRow(QPainter& p, CQnUIscrolledTreeItem* item, const QRect& row) {
  const QPalette& pal = palette();
  const bool focused = hasFocus();
  const bool selected = item->IsSelected();
  const QColor window = pal.color(QPalette::Base);
  const QColor background =
      selected ? (focused ? pal.color(QPalette::Highlight) : pal.color(QPalette::Mid)) : window;
  const QColor textColor = selected
                               ? (focused ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text))
                           : item->IsSelectable() ? pal.color(QPalette::Text)
                                                  : pal.color(QPalette::Dark);
  QnUIscrolledTreeHeader* h = item->GetHeader() ? item->GetHeader() : headers_.current;
  const QnUItreeImageList* icons = tree_->GetImageList();
  const QFontMetrics fm(font());
  QRect focusRect;
  for (const CellGeometry& g : layoutRow(item, row)) {
    // A column of zero width still has its cell and its number, but nothing to paint.
    if (g.cell.width() <= 0) continue;
    p.save();
    p.setClipRect(g.cell);
    const QnUIscrolledTreeHeaderColumn* c = h ? h->GetColumn(g.column) : nullptr;
    if (g.imageNumber >= 0) {
      p.fillRect(g.cell, window);
      const int idx = item->GetColumnImage(g.imageNumber);
      const QPixmap* pm = idx >= 0 && c && c->imageList ? c->imageList->image(idx) : nullptr;
      if (pm) {
        const int dx = std::max(0, (g.cell.width() - pm->width()) / 2);
        const int dy = std::max(0, (g.cell.height() - pm->height()) / 2);
        p.drawPixmap(g.cell.left() + dx, g.cell.top() + dy, *pm);
      }
    } else if (g.textNumber < 0) {
      p.fillRect(g.cell, window);
    } else {
      if (g.tree) {
        // The space before the fill keeps the window colour, so the selection colour starts at the
        // text, not under the button and icon.
        p.fillRect(QRect(g.cell.left(), g.cell.top(), g.fill.left() - g.cell.left(), g.cell.height()),
                   window);
        const auto& buttons = buttonImages();
        if (showButtons_ && item->HasButton() && buttons.size() >= 2) {
          const QPixmap& pm = buttons[item->IsOpen() ? 1 : 0];
          p.drawPixmap(g.buttonX, g.cell.top() + (g.cell.height() - pm.height()) / 2, pm);
        }
        if (g.iconX >= 0) {
          // Neither pointer can be null here: treeCell sets iconX only after finding both the list
          // and the image.
          const QPixmap* pm = icons->image(item->GetImage());
          p.drawPixmap(g.iconX, g.cell.top() + (g.cell.height() - pm->height()) / 2, *pm);
        }
      }
      if (g.fill.width() > 0) {
        p.fillRect(g.fill, background);
        focusRect = focusRect.united(g.fill);
        QString text;
        if (!item->GetColumnText(g.textNumber, text)) text.clear();
        const int avail = g.fill.width() - 4;
        auto& cache = item->cellCache(g.textNumber);
        // Measuring text is repeated only when the text or the space changed. The key doesn't
        // include the font, so changeEvent empties the cache when that changes.
        if (cache.width != avail || cache.text != text) {
          cache.text = text;
          cache.width = avail;
          cache.shown = ShortenText(fm, text, avail);
        }
        const int format = c ? c->format : 0;
        const Qt::Alignment a = format == 1 ? Qt::AlignRight : format == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
        p.setPen(textColor);
        p.drawText(QRect(g.fill.left() + 1, g.fill.top(), g.fill.width() - 2, g.fill.height()),
                   int(a | Qt::AlignVCenter | Qt::TextSingleLine), cache.shown);
      }
    }
    p.restore();
  }
  // Drawn after all cells, as their fills would otherwise paint over it.
  if (item == focus_ && focused && !focusRect.isEmpty()) {
    QPen pen(textColor, 1, Qt::DotLine);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // A one-pixel pen draws the right and bottom lines one pixel outside the rectangle, so it is
    // shrunk to stay within the fill.
    p.drawRect(focusRect.adjusted(0, 0, -1, -1));
  }
}

// ---- Input ----

int CQnUIscrolledTreeListCtrl::keyFlags(Qt::KeyboardModifiers m) const {
  // The bits add up: Alt is 1, Ctrl 2 and Shift 4, so Ctrl with Shift gives 6.
  return (m & Qt::AltModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::ShiftModifier ? 4 : 0);
}

// Handles only part of a click. With Ctrl held the press just moves the focus, and an item already
// selected is left alone, so a selection of several rows survives until the release is reported
// through OnPaneMouse.
void CQnUIscrolledTreeListCtrl::mousePressEvent(QMouseEvent* e) {
  const QPoint pt = e->position().toPoint();
  const int row = rowAt(pt);
  QnUIrowNode* n = rows_.at(row);
  CQnUIscrolledTreeItem* item = n ? n->item : nullptr;
  if (e->button() == Qt::LeftButton) {
    setFocus(Qt::MouseFocusReason);
    pressedOnRow_ = true;
    if (item) setFocusItem(item);
    if (!(e->modifiers() & Qt::ControlModifier) && item) {
      // Joins the repaints caused by the tree's changes into one.
      beginUpdate();
      if ((e->modifiers() & Qt::ShiftModifier) && tree_->RangeSelectionPane(pane_)) {
        tree_->SelectRange(item, row, pane_);
      } else if (hitButton(row, pt)) {
        tree_->Notify(
            item->IsOpen() ? QnUIscrolledTreeEvent::CollapseRequest : QnUIscrolledTreeEvent::ExpandRequest,
            item);
      } else if (hitLabel(row, pt) && !item->IsSelected()) {
        tree_->SelectOnlyAndAnchor(item, row, pt);
      }
      endUpdate();
    }
    // Has to follow endUpdate, since the tip is not updated while redrawing is off. It looks the
    // row up afresh instead of using item, whose row may have changed in the calls above.
    updateTitleTip(pt);
  } else if (e->button() == Qt::RightButton) {
    setFocus(Qt::MouseFocusReason);
    // A right click on a selected row keeps the whole selection; one on an unselected row selects
    // that row first.
    if (item && !item->IsSelected() && item->IsSelectable() && hitLabel(row, pt)) {
      setFocusItem(item);
      tree_->SelectOnlyAndAnchor(item, row, pt);
    }
  }
  e->accept();
}

void CQnUIscrolledTreeListCtrl::mouseReleaseEvent(QMouseEvent* e) {
  // A release counts only after a press in this pane. The press may have been on empty space, so
  // the tree also hears of clicks beside the rows.
  if (e->button() == Qt::LeftButton && pressedOnRow_) {
    pressedOnRow_ = false;
    const QPoint pt = e->position().toPoint();
    tree_->OnPaneMouse(pane_, keyFlags(e->modifiers()), pt.x(), pt.y());
  }
  e->accept();
}

void CQnUIscrolledTreeListCtrl::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const QPoint pt = e->position().toPoint();
  const int row = rowAt(pt);
  QnUIrowNode* n = rows_.at(row);
  // Qt sends the second press of a double click as this event instead of a press, so the flag is
  // set here for the release that follows.
  pressedOnRow_ = true;
  if (!n || hitButton(row, pt) || !hitLabel(row, pt)) return;
  tree_->Select(n->item, 0, 0, pt);
  tree_->Notify(QnUIscrolledTreeEvent::DoubleClick, n->item, pt);
  e->accept();
}

void CQnUIscrolledTreeListCtrl::mouseMoveEvent(QMouseEvent* e) {
  // Recorded even while a button is down, because mouseLeft judges by the last position seen.
  lastMouse_ = e->position().toPoint();
  if (e->buttons() == Qt::NoButton) updateTitleTip(e->position().toPoint());
}

void CQnUIscrolledTreeListCtrl::leaveEvent(QEvent*) { mouseLeft(); }

void CQnUIscrolledTreeListCtrl::mouseLeft() {
  // Showing the tip under the cursor may count as leaving the list although the mouse never left
  // the cell: the tip goes only when the mouse was last seen away from the cell's inside.
  if (tip_->isShown() && tip_->cellInParent().adjusted(1, 1, -1, -1).contains(lastMouse_)) return;
  tip_->Hide();
}

void CQnUIscrolledTreeListCtrl::contextMenuEvent(QContextMenuEvent* e) {
  const QPoint pt = viewport()->mapFromGlobal(e->globalPos());
  const int row = rowAt(pt);
  QnUIrowNode* n = rows_.at(row);
  if (n && hitLabel(row, pt)) tree_->Notify(QnUIscrolledTreeEvent::ContextMenu, n->item, pt);
  e->accept();
}

void CQnUIscrolledTreeListCtrl::updateTitleTip(QPoint pt) {
  // Within an update bracket the rows may be in the middle of a change.
  if (redrawOff_ != 0) return;
  QRect cell;
  QString text;
  CQnUIscrolledTreeItem* item = nullptr;
  if (!cellAt(pt, &cell, &text, &item)) {
    tip_->Hide();
    return;
  }
  cell.setRight(std::min(cell.right(), viewport()->width() - 1));
  // Rejects points on the indentation, button or icon, which cellAt accepts as part of the cell.
  if (!cell.contains(pt) || cell.width() <= 1) {
    tip_->Hide();
    return;
  }
  // Mouse moves within one cell would otherwise show the same tip again each time.
  if (tip_->isShown() && tip_->cellInParent() == cell && tip_->text() == text) return;
  const QPalette& pal = palette();
  QColor bg = pal.color(QPalette::Base), fg = pal.color(QPalette::Text);
  // The same colours as in drawRow, so the tip blends with the cell it covers; change both
  // together.
  if (item->IsSelected()) {
    bg = hasFocus() ? pal.color(QPalette::Highlight) : pal.color(QPalette::Mid);
    fg = hasFocus() ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text);
  }
  tip_->SetBackgroundOpaque(true);
  tip_->SetBackgroundColor(bg);
  tip_->SetTextColor(fg);
  tip_->Show(cell, text, 1);
}

void CQnUIscrolledTreeListCtrl::keyPressEvent(QKeyEvent* e) {
  tip_->Hide();
  // Keypad keys carry an extra modifier that would make the exact comparisons below fail, such as
  // Alt with the keypad's Enter.
  const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
  const int key = e->key();
  const bool moveKey =
      key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown;
  // The list's own handling moves the focused row first.
  if (moveKey || key == Qt::Key_Home || key == Qt::Key_End) {
    const int count = rows_.size();
    if (count == 0) return;
    int row = focusRow();
    // One row less than a page, so a row of the old view stays visible: 5 visible rows move by 4.
    const int page = std::max(1, visibleRows() - 1);
    if (row < 0)
      row = 0;
    else if (key == Qt::Key_Up)
      row = std::max(0, row - 1);
    else if (key == Qt::Key_Down)
      row = std::min(count - 1, row + 1);
    else if (key == Qt::Key_PageUp)
      row = std::max(0, row - page);
    else if (key == Qt::Key_PageDown)
      row = std::min(count - 1, row + page);
    else if (key == Qt::Key_Home)
      row = 0;
    else
      row = count - 1;
    setFocusItem(rows_.at(row)->item);
    ensureVisible(row);
  }
  CQnUIscrolledTreeItem* item = focus_ && focus_->row_ ? focus_ : nullptr;
  if (!item) {
    if (!moveKey) QAbstractScrollArea::keyPressEvent(e);
    return;
  }
  const int row = focusRow();
  const bool ctrl = mods & Qt::ControlModifier;
  switch (key) {
    case Qt::Key_Space:
      // 2 is the Ctrl bit of keyFlags.
      tree_->Select(item, ctrl ? 2 : 0);
      break;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      // With Ctrl alone only the focus moves and the selection stays as it is. Shift takes
      // precedence over Ctrl.
      if (mods & Qt::ShiftModifier)
        tree_->Select(item, 0);
      else if (!ctrl)
        tree_->SelectOnlyAndAnchor(item, row);
      break;
    case Qt::Key_Plus:
      if (!item->IsOpen()) tree_->Notify(QnUIscrolledTreeEvent::ExpandRequest, item);
      break;
    case Qt::Key_Minus:
      if (item->IsOpen()) tree_->Notify(QnUIscrolledTreeEvent::CollapseRequest, item);
      break;
    case Qt::Key_Delete:
      if (mods == Qt::NoModifier && item->IsSelected()) tree_->Notify(QnUIscrolledTreeEvent::DeleteKey, item);
      break;
    case Qt::Key_A:
      // Selects the focused item's siblings, not the whole tree, and only where its depth allows
      // several selected items.
      if (mods == Qt::ControlModifier && tree_->GetMultiSelect(item->GetDepth())) {
        if (CQnUIscrolledTreeItem* parent = item->GetParentItem())
          tree_->SelectChildren(parent, true);
        else
          tree_->SelectAllRows(true, 0);
      }
      break;
    case Qt::Key_F5:
      if (mods == Qt::NoModifier) {
        tree_->Select(item, 0);
        tree_->Notify(QnUIscrolledTreeEvent::F5Key, item);
      }
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (mods == Qt::AltModifier) {
        tree_->Select(item, 0);
        tree_->Notify(QnUIscrolledTreeEvent::AltEnter, item);
      }
      break;
    default:
      // Home and End were dealt with above and move the focus without selecting. They must not
      // reach the base class as unhandled keys.
      if (!moveKey && key != Qt::Key_Home && key != Qt::Key_End) {
        QAbstractScrollArea::keyPressEvent(e);
        return;
      }
  }
  e->accept();
}

void CQnUIscrolledTreeListCtrl::focusInEvent(QFocusEvent* e) {
  tree_->PaneFocused(pane_);
  // Selection colours and the focus frame depend on hasFocus.
  viewport()->update();
  QAbstractScrollArea::focusInEvent(e);
}

void CQnUIscrolledTreeListCtrl::focusOutEvent(QFocusEvent* e) {
  tip_->Hide();
  viewport()->update();
  QAbstractScrollArea::focusOutEvent(e);
}

void CQnUIscrolledTreeListCtrl::changeEvent(QEvent* e) {
  if (e->type() == QEvent::FontChange) {
    // Rows are measured again and shortened texts recomputed.
    rowHeight_ = -1;
    for (auto* it : rows_.items()) it->cells_.clear();
    updateScrollBars();
    viewport()->update();
  }
  QAbstractScrollArea::changeEvent(e);
}

void CQnUIscrolledTreeListCtrl::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  // The header is not part of the scroll area's own layout, so it must be given the new width by
  // hand.
  layoutHeader();
}

// Repaints instead of shifting pixels, as the vertical step is a row. The tip goes because its
// cell has moved.
void CQnUIscrolledTreeListCtrl::scrollContentsBy(int, int) {
  tip_->Hide();
  header_->setOffset(horizontalScrollBar()->value());
  viewport()->update();
}

bool CQnUIscrolledTreeListCtrl::eventFilter(QObject* o, QEvent* e) {
  if (o == header_->viewport() && e->type() == QEvent::MouseButtonPress) {
    auto* me = static_cast<QMouseEvent*>(e);
    if (me->button() == Qt::RightButton) {
      const QPoint pt = me->position().toPoint();
      tree_->Notify(QnUIscrolledTreeEvent::HeaderRightClick, nullptr, pt, headers_.current,
                    header_->logicalIndexAt(pt));
      // Consumes the right press, so the header view doesn't act on it. Other presses pass through
      // and keep sorting clicks and column drags working.
      return true;
    }
  }
  if (o == viewport() && e->type() == QEvent::Leave) mouseLeft();
  return QAbstractScrollArea::eventFilter(o, e);
}
