/*
 * Draws a month calendar and turns mouse, keyboard and MCM_ messages into a selected day and a
 * page. FDate holds the selection, FPage the first day of the page and FView the zoom. Layout
 * measures the parts from the font and Cells derives dates and rectangles from it; both Paint and
 * HitTest read these, so what is drawn and what is hit share one geometry. Choices by the user end
 * in Pick, which fires OnClick, while messages go through SetDate, which doesn't.
 */
#include "platform/ui/MonthCalendar.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/SysUtils.h"

namespace {

TDateTime DayOnly(TDateTime value) {
  return std::floor(value);
}

// Monday first: 0 for Monday .. 6 for Sunday.
Integer WeekdayFromMonday(TDateTime date) {
  // DayOfWeek counts from 1 for Sunday: Monday is 2 and gives (2 + 5) % 7 = 0, Sunday gives 6.
  return (DayOfWeek(date) + 5) % 7;
}

TDateTime StartOfYear(Word year) {
  return EncodeDate(year, 1, 1);
}

constexpr Integer Margin = 2;

}  // namespace

TSystemTime DateTimeToSystemTime(TDateTime value) {
  TSystemTime st;
  DecodeDate(value, st.wYear, st.wMonth, st.wDay);
  DecodeTime(value, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds);
  // DayOfWeek runs from 1 for Sunday, while wDayOfWeek starts at 0, hence the minus one.
  st.wDayOfWeek = Word(DayOfWeek(value) - 1);
  return st;
}

TDateTime SystemTimeToDateTime(const TSystemTime& value) {
  return EncodeDate(value.wYear, value.wMonth, value.wDay) +
         EncodeTime(value.wHour, value.wMinute, value.wSecond, value.wMilliseconds);
}

// The parts of the calendar in client coordinates.
struct TMonthCalendar::TLayout {
  Integer CellWidth = 0;
  Integer CellHeight = 0;
  TRect Title;
  TRect PrevButton;
  TRect NextButton;
  TRect DayNames;  // the month view's row of weekday names
  TRect Grid;      // the cells (in the other views also where the names are)
  TRect Today;
};

TMonthCalendar::TMonthCalendar(TComponent* owner) : TCustomControl(owner) {
  SetTabStop(true);
  SetColor(clWindow);
  SetParentColor(false);
  FDate = DayOnly(::Date());
  FPage = StartOfTheMonth(FDate);
  const TRect r = MinReqRect();
  SetBounds(Left(), Top(), r.Width(), r.Height());
}

// Built anew on each call, so a change of font or view needs no cache to be refreshed. The
// one-pixel bitmap only lends a canvas for measuring text, which lets this run outside Paint.
TMonthCalendar::TLayout TMonthCalendar::Layout() const {
  TBitmap measure(1, 1);
  TCanvas* c = measure.Canvas();
  c->Font()->Assign(Font());
  TLayout l;
  l.CellWidth = std::max(c->TextWidth("00"), c->TextWidth("Пн"_a)) + 10;
  l.CellHeight = c->TextHeight("0") + 4;
  const Integer width = 7 * l.CellWidth;
  l.Title = Rect(Margin, Margin, Margin + width, Margin + l.CellHeight + 4);
  const Integer button = l.Title.Height();
  l.PrevButton = Rect(l.Title.Left, l.Title.Top, l.Title.Left + button, l.Title.Bottom);
  l.NextButton = Rect(l.Title.Right - button, l.Title.Top, l.Title.Right, l.Title.Bottom);
  l.DayNames = Rect(Margin, l.Title.Bottom + 2, Margin + width, l.Title.Bottom + 2 + l.CellHeight);
  // The month view keeps one pixel between the names and the cells for the line Paint draws there;
  // the other views start the grid at the top of the names. The bottom is the same in all views,
  // so zooming doesn't move the today line.
  const Integer gridTop = FView == MCMV_MONTH ? l.DayNames.Bottom + 1 : l.DayNames.Top;
  l.Grid = Rect(Margin, gridTop, Margin + width, l.DayNames.Bottom + 1 + 6 * l.CellHeight);
  l.Today = Rect(Margin, l.Grid.Bottom + 2, Margin + width, l.Grid.Bottom + 2 + l.CellHeight);
  return l;
}

TRect TMonthCalendar::MinReqRect() const {
  const TLayout l = Layout();
  return Rect(0, 0, l.Title.Right + Margin, l.Today.Bottom + Margin);
}

