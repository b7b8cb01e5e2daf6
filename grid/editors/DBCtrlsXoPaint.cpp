// How the data-aware edit lays out and paints itself: the text area beside
// the buttons and the image, the text drawn aligned while unfocused, the
// mark of a required value, the text for empty data, the flat border and
// the tooltip of a truncated text.
#include <cmath>

#include "grid/editors/ButtonPainting.h"
#include "grid/editors/DBCtrlsXo.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/DrawText.h"
#include "platform/ui/GraphUtil.h"
#include "platform/ui/Themes.h"
#include "platform/ui/WindowPos.h"

namespace {

// The light grey of the empty-data text.
constexpr TColor kEmptyDataColor = 0xC0C0C0;
// The red of the required-value mark.
constexpr TColor kRequiredColor = 255;

// x of a text of the given width in rect by alignment.
Integer AlignedX(const TRect& rect, Integer width, Integer margin, TAlignment alignment) {
  // A right-aligned text keeps its end in view: with rect.Right 82 and margin 1, a width of 30
  // starts at x 51, and a width of 90 starts at -9, so its beginning is cut instead.
  switch (alignment) {
    case taRightJustify:
      return rect.Right - width - margin;
    case taCenter:
      return (rect.Right - width) / 2;
    default:
      return margin;
  }
}

}  // namespace

// --- TControlEmptyDataInfoXo -------------------------------------------------------------------

TControlEmptyDataInfoXo::TControlEmptyDataInfoXo(TCustomDBEditXo* edit)
    : FEdit(edit), FFont(std::make_unique<TFont>()) {
  FFont->Assign(edit->Font());
  FFont->SetColor(kEmptyDataColor);
  FFont->SetStyle(FFont->Style().Include(fsItalic));
  // Hooked up last, so that the grey colour and the italic style set above do not count as a
  // change from outside and clear FParentFont.
  FFont->OnChange = [this](TObject*) { FontChanged(); };
}

void TControlEmptyDataInfoXo::SetText(const AnsiString& value) {
  if (value == FText)
    return;
  FText = value;
  FEdit->Invalidate();
}

// Nothing more is needed here: the assignment fires OnChange, and FontChanged then detaches the
// info from the edit's font and repaints.
void TControlEmptyDataInfoXo::SetFont(TFont* value) {
  FFont->Assign(value);
}

// A change of the font from outside makes it the info's own.
void TControlEmptyDataInfoXo::FontChanged() {
  if (FRefreshing)
    return;
  FParentFont = false;
  FEdit->Invalidate();
}

void TControlEmptyDataInfoXo::SetParentFont(bool value) {
  if (value == FParentFont)
    return;
  FParentFont = value;
  if (FParentFont)
    RefreshFont();
  FEdit->Invalidate();
}

// Takes over only name, height and character set, so the info keeps its own colour and style while
// it follows the edit's font.
void TControlEmptyDataInfoXo::RefreshFont() {
  if (!FParentFont)
    return;
  // Each setter below fires OnChange. Without the flag FontChanged would take the first of them
  // for an outside change and clear FParentFont. The flag also holds back the repaint, which is
  // left to the callers.
  TFlagSetter refreshing(FRefreshing);
  FFont->SetName(FEdit->Font()->Name());
  FFont->SetHeight(FEdit->Font()->Height());
  FFont->SetCharset(FEdit->Font()->Charset());
}

// Follows the edit's alignment until one of its own is stored; FAlignment has no effect before
// that.
TAlignment TControlEmptyDataInfoXo::Alignment() const {
  return FAlignmentIsStored ? FAlignment : FEdit->Alignment();
}

void TControlEmptyDataInfoXo::SetAlignment(TAlignment value) {
  // Storing comes before the comparison, so that setting the value already in effect still pins
  // it. With a right-aligned edit, setting taRightJustify copies that value, returns below, and
  // the info stays right-aligned when the edit's alignment later changes.
  if (!FAlignmentIsStored)
    SetAlignmentIsStored(true);
  if (value == FAlignment)
    return;
  FAlignment = value;
  FEdit->Invalidate();
}

void TControlEmptyDataInfoXo::SetAlignmentIsStored(bool value) {
  if (value == FAlignmentIsStored)
    return;
  // Starts from the alignment shown so far, so that switching the storing on does not move the
  // text.
  if (value)
    FAlignment = FEdit->Alignment();
  FAlignmentIsStored = value;
  FEdit->Invalidate();
}

// --- TToolTipsWindow ---------------------------------------------------------------------------

