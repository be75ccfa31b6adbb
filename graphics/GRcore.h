// The annotation model base: an annotation in image coordinates, the frames it belongs to with one
// interaction object per frame, its listener, rotation, flipping, copying and the attributes new
// annotations take. The shapes derive from CGRcore (GRshapes.h).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "BAtree.h"
#include "GRframeIndex.h"
#include "GRtypes.h"

class CGRcore;
class CGRui;
class CGRframe;
class CGRmanager;

// Notification codes passed to CGRcore::Notify and on to the listener.
enum GRnotify : int {
  GR_NOTIFY_OFFSET = 0,        // geometry changed: offset, a point shape's set-point, first after a turn
  GR_NOTIFY_GEOMETRY = 1,      // geometry changed: set-point, scale, rescale
  GR_NOTIFY_SELECTED = 2,
  GR_NOTIFY_DESELECTED = 3,
  GR_NOTIFY_CLICKED_AGAIN = 4,
  GR_NOTIFY_ATTRIBUTE = 5,     // colour, width, arrow head or text; also tells the view
  GR_NOTIFY_IMAGE = 6,         // the frame's image or pixel spacing changed
  GR_NOTIFY_MOVED = 7,         // moved by a drag, rotated or flipped
  GR_NOTIFY_RESHAPED = 8,      // a handle drag reshaped it
  GR_NOTIFY_SPECIAL_DRAG = 9,  // a drag in the special handle state ended
  GR_NOTIFY_CREATED = 10,      // the creation gesture ended
  GR_NOTIFY_FRAMES = 11,       // its set of frames was re-synchronised
};

// wParam values of the message "WM_GREXTGRAPHICSCHANGED" (lParam: the annotation).
enum GRchange : int { GR_CHANGE_CREATED = 1, GR_CHANGE_MODIFIED = 2, GR_CHANGE_REMOVED = 3 };

// What measurements and captions implement to follow an annotation. The manager owns nothing of it
// until the listener is set on an annotation; from then on the listener lives as long as it wants
// (a measurement deletes itself in OnDestroy).
class CGRcoreListener {
 public:
  virtual ~CGRcoreListener() = default;
  virtual int GetKind() const { return 17; }
  virtual void OnChange(CGRcore* core, int code) {}
  // The points of an annotation being drawn changed. A polyline sends no notices until its creation
  // ends, so a listener that shows a value of the shape follows the drawing through this.
  virtual void OnCreationProgress(CGRcore* core) {}
  virtual void OnDestroy(CGRcore* core) {}
  // A pending measurement is bound to the annotation just created for it.
  virtual void OnCreate(CGRcore* core) {}
  void Attach(CGRcore* core) { OnCreate(core); }
  // The pending measurement is dropped because the tool changed.
  virtual void Cancel() {}
  // Frees the listener.
  virtual void Delete() { delete this; }
  virtual void SetTextSize(int size) {}
  // The measurement kind; 0 for a caption.
  virtual int GetType() const { return 0; }
  int GetMeasureType() const { return GetType(); }
  // The annotation type (1..14) a measurement tool draws; 0 when the listener asks for none.
  virtual int GetShapeType() const { return 0; }
};

// The shared reference count of counted objects (the rendering blocks hand theirs around through it):
// one more reference, answering the new count; 0 for a null object.
inline int32_t GRaddRef(BArefCounted* object) { return object ? object->retain() : 0; }

// Process-wide attributes that new annotations take.
GRcolor GRgetCurrentColor();
void GRsetCurrentColor(GRcolor c);
int GRgetCurrentWidthIndex();
void GRsetCurrentWidthIndex(int index);  // clamped to 0..2
int GRgetCurrentTextSizeIndex();
void GRsetCurrentTextSizeIndex(int index);  // clamped to 0..2
int GRgetCurrentArrowOrientation();
void GRsetCurrentArrowOrientation(int o);
int GRgetWidthTableEntry(int index);  // index clamped to 0..2
void GRsetWidthTableEntry(int index, int width);
int GRgetSizeTableEntry(int index);
void GRsetSizeTableEntry(int index, int points);
int GRcurrentWidth();     // the width table at the current index
int GRcurrentTextSize();  // the size table at the current index
// The next annotation id (the first is 1).
int GRnextObjectId();
// The screen's vertical resolution (dots per inch) the text heights are computed with.
int GRscreenLogPixelsY();
void GRsetScreenLogPixelsY(int dpi);
// The classic MulDiv: a * b / c rounded to the nearest integer; -1 when c is 0.
int GRmulDiv(int a, int b, int c);

class CGRcore {
 public:
  using UiMap = std::vector<std::pair<GRframeIndex, CGRui*>>;

  explicit CGRcore(GRcolor color = 0x000000FF);
  virtual ~CGRcore();
  CGRcore(const CGRcore&) = delete;
  CGRcore& operator=(const CGRcore&) = delete;

