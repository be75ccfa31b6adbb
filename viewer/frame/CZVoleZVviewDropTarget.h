// The drop target of an image view: series and images dragged from the study desktop and series
// windows dragged from another view.
#pragma once

#include "QnDataTransfer.h"

class CZVview;
class QnMDIChildFrame;

class CZVoleZVviewDropTarget : public QnDropTarget {
 public:
  // The formats a view takes, in the order a drop looks for them: the desktop's drag, its first
  // format, a series window, the desktop's second format.
  static constexpr uint32_t kFormats[] = {525, 523, 514, 526};

  explicit CZVoleZVviewDropTarget(CZVview* view) : view_(view) {}
  uint32_t OnDragOver(QWidget* wnd, QnDataObject& data, uint32_t keyState, QnPoint pt) override;
  bool OnDrop(QWidget* wnd, QnDataObject& data, uint32_t effect, QnPoint pt) override;
  // The format a drop takes, 0 for none.
  static uint32_t DropFormat(const QnDataObject& data);
  // The view's drop of a format: true when done.
  bool DropOnView(const QnDataObject& data, uint32_t format, QnPoint pt);
  // The cell of the screen's tile grid that a child frame lies in, or that a point of the MDI area's
  // viewport falls in; -1 without a grid.
  static int CellOf(QnMDIChildFrame* child, int screen);
  static int CellAt(QPoint viewportPoint, int screen);

 private:
  CZVview* view_;
};
