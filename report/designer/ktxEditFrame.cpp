/*
 * Edits a working copy of a border in Frame, which the caller fills before showing and reads after
 * OK. A click reaches BClick, which first takes typed widths, then changes Frame according to the
 * control's tag, then calls RefreshControls to show Frame again. Picks in the pop-ups arrive
 * through ColorChosen and StyleChosen, which end in the same refresh. The refresh also records
 * which line and which width texts it showed, and TakeTypedWidths compares the boxes with that
 * record to find input not yet stored.
 */
#include "report/designer/ktxEditFrame.h"

#include "platform/ui/ControlPlacing.h"

#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Messages.h"
#include "report/designer/ktxPropList.h"
#include "report/designer/ktxSelectors.h"
#include "report/designer/ktxrcDesgnTools.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxView.h"

namespace {

// The width boxes and their recorded texts both come from here, so a box nobody touched compares
// equal to its record and is not parsed again.
AnsiString NumberText(Extended value) {
  return FloatToStr(value);
}

}  // namespace

TktxFrameEditorForm::TktxFrameEditorForm(TComponent* owner)
    : TForm(owner), Frame(std::make_unique<TktxFrame>()) {
  ktxAddToolWindowTexts();
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetClientWidth(326);
  SetClientHeight(174);
  SetCaption(GetResourceString(5200));
  SetKeyPreview(true);
  CreateControls();
  OnShow = [this](TObject* sender) { FormShow(sender); };
  OnKeyDown = [this](TObject*, Word& key, TShiftState) {
    if (key == VK_F1)
      GetResources()->Help(this);
  };
}

// Defined here because the header only declares TktxFrame, and the unique_ptr needs the complete
// type to delete it.
TktxFrameEditorForm::~TktxFrameEditorForm() = default;

void TktxFrameEditorForm::CreateControls() {
  // A captioned row: the label and, right of it, the toolbar of the row.
  // The toolbar keeps its place beside the label instead of taking the
  // top of the form as toolbars do.
  auto bar = [this](Integer top, Integer caption, TLabel*& label) {
    label = PlaceControl<TLabel>(this, this, 8, top + 6, 60, 13, GetResourceString(caption));
    auto* toolBar = new TToolBar(this);
    toolBar->SetAlign(alNone);
    toolBar->SetParent(this);
    // The toolbar spans 72 to 318, which leaves 8 pixels in the 326 wide form, the same margin as
    // left of the label.
    toolBar->SetBounds(72, top, 246, 26);
    toolBar->SetFlat(true);
    toolBar->SetImages(GetResources()->GetDesignerImages());
    return toolBar;
  };
  TToolBar* bar1 = bar(8, 5201, FrameL);
  TToolBar* bar2 = bar(40, 2321, LineL);
  TToolBar* bar3 = bar(72, 5203, ShadowL);
  auto button = [this](TToolBar* parent, Integer tag, Integer hint, Integer image, bool check) {
    auto* b = new TToolButton(this);
    b->SetParent(parent);
    b->SetTag(tag);
    b->SetHint(GetResourceString(hint));
    b->SetImageIndex(image);
    if (check)
      b->SetStyle(TToolButtonStyle::tbsCheck);
    b->OnClick = [this](TObject* sender) { BClick(sender); };
    return b;
  };
  FrameTopB = button(bar1, tgTop, 5204, 32, true);
  FrameBottomB = button(bar1, tgBottom, 5205, 33, true);
  FrameLeftB = button(bar1, tgLeft, 5206, 34, true);
  FrameRightB = button(bar1, tgRight, 5207, 35, true);
  // These two are plain buttons, not check buttons: they set or clear all four sides at once, and
  // the refresh then shows the result on the side buttons.
  FrameAllB = button(bar1, tgAll, 5208, 36, false);
  FrameNoB = button(bar1, tgNone, 5209, 37, false);
  FrameColorB = button(bar2, tgColor, 5210, 39, false);
  FrameStyleB = button(bar2, tgStyle, 5211, 40, false);
  ShadowB = button(bar3, tgShadow, 5213, 60, true);
  ShadowColorB = button(bar3, tgShadowColor, 5214, 39, false);

  auto combo = [this](TWinControl* parent, Integer tag, Integer hint, TComboBoxStyle style) {
    auto* c = new TComboBox(this);
    c->SetParent(parent);
    c->SetTag(tag);
    c->SetStyle(style);
    c->SetWidth(60);
    if (hint)
      c->SetHint(GetResourceString(hint));
    c->OnClick = [this](TObject* sender) { BClick(sender); };
    return c;
  };
  FrameWidthCB = combo(bar2, tgWidth, 5212, csDropDown);
  for (const char* w : {"0,1", "0,5", "1", "1,5", "2", "3", "4", "5", "6", "7", "8", "9", "10"})
    FrameWidthCB->Items()->Add(w);
  ShadowWidthCB = combo(bar3, tgShadowWidth, 5215, csDropDown);
  for (Integer w = 1; w <= 10; ++w)
    ShadowWidthCB->Items()->Add(IntToStr(w));
  FrameLineCB = combo(this, tgLine, 0, csDropDownList);
  FLineL = PlaceControl<TLabel>(this, this, 8, 108, 60, 13, GetResourceString(5202));
  // Replaces the width of 60 that the helper gives, since this list holds captions and not
  // numbers.
  FrameLineCB->SetBounds(72, 104, 150, 21);
  // The order is a contract with LineAt: 0 is all lines, 1 left, 2 right, 3 top, 4 bottom. Moving
  // an entry here without changing the switch there would edit the wrong side.
  for (Integer key : {5208, 5206, 5207, 5204, 5205})
    FrameLineCB->Items()->Add(GetResourceString(key));
  // Starts on the left line, in step with FShownLine. Starting on entry 0 would make the first
  // refresh copy the left line over the other three.
  FrameLineCB->SetItemIndex(1);

  OkB = new TButton(this);
  OkB->SetParent(this);
  OkB->SetBounds(160, 140, 75, 25);
  OkB->SetCaption(GetResourceString(1));
  OkB->SetModalResult(mrOk);
  OkB->SetDefault(true);
  // A width that is no number is told, and the dialog stays open. With
  // all lines edited, the refresh gives the typed width to all four.
  OkB->OnClick = [this](TObject*) {
    try {
      TakeTypedWidths();
      RefreshControls();
    } catch (...) {
      // Takes back the mrOk that the button gives the form, which would otherwise close the
      // dialog.
      SetModalResult(mrNone);
      Application->HandleException(this);
    }
  };
  CancelB = new TButton(this);
  CancelB->SetParent(this);
  CancelB->SetBounds(243, 140, 75, 25);
  CancelB->SetCaption(GetResourceString(2));
  CancelB->SetModalResult(mrCancel);
  CancelB->SetCancel(true);
}

