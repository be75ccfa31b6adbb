// The import record over raw pixel files: frame positions, truncation, unpacking and masking, colour
// layouts, syntax kinds, lifecycle and the line-tool geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "IFcodecBuffer.h"
#include "IFimageInfo.h"
#include "IFjpegDriver.h"
#include "ImportTestSupport.h"
#include "QnzvTest.h"

using imptest::RawImage;

namespace {

// Returns the path as a string because the callers pass its c_str() on to IFInitIMAGEINFO; keep
// the result in a variable for as long as the record needs it.
std::string writeRaw(qnzvtest::TempDir& tmp, const std::string& name, const std::vector<uint8_t>& bytes) {
  std::string p = (tmp / name).string();
  qnzvtest::writeFile(p, std::string(bytes.begin(), bytes.end()));
  return p;
}

// Reads the bytes as 16-bit words in the host's own order, so on a little-endian machine BC 0A
// gives 0x0ABC. The memcpy avoids an unaligned cast of the byte buffer, and an odd last byte is
// dropped by the division.
std::vector<uint16_t> words(const std::vector<uint8_t>& b) {
  std::vector<uint16_t> w(b.size() / 2);
  std::memcpy(w.data(), b.data(), w.size() * 2);
  return w;
}

}  // namespace

TEST(ImportInfo, FramesArePlacedByTheFrameSize) {
  qnzvtest::TempDir tmp;
  // Sixteen leading bytes, then four frames of 2 x 4 one-byte samples. Each byte holds its own
  // file position (the highest is 47, so nothing wraps), which lets a pixel value tell where it
  // was read from.
  std::vector<uint8_t> bytes(16 + 4 * 8);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
  std::string file = writeRaw(tmp, "four.raw", bytes);
  RawImage raw(2, 4, 8, 8, 7, 1, "MONOCHROME2", 4, 0, 0, 16);
  IMAGEINFO* info = IFInitIMAGEINFO(raw.image, file.c_str());
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->typeLetter, 'C');
  EXPECT_EQ(info->frameSize, 8);
  std::vector<uint8_t> buf(8);
  // Frames are counted from 1, so frame 3 starts two frames past the pixel offset: 16 + 2 * 8 =
  // 32. The smallest and largest values below, 32 and 39, are those of this frame and not of the
  // whole file.
  ASSERT_EQ(IFreadMultiFrames(info, 3, buf.data(), 0), 0);
  EXPECT_EQ(buf[0], 16 + 2 * 8);
  EXPECT_EQ(info->smallest, 32);
  EXPECT_EQ(info->largest, 39);
  // A frame number past the fourth and a missing buffer share one result code.
  EXPECT_EQ(IFreadMultiFrames(info, 5, buf.data(), 0), IF_BAD_FRAME);
  EXPECT_EQ(IFreadMultiFrames(info, 1, nullptr, 0), IF_BAD_FRAME);
  // Frame 1 was a good request a moment ago. With no frames in the record the answer is a read
  // error and not a bad frame number, so a caller can tell a useless record from a wrong request.
  info->frameCount = 0;
  EXPECT_EQ(IFreadMultiFrames(info, 1, buf.data(), 0), IF_READ_ERROR);
  IFcloseIMAGEINFO(info);
  // Closing twice and closing null must both be harmless. Closing does not release the record
  // itself: it is still passed to IFfreeIMAGEINFO afterwards.
  IFcloseIMAGEINFO(info);
  IFcloseIMAGEINFO(nullptr);
  IFfreeIMAGEINFO(info);
  IFfreeIMAGEINFO(nullptr);
}

