// The language registry and the grammar format as the parser reads it.
#include <gtest/gtest.h>

#include <set>

#include "script/Languages.h"
#include "tests/script/ScriptTestSupport.h"

namespace {

using script_test::Lines;

// The registry is shared by the whole process, so the names registered by the tests here start
// with @. That keeps them out of the listed names, and the count of four holds whichever test runs
// first.
TEST(Languages, RegistryReplacesInPlaceAndHidesAtNames) {
  mvRegisterLanguage("@Twice", "first");
  mvRegisterLanguage("@twice", "second");
  // Names are compared without regard to case, so the second registration replaced the first and a
  // third spelling finds it.
  EXPECT_EQ(mvGetLanguageGrammar("@TWICE"), "second");

  TStringList names;
  mvGetLanguageNames(&names);
  // The assertion stops the test before the indexed reads if the count is off.
  ASSERT_EQ(names.Count(), 4);
  EXPECT_EQ(names.Strings(0), "PascalScript");
  EXPECT_EQ(names.Strings(1), "C++Script");
  EXPECT_EQ(names.Strings(2), "BasicScript");
  EXPECT_EQ(names.Strings(3), "JScript");

  EXPECT_FALSE(mvGetLanguageGrammar("pascalscript").empty());
  // The try block lets the test check the message as well as the throw; FAIL is reached if the
  // lookup returns.
  try {
    mvGetLanguageGrammar("Lua");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Language 'Lua' not found");
  }
}

// Every member of the four grammars is a known kind or names a rule, so
// that no script can reach a missing rule.
TEST(Languages, EveryReferenceOfTheShippedGrammarsNamesARule) {
  // These element names stand for themselves in a grammar; any other name must be found directly
  // under the root.
  const std::set<AnsiString> kinds = {
      "char",     "keyword", "ident",          "number", "string",       "frstring", "eol",
      "sequence", "switch",  "optionalswitch", "loop",   "optionalloop", "optional"};
  TmvScript script;
  for (const char* language : {"PascalScript", "C++Script", "BasicScript", "JScript"}) {
    TmvILParser parser(&script);
    parser.UseLanguage(language);
    const TmvXMLItem* root = parser.GrammarRoot();
    // Find gives a negative index for an absent name, which becomes a null pointer here.
    auto child = [](const TmvXMLItem* item, const AnsiString& name) {
      const Integer index = item->Find(name);
      return index < 0 ? nullptr : item->Items(index);
    };
    EXPECT_EQ(root->Prop("text"), language);
    // A work list replaces recursion. It starts with the children of the rules, not the rules
    // themselves, and the order does not matter because members are checked one by one. The
    // pointers lead into the parser's grammar, which outlives the walk.
    std::vector<TmvXMLItem*> pending;
    for (Integer i = 0; i < root->Count(); ++i)
      if (root->Items(i)->Name != "parser" && root->Items(i)->Name != "types")
        for (Integer j = 0; j < root->Items(i)->Count(); ++j)
          pending.push_back(root->Items(i)->Items(j));
    while (!pending.empty()) {
      TmvXMLItem* member = pending.back();
      pending.pop_back();
      if (!kinds.count(member->Name)) {
        EXPECT_GE(root->Find(member->Name), 0) << language << ": " << member->Name;
      }
      // The err attribute is a key into the errors element under parser, and the entry found there
      // must carry a non-empty text.
      if (!member->Prop("err").empty()) {
        const TmvXMLItem* error =
            child(child(child(root, "parser"), "errors"), member->Prop("err"));
        EXPECT_TRUE(error && !error->Prop("text").empty())
            << language << ": " << member->Prop("err");
      }
      // Members nest, as an ident inside a loop does, so the children are queued too.
      for (Integer j = 0; j < member->Count(); ++j)
        pending.push_back(member->Items(j));
    }
  }
}

TEST(Languages, GrammarSettingsAreReadByLowerCasedElementName) {
  // The grammar reads identifiers, one to a line, until STOP. Listing stop among the keywords
  // keeps that word from being taken as one more identifier.
  mvRegisterLanguage("@Lines", R"(<?xml version="1.0"?><language text="Lines"><parser>)"
                               R"(<SkipEOL text="0"/><keywords><stop/></keywords>)"
                               R"(<errors><err1 text="word expected"/></errors></parser>)"
                               R"(<program><loop><ident add="w" err="err1" term="1"/><eol/></loop>)"
                               R"(<keyword text="STOP"/></program></language>)");
  TmvScript script;
  TmvILParser parser(&script);
  parser.UseLanguage("@Lines");
  // The element is written in mixed case, yet its 0 arrives: line ends stay in the token stream,
  // where the eol member needs them.
  EXPECT_FALSE(parser.Tokenizer()->SkipEOL);
  ASSERT_TRUE(parser.TextToIntermediate(Lines({"a", "b", "STOP"})));
  // Two passes of the loop give two w nodes, while STOP and the line ends leave none.
  EXPECT_EQ(script_test::Shape(parser.Intermediate()->Root()), "program(w[a] w[b] types)");

  // After a the loop demands a line end and meets b, so the text is refused with False, not an
  // exception.
  EXPECT_FALSE(parser.TextToIntermediate("a b\r\nSTOP"));

  // UseLanguage accepts a reference to a rule that does not exist; the exception comes when a text
  // is parsed.
  mvRegisterLanguage("@Broken", R"(<?xml version="1.0"?><language><program><missing/>)"
                                R"(</program></language>)");
  TmvILParser broken(&script);
  broken.UseLanguage("@Broken");
  EXPECT_THROW(broken.TextToIntermediate("x"), Exception);
}

// A parser compiles with the grammar registered when it takes up the
// language, also after the same name was registered with another grammar.
TEST(Languages, ReRegisteredGrammarReplacesTheCompiledOne) {
  // Both words are keywords in either grammar, so the wrong closing word cannot pass as an
  // identifier. The two grammars differ in the last keyword alone.
  auto grammar = [](const char* last) {
    return AnsiString(R"(<?xml version="1.0"?><language><parser><SkipEOL text="0"/>)"
                      R"(<keywords><stop/><end/></keywords><errors/></parser><program>)"
                      R"(<loop><ident add="w"/><eol/></loop><keyword text=")") +
           last + R"("/></program></language>)";
  };
  TmvScript script;
  mvRegisterLanguage("@Ends", grammar("STOP"));
  TmvILParser first(&script);
  first.UseLanguage("@Ends");
  EXPECT_TRUE(first.TextToIntermediate(Lines({"a", "STOP"})));
  EXPECT_FALSE(first.TextToIntermediate(Lines({"a", "END"})));

