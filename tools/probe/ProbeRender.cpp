/*
 * Draws one frame through the viewer's image and rendering classes and saves it as a PGM or PPM
 * file. render parses the options, opens the file and loads the single frame, then gives a CIrc
 * its orientation, interpolation, presentation state, size, zoom and window before asking it to
 * draw into a 32-bit pixel buffer. The pixels are packed into bytes and written under a temporary
 * name. Scope holds the objects made on the way, so each early return frees them.
 */
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "DCODpresentationState.h"
#include "DCdataset.h"
#include "GPobject.h"
#include "GPobjectApi.h"
#include "GPresizeKernels.h"
#include "GPresizeLutOffset.h"
#include "IFcodecCallbacks.h"
#include "ProbeInternal.h"
#include "QnOriginalImage.h"
#include "ZVimageItem.h"
#include "ZVirc.h"
#include "ZVwindowLevel.h"

namespace probe {

namespace {

// The whole string must be used, so 1.5x is refused, as is the null of a missing argument.
// from_chars ignores the locale, so the decimal sign is always a point.
bool number(const char* s, double& out) {
  if (!s) return false;
  const char* e = s + std::strlen(s);
  auto r = std::from_chars(s, e, out);
  return r.ec == std::errc() && r.ptr == e;
}
bool integer(const char* s, int& out) {
  if (!s) return false;
  const char* e = s + std::strlen(s);
  auto r = std::from_chars(s, e, out);
  return r.ec == std::errc() && r.ptr == e;
}

// Zero width, height or zoom means the option was not given; parse refuses zero as a typed value.
struct Options {
  int frame = 1;
  int width = 0, height = 0;
  double zoom = 0;
  bool fit = false;
  int interp = 0;
  bool window = false;
  double centre = 0, width_ = 0;
  int orient = 0;
  std::string pstate;
  bool overlays = true;
};

bool parse(int argc, const char* const* argv, Options& o, Failure& f) {
  auto bad = [&](const std::string& why) { return fail(f, DC_BAD_ARGUMENT, "render: " + why); };
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    // Advances i past the value it hands out, and gives null at the end of the arguments, which
    // the callers test or pass to number and integer.
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (a == "--frame") {
      if (!integer(next(), o.frame) || o.frame < 1) return bad("--frame needs a frame number from 1");
    } else if (a == "--size") {
      const char* v = next();
      const char* x = v ? std::strchr(v, 'x') : nullptr;
      if (!x) return bad("--size needs WxH");
      // 640x480 splits into 640 and 480; a second x stays in the height text and makes integer
      // fail.
      std::string w(v, x);
      if (!integer(w.c_str(), o.width) || !integer(x + 1, o.height) || o.width < 8 || o.height < 8 || o.width > 16384 ||
          o.height > 16384)
        return bad("--size needs WxH between 8 and 16384");
    } else if (a == "--zoom") {
      // The negated test also refuses NaN, which from_chars can parse and which compares false
      // with every number.
      if (!number(next(), o.zoom) || !(o.zoom > 0) || o.zoom > 64) return bad("--zoom needs a factor in (0, 64]");
    } else if (a == "--fit") {
      o.fit = true;
    } else if (a == "--interp") {
      if (!integer(next(), o.interp) || o.interp < 0 || o.interp > 4) return bad("--interp needs 0..4");
    } else if (a == "--window") {
      // The || operator evaluates left to right, so the centre is taken from the arguments before
      // the width.
      if (!number(next(), o.centre) || !number(next(), o.width_) || !(o.width_ > 0))
        return bad("--window needs CENTER and a positive WIDTH");
      o.window = true;
    } else if (a == "--orient") {
      if (!integer(next(), o.orient) || o.orient < 0 || o.orient > 7) return bad("--orient needs 0..7");
    } else if (a == "--pstate") {
      const char* v = next();
      if (!v) return bad("--pstate needs a file");
      o.pstate = v;
    } else if (a == "--no-overlays") {
      o.overlays = false;
    } else {
      return bad("unknown option " + a);
    }
  }
  return true;
}

// --interp 0..4 as the resize codes: nearest, bilinear, bilinear with interpolation, bicubic, spline.
int interpolationCode(int i) {
  static const int codes[5] = {0, 1, 3, 4, 6};
  return codes[i];
}

bool writeImage(const std::string& path, const std::vector<uint8_t>& bytes, Failure& failure) {
  // Written beside the target and renamed, so a failed write leaves an earlier file at path
  // untouched.
  const std::string tmp = path + ".part";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return fail(failure, DC_WRITE_ERROR, "cannot write " + path + ": " + std::strerror(errno));
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose stands first so that it runs even after a short write; it can also report an error from
  // buffered data.
  ok = std::fclose(f) == 0 && ok;
  if (ok) ok = std::rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(tmp.c_str());
    return fail(failure, DC_WRITE_ERROR, "cannot write " + path);
  }
  return true;
}

// Releases the CIrc before the image whose frame it shows, and that before the item the image was
// built from. Members start null, so a return at any stage frees only what was made.
class Scope {
 public:
  ~Scope() {
    if (irc) irc->Release();
    if (dib) GPfreeObject(dib);
    if (image) image->Release();
    if (item) item->Release();
    if (state) state->release();
  }
  ZVimageItem* item = nullptr;
  CQnOriginalImage* image = nullptr;
  CIrc* irc = nullptr;
  GPobject* dib = nullptr;
  DCODpresentationState* state = nullptr;
};

}  // namespace

