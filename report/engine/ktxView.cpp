/*
 * Draws report page objects, writes their differences from another object as XML-style attributes,
 * and fills in the bracketed expressions of their tag and URL during printing. Constants with
 * initialisers register the published properties and the shape class when the program starts.
 * Drawing begins with BeginDraw, which stores the canvas, the scale and the device rectangle in
 * members that the later drawing steps read, so it has to come first. Printing runs BeforePrint,
 * GetData and AfterPrint in that order, because GetData overwrites texts which the other two save
 * and restore. The shape view reuses BeginDraw but replaces background and frame by a single
 * figure.
 */
#include "report/engine/ktxView.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/MathUtils.h"
#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxDataSets.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxUtils.h"
#include "report/engine/ktxXML.h"

namespace {

[[maybe_unused]] const bool kFrameLineProperties = RegisterProperties<TktxFrameLine>(
    Property("Color", &TktxFrameLine::Color, &TktxFrameLine::Color)
        .TypeName("TColor")
        .Stored(&TktxFrameLine::IsColorStored),
    Property("Style", &TktxFrameLine::Style, &TktxFrameLine::Style)
        .Stored(&TktxFrameLine::IsStyleStored),
    Property("Width", &TktxFrameLine::Width, &TktxFrameLine::Width)
        .Stored(&TktxFrameLine::IsWidthStored));

// The 4 here has to match the initial value of ShadowWidth in the class. If the class started at 5
// and this test kept 4, a frame set to 4 would be left out of the stored form and come back as 5.
bool IsShadowWidthStored(const TktxFrame* frame) {
  return frame->ShadowWidth != 4;
}

[[maybe_unused]] const bool kFrameProperties = [] {
  TPropInfo shadowWidth = Property("ShadowWidth", &TktxFrame::ShadowWidth, &TktxFrame::ShadowWidth);
  shadowWidth.StoredProc = [](const TObject* o) {
    return IsShadowWidthStored(static_cast<const TktxFrame*>(o));
  };
  TPropInfo width = Property("Width", &TktxFrame::Width, &TktxFrame::SetWidth);
  width.StoredProc = [](const TObject* o) {
    // The same pairing holds for the frame width, whose initial value in the class is 1.
    return static_cast<const TktxFrame*>(o)->Width() != 1;
  };
  // The setters of Color, Style and Width overwrite all four lines. A line's own value survives
  // only when it is applied after them, so the four line entries stand last and should stay there.
  return RegisterProperties<TktxFrame>(
      Property("Color", &TktxFrame::Color, &TktxFrame::SetColor).TypeName("TColor").Default(0),
      Property("DropShadow", &TktxFrame::DropShadow, &TktxFrame::DropShadow).Default(false),
      Property("ShadowColor", &TktxFrame::ShadowColor, &TktxFrame::ShadowColor)
          .TypeName("TColor")
          .Default(0),
      std::move(shadowWidth),
      Property("Style", &TktxFrame::Style, &TktxFrame::SetStyle).Default(fsSolid),
      Property("Typ", &TktxFrame::Typ, &TktxFrame::Typ).Default(TktxFrameTypes{}), std::move(width),
      Property("LeftLine", &TktxFrame::LeftLine, &TktxFrame::SetLeftLine),
      Property("TopLine", &TktxFrame::TopLine, &TktxFrame::SetTopLine),
      Property("RightLine", &TktxFrame::RightLine, &TktxFrame::SetRightLine),
      Property("BottomLine", &TktxFrame::BottomLine, &TktxFrame::SetBottomLine));
}();

[[maybe_unused]] const bool kHighlightProperties = RegisterProperties<TktxHighlight>(
    Property("Active", &TktxHighlight::Active, &TktxHighlight::Active).Default(false),
    Property("Color", &TktxHighlight::Color, &TktxHighlight::Color)
        .TypeName("TColor")
        .Default(clNone),
    Property("Condition", &TktxHighlight::Condition, &TktxHighlight::Condition),
    Property("Font", &TktxHighlight::Font, &TktxHighlight::SetFont));

[[maybe_unused]] const bool kFormatProperties = RegisterProperties<TktxFormat>(
    Property("DecimalSeparator", &TktxFormat::DecimalSeparator, &TktxFormat::DecimalSeparator),
    Property("ThousandSeparator", &TktxFormat::ThousandSeparator, &TktxFormat::ThousandSeparator),
    Property("FormatStr", &TktxFormat::FormatStr, &TktxFormat::FormatStr),
    Property("Kind", &TktxFormat::Kind, &TktxFormat::Kind).Default(fkText));

// The field holds just a string, the name of a script handler. The type name given here marks the
// property as an event instead of ordinary text.
TPropInfo EventName(const char* name, AnsiString TktxView::*field,
                    const char* type = "TktxNotifyEvent") {
  return Property(name, field, field).TypeName(type);
}

// Position, size and visibility are members of the base component but are published here for
// views. Members such as Color, Frame or DataField are left out on purpose of this list: a
// subclass that wants them adds the matching ktx_published entry to its own registration.
[[maybe_unused]] const bool kViewProperties = RegisterProperties<TktxView>(
    Property("Align", &TktxView::Align, &TktxView::Align).Default(baNone),
    Property("Printable", &TktxView::Printable, &TktxView::Printable).Default(true),
    Property("ShiftMode", &TktxView::ShiftMode, &TktxView::ShiftMode).Default(smAlways),
    Property("Left", &TktxComponent::Left, &TktxComponent::SetLeft),
    Property("Top", &TktxComponent::Top, &TktxComponent::SetTop),
    Property("Width", &TktxComponent::Width, &TktxComponent::SetWidth),
    Property("Height", &TktxComponent::Height, &TktxComponent::SetHeight),
    Property("GroupIndex", &TktxComponent::GroupIndex, &TktxComponent::SetGroupIndex).Default(0),
    Property("Restrictions", &TktxComponent::Restrictions, &TktxComponent::Restrictions)
        .Default(TktxRestrictions{}),
    Property("Visible", &TktxComponent::Visible, &TktxComponent::SetVisible).Default(true),
    EventName("OnAfterData", &TktxView::OnAfterData),
    EventName("OnAfterPrint", &TktxView::OnAfterPrint),
    EventName("OnBeforePrint", &TktxView::OnBeforePrint),
    EventName("OnPreviewClick", &TktxView::OnPreviewClick, "TktxPreviewClickEvent"),
    EventName("OnPreviewDblClick", &TktxView::OnPreviewDblClick, "TktxPreviewClickEvent"),
    Property("Hint", &TktxView::Hint, &TktxView::Hint),
    Property("ShowHint", &TktxView::ShowHint, &TktxView::ShowHint).Default(false));

// A shape takes the look, tag and URL entries but none of the three data binding ones, so its
// dataset link is not a published property.
[[maybe_unused]] const bool kShapeProperties = RegisterProperties<TktxShapeView>(
    ktx_published::BrushStyle(), ktx_published::Color(), ktx_published::Cursor(),
    Property("Curve", &TktxShapeView::Curve, &TktxShapeView::Curve).Default(0),
    ktx_published::Frame(),
    Property("Shape", &TktxShapeView::Shape, &TktxShapeView::Shape).Default(skRectangle),
    ktx_published::TagStr(), ktx_published::URL());

[[maybe_unused]] const bool kStretcheableProperties = RegisterProperties<TktxStretcheable>(
    Property("StretchMode", &TktxStretcheable::StretchMode, &TktxStretcheable::StretchMode)
        .Default(smDontStretch));

}  // namespace

