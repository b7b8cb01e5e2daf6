/*
 * Runs a memo object against a report that answers expressions from a table, and compares the text
 * the memo ends up with. Many tests go through Evaluate, which sets a template, takes the memo
 * through its printing steps and returns the text just before the template is put back. Others
 * call a single step directly: formatting one value, replacing page macros, or writing the
 * difference from a second memo. The number and date settings are process-wide, so the fixture
 * saves them first and restores them after each test.
 */
#include <gtest/gtest.h>

#include <map>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxReport.h"

namespace {

// Evaluates expressions from a table; an unknown one comes back as its
// own text, so nesting and quoting can be seen.
class TTableReport : public TktxReport {
  RUNTIME_CLASS(TTableReport, TktxReport)
 public:
  using TktxReport::TktxReport;
  // Keyed by the exact text between the delimiters, without the format part: "[Price #n%2,2f]"
  // looks up "Price".
  std::map<AnsiString, Variant> Values;
  std::vector<AnsiString> Asked;
  Variant Calc(const AnsiString& expression) override {
    Asked.push_back(expression);
    auto found = Values.find(expression);
    return found == Values.end() ? Variant(expression) : found->second;
  }
};

class TextObjects : public ::testing::Test {
 protected:
  // The separators are fixed here so that the expected texts do not depend on the machine. The
  // decimal point is deliberately not the comma that some formats ask for, so "3,50" can only come
  // from the format itself. Date values count days from 30.12.1899, which makes 46003 the
  // 12.12.2025.
  void SetUp() override {
    Saved = FormatSettings;
    FormatSettings.DecimalSeparator = '.';
    FormatSettings.ThousandSeparator = ' ';
    Report.Values["2+3"] = Variant(5);
    Report.Values["Price"] = Variant(3.5);
    Report.Values["Zero"] = Variant(0);
    Report.Values["Paid"] = Variant(true);
    Report.Values["Date"] = Variant(TDateTime(46003));       // 12.12.2025
    Report.Values["PeriodStart"] = Variant("01.10.2025"_a);  // a date passed as text
    Memo = new TktxMemoView(&Report);
  }
  void TearDown() override { FormatSettings = Saved; }

  // The order matters: GetData replaces the template with its result, and AfterPrint puts the
  // template back, so the text has to be read between the two. State kept in the memo, such as the
  // last value for SuppressRepeated, carries over from one call to the next.
  WideString Evaluate(const WideString& text) {
    Memo->SetText(text);
    Memo->BeforePrint();
    Memo->GetData();
    WideString result = Memo->Text();
    Memo->AfterPrint();
    return result;
  }

  TFormatSettings Saved;
  TTableReport Report{nullptr};
  TktxMemoView* Memo = nullptr;
};

}  // namespace

