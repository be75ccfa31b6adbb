// The annotation layer of one frame shown in one tile: the z-ordered interaction objects (the head is
// the front), the selection, the screen/image transform under the tile's orientation and the mouse
// gestures (create, select, move, reshape).
#pragma once

#include <list>
#include <vector>

#include "GRui.h"

class CGRmanager;

// Gesture states of a frame.
enum GRframeState : int { GR_IDLE = 0, GR_CREATING = 1, GR_MOVING = 2, GR_DRAG_POINT = 3, GR_DRAG_WE = 4,
                          GR_DRAG_NS = 5, GR_DRAG_NWSE = 6, GR_DRAG_NESW = 7, GR_DRAG_SPECIAL = 8 };

constexpr unsigned GR_MK_LBUTTON = 1, GR_MK_RBUTTON = 2, GR_MK_SHIFT = 4, GR_MK_CONTROL = 8;

class CGRuiManager {
 public:
  CGRuiManager() = default;
  virtual ~CGRuiManager();
  CGRuiManager(const CGRuiManager&) = delete;
  CGRuiManager& operator=(const CGRuiManager&) = delete;

  // Transforms for an image of w x h; false (output untouched) for an empty tile or image.
  virtual bool ImageToScreen(double x, double y, int w, int h, QnPoint* out) const { return false; }
  virtual bool ImageDeltaToScreen(double dx, double dy, int w, int h, QnPoint* out) const { return false; }
  virtual bool ScreenToImage(int x, int y, int w, int h, double* outX, double* outY) const { return false; }
  virtual bool ScreenDeltaToImage(QnPoint delta, int w, int h, double* outX, double* outY) const { return false; }
  virtual void InvalidateObject(CGRui* ui) {}
  virtual void InvalidateRect(const QnRect& r) {}
  virtual void RemoveUi(CGRui* ui);

  void Init(const QnRect& screen, const QnRect& image, const GRframeIndex& key, int orientation);
  // Updates the rectangles and orientation; true (and a re-layout at the next draw) when any changed.
  bool SetRects(const QnRect& screen, const QnRect& image, int orientation);
  void AddUi(CGRui* ui, bool select);
  void Select(CGRui* ui, bool notify, bool add);
  bool DeselectAll();
  void RemoveSelected();
  int FindUiAt(int x, int y, CGRui** out) const;
  // A handle (its index, kind set) or a body (kind 1) under the point; null for nothing.
  CGRui* FindHandleAt(int x, int y, int* kind, int* index = nullptr) const;
  void GetSelectedModels(std::vector<CGRcore*>* out) const;
  void BringToFront(const std::vector<CGRcore*>& models);
  void SendToBack(const std::vector<CGRcore*>& models);
  void Draw(QnDC* dc, const QnRect& clip);

  bool IsSelected(const CGRui* ui) const;
  const QnRect& ScreenRect() const { return screenRect_; }
  const QnRect& ImageRect() const { return imageRect_; }
  int Orientation() const { return orientation_; }
  const GRframeIndex& Key() const { return key_; }
  const std::list<CGRui*>& Uis() const { return uis_; }
  const std::list<CGRui*>& Selection() const { return selection_; }
  // Takes an object out of the list without deselecting it or ending a gesture (group building).
  bool TakeUi(CGRui* ui);
  virtual CGRmanager* Manager() const { return nullptr; }

 protected:
  QnRect imageRect_;
  QnRect screenRect_;
  bool relayout_ = false;
  int orientation_ = 0;
  GRframeIndex key_;
  std::list<CGRui*> uis_;
  std::list<CGRui*> selection_;
};

class CGRframe : public CGRuiManager {
 public:
  explicit CGRframe(CGRmanager* manager);
  ~CGRframe() override;

  bool ImageToScreen(double x, double y, int w, int h, QnPoint* out) const override;
  bool ImageDeltaToScreen(double dx, double dy, int w, int h, QnPoint* out) const override;
  bool ScreenToImage(int x, int y, int w, int h, double* outX, double* outY) const override;
  bool ScreenDeltaToImage(QnPoint delta, int w, int h, double* outX, double* outY) const override;
  void InvalidateObject(CGRui* ui) override;
  void InvalidateRect(const QnRect& r) override;
  void RemoveUi(CGRui* ui) override;
  CGRmanager* Manager() const override { return manager_; }

  int OnLButtonDown(unsigned flags, int x, int y);
  int OnLButtonUp(unsigned flags, int x, int y);
  int OnMouseMove(unsigned flags, int x, int y);
  int OnLButtonDblClk(unsigned flags, int x, int y);
  int OnRButtonDown(unsigned flags, int x, int y);
  int OnRButtonUp(unsigned flags, int x, int y);
  bool Escape();
  // The cursor of the current state (or of what lies under the point when idle); false for none.
  bool StateCursor(int x, int y, QCursor* out) const;

  int State() const { return state_; }
  // Ends the creation gesture from inside an object (a free hand ends on a move without the button).
  void EndCreationNow() {
    if (state_ == GR_CREATING) endCreation();
  }
  // Used by a measurement that removes its label while an annotation is being created.
  void SetStateDirect(int s) { state_ = s; }
  int Handle() const { return handle_; }
  QnPoint Clamp(int x, int y) const;

 private:
  void setState(int s);
  void endCreation();
  void moveSelectionTo(QnPoint p);
  void dragHandleTo(QnPoint p);
  bool selectAt(unsigned flags, QnPoint p);
  QCursor cursorForState(int s) const;

  CGRmanager* manager_;
  int state_ = GR_IDLE;
  QnPoint press_;
  QnPoint last_;
  int handle_ = -1;
  bool moved_ = false;
  int handleKind_ = 0;
};
