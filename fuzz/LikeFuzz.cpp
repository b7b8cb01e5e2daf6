// The LIKE matcher against its definition (a table of prefixes) on short
// inputs, and on any input without failing.
#include <vector>

#include "db/client/StrUtil.h"
#include "fuzz/FuzzInput.h"

namespace {

bool Model(const AnsiString& text, const AnsiString& pattern) {
  std::vector<std::vector<bool>> m(pattern.size() + 1, std::vector<bool>(text.size() + 1));
  m[0][0] = true;
  for (size_t i = 1; i <= pattern.size(); ++i)
    for (size_t j = 0; j <= text.size(); ++j) {
      const char p = pattern[i - 1];
      m[i][j] = p == '%' ? m[i - 1][j] || (j > 0 && m[i][j - 1])
                         : j > 0 && m[i - 1][j - 1] && (p == '_' || p == text[j - 1]);
    }
  return m[pattern.size()][text.size()];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzInput input(data, size);
  const AnsiString pattern = input.Text();
  const AnsiString text = input.Text();
  const bool match = MatchesLikePattern(text, pattern);
  if (text.size() * pattern.size() <= 1 << 16 && match != Model(text, pattern))
    __builtin_trap();
  NormalizeLikePattern(pattern);
  return 0;
}
