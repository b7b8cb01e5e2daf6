#include "grid/grid/DBGridXoSimpleFilterDlg.h"

#include "GridExchangeSupport.h"
#include "grid/grid/DBGridXoFilterParser.h"
#include "grid/grid/DBGridXoTitleFilter.h"
#include "platform/runtime/FormatSettings.h"
#include "tests/app/UserInput.h"
#include "tests/platform/ui/FormLayoutCheck.h"
#include "tests/platform/ui/UiTestControls.h"

namespace {

struct SimpleFilterDialogTest : ExchangeFixture {
  TDBGridXoSimpleFilterDialog* Dialog = nullptr;

  void SetUp() override {
    ExchangeFixture::SetUp();
    Dialog = TCustomForm::Create<TDBGridXoSimpleFilterDialog>(Form);
  }
  TColumnXo* FilteredColumn(Integer index, const AnsiString& text) {
    TColumnXo* column = Source->Column(index);
    column->STFilter()->SetFilterText(text);
    return column;
  }
  // Closes the prepared dialog with OK and answers the column's new text
  // as the dialog built it.
  AnsiString CloseWithOk() {
    const AnsiString text = Dialog->BuildExpressionText();
    Dialog->SetModalResult(mrOk);
    bool canClose = false;
    Dialog->FormCloseQuery(Dialog, canClose);
    EXPECT_TRUE(canClose);
    return text;
  }
};

// Its picture is saved (ui-renders/grid-filter.png) and nothing in it is
// cut off or covered.
TEST_F(SimpleFilterDialogTest, IsLaidOutWhole) {
  Dialog->Show();
  ExpectFormLaidOut(Dialog, "grid-filter");
  Dialog->Hide();
}

TEST_F(SimpleFilterDialogTest, ShowsTheFilterAndWritesItBackUnchanged) {
  struct Case {
    const char* Filter;
    TSimpleFilterItemXo First;
    const char* FirstValue;
    const char* Written;
  };
  const Case cases[] = {
      {"~abc%", sfiBeginsWith, "abc", "~abc%"},      {"~%ов", sfiEndsWith, "ов", "~%ов"},
      {"!~%ром%", sfiNotContains, "ром", "!~%ром%"}, {"~%%abc", sfiLike, "%%abc", "~%%abc"},
      {"in(а,б)", sfiInList, "а,б", "in(а,б)"},      {"=Null", sfiEmpty, "", "=Null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Filter);
    TColumnXo* column = FilteredColumn(0, A(c.Filter));
    Dialog->Prepare(column);
    EXPECT_EQ(Dialog->SelectedItem(Dialog->ComboBox1), c.First);
    EXPECT_EQ(Dialog->DBComboBoxXo1->Text(), A(c.FirstValue));
    EXPECT_EQ(CloseWithOk(), A(c.Written));
  }
  // The value boxes offer the column's values.
  EXPECT_EQ(Dialog->DBComboBoxXo1->Items()->Count(), 3);
  EXPECT_TRUE(Dialog->DBComboBoxXo1->Visible());
  EXPECT_EQ(Dialog->DBComboBoxXo1->Left(), Dialog->Edit1->Left());
}

TEST_F(SimpleFilterDialogTest, BuildsConditionsFromTheChoices) {
  TColumnXo* column = FilteredColumn(0, "");
  Dialog->Prepare(column);
  EXPECT_EQ(Dialog->ComboBox1->Items()->Count(), 19);
  Dialog->SelectItem(Dialog->ComboBox1, sfiContains);
  Dialog->DBComboBoxXo1->SetText("a(1)");
  Dialog->SelectItem(Dialog->ComboBox2, sfiEmpty);
  Dialog->DBComboBoxXo2->SetText("что угодно"_a);
  Dialog->rbOr->SetChecked(true);
  EXPECT_EQ(Dialog->BuildExpressionText(), "~'%a(1)%' OR =Null");

  Dialog->SelectItem(Dialog->ComboBox1, sfiInList);
  Dialog->DBComboBoxXo1->SetText("a,b");
  // Without an operator a value stands alone, to take the default one.
  Dialog->SelectItem(Dialog->ComboBox2, sfiNone);
  EXPECT_EQ(Dialog->BuildExpressionText(), "in(a,b) OR что угодно"_a);
  Dialog->DBComboBoxXo2->SetText("");
  EXPECT_EQ(CloseWithOk(), "in(a,b)");
  EXPECT_EQ(column->STFilter()->Expression.FirstOperator, fopInXo);

  // A leading space of a text value is kept by quoting; an inner quote is
  // doubled so that the value reads back whole.
  Dialog->SelectItem(Dialog->ComboBox1, sfiEqual);
  Dialog->DBComboBoxXo1->SetText(" ООО 'Ромашка'"_a);
  EXPECT_EQ(CloseWithOk(), "=' ООО ''Ромашка'''"_a);
  EXPECT_EQ(VarToStr(column->STFilter()->Expression.FirstOperand), " ООО 'Ромашка'"_a);
}

TEST_F(SimpleFilterDialogTest, NumberColumnsLackTheTextOperators) {
  TColumnXo* column = FilteredColumn(1, ">=100 AND <=20000");
  Dialog->Prepare(column);
  EXPECT_EQ(Dialog->ComboBox1->Items()->Count(), 11);
  EXPECT_EQ(Dialog->SelectedItem(Dialog->ComboBox1), sfiGreaterOrEqual);
  EXPECT_EQ(Dialog->DBComboBoxXo1->Text(), "100");
  EXPECT_EQ(Dialog->SelectedItem(Dialog->ComboBox2), sfiLessOrEqual);
  EXPECT_TRUE(Dialog->rbAnd->Checked());
  EXPECT_EQ(CloseWithOk(), ">=100 AND <=20000");
}

// Two conditions on dates written "dd.mm.yyyy" and on numbers with a ","
// come back into the controls and are written back as they were.
TEST_F(SimpleFilterDialogTest, DatesAndNumbersWithACommaComeBackAsWritten) {
  ASSERT_EQ(FormatSettings.DecimalSeparator, ',');
  struct Case {
    Integer Column;
    const char* Filter;
    TSimpleFilterItemXo First;
    const char* FirstValue;
    TSimpleFilterItemXo Second;
    const char* SecondValue;
  };
  const Case cases[] = {
      {2, ">=01.03.2026 AND <=15.03.2026", sfiGreaterOrEqual, "01.03.2026", sfiLessOrEqual,
       "15.03.2026"},
      {1, ">1500,25 OR =Null", sfiGreater, "1500,25", sfiEmpty, ""},
      {1, "in(1,5)", sfiInList, "1,5", sfiNone, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Filter);
    TColumnXo* column = FilteredColumn(c.Column, c.Filter);
    Dialog->Prepare(column);
    EXPECT_EQ(Dialog->SelectedItem(Dialog->ComboBox1), c.First);
    EXPECT_EQ(Dialog->DBComboBoxXo1->Text(), A(c.FirstValue));
    EXPECT_EQ(Dialog->SelectedItem(Dialog->ComboBox2), c.Second);
    EXPECT_EQ(Dialog->DBComboBoxXo2->Text(), A(c.SecondValue));
    EXPECT_EQ(CloseWithOk(), A(c.Filter));
  }
}

// A column without a field counts as of unknown kind: every operator is
// offered, no value is, and what is chosen is written as for a text.
TEST_F(SimpleFilterDialogTest, AColumnWithoutAFieldOffersEveryOperator) {
  TColumnXo* bare = Source->Grid->Columns()->Add();
  bare->Title()->SetCaption("Пусто"_a);
  Dialog->Prepare(bare);
  EXPECT_EQ(Dialog->ComboBox1->Items()->Count(), 19);
  EXPECT_EQ(Dialog->DBComboBoxXo1->Items()->Count(), 0);
  Dialog->SelectItem(Dialog->ComboBox1, sfiBeginsWith);
  Dialog->DBComboBoxXo1->SetText("ab");
  EXPECT_EQ(CloseWithOk(), "~ab%");
}

// Operations whose kind the book stores as a key and the grid shows as a
// text; applying the filter keeps the rows whose stored values meet the
// columns' conditions.
struct KeyedColumnFilterTest : ExchangeFixture {
  TMemoryDataSet* Operations = nullptr;
  TExchangeTestGrid* Grid = nullptr;
  TColumnXo* Kind = nullptr;

  void SetUp() override {
    ExchangeFixture::SetUp();
    Operations = new TMemoryDataSet(Form);
    Operations->FieldDefs()->Add("NAME", ftString, 30);
    Operations->FieldDefs()->Add("VID", ftString, 1);
    Operations->Open();
    const char* rows[][2] = {
        {"Выручка за март", "Д"}, {"Аренда склада", "Р"}, {"Связь", "Р"}, {"Проценты банка", "Д"}};
    for (const auto& row : rows)
      Operations->AppendRecord({A(row[0]), A(row[1])});
    auto* source = new TDataSource(Form);
    source->SetDataSet(Operations);
    Grid = new TExchangeTestGrid(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 210, 420, 200);
    Grid->SetDataSource(source);
    Grid->Columns()->Add()->SetFieldName("NAME");
    Kind = Grid->Columns()->Add();
    Kind->SetFieldName("VID");
    SetLines(Kind->KeyList(), {"Д"_a, "Р"_a});
    SetLines(Kind->PickList(), {"Доход"_a, "Расход"_a});
    Grid->OnApplyFilter = [this](TObject*) {
      Operations->SetFiltered(false);
      Operations->SetOnFilterRecord(
          [this](TDataSet*, bool& accept) { accept = PassesOtherFilters(Grid, nullptr); });
      Operations->SetFiltered(true);
    };
  }
  static void SetLines(TStrings* lines, std::initializer_list<AnsiString> texts) {
    lines->Clear();
    for (const AnsiString& text : texts)
      lines->Add(text);
  }
  std::vector<AnsiString> Names() {
    std::vector<AnsiString> names;
    for (Operations->First(); !Operations->Eof(); Operations->Next())
      names.push_back(Operations->FieldByName("NAME")->AsString());
    return names;
  }
  // Shows the column's dialog modally as the title filter's "(Условие...)"
  // does, with the user's steps run in its loop; a step that went wrong
  // leaves the dialog to be cancelled.
  bool ShowDialogWith(std::function<void(TDBGridXoSimpleFilterDialog*)> steps,
                      TColumnXo* column = nullptr) {
    PostInput([steps] {
      TDBGridXoSimpleFilterDialog* dialog = nullptr;
      for (Integer i = 0; i < Screen->FormCount(); ++i)
        if (auto* form = dynamic_cast<TDBGridXoSimpleFilterDialog*>(Screen->Forms(i)))
          dialog = form;
      ASSERT_NE(dialog, nullptr) << "the filter dialog is not up";
      EXPECT_EQ(Screen->ActiveForm(), dialog);
      steps(dialog);
      if (dialog->ModalResult() == mrNone)
        dialog->SetModalResult(mrCancel);
    });
    const bool ok = ShowSimpleFilterDialog(column ? column : Kind);
    if (ok)
      Grid->ApplyFilterAndRefresh();
    return ok;
  }
};

// The dialog shows the texts of the stored keys and offers the texts; what
// the user picks is stored as keys, so that the filter finds the rows.
TEST_F(KeyedColumnFilterTest, TheDialogShowsAndTakesTextsAndTheFilterFindsTheRows) {
  Kind->STFilter()->SetFilterText("=Расход"_a);
  ASSERT_EQ(VarToStr(Kind->STFilter()->Expression.FirstOperand), "Р"_a);

  const bool ok = ShowDialogWith([](TDBGridXoSimpleFilterDialog* dialog) {
    EXPECT_EQ(dialog->SelectedItem(dialog->ComboBox1), sfiEqual);
    EXPECT_EQ(dialog->DBComboBoxXo1->Text(), "Расход"_a);
    TStrings* offered = dialog->DBComboBoxXo1->Items();
    ASSERT_EQ(offered->Count(), 2);
    EXPECT_EQ(offered->Strings(0), "Доход"_a);
    EXPECT_EQ(offered->Strings(1), "Расход"_a);
    // The user types another kind over the value and presses OK.
    UserClick(dialog->DBComboBoxXo1);
    PressKey(VK_HOME);
    PressKey(VK_END, {ssShift});
    UserType("Доход"_a);
    ASSERT_EQ(dialog->DBComboBoxXo1->Text(), "Доход"_a);
    UserClick(dialog->bOk);
  });
  ASSERT_TRUE(ok);
  TSTColumnFilterXo* filter = Kind->STFilter();
  EXPECT_EQ(filter->FilterText(), "=Доход"_a);
  EXPECT_EQ(VarToStr(filter->Expression.FirstOperand), "Д"_a);
  EXPECT_EQ(filter->GetExpressionText(), "= 'Доход'"_a);
  EXPECT_EQ(Names(), (std::vector<AnsiString>{"Выручка за март"_a, "Проценты банка"_a}));
}

// A value typed as the user writes it, with brackets or a comma, under the
// operator picked by keys: the filter keeps the rows that hold it, and the
// dialog shows the condition again.
TEST_F(KeyedColumnFilterTest, ValuesWithBracketsOrACommaFindTheirRows) {
  Operations->AppendRecord({"Связь (офис)"_a, "Р"_a});
  Operations->AppendRecord({"Ромашка, ООО"_a, "Д"_a});
  TColumnXo* name = (*Grid->Columns())[0];
  struct Case {
    TSimpleFilterItemXo Item;
    const char* Value;
    const char* Found;
  };
  for (const Case& c :
       {Case{sfiContains, "(офис)", "Связь (офис)"}, Case{sfiEndsWith, "(офис)", "Связь (офис)"},
        Case{sfiEqual, "Ромашка, ООО", "Ромашка, ООО"}}) {
    SCOPED_TRACE(c.Value);
    name->STFilter()->SetFilterText("");
    auto choose = [&c](TDBGridXoSimpleFilterDialog* dialog) {
      UserClick(dialog->DBComboBoxXo1);
      UserType(A(c.Value));
      UserClick(dialog->ComboBox1);
      for (Integer i = dialog->ComboBox1->ItemIndex(); i < static_cast<Integer>(c.Item); ++i)
        PressKey(VK_DOWN);
      PressKey(VK_RETURN);
      ASSERT_EQ(dialog->SelectedItem(dialog->ComboBox1), c.Item);
      UserClick(dialog->bOk);
    };
    ASSERT_TRUE(ShowDialogWith(choose, name));
    EXPECT_EQ(Names(), std::vector<AnsiString>{A(c.Found)});
    ShowDialogWith(
        [&c](TDBGridXoSimpleFilterDialog* dialog) {
          EXPECT_EQ(dialog->SelectedItem(dialog->ComboBox1), c.Item);
          EXPECT_EQ(dialog->DBComboBoxXo1->Text(), A(c.Value));
        },
        name);
  }
}

// Enter in a value box with its list closed is the OK button's; with the
// list open it takes the picked value and the dialog stays.
TEST_F(KeyedColumnFilterTest, EnterPicksFromAnOpenListAndOtherwiseIsOk) {
  Kind->STFilter()->SetFilterText("=Расход"_a);
  const bool ok = ShowDialogWith([](TDBGridXoSimpleFilterDialog* dialog) {
    UserClick(dialog->DBComboBoxXo1);
    PressKey(VK_DOWN, {ssAlt});
    ASSERT_TRUE(dialog->DBComboBoxXo1->ListShown());
    PressKey(VK_UP);
    PressKey(VK_RETURN);
    EXPECT_FALSE(dialog->DBComboBoxXo1->ListShown());
    EXPECT_TRUE(dialog->Visible());
    EXPECT_EQ(dialog->DBComboBoxXo1->Text(), "Доход"_a);
    PressKey(VK_RETURN);
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(Kind->STFilter()->FilterText(), "=Доход"_a);
  EXPECT_EQ(Names(), (std::vector<AnsiString>{"Выручка за март"_a, "Проценты банка"_a}));
}

}  // namespace
