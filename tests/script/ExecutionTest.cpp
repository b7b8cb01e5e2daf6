// Whole programs in the four languages: compiled and run, with their
// results read back from the script's variables.
#include <gtest/gtest.h>

#include "platform/runtime/SysUtils.h"
#include "script/Statements.h"
#include "tests/script/ScriptTestSupport.h"

namespace {

using script_test::Lines;

std::unique_ptr<TmvScript> Compiled(const char* language, const AnsiString& text) {
  auto script = std::make_unique<TmvScript>();
  script->SyntaxType = language;
  script->Lines()->SetText(text);
  EXPECT_TRUE(script->Compile()) << language << ": " << script->LastError << " at "
                                 << script->LastErrorPos;
  return script;
}

Variant ValueOf(TmvScript& script, const char* name) {
  TmvCustomVariable* item = script.Find(name);
  EXPECT_NE(item, nullptr) << name;
  return item ? item->GetValue() : Variant();
}

TEST(Execution, PascalRunsRecursionLoopsAndExceptions) {
  auto script = Compiled(
      "PascalScript", Lines({"var i, n, s: Integer; t: String; e: String;",
                             "function Fib(k: Integer): Integer;",
                             "begin",
                             "  if k < 2 then Result := k else Result := Fib(k - 1) + Fib(k - 2)",
                             "end;",
                             "begin",
                             "  n := Fib(15);",
                             "  s := 0;",
                             "  for i := 1 to 10 do",
                             "  begin",
                             "    if i = 3 then continue;",
                             "    if i = 8 then break;",
                             "    s := s + i",
                             "  end;",
                             "  try",
                             "    s := s div 0",
                             "  except",
                             "    e := ExceptionMessage",
                             "  end;",
                             "  t := 'a' + 'b';",
                             "end."}));
  script->Execute();
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "n"), 610));
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "s"), 25));
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "i"), 8));
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "e"), "Division by zero"));
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "t"), "ab"));
}

}  // namespace
