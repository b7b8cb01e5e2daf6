/*
 * Keeps report objects on a grid of character cells, kt1CharX wide and kt1CharY high, for
 * dot-matrix output. The position and size setters snap their value with RoundTo or TruncTo and
 * hand the result to the base class, and the page fits its paper to whole cells in the same way.
 * Font styles flow from the page to the text and line objects that have ParentFont set, while
 * setting a style on an object ends that link. ApplyDMPStyle turns a style into the fixed screen
 * font of pages and texts.
 */
#include "report/engine/ktxDMPClass.h"

#include "platform/runtime/MathUtils.h"
#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxRes.h"

namespace {

using namespace ktx_memo_published;
using D = TktxDMPMemoView;

[[maybe_unused]] const bool kDMPMemoProperties = RegisterProperties<D>(
    AutoWidth(), Flag("AllowExpressions", &TktxCustomMemoView::AllowExpressions, true),
    ktx_published::DataField(), ktx_published::DataSet(), ktx_published::DataSetName(),
    DisplayFormat(), ExpressionDelimiters(), FlowTo(),
    Property("FontStyle", &D::FontStyle, &D::SetFontStyle).Stored(&D::IsFontStyleStored),
    ktx_published::Frame(), HAlign(), Flag("HideZeros", &TktxCustomMemoView::HideZeros, false),
    Memo(), ParentFont(), Flag("RTLReading", &TktxCustomMemoView::RTLReading, false),
    Flag("SuppressRepeated", &TktxCustomMemoView::SuppressRepeated, false),
    Flag("WordWrap", &TktxCustomMemoView::WordWrap, true),
    Property("TruncOutboundText", &D::TruncOutboundText, &D::TruncOutboundText), VAlign());

// ParentFont is declared with its default of true, whereas FontStyle leaves the question of
// storing to IsFontStyleStored.
[[maybe_unused]] const bool kDMPLineProperties = RegisterProperties<TktxDMPLineView>(
    Property("FontStyle", &TktxDMPLineView::FontStyle, &TktxDMPLineView::SetFontStyle)
        .Stored(&TktxDMPLineView::IsFontStyleStored),
    Property("ParentFont", &TktxComponent::ParentFont, &TktxComponent::SetParentFont)
        .Default(true));

[[maybe_unused]] const bool kDMPCommandProperties = RegisterProperties<TktxDMPCommand>(
    Property("Command", &TktxDMPCommand::Command, &TktxDMPCommand::Command));

[[maybe_unused]] const bool kDMPPageProperties = RegisterProperties<TktxDMPPage>(
    Property("FontStyle", &TktxDMPPage::FontStyle, &TktxDMPPage::SetFontStyle));

[[maybe_unused]] const bool kDMPClasses =
    (RegisterClasses<TktxDMPMemoView, TktxDMPLineView, TktxDMPCommand, TktxDMPPage>(), true);

// Goes to the nearest cell border: with a cell of 8, a value of 21 is 2.625 cells and becomes 24.
Extended RoundTo(Extended value, Extended cell) {
  return Extended(Round(value / cell)) * cell;
}

// Cuts towards zero: with a cell of 8, 21 becomes 16 and -5 becomes 0.
Extended TruncTo(Extended value, Extended cell) {
  return Extended(Trunc(value / cell)) * cell;
}

// "Courier New" 12 with the screen styles of a dot-matrix style, set
// without the font's change notice (which would end ParentFont).
void ApplyDMPStyle(TFont* font, TktxDMPFontStyles style) {
  TNotifyEvent notice = std::move(font->OnChange);
  // Cleared explicitly, as a move alone need not leave the handler empty.
  font->OnChange = nullptr;
  TryFinally(
      [&] {
        font->SetName("Courier New");
        font->SetSize(12);
        // Only bold, italic and underline are shown on screen; the other styles live on in the
        // object's FFontStyle.
        TFontStyles screen;
        if (style.Contains(fsxBold))
          screen.Include(fsBold);
        if (style.Contains(fsxItalic))
          screen.Include(fsItalic);
        if (style.Contains(fsxUnderline))
          screen.Include(fsUnderline);
        font->SetStyle(screen);
      },
      [&] { font->OnChange = std::move(notice); });
}

// The dot-matrix page an object lies on, or nullptr.
TktxDMPPage* DMPPageOf(TktxComponent* object) {
  return dynamic_cast<TktxDMPPage*>(object->Page());
}

// The style set is written as a number made of its lowest nine bits, so a set with bits 0 and 2
// gives 5. Equal sets add nothing.
void AddFontStyleDiff(AnsiString& text, TktxDMPFontStyles style, TktxDMPFontStyles source) {
  if (!(style == source))
    AddDiffAttr(text, "FontStyle", IntToStr(Integer(style.Bits().to_ulong() & 0x1FF)));
}

}  // namespace

