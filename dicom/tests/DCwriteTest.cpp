// The writer: element encodings, meta group, sequences, byte order, Pixel Data, values left in the
// file, safe file replacement, and round trips checked with the reference tools.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "DCreadTestUtil.h"
#include "DCsyntax.h"
#include "DCwrite.h"

using dctest::Ctx;
using dctest::ex;
using dctest::le16;
using dctest::le32;
namespace fs = std::filesystem;

namespace {

// Writes the context into a memory file and returns the bytes.
std::string written(DCcontext* c, int* status = nullptr) {
  qnzvtest::TempDir dir;
  fs::path p = dir / "out.dcm";
  // The bytes go through a real file in a temporary folder and are read back once the stream is
  // released.
  BAstream* s = BAstreamOpenFile(p.string().c_str(), "w+b");
  // The stream the dataset was read from stays attached: its values may still read from it.
  BAstream* kept = c->stream;
  c->stream = s;
  int st = DCwriteStream(c);
  if (status) *status = st;
  // Put back before the release, so that the context never refers to the stream released next.
  c->stream = kept;
  BAstreamRelease(s);
  return qnzvtest::readFile(p);
}

// With 0 as the third argument, the output starts directly with the elements.
// MissingMetaAndUnwritableVr passes 1 there and gets DC_TAG_ABSENT when no meta group exists.
void setBare(DCcontext* c) { DCsetContext(c, 9, 0, 0); }

size_t count(const std::string& hay, const std::string& needle) {
  size_t n = 0;
  for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
  return n;
}

// The order of a directory listing is unspecified, so callers count the entries or sort them.
// Folders are listed too.
std::vector<fs::path> entries(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path());
  return out;
}

}  // namespace

TEST(DCwrite, TextAndNumberEncodings) {
  Ctx c;
  setBare(c.c);
  DCaddText(c.r(), 0x00080008, "AB");
  // A second text for the same tag is added as a further value and does not replace the first.
  DCaddText(c.r(), 0x00080008, "CDEF");
  DCaddText(c.r(), 0x00080018, "1.2.3");
  DCaddInt(c.r(), 0x00280010, 512);
  DCaddInt(c.r(), 0x00200013, 12);  // IS from an integer
  DCaddDouble(c.r(), 0x00181050, 0.5);  // DS from a double
  int st = 0;
  std::string out = written(c.c, &st);
  ASSERT_EQ(st, DC_OK);
  // "AB\CDEF" has 7 characters and gets a blank as its pad; with the 8-byte header that makes 16
  // bytes.
  EXPECT_EQ(out.substr(0, 16), ex(0x00080008, "CS", "AB\\CDEF "));
  // UIDs are padded with a NUL, unlike the other texts, which get a blank.
  EXPECT_NE(out.find(ex(0x00080018, "UI", std::string("1.2.3") + '\0')), std::string::npos);
  EXPECT_NE(out.find(ex(0x00181050, "DS", "0.5 ")), std::string::npos);
  EXPECT_NE(out.find(ex(0x00200013, "IS", "12")), std::string::npos);
  // The number is stored in two bytes as the tag's VR US demands, while the integer given for an
  // IS tag above comes out as the text "12".
  EXPECT_NE(out.find(ex(0x00280010, "US", le16(512))), std::string::npos);
}

TEST(DCwrite, SequencesBecomeUndefinedLength) {
  Ctx c;
  // The item is read with a stated length and no delimiter, so the delimiters expected below can
  // only come from the writer.
  std::string items = dctest::item(ex(0x00081150, "UI", "1.2.3.4"), false);
  ASSERT_EQ(dctest::readBytes(c.c, ex(0x00081140, "SQ", items) + ex(0x00100010, "PN", "A^B ")), DC_OK);
  setBare(c.c);
  std::string out = written(c.c);
  // The same content with undefined lengths, both delimiters and an even-length UID; 0xFFFFFFFF
  // replaces the size that ex would fill in.
  std::string want =
      ex(0x00081140, "SQ", dctest::item(ex(0x00081150, "UI", std::string("1.2.3.4") + '\0')) + dctest::seqEnd(), 0xFFFFFFFF);
  // Only the start is compared, because the patient name follows the sequence.
  EXPECT_EQ(out.substr(0, want.size()), want);
  // Items and sequences built without their delimiters are closed all the same.
  Ctx b;
  setBare(b.c);
  DCelement* sq = DCnewElement(b.r(), 0x0008, 0x1140);
  DCelement* it = DCnewItem(sq);
  DCaddText(it, 0x00081150, "1.2.3.4");
  // Here the sequence is the only element, so the whole output must equal want.
  EXPECT_EQ(written(b.c), want);
}

