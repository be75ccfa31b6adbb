// The series document, its child frame and the template that makes them (resource 131). A series
// window holds one series item and its views; the mosaic view is its usual view.
#pragma once

#include "CQnMainFrame.h"
#include "QnDocView.h"
#include "QnFrame.h"

#include <functional>
#include <memory>

class CSeriesDocument : public QnDocument {
 public:
  CSeriesDocument() = default;
  // The bound series item (opaque to the frame's library).
  void* seriesItem() const { return item_; }
  void BindSeriesItem(void* item) { item_ = item; }

 private:
  void* item_ = nullptr;
};

class CSeriesChildFrame : public QnMDIChildFrame {
 public:
  CSeriesChildFrame() = default;
};

// A series view until the mosaic view replaces it: a black window.
class CZVseriesViewBase : public QnView, public ZVframeView {
 public:
  CZVseriesViewBase();
  void OnDraw(QnDC* dc) override;
};

// The series document template; `view` makes the template's views (the mosaic view once it exists).
std::unique_ptr<QnDocTemplate> ZVmakeSeriesDocTemplate(std::function<QnView*()> view = {});
