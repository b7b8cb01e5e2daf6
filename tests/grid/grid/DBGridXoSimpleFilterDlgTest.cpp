#include "grid/grid/DBGridXoSimpleFilterDlg.h"

#include "GridExchangeSupport.h"
#include "grid/grid/DBGridXoFilterParser.h"
#include "tests/platform/ui/FormLayoutCheck.h"

namespace {

struct SimpleFilterDialogTest : ExchangeFixture {
  TDBGridXoSimpleFilterDialog* Dialog = nullptr;

  void SetUp() override {
    ExchangeFixture::SetUp();
    Dialog = TCustomForm::Create<TDBGridXoSimpleFilterDialog>(Form);
  }
  TColumnXo* FilteredColumn(Integer index, TSTFilterValueKindXo kind, const AnsiString& text) {
    TColumnXo* column = Source->Column(index);
    column->STFilter()->Expression.ValueKind = kind;
    SetColumnFilterText(column, text);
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
    TColumnXo* column = FilteredColumn(0, fvkTextXo, A(c.Filter));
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
  TColumnXo* column = FilteredColumn(0, fvkTextXo, "");
  Dialog->Prepare(column);
  EXPECT_EQ(Dialog->ComboBox1->Items()->Count(), 19);
  Dialog->SelectItem(Dialog->ComboBox1, sfiContains);
  Dialog->DBComboBoxXo1->SetText("a(1)");
  Dialog->SelectItem(Dialog->ComboBox2, sfiEmpty);
  Dialog->DBComboBoxXo2->SetText("что угодно"_a);
  Dialog->rbOr->SetChecked(true);
  EXPECT_EQ(Dialog->BuildExpressionText(), "~%'a(1)'% OR =Null");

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
  TColumnXo* column = FilteredColumn(1, fvkNumberXo, ">=100 AND <=20000");
  Dialog->Prepare(column);
  EXPECT_EQ(Dialog->ComboBox1->Items()->Count(), 11);
  EXPECT_EQ(Dialog->SelectedItem(Dialog->ComboBox1), sfiGreaterOrEqual);
  EXPECT_EQ(Dialog->DBComboBoxXo1->Text(), "100");
  EXPECT_EQ(Dialog->SelectedItem(Dialog->ComboBox2), sfiLessOrEqual);
  EXPECT_TRUE(Dialog->rbAnd->Checked());
  EXPECT_EQ(CloseWithOk(), ">=100 AND <=20000");
}

}  // namespace
