// The month calendar: its pages, views, keys and hit codes.

#include "RenderHelper.h"
#include "UiTestControls.h"
#include "platform/ui/MonthCalendar.h"

namespace {

struct MonthCalendarTest : FormFixture {
  TMonthCalendar* Calendar = nullptr;
  std::vector<TDateTime> Picked;
  void SetUp() override {
    SetNowSource([] { return EncodeDate(2026, 12, 12) + 0.5; });
    FormFixture::SetUp();
    Calendar = Add<TMonthCalendar>(Form, 10, 10, 0, 0);
    Calendar->SetAutoSize(true);
    Calendar->OnClick = [this](TObject*) { Picked.push_back(Calendar->Date()); };
    Form->Show();
  }
  void TearDown() override {
    FormFixture::TearDown();
    SetNowSource(nullptr);
  }
  // The centre of the cell that shows the date on the page.
  TPoint CellOf(TDateTime date) {
    for (Integer y = 0; y < Calendar->ClientHeight(); y += 2)
      for (Integer x = 0; x < Calendar->ClientWidth(); x += 2) {
        TSystemTime st;
        const UINT hit = Calendar->HitTest(Point(x, y), &st);
        if ((hit & MCHT_CALENDARDATE) == MCHT_CALENDARDATE &&
            EncodeDate(st.wYear, st.wMonth, st.wDay) == date)
          return Point(x + 4, y + 4);
      }
    ADD_FAILURE() << "no cell shows " << DateToStr(date);
    return Point(-1, -1);
  }
  UINT Hit(const TPoint& p) {
    TMCHitTestInfo info;
    info.pt = p;
    return UINT(Calendar->Perform(MCM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
  }
  void Click(const TPoint& p) { ClickAt(Calendar->Handle(), p.X, p.Y); }
  void Drag(const TPoint& from, const TPoint& to) {
    const QPoint client = Calendar->Handle()->ClientRectInWidget().topLeft();
    SystemDrag(Calendar->Handle(), client + QPoint(from.X, from.Y), client + QPoint(to.X, to.Y),
               [] { Application->ProcessMessages(); });
  }
};

TEST_F(MonthCalendarTest, HitCodesOfThePageAndPickingADate) {
  EXPECT_EQ(Calendar->Date(), EncodeDate(2026, 12, 12));
  TRect min;
  Calendar->Perform(MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&min));
  EXPECT_EQ(Calendar->ClientWidth(), min.Width());
  EXPECT_EQ(Calendar->ClientHeight(), min.Height());

  // December 2026 starts on a Tuesday: Monday the 30th of November is grey,
  // and so is the 1st of January.
  EXPECT_EQ(Hit(CellOf(EncodeDate(2026, 12, 1))), MCHT_CALENDARDATE);
  EXPECT_EQ(Hit(CellOf(EncodeDate(2026, 11, 30))), MCHT_CALENDARDATEPREV);
  EXPECT_EQ(Hit(CellOf(EncodeDate(2027, 1, 1))), MCHT_CALENDARDATENEXT);
  const TPoint dec1 = CellOf(EncodeDate(2026, 12, 1));
  const TPoint nov30 = CellOf(EncodeDate(2026, 11, 30));
  EXPECT_EQ(dec1.Y, nov30.Y);
  EXPECT_EQ(Hit(Point(dec1.X, dec1.Y - 20)), MCHT_CALENDARDAY);
  EXPECT_EQ(Hit(Point(3, 3)), MCHT_TITLEBTNPREV);
  EXPECT_EQ(Hit(Point(Calendar->ClientWidth() - 4, 3)), MCHT_TITLEBTNNEXT);
  EXPECT_EQ(Hit(Point(Calendar->ClientWidth() / 2 - 10, 6)), MCHT_TITLEMONTH);
  EXPECT_EQ(Hit(Point(Calendar->ClientWidth() / 2 + 30, 6)), MCHT_TITLEYEAR);
  EXPECT_EQ(Hit(Point(10, Calendar->ClientHeight() - 6)), MCHT_TODAYLINK);
  EXPECT_EQ(Hit(Point(-5, -5)), MCHT_NOWHERE);
  // Every date code shares the date bit, the weekday names do not.
  EXPECT_EQ(MCHT_CALENDARDATEPREV & MCHT_CALENDARDATE, MCHT_CALENDARDATE);
  EXPECT_EQ(MCHT_CALENDARDATE, 0x20001u);
  EXPECT_EQ(MCHT_CALENDARDAY, 0x20002u);

  // A click on a grey day picks it and pages to its month.
  Click(CellOf(EncodeDate(2027, 1, 1)));
  EXPECT_EQ(Picked, std::vector<TDateTime>{EncodeDate(2027, 1, 1)});
  EXPECT_EQ(Calendar->PageStart(), EncodeDate(2027, 1, 1));
  // The paging buttons only page.
  Click(Point(3, 3));
  Click(Point(3, 3));
  EXPECT_EQ(Calendar->PageStart(), EncodeDate(2026, 11, 1));
  EXPECT_EQ(Picked.size(), 1u);
  TSystemTime st;
  Calendar->Perform(MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(&st));
  EXPECT_EQ(EncodeDate(st.wYear, st.wMonth, st.wDay), EncodeDate(2027, 1, 1));
  // Today's link.
  Click(Point(10, Calendar->ClientHeight() - 6));
  EXPECT_EQ(Calendar->Date(), EncodeDate(2026, 12, 12));
}

TEST_F(MonthCalendarTest, TheTitleZoomsOutAndACellZoomsBackIn) {
  const TPoint title(Calendar->ClientWidth() / 2, 6);
  Click(title);
  EXPECT_EQ(Calendar->Perform(MCM_GETCURRENTVIEW), LRESULT(MCMV_YEAR));
  // A month of the year view is a date cell, yet picks nothing: it opens
  // the month.
  const TPoint march = CellOf(EncodeDate(2026, 3, 1));
  EXPECT_EQ(Hit(march), MCHT_CALENDARDATE);
  Click(march);
  EXPECT_EQ(Calendar->View(), MCMV_MONTH);
  EXPECT_EQ(Calendar->PageStart(), EncodeDate(2026, 3, 1));
  EXPECT_TRUE(Picked.empty());
  EXPECT_EQ(Calendar->Date(), EncodeDate(2026, 12, 12));

  // Decade and century, with the neighbours at both ends.
  Click(title);
  Click(title);
  EXPECT_EQ(Calendar->View(), MCMV_DECADE);
  EXPECT_EQ(Calendar->PageStart(), EncodeDate(2020, 1, 1));
  EXPECT_EQ(Hit(CellOf(EncodeDate(2019, 1, 1))), MCHT_CALENDARDATEPREV);
  EXPECT_EQ(Hit(CellOf(EncodeDate(2030, 1, 1))), MCHT_CALENDARDATENEXT);
  Click(title);
  EXPECT_EQ(Calendar->View(), MCMV_CENTURY);
  Click(title);
  EXPECT_EQ(Calendar->View(), MCMV_CENTURY);
  Click(CellOf(EncodeDate(2010, 1, 1)));
  Click(CellOf(EncodeDate(2014, 1, 1)));
  Click(CellOf(EncodeDate(2014, 5, 1)));
  EXPECT_EQ(Calendar->View(), MCMV_MONTH);
  EXPECT_EQ(Calendar->PageStart(), EncodeDate(2014, 5, 1));
}

// A press held and dragged: the selection follows the days under the
// pointer, and only the release acts. The paging buttons and the title it
// went down on do nothing unless it also comes up there.
TEST_F(MonthCalendarTest, AHeldPressFollowsThePointerAndTheReleaseActs) {
  const TPoint next(Calendar->ClientWidth() - 4, 3);
  const TPoint title(Calendar->ClientWidth() / 2, 6);
  const struct {
    TPoint From;
    TDateTime To;
  } picks[] = {{next, EncodeDate(2026, 12, 23)},
               {title, EncodeDate(2026, 12, 5)},
               {CellOf(EncodeDate(2026, 12, 1)), EncodeDate(2027, 1, 2)}};
  for (const auto& c : picks) {
    Calendar->SetDate(EncodeDate(2026, 12, 12));
    Picked.clear();
    Drag(c.From, CellOf(c.To));
    EXPECT_EQ(Picked, std::vector<TDateTime>{c.To}) << DateToStr(c.To);
    EXPECT_EQ(Calendar->View(), MCMV_MONTH);
    EXPECT_EQ(Calendar->PageStart(), StartOfTheMonth(c.To));
  }
  // From a day onto the paging button: neither pages nor picks.
  Calendar->SetDate(EncodeDate(2026, 12, 12));
  Picked.clear();
  Drag(CellOf(EncodeDate(2026, 12, 10)), next);
  EXPECT_TRUE(Picked.empty());
  EXPECT_EQ(Calendar->PageStart(), EncodeDate(2026, 12, 1));
}

TEST_F(MonthCalendarTest, KeysMoveTheDate) {
  Calendar->SetFocus();
  struct Case {
    Word Key;
    TShiftState Shift;
    TDateTime Expected;
  };
  const Case cases[] = {
      {VK_RIGHT, {}, EncodeDate(2026, 12, 13)},     {VK_DOWN, {}, EncodeDate(2026, 12, 20)},
      {VK_UP, {}, EncodeDate(2026, 12, 13)},        {VK_LEFT, {}, EncodeDate(2026, 12, 12)},
      {VK_NEXT, {}, EncodeDate(2027, 1, 12)},       {VK_PRIOR, {}, EncodeDate(2026, 12, 12)},
      {VK_END, {ssCtrl}, EncodeDate(2026, 12, 31)}, {VK_HOME, {ssCtrl}, EncodeDate(2026, 12, 1)},
      {VK_LEFT, {}, EncodeDate(2026, 11, 30)},
  };
  for (const Case& c : cases) {
    PressKey(c.Key, c.Shift);
    EXPECT_EQ(Calendar->Date(), c.Expected) << c.Key;
  }
  EXPECT_EQ(Calendar->PageStart(), EncodeDate(2026, 11, 1));
  EXPECT_EQ(Picked.size(), std::size(cases));

  const QImage image = RenderControl(Calendar);
  EXPECT_TRUE(SavePng(image, RenderPath("month-calendar.png")));
  EXPECT_GT(CountDarkPixels(image, QRect(QPoint(0, 0), image.size())), 200);
}

}  // namespace
