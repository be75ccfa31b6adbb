/*
 * Turns mouse, wheel, key, command and timer input on the tiled view into window level, zoom,
 * stepping, cine and annotation work. A button press is offered in turn to the tag boxes, the
 * annotations and the configured mouse actions; drags start later from a timer as a display mode,
 * which calls back through the Mode methods. Stepping ends in FillTiles with a (list, element)
 * position, followed by a refresh and a display notice. Notices marked share become
 * synchronisation events for other views, while events that arrive are replayed without sharing so
 * that they do not echo.
 */
#include "CZVviewMosaicInput.h"
#include "ZVviewerSettings.h"
#include "ZVviewBarUpdates.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "CDIBlayout.h"
#include "COleIrcDataSource.h"
#include "CMagnifierView.h"
#include "CQnMainFrame.h"
#include "CSeriesDoc.h"
#include "CZVorderNav.h"
#include "CZVpopupMenuView.h"
#include "GRmanager.h"
#include "QnUser.h"
#include "ZVframe.h"
#include "ZVirc.h"
#include "ZVmouseActions.h"
#include "ZVregisteredMessages.h"
#include "ZVviewerItems.h"
#include "ZVwindowLevel.h"
#include "ZVwindowLevelShortcuts.h"
#include "ZVmesRoi.h"

bool CZVviewMosaicInput::s_shuffle = false;

namespace {
// Added to a mode id to form its timer id and taken off again in onModeTimer, so mode 3 waits on
// timer 23 and the timer id alone tells which mode to create.
constexpr int kModeTimerBase = 20;
}

CZVviewMosaicInput::CZVviewMosaicInput() : factory_(this) {
  // Registered before any input can arrive: armModeTimer looks a mode up by its name and does
  // nothing when the id is 0.
  ZVdispModeFactory::RegisterSystemModes();
  for (uint32_t id : {ID_FORWARD, ID_BACKWARD, ID_PAGEFORWARD, ID_PAGEBACKWARD})
    onCommand(id, [this, id] { StepCommand(id); });
  for (uint32_t id : {ID_CINELOOP_INCR_SPEED, ID_CINELOOP_DECR_SPEED, ID_CINELOOP_PAUSE, ID_CINELOOP_STOP, ID_CINESHUFFLE})
    onCommand(id, [this, id] { OnCineCommand(id); });
  for (uint32_t id : {ID_FLIP_HORIZONTAL, ID_FLIP_VERTICAL, ID_ROTATE_90, ID_ROTATE_270, ID_FLIP_ROTATE_RESET})
    onCommand(id, [this, id] { Orientation(id); });
  onCommand(ID_ZV_FIT_ORIGINAL, [this] { SetZoomMode(0); });
  onCommand(ID_ZV_FIT_AUTO, [this] { SetZoomMode(2); });
  onCommand(ID_ZV_FIT_ZOOM, [this] { SetZoomMode(1); });
  onCommand(ID_MAGNIFIER, [this] { ToggleMagnifier(); });
  onCommand(ID_GREY_PALETTE, [this] { pseudoColour(0, true); });
  onCommand(ID_LBUTTON_DWL, [this] { leftButtonCommand(ID_LBUTTON_DWL, ZV_MA_DYNAMIC_WL); });
  onCommand(ID_LBUTTON_STACK, [this] { leftButtonCommand(ID_LBUTTON_STACK, ZV_MA_STACK); });
  onCommand(ID_LBUTTON_ROAM, [this] { leftButtonCommand(ID_LBUTTON_ROAM, ZV_MA_ROAMING); });
  onCommand(ID_LBUTTON_ZOOM, [this] { leftButtonCommand(ID_LBUTTON_ZOOM, ZV_MA_ZOOM); });
  onCommand(ID_LBUTTON_DRAG, [this] { leftButtonCommand(ID_LBUTTON_DRAG, ZV_MA_DRAG_DROP); });
  onCommand(ID_INTERPOLATION, [this] {
    CInterpolationDialog d(this);
    if (CIrc* a = GetActiveIrc()) d.code = a->GetInterpolation();
    // The dialog opens on the active context's own code, and only a result of 1 applies the
    // choice; any other result leaves the interpolation alone.
    if (d.DoModal() == 1) SetInterpolation(d.code);
  });
  onCommand(ID_INVERT_STACK, [this] { InvertStack(); });
  // The same limit as in InvertStack, which does nothing for a secondary key above 5.
  onUpdate(ID_INVERT_STACK, [this](QnCmdUI* ui) { ui->Enable(order_ && order_->GetSecondaryKey() <= 5); });
  onCommand(ID_DISP_BY_FRAME, [this] { ShareDisplayByFrame(); });
  onCommand(ID_CNT_BY_FRAME, [this] { ShareContrastByFrame(); });
  for (uint32_t id : {ID_DISP_BY_FRAME, ID_CNT_BY_FRAME})
    onUpdate(id, [this, id](QnCmdUI* ui) {
      const uint8_t bit = id == ID_DISP_BY_FRAME ? CSdc::ShareDisplayFlag : CSdc::ShareWindowLevelFlag;
      ui->Enable(order_ && !IsCinePlaying() && !IsSpecialDisplay());
      ui->SetCheck(order_ && (order_->Flags() & bit) ? 1 : 0);
    });
  onCommand(ID_MESROIMAXAVG, [this] {
    // Exactly one selected annotation of the active frame takes the label; anything else beeps.
    std::vector<CGRcore*> selected;
    // Without an active frame the list stays empty, so that case ends in the beep as well.
    if (annotations_ && annotations_->GetActiveFrame()) annotations_->GetSelectedObjects(&selected);
    if (selected.size() != 1) QnMessageBeep();
    else ZVstartRoiMaxAvg(annotations_.get(), GetActiveIrc());  // beeps itself when refused
  });
  // Masking is an empty hook: its buttons stay greyed rather than doing nothing when pressed.
  onCommand(ID_MASKING_AND, [] {});
  onCommand(ID_MASKING_NAND, [] {});
  for (uint32_t id : {ID_MASKING_AND, ID_MASKING_NAND}) onUpdate(id, [](QnCmdUI* ui) { ui->Enable(false); });
  onUpdate(ID_ORDER_NAVIGATE, [this](QnCmdUI* ui) {
    // The order bar passes its own kind of update object, which takes positions and counts as
    // well; a plain button or menu item gets just the enabled state.
    if (auto* nav = ui->as<CZVorderNavCmdUI>()) FillOrderNav(nav);
    else ui->Enable(order_ && !IsCinePlaying() && !IsSpecialDisplay());
  });
  ZVviewBarUpdates::Install(this);
  // A method can share a change by setting share in its notice; shareDisplayChange then picks the
  // event kind and scope in one place.
  synchro_ = DisplayNotices().Subscribe([this](const ZVdisplayNotice& n) { shareDisplayChange(n); });
  annotations_ = std::make_unique<CGRmanager>();
  installViewCommands();
  // Without tracking, Qt reports moves only while a button is down, and a shape drawn by clicks
  // has to follow the pointer between them.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
}

CZVviewMosaicInput::~CZVviewMosaicInput() {
  killModeTimer();
  // The main frame got this view's pointer from CineAdd, so the view has to be taken off there
  // before it goes. Passing false keeps the cines of the peers running when just this window
  // closes.
  if (cineState_ != 0) OnCineCommand(ID_CINELOOP_STOP, false);
  mode_.reset();
  delete magnifier_.data();
}

// The bindings come from mouse_ if set, else from the main frame, else from a set of its own that
// is created on first use. The cast allows that late creation in a const method; callers always
// get a valid object.
MouseActions& CZVviewMosaicInput::mouse() const {
  if (mouse_) return *mouse_;
  if (CQnMainFrame* f = CQnMainFrame::instance()) return f->mouseActions();
  auto* self = const_cast<CZVviewMosaicInput*>(this);
  if (!self->ownMouse_) self->ownMouse_ = std::make_unique<MouseActions>();
  return *self->ownMouse_;
}