TEST(ImportInfo, PartlyPresentFramesAreZeroCompleted) {
  qnzvtest::TempDir tmp;
  // The 10 x 10 frame needs 100 bytes. With 70 present the read succeeds and the last 30 become
  // zero; with 50 present it is an error and all 100 are zero, including those the file did hold.
  // The test does not fix where between 50 and 70 the limit lies.
  std::vector<uint8_t> seventy(70, 9), fifty(50, 9);
  RawImage raw(10, 10, 8, 8, 7, 1, "MONOCHROME2");
  for (auto [bytes, want] : {std::pair{&seventy, 0}, {&fifty, int{IF_READ_ERROR}}}) {
    std::string file = writeRaw(tmp, "part" + std::to_string(bytes->size()), *bytes);
    IMAGEINFO* info = IFInitIMAGEINFO(raw.image, file.c_str());
    ASSERT_NE(info, nullptr);
    // The fill value is neither 9 nor 0, so a byte the reader left untouched would be missing from
    // both counts below: 70 + 30 and 0 + 100 each account for the whole buffer.
    std::vector<uint8_t> buf(100, 0xEE);  // as if the previous frame were still there
    EXPECT_EQ(IFreadMultiFrames(info, 1, buf.data(), 0), want);
    size_t nines = static_cast<size_t>(std::count(buf.begin(), buf.end(), 9));
    EXPECT_EQ(nines, want == 0 ? 70u : 0u);
    EXPECT_EQ(std::count(buf.begin(), buf.end(), 0), want == 0 ? 30 : 100);
    IFfreeIMAGEINFO(info);
  }
}

TEST(ImportInfo, PackedTwelveBitsAndSignedMasking) {
  qnzvtest::TempDir tmp;
  // Two 12-bit samples in three bytes: 0xABC and 0x123.
  std::string packed = writeRaw(tmp, "p12.raw", {0xBC, 0x3A, 0x12});
  // Twelve bits allocated is what makes the samples packed. The first takes BC and the low half of
  // 3A, giving 0xABC; the second takes the high half of 3A as its lowest digit and 12 above it,
  // giving 0x123.
  RawImage p12(1, 2, 12, 12, 11, 1, "MONOCHROME2");
  IMAGEINFO* info = IFInitIMAGEINFO(p12.image, packed.c_str());
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->typeLetter, 'S');
  // Three packed bytes come out as two 16-bit words, so the buffer must be larger than the frame
  // in the file.
  std::vector<uint8_t> buf(4);
  ASSERT_EQ(IFreadMultiFrames(info, 1, buf.data(), 0), 0);
  EXPECT_EQ(words(buf)[0], 0xABC);
  EXPECT_EQ(words(buf)[1], 0x123);
  IFfreeIMAGEINFO(info);

  // Signed, 12 stored bits at high bit 11, with junk above them.
  std::string file = writeRaw(tmp, "s12.raw", {0xFF, 0xFF, 0x00, 0xF8, 0x05, 0x00});
  // The sign is bit 11, not bit 15. FFFF keeps FFF, which is -1; F800 keeps 800, only the sign
  // bit, which is -2048; 0005 stays 5. Whatever stands in bits 12 to 15 must be replaced by copies
  // of the sign.
  RawImage s12(1, 3, 16, 12, 11, 1, "MONOCHROME2", 1, 1);
  info = IFInitIMAGEINFO(s12.image, file.c_str());
  ASSERT_NE(info, nullptr);
  // The letter's case carries the sign: 's' here, 'S' for the unsigned 12-bit image above.
  EXPECT_EQ(info->typeLetter, 's');
  std::vector<uint8_t> sbuf(6);
  ASSERT_EQ(IFreadMultiFrames(info, 1, sbuf.data(), 0), 0);
  std::vector<int16_t> v(3);
  std::memcpy(v.data(), sbuf.data(), 6);
  EXPECT_EQ(v[0], -1);
  EXPECT_EQ(v[1], -2048);
  EXPECT_EQ(v[2], 5);
  // The limits are taken from the signed values. Read as unsigned, the word for -2048 would be
  // 63488 and would turn up as the largest.
  EXPECT_EQ(info->smallest, -2048);
  EXPECT_EQ(info->largest, 5);
  IFfreeIMAGEINFO(info);

  // Big-endian 16-bit samples are swapped; the shift of a high bit above the stored bits is taken.
  std::string be = writeRaw(tmp, "be.raw", {0x12, 0x30, 0x00, 0x10});
  // High bit 15 with 12 stored bits leaves four unused bits at the bottom. The bytes 12 30 are
  // first swapped into 0x1230, then shifted right by 15 - 11 = 4 to 0x123; likewise 00 10 becomes
  // 0x0010 and then 1. Shifting before swapping would mix the digits.
  RawImage bigEndian(1, 2, 16, 12, 15, 1, "MONOCHROME2", 1, 0, 0, 0, 4, "1.2.840.10008.1.2.2", "BIG_ENDIAN");
  info = IFInitIMAGEINFO(bigEndian.image, be.c_str());
  ASSERT_NE(info, nullptr);
  std::vector<uint8_t> bbuf(4);
  ASSERT_EQ(IFreadMultiFrames(info, 1, bbuf.data(), 0), 0);
  EXPECT_EQ(words(bbuf)[0], 0x123);
  EXPECT_EQ(words(bbuf)[1], 0x001);
  IFfreeIMAGEINFO(info);
}

