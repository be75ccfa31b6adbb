/*
 * Turns mouse input on one frame into selecting, creating, moving and reshaping annotations, and
 * maps points between the screen tile and the image. CGRuiManager keeps the interaction objects in
 * stacking order, front first, with a separate selection list; CGRframe adds a gesture state on
 * top. A press chooses the state, moves feed the selected objects, and the release or Escape
 * returns to GR_IDLE, with view messages and listener notices sent on the way. The handlers share
 * state_, handle_, press_, last_ and moved_, so the order in which these are set and read matters.
 * Loops that call into listeners or the view often run over a copy of the selection, because such
 * calls can change it.
 */
#include "GRframe.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

#include "GRmanager.h"
#include "QnUser.h"

namespace {

// How an orientation maps the tile fractions (u, v) to image fractions: the axes exchanged, then
// image x and image y mirrored.
struct Axes {
  bool swap, flipX, flipY;
};

// Orientation 3 exchanges the axes and mirrors image y: the tile fraction (0.25, 0) becomes (0,
// 0.25) and then (0, 0.75), so the tile's top edge runs up the image's left side. Values outside
// 1..7 map straight through.
Axes axesOf(int o) {
  return {o == 3 || o == 5 || o == 6 || o == 7, o == 1 || o == 4 || o == 5 || o == 6,
          o == 2 || o == 3 || o == 4 || o == 6};
}

// The pixel that holds a coordinate; a value a rounding error below a pixel edge counts as on it.
int toInt(double v) { return static_cast<int>(std::floor(v + 1e-9)); }

}  // namespace

// --- CGRuiManager ---------------------------------------------------------------------------------------------

CGRuiManager::~CGRuiManager() = default;

void CGRuiManager::Init(const QnRect& screen, const QnRect& image, const GRframeIndex& key, int orientation) {
  screenRect_ = screen;
  imageRect_ = image;
  key_ = key;
  orientation_ = orientation;
  relayout_ = false;
}

// Only records the new layout. The objects are rebuilt at the next Draw, so several changes
// between two paints cost one rebuild.
bool CGRuiManager::SetRects(const QnRect& screen, const QnRect& image, int orientation) {
  if (screen == screenRect_ && image == imageRect_ && orientation == orientation_) return false;
  screenRect_ = screen;
  imageRect_ = image;
  orientation_ = orientation;
  relayout_ = true;
  return true;
}

bool CGRuiManager::IsSelected(const CGRui* ui) const {
  return std::find(selection_.begin(), selection_.end(), ui) != selection_.end();
}

// Takes the object out of both lists without deleting it. The selection test comes first because
// the repaint request is made while the object is still listed.
void CGRuiManager::RemoveUi(CGRui* ui) {
  if (IsSelected(ui)) {
    InvalidateObject(ui);
    selection_.remove(ui);
  }
  uis_.remove(ui);
}

// Unlike RemoveUi it asks for no repaint; the result tells whether the object was listed.
bool CGRuiManager::TakeUi(CGRui* ui) {
  const bool had = std::find(uis_.begin(), uis_.end(), ui) != uis_.end();
  uis_.remove(ui);
  selection_.remove(ui);
  return had;
}

// A new object goes to the back of the list, beneath the others; with select set, Select then
// raises it to the front.
void CGRuiManager::AddUi(CGRui* ui, bool select) {
  if (!ui) return;
  uis_.push_back(ui);
  if (select)
    Select(ui, false, false);
  else
    InvalidateObject(ui);
}

void CGRuiManager::Select(CGRui* ui, bool notify, bool add) {
  if (!ui) return;
  // Clicking an object that is already selected leaves the whole selection as it is, so a group
  // can be dragged by one of its members.
  if (IsSelected(ui)) {
    if (notify && ui->Model()) ui->Model()->Notify(GR_NOTIFY_CLICKED_AGAIN);
    return;
  }
  // The front of the list is hit first and drawn last, so selecting raises the object. Removing
  // first avoids a double entry and also suits an object that was not listed.
  uis_.remove(ui);
  uis_.push_front(ui);
  // Has to come before the object enters the selection, or it would be deselected along with the
  // others.
  if (!add) DeselectAll();
  selection_.push_front(ui);
  if (notify && ui->Model()) ui->Model()->Notify(GR_NOTIFY_SELECTED);
  InvalidateObject(ui);
}