// A magnifier that exists but is hidden does not count. While it shows, wheel stepping, the
// by-frame switches and the stack, roaming and zoom drags are refused.
bool CZVviewMosaicInput::IsSpecialDisplay() const { return !magnifier_.isNull() && magnifier_->isVisible(); }
CMagnifierView* CZVviewMosaicInput::magnifier() const { return dynamic_cast<CMagnifierView*>(magnifier_.data()); }

// ---- mouse

void CZVviewMosaicInput::buttonDown(uint32_t flags, QnPoint pt, bool doubleClick, int button) {
  if (!doubleClick) killModeTimer();
  // pressPoint_ stays put to measure how far the pointer has gone, while lastMouse_ follows the
  // moves and gives a mode its starting point.
  lastMouse_ = pressPoint_ = pt;
  if (!layout_) return;
  const int tile = layout_->TileFromPoint(dibPoint(pt));
  // Tiles count from 1, so a lower result means that the point is on no tile and the press goes no
  // further.
  if (tile < 1) return;
  if (tile != layout_->GetActiveTile()) {
    // The pressed tile becomes active before any action is tried, since many of the actions below
    // work on the active context. Record kind 5 makes the peers activate the same tile number; a
    // press in the tile already active sends nothing.
    ActivateTile(tile);
    if (CSynchroBase* e = CreateSynchro(ZVsynchroKind::Mosaic, ZV_SCOPE_STUDY)) {
      ZVmosaicRecord r;
      r.kind = 5;
      r.activeTile = tile;
      e->SetMosaic(r);
      e->Fire();
    }
  }
  if (button == 2) {
    rightDown_ = true;
    // The flag of value 2 says that the release may still open the context menu; onModeTimer
    // clears it as soon as a mode starts.
    viewFlags_ |= 2;
  }
  // A click on a tile's tag box toggles the frame's tag and goes no further.
  if (button == 0 && !doubleClick && OnTagBoxClick(pt)) return;
  // A drawing tool, or a press on an annotation (select, move, reshape), goes to the annotations.
  if (button == 0 && annotations_ && (annotations_->GetTool() != 0 || !annotations_->Objects().empty())) {
    // Re-syncing ends what a frame is doing: not while a shape drawn by clicks is being created.
    CGRframe* busy = annotations_->GetActiveFrame();
    if (!busy || busy->State() == GR_IDLE) syncAnnotationFrames();
    const int taken = doubleClick ? annotations_->OnLButtonDblClk(this, flags, pt.x, pt.y)
                                  : annotations_->OnLButtonDown(this, flags, pt.x, pt.y);
    if (taken) {
      // Marks the whole press as the annotations' own, so that the moves and the release that
      // follow go to them even when no drawing tool is chosen.
      annotationPress_ = true;
      update();
      return;
    }
  }
  const uint8_t code = MouseActions::MakeCode(flags, doubleClick, false);
  // mouseUpAction runs here on the press, and only when no configured action has used it up.
  if (!DispatchMouseAction(code, pt)) mouseUpAction(code, pt);
}

void CZVviewMosaicInput::buttonUp(uint32_t flags, QnPoint pt, int button) {
  // A release before the timer fires cancels the waiting drag, which is why a quick click starts
  // no mode.
  killModeTimer();
  if (button == 0) dragPending_ = false;
  if (mode_ && mode_->IsActive()) {
    mode_->Move(pt);  // the mode ends at the release point
    mode_->Commit();
    if (button == 2) viewFlags_ &= ~2;
  } else if (button == 0 && annotations_ && (annotationPress_ || annotations_->GetTool() != 0)) {
    annotations_->OnLButtonUp(this, flags, pt.x, pt.y);
    update();
  }
  if (button == 0) annotationPress_ = false;
  if (button == 1) viewFlags_ |= 2;
  if (button == 2) {
    // The context menu opens only when no mode ran and no cine plays.
    const bool menu = (viewFlags_ & 2) && !IsCinePlaying() && rightDown_;
    // menu is worked out first because both flags are put back for the next press before the menu
    // opens. rightDown_ is set only by a press on a tile, so a release whose press began elsewhere
    // opens nothing.
    rightDown_ = false;
    viewFlags_ |= 2;
    if (menu) OnContextMenu(this, mapToGlobal(QPoint(pt.x, pt.y)));
  }
  // armModeTimer may have taken the capture. It is given back only if this view still holds it, so
  // that another window's capture is not broken.
  if (QnGetCapture() == this) QnReleaseCapture();
}

void CZVviewMosaicInput::OnContextMenu(QWidget*, QPoint at) {
  killModeTimer();
  CQnMainFrame* main = CQnMainFrame::instance();
  // buttonUp does not open a menu while a cine plays, so this branch serves the other ways in,
  // such as the context-menu key.
  if (IsCinePlaying()) {
    QnMenu* bar = main ? main->GetMenu() : nullptr;
    // The cine menu is found by position, the third submenu of the third main menu, so reordering
    // the main menu changes what pops up here.
    QnMenu* cine = bar && bar->GetSubMenu(2) ? bar->GetSubMenu(2)->GetSubMenu(2) : nullptr;
    if (cine) {
      const uint32_t id = cine->TrackPopupMenu(at, this);
      // An id of 0 means that nothing was chosen. A choice is sent as an ordinary command and so
      // takes the same path as the main menu.
      if (id) SendMessage(WM_COMMAND, id, 0);
    }
    return;
  }
  CZVpopupMenuView menu(this);
  menu.SetScreens(ScreenIndex(), main ? main->ScreenCount() : 1);
  menu.SetOption(true);
  menu.Show(at.x(), at.y());
}

void CZVviewMosaicInput::contextMenuEvent(QContextMenuEvent* e) {
  e->accept();
  // A right click is dealt with in buttonUp, which knows whether a drag has just ended; answering
  // the mouse event here too would open a second menu or one after a drag.
  if (e->reason() == QContextMenuEvent::Mouse) return;
  OnContextMenu(this, e->globalPos());
}

// The last argument numbers the buttons: 0 left, 1 middle, 2 right.
void CZVviewMosaicInput::OnLButtonDown(uint32_t f, QnPoint p) { buttonDown(f, p, false, 0); }
void CZVviewMosaicInput::OnLButtonUp(uint32_t f, QnPoint p) { buttonUp(f, p, 0); }
void CZVviewMosaicInput::OnLButtonDblClk(uint32_t f, QnPoint p) { buttonDown(f, p, true, 0); }
void CZVviewMosaicInput::OnMButtonDown(uint32_t f, QnPoint p) { buttonDown(f, p, false, 1); }
void CZVviewMosaicInput::OnMButtonUp(uint32_t f, QnPoint p) { buttonUp(f, p, 1); }
void CZVviewMosaicInput::OnRButtonDown(uint32_t f, QnPoint p) { buttonDown(f, p, false, 2); }
void CZVviewMosaicInput::OnRButtonUp(uint32_t f, QnPoint p) { buttonUp(f, p, 2); }

void CZVviewMosaicInput::OnMouseMove(uint32_t flags, QnPoint pt) {
  // A drag that leaves the press point starts its mode at once, from the press point, rather than
  // waiting for the double-click interval.
  if (modeTimer_ && (flags & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) &&
      std::abs(pt.x - pressPoint_.x) + std::abs(pt.y - pressPoint_.y) >= QApplication::startDragDistance()) {
    // onModeTimer begins the mode at lastMouse_, so that is set back to the press point for the
    // call. The Move further down then brings the mode to the present point, and no part of the
    // drag is lost.
    lastMouse_ = pressPoint_;
    onModeTimer(modeTimer_);
  }
  lastMouse_ = pt;
  // The distance is the sum of the horizontal and vertical offsets: with a drag distance of 10, a
  // move of 6 across and 4 down is enough.
  if (dragPending_) {
    if (!(flags & MK_LBUTTON)) {
      // The button is up although no release was seen here, so there is no longer anything to
      // drag.
      dragPending_ = false;
    } else if (std::abs(pt.x - dragFrom_.x) + std::abs(pt.y - dragFrom_.y) >= QApplication::startDragDistance()) {
      // The drag loop eats the release: the press ends here.
      dragPending_ = false;
      if (QnGetCapture() == this) QnReleaseCapture();
      COleIrcDataSource::StartDrag(this);
      return;
    }
  }
  if (mode_ && mode_->IsActive()) {
    // A mode whose Move returns false is finished with End, not with the Commit that a button
    // release gives it.
    if (!mode_->Move(pt)) mode_->End();
    return;
  }
  if (annotations_ && (annotationPress_ || annotations_->GetTool() != 0) &&
      annotations_->OnMouseMove(this, flags, pt.x, pt.y))
    return;
}