TRect TToolTipsWindow::CalcHintRect(Integer maxWidth, const AnsiString& hint, void* data) {
  // data must be a TFont or null; HintShow passes the edit's font in HintData. It has to be
  // assigned before the base class measures the text, or the window would be sized for another
  // font.
  if (data)
    Font()->Assign(static_cast<TFont*>(data));
  return THintWindow::CalcHintRect(maxWidth, hint, data);
}

// --- TEditImageXo ------------------------------------------------------------------------------

void TEditImageXo::Assign(TPersistent* source) {
  // A null source fails the cast just as one of another class does, and both are left to the base
  // class.
  auto* other = dynamic_cast<TEditImageXo*>(source);
  if (!other) {
    TPersistent::Assign(source);
    return;
  }
  FImages = other->FImages;
  FImageIndex = other->FImageIndex;
  FVisible = other->FVisible;
  FWidth = other->FWidth;
  Changed();
}

void TEditImageXo::SetImageIndex(Integer value) {
  if (value == FImageIndex)
    return;
  // The index does not affect the reserved width, so a repaint is enough. It must not go through
  // Changed: ImageChanged calls UpdateImageIndex, which ends in this setter.
  FImageIndex = value;
  FEdit->Invalidate();
}

void TEditImageXo::SetImages(TCustomImageList* value) {
  if (value == FImages)
    return;
  FImages = value;
  // The edit asks to be told when the list is destroyed, because the list belongs to somebody else
  // and may go before the edit does.
  if (FImages)
    FImages->FreeNotification(FEdit);
  Changed();
}

void TEditImageXo::SetUseImageHeight(bool value) {
  if (value == FUseImageHeight)
    return;
  FUseImageHeight = value;
  Changed();
}

void TEditImageXo::SetVisible(bool value) {
  if (value == FVisible)
    return;
  FVisible = value;
  Changed();
}

void TEditImageXo::SetWidth(Integer value) {
  if (value == FWidth)
    return;
  FWidth = value;
  Changed();
}

Integer TEditImageXo::ReservedWidth() const {
  if (!FVisible || !FImages)
    return 0;
  // An explicit width wins over that of the list. The 4 extra pixels are the 2 that PaintWindow
  // takes off at each side: a list 16 wide reserves 20 and leaves 16 to draw in.
  return (FWidth > 0 ? FWidth : FImages->Width()) + 4;
}

void TEditImageXo::Changed() {
  FEdit->ImageChanged();
}

// --- The edit: image -----------------------------------------------------------------------------

void TCustomDBEditXo::SetImages(TCustomImageList* value) {
  FEditImage->SetImages(value);
  // The image becomes visible even when the list is null; no room is taken then, since
  // ReservedWidth returns 0 without a list.
  FEditImage->SetVisible(true);
}

// The layout follows the image: the window is made anew.
void TCustomDBEditXo::ImageChanged() {
  if (HandleAllocated())
    RecreateWnd();
  UpdateImageIndex();
}

// The index starts as the default, a numeric value replaces it, and OnGetImageIndex is called
// last. A Null or a text value keeps the default. Fractions round to the nearest whole number,
// halves away from zero, so 2.5 gives image 3.
void TCustomDBEditXo::UpdateImageIndex() {
  if (!FEditImage || !FEditImage->Visible() || !FEditImage->Images())
    return;
  Integer index = GetDefaultImageIndex();
  const Variant value = Value();
  switch (VarType(value)) {
    case varSmallint:
    case varInteger:
    case varSingle:
    case varDouble:
    case varCurrency:
      index = static_cast<Integer>(std::lround(static_cast<double>(value)));
      break;
    default:
      break;
  }
  if (OnGetImageIndex)
    OnGetImageIndex(this, index);
  FEditImage->SetImageIndex(index);
}

// --- Geometry ----------------------------------------------------------------------------------

namespace {

// Such a border is drawn inside the client area, as PaintOwnText does with FrameRect, so the
// rectangles below have to leave one pixel for it.
bool SingleFlatBorder(const TCustomEdit* edit) {
  return edit->BorderStyle() == bsSingle && !edit->Ctl3D();
}

}  // namespace