bool CGRuiManager::DeselectAll() {
  if (selection_.empty()) return false;
  std::list<CGRui*> old;
  // The selection is emptied before anyone is told, so listeners see the new state and may select
  // again without disturbing the loop.
  old.swap(selection_);
  for (CGRui* ui : old) {
    InvalidateRect(ui->GetRectWithHandles());
    if (ui->Model()) ui->Model()->Notify(GR_NOTIFY_DESELECTED);
  }
  return true;
}

void CGRuiManager::RemoveSelected() {
  const std::vector<CGRui*> snapshot(selection_.begin(), selection_.end());
  for (CGRui* ui : snapshot) {
    // A listener may have removed it meanwhile (a label deleting its measurement).
    if (std::find(uis_.begin(), uis_.end(), ui) == uis_.end()) continue;
    // Read before the object is removed, while it is still known to be in the list.
    CGRcore* model = ui->Model();
    RemoveUi(ui);
    CGRmanager* m = Manager();
    if (m && model)
      m->RemoveObject(model);
  }
}

// Goes from front to back and returns the object's own non-zero code, which need not be GR_HIT;
// selectAt relies on the difference.
int CGRuiManager::FindUiAt(int x, int y, CGRui** out) const {
  for (CGRui* ui : uis_) {
    int inside = 0;
    int r = ui->HitTest(x, y, &inside);
    if (r) {
      if (out) *out = ui;
      return r;
    }
  }
  if (out) *out = nullptr;
  return 0;
}

// Handles of selected objects win over bodies, so a handle can be grabbed even where another
// annotation lies above it. When nothing is found, kind and index are left unwritten.
CGRui* CGRuiManager::FindHandleAt(int x, int y, int* kind, int* index) const {
  for (CGRui* ui : selection_) {
    int i, k;
    if (ui->HitTestHandle(x, y, &i, &k)) {
      if (kind) *kind = k;
      if (index) *index = i;
      return ui;
    }
  }
  for (CGRui* ui : uis_) {
    int inside;
    if (ui->HitTest(x, y, &inside) == GR_HIT) {
      if (kind) *kind = GR_KIND_BODY;
      if (index) *index = -1;
      return ui;
    }
  }
  return nullptr;
}

void CGRuiManager::GetSelectedModels(std::vector<CGRcore*>* out) const {
  out->clear();
  for (CGRui* ui : selection_)
    if (ui->Model()) out->push_back(ui->Model());
}

void CGRuiManager::BringToFront(const std::vector<CGRcore*>& models) {
  // Walked backwards so that the given order survives: for A, B first B is put in front, then A
  // before it.
  for (auto it = models.rbegin(); it != models.rend(); ++it)
    for (CGRui* ui : uis_)
      if (ui->Model() == *it) {
        // Removing frees the list node the loop stands on, so the break below must follow before
        // the loop advances.
        uis_.remove(ui);
        uis_.push_front(ui);
        InvalidateObject(ui);
        break;
      }
}

void CGRuiManager::SendToBack(const std::vector<CGRcore*>& models) {
  // Walked forwards, so A, B end up at the back in that order, with B lowest.
  for (CGRcore* m : models)
    for (CGRui* ui : uis_)
      if (ui->Model() == m) {
        uis_.remove(ui);
        uis_.push_back(ui);
        InvalidateObject(ui);
        break;
      }
}

