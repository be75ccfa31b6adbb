// The annotation shapes: geometry in image coordinates (doubles), one class per type code.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "GRcore.h"

// Type and tool codes of the shapes.
enum GRtype : int {
  GR_POINT = 1,
  GR_LINE = 2,
  GR_DOUBLE_LINE = 3,
  GR_PARALLEL_LINES = 4,
  GR_ARROW = 5,
  GR_RECT = 6,
  GR_ELLIPSE = 7,
  GR_TEXT = 8,
  GR_CAPTION = 9,
  GR_POLYLINE = 10,  // open
  GR_POLYGON = 11,   // closed
  GR_ANGLE = 12,
  GR_FREEHAND_LINE = 13,  // open
  GR_FREEHAND = 14,       // closed
  GR_GROUP = 16,
  GR_FIRST_MEASUREMENT_TOOL = 18,
};

// The type code of a polyline-family shape; the one place where openness maps to a code.
int GRpolyTypeCode(bool freehand, bool open);

// Shapes whose geometry is a plain array of points, with the common point rules: every stored point is
// clamped into the image, an offset is corrected so that the whole shape stays inside.
class CGRcorePointSet : public CGRcore {
 public:
  using CGRcore::CGRcore;
  void SetPoint(int index, GRpt p) override;
  void Offset(GRpt delta) override;
  void Scale(GRpt origin, double sx, double sy) override;
  void Rescale(GRpt origin, GRpt from, GRpt to) override;
  bool GetBounds(GRpt* min, GRpt* max) const override;
  void RotateAbout(int type, double cx, double cy) override;
  void FlipAbout(int type, double c) override;
  int GetPointCount() const override { return count(); }
  void GetPoint(int index, GRpt* point, int32_t* imageSize) const override;
  void SetLineWidth(int w) override;
  bool GetAnchor(GRpt* point) const override;

  virtual GRpt* points() = 0;
  virtual const GRpt* points() const = 0;
  virtual int count() const = 0;

 protected:
  // The code sent after a set-point, scale or rescale (the point shape sends 0).
  virtual int geometryCode() const { return GR_NOTIFY_GEOMETRY; }
};

class CGRcorePoint : public CGRcorePointSet {
 public:
  CGRcorePoint(GRcolor color = 0x000000FF, int width = 0);
  int GetType() const override { return GR_POINT; }
  CGRui* CreateUi(CGRframe* frame) override;
  bool Init(int id, CGRmanager* m, double x, double y, const GRframeIndex& key, const GRframeIndexList& frames) override;
  bool AddPoint(GRpt p) override;
  void SetPoint(int index, GRpt p) override { CGRcorePointSet::SetPoint(0, p); }
  void GetPoint(int index, GRpt* point, int32_t* imageSize) const override;
  bool CopyFrom(const CGRcore* other) override;
  GRpt GetPosition(int32_t* imageSize = nullptr) const;
  GRpt* points() override { return &p_; }
  const GRpt* points() const override { return &p_; }
  int count() const override { return 1; }

 protected:
  int geometryCode() const override { return GR_NOTIFY_OFFSET; }
  GRpt p_;
};

class CGRcoreLine : public CGRcorePointSet {
 public:
  CGRcoreLine(GRcolor color = 0x000000FF, int width = 0);
  int GetType() const override { return GR_LINE; }
  CGRui* CreateUi(CGRframe* frame) override;
  bool Init(int id, CGRmanager* m, double x, double y, const GRframeIndex& key, const GRframeIndexList& frames) override;
  bool AddPoint(GRpt p) override;
  bool CopyFrom(const CGRcore* other) override;
  bool GetAnchor(GRpt* point) const override;
  void GetCorners(GRpt* a, GRpt* b, int32_t* imageSize = nullptr) const;
  GRpt* points() override { return p_; }
  const GRpt* points() const override { return p_; }
  int count() const override { return 2; }

 protected:
  GRpt p_[2];
};

