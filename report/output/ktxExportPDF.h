// The PDF export filter: one PDF 1.5 page per exported report page. Lines,
// shapes and check boxes become vector paths, text objects real text in
// embedded or named composite fonts, every other object a JPEG picture. The
// report's outline becomes the document outline, URLs become link
// annotations, and passwords protect the file with the standard security
// handler (128-bit RC4).
#pragma once

#include <QImage>

#include <array>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/runtime/Streams.h"
#include "platform/runtime/TypInfo.h"
#include "report/engine/ktxClass.h"
#include "report/engine/ktxView.h"
#include "report/engine/ktxZLib.h"
#include "report/output/ktxBufferedOutput.h"
#include "report/output/ktxPDFFont.h"
#include "report/output/ktxPDFNumberCache.h"
#include "report/output/ktxPDFSecurity.h"

class TktxView;
class TktxCustomMemoView;
class TktxCustomLineView;
class TktxShapeView;
class TktxCheckBoxView;
class TktxFrameLine;
class TktxFrame;
class TktxDrawText;

using TktxPDFEncBit = TktxPDFProtection;
using TktxPDFEncBits = TktxPDFProtectionFlags;

// What the outline and the page links need of an exported page.
struct TktxPDFPage {
  Double Height = 0;  // in points
};

// One link annotation, reserved while its page is exported and written at
// the end.
struct TktxPDFAnnot {
  Integer Number = 0;
  AnsiString Rect;       // "Left Bottom Right Top"
  AnsiString Hyperlink;  // the /URI string as written; empty for a page link
  Integer DestPage = 0;  // page index from 0
  Integer DestY = 0;
};

// One entry of the document outline (and the root, which has no entry).
// Freeing a node frees its next sibling and its first child.
struct TktxPDFOutlineNode {
  ~TktxPDFOutlineNode();
  Integer Number = 0;
  Integer Dest = -1;
  Integer Top = 0;
  Integer CountTree = 0;
  Integer Count = 0;
  AnsiString Title;
  TktxPDFOutlineNode* First = nullptr;
  TktxPDFOutlineNode* Last = nullptr;
  TktxPDFOutlineNode* Next = nullptr;
  TktxPDFOutlineNode* Prev = nullptr;
  TktxPDFOutlineNode* Parent = nullptr;
};

// A picture object of the document and the MD5 of its JPEG bytes.
struct TktxPDFImage {
  Integer ObjectNumber = 0;
  std::array<Byte, 16> Digest{};
};

// A rasterised picture's JPEG bytes and their MD5.
struct TktxPDFJpeg {
  AnsiString Bytes;
  std::array<Byte, 16> Digest{};
};

// How a frame side strokes.
struct TktxPDFStroke {
  TColor Color = 0;
  TktxFrameStyle Style = fsSolid;
  Extended Width = 0;
};

// The position texts of the object being exported, in points.
struct TktxPDFObjectRect {
  AnsiString Left, Top, Right, Bottom, W, H;
};

// What the wrapped lines of a text object depend on: its text, its font,
// its rectangle and its layout settings.
struct TktxPDFTextLayoutKey {
  std::vector<WideString> Text;
  AnsiString FontName;
  Integer FontSize = 0;
  unsigned long FontStyle = 0;
  Byte FontCharset = 0;
  TColor FontColor = 0;
  Integer Width = 0, Height = 0;
  bool WordWrap = false, AllowTags = false, RTLReading = false, WordBreak = false;
  bool Clipped = false, Wysiwyg = false, KeepDefaultCharset = false;
  Integer Rotation = 0;
  Extended ParagraphGap = 0, CharSpacing = 0;
  bool operator==(const TktxPDFTextLayoutKey&) const = default;
};

struct TktxPDFTextLayoutKeyHash {
  size_t operator()(const TktxPDFTextLayoutKey& key) const;
};

// The lines a text object is written in; for a text kept as its one line,
// that line's width.
struct TktxPDFTextLines {
  std::vector<WideString> Lines;
  std::optional<Extended> OneLineWidth;
};

