// The view commands of the graphic and processing toolbars (annotation tools, their edit commands,
// the measurements) and of the Image menu's window-level entries.
#include "CZVviewMosaicInput.h"

#include "CDIBlayout.h"
#include "QnUIcommandIds.h"
#include "ZVdisplayOrder.h"
#include "CQnMainFrame.h"
#include "GRcore.h"
#include "GRmanager.h"
#include "QnUser.h"
#include "ZVframe.h"
#include "ZVirc.h"
#include "ZVmesCommands.h"
#include "ZVregisteredMessages.h"
#include "ZVwindowLevel.h"

namespace {

// Annotation tool buttons and the shape each one draws.
struct ToolButton {
  uint32_t id;
  int tool;
};
// The loop in installViewCommands makes a command and an update handler from each row, so a new
// shape button needs only a row here.
constexpr ToolButton kTools[] = {
    {ID_GRPOINT, GR_POINT},          {ID_GRLINE, GR_LINE},           {ID_GRARROW, GR_ARROW},
    {ID_GRPOLYLINE, GR_POLYLINE},    {ID_GRFREELINE, GR_FREEHAND_LINE}, {ID_GRRECTANGLE, GR_RECT},
    {ID_GRELLIPSE, GR_ELLIPSE},      {ID_GRPOLYGONE, GR_POLYGON},    {ID_GRFREEHAND, GR_FREEHAND},
    {ID_GRTEXT, GR_TEXT},
};

// Given to ZVstartMeasurement as its callback for messages; it does nothing while there is no main
// frame.
void statusMessage(int id) {
  if (CQnMainFrame* f = CQnMainFrame::instance()) f->SetStatusTextId(id, false);
}

}  // namespace

// Bit 4 of mosaicFlags_ holds the annotation mode; the tool, measurement and paste commands set it
// directly.
bool CZVviewMosaicInput::AnnotationToolsActive() const { return mosaicFlags_ & 4; }

// Turning the mode on only sets the bit. Turning it off also resets the tool and removes the
// annotations, so it is more than hiding them.
void CZVviewMosaicInput::SetAnnotationToolsActive(bool on) {
  if (on) {
    mosaicFlags_ |= 4;
    return;
  }
  mosaicFlags_ &= ~4;
  if (annotations_) {
    annotations_->SetTool(0, false);
    annotations_->RemoveAllObjects(this);
  }
  update();
}

