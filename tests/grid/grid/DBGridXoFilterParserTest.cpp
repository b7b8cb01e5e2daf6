/*
 * Checks the path from a filter typed by the user to the text a dataset filters by.
 * ParseFilterExpression fills a TSTFilterExpressionXo with up to two conditions and a junction,
 * FormatFilterCondition writes one condition as text, and GridFilterText joins the conditions held
 * by the grid's columns. The first tests call the parser and the formatter alone, and the
 * GridFilterTextTest ones parse straight into column filters and read the joined result. ValueKind
 * has to be set before parsing, because it decides how operands and commas are read. Expected
 * texts rely on a comma as the decimal separator.
 */
#include "grid/grid/DBGridXoFilterParser.h"

#include "GridExchangeSupport.h"
#include "platform/runtime/FormatSettings.h"

namespace {

// An operand as text: arrays as "[a|b]", null as "Null", strings as they
// are, numbers through FloatToStr.
AnsiString OperandText(const Variant& v) {
  // A null operand and the string "Null" give the same text here, so in the tables the operator is
  // what tells them apart.
  if (VarIsNull(v))
    return "Null";
  if (VarIsArray(v)) {
    AnsiString text = "[";
    // The separator goes before every element except index 0, so the text is right for arrays
    // whose low bound is 0. Elements go through OperandText again, which prints a null element as
    // "Null".
    for (Integer i = VarArrayLowBound(v, 1); i <= VarArrayHighBound(v, 1); ++i)
      text += (i > 0 ? "|" : "") + OperandText(VarArrayGet(v, {i}));
    return text + "]";
  }
  return VarToStr(v);
}

struct ParseCase {
  const char* Text;
  TSTFilterValueKindXo Kind;
  // Applies to a value typed without an operator. With 0 the rows expect Like for text and Equal
  // for numbers; with 11 "Ром" becomes "Ром%", while "%ом", which already has a wildcard, is left
  // as it is.
  Integer DefaultOperator;
  // The expected return value: true when a second condition was parsed. "x AND" returns false yet
  // still stores the junction.
  bool Second;
  Byte FirstOp;
  const char* FirstOperand;
  Byte Junction;
  Byte SecondOp;
  const char* SecondOperand;
};

TEST(FilterParserTest, ParsesConditionsOperatorsAndLists) {
  // A comma is read by kind and place: "1,5" is one number, "a,b" as text is a list, and inside in
  // (...) it separates even numbers, giving [1|5]. ">Null", "=5 (" and "in(a,b" raise no error:
  // the whole text becomes a Like operand.
  const ParseCase cases[] = {
      {"abc", fvkTextXo, 0, false, fopLikeXo, "abc", 0, 0, "Null"},
      {"1,5", fvkNumberXo, 0, false, fopEqualXo, "1,5", 0, 0, "Null"},
      {"a,b", fvkTextXo, 0, false, fopInXo, "[a|b]", 0, 0, "Null"},
      {"in(a,b)", fvkTextXo, 0, false, fopInXo, "[a|b]", 0, 0, "Null"},
      {"!in(a,b)", fvkTextXo, 0, false, fopNotInXo, "[a|b]", 0, 0, "Null"},
      {"in (1,5)", fvkNumberXo, 0, false, fopInXo, "[1|5]", 0, 0, "Null"},
      {"=Null", fvkTextXo, 0, false, fopIsNullXo, "Null", 0, 0, "Null"},
      {"<>Null", fvkTextXo, 0, false, fopIsNotNullXo, "Null", 0, 0, "Null"},
      {">Null", fvkTextXo, 0, false, fopLikeXo, ">Null", 0, 0, "Null"},
      {"x AND", fvkTextXo, 0, false, fopLikeXo, "x", fopAndXo, 0, "Null"},
      {"x AND y z", fvkTextXo, 0, true, fopLikeXo, "x", fopAndXo, fopLikeXo, "y z"},
      {">=10 and <20", fvkNumberXo, 0, true, fopGreaterOrEqualXo, "10", fopAndXo, fopLessXo, "20"},
      {"=1 | =2", fvkNumberXo, 0, true, fopEqualXo, "1", fopOrXo, fopEqualXo, "2"},
      {"~Ром% OR =Null", fvkTextXo, 0, true, fopLikeXo, "Ром%", fopOrXo, fopIsNullXo, "Null"},
      {"!~%ов", fvkTextXo, 0, false, fopNotLikeXo, "%ов", 0, 0, "Null"},
      {"'it''s' ", fvkTextXo, 0, false, fopLikeXo, "it's", 0, 0, "Null"},
      {"NOW", fvkDateTimeXo, 0, false, fopEqualXo, "NOW", 0, 0, "Null"},
      {"x OR in(a,b)", fvkTextXo, 0, true, fopLikeXo, "x", fopOrXo, fopInXo, "[a|b]"},
      // Spaces around list commas separate values; a quoted comma stays.
      {"not in ('а', 'б,в')", fvkTextXo, 0, false, fopNotInXo, "[а|б,в]", 0, 0, "Null"},
      {"'а' , 'б'", fvkTextXo, 0, false, fopInXo, "[а|б]", 0, 0, "Null"},
      {"in (Иванов, Петров)", fvkTextXo, 0, false, fopInXo, "[Иванов|Петров]", 0, 0, "Null"},
      {"=5 (", fvkNumberXo, 0, false, fopLikeXo, "=5 (", 0, 0, "Null"},
      // Default operators for bare values: begins with, ends with, contains.
      {"Ром", fvkTextXo, 11, false, fopLikeXo, "Ром%", 0, 0, "Null"},
      {"ов", fvkTextXo, 14, false, fopNotLikeXo, "%ов", 0, 0, "Null"},
      {"ом", fvkTextXo, 15, false, fopLikeXo, "%ом%", 0, 0, "Null"},
      {"7", fvkNumberXo, 5, false, fopGreaterOrEqualXo, "7", 0, 0, "Null"},
      {"ов", fvkTextXo, 13, false, fopLikeXo, "%ов", 0, 0, "Null"},
      {"ом", fvkTextXo, 16, false, fopNotLikeXo, "%ом%", 0, 0, "Null"},
      {"%ом", fvkTextXo, 11, false, fopLikeXo, "%ом", 0, 0, "Null"},
      // Operator words and signs.
      {"!=5", fvkNumberXo, 0, false, fopNotEqualXo, "5", 0, 0, "Null"},
      {"not like а% & <>Null", fvkTextXo, 0, true, fopNotLikeXo, "а%", fopAndXo, fopIsNotNullXo,
       "Null"},
      {"Иван OR Пётр", fvkTextXo, 0, true, fopLikeXo, "Иван", fopOrXo, fopLikeXo, "Пётр"},
      {"in(a,b", fvkTextXo, 0, false, fopLikeXo, "in(a,b", 0, 0, "Null"},
      {"NOT IN (1,2)", fvkNumberXo, 0, false, fopNotInXo, "[1|2]", 0, 0, "Null"},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.Text);
    // A new expression for each row, so the expected 0 and "Null" of an absent second condition
    // can't be upset by the row before.
    TSTFilterExpressionXo e;
    e.ValueKind = c.Kind;
    EXPECT_EQ(ParseFilterExpression(A(c.Text), e, c.DefaultOperator), c.Second);
    // The kind stays as the caller set it, even when a number filter such as "=5 (" falls back to
    // Like.
    EXPECT_EQ(e.ValueKind, c.Kind);
    EXPECT_EQ(e.FirstOperator, c.FirstOp);
    EXPECT_EQ(OperandText(e.FirstOperand), A(c.FirstOperand));
    EXPECT_EQ(e.Junction, c.Junction);
    EXPECT_EQ(e.SecondOperator, c.SecondOp);
    EXPECT_EQ(OperandText(e.SecondOperand), A(c.SecondOperand));
  }
}

