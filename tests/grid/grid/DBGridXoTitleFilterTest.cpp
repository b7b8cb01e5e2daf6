#include "grid/grid/DBGridXoTitleFilter.h"

#include "DBGridTestSupport.h"
#include "grid/grid/DBGridXoCenter.h"
#include "grid/grid/DBGridXoFilterEdit.h"
#include "platform/runtime/CodePages.h"
#include "platform/runtime/FormatSettings.h"
#include "tests/platform/ui/UiTestControls.h"
#include "tests/support/OnScreen.h"

namespace {

struct GridTitleFilterTest : DBGridFixture {
  TColumnXo* Column(Integer index) const { return (*Grid->Columns())[index]; }
  TSTColumnFilterXo* Filter(Integer index) const { return Column(index)->STFilter(); }
};

TEST_F(GridTitleFilterTest, ConditionsFromTheirTexts) {
  struct Case {
    Integer column;
    const char* text;
    TSTFilterOperatorXo op;
    Variant operand;
    const char* shown;
  };
  const Case cases[] = {
      {1, "5", fopEqualXo, Variant(5.0), "= 5"},
      {1, ">= 1,5", fopGreaterOrEqualXo, Variant(1.5), ">= 1,5"},
      {1, " <>  7 ", fopNotEqualXo, Variant(7.0), "<> 7"},
      {0, "рома", fopLikeXo, Variant("рома"_a), "~ 'рома'"},
      {0, "= 'О''Нил'", fopEqualXo, Variant("О'Нил"_a), "= 'О'Нил'"},
      {0, "=Null", fopIsNullXo, Variant(), "=Null"},
      {0, "<> null", fopIsNotNullXo, Variant(), "<>Null"},
      {0, "!~ ООО%", fopNotLikeXo, Variant("ООО%"_a), "!~ 'ООО%'"},
      {1, "> Null", fopLikeXo, Variant("> Null"_a), "~ '> Null'"},
      {0, "", fopNoneXo, Variant(), ""},
      {1, ">= 5 AND <= 10", fopGreaterOrEqualXo, Variant(5.0), ">= 5 AND <= 10"},
      {0, "ром OR =Null", fopLikeXo, Variant("ром"_a), "~ 'ром' OR =Null"},
  };
  for (const Case& c : cases) {
    TSTColumnFilterXo* filter = Filter(c.column);
    const AnsiString text = Utf8ToAnsi(c.text);
    filter->SetExpressionText(text);
    EXPECT_EQ(filter->Expression.FirstOperator, static_cast<Byte>(c.op)) << c.text;
    if (c.op != fopIsNullXo && c.op != fopIsNotNullXo && c.op != fopNoneXo) {
      EXPECT_TRUE(VarSameValue(filter->Expression.FirstOperand, c.operand)) << c.text;
    }
    EXPECT_EQ(filter->GetExpressionText(), Utf8ToAnsi(c.shown)) << c.text;
    EXPECT_EQ(filter->FilterText(), text);
  }
}

TEST_F(GridTitleFilterTest, ListsAndTheDecimalComma) {
  ASSERT_EQ(FormatSettings.DecimalSeparator, ',');
  struct Case {
    Integer column;
    const char* text;
    TSTFilterOperatorXo op;
    std::vector<Variant> values;
    const char* shown;
  };
  const Case cases[] = {
      {0, "а,б", fopInXo, {Variant("а"_a), Variant("б"_a)}, "In ('а','б')"},
      {0, "not in ('а','б,в')", fopNotInXo, {Variant("а"_a), Variant("б,в"_a)}, "!In ('а','б,в')"},
      {1, "in (1,5)", fopInXo, {Variant(1.0), Variant(5.0)}, "In (1,5)"},
      {1, "1,5", fopEqualXo, {Variant(1.5)}, "= 1,5"},
      {0, "in (а,б", fopLikeXo, {Variant("in (а,б"_a)}, "~ 'in (а,б'"},
  };
  for (const Case& c : cases) {
    TSTColumnFilterXo* filter = Filter(c.column);
    filter->SetExpressionText(Utf8ToAnsi(c.text));
    const TSTFilterExpressionXo& e = filter->Expression;
    EXPECT_EQ(e.FirstOperator, static_cast<Byte>(c.op)) << c.text;
    if (VarIsArray(e.FirstOperand)) {
      ASSERT_EQ(VarArrayHighBound(e.FirstOperand, 1) + 1, static_cast<Integer>(c.values.size()));
      for (Integer i = 0; i < static_cast<Integer>(c.values.size()); ++i)
        EXPECT_TRUE(VarSameValue(VarArrayGet(e.FirstOperand, {i}), c.values[i])) << c.text;
    } else {
      EXPECT_TRUE(VarSameValue(e.FirstOperand, c.values.front())) << c.text;
    }
    EXPECT_EQ(filter->GetExpressionText(), Utf8ToAnsi(c.shown)) << c.text;
  }
}

TEST_F(GridTitleFilterTest, TextsThatCannotBeReadRaiseAndKeepTheOldText) {
  TSTColumnFilterXo* names = Filter(0);
  names->SetExpressionText("рома"_a);
  struct Case {
    Integer column;
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {0, "Null", "Пропущено выражение после оператора: Null"},
      {0, ">=", "Пропущено выражение после оператора: >="},
      {0, "= 'Ромашка", "Отсутствует кавычка: = 'Ромашка"},
      {1, "= 1 OR > Null", "Пропущено выражение перед Null: = 1 OR > Null"},
      {0, "(а)", "Ошибка в выражении: (а)"},
  };
  for (const Case& c : cases) {
    try {
      Filter(c.column)->SetExpressionText(Utf8ToAnsi(c.text));
      ADD_FAILURE() << c.text;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), Utf8ToAnsi(c.message));
    }
  }
  EXPECT_EQ(names->FilterText(), "рома"_a);
  EXPECT_THROW(Filter(1)->SetExpressionText("> много"_a), EConvertError);
}