TRect TCustomDBEditXo::GetEditButtonsRect() {
  const TRect client = ClientRect();
  const Integer w = client.Width();
  const Integer h = client.Height();
  TRect rect = SingleFlatBorder(this) ? Rect(w - FButtonsWidth - 1, 1, w - 1, h - 1)
                                      : Rect(w - FButtonsWidth, 0, w, h);
  // Mirrors the rectangle across the client width: with a width of 100 and buttons of 17, 83..100
  // becomes 0..17, and with the flat single border 82..99 becomes 1..18.
  if (UseRightToLeftAlignment())
    rect = Rect(w - rect.Right, rect.Top, w - rect.Left, rect.Bottom);
  return rect;
}

TRect TCustomDBEditXo::GetImageRect() {
  const Integer image = FEditImage->ReservedWidth();
  if (UseRightToLeftAlignment())
    return Rect(ClientWidth() - image, 0, ClientWidth(), ClientHeight());
  return Rect(0, 0, image, ClientHeight());
}

// What the buttons and the image leave free, with no allowance for the border. With a client width
// of 100, buttons of 17 and an image of 20 it spans 20..83, or 17..80 from right to left.
TRect TCustomDBEditXo::GetEditRect() {
  TRect rect = ClientRect();
  const Integer image =
      FEditImage->Visible() && FEditImage->Images() ? FEditImage->ReservedWidth() : 0;
  if (UseRightToLeftAlignment()) {
    rect.Left += FButtonsWidth;
    rect.Right -= image;
  } else {
    rect.Right -= FButtonsWidth;
    rect.Left += image;
  }
  return rect;
}

TRect TCustomDBEditXo::GetTextRect() {
  const Integer image = FEditImage->ReservedWidth();
  const Integer w = ClientWidth();
  const Integer h = ClientHeight();
  TRect rect = SingleFlatBorder(this) ? Rect(image + 1, 1, w - FButtonsWidth - 2, h - 1)
                                      : Rect(image, 0, w - FButtonsWidth - 1, h);
  // The buttons and the image change sides, so the rectangle is shifted and keeps its width. With
  // a client width of 100, buttons of 17 and an image of 20, 20..82 moves by -3 to 17..79.
  if (UseRightToLeftAlignment()) {
    rect.Left += FButtonsWidth - image;
    rect.Right += FButtonsWidth - image;
  }
  return rect;
}

TPoint TCustomDBEditXo::GetTextMargins() {
  Integer vertical = 0;
  if (BorderStyle() == bsSingle)
    vertical = Ctl3D() ? 1 : 2;
  return Point(FormattingRect().Left, vertical);
}

// The font's height plus room for the border; taller images take their
// height instead.
void TCustomDBEditXo::AdjustHeight() {
  if (!AutoSize() || BorderStyle() != bsSingle) {
    TCustomMaskEdit::AdjustHeight();
    return;
  }
  // With a border metric of 1 and a font 13 high, a 3D edit becomes 21 high and a flat 3D one 19.
  // An image 16 high with UseImageHeight on makes these 24 and 22.
  Integer extra = (Ctl3D() ? 8 : 6) - (FFlat ? 2 : 0);
  extra *= GetSystemMetrics(SM_CYBORDER);
  Integer content = Font()->TextMetric().tmHeight;
  TCustomImageList* images = FEditImage->Images();
  if (images && FEditImage->UseImageHeight() && images->Height() > content)
    content = images->Height();
  SetHeight(extra + content);
}

void TCustomDBEditXo::FontChanged(TObject* sender) {
  TCustomMaskEdit::FontChanged(sender);
  if (FEmptyDataInfo)
    FEmptyDataInfo->RefreshFont();
  if (HandleAllocated())
    UpdateEditRect();
}

// --- Painting ----------------------------------------------------------------------------------

TCanvas* TCustomDBEditXo::EditCanvas() {
  if (!FCanvas)
    FCanvas = std::make_unique<TControlCanvas>(this);
  return FCanvas.get();
}

AnsiString TCustomDBEditXo::GetDisplayText() {
  if (ComponentState().Contains(csDesigning) && !FDataLink->HasData())
    return Name();
  // A copy may stand for another record than the one being edited, so its text comes from the
  // field. That text has not passed through the edit, hence the case conversion here.
  if (ControlState().Contains(csPaintCopy) && Field()) {
    const AnsiString text = Field()->DisplayText();
    if (CharCase() == ecUpperCase)
      return AnsiUpperCase(text);
    if (CharCase() == ecLowerCase)
      return AnsiLowerCase(text);
    return text;
  }
  return EditText();
}

