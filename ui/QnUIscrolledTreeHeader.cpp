/*
 * Keeps the ordered columns of each header and makes several headers line up with one another.
 * Image columns are inserted into a run at the front and text columns at the end of the first text
 * run; later methods find their places by scanning for these runs. The list owns the headers and
 * folds their sizes into one shared layout, to which Align fits a header's widths. AlignAll uses
 * the layout stored last, so compute that first.
 */
#include "QnUIscrolledTreeHeader.h"

#include <algorithm>

QnUIscrolledTreeHeaderColumn::QnUIscrolledTreeHeaderColumn(QnUItreeImageList* list, int32_t w)
    : type(Image), width(w), imageList(list) {}

QnUIscrolledTreeHeaderColumn::QnUIscrolledTreeHeaderColumn(const QString& t, int32_t w)
    : type(Text), width(w), title(t) {}

// Leaves imageList alone, so a caller that wants the same images has to set it separately, as
// CopyColumnsFrom does.
void QnUIscrolledTreeHeaderColumn::CopyFrom(const QnUIscrolledTreeHeaderColumn& o) {
  type = o.type;
  format = o.format;
  width = o.width;
  title = o.title;
  sortState = o.sortState;
}

void QnUIscrolledTreeHeader::CopyColumnsFrom(const QnUIscrolledTreeHeader& other) {
  // Without this check, copying a header onto itself would clear the very columns it is about to
  // read.
  if (&other == this) return;
  columns_.clear();
  for (const auto& c : other.columns_) {
    auto copy = std::make_unique<QnUIscrolledTreeHeaderColumn>(c->imageList, c->width);
    copy->CopyFrom(*c);
    copy->imageList = c->imageList;
    columns_.push_back(std::move(copy));
  }
  cursor_ = 0;
}

QnUIscrolledTreeHeaderColumn* QnUIscrolledTreeHeader::AddColumnFirst(QnUItreeImageList* list, int32_t width) {
  columns_.insert(columns_.begin(), std::make_unique<QnUIscrolledTreeHeaderColumn>(list, width));
  return columns_.front().get();
}

QnUIscrolledTreeHeaderColumn* QnUIscrolledTreeHeader::InsertColumn(QnUItreeImageList* list, int32_t width) {
  // The index just past the leading images: with image, image, text the new column goes to 2, and
  // the run stays unbroken.
  const size_t at = size_t(GetImageColumnCount());
  auto it = columns_.insert(columns_.begin() + long(at),
                            std::make_unique<QnUIscrolledTreeHeaderColumn>(list, width));
  return it->get();
}

QnUIscrolledTreeHeaderColumn* QnUIscrolledTreeHeader::AddColumn(const QString& title, int32_t width) {
  const int last = GetLastLeadingTextColumn();
  // With image, text, text, image the last leading text column is 2, so the new one goes to 3,
  // before the trailing image. Without a text column it is appended.
  const size_t at = last < 0 ? columns_.size() : size_t(last) + 1;
  auto it = columns_.insert(columns_.begin() + long(at),
                            std::make_unique<QnUIscrolledTreeHeaderColumn>(title, width));
  return it->get();
}

bool QnUIscrolledTreeHeader::SetColumnFormat(int index, int32_t format) {
  auto* c = GetColumn(index);
  if (!c) return false;
  c->format = format;
  return true;
}

bool QnUIscrolledTreeHeader::SetColumnSort(int index, int32_t sortState) {
  auto* c = GetColumn(index);
  if (!c) return false;
  c->sortState = sortState;
  return true;
}

QnUIscrolledTreeHeaderColumn* QnUIscrolledTreeHeader::GetFirstColumn() {
  cursor_ = 0;
  return GetNextColumn();
}

// The cursor is an index stored in the header, so only one walk can run at a time, and inserting a
// column before it makes the walk return a column twice.
QnUIscrolledTreeHeaderColumn* QnUIscrolledTreeHeader::GetNextColumn() {
  if (cursor_ >= columns_.size()) return nullptr;
  return columns_[cursor_++].get();
}

QnUIscrolledTreeHeaderColumn* QnUIscrolledTreeHeader::GetColumn(int index) const {
  return index >= 0 && index < int(columns_.size()) ? columns_[size_t(index)].get() : nullptr;
}

int32_t QnUIscrolledTreeHeader::GetTotalWidth() const {
  int32_t t = 0;
  for (const auto& c : columns_) t += c->width;
  return t;
}

// Counts only the unbroken run at the front; an image column after a text column is not included.
int QnUIscrolledTreeHeader::GetImageColumnCount() const {
  int n = 0;
  while (n < int(columns_.size()) && columns_[size_t(n)]->type == QnUIscrolledTreeHeaderColumn::Image) ++n;
  return n;
}

int32_t QnUIscrolledTreeHeader::GetImageColumnsWidth() const {
  int32_t w = 0;
  for (int i = 0, n = GetImageColumnCount(); i < n; ++i) w += columns_[size_t(i)]->width;
  return w;
}