TEST(FilterParserTest, ConvertsOperandsToTheValueKind) {
  TSTFilterExpressionXo e;
  e.ValueKind = fvkNumberXo;
  ParseFilterExpression("12,5", e, 0);
  EXPECT_EQ(VarType(e.FirstOperand), varDouble);
  EXPECT_DOUBLE_EQ(static_cast<double>(e.FirstOperand), 12.5);

  e.ValueKind = fvkDateTimeXo;
  // A date literal is converted to a date variant, but "now" is kept as the word, so the parsed
  // filter is not tied to the moment of parsing.
  ParseFilterExpression(">=01.03.2026 AND <now", e, 0);
  EXPECT_EQ(VarType(e.FirstOperand), varDate);
  EXPECT_DOUBLE_EQ(static_cast<double>(e.FirstOperand), EncodeDate(2026, 3, 1));
  EXPECT_EQ(VarToStr(e.SecondOperand), "now");

  // With "." as decimal separator a comma separates list values.
  FormatSettings.DecimalSeparator = '.';
  e.ValueKind = fvkNumberXo;
  ParseFilterExpression("1.5,2", e, 0);
  // Put back before the checks, because OperandText prints with the current separator: the 1.5
  // parsed above shows as "1,5". The setting is shared, so later tests depend on it too.
  FormatSettings.DecimalSeparator = ',';
  EXPECT_EQ(e.FirstOperator, fopInXo);
  EXPECT_EQ(OperandText(e.FirstOperand), "[1,5|2]");

  e.ValueKind = fvkNumberXo;
  // An explicit operator with text that is no number raises an exception for the number kind.
  EXPECT_THROW(ParseFilterExpression("=abc", e, 0), Exception);
}