// Tries the bindings in a fixed order, so when one code matches several drags the earlier one
// wins: window level, drag out, stack, roaming, zoom. A result of 1 means that the press is used
// up; 0 lets buttonDown go on to mouseUpAction.
int CZVviewMosaicInput::DispatchMouseAction(uint8_t code, QnPoint pt) {
  MouseActions& m = mouse();
  const bool exact = MouseActions::Button(code) != 0;
  if (m.Matches(ZV_MA_DYNAMIC_WL, code, exact) && order_) {
    const bool sharedWl = order_->Flags() & 2;
    // During a cine the window level can be dragged only while the frames keep their own. A
    // refusal, or a context without a window level, does not end the search: the press is offered
    // to the actions below.
    if (!(IsCinePlaying() && sharedWl) && StartDynamicWL(code)) return 1;
  }
  // The left-button drag action: the active tile is dragged out once the pointer leaves the press point.
  if (MouseActions::Button(code) == 0 && m.Matches(ZV_MA_DRAG_DROP, code, exact) && GetActiveIrc()) {
    // Nothing is dragged yet. OnMouseMove starts the drag once the pointer is far enough away, and
    // the release clears the flag.
    dragPending_ = true;
    dragFrom_ = pt;
    return 1;
  }
  if (!IsCinePlaying() && !IsSpecialDisplay()) {
    // The comma gives 1 whatever armModeTimer does, so a press that matches one of these three is
    // not offered to a later action.
    if (m.Matches(ZV_MA_STACK, code, exact)) return armModeTimer("ZV_DISPMODE_STACK", ZV_MA_STACK), 1;
    if (m.Matches(ZV_MA_ROAMING, code, exact)) return armModeTimer("ZV_DISPMODE_ROAMING", ZV_MA_ROAMING), 1;
    if (m.Matches(ZV_MA_ZOOM, code, exact)) return armModeTimer("ZV_DISPMODE_ZOOM", ZV_MA_ZOOM), 1;
  }
  bool handled = false;
  if (code == m.Code(ZV_MA_TOGGLE_MOSAIC) && !IsCinePlaying() && !IsSpecialDisplay()) {
    QnWaitCursor wait;
    const int tile = layout_ ? layout_->TileFromPoint(dibPoint(pt)) : -1;
    if (tile >= 1) ActivateTile(tile);
    ToggleMosaicMode();
  }
  if (code == m.Code(ZV_MA_PICK_MAX_WL) && GetActiveIrc()) {
    PickPoint(dibPoint(pt));
    Refresh(false);
    handled = true;
  }
  if (code == m.Code(ZV_MA_PHOTOCOMPOSER)) handled = true;
  return handled ? 1 : 0;
}

bool CZVviewMosaicInput::StartDynamicWL(uint8_t) {
  CIrc* a = GetActiveIrc();
  if (!a || !a->GetWindowLevel()) return false;
  armModeTimer("ZV_DISPMODE_DWL", ZV_MA_DYNAMIC_WL);
  return true;
}

// Prepares a mode without starting it. The wait of a double-click interval leaves time for the
// second click; an action for which IsEnabled is false starts after 1 ms instead. A timer already
// armed or an unknown kind leaves everything as it is.
void CZVviewMosaicInput::armModeTimer(const char* kind, int action) {
  if (modeTimer_) return;
  const int id = ZVdispModeFactory::GetModeId(kind);
  if (!id) return;
  modeTimer_ = uintptr_t(id + kModeTimerBase);
  const int delay = mouse().IsEnabled(action) ? QApplication::doubleClickInterval() : 1;
  // Captured now rather than when the mode begins, so that moves and the release outside the
  // window reach this view during the wait too.
  QnSetCapture(this);
  SetTimer(modeTimer_, delay);
}

void CZVviewMosaicInput::killModeTimer() {
  if (modeTimer_) KillTimer(modeTimer_);
  modeTimer_ = 0;
}

void CZVviewMosaicInput::onModeTimer(uintptr_t id) {
  // Stopped first because one press starts one mode. The id was passed by value, so clearing
  // modeTimer_ does not lose it: timer 23 still creates mode 3.
  killModeTimer();
  // A mode left over from an earlier press gets its End before reset destroys it.
  if (mode_) mode_->End();
  mode_.reset(factory_.Create(int(id) - kModeTimerBase));
  if (!mode_) return;
  viewFlags_ &= ~2;  // a mode ran: the right button's release opens no menu
  if (auto* dwl = dynamic_cast<ZVdispModeDynamicWL*>(mode_.get()))
    dwl->SetShared(order_ && (order_->Flags() & 2));
  // Where the pointer was last seen: a mode starts where the button went down unless it moved since.
  mode_->Begin(lastMouse_);
  update();
}

void CZVviewMosaicInput::mouseUpAction(uint8_t code, QnPoint pt) {
  MouseActions& m = mouse();
  if (code == m.Code(ZV_MA_MAXIMIZE_VIEW)) {
    if (QWidget* w = window(); w && parentWidget()) {
      QWidget* frame = parentWidget();
      while (frame && !dynamic_cast<QnMDIChildFrame*>(frame)) frame = frame->parentWidget();
      if (frame) frame->isMaximized() ? frame->showNormal() : frame->showMaximized();
      (void)w;
    }
    Refresh(false);
  } else if (code == m.Code(ZV_MA_SELECT_FRAME)) {
    const int tile = layout_ ? layout_->TileFromPoint(dibPoint(pt)) : -1;
    if (tile >= 1) {
      ActivateTile(tile);
      tilesStale_ = true;
      Refresh(false);
    }
  }
}

void CZVviewMosaicInput::leftButtonCommand(uint32_t, int action) {
  MouseActions& m = mouse();
  // Choosing the action that is already forced lifts it again: -1 leaves the left button to its
  // configured bindings.
  m.SetForcedAction(m.ForcedAction() == action ? -1 : action);
}

bool CZVviewMosaicInput::OnMouseWheel(uint32_t flags, int16_t zDelta, QnPoint) {
  const uint8_t code = MouseActions::MakeCode(flags, false, true);
  // One notch is a delta of 120, so -240 gives -2. The division drops the remainder, and a delta
  // of 60 gives 0 and moves nothing.
  return OnWheel(code, zDelta / WHEEL_DELTA);
}

// Each step multiplies the zoom by 1.25: two steps in from 1.0 ask for 1.5625, one step out asks
// for 0.8. Starting from EffectiveZoom lets a fitted image go on from the size it has on the
// screen.
void CZVviewMosaicInput::ZoomStep(int steps) {
  CIrc* a = GetActiveIrc();
  if (!a || !steps || !layout_ || IsCinePlaying()) return;
  const QnRect tile = layout_->GetTileRect(std::max(1, layout_->GetActiveTile()));
  const double z = ZVmodeMath::Zoom(a->EffectiveZoom() * std::pow(1.25, steps), 0, tile.width(), tile.height(),
                                    a->GetScaledFrameWidth(), a->GetScaledFrameHeight());
  // Mode 1 holds an explicit zoom. In mode 2 the image is fitted to its tile, and the value set
  // next would not be the one that counts.
  a->SetZoomMode(1);
  a->SetZoom(z);
  a->SetModified(true);
  tilesStale_ = true;
  ModeCommit(ZVsynchroKind::RoamZoom, a);  // shares, refreshes and synchronises
}