namespace ktx_published {
TPropInfo BrushStyle() {
  return Property("BrushStyle", &TktxView::BrushStyle, &TktxView::BrushStyle).Default(bsSolid);
}
TPropInfo Color() {
  return Property("Color", &TktxView::Color, &TktxView::Color).TypeName("TColor").Default(clNone);
}
TPropInfo Cursor() {
  return Property("Cursor", &TktxView::Cursor, &TktxView::Cursor).TypeName("TCursor").Default(0);
}
TPropInfo DataField() {
  return Property("DataField", &TktxView::DataField, &TktxView::DataField);
}
TPropInfo DataSet() {
  return Property("DataSet", &TktxView::DataSet, &TktxView::SetDataSet);
}
// DataSet and DataSetName are two ways into the same FDataSetLink, so setting one acts on the
// state that the other reads.
TPropInfo DataSetName() {
  return Property("DataSetName", &TktxView::DataSetName, &TktxView::SetDataSetName);
}
TPropInfo Frame() {
  return Property("Frame", &TktxView::Frame, &TktxView::SetFrame);
}
TPropInfo TagStr() {
  return Property("TagStr", &TktxView::TagStr, &TktxView::TagStr);
}
TPropInfo URL() {
  return Property("URL", &TktxView::URL, &TktxView::URL);
}
}  // namespace ktx_published

// Two results matter to callers. A double frame maps to psClear, which draws no line, so
// SetFrameSidePen picks psSolid itself and TktxShapeView::Draw switches the frame to solid first.
// A square-dotted frame shares psDot with the dotted one.
TPenStyle PenStyleOf(TktxFrameStyle style) {
  switch (style) {
    case fsDash:
      return psDash;
    case fsDot:
    case fsSquare:
      return psDot;
    case fsDashDot:
      return psDashDot;
    case fsDashDotDot:
      return psDashDotDot;
    case fsDouble:
      return psClear;
    case fsAltDot:
      return psInsideFrame;
    case fsSolid:
      // Solid leaves through the common return, which also serves a value outside the enumeration.
      break;
  }
  return psSolid;
}

// As halves go to the even neighbour, 10.5 becomes 10 and 11.5 becomes 12.
Integer RoundPixel(Extended value) {
  return Integer(Round(value));
}

AnsiString DiffBool(bool value) {
  return value ? "1" : "0";
}

// The value is inserted as it stands. Free text must go through EscapeXMLText before the call,
// since a quote inside it would end the attribute early; numbers need no such step.
void AddDiffAttr(AnsiString& text, const AnsiString& name, const AnsiString& value) {
  text += ' ';
  text += name;
  text += "=\"";
  text += value;
  text += '"';
}

// ---------------------------------------------------------------------------
// TktxFrameLine, TktxFrame