class CGRcoreArrow : public CGRcoreLine {
 public:
  CGRcoreArrow(GRcolor color = 0x000000FF, int width = 0, int orientation = 0);
  int GetType() const override { return GR_ARROW; }
  CGRui* CreateUi(CGRframe* frame) override;
  void SetArrowOrientation(int o) override;
  int GetArrowOrientation() const { return orientation_; }

 private:
  int orientation_ = 0;
};

class CGRcoreRect : public CGRcorePointSet {
 public:
  CGRcoreRect(GRcolor color = 0x000000FF, int width = 0);
  int GetType() const override { return GR_RECT; }
  CGRui* CreateUi(CGRframe* frame) override;
  bool Init(int id, CGRmanager* m, double x, double y, const GRframeIndex& key, const GRframeIndexList& frames) override;
  bool AddPoint(GRpt p) override;
  bool CopyFrom(const CGRcore* other) override;
  bool GetAnchor(GRpt* point) const override;
  bool GetRegion(GRregion* out, int* flag) const override;
  void SetFilled(bool on);
  bool IsFilled() const { return filled_; }
  void GetCorners(GRpt* a, GRpt* b, int32_t* imageSize = nullptr) const;
  GRpt* points() override { return p_; }
  const GRpt* points() const override { return p_; }
  int count() const override { return 2; }

 protected:
  GRpt p_[2];
  bool filled_ = false;
};

class CGRcoreEllipse : public CGRcoreRect {
 public:
  using CGRcoreRect::CGRcoreRect;
  int GetType() const override { return GR_ELLIPSE; }
  CGRui* CreateUi(CGRframe* frame) override;
  bool CopyFrom(const CGRcore* other) override;
  bool GetAnchor(GRpt* point) const override;
  bool GetRegion(GRregion* out, int* flag) const override;
  // Axis end points (major axis first, as a presentation state gives them); the corners become the
  // bounds of the rotated ellipse.
  void SetAxisPoints(const GRpt axis[4]);
  bool HasAxes() const { return hasAxes_; }
  const GRpt* GetAxisPoints() const { return hasAxes_ ? axis_ : nullptr; }
  // The geometry operations move the axis points with the corners.
  void SetPoint(int index, GRpt p) override;
  void Offset(GRpt delta) override;
  void Scale(GRpt origin, double sx, double sy) override;
  void Rescale(GRpt origin, GRpt from, GRpt to) override;
  void RotateAbout(int type, double cx, double cy) override;
  void FlipAbout(int type, double c) override;

 private:
  void boundsFromAxes();
  GRpt axis_[4];
  bool hasAxes_ = false;
};

// The text fields shared by the text and the caption.
struct GRtextData {
  uint8_t textFlags = 4;  // 1 fits the box to the text, 2 refreshes every copy after an edit, 4 editable
  GRcolor textColor = 0;
  int32_t boxWidth = 20;  // the box size (the two margins), in screen pixels
  int32_t boxHeight = 10;
  GRlogFont font;
  std::string text;
};

// The font height in image pixels of a text size in points.
int32_t GRfontHeightForSize(int points);

class CGRcoreText : public CGRcorePoint {
 public:
  CGRcoreText(GRcolor color = 0x000000FF, int textSize = 12);
  int GetType() const override { return GR_TEXT; }
  CGRui* CreateUi(CGRframe* frame) override;
  void ApplyAttributes(CGRui* ui, bool redraw) override;
  bool CopyFrom(const CGRcore* other) override;
  void SetColor(GRcolor c) override;
  void SetTextSize(int size) override;
  void SetLineWidth(int w) override {}
  void SetText(const std::string& text);
  std::string GetText() const { return data_.text; }
  const GRtextData& Data() const { return data_; }
  GRtextData& Data() { return data_; }
  GRlogFont GetLogFont() const { return data_.font; }
  void SetBoxSize(int32_t w, int32_t h) {
    data_.boxWidth = w;
    data_.boxHeight = h;
  }

 private:
  GRtextData data_;
};