TEST_F(GridTitleFilterTest, KeyedPickListsFilterOnTheKeysAndShowThePicks) {
  Column(2)->KeyList()->SetText("Н\r\nБ"_a);
  Column(2)->PickList()->SetText("Наличные\r\nБезналичные"_a);
  EXPECT_EQ(FilterValueKindOf(Column(2)), fvkTextXo);
  Filter(2)->SetExpressionText("= Безналичные"_a);
  EXPECT_TRUE(VarSameValue(Filter(2)->Expression.FirstOperand, Variant("Б"_a)));
  EXPECT_EQ(Filter(2)->GetExpressionText(), "= 'Безналичные'"_a);
}

TEST_F(GridTitleFilterTest, TheCentresDefaultOperatorForALoneValue) {
  TDBGridXoCenter& center = *GridCenter();
  struct Reset {
    ~Reset() {
      GridCenter()->TextDefaultOperator = 0;
      GridCenter()->NumberDefaultOperator = 0;
    }
  } reset;
  struct Case {
    Integer code;
    TSTFilterOperatorXo op;
    const char* pattern;
  };
  const Case cases[] = {
      {11, fopLikeXo, "ром%"},    {12, fopNotLikeXo, "ром%"}, {13, fopLikeXo, "%ром"},
      {14, fopNotLikeXo, "%ром"}, {15, fopLikeXo, "%ром%"},   {16, fopNotLikeXo, "%ром%"},
  };
  for (const Case& c : cases) {
    center.TextDefaultOperator = c.code;
    Filter(0)->SetExpressionText("ром"_a);
    EXPECT_EQ(Filter(0)->Expression.FirstOperator, static_cast<Byte>(c.op)) << c.code;
    EXPECT_EQ(static_cast<AnsiString>(Filter(0)->Expression.FirstOperand), Utf8ToAnsi(c.pattern))
        << c.code;
  }
  center.NumberDefaultOperator = static_cast<Integer>(fopGreaterXo);
  Filter(1)->SetExpressionText("100");
  EXPECT_EQ(Filter(1)->Expression.FirstOperator, static_cast<Byte>(fopGreaterXo));
}

