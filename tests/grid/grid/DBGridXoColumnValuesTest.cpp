// What a data grid column shows and writes: key and pick lists, check
// boxes, stepping values, the modification test, the write-back and width
// fitting, over an in-memory dataset of payments.
#include <gtest/gtest.h>

#include "grid/grid/DBGridXo.h"
#include "platform/data/FieldTypes.h"
#include "platform/ui/Forms.h"
#include "tests/platform/data/MemoryDataSet.h"

namespace {

struct DBGridColumnValuesTest : testing::Test {
  TForm* Form = nullptr;
  TMemoryDataSet* Data = nullptr;
  TDataSource* Source = nullptr;
  TDBGridXo* Grid = nullptr;

  void SetUp() override {
    Form = TCustomForm::Create<TForm>(nullptr);
    Form->SetClientSize(500, 300);
    Data = new TMemoryDataSet(Form);
    Data->FieldDefs()->Add("CODE", ftInteger);
    Data->FieldDefs()->Add("MARK", ftString, 5);
    Data->FieldDefs()->Add("PAID", ftBoolean);
    Data->FieldDefs()->Add("NAME", ftString, 40);
    Data->Open();
    Data->AppendRecord({Variant(Integer(2)), Variant("y"_a), Variant(true), Variant("Аренда"_a)});
    Data->AppendRecord({Variant(), Variant("x"_a), Variant(), Variant("Связь и интернет"_a)});
    Data->First();
    Source = new TDataSource(Form);
    Source->SetDataSet(Data);
    Grid = new TDBGridXo(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 480, 280);
    Grid->SetDataSource(Source);
    Form->Show();
  }
  void TearDown() override { delete Form; }