TEST(DCwrite, BigEndianSwapsAllButTheMetaGroup) {
  Ctx c;
  DCaddText(c.r(), 0x00080016, "1.2.840.10008.5.1.4.1.1.7");
  DCaddText(c.r(), 0x00080018, "1.2.3");
  // The two bytes differ on purpose: 0x0102 is 01 02 in big endian and 02 01 in little endian.
  DCaddInt(c.r(), 0x00280010, 0x0102);
  // The syntax has to be set before DCsetFileMeta, which takes the context's byte order from it.
  DCaddText(c.r(), 0x00020010, "1.2.840.10008.1.2.2");
  ASSERT_EQ(DCsetFileMeta(c.c), DC_OK);
  EXPECT_EQ(c.c->byteOrder, DC_BYTE_ORDER_BIG);
  int st = 0;
  std::string out = written(c.c, &st);
  ASSERT_EQ(st, DC_OK);
  EXPECT_EQ(out.substr(128, 4), "DICM");
  // Offset 132 follows the preamble and "DICM". The tag 0002,0000 is stored low byte first here,
  // although the dataset is big endian.
  EXPECT_EQ(out.substr(132, 6), std::string("\x02\x00\x00\x00UL", 6));
  // Tag, VR, length 2 and value, ten bytes in big endian; the size is given because the literal
  // contains NULs.
  EXPECT_NE(out.find(std::string("\x00\x28\x00\x10US\x00\x02\x01\x02", 10)), std::string::npos);
  // And back.
  Ctx r;
  ASSERT_EQ(dctest::readBytes(r.c, out), DC_OK);
  EXPECT_EQ(DCgetInt(r.r(), 0x00280010), 0x0102);
}

TEST(DCwrite, FileMetaFromTheDataset) {
  Ctx c;
  DCaddText(c.r(), 0x00080016, "1.2.840.10008.5.1.4.1.1.7");
  DCaddText(c.r(), 0x00080018, "1.2.3.4.5");
  DCaddText(c.r(), 0x00100010, "A^B");
  ASSERT_EQ(DCsetFileMeta(c.c), DC_OK);
  int st = 0;
  std::string out = written(c.c, &st);
  ASSERT_EQ(st, DC_OK);
  Ctx r;
  ASSERT_EQ(dctest::readBytes(r.c, out), DC_OK);
  // The class and instance UIDs in the meta group are taken from 0008,0016 and 0008,0018 of the
  // dataset.
  EXPECT_STREQ(DCgetText(r.r(), 0x00020002), "1.2.840.10008.5.1.4.1.1.7");
  EXPECT_STREQ(DCgetText(r.r(), 0x00020003), "1.2.3.4.5");
  EXPECT_STREQ(DCgetText(r.r(), 0x00020012), "1.2.999.7.41.1.3.2.1.1");
  EXPECT_STREQ(DCgetText(r.r(), 0x00020013), "QnDCMclient1.0");
  // No syntax was set, so the writer chose explicit VR little endian.
  EXPECT_STREQ(DCgetText(r.r(), 0x00020010), "1.2.840.10008.1.2.1");
  DCelement* version = DCfindElement(r.r(), nullptr, 0x00020001, 0);
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(std::string(DCnextValue(version, nullptr)->data, 2), std::string("\0\1", 2));
  // The group length counts the meta elements after it; the other groups get theirs.
  DCelement* first = DCfindElement(r.r(), nullptr, 0x00080000, 0);
  ASSERT_NE(first, nullptr);
  // Two elements are counted: 8 + 26 bytes for the class UID with its pad and 8 + 10 for the
  // instance UID, 52 in all.
  EXPECT_EQ(DCgetInt(r.r(), 0x00080000), 52);
  // The meta group runs from offset 144, after 132 bytes of preamble and "DICM" and the 12 of the
  // group length element, up to the first element of group 0008.
  EXPECT_EQ(DCgetInt(r.r(), 0x00020000), first->fileOffset - (132 + 12));
}

