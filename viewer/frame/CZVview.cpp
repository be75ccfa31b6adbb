/*
 * Draws an image view from its layout's DIB and turns the same picture into files, clipboard data,
 * films of a sequence and printed pages. Painting may put a waiting tile straight into the
 * window's backing store, which leaves the DIB behind; deferred_ and windowOnly_ record such
 * tiles, and SyncDib or catchUpDib brings the DIB up to date before it is read. Saving, copying
 * and printing go through RenderPicture, mostly by way of CaptureDib, which packs the picture as a
 * bottom-up DIB. The loop mode and the last save choices are shared by the views of the process.
 */
#include "CZVview.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QPaintEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "CDIBlayout.h"
#include "CQnUIscrollDlg.h"
#include "DCdataset.h"
#include "DCwrite.h"
#include "IFavi.h"
#include "IFexport.h"
#include "IFexportFile.h"
#include "OBobjects.h"
#include "QnDataTransfer.h"
#include "QnFrame.h"
#include "QnGdi.h"
#include "QnPrint.h"
#include "QnResources.h"
#include "QnUIcommandIds.h"
#include "QnUIconfig.h"
#include "QnUser.h"
#include "ZVframeSettings.h"
#include "ZVmodelSettings.h"
#include "ZVviewerSettings.h"
#include "ZVirc.h"
#include "QnOriginalImage.h"
#include "ZVimageItem.h"
#include "OBrecords.h"
#include <QDate>
#include "ZVregisteredMessages.h"
#include "ZVviewerItems.h"
#include "ZVprintCommand.h"
#include "QnUIdibSection.h"

namespace {

constexpr int32_t kWriteFailed = 6036, kErrorTitle = 6005, kNoCapture = 6011, kClipboardRefused = 6034,
                  kQualityTitle = 6081, kQualityText = 6082, kSequenceWait = 6516, kSequenceFailed = 6040,
                  kCaptureFailed = 6678;

// -1 means not read yet; LoopMode then loads it from the registry. Loaded and set values lie
// between 0 and 2.
int g_loopMode = -1;
// Counts from 1, in the order of the entries that SaveFilters returns.
int g_lastFilter = 1;
int g_jpegQuality = 75;
QString g_lastFolder;

std::string mosaicSection() { return std::string(ZVframeSettings::kProgramKey) + "\\Mosaic"; }

// Writes the low byte first, byte by byte, so the result depends neither on the alignment of the
// position nor on the byte order of the machine. The caller must have sized the vector.
void put16(std::vector<uint8_t>& v, size_t at, uint16_t x) {
  v[at] = uint8_t(x);
  v[at + 1] = uint8_t(x >> 8);
}
void put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + size_t(i)] = uint8_t(x >> (8 * i));
}
uint32_t get32(const std::vector<uint8_t>& v, size_t at) {
  return uint32_t(v[at]) | uint32_t(v[at + 1]) << 8 | uint32_t(v[at + 2]) << 16 | uint32_t(v[at + 3]) << 24;
}

// Rows of 8 or 24 bits, bottom-up, padded to 4 bytes, after a 40-byte header (and a grey table).
std::vector<uint8_t> packDib(const QImage& img, bool grey8) {
  const int w = img.width(), h = img.height();
  if (w <= 0 || h <= 0) return {};
  const int bpp = grey8 ? 8 : 24;
  // Rounds the row up to whole 32-bit words. A width of 5 at 24 bits gives (120 + 31) / 32 = 4
  // words, so 16 bytes for 15 bytes of pixels.
  const int64_t stride = ((int64_t{w} * bpp + 31) / 32) * 4;
  const size_t table = grey8 ? 1024 : 0;
  // The zero fill matters: header fields that are not set below, the fourth byte of the table
  // entries and the row padding all rely on it.
  std::vector<uint8_t> d(40 + table + size_t(stride * h), 0);
  put32(d, 0, 40);
  put32(d, 4, uint32_t(w));
  put32(d, 8, uint32_t(h));
  put16(d, 12, 1);
  put16(d, 14, uint16_t(bpp));
  put32(d, 20, uint32_t(stride * h));
  put32(d, 24, 2835);
  put32(d, 28, 2835);
  if (grey8) {
    put32(d, 32, 256);
    // Entry i has blue, green and red equal to i, so a pixel's index is its brightness.
    for (int i = 0; i < 256; ++i) d[40 + size_t(i) * 4] = d[41 + size_t(i) * 4] = d[42 + size_t(i) * 4] = uint8_t(i);
  }
  const QImage src = img.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(src.constScanLine(y));
    uint8_t* out = d.data() + 40 + table + size_t(stride * (h - 1 - y));
    for (int x = 0; x < w; ++x) {
      const QRgb c = line[x];
      if (grey8) {
        // The weights add up to 1000 and the 500 rounds to nearest. White gives (255000 + 500) /
        // 1000 = 255, so the result fits the byte.
        out[x] = uint8_t((qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114 + 500) / 1000);
      } else {
        out[3 * x] = uint8_t(qBlue(c));
        out[3 * x + 1] = uint8_t(qGreen(c));
        out[3 * x + 2] = uint8_t(qRed(c));
      }
    }
  }
  return d;
}

}  // namespace

// ---- CBaseView ----

void CBaseView::OnActivateView(bool activate, QnView* activated, QnView* deactivated) {
  QnView::OnActivateView(activate, activated, deactivated);
  if (activate)
    if (CQnMainFrame* f = CQnMainFrame::instance()) f->SendMessage(g_WM_ZV_NOTIFYACTIVATEVIEW, 1, 0);
}

