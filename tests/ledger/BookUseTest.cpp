// The book section worked as the bookkeeper works it in the program's main
// window: every action from its key or the mouse, the pickers, the card and
// the questions answered by keys, each cancelled and done a second time.
#include "app/QZDlg.h"
#include "ledger/ORVEK_bk.h"
#include "ledger/ORVEK_flt.h"
#include "ledger/Oper_fm.h"
#include "ledger/ReferenceBooks.h"
#include "platform/runtime/CodePages.h"
#include "tests/ledger/LedgerFixture.h"
#include "tests/ledger/MainWindowFixture.h"
#include "tests/support/XWindows.h"

namespace {

class BookUseTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    ChooseByKeys(mtBook);
    ASSERT_TRUE(Book()->Visible() && Book()->g->Focused()) << "the book did not open";
  }
  TpTRMDataSet* Rows() const { return Book()->DataSet(); }
  void GoTo(Integer nmr) const { ASSERT_TRUE(Rows()->Locate("NMR", nmr, {})); }
  Integer Current() const { return Rows()->FieldByName("NMR")->AsInteger(); }
  // The middle of the grid's cell of the field on the current row.
  TRect CurrentCell(const char* field) const {
    TDBGridXo* g = Book()->g;
    return g->CellRect(g->DataToRawColumn(g->FindFieldColumn(field)->Index()), g->Row());
  }
  // An entry of the fourth quarter of 2024 for the client "АЛЬФА", written
  // straight into the table (oper "d" income, "k" expense).
  static void AddEntry(int nmr, const char* oper, const char* date, const char* amount) {
    Sql(Utf8ToAnsi(
        "insert into ORVEK (NMR, GOD_NMR, KV, OPER, KLIEN, OPERA, DATA, DOKU, SUMMA, OSNOV, NU, "
        "STS) values (" +
        std::to_string(nmr) + ", 1002, '4', '" + oper + "', 'АЛЬФА', 'ПРОДАЖА', '" + date + "', '" +
        std::to_string(nmr) + "', " + amount + ", '', '', 0)"));
  }
  // The book filtered from the given first date: Alt+F, the date typed,
  // Ctrl+Enter.
  static void FilterFrom(const char* firstDate) {
    ModalWatcher<TORVEK_flt> filter(
        [firstDate](TORVEK_flt*) {
          UserKey(Qt::Key_Home);
          UserType(firstDate);
          UserKey(Qt::Key_Return, Qt::ControlModifier);
        },
        [](TORVEK_flt* f) { return f->dDF->Focused(); });
    UserKey(Qt::Key_F, Qt::AltModifier);
    ASSERT_EQ(filter.Count(), 1);
  }
};

// What the window manager is told and offers on the form's window, once it
// manages it.
struct TFrameOffer {
  std::vector<quint32> Hints;
  QStringList Actions;
};

TFrameOffer FrameOffer(TCustomForm* form) {
  QWindow* window = SystemWindowOf(form->Handle());
  TFrameOffer offer;
  EXPECT_TRUE(WaitUntil("the window manager's actions on the window", [&] {
    offer.Actions = XAllowedActions(window);
    return offer.Actions.contains("_NET_WM_ACTION_CLOSE");
  }));
  offer.Hints = XMotifHints(window);
  return offer;
}

}  // namespace

