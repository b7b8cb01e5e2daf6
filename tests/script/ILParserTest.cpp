// The grammar-driven parser over the four grammars: the intermediate
// program of small programs, the same program in every language, syntax
// errors with their positions, units, and hostile input.
#include <gtest/gtest.h>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/SysUtils.h"
#include "script/Languages.h"
#include "tests/script/ScriptTestSupport.h"

namespace {

using script_test::Lines;
using script_test::Parse;

TEST(ILParser, WorkedExampleGivesTheExactIntermediateProgram) {
  TmvScript script;
  TmvILParser parser(&script);
  parser.UseLanguage("PascalScript");
  // The bracketed text <Data."Name"> becomes a call of Get with the text between the brackets as
  // one string argument. The call's nodes carry 5:41, the column of the closing bracket.
  ASSERT_TRUE(
      parser.TextToIntermediate(Lines({"var", "  i: Integer;", "begin", "  i := 1 + 2;",
                                       "  if i > 2 then ShowMessage(<Data.\"Name\">)", "end."})));
  TStringStream out;
  // The adjacent raw strings below join into one line, so the writer must put no line breaks or
  // indentation between elements. Quotes and ">" inside attribute values are expected as numeric
  // references, &#34; and &#62;.
  parser.Intermediate()->SaveToStream(&out);
  EXPECT_EQ(out.DataString(),
            R"(<?xml version="1.0"?><program>)"
            R"(<var pos="2:3"><ident text="i" pos="2:4"/><type text="Integer" pos="2:13"/></var>)"
            R"(<compoundstmt pos="3:1"><assignstmt pos="4:3"><dsgn pos="4:3">)"
            R"(<node text="i" pos="4:4"/></dsgn><expr pos="4:8" pos1="4:13">)"
            R"(<number text="1" pos="4:9"/><op text="+" pos="4:11"/><number text="2" pos="4:13"/>)"
            R"(</expr></assignstmt><ifstmt pos="5:3"><expr pos="5:6" pos1="5:11"><dsgn pos="5:6">)"
            R"(<node text="i" pos="5:7"/></dsgn><op text="&#62;" pos="5:9"/>)"
            R"(<number text="2" pos="5:11"/></expr><thenstmt pos="5:17"><callstmt pos="5:17">)"
            R"(<dsgn pos="5:17"><node text="ShowMessage" pos="5:28"/><expr pos="5:29" pos1="5:42">)"
            R"(<dsgn pos="5:41"><node text="Get" pos="5:41"/><expr pos="5:41">)"
            R"(<string text="'Data.&#34;Name&#34;'" pos="5:41"/></expr></dsgn></expr></dsgn>)"
            R"(</callstmt></thenstmt></ifstmt></compoundstmt><types/></program>)");
  // A successful parse must leave both error fields empty, since callers read them from the script
  // rather than from the parser.
  EXPECT_EQ(script.LastError, "");
  EXPECT_EQ(script.LastErrorPos, "");
}

// One program in the four languages: every operator with its priority,
// strings, hex numbers, sets, calls, if/else, while and break.
TEST(ILParser, TheSameProgramGivesTheSameTreeInEveryLanguage) {
  // The reference text. Its doubled quote 'it''s' must yield the same string as "it's" in
  // C++Script and BasicScript and "it\x27s" in JScript, where hex 27 is the apostrophe.
  const AnsiString pascal =
      Lines({"begin", "  s := -a + b * (c - $1F) div 2 mod 3;",
             "  if (a <> b) and not c or (a >= 1) xor (b <= 2) then",
             "  begin Show(s, 'it''s', 1.5) end", "  else begin s := a in [1, 2..3] end;",
             "  while a < 10 do begin a := a + 1; if a = 5 then break end", "end."});
  // Here !=, &&, !, ||, ^, % and == must map to the same operator names as Pascal's <>, and, not,
  // or, xor, mod and =. The 0x1F constant must end up in the same form as $1F.
  const AnsiString cpp = Lines({"{", "  s = -a + b * (c - 0x1F) div 2 % 3;",
                                "  if ((a != b) && !c || (a >= 1) ^ (b <= 2))",
                                "  { Show(s, \"it's\", 1.5); }", "  else { s = a in [1, 2..3]; }",
                                "  while (a < 10) { a = a + 1; if (a == 5) break; }", "}"});
  // BasicScript has no begin and end here, yet its if, else and while bodies must still give the
  // compound nodes that Pascal's explicit blocks give. The doubled backslash is one backslash in
  // the script, the integer division written div elsewhere.
  const AnsiString basic = Lines(
      {"s = -a + b * (c - 0x1F) \\ 2 mod 3", "if (a <> b) and not c or (a >= 1) xor (b <= 2) then",
       "  Show(s, \"it's\", 1.5)", "else", "  s = a in [1, 2..3]", "end if", "while a < 10",
       "  a = a + 1", "  if a = 5 then break", "wend"});
  // The statement in the else block has no semicolon before its brace, and the program has no
  // outer braces. Neither may alter the tree.
  const AnsiString js =
      Lines({"s = -a + b * (c - 0x1F) div 2 % 3;", "if ((a != b) && !c || (a >= 1) ^ (b <= 2)) {",
             "  Show(s, \"it\\x27s\", 1.5);", "} else {", "  s = a in [1, 2..3]", "}",
             "while (a < 10) { a = a + 1; if (a == 5) break; }"});
  // The Pascal result is the yardstick for the other three, so the test stops at once if it did
  // not parse; comparing against a failed parse would say nothing.
  const auto expected = Parse("PascalScript", pascal);
  ASSERT_TRUE(expected.ok) << expected.error << " " << expected.errorPos;
  // Only the first entry spells out the pair type. The element type of the braced list is deduced
  // from it, and the entries after it convert to that type, so the first one must stay explicit if
  // the list is reordered.
  for (const auto& [language, text] : {std::pair<const char*, AnsiString>{"C++Script", cpp},
                                       {"BasicScript", basic},
                                       {"JScript", js}}) {
    const auto result = Parse(language, text);
    ASSERT_TRUE(result.ok) << language << ": " << result.error << " " << result.errorPos;
    // The shape leaves out positions, which is what lets texts with different line breaks and
    // column layouts compare equal.
    EXPECT_EQ(result.shape, expected.shape) << language;
  }
}

// One program that must parse, with the tree expected from it. A new grammar rule is best covered
// by adding a row of this type.
struct ProgramCase {
  const char* language;
  AnsiString text;
  // The tree in compact form: a node's name, its text in square brackets and its children in
  // parentheses, so "i * 2" reads expr(dsgn(node[i]) op[*] number[2]). The enclosing program node
  // and its closing types node are left out.
  const char* shape;
};

// Shows where the languages share nodes and where they differ. Pascal's for gives forstmt,
// BasicScript's gives vbforstmt with the step as a third expression, and C++Script and JScript
// give cppforstmt. Every post-test loop gives repeatstmt, which stops when its condition holds;
// loops that go on while it holds carry the extra mark "inverse". Thus "until i <= 0" has no mark
// and "while (i > 0)" has one.
TEST(ILParser, EachLanguageBuildsItsDeclarationsAndStatements) {
  // Details that are easy to lose: i++ is a callstmt with modificator[+], but a += b an assignstmt
  // with the same mark. An elseif becomes an ifstmt nested in elsestmt. A BasicScript sub or
  // function ends with an extra exit node after its body. An empty branch leaves nothing in Pascal
  // but an "empty" node in C++Script. Character codes merge with the neighbouring string, so
  // #65'b'#$43 is 'AbC' (65 is A, hex 43 is C).
  const ProgramCase cases[] = {
      {"PascalScript",
       Lines({"const N = 10; var a, b: Integer = 5;",
              "  x: array [1..10, 0..2] of Integer; y: array of String;", "begin end."}),
       "const(ident[N] expr(number[10])) var(ident[a] ident[b] type[Integer] "
       "init(expr(number[5]))) var(ident[x] array(dim(expr(number[1]) expr(number[10])) "
       "dim(expr(number[0]) expr(number[2]))) type[Integer]) var(ident[y] array type[String]) "
       "compoundstmt"},
      {"PascalScript",
       Lines({"procedure P(var a: Integer; b: String = 'x'); begin exit end;",
              "function F(i: Integer): Integer; begin Result := i * 2 end;",
              "begin P(a, F(1)); @F; o.b[1, 2].c(3) end."}),
       "procedure(name[P] parameters(varparams var(ident[a] type[Integer]) var(ident[b] "
       "type[String] init(expr(string['x'])))) compoundstmt(exit)) function(name[F] "
       "parameters(var(ident[i] type[Integer])) type[Integer] "
       "compoundstmt(assignstmt(dsgn(node[Result]) expr(dsgn(node[i]) op[*] number[2])))) "
       "compoundstmt(callstmt(dsgn(node[P] expr(dsgn(node[a])) expr(dsgn(node[F] "
       "expr(number[1]))))) callstmt(dsgn(addr[@] node[F])) callstmt(dsgn(node[o] node[b] node[[] "
       "expr(number[1]) expr(number[2]) node[c] expr(number[3]))))"},
      {"PascalScript",
       Lines({"begin", "  case i of 1, 2: a := 1; 3..5: ; else a := 3; end;",
              "  repeat i := i - 1; continue until i <= 0;",
              "  for i := 1 to 10 do a := a shl 1 shr 2;", "  for i := 10 downto 1 do ;",
              "  try a := 1 / 0 except a := 0 end;", "  try a := 1 finally a := 2 end;",
              "  with o, p do Show(a)", "end."}),
       "compoundstmt(casestmt(expr(dsgn(node[i])) caseselector(set(expr(number[1]) "
       "expr(number[2])) assignstmt(dsgn(node[a]) expr(number[1]))) "
       "caseselector(set(expr(number[3]) range[.] expr(number[5]))) assignstmt(dsgn(node[a]) "
       "expr(number[3]))) repeatstmt(assignstmt(dsgn(node[i]) expr(dsgn(node[i]) op[-] number[1])) "
       "continue expr(dsgn(node[i]) op[<=] number[0])) forstmt(ident[i] expr(number[1]) "
       "expr(number[10]) assignstmt(dsgn(node[a]) expr(dsgn(node[a]) op[shl] number[1] op[shr] "
       "number[2]))) forstmt(ident[i] expr(number[10]) downto[downto] expr(number[1])) "
       "trystmt(assignstmt(dsgn(node[a]) expr(number[1] op[/] number[0])) "
       "exceptstmt(assignstmt(dsgn(node[a]) expr(number[0])))) trystmt(assignstmt(dsgn(node[a]) "
       "expr(number[1])) finallystmt(assignstmt(dsgn(node[a]) expr(number[2])))) "
       "with(dsgn(node[o]) dsgn(node[p]) callstmt(dsgn(node[Show] expr(dsgn(node[a]))))))"},
      {"PascalScript", Lines({"{ a } (* b *) // c", "begin x := #65'b'#$43 { inline } end."}),
       "compoundstmt(assignstmt(dsgn(node[x]) expr(string['AbC'])))"},
      {"C++Script",
       Lines({"#define N 10", "int a = 5, b[10][3];", "int F(int i, int &j = 2) { return i * 2; }",
              "void P() { exit; }", "{ }"}),
       "const(ident[N] expr(number[10])) var(type[int] ident[a] init(expr(number[5])) ident[b] "
       "array(dim(expr(number[10])) dim(expr(number[3])))) function(type[int] name[F] "
       "parameters(var(type[int] ident[i]) var(type[int] varparam[&] ident[j] "
       "init(expr(number[2])))) compoundstmt(return(expr(dsgn(node[i]) op[*] number[2])))) "
       "function(type[void] name[P] parameters compoundstmt(exit)) compoundstmt"},
      {"C++Script",
       Lines({"{", "  switch (i) { case 1, 2: a = 1; case 3..5: ; default: a = 3; }",
              "  do { i--; continue; } while (i > 0);",
              "  for (i = 0, j = 1; i < 10; i++) a += a << 1 >> 2;", "  for (; i < 3;) ;",
              "  try { a = 1 / 0; } except { a = 0; }",
              "  try { o = new TList(); } finally { delete o; }",
              "  x -= 1; x *= 2; x /= 3; return;", "}"}),
       "compoundstmt(casestmt(expr(dsgn(node[i])) caseselector(set(expr(number[1]) "
       "expr(number[2])) assignstmt(dsgn(node[a]) expr(number[1]))) "
       "caseselector(set(expr(number[3]) range[.] expr(number[5])) empty) assignstmt(dsgn(node[a]) "
       "expr(number[3]))) repeatstmt(compoundstmt(callstmt(dsgn(node[i]) modificator[-]) continue) "
       "expr(dsgn(node[i]) op[>] number[0]) inverse) "
       "cppforstmt(compoundstmt(assignstmt(dsgn(node[i]) expr(number[0])) assignstmt(dsgn(node[j]) "
       "expr(number[1]))) expr(dsgn(node[i]) op[<] number[10]) compoundstmt(callstmt(dsgn(node[i]) "
       "modificator[+])) assignstmt(dsgn(node[a]) modificator[+] expr(dsgn(node[a]) op[shl] "
       "number[1] op[shr] number[2]))) cppforstmt(compoundstmt(empty) expr(dsgn(node[i]) op[<] "
       "number[3]) compoundstmt(empty) empty) trystmt(compoundstmt(assignstmt(dsgn(node[a]) "
       "expr(number[1] op[/] number[0]))) exceptstmt(compoundstmt(assignstmt(dsgn(node[a]) "
       "expr(number[0]))))) trystmt(compoundstmt(assignstmt(dsgn(node[o]) "
       "expr(new(dsgn(node[TList]))))) finallystmt(compoundstmt(delete(dsgn(node[o]))))) "
       "assignstmt(dsgn(node[x]) modificator[-] expr(number[1])) assignstmt(dsgn(node[x]) "
       "modificator[*] expr(number[2])) assignstmt(dsgn(node[x]) modificator[/] expr(number[3])) "
       "return)"},
      {"C++Script", Lines({"// line", "/* block */ { s = \"a\\tb\\\\\\\"\" + 0xff; }"}),
       "compoundstmt(assignstmt(dsgn(node[s]) expr(string['atb\\\"'] op[+] number[$ff])))"},
      {"BasicScript",
       Lines({"dim a[10, 3] as Integer = 5, b", "sub P(byref x as Integer, byval y)", "  exit",
              "end sub", "function F(i as decimal) as Integer", "  return i * 2", "end function"}),
       "compoundstmt(var(ident[a] array(dim(expr(number[10])) dim(expr(number[3]))) type[Integer] "
       "init(expr(number[5]))) var(ident[b]) procedure(name[P] parameters(varparams var(ident[x] "
       "type[Integer]) var(ident[y])) compoundstmt(exit) exit) function(name[F] "
       "parameters(var(ident[i] type[decimal])) type[Integer] "
       "compoundstmt(return(expr(dsgn(node[i]) op[*] number[2]))) exit))"},
      {"BasicScript",
       Lines({"select case i",
              "  case 1, 2: a = 1",
              "  case 3..5: a = 2",
              "  case else: a = 3",
              "end select",
              "do",
              "  i -= 1",
              "loop until i <= 0",
              "do",
              "  i++",
              "loop while i < 3",
              "for i = 1 to 10 step 2",
              "  a = a & \"x\"",
              "next",
              "try",
              "  a = 1 / 0",
              "catch",
              "  a = 0",
              "end try",
              "with o",
              "  Show",
              "end with"}),
       "compoundstmt(casestmt(expr(dsgn(node[i])) caseselector(set(expr(number[1]) "
       "expr(number[2])) compoundstmt(assignstmt(dsgn(node[a]) expr(number[1])))) "
       "caseselector(set(expr(number[3]) range[.] expr(number[5])) "
       "compoundstmt(assignstmt(dsgn(node[a]) expr(number[2])))) "
       "compoundstmt(assignstmt(dsgn(node[a]) expr(number[3])))) "
       "repeatstmt(compoundstmt(assignstmt(dsgn(node[i]) modificator[-] expr(number[1]))) "
       "expr(dsgn(node[i]) op[<=] number[0])) repeatstmt(compoundstmt(callstmt(dsgn(node[i]) "
       "modificator[+])) expr(dsgn(node[i]) op[<] number[3]) inverse) vbforstmt(ident[i] "
       "expr(number[1]) expr(number[10]) expr(number[2]) compoundstmt(assignstmt(dsgn(node[a]) "
       "expr(dsgn(node[a]) op[strcat] string['x'])))) "
       "trystmt(compoundstmt(assignstmt(dsgn(node[a]) expr(number[1] op[/] number[0]))) "
       "exceptstmt(compoundstmt(assignstmt(dsgn(node[a]) expr(number[0]))))) with(dsgn(node[o]) "
       "compoundstmt(callstmt(dsgn(node[Show])))))"},
      {"BasicScript",
       Lines({"if a then", "  b = 1", "elseif c then", "  b = 2", "else", "  b = 3", "end if",
              "if a then b = 1 : c = 2"}),
       "compoundstmt(ifstmt(expr(dsgn(node[a])) thenstmt(compoundstmt(assignstmt(dsgn(node[b]) "
       "expr(number[1])))) elsestmt(ifstmt(expr(dsgn(node[c])) "
       "thenstmt(compoundstmt(assignstmt(dsgn(node[b]) expr(number[2])))) "
       "elsestmt(compoundstmt(assignstmt(dsgn(node[b]) expr(number[3]))))))) "
       "ifstmt(expr(dsgn(node[a])) thenstmt(assignstmt(dsgn(node[b]) expr(number[1])) "
       "assignstmt(dsgn(node[c]) expr(number[2])))))"},
      {"BasicScript", Lines({"' comment", "rem comment", "z = 3 _", "  + 2 : set y = addressof F"}),
       "compoundstmt(assignstmt(dsgn(node[z]) expr(number[3] op[+] number[2])) "
       "assignstmt(dsgn(node[y]) expr(dsgn(addr[addressof] node[F]))))"},
      {"JScript", Lines({"var a = 5, b[10]", "function F(i, &j) { return i * 2 }", "a = 1 b = 2"}),
       "compoundstmt(var(ident[a] init(expr(number[5]))) var(ident[b] "
       "array(dim(expr(number[10])))) function(name[F] parameters(var(ident[i]) var(varparam[&] "
       "ident[j])) compoundstmt(return(expr(dsgn(node[i]) op[*] number[2])))) "
       "assignstmt(dsgn(node[a]) expr(number[1])) assignstmt(dsgn(node[b]) expr(number[2])))"},
      {"JScript",
       Lines({"switch (i) { case 1, 2: a = 1; case 3..5: b = 2; default: a = 3; }",
              "do { i--; continue; } while (i > 0);", "for (i = 0; i < 10; i++) a += a << 1 >> 2;",
              "try a = 1 / 0; except a = 0;", "try { o = new TList(); } finally { delete o; }",
              "with (o) Show(&a);", "x -= 1; x *= 2; x /= 3; return"}),
       "compoundstmt(casestmt(expr(dsgn(node[i])) caseselector(set(expr(number[1]) "
       "expr(number[2])) assignstmt(dsgn(node[a]) expr(number[1]))) "
       "caseselector(set(expr(number[3]) range[.] expr(number[5])) assignstmt(dsgn(node[b]) "
       "expr(number[2]))) assignstmt(dsgn(node[a]) expr(number[3]))) "
       "repeatstmt(compoundstmt(callstmt(dsgn(node[i]) modificator[-]) continue) "
       "expr(dsgn(node[i]) op[>] number[0]) inverse) cppforstmt(assignstmt(dsgn(node[i]) "
       "expr(number[0])) expr(dsgn(node[i]) op[<] number[10]) callstmt(dsgn(node[i]) "
       "modificator[+]) assignstmt(dsgn(node[a]) modificator[+] expr(dsgn(node[a]) op[shl] "
       "number[1] op[shr] number[2]))) trystmt(assignstmt(dsgn(node[a]) expr(number[1] op[/] "
       "number[0])) exceptstmt(assignstmt(dsgn(node[a]) expr(number[0])))) "
       "trystmt(compoundstmt(assignstmt(dsgn(node[o]) expr(new(dsgn(node[TList]))))) "
       "finallystmt(compoundstmt(delete(dsgn(node[o]))))) with(dsgn(node[o]) "
       "callstmt(dsgn(node[Show] expr(dsgn(addr[&] node[a]))))) assignstmt(dsgn(node[x]) "
       "modificator[-] expr(number[1])) assignstmt(dsgn(node[x]) modificator[*] expr(number[2])) "
       "assignstmt(dsgn(node[x]) modificator[/] expr(number[3])) return)"},
  };
  // The language and the whole text go into each message, because the rows have no names and
  // several share a language.
  for (const ProgramCase& c : cases) {
    const auto result = Parse(c.language, c.text);
    // A row that does not parse ends the test, while a wrong shape below only records a failure
    // and lets the later rows run.
    ASSERT_TRUE(result.ok) << c.language << ": " << c.text << result.error << " "
                           << result.errorPos;
    EXPECT_EQ(result.shape, c.shape) << c.language << ": " << c.text;
  }
}

// One faulty program with the exact message and position it must raise; the tests for syntax
// errors and for unterminated text both use it.
struct ErrorCase {
  const char* language;
  AnsiString text;
  const char* message;
  // Line and column, both counted from 1, of the token that could not be read, not of the place
  // where the omitted token belonged.
  const char* position;
};

// Every error text of the four grammars, each raised by a small faulty
// program at the position of the token that could not be read.
TEST(ILParser, SyntaxErrorsCarryTheGrammarsTextAndPosition) {
  const ErrorCase cases[] = {
      {"PascalScript", Lines({"var i: Integer", "begin end."}), "';' expected", "2:1"},
      {"PascalScript", Lines({"begin i := 1 j := 2; end."}), "';' expected", "1:14"},
      {"PascalScript", Lines({"begin x := 1 y := 2 end."}), "';' expected", "1:14"},
      {"PascalScript", Lines({"program 1;"}), "Identifier expected", "1:9"},
      {"PascalScript", Lines({"begin end"}), "'.' expected", "2:1"},
      {"PascalScript", Lines({"const N 5; begin end."}), "'=' expected", "1:9"},
      {"PascalScript", Lines({"const N = ; begin end."}), "Expression expected", "1:11"},
      {"PascalScript", Lines({"var a Integer; begin end."}), "':' expected", "1:7"},
      {"PascalScript", Lines({"begin F(1; end."}), "')' expected", "1:10"},
      {"PascalScript", Lines({"begin a[1 := 2 end."}), "']' expected", "1:11"},
      {"PascalScript", Lines({"begin a : 2 end."}), "'=' expected", "1:11"},
      {"PascalScript", Lines({"const A = 1;"}), "'BEGIN' expected", "2:1"},
      {"PascalScript", Lines({"begin case a of 1: a := 1 x end."}), "'END' expected", "1:27"},
      {"PascalScript", Lines({"var a: array [1..2] Integer; begin end."}), "'OF' expected", "1:21"},
      {"PascalScript", Lines({"begin if a a := 1 end."}), "'THEN' expected", "1:12"},
      {"PascalScript", Lines({"begin repeat a := 1 end."}), "'UNTIL' expected", "1:21"},
      {"PascalScript", Lines({"begin for i := 1 too 2 do end."}), "'TO' or 'DOWNTO' expected",
       "1:18"},
      {"PascalScript", Lines({"begin while a a := 1 end."}), "'DO' expected", "1:15"},
      {"PascalScript", Lines({"begin try a := 1 end end."}), "'FINALLY' or 'EXCEPT' expected",
       "1:18"},
      {"PascalScript", Lines({"begin a := <x end."}), "'>' expected", "2:1"},
      {"PascalScript", Lines({"begin a := b.; end."}), "Identifier expected", "1:14"},
      {"C++Script", Lines({"{ Return 1; }"}), "';' expected", "1:10"},
      {"C++Script", Lines({"#defin N 1", "{ }"}), "'DEFINE' expected", "1:2"},
      {"C++Script", Lines({"{ if a) b = 1; }"}), "'(' expected", "1:6"},
      {"C++Script", Lines({"{ do a = 1; whil (a); }"}), "'WHILE' expected", "1:13"},
      {"C++Script", Lines({"{ switch (a) case 1: }"}), "'{' expected", "1:14"},
      {"C++Script", Lines({"{ switch (a) { case 1 a = 1; } }"}), "':' expected", "1:23"},
      {"C++Script", Lines({"{ a = 1;"}), "'}' expected", "2:1"},
      {"C++Script", Lines({"{ try { } }"}), "'FINALLY' or 'EXCEPT' expected", "1:11"},
      {"BasicScript", Lines({"REM note"}), "End of line expected", "1:1"},
      {"BasicScript", Lines({"a = 1 b = 2"}), "End of line expected", "1:7"},
      {"BasicScript", Lines({"if a b = 1"}), "'THEN' expected", "1:6"},
      {"BasicScript", Lines({"if a then", "  b = 1", "end"}), "'IF' expected", "3:4"},
      {"BasicScript", Lines({"if a then", "  b = 1"}), "'END' expected", "3:1"},
      {"BasicScript", Lines({"for i 1 to 2", "next"}), "'=' expected", "1:7"},
      {"BasicScript", Lines({"for i = 1 2", "next"}), "'TO' expected", "1:11"},
      {"BasicScript", Lines({"for i = 1 to 2"}), "'NEXT' expected", "2:1"},
      {"BasicScript", Lines({"while a", "  b = 1"}), "'WEND' expected", "3:1"},
      {"BasicScript", Lines({"select a", "end select"}), "'CASE' expected", "1:8"},
      {"BasicScript", Lines({"select case a", "case 1: b = 1", "end"}), "'SELECT' expected", "3:4"},
      {"BasicScript", Lines({"select case a", "case 1: b = 1", "case else b = 2", "end select"}),
       "':' expected", "3:11"},
      {"BasicScript", Lines({"with a", "  b = 1", "end"}), "'WITH' expected", "3:4"},
      {"BasicScript", Lines({"try", "  b = 1", "end try"}), "'FINALLY' or 'CATCH' expected", "3:1"},
      {"BasicScript", Lines({"try", "  b = 1", "finally", "end"}), "'TRY' expected", "4:4"},
      {"BasicScript", Lines({"sub P", "end"}), "'SUB' expected", "2:4"},
      {"BasicScript", Lines({"function F", "end"}), "'FUNCTION' expected", "2:4"},
      {"BasicScript", Lines({"do", "loop whilst a"}), "'WHILE' expected", "2:6"},
      {"BasicScript", Lines({"dim"}), "Identifier expected", "1:4"},
      {"BasicScript", Lines({"a = (1"}), "')' expected", "1:7"},
      {"BasicScript", Lines({"dim a[1"}), "']' expected", "1:8"},
      {"JScript", Lines({"if (a b = 1"}), "')' expected", "1:7"},
      {"JScript", Lines({"do a = 1 whil (a);"}), "'WHILE' expected", "1:10"},
      {"JScript", Lines({"while (a) { b = 1"}), "'}' expected", "2:1"},
      {"JScript", Lines({"switch (a) case 1: b = 1"}), "'{' expected", "1:12"},
      {"JScript", Lines({"function (a) { }"}), "Expression expected", "1:10"},
      {"JScript", Lines({"import a"}), "Identifier expected", "1:8"},
      {"JScript", Lines({"a = 1", "@"}), "Statement expected", "2:1"},
  };
  for (const ErrorCase& c : cases) {
    const auto result = Parse(c.language, c.text);
    // All three checks are non-fatal, so one run lists each row whose outcome, message or position
    // has changed.
    EXPECT_FALSE(result.ok) << c.language << ": " << c.text;
    EXPECT_EQ(result.error, c.message) << c.language << ": " << c.text;
    EXPECT_EQ(result.errorPos, c.position) << c.language << ": " << c.text;
  }
}

// Each list is read by trying one more item until that fails, so the failed try has to leave no
// error behind when the text after it is valid.
TEST(ILParser, ListsMayEndWhereTheirNextItemCannotStart) {
  // A term mark or a loop's skip drops the error of the pass that ends a list.
  EXPECT_TRUE(Parse("PascalScript", Lines({"var a: Integer; b: String; begin end."})).ok);
  // The second branch is empty and the list is followed by else, so the attempt to read a third
  // selector meets "else" and must be forgotten.
  EXPECT_TRUE(
      Parse("PascalScript", Lines({"begin case i of 1: a := 1; 2: ; else a := 3; end end."})).ok);
  // The last branch may also come without a semicolon, directly before the end of the case.
  EXPECT_TRUE(Parse("PascalScript", Lines({"begin case i of 1: a := 1 end end."})).ok);
  // The semicolon before "end" promises another statement and none follows; that must parse as
  // well.
  EXPECT_TRUE(Parse("PascalScript", Lines({"begin x := 1; end."})).ok);
  // Comments and a lower-case rem in BasicScript; statements without ';' in JScript.
  EXPECT_TRUE(Parse("BasicScript", Lines({"rem note", "x = 1 ' why"})).ok);
  // In JScript a new statement may start right after the last one on the same line. The same text
  // in BasicScript is an error, as the table of syntax errors shows.
  EXPECT_TRUE(Parse("JScript", Lines({"a = 1 b = 2"})).ok);
}

// Whether a parse worked has to be judged by its result and not by the error text, because an
// empty BasicScript source fails with no message at all. In JScript a source holding only line
// breaks and a comment is a valid program.
TEST(ILParser, EmptyTextFailsWithoutAMessage) {
  const auto result = Parse("BasicScript", "");
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, "");
  EXPECT_TRUE(Parse("JScript", "\r\n// nothing\r\n").ok);
}