// The edit draws its text itself where the window would show it in the
// wrong place: a right-aligned or centred text while the edit is not
// focused, and any copy of itself.
void TCustomDBEditXo::PaintWindow(QPainter* painter) {
  const bool copy = ControlState().Contains(csPaintCopy) ||
                    (ComponentState().Contains(csDesigning) && !FDataLink->HasData());
  // Wrapped text is left to the window even when it is right-aligned or centred, because
  // PaintOwnText draws a single line.
  const bool standard = (ShownAlignment() == taLeftJustify || FFocused || FWordWrap) && !copy;
  if (standard)
    TCustomMaskEdit::PaintWindow(painter);
  // The same cached canvas also measures text outside of painting, in IsTextTruncated, so its own
  // handle is released before the painter is bound. The image, the mark and the empty-data text
  // are drawn after the text by either way, so that they lie on top of it.
  TCanvas* canvas = EditCanvas();
  FCanvas->FreeBackingHandle();
  TCanvasBinding binding(canvas, painter);
  if (!standard)
    PaintOwnText(canvas);
  if (FEditImage->Visible() && FEditImage->Images() && FEditImage->ImageIndex() >= 0) {
    TRect image = GetImageRect();
    image.Left += 2;
    image.Right -= 2;
    image.Top += 1;
    image.Bottom -= 1;
    DrawImageCentered(canvas, image, FEditImage->Images(), FEditImage->ImageIndex(), false);
  }
  DrawRequiredState(canvas);
  if (EmptyDataInfoApplies())
    PaintEmptyDataText(canvas);
}

void TCustomDBEditXo::PaintOwnText(TCanvas* canvas) {
  TRect client = ClientRect();
  canvas->Font()->Assign(Font());
  canvas->Brush()->SetColor(Color());
  canvas->FillRect(client);
  if (SingleFlatBorder(this)) {
    canvas->Brush()->SetColor(clWindowFrame);
    canvas->FrameRect(client);
    // The brush goes back to the edit's colour because TextRect fills its rectangle with it;
    // otherwise the text would stand on the frame's colour.
    canvas->Brush()->SetColor(Color());
  }
  if (!Enabled())
    canvas->Font()->SetColor(clGrayText);
  AnsiString text = GetDisplayText();
  // One password character for each character of the text, replaced before measuring so that the
  // alignment fits what is drawn.
  if (PasswordChar() != 0)
    text.assign(text.size(), PasswordChar());
  const TRect rect = GetTextRect();
  const TPoint margins = GetTextMargins();
  const Integer x = AlignedX(rect, canvas->TextWidth(text), margins.X, ShownAlignment());
  canvas->TextRect(rect, x, margins.Y, text);
}

bool TCustomDBEditXo::EmptyDataInfoApplies() const {
  return !FEmptyDataInfo->Text().empty() && !FFocused && EditText().empty();
}

void TCustomDBEditXo::PaintEmptyDataText(TCanvas* canvas) {
  canvas->Font()->Assign(FEmptyDataInfo->Font());
  canvas->Brush()->SetColor(Color());
  const TRect rect = GetEditRect();
  const TPoint margins = GetTextMargins();
  const AnsiString& text = FEmptyDataInfo->Text();
  // Left-aligned, this starts at the same x and y as the text from PaintOwnText, since both use
  // the same margins.
  const Integer x = AlignedX(rect, canvas->TextWidth(text), margins.X, FEmptyDataInfo->Alignment());
  canvas->TextRect(rect, x, margins.Y, text);
}

// An edit independent of data is marked whenever its value or its text is empty. A bound one is
// marked only while its record is edited or inserted, so merely browsing over a Null shows no
// mark.
bool TCustomDBEditXo::DrawsRequiredMark() {
  if (!FHighlightRequired || !FDataLink->HasData())
    return false;
  if (IsDataIndependent())
    return VarIsNull(Value()) || VarIsEmpty(Value()) || Text().empty();
  TDataSet* dataSet = FDataLink->DataSet();
  TField* field = Field();
  return dataSet && (dataSet->State() == dsEdit || dataSet->State() == dsInsert) &&
         field->Required() && field->IsNull();
}

// A red dotted line along the last row of the text area.
void TCustomDBEditXo::DrawRequiredState(TCanvas* canvas) {
  // The handler is called even when the edit's own answer is no, so it sees each painting.
  bool draw = DrawsRequiredMark();
  if (OnCheckDrawRequiredState)
    OnCheckDrawRequiredState(this, draw);
  if (!draw)
    return;
  const TRect rect = GetEditRect();
  const Integer y = ClientHeight() - 1;
  canvas->Pen()->SetColor(kRequiredColor);
  canvas->Pen()->SetStyle(psDot);
  canvas->MoveTo(rect.Left + 2, y);
  canvas->LineTo(rect.Right - 3, y);
  // The canvas is kept between paintings, so a dotted pen would carry over into later drawing.
  canvas->Pen()->SetStyle(psSolid);
}