// ---- files and clipboard helpers ----

QImage ZVdibToImage(const std::vector<uint8_t>& dib) {
  // Reads the layout that packDib writes. Other depths, a zero or negative size (a negative height
  // would mean top-down rows) and a buffer shorter than its header calls for give a null image.
  if (dib.size() < 40) return {};
  const int w = int(get32(dib, 4)), h = int(get32(dib, 8));
  const int bpp = dib[14] | dib[15] << 8;
  if (w <= 0 || h <= 0 || (bpp != 8 && bpp != 24)) return {};
  const int64_t stride = ((int64_t{w} * bpp + 31) / 32) * 4;
  const size_t table = bpp == 8 ? 1024 : 0;
  if (dib.size() < 40 + table + size_t(stride * h)) return {};
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = dib.data() + 40 + table + size_t(stride * (h - 1 - y));
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) {
      if (bpp == 8) {
        // Table entries are stored blue, green, red, hence the reversed indices below. An 8-bit
        // index cannot pass the 1024 bytes checked above.
        const uint8_t* e = dib.data() + 40 + size_t(row[x]) * 4;
        line[x] = qRgb(e[2], e[1], e[0]);
      } else {
        line[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
      }
    }
  }
  return img;
}

bool ZVwriteBmpFile(const QString& path, const std::vector<uint8_t>& dib) {
  if (dib.size() < 40) return false;
  const int bpp = dib[14] | dib[15] << 8;
  uint32_t colours = get32(dib, 32);
  // A colour count of 0 stands for the full table of the depth, 256 entries at 8 bits. The count
  // decides where the pixels begin, so it must be settled before the file header is filled.
  if (bpp <= 8 && colours == 0) colours = 1u << bpp;
  const uint32_t table = bpp <= 8 ? colours * 4 : 0;
  std::vector<uint8_t> head(14, 0);
  put16(head, 0, 19778);  // "BM"
  put32(head, 2, uint32_t(dib.size() + 14));
  // Offset of the pixels from the start of the file: 14 + 40 + 1024 = 1078 for a grey DIB from
  // packDib, 54 for a 24-bit one.
  put32(head, 10, 14 + 40 + table);
  IFexportFile f;
  const QByteArray p = QFile::encodeName(path);
  if (!f.create(p.constData())) return false;
  // Both parts must be written in full before commit; a short write ends in discard and false.
  if (std::fwrite(head.data(), 1, head.size(), f.file()) != head.size() ||
      std::fwrite(dib.data(), 1, dib.size(), f.file()) != dib.size()) {
    f.discard();
    return false;
  }
  return f.commit();
}

// ---- CZVview ----

int CZVview::s_viewCounter = 0;

const QnCmdMap<CZVview>& CZVview::commandMap() {
  static const QnCmdMap<CZVview> map = {
      QnCmd<CZVview>(ID_FILE_SAVE_AS, &CZVview::onSaveAs),
      QnCmd<CZVview>(ID_EDIT_COPY, &CZVview::onCopy),
      QnCmdUpdate<CZVview>(ID_EDIT_COPY, &CZVview::onCopyUI),
      QnCmd<CZVview>(ID_FILE_SCREENCAPTURE, &CZVview::onScreenCapture),
      QnCmd<CZVview>(ID_FILE_PRINT, &CZVview::onPrint),
      QnCmd<CZVview>(ID_FILE_PRINT_PREVIEW, &CZVview::onPrintPreview),
      QnCmd<CZVview>(ID_FILE_PAGE_SETUP, &CZVview::onPageSetup),
      QnCmd<CZVview>(ID_LOOP_WRAP, &CZVview::onLoopWrap),
      QnCmdUpdate<CZVview>(ID_LOOP_WRAP, &CZVview::onLoopWrapUI),
      QnCmd<CZVview>(ID_LOOP_NEXT, &CZVview::onLoopNext),
      QnCmdUpdate<CZVview>(ID_LOOP_NEXT, &CZVview::onLoopNextUI),
      QnCmd<CZVview>(ID_CLOSE_FRAME, &CZVview::onCloseFrame),
  };
  return map;
}

CZVview::CZVview() : viewNumber_(++s_viewCounter) {
  useCommandMap(this, commandMap());
  // Promises Qt that the view paints its whole area, so no background is cleared first. This is
  // why OnDraw has to fill the space around the DIB with black.
  setAttribute(Qt::WA_OpaquePaintEvent, true);
  setFocusPolicy(Qt::StrongFocus);
  // Called for its side effect: it loads the stored mode into g_loopMode if that has not happened
  // yet.
  LoopMode();
}

CZVview::~CZVview() = default;

void CZVview::OnInitialUpdate() {
  // The settings groups are attached before the base class runs its initial update, so whatever
  // that update triggers can already use them.
  if (QnMDIChildFrame* child = GetParentFrame())
    if (auto* main = dynamic_cast<CQnMainFrame*>(child->GetMDIFrame())) UseSettings(main->SettingsGroups());
  CBaseView::OnInitialUpdate();
}

void CZVview::UseSettings(const ZVsettingsGroups& groups) {
  viewerSettings_.Use(groups.viewer);
  modelSettings_.Use(groups.model);
  pageSettings_.Use(groups.page);
}

const std::shared_ptr<QnUIconfig::Settings<ZVviewerSettings>>& CZVview::ViewerSettings() {
  return viewerSettings_.Get();
}

const std::shared_ptr<QnUIconfig::Settings<ZVmodelSettings>>& CZVview::ModelSettings() {
  return modelSettings_.Get();
}

