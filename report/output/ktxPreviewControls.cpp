/*
 * Scrolling, choosing and editing controls: a scroll window that the preview's page areas build
 * on, a flat self-drawn combo box, a font picker with a live sample and recent fonts, and an edit
 * with a button at its right. Scroll messages become a target position that passes through the
 * position setters, which clamp it, update the bar and then tell the subclass. The combo box
 * paints its frame from its focus, mouse and drop-down state and invalidates itself as these
 * change. The font box fills its list in RebuildList, keeps the recent fonts in the rows up to
 * FMRUIndex, and reorders and saves them in CloseUp. A font's kind travels as a number in the
 * item's object, from the list to the glyph drawing and the registry.
 */
#include "report/output/ktxPreviewControls.h"

#include <QFontDatabase>
#include <QGuiApplication>

#include <cmath>

#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Registry.h"
#include "platform/runtime/SysUtils.h"
#include "platform/runtime/TypInfo.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WidgetBridge.h"
#include "report/output/ktxPrinter.h"

// Weighs c1 by p and c2 by the rest, channel by channel. Below 100 p counts in hundredths, from
// 100 up in thousandths, so 100 is a tenth of c1 and 1000 is all of it. Half the base is added to
// round: with p 30, channels 0 and 255 give (255 * 70 + 0 + 50) / 100 = 179.
TColor ktxMixColors(TColor c1, TColor c2, Integer p) {
  const TColor a = ColorToRGB(c1), b = ColorToRGB(c2);
  const Integer base = p < 100 ? 100 : 1000;
  const auto mix = [&](Byte x1, Byte x2) {
    // The sum is formed in Integer, as the Byte operands are promoted, and only the quotient is
    // narrowed back.
    return Byte((x2 * (base - p) + x1 * p + base / 2) / base);
  };
  return RGB(mix(GetRValue(a), GetRValue(b)), mix(GetGValue(a), GetGValue(b)),
             mix(GetBValue(a), GetBValue(b)));
}

TktxScrollWin::TktxScrollWin(TComponent* owner) : TCustomControl(owner) {}

void TktxScrollWin::CreateParams(TCreateParams& params) {
  TCustomControl::CreateParams(params);
  params.Style |= WS_HSCROLL | WS_VSCROLL | WS_CLIPCHILDREN;
  AddBorderStyle(params, FBorderStyle);
}

// UpdateBar does nothing without a handle, so ranges and positions set earlier reach the bars
// here. The same holds after RecreateWnd.
void TktxScrollWin::CreateWnd() {
  TCustomControl::CreateWnd();
  UpdateBar(SB_HORZ);
  UpdateBar(SB_VERT);
}

// The border is part of the creation parameters, so a change needs a new window; CreateWnd then
// restores both bars from the fields.
void TktxScrollWin::SetBorderStyle(TBorderStyle value) {
  if (FBorderStyle == value)
    return;
  FBorderStyle = value;
  RecreateWnd();
}

void TktxScrollWin::UpdateBar(Integer bar) {
  if (!HandleAllocated())
    return;
  const bool horz = bar == SB_HORZ;
  const Integer range = horz ? FHorzRange : FVertRange;
  const Integer page = horz ? FHorzPage : FVertPage;
  const Integer position = horz ? FHorzPosition : FVertPosition;
  // A range shorter than the page is passed as 0, since there is nothing to scroll to.
  SetScrollBarState(Handle(), bar, 0, range < page ? 0 : range, page, position, SIF_TRACKPOS);
}

void TktxScrollWin::SetHorzRange(Integer value) {
  FHorzRange = value;
  UpdateBar(SB_HORZ);
}

void TktxScrollWin::SetVertRange(Integer value) {
  FVertRange = value;
  UpdateBar(SB_VERT);
}

// Setting the range again to its own value is what refreshes the bar with the new page size. The
// position is not clamped here but in SetHorzPosition.
void TktxScrollWin::SetHorzPage(Integer value) {
  FHorzPage = value;
  SetHorzRange(FHorzRange);
}

void TktxScrollWin::SetVertPage(Integer value) {
  FVertPage = value;
  SetVertRange(FVertRange);
}

