/*
 * Shows the images of a series as a grid of tiles over an ordered list of display contexts. A
 * display order is built from an image's frames, FillTiles puts a run of it into the layout, and
 * Refresh renders the tiles into the layout's DIB, over which DrawTiles paints the colour bar,
 * scales and texts. The order's position (list and element index) names the context in tile 1, and
 * stepping, paging and grid changes all go through it. Changing the grid empties the tiles, so a
 * fill must follow, and tilesStale_ makes the next Refresh draw every tile. Captures and printed
 * texts use a temporary one-tile layout instead of the one on screen.
 */
#include "CZVviewMosaic.h"
#include "ZVinfoPredef.h"

#include <QCursor>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <string>

#include "CDIBlayout.h"
#include "CQnMainFrame.h"
#include "DicomLayoutTemplate.h"
#include "QnUIcommandIds.h"
#include "QnUser.h"
#include "ZVframeSettings.h"
#include "ZVmodelSettings.h"
#include "ZVviewerSettings.h"
#include "QnResources.h"
#include "ZVdisplayTextInfos.h"
#include "ZVframe.h"
#include "ZVircInfoContext.h"
#include "ZVtextInfoPainter.h"
#include "ZVirc.h"
#include "ZVregisteredMessages.h"
#include "ZVwindowLevel.h"

namespace {

// Gap handed to the on-screen layout; the one-tile layouts for captures and printing pass 0
// instead.
constexpr int kTileGap = 2;

struct MosaicEntry {
  uint32_t id;
  int columns, rows;
};
// Columns come before rows, so ID_MOSAIC1_2 is one column of two rows. The constructor registers a
// handler for each entry, and OnMosaicCommand looks the id up here.
constexpr MosaicEntry kMosaics[] = {{ID_MOSAIC1_1, 1, 1}, {ID_MOSAIC1_2, 1, 2}, {ID_MOSAIC2_1, 2, 1},
                                    {ID_MOSAIC2_2, 2, 2}, {ID_MOSAIC1_4, 1, 4}, {ID_MOSAIC2_4, 2, 4},
                                    {ID_MOSAIC3_4, 3, 4}, {ID_MOSAIC4_4, 4, 4}};

}  // namespace


CZVviewMosaic::CZVviewMosaic() {
  // The id is captured by value, because the handler runs long after the loop variable is gone.
  for (const MosaicEntry& e : kMosaics) onCommand(e.id, [this, id = e.id] { onMosaic(id); });
  onCommand(ID_MOSAICINCREASE, [this] { onMosaic(ID_MOSAICINCREASE); });
  onCommand(ID_MOSAICDECREASE, [this] { onMosaic(ID_MOSAICDECREASE); });
  // The grid picked comes back as "WM_QNZV_VIEWMOSAICCUSTOM_SET".
  onCommand(ID_MOSAICCUSTOM, [this] {
    if (CQnMainFrame* f = CQnMainFrame::instance()) f->ShowTablePicker(QCursor::pos(), this);
  });
  onCommand(ID_ZV_FIT, [this] { onFit(); });
  onCommand(ID_SCALEONE, [this] { onOneToOne(); });
  onCommand(ID_ZV_FIT_TRUE_SIZE, [this] { onTrueSize(); });
  onCommand(ID_RENUMBER, [this] { onRenumber(); });
  onCommand(ID_COLOUR_BAR, [this] { ToggleColorBar(); });
  onUpdate(ID_COLOUR_BAR, [this](QnCmdUI* ui) {
    // The check mark follows bit 1 of the active context's display flags; without an active
    // context the command is disabled and unchecked.
    CIrc* a = GetActiveIrc();
    ui->Enable(a != nullptr);
    ui->SetCheck(a && (a->GetDisplayFlags() & 1) ? 1 : 0);
  });
}

CZVviewMosaic::~CZVviewMosaic() {
  // The layout outlives the order by a moment here, so it must let go of its contexts before the
  // order is deleted.
  if (layout_) layout_->SetIrcList(nullptr);
  DestroyDisplayOrder();
  delete layout_;
}

