#include "ZVroiStatistics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "GPobject.h"
#include "GPobjectApi.h"
#include "GPstatistics.h"
#include "GRcore.h"
#include "ZVframe.h"
#include "ZVlutTable.h"
#include "ZVsuv.h"

namespace {

// Frees the library objects of one computation, whatever path it leaves by.
struct Owned {
  std::vector<GPobject*> objects;
  GPobject* add(GPobject* o) {
    if (o) objects.push_back(o);
    return o;
  }
  void forget(GPobject* o) { objects.erase(std::remove(objects.begin(), objects.end(), o), objects.end()); }
  ~Owned() {
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) GPfreeObject(*it);
  }
};

// Restores the frame selection of the caller's image.
struct RangeGuard {
  GPobject* o;
  std::vector<GPframeRange> saved;
  explicit RangeGuard(GPobject* obj) : o(obj), saved(obj->frameRanges) {}
  ~RangeGuard() { o->frameRanges = saved; }
};

template <class T>
double squaredDeviations(const void* data, const GRregion* region, int32_t w, int32_t h, double mu) {
  const T* p = static_cast<const T*>(data);
  double s = 0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      if (!region || region->ContainsPixel(x, y)) {
        const double d = static_cast<double>(p[static_cast<size_t>(y) * w + x]) - mu;
        s += d * d;
      }
  return s;
}

// The squared deviations of one frame summed without the library (element types it cannot subtract).
bool directSquares(GPobject* frame, const GRregion* region, int32_t w, int32_t h, double mu, double* out) {
  const void* data = GPgetData(frame);
  if (!data) return false;
  switch (GPgetTypeLetter(frame)) {
    case 'C': *out = squaredDeviations<uint8_t>(data, region, w, h, mu); return true;
    case 'c': *out = squaredDeviations<int8_t>(data, region, w, h, mu); return true;
    case 'S': *out = squaredDeviations<uint16_t>(data, region, w, h, mu); return true;
    case 's': *out = squaredDeviations<int16_t>(data, region, w, h, mu); return true;
    case 'I': *out = squaredDeviations<uint32_t>(data, region, w, h, mu); return true;
    case 'i': *out = squaredDeviations<int32_t>(data, region, w, h, mu); return true;
    case 'F': case 'f': *out = squaredDeviations<float>(data, region, w, h, mu); return true;
    case 'D': case 'd': *out = squaredDeviations<double>(data, region, w, h, mu); return true;
    default: return false;
  }
}

// Moments (count, sum[, sum of squares]) of an object into `n` doubles.
bool moments(GPobject* view, int n, double* out) {
  GPobject* m = GPtempObject(GP_KIND_PARAMETERS, "MomentsGP");
  if (!m) return false;
  bool ok = GPallocate(m, n, 0, 0, 1, 'd') == 0 && GPmoments(view, m) == 0;
  if (ok) std::memcpy(out, GPgetData(m), sizeof(double) * static_cast<size_t>(n));
  GPfreeObject(m);
  return ok;
}

}  // namespace

bool ZVdisplayTransform(CZVframe* frame, int mode, double* scale, double* intercept) {
  const ZVmodalityLut* lut = frame ? frame->GetModalityLut() : nullptr;
  if (!lut || lut->GetKind() == 1) return false;
  const double s = ZVgetFrameDisplayScale(frame, mode);
  if (!std::isfinite(s)) return false;
  double c = lut->Intercept();
  // The uptake factor applies to the activity, intercept included.
  if (ZVisSuvMode(mode) && lut->Slope() != 0) c *= s / lut->Slope();
  *scale = s;
  *intercept = c;
  return true;
}

int32_t ZVbuildRoiMask(const GRregion* regions, int32_t k, int32_t w, int32_t h, GPobject* roi) {
  if (!regions || !roi || k <= 0) return -143;
  if (roi->kind != GP_KIND_ROI) return 14;
  if (roi->isReadOnly()) return 12;
  if (roi->array) return 8;
  roi->flags &= ~GP_FLAG_ALIAS;
  if (w <= 0 || h <= 0) return -143;
  GPobject* mask = GPtempObject(GP_KIND_IMAGE, "GTOROIImageBuffer");
  int32_t status = mask ? GPallocate(mask, w, h, 0, k, 'C') : 2;
  if (status != 0) {
    if (mask) GPfreeObject(mask);
    GPfreeObject(roi);
    return status;
  }
  for (int32_t f = 1; f <= k; ++f) {
    auto* m = static_cast<uint8_t*>(k == 1 ? GPgetData(mask) : GPgetFrameData(mask, f));
    if (!m) continue;
    std::memset(m, 0, static_cast<size_t>(w) * h);
    const GRregion& r = regions[f - 1];
    int32_t l, t, rr, b;
    r.BoundingBox(&l, &t, &rr, &b);
    // Only the box of the parts can hold pixels; a polygon's box is inclusive of its last vertex.
    l = std::max(l - 1, 0), t = std::max(t - 1, 0);
    rr = std::min(rr + 1, w), b = std::min(b + 1, h);
    for (int32_t y = t; y < b; ++y)
      for (int32_t x = l; x < rr; ++x)
        if (r.ContainsPixel(x, y)) m[static_cast<size_t>(y) * w + x] = 1;
  }
  status = GPmaskToRoi(mask, roi);  // frees the region object on failure
  GPfreeObject(mask);
  return status;
}

