// The month calendar: a page of one month (weeks from Monday, the days of
// the neighbouring months in grey, a title with the month and year between
// two paging buttons, and today's date at the bottom). A click on the title
// zooms out to the months of the year, then to the years of the decade and
// the decades of the century; a click on a cell zooms back in. Its messages
// answer the selected date, the view and what lies at a point (MCM_HITTEST
// with the MCHT_* codes).
#pragma once

#include "platform/runtime/DateTime.h"
#include "platform/ui/Controls.h"

// The date parts of a moment, as the calendar's messages carry them.
struct TSystemTime {
  Word wYear = 0;
  Word wMonth = 0;
  Word wDayOfWeek = 0;  // 0 Sunday .. 6 Saturday
  Word wDay = 0;
  Word wHour = 0;
  Word wMinute = 0;
  Word wSecond = 0;
  Word wMilliseconds = 0;
};
TSystemTime DateTimeToSystemTime(TDateTime value);
TDateTime SystemTimeToDateTime(const TSystemTime& value);

constexpr UINT MCM_FIRST = 0x1000;
constexpr UINT MCM_GETCURSEL = MCM_FIRST + 1;      // LParam: TSystemTime*
constexpr UINT MCM_SETCURSEL = MCM_FIRST + 2;      // LParam: const TSystemTime*
constexpr UINT MCM_GETMINREQRECT = MCM_FIRST + 9;  // LParam: TRect*
constexpr UINT MCM_GETTODAY = MCM_FIRST + 13;      // LParam: TSystemTime*
constexpr UINT MCM_HITTEST = MCM_FIRST + 14;       // LParam: TMCHitTestInfo*; answers uHit
constexpr UINT MCM_GETCURRENTVIEW = MCM_FIRST + 22;
constexpr UINT MCM_SETCURRENTVIEW = MCM_FIRST + 32;  // LParam: the view

// The views, zoomed out one step after the other.
constexpr DWORD MCMV_MONTH = 0;
constexpr DWORD MCMV_YEAR = 1;
constexpr DWORD MCMV_DECADE = 2;
constexpr DWORD MCMV_CENTURY = 3;

// Hit-test answers.
constexpr UINT MCHT_NOWHERE = 0x00000000;
constexpr UINT MCHT_TITLE = 0x00010000;
constexpr UINT MCHT_CALENDAR = 0x00020000;
constexpr UINT MCHT_TODAYLINK = 0x00030000;
constexpr UINT MCHT_NEXT = 0x01000000;
constexpr UINT MCHT_PREV = 0x02000000;
constexpr UINT MCHT_TITLEBK = MCHT_TITLE;
constexpr UINT MCHT_TITLEMONTH = MCHT_TITLE | 0x0001;
constexpr UINT MCHT_TITLEYEAR = MCHT_TITLE | 0x0002;
constexpr UINT MCHT_TITLEBTNNEXT = MCHT_TITLE | MCHT_NEXT | 0x0003;
constexpr UINT MCHT_TITLEBTNPREV = MCHT_TITLE | MCHT_PREV | 0x0003;
constexpr UINT MCHT_CALENDARBK = MCHT_CALENDAR;
constexpr UINT MCHT_CALENDARDATE = MCHT_CALENDAR | 0x0001;
constexpr UINT MCHT_CALENDARDATENEXT = MCHT_CALENDARDATE | MCHT_NEXT;
constexpr UINT MCHT_CALENDARDATEPREV = MCHT_CALENDARDATE | MCHT_PREV;
constexpr UINT MCHT_CALENDARDAY = MCHT_CALENDAR | 0x0002;

struct TMCHitTestInfo {
  UINT cbSize = sizeof(TMCHitTestInfo);
  TPoint pt;       // client coordinates
  UINT uHit = 0;   // MCHT_*
  TSystemTime st;  // the date of a cell (its first day in the zoomed-out views)
};

class TMonthCalendar : public TCustomControl {
  RUNTIME_CLASS(TMonthCalendar, TCustomControl)
 public:
  explicit TMonthCalendar(TComponent* owner);

  // The selected date (without the time of day). Setting it shows its page.
  TDateTime Date() const { return FDate; }
  void SetDate(TDateTime value);
  DWORD View() const { return FView; }
  void SetView(DWORD value);
  // The first day of the page shown (the month, year, decade or century).
  TDateTime PageStart() const { return FPage; }
  // What lies at a client point.
  UINT HitTest(const TPoint& point, TSystemTime* date = nullptr) const;
  // The smallest size that shows a whole month page.
  TRect MinReqRect() const;

  // The user picked a date with the mouse or the keyboard.
  TNotifyEvent OnClick;

 protected:
  void Dispatch(TMessage& message) override;
  void Paint() override;
  bool CanAutoSize(Integer& newWidth, Integer& newHeight) override;
  // A press starts a gesture that its release ends: while the left button
  // is held the selection follows the days under the pointer, and the
  // release acts on what lies under it.
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void MouseMove(TShiftState shift, Integer x, Integer y) override;
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void KeyDown(Word& key, TShiftState shift) override;

 private:
  struct TLayout;
  TLayout Layout() const;
  // The cells of the page: their dates and where they lie.
  struct TCell {
    TRect Rect;
    TDateTime Date = 0;
    UINT Hit = MCHT_CALENDARDATE;
  };
  std::vector<TCell> Cells() const;
  void Page(Integer direction);
  void Pick(TDateTime date);
  // Shows the day under the held button as the selection, on the page shown.
  void Track(const TPoint& point);
  // The release of the left button at a point: the press was on pressHit.
  void Release(const TPoint& point, UINT pressHit);
  AnsiString TitleText(Integer* monthWidth) const;

  TDateTime FDate;
  TDateTime FPage;
  DWORD FView = MCMV_MONTH;
  // What the held left button went down on; MCHT_NOWHERE while it is up.
  UINT FPressHit = MCHT_NOWHERE;
  bool FPressed = false;
};
