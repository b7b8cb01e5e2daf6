// The factor by which a busy machine stretches the tests' ceilings. The test
// command (scripts/test.sh) sets ORVEK_TEST_TIME_FACTOR from the machine's
// load when it starts the tests; every ceiling of a wait, a modal window and
// a whole test is multiplied by it, so that a slow run fails by name only
// when it is really stuck. Unset or not a number: 1. Work that starts on the
// machine after the tests did stretches the ceilings too: the factor follows
// the load of the moment a ceiling is taken, one more for each time the load
// fills every core, up to 8.
#pragma once

#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

inline int LoadTimeFactor() {
  double load = 0;
  std::ifstream loadavg("/proc/loadavg");
  if (!(loadavg >> load))
    return 1;
  const double cores = std::max(1u, std::thread::hardware_concurrency());
  return std::clamp(1 + static_cast<int>(load / cores), 1, 8);
}

inline int TestTimeFactor() {
  static const int given = std::max(1, qEnvironmentVariableIntValue("ORVEK_TEST_TIME_FACTOR"));
  return std::max(given, LoadTimeFactor());
}

// A ceiling as the factor stretches it.
template <typename Rep, typename Period>
std::chrono::duration<Rep, Period> Stretched(std::chrono::duration<Rep, Period> ceiling) {
  return ceiling * TestTimeFactor();
}