// ---------------------------------------------------------------------------
// TktxDMPMemoView

TktxDMPMemoView::TktxDMPMemoView(TComponent* owner) : TktxCustomMemoView(owner) {
  // The base placed the object in its parent before this class's own
  // SetParentFont could run: the page's style is taken now.
  if (ParentFont())
    SetParentFont(true);
  ApplyDMPFont();
}

// Besides the font, the spacings and gaps are fixed, so that nothing set there shifts the text off
// the character grid.
void TktxDMPMemoView::ApplyDMPFont() {
  ApplyDMPStyle(Font(), FFontStyle);
  CharSpacing = 0;
  LineSpacing = 1;
  GapX = 0;
  GapY = 0;
}

// A style set by hand ends the inheritance; otherwise the next change of the page's style would
// overwrite it.
void TktxDMPMemoView::SetFontStyle(TktxDMPFontStyles value) {
  FFontStyle = value;
  TktxCustomMemoView::SetParentFont(false);
  ApplyDMPFont();
}

// Turning the flag on copies the page's style at once. Off a dot-matrix page, or when it is turned
// off, the present style is kept.
void TktxDMPMemoView::SetParentFont(bool value) {
  TktxCustomMemoView::SetParentFont(value);
  if (TktxDMPPage* page = value ? DMPPageOf(this) : nullptr)
    FFontStyle = page->FontStyle();
}

// With a cell of 8, a left of 21 becomes 24, but 16 for a right-aligned object, which is thus not
// pushed further right than asked.
void TktxDMPMemoView::SetLeft(Extended value) {
  TktxCustomMemoView::SetLeft(Align == baRight ? TruncTo(value, kt1CharX)
                                               : RoundTo(value, kt1CharX));
}

void TktxDMPMemoView::SetTop(Extended value) {
  TktxCustomMemoView::SetTop(RoundTo(value, kt1CharY));
}

void TktxDMPMemoView::SetWidth(Extended value) {
  TktxCustomMemoView::SetWidth(RoundTo(value, kt1CharX));
}

void TktxDMPMemoView::SetHeight(Extended value) {
  TktxCustomMemoView::SetHeight(RoundTo(value, kt1CharY));
}

// The calculated size is snapped by the same rule as SetHeight, so both give the same height for
// the same text.
Extended TktxDMPMemoView::CalcHeight() {
  return RoundTo(TktxCustomMemoView::CalcHeight(), kt1CharY);
}

Extended TktxDMPMemoView::CalcWidth() {
  return RoundTo(TktxCustomMemoView::CalcWidth(), kt1CharX);
}

void TktxDMPMemoView::DrawFrame() {
  // The frame runs through the middle of the cells around the text.
  X = RoundPixel((AbsLeft() - kt1CharX / 2) * FScaleX + FOffsetX);
  // With a left of 80, a width of 40, a cell of 8, scale 1 and no offset, the frame runs from 76
  // to 124. The base class draws only after all four edges are set.
  Y = RoundPixel((AbsTop() - kt1CharY / 2) * FScaleY + FOffsetY);
  X1 = RoundPixel((AbsLeft() + Width() + kt1CharX / 2) * FScaleX + FOffsetX);
  Y1 = RoundPixel((AbsTop() + Height() + kt1CharY / 2) * FScaleY + FOffsetY);
  TktxCustomMemoView::DrawFrame();
}

AnsiString TktxDMPMemoView::GetDescription() const {
  return GetResources()->Get("obDMPText");
}

// The base class's differences come first; the style is compared only when the source is a text
// object of this class too.
AnsiString TktxDMPMemoView::Diff(TktxComponent* source) {
  AnsiString text = TktxCustomMemoView::Diff(source);
  if (auto* memo = dynamic_cast<TktxDMPMemoView*>(source))
    AddFontStyleDiff(text, FFontStyle, memo->FFontStyle);
  return text;
}

// ---------------------------------------------------------------------------
// TktxDMPLineView

TktxDMPLineView::TktxDMPLineView(TComponent* owner) : TktxCustomLineView(owner) {
  // As the text object: the page's style, which the base could not take.
  if (ParentFont())
    SetParentFont(true);
}

void TktxDMPLineView::SetFontStyle(TktxDMPFontStyles value) {
  FFontStyle = value;
  TktxCustomLineView::SetParentFont(false);
}

void TktxDMPLineView::SetParentFont(bool value) {
  TktxCustomLineView::SetParentFont(value);
  if (TktxDMPPage* page = value ? DMPPageOf(this) : nullptr)
    FFontStyle = page->FontStyle();
}