class TktxPDFExport : public TktxCustomExportFilter {
  RUNTIME_CLASS(TktxPDFExport, TktxCustomExportFilter)
 public:
  explicit TktxPDFExport(TComponent* owner, bool noRegister = false);
  ~TktxPDFExport() override;

  AnsiString GetDescription() const override;
  TModalResult ShowModal() override;
  bool Start() override;
  void StartPage(TktxReportPage* page, Integer index) override;
  void ExportObject(TktxComponent* obj) override;
  void FinishPage(TktxReportPage* page, Integer index) override;
  void Finish() override;

  // Published.
  bool Compressed = true;
  bool EmbeddedFonts = false;
  bool EmbedFontsIfProtected = true;
  bool OpenAfterExport = false;
  bool PrintOptimized = false;
  bool Outline = false;
  bool Background = false;
  bool HTMLTags = true;
  Integer Quality = 95;
  WideString Title, Author, Subject, Keywords, Creator, Producer;
  AnsiString UserPassword, OwnerPassword;
  bool HideToolbar = false, HideMenubar = false, HideWindowUI = false;
  bool FitWindow = false, CenterWindow = false, PrintScaling = false;
  TktxPDFEncBits ProtectionFlags() const { return FSecurity.ProtectionFlags(); }
  void SetProtectionFlags(TktxPDFEncBits value) { FSecurity.SetProtectionFlags(value); }

  // The prepared pages whose outline and anchors the export reads when the
  // report has none.
  TktxCustomPreviewPages* PreviewPages = nullptr;

  // --- The document writer's services.
  // Reserves the next object number at the current offset.
  Integer NewObject();
  // Records the current offset as object n's.
  void SetObjectOffset(Integer n);
  Integer ObjectCount() const { return Integer(FOffsets.size()); }
  void WriteLine(const AnsiString& text) { WriteText(text + "\r\n"); }
  void WriteText(const AnsiString& text);
  static AnsiString ObjectHeaderText(Integer n);
  static AnsiString ObjectReferenceText(Integer n);
  // A text string held by object n: hexadecimal UTF-16 with a byte-order
  // mark, or encrypted and escaped in a protected file.
  AnsiString PdfTextString(const WideString& text, Integer n) const;
  bool IsProtected() const { return FProtected; }
  const AnsiString& FileId() const { return FFileId; }
  Integer PageCount() const { return Integer(FPages.size()); }

  // --- Page geometry and drawing helpers.
  Extended PdfX(Extended x) const { return x * 0.75L + FMarginLeft; }
  Extended PdfY(Extended y) const { return FPageHeight - FMarginTop - y * 0.75L; }
  AnsiString PdfColorText(TColor color);
  static AnsiString DashPatternText(TktxFrameStyle style, Extended width);
  // The content buffer of the page being exported.
  const AnsiString& Content() const { return FContent; }
  void ContentLine(std::string_view text);
  // The parts one after the other as one line.
  void ContentLine(std::initializer_list<std::string_view> parts);
  // One line of the content: the numbers, each followed by a space, then the
  // operator.
  void ContentNumbers(std::initializer_list<Extended> numbers, std::string_view op);

  // --- Pictures.
  Integer FindImage(const std::array<Byte, 16>& digest) const;
  Integer AddImage(Integer objectNumber, const std::array<Byte, 16>& digest);
  void ResetImageTable();

  // --- Fonts.
  Integer GetPageFontIndex(TFont* font);
  TktxPDFFont* GetDocumentFont(TFont* font);
  bool IsStyleSimulatedFont(TFont* font);
  const std::vector<std::unique_ptr<TktxPDFFont>>& DocumentFonts() const { return FFonts; }

 private:
  friend class TktxPDFExportDialog;

  void ClearDocument();
  void OpenOutput();
  void CloseOutput();
  void WriteStreamObject(Integer n, std::string_view data, const AnsiString& lengthKeys,
                         bool lineEndAfterData);
  AnsiString DateText() const;
  void WritePagesTree();
  Integer WriteInfo();
  void WriteCatalog(Integer catalog, Integer outlineRoot);
  void WriteXrefAndTrailer(Integer catalog, Integer info);
  void WriteEncryptionDictionary();
  AnsiString EncryptedString(const AnsiString& bytes, Integer n) const;
  void WritePageResources();

