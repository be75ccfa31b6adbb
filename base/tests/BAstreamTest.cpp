#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "BAfile.h"
#include "BAstream.h"
#include "tools/testing/QnzvTest.h"

namespace {

using qnzvtest::TempDir;

// The two implementations under test: a plain file stream, or a buffered one over it (with a buffer
// small enough that the cases cross its edges).
enum class Kind { File, Buffered, BufferedTiny };

struct Opened {
  BAstream* file = nullptr;
  BAstream* top = nullptr;  // what the case uses
  ~Opened() {
    if (top != file) BAstreamClose(top);
    BAstreamClose(file);
  }
};

void open(Opened& o, const std::string& path, const char* mode, Kind kind) {
  o.file = BAstreamOpenFile(path.c_str(), mode);
  ASSERT_NE(o.file, nullptr) << path;
  if (kind == Kind::File) {
    o.top = o.file;
  } else {
    o.top = BAstreamNewBuffered(o.file, kind == Kind::Buffered ? BA_STREAM_BUFFER_SIZE : 7);
    ASSERT_NE(o.top, nullptr);
  }
}

class StreamKinds : public testing::TestWithParam<Kind> {};

INSTANTIATE_TEST_SUITE_P(All, StreamKinds, testing::Values(Kind::File, Kind::Buffered, Kind::BufferedTiny),
                         [](const testing::TestParamInfo<Kind>& i) {
                           return i.param == Kind::File       ? std::string("File")
                                  : i.param == Kind::Buffered ? std::string("Buffered")
                                                              : std::string("BufferedTiny");
                         });

constexpr int64_t kFourGiB = int64_t{1} << 32;

TEST_P(StreamKinds, SeeksAndReadsPastFourGiBInASparseFile) {
  TempDir dir;
  std::string path = (dir / "sparse.bin").string();
  const int64_t markerAt = kFourGiB + 12345;
  const int64_t length = kFourGiB + 65536;
  const char marker[] = "MARKER-beyond-4GiB";
  {
    int fd = ::open(path.c_str(), O_CREAT | O_RDWR | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, length), 0) << "the temporary folder does not take sparse files";
    ASSERT_EQ(pwrite(fd, marker, sizeof marker, markerAt), static_cast<ssize_t>(sizeof marker));
    ASSERT_EQ(pwrite(fd, "Z", 1, length - 1), 1);
    close(fd);
  }
  Opened o;
  open(o, path, "r+b", GetParam());
  EXPECT_EQ(BAstreamSize(o.top), length);

  // Absolute seek, read, tell.
  ASSERT_EQ(BAstreamSeek(o.top, markerAt, BA_SEEK_SET), 0);
  EXPECT_EQ(BAstreamTell(o.top), markerAt);
  char got[sizeof marker] = {};
  ASSERT_EQ(BAstreamRead(o.top, got, sizeof got, 1), 1u);
  EXPECT_STREQ(got, marker);
  EXPECT_EQ(BAstreamTell(o.top), markerAt + static_cast<int64_t>(sizeof marker));

  // Relative seek backwards over the marker, and from the end.
  ASSERT_EQ(BAstreamSeek(o.top, -static_cast<int64_t>(sizeof marker) + 7, BA_SEEK_CUR), 0);
  EXPECT_EQ(BAstreamTell(o.top), markerAt + 7);
  EXPECT_EQ(BAstreamGetc(o.top), marker[7]);
  ASSERT_EQ(BAstreamSeek(o.top, -1, BA_SEEK_END), 0);
  EXPECT_EQ(BAstreamTell(o.top), length - 1);
  EXPECT_EQ(BAstreamGetc(o.top), 'Z');
  EXPECT_EQ(BAstreamGetc(o.top), EOF);
  EXPECT_TRUE(BAstreamEof(o.top));

  // Writing up there goes to the right place and clears nothing else.
  ASSERT_EQ(BAstreamSeek(o.top, markerAt + 2, BA_SEEK_SET), 0);
  EXPECT_FALSE(BAstreamEof(o.top));
  ASSERT_EQ(BAstreamWrite(o.top, "rk", 1, 2), 2u);
  EXPECT_EQ(BAstreamTell(o.top), markerAt + 4);
  ASSERT_EQ(BAstreamSeek(o.top, markerAt, BA_SEEK_SET), 0);
  ASSERT_EQ(BAstreamRead(o.top, got, 1, 6), 6u);
  EXPECT_EQ(std::string(got, 6), "MArkER");
  EXPECT_EQ(BAstreamFlush(o.top), 0);
}

