#include "tests/support/TestParts.h"

#include "tests/support/Printers.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

void SelectTestPart() {
  const char* setting = std::getenv("ORVEK_TEST_PART");
  int part = 0, parts = 0;
  if (!setting || std::sscanf(setting, "%d/%d", &part, &parts) != 2 || parts < 1 || part < 1 ||
      part > parts) {
    if (setting)
      std::fprintf(stderr, "ORVEK_TEST_PART=%s is no \"<part>/<parts>\": all tests run\n", setting);
    return;
  }
  // A run given its own filter (a test starting the program again for one
  // test of its own) runs what it names, whatever part it was started from.
  if (GTEST_FLAG_GET(filter) != "*")
    return;
  const testing::UnitTest& program = *testing::UnitTest::GetInstance();
  std::vector<int> order(size_t(program.total_test_suite_count()));
  std::iota(order.begin(), order.end(), 0);
  // The largest suites first; suites of one size in the program's order.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return program.GetTestSuite(a)->total_test_count() >
           program.GetTestSuite(b)->total_test_count();
  });
  std::vector<int> load(size_t(parts), 0);
  std::string others;
  for (int suite : order) {
    const testing::TestSuite& s = *program.GetTestSuite(suite);
    const auto lightest = size_t(std::min_element(load.begin(), load.end()) - load.begin());
    load[lightest] += s.total_test_count();
    if (int(lightest) != part - 1)
      others += std::string(others.empty() ? "" : ":") + s.name() + ".*";
  }
  if (others.empty())
    return;
  // The other parts' suites are left out.
  GTEST_FLAG_SET(filter, "*-" + others);
}
