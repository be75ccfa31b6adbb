// The colour bar of a mosaic view's active frame and the tiles' SUV value scales, drawn over the
// tiles' picture.
#include <QPainter>

#include <algorithm>
#include <vector>

#include "CDIBlayout.h"
#include "CZVviewMosaic.h"
#include "GPobjectApi.h"
#include "ZVframe.h"
#include "ZVirc.h"

namespace {
constexpr int kBarWidth = 16;
}

void CZVviewMosaic::ToggleColorBar() {
  CIrc* a = GetActiveIrc();
  if (!a) return;
  a->SetDisplayFlag(1, !(a->GetDisplayFlags() & 1));
  update();
}

bool CZVviewMosaic::IsColorBarShown() const {
  CIrc* a = GetActiveIrc();
  return a && a->GetWLBlock() && a->GetWindowLevel() && (a->GetDisplayFlags() & 1);
}

QImage CZVviewMosaic::ColorBarImage(int height) const {
  CIrc* a = GetActiveIrc();
  CZVframe* f = a ? a->GetFrame() : nullptr;
  ZVircExtraParamWL* wl = a ? a->GetWLBlock() : nullptr;
  if (!f || !wl || !wl->signal || height <= 0 || !a->UpdateSignalLut()) return {};
  if (!wl->displayLut || wl->displayLutIndex != wl->paletteIndex) wl->FillFromPalette();
  const auto* signal = static_cast<const uint8_t*>(GPgetData(wl->signal->Lut()));
  const auto* colours = wl->displayLut ? static_cast<const uint32_t*>(GPgetData(wl->displayLut)) : nullptr;
  const int32_t length = wl->signal->GetLength();
  if (!signal || !colours || length <= 0) return {};
  // Row i shows the stored value that far down from the largest to the smallest, through the signal
  // LUT (modality LUT, window level, LUT correction) and the display LUT.
  const int64_t range = std::max<int64_t>(int64_t{f->GetMaxStoredValue()} - f->GetMinStoredValue(), 0);
  const int64_t last = std::min<int64_t>({range, length - 1, 65535});
  std::vector<uint16_t> values(static_cast<size_t>(height));
  for (int i = 0; i < height; ++i)
    values[size_t(i)] = uint16_t(height > 1 ? last * (height - 1 - i) / (height - 1) : last);
  CZVdibColorBar bar;
  bar.vertical = true;
  if (!bar.Create(kBarWidth, -height, 8)) return {};
  bar.Draw(signal, values.data(), height);
  QImage image = bar.GetImage().copy();
  QList<QRgb> table(256);
  for (int i = 0; i < 256; ++i) table[i] = 0xFF000000u | colours[i];
  image.setColorTable(table);
  return image.convertToFormat(QImage::Format_RGB32);
}

void CZVviewMosaic::drawColorBarAndScales(QPainter& p) {
  if (!layout_ || !layout_->IsValid()) return;
  for (int t = 1; t <= layout_->GetTileCount(); ++t)
    if (CIrc* c = layout_->GetTileIrc(t)) {
      const QnRect r = layout_->GetTileRect(t);
      c->DrawValueScale(p, origin_.x + r.left, origin_.y + r.top);
    }
  if (!IsColorBarShown()) return;
  const QSize size = layout_->GetSize();
  const QImage bar = ColorBarImage(size.height());
  if (!bar.isNull()) p.drawImage(origin_.x + size.width() - kBarWidth, origin_.y, bar);
}