// A dataset read without a meta group is written back in its own syntax, implicit VR here, byte
// for byte: no preamble and no group lengths are added.
TEST(DCwrite, BareDatasetStartsWithItsFirstElement) {
  Ctx c;
  ASSERT_EQ(dctest::readBytes(c.c, dctest::im(0x00080060, "MR") + dctest::im(0x00100010, "A^B ")), DC_OK);
  std::string out = written(c.c);
  EXPECT_EQ(out, dctest::im(0x00080060, "MR") + dctest::im(0x00100010, "A^B "));
}

TEST(DCwrite, MissingMetaAndUnwritableVr) {
  {
    Ctx c;
    // The same context as setBare, except for the 1 that asks for a meta group; none was made, so
    // the write must report it.
    DCsetContext(c.c, 9, 1, 0);
    DCaddText(c.r(), 0x00100010, "A");
    int st = 0;
    written(c.c, &st);
    EXPECT_EQ(st, DC_TAG_ABSENT);
  }
  {
    Ctx c;
    setBare(c.c);
    DCelement* e = DCnewElement(c.r(), 0x0028, 0x1101);
    // This VR stands for "US or SS". A file needs one of the two, so the writer stops with a
    // status instead of choosing.
    e->vr = DC_VR_USSS;
    int st = 0;
    written(c.c, &st);
    EXPECT_EQ(st, DC_UNWRITABLE_VR);
  }
}

namespace {

// Counts the calls of fakeEncode, to show that each frame is encoded once.
int g_encoded = 0;
// Stands in for an encoder: its output is the first three bytes of the frame, so the fragments can
// be told apart by eye.
int fakeEncode(DCrecord*, const unsigned char* frame, BAstream* target) {
  ++g_encoded;
  // Three bytes: the fragment gets its pad.
  return BAstreamWrite(target, frame, 1, 3) == 3 ? DC_OK : DC_WRITE_ERROR;
}

// One sample per pixel, 2 x 2 pixels and 8 bits make 4 bytes a frame, so the 12 letters split into
// "abcd", "efgh" and "ijkl".
std::string nativeThreeFrames() {
  std::string pixels;
  for (int i = 0; i < 12; ++i) pixels += static_cast<char>('a' + i);
  return ex(0x00080016, "UI", std::string("1.2.840.10008.5.1.4.1.1.7") + '\0') + ex(0x00080018, "UI", "1.2.3.4") +
         ex(0x00280002, "US", le16(1)) + ex(0x00280008, "IS", "3 ") + ex(0x00280010, "US", le16(2)) +
         ex(0x00280011, "US", le16(2)) + ex(0x00280100, "US", le16(8)) + ex(0x7FE00010, "OB", pixels);
}

}  // namespace

TEST(DCwrite, NativeFramesReencodedAsFragments) {
  qnzvtest::TempDir dir;
  qnzvtest::writeFile(dir / "in.dcm", dctest::part10("1.2.840.10008.1.2.1", nativeThreeFrames()));
  Ctx c;
  ASSERT_EQ(dctest::readPath(c.c, dir / "in.dcm"), DC_OK);
  DCelement* ts = DCfindElement(c.r(), nullptr, 0x00020010, 0);
  DCclearValues(ts);
  // The old syntax was cleared first, because adding a text would otherwise give the element a
  // second value. RLE is encapsulated, so the native frames have to be encoded.
  DCelementAddText(ts, "1.2.840.10008.1.2.5");
  ASSERT_EQ(DCsetFileMeta(c.c), DC_OK);
  // Without an encoder the request fails with a status, and so does the write.
  EXPECT_EQ(DCpreparePixelData(c.r(), 0, 0), DC_CODEC_ERROR);
  int st = 0;
  written(c.c, &st);
  EXPECT_EQ(st, DC_CODEC_ERROR);
  DCcodecCallbacks t{};
  // Only the RLE encoder is set; the other callbacks stay null.
  t.encodeRle = fakeEncode;
  DCinstallCodecCallbacks(&t);
  ASSERT_EQ(DCpreparePixelData(c.r(), 0, 0), DC_OK);
  // Reset after the preparation, so that only calls made during the write are counted.
  g_encoded = 0;
  std::string out = written(c.c, &st);
  // Removed before the next assertion, which would leave the test on failure and keep the fake
  // encoder installed for later tests.
  DCresetCodecCallbacks();
  ASSERT_EQ(st, DC_OK);
  EXPECT_EQ(g_encoded, 3);
  std::string item = le16(0xFFFE) + le16(0xE000);
  // An empty offset table item comes first, then one item a frame: three encoded bytes and a NUL,
  // so each length is 4. The delimiter closes the element.
  std::string want = std::string("\xE0\x7F\x10\x00OB\0\0", 8) + le32(0xFFFFFFFF) + item + le32(0) + item + le32(4) + "abc" +
                     '\0' + item + le32(4) + "efg" + '\0' + item + le32(4) + "ijk" + '\0' + dctest::seqEnd();
  // Pixel Data is the last element, so comparing the end of the file is enough.
  EXPECT_EQ(out.substr(out.size() - want.size()), want);
}