void CGRuiManager::Draw(QnDC* dc, const QnRect& clip) {
  if (relayout_) {
    // Carries out the rebuild that SetRects postponed, before rectangles are compared with the
    // clip.
    for (CGRui* ui : uis_) ui->RebuildFromModel(1);
    relayout_ = false;
  }
  for (auto it = uis_.rbegin(); it != uis_.rend(); ++it) {
    CGRui* ui = *it;
    if (ui->Intersects(clip)) ui->Draw(dc);
    // Tested apart from the body because handles can reach into the clip when the shape does not.
    // They are drawn right after their own object, so objects further forward may cover them.
    if (IsSelected(ui) && !ui->GetRectWithHandles().intersected(clip).isEmpty()) ui->DrawSelection(dc);
  }
}

// --- CGRframe -------------------------------------------------------------------------------------------------

CGRframe::CGRframe(CGRmanager* manager) : manager_(manager) {}

CGRframe::~CGRframe() {
  if (state_ != GR_IDLE) {
    // Set before the capture is released, so that code reacting to the release finds no gesture
    // running.
    state_ = GR_IDLE;
    QWidget* w = manager_ ? manager_->ViewWidget() : nullptr;
    if (w && QnGetCapture() == w) QnReleaseCapture();
  }
  std::list<CGRui*> all;
  // Both lists are emptied before the objects are detached, so a call back into the frame cannot
  // disturb the loop.
  all.swap(uis_);
  selection_.clear();
  for (CGRui* ui : all) {
    ui->ForgetFrame();
    ui->Detach();
  }
}

// Undoes the exchange of axes first and the mirroring second. With a tile 200 wide at left 0, an
// image 400 wide and orientation 1, x = 50 gives u = 0.25, mirrored 0.75, so image x = 300. Points
// outside the tile are not clamped.
bool CGRframe::ScreenToImage(int x, int y, int w, int h, double* outX, double* outY) const {
  const double tw = screenRect_.width(), th = screenRect_.height();
  if (tw == 0 || th == 0 || w <= 0 || h <= 0) return false;
  const double u = (x - screenRect_.left) / tw, v = (y - screenRect_.top) / th;
  const Axes a = axesOf(orientation_);
  double fx = a.swap ? v : u, fy = a.swap ? u : v;
  if (a.flipX) fx = 1 - fx;
  if (a.flipY) fy = 1 - fy;
  *outX = w * fx;
  *outY = h * fy;
  return true;
}

// The inverse, so mirroring comes before the exchange: image x = 300 of 400 gives 0.75, mirrored
// 0.25, and 50 on a tile 200 wide.
bool CGRframe::ImageToScreen(double x, double y, int w, int h, QnPoint* out) const {
  const double tw = screenRect_.width(), th = screenRect_.height();
  if (tw == 0 || th == 0 || w <= 0 || h <= 0) return false;
  const Axes a = axesOf(orientation_);
  double fx = x / w, fy = y / h;
  if (a.flipX) fx = 1 - fx;
  if (a.flipY) fy = 1 - fy;
  const double u = a.swap ? fy : fx, v = a.swap ? fx : fy;
  out->x = toInt(tw * u + screenRect_.left);
  out->y = toInt(th * v + screenRect_.top);
  return true;
}

// A distance has no origin, so the tile's corner is not subtracted and mirroring changes the sign
// instead of taking 1 - f. Under orientation 1, 10 pixels on a tile 200 wide become -20 in an
// image 400 wide.
bool CGRframe::ScreenDeltaToImage(QnPoint d, int w, int h, double* outX, double* outY) const {
  const double tw = screenRect_.width(), th = screenRect_.height();
  if (tw == 0 || th == 0 || w <= 0 || h <= 0) return false;
  const double du = d.x / tw, dv = d.y / th;
  const Axes a = axesOf(orientation_);
  double fx = a.swap ? dv : du, fy = a.swap ? du : dv;
  if (a.flipX) fx = -fx;
  if (a.flipY) fy = -fy;
  *outX = w * fx;
  *outY = h * fy;
  return true;
}

