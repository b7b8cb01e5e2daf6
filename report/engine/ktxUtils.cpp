/*
 * Gives the report engine its shared helpers, from number and text conversion through component
 * references, files and drawing to collection streaming, message boxes and cursors. They are free
 * functions that keep no state here apart from the flag of ktxInstallCursors, but several read
 * globals such as FormatSettings, Screen and the resources. Some work in pairs whose formats must
 * stay in step: ComponentRefName writes the names that FindComponentByRef resolves, and
 * WriteCollectionXML writes the lists that ReadCollectionXML reads. The older plain collection
 * form is still read, with its strings passed through ShiftHighChars.
 */
#include "report/engine/ktxUtils.h"

#include <zlib.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/ComponentStreams.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/SysUtils.h"
#include "platform/runtime/TypInfo.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ImgList.h"
#include "report/engine/ktxComponent.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxXMLSerializer.h"

TktxExtRect MakeExtRect(Extended left, Extended top, Extended right, Extended bottom) {
  return TktxExtRect{left, top, right, bottom};
}

TktxExtPoint MakeExtPoint(Extended x, Extended y) {
  return TktxExtPoint{x, y};
}

// Takes absolute coordinates, so areas of components with different parents can be compared
// directly.
TktxRectArea::TktxRectArea(const TktxComponent* component)
    : TktxRectArea(component->AbsLeft(), component->AbsTop(),
                   component->AbsLeft() + component->Width(),
                   component->AbsTop() + component->Height()) {}

bool TktxRectArea::OverlapsX(const TktxRectArea& other) const {
  // The 0.0001 tolerance keeps areas that merely touch from overlapping: with Right = 100 and
  // other.Left = 100, the test 100 < 99.9999 fails.
  return other.Left < Right - 0.0001 && other.Right > Left + 0.0001;
}

bool TktxRectArea::OverlapsY(const TktxRectArea& other) const {
  return other.Top < Bottom - 0.0001 && other.Bottom > Top + 0.0001;
}

// The result carries only the shared horizontal span, with top and bottom zero; it is null when
// there is none. The caller owns it.
std::unique_ptr<TktxRectArea> TktxRectArea::OverlapX(const TktxRectArea& other) const {
  if (!OverlapsX(other))
    return nullptr;
  return std::make_unique<TktxRectArea>(MaxOf(Left, other.Left), 0, MinOf(Right, other.Right), 0);
}

Extended TextToFloat(const AnsiString& text) {
  AnsiString s;
  for (char c : text) {
    if (c == ' ')
      continue;
    // Comma and point both become the current decimal separator, so "1 234,5" and "1234.5" read
    // alike whatever the locale.
    s += c == ',' || c == '.' ? FormatSettings.DecimalSeparator : c;
  }
  return StrToFloat(s);
}

AnsiString FloatToStrTwoPlaces(Extended value) {
  // Whole values are written without decimals, others with two: 3 gives "3", while 2.5 gives two
  // places after the separator.
  if (std::trunc(value) == value)
    return FloatToStr(value);
  return Format("%2.2f", {value});
}