CZVlistIrc* CZVviewMosaic::GetDisplayOrderList() const { return order_ ? order_->GetCurrentList() : nullptr; }

// Creates the layout on first use with the current columns_ and rows_; later calls do nothing. The
// local reference to the template is dropped once the layout has been given it.
void CZVviewMosaic::ensureLayout() {
  if (layout_) return;
  layout_ = new CDIBlayout(this);
  auto* t = new DicomLayoutTemplate();
  t->SetStandard(columns_, rows_);
  layout_->SetLayoutTemplate(t, false);
  t->Release();
}

void CZVviewMosaic::OnInitialUpdate() {
  ensureLayout();
  // A window that has no size yet is laid out as at least 8 by 8.
  clientSizeChanged(std::max(width(), 8), std::max(height(), 8));
  layout_->SetActiveTile(1);
  CZVview::OnInitialUpdate();
}

void CZVviewMosaic::OnSize(uint32_t, int cx, int cy) {
  // Sizes that arrive before the layout exists, or with a zero side, are ignored and the last
  // layout stays.
  if (layout_ && cx > 0 && cy > 0) clientSizeChanged(cx, cy);
}

void CZVviewMosaic::clientSizeChanged(int cx, int cy) {
  ensureLayout();
  if (!layout_->Layout(QnPoint{cx, cy}, false, kTileGap)) return;
  CenterDib();
  // The position is kept across a resize; a negative index, meaning no position, becomes 0.
  if (order_) FillTiles(std::max(order_->GetListIndex(), 0), std::max(order_->GetElementIndex(), 0), false, false);
  // Refresh(true) draws everything anyway, but it returns early while the layout is not valid. The
  // flag then survives and the next Refresh draws all tiles.
  tilesStale_ = true;
  Refresh(true);
}

void CZVviewMosaic::DestroyDisplayOrder() {
  if (layout_) layout_->SetIrcList(nullptr);
  delete order_;
  order_ = nullptr;
}

// Replaces the order with one list holding a context per frame; null frames means all frames of
// the context's image. Returns 0 only for a null context; with no frames the order is built empty
// and the result is still 1.
int CZVviewMosaic::BuildDisplayOrder(CIrc* irc, const std::vector<CZVframe*>* frames, bool copyOrientation, int) {
  if (!irc) return 0;
  // The context may belong to the order about to be destroyed, so it is held until the duplicates
  // are made.
  irc->AddRef();
  DestroyDisplayOrder();
  order_ = new CSdc();
  CZVlistIrc* list = order_->AddList();
  std::vector<CZVframe*> own;
  if (!frames) {
    if (CZVimage* img = irc->GetImage()) own = img->Frames();
    frames = &own;
  }
  ZVircCopyOptions opt;
  opt.shareSeries = 1;
  // With copyOrientation each context gets a geometry of its own, whose rotation is reset to 0
  // below; without it the geometry is shared along the chain of duplicates.
  opt.shareGeometry = copyOrientation ? 0 : 1;
  CIrc* previous = irc;
  for (CZVframe* f : *frames) {
    // Each duplicate is made from the one before it, not from the source, so the sharing options
    // link the whole chain. A frame that cannot be duplicated is skipped and the chain goes on
    // from the last good one.
    CIrc* dup = previous->Duplicate(f, opt);
    if (!dup) continue;
    dup->UseModelSettings(ModelSettings());
    if (ZVwindowLevel* w = dup->GetWindowLevel()) {
      // Each frame starts from its own range (and its own header window when it has one).
      w->SetDefaultRange(f->GetMinValue(), f->GetMaxValue());
      // A window level in another state keeps its window; only its default range follows the
      // frame.
      if (w->GetState() == ZVwindowLevel::Default) {
        w->ReapplyDefault();
        if (CZVwindowLevelList* wl = f->GetWindowLevelList())
          if (ZVwindowLevel* first = wl->GetAt(0)) w->CopyFrom(first, 2);
      }
    }
    if (copyOrientation) dup->SetGeometryRotation(0);
    list->AddTail(dup);
    // The reference from Duplicate is held until the next duplicate has been made from it. The
    // source is excluded, as it has its own release after the loop.
    if (previous != irc) previous->Release();
    previous = dup;
  }
  if (previous != irc) previous->Release();
  irc->Release();
  order_->SetPosition(0, 0);
  order_->Renumber();
  // Lays out, fills from position 0, 0 and draws the new order.
  clientSizeChanged(std::max(width(), 8), std::max(height(), 8));
  return 1;
}