void TktxFrameLine::Assign(TPersistent* source) {
  // A null source or one of another class leaves the line unchanged. FFrame is not copied: a line
  // keeps belonging to the frame that contains it, which the three stored tests compare against.
  if (auto* line = dynamic_cast<TktxFrameLine*>(source)) {
    Color = line->Color;
    Style = line->Style;
    Width = line->Width;
  }
}

bool TktxFrameLine::IsColorStored() const {
  return Color != FFrame->Color();
}

bool TktxFrameLine::IsStyleStored() const {
  return Style != FFrame->Style();
}

// The comparison has no tolerance, so a width that differs from the frame's by the smallest amount
// is stored.
bool TktxFrameLine::IsWidthStored() const {
  return Width != FFrame->Width();
}

TktxFrame::TktxFrame() = default;

TktxFrame::~TktxFrame() = default;

// Colours given to single lines are lost. With a blue left line in a black frame, setting red
// leaves all four lines red; a differing line has to be set again afterwards. Style and width work
// the same way.
void TktxFrame::SetColor(TColor value) {
  FColor = value;
  for (TktxFrameLine* line : {LeftLine(), TopLine(), RightLine(), BottomLine()})
    line->Color = value;
}

void TktxFrame::SetStyle(TktxFrameStyle value) {
  FStyle = value;
  for (TktxFrameLine* line : {LeftLine(), TopLine(), RightLine(), BottomLine()})
    line->Style = value;
}

void TktxFrame::SetWidth(Extended value) {
  FWidth = value;
  for (TktxFrameLine* line : {LeftLine(), TopLine(), RightLine(), BottomLine()})
    line->Width = value;
}

void TktxFrame::Assign(TPersistent* source) {
  auto* frame = dynamic_cast<TktxFrame*>(source);
  if (!frame)
    return TPersistent::Assign(source);
  // The fields are written directly instead of through the setters, which would first spread the
  // values over the four lines. The lines take their own values from the source's lines below, so
  // a side that differs from its frame still differs in the copy.
  FColor = frame->FColor;
  FStyle = frame->FStyle;
  FWidth = frame->FWidth;
  DropShadow = frame->DropShadow;
  ShadowColor = frame->ShadowColor;
  ShadowWidth = frame->ShadowWidth;
  Typ = frame->Typ;
  FLeftLine.Assign(frame->LeftLine());
  FTopLine.Assign(frame->TopLine());
  FRightLine.Assign(frame->RightLine());
  FBottomLine.Assign(frame->BottomLine());
}

// ---------------------------------------------------------------------------
// TktxHighlight, TktxFormat

TktxHighlight::TktxHighlight() {
  FFont.SetPixelsPerInch(96);
  FFont.SetName("Arial");
  FFont.SetSize(10);
  FFont.SetColor(clRed);
  FFont.SetCharset(1);
}

TktxHighlight::~TktxHighlight() = default;

void TktxHighlight::Assign(TPersistent* source) {
  auto* highlight = dynamic_cast<TktxHighlight*>(source);
  if (!highlight)
    return TPersistent::Assign(source);
  FFont.Assign(highlight->Font());
  Color = highlight->Color;
  Condition = highlight->Condition;
}

void TktxFormat::Assign(TPersistent* source) {
  auto* format = dynamic_cast<TktxFormat*>(source);
  if (!format)
    return TPersistent::Assign(source);
  DecimalSeparator = format->DecimalSeparator;
  ThousandSeparator = format->ThousandSeparator;
  FormatStr = format->FormatStr;
  Kind = format->Kind;
}

// ---------------------------------------------------------------------------
// TktxView: data

TktxView::TktxView(TComponent* owner) : TktxReportComponent(owner) {
  // Subclasses inherit this flag and have to take it out again in their own constructor if they do
  // not want it, as TktxShapeView does.
  ObjectStyle.Include(osWriteAll);
}

TktxView::~TktxView() = default;

TktxReport* TktxView::Report() {
  // The result can be null for a view outside a report, so callers test it before use.
  return ComponentAs<TktxReport>(OwnerReport());
}

bool TktxView::HasDataBinding() const {
  return DataSet() && !DataField.empty();
}

void TktxView::Notification(TComponent* component, TOperation operation) {
  TktxReportComponent::Notification(component, operation);
  // Each removed component is passed on without a test here; whether it is the linked dataset is
  // left to the link.
  if (operation == TOperation::opRemove)
    FDataSetLink.Removed(component);
}

void TktxView::BeforePrint() {
  TktxReportComponent::BeforePrint();
  // GetData replaces the expressions inside TagStr and URL themselves, so the originals are kept
  // here. A tag "[Id]" may print as "17" and must be "[Id]" again for the next record. A second
  // BeforePrint after GetData, without an AfterPrint between them, would save the expanded text
  // and lose the expression.
  FSavedTagStr = TagStr;
  FSavedURL = URL;
  if (TktxReport* report = Report())
    report->SetSelfVariable(this);
}

void TktxView::GetData() {
  // The search is a shortcut for plain texts. ExpandTagExpressions would leave them unchanged as
  // well, but only after looking up the report.
  if (TagStr.find('[') != AnsiString::npos)
    ExpandTagExpressions(TagStr);
  if (URL.find('[') != AnsiString::npos)
    ExpandTagExpressions(URL);
}