int QnUIscrolledTreeHeader::GetTreeColumn() const {
  for (int i = 0; i < int(columns_.size()); ++i)
    if (columns_[size_t(i)]->type == QnUIscrolledTreeHeaderColumn::Text) return i;
  return -1;
}

int QnUIscrolledTreeHeader::GetLastLeadingTextColumn() const {
  int i = GetTreeColumn();
  if (i < 0) return -1;
  while (i + 1 < int(columns_.size()) && columns_[size_t(i + 1)]->type == QnUIscrolledTreeHeaderColumn::Text)
    ++i;
  return i;
}

QnUIscrolledTreeHeader* QnUIscrolledTreeHeaderList::Add(int32_t pane) {
  headers_.push_back(std::make_unique<QnUIscrolledTreeHeader>(pane));
  // The first header added becomes current. Headers are held by pointer, so those handed out stay
  // valid when the vector grows.
  if (!current) current = headers_.back().get();
  return headers_.back().get();
}

QnUIscrolledTreeHeader* QnUIscrolledTreeHeaderList::Get(int index) const {
  return index >= 0 && index < int(headers_.size()) ? headers_[size_t(index)].get() : nullptr;
}

bool QnUIscrolledTreeHeaderList::Contains(const QnUIscrolledTreeHeader* h) const {
  for (const auto& p : headers_)
    if (p.get() == h) return true;
  return false;
}

namespace {
// Merges by maximum, so the caller must reset the layout first. Image places are merged
// separately: widths of 20 and 30 at the same place give 30.
void addToLayout(QnUIheaderLayout& l, const QnUIscrolledTreeHeader& h) {
  l.totalWidth = std::max(l.totalWidth, h.GetTotalWidth());
  l.columnCount = std::max<int32_t>(l.columnCount, h.GetColumnCount());
  const int images = h.GetImageColumnCount();
  l.imageColumns = std::max<int32_t>(l.imageColumns, images);
  // Places past the first 16 are not tracked.
  for (int i = 0; i < images && i < QnUIheaderLayout::kImagePlaces; ++i)
    l.imageWidths[size_t(i)] = std::max(l.imageWidths[size_t(i)], h.GetColumn(i)->width);
}
}  // namespace

void QnUIscrolledTreeHeaderList::ComputeLayout() {
  layout = QnUIheaderLayout{};
  for (const auto& h : headers_) addToLayout(layout, *h);
}

// Takes the sizes from one header alone, so a following AlignAll can also shrink wider headers to
// its total.
void QnUIscrolledTreeHeaderList::ComputeLayout(const QnUIscrolledTreeHeader& only) {
  layout = QnUIheaderLayout{};
  addToLayout(layout, only);
}

void QnUIscrolledTreeHeaderList::Normalise() {
  ComputeLayout();
  // Pads with zero-width image columns: beside a header with three, one with a single image column
  // gets two more. Each insertion extends the leading run, so the loop ends.
  for (const auto& h : headers_)
    while (h->GetImageColumnCount() < layout.imageColumns) h->InsertColumn(nullptr, 0);
  // The padding can raise the column count, so the layout is computed again before aligning.
  ComputeLayout();
  AlignAll();
}

void QnUIscrolledTreeHeaderList::AlignAll(const QnUIscrolledTreeHeader* skip) {
  for (const auto& h : headers_)
    if (h.get() != skip) Align(*h, layout);
}

void QnUIscrolledTreeHeaderList::Align(QnUIscrolledTreeHeader& h, const QnUIheaderLayout& target) {
  const int images =
      std::min({h.GetImageColumnCount(), int(target.imageColumns), QnUIheaderLayout::kImagePlaces});
  for (int i = 0; i < images; ++i) h.GetColumn(i)->width = target.imageWidths[size_t(i)];

  // Measured only now because the image widths set above change the total.
  int32_t total = h.GetTotalWidth();
  if (total < target.totalWidth) {
    // The last leading text column takes all the missing width. A header without text columns gets
    // a null here and stays narrower.
    if (auto* c = h.GetColumn(h.GetLastLeadingTextColumn())) c->width += target.totalWidth - total;
    return;
  }
  // One pass from the head: each column gives up the whole excess down to its minimum, so the loop
  // ends at the last column even when every column already sits at its minimum.
  for (int i = 0; i < h.GetColumnCount() && total > target.totalWidth; ++i) {
    auto* c = h.GetColumn(i);
    const int32_t minimum = c->minimumWidth();
    // A column already below its minimum must be skipped, or the max below would widen it and
    // raise the total.
    if (c->width <= minimum) continue;
    // With widths 60 and 90, minimums of 40 and a target of 100, the first column drops to 40 and
    // the second gives up the remaining 30, ending at 60.
    const int32_t w = std::max(minimum, c->width - (total - target.totalWidth));
    total -= c->width - w;
    c->width = w;
  }
}
