// The background reader: notices, pixels against the import layer, reordering, cancellation, stop.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "BGNDpixelReader.h"
#include "GPframeArena.h"
#include "GPmemoryManager.h"
#include "ModelTestSupport.h"
#include "QnOriginalImage.h"
#include "ZVimageItem.h"
#include "ZVpixelLoading.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

void pump(const std::function<bool()>& until, int ms = 20000) {
  QElapsedTimer t;
  t.start();
  while (!until() && t.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(1ms);
  }
}

std::vector<std::string> ctSeries() {
  std::vector<std::string> v;
  for (auto& e : fs::directory_iterator(mtest::dicomdirTests() / "98892001/CT5N")) v.push_back(e.path().string());
  std::sort(v.begin(), v.end());
  return v;
}

TEST(PixelReader, ReadsEveryFrameWithOneBusyAndOneIdleNotice) {
  mtest::ensureApp();
  BGNDpixelReader reader;
  ASSERT_TRUE(reader.Init());
  ZVpixelLoader loader(reader);
  std::vector<ZVimageItem*> items;
  for (const auto& f : ctSeries()) items.push_back(ZVimageItem::Open(f));
  auto dir = qnzvtest::testdataDir();
  ASSERT_FALSE(dir.empty()) << "../shared/testdata missing";
  items.push_back(ZVimageItem::Open((dir / "multiframe/emri_small_10f.dcm").string()));
  for (auto* it : items) ASSERT_TRUE(it);
  auto* image = new CQnOriginalImage(items);
  for (auto* it : items) it->Release();
  ASSERT_EQ(image->GetFrameCount(), 15);
  loader.AddImage(image);
  std::map<std::pair<CQnOriginalImage*, int>, int> notices;
  int ok = 0;
  loader.onFrame = [&](CQnOriginalImage* im, int frame, int status) {
    ++notices[{im, frame}];
    if (status == 0) ++ok;
  };
  EXPECT_EQ(image->RequestPixels(reader), 15);
  pump([&] { return ok == 15 && loader.IdleNotices() == 1; }, 30000);
  EXPECT_EQ(ok, 15);
  EXPECT_EQ(loader.BusyNotices(), 1);
  EXPECT_EQ(loader.IdleNotices(), 1);
  // Pixels equal those the import layer delivers for the same frames.
  for (CZVframe* f : image->Frames()) {
    auto* of = static_cast<CQnOriginalFrame*>(f);
    EXPECT_TRUE(of->ArePixelsLoaded());
    ZVimageItem* fresh = ZVimageItem::Open(of->GetItem()->Path());
    ASSERT_TRUE(fresh);
    std::vector<uint8_t> want(static_cast<size_t>(of->GetItem()->Store()->FrameSize()));
    ASSERT_EQ(fresh->ReadFrame(of->GetFrameIndex() + 1, want.data(), static_cast<int64_t>(want.size()), true), 0);
    const void* got = of->GetItem()->Store()->GetFrameBuffer(of->GetFrameIndex());
    EXPECT_EQ(std::memcmp(got, want.data(), want.size()), 0) << of->GetItem()->Path() << " " << of->GetFrameIndex();
    fresh->Release();
    // The range entry now holds the pixels' extrema, as the image library finds them.
    double mx = 0, mn = 0;
    ASSERT_TRUE(f->GetExtrema(&mx, &mn));
    EXPECT_EQ(f->GetMinStoredValue(), static_cast<int32_t>(mn));
    EXPECT_EQ(f->GetMaxStoredValue(), static_cast<int32_t>(mx));
  }
  loader.RemoveImage(image);
  image->Release();
  EXPECT_TRUE(reader.Stop(5000ms));
}

int64_t vmSize() {
  std::ifstream in("/proc/self/status");
  std::string key;
  int64_t kb = 0;
  while (in >> key)
    if (key == "VmSize:" && in >> kb) return kb * 1024;
  return -1;
}