// The required size is that of the client area, so the difference between outer and client size,
// such as a border, is added back.
bool TMonthCalendar::CanAutoSize(Integer& newWidth, Integer& newHeight) {
  const TRect r = MinReqRect();
  newWidth = r.Width() + (Width() - ClientWidth());
  newHeight = r.Height() + (Height() - ClientHeight());
  return true;
}

std::vector<TMonthCalendar::TCell> TMonthCalendar::Cells() const {
  const TLayout l = Layout();
  std::vector<TCell> cells;
  if (FView == MCMV_MONTH) {
    // Steps back to the Monday on or before the first of the month: when that is a Wednesday, two
    // grey days come first; when a Monday, none.
    const TDateTime first = FPage - WeekdayFromMonday(FPage);
    const Word month = MonthOf(FPage);
    // Six rows are needed at worst: 31 days starting on a Sunday take 6 + 31 = 37 cells, more than
    // five rows hold.
    for (Integer i = 0; i < 42; ++i) {
      TCell cell;
      cell.Date = first + i;
      const Integer x = l.Grid.Left + (i % 7) * l.CellWidth;
      const Integer y = l.Grid.Top + (i / 7) * l.CellHeight;
      cell.Rect = Rect(x, y, x + l.CellWidth, y + l.CellHeight);
      if (MonthOf(cell.Date) != month)
        cell.Hit = cell.Date < FPage ? MCHT_CALENDARDATEPREV : MCHT_CALENDARDATENEXT;
      cells.push_back(cell);
    }
    return cells;
  }
  // Twelve cells, four to a row: months, or years and decades with the
  // neighbours of the page at both ends.
  const Word year = YearOf(FPage);
  // Whole-number division may leave a strip at the right and bottom that belongs to no cell: a
  // grid 182 wide gives cells of 45 and 2 pixels over. HitTest answers MCHT_CALENDARBK there.
  const Integer cellWidth = l.Grid.Width() / 4;
  const Integer cellHeight = l.Grid.Height() / 3;
  for (Integer i = 0; i < 12; ++i) {
    TCell cell;
    switch (FView) {
      case MCMV_YEAR:
        cell.Date = EncodeDate(year, Word(i + 1), 1);
        break;
      case MCMV_DECADE:
        // A page starting in 2020 shows 2019 to 2030, the first and last lying outside the decade.
        cell.Date = StartOfYear(Word(year - 1 + i));
        break;
      default:
        cell.Date = StartOfYear(Word(year - 10 + 10 * i));
        break;
    }
    if (FView != MCMV_YEAR && i == 0)
      cell.Hit = MCHT_CALENDARDATEPREV;
    else if (FView != MCMV_YEAR && i == 11)
      cell.Hit = MCHT_CALENDARDATENEXT;
    const Integer x = l.Grid.Left + (i % 4) * cellWidth;
    const Integer y = l.Grid.Top + (i / 4) * cellHeight;
    cell.Rect = Rect(x, y, x + cellWidth, y + cellHeight);
    cells.push_back(cell);
  }
  return cells;
}

// Answers the title and, in the month and year views, the width of its month part with the
// trailing space. The decade and century views return early and leave monthWidth untouched, so the
// caller must set it beforehand.
AnsiString TMonthCalendar::TitleText(Integer* monthWidth) const {
  const Word year = YearOf(FPage);
  AnsiString month;
  switch (FView) {
    case MCMV_MONTH:
      month = FormatSettings.LongMonthNames[MonthOf(FPage)] + " ";
      break;
    case MCMV_YEAR:
      break;
    default: {
      const Word span = FView == MCMV_DECADE ? 9 : 99;
      return IntToStr(year) + "-" + IntToStr(year + span);
    }
  }
  if (monthWidth) {
    TBitmap measure(1, 1);
    measure.Canvas()->Font()->Assign(Font());
    *monthWidth = measure.Canvas()->TextWidth(month);
  }
  return month + IntToStr(year);
}

