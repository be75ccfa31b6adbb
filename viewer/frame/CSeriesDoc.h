// The series document, its child frame and the template that makes them (resource 131). A series
// window holds one series item, its image model while the window is open, and its views; the series
// view (CQnWinView, a mosaic view) shows the image model's frames in display order and fills as the
// background reader delivers them.
#pragma once

#include "CQnMainFrame.h"
#include "CZVviewMosaicInput.h"
#include "QnDocView.h"
#include "QnFrame.h"
#include "ZVpixelLoading.h"

#include <QElapsedTimer>

#include <functional>
#include <memory>
#include <unordered_set>

class CQnOriginalImage;
class CZVframe;
class DCODpresentationStateList;
class QTimer;
class SeriesItem;
class ZVimageItem;

class CSeriesDocument : public QnDocument, public ZVframeReceiver {
 public:
  // Update hints: a frame's pixels arrived (the hint object is the frame), every frame arrived.
  static constexpr LPARAM kHintFrame = 0x51, kHintLoaded = 0x52;

  CSeriesDocument() = default;
  ~CSeriesDocument() override;
  // The attach step: the item being opened binds itself to the new document.
  bool OnNewDocument() override;
  SeriesItem* seriesItem() const { return item_; }
  void BindSeriesItem(SeriesItem* item);
  void UnbindSeriesItem();
  CQnOriginalImage* Image() const;
  // Queues the pixels still missing; the count queued.
  int StartLoading();
  void StopLoading();
  // Frame `frameIndex` of the image's file `item` was read (status as the reader gives it): series
  // views take the frame typed, other views hear of it through the frame hint.
  void OnFrameRead(CQnOriginalImage* image, ZVimageItem* item, int frameIndex, int status) override;

 private:
  SeriesItem* item_ = nullptr;
  CQnOriginalImage* loading_ = nullptr;
  bool readFailureShown_ = false;  // one message per series, however many of its frames fail
};

class CSeriesChildFrame : public QnMDIChildFrame {
 public:
  CSeriesChildFrame() = default;
};

// A series view until the real one is chosen: a black window (kept for tests of the frame).
class CZVseriesViewBase : public QnView, public ZVframeView {
 public:
  CZVseriesViewBase();
  void OnDraw(QnDC* dc) override;
};

// The series view: one rendering context per frame of the series' image model.
class CQnWinView : public CZVviewMosaicInput {
 public:
  CQnWinView() = default;
  CSeriesDocument* GetSeriesDocument() const { return dynamic_cast<CSeriesDocument*>(GetDocument()); }
  // The pixels of one of the series' frames arrived: its tiles are redrawn.
  void OnFrameArrived(CZVframe* frame);
  int ShowImage() override;
  int ScreenIndex() const override;
  // The presentation states filed for a context's image and frame.
  DCODpresentationStateList* PresentationStatesOf(const CIrc* irc) const;
  // The display rule of the series (the main frame's display session), then each frame's first
  // presentation state, applied to the contexts of the display order (ZVviewStates.cpp).
  int ApplyDisplayRules();
  // Windows at their default range take the range of the frames read so far that use them.
  void ApplyLoadedRanges(CZVframe* frame);

 protected:
  void OnInitialUpdate() override;
  void OnActivateView(bool activate, QnView* activated, QnView* deactivated) override;
  void OnUpdate(QnView* sender, LPARAM hint, void* hintObject) override;
  // The tiles' overlays, and the loading bar while frames are still read.
  void DrawTiles(QPainter& p, const QRect& update, bool overlays) override;

 private:
  // While the series loads, the tiles whose frames arrived are drawn at most once per display
  // refresh, however fast the frames come; the first and the last frame are drawn at once.
  void refreshWhileLoading();
  void flushLoadingRefresh();
  // Above this many contexts, the frames that arrive are taken together, a pass over the display
  // order at a time: one pass per frame would cost the square of the frame count.
  static constexpr int kFramesTakenAlone = 4096;
  void flushArrivedFrames();
  void applyLoadedRanges(const std::function<bool(const CZVframe*)>& arrived);
  QTimer* loadingRefresh_ = nullptr;
  QElapsedTimer lastLoadingRefresh_;
  std::unordered_set<const CZVframe*> arrived_;
  QTimer* arrivedFlush_ = nullptr;
  qint64 arrivedPassMs_ = 0;
};

// The series document template; `view` makes the template's views (the series view by default).
std::unique_ptr<QnDocTemplate> ZVmakeSeriesDocTemplate(std::function<QnView*()> view = {});