bool CGRframe::ImageDeltaToScreen(double dx, double dy, int w, int h, QnPoint* out) const {
  const double tw = screenRect_.width(), th = screenRect_.height();
  if (tw == 0 || th == 0 || w <= 0 || h <= 0) return false;
  const Axes a = axesOf(orientation_);
  double fx = dx / w, fy = dy / h;
  if (a.flipX) fx = -fx;
  if (a.flipY) fy = -fy;
  const double du = a.swap ? fy : fx, dv = a.swap ? fx : fy;
  // Truncated towards zero so that opposite moves stay equal in size: 2.7 gives 2 and -2.7 gives
  // -2, where floor would give -3.
  out->x = static_cast<int>(std::trunc(tw * du));
  out->y = static_cast<int>(std::trunc(th * dv));
  return true;
}

void CGRframe::InvalidateObject(CGRui* ui) {
  if (ui && manager_) manager_->InvalidateRect(ui->InvalidArea());
}

void CGRframe::InvalidateRect(const QnRect& r) {
  if (manager_) manager_->InvalidateRect(r);
}

void CGRframe::RemoveUi(CGRui* ui) {
  // An object that leaves in the middle of a gesture ends it.
  if (state_ != GR_IDLE && IsSelected(ui)) {
    // Set directly and not through setState, which would send the view a created or modified
    // message for the object that is leaving.
    state_ = GR_IDLE;
    handle_ = -1;
    QWidget* w = manager_ ? manager_->ViewWidget() : nullptr;
    if (w && QnGetCapture() == w) QnReleaseCapture();
  }
  CGRuiManager::RemoveUi(ui);
}

// The last pixel allowed is right - 1 or bottom - 1. The max keeps the bounds in order for an
// empty rectangle, which yields its left top corner.
QnPoint CGRframe::Clamp(int x, int y) const {
  return {std::clamp(x, screenRect_.left, std::max(screenRect_.left, screenRect_.right - 1)),
          std::clamp(y, screenRect_.top, std::max(screenRect_.top, screenRect_.bottom - 1))};
}

QCursor CGRframe::cursorForState(int s) const {
  switch (s) {
    case GR_CREATING:
    case GR_DRAG_POINT: return QnLoadCursor(QnStdCursor::Cross);
    case GR_MOVING: return QnLoadCursor(QnStdCursor::SizeAll);
    case GR_DRAG_WE: return QnLoadCursor(QnStdCursor::SizeWE);
    case GR_DRAG_NS: return QnLoadCursor(QnStdCursor::SizeNS);
    case GR_DRAG_NWSE: return QnLoadCursor(QnStdCursor::SizeNWSE);
    case GR_DRAG_NESW: return QnLoadCursor(QnStdCursor::SizeNESW);
    case GR_DRAG_SPECIAL: return QnLoadResourceCursor(GR_CURSOR_SPECIAL);
    default: return QnLoadCursor(QnStdCursor::Arrow);
  }
}

namespace {
int stateOfKind(int kind) {
  switch (kind) {
    case GR_KIND_BODY: return GR_MOVING;
    case GR_KIND_NS: return GR_DRAG_NS;
    case GR_KIND_WE: return GR_DRAG_WE;
    case GR_KIND_NWSE: return GR_DRAG_NWSE;
    case GR_KIND_NESW: return GR_DRAG_NESW;
    case GR_KIND_SPECIAL: return GR_DRAG_SPECIAL;
    default: return GR_DRAG_POINT;
  }
}
}  // namespace

// A false result means no cursor is chosen here, as during a gesture while a tool is active.
bool CGRframe::StateCursor(int x, int y, QCursor* out) const {
  const int tool = manager_ ? manager_->GetTool() : 0;
  if (state_ != GR_IDLE) {
    if (tool) return false;
    *out = cursorForState(state_);
    return true;
  }
  if ((tool >= 1 && tool <= 14 && tool != GR_CAPTION) || GRisMeasurementTool(tool)) {
    if (!screenRect_.contains(x, y)) return false;
    *out = QnLoadResourceCursor(GR_CURSOR_CREATE);
    return true;
  }
  if (tool) return false;
  int kind = 0;
  if (!FindHandleAt(x, y, &kind)) return false;
  *out = cursorForState(stateOfKind(kind));
  return true;
}

