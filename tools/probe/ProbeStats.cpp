/*
 * Computes pixel statistics for one frame of an image file, over the whole frame or over a
 * rectangle or ellipse in it, and prints them as one line. The options are parsed first, so a bad
 * command line fails before the file is opened. The file then becomes an item, an image is built
 * from it with just the requested frame, and that frame is loaded. Its modality scale and
 * intercept go to the statistics routine along with the pixels. Refusals return through fail(),
 * while a scope object releases what was opened.
 */
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "DCdataset.h"
#include "GPobject.h"
#include "IFcodecCallbacks.h"
#include "ProbeInternal.h"
#include "QnOriginalImage.h"
#include "ZVimageItem.h"
#include "ZVlutTable.h"
#include "ZVroiStatistics.h"
#include "ZVsuv.h"

namespace probe {

namespace {

// The whole string must be one decimal number that fits an int: "12x", "+5" and an empty string
// fail because from_chars has to stop exactly at the end. Null fails too, so callers can pass a
// missing argument straight in.
bool integer(const char* s, int& out) {
  if (!s) return false;
  const char* e = s + std::strlen(s);
  auto r = std::from_chars(s, e, out);
  return r.ec == std::errc() && r.ptr == e;
}

struct StatsOptions {
  int frame = 1;
  bool rect = false, ellipse = false, suv = false;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

bool parseStats(int argc, const char* const* argv, StatsOptions& o, Failure& f) {
  auto bad = [&](const std::string& why) { return fail(f, DC_BAD_ARGUMENT, "stats: " + why); };
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    // Advances i past the value it returns, so the loop does not take that value for an option.
    // Gives null when the arguments run out.
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (a == "--frame") {
      if (!integer(next(), o.frame) || o.frame < 1) return bad("--frame needs a frame number from 1");
    } else if (a == "--rect") {
      if (!integer(next(), o.x0) || !integer(next(), o.y0) || !integer(next(), o.x1) || !integer(next(), o.y1))
        return bad("--rect needs X0 Y0 X1 Y1");
      if (o.x1 <= o.x0 || o.y1 <= o.y0) return bad("--rect needs X1 > X0 and Y1 > Y0");
      o.rect = true;
    } else if (a == "--ellipse") {
      o.ellipse = true;
    } else if (a == "--suv") {
      o.suv = true;
    } else {
      return bad("unknown option " + a);
    }
  }
  // Checked after the loop, so --ellipse may stand before or after --rect.
  if (o.ellipse && !o.rect) return bad("--ellipse needs --rect");
  return true;
}

// Releases on every return path, the image before the item it was built from.
struct StatsScope {
  ~StatsScope() {
    if (image) image->Release();
    if (item) item->Release();
  }
  ZVimageItem* item = nullptr;
  CQnOriginalImage* image = nullptr;
};

}  // namespace

bool stats(const char* path, int argc, const char* const* argv, FILE* out, Failure& failure) {
  StatsOptions o;
  if (!parseStats(argc, argv, o, failure)) return false;
  IFstartCodecs();
  StatsScope s;
  int status = 0;
  s.item = ZVimageItem::Open(path, &status);
  // A null item with status 0 is reported as -1, so the error line never carries a success code.
  if (!s.item) return fail(failure, status ? status : -1, std::string("cannot decode ") + path + ": not an image");
  if (!s.item->TypeLetter())
    return fail(failure, s.item->ImportStatus(),
                std::string("cannot import ") + path +
                    (s.item->ImportMessage().empty() ? std::string() : ": " + s.item->ImportMessage()));
  if (o.frame > s.item->FrameCount())
    return fail(failure, DC_BAD_ARGUMENT,
                "stats: frame " + std::to_string(o.frame) + " of " + std::to_string(s.item->FrameCount()));
  // Only the frame asked for is made: a file of a million frames costs what one of them does.
  CQnImageBuild build;
  // The option counts from 1 and onlyFrame from 0: --frame 1000000 gives 999999. The image then
  // has that single frame, which is why GetFrame(0) fetches it.
  build.onlyFrame = o.frame - 1;
  s.image = new CQnOriginalImage({s.item}, build);
  auto* frame = static_cast<CQnOriginalFrame*>(s.image->GetFrame(0));
  if (!frame) return fail(failure, DC_NO_MEMORY, "stats: the frame could not be made");
  if (int r = frame->LoadNow(); r != 0)
    return fail(failure, r, "cannot read frame " + std::to_string(o.frame) + " of " + path);
  if (s.item->IsColour()) return fail(failure, DC_BAD_ARGUMENT, "stats: a colour image has no modality values");
  double scale = 1, intercept = 0;
  const ZVmodalityLut* lut = frame->GetModalityLut();
  if (lut && lut->GetKind() == 1) return fail(failure, DC_BAD_ARGUMENT, "stats: the modality LUT is a table");
  // With a modality LUT the transform must succeed, in mode 5 for --suv and 0 otherwise. Without
  // one, scale 1 and intercept 0 stand, and only --suv is refused.
  if (lut ? !ZVdisplayTransform(frame, o.suv ? 5 : 0, &scale, &intercept) : o.suv)
    return fail(failure, DC_BAD_ARGUMENT, "stats: no SUV for this image");
  GPobject* pixels = frame->GetGPImage();
  if (!pixels) return fail(failure, -1, "stats: no pixels");
  GRregion region;
  if (o.rect) {
    if (o.ellipse)
      region.AddEllipse(o.x0, o.y0, o.x1, o.y1);
    else
      region.AddRect(o.x0, o.y0, o.x1, o.y1);
  }
  ZVroiStatistics r;
  const int ok = ZVcomputeRoiStatistics(o.rect ? &region : nullptr, pixels, scale, intercept, &r);
  // Given back before ok is tested, so that the failing path frees the pixels as well.
  frame->FreeGPImage();
  if (!ok) return fail(failure, -1, "stats: no statistics for that region");
  std::string sd = "n/a";
  if (r.stdDevAvailable) {
    char b[40];
    std::snprintf(b, sizeof b, "%.17g", r.stdDev);
    sd = b;
  }
  // 17 significant digits are enough to read each double back unchanged.
  std::fprintf(out, "%u %.17g %.17g %.17g %s %.17g\n", r.pixelCount, r.min, r.max, r.mean, sd.c_str(), r.sum);
  return flushed(out, failure);
}

}  // namespace probe