// The kind picker (Insert) and the question (Delete) have a dialog's frame:
// the window manager is asked for a title but for no minimise or maximise
// button or function, and offers no maximising.
TEST_F(BookUseTest, ThePickerAndTheQuestionAreNeitherMinimisedNorMaximised) {
  GoTo(2004);
  TFrameOffer picker, question;
  ModalWatcher<TOper_fm> kind([&](TOper_fm* p) {
    picker = FrameOffer(p);
    UserKey(Qt::Key_Escape);
  });
  UserKey(Qt::Key_Insert);
  ASSERT_EQ(kind.Count(), 1);
  ModalWatcher<TQZDlgForm> no([&](TQZDlgForm* d) {
    question = FrameOffer(d);
    UserKey(Qt::Key_Return);
  });
  UserKey(Qt::Key_Delete);
  ASSERT_EQ(no.Count(), 1);
  EXPECT_EQ(Count("ORVEK", "NMR = 2004"), 1);
  for (const TFrameOffer& offer : {picker, question}) {
    EXPECT_TRUE(offer.Actions.contains("_NET_WM_ACTION_MOVE"));
    EXPECT_FALSE(offer.Actions.contains("_NET_WM_ACTION_MAXIMIZE_HORZ"));
    EXPECT_FALSE(offer.Actions.contains("_NET_WM_ACTION_MAXIMIZE_VERT"));
    ASSERT_GE(offer.Hints.size(), 3u);
    const quint32 given = offer.Hints[0], functions = offer.Hints[1], decorations = offer.Hints[2];
    ASSERT_EQ(given & (kMotifFunctionsGiven | kMotifDecorationsGiven),
              kMotifFunctionsGiven | kMotifDecorationsGiven);
    EXPECT_EQ(functions & (kMotifAll | kMotifMinimizeFunction | kMotifMaximizeFunction), 0u)
        << std::hex << functions;
    EXPECT_EQ(decorations & (kMotifAll | kMotifMinimizeDecoration | kMotifMaximizeDecoration), 0u)
        << std::hex << decorations;
    EXPECT_NE(decorations & kMotifTitleDecoration, 0u);
  }
}

// Insert, Down to "Расход", Enter; Enter in the client and operation lists;
// the document, amount and basis typed; Ctrl+Enter saves.
TEST_F(BookUseTest, NewExpenseTypedIntoTheCardAndSavedWithCtrlEnter) {
  ModalWatcher<TOper_fm> kind([](TOper_fm*) {
    UserKey(Qt::Key_Down);
    UserKey(Qt::Key_Return);
  });
  ModalWatcher<TS_KLIEN_fm> clients([](TS_KLIEN_fm* list) {
    ASSERT_TRUE(list->DataSet()->Locate("KLIEN", "БЕТА"_a, {}));
    UserKey(Qt::Key_Return);
  });
  ModalWatcher<TS_OPERA_fm> operations([](TS_OPERA_fm* list) {
    ASSERT_TRUE(list->DataSet()->Locate("OPERA", "АРЕНДА"_a, {}));
    UserKey(Qt::Key_Return);
  });
  ModalWatcher<TORVEK_bk> card(
      [](TORVEK_bk* c) {
        EXPECT_EQ(c->Caption(), " Расход"_a);
        UserType("12/Я"_a);
        UserKey(Qt::Key_Tab);
        ASSERT_TRUE(c->dDATA->Focused());
        UserKey(Qt::Key_Tab);
        ASSERT_TRUE(c->eSUMMA->Focused());
        UserType("-1234,5");
        UserKey(Qt::Key_Tab);
        ASSERT_TRUE(c->eOSNOV->Focused());
        UserType("Аренда за март, склад № 2"_a);
        UserKey(Qt::Key_Return, Qt::ControlModifier);
      },
      [](TORVEK_bk* c) { return c->eDOKU->Focused(); });
  UserKey(Qt::Key_Insert);
  ASSERT_EQ(card.Count(), 1);
  EXPECT_EQ(
      Count("ORVEK",
            "GOD_NMR = 1002 and KV = '1' and OPER = 'k' and KLIEN = 'БЕТА' and "
            "OPERA = 'АРЕНДА' and DATA = '2024-03-05' and DOKU = '12/Я' and "
            "SUMMA = -1234.5 and OSNOV = 'Аренда за март, склад № 2' and NU = '' and STS = 0"_a),
      1);
  EXPECT_EQ(Rows()->FieldByName("DOKU")->AsString(), "12/Я"_a);
  EXPECT_TRUE(Book()->g->Focused());
  EXPECT_TRUE(Book()->aIns->Enabled());
}

// Backspace opens the entry; a change typed and left with Esc is not kept;
// the second opening saves a change, and the third keeps it.
TEST_F(BookUseTest, SecondEditOfAnEntryAfterAnEscapedOne) {
  GoTo(2004);
  struct TRound {
    const char* Amount;
    int CloseKey;
    Qt::KeyboardModifiers Modifiers;
    const char* Stored;
  };
  const TRound rounds[] = {{"111", Qt::Key_Escape, Qt::NoModifier, "20000"},
                           {"222,22", Qt::Key_Return, Qt::ControlModifier, "222,22"},
                           {"333", Qt::Key_Return, Qt::ControlModifier, "333"}};
  for (const TRound& r : rounds) {
    if (HasFailure())
      break;  // the rounds after a failure meet only cancelled forms
    SCOPED_TRACE(r.Amount);
    ModalWatcher<TORVEK_bk> card([&](TORVEK_bk* c) {
      EXPECT_EQ(c->Caption(), " Доход"_a);
      TabTo(c->eSUMMA);
      UserKey(Qt::Key_A, Qt::ControlModifier);
      UserType(r.Amount);
      UserKey(r.CloseKey, r.Modifiers);
    });
    UserKey(Qt::Key_Backspace);
    ASSERT_EQ(card.Count(), 1);
    EXPECT_EQ(Value("select SUMMA from ORVEK where NMR = 2004"), r.Stored);
    EXPECT_EQ(Current(), 2004);
    EXPECT_TRUE(Book()->g->Focused());
  }
}

