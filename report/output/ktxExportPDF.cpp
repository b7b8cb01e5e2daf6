/*
 * Drives the writing of a PDF document from its header line to its cross-reference table, and
 * holds the number, string and URI helpers that work uses. Start opens the output and reserves
 * object 1 for the page tree, StartPage, ExportObject and FinishPage then handle one page after
 * another, and Finish writes what must wait for the last page. Page drawing gathers in FContent
 * until FinishPage turns it into a stream object, while object text goes to FOutput. An object's
 * number is its place in FOffsets, which becomes the cross-reference table, so its offset must be
 * recorded just as the object starts in the output.
 */
#include "report/output/ktxExportPDF.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ShellApi.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxUtils.h"
#include "report/engine/ktxView.h"
#include "report/engine/ktxZLib.h"
#include "report/output/ktxMD5.h"

RUNTIME_ENUM_TYPE(TktxPDFProtection, ePrint, eModify, eCopy, eAnnot)
RUNTIME_SET_TYPE(TktxPDFProtectionFlags, TktxPDFProtection)

namespace {

using E = TktxPDFExport;

// Registration runs while statics are initialised; the constant exists only to trigger it. The
// values given to Default match the field initialisers in the class, so a change to one calls for
// the same change to the other.
[[maybe_unused]] const bool kPDFExportProperties = RegisterProperties<E>(
    Property("Compressed", &E::Compressed, &E::Compressed).Default(true),
    Property("EmbeddedFonts", &E::EmbeddedFonts, &E::EmbeddedFonts).Default(false),
    Property("EmbedFontsIfProtected", &E::EmbedFontsIfProtected, &E::EmbedFontsIfProtected)
        .Default(true),
    Property("OpenAfterExport", &E::OpenAfterExport, &E::OpenAfterExport).Default(false),
    Property("PrintOptimized", &E::PrintOptimized, &E::PrintOptimized),
    Property("Outline", &E::Outline, &E::Outline),
    Property("Background", &E::Background, &E::Background),
    Property("HTMLTags", &E::HTMLTags, &E::HTMLTags), Property("Quality", &E::Quality, &E::Quality),
    Property("Title", &E::Title, &E::Title), Property("Author", &E::Author, &E::Author),
    Property("Subject", &E::Subject, &E::Subject), Property("Keywords", &E::Keywords, &E::Keywords),
    Property("Creator", &E::Creator, &E::Creator), Property("Producer", &E::Producer, &E::Producer),
    Property("UserPassword", &E::UserPassword, &E::UserPassword),
    Property("OwnerPassword", &E::OwnerPassword, &E::OwnerPassword),
    Property("ProtectionFlags", &E::ProtectionFlags, &E::SetProtectionFlags),
    Property("HideToolbar", &E::HideToolbar, &E::HideToolbar),
    Property("HideMenubar", &E::HideMenubar, &E::HideMenubar),
    Property("HideWindowUI", &E::HideWindowUI, &E::HideWindowUI),
    Property("FitWindow", &E::FitWindow, &E::FitWindow),
    Property("CenterWindow", &E::CenterWindow, &E::CenterWindow),
    Property("PrintScaling", &E::PrintScaling, &E::PrintScaling));

// The comma operator gives the constant a value whatever RegisterClasses returns.
[[maybe_unused]] const bool kPDFExportClasses = (RegisterClasses<TktxPDFExport>(), true);

// Pads with zeros to the fixed width of a cross-reference entry: 1234 becomes "0000001234". The
// min keeps the unsigned subtraction from wrapping when the number has more than ten digits.
AnsiString Digits10(Int64 offset) {
  AnsiString text = IntToStr(offset);
  return AnsiString(10 - std::min<size_t>(10, text.size()), '0') + text;
}

}  // namespace