bool CZVviewMosaicInput::OnWheel(uint8_t code, int notches) {
  MouseActions& m = mouse();
  // Ctrl with the wheel and no button zooms, unless an action is bound to it.
  const bool bound = m.Matches(ZV_MA_NEXT_FRAME, code, true) || m.Matches(ZV_MA_NEXT_PAGE, code, true);
  // The two bits from bit 4 up hold the button, with 3 for none. A code of 0x3C passes this test,
  // while 0x3E fails on the bit of value 2.
  if (!bound && (code & 0x08) && (code & 0x04) && !(code & 0x02) && ((code >> 4) & 3) == 3) {
    if (!IsSpecialDisplay()) ZoomStep(notches);
    // The wheel turn counts as handled even when the magnifier keeps it from zooming.
    return true;
  }
  CZVimage* img = GetActiveImage();
  const bool several = (img && img->Frames().size() > 1) || (order_ && order_->TotalCount() > 1);
  // In loop mode 2 even a single frame may be stepped, because the step leads on to the next
  // series window.
  const bool allowed = (several || LoopMode() == 2) && !IsCinePlaying() && !IsSpecialDisplay();
  const bool frame = m.Matches(ZV_MA_NEXT_FRAME, code, true), page = m.Matches(ZV_MA_NEXT_PAGE, code, true);
  if (!(frame || page) || !allowed) return false;
  // Each notch is a command of its own, so three notches make three steps and the peers are told
  // of each one that moves. A positive turn goes backward.
  for (int i = 0; i < std::abs(notches); ++i) {
    if (frame) StepCommand(notches > 0 ? ID_BACKWARD : ID_FORWARD);
    else StepCommand(notches > 0 ? ID_PAGEBACKWARD : ID_PAGEFORWARD);
  }
  return true;
}

// ---- keys

void CZVviewMosaicInput::OnKeyDown(uint32_t vk, uint32_t, uint32_t flags) {
  switch (vk) {
    case VK_ESCAPE:
      killModeTimer();
      if (mode_ && mode_->IsActive()) mode_->End();
      else if (annotations_) annotations_->Escape(this);
      break;
    case VK_DELETE:
      if (annotations_) annotations_->Delete(this);
      break;
    case VK_SPACE:
      // A held key repeats; only its first message sets the tag.
      if (!(flags & QN_KF_REPEAT)) ApplyWindowLevelToTags();
      break;
    case VK_NEXT: StepCommand(ID_PAGEFORWARD); break;
    case VK_PRIOR: StepCommand(ID_PAGEBACKWARD); break;
    case VK_RIGHT:
    case VK_DOWN: StepCommand(ID_FORWARD); break;
    case VK_LEFT:
    case VK_UP: StepCommand(ID_BACKWARD); break;
    case VK_OEM_PLUS: ZoomStep(1); break;
    case VK_OEM_MINUS: ZoomStep(-1); break;
    case VK_HOME: StepToStart(false); break;
    case VK_END: StepToStart(true); break;
    // The keypad's plus and minus move between the series windows, as the frame's next and previous
    // window commands do.
    case VK_ADD:
    case VK_SUBTRACT:
      for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* child = dynamic_cast<QnMDIChildFrame*>(w)) {
          if (QnMDIFrame* f = child->GetMDIFrame()) vk == VK_ADD ? f->MDINext() : f->MDIPrev();
          break;
        }
      break;
    default:
      // F2 to F12 give presets 2 to 12, and F1 is left out. F10 normally comes through
      // OnSysKeyDown instead.
      if (vk >= VK_F1 + 1 && vk <= VK_F1 + 11) ApplyShortcutPreset(int(vk - VK_F1) + 1);
      break;
  }
}

void CZVviewMosaicInput::OnSysKeyDown(uint32_t vk, uint32_t repeat, uint32_t flags) {
  // F10 arrives as a system key, with or without Alt.
  if (vk == VK_F10) ApplyShortcutPreset(10);
  else CZVviewMosaic::OnSysKeyDown(vk, repeat, flags);
}

bool CZVviewMosaicInput::ApplyShortcutPreset(int number) {
  CIrc* a = GetActiveIrc();
  if (!a || !a->GetWindowLevel()) return false;
  CZVimage* im = a->GetImage();
  ZVwindowLevelShortcut k;
  const std::string modality = im ? im->GetModality() : std::string();
  if (!ZVfindWindowLevelShortcut(ViewerSettings()->Get(), modality, number, &k)) return false;
  ZVwindowLevel* w = a->GetWindowLevelForChange();
  if (!w) return false;
  w->SetCenterWidth(k.center, k.width);
  w->SetState(ZVwindowLevel::Modified);
  a->SetModified(true);
  // The same message that the bars send, so windowProc does the sharing, the redraw and the notice
  // for a preset as it does for them.
  SendMessage(g_WM_ZVVIEWSETINFO, 1, 0);
  return true;
}

bool CZVviewMosaicInput::ApplyWindowLevelToTags() {
  CIrc* c = nullptr;
  if (auto* stack = dynamic_cast<ZVdispModeStackNavigation*>(mode_.get()); stack && stack->IsActive()) {
    // The frame the running stack navigation shows in the tile it started on.
    const int tile = layout_ ? layout_->TileFromPoint(dibPoint(stack->GetStart())) : -1;
    c = tile >= 1 ? layout_->GetTileIrc(tile) : nullptr;
  }
  if (!c) c = GetActiveIrc();
  ZVimageTagParameters* tag = c ? c->GetTagParameters() : nullptr;
  if (!tag) return false;
  const ZVwindowLevel* w = c->GetWindowLevel();
  // The width goes before the centre, and the centre loses its fraction: 40.7 is stored as 40. A
  // context without a window level stores 0 for both.
  tag->Set(1, w ? w->GetWidth() : 0, w ? int(w->GetCenter()) : 0);
  InvalidateTiles(true);
  Refresh(false);
  return true;
}

void CZVviewMosaicInput::InvertStack(bool synchronise) {
  if (!order_) return;
  const int a = order_->GetPrimaryKey(), b = order_->GetSecondaryKey();
  // The secondary key decides the order of frames within a list, so it is turned if it is set; the
  // primary key is turned only when the secondary one is negative.
  if (b > 5) return;  // ordered by the integer key (6, 7): nothing to reverse
  // Keys come in pairs (0/1, 2/3, 4/5), one per direction.
  int na = a, nb = b;
  // Flipping the lowest bit changes to the other key of the pair: 4 becomes 5 and 5 becomes 4.
  if (b >= 0) nb = b ^ 1;
  else if (a >= 0 && a <= 5) na = a ^ 1;
  else return;
  // The position is kept as a number, not as a frame: element 3 stays element 3 and shows whatever
  // the reversed order has there. It is read before the sort and fitted to the new counts after
  // it.
  const int li = order_->GetListIndex(), e = order_->GetElementIndex();
  order_->SetSortKeys(na, nb);
  const int lists = order_->GetListCount();
  // The inner max keeps the upper bound at 0 or more for an empty order, since std::clamp is
  // undefined when the upper bound lies below the lower one.
  const int l = std::clamp(li, 0, std::max(0, lists - 1));
  CZVlistIrc* list = order_->GetList(l);
  FillTiles(l, std::clamp(e, 0, list ? std::max(0, list->GetCount() - 1) : 0), false, true);
  tilesStale_ = true;
  Refresh(false);
  if (synchronise)
    if (CSynchroBase* ev = CreateSynchro(ZVsynchroKind::Command, ZV_SCOPE_GROUP)) {
      ev->SetCommand(ID_INVERT_STACK);
      ev->Fire();
    }
}

void CZVviewMosaicInput::ShareDisplayByFrame() {
  if (!order_ || IsCinePlaying() || IsSpecialDisplay()) return;
  CIrc* a = GetActiveIrc();
  // The negated flag makes this a switch. The active context's display block goes along as the one
  // to share, or null when there is no active context.
  order_->ShareDisplay(!(order_->Flags() & CSdc::ShareDisplayFlag), a ? a->GetDisplayBlock() : nullptr);
  tilesStale_ = true;
  Refresh(false);
}

