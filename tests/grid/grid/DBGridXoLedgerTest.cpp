// The data grid over the ledger's book through the program's buffered
// dataset: its footer sum follows edits, its scroll bar follows the records
// and its cells paint the book's Cyrillic texts.
#include <gtest/gtest.h>

#include "db/dataset/pTRMDataSet.h"
#include "grid/grid/DBGridXo.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/ui/Forms.h"
#include "platform/ui/WidgetBridge.h"
#include "tests/app/UserInput.h"
#include "tests/platform/ui/UiTestControls.h"
#include "tests/support/LedgerDatabase.h"
#include "tests/support/OnScreen.h"

#include <QScrollBar>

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
  // The user drags the bar's thumb to the bottom, through the points between.
  QScrollBar* bar = nullptr;
  for (QScrollBar* b : Grid->Handle()->findChildren<QScrollBar*>())
    if (b->orientation() == Qt::Vertical && b->isVisible())
      bar = b;
  ASSERT_NE(bar, nullptr) << "the book shows no vertical scroll bar";
  const QPoint thumb(bar->width() / 2, bar->width() + 3);
  SystemDrag(bar, thumb, QPoint(bar->width() / 2, bar->height() + 20),
             [] { Application->ProcessMessages(); });
  EXPECT_EQ(Book->RecNo(), Book->RecordCount())
      << "the thumb at the bottom did not reach the last record: record " << Book->RecNo() << " of "
      << Book->RecordCount() << ", bar " << bar->value() << " of " << bar->minimum() << ".."
      << bar->maximum() << " height " << bar->height();
  GetScrollInfo(Grid->WindowHandle(), SB_VERT, info);
  EXPECT_EQ(info.nPos, Grid->SumList()->IsVirtualSequenced() ? Book->RecNo() : 4);
  // The last record is on screen, whole.
  const TRect last = Grid->CellRect(1, Grid->Row());
  EXPECT_LE(last.Bottom, Grid->ClientHeight());
  // The wheel brings the first record back.
  for (Integer notch = 0; notch < Book->RecordCount(); ++notch) {
    SystemWheel(Grid->Handle(), QPoint(50, 50), 1);
    Application->ProcessMessages();
  }
  EXPECT_TRUE(Book->Bof() || Book->RecNo() == 1) << "the wheel left record " << Book->RecNo();
}

// An amount typed into the book's grid with the decimal comma and taken with
// Down is stored and summed in the footer.
TEST_F(DBGridLedgerTest, AnAmountTypedInTheGridReachesTheBookAndTheFooter) {
  ASSERT_EQ(FormatSettings.DecimalSeparator, ',');
  Summa->Footer()->SetDisplayFormat("0.00");
  Book->First();
  const Variant nmr = Book->FieldByName("NMR")->Value();
  Grid->SetSelectedIndex(0);
  Grid->SetFocus();
  Application->ProcessMessages();
  PressKey(VK_F2);
  ASSERT_TRUE(Grid->InplaceEditor());
  ASSERT_TRUE(ShownOnScreen(Grid->InplaceEditor(), "the editor F2 opened"));
  PressKey(VK_HOME);
  PressKey(VK_END, {ssShift});
  UserType("1234,5");
  PressKey(VK_DOWN);
  EXPECT_EQ(Book->State(), dsBrowse);
  EXPECT_EQ(FooterText(), FormatFloat("0.00", WalkSum()));
  // The record holds the amount.
  Book->First();
  EXPECT_EQ(Book->FieldByName("NMR")->Value(), nmr);
  EXPECT_DOUBLE_EQ(Book->FieldByName("SUMMA")->AsFloat(), 1234.5);
  // A second edit of the same cell with the point key.
  PressKey(VK_F2);
  PressKey(VK_HOME);
  PressKey(VK_END, {ssShift});
  UserType("99");
  RealKey(GetFocus(), Qt::Key_Period, Qt::NoModifier, ".");
  UserType("25");
  PressKey(VK_DOWN);
  Book->First();
  EXPECT_DOUBLE_EQ(Book->FieldByName("SUMMA")->AsFloat(), 99.25);
  EXPECT_EQ(FooterText(), FormatFloat("0.00", WalkSum()));
}