void TktxView::AfterPrint() {
  TktxReportComponent::AfterPrint();
  // This relies on an earlier BeforePrint. Without one the saved texts are still empty, and the
  // tag and URL would be cleared.
  TagStr = FSavedTagStr;
  URL = FSavedURL;
}

void TktxView::ExpandTagExpressions(AnsiString& text) {
  TktxReport* report = Report();
  // Positions i, start and stop count from 1, while find, erase and insert count from 0. For
  // "a[x]b" with x equal to 10, open is 1, start 2 and stop 4, so three characters are erased and
  // "10" inserted, giving "a10b". The search then goes on at i = 4, the "b".
  Integer i = 1;
  while (i <= Integer(text.size())) {
    const size_t open = text.find('[', i - 1);
    if (open == AnsiString::npos)
      return;
    Integer start = Integer(open) + 1, stop = start;
    const AnsiString expression = ExtractBracketed(text, "[", "]", start, stop);
    // If start no longer points at the bracket just found, the loop ends and the rest of the text
    // stays as it is. Replacements already made are kept.
    if (start != Integer(open) + 1)
      return;
    const size_t length = std::min<size_t>(stop - start + 1, text.size() - open);
    text.erase(open, length);
    // Without a report nothing can be calculated, and the bracketed part is replaced by empty
    // text.
    const AnsiString value = report ? VarToStr(report->Calc(expression)) : AnsiString();
    text.insert(open, value);
    // Continuing behind the inserted value means that brackets inside a result are not expanded in
    // turn, so a value that contains its own expression cannot loop forever.
    i = Integer(open + value.size()) + 1;
  }
}

// ---------------------------------------------------------------------------
// TktxView: drawing

void TktxView::Draw(TCanvas* canvas, Extended scaleX, Extended scaleY, Extended offsetX,
                    Extended offsetY) {
  // The two steps below take the canvas and rectangle from members, which hold nothing useful
  // until this call.
  BeginDraw(canvas, scaleX, scaleY, offsetX, offsetY);
  DrawBackground();
  DrawFrame();
}

void TktxView::BeginDraw(TCanvas* canvas, Extended scaleX, Extended scaleY, Extended offsetX,
                         Extended offsetY) {
  FCanvas = canvas;
  FScaleX = scaleX;
  FScaleY = scaleY;
  FOffsetX = offsetX;
  FOffsetY = offsetY;
  // Both edges are rounded from absolute positions, not the left edge and the width. At scale 1
  // and offset 0, a view at 0.4 with width 10.4 runs from 0 to 11, and a neighbour starting at
  // 10.8 also starts at 11. Rounding the width alone would give 10 and leave a gap.
  X = RoundPixel(offsetX + scaleX * AbsLeft());
  Y = RoundPixel(offsetY + scaleY * AbsTop());
  X1 = RoundPixel(offsetX + scaleX * (AbsLeft() + Width()));
  Y1 = RoundPixel(offsetY + scaleY * (AbsTop() + Height()));
  // The shadow lies inside the view's own bounds, so the body gives up a strip at the right and
  // bottom. With a shadow width of 4 at scale 1, a view from 0 to 100 gets X1 = 96, and DrawFrame
  // fills the strip. DX and DY are taken afterwards and so measure the body alone.
  if (FFrame.DropShadow) {
    X1 -= RoundPixel(scaleX * FFrame.ShadowWidth);
    Y1 -= RoundPixel(scaleY * FFrame.ShadowWidth);
  }
  DX = X1 - X;
  DY = Y1 - Y;
  FFrameWidth = RoundPixel(scaleX * FFrame.Width());
}

void TktxView::DrawBackground() {
  TBrush* brush = FCanvas->Brush();
  // There are up to two layers, a solid fill in Color and a hatch in the frame's colour. With
  // Color clNone and a solid brush style neither is drawn, and the view stays transparent. A clear
  // brush style does not suppress the fill when a Color is set.
  brush->SetStyle(BrushStyle);
  if (Color != clNone) {
    brush->SetColor(Color);
    brush->SetStyle(bsSolid);
    FCanvas->FillRect(TRect{X, Y, X1, Y1});
  }
  if (BrushStyle != bsSolid && BrushStyle != bsClear) {
    // The brush is copied so that the hatch's colour and style do not carry over into later
    // drawing.
    TBrush saved;
    saved.Assign(brush);
    brush->SetColor(ColorToRGB(FFrame.Color()));
    brush->SetStyle(BrushStyle);
    // Rectangle leaves out its right and bottom edge, hence the added pixel to reach X1 and Y1.
    FCanvas->Rectangle(X, Y, X1 + 1, Y1 + 1);
    brush->Assign(&saved);
  }
}

