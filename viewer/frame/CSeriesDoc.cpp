/*
 * Connects a series item to its window and fills that window while pixels are read. The document
 * hands the item's image model to a shared pixel loader, whose notices return through OnFrameRead
 * and go on to the views. The series view builds its contexts from the image, then marks those of
 * an arriving frame as modified, adjusts windows still at their default and redraws. Two
 * single-shot timers hold the cost down: one gathers frames when the display order is long, the
 * other spaces the redraws. The item's framesPending, set in StartLoading, steers both the loading
 * bar and the redraw pace.
 */
#include "CSeriesDoc.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QTime>

#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <map>

#include "BGNDpixelReader.h"
#include "CDIBlayout.h"
#include "DCODpresentationState.h"
#include "CQnMainFrame.h"
#include "DCdataset.h"
#include "DCdictionary.h"
#include "DCsyntax.h"
#include "DCwrite.h"
#include "OBobjects.h"
#include "OBrecords.h"
#include "QnGdi.h"
#include "QnOriginalImage.h"
#include "ZVimageItem.h"
#include "ZVirc.h"
#include "ZVpixelLoading.h"
#include "ZVreaderLink.h"
#include "ZVseriesLocalizer.h"
#include "ZVviewerItems.h"
#include "ZVwindowLevel.h"

namespace {

// The loader that takes the reader's notices on the user-interface thread (the main frame's, else one
// of our own); each document registers its image with itself as the frames' receiver.
struct SeriesLoading {
  // Made at most once, on first need, and handed qApp; no document deletes it, because they all
  // share it.
  ZVpixelLoader* own = nullptr;

  // The loader now in charge, made when there is none; null only when `make` is false.
  ZVpixelLoader* current(bool make) {
    // Asked again on each call rather than cached, so a loader linked in later takes precedence
    // over our own.
    ZVpixelLoader* l = ZVreaderLink::Loader();
    if (!l) {
      if (!own && make) {
        BGNDpixelReader& r = BGNDpixelReader::Instance();
        r.Init();
        own = new ZVpixelLoader(r, qApp);
      }
      l = own;
    }
    return l;
  }
};

SeriesLoading& loading() {
  static SeriesLoading s;
  return s;
}

}  // namespace

// ---- document ----

CSeriesDocument::~CSeriesDocument() {
  StopLoading();
  if (SeriesItem* item = item_) {
    // Cleared before the call, so that anything ForgetDocument calls back on this document finds
    // no item.
    item_ = nullptr;
    item->ForgetDocument(this);
  }
}

bool CSeriesDocument::OnNewDocument() {
  if (!QnDocument::OnNewDocument()) return false;
  // With no item being opened the document stays empty: Image() is null and StartLoading returns
  // 0.
  if (SeriesItem::s_opening) BindSeriesItem(SeriesItem::s_opening);
  return true;
}

void CSeriesDocument::BindSeriesItem(SeriesItem* item) {
  item_ = item;
  if (item) {
    item->BindDocument(this);
    SetTitle(item->GetWindowTitle());
  }
}

void CSeriesDocument::UnbindSeriesItem() {
  // Withdraws the reads and drops the image reference before the item is let go. StopLoading works
  // from loading_, so it does not need the item.
  StopLoading();
  item_ = nullptr;
}

CQnOriginalImage* CSeriesDocument::Image() const { return item_ ? item_->ImageModel() : nullptr; }

// Returns 0 without queuing when there is no image or when this image is already loading, so a
// second view opened on the document does not request its pixels twice. A different image first
// ends the loading of the previous one.
int CSeriesDocument::StartLoading() {
  CQnOriginalImage* image = Image();
  if (!image || loading_ == image) return 0;
  StopLoading();
  ZVpixelLoader* l = loading().current(true);
  if (!l) return 0;
  loading_ = image;
  // This reference keeps the image alive until StopLoading, whatever the item does with its model.
  // The receiver is registered before the pixels are requested, so even a read that finishes at
  // once has somewhere to report.
  image->AddRef();
  l->AddImage(image, this);
  const int n = image->RequestPixels(BGNDpixelReader::Instance());
  if (item_) item_->framesPending = n;
  return n;
}

// May be called repeatedly: loading_ is null after the first call. It asks for the loader without
// making one, since creating a loader only to remove an image would be pointless; with none in
// charge the image cancels its reads itself. The release comes last because both paths still use
// the image.
void CSeriesDocument::StopLoading() {
  if (!loading_) return;
  if (ZVpixelLoader* l = loading().current(false)) l->RemoveImage(loading_);
  else loading_->CancelReads(BGNDpixelReader::Instance());
  loading_->Release();
  loading_ = nullptr;
}