// Tests run from the inner part to the outer: the buttons before the title that contains them, the
// cells before the grid behind them. The date is written only when a cell is hit.
UINT TMonthCalendar::HitTest(const TPoint& p, TSystemTime* date) const {
  const TLayout l = Layout();
  if (PtInRect(l.PrevButton, p))
    return MCHT_TITLEBTNPREV;
  if (PtInRect(l.NextButton, p))
    return MCHT_TITLEBTNNEXT;
  if (PtInRect(l.Title, p)) {
    Integer monthWidth = 0;
    const AnsiString title = TitleText(&monthWidth);
    TBitmap measure(1, 1);
    measure.Canvas()->Font()->Assign(Font());
    const Integer textWidth = measure.Canvas()->TextWidth(title);
    const Integer left = l.Title.Left + (l.Title.Width() - textWidth) / 2;
    if (p.X < left || p.X >= left + textWidth)
      return MCHT_TITLEBK;
    if (FView == MCMV_MONTH && p.X < left + monthWidth)
      return MCHT_TITLEMONTH;
    return MCHT_TITLEYEAR;
  }
  if (FView == MCMV_MONTH && PtInRect(l.DayNames, p))
    return MCHT_CALENDARDAY;
  for (const TCell& cell : Cells())
    if (PtInRect(cell.Rect, p)) {
      if (date)
        *date = DateTimeToSystemTime(cell.Date);
      return cell.Hit;
    }
  if (PtInRect(l.Today, p))
    return MCHT_TODAYLINK;
  if (PtInRect(l.Grid, p))
    return MCHT_CALENDARBK;
  return MCHT_NOWHERE;
}

// Also returns to the month view, whatever view was shown. OnClick isn't fired here; Pick does
// that.
void TMonthCalendar::SetDate(TDateTime value) {
  FDate = DayOnly(value);
  FPage = StartOfTheMonth(FDate);
  FView = MCMV_MONTH;
  Invalidate();
}

void TMonthCalendar::SetView(DWORD value) {
  // Values past the last view become the century view, so FView stays within the four views the
  // switches handle.
  value = std::min(value, MCMV_CENTURY);
  FView = value;
  // FPage moves to the start of the period the new view shows: from May 2024 the year view starts
  // at 2024, the decade at 2020 and the century at 2000.
  const Word year = YearOf(FPage);
  switch (value) {
    case MCMV_MONTH:
      FPage = StartOfTheMonth(FPage);
      break;
    case MCMV_YEAR:
      FPage = StartOfYear(year);
      break;
    case MCMV_DECADE:
      FPage = StartOfYear(Word(year - year % 10));
      break;
    default:
      FPage = StartOfYear(Word(year - year % 100));
      break;
  }
  Invalidate();
}

// FPage is the first day of a month, so whole-month steps land on a first day again; the larger
// views step by 12, 120 and 1200 months.
void TMonthCalendar::Page(Integer direction) {
  switch (FView) {
    case MCMV_MONTH:
      FPage = IncMonth(FPage, direction);
      break;
    case MCMV_YEAR:
      FPage = IncMonth(FPage, 12 * direction);
      break;
    case MCMV_DECADE:
      FPage = IncMonth(FPage, 120 * direction);
      break;
    default:
      FPage = IncMonth(FPage, 1200 * direction);
      break;
  }
  Invalidate();
}

void TMonthCalendar::Pick(TDateTime date) {
  SetDate(date);
  if (OnClick)
    OnClick(this);
}

namespace {

bool IsDateCell(UINT hit) {
  return (hit & MCHT_CALENDARDATE) == MCHT_CALENDARDATE && hit != MCHT_CALENDARDAY;
}

// MCHT_TODAYLINK carries the bits of both MCHT_TITLE and MCHT_CALENDAR, so the title bit alone
// isn't enough. The background of the title counts as title text too.
bool IsTitleText(UINT hit) {
  return (hit & MCHT_TITLE) && !(hit & MCHT_CALENDAR) && hit != MCHT_TITLEBTNPREV &&
         hit != MCHT_TITLEBTNNEXT;
}

}  // namespace

// A gesture can begin where the pointer first came in (a press carried over
// from the button that dropped the calendar down), so nothing but the
// selection changes before the release.
void TMonthCalendar::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  if (CanFocus() && !Focused() && GetParentForm(this))
    SetFocus();
  TCustomControl::MouseDown(button, shift, x, y);
  if (button != mbLeft)
    return;
  FPressed = true;
  FPressHit = HitTest(Point(x, y));
  Track(Point(x, y));
}

void TMonthCalendar::MouseMove(TShiftState shift, Integer x, Integer y) {
  TCustomControl::MouseMove(shift, x, y);
  if (FPressed && shift.Contains(ssLeft))
    Track(Point(x, y));
}

void TMonthCalendar::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  if (button == mbLeft && FPressed) {
    // The gesture is closed before Release, since that may run OnClick, and the handler must find
    // no press pending.
    FPressed = false;
    Release(Point(x, y), std::exchange(FPressHit, MCHT_NOWHERE));
  }
  TCustomControl::MouseUp(button, shift, x, y);
}