// Moves the order to the position and shows the contexts from there on: at element 4 of a 2 by 2
// grid, tile 3 shows element 6. With single only tile 1 is filled. Returns 1 even when nothing
// changed, and does not draw, so the caller must call Refresh.
int CZVviewMosaic::FillTiles(int listIndex, int elementIndex, bool single, bool) {
  if (listIndex < 0 || elementIndex < 0 || !layout_ || !order_) return 0;
  order_->SetPosition(listIndex, elementIndex);
  const int tiles = layout_->GetTileCount();
  // The indexes are read back from the order rather than taken from the arguments, so the window
  // starts where SetPosition really left it.
  const std::vector<CIrc*> window =
      order_->Window(order_->GetListIndex(), order_->GetElementIndex(), single ? 1 : tiles);
  bool changed = false;
  auto* list = new CZVlistIrc();
  for (int t = 1; t <= tiles; ++t) {
    CIrc* want = t <= int(window.size()) ? window[size_t(t - 1)] : nullptr;
    if (layout_->GetTileIrc(t) != want) changed = true;
    if (t <= int(window.size())) list->AddTail(want);
  }
  // The layout is touched only when some tile gets another context, so filling with the same
  // contexts causes no redraw.
  if (changed) {
    layout_->SetIrcList(list);
    for (int t = 1; t <= tiles; ++t) {
      if (CIrc* c = layout_->GetTileIrc(t)) {
        c->SetRect(layout_->GetTileRect(t));
        c->SetModified(true);
      } else {
        layout_->EraseTile(t);
      }
    }
    tilesStale_ = true;
    // The active tile may have become empty, for instance past the end of the list; tile 1 then
    // takes over.
    if (!layout_->GetActiveIrc()) ActivateTile(1);
  }
  list->Release();
  return 1;
}

// Installs a new grid and leaves every tile empty, so FillTiles must follow. A refused grid
// returns 0 before the layout or the stored counts are touched.
int CZVviewMosaic::ApplyTileLayout(int columns, int rows) {
  if (columns < 1 || rows < 1 || columns > DicomLayoutTemplate::kMaxGrid || rows > DicomLayoutTemplate::kMaxGrid)
    return 0;
  ensureLayout();
  auto* t = new DicomLayoutTemplate();
  if (!t->SetStandard(columns, rows)) {
    t->Release();
    return 0;
  }
  layout_->SetIrcList(nullptr);
  layout_->SetLayoutTemplate(t, false);
  t->Release();
  columns_ = columns;
  rows_ = rows;
  if (!layout_->Layout(QnPoint{std::max(width(), 8), std::max(height(), 8)}, false, kTileGap)) return 0;
  CenterDib();
  return 1;
}

// Only stores the counts. They take effect when ensureLayout creates the layout, so a layout that
// already exists keeps its grid.
void CZVviewMosaic::SetDefaultLayout(int columns, int rows) {
  columns_ = std::clamp(columns, 1, 255);
  rows_ = std::clamp(rows, 1, 255);
}

int CZVviewMosaic::SetTileLayout(int columns, int rows, bool synchronise) {
  // Any grid other than 1 by 1 ends the single-tile mode, so ToggleMosaicMode will not bring back
  // an outdated saved grid.
  if (!(columns == 1 && rows == 1)) mosaicFlags_ &= ~2;
  const int active = layout_ ? layout_->GetActiveTile() : 1;
  if (!ApplyTileLayout(columns, rows)) return 0;
  if (order_) FillTiles(std::max(order_->GetListIndex(), 0), std::max(order_->GetElementIndex(), 0), false, true);
  // The same tile number stays active if it still holds a context, else tile 1 is used: going from
  // 4 by 4 with tile 9 active to 2 by 2 activates tile 1.
  if (layout_->GetTileIrc(active)) layout_->SetActiveTile(active);
  else layout_->SetActiveTile(1);
  ShareViewParams(GetActiveIrc());
  tilesStale_ = true;
  if (synchronise) AnnounceTileLayout();
  return 1;
}