  // Makes the interaction object of this shape for a frame; null in the base.
  virtual CGRui* CreateUi(CGRframe* frame);
  virtual void ApplyAttributes(CGRui* ui, bool redraw);
  virtual int Notify(int code);
  virtual void RotateAbout(int type, double cx, double cy) {}
  virtual void FlipAbout(int type, double c) {}
  // Bounding box of the points; false (nothing written) when there is none.
  virtual bool GetBounds(GRpt* min, GRpt* max) const { return false; }
  virtual int Rotate(int type);
  virtual int Flip(int type);
  virtual bool CopyFrom(const CGRcore* other);
  virtual int GetType() const { return 0; }
  // Refused (false) without at least one frame: an annotation always belongs to a frame.
  virtual bool Init(int id, CGRmanager* manager, double x, double y, const GRframeIndex& key,
                    const GRframeIndexList& frames);
  virtual bool GetAnchor(GRpt* point) const { return false; }
  virtual bool IsSharedAcrossFrames() const;
  virtual bool GetRegion(GRregion* out, int* flag) const;
  virtual void DeleteUi(CGRui* ui);
  virtual void DeleteUiOfFrame(const GRframeIndex& key);
  virtual CGRui* GetUi(CGRframe* frame);
  virtual int SyncFrames(const GRframeIndexList& keys, bool force);
  virtual void GetFrameKeys(GRframeIndexList* out) const;
  virtual bool SetAllFrames(bool on);
  virtual void SetColor(GRcolor c);
  virtual void SetLineWidth(int w) {}
  virtual void SetTextSize(int size);
  virtual void SetArrowOrientation(int o) {}
  virtual void SetPoint(int index, GRpt p) { Notify(GR_NOTIFY_GEOMETRY); }
  virtual void Offset(GRpt delta) { Notify(GR_NOTIFY_OFFSET); }
  virtual void Scale(GRpt origin, double sx, double sy) { Notify(GR_NOTIFY_GEOMETRY); }
  virtual void Rescale(GRpt origin, GRpt from, GRpt to) { Notify(GR_NOTIFY_GEOMETRY); }
  virtual bool AddPoint(GRpt p) { return false; }
  virtual int GetPointCount() const { return 0; }
  virtual void GetPoint(int index, GRpt* point, int32_t* imageSize) const {}

  int GetId() const { return id_; }
  const GRframeIndex& GetKey() const { return key_; }
  CGRmanager* GetManager() const { return manager_; }
  void SetManager(CGRmanager* m) { manager_ = m; }
  const GRlogPen& GetPen() const { return pen_; }
  const GRlogBrush& GetBrush() const { return brush_; }
  GRcolor GetColor() const { return pen_.color; }
  uint8_t GetFlags() const { return flags_; }
  bool IsVisible() const { return flags_ & 1; }
  void SetVisible(bool on) { setFlag(1, on); }
  bool IsFromPresentationState() const { return flags_ & 2; }
  void SetFromPresentationState(bool on) { setFlag(2, on); }
  // Flag bit 2 while the manager lets annotations span frames.
  bool SpansAllFrames() const;
  bool AllFramesFlag() const { return flags_ & 4; }
  CGRcoreListener* GetListener() const { return listener_; }
  void SetListener(CGRcoreListener* l) { listener_ = l; }
  void ClearListener() { listener_ = nullptr; }

  void RefreshOtherUis(CGRui* except);
  void ApplyAttributesToOthers(CGRui* except, bool redraw);
  void InvalidateUis();
  void DeleteAllUis(bool removeEntries);
  // The image (width, height) of the first frame entry; false (0, 0) without one.
  bool GetImageSize(int32_t* size) const;
  void RemoveFromManager();
  const UiMap& Uis() const { return uis_; }
  bool BelongsTo(const GRframeIndex& key) const;
  // Gives an annotation made outside Init (a copied group member) its key and frames.
  void BindFrames(const GRframeIndex& key, const GRframeIndexList& keys) {
    key_ = key;
    SyncFrames(keys, true);
  }
  // Clamps a point into [0, width] x [0, height] of the image.
  GRpt ClampToImage(GRpt p) const;

 protected:
  void setFlag(uint8_t bit, bool on) { flags_ = on ? (flags_ | bit) : (flags_ & ~bit); }
  // Sends the change message to the manager's view.
  void tellView(int wParam);
  // Rebuilds every interaction object from the model.
  void rebuildUis();
  UiMap::iterator findEntry(const GRframeIndex& key);

  int id_ = 0;
  GRframeIndex key_;
  UiMap uis_;
  GRlogPen pen_;
  GRlogBrush brush_;
  uint8_t flags_ = 5;
  CGRcoreListener* listener_ = nullptr;
  CGRmanager* manager_ = nullptr;
};