TEST(PixelReader, ClosingASeriesGivesBackItsFrameMemory) {
  mtest::ensureApp();
  BGNDpixelReader reader;
  ASSERT_TRUE(reader.Init());
  ZVpixelLoader loader(reader);
  // The CT's 16 x 16 frames are smaller than a page and come from the heap; the multi-frame file's
  // 64 x 64 frames from the series' arena.
  auto files = ctSeries();
  ASSERT_FALSE(files.empty());
  const auto dir = qnzvtest::testdataDir();
  ASSERT_FALSE(dir.empty()) << "../shared/testdata missing";
  files.push_back((dir / "multiframe/emri_small_10f.dcm").string());
  int64_t ram0 = 0, arenas0 = 0, vm0 = 0;
  for (int round = 0; round < 4; ++round) {
    // After the first round: the reader's thread and the heap have what they keep.
    if (round == 1) {
      ram0 = GPMemoryManager::GetStatistic().Get(0);
      arenas0 = GPMemoryManager::FrameArena::ProcessMappedBytes();
      vm0 = vmSize();
    }
    std::vector<ZVimageItem*> items;
    for (const auto& f : files) items.push_back(ZVimageItem::Open(f));
    for (auto* it : items) ASSERT_TRUE(it);
    auto* image = new CQnOriginalImage(items);
    for (auto* it : items) it->Release();
    loader.AddImage(image);
    int ok = 0;
    loader.onFrame = [&](CQnOriginalImage*, int, int status) { ok += status == 0; };
    const int n = image->RequestPixels(reader);
    pump([&] { return ok == n; });
    ASSERT_EQ(ok, n);
    if (round > 0) {
      EXPECT_GT(GPMemoryManager::GetStatistic().Get(0), ram0);
      EXPECT_GE(GPMemoryManager::FrameArena::ProcessMappedBytes() - arenas0,
                static_cast<int64_t>(GPMemoryManager::FrameArena::kBlockSize));
    }
    loader.RemoveImage(image);
    image->Release();
    if (round > 0) {
      EXPECT_EQ(GPMemoryManager::GetStatistic().Get(0), ram0) << round;
      EXPECT_EQ(GPMemoryManager::FrameArena::ProcessMappedBytes(), arenas0) << round;
      // The blocks are unmapped, not kept: the address space is back (give or take the heap's slack).
      EXPECT_LT(vmSize() - vm0, static_cast<int64_t>(GPMemoryManager::FrameArena::kBlockSize) / 4) << round;
    }
  }
  EXPECT_TRUE(reader.Stop(5000ms));
}

// Each frame's own result reaches the loader: a file cut to half its pixels fails, its neighbour reads.
TEST(PixelReader, EachFrameArrivesWithItsOwnStatus) {
  mtest::ensureApp();
  qnzvtest::TempDir dir;
  const auto files = ctSeries();
  ASSERT_GE(files.size(), 2u);
  const fs::path cut = dir.path() / "cut.dcm";
  fs::copy_file(files[1], cut);
  ZVimageItem* probe = ZVimageItem::Open(files[1]);
  ASSERT_TRUE(probe);
  const auto pixels = static_cast<uintmax_t>(probe->Columns()) * probe->Rows() * 2;
  probe->Release();
  fs::resize_file(cut, fs::file_size(cut) - pixels / 2);
  BGNDpixelReader reader;
  ASSERT_TRUE(reader.Init());
  ZVpixelLoader loader(reader);
  std::vector<ZVimageItem*> items{ZVimageItem::Open(files[0]), ZVimageItem::Open(cut.string())};
  for (auto* it : items) ASSERT_TRUE(it);
  auto* image = new CQnOriginalImage(items);
  loader.AddImage(image);
  std::vector<int> status;
  loader.onFrame = [&](CQnOriginalImage*, int, int st) { status.push_back(st); };
  for (auto* it : items) it->Release();
  ASSERT_EQ(image->RequestPixels(reader), 2);
  pump([&] { return status.size() == 2; });
  std::sort(status.begin(), status.end());
  EXPECT_EQ(status, (std::vector<int>{-1, 0}));
  for (CZVframe* f : image->Frames()) {
    auto* of = static_cast<CQnOriginalFrame*>(f);
    EXPECT_EQ(of->ArePixelsLoaded(), of->GetItem()->Path() == files[0]) << of->GetItem()->Path();
  }
  loader.RemoveImage(image);
  image->Release();
  EXPECT_TRUE(reader.Stop(5000ms));
}