void CGRframe::setState(int s) {
  const int old = state_;
  // Stored before the capture or the view is touched, so anything they call back into sees the new
  // state; the old one is kept to choose the message.
  state_ = s;
  if (s == GR_IDLE) {
    QWidget* w = manager_ ? manager_->ViewWidget() : nullptr;
    if (w && QnGetCapture() == w) QnReleaseCapture();
    if (old == GR_CREATING || (old >= GR_MOVING && old <= GR_DRAG_NESW)) {
      const int wParam = old == GR_CREATING ? GR_CHANGE_CREATED : GR_CHANGE_MODIFIED;
      const std::vector<CGRui*> sel(selection_.begin(), selection_.end());
      for (CGRui* ui : sel)
        if (ui->Model() && manager_) manager_->SendChanged(wParam, ui->Model());
    }
    return;
  }
  QWidget* w = manager_ ? manager_->ViewWidget() : nullptr;
  if (w) {
    QnSetCapture(w);
    // With a tool active the cursor is left alone, in line with StateCursor.
    if (!manager_->GetTool()) w->setCursor(cursorForState(s));
  }
}

// The order is fixed: setState reports the creation to the view, then each object closes its
// drawing, and after that its listener hears of it.
void CGRframe::endCreation() {
  setState(GR_IDLE);
  const std::vector<CGRui*> sel(selection_.begin(), selection_.end());
  for (CGRui* ui : sel) {
    ui->EndCreate();
    if (ui->Model()) ui->Model()->Notify(GR_NOTIFY_CREATED);
  }
}

// Leaves handle_ at -1 for a body and at the handle's index otherwise, which OnLButtonDown uses to
// tell a move from a reshape. Grabbing a handle does not change the selection; empty ground clears
// it.
bool CGRframe::selectAt(unsigned flags, QnPoint p) {
  CGRui* hit = nullptr;
  handle_ = -1;
  if (!selection_.empty()) {
    for (CGRui* ui : selection_) {
      int i, k;
      if (ui->HitTestHandle(p.x, p.y, &i, &k)) {
        hit = ui;
        handle_ = i;
        handleKind_ = k;
        break;
      }
    }
  }
  if (!hit) {
    CGRui* ui = nullptr;
    const int r = FindUiAt(p.x, p.y, &ui);
    if (r == GR_HIT) {
      Select(ui, true, (flags & GR_MK_SHIFT) != 0);
      hit = ui;
    } else if (r != 0) {
      return false;  // a hit that does not select (a locked, editable text)
    }
  }
  if (!hit) {
    DeselectAll();
    return false;
  }
  return true;
}

int CGRframe::OnLButtonDown(unsigned flags, int x, int y) {
  press_ = {x, y};
  if (state_ == GR_IDLE && manager_ && manager_->GetTool()) {
    const QnPoint p = Clamp(x, y);
    if (!screenRect_.contains(p.x, p.y)) return 0;
    CGRui* ui = manager_->CreateAt(this, p);
    if (!ui) return 0;
    // CreateAt may already have listed the object, so it is added only when absent. Selection is
    // left to the Select call that follows.
    if (std::find(uis_.begin(), uis_.end(), ui) == uis_.end()) AddUi(ui, false);
    Select(ui, true, false);
    press_ = p;
    setState(GR_CREATING);
    return 1;
  }
  if (state_ == GR_IDLE) {
    const QnPoint p = Clamp(x, y);
    if (!selectAt(flags, p)) return 0;
    last_ = p;
    setState(handle_ < 0 ? GR_MOVING : stateOfKind(handleKind_));
    moved_ = false;
    return 1;
  }
  // A press during creation belongs to a shape made with several clicks. Each selected object gets
  // it, and creation ends as soon as one of them returns false.
  if (state_ == GR_CREATING) {
    const QnPoint p = Clamp(x, y);
    bool goOn = true;
    const std::vector<CGRui*> sel(selection_.begin(), selection_.end());
    for (CGRui* ui : sel)
      if (!ui->OnCreateMouse(manager_ ? manager_->View() : nullptr, p.x, p.y, GR_PHASE_DOWN, flags)) goOn = false;
    if (!goOn) endCreation();
    return 1;
  }
  return 0;
}