void TMonthCalendar::Track(const TPoint& point) {
  TSystemTime st;
  if (FView != MCMV_MONTH || !IsDateCell(HitTest(point, &st)))
    return;
  const TDateTime date = EncodeDate(st.wYear, st.wMonth, st.wDay);
  if (date == FDate)
    return;
  // FPage stays as it is even over a grey neighbouring day, so the cells don't shift under the
  // pointer; OnClick waits for the release.
  FDate = date;
  Invalidate();
}

// The paging buttons and the title act on a click, pressed and released on
// them; a day or the today line take the release wherever the press was.
void TMonthCalendar::Release(const TPoint& point, UINT pressHit) {
  TSystemTime st;
  const UINT hit = HitTest(point, &st);
  if (hit == MCHT_TITLEBTNPREV || hit == MCHT_TITLEBTNNEXT) {
    if (hit == pressHit)
      Page(hit == MCHT_TITLEBTNNEXT ? 1 : -1);
  } else if (IsTitleText(hit)) {
    // Any part of the title outside the buttons will do for press and release, such as the month
    // and then the year; in the century view there is nothing further out.
    if (IsTitleText(pressHit) && FView < MCMV_CENTURY)
      SetView(FView + 1);
  } else if (IsDateCell(hit)) {
    const TDateTime date = EncodeDate(st.wYear, st.wMonth, st.wDay);
    if (FView == MCMV_MONTH) {
      // A grey day also turns the page to its month, since SetDate moves FPage.
      Pick(date);
    } else if (IsDateCell(pressHit)) {
      // A cell of a zoomed-out view opens its page one step closer.
      FPage = date;
      SetView(FView - 1);
    }
  } else if (hit == MCHT_TODAYLINK) {
    Pick(::Date());
  }
}

// Works from the selected day rather than the page, so a key pressed after paging away brings the
// page of the selection back.
void TMonthCalendar::KeyDown(Word& key, TShiftState shift) {
  TCustomControl::KeyDown(key, shift);
  if (FView != MCMV_MONTH)
    return;
  TDateTime target = FDate;
  const bool ctrl = shift.Contains(ssCtrl);
  switch (key) {
    case VK_LEFT:
      target -= 1;
      break;
    case VK_RIGHT:
      target += 1;
      break;
    case VK_UP:
      target -= 7;
      break;
    case VK_DOWN:
      target += 7;
      break;
    case VK_PRIOR:
      target = IncMonth(FDate, -1);
      break;
    case VK_NEXT:
      target = IncMonth(FDate, 1);
      break;
    case VK_HOME:
      if (!ctrl)
        return;
      target = StartOfTheMonth(FDate);
      break;
    case VK_END:
      if (!ctrl)
        return;
      target = DayOnly(EndOfTheMonth(FDate));
      break;
    default:
      return;
  }
  // Zero marks the key as used up; the early returns above leave it unchanged.
  key = 0;
  Pick(target);
}

void TMonthCalendar::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_GETDLGCODE:
      m.Result = DLGC_WANTARROWS;
      break;
    case MCM_GETCURSEL:
      *reinterpret_cast<TSystemTime*>(m.LParam) = DateTimeToSystemTime(FDate);
      m.Result = 1;
      break;
    case MCM_SETCURSEL:
      SetDate(SystemTimeToDateTime(*reinterpret_cast<const TSystemTime*>(m.LParam)));
      m.Result = 1;
      break;
    case MCM_GETTODAY:
      *reinterpret_cast<TSystemTime*>(m.LParam) = DateTimeToSystemTime(DayOnly(::Date()));
      m.Result = 1;
      break;
    case MCM_GETMINREQRECT:
      *reinterpret_cast<TRect*>(m.LParam) = MinReqRect();
      m.Result = 1;
      break;
    case MCM_HITTEST: {
      auto* info = reinterpret_cast<TMCHitTestInfo*>(m.LParam);
      info->uHit = HitTest(info->pt, &info->st);
      m.Result = LRESULT(info->uHit);
      break;
    }
    case MCM_GETCURRENTVIEW:
      m.Result = LRESULT(FView);
      break;
    case MCM_SETCURRENTVIEW:
      SetView(DWORD(m.LParam));
      m.Result = 1;
      break;
    case WM_CANCELMODE:
    case CM_CANCELMODE:
      // The gesture of a held button ends without its release.
      FPressed = false;
      // A selection the drag already moved stays; a later release is ignored because FPressed is
      // false.
      FPressHit = MCHT_NOWHERE;
      TCustomControl::Dispatch(m);
      break;
    default:
      TCustomControl::Dispatch(m);
      break;
  }
}