// A one-way latch: threads wait until it opens. The ceiling only guards against a hang.
class Latch {
 public:
  explicit Latch(bool open = false) : open_(open) {}
  void Open() {
    {
      std::lock_guard<std::mutex> g(m_);
      open_ = true;
    }
    cv_.notify_all();
  }
  bool IsOpen() {
    std::lock_guard<std::mutex> g(m_);
    return open_;
  }
  bool Wait(std::chrono::milliseconds ceiling = 30000ms) {
    std::unique_lock<std::mutex> g(m_);
    return cv_.wait_for(g, ceiling, [&] { return open_; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_;
};

// A source whose reads are held at a gate. It tells when a read has begun and ended, and when the
// reader has let go of all its items.
class GatedSource : public BGNDframeSource {
 public:
  std::atomic<int> refs{1};
  std::atomic<int> reads{0};
  Latch gate;
  Latch entered;
  Latch readEnded;
  Latch down;  // references back to one: the reader has let go of every item
  int AddRef() override { return ++refs; }
  int Release() override {
    int n = --refs;
    if (n == 1) down.Open();
    if (n == 0) delete this;
    return n;
  }
  int UseCount() const override { return refs.load(); }
  int ReadFrame(int number, void* buffer, int64_t size, bool) override {
    entered.Open();
    gate.Wait(60000ms);
    std::memset(buffer, number, static_cast<size_t>(size));
    ++reads;
    readEnded.Open();
    return 0;
  }
};

// The reader's Done notices, as keys for TakeDone.
struct NoticeLog {
  std::mutex m;
  std::condition_variable cv;
  std::vector<intptr_t> keys;
  void Add(intptr_t key) {
    {
      std::lock_guard<std::mutex> g(m);
      keys.push_back(key);
    }
    cv.notify_all();
  }
  size_t Count() {
    std::lock_guard<std::mutex> g(m);
    return keys.size();
  }
  bool WaitFor(size_t n, std::chrono::milliseconds ceiling = 30000ms) {
    std::unique_lock<std::mutex> g(m);
    return cv.wait_for(g, ceiling, [&] { return keys.size() >= n; });
  }
};

// Owner 1's first frame is being read when the owner is cancelled. The read is let go only once the
// cancel waits for it, so the reader finds the finished read's owner cancelled: nothing of owner 1
// reaches the done list or the notifier, and the cancel returns only after the read.
TEST(PixelReader, CancelMidReadGivesNoLaterNotice) {
  mtest::ensureApp();
  BGNDpixelReader reader;
  NoticeLog log;
  reader.SetNotifier([&](BGNDnotice k, intptr_t, intptr_t l) {
    if (k == BGNDnotice::Done) log.Add(l);
  });
  ASSERT_TRUE(reader.Init());
  auto* store = new GPMemoryManager::ImageStore();
  ASSERT_EQ(store->Init(8, 16, 16, 'S'), 0);
  auto* src1 = new GatedSource();
  auto* src2 = new GatedSource();
  for (int i = 0; i < 4; ++i) ASSERT_EQ(reader.Request(store, 0, i, "", "", 0, "", src1, 1), 0);
  for (int i = 4; i < 8; ++i) ASSERT_EQ(reader.Request(store, 0, i, "", "", 0, "", src2, 2), 0);
  ASSERT_TRUE(src1->entered.Wait());
  ASSERT_TRUE(reader.HasCurrent(1, 0));
  EXPECT_EQ(reader.GetPendingIndex(1, 1), 0);
  EXPECT_EQ(reader.GetPendingIndex(2, 7), 6);
  // Owner 2's last frame goes first; then before position 1.
  EXPECT_TRUE(reader.PromotePending(2, 7));
  EXPECT_EQ(reader.GetPendingIndex(2, 7), 0);
  EXPECT_EQ(reader.MovePendingBefore(2, 7, 2), 2);
  EXPECT_EQ(reader.GetPendingIndex(2, 7), 2);
  // Queue 1.1 1.2 2.7 1.3 2.4 2.5 2.6: owner 2's items to the head in one pass, in their order.
  EXPECT_EQ(reader.PromoteOwners({2, 9}), 4);
  EXPECT_EQ(reader.GetPendingIndex(2, 7), 0);
  EXPECT_EQ(reader.GetPendingIndex(2, 4), 1);
  EXPECT_EQ(reader.GetPendingIndex(2, 6), 3);
  EXPECT_EQ(reader.GetPendingIndex(1, 1), 4);
  EXPECT_EQ(reader.GetPendingIndex(1, 3), 6);
  EXPECT_EQ(reader.PromoteOwners({}), 0);
  EXPECT_EQ(reader.GetPendingIndex(2, 7), 0);
  // Held by the read in progress and the three queued items.
  ASSERT_EQ(src1->refs.load(), 5);
  reader.SetCancelWaitHook([&] { src1->gate.Open(); });
  reader.CancelOwner(1);
  reader.SetCancelWaitHook(nullptr);
  // The cancel waited for the read in progress, and dropped its result.
  EXPECT_TRUE(src1->gate.IsOpen()) << "the cancel did not wait for the read in progress";
  src1->gate.Open();
  EXPECT_TRUE(src1->readEnded.IsOpen());
  EXPECT_EQ(src1->reads.load(), 1);
  EXPECT_FALSE(reader.HasCurrent(1, -1));
  EXPECT_EQ(reader.GetPendingIndex(1, -1), -1);
  EXPECT_FALSE(reader.IsDone(1, -1));
  EXPECT_EQ(log.Count(), 0u);
  if (!reader.IsDone(1, -1)) EXPECT_TRUE(src1->down.Wait());  // the dropped item let go of its source
  // Owner 2 is read in full; its four notices are the only ones.
  src2->gate.Open();
  ASSERT_TRUE(log.WaitFor(4));
  std::vector<int> frames;
  {
    std::lock_guard<std::mutex> g(log.m);
    for (intptr_t key : log.keys) {
      BGNDpixelReader::Message* m = reader.TakeDone(key);
      ASSERT_TRUE(m);
      EXPECT_EQ(m->owner, 2);
      EXPECT_EQ(m->status, 0);
      frames.push_back(m->frameIndex);
      delete m;
    }
  }
  std::sort(frames.begin(), frames.end());
  EXPECT_EQ(frames, (std::vector<int>{4, 5, 6, 7}));
  EXPECT_EQ(src2->reads.load(), 4);
  EXPECT_EQ(src1->reads.load(), 1);
  EXPECT_FALSE(reader.IsDone(1, -1));
  EXPECT_TRUE(reader.Stop(5000ms));
  EXPECT_EQ(log.Count(), 4u);
  src1->Release();
  src2->Release();
  EXPECT_EQ(store->Release(), 0);  // the items' locks went with them
}

TEST(PixelReader, CancelledImageGetsNoNoticeThroughTheLoader) {
  mtest::ensureApp();
  BGNDpixelReader reader;
  ASSERT_TRUE(reader.Init());
  ZVpixelLoader loader(reader);
  std::vector<ZVimageItem*> items;
  for (const auto& f : ctSeries()) items.push_back(ZVimageItem::Open(f));
  auto* image = new CQnOriginalImage(items);
  for (auto* it : items) it->Release();
  loader.AddImage(image);
  int notices = 0;
  loader.onFrame = [&](CQnOriginalImage*, int, int) { ++notices; };
  image->RequestPixels(reader);
  // Closed before the user-interface thread looked at any notice: none may reach the image.
  loader.RemoveImage(image);
  image->Release();
  pump([&] { return loader.IdleNotices() == 1; }, 5000);
  EXPECT_EQ(notices, 0);
  EXPECT_TRUE(reader.Stop(5000ms));
}

// Two images read at once: each frame reaches the receiver of its own image, with the file it was read
// from, after the image has taken the pixels.
TEST(PixelReader, EachImageFramesReachItsOwnReceiver) {
  mtest::ensureApp();
  const auto dir = qnzvtest::testdataDir();
  ASSERT_FALSE(dir.empty()) << "../shared/testdata missing";
  BGNDpixelReader reader;
  ASSERT_TRUE(reader.Init());
  ZVpixelLoader loader(reader);
  auto makeImage = [](const std::vector<std::string>& files) {
    std::vector<ZVimageItem*> items;
    for (const auto& f : files) items.push_back(ZVimageItem::Open(f));
    for (auto* it : items) EXPECT_TRUE(it);
    auto* image = new CQnOriginalImage(items);
    for (auto* it : items) it->Release();
    return image;
  };
  CQnOriginalImage* ct = makeImage(ctSeries());
  CQnOriginalImage* mr = makeImage({(dir / "multiframe/emri_small_10f.dcm").string()});
  struct Receiver : ZVframeReceiver {
    std::map<std::pair<ZVimageItem*, int>, int> frames;
    int strangers = 0, unloaded = 0, delivered = 0;
    CQnOriginalImage* mine = nullptr;
    void OnFrameRead(CQnOriginalImage* image, ZVimageItem* item, int frameIndex, int status) override {
      ++delivered;
      if (image != mine) ++strangers;
      CQnOriginalFrame* f = image->FindFrame(item, frameIndex);
      if (!f || f->ArePixelsLoaded() != (status == 0)) ++unloaded;
      ++frames[{item, frameIndex}];
    }
  } ctReceiver, mrReceiver;
  ctReceiver.mine = ct;
  mrReceiver.mine = mr;
  loader.AddImage(ct, &ctReceiver);
  loader.AddImage(mr, &mrReceiver);
  int seen = 0;
  loader.onFrame = [&](CQnOriginalImage*, int, int) { ++seen; };
  const int n = ct->RequestPixels(reader) + mr->RequestPixels(reader);
  ASSERT_EQ(n, ct->GetFrameCount() + mr->GetFrameCount());
  pump([&] { return seen == n; });
  ASSERT_EQ(seen, n);
  for (Receiver* r : {&ctReceiver, &mrReceiver}) {
    EXPECT_EQ(r->strangers, 0);
    EXPECT_EQ(r->unloaded, 0);
    // Every frame of the receiver's image once, by its file and index.
    EXPECT_EQ(r->delivered, r->mine->GetFrameCount());
    for (CZVframe* f : r->mine->Frames()) {
      auto* of = static_cast<CQnOriginalFrame*>(f);
      EXPECT_EQ((r->frames[{of->GetItem(), of->GetFrameIndex()}]), 1) << of->GetItem()->Path() << " " << of->GetFrameIndex();
    }
  }
  loader.RemoveImage(ct);
  loader.RemoveImage(mr);
  ct->Release();
  mr->Release();
  EXPECT_TRUE(reader.Stop(5000ms));
}

// Stop gives up on a thread held in a read: it answers false while the read is still held, which only
// its time-out can make it do. Should Stop wait for the read instead, the guard lets the read go after
// a minute and the test fails rather than hangs.
TEST(PixelReader, StopReturnsWithinItsTimeOut) {
  auto* reader = new BGNDpixelReader();
  ASSERT_TRUE(reader->Init());
  auto* store = new GPMemoryManager::ImageStore();
  ASSERT_EQ(store->Init(1, 4, 4, 'S'), 0);
  auto* src = new GatedSource();
  ASSERT_EQ(reader->Request(store, 0, 0, "", "", 0, "", src, 9), 0);
  store->Release();
  ASSERT_TRUE(src->entered.Wait());
  Latch stopped;
  std::thread guard([&] {
    if (!stopped.Wait(60000ms)) src->gate.Open();
  });
  EXPECT_FALSE(reader->Stop(200ms));
  EXPECT_FALSE(src->readEnded.IsOpen());
  EXPECT_EQ(src->reads.load(), 0);
  stopped.Open();
  guard.join();
  delete reader;  // the left thread keeps its own state
  // Let go, the left thread finishes the read and frees its item on its own.
  src->gate.Open();
  EXPECT_TRUE(src->down.Wait());
  EXPECT_EQ(src->reads.load(), 1);
  src->Release();
}

TEST(LoadingBar, StepsAndDrawing) {
  mtest::ensureApp();
  ZVloadingBar bar;
  bar.Start(3);
  EXPECT_EQ(bar.state, 1);
  bar.Step();
  EXPECT_EQ(bar.state, 1);
  bar.Step();
  EXPECT_EQ(bar.state, 0);  // the third frame: hidden
  EXPECT_TRUE(bar.IsComplete());
  bar.Start(10);
  bar.ReduceTotal(20);
  EXPECT_EQ(bar.total, 0);
  EXPECT_TRUE(bar.IsComplete());

  bar.Start(4);
  bar.Step();  // 2 of 4
  QImage img(200, 100, QImage::Format_RGB32);
  img.fill(Qt::blue);
  {
    QPainter p(&img);
    bar.Draw(p, img.rect());
  }
  const QRect r = ZVloadingBar::BarRect(img.rect());
  EXPECT_EQ(r.left(), 200 * 3 / 4 + 2);
  EXPECT_EQ(img.pixel(r.left() + 2, r.center().y()), qRgb(0, 255, 0));       // done part
  EXPECT_EQ(img.pixel(r.right() - 2, r.center().y()), qRgb(0, 0, 0));        // rest
  EXPECT_EQ(img.pixel(10, 10), qRgb(0, 0, 255));                             // untouched
  bar.SetActive(2);
  {
    QPainter p(&img);
    bar.Draw(p, img.rect());
  }
  EXPECT_EQ(img.pixel(r.left() + 2, r.center().y()), qRgb(255, 255, 0));
}

}  // namespace