// The directive overrides the language chosen with UseLanguage and leaves no node in the tree;
// only the assignment on the second line appears.
TEST(ILParser, LanguageDirectiveOnTheFirstLineSwitchesTheGrammar) {
  auto result = Parse("PascalScript", Lines({"#language BasicScript", "x = 1"}));
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.shape, "compoundstmt(assignstmt(dsgn(node[x]) expr(number[1])))");

  // One leading space is enough to stop the line from being a directive. It then goes to the
  // Pascal grammar as program text and fails there.
  result = Parse("PascalScript", Lines({" #language BasicScript", "x = 1"}));
  EXPECT_FALSE(result.ok);

  TmvScript script;
  TmvILParser parser(&script);
  parser.UseLanguage("PascalScript");
  // An unknown language raises an exception, unlike a syntax error, which makes TextToIntermediate
  // return false. Callers have to handle both ways of failing.
  try {
    parser.TextToIntermediate(Lines({"#language Lua", "x = 1"}));
    FAIL() << "an unknown language is an error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Language 'Lua' not found");
  }
}

// Covers units that use other units. The text of a unit is parsed into a program node of its own,
// placed under the uses node of the program that first asked for it.
TEST(ILParser, UsedUnitsAreIncludedOnceInReverseOrder) {
  TmvScript script;
  Integer asked = 0;
  // The host supplies a unit by filling in text for the requested name. The counter is captured by
  // reference to show how often the parser really asks.
  script.OnGetUnit = [&asked](TmvScript*, const AnsiString& name, AnsiString& text) {
    ++asked;
    if (name == "a")
      text = Lines({"uses 'c';", "var A1: Integer;", "begin end."});
    else if (name == "b")
      text = Lines({"uses 'c';", "begin end."});
    else if (name == "c")
      text = Lines({"const C1 = 1;", "begin end."});
    else if (name == "bad")
      text = Lines({"begin x := end."});
  };
  TmvILParser parser(&script);
  parser.UseLanguage("PascalScript");
  ASSERT_TRUE(parser.TextToIntermediate(Lines({"uses 'a', 'b', 'a';", "begin end."})))
      << script.LastError;
  // The clauses name five units in all: a, b and a in the main program, then c in both a and b.
  // Three requests mean that a repeated name is not even asked for again.
  EXPECT_EQ(asked, 3);
  // Shape is called on the root here, so the program and types nodes are visible. Unit c hangs
  // below a, and the program of b has no uses node although its text names c, because c is already
  // included.
  EXPECT_EQ(script_test::Shape(parser.Intermediate()->Root()),
            "program(uses(program(uses(program(const(ident[C1] expr(number[1])) compoundstmt "
            "types)) var(ident[A1] type[Integer]) compoundstmt types)) "
            "uses(program(compoundstmt types)) compoundstmt types)");

  // A second parser on the same script. The error it meets inside the unit is passed on to the
  // script, together with the name of that unit.
  TmvILParser failing(&script);
  failing.UseLanguage("PascalScript");
  EXPECT_FALSE(failing.TextToIntermediate(Lines({"uses 'bad';", "begin end."})));
  EXPECT_EQ(script.LastError, "Expression expected");
  // The position counts within the unit's own text: in "begin x := end." the word "end" starts in
  // column 12. Without LastErrorUnit it could be mistaken for a place in the main program.
  EXPECT_EQ(script.LastErrorPos, "1:12");
  EXPECT_EQ(script.LastErrorUnit, "bad");
}

