// Benchmark of the grey-level display path: the offset LUT resizes drawing one tile of a scaled image.
//
//   gp_kernels_lutoffset_bench [--method NN|BL|BLI|BC|CS|all] [--src WxH] [--type s|S|c|C]
//                              [--tile WxH] [--zoom Z] [--reps N] [--runs N]
//   gp_kernels_lutoffset_bench --sweep [--method ...] [--type ...] [--reps N] [--runs N]
//
// Without --src it runs the standard cases: a 512x512 16-bit CT into a 1024x1024 tile, a 4096x4096
// 16-bit image fitted into 1024x1024, and 4096x4096 into 2048x2048. The zoom defaults to fitting the
// source into the tile; the tile shows the centre of the scaled image. Prints milliseconds per tile and
// nanoseconds per destination pixel (best of the repetitions). Built with OpenCV, it also times
// cv::resize on one thread followed by a 16-bit to 32-bit LUT loop on the same data, and the ratio (for the
// spline when shrinking also against INTER_AREA).
//
// --sweep runs the fits a viewer makes (an image fitted into a window: zooms that are not whole numbers)
// and 20 zooms between 0.1 and 8 drawn from a fixed seed, one line a case, then the worst ratio of each
// method against its counterpart.
//
// --runs N measures each method N times, each time best of the repetitions and followed at once by its
// counterpart, and reports the median of the N ratios (and the median times): on a shared machine a single
// best-of run of either side drifts with the load, a median of interleaved pairs much less. The sweep's
// summary is then the worst median, and a second line gives the widest spread of a case's N ratios.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "GPresizeKernels.h"
#include "GPresizeLutOffset.h"
#include "GPtestHarness.h"

#ifdef QNZV_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

const char* kNames[5] = {"NN", "BL", "BLI", "BC", "CS"};
const char* kOperations[5] = {"reSizeLutOffsetNN", "reSizeLutOffsetBL", "reSizeLutOffsetBLI", "reSizeLutOffsetBC",
                              "reSizeLutOffsetCS"};

struct Run {
  int32_t method = -1;  // -1: all
  int32_t sw = 512, sh = 512, tw = 1024, th = 1024;
  char type = 's';
  double zoom = 0.0;  // 0: fit
  int32_t reps = 0;   // 0: chosen from the size
  int32_t runs = 1;   // interleaved measurements of each method and its counterpart
};

bool parseInt(const char* b, const char* e, int32_t* v) {
  const auto r = std::from_chars(b, e, *v);
  return r.ec == std::errc() && r.ptr == e;
}
bool parseSize(const char* s, int32_t* w, int32_t* h) {
  const char* end = s + std::strlen(s);
  const char* x = std::find(s, end, 'x');
  return x != end && parseInt(s, x, w) && parseInt(x + 1, end, h) && *w > 0 && *h > 0;
}

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A CT-like 16-bit image: a disc of soft tissue with structure, air around it, noise.
GPtest::Array makeSource(char type, int32_t w, int32_t h, int32_t* smallest) {
  GPtest::Array a = GPtest::make(type, {w, h});
  std::mt19937 rng(5);
  std::normal_distribution<double> noise(0.0, 12.0);
  int32_t lo = 0, hi = 255;
  if (type == 's') lo = -1024, hi = 3071;
  if (type == 'S') lo = 0, hi = 4095;
  if (type == 'c') lo = -128, hi = 127;
  *smallest = lo;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const double dx = (x - w / 2.0) / (w / 2.0), dy = (y - h / 2.0) / (h / 2.0);
      const double r = dx * dx + dy * dy;
      double v = r < 0.8 ? lo + (hi - lo) * (0.3 + 0.1 * std::sin(x * 0.05) * std::cos(y * 0.07)) : lo + 10;
      if (r < 0.05) v = lo + (hi - lo) * 0.7;
      v += noise(rng);
      const int32_t i = std::clamp(int32_t(v), lo, hi);
      const int64_t k = int64_t(y) * w + x;
      switch (type) {
        case 's': a->dataShort()[k] = int16_t(i); break;
        case 'S': a->dataUShort()[k] = uint16_t(i); break;
        case 'c': a->dataChar()[k] = int8_t(i); break;
        default: a->dataUChar()[k] = uint8_t(i); break;
      }
    }
  return a;
}

// Ratios of one case against the counterparts (0 where not measured): medians over the runs, and the
// spread of the runs (largest less smallest, relative to the median).
struct Ratios {
  double against[5] = {0, 0, 0, 0, 0};
  double spread[5] = {0, 0, 0, 0, 0};
  double splineArea = 0.0;  // the spline against INTER_AREA, when shrinking
  bool shrink = false;
};