TEST_F(GridTitleFilterTest, TheFilterRowSitsUnderTheTitles) {
  const Integer top = Grid->GetTopDataOffset();
  Grid->STFilter()->SetVisible(true);
  EXPECT_EQ(Grid->GetTopDataOffset(), top + 1);
  Grid->STFilter()->SetLocation(stflInTitleFilterXo);
  EXPECT_EQ(Grid->GetTopDataOffset(), top);
}

// Enter in the filter row applies the condition; a handler that throws
// reaches the application, and the grid is left as it was.
TEST_F(GridTitleFilterTest, ApplyingRestoresTheViewEvenWhenTheHandlerFails) {
  Integer requests = 0;
  GridCenter()->OnFilterRequest = [&](TCustomDBGridXo* grid) {
    ++requests;
    EXPECT_EQ(grid, Grid);
  };
  std::vector<AnsiString> reported;
  Application->OnException = [&](TObject*, Exception* e) { reported.push_back(e->Message()); };
  struct Reset {
    ~Reset() {
      GridCenter()->OnFilterRequest = nullptr;
      Application->OnException = nullptr;
    }
  } reset;
  Grid->STFilter()->SetVisible(true);
  Grid->SetFocus();
  Application->ProcessMessages();
  const TRect cell = Grid->CellRect(1, Grid->GetTopDataOffset() - 1);
  ClickAt(Grid->Handle(), cell.Left + 5, (cell.Top + cell.Bottom) / 2);
  ASSERT_TRUE(Grid->FilterEditMode());
  for (QChar ch : QString::fromUtf8("рома"))
    RealKey(GetFocus(), ch.toUpper().unicode(), Qt::NoModifier, QString(ch));
  PressKey(VK_RETURN);
  EXPECT_EQ(requests, 1);
  EXPECT_EQ(Filter(0)->FilterText(), "рома"_a);

  Data->SetRecNo(20);
  const Integer topRow = Grid->TopRow();
  Grid->OnApplyFilter = [](TObject*) { throw Exception("Фильтр не применён"_a); };
  PressKey(VK_RETURN);
  EXPECT_EQ(reported, std::vector<AnsiString>{"Фильтр не применён"_a});
  EXPECT_EQ(requests, 1);
  EXPECT_EQ(Grid->TopRow(), topRow);
  EXPECT_TRUE(Grid->FilterEditMode());
  EXPECT_EQ(Grid->FilterEditor()->Text(), "рома"_a);
}

// The rest of the condition grammar: the other spellings of the operators,
// what may follow a first condition, and the errors that name the text.
TEST_F(GridTitleFilterTest, TheOtherSpellingsAndWhatFollowsAFirstCondition) {
  struct Case {
    Integer column;
    const char* text;
    TSTFilterOperatorXo first;
    TSTFilterOperatorXo junction;
    TSTFilterOperatorXo second;
  };
  const Case cases[] = {
      {1, "!= 5", fopNotEqualXo, fopNoneXo, fopNoneXo},
      {1, ">= 5 & <= 10", fopGreaterOrEqualXo, fopAndXo, fopLessOrEqualXo},
      {1, "= 1 | = 2", fopEqualXo, fopOrXo, fopEqualXo},
      {0, "like ром%", fopLikeXo, fopNoneXo, fopNoneXo},
      {0, "NOT LIKE ром%", fopNotLikeXo, fopNoneXo, fopNoneXo},
      {0, "! in ('а')", fopNotInXo, fopNoneXo, fopNoneXo},
      {1, "= 1 AND", fopEqualXo, fopAndXo, fopNoneXo},
      {1, "= 1 (2", fopLikeXo, fopNoneXo, fopNoneXo},
      {1, "= 1 OR 2 OR 3", fopEqualXo, fopOrXo, fopEqualXo},
      {0, "= а OR б", fopEqualXo, fopOrXo, fopLikeXo},
  };
  for (const Case& c : cases) {
    TSTColumnFilterXo* filter = Filter(c.column);
    try {
      filter->SetExpressionText(Utf8ToAnsi(c.text));
    } catch (const Exception& e) {
      ADD_FAILURE() << c.text << ": " << AnsiToUtf8(e.Message());
      continue;
    }
    const TSTFilterExpressionXo& e = filter->Expression;
    EXPECT_EQ(e.FirstOperator, static_cast<Byte>(c.first)) << c.text;
    EXPECT_EQ(e.Junction, static_cast<Byte>(c.junction)) << c.text;
    EXPECT_EQ(e.SecondOperator, static_cast<Byte>(c.second)) << c.text;
  }
  struct Error {
    Integer column;
    const char* text;
    const char* message;
  };
  const Error errors[] = {
      {1, "= 1 = 2", "Пропущен AND или OR: = 1 = 2"},
      {0, "in а", "'(' пропущена: in а"},
      {0, "not ром", "Ошибка в выражении: not ром"},
      {0, "not null", "Пропущено выражение после оператора: not null"},
  };
  for (const Error& c : errors) {
    try {
      Filter(c.column)->SetExpressionText(Utf8ToAnsi(c.text));
      ADD_FAILURE() << c.text;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), Utf8ToAnsi(c.message));
    }
  }
}