void TktxScrollWin::SetHorzPosition(Integer value) {
  // The upper limit is applied first and zero last, so a range smaller than the page yields 0 and
  // not a negative position. With range 1000 and page 300 the largest position is 700.
  value = std::max(0, std::min(value, FHorzRange - FHorzPage));
  if (value == FHorzPosition)
    return;
  // The field and the bar are up to date before the notification, so an override reads the new
  // position. An unchanged position returned above and notifies nobody, which also ends any loop
  // of views that set each other.
  FHorzPosition = value;
  UpdateBar(SB_HORZ);
  HorzPositionChanged();
}

void TktxScrollWin::SetVertPosition(Integer value) {
  value = std::max(0, std::min(value, FVertRange - FVertPage));
  if (value == FVertPosition)
    return;
  FVertPosition = value;
  UpdateBar(SB_VERT);
  VertPositionChanged();
}

// Turns one scroll message into a position for the bar. The limits are left to the setters, so a
// target beyond the ends does no harm.
void TktxScrollWin::ScrollMessage(TMessage& message, Integer bar) {
  const bool horz = bar == SB_HORZ;
  const Integer position = horz ? FHorzPosition : FVertPosition;
  Integer target = 0;
  switch (LoWord(message.WParam)) {
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
      // The message carries only 16 bits of the thumb position, too few for long ranges: 70000
      // would not fit. The full value is asked from the bar, and the signed high word serves only
      // when that fails.
      TScrollInfo info;
      info.fMask = SIF_TRACKPOS;
      target = GetScrollInfo(Handle(), bar, info) ? info.nTrackPos
                                                  : static_cast<SmallInt>(HiWord(message.WParam));
      break;
    }
    default: {
      // An empty answer means that the message asks for no movement, so the position stays.
      const auto asked = ScrollMessageTarget(message, position, SmallChange, LargeChange,
                                             horz ? FHorzRange : FVertRange);
      if (!asked)
        return;
      target = *asked;
    }
  }
  if (horz)
    SetHorzPosition(target);
  else
    SetVertPosition(target);
}

void TktxScrollWin::WndProc(TMessage& message) {
  switch (message.Msg) {
    case WM_HSCROLL:
      ScrollMessage(message, SB_HORZ);
      message.Result = 0;
      return;
    case WM_VSCROLL:
      ScrollMessage(message, SB_VERT);
      message.Result = 0;
      return;
    case WM_GETDLGCODE:
      // Claims the arrows, Tab and the other keys for the control; otherwise a dialog would use
      // them to move the focus.
      message.Result = DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS;
      return;
    default:
      TCustomControl::WndProc(message);
  }
}

void TktxScrollWin::Paint() {
  Canvas()->Brush()->SetColor(Color());
  Canvas()->FillRect(ClientRect());
}

// ---------------------------------------------------------------------------
// Combo box

TktxCustomComboBox::TktxCustomComboBox(TComponent* owner) : TComboBox(owner) {
  SetItemHeight(FontCacheOf(*Font()).Height());
}

// Decides between the highlighted and the flat look. Whatever is read here must cause a repaint
// when it changes, which Dispatch, DoEnter, DoExit and CloseUp see to.
bool TktxCustomComboBox::Hot() const {
  return ComponentState().Contains(csDesigning) || DroppedDown() || Focused() || FMouseInside;
}

// The edit lies right of the image area, clear of the frame and the button.
void TktxCustomComboBox::PlaceEdit() {
  // Starts where the image area of Paint ends, at EditOffset + 3. Sizes stop at zero, so a very
  // small box gets no negative bounds.
  if (TInnerEdit* edit = EditPart())
    edit->SetBounds(EditOffset + 3, 3, std::max(0, Width() - kEditSurround - EditOffset),
                    std::max(0, Height() - 6));
}

// The reverse of PlaceEdit: a box of this width leaves the inner edit exactly the text's width
// plus its two margins.
Integer TktxCustomComboBox::WidthToShow(const AnsiString& text) const {
  return FontCacheOf(*Font()).Width(ToQString(text)) + 2 * TInnerEdit::TextMargin + EditOffset +
         kEditSurround;
}

