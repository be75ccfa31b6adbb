// Encoding: lossy frames read back by an outside decoder, lossless and JPEG-LS round trips, refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <charls/charls.h>

#include "BAstream.h"
#include "CodecFixtures.h"
#include "IFjpegDriver.h"
#include "QnzvTest.h"

namespace {

using codectest::Buffer;
using codectest::DicomFrames;

// One uncompressed picture. `bits` is the space a sample takes and `stored` how many of those bits
// hold its value. `planar` 0 means samples interleaved pixel by pixel, 1 means whole planes one
// after another.
struct Frame {
  int32_t w, h, samples, bits, stored, planar;
  std::string bytes;  // little-endian samples
};

// A smooth frame with some edges: gradients, a disc and a few sharp lines, in `stored` bits.
Frame synthetic(int32_t w, int32_t h, int32_t samples, int32_t bits, int32_t stored) {
  // The result is interleaved. A test that wants planes reorders the bytes itself and then sets
  // `planar`.
  Frame f{w, h, samples, bits, stored, 0, {}};
  int sb = bits <= 8 ? 1 : 2;
  f.bytes.resize(static_cast<size_t>(w) * h * samples * sb);
  // 12 stored bits give 4095 and 16 give 65535, so values always sit in the low bits of their
  // word.
  uint32_t maxv = (1u << stored) - 1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int s = 0; s < samples; ++s) {
        // For up to three samples the ramp stays below 1: at the last pixel with s = 2 the
        // numerator is w + 2h + 77 against w + 2h + 80.
        double v = (x + 2.0 * y + 40.0 * s) / (w + 2.0 * h + 80.0);
        double dx = x - w / 2.0, dy = y - h / 3.0;
        // The disc is 0.8, 0.5 and 0.2 in samples 0, 1 and 2. A fourth sample would go negative
        // and break the unsigned conversion below.
        if (dx * dx + dy * dy < (w / 6.0) * (w / 6.0)) v = 0.8 - 0.3 * s;
        // Set last, so the dark columns at x = 0, 37, 74 and so on cut through the disc as well.
        if (x % 37 == 0) v = 0.1;
        uint32_t q = static_cast<uint32_t>(std::lround(v * maxv));
        if (q > maxv) q = maxv;
        // In a 161-wide, three-sample, 8-bit frame, sample 1 of pixel (2, 1) lands at (161 + 2) *
        // 3 + 1 = 490.
        size_t at = ((static_cast<size_t>(y) * w + x) * samples + s) * sb;
        f.bytes[at] = static_cast<char>(q & 0xFF);
        if (sb == 2) f.bytes[at + 1] = static_cast<char>(q >> 8);
      }
  return f;
}

// Fills in the description only; the pixels are attached separately with IFsetCodecMemory. The
// tests call it after IFinitCodecBuffer.
void describe(IFcodecImage* s, const Frame& f, int32_t photometric) {
  s->width = f.w;
  s->height = f.h;
  s->byteOrder = IF_LITTLE_ENDIAN;
  s->samplesPerPixel = f.samples;
  s->bitsAllocated = f.bits;
  s->bitsStored = f.stored;
  // The value is aligned to bit 0, as `synthetic` writes it: 12 stored bits make the high bit 11.
  s->highBit = f.stored - 1;
  s->pixelRepresentation = 0;
  s->compression = IF_UNCOMPRESSED;
  s->photometric = photometric;
  s->planarConfiguration = f.planar;
}

using Encoder = int32_t (*)(IFcodecBuffer*);

// Encodes into a fresh memory block; the compressed bytes, or empty with *rc set.
std::string encode(const Frame& f, int32_t photometric, Encoder enc, int32_t quality, int32_t* rc) {
  IFcodecBuffer b;
  IFinitCodecBuffer(&b);
  describe(&b.source, f, photometric);
  // The source points straight into the frame's string. The const_cast relies on encoders leaving
  // their input alone, which the quality 90 test checks by comparing the bytes afterwards.
  IFsetCodecMemory(&b.source, reinterpret_cast<uint8_t*>(const_cast<char*>(f.bytes.data())),
                   static_cast<int64_t>(f.bytes.size()), 0);
  // No block is lent here, so the encoder has to supply one; after success it is found in
  // `b.destination`.
  IFsetCodecMemory(&b.destination, nullptr, 0, 0);
  b.destination.quality = quality;
  *rc = enc(&b);
  std::string out;
  if (*rc == 0) {
    EXPECT_EQ(b.destination.compression, IF_COMPRESSED);
    // `position` is the compressed length. The copy has to be made before IFfreeCodecBuffer gives
    // up the block.
    out.assign(reinterpret_cast<char*>(b.destination.data), static_cast<size_t>(b.destination.position));
  }
  // The pixels belong to a std::string, so the source is detached before the buffer is freed. The
  // other tests keep the same order.
  IFresetCodecIO(&b.source);
  IFfreeCodecBuffer(&b);
  return out;
}