void TktxView::DrawThickLine(Integer x1, Integer y1, Integer x2, Integer y2, Integer width) {
  if (width == 0)
    width = 1;
  // A line at exactly 45 degrees counts as vertical, so its copies are shifted sideways.
  const bool horizontal = std::abs(y2 - y1) < std::abs(x2 - x1);
  // The copies are centred on the given line, with the odd one at the left or top for an even
  // width: 3 gives offsets -1, 0 and 1, while 4 gives -2 to 1. A width that rounded to 0 still
  // draws one line.
  for (Integer i = -(width / 2), n = 0; n < width; ++i, ++n) {
    if (horizontal) {
      FCanvas->MoveTo(x1, y1 + i);
      FCanvas->LineTo(x2, y2 + i);
    } else {
      FCanvas->MoveTo(x1 + i, y1);
      FCanvas->LineTo(x2 + i, y2);
    }
  }
}

void TktxView::SetFrameSidePen(TktxFrameLine* line) {
  TPen* pen = FCanvas->Pen();
  pen->SetColor(line->Color);
  if (line->Style == fsSolid || line->Style == fsDouble) {
    pen->SetStyle(psSolid);
    pen->SetWidth(RoundPixel(line->Width * FScaleX));
  } else {
    // Windows pens show dashes and dots only at a width of one pixel, so the thickness of a broken
    // line comes from DrawThickLine repeating it. Square dots are painted one by one, and their
    // pen just lays the background beneath them, which needs a solid line.
    pen->SetStyle(line->Style == fsSquare ? psSolid : PenStyleOf(line->Style));
    pen->SetWidth(1);
  }
}

void TktxView::DrawFrame() {
  TktxFrame* frame = &FFrame;
  TPen* pen = FCanvas->Pen();
  // The shadow comes before the early return, so a view without any frame side can still have one.
  if (frame->DropShadow) {
    pen->SetStyle(psSolid);
    pen->SetColor(frame->ShadowColor);
    Integer s = RoundPixel(frame->ShadowWidth * FScaleX);
    // DrawThickLine centres its copies, so the line is moved by half the shadow. With X1 = 96, s =
    // 4 and a one-pixel pen, the centre is 98 and the copies cover 96 to 99, the strip kept free
    // by BeginDraw. Starting at Y + s and X + s makes the shadow look offset from the body.
    DrawThickLine(X1 + s / 2, Y + s, X1 + s / 2, Y1, s);
    s = RoundPixel(frame->ShadowWidth * FScaleY);
    DrawThickLine(X + s, Y1 + s / 2, X1 + s, Y1 + s / 2, s);
  }
  const TktxFrameTypes typ = frame->Typ;
  if (typ.Empty() || frame->Color() == clNone || frame->Width() == 0)
    return;
  TBrush* brush = FCanvas->Brush();
  brush->SetStyle(bsSolid);
  if (frame->Style() != fsSolid) {
    if (Color == clNone)
      brush->SetStyle(bsClear);
    else
      brush->SetColor(Color);
  }
  // This looks at the frame's own style, not at the style of a single line, so a dashed line in a
  // solid frame gets neither of the two corner corrections below.
  const bool styled = frame->Style() != fsSolid;
  if (typ.Contains(ftLeft)) {
    SetFrameSidePen(frame->LeftLine());
    // SetFrameSidePen gives broken lines a width of 1, so a width of 2 here means a solid or
    // double line. Its start moves up one pixel.
    const Integer a = pen->Width() == 2 && styled ? 1 : 0;
    DrawFrameSide(X, Y - a, X, Y1, frame->LeftLine(), TSide::Left, typ.Contains(ftTop),
                  typ.Contains(ftBottom));
  }
  if (typ.Contains(ftRight)) {
    SetFrameSidePen(frame->RightLine());
    DrawFrameSide(X1, Y, X1, Y1, frame->RightLine(), TSide::Right, typ.Contains(ftTop),
                  typ.Contains(ftBottom));
  }
  if (typ.Contains(ftTop)) {
    SetFrameSidePen(frame->TopLine());
    DrawFrameSide(X, Y, X1, Y, frame->TopLine(), TSide::Top, typ.Contains(ftLeft),
                  typ.Contains(ftRight));
  }
  if (typ.Contains(ftBottom)) {
    SetFrameSidePen(frame->BottomLine());
    // LineTo does not paint its end point, so neither the right nor the bottom side would reach
    // the pixel at X1, Y1. With a one-pixel pen the bottom side runs one pixel further to close
    // that corner.
    const Integer b = pen->Width() == 1 && styled ? 1 : 0;
    DrawFrameSide(X, Y1, X1 + b, Y1, frame->BottomLine(), TSide::Bottom, typ.Contains(ftLeft),
                  typ.Contains(ftRight));
  }
}

