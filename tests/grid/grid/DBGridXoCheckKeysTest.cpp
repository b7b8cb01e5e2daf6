// A check-box or keyed pick-list column over a fixed-width text column of
// the database: its keys come back padded with blanks to the column's width
// when the dataset keeps the blanks, and the column reads them as the keys
// it writes.
#include <gtest/gtest.h>

#include "db/client/TRMQuery.h"
#include "db/dataset/pTRMDataSet.h"
#include "grid/grid/DBGridXo.h"
#include "platform/ui/Forms.h"
#include "tests/platform/ui/UiTestControls.h"
#include "tests/support/ConnectedFixture.h"

namespace {

const char* kMarksSchema =
    "create table MARKS (ID integer not null primary key, NAME varchar(20), PAID char(3));\n"
    "insert into MARKS values (1, 'Rent', 'Y');\n"
    "insert into MARKS values (2, 'Phone', 'N');\n"
    "insert into MARKS values (3, 'Water', 'x');\n";

class DBGridCheckKeysTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    files = new TestDatabase;
    file = files->Create("marks.fdb", kMarksSchema);
  }
  static void TearDownTestSuite() {
    delete files;
    files = nullptr;
  }
  void SetUp() override {
    OpenTestConnection(Database, file);
    Transaction.SetDefaultDatabase(&Database);
    Transaction.StartTransaction();
    Form = TCustomForm::Create<TForm>(nullptr);
    Form->SetClientSize(400, 200);
    Marks = new TpTRMDataSet(Form);
    Marks->SetName("marks");
    Marks->SetDatabase(&Database);
    Marks->SetTransaction(&Transaction);
    Marks->SetOptions(Marks->Options().Exclude(poTrimCharFields));
    Marks->SelectSQL()->SetText("select ID, NAME, PAID from MARKS order by ID");
    Marks->UpdateSQL()->SetText("update MARKS set PAID = :PAID where ID = :ID");
    Marks->RefreshSQL()->SetText("select ID, NAME, PAID from MARKS where ID = :ID");
    Marks->Open();
    auto* source = new TDataSource(Form);
    source->SetDataSet(Marks);
    Grid = new TDBGridXo(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 380, 180);
    Grid->SetDataSource(source);
    Paid = Grid->FieldColumns("PAID");
    Paid->SetCheckboxes(true);
    Paid->KeyList()->Add("Y");
    Paid->KeyList()->Add("N");
    Form->Show();
    Grid->SetFocus();
    Application->ProcessMessages();
  }
  void TearDown() override {
    delete Form;
    Transaction.RollBack();
    Database.Close();
  }

  // A click on the check box of the current record's cell, through the
  // window system.
  void ClickTheBox() {
    const TRect cell = Grid->CellRect(Grid->DataToRawColumn(Paid->Index()), Grid->Row());
    ClickAt(Grid->Handle(), (cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
  }
  AnsiString Stored(Integer id) {
    TTRMQuery query;
    query.SetDatabase(&Database);
    query.SetTransaction(&Transaction);
    query.SetSQLText("select PAID from MARKS where ID = " + IntToStr(id));
    query.ExecQuery();
    const AnsiString value = query.Fields(0)->AsString();
    query.Close();
    return value;
  }

  static TestDatabase* files;
  static std::string file;
  TTRMDatabase Database;
  TTRMTransaction Transaction;
  TForm* Form = nullptr;
  TpTRMDataSet* Marks = nullptr;
  TDBGridXo* Grid = nullptr;
  TColumnXo* Paid = nullptr;
};

TestDatabase* DBGridCheckKeysTest::files = nullptr;
std::string DBGridCheckKeysTest::file;

// 'Y  ' is checked, 'N  ' unchecked, 'x  ' grey; a click unticks a ticked
// box, and the key it writes, stored padded, reads back as unticked; the
// next click ticks it again.
TEST_F(DBGridCheckKeysTest, ABlankPaddedKeyReadsAsTheKeyTheBoxWrites) {
  ASSERT_EQ(Marks->FieldByName("PAID")->AsString(), "Y  ");
  std::vector<Integer> shown;
  for (Marks->First(); !Marks->Eof(); Marks->Next())
    shown.push_back(Paid->GetCheckboxState());
  EXPECT_EQ(shown, (std::vector<Integer>{1, 0, 2}));

  Marks->First();
  ClickTheBox();
  EXPECT_EQ(Paid->GetCheckboxState(), 0);
  Marks->Post();
  EXPECT_EQ(Stored(1), "N  ");
  EXPECT_EQ(Marks->FieldByName("PAID")->AsString(), "N  ");
  EXPECT_EQ(Paid->GetCheckboxState(), 0);

  ClickTheBox();
  EXPECT_EQ(Paid->GetCheckboxState(), 1);
  Marks->Post();
  EXPECT_EQ(Stored(1), "Y  ");
  EXPECT_EQ(Paid->GetCheckboxState(), 1);
}

// Without check boxes the same keys pick their texts and images; a value
// outside the keys shows the "not in list" item.
TEST_F(DBGridCheckKeysTest, ABlankPaddedKeyFindsItsPickTextAndImage) {
  Paid->SetCheckboxes(false);
  Paid->PickList()->Add("Оплачено"_a);
  Paid->PickList()->Add("Не оплачено"_a);
  Paid->PickList()->Add("?"_a);
  Paid->SetNotInKeyListIndex(2);
  std::vector<AnsiString> texts;
  std::vector<Integer> images;
  for (Marks->First(); !Marks->Eof(); Marks->Next()) {
    texts.push_back(Paid->GetDisplayText());
    images.push_back(Paid->GetImageIndex());
  }
  EXPECT_EQ(texts, (std::vector<AnsiString>{"Оплачено"_a, "Не оплачено"_a, "?"_a}));
  EXPECT_EQ(images, (std::vector<Integer>{0, 1, 2}));
}

}  // namespace
