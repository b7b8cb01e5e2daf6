// The small routines through which the grid and editor library reaches the
// window layer and the runtime: text drawing with strings, message sending
// with pointers, scrolling, rectangle and point conversions, locale-ordered
// string comparison, dataset bookmark access, and a memory stream with the
// library's growth rule. Each routine is a thin, stateless wrapper.
#pragma once

#include <bitset>

#include "platform/data/DataSet.h"
#include "platform/runtime/Streams.h"
#include "platform/runtime/TypInfo.h"
#include "platform/runtime/Variants.h"
#include "platform/ui/DrawText.h"
#include "platform/ui/GraphUtil.h"
#include "platform/ui/Messages.h"

// A set of byte values (bit b stands for byte b).
using TByteSet = std::bitset<256>;

// A rectangle of size's width and height centred on container's centre;
// the odd pixel goes to the right and bottom.
TRect CenteredRect(const TRect& container, const TRect& size);
bool ByteInSet(Byte value, const TByteSet& set);
LPARAM ObjectToMessageParam(const TObject* object);
AnsiString StrPasCompat(const char* text);

Integer DataSetCompareBookmarks(const TDataSet* dataSet, const TBookmarkStr& bookmark1,
                                const TBookmarkStr& bookmark2);
bool DataSetBookmarkValid(const TDataSet* dataSet, const TBookmarkStr& bookmark);
// The dataset of the data source held by a class property of instance;
// nullptr when there is no such property, it holds no data source, or
// reading it fails.
TDataSet* GetDataSourcePropDataSet(const TObject* instance, PPropInfo propInfo);

Integer DrawTextStr(HDC dc, const AnsiString& text, Integer count, TRect& rect, Cardinal format);
Integer DrawTextExStr(HDC dc, const AnsiString& text, Integer count, TRect& rect, Cardinal format,
                      const DRAWTEXTPARAMS& params);
bool ExtTextOutStr(HDC dc, Integer x, Integer y, Cardinal options, const TRect* rect,
                   const AnsiString& text, Integer count);

LRESULT SendMessageCompat(HWND wnd, UINT msg, WPARAM wParam, const void* lParam);
LRESULT SendMessageStr(HWND wnd, UINT msg, WPARAM wParam, const AnsiString& text);
bool InvalidateRectCompat(HWND wnd, const TRect* rect, bool erase);
bool ValidateRectCompat(HWND wnd, const TRect* rect);
Integer ScrollWindowExCompat(HWND wnd, Integer dx, Integer dy, UINT flags, HRGN updateRegion,
                             const TRect* clipRect, const TRect* scrollRect);
bool ScrollWindowCompat(HWND wnd, Integer xAmount, Integer yAmount, const TRect* rect,
                        const TRect* clipRect);

LPARAM SmallPointToLParam(const TPoint& point);
TPoint LParamToSmallPoint(LPARAM value);
void LPtoDPRect(HDC dc, TRect& rect);
HRGN CreatePolygonRgnCompat(const TPoint* points, Integer count, Integer mode);
// The selection of an edit window; answers the message's result.
LRESULT SendEMGetSel(HWND wnd, Integer& selStart, Integer& selEnd);

AnsiString AnsiUpperCaseCompat(const AnsiString& s);
AnsiString AnsiLowerCaseCompat(const AnsiString& s);
// The locale-ordered comparison: -1, 0 or 1.
Integer LocaleCompareStr(const AnsiString& s1, const AnsiString& s2);
Integer LocaleCompareText(const AnsiString& s1, const AnsiString& s2);

void VarArrayRedimCompat(Variant& array, Integer highBound);
TRect MakeEmptyRect();
WPARAM HandleToWParam(HDC dc);
// The cursor position; (0, 0) when it cannot be read.
void SafeGetCursorPos(TPoint& point);
// The millisecond tick count of the library (type-ahead, key repeat),
// taken from the runtime's clock so that tests can set the time; it wraps
// around like the system's.
Cardinal TickCountXo();

// The memory stream of the library: its capacity grows in multiples of
// 8192 bytes, which is the runtime stream's own rule; a failure to grow
// raises "Out of memory while expanding memory stream".
class TMemoryStreamXo : public TMemoryStream {
  RUNTIME_CLASS(TMemoryStreamXo, TMemoryStream)
};
