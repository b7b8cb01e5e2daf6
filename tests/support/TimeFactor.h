// The factor by which a busy machine stretches the tests' ceilings. The test
// command (scripts/test.sh) sets ORVEK_TEST_TIME_FACTOR from the machine's
// load when it starts the tests; every ceiling of a wait, a modal window and
// a whole test is multiplied by it, so that a slow run fails by name only
// when it is really stuck. Unset or not a number: 1.
#pragma once

#include <QtGlobal>

#include <algorithm>
#include <chrono>

inline int TestTimeFactor() {
  static const int factor = std::max(1, qEnvironmentVariableIntValue("ORVEK_TEST_TIME_FACTOR"));
  return factor;
}

// A ceiling as the factor stretches it.
template <typename Rep, typename Period>
std::chrono::duration<Rep, Period> Stretched(std::chrono::duration<Rep, Period> ceiling) {
  return ceiling * TestTimeFactor();
}