// Values left in the file are copied from it when the dataset is written.
TEST(DCwrite, LargeValueIsCopiedFromTheFile) {
  qnzvtest::TempDir dir;
  // One byte above the threshold, so that the reader leaves the value in the file.
  int64_t n = DC_DEFERRED_THRESHOLD + 1;
  std::string value(static_cast<size_t>(n), '\0');
  // The pattern changes from byte to byte, so a copy that starts at the wrong place is noticed.
  for (int64_t i = 0; i < n; ++i) value[static_cast<size_t>(i)] = static_cast<char>(i * 13 + 1);
  std::string ds = ex(0x00080016, "UI", std::string("1.2.840.10008.5.1.4.1.1.7") + '\0') + ex(0x00080018, "UI", "1.2.3.4") +
                   ex(0x00091010, "OB", value);
  qnzvtest::writeFile(dir / "in.dcm", dctest::part10("1.2.840.10008.1.2.1", ds));
  Ctx c;
  ASSERT_EQ(dctest::readPath(c.c, dir / "in.dcm"), DC_OK);
  // Makes sure the value really is deferred; if it were in memory, the copy from the file would go
  // untested.
  ASSERT_EQ(DCnextValue(DCfindElement(c.r(), nullptr, 0x00091010, 0), nullptr)->kind, DC_KIND_DEFERRED);
  ASSERT_EQ(DCsetFileMeta(c.c), DC_OK);
  ASSERT_EQ(DCwriteFileTo(c.c, (dir / "out.dcm").string().c_str()), DC_OK);
  Ctx r;
  ASSERT_EQ(dctest::readPath(r.c, dir / "out.dcm"), DC_OK);
  DCelement* e = DCfindElement(r.r(), nullptr, 0x00091010, 0);
  ASSERT_NE(e, nullptr);
  // The value read back is above the threshold as well, so its bytes have to be loaded before they
  // are compared.
  ASSERT_EQ(DCloadDeferredValues(e, nullptr), DC_OK);
  DCvalue* v = DCnextValue(e, nullptr);
  ASSERT_EQ(v->length, n + 1);  // with its pad byte
  EXPECT_EQ(std::string(v->data, static_cast<size_t>(n)), value);
}

TEST(DCwrite, FailedWritesLeaveNothingBehind) {
  qnzvtest::TempDir dir;
  // A folder without write permission (root ignores it: skip then).
  fs::path ro = dir / "ro";
  fs::create_directory(ro);
  chmod(ro.string().c_str(), 0555);
  // Asks whether the mode binds this user: for root, access reports the folder as writable in
  // spite of 0555.
  bool enforced = access(ro.string().c_str(), W_OK) != 0;
  Ctx c;
  DCaddText(c.r(), 0x00100010, "A^B");
  DCsetContext(c.c, 9, 0, 0);
  if (enforced) {
    ASSERT_EQ(DCsetPath(c.c, (ro / "x.dcm").string().c_str()), DC_OK);
    EXPECT_EQ(DCwriteFile(c.c), DC_CANNOT_OPEN);
    // An empty folder shows that no temporary file was left either.
    EXPECT_TRUE(entries(ro).empty());
  } else {
    // Permissions do not bind root: a folder of a file system that takes no new files does.
    EXPECT_EQ(DCwriteFileTo(c.c, "/proc/qnzv-write-test.dcm"), DC_CANNOT_OPEN);
    EXPECT_FALSE(fs::exists("/proc/qnzv-write-test.dcm"));
  }
  // Write permission is given back so that the temporary folder can be cleaned up.
  chmod(ro.string().c_str(), 0755);
  // An existing target survives a rewrite that fails part-way.
  fs::path target = dir / "keep.dcm";
  qnzvtest::writeFile(target, "old contents");
  Ctx bad;
  DCsetContext(bad.c, 9, 0, 0);
  DCaddText(bad.r(), 0x00100010, "A^B");
  // Its tag sorts after the patient name, so the write has an encodable element before the one it
  // refuses.
  DCnewElement(bad.r(), 0x0028, 0x1101)->vr = DC_VR_USSS;
  ASSERT_EQ(DCsetPath(bad.c, target.string().c_str()), DC_OK);
  EXPECT_EQ(DCwriteFile(bad.c), DC_UNWRITABLE_VR);
  // The refused write must not have touched the file under its final name.
  EXPECT_EQ(qnzvtest::readFile(target), "old contents");
  EXPECT_EQ(entries(dir.path()).size(), 2u);  // ro/ and keep.dcm
  // A path without a name.
  Ctx none;
  // No path was ever set in this context, so there is no target to write to.
  EXPECT_EQ(DCwriteFile(none.c), DC_BAD_RECORD);
}