// A list that may end where its next item cannot start forgets the error
// of that item; a unit that did not parse is no such error and still fails
// the compile, whatever lists follow its uses clause.
TEST(ILParser, AUnitThatDoesNotParseFailsTheCompileWhateverFollows) {
  // Three kinds of list after the uses clause: a var section alone, a case with two branches and a
  // case with one. Each of them ends by dropping the error of its last attempt, and that must not
  // wipe out the unit's error.
  const AnsiString mains[] = {
      Lines({"uses 'bad';", "var a: Integer;", "begin end."}),
      Lines({"uses 'bad';", "var a: Integer;", "begin", "  case a of 1: a := 2; 2: a := 3 end",
             "end."}),
      Lines({"uses 'bad';", "var a: Integer;", "begin", "  case a of 1: a := 2 end", "end."}),
  };
  for (const AnsiString& main : mains) {
    // A new script for each program, so that the error fields checked below cannot be left over
    // from the one before.
    TmvScript script;
    script.AddRTTI();
    script.OnGetUnit = [](TmvScript*, const AnsiString&, AnsiString& text) {
      text = Lines({"begin x := end."});
    };
    script.Lines()->SetText(main);
    // Goes through Compile rather than the parser alone, so the failure has to get from the unit
    // through the parser to the script's own result.
    EXPECT_FALSE(script.Compile()) << main;
    EXPECT_EQ(script.LastError, "Expression expected") << main;
    EXPECT_EQ(script.LastErrorPos, "1:12") << main;
    EXPECT_EQ(script.LastErrorUnit, "bad") << main;
  }
}

