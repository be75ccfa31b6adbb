// JPEG and JPEG-LS frames of real files decode to their references; broken streams fail cleanly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "BAstream.h"
#include "CodecFixtures.h"
#include "IFcodecPlugin.h"
#include "IFjpegDriver.h"
#include "QnzvTest.h"

namespace {

using codectest::Buffer;
using codectest::DicomFrames;
namespace fs = std::filesystem;

const char* kLossless14 = "1.2.840.10008.1.2.4.57";
const char* kLosslessSv1 = "1.2.840.10008.1.2.4.70";
const char* kJlsLossless = "1.2.840.10008.1.2.4.80";
const char* kJlsNear = "1.2.840.10008.1.2.4.81";

// Decodes one frame the way the callbacks choose: by transfer syntax.
int32_t decodeBySyntax(Buffer& b, const std::string& ts) {
  // The syntax is a std::string, so these comparisons are by text and not by pointer. Whatever is
  // neither JPEG-LS nor lossless goes to the lossy chooser.
  if (ts == kJlsLossless || ts == kJlsNear) return IFdecodeJls(&b.b);
  if (ts == kLossless14 || ts == kLosslessSv1) return IFdecodeJpegLossless(&b.b);
  return IFdecodeJpeg(&b.b);
}

// Decodes every frame and compares with the reference within `tolerance`.
void expectWithin(const fs::path& file, const DicomFrames& ref, int64_t tolerance, const std::string& what) {
  DicomFrames in = codectest::loadFrames(file);
  // A failed ASSERT leaves only this helper, so the loops that call it go on with the next file;
  // the name in the message tells which one it was.
  ASSERT_TRUE(in.ok) << what << ": cannot read " << file;
  ASSERT_TRUE(ref.ok) << what << ": no reference";
  ASSERT_EQ(in.frameCount, ref.frameCount) << what;
  int bytes = codectest::sampleBytes(ref.bitsAllocated);
  for (int f = 0; f < in.frameCount; ++f) {
    // Each frame gets a buffer of its own, so nothing decoded before can be mistaken for this
    // frame's output.
    Buffer b(in, in.frames[f]);
    ASSERT_EQ(decodeBySyntax(b, in.ts), 0) << what << " frame " << f;
    const IFcodecImage& d = b.b.destination;
    EXPECT_EQ(d.width, in.cols) << what;
    EXPECT_EQ(d.height, in.rows) << what;
    EXPECT_EQ(d.samplesPerPixel, in.samples) << what;
    EXPECT_EQ(d.compression, IF_UNCOMPRESSED) << what;
    // Three-sample frames have to arrive as RGB, whatever colour model the stream used.
    if (in.samples == 3) {
      EXPECT_EQ(d.photometric, IF_PHOTO_RGB) << what;
    }
    std::string got = b.pixels();
    // The sizes are compared first so that the difference below runs over two equally long
    // strings.
    ASSERT_EQ(got.size(), ref.frames[f].size()) << what << " frame " << f;
    // Signed samples need their own comparison: read as unsigned, -1 and 0 are 65535 and 0, a
    // difference far beyond any tolerance, although they are neighbours.
    int64_t diff = bytes == 2 && in.pixrep == 1 ? codectest::maxDifferenceSigned16(got, ref.frames[f])
                                                : codectest::maxDifference(got, ref.frames[f], bytes);
    EXPECT_LE(diff, tolerance) << what << " frame " << f;
  }
}

fs::path testdata(const std::string& rel) { return qnzvtest::testdataDir() / rel; }

TEST(JpegFiles, Wg04LosslessEqualTheUncompressedReference) {
  QNZV_REQUIRE_TESTDATA(qnzvtest::testdataDir());
  // Each file is compared with its uncompressed twin, not with another decoder's output. The
  // lossless ones must match exactly; the two JLSN files may differ by up to 4.
  struct Case {
    const char* file;
    const char* ref;
    int64_t tolerance;
  } cases[] = {
      {"wg04/CT1_JPLL", "wg04/CT1_UNC", 0}, {"wg04/MR1_JPLL", "wg04/MR1_UNC", 0},
      {"wg04/NM1_JPLL", "wg04/NM1_UNC", 0}, {"wg04/CT1_JLSL", "wg04/CT1_UNC", 0},
      {"wg04/NM1_JLSL", "wg04/NM1_UNC", 0}, {"wg04/CT1_JLSN", "wg04/CT1_UNC", 4},
      {"wg04/NM1_JLSN", "wg04/NM1_UNC", 4},
  };
  for (const auto& c : cases) expectWithin(testdata(c.file), codectest::loadFrames(testdata(c.ref)), c.tolerance, c.file);
}

TEST(JpegFiles, LossyFilesWithinOneOfTheReferenceTool) {
  QNZV_REQUIRE_TESTDATA(qnzvtest::testdataDir());
  // The reference is the tool's decoding of the same stream, not the original image, so what the
  // compression lost does not count. The tolerance of 1 only covers rounding that differs between
  // decoders.
  for (const char* f : {"wg04/MR1_JPLY", "wg04/NM1_JPLY", "generated/jpeg_ext12_mr.dcm", "generated/jpeg_base_u8_mono.dcm",
                        "jpeg/baseline_mono8.dcm"})
    expectWithin(testdata(f), codectest::toolOutput("dcmdjpeg", testdata(f)), 1, f);
}

TEST(JpegFiles, ColourFilesWithinTwoOfTheReferenceTool) {
  QNZV_REQUIRE_TESTDATA(qnzvtest::testdataDir());
  // Colour adds a conversion to RGB and its rounding, hence 2 and not 1. The +px option asks for
  // colour by pixel, so that the samples of both sides stand in the same order.
  for (const char* f : {"jpeg/baseline_odd_3x3.dcm", "jpeg/baseline_rgb_no_transform.dcm", "jpeg/baseline_us_ybr422.dcm",
                        "jpeg/baseline_ybr422.dcm", "jpeg/baseline_ybr_full.dcm", "jpeg/extended_ybr_8bit_SeQuirk.dcm",
                        "multiframe/jpeg_2frames_fragments.dcm", "multiframe/us_jpeg_34frames.dcm"})
    expectWithin(testdata(f), codectest::toolOutput("dcmdjpeg +px", testdata(f)), 2, f);
}

TEST(JpegFiles, LosslessProcess14EqualsTheReferenceTool) {
  QNZV_REQUIRE_TESTDATA(qnzvtest::testdataDir());
  // The list covers several predictors and 8-bit, 16-bit and colour frames. Lossless coding leaves
  // nothing to round, so the tolerance is 0.
  for (const char* f : {"jpeg/lossless_p14_pred7_u16_12.dcm", "jpeg/lossless_sv1_rgb.dcm", "jpeg/lossless_sv1_u16_16.dcm",
                        "jpeg/lossless_sv1_u8.dcm", "generated/jpeg_p14_sv2_u8.dcm", "generated/jpeg_p14_sv4_mr16.dcm",
                        "malformed/bad_sequence.dcm"})
    expectWithin(testdata(f), codectest::toolOutput("dcmdjpeg +px", testdata(f)), 0, f);
}

TEST(JpegFiles, JpegLsFiles) {
  QNZV_REQUIRE_TESTDATA(qnzvtest::testdataDir());
  expectWithin(testdata("generated/jls8_lossless_mono.dcm"), codectest::toolOutput("dcmdjpls", testdata("generated/jls8_lossless_mono.dcm")), 0,
               "jls8_lossless_mono");
  expectWithin(testdata("generated/jls8_lossless_rgb.dcm"), codectest::toolOutput("dcmdjpls +px", testdata("generated/jls8_lossless_rgb.dcm")), 0,
               "jls8_lossless_rgb");
  // This file is near-lossless, yet the tolerance is 0: both sides decode the same stream, and
  // JPEG-LS fixes the reconstructed values exactly.
  expectWithin(testdata("generated/jls8_near2_mono.dcm"), codectest::toolOutput("dcmdjpls", testdata("generated/jls8_near2_mono.dcm")), 0,
               "jls8_near2_mono");
  // From here on the reference is the uncompressed image itself, so the whole path from the
  // original samples and back is checked.
  expectWithin(testdata("multiframe/emri_small_10f_jls.dcm"), codectest::loadFrames(testdata("multiframe/emri_small_10f.dcm")), 0,
               "emri_small_10f_jls");
  expectWithin(testdata("tsyntax/MR_small_jls_lossless.dcm"), codectest::loadFrames(testdata("tsyntax/MR_small_expl_le.dcm")), 0,
               "MR_small_jls_lossless");
}

TEST(JpegFiles, PydicomFiles) {
  // One file stands for the whole set: when it is there, the others are expected as well.
  auto lossy = qnzvtest::pydicomFile("JPEG-lossy.dcm");
  QNZV_REQUIRE_TESTDATA(lossy);
  for (const char* name : {"JPEG-lossy.dcm", "JPGExtended.dcm"})
    expectWithin(qnzvtest::pydicomFile(name), codectest::toolOutput("dcmdjpeg", qnzvtest::pydicomFile(name)), 1, name);
  // dcmtk cannot parse this one's header (an implicit dataset labelled explicit): gdcm is the reference.
  expectWithin(qnzvtest::pydicomFile("SC_rgb_jpeg.dcm"), codectest::toolOutput("gdcmconv --raw", qnzvtest::pydicomFile("SC_rgb_jpeg.dcm")), 2,
               "SC_rgb_jpeg.dcm");
  for (const char* name : {"SC_rgb_jpeg_dcmtk.dcm", "SC_rgb_jpeg_app14_dcmd.dcm",
                           "SC_rgb_jpeg_lossy_gdcm.dcm", "SC_rgb_small_odd_jpeg.dcm", "SC_rgb_jpeg_gdcm.dcm",
                           "SC_jpeg_no_color_transform.dcm", "SC_jpeg_no_color_transform_2.dcm"})
    expectWithin(qnzvtest::pydicomFile(name), codectest::toolOutput("dcmdjpeg +px", qnzvtest::pydicomFile(name)), 2, name);
  expectWithin(qnzvtest::pydicomFile("MR_small_jpeg_ls_lossless.dcm"), codectest::loadFrames(qnzvtest::pydicomFile("MR_small.dcm")), 0,
               "MR_small_jpeg_ls_lossless");
}

TEST(JpegFiles, NoColourTransformFilesAreNotConvertedTwice) {
  auto p = qnzvtest::pydicomFile("SC_jpeg_no_color_transform.dcm");
  QNZV_REQUIRE_TESTDATA(p);
  // The stream holds R, G, B: decoded as such, a pure red stays red, nothing like its YCbCr reading.
  DicomFrames in = codectest::loadFrames(p);
  DicomFrames ref = codectest::toolOutput("dcmdjpeg +px", p);
  ASSERT_TRUE(in.ok && ref.ok);
  Buffer b(in, in.frames[0]);
  ASSERT_EQ(IFdecodeJpeg(&b.b), 0);
  EXPECT_EQ(b.b.destination.photometric, IF_PHOTO_RGB);
  // A second conversion could not hide within 2: pure red 255, 0, 0 taken for YCbCr would come out
  // near 76, 255, 28.
  EXPECT_LE(codectest::maxDifference(b.pixels(), ref.frames[0], 1), 2);
}

// --- choosing the driver ---------------------------------------------------------------------------

TEST(JpegChoosers, FrameHeaderWinsOverTheDescription) {
  QNZV_REQUIRE_TESTDATA(qnzvtest::testdataDir());
  DicomFrames in = codectest::loadFrames(testdata("generated/jpeg_base_u8_mono.dcm"));
  ASSERT_TRUE(in.ok);
  IFjpegFrameInfo f;
  {
    Buffer b(in, in.frames[0]);
    ASSERT_EQ(IFjpegPeekFrame(&b.b.source, &f), 0);
    EXPECT_EQ(f.precision, 8);
    EXPECT_EQ(f.width, 512);
    // Peeking must leave the source where it was, since the decoder has to start from the first
    // byte afterwards.
    EXPECT_EQ(b.b.source.position, 0);
  }
  // A header claiming 16 bits with 12 stored: the 8-bit frame still goes to the 8-bit driver.
  DicomFrames wrong = in;
  wrong.bitsAllocated = 16;
  wrong.bitsStored = 12;
  // The description says 16 bits while the bytes are the same 8-bit frame. The result below has 8
  // bits allocated, so the output follows the stream's own header.
  Buffer b(wrong, in.frames[0]);
  ASSERT_EQ(IFdecodeJpeg(&b.b), 0);
  EXPECT_EQ(b.b.destination.bitsAllocated, 8);
  // The lossless chooser hands a lossy frame to the lossy driver, and the lossy one a lossless frame on.
  Buffer c(in, in.frames[0]);
  EXPECT_EQ(IFdecodeJpegLossless(&c.b), 0);
  // The way back: a lossless frame of 16 bits given to the lossy chooser must keep its full depth.
  DicomFrames ll = codectest::loadFrames(testdata("jpeg/lossless_sv1_u16_16.dcm"));
  Buffer d(ll, ll.frames[0]);
  ASSERT_EQ(IFdecodeJpeg(&d.b), 0);
  EXPECT_EQ(d.b.destination.bitsAllocated, 16);
  EXPECT_EQ(d.b.destination.bitsStored, 16);
  // JPEG-LS through either chooser.
  DicomFrames jls = codectest::loadFrames(testdata("wg04/NM1_JLSL"));
  // The third family. The lossless chooser has to recognise a JPEG-LS stream from its bytes, as
  // its caller did not pick the JPEG-LS decoder.
  Buffer e(jls, jls.frames[0]);
  EXPECT_EQ(IFdecodeJpegLossless(&e.b), 0);
}

TEST(JpegChoosers, DescriptionRulesWithoutAFrameHeader) {
  // Bytes that hold no frame header: the choice falls back on the description.
  std::string junk(64, '\x11');
  // Where the description suits a driver, that driver meets the junk and fails with 4; where it
  // suits none, the answer is 2. Fourteen stored bits are too many for the lossy side but fine for
  // the lossless one, and 32 allocated bits suit neither.
  struct Case {
    int bitsAllocated, bitsStored;
    int32_t lossy, lossless;
  } cases[] = {
      {8, 8, 4, 4}, {16, 12, 4, 4}, {16, 14, 2, 4}, {32, 16, 2, 2},
  };
  for (const auto& c : cases) {
    DicomFrames d;
    d.rows = d.cols = 4;
    d.samples = 1;
    d.bitsAllocated = c.bitsAllocated;
    d.bitsStored = c.bitsStored;
    d.encapsulated = true;
    Buffer a(d, junk);
    EXPECT_EQ(IFdecodeJpeg(&a.b), c.lossy) << c.bitsAllocated << "/" << c.bitsStored;
    Buffer b(d, junk);
    EXPECT_EQ(IFdecodeJpegLossless(&b.b), c.lossless) << c.bitsAllocated << "/" << c.bitsStored;
    EXPECT_EQ(b.b.destination.data, nullptr);
  }
  // A null buffer and a buffer without source data give the same code, in the choosers and in the
  // drivers called directly.
  EXPECT_EQ(IFdecodeJpeg(nullptr), 3);
  EXPECT_EQ(IFdecodeJpegLossless(nullptr), 3);
  // A source with nothing attached.
  IFcodecBuffer none;
  IFinitCodecBuffer(&none);
  EXPECT_EQ(IFdecodeJpeg8(&none), 3);
  EXPECT_EQ(IFdecodeJls(&none), 3);
}

// --- broken streams --------------------------------------------------------------------------------

TEST(JpegBroken, TruncatedAndCorruptStreamsFailAndFreeTheirBuffer) {
  QNZV_REQUIRE_TESTDATA(qnzvtest::testdataDir());
  struct Case {
    const char* file;
  } cases[] = {{"generated/jpeg_base_u8_mono.dcm"}, {"wg04/MR1_JPLY"}, {"wg04/CT1_JPLL"},
               {"jpeg/lossless_sv1_u8.dcm"}, {"jpeg/baseline_ybr422.dcm"}, {"wg04/CT1_JLSL"}};
  for (const auto& c : cases) {
    DicomFrames in = codectest::loadFrames(testdata(c.file));
    ASSERT_TRUE(in.ok) << c.file;
    const std::string& full = in.frames[0];
    // Cut in the headers, just after the scan header, and in the middle of the entropy data.
    size_t sos = full.find("\xFF\xDA");
    // Streams in which no scan marker is found are cut at a fixed place instead, so that the third
    // cut still has a meaning.
    if (sos == std::string::npos) sos = 100;
    // A scan header takes 10 bytes with its marker for one component and 14 for three, so sos + 14
    // is at or just behind its end. The first cut leaves only the start marker; the last one loses
    // the end marker and a little of the data.
    for (size_t cut : {size_t{2}, size_t{20}, sos + 14, full.size() / 2, full.size() - 40}) {
      Buffer b(in, full.substr(0, cut));
      int32_t rc = decodeBySyntax(b, in.ts);
      // JPEG-LS without its end marker is refused before the library sees it.
      bool jls = in.ts == kJlsLossless || in.ts == kJlsNear;
      EXPECT_EQ(rc, jls ? 6 : 4) << c.file << " cut at " << cut;
      // The driver has already released what it allocated, so after a failure the caller has
      // nothing to free.
      EXPECT_EQ(b.b.destination.data, nullptr) << c.file << " cut at " << cut;
    }
  }
}

TEST(JpegBroken, CorruptHuffmanTableIsACodecError) {
  QNZV_REQUIRE_TESTDATA(qnzvtest::testdataDir());
  for (const char* file : {"generated/jpeg_base_u8_mono.dcm", "wg04/MR1_JPLL", "wg04/MR1_JPLY"}) {
    DicomFrames in = codectest::loadFrames(testdata(file));
    ASSERT_TRUE(in.ok);
    std::string s = in.frames[0];
    // The sixteen code counts start 5 bytes after the marker's first byte: 2 for the marker, 2 for
    // the length, 1 for the table's class and number. A count of 127 codes of length 1 is
    // impossible, as only two such codes exist.
    size_t dht = s.find("\xFF\xC4");
    ASSERT_NE(dht, std::string::npos);
    // Code counts that sum to more codes than the table's bit lengths allow.
    for (int i = 0; i < 16; ++i) s[dht + 5 + i] = '\x7F';
    Buffer b(in, s);
    EXPECT_EQ(decodeBySyntax(b, in.ts), 4) << file;
    EXPECT_EQ(b.b.destination.data, nullptr);
  }
}

TEST(JpegBroken, KnownBadLosslessStreamFailsCleanly) {
  QNZV_REQUIRE_TESTDATA(qnzvtest::testdataDir());
  DicomFrames in = codectest::loadFrames(testdata("malformed/jpeg_lossless_bad.dcm"));
  ASSERT_TRUE(in.ok);
  Buffer b(in, in.frames[0]);
  int32_t rc = IFdecodeJpegLossless(&b.b);
  // Either outcome is accepted, but not anything between: success must bring the full 512 x 512
  // frame of two-byte samples, equal to the reference, and failure must be code 4 with no buffer
  // left behind.
  if (rc == 0) {
    // The library reads it with warnings: a whole frame, never more, as the reference tool reads it.
    EXPECT_EQ(b.b.destination.size, int64_t{512} * 512 * 2);
    DicomFrames ref = codectest::toolOutput("dcmdjpeg", testdata("malformed/jpeg_lossless_bad.dcm"));
    ASSERT_TRUE(ref.ok);
    EXPECT_TRUE(b.pixels() == ref.frames[0]);
  } else {
    EXPECT_EQ(rc, 4);
    EXPECT_EQ(b.b.destination.data, nullptr);
  }
}

TEST(JpegBroken, FrameLargerThanTheLentRoomIsRefused) {
  QNZV_REQUIRE_TESTDATA(qnzvtest::testdataDir());
  for (const char* file : {"generated/jpeg_base_u8_mono.dcm", "wg04/CT1_JPLL", "wg04/MR1_JPLY", "wg04/CT1_JLSL"}) {
    DicomFrames in = codectest::loadFrames(testdata(file));
    ASSERT_TRUE(in.ok);
    // The first factor is widened so that the whole product is computed in 64 bits.
    int64_t frame = int64_t{in.rows} * in.cols * in.samples * codectest::sampleBytes(in.bitsAllocated);
    // The two sides of the limit: one byte too few must be refused, the exact size must be enough.
    for (int64_t room : {frame - 1, frame}) {
      Buffer b(in, in.frames[0]);
      std::string lent(static_cast<size_t>(room), '\0');
      IFsetCodecMemory(&b.b.destination, reinterpret_cast<uint8_t*>(lent.data()), room, 0);
      int32_t rc = decodeBySyntax(b, in.ts);
      EXPECT_EQ(rc, room < frame ? 3 : 0) << file << " room " << room;
      // Lent memory stays the caller's: even after a refusal the driver neither replaces the
      // pointer nor clears it.
      EXPECT_EQ(b.b.destination.data, reinterpret_cast<uint8_t*>(lent.data()));
      // The string was declared after the buffer and is destroyed before it, so the buffer must
      // let go of the memory here or it would be left with a dangling pointer.
      IFresetCodecIO(&b.b.destination);
    }
  }
}

TEST(JpegBroken, TwelveBitColourAndStreamSources) {
  QNZV_REQUIRE_TESTDATA(qnzvtest::testdataDir());
  // A 12-bit lossy frame read through a stream of known size, with other bytes after it.
  DicomFrames in = codectest::loadFrames(testdata("wg04/MR1_JPLY"));
  ASSERT_TRUE(in.ok);
  qnzvtest::TempDir dir;
  // Four bytes before the frame and 300 after it show that decoding starts at the stream's current
  // position and stays within the stated size.
  qnzvtest::writeFile(dir / "s.bin", "head" + in.frames[0] + std::string(300, '\xFF'));
  BAstream* s = BAstreamOpenFile((dir / "s.bin").string().c_str(), "rb");
  ASSERT_NE(s, nullptr);
  BAstreamSeek(s, 4, 0);
  Buffer b(in, "");
  // The helper attached an empty string as the source; that is taken off before the stream is put
  // in its place.
  IFresetCodecIO(&b.b.source);
  IFsetCodecStream(&b.b.source, s);
  // A stream does not tell where the frame ends, so the size has to be set by hand after attaching
  // it.
  b.b.source.size = static_cast<int64_t>(in.frames[0].size());
  ASSERT_EQ(IFdecodeJpeg(&b.b), 0);
  EXPECT_EQ(b.b.destination.bitsAllocated, 16);
  EXPECT_EQ(b.b.destination.bitsStored, 12);
  EXPECT_EQ(b.b.destination.highBit, 11);
  Buffer m(in, in.frames[0]);
  ASSERT_EQ(IFdecodeJpeg(&m.b), 0);
  // The way the bytes were supplied, by stream or from memory, must not change a single pixel.
  EXPECT_TRUE(m.pixels() == b.pixels());
  IFfreeCodecBuffer(&b.b);  // closes the stream
  // The buffer has just been freed by hand; starting it afresh leaves the helper's own cleanup
  // with nothing to release a second time.
  IFinitCodecBuffer(&b.b);

  // A 12-bit lossy colour frame: the 12-bit driver takes one component only.
  IFcodecBuffer enc;
  IFinitCodecBuffer(&enc);
  std::string rgb(16 * 16 * 3 * 2, '\0');
  // Only the low byte of each sample is written, with even values from 0 to 126, so every sample
  // stays well within 12 bits.
  for (size_t i = 0; i < rgb.size(); i += 2) rgb[i] = static_cast<char>(i & 0x7F);
  enc.source.width = enc.source.height = 16;
  enc.source.samplesPerPixel = 3;
  enc.source.bitsAllocated = 16;
  enc.source.bitsStored = 12;
  enc.source.photometric = IF_PHOTO_RGB;
  enc.source.planarConfiguration = 0;
  IFsetCodecMemory(&enc.source, reinterpret_cast<uint8_t*>(rgb.data()), static_cast<int64_t>(rgb.size()), 0);
  // No room is lent here: the encoder provides its own, and the data pointer and position are read
  // from the destination afterwards.
  IFsetCodecMemory(&enc.destination, nullptr, 0, 0);
  enc.destination.quality = 90;
  ASSERT_EQ(IFencodeJpeg12(&enc), 0);
  DicomFrames d;
  d.rows = d.cols = 16;
  d.samples = 3;
  d.bitsAllocated = 16;
  d.bitsStored = 12;
  d.photometric = "YBR_FULL_422";
  d.encapsulated = true;
  Buffer c(d, std::string(reinterpret_cast<char*>(enc.destination.data), static_cast<size_t>(enc.destination.position)));
  // Code 1 differs from the 4 of a broken stream: the frame itself is sound, it is just of a kind
  // that is not taken.
  EXPECT_EQ(IFdecodeJpeg(&c.b), 1);
  EXPECT_EQ(c.b.destination.data, nullptr);
  IFresetCodecIO(&enc.source);
  IFfreeCodecBuffer(&enc);
}

TEST(JpegPlugins, TablesAndHelpers) {
  const IFcodecPlugin* p8 = IFgetJpeg8();
  const IFcodecPlugin* p12 = IFgetJpeg12();
  const IFcodecPlugin* l8 = IFgetJpegLs8();
  const IFcodecPlugin* l16 = IFgetJpegLs16();
  ASSERT_TRUE(p8 && p12 && l8 && l16);
  // Asking again returns the same table, so plugins may be compared by pointer.
  EXPECT_EQ(p8, IFgetJpeg8());
  EXPECT_STREQ(p8->name, "jpeg8");
  EXPECT_STREQ(l16->name, "jpegls16");
  // The operations each table carries.
  EXPECT_TRUE(p8->readScanlines8 && !p8->readScanlines16 && !p8->setPrecision && !p8->setSimpleLossless);
  // Each table is told apart by what it leaves null as much as by what it fills. The scanline
  // reader follows the sample size, the call for simple lossless coding is found only in the two
  // lossless tables, and setting the precision is missing from both 8-bit ones.
  EXPECT_TRUE(p12->readScanlines16 && !p12->readScanlines8 && p12->setPrecision && p12->setOutputSampleSize &&
              !p12->setSimpleLossless);
  EXPECT_TRUE(l8->readScanlines8 && l8->setSimpleLossless && !l8->setPrecision);
  EXPECT_TRUE(l16->readScanlines16 && l16->setSimpleLossless && l16->setPrecision);

  int32_t expect[] = {0, 1, 1, 1, 2, 0, 0, 4, 3, 3, 3, 0};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(IFphotometricToJpegColorSpace(i), expect[i]) << i;
  // A value below the table's range gets the same answer as an unknown one, 0, and must not index
  // anything.
  EXPECT_EQ(IFphotometricToJpegColorSpace(-1), 0);

  // Two pixels in three planes, (1, 2), (10, 20) and (100, 200), become 1, 10, 100, 2, 20, 200.
  uint8_t planes[6] = {1, 2, 10, 20, 100, 200};
  uint8_t out[6];
  ASSERT_EQ(IFplanarToInterleaved(planes, out, 2, 1), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 6), std::string("\x01\x0A\x64\x02\x14\xC8", 6));
  // With two-byte samples the bytes of a sample must move together: the samples 1 to 6 come out as
  // 1, 3, 5, 2, 4, 6.
  uint8_t planes16[12] = {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0};
  uint8_t out16[12];
  ASSERT_EQ(IFplanarToInterleavedSamples(planes16, out16, 2, 1, 2), 0);
  // The length is given explicitly since the expected bytes contain zeros, at which a plain C
  // string would end.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out16), 12), std::string("\x01\0\x03\0\x05\0\x02\0\x04\0\x06\0", 12));
}

}  // namespace