class CGRcorePoly : public CGRcorePointSet {
 public:
  CGRcorePoly(GRcolor color = 0x000000FF, int width = 0, bool open = false);
  int GetType() const override { return GRpolyTypeCode(false, open_); }
  CGRui* CreateUi(CGRframe* frame) override;
  bool Init(int id, CGRmanager* m, double x, double y, const GRframeIndex& key, const GRframeIndexList& frames) override;
  int Notify(int code) override;
  bool AddPoint(GRpt p) override;
  bool CopyFrom(const CGRcore* other) override;
  bool GetAnchor(GRpt* point) const override;
  bool GetRegion(GRregion* out, int* flag) const override;
  virtual bool RemovePoint(int i);
  bool SetFilled(bool on);
  bool IsFilled() const { return filled_ && !open_; }
  bool IsOpen() const { return open_; }
  void EnableNotify();
  bool NotifyEnabled() const { return notifyEnabled_; }
  const std::vector<GRpt>& GetPoints(int32_t* imageSize = nullptr) const;
  int Capacity() const { return static_cast<int>(pts_.capacity()); }
  GRpt* points() override { return pts_.data(); }
  const GRpt* points() const override { return pts_.data(); }
  int count() const override { return static_cast<int>(pts_.size()); }

 protected:
  // How many points the shape holds at most; 0 for no limit.
  virtual int maxPoints() const { return 0; }
  std::vector<GRpt> pts_;
  bool open_ = false;
  bool filled_ = false;
  bool notifyEnabled_ = false;
};

class CGRcoreAngle : public CGRcorePoly {
 public:
  CGRcoreAngle(GRcolor color = 0x000000FF, int width = 0);
  int GetType() const override { return GR_ANGLE; }
  CGRui* CreateUi(CGRframe* frame) override;
  bool GetAnchor(GRpt* point) const override;

 protected:
  int maxPoints() const override { return 3; }
};

class CGRcoreFreeHand : public CGRcorePoly {
 public:
  CGRcoreFreeHand(GRcolor color = 0x000000FF, int width = 0, bool open = false);
  int GetType() const override { return GRpolyTypeCode(true, open_); }
  CGRui* CreateUi(CGRframe* frame) override;
};

class CGRcoreCaptionText : public CGRcorePoly {
 public:
  CGRcoreCaptionText(GRcolor color = 0x000000FF, int textSize = 12);
  int GetType() const override { return GR_CAPTION; }
  CGRui* CreateUi(CGRframe* frame) override;
  void ApplyAttributes(CGRui* ui, bool redraw) override;
  bool CopyFrom(const CGRcore* other) override;
  void SetColor(GRcolor c) override;
  void SetTextSize(int size) override;
  void SetLineWidth(int w) override {}
  void SetText(const std::string& text);
  std::string GetText() const { return data_.text; }
  const GRtextData& Data() const { return data_; }
  GRtextData& Data() { return data_; }
  GRlogFont GetLogFont() const { return data_.font; }

 private:
  GRtextData data_;
  int32_t extra_ = 0;  // not copied
};

// Double line (two independent segments P0-P1 and P2-P3 with middle handles P4 and P5) and its
// parallel-lines subclass (P6..P9 the bars at P1 and P3, with lengths d0..d3).
class CGRcoreDoubleLine : public CGRcore {
 public:
  CGRcoreDoubleLine(GRcolor color = 0x000000FF, int width = 0);
  int GetType() const override { return GR_DOUBLE_LINE; }
  CGRui* CreateUi(CGRframe* frame) override;
  bool Init(int id, CGRmanager* m, double x, double y, const GRframeIndex& key, const GRframeIndexList& frames) override;
  void SetPoint(int index, GRpt p) override;
  void Offset(GRpt delta) override;
  void Scale(GRpt origin, double sx, double sy) override;
  void Rescale(GRpt origin, GRpt from, GRpt to) override;
  bool GetBounds(GRpt* min, GRpt* max) const override;
  void RotateAbout(int type, double cx, double cy) override;
  void FlipAbout(int type, double c) override;
  bool CopyFrom(const CGRcore* other) override;
  bool AddPoint(GRpt p) override;
  int GetPointCount() const override { return 6; }
  void GetPoint(int index, GRpt* point, int32_t* imageSize) const override;
  void SetLineWidth(int w) override;
  bool GetAnchor(GRpt* point) const override;
  // Copies the points (6, or 10 for the parallel lines) and gives the image size.
  void GetGeometry(GRpt* out, int32_t* imageSize) const;
  // The end of the second segment.
  int GetSegments(GRpt* out) const {
    *out = p_[3];
    return 1;
  }
  const GRpt& P(int i) const { return p_[i]; }