TEST_P(StreamKinds, LinesPushBackAndEnd) {
  TempDir dir;
  std::string path = (dir / "lines.txt").string();
  qnzvtest::writeFile(path, "first line\nsecond\n\nlast without newline");
  Opened o;
  open(o, path, "rb", GetParam());
  char line[64];
  ASSERT_NE(BAstreamGets(o.top, line, sizeof line), nullptr);
  EXPECT_STREQ(line, "first line\n");
  // A short buffer gets the line in pieces, each terminated.
  ASSERT_NE(BAstreamGets(o.top, line, 4), nullptr);
  EXPECT_STREQ(line, "sec");
  ASSERT_NE(BAstreamGets(o.top, line, sizeof line), nullptr);
  EXPECT_STREQ(line, "ond\n");
  ASSERT_NE(BAstreamGets(o.top, line, sizeof line), nullptr);
  EXPECT_STREQ(line, "\n");
  // Push back: the byte read next is the one pushed, and the position goes back.
  EXPECT_EQ(BAstreamGetc(o.top), 'l');
  int64_t at = BAstreamTell(o.top);
  EXPECT_EQ(BAstreamUngetc(o.top, 'L'), 'L');
  EXPECT_EQ(BAstreamTell(o.top), at - 1);
  ASSERT_NE(BAstreamGets(o.top, line, sizeof line), nullptr);
  EXPECT_STREQ(line, "Last without newline");
  EXPECT_EQ(BAstreamGets(o.top, line, sizeof line), nullptr);
  EXPECT_TRUE(BAstreamEof(o.top));
  EXPECT_FALSE(BAstreamError(o.top));
  // Rewind clears the end and starts again.
  BAstreamRewind(o.top);
  EXPECT_FALSE(BAstreamEof(o.top));
  EXPECT_EQ(BAstreamTell(o.top), 0);
  ASSERT_NE(BAstreamGets(o.top, line, sizeof line), nullptr);
  EXPECT_STREQ(line, "first line\n");
}

TEST_P(StreamKinds, WritesThenReadsBackWholeElements) {
  TempDir dir;
  std::string path = (dir / "rw.bin").string();
  Opened o;
  open(o, path, "w+b", GetParam());
  std::string data;
  for (int i = 0; i < 20000; ++i) data.push_back(static_cast<char>(i * 7 + i / 256));
  ASSERT_EQ(BAstreamPuts(o.top, "head:"), 0);
  ASSERT_EQ(BAstreamWrite(o.top, data.data(), 4, data.size() / 4), data.size() / 4);
  ASSERT_EQ(BAstreamWrite(o.top, "xyz", 1, 3), 3u);
  EXPECT_EQ(BAstreamTell(o.top), static_cast<int64_t>(5 + data.size() + 3));

  ASSERT_EQ(BAstreamSeek(o.top, 5, BA_SEEK_SET), 0);
  std::string back(data.size(), '\0');
  // Read in odd pieces so that they straddle any buffer edge.
  size_t done = 0;
  for (size_t piece = 1; done < back.size(); piece = piece * 3 % 1001 + 1) {
    size_t n = std::min(piece, back.size() - done);
    ASSERT_EQ(BAstreamRead(o.top, &back[done], 1, n), n) << done;
    done += n;
  }
  EXPECT_EQ(back, data);
  // Three bytes remain: asking for two 2-byte elements gives one whole element.
  char tail[4] = {};
  EXPECT_EQ(BAstreamRead(o.top, tail, 2, 2), 1u);
  EXPECT_EQ(std::string(tail, 2), "xy");
  EXPECT_TRUE(BAstreamEof(o.top));
  // Switching from reading to writing and back keeps the position.
  ASSERT_EQ(BAstreamSeek(o.top, 0, BA_SEEK_SET), 0);
  EXPECT_EQ(BAstreamGetc(o.top), 'h');
  ASSERT_EQ(BAstreamWrite(o.top, "E", 1, 1), 1u);
  EXPECT_EQ(BAstreamGetc(o.top), 'a');
  EXPECT_EQ(BAstreamTell(o.top), 3);
  ASSERT_EQ(BAstreamFlush(o.top), 0);
  EXPECT_EQ(qnzvtest::readFile(path).substr(0, 5), "hEad:");
}

TEST(BAstream, InvalidStreamsAnswerFailures) {
  char buf[8];
  EXPECT_EQ(BAstreamOpenFile("/nonexistent/folder/file", "rb"), nullptr);
  EXPECT_EQ(BAstreamOpenFile(nullptr, "rb"), nullptr);
  EXPECT_EQ(BAstreamNewFile(nullptr), nullptr);
  EXPECT_EQ(BAstreamNewBuffered(nullptr), nullptr);
  EXPECT_EQ(BAstreamClose(nullptr), EOF);
  EXPECT_EQ(BAstreamSeek(nullptr, 0, 0), -1);
  EXPECT_EQ(BAstreamTell(nullptr), -1);
  EXPECT_EQ(BAstreamRead(nullptr, buf, 1, 1), 0u);
  EXPECT_EQ(BAstreamWrite(nullptr, buf, 1, 1), 0u);
  EXPECT_EQ(BAstreamGets(nullptr, buf, 8), nullptr);
  EXPECT_EQ(BAstreamPuts(nullptr, "x"), EOF);
  EXPECT_EQ(BAstreamRetain(nullptr), 0);
  // A record without the magic number is refused, not dispatched.
  BAstream fake{};
  EXPECT_FALSE(BAstreamIsValid(&fake));
  EXPECT_EQ(BAstreamTell(&fake), -1);
  EXPECT_EQ(BAstreamClose(&fake), EOF);
}

