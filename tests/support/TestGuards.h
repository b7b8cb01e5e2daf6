// Guards that make a broken test say its name: a test program that dies of a
// signal (a crash, an abort, an uncaught exception) prints the test it was
// running, and a test that runs past its ceiling (a hang) is named and ends
// the program before the test runner's own time limit kills it anonymously.
#pragma once

#include <chrono>

#include "tests/support/TimeFactor.h"

// The longest one test may run (stretched by the test time factor); the test programs' parts under
// CTest take well under their own limit (cmake/Orvek.cmake), so that a hanging test is named first.
inline constexpr std::chrono::seconds kTestCeiling{300};

// Installs the guards for the tests run after it (call after
// testing::InitGoogleTest).
void InstallTestGuards();