namespace {

// FloatToFixedStr's text computed exactly in integers: the value's binary
// mantissa times 10^digits, rounded half away from zero at the binary point.
// Empty where the runtime's formatting must decide: large values, many
// decimals, and values so near a half that its rounding to 18 significant
// digits first could tip them.
AnsiString FixedTextOfBinary(Integer digits, char decimalSeparator, Extended value) {
  // The comparison is negated so that NaN, which fails every comparison, also goes to the
  // runtime's formatting.
  if (!(std::fabs(value) < 1e9L) || digits < 0 || digits > 4)
    return AnsiString();
  int exponent = 0;
  // The fraction lies in [0.5, 1), so scaling it by 2^64 below yields a whole number with no bits
  // lost. For 2.5 it is 0.625 with exponent 2, hence shift 62.
  const Extended fraction = std::frexp(std::fabs(value), &exponent);
  // value = mantissa * 2^-shift exactly (64 bits of mantissa); below 1e9
  // the shift is at least 34.
  const auto mantissa = static_cast<unsigned __int128>(std::ldexp(fraction, 64));
  const int shift = 64 - exponent;
  // Shifting a 128-bit one by more than 127 is undefined; values this tiny (below 2^-63) are left
  // to the runtime.
  if (mantissa != 0 && shift >= 127)
    return AnsiString();
  // A 64-bit mantissa times at most 10^4 needs under 78 bits, so the product cannot overflow 128.
  unsigned __int128 scaled = mantissa;
  for (Integer i = 0; i < digits; ++i)
    scaled *= 10;
  unsigned __int128 units = 0;
  if (mantissa != 0) {
    const unsigned __int128 unit = static_cast<unsigned __int128>(1) << shift;
    // The low shift bits are the part beyond the last wanted decimal. For 2.5 with no decimals,
    // rest equals half exactly and the units round up from 2 to 3.
    const unsigned __int128 rest = scaled & (unit - 1), half = unit >> 1;
    const unsigned __int128 distance = rest > half ? rest - half : half - rest;
    // An exact half is decided here; a value within 1/8192 of a unit from a half, but not on it,
    // is handed back. The double nearest 1.005 at two decimals is such a case: scaled, it lies
    // just under 100.5.
    if (distance != 0 && distance <= (unit >> 13))
      return AnsiString();
    units = (scaled >> shift) + (rest >= half ? 1 : 0);
  }
  // The sign depends on the rounded units, so -0.004 at two decimals gives "0.00" and not "-0.00".
  AnsiString text = units != 0 && std::signbit(value) ? "-" : "";
  // Below 1e9 with at most four decimals the units fit in 64 bits.
  uint64_t digitsLeft = static_cast<uint64_t>(units);
  char buffer[48];
  char* const end = buffer + sizeof buffer;
  char* at = end;
  do {
    *--at = char('0' + int(digitsLeft % 10));
    digitsLeft /= 10;
  } while (digitsLeft != 0);
  // Pads with zeros until one digit stands before the separator: 0.05 at two decimals has units 5,
  // padded to "005" and split into "0.05".
  while (end - at < digits + 1)
    *--at = '0';
  text.append(at, end - digits);
  if (digits > 0) {
    text += decimalSeparator;
    text.append(end - digits, end);
  }
  return text;
}

}  // namespace

// Tries the exact integer path first and falls back to FloatToStrF on an empty result. That path
// never yields an empty text for a value it has formatted, so empty can serve as the signal.
AnsiString FloatToFixedStr(Integer digits, char decimalSeparator, Extended value) {
  if (AnsiString text = FixedTextOfBinary(digits, decimalSeparator, value); !text.empty())
    return text;
  // A copy is changed, so the global FormatSettings keeps its separators.
  TFormatSettings settings = FormatSettings;
  settings.DecimalSeparator = decimalSeparator;
  settings.ThousandSeparator = 0;
  return FloatToStrF(value, ffFixed, 18, digits, settings);
}

AnsiString ColorToHtmlHex(TColor color) {
  const Cardinal rgb = Cardinal(ColorToRGB(color));
  static const char digits[] = "0123456789ABCDEF";
  AnsiString result = "#";
  // A TColor keeps red in its lowest byte, so walking from low to high gives HTML's order:
  // 0x000080FF becomes "#FF8000".
  for (Cardinal channel : {rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF}) {
    result += digits[channel >> 4];
    result += digits[channel & 15];
  }
  return result;
}

// Empty items between delimiters are kept, but a trailing delimiter adds none: "a;;b;" split at
// ';' gives "a", "" and "b". Empty text leaves the list empty.
void SplitByChar(const AnsiString& text, TStrings* list, char delimiter) {
  list->Clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(delimiter, start);
    if (end == AnsiString::npos)
      end = text.size();
    list->Add(text.substr(start, end - start));
    start = end + 1;
  }
}

