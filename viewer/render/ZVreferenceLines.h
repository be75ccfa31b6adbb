// Reference lines: where another image plane cuts a displayed one, found in patient space and
// clipped to the displayed image; and the localizer line of a context.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>

class CZVframe;
class CIrc;
class QPainter;

// -8 for a null pointer, else 0.
int ZVvec3Cross(const float* a, const float* b, float* out);
int ZVvec3Dot(const float* a, const float* b, float* out);

class ZVpatientOrientation {
 public:
  ZVpatientOrientation() = default;
  int AddRef() { return ++refs_; }
  int Release();
  void SetFrame(CZVframe* frame);
  void SetFrameNumber(int n) { frameNumber = n; }
  // Width and height of the image in millimetres.
  void SetValues(double width, double height) {
    widthMm = width;
    heightMm = height;
  }
  // Frame and extent (columns x pixel spacing x, rows x pixel spacing y) from the frame.
  void SetFromFrame(CZVframe* frame, int number);
  ZVpatientOrientation* Clone() const;
  CZVframe* GetFrame() const { return frame_; }

  void* view = nullptr;
  int frameNumber = 0;
  double widthMm = 0, heightMm = 0;

 private:
  ~ZVpatientOrientation();
  std::atomic<int> refs_{1};
  CZVframe* frame_ = nullptr;
};

// The line where `other` cuts `plane`, in millimetres of `plane` (u along its rows, v along its
// columns): 1 with both ends, 0 when the planes meet at less than 20 degrees or the line misses the
// image (a corner touch included).
int ZVintersectPlanes(const ZVpatientOrientation* plane, const ZVpatientOrientation* other, double* x1, double* y1,
                      double* x2, double* y2);

// Draws the line of `other` on the tile of `irc` (tile origin at (tileX, tileY)). Kinds: 1 current
// image, 2 first and last, 3 others. False when there is no line.
bool ZVdrawReferenceLines(QPainter& painter, CIrc* irc, int tileX, int tileY, int kind, bool label, bool white,
                          const ZVpatientOrientation* plane, const ZVpatientOrientation* other, int viewWidth,
                          int viewHeight);

class ZVreferencePlanes {
 public:
  ~ZVreferencePlanes() { ClearPlanes(); }
  void SetCurrentPlane(ZVpatientOrientation* p) { set(current_, p); }
  void SetFirstPlane(ZVpatientOrientation* p) { set(first_, p); }
  void SetLastPlane(ZVpatientOrientation* p) { set(last_, p); }
  ZVpatientOrientation* GetCurrentPlane() const { return held(current_); }
  ZVpatientOrientation* GetFirstPlane() const { return held(first_); }
  ZVpatientOrientation* GetLastPlane() const { return held(last_); }
  void AddPlane(ZVpatientOrientation* p);
  const std::list<ZVpatientOrientation*>& Planes() const { return more_; }
  void ClearPlanes();

 private:
  static void set(ZVpatientOrientation*& slot, ZVpatientOrientation* p);
  static ZVpatientOrientation* held(ZVpatientOrientation* p);
  ZVpatientOrientation* current_ = nullptr;
  ZVpatientOrientation* first_ = nullptr;
  ZVpatientOrientation* last_ = nullptr;
  std::list<ZVpatientOrientation*> more_;
};
