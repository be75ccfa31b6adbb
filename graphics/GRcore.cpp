/*
 * Holds the state and common behaviour of an annotation model, together with the process-wide
 * drawing attributes and the pixel test of a region. A model owns a map from frame keys to
 * interaction objects: SyncFrames decides which keys are in it, and GetUi fills a slot when a
 * frame first asks for it. Changes run outward from the model, through Notify to the view and the
 * listener and then to the interaction objects, which are rebuilt or restyled from it. Until
 * SyncFrames, reached through Init for instance, has entered a key, GetUi returns null for that
 * frame.
 */
#include "GRcore.h"

#include <algorithm>
#include <cmath>

#include "GRframe.h"
#include "GRmanager.h"
#include "GRui.h"

namespace {

// widthIndex and sizeIndex select from the tables beside them, so the defaults give a width of 1
// and a size of 12. Both must stay within 0..2.
struct Attributes {
  GRcolor color = 0x000000FF;
  int widthIndex = 0;
  int widths[3] = {1, 3, 6};
  int sizeIndex = 0;
  int sizes[3] = {12, 24, 36};
  int arrowOrientation = 0;
  int idCounter = 0;
  int logPixelsY = 96;
};

Attributes& attrs() {
  static Attributes a;
  return a;
}

// Keeps table access in bounds: -1 becomes 0 and 7 becomes 2.
int clampIndex(int i) { return std::clamp(i, 0, 2); }

}  // namespace

GRcolor GRgetCurrentColor() { return attrs().color; }
void GRsetCurrentColor(GRcolor c) { attrs().color = c; }
int GRgetCurrentWidthIndex() { return attrs().widthIndex; }
void GRsetCurrentWidthIndex(int index) { attrs().widthIndex = clampIndex(index); }
int GRgetCurrentTextSizeIndex() { return attrs().sizeIndex; }
void GRsetCurrentTextSizeIndex(int index) { attrs().sizeIndex = clampIndex(index); }
int GRgetCurrentArrowOrientation() { return attrs().arrowOrientation; }
void GRsetCurrentArrowOrientation(int o) { attrs().arrowOrientation = o; }
int GRgetWidthTableEntry(int index) { return attrs().widths[clampIndex(index)]; }
void GRsetWidthTableEntry(int index, int width) { attrs().widths[clampIndex(index)] = width; }
int GRgetSizeTableEntry(int index) { return attrs().sizes[clampIndex(index)]; }
void GRsetSizeTableEntry(int index, int points) { attrs().sizes[clampIndex(index)] = points; }
// Can index without a clamp because the setter stored a clamped index.
int GRcurrentWidth() { return attrs().widths[attrs().widthIndex]; }
int GRcurrentTextSize() { return attrs().sizes[attrs().sizeIndex]; }
int GRnextObjectId() { return ++attrs().idCounter; }
int GRscreenLogPixelsY() { return attrs().logPixelsY; }
void GRsetScreenLogPixelsY(int dpi) {
  if (dpi > 0) attrs().logPixelsY = dpi;
}

// The product is formed in double, so it does not overflow int on the way, and halves round away
// from zero: 12 * 96 / 72 gives 16, 5 * 1 / 2 gives 3.
int GRmulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  return static_cast<int>(std::llround(static_cast<double>(a) * b / c));
}

// --- CGRcore ---------------------------------------------------------------------------------------

CGRcore::CGRcore(GRcolor color) {
  pen_ = {GR_PS_SOLID, 1, color};
  brush_ = {GR_BS_SOLID, color, 0};
}

CGRcore::~CGRcore() {
  if (listener_) {
    CGRcoreListener* l = listener_;
    // Cleared before the call, so that a listener reaching back into the model no longer finds
    // itself attached. The derived part is already destroyed here, so virtual calls made from
    // OnDestroy get the base versions.
    listener_ = nullptr;
    l->OnDestroy(this);
  }
  DeleteAllUis(true);
}

