// The grammar-driven parser over the four grammars: the intermediate
// program of small programs, the same program in every language, syntax
// errors with their positions, units, and hostile input.
#include <gtest/gtest.h>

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
  ASSERT_TRUE(
      parser.TextToIntermediate(Lines({"var", "  i: Integer;", "begin", "  i := 1 + 2;",
                                       "  if i > 2 then ShowMessage(<Data.\"Name\">)", "end."})));
  TStringStream out;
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
  EXPECT_EQ(script.LastError, "");
  EXPECT_EQ(script.LastErrorPos, "");
}

// One program in the four languages: every operator with its priority,
// strings, hex numbers, sets, calls, if/else, while and break.
TEST(ILParser, TheSameProgramGivesTheSameTreeInEveryLanguage) {
  const AnsiString pascal =
      Lines({"begin", "  s := -a + b * (c - $1F) div 2 mod 3;",
             "  if (a <> b) and not c or (a >= 1) xor (b <= 2) then",
             "  begin Show(s, 'it''s', 1.5) end", "  else begin s := a in [1, 2..3] end;",
             "  while a < 10 do begin a := a + 1; if a = 5 then break end", "end."});
  const AnsiString cpp = Lines({"{", "  s = -a + b * (c - 0x1F) div 2 % 3;",
                                "  if ((a != b) && !c || (a >= 1) ^ (b <= 2))",
                                "  { Show(s, \"it's\", 1.5); }", "  else { s = a in [1, 2..3]; }",
                                "  while (a < 10) { a = a + 1; if (a == 5) break; }", "}"});
  const AnsiString basic = Lines(
      {"s = -a + b * (c - 0x1F) \\ 2 mod 3", "if (a <> b) and not c or (a >= 1) xor (b <= 2) then",
       "  Show(s, \"it's\", 1.5)", "else", "  s = a in [1, 2..3]", "end if", "while a < 10",
       "  a = a + 1", "  if a = 5 then break", "wend"});
  const AnsiString js =
      Lines({"s = -a + b * (c - 0x1F) div 2 % 3;", "if ((a != b) && !c || (a >= 1) ^ (b <= 2)) {",
             "  Show(s, \"it\\x27s\", 1.5);", "} else {", "  s = a in [1, 2..3]", "}",
             "while (a < 10) { a = a + 1; if (a == 5) break; }"});
  const auto expected = Parse("PascalScript", pascal);
  ASSERT_TRUE(expected.ok) << expected.error << " " << expected.errorPos;
  for (const auto& [language, text] : {std::pair<const char*, AnsiString>{"C++Script", cpp},
                                       {"BasicScript", basic},
                                       {"JScript", js}}) {
    const auto result = Parse(language, text);
    ASSERT_TRUE(result.ok) << language << ": " << result.error << " " << result.errorPos;
    EXPECT_EQ(result.shape, expected.shape) << language;
  }
}

struct ProgramCase {
  const char* language;
  AnsiString text;
  const char* shape;
};

TEST(ILParser, EachLanguageBuildsItsDeclarationsAndStatements) {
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
  for (const ProgramCase& c : cases) {
    const auto result = Parse(c.language, c.text);
    ASSERT_TRUE(result.ok) << c.language << ": " << c.text << result.error << " "
                           << result.errorPos;
    EXPECT_EQ(result.shape, c.shape) << c.language << ": " << c.text;
  }
}

}  // namespace