void CZVviewMosaicInput::ShareContrastByFrame() {
  if (!order_ || IsCinePlaying() || IsSpecialDisplay()) return;
  ShareWindowLevel(!(order_->Flags() & CSdc::ShareWindowLevelFlag));
  Refresh(false);
}

// ---- stepping

int CZVviewMosaicInput::ComputeStep(const CSdc& order, int delta, int loopMode, int* list, int* element) {
  // Returns 1 with the new position in *list and *element, 0 when there is nowhere to go, and 2
  // when the caller should go on in another series window. On 0 and 2 the position is left as it
  // was.
  const int lists = order.GetListCount();
  int li = *list, e = *element;
  CZVlistIrc* l = order.GetList(li);
  if (!l || l->GetCount() == 0 || delta == 0) return 0;
  const int n = l->GetCount();
  if (delta > 0) {
    // A step longer than 1 stops at the last element before it crosses into the next list. With 10
    // elements and a step of 4, 3 goes to 7, 7 goes to 9, and only the step after that reaches
    // element 0 of the next list.
    if (e < n - delta) e = std::min(e + delta, n - 1);
    else if (e < n - 1) e = n - 1;
    else if (li + 1 < lists) {
      ++li;
      e = 0;
    } else if (loopMode == 1) {
      li = 0;
      e = 0;
    } else {
      return loopMode == 2 ? 2 : 0;
    }
  } else {
    // Backward works the same way: from element 2 a step of -4 stops at 0, and the next one enters
    // the previous list at its last element.
    if (e > 0) e = std::max(e + delta, 0);
    else if (li > 0) {
      --li;
      e = std::max(0, order.GetList(li)->GetCount() - 1);
    } else if (loopMode == 1) {
      li = lists - 1;
      e = std::max(0, order.GetList(li)->GetCount() - 1);
    } else {
      return loopMode == 2 ? 2 : 0;
    }
  }
  // Wrapping round a single list of one element comes back to the same place. That counts as no
  // move, so no frame notice goes out.
  if (li == *list && e == *element) return 0;
  *list = li;
  *element = e;
  return 1;
}

bool CZVviewMosaicInput::StepImages(int delta, bool wrap) {
  if (!order_) return false;
  int li = order_->GetListIndex(), e = order_->GetElementIndex();
  // wrap forces loop mode 1 for this call, whatever the view's own loop mode is.
  const int rc = ComputeStep(*order_, delta, wrap ? 1 : LoopMode(), &li, &e);
  if (rc == 2) {
    // Continue in the next series window, from its first (or last) frame.
    QnMDIChildFrame* mine = nullptr;
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
      if ((mine = dynamic_cast<QnMDIChildFrame*>(w))) break;
    CQnMainFrame* f = CQnMainFrame::instance();
    if (!f || !mine) return false;
    f->MDINext();
    auto* v = dynamic_cast<CZVviewMosaicInput*>(f->GetActiveSeriesView());
    // With just one series window open, MDINext can come back to this view; nothing is stepped
    // then and the result is false.
    if (v && v != this) v->StepToStart(delta < 0);
    return v && v != this;
  }
  if (rc != 1) return false;
  FillTiles(li, e, false, true);
  // The tiles now hold other contexts, and the annotations must be tied to these before the next
  // paint or click.
  syncAnnotationFrames();
  return true;
}

bool CZVviewMosaicInput::StepToStart(bool last) {
  if (!order_ || order_->GetListCount() == 0) return false;
  const int li = last ? order_->GetListCount() - 1 : 0;
  CZVlistIrc* l = order_->GetList(li);
  const int tiles = layout_ ? layout_->GetTileCount() : 1;
  // Goes back by a full layout so that the end fills the tiles: 20 frames in 4 tiles start at
  // element 16. A list shorter than the layout starts at 0.
  const int e = last && l ? std::max(0, l->GetCount() - tiles) : 0;
  FillTiles(li, e, false, true);
  Refresh(false);
  NotifyDisplay({.what = ZVdisplayChange::Frame, .irc = GetActiveIrc()});
  return true;
}

bool CZVviewMosaicInput::StepCommand(uint32_t id, bool synchronise) {
  QnWaitCursor wait;
  bool moved = false;
  switch (id) {
    case ID_FORWARD: moved = StepImages(1, false); break;
    case ID_BACKWARD: moved = StepImages(-1, false); break;
    case ID_PAGEFORWARD: moved = StepPage(true); break;
    case ID_PAGEBACKWARD: moved = StepPage(false); break;
    default: return false;
  }
  Refresh(false);
  // The notice carries the command id, so peers step by the same amount instead of jumping to this
  // view's frame. A step that went nowhere sends nothing.
  if (moved) NotifyDisplay({.what = ZVdisplayChange::Frame, .irc = GetActiveIrc(), .share = synchronise, .command = id});
  return moved;
}

void CZVviewMosaicInput::AnnounceTileLayout() {
  if (CSynchroBase* e = CreateSynchro(ZVsynchroKind::Mosaic, ZV_SCOPE_STUDY)) {
    ZVmosaicRecord r;
    // Kind 0 stands for a layout. applyMosaicRecord takes only the columns and rows from it; the
    // position and the active tile travel along unused by that receiver.
    r.kind = 0;
    r.list = order_ ? order_->GetListIndex() : 0;
    r.element = order_ ? order_->GetElementIndex() : 0;
    r.activeTile = layout_ ? layout_->GetActiveTile() : 1;
    r.columns = Columns();
    r.rows = Rows();
    e->SetMosaic(r);
    e->Fire();
  }
}

// ---- cine

void CZVviewMosaicInput::OnCineCommand(uint32_t id, bool synchronise) {
  // cineState_ is 0 when stopped, 1 when playing and 2 when paused. Faster starts a stopped cine,
  // speeds up a playing one and steps a paused one forward. Commands that return early have had no
  // effect here and are not sent to the peers.
  CQnMainFrame* f = CQnMainFrame::instance();
  auto send = [&] {
    if (!synchronise) return;
    if (CSynchroBase* e = CreateSynchro(ZVsynchroKind::Command, ZV_SCOPE_SERIES)) {
      e->SetCommand(id);
      e->Fire();
    }
  };
  switch (id) {
    case ID_CINELOOP_INCR_SPEED:
      if (cineState_ == 0) {
        // One context alone gives nothing to play, so the cine stays stopped and the status bar
        // says why.
        if (!order_ || order_->TotalCount() < 2) {
          if (f) f->SetStatusTextId(6182, true);
          return;
        }
        cineState_ = 1;
        if (layout_) layout_->EraseBackground();
        if (f) f->CineAdd(this, 2);
      } else if (cineState_ == 1) {
        if (f) f->CineChangeSpeed(this, -1);
      } else {
        CineStep(true);
      }
      send();
      break;
    case ID_CINELOOP_DECR_SPEED:
      if (cineState_ == 0) return;
      if (cineState_ == 2) CineStep(false);
      else if (f) f->CineChangeSpeed(this, +1);
      send();
      break;
    case ID_CINELOOP_PAUSE:
      // The play/pause button starts a stopped cine as the faster button does.
      if (cineState_ == 0) return OnCineCommand(ID_CINELOOP_INCR_SPEED, synchronise);
      send();
      cineState_ = cineState_ == 1 ? 2 : 1;
      break;
    case ID_CINELOOP_STOP:
      if (cineState_ == 0) return;
      // Cleared before the rest, so the refill and the redraw already run as for a still view and
      // a second stop returns at once.
      cineState_ = 0;
      if (f) f->CineRemove(this);
      // CineStep may have filled a single tile only; this fills the whole layout again from the
      // frame reached. FillTiles refuses negative indexes, hence the limits at 0.
      if (order_) FillTiles(std::max(order_->GetListIndex(), 0), std::max(order_->GetElementIndex(), 0), false, true);
      tilesStale_ = true;
      Refresh(true);
      send();
      break;
    case ID_CINESHUFFLE: s_shuffle = !s_shuffle; break;
    default: break;
  }
}

void CZVviewMosaicInput::CineNextFrame() { CineStep(true); }

