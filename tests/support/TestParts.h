// A test program run in parts: CTest starts the program once per part with
// ORVEK_TEST_PART="<part>/<parts>" (cmake/Orvek.cmake), and each run takes
// its share of the test suites. Whole suites go to a part, so that a
// suite's shared set-up (a database made for it, a server) is paid once;
// they are dealt by their number of tests, the largest first, to the part
// with the fewest so far, so that a new suite or test joins a part by
// itself.
#pragma once

// Narrows the tests run to this part's suites (call after
// testing::InitGoogleTest, which reads the run's own filter first); does
// nothing without ORVEK_TEST_PART or when the run has a filter of its own.
void SelectTestPart();
