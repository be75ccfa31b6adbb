/*
 * Owns the annotations of one view and the frames that show them, and holds the tool settings and
 * clipboard shared by all managers. Annotations live in models_, and each one supplies a screen
 * object per frame through GetUi. SyncFrames creates the frames, so it must run before mouse input
 * can reach one; dispatch then picks the frame for each event. Editing commands act on the
 * annotations selected in the active frame and do little or nothing without one.
 */
#include "GRmanager.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

#include "BAorientation.h"
#include "QnUIappConfig.h"
#include "QnUIconfig.h"
#include "QnUIsettings.h"
#include "QnUser.h"
#include "QnWnd.h"

namespace {

std::string grKey() { return QnUIconfig::SectionKey(QnUIconfig::kProgramKey, "GR"); }

// The library's settings, read once at its start-up and again when the store changes.
struct GRsettings {
  bool stored = false;  // a readable "CreateObjectForAllImages"
  bool createForAllImages = false;
  void Read(QnUIconfig::Registry& reg) {
    stored = reg.ReadBool(grKey(), "CreateObjectForAllImages", createForAllImages);
  }
};

// One instance serves the whole process, so what one manager copies to the clipboard another can
// paste. The clipboard owns its objects.
struct LibraryState {
  QnUIconfig::Settings<GRsettings> settings;
  bool selectionDisabled = false;
  bool createForAllImages = false;
  bool singleShot = true;
  std::vector<CGRcore*> clipboard;
  int measurementKinds = 10;
};

LibraryState& lib() {
  static LibraryState s;
  return s;
}

const char* kGraphicsChanged = "WM_GREXTGRAPHICSCHANGED";

}  // namespace

uint32_t GRgraphicsChangedMessage() {
  static const uint32_t id = registerWindowMessage(kGraphicsChanged);
  return id;
}

void GRsetSelectionDisabled(bool on) { lib().selectionDisabled = on; }
bool GRisSelectionDisabled() { return lib().selectionDisabled; }
void GRsetCreateObjectForAllImages(bool on) { lib().createForAllImages = on; }
bool GRgetCreateObjectForAllImages() { return lib().createForAllImages; }
void GRsetSingleShotTool(bool on) { lib().singleShot = on; }
bool GRgetSingleShotTool() { return lib().singleShot; }
void GRsetMeasurementKindCount(int count) { lib().measurementKinds = std::max(count, 0); }
int GRgetMeasurementKindCount() { return lib().measurementKinds; }
// With the default of 10 kinds, the first measurement code and the nine after it qualify; with a
// count of 0 no code does.
bool GRisMeasurementTool(int code) {
  return code >= GR_FIRST_MEASUREMENT_TOOL && code < GR_FIRST_MEASUREMENT_TOOL + lib().measurementKinds;
}

void GRclearClipboard() {
  std::vector<CGRcore*> old;
  // The shared list is emptied before the deletions, so code reached from a destructor sees an
  // empty clipboard and not dangling pointers.
  old.swap(lib().clipboard);
  for (CGRcore* c : old) delete c;
}

const std::vector<CGRcore*>& GRclipboard() { return lib().clipboard; }

void GRloadSettings() {
  const GRsettings s = lib().settings.Get();
  // Only a stored value replaces the flag; otherwise whatever GRsetCreateObjectForAllImages set
  // stays in force.
  if (s.stored) lib().createForAllImages = s.createForAllImages;
}

// Nothing of the library is stored: the flag is only ever read.
void GRsaveSettings() {}

const QnPen& GRhandlePen() {
  static const QnPen pen(PS_SOLID, 1, Qt::black);
  return pen;
}

const QnBrush& GRhandleBrush() {
  static const QnBrush brush(Qt::white);
  return brush;
}

