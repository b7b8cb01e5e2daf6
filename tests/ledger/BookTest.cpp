// The book section on the fixture ledger as a bookkeeper works it: new
// entries through the income/expense picker, the client and operation
// pickers and the card; opening, marking, moving within a date, copying,
// filtering and the totals against hand-computed sums.
#include "db/dataset/pTRMDataSet.h"
#include "ledger/ORVEKFrame.h"
#include "ledger/ORVEK_bk.h"
#include "ledger/ORVEK_flt.h"
#include "ledger/Oper_fm.h"
#include "ledger/ReferenceBooks.h"
#include "platform/runtime/CodePages.h"
#include "platform/runtime/FormatSettings.h"
#include "tests/ledger/LedgerFixture.h"
#include "tests/platform/ui/WindowSystemInput.h"

namespace {

// Drives the ledger's book frame through its actions and checks both the dataset on screen and the
// stored ORVEK rows. The fixture opens a new frame per test and keeps the global format settings
// to put back afterwards. Dialogs are answered by watchers that must be in place before the action
// runs, because the action comes back only when its dialogs are closed. What a handler sees is
// copied into locals of the test and compared after the action. The filter line function is tested
// alone, and the deletions run in a derived fixture.
class BookTest : public LedgerTest {
 protected:
  void SetUp() override {
    LedgerTest::SetUp();
    // The settings are global, so they are saved before the comma is set. The tests type amounts
    // such as 1234,56 and need that separator.
    saved = FormatSettings;
    FormatSettings.DecimalSeparator = ',';
    frame = std::make_unique<TORVEKFrame>(nullptr);
    frame->OpenSection();
  }
  // Undoes SetUp in reverse order. The delete reaches only entries added by a test, numbered from
  // 10000. Changes to lower-numbered entries are not undone by it, so a test that alters those has
  // to restore them itself.
  void TearDown() override {
    frame->CloseSection();
    frame.reset();
    Execute("delete from ORVEK where NMR >= 10000");
    FormatSettings = saved;
    LedgerTest::TearDown();
  }

  TpTRMDataSet* Book() const { return frame->DataSet(); }
  // A failed ASSERT here returns from the helper only; the calling test goes on with the cursor
  // wherever it was.
  void GoTo(Integer nmr) const { ASSERT_TRUE(Book()->Locate("NMR", nmr, {})); }
  AnsiString Field(const char* name) const { return Book()->FieldByName(name)->AsString(); }
  // The keys of the rows the book shows, separators as 0.
  std::vector<Integer> Keys() const {
    std::vector<Integer> keys;
    // The walk moves the dataset's own cursor, so the bookmark puts it back; callers can compare
    // keys without losing the current row.
    const TBookmark here = Book()->GetBookmark();
    for (Book()->First(); !Book()->Eof(); Book()->Next())
      keys.push_back(Field("DELIT") == "*" ? 0 : Book()->FieldByName("NMR")->AsInteger());
    Book()->GotoBookmark(here);
    return keys;
  }

  // Runs the filter card, sets it up by act and applies it.
  void RunFilter(std::function<void(TORVEK_flt*)> act) {
    ModalWatcher<TORVEK_flt> filter([&](TORVEK_flt* f) {
      act(f);
      f->aSave->Execute();
    });
    frame->aFlt->Execute();
    // Shows that the filter card really came up; otherwise act would never have run and later
    // checks would be about the old filter.
    ASSERT_EQ(filter.Count(), 1);
  }