void CZVviewMosaic::onMosaic(uint32_t id) {
  QnWaitCursor wait;
  OnMosaicCommand(id);
  // A successful grid change has set tilesStale_, so this draws all tiles although whole is false.
  Refresh(false);
}

void CZVviewMosaic::OnMosaicCommand(uint32_t id) {
  for (const MosaicEntry& e : kMosaics)
    if (e.id == id) {
      SetTileLayout(e.columns, e.rows, true);
      return;
    }
  if (id == ID_MOSAICINCREASE) {
    // Both sides grow together and both must be below the limit: 2 by 4 becomes 3 by 5.
    if (columns_ < kMaxTiles && rows_ < kMaxTiles) SetTileLayout(columns_ + 1, rows_ + 1, true);
  } else if (id == ID_MOSAICDECREASE) {
    // Each side shrinks on its own and stops at 1: 2 by 4 becomes 1 by 3, then 1 by 2. At 1 by 1
    // nothing happens.
    const int c = columns_ > 1 ? columns_ - 1 : columns_, r = rows_ > 1 ? rows_ - 1 : rows_;
    if (c != columns_ || r != rows_) SetTileLayout(c, r, true);
  }
}

LRESULT CZVviewMosaic::windowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) {
  // A registered message id of 0 would match message 0, so it is excluded. The low word carries
  // the columns and the high word the rows; a grid out of range is dropped, but the message still
  // counts as handled.
  if (msg != 0 && msg == g_WM_QNZV_VIEWMOSAICCUSTOM_SET) {
    const int c = int(QnLoWord(wParam)), r = int(QnHiWord(wParam));
    // A grid from another window is held to the limits of the outside grids.
    if (c > 0 && r > 0 && c <= DicomLayoutTemplate::kMaxOutsideGrid && r <= DicomLayoutTemplate::kMaxOutsideGrid) {
      SetTileLayout(c, r, true);
      Refresh(false);
    }
    return 0;
  }
  return CZVview::windowProc(msg, wParam, lParam);
}

// Copies zoom mode, zoom and source rectangle from one context to the others now in tiles.
// Contexts of the order that are not in a tile are not reached.
void CZVviewMosaic::ShareViewParams(CIrc* source) {
  if (!layout_ || !source) return;
  ZVircExtraParamDisp* s = source->GetDisplayBlock();
  if (!s) return;
  for (int t = 1; t <= layout_->GetTileCount(); ++t) {
    CIrc* c = layout_->GetTileIrc(t);
    if (!c || c == source) continue;
    c->CreateDisplayBlock();
    ZVircExtraParamDisp* d = c->GetDisplayBlock();
    // Contexts that share one display block already have the values.
    if (d == s) continue;
    d->zoomMode = s->zoomMode;
    d->zoom = s->zoom;
    d->sourceRect = s->sourceRect;
    c->SetModified(true);
  }
  tilesStale_ = true;
}

void CZVviewMosaic::ShareWindowLevel(bool on) {
  if (!order_) return;
  CIrc* a = GetActiveIrc();
  order_->ShareWindowLevel(on, a ? a->GetWindowLevel() : nullptr);
  tilesStale_ = true;
}