// ---- Round trips checked with the reference tools ----

namespace {

// Reference dump lines without group lengths and implementation entries, sequence and item lengths
// left out (they become undefined on write).
std::vector<dctest::Line> comparable(const fs::path& p) {
  std::vector<dctest::Line> out;
  for (dctest::Line l : dctest::dumpLines(p)) {
    // From position 5 on, "gggg,eeee" is the element number, and 0000 is a group length. The two
    // implementation entries name the program that wrote the file, so they differ by nature.
    if (l.tag.substr(5) == "0000" || l.tag == "0002,0012" || l.tag == "0002,0013") continue;
    if (l.vr == "SQ" || l.vr == "na") l.length.clear();
    out.push_back(l);
  }
  return out;
}

// Returns the first frame as the reader delivers it. Failures come back as texts in angle
// brackets, so the comparison shows what went wrong.
std::string pixelBytes(const fs::path& p) {
  Ctx c;
  if (dctest::readPath(c.c, p) != DC_OK) return "<unreadable>";
  unsigned char* b = nullptr;
  int64_t n = 0;
  uint32_t order = 0;
  if (DCreadFrame(c.c, 1, &b, &n, &order) != DC_OK) return "<no frame>";
  // Big endian samples are swapped in pairs, so that frames from files of either byte order can be
  // compared directly.
  if (order == DC_BYTE_ORDER_BIG) DCswapPairs(b, n);
  std::string s(reinterpret_cast<char*>(b), static_cast<size_t>(n));
  // The bytes were copied into s first, as the buffer goes back to the context here.
  DCreleaseFrameBuffer(c.c, 1, b);
  return s;
}

// The fragments after the offset table of the top-level Pixel Data of a file.
std::vector<std::string> fragmentsOf(const std::string& file) {
  std::vector<std::string> out;
  // Explicit or implicit VR.
  size_t at = file.rfind(std::string("\xE0\x7F\x10\x00OB\0\0\xFF\xFF\xFF\xFF", 12));
  if (at != std::string::npos) {
    at += 12;
  } else {
    // The implicit form has no VR, so the header is only the tag and the length, 8 bytes.
    at = file.rfind(std::string("\xE0\x7F\x10\x00\xFF\xFF\xFF\xFF", 8));
    if (at == std::string::npos) return out;
    at += 8;
  }
  bool first = true;
  while (at + 8 <= file.size()) {
    // Reads the element half of the item's tag. The casts to unsigned char keep bytes above 0x7F
    // from turning negative.
    uint32_t tag = static_cast<unsigned char>(file[at + 2]) | (static_cast<unsigned char>(file[at + 3]) << 8);
    uint32_t len = static_cast<uint32_t>(static_cast<unsigned char>(file[at + 4]) | (static_cast<unsigned char>(file[at + 5]) << 8) |
                                         (static_cast<unsigned char>(file[at + 6]) << 16) | (static_cast<unsigned char>(file[at + 7]) << 24));
    // The sequence delimiter (E0DD) ends the list.
    if (tag != 0xE000) break;
    // The first item is the offset table, which may differ between two files with the same
    // fragments.
    if (!first) out.push_back(file.substr(at + 8, len));
    first = false;
    at += 8 + len;
  }
  return out;
}

}  // namespace