double median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

double spreadOf(const std::vector<double>& v) {
  if (v.size() < 2) return 0.0;
  const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  const double m = median(v);
  return m > 0 ? (*hi - *lo) / m : 0.0;
}

template <class F>
double bestOf(int32_t reps, F f) {
  double best = 1e30;
  for (int32_t i = 0; i < reps; ++i) {
    const double t0 = now();
    f();
    best = std::min(best, now() - t0);
  }
  return best * 1000.0;
}

#ifdef QNZV_BENCH_OPENCV
// cv::resize of the source to the scaled size, then the window through the LUT with the offset.
double openCvTime(int interpolation, GParray* src, char type, int32_t Wv, int32_t Hv, int32_t sx, int32_t sy,
                  int32_t tw, int32_t th, const std::vector<uint32_t>& lut, int32_t offset, int32_t reps) {
  const int cvType = type == 's' ? CV_16S : type == 'S' ? CV_16U : type == 'c' ? CV_8S : CV_8U;
  cv::Mat in(src->dims[1], src->dims[0], cvType, src->dataAny(0, nullptr));
  cv::Mat scaled;
  std::vector<uint32_t> out(size_t(tw) * th);
  const int64_t top = int64_t(lut.size()) - 1;
  return bestOf(reps, [&]() {
    cv::resize(in, scaled, cv::Size(Wv, Hv), 0, 0, interpolation);
    for (int32_t y = 0; y < th; ++y) {
      uint32_t* d = out.data() + int64_t(y) * tw;
      if (cvType == CV_16S) {
        const int16_t* s = scaled.ptr<int16_t>(sy + y) + sx;
        for (int32_t x = 0; x < tw; ++x) d[x] = lut[size_t(std::clamp<int64_t>(int64_t(s[x]) + offset, 0, top))];
      } else if (cvType == CV_16U) {
        const uint16_t* s = scaled.ptr<uint16_t>(sy + y) + sx;
        for (int32_t x = 0; x < tw; ++x) d[x] = lut[size_t(std::clamp<int64_t>(int64_t(s[x]) + offset, 0, top))];
      } else {
        const uint8_t* s = scaled.ptr<uint8_t>(sy + y) + sx;
        for (int32_t x = 0; x < tw; ++x) d[x] = lut[size_t(std::clamp<int64_t>(int64_t(s[x]) + offset, 0, top))];
      }
    }
  });
}
#endif