int GRinitialize(void*) {
  GRhandlePen();
  GRhandleBrush();
  // Adding 0.5 before the cast rounds to the nearest whole number, so 95.6 becomes 96. Without a
  // GUI application or a primary screen the setting is left alone.
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    if (QScreen* s = app->primaryScreen()) GRsetScreenLogPixelsY(static_cast<int>(s->logicalDotsPerInchY() + 0.5));
  GRloadSettings();
  return 1;
}

// --- CGRmanager ----------------------------------------------------------------------------------------------

CGRmanager::CGRmanager() {
  auto& cfg = QnUIappConfig::Instance();
  for (int i = 0; i < 3; ++i) {
    // Each entry is passed as its own fallback, so a width or size that is not configured keeps
    // its current value.
    GRsetWidthTableEntry(i, cfg.GetInt(APP_GRAPHIC_WIDTH0 + i, GRgetWidthTableEntry(i)));
    GRsetSizeTableEntry(i, cfg.GetInt(APP_GRAPHIC_SIZE0 + i, GRgetSizeTableEntry(i)));
  }
}

CGRmanager::~CGRmanager() {
  if (pending_) {
    CGRcoreListener* p = pending_;
    // Cleared before the calls, so code that Cancel leads back into this manager finds no pending
    // measurement to free a second time.
    pending_ = nullptr;
    p->Cancel();
    p->Delete();
  }
  setActiveFrame(nullptr);
  QWidget* w = ViewWidget();
  if (w && QnGetCapture() == w) QnReleaseCapture();
  // The frames leave the member before any is deleted, so a lookup made during the deletions
  // cannot return a frame that is going away. The annotations go last, once no frame is left to
  // show them.
  auto frames = std::move(frames_);
  frames_.clear();
  for (auto& [k, f] : frames) delete f;
  RemoveAllObjects(nullptr);
}

// The window object vouches for the raw view_ pointer: when it is gone, callers get null.
QnWnd* CGRmanager::View() const { return viewObject_ ? view_ : nullptr; }

QWidget* CGRmanager::ViewWidget() const { return qobject_cast<QWidget*>(viewObject_.data()); }

void CGRmanager::Attach(QnWnd* view, int width, int height) {
  view_ = view;
  viewObject_ = view ? view->windowObject() : nullptr;
  imageWidth_ = width;
  imageHeight_ = height;
}

void CGRmanager::SendChanged(int wParam, CGRcore* c) {
  if (QnWnd* v = View()) v->SendMessage(GRgraphicsChangedMessage(), static_cast<WPARAM>(wParam), reinterpret_cast<LPARAM>(c));
}

void CGRmanager::InvalidateRect(const QnRect& r) {
  if (QWidget* w = ViewWidget()) w->update(r.normalized().toQRect());
}

CGRcore* CGRmanager::NewObject(int type) {
  return GRnewShape(type, GRgetCurrentColor(), GRcurrentWidth(), GRcurrentTextSize(), GRgetCurrentArrowOrientation());
}

// Each copy is a new object of the source's type that CopyFrom then fills. The caller owns what
// ends up in out; an empty input gives false and an empty out.
bool CGRmanager::CopyObjects(const std::vector<CGRcore*>& in, std::vector<CGRcore*>* out) {
  out->clear();
  if (in.empty()) return false;
  for (CGRcore* src : in) {
    CGRcore* c = src ? NewObject(src->GetType()) : nullptr;
    if (!c || !c->CopyFrom(src)) {
      delete c;
      // No partial copy: what was made so far goes too.
      for (CGRcore* made : *out) delete made;
      out->clear();
      return false;
    }
    out->push_back(c);
  }
  return true;
}

std::vector<CGRcore*> CGRmanager::selectedModels() const {
  std::vector<CGRcore*> out;
  if (activeFrame_) activeFrame_->GetSelectedModels(&out);
  return out;
}

// Compares addresses without following them, so it may be asked about an annotation that has
// already been deleted. The loops over snapshots depend on that.
bool CGRmanager::isAlive(CGRcore* c) const { return std::find(models_.begin(), models_.end(), c) != models_.end(); }