namespace {

// One algorithm for both string types; leadBytes skips the trail byte of a
// double-byte character (never true in Windows-1251).
template <class S>
S ExtractBracketedOf(const S& str, const S& open, const S& close, Integer& start, Integer& stop) {
  // Positions are 1-based, and start should stand on the opening delimiter: the loop ends as soon
  // as depth is zero, so it does not search ahead. With "[a[b]]" and start 1, depth goes 1, 2, 1,
  // 0 and the scan ends at position 6 with "a[b]".
  stop = start;
  if (str.empty() || stop > Integer(str.size()))
    return S();
  const Integer length = Integer(str.size());
  auto at = [&str, length](Integer pos, const S& what) {
    if (pos < 1 || pos - 1 + Integer(what.size()) > length)
      return false;
    // The usual delimiters are single characters: compared as such.
    if (what.size() == 1)
      return str[size_t(pos - 1)] == what[0];
    return str.compare(size_t(pos - 1), what.size(), what) == 0;
  };
  bool outsideDouble = true, outsideSingle = true;
  Integer depth = 0;
  // Steps back one because the loop body advances before it looks, so the first character examined
  // is the one at start.
  --stop;
  do {
    ++stop;
    // Delimiters inside quotes are not counted, so a bracket in a string literal does not change
    // the depth.
    if (outsideDouble && outsideSingle) {
      if (at(stop, open)) {
        if (depth == 0)
          start = stop;
        ++depth;
      } else if (at(stop, close)) {
        --depth;
      }
    }
    const auto c = stop >= 1 && stop <= length ? str[stop - 1] : 0;
    // Each kind of quote is ignored while the other is open, so an apostrophe inside double quotes
    // does not start a single-quoted part.
    if (outsideSingle && c == '"')
      outsideDouble = !outsideDouble;
    if (outsideDouble && c == '\'')
      outsideSingle = !outsideSingle;
  } while (depth != 0 && stop < length);
  const Integer count = stop - start - Integer(open.size());
  S result = count > 0 ? str.substr(start - 1 + open.size(), count) : S();
  // Moves stop to the last character of a longer closing delimiter: in "<%a%>" the scan halts at 4
  // and stop becomes 5. For single characters this adds nothing.
  if (start != stop)
    stop += Integer(close.size()) - 1;
  return result;
}

}  // namespace

AnsiString ExtractBracketed(const AnsiString& str, const AnsiString& open, const AnsiString& close,
                            Integer& start, Integer& stop) {
  return ExtractBracketedOf(str, open, close, start, stop);
}

WideString ExtractBracketedW(const WideString& str, const WideString& open, const WideString& close,
                             Integer& start, Integer& stop) {
  return ExtractBracketedOf(str, open, close, start, stop);
}

AnsiString ReplaceChar(const AnsiString& text, char from, char to) {
  AnsiString result = text;
  std::replace(result.begin(), result.end(), from, to);
  return result;
}

AnsiString SlashesToBackslashes(const AnsiString& text) {
  return ReplaceChar(text, '/', '\\');
}

// Encoding turns a byte from 128 up into '\1' and the byte less 128, so the output is all 7-bit:
// 200 becomes 1, 72. Decoding adds the 128 back to the byte after each '\1'; a '\1' that ends the
// text is kept as it is.
AnsiString ShiftHighChars(const AnsiString& text, bool encode) {
  AnsiString result;
  if (encode) {
    for (char c : text) {
      if (Byte(c) >= 128) {
        result += '\1';
        result += char(Byte(c) - 128);
      } else {
        result += c;
      }
    }
    return result;
  }
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\1' && i + 1 < text.size())
      result += char(Byte(text[++i]) + 128);
    else
      result += text[i];
  }
  return result;
}