void CSeriesDocument::OnFrameRead(CQnOriginalImage* image, ZVimageItem* item, int frameIndex, int status) {
  // Only the frame that arrived: the other files of the series carry the same frame indices.
  CQnOriginalFrame* of = image ? image->FindFrame(item, frameIndex) : nullptr;
  if (of && of->ArePixelsLoaded()) {
    const std::vector<QnView*> all = views();  // a view may close while it updates
    for (QnView* v : all) {
      // The copied list may hold a pointer to a view already destroyed, so it is looked up in the
      // live list before it is used.
      if (std::find(views().begin(), views().end(), v) == views().end()) continue;
      if (auto* series = dynamic_cast<CQnWinView*>(v)) series->OnFrameArrived(of);
      else v->OnUpdate(nullptr, kHintFrame, of);
    }
  }
  // The item is told after the views, because refreshWhileLoading expects the frame being
  // delivered to be still counted in framesPending.
  if (item_) item_->OnFrameArrived(frameIndex, status == 0 || status == -1 || status == 1);
  if (status == -1 && item && !readFailureShown_) {
    // A frame whose pixels cannot be read stays black: the user is told why rather than left to guess.
    readFailureShown_ = true;
    const DCcontext* root = item->Dataset() ? DCrootContext(item->Dataset()) : nullptr;
    const char* syntax = root ? root->transferSyntax : nullptr;
    const DCsyntaxKind kind = DCtransferSyntaxKind(syntax);
    // Chooses whom the message blames. A syntax that is not encapsulated, or one of the kinds
    // listed, counts as decodable, so the failure is put down to the file; otherwise the missing
    // decoder is named. JPEG-LS near-lossless is recognised by its UID instead of its kind.
    const bool decodable = !DCisEncapsulatedSyntax(syntax) || kind == DC_TS_RLE || kind == DC_TS_JPEG_LOSSY ||
                           kind == DC_TS_JPEG_LOSSLESS || kind == DC_TS_JPEG_PRIVATE_LOSSLESS ||
                           (syntax && std::strcmp(syntax, "1.2.840.10008.1.2.4.81") == 0);
    const QString path = QString::fromStdString(item->Path());
    const QString text =
        decodable ? QStringLiteral("The pixels of %1 could not be read: the file is damaged or cut short.").arg(path)
                  : QStringLiteral("The pixels of %1 cannot be shown: the viewer has no decoder for its transfer syntax, %2.")
                        .arg(path, QString::fromLatin1(DCuidNameOf(syntax)));
    if (CQnMainFrame* f = CQnMainFrame::instance()) f->ReportRequestFailure(text);
  }
}

// ---- the placeholder view ----

CZVseriesViewBase::CZVseriesViewBase() {
  // Qt fills the widget from the palette before it paints, which is why OnDraw can stay empty.
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::black);
  setPalette(p);
}

void CZVseriesViewBase::OnDraw(QnDC*) {}

// ---- series view ----

int CQnWinView::ScreenIndex() const {
  CSeriesDocument* d = GetSeriesDocument();
  SeriesItem* s = d ? d->seriesItem() : nullptr;
  return s && s->ScreenIndex >= 0 ? s->ScreenIndex : 0;
}

void CQnWinView::OnInitialUpdate() {
  CZVviewMosaic::OnInitialUpdate();
  // The display order is built before loading starts; without it OnFrameArrived could only
  // invalidate the window, not mark contexts or adjust their ranges.
  ShowImage();
  if (CSeriesDocument* d = GetSeriesDocument()) d->StartLoading();
}

void CQnWinView::OnActivateView(bool activate, QnView* activated, QnView* deactivated) {
  CZVviewMosaic::OnActivateView(activate, activated, deactivated);
  if (!activate) return;
  if (CSeriesDocument* d = GetSeriesDocument())
    if (SeriesItem* s = d->seriesItem()) s->ReprioritizeReading();
}