// Takes the annotation off the list without deleting it; the caller must then delete it or give it
// another owner.
bool CGRmanager::UnlinkModel(CGRcore* c) {
  auto it = std::find(models_.begin(), models_.end(), c);
  if (it == models_.end()) return false;
  models_.erase(it);
  return true;
}

int CGRmanager::RotateSelection(int type) {
  if (!activeFrame_) return 1;
  const auto sel = selectedModels();
  if (sel.empty()) return 0;
  // Mirroring reverses the apparent direction of a turn, so types 1 and 2 trade places: a request
  // for 1 in a mirrored tile calls Rotate(2). Other types pass unchanged.
  if (BAorientation(activeFrame_->Orientation()).isMirrored()) type = type == 1 ? 2 : type == 2 ? 1 : type;
  int r = 1;
  // The result stays 1 only if no call returns 0, but a failure does not stop the remaining
  // annotations from being rotated.
  for (CGRcore* c : sel) r &= c->Rotate(type);
  return r;
}

int CGRmanager::FlipSelection(int type) {
  if (!activeFrame_) return 1;
  const auto sel = selectedModels();
  if (sel.empty()) return 0;
  // When the orientation swaps the axes, the screen's horizontal runs along the image's vertical,
  // so the two flip types are exchanged.
  if (BAorientation(activeFrame_->Orientation()).swapsAxes()) type = type == 1 ? 2 : type == 2 ? 1 : type;
  int r = 1;
  for (CGRcore* c : sel) r &= c->Flip(type);
  return r;
}

bool CGRmanager::viewHasCapture() const {
  QWidget* w = ViewWidget();
  // Without a view widget this is true when no widget holds the capture, and dispatch then sends
  // every event to the active frame.
  return w ? QnGetCapture() == w : QnGetCapture() == nullptr;
}

CGRframe* CGRmanager::frameAt(int x, int y) const {
  // The active frame is tried first and therefore wins where screen rectangles overlap.
  if (activeFrame_ && activeFrame_->ScreenRect().contains(x, y)) return activeFrame_;
  for (const auto& [k, f] : frames_)
    if (f->ScreenRect().contains(x, y)) return f;
  return nullptr;
}

// The frame being left loses its selection, so commands that read the active frame's selection
// never act on one left over elsewhere.
void CGRmanager::setActiveFrame(CGRframe* f) {
  if (f == activeFrame_) return;
  if (activeFrame_) activeFrame_->DeselectAll();
  activeFrame_ = f;
}

// While the view holds the mouse capture, events stay with the active frame even when the pointer
// leaves its tile. That test precedes the disabled check so that a gesture under way can still
// finish. Button presses and double clicks pass activate, and one outside every tile leaves no
// active frame; moves and releases do not change it.
template <class Fn>
int CGRmanager::dispatch(int x, int y, bool activate, Fn fn) {
  if (activeFrame_ && viewHasCapture()) return fn(activeFrame_);
  if (GRisSelectionDisabled()) {
    setActiveFrame(nullptr);
    return 0;
  }
  CGRframe* f = frameAt(x, y);
  if (activate) setActiveFrame(f);
  return f ? fn(f) : 0;
}

int CGRmanager::OnRButtonDown(QnWnd*, unsigned flags, int x, int y) {
  return dispatch(x, y, true, [&](CGRframe* f) { return f->OnRButtonDown(flags, x, y); });
}
int CGRmanager::OnRButtonUp(QnWnd*, unsigned flags, int x, int y) {
  return dispatch(x, y, false, [&](CGRframe* f) { return f->OnRButtonUp(flags, x, y); });
}
int CGRmanager::OnLButtonDown(QnWnd*, unsigned flags, int x, int y) {
  return dispatch(x, y, true, [&](CGRframe* f) { return f->OnLButtonDown(flags, x, y); });
}
int CGRmanager::OnLButtonUp(QnWnd*, unsigned flags, int x, int y) {
  return dispatch(x, y, false, [&](CGRframe* f) { return f->OnLButtonUp(flags, x, y); });
}
int CGRmanager::OnLButtonDblClk(QnWnd*, unsigned flags, int x, int y) {
  return dispatch(x, y, true, [&](CGRframe* f) { return f->OnLButtonDblClk(flags, x, y); });
}
int CGRmanager::OnMouseMove(QnWnd*, unsigned flags, int x, int y) {
  return dispatch(x, y, false, [&](CGRframe* f) { return f->OnMouseMove(flags, x, y); });
}