// A unit is asked for by the name written in the uses clause, whatever
// characters the name holds.
TEST(ILParser, UnitsAreAskedForByTheNameAsWritten) {
  // The names hold characters that have a meaning in XML, and one is in Cyrillic. "&#65;.pas" must
  // not turn into "A.pas" on its way through the intermediate program.
  const char* const names[] = {"R&D.pas", "Отчёты & формы.pas", "a<b>.pas", "&#65;.pas"};
  for (const char* name : names) {
    // No syntax is chosen for this script, so the Pascal text below relies on PascalScript being
    // its default.
    TmvScript script;
    script.AddRTTI();
    AnsiString asked;
    script.OnGetUnit = [&asked](TmvScript*, const AnsiString& unit, AnsiString& text) {
      asked = unit;
      text = Lines({"var FromUnit: Integer;", "begin end."});
    };
    // The names are UTF-8 in this source and the script works in the ANSI code page, hence the
    // conversion here and the way back before comparing. Wrapping the name in std::string makes
    // the + join strings, as two character pointers cannot be added.
    script.Lines()->SetText(Utf8ToAnsi("uses '" + std::string(name) + "';\r\nbegin end."));
    EXPECT_TRUE(script.Compile()) << name << ": " << script.LastError;
    EXPECT_EQ(AnsiToUtf8(asked), name);
    // Finding the variable proves that the text returned for the name was compiled in, not merely
    // requested.
    EXPECT_NE(script.Find("FromUnit"), nullptr) << name;
  }
}