TEST(ImportInfo, ColourLayoutsArriveAsBgr0) {
  qnzvtest::TempDir tmp;
  // Two pixels: (10, 20, 30) and (40, 50, 60), interleaved and by plane.
  std::string inter = writeRaw(tmp, "rgb.raw", {10, 20, 30, 40, 50, 60});
  std::string planar = writeRaw(tmp, "rgbp.raw", {10, 40, 20, 50, 30, 60});
  const std::vector<uint8_t> want = {30, 20, 10, 0, 60, 50, 40, 0};
  for (auto [file, pc] : {std::pair{inter, 0}, {planar, 1}}) {
    // Only the planar configuration differs between the two passes; both files must lead to the
    // same eight bytes.
    RawImage raw(1, 2, 8, 8, 7, 3, "RGB", 1, 0, pc);
    IMAGEINFO* info = IFInitIMAGEINFO(raw.image, file.c_str());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->typeLetter, 'L');
    // The fill shows that the fourth byte of each pixel is really written as zero and not just
    // left as it was.
    std::vector<uint8_t> buf(8, 0xEE);
    ASSERT_EQ(IFreadMultiFrames(info, 1, buf.data(), 0), 0);
    EXPECT_EQ(buf, want) << "planar " << pc;
    IFfreeIMAGEINFO(info);
  }
  // YBR_FULL: grey stays grey; saturated colours are clamped, not wrapped.
  std::string ybr = writeRaw(tmp, "ybr.raw", {128, 128, 128, 255, 255, 255});
  RawImage yraw(1, 2, 8, 8, 7, 3, "YBR_FULL");
  IMAGEINFO* info = IFInitIMAGEINFO(yraw.image, ybr.c_str());
  ASSERT_NE(info, nullptr);
  std::vector<uint8_t> buf(8);
  ASSERT_EQ(IFreadMultiFrames(info, 1, buf.data(), 0), 0);
  EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + 4), (std::vector<uint8_t>{128, 128, 128, 0}));
  // Unclamped, blue would be about 480 and red 255 + 1.402 * 127, about 433; cast to a byte they
  // would wrap to 224 and 177. Green stays within the range, so it is the one that checks the
  // coefficients and the rounding.
  EXPECT_EQ(buf[4], 255);  // blue: 255 + 1.772 * 127 clamps
  EXPECT_EQ(buf[6], 255);  // red
  EXPECT_EQ(buf[5], 121);  // green: 255 - 0.344136 * 127 - 0.714136 * 127 = 120.6, rounded
  IFfreeIMAGEINFO(info);
  // YBR_FULL_422: Y1 Y2 Cb Cr per pair, two thirds of the full size.
  std::string y422 = writeRaw(tmp, "y422.raw", {100, 200, 128, 128});
  RawImage r422(1, 2, 8, 8, 7, 3, "YBR_FULL_422");
  info = IFInitIMAGEINFO(r422.image, y422.c_str());
  ASSERT_NE(info, nullptr);
  // Two pixels share one Cb and one Cr: four bytes in place of six. The delivered frame is still
  // two pixels of four bytes, and with both chroma samples at the neutral 128 each pixel is simply
  // its own Y.
  EXPECT_EQ(info->frameSize, 4);
  ASSERT_EQ(IFreadMultiFrames(info, 1, buf.data(), 0), 0);
  EXPECT_EQ(buf, (std::vector<uint8_t>{100, 100, 100, 0, 200, 200, 200, 0}));
  IFfreeIMAGEINFO(info);
}

