/*
 * Drives a stream with random operations and keeps a string and a position beside it as the model
 * of what the file must hold. Each step applies one operation to both, compares the results, and
 * then compares the positions. The file is read back after closing, so bytes lost in a buffer show
 * up as well. The same seeds run on the bare file stream and on buffered ones of several sizes.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "BAstream.h"
#include "tools/testing/QnzvTest.h"

namespace {

// Random sequences of reads, writes, seeks, push-backs and flushes on a stream, checked step by step
// against a plain string holding what the file must contain.
void runAgainstModel(size_t bufferSize, uint32_t seed) {
  qnzvtest::TempDir dir;
  std::string path = (dir / "model.bin").string();
  std::string model;
  for (int i = 0; i < 300; ++i) model.push_back(static_cast<char>('A' + i % 26));
  qnzvtest::writeFile(path, model);
  BAstream* file = BAstreamOpenFile(path.c_str(), "r+b");
  ASSERT_NE(file, nullptr);
  BAstream* s = bufferSize ? BAstreamNewBuffered(file, bufferSize) : file;
  ASSERT_NE(s, nullptr);

  std::mt19937 rng(seed);
  // Gives 0 to n - 1, so n must be above zero. The fixed seeds repeat the same sequence on every
  // run.
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
  size_t pos = 0;
  int lastGot = -1;  // byte of the last successful getc, for a push-back
  for (int step = 0; step < 3000; ++step) {
    SCOPED_TRACE("buffer " + std::to_string(bufferSize) + " step " + std::to_string(step));
    int op = pick(7);
    if (op == 0) {  // read
      size_t n = static_cast<size_t>(pick(40));
      std::string got(n, '\0');
      size_t r = n ? BAstreamRead(s, &got[0], 1, n) : 0;
      // A seek may have left the position past the end, where a read gives nothing.
      size_t want = pos < model.size() ? std::min(n, model.size() - pos) : 0;
      ASSERT_EQ(r, want);
      ASSERT_EQ(got.substr(0, r), model.substr(std::min(pos, model.size()), r));
      pos += r;
      lastGot = -1;
    } else if (op == 1) {  // write
      size_t n = static_cast<size_t>(1 + pick(40));
      std::string data;
      for (size_t i = 0; i < n; ++i) data.push_back(static_cast<char>('a' + pick(26)));
      ASSERT_EQ(BAstreamWrite(s, data.data(), 1, n), n);
      // Writing past the end fills the gap with zero bytes, as the file system does.
      if (model.size() < pos) model.resize(pos, '\0');
      // Overwrites what exists and appends the rest: at position 290 of 300, 40 bytes replace 10
      // and the size becomes 330.
      model.replace(pos, std::min(n, model.size() - pos), data);
      pos += n;
      lastGot = -1;
    } else if (op == 2) {  // seek
      int origin = pick(3);
      // Reaches up to 9 bytes past the end.
      int64_t target = pick(static_cast<int>(model.size()) + 10);
      int64_t offset = origin == BA_SEEK_SET   ? target
                       : origin == BA_SEEK_CUR ? target - static_cast<int64_t>(pos)
                                               : target - static_cast<int64_t>(model.size());
      ASSERT_EQ(BAstreamSeek(s, offset, origin), 0);
      pos = static_cast<size_t>(target);
      lastGot = -1;
    } else if (op == 3) {  // getc
      int c = BAstreamGetc(s);
      if (pos < model.size()) {
        ASSERT_EQ(c, static_cast<unsigned char>(model[pos]));
        ++pos;
        lastGot = c;
      } else {
        ASSERT_EQ(c, EOF);
        ASSERT_TRUE(BAstreamEof(s));
        lastGot = -1;
      }
    } else if (op == 4 && lastGot >= 0) {  // push the byte back
      ASSERT_EQ(BAstreamUngetc(s, lastGot), lastGot);
      --pos;
      lastGot = -1;
    } else if (op == 5) {
      // A flush keeps lastGot, so a push-back right after it is also tried.
      ASSERT_EQ(BAstreamFlush(s), 0);
    }
    ASSERT_EQ(BAstreamTell(s), static_cast<int64_t>(pos));
  }
  ASSERT_FALSE(BAstreamError(s));
  if (s != file) {
    // The buffered stream closes first, while the file it still has to write to is open.
    ASSERT_EQ(BAstreamClose(s), 0);
  }
  ASSERT_EQ(BAstreamClose(file), 0);
  EXPECT_EQ(qnzvtest::readFile(path), model);
}

TEST(BAstreamModel, RandomOperationsMatchAPlainString) {
  // Size 0 means no buffer; 1, 3 and 7 make most transfers cross a buffer edge.
  for (size_t bufferSize : {size_t{0}, size_t{1}, size_t{3}, size_t{7}, size_t{64}, BA_STREAM_BUFFER_SIZE}) {
    for (uint32_t seed : {1u, 2u, 3u}) runAgainstModel(bufferSize, seed);
  }
}

}  // namespace
