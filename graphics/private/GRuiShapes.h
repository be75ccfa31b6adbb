// The interaction classes of the shapes: drawing, hit regions, handles and creation click by click.
#pragma once

#include <QPointer>

#include <vector>

#include "GRui.h"

// Shows annotation shapes on screen, tests the mouse against them and builds them from mouse
// input. Shapes made of points share CGRuiPoints and plug in through pointsFromModel and
// buildRegion, while the rectangle, text and group classes derive from CGRui directly. Creation
// goes through OnCreateMouse, which is told the phase, with EndCreate as the closing call.
// Subclasses vary mostly through small hooks such as closedShape, segments and syncMiddles, so a
// change to a base class reaches every shape below it.
class CGRframe;
// Only pointers to these classes are used here, so forward declarations are enough; a source file
// that calls into the editor has to include its header.
class CGREdit;
class CGRcoreText;
class CGRcoreParallelLines;

// Segment ends and middles: the line family.
class CGRuiLine : public CGRuiPoints {
 public:
  // Each point is also a handle: a line with three points has handles 0 to 2.
  int GetHandleCount() const override { return GetPointCount(); }
  bool HitTestHandle(int x, int y, int* index, int* kind) const override;
  void DrawSelection(QnDC* dc) override;
  void Draw(QnDC* dc) override;
};

class CGRuiArrow : public CGRuiLine {
 public:
  void Draw(QnDC* dc) override;
  bool UpdateBoundingRect() override;
  // The six outline points: tip, first wing, shaft point, second wing, tip, tail.
  const std::vector<QnPoint>& Outline() const { return outline_; }
  int TipIndex() const;

 protected:
  void pointsFromModel() override;
  bool buildRegion(QnRegion* out) override;

 private:
  void buildOutline();
  // The tip is stored at index 0 and again at index 4, so walking the points in order closes the
  // head before the last stretch runs to the tail at index 5.
  std::vector<QnPoint> outline_;
  // In radians: pi/6 is 30 degrees, so one wing on each side of the shaft opens the head to 60
  // degrees.
  double halfAngle_ = 3.14159265358979323846 / 6;
  int headLength_ = 14;
};

class CGRuiPoly : public CGRuiPoints {
 public:
  void Draw(QnDC* dc) override;
  int OnCreateMouse(QnWnd* view, int x, int y, int phase, unsigned flags) override;
  int EndCreate() override;
  // Replaces the region alone; the points stay as they are.
  void SetRectRegion(const QnRect& r) { region_ = QnRegion::rect(r); }
  // Shifts the existing region instead of building it again: with d = (5, -2) a spot at (10, 10)
  // moves to (15, 8). The points do not move here, so a caller has to shift them by the same d to
  // keep hits on the drawn shape.
  void OffsetRegion(QnPoint d) { region_.offset(d.x, d.y); }
  bool AppendPoint(QnPoint p);

 protected:
  bool buildRegion(QnRegion* out) override;
  // Tells the shared code whether the last point joins the first. CGRuiAngle and CGRuiCaptionText
  // inherit false through CGRuiPolyLine, while CGRuiFreeHand keeps true.
  virtual bool closedShape() const { return true; }
};

class CGRuiPolyLine : public CGRuiPoly {
 public:
  void Draw(QnDC* dc) override;

 protected:
  bool closedShape() const override { return false; }
};

class CGRuiAngle : public CGRuiPolyLine {
 public:
  int GetHandleCount() const override { return GetPointCount(); }
  bool HitTestHandle(int x, int y, int* index, int* kind) const override;
  void DrawSelection(QnDC* dc) override;
  int OnCreateMouse(QnWnd* view, int x, int y, int phase, unsigned flags) override;
};

class CGRuiFreeHand : public CGRuiPoly {
 public:
  void DrawSelection(QnDC* dc) override;
  int OnCreateMouse(QnWnd* view, int x, int y, int phase, unsigned flags) override;
};

// Derives from the freehand shape and not from CGRuiPolyLine, which keeps the freehand creation
// and selection drawing but means it must give its own answer in closedShape.
class CGRuiFreeHandLine : public CGRuiFreeHand {
 public:
  void Draw(QnDC* dc) override;

 protected:
  bool closedShape() const override { return false; }
};

// The font of a text shown on a tile: the model's height in image pixels scaled to the tile.
QnFont GRscaledFont(const GRlogFont& f, const CGRuiManager* frame, const CGRcore* model);
// The widest line and the sum of the line heights.
QSize GRmeasureText(const QString& text, const QnFont& font);

class CGRuiCaptionText : public CGRuiPolyLine {
 public:
  bool AttachWithFont(CGRcore* model, CGRuiManager* frame, const GRlogPen& pen, const GRlogBrush* brush,
                      const GRlogFont& font);
  // Only stores the font; textRect_ keeps its old value until it is worked out again.
  void SetFont(const GRlogFont& font) override { logFont_ = font; }
  void Draw(QnDC* dc) override;
  QnRect TextRect() const { return textRect_; }

 protected:
  void pointsFromModel() override;
  bool buildRegion(QnRegion* out) override;

 private:
  GRlogFont logFont_;
  QnRect textRect_;
};

class CGRuiRect : public CGRui {
 public:
  void Draw(QnDC* dc) override;
  void RebuildFromModel(int redraw) override;
  bool UpdateBoundingRect() override;
  int OnCreateMouse(QnWnd* view, int x, int y, int phase, unsigned flags) override;
  int EndCreate() override;
  bool SetBounds(const QnRect& r);
  int CornerCode() const { return corner_; }

 protected:
  QnRect corners() const;
  QnPoint a_, b_;  // the model's two corners on screen
  int corner_ = 0;
};

