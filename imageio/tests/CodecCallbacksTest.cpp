// The codec callbacks of processed Pixel Data values, called as the dataset library calls them: a
// dataset that describes the image, the stream, and the fragment's byte count and offset.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "BAstream.h"
#include "CodecFixtures.h"
#include "DCdataset.h"
#include "IFcodecCallbacks.h"
#include "IFjpegDriver.h"
#include "QnzvTest.h"

namespace {

using codectest::DicomFrames;
namespace fs = std::filesystem;

// Calls the codec callbacks through the dataset library's table and compares the frames they give
// with native files, with the output of dcmtk tools or with the pixels that were encoded. A
// Dataset supplies the image description and transfer syntax, and a FragmentFile supplies an open
// stream with the coded frame at a known offset. The fixture installs the callbacks before each
// test and resets them afterwards. A decoded frame is a block that must go back through the
// table's release entry.
struct Dataset {
  DCcontext* ctx = nullptr;
  // The transfer syntax is passed apart from the description, so a test can pair an image with a
  // syntax that does not match it. The high bit is derived from the stored bits: 12 stored bits
  // give 11.
  Dataset(const DicomFrames& d, const std::string& ts) {
    DCnewContext(&ctx);
    DCsetContext(ctx, 0x20010, ts.c_str(), 0);
    DCaddInt(ctx, 0x00280010, d.rows);
    DCaddInt(ctx, 0x00280011, d.cols);
    DCaddInt(ctx, 0x00280002, d.samples);
    DCaddInt(ctx, 0x00280100, d.bitsAllocated);
    DCaddInt(ctx, 0x00280101, d.bitsStored);
    DCaddInt(ctx, 0x00280102, d.bitsStored - 1);
    DCaddInt(ctx, 0x00280103, d.pixrep);
    // Planar configuration has a meaning only with more than one sample per pixel, so grey images
    // go without it.
    if (d.samples > 1) DCaddInt(ctx, 0x00280006, d.planar);
    DCaddText(ctx, 0x00280004, d.photometric.c_str());
  }
  ~Dataset() { DCdeleteContext(&ctx); }
  DCrecord* record() { return ctx; }
};

// A file holding the fragment after some other bytes; the stream stays open for the test.
struct FragmentFile {
  qnzvtest::TempDir dir;
  BAstream* stream = nullptr;
  // Must equal the number of filler bytes the constructor writes before the fragment.
  int64_t offset = 100;
  explicit FragmentFile(const std::string& fragment) {
    // The filler on both sides exposes a callback that ignores its arguments: reading from the
    // start of the file meets 0x55 bytes, and reading past the given length meets 0xFF bytes.
    qnzvtest::writeFile(dir / "f.bin", std::string(100, '\x55') + fragment + std::string(64, '\xFF'));
    stream = BAstreamOpenFile((dir / "f.bin").string().c_str(), "rb");
  }
  // The destructor body runs before the members are destroyed, so the stream is released while the
  // directory object still exists.
  ~FragmentFile() { BAstreamRelease(stream); }
};

// The interleaved reference in the dataset's planar configuration.
std::string laidOut(const DicomFrames& d, const std::string& interleaved) {
  if (d.samples == 1 || d.planar == 0) return interleaved;
  size_t n = size_t(d.rows) * d.cols, sb = codectest::sampleBytes(d.bitsAllocated), spp = d.samples;
  std::string out(interleaved.size(), '\0');
  // Sample s of pixel p moves from index p * spp + s to s * n + p. With two RGB pixels, the green
  // of the second goes from 1 * 3 + 1 = 4 to 1 * 2 + 1 = 3.
  for (size_t s = 0; s < spp; ++s)
    for (size_t p = 0; p < n; ++p) std::memcpy(&out[(s * n + p) * sb], &interleaved[(p * spp + s) * sb], sb);
  return out;
}

// The table is shared state, so each test installs its own entries and puts the table back, and no
// test depends on another having run.
class CodecCallbacks : public ::testing::Test {
 protected:
  void SetUp() override { IFinstallCodecCallbacks(); }
  void TearDown() override { DCresetCodecCallbacks(); }
};

TEST_F(CodecCallbacks, InstalledIntoTheTable) {
  const DCcodecCallbacks* t = DCcodecCallbackTable();
  EXPECT_EQ(t->decodeJpegLossy, IFdecodeJpegLossyFrame);
  EXPECT_EQ(t->decodeJpegLossless, IFdecodeJpegLosslessFrame);
  EXPECT_EQ(t->decodeRle, IFdecodeRleFrame);
  EXPECT_EQ(t->encodeJpegLossy, IFencodeJpegLossyFrame);
  EXPECT_EQ(t->encodeJpegLossless, IFencodeJpegLosslessFrame);
  EXPECT_EQ(t->encodeRle, IFencodeRleFrame);
  EXPECT_NE(t->readRaw, nullptr);  // the library's own entries stay
  EXPECT_NE(t->release, nullptr);
}

TEST_F(CodecCallbacks, FramesDecodeAsTheDatasetDescribesThem) {
  auto root = qnzvtest::testdataDir();
  QNZV_REQUIRE_TESTDATA(root);
  auto pyd = qnzvtest::pydicomDataDir();
  // Each case has one source of truth: the reference tool's output if a tool is named, otherwise
  // the native file. JPEG-LS files go through the JPEG entries too, CT1_JLSL through the lossless
  // one and NM1_JLSN through the lossy one.
  struct Case {
    fs::path file;
    fs::path ref;      // native reference, or empty: the reference tool's output
    const char* tool;  // reference tool
    int64_t tolerance;
    // A pointer to member, so the function is looked up in the live table when the case runs.
    DCframeReadFn DCcodecCallbacks::*entry;
  } cases[] = {
      {root / "wg04/CT1_RLE", root / "wg04/CT1_UNC", nullptr, 0, &DCcodecCallbacks::decodeRle},
      {root / "wg04/US1_RLE", {}, "dcmdrle", 0, &DCcodecCallbacks::decodeRle},
      {root / "multiframe/rgb_rle_2frame.dcm", {}, "dcmdrle", 0, &DCcodecCallbacks::decodeRle},
      {root / "wg04/CT1_JPLL", root / "wg04/CT1_UNC", nullptr, 0, &DCcodecCallbacks::decodeJpegLossless},
      {root / "wg04/MR1_JPLY", {}, "dcmdjpeg", 1, &DCcodecCallbacks::decodeJpegLossy},
      {root / "wg04/CT1_JLSL", root / "wg04/CT1_UNC", nullptr, 0, &DCcodecCallbacks::decodeJpegLossless},
      {root / "wg04/NM1_JLSN", root / "wg04/NM1_UNC", nullptr, 4, &DCcodecCallbacks::decodeJpegLossy},
      {root / "jpeg/baseline_ybr422.dcm", {}, "dcmdjpeg +px", 2, &DCcodecCallbacks::decodeJpegLossy},
      {root / "jpeg/lossless_sv1_rgb.dcm", {}, "dcmdjpeg +px", 0, &DCcodecCallbacks::decodeJpegLossless},
  };
  for (const auto& c : cases) {
    DicomFrames in = codectest::loadFrames(c.file);
    DicomFrames ref = c.tool ? codectest::toolOutput(c.tool, c.file) : codectest::loadFrames(c.ref);
    ASSERT_TRUE(in.ok && ref.ok) << c.file;
    // A colour frame is decoded twice from the same coded bytes, with only the described planar
    // configuration changed, so the callback has to arrange its output as the dataset says. For
    // one sample the two layouts are the same, so the second run is skipped.
    for (int planar : {0, 1}) {
      if (planar == 1 && in.samples == 1) continue;
      DicomFrames described = in;
      described.planar = planar;
      Dataset ds(described, in.ts);
      FragmentFile file(in.frames[0]);
      DCframeReadFn fn = DCcodecCallbackTable()->*c.entry;
      unsigned char* frame = fn(ds.record(), file.stream, 1, static_cast<int64_t>(in.frames[0].size()), file.offset);
      ASSERT_NE(frame, nullptr) << c.file << " planar " << planar;
      std::string got(reinterpret_cast<char*>(frame), static_cast<size_t>(DCframeSize(ds.record())));
      EXPECT_EQ(frame[got.size()], 0);  // the extra byte
      // The reference frames are interleaved and need the same rearranging before bytes can be
      // compared.
      std::string want = laidOut(described, ref.frames[0]);
      int bytes = codectest::sampleBytes(in.bitsAllocated);
      // Signed words need the signed comparison: -1 against 1 differs by 2, but as unsigned words
      // by 65534.
      int64_t diff = bytes == 2 && in.pixrep == 1 ? codectest::maxDifferenceSigned16(got, want)
                                                  : codectest::maxDifference(got, want, bytes);
      // A size mismatch is reported as -1, which would pass the tolerance check below, so it has
      // to be caught on its own.
      EXPECT_GE(diff, 0) << c.file;
      EXPECT_LE(diff, c.tolerance) << c.file << " planar " << planar;
      DCcodecCallbackTable()->release(frame);
    }
  }
  (void)pyd;
}

TEST_F(CodecCallbacks, RefusalsGiveNull) {
  auto root = qnzvtest::testdataDir();
  QNZV_REQUIRE_TESTDATA(root);
  DicomFrames in = codectest::loadFrames(root / "generated/jpeg_base_u8_mono.dcm");
  ASSERT_TRUE(in.ok);
  const DCcodecCallbacks* t = DCcodecCallbackTable();
  int64_t n = static_cast<int64_t>(in.frames[0].size());
  {
    // An 8-bit stream in a 16-bit image is widened to the image's words.
    DicomFrames wide = in;
    wide.bitsAllocated = 16;
    wide.bitsStored = 8;
    Dataset ds(wide, in.ts);
    FragmentFile f(in.frames[0]);
    unsigned char* frame = t->decodeJpegLossy(ds.record(), f.stream, 1, n, f.offset);
    ASSERT_NE(frame, nullptr);
    DicomFrames ref = codectest::toolOutput("dcmdjpeg", root / "generated/jpeg_base_u8_mono.dcm");
    ASSERT_TRUE(ref.ok);
    bool same = true;
    // The reference has one byte per pixel and the frame has two, so byte i must appear at 2 * i,
    // with a zero high byte after it.
    for (size_t i = 0; i < ref.frames[0].size() && same; ++i)
      same = frame[2 * i] == static_cast<uint8_t>(ref.frames[0][i]) && frame[2 * i + 1] == 0;
    EXPECT_TRUE(same);
    t->release(frame);
  }
  // Each case departs from the matching 512 x 512 description in one respect. The fragment itself
  // is stored at 100 every time; only the offset handed to the callback changes in the last case.
  // In the JPEG 2000 case the bytes are still good, so the refusal has to come from the dataset's
  // transfer syntax.
  struct Case {
    const char* what;
    int rows, cols;
    std::string ts;
    std::string fragment;
    int64_t offset;
  } cases[] = {
      {"another width", 512, 500, in.ts, in.frames[0], 100},
      {"more rows than the stream", 600, 512, in.ts, in.frames[0], 100},
      {"truncated", 512, 512, in.ts, in.frames[0].substr(0, in.frames[0].size() / 2), 100},
      {"JPEG 2000 syntax", 512, 512, "1.2.840.10008.1.2.4.90", in.frames[0], 100},
      {"offset past the end", 512, 512, in.ts, in.frames[0], int64_t{1} << 40},
  };
  for (const auto& c : cases) {
    DicomFrames d = in;
    d.rows = c.rows;
    d.cols = c.cols;
    Dataset ds(d, c.ts);
    FragmentFile f(c.fragment);
    EXPECT_EQ(t->decodeJpegLossy(ds.record(), f.stream, 1, static_cast<int64_t>(c.fragment.size()), c.offset), nullptr)
        << c.what;
  }
  Dataset ds(in, in.ts);
  // Missing arguments are refused with null as well: here the stream, below both the record and
  // the stream.
  EXPECT_EQ(t->decodeRle(ds.record(), nullptr, 1, 10, 0), nullptr);
  EXPECT_EQ(t->decodeJpegLossless(nullptr, nullptr, 1, 10, 0), nullptr);
}

TEST_F(CodecCallbacks, EncodedFramesDecodeBack) {
  qnzvtest::TempDir dir;
  struct Case {
    const char* ts;
    int samples, bits, stored, planar;
    // Zero demands an exact round trip, which also holds for the 1.2.840.10008.1.2.4.81 case
    // although it uses the lossy entries. Only the two DCT cases may differ, by up to 40 at 12
    // bits and 12 at 8 bits.
    int64_t tolerance;
    int marker;  // of the frame header written, 0 for RLE
    DCframeEncodeFn DCcodecCallbacks::*encode;
    DCframeReadFn DCcodecCallbacks::*decode;
  } cases[] = {
      {"1.2.840.10008.1.2.5", 1, 16, 12, 0, 0, 0, &DCcodecCallbacks::encodeRle, &DCcodecCallbacks::decodeRle},
      {"1.2.840.10008.1.2.5", 3, 8, 8, 0, 0, 0, &DCcodecCallbacks::encodeRle, &DCcodecCallbacks::decodeRle},
      {"1.2.840.10008.1.2.5", 3, 8, 8, 1, 0, 0, &DCcodecCallbacks::encodeRle, &DCcodecCallbacks::decodeRle},
      {"1.2.840.10008.1.2.4.70", 1, 16, 16, 0, 0, 0xC3, &DCcodecCallbacks::encodeJpegLossless, &DCcodecCallbacks::decodeJpegLossless},
      {"1.2.840.10008.1.2.4.70", 3, 8, 8, 1, 0, 0xC3, &DCcodecCallbacks::encodeJpegLossless, &DCcodecCallbacks::decodeJpegLossless},
      {"1.2.840.10008.1.2.4.80", 1, 16, 12, 0, 0, 0xF7, &DCcodecCallbacks::encodeJpegLossless, &DCcodecCallbacks::decodeJpegLossless},
      {"1.2.840.10008.1.2.4.81", 1, 8, 8, 0, 0, 0xF7, &DCcodecCallbacks::encodeJpegLossy, &DCcodecCallbacks::decodeJpegLossy},
      {"1.2.840.10008.1.2.4.51", 1, 16, 12, 0, 40, 0xC1, &DCcodecCallbacks::encodeJpegLossy, &DCcodecCallbacks::decodeJpegLossy},
      {"1.2.840.10008.1.2.4.50", 1, 8, 8, 0, 12, 0xC0, &DCcodecCallbacks::encodeJpegLossy, &DCcodecCallbacks::decodeJpegLossy},
  };
  for (const auto& c : cases) {
    DicomFrames d;
    d.rows = 40;
    // 51 is not a multiple of 8 (6 * 8 + 3), so the DCT cases also have to handle a partly filled
    // last block in each row.
    d.cols = 51;
    d.samples = c.samples;
    d.bitsAllocated = c.bits;
    d.bitsStored = c.stored;
    d.planar = c.planar;
    d.photometric = c.samples == 3 ? "RGB" : "MONOCHROME2";
    int sb = c.bits / 8;
    std::string frame(size_t(d.rows) * d.cols * c.samples * sb, '\0');
    for (size_t i = 0; i < frame.size() / sb; ++i) {
      // A ramp along 51 samples, shifted by 11 for each run and cut to the stored bits. Sample 52
      // gives 37 + 11 = 48; sample 10 gives 370, which wraps to 114 at 8 bits. In colour frames i
      // counts samples, not pixels.
      uint32_t v = static_cast<uint32_t>((i % 51) * 37 + (i / 51) * 11) & ((1u << c.stored) - 1);
      std::memcpy(&frame[i * sb], &v, sb);
    }
    Dataset ds(d, c.ts);
    DCsetJpegQuality(ds.ctx, 95);
    auto path = dir / "enc.bin";
    BAstream* out = BAstreamOpenFile(path.string().c_str(), "w+b");
    ASSERT_NE(out, nullptr);
    int rc = (DCcodecCallbackTable()->*c.encode)(ds.record(), reinterpret_cast<const unsigned char*>(frame.data()), out);
    ASSERT_EQ(rc, DC_OK) << c.ts;
    // The end position is taken before the stream is released. It must match the file's size and
    // later serves as the fragment length for the decoder.
    int64_t written = BAstreamTell(out);
    BAstreamRelease(out);
    std::string coded = qnzvtest::readFile(path);
    ASSERT_EQ(static_cast<int64_t>(coded.size()), written);
    // RLE data carries no JPEG frame header, so there is no marker to look for.
    if (c.marker) {
      IFcodecImage side;
      std::memset(&side, 0, sizeof side);
      IFsetCodecMemory(&side, reinterpret_cast<uint8_t*>(coded.data()), written, 0);
      IFjpegFrameInfo info;
      ASSERT_EQ(IFjpegPeekFrame(&side, &info), 0);
      EXPECT_EQ(info.marker, c.marker) << c.ts;
    }
    // The coded bytes were written from position 0 but are decoded from behind 100 filler bytes,
    // so the result must not depend on where they sit in a file.
    FragmentFile f(coded);
    unsigned char* back = (DCcodecCallbackTable()->*c.decode)(ds.record(), f.stream, 1, written, f.offset);
    ASSERT_NE(back, nullptr) << c.ts;
    std::string got(reinterpret_cast<char*>(back), frame.size());
    EXPECT_LE(codectest::maxDifference(got, frame, sb), c.tolerance) << c.ts << " planar " << c.planar;
    EXPECT_GE(codectest::maxDifference(got, frame, sb), 0);
    DCcodecCallbackTable()->release(back);
  }
  // Nothing to encode.
  DicomFrames empty;
  empty.samples = 1;
  empty.bitsAllocated = empty.bitsStored = 8;
  empty.photometric = "MONOCHROME2";
  Dataset ds(empty, "1.2.840.10008.1.2.5");
  BAstream* out = BAstreamOpenFile((dir / "e.bin").string().c_str(), "w+b");
  unsigned char one = 0;
  EXPECT_EQ(DCcodecCallbackTable()->encodeRle(ds.record(), &one, out), DC_CODEC_ERROR);
  EXPECT_EQ(DCcodecCallbackTable()->encodeJpegLossy(ds.record(), nullptr, out), DC_CODEC_ERROR);
  BAstreamRelease(out);
}

}  // namespace