// The box draws its own flat frame instead of the sunken edge.
void TktxCustomComboBox::CreateParams(TCreateParams& params) {
  // The inherited call comes first, because the edge can only be taken out of a style that is
  // already filled in.
  TComboBox::CreateParams(params);
  params.ExStyle &= ~WS_EX_CLIENTEDGE;
}

void TktxCustomComboBox::CreateWnd() {
  TComboBox::CreateWnd();
  PlaceEdit();
}

void TktxCustomComboBox::Resize() {
  TComboBox::Resize();
  PlaceEdit();
}

// The window is created again so that it takes the new item height; CreateWnd then places the edit
// anew.
void TktxCustomComboBox::FontChanged(TObject* sender) {
  TComboBox::FontChanged(sender);
  SetItemHeight(FontCacheOf(*Font()).Height());
  if (HandleAllocated())
    RecreateWnd();
}

void TktxCustomComboBox::Dispatch(TMessage& message) {
  TComboBox::Dispatch(message);
  if (message.Msg == CM_MOUSEENTER || message.Msg == CM_MOUSELEAVE) {
    FMouseInside = message.Msg == CM_MOUSEENTER;
    // With the focus or an open list the box is hot whether the mouse is inside or not, so its
    // look does not change and no repaint is needed.
    if (!Focused() && !DroppedDown())
      Invalidate();
  } else if (message.Msg == CM_ENABLEDCHANGED || message.Msg == CM_TEXTCHANGED) {
    Invalidate();
  }
}

void TktxCustomComboBox::DoEnter() {
  TComboBox::DoEnter();
  Invalidate();
}

void TktxCustomComboBox::DoExit() {
  TComboBox::DoExit();
  Invalidate();
}

void TktxCustomComboBox::CloseUp() {
  TComboBox::CloseUp();
  Invalidate();
}

// Typing keeps the chosen item's text with the selection where it was.
void TktxCustomComboBox::KeyPress(char& key) {
  TComboBox::KeyPress(key);
  // Without a chosen item there is no text to put back, and the key's effect stands.
  if (ItemIndex() < 0 || ItemIndex() >= Items()->Count() || !EditPart())
    return;
  // Read before SetText, because replacing the text can move the selection.
  const Integer start = SelStart(), length = SelLength();
  SetText(Items()->Strings(ItemIndex()));
  SetSelStart(start);
  SetSelLength(length);
}

// Only clears the image area, and only when EditOffset reserves one. An override calls this first
// and draws its picture for the index on top.
void TktxCustomComboBox::DrawImage(TCanvas* canvas, Integer, const TRect& rect) {
  if (EditOffset <= 0)
    return;
  canvas->Brush()->SetColor(clWindow);
  canvas->FillRect(rect);
}

void TktxCustomComboBox::Paint() {
  TCanvas* canvas = Canvas();
  const Integer w = Width(), h = Height();
  const TRect button{w - kButtonWidth - 3, 1, w - 1, h - 1};
  const Integer arrowX = w + Integer(std::nearbyint(kButtonWidth / 2.0)) - kButtonWidth - 4;
  const Integer arrowY = Integer(std::nearbyint((h - 4) / 2.0)) + 1;
  auto frame = [canvas](const TRect& r, TColor color) {
    canvas->Brush()->SetColor(color);
    canvas->FrameRect(r);
  };
  auto arrow = [&](TColor color) {
    canvas->Pen()->SetColor(color);
    // Three rows, each starting a pixel further in and ending a pixel sooner, make a downward
    // triangle 5, 3 and 1 pixels wide.
    for (Integer i = 0; i < 3; ++i) {
      canvas->MoveTo(arrowX + i, arrowY + i);
      canvas->LineTo(arrowX + 5 - i, arrowY + i);
    }
  };
  // The disabled look is complete in itself: it leaves before the image and the hot state are
  // considered.
  if (!Enabled()) {
    canvas->Brush()->SetColor(clBtnFace);
    canvas->FillRect(ClientRect());
    frame(TRect{0, 0, w, h}, clBtnShadow);
    arrow(clGrayText);
    return;
  }
  DrawImage(canvas, ItemIndex(), TRect{3, 3, EditOffset + 3, h - 3});
  const bool hot = Hot();
  frame(TRect{0, 0, w, h}, hot ? clHighlight : clBtnFace);
  frame(TRect{1, 1, w - 1, h - 1}, clWindow);
  // The right edge of this inner frame is w - kButtonWidth - 3, which is button.Left, so it closes
  // the text area just before the button.
  frame(TRect{1, 1, w - 1 - kButtonWidth - 2, h - 1}, clWindow);
  TColor arrowColor = clBtnText;
  // An open list is tested first because Hot() is true then as well: half highlight when open, 30
  // percent when merely hot.
  canvas->Brush()->SetColor(DroppedDown() ? ktxMixColors(clHighlight, clWindow, 50)
                            : hot         ? ktxMixColors(clHighlight, clWindow, 30)
                                          : clBtnFace);
  canvas->FillRect(button);
  if (!hot && !DroppedDown())
    frame(button, clWindow);
  canvas->Pen()->SetColor(hot || DroppedDown() ? clHighlight : clWindow);
  canvas->MoveTo(button.Left, button.Top);
  canvas->LineTo(button.Left, button.Bottom);
  if (DroppedDown())
    arrowColor = clCaptionText;
  arrow(arrowColor);
}

