// The annotation manager of one series view: every annotation of the view, one annotation frame per
// displayed frame, the current tool and the pending measurement. It takes the view's mouse and
// keyboard events, runs the edit commands and reports changes to the view with the registered message
// "WM_GREXTGRAPHICSCHANGED" (wParam GRchange, lParam the annotation).
#pragma once

#include <QPointer>

#include <list>
#include <vector>

#include "GRframe.h"
#include "GRshapes.h"

class QnWnd;
class QWidget;

// Cursor resources: the creation pen and the special handle.
constexpr int GR_CURSOR_CREATE = 12000, GR_CURSOR_SPECIAL = 12001;

// The id of "WM_GREXTGRAPHICSCHANGED".
uint32_t GRgraphicsChangedMessage();

// Process-wide state of the library.
void GRsetSelectionDisabled(bool on);
bool GRisSelectionDisabled();
void GRsetCreateObjectForAllImages(bool on);
bool GRgetCreateObjectForAllImages();
void GRsetSingleShotTool(bool on);
bool GRgetSingleShotTool();
void GRclearClipboard();
const std::vector<CGRcore*>& GRclipboard();
// The number of measurement kinds; tool codes 18 .. 18 + count - 1 are measurement tools.
void GRsetMeasurementKindCount(int count);
int GRgetMeasurementKindCount();
bool GRisMeasurementTool(int code);
// Reads "CreateObjectForAllImages" under "Software\TAVELIN\QnZV\GR"; a failed read keeps the flag.
void GRloadSettings();
void GRsaveSettings();
// Library start-up: the handle tools and the settings. Returns 1.
int GRinitialize(void* resourceLibrary = nullptr);
// The handle pen and brush.
const QnPen& GRhandlePen();
const QnBrush& GRhandleBrush();

// The two rectangles of a displayed frame: where it is shown, and its image rectangle.
struct GRframeRects {
  QnRect display;
  QnRect image;
};
using GRframeRectMap = std::vector<std::pair<GRframeIndex, GRframeRects>>;

class CGRmanager {
 public:
  CGRmanager();
  virtual ~CGRmanager();
  CGRmanager(const CGRmanager&) = delete;
  CGRmanager& operator=(const CGRmanager&) = delete;

  virtual CGRcore* NewObject(int type);
  // Copies `in` into `out`; on any failure `out` is emptied (copies deleted) and false returned.
  virtual bool CopyObjects(const std::vector<CGRcore*>& in, std::vector<CGRcore*>* out);
  virtual int RotateSelection(int type);
  virtual int FlipSelection(int type);
  virtual int OnRButtonDown(QnWnd* w, unsigned flags, int x, int y);
  virtual int OnRButtonUp(QnWnd* w, unsigned flags, int x, int y);
  virtual int OnLButtonDown(QnWnd* w, unsigned flags, int x, int y);
  virtual int ActivateFrameAt(QnWnd* w, int x, int y);
  virtual int OnLButtonUp(QnWnd* w, unsigned flags, int x, int y);
  virtual int OnLButtonDblClk(QnWnd* w, unsigned flags, int x, int y);
  virtual int OnMouseMove(QnWnd* w, unsigned flags, int x, int y);
  virtual bool Escape(QnWnd* w);
  // Sets the view's cursor for the point (client coordinates); false when there is none to set.
  virtual bool SetCursor(QnWnd* w, int x, int y);
  virtual bool Delete(QnWnd* w);

  void Attach(QnWnd* view, int width, int height);
  void SetTool(int code, bool toggle);
  int GetTool() const { return tool_; }
  void SetMeasurementTool(int code, CGRcoreListener* m, bool allFrames);
  void ReleaseMeasurement(bool free);
  int GetPendingMeasureType() const;
  CGRcoreListener* GetPending() const { return pending_; }
  // A ready annotation of a type for frames at an image point. `fromPresentationState` marks it (never
  // hit); null when it cannot be made.
  CGRcore* CreateObject(int type, const GRframeIndexList& keys, bool spanAll, bool fromPresentationState,
                        double x, double y);
  void RemoveObject(CGRcore* c);
  void RemoveAllObjects(QnWnd* w = nullptr);
  void SelectObject(CGRcore* c);
  void NotifyAll(int code);
  int CountObjectsOfMeasureType(int t) const;
  void GetSelectedObjects(std::vector<CGRcore*>* out) const;
  bool GetObjects(std::vector<CGRcore*>* out) const;
  const std::list<CGRcore*>& Objects() const { return models_; }
  void GetFrameKeyList(GRframeIndexList* out) const { *out = frameKeys_; }
  void SetFrameKeys(const GRframeIndexList& keys);
  void SetSelectionFrameScope(bool activeOnly);
  int Group();
  int Ungroup();
  int Copy();
  // Pastes the copy buffer into the active frame (copies of the buffer, selected).
  int Paste();
  void BringToFront();
  void SendToBack();
  void ApplyColor();
  void ApplyWidth();
  void ApplyTextSize();
  void ApplyArrowOrientation();
  void Draw(QnDC* dc, const QnRect& clip);
  int SyncFrames(const GRframeRectMap& map);
  void InitFrom(CGRmanager* other, const GRframeIndex& key, QnWnd* view, const GRframeIndex* alternativeKey);
  int GetActiveFrameState() const;
  int GetActiveFrameOrientation() const;
  GRframeIndex GetActiveFrameKey() const;
  CGRframe* GetActiveFrame() const { return activeFrame_; }
  CGRframe* FindFrame(const GRframeIndex& key) const;
  const std::vector<std::pair<GRframeIndex, CGRframe*>>& Frames() const { return frames_; }
  // Adds the annotation's interaction objects to every frame (appended, selected only in `selectIn`).
  void AddToAllFrames(CGRcore* c, CGRframe* selectIn);

  // Creation on a click inside a frame (the frame calls it while a tool is set): the interaction
  // object for that frame, or null when nothing was made.
  CGRui* CreateAt(CGRframe* frame, QnPoint p);
  // The change message to the view (only while the view exists).
  void SendChanged(int wParam, CGRcore* c);
  void InvalidateRect(const QnRect& r);
  QnWnd* View() const;
  QWidget* ViewWidget() const;
  bool SeveralFrames() const { return severalFrames_; }
  void SetSeveralFrames(bool on) { severalFrames_ = on; }
  int PenWidth() const { return penWidth_; }
  void SetPenWidth(int w) { penWidth_ = w; }
  // Takes an annotation into the list (ungrouping) or out of it (grouping) without deleting it.
  void AppendModel(CGRcore* c) { models_.push_back(c); }
  bool UnlinkModel(CGRcore* c);

 private:
  void setActiveFrame(CGRframe* f);
  CGRframe* frameAt(int x, int y) const;
  bool viewHasCapture() const;
  template <class Fn>
  int dispatch(int x, int y, bool activate, Fn fn);
  // The annotations selected in the active frame.
  std::vector<CGRcore*> selectedModels() const;
  bool isAlive(CGRcore* c) const;

  int flags_ = 0;  // bit 1: the pending measurement spans all frames
  QnWnd* view_ = nullptr;
  QPointer<QObject> viewObject_;
  std::list<CGRcore*> models_;
  CGRframe* activeFrame_ = nullptr;
  GRframeIndexList frameKeys_;
  std::vector<std::pair<GRframeIndex, CGRframe*>> frames_;
  int tool_ = 0;
  int penWidth_ = 0;
  int imageWidth_ = 0, imageHeight_ = 0;
  CGRcoreListener* pending_ = nullptr;
  bool severalFrames_ = true;
};