CGRui* CGRcore::CreateUi(CGRframe*) { return nullptr; }

void CGRcore::ApplyAttributes(CGRui* ui, bool redraw) {
  if (ui) ui->SetAttributes(pen_, &brush_, redraw);
}

// Of the codes, only an attribute change reaches the view from here, so Rotate and Flip call
// tellView themselves.
int CGRcore::Notify(int code) {
  if (code == GR_NOTIFY_ATTRIBUTE) tellView(GR_CHANGE_MODIFIED);
  if (listener_) listener_->OnChange(this, code);
  return 1;
}

void CGRcore::tellView(int wParam) {
  if (manager_) manager_->SendChanged(wParam, this);
}

void CGRcore::rebuildUis() {
  for (auto& [k, ui] : uis_)
    if (ui) ui->RebuildFromModel(1);
}

int CGRcore::Rotate(int type) {
  GRpt mn, mx;
  if (!GetBounds(&mn, &mx)) return 0;
  const double cx = (mn.x + mx.x) / 2, cy = (mn.y + mx.y) / 2;
  const double hw = (mx.y - mn.y) / 2, hh = (mx.x - mn.x) / 2;  // the turned box exchanges the sides
  int32_t size[2];
  GetImageSize(size);
  // A box from (100, 50) to (300, 100) has its centre at (200, 75) and hh = 100; the turned box
  // would start at y = -25, so the turn is refused before anything has changed.
  if (cx - hw < 0 || cx + hw > size[0] || cy - hh < 0 || cy + hh > size[1]) return 0;
  // The old screen area has to be marked while the objects still have the old geometry; rebuildUis
  // comes last, once the model has its new points.
  InvalidateUis();
  RotateAbout(type, cx, cy);
  Notify(GR_NOTIFY_OFFSET);
  Notify(GR_NOTIFY_MOVED);
  tellView(GR_CHANGE_MODIFIED);
  rebuildUis();
  return 1;
}

int CGRcore::Flip(int type) {
  GRpt mn, mx;
  if (!GetBounds(&mn, &mx)) return 0;
  InvalidateUis();
  // Mirroring about the middle of the box leaves the box in place, so there is no fit test as in
  // Rotate.
  FlipAbout(type, type == 1 ? (mn.y + mx.y) / 2 : (mn.x + mx.x) / 2);
  Notify(GR_NOTIFY_OFFSET);
  Notify(GR_NOTIFY_MOVED);
  tellView(GR_CHANGE_MODIFIED);
  rebuildUis();
  return 1;
}

bool CGRcore::CopyFrom(const CGRcore* other) {
  if (!other || other->GetType() != GetType()) return false;
  // An annotation already placed on frames refuses a source whose box leaves its image. This is
  // settled before the first assignment, so a refusal changes nothing.
  if (manager_ && !uis_.empty()) {
    GRpt mn, mx;
    int32_t size[2];
    GetImageSize(size);
    if (other->GetBounds(&mn, &mx) && (mn.x < 0 || mn.y < 0 || mx.x > size[0] || mx.y > size[1])) return false;
  }
  flags_ = other->flags_;
  brush_ = other->brush_;
  pen_ = other->pen_;
  return true;
}

bool CGRcore::Init(int id, CGRmanager* manager, double, double, const GRframeIndex& key,
                   const GRframeIndexList& frames) {
  if (frames.empty()) return false;
  id_ = id;
  manager_ = manager;
  key_ = key;  // before the frames, so that a listener asked during the sync sees its key
  // Forced, since an annotation on a single frame does not count as shared and an unforced sync
  // would return at once.
  SyncFrames(frames, true);
  return true;
}

bool CGRcore::SpansAllFrames() const { return (flags_ & 4) && (!manager_ || manager_->SeveralFrames()); }

// A listener ties the annotation to its present frames: while one is set, an unforced SyncFrames
// does nothing.
bool CGRcore::IsSharedAcrossFrames() const {
  return SpansAllFrames() && !listener_ && manager_ && manager_->SeveralFrames();
}