const std::shared_ptr<QnUIconfig::Settings<ZVpageSettings>>& CZVview::PageSettings() {
  return pageSettings_.Get();
}

void CZVview::ReloadLoopMode() {
  uint32_t v = 0;
  QnUIconfig::RegistryRef reg(QnUIconfig::Factory::Instance().GetRegistry());
  if (!reg || !reg->ReadDword(mosaicSection(), "Loop Mode", v)) v = 0;
  // The limit is applied while the value is still unsigned. A stored 0xFFFFFFFF becomes 2;
  // converted first it would be -1, the mark for "not read yet".
  g_loopMode = int(std::min<uint32_t>(v, 2));
}

int CZVview::LoopMode() {
  if (g_loopMode < 0) ReloadLoopMode();
  return g_loopMode;
}

void CZVview::SetLoopMode(int mode) {
  // The clamp keeps the value out of the negative range that makes LoopMode read the registry
  // again. The mode takes effect even when there is no registry to store it in.
  g_loopMode = std::clamp(mode, 0, 2);
  QnUIconfig::RegistryRef reg(QnUIconfig::Factory::Instance().GetRegistry());
  if (reg) reg->WriteDword(mosaicSection(), "Loop Mode", uint32_t(g_loopMode));
}

// Choosing the mode that is already on goes back to 0, choosing the other one switches straight to
// it. Modes 1 and 2 thus exclude each other.
void CZVview::onLoopWrap() { SetLoopMode(LoopMode() != 1 ? 1 : 0); }
void CZVview::onLoopWrapUI(QnCmdUI* ui) { ui->SetCheck(LoopMode() == 1); }
void CZVview::onLoopNext() { SetLoopMode(LoopMode() != 2 ? 2 : 0); }
void CZVview::onLoopNextUI(QnCmdUI* ui) { ui->SetCheck(LoopMode() == 2); }

void CZVview::onCloseFrame() {
  if (QnMDIChildFrame* f = GetParentFrame()) ZVpostClose(f);
}

CIrc* CZVview::GetActiveIrc() const {
  CDIBlayout* l = GetDIBlayout();
  return l ? l->GetActiveIrc() : nullptr;
}

CZVimage* CZVview::GetActiveImage() const {
  CIrc* c = GetActiveIrc();
  return c ? c->GetImage() : nullptr;
}

void CZVview::ActivateTile(int tile) {
  if (CDIBlayout* l = GetDIBlayout()) l->SetActiveTile(tile);
}

void CZVview::CenterDib() {
  CDIBlayout* l = GetDIBlayout();
  if (!l) return;
  const QSize s = l->GetSize();
  // The origin is negative when the DIB is larger than the view: a width of 800 with a DIB of 1000
  // gives -100. Drawing code must therefore clip to the view instead of counting on a positive
  // origin.
  origin_ = QnPoint{(width() - s.width()) / 2, (height() - s.height()) / 2};
}

void CZVview::DrawActiveFrame(QPainter& p) {
  CDIBlayout* l = GetDIBlayout();
  if (!l || !IsShowActiveFrame() || l->GetTileCount() < 2) return;
  const QnRect r = l->GetTileRect(l->GetActiveTile());
  if (r.isEmpty()) return;
  // Two pixels are added on each side so that the frame lies around the tile, not on its picture.
  // For a tile from 100 to 300, q starts at 98 and is 204 wide; the inset path runs from 99 to
  // 301, and the 2-pixel pen covers 98 to 100 and 300 to 302.
  const QRect q(origin_.x + r.left - 2, origin_.y + r.top - 2, r.width() + 4, r.height() + 4);
  p.save();
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(255, 0, 0), 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  p.drawRect(q.adjusted(1, 1, -1, -1));
  p.restore();
}

void CZVview::DrawTiles(QPainter& p, const QRect&, bool) { DrawActiveFrame(p); }

void CZVview::DeferTileRender(int tile) {
  // A tile is listed once however often it is requested, so one paint renders it once.
  if (std::find(deferred_.begin(), deferred_.end(), tile) == deferred_.end()) deferred_.push_back(tile);
}

void CZVview::TileRenderedIntoDib(int tile) {
  // A tile rendered into the DIB no longer waits for a render, and the window no longer holds
  // anything newer than the DIB. Both lists must lose it together, or a later paint would render
  // it again.
  deferred_.erase(std::remove(deferred_.begin(), deferred_.end(), tile), deferred_.end());
  windowOnly_.erase(std::remove_if(windowOnly_.begin(), windowOnly_.end(), [&](const WindowOnly& w) { return w.tile == tile; }),
                    windowOnly_.end());
}

void CZVview::TilesRenderedIntoDib() {
  deferred_.clear();
  windowOnly_.clear();
}

void CZVview::renderIntoDib(int tile) {
  CDIBlayout* l = GetDIBlayout();
  // Done before the checks below, so a tile that can no longer be drawn leaves the lists as well
  // and is not tried again at the next paint.
  TileRenderedIntoDib(tile);
  if (!l || !l->IsValid()) return;
  if (CIrc* c = l->GetTileIrc(tile)) {
    c->SetRect(l->GetTileRect(tile));
    l->DrawTile(tile, nullptr, false, false, false, 0);
    c->SetModified(false);
  }
}