void AppendPdfNumber(AnsiString& text, Extended value) {
  // FloatToFixedStr's text worked out on the bits of the value, as that
  // function works it out from its binary mantissa: the 64-bit significand
  // times 100, rounded half away from zero at the binary point. Values it
  // leaves to the runtime's formatting (large ones, and those so near a half
  // that rounding to 18 digits first could tip them) go to it.
  if (value == 0) {
    text += "0.00";
    return;
  }
  // The comparison is negated so that NaN, for which every comparison is false, takes this branch
  // too, along with infinities and large values.
  if (!(std::fabs(value) < 1e9L)) {
    text += FloatToFixedStr(2, '.', value);
    return;
  }
  // The code below relies on the 80-bit x87 layout: eight bytes of significand with an explicit
  // top bit, then two bytes of sign and exponent.
  static_assert(sizeof(Extended) >= 10 && std::numeric_limits<Extended>::digits == 64);
  uint64_t significand = 0;
  uint16_t signAndExponent = 0;
  std::memcpy(&significand, &value, 8);
  std::memcpy(&signAndExponent, reinterpret_cast<const char*>(&value) + 8, 2);
  // value = significand * 2^-shift
  const int shift = 16446 - (signAndExponent & 0x7FFF);
  // A zero exponent or a clear top bit marks a number that is not normalised, for which the
  // formula above does not hold. The limit on shift keeps the 128-bit shifts below in range for
  // tiny values.
  if ((signAndExponent & 0x7FFF) == 0 || (significand >> 63) == 0 || shift >= 127) {
    text += FloatToFixedStr(2, '.', value);
    return;
  }
  // The significand times 100 needs up to 71 bits, hence the 128-bit type. For 1.0 the shift is
  // 63, so scaled >> shift gives 100 hundredths.
  const unsigned __int128 scaled = static_cast<unsigned __int128>(significand) * 100;
  const unsigned __int128 unit = static_cast<unsigned __int128>(1) << shift;
  const unsigned __int128 rest = scaled & (unit - 1), half = unit >> 1;
  const unsigned __int128 distance = rest > half ? rest - half : half - rest;
  // An exact half has distance 0 and stays on the fast path: 0.125 is 12.5 hundredths and rounds
  // up to 13, giving "0.13". Values within 1/8192 of a hundredth of a half, but not on it, go to
  // the runtime.
  if (distance != 0 && distance <= (unit >> 13)) {
    text += FloatToFixedStr(2, '.', value);
    return;
  }
  const uint64_t units = static_cast<uint64_t>(scaled >> shift) + (rest >= half ? 1 : 0);
  // The sign is dropped when the value rounds to nothing, so -0.001 gives "0.00" and not "-0.00".
  const bool negative = units != 0 && (signAndExponent & 0x8000) != 0;
  // Below 10^9 the whole part fits 32 bits; the digits go two at a time.
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  // The longest text has 14 characters: a sign, ten digits when 999999999.999 rounds up to
  // 1000000000.00, the point and two decimals. It is filled from the end backwards.
  char buffer[16];
  char* const end = buffer + sizeof buffer;
  char* at = end - 2;
  std::memcpy(at, kPairs + 2 * (units % 100), 2);
  *--at = '.';
  uint32_t whole = uint32_t(units / 100);
  // For 1234.5 units is 123450: "50" and the point are already placed, this loop puts "34", and
  // the step after it puts "12".
  for (; whole >= 100; whole /= 100) {
    at -= 2;
    std::memcpy(at, kPairs + 2 * (whole % 100), 2);
  }
  if (whole >= 10) {
    at -= 2;
    std::memcpy(at, kPairs + 2 * whole, 2);
  } else {
    *--at = char('0' + whole);
  }
  if (negative)
    *--at = '-';
  text.append(at, end);
}

AnsiString PdfNumber(Extended value) {
  AnsiString text;
  AppendPdfNumber(text, value);
  return text;
}

AnsiString EscapePdfString(const AnsiString& bytes) {
  // Sized for the worst case, in which every byte is escaped to two, so PutPdfStringByte needs no
  // bounds check; the unused tail is cut off afterwards.
  AnsiString result(bytes.size() * 2, '\0');
  char* at = result.data();
  for (const char c : bytes)
    at = PutPdfStringByte(at, c);
  result.resize(size_t(at - result.data()));
  return result;
}

AnsiString UnicodeHexText(const WideString& text) {
  AnsiString result = "FEFF";
  for (char16_t unit : text)
    result += IntToHex(Integer(unit), 4);
  return result;
}

