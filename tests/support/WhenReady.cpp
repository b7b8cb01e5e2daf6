/*
 * Polls a condition by timer, then acts once.
 */
#include "tests/support/WhenReady.h"

WhenReady::WhenReady(std::function<bool()> ready, std::function<void()> step) {
  QObject::connect(&FTimer, &QTimer::timeout, [this, ready, step] {
    if (!ready())
      return;
    // Stopped first, lest an event loop inside the step repeat it.
    FTimer.stop();
    step();
  });
  FTimer.start(5);
}