  // Graphics (page graphics and pictures).
  void ExportObjectToPdf(TktxView* view);
  void WritePageColorRectangle(TktxReportPage* page, TColor color);
  void WriteLineView(TktxCustomLineView* line);
  void WriteArrowHead(Extended x1, Extended y1, Extended x2, Extended y2, TktxCustomLineView* line);
  void WriteShape(TktxShapeView* shape);
  void WriteRoundRect(TktxShapeView* shape);
  void WriteCheckBox(TktxCheckBoxView* box);
  void WriteRasterised(TktxView* view);
  void WriteImageObject(const TktxPDFJpeg& jpeg, Integer width, Integer height, Integer& resource);
  // The frame's sides, each with its colour, dash and width where they
  // differ from the side before it.
  void WriteFrameLines(TktxView* view);
  // The sides of a frame drawn alike, in the colour, dash and width the
  // frame run holds.
  void WriteFramePath(TktxView* view);
  // A double or dotted side, drawn with its own state saved and restored.
  void WriteShapedFrameSide(TktxView* view, TktxFrameLine* line, TktxFrameType type);
  // Opens the frame run if none is open and sets in it the colour, dash and
  // width of line where they differ from what it holds.
  void SelectFrameStroke(TktxFrameLine* line);
  // Ends the frame run: the page's level holds again what it held before.
  void CloseFrameRun();
  // One side of a frame; its colour, dash and width only withState.
  void WriteFrameSide(TktxFrameLine* line, bool withState, const AnsiString& x1,
                      const AnsiString& y1, const AnsiString& x2, const AnsiString& y2);
  AnsiString PointText(Extended x, Extended y) const;

  // Text content.
  void WriteTextObject(TktxCustomMemoView* memo);
  // Layout, clip, background, frame, rotation, underlines and lines; under
  // the export's lock.
  void WriteTextBody(TktxCustomMemoView* memo, TktxDrawText* layout);
  // The lines of a text object laid out in rect by the configured layout;
  // wrapped lines are taken from an object laid out alike before where
  // there is one. Valid until the next text object.
  const TktxPDFTextLines& TextLines(TktxCustomMemoView* memo, const TRect& rect,
                                    TktxDrawText* layout);
  // Saves the graphics state and clips to the object's frame; draws the
  // shadow. True when the shadow took the fill colour.
  bool WriteTextClip(TktxCustomMemoView* memo);
  // Sets the font ("/F<n> <size>") and the fill colour at the page's level
  // where they differ from what it holds.
  void SelectTextState(const AnsiString& fontName, Integer size, const AnsiString& color);

  // Fonts.
  void ReserveFontNumbers();
  void WriteFonts(TktxPDFFont* font);
  AnsiString ToUnicodeText(TktxPDFFont* font, const AnsiString& name) const;

  // Outline and links.
  void AddObjectLink(const AnsiString& url);
  void AddUriLink(const AnsiString& url);
  void AddPageLink(Integer page, Extended y);
  bool FindAnchor(const AnsiString& name, Integer& page, Extended& top) const;
  Integer WriteOutline();
  void BuildOutlineTree(TktxPDFOutlineNode* parent, Integer& base);
  void WriteOutlineNode(TktxPDFOutlineNode* node);
  void WriteAnnotations();
  bool IsPageExported(Integer page) const;
  // The position among the exported pages of a report page; -1 when not
  // exported.
  Integer ExportedPageIndex(Integer page) const;

