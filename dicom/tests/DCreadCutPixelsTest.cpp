// Files cut short: native Pixel Data that runs past the end still reads (its frames are laid out by
// the declared length), while every other value that runs past the end is refused.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "DCreadTestUtil.h"
#include "DCsyntax.h"

using dctest::Ctx;
using dctest::ex;
using dctest::le16;
using dctest::le32;

namespace {

// Rows x columns 8-bit grey samples, `frames` frames declared, Pixel Data of `declared` bytes
// holding the first `present` bytes of the ramp 0, 1, 2 ...
std::string nativeFile(const char* syntax, int rows, int columns, int frames, uint32_t declared,
                       size_t present) {
  std::string ds =
      ex(0x00280002, "US", le16(1)) + ex(0x00280004, "CS", "MONOCHROME2 ") +
      ex(0x00280008, "IS", std::to_string(frames) + (std::to_string(frames).size() & 1 ? " " : "")) +
      ex(0x00280010, "US", le16(rows)) + ex(0x00280011, "US", le16(columns)) + ex(0x00280100, "US", le16(8)) +
      ex(0x00280101, "US", le16(8)) + ex(0x00280102, "US", le16(7)) + ex(0x00280103, "US", le16(0));
  std::string pixels;
  for (size_t i = 0; i < present; ++i) pixels += static_cast<char>(i & 0xFF);
  return dctest::part10(syntax, ds + ex(0x7FE00010, "OB", pixels, declared));
}

}  // namespace

TEST(DCreadCutPixels, NativePixelDataRunningPastTheEndKeepsItsLayout) {
  struct Case {
    int frames;
    uint32_t declared;
    size_t present;
    int values;  // frame values: the frames that begin before the end
  } const cases[] = {
      {1, 16, 10, 1},  // one frame, partly there
      {4, 64, 40, 3},  // frame 3 partly there, frame 4 not at all
      {4, 64, 48, 3},  // the cut falls between frames
      {4, 64, 0, 0},   // nothing after the element header
      {4, 64, 64, 4},  // complete
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frames << " frames, " << c.present << " of " << c.declared);
    Ctx ctx;
    ASSERT_EQ(
        dctest::readBytes(ctx.c, nativeFile("1.2.840.10008.1.2.1", 4, 4, c.frames, c.declared, c.present)),
        DC_OK);
    DCelement* px = DCfindElement(ctx.r(), nullptr, 0x7FE00010, 0);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(px->length, c.declared);
    ASSERT_EQ(DCframeCount(ctx.c), c.values);
    // Whole frames read as they are; a frame the file does not hold completely is refused, never
    // read past the end.
    for (int k = 1; k <= c.values; ++k) {
      unsigned char* bytes = nullptr;
      int64_t size = 0;
      const bool whole = static_cast<size_t>(k) * 16 <= c.present;
      ASSERT_EQ(DCreadFrameBytes(ctx.c, k, &bytes, &size) == DC_OK, whole) << "frame " << k;
      if (!whole) continue;
      ASSERT_EQ(size, 16);
      for (int i = 0; i < 16; ++i) EXPECT_EQ(bytes[i], (k - 1) * 16 + i);
      DCfree(bytes);
    }
  }
}

TEST(DCreadCutPixels, OtherValuesRunningPastTheEndAreRefused) {
  Ctx ctx;
  // An element before Pixel Data that announces more than is left.
  std::string cutHeader = dctest::part10("1.2.840.10008.1.2.1",
                                         ex(0x00080060, "CS", "MR") + ex(0x00100010, "PN", "Doe^John", 40));
  EXPECT_EQ(dctest::readBytes(ctx.c, cutHeader), DC_BAD_LENGTH);
  EXPECT_STREQ(DCgetText(ctx.r(), 0x00080060), "MR");

  // Pixel Data of a defined length in an encapsulated syntax is not a native frame layout.
  Ctx jpeg;
  EXPECT_EQ(dctest::readBytes(jpeg.c, nativeFile("1.2.840.10008.1.2.4.70", 4, 4, 1, 16, 10)), DC_BAD_LENGTH);
  EXPECT_EQ(DCframeCount(jpeg.c), 0);

  // Pixel Data inside a sequence item is an ordinary value.
  std::string pixels = ex(0x7FE00010, "OB", std::string(6, '\0'), 64);
  std::string seq =
      ex(0x00880200, "SQ", "", 0xFFFFFFFF) + le16(0xFFFE) + le16(0xE000) + le32(0xFFFFFFFF) + pixels;
  Ctx nested;
  EXPECT_NE(dctest::readBytes(nested.c, dctest::part10("1.2.840.10008.1.2.1", seq)), DC_OK);
}

TEST(DCreadCutPixels, RealFilesCutShort) {
  auto ct = qnzvtest::pydicomFile("CT_small.dcm");
  auto rle = qnzvtest::pydicomFile("MR_small_RLE.dcm");
  QNZV_REQUIRE_TESTDATA(ct);
  QNZV_REQUIRE_TESTDATA(rle);
  qnzvtest::TempDir tmp;
  const std::string ctBytes = qnzvtest::readFile(ct);
  const std::string rleBytes = qnzvtest::readFile(rle);

  // CT_small without its last 3000 bytes: the header is whole, the only frame mostly there.
  qnzvtest::writeFile(tmp / "ct_cut.dcm", ctBytes.substr(0, ctBytes.size() - 3000));
  Ctx cut;
  ASSERT_EQ(dctest::readPath(cut.c, tmp / "ct_cut.dcm"), DC_OK);
  EXPECT_EQ(DCgetInt(cut.r(), 0x00280010), 128);
  DCelement* px = DCfindElement(cut.r(), nullptr, 0x7FE00010, 0);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(px->length, 32768);
  EXPECT_EQ(DCframeCount(cut.c), 1);

  // Cut inside the header, before Pixel Data: the elements read so far stay, the read fails.
  Ctx whole;
  ASSERT_EQ(dctest::readPath(whole.c, ct), DC_OK);
  DCelement* name = DCfindElement(whole.r(), nullptr, 0x00100010, 0);
  ASSERT_NE(name, nullptr);
  qnzvtest::writeFile(tmp / "ct_head.dcm", ctBytes.substr(0, static_cast<size_t>(name->fileOffset) + 10));
  Ctx head;
  EXPECT_EQ(dctest::readPath(head.c, tmp / "ct_head.dcm"), DC_BAD_LENGTH);
  EXPECT_STREQ(DCgetText(head.r(), 0x00080060), "CT");
  EXPECT_EQ(DCframeCount(head.c), 0);

  // An encapsulated file cut inside its fragment.
  qnzvtest::writeFile(tmp / "rle_cut.dcm", rleBytes.substr(0, rleBytes.size() - 1000));
  Ctx rleCut;
  EXPECT_EQ(dctest::readPath(rleCut.c, tmp / "rle_cut.dcm"), DC_BAD_LENGTH);
  EXPECT_EQ(DCframeCount(rleCut.c), 0);
}