void TMonthCalendar::Paint() {
  TCanvas* c = Canvas();
  const TLayout l = Layout();
  c->Font()->Assign(Font());
  c->Brush()->SetColor(Color());
  c->FillRect(ClientRect());

  // Title with the paging arrows.
  c->Brush()->SetColor(clActiveCaption);
  c->FillRect(l.Title);
  c->Font()->SetColor(clCaptionText);
  c->Font()->SetStyle({fsBold});
  const AnsiString title = TitleText(nullptr);
  c->TextOut(l.Title.Left + (l.Title.Width() - c->TextWidth(title)) / 2,
             l.Title.Top + (l.Title.Height() - c->TextHeight(title)) / 2, title);
  c->Font()->SetStyle({});
  c->Brush()->SetColor(clCaptionText);
  c->Pen()->SetColor(clCaptionText);
  for (const bool next : {false, true}) {
    const TRect b = next ? l.NextButton : l.PrevButton;
    // With a button 24 high, d is 6: the tip and base of the arrow lie 3 pixels either side of the
    // centre, and the base is 12 high.
    const Integer cx = (b.Left + b.Right) / 2, cy = (b.Top + b.Bottom) / 2, d = b.Height() / 4;
    const TPoint arrow[3] = {Point(next ? cx + d / 2 : cx - d / 2, cy),
                             Point(next ? cx - d / 2 : cx + d / 2, cy - d),
                             Point(next ? cx - d / 2 : cx + d / 2, cy + d)};
    c->Polygon(arrow, 3);
  }

  // From here text and outlines are drawn without filling, so the backgrounds stay visible; the
  // selection switches to a solid brush and back.
  c->Brush()->SetStyle(bsClear);
  if (FView == MCMV_MONTH) {
    c->Font()->SetColor(clActiveCaption);
    for (Integer i = 0; i < 7; ++i) {
      // ShortDayNames starts with Sunday at 1: column 0 gives 2, Monday, and column 6 gives 7 % 7
      // + 1 = 1, Sunday.
      const AnsiString name = FormatSettings.ShortDayNames[(i + 1) % 7 + 1];
      const Integer x = l.DayNames.Left + i * l.CellWidth;
      c->TextOut(x + (l.CellWidth - c->TextWidth(name)) / 2, l.DayNames.Top + 2, name);
    }
    c->Pen()->SetColor(clGrayText);
    c->MoveTo(l.DayNames.Left, l.DayNames.Bottom);
    c->LineTo(l.DayNames.Right, l.DayNames.Bottom);
  }

  const TDateTime today = DayOnly(::Date());
  for (const TCell& cell : Cells()) {
    AnsiString text;
    bool selected = false;
    switch (FView) {
      case MCMV_MONTH:
        text = IntToStr(DayOf(cell.Date));
        selected = cell.Date == FDate;
        break;
      case MCMV_YEAR:
        text = FormatSettings.ShortMonthNames[MonthOf(cell.Date)];
        selected = YearOf(cell.Date) == YearOf(FDate) && MonthOf(cell.Date) == MonthOf(FDate);
        break;
      case MCMV_DECADE:
        text = IntToStr(YearOf(cell.Date));
        selected = YearOf(cell.Date) == YearOf(FDate);
        break;
      default:
        text = IntToStr(YearOf(cell.Date)) + "-" + IntToStr(YearOf(cell.Date) + 9);
        // The cell of 2020 covers 2020 up to but not including 2030, so 2024 marks it.
        selected = YearOf(FDate) >= YearOf(cell.Date) && YearOf(FDate) < YearOf(cell.Date) + 10;
        break;
    }
    if (selected) {
      c->Brush()->SetStyle(bsSolid);
      c->Brush()->SetColor(clHighlight);
      c->FillRect(cell.Rect);
      c->Brush()->SetStyle(bsClear);
    }
    const bool other = cell.Hit != MCHT_CALENDARDATE;
    c->Font()->SetColor(selected ? clHighlightText : other ? clGrayText : clWindowText);
    c->TextOut(cell.Rect.Left + (cell.Rect.Width() - c->TextWidth(text)) / 2,
               cell.Rect.Top + (cell.Rect.Height() - c->TextHeight(text)) / 2, text);
    if (FView == MCMV_MONTH && cell.Date == today) {
      c->Pen()->SetColor(clRed);
      c->Rectangle(cell.Rect);
    }
  }

  c->Font()->SetColor(clWindowText);
  c->Font()->SetStyle({fsBold});
  c->TextOut(l.Today.Left + 4, l.Today.Top + 2,
             "Сегодня: "_a + FormatDateTime("dd.mm.yyyy", today));
  c->Font()->SetStyle({});
}
