// The data grid over the ledger's book through the program's buffered
// dataset: its footer sum follows edits, its scroll bar follows the records
// and its cells paint the book's Cyrillic texts.
#include <gtest/gtest.h>

#include "db/dataset/pTRMDataSet.h"
#include "grid/grid/DBGridXo.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/ui/Forms.h"
#include "platform/ui/WidgetBridge.h"
#include "tests/support/LedgerDatabase.h"

namespace {

class DBGridLedgerTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ledger = new LedgerDatabase; }
  static void TearDownTestSuite() {
    delete ledger;
    ledger = nullptr;
  }
  void SetUp() override {
    ledger->Connect();
    Form = TCustomForm::Create<TForm>(nullptr);
    Form->SetClientSize(500, 300);
    Book = new TpTRMDataSet(Form);
    Book->SetName("book");
    Book->SetDatabase(ledger->Database());
    Book->SetTransaction(ledger->WriteTransaction());
    Book->SetUpdateTransaction(ledger->WriteTransaction());
    Book->SelectSQL()->SetText(
        "select NMR, KLIEN, SUMMA from ORVEK where GOD_NMR = 1002 order by NMR");
    Book->UpdateSQL()->SetText("update ORVEK set KLIEN = :KLIEN, SUMMA = :SUMMA where NMR = :NMR");
    Book->RefreshSQL()->SetText("select NMR, KLIEN, SUMMA from ORVEK where NMR = :NMR");
    Book->Open();
    Source = new TDataSource(Form);
    Source->SetDataSet(Book);
    Grid = new TDBGridXo(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 480, 150);
    Grid->SetDataSource(Source);
    Grid->SetFooterRowCount(1);
    Summa = Grid->Columns()->Add();
    Summa->SetFieldName("SUMMA");
    Summa->Title()->SetCaption("Сумма"_a);
    Summa->Footer()->SetValueType(fvtSum);
    TColumnXo* client = Grid->Columns()->Add();
    client->SetFieldName("KLIEN");
    client->Title()->SetCaption("Контрагент"_a);
    Grid->SumList()->SetActive(true);
    Form->Show();
  }
  void TearDown() override {
    delete Form;
    ledger->RollBackWrites();
    ledger->Disconnect();
  }

  double WalkSum() {
    double total = 0;
    TBookmark mark = Book->Bookmark();
    Book->DisableControls();
    for (Book->First(); !Book->Eof(); Book->Next())
      total += Book->FieldByName("SUMMA")->AsFloat();
    Book->GotoBookmark(mark);
    Book->EnableControls();
    return total;
  }
  AnsiString FooterText() {
    AnsiString text;
    Grid->GetFooterValue(0, Summa, text);
    return text;
  }

  static LedgerDatabase* ledger;
  TForm* Form = nullptr;
  TpTRMDataSet* Book = nullptr;
  TDataSource* Source = nullptr;
  TDBGridXo* Grid = nullptr;
  TColumnXo* Summa = nullptr;
};

LedgerDatabase* DBGridLedgerTest::ledger = nullptr;

TEST_F(DBGridLedgerTest, FooterSumFollowsThePostedBook) {
  const AnsiString before = FooterText();
  EXPECT_NE(before, "0");
  EXPECT_EQ(Grid->SumList()->SumCollection()->Count(), 1);
  Book->First();
  Book->Edit();
  Book->FieldByName("SUMMA")->SetAsFloat(Book->FieldByName("SUMMA")->AsFloat() + 100);
  Book->Post();
  EXPECT_NE(FooterText(), before);
  // The footer shows the sum as a fresh walk gives it, in the field's form.
  const double sum = WalkSum();
  Summa->Footer()->SetDisplayFormat("0.00");
  EXPECT_EQ(FooterText(), FormatFloat("0.00", sum));

  // The book's rows and footer paint without trouble; the footer row is
  // below the last buffered record.
  HWND handle = Grid->Handle();
  Grid->Invalidate();
  handle->PaintNow();
  EXPECT_EQ(Grid->ContraRowCount(), 1);
}

TEST_F(DBGridLedgerTest, VerticalBarFollowsTheBook) {
  TScrollInfo info;
  info.fMask = SIF_ALL;
  GetScrollInfo(Grid->WindowHandle(), SB_VERT, info);
  if (Grid->SumList()->IsVirtualSequenced()) {
    EXPECT_EQ(info.nMin, 1);
    EXPECT_EQ(info.nMax, Book->RecordCount() + Grid->GetVisibleDataRowCount() - 1);
    EXPECT_EQ(info.nPos, 1);
  } else {
    EXPECT_EQ(info.nMax, 4);
    EXPECT_EQ(info.nPos, 0);
  }
  Grid->Perform(WM_VSCROLL, MakeWParam(SB_BOTTOM, 0), 0);
  EXPECT_TRUE(Book->Eof());
  GetScrollInfo(Grid->WindowHandle(), SB_VERT, info);
  EXPECT_EQ(info.nPos, Grid->SumList()->IsVirtualSequenced() ? Book->RecNo() : 4);
}

}  // namespace