TEST(ImportInfo, SyntaxKindsAndFormats) {
  // Null and empty identifiers count as uncompressed, kind 0. Several syntaxes may share a kind,
  // such as .57 and .70 or .80 and .81. The last row ends in a letter and is no registered syntax,
  // yet it gets 24, the same as .90, and not 0.
  const struct { const char* uid; int kind; } rows[] = {
      {nullptr, 0}, {"", 0}, {"1.2.840.10008.1.2", 0}, {"1.2.840.10008.1.2.2", 0},
      {"1.2.840.10008.1.2.4.50", 3}, {"1.2.840.10008.1.2.4.51", 4}, {"1.2.840.10008.1.2.4.56", 9},
      {"1.2.840.10008.1.2.4.57", 20}, {"1.2.840.10008.1.2.4.70", 20}, {"1.2.840.10008.1.2.4.59", 12},
      {"1.2.840.10008.1.2.4.66", 19}, {"1.2.840.10008.1.2.5", 21}, {"1.2.999.7.41.1.4.1", 22},
      {"1.2.840.10008.1.2.4.80", 23}, {"1.2.840.10008.1.2.4.81", 23}, {"1.2.840.10008.1.2.4.90", 24},
      {"1.2.840.10008.1.2.1.99", 25}, {"1.2.840.10008.1.2.4.5x", 24}};
  for (const auto& r : rows) EXPECT_EQ(IFcompressionKind(r.uid), r.kind) << (r.uid ? r.uid : "null");
  EXPECT_EQ(IFimportFormat("DICOM"), 2);
  EXPECT_EQ(IFimportFormat("J_MOVIE"), 5);
  // The name must match exactly: one trailing blank gives the same answer as null.
  EXPECT_EQ(IFimportFormat("DICOM "), 10000);
  EXPECT_EQ(IFimportFormat(nullptr), 10000);
}

TEST(ImportInfo, RecordsThatCannotServe) {
  int status = 0;
  // The path does not matter for these refusals. Creating a record for a missing file succeeds
  // further down, so the null here comes from the description alone, in this case from zero rows.
  RawImage noRows(0, 4, 8, 8, 7, 1, "MONOCHROME2");
  EXPECT_EQ(IFInitIMAGEINFO(noRows.image, "/x", &status), nullptr);
  EXPECT_EQ(status, IF_READ_ERROR);
  // The bits of a 16-bit sample are numbered 0 to 15, so a high bit of 16 lies outside it.
  RawImage badHigh(4, 4, 16, 12, 16, 1, "MONOCHROME2");
  EXPECT_EQ(IFInitIMAGEINFO(badHigh.image, "/x", &status), nullptr);
  // A palette image without its LUT record.
  RawImage palette(4, 4, 8, 8, 7, 1, "PALETTE COLOR");
  // The status tells this case from the zero rows above, which gave the general read error.
  EXPECT_EQ(IFInitIMAGEINFO(palette.image, "/x", &status), nullptr);
  EXPECT_EQ(status, IF_BAD_PALETTE);
  // An unreadable file fails at the first read, with the buffer cleared.
  RawImage ok(2, 2, 8, 8, 7, 1, "");
  IMAGEINFO* info = IFInitIMAGEINFO(ok.image, "/nonexistent/file", &status);
  ASSERT_NE(info, nullptr);
  // The image was described with an empty photometric interpretation; the record takes it as
  // MONOCHROME2.
  EXPECT_STREQ(info->photometric, "MONOCHROME2");
  std::vector<uint8_t> buf(4, 7);
  EXPECT_EQ(IFreadMultiFrames(info, 1, buf.data(), 0), IF_CANNOT_OPEN);
  EXPECT_EQ(buf, std::vector<uint8_t>(4, 0));
  IFfreeIMAGEINFO(info);
}