void TktxCustomComboBox::SetReadOnly(bool value) {
  FReadOnly = value;
  if (EditPart())
    EditPart()->SetReadOnly(value);
}

// Works out the list's height before it opens, to foresee whether it will go upwards. An empty
// list counts as one row; 40 items with 12 shown at 16 pixels each give 12 * 16 + 2 = 194.
void TktxCustomComboBox::DropDown() {
  SetDropDownWidth(ListWidth);
  const Integer count = Items()->Count();
  const Integer height = DropDownCount() == 0 || count == 0
                             ? ItemHeight() + 2
                             : std::min(DropDownCount(), count) * ItemHeight() + 2;
  const TPoint origin = ClientToScreen(TPoint{0, 0});
  FDropUp = Screen && origin.Y + height + Font()->Height() + 6 > Screen->Height();
  TComboBox::DropDown();
}

// ---------------------------------------------------------------------------
// Font box

namespace {

// The font kinds are stored in the item objects and also written to the registry, so other numbers
// would misread lists that were saved before.
constexpr Integer kTrueTypeFont = 4;
// Posted by the drop-down: the open list's selection moves to the first
// item.
constexpr UINT kSelectFirstItem = WM_USER + 0x71;
constexpr Integer kDeviceFont = 2;
const AnsiString kDefaultMRURegKey = "\\Software\\Ketrel\\MRUFont";

// Packs a number into the object slot of a list item. The result is no real object: it must never
// be dereferenced or freed, only turned back by ObjectType.
TObject* TypeObject(Integer type) {
  return reinterpret_cast<TObject*>(static_cast<std::intptr_t>(type));
}

Integer ObjectType(TObject* object) {
  return Integer(reinterpret_cast<std::intptr_t>(object));
}

}  // namespace

// Stays hidden until the font box drops down. The panel's caption is the font's name, shown in
// that font.
TktxFontPreview::TktxFontPreview(TComponent* owner) : TCustomControl(owner) {
  SetBounds(0, 0, 200, 50);
  SetVisible(false);
  FPanel = new TPanel(this);
  FPanel->SetParent(this);
  FPanel->SetAlign(alClient);
  FPanel->SetColor(clWindow);
  FPanel->SetBevelInner(bvNone);
  FPanel->SetBevelOuter(bvNone);
  FPanel->SetBorderStyle(bsSingle);
  FPanel->SetCtl3D(false);
  FPanel->Font()->SetColor(clWindowText);
  FPanel->Font()->SetSize(18);
}

// Turned from a child into a topmost popup, so that it can extend beyond the form. WndParent is
// the window that DropDown hands over through SetParentWindow.
void TktxFontPreview::CreateParams(TCreateParams& params) {
  TCustomControl::CreateParams(params);
  params.Style &= ~WS_CHILD;
  params.Style |= WS_POPUP | WS_CLIPCHILDREN;
  params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
  params.WndParent = ParentWindow();
  params.WindowClass.style |= CS_SAVEBITS;
}

