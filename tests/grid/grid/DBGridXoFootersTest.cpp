// Footers of the data grid: which footer a row shows, the sum items that
// feed them and the texts of sums, averages, counts and field values.
#include <gtest/gtest.h>

#include "grid/grid/DBGridXo.h"
#include "platform/data/FieldTypes.h"
#include "platform/runtime/ComponentStreams.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/Streams.h"
#include "platform/ui/Forms.h"
#include "tests/app/UserInput.h"
#include "tests/platform/data/MemoryDataSet.h"
#include "tests/platform/ui/UiTestControls.h"
#include "tests/support/OnScreen.h"

namespace {

// Four payments: quantities 1, 2, 3, 4 and amounts in roubles.
struct DBGridFootersTest : testing::Test {
  TForm* Form = nullptr;
  TMemoryDataSet* Data = nullptr;
  TDataSource* Source = nullptr;
  TDBGridXo* Grid = nullptr;
  TColumnXo* Qty = nullptr;
  TColumnXo* Amount = nullptr;

  void SetUp() override {
    Form = TCustomForm::Create<TForm>(nullptr);
    Form->SetClientSize(500, 300);
    Data = new TMemoryDataSet(Form);
    Data->FieldDefs()->Add("QTY", ftInteger);
    Data->FieldDefs()->Add("AMOUNT", ftFloat);
    Data->FieldDefs()->Add("PAYER", ftString, 30);
    Data->Open();
    const AnsiString payers[] = {"ООО Ромашка"_a, "ИП Иванов"_a, "АО Заря"_a, "Петров"_a};
    for (Integer i = 1; i <= 4; ++i)
      Data->AppendRecord({Variant(i), Variant(i * 1000.5), Variant(payers[i - 1])});
    Data->First();
    Source = new TDataSource(Form);
    Source->SetDataSet(Data);
    Grid = new TDBGridXo(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 480, 280);
    Grid->SetDataSource(Source);
    Qty = Grid->Columns()->Add();
    Qty->SetFieldName("QTY");
    Amount = Grid->Columns()->Add();
    Amount->SetFieldName("AMOUNT");
    Grid->SetFooterRowCount(1);
    Grid->SumList()->SetActive(true);
    Form->Show();
  }
  void TearDown() override { delete Form; }

