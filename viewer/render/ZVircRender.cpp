// Drawing one rendering context into its tile of the DIB: the visible part of the zoomed frame is
// resampled once from frame pixels to display pixels through one composed LUT (grey path) or
// directly (colour frames), oriented, then shutters, overlays and the SUV colour bar go on top.
#include <algorithm>
#include <new>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "DCODpresentationState.h"
#include "GPobject.h"
#include "GPobjectApi.h"
#include "GPresizeApi.h"
#include "QnGdi.h"
#include "ZVframe.h"
#include "ZVirc.h"
#include "ZVlutTable.h"
#include "ZVwindowLevel.h"

namespace {
std::atomic<bool> g_showOverlays{true};
}  // namespace

// Relaxed order is enough because the flag publishes no other data. A draw reads it once, so a
// change made during a draw shows in the next one.
void ZVsetShowOverlays(bool on) { g_showOverlays.store(on, std::memory_order_relaxed); }
bool ZVshowOverlays() { return g_showOverlays.load(std::memory_order_relaxed); }

namespace {

// The temporaries of one call, freed in reverse order whatever happens.
class Temps {
 public:
  ~Temps() {
    for (auto it = objects_.rbegin(); it != objects_.rend(); ++it) GPfreeObject(*it);
  }
  // Accepts null, so the result of an allocation can be passed straight in and tested afterwards.
  // An object kept here must not be freed by the caller as well.
  GPobject* keep(GPobject* o) {
    if (o) objects_.push_back(o);
    return o;
  }
  // Two 32-bit values as a parameter object, used for points and sizes alike. If a step fails the
  // object is already in the list, so the early returns leave nothing behind.
  GPobject* pair(int32_t a, int32_t b) {
    GPobject* o = keep(GPtempObject(GP_KIND_PARAMETERS, "Pair"));
    if (!o || GPallocate(o, 2, 0, 0, 1, 'l') != 0) return nullptr;
    auto* d = static_cast<int32_t*>(GPgetData(o));
    if (!d) return nullptr;
    d[0] = a;
    d[1] = b;
    return o;
  }
  GPobject* image(int32_t w, int32_t h, char letter, const char* name) {
    GPobject* o = keep(GPtempObject(GP_KIND_IMAGE, name));
    if (!o || GPallocate(o, w, h, 0, 1, letter) != 0 || !GPgetData(o)) return nullptr;
    return o;
  }
  // QnRect counts from 0 and excludes its right and bottom edge, while the corners handed over
  // count from 1 and include both. The rectangle (10, 20, 110, 70) becomes the corners (11, 21)
  // and (110, 70), again 100 by 50 pixels.
  GPobject* sub(GPobject* dib, const QnRect& r) {
    GPobject* a = pair(r.left + 1, r.top + 1);
    GPobject* b = pair(r.right, r.bottom);
    GPobject* s = keep(GPtempObject(GP_KIND_IMAGE, "subImage"));
    if (!a || !b || !s || GPsubImage(a, b, dib, s) != 0) return nullptr;
    return s;
  }

 private:
  std::vector<GPobject*> objects_;
};

// Grey renders are opaque pixels (alpha 0xFF), so that they can go into a buffer that keeps alpha.
constexpr uint32_t kOpaque = 0xFF000000u;

// Rectangles that do not meet give an empty result, never a negative size: columns 0 to 10 against
// 20 to 30 give left 20 and right 10, and right is then raised to 20.
QnRect intersect(const QnRect& a, const QnRect& b) {
  QnRect r(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom));
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

}  // namespace

int CIrc::Render(GPobject* dib, QnRect& drawn, int32_t x, int32_t y, bool fast, int renderFlags) {
  return wl_ ? RenderWithLut(dib, drawn, x, y, fast, renderFlags) : RenderDirect(dib, drawn, x, y, fast, renderFlags);
}