TEST(DCwriteFiles, CtSmallRoundTrip) {
  if (!dctest::haveTool("dcmdump")) GTEST_SKIP() << "dcmdump not installed";
  fs::path in = qnzvtest::pydicomFile("CT_small.dcm");
  QNZV_REQUIRE_TESTDATA(in);
  qnzvtest::TempDir dir;
  Ctx c;
  ASSERT_EQ(dctest::readPath(c.c, in), DC_OK);
  ASSERT_EQ(DCsetFileMeta(c.c), DC_OK);
  ASSERT_EQ(DCwriteFileTo(c.c, (dir / "ct.dcm").string().c_str()), DC_OK);
  // Both sides are dumps by the reference tool, so this checks the written file without relying on
  // our own reader.
  std::string diff = dctest::compareLines(comparable(dir / "ct.dcm"), comparable(in));
  EXPECT_EQ(diff, "");
  EXPECT_EQ(pixelBytes(dir / "ct.dcm"), pixelBytes(in));
  // The reference tool reads the whole file, Pixel Data included.
  int st = 0;
  // Only the exit status counts here: an error while parsing the file would make it non-zero.
  qnzvtest::runCommand("dcmdump -E '" + (dir / "ct.dcm").string() + "' >/dev/null 2>&1", &st);
  EXPECT_EQ(st, 0);
}

TEST(DCwriteFiles, BigEndianRoundTripThroughTheReferenceConverter) {
  if (!dctest::haveTool("dcmconv")) GTEST_SKIP() << "dcmconv not installed";
  fs::path in = qnzvtest::pydicomFile("CT_small.dcm");
  QNZV_REQUIRE_TESTDATA(in);
  qnzvtest::TempDir dir;
  Ctx c;
  ASSERT_EQ(dctest::readPath(c.c, in), DC_OK);
  DCelement* ts = DCfindElement(c.r(), nullptr, 0x00020010, 0);
  // The old syntax has to go first, or the new one would become a second value of the element.
  DCclearValues(ts);
  DCelementAddText(ts, "1.2.840.10008.1.2.2");
  ASSERT_EQ(DCsetFileMeta(c.c), DC_OK);
  ASSERT_EQ(DCwriteFileTo(c.c, (dir / "be.dcm").string().c_str()), DC_OK);
  int st = 0;
  std::string log = qnzvtest::runCommand("dcmconv +te '" + (dir / "be.dcm").string() + "' '" + (dir / "le.dcm").string() + "' 2>&1", &st);
  ASSERT_EQ(st, 0) << log;
  // The converter reads our big endian file and writes little endian, so equal pixels show that
  // the words were swapped just once on writing.
  EXPECT_EQ(pixelBytes(dir / "le.dcm"), pixelBytes(in));
  Ctx back;
  ASSERT_EQ(dctest::readPath(back.c, dir / "le.dcm"), DC_OK);
  EXPECT_STREQ(DCgetText(back.r(), 0x00100010), "CompressedSamples^CT1");
  EXPECT_EQ(DCgetInt(back.r(), 0x00280010), 128);
}

TEST(DCwriteFiles, RawCopyKeepsFragments) {
  for (const char* name : {"SC_rgb_jpeg.dcm", "SC_rgb_jpeg_dcmtk.dcm"}) {
    fs::path in = qnzvtest::pydicomFile(name);
    QNZV_REQUIRE_TESTDATA(in);
    qnzvtest::TempDir dir;
    Ctx c;
    ASSERT_EQ(dctest::readPath(c.c, in), DC_OK) << name;
    ASSERT_EQ(DCsetFileMeta(c.c), DC_OK);
    // The 1 asks for the stored frames to be copied as they are; no codec is installed in this
    // test.
    ASSERT_EQ(DCpreparePixelData(c.r(), 1, 0), DC_OK);
    ASSERT_EQ(DCwriteFileTo(c.c, (dir / "copy.dcm").string().c_str()), DC_OK) << name;
    std::vector<std::string> want = fragmentsOf(qnzvtest::readFile(in));
    // Without this check two empty lists would count as equal, and a file without fragments would
    // pass.
    ASSERT_FALSE(want.empty()) << name;
    EXPECT_EQ(fragmentsOf(qnzvtest::readFile(dir / "copy.dcm")), want) << name;
  }
  // The same without asking: a write in the syntax the frames were read in copies them.
  fs::path in = qnzvtest::pydicomFile("SC_rgb_jpeg_dcmtk.dcm");
  qnzvtest::TempDir dir;
  Ctx c;
  ASSERT_EQ(dctest::readPath(c.c, in), DC_OK);
  ASSERT_EQ(DCsetFileMeta(c.c), DC_OK);
  ASSERT_EQ(DCwriteFileTo(c.c, (dir / "copy.dcm").string().c_str()), DC_OK);
  EXPECT_EQ(fragmentsOf(qnzvtest::readFile(dir / "copy.dcm")), fragmentsOf(qnzvtest::readFile(in)));
}