void TktxView::DrawFrameSide(Integer x1, Integer y1, Integer x2, Integer y2, TktxFrameLine* line,
                             TSide side, bool joinedAtStart, bool joinedAtEnd) {
  const Integer w = RoundPixel(line->Width * FScaleX);
  const bool vertical = side == TSide::Left || side == TSide::Right;
  if (line->Style == fsSolid || line->Style == fsDouble) {
    // These are references, so the parameters themselves change. Square pen ends reach half the
    // width beyond the end point; a free end is pulled back by that amount to stay within the
    // view. With w = 4, a side from 10 to 50 is drawn from 12 to 48 and covers 10 to 50. A joined
    // end stays, and its overhang fills the corner.
    Integer& start = vertical ? y1 : x1;
    Integer& end = vertical ? y2 : x2;
    if (!joinedAtStart)
      start += w / 2;
    if (!joinedAtEnd)
      end -= w / 2;
  }
  TPen* pen = FCanvas->Pen();
  switch (line->Style) {
    case fsSolid: {
      // The copy keeps the square ends and the width from affecting later drawing with the same
      // pen.
      TPen saved;
      saved.Assign(pen);
      pen->SetStyle(psSolid);
      pen->SetWidth(w);
      pen->SetColor(line->Color);
      pen->SetSquareEnds(true);
      FCanvas->MoveTo(x1, y1);
      FCanvas->LineTo(x2, y2);
      pen->Assign(&saved);
      break;
    }
    case fsDouble:
      DrawDoubleSide(x1, y1, x2, y2, line, side, joinedAtStart, joinedAtEnd, w);
      break;
    case fsDash:
    case fsDot:
    case fsDashDot:
    case fsDashDotDot:
      DrawThickLine(x1, y1, x2, y2, w);
      break;
    case fsAltDot:
    case fsSquare:
      // The gaps between dots are painted in the view's colour first. Without a colour they show
      // whatever lies beneath.
      if (Color != clNone) {
        const TColor savedColor = pen->Color();
        pen->SetColor(Color);
        DrawThickLine(x1, y1, x2, y2, w);
        pen->SetColor(savedColor);
      }
      DrawDottedSide(x1, y1, x2, y2, line, w);
      break;
  }
}

void TktxView::DrawDoubleSide(Integer x1, Integer y1, Integer x2, Integer y2, TktxFrameLine* line,
                              TSide side, bool joinedAtStart, bool joinedAtEnd, Integer w) {
  const bool vertical = side == TSide::Left || side == TSide::Right;
  // The two lines lie at a distance of w on either side of the edge, and this sign tells which one
  // is the outer. At a joined corner the outer line is lengthened by w and the inner one shortened
  // by w, so both meet those of the next side. For a left side at x = 10 from 10 to 50 with w = 2,
  // the outer line is at 8 from 8 to 52 and the inner one at 12 from 12 to 48.
  const Integer outward = side == TSide::Left || side == TSide::Top ? -1 : 1;
  TPen* pen = FCanvas->Pen();
  TPen saved;
  saved.Assign(pen);
  pen->SetStyle(psSolid);
  pen->SetWidth(w);
  pen->SetSquareEnds(true);
  // One parallel line at distance `offset` across the side, its ends moved
  // by `grow` along it at each joined end.
  auto parallel = [&](Integer offset, Integer grow) {
    // Growing assumes that the side runs from the smaller to the larger coordinate, as DrawFrame
    // passes it.
    const Integer a0 = (vertical ? y1 : x1) - (joinedAtStart ? grow : 0);
    const Integer a1 = (vertical ? y2 : x2) + (joinedAtEnd ? grow : 0);
    const Integer c = (vertical ? x1 : y1) + offset;
    if (vertical) {
      FCanvas->MoveTo(c, a0);
      FCanvas->LineTo(c, a1);
    } else {
      FCanvas->MoveTo(a0, c);
      FCanvas->LineTo(a1, c);
    }
  };
  // The middle line fills the gap between the two; without a colour the gap stays open.
  if (Color != clNone) {
    pen->SetColor(Color);
    parallel(0, 0);
  }
  pen->SetColor(line->Color);
  parallel(outward * w, w);
  parallel(-outward * w, -w);
  pen->Assign(&saved);
}

void TktxView::DrawDottedSide(Integer x1, Integer y1, Integer x2, Integer y2, TktxFrameLine* line,
                              Integer w) {
  // Dots of size w spaced 2w (single pixels one apart below 2), round for
  // the alternate-dot style and square for the square style.
  const Integer size = std::max(w, 1);
  // The step is at least 2, so the loop below always ends. With w = 3, a side from 10 to 20 gets
  // dots at 10 and 16, covering 10 to 12 and 16 to 18. A dot that starts at or just before the end
  // may reach past it.
  const Integer step = w < 2 ? 2 : 2 * w;
  const bool vertical = x1 == x2;
  const Integer from = vertical ? std::min(y1, y2) : std::min(x1, x2);
  const Integer to = vertical ? std::max(y1, y2) : std::max(x1, x2);
  TBrush* brush = FCanvas->Brush();
  TPen* pen = FCanvas->Pen();
  TBrush savedBrush;
  savedBrush.Assign(brush);
  TPen savedPen;
  savedPen.Assign(pen);
  brush->SetStyle(bsSolid);
  brush->SetColor(line->Color);
  // Without this the ellipses would get an outline in the pen's colour and width.
  pen->SetStyle(psClear);
  for (Integer a = from; a <= to; a += step) {
    // Dots are centred across the side but run forward from their position along it.
    const Integer left = (vertical ? x1 : a) - (vertical ? size / 2 : 0);
    const Integer top = (vertical ? a : y1) - (vertical ? 0 : size / 2);
    const TRect dot{left, top, left + size, top + size};
    if (line->Style == fsAltDot && size > 1)
      FCanvas->Ellipse(dot);
    else
      FCanvas->FillRect(dot);
  }
  brush->Assign(&savedBrush);
  pen->Assign(&savedPen);
}

