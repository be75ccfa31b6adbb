// The view base of the series windows: activation notice, the tile DIB layout and its drawing through
// one memory bitmap, and the commands every image view shares: save as (BMP, PNG, JPEG, DICOM, AVI),
// copy, screen capture, print with preview and page setup, and the loop mode.
#pragma once

#include <QImage>
#include <QRegion>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "CQnMainFrame.h"
#include "QnDocView.h"
#include "ZVdisplayNotice.h"
#include "ZVprintCommand.h"
#include "ZVsettingsGroups.h"

class CDIBlayout;
class CIrc;
class CSdc;
class CZVlistIrc;
class CZVimage;
class WAVIfile;

// Announces the activation of a view to the main frame ("WM_ZV_NOTIFYACTIVATEVIEW").
class CBaseView : public QnView {
 public:
  void OnActivateView(bool activate, QnView* activated, QnView* deactivated) override;
};

// What the capture of the active tile is limited to (0: the settings' limits, 1024 by default).
struct ZVcaptureInfo {
  int32_t maxWidth = 0, maxHeight = 0;
  bool grey8 = false;  // an 8-bit grey capture (printers that ask for it)
};

// The image formats of Save As, in the order of the dialog's filters.
enum class ZVsaveFormat { Bmp = 1, Png = 2, Jpeg = 3, Dicom = 4, Avi = 5 };

class CZVview : public CBaseView, public ZVframeView {
 public:
  CZVview();
  ~CZVview() override;

  // Loop modes: 0 stop at the ends, 1 wrap around, 2 continue in the next series window.
  static int LoopMode();
  static void SetLoopMode(int mode);  // written back to "Loop Mode"
  static void ReloadLoopMode();

  // The groups this view and its contexts read: the main frame's, which the view takes as it opens
  // in one (a view made outside a main frame reads groups of its own).
  virtual void UseSettings(const ZVsettingsGroups& groups);
  const std::shared_ptr<QnUIconfig::Settings<ZVviewerSettings>>& ViewerSettings();
  const std::shared_ptr<QnUIconfig::Settings<ZVmodelSettings>>& ModelSettings();
  const std::shared_ptr<QnUIconfig::Settings<ZVpageSettings>>& PageSettings();

  int ViewNumber() const { return viewNumber_; }
  virtual CDIBlayout* GetDIBlayout() const { return nullptr; }
  CIrc* GetActiveIrc() const;
  virtual CZVlistIrc* GetDisplayOrderList() const { return nullptr; }
  virtual CSdc* GetDisplayOrder() const { return nullptr; }
  CZVimage* GetActiveImage() const;
  virtual void ActivateTile(int tile);
  virtual int ShowImage() { return 1; }
  virtual void Refresh(bool whole = false) {}
  // True for a whole drawing; false while only the active-tile frame is to be redrawn.
  virtual bool RenderPartial() const { return true; }
  void CenterDib();
  QnPoint DibOrigin() const { return origin_; }
  // Where the view announces the changes of its display state; listeners subscribe here.
  ZVdisplayNotifier& DisplayNotices() { return notices_; }
  void NotifyDisplay(const ZVdisplayNotice& n) { notices_.Notify(n); }

  bool IsShowActiveFrame() const { return viewFlags_ & 1; }
  void SetShowActiveFrame(bool on) { viewFlags_ = on ? (viewFlags_ | 1) : (viewFlags_ & ~1); }
  // The text overlays over the tiles, on screen and in captures.
  bool IsShowOverlays() const { return showOverlays_; }
  void SetShowOverlays(bool on) { showOverlays_ = on; }
  int GetCineState() const { return cineState_; }
  void SetCineState(int s) { cineState_ = static_cast<uint8_t>(s); }
  bool IsCinePlaying() const override { return cineState_ == 1; }
  void StopWork() override { cineState_ = 0; }

  // The view's picture: the client area (or with `info` only the active tile, laid out alone) as a
  // memory bitmap with the overlays.
  QImage RenderPicture(const ZVcaptureInfo* info);
  // The picture as a packed DIB: BITMAPINFOHEADER (24 bits, or 8 bits with a 256-entry grey table),
  // rows bottom-up, the width rounded up to a multiple of 4. Empty on failure.
  std::vector<uint8_t> CaptureDib(QnPoint* size, const ZVcaptureInfo* info);

  // Save As without the dialog: the capture in the format; false after showing why.
  bool SaveViewAs(const QString& path, ZVsaveFormat format, int quality = 75, bool quiet = false);
  // The sequence of the current list (or of the lists) as AVI: the frame count written, -1 on failure.
  int SaveSequence(const QString& path, bool quiet = false);
  // The capture on the clipboard as CF_DIB; false when it could not be made.
  bool CopyToClipboard(bool quiet = false);