void TktxFrameEditorForm::FormShow(TObject*) {
  RefreshControls();
}

TktxFrameLine* TktxFrameEditorForm::EditedLine() const {
  return LineAt(FrameLineCB->ItemIndex());
}

// Entries 0 and 1 both give the left line, as does -1 for no selection. With all lines edited, the
// left one is thus the model that RefreshControls copies to the rest.
TktxFrameLine* TktxFrameEditorForm::LineAt(Integer entry) const {
  switch (entry) {
    case 2:
      return Frame->RightLine();
    case 3:
      return Frame->TopLine();
    case 4:
      return Frame->BottomLine();
    default:
      return Frame->LeftLine();
  }
}

// Makes the controls match Frame and, when entry 0 is selected, also changes Frame. It overwrites
// both width boxes, so typed text must be taken or saved before the call.
void TktxFrameEditorForm::RefreshControls() {
  FrameLeftB->SetDown(Frame->Typ.Contains(TktxFrameType::ftLeft));
  FrameRightB->SetDown(Frame->Typ.Contains(TktxFrameType::ftRight));
  FrameTopB->SetDown(Frame->Typ.Contains(TktxFrameType::ftTop));
  FrameBottomB->SetDown(Frame->Typ.Contains(TktxFrameType::ftBottom));
  ShadowB->SetDown(Frame->DropShadow);
  // Kept because a click on the line list changes the selection before BClick runs, while a typed
  // width still belongs to the line shown until then.
  FShownLine = FrameLineCB->ItemIndex();
  FShownWidth = NumberText(EditedLine()->Width);
  FShownShadowWidth = NumberText(Frame->ShadowWidth);
  FrameWidthCB->SetText(FShownWidth);
  ShadowWidthCB->SetText(FShownShadowWidth);
  // Style, colour and width of the left line go to the whole frame. This happens as soon as entry
  // 0 is selected, even if no value is edited afterwards.
  if (FrameLineCB->ItemIndex() == 0) {
    TktxFrameLine* left = Frame->LeftLine();
    Frame->SetStyle(left->Style);
    Frame->SetColor(left->Color);
    Frame->SetWidth(left->Width);
  }
}