// With no OnGetUnit handler set, the parser looks for the unit as a file in the folders of
// UnitSearchPath.
TEST(ILParser, UnitsAreReadFromTheSearchPath) {
  // The folder lies in the build tree and is created when needed. The unit file is written anew on
  // each run, so the test does not depend on an earlier one.
  const AnsiString folder = AnsiString(ORVEK_BINARY_DIR) + "/script_units";
  ForceDirectories(folder);
  TStringList unit;
  unit.SetText(Lines({"var FromFile: Integer;", "begin end."}));
  unit.SaveToFile(folder + "/lib.pas");

  TmvScript script;
  script.UnitSearchPath()->Add(folder);
  TmvILParser parser(&script);
  parser.UseLanguage("PascalScript");
  ASSERT_TRUE(parser.TextToIntermediate(Lines({"uses 'lib.pas';", "begin end."})));
  // The uses node comes first under the root and keeps the name from the clause in its "unit"
  // property, without the folder it was found in.
  EXPECT_EQ(parser.Intermediate()->Root()->Items(0)->Prop("unit"), "lib.pas");

  TmvILParser missing(&script);
  missing.UseLanguage("PascalScript");
  // A unit that is not in any folder raises EStreamError instead of returning false, so it does
  // not look like a syntax error in the program.
  EXPECT_THROW(missing.TextToIntermediate(Lines({"uses 'none.pas';", "begin end."})), EStreamError);
}