int CIrc::RenderWithLut(GPobject* dib, QnRect& drawn, int32_t x, int32_t y, bool fast, int renderFlags) {
  return renderCommon(dib, drawn, x, y, fast, renderFlags, true);
}

int CIrc::RenderDirect(GPobject* dib, QnRect& drawn, int32_t x, int32_t y, bool fast, int renderFlags) {
  return renderCommon(dib, drawn, x, y, fast, renderFlags, false);
}

// Draws in a fixed order: resample, orient, shutters, overlays, colour bar, each step painting
// over the one before. `drawn` is read as the clip and then overwritten, so it is copied first. It
// stays as passed in when the pixels are not loaded, but already holds the new rectangle on the
// later failures.
int CIrc::renderCommon(GPobject* dib, QnRect& drawn, int32_t x, int32_t y, bool fast, int renderFlags, bool grey) {
  if (!frame_ || !dib) return Failed;
  try {
    const int code = fast ? 0 : GetInterpolation();
    const QnPoint zs = GetZoomedSize();
    const QnPoint off = GetScrollOffset();
    // Missing pixels are not an error: the two results let the caller tell a frame whose request
    // is under way from one that still has to be requested.
    if (!frame_->ArePixelsLoaded()) return frame_->IsPixelRequestPending() ? Pending : NotRequested;
    GPobject* img = frame_->GetGPImage();
    if (!img) return Failed;
    const int32_t dibW = GPgetSizeX(dib), dibH = GPgetSizeY(dib);
    const QnRect clip = drawn;
    // C is the clip and Z the whole zoomed frame, both in tile coordinates; V is their common part
    // and D the same part in the DIB. With x = y = 0, clip (100, 50, 400, 350), offset (50, 0) and
    // zoomed size 200 by 300, V is (50, 0, 250, 300) and D is (150, 50, 350, 350).
    const QnRect C(x, y, x + clip.width(), y + clip.height());
    const QnRect Z(off.x, off.y, off.x + zs.x, off.y + zs.y);
    const QnRect V = intersect(Z, C);
    QnRect D = V;
    D.offset(clip.left - x, clip.top - y);
    D = intersect(D, QnRect(0, 0, dibW, dibH));
    drawn = D;
    // A part two pixels wide or high, or less, is not drawn and counts as Failed. Everything below
    // can therefore rely on a non-empty D.
    if (D.width() <= 2 || D.height() <= 2) return Failed;
    const int32_t w = D.width(), h = D.height();
    // The visible part in (displayed) zoomed coordinates, back through the orientation.
    const BAorientation o = BuildOrientationTransform();
    const BAorientation inv = o.inverse();
    const int32_t vx = V.left - off.x, vy = V.top - off.y;
    // The corners are inclusive, hence the - 1. A mirror or a turn can exchange them, so the upper
    // left corner in the unoriented image is the minimum of both.
    int32_t x1 = vx, y1 = vy, x2 = vx + w - 1, y2 = vy + h - 1;
    inv.transformRect(x1, y1, x2, y2, zs.x, zs.y, true);
    int32_t ux = std::min(x1, x2), uy = std::min(y1, y2);
    // The zoomed size is the displayed one. The resampler works before orientation, so a frame
    // shown 300 by 200 after a quarter turn is resampled as 200 by 300.
    int32_t sizeX = zs.x, sizeY = zs.y;
    if (o.swapsAxes()) std::swap(sizeX, sizeY);

    Temps t;
    GPobject* ulc = t.pair(ux, uy);
    GPobject* size = t.pair(sizeX, sizeY);
    GPobject* sub = t.sub(dib, D);
    if (!ulc || !size || !sub) return Failed;
    // With swapped axes the resampled part is h wide and w high, which fits the target rectangle
    // only when it is square. Otherwise it goes through an intermediate image.
    const bool viaInter = o.swapsAxes() && w != h;
    GPobject* target = viaInter ? t.image(h, w, 'L', "interImage") : sub;
    if (!target) return Failed;

    int status = 0;
    if (grey) {
      // The signal LUT must come first: the local LUT is derived from it and notices a change by
      // its rebuild count. The second call also fails without a window level block, so wl_ can be
      // used freely on the grey path from here on.
      if (!UpdateSignalLut()) return Failed;
      if (!UpdateLocalLut()) return Failed;
      status = GPreSizeLut(wl_->localLut, img, target, ulc, nullptr, size, code, -frame_->GetMinStoredValue());
    } else {
      const char letter = GPgetTypeLetter(img);
      if (letter == 'L' || letter == 'l' || letter == 'C') status = GPreSizeFrame(img, target, ulc, size, code);
    }
    if (status != 0) return Failed;
    // Without an intermediate image, target and sub are the same object and the orientation is
    // applied in place. With no orientation the pixels are already where they belong.
    if (o.get() != 0 || viaInter) {
      if (o.applyToImage(target, sub) != 0) return Failed;
    }

    auto* px = static_cast<uint32_t*>(GPgetData(dib));
    if (!px) return Failed;

    // Display shutters of the presentation state.
    DCODpresentationState* ps = GetPresentationState();
    // Shutters belong to the grey path only, and the flag that turns overlays off turns them off
    // too.
    if (grey && ps && !(renderFlags & ZV_RENDER_NO_OVERLAYS) && !ps->shutters.empty()) {
      const double z = EffectiveZoom();
      // The factors belong to the image's own axes, so after a quarter turn the displayed x
      // direction takes the image's y factor.
      float fx = geom_ ? geom_->zoomX : 1.0f, fy = geom_ ? geom_->zoomY : 1.0f;
      if (o.swapsAxes()) std::swap(fx, fy);
      // Origin of the zoomed frame in the DIB, plus 1. Together with the - 0.5 in toDib this adds
      // a half before truncation, so positive positions round to the nearest pixel: at zoom 2 with
      // no offset, 10 gives 20 + 1 - 0.5 = 20.5, hence 20.
      const double ox = clip.left - x + off.x + 1, oy = clip.top - y + off.y + 1;
      const int32_t cols = frame_->GetColumns(), rows = frame_->GetRows();
      auto toDib = [&](double cx, double cy) {
        double dx, dy;
        o.transformPoint(cx, cy, cols, rows, &dx, &dy);
        return QnPoint{static_cast<int32_t>(std::trunc(dx * z * fx + ox - 0.5)),
                       static_cast<int32_t>(std::trunc(dy * z * fy + oy - 0.5))};
      };
      QnRegion keep = QnRegion::rect(D);
      bool any = false;
      uint32_t value = 0;
      for (const DCODshutter& s : ps->shutters) {
        QnRegion shape;
        if (s.shape == DCOD_SHUTTER_RECTANGULAR) {
          // Shutter edges count pixels from 1 and include the last one. Left 11 and right 20
          // become the edges 10 and 20, ten columns. Orientation may swap the two points, hence
          // the min and max.
          QnPoint a = toDib(s.left - 1, s.upper - 1), b = toDib(s.right, s.lower);
          shape = QnRegion::rect(QnRect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)));
        } else if (s.shape == DCOD_SHUTTER_CIRCULAR) {
          QnPoint c = toDib(s.centreColumn - 1, s.centreRow - 1);
          // Each axis has its own radius, because unequal zoom factors turn the circle into an
          // ellipse on the display.
          const int32_t rx = static_cast<int32_t>(s.radius * z * fx), ry = static_cast<int32_t>(s.radius * z * fy);
          shape = QnRegion::ellipse(QnRect(c.x - rx, c.y - ry, c.x + rx, c.y + ry));
        } else if (s.shape == DCOD_SHUTTER_POLYGONAL) {
          std::vector<QnPoint> pts;
          // Vertices are stored as row then column, so the second value of a pair is x. A single
          // value left at the end is ignored.
          for (size_t i = 0; i + 1 < s.vertices.size(); i += 2) pts.push_back(toDib(s.vertices[i + 1] - 1, s.vertices[i] - 1));
          shape = QnRegion::polygon(pts, 2 /* winding */);
        } else {
          continue;
        }
        // A shape that collapses to a pixel or less is skipped; intersecting with it would blank
        // practically the whole picture.
        const QnRect bb = shape.boundingBox();
        if (bb.width() <= 1 || bb.height() <= 1) continue;
        QnRegion visible;
        // Shutters add up: a pixel stays visible only when it lies inside every shape used. The
        // fill value comes from the last of them.
        visible.combine(keep, shape, 1 /* and */);
        keep = visible;
        any = true;
        value = s.presentationValue;
      }
      if (any) {
        // Presentation values are 16-bit P-values: the high byte as grey.
        const uint32_t g = (value >> 8) & 0xFF;
        // The grey byte is repeated in all three colour channels: a value of 0x8000 gives 0x80 and
        // the pixel 0xFF808080.
        const uint32_t c = g * 0x010101u | kOpaque;
        for (int32_t yy = D.top; yy < D.bottom; ++yy)
          for (int32_t xx = D.left; xx < D.right; ++xx)
            if (!keep.containsPoint(xx, yy)) px[static_cast<int64_t>(yy) * dibW + xx] = c;
      }
    }

    // Overlays, sampled per destination pixel so that they stay solid when magnified: the image's
    // planes (one bit each in the overlay image) and the planes the presentation state carries.
    const bool overlaysOn = !(renderFlags & ZV_RENDER_NO_OVERLAYS) && !(flags & OverlaysOff) && ZVshowOverlays();
    GPobject* ovl = overlaysOn ? frame_->GetOverlayImage() : nullptr;
    std::vector<const DCODpresentationStateOvr*> stateBitmaps;
    uint32_t colours[16];
    uint16_t enabled = 0;
    for (int k = 0; k < 16; ++k) colours[k] = 0xFFFF00;
    // When the state has overlays, only planes whose layer is found are enabled, each in its
    // layer's colour. Without any, all sixteen bits are enabled in the default 0xFFFF00.
    if (overlaysOn && ps && !ps->overlays().empty()) {
      for (const DCODpresentationStateOvr* a : ps->overlays()) {
        const DCODgraphicLayer* layer = a->layerName.empty() ? nullptr : ps->findLayer(a->layerName.c_str());
        if (!layer || a->number < 1 || a->number > 16) continue;
        const int k = a->number - 1;
        enabled |= static_cast<uint16_t>(1u << k);
        // The reader stores 65535 for a colour that is not given: a real full-intensity component
        // must not turn the layer grey, so grey is taken only when no colour was given at all.
        if (layer->rgb[0] == 0xFFFF && layer->rgb[1] == 0xFFFF && layer->rgb[2] == 0xFFFF)
          colours[k] = static_cast<uint32_t>(layer->grey >> 8) * 0x010101u;
        else
          colours[k] = (static_cast<uint32_t>(layer->rgb[0] >> 8) << 16) | (static_cast<uint32_t>(layer->rgb[1] >> 8) << 8) |
                       static_cast<uint32_t>(layer->rgb[2] >> 8);
        // A plane of the state's own, when it covers the image and its bits are all there.
        const int64_t pixels = int64_t{a->columns} * a->rows;
        // This check is what lets the sampling loop index the bitmap without a bounds test: 512 by
        // 512 pixels need at least 32768 bytes.
        if (a->columns == frame_->GetColumns() && a->rows == frame_->GetRows() && a->byteCount() * 8 >= pixels)
          stateBitmaps.push_back(a);
      }
    } else {
      enabled = 0xFFFF;
    }
    const auto* ov = ovl ? static_cast<const uint8_t*>(GPgetData(ovl)) : nullptr;
    const int32_t cols = frame_->GetColumns(), rows = frame_->GetRows();
    // The overlay image must match the frame exactly, since one pixel index serves both it and the
    // state's bitmaps.
    if ((ov || !stateBitmaps.empty()) && enabled && cols > 0 && rows > 0 && sizeX > 0 && sizeY > 0 &&
        (!ovl || (GPgetSizeX(ovl) == cols && GPgetSizeY(ovl) == rows))) {
      for (int32_t yy = 0; yy < h; ++yy)
        for (int32_t xx = 0; xx < w; ++xx) {
          // The transform takes two corners; passing the same point twice maps a single pixel back
          // to the unoriented zoomed image.
          int32_t a = vx + xx, b = vy + yy, a2 = a, b2 = b;
          inv.transformRect(a, b, a2, b2, zs.x, zs.y, true);
          // Scales down to the frame pixel underneath, in 64 bits so that the product cannot
          // overflow: column 300 of 1024 in a frame of 512 columns is 150.
          const int64_t sx = static_cast<int64_t>(a) * cols / sizeX, sy = static_cast<int64_t>(b) * rows / sizeY;
          if (sx < 0 || sy < 0 || sx >= cols || sy >= rows) continue;
          const int64_t i = sy * cols + sx;
          uint32_t bits = ov ? ov[i] : 0;
          // State bitmaps are packed with the lowest bit first: pixel 13 is bit 5 of byte 1.
          for (const DCODpresentationStateOvr* s : stateBitmaps)
            if (s->bitmap[static_cast<size_t>(i >> 3)] & (1u << (i & 7))) bits |= 1u << (s->number - 1);
          bits &= enabled;
          if (!bits) continue;
          // Where planes overlap, the highest numbered one gives the colour: bits 0 and 2 set
          // select plane 2. At least one bit is set here, so the search ends on a valid plane.
          int k = 15;
          while (k > 0 && !(bits & (1u << k))) --k;
          px[static_cast<int64_t>(D.top + yy) * dibW + D.left + xx] =
              ((renderFlags & ZV_RENDER_OVERLAY_SINGLE_COLOUR) ? 0xFFFF00u : colours[k]) | kOpaque;
        }
    }

    // The SUV colour bar.
    if (grey && geom_ && (geom_->flags & 2) && wl_->mode == 5 && frame_->GetModalityLut() && wl_->localLut) {
      GPobject* ramp = frame_->GetModalityLut()->GetSuvColorbarLut(GetImage(), 5);
      const int32_t tw = rect_.width(), th = rect_.height();
      if (ramp && tw > 0 && th > 0) {
        // The bar's height and its distance from the tile's top are both a fortieth of the shorter
        // side, at least 10 pixels. A tile of 800 by 600 gets a bar 15 high, 15 below the top,
        // from column 80 to 720.
        const int32_t d = std::max(std::min(tw / 40, th / 40), 10);
        QnRect bar(rect_.left + tw * 2 / 20, rect_.top + d, rect_.left + tw * 18 / 20, rect_.top + 2 * d);
        bar = intersect(bar, QnRect(0, 0, dibW, dibH));
        if (bar.width() > 0 && bar.height() > 0) {
          GPobject* bs = t.sub(dib, bar);
          // The ramp goes through the same LUT and offset as the image pixels, so the bar follows
          // the current window level and palette.
          if (!bs || GPreSizeLut(wl_->localLut, ramp, bs, nullptr, nullptr, nullptr, 0, -frame_->GetMinStoredValue()) != 0)
            return Failed;
        }
      }
    }
    return Drawn;
  } catch (const std::bad_alloc&) {
    // No memory for the drawing's lists: reported, never taken for a drawn tile.
    return Failed;
  }
}