void CZVviewMosaicInput::CineStep(bool forward) {
  if (cineState_ == 0 || !order_) return;
  CZVlistIrc* l = order_->GetCurrentList();
  // With several lists and a secondary key of 6 or more, the cine runs through the lists and holds
  // the element. Otherwise it runs through the elements of the current list. Both wrap round,
  // whatever the loop mode.
  if (order_->GetListCount() == 1 || order_->GetSecondaryKey() < 6) {
    if (!l || l->GetCount() < 2) return;
    const int n = l->GetCount();
    // In C++ the remainder keeps the sign, so n is added before the second one: with 10 frames,
    // back from 0 gives -1, then 9.
    const int e = ((order_->GetElementIndex() + (forward ? 1 : -1)) % n + n) % n;
    FillTiles(order_->GetListIndex(), e, true, false);
    if (layout_) layout_->SetActiveTile(1);
  } else {
    const int lists = order_->GetListCount();
    const int li = ((order_->GetListIndex() + (forward ? 1 : -1)) % lists + lists) % lists;
    FillTiles(li, order_->GetElementIndex(), false, false);
  }
  Refresh(false);
  NotifyDisplay({.what = ZVdisplayChange::Frame, .irc = GetActiveIrc()});
}

void CZVviewMosaicInput::StopWork() {
  // The timer goes first, as a mode could otherwise still start after the running one has ended.
  killModeTimer();
  if (mode_ && mode_->IsActive()) mode_->End();
  OnCineCommand(ID_CINELOOP_STOP, false);
}

// ---- zoom, orientation, interpolation

void CZVviewMosaicInput::SetZoomMode(int mode, bool synchronise) {
  // Mode 0 shows one to one, 2 fits the tile and 3 gives the true size. The remaining case, 1,
  // sets no new zoom but holds the present one.
  CIrc* a = GetActiveIrc();
  if (!a) return;
  switch (mode) {
    case 0: ZoomOneToOne(); break;
    case 2: FitZoom(); break;
    case 3: TrueSize(); break;
    default:
      a->SetZoomMode(1);
      ShareViewParams(a);
      break;
  }
  tilesStale_ = true;
  Refresh(false);
  // Peers get the command rather than a zoom value, so each works out the zoom for its own tiles.
  const uint32_t command = mode == 0   ? ID_ZV_FIT_ORIGINAL
                           : mode == 2 ? ID_ZV_FIT_AUTO
                           : mode == 3 ? ID_ZV_FIT_TRUE_SIZE
                                       : ID_ZV_FIT_ZOOM;
  NotifyDisplay({.what = ZVdisplayChange::Zoom, .irc = a, .share = synchronise, .command = command});
}

void CZVviewMosaicInput::Orientation(uint32_t id, bool synchronise) {
  CIrc* a = GetActiveIrc();
  if (!a) return;
  QnWaitCursor wait;
  // A reset starts from a fresh orientation and applies nothing to it; the other commands add
  // their turn or flip to the present one.
  BAorientation o = id == ID_FLIP_ROTATE_RESET ? BAorientation() : a->GetDisplayTransform();
  switch (id) {
    case ID_FLIP_HORIZONTAL: o.apply(1); break;
    case ID_FLIP_VERTICAL: o.apply(2); break;
    case ID_ROTATE_90: o.apply(3); break;
    case ID_ROTATE_270: o.apply(5); break;
    default: break;
  }
  a->SetDisplayTransform(o.get());
  ShareViewParams(a);
  tilesStale_ = true;
  // A quarter turn swaps width and height, so a fitted image needs a new zoom to fit its tile
  // again.
  if (a->GetZoomMode() == 2) FitZoom();
  if (synchronise) {
    if (CSynchroBase* e = CreateSynchro(ZVsynchroKind::Command, ZV_SCOPE_GROUP)) {
      e->SetCommand(id);
      e->Fire();
    }
  }
  Refresh(false);
}

void CZVviewMosaicInput::SetInterpolation(int value, bool synchronise) {
  if (CIrc* a = GetActiveIrc()) {
    a->SetInterpolationRaw(value);
    ShareViewParams(a);
  }
  tilesStale_ = true;
  Refresh(false);
  if (synchronise) {
    if (CSynchroBase* e = CreateSynchro(ZVsynchroKind::Interpolation, ZV_SCOPE_GROUP)) {
      e->SetValue(value);
      e->Fire();
    }
  }
}

void CZVviewMosaicInput::pseudoColour(int index, bool synchronise) {
  CIrc* a = GetActiveIrc();
  if (!a) return;
  // Compared before the loop changes the active context. Choosing the palette already in use is
  // therefore not sent to the peers.
  const bool differs = a->GetPaletteIndex() != index;
  if (order_) order_->ForEach([index](CIrc* c) { c->SetPaletteIndex(index); });
  tilesStale_ = true;
  Refresh(false);
  NotifyDisplay({.what = ZVdisplayChange::Lut, .irc = a, .share = synchronise && differs, .palette = index});
}

void CZVviewMosaicInput::ToggleMagnifier() {
  if (magnifier_) {
    delete magnifier_.data();
    update();
    return;
  }
  if (IsCinePlaying()) return;
  auto* m = new CMagnifierView();
  // Centred at half the view's size: a view of 800 by 600 gives 400 by 300 at (200, 150). The
  // minimum of 8 keeps the rectangle usable in a tiny view.
  const QRect r(width() / 4, height() / 4, std::max(8, width() / 2), std::max(8, height() / 2));
  if (!m->Create(this, r)) {
    delete m;
    if (CQnMainFrame* f = CQnMainFrame::instance()) f->SetStatusTextId(6011, true);
    return;
  }
  // Kept only once Create has succeeded, so a failed attempt leaves no magnifier for
  // IsSpecialDisplay or the next toggle to find.
  magnifier_ = m;
  m->show();
  m->UpdateView();
}

// ---- synchronisation

CSynchroBase* CZVviewMosaicInput::CreateSynchro(ZVsynchroKind kind, int scope) {
  if (kind == ZVsynchroKind::None) return nullptr;
  // Only these three kinds use the scope the caller asks for; for the others DefaultScope decides
  // and the argument has no effect.
  const bool own = kind == ZVsynchroKind::Command || kind == ZVsynchroKind::ImageInfo ||
                   kind == ZVsynchroKind::Interpolation;
  return new CSynchroBase(kind, own ? scope : CSynchroBase::DefaultScope(kind), this);
}

void CZVviewMosaicInput::shareDisplayChange(const ZVdisplayNotice& n) {
  // Notices raised while replaying an event leave share unset and end here, which keeps two views
  // from sending a change back and forth.
  if (!n.share) return;
  CIrc* irc = n.irc ? n.irc : GetActiveIrc();
  auto fire = [this](ZVsynchroKind kind, int scope, auto fill) {
    if (CSynchroBase* e = CreateSynchro(kind, scope)) {
      fill(e);
      e->Fire();
    }
  };
  switch (n.what) {
    case ZVdisplayChange::WindowLevel:
      if (irc && irc->GetWindowLevel())
        fire(ZVsynchroKind::WindowLevel, ZV_SCOPE_STUDY, [irc](CSynchroBase* e) { e->SetWindowLevel(irc->GetWindowLevel()); });
      break;
    case ZVdisplayChange::Lut:
      // Palette and LUT correction both travel in a window level event. The receiver finds out
      // which it got by testing the contents, so an event should carry only one of them.
      if (n.palette >= 0)
        fire(ZVsynchroKind::WindowLevel, ZV_SCOPE_STUDY, [&n](CSynchroBase* e) { e->SetPaletteIndex(n.palette); });
      else if (irc && irc->GetLutCorrection())
        fire(ZVsynchroKind::WindowLevel, ZV_SCOPE_STUDY, [irc](CSynchroBase* e) { e->SetLutCorrection(irc->GetLutCorrection()); });
      break;
    case ZVdisplayChange::Zoom:
      // A zoom command is replayed by the peers; a drag or a step sends where it ended.
      if (n.command)
        fire(ZVsynchroKind::Command, ZV_SCOPE_GROUP, [&n](CSynchroBase* e) { e->SetCommand(n.command); });
      else if (irc)
        fire(ZVsynchroKind::RoamZoom, ZV_SCOPE_STUDY, [irc](CSynchroBase* e) {
          ZVroamZoomRecord r;
          r.center = irc->GetZoomCenterPixels();
          r.zoom = irc->EffectiveZoom();
          r.zoomMode = irc->GetZoomMode();
          e->SetRoamZoom(r);
        });
      break;
    case ZVdisplayChange::Frame:
      // A step command moves the peers by as much; a stack drag sends the frame it ended on.
      if (n.command) {
        const int kind = n.command == ID_FORWARD        ? 1
                         : n.command == ID_BACKWARD     ? 2
                         : n.command == ID_PAGEFORWARD  ? 3
                         : n.command == ID_PAGEBACKWARD ? 4
                                                        : 0;
        if (kind)
          fire(ZVsynchroKind::Mosaic, ZV_SCOPE_STUDY, [kind](CSynchroBase* e) {
            ZVmosaicRecord r;
            r.kind = kind;
            e->SetMosaic(r);
          });
      } else if (irc) {
        fire(ZVsynchroKind::Stack, ZV_SCOPE_STUDY, [irc](CSynchroBase* e) { e->SetIrc(irc); });
      }
      break;
  }
}