// The order matters: the deep nesting test pairs this list by index with its four programs, so
// both have to change together.
const char* const kParserLanguages[] = {"PascalScript", "C++Script", "BasicScript", "JScript"};

// An unclosed string is reported where its quote opens, as in "begin x := 'abc end." at column 12.
// An unclosed comment swallows the rest of the text, so the error comes at its very end: 3:1 for
// the two-line Pascal program. In the JScript row the string is closed, but a single quote does
// not open a string there.
TEST(ILParser, UnterminatedStringsAndCommentsAreSyntaxErrors) {
  const ErrorCase cases[] = {
      {"PascalScript", Lines({"begin x := 'abc end."}), "Expression expected", "1:12"},
      {"PascalScript", Lines({"begin x := 1 { never closed", "end."}), "';' expected", "3:1"},
      {"C++Script", Lines({"{ x = \"abc; }"}), "Expression expected", "1:7"},
      {"C++Script", Lines({"{ x = 1; /* never closed }"}), "'}' expected", "2:1"},
      {"BasicScript", Lines({"x = \"abc"}), "Expression expected", "1:5"},
      {"JScript", Lines({"x = 'abc'"}), "Expression expected", "1:5"},
  };
  for (const ErrorCase& c : cases) {
    const auto result = Parse(c.language, c.text);
    EXPECT_FALSE(result.ok) << c.language << ": " << c.text;
    EXPECT_EQ(result.error, c.message) << c.language << ": " << c.text;
    EXPECT_EQ(result.errorPos, c.position) << c.language << ": " << c.text;
  }
}