// The width boxes take typed text as well as picks from their lists. A typed
// width belongs to the line shown when it was typed; it is taken before the
// next click of the dialog and on OK, so that the refresh after a click does
// not overwrite it.
void TktxFrameEditorForm::TakeTypedWidths() {
  // If the box showed 1 and now reads 2, the line gets width 2 and the record becomes 2. When the
  // conversion throws, the record stays as it was, so the text still counts as typed on the next
  // try.
  if (FrameWidthCB->Text() != FShownWidth) {
    LineAt(FShownLine)->Width = ktxPropTextToFloat(FrameWidthCB->Text());
    FShownWidth = FrameWidthCB->Text();
  }
  // Comes second, so a refused shadow width leaves a frame width accepted just above in place.
  if (ShadowWidthCB->Text() != FShownShadowWidth) {
    Frame->ShadowWidth = ktxPropTextToFloat(ShadowWidthCB->Text());
    FShownShadowWidth = ShadowWidthCB->Text();
  }
}

// Relies on the tag being set on whatever sends the click; a sender that is no component is
// ignored. The exception for a refused width is passed on after the controls are restored.
void TktxFrameEditorForm::BClick(TObject* sender) {
  auto* component = dynamic_cast<TComponent*>(sender);
  if (!component)
    return;
  try {
    TakeTypedWidths();
  } catch (...) {
    // A refused width leaves the click untaken: the controls show the frame
    // again, on the line the width was typed for, and the typed text stays in
    // its box to be mended.
    const AnsiString typedWidth = FrameWidthCB->Text();
    // Both texts are saved before the refresh, which would replace them with the stored widths.
    const AnsiString typedShadowWidth = ShadowWidthCB->Text();
    FrameLineCB->SetItemIndex(FShownLine);
    RefreshControls();
    FrameWidthCB->SetText(typedWidth);
    ShadowWidthCB->SetText(typedShadowWidth);
    throw;
  }
  // Copies the button's pressed state into the set of sides, so the button must already have
  // toggled when the click arrives.
  auto side = [this](TToolButton* button, TktxFrameType type) {
    if (button->Down())
      Frame->Typ.Include(type);
    else
      Frame->Typ.Exclude(type);
  };
  switch (component->Tag()) {
    case tgTop:
      side(FrameTopB, TktxFrameType::ftTop);
      break;
    case tgBottom:
      side(FrameBottomB, TktxFrameType::ftBottom);
      break;
    case tgLeft:
      side(FrameLeftB, TktxFrameType::ftLeft);
      break;
    case tgRight:
      side(FrameRightB, TktxFrameType::ftRight);
      break;
    case tgAll:
      Frame->Typ = TktxFrameTypes{TktxFrameType::ftLeft, TktxFrameType::ftRight,
                                  TktxFrameType::ftTop, TktxFrameType::ftBottom};
      break;
    case tgNone:
      Frame->Typ = TktxFrameTypes{};
      break;
    case tgColor:
      OpenColorPopup(FrameColorB, tgColorChosen);
      break;
    case tgStyle: {
      // The style arrives through the call-back, so the refresh at the end of this click may still
      // show the old one; StyleChosen refreshes again.
      auto* selector = new TktxLineSelector(FrameStyleB);
      selector->OnStyleChanged = [this](TObject* s) {
        StyleChosen(static_cast<TktxLineSelector*>(s)->Style);
      };
      break;
    }
    case tgWidth:
      EditedLine()->Width = ktxPropTextToFloat(FrameWidthCB->Text());
      break;
    case tgShadow:
      Frame->DropShadow = ShadowB->Down();
      break;
    case tgShadowColor:
      OpenColorPopup(ShadowColorB, tgShadowColorChosen);
      break;
    case tgShadowWidth:
      Frame->ShadowWidth = ktxPropTextToFloat(ShadowWidthCB->Text());
      break;
    // A click on the line list ends here: it changes no value itself, and the refresh below loads
    // the newly selected line.
    default:
      break;
  }
  RefreshControls();
}

// The tag is captured by value because the call-back can run after this method has returned. It
// tells ColorChosen which of the two colours was asked for.
void TktxFrameEditorForm::OpenColorPopup(TControl* anchor, Integer tag) {
  auto* selector = new TktxColorSelector(anchor);
  selector->OnColorChanged = [this, tag](TObject* s) {
    ColorChosen(tag, static_cast<TktxColorSelector*>(s)->Color);
  };
}

// The line is looked up when the colour arrives, not when the pop-up opened. With entry 0 selected
// the left line takes the colour and the refresh spreads it.
void TktxFrameEditorForm::ColorChosen(Integer tag, TColor color) {
  if (tag == tgColorChosen)
    EditedLine()->Color = color;
  else if (tag == tgShadowColorChosen)
    Frame->ShadowColor = color;
  RefreshControls();
}

// Converts the selector's number straight to the enum with no range check, so the selector's
// numbering must match TktxFrameStyle.
void TktxFrameEditorForm::StyleChosen(Integer style) {
  EditedLine()->Style = TktxFrameStyle(style);
  RefreshControls();
}