// What follows AND or OR must be a condition: ")" there is named as a wrong
// expression (it was read as an empty value: LIKE '' or a failed number).
TEST_F(GridTitleFilterTest, NoConditionAfterOrIsAWrongExpression) {
  for (Integer column : {0, 1}) {
    try {
      Filter(column)->SetExpressionText("= 1 OR )");
      ADD_FAILURE() << column;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Неверное выражение: = 1 OR )"_a) << column;
    }
  }
}

// Disabled: a "(" is no token the reader steps over, so text is left after
// the first condition and the whole text becomes one pattern, as the
// parser's own test (FilterParserTest, "=5 (") and "=1 AND (" read it.
TEST_F(GridTitleFilterTest, DISABLED_AParenthesisAtTheEndIsLeftOut) {
  Filter(1)->SetExpressionText("= 1 (");
  EXPECT_EQ(Filter(1)->Expression.FirstOperator, static_cast<Byte>(fopEqualXo));
}

// A bare list typed alone is a list whatever operator the centre gives a
// single value: under "begins with" "а,б" is no pattern.
TEST_F(GridTitleFilterTest, ABareListIsAListWhateverTheDefaultOperator) {
  struct Reset {
    ~Reset() { GridCenter()->TextDefaultOperator = 0; }
  } reset;
  for (Integer code : {0, 1, 11}) {
    GridCenter()->TextDefaultOperator = code;
    Filter(0)->SetExpressionText("а,б"_a);
    EXPECT_EQ(Filter(0)->Expression.FirstOperator, static_cast<Byte>(fopInXo)) << code;
    EXPECT_TRUE(VarIsArray(Filter(0)->Expression.FirstOperand)) << code;
  }
}

// A condition set by code shows in the filter editor open on its column.
TEST_F(GridTitleFilterTest, ACodeSetConditionReachesTheOpenFilterEditor) {
  Grid->STFilter()->SetVisible(true);
  Grid->SetFocus();
  Application->ProcessMessages();
  const TRect cell = Grid->CellRect(1, Grid->GetTopDataOffset() - 1);
  ClickAt(Grid->Handle(), cell.Left + 5, (cell.Top + cell.Bottom) / 2);
  ASSERT_TRUE(Grid->FilterEditMode());
  Filter(0)->SetFilterText("ром"_a);
  EXPECT_EQ(Grid->FilterEditor()->Text(), "ром"_a);
}

// The filter row moved into the titles takes its open editor with it (it
// stayed on screen over the first row).
TEST_F(GridTitleFilterTest, TheFilterRowMovedIntoTheTitlesTakesItsEditor) {
  Grid->STFilter()->SetVisible(true);
  Grid->SetFocus();
  Application->ProcessMessages();
  const TRect cell = Grid->CellRect(1, Grid->GetTopDataOffset() - 1);
  ClickAt(Grid->Handle(), cell.Left + 5, (cell.Top + cell.Bottom) / 2);
  ASSERT_TRUE(Grid->FilterEditMode());
  Grid->STFilter()->SetLocation(stflInTitleFilterXo);
  Application->ProcessMessages();
  EXPECT_FALSE(Grid->FilterEditMode());
  EXPECT_TRUE(OffScreen(Grid->FilterEditor()));
}

}  // namespace