void CGRframe::moveSelectionTo(QnPoint p) {
  if (p.x == last_.x && p.y == last_.y) return;
  if (selection_.empty()) return;
  // The selection moves as one block, so the limits apply to the rectangle around all its members.
  QnRect u = selection_.front()->GetRect().normalized();
  for (CGRui* ui : selection_) {
    QnRect r = ui->GetRect().normalized();
    u = {std::min(u.left, r.left), std::min(u.top, r.top), std::max(u.right, r.right), std::max(u.bottom, r.bottom)};
  }
  int dx = p.x - last_.x, dy = p.y - last_.y;
  // With the tile starting at 0 and the block at 10, a move of -30 is cut to -10.
  if (u.left + dx < screenRect_.left) dx = screenRect_.left - u.left;
  if (u.right + dx > screenRect_.right) dx = screenRect_.right - u.right;
  if (u.top + dy < screenRect_.top) dy = screenRect_.top - u.top;
  if (u.bottom + dy > screenRect_.bottom) dy = screenRect_.bottom - u.bottom;
  if (dx == 0 && dy == 0) return;
  const std::vector<CGRui*> sel(selection_.begin(), selection_.end());
  for (CGRui* ui : sel) {
    // Invalidated before and after the offset, to repaint both the place it leaves and the one it
    // reaches.
    InvalidateObject(ui);
    ui->Offset({dx, dy});
    InvalidateObject(ui);
  }
  // Advanced by the distance really moved, not to the pointer. If the pointer goes from 100 to 70
  // but the block only moves 10, last_ is 90, and the block stays at the edge until the pointer
  // comes back past 90.
  last_.x += dx;
  last_.y += dy;
  moved_ = true;
}

void CGRframe::dragHandleTo(QnPoint p) {
  if (selection_.size() != 1) return;
  if (p.x == last_.x && p.y == last_.y) return;
  CGRui* ui = selection_.front();
  InvalidateObject(ui);
  // The object answers with the handle to go on with, so a drag may pass to another handle on the
  // way.
  handle_ = ui->DragHandle(handle_, p.x, p.y);
  InvalidateObject(ui);
  last_ = p;
  moved_ = true;
}

int CGRframe::OnMouseMove(unsigned flags, int x, int y) {
  const QnPoint p = Clamp(x, y);
  switch (state_) {
    case GR_IDLE: {
      QWidget* w = manager_ ? manager_->ViewWidget() : nullptr;
      QCursor c;
      // Gets the raw position, since a clamped one would count as inside the tile even when the
      // pointer is beyond it.
      if (w && StateCursor(x, y, &c)) w->setCursor(c);
      return 0;
    }
    case GR_CREATING: {
      const std::vector<CGRui*> sel(selection_.begin(), selection_.end());
      for (CGRui* ui : sel) ui->OnCreateMouse(manager_ ? manager_->View() : nullptr, p.x, p.y, GR_PHASE_MOVE, flags);
      return 1;
    }
    case GR_MOVING: moveSelectionTo(p); return 1;
    default: dragHandleTo(p); return 1;
  }
}