bool render(const char* path, const char* outPath, int argc, const char* const* argv, FILE* out, Failure& failure) {
  Options o;
  if (!parse(argc, argv, o, failure)) return false;
  IFstartCodecs();
  GPstartKernels();
  Scope s;
  int status = 0;
  s.item = ZVimageItem::Open(path, &status);
  if (!s.item) return fail(failure, status ? status : -1, std::string("cannot decode ") + path + ": not an image");
  if (!s.item->TypeLetter())
    return fail(failure, s.item->ImportStatus(),
                std::string("cannot import ") + path +
                    (s.item->ImportMessage().empty() ? std::string() : ": " + s.item->ImportMessage()));
  // parse could check only the lower bound, as the frame count is known once the file is open.
  if (o.frame > s.item->FrameCount())
    return fail(failure, DC_BAD_ARGUMENT,
                "render: frame " + std::to_string(o.frame) + " of " + std::to_string(s.item->FrameCount()));
  // Only the frame asked for is made: a file of a million frames costs what one of them does.
  CQnImageBuild build;
  // The option counts from 1 and the build from 0: --frame 3 sets onlyFrame to 2, and that frame
  // is then entry 0 of the image.
  build.onlyFrame = o.frame - 1;
  s.image = new CQnOriginalImage({s.item}, build);
  auto* frame = static_cast<CQnOriginalFrame*>(s.image->GetFrame(0));
  if (!frame) return fail(failure, DC_NO_MEMORY, "render: the frame could not be made");
  if (int r = frame->LoadNow(); r != 0)
    return fail(failure, r, "cannot read frame " + std::to_string(o.frame) + " of " + path);
  s.irc = CIrc::NewIrc(frame);
  CIrc* c = s.irc;
  c->frameIndex = frame->GetFrameIndex();
  c->frameNumber = o.frame;
  c->CreateSeriesBlock();
  c->CreateGeometryBlock();
  c->CreateDisplayBlock();
  c->InitWLBlock(nullptr);
  c->SetGeometryRotation(static_cast<uint32_t>(o.orient));
  c->SetInterpolationRaw(interpolationCode(o.interp));
  if (!o.overlays) c->flags |= CIrc::OverlaysOff;
  if (!o.pstate.empty()) {
    s.state = new DCODpresentationState();
    // Success is 1 here, unlike the calls around it that answer 0.
    if (s.state->readFile(o.pstate.c_str()) != 1)
      return fail(failure, DC_CANNOT_OPEN, "cannot read the presentation state " + o.pstate);
    c->SetPresentationState(s.state);
  }
  const int w = o.width ? o.width : c->GetDisplayedWidth();
  const int h = o.height ? o.height : c->GetDisplayedHeight();
  c->SetRect(QnRect(0, 0, w, h));
  // --fit takes precedence over --zoom in choosing the mode, though a given zoom factor is still
  // set below.
  c->SetZoomMode(o.fit ? 2 : (o.zoom > 0 ? 1 : 0));
  if (o.zoom > 0) c->SetZoom(o.zoom);
  if (frame->SupportsWindowLevel()) {
    ZVwindowLevel* level = nullptr;
    if (s.state) c->ApplyPresentationState(&level, true);
    if (!level) {
      level = new ZVwindowLevel();
      level->SetDefaultRange(frame->GetMinValue(), frame->GetMaxValue());
      level->ReapplyDefault();
    }
    // An explicit --window overrides all else. Otherwise the frame's first listed window is used,
    // unless a presentation state has moved the level out of its Default state.
    if (o.window) {
      level->SetCenterWidth(static_cast<float>(o.centre), static_cast<float>(o.width_));
      level->SetState(ZVwindowLevel::Modified);
    } else if (!s.state || level->GetState() == ZVwindowLevel::Default) {
      if (CZVwindowLevelList* list = frame->GetWindowLevelList())
        if (ZVwindowLevel* first = list->GetAt(0)) level->CopyFrom(first, 2);
    }
    c->SetWindowLevel(level, nullptr, true);
    level->Release();
  }
  s.dib = GPtempObject(GP_KIND_IMAGE, "DibImage");
  if (!s.dib || GPallocate(s.dib, w, h, 0, 1, 'L') != 0 || !GPgetData(s.dib))
    return fail(failure, DC_NO_MEMORY, "render: out of memory");
  auto* px = static_cast<uint32_t*>(GPgetData(s.dib));
  // Pixels the drawing does not touch stay zero and come out black.
  std::memset(px, 0, static_cast<size_t>(w) * h * 4);
  QnRect drawn(0, 0, w, h);
  const int r = c->Render(s.dib, drawn, 0, 0, false, 0);
  if (r != 0) return fail(failure, r, "render: the frame could not be drawn (" + std::to_string(r) + ")");
  const bool grey = frame->SupportsWindowLevel() && c->GetPaletteIndex() <= 0;
  std::string header = (grey ? "P5\n" : "P6\n") + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  std::vector<uint8_t> bytes(header.begin(), header.end());
  for (int64_t i = 0; i < int64_t{w} * h; ++i) {
    const uint32_t v = px[i];
    if (grey) {
      bytes.push_back(static_cast<uint8_t>(v >> 16));
    } else {
      // For 0x00112233 the bytes written are 11, 22 and 33 in hex; a grey file takes just the
      // first of them.
      bytes.push_back(static_cast<uint8_t>(v >> 16));
      bytes.push_back(static_cast<uint8_t>(v >> 8));
      bytes.push_back(static_cast<uint8_t>(v));
    }
  }
  if (!writeImage(outPath, bytes, failure)) return false;
  std::fprintf(out, "render %s %dx%d drawn %d,%d,%d,%d\n", grey ? "grey" : "colour", w, h, drawn.left, drawn.top,
               drawn.right, drawn.bottom);
  return flushed(out, failure);
}

}  // namespace probe