  TColumnXo* Column(const AnsiString& name) { return Grid->FieldColumns(name); }
  void SetLines(TStrings* list, std::initializer_list<AnsiString> items) {
    list->Clear();
    for (const AnsiString& item : items)
      list->Add(item);
  }
};

TEST_F(DBGridColumnValuesTest, KeyAndPickListsGiveTheShownText) {
  TColumnXo* code = Column("CODE");
  SetLines(code->KeyList(), {"1", "2"});
  SetLines(code->PickList(), {"Да"_a, "Нет"_a});
  EXPECT_EQ(code->GetValueKind(), cvkKeyedPickList);
  struct Case {
    Integer Value;
    Integer NotInKeyListIndex;
    AnsiString Shown;
  };
  const Case cases[] = {{2, -1, "Нет"_a}, {1, -1, "Да"_a}, {3, 0, "Да"_a}, {3, -1, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Value);
    code->SetNotInKeyListIndex(c.NotInKeyListIndex);
    Data->Edit();
    Data->FieldByName("CODE")->SetAsInteger(c.Value);
    EXPECT_EQ(code->GetDisplayText(), c.Shown);
    EXPECT_EQ(code->GetValueText(), c.Shown);
    Data->Cancel();
  }
  // A format on a text column shows nothing; on a number it formats.
  Column("NAME")->SetDisplayFormat("0.00");
  EXPECT_EQ(Column("NAME")->GetDisplayText(), "");
  TColumnXo* plain = Grid->Columns()->Add();
  plain->SetFieldName("CODE");
  plain->SetDisplayFormat("000");
  EXPECT_EQ(plain->GetDisplayText(), "002");
  EXPECT_EQ(plain->GetValueText(), "2");
}

TEST_F(DBGridColumnValuesTest, CheckBoxStatesFollowTheKeyLists) {
  struct ListCase {
    AnsiString List;
    AnsiString Text;
    bool Contained;
  };
  const ListCase lists[] = {{"Y; y", "y", true},      {"Y;y", "Y", true}, {"Y;y", "n", false},
                            {"Y;", "", true},         {"", "", true},     {"Y", "", false},
                            {"Да;да"_a, "ДА"_a, true}};
  for (const ListCase& c : lists)
    EXPECT_EQ(ValueListContains(c.List, c.Text), c.Contained) << c.List << " / " << c.Text;

  TColumnXo* mark = Column("MARK");
  mark->SetCheckboxes(true);
  SetLines(mark->KeyList(), {"Y;y", "N;n"});
  EXPECT_EQ(mark->GetCheckboxState(), 1);  // y
  Data->Next();
  EXPECT_EQ(mark->GetCheckboxState(), 2);  // x
  Data->Edit();
  mark->SetCheckboxState(0);
  EXPECT_EQ(Data->FieldByName("MARK")->AsString(), "N");
  EXPECT_EQ(mark->GetCheckboxState(), 0);
  mark->SetCheckboxState(2);
  EXPECT_TRUE(Data->FieldByName("MARK")->IsNull());
  Data->Cancel();

  // A Boolean field is a check box by itself; Null is grayed.
  TColumnXo* paid = Column("PAID");
  EXPECT_EQ(paid->GetValueKind(), cvkCheckbox);
  EXPECT_EQ(paid->GetCheckboxState(), 2);
  Data->First();
  EXPECT_EQ(paid->GetCheckboxState(), 1);
}

TEST_F(DBGridColumnValuesTest, SteppingValuesWrapsAndStartsFromNull) {
  Data->Next();  // CODE and PAID are Null here
  Column("CODE")->SetNextFieldValue(1);
  EXPECT_EQ(Data->State(), dsEdit);
  EXPECT_EQ(Data->FieldByName("CODE")->AsInteger(), 0);
  Column("CODE")->SetNextFieldValue(1);
  EXPECT_EQ(Data->FieldByName("CODE")->AsInteger(), 1);
  Column("CODE")->SetNextFieldValue(-1);
  EXPECT_EQ(Data->FieldByName("CODE")->AsInteger(), 0);
  Column("PAID")->SetNextFieldValue(1);
  EXPECT_TRUE(Data->FieldByName("PAID")->AsBoolean());
  Data->Cancel();

  TColumnXo* mark = Column("MARK");
  SetLines(mark->PickList(), {"a", "b", "c"});
  EXPECT_EQ(mark->GetValueKind(), cvkPickList);
  mark->SetNextFieldValue(1);  // x is not in the list: forward gives the first
  EXPECT_EQ(Data->FieldByName("MARK")->AsString(), "a");
  mark->SetNextFieldValue(1);
  EXPECT_EQ(Data->FieldByName("MARK")->AsString(), "b");
  mark->SetNextFieldValue(-1);
  mark->SetNextFieldValue(-1);  // from the first backward: the last
  EXPECT_EQ(Data->FieldByName("MARK")->AsString(), "c");
  Data->Cancel();

  // A read-only grid steps nothing.
  Grid->SetReadOnly(true);
  Column("CODE")->SetNextFieldValue(1);
  EXPECT_EQ(Data->State(), dsBrowse);
}

TEST_F(DBGridColumnValuesTest, ModificationTestAndWriteBack) {
  TColumnXo* name = Column("NAME");
  EXPECT_TRUE(name->CanModify(false));
  EXPECT_EQ(Data->State(), dsBrowse);
  // A cell handler can make the cell read-only.
  name->SetOnGetCellParams([](TObject*, bool editMode, TColCellParamsXo* params) {
    if (editMode && params->Text == "Аренда"_a)
      params->ReadOnly = true;
  });
  EXPECT_FALSE(name->CanModify(true));
  EXPECT_EQ(Data->State(), dsBrowse);
  Data->Next();
  EXPECT_TRUE(name->CanModify(true));
  EXPECT_EQ(Data->State(), dsEdit);
  Data->Cancel();
  name->SetOnGetCellParams(nullptr);

  // Updates not allowed: an existing record cannot change.
  Grid->SetAllowedOperations({alopInsertXo});
  EXPECT_FALSE(name->CanModify(false));
  Grid->SetAllowedOperations({alopUpdateXo});

  EXPECT_FALSE(Column("CODE")->AcceptsKey('x'));
  EXPECT_EQ(Column("CODE")->FilterAcceptedChars("1a2-b"), "12-");

  // OnUpdateData may take the write over.
  Data->Edit();
  name->OnUpdateData = [](TObject*, AnsiString& text, Variant&, bool&, bool& handled) {
    handled = text == "нельзя"_a;
  };
  name->UpdateDataValues("нельзя"_a, Variant(), true);
  EXPECT_EQ(Data->FieldByName("NAME")->AsString(), "Связь и интернет"_a);
  name->UpdateDataValues("Почта"_a, Variant(), true);
  EXPECT_EQ(Data->FieldByName("NAME")->AsString(), "Почта"_a);
  Data->Cancel();

  // A column without a field changes nothing and takes keys only through
  // OnUpdateData. Adding a stored column frees the default ones, "name"
  // among them: its handler is taken first.
  const auto onUpdateData = name->OnUpdateData;
  TColumnXo* unbound = Grid->Columns()->Add();
  unbound->SetFieldName("НЕТ_ТАКОГО"_a);
  EXPECT_FALSE(unbound->CanModify(false));
  EXPECT_FALSE(unbound->AcceptsKey('a'));
  unbound->OnUpdateData = onUpdateData;
  EXPECT_TRUE(unbound->AcceptsKey('a'));
}

TEST_F(DBGridColumnValuesTest, WidthFittingTakesTheWidestOfTitleAndData) {
  // Columns set in code stay when the dataset closes.
  TColumnXo* name = Grid->Columns()->Add();
  name->SetFieldName("NAME");
  name->Title()->SetCaption("Наименование"_a);
  name->SetWidth(30);
  Data->Next();
  const Integer dataWidth = Grid->GetDataTextWidth(name);  // the long name
  Data->First();
  EXPECT_LT(Grid->GetDataTextWidth(name), dataWidth);
  name->OptimizeWidth();
  EXPECT_EQ(name->Width(), std::max(dataWidth, Grid->GetTitleTextWidth(name)));
  // The walk keeps the current record.
  EXPECT_EQ(Data->RecNo(), 1);
  name->SetMaxWidth(40);
  name->OptimizeWidth();
  EXPECT_EQ(name->Width(), 40);
  Data->Close();
  name->SetMaxWidth(0);
  name->SetWidth(33);
  name->OptimizeWidth();
  EXPECT_EQ(name->Width(), 33);
}

// A title that holds its filter's button keeps room for it when its width
// is fitted to a caption longer than any value.
TEST_F(DBGridColumnValuesTest, FittingATitleLeavesRoomForItsFilterButton) {
  TColumnXo* name = Grid->Columns()->Add();
  name->SetFieldName("NAME");
  name->Title()->SetCaption("Наименование статьи доходов и расходов полностью"_a);
  name->OptimizeWidth();
  const Integer plain = name->Width();
  ASSERT_EQ(plain, Grid->GetTitleTextWidth(name)) << "the caption is the widest";
  Grid->STFilter()->SetLocation(stflInTitleFilterXo);
  Grid->STFilter()->SetVisible(true);
  ASSERT_TRUE(name->STFilter()->Visible());
  name->OptimizeWidth();
  EXPECT_EQ(name->Width(), plain + GetSystemMetrics(SM_CXVSCROLL));
}

}  // namespace
