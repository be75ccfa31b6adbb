/*
 * Does the arithmetic of the eight image orientations by two routes over one table, kCodes.
 * Composition and inversion turn a state into a signed permutation matrix, calculate there and
 * look the state up again; points, corners and edges go through mapPoint, which applies the swap
 * and flips directly. The state is the only thing an orientation object holds, and set and apply
 * keep it in 0 to 7, which the unchecked table lookups rely on.
 */
#include "BAorientation.h"

#include <algorithm>

namespace {

// Each state as: exchange the axes first, then flip the displayed x and/or y.
struct Code {
  bool swap, flipX, flipY;
};
// The index is the state number, so the order of the entries is fixed. Entry 3 swaps and then
// flips x: (x, y) becomes (y, x), then (H - y, x).
constexpr Code kCodes[8] = {{false, false, false}, {false, true, false}, {false, false, true},
                            {true, true, false},   {false, true, true},  {true, false, true},
                            {true, true, true},    {true, false, false}};

// The state as a signed permutation matrix acting on coordinates centred on the image.
struct Mat {
  int a, b, c, d;  // x' = a x + b y, y' = c x + d y
};

// Centred coordinates need no width or height, since a flip is just a change of sign. The argument
// must be below 8.
Mat matrixOf(uint8_t s) {
  const Code& k = kCodes[s];
  int sx = k.flipX ? -1 : 1;
  int sy = k.flipY ? -1 : 1;
  return k.swap ? Mat{0, sx, sy, 0} : Mat{sx, 0, 0, sy};
}

Mat multiply(const Mat& m, const Mat& n) {  // m after n
  return Mat{m.a * n.a + m.b * n.c, m.a * n.b + m.b * n.d, m.c * n.a + m.d * n.c, m.c * n.b + m.d * n.d};
}

// The eight matrices are all different and their products stay within the set, so a product or
// transpose of them finds exactly one state.
uint8_t stateOf(const Mat& m) {
  for (uint8_t s = 0; s < 8; ++s) {
    Mat k = matrixOf(s);
    if (k.a == m.a && k.b == m.b && k.c == m.c && k.d == m.d) return s;
  }
  return 0;
}

template <class T>
void mapPoint(uint8_t s, T x, T y, T w, T h, T& ox, T& oy) {
  const Code& k = kCodes[s];
  T px = x, py = y, pw = w, ph = h;
  // The extents are swapped with the coordinates, because the flips below work on the displayed
  // image, whose width is the source height.
  if (k.swap) {
    px = y;
    py = x;
    pw = h;
    ph = w;
  }
  ox = k.flipX ? pw - px : px;
  oy = k.flipY ? ph - py : py;
}

int cornerIndex(int x, int y) {  // unit-square corner -> 0 TL, 1 TR, 2 BR, 3 BL
  if (y == 0) return x == 0 ? 0 : 1;
  return x == 0 ? 3 : 2;
}

}  // namespace

void BArect::normalize() {
  if (p1.x > p2.x) std::swap(p1.x, p2.x);
  if (p1.y > p2.y) std::swap(p1.y, p2.y);
}

void BAboundingRect(BApoint origin1, BAsize size1, BApoint origin2, BAsize size2, BApoint* origin,
                    BAsize* size) {
  // The sums are made in 64 bits so that origin plus size cannot overflow. Spans 10 to 30 and 5 to
  // 15 give origin 5 and width 25.
  int64_t left = std::min(origin1.x, origin2.x);
  int64_t top = std::min(origin1.y, origin2.y);
  int64_t right = std::max<int64_t>(int64_t{origin1.x} + size1.width, int64_t{origin2.x} + size2.width);
  int64_t bottom = std::max<int64_t>(int64_t{origin1.y} + size1.height, int64_t{origin2.y} + size2.height);
  if (origin) *origin = BApoint(static_cast<int32_t>(left), static_cast<int32_t>(top));
  if (size) *size = BAsize(static_cast<int32_t>(right - left), static_cast<int32_t>(bottom - top));
}

void BAorientation::set(uint32_t state) {
  if (state < kStates) {
    state_ = static_cast<uint8_t>(state);
  } else if (state == kReset) {
    state_ = 0;
  }
}

void BAorientation::apply(uint32_t transform) {
  if (transform == kReset) {
    reset();
  } else if (transform < kStates) {
    // The order matters: state 1 followed by transform 3 gives 6, whereas state 3 followed by
    // transform 1 gives 7.
    state_ = stateOf(multiply(matrixOf(static_cast<uint8_t>(transform)), matrixOf(state_)));
  }
}

