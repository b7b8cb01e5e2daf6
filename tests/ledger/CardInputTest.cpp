// The cards as the bookkeeper fills them, with clicks and keys as the window
// system delivers them: items picked from the combo boxes' lists by click and
// by keys, clicks into empty masked fields, Tab from field to field, and a
// date the calendar does not have.
#include <functional>

#include "app/QZCaption.h"
#include "ledger/ORVEKFrame.h"
#include "ledger/ORVEK_bk.h"
#include "ledger/ORVEK_flt.h"
#include "ledger/OSNMAFrame.h"
#include "ledger/OSNMA_bk.h"
#include "ledger/Oper_fm.h"
#include "ledger/ReferenceBooks.h"
#include "platform/runtime/CodePages.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/FormatSettings.h"
#include "tests/app/UserInput.h"
#include "tests/ledger/LedgerFixture.h"
#include "tests/platform/ui/CalendarPoint.h"

namespace {

void CollectCaptions(TWinControl* parent, std::vector<TQZCaption*>& captions) {
  for (Integer i = 0; i < parent->ControlCount(); ++i) {
    TControl* control = parent->Controls(i);
    if (auto* caption = dynamic_cast<TQZCaption*>(control))
      captions.push_back(caption);
    if (auto* window = dynamic_cast<TWinControl*>(control))
      CollectCaptions(window, captions);
  }
}

// Every caption of the card shows whole: its text, right-aligned before its
// editor, fits its box, and nothing painted over it (a window, or a control
// after it) covers the text.
void ExpectCaptionsShowWhole(TCustomForm* card) {
  std::vector<TQZCaption*> captions;
  CollectCaptions(card, captions);
  TBitmap measure(1, 1);
  for (TQZCaption* c : captions) {
    if (!c->Visible() || c->Caption().empty())
      continue;
    const std::string name = ToQString(c->Caption()).toStdString();
    measure.Canvas()->Font()->Assign(c->Font());
    const Integer width = measure.Canvas()->TextWidth(c->Caption());
    EXPECT_LE(width, c->Width()) << name;
    const TRect text = Rect(c->Left() + c->Width() - width, c->Top(), c->Left() + c->Width(),
                            c->Top() + c->Height());
    TWinControl* parent = c->Parent();
    bool after = false;
    for (Integer i = 0; i < parent->ControlCount(); ++i) {
      TControl* s = parent->Controls(i);
      if (s == c) {
        after = true;
        continue;
      }
      const bool above = after || dynamic_cast<TWinControl*>(s) != nullptr;
      if (above && s->Visible() && s->Left() < text.Right && text.Left < s->Left() + s->Width() &&
          s->Top() < text.Bottom && text.Top < s->Top() + s->Height())
        ADD_FAILURE() << name << " is covered by " << s->ClassName() << " " << s->Name();
    }
  }
}

class CardInputTest : public LedgerTest {
 protected:
  void SetUp() override {
    LedgerTest::SetUp();
    saved = FormatSettings;
    FormatSettings.DecimalSeparator = ',';
  }
  void TearDown() override {
    Execute("delete from OSNMA where NMR >= 10000");
    Execute("delete from ORVEK where NMR >= 10000");
    FormatSettings = saved;
    LedgerTest::TearDown();
  }
  TFormatSettings saved;
};

TEST_F(CardInputTest, NewAssetFilledWithMouseAndKeys) {
  TOSNMAFrame frame(nullptr);
  frame.OpenSection();
  ModalWatcher<TOSNMA_bk> card([](TOSNMA_bk* c) {
    ExpectCaptionsShowWhole(c);
    EXPECT_TRUE(c->ActiveControl() && c->pBlank->ContainsControl(c->ActiveControl()))
        << "a card opens on its fields, not on its buttons";
    EXPECT_EQ(c->cNU->Text(), "учитывать"_a);
    PickWithTheMouse(c->cNU, 1);
    EXPECT_EQ(c->cNU->Text(), "не учитывать"_a);
    EXPECT_EQ(c->lNU->Caption(), "[*]");

    // The calculation chosen by the keys stays when another field is
    // clicked, though choosing it recomputes the amounts.
    UserKey(Qt::Key_Tab);
    ASSERT_TRUE(c->cL_SUM->Focused());
    UserKey(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(c->cL_SUM->ListShown());
    UserKey(Qt::Key_Down);
    UserKey(Qt::Key_Return);
    EXPECT_FALSE(c->cL_SUM->ListShown());
    EXPECT_EQ(c->cL_SUM->Text(), "введено во время УСН"_a);
    UserClick(c->eNAMEP);
    EXPECT_TRUE(c->eNAMEP->Focused());
    EXPECT_EQ(c->cL_SUM->Text(), "введено во время УСН"_a);
    UserType("Станок"_a);
    UserKey(Qt::Key_Tab);
    EXPECT_TRUE(c->dDAT_O->Focused());

    // An empty date takes a click anywhere in it, and the typing from its
    // start.
    UserClick(c->dDAT_B);
    EXPECT_TRUE(c->dDAT_B->Focused());
    UserType("15012024");
    UserKey(Qt::Key_Tab);
    EXPECT_TRUE(c->eSTOIM->Focused());
    UserKey(Qt::Key_Return, Qt::ControlModifier);
  });
  frame.aIns->Execute();
  EXPECT_EQ(card.Count(), 1);
  EXPECT_EQ(Count("OSNMA",
                  "NMR >= 10000 and NU = '*' and L_SUM = 'u' and NAMEP = 'Станок' and "
                  "DAT_B = '2024-01-15'"_a),
            1);
  frame.CloseSection();
}

// A new entry shows the tax base counted; 31 February is refused on leaving
// the date, with the card kept open, and Esc takes the typed date back.
TEST_F(CardInputTest, NewEntryRefusesAnImpossibleDate) {
  TORVEKFrame frame(nullptr);
  frame.OpenSection();
  NewEntryPickers pickers(0, "ЁЛКА"_a, "ПРОДАЖА"_a);
  std::vector<AnsiString> lines;
  ModalWatcher<TORVEK_bk> card(
      [&](TORVEK_bk* c) {
        ExpectCaptionsShowWhole(c);
        EXPECT_EQ(c->cNU->Text(), "учитывать"_a);
        EXPECT_EQ(c->lNU->Caption(), "");
        UserClick(c->dDATA);
        ASSERT_TRUE(c->dDATA->Focused());
        UserKey(Qt::Key_Home);
        UserType("31022024");
        {
          DialogSayer sayer;
          UserKey(Qt::Key_Tab);
          lines = sayer.Lines;
        }
        EXPECT_EQ(c->ModalResult(), mrNone);
        EXPECT_TRUE(c->dDATA->Focused());
        EXPECT_EQ(c->dDATA->EditText(), "31.02.2024");
        UserKey(Qt::Key_Escape);
        EXPECT_EQ(c->ModalResult(), mrNone);
        EXPECT_EQ(c->dDATA->EditText(), "05.03.2024");
        UserKey(Qt::Key_Return, Qt::ControlModifier);
      },
      [](TORVEK_bk* c) { return c->ActiveControl() == c->eDOKU; });
  frame.aIns->Execute();
  EXPECT_EQ(card.Count(), 1);
  EXPECT_EQ(lines, std::vector<AnsiString>{"Такой даты нет: 31.02.2024"_a});
  EXPECT_EQ(Count("ORVEK", "NMR >= 10000 and NU = '' and DATA = '2024-03-05'"), 1);
  frame.CloseSection();
}

TEST_F(CardInputTest, BookTotalsAndFilterShowTheirCaptionsWhole) {
  TORVEKFrame frame(nullptr);
  frame.OpenSection();
  ModalWatcher<TORVEK_sum> totals([](TORVEK_sum* s) {
    ExpectCaptionsShowWhole(s);
    s->aCancel->Execute();
  });
  frame.aSum->Execute();
  ModalWatcher<TORVEK_flt> filter([](TORVEK_flt* f) {
    ExpectCaptionsShowWhole(f);
    f->aCancel->Execute();
  });
  frame.aFlt->Execute();
  EXPECT_EQ(totals.Count(), 1);
  EXPECT_EQ(filter.Count(), 1);
  frame.CloseSection();
}

// The drop-downs over the modal book card take the mouse: hovering the
// period list moves its highlight and a click picks the quarter.
TEST_F(CardInputTest, BookCardPeriodPickedWithTheMouse) {
  TORVEKFrame frame(nullptr);
  frame.OpenSection();
  ModalWatcher<TOper_fm> picker([](TOper_fm* p) {
    p->g->SetRow(0);
    p->aEntExecute(nullptr);
  });
  ModalWatcher<TS_KLIEN_fm> clients([](TS_KLIEN_fm* list) { list->aEntExecute(nullptr); });
  ModalWatcher<TS_OPERA_fm> operations([](TS_OPERA_fm* list) { list->aEntExecute(nullptr); });
  ModalWatcher<TORVEK_bk> card(
      [&](TORVEK_bk* c) {
        PickWithTheMouse(c->cKV, 0);
        EXPECT_EQ(c->cKV->Text(), "1 квартал"_a);
        UserKey(Qt::Key_Return, Qt::ControlModifier);
      },
      [](TORVEK_bk* c) { return c->ActiveControl() == c->eDOKU; });
  frame.aIns->Execute();
  EXPECT_EQ(card.Count(), 1);
  EXPECT_EQ(Count("ORVEK", "NMR >= 10000 and KV = '1'"), 1);
  frame.CloseSection();
}

// Over the modal asset card the calendar takes clicks (the previous month,
// then a day); with the calculator open, Esc closes only the calculator and
// Enter takes its value; the card then stores the new asset.
TEST_F(CardInputTest, AssetCardCalendarAndCalculator) {
  TOSNMAFrame frame(nullptr);
  frame.OpenSection();
  TDateTime picked = 0;
  ModalWatcher<TOSNMA_bk> card([&](TOSNMA_bk* c) {
    UserClick(c->eNAMEP);
    UserType("Станок"_a);
    UserClick(c->dDAT_B);
    UserKey(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(c->dDAT_B->CalendarShown());
    TPopupMonthCalendarXo* calendar = c->dDAT_B->Calendar();
    const TDateTime before = IncMonth(calendar->Date(), -1);
    const TPoint previous = CalendarPoint(
        calendar, [](UINT hit, const TSystemTime&) { return hit == MCHT_TITLEBTNPREV; });
    UserClick(calendar, previous.X, previous.Y);
    ASSERT_TRUE(c->dDAT_B->CalendarShown());
    Word year, month, day;
    DecodeDate(before, year, month, day);
    picked = EncodeDate(year, month, 15);
    const TPoint cell = CalendarPoint(calendar, [&](UINT hit, const TSystemTime& st) {
      return hit == MCHT_CALENDARDATE && st.wYear == year && st.wMonth == month && st.wDay == 15;
    });
    UserClick(calendar, cell.X, cell.Y);
    EXPECT_FALSE(c->dDAT_B->CalendarShown());
    EXPECT_EQ(c->dDAT_B->EditText(), DateToStr(picked));

    UserClick(c->eSTOIM);
    UserKey(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(c->eSTOIM->DroppedDown());
    UserKey(Qt::Key_Escape);
    EXPECT_FALSE(c->eSTOIM->DroppedDown());
    EXPECT_EQ(c->ModalResult(), mrNone);
    UserKey(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(c->eSTOIM->DroppedDown());
    UserType("1500");
    UserKey(Qt::Key_Return);
    EXPECT_FALSE(c->eSTOIM->DroppedDown());
    EXPECT_EQ(c->ModalResult(), mrNone);
    UserKey(Qt::Key_Return, Qt::ControlModifier);
  });
  frame.aIns->Execute();
  EXPECT_EQ(card.Count(), 1);
  EXPECT_EQ(Count("OSNMA", "NMR >= 10000 and NAMEP = 'Станок' and STOIM = 1500 and DAT_B = '"_a +
                               FormatDateTime("yyyy-mm-dd", picked) + "'"),
            1);
  frame.CloseSection();
}

}  // namespace