// Delete asks on "Нет": Enter keeps the entry; a second time Left and Enter
// delete it.
TEST_F(BookUseTest, DeleteAnsweredNoThenYesByKeys) {
  GoTo(2004);
  {
    KeyAnswers no({false});
    UserKey(Qt::Key_Delete);
    EXPECT_EQ(no.Lines, std::vector<AnsiString>{"Удалить"_a});
  }
  EXPECT_EQ(Count("ORVEK", "NMR = 2004"), 1);
  EXPECT_EQ(Current(), 2004);
  {
    KeyAnswers yes({true});
    UserKey(Qt::Key_Delete);
    EXPECT_EQ(yes.Lines, std::vector<AnsiString>{"Удалить"_a});
  }
  EXPECT_EQ(Count("ORVEK", "NMR = 2004"), 0);
  EXPECT_EQ(Count("ORVEK", "GOD_NMR = 1002"), 8);
  EXPECT_TRUE(Book()->aDel->Enabled());
}

// Ctrl+A and Delete ask for the selected entries and leave the separators.
TEST_F(BookUseTest, SelectAllAndDeleteAsksForTheSelectionAndKeepsTheSeparators) {
  const Integer separators = Count("ORVEK_SEL(1002, null, null, null, null, null)", "DELIT = '*'");
  ASSERT_GT(separators, 0);
  UserKey(Qt::Key_A, Qt::ControlModifier);
  {
    KeyAnswers yes({true});
    UserKey(Qt::Key_Delete);
    EXPECT_EQ(yes.Lines, std::vector<AnsiString>{"Удалить \"выделенные\""_a});
  }
  EXPECT_EQ(Count("ORVEK", "GOD_NMR = 1002"), 0);
  EXPECT_EQ(Count("ORVEK", "GOD_NMR = 1001"), 4);
  EXPECT_EQ(Rows()->RecordCount(), separators);
}