// A press and release on a thumb, without moving it, leaves the book where
// it is: at its last entry after Ctrl+End, and at its last column after End.
TEST_F(DBGridLedgerTest, AClickOnAThumbLeavesTheBookWhereItIs) {
  Book->Close();
  ledger
      ->Query(
          "execute block as declare i integer = 1; begin while (i <= 300) do begin "
          "insert into ORVEK (NMR, GOD_NMR, KV, OPER, KLIEN, OPERA, DATA, DOKU, SUMMA, OSNOV, NU, "
          "STS) values (20000 + :i, 1002, '2', 'k', 'БЕТА', 'ЗАКУПКА', "
          "dateadd(mod(:i, 60) day to date '2024-04-01'), :i, 100 + :i, 'Запись ' || :i, '', 1); "
          "i = i + 1; end end"_a)
      ->ExecQuery();
  Book->Open();
  Summa->SetWidth(400);
  (*Grid->Columns())[1]->SetWidth(400);
  Grid->SetFocus();
  Application->ProcessMessages();
  const auto settle = [] { Application->ProcessMessages(); };

  PressKey(VK_END, {ssCtrl});
  settle();
  const Integer last = Book->RecNo();
  ASSERT_GT(last, 300);
  QScrollBar* vert = SystemScrollBarOf(Grid->Handle(), Qt::Vertical);
  ASSERT_NE(vert, nullptr) << "the book shows no vertical scroll bar";
  SystemClick(vert, ScrollThumbCentre(vert));
  settle();
  EXPECT_EQ(Book->RecNo(), last) << "the click on the vertical thumb moved the book";

  PressKey(VK_END);
  settle();
  QScrollBar* horz = SystemScrollBarOf(Grid->Handle(), Qt::Horizontal);
  ASSERT_NE(horz, nullptr) << "the book shows no horizontal scroll bar";
  TScrollInfo before;
  before.fMask = SIF_ALL;
  GetScrollInfo(Grid->WindowHandle(), SB_HORZ, before);
  ASSERT_GT(before.nPos, before.nMin) << "End did not scroll to the last column";
  SystemClick(horz, ScrollThumbCentre(horz));
  settle();
  TScrollInfo after;
  after.fMask = SIF_ALL;
  GetScrollInfo(Grid->WindowHandle(), SB_HORZ, after);
  EXPECT_EQ(after.nPos, before.nPos) << "the click on the horizontal thumb moved the columns";
  EXPECT_EQ(Book->RecNo(), last);
}

}  // namespace

namespace {

// Letters typed in the grid over the book, in lower case, find the next
// entry whose counterparty begins with them.
TEST_F(DBGridLedgerTest, TypedLettersFindTheNextCounterpartyWhateverTheirCase) {
  Grid->SetOptionsXo(Grid->OptionsXo() + TDBGridXoOptions{dghIncSearch, dghPreferIncSearch});
  Grid->SetSelectedIndex(1);
  Grid->SetFocus();
  Application->ProcessMessages();
  // The sample: the first three letters of the last entry's counterparty;
  // the entry expected: the first from the second one on that has them.
  Book->Last();
  const AnsiString sample = AnsiLowerCase(Book->FieldByName("KLIEN")->AsString().substr(0, 3));
  ASSERT_EQ(sample.size(), 3u);
  Integer expected = 0;
  Book->First();
  Book->Next();
  for (; !Book->Eof() && expected == 0; Book->Next())
    if (AnsiLowerCase(Book->FieldByName("KLIEN")->AsString().substr(0, 3)) == sample)
      expected = Book->FieldByName("NMR")->AsInteger();
  ASSERT_NE(expected, 0);
  Book->First();
  Book->Next();
  UserType(sample);
  EXPECT_EQ(Book->FieldByName("NMR")->AsInteger(), expected);
  EXPECT_EQ(Grid->SelectedIndex(), 1);
}

}  // namespace
