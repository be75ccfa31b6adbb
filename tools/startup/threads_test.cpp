// Frames imported from eight threads at once, each thread making the start-up call itself: every thread
// gets the frames a single thread gets (run under ThreadSanitizer in CI, where a race is a failure).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "IFcodecCallbacks.h"
#include "ImportTestSupport.h"
#include "QnzvTest.h"

namespace {

// One file per codec path: RLE, JPEG lossy 8-bit colour and 12-bit grey, JPEG-LS, native.
const char* const kFiles[] = {"MR_small_RLE.dcm", "SC_rgb_jpeg_dcmtk.dcm", "JPEG-lossy.dcm",
                              "MR_small_jpeg_ls_lossless.dcm", "CT_small.dcm", "SC_rgb_rle_2frame.dcm"};

std::vector<std::vector<uint8_t>> importAll(const std::vector<std::string>& files) {
  std::vector<std::vector<uint8_t>> frames;
  for (const std::string& f : files) {
    imptest::Imported im(f);
    if (!im.info) {
      frames.emplace_back();
      continue;
    }
    int result = 0;
    frames.push_back(im.frame(1, &result));
    if (result != 0) frames.back().clear();
  }
  return frames;
}

}  // namespace

TEST(Threads, EightThreadsImportTheSameFramesAsOne) {
  std::vector<std::string> files;
  for (const char* name : kFiles) {
    std::string p = qnzvtest::pydicomFile(name).string();
    QNZV_REQUIRE_TESTDATA(p);
    files.push_back(p);
  }
  constexpr int kThreads = 8;
  std::vector<std::vector<std::vector<uint8_t>>> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      IFstartCodecs();
      // Each thread starts at another file, so different codecs run at the same moment.
      std::vector<std::string> mine(files.begin() + t % files.size(), files.end());
      mine.insert(mine.end(), files.begin(), files.begin() + t % files.size());
      auto frames = importAll(mine);
      std::rotate(frames.rbegin(), frames.rbegin() + t % files.size(), frames.rend());
      got[size_t(t)] = std::move(frames);
    });
  for (auto& th : threads) th.join();
  auto want = importAll(files);
  for (size_t i = 0; i < files.size(); ++i) ASSERT_FALSE(want[i].empty()) << files[i];
  for (int t = 0; t < kThreads; ++t)
    for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(got[size_t(t)][i], want[i]) << "thread " << t << " " << files[i];
}
