// Local files, remote names refused without a transport, and the request record layout.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "QnzvNoNetwork.h"
#include "QnzvTest.h"
#include "netfile.h"

namespace {

using qnzvtest::TempDir;

// A file that cannot be opened reads as an empty string, so equality with non-empty content also
// proves that the file exists.
std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream's destructor closes the file, so the bytes are written out before the caller opens it
// again.
void spit(const std::filesystem::path& p, const std::string& s) {
  std::ofstream out(p, std::ios::binary);
  out << s;
}

// Covers names with and without a port, the port limits, empty parts, a forbidden host character
// and paths that hold "&" but are local. For the local rows only the answer is checked.
TEST(NetNameTest, RemoteFormTable) {
  struct Case { const char* name; bool remote; const char* host; int port; const char* path; } cases[] = {
      {"host:104&/x", true, "host", 104, "/x"},
      {"scanner&/data/a.dcm", true, "scanner", 0, "/data/a.dcm"},
      {"10.0.0.7:65535&C:/x", true, "10.0.0.7", 65535, "C:/x"},
      {"/tmp/a&b", false, "", 0, ""},
      {"./a&b", false, "", 0, ""},
      {"dir/a&b", false, "", 0, ""},
      {"host:0&/x", false, "", 0, ""},
      {"host:70000&/x", false, "", 0, ""},
      {"host:12a&/x", false, "", 0, ""},
      {"host:&/x", false, "", 0, ""},
      {"&/x", false, "", 0, ""},
      {"host&", false, "", 0, ""},
      {"ho st&/x", false, "", 0, ""},
      {"plainfile", false, "", 0, ""},
      {"", false, "", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    netRemoteName n{};
    // An ASSERT, since comparing the parts means nothing once the answer itself is wrong.
    ASSERT_EQ(netIsRemoteName(c.name, &n), c.remote);
    if (c.remote) {
      EXPECT_STREQ(n.host, c.host);
      EXPECT_EQ(n.port, c.port);
      EXPECT_STREQ(n.path, c.path);
    }
  }
  // The name is tested before `out` is used, so two nulls must answer false without a crash.
  EXPECT_FALSE(netIsRemoteName(nullptr, nullptr));
}

TEST(NetStreamTest, LocalFilesOpenAndCopy) {
  TempDir dir;
  auto src = dir.path() / "in.bin";
  // More than three of netStreamCopy's 65536-byte buffers, so the copy runs through full reads and
  // a final short one.
  std::string content(200000, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  spit(src, content);
  BAstream* in = netStreamOpen(src.c_str(), "rb");
  ASSERT_NE(in, nullptr);
  char head[4];
  // Moves the input four bytes on; the copy below matches the source only if netStreamCopy rewinds
  // first.
  ASSERT_EQ(BAstreamRead(in, head, 1, 4), 4u);
  auto dst = dir.path() / "out.bin";
  netFile* f = netFileOpen(dst.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  BAstream* out = netStreamCreate(f);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(netStreamCopy(in, out), 0) << "the whole stream, from its start";
  // Also closes the FILE taken over from `f`, which is why netFileClose is not called.
  BAstreamRelease(out);
  BAstreamRelease(in);
  EXPECT_EQ(slurp(dst), content);

  auto copy = dir.path() / "copy.bin";
  EXPECT_EQ(netCopyFile(src.c_str(), copy.c_str()), 0);
  EXPECT_EQ(slurp(copy), content);
  // A failed copy leaves no partial target behind.
  auto missing = dir.path() / "missing.bin";
  auto target = dir.path() / "target.bin";
  EXPECT_EQ(netCopyFile(missing.c_str(), target.c_str()), -1);
  EXPECT_FALSE(std::filesystem::exists(target));
  // The source opens here but the target's directory does not exist, so the failure comes from the
  // output side, after the input stream was made.
  EXPECT_EQ(netCopyFile(src.c_str(), (dir.path() / "no/such/dir/x").c_str()), -1);
  size_t entries = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  // The three are in.bin, out.bin and copy.bin; a temporary left by either failed copy would raise
  // the count.
  EXPECT_EQ(entries, 3u) << "no temporary files left";
  EXPECT_EQ(netStreamOpen((dir.path() / "none").c_str(), "rb"), nullptr);
  EXPECT_EQ(netStreamCopy(nullptr, nullptr), -1);
}

TEST(NetStreamTest, RemoteNamesFailAtOnce) {
  // At once: without a transport nothing is looked up or connected.
  const int before = qnzvtest::networkCalls().load();
  EXPECT_EQ(netStreamOpen("host:104&/x", "rb"), nullptr);
  EXPECT_EQ(netFileOpen("host:104&/x", "rb"), nullptr);
  // The target is local, so the refusal comes from opening the source, before the output file is
  // created.
  EXPECT_EQ(netCopyFile("host:104&/x", "/tmp/qnzv-never-written"), -1);
  EXPECT_FALSE(std::filesystem::exists("/tmp/qnzv-never-written"));
  // A remote target is refused before the source is opened, so the result does not depend on
  // /etc/hostname existing.
  EXPECT_EQ(netCopyFile("/etc/hostname", "host&/y"), -1);
  netCloseSharedConnection();
  EXPECT_EQ(qnzvtest::networkCalls().load(), before) << "a connection was attempted";
  // The counter sees a lookup when one happens.
  struct addrinfo* res = nullptr;
  // Whether the name resolves does not matter; the count has to rise by one, which shows that the
  // unchanged count above was not a dead counter.
  if (getaddrinfo("localhost", nullptr, nullptr, &res) == 0) freeaddrinfo(res);
  EXPECT_EQ(qnzvtest::networkCalls().load(), before + 1);
}

TEST(NetProtocolTest, PingTimeoutFromTheEnvironment) {
  const char* old = getenv("JRV_NETPING_TIMEOUT");
  // Copied, because later setenv and unsetenv calls may invalidate the pointer from getenv.
  std::string saved = old ? old : "";
  unsetenv("JRV_NETPING_TIMEOUT");
  EXPECT_EQ(netPingTimeout(), 2);
  // One usable value, then zero, a negative, plain text, a number with trailing text and an empty
  // string, which all fall back to 2.
  struct { const char* v; int seconds; } cases[] = {{"5", 5}, {"0", 2}, {"-3", 2}, {"abc", 2}, {"7s", 2}, {"", 2}};
  for (const auto& c : cases) {
    setenv("JRV_NETPING_TIMEOUT", c.v, 1);
    EXPECT_EQ(netPingTimeout(), c.seconds) << c.v;
  }
  // An unset variable is unset again instead of being left as an empty string, so the environment
  // ends as it began.
  if (old) setenv("JRV_NETPING_TIMEOUT", saved.c_str(), 1);
  else unsetenv("JRV_NETPING_TIMEOUT");
}

TEST(NetProtocolTest, RequestRecordInNetworkOrderWithSplit64BitValues) {
  netRequest q{};
  q.opcode = NET_OP_READ;
  // Four different bytes, so a swapped order would show at wire[4] and wire[7].
  q.sequence = 0x01020304;
  q.result = -1;
  q.errnum = 2;
  // The halves 5 and 6 differ, so their last bytes, at 19 and 23, show which half was written
  // first.
  q.offset = 0x0000000500000006LL;
  q.length = -2;
  q.origin = 1;
  q.handle = 9;
  q.dataLength = 0x100;
  strcpy(q.mode, "rb");
  strcpy(q.path, "/data/x.dcm");
  uint8_t wire[NET_REQUEST_SIZE];
  // Fills the buffer with a non-zero value, so zeros found later can only come from the encoder.
  memset(wire, 0xAA, sizeof wire);
  netRequestEncode(q, wire);
  EXPECT_EQ(wire[3], NET_OP_READ);
  EXPECT_EQ(wire[4], 0x01);
  EXPECT_EQ(wire[7], 0x04);
  EXPECT_EQ(wire[8], 0xFF);
  EXPECT_EQ(wire[19], 0x05) << "high half first";
  EXPECT_EQ(wire[23], 0x06);
  EXPECT_EQ(wire[24], 0xFF);
  // 0x100 in the word at 40 is 00 00 01 00, which puts the 1 at byte 42.
  EXPECT_EQ(wire[42], 0x01);
  EXPECT_EQ(memcmp(wire + 44, "rb", 3), 0);
  // Twelve bytes are the eleven characters and the terminator.
  EXPECT_EQ(memcmp(wire + 60, "/data/x.dcm", 12), 0);
  EXPECT_EQ(wire[NET_REQUEST_SIZE - 1], 0) << "reserved bytes are zero";
  netRequest back{};
  ASSERT_TRUE(netRequestDecode(wire, &back));
  EXPECT_EQ(back.opcode, q.opcode);
  EXPECT_EQ(back.sequence, q.sequence);
  EXPECT_EQ(back.result, -1);
  EXPECT_EQ(back.offset, q.offset);
  EXPECT_EQ(back.length, -2);
  EXPECT_EQ(back.dataLength, 0x100u);
  EXPECT_STREQ(back.path, "/data/x.dcm");
  // A path without its terminator is refused.
  memset(wire + 60, 'A', 1024);
  // All 1024 bytes of the path field are 'A'. The zeros in the reserved area behind it must not
  // count as a terminator.
  EXPECT_FALSE(netRequestDecode(wire, &back));
  EXPECT_STREQ(NET_SERVICE_FILE, "qnfile");
  EXPECT_STREQ(NET_SERVICE_STAT, "qnstat");
}

}  // namespace
