// Image orientation: eight states, the quarter turns combined with a flip, and the small geometry values
// they act on.
//
// A state maps an image of W x H onto the display. With continuous coordinates (pixel edges, 0..W):
//   0 identity             (x, y)            4 half turn                   (W - x, H - y)
//   1 horizontal flip      (W - x, y)        5 quarter turn anticlockwise  (y, W - x)
//   2 vertical flip        (x, H - y)        6 clockwise, then flipped vertically   (H - y, W - x)
//   3 quarter turn clockwise (H - y, x)      7 anticlockwise, then flipped vertically (y, x)
// States 3, 5, 6 and 7 exchange the axes (the displayed size is H x W); 1, 2, 6 and 7 mirror.
// With inclusive coordinates (pixel indices, 0..W-1) W - 1 and H - 1 stand for W and H.
// A transform index (0 to 7) names the same movement as the state of that number.
#pragma once

#include <cstdint>

struct GPobject;

struct BApoint {
  int32_t x = 0;
  int32_t y = 0;
  BApoint() = default;
  BApoint(int32_t x_, int32_t y_) : x(x_), y(y_) {}
  bool operator==(const BApoint& o) const { return x == o.x && y == o.y; }
  bool operator!=(const BApoint& o) const { return !(*this == o); }
};

struct BAsize {
  int32_t width = 0;
  int32_t height = 0;
  BAsize() = default;
  BAsize(int32_t w, int32_t h) : width(w), height(h) {}
  bool operator==(const BAsize& o) const { return width == o.width && height == o.height; }
  bool operator!=(const BAsize& o) const { return !(*this == o); }
};

// Two corners; which one is which is up to the user (transformRect does not reorder them).
struct BArect {
  BApoint p1;
  BApoint p2;
  BArect() = default;
  BArect(BApoint a, BApoint b) : p1(a), p2(b) {}
  BArect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) : p1(x1, y1), p2(x2, y2) {}
  // Puts p1 at the top left and p2 at the bottom right.
  void normalize();
  bool operator==(const BArect& o) const { return p1 == o.p1 && p2 == o.p2; }
};

// The bounding rectangle of two areas given by origin and size, as origin and size.
void BAboundingRect(BApoint origin1, BAsize size1, BApoint origin2, BAsize size2, BApoint* origin,
                    BAsize* size);

class BAorientation {
 public:
  static constexpr uint8_t kStates = 8;
  static constexpr uint8_t kReset = 8;  // the transform index (and state value) that resets

  BAorientation() = default;
  explicit BAorientation(uint8_t state) { set(state); }

  // The identity state 0.
  void reset() { state_ = 0; }
  // Sets a state 0 to 7; 8 resets; a larger value is ignored.
  void set(uint32_t state);
  uint8_t get() const { return state_; }

  // Composes the state with a transform 0 to 7 done after it (on the displayed image); 8 resets;
  // a larger value is ignored.
  void apply(uint32_t transform);
  // apply, answering the new state.
  uint8_t applyTransform(uint32_t transform);
  // The state that undoes this one; answers the new state.
  uint8_t invert();
  BAorientation inverse() const;
  // The state equivalent to this one followed by other.
  BAorientation then(const BAorientation& other) const;

  bool swapsAxes() const { return state_ == 3 || state_ >= 5; }
  bool isMirrored() const { return state_ == 1 || state_ == 2 || state_ >= 6; }

  // Exchanges width and height when the state exchanges the axes; 1 when they were exchanged.
  uint8_t swapExtent(int32_t size[2]) const;
  bool swapIfAxesSwapped(int32_t& width, int32_t& height) const;
  BAsize displayedSize(BAsize imageSize) const;

  // Maps a point of an image of the given size onto the display (see above).
  BApoint transformPoint(BApoint p, BAsize imageSize, bool inclusive) const;
  void transformPoint(double x, double y, double width, double height, double* outX, double* outY) const;
  // Maps both corners; 1 (always), so that callers can chain it as the other operations.
  uint8_t transformRect(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2, int32_t width, int32_t height,
                        bool inclusive) const;
  uint8_t transformRectRecord(BArect& rect, BAsize imageSize, bool inclusive) const;
  uint8_t transformRectRecord(BArect& rect, const int32_t imageSize[2], bool inclusive) const {
    return transformRectRecord(rect, BAsize(imageSize[0], imageSize[1]), inclusive);
  }

  // For each displayed corner (0 top left, 1 top right, 2 bottom right, 3 bottom left) the image corner
  // (same numbering) shown there.
  void getCorners(int32_t corners[4]) const;
  // For each displayed edge (0 left, 1 top, 2 right, 3 bottom) the image edge (same numbering) shown
  // there: an edge label of the image goes to the displayed edge whose entry names it.
  void getEdges(int32_t edges[4]) const;

  // Writes the source image oriented by the state into the destination (image-library objects): 0 copies,
  // 1 and 2 mirror, 3, 4 and 5 turn by 270, 180 and 90 degrees, 6 and 7 turn by 270 and 90 and then
  // reverse the rows. The destination may be the source for states that keep the axes, or for square
  // images. 0 on success, else the library's status. Defined by the image library (gp), which callers
  // link.
  int32_t applyToImage(GPobject* source, GPobject* destination) const;

  bool operator==(const BAorientation& o) const { return state_ == o.state_; }
  bool operator!=(const BAorientation& o) const { return state_ != o.state_; }

 private:
  uint8_t state_ = 0;
};