AnsiString UriText(const AnsiString& url) {
  static const char kHex[] = "0123456789ABCDEF";
  AnsiString uri;
  for (const char c : Utf8Encode(AnsiToWide(url))) {
    // The unsigned type matters: bytes from 128 up could be negative as char, which would spoil
    // both the range test and the index into kHex.
    const Byte b = Byte(c);
    if (b > ' ' && b < 127) {
      uri += c;
    } else {
      uri += '%';
      uri += kHex[b >> 4];
      uri += kHex[b & 15];
    }
  }
  return uri;
}

AnsiString PdfStringText(const AnsiString& url) {
  // Line breaks are already percent-encoded by UriText, so only parentheses and backslashes are
  // left for the escaping to change.
  return "(" + EscapePdfString(UriText(url)) + ")";
}

AnsiString NewGuidText() {
  TGUID guid{};
  CreateGUID(guid);
  return GUIDToString(guid);
}

TktxPDFOutlineNode::~TktxPDFOutlineNode() {
  // Siblings are freed one after the other, not recursively, so that a long
  // outline level cannot exhaust the stack.
  TktxPDFOutlineNode* next = Next;
  // Children are freed by recursion, so the stack depth follows the nesting of the outline and not
  // the number of its entries.
  delete First;
  while (next) {
    TktxPDFOutlineNode* after = next->Next;
    // Unlinking the node first makes its own destructor find no siblings; otherwise it would free
    // the rest of the chain that this loop still walks.
    next->Next = nullptr;
    delete next;
    next = after;
  }
}

TktxPDFExport::TktxPDFExport(TComponent* owner, bool noRegister)
    : TktxCustomExportFilter(owner, noRegister) {
  Author = u"Ketrel";
  Subject = u"Ketrel PDF export";
  if (Application)
    Creator = AnsiToWide(Application->Name());
  FSecurity.SetProtectionFlags({TktxPDFProtection::ePrint, TktxPDFProtection::eModify,
                                TktxPDFProtection::eCopy, TktxPDFProtection::eAnnot});
  DefaultExt = GetResourceString(8708);
  FilterDesc = GetResourceString(8707);
}

TktxPDFExport::~TktxPDFExport() {
  ClearDocument();
}

AnsiString TktxPDFExport::GetDescription() const {
  return GetResources()->Get("PDFexport");
}

// ---------------------------------------------------------------------------
// Writing services

Integer TktxPDFExport::NewObject() {
  // The offset recorded is right only if the object is written next. Numbers reserved ahead, such
  // as object 1, need SetObjectOffset when their object is finally written.
  FOffsets.push_back(Digits10(FOutput->Position()));
  return Integer(FOffsets.size());
}

void TktxPDFExport::SetObjectOffset(Integer n) {
  // Numbers start at 1 and the vector at 0. n must come from an earlier NewObject, as the index is
  // not checked.
  FOffsets[size_t(n - 1)] = Digits10(FOutput->Position());
}

void TktxPDFExport::WriteText(const AnsiString& text) {
  if (!text.empty())
    FOutput->WriteBuffer(text.data(), LongInt(text.size()));
}

void TktxPDFExport::ContentLine(std::string_view text) {
  FContent.append(text).append("\r\n", 2);
}

void TktxPDFExport::ContentLine(std::initializer_list<std::string_view> parts) {
  // The content grows once for the whole line.
  size_t length = 2;
  for (const std::string_view part : parts)
    length += part.size();
  const size_t start = FContent.size();
  FContent.resize(start + length);
  char* at = FContent.data() + start;
  for (const std::string_view part : parts) {
    std::memcpy(at, part.data(), part.size());
    at += part.size();
  }
  std::memcpy(at, "\r\n", 2);
}

void TktxPDFExport::ContentNumbers(std::initializer_list<Extended> numbers, std::string_view op) {
  // Each number is followed by a space, so {a, b} with the operator "m" becomes "a b m" and a line
  // end.
  for (const Extended number : numbers)
    FContent.append(FNumbers.Text(number)) += ' ';
  ContentLine(op);
}

AnsiString TktxPDFExport::ObjectHeaderText(Integer n) {
  return IntToStr(n) + " 0 obj";
}

AnsiString TktxPDFExport::ObjectReferenceText(Integer n) {
  return IntToStr(n) + " 0 R";
}

// The key depends on the object number, so n must be the object the string is written in, or a
// reader cannot decrypt it.
AnsiString TktxPDFExport::EncryptedString(const AnsiString& bytes, Integer n) const {
  return "(" + EscapePdfString(FSecurity.EncryptBytes(bytes, n)) + ")";
}

