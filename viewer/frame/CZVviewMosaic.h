// The tiled image view: the rendering contexts of every frame in display order, a window of them in
// the tiles of the DIB layout, and the layout, zoom, single-tile and sharing commands.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "CZVview.h"
#include "ZVdisplayOrder.h"

class CZVframe;
class ZVtextInfoPainter;
class ZVdisplayTextInfos;

class CZVviewMosaic : public CZVview {
 public:
  static constexpr int kMaxTiles = 16;  // columns and rows of the increase command

  CZVviewMosaic();
  ~CZVviewMosaic() override;

  CDIBlayout* GetDIBlayout() const override { return layout_; }
  CZVlistIrc* GetDisplayOrderList() const override;
  CSdc* GetDisplayOrder() const override { return order_; }

  // A new display order of one context per frame (the given frames, else those of irc's image),
  // each duplicated from irc with its own window level reset to its frame's range.
  int BuildDisplayOrder(CIrc* irc, const std::vector<CZVframe*>* frames, bool copyOrientation, int options);
  void DestroyDisplayOrder();
  // The contexts from (list, element) on into the tiles; 0 for a negative index or no layout.
  int FillTiles(int listIndex, int elementIndex, bool single, bool notifyAnnotations);
  int SetTileLayout(int columns, int rows, bool synchronise);
  // Tells the other views of a new layout set with synchronisation (nothing here: no synchronisation).
  virtual void AnnounceTileLayout() {}
  int ApplyTileLayout(int columns, int rows);
  void SetDefaultLayout(int columns, int rows);
  int Columns() const { return columns_; }
  int Rows() const { return rows_; }
  void ShareViewParams(CIrc* source);
  void ShareWindowLevel(bool on);
  void ToggleMosaicMode();
  bool IsSingleToggleActive() const { return mosaicFlags_ & 2; }
  void FitZoom();
  void ZoomOneToOne();
  void TrueSize();
  // The setting "Screen Pixel Size Y" of "General" in millimetres; 0 when unset.
  double ScreenPixelSizeY();
  // Its contexts read the model's group handed here.
  void UseSettings(const ZVsettingsGroups& groups) override;
  void Refresh(bool whole = false) override;
  void ActivateTile(int tile) override;
  // Moves the first tile so that irc lands in tile n (1-based).
  void StepToTile(CIrc* irc, int tile);
  bool StepImages(int delta, bool wrap) override;
  bool StepPage(bool forward);
  void InvalidateTiles(bool on) { tilesStale_ = on; }
  bool RenderPartial() const override { return !partialDrawing_; }
  void SetPartialDrawing(bool on) { partialDrawing_ = on; }
  // The screen text-information configuration of the tiles' overlays; empty for the default one.
  const std::string& TextInfoName() const { return textInfoName_; }
  void SetTextInfoName(const std::string& name) { textInfoName_ = name; }
  // The configuration the overlays are drawn with.
  ZVdisplayTextInfos* CurrentTextInfos() const;
  // A left click at a client point on a tile's tag box (as last drawn) toggles the frame's tag; false
  // when no tag box is there.
  bool OnTagBoxClick(QnPoint client);
  bool IsOverTagBox(QnPoint client) const;
  // Tile-layout commands by id (the view's command handler).
  void OnMosaicCommand(uint32_t id);
  // The colour bar of the active frame (ID_COLOUR_BAR; ZVviewColorBar.cpp): shown while the active
  // context's display flag 1 is set, 16 pixels wide at the right edge of the DIB, the frame's stored
  // range from top (largest) to bottom through its window level, LUT correction and palette.
  void ToggleColorBar();
  bool IsColorBarShown() const;
  // The bar's picture for a height; null without an active grey context.
  QImage ColorBarImage(int height) const;

 protected:
  void OnInitialUpdate() override;
  void OnSize(uint32_t type, int cx, int cy) override;
  void DrawTiles(QPainter& p, const QRect& update, bool overlays) override;
  QImage RenderActiveTileAlone(const ZVcaptureInfo& info) override;
  // The active tile's texts over its picture alone, as the settings' frame and window information
  // switches ask.
  ZVpageOverlay PageOverlay() override;
  void DrawTextsOverTileAlone(QPainter& p, QSize picture);
  int SequenceLength(bool* activeTileOnly) const override;
  void PositionSequenceStart() override;
  LRESULT windowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) override;
  void clientSizeChanged(int cx, int cy);
  void ensureLayout();

  CDIBlayout* layout_ = nullptr;
  CSdc* order_ = nullptr;
  int columns_ = 1, rows_ = 1;
  uint8_t mosaicFlags_ = 1;
  struct Saved {
    int columns = 1, rows = 1, activeTile = 1, list = 0, element = 0;
  } saved_;
  bool tilesStale_ = true;
  bool partialDrawing_ = false;
  int32_t annotationsAllowed_ = 1;
  std::string textInfoName_;
  std::unique_ptr<ZVtextInfoPainter> textPainter_;  // the texts as last drawn, for the clicks on them

 private:
  void drawTextInfos(QPainter& p);
  void drawColorBarAndScales(QPainter& p);
  void onMosaic(uint32_t id);
  void onFit() { FitZoom(); }
  void onOneToOne() { ZoomOneToOne(); }
  void onTrueSize() { TrueSize(); }
  void onRenumber();
};