namespace {

// The glyph picture of a resource; empty when the resource is missing.
std::unique_ptr<TBitmap> GlyphPicture(const char* resource) {
  // A missing picture gives an empty bitmap, never null; GlyphOf tests for that.
  auto glyph = std::make_unique<TBitmap>();
  const QImage image(QString(":/report/") + resource);
  if (image.isNull())
    return glyph;
  glyph->SetImage(image);
  glyph->SetTransparent(true);
  return glyph;
}

}  // namespace

TktxFontComboBox::TktxFontComboBox(TComponent* owner)
    : TktxCustomComboBox(owner),
      FMRURegKey(kDefaultMRURegKey),
      FTrueTypeGlyph(GlyphPicture("KTXTRUETYPE_FNT")),
      FDeviceGlyph(GlyphPicture("KTXDEVICE_FNT")) {
  SetDropDownCount(12);
  SetWidth(150);
  EditOffset = 16;
  SetReadOnly(true);
  FSample = new TktxFontPreview(this);
  // The list draws the names after their glyphs and the line under the
  // recent fonts.
  ListPart()->SetStyle(lbOwnerDrawFixed);
  ListPart()->OnDrawItem = [this](TWinControl* list, Integer index, const TRect& rect,
                                  TOwnerDrawState state) {
    DrawFontItem(static_cast<TCustomListBox*>(list)->Canvas(), index, rect, state);
  };
  UpdateItemHeight();
  // A change of Qt's font database is fed in as WM_FONTCHANGE, so Dispatch has a single path for
  // rebuilding the list.
  if (qGuiApp)
    FFontsChanged = QObject::connect(qGuiApp, &QGuiApplication::fontDatabaseChanged,
                                     [this] { Perform(WM_FONTCHANGE, 0, 0); });
}

// Both callbacks capture this. The connection has no context object that would end it, and the
// list can still be there while the base classes are destroyed, so both are cut here.
TktxFontComboBox::~TktxFontComboBox() {
  QObject::disconnect(FFontsChanged);
  ListPart()->OnDrawItem = nullptr;
}

// Null for an unknown kind and for a missing picture alike, so callers simply draw the name
// without a glyph.
TBitmap* TktxFontComboBox::GlyphOf(Integer fontType) const {
  TBitmap* glyph = fontType == kTrueTypeFont ? FTrueTypeGlyph.get()
                   : fontType == kDeviceFont ? FDeviceGlyph.get()
                                             : nullptr;
  return glyph && !glyph->Empty() ? glyph : nullptr;
}

// The font's text height, or a glyph's height and a pixel when larger.
void TktxFontComboBox::UpdateItemHeight() {
  Integer height = FontCacheOf(*Font()).Height();
  for (Integer type : {kTrueTypeFont, kDeviceFont})
    if (TBitmap* glyph = GlyphOf(type))
      height = std::max(height, glyph->Height() + 1);
  SetItemHeight(height);
}

void TktxFontComboBox::FontChanged(TObject* sender) {
  // The inherited handler sets the item height from the font alone, so the glyphs must be taken
  // into account after it.
  TktxCustomComboBox::FontChanged(sender);
  UpdateItemHeight();
}

// An empty key falls back to the default one. The list is not read again here; the new key counts
// from the next RebuildList or save.
void TktxFontComboBox::SetMRURegKey(const AnsiString& value) {
  FMRURegKey = value.empty() ? kDefaultMRURegKey : value;
}

void TktxFontComboBox::Loaded() {
  TktxCustomComboBox::Loaded();
  if (!ComponentState().Contains(csDesigning))
    RebuildList();
}

// Fonts installed or removed: the list is made again.
void TktxFontComboBox::Dispatch(TMessage& message) {
  if (message.Msg == kSelectFirstItem) {
    // The message was posted, so the list may have closed again before it arrives.
    if (DroppedDown() && Items()->Count() > 0)
      ListPart()->SetItemIndex(0);
    return;
  }
  TktxCustomComboBox::Dispatch(message);
  if (message.Msg == WM_FONTCHANGE && !ComponentState().Contains(csDesigning))
    RebuildList();
}