ZVsynchroTarget::Identity CZVviewMosaicInput::SynchroIdentity() const {
  // An identity set on the view itself wins over that of the document. Without either, the result
  // is a default Identity.
  if (ownIdentity_) return identity_;
  Identity id;
  if (auto* doc = dynamic_cast<CSeriesDocument*>(GetDocument()))
    if (SeriesItem* s = doc->seriesItem()) {
      id.series = s;
      id.study = s->Study();
      id.patient = s->Patient();
    }
  return id;
}

void CZVviewMosaicInput::applyMosaicRecord(const ZVmosaicRecord& r) {
  QnWaitCursor wait;
  switch (r.kind) {
    case 0: SetTileLayout(r.columns, r.rows, false); break;
    case 1: StepImages(1, false); break;
    case 2: StepImages(-1, false); break;
    case 3: StepPage(true); break;
    case 4: StepPage(false); break;
    case 5:
      ActivateTile(r.activeTile);
      update();
      // Another active tile leaves the pictures as they are, so a repaint is enough and no frame
      // notice is raised.
      return;
    default: return;
  }
  tilesStale_ = true;
  Refresh(false);
  if (r.kind != 0) NotifyDisplay({.what = ZVdisplayChange::Frame, .irc = GetActiveIrc()});
}

void CZVviewMosaicInput::OnSynchroCommand(const CSynchroBase& e) {
  CIrc* a = GetActiveIrc();
  if (e.Is(ZVsynchroKind::WindowLevel)) {
    if (!a) return;
    if (const ZVwindowLevel* w = e.WindowLevel()) {
      if (ZVwindowLevel* mine = a->GetWindowLevelForChange()) mine->CopyFrom(w, 2);
    } else if (const ZVlutCorrection* c = e.LutCorrection()) {
      // The comparison guards against copying an object onto itself when the event carries this
      // context's own correction.
      if (ZVlutCorrection* mine = a->GetLutCorrection(); mine && mine != c) mine->CopyFrom(c);
    } else if (e.PaletteIndex() >= 0) {
      pseudoColour(e.PaletteIndex(), false);
      // pseudoColour has already redrawn and raised its own notice.
      return;
    }
    a->SetModified(true);
    ShareViewParams(a);
    tilesStale_ = true;
    Refresh(false);
    NotifyDisplay({.what = e.LutCorrection() && !e.WindowLevel() ? ZVdisplayChange::Lut : ZVdisplayChange::WindowLevel,
                   .irc = a});
  } else if (e.Is(ZVsynchroKind::Mosaic)) {
    applyMosaicRecord(e.Mosaic());
  } else if (e.Is(ZVsynchroKind::Stack)) {
    // The nearest frame position: the same element index when this order is long enough.
    int li = 0, el = 0;
    if (e.Irc() && order_ && order_->Find(e.Irc(), &li, &el)) FillTiles(li, el, false, true);
    Refresh(false);
    NotifyDisplay({.what = ZVdisplayChange::Frame, .irc = GetActiveIrc()});
  } else if (e.Is(ZVsynchroKind::RoamZoom)) {
    if (!a) return;
    const ZVroamZoomRecord& r = e.RoamZoom();
    a->SetZoomMode(r.zoomMode);
    // In mode 2 the image is fitted to this view's own tile, so the sender's zoom value does not
    // apply.
    if (r.zoomMode != 2) a->SetZoom(r.zoom);
    a->SetZoomCenterPixels(r.center.x, r.center.y);
    ShareViewParams(a);
    tilesStale_ = true;
    Refresh(false);
    NotifyDisplay({.what = ZVdisplayChange::Zoom, .irc = a});
  } else if (e.Is(ZVsynchroKind::Command)) {
    // The range tests below depend on the numbering of the ids: the orientation commands have to
    // lie together from ID_FLIP_VERTICAL to ID_FLIP_ROTATE_RESET and the cine commands from
    // ID_CINELOOP_DECR_SPEED to ID_CINELOOP_INCR_SPEED, with no other command in between.
    const uint32_t id = e.Command();
    if (id == ID_ZV_FIT_ORIGINAL) SetZoomMode(0, false);
    else if (id == ID_ZV_FIT_AUTO) SetZoomMode(2, false);
    else if (id == ID_ZV_FIT_TRUE_SIZE) SetZoomMode(3, false);
    else if (id == ID_ZV_FIT_ZOOM) SetZoomMode(1, false);
    else if (id >= ID_FLIP_VERTICAL && id <= ID_FLIP_ROTATE_RESET) Orientation(id, false);
    else if (id >= ID_CINELOOP_DECR_SPEED && id <= ID_CINELOOP_INCR_SPEED) OnCineCommand(id, false);
    else if (id == ID_INVERT_STACK) InvertStack(false);
  } else if (e.Is(ZVsynchroKind::Interpolation)) {
    SetInterpolation(e.Value(), false);
  }
}

// ---- the display-mode host

CIrc* CZVviewMosaicInput::ModeIrc(QnPoint p) {
  if (!layout_) return nullptr;
  const int tile = layout_->TileFromPoint(dibPoint(p));
  CIrc* c = tile >= 1 ? layout_->GetTileIrc(tile) : nullptr;
  // A point outside the tiles or on an empty tile falls back to the active context.
  return c ? c : layout_->GetActiveIrc();
}

void CZVviewMosaicInput::ModeRedraw(CIrc* irc, const QnRect&, bool erase) {
  if (!layout_ || !irc) return;
  // Only the redrawn tiles are repainted (with the active-tile frame around them).
  QRegion dirty;
  for (int t = 1; t <= layout_->GetTileCount(); ++t)
    if (layout_->GetTileIrc(t) == irc) {
      const QnRect r = layout_->GetTileRect(t);
      irc->SetRect(r);
      // With erase set, the picture may leave part of the tile uncovered, so the tile is cleared
      // and rendered into the DIB at once.
      if (erase) {
        layout_->EraseTile(t);
        layout_->DrawTile(t, nullptr, false, false, false, 0);
        irc->SetModified(false);
        TileRenderedIntoDib(t);
      } else {
        // Covering exactly what it covered: rendered by the paint, straight into the window.
        DeferTileRender(t);
      }
      // origin_ shifts the tile from layout to window coordinates. The 2 extra pixels on each side
      // take in the frame: a tile of 100 by 80 repaints 104 by 84.
      dirty += QRect(origin_.x + r.left - 2, origin_.y + r.top - 2, r.width() + 4, r.height() + 4);
    }
  // A step of the running drag (its end is announced by the commit).
  if (mode_ && mode_->IsActive()) {
    const ZVdisplayChange what = dynamic_cast<ZVdispModeDynamicWL*>(mode_.get())          ? ZVdisplayChange::WindowLevel
                                 : dynamic_cast<ZVdispModeStackNavigation*>(mode_.get()) ? ZVdisplayChange::Frame
                                                                                         : ZVdisplayChange::Zoom;
    // share stays unset, so the bars of this view can follow the drag while the peers hear only of
    // its end.
    NotifyDisplay({.what = what, .irc = irc, .dragging = true});
  }
  if (!dirty.isEmpty()) update(dirty);
}