// Switches between the grid and the active image alone; bit 2 of mosaicFlags_ tells that saved_
// holds the grid to return to. It uses ApplyTileLayout directly, so the change is not announced to
// other windows.
void CZVviewMosaic::ToggleMosaicMode() {
  if (!layout_ || !order_) return;
  if (mosaicFlags_ & 2) {
    const Saved s = saved_;
    mosaicFlags_ &= ~2;
    ApplyTileLayout(s.columns, s.rows);
    // The saved position is restored, so steps made while one tile was shown are dropped.
    FillTiles(s.list, s.element, false, true);
    ActivateTile(s.activeTile);
  } else if (layout_->GetTileCount() > 1) {
    saved_ = Saved{columns_, rows_, layout_->GetActiveTile(), order_->GetListIndex(), order_->GetElementIndex()};
    int li = order_->GetListIndex(), e = order_->GetElementIndex();
    // Looks up the active image's own position, since the order's position is that of tile 1. With
    // element 4 in tile 1 and tile 3 active, the single tile shows element 6.
    if (CIrc* a = GetActiveIrc()) order_->Find(a, &li, &e);
    ApplyTileLayout(1, 1);
    FillTiles(li, e, false, true);
    ActivateTile(1);
    mosaicFlags_ |= 2;
  }
  tilesStale_ = true;
  Refresh(false);
}

void CZVviewMosaic::FitZoom() {
  if (CIrc* a = GetActiveIrc()) {
    a->SetZoomMode(2);
    // Centring comes before sharing, because ShareViewParams copies the source rectangle too.
    a->CenterZoom();
    ShareViewParams(a);
    Refresh(false);
  }
}

void CZVviewMosaic::ZoomOneToOne() {
  if (CIrc* a = GetActiveIrc()) {
    a->SetZoomMode(1);
    a->SetZoom(1.0);
    a->CenterZoom();
    ShareViewParams(a);
    Refresh(false);
  }
}

void CZVviewMosaic::TrueSize() {
  CIrc* a = GetActiveIrc();
  CZVframe* f = a ? a->GetFrame() : nullptr;
  if (!f) return;
  // The screen's pixel size in millimetres: the setting, else what the display reports.
  double screenMm = ScreenPixelSizeY();
  const QScreen* s = screen();
  // A screen 300 mm high with 1200 pixels gives 0.25 mm per pixel.
  if (!(screenMm > 0) && s && s->size().height() > 0) screenMm = s->physicalSize().height() / s->size().height();
  const double spacing = f->GetPixelSpacingY();
  if (!(screenMm > 0) || !(spacing > 0)) return;
  a->SetZoomMode(3);
  // Image spacing over screen pixel size: 0.5 mm on a 0.25 mm screen gives zoom 2. The vertical
  // values alone decide it.
  a->SetZoom(spacing / screenMm);
  a->CenterZoom();
  ShareViewParams(a);
  Refresh(false);
}

double CZVviewMosaic::ScreenPixelSizeY() { return ViewerSettings()->Get().screenPixelSizeY; }

void CZVviewMosaic::UseSettings(const ZVsettingsGroups& groups) {
  // The base must take the groups first, since ModelSettings() below has to return the new one for
  // the existing contexts.
  CZVview::UseSettings(groups);
  if (order_) order_->ForEach([&](CIrc* c) { c->UseModelSettings(ModelSettings()); });
}

void CZVviewMosaic::onRenumber() {
  if (!order_) return;
  QnWaitCursor wait;
  if (order_->RenumberFrames()) {
    FillTiles(0, 0, false, true);
    Refresh(false);
  }
}

void CZVviewMosaic::ActivateTile(int tile) {
  if (!layout_) return;
  // The tile pictures do not change, so a repaint is enough and nothing is rendered again.
  if (layout_->SetActiveTile(tile)) update();
}

void CZVviewMosaic::StepToTile(CIrc* irc, int tile) {
  int li = 0, e = 0;
  if (!order_ || !order_->Find(irc, &li, &e)) return;
  // Chooses the start so that the context lands in the given tile: element 6 for tile 3 starts at
  // 4. Near the beginning the start stops at 0, so element 1 for tile 3 appears in tile 2.
  FillTiles(li, std::max(0, e - tile + 1), false, true);
  Refresh(false);
}

