/*
 * Checks that window messages and timers reach their handlers, on the right thread and in the
 * right order. TestWindow records in its two vectors what its message map routes to it, and the
 * tests read them after sending, posting or running the event loop. A send returns the handler's
 * answer, even to a worker thread, while a post is only queued until the loop runs. Workers post
 * and send through the window's handle, which may outlive the window.
 */
#include "GuiTestApp.h"
#include "QnWnd.h"

#include <QThread>
#include <QWidget>

#include <atomic>
#include <thread>
#include <vector>

namespace {

class TestWindow : public QWidget, public QnWnd {
 public:
  // QWidget is listed first among the bases, so it is already constructed when QnWnd receives the
  // pointer.
  TestWindow() : QnWnd(this) { useMessageMap(this, kMap); }
  LRESULT onData(WPARAM w, LPARAM l) {
    received.push_back({w, l});
    // Adding one ties the answer to the parameter: 42 gives 43, which cannot be mistaken for the 0
    // of an unhandled message.
    return LRESULT(w + 1);
  }
  LRESULT onTimer(WPARAM id, LPARAM) {
    ticks.push_back(id);
    if (id == 7) KillTimer(7);  // one-shot
    return 0;
  }
  std::vector<std::pair<WPARAM, LPARAM>> received;
  std::vector<WPARAM> ticks;
  static const QnMsgMap<TestWindow> kMap;
};

// A registered message is listed by name because its id is given out at run time; a standard one
// is listed by number.
const QnMsgMap<TestWindow> TestWindow::kMap = {
    {"WM_TEST_DATA", &TestWindow::onData},
    {WM_TIMER, &TestWindow::onTimer},
};

// A derived window whose own map comes before its base's.
class DerivedWindow : public TestWindow {
 public:
  // The base constructor has already installed its map, so this one comes second and yet is
  // searched first: a parameter of 1 answers 101, not 2.
  DerivedWindow() { useMessageMap(this, kDerived); }
  LRESULT onDataDerived(WPARAM w, LPARAM) { return LRESULT(w + 100); }
  static const QnMsgMap<DerivedWindow> kDerived;
};
const QnMsgMap<DerivedWindow> DerivedWindow::kDerived = {{"WM_TEST_DATA", &DerivedWindow::onDataDerived}};

}  // namespace

TEST(WindowMessages, RegisteredIdsAreStablePerName) {
  const uint32_t a = registerWindowMessage("WM_QNZV_SHOWAPP");
  const uint32_t b = registerWindowMessage("WM_QNZV_NEWWINDOW");
  EXPECT_GE(a, QN_FIRST_REGISTERED);
  EXPECT_GE(b, QN_FIRST_REGISTERED);
  EXPECT_NE(a, b);
  EXPECT_EQ(a, registerWindowMessage("WM_QNZV_SHOWAPP"));
  EXPECT_EQ("WM_QNZV_SHOWAPP", registeredMessageName(a));
  // Zero stands for no message, so an empty or null name never yields a usable id.
  EXPECT_EQ(0u, registerWindowMessage(""));
  EXPECT_EQ(0u, registerWindowMessage(nullptr));
  EXPECT_EQ("", registeredMessageName(WM_TIMER));

  // Many threads registering the same names agree on the ids.
  std::vector<std::thread> threads;
  // Sized before the threads start, so each writes its own element without a lock and nothing is
  // moved meanwhile. The index is captured by value because the loop goes on changing it.
  std::vector<uint32_t> ids(8);
  for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { ids[i] = registerWindowMessage("WM_RACE_NAME"); });
  for (auto& t : threads) t.join();
  for (uint32_t id : ids) EXPECT_EQ(ids[0], id);
}

TEST(WindowMessages, SendIsSynchronousAndDispatchesByMap) {
  guiApp();
  TestWindow w;
  const uint32_t msg = registerWindowMessage("WM_TEST_DATA");
  EXPECT_EQ(43, w.SendMessage(msg, 42, -5));
  ASSERT_EQ(1u, w.received.size());
  EXPECT_EQ(LPARAM(-5), w.received[0].second);
  EXPECT_EQ(0, w.SendMessage(WM_USER + 99));  // nobody handles it
  // Pointer-sized parameters pass whole.
  int local = 0;
  // An address passed as a parameter would come back changed if it were cut to 32 bits on the way.
  w.SendMessage(msg, reinterpret_cast<WPARAM>(&local), 0);
  EXPECT_EQ(reinterpret_cast<WPARAM>(&local), w.received.back().first);
  // An instance handler comes before the map.
  w.onMessage(msg, [](WPARAM, LPARAM) -> LRESULT { return 9; });
  EXPECT_EQ(9, w.SendMessage(msg, 1, 0));
  // A null handler removes the instance handler, and the map answers again with 1 + 1.
  w.onMessage(msg, nullptr);
  EXPECT_EQ(2, w.SendMessage(msg, 1, 0));

  DerivedWindow d;
  EXPECT_EQ(101, d.SendMessage(msg, 1, 0));
  EXPECT_TRUE(d.received.empty());
}