QRect CZVview::tileInView(int tile) const {
  CDIBlayout* l = GetDIBlayout();
  const QnRect r = l ? l->GetTileRect(tile) : QnRect();
  const QnPoint lo = l ? l->Origin() : QnPoint{0, 0};
  // Goes from layout to view coordinates by taking off the layout's origin and adding the DIB's
  // place in the view. A left edge of 612 with a layout origin of 100 and an origin_ of 20 gives
  // 532.
  return QRect(r.left - lo.x + origin_.x, r.top - lo.y + origin_.y, r.width(), r.height());
}

void CZVview::SyncDib() {
  // Works on a copy because renderIntoDib removes tiles from both member lists. A tile found in
  // both lists is rendered once.
  std::vector<int> tiles = deferred_;
  for (const WindowOnly& w : windowOnly_)
    if (std::find(tiles.begin(), tiles.end(), w.tile) == tiles.end()) tiles.push_back(w.tile);
  for (int t : tiles) renderIntoDib(t);
}

namespace {

// The painter's target when it is a 32-bit image (the window's backing store) reached by a
// whole-pixel translation: its bits, whether it keeps alpha, and the part of it (in the painter's
// coordinates) this paint may write, the system clip being one rectangle.
struct DirectTarget {
  uint8_t* bits = nullptr;
  int32_t stride = 0, height = 0;
  bool alpha = false;
  QPoint offset;  // device position of the painter's (0, 0)
  QRect allowed;
};

bool directTarget(QPainter& p, DirectTarget* out) {
  QPaintEngine* e = p.paintEngine();
  // Writing bytes directly bypasses the painter, so a case in which the painter would clip, scale,
  // rotate or convert must be refused here. The fields of out count only when the result is true.
  if (!e || e->type() != QPaintEngine::Raster || p.hasClipping()) return false;
  QPaintDevice* d = e->paintDevice();
  if (!d || d->devType() != QInternal::Image) return false;
  auto* img = static_cast<QImage*>(d);
  const QImage::Format f = img->format();
  if ((f != QImage::Format_RGB32 && f != QImage::Format_ARGB32_Premultiplied && f != QImage::Format_ARGB32) ||
      img->devicePixelRatio() != 1.0 || img->isNull())
    return false;
  out->alpha = f != QImage::Format_RGB32;
  const QTransform m = p.deviceTransform();
  // A fractional shift would need blending between neighbouring pixels, which a plain copy of rows
  // cannot give.
  if (m.type() > QTransform::TxTranslate || m.dx() != std::floor(m.dx()) || m.dy() != std::floor(m.dy())) return false;
  const QRegion sys = e->systemClip();
  QRect allowed = img->rect();
  if (!sys.isEmpty()) {
    // Several clip rectangles cannot be described by the single allowed rectangle, so the tile
    // then goes through the DIB. An empty system clip leaves the whole image allowed.
    if (sys.rectCount() != 1) return false;
    allowed &= sys.boundingRect();
  }
  out->offset = QPoint(int(m.dx()), int(m.dy()));
  // Turns the device rectangle back into painter coordinates: with an offset of (100, 50), device
  // point (300, 200) becomes (200, 150).
  out->allowed = allowed.translated(-out->offset);
  // constBits: the painter draws into this very buffer, which must not detach.
  out->bits = const_cast<uint8_t*>(img->constBits());
  out->stride = int32_t(img->bytesPerLine());
  out->height = img->height();
  return true;
}

}  // namespace

QRegion CZVview::renderDeferred(QPainter& p, const QRect& shown) {
  QRegion done;
  CDIBlayout* l = GetDIBlayout();
  std::vector<int> tiles;
  // Takes the whole list at once, so renderIntoDib can edit deferred_ without disturbing the loop,
  // and a tile deferred during the drawing waits for the next paint.
  tiles.swap(deferred_);
  DirectTarget d;
  const bool direct = l && directTarget(p, &d);
  const QnPoint lo = l ? l->Origin() : QnPoint{0, 0};
  for (int t : tiles) {
    CIrc* c = l ? l->GetTileIrc(t) : nullptr;
    if (!c) continue;
    const QnRect r = l->GetTileRect(t);
    const QRect tileView = tileInView(t) & shown;
    // Straight into the window only when this paint covers the whole visible tile.
    if (direct && !tileView.isEmpty() && (QRegion(tileView) - QRegion(shown & d.allowed)).isEmpty()) {
      c->SetRect(r);
      const QnPoint at{d.offset.x() + origin_.x, d.offset.y() + origin_.y};
      // The clip is given in layout coordinates with right and bottom exclusive. QRect::right() is
      // the last pixel inside, hence the + 1: a tile 10 wide at 0 has right() 9 and ends at 10.
      const QnRect clip(tileView.left() - origin_.x + lo.x, tileView.top() - origin_.y + lo.y,
                        tileView.right() + 1 - origin_.x + lo.x, tileView.bottom() + 1 - origin_.y + lo.y);
      QnRect drawn;
      // A result other than Drawn, or an empty drawn area, falls through to renderIntoDib, so the
      // tile still gets its picture in this paint by way of the DIB.
      if (l->DrawTileInto(d.bits, d.stride, d.height, at, t, clip, d.alpha, &drawn) == CIrc::Drawn && !drawn.isEmpty()) {
        c->SetModified(false);
        const QRect v(drawn.left - lo.x + origin_.x, drawn.top - lo.y + origin_.y, drawn.width(), drawn.height());
        done += v;
        // The DIB does not have this picture. The entry notes where the window is ahead of it, so
        // that the DIB is caught up before it is copied over that area or captured.
        auto it = std::find_if(windowOnly_.begin(), windowOnly_.end(), [&](const WindowOnly& w) { return w.tile == t; });
        if (it == windowOnly_.end()) windowOnly_.push_back({t, v});
        else it->rect |= v;
        continue;
      }
    }
    renderIntoDib(t);
  }
  return done;
}

