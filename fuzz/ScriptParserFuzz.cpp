// Script text in any of the four languages through the tokenizer and the
// grammar-driven parser. The first byte picks the language; the rest is the
// script. Syntax errors are results; only the runtime's exceptions (an
// unknown language in a directive) may leave the parse.
#include <cstddef>
#include <cstdint>

#include "script/ILParser.h"
#include "script/Script.h"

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
  script.HighCharIdents = (data[0] & 4) != 0;
  // Units come from the input itself, never from files.
  script.OnGetUnit = [&text](TmvScript*, const AnsiString& name, AnsiString& unitText) {
    unitText = name.size() % 2 ? text.substr(0, text.size() / 2) : AnsiString();
  };
  try {
    TmvILParser parser(&script);
    parser.UseLanguage(kLanguages[data[0] % 4]);
    parser.TextToIntermediate(text);
  } catch (const Exception&) {
  }
  return 0;
}