void TCustomDBEditXo::SetHighlightRequired(bool value) {
  if (value == FHighlightRequired)
    return;
  FHighlightRequired = value;
  Invalidate();
}

// --- Flat border -------------------------------------------------------------------------------

bool TCustomDBEditXo::FlatBorderPainted() const {
  return Ctl3D() && BorderStyle() == bsSingle && FFlat && !ThemesEnabled();
}

void TCustomDBEditXo::SetAlwaysShowBorder(bool value) {
  if (value == FAlwaysShowBorder)
    return;
  FAlwaysShowBorder = value;
  UpdateBorder();
}

void TCustomDBEditXo::UpdateBorder() {
  // The properties are still being read, so the border state is not worked out yet.
  if (ComponentState().Contains(csLoading))
    return;
  const bool shown =
      ComponentState().Contains(csDesigning) || FFocused || FHot || FAlwaysShowBorder;
  if (shown != FBorderShown) {
    FBorderShown = shown;
    if (FlatBorderPainted() && HandleAllocated())
      RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
  }
  // Runs even when the border stays as it was, as the buttons' state is refreshed on every call.
  UpdateEditButtonControlsState();
}

// Outer ring sunken while the border shows, else the button face; the
// inner ring always the button face.
void TCustomDBEditXo::PaintFlatBorder(QPainter* painter) {
  TCanvas canvas;
  TCanvasBinding binding(&canvas, painter);
  TRect rect = Rect(0, 0, Width(), Height());
  canvas.Brush()->SetColor(clBtnFace);
  if (FBorderShown)
    DrawEdge(&canvas, rect, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  else {
    // Draws and shrinks by hand what DrawEdge does with BF_ADJUST, so that both branches leave the
    // same inner ring: 1..99 by 1..20 for an edit of 100 by 21.
    canvas.FrameRect(rect);
    rect = Rect(rect.Left + 1, rect.Top + 1, rect.Right - 1, rect.Bottom - 1);
  }
  canvas.FrameRect(rect);
}

// --- Tooltips and hints ------------------------------------------------------------------------

bool TCustomDBEditXo::IsTextTruncated(Integer& width, Integer& height) {
  const TRect area = GetEditRect();
  TCanvas* canvas = EditCanvas();
  canvas->Font()->Assign(Font());
  Cardinal flags = DT_CALCRECT | DT_NOPREFIX;
  // Wrapped text keeps to the given width and grows in height, while a single line grows in width;
  // this is why both are compared below. width and height are set even when the result is false.
  flags |= FWordWrap && IsMultiLine() ? DT_WORDBREAK : DT_SINGLELINE;
  TRect measured = Rect(0, 0, std::max<Integer>(area.Width(), 1), 0);
  DrawText(canvas, Text(), -1, measured, flags);
  width = measured.Width();
  height = measured.Height();
  return width > area.Width() - 2 || height > area.Height();
}

// A truncated text shows whole below the edit, even without hints; a
// password never does.
void TCustomDBEditXo::HintShow(THintInfo& info) {
  Integer width = 0;
  Integer height = 0;
  if (FTooltips && PasswordChar() == 0 && IsTextTruncated(width, height)) {
    info.HintStr = Text();
    info.HintPos = ClientToScreen(Point(0, Height()));
    info.HintData = Font();
    info.HintWindowClass = [] { return std::make_unique<TToolTipsWindow>(nullptr); };
    return;
  }
  // The control's hints may be on only for the sake of tooltips, so an ordinary hint that was not
  // asked for is emptied here.
  if (!FShowHintXo)
    info.HintStr.clear();
}

void TCustomDBEditXo::SetShowHint(bool value) {
  if (value == FShowHintXo)
    return;
  FShowHintXo = value;
  UpdateShowHint();
}

void TCustomDBEditXo::SetTooltips(bool value) {
  if (value == FTooltips)
    return;
  FTooltips = value;
  UpdateShowHint();
}

void TCustomDBEditXo::UpdateShowHint() {
  // The base property is on when either kind is wanted, since HintShow serves both and tells them
  // apart by FTooltips and FShowHintXo.
  TCustomMaskEdit::SetShowHint(FTooltips || FShowHintXo);
}
