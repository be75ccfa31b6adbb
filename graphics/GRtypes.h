// Small value types of the annotation models: image points, pen, brush and font descriptions, and the
// image-coordinate regions of the shapes. Nothing here depends on a user-interface library.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

struct GRpt {
  double x = 0;
  double y = 0;
  bool operator==(const GRpt&) const = default;
};

struct GRipt {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const GRipt&) const = default;
};

// A colour value: 0x00BBGGRR.
using GRcolor = uint32_t;

// Pen and brush styles in the values the drawing context takes.
enum : int { GR_PS_SOLID = 0, GR_PS_DASH = 1, GR_PS_DOT = 2, GR_PS_NULL = 5 };
enum : int { GR_BS_SOLID = 0, GR_BS_NULL = 1 };

struct GRlogPen {
  int style = GR_PS_SOLID;
  int width = 1;  // x component of the width; the y component is unused by the shapes
  GRcolor color = 0;
  bool operator==(const GRlogPen&) const = default;
};

struct GRlogBrush {
  int style = GR_BS_SOLID;
  GRcolor color = 0;
  int hatch = 0;
  bool operator==(const GRlogBrush&) const = default;
};

// A font description: a negative height is the character height in pixels.
struct GRlogFont {
  int32_t height = -16;
  int32_t weight = 400;
  bool italic = false;
  std::string face = "MS Sans Serif";
  bool operator==(const GRlogFont&) const = default;
};

// The integer part of c + 0.5, the rounding the regions use.
inline int32_t GRround(double c) { return static_cast<int32_t>(std::floor(c + 0.5)); }

// A region in image pixels: the union of its parts. A rectangle or an ellipse part holds its corners
// (left, top) and (right, bottom), right and bottom exclusive; a polygon part its vertices (even-odd fill).
struct GRregion {
  enum Kind { Rect, Ellipse, Polygon };
  struct Part {
    Kind kind = Rect;
    std::vector<GRipt> points;
  };
  std::vector<Part> parts;

  bool IsEmpty() const { return parts.empty(); }
  void Clear() { parts.clear(); }
  void AddRect(int32_t l, int32_t t, int32_t r, int32_t b) { parts.push_back({Rect, {{l, t}, {r, b}}}); }
  void AddEllipse(int32_t l, int32_t t, int32_t r, int32_t b) { parts.push_back({Ellipse, {{l, t}, {r, b}}}); }
  void AddPolygon(std::vector<GRipt> pts) { parts.push_back({Polygon, std::move(pts)}); }
  void Join(const GRregion& o) { parts.insert(parts.end(), o.parts.begin(), o.parts.end()); }
  // The box of the parts' points (right and bottom exclusive for rectangles and ellipses); false when
  // there is no part or the box is empty.
  bool BoundingBox(int32_t* l, int32_t* t, int32_t* r, int32_t* b) const;
  // Whether the pixel (x, y) lies in the region: its centre (x + 0.5, y + 0.5) is inside a part.
  bool ContainsPixel(int32_t x, int32_t y) const;
};