// Choosing an item while loading or in RebuildList is not the user's doing and must not reach the
// click handlers.
void TktxFontComboBox::Click() {
  if (!ComponentState().Contains(csLoading) && !FUpdating)
    TktxCustomComboBox::Click();
}

namespace {

// The font families of the screen and of the current printer, each once,
// with their font type as object.
void CollectFamilies(TStringList& families) {
  // Relies on the caller's list being sorted and ignoring duplicates; otherwise a family known to
  // both screen and printer would appear twice.
  for (const QString& family : QFontDatabase::families())
    families.AddObject(FromQString(family),
                       TypeObject(QFontDatabase::isScalable(family) ? kTrueTypeFont : kDeviceFont));
  TktxPrinters* printers = ktxGetPrinters();
  if (!printers->HasInstalledPrinters)
    return;
  try {
    if (TktxCustomPrinter* printer = printers->GetPrinter())
      for (const AnsiString& family : printer->FontFamilies())
        families.AddObject(family, TypeObject(kDeviceFont));
  } catch (const Exception&) {
    // The screen's fonts are listed all the same.
  }
}

}  // namespace

// Makes the list from the installed families and puts the recent fonts in front of it. FUpdating
// holds back Click meanwhile and is reset even when an exception leaves the body.
void TktxFontComboBox::RebuildList() {
  FUpdating = true;
  TryFinally(
      [this] {
        TStringList families;
        families.SetSorted(true);
        families.SetDuplicates(dupIgnore);
        CollectFamilies(families);
        // Kept before Assign replaces the items, to be restored at the end if the font is still
        // listed.
        const AnsiString text = Text();
        Items()->Assign(&families);
        // The index of the last recent font, from -1 for none up to 4. The rows up to it are the
        // recent block; the sorted families follow.
        FMRUIndex = -1;
        if (ShowMRU) {
          TRegistry registry;
          if (registry.OpenKey(FMRURegKey, true)) {
            // Runs backwards because each name is inserted at the top, so Font0 ends up first.
            // With only Font0 and Font1 filled, Font1 goes in, Font0 lands above it, and FMRUIndex
            // ends at 1.
            for (Integer n = 4; n >= 0; --n) {
              const AnsiString font = "Font" + IntToStr(n), type = "FontType" + IntToStr(n);
              const AnsiString name = registry.ValueExists(font) ? registry.ReadString(font) : "";
              // A name that is no longer installed is skipped and its registry slot emptied.
              if (!name.empty() && families.IndexOf(name) >= 0) {
                const Integer fontType =
                    registry.ValueExists(type) ? registry.ReadInteger(type) : kTrueTypeFont;
                // The font also keeps its place among the sorted families, so a recent font is in
                // the list twice. CloseUp counts on that when it drops one from the block.
                Items()->InsertObject(0, name, TypeObject(fontType));
                ++FMRUIndex;
              } else {
                registry.WriteString(font, "");
                registry.WriteInteger(type, 0);
              }
            }
          }
        }
        if (Items()->IndexOf(text) < 0 && Items()->Count() > 0)
          SetItemIndex(0);
        else
          SetText(text);
      },
      [this] { FUpdating = false; });
}

void TktxFontComboBox::DropDown() {
  // The inherited call must come first: it settles DropUp(), which decides the sample's place
  // below.
  TktxCustomComboBox::DropDown();
  const TPoint corner = ClientToScreen(TPoint{Width() + 1, Height()});
  Integer left = corner.X;
  // The sample stands right of the box, or left of it when it would cross the screen's edge: 200
  // pixels wide at 1800 on a screen of 1920 it would reach 2000.
  if (Screen && left + FSample->Width() > Screen->Width())
    left = ClientToScreen(TPoint{0, 0}).X - FSample->Width() - 1;
  const Integer top = DropUp() ? ClientToScreen(TPoint{0, 0}).Y - FSample->Height() : corner.Y;
  TCustomForm* form = GetParentForm(this);
  FSample->SetParentWindow(form ? form->Handle() : Handle());
  FSample->SetBounds(left, top, FSample->Width(), FSample->Height());
  if (ItemIndex() >= 0)
    ShowSample(Items()->Strings(ItemIndex()));
  FSample->SetVisible(true);
  // The list shows its selection once it is open: moved to the first item
  // when the box's own lies among the first five.
  if (ItemIndex() < 5)
    PostMessage(Handle(), kSelectFirstItem, 0, 0);
}