TEST(BAstream, ReferencesAndOwnership) {
  TempDir dir;
  std::string path = (dir / "refs.bin").string();
  qnzvtest::writeFile(path, "0123456789");
  BAstream* file = BAstreamOpenFile(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(BAstreamRetain(file), 2);
  EXPECT_EQ(BAstreamRelease(file), 0);  // one reference left
  EXPECT_EQ(BAstreamGetc(file), '0');

  // The buffered stream holds its own reference; closing it leaves the inner one open where the
  // buffered reader had got to.
  BAstream* buffered = BAstreamNewBuffered(file);
  ASSERT_NE(buffered, nullptr);
  EXPECT_EQ(file->refCount, 2);
  EXPECT_EQ(BAstreamGetc(buffered), '1');
  EXPECT_EQ(BAstreamGetc(buffered), '2');
  EXPECT_EQ(BAstreamClose(buffered), 0);
  EXPECT_EQ(file->refCount, 1);
  EXPECT_EQ(BAstreamTell(file), 3);
  EXPECT_EQ(BAstreamGetc(file), '3');
  EXPECT_EQ(BAstreamClose(file), 0);

  // A stream over a caller's FILE leaves it open unless told otherwise.
  FILE* f = fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  BAstream* wrapped = BAstreamNewFile(f);
  ASSERT_NE(wrapped, nullptr);
  EXPECT_EQ(BAstreamGetc(wrapped), '0');
  EXPECT_EQ(BAstreamClose(wrapped), 0);
  EXPECT_EQ(fgetc(f), '1');
  BAstream* owning = BAstreamNewFile(f, true);
  ASSERT_NE(owning, nullptr);
  EXPECT_EQ(BAstreamClose(owning), 0);  // closes f
}

TEST(BAstream, BufferedWritesReachTheFileOnClose) {
  TempDir dir;
  std::string path = (dir / "out.bin").string();
  BAstream* file = BAstreamOpenFile(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  BAstream* buffered = BAstreamNewBuffered(file);
  ASSERT_NE(buffered, nullptr);
  std::string big(BA_STREAM_BUFFER_SIZE * 2 + 17, 'q');
  EXPECT_EQ(BAstreamPuts(buffered, "abc"), 0);
  EXPECT_EQ(BAstreamWrite(buffered, big.data(), 1, big.size()), big.size());
  EXPECT_EQ(BAstreamPuts(buffered, "end"), 0);
  EXPECT_EQ(BAstreamClose(buffered), 0);
  EXPECT_EQ(BAstreamClose(file), 0);
  EXPECT_EQ(qnzvtest::readFile(path), "abc" + big + "end");
}

}  // namespace

namespace {
std::vector<std::string> g_seen;
void seeOpen(const char* path, const char* mode) { g_seen.push_back(std::string(mode) + " " + path); }
}  // namespace

// Every open by name of the file layer reaches the hook, with its mode, also when the open fails; none
// does once it is removed.
TEST(BAstream, TheOpenHookSeesEveryOpenByName) {
  TempDir dir;
  const std::string a = (dir / "a.bin").string(), missing = (dir / "missing").string();
  g_seen.clear();
  BAsetFileOpenHook(seeOpen);
  BAstream* s = BAstreamOpenFile(a.c_str(), "w+b");
  ASSERT_NE(s, nullptr);
  BAstreamClose(s);
  FILE* f = BAfileOpen(a.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  for (int flags : {O_RDONLY, O_WRONLY, O_RDWR}) {
    const int fd = BAfileOpenFd(a.c_str(), flags);
    ASSERT_GE(fd, 0);
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << "descriptors are not inherited";
    ::close(fd);
  }
  EXPECT_EQ(BAfileOpenFd(missing.c_str(), O_RDONLY), -1);
  EXPECT_EQ(BAstreamOpenFile(missing.c_str(), "rb"), nullptr);
  BAsetFileOpenHook(nullptr);
  EXPECT_EQ(BAfileOpen(missing.c_str(), "rb"), nullptr);
  const std::vector<std::string> expected = {"w+b " + a, "rb " + a, "rb " + a, "wb " + a, "r+b " + a,
                                             "rb " + missing, "rb " + missing};
  EXPECT_EQ(g_seen, expected);
}