// An expression missing from the table shows which text reached Calc: "[a[b]c]" arrives whole as
// "a[b]c". Page macros pass through for a later step, though "[copyname#]" comes back in its
// standard spelling. The text is held as lines, hence the line end after each result.
TEST_F(TextObjects, EmbeddedExpressionsAreEvaluatedAndFormatted) {
  const struct {
    const char16_t* Text;
    const char16_t* Shown;
  } cases[] = {
      {u"[2+3]", u"5\r\n"},
      {u"Итого: [2+3] руб.", u"Итого: 5 руб.\r\n"},
      {u"[a[b]c]", u"a[b]c\r\n"},  // nested brackets belong to the expression
      {u"['a]b']", u"'a]b'\r\n"},  // a bracket inside quotes does not end it
      {u"Цена: [Price #n%2,2f]", u"Цена: 3,50\r\n"},
      {u"[X #n(test)]", u"X #n(test)\r\n"},  // ")" after " #": no format
      {u"[Paid #bОплачено,Нет]", u"Оплачено\r\n"},
      {u"[Date #ddd.mm.yyyy]", u"12.12.2025\r\n"},
      {u"с [PeriodStart #dyyyy-mm-dd]", u"с 2025-10-01\r\n"},
      {u"[Zero #n%d]", u"0\r\n"},
      {u"[TotalPages#] [copyname#]", u"[TotalPages#] [CopyName#]\r\n"},
      {u"[2+3", u"2+3\r\n"},  // an open expression runs to the end
      {u"без выражений", u"без выражений\r\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WideString(c.Shown), Evaluate(c.Text)) << Utf8Encode(c.Text);
}

TEST_F(TextObjects, InsertedValuesAreNotScannedAgainAndTheTemplateSurvives) {
  Report.Values["Self"] = Variant(AnsiString("[2+3]"));
  // Scanning the inserted value again would give "5 и 5".
  EXPECT_EQ(u"[2+3] и 5\r\n", Evaluate(u"[Self] и [2+3]"));
  EXPECT_EQ(u"[Self] и [2+3]\r\n", Memo->Text());  // restored after printing
}

TEST_F(TextObjects, OtherDelimitersLeaveBracketsAsText) {
  // With the default brackets "1+1" is the expression; it is not in the table, so it comes back as
  // its own text.
  EXPECT_EQ(u"<%2+3%> 1+1\r\n", Evaluate(u"<%2+3%> [1+1]"));
  // The same text read again with the other delimiters.
  Memo->ExpressionDelimiters = "<%,%>";
  EXPECT_EQ(u"5 [1+1]\r\n", Evaluate(u"<%2+3%> [1+1]"));
  // With expressions off, even the delimiters now in force are plain text.
  Memo->AllowExpressions = false;
  EXPECT_EQ(u"<%2+3%>\r\n", Evaluate(u"<%2+3%>"));
}

TEST_F(TextObjects, HideZerosBlanksNumbersButNotStrings) {
  Memo->HideZeros = true;
  // The zero is blanked but its line stays, so the line end remains.
  EXPECT_EQ(u"\r\n", Evaluate(u"[Zero]"));
  Report.Values["Text"] = Variant(AnsiString("0"));
  EXPECT_EQ(u"0\r\n", Evaluate(u"[Text]"));
}

// The comparison is with the text of the previous evaluation. A repeat yields a wholly empty text,
// without even the line end that a hidden zero leaves.
TEST_F(TextObjects, SuppressRepeatedBlanksAnEqualFollowingText) {
  Memo->SuppressRepeated = true;
  EXPECT_EQ(u"Январь\r\n", Evaluate(u"Январь"));
  EXPECT_EQ(u"", Evaluate(u"Январь"));
  EXPECT_EQ(u"Февраль\r\n", Evaluate(u"Февраль"));
  // Forgetting the last value lets the same text show once more.
  Memo->ResetLastValue();
  EXPECT_EQ(u"Февраль\r\n", Evaluate(u"Февраль"));
}

// The condition is calculated anew at each evaluation, so Active also goes back to false.
TEST_F(TextObjects, HighlightFollowsItsCondition) {
  Memo->Highlight()->Condition = "Paid";
  Evaluate(u"x");
  EXPECT_TRUE(Memo->Highlight()->Active);
  Report.Values["Paid"] = Variant(false);
  Evaluate(u"x");
  EXPECT_FALSE(Memo->Highlight()->Active);
}

TEST_F(TextObjects, DisplayFormatsAndTheirFallback) {
  TktxFormat format;
  format.Kind = fkNumeric;
  format.FormatStr = "#,##0.00";
  format.DecimalSeparator = ",";
  format.ThousandSeparator = ".";
  // The global thousand separator is set to the format's decimal one: had the global settings been
  // used, the separators would come out the other way round.
  FormatSettings.ThousandSeparator = ',';
  EXPECT_EQ(u"1.234.567,50", Memo->FormatValue(Variant(1234567.5), &format));
  format.FormatStr = "%d";
  // A text that is no number is shown as it stands instead of raising an error.
  EXPECT_EQ(u"не число", Memo->FormatValue(Variant("не число"_a), &format));
  EXPECT_EQ(u"", Memo->FormatValue(Null(), &format));
  format.Kind = fkBoolean;
  format.FormatStr = "Да,Нет"_a;
  EXPECT_EQ(u"Нет", Memo->FormatValue(Variant(false), &format));
}

// A value in Unicode keeps every letter where the font asks for no code page.
TEST_F(TextObjects, AUnicodeValueKeepsItsLetters) {
  // The Cyrillic code page has neither ü nor ғ, so a detour through it would lose both letters.
  Report.Values["Name"] = Variant(WideString(u"Müller ғ №"));
  EXPECT_EQ(u"Фирма Müller ғ №\r\n", Evaluate(u"Фирма [Name]"));
  TktxFormat text;
  EXPECT_EQ(u"Müller ғ №", Memo->FormatValue(Report.Values["Name"], &text));
}

TEST_F(TextObjects, PageMacrosAreReplacedWhenDrawn) {
  // The copy's name is the global variable of its number; a report's own
  // variable of that name does not count.
  ktxGlobalVariables().SetVariable("CopyName2", Variant("Копия для банка"_a));
  // Copy 3 has a name in the report alone, so its macro below is replaced with nothing.
  Report.Variables.SetVariable("CopyName3", Variant("Своя"_a));
  Memo->SetText(u"Стр. из [TotalPages#], [CopyName#]");
  EXPECT_EQ("Стр. из [TotalPages#], [CopyName#]\r\n"_a, Memo->GetComponentText());
  Memo->TotalPagesValue = 12;
  Memo->CopyNumber = 2;
  Memo->ReplacePageMacros();
  EXPECT_EQ(u"Стр. из 12, Копия для банка\r\n", Memo->Text());
  Memo->SetText(u"[CopyName#]|");
  Memo->CopyNumber = 3;
  Memo->ReplacePageMacros();
  EXPECT_EQ(u"|\r\n", Memo->Text());
  // The global variables outlive the test, so the name is removed again.
  ktxGlobalVariables().DeleteVariable("CopyName2");
  Memo->SetText(u"[TotalPages]");
  // Without the "#" the page count is filled in by GetComponentText itself, still the 12 set
  // above.
  EXPECT_EQ("12\r\n", Memo->GetComponentText());
}

TEST_F(TextObjects, RotationKeepsItsSign) {
  // Whole turns are dropped, 450 - 360 = 90, but a negative angle is not turned into 270.
  Memo->SetRotation(450);
  EXPECT_EQ(90, Memo->Rotation());
  Memo->SetRotation(-90);
  EXPECT_EQ(-90, Memo->Rotation());
}

TEST_F(TextObjects, DifferenceTextAlwaysCarriesTheText) {
  TktxMemoView source(nullptr);
  Memo->SetAutoWidth(true);
  Memo->SetWidth(500);
  // The width of 500 is absent because AutoWidth is on, while the text is written even though it
  // is empty in both memos.
  EXPECT_EQ(" AutoWidth=\"1\" u=\"\"", Memo->Diff(&source));
  Memo->SetText(u"Доход & \"расход\"");
  EXPECT_NE(AnsiString::npos,
            Memo->Diff(&source).find(" u=\"" + AnsiToUtf8("Доход"_a) + " &#38; &#34;"));
  Memo->SetText(u"a\r\nb");
  Memo->LastParaBreak = true;
  // Kept in a variable because Diff changes the memo: after a part with LastParaBreak, the next
  // call writes FirstParaBreak.
  const AnsiString first = Memo->Diff(&source);
  EXPECT_NE(AnsiString::npos, first.find(" u=\"a&#13;&#10;b\"")) << first;
  EXPECT_NE(AnsiString::npos, first.find(" LastParaBreak=\"1\"")) << first;
  // The next part starts where this one ended.
  EXPECT_NE(AnsiString::npos, Memo->Diff(&source).find(" FirstParaBreak=\"1\""));
}
