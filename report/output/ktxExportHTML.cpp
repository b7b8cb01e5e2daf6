/*
 * Writes a report as HTML tables, using a matrix that arranges the report's objects into rows and
 * columns. Start sets up the matrix, ExportObject fills it, and FinishPage either records a page
 * boundary or, with Multipage, writes the page to its own file and empties the matrix. Finish
 * writes the single document if there is one, then the optional navigator and frameset, and opens
 * the result. WritePage is shared by both modes and calls Cell for each occupied grid position.
 * File locations and the links to them are computed by separate methods, which must stay in step.
 */
#include "report/output/ktxExportHTML.h"

#include <algorithm>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/MathUtils.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/ShellApi.h"
#include "report/engine/ktxLineView.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxUtils.h"
#include "report/output/ktxExportDialog.h"
#include "report/output/ktxExportSupport.h"
#include "report/output/ktxTaggedText.h"

namespace {

const char* const kGenerator = "<meta name=Generator content=\"Orvek report engine\">";
const char* const kContentType =
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">";

void WriteLine(TStream* out, const AnsiString& text) {
  const AnsiString line = text + "\r\n";
  out->WriteBuffer(line.data(), LongInt(line.size()));
}

void WriteLines(TStream* out, const TStrings* lines) {
  for (Integer i = 0; i < lines->Count(); ++i)
    WriteLine(out, lines->Strings(i));
}

// Links need forward slashes even when the file path was built with backslashes.
AnsiString Slashes(AnsiString text) {
  for (char& c : text)
    if (c == '\\')
      c = '/';
  return text;
}

AnsiString Str(Int64 value) {
  return IntToStr(value);
}

// Innermost first: b, i, u, s, then a coloured span.
AnsiString WrapTaggedRun(const AnsiString& run, TFontStyles style, TColor color) {
  // Escaping comes before the tags are added; done afterwards, it would turn the tags themselves
  // into visible text.
  AnsiString text = EscapeHtmlText(run);
  const std::pair<TFontStyle, const char*> tags[] = {
      {fsBold, "b"}, {fsItalic, "i"}, {fsUnderline, "u"}, {fsStrikeOut, "s"}};
  for (const auto& [flag, tag] : tags)
    if (style.Contains(flag))
      text = AnsiString("<") + tag + ">" + text + "</" + tag + ">";
  // Colour 0 is black, the page's own text colour as set in the body tag, so it needs no span.
  if (color != 0) {
    const TColor rgb = ColorToRGB(color);
    // The low byte of the colour is red and the third is blue, while HTML wants red first. So
    // $0000FF gives "ff0000".
    AnsiString hex =
        IntToHex(rgb & 0xFF, 2) + IntToHex((rgb >> 8) & 0xFF, 2) + IntToHex((rgb >> 16) & 0xFF, 2);
    for (char& c : hex)
      c = char(std::tolower(Byte(c)));
    text = "<span style=\"color:#" + hex + "\">" + text + "</span>";
  }
  return text;
}

const char* HAlignName(TktxHAlign align) {
  switch (align) {
    case haRight:
      return "Right";
    case haCenter:
      return "Center";
    case haBlock:
      return "Justify";
    default:
      return "Left";
  }
}

const char* VAlignName(TktxVAlign align) {
  switch (align) {
    case vaBottom:
      return "Bottom";
    case vaCenter:
      return "Middle";
    default:
      return "Top";
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Text routines

AnsiString EscapeHtmlText(const AnsiString& utf8) {
  // Works byte by byte, which suits UTF-8 because the bytes of multibyte characters never equal
  // the ASCII characters tested here. A carriage return is dropped and the line feed after it
  // becomes the break: "a\r\nb" gives "a<br>b". A line feed on its own stays a plain newline,
  // which a browser shows as a space.
  AnsiString result;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    switch (c) {
      case '\n':
        result += i > 0 && utf8[i - 1] == '\r' ? "<br>" : "\n";
        break;
      case '\r':
        break;
      case '"':
        result += "&quot;";
        break;
      case '&':
        result += "&amp;";
        break;
      case '<':
        result += "&lt;";
        break;
      case '>':
        result += "&gt;";
        break;
      default:
        result += c;
    }
  }
  return result;
}

// Tags are read in every text, whether or not its view allowed them.
AnsiString FormatTaggedText(const WideString& text) {
  // Neighbouring characters with equal style and colour are joined into one run, so two bold
  // letters and a plain one give "<b>ab</b>c" and not a tag pair per letter. The inner loop takes
  // at least the character at start, so the outer loop always moves on.
  const std::vector<TktxTaggedChar> chars = TaggedChars(text, false);
  AnsiString result;
  for (size_t start = 0; start < chars.size();) {
    size_t end = start;
    WideString run;
    while (end < chars.size() && chars[end].Style == chars[start].Style &&
           chars[end].Color == chars[start].Color)
      run += chars[end++].Char;
    result += WrapTaggedRun(Utf8Encode(run), chars[start].Style, chars[start].Color);
    start = end;
  }
  return result;
}

AnsiString UrlEncode(const AnsiString& text) {
  AnsiString result;
  for (const char c : text) {
    // The cast to Byte matters because isalnum is undefined for negative values, and the limit of
    // 128 keeps out letters that only the current locale knows. Other bytes become a percent sign
    // and two hex digits, so a space gives "%20".
    if (std::isalnum(Byte(c)) && Byte(c) < 128)
      result += c;
    else
      result += "%" + IntToHex(Integer(Byte(c)), 2);
  }
  return result;
}

// ---------------------------------------------------------------------------
// The filter

namespace {

using H = TktxHTMLExport;
// The constant exists so that its initialiser registers the properties during static
// initialisation; nothing reads its value. The three document lists are registered with a getter
// alone.
[[maybe_unused]] const bool kHTMLExportProperties = RegisterProperties<H>(
    Property("OpenAfterExport", &H::OpenAfterExport, &H::OpenAfterExport).Default(false),
    Property("FixedWidth", &H::FixedWidth, &H::FixedWidth).Default(false),
    Property("ExportPictures", &H::ExportPictures, &H::ExportPictures).Default(true),
    Property("PicsInSameFolder", &H::PicsInSameFolder, &H::PicsInSameFolder).Default(false),
    Property("ExportStyles", &H::ExportStyles, &H::ExportStyles).Default(true),
    Property("Navigator", &H::Navigator, &H::Navigator).Default(false),
    Property("Multipage", &H::Multipage, &H::Multipage).Default(false),
    Property("MozillaFrames", &H::MozillaFrames, &H::MozillaFrames).Default(false),
    Property("AbsLinks", &H::AbsLinks, &H::AbsLinks).Default(false),
    Property("Background", &H::Background, &H::Background),
    Property("Centered", &H::Centered, &H::Centered),
    Property("EmptyLines", &H::EmptyLines, &H::EmptyLines),
    Property("HTMLDocumentBegin", &H::HTMLDocumentBegin),
    Property("HTMLDocumentBody", &H::HTMLDocumentBody),
    Property("HTMLDocumentEnd", &H::HTMLDocumentEnd),
    Property("URLTarget", &H::URLTarget, &H::URLTarget), Property("Print", &H::Print, &H::Print),
    Property("PictureType", &H::PictureType, &H::PictureType));

}  // namespace

TktxHTMLExport::TktxHTMLExport(TComponent* owner)
    : TktxCustomExportFilter(owner),
      FDocumentBegin(std::make_unique<TStringList>()),
      FDocumentBody(std::make_unique<TStringList>()),
      FDocumentEnd(std::make_unique<TStringList>()),
      FBackground(std::make_unique<TBitmap>()) {
  // The head is left open on purpose: WriteHead adds the title and styles after these lines and
  // closes it. FDocumentEnd closes the body and document that WriteHead and WritePage open.
  FDocumentBegin->Add("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">");
  FDocumentBegin->Add("<html><head>");
  FDocumentBegin->Add(kContentType);
  FDocumentBegin->Add(kGenerator);
  FDocumentEnd->Add("</body></html>");
  FilterDesc = GetResourceString(8210);
  DefaultExt = GetResourceString(8211);
  OutputFiles = std::make_unique<TStringList>();
}

TktxHTMLExport::~TktxHTMLExport() = default;

AnsiString TktxHTMLExport::GetDescription() const {
  return GetResources()->Get("HTMLexport");
}

TModalResult TktxHTMLExport::ShowModal() {
  // With a stream as the target there is no file to ask for, so the dialog is skipped and the
  // options stay as set.
  if (Stream)
    return mrOk;
  TktxExportDialog dialog(nullptr, this, GetResourceString(8200));
  TCheckBox* styles = dialog.AddOption(8202, ExportStyles);
  TCheckBox* sameFolder = dialog.AddOption(8204, PicsInSameFolder);
  TCheckBox* fixedWidth = dialog.AddOption(8205, FixedWidth);
  TCheckBox* navigator = dialog.AddOption(8206, Navigator);
  TCheckBox* multipage = dialog.AddOption(8207, Multipage);
  TCheckBox* background = dialog.AddOption(8209, Background);
  TComboBox* pictures = dialog.AddChoice(8203, {GetResourceString(8313), "JPEG", "BMP", "GIF"});
  TCheckBox* open = dialog.AddOpenOption(8201, OpenAfterExport);
  // Start forces these four options for a nested export, so the boxes are shown but cannot be
  // changed.
  for (TCheckBox* box : {multipage, background, navigator, sameFolder})
    box->SetEnabled(!NestedExport);
  pictures->SetItemIndex(!ExportPictures        ? 0
                         : PictureType == gpBMP ? 2
                         : PictureType == gpGIF ? 3
                                                : 1);
  // Nothing the user ticked reaches the filter before OK.
  if (dialog.ShowModal() != mrOk)
    return mrCancel;
  dialog.ReadPageRange();
  ExportPictures = pictures->ItemIndex() != 0;
  // The order must match the entries of the pictures combo box. Entry 0 means no pictures, so its
  // type has no effect on picture views, which ExportObject then leaves out. The clamp keeps an
  // index of -1 inside the table.
  const TktxPictureType types[] = {gpPNG, gpJPG, gpBMP, gpGIF};
  PictureType = types[std::clamp(pictures->ItemIndex(), 0, 3)];
  ExportStyles = styles->Checked();
  PicsInSameFolder = sameFolder->Checked();
  FixedWidth = fixedWidth->Checked();
  Navigator = navigator->Checked();
  Multipage = multipage->Checked();
  Background = background->Checked();
  OpenAfterExport = open->Checked();
  return dialog.RunSaveDialog();
}

// Prepares one run and returns false if there is neither a file name nor a stream. That test comes
// before the matrix is created, so after a refusal Finish finds no matrix and does nothing.
bool TktxHTMLExport::Start() {
  // A nested export overrides the user's options and writes to the temporary folder, named after
  // the report file or, if the report has none, after a new temporary name.
  if (NestedExport) {
    OpenAfterExport = false;
    ExportPictures = true;
    PicsInSameFolder = true;
    Navigator = Multipage = Background = false;
    const AnsiString reportFile = ExportReportFileName(Report);
    FileName = reportFile.empty()
                   ? ChangeFileExt(NewTempFileName(), DefaultExt)
                   : SystemTempDir() + ChangeFileExt(ExtractFileName(reportFile), DefaultExt);
  }
  OutputFiles->Clear();
  if (FileName.empty() && !Stream)
    return false;
  FileName = ExportFilePath(FileName, DefaultPath, false);
  FPageCounter = 0;
  FPictureCounter = 0;
  FMatrix = std::make_unique<TktxIEMatrix>(UseFileCache, ExportTempDir(Report));
  FMatrix->Report = Report;
  FMatrix->ShowProgressWindow = ShowProgress && !Multipage;
  FMatrix->PositionTolerance = 0.5;
  FMatrix->RotatedAsPicture = true;
  FMatrix->DropDuplicateBorders = true;
  FMatrix->ExportBackground = Background;
  FMatrix->PageBackgroundAsPicture = false;
  FMatrix->IncludeNotPrintable = ExportNotPrintable;
  FMatrix->ExportRichText = true;
  FMatrix->RichAsPlainText = true;
  FMatrix->KeepEmptyRows = EmptyLines;
  // A stream takes one document and has no folder beside it, so separate pages, picture views and
  // the navigator are switched off. These assignments stay in the filter after the run.
  if (Stream)
    Multipage = ExportPictures = Navigator = false;
  return true;
}

// The counter starts at 0 and is raised before the page is written, so the first file in Multipage
// mode is "1.html". The background of the previous page is discarded.
void TktxHTMLExport::StartPage(TktxReportPage*, Integer) {
  ++FPageCounter;
  FHasPageBackground = false;
  FBackground->SetSize(0, 0);
}

void TktxHTMLExport::ExportObject(TktxComponent* obj) {
  auto* view = dynamic_cast<TktxView*>(obj);
  if (!view || (!view->Printable && !ExportNotPrintable))
    return;
  // Text and line views can be expressed in the table itself, so they are always added. Other
  // views would need picture files and depend on ExportPictures.
  if (dynamic_cast<TktxCustomMemoView*>(view) || dynamic_cast<TktxLineView*>(view) ||
      ExportPictures)
    FMatrix->AddObject(view);
  // The page background is recognised by its name and also painted into a bitmap for the body tag.
  // Shifting by the view's negative position puts its top left corner at 0, 0 of the bitmap.
  if (view->Name() == "_pagebackground" && ExportPictures && Background) {
    FHasPageBackground = true;
    FBackground->SetSize(Integer(Round(view->Width())), Integer(Round(view->Height())));
    view->Draw(FBackground->Canvas(), 1, 1, -view->AbsLeft(), -view->AbsTop());
  }
}

void TktxHTMLExport::FinishPage(TktxReportPage* page, Integer index) {
  // In a single document the matrix keeps growing over all pages; recording the page here gives
  // WritePage the break positions it uses to split the tables.
  if (!Multipage) {
    FMatrix->RecordPage(ExportPageOrientation(page), ExportPageMirrorMargins(page), page->Width(),
                        page->Height(), page->LeftMargin, page->TopMargin, page->RightMargin,
                        page->BottomMargin, index);
    return;
  }
  // Each page is prepared, written and cleared on its own, so its rows and style numbers start
  // afresh. The guard clears the matrix when writing ends; the handler clears it as well because
  // Prepare or CreateOutput may fail before the guard exists.
  try {
    FMatrix->Prepare();
    std::unique_ptr<TFileStream> file =
        CreateOutput(PictureFolderPath() + Str(FPageCounter) + ".html");
    struct TClear {
      TktxIEMatrix* Matrix;
      ~TClear() { Matrix->Clear(); }
    } clear{FMatrix.get()};
    WritePage(file.get());
  } catch (const Exception& e) {
    FMatrix->Clear();
    HandleExportFailure(Report, e);
  }
}

void TktxHTMLExport::Finish() {
  if (!FMatrix)
    return;
  // The guard drops the matrix on every way out, including a cancelled run or an exception.
  struct TCleanup {
    TktxHTMLExport* Filter;
    ~TCleanup() { Filter->FMatrix.reset(); }
  } cleanup{this};
  // With Multipage the pages were already written by FinishPage. A cancelled single document ends
  // the run here, so no navigator is made and nothing is opened.
  if (!Multipage && !WriteSingleDocument())
    return;
  if (Navigator) {
    WriteNavigator();
    WriteFrameset();
  }
  // Separate pages without a navigator have no file at FileName, so the first page is opened.
  // Otherwise FileName is the document itself or the frameset.
  if (OpenAfterExport && !Stream)
    ShellExecute(nullptr, "open",
                 Multipage && !Navigator ? PictureFolderPath() + "1.html" : FileName, "", "",
                 SW_SHOWNORMAL);
}

// False when the user cancelled while the matrix was prepared: then no
// file is written.
bool TktxHTMLExport::WriteSingleDocument() {
  // WritePage tests FProgress to decide whether to report progress, so the guard must reset it
  // even when an exception leaves this method.
  struct TFree {
    TktxHTMLExport* Filter;
    ~TFree() { Filter->FProgress.reset(); }
  } freeProgress{this};
  if (ShowProgress) {
    FProgress = std::make_unique<TktxProgress>(nullptr);
    FProgress->Execute(FPageCounter - 1, GetResources()->Get("ProgressWait"), true, true);
  }
  FMatrix->Prepare();
  if (FProgress && FProgress->Terminated())
    return false;
  std::unique_ptr<TFileStream> file;
  // With a navigator, FileName is reserved for the frameset, and the document goes beside the
  // navigator as main.html.
  if (!Stream)
    file = CreateOutput(Navigator ? PictureFolderPath() + "main.html" : FileName);
  WritePage(Stream ? Stream : file.get());
  FMatrix->Clear();
  return true;
}

// The name is listed in OutputFiles only after the file has been created, so a failed attempt is
// not listed. A bare file name has no folder to create.
std::unique_ptr<TFileStream> TktxHTMLExport::CreateOutput(const AnsiString& fileName) {
  const AnsiString folder = ExtractFileDir(fileName);
  if (!folder.empty())
    ForceDirectories(folder);
  auto file = std::make_unique<TFileStream>(fileName, fmCreate);
  OutputFiles->Add(fileName);
  return file;
}

// ---------------------------------------------------------------------------
// Names

AnsiString TktxHTMLExport::NameOnly() const {
  return ChangeFileExt(ExtractFileName(FileName), "");
}

// Gives a prefix for file names rather than a plain folder. For "out/sales.html" it is
// "out/sales.files/", or "out/sales." when everything goes into the same folder, so page 1 becomes
// "out/sales.1.html".
AnsiString TktxHTMLExport::PictureFolderPath() const {
  const AnsiString folder = ExtractFileDir(FileName);
  const AnsiString prefix = folder.empty() ? AnsiString() : folder + "/";
  return PicsInSameFolder ? prefix + NameOnly() + "." : prefix + NameOnly() + ".files/";
}

// The prefix for links inside a document, matching where PictureFolderPath puts the files.
// Separate pages and main.html already lie in the ".files" folder, so their links need no prefix;
// a document at FileName has to name that folder. The order of the tests matters: the same-folder
// case applies whatever the other options say.
AnsiString TktxHTMLExport::LinkPrefix() const {
  if (PicsInSameFolder)
    return NameOnly() + ".";
  if (Multipage)
    return "";
  if (AbsLinks)
    return ExtractFileDir(FileName) + "/" + NameOnly() + ".files/";
  if (Navigator)
    return "";
  return NameOnly() + ".files/";
}

// The frameset always lies at FileName itself, outside the ".files" folder, so unlike LinkPrefix
// this names the folder even with Multipage or Navigator.
AnsiString TktxHTMLExport::FramePrefix() const {
  return PicsInSameFolder ? NameOnly() + "." : NameOnly() + ".files/";
}

// The report's own name is preferred; without one, the title is its file name with the extension
// removed. The result is UTF-8, as the content type declares.
AnsiString TktxHTMLExport::Title() const {
  const AnsiString name = ExportReportName(Report);
  if (!name.empty())
    return AnsiToUtf8(name);
  return AnsiToUtf8(ChangeFileExt(ExtractFileName(ExportReportFileName(Report)), ""));
}

// ---------------------------------------------------------------------------
// Documents

void TktxHTMLExport::WriteHead(TStream* out) {
  WriteLines(out, FDocumentBegin.get());
  WriteLine(out, "");
  if (Print)
    WriteLine(out,
              "<script language=\"javascript\" type=\"text/javascript\"> parent.focus(); "
              "parent.print();</script>");
  WriteLine(out, "<title>" + Title() + "</title>");
  if (ExportStyles) {
    WriteLine(out, "<style type=\"text/css\"><!-- ");
    WriteLine(out, ".page_break {page-break-before: always;}");
    for (Integer k = 0; k < FMatrix->StyleCount(); ++k)
      WriteStyle(out, k);
    WriteLine(out, "--></style>");
  }
  WriteLine(out, "</head>");
  // The body tag is left unfinished so that WritePage can add a background attribute before
  // closing it.
  WriteLine(out, "<body");
}

// Writes the class "s" plus index. Cell refers to the same number through the object's
// StyleNumber, so both must use the matrix's numbering.
void TktxHTMLExport::WriteStyle(TStream* out, Integer index) {
  const TktxIEMStyle* style = FMatrix->StyleByIndex(index);
  const TFontStyles fontStyle = style->Font->Style();
  WriteLine(out, ".s" + Str(index) + " {");
  // Font sizes are in points at 72 to the inch and are converted to pixels at 96 to the inch: 10
  // points give 13.33, written as 13px.
  AnsiString font = " font-family: " + AnsiToUtf8(style->Font->Name()) +
                    ";\r\n font-size: " + Str(Round(Extended(style->Font->Size()) * 96 / 72)) +
                    "px;\r\n color: " + ColorToHtmlHex(style->Font->Color()) + ";";
  if (fontStyle.Contains(fsBold))
    font += " font-weight: bold;";
  font += fontStyle.Contains(fsItalic) ? " font-style: italic;" : " font-style: normal;";
  AnsiString decoration;
  if (fontStyle.Contains(fsUnderline))
    decoration = " text-decoration: underline";
  if (fontStyle.Contains(fsStrikeOut))
    decoration += decoration.empty() ? " text-decoration: line-through" : " | line-through";
  if (!decoration.empty())
    decoration += ";";
  WriteLine(out, font + decoration);
  WriteLine(out, style->Color == clNone
                     ? AnsiString(" background-color: transparent;")
                     : " background-color: " + ColorToHtmlHex(style->Color) + ";");
  if (style->ParagraphGap > 0) {
    // A CSS length takes a full stop whatever the system's separator.
    AnsiString gap = FloatToStrTwoPlaces(style->ParagraphGap);
    std::replace(gap.begin(), gap.end(), FormatSettings.DecimalSeparator, '.');
    WriteLine(out, "  text-indent: " + gap + "px;");
  }
  if (!style->FrameTyp.Empty()) {
    WriteLine(out, " border-color:" + ColorToHtmlHex(style->FrameColor) + "; border-style: solid;");
    const std::pair<TktxFrameType, const char*> sides[] = {
        {ftLeft, "left"}, {ftRight, "right"}, {ftTop, "top"}, {ftBottom, "bottom"}};
    for (const auto& [side, name] : sides)
      WriteLine(out, AnsiString(" border-") + name + "-width: " +
                         (style->FrameTyp.Contains(side) ? Str(Round(style->FrameWidth)) : "0px") +
                         ";");
  }
  WriteLine(out, AnsiString(" text-align: ") + HAlignName(style->HAlign) +
                     "; vertical-align: " + VAlignName(style->VAlign) + ";");
  WriteLine(out, "}");
}

void TktxHTMLExport::WritePage(TStream* out) {
  WriteHead(out);
  if (FHasPageBackground && ExportPictures) {
    // The folder has to exist before the picture is saved, since in a single document at FileName
    // nothing may have created it yet.
    const AnsiString name = "backgrnd." + PictureTypeExt(PictureType);
    ForceDirectories(ExtractFileDir(PictureFolderPath() + name));
    SaveGraphicToFile(FBackground.get(), PictureFolderPath() + name, PictureType);
    OutputFiles->Add(PictureFolderPath() + name);
    WriteLine(out, " background=\"" + Slashes(LinkPrefix() + name) + "\"");
  }
  WriteLine(out, " bgcolor=\"#FFFFFF\" text=\"#000000\">");
  WriteLines(out, FDocumentBody.get());
  // Page links and the navigator jump to "PageN" anchors. The first is written here; later ones
  // follow each page break.
  WriteLine(out, "<a name=\"PageN1\"></a>");
  AnsiString table = "<table";
  if (FixedWidth)
    table += " width=\"" + Str(Round(FMatrix->MaxRight() - FMatrix->LeftMark())) + "\"";
  if (Centered)
    table += " align=\"center\"";
  table += " border=\"0\" cellspacing=\"0\" cellpadding=\"0\"";
  WriteLine(out, table + ">");
  // The matrix counts column edges, so there is one column fewer than ColumnCount. A first row one
  // pixel high fixes the widths: edges at 0, 50 and 120 give cells of 50 and 70. It is kept in a
  // string because every new table after a page break needs it again.
  AnsiString widths = "<tr style=\"height: 1px\">";
  if (FMatrix->ColumnCount() < 2)
    widths += "<td/>";
  for (Integer i = 0; i + 2 <= FMatrix->ColumnCount(); ++i)
    widths +=
        "<td width=\"" + Str(Round(FMatrix->ColumnLeft(i + 1) - FMatrix->ColumnLeft(i))) + "\"/>";
  widths += "</tr>";
  WriteLine(out, widths);

  Integer page = 0;
  // Rows are also bounded by edges, so the last row is RowCount - 2 and r + 1 is always a valid
  // edge.
  for (Integer r = 0; r + 2 <= FMatrix->RowCount(); ++r) {
    if (FProgress && FProgress->Terminated())
      break;
    bool pageBreak = false;
    // A row ends the current page once its lower edge reaches the recorded break. Both sides are
    // rounded so that tiny differences in position do not push the break to the next row. With
    // Multipage no pages are recorded, so no break occurs.
    if (page < FMatrix->PageCount() &&
        Round(FMatrix->RowTop(r + 1)) >= Round(FMatrix->PageBreakAt(page))) {
      ++page;
      pageBreak = true;
      if (FProgress)
        FProgress->Tick();
    }
    // A row of 20.6 units becomes 20 pixels high. Thin rows that round to 0 are given one pixel so
    // that they still have a height.
    Int64 height = Round((FMatrix->RowTop(r + 1) - FMatrix->RowTop(r)) / 1.03);
    if (height == 0)
      height = 1;
    WriteLine(out, "<tr style=\"height:" + Str(height) + "px\">");
    AnsiString cells;
    for (Integer c = 0; c + 2 <= FMatrix->ColumnCount(); ++c) {
      // An index of -1 marks an empty grid position, which still needs a cell to keep the
      // following ones in their columns.
      const Integer index = FMatrix->CellAt(c, r);
      cells += index == -1 ? AnsiString("<td/>") : Cell(FMatrix->ObjectByIndex(index), index);
    }
    WriteLine(out, cells);
    WriteLine(out, "</tr>");
    // The table is closed at every break, but a new one is opened only if rows remain. As page was
    // already raised, the first break writes the anchor "PageN2".
    if (pageBreak) {
      WriteLine(out, "</table>");
      if (r < FMatrix->RowCount() - 2) {
        WriteLine(out, "<a name=\"PageN" + Str(page + 1) + "\"></a>");
        WriteLine(out, table + " class=\"page_break\">");
        WriteLine(out, widths);
      }
    }
  }
  // A single document has its last table closed by the break of its last page. Without recorded
  // pages, or without any rows, no break does that, so it is closed here.
  if (Multipage || FMatrix->RowCount() < 2)
    WriteLine(out, "</table>");
  WriteLines(out, FDocumentEnd.get());
}

AnsiString TktxHTMLExport::Cell(TktxIEMObject* obj, Integer index) {
  // An object covering several grid positions is met once for each of them. The first visit writes
  // the cell with its spans; the later ones must add nothing, as an extra cell would push the rest
  // of the row to the right.
  if (obj->Written != 0)
    return "";
  obj->Written = 1;
  Integer x, y, dx, dy;
  FMatrix->PlacementOf(index, x, y, dx, dy);
  AnsiString cell = "<td";
  if (dx > 1)
    cell += " colspan=\"" + Str(dx) + "\"";
  if (dy > 1)
    cell += " rowspan=\"" + Str(dy) + "\"";
  if (ExportStyles && obj->StyleNumber != -1)
    cell += " class=\"s" + Str(obj->StyleNumber) + "\"";
  // A cell without text would otherwise take the line height of its font and stretch a low row.
  // The inline size overrides the one from the style class.
  if (Trim(WideToAnsi(obj->Lines->Text())).empty())
    cell += " style=\"font-size:1px\"";
  cell += ">";
  AnsiString url = obj->URL;
  if (!url.empty()) {
    // A leading "@" marks a link to a report page. "@3" becomes "#PageN3" in a single document and
    // the file "3.html", with the link prefix, when pages are separate.
    if (url[0] == '@')
      url = Multipage ? Slashes(LinkPrefix() + Trim(url.substr(1)) + ".html")
                      : "#PageN" + url.substr(1);
    cell += "<a href=\"" + url + "\"" + (URLTarget.empty() ? "" : " target=" + URLTarget) + ">";
  }
  cell += CellContent(obj);
  if (!url.empty())
    cell += "</a>";
  return cell + "</td>";
}

AnsiString TktxHTMLExport::CellContent(TktxIEMObject* obj) {
  if (obj->HasText) {
    WideString text = obj->Lines->Text();
    // The text ends with a line break after its last line; left in place, it would show as an
    // extra "<br>".
    if (text.ends_with(u"\r\n"))
      text.resize(text.size() - 2);
    const AnsiString html = Trim(FormatTaggedText(text));
    // The non-breaking space keeps the cell from being empty.
    return html.empty() ? AnsiString("&nbsp;") : html;
  }
  if (!obj->Bitmap)
    return "";
  // The counter is reset only in Start, so picture names stay unique over all pages of a run,
  // including separate page files in one folder.
  const AnsiString name = "img" + Str(FPictureCounter) + "." + PictureTypeExt(PictureType);
  ForceDirectories(ExtractFileDir(PictureFolderPath() + name));
  SaveGraphicToFile(obj->Bitmap.get(), PictureFolderPath() + name, PictureType);
  OutputFiles->Add(PictureFolderPath() + name);
  ++FPictureCounter;
  return "<img src=\"" + Slashes(AnsiToUtf8(LinkPrefix() + name)) + "\" width=\"" +
         Str(obj->Bitmap->Width()) + "\" height=\"" + Str(obj->Bitmap->Height()) + "\" alt=\"\">";
}

// ---------------------------------------------------------------------------
// Navigator

void TktxHTMLExport::WriteNavigator() {
  // Writes the bar with the page buttons. Its script relies on the frameset for two things: the
  // variable ktCurPage in the parent window and a frame named mainFrame. Renaming either in
  // WriteFrameset breaks the navigation.
  std::unique_ptr<TFileStream> file = CreateOutput(PictureFolderPath() + "nav.html");
  TStream* out = file.get();
  auto text = [](const char* key) { return AnsiToUtf8(GetResources()->Get(key)); };
  WriteLine(out, "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">");
  WriteLine(out, "<html><head>");
  WriteLine(out, kContentType);
  WriteLine(out, kGenerator);
  WriteLine(out, "<title></title>");
  WriteLine(out, "<style type=\"text/css\"><!--");
  WriteLine(out,
            "body { font-family: Tahoma; font-size: 8px; font-weight: bold; font-style: normal; "
            "text-align: center; vertical-align: middle; }");
  WriteLine(out, "input {text-align: center}");
  WriteLine(out,
            ".nav { font : 9pt Tahoma; color : #283e66; font-weight : bold; text-decoration : "
            "none;}");
  WriteLine(out, "--></style>");
  WriteLine(out, "<script language=\"javascript\" type=\"text/javascript\"><!--");
  WriteLine(out, "  var ktPgCnt = " + Str(FPageCounter) + ";");
  WriteLine(out, "  var ktRepName = \"" + UrlEncode(ExportReportFileName(Report)) + "\";");
  WriteLine(out, AnsiString("  var ktMultipage = ") + (Multipage ? "1" : "0") + ";");
  // The navigator lies next to the pages it loads, so a prefix is needed only when the files share
  // the document's folder and carry its name in front.
  WriteLine(out, "  var ktPrefix = \"" + (PicsInSameFolder ? NameOnly() + "." : "") + "\";");
  WriteLine(out, "  function DoPage(PgN) {");
  // A page outside 1 to ktPgCnt, or the one already shown, loads nothing, and the edit field goes
  // back to the current page.
  WriteLine(out, "    if ((PgN > 0) && (PgN <= ktPgCnt) && (PgN != parent.ktCurPage)) {");
  WriteLine(out, "      if (ktMultipage > 0)");
  // Separate pages are loaded by file name; in a single document the frame jumps to the anchor
  // WritePage wrote for that page.
  WriteLine(out, "        parent.mainFrame.location = ktPrefix + PgN + \".html\";");
  WriteLine(out, "      else");
  WriteLine(out, "        parent.mainFrame.location = ktPrefix + \"main.html#PageN\" + PgN;");
  WriteLine(out, "      UpdateNav(PgN);");
  WriteLine(out, "    } else document.PgForm.PgEdit.value = parent.ktCurPage;");
  WriteLine(out, "  }");
  WriteLine(out, "  function UpdateNav(PgN) {");
  WriteLine(out, "    parent.ktCurPage = PgN;");
  WriteLine(out, "    document.PgForm.PgEdit.value = PgN;");
  // First and previous are disabled on page 1, next and last on the final page; with a single page
  // all four are disabled.
  WriteLine(out,
            "    document.PgForm.bFirst.disabled = document.PgForm.bPrev.disabled = (PgN == 1);");
  WriteLine(out,
            "    document.PgForm.bNext.disabled = document.PgForm.bLast.disabled = (PgN == "
            "ktPgCnt);");
  WriteLine(out, "  }");
  WriteLine(out, "  function RefreshRep() {");
  WriteLine(out,
            "    parent.location = \"result?report=\" + ktRepName + \"&multipage=\" + "
            "ktMultipage;");
  WriteLine(out, "  }");
  WriteLine(out, "  function PrintRep() {");
  WriteLine(out, "    parent.mainFrame.focus(); parent.mainFrame.print();");
  WriteLine(out, "  }");
  WriteLine(out, "--></script></head>");
  WriteLine(out,
            "<body bgcolor=\"#DDDDDD\" text=\"#000000\" leftmargin=\"0\" topmargin=\"4\" "
            "onload=\"UpdateNav(parent.ktCurPage)\">");
  // Pressing Enter in the edit field submits the form. The handler turns that into a page change,
  // and returning false stops the browser from sending the form.
  WriteLine(out,
            "<form name=\"PgForm\" onsubmit=\"DoPage(document.PgForm.PgEdit.value); return "
            "false;\" action=\"\">");
  WriteLine(out, "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" border=\"0\"><tr>");
  // The action is placed inside a double-quoted attribute, so it must not contain double quotes
  // itself. Captions come from the resources and are converted to UTF-8 to match the declared
  // charset.
  auto button = [&](const char* name, const char* key, const AnsiString& action) {
    WriteLine(out, AnsiString("<td width=\"60\" align=\"center\"><input type=\"button\" name=\"") +
                       name + "\" class=\"nav\" value=\"" + text(key) + "\" onClick=\"" + action +
                       "\"></td>");
  };
  button("bFirst", "HTMLNavFirst", "DoPage(1)");
  button("bPrev", "HTMLNavPrev", "DoPage(Math.max(parent.ktCurPage - 1, 1))");
  // The field's initial value is plain text, not evaluated script; the body's onload handler
  // replaces it with the page number.
  WriteLine(out,
            "<td width=\"100\" align=\"center\"><input type=\"text\" class=\"nav\" "
            "name=\"PgEdit\" value=\"parent.ktCurPage\" size=\"4\"></td>");
  button("bNext", "HTMLNavNext", "DoPage(parent.ktCurPage + 1)");
  button("bLast", "HTMLNavLast", "DoPage(ktPgCnt)");
  WriteLine(out, "<td width=\"20\">&nbsp;</td>");
  WriteLine(out, "<td align=\"right\" class=\"nav\">" + text("HTMLNavTotal") +
                     ": <script language=\"javascript\" type=\"text/javascript\"> "
                     "document.write(ktPgCnt);</script></td>");
  WriteLine(out, "<td width=\"10\">&nbsp;</td>");
  WriteLine(out, "</tr></table></form></body></html>");
}

// Writes the file the user named, which holds only the two frames. The current page is kept here
// because this document stays loaded while the main frame changes pages.
void TktxHTMLExport::WriteFrameset() {
  std::unique_ptr<TFileStream> file = CreateOutput(FileName);
  TStream* out = file.get();
  const AnsiString prefix = Slashes(FramePrefix());
  WriteLine(out,
            "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Frameset//EN\" "
            "\"http://www.w3.org/TR/html4/frameset.dtd\">");
  WriteLine(out, "<html><head>");
  WriteLine(out, "<title>" + Title() + "</title>");
  WriteLine(out, kContentType);
  WriteLine(out,
            "<script language=\"javascript\" type=\"text/javascript\"> var ktCurPage = "
            "1;</script></head>");
  WriteLine(out, "<frameset rows=\"32,*\" cols=\"*\">");
  WriteLine(out,
            "<frame name=\"topFrame\" src=\"" + prefix + "nav.html\" noresize scrolling=\"no\">");
  // The first page shown must agree with the initial ktCurPage of 1: either the first page file or
  // the top of main.html.
  WriteLine(out, "<frame name=\"mainFrame\" src=\"" + prefix +
                     (Multipage ? "1.html\">" : "main.html\">"));
  WriteLine(out, "</frameset>");
  WriteLine(out, "</html>");
}
