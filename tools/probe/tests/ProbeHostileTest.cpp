// Small hostile files (a few hundred bytes each) through the probe: frames declared far larger than the
// file, frame headers that disagree with the dataset, absurd frame counts. Each run stays small in
// memory (its peak resident size is measured) and ends with a clear answer.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "IFcodecBuffer.h"
#include "IFcodecCallbacks.h"
#include "IFimageInfo.h"
#include "IFjpegDriver.h"
#include "Probe.h"
#include "ProbeTestUtil.h"

// POSIX leaves this declaration to the program. The spawn below hands it on, so the child gets
// this process's environment.
extern char** environ;

namespace {

using probetest::lines;

// Low byte first, with anything above 16 bits cut off: 46341 is 0xB505 and becomes 05 B5. The
// largest image side that fits is therefore 65535.
std::string le16(uint32_t v) { return std::string{char(v & 0xFF), char(v >> 8 & 0xFF)}; }
std::string le32(uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }

// An explicit VR little endian element (short or long length form by VR).
std::string el(uint32_t tag, const char* vr, std::string value) {
  // DICOM values have even length. UI and OB are filled up with a zero byte, the other types with
  // a space, and the length written below includes the filler.
  if (value.size() % 2) value += (std::strcmp(vr, "UI") == 0 || std::strcmp(vr, "OB") == 0) ? '\0' : ' ';
  // Group and element are two separate 16-bit numbers, so 0x00280010 is written as 28 00 10 00 and
  // not as one 32-bit value.
  std::string h = le16(tag >> 16) + le16(tag & 0xFFFF) + vr;
  // These types have two reserved bytes and a 32-bit length. The others have a 16-bit length, so
  // their values must stay below 65536 bytes.
  bool longForm = !std::strcmp(vr, "OB") || !std::strcmp(vr, "OW") || !std::strcmp(vr, "SQ") || !std::strcmp(vr, "UN");
  if (longForm) return h + le16(0) + le32(static_cast<uint32_t>(value.size())) + value;
  return h + le16(static_cast<uint32_t>(value.size())) + value;
}

// The test tables fill this struct by position, so the order of the members is part of its use. A
// new member belongs at the end, where its default applies.
struct Image {
  uint32_t rows, columns, bits = 16;
  std::string frames = "1";
  std::string syntax;          // encapsulated when it is not a native syntax
  std::vector<std::string> fragments;
  std::string native;          // the native pixel bytes
};

// Builds a complete file in memory: preamble, magic, file meta group, then the data set with its
// tags in ascending order. The declared sizes are written as given and never compared with the
// pixel data, which is what lets a test make them disagree.
std::string part10(const Image& im) {
  std::string meta = el(0x00020001, "OB", std::string("\0\1", 2)) + el(0x00020002, "UI", "1.2.840.10008.5.1.4.1.1.7") +
                     el(0x00020003, "UI", "1.2.999.1.1") + el(0x00020010, "UI", im.syntax) +
                     el(0x00020012, "UI", "1.2.999.9");
  std::string ds = el(0x00080016, "UI", "1.2.840.10008.5.1.4.1.1.7") + el(0x00080018, "UI", "1.2.999.1.1") +
                   el(0x00080060, "CS", "OT") + el(0x00100010, "PN", "HOSTILE^FILE") + el(0x00100020, "LO", "H1") +
                   el(0x0020000D, "UI", "1.2.999.1.2") + el(0x0020000E, "UI", "1.2.999.1.3") +
                   el(0x00200013, "IS", "1") + el(0x00280002, "US", le16(1)) +
                   el(0x00280004, "CS", "MONOCHROME2") + el(0x00280008, "IS", im.frames) +
                   el(0x00280010, "US", le16(im.rows)) + el(0x00280011, "US", le16(im.columns)) +
                   el(0x00280100, "US", le16(im.bits)) + el(0x00280101, "US", le16(im.bits)) +
                   el(0x00280102, "US", le16(im.bits - 1)) + el(0x00280103, "US", le16(0));
  // The presence of fragments decides the form of the pixel data, not the syntax, so a case has to
  // set both to match.
  if (im.fragments.empty()) {
    ds += el(0x7FE00010, im.bits > 8 ? "OW" : "OB", im.native);
  } else {
    // The length 0xFFFFFFFF means undefined: items follow until the sequence delimiter written
    // after the loop.
    ds += le16(0x7FE0) + le16(0x0010) + "OB" + le16(0) + le32(0xFFFFFFFFu);
    ds += le16(0xFFFE) + le16(0xE000) + le32(0);  // empty offset table
    // Taken by value, because a fragment of odd length gets a zero byte added before its length is
    // written.
    for (std::string f : im.fragments) {
      if (f.size() % 2) f += '\0';
      ds += le16(0xFFFE) + le16(0xE000) + le32(static_cast<uint32_t>(f.size())) + f;
    }
    ds += le16(0xFFFE) + le16(0xE0DD) + le32(0);
  }
  // The group length counts the bytes after its own element, so the meta elements are assembled
  // first and measured here.
  return std::string(128, '\0') + "DICM" + el(0x00020000, "UL", le32(static_cast<uint32_t>(meta.size()))) + meta + ds;
}

// A small frame encoded by one of our encoders, its frame header then set to `rows` x `columns`.
std::string encodedFrame(bool jpegLs, uint32_t rows, uint32_t columns) {
  // 16 x 16 samples of two bytes make 512 bytes, filled with a pattern that is the same on each
  // run.
  std::vector<uint8_t> px(16 * 16 * 2);
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 7);
  IFcodecBuffer b;
  IFinitCodecBuffer(&b);
  IFcodecImage& s = b.source;
  s.width = s.height = 16;
  s.byteOrder = IF_LITTLE_ENDIAN;
  s.samplesPerPixel = 1;
  s.bitsAllocated = s.bitsStored = 16;
  s.highBit = 15;
  s.compression = IF_UNCOMPRESSED;
  s.photometric = IF_PHOTO_MONOCHROME2;
  IFsetCodecMemory(&s, px.data(), static_cast<int64_t>(px.size()), 0);
  // No memory is given for the result. The encoder provides it, and the encoded bytes are read
  // from the destination afterwards.
  IFsetCodecMemory(&b.destination, nullptr, 0, 0);
  EXPECT_EQ(jpegLs ? IFencodeJls(&b, 0) : IFencodeJpegLossless(&b), 0);
  // Copied out before the codec buffer is freed. The position after encoding is the number of
  // bytes written.
  std::string out(reinterpret_cast<char*>(b.destination.data), static_cast<size_t>(b.destination.position));
  IFresetCodecIO(&b.source);
  IFfreeCodecBuffer(&b);
  // SOF3 or SOF55: marker, length, precision, then height and width, big endian.
  size_t sof = out.find(jpegLs ? "\xFF\xF7" : "\xFF\xC3");
  EXPECT_NE(sof, std::string::npos);
  // EXPECT_NE does not stop the function, and the offsets below would be meaningless without a
  // marker.
  if (sof == std::string::npos) return out;
  // Counted from the marker: two bytes of marker, two of length, one of precision, then the height
  // at 5 and 6 and the width at 7 and 8. A height of 46341 is written as B5 05. The compressed
  // data behind the header stays that of 16 x 16.
  out[sof + 5] = char(rows >> 8), out[sof + 6] = char(rows & 0xFF);
  out[sof + 7] = char(columns >> 8), out[sof + 8] = char(columns & 0xFF);
  return out;
}