Ratios runCase(const Run& r, bool oneLine = false) {
  Ratios out;
  int32_t smallest = 0;
  GPtest::Array src = makeSource(r.type, r.sw, r.sh, &smallest);
  const double zoom = r.zoom > 0 ? r.zoom : std::min(double(r.tw) / r.sw, double(r.th) / r.sh);
  const int32_t Wv = std::max(int32_t(r.sw * zoom + 0.5), 1), Hv = std::max(int32_t(r.sh * zoom + 0.5), 1);
  const int32_t tw = std::min(r.tw, Wv), th = std::min(r.th, Hv);
  const int32_t sx = (Wv - tw) / 2, sy = (Hv - th) / 2;
  std::vector<uint32_t> entries(4096);
  for (uint32_t i = 0; i < 4096; ++i) {
    const uint32_t g = i * 255 / 4095;
    entries[i] = 0xFF000000u | (g << 16) | (g << 8) | g;
  }
  GPtest::Array lut = GPtest::make('L', {4096});
  std::memcpy(lut->dataULong(), entries.data(), entries.size() * 4);
  GPtest::Array params = GPtest::make('l', {8});
  const int32_t p[8] = {-smallest, sx, sy, 0, 0, 1, Wv, Hv};
  std::memcpy(params->dataLong(), p, sizeof p);
  GPtest::Array tile = GPtest::make('L', {tw, th});
  const double pixels = double(tw) * th;
  const int32_t reps = r.reps > 0 ? r.reps : std::clamp(int32_t(2e8 / (double(r.sw) * r.sh + pixels * 20)), 3, 50);

  out.shrink = Wv < r.sw && Hv < r.sh;
  if (oneLine)
    std::printf("%5dx%-5d -> %5dx%-5d zoom %7.4f ", r.sw, r.sh, tw, th, zoom);
  else
    std::printf("source %dx%d '%c', scaled %dx%d (zoom %.4g), tile %dx%d at (%d, %d), best of %d%s\n", r.sw, r.sh,
                r.type, Wv, Hv, zoom, tw, th, sx, sy, reps, r.runs > 1 ? ", median of the runs" : "");
  const int32_t runs = std::max(r.runs, 1);
  for (int32_t m = 0; m < 5; ++m) {
    if (r.method >= 0 && r.method != m) continue;
    int32_t status = 0;
    auto kernel = [&]() {
      return bestOf(reps, [&]() {
        status = GPtest::evaluate(kOperations[m], {lut.get(), src.get(), params.get()}, tile.get());
      });
    };
#ifdef QNZV_BENCH_OPENCV
    const bool shrink = Wv < r.sw && Hv < r.sh;
    struct Counterpart {
      int interpolation;
      const char* name;
    } cp;
    if (m == 0) cp = {cv::INTER_NEAREST, "INTER_NEAREST"};
    else if (m == 3 || m == 4) cp = {cv::INTER_CUBIC, "INTER_CUBIC"};
    else if (m == 2 && shrink) cp = {cv::INTER_AREA, "INTER_AREA"};
    else cp = {cv::INTER_LINEAR, "INTER_LINEAR"};
    // The spline's goal when shrinking is set against the area average.
    const bool area = m == 4 && shrink;
    std::vector<double> times, cvTimes, areaTimes, ratios, areaRatios;
    for (int32_t i = 0; i < runs; ++i) {
      times.push_back(kernel());
      cvTimes.push_back(
          openCvTime(cp.interpolation, src.get(), r.type, Wv, Hv, sx, sy, tw, th, entries, -smallest, reps));
      ratios.push_back(times.back() / cvTimes.back());
      if (area) {
        areaTimes.push_back(
            openCvTime(cv::INTER_AREA, src.get(), r.type, Wv, Hv, sx, sy, tw, th, entries, -smallest, reps));
        areaRatios.push_back(times.back() / areaTimes.back());
      }
    }
    const double ms = median(times);
    out.against[m] = median(ratios);
    out.spread[m] = spreadOf(ratios);
    if (!oneLine) std::printf("  %-4s %9.3f ms/tile %8.3f ns/pixel", kNames[m], ms, ms * 1e6 / pixels);
    if (status != 0) std::printf("  %s status %d", kNames[m], status);
    if (oneLine)
      std::printf(" %s %.2f", kNames[m], out.against[m]);
    else
      std::printf("   | OpenCV %-13s + LUT %9.3f ms  ratio %.2f", cp.name, median(cvTimes), out.against[m]);
    if (!oneLine && runs > 1) std::printf(" (spread %.0f%%)", 100.0 * out.spread[m]);
    if (area) {
      out.splineArea = median(areaRatios);
      if (oneLine)
        std::printf(" (AREA %.2f)", out.splineArea);
      else
        std::printf("  | INTER_AREA + LUT %9.3f ms  ratio %.2f", median(areaTimes), out.splineArea);
    }
#else
    std::vector<double> times;
    for (int32_t i = 0; i < runs; ++i) times.push_back(kernel());
    const double ms = median(times);
    if (!oneLine) std::printf("  %-4s %9.3f ms/tile %8.3f ns/pixel", kNames[m], ms, ms * 1e6 / pixels);
    if (status != 0) std::printf("  %s status %d", kNames[m], status);
    if (oneLine) std::printf(" %s %.3f ms", kNames[m], ms);
#endif
    if (!oneLine) std::printf("\n");
  }
  if (oneLine) std::printf("\n");
  std::fflush(stdout);
  return out;
}