// Covers the whole stream wherever it is positioned, reading in blocks of 64 KB, and then puts the
// position back so that a caller in mid-read is not disturbed.
Cardinal StreamCrc32(TStream* stream) {
  const Int64 saved = stream->Position();
  stream->SetPosition(0);
  uLong crc = crc32(0, nullptr, 0);
  Byte buffer[65536];
  for (LongInt n; (n = stream->Read(buffer, sizeof buffer)) > 0;)
    crc = crc32(crc, buffer, uInt(n));
  stream->SetPosition(saved);
  return Cardinal(crc);
}

// Converts the whole content regardless of the current position, and leaves the stream at its end
// as a full read would.
AnsiString StreamToHex(TMemoryStream* stream) {
  const AnsiString hex = BytesToHex(std::string(stream->Bytes()));
  stream->SetPosition(stream->Size());
  return hex;
}

void HexToStream(const AnsiString& hex, TStream* stream) {
  const std::string bytes = HexToBytes(hex);
  // Writing begins at the start of the stream, and the position ends up just after the decoded
  // bytes.
  stream->SetPosition(0);
  if (!bytes.empty())
    stream->WriteBuffer(bytes.data(), LongInt(bytes.size()));
}

namespace {

// Walks the class chain by name, so descendants of the report class count as well; null gives
// false.
bool IsReportObject(const TComponent* c) {
  for (TClass cls = c ? c->ClassType() : nullptr; cls; cls = cls->Parent)
    if (std::strcmp(cls->Name, "TktxReport") == 0)
      return true;
  return false;
}

}  // namespace

// Forms are searched before data modules, so a form wins when both bear the name; case is ignored.
// Returns null while there is no Screen.
TComponent* FindGlobalComponent(const AnsiString& name) {
  if (!Screen)
    return nullptr;
  for (Integer i = 0; i < Screen->FormCount(); ++i)
    if (SameText(Screen->Forms(i)->Name(), name))
      return Screen->Forms(i);
  for (Integer i = 0; i < Screen->DataModuleCount(); ++i)
    if (SameText(Screen->DataModules(i)->Name(), name))
      return Screen->DataModules(i);
  return nullptr;
}

// Resolves a reference by its dots: none looks in owner, one names a form and its component, two
// go through a frame. An unresolved name gives null, whereas a standard exception raised during
// the search is turned into EClassNotFound.
TComponent* FindComponentByRef(TComponent* owner, const AnsiString& name) {
  if (!owner)
    return nullptr;
  try {
    const size_t dot = name.find('.');
    if (dot == AnsiString::npos) {
      TComponent* found = owner->FindComponent(name);
      // A component that sits beside the report on the same form is referred to by its bare name,
      // so the report's own owner is tried next.
      if (!found && IsReportObject(owner) && owner->Owner())
        found = owner->Owner()->FindComponent(name);
      return found;
    }
    // "Form.Component" or "Form.Frame.Component": the form or data module
    // is found among the program's live forms and data modules.
    const AnsiString formName = name.substr(0, dot);
    const AnsiString rest = name.substr(dot + 1, 255);
    TComponent* form = FindGlobalComponent(formName);
    if (!form)
      return nullptr;
    const size_t second = rest.find('.');
    if (second == AnsiString::npos)
      return form->FindComponent(rest);
    TComponent* frame = form->FindComponent(rest.substr(0, second));
    return frame ? frame->FindComponent(rest.substr(second + 1)) : nullptr;
  } catch (const std::exception&) {
    throw EClassNotFound("Missing " + name);
  }
}

// Chooses the shortest name that FindComponentByRef can resolve from the same owner: bare for
// components of owner, or of a report's owner, otherwise prefixed by form or by form and frame.
// Null, or an owner of another kind, gives an empty text.
AnsiString ComponentRefName(TComponent* owner, TComponent* component) {
  if (!component)
    return "";
  TComponent* its = component->Owner();
  if (!its || its == owner || (IsReportObject(owner) && its == owner->Owner()))
    return component->Name();
  if (dynamic_cast<TCustomForm*>(its) || dynamic_cast<TDataModule*>(its))
    return its->Name() + "." + component->Name();
  if (dynamic_cast<TCustomFrame*>(its))
    return its->Owner() ? its->Owner()->Name() + "." + its->Name() + "." + component->Name()
                        : its->Name() + "." + component->Name();
  return "";
}