bool CGRcore::GetRegion(GRregion* out, int* flag) const {
  if (flag) *flag = 0;
  return false;
}

CGRcore::UiMap::iterator CGRcore::findEntry(const GRframeIndex& key) {
  return std::find_if(uis_.begin(), uis_.end(), [&](const auto& e) { return e.first == key; });
}

bool CGRcore::BelongsTo(const GRframeIndex& key) const {
  return std::any_of(uis_.begin(), uis_.end(), [&](const auto& e) { return e.first == key; });
}

void CGRcore::DeleteUi(CGRui* ui) {
  if (!ui) return;
  for (auto& e : uis_)
    if (e.second == ui) {
      // The slot is emptied before the delete, so code reached from the destructor does not find
      // the dying object. The key stays, and GetUi can make a new object later.
      e.second = nullptr;
      delete ui;
      return;
    }
}

void CGRcore::DeleteUiOfFrame(const GRframeIndex& key) {
  auto it = findEntry(key);
  if (it == uis_.end() || !it->second) return;
  CGRui* ui = it->second;
  it->second = nullptr;
  delete ui;
}

CGRui* CGRcore::GetUi(CGRframe* frame) {
  if (!frame) return nullptr;
  auto it = findEntry(frame->Key());
  if (it == uis_.end()) return nullptr;
  if (!it->second) {
    CGRui* ui = CreateUi(frame);
    it = findEntry(frame->Key());  // CreateUi may have touched the map
    if (it == uis_.end()) {
      // The frame's entry went away during creation, so no slot can own the new object.
      delete ui;
      return nullptr;
    }
    it->second = ui;
  }
  return it->second;
}

// Entries A and B synced with keys B and C drop A with its object, keep B's object and add C with
// an empty slot.
int CGRcore::SyncFrames(const GRframeIndexList& keysIn, bool force) {
  if (!force && !IsSharedAcrossFrames()) return 0;
  // An annotation always keeps a frame: an empty list keeps its own.
  GRframeIndexList keys = keysIn.empty() ? GRframeIndexList{key_} : keysIn;
  for (size_t i = 0; i < uis_.size();) {
    if (std::find(keys.begin(), keys.end(), uis_[i].first) == keys.end()) {
      CGRui* ui = uis_[i].second;
      // Erasing moves the next entry to position i, which is why i advances only when an entry is
      // kept.
      uis_.erase(uis_.begin() + static_cast<std::ptrdiff_t>(i));
      delete ui;
    } else {
      ++i;
    }
  }
  for (const auto& k : keys)
    if (!BelongsTo(k)) uis_.emplace_back(k, nullptr);
  return Notify(GR_NOTIFY_FRAMES);
}

void CGRcore::GetFrameKeys(GRframeIndexList* out) const {
  out->clear();
  for (const auto& e : uis_) out->push_back(e.first);
}

// Returns the previous effective state, which also depends on the manager, not the bare flag. The
// frame entries change only at the next SyncFrames.
bool CGRcore::SetAllFrames(bool on) {
  bool old = SpansAllFrames();
  setFlag(4, on);
  return old;
}

void CGRcore::SetColor(GRcolor c) {
  pen_.color = c;
  brush_.color = c;
  Notify(GR_NOTIFY_ATTRIBUTE);
  for (auto& [k, ui] : uis_)
    if (ui) ApplyAttributes(ui, true);
}

void CGRcore::SetTextSize(int size) {
  if (listener_) listener_->SetTextSize(size);
}

void CGRcore::RefreshOtherUis(CGRui* except) {
  for (auto& [k, ui] : uis_)
    if (ui && ui != except) ui->RebuildFromModel(1);
}

void CGRcore::ApplyAttributesToOthers(CGRui* except, bool redraw) {
  for (auto& [k, ui] : uis_)
    if (ui && ui != except) ApplyAttributes(ui, redraw);
}