void TktxFontComboBox::ShowSample(const AnsiString& fontName) {
  // The caption records which font is showing. Drawing a highlighted row calls this each time, so
  // the same name must not set the font again.
  if (FSample->Panel()->Caption() == fontName)
    return;
  FSample->Panel()->SetCaption(fontName);
  FSample->Panel()->Font()->SetName(fontName);
}

// The highlighted name goes to the sample; the glyph of its kind stands
// one pixel in, the name after it; under the last recent font a line.
void TktxFontComboBox::DrawFontItem(TCanvas* canvas, Integer index, const TRect& rect,
                                    TOwnerDrawState state) {
  if (index < 0 || index >= Items()->Count())
    return;
  const AnsiString name = Items()->Strings(index);
  if (state.Contains(odSelected) && !state.Contains(odComboBoxEdit))
    ShowSample(name);
  canvas->FillRect(rect);
  // Where the name starts without a glyph; a glyph 15 pixels wide would put it at the same place.
  Integer textLeft = rect.Left + 15 + 2;
  if (TBitmap* glyph = GlyphOf(ObjectType(Items()->Objects(index)))) {
    canvas->Draw(rect.Left + 1, rect.Top + (rect.Height() - glyph->Height()) / 2, glyph);
    textLeft = rect.Left + glyph->Width() + 2;
  }
  TRect textRect{textLeft, rect.Top, rect.Right, rect.Bottom};
  AnsiString text = name;
  // The row is already filled, so the text is drawn without a background of its own. The solid
  // brush is put back for the next row.
  canvas->Brush()->SetStyle(bsClear);
  canvas->TextRect(textRect, text, {tfSingleLine, tfVerticalCenter, tfNoPrefix});
  canvas->Brush()->SetStyle(bsSolid);
  if (index == FMRUIndex && !state.Contains(odComboBoxEdit)) {
    canvas->Pen()->SetColor(clBtnShadow);
    canvas->MoveTo(rect.Left, rect.Bottom - 1);
    canvas->LineTo(rect.Right, rect.Bottom - 1);
  }
}

// The inherited call clears the area, so the former font's glyph does not show through.
void TktxFontComboBox::DrawImage(TCanvas* canvas, Integer index, const TRect& rect) {
  TktxCustomComboBox::DrawImage(canvas, index, rect);
  if (index < 0 || index >= Items()->Count())
    return;
  if (TBitmap* glyph = GlyphOf(ObjectType(Items()->Objects(index))))
    canvas->Draw(rect.Left + (rect.Width() - glyph->Width()) / 2,
                 rect.Top + (rect.Height() - glyph->Height()) / 2, glyph);
}

void TktxFontComboBox::CloseUp() {
  FSample->SetVisible(false);
  TktxCustomComboBox::CloseUp();
  const Integer selected = ItemIndex();
  // Nothing chosen, or the top row: the order of the recent fonts would not change, so nothing is
  // written.
  if (!ShowMRU || selected <= 0)
    return;
  const AnsiString name = Items()->Strings(selected);
  // Finds the topmost row of the name. For a font picked among the families that is already
  // recent, this is its row in the recent block.
  const Integer first = Items()->IndexOf(name);
  // Not yet recent: a copy goes to the top, and the family's own row stays.
  if (first > FMRUIndex) {
    Items()->InsertObject(0, name, Items()->Objects(first));
    SetItemIndex(0);
    // The block was full with five fonts, so the insertion pushed the oldest to row 5, where it is
    // removed. Otherwise the block grows by one.
    if (FMRUIndex > 3)
      Items()->Delete(5);
    else
      ++FMRUIndex;
  } else {
    // Already recent: the row moves to the top and the block keeps its size. The kind is read
    // before the row is deleted.
    TObject* type = Items()->Objects(first);
    Items()->Delete(first);
    Items()->InsertObject(0, name, type);
    SetItemIndex(0);
  }
  WriteMRU();
}