AnsiString SystemTempDir() {
  return IncludeTrailingPathDelimiter(FromQPath(QDir::tempPath()));
}

AnsiString NewTempFileName() {
  return NewTempFileNameIn("");
}

// Creates the file as well as naming it, so that no other process can take the name in between.
// The empty file stays on disk, and removing it is up to the caller.
AnsiString NewTempFileNameIn(const AnsiString& folder) {
  const AnsiString dir = folder.empty() ? SystemTempDir() : IncludeTrailingPathDelimiter(folder);
  std::string name = ToNativePath(dir) + "ktXXXXXX.tmp";
  // The 4 is the length of ".tmp"; it must follow the suffix, since mkstemps expects the six X's
  // directly before it.
  const int handle = mkstemps(name.data(), 4);
  if (handle >= 0)
    close(handle);
  return FromNativePath(name);
}

void WriteFileInPlaceOf(const AnsiString& fileName, const std::function<void(TStream*)>& write) {
  // The temporary file stands in the same folder, hence normally on the same file system, which
  // rename needs in order to replace the target in one step.
  const AnsiString temporary = fileName + ".part";
  try {
    {
      // The inner block closes the stream before the rename. The fsync inside it puts the data on
      // disk first, so that a crash cannot leave the new name on incomplete content.
      TFileStream stream(temporary, fmCreate);
      write(&stream);
      if (::fsync(stream.Handle()) != 0)
        RaiseLastOSError();
    }
    // The new file keeps the access the old one gave.
    struct stat info {};
    if (::stat(ToNativePath(fileName).c_str(), &info) == 0)
      ::chmod(ToNativePath(temporary).c_str(), info.st_mode & 07777);
    std::error_code error;
    std::filesystem::rename(ToNativePath(temporary), ToNativePath(fileName), error);
    if (error)
      throw EWriteError("Не удалось заменить файл "_a + fileName + ": " + error.message());
  } catch (...) {
    // Until the rename succeeds the old file is untouched; on failure only the partial one is
    // removed, and the caller gets the original exception.
    DeleteFile(temporary);
    throw;
  }
}

AnsiString ModuleFileName() {
  return FromQPath(QCoreApplication::applicationFilePath());
}

AnsiString ProgramFolder() {
  return ExtractFilePath(ModuleFileName());
}

// Expands a page list in the order written, keeping duplicates: "1, 3-5, 8-" with pageCount 10
// gives 1, 3, 4, 5, 8, 9, 10. A descending range such as "5-3" adds nothing, and empty or blank
// text gives an empty list.
void ParsePageRange(const AnsiString& text, TStrings* list, Integer pageCount) {
  list->Clear();
  AnsiString s;
  for (char c : text)
    if (c != ' ')
      s += c;
  if (s.empty())
    return;
  // An open range at the end runs to the last page; this is the only use of pageCount.
  if (s.back() == '-')
    s += IntToStr(pageCount);
  // Numbers are taken in at a comma, so the closing one makes the loop handle the last number too.
  s += ',';
  size_t numberStart = 0;
  bool range = false;
  Integer rangeStart = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '-') {
      rangeStart = StrToInt(s.substr(numberStart, i - numberStart));
      range = true;
      numberStart = i + 1;
    } else if (s[i] == ',') {
      const Integer n = StrToInt(s.substr(numberStart, i - numberStart));
      if (range)
        for (Integer page = rangeStart; page <= n; ++page)
          list->Add(IntToStr(page));
      else
        list->Add(IntToStr(n));
      range = false;
      numberStart = i + 1;
    }
  }
}