TEST(ImportInfo, SegmentIntersection) {
  // The three results start at 9, a value that none of the expected answers has.
  double x = 9, y = 9, t = 9;
  // The first segment runs along the x axis from 0 to 10 and is crossed at x = 5; t is the
  // fraction of the first segment covered there, 5 / 10.
  EXPECT_EQ(SegmentIntersection(0, 0, 10, 0, 5, -1, 5, 1, &x, &y, &t), 1);
  EXPECT_DOUBLE_EQ(t, 0.5);
  EXPECT_DOUBLE_EQ(x, 5);
  EXPECT_DOUBLE_EQ(y, 0);
  // The second one is a whole line: it is met beyond its own ends.
  EXPECT_EQ(SegmentIntersection(0, 0, 10, 0, 2, 5, 2, 6, &x, &y, &t), 1);
  EXPECT_DOUBLE_EQ(x, 2);
  // The crossing at x = 12 would be at t = 1.2, past the end of the first segment. Only this
  // segment's ends limit the answer.
  EXPECT_EQ(SegmentIntersection(0, 0, 10, 0, 12, -1, 12, 1, &x, &y, &t), 0);
  // The call before left t at 0.2, so a zero here shows that a miss resets it.
  EXPECT_EQ(t, 0);
  // Parallel lines have no single crossing and count as a miss.
  EXPECT_EQ(SegmentIntersection(0, 0, 10, 0, 0, 1, 10, 1, &x, &y, &t), 0);
}

namespace {

// Appends one DICOM item: the group FFFE, the element and a 32-bit length, all low byte first,
// then the value. An empty 0xE000 item is FE FF 00 E0 00 00 00 00. Nothing is padded here, so a
// caller that needs an even length must pass an even value.
void item(std::vector<uint8_t>& out, uint16_t element, const std::vector<uint8_t>& value) {
  uint32_t n = static_cast<uint32_t>(value.size());
  const uint8_t h[8] = {0xFE, 0xFF, static_cast<uint8_t>(element), static_cast<uint8_t>(element >> 8),
                        static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16),
                        static_cast<uint8_t>(n >> 24)};
  out.insert(out.end(), h, h + 8);
  out.insert(out.end(), value.begin(), value.end());
}

// One RLE frame of four 8-bit samples: a one-segment header and a literal run, padded to even.
std::vector<uint8_t> rleFrame(uint8_t first) {
  // The RLE header is sixteen 32-bit little-endian numbers. The first is the count of segments,
  // here 1, and the second is the offset of the first segment, 64, directly behind the header.
  std::vector<uint8_t> f(64, 0);
  f[0] = 1;
  f[4] = 64;
  // The control byte 3 announces 3 + 1 = 4 literal bytes. With the closing zero the frame is 64 +
  // 6 = 70 bytes long.
  for (uint8_t b : {uint8_t{3}, first, uint8_t(first + 1), uint8_t(first + 2), uint8_t(first + 3), uint8_t{0}})
    f.push_back(b);
  return f;
}

}  // namespace