void CZVview::catchUpDib(const QRegion& fromDib) {
  // The tiles are collected first because renderIntoDib erases from windowOnly_, which would
  // invalidate the iterators of a loop over it.
  std::vector<int> stale;
  for (const WindowOnly& w : windowOnly_)
    if (fromDib.intersects(w.rect)) stale.push_back(w.tile);
  for (int t : stale) renderIntoDib(t);
}

void CZVview::OnDraw(QnDC* dc) {
  QPainter* p = dc ? dc->painter() : nullptr;
  if (!p) return;
  CDIBlayout* l = GetDIBlayout();
  if (!l || !l->IsValid()) {
    p->fillRect(rect(), Qt::black);
    return;
  }
  // While a view draws partially (its flag false) only the active-tile frame is redrawn.
  if (!RenderPartial()) {
    DrawActiveFrame(*p);
    return;
  }
  // The window's backing store already double-buffers the paint, so the DIB goes straight into it:
  // only the part that meets the update rectangle, the rest of that rectangle black, overlays on top.
  // Tiles waiting for their render are drawn into the backing store itself where it can take them.
  const QRect update = paintRect_.isValid() ? paintRect_.intersected(rect()) : rect();
  const QImage& dib = l->GetImage();
  const QRect dibRect(QPoint(origin_.x, origin_.y), dib.size());
  const QRect shown = update.intersected(dibRect);
  if (shown != update) {
    // Black is painted just outside the DIB, so no pixel goes black before its picture arrives.
    QRegion around(update);
    around -= shown;
    for (const QRect& r : around) p->fillRect(r, Qt::black);
  }
  if (!shown.isEmpty()) {
    // A tile last drawn only into the window and repainted whole is drawn there again, not into the DIB.
    for (const WindowOnly& w : windowOnly_)
      if ((QRegion(tileInView(w.tile) & dibRect) - QRegion(shown)).isEmpty()) DeferTileRender(w.tile);
    // The area drawn directly is left out of the copy below; copying the DIB there would put the
    // older picture over the new one.
    const QRegion direct = deferred_.empty() ? QRegion() : renderDeferred(*p, shown);
    const QRegion fromDib = QRegion(shown) - direct;
    // Must come before the copy: it renders into the DIB those tiles whose window picture is newer
    // and which the copy is about to touch.
    if (!windowOnly_.empty()) catchUpDib(fromDib);
    if (!fromDib.isEmpty()) {
      const QPainter::CompositionMode mode = p->compositionMode();
      // Source mode replaces the pixels instead of blending them with what the backing store held.
      // The old mode is put back for the overlays.
      p->setCompositionMode(QPainter::CompositionMode_Source);
      // The source rectangle is taken relative to the DIB: with the DIB at (20, 10), a part at
      // (50, 40) is read from (30, 30). It stays inside the image because shown was cut to
      // dibRect.
      for (const QRect& r : fromDib) p->drawImage(r.topLeft(), dib, r.translated(-dibRect.topLeft()));
      p->setCompositionMode(mode);
    }
  }
  DrawTiles(*p, update, showOverlays_);
}

void CZVview::paintEvent(QPaintEvent* e) {
  // Holds the update rectangle for the length of the paint. Outside it the rectangle is null, and
  // OnDraw then takes the whole view.
  paintRect_ = e ? e->rect() : QRect();
  QnView::paintEvent(e);
  paintRect_ = QRect();
}

// A null image says that this class has no picture of a single tile; CaptureDib turns it into an
// empty buffer, and PageRenderer then falls back to the whole view.
QImage CZVview::RenderActiveTileAlone(const ZVcaptureInfo&) { return {}; }

QImage CZVview::RenderPicture(const ZVcaptureInfo* info) {
  if (info) return RenderActiveTileAlone(*info);
  CDIBlayout* l = GetDIBlayout();
  if (!l || !l->IsValid() || width() <= 0 || height() <= 0) return {};
  // Tiles may be waiting or may have been drawn just into the window; without this call the
  // capture would show their older pictures.
  SyncDib();
  // The width of a capture is a multiple of 4.
  const int w = (width() + 3) & ~3;
  QImage mem(w, height(), QImage::Format_RGB32);
  mem.fill(Qt::black);
  QPainter mp(&mem);
  mp.drawImage(QPoint(origin_.x, origin_.y), l->GetImage());
  DrawTiles(mp, QRect(0, 0, w, height()), showOverlays_);
  return mem;
}

std::vector<uint8_t> CZVview::CaptureDib(QnPoint* size, const ZVcaptureInfo* info) {
  const QImage pic = RenderPicture(info);
  if (pic.isNull()) return {};
  if (size) *size = QnPoint{pic.width(), pic.height()};
  return packDib(pic, info && info->grey8);
}

QString CZVview::SaveFilters(bool withDicom, bool cine, bool sequence) {
  if (cine) return QStringLiteral("AVI (*.avi)");
  QString f = QStringLiteral("Bitmap (*.bmp);;PNG (*.png);;JPEG (*.jpg)");
  if (withDicom) f += QStringLiteral(";;Dicom (*.dcm)");
  if (sequence) f += QStringLiteral(";;AVI (*.avi)");
  return f;
}