AnsiString TktxPDFExport::PdfTextString(const WideString& text, Integer n) const {
  if (!FProtected)
    return "<" + UnicodeHexText(text) + ">";
  // The same UTF-16 as in the hexadecimal form, but as raw bytes with the high one first, because
  // encryption works on bytes: "A" gives FE FF 00 41 here and <FEFF0041> above.
  AnsiString bytes = "\xFE\xFF";
  for (char16_t unit : text) {
    bytes += char(unit >> 8);
    bytes += char(unit & 0xFF);
  }
  return EncryptedString(bytes, n);
}

// ---------------------------------------------------------------------------
// Document state

void TktxPDFExport::ClearDocument() {
  FOffsets.clear();
  FPageObjects.clear();
  FPages.clear();
  // FPageFonts holds plain pointers to the fonts FFonts owns, so both are emptied together.
  FPageFonts.clear();
  FFonts.clear();
  FAnnots.clear();
  FAnnotRefs.clear();
  FPageImages.clear();
  FLastRaster = QImage();
  FLastJpeg = {};
  FBlankRasters.clear();
  FWrappedTexts.clear();
  // Its room is kept for the next document only while one is written.
  AnsiString().swap(FContent);
  FPageList.reset();
  FOutline = nullptr;
  // The last colour and its text are a pair and must be reset together: colour 0 is black, written
  // "0 0 0".
  FLastColor = 0;
  FLastColorText = "0 0 0";
}

void TktxPDFExport::OpenOutput() {
  // A stream given by the caller takes precedence over FileName and stays the caller's; only a
  // file opened here is owned.
  TStream* target = Stream;
  if (!target) {
    FOwnedOutput = std::make_unique<TFileStream>(FileName, fmCreate);
    target = FOwnedOutput.get();
  }
  FBufferedOutput = std::make_unique<TktxBufferedOutput>(target);
  FOutput = FBufferedOutput.get();
}

void TktxPDFExport::CloseOutput() {
  FOutput = nullptr;
  // The buffer goes before the file, since it was built on a pointer to that file's stream.
  FBufferedOutput.reset();
  FOwnedOutput.reset();
}

bool TktxPDFExport::Start() {
  // A nested export picks its own file name, replacing any name set before: the report's name in
  // the temporary directory, or a new temporary name when the report has none.
  if (NestedExport) {
    if (Report && !Report->FileName.empty())
      FileName =
          SystemTempDir() + ChangeFileExt(ExtractFileName(SlashesToBackslashes(Report->FileName)),
                                          GetResourceString(8708));
    else
      FileName = ChangeFileExt(NewTempFileName(), GetResourceString(8708));
  }
  if (FileName.empty() && !Stream)
    return false;
  // The default directory is used only when the name carries no path of its own.
  if (ExtractFilePath(FileName).empty() && !DefaultPath.empty())
    FileName = DefaultPath + "/" + FileName;
  FProtected = !OwnerPassword.empty() || !UserPassword.empty();
  // A password no reader would accept is refused before the file is made.
  CheckPdfPassword(OwnerPassword);
  CheckPdfPassword(UserPassword);
  // Lets go of any output left from an export that was started but not finished.
  CloseOutput();
  OpenOutput();
  ClearDocument();
  // The identifier enters the key preparation and is written again as /ID in the trailer. Both
  // must be the same text, because readers derive the key from it.
  FFileId = MD5Hex(NewGuidText());
  if (FProtected) {
    FSecurity.OwnerPassword = OwnerPassword;
    FSecurity.UserPassword = UserPassword;
    FSecurity.PrepareEncryptionKeys(FFileId);
    // Read back after the preparation, so that the property shows what FSecurity holds.
    OwnerPassword = FSecurity.OwnerPassword;
    // In a protected file EmbedFontsIfProtected decides about embedding and overwrites
    // EmbeddedFonts, which WriteCatalog reads later.
    EmbeddedFonts = EmbedFontsIfProtected;
  }
  // The report's own prepared pages come first; PreviewPages serves when there is no report or it
  // has none. This must follow ClearDocument, which resets FOutline.
  FStore = Report && Report->PreviewPages() ? Report->PreviewPages() : PreviewPages;
  if (Outline && FStore)
    FOutline = FStore->Outline.get();
  WriteLine("%PDF-1.5");
  // This must be the first object, because each page names "1 0 R" as its parent. The offset noted
  // now is a placeholder until WritePagesTree sets the real one.
  NewObject();
  return true;
}