int ZVcomputeRoiStatistics(const GRregion* region, GPobject* image, double scale, double intercept,
                           ZVroiStatistics* out) {
  if (!image || !out || !std::isfinite(scale) || !std::isfinite(intercept)) return 0;
  if (region && region->IsEmpty()) return 0;
  RangeGuard guard(image);
  const int32_t n = GPgetFrameCount(image);
  if (n > 1 && !GPsetFrameRanges(image, {{1, n}})) return 0;
  const int32_t w = GPgetSizeX(image), h = GPgetSizeY(image);
  if (n <= 0 || w <= 0 || h <= 0) return 0;

  Owned owned;
  GPobject* roi = nullptr;
  if (region) {
    roi = GPtempObject(GP_KIND_ROI, "RoiGP");
    if (!roi) return 0;
    if (ZVbuildRoiMask(region, 1, w, h, roi) != 0) return 0;  // freed there on failure
    owned.add(roi);
  }
  auto selectFrame = [&](int32_t f) { return n == 1 || GPsetFrameRanges(image, {{f, f}}); };

  // First pass: count, sum and extrema, frame by frame.
  double count = 0, m1 = 0, mx = 0, mn = 0;
  bool haveExtrema = false;
  GPobject* ext = owned.add(GPtempObject(GP_KIND_PARAMETERS, "ExtremaGP"));
  if (!ext || GPallocate(ext, 2, 0, 0, 1, 'd') != 0) return 0;
  for (int32_t f = 1; f <= n; ++f) {
    if (!selectFrame(f)) return 0;
    GPobject* view = image;
    if (roi) {
      view = GProiView(image, roi);
      if (!view) return 0;
    }
    double mo[2] = {0, 0};
    const bool ok = moments(view, 2, mo);
    if (view != image) GPfreeObject(view);
    if (!ok) return 0;
    count += mo[0];
    m1 += mo[1];
    if (mo[0] < 1) continue;  // the region has no pixel in this frame's grid
    if (GPextrema(image, ext, nullptr, nullptr, roi) != 0) return 0;
    const double* e = static_cast<const double*>(GPgetData(ext));
    const double fmax = static_cast<float>(e[0]), fmin = static_cast<float>(e[1]);
    if (!haveExtrema || fmax > mx) mx = fmax;
    if (!haveExtrema || fmin < mn) mn = fmin;
    haveExtrema = true;
  }
  if (count < 1 || !haveExtrema) return 0;

  ZVroiStatistics r;
  r.pixelCount = static_cast<uint32_t>(count);
  r.max = mx * scale + intercept;
  r.min = mn * scale + intercept;
  // A negative slope turns the stored extremes around.
  if (r.min > r.max) std::swap(r.min, r.max);
  r.sum = count * intercept + m1 * scale;
  r.mean = r.sum / count;
  const double mu = m1 / count;

  // Second pass: the squared deviations from the stored mean, one frame's doubles at a time.
  double squares = 0;
  bool sdOk = true;
  if (count > 1) {
    // The deviations go through a frame of doubles while that stays small; a larger frame is summed
    // directly, so that its statistics never cost a copy of eight bytes a pixel beside it.
    constexpr int64_t kMaxTempBytes = int64_t{64} << 20;
    const bool direct = int64_t{w} * h * 8 > kMaxTempBytes;
    GPobject* meanObj = owned.add(GPtempObject(GP_KIND_PARAMETERS, "MeanGP"));
    GPobject* temp = direct ? nullptr : owned.add(GPtempObject(GP_KIND_IMAGE, "TempGP"));
    sdOk = meanObj && GPallocate(meanObj, 1, 0, 0, 1, 'd', mu) == 0 &&
           (direct || (temp && GPallocate(temp, w, h, 0, 1, 'd') == 0));
    for (int32_t f = 1; sdOk && f <= n; ++f) {
      if (!selectFrame(f)) {
        sdOk = false;
        break;
      }
      double s = 0;
      if (!direct && GPsub(image, meanObj, temp) == 0) {
        GPobject* view = temp;
        if (roi) {
          view = GProiView(temp, roi);
          if (!view) {
            sdOk = false;
            break;
          }
        }
        double mo[3] = {0, 0, 0};
        sdOk = moments(view, 3, mo);
        if (view != temp) GPfreeObject(view);
        s = mo[2];
      } else {
        sdOk = directSquares(image, region, w, h, mu, &s);
      }
      squares += s;
    }
  }
  r.stdDevAvailable = sdOk && squares >= 0;
  r.stdDev = (r.stdDevAvailable && count > 1) ? std::fabs(scale) * std::sqrt(squares / (count - 1)) : 0;
  *out = r;
  return 1;
}

int ZVcomputeRoiStatistics(const CGRcore* annotation, GPobject* image, double scale, double intercept,
                           ZVroiStatistics* out) {
  if (!annotation) return ZVcomputeRoiStatistics(static_cast<const GRregion*>(nullptr), image, scale, intercept, out);
  GRregion region;
  int flag = 0;
  if (!annotation->GetRegion(&region, &flag) || region.IsEmpty()) return 0;
  return ZVcomputeRoiStatistics(&region, image, scale, intercept, out);
}