TEST(DCwriteFiles, MultiFragmentFramesCopyFragmentByFragment) {
  if (!dctest::haveTool("dcmcjpeg")) GTEST_SKIP() << "dcmcjpeg not installed";
  fs::path src = qnzvtest::testdataDir();
  QNZV_REQUIRE_TESTDATA(src);
  qnzvtest::TempDir dir;
  int st = 0;
  // The option +fs 1 limits fragments to one kilobyte, so a larger frame is spread over several.
  qnzvtest::runCommand("dcmcjpeg +fs 1 '" + (src / "multiframe" / "emri_small_10f.dcm").string() + "' '" +
                           (dir / "frag.dcm").string() + "' 2>&1",
                       &st);
  ASSERT_EQ(st, 0);
  Ctx c;
  ASSERT_EQ(dctest::readPath(c.c, dir / "frag.dcm"), DC_OK);
  ASSERT_EQ(DCsetFileMeta(c.c), DC_OK);
  ASSERT_EQ(DCwriteFileTo(c.c, (dir / "copy.dcm").string().c_str()), DC_OK);
  std::vector<std::string> want = fragmentsOf(qnzvtest::readFile(dir / "frag.dcm"));
  // With 10 frames, more than 10 fragments prove that at least one frame is split; otherwise the
  // test would show nothing.
  EXPECT_GT(want.size(), 10u);
  EXPECT_EQ(fragmentsOf(qnzvtest::readFile(dir / "copy.dcm")), want);
  Ctx back;
  ASSERT_EQ(dctest::readPath(back.c, dir / "copy.dcm"), DC_OK);
  EXPECT_EQ(DCframeCount(back.c), 10);
}

// A writer killed at any moment leaves the old file whole under its name, and the next write removes
// the temporary it left.
TEST(DCwrite, AKilledWriterLeavesTheOldFileWhole) {
  qnzvtest::TempDir dir;
  fs::path target = dir / "image.dcm";
  // Four MiB, so that a write lasts long enough for a kill to land in the middle of it.
  std::string pixels(4 << 20, '\0');
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<char>(i * 7 + (i >> 12));
  // Builds the same image under a given name. A failed assertion in it leaves only the lambda, not
  // the test.
  auto make = [&](Ctx& c, const char* name) {
    DCaddText(c.r(), 0x00080016, "1.2.840.10008.5.1.4.1.1.7");
    DCaddText(c.r(), 0x00080018, "1.2.3.4");
    DCaddText(c.r(), 0x00100010, name);
    DCelement* e = DCnewElement(c.r(), 0x7FE0, 0x0010);
    e->vr = DC_VR_OB;
    DCelementAddBytes(e, pixels.data(), static_cast<int64_t>(pixels.size()));
    ASSERT_EQ(DCsetFileMeta(c.c), DC_OK);
  };
  {
    Ctx c;
    make(c, "OLD^NAME");
    ASSERT_EQ(DCwriteFileTo(c.c, target.string().c_str()), DC_OK);
  }
  const std::string old = qnzvtest::readFile(target);
  // A fixed seed, so each run uses the same series of delays.
  std::srand(12345);
  for (int round = 0; round < 10; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Ctx c;
      make(c, "NEW^NAME");
      // The child never leaves this loop and so never runs the rest of the test program. It writes
      // two files in turn, so the kill may hit either of them.
      for (;;) DCwriteFileTo(c.c, (dir / "other.dcm").string().c_str()), DCwriteFileTo(c.c, target.string().c_str());
    }
    // Between 2 and just under 62 milliseconds, so the rounds stop the writer at different points.
    usleep(static_cast<useconds_t>(2000 + std::rand() % 60000));
    kill(child, SIGKILL);
    // Waits until the child is gone, so nothing changes the file while it is checked.
    waitpid(child, nullptr, 0);
    std::string now = qnzvtest::readFile(target);
    // The old and new names both have 8 characters, so a whole file has the same size with either;
    // a shorter one was cut off.
    ASSERT_EQ(now.size(), old.size()) << "round " << round;
    // Either version is right, as the writer may have finished a replacement before it was killed.
    // From then on later rounds start with the new file.
    EXPECT_TRUE(now == old || now.find("NEW^NAME") != std::string::npos) << "round " << round;
    Ctx r;
    ASSERT_EQ(dctest::readPath(r.c, target), DC_OK) << "round " << round;
  }
  Ctx c;
  make(c, "LAST^NAME");
  ASSERT_EQ(DCwriteFileTo(c.c, target.string().c_str()), DC_OK);
  // The child wrote this name as well, so its leftovers are cleared by a write to the same name.
  ASSERT_EQ(DCwriteFileTo(c.c, (dir / "other.dcm").string().c_str()), DC_OK);
  std::vector<std::string> left;
  for (const auto& p : entries(dir.path())) left.push_back(p.filename().string());
  std::sort(left.begin(), left.end());
  // Only the two targets may remain; a temporary left by a killed child would show up as a third
  // name.
  EXPECT_EQ(left, (std::vector<std::string>{"image.dcm", "other.dcm"}));
}