  AnsiString FooterText(TColumnXo* column, Integer row = 0) {
    AnsiString text;
    Grid->GetFooterValue(row, column, text);
    return text;
  }
};

TEST_F(DBGridFootersTest, FooterRowsUseTheirOwnFooterOrTheSingleOne) {
  TColumnFooterXo* first = Qty->Footers()->Add();
  first->SetValue("первая"_a);
  first->SetValueType(fvtStaticText);
  Qty->Footer()->SetValueType(fvtStaticText);
  Qty->Footer()->SetValue("прочие"_a);
  Grid->SetFooterRowCount(3);
  EXPECT_EQ(FooterText(Qty, 0), "первая"_a);
  EXPECT_EQ(FooterText(Qty, 1), "прочие"_a);
  EXPECT_EQ(FooterText(Qty, 2), "прочие"_a);
  EXPECT_EQ(FooterText(Amount, 1), "");
  Grid->SetFooterRowCount(-1);
  EXPECT_EQ(Grid->FooterRowCount(), 3);
}

TEST_F(DBGridFootersTest, AggregatesFormatByFieldType) {
  const AnsiString sep(1, FormatSettings.DecimalSeparator);
  TColumnFooterXo* footer = Qty->Footer();
  footer->SetValueType(fvtAvg);
  EXPECT_EQ(FooterText(Qty), "2");  // 2.5 of integers loses its fraction
  footer->SetDisplayFormat("0.00");
  EXPECT_EQ(FooterText(Qty), "2" + sep + "50");
  footer->SetValueType(fvtSum);
  EXPECT_EQ(FooterText(Qty), "10" + sep + "00");

  footer->SetDisplayFormat("");
  footer->SetValueType(fvtCount);
  EXPECT_EQ(FooterText(Qty), "4");
  Data->Append();
  Data->FieldByName("QTY")->SetAsInteger(5);
  Data->Post();
  EXPECT_EQ(FooterText(Qty), "5");

  // A field value of the current record, in the footer's format.
  footer->SetValueType(fvtFieldValue);
  footer->SetFieldName("PAYER");
  Data->First();
  EXPECT_EQ(FooterText(Qty), "ООО Ромашка"_a);
  footer->SetFieldName("НЕТ"_a);
  EXPECT_THROW(FooterText(Qty), Exception);
}

TEST_F(DBGridFootersTest, SumItemsFollowValueTypeAndField) {
  TDBSumCollection* sums = Grid->SumList()->SumCollection();
  TColumnFooterXo* footer = Amount->Footer();
  footer->SetValueType(fvtSum);
  ASSERT_NE(footer->SumItem(), nullptr);
  EXPECT_EQ(sums->Count(), 1);
  EXPECT_EQ(footer->SumItem()->FieldName(), "AMOUNT");
  EXPECT_EQ(FooterText(Amount), FloatToStr(10005.0));
  // The column moves to another field: its footer follows.
  Amount->SetFieldName("QTY");
  EXPECT_EQ(footer->SumItem()->FieldName(), "QTY");
  EXPECT_EQ(FooterText(Amount), "10");
  footer->SetValueType(fvtStaticText);
  EXPECT_EQ(footer->SumItem(), nullptr);
  EXPECT_EQ(sums->Count(), 0);
  footer->SetValueType(fvtAvg);
  EXPECT_EQ(sums->Count(), 1);
  // A column that goes takes its sum items along.
  delete Amount;
  EXPECT_EQ(sums->Count(), 0);
}

TEST_F(DBGridFootersTest, FooterColourFollowsTheGridUntilSet) {
  TColumnFooterXo* footer = Qty->Footer();
  Grid->SetFooterColor(clInfoBk);
  EXPECT_EQ(footer->Color(), clInfoBk);
  footer->SetColor(clYellow);
  Grid->SetFooterColor(clWindow);
  EXPECT_EQ(footer->Color(), clYellow);
  EXPECT_TRUE(footer->AssignedValues().Contains(cfvColor));
  footer->RestoreDefaults();
  EXPECT_EQ(footer->Color(), clWindow);
  // Alignment follows the field until set.
  EXPECT_EQ(footer->Alignment(), Data->FieldByName("QTY")->Alignment());
}

// A footer added to a column's Footers without a font of its own is drawn
// in the grid's footer font, as the column's single footer is, and follows
// it when it changes; one given its own font keeps it. Its sum binds.
TEST_F(DBGridFootersTest, AnAddedFooterFollowsTheGridsFooterFont) {
  Grid->SetBorderStyle(bsNone);
  Form->Font()->SetName("DejaVu Sans");
  Form->Font()->SetHeight(-18);
  TColumnFooterXo* added = Qty->Footers()->Add();
  for (TColumnFooterXo* footer : {added, Amount->Footer()}) {
    footer->SetValueType(fvtStaticText);
    footer->SetValue("Итого"_a);
  }
  Grid->FooterFont()->SetName("DejaVu Sans");
  Grid->FooterFont()->SetHeight(-18);
  EXPECT_EQ(added->Font()->Height(), -18);
  EXPECT_FALSE(added->AssignedValues().Contains(cfvFont));

  // The width of the dark text drawn in a footer cell, as the screen shows it.
  const auto inkWidth = [&](TColumnXo* column) {
    const QImage seen = OnScreen(Grid);
    const TRect r = Grid->CellRect(Grid->DataToRawColumn(column->Index()), Grid->RowCount());
    Integer left = r.Right;
    Integer right = r.Left;
    for (Integer y = r.Top + 1; y < r.Bottom - 1; ++y)
      for (Integer x = r.Left + 1; x < r.Right - 1; ++x)
        if (QColor(seen.pixel(x, y)).lightness() < 110) {
          left = std::min(left, x);
          right = std::max(right, x + 1);
        }
    return std::max<Integer>(right - left, 0);
  };
  ASSERT_TRUE(ShownOnScreen(Grid, "the grid"));
  const Integer single = inkWidth(Amount);
  EXPECT_GT(single, 44);
  EXPECT_NEAR(inkWidth(Qty), single, 1);

  added->Font()->SetHeight(-10);
  Grid->FooterFont()->SetHeight(-14);
  EXPECT_EQ(added->Font()->Height(), -10);
  EXPECT_EQ(Amount->Footer()->Font()->Height(), -14);
  // It is its column's: a sum binds to the column's field.
  added->SetValueType(fvtSum);
  ASSERT_NE(added->SumItem(), nullptr);
  EXPECT_EQ(FooterText(Qty, 0), "10");
}

// Disabled: a grid read from a stream with its sum list on never sums (its footer stays 0).
TEST_F(DBGridFootersTest, AGridReadFromAStreamSumsItsDataset) {
  Form->SetName("Form");
  Source->SetName("ds");
  Grid->SetName("grid");
  Qty->Footer()->SetValueType(fvtSum);
  TMemoryStream stream;
  {
    TWriter writer(&stream);
    writer.SetRoot(Form);
    Grid->WriteState(&writer);
  }
  stream.SetPosition(0);
  auto* loaded = new TDBGridXo(Form);
  loaded->SetParent(Form);
  TReader reader(&stream);
  reader.SetRoot(Form);
  loaded->ReadState(&reader);
  ASSERT_EQ(loaded->DataSource(), Source);
  ASSERT_TRUE(loaded->SumList()->Active());
  TColumnXo* qty = (*loaded->Columns())[0];
  AnsiString text;
  loaded->GetFooterValue(0, qty, text);
  EXPECT_EQ(text, "10");
  Data->Edit();
  Data->FieldByName("QTY")->SetAsInteger(11);
  Data->Post();
  loaded->GetFooterValue(0, qty, text);
  EXPECT_EQ(text, "20");
}

// A grid given another grid's sum list settings keeps its own footers' sums and notifications.
TEST_F(DBGridFootersTest, ASumListTakenFromAnotherGridKeepsTheGridsOwnSums) {
  Qty->Footer()->SetValueType(fvtSum);
  auto* other = new TDBGridXo(Form);
  other->SetDataSource(Source);
  TColumnXo* amount = other->Columns()->Add();
  amount->SetFieldName("AMOUNT");
  amount->Footer()->SetValueType(fvtSum);
  other->SumList()->SetActive(true);
  other->SumList()->SetVirtualRecords(true);
  Grid->SetSumList(other->SumList());
  EXPECT_TRUE(Grid->SumList()->VirtualRecords());
  delete other;
  Data->Edit();
  Data->FieldByName("QTY")->SetAsInteger(11);
  Data->Post();
  EXPECT_EQ(FooterText(Qty), "20");
  Qty->Footer()->SetValueType(fvtNon);
  Amount->Footer()->SetValueType(fvtSum);
  EXPECT_EQ(FooterText(Amount), FloatToStr(10005.0));
}

// A row whose typed value is not yet posted, deleted with Ctrl+Delete,
// leaves the footer summing the rows that are left.
TEST_F(DBGridFootersTest, ARowDeletedWithItsEditUnpostedLeavesTheSumOfTheRest) {
  Qty->Footer()->SetValueType(fvtSum);
  Grid->SetOptions(Grid->Options().Exclude(dgConfirmDelete));
  Grid->SetFocus();
  Data->SetRecNo(2);
  Grid->SetSelectedIndex(0);
  Application->ProcessMessages();
  UserType("9");
  PressKey(VK_TAB);
  ASSERT_EQ(Data->State(), dsEdit);
  ASSERT_EQ(Data->FieldByName("QTY")->AsInteger(), 9);
  PressKey(VK_DELETE, {ssCtrl});
  ASSERT_EQ(Data->RecordCount(), 3);
  EXPECT_EQ(FooterText(Qty), "8");
}

// Another dataset given to the grid's source is summed from then on; the
// one before is left alone, keeps its own handlers, and either may go first.
TEST_F(DBGridFootersTest, TheSumsFollowTheDatasetTheSourceIsGiven) {
  Qty->Footer()->SetValueType(fvtSum);
  ASSERT_EQ(FooterText(Qty), "10");
  Integer posts = 0;
  Data->AfterPost = [&](TDataSet*) { ++posts; };
  auto* other = new TMemoryDataSet(Form);
  other->FieldDefs()->Add("QTY", ftInteger);
  other->FieldDefs()->Add("AMOUNT", ftFloat);
  other->Open();
  other->AppendRecord({Variant(5), Variant(1.0)});
  other->AppendRecord({Variant(6), Variant(2.0)});
  Source->SetDataSet(other);
  EXPECT_EQ(FooterText(Qty), "11");
  Data->Edit();
  Data->FieldByName("QTY")->SetAsInteger(100);
  Data->Post();
  EXPECT_EQ(posts, 1);
  EXPECT_EQ(FooterText(Qty), "11");
  other->Edit();
  other->FieldByName("QTY")->SetAsInteger(7);
  other->Post();
  EXPECT_EQ(FooterText(Qty), "12");
  delete other;
  EXPECT_EQ(FooterText(Qty), "0");
  Source->SetDataSet(Data);
  EXPECT_EQ(FooterText(Qty), "109");
}

// A sum or average footer on a text column shows 0, and the dataset still posts.
TEST_F(DBGridFootersTest, ASumOfATextColumnShowsZero) {
  TColumnXo* payer = Grid->Columns()->Add();
  payer->SetFieldName("PAYER");
  for (TFooterValueType kind : {fvtSum, fvtAvg}) {
    SCOPED_TRACE(static_cast<int>(kind));
    EXPECT_NO_THROW(payer->Footer()->SetValueType(kind));
    EXPECT_EQ(FooterText(payer), "0");
    Data->Edit();
    Data->FieldByName("QTY")->SetAsInteger(Data->FieldByName("QTY")->AsInteger() + 1);
    EXPECT_NO_THROW(Data->Post());
    payer->Footer()->SetValueType(fvtNon);
  }
}

// A sum of a BCD or an FMT BCD field marked as money shows as money.
TEST(DBGridFooterFormats, ABcdSumShowsAsCurrencyWhenItsFieldIsMoney) {
  TForm* form = TCustomForm::Create<TForm>(nullptr);
  auto* data = new TMemoryDataSet(form);
  data->FieldDefs()->Add("B", ftBCD, 4);
  data->FieldDefs()->Add("M", ftFMTBcd, 4);
  data->Open();
  static_cast<TBCDField*>(data->FieldByName("B"))->SetCurrency(true);
  static_cast<TFMTBCDField*>(data->FieldByName("M"))->SetCurrency(true);
  data->AppendRecord({Variant(1.25), Variant(1.25)});
  data->AppendRecord({Variant(3.5), Variant(3.5)});
  auto* source = new TDataSource(form);
  source->SetDataSet(data);
  auto* grid = new TDBGridXo(form);
  grid->SetParent(form);
  grid->SetDataSource(source);
  grid->SetFooterRowCount(1);
  grid->SumList()->SetActive(true);
  const AnsiString money =
      CurrToStrF(Currency::FromScaled(47500), ffCurrency, FormatSettings.CurrencyDecimals);
  for (const char* name : {"B", "M"}) {
    SCOPED_TRACE(name);
    TColumnXo* column = grid->Columns()->Add();
    column->SetFieldName(name);
    column->Footer()->SetValueType(fvtSum);
    AnsiString text;
    grid->GetFooterValue(0, column, text);
    EXPECT_EQ(text, money);
  }
  delete form;
}

}  // namespace