int CGRmanager::ActivateFrameAt(QnWnd*, int x, int y) {
  setActiveFrame(frameAt(x, y));
  return 1;
}

bool CGRmanager::Escape(QnWnd*) { return activeFrame_ ? activeFrame_->Escape() : false; }

bool CGRmanager::SetCursor(QnWnd*, int x, int y) {
  QWidget* w = ViewWidget();
  // An armed creation or measurement tool overrides the frame's own cursor, and the answer is true
  // even when there is no widget to set it on.
  if ((tool_ >= 1 && tool_ <= 14 && tool_ != GR_CAPTION) || GRisMeasurementTool(tool_)) {
    if (w) w->setCursor(QnLoadResourceCursor(GR_CURSOR_CREATE));
    return true;
  }
  if (!activeFrame_) return false;
  QCursor c;
  if (!activeFrame_->StateCursor(x, y, &c)) return false;
  if (w) w->setCursor(c);
  return true;
}

bool CGRmanager::Delete(QnWnd* w) {
  if (!activeFrame_) return false;
  // During a gesture the command cancels the gesture and leaves the selected annotations in place.
  if (activeFrame_->State() != GR_IDLE) return Escape(w);
  activeFrame_->RemoveSelected();
  return true;
}

void CGRmanager::SetTool(int code, bool toggle) {
  if (toggle && code == tool_) {
    tool_ = 0;
  } else {
    // dispatch turns input away while selection is disabled, so choosing a tool has to enable it
    // again.
    GRsetSelectionDisabled(false);
    tool_ = code;
  }
  if (pending_) {
    // A pending measurement belongs to the manager until an annotation takes it.
    CGRcoreListener* p = pending_;
    pending_ = nullptr;
    p->Cancel();
    p->Delete();
  }
}

// Bit 2 of flags_ records whether the measurement spans all frames. The new measurement is stored
// after SetTool, which cancels and deletes the pending one; stored earlier, it would be destroyed
// at once.
void CGRmanager::SetMeasurementTool(int code, CGRcoreListener* m, bool allFrames) {
  flags_ = allFrames ? (flags_ | 2) : (flags_ & ~2);
  SetTool(code, false);
  pending_ = m;
}

// With free false the measurement is only forgotten here, and deleting it is up to someone else.
void CGRmanager::ReleaseMeasurement(bool free) {
  if (free && pending_) pending_->Delete();
  pending_ = nullptr;
  tool_ = 0;
}

int CGRmanager::GetPendingMeasureType() const { return pending_ ? pending_->GetMeasureType() : 0; }