uint8_t BAorientation::applyTransform(uint32_t transform) {
  apply(transform);
  return state_;
}

BAorientation BAorientation::inverse() const {
  Mat m = matrixOf(state_);
  BAorientation r;
  // Only the quarter turns 3 and 5 change, each into the other; the other six states are their own
  // inverse.
  r.state_ = stateOf(Mat{m.a, m.c, m.b, m.d});  // the transpose undoes a signed permutation
  return r;
}

uint8_t BAorientation::invert() {
  state_ = inverse().state_;
  return state_;
}

BAorientation BAorientation::then(const BAorientation& other) const {
  BAorientation r = *this;
  r.apply(other.state_);
  return r;
}

bool BAorientation::swapIfAxesSwapped(int32_t& width, int32_t& height) const {
  if (!swapsAxes()) return false;
  std::swap(width, height);
  return true;
}

uint8_t BAorientation::swapExtent(int32_t size[2]) const {
  if (!size) return 0;
  return swapIfAxesSwapped(size[0], size[1]) ? 1 : 0;
}

BAsize BAorientation::displayedSize(BAsize imageSize) const {
  // The size came by value, so the swap leaves the caller's copy alone.
  swapIfAxesSwapped(imageSize.width, imageSize.height);
  return imageSize;
}

BApoint BAorientation::transformPoint(BApoint p, BAsize imageSize, bool inclusive) const {
  // With width 512, a horizontal flip sends x = 0 to 511 for pixel indices and to 512 for pixel
  // edges.
  int64_t w = imageSize.width - (inclusive ? 1 : 0);
  int64_t h = imageSize.height - (inclusive ? 1 : 0);
  int64_t ox, oy;
  mapPoint<int64_t>(state_, p.x, p.y, w, h, ox, oy);
  return BApoint(static_cast<int32_t>(ox), static_cast<int32_t>(oy));
}

void BAorientation::transformPoint(double x, double y, double width, double height, double* outX,
                                   double* outY) const {
  double ox, oy;
  mapPoint<double>(state_, x, y, width, height, ox, oy);
  if (outX) *outX = ox;
  if (outY) *outY = oy;
}

uint8_t BAorientation::transformRect(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2, int32_t width,
                                     int32_t height, bool inclusive) const {
  BAsize size(width, height);
  // Both corners are mapped before the references are overwritten. A flip can reverse their order:
  // in state 1 at width 100, continuous x values 10 and 30 become 90 and 70, so a caller that
  // needs p1 at the top left must normalize.
  BApoint a = transformPoint(BApoint(x1, y1), size, inclusive);
  BApoint b = transformPoint(BApoint(x2, y2), size, inclusive);
  x1 = a.x;
  y1 = a.y;
  x2 = b.x;
  y2 = b.y;
  return 1;
}

uint8_t BAorientation::transformRectRecord(BArect& rect, BAsize imageSize, bool inclusive) const {
  return transformRect(rect.p1.x, rect.p1.y, rect.p2.x, rect.p2.y, imageSize.width, imageSize.height,
                       inclusive);
}

void BAorientation::getCorners(int32_t corners[4]) const {
  if (!corners) return;
  static const int cx[4] = {0, 1, 1, 0};
  static const int cy[4] = {0, 0, 1, 1};
  for (int i = 0; i < 4; ++i) {
    int ox, oy;
    mapPoint<int>(state_, cx[i], cy[i], 1, 1, ox, oy);
    // The loop runs over image corners but stores by displayed corner. State 3 gives {3, 0, 1, 2}:
    // the image's bottom left appears at the top left.
    corners[cornerIndex(ox, oy)] = i;
  }
}

void BAorientation::getEdges(int32_t edges[4]) const {
  if (!edges) return;
  // Edge midpoints on a 2 x 2 square: left (0,1), top (1,0), right (2,1), bottom (1,2).
  static const int mx[4] = {0, 1, 2, 1};
  static const int my[4] = {1, 0, 1, 2};
  for (int i = 0; i < 4; ++i) {
    int ox, oy;
    mapPoint<int>(state_, mx[i], my[i], 2, 2, ox, oy);
    // A midpoint lies on exactly one edge, so the first matching test settles it. In state 3 the
    // left midpoint (0, 1) moves to (1, 0), so edges[1] becomes 0.
    int e = ox == 0 ? 0 : oy == 0 ? 1 : ox == 2 ? 2 : 3;
    edges[e] = i;
  }
}
