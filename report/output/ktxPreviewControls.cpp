#include "report/output/ktxPreviewControls.h"

#include <QFontDatabase>

#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Registry.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WidgetBridge.h"

TColor ktxMixColors(TColor c1, TColor c2, Integer p) {
  const TColor a = ColorToRGB(c1), b = ColorToRGB(c2);
  const Integer base = p < 100 ? 100 : 1000;
  const auto mix = [&](Byte x1, Byte x2) {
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

void TktxScrollWin::CreateWnd() {
  TCustomControl::CreateWnd();
  UpdateBar(SB_HORZ);
  UpdateBar(SB_VERT);
}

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

void TktxScrollWin::SetHorzPage(Integer value) {
  FHorzPage = value;
  SetHorzRange(FHorzRange);
}

void TktxScrollWin::SetVertPage(Integer value) {
  FVertPage = value;
  SetVertRange(FVertRange);
}

void TktxScrollWin::SetHorzPosition(Integer value) {
  value = std::max(0, std::min(value, FHorzRange - FHorzPage));
  if (value == FHorzPosition)
    return;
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

void TktxScrollWin::ScrollMessage(TMessage& message, Integer bar) {
  const bool horz = bar == SB_HORZ;
  const Integer position = horz ? FHorzPosition : FVertPosition;
  Integer target = 0;
  switch (LoWord(message.WParam)) {
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
      TScrollInfo info;
      info.fMask = SIF_TRACKPOS;
      target = GetScrollInfo(Handle(), bar, info) ? info.nTrackPos
                                                  : static_cast<SmallInt>(HiWord(message.WParam));
      break;
    }
    default: {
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

TktxCustomComboBox::TktxCustomComboBox(TComponent* owner) : TComboBox(owner) {}

void TktxCustomComboBox::SetReadOnly(bool value) {
  FReadOnly = value;
  if (EditPart())
    EditPart()->SetReadOnly(value);
}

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

constexpr Integer kTrueTypeFont = 4;
constexpr Integer kDeviceFont = 2;
const AnsiString kDefaultMRURegKey = "\\Software\\Ketrel\\MRUFont";

TObject* TypeObject(Integer type) {
  return reinterpret_cast<TObject*>(static_cast<std::intptr_t>(type));
}

Integer ObjectType(TObject* object) {
  return Integer(reinterpret_cast<std::intptr_t>(object));
}

}  // namespace

TktxFontPreview::TktxFontPreview(TComponent* owner) : TCustomControl(owner) {
  SetBounds(0, 0, 200, 50);
  SetVisible(false);
  FPanel = new TPanel(this);
  FPanel->SetParent(this);
  FPanel->SetAlign(alClient);
  FPanel->SetColor(clWindow);
  FPanel->SetBevelInner(bvNone);
  FPanel->SetBevelOuter(bvNone);
  FPanel->Font()->SetColor(clWindowText);
  FPanel->Font()->SetSize(18);
}

TktxFontComboBox::TktxFontComboBox(TComponent* owner)
    : TktxCustomComboBox(owner), FMRURegKey(kDefaultMRURegKey) {
  SetDropDownCount(12);
  SetWidth(150);
  SetReadOnly(true);
  FSample = new TktxFontPreview(this);
}

void TktxFontComboBox::SetMRURegKey(const AnsiString& value) {
  FMRURegKey = value.empty() ? kDefaultMRURegKey : value;
}

void TktxFontComboBox::RebuildList() {
  FUpdating = true;
  TryFinally(
      [this] {
        TStringList families;
        families.SetSorted(true);
        families.SetDuplicates(dupIgnore);
        for (const QString& family : QFontDatabase::families())
          families.AddObject(
              FromQString(family),
              TypeObject(QFontDatabase::isScalable(family) ? kTrueTypeFont : kDeviceFont));
        const AnsiString text = Text();
        Items()->Assign(&families);
        FMRUIndex = -1;
        if (ShowMRU) {
          TRegistry registry;
          if (registry.OpenKey(FMRURegKey, true)) {
            for (Integer n = 4; n >= 0; --n) {
              const AnsiString font = "Font" + IntToStr(n), type = "FontType" + IntToStr(n);
              const AnsiString name = registry.ValueExists(font) ? registry.ReadString(font) : "";
              if (!name.empty() && families.IndexOf(name) >= 0) {
                const Integer fontType =
                    registry.ValueExists(type) ? registry.ReadInteger(type) : kTrueTypeFont;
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
  if (ItemIndex() < 5)
    ListPart()->SetItemIndex(0);
  TktxCustomComboBox::DropDown();
  const TPoint corner = ClientToScreen(TPoint{Width() + 1, Height()});
  Integer left = corner.X;
  if (Screen && left + FSample->Width() > Screen->Width())
    left = ClientToScreen(TPoint{0, 0}).X - FSample->Width() - 1;
  const Integer top = DropUp() ? ClientToScreen(TPoint{0, 0}).Y - FSample->Height() : corner.Y;
  FSample->SetBounds(left, top, FSample->Width(), FSample->Height());
  if (ItemIndex() >= 0)
    ShowSample(Items()->Strings(ItemIndex()));
}

void TktxFontComboBox::ShowSample(const AnsiString& fontName) {
  FSample->Panel()->SetCaption(fontName);
  FSample->Panel()->Font()->SetName(fontName);
}

void TktxFontComboBox::CloseUp() {
  FSample->SetVisible(false);
  TktxCustomComboBox::CloseUp();
  const Integer selected = ItemIndex();
  if (!ShowMRU || selected <= 0)
    return;
  const AnsiString name = Items()->Strings(selected);
  const Integer first = Items()->IndexOf(name);
  if (first > FMRUIndex) {
    Items()->InsertObject(0, name, Items()->Objects(first));
    SetItemIndex(0);
    if (FMRUIndex > 3)
      Items()->Delete(5);
    else
      ++FMRUIndex;
  } else {
    TObject* type = Items()->Objects(first);
    Items()->Delete(first);
    Items()->InsertObject(0, name, type);
    SetItemIndex(0);
  }
  WriteMRU();
}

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

void TktxComboEdit::SetButtonEnabled(bool value) {
  FButtonEnabled = value;
  FButton->SetEnabled(value && Enabled());
}

void TktxComboEdit::SetEnabled(bool value) {
  TComboBox::SetEnabled(value);
  FButton->SetEnabled(value && FButtonEnabled);
}

void TktxComboEdit::Resize() {
  TComboBox::Resize();
  FPanel->SetBounds(Width() - Height() + 2, 2, Height() - 4, Height() - 4);
  if (EditPart())
    EditPart()->SetWidth(Width() - Height() - 4);
}
