/*
 * Checks BAmd5 against known digests of short texts and against the md5sum tool for files. One set
 * of generated bytes per size goes through the FILE* constructor, the by-path call and uneven
 * update calls, and all three must give the tool's digest. Digests are compared as upper-case hex
 * text, and an unfinished or failed digest reads as an empty string.
 */
#include <cstring>

#include "BAmd5.h"
#include "QnzvTest.h"

namespace {

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Cuts the digest from the front of the tool's output; a failed run gives "", which the caller
// catches by checking for 32 characters.
std::string md5sumOf(const std::filesystem::path& p) {
  int status = 0;
  std::string out = qnzvtest::runCommand("md5sum '" + p.string() + "'", &status);
  return status == 0 && out.size() >= 32 ? upper(out.substr(0, 32)) : std::string();
}

}  // namespace

TEST(BAmd5, TestSuiteOfTheAlgorithm) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "D41D8CD98F00B204E9800998ECF8427E"},
      {"a", "0CC175B9C0F1B6A831C399E269772661"},
      {"abc", "900150983CD24FB0D6963F7D28E17F72"},
      {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
      {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57EDF4A22BE3C955AC49DA2E2107B67A"},
  };
  for (auto [text, hex] : cases) {
    BAmd5 md5;
    md5.update(text, strlen(text));
    EXPECT_EQ(md5.hex_digest(), "") << "not finished yet";
    md5.finalize();
    EXPECT_EQ(md5.hex_digest(), hex) << text;
  }
}

// Files of sizes around the 64-byte block and its 56-byte padding limit, read through a FILE*,
// against the md5sum tool.
TEST(BAmd5, FilesMatchMd5sum) {
  qnzvtest::TempDir t;
  uint32_t seed = 12345;
  // With 55 bytes, the 0x80 mark and the 8-byte length just fill a block (55 + 1 + 8 = 64); 56
  // bytes need a second one, and 119 and 120 repeat this one block later.
  for (size_t size : {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 128, 1000, 32768, 32769, 300001}) {
    std::string data(size, '\0');
    for (char& c : data) {
      seed = seed * 1103515245u + 12345u;
      c = static_cast<char>(seed >> 24);
    }
    auto path = t / ("f" + std::to_string(size));
    qnzvtest::writeFile(path, data);
    std::string expected = md5sumOf(path);
    ASSERT_EQ(expected.size(), 32u);
    FILE* f = fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    BAmd5 md5(f);
    // Closing first shows that the constructor has already read and finished everything.
    fclose(f);
    EXPECT_TRUE(md5.ok());
    EXPECT_EQ(md5.hex_digest(), expected) << size;
    EXPECT_EQ(BAmd5::hexOfFile(path.c_str()), expected) << size;

    // Fed in uneven chunks, the digest is the same.
    BAmd5 chunked;
    for (size_t off = 0; off < data.size();) {
      // Offsets run 0, 1, 3, 7, 15, 31, 63, 127, so chunks start at varying places inside a block.
      size_t n = std::min<size_t>(off % 97 + 1, data.size() - off);
      chunked.update(data.data() + off, n);
      off += n;
    }
    chunked.finalize();
    EXPECT_EQ(chunked.hex_digest(), expected) << size;
  }
  auto dicom = qnzvtest::pydicomFile("CT_small.dcm");
  if (!dicom.empty()) {
    EXPECT_EQ(BAmd5::hexOfFile(dicom.c_str()), md5sumOf(dicom));
  }
  EXPECT_EQ(BAmd5::hexOfFile((t / "missing").c_str()), "");
  BAmd5 none(nullptr);
  EXPECT_FALSE(none.ok());
  EXPECT_EQ(none.hex_digest(), "");
}