// Ends in one of three ways: the table is current and kept, only the changed ramps are rewritten,
// or the whole table is filled. It compares against the signal LUT as it stands, so that one has
// to be updated beforehand.
bool CIrc::UpdateLocalLut() {
  if (!wl_ || !wl_->signal || !wl_->signal->Lut()) return false;
  ZVircLutSignalToWL* sig = wl_->signal;
  if (!wl_->displayLut || wl_->displayLutIndex != wl_->paletteIndex) {
    if (!wl_->FillFromPalette()) return false;
  }
  const int32_t n = sig->GetLength();
  if (n <= 0) return false;
  const bool sized = wl_->localLut && GPgetSizeX(wl_->localLut) == n && GPgetData(wl_->localLut);
  // The signal LUT is compared by address as well as by rebuild count, since another LUT may
  // happen to have the same count.
  const bool sameSource = sized && wl_->localIndex == wl_->displayLutIndex && wl_->localSignal == sig;
  if (sameSource && wl_->localRebuilds == sig->Rebuilds()) return true;
  // A change of length replaces the table. After a failure the pointer is null, so the next call
  // sees no usable table and tries again instead of trusting the stored keys.
  if (!sized) {
    if (wl_->localLut) GPfreeObject(wl_->localLut);
    wl_->localLut = GPtempObject(GP_KIND_PARAMETERS, "localLut");
    if (!wl_->localLut || GPallocate(wl_->localLut, n, 0, 0, 1, 'L') != 0 || !GPgetData(wl_->localLut)) {
      if (wl_->localLut) GPfreeObject(wl_->localLut);
      wl_->localLut = nullptr;
      return false;
    }
  }
  auto* dst = static_cast<uint32_t*>(GPgetData(wl_->localLut));
  const auto* s = static_cast<const uint8_t*>(GPgetData(sig->Lut()));
  const auto* pal = static_cast<const uint32_t*>(GPgetData(wl_->displayLut));
  // Clamping b from a upwards keeps 0 <= a <= b <= n, so the three ranges below cover the table
  // without gaps or overlap.
  const int32_t a = std::clamp(sig->RampBegin(), 0, n), b = std::clamp(sig->RampEnd(), a, n);
  const uint32_t below = pal[s[0]] | kOpaque, above = pal[s[n - 1]] | kOpaque;
  // The grey palette is a multiply, which vectorises; any other is a lookup.
  bool grey = true;
  // A single differing entry makes the palette count as coloured.
  for (uint32_t k = 0; k < 256 && grey; ++k) grey = pal[k] == k * 0x010101u;
  auto through = [&](int32_t from, int32_t to) {
    if (grey)
      for (int32_t i = from; i < to; ++i) dst[i] = uint32_t{s[i]} * 0x010101u | kOpaque;
    else
      for (int32_t i = from; i < to; ++i) dst[i] = pal[s[i]] | kOpaque;
  };
  // Rewriting the span that covers both ramps is enough. If the old ramp was 100 to 200 and the
  // new one is 150 to 260, entries 100 to 259 are redone; those before and after already hold the
  // same constants. A changed constant, as when the ramp is inverted, needs the full fill.
  if (sameSource && below == wl_->localBelow && above == wl_->localAbove) {
    // Same palette and constant runs: outside both ramps, the old and the new table agree.
    through(std::min(a, wl_->localBegin), std::max(b, wl_->localEnd));
  } else {
    std::fill(dst, dst + a, below);
    through(a, b);
    std::fill(dst + b, dst + n, above);
  }
  // The keys are stored only once the table is complete, and describe exactly what it was made
  // from; the next call's shortcuts depend on them.
  wl_->localRebuilds = sig->Rebuilds();
  wl_->localIndex = wl_->displayLutIndex;
  wl_->localSignal = sig;
  wl_->localBegin = a;
  wl_->localEnd = b;
  wl_->localBelow = below;
  wl_->localAbove = above;
  return true;
}
