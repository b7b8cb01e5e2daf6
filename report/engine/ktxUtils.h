// Free routines that the report engine, its preview, printing and exports
// share: Extended rectangles, number and colour text, bracketed
// expressions, hex and CRC-32 of streams, temporary files, page ranges and
// the scaled and transparent drawing of pictures.
#pragma once

#include <functional>

#include "platform/runtime/Streams.h"
#include "platform/runtime/Strings.h"
#include "platform/ui/Graphics.h"

class TImageList;
class TCollection;
class TCollectionItem;
class TReader;
class TWriter;
class TktxComponent;

// The engine's own screen cursors: a pointing hand (over links and
// drill-down groups), a magnifier and a format brush.
constexpr Integer crHand = 150;
constexpr Integer crZoom = 151;
constexpr Integer crFormat = 152;
// Installs the three cursors on the screen; nothing before the GUI
// application exists or when they are installed already.
void ktxInstallCursors();

struct TktxExtRect {
  Extended Left = 0, Top = 0, Right = 0, Bottom = 0;
};
struct TktxExtPoint {
  Extended X = 0, Y = 0;
};
// Message boxes of the engine under the captions of its resource texts
// "mbError", "mbConfirm" and "mbInfo". ShowConfirmBox takes the buttons as
// the MB_ button flags (MB_OK 0, MB_OKCANCEL 1, MB_ABORTRETRYIGNORE 2,
// MB_YESNOCANCEL 3, MB_YESNO 4, MB_RETRYCANCEL 5) and answers the code of
// the button pressed (IDOK 1, IDCANCEL 2, ... IDNO 7, as the modal results).
constexpr Integer MB_OKCANCEL = 1;
constexpr Integer MB_ABORTRETRYIGNORE = 2;
constexpr Integer MB_YESNOCANCEL = 3;
constexpr Integer MB_YESNO = 4;
constexpr Integer MB_RETRYCANCEL = 5;
void ShowErrorBox(const AnsiString& text);
Integer ShowConfirmBox(const AnsiString& text, Integer buttons);
void ShowInfoBox(const AnsiString& text);

TktxExtRect MakeExtRect(Extended left, Extended top, Extended right, Extended bottom);
TktxExtPoint MakeExtPoint(Extended x, Extended y);

// An object's area while the engine links the objects that shift when one
// above them grows. Overlaps are tested with a tolerance of 0.0001.
class TktxRectArea : public TObject {
  RUNTIME_CLASS(TktxRectArea, TObject)
 public:
  TktxRectArea(Extended left, Extended top, Extended right, Extended bottom)
      : Left(left), Top(top), Right(right), Bottom(bottom) {}
  // The object's bounds on its page: its absolute left and top, and those
  // plus its width and height.
  explicit TktxRectArea(const TktxComponent* component);
  Extended Left, Top, Right, Bottom;

  bool OverlapsX(const TktxRectArea& other) const;
  bool OverlapsY(const TktxRectArea& other) const;
  // The common horizontal stretch (Top and Bottom 0); nullptr without one.
  std::unique_ptr<TktxRectArea> OverlapX(const TktxRectArea& other) const;
  static Extended MaxOf(Extended a, Extended b) { return a >= b ? a : b; }
  static Extended MinOf(Extended a, Extended b) { return a > b ? b : a; }
};

// Every ',' and '.' read as the decimal separator and blanks dropped, so
// '1 234,5' and '1234.5' both convert; invalid text raises EConvertError.
Extended TextToFloat(const AnsiString& text);
// '3' for a whole number, else two decimals ('3.14').
AnsiString FloatToStrTwoPlaces(Extended value);
// Fixed-point text with exactly digits decimals and the given separator,
// whatever the user's settings: the form numbers take in exported files.
AnsiString FloatToFixedStr(Integer digits, char decimalSeparator, Extended value);
// '#RRGGBB' in upper-case hex; system colours resolved.
AnsiString ColorToHtmlHex(TColor color);
// The pieces of text between delimiters; a trailing delimiter adds no piece.
void SplitByChar(const AnsiString& text, TStrings* list, char delimiter);
// The text between the bracket at start (1-based) and its matching closing
// bracket; brackets inside single or double quotes do not count. Stop ends on
// the last character of the closing bracket.
AnsiString ExtractBracketed(const AnsiString& str, const AnsiString& open, const AnsiString& close,
                            Integer& start, Integer& stop);