TEST(FilterParserTest, ReportsErrorsWithTheExpression) {
  // Each message ends with the whole expression, not just the faulty part. Some texts fail only in
  // context: ">Null" alone is accepted as Like text, but after "=1 AND" it is an error.
  const std::pair<const char*, const char*> cases[] = {
      {"(a)", "Ошибка в выражении: (a)"},
      {"AND x", "Ошибка в выражении: AND x"},
      {"=", "Пропущено выражение после оператора: ="},
      {"=1 AND >", "Пропущено выражение после оператора: =1 AND >"},
      {"=1 AND >Null", "Пропущено выражение перед Null: =1 AND >Null"},
      {"=1 =2", "Пропущен AND или OR: =1 =2"},
      {"=1 AND (", "Неверное выражение: =1 AND ("},
      {"'abc", "Отсутствует кавычка: 'abc"},
      {"in a", "'(' пропущена: in a"},
      {"a b,c", "Пропущен AND или OR: a b,c"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    TSTFilterExpressionXo e;
    e.ValueKind = fvkTextXo;
    try {
      ParseFilterExpression(A(text), e, 0);
      // Reached only when parsing succeeds. It records a failure without leaving the loop, so the
      // remaining rows still run.
      ADD_FAILURE() << "no error";
    } catch (const Exception& error) {
      EXPECT_EQ(error.Message(), A(message));
    }
  }
}

TEST(FilterParserTest, FormatsConditionsAsDatasetFilterText) {
  // The condition starts with a space, and the number is written with the decimal separator in
  // force, 5.5 as "5,5".
  EXPECT_EQ(FormatFilterCondition(fopGreaterOrEqualXo, 5.5, "SUMMA", true), " [SUMMA] >= 5,5");
  EXPECT_EQ(FormatFilterCondition(fopIsNullXo, Null(), "DATA", true), " [DATA] IS NULL");
  // A list is spelled out as equality tests joined by OR, in parentheses so that it stays one unit
  // beside other conditions.
  EXPECT_EQ(
      FormatFilterCondition(fopInXo, VarArrayOf({Variant("а"_a), Variant("б"_a)}), "NAME", true),
      " ([NAME] = 'а' OR [NAME] = 'б')"_a);
  EXPECT_EQ(FormatFilterCondition(fopNotLikeXo, Variant("ab%"), "NAME", true),
            " Not ( [NAME] Like 'ab%')");
  // With the last argument false the Like form is not used: the same operator becomes a plain <>,
  // and the % stays in the quoted value.
  EXPECT_EQ(FormatFilterCondition(fopNotLikeXo, Variant("ab%"), "NAME", false), " [NAME] <> 'ab%'");
  EXPECT_EQ(
      FormatFilterCondition(fopEqualXo, VarFromDateTime(EncodeDate(2026, 3, 1)), "DATA", true),
      " [DATA] = '01.03.2026'");
}

struct GridFilterTextTest : ExchangeFixture {};

TEST_F(GridFilterTextTest, JoinsTheColumnsConditions) {
  TExchangeGrid& g = *Source;
  EXPECT_EQ(GridFilterText(g.Grid, FormatFilterCondition, true, false), "");
  // A reference to the column's own expression: what is parsed into it is what GridFilterText
  // reads at its next call.
  TSTFilterExpressionXo& sum = g.Column(3)->STFilter()->Expression;
  sum.ValueKind = fvkNumberXo;
  ParseFilterExpression("5", sum, 0);
  TSTFilterExpressionXo& name = g.Column(0)->STFilter()->Expression;
  name.ValueKind = fvkTextXo;
  ParseFilterExpression("ab%", name, 0);
  // Conditions follow the column order, not the order of parsing: column 0 comes first although
  // column 3 was filled before it. The double space is the joining " AND " followed by the
  // condition's own leading space.
  EXPECT_EQ(GridFilterText(g.Grid, FormatFilterCondition, true, false),
            " [NAME] Like 'ab%' AND  [KOL] = 5 ");
  // Parsing again replaces the column's earlier condition. The two halves now get parentheses,
  // since AND binds tighter than OR and KOL would otherwise limit only the IS NULL half.
  ParseFilterExpression("ab% OR =Null", name, 0);
  EXPECT_EQ(GridFilterText(g.Grid, FormatFilterCondition, true, false),
            "( [NAME] Like 'ab%' OR [NAME] IS NULL) AND  [KOL] = 5 ");
}

// A junction typed without a second condition ("ab% AND") adds nothing to
// the filter text: the column's condition stands alone.
TEST_F(GridFilterTextTest, AJunctionWithoutASecondConditionAddsNothing) {
  TExchangeGrid& g = *Source;
  TSTFilterExpressionXo& name = g.Column(0)->STFilter()->Expression;
  name.ValueKind = fvkTextXo;
  for (const char* text : {"ab% AND", "ab% OR"}) {
    SCOPED_TRACE(text);
    ParseFilterExpression(text, name, 0);
    // Makes sure the junction was really stored; without it the text check below would pass
    // without testing anything.
    ASSERT_NE(name.Junction, 0);
    EXPECT_EQ(GridFilterText(g.Grid, FormatFilterCondition, true, false), " [NAME] Like 'ab%' ");
  }
}

// The field a condition names: the filter's DataField, else the field's
// Origin when asked for, else the column's field.
TEST_F(GridFilterTextTest, NamesTheFilterFieldOrTheFieldsOrigin) {
  TExchangeGrid& g = *Source;
  TSTColumnFilterXo* filter = g.Column(3)->STFilter();
  filter->Expression.ValueKind = fvkNumberXo;
  ParseFilterExpression("5", filter->Expression, 0);
  // The origin is bracketed as one name, [ORVEK.KOL], and not split at the dot.
  g.Data->FieldByName("KOL")->SetOrigin("ORVEK.KOL");
  struct Case {
    const char* dataField;
    bool useOrigin;
    const char* text;
  };
  const Case cases[] = {
      {"", false, " [KOL] = 5 "},
      {"", true, " [ORVEK.KOL] = 5 "},
      {"KOL_ID", false, " [KOL_ID] = 5 "},
      {"KOL_ID", true, " [KOL_ID] = 5 "},
  };
  for (const Case& c : cases) {
    // Only the field name changes from row to row; the condition parsed above stays, so each text
    // ends in "= 5 ". A DataField that is set wins over the origin.
    filter->SetDataField(c.dataField);
    EXPECT_EQ(GridFilterText(g.Grid, FormatFilterCondition, true, c.useOrigin), c.text)
        << "DataField '" << c.dataField << "', origins " << c.useOrigin;
  }
}

}  // namespace