void TktxPDFExport::StartPage(TktxReportPage* page, Integer) {
  FPageImages.clear();
  // The factor 0.75 is 72 / 96, from screen pixels to points: a height of 794 becomes 595.5.
  FPages.push_back({Double(page->Height() * 0.75L)});
  FPageWidth = page->Width() * 0.75L;
  FPageHeight = page->Height() * 0.75L;
  // The margins are in millimetres: the drawing is already placed inside
  // them by the export driving, this is only a small extra offset.
  FMarginLeft = page->LeftMargin * 0.05L;
  FMarginTop = page->TopMargin * 0.05L;
  FContent.clear();
  // Each page starts with a fresh graphics state, so the font and fill colour known from the last
  // page no longer hold. Empty means unknown, which makes the next text set them again.
  FPageFont.clear();
  FPageFillColor.clear();
  if (page->Color() != clNone)
    WritePageColorRectangle(page, page->Color());
}

void TktxPDFExport::ExportObject(TktxComponent* obj) {
  // The runtime's class information tells a view as a dynamic cast would,
  // in a fraction of its time.
  if (!obj || !obj->InheritsFrom(TktxView::StaticClass()))
    return;
  auto* view = static_cast<TktxView*>(obj);
  if (ExportNotPrintable || view->Printable)
    ExportObjectToPdf(view);
}

// Writes a stream object's dictionary end, its data (encrypted with object
// n's key in a protected file) and "endstream"/"endobj".
void TktxPDFExport::WriteStreamObject(Integer n, std::string_view data,
                                      const AnsiString& lengthKeys, bool lineEndAfterData) {
  // The caller has already written the object header and "<<"; lengthKeys supplies the length and
  // the closing ">>". The length counts the bytes before encryption, which stays right because RC4
  // does not change their number.
  WriteLine(lengthKeys);
  WriteLine("stream");
  if (FProtected)
    WriteText(FSecurity.EncryptBytes(AnsiString(data), n));
  else
    FOutput->WriteBuffer(data.data(), LongInt(data.size()));
  // This line end is not part of the stream's length. It is meant for binary data; uncompressed
  // page content already ends its lines with CR LF.
  if (lineEndAfterData)
    WriteText("\r\n");
  WriteLine("endstream");
  WriteLine("endobj");
}

void TktxPDFExport::FinishPage(TktxReportPage*, Integer) {
  // Must come before the content is measured, since an open frame run still has a saved graphics
  // state to restore.
  CloseFrameRun();
  const Integer n = NewObject();
  WriteLine(ObjectHeaderText(n));
  WriteText("<< ");
  const AnsiString contentSize = IntToStr(Int64(FContent.size()));
  if (Compressed) {
    if (!FDeflater)
      FDeflater = std::make_unique<TZDeflater>(1);
    // The span does not own its bytes, so they are written before the deflater is used again.
    const std::span<const Byte> deflated = FDeflater->Deflate(FContent.data(), FContent.size());
    WriteStreamObject(
        n, std::string_view(reinterpret_cast<const char*>(deflated.data()), deflated.size()),
        "/Filter /FlateDecode /Length " + IntToStr(Int64(deflated.size())) + " /Length1 " +
            contentSize + " >>",
        true);
  } else {
    WriteStreamObject(n, FContent, "/Length " + contentSize + " >>", false);
  }
  FContent.clear();
  // The fonts themselves are written in Finish, but the page's resources refer to them by object
  // number, so the numbers must exist by now.
  ReserveFontNumbers();

  const Integer p = NewObject();
  FPageObjects.push_back(p);
  WriteLine(ObjectHeaderText(p));
  WriteLine("<<");
  WriteLine("/Type /Page");
  WriteLine("/Parent 1 0 R");
  WriteLine("/MediaBox [0 0 " + PdfNumber(FPageWidth) + " " + PdfNumber(FPageHeight) + " ]");
  // Only the references are written here; the link annotations themselves follow in Finish.
  // Clearing the text keeps one page's links off the next.
  if (!FAnnotRefs.empty()) {
    WriteLine("/Annots [");
    WriteText(FAnnotRefs);
    WriteLine("]");
    FAnnotRefs.clear();
  }
  WritePageResources();
  WriteLine("/Contents " + ObjectReferenceText(n));
  WriteLine(">>");
  WriteLine("endobj");
  // Comes after WritePageResources, which still looks up the pictures' object numbers in FImages.
  ResetImageTable();
}