// Moves the position by delta and fills the tiles without drawing; the caller refreshes. Returns
// false at an end without wrap, and also when wrapping leads back to the same element, as in a
// list of one.
bool CZVviewMosaic::StepImages(int delta, bool wrap) {
  CZVlistIrc* l = order_ ? order_->GetCurrentList() : nullptr;
  if (!l || l->GetCount() == 0) return false;
  const int n = l->GetCount();
  int e = order_->GetElementIndex() + delta;
  if (e < 0 || e >= n) {
    if (!wrap) return false;
    // The remainder of a negative number is negative in C++, hence the second step: with 10
    // images, -3 becomes 7 and 12 becomes 2.
    e = ((e % n) + n) % n;
  }
  if (e == order_->GetElementIndex()) return false;
  FillTiles(order_->GetListIndex(), e, false, true);
  return true;
}

bool CZVviewMosaic::StepPage(bool forward) {
  const int tiles = layout_ ? layout_->GetTileCount() : 0;
  CZVlistIrc* l = order_ ? order_->GetCurrentList() : nullptr;
  if (!l || tiles == 0) return false;
  const int e = order_->GetElementIndex() + (forward ? tiles : -tiles);
  // A page that would start outside the list is refused, not shortened: with four tiles, going
  // back from element 2 does nothing.
  if (e < 0 || e >= l->GetCount()) return false;
  FillTiles(order_->GetListIndex(), e, false, true);
  Refresh(false);
  return true;
}

int CZVviewMosaic::SequenceLength(bool* activeOnly) const {
  if (!order_) return 0;
  CZVlistIrc* l = order_->GetCurrentList();
  if (activeOnly) *activeOnly = true;
  return l ? l->GetCount() : 0;
}

void CZVviewMosaic::PositionSequenceStart() {
  if (!order_) return;
  FillTiles(std::max(order_->GetListIndex(), 0), 0, false, true);
  // The export captures the active tile, and tile 1 is the one that shows the element at the
  // order's position.
  ActivateTile(1);
}

void CZVviewMosaic::Refresh(bool whole) {
  if (!layout_ || !layout_->IsValid()) {
    update();
    return;
  }
  // The whole pass clears the background once; the other pass redraws only modified contexts and
  // so must erase each tile itself. Both set the tile's rectangle before drawing and clear the
  // modified flag after it, and both report the tiles as rendered so that no deferred render of
  // them remains.
  if (whole || tilesStale_) {
    layout_->EraseBackground();
    for (int t = 1; t <= layout_->GetTileCount(); ++t) {
      if (CIrc* c = layout_->GetTileIrc(t)) {
        c->SetRect(layout_->GetTileRect(t));
        layout_->DrawTile(t, nullptr, false, false, false, 0);
        c->SetModified(false);
      } else {
        layout_->EraseTile(t);
      }
    }
    tilesStale_ = false;
    TilesRenderedIntoDib();
  } else {
    for (int t = 1; t <= layout_->GetTileCount(); ++t) {
      CIrc* c = layout_->GetTileIrc(t);
      if (!c || !c->IsModified()) continue;
      c->SetRect(layout_->GetTileRect(t));
      layout_->EraseTile(t);
      layout_->DrawTile(t, nullptr, false, false, false, 0);
      c->SetModified(false);
      TileRenderedIntoDib(t);
    }
  }
  update();
}

void CZVviewMosaic::DrawTiles(QPainter& p, const QRect& update, bool overlays) {
  CZVview::DrawTiles(p, update, overlays);
  // The colour bar and scales are drawn even without overlays; the flag passed here controls only
  // the texts.
  drawColorBarAndScales(p);
  if (overlays) drawTextInfos(p);
}

ZVdisplayTextInfos* CZVviewMosaic::CurrentTextInfos() const {
  CZVdisplayTextInfosList* list = CZVdisplayTextInfosList::GetInstance();
  if (!list) return nullptr;
  // The view's choice, else the one the display rule gave the contexts, else the first predefined
  // configuration (it names the patient), else the default one.
  std::string name = textInfoName_;
  if (name.empty())
    if (CIrc* a = GetActiveIrc()) name = a->GetTextInfoName();
  // A name that is not in the list is treated like no name and falls through to the next choice.
  ZVdisplayTextInfos* config = name.empty() ? nullptr : list->Find(name);
  if (!config && !ZVinfoPredef::Instance().Configs().empty())
    config = list->Find(ZVinfoPredef::Instance().Configs().front()->name);
  if (!config) config = list->FindOrCreate(QnResString(6181).toStdString());
  return config;
}