void TransparentStretch(TCanvas* canvas, const TRect& rect, TBitmap* bitmap,
                        TColor transparentColor, bool) {
  // The net effect of XOR, AND with the mask, XOR: pixels of the key colour
  // keep the canvas, all others show the bitmap.
  QImage image = bitmap->Image().convertToFormat(QImage::Format_ARGB32);
  // TColor has red lowest while QRgb has blue lowest, so the channels are passed one by one. qRgb
  // sets full alpha, which is why each pixel's alpha is filled in before the comparison below.
  const QRgb key =
      qRgb(Byte(ColorToRGB(transparentColor)), Byte(Cardinal(ColorToRGB(transparentColor)) >> 8),
           Byte(Cardinal(ColorToRGB(transparentColor)) >> 16));
  for (int y = 0; y < image.height(); ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x)
      line[x] = (line[x] | 0xFF000000u) == key ? 0 : line[x] | 0xFF000000u;
  }
  QPainter* p = canvas->Painter();
  p->save();
  // Smoothing would blend key-coloured gaps into neighbouring pixels and leave soft fringes around
  // the picture.
  p->setRenderHint(QPainter::SmoothPixmapTransform, false);
  p->drawImage(QRect(rect.Left, rect.Top, rect.Width(), rect.Height()), image);
  p->restore();
}

// Metafiles are drawn straight to the canvas so that they scale as vectors. Other graphics go
// through an off-screen bitmap when printing, for high quality, or when a graphic that is not a
// bitmap must be transparent. The canvas brush is left white.
void DrawGraphicScaled(TCanvas* canvas, const TRect& rect, TGraphic* graphic, bool printing,
                       bool highQuality, bool transparent, TColor transparentColor) {
  canvas->Brush()->SetColor(clWhite);
  const bool metafile = dynamic_cast<TMetafile*>(graphic) != nullptr;
  auto* bitmap = dynamic_cast<TBitmap*>(graphic);
  if (!metafile && (printing || (transparent && !bitmap) || highQuality)) {
    TBitmap temporary(graphic->Width(), graphic->Height());
    temporary.SetPixelFormat(printing ? pf32bit : pf24bit);
    TCanvas* c = temporary.Canvas();
    const TColor saved = c->Brush()->Color();
    c->Brush()->SetColor(ColorToRGB(transparentColor));
    // Filling with the key colour first means that whatever the graphic leaves unpainted holds
    // that colour, which TransparentStretch then drops.
    c->FillRect(TRect{0, 0, graphic->Width(), graphic->Height()});
    c->Brush()->SetColor(saved);
    c->Draw(0, 0, graphic);
    if (transparent) {
      TransparentStretch(canvas, rect, &temporary, transparentColor, printing);
    } else {
      QPainter* p = canvas->Painter();
      p->save();
      p->setRenderHint(QPainter::SmoothPixmapTransform, true);
      p->drawImage(QRect(rect.Left, rect.Top, rect.Width(), rect.Height()), temporary.Image());
      p->restore();
    }
    return;
  }
  graphic->SetTransparent(transparent);
  if (bitmap && transparent)
    TransparentStretch(canvas, rect, bitmap, transparentColor, false);
  else
    canvas->StretchDraw(rect, graphic);
}

void DrawBitmapTransparent(TCanvas* canvas, Integer x, Integer y, TBitmap* bitmap) {
  if (!bitmap)
    return;
  // A one-image list serves as the masking tool: AddMasked makes the transparent colour a mask,
  // and image 0 is drawn with it.
  TImageList list(bitmap->Width(), bitmap->Height());
  list.AddMasked(bitmap, bitmap->TransparentColor());
  list.Draw(canvas, x, y, 0, true);
}