TEST(ILParser, DeepNestingEndsInAnErrorNotAStackOverflow) {
  // Ten thousand balanced parentheses around a 1: valid by the grammar, so the depth limit is the
  // only reason to refuse it.
  const AnsiString nested = AnsiString(10000, '(') + "1" + AnsiString(10000, ')');
  const AnsiString programs[] = {
      "begin x := " + nested + " end.",
      "{ x = " + nested + "; }",
      "x = " + nested + "\r\n",
      "x = " + nested,
  };
  for (Integer i = 0; i < 4; ++i) {
    const auto result = Parse(kParserLanguages[i], programs[i]);
    EXPECT_FALSE(result.ok) << kParserLanguages[i];
    // The exact message is checked because any other error would mean that the parse stopped for a
    // different reason than its depth.
    EXPECT_EQ(result.error, "Слишком глубокая вложенность выражений или операторов"_a);
  }
  AnsiString blocks;
  for (int i = 0; i < 5000; ++i)
    blocks += "begin ";
  // These 5000 blocks are not closed, so the text is wrong even without a depth limit. The check
  // therefore asks only for some message, and for the parser to return at all.
  const auto result = Parse("PascalScript", blocks);
  EXPECT_FALSE(result.ok);
  EXPECT_FALSE(result.error.empty());

  // Ordinary nesting is far from the limit.
  const AnsiString fifty = AnsiString(50, '(') + "1" + AnsiString(50, ')');
  // Fixes the lower side of the limit: 50 levels must pass, while 10000 must not.
  EXPECT_TRUE(Parse("PascalScript", "begin x := " + fifty + " end.").ok);
}

