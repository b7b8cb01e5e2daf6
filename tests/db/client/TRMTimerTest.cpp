// The library's window-less timer and its handler lists: timers firing on
// the main thread with themselves as sender, restarting on a new interval,
// and handler lists that keep each handler once and forget the handlers of
// a destroyed component, also in a connection's list.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "db/client/TRMTimer.h"
#include "platform/runtime/Threads.h"
#include "platform/runtime/Timers.h"
#include "tests/support/ConnectedFixture.h"

namespace {

// A component whose method is registered in handler lists.
class TListener : public TComponent {
  RUNTIME_CLASS(TListener, TComponent)
 public:
  explicit TListener(TComponent* owner = nullptr) : TComponent(owner) {}
  void Heard(TObject*) { ++Calls; }
  void Other(TObject*) {}
  int Calls = 0;
};

TEST(TRMTimer, TimersFireIndependentlyWithThemselvesAsSender) {
  TTRMCustomTimer fast, slow;
  EXPECT_FALSE(fast.Enabled());
  EXPECT_EQ(fast.Interval(), 1000u);
  std::vector<TObject*> fastSenders, slowSenders;
  fast.OnTimer = [&](TObject* sender) { fastSenders.push_back(sender); };
  slow.OnTimer = [&](TObject* sender) { slowSenders.push_back(sender); };
  fast.SetInterval(10);
  slow.SetInterval(30);
  EXPECT_FALSE(fast.Enabled());  // a new interval does not start a timer
  fast.SetEnabled(true);
  slow.SetEnabled(true);
  ASSERT_TRUE(WaitFor([&] { return fastSenders.size() >= 2 && !slowSenders.empty(); }, 10000));
  for (TObject* sender : fastSenders)
    EXPECT_EQ(sender, &fast);
  for (TObject* sender : slowSenders)
    EXPECT_EQ(sender, &slow);

  // A running timer keeps running with its new interval; a disabled one
  // stays silent, and disabling it again changes nothing.
  slow.SetInterval(20);
  EXPECT_TRUE(slow.Enabled());
  EXPECT_EQ(slow.Interval(), 20u);
  fast.SetEnabled(false);
  fast.SetEnabled(false);
  EXPECT_FALSE(fast.Enabled());
  const size_t fastCount = fastSenders.size();
  const size_t slowCount = slowSenders.size();
  ASSERT_TRUE(WaitFor([&] { return slowSenders.size() >= slowCount + 2; }, 10000));
  EXPECT_EQ(fastSenders.size(), fastCount);
}

TEST(TRMTimer, AHandlerMayFreeItsOwnTimer) {
  auto timer = std::make_unique<TTRMCustomTimer>();
  int calls = 0;
  timer->OnTimer = [&](TObject*) {
    ++calls;
    timer.reset();
  };
  timer->SetInterval(10);
  timer->SetEnabled(true);
  ASSERT_TRUE(WaitFor([&] { return !timer; }, 10000));
  WaitFor([] { return false; }, 50);
  EXPECT_EQ(calls, 1);
}

// Started on another thread, a timer still calls its handler on the main
// thread.
TEST(TRMTimer, AnotherThreadsTimerFiresOnTheMainThread) {
  TTRMCustomTimer timer;
  TThreadID firedOn = 0;
  timer.OnTimer = [&](TObject*) {
    firedOn = GetCurrentThreadId();
    timer.SetEnabled(false);
  };
  timer.SetInterval(10);
  std::thread([&] { timer.SetEnabled(true); }).join();
  ASSERT_TRUE(WaitFor([&] { return firedOn != 0; }, 10000));
  EXPECT_EQ(firedOn, MainThreadID);
}

// On the manual clock: setting the interval again restarts the countdown,
// and a handler may make a timer of its own.
TEST(TRMTimer, ANewIntervalRestartsTheCountdown) {
  UseManualTimerClock(true);
  TTRMCustomTimer timer;
  int calls = 0;
  timer.OnTimer = [&](TObject*) { ++calls; };
  timer.SetInterval(100);
  timer.SetEnabled(true);
  AdvanceTimerClock(60);
  timer.SetInterval(100);
  AdvanceTimerClock(60);
  EXPECT_EQ(calls, 0);
  AdvanceTimerClock(40);
  EXPECT_EQ(calls, 1);

  std::unique_ptr<TTRMCustomTimer> made;
  timer.OnTimer = [&](TObject*) {
    ++calls;
    made = std::make_unique<TTRMCustomTimer>();
    made->OnTimer = [&](TObject*) { calls += 100; };
    made->SetInterval(50);
    made->SetEnabled(true);
  };
  AdvanceTimerClock(100);
  EXPECT_EQ(calls, 2);
  AdvanceTimerClock(50);
  EXPECT_EQ(calls, 102);
  UseManualTimerClock(false);
}

TEST(CallBackList, EachHandlerIsListedOnceAndForgottenWithItsComponent) {
  TNotifyEventList list;
  auto listener = std::make_unique<TListener>();
  TListener other;
  const auto heard = MethodCallBack(listener.get(), &TListener::Heard);
  EXPECT_EQ(list.Add(MethodCallBack(&other, &TListener::Heard)), 0);
  EXPECT_EQ(list.Add(heard), 1);
  EXPECT_EQ(list.Add(heard), 1);
  EXPECT_EQ(list.Add(MethodCallBack(listener.get(), &TListener::Other)), 2);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.IndexOf(heard), 1);
  EXPECT_FALSE(list.GetHandler(3));
  EXPECT_FALSE(list.GetHandler(-1));