int CGRframe::OnLButtonUp(unsigned flags, int x, int y) {
  const QnPoint p = Clamp(x, y);
  if (state_ == GR_CREATING) {
    bool goOn = true;
    const std::vector<CGRui*> sel(selection_.begin(), selection_.end());
    for (CGRui* ui : sel)
      if (!ui->OnCreateMouse(manager_ ? manager_->View() : nullptr, p.x, p.y, GR_PHASE_UP, flags)) goOn = false;
    if (!goOn) endCreation();
    return 1;
  }
  if (state_ == GR_MOVING) {
    // The last step is applied before setState sends the modified message, so the view is told
    // about the final position.
    moveSelectionTo(p);
    setState(GR_IDLE);
    // A plain click passes through the same state but sends no moved notice.
    if (moved_) {
      std::vector<CGRcore*> models;
      GetSelectedModels(&models);
      for (CGRcore* m : models) m->Notify(GR_NOTIFY_MOVED);
    }
    return 1;
  }
  if (state_ >= GR_DRAG_POINT && state_ <= GR_DRAG_SPECIAL) {
    // Chosen now because setState below resets state_.
    const int code = state_ == GR_DRAG_SPECIAL ? GR_NOTIFY_SPECIAL_DRAG : GR_NOTIFY_RESHAPED;
    dragHandleTo(p);
    setState(GR_IDLE);
    const std::vector<CGRui*> sel(selection_.begin(), selection_.end());
    for (CGRui* ui : sel) {
      ui->EndCreate();
      if (moved_ && ui->Model()) ui->Model()->Notify(code);
    }
    return 1;
  }
  return 0;
}

int CGRframe::OnLButtonDblClk(unsigned flags, int x, int y) {
  const QnPoint p = Clamp(x, y);
  QnWnd* view = manager_ ? manager_->View() : nullptr;
  if (state_ == GR_IDLE) {
    // A single selected object gets the double click wherever it falls; the hit test is used only
    // when nothing is selected.
    if (selection_.size() == 1) return selection_.front()->OnDoubleClick(view, flags, p.x, p.y);
    if (selection_.empty()) {
      CGRui* ui = nullptr;
      if (FindUiAt(p.x, p.y, &ui) && ui) return ui->OnDoubleClick(view, flags, p.x, p.y);
    }
    return 0;
  }
  if (state_ == GR_CREATING) {
    bool goOn = true;
    const std::vector<CGRui*> sel(selection_.begin(), selection_.end());
    for (CGRui* ui : sel)
      if (!ui->OnCreateMouse(view, p.x, p.y, GR_PHASE_DBLCLK, flags)) goOn = false;
    if (!goOn) endCreation();
    return 1;
  }
  return 0;
}

// Selects as the left button does but starts no gesture, so the state stays idle.
int CGRframe::OnRButtonDown(unsigned flags, int x, int y) {
  if (state_ != GR_IDLE) return 0;
  if (manager_ && manager_->GetTool()) return 0;
  return selectAt(flags, Clamp(x, y)) ? 1 : 0;
}

int CGRframe::OnRButtonUp(unsigned flags, int x, int y) {
  // While a shape is being created, releasing the right button acts like a double click, unless
  // the left button is still down.
  if (state_ == GR_CREATING && !(flags & GR_MK_LBUTTON)) return OnLButtonDblClk(flags, x, y);
  return 0;
}

bool CGRframe::Escape() {
  switch (state_) {
    case GR_IDLE: DeselectAll(); break;
    case GR_CREATING: {
      // The objects being made are dropped: no creation is reported for them.
      state_ = GR_IDLE;
      QWidget* w = manager_ ? manager_->ViewWidget() : nullptr;
      if (w && QnGetCapture() == w) QnReleaseCapture();
      const std::vector<CGRui*> sel(selection_.begin(), selection_.end());
      for (CGRui* ui : sel) {
        // Removing an earlier object may have taken this one along, so it is checked against the
        // live selection before use.
        if (!IsSelected(ui)) continue;
        CGRcore* model = ui->Model();
        RemoveUi(ui);
        if (manager_ && model) manager_->RemoveObject(model);
      }
      break;
    }
    case GR_MOVING:
      // Moves are relative to last_, so going back to the press point takes back the distance
      // covered so far.
      moveSelectionTo(press_);
      setState(GR_IDLE);
      break;
    default: {
      // Leads the handle back to where it was pressed, then lets the objects close the drag; no
      // reshaped notice is sent from here.
      dragHandleTo(press_);
      const std::vector<CGRui*> sel(selection_.begin(), selection_.end());
      for (CGRui* ui : sel) ui->EndCreate();
      setState(GR_IDLE);
      break;
    }
  }
  state_ = GR_IDLE;
  return true;
}