CGRui* CGRmanager::CreateAt(CGRframe* frame, QnPoint p) {
  int type = tool_;
  if (GRisMeasurementTool(tool_)) type = pending_ ? pending_->GetShapeType() : 0;
  CGRcore* c = NewObject(type);
  if (!c) return nullptr;
  const bool forAll = GRgetCreateObjectForAllImages();
  const bool pendingAll = (flags_ & 2) != 0;
  GRframeIndexList list;
  // A measurement follows its own flag and a plain annotation the library setting. Both also need
  // severalFrames_ and a non-empty key list; otherwise the annotation gets the clicked frame's key
  // alone.
  if (severalFrames_ && ((pending_ && pendingAll) || (!pending_ && forAll)) && !frameKeys_.empty())
    list = frameKeys_;
  else
    list = {frame->Key()};
  GRpt ip;
  const GRframeIndex& key = frame->Key();
  // The conversion fails for an empty tile or image, and Init is then skipped because the point
  // would mean nothing.
  if (!frame->ScreenToImage(p.x, p.y, key.width, key.height, &ip.x, &ip.y) ||
      !c->Init(GRnextObjectId(), this, ip.x, ip.y, key, list)) {
    delete c;
    return nullptr;
  }
  if (!(severalFrames_ && forAll && (!pending_ || pendingAll))) c->SetAllFrames(false);
  models_.push_back(c);
  if (GRgetSingleShotTool()) tool_ = 0;
  // Only the other frames receive their objects here, unselected; the one for the clicked frame is
  // handed back to the caller.
  CGRui* ui = c->GetUi(frame);
  if (ui)
    for (auto& [k, f] : frames_)
      if (f != frame)
        if (CGRui* other = c->GetUi(f)) f->AddUi(other, false);
  // The annotation takes over the measurement. pending_ is cleared first, so a SetTool call made
  // from within Attach cannot cancel and delete it. The tool is dropped even when single-shot mode
  // is off.
  if (pending_) {
    CGRcoreListener* m = pending_;
    pending_ = nullptr;
    m->Attach(c);
    c->SetListener(m);
    tool_ = 0;
  }
  return ui;
}

CGRcore* CGRmanager::CreateObject(int type, const GRframeIndexList& keys, bool spanAll, bool fromPresentationState,
                                  double x, double y) {
  CGRcore* c = NewObject(type);
  if (!c) return nullptr;
  // The first key is the frame the point refers to, so an empty key list cannot produce an
  // annotation.
  if (keys.empty() || !c->Init(GRnextObjectId(), this, x, y, keys.front(), keys)) {
    delete c;
    return nullptr;
  }
  if (fromPresentationState) c->SetFromPresentationState(true);
  c->SetAllFrames(spanAll);
  models_.push_back(c);
  AddToAllFrames(c, nullptr);
  return c;
}

// Adds the annotation's objects to the frames, skipping any already listed so that none appears
// twice. In selectIn the object replaces the selection without a notification.
void CGRmanager::AddToAllFrames(CGRcore* c, CGRframe* selectIn) {
  for (auto& [k, f] : frames_) {
    CGRui* ui = c->GetUi(f);
    if (!ui) continue;
    if (std::find(f->Uis().begin(), f->Uis().end(), ui) == f->Uis().end()) f->AddUi(ui, false);
    if (f == selectIn) f->Select(ui, false, false);
  }
}

void CGRmanager::RemoveObject(CGRcore* c) {
  // Only an annotation of this manager; one already removed (by a listener) is left alone.
  if (!c || !UnlinkModel(c)) return;
  // Sent before the deletion because the message carries the pointer. The annotation is already
  // unlinked, so a handler that removes it again has no effect.
  SendChanged(GR_CHANGE_REMOVED, c);
  delete c;
}

// Works from a copy, last annotation first, because removing one may take others with it through
// messages and listeners. isAlive skips those already gone.
void CGRmanager::RemoveAllObjects(QnWnd* w) {
  const std::vector<CGRcore*> snapshot(models_.rbegin(), models_.rend());
  for (CGRcore* c : snapshot)
    if (isAlive(c)) RemoveObject(c);
  if (w)
    if (auto* widget = qobject_cast<QWidget*>(w->windowObject())) widget->update();
}

void CGRmanager::SelectObject(CGRcore* c) {
  if (!activeFrame_ || !c) return;
  if (CGRui* ui = c->GetUi(activeFrame_)) activeFrame_->Select(ui, true, false);
}

void CGRmanager::NotifyAll(int code) {
  const std::vector<CGRcore*> snapshot(models_.begin(), models_.end());
  for (CGRcore* c : snapshot)
    if (isAlive(c)) c->Notify(code);
}