// Takes its bounds, creation and corners from CGRuiRect; drawing, rebuilding and the region test
// are its own.
class CGRuiEllipse : public CGRuiRect {
 public:
  ~CGRuiEllipse() override = default;
  void Draw(QnDC* dc) override;
  void RebuildFromModel(int redraw) override;
  bool HasRegion() override;
  // The outline of the axis form: stepped by one degree through the four axis points.
  const std::vector<QnPoint>& AxisOutline() const { return axisOutline_; }

 private:
  std::vector<QnPoint> axisScreen_;  // made on first use
  // At one degree a step, a full turn takes 360 steps.
  std::vector<QnPoint> axisOutline_;
  bool regionValid_ = false;
};

class CGRuiDoubleLine : public CGRuiPoints {
 public:
  int GetHandleCount() const override { return GetPointCount(); }
  bool HitTestHandle(int x, int y, int* index, int* kind) const override;
  void DrawSelection(QnDC* dc) override;
  void Draw(QnDC* dc) override;
  int DragHandle(int index, int x, int y) override;
  int OnCreateMouse(QnWnd* view, int x, int y, int phase, unsigned flags) override;
  int EndCreate() override;
  bool UpdateBoundingRect() override;
  int CreationState() const { return stage_; }

 protected:
  bool buildRegion(QnRegion* out) override;
  // Pairs of point indices, each the two ends of one segment. The pairs index the point list
  // directly, so it needs at least four points before they are used.
  virtual std::vector<std::pair<int, int>> segments() const { return {{0, 1}, {2, 3}}; }
  // Keeps the middle handles at the segments' middles.
  virtual void syncMiddles();
  // Creation progress, 0 at the start. It is protected because CGRuiParallelLines has its own
  // OnCreateMouse but inherits EndCreate, so both must work on the same value.
  int stage_ = 0;
};

class CGRuiParallelLines : public CGRuiDoubleLine {
 public:
  int DragHandle(int index, int x, int y) override;
  int OnCreateMouse(QnWnd* view, int x, int y, int phase, unsigned flags) override;

 protected:
  // Points 4 and 5 belong to no segment, so the numbering jumps from 3 to 6. The highest index is
  // 9, which calls for ten points.
  std::vector<std::pair<int, int>> segments() const override { return {{0, 1}, {2, 3}, {6, 7}, {8, 9}}; }
  void syncMiddles() override;

 private:
  CGRcoreParallelLines* lines() const;
};

class CGRuiText : public CGRui {
 public:
  // An open editor holds a raw pointer back to this object; CGREdit::Abandon is the way to close
  // it without a call into an object that is going away.
  ~CGRuiText() override;
  // Stores the font without measuring or redrawing anything.
  void SetFont(const GRlogFont& font) override { logFont_ = font; }
  void Draw(QnDC* dc) override;
  void DrawSelection(QnDC* dc) override;
  void RebuildFromModel(int redraw) override;
  bool UpdateBoundingRect() override { return false; }
  int HitTest(int x, int y, int* inside) const override;
  int DragHandle(int index, int x, int y) override;
  int OnCreateMouse(QnWnd* view, int x, int y, int phase, unsigned flags) override;
  int EndCreate() override { return 0; }
  int OnDoubleClick(QnWnd* view, unsigned flags, int x, int y) override;
  QSize MeasureText() const;
  bool SetBox(const QnRect& r);
  // Opens the in-place editor over the box: 0 when it opened, 1 when it could not.
  int OpenEditor(QnWnd* view);
  // From the editor: its text and its rectangle in view client coordinates.
  void TakeText(const QString& text, const QnRect& rect);
  void EditorClosed();
  bool EditorOpen() const { return editorOpen_; }
  CGREdit* Editor() const { return editor_; }
  int Dragged() const { return dragged_; }
  QnFont Font() const;

 private:
  CGRcoreText* text() const;
  GRlogFont logFont_;
  bool laidOut_ = false;
  bool editorOpen_ = false;
  int dragged_ = 4;
  // The editor deletes itself after closing, so this pointer must not be followed or deleted past
  // that point.
  CGREdit* editor_ = nullptr;
};

class CGRuiPoint : public CGRuiPoints {
 public:
  int GetHandleCount() const override { return 1; }
  bool HitTestHandle(int x, int y, int* index, int* kind) const override;
  bool UpdateBoundingRect() override;
  // A point never has a region, so hits on it cannot be decided by one.
  bool HasRegion() override { return false; }
  void Draw(QnDC* dc) override;
  void DrawSelection(QnDC* dc) override;
  int EndCreate() override { return 0; }
};

// Members are held as CGRui pointers, so any shape fits, even another group.
class CGRuiGroup : public CGRui {
 public:
  CGRuiGroup() = default;
  ~CGRuiGroup() override;
  bool Attach(CGRcore* model, CGRuiManager* frame, const GRlogPen& pen, const GRlogBrush* brush) override;
  void AddMember(CGRui* ui);
  // Refers to the live list, not a copy; do not keep iterators across AddMember.
  const std::vector<CGRui*>& Members() const { return members_; }
  void Draw(QnDC* dc) override;
  bool SetAttributes(const GRlogPen& pen, const GRlogBrush* brush, bool redraw) override;
  void RebuildFromModel(int redraw) override;
  bool HasRegion() override;
  bool UpdateBoundingRect() override;
  int HitTest(int x, int y, int* inside) const override;
  bool Intersects(const QnRect& r) const override;
  void Detach() override;

 private:
  void rebuildRegion();
  std::vector<CGRui*> members_;
  bool hasRegion_ = false;
};