void TktxPDFExport::WritePageResources() {
  WriteLine("/Resources <<");
  WriteText("/Font << ");
  for (TktxPDFFont* font : FPageFonts)
    WriteText(font->ResourceName + " " + ObjectReferenceText(font->ObjectNumber) + " ");
  WriteLine(">>");
  if (!FPageImages.empty()) {
    // A picture placed twice on the page is one entry: a dictionary takes
    // each key once.
    WriteText("/XObject << ");
    for (size_t k = 0; k < FPageImages.size(); ++k) {
      const Integer i = FPageImages[k];
      // Looks for the same index earlier in the list: with {3, 5, 3} the third entry is found at
      // the front and skipped.
      if (std::find(FPageImages.begin(), FPageImages.begin() + std::ptrdiff_t(k), i) !=
          FPageImages.begin() + std::ptrdiff_t(k))
        continue;
      // The resource name carries the index into FImages, while the reference carries the
      // picture's object number; the two are different counts.
      WriteText("/Im" + IntToStr(i) + " " + ObjectReferenceText(FImages[size_t(i)].ObjectNumber) +
                " ");
    }
    WriteLine(">>");
  }
  WriteLine("/ProcSet [/PDF /Text /ImageC ]");
  WriteLine(">>");
}

// ---------------------------------------------------------------------------
// Finish

void TktxPDFExport::WritePagesTree() {
  // Replaces the offset noted in Start, now that the list of pages is complete.
  SetObjectOffset(1);
  WriteLine(ObjectHeaderText(1));
  WriteLine("<<");
  WriteLine("/Type /Pages");
  WriteText("/Kids [");
  for (Integer p : FPageObjects)
    WriteText(IntToStr(p) + " 0 R ");
  WriteLine("]");
  WriteLine("/Count " + IntToStr(Int64(FPageObjects.size())));
  WriteLine(">>");
  WriteLine("endobj");
}

AnsiString TktxPDFExport::DateText() const {
  // In this format "nn" is the minutes, as "mm" is already the month. The time is local and
  // carries no zone.
  return "D:" + FormatDateTime("yyyymmddhhnnss", Now());
}

Integer TktxPDFExport::WriteInfo() {
  const Integer i = NewObject();
  WriteLine(ObjectHeaderText(i));
  WriteLine("<<");
  WriteLine("/Title " + PdfTextString(Title, i));
  WriteLine("/Author " + PdfTextString(Author, i));
  WriteLine("/Subject " + PdfTextString(Subject, i));
  WriteLine("/Keywords " + PdfTextString(Keywords, i));
  WriteLine("/Creator " + PdfTextString(Creator, i));
  WriteLine("/Producer " + PdfTextString(Producer, i));
  // Taken once, so that the creation and modification dates agree.
  const AnsiString date = DateText();
  // Every string in a protected file has to be encrypted, so the date takes the same path as the
  // other texts; otherwise a plain literal is enough.
  if (FProtected) {
    WriteLine("/CreationDate " + PdfTextString(AnsiToWide(date), i));
    WriteLine("/ModDate " + PdfTextString(AnsiToWide(date), i));
  } else {
    WriteLine("/CreationDate (" + date + ")");
    WriteLine("/ModDate (" + date + ")");
  }
  WriteLine(">>");
  WriteLine("endobj");
  return i;
}