void SplitBitmapToImageLists(TBitmap* bitmap, Integer tileWidth, Integer tileHeight,
                             TImageList* list1, TImageList* list2) {
  // A zero tile size would never advance x or y and the loop would not end.
  if (tileWidth < 1 || tileHeight < 1)
    return;
  TBitmap tile(tileWidth, tileHeight);
  Integer x = 0, y = 0;
  auto addTile = [&](TImageList* list) {
    tile.Canvas()->CopyRect(TRect{0, 0, tileWidth, tileHeight}, bitmap->Canvas(),
                            TRect{x, y, x + tileWidth, y + tileHeight});
    list->AddMasked(&tile, tile.TransparentColor());
  };
  while (y < bitmap->Height()) {
    addTile(list1);
    // With a second list the tiles alternate along a row: a 64-pixel strip of 16-pixel tiles puts
    // those at 0 and 32 in list1 and those at 16 and 48 in list2. Without it, all four go to
    // list1.
    if (list2) {
      x += tileWidth;
      addTile(list2);
    }
    x += tileWidth;
    if (x >= bitmap->Width()) {
      x = 0;
      y += tileHeight;
    }
  }
}

void ShiftHighCharsOfItem(TCollectionItem* item, bool encode) {
  for (PPropInfo prop : GetPropList(item, tkProperties())) {
    if (!prop->IsReadable() || !prop->IsWritable())
      continue;
    const TTypeKind kind = RootType(prop->PropType)->Kind;
    if (kind == tkString || kind == tkLString || kind == tkWString) {
      const AnsiString value = GetStrProp(item, prop);
      const AnsiString shifted = ShiftHighChars(value, encode);
      // Writes back only real changes, so property setters do not run for plain text.
      if (shifted != value)
        SetStrProp(item, prop, shifted);
    } else if (kind == tkVariant) {
      const Variant value = GetVariantProp(item, prop);
      if (VarType(value) != varString && VarType(value) != varOleStr)
        continue;
      const AnsiString text = VarToStr(value);
      const AnsiString shifted = ShiftHighChars(text, encode);
      if (shifted != text)
        SetVariantProp(item, prop, Variant(shifted));
    }
  }
}

void WriteCollectionXML(TCollection* collection, TWriter* writer, TktxComponent* report) {
  // Outside a report's own writing the collection takes the standard stream form, which
  // ReadCollectionXML recognises by its vaCollection mark.
  if (!report || !report->IsWriting) {
    writer->WriteCollection(collection);
    return;
  }
  TktxXMLSerializer serializer(nullptr);
  serializer.Owner = report->OwnerReport();
  writer->WriteListBegin();
  for (Integer i = 0; i < collection->Count(); ++i) {
    writer->WriteListBegin();
    const AnsiString text = serializer.PropertiesToText(collection->Items(i), "");
    // The long string is written by hand: type mark, four-byte length, then the bytes. ReadString
    // on the reading side expects exactly this layout.
    writer->WriteValue(vaLString);
    const Integer length = Integer(text.size());
    writer->Write(&length, 4);
    writer->Write(text.data(), length);
    writer->WriteListEnd();
  }
  writer->WriteListEnd();
}

void ReadCollectionXML(TCollection* collection, TReader* reader, TktxComponent* report) {
  // The next value's type tells the two forms apart. Items of the standard form have their string
  // properties decoded after loading.
  if (reader->NextValue() == vaCollection) {
    reader->ReadCollection(collection);
    for (Integer i = 0; i < collection->Count(); ++i)
      ShiftHighCharsOfItem(collection->Items(i), false);
    return;
  }
  TktxComponent* ownerReport = report ? report->OwnerReport() : nullptr;
  TktxXMLSerializer* current = ownerReport ? ownerReport->CurrentSerializer : nullptr;
  std::unique_ptr<TktxXMLSerializer> temporary;
  // Without a serializer at work in the owning report, a temporary one is made; ownerReport may be
  // null here.
  if (!current) {
    temporary = std::make_unique<TktxXMLSerializer>(nullptr);
    temporary->Owner = ownerReport;
  }
  // Existing items are dropped, so the collection ends up with just those from the stream.
  collection->Clear();
  reader->ReadListBegin();
  TryFinally(
      [&] {
        while (!reader->EndOfList()) {
          reader->ReadListBegin();
          TCollectionItem* item = collection->Add();
          const AnsiString text = reader->ReadString();
          // The report's own serializer fixes references once the whole
          // template is read; a temporary one resolves them at once.
          if (current)
            current->PropertiesFromText(text, item);
          else
            temporary->ReadPersistent(ownerReport, item, text);
          reader->ReadListEnd();
        }
      },
      [&] { reader->ReadListEnd(); });
}