// ---------------------------------------------------------------------------
// TktxView: difference text

AnsiString TktxView::DiffFrame(TktxFrame* source) {
  // Lines are compared with whatever they would hold once the frame's attributes are applied. If
  // the frame colour differs, Frame.Color is written and SetColor would spread it to all lines, so
  // a line is written when it differs from this frame's new colour, even if it equals the source's
  // line. If the frame colour is the same, each line is compared with the source's line. Style and
  // width follow the same rule, and the frame's attributes must come before the lines'.
  TktxFrame* frame = &FFrame;
  AnsiString text;
  const bool color = frame->Color() != source->Color();
  const bool style = frame->Style() != source->Style();
  const bool width = AttrDiffers(frame->Width(), source->Width());
  if (color)
    AddDiffAttr(text, "Frame.Color", IntToStr(frame->Color()));
  if (frame->DropShadow != source->DropShadow)
    AddDiffAttr(text, "Frame.DropShadow", DiffBool(frame->DropShadow));
  if (frame->ShadowColor != source->ShadowColor)
    AddDiffAttr(text, "Frame.ShadowColor", IntToStr(frame->ShadowColor));
  if (AttrDiffers(frame->ShadowWidth, source->ShadowWidth))
    AddDiffAttr(text, "Frame.ShadowWidth", FloatToStr(frame->ShadowWidth));
  if (style)
    AddDiffAttr(text, "Frame.Style", IntToStr(Integer(frame->Style())));
  // The set is written as the sum of its bits: left and top give 1 + 4 = 5.
  if (!(frame->Typ == source->Typ))
    AddDiffAttr(text, "Frame.Typ", IntToStr(Integer(frame->Typ.Bits().to_ulong())));
  if (width)
    AddDiffAttr(text, "Frame.Width", FloatToStr(frame->Width()));
  const struct {
    const char* Name;
    TktxFrameLine* Line;
    TktxFrameLine* SourceLine;
  } lines[] = {{"Frame.LeftLine", frame->LeftLine(), source->LeftLine()},
               {"Frame.TopLine", frame->TopLine(), source->TopLine()},
               {"Frame.RightLine", frame->RightLine(), source->RightLine()},
               {"Frame.BottomLine", frame->BottomLine(), source->BottomLine()}};
  for (const auto& [name, line, sourceLine] : lines) {
    if (color ? line->Color != frame->Color() : line->Color != sourceLine->Color)
      AddDiffAttr(text, AnsiString(name) + ".Color", IntToStr(line->Color));
    if (style ? line->Style != frame->Style() : line->Style != sourceLine->Style)
      AddDiffAttr(text, AnsiString(name) + ".Style", IntToStr(Integer(line->Style)));
    // Against its own frame the width is compared exactly.
    if (width ? line->Width != frame->Width() : AttrDiffers(line->Width, sourceLine->Width))
      AddDiffAttr(text, AnsiString(name) + ".Width", FloatToStr(line->Width));
  }
  return text;
}

AnsiString TktxView::Diff(TktxComponent* sourceComponent) {
  AnsiString text = TktxReportComponent::Diff(sourceComponent);
  auto* source = ComponentAs<TktxView>(sourceComponent);
  // A source that is not a view leaves just the base class's attributes.
  if (!source)
    return text;
  if (BrushStyle != source->BrushStyle)
    AddDiffAttr(text, "BrushStyle", IntToStr(Integer(BrushStyle)));
  if (Align != source->Align)
    AddDiffAttr(text, "Align", IntToStr(Integer(Align)));
  if (Color != source->Color)
    AddDiffAttr(text, "Color", IntToStr(Color));
  text += DiffFrame(source->Frame());
  if (Cursor != source->Cursor)
    AddDiffAttr(text, "Cursor", IntToStr(Integer(Cursor)));
  if (Printable != source->Printable)
    AddDiffAttr(text, "Printable", DiffBool(Printable));
  if (TagStr != source->TagStr)
    AddDiffAttr(text, "TagStr", EscapeXMLText(TagStr));
  if (URL != source->URL)
    AddDiffAttr(text, "URL", EscapeXMLText(URL));
  return text;
}

// ---------------------------------------------------------------------------
// TktxShapeView

TktxShapeView::TktxShapeView(TComponent* owner) : TktxView(owner) {
  // The TktxView constructor has already run and set this flag, so it has to be removed here.
  ObjectStyle.Exclude(osWriteAll);
}

TktxShapeView* TktxShapeView::CreateForDesigner(TComponent* owner, Integer flags) {
  auto* shape = new TktxShapeView(owner);
  MarkForDesigner(shape);
  // The flags are the ordinal of the wanted shape: 2 creates an ellipse.
  shape->Shape = TktxShapeKind(flags);
  return shape;
}

AnsiString TktxShapeView::GetDescription() const {
  return GetResources()->Get("obShape");
}

AnsiString TktxShapeView::Diff(TktxComponent* sourceComponent) {
  AnsiString text = TktxView::Diff(sourceComponent);
  auto* source = dynamic_cast<TktxShapeView*>(sourceComponent);
  if (source && Shape != source->Shape)
    AddDiffAttr(text, "Shape", IntToStr(Integer(Shape)));
  return text;
}