int CGRmanager::CountObjectsOfMeasureType(int t) const {
  int n = 0;
  for (CGRcore* c : models_)
    if (c->GetListener() && c->GetListener()->GetMeasureType() == t) ++n;
  return n;
}

void CGRmanager::GetSelectedObjects(std::vector<CGRcore*>* out) const { *out = selectedModels(); }

bool CGRmanager::GetObjects(std::vector<CGRcore*>* out) const {
  out->assign(models_.begin(), models_.end());
  return !out->empty();
}

void CGRmanager::SetFrameKeys(const GRframeIndexList& keys) {
  frameKeys_ = keys;
  const std::vector<CGRcore*> snapshot(models_.begin(), models_.end());
  // Annotations that are not shared keep the keys they have.
  for (CGRcore* c : snapshot)
    if (isAlive(c) && c->IsSharedAcrossFrames()) c->SyncFrames(keys, false);
}

void CGRmanager::SetSelectionFrameScope(bool activeOnly) {
  if (!activeFrame_) return;
  for (CGRcore* c : selectedModels()) {
    // The flag is switched on just to ask whether the annotation can be shared at all; one that
    // still answers no gets its old flag back.
    const bool old = c->SetAllFrames(true);
    if (!c->IsSharedAcrossFrames()) {
      c->SetAllFrames(old);
      continue;
    }
    c->SyncFrames(activeOnly ? GRframeIndexList{activeFrame_->Key()} : frameKeys_, false);
    // The screen objects match the old set of keys, so they are dropped and built again for the
    // new one, and the annotation is selected again in the active frame.
    c->DeleteAllUis(false);
    AddToAllFrames(c, activeFrame_);
    c->SetAllFrames(!activeOnly);
    SendChanged(GR_CHANGE_MODIFIED, c);
  }
}

int CGRmanager::Group() {
  // Members keep the order of the manager's list, so that ungrouping gives them back as they were.
  std::vector<CGRcore*> sel;
  const auto chosen = selectedModels();
  for (CGRcore* c : models_)
    if (std::find(chosen.begin(), chosen.end(), c) != chosen.end()) sel.push_back(c);
  CGRcore* first = nullptr;
  // The group is founded on the first selected annotation without a listener. If there is none,
  // nothing has been changed yet and 0 is returned.
  for (CGRcore* c : sel)
    if (!c->GetListener()) {
      first = c;
      break;
    }
  if (!first) return 0;
  auto* g = new CGRcoreGroup();
  // An active frame is certain here, since the selection is empty without one. The selection was
  // copied above, so clearing it loses nothing.
  activeFrame_->DeselectAll();
  if (!g->InitGroup(GRnextObjectId(), this, first)) {
    delete g;
    return 0;
  }
  // Annotations that CanAdd refuses stay separate.
  for (CGRcore* c : sel)
    if (c != first && g->CanAdd(c)) g->Add(c);
  models_.push_back(g);
  AddToAllFrames(g, nullptr);
  for (CGRcore* c : models_)
    for (auto& [k, ui] : c->Uis())
      if (ui) ui->RebuildFromModel(1);
  SelectObject(g);
  return 1;
}

// Members join the end of the list: with A, G, B and a group G that returns C and D, the result is
// A, B, C, D. Returns the number of groups dissolved.
int CGRmanager::Ungroup() {
  int n = 0;
  for (CGRcore* c : selectedModels()) {
    if (c->GetType() != GR_GROUP) continue;
    auto* g = static_cast<CGRcoreGroup*>(c);
    if (CGRui* ui = g->GetUi(activeFrame_)) activeFrame_->RemoveUi(ui);
    if (CGRcoreListener* l = g->GetListener()) {
      // The link is cut before OnDestroy so that deleting the group below cannot reach the
      // listener again.
      g->ClearListener();
      l->OnDestroy(g);
    }
    g->DeleteAllUis(false);  // the group's objects hand the members' objects back to their frames
    // The members must be taken out before RemoveObject deletes the group.
    for (CGRcore* m : g->TakeMembers()) {
      m->SetManager(this);
      models_.push_back(m);
    }
    RemoveObject(g);
    ++n;
  }
  return n;
}

