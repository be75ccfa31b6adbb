// Frames this module encodes, wrapped in a DICOM file and decoded by the reference tools.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CodecFixtures.h"
#include "IFjpegDriver.h"
#include "IFrle.h"
#include "QnzvTest.h"

namespace {

using codectest::DicomFrames;

// A synthetic frame is encoded with the codec that the row's transfer syntax selects, wrapped in a
// DICOM file by a Python script, and decoded by an external command line tool. The decoded frame
// is then compared with the samples that went in, within the row's tolerance. The same row
// supplies the encoder's description and the script's arguments, so both describe the same image.
// Encoding has to succeed before the wrapping, and the wrapping before the tool runs; a failure at
// one of these steps ends the test.
struct Case {
  const char* what;
  const char* ts;
  const char* tool;
  int samples, bits, stored, planar;
  int predictor;  // lossless JPEG: 1..7
  int64_t tolerance;
};

std::string makeFrame(const Case& c, int w, int h) {
  int sb = c.bits / 8;
  std::string f(size_t(w) * h * c.samples * sb, '\0');
  uint32_t r = 99;
  // Shifting a 32-bit value by 32 is undefined, so full-width samples get their mask as a
  // constant.
  uint32_t mask = c.stored >= 32 ? 0xFFFFFFFFu : (1u << c.stored) - 1;
  for (size_t i = 0; i < f.size() / sb; ++i) {
    r = r * 1664525u + 1013904223u;
    size_t px = i / c.samples;
    // A slope across and down, an offset per sample and noise of 0 to 7. A 61 x 37 grey frame
    // peaks at 60 * 7 + 36 * 3 + 7 = 535, so 8-bit samples wrap at 256 and give the predictors
    // sharp edges as well as slopes.
    uint32_t v = static_cast<uint32_t>((px % w) * 7 + (px / w) * 3 + (i % c.samples) * 50 + ((r >> 28) & 7)) & mask;
    // Multiplying by 0x10001 repeats the low half in the high half: 0x0217 becomes 0x02170217.
    // Without it the two upper byte planes of a 32-bit frame would hold nothing but zeros.
    if (c.bits == 32) v = v * 65537u;
    // Copies the low bytes of v, which gives little-endian samples on a little-endian host, as the
    // encoder is told to expect.
    std::memcpy(&f[i * sb], &v, sb);
  }
  return f;
}

std::string encode(const Case& c, int w, int h, std::string& frame, int32_t* rc) {
  IFcodecBuffer b;
  IFinitCodecBuffer(&b);
  IFcodecImage& s = b.source;
  s.width = w;
  s.height = h;
  s.byteOrder = IF_LITTLE_ENDIAN;
  s.samplesPerPixel = c.samples;
  s.bitsAllocated = c.bits;
  s.bitsStored = c.stored;
  s.highBit = c.stored - 1;
  s.photometric = c.samples == 3 ? IF_PHOTO_RGB : IF_PHOTO_MONOCHROME2;
  s.planarConfiguration = c.planar;
  IFsetCodecMemory(&s, reinterpret_cast<uint8_t*>(frame.data()), static_cast<int64_t>(frame.size()), 0);
  IFsetCodecMemory(&b.destination, nullptr, 0, 0);
  b.destination.byteOrder = IF_LITTLE_ENDIAN;
  b.destination.quality = 90;
  // The choice depends on the transfer syntax, then on the predictor, then on the allocated bits.
  // A 12-bit image is stored in 16 bits and so counts as 16 here. Predictor 4 at 8 bits goes to
  // IFencodeJpegLs8Predictor, predictor 6 at 16 bits to IFencodeJpegLs16Predictor.
  std::string ts = c.ts;
  if (ts == "1.2.840.10008.1.2.5")
    *rc = IFencodeRle(&b);
  else if (ts == "1.2.840.10008.1.2.4.80")
    *rc = IFencodeJls(&b, 0);
  else if (ts == "1.2.840.10008.1.2.4.57" || ts == "1.2.840.10008.1.2.4.70")
    *rc = c.predictor == 1 ? IFencodeJpegLossless(&b)
          : c.bits <= 8    ? IFencodeJpegLs8Predictor(&b, c.predictor, 0)
                           : IFencodeJpegLs16Predictor(&b, c.predictor, 0);
  else
    *rc = IFencodeJpeg(&b);
  std::string out;
  // The position after encoding is the length of the coded frame. The bytes are copied out before
  // the buffer that holds them is freed.
  if (*rc == 0) out.assign(reinterpret_cast<char*>(b.destination.data), static_cast<size_t>(b.destination.position));
  IFresetCodecIO(&b.source);
  IFfreeCodecBuffer(&b);
  return out;
}

TEST(ReferenceTools, DecodeWhatWeEncode) {
  Case cases[] = {
      {"rle 16-bit", "1.2.840.10008.1.2.5", "dcmdrle", 1, 16, 16, 0, 1, 0},
      {"rle rgb", "1.2.840.10008.1.2.5", "dcmdrle", 3, 8, 8, 0, 1, 0},
      {"rle 32-bit", "1.2.840.10008.1.2.5", "dcmdrle", 1, 32, 32, 0, 1, 0},
      {"lossless 8-bit sv1", "1.2.840.10008.1.2.4.70", "dcmdjpeg", 1, 8, 8, 0, 1, 0},
      {"lossless 8-bit sv4", "1.2.840.10008.1.2.4.57", "dcmdjpeg", 1, 8, 8, 0, 4, 0},
      {"lossless 8-bit sv7", "1.2.840.10008.1.2.4.57", "dcmdjpeg", 1, 8, 8, 0, 7, 0},
      {"lossless 12-bit sv1", "1.2.840.10008.1.2.4.70", "dcmdjpeg", 1, 16, 12, 0, 1, 0},
      {"lossless 16-bit sv1", "1.2.840.10008.1.2.4.70", "dcmdjpeg", 1, 16, 16, 0, 1, 0},
      {"lossless 16-bit sv6", "1.2.840.10008.1.2.4.57", "dcmdjpeg", 1, 16, 16, 0, 6, 0},
      {"lossless rgb", "1.2.840.10008.1.2.4.70", "dcmdjpeg +px", 3, 8, 8, 0, 1, 0},
      {"jpeg-ls 12-bit", "1.2.840.10008.1.2.4.80", "dcmdjpls", 1, 16, 12, 0, 1, 0},
      {"jpeg-ls rgb by plane", "1.2.840.10008.1.2.4.80", "dcmdjpls +px", 3, 8, 8, 1, 1, 0},
  };
  for (const Case& c : cases) {
    // Both sides are odd, so an 8-bit grey frame has 2257 bytes, an odd length.
    const int w = 61, h = 37;
    std::string frame = makeFrame(c, w, h);
    int32_t rc = -1;
    std::string coded = encode(c, w, h, frame, &rc);
    ASSERT_EQ(rc, 0) << c.what;
    qnzvtest::TempDir dir;
    qnzvtest::writeFile(dir / "frame.bin", coded);
    auto script = qnzvtest::sourceDir() / "imageio" / "tests" / "wrap_frames.py";
    int status = 0;
    // Rows come before columns in the script's arguments. Error output is folded into the log, so
    // the assertion below can show why wrapping failed.
    std::string cmd = "/usr/bin/python3 '" + script.string() + "' '" + (dir / "w.dcm").string() + "' " + c.ts + " " +
                      std::to_string(h) + " " + std::to_string(w) + " " + std::to_string(c.samples) + " " +
                      std::to_string(c.bits) + " " + std::to_string(c.stored) + " 0 " + std::to_string(c.planar) + " " +
                      (c.samples == 3 ? "RGB" : "MONOCHROME2") + " '" + (dir / "frame.bin").string() + "' 2>&1";
    std::string log = qnzvtest::runCommand(cmd, &status);
    ASSERT_EQ(status, 0) << c.what << ": " << log;
    DicomFrames ref = codectest::toolOutput(c.tool, dir / "w.dcm");
    ASSERT_TRUE(ref.ok) << c.what << ": the reference tool did not decode our frame";
    // The reference comes back interleaved; so must the source.
    std::string want = frame;
    // Sample 2 of pixel 1 moves from byte 2 * 2257 + 1 = 4515 to byte 5. The copy goes byte by
    // byte, which fits because the planar row has 8-bit samples.
    if (c.planar == 1) {
      size_t n = size_t(w) * h;
      for (size_t s = 0; s < 3; ++s)
        for (size_t p = 0; p < n; ++p) want[p * 3 + s] = frame[s * n + p];
    }
    EXPECT_LE(codectest::maxDifference(ref.frames[0], want, c.bits / 8), c.tolerance) << c.what;
    // A negative result would pass the upper limit above, so it is ruled out here. With a
    // tolerance of 0 the two checks together demand exactly 0.
    EXPECT_GE(codectest::maxDifference(ref.frames[0], want, c.bits / 8), 0) << c.what;
  }
}

}  // namespace
