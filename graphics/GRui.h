// Interaction objects: one per annotation and displayed frame, in screen pixels of that frame. They
// draw the shape, its handles and its selection, answer hit tests and turn drags into model changes.
#pragma once

#include <vector>

#include "GRcore.h"
#include "QnGdi.h"

class QnWnd;
class CGRuiManager;

// Size of a handle square: the square of (x, y) is (x - 3, y - 3) .. (x + 4, y + 4), right and bottom
// exclusive.
constexpr int GR_HANDLE_SIZE = 7;
QnRect GRhandleRect(QnPoint p);

// Handle kinds, which the frame turns into drag states.
enum GRhandleKind : int { GR_KIND_BODY = 1, GR_KIND_POINT = 2, GR_KIND_NS = 3, GR_KIND_WE = 4, GR_KIND_NWSE = 5,
                          GR_KIND_NESW = 6, GR_KIND_SPECIAL = 7 };

// Creation phases of OnCreateMouse.
enum GRphase : int { GR_PHASE_DOWN = -1, GR_PHASE_MOVE = 0, GR_PHASE_UP = 1, GR_PHASE_DBLCLK = 2 };

constexpr int GR_HIT = 15;

QColor GRtoQColor(GRcolor c);
QnPen GRmakePen(const GRlogPen& p);
QnBrush GRmakeBrush(const GRlogBrush& b);
// The drawing region of an image-coordinate region (same integer rule).
QnRegion GRtoQnRegion(const GRregion& r);
// The hexagon joining the handle squares of a segment's two ends.
QnRegion GRsegmentRegion(QnPoint a, QnPoint b);
std::vector<QnPoint> GRsegmentHexagon(QnPoint a, QnPoint b);
// The new index of a handle after a drag, from the signs of (new - fixed) against (old - fixed) on each
// axis (false: that axis crossed the fixed point).
int GRcrossedHandle(int index, bool xCrossed, bool yCrossed);

class CGRuiObject {
 public:
  virtual ~CGRuiObject() = default;
  virtual bool CreateTools(const GRlogPen& pen, const GRlogBrush* brush);
  virtual int GetHandleCount() const { return -1; }
  virtual QnPoint GetHandlePoint(int i) const { return {}; }
  virtual void Draw(QnDC* dc) {}
  virtual void DrawSelection(QnDC* dc);
  virtual QnRect GetRect() const { return {0, 0, 1, 1}; }
  QnRect GetRectWithHandles() const;
  virtual void Offset(QnPoint delta) {}
  virtual int HitTest(int x, int y, int* inside) const;
  virtual bool HitTestHandle(int x, int y, int* index, int* kind) const;
  virtual bool Intersects(const QnRect& r) const;
  virtual int DragHandle(int index, int x, int y) { return 0; }

  const QnPen& Pen() const { return pen_; }
  const QnBrush& Brush() const { return brush_; }
  bool HasBrush() const { return hasBrush_; }

 protected:
  QnPen pen_;
  QnBrush brush_;
  bool hasBrush_ = false;
};

// The eight-handle rectangle every object carries as its bounds and selection rectangle.
class CGRtracker : public CGRuiObject {
 public:
  CGRtracker();
  int GetHandleCount() const override { return 8; }
  QnPoint GetHandlePoint(int i) const override;
  void Draw(QnDC* dc) override;
  void DrawSelection(QnDC* dc) override;
  QnRect GetRect() const override { return rect; }
  void Offset(QnPoint delta) override { rect.offset(delta.x, delta.y); }
  int HitTest(int x, int y, int* inside) const override;
  bool HitTestHandle(int x, int y, int* index, int* kind) const override;
  int DragHandle(int index, int x, int y) override;
  static int KindOf(int index);

  QnRect rect{0, 0, 1, 1};
};

class CGRui : public CGRuiObject {
 public:
  ~CGRui() override;
  int GetHandleCount() const override { return GetPointCount() + 8; }
  QnPoint GetHandlePoint(int i) const override;
  void Draw(QnDC* dc) override;
  void DrawSelection(QnDC* dc) override;
  QnRect GetRect() const override { return tracker_.rect; }
  void Offset(QnPoint delta) override;
  int HitTest(int x, int y, int* inside) const override;
  bool HitTestHandle(int x, int y, int* index, int* kind) const override;
  bool Intersects(const QnRect& r) const override;
  int DragHandle(int index, int x, int y) override;

  virtual QnRegion BuildRegion();
  virtual int OnDoubleClick(QnWnd* view, unsigned flags, int x, int y) { return 0; }
  virtual bool Attach(CGRcore* model, CGRuiManager* frame, const GRlogPen& pen, const GRlogBrush* brush);
  virtual int OnCreateMouse(QnWnd* view, int x, int y, int phase, unsigned flags);
  virtual void RebuildFromModel(int redraw) {}
  virtual int EndCreate() { return 0; }
  virtual bool SetAttributes(const GRlogPen& pen, const GRlogBrush* brush, bool redraw);
  // Fonts reach the text shapes before their pen and brush.
  virtual void SetFont(const GRlogFont& font) {}
  virtual void Detach();
  QnRect GetPenRect() const;
  virtual void Rescale(GRpt origin, GRpt from, GRpt to);
  virtual bool UpdateBoundingRect();
  virtual bool HasRegion() { return false; }
  virtual int GetPointCount() const { return 0; }

  // The area to invalidate: the rectangle with handles when selected, else the pen rectangle.
  QnRect InvalidArea() const;
  bool IsSelected() const;
  CGRcore* Model() const { return model_; }
  CGRuiManager* Frame() const { return frame_; }
  CGRtracker& Tracker() { return tracker_; }
  void ForgetFrame() { frame_ = nullptr; }
  // The model's image size.
  void ImageSize(int32_t* size) const;
  // Screen point -> image point through the frame, and back.
  GRpt ToImage(QnPoint p) const;
  QnPoint ToScreen(GRpt p) const;

 protected:
  CGRui() = default;
  void invalidate();
  CGRcore* model_ = nullptr;
  CGRuiManager* frame_ = nullptr;
  CGRtracker tracker_;
  QnRegion region_;
};

// An object whose screen geometry is the model's points mapped through the frame. Its handles are its
// points, then the tracker's; a point drag moves the model's point; creation drags the last point.
class CGRuiPoints : public CGRui {
 public:
  CGRuiPoints() = default;
  QnPoint GetHandlePoint(int i) const override;
  void Draw(QnDC* dc) override;
  int DragHandle(int index, int x, int y) override;
  int OnCreateMouse(QnWnd* view, int x, int y, int phase, unsigned flags) override;
  void RebuildFromModel(int redraw) override;
  int EndCreate() override;
  int GetPointCount() const override { return static_cast<int>(pts_.size()); }
  bool HasRegion() override;
  const std::vector<QnPoint>& Points() const { return pts_; }

 protected:
  // Reads the screen points from the model.
  virtual void pointsFromModel();
  // The region of the shape (built when HasRegion is asked); false when it hit-tests by its rectangle.
  virtual bool buildRegion(QnRegion* out);
  void regionChanged() { regionValid_ = false; }
  std::vector<QnPoint> pts_;
  bool regionValid_ = false;
  bool hasRegion_ = false;
};