ZVsaveFormat CZVview::FormatOfFilter(int index, bool withDicom, bool cine, bool sequence) {
  if (cine) return ZVsaveFormat::Avi;
  // The index counts from 1 in the order of SaveFilters, so AVI is entry 5 with Dicom in the list
  // and 4 without. The test has to precede the switch, where 4 has another meaning. Index 0, an
  // unknown entry, gives a bitmap.
  if (sequence && index == (withDicom ? 5 : 4)) return ZVsaveFormat::Avi;
  switch (index) {
    case 2: return ZVsaveFormat::Png;
    case 3: return ZVsaveFormat::Jpeg;
    case 4: return withDicom ? ZVsaveFormat::Dicom : ZVsaveFormat::Bmp;
    default: return ZVsaveFormat::Bmp;
  }
}

// A name typed with the extension of a format the dialog offers is saved in that format, whatever
// entry of the type list is selected: "a.png" written as a bitmap would not open as what it says.
ZVsaveFormat CZVview::FormatOfPath(const QString& path, ZVsaveFormat filtered, bool withDicom, bool cine, bool sequence) {
  const QString ext = QFileInfo(path).suffix().toLower();
  if (cine) return ZVsaveFormat::Avi;
  if (ext == QLatin1String("bmp")) return ZVsaveFormat::Bmp;
  if (ext == QLatin1String("png")) return ZVsaveFormat::Png;
  if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg")) return ZVsaveFormat::Jpeg;
  if (ext == QLatin1String("dcm") && withDicom) return ZVsaveFormat::Dicom;
  // An extension whose format is not on offer, such as ".avi" with a single picture, does not
  // count, and the selected filter decides.
  if (ext == QLatin1String("avi") && sequence) return ZVsaveFormat::Avi;
  return filtered;
}

QString CZVview::ExtensionOf(ZVsaveFormat f) {
  switch (f) {
    case ZVsaveFormat::Png: return QStringLiteral(".png");
    case ZVsaveFormat::Jpeg: return QStringLiteral(".jpg");
    case ZVsaveFormat::Dicom: return QStringLiteral(".dcm");
    case ZVsaveFormat::Avi: return QStringLiteral(".avi");
    default: return QStringLiteral(".bmp");
  }
}

void CZVview::onSaveAs() {
  const bool cine = IsCinePlaying();
  const bool withDicom = true;
  bool activeOnly = false;
  const bool sequence = SequenceLength(&activeOnly) >= 2;
  const QString filters = SaveFilters(withDicom, cine, sequence);
  const QStringList list = filters.split(QStringLiteral(";;"));
  QFileDialog dlg(this, QString(), g_lastFolder, filters);
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setOption(QFileDialog::DontConfirmOverwrite, false);
  // The list differs from call to call. An index of 5 kept from a sequence is out of range when
  // AVI is not offered, and the dialog then keeps its own first choice.
  if (!cine && g_lastFilter >= 1 && g_lastFilter <= list.size()) dlg.selectNameFilter(list[g_lastFilter - 1]);
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
  const int index = int(list.indexOf(dlg.selectedNameFilter())) + 1;
  QString path = dlg.selectedFiles().front();
  const ZVsaveFormat format = FormatOfPath(path, FormatOfFilter(index, withDicom, cine, sequence), withDicom, cine, sequence);
  // The ending is added after the format is settled, so a bare name gets the one that belongs to
  // the selected entry.
  if (QFileInfo(path).suffix().isEmpty()) path += ExtensionOf(format);
  g_lastFolder = QFileInfo(path).absolutePath();
  // During cine the list has a single entry, and its index 1 would replace the remembered choice.
  if (!cine) g_lastFilter = index;
  if (format == ZVsaveFormat::Avi) {
    SaveSequence(path);
    return;
  }
  int quality = g_jpegQuality;
  if (format == ZVsaveFormat::Jpeg) {
    CQnUIscrollDlg q(QnResString(kQualityTitle), QnResString(kQualityText), 1, 99, g_jpegQuality, this);
    if (q.DoModal() != IDOK) return;
    // The quality is kept as the next proposal; cancelling the question cancels the save and
    // leaves the old value.
    quality = g_jpegQuality = q.GetValue();
  }
  SaveViewAs(path, format, quality);
}