// Builds a context for the first frame, completes its blocks and passes it to BuildDisplayOrder,
// whose result is returned. Returns 0 when there is no image, frame or context. The localizer has
// to be set before the order is built, and the display rules come after it because they apply to
// the contexts in that order.
int CQnWinView::ShowImage() {
  CSeriesDocument* d = GetSeriesDocument();
  CQnOriginalImage* image = d ? d->Image() : nullptr;
  if (!image || image->GetFrameCount() == 0) return 0;
  CZVframe* first = image->GetFrame(0);
  CIrc* irc = CIrc::NewIrc(first);
  if (!irc) return 0;
  irc->CreateSeriesBlock();
  irc->CreateGeometryBlock();
  irc->CreateDisplayBlock();
  irc->InitWLBlock(nullptr);
  // Every context of the series takes the reference image with its geometry.
  if (CIrc* localizer = ZVmakeLocalizerIrc(d->seriesItem(), first)) {
    irc->SetLocalizerIrc(localizer, false);
    localizer->Release();
  }
  const int r = BuildDisplayOrder(irc, nullptr, false, 0);
  irc->Release();
  ApplyDisplayRules();
  Refresh(true);
  return r;
}

void CQnWinView::DrawTiles(QPainter& p, const QRect& update, bool overlays) {
  CZVviewMosaicInput::DrawTiles(p, update, overlays);
  CSeriesDocument* d = GetSeriesDocument();
  SeriesItem* s = d ? d->seriesItem() : nullptr;
  // Printed pages never get the bar. With 200 frames and 50 pending it shows 150 of 200; a pending
  // count above the total is shown as 0 done.
  if (!s || s->framesPending <= 0 || printing_) return;
  ZVloadingBar bar;
  bar.Start(s->CountFrames());
  bar.count = std::max(0, bar.total - s->framesPending);
  bar.Draw(p, rect());
}

DCODpresentationStateList* CQnWinView::PresentationStatesOf(const CIrc* irc) const {
  CSeriesDocument* d = GetSeriesDocument();
  SeriesItem* s = d ? d->seriesItem() : nullptr;
  auto* f = irc ? dynamic_cast<CQnOriginalFrame*>(irc->GetFrame()) : nullptr;
  if (!s || !f || !f->GetItem()->Record()) return nullptr;
  // DICOM frame numbers count from 1.
  return s->FindPresentationStates(f->GetItem()->Record()->instanceUid, f->GetFrameIndex() + 1);
}

// Up to kFramesTakenAlone contexts, the frame is handled at once: its contexts are marked, the
// ranges updated, then a redraw requested, so the redraw already uses the new window. Above that
// it only joins arrived_, and flushArrivedFrames does the same work for the whole batch.
void CQnWinView::OnFrameArrived(CZVframe* frame) {
  if (!order_) {
    Invalidate();
    return;
  }
  if (order_->TotalCount() > kFramesTakenAlone) {
    arrived_.insert(frame);
    if (!arrivedFlush_) {
      arrivedFlush_ = new QTimer(this);
      arrivedFlush_->setSingleShot(true);
      QObject::connect(arrivedFlush_, &QTimer::timeout, this, [this] { flushArrivedFrames(); });
    }
    // The passes take at most a fifth of the time.
    if (!arrivedFlush_->isActive()) arrivedFlush_->start(static_cast<int>(std::clamp<qint64>(arrivedPassMs_ * 4, 16, 1000)));
    return;
  }
  order_->ForEach([frame](CIrc* c) {
    if (c->GetFrame() == frame) c->SetModified(true);
  });
  ApplyLoadedRanges(frame);
  refreshWhileLoading();
}

void CQnWinView::OnUpdate(QnView* sender, LPARAM hint, void* hintObject) {
  if (hint == CSeriesDocument::kHintLoaded) {
    // The order matters: flushing the gathered frames may leave a redraw waiting on its timer,
    // which the second call then carries out at once.
    flushArrivedFrames();
    flushLoadingRefresh();
    update();  // the loading bar goes
    return;
  }
  CZVviewMosaic::OnUpdate(sender, hint, hintObject);
}

