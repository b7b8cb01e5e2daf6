#include "grid/grid/DBLookupGridsXo.h"

#include "GridExchangeSupport.h"

namespace {

class TTestLookupGrid : public TDBLookupGridXo {
  RUNTIME_CLASS(TTestLookupGrid, TDBLookupGridXo)
 public:
  using TDBLookupGridXo::TDBLookupGridXo;
  Integer Clicks = 0;
  void Click() override { ++Clicks; }

 protected:
  void DrawCell(Integer, Integer, const TRect&, TGridDrawState) override {}
};

struct LookupGridTest : testing::Test {
  TForm* Form = nullptr;
  TMemoryDataSet* Clients = nullptr;
  TDataSource* Source = nullptr;
  TTestLookupGrid* Grid = nullptr;

  void SetUp() override {
    Form = TCustomForm::Create<TForm>(nullptr);
    Form->SetClientSize(300, 200);
    Clients = new TMemoryDataSet(Form);
    Clients->FieldDefs()->Add("ID", ftInteger);
    Clients->FieldDefs()->Add("NAME", ftString, 30);
    Clients->FieldDefs()->Add("INN", ftString, 12);
    Clients->Open();
    const char* names[] = {"ООО Ромашка", "ИП Петров", "ЗАО Берёзка", "ООО Ромб"};
    for (Integer i = 0; i < 4; ++i)
      Clients->AppendRecord({i + 1, A(names[i]), "77" + IntToStr(i)});
    Source = new TDataSource(Form);
    Source->SetDataSet(Clients);
    Grid = new TTestLookupGrid(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 280, 180);
    Grid->SetListSource(Source);
    Grid->SetKeyField("ID");
    Grid->SetListField("NAME;INN");
    Form->Show();
  }
  void TearDown() override { delete Form; }
};

TEST_F(LookupGridTest, TheKeyValueChoosesARecordWithoutBeingTheCursor) {
  EXPECT_TRUE(Grid->ListActive());
  EXPECT_EQ(Grid->Columns()->Count(), 2);
  EXPECT_NE(dynamic_cast<TDBLookupGridColumnXo*>((*Grid->Columns())[0]), nullptr);
  EXPECT_EQ((*Grid->Columns())[1]->FieldName(), "INN");

  Grid->SetKeyValue(3);
  EXPECT_EQ(Grid->DisplayText(), "ЗАО Берёзка"_a);
  EXPECT_TRUE(Grid->IsKeyRecord());
  EXPECT_TRUE(Grid->IsRowSelectFocused());
  // Scrolling the list leaves the key and the chosen record alone.
  Clients->First();
  EXPECT_FALSE(Grid->IsKeyRecord());
  EXPECT_EQ(VarToStr(Grid->KeyValue()), "3");
  // The same key again locates nothing.
  Grid->SetKeyValue(3);
  EXPECT_EQ(Clients->RecNo(), 1);

  // Choosing the current record takes its key and clicks.
  Clients->SetRecNo(4);
  Grid->SelectCurrentRecord();
  EXPECT_EQ(VarToStr(Grid->KeyValue()), "4");
  EXPECT_EQ(Grid->DisplayText(), "ООО Ромб"_a);
  EXPECT_EQ(Grid->Clicks, 1);

  // A missing key: nothing chosen, the list goes to its first record.
  Clients->SetRecNo(3);
  Grid->SetKeyValue(99);
  EXPECT_EQ(Clients->RecNo(), 1);
  EXPECT_FALSE(Grid->IsKeyRecord());
}

TEST_F(LookupGridTest, TheSpecialRowStandsForNullAndMissingKeys) {
  TSpecRowXo* row = Grid->SpecRow();
  row->SetCellsText("(нет);-"_a);
  row->SetVisible(true);
  Grid->SetKeyValue(1);
  Grid->SetKeyValue(Null());
  EXPECT_TRUE(Grid->SpecRowSelected());
  EXPECT_EQ(Grid->DisplayText(), "(нет)"_a);
  Grid->SetKeyValue(2);
  EXPECT_FALSE(Grid->SpecRowSelected());
  Grid->SetKeyValue(99);
  EXPECT_TRUE(Grid->SpecRowSelected());
  row->SetShowIfNotInKeyList(false);
  Grid->SetKeyValue(98);
  EXPECT_FALSE(Grid->SpecRowSelected());
  // The columns' special cells follow the row until given their own.
  auto* column = static_cast<TDBLookupGridColumnXo*>((*Grid->Columns())[1]);
  EXPECT_EQ(column->SpecCell()->Text(), "-");
  column->SpecCell()->SetText("нет ИНН"_a);
  EXPECT_EQ(column->SpecCell()->Text(), "нет ИНН"_a);
  Grid->SelectSpecRow();
  EXPECT_TRUE(VarIsNull(Grid->KeyValue()));
  EXPECT_TRUE(Grid->SpecRowSelected());
}

TEST_F(LookupGridTest, ListFieldsAndTheDisplayField) {
  Grid->SetListFieldIndex(5);
  Grid->UpdateListFields();
  EXPECT_EQ(Grid->DisplayField()->FieldName(), "NAME");
  Grid->SetListFieldIndex(1);
  Grid->UpdateListFields();
  EXPECT_EQ(Grid->DisplayField()->FieldName(), "INN");
  // Without list fields the key fields are the columns.
  Grid->SetListField("");
  ASSERT_EQ(Grid->ListFields().size(), 1u);
  EXPECT_EQ(Grid->ListFields().front()->FieldName(), "ID");
  EXPECT_EQ(Grid->Columns()->Count(), 1);
  EXPECT_THROW(Grid->SetListField("NAME;NOPE"), EDatabaseError);

  Grid->SetLookupOptions({dlgRowLinesXo, dlgAutoSortMarkingXo});
  EXPECT_TRUE(Grid->Options().Contains(dgRowLines));
  EXPECT_FALSE(Grid->Options().Contains(dgColLines));
  EXPECT_TRUE(Grid->OptionsXo().Contains(dghAutoSortMarking));
}

TEST_F(LookupGridTest, HeightSnapsToWholeRows) {
  Grid->SetHeightForRows(0);
  EXPECT_EQ(Grid->Rows(), 1);
  Grid->SetHeightForRows(500);
  EXPECT_EQ(Grid->Rows(), 100);
  Grid->SetHeightForRows(3);
  EXPECT_EQ(Grid->Rows(), 3);
  // A height between rows is cut down to whole rows.
  Grid->SetHeight(Grid->Height() + Grid->GetLookupRowHeight() / 2);
  EXPECT_EQ(Grid->Rows(), 3);
  Grid->SpecRow()->SetVisible(true);
  Grid->SetHeightForRows(3);
  EXPECT_EQ(Grid->Rows(), 3);
  EXPECT_EQ(Grid->GetSubTitleRows(), 1);
}

TEST_F(LookupGridTest, KeysStepAndTheSpecialRowSitsAboveTheFirstRecord) {
  Grid->SpecRow()->SetCellsText("(нет)"_a);
  Grid->SpecRow()->SetShowIfNotInKeyList(false);
  Grid->SpecRow()->SetValue(0);
  Grid->SpecRow()->SetVisible(true);
  Grid->SetKeyValue(2);
  Grid->Perform(WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(VarToStr(Grid->KeyValue()), "1");
  Grid->Perform(WM_KEYDOWN, VK_UP, 0);
  EXPECT_TRUE(Grid->SpecRowSelected());
  EXPECT_EQ(VarToStr(Grid->KeyValue()), "0");
  EXPECT_EQ(Grid->DisplayText(), "(нет)"_a);
  Grid->Perform(WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(VarToStr(Grid->KeyValue()), "1");
  Grid->Perform(WM_KEYDOWN, VK_END, 0);
  EXPECT_EQ(VarToStr(Grid->KeyValue()), "4");
}

TEST_F(LookupGridTest, TypeAheadSearchesWithinTwoSeconds) {
  TDateTime now = EncodeDate(2026, 3, 1);
  SetNowSource([&] { return now; });
  struct Restore {
    ~Restore() { SetNowSource(nullptr); }
  } restore;
  Grid->SetKeyValue(1);
  for (const char c : "ооо р"_a)
    Grid->IncrementalSearchKey(c);
  EXPECT_EQ(VarToStr(Grid->KeyValue()), "1");
  Grid->IncrementalSearchKey("о"_a[0]);
  Grid->IncrementalSearchKey("м"_a[0]);
  Grid->IncrementalSearchKey("б"_a[0]);
  EXPECT_EQ(VarToStr(Grid->KeyValue()), "4");
  EXPECT_EQ(Grid->SearchText(), "ооо ромб"_a);
  // A letter that continues no entry is dropped.
  Grid->IncrementalSearchKey("я"_a[0]);
  EXPECT_EQ(Grid->SearchText(), "ооо ромб"_a);
  // After a pause the search starts again.
  now += 2.5 / 86400;
  Grid->IncrementalSearchKey("и"_a[0]);
  EXPECT_EQ(VarToStr(Grid->KeyValue()), "2");
  EXPECT_EQ(Grid->SearchText(), "и"_a);
}

}  // namespace