  // The name is registered again while the first parser is still alive, so both grammars are in
  // use below.
  mvRegisterLanguage("@Ends", grammar("END"));
  TmvILParser second(&script);
  second.UseLanguage("@Ends");
  EXPECT_TRUE(second.TextToIntermediate(Lines({"a", "END"})));
  EXPECT_FALSE(second.TextToIntermediate(Lines({"a", "STOP"})));
  // The parser made before keeps the grammar it took up.
  EXPECT_TRUE(first.TextToIntermediate(Lines({"b", "STOP"})));
}

// A grammar that lacks the text of the error it meets still refuses the
// text it cannot read, with a general message.
TEST(Languages, AGrammarWithoutItsErrorTextsStillRefusesUnreadableText) {
  // The ident names err1, but the errors element is empty.
  mvRegisterLanguage("@Mute", R"(<?xml version="1.0"?><language><parser><errors/></parser>)"
                              R"(<program><ident err="err1" add="w"/></program></language>)");
  TmvScript script;
  script.AddRTTI();
  script.SyntaxType = "@Mute";
  // A number stands where the grammar demands an identifier, which triggers the error without a
  // text.
  script.Lines()->SetText("1");
  EXPECT_FALSE(script.Compile());
  EXPECT_EQ(script.LastError, "Синтаксическая ошибка"_a);
  // The same script object compiles again with new text, so the failed attempt must not stay in
  // its way.
  script.Lines()->SetText("a");
  EXPECT_TRUE(script.Compile()) << script.LastError;
}

}  // namespace