TEST(ImportInfo, EncapsulatedFramesWithoutAnOffsetTable) {
  qnzvtest::TempDir tmp;
  // Three frames after an empty offset table.
  std::vector<uint8_t> bytes(16, 'x');
  // An offset table item of length zero must be present but says nothing, so the frame positions
  // have to be found by walking the items.
  item(bytes, 0xE000, {});
  for (uint8_t f : {10, 20, 30}) item(bytes, 0xE000, rleFrame(f));
  item(bytes, 0xE0DD, {});
  std::string three = writeRaw(tmp, "three.rle", bytes);
  // The stated length of 1000 is more than the file holds: from offset 16 there are 8 + 3 * 78 + 8
  // = 250 bytes. The frames must be read all the same.
  RawImage raw(2, 2, 8, 8, 7, 1, "MONOCHROME2", 3, 0, 0, 16, 1000, "1.2.840.10008.1.2.5");
  IMAGEINFO* info = IFInitIMAGEINFO(raw.image, three.c_str());
  ASSERT_NE(info, nullptr);
  std::vector<uint8_t> buf(4);
  // Going backwards asks for the last frame first, so the reader cannot lean on having passed
  // frames 1 and 2 in earlier calls.
  for (int n = 3; n >= 1; --n) {
    ASSERT_EQ(IFreadMultiFrames(info, n, buf.data(), 0), 0) << n;
    EXPECT_EQ(buf, (std::vector<uint8_t>{uint8_t(n * 10), uint8_t(n * 10 + 1), uint8_t(n * 10 + 2), uint8_t(n * 10 + 3)}));
  }
  // The record now holds a table of its own with one entry per frame, although the one in the file
  // was empty.
  ASSERT_NE(info->offsetTable, nullptr);
  EXPECT_EQ(info->offsetTable->count, 3);
  IFfreeIMAGEINFO(info);

  // One frame split over two fragments, behind an offset table item of 8 bytes.
  std::vector<uint8_t> split(16, 'y');
  // The table's eight bytes must not be taken for a fragment of the frame.
  item(split, 0xE000, std::vector<uint8_t>(8, 0));
  auto frame = rleFrame(50);
  // The cut at 40 falls inside the 64-byte RLE header, so neither fragment can be decoded alone:
  // they have to be joined first. Both parts, 40 and 30 bytes, are even.
  item(split, 0xE000, std::vector<uint8_t>(frame.begin(), frame.begin() + 40));
  item(split, 0xE000, std::vector<uint8_t>(frame.begin() + 40, frame.end()));
  item(split, 0xE0DD, {});
  std::string one = writeRaw(tmp, "split.rle", split);
  RawImage single(2, 2, 8, 8, 7, 1, "MONOCHROME2", 1, 0, 0, 16, 1000, "1.2.840.10008.1.2.5");
  info = IFInitIMAGEINFO(single.image, one.c_str());
  ASSERT_NE(info, nullptr);
  ASSERT_EQ(IFreadMultiFrames(info, 1, buf.data(), 0), 0);
  EXPECT_EQ(buf, (std::vector<uint8_t>{50, 51, 52, 53}));
  IFfreeIMAGEINFO(info);

  // A pixel offset that does not lead to an item.
  RawImage wrong(2, 2, 8, 8, 7, 1, "MONOCHROME2", 1, 0, 0, 3, 1000, "1.2.840.10008.1.2.5");
  // Offset 3 lies among the filler bytes, where no item tag stands. The read fails and the record
  // must not keep the file open afterwards.
  info = IFInitIMAGEINFO(wrong.image, one.c_str());
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(IFreadMultiFrames(info, 1, buf.data(), 0), IF_IMPORT_FAILED);
  EXPECT_EQ(info->stream, nullptr);
  IFfreeIMAGEINFO(info);

  // The refused private syntax.
  RawImage refused(2, 2, 8, 8, 7, 1, "MONOCHROME2", 1, 0, 0, 16, 1000, "1.2.999.7.41.1.4.1");
  // The file and the offset are those that were read well above, so the error comes from the
  // syntax alone.
  info = IFInitIMAGEINFO(refused.image, one.c_str());
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(IFreadMultiFrames(info, 1, buf.data(), 0), IF_READ_ERROR);
  IFfreeIMAGEINFO(info);
}