// Writes all five slots every time, the unused ones as an empty name and 0, so that no entry of a
// longer list survives. With FMRUIndex 1 only Font0 and Font1 get names.
void TktxFontComboBox::WriteMRU() {
  TRegistry registry;
  if (!registry.OpenKey(FMRURegKey, true))
    return;
  for (Integer n = 0; n < 5; ++n) {
    const bool inBlock = n <= FMRUIndex;
    registry.WriteString("Font" + IntToStr(n), inBlock ? Items()->Strings(n) : AnsiString());
    registry.WriteInteger("FontType" + IntToStr(n), inBlock ? ObjectType(Items()->Objects(n)) : 0);
  }
}

// ---------------------------------------------------------------------------
// Edit with a button

TktxComboEdit::TktxComboEdit(TComponent* owner) : TComboBox(owner) {
  SetStyle(csSimple);
  SetHeight(21);
  FPanel = new TPanel(this);
  FPanel->SetParent(this);
  FPanel->SetBevelInner(bvNone);
  FPanel->SetBevelOuter(bvNone);
  FButton = new TSpeedButton(this);
  FButton->SetParent(FPanel);
  FButton->SetAlign(alClient);
  FButton->OnClick = [this](TObject*) {
    // The focus moves to the control before the handler runs, so the handler finds it focused.
    if (CanFocus())
      SetFocus();
    if (OnButtonClick)
      OnButtonClick(this);
  };
  Resize();
}

TBitmap* TktxComboEdit::Glyph() const {
  return FButton->Glyph();
}

void TktxComboEdit::SetGlyph(TBitmap* value) {
  FButton->SetGlyph(value);
}

// The button works only when both this flag and the control are enabled. The flag is kept apart,
// so that SetEnabled can disable the control and later bring back the button's own state.
void TktxComboEdit::SetButtonEnabled(bool value) {
  FButtonEnabled = value;
  FButton->SetEnabled(value && Enabled());
}

void TktxComboEdit::SetEnabled(bool value) {
  TComboBox::SetEnabled(value);
  FButton->SetEnabled(value && FButtonEnabled);
}

// Keeps the button square, two pixels inside the right edge, and ends the edit before it. At 150
// by 21 the panel spans 131 to 148 and the edit is 125 wide.
void TktxComboEdit::Resize() {
  TComboBox::Resize();
  FPanel->SetBounds(Width() - Height() + 2, 2, Height() - 4, Height() - 4);
  if (EditPart())
    EditPart()->SetWidth(Width() - Height() - 4);
}

// ---------------------------------------------------------------------------
// Published properties

[[maybe_unused]] const bool kTktxComboBoxProperties = RegisterProperties<TktxComboBox>(
    Property("DropDownCount", &TktxComboBox::DropDownCount, &TktxComboBox::SetDropDownCount)
        .Default(8),
    Property("ListWidth", &TktxComboBox::ListWidth, &TktxComboBox::ListWidth).Default(0),
    Property("ReadOnly", &TktxComboBox::ReadOnly, &TktxComboBox::SetReadOnly).Default(false));

// The constant exists for its initializer, which registers the properties at start-up. MRURegKey
// is set through its setter, so an empty stored value still becomes the default key.
[[maybe_unused]] const bool kTktxFontComboBoxProperties = RegisterProperties<TktxFontComboBox>(
    Property("ShowMRU", &TktxFontComboBox::ShowMRU, &TktxFontComboBox::ShowMRU).Default(true),
    Property("MRURegKey", &TktxFontComboBox::MRURegKey, &TktxFontComboBox::SetMRURegKey));

[[maybe_unused]] const bool kTktxComboEditProperties = RegisterProperties<TktxComboEdit>(
    Property("Glyph", &TktxComboEdit::Glyph, &TktxComboEdit::SetGlyph),
    Property("ButtonEnabled", &TktxComboEdit::ButtonEnabled, &TktxComboEdit::SetButtonEnabled)
        .Default(true),
    Property("ButtonHint", &TktxComboEdit::ButtonHint, &TktxComboEdit::SetButtonHint),
    Property("OnButtonClick", &TktxComboEdit::OnButtonClick, &TktxComboEdit::OnButtonClick));