  // Stepping used by the cine and the sequence export: false when nothing moved.
  virtual bool StepImages(int delta, bool wrap) { return false; }

  // Printing keeps the aspect ratio within the page less 40 units, centred with 20 units of margin.
  static QRect PrintRect(QSize picture, QRect page);
  // The page image of the printer model: the active tile within a printer's limits (else the view).
  ZVpageRenderer PageRenderer();
  // The texts drawn over that page image on the printer (none by default).
  virtual ZVpageOverlay PageOverlay() { return {}; }

  // The filter text of Save As and the format of a 1-based filter index.
  // `sequence`: the view has frames to step through, and AVI is offered after the picture formats.
  static QString SaveFilters(bool withDicom, bool cine, bool sequence = false);
  static ZVsaveFormat FormatOfFilter(int index, bool withDicom, bool cine, bool sequence = false);
  static QString ExtensionOf(ZVsaveFormat f);
  static ZVsaveFormat FormatOfPath(const QString& path, ZVsaveFormat filtered, bool withDicom, bool cine,
                                   bool sequence = false);

 protected:
  void OnInitialUpdate() override;
  void OnDraw(QnDC* dc) override;
  void paintEvent(QPaintEvent* e) override;
  void OnPrint(QnDC* dc, QnPrintInfo* info) override;
  bool OnPreparePrinting(QnPrintInfo* info) override;
  // Draws the overlays of the tiles (active-tile frame, value scales, texts).
  virtual void DrawTiles(QPainter& p, const QRect& update, bool overlays);
  void DrawActiveFrame(QPainter& p);
  // A tile whose render waits for the next paint, which draws it straight into the window's buffer
  // where it can (sparing the copy of the whole tile during a drag); the DIB catches up when read.
  void DeferTileRender(int tile);
  // The tile was rendered into the DIB: nothing of it waits any more.
  void TileRenderedIntoDib(int tile);
  void TilesRenderedIntoDib();
  // Renders into the DIB every tile that waits or was last drawn only into the window.
  void SyncDib();
  // The layout rendered for a capture of the active tile alone; restores itself afterwards.
  virtual QImage RenderActiveTileAlone(const ZVcaptureInfo& info);
  // Writes a DICOM secondary capture of the picture; false on failure.
  virtual bool WriteDicomCapture(const QString& path, const QImage& picture);
  // The sequence's frames: the count of one pass and whether only the active tile is captured.
  virtual int SequenceLength(bool* activeTileOnly) const { return 0; }
  virtual void PositionSequenceStart() {}

  void onSaveAs();
  void onCopy();
  void onCopyUI(QnCmdUI* ui);
  void onScreenCapture();
  void onPrint();
  void onPrintPreview();
  void onPageSetup();
  void onLoopWrap();
  void onLoopWrapUI(QnCmdUI* ui);
  void onLoopNext();
  void onLoopNextUI(QnCmdUI* ui);
  void onCloseFrame();

  QnPoint origin_{0, 0};
  uint8_t viewFlags_ = 7;
  uint8_t cineState_ = 0;
  bool printing_ = false;
  bool showOverlays_ = true;
  QnRect printClient_;
  QRect paintRect_;  // the rectangle of the paint event being handled

 private:
  static const QnCmdMap<CZVview>& commandMap();
  QRegion renderDeferred(QPainter& p, const QRect& shown);
  void catchUpDib(const QRegion& fromDib);
  void renderIntoDib(int tile);
  QRect tileInView(int tile) const;  // a tile's rectangle in view coordinates

  ZVdisplayNotifier notices_;
  QnUIconfig::SettingsHandle<ZVviewerSettings> viewerSettings_;
  QnUIconfig::SettingsHandle<ZVmodelSettings> modelSettings_;
  QnUIconfig::SettingsHandle<ZVpageSettings> pageSettings_;
  std::vector<int> deferred_;
  struct WindowOnly {
    int tile;
    QRect rect;  // view coordinates
  };
  std::vector<WindowOnly> windowOnly_;
  int viewNumber_;
  static int s_viewCounter;
};

// Writes a packed DIB as a BMP file (file header, then the DIB); the file appears only when complete.
bool ZVwriteBmpFile(const QString& path, const std::vector<uint8_t>& dib);
// A packed DIB (24 or 8 bits, bottom-up) as an RGB picture.
QImage ZVdibToImage(const std::vector<uint8_t>& dib);