int CZVviewMosaicInput::ModeFramePosition() const { return order_ ? order_->GetElementIndex() : 0; }
int CZVviewMosaicInput::ModeFrameCount() const {
  CZVlistIrc* l = order_ ? order_->GetCurrentList() : nullptr;
  return l ? l->GetCount() : 0;
}
void CZVviewMosaicInput::ModeShowFrom(int element) {
  if (!order_) return;
  FillTiles(order_->GetListIndex(), element, false, true);
  Refresh(false);
  NotifyDisplay({.what = ZVdisplayChange::Frame, .irc = GetActiveIrc(), .dragging = mode_ && mode_->IsActive()});
}

void CZVviewMosaicInput::ModeCommit(ZVsynchroKind kind, CIrc* irc) {
  if (!irc || kind == ZVsynchroKind::None) return;
  // Any kind other than window level and roam or zoom counts as a change of frame. Such a drag
  // moved the position and altered no view parameters, so there is nothing to pass to
  // ShareViewParams.
  ZVdisplayChange what = ZVdisplayChange::Frame;
  if (kind == ZVsynchroKind::WindowLevel || kind == ZVsynchroKind::RoamZoom) {
    ShareViewParams(irc);
    what = kind == ZVsynchroKind::WindowLevel ? ZVdisplayChange::WindowLevel : ZVdisplayChange::Zoom;
  }
  Refresh(false);
  // The notice has no command id, which makes shareDisplayChange send the state reached instead of
  // a command to replay.
  NotifyDisplay({.what = what, .irc = irc, .share = true});
}

void CZVviewMosaicInput::ModeReleaseCapture() {
  if (QnGetCapture() == this) QnReleaseCapture();
}

// ---- the order bar

void CZVviewMosaicInput::FillOrderNav(CZVorderNavCmdUI* ui) const {
  if (!ui) return;
  const bool on = order_ && !IsCinePlaying() && !IsSpecialDisplay() && !isMinimized();
  ui->Enable(on);
  if (!on) return;
  ui->target = intptr_t(hwnd());
  CZVlistIrc* l = order_->GetCurrentList();
  // The bar counts from 1 and the order from 0; ApplyOrderNav takes the 1 off again.
  ui->firstPos = order_->GetElementIndex() + 1;
  ui->firstCount = l ? l->GetCount() : 0;
  ui->secondPos = order_->GetListIndex() + 1;
  ui->secondCount = order_->GetListCount();
  ui->orderA = order_->GetPrimaryKey();
  ui->orderB = order_->GetSecondaryKey();
}

void CZVviewMosaicInput::ApplyOrderNav(const CZVorderNavCmdUI& ui) {
  if (!order_) return;
  // The sort comes before the position, because the limits below must be those of the new order.
  // In a list of 20, position 25 ends at element 19 and position 0 at element 0.
  if (ui.orderA != order_->GetPrimaryKey() || ui.orderB != order_->GetSecondaryKey())
    order_->SetSortKeys(ui.orderA, ui.orderB);
  const int li = std::clamp(ui.secondPos - 1, 0, std::max(0, order_->GetListCount() - 1));
  CZVlistIrc* l = order_->GetList(li);
  const int e = std::clamp(ui.firstPos - 1, 0, l ? std::max(0, l->GetCount() - 1) : 0);
  FillTiles(li, e, false, true);
  tilesStale_ = true;
  Refresh(false);
  NotifyDisplay({.what = ZVdisplayChange::Frame, .irc = GetActiveIrc()});
}

// ---- the rest

void CZVviewMosaicInput::syncAnnotationFrames() {
  if (!annotations_ || !layout_) return;
  annotations_->Attach(this, width(), height());
  GRframeRectMap map;
  for (int t = 1; t <= layout_->GetTileCount(); ++t) {
    CIrc* c = layout_->GetTileIrc(t);
    CZVframe* f = c ? c->GetFrame() : nullptr;
    // Empty tiles, and contexts without a frame, get no entry in the map.
    if (!f) continue;
    GRframeIndex k;
    k.context = c;
    k.frame = f;
    k.width = f->GetColumns();
    k.height = f->GetRows();
    k.serial = int32_t(f->Serial());
    QnRect r = layout_->GetTileRect(t);
    r.left += origin_.x, r.right += origin_.x, r.top += origin_.y, r.bottom += origin_.y;
    // The annotations map through the image's own rectangle: centred, zoomed, roamed and with the
    // pixel aspect, as rendered.
    c->SetRect(layout_->GetTileRect(t));
    const QnPoint o = c->GetScrollOffset(), z = c->GetZoomedSize();
    const QnRect image(r.left + o.x, r.top + o.y, r.left + o.x + z.x, r.top + o.y + z.y);
    map.push_back({k, GRframeRects{image, r}});
  }
  annotations_->SyncFrames(map);
}

void CZVviewMosaicInput::DrawTiles(QPainter& p, const QRect& update, bool overlays) {
  // The tiles are drawn first so that the annotations lie on top of them; these are drawn whether
  // or not overlays is set.
  CZVviewMosaic::DrawTiles(p, update, overlays);
  if (annotations_ && !annotations_->Objects().empty()) {
    QnDC dc(&p);
    annotations_->Draw(&dc, QnRect::fromQRect(update));
  }
}

void CZVviewMosaicInput::OnSize(uint32_t type, int cx, int cy) {
  CZVviewMosaic::OnSize(type, cx, cy);
  // The tiles took the new size, and with it the scale they show.
  NotifyDisplay({.what = ZVdisplayChange::Zoom, .irc = GetActiveIrc()});
}

LRESULT CZVviewMosaicInput::windowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) {
  // Only the timer armed at present counts; a late message from one already killed goes on to the
  // base class.
  if (msg == WM_TIMER && modeTimer_ && uintptr_t(wParam) == modeTimer_) {
    onModeTimer(uintptr_t(wParam));
    return 0;
  }
  // An id of 0 stands for a message that is not registered, and without the first test message 0
  // would match it.
  if (msg != 0 && msg == g_WM_ZVVIEWSETINFO) {
    // wParam 1 window level, 3 LUT correction, 5 contrast by frame (lParam 1: own copies), 7 pseudo-colour
    // index + 1, 8 presentation state; the bars and tools send these.
    switch (wParam) {
      case 1:
        if (CIrc* a = GetActiveIrc()) ShareViewParams(a);
        // With a shared window level the change shows in every context, so all of them are marked
        // for rendering, not just the active one.
        if (order_ && (order_->Flags() & 2)) order_->ForEach([](CIrc* c) { c->SetModified(true); });
        tilesStale_ = true;
        Refresh(false);
        NotifyDisplay({.what = ZVdisplayChange::WindowLevel, .irc = GetActiveIrc(), .share = true});
        break;
      case 3:
        tilesStale_ = true;
        Refresh(false);
        NotifyDisplay({.what = ZVdisplayChange::Lut, .irc = GetActiveIrc(), .share = true});
        break;
      case 5: ShareWindowLevel(lParam == 0); Refresh(false); break;
      case 7: pseudoColour(int(lParam) < 0 ? 0 : int(lParam), true); break;
      // lParam carries a pointer, so the sender has to keep the object alive until the message has
      // been handled.
      case 8: ApplyPresentationStateToView(reinterpret_cast<DCODpresentationState*>(lParam)); break;
      default: break;
    }
    return 0;
  }
  if (msg != 0 && msg == g_WM_QnW_Navigate) {
    if (auto* ui = reinterpret_cast<const CZVorderNavCmdUI*>(lParam)) ApplyOrderNav(*ui);
    return 0;
  }
  return CZVviewMosaic::windowProc(msg, wParam, lParam);
}
