// The interaction classes of the shapes.
#pragma once

#include <vector>

#include "GRui.h"

// Lets several shapes be attached, drawn, restyled and hit-tested as one through the CGRui
// interface. The members are raw pointers in a vector, and Members() hands out that live list, so
// growing it can invalidate iterators a caller still holds.
class CGRuiGroup : public CGRui {
 public:
  CGRuiGroup() = default;
  ~CGRuiGroup() override;
  bool Attach(CGRcore* model, CGRuiManager* frame, const GRlogPen& pen, const GRlogBrush* brush) override;
  void AddMember(CGRui* ui);
  const std::vector<CGRui*>& Members() const { return members_; }
  void Draw(QnDC* dc) override;
  bool SetAttributes(const GRlogPen& pen, const GRlogBrush* brush, bool redraw) override;
  void RebuildFromModel(int redraw) override;
  bool HasRegion() override;
  bool UpdateBoundingRect() override;
  int HitTest(int x, int y, int* inside) const override;
  bool Intersects(const QnRect& r) const override;
  void Detach() override;

 private:
  void rebuildRegion();
  std::vector<CGRui*> members_;
  bool hasRegion_ = false;
};
