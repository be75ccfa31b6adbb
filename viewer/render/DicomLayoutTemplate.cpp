/*
 * Turns a grid or a set of bands into tile rectangles, with a gap around and between the tiles.
 * SetStandard or SetBands chooses the kind, GetTileCount tells the caller how much room to
 * provide, and ComputeTileRects fills it. Templates are shared by reference count: one starts with
 * a single reference and deletes itself in Release.
 */
#include "DicomLayoutTemplate.h"

#include <cmath>

int DicomLayoutTemplate::Release() {
  int n = --refs_;
  // The count is returned from the local copy because refs_ is gone after the delete.
  if (n == 0) delete this;
  return n;
}

// A refused size leaves the template unchanged.
int DicomLayoutTemplate::SetStandard(int columns, int rows) {
  if (columns < 1 || rows < 1 || columns > kMaxGrid || rows > kMaxGrid) return 0;
  FreeCounts();
  columns_ = columns;
  rows_ = rows;
  kind_ = Standard;
  return 1;
}

int DicomLayoutTemplate::SetStandardFromOutside(int columns, int rows) {
  if (columns > kMaxOutsideGrid || rows > kMaxOutsideGrid) return 0;
  return SetStandard(columns, rows);
}

void DicomLayoutTemplate::SetBands(Kind kind, const std::vector<uint8_t>& counts) {
  kind_ = kind;
  counts_ = counts;
  // A zero would otherwise be divided by in ComputeTileRects.
  for (uint8_t& c : counts_)
    if (c == 0) c = 1;
  hasCounts_ = true;
  bandCount_ = static_cast<int>(counts_.size());
}

int DicomLayoutTemplate::GetTileCount() const {
  if (kind_ == Standard) return columns_ * rows_;
  if (kind_ != PerColumn && kind_ != PerRow) return 0;
  if (!hasCounts_) return 0;
  int n = 0;
  // ComputeTileRects stops at the same limit, the smaller of bandCount_ and the vector's size, so
  // its capacity check covers every tile it writes.
  for (int i = 0; i < bandCount_ && i < static_cast<int>(counts_.size()); ++i) n += counts_[static_cast<size_t>(i)];
  return n;
}

int DicomLayoutTemplate::ComputeTileRects(int32_t left, int32_t top, int32_t right, int32_t bottom, QnRect* tiles,
                                          int capacity, QnRect* bands, int32_t g) const {
  if (kind_ == Standard) {
    const int C = columns_, R = rows_;
    if (!tiles || capacity < C * R) return 0;
    const int64_t W = int64_t{right} - int64_t{C + 1} * g - left, H = int64_t{bottom} - int64_t{R + 1} * g - top;
    // Tiles all get the same size, and leftover pixels widen the first gaps between them. For a
    // width of 1000, three columns and a gap of 5, 980 pixels remain: tiles are 326 wide with 2
    // left over, and run 5 to 331, 337 to 663 and 669 to 995.
    const int64_t tw = W / C, rx = W - tw * C, th = H / R, ry = H - th * R;
    if (tw < 16 || th < 16) return 0;
    int k = 0;
    int64_t y = top + g;
    for (int r = 0; r < R; ++r) {
      int64_t x = left + g;
      for (int c = 0; c < C; ++c) {
        tiles[k++] = QnRect(static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(x + tw),
                            static_cast<int32_t>(y + th));
        x += tw + g + (c < rx ? 1 : 0);
      }
      y += th + g + (r < ry ? 1 : 0);
    }
    return 1;
  }
  if (kind_ != PerColumn && kind_ != PerRow) return 1;
  if (!hasCounts_) return 0;
  const int n = std::min(bandCount_, static_cast<int>(counts_.size()));
  if (!tiles || capacity < GetTileCount()) return 0;
  double total = 0;
  for (int i = 0; i < n; ++i) total += 1.0 / counts_[static_cast<size_t>(i)];
  const bool rowsKind = kind_ == PerRow;
  // Along the band axis (rows for per-row counts) and across it.
  const int32_t a0 = rowsKind ? top : left, a1 = rowsKind ? bottom : right;
  const int32_t b0 = rowsKind ? left : top, b1 = rowsKind ? right : bottom;
  int k = 0;
  int64_t pos = a0 + g;
  for (int i = 0; i < n; ++i) {
    const int c = counts_[static_cast<size_t>(i)];
    // A band's share is the inverse of its count, so bands with more tiles are thinner. Counts {1,
    // 1, 2} over 1000 pixels without gaps give 400, 400 and 200.
    const double weight = (1.0 / c) / total;
    int64_t extent = static_cast<int64_t>(std::trunc((static_cast<double>(a1) - (n + 1.0) * g - a0) * weight));
    // The last band, like the last tile in each band, ends at the far edge less the gap, and so
    // takes up the pixels lost to rounding.
    int64_t end = (i == n - 1) ? a1 - g : pos + extent;
    const int64_t tile = (int64_t{b1} - int64_t{c + 1} * g - b0) / c;
    int64_t q = b0 + g;
    for (int t = 0; t < c; ++t) {
      const int64_t qe = (t == c - 1) ? b1 - g : q + tile;
      tiles[k++] = rowsKind ? QnRect(static_cast<int32_t>(q), static_cast<int32_t>(pos), static_cast<int32_t>(qe),
                                     static_cast<int32_t>(end))
                            : QnRect(static_cast<int32_t>(pos), static_cast<int32_t>(q), static_cast<int32_t>(end),
                                     static_cast<int32_t>(qe));
      q += tile + g;
    }
    // Bands span the full width or height across their axis, outer gaps included. capacity counts
    // tiles only, so the caller must have room for one entry per band.
    if (bands)
      bands[i] = rowsKind ? QnRect(left, static_cast<int32_t>(pos), right, static_cast<int32_t>(end))
                          : QnRect(static_cast<int32_t>(pos), top, static_cast<int32_t>(end), bottom);
    pos = pos + extent + g;
  }
  return 1;
}

// The reference count is not copied; it belongs to this object's own holders.
void DicomLayoutTemplate::CopyFrom(const DicomLayoutTemplate* o) {
  if (!o || o == this) return;
  columns_ = o->columns_;
  rows_ = o->rows_;
  bandCount_ = o->bandCount_;
  kind_ = o->kind_;
  name = o->name;
  flag = o->flag;
  if (o->hasCounts_) {
    counts_ = o->counts_;
    hasCounts_ = true;
  }
}