// Tab twice gives the mark back; a click on the mark's cell toggles it once.
TEST_F(BookUseTest, TabAndAClickOnTheMarkCellToggleTheMark) {
  GoTo(2003);
  UserKey(Qt::Key_Tab);
  EXPECT_EQ(Value("select STS from ORVEK where NMR = 2003"), "1");
  UserKey(Qt::Key_Tab);
  EXPECT_EQ(Value("select STS from ORVEK where NMR = 2003"), "0");
  const TRect cell = CurrentCell("STS_G");
  UserClick(Book()->g, (cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
  EXPECT_EQ(Value("select STS from ORVEK where NMR = 2003"), "1");
  EXPECT_EQ(Current(), 2003);
}

// Ctrl+Up moves the second entry of a date above the first and the cursor
// follows it; on the first entry of a date nothing moves; Ctrl+Down brings
// it back.
TEST_F(BookUseTest, CtrlArrowsMoveAnEntryWithinItsDate) {
  GoTo(2003);
  UserKey(Qt::Key_Up, Qt::ControlModifier);
  EXPECT_EQ(Current(), 2003);
  GoTo(2002);
  UserKey(Qt::Key_Up, Qt::ControlModifier);
  EXPECT_EQ(Rows()->FieldByName("DOKU")->AsString(), "2");
  EXPECT_EQ(Rows()->RecNo(), 1);
  UserKey(Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(Rows()->FieldByName("DOKU")->AsString(), "2");
  EXPECT_EQ(Rows()->RecNo(), 2);
  Rows()->First();
  EXPECT_EQ(Rows()->FieldByName("DOKU")->AsString(), "1");
}

// Alt+C asks; Enter on "Нет" copies nothing; Left, Enter and Ctrl+Enter in
// the card add the copy dated on the work date.
TEST_F(BookUseTest, CopyByAltCAnsweredNoThenYes) {
  GoTo(2005);
  ModalWatcher<TORVEK_bk> card([](TORVEK_bk*) { UserKey(Qt::Key_Return, Qt::ControlModifier); });
  {
    KeyAnswers no({false});
    UserKey(Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(no.Lines, std::vector<AnsiString>{"Копировать"_a});
  }
  EXPECT_EQ(card.Count(), 0);
  {
    KeyAnswers yes({true});
    UserKey(Qt::Key_C, Qt::AltModifier);
  }
  EXPECT_EQ(card.Count(), 1);
  EXPECT_EQ(Count("ORVEK",
                  "NMR <> 2005 and OPER = 'k' and KLIEN = 'БЕТА' and OPERA = 'АРЕНДА' and "
                  "DOKU = '5' and SUMMA = 7000 and OSNOV = 'Аренда за май' and NU = '*' and "
                  "DATA = '2024-03-05' and KV = '1' and STS = 0"_a),
            1);
}

// Right shows the second page (the whole basis and the quarter), a second
// Right stays there, Left goes back and a second Left stays on the first.
TEST_F(BookUseTest, ArrowKeysTurnTheColumnPages) {
  TDBGridXo* g = Book()->g;
  auto shown = [g](const char* field) { return g->FindFieldColumn(field)->Visible(); };
  ASSERT_TRUE(shown("KLIEN_G"));
  for (int round = 0; round < 2; ++round) {
    UserKey(Qt::Key_Right);
    EXPECT_FALSE(shown("KLIEN_G"));
    EXPECT_TRUE(shown("KV_G"));
    EXPECT_TRUE(shown("DOK_G"));
  }
  for (int round = 0; round < 2; ++round) {
    UserKey(Qt::Key_Left);
    EXPECT_TRUE(shown("KLIEN_G"));
    EXPECT_FALSE(shown("KV_G"));
  }
}

// In the card: Insert on the client opens its list, Esc there keeps the
// client and a second Insert picks another; Delete leaves the tax base and
// a typed letter chooses it; an erased date is refused on Ctrl+Enter and
// flags the quarter; a typed date and quarter that agree clear the flag.
TEST_F(BookUseTest, CardPicksMarksAndRefusesAnErasedDateByKeys) {
  GoTo(2001);
  Integer listed = 0;
  ModalWatcher<TS_KLIEN_fm> clients([&](TS_KLIEN_fm* list) {
    if (++listed == 1) {
      UserKey(Qt::Key_Escape);
      return;
    }
    ASSERT_TRUE(list->DataSet()->Locate("KLIEN", "ЁЛКА"_a, {}));
    UserKey(Qt::Key_Return);
  });
  std::vector<AnsiString> lines;
  ModalWatcher<TORVEK_bk> card([&](TORVEK_bk* c) {
    TabTo(c->eKLIEN);
    UserKey(Qt::Key_Insert);
    EXPECT_EQ(c->eKLIEN->Text(), "АЛЬФА"_a);
    UserKey(Qt::Key_Insert);
    EXPECT_EQ(c->eKLIEN->Text(), "ЁЛКА"_a);

    TabTo(c->cNU);
    UserKey(Qt::Key_Delete);
    EXPECT_EQ(c->cNU->Text(), "учитывать"_a);
    UserType("н"_a);
    EXPECT_EQ(c->cNU->Text(), "не учитывать"_a);
    EXPECT_EQ(c->lNU->Caption(), "[*]");

    TabTo(c->dDATA);
    UserKey(Qt::Key_End);
    for (int i = 0; i < 10; ++i)
      UserKey(Qt::Key_Backspace);
    EXPECT_EQ(c->lKV->Caption(), "[#]");
    {
      KeyAnswers answer({});
      UserKey(Qt::Key_Return, Qt::ControlModifier);
      lines = answer.Lines;
    }
    EXPECT_EQ(c->ModalResult(), mrNone);
    ASSERT_TRUE(c->dDATA->Focused());
    UserKey(Qt::Key_Home);
    UserType("20052024");
    EXPECT_EQ(c->lKV->Caption(), "[#]");
    TabTo(c->cKV);
    UserType("2");
    EXPECT_EQ(c->cKV->Text(), "2 квартал"_a);
    EXPECT_EQ(c->lKV->Caption(), "");
    UserKey(Qt::Key_Return, Qt::ControlModifier);
  });
  UserKey(Qt::Key_Backspace);
  ASSERT_EQ(card.Count(), 1);
  EXPECT_EQ(listed, 2);
  EXPECT_EQ(lines, std::vector<AnsiString>{"Документ от \"  .  .  \" ?"_a});
  EXPECT_EQ(Count("ORVEK",
                  "NMR = 2001 and KLIEN = 'ЁЛКА' and NU = '*' and KV = '2' and "
                  "DATA = '2024-05-20' and OPERA = 'ПРОДАЖА'"_a),
            1);
}

// A date selected whole, by Tab or by Ctrl+A, is cleared by Backspace as by
// Delete; Esc then leaves the card without a change.
TEST_F(BookUseTest, BackspaceClearsAWhollySelectedDate) {
  GoTo(2001);
  const Qt::Key selectKeys[] = {Qt::Key_Tab, Qt::Key_A};
  for (const Qt::Key select : selectKeys) {
    if (HasFailure())
      break;
    SCOPED_TRACE(select == Qt::Key_Tab ? "Tab" : "Ctrl+A");
    ModalWatcher<TORVEK_bk> card([&](TORVEK_bk* c) {
      TabTo(c->dDATA);
      if (select == Qt::Key_A)
        UserKey(Qt::Key_A, Qt::ControlModifier);
      ASSERT_EQ(c->dDATA->SelLength(), 10);
      UserKey(Qt::Key_Backspace);
      EXPECT_EQ(c->dDATA->EditText(), "  .  .    ");
      // The first Esc takes the date back, the second leaves the card.
      for (int i = 0; i < 2 && c->ModalResult() == mrNone; ++i)
        UserKey(Qt::Key_Escape);
    });
    UserKey(Qt::Key_Backspace);
    ASSERT_EQ(card.Count(), 1);
  }
  EXPECT_EQ(Count("ORVEK", "NMR = 2001 and DATA is not null"), 1);
}

// The database refuses the new entry (its client was deleted meanwhile):
// the card stays open with the error shown, Esc then leaves no entry, and
// the book goes on with its actions.
TEST_F(BookUseTest, ARefusedSaveKeepsTheCardOpenAndEscLeavesNoEntry) {
  Sql("insert into S_KLIEN (NMR, KLIEN, NAMEP, STS) values (9001, 'ЖУК', 'ООО Жук', '')"_a);
  ModalWatcher<TOper_fm> kind([](TOper_fm*) { UserKey(Qt::Key_Return); });
  ModalWatcher<TS_KLIEN_fm> clients([](TS_KLIEN_fm* list) {
    ASSERT_TRUE(list->DataSet()->Locate("KLIEN", "ЖУК"_a, {}));
    UserKey(Qt::Key_Return);
  });
  ModalWatcher<TS_OPERA_fm> operations([](TS_OPERA_fm*) { UserKey(Qt::Key_Return); });
  std::vector<AnsiString> shown;
  bool stayed = false;
  ModalWatcher<TORVEK_bk> card(
      [&](TORVEK_bk* c) {
        UserType("13");
        Sql("delete from S_KLIEN where NMR = 9001");
        {
          KeyAnswers close({});
          UserKey(Qt::Key_Return, Qt::ControlModifier);
          shown = close.Lines;
        }
        stayed = c->ModalResult() == mrNone && c->Visible();
        UserKey(Qt::Key_Escape);
      },
      [](TORVEK_bk* c) { return c->eDOKU->Focused(); });
  const Integer before = Count("ORVEK", "1 = 1");
  UserKey(Qt::Key_Insert);
  ASSERT_EQ(card.Count(), 1);
  EXPECT_TRUE(stayed);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].find("Запись не сохранена"_a), 0u) << AnsiToUtf8(shown[0]);
  EXPECT_EQ(Count("ORVEK", "1 = 1"), before);
  EXPECT_EQ(Rows()->State(), dsBrowse);
  EXPECT_TRUE(Book()->aIns->Enabled());
  EXPECT_TRUE(Book()->g->Focused());
}

// The card worked with the mouse: a click into the amount and into the
// basis gives each the keys typed next, a click on the period's item
// chooses it, and a click on "Сохранить" saves.
TEST_F(BookUseTest, CardFilledWithTheMouseAndSavedByItsButton) {
  GoTo(2005);
  ModalWatcher<TORVEK_bk> card([](TORVEK_bk* c) {
    UserClick(c->eSUMMA);
    ASSERT_TRUE(c->eSUMMA->Focused());
    UserKey(Qt::Key_A, Qt::ControlModifier);
    UserType("7500,25");
    UserClick(c->eOSNOV, 4, 4);
    ASSERT_TRUE(c->eOSNOV->Focused());
    UserKey(Qt::Key_End);
    UserType(" и июнь"_a);
    PickWithTheMouse(c->cKV, 1);
    EXPECT_EQ(c->lKV->Caption(), "");
    UserClick(c->bSave);
  });
  UserKey(Qt::Key_Backspace);
  ASSERT_EQ(card.Count(), 1);
  EXPECT_EQ(Count("ORVEK",
                  "NMR = 2005 and SUMMA = 7500.25 and OSNOV = 'Аренда за май и июнь' and "
                  "KV = '2'"_a),
            1);
}

// Alt+F, the first date typed, Ctrl+Enter; Alt+S shows the totals, Esc
// closes them. A zero end balance reached from amounts with cents is a black
// nought under the income (0,01 + 72999,73 - 72999,74 in doubles is a trace
// below zero).
TEST_F(BookUseTest, ZeroEndBalanceStaysOnTheIncomeSide) {
  struct {
    int nmr;
    const char *oper, *date, *amount;
  } rows[] = {{10001, "k", "2024-12-28", "0.02"},  // the balance before becomes 72999,73
              {10002, "d", "2024-12-30", "0.01"},
              {10003, "k", "2024-12-30", "72999.74"}};
  for (const auto& r : rows)
    AddEntry(r.nmr, r.oper, r.date, r.amount);
  FilterFrom("29.12.2024");
  if (HasFatalFailure())
    return;
  ASSERT_EQ(Book()->lFlt->Caption(), " [ 29.12.24-,,, ]");

  double start = -1, end = -1;
  bool onIncomeSide = false, red = true;
  ModalWatcher<TORVEK_sum> totals([&](TORVEK_sum* s) {
    start = static_cast<double>(s->eSLD->Value());
    end = static_cast<double>(s->eITG->Value());
    onIncomeSide = s->eITG->Left() == s->eSUM_D->Left();
    red = s->eITG->Font()->Color() == clRed;
    UserKey(Qt::Key_Escape);
  });
  UserKey(Qt::Key_S, Qt::AltModifier);
  ASSERT_EQ(totals.Count(), 1);
  EXPECT_DOUBLE_EQ(start, 72999.73);
  EXPECT_EQ(end, 0.0);
  EXPECT_TRUE(onIncomeSide);
  EXPECT_FALSE(red);
  EXPECT_TRUE(Book()->g->Focused());
}

// A balance below nought and an expense above the income move their amounts
// under "Расход" (Alt+S after the filter's date): the row captions stay in
// their column before the income.
TEST_F(BookUseTest, AmountsMovedUnderTheExpenseKeepTheirRowCaptions) {
  struct {
    int nmr;
    const char *date, *amount;
  } rows[] = {{10001, "2024-12-28", "100000"}, {10002, "2024-12-30", "50"}};
  for (const auto& r : rows)
    AddEntry(r.nmr, "k", r.date, r.amount);
  FilterFrom("29.12.2024");
  if (HasFatalFailure())
    return;

  ModalWatcher<TORVEK_sum> totals([&](TORVEK_sum* s) {
    const TQZCaption* column = s->eSUM_D->Caption();
    for (TQZNumberEditXo* moved : {s->eSLD, s->eOBR, s->eITG}) {
      const TQZCaption* caption = moved->Caption();
      SCOPED_TRACE(AnsiToUtf8(caption->Caption()));
      EXPECT_EQ(moved->Left(), s->eSUM_K->Left());
      EXPECT_TRUE(moved->Visible() && caption->Visible());
      EXPECT_EQ(caption->Left(), column->Left());
      EXPECT_EQ(caption->Width(), column->Width());
      EXPECT_EQ(caption->Top(), moved->Top());
    }
    UserKey(Qt::Key_Escape);
  });
  UserKey(Qt::Key_S, Qt::AltModifier);
  ASSERT_EQ(totals.Count(), 1);
}