void CGRcore::InvalidateUis() {
  for (auto& [k, ui] : uis_)
    if (ui && ui->Frame()) ui->Frame()->InvalidateRect(ui->InvalidArea());
}

void CGRcore::DeleteAllUis(bool removeEntries) {
  for (auto& e : uis_) {
    CGRui* ui = e.second;
    e.second = nullptr;
    delete ui;
  }
  if (removeEntries) uis_.clear();
}

// Without entries the key's own width and height are written although the result is false, so
// callers here use the size without testing the result.
bool CGRcore::GetImageSize(int32_t* size) const {
  if (uis_.empty()) {
    size[0] = key_.width;
    size[1] = key_.height;
    return false;
  }
  size[0] = uis_.front().first.width;
  size[1] = uis_.front().first.height;
  return true;
}

void CGRcore::RemoveFromManager() {
  if (manager_) manager_->RemoveObject(this);
}

GRpt CGRcore::ClampToImage(GRpt p) const {
  int32_t size[2];
  GetImageSize(size);
  // The inner max keeps the upper bound from falling below 0, as std::clamp requires. In a 512 x
  // 512 image (-3, 600) becomes (0, 512).
  p.x = std::clamp(p.x, 0.0, static_cast<double>(std::max(size[0], 0)));
  p.y = std::clamp(p.y, 0.0, static_cast<double>(std::max(size[1], 0)));
  return p;
}

// --- GRregion --------------------------------------------------------------------------------------

bool GRregion::BoundingBox(int32_t* l, int32_t* t, int32_t* r, int32_t* b) const {
  bool any = false;
  int32_t L = 0, T = 0, R = 0, B = 0;
  for (const auto& part : parts)
    for (const auto& p : part.points) {
      if (!any) {
        L = R = p.x;
        T = B = p.y;
        any = true;
      }
      L = std::min(L, p.x);
      T = std::min(T, p.y);
      R = std::max(R, p.x);
      B = std::max(B, p.y);
    }
  if (l) *l = L;
  if (t) *t = T;
  if (r) *r = R;
  if (b) *b = B;
  // A box without area is reported as false, yet its corners have been written; with no points
  // they are all 0.
  return any && R > L && B > T;
}

bool GRregion::ContainsPixel(int32_t x, int32_t y) const {
  // Ellipses and polygons are tested at the pixel centre. Rectangles compare whole pixels with the
  // far edge excluded, so 10..20 covers pixels 10 to 19.
  const double px = x + 0.5, py = y + 0.5;
  for (const auto& part : parts) {
    if (part.points.size() < 2) continue;
    if (part.kind == Rect) {
      const auto& a = part.points[0];
      const auto& b = part.points[1];
      if (x >= std::min(a.x, b.x) && x < std::max(a.x, b.x) && y >= std::min(a.y, b.y) && y < std::max(a.y, b.y))
        return true;
    } else if (part.kind == Ellipse) {
      const auto& a = part.points[0];
      const auto& b = part.points[1];
      double cx = (a.x + b.x) / 2.0, cy = (a.y + b.y) / 2.0;
      double rx = std::abs(b.x - a.x) / 2.0, ry = std::abs(b.y - a.y) / 2.0;
      if (rx <= 0 || ry <= 0) continue;
      double u = (px - cx) / rx, v = (py - cy) / ry;
      if (u * u + v * v <= 1.0) return true;
    } else {
      bool inside = false;
      const auto& pts = part.points;
      for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
        // Even-odd rule: an edge counts when its ends lie on different sides of the pixel's row
        // and it crosses to the right of the centre. Differing sides also mean the divisor below
        // is not zero.
        if ((pts[i].y > py) != (pts[j].y > py)) {
          double xc = pts[j].x + (py - pts[j].y) * (pts[i].x - pts[j].x) / double(pts[i].y - pts[j].y);
          if (px < xc) inside = !inside;
        }
      }
      if (inside) return true;
    }
  }
  return false;
}
