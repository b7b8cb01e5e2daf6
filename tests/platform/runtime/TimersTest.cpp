#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <string>
#include <vector>

#include "platform/runtime/Threads.h"
#include "platform/runtime/Timers.h"

namespace {

void RunEventLoop(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Pumps the event loop until `done` holds, giving up after ten seconds so a
// machine under load delays the test rather than failing it.
template <typename Done>
void RunEventLoopUntil(Done done) {
  QElapsedTimer ceiling;
  ceiling.start();
  while (!done() && ceiling.elapsed() < 10000)
    RunEventLoop(10);
}

TEST(TimersTest, TimersFireOnTheMainThreadAtTheirIntervalUntilKilled) {
  QElapsedTimer clock;
  std::vector<qint64> fast, slow;
  bool onMain = true;
  TTimerID fastId = 0, slowId = 0;
  auto tick = [&](std::vector<qint64>& ticks, TTimerID expected) {
    return [&, expected](TTimerID id) {
      EXPECT_EQ(id, expected);
      onMain = onMain && GetCurrentThreadId() == MainThreadID;
      ticks.push_back(clock.elapsed());
    };
  };
  clock.start();
  fastId = SetTimer(40, [&](TTimerID id) { tick(fast, fastId)(id); });
  slowId = SetTimer(130, [&](TTimerID id) { tick(slow, slowId)(id); });
  ASSERT_NE(fastId, 0u);
  ASSERT_NE(fastId, slowId);
  RunEventLoopUntil([&] { return fast.size() >= 7 && !slow.empty(); });
  EXPECT_TRUE(KillTimer(fastId));
  EXPECT_TRUE(KillTimer(slowId));
  size_t fastCount = fast.size(), slowCount = slow.size();
  EXPECT_GE(fastCount, 7u);
  EXPECT_GE(slowCount, 1u);
  // A timer never fires before its interval, so the slow one cannot have
  // fired more often than the fast one, however late the loop ran.
  EXPECT_LE(slowCount, fastCount);
  EXPECT_GE(fast.front(), 35);
  EXPECT_GE(slow.front(), 120);
  EXPECT_TRUE(onMain);

  RunEventLoop(150);
  EXPECT_EQ(fast.size(), fastCount);
  EXPECT_EQ(slow.size(), slowCount);
  EXPECT_FALSE(KillTimer(fastId));
}

TEST(TimersTest, AHandlerMayKillItsOwnTimer) {
  int calls = 0;
  TTimerID id = SetTimer(10, [&](TTimerID own) {
    ++calls;
    EXPECT_TRUE(KillTimer(own));
  });
  RunEventLoopUntil([&] { return calls > 0; });
  RunEventLoop(60);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(KillTimer(id));
}

TEST(TimersTest, TimersSetAndKilledOnAnotherThreadRunOnTheMainThread) {
  std::atomic<int> calls = 0;
  std::atomic<bool> onMain = true;
  TTimerID id = 0;
  std::thread([&] {
    id = SetTimer(20, [&](TTimerID) {
      ++calls;
      onMain = onMain && GetCurrentThreadId() == MainThreadID;
    });
  }).join();
  ASSERT_NE(id, 0u);
  RunEventLoopUntil([&] { return calls >= 2; });
  EXPECT_GE(calls, 2);
  EXPECT_TRUE(onMain);

  bool killed = false;
  std::thread([&] { killed = KillTimer(id); }).join();
  EXPECT_TRUE(killed);
  int seen = calls;
  RunEventLoop(80);
  EXPECT_EQ(calls, seen);

  // Killed before the main thread made it: it never fires.
  std::thread([&] {
    TTimerID early = SetTimer(10, [&](TTimerID) { ++calls; });
    KillTimer(early);
  }).join();
  RunEventLoop(60);
  EXPECT_EQ(calls, seen);
}

// Timers on the manual clock fire when the clock is moved past their due
// times, in the order they fall due, and a timer killed in its handler stops.
TEST(TimersTest, ManualClockFiresTimersAsItIsMovedOn) {
  UseManualTimerClock(true);
  struct TRestore {
    ~TRestore() { UseManualTimerClock(false); }
  } restore;
  std::string fired;
  const TTimerID every30 = SetTimer(30, [&](TTimerID) { fired += 'a'; });
  const TTimerID once50 = SetTimer(50, [&](TTimerID own) {
    fired += 'b';
    KillTimer(own);
  });
  RunEventLoop(60);  // the system's timers are not used
  AdvanceTimerClock(29);
  EXPECT_EQ(fired, "");
  AdvanceTimerClock(1);
  EXPECT_EQ(fired, "a");
  AdvanceTimerClock(100);  // due: b 50, a 60, a 90, a 120
  EXPECT_EQ(fired, "abaaa");
  EXPECT_FALSE(KillTimer(once50));
  EXPECT_TRUE(KillTimer(every30));
  AdvanceTimerClock(100);
  EXPECT_EQ(fired, "abaaa");
}

}  // namespace