  TFormatSettings saved;
  std::unique_ptr<TORVEKFrame> frame;
};

TEST_F(BookTest, NewIncomeWalksThroughThePickersAndSavesTheCard) {
  AnsiString caption;
  // Row 0 is income and row 1 expense: this choice gives the caption "Доход" and OPER 'd' below.
  ModalWatcher<TOper_fm> picker([](TOper_fm* p) {
    p->g->SetRow(0);
    p->aEntExecute(nullptr);
  });
  ModalWatcher<TS_KLIEN_fm> clients([](TS_KLIEN_fm* list) {
    // An income entry is offered the clients of income.
    EXPECT_FALSE(list->DataSet()->Locate("KLIEN", "БЕТА"_a, {}));
    ASSERT_TRUE(list->DataSet()->Locate("KLIEN", "ЁЛКА"_a, {}));
    list->aEntExecute(nullptr);
  });
  ModalWatcher<TS_OPERA_fm> operations([](TS_OPERA_fm* list) {
    ASSERT_TRUE(list->DataSet()->Locate("OPERA", "ПРОДАЖА"_a, {}));
    list->aEntExecute(nullptr);
  });
  ModalWatcher<TORVEK_bk> card(
      [&](TORVEK_bk* c) {
        caption = c->Caption();
        // No quarter flag: the new entry is dated 05.03.2024 and has KV 1, which agree.
        EXPECT_EQ(c->lKV->Caption(), "");
        EXPECT_EQ(c->eKLIEN->Text(), "ЁЛКА"_a);
        c->eDOKU->SetText("77/Б"_a);
        c->eSUMMA->SetText("1234,56");
        c->eOSNOV->SetText("Договор № 5"_a);
        c->aSave->Execute();
        EXPECT_EQ(c->ModalResult(), mrOk);
        // The pickers come up when the card is activated; the walk ends on the
        // document number.
      },
      [](TORVEK_bk* c) { return c->ActiveControl() == c->eDOKU; });
  frame->aIns->Execute();

  EXPECT_EQ(caption, " Доход"_a);
  EXPECT_EQ(clients.Count(), 1);
  EXPECT_EQ(operations.Count(), 1);
  // Typed text and stored value differ in form: 1234,56 goes in with a comma and is compared as
  // 1234.56. The date was not typed; it is the work date.
  EXPECT_EQ(Count("ORVEK",
                  "NMR >= 10000 and GOD_NMR = 1002 and KV = '1' and OPER = 'd' and "
                  "KLIEN = 'ЁЛКА' and OPERA = 'ПРОДАЖА' and DATA = '2024-03-05' and "
                  "DOKU = '77/Б' and SUMMA = 1234.56 and OSNOV = 'Договор № 5' and "
                  "STS = 0"_a),
            1);
  // The book comes back on the new entry.
  EXPECT_EQ(Field("DOKU"), "77/Б"_a);
  EXPECT_TRUE(frame->aIns->Enabled());
}

TEST_F(BookTest, EscInTheClientPickerLeavesNoEntry) {
  // Lives through both attempts, so its count tells them apart: 1 after the first, and still 1
  // after the second shows that the client list was not opened again.
  ModalWatcher<TS_KLIEN_fm> clients([](TS_KLIEN_fm* list) { list->aEscExecute(nullptr); });
  {
    // Scoped to the first attempt so that only the closer below answers the second picker.
    ModalWatcher<TOper_fm> picker([](TOper_fm* p) {
      p->g->SetRow(1);
      p->aEntExecute(nullptr);
    });
    frame->aIns->Execute();
  }
  EXPECT_EQ(clients.Count(), 1);
  EXPECT_EQ(Count("ORVEK", "NMR >= 10000"), 0);
  // Browse state means that no half-made insert is left pending in the dataset.
  EXPECT_EQ(Book()->State(), dsBrowse);

  // Esc in the income/expense picker creates nothing and asks nothing more.
  ModalWatcher<TOper_fm> closer([](TOper_fm* p) { p->aEscExecute(nullptr); });
  frame->aIns->Execute();
  EXPECT_EQ(clients.Count(), 1);
}

TEST_F(BookTest, CardShowsItsMarkersAndRefusesAnEntryWithoutDate) {
  GoTo(2005);
  std::vector<AnsiString> lines;
  ModalWatcher<TORVEK_bk> card([&](TORVEK_bk* c) {
    EXPECT_EQ(c->Caption(), " Расход"_a);
    EXPECT_EQ(c->lNU->Caption(), "[*]");
    EXPECT_EQ(c->lKV->Caption(), "");
    c->cNU->SetValue("");
    EXPECT_EQ(c->lNU->Caption(), "");
    // The flag compares the date with both year and quarter. The entry starts at 31.05.2024
    // without a flag; 31.05.2023 has the right quarter but the wrong year, 01.07.2024 the right
    // year but the third quarter, and an empty date matches neither.
    c->dDATA->SetValue(VarFromDateTime(EncodeDate(2023, 5, 31)));
    EXPECT_EQ(c->lKV->Caption(), "[#]");
    c->dDATA->SetValue(VarFromDateTime(EncodeDate(2024, 7, 1)));
    EXPECT_EQ(c->lKV->Caption(), "[#]");
    c->dDATA->SetValue(Null());
    EXPECT_EQ(c->lKV->Caption(), "[#]");
    DialogSayer sayer;
    c->aSave->Execute();
    lines = sayer.Lines;
    EXPECT_EQ(c->ModalResult(), mrNone);
    // The refused save leaves the card open, so it has to be cancelled for aOpe to return.
    c->aCancel->Execute();
  });
  frame->aOpe->Execute();
  EXPECT_EQ(lines, std::vector<AnsiString>{"Документ от \"  .  .  \" ?"_a});
  // The mark was cleared in the card, yet the table still has it: cancelling drops the edits made
  // before the refused save too.
  EXPECT_EQ(Value("select NU from ORVEK where NMR = 2005"), "*");
  EXPECT_EQ(Value("select DATA from ORVEK where NMR = 2005"), "31.05.2024");
}

TEST_F(BookTest, SeparatorRowsIgnoreEveryRowAction) {
  ASSERT_TRUE(Book()->Locate("DELIT", "*", {}));
  ASSERT_TRUE(frame->IsSeparatorRow());
  TFont font;
  TColor background = clWindow;
  frame->gGetCellParams(nullptr, &font, background);
  EXPECT_EQ(font.Color(), clBlue);

  // These would close any dialog that came up, so a wrongly acting row shows as a count above 0
  // instead of a test stuck in a modal form.
  ModalWatcher<TORVEK_bk> card([](TORVEK_bk* c) { c->aCancel->Execute(); });
  ModalWatcher<TQZDlgForm> dialogs([](TQZDlgForm* d) { d->aNoExecute(nullptr); });
  const std::vector<Integer> before = Keys();
  for (TAction* action :
       {frame->aEnt, frame->aOpe, frame->aDel, frame->aTab, frame->aUp, frame->aDown, frame->aCpy})
    action->Execute();
  EXPECT_EQ(card.Count(), 0);
  EXPECT_EQ(dialogs.Count(), 0);
  EXPECT_EQ(Keys(), before);
  EXPECT_EQ(Field("DELIT"), "*");
}

TEST_F(BookTest, TabTogglesTheMarkAndMovesStayWithinADate) {
  GoTo(2001);
  frame->aTab->Execute();
  EXPECT_EQ(Value("select STS from ORVEK where NMR = 2001"), "1");
  frame->aTab->Execute();
  EXPECT_EQ(Value("select STS from ORVEK where NMR = 2001"), "0");

  // The first entry of the year: nothing above it.
  frame->aUp->Execute();
  EXPECT_EQ(Book()->FieldByName("NMR")->AsInteger(), 2001);
  // 2003 is dated apart from 2002 above it.
  GoTo(2003);
  frame->aUp->Execute();
  EXPECT_EQ(Book()->FieldByName("NMR")->AsInteger(), 2003);

  // 2002 shares 15.01.2024 with 2001: the two change places.
  GoTo(2002);
  frame->aUp->Execute();
  EXPECT_EQ(Field("DOKU"), "2");
  EXPECT_EQ(Book()->RecNo(), 1);
  Book()->Next();
  EXPECT_EQ(Field("DOKU"), "1");
  Book()->Prior();
  // The cursor followed document 2 up to row 1, so this moves the same entry down again and gives
  // the fixture its old order back.
  frame->aDown->Execute();
  EXPECT_EQ(Book()->RecNo(), 2);
  // Reopening reads the rows afresh and starts at the first, so document 1 there proves the order
  // is stored and not just shown.
  Book()->Close();
  Book()->Open();
  EXPECT_EQ(Field("DOKU"), "1");
}

TEST_F(BookTest, CopyKeepsTheDocumentAndTakesTheWorkDate) {
  GoTo(2007);
  ModalWatcher<TQZDlgForm> yes([](TQZDlgForm* d) { d->aYesExecute(nullptr); });
  ModalWatcher<TORVEK_bk> card([](TORVEK_bk* c) { c->aSave->Execute(); });
  frame->aCpy->Execute();
  EXPECT_EQ(card.Count(), 1);
  // The bound on NMR keeps the source entry 2007 out of the count. KV is 1 because it goes with
  // the March work date.
  EXPECT_EQ(Count("ORVEK",
                  "NMR >= 10000 and OPER = 'k' and KLIEN = 'БЕТА' and "
                  "OPERA = 'ЗАКУПКА' and DOKU = '7' and SUMMA = 12000 and "
                  "OSNOV = 'Счёт на оплату' and NU = '' and DATA = '2024-03-05' and "
                  "KV = '1' and STS = 0"_a),
            1);
}

TEST_F(BookTest, FilterLineAndTotalsFollowTheFilter) {
  RunFilter([](TORVEK_flt* f) {
    f->dDF->SetValue(VarFromDateTime(EncodeDate(2024, 4, 1)));
    f->dDT->SetValue(VarFromDateTime(EncodeDate(2024, 6, 30)));
  });
  // Empty client, operation and mark still leave their commas, hence three in a row after the
  // dates.
  EXPECT_EQ(frame->lFlt->Caption(), " [ 01.04.24-30.06.24,,, ]");
  EXPECT_EQ(Keys(), (std::vector<Integer>{2004, 2005}));

  // Before April: 2500 + 10000 + 2500,25 - 4000,50; April to June: 20000
  // income and 7000 expense.
  struct TTotals {
    // SLD is the balance before the period, SUM_D the income, SUM_K the expense, OBR their
    // difference and ITG the end balance: 10999,75 + 20000 - 7000 = 23999,75.
    double SLD, SUM_D, SUM_K, OBR, ITG;
    bool obrShown, endsShown;
  } seen{};
  // Shared by both totals runs; it copies the values while the form is open and then closes it.
  auto readTotals = [&](TORVEK_sum* s) {
    seen = TTotals{static_cast<double>(s->eSLD->Value()),
                   static_cast<double>(s->eSUM_D->Value()),
                   static_cast<double>(s->eSUM_K->Value()),
                   static_cast<double>(s->eOBR->Value()),
                   static_cast<double>(s->eITG->Value()),
                   s->eOBR->Visible(),
                   s->eITG->Visible()};
    s->aCancel->Execute();
  };
  {
    ModalWatcher<TORVEK_sum> totals(readTotals);
    frame->aSum->Execute();
  }
  EXPECT_DOUBLE_EQ(seen.SLD, 10999.75);
  EXPECT_DOUBLE_EQ(seen.SUM_D, 20000);
  EXPECT_DOUBLE_EQ(seen.SUM_K, 7000);
  EXPECT_DOUBLE_EQ(seen.OBR, 13000);
  EXPECT_DOUBLE_EQ(seen.ITG, 23999.75);
  EXPECT_TRUE(seen.endsShown);
  EXPECT_EQ(FormatSettings.DecimalSeparator, ',');

  // A client and the marked entries only: balances hidden; the line keeps
  // every separator.
  RunFilter([](TORVEK_flt* f) {
    // The card keeps its values between runs: only the first date is cleared here, and 30.06.24
    // still bounds the result.
    f->dDF->SetValue(Null());
    f->eKLIEN->PickedValue = "БЕТА"_a;
    // "0" picks entries without the mark, which the line spells "без метки".
    f->cSTS->SetValue("0");
  });
  EXPECT_EQ(frame->lFlt->Caption(), " [ -30.06.24,БЕТА,,без метки ]"_a);
  EXPECT_EQ(Keys(), (std::vector<Integer>{2005}));
  {
    ModalWatcher<TORVEK_sum> totals(readTotals);
    frame->aSum->Execute();
  }
  EXPECT_FALSE(seen.endsShown);
  EXPECT_DOUBLE_EQ(seen.SUM_K, 7000);
  // Only the expense 2005 is left, and the difference appears as 7000, without a minus sign.
  EXPECT_DOUBLE_EQ(seen.OBR, 7000);

  // Emptied, the filter clears the line.
  RunFilter([](TORVEK_flt* f) {
    f->dDT->SetValue(Null());
    f->eKLIEN->PickedValue = Null();
    f->cSTS->SetValue("");
  });
  EXPECT_EQ(frame->lFlt->Caption(), "");
  // Nine entries and three separator rows.
  EXPECT_EQ(Keys().size(), 12u);
}

TEST(BookFilterLineTest, KeepsEverySeparator) {
  const Variant date = VarFromDateTime(EncodeDate(2024, 3, 31));
  EXPECT_EQ(BookFilterLine(Null(), date, "АЛЬФА"_a, Null(), Null()), " [ -31.03.24,АЛЬФА,, ]"_a);
  EXPECT_EQ(BookFilterLine(date, date, Null(), Null(), 1), " [ 31.03.24-31.03.24,,,с меткой ]"_a);
  // With nothing set the result is an empty string, not brackets around bare commas.
  EXPECT_EQ(BookFilterLine(Null(), Null(), Null(), Null(), Null()), "");
}

// A separate ledger: deleting many entries at once.
class BookDeleteTest : public BookTest {};

TEST_F(BookDeleteTest, DeletingTheSelectionKeepsSeparatorsAndRefusesOneWithForbidden) {
  RunFilter([](TORVEK_flt* f) { f->eKLIEN->PickedValue = "ЁЛКА"_a; });
  ASSERT_EQ(Keys(), (std::vector<Integer>{2003, 0, 2008}));
  frame->aAll->Execute();
  // The separator between the two entries is counted in the selection; only the delete passes over
  // it.
  ASSERT_EQ(frame->Selected->Count(), 3);
  // The grid shows the rows as its own selection.
  EXPECT_EQ(frame->g->Selection()->SelectionType(), gstRecordBookmarks);
  std::vector<AnsiString> lines;
  {
    ModalWatcher<TQZDlgForm> yes([&](TQZDlgForm* d) {
      lines.push_back(d->Text2);
      d->aYesExecute(nullptr);
    });
    frame->aDel->Execute();
  }
  // One question covers the whole selection; there is none per row.
  EXPECT_EQ(lines, std::vector<AnsiString>{"Удалить \"выделенные\""_a});
  EXPECT_EQ(Count("ORVEK", "KLIEN = 'ЁЛКА' and GOD_NMR = 1002"_a), 0);
  // Nine entries less 2003 and 2008.
  EXPECT_EQ(Count("ORVEK", "GOD_NMR = 1002"), 7);
}

// Rows picked in the grid with Ctrl and the mouse are the rows the delete
// takes.
TEST_F(BookDeleteTest, RowsCtrlClickedInTheGridAreTheOnesDeleted) {
  TForm host(nullptr);
  host.SetBounds(0, 0, 900, 700);
  frame->SetParent(&host);
  frame->SetAlign(alClient);
  host.Show();
  // The clicks below need a real window with its layout done, so pending messages are handled
  // before any cell is measured.
  Application->ProcessMessages();
  TDBGridXo* g = frame->g;
  // Counted at run time, so the final check does not depend on how many entries the ledger holds
  // at the start.
  const Integer before = Count("ORVEK", "GOD_NMR = 1002");
  // The entries picked; a separator row picked with them stays.
  std::vector<Integer> picked;
  for (Integer screenRow : {1, 2, 3}) {
    // Screen rows count from 1 while the offset is already the first data row, hence the - 1: row
    // 1 is the offset itself.
    const TRect cell = g->CellRect(1, g->GetTopDataOffset() + screenRow - 1);
    SystemClientClick(g->Handle(), (cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2,
                      MK_CONTROL);
    // Lets the grid handle the click first, so that the dataset stands on the clicked row when its
    // key is read.
    Application->ProcessMessages();
    if (Field("DELIT") != "*")
      picked.push_back(Book()->FieldByName("NMR")->AsInteger());
  }
  ASSERT_EQ(frame->Selected->Count(), 3);
  // Keeps the loop over picked from passing on nothing; at most one of the three rows may be a
  // separator.
  ASSERT_GE(picked.size(), 2u);
  std::vector<AnsiString> lines;
  {
    DialogSayer sayer;
    frame->aDel->Execute();
    lines = sayer.Lines;
  }
  EXPECT_EQ(lines, std::vector<AnsiString>{"Удалить \"выделенные\""_a});
  for (Integer nmr : picked)
    EXPECT_EQ(Count("ORVEK", "NMR = " + IntToStr(nmr)), 0) << nmr;
  EXPECT_EQ(Count("ORVEK", "GOD_NMR = 1002"), before - static_cast<Integer>(picked.size()));
  // The frame outlives host, which goes at the end of this test, while the frame is released in
  // TearDown; it must be detached first.
  frame->SetParent(nullptr);
}

}  // namespace