  // What the document is written to: the buffer in front of the file or of
  // the caller's stream.
  TStream* FOutput = nullptr;
  std::unique_ptr<TStream> FOwnedOutput;
  std::unique_ptr<TktxBufferedOutput> FBufferedOutput;
  std::vector<AnsiString> FOffsets;
  std::vector<Integer> FPageObjects;
  std::vector<TktxPDFPage> FPages;
  std::vector<std::unique_ptr<TktxPDFFont>> FFonts;
  std::vector<TktxPDFFont*> FPageFonts;
  std::vector<TktxPDFAnnot> FAnnots;
  AnsiString FAnnotRefs;
  std::vector<TktxPDFImage> FImages;
  std::vector<Integer> FPageImages;
  // The last rasterised picture and its JPEG: the same picture on the next
  // page is not encoded again.
  QImage FLastRaster;
  TktxPDFJpeg FLastJpeg;
  // The JPEGs of objects without a picture of their own (the page
  // backgrounds) by their size and attributes, which all their pixels
  // depend on: pages of a few sizes take turns without drawing them again.
  std::map<AnsiString, TktxPDFJpeg> FBlankRasters;
  // The lines of the texts wrapped so far: the same texts in the same
  // objects come back on page after page.
  std::unordered_map<TktxPDFTextLayoutKey, TktxPDFTextLines, TktxPDFTextLayoutKeyHash>
      FWrappedTexts;
  // The lines of the last text kept as its one line.
  TktxPDFTextLines FOneLine;
  // The content of the page being exported; its room serves page after page.
  AnsiString FContent;
  // The pages' contents are deflated one after the other with one state.
  std::unique_ptr<TZDeflater> FDeflater;
  Extended FPageWidth = 0, FPageHeight = 0, FMarginLeft = 0, FMarginTop = 0;
  bool FProtected = false;
  TktxPDFSecurity FSecurity;
  AnsiString FFileId;
  TColor FLastColor = 0;
  AnsiString FLastColorText = "0 0 0";
  // The position texts of the object being exported.
  TktxPDFObjectRect FRect;
  TktxPDFNumberCache FNumbers;
  // The font and the fill colour the page's level holds, outside every
  // object's saved state; empty when not known.
  AnsiString FPageFont;
  AnsiString FPageFillColor;
  // The frame run: texts framed alike one after the other are drawn inside
  // one saved state that holds their frames' colour, dash and width, set
  // only where they change. Anything else that strokes ends it, so that it
  // finds the page's own state.
  bool FFrameRunOpen = false;
  // The stroke the run holds; unset until its first frame.
  std::optional<TktxPDFStroke> FRunStroke;
  // The font and fill colour of the page's level when the run began, which
  // its end brings back.
  AnsiString FRunFont;
  AnsiString FRunFillColor;
  // The last frame side's width and its text.
  Extended FLastSideWidth = 0;
  AnsiString FLastSideWidthText;
  // The last font name asked of IsStyleSimulatedFont and its answer.
  AnsiString FSimulatedStyleName;
  bool FSimulatedStyleKnown = false;
  bool FSimulatedStyle = false;
  std::unique_ptr<TStringList> FPageList;
  TktxCustomOutline* FOutline = nullptr;
  // The prepared pages of the export under way.
  TktxCustomPreviewPages* FStore = nullptr;
};

// The side every drawn side of a frame strokes like; null when none is
// drawn or they differ.
TktxFrameLine* UniformFrameLine(TktxFrame* frame);
// Every number of the file: two decimals, "." as separator.
AnsiString PdfNumber(Extended value);
// The same text appended to text.
void AppendPdfNumber(AnsiString& text, Extended value);
// LF, CR, parentheses and backslashes escaped with a backslash.
AnsiString EscapePdfString(const AnsiString& bytes);
// One byte as EscapePdfString writes it, put at `at`, which has room for
// two; answers the place after it.
inline char* PutPdfStringByte(char* at, char byte) {
  switch (byte) {
    case '\n':
      *at++ = '\\';
      *at++ = 'n';
      break;
    case '\r':
      *at++ = '\\';
      *at++ = 'r';
      break;
    case '(':
    case ')':
    case '\\':
      *at++ = '\\';
      *at++ = byte;
      break;
    default:
      *at++ = byte;
  }
  return at;
}

// "FEFF" and four upper-case hex digits per UTF-16 code unit.
AnsiString UnicodeHexText(const WideString& text);
// The URL as a URI of printable ASCII: each byte of its UTF-8 form beyond
// that, and the space, percent-encoded ("%D0%BF"); a "%" stays as it is.
AnsiString UriText(const AnsiString& url);
// The URL's URI as a PDF string, "\", "(" and ")" escaped.
AnsiString PdfStringText(const AnsiString& url);
// A new GUID in registry form, "{XXXXXXXX-XXXX-...}".
AnsiString NewGuidText();