 protected:
  // Moves points `idx` by delta, then takes the largest per-axis excess off all of them.
  void moveGroup(std::initializer_list<int> idx, GRpt delta);
  // The points the geometry operations carry (6; 10 with the bars).
  virtual int geometryPoints() const { return 6; }
  virtual void afterCarry() {}
  GRpt p_[10];
};

class CGRcoreParallelLines : public CGRcoreDoubleLine {
 public:
  CGRcoreParallelLines(GRcolor color = 0x000000FF, int width = 0);
  int GetType() const override { return GR_PARALLEL_LINES; }
  CGRui* CreateUi(CGRframe* frame) override;
  void SetPoint(int index, GRpt p) override;
  bool CopyFrom(const CGRcore* other) override;
  int GetPointCount() const override { return 10; }
  void MoveConstrained(int i, GRpt p);
  void SetCreationStage(int stage);
  double D(int i) const { return d_[i]; }
  // Rebuilds both bars from d0..d3, pulling their ends into the image.
  void RebuildBars();

 private:
  int geometryPoints() const override { return 10; }
  // After an operation that carried the bars: each bar end back on its own side, the lengths taken
  // from the carried bars, and the bars rebuilt square to their lines.
  void afterCarry() override;
  void rebuildBar(int a, int b, int e0, int e1, int k0, int k1);
  double d_[4] = {50.0, 50.0, 50.0, 50.0};
};

class CGRcoreGroup : public CGRcore {
 public:
  CGRcoreGroup();
  ~CGRcoreGroup() override;
  int GetType() const override { return GR_GROUP; }
  CGRui* CreateUi(CGRframe* frame) override;
  CGRui* GetUi(CGRframe* frame) override;
  bool InitGroup(int id, CGRmanager* m, CGRcore* first);
  // Whether a member can join: same all-frames flag, every frame key of it a frame of the group, no listener.
  bool CanAdd(const CGRcore* c) const;
  bool Add(CGRcore* c);
  // Hands the members back (in order) and forgets them.
  std::vector<CGRcore*> TakeMembers();
  const std::vector<CGRcore*>& Members() const { return members_; }
  bool GetBounds(GRpt* min, GRpt* max) const override;
  void RotateAbout(int type, double cx, double cy) override;
  void FlipAbout(int type, double c) override;
  void Offset(GRpt delta) override;
  void Scale(GRpt origin, double sx, double sy) override;
  void Rescale(GRpt origin, GRpt from, GRpt to) override;
  void SetColor(GRcolor c) override;
  void SetLineWidth(int w) override;
  void SetTextSize(int size) override;
  void SetArrowOrientation(int o) override;
  int GetPointCount() const override;
  void GetPoint(int index, GRpt* point, int32_t* imageSize) const override;
  bool GetAnchor(GRpt* point) const override;
  bool GetRegion(GRregion* out, int* flag) const override;
  void GetFrameKeys(GRframeIndexList* out) const override;
  bool CopyFrom(const CGRcore* other) override;

 private:
  std::vector<CGRcore*> members_;
};

// Makes an annotation of a type code with given attributes (null for a code that makes nothing).
CGRcore* GRnewShape(int type, GRcolor color, int width, int textSize, int arrowOrientation);

// Picks among candidate points the one shown furthest toward the bottom-right corner under a display
// orientation; the first wins ties. -1 for no point.
int GRbottomRightIndex(const GRpt* pts, int n, int orientation);
// The sign (+1 or -1) of image x and y toward the displayed bottom-right corner.
void GRbottomRightSigns(int orientation, int* sx, int* sy);