bool CZVview::WriteDicomCapture(const QString& path, const QImage& picture) {
  if (picture.isNull()) return false;
  CIrc* a = GetActiveIrc();
  auto* f = a ? dynamic_cast<CQnOriginalFrame*>(a->GetFrame()) : nullptr;
  // Without an original frame there is no source item: the patient fields are then written empty
  // and the study gets a new UID.
  ZVimageItem* source = f ? f->GetItem() : nullptr;
  DCcontext* ctx = nullptr;
  if (DCnewContext(&ctx) != 1 || !ctx) return false;
  auto* r = reinterpret_cast<DCrecord*>(ctx);
  DCaddText(r, 0x00020010, "1.2.840.10008.1.2.1");
  std::string instance = DBcreateUID();
  std::string series = DBcreateUID();
  // The object is a DICOM Secondary Capture with its own series and instance UIDs. It takes the
  // study UID of the source where there is one, so it stays in the same study as the image it
  // shows.
  DCaddText(r, 0x00080016, "1.2.840.10008.5.1.4.1.1.7");
  DCaddText(r, 0x00080018, instance.c_str());
  DCaddText(r, 0x00080020, QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toLatin1().constData());
  DCaddText(r, 0x00080060, "OT");
  DCaddText(r, 0x00080064, "WSD");
  const _patientOB* p = source ? source->Patient() : nullptr;
  const _studyOB* st = source ? source->Study() : nullptr;
  std::string name = p ? std::string(p->familyName) : std::string();
  // DICOM separates the parts of a person name by "^"; it is added just when a first name follows.
  if (p && p->firstName[0]) name += std::string("^") + p->firstName;
  DCaddText(r, 0x00100010, name.c_str());
  DCaddText(r, 0x00100020, p ? p->patientId : "");
  DCaddText(r, 0x0020000D, st && st->studyInstanceUid[0] ? st->studyInstanceUid : DBcreateUID());
  DCaddText(r, 0x0020000E, series.c_str());
  DCaddInt(r, 0x00200013, 1);
  const uint16_t spp = 3, planar = 0, rows = uint16_t(picture.height()), cols = uint16_t(picture.width()),
                 bits = 8, high = 7, rep = 0;
  DCaddUS(r, 0x00280002, &spp, 1);
  DCaddText(r, 0x00280004, "RGB");
  DCaddUS(r, 0x00280006, &planar, 1);
  DCaddUS(r, 0x00280010, &rows, 1);
  DCaddUS(r, 0x00280011, &cols, 1);
  DCaddUS(r, 0x00280100, &bits, 1);
  DCaddUS(r, 0x00280101, &bits, 1);
  DCaddUS(r, 0x00280102, &high, 1);
  DCaddUS(r, 0x00280103, &rep, 1);
  // Three interleaved bytes a pixel without row padding, as the planar value 0 above announces.
  std::vector<uint8_t> rgb(size_t(cols) * rows * 3);
  for (int y = 0; y < rows; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    for (int x = 0; x < cols; ++x) {
      uint8_t* o = rgb.data() + (size_t(y) * cols + size_t(x)) * 3;
      o[0] = uint8_t(qRed(line[x]));
      o[1] = uint8_t(qGreen(line[x]));
      o[2] = uint8_t(qBlue(line[x]));
    }
  }
  DCaddBytes(r, 0x7FE00010, rgb.data(), int64_t(rgb.size()));
  bool ok = DCsetFileMeta(ctx) == 1;
  const QByteArray out = QFile::encodeName(path);
  ok = ok && DCwriteFileTo(ctx, out.constData()) == 1;
  // Reached whether or not writing succeeded, since nothing after the context's creation returns
  // early.
  DCdeleteContext(&ctx);
  return ok;
}


bool CZVview::SaveViewAs(const QString& path, ZVsaveFormat format, int quality, bool quiet) {
  QnWaitCursor wait;
  const std::vector<uint8_t> dib = CaptureDib(nullptr, nullptr);
  auto* mainFrame = CQnMainFrame::instance();
  if (dib.empty()) {
    if (mainFrame && !quiet) mainFrame->SetStatusTextId(kNoCapture, true);
    return false;
  }
  bool ok = false;
  const QByteArray p = QFile::encodeName(path);
  if (format == ZVsaveFormat::Bmp) {
    ok = ZVwriteBmpFile(path, dib);
  } else {
    // The formats other than bitmap start from the same packed DIB, turned back into an image, so
    // the saved picture does not depend on the format chosen before encoding.
    const QImage pic = ZVdibToImage(dib);
    if (format == ZVsaveFormat::Dicom) {
      ok = WriteDicomCapture(path, pic);
    } else {
      std::vector<uint8_t> rgb(size_t(pic.width()) * pic.height() * 3);
      for (int y = 0; y < pic.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pic.constScanLine(y));
        uint8_t* o = rgb.data() + size_t(y) * pic.width() * 3;
        for (int x = 0; x < pic.width(); ++x) {
          o[3 * x] = uint8_t(qRed(line[x]));
          o[3 * x + 1] = uint8_t(qGreen(line[x]));
          o[3 * x + 2] = uint8_t(qBlue(line[x]));
        }
      }
      ok = format == ZVsaveFormat::Png
               ? IFwritePngFile(p.constData(), pic.width(), pic.height(), 0, rgb.data())
               : IFwriteJpegFile(p.constData(), pic.width(), pic.height(), quality, 0, rgb.data());
    }
  }
  if (!ok && !quiet) QnMessageBox(this, QnResString(kWriteFailed), QnResString(kErrorTitle), MB_OK | MB_ICONWARNING);
  return ok;
}

int CZVview::SaveSequence(const QString& path, bool quiet) {
  auto* mainFrame = CQnMainFrame::instance();
  // The rate follows the view's cine speed: ticks of the frame's timer times the speed.
  int rate = 30;
  if (mainFrame) {
    const int speed = mainFrame->cineList().Speed(hwnd());
    const int tick = std::max(1, mainFrame->cineTickMs());
    // A tick of 50 ms at speed 2 shows a picture every 100 ms, so 1000 / 100 = 10 a second. The
    // outer limit keeps the rate at 1 when the interval is longer than a second; the limit on tick
    // avoids a division by zero.
    if (speed > 0) rate = std::max(1, 1000 / (tick * speed));
  }
  const int wasState = cineState_;
  // State 1 is replaced by 2 while the images are stepped and written, and put back at the end. An
  // early return added in between would leave the view in the changed state.
  if (cineState_ == 1) cineState_ = 2;
  bool activeOnly = false;
  const int count = SequenceLength(&activeOnly);
  int written = -1;
  {
    QnWaitCursor wait;
    WAVIfile avi;
    const QByteArray p = QFile::encodeName(path);
    ZVcaptureInfo info;
    if (count > 0 && avi.open(p.constData(), rate, -1, -1) == 1) {
      PositionSequenceStart();
      written = 0;
      for (int i = 0; i < count; ++i) {
        // The first frame is the start position itself, so count frames take count - 1 steps. A
        // step that fails ends the film early but keeps the frames written so far.
        if (i > 0 && !StepImages(1, true)) break;
        Refresh(false);
        const std::vector<uint8_t> dib = CaptureDib(nullptr, activeOnly ? &info : nullptr);
        // Unlike a failed step, a missing picture or a refused frame makes the whole save fail.
        if (dib.empty() || avi.addPackedFrame(dib.data(), dib.size()) != 1) {
          written = -1;
          break;
        }
        ++written;
      }
      // The frames count as saved only if the file also closes well; otherwise the result is -1.
      if (written > 0 && avi.close() != 1) written = -1;
    }
  }
  // No frames at all is a failure too, so a caller gets either a positive number of frames or -1.
  if (written <= 0) {
    written = -1;
    if (!quiet) QnMessageBox(this, QnResString(kSequenceFailed), QnResString(kErrorTitle), MB_OK | MB_ICONWARNING);
  }
  if (wasState == 1) cineState_ = 1;
  return written;
}