void CZVviewMosaic::drawTextInfos(QPainter& p) {
  if (!layout_ || !layout_->IsValid() || layout_->GetTileCount() <= 0) return;
  ZVdisplayTextInfos* config = CurrentTextInfos();
  if (!config) return;
  const ZVdibTileLayout tiles(*layout_);
  const QnPoint dibOrigin = tiles.GetDibOrigin();
  const QSize size = layout_->GetSize();
  QnDC dc(&p);
  // The painter is kept between paints because the tag box hit tests use the positions from its
  // last layout.
  if (!textPainter_) textPainter_ = std::make_unique<ZVtextInfoPainter>();
  ZVtextInfoPainter& painter = *textPainter_;
  painter.Layout(dc, config, &tiles, QnRect::fromQRect(rect()), nullptr, size.width(), size.height());
  // The tile rectangles are the DIB's; the DIB is drawn at the view's origin.
  painter.Draw(dc, origin_.x - dibOrigin.x, origin_.y - dibOrigin.y, size.width(), size.height());
}

// False until the texts have been drawn once, as there is no painter before that. The point is
// moved by the reverse of the drawing offset: with the view origin at 10 and the DIB origin at 4,
// client 50 is tested as 44.
bool CZVviewMosaic::IsOverTagBox(QnPoint client) const {
  if (!textPainter_ || !layout_ || !layout_->IsValid() || !showOverlays_) return false;
  const QnPoint d = ZVdibTileLayout(*layout_).GetDibOrigin();
  return textPainter_->IsOverTagBox(client.x - origin_.x + d.x, client.y - origin_.y + d.y);
}

bool CZVviewMosaic::OnTagBoxClick(QnPoint client) {
  if (!IsOverTagBox(client)) return false;
  const QnPoint d = ZVdibTileLayout(*layout_).GetDibOrigin();
  const QnPoint at{client.x - origin_.x + d.x, client.y - origin_.y + d.y};
  // The tile lookup takes the point relative to the view's origin, without the DIB origin that the
  // painter's coordinates include.
  const int tile = layout_->TileFromPoint(QnPoint{client.x - origin_.x, client.y - origin_.y});
  CIrc* c = tile >= 1 ? layout_->GetTileIrc(tile) : nullptr;
  std::unique_ptr<ZVircInfoContext> ctx;
  if (c) ctx = std::make_unique<ZVircInfoContext>(c);
  textPainter_->OnTagBoxClick(at.x, at.y, ctx.get(), this);
  update();
  return true;
}

ZVpageOverlay CZVviewMosaic::PageOverlay() {
  if (!showOverlays_) return {};
  // The overlay holds a pointer to this view, so it must not be called after the view is gone.
  // Whether texts are shown is decided when the overlay is made, not when it is drawn.
  return [this](QPainter& p, QSize picture) { DrawTextsOverTileAlone(p, picture); };
}

