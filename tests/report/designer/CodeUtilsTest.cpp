/*
 * Runs the script text helpers over a list of code lines: adding an event handler, finding it
 * again, choosing where it goes, and listing the handlers that fit an event. The language tables
 * are registered once for the suite, before its first test, and the lookups depend on them. Code
 * belongs to the fixture, so a test starts with an empty list. Results are compared as whole line
 * lists, so a missing or extra blank line fails too.
 */
#include <gtest/gtest.h>

#include "report/designer/ktxCodeUtils.h"

namespace {

std::vector<AnsiString> LinesOf(TStrings* lines) {
  std::vector<AnsiString> out;
  for (Integer i = 0; i < lines->Count(); ++i)
    out.push_back(lines->Strings(i));
  return out;
}

class ScriptCode : public testing::Test {
 protected:
  static void SetUpTestSuite() { ktxRegisterScriptTables(); }
  void Set(std::initializer_list<AnsiString> lines) {
    Code.Clear();
    for (const AnsiString& line : lines)
      Code.Add(line);
  }
  TStringList Code;
};

TEST_F(ScriptCode, AHandlerIsAddedAboveTheMainBlockOfEachLanguage) {
  struct Case {
    const char* language;
    std::vector<AnsiString> program;
    // One-based number of the blank body line, which is the header's zero-based index plus 3.
    // PascalScript puts the header at index 0 and returns 3; BasicScript keeps "dim x" first, so
    // the header is at 1 and the result is 4.
    Integer result;
    std::vector<AnsiString> expected;
  } cases[] = {
      {"PascalScript",
       {"begin", "", "end."},
       3,
       {"procedure Memo1OnBeforePrint(Sender: TktxComponent);", "begin", "", "end;", "", "begin",
        "", "end."}},
      {"C++Script",
       {"{", "", "}"},
       3,
       {"void Memo1OnBeforePrint(TktxComponent Sender)", "{", "", "}", "", "{", "", "}"}},
      {"BasicScript",
       {"dim x", "x = 1"},
       4,
       {"dim x", "sub Memo1OnBeforePrint(Sender)", "", "", "end sub", "", "x = 1"}},
      {"JScript",
       {"var x;", "x = 1;"},
       4,
       {"var x;", "function Memo1OnBeforePrint(Sender)", "{", "", "}", "", "x = 1;"}},
  };
  for (const Case& c : cases) {
    Code.Clear();
    for (const AnsiString& line : c.program)
      Code.Add(line);
    EXPECT_EQ(ktxAddEventHandler(&Code, c.language, "TktxNotifyEvent", "Memo1OnBeforePrint"),
              c.result)
        << c.language;
    EXPECT_EQ(LinesOf(&Code), c.expected) << c.language;
    // The name is given in lower case to show that the search ignores case. Taking 3 off the
    // result gives the header's zero-based index back.
    EXPECT_EQ(ktxFindEventHandler(&Code, c.language, "memo1onbeforeprint"), c.result - 3)
        << c.language;
  }
}

TEST_F(ScriptCode, EmptyProgramsAndTextsWithoutAMainBlock) {
  ktxSetEmptyProgram(&Code, "PascalScript");
  EXPECT_EQ(LinesOf(&Code), (std::vector<AnsiString>{"begin", "", "end."}));
  ktxSetEmptyProgram(&Code, "C++Script");
  EXPECT_EQ(LinesOf(&Code), (std::vector<AnsiString>{"{", "", "}"}));
  // In these two languages an empty program has no lines, so there is no statement to put a
  // handler above: the call returns -1 and leaves the list empty.
  for (const char* language : {"BasicScript", "JScript"}) {
    ktxSetEmptyProgram(&Code, language);
    EXPECT_EQ(Code.Count(), 0);
    EXPECT_EQ(ktxAddEventHandler(&Code, language, "TktxNotifyEvent", "A"), -1);
    EXPECT_EQ(Code.Count(), 0);
  }
  // A Pascal text that does not end its program takes no handler.
  Set({"begin", "  x := 1;"});
  EXPECT_EQ(ktxAddEventHandler(&Code, "PascalScript", "TktxNotifyEvent", "A"), -1);
  EXPECT_EQ(Code.Count(), 2);
  // A type without a signature gives a header without parameters.
  Set({"begin", "end."});
  ktxAddEventHandler(&Code, "PascalScript", "TktxUnknownEvent", "A");
  EXPECT_EQ(Code.Strings(0), "procedure A");
}

TEST_F(ScriptCode, HeadersAreFoundOnlyOutsideCommentsAndAsWritten) {
  // Old lies inside a brace comment, Spaced has a blank before the parenthesis, Two has two blanks
  // after the keyword and Indented does not start its line. Only Upper is found, at index 3, so
  // the case of the keyword does not matter.
  Set({"{ старый код:"_a, "procedure Old(Sender: TktxComponent);", "}",
       "PROCEDURE Upper(Sender: TktxComponent);", "procedure Spaced (Sender: TktxComponent);",
       "procedure  Two(Sender: TktxComponent);", "  procedure Indented(Sender: TktxComponent);",
       "begin", "end."});
  struct Case {
    const char* name;
    Integer index;
  } cases[] = {{"Old", -1}, {"upper", 3}, {"Spaced", -1}, {"Two", -1}, {"Indented", -1}};
  for (const Case& c : cases)
    EXPECT_EQ(ktxFindEventHandler(&Code, "PascalScript", c.name), c.index) << c.name;
  // The new handler goes above the main block's begin.
  EXPECT_EQ(ktxFindInsertLine(&Code, "PascalScript"), 7);
}

TEST_F(ScriptCode, OnlyHandlersWithTheEventsParametersAreListed) {
  // Listing is more lenient than searching: A is accepted despite the blank before its
  // parenthesis, the other letter case and the trailing blanks. B has another parameter type, and
  // C is left out although only its indent differs.
  Set({"procedure A (sender: tktxcomponent);  ", "procedure B(Sender: TktxView);",
       "procedure K(Sender: TktxComponent; var Key: Char);",
       "  procedure C(Sender: TktxComponent);", "begin", "end."});
  TStringList names;
  ktxListEventHandlers(&Code, "PascalScript", "TktxNotifyEvent", &names);
  EXPECT_EQ(LinesOf(&names), (std::vector<AnsiString>{"A"}));
  // The same list is passed again and holds only K afterwards, so the call replaces the earlier
  // names instead of appending to them.
  ktxListEventHandlers(&Code, "PascalScript", "TktxKeyPressEvent", &names);
  EXPECT_EQ(LinesOf(&names), (std::vector<AnsiString>{"K"}));

  EXPECT_EQ(ktxGetLanguageAttribute("BasicScript", "OPENQUOTE"), "/\\");
  EXPECT_EQ(ktxGetLanguageAttribute("BasicScript", "begin"), "");
  EXPECT_EQ(ktxGetLanguageAttribute("Cobol", "proc"), "");
  EXPECT_EQ(ktxGetEventParams("tktxrundialogsevent", "jscript"), "(&Result)");
}

}  // namespace