// A line lies in the middle of a cell. With a cell of 8, 21 becomes 16 + 4 = 20, and 20 stays 20
// when set again. Right-aligned, 21 rounds to 24 and steps back to 20. A negative value takes the
// half cell off instead: -5 gives -4, where adding it would give 4 and cross to the other side of
// zero.
void TktxDMPLineView::SetLeft(Extended value) {
  Extended left;
  if (value < 0)
    left = TruncTo(value, kt1CharX) - kt1CharX / 2;
  else if (Align == baRight)
    left = RoundTo(value, kt1CharX) - kt1CharX / 2;
  else
    left = TruncTo(value, kt1CharX) + kt1CharX / 2;
  TktxCustomLineView::SetLeft(left);
}

void TktxDMPLineView::SetTop(Extended value) {
  TktxCustomLineView::SetTop(TruncTo(value, kt1CharY) + kt1CharY / 2);
}

// With a cell of 8, a width of 21 becomes 24, or 16 when the line is stretched by baWidth.
void TktxDMPLineView::SetWidth(Extended value) {
  TktxCustomLineView::SetWidth(Align == baWidth ? TruncTo(value, kt1CharX)
                                                : RoundTo(value, kt1CharX));
}

AnsiString TktxDMPLineView::GetDescription() const {
  return GetResources()->Get("obDMPLine");
}

AnsiString TktxDMPLineView::Diff(TktxComponent* source) {
  AnsiString text = TktxCustomLineView::Diff(source);
  if (auto* line = dynamic_cast<TktxDMPLineView*>(source))
    AddFontStyleDiff(text, FFontStyle, line->FFontStyle);
  return text;
}

// ---------------------------------------------------------------------------
// TktxDMPCommand

void TktxDMPCommand::SetLeft(Extended value) {
  TktxView::SetLeft(RoundTo(value, kt1CharX));
}

void TktxDMPCommand::SetTop(Extended value) {
  TktxView::SetTop(RoundTo(value, kt1CharY));
}

AnsiString TktxDMPCommand::GetDescription() const {
  return GetResources()->Get("obDMPCmd");
}

// ---------------------------------------------------------------------------
// TktxDMPPage

TktxDMPPage::TktxDMPPage(TComponent* owner) : TktxReportPage(owner) {
  // The report page chose its paper before this page's own sizes applied.
  SetPaperSize(PaperSize);
  ApplyPageFont();
}

void TktxDMPPage::ApplyPageFont() {
  ApplyDMPStyle(Font(), FFontStyle);
}

void TktxDMPPage::SetFontStyle(TktxDMPFontStyles value) {
  // The new style has to be stored before the loop, because SetParentFont on each object reads it
  // back from the page. Objects with a style of their own are passed over.
  FFontStyle = value;
  ApplyPageFont();
  for (TktxComponent* object : AllObjects())
    if (object->ParentFont())
      object->SetParentFont(true);
}

void TktxDMPPage::SetPaperWidth(Extended value) {
  TktxReportPage::SetPaperWidth(value);
  // Paper is kept in millimetres but the grid is in report units, hence the conversion both ways.
  // With 4 units to the millimetre and a cell of 10, 211 mm is 844 units, rounds to 840 and
  // becomes 210 mm.
  PaperWidth = RoundTo(PaperWidth * kt1mm, kt1CharX) / kt1mm;
  UpdateSize();
}

void TktxDMPPage::SetPaperHeight(Extended value) {
  TktxReportPage::SetPaperHeight(value);
  PaperHeight = RoundTo(PaperHeight * kt1mm, kt1CharY) / kt1mm;
  UpdateSize();
}

void TktxDMPPage::SetPaperSize(Integer value) {
  TktxReportPage::SetPaperSize(value);
  PaperWidth = RoundTo(PaperWidth * kt1mm, kt1CharX) / kt1mm;
  PaperHeight = RoundTo(PaperHeight * kt1mm, kt1CharY) / kt1mm;
  // Runs after both roundings, so that the page is updated with the final width and height.
  UpdateSize();
}

void TktxDMPPage::SetDefaults() {
  TktxReportPage::SetDefaults();
  // Each margin is exactly one character cell, converted to millimetres.
  LeftMargin = RightMargin = kt1CharX / kt1mm;
  TopMargin = BottomMargin = kt1CharY / kt1mm;
  // The default paper is cut rather than rounded, so it never exceeds the base class's size: with
  // 4 units to the millimetre and a cell of 10, 214 mm becomes 212.5, where rounding would give
  // 215.
  PaperWidth = TruncTo(PaperWidth * kt1mm, kt1CharX) / kt1mm;
  PaperHeight = TruncTo(PaperHeight * kt1mm, kt1CharY) / kt1mm;
  UpdateSize();
}
