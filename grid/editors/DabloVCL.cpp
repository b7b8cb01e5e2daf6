/*
 * Passes calls from the grid and editors on to the window layer and the runtime, adapting
 * arguments and results on the way. The routines do not call one another and share no state, so
 * they need no order of calls. Where one adds something, it is a guard against null or failure, a
 * private copy of a const argument, a changed argument order or a result brought to a fixed form.
 */
#include "grid/editors/DabloVCL.h"

#include <cmath>

#include "platform/data/DataLinks.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Controls.h"

TRect CenteredRect(const TRect& container, const TRect& size) {
  const Integer w = size.Width();
  const Integer h = size.Height();
  // Just the width and height of size count, not its position. For a container from 0 to 10 and a
  // width of 5, the centre is 5 and the result runs from 5 - 2 = 3 to 5 + 3 = 8.
  const Integer cx = (container.Left + container.Right) / 2;
  const Integer cy = (container.Top + container.Bottom) / 2;
  return Rect(cx - w / 2, cy - h / 2, cx + (w + 1) / 2, cy + (h + 1) / 2);
}

bool ByteInSet(Byte value, const TByteSet& set) {
  return set.test(value);
}

LPARAM ObjectToMessageParam(const TObject* object) {
  // The message carries a bare pointer, so the object must live until the message has been
  // handled.
  return reinterpret_cast<LPARAM>(object);
}

AnsiString StrPasCompat(const char* text) {
  return text ? AnsiString(text) : AnsiString();
}

Integer DataSetCompareBookmarks(const TDataSet* dataSet, const TBookmarkStr& bookmark1,
                                const TBookmarkStr& bookmark2) {
  return dataSet->CompareBookmarks(bookmark1, bookmark2);
}

bool DataSetBookmarkValid(const TDataSet* dataSet, const TBookmarkStr& bookmark) {
  return dataSet->BookmarkValid(bookmark);
}

TDataSet* GetDataSourcePropDataSet(const TObject* instance, PPropInfo propInfo) {
  // The kind is checked before the property is read as an object. A property that is null or holds
  // another class fails the cast and gives nullptr too.
  if (!instance || !propInfo || propInfo->Kind() != tkClass)
    return nullptr;
  try {
    auto* dataSource = dynamic_cast<TDataSource*>(GetObjectProp(instance, propInfo));
    return dataSource ? dataSource->DataSet() : nullptr;
  } catch (const Exception&) {
    return nullptr;
  }
}

Integer DrawTextStr(HDC dc, const AnsiString& text, Integer count, TRect& rect, Cardinal format) {
  return DrawText(dc, text, count, rect, format);
}

Integer DrawTextExStr(HDC dc, const AnsiString& text, Integer count, TRect& rect, Cardinal format,
                      const DRAWTEXTPARAMS& params) {
  // DrawTextEx writes the drawn length back into its parameters; the copy keeps the caller's const
  // ones unchanged, and that length is lost.
  DRAWTEXTPARAMS copy = params;
  return DrawTextEx(dc, text, count, rect, format, &copy);
}

bool ExtTextOutStr(HDC dc, Integer x, Integer y, Cardinal options, const TRect* rect,
                   const AnsiString& text, Integer count) {
  return ExtTextOut(dc, x, y, options, rect, text, count, nullptr);
}

LRESULT SendMessageCompat(HWND wnd, UINT msg, WPARAM wParam, const void* lParam) {
  return SendMessage(wnd, msg, wParam, reinterpret_cast<LPARAM>(lParam));
}

LRESULT SendMessageStr(HWND wnd, UINT msg, WPARAM wParam, const AnsiString& text) {
  // The pointer is good only while text lives; that is enough here because SendMessage returns
  // after the message has been handled.
  return SendMessage(wnd, msg, wParam, reinterpret_cast<LPARAM>(text.c_str()));
}

bool InvalidateRectCompat(HWND wnd, const TRect* rect, bool erase) {
  return InvalidateRect(wnd, rect, erase);
}

bool ValidateRectCompat(HWND wnd, const TRect* rect) {
  return ValidateRect(wnd, rect);
}

Integer ScrollWindowExCompat(HWND wnd, Integer dx, Integer dy, UINT flags, HRGN updateRegion,
                             const TRect* clipRect, const TRect* scrollRect) {
  // The system call takes the scroll rectangle before the clip rectangle, the reverse of this
  // routine's parameters, and the flags last.
  return ScrollWindowEx(wnd, dx, dy, scrollRect, clipRect, updateRegion, nullptr, flags);
}

bool ScrollWindowCompat(HWND wnd, Integer xAmount, Integer yAmount, const TRect* rect,
                        const TRect* clipRect) {
  return ScrollWindow(wnd, xAmount, yAmount, rect, clipRect);
}

LPARAM SmallPointToLParam(const TPoint& point) {
  return PointToLParam(point);
}

TPoint LParamToSmallPoint(LPARAM value) {
  return PointFromLParam(value);
}

void LPtoDPRect(HDC dc, TRect& rect) {
  TPoint corners[2] = {Point(rect.Left, rect.Top), Point(rect.Right, rect.Bottom)};
  LPtoDP(dc, corners, 2);
  rect = Rect(corners[0].X, corners[0].Y, corners[1].X, corners[1].Y);
}

HRGN CreatePolygonRgnCompat(const TPoint* points, Integer count, Integer mode) {
  // points must hold at least count entries, as that many are copied.
  const std::vector<TPoint> copy(points, points + count);
  return CreatePolygonRgn(copy.data(), count, mode);
}

LRESULT SendEMGetSel(HWND wnd, Integer& selStart, Integer& selEnd) {
  DWORD start = 0;
  DWORD end = 0;
  // The positions come back through the two pointers, since the packed result has just 16 bits for
  // each.
  const LRESULT result =
      SendMessage(wnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  selStart = static_cast<Integer>(start);
  selEnd = static_cast<Integer>(end);
  return result;
}

AnsiString AnsiUpperCaseCompat(const AnsiString& s) {
  return AnsiUpperCase(s);
}

AnsiString AnsiLowerCaseCompat(const AnsiString& s) {
  return AnsiLowerCase(s);
}

Integer LocaleCompareStr(const AnsiString& s1, const AnsiString& s2) {
  const Integer result = AnsiCompareStr(s1, s2);
  // Reduces the result to its sign, so callers may compare with -1 and 1.
  return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

Integer LocaleCompareText(const AnsiString& s1, const AnsiString& s2) {
  const Integer result = AnsiCompareText(s1, s2);
  return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

void VarArrayRedimCompat(Variant& array, Integer highBound) {
  VarArrayRedim(array, highBound);
}

TRect MakeEmptyRect() {
  return Rect(0, 0, 0, 0);
}

WPARAM HandleToWParam(HDC dc) {
  return reinterpret_cast<WPARAM>(dc);
}

void SafeGetCursorPos(TPoint& point) {
  if (!GetCursorPos(point))
    point = Point(0, 0);
}

Cardinal TickCountXo() {
  const long double milliseconds = static_cast<long double>(Now()) * 86400000.0L;
  // Now() counts days, and the narrowing goes through 64 bits so that the value wraps modulo 2^32:
  // day 45000 is 3888000000000 ms and gives 1054597120.
  return static_cast<Cardinal>(static_cast<std::uint64_t>(std::llround(milliseconds)));
}