// rtdose (15 frames of 400 bytes, Pixel Data last) cut short: cut between frames, the written file
// declares the frames it holds (dcmdump reads them all); cut inside a frame, the write is refused and
// leaves no file.
TEST(DCwriteFiles, CutFileDeclaresTheFramesItHolds) {
  if (!dctest::haveTool("dcmdump")) GTEST_SKIP() << "dcmdump not installed";
  fs::path in = qnzvtest::pydicomFile("rtdose.dcm");
  QNZV_REQUIRE_TESTDATA(in);
  const std::string whole = qnzvtest::readFile(in);
  // Makes sure the sample has the 15 frames on which the numbers below depend.
  ASSERT_EQ(qnzvtest::runCommand("dcmdump +P 0028,0008 '" + in.string() + "'").find("[15]") != std::string::npos, true);
  struct Case {
    size_t missing;  // bytes cut from the end
    int frames;      // declared by the written file; 0: refused
  } cases[] = {{5 * 400, 10}, {14 * 400, 1}, {0, 15}, {5 * 400 + 200, 0}};
  // The whole Pixel Data has 15 x 400 = 6000 bytes. Cutting 2000 leaves 10 frames and cutting 5600
  // leaves one; cutting 2200 leaves 3800 bytes, nine and a half frames, so nothing may be written.
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.missing << " bytes cut");
    qnzvtest::TempDir dir;
    const fs::path cut = dir / "cut.dcm", out = dir / "out.dcm";
    qnzvtest::writeFile(cut, whole.substr(0, whole.size() - k.missing));
    Ctx c;
    // Reading a cut file succeeds in every case; the incomplete frame is refused only when it is
    // written.
    ASSERT_EQ(dctest::readPath(c.c, cut), DC_OK);
    ASSERT_EQ(DCsetFileMeta(c.c), DC_OK);
    const int st = DCwriteFileTo(c.c, out.string().c_str());
    if (k.frames == 0) {
      EXPECT_NE(st, DC_OK);
      EXPECT_FALSE(fs::exists(out));
      continue;
    }
    ASSERT_EQ(st, DC_OK);
    const std::string dump = qnzvtest::runCommand("dcmdump '" + out.string() + "' 2>&1");
    EXPECT_NE(dump.find("(0028,0008) IS [" + std::to_string(k.frames) + "]"), std::string::npos) << dump;
    // The stated length must fit the declared frames: 10 frames give 4000 bytes.
    EXPECT_NE(dump.find("# " + std::to_string(400 * k.frames) + ", 1 PixelData"), std::string::npos) << dump;
    int status = 0;
    // The tool must also get to the end of the file, which it can't if the stated length goes past
    // the bytes present.
    qnzvtest::runCommand("dcmdump -E '" + out.string() + "' >/dev/null 2>&1", &status);
    EXPECT_EQ(status, 0);
  }
}