// Registers the handlers once for the view. They run long after this method has returned, so they
// capture the local helpers and loop values by value; a reference to a local would dangle. The
// commands check annotations_ and the active context themselves instead of relying on the button
// having been disabled.
void CZVviewMosaicInput::installViewCommands() {
  auto withFrame = [this](QnCmdUI* ui) { ui->Enable(GetActiveIrc() && !IsCinePlaying()); };
  // Gives the number of selected annotations, and 0 when the view has no annotation manager.
  auto selected = [this] {
    std::vector<CGRcore*> s;
    if (annotations_) annotations_->GetSelectedObjects(&s);
    return s.size();
  };
  // The closing step of most edit commands: bring the annotation frames up to date, then repaint.
  auto changed = [this] {
    syncAnnotationFrames();
    update();
  };

  onCommand(ID_GRAPHICTOOLS, [this] { SetAnnotationToolsActive(!AnnotationToolsActive()); });
  onUpdate(ID_GRAPHICTOOLS, [this](QnCmdUI* ui) {
    ui->Enable(GetActiveIrc() != nullptr);
    ui->SetCheck(AnnotationToolsActive() ? 1 : 0);
  });
  for (const ToolButton& t : kTools) {
    const int tool = t.tool;
    onCommand(t.id, [this, tool] {
      if (!annotations_ || !GetActiveIrc()) return;
      // Choosing a shape switches the annotation mode on as well, so ID_GRAPHICTOOLS need not be
      // pressed first.
      mosaicFlags_ |= 4;
      syncAnnotationFrames();
      annotations_->SetTool(tool, true);
    });
    onUpdate(t.id, [this, tool, withFrame](QnCmdUI* ui) {
      withFrame(ui);
      // While a measurement is pending no shape button is checked, even if the manager's current
      // tool has the same number.
      ui->SetCheck(annotations_ && annotations_->GetTool() == tool && !annotations_->GetPendingMeasureType() ? 1 : 0);
    });
  }

  // Edit commands on the selected annotations of the active frame.
  auto onSelection = [this, selected](QnCmdUI* ui) { ui->Enable(annotations_ && selected() > 0); };
  onCommand(ID_GRERASER, [this, changed] {
    if (annotations_) annotations_->Delete(this);
    changed();
  });
  onUpdate(ID_GRERASER, onSelection);
  onCommand(ID_GRERASERALL, [this] {
    if (annotations_) annotations_->RemoveAllObjects(this);
    update();
  });
  // Looks at all objects rather than the selection, so erasing everything is possible with nothing
  // selected.
  onUpdate(ID_GRERASERALL, [this](QnCmdUI* ui) { ui->Enable(annotations_ && !annotations_->Objects().empty()); });
  // The four commands share one body, and each handler keeps its own copy of the id to choose the
  // action.
  for (uint32_t id : {ID_GRGROUP, ID_GRUNGROUP, ID_GRFOREGROUND, ID_GRBACKGROUND}) {
    onCommand(id, [this, id, changed] {
      if (!annotations_) return;
      if (id == ID_GRGROUP) annotations_->Group();
      else if (id == ID_GRUNGROUP) annotations_->Ungroup();
      else if (id == ID_GRFOREGROUND) annotations_->BringToFront();
      else annotations_->SendToBack();
      changed();
    });
    onUpdate(id, onSelection);
  }
  // Mirrors and quarter turns: type 1 and 2 as the shapes take them.
  struct Turn {
    uint32_t id;
    bool flip;
    int type;
  };
  // The flag picks the operation and the type its direction: ID_GRLEFTROTATE calls
  // RotateSelection(2), ID_GRHORIZONTALMIRROR calls FlipSelection(1).
  for (Turn t : {Turn{ID_GRHORIZONTALMIRROR, true, 1}, Turn{ID_GRVERTICALMIRROR, true, 2}, Turn{ID_GRLEFTROTATE, false, 2},
                 Turn{ID_GRRIGHTROTATE, false, 1}}) {
    onCommand(t.id, [this, t, changed] {
      if (!annotations_) return;
      t.flip ? annotations_->FlipSelection(t.type) : annotations_->RotateSelection(t.type);
      changed();
    });
    onUpdate(t.id, onSelection);
  }
  // The attribute buttons: the frame's selectors set the current attribute, the command gives it to
  // the selection.
  onCommand(ID_GRCHGCOLOR, [this, changed] {
    if (annotations_) annotations_->ApplyColor();
    changed();
  });
  onCommand(ID_GRCHGWIDTH, [this, changed] {
    if (annotations_) annotations_->ApplyWidth();
    changed();
  });
  onCommand(ID_GRCHGTEXTSIZE, [this, changed] {
    if (annotations_) annotations_->ApplyTextSize();
    changed();
  });
  onCommand(ID_GRCHGORIENTATION, [this, changed] {
    if (annotations_) annotations_->ApplyArrowOrientation();
    changed();
  });
  // These buttons need an active context and a stopped cine but no selection, unlike the other
  // edit commands.
  for (uint32_t id : {ID_GRCHGCOLOR, ID_GRCHGWIDTH, ID_GRCHGTEXTSIZE, ID_GRCHGORIENTATION}) onUpdate(id, withFrame);
  // Cut, copy and paste: annotations when some are selected (paste when some were copied), else the
  // picture for copy.
  onCommand(ID_EDIT_CUT, [this, changed] {
    if (!annotations_) return;
    // The copy must come before the deletion, which would leave nothing selected to copy.
    annotations_->Copy();
    annotations_->Delete(this);
    changed();
  });
  onUpdate(ID_EDIT_CUT, onSelection);
  onCommand(ID_EDIT_COPY, [this, selected] {
    // With no annotation selected the command falls back to the picture, so copy is useful without
    // any annotations.
    if (annotations_ && selected() > 0) annotations_->Copy();
    else CopyToClipboard();
  });
  onCommand(ID_EDIT_PASTE, [this, changed] {
    if (!annotations_) return;
    // The frames are synchronised before pasting, and again by changed once the new objects exist.
    syncAnnotationFrames();
    annotations_->Paste();
    // Pasting turns the annotation mode on, as picking a tool does.
    mosaicFlags_ |= 4;
    changed();
  });
  // Depends on the annotation clipboard alone; a copied picture does not enable paste.
  onUpdate(ID_EDIT_PASTE, [this](QnCmdUI* ui) { ui->Enable(annotations_ && GetActiveIrc() && !GRclipboard().empty()); });

  // The measurements: a pending measurement the next drawing takes.
  for (uint32_t id : {ZV_CMD_MES_DISTANCE, ZV_CMD_MES_POINT, ZV_CMD_MES_ANGLE, ZV_CMD_MES_RATE, ZV_CMD_MES_ADV_ANGLE,
                      ZV_CMD_MES_MULTI_DISTANCE, ZV_CMD_MES_CALIBRATION}) {
    const auto cid = uint32_t(id);
    onCommand(cid, [this, cid] {
      if (!annotations_ || !GetActiveIrc()) return;
      mosaicFlags_ |= 4;
      syncAnnotationFrames();
      // This only prepares the measurement; its type then shows up in GetPendingMeasureType, which
      // the update handler below reads.
      ZVstartMeasurement(annotations_.get(), GetActiveIrc(), int(cid), statusMessage);
    });
    onUpdate(cid, [this, cid, withFrame](QnCmdUI* ui) {
      withFrame(ui);
      const int pending = annotations_ ? annotations_->GetPendingMeasureType() : 0;
      // Zero means that nothing is pending, so it is ruled out first and cannot match a command
      // whose type is also 0.
      ui->SetCheck(pending && pending == ZVmesTypeOfCommand(int(cid)) ? 1 : 0);
    });
  }
  onUpdate(ID_MESROIMAXAVG, onSelection);

  // Cine: playable with two frames or more, the magnifier closed and the window not minimised.
  auto playable = [this] {
    // Starts from the top-level window and prefers an MDI child frame among the parents. The loop
    // does not stop at the first one, so the outermost wins.
    QWidget* frame = window();
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
      if (dynamic_cast<QnMDIChildFrame*>(w)) frame = w;
    return order_ && order_->TotalCount() >= 2 && !IsSpecialDisplay() && !(frame && frame->isMinimized());
  };
  // A cine that is already running or paused keeps its button enabled even when a new one could
  // not start.
  onUpdate(ID_CINELOOP_INCR_SPEED, [this, playable](QnCmdUI* ui) { ui->Enable(cineState_ != 0 || playable()); });
  onUpdate(ID_CINELOOP_PAUSE, [this, playable](QnCmdUI* ui) {
    ui->Enable(cineState_ != 0 || playable());
    // State 2 is the one shown as paused.
    ui->SetCheck(cineState_ == 2 ? 1 : 0);
  });
  // Slowing down and stopping make sense only for a cine in progress, so playable is not
  // consulted.
  for (uint32_t id : {ID_CINELOOP_DECR_SPEED, ID_CINELOOP_STOP})
    onUpdate(id, [this](QnCmdUI* ui) { ui->Enable(cineState_ != 0); });

  // The Image menu's window level.
  auto withWindowLevel = [this](QnCmdUI* ui) {
    CIrc* a = GetActiveIrc();
    ui->Enable(a && a->GetWindowLevel() && !IsCinePlaying());
  };
  onCommand(ID_RESETWL, [this] {
    CIrc* a = GetActiveIrc();
    ZVwindowLevel* w = a ? a->GetWindowLevelForChange() : nullptr;
    if (!w) return;
    w->ReapplyDefault();
    w->SetState(ZVwindowLevel::Default);
    // Both reset commands announce the change with 1, while inverse video sends 3.
    SendMessage(g_WM_ZVVIEWSETINFO, 1, 0);
  });
  onUpdate(ID_RESETWL, withWindowLevel);
  onCommand(ID_RESETWLTODC, [this] {
    CIrc* a = GetActiveIrc();
    CZVframe* f = a ? a->GetFrame() : nullptr;
    CZVwindowLevelList* own = f ? f->GetWindowLevelList() : nullptr;
    ZVwindowLevel* first = own ? own->GetAt(0) : nullptr;
    // The level to change is requested only when the frame's list has a first entry, so a frame
    // without one is left as it was.
    ZVwindowLevel* w = first ? a->GetWindowLevelForChange() : nullptr;
    if (!w) return;
    // The first entry is only read; its values go into the context's own level.
    w->CopyFrom(first, 2);
    SendMessage(g_WM_ZVVIEWSETINFO, 1, 0);
  });
  onUpdate(ID_RESETWLTODC, [this, withWindowLevel](QnCmdUI* ui) {
    withWindowLevel(ui);
    CIrc* a = GetActiveIrc();
    CZVframe* f = a ? a->GetFrame() : nullptr;
    CZVwindowLevelList* own = f ? f->GetWindowLevelList() : nullptr;
    // Runs after withWindowLevel and can only disable, so both conditions have to hold.
    if (!own || !own->GetAt(0)) ui->Enable(false);
  });
  onCommand(ID_INVERSE_VIDEO, [this] {
    CIrc* a = GetActiveIrc();
    if (!a || !a->GetWindowLevel()) return;
    // Each call flips the present state, and the check mark below reads the same value back.
    a->SetInverseVideo(!a->GetInverseVideo());
    SendMessage(g_WM_ZVVIEWSETINFO, 3, 0);
  });
  onUpdate(ID_INVERSE_VIDEO, [this, withWindowLevel](QnCmdUI* ui) {
    withWindowLevel(ui);
    CIrc* a = GetActiveIrc();
    ui->SetCheck(a && a->GetInverseVideo() ? 1 : 0);
  });
}
