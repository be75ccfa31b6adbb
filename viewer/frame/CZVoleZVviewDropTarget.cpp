/*
 * Handles drags dropped on a viewer window. OnDragOver and OnDrop both rely on DropFormat, so a
 * copy is offered only for data the drop will recognise. DropOnView takes the tile cell under the
 * centre of its own window, then opens dragged desktop items there or activates the dragged series
 * window and tiles the screen again.
 */
#include "CZVoleZVviewDropTarget.h"

#include <algorithm>

#include "COleIrcDataSource.h"
#include "CQnMainFrame.h"
#include "CZVview.h"
#include "QnFrame.h"
#include "ZVdisplaySession.h"
#include "ZVfacades.h"

#include <QMdiArea>

namespace {
// The object kind of the study desktop's drag payloads ("SLmg").
constexpr uint32_t kDesktopKind = 0x534C6D67;

}  // namespace

// Cells are numbered row by row from 0; -1 means no grid applies. In a 1200 x 800 area with 2 rows
// and 3 columns, cells are 400 x 400, so (900, 500) lies in row 1, column 2: 1 * 3 + 2 = 5. Points
// outside are clamped to the nearest cell, and the minimum size of 1 prevents a division by zero
// in a tiny area.
int CZVoleZVviewDropTarget::CellAt(QPoint at, int screen) {
  CQnMainFrame* main = CQnMainFrame::instance();
  int32_t rows = 0, columns = 0;
  if (!main || DisplaySession::IsFullTileMode(screen)) return -1;
  DisplaySession::GetTileMode(screen, rows, columns);
  if (rows <= 0 || columns <= 0 || !main->GetMDIClient()) return -1;
  const QRect area = main->GetMDIClient()->viewport()->rect();
  const int w = std::max(1, area.width() / columns), h = std::max(1, area.height() / rows);
  const QPoint c = at - area.topLeft();
  const int r = std::clamp(c.y() / h, 0, rows - 1), k = std::clamp(c.x() / w, 0, columns - 1);
  return r * columns + k;
}

// Uses the centre, so a window slightly off the grid still counts for the cell it mostly covers.
int CZVoleZVviewDropTarget::CellOf(QnMDIChildFrame* child, int screen) {
  return child ? CellAt(child->geometry().center(), screen) : -1;
}

// The order of kFormats decides when the data offers several; 0 means nothing usable.
uint32_t CZVoleZVviewDropTarget::DropFormat(const QnDataObject& data) {
  for (uint32_t f : kFormats) {
    const uint32_t kind = f == COleIrcDataSource::kFormatWindow ? COleIrcDataSource::kWindowKind : kDesktopKind;
    // Only this run's live objects count: a drag from another process offers nothing.
    if (data.IsDataAvailable(f) && data.GetObject(f, kind)) return f;
  }
  return 0;
}

uint32_t CZVoleZVviewDropTarget::OnDragOver(QWidget*, QnDataObject& data, uint32_t, QnPoint) {
  return DropFormat(data) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
}

bool CZVoleZVviewDropTarget::OnDrop(QWidget*, QnDataObject& data, uint32_t, QnPoint pt) {
  const uint32_t f = DropFormat(data);
  return f && DropOnView(data, f, pt);
}

bool CZVoleZVviewDropTarget::DropOnView(const QnDataObject& data, uint32_t format, QnPoint) {
  if (!view_) return false;
  CQnMainFrame* main = CQnMainFrame::instance();
  QnMDIChildFrame* own = view_->GetParentFrame();
  const int screen = view_->ScreenIndex();
  const int cell = main && own ? CellOf(own, screen) : -1;
  switch (format) {
    case 525:
    case 523: {
      void* desktop = data.GetObject(format, kDesktopKind);
      if (!desktop) return false;
      if (format == 525) ZVselection().OpenDraggedItems(static_cast<const SLdesktopHost*>(desktop), screen, cell);
      return true;
    }
    case COleIrcDataSource::kFormatWindow: {
      auto* doc = static_cast<QnDocument*>(data.GetObject(format, COleIrcDataSource::kWindowKind));
      if (!doc || !main) return false;
      QnMDIChildFrame* dropped = nullptr;
      for (QnMDIChildFrame* c : main->children())
        if (QnView* v = c->GetActiveView(); v && v->GetDocument() == doc) dropped = c;
      // A window dropped on itself changes nothing.
      if (!dropped || dropped == own) return true;
      // Restored first, as a minimised or maximised window does not sit in a cell. TileWindows is
      // given only a screen and a cell, so the dropped window is made the active one before the
      // call.
      if (dropped->isMinimized() || dropped->isMaximized()) dropped->showNormal();
      main->MDIActivate(dropped);
      main->TileWindows(screen, cell);
      return true;
    }
    default: return false;
  }
}