namespace {

TMsgDlgButtons ButtonsOfFlags(Integer flags) {
  // The low four bits of the Windows message-box flags choose the buttons; the icon bits above are
  // ignored. So 0x24, a question icon with MB_YESNO, gives Yes and No, and an unlisted value gives
  // OK alone.
  switch (flags & 0x0F) {
    case MB_OKCANCEL:
      return mbOKCancel;
    case MB_ABORTRETRYIGNORE:
      return mbAbortRetryIgnore;
    case MB_YESNOCANCEL:
      return mbYesNoCancel;
    case MB_YESNO:
      return TMsgDlgButtons{mbYes, mbNo};
    case MB_RETRYCANCEL:
      return TMsgDlgButtons{mbRetry, mbCancel};
    default:
      return TMsgDlgButtons{mbOK};
  }
}

}  // namespace

void ShowErrorBox(const AnsiString& text) {
  MessageDlgCaption(text, GetResources()->Get("mbError"), mtError, TMsgDlgButtons{mbOK});
}

// Takes MB_ flags for the buttons and passes on the dialog's result, so callers compare it with
// the button they expect.
Integer ShowConfirmBox(const AnsiString& text, Integer buttons) {
  return MessageDlgCaption(text, GetResources()->Get("mbConfirm"), mtConfirmation,
                           ButtonsOfFlags(buttons));
}

void ShowInfoBox(const AnsiString& text) {
  MessageDlgCaption(text, GetResources()->Get("mbInfo"), mtInformation, TMsgDlgButtons{mbOK});
}

// ---------------------------------------------------------------------------
// Cursors

namespace {

// A 32 x 32 cursor drawn in black with a white outline, so that it shows
// on light and dark ground alike.
QCursor DrawnCursor(const std::function<void(QPainter&)>& draw, Integer hotX, Integer hotY) {
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  // The same shape is stroked twice, 4 wide in white and then 2 wide in black, which leaves a
  // white rim of one pixel on each side.
  painter.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
  draw(painter);
  painter.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap));
  draw(painter);
  // Painting must end before the image is turned into a pixmap.
  painter.end();
  return QCursor(QPixmap::fromImage(image), hotX, hotY);
}

void DrawMagnifier(QPainter& painter) {
  painter.drawEllipse(QRectF(3, 3, 16, 16));
  painter.drawLine(QPointF(17, 17), QPointF(27, 27));
  painter.drawLine(QPointF(7, 11), QPointF(15, 11));
  painter.drawLine(QPointF(11, 7), QPointF(11, 15));
}

void DrawFormatBrush(QPainter& painter) {
  painter.drawLine(QPointF(2, 2), QPointF(2, 12));
  painter.drawRect(QRectF(8, 4, 16, 6));
  painter.drawLine(QPointF(24, 7), QPointF(28, 7));
  painter.drawLine(QPointF(28, 7), QPointF(28, 14));
  painter.drawLine(QPointF(28, 14), QPointF(16, 14));
  painter.drawLine(QPointF(16, 14), QPointF(16, 28));
}

}  // namespace

void ktxInstallCursors() {
  static bool installed = false;
  if (installed || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()) || !Screen)
    return;
  // Set only once the application and Screen exist, so a call made too early does nothing and a
  // later one can still install the cursors.
  installed = true;
  Screen->SetCursors(crHand, QCursor(Qt::PointingHandCursor));
  // The hot spot 11, 11 is the centre of the lens, whose circle spans 3 to 19 both ways.
  Screen->SetCursors(crZoom, DrawnCursor(DrawMagnifier, 11, 11));
  Screen->SetCursors(crFormat, DrawnCursor(DrawFormatBrush, 2, 2));
}