void CQnWinView::refreshWhileLoading() {
  CSeriesDocument* d = GetSeriesDocument();
  SeriesItem* s = d ? d->seriesItem() : nullptr;
  // The frame being delivered still counts as pending: more than one means more are on their way.
  if (!s || s->framesPending <= 1) {
    flushLoadingRefresh();
    Refresh(false);
    lastLoadingRefresh_.start();
    return;
  }
  // The waiting redraw will also cover this frame, whose contexts are already marked.
  if (loadingRefresh_ && loadingRefresh_->isActive()) return;
  const QScreen* sc = screen();
  const double hz = sc && sc->refreshRate() >= 20 ? sc->refreshRate() : 60.0;
  // At 60 Hz the period is 16 ms, at 144 Hz 6 ms. A missing screen or a rate below 20 counts as 60
  // Hz. Before the first redraw the elapsed time is taken as a full period, so that one is
  // immediate.
  const qint64 period = std::clamp<qint64>(static_cast<qint64>(1000.0 / hz), 4, 50);
  const qint64 since = lastLoadingRefresh_.isValid() ? lastLoadingRefresh_.elapsed() : period;
  if (since >= period) {
    Refresh(false);
    lastLoadingRefresh_.start();
    return;
  }
  if (!loadingRefresh_) {
    loadingRefresh_ = new QTimer(this);
    loadingRefresh_->setSingleShot(true);
    loadingRefresh_->setTimerType(Qt::PreciseTimer);
    QObject::connect(loadingRefresh_, &QTimer::timeout, this, [this] {
      Refresh(false);
      lastLoadingRefresh_.start();
    });
  }
  // Waits only for the rest of the period: 10 ms after the last redraw at 60 Hz, that is 6 ms.
  loadingRefresh_->start(static_cast<int>(period - since));
}

// Draws only if a redraw was owed; with no active timer nothing happens.
void CQnWinView::flushLoadingRefresh() {
  if (!loadingRefresh_ || !loadingRefresh_->isActive()) return;
  loadingRefresh_->stop();
  Refresh(false);
  lastLoadingRefresh_.start();
}

void CQnWinView::flushArrivedFrames() {
  if (arrivedFlush_) arrivedFlush_->stop();
  if (arrived_.empty()) return;
  std::unordered_set<const CZVframe*> frames;
  // The swap empties arrived_ before the pass, so a frame reported meanwhile goes into the next
  // batch.
  frames.swap(arrived_);
  if (!order_) return;
  QElapsedTimer pass;
  pass.start();
  order_->ForEach([&frames](CIrc* c) {
    if (frames.count(c->GetFrame())) c->SetModified(true);
  });
  applyLoadedRanges([&frames](const CZVframe* f) { return frames.count(f) != 0; });
  // Sets the next wait, four times the pass: 30 ms gives 120 ms, 1 ms is raised to 16 ms and 400
  // ms is held to 1000 ms.
  arrivedPassMs_ = pass.elapsed();
  refreshWhileLoading();
}

void CQnWinView::ApplyLoadedRanges(CZVframe* frame) {
  applyLoadedRanges([frame](const CZVframe* f) { return f == frame; });
}

// Gathers, per window, the union of the ranges of its loaded frames, not just the new ones: frames
// of 0 to 900 and -50 to 1200 sharing a window give -50 to 1200. Windows no longer in the Default
// state are left alone, so a chosen setting survives loading.
void CQnWinView::applyLoadedRanges(const std::function<bool(const CZVframe*)>& arrived) {
  if (!order_) return;
  // Until its pixels are read a frame's range is the header's estimate (often the whole range of its
  // bits). A window still at its default follows the range of the frames read that use it.
  std::map<ZVwindowLevel*, std::pair<float, float>> ranges;
  bool touched = false;
  order_->ForEach([&](CIrc* c) {
    ZVwindowLevel* w = c->GetWindowLevel();
    auto* f = dynamic_cast<CQnOriginalFrame*>(c->GetFrame());
    if (!w || !f || w->GetState() != ZVwindowLevel::Default || !f->ArePixelsLoaded()) return;
    touched |= arrived(f);
    const float lo = f->GetMinValue(), hi = f->GetMaxValue();
    auto [it, fresh] = ranges.emplace(w, std::make_pair(lo, hi));
    if (!fresh) it->second = {std::min(it->second.first, lo), std::max(it->second.second, hi)};
  });
  // No window at its default uses a frame that just arrived, so the ranges cannot have changed
  // because of it.
  if (!touched) return;
  for (auto& [w, r] : ranges) {
    float lo = 0, hi = 0;
    w->GetDefaultRange(&lo, &hi);
    if (lo == r.first && hi == r.second) continue;
    w->SetDefaultRange(r.first, r.second);
    w->ReapplyDefault();
  }
  // A window can be shared, so contexts of frames that arrived earlier, or not yet, are marked
  // too.
  order_->ForEach([&](CIrc* c) {
    if (ranges.count(c->GetWindowLevel())) c->SetModified(true);
  });
}

std::unique_ptr<QnDocTemplate> ZVmakeSeriesDocTemplate(std::function<QnView*()> view) {
  if (!view) view = [] { return new CQnWinView; };
  return std::make_unique<QnDocTemplate>(
      ZV_SERIES_TEMPLATE_ID, [] { return new CSeriesDocument; }, [] { return new CSeriesChildFrame; },
      std::move(view));
}
