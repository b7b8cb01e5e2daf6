// A fuzz target that never finishes an input: its replay must stop at the
// time limit, name the input and fail (the test of the replay's limit).
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) {
  volatile std::uint64_t turns = 0;
  for (;;)
    turns = turns + 1;
}