void TktxPDFExport::WriteCatalog(Integer catalog, Integer outlineRoot) {
  WriteLine(ObjectHeaderText(catalog));
  WriteLine("<<");
  WriteLine("/Type /Catalog");
  // An embedded OpenType font program needs a reader of version 1.6.
  if (EmbeddedFonts && std::any_of(FFonts.begin(), FFonts.end(),
                                   [](const auto& font) { return font->HasCompactOutlines(); }))
    WriteLine("/Version /1.6");
  WriteLine("/Pages 1 0 R");
  WriteLine(AnsiString("/PageMode ") + (Outline ? "/UseOutlines" : "/UseNone"));
  if (outlineRoot > 0)
    WriteLine("/Outlines " + ObjectReferenceText(outlineRoot));
  WriteLine("/ViewerPreferences <<");
  if (!Title.empty())
    WriteLine("/DisplayDocTitle true");
  if (HideToolbar)
    WriteLine("/HideToolbar true");
  if (HideMenubar)
    WriteLine("/HideMenubar true");
  if (HideWindowUI)
    WriteLine("/HideWindowUI true");
  if (FitWindow)
    WriteLine("/FitWindow true");
  if (CenterWindow)
    WriteLine("/CenterWindow true");
  // PrintScaling is off by default, so readers are asked not to scale pages unless it is turned
  // on.
  if (!PrintScaling)
    WriteLine("/PrintScaling /None");
  WriteLine(">>");
  WriteLine(">>");
  WriteLine("endobj");
}

void TktxPDFExport::WriteEncryptionDictionary() {
  // These two values are escaped but not encrypted, since a reader needs them to check the
  // password and find the key. The size is passed along so that zero bytes do not end the text.
  const auto block = [](const TktxPDFPasswordBlock& b) {
    return EscapePdfString(AnsiString(reinterpret_cast<const char*>(b.data()), b.size()));
  };
  WriteLine("/Encrypt <<");
  WriteLine("/Filter /Standard");
  WriteLine("/V 2");
  WriteLine("/R 3");
  WriteLine("/Length 128");
  WriteLine("/P " + IntToStr(FSecurity.P()));
  WriteLine("/O (" + block(FSecurity.O()) + ")");
  WriteLine("/U (" + block(FSecurity.U()) + ")");
  WriteLine(">>");
}

void TktxPDFExport::WriteXrefAndTrailer(Integer catalog, Integer info) {
  // Taken before "xref" is written, as startxref must point at that very word.
  const Int64 xref = FOutput->Position();
  // One more than the objects written, for the reserved entry 0: twelve objects give "0 13" and
  // /Size 13.
  const AnsiString size = IntToStr(Int64(FOffsets.size()) + 1);
  WriteLine("xref");
  WriteLine("0 " + size);
  WriteLine("0000000000 65535 f");
  for (const AnsiString& offset : FOffsets)
    WriteLine(offset + " 00000 n");
  WriteLine("trailer");
  WriteLine("<<");
  WriteLine("/Size " + size);
  WriteLine("/Root " + ObjectReferenceText(catalog));
  WriteLine("/Info " + ObjectReferenceText(info));
  WriteLine("/ID [<" + FFileId + "><" + FFileId + ">]");
  if (FProtected)
    WriteEncryptionDictionary();
  WriteLine(">>");
  WriteLine("startxref");
  WriteLine(IntToStr(xref));
  WriteLine("%%EOF");
}

void TktxPDFExport::Finish() {
  // Without a successful Start, or after an earlier Finish, there is no output and nothing to
  // close.
  if (!FOutput)
    return;
  // The output is let go whatever happens while the document is closed.
  TryFinally(
      [this] {
        for (auto& font : FFonts)
          WriteFonts(font.get());
        WritePagesTree();
        const Integer info = WriteInfo();
        // A root of 0 tells WriteCatalog to leave out the /Outlines entry.
        const Integer outlineRoot = Outline ? WriteOutline() : 0;
        if (!FAnnots.empty())
          WriteAnnotations();
        // The catalog's number is taken directly before it is written, so the recorded offset is
        // the right one.
        const Integer catalog = NewObject();
        WriteCatalog(catalog, outlineRoot);
        WriteXrefAndTrailer(catalog, info);
        // Flushed while the file or stream is still open and before the buffer is dropped. The
        // document's lists can be cleared only now, because the steps above read the fonts,
        // annotations and offsets.
        FBufferedOutput->Flush();
        ClearDocument();
      },
      [this] { CloseOutput(); });
  // Runs after CloseOutput, so the viewer finds a closed file. With a caller's stream there is no
  // file to show.
  if (OpenAfterExport && !Stream)
    ShellExecute(nullptr, "open", FileName, "", "", SW_SHOWNORMAL);
}