void TktxShapeView::Draw(TCanvas* canvas, Extended scaleX, Extended scaleY, Extended offsetX,
                         Extended offsetY) {
  TktxFrame* frame = Frame();
  if (frame->Style() != fsDouble)
    return DrawFigure(canvas, scaleX, scaleY, offsetX, offsetY);
  // BeginDraw reads the view's own position and size, so the inner figure of a double outline is
  // made by changing them for a moment.
  const TktxSavedBounds saved{Left(), Top(), Width(), Height()};
  // The frame has to be solid during both passes, because PenStyleOf turns a double style into an
  // invisible pen.
  frame->SetStyle(fsSolid);
  TryFinally(
      [&] {
        DrawFigure(canvas, scaleX, scaleY, offsetX, offsetY);
        const Extended w = frame->Width();
        // Left, top, width and height insets in multiples of the width.
        Extended l = 2, t = 2, dw = 4, dh = 4;
        if (Shape == skTriangle) {
          l = 4, t = 4, dw = 8, dh = 6;
        } else if (Shape == skDiamond) {
          l = 3, t = 3, dw = 6, dh = 6;
        } else if (Shape == skDiagonal1 || Shape == skDiagonal2) {
          t = 0, dw = 0, dh = 0;
        }
        SetBounds(saved.Left + l * w, saved.Top + t * w, saved.Width - dw * w,
                  saved.Height - dh * w);
        DrawFigure(canvas, scaleX, scaleY, offsetX, offsetY);
      },
      [&] {
        // Both changes are temporary. Without this step the view would stay solid and inset after
        // being drawn.
        frame->SetStyle(fsDouble);
        SetBounds(saved.Left, saved.Top, saved.Width, saved.Height);
      });
}

void TktxShapeView::DrawFigure(TCanvas* canvas, Extended scaleX, Extended scaleY, Extended offsetX,
                               Extended offsetY) {
  // The background and frame steps of TktxView are not called, so the choice of frame sides has no
  // effect on a shape; its outline comes from the pen.
  BeginDraw(canvas, scaleX, scaleY, offsetX, offsetY);
  PrepareShapePen();
}

void TktxShapeView::PrepareShapePen() {
  TktxFrame* frame = Frame();
  TPen* pen = FCanvas->Pen();
  TBrush* brush = FCanvas->Brush();
  pen->SetColor(frame->Color());
  pen->SetWidth(FFrameWidth);
  pen->SetMode(pmCopy);
  brush->SetStyle(bsSolid);
  FCanvas->SetBkMode(OPAQUE);
  // A frame colour of clNone removes the outline but not the fill.
  pen->SetStyle(frame->Color() == clNone ? psClear : PenStyleOf(frame->Style()));
  // A pattern needs two passes, one solid in Color and one with the pattern in the frame's colour.
  // Without a Color the first is skipped.
  if (BrushStyle != bsSolid) {
    if (Color != clNone) {
      brush->SetColor(Color);
      DrawShape();
    }
    brush->SetStyle(BrushStyle);
    brush->SetColor(frame->Color());
    DrawShape();
    return;
  }
  if (Color == clNone)
    brush->SetStyle(bsClear);
  else
    brush->SetColor(Color);
  DrawShape();
}

void TktxShapeView::DrawShape() {
  switch (Shape) {
    case skRectangle:
      FCanvas->Rectangle(X, Y, X1 + 1, Y1 + 1);
      break;
    case skRoundRectangle: {
      // A Curve of 0 means automatic: a body of 80 by 40 pixels gets 40 / 4 = 10. Otherwise the
      // value counts in tens of units, so 2 at scale 1.5 gives 30. RoundRect takes this as the
      // full width and height of the corner ellipse, twice the radius.
      const Integer r = Curve != 0 ? RoundPixel(Curve * FScaleX * 10) : std::min(DX, DY) / 4;
      FCanvas->RoundRect(X, Y, X1 + 1, Y1 + 1, r, r);
      break;
    }
    case skEllipse:
      FCanvas->Ellipse(X, Y, X1 + 1, Y1 + 1);
      break;
    case skTriangle:
      FCanvas->Polygon({TPoint{X1, Y1}, TPoint{X, Y1}, TPoint{X + DX / 2, Y}, TPoint{X1, Y1}});
      break;
    case skDiamond:
      FCanvas->Polygon({TPoint{X + DX / 2, Y}, TPoint{X1, Y + DY / 2}, TPoint{X + DX / 2, Y1},
                        TPoint{X, Y + DY / 2}});
      break;
    case skDiagonal1:
      // This diagonal rises from bottom left to top right and the next one falls from top left to
      // bottom right. Neither encloses an area, so the brush does not matter to them.
      DrawThickLine(X, Y1, X1, Y, FFrameWidth);
      break;
    case skDiagonal2:
      DrawThickLine(X, Y, X1, Y1, FFrameWidth);
      break;
  }
}

namespace {
// The comma operator gives the constant its value, whatever RegisterClasses returns; the call is
// what counts.
[[maybe_unused]] const bool kViewClasses = (RegisterClasses<TktxShapeView>(), true);
}  // namespace
