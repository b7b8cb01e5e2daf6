// Waiting in a test for something another thread, process or the event loop
// brings about: the event loop runs until a condition holds, and a ceiling
// makes a wait that never ends a failure that says what it waited for.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <chrono>
#include <string_view>

#include "tests/support/TimeFactor.h"

// Far above what a wait takes on a machine three times slower than ours.
inline constexpr std::chrono::milliseconds kWaitCeiling{30000};

// Runs the event loop until done() holds: success, or after the ceiling
// (stretched by the test time factor) a failure "waited N s for <what>" (use within EXPECT_TRUE /
// ASSERT_TRUE).
template <typename Done>
testing::AssertionResult WaitUntil(std::string_view what, Done done,
                                   std::chrono::milliseconds ceiling = kWaitCeiling) {
  const std::chrono::milliseconds limit = Stretched(ceiling);
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() >= limit.count())
      return testing::AssertionFailure()
             << "waited " << double(limit.count()) / 1000 << " s for " << what;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Nothing to do for the loop: the condition may wait for another
    // thread or process.
    QThread::msleep(1);
  }
  return testing::AssertionSuccess();
}