// Describes a compressed stream for the decoder. The photometric name is passed in because it can
// differ from the source's: lossy RGB input is described as YBR_FULL_422.
DicomFrames descriptionOf(const Frame& f, const char* photometric) {
  DicomFrames d;
  d.rows = f.h;
  d.cols = f.w;
  d.samples = f.samples;
  d.bitsAllocated = f.bits;
  d.bitsStored = f.stored;
  d.photometric = photometric;
  d.encapsulated = true;
  return d;
}

// PGM/PPM pixels from an outside decoder's output.
std::string pnmPixels(const std::string& pnm, int* w, int* h, int* channels) {
  size_t at = 0;
  // Skips white space and '#' comments, then takes one word and leaves `at` on the character after
  // it. At the end of the input it returns an empty string.
  auto token = [&]() {
    while (at < pnm.size() && (std::isspace(static_cast<unsigned char>(pnm[at])) || pnm[at] == '#')) {
      if (pnm[at] == '#')
        while (at < pnm.size() && pnm[at] != '\n') ++at;
      else
        ++at;
    }
    size_t s = at;
    while (at < pnm.size() && !std::isspace(static_cast<unsigned char>(pnm[at]))) ++at;
    return pnm.substr(s, at - s);
  };
  // The header is read in file order: magic, width, height, maxval. "P5" is grey with one channel
  // and "P6" colour with three; any other magic gives 0 channels.
  std::string magic = token();
  *channels = magic == "P6" ? 3 : magic == "P5" ? 1 : 0;
  *w = std::atoi(token().c_str());
  *h = std::atoi(token().c_str());
  token();  // maxval
  // Exactly one separator is skipped, because the pixels are binary and a first pixel of 10 or 32
  // would look like white space.
  ++at;
  // With a truncated or empty header `at` ends up past the end, where substr would throw, so an
  // empty string is returned instead.
  return at <= pnm.size() ? pnm.substr(at) : std::string();
}

// Average error per 8-bit sample. It runs over the length of `a`, so `b` must be at least as long;
// the caller asserts equal sizes first.
double meanDifference(const std::string& a, const std::string& b) {
  double sum = 0;
  // The detour through uint8_t matters where char is signed: 0xFF would otherwise count as -1, not
  // 255.
  for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(uint8_t(a[i])) - int(uint8_t(b[i])));
  return a.empty() ? 0 : sum / a.size();
}