bool CZVview::CopyToClipboard(bool quiet) {
  const std::vector<uint8_t> dib = CaptureDib(nullptr, nullptr);
  auto* mainFrame = CQnMainFrame::instance();
  if (dib.empty()) {
    if (mainFrame && !quiet) mainFrame->SetStatusTextId(kNoCapture, true);
    return false;
  }
  // The clipboard gets the packed DIB as it is, without the 14-byte file header that
  // ZVwriteBmpFile adds.
  if (!QnSetClipboardDib(QByteArray(reinterpret_cast<const char*>(dib.data()), qsizetype(dib.size())))) {
    if (mainFrame && !quiet) mainFrame->SetStatusTextId(kClipboardRefused, true);
    return false;
  }
  return true;
}

void CZVview::onCopy() { CopyToClipboard(); }
void CZVview::onCopyUI(QnCmdUI* ui) { ui->Enable(!IsCinePlaying()); }

void CZVview::onScreenCapture() {
  ZVcaptureCommand::Run(this, [this](const ZVcaptureChoice& c) {
    ZVcaptureInfo info;
    // Area 4 takes the active tile alone; other choices take the whole view as shown.
    return RenderPicture(c.area == 4 ? &info : nullptr);
  });
}

ZVpageRenderer CZVview::PageRenderer() {
  // The returned function holds a plain pointer to this view, so it must not be called after the
  // view is destroyed.
  return [this](int maxWidth, int maxHeight, bool grey, CQnUIdibSection& out) {
    ZVcaptureInfo info;
    info.maxWidth = maxWidth, info.maxHeight = maxHeight, info.grey8 = grey;
    std::vector<uint8_t> dib = CaptureDib(nullptr, &info);
    // When the active tile gives no picture, the whole view is taken instead, at its own size and
    // in colour.
    if (dib.empty()) dib = CaptureDib(nullptr, nullptr);
    return !dib.empty() &&
           out.CreateFromPackedDib(QByteArray(reinterpret_cast<const char*>(dib.data()), qsizetype(dib.size())));
  };
}

QRect CZVview::PrintRect(QSize pic, QRect page) {
  if (pic.isEmpty() || page.width() <= 40 || page.height() <= 40) return {};
  const double sx = double(page.width() - 40) / pic.width(), sy = double(page.height() - 40) / pic.height();
  // The smaller factor keeps the proportions and fits both sides within a margin of 20. A picture
  // of 800 x 600 on a page of 1040 x 840 has factors 1.25 and 1.33; it becomes 1000 x 750 and is
  // centred at (20, 45).
  const double s = std::min(sx, sy);
  const int w = int(pic.width() * s), h = int(pic.height() * s);
  return QRect(page.left() + 20 + (page.width() - 40 - w) / 2, page.top() + 20 + (page.height() - 40 - h) / 2, w, h);
}

bool CZVview::OnPreparePrinting(QnPrintInfo* info) {
  info->SetMaxPage(1);
  return DoPreparePrinting(info);
}

void CZVview::OnPrint(QnDC* dc, QnPrintInfo* info) {
  QPainter* p = dc ? dc->painter() : nullptr;
  if (!p || !info) return;
  // Set just around the rendering, so that code called from RenderPicture can tell a print from a
  // screen picture. It must be cleared again, or later paints would count as printing.
  printing_ = true;
  const QImage pic = RenderPicture(nullptr);
  printing_ = false;
  const QRect r = PrintRect(pic.size(), QRect(info->drawRect.left, info->drawRect.top, info->drawRect.width(),
                                               info->drawRect.height()));
  // A null picture has an empty size, for which PrintRect answers an empty rectangle, so nothing
  // is drawn.
  if (!r.isEmpty()) p->drawImage(r, pic);
}

void CZVview::onPrint() {
  ZVprintCommand::Print(this, GetDocument() ? GetDocument()->GetTitle() : QString(), PageRenderer(),
                        PageOverlay(), PageSettings());
}

void CZVview::onPrintPreview() {
  QnMDIChildFrame* f = GetParentFrame();
  // The frame's place is noted before the preview and put back afterwards, which undoes a move or
  // resize that happens meanwhile.
  const QRect g = f ? f->geometry() : QRect();
  ZVprintCommand::Preview(window(), GetDocument() ? GetDocument()->GetTitle() : QString(), PageRenderer(),
                          PageOverlay(), PageSettings());
  if (f) f->setGeometry(g);
}

void CZVview::onPageSetup() { ZVprintCommand::PageSetup(this, PageSettings()); }