TEST(WindowMessages, PostsFromWorkerArriveInOrderOnUiThread) {
  guiApp();
  TestWindow w;
  const uint32_t msg = registerWindowMessage("WM_TEST_DATA");
  std::atomic<bool> wrongThread{false};
  w.onMessage(msg, [&](WPARAM a, LPARAM b) -> LRESULT {
    if (QThread::currentThread() != w.thread()) wrongThread = true;
    w.received.push_back({a, b});
    return 0;
  });
  const QnHwnd h = w.hwnd();
  std::thread worker([h, msg] {
    for (int i = 0; i < 500; ++i) QnPostMessage(h, msg, WPARAM(i), LPARAM(-i));
  });
  // Joining before the loop runs is possible because a post does not wait for its handler. It also
  // means all 500 messages are queued before the first is delivered.
  worker.join();
  EXPECT_TRUE(w.received.empty());  // nothing runs before the loop does
  ASSERT_TRUE(pumpUntil([&] { return w.received.size() == 500; }));
  for (int i = 0; i < 500; ++i) EXPECT_EQ(WPARAM(i), w.received[i].first);
  EXPECT_FALSE(wrongThread);
}

TEST(WindowMessages, SendFromWorkerWaitsForTheUiThread) {
  guiApp();
  TestWindow w;
  const uint32_t msg = registerWindowMessage("WM_TEST_DATA");
  std::atomic<LRESULT> answer{-1};
  std::atomic<bool> done{false};
  const QnHwnd h = w.hwnd();
  std::thread worker([&] {
    // The answer is stored before the flag, so once the loop below sees the flag the answer is
    // there: 10 + 1.
    answer = QnSendMessage(h, msg, 10, 0);
    done = true;
  });
  // The loop has to run before the join. The worker is waiting for this thread to run the handler,
  // so joining first would block both for good.
  ASSERT_TRUE(pumpUntil([&] { return done.load(); }));
  worker.join();
  EXPECT_EQ(11, answer.load());
  EXPECT_EQ(1u, w.received.size());
}

TEST(WindowMessages, PostToClosedWindowIsDropped) {
  guiApp();
  QnHwnd h;
  const uint32_t msg = registerWindowMessage("WM_TEST_DATA");
  {
    TestWindow w;
    h = w.hwnd();
    EXPECT_TRUE(QnPostMessage(h, msg, 1, 0));  // still queued when the window goes
  }
  // Runs the loop with the message still queued and its window destroyed; the handle must then
  // lead nowhere.
  QCoreApplication::processEvents();
  EXPECT_FALSE(QnPostMessage(h, msg, 1, 0));
  EXPECT_EQ(0, QnSendMessage(h, msg, 1, 0));
  EXPECT_EQ(nullptr, QnWnd::fromHwnd(h));
}

TEST(WindowTimers, FireWithTheirIdsAndStopWhenKilled) {
  guiApp();
  TestWindow w;
  EXPECT_TRUE(w.SetTimer(3, 5));
  EXPECT_TRUE(w.SetTimer(7, 1));
  EXPECT_TRUE(w.HasTimer(3));
  // Three ticks at the interval of 5 leave timer 7, with its interval of 1, ample time to tick
  // again if killing it had failed.
  ASSERT_TRUE(pumpUntil([&] { return std::count(w.ticks.begin(), w.ticks.end(), WPARAM(3)) >= 3; }));
  // Timer 7 killed itself in its handler after one tick.
  EXPECT_EQ(1, std::count(w.ticks.begin(), w.ticks.end(), WPARAM(7)));
  EXPECT_FALSE(w.HasTimer(7));
  EXPECT_TRUE(w.KillTimer(3));
  // KillTimer answers whether the timer was running, so the second call is false.
  EXPECT_FALSE(w.KillTimer(3));
  const size_t n = w.ticks.size();
  // The condition is never met, so this waits out the full 60, many times the interval of timer 3,
  // to catch a late tick.
  pumpUntil([] { return false; }, 60);
  EXPECT_EQ(n, w.ticks.size());
  // Setting a running id again restarts it rather than adding a second timer.
  w.SetTimer(5, 10);
  w.SetTimer(5, 10);
  pumpUntil([&] { return std::count(w.ticks.begin(), w.ticks.end(), WPARAM(5)) >= 1; });
  w.KillTimer(5);
  EXPECT_FALSE(w.HasTimer(5));
}