// Size alone must not make a source fail, whether it comes from one huge token or from very many
// small statements.
TEST(ILParser, LargeSourcesParse) {
  // Ten megabytes in one comment and in one string literal.
  const AnsiString big(10 * 1024 * 1024, 'x');
  EXPECT_TRUE(Parse("PascalScript", "{" + big + "} begin end.").ok);
  const auto result = Parse("PascalScript", "begin s := '" + big + "' end.");
  EXPECT_TRUE(result.ok);
  // Compared by hand because EXPECT_EQ would print both ten-megabyte strings when they differ.
  EXPECT_TRUE(result.shape ==
              "compoundstmt(assignstmt(dsgn(node[s]) expr(string['" + big + "'])))");

  AnsiString statements = "begin\r\n";
  for (int i = 0; i < 20000; ++i)
    statements += "  x := x + 1;\r\n";
  // The 20000 statements stand side by side in one block. They must not count toward the nesting
  // limit, which a mere 10000 nested parentheses exceed.
  EXPECT_TRUE(Parse("PascalScript", statements + "end.").ok);
}

TEST(ILParser, BinaryBytesGiveAResultOrAnError) {
  AnsiString noise;
  // 7919 leaves 239 when divided by 256, an odd number, so the bytes run through all 256 values
  // before repeating: 0, 239, 222 and so on. In 3000 bytes each value occurs at least 11 times, in
  // the same order on every run.
  for (Integer i = 0; i < 3000; ++i)
    noise += static_cast<char>((i * 7919) % 256);
  // The first sample needs its length given, or it would end at the first zero byte. The 20 takes
  // in 19 characters and the literal's own terminating zero, so a third zero byte follows the
  // final point.
  const AnsiString samples[] = {
      AnsiString("begin x := 1\0\0 end.", 20),
      "begin x := '\x98\xFF\xFF' end.",
      AnsiString(4096, '\xFF'),
      AnsiString(4096, '\0'),
      noise,
      "begin x := <" + noise,
  };
  for (const char* language : kParserLanguages) {
    for (const AnsiString& sample : samples) {
      const auto result = Parse(language, sample);
      if (!result.ok) {
        // Whether a sample parses is left open. What is required is that a failure with a message
        // also has a position; one without a message, as for empty text, is accepted.
        EXPECT_TRUE(result.error.empty() || !result.errorPos.empty()) << language;
      }
    }
  }
}

// Texts that look like references of the intermediate program's XML
// ("&#65;", "&quot;", a broken "&#x;") reach the program as written, in
// string literals and in the bracketed text handed to the host's "Get".
TEST(ILParser, LiteralsReachTheProgramAsWritten) {
  // Valid, named, malformed and empty references. "&#65;" has to stay five characters long and
  // must not come back as "A", and the malformed "&#zz;" must neither be dropped nor stop the
  // parse.
  const char* const texts[] = {"&#65;", "Цена&#160;&quot;руб&quot;", "a&#zz;b", "&#;", "&amp;"};
  for (const char* language : kParserLanguages) {
    for (const char* utf8 : texts) {
      const AnsiString text = Utf8ToAnsi(utf8);
      // Double quotes open a string in the three other languages. Turning the name into an
      // AnsiString makes the comparison one of contents and not of pointers.
      const AnsiString quote = AnsiString(language) == "PascalScript" ? "'" : "\"";
      TmvScript script;
      script.SyntaxType = language;
      const Variant literal = script.Evaluate(quote + text + quote);
      EXPECT_FALSE(script.EvaluationFailed)
          << language << ": " << utf8 << ": " << VarToStr(literal);
      // Compared in the script's own encoding, since the text was converted from UTF-8 before it
      // was evaluated.
      EXPECT_EQ(VarToStr(literal), text) << language << ": " << utf8;
    }
  }
  TmvScript script;
  script.AddRTTI();
  // This Get hands back its argument unchanged, so the value of the expression is exactly the text
  // that the parser took from between the angle brackets.
  script.DeclareFunction("function Get(Name: String): Variant",
                         [](TObject*, TClass, const AnsiString&, TmvMethodHelper* caller) {
                           return caller->ArgValue(0);
                         });
  // Only the outer angle brackets go; the inner double quotes and both references stay part of the
  // name.
  EXPECT_EQ(VarToStr(script.Evaluate(Utf8ToAnsi("<Товары.\"&#65;&quot;\">"))),
            Utf8ToAnsi("Товары.\"&#65;&quot;\""));
}

}  // namespace