TEST(JpegEncode, Quality90ReadsBackInAnOutsideDecoder) {
  qnzvtest::TempDir dir;
  struct Case {
    int samples;
    int32_t photometric;
    int planar;
  } cases[] = {{1, IF_PHOTO_MONOCHROME2, 0}, {3, IF_PHOTO_RGB, 0}, {3, IF_PHOTO_RGB, 1}};
  for (const auto& c : cases) {
    // Neither 161 nor 97 is a multiple of 8, so the encoder also has to fill partial blocks at the
    // right and bottom edges.
    Frame f = synthetic(161, 97, c.samples, 8, 8);
    // `f` stays interleaved as the reference, since djpeg writes interleaved pixels; `planar` is
    // what the encoder gets.
    Frame planar = f;
    if (c.planar) {
      // The same picture by planes; the encoder must leave them as they are.
      size_t n = size_t(f.w) * f.h;
      // With n = 161 * 97 = 15617, sample 1 of pixel 2 moves from byte 7 to byte 15619.
      for (size_t s = 0; s < 3; ++s)
        for (size_t p = 0; p < n; ++p) planar.bytes[s * n + p] = f.bytes[p * 3 + s];
      planar.planar = 1;
    }
    std::string before = planar.bytes;
    int32_t rc;
    std::string jpeg = encode(planar, c.photometric, IFencodeJpeg, 90, &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(planar.bytes, before);
    auto path = dir / "q90.jpg";
    qnzvtest::writeFile(path, jpeg);
    int status = 0;
    std::string pnm = qnzvtest::runCommand("djpeg -pnm '" + path.string() + "'", &status);
    ASSERT_EQ(status, 0) << "djpeg could not read the stream";
    int w, h, ch;
    std::string px = pnmPixels(pnm, &w, &h, &ch);
    ASSERT_EQ(w, f.w);
    ASSERT_EQ(h, f.h);
    ASSERT_EQ(ch, c.samples);
    ASSERT_EQ(px.size(), f.bytes.size());
    // The mean limits the overall loss, while the much wider maximum below allows for single
    // pixels beside the sharp lines. Colour gets more room because it also goes through a
    // conversion to YCbCr.
    EXPECT_LT(meanDifference(px, f.bytes), c.samples == 1 ? 1.5 : 3.0) << "samples " << c.samples;
    EXPECT_LE(codectest::maxDifference(px, f.bytes, 1), c.samples == 1 ? 48 : 96);

    // Our own decoder reads the same stream like the outside one.
    Buffer b(descriptionOf(f, c.samples == 3 ? "YBR_FULL_422" : "MONOCHROME2"), jpeg);
    ASSERT_EQ(IFdecodeJpeg(&b.b), 0);
    // One level of slack, as two decoders may round the inverse transform and the colour
    // conversion differently.
    EXPECT_LE(codectest::maxDifference(b.pixels(), px, 1), 1);
  }
}

TEST(JpegEncode, TwelveBitLossyRoundTripsWithinTheExpectedError) {
  Frame f = synthetic(200, 150, 1, 16, 12);
  int32_t rc;
  std::string jpeg = encode(f, IF_PHOTO_MONOCHROME2, IFencodeJpeg, 90, &rc);
  ASSERT_EQ(rc, 0);
  IFjpegFrameInfo info;
  Buffer b(descriptionOf(f, "MONOCHROME2"), jpeg);
  ASSERT_EQ(IFjpegPeekFrame(&b.b.source, &info), 0);
  EXPECT_EQ(info.precision, 12);
  // 0xC1 is the extended sequential frame marker; baseline 0xC0 allows 8-bit samples only.
  EXPECT_EQ(info.marker, 0xC1);
  ASSERT_EQ(IFdecodeJpeg(&b.b), 0);
  EXPECT_EQ(b.b.destination.bitsStored, 12);
  // Integer division makes the limit 255, about a sixteenth of the 12-bit range.
  EXPECT_LE(codectest::maxDifference(b.pixels(), f.bytes, 2), 4095 / 16);

  // Values past 12 bits (a sign-extended word) are masked, never handed to the library's tables.
  Frame wide = f;
  // Odd offsets are the high bytes, so 0x0ABC becomes 0xFABC. The low 12 bits are unchanged, which
  // is why the masked result must equal the first stream.
  for (size_t i = 1; i < wide.bytes.size(); i += 2) wide.bytes[i] = static_cast<char>(wide.bytes[i] | 0xF0);
  std::string masked = encode(wide, IF_PHOTO_MONOCHROME2, IFencodeJpeg12, 90, &rc);
  EXPECT_EQ(rc, 0);
  // This also shows that IFencodeJpeg and IFencodeJpeg12 produce the same bytes for a 12-bit
  // frame.
  EXPECT_EQ(masked, jpeg);
}

// The fields of the first scan header (SOS) of a JPEG stream.
struct Sos {
  bool found = false;
  int components = 0, ss = -1, se = -1, ah = -1, al = -1;
};

// Reads the first FF DA pair it meets. `found` stays false if the stream ends too early or the
// segment length does not fit the component count.
Sos scanHeader(const std::string& jpeg) {
  Sos s;
  size_t at = jpeg.find("\xFF\xDA");
  if (at == std::string::npos || at + 5 > jpeg.size()) return s;
  auto u = [&](size_t i) { return static_cast<int>(static_cast<unsigned char>(jpeg[i])); };
  s.components = u(at + 4);
  // After the marker come two length bytes, the component count and two bytes per component. With
  // one component the Ss byte is therefore at `at` + 7.
  size_t tail = at + 5 + 2 * static_cast<size_t>(s.components);
  if (tail + 3 > jpeg.size()) return s;
  s.ss = u(tail);
  s.se = u(tail + 1);
  // Ah and Al share a byte, high half first: 0x03 means Ah 0 and Al 3.
  s.ah = u(tail + 2) >> 4;
  s.al = u(tail + 2) & 15;
  // The length must be 8 for one component and 12 for three, which weeds out a chance FF DA inside
  // an earlier segment.
  s.found = (u(at + 2) << 8 | u(at + 3)) == 6 + 2 * s.components;
  return s;
}

TEST(JpegEncode, LosslessRoundTripsBitExact) {
  struct Case {
    int samples, bits, stored;
    Encoder enc;
    int32_t (*withPredictor)(IFcodecBuffer*, int32_t, int32_t);
  } cases[] = {
      {1, 8, 8, IFencodeJpegLossless, IFencodeJpegLs8Predictor},
      {3, 8, 8, IFencodeJpegLossless, IFencodeJpegLs8Predictor},
      {1, 16, 12, IFencodeJpegLossless, IFencodeJpegLs16Predictor},
      {1, 16, 16, IFencodeJpegLossless, IFencodeJpegLs16Predictor},
  };
  for (const auto& c : cases) {
    Frame f = synthetic(123, 77, c.samples, c.bits, c.stored);
    // Noise in the low bits so that every predictor has work to do.
    uint32_t r = 7;
    // The step is one sample, so `i` always points at a low byte. Flipping just its two lowest
    // bits keeps a 12-bit value within 4095.
    for (size_t i = 0; i < f.bytes.size(); i += (c.bits + 7) / 8) {
      r = r * 1664525u + 1013904223u;
      f.bytes[i] = static_cast<char>(f.bytes[i] ^ ((r >> 28) & 3));
    }
    const char* photo = c.samples == 3 ? "RGB" : "MONOCHROME2";
    for (int predictor = 1; predictor <= 7; ++predictor) {
      IFcodecBuffer b;
      IFinitCodecBuffer(&b);
      describe(&b.source, f, c.samples == 3 ? IF_PHOTO_RGB : IF_PHOTO_MONOCHROME2);
      IFsetCodecMemory(&b.source, reinterpret_cast<uint8_t*>(f.bytes.data()), static_cast<int64_t>(f.bytes.size()), 0);
      IFsetCodecMemory(&b.destination, nullptr, 0, 0);
      // Predictor 1 goes through the plain encoder, so the header checks below also pin down its
      // defaults: predictor 1 and no point transform.
      int32_t rc = predictor == 1 ? c.enc(&b) : c.withPredictor(&b, predictor, 0);
      ASSERT_EQ(rc, 0) << c.bits << "/" << c.stored << " predictor " << predictor;
      std::string jpeg(reinterpret_cast<char*>(b.destination.data), static_cast<size_t>(b.destination.position));
      IFresetCodecIO(&b.source);
      IFfreeCodecBuffer(&b);
      // The scan header names the predictor (Ss), Se 0 and the point transform (Al) 0.
      Sos sos = scanHeader(jpeg);
      ASSERT_TRUE(sos.found);
      EXPECT_EQ(sos.components, c.samples);
      EXPECT_EQ(sos.ss, predictor);
      EXPECT_EQ(sos.se, 0);
      EXPECT_EQ(sos.al, 0);
      Buffer d(descriptionOf(f, photo), jpeg);
      ASSERT_EQ(IFdecodeJpegLossless(&d.b), 0);
      // Compared as a bool, so a failure prints the case label and not two whole binary frames.
      EXPECT_TRUE(d.pixels() == f.bytes) << c.samples << "x" << c.bits << "/" << c.stored << " predictor " << predictor;
      EXPECT_EQ(d.b.destination.photometric, c.samples == 3 ? IF_PHOTO_RGB : IF_PHOTO_MONOCHROME2);
    }
  }
}

// With a point transform the scan header carries it, and the decoded samples are the source's with the
// low bits dropped.
TEST(JpegEncode, LosslessPointTransformIsInTheScanHeader) {
  struct Case {
    int bits, stored;
    int32_t (*enc)(IFcodecBuffer*, int32_t, int32_t);
  } cases[] = {{8, 8, IFencodeJpegLs8Predictor}, {16, 12, IFencodeJpegLs16Predictor}};
  for (const auto& c : cases)
    for (int predictor : {1, 4, 7})
      for (int pt : {1, 3}) {
        Frame f = synthetic(40, 30, 1, c.bits, c.stored);
        IFcodecBuffer b;
        IFinitCodecBuffer(&b);
        describe(&b.source, f, IF_PHOTO_MONOCHROME2);
        IFsetCodecMemory(&b.source, reinterpret_cast<uint8_t*>(f.bytes.data()), static_cast<int64_t>(f.bytes.size()), 0);
        IFsetCodecMemory(&b.destination, nullptr, 0, 0);
        ASSERT_EQ(c.enc(&b, predictor, pt), 0);
        std::string jpeg(reinterpret_cast<char*>(b.destination.data), static_cast<size_t>(b.destination.position));
        IFresetCodecIO(&b.source);
        IFfreeCodecBuffer(&b);
        Sos sos = scanHeader(jpeg);
        ASSERT_TRUE(sos.found);
        EXPECT_EQ(sos.ss, predictor);
        EXPECT_EQ(sos.al, pt) << c.bits << " predictor " << predictor;
        EXPECT_EQ(sos.ah, 0);
        Buffer d(descriptionOf(f, "MONOCHROME2"), jpeg);
        ASSERT_EQ(IFdecodeJpegLossless(&d.b), 0);
        // The expected picture is computed from the source, not taken from a decoder.
        std::string want = f.bytes;
        const int sb = c.bits <= 8 ? 1 : 2;
        for (size_t i = 0; i < want.size(); i += sb) {
          uint32_t v = static_cast<unsigned char>(want[i]) | (sb == 2 ? uint32_t(static_cast<unsigned char>(want[i + 1])) << 8 : 0);
          // With a point transform of 3, 0x0ABF becomes 0x0AB8: the shift down loses the low bits
          // and the shift up restores the scale.
          v = v >> pt << pt;
          want[i] = static_cast<char>(v & 0xFF);
          if (sb == 2) want[i + 1] = static_cast<char>(v >> 8);
        }
        EXPECT_TRUE(d.pixels() == want) << c.bits << " predictor " << predictor << " pt " << pt;
      }
}

TEST(JpegEncode, EncodersRefuseWhatTheyCannotCode) {
  Frame grey = synthetic(16, 16, 1, 8, 8);
  Frame two = synthetic(16, 16, 2, 8, 8);
  Frame grey16 = synthetic(16, 16, 1, 16, 12);
  int32_t rc;
  // The returned stream is ignored throughout this test. Code 1 answers an unsupported sample
  // count, here two samples per pixel.
  encode(two, IF_PHOTO_OTHER, IFencodeJpeg, 90, &rc);
  EXPECT_EQ(rc, 1);
  // The fixed-depth encoders do not switch depth: 8-bit input to the 12-bit one, and the reverse
  // below, both give code 2.
  encode(grey, IF_PHOTO_MONOCHROME2, IFencodeJpeg12, 90, &rc);
  EXPECT_EQ(rc, 2);
  encode(grey16, IF_PHOTO_MONOCHROME2, IFencodeJpeg8, 90, &rc);
  EXPECT_EQ(rc, 2);
  Frame wide = grey16;
  // Only the declared depth changes. 14 bits is too deep for the lossy encoder but accepted by the
  // lossless one, so the limit belongs to the lossy path.
  wide.stored = 14;
  encode(wide, IF_PHOTO_MONOCHROME2, IFencodeJpeg, 90, &rc);
  EXPECT_EQ(rc, 2);
  encode(wide, IF_PHOTO_MONOCHROME2, IFencodeJpegLossless, 90, &rc);
  EXPECT_EQ(rc, 0);
  Frame shortFrame = grey;
  // The description still promises 16 * 16 = 256 bytes, so 100 is too few and gives code 6.
  shortFrame.bytes.resize(100);
  encode(shortFrame, IF_PHOTO_MONOCHROME2, IFencodeJpeg, 90, &rc);
  EXPECT_EQ(rc, 6);
  EXPECT_EQ(IFencodeJpeg(nullptr), 3);
  EXPECT_EQ(IFencodeJpegLossless(nullptr), 3);

  IFcodecBuffer b;
  IFinitCodecBuffer(&b);
  describe(&b.source, grey, IF_PHOTO_MONOCHROME2);
  // A described source without pixels gets the same code as a null buffer.
  EXPECT_EQ(IFencodeJpeg8(&b), 3);  // no source data
  // A lent destination that is too small: the write fails inside the codec, nothing grows.
  IFsetCodecMemory(&b.source, reinterpret_cast<uint8_t*>(grey.bytes.data()), 256, 0);
  // One 8-bit quantisation table segment alone takes 69 bytes, so 50 cannot even hold the headers.
  std::string lent(50, '\0');
  IFsetCodecMemory(&b.destination, reinterpret_cast<uint8_t*>(lent.data()), 50, 0);
  b.destination.quality = 90;
  EXPECT_EQ(IFencodeJpeg8(&b), 4);
  EXPECT_EQ(b.destination.data, reinterpret_cast<uint8_t*>(lent.data()));
  EXPECT_EQ(b.destination.size, 50);
  IFresetCodecIO(&b.source);
  // This destination is also a string's memory, so it too is detached before the free.
  IFresetCodecIO(&b.destination);
  IFfreeCodecBuffer(&b);
}

TEST(JpegEncode, StreamDestination) {
  qnzvtest::TempDir dir;
  Frame f = synthetic(64, 48, 1, 8, 8);
  BAstream* s = BAstreamOpenFile((dir / "o.jpg").string().c_str(), "w+b");
  ASSERT_NE(s, nullptr);
  IFcodecBuffer b;
  IFinitCodecBuffer(&b);
  describe(&b.source, f, IF_PHOTO_MONOCHROME2);
  IFsetCodecMemory(&b.source, reinterpret_cast<uint8_t*>(f.bytes.data()), static_cast<int64_t>(f.bytes.size()), 0);
  IFsetCodecStream(&b.destination, s);
  b.destination.quality = 75;
  ASSERT_EQ(IFencodeJpeg(&b), 0);
  IFresetCodecIO(&b.source);
  // This has to come before djpeg runs, so that the whole stream is in the file when it is read.
  IFfreeCodecBuffer(&b);  // closes the file
  int status = 0;
  std::string pnm = qnzvtest::runCommand("djpeg -pnm '" + (dir / "o.jpg").string() + "'", &status);
  EXPECT_EQ(status, 0);
  int w, h, ch;
  // Checks only the amount, 64 * 48 = 3072 bytes; an unreadable stream would give an empty string.
  EXPECT_EQ(pnmPixels(pnm, &w, &h, &ch).size(), f.bytes.size());
}

// --- files made by the reference encoder -----------------------------------------------------------

TEST(JpegEncode, ReferenceEncodingsOfCtSmallDecode) {
  auto ct = qnzvtest::pydicomFile("CT_small.dcm");
  QNZV_REQUIRE_TESTDATA(ct);
  DicomFrames original = codectest::loadFrames(ct);
  ASSERT_TRUE(original.ok);
  struct Case {
    const char* options;
    int64_t tolerance;
    bool lossless;
  } cases[] = {
      {"+e1", 0, true}, {"+el +sv 2", 0, true}, {"+el +sv 3", 0, true}, {"+el +sv 5", 0, true},
      {"+el +sv 6", 0, true}, {"+el +sv 7", 0, true}, {"+ee", 1, false},
  };
  for (const auto& c : cases) {
    qnzvtest::TempDir dir;
    auto coded = dir / "c.dcm";
    int status = 0;
    qnzvtest::runCommand(std::string("dcmcjpeg ") + c.options + " '" + ct.string() + "' '" + coded.string() + "' 2>&1", &status);
    ASSERT_EQ(status, 0) << c.options;
    DicomFrames in = codectest::loadFrames(coded);
    // The reference is another decoder's reading of the same coded file. In the lossy case the
    // tolerance of 1 thus measures disagreement between decoders, not coding loss.
    DicomFrames ref = codectest::toolOutput("dcmdjpeg", coded);
    ASSERT_TRUE(in.ok && ref.ok) << c.options;
    Buffer b(in, in.frames[0]);
    ASSERT_EQ(c.lossless ? IFdecodeJpegLossless(&b.b) : IFdecodeJpeg(&b.b), 0) << c.options;
    EXPECT_LE(codectest::maxDifference(b.pixels(), ref.frames[0], 2), c.tolerance) << c.options;
    if (c.lossless) {
      // Only lossless files can also be held against the pixels from before compression.
      EXPECT_TRUE(b.pixels() == original.frames[0]) << c.options;
    }
  }
}

TEST(JpegEncode, ReferenceNearLosslessFilesStayWithinTheirBound) {
  auto root = qnzvtest::testdataDir();
  QNZV_REQUIRE_TESTDATA(root);
  // The reference encoder refuses near-lossless for signed pixels: an unsigned 10-frame MR, NEAR 3.
  auto mr = root / "multiframe/emri_small_10f.dcm";
  DicomFrames original = codectest::loadFrames(mr);
  ASSERT_TRUE(original.ok);
  qnzvtest::TempDir dir;
  auto coded = dir / "n.dcm";
  int status = 0;
  qnzvtest::runCommand("dcmcjpls +en +md 3 '" + mr.string() + "' '" + coded.string() + "' 2>&1", &status);
  ASSERT_EQ(status, 0);
  DicomFrames in = codectest::loadFrames(coded);
  ASSERT_TRUE(in.ok);
  ASSERT_EQ(in.frameCount, 10);
  for (int f = 0; f < in.frameCount; ++f) {
    Buffer b(in, in.frames[f]);
    ASSERT_EQ(IFdecodeJls(&b.b), 0);
    int64_t diff = codectest::maxDifference(b.pixels(), original.frames[f], 2);
    EXPECT_LE(diff, 3) << "frame " << f;
    // A negative result would slip under the upper bound, so it is ruled out separately.
    EXPECT_GE(diff, 0);
  }
  // An 8-bit file made with NEAR 2.
  DicomFrames near2 = codectest::loadFrames(root / "generated/jls8_near2_mono.dcm");
  DicomFrames source = codectest::loadFrames(root / "grey/vlut_04_voi_lut_seq.dcm");
  ASSERT_TRUE(near2.ok && source.ok);
  Buffer b(near2, near2.frames[0]);
  ASSERT_EQ(IFdecodeJls(&b.b), 0);
  EXPECT_LE(codectest::maxDifference(b.pixels(), source.frames[0], 1), 2);
  EXPECT_GE(codectest::maxDifference(b.pixels(), source.frames[0], 1), 0);
}

TEST(JpegLsEncode, RoundTripsLosslessAndNearLossless) {
  struct Case {
    int samples, bits, stored, planar, nearValue;
  } cases[] = {
      {1, 8, 8, 0, 0}, {1, 16, 12, 0, 0}, {1, 16, 16, 0, 0}, {3, 8, 8, 0, 0}, {3, 8, 8, 1, 0},
      {1, 16, 12, 0, 4}, {3, 8, 8, 0, 2},
  };
  for (const auto& c : cases) {
    Frame f = synthetic(70, 45, c.samples, c.bits, c.stored);
    if (c.planar) {
      Frame p = f;
      size_t n = size_t(f.w) * f.h;
      for (size_t s = 0; s < 3; ++s)
        for (size_t i = 0; i < n; ++i) p.bytes[s * n + i] = f.bytes[i * 3 + s];
      p.planar = 1;
      // `f` itself becomes planar, so the encoder, the description and the expected pixels below
      // all start from the plane order.
      f = p;
    }
    IFcodecBuffer b;
    IFinitCodecBuffer(&b);
    describe(&b.source, f, c.samples == 3 ? IF_PHOTO_RGB : IF_PHOTO_MONOCHROME2);
    IFsetCodecMemory(&b.source, reinterpret_cast<uint8_t*>(f.bytes.data()), static_cast<int64_t>(f.bytes.size()), 0);
    IFsetCodecMemory(&b.destination, nullptr, 0, 0);
    ASSERT_EQ(IFencodeJls(&b, c.nearValue), 0);
    std::string jls(reinterpret_cast<char*>(b.destination.data), static_cast<size_t>(b.destination.position));
    IFresetCodecIO(&b.source);
    IFfreeCodecBuffer(&b);
    DicomFrames d = descriptionOf(f, c.samples == 3 ? "RGB" : "MONOCHROME2");
    Buffer dec(d, jls);
    ASSERT_EQ(IFdecodeJpegLossless(&dec.b), 0);  // found by its frame header
    EXPECT_EQ(dec.b.destination.planarConfiguration, c.planar);
    // The decoded pixels are compared interleaved, even where the destination reports planes. The
    // loop undoes the reordering above: with n = 70 * 45 = 3150, byte 3151 goes back to index 4.
    std::string expect = f.bytes;
    if (c.planar) {
      size_t n = size_t(f.w) * f.h;
      for (size_t s = 0; s < 3; ++s)
        for (size_t i = 0; i < n; ++i) expect[i * 3 + s] = f.bytes[s * n + i];
    }
    // For the cases with a near value of 0 this demands an exact match.
    EXPECT_LE(codectest::maxDifference(dec.pixels(), expect, (c.bits + 7) / 8), c.nearValue)
        << c.samples << "x" << c.bits << "/" << c.stored << " near " << c.nearValue;
  }
  // Refusals.
  Frame two = synthetic(8, 8, 2, 8, 8);
  IFcodecBuffer b;
  IFinitCodecBuffer(&b);
  describe(&b.source, two, IF_PHOTO_OTHER);
  IFsetCodecMemory(&b.source, reinterpret_cast<uint8_t*>(two.bytes.data()), static_cast<int64_t>(two.bytes.size()), 0);
  EXPECT_EQ(IFencodeJls(&b, 0), 1);
  // The fields are changed one at a time so that each call has a single reason to fail: first the
  // sample count, then the depth, then the near value.
  b.source.samplesPerPixel = 1;
  b.source.bitsAllocated = 12;
  EXPECT_EQ(IFencodeJls(&b, 0), 2);
  b.source.bitsAllocated = 8;
  // NEAR is a single byte in the scan header, so 300 cannot be written.
  EXPECT_EQ(IFencodeJls(&b, 300), 3);
  IFresetCodecIO(&b.source);
  IFfreeCodecBuffer(&b);
}

// Streams with bytes between the entropy-coded data and the EOI: 0x00 padding (as some encoders write)
// decodes to the source pixels; any other byte there still fails cleanly.
TEST(JpegLsPadding, ZeroPaddingBeforeTheEoiIsSkipped) {
  struct Case {
    int32_t samples, bits, stored;
  } cases[] = {{1, 8, 8}, {1, 16, 12}, {3, 8, 8}};
  for (const auto& c : cases) {
    Frame f = synthetic(61, 43, c.samples, c.bits, c.stored);
    IFcodecBuffer b;
    IFinitCodecBuffer(&b);
    describe(&b.source, f, c.samples == 3 ? IF_PHOTO_RGB : IF_PHOTO_MONOCHROME2);
    IFsetCodecMemory(&b.source, reinterpret_cast<uint8_t*>(f.bytes.data()), static_cast<int64_t>(f.bytes.size()), 0);
    IFsetCodecMemory(&b.destination, nullptr, 0, 0);
    ASSERT_EQ(IFencodeJls(&b, 0), 0);
    std::string jls(reinterpret_cast<char*>(b.destination.data), static_cast<size_t>(b.destination.position));
    IFresetCodecIO(&b.source);
    IFfreeCodecBuffer(&b);
    ASSERT_GE(jls.size(), 4u);
    ASSERT_EQ(jls.substr(jls.size() - 2), "\xFF\xD9");
    // Everything but the two EOI bytes, so that the streams below can put their own bytes in front
    // of the marker.
    const std::string body = jls.substr(0, jls.size() - 2);
    // The library alone refuses a padded stream: the retry is what reads it.
    std::string padded = body + std::string(1, '\0') + "\xFF\xD9";
    {
      // Calls CharLS directly. Should the library start to accept padding, the expectation at the
      // end of this block fails and shows that the retry is no longer needed.
      charls_jpegls_decoder* dec = charls_jpegls_decoder_create();
      ASSERT_NE(dec, nullptr);
      // The spare 16 bytes keep a tight output buffer from being the cause of an error.
      std::vector<uint8_t> out(f.bytes.size() + 16);
      charls_jpegls_errc e = charls_jpegls_decoder_set_source_buffer(dec, padded.data(), padded.size());
      // Each step runs only if the one before succeeded, so `e` keeps the first error and the
      // decoder is destroyed on every path.
      if (e == charls::jpegls_errc::success) e = charls_jpegls_decoder_read_header(dec);
      if (e == charls::jpegls_errc::success) e = charls_jpegls_decoder_decode_to_buffer(dec, out.data(), out.size(), 0);
      charls_jpegls_decoder_destroy(dec);
      EXPECT_EQ(e, charls::jpegls_errc::jpeg_marker_start_byte_not_found);
    }
    const DicomFrames d = descriptionOf(f, c.samples == 3 ? "RGB" : "MONOCHROME2");
    // One zero, three zeros, and one zero on each side of the EOI. The counted constructor is
    // needed because a "\0" literal would add nothing.
    for (const std::string& stream : {padded, body + std::string(3, '\0') + "\xFF\xD9",
                                      body + std::string(1, '\0') + "\xFF\xD9" + std::string(1, '\0')}) {
      Buffer dec(d, stream);
      ASSERT_EQ(IFdecodeJls(&dec.b), 0) << c.samples << "x" << c.bits << " padded by " << stream.size() - jls.size();
      EXPECT_EQ(dec.pixels(), f.bytes) << c.samples << "x" << c.bits;
    }
    // Not padding: refused, and the destination is left without a block.
    for (char bad : {'\x55', '\x80'}) {
      // Both values are neither zero nor 0xFF, so they can be read neither as padding nor as the
      // start of a marker.
      Buffer dec(d, body + std::string(1, bad) + "\xFF\xD9");
      EXPECT_NE(IFdecodeJls(&dec.b), 0) << int(static_cast<unsigned char>(bad));
      EXPECT_EQ(dec.b.destination.data, nullptr);
    }
  }
}

}  // namespace