void CZVviewMosaic::DrawTextsOverTileAlone(QPainter& p, QSize s) {
  CIrc* a = GetActiveIrc();
  ZVdisplayTextInfos* config = CurrentTextInfos();
  if (!a || !a->GetFrame() || !config || s.width() < 8 || s.height() < 8) return;
  // The tile laid out alone with the picture's shape at the size the tile has on screen, so that the
  // texts keep their screen proportions, then scaled onto the picture.
  double k = 1;
  if (layout_ && layout_->GetActiveTile() >= 1) {
    const QnRect screenTile = layout_->GetTileRect(layout_->GetActiveTile());
    // For a 256 by 256 picture of a 512 by 512 tile k is 2: the texts are laid out at 512 and
    // painted at half scale. It never falls below 1, so a picture larger than the tile is laid out
    // at its own size.
    k = std::max(1.0, std::min(double(screenTile.width()) / s.width(), double(screenTile.height()) / s.height()));
  }
  CDIBlayout tile;
  auto* t = new DicomLayoutTemplate();
  t->SetStandard(1, 1);
  tile.SetLayoutTemplate(t, false);
  t->Release();
  if (!tile.Layout(QnPoint{int(s.width() * k), int(s.height() * k)}, true, 0)) return;
  const QSize laid = tile.GetSize();
  ZVircCopyOptions opt;
  opt.shareSeries = opt.shareGeometry = opt.shareWLBlock = opt.shareWindowLevel = 1;
  CIrc* c = a->Duplicate(nullptr, opt);
  if (!c) return;
  c->SetZoomMode(2);
  auto* list = new CZVlistIrc();
  list->AddTail(c);
  tile.SetIrcList(list);
  c->SetRect(tile.GetTileRect(1));
  ZVtextInfoPainter::Switches on;
  if (CQnMainFrame* f = CQnMainFrame::instance()) {
    on.image = f->settings().copyFrameInfo != 0;
    on.window = f->settings().copyWindowInfo != 0;
  }
  {
    p.save();
    // The factors come from the size really laid out, not from k, because the size was cut to
    // whole pixels.
    p.scale(double(s.width()) / laid.width(), double(s.height()) / laid.height());
    const ZVdibTileLayout tiles(tile);
    const QnPoint d = tiles.GetDibOrigin();
    QnDC dc(&p);
    ZVtextInfoPainter painter;
    painter.Layout(dc, config, &tiles, QnRect(0, 0, laid.width(), laid.height()), &on, laid.width(), laid.height());
    painter.Draw(dc, -d.x, -d.y, laid.width(), laid.height());
    p.restore();
  }
  // The temporary layout is destroyed only at the end of the function, so it gives up the list
  // before the list and the duplicate are released.
  tile.SetIrcList(nullptr);
  list->Release();
  c->Release();
}

QImage CZVviewMosaic::RenderActiveTileAlone(const ZVcaptureInfo& info) {
  CIrc* a = GetActiveIrc();
  if (!a || !a->GetFrame()) return {};
  int maxW = info.maxWidth > 0 ? info.maxWidth : 1024, maxH = info.maxHeight > 0 ? info.maxHeight : 1024;
  double w = a->GetDisplayedWidth(), h = a->GetDisplayedHeight();
  if (w <= 0 || h <= 0) return {};
  // Scales down to fit both limits but never up: 3000 by 2000 displayed pixels within 1024 by 1024
  // give about 0.341, so 1024 by 682.
  const double s = std::min({1.0, maxW / w, maxH / h});
  // The width is rounded up to a multiple of 4, so 501 becomes 504, and neither side goes below 8.
  const int tw = (std::max(8, int(w * s)) + 3) & ~3, th = std::max(8, int(h * s));
  CDIBlayout tile;
  auto* t = new DicomLayoutTemplate();
  t->SetStandard(1, 1);
  tile.SetLayoutTemplate(t, false);
  t->Release();
  if (!tile.Layout(QnPoint{tw, th}, true, 0)) return {};
  ZVircCopyOptions opt;
  opt.shareSeries = opt.shareGeometry = opt.shareWLBlock = opt.shareWindowLevel = 1;
  CIrc* c = a->Duplicate(nullptr, opt);
  if (!c) return {};
  c->SetZoomMode(2);
  auto* list = new CZVlistIrc();
  list->AddTail(c);
  tile.SetIrcList(list);
  c->SetRect(tile.GetTileRect(1));
  tile.DrawTile(1, nullptr, false, false, false, 0);
  // A deep copy, since the layout that owns the picture ends with this function.
  QImage out = tile.GetImage().copy();
  tile.SetIrcList(nullptr);
  list->Release();
  c->Release();
  if (info.grey8) out = out.convertToFormat(QImage::Format_RGB32);
  return out;
}