  list.CallAll(false, nullptr);
  EXPECT_EQ(listener->Calls, 1);
  EXPECT_EQ(other.Calls, 1);
  listener.reset();
  EXPECT_EQ(list.Count(), 1);
  list.Remove(MethodCallBack(&other, &TListener::Heard));
  EXPECT_EQ(list.Count(), 0);

  // A list freed before its listeners is not told of their end.
  auto later = std::make_unique<TListener>();
  {
    TNotifyEventList shortLived;
    shortLived.Add(MethodCallBack(later.get(), &TListener::Heard));
  }
  later.reset();
}

// Threads add and remove handlers while the list is walked.
TEST(CallBackList, ChangesFromOtherThreadsDuringAWalk) {
  TNotifyEventList list;
  std::vector<std::unique_ptr<TListener>> listeners;
  for (int i = 0; i < 4; ++i)
    listeners.push_back(std::make_unique<TListener>());
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&list, &listeners, i] {
      for (int n = 0; n < 5000; ++n) {
        const auto handler = MethodCallBack(listeners[i].get(), &TListener::Other);
        list.Add(handler);
        list.Remove(handler);
      }
    });
  for (int n = 0; n < 5000; ++n)
    list.CallAll(n % 2 == 0, nullptr);
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(list.Count(), 0);
}

class CallBackListConnectionTest : public ConnectedTest {
 protected:
  static void SetUpTestSuite() { CreateSuiteDatabase("callbacks.fdb", ""); }
};

TEST_F(CallBackListConnectionTest, AFreedListenerIsNotCalledAtTheNextConnect) {
  auto listener = std::make_unique<TListener>();
  TListener staying;
  db->AfterConnectHandlers()->Add(MethodCallBack(listener.get(), &TListener::Heard));
  db->AfterConnectHandlers()->Add(MethodCallBack(&staying, &TListener::Heard));
  tr->RollBack();
  db->Close();
  db->Open();
  EXPECT_EQ(listener->Calls, 1);
  listener.reset();
  db->Close();
  db->Open();
  EXPECT_EQ(staying.Calls, 2);
  EXPECT_EQ(db->AfterConnectHandlers()->Count(), 1);
  tr->StartTransaction();
}

}  // namespace