// Starts with exit code -1, which a run that could not be started keeps.
struct Measured {
  int exitCode = -1;
  std::string out, err;
  long peakKiB = 0;
};

// The probe run in a child process, with its peak resident size.
Measured runMeasured(const std::vector<std::string>& args, const qnzvtest::TempDir& scratch) {
  Measured m;
  std::string outFile = (scratch / "out.txt").string(), errFile = (scratch / "err.txt").string();
  std::vector<std::string> argv{QNZV_PROBE_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> av;
  // These pointers lead into the strings of argv, so argv must not grow or change until the child
  // has been spawned. The list has to end with a null pointer.
  for (auto& a : argv) av.push_back(a.data());
  av.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // Descriptors 1 and 2 go to files, which also catches what is written past stdio. Each run in
  // the same folder truncates them, so the results are read before returning.
  posix_spawn_file_actions_addopen(&fa, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&fa, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, av[0], &fa, nullptr, av.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  EXPECT_EQ(rc, 0);
  // posix_spawn returns its error instead of setting errno. Without a child there is nothing to
  // wait for.
  if (rc != 0) return m;
  int status = 0;
  struct rusage ru;
  // wait4 reports the resources of this one child, whereas getrusage would merge all children
  // waited for so far. On Linux ru_maxrss is in KiB.
  EXPECT_EQ(wait4(pid, &status, 0, &ru), pid);
  // A child ended by a signal gives -1, so a crash is never taken for the ordinary refusal, which
  // is 1.
  m.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  m.peakKiB = ru.ru_maxrss;
  m.out = qnzvtest::readFile(outFile);
  m.err = qnzvtest::readFile(errFile);
  return m;
}

// Looks up one "key=value" line: "rows" finds "16" in "rows=16". The "=" is part of the
// comparison, so a longer key with the same beginning does not match.
std::string keyOf(const std::string& out, const std::string& key) {
  for (const std::string& l : lines(out))
    if (l.rfind(key + "=", 0) == 0) return l.substr(key.size() + 1);
  return "<none>";
}

// The probe run in this process (so that a setting of the import applies); exit code and standard error.
std::pair<int, std::string> runInProcess(const std::vector<std::string>& args) {
  // The first entry stands for the program name, which probe::run skips. The other pointers belong
  // to args, which outlives the call.
  std::vector<const char*> argv{"qnzv-probe"};
  for (const auto& a : args) argv.push_back(a.c_str());
  char* data = nullptr;
  size_t size = 0;
  FILE* err = open_memstream(&data, &size);
  FILE* out = std::fopen("/dev/null", "w");
  int rc = probe::run(static_cast<int>(argv.size()), argv.data(), out, err);
  std::fclose(out);
  // Closing the memory stream completes data and size, so the pair is built after this.
  std::fclose(err);
  std::pair<int, std::string> r{rc, std::string(data, size)};
  std::free(data);
  return r;
}

constexpr long kPeakLimitKiB = 400 * 1024;  // the sanitizers' own use included

}  // namespace

TEST(ProbeHostile, HugeEncapsulatedFramesAreRefusedWithoutTheirMemory) {
  IFstartCodecs();
  // 46341 is the smallest side whose square, 2147488281, exceeds a signed 32-bit integer; at two
  // bytes per pixel the frame passes 4 GiB. The later cases let header and data set disagree in
  // either direction, down to a single row.
  struct Case {
    const char* what;
    Image image;
  } cases[] = {
      {"JPEG lossless 46341 x 46341", {46341, 46341, 16, "1", "1.2.840.10008.1.2.4.70", {encodedFrame(false, 46341, 46341)}, {}}},
      {"JPEG-LS 46341 x 46341", {46341, 46341, 16, "1", "1.2.840.10008.1.2.4.80", {encodedFrame(true, 46341, 46341)}, {}}},
      {"JPEG-LS 65535 x 65535", {65535, 65535, 16, "1", "1.2.840.10008.1.2.4.80", {encodedFrame(true, 65535, 65535)}, {}}},
      {"frame header 46341 x 46341 in a 16 x 16 image", {16, 16, 16, "1", "1.2.840.10008.1.2.4.80", {encodedFrame(true, 46341, 46341)}, {}}},
      {"frame header 16 x 16 in a 46341 x 46341 image", {46341, 46341, 16, "1", "1.2.840.10008.1.2.4.70", {encodedFrame(false, 16, 16)}, {}}},
      {"frame header 15 x 16 in a 16 x 16 image", {16, 16, 16, "1", "1.2.840.10008.1.2.4.80", {encodedFrame(true, 15, 16)}, {}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    qnzvtest::TempDir dir;
    std::string file = (dir / "hostile.dcm").string();
    std::string bytes = part10(c.image);
    // Shows that the size lies only in the declarations and that the file itself is tiny.
    EXPECT_LT(bytes.size(), 1536u);
    qnzvtest::writeFile(file, bytes);
    for (const char* command : {"info", "frames"}) {
      SCOPED_TRACE(command);
      std::vector<std::string> args{command, file};
      // frames takes an output prefix after the file, while info is refused with any further
      // argument.
      if (std::strcmp(command, "frames") == 0) args.push_back((dir / "f").string());
      Measured m = runMeasured(args, dir);
      // Exactly 1, the probe's own refusal. A run killed for its memory use would give -1.
      EXPECT_EQ(m.exitCode, 1) << m.err;
      EXPECT_TRUE(probetest::isErrorLine(m.err)) << m.err;
      EXPECT_LT(m.peakKiB, kPeakLimitKiB);
    }
  }
}

TEST(ProbeHostile, FrameCountsAreThoseTheFileCanDeliver) {
  IFstartCodecs();
  // One native frame of 16 x 16 pixels at two bytes, 512 bytes in all.
  std::string tile(16 * 16 * 2, '\x11');
  // For fragments the count is limited by how many there are. For native data it follows the bytes
  // held: 512 + 360 is 1.7 frames and is expected as 2, while 512 + 256 is 1.5 and is expected as
  // 1. A complete file keeps its declared 3.
  struct Case {
    const char* what;
    Image image;
    const char* frames;
  } cases[] = {
      {"2147483647 frames, one fragment", {16, 16, 16, "2147483647", "1.2.840.10008.1.2.4.80", {encodedFrame(true, 16, 16)}, {}}, "1"},
      {"3 frames, two fragments", {16, 16, 16, "3", "1.2.840.10008.1.2.4.80", {encodedFrame(true, 16, 16), encodedFrame(true, 16, 16)}, {}}, "2"},
      {"native, 3 frames, one held", {16, 16, 16, "3", "1.2.840.10008.1.2.1", {}, tile}, "1"},
      {"native, 3 frames, 1.7 held", {16, 16, 16, "3", "1.2.840.10008.1.2.1", {}, tile + tile.substr(0, 360)}, "2"},
      {"native, 3 frames, 1.5 held", {16, 16, 16, "3", "1.2.840.10008.1.2.1", {}, tile + tile.substr(0, 256)}, "1"},
      {"native, 2147483647 frames, one held", {16, 16, 16, "2147483647", "1.2.840.10008.1.2.1", {}, tile}, "1"},
      {"native, all 3 held", {16, 16, 16, "3", "1.2.840.10008.1.2.1", {}, tile + tile + tile}, "3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    qnzvtest::TempDir dir;
    std::string file = (dir / "hostile.dcm").string();
    qnzvtest::writeFile(file, part10(c.image));
    Measured m = runMeasured({"info", file}, dir);
    EXPECT_EQ(m.exitCode, 0) << m.err;
    // Compared as text, just as info prints it. The case passes only if the declared number has
    // been replaced by the deliverable one.
    EXPECT_EQ(keyOf(m.out, "frames"), c.frames) << m.out;
    EXPECT_EQ(keyOf(m.out, "rows"), "16");
    EXPECT_LT(m.peakKiB, kPeakLimitKiB);
  }
}

// The size bound: an image one byte above it is refused at creation, one at it is taken, and the
// default is half the machine's memory.
TEST(ImportBound, ImagesAboveTheBoundAreRefusedAtCreation) {
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
  // Divided before multiplying, in the same order as the value it is compared with; with an odd
  // number of pages the other order would give a different result.
  EXPECT_EQ(IFimageSizeLimit(), int64_t{pages} / 2 * page);
  qnzvtest::TempDir dir;
  std::string file = (dir / "small.dcm").string();
  // 16 x 16 pixels at 16 bits need 512 bytes, which is the bound tried first below.
  qnzvtest::writeFile(file, part10({16, 16, 16, "1", "1.2.840.10008.1.2.1", {}, std::string(512, '\1')}));
  probetest::ProbeRun base = probetest::runProbe({"info", file}, dir);
  EXPECT_EQ(base.exitCode, 0) << base.err;
  IFstartCodecs();
  // 512 equals the image's size and must pass, 511 is one byte short and must not. This pins the
  // comparison at the boundary.
  for (int64_t limit : {int64_t{512}, int64_t{511}}) {
    IFsetImageSizeLimit(limit);
    auto im = runInProcess({"info", file});
    if (limit == 512) {
      EXPECT_EQ(im.first, 0) << im.second;
    } else {
      EXPECT_EQ(im.first, 1);
      EXPECT_NE(im.second.find("-55017"), std::string::npos) << im.second;
    }
  }
  // Zero brings the default back. The bound belongs to the whole process, so leaving 511 in place
  // would refuse images in later tests.
  IFsetImageSizeLimit(0);
  EXPECT_EQ(IFimageSizeLimit(), int64_t{pages} / 2 * page);
}

// Files declaring up to 2147483647 frames over one pixel: render and stats refuse them with the
// counts, never allocating per declared frame.
TEST(ProbeHostile, DeclaredFramesBeyondThePixelDataAreRefusedByRenderAndStats) {
  qnzvtest::TempDir dir;
  // The shell appends the script's exit status to the captured output, so one string both decides
  // the assertion and explains a failure.
  const std::string log = qnzvtest::runCommand("/usr/bin/python3 '" +
                                               (qnzvtest::sourceDir() / "tools/testing/declared_frames.py").string() +
                                               "' '" + dir.path().string() + "' 2>&1; echo status=$?");
  ASSERT_NE(log.find("status=0"), std::string::npos) << log;
  for (const char* kind : {"native", "jpegls"})
    for (const char* count : {"2147483647", "1000000", "100000"}) {
      // Must match the names the script gives its files, such as native-1000000.dcm.
      const std::string file = (dir / (std::string(kind) + "-" + count + ".dcm")).string();
      SCOPED_TRACE(file);
      for (const char* command : {"render", "stats"}) {
        SCOPED_TRACE(command);
        std::vector<std::string> args{command, file};
        if (std::strcmp(command, "render") == 0) args.push_back((dir / "out.pgm").string());
        Measured m = runMeasured(args, dir);
        EXPECT_EQ(m.exitCode, 1) << m.err;
        EXPECT_TRUE(probetest::isErrorLine(m.err)) << m.err;
        // The message has to name both the declared count and the one frame held, so a refusal for
        // some other reason does not pass.
        EXPECT_NE(m.err.find(std::string("declares ") + count + " frames, its pixel data holds 1"), std::string::npos)
            << m.err;
        EXPECT_LT(m.peakKiB, 512 * 1024);
      }
    }
}

// A file that holds the million one-pixel frames it declares: render and stats make only the frame
// asked for, and its last frame is drawn and counted.
TEST(ProbeHostile, AMillionRealFramesCostRenderAndStatsOnlyTheFrameAskedFor) {
  qnzvtest::TempDir dir;
  const std::string file = (dir / "real.dcm").string();
  const std::string log = qnzvtest::runCommand("/usr/bin/python3 '" +
                                               (qnzvtest::sourceDir() / "tools/testing/real_frames.py").string() +
                                               "' '" + file + "' 1000000 2>&1; echo status=$?");
  ASSERT_NE(log.find("status=0"), std::string::npos) << log;
  for (const char* command : {"render", "stats"}) {
    SCOPED_TRACE(command);
    std::vector<std::string> args{command, file};
    // render needs its output file right after the input, so this goes in before the --frame
    // option that both commands share.
    if (std::strcmp(command, "render") == 0) args.insert(args.end(), {(dir / "out.pgm").string(), "--size", "8x8", "--fit"});
    args.insert(args.end(), {"--frame", "1000000"});
    Measured m = runMeasured(args, dir);
    EXPECT_EQ(m.exitCode, 0) << m.err;
    EXPECT_LT(m.peakKiB, 512 * 1024);
    // Frame 1000000 holds 999999 modulo 251, which is 15. The line thus begins with count 1,
    // minimum 15 and maximum 15, and the last character compared is the first digit of the mean.
    if (std::strcmp(command, "stats") == 0) {
      // Frame n holds (n - 1) modulo 251.
      EXPECT_EQ(m.out.substr(0, 9), "1 15 15 1") << m.out;
    }
  }
  // One past the last frame: the number is checked against the real count, and the message gives
  // both.
  Measured beyond = runMeasured({"stats", file, "--frame", "1000001"}, dir);
  EXPECT_NE(beyond.exitCode, 0);
  EXPECT_NE(beyond.err.find("frame 1000001 of 1000000"), std::string::npos) << beyond.err;
}

// A small JPEG-LS file of 16384 x 16384 pixels: the statistics cost the decoded frame and little
// beside it (no copy of the frame in doubles).
TEST(ProbeHostile, StatisticsOfAHugeFrameCostLittleMoreThanTheFrame) {
  IFstartCodecs();
  // 16384 x 16384 pixels of one byte make 268435456 bytes, or 256 MiB, once decoded.
  constexpr uint32_t kSide = 16384;
  std::string encoded;
  {
    std::vector<uint8_t> px(size_t{kSide} * kSide, 10);
    // Rows 0, 64, 128 and so on hold 200 and the rest 10, which fixes the expected minimum and
    // maximum. Such long runs of equal pixels also compress very well.
    for (size_t y = 0; y < kSide; y += 64) std::memset(px.data() + y * kSide, 200, kSide);
    IFcodecBuffer b;
    IFinitCodecBuffer(&b);
    IFcodecImage& s = b.source;
    s.width = s.height = kSide;
    s.byteOrder = IF_LITTLE_ENDIAN;
    s.samplesPerPixel = 1;
    s.bitsAllocated = s.bitsStored = 8;
    s.highBit = 7;
    s.compression = IF_UNCOMPRESSED;
    s.photometric = IF_PHOTO_MONOCHROME2;
    IFsetCodecMemory(&s, px.data(), static_cast<int64_t>(px.size()), 0);
    IFsetCodecMemory(&b.destination, nullptr, 0, 0);
    ASSERT_EQ(IFencodeJls(&b, 0), 0);
    // The bytes are copied before the codec buffer is freed, as the file is written from them
    // after this block.
    encoded.assign(reinterpret_cast<char*>(b.destination.data), static_cast<size_t>(b.destination.position));
    IFresetCodecIO(&b.source);
    IFfreeCodecBuffer(&b);
  }
  qnzvtest::TempDir dir;
  const std::string file = (dir / "huge.dcm").string();
  qnzvtest::writeFile(file, part10({kSide, kSide, 8, "1", "1.2.840.10008.1.2.4.80", {encoded}, {}}));
  // Below 4 MiB, at most one 64th of the decoded frame, so the memory measured later comes from
  // decoding and not from the file.
  EXPECT_LT(std::filesystem::file_size(file), 4u << 20);
  // Measured from a small process that forks: a child spawned from this one would be charged with the
  // peak of this process, which held the frame to encode it.
  qnzvtest::writeFile(dir / "peak.py",
                      "import os, sys\n"
                      "pid = os.fork()\n"
                      "if pid == 0:\n"
                      "    fd = os.open(sys.argv[1], os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)\n"
                      "    os.dup2(fd, 1)\n"
                      "    os.execv(sys.argv[2], sys.argv[2:])\n"
                      "_, status, usage = os.wait4(pid, 0)\n"
                      "print(usage.ru_maxrss, os.waitstatus_to_exitcode(status))\n");
  // The script's arguments are the output file, then the probe and its own arguments. The
  // statistics go to out.txt, so what is captured here is just the peak and the exit code.
  const std::string peak = qnzvtest::runCommand("/usr/bin/python3 '" + (dir / "peak.py").string() + "' '" +
                                                (dir / "out.txt").string() + "' " + QNZV_PROBE_BINARY + " stats '" +
                                                file + "' 2>&1");
  long peakKiB = 0;
  int exitCode = -1;
  // If Python or the script fails, the captured text is its error message. The two numbers are
  // then not found and the text is shown.
  ASSERT_EQ(std::sscanf(peak.c_str(), "%ld %d", &peakKiB, &exitCode), 2) << peak;
  ASSERT_EQ(exitCode, 0) << peak;
  const std::string out = qnzvtest::readFile(dir / "out.txt");
  // Count, minimum and maximum of the pixels: one row in 64 is 200.
  EXPECT_EQ(out.substr(0, out.find(' ', out.find(' ', out.find(' ') + 1) + 1)), "268435456 10 200") << out;
  const long frameKiB = long{kSide} * kSide / 1024;
  // The frame is 262144 KiB, so the limit is 393216 KiB. A copy in doubles alone would take eight
  // times the frame, 2097152 KiB, and fail clearly.
  EXPECT_LT(peakKiB, frameKiB * 3 / 2) << peakKiB << " KiB for a frame of " << frameKiB << " KiB";
}
