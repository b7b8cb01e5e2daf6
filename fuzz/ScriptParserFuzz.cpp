// Script text in any of the four languages through the tokenizer, the
// grammar-driven parser and the program builder. The first byte picks the
// language; the rest is the script. Syntax and build errors are results:
// nothing may leave the compile.
#include <cstddef>
#include <cstdint>

#include "script/Script.h"
#include "script/Tokenizer.h"

namespace {

void ReadTokens(const AnsiString& text) {
  TmvParser tokenizer;
  tokenizer.AddHighIdentChars();
  tokenizer.SetText(text);
  while (tokenizer.Position() <= tokenizer.Size()) {
    const Integer before = tokenizer.Position();
    tokenizer.GetWord();
    tokenizer.GetNumber();
    tokenizer.GetString();
    if (tokenizer.GetPunctuation() == "<")
      tokenizer.GetBracketText();
    tokenizer.GetLineColumn();
    if (tokenizer.Position() == before)
      tokenizer.SetPosition(before + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0)
    return 0;
  static const char* const kLanguages[] = {"PascalScript", "C++Script", "BasicScript", "JScript"};
  const AnsiString text(reinterpret_cast<const char*>(data) + 1, size - 1);
  ReadTokens(text);
  TmvScript script;
  script.AddRTTI();
  script.SyntaxType = kLanguages[data[0] % 4];
  script.HighCharIdents = (data[0] & 4) != 0;
  // Units come from the input itself, never from files.
  script.OnGetUnit = [&text](TmvScript*, const AnsiString& name, AnsiString& unitText) {
    unitText = name.size() % 2 ? text.substr(0, text.size() / 2) : AnsiString();
  };
  script.Lines()->SetText(text);
  script.Compile();
  return 0;
}