namespace {

// An 8-bit grey 16x16 JPEG baseline stream of a gradient starting at `base`.
std::vector<uint8_t> jpegFrame(int base) {
  std::vector<uint8_t> px(256);
  // Values grow by 4 per column and 1 per row. The largest is base + 60 + 15, so a base of up to
  // 180 fits into a byte, and the top left pixel is the base itself.
  for (int i = 0; i < 256; ++i) px[static_cast<size_t>(i)] = static_cast<uint8_t>(base + (i % 16) * 4 + (i / 16));
  IFcodecBuffer b;
  IFinitCodecBuffer(&b);
  IFcodecImage& s = b.source;
  s.width = s.height = 16;
  s.byteOrder = 1234;
  s.samplesPerPixel = 1;
  s.bitsAllocated = s.bitsStored = 8;
  s.highBit = 7;
  s.pixelRepresentation = 0;
  s.compression = IF_UNCOMPRESSED;
  s.photometric = IF_PHOTO_MONOCHROME2;
  s.planarConfiguration = 0;
  IFsetCodecMemory(&s, px.data(), 256, 0);
  b.destination.ioKind = IF_IO_MEMORY;
  b.destination.quality = 95;
  EXPECT_EQ(IFencodeJpeg8(&b), 0);
  // The position after encoding is the number of bytes written; the stream has to be copied before
  // the buffer that holds it is freed.
  std::vector<uint8_t> out(b.destination.data, b.destination.data + b.destination.position);
  // The pixels belong to the vector above, so the source lets go of them before the whole buffer
  // is freed.
  IFresetCodecIO(&b.source);
  IFfreeCodecBuffer(&b);
  return out;
}

}  // namespace

TEST(ImportInfo, JpegFramesOfSeveralFragmentsWithoutATable) {
  qnzvtest::TempDir tmp;
  auto a = jpegFrame(10), b = jpegFrame(100);
  std::vector<uint8_t> whole(16, 'x'), split(16, 'x');
  item(whole, 0xE000, {});
  item(split, 0xE000, {});
  for (const auto* f : {&a, &b}) {
    item(whole, 0xE000, *f);
    // Fragments need an even length, so the cut is rounded down to an even number: for a stream of
    // 335 bytes, 167 becomes 166, and the remaining 169 are padded to 170.
    size_t half = f->size() / 2 & ~size_t{1};
    item(split, 0xE000, std::vector<uint8_t>(f->begin(), f->begin() + static_cast<long>(half)));
    std::vector<uint8_t> rest(f->begin() + static_cast<long>(half), f->end());
    if (rest.size() % 2) rest.push_back(0);
    item(split, 0xE000, rest);
  }
  item(whole, 0xE0DD, {});
  item(split, 0xE0DD, {});
  std::string wholeFile = writeRaw(tmp, "whole.jpg.dcm", whole), splitFile = writeRaw(tmp, "split.jpg.dcm", split);
  RawImage one(16, 16, 8, 8, 7, 1, "MONOCHROME2", 2, 0, 0, 16, 100000, "1.2.840.10008.1.2.4.50");
  IMAGEINFO* w = IFInitIMAGEINFO(one.image, wholeFile.c_str());
  // Both records are made from the same image description; only the file differs. In the split
  // file four fragments stand for two frames, so fragments cannot be counted as frames and the
  // second one begins at the third fragment.
  IMAGEINFO* s = IFInitIMAGEINFO(one.image, splitFile.c_str());
  ASSERT_NE(w, nullptr);
  ASSERT_NE(s, nullptr);
  for (int n = 1; n <= 2; ++n) {
    // The buffers start with different contents, so two reads that wrote nothing could not compare
    // equal.
    std::vector<uint8_t> fw(256), fs(256, 1);
    ASSERT_EQ(IFreadMultiFrames(w, n, fw.data(), 0), 0);
    ASSERT_EQ(IFreadMultiFrames(s, n, fs.data(), 0), 0);
    EXPECT_EQ(fw, fs) << n;
    // The coding is lossy, hence the margin of 3. The bases 10 and 100 are far enough apart to
    // show that the right frame was delivered.
    EXPECT_NEAR(fw[0], n == 1 ? 10 : 100, 3);
  }
  IFfreeIMAGEINFO(w);
  IFfreeIMAGEINFO(s);
}
