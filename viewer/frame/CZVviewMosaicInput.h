// The mosaic view as the user drives it: mouse buttons, wheel and keys through the mouse actions, the
// temporary display modes, frame stepping with the loop modes, cine, the annotation tools, the
// magnifier, and the synchronisation events it sends and applies.
#pragma once

#include <QPointer>

#include <memory>
#include <vector>

#include "CZVviewMosaic.h"
#include "QnUIcommandIds.h"
#include "ZVdispModeFactory.h"
#include "ZVsynchro.h"

class CGRmanager;
class CMagnifierView;
class MouseActions;

// The order-navigation record the bar and the view exchange.
class CZVorderNavCmdUI;

class DCODpresentationState;

class CZVviewMosaicInput : public CZVviewMosaic, public ZVdisplayModeHost, public ZVsynchroTarget {
 public:
  CZVviewMosaicInput();
  ~CZVviewMosaicInput() override;

  // The mouse bindings (the main frame's, else a default set of the view's own).
  MouseActions& mouse() const;
  void SetMouseActions(MouseActions* m) { mouse_ = m; }
  CGRmanager* annotations() const { return annotations_.get(); }
  ZVtemporaryDisplayMode* displayMode() const { return mode_.get(); }
  bool IsSpecialDisplay() const;  // the magnifier is open
  CMagnifierView* magnifier() const;

  // 1 when handled.
  int DispatchMouseAction(uint8_t code, QnPoint pt);
  bool StartDynamicWL(uint8_t code);
  bool OnWheel(uint8_t code, int notches);

  // (list, element) after `delta` steps under the loop mode; 0 when nothing moves, 2 when the step
  // leaves for another series window (the caller moves there).
  static int ComputeStep(const CSdc& order, int delta, int loopMode, int* list, int* element);
  // The step commands with their synchronisation.
  bool StepCommand(uint32_t id, bool synchronise = true);
  void AnnounceTileLayout() override;
  bool StepImages(int delta, bool wrap) override;
  bool StepToStart(bool last);

  // Cine: the state (0 stopped, 1 playing, 2 paused) and its commands.
  void OnCineCommand(uint32_t id, bool synchronise = true);
  void CineNextFrame() override;
  void CineStep(bool forward);
  void StopWork() override;

  void SetZoomMode(int mode, bool synchronise = true);
  // Zooms the active frame by 1.25 per step (negative: out), within the zoom limits.
  void ZoomStep(int steps);
  void Orientation(uint32_t id, bool synchronise = true);
  void SetInterpolation(int value, bool synchronise = true);
  void ToggleMagnifier();
  // The annotation tools (ID_GRAPHICTOOLS): switching them off removes every annotation of the view.
  bool AnnotationToolsActive() const;
  void SetAnnotationToolsActive(bool on);
  // An event of the kind from this view, for the caller to fill and fire.
  CSynchroBase* CreateSynchro(ZVsynchroKind kind, int scope);

  // The display-mode host.
  CIrc* ModeIrc(QnPoint p) override;
  void ModeRedraw(CIrc* irc, const QnRect& square, bool erase = true) override;
  int ModeFramePosition() const override;
  int ModeFrameCount() const override;
  void ModeShowFrom(int element) override;
  void ModeCommit(ZVsynchroKind kind, CIrc* irc) override;
  void ModeReleaseCapture() override;

  // Synchronisation.
  Identity SynchroIdentity() const override;
  void SetSynchroIdentity(const Identity& id) {
    identity_ = id;
    ownIdentity_ = true;
  }
  void OnSynchroCommand(const CSynchroBase& e) override;

  // Keys and commands of the view.
  // F2 to F12: the window level of that key for the image's modality (else the default set) on the
  // active frame, announced as a window-level change; false when there is none.
  bool ApplyShortcutPreset(int number);
  // Space: the window level of the running stack mode's frame, else of the active frame, into the
  // frame's tag parameters (set, width and centre); false without a frame.
  bool ApplyWindowLevelToTags();
  // Reverses the direction of the secondary sort key (else of the primary), keeping the position.
  void InvertStack(bool synchronise = true);
  void ShareDisplayByFrame();
  void ShareContrastByFrame();
  // The "pick max and set window level" action at a point of the DIB: nothing in this view.
  virtual void PickPoint(QnPoint dibPoint) {}

