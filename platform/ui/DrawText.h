// Formatted text output on a canvas: DrawText/DrawTextEx with the DT_*
// flags, ExtTextOut with per-character advances, and text measurement.
// All widths are sums of whole-pixel character advances, so that a measured
// layout is the drawn one.
#pragma once

#include "platform/ui/Graphics.h"

enum : Cardinal {
  DT_TOP = 0x0,
  DT_LEFT = 0x0,
  DT_CENTER = 0x1,
  DT_RIGHT = 0x2,
  DT_VCENTER = 0x4,
  DT_BOTTOM = 0x8,
  DT_WORDBREAK = 0x10,
  DT_SINGLELINE = 0x20,
  DT_EXPANDTABS = 0x40,
  // Bits 8..15 hold the tab length in average character widths.
  DT_TABSTOP = 0x80,
  DT_NOCLIP = 0x100,
  DT_EXTERNALLEADING = 0x200,
  DT_CALCRECT = 0x400,
  DT_NOPREFIX = 0x800,
  DT_INTERNAL = 0x1000,
  DT_EDITCONTROL = 0x2000,
  DT_PATH_ELLIPSIS = 0x4000,
  DT_END_ELLIPSIS = 0x8000,
  DT_MODIFYSTRING = 0x10000,
  DT_RTLREADING = 0x20000,
  DT_WORD_ELLIPSIS = 0x40000,
  DT_NOFULLWIDTHCHARBREAK = 0x80000,
  DT_HIDEPREFIX = 0x100000,
  DT_PREFIXONLY = 0x200000
};

struct DRAWTEXTPARAMS {
  Cardinal cbSize = sizeof(DRAWTEXTPARAMS);
  // Tab stops every iTabLength average character widths.
  Integer iTabLength = 8;
  Integer iLeftMargin = 0;
  Integer iRightMargin = 0;
  // Out: the number of characters processed.
  Cardinal uiLengthDrawn = 0;
};

// Draws (or with DT_CALCRECT measures, updating rect) the first count
// characters of text (-1: all) in rect; returns the height of the text, or
// with DT_VCENTER/DT_BOTTOM the offset of its bottom from rect.Top.
Integer DrawText(HDC dc, const AnsiString& text, Integer count, TRect& rect, Cardinal format);
Integer DrawTextW(HDC dc, const WideString& text, Integer count, TRect& rect, Cardinal format);
// As DrawText with margins and tab length; params may be nullptr.
Integer DrawTextEx(HDC dc, const AnsiString& text, Integer count, TRect& rect, Cardinal format,
                   DRAWTEXTPARAMS* params);
Integer DrawTextExW(HDC dc, const WideString& text, Integer count, TRect& rect, Cardinal format,
                    DRAWTEXTPARAMS* params);
// As DrawTextEx; with DT_MODIFYSTRING and an ellipsis flag text becomes the
// shortened text that was drawn.
Integer DrawTextModify(HDC dc, AnsiString& text, TRect& rect, Cardinal format,
                       DRAWTEXTPARAMS* params);

// The DT_LEFT, DT_CENTER or DT_RIGHT flag of a text alignment.
Cardinal DrawTextAlignment(TAlignment alignment);
// Draws text in the engraved look of disabled captions: a highlight-coloured
// copy one pixel down and right under a shadow-coloured one.
void DrawEngravedText(HDC dc, const AnsiString& text, TRect rect, Cardinal format);

bool TextOut(HDC dc, Integer x, Integer y, const AnsiString& text, Integer count);
// dx: count advances in logical units, or nullptr.
bool ExtTextOut(HDC dc, Integer x, Integer y, Cardinal options, const TRect* rect,
                const AnsiString& text, Integer count, const Integer* dx);
bool ExtTextOutW(HDC dc, Integer x, Integer y, Cardinal options, const TRect* rect,
                 const WideString& text, Integer count, const Integer* dx);

bool GetTextExtentPoint32(HDC dc, const AnsiString& text, Integer count, TSize* size);
bool GetTextExtentPoint32W(HDC dc, const WideString& text, Integer count, TSize* size);
// How many characters fit in maxExtent (fit, may be nullptr), the extent of
// each prefix of the text (dx: count entries, may be nullptr) and the whole
// extent (size).
bool GetTextExtentExPoint(HDC dc, const AnsiString& text, Integer count, Integer maxExtent,
                          Integer* fit, Integer* dx, TSize* size);
bool GetTextExtentExPointW(HDC dc, const WideString& text, Integer count, Integer maxExtent,
                           Integer* fit, Integer* dx, TSize* size);
bool GetTextMetrics(HDC dc, TTextMetric* metric);