// The fits a viewer makes and 20 zooms from a fixed seed; then the worst ratio of each method.
void runSweep(const Run& base) {
  struct Fit {
    int32_t sw, sh, tw, th;
  };
  std::vector<Run> runs;
  const Fit fits[] = {{512, 512, 600, 600},     {512, 512, 700, 700},     {512, 512, 900, 900},
                      {512, 512, 1400, 1400},   {256, 256, 1000, 1000},   {3000, 2500, 1149, 958},
                      {4096, 5120, 1000, 1250}, {2048, 2048, 1080, 1080}};
  for (const Fit& f : fits) {
    Run r = base;
    r.sw = f.sw, r.sh = f.sh, r.tw = f.tw, r.th = f.th, r.zoom = 0.0;
    runs.push_back(r);
  }
  // Sources a viewer shows (CT, MR, CR, mammography sizes); the tile at most 1024 x 1024.
  const Fit sources[] = {{256, 256, 0, 0}, {512, 512, 0, 0}, {1024, 1024, 0, 0}, {2048, 2048, 0, 0},
                         {3000, 2500, 0, 0}};
  std::mt19937 rng(20261231);
  std::uniform_real_distribution<double> logZoom(std::log(0.1), std::log(8.0));
  std::uniform_int_distribution<int32_t> pick(0, int32_t(std::size(sources)) - 1);
  for (int32_t i = 0; i < 20; ++i) {
    Run r = base;
    const Fit& s = sources[pick(rng)];
    r.sw = s.sw, r.sh = s.sh, r.tw = 1024, r.th = 1024;
    r.zoom = std::exp(logZoom(rng));
    runs.push_back(r);
  }
  double worst[5] = {0, 0, 0, 0, 0}, widest[5] = {0, 0, 0, 0, 0}, worstCsEnlarge = 0, worstCsArea = 0;
  for (const Run& r : runs) {
    const Ratios q = runCase(r, true);
    for (int32_t m = 0; m < 5; ++m) {
      worst[m] = std::max(worst[m], q.against[m]);
      widest[m] = std::max(widest[m], q.spread[m]);
    }
    if (q.shrink) {
      worstCsArea = std::max(worstCsArea, q.splineArea);
    } else {
      worstCsEnlarge = std::max(worstCsEnlarge, q.against[4]);
    }
  }
#ifdef QNZV_BENCH_OPENCV
  // Bilinear with interpolation is set against INTER_AREA where it shrinks, INTER_LINEAR elsewhere.
  std::printf("worst: NN %.2f (goal 0.8)  BL %.2f (goal 1.0)  BLI %.2f (goal 1.0)  BC %.2f (goal 1.0)"
              "  CS enlarging %.2f (goal 1.0), shrinking against INTER_AREA %.2f (goal 1.5)\n",
              worst[0], worst[1], worst[2], worst[3], worstCsEnlarge, worstCsArea);
  if (base.runs > 1)
    std::printf("widest spread of a case's %d ratios: NN %.0f%%  BL %.0f%%  BLI %.0f%%  BC %.0f%%  CS %.0f%%\n",
                base.runs, 100 * widest[0], 100 * widest[1], 100 * widest[2], 100 * widest[3], 100 * widest[4]);
#endif
}

int32_t methodOf(const char* s) {
  for (int32_t m = 0; m < 5; ++m)
    if (std::strcmp(s, kNames[m]) == 0) return m;
  return std::strcmp(s, "all") == 0 ? -1 : -2;
}

void usage() {
  std::fprintf(stderr,
               "usage: gp_kernels_lutoffset_bench [--method NN|BL|BLI|BC|CS|all] [--src WxH] [--type s|S|c|C]\n"
               "                                  [--tile WxH] [--zoom Z] [--reps N] [--runs N]\n"
               "       gp_kernels_lutoffset_bench --sweep [--method ...] [--type ...] [--reps N] [--runs N]\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (GPstartKernels() != 0) {
    std::fprintf(stderr, "kernel registration failed\n");
    return 1;
  }
#ifdef QNZV_BENCH_OPENCV
  cv::setNumThreads(1);
#endif
  Run run;
  bool custom = false, sweep = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--sweep") {
      sweep = true;
      continue;
    }
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    if (!v) {
      usage();
      return 2;
    }
    ++i;
    if (a == "--method") {
      run.method = methodOf(v);
      if (run.method == -2) return usage(), 2;
    } else if (a == "--src") {
      if (!parseSize(v, &run.sw, &run.sh)) return usage(), 2;
      custom = true;
    } else if (a == "--type") {
      run.type = v[0];
      if (std::strchr("sScC", run.type) == nullptr || v[1] != '\0') return usage(), 2;
    } else if (a == "--tile") {
      if (!parseSize(v, &run.tw, &run.th)) return usage(), 2;
      custom = true;
    } else if (a == "--zoom") {
      const char* end = v + std::strlen(v);
      const auto r = std::from_chars(v, end, run.zoom);
      if (r.ec != std::errc() || r.ptr != end || !(run.zoom > 0)) return usage(), 2;
      custom = true;
    } else if (a == "--reps") {
      if (!parseInt(v, v + std::strlen(v), &run.reps) || run.reps < 0) return usage(), 2;
    } else if (a == "--runs") {
      if (!parseInt(v, v + std::strlen(v), &run.runs) || run.runs < 1) return usage(), 2;
    } else {
      usage();
      return 2;
    }
  }
  if (sweep) {
    runSweep(run);
    return 0;
  }
  if (custom) {
    runCase(run);
    return 0;
  }
  const int32_t cases[3][4] = {{512, 512, 1024, 1024}, {4096, 4096, 1024, 1024}, {4096, 4096, 2048, 2048}};
  for (const auto& c : cases) {
    Run r = run;
    r.sw = c[0];
    r.sh = c[1];
    r.tw = c[2];
    r.th = c[3];
    runCase(r);
  }
  return 0;
}
