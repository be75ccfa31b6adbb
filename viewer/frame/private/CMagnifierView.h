// A small captionless window over an image view that shows the area around a point enlarged by an
// integer factor (2 to 8), and the dialog of the view's interpolation method.
#pragma once

#include <QWidget>

#include <vector>

#include "QnDialog.h"
#include "QnGdi.h"
#include "ZVdisplayNotice.h"

class CDIBlayout;
class CIrc;
class CZVlistIrc;
class CZVview;

class CMagnifierView : public QWidget {
 public:
  CMagnifierView();
  ~CMagnifierView() override;
  // Over `parent` at `r` (the parent's client coordinates); false without the parent's layout. While
  // shown it draws again at each of the parent's display notices.
  bool Create(CZVview* parent, const QRect& r);
  // The centre becomes the middle of the lens rectangle, held inside the parent's client area.
  void SetCentre(const QRect& lens);
  QnPoint Centre() const { return centre_; }
  int Factor() const { return factor_; }
  void SetFactor(int f);
  // 1 when drawn, 0 when it closed itself.
  int UpdateView();
  // The geometry a move or size ends with: at least 8 x 8, the width a multiple of 4, inside the parent.
  QRect Constrain(const QRect& r) const;
  // The factor menu's entries (ids 102 to 108 and 101), checked id first.
  static int CheckedEntry(int factor) { return factor + 100; }
  void OnMenuCommand(int id);
  // What the window shows: its own layout's DIB.
  QImage picture() const;
  CDIBlayout* layout() const { return layout_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  CZVview* view_ = nullptr;
  ZVdisplayNotifier::Subscription notices_;
  QnPoint centre_{0, 0};
  int factor_ = 2;
  bool moved_ = false;
  QPoint grab_;
  bool dragging_ = false, sizing_ = false;
  QSize grabSize_;
  static constexpr int kGrip = 6;  // the sizing corner
  // Copies of the parent's tile contexts, sharing their window levels and parameter blocks; remade
  // when the parent's tiles show other contexts.
  bool makeCopies();
  void releaseCopies();
  CDIBlayout* layout_ = nullptr;
  CZVlistIrc* copies_ = nullptr;
  std::vector<CIrc*> sources_;
};

class CInterpolationDialog : public QnDialog {
 public:
  explicit CInterpolationDialog(QWidget* parent = nullptr);
  int32_t code = 0;  // the method, plus 32 when it applies only when shrinking
  bool OnInitDialog() override;
  void OnOK() override;
};