  // The navigation state for the order bar, and its answer.
  void FillOrderNav(CZVorderNavCmdUI* ui) const;
  void ApplyOrderNav(const CZVorderNavCmdUI& ui);

  // Presentation states (ZVviewStates.cpp): applies a state (null: none) to the active context and to
  // every context whose frame has the same state filed (or, for none, holds the active one's); 1 when
  // a context changed.
  int ApplyPresentationStateToView(DCODpresentationState* state);
  // The graphic and text objects the context's state holds for its frame, as annotations of the view
  // (replacing those an earlier state made for that frame); the count made.
  int ShowStateGraphics(CIrc* irc);

 protected:
  void OnLButtonDown(uint32_t flags, QnPoint pt) override;
  void OnLButtonUp(uint32_t flags, QnPoint pt) override;
  void OnLButtonDblClk(uint32_t flags, QnPoint pt) override;
  void OnMButtonDown(uint32_t flags, QnPoint pt) override;
  void OnMButtonUp(uint32_t flags, QnPoint pt) override;
  void OnRButtonDown(uint32_t flags, QnPoint pt) override;
  void OnRButtonUp(uint32_t flags, QnPoint pt) override;
  void OnMouseMove(uint32_t flags, QnPoint pt) override;
  bool OnMouseWheel(uint32_t flags, int16_t zDelta, QnPoint screenPt) override;
  void OnKeyDown(uint32_t vk, uint32_t repeat, uint32_t flags) override;
  void OnSysKeyDown(uint32_t vk, uint32_t repeat, uint32_t flags) override;
  void OnSize(uint32_t type, int cx, int cy) override;
  void DrawTiles(QPainter& p, const QRect& update, bool overlays) override;
  LRESULT windowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) override;
  // The view's popup menu (the cine menu of the main frame while cine plays).
  void OnContextMenu(QWidget* wnd, QPoint screenPt) override;
  // The platform's menu request that follows a right press is left out: the release opens the menu
  // when no drag mode started. The keyboard's request opens it at once.
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  void buttonDown(uint32_t flags, QnPoint pt, bool doubleClick, int button);
  void buttonUp(uint32_t flags, QnPoint pt, int button);
  void armModeTimer(const char* kind, int action);
  void onModeTimer(uintptr_t id);
  void killModeTimer();
  void mouseUpAction(uint8_t code, QnPoint pt);
  void leftButtonCommand(uint32_t id, int action);
  void syncAnnotationFrames();
  void installViewCommands();  // ZVviewCommands.cpp
  void applyMosaicRecord(const ZVmosaicRecord& r);
  void pseudoColour(int index, bool synchronise);
  // The synchronisation's side of the view's display notices: the user's changes go to the peers.
  void shareDisplayChange(const ZVdisplayNotice& n);
  QnPoint dibPoint(QnPoint client) const { return QnPoint{client.x - origin_.x, client.y - origin_.y}; }

  MouseActions* mouse_ = nullptr;
  std::unique_ptr<MouseActions> ownMouse_;
  std::unique_ptr<ZVtemporaryDisplayMode> mode_;
  ZVdispModeFactory factory_;
  uintptr_t modeTimer_ = 0;
  std::unique_ptr<CGRmanager> annotations_;
  QPointer<QWidget> magnifier_;
  ZVdisplayNotifier::Subscription synchro_;
  Identity identity_;
  bool ownIdentity_ = false;
  bool rightDown_ = false;
  bool annotationPress_ = false;  // the left press went to the annotations
  // A press of the drag action: the tile's drag starts once the pointer has moved far enough.
  bool dragPending_ = false;
  QnPoint dragFrom_{0, 0};
  QnPoint lastMouse_{0, 0};
  QnPoint pressPoint_{0, 0};
  static bool s_shuffle;
};