WideString ExtractBracketedW(const WideString& str, const WideString& open, const WideString& close,
                             Integer& start, Integer& stop);
AnsiString ReplaceChar(const AnsiString& text, char from, char to);
AnsiString SlashesToBackslashes(const AnsiString& text);
// Encoding replaces each character from 128 up by #1 and (code − 128);
// decoding undoes it.
AnsiString ShiftHighChars(const AnsiString& text, bool encode);

// CRC-32 of the whole stream; the position is kept.
Cardinal StreamCrc32(TStream* stream);
// The whole stream as upper-case hex; the stream is left at its end.
AnsiString StreamToHex(TMemoryStream* stream);
// Pairs of hex digits written at position 0 of stream, up to the first pair
// that is not one; the stream is neither cleared nor truncated.
void HexToStream(const AnsiString& hex, TStream* stream);

// The live form or data module of the name (case ignored): the global
// component lookup behind references of the form "Form.Name".
TComponent* FindGlobalComponent(const AnsiString& name);

// A component reference written as text: "Name", or "Owner.Name" for a
// component of another owner; nullptr / "" when there is none. A failing
// lookup raises EClassNotFound "Missing <name>".
TComponent* FindComponentByRef(TComponent* owner, const AnsiString& name);
AnsiString ComponentRefName(TComponent* owner, TComponent* component);

// The temporary folder with its trailing delimiter.
AnsiString SystemTempDir();
// A new, empty, uniquely named file "kt….tmp" in the temporary folder, or in
// folder when it is not empty.
AnsiString NewTempFileName();
AnsiString NewTempFileNameIn(const AnsiString& folder);
// Writes fileName through write into a new file beside it, which then takes
// its place: a write that fails (a disk without room) leaves the file as it
// was, and nothing of the new one.
void WriteFileInPlaceOf(const AnsiString& fileName, const std::function<void(TStream*)>& write);
AnsiString ModuleFileName();
AnsiString ProgramFolder();

// Fills list with the page numbers of a range text such as '1,3,5-7' or
// '5-' (to pageCount); invalid numbers raise EConvertError.
void ParsePageRange(const AnsiString& text, TStrings* list, Integer pageCount);

// Stretches bitmap into rect so that its pixels of transparentColor leave
// the canvas unchanged (nearest-neighbour).
void TransparentStretch(TCanvas* canvas, const TRect& rect, TBitmap* bitmap,
                        TColor transparentColor, bool useDIB);
// Draws a picture scaled into rect, through a bitmap where printing, high
// quality or transparency of a non-bitmap ask for it.
void DrawGraphicScaled(TCanvas* canvas, const TRect& rect, TGraphic* graphic, bool printing,
                       bool highQuality, bool transparent, TColor transparentColor);
// A report's collection (datasets, variables, styles) in a component
// stream: while the template serializer writes the report, a list of the
// items' attribute texts; otherwise the standard collection form.
void WriteCollectionXML(TCollection* collection, TWriter* writer, TktxComponent* report);
// Reads either form; items of the standard form from older streams get
// their shifted characters decoded.
void ReadCollectionXML(TCollection* collection, TReader* reader, TktxComponent* report);
// Every string (and string variant) property of the item through
// ShiftHighChars.
void ShiftHighCharsOfItem(TCollectionItem* item, bool encode);

// Draws the bitmap at (x, y) leaving out its transparent colour (glyphs of
// dialogs); nothing for nullptr.
void DrawBitmapTransparent(TCanvas* canvas, Integer x, Integer y, TBitmap* bitmap);
// Cuts a strip bitmap into tiles added to list1 (and, alternately, list2).
void SplitBitmapToImageLists(TBitmap* bitmap, Integer tileWidth, Integer tileHeight,
                             TImageList* list1, TImageList* list2);
