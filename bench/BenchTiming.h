// Wall-clock timing for the benchmarks that need no database, and the line
// every benchmark prints for a ratio against its peer.
#pragma once

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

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

// Prints "<what>: <ratio> (target <target>)" and whether it is met.
inline bool PrintRatio(const char* what, double ratio, double target) {
  std::printf("%s: %.2f (target %.2f)%s\n", what, ratio, target,
              ratio <= target ? "" : "  -- above the target");
  return ratio <= target;
}