// The clipboard gets copies, so later edits to the originals do not show in it. An empty selection
// still clears it and returns 0.
int CGRmanager::Copy() {
  GRclearClipboard();
  return CopyObjects(selectedModels(), &lib().clipboard) ? 1 : 0;
}

// Pastes onto the active frame only, whatever frames the source was on. A source that cannot be
// copied is skipped and the rest still go in, unlike in CopyObjects.
int CGRmanager::Paste() {
  if (!activeFrame_ || lib().clipboard.empty()) return 0;
  const GRframeIndex key = activeFrame_->Key();
  const GRframeIndexList keys{key};
  std::vector<CGRcore*> made;
  for (CGRcore* src : lib().clipboard) {
    CGRcore* c = NewObject(src->GetType());
    if (!c || !c->Init(GRnextObjectId(), this, 0, 0, key, keys) || !c->CopyFrom(src)) {
      delete c;
      continue;
    }
    c->SyncFrames(keys, true);
    models_.push_back(c);
    AddToAllFrames(c, nullptr);
    made.push_back(c);
  }
  // The old selection goes first, then each pasted annotation is added to the new one.
  activeFrame_->DeselectAll();
  for (CGRcore* c : made)
    if (CGRui* ui = c->GetUi(activeFrame_)) activeFrame_->Select(ui, true, true);
  return made.empty() ? 0 : 1;
}

// The selection comes from the active frame, but every frame is reordered so that stacking agrees
// between tiles.
void CGRmanager::BringToFront() {
  const auto sel = selectedModels();
  for (auto& [k, f] : frames_) f->BringToFront(sel);
}

void CGRmanager::SendToBack() {
  const auto sel = selectedModels();
  for (auto& [k, f] : frames_) f->SendToBack(sel);
}

// This and the next three methods give the library's current drawing settings to the selected
// annotations.
void CGRmanager::ApplyColor() {
  for (CGRcore* c : selectedModels()) c->SetColor(GRgetCurrentColor());
}
void CGRmanager::ApplyWidth() {
  for (CGRcore* c : selectedModels()) c->SetLineWidth(GRcurrentWidth());
}
void CGRmanager::ApplyTextSize() {
  for (CGRcore* c : selectedModels()) c->SetTextSize(GRcurrentTextSize());
}
void CGRmanager::ApplyArrowOrientation() {
  for (CGRcore* c : selectedModels()) c->SetArrowOrientation(GRgetCurrentArrowOrientation());
}

void CGRmanager::Draw(QnDC* dc, const QnRect& clip) {
  for (auto& [k, f] : frames_) {
    const QnRect r = clip.normalized().intersected(f->ScreenRect());
    if (r.isEmpty()) continue;
    // Intersecting can only narrow the clip, so it is reset for each frame. With tiles at 0 to 100
    // and 100 to 200, the second would otherwise be clipped to nothing.
    dc->selectClipRgn(nullptr);
    dc->intersectClipRect(r);
    f->Draw(dc, r);
  }
  dc->selectClipRgn(nullptr);
}

// Keys compare by serial number alone, so a key with a different context still finds its frame.
CGRframe* CGRmanager::FindFrame(const GRframeIndex& key) const {
  for (const auto& [k, f] : frames_)
    if (k == key) return f;
  return nullptr;
}

namespace {
int queryOrientation(const GRframeIndex& key, int fallback) {
  int32_t o = fallback;
  // An answer outside 0 to 7 counts as none: 9 gives the fallback.
  if (!GRapplicationQuery(key, {{GR_QUERY_ORIENTATION, &o}}) || o < 0 || o > 7) return fallback;
  return o;
}
}  // namespace

