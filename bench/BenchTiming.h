// Wall-clock timing for the benchmarks that need no database.
#pragma once

#include <QElapsedTimer>

#include <algorithm>

// The fastest of `rounds` runs of f, in milliseconds.
template <class F>
double BestMs(int rounds, F&& f) {
  double best = 1e30;
  for (int i = 0; i < rounds; ++i) {
    QElapsedTimer t;
    t.start();
    f();
    best = std::min(best, t.nsecsElapsed() / 1e6);
  }
  return best;
}