int CGRmanager::SyncFrames(const GRframeRectMap& map) {
  // Any gesture ends first, and the active frame is forgotten because it may be deleted below.
  if (activeFrame_) activeFrame_->Escape();
  activeFrame_ = nullptr;
  auto inMap = [&](const GRframeIndex& k) {
    return std::any_of(map.begin(), map.end(), [&](const auto& e) { return e.first == k; });
  };
  for (size_t i = 0; i < frames_.size();) {
    if (!inMap(frames_[i].first)) {
      CGRframe* f = frames_[i].second;
      // Erasing moves the next entry into position i, so i does not advance: with A, B, C and B
      // dropped at 1, C is examined at 1 next.
      frames_.erase(frames_.begin() + static_cast<std::ptrdiff_t>(i));
      delete f;
    } else {
      ++i;
    }
  }
  bool orientationChanged = false;
  int result = 1;
  for (const auto& [key, rects] : map) {
    if (CGRframe* f = FindFrame(key)) {
      // An existing frame keeps its orientation when the host gives no usable answer; a new one
      // starts at 0.
      const int o = queryOrientation(key, f->Orientation());
      if (o != f->Orientation()) orientationChanged = true;
      f->SetRects(rects.display, rects.image, o);
      continue;
    }
    auto* f = new (std::nothrow) CGRframe(this);
    if (!f) {
      result = 0;
      continue;
    }
    f->Init(rects.display, rects.image, key, queryOrientation(key, 0));
    frames_.emplace_back(key, f);
    // A new frame receives the existing annotations in list order.
    for (CGRcore* c : models_)
      if (CGRui* ui = c->GetUi(f)) f->AddUi(ui, false);
  }
  // Sent only after every frame has its new orientation, so no annotation recalculates against a
  // mix of old and new.
  if (orientationChanged) NotifyAll(GR_NOTIFY_GEOMETRY);
  for (CGRcore* c : models_)
    for (auto& [k, ui] : c->Uis())
      if (ui) ui->RebuildFromModel(1);
  return result;
}

// Copies the annotations of other that belong to key, filing them under alternativeKey when given.
// The other manager must not be this one, whose contents are destroyed before copying starts. No
// frames are made here; a later SyncFrames creates them and fills them from models_.
void CGRmanager::InitFrom(CGRmanager* other, const GRframeIndex& key, QnWnd* view, const GRframeIndex* alternativeKey) {
  // What this manager held goes first.
  setActiveFrame(nullptr);
  {
    auto frames = std::move(frames_);
    frames_.clear();
    for (auto& [k, f] : frames) delete f;
  }
  RemoveAllObjects(nullptr);
  flags_ = other->flags_;
  imageWidth_ = other->imageWidth_;
  imageHeight_ = other->imageHeight_;
  tool_ = other->tool_;
  if (view)
    Attach(view, imageWidth_, imageHeight_);
  else
    Attach(other->View(), imageWidth_, imageHeight_);
  frameKeys_ = {key};
  const GRframeIndexList list{alternativeKey ? *alternativeKey : key};
  for (CGRcore* src : other->models_) {
    if (!src->BelongsTo(key)) continue;
    CGRcore* c = NewObject(src->GetType());
    if (!c) continue;
    if (!c->Init(GRnextObjectId(), this, 0, 0, list.front(), list) || !c->CopyFrom(src)) {
      delete c;
      continue;
    }
    c->SyncFrames(list, true);
    models_.push_back(c);
  }
}

// Without an active frame the state is 0, the same as GR_IDLE, so the state alone does not show
// whether a frame is active.
int CGRmanager::GetActiveFrameState() const { return activeFrame_ ? activeFrame_->State() : 0; }
int CGRmanager::GetActiveFrameOrientation() const { return activeFrame_ ? activeFrame_->Orientation() : 0; }
GRframeIndex CGRmanager::GetActiveFrameKey() const {
  if (activeFrame_) return activeFrame_->Key();
  GRframeIndex k;
  k.SetZero();
  return k;
}
