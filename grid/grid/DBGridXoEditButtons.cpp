// The buttons of the data grid's in-place editor: the default button whose
// look follows the editor's style, then the column's extra buttons, on a
// panel at the editor's right edge.
#include "grid/editors/ButtonPainting.h"
#include "grid/editors/ToolCtrlsXo.h"
#include "grid/grid/DBGridXoInplaceEdit.h"
#include "grid/grid/DBGridXoKeys.h"
#include "platform/ui/Themes.h"

namespace {

// Builds and runs the button strip of the in-place editor. UpdateEditButtons matches the FButtons
// pairs to the current column, sizes them through SetupButton, lays them out on FButtonPanel and
// keeps the strip's width in FButtonWidth. A control's Tag holds its index, 0 for the default
// button and i for EditButtons item i - 1, and the press and click handlers use it to find whose
// events to raise. FDroppedByPress carries state from a press to its click, so that the click
// ending the press that opened a list does not close the list again.
TEditButtonStyleXo DefaultButtonStyle(TInplaceEditStyleXo style) {
  switch (style) {
    case iesEllipsis:
      return ebsEllipsisXo;
    case iesUpDown:
      return ebsUpDownXo;
    case iesAltUpDown:
      return ebsAltUpDownXo;
    case iesAltDropDown:
    case iesAltCalendar:
      return ebsAltDropDownXo;
    default:
      return ebsDropDownXo;
  }
}

}  // namespace

TEditButtonsXo* TColumnXo::EditButtons() const {
  // The collection is made on first request, so merely asking for its Count creates it. The
  // const_cast is needed because this getter is const while the collection wants a modifiable
  // owner.
  if (!FEditButtons)
    FEditButtons = std::make_unique<TEditButtonsXo>(const_cast<TColumnXo*>(this));
  return FEditButtons.get();
}

TEditButtonControlXo* TDBGridInplaceEdit::CreateEditButtonControl() {
  auto* control = new TEditButtonControlXo(this);
  // The style is a local copy, so the extended set has to be written back to the control.
  TControlStyle style = control->ControlStyle();
  control->SetControlStyle(style.Include(csReplicatable));
  return control;
}

// One button of the layout: its look from the style or its EditButtons
// item, its width, and the height all buttons share.
void TDBGridInplaceEdit::SetupButton(Integer index, Integer& commonHeight) {
  const bool flat = DBGrid()->Flat();
  TEditButtonControlXo* control = FButtons[index].Control;
  TShape* separator = FButtons[index].Separator;
  bool visible = false;
  Integer ownWidth = 0;
  if (index == 0) {
    // The default button is hidden only for iesSimple. Its style is set even then, but with width
    // 0 nothing of it shows.
    visible = FForcedStyle != iesSimple;
    control->SetStyle(DefaultButtonStyle(FForcedStyle));
    control->SetGlyph(nullptr);
    control->SetHint("");
  } else {
    // Needs a column: UpdateEditButtons calls this for indexes above 0 only when there is one.
    // Index 1 is item 0, since the default button takes index 0.
    TEditButtonXo* item = Column()->EditButtons()->Items(index - 1);
    visible = item->Visible();
    control->SetStyle(item->Style());
    control->SetGlyph(item->Glyph());
    control->SetNumGlyphs(item->NumGlyphs());
    control->SetHint(item->Hint());
    control->SetButtonImages(item->Images());
    ownWidth = item->Width();
  }
  control->SetFlat(flat);
  control->SetVisible(visible);
  Integer width = 0;
  if (visible) {
    // An item's own positive width wins; otherwise the flat width or the system's scroll bar width
    // is taken, by the grid's look.
    width = ownWidth > 0 ? ownWidth : flat ? FlatButtonWidth() : GetSystemMetrics(SM_CXVSCROLL);
    const Integer available = ClientHeight();
    // The fit test measures the flat variant, the result uses the actual look. Since commonHeight
    // starts at ClientHeight and is only lowered, the tallest possible button is still the
    // editor's height. With a client height of 17 and button limits of 20 and 15, all buttons
    // become 15 high.
    const Integer height =
        EditButtonMaxHeight(width, true) < available ? EditButtonMaxHeight(width, flat) : available;
    commonHeight = std::min(commonHeight, height);
  }
  // A hidden button gets width 0, so the layout can add up every pair without asking which ones
  // are visible.
  control->SetWidth(width);
  // The one-pixel separator line belongs to the flat look without themes; elsewhere its width is 0
  // as well.
  const bool separated = flat && visible && !ThemesEnabled();
  separator->SetVisible(separated);
  separator->SetWidth(separated ? 1 : 0);
}

void TDBGridInplaceEdit::UpdateEditButtons() {
  TColumnXo* column = Column();
  // One pair for the default button plus one for each extra button. Without a column the default
  // button alone remains.
  const std::size_t wanted =
      column ? static_cast<std::size_t>(column->EditButtons()->Count()) + 1 : 1;
  if (!FButtonPanel) {
    FButtonPanel = new TPanel(this);
    FButtonPanel->SetParent(this);
    FButtonPanel->SetBevelOuter(bvNone);
    FButtonPanel->SetVisible(false);
  }
  // Surplus pairs go from the back, so the remaining ones keep their index, and index 0 stays the
  // default button.
  while (FButtons.size() > wanted) {
    delete FButtons.back().Control;
    delete FButtons.back().Separator;
    FButtons.pop_back();
  }
  while (FButtons.size() < wanted) {
    TEditButtonControlXo* control = CreateEditButtonControl();
    control->SetParent(FButtonPanel);
    // Provisional bounds; the layout below sets the final ones.
    control->SetBounds(0, 0, 10, 17);
    control->SetTransparent(false);
    control->OnButtonDown = [this](TObject* sender, bool top, bool& autoRepeat, bool& handled) {
      EditButtonDown(sender, top, autoRepeat, handled);
    };
    control->OnClick = [this](TObject* sender) { EditButtonClick(sender); };
    control->OnMouseUp = [this](TObject* sender, TMouseButton button, TShiftState shift, Integer x,
                                Integer y) { EditButtonMouseUp(sender, button, shift, x, y); };
    // The default button held down and moved over the list it opened hands
    // the press to the list: the release there picks the item under it.
    control->OnMouseMove = [this, control](TObject*, TShiftState, Integer x, Integer y) {
      // Only the default button takes part, only while its list is open, and only while it holds
      // the mouse capture, that is, during a press begun on it.
      if (!FListVisible || FButtons.empty() || control != FButtons.front().Control ||
          GetCaptureControl() != control)
        return;
      TWinControl* popup = nullptr;
      if (FPickList && FPickList->Visible())
        popup = FPickList;
      else if (FDataList && FDataList->Visible())
        popup = FDataList;
      if (!popup)
        return;
      const TPoint at = popup->ScreenToClient(control->ClientToScreen(Point(x, y)));
      if (at.X < 0 || at.Y < 0 || at.X >= popup->ClientWidth() || at.Y >= popup->ClientHeight())
        return;
      // The button's own press is ended before the list gets one, so that the two do not compete
      // for the mouse. FDroppedByPress is cleared because the coming release belongs to the list.
      control->Perform(WM_CANCELMODE, 0, 0);
      FDroppedByPress = false;
      popup->Perform(WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(at));
    };
    auto* separator = new TShape(this);
    separator->SetParent(FButtonPanel);
    FButtons.push_back({separator, control});
  }
  Integer commonHeight = ClientHeight();
  for (Integer i = 0; i < ButtonCount(); ++i) {
    // The handlers identify a button by this tag, so it must match the position in FButtons.
    FButtons[i].Control->SetTag(i);
    if (i == 0 || column)
      SetupButton(i, commonHeight);
  }
  Integer x = 0;
  for (const TButtonPair& pair : FButtons)
    x += pair.Control->Width() + pair.Separator->Width();
  // The separator after the last button is left out of the width. Two flat buttons of 13 give 13 +
  // 1 + 13 + 1 = 28, less 1 is 27; the last separator then falls just outside the panel, at 27, or
  // at -1 right to left.
  if (DBGrid()->Flat() && x > 0 && !ThemesEnabled())
    x -= 1;
  // Right to left the buttons stand at the editor's left end in mirrored
  // order, as the cell shows them (and GetEditRect leaves them room there).
  const bool rightToLeft = DBGrid()->IsRightToLeft();
  Integer at = 0;
  for (const TButtonPair& pair : FButtons) {
    const Integer controlWidth = pair.Control->Width();
    const Integer separatorWidth = pair.Separator->Width();
    if (rightToLeft) {
      pair.Control->SetBounds(x - at - controlWidth, 0, controlWidth, commonHeight);
      pair.Separator->SetBounds(x - at - controlWidth - separatorWidth, 0, separatorWidth,
                                commonHeight);
    } else {
      pair.Control->SetBounds(at, 0, controlWidth, commonHeight);
      pair.Separator->SetBounds(at + controlWidth, 0, separatorWidth, commonHeight);
    }
    at += controlWidth + separatorWidth;
  }
  FButtonWidth = x;
  if (x >= 1) {
    FButtonPanel->SetBounds(rightToLeft ? 0 : ClientWidth() - x, 0, x, commonHeight);
    FButtonPanel->SetVisible(true);
  } else {
    FButtonPanel->SetVisible(false);
  }
  ActivateEditButtons();
}

void TDBGridInplaceEdit::ActivateEditButtons() {
  for (const TButtonPair& pair : FButtons) {
    pair.Control->SetEnabled(true);
    pair.Control->SetActive(true);
    pair.Separator->Pen()->SetColor(clBtnFace);
  }
}

// Returns -1 when no button shows. The first visible button inherits the default button's work
// when that one is hidden.
Integer TDBGridInplaceEdit::GetFirstVisibleButton() const {
  for (Integer i = 0; i < ButtonCount(); ++i)
    if (FButtons[i].Control->Visible())
      return i;
  return -1;
}

TEditButtonXo* TDBGridInplaceEdit::FindEditButtonByShortCut(TShortCut shortCut) const {
  TColumnXo* column = Column();
  // Shortcut 0 means none; without this test it would match the first item that has no shortcut.
  // Among equal shortcuts the first item wins.
  if (!column || shortCut == 0)
    return nullptr;
  TEditButtonsXo* buttons = column->EditButtons();
  for (Integer i = 0; i < buttons->Count(); ++i)
    if (buttons->Items(i)->ShortCut() == shortCut)
      return buttons->Items(i);
  return nullptr;
}

void TDBGridInplaceEdit::EditButtonPressed(bool down) {
  if (FEditStyle == iesUpDown || FEditStyle == iesAltUpDown) {
    StepValue(down);
    return;
  }
  if (!FListVisible) {
    DropDown();
    // DropDown may end without a list, so the flag is taken from FListVisible after the call. When
    // a list is already open nothing happens here, and the click closes it.
    FDroppedByPress = FListVisible;
  }
}

void TDBGridInplaceEdit::EditButtonDown(TObject* sender, bool topButton, bool& autoRepeat,
                                        bool& handled) {
  if (CanFocus() && !Focused())
    SetFocus();
  handled = false;
  auto* control = dynamic_cast<TEditButtonControlXo*>(sender);
  // A sender that is no edit button counts as the default button.
  const Integer index = control ? static_cast<Integer>(control->Tag()) : 0;
  TColumnXo* column = Column();
  if (index == 0) {
    if (column && column->OnEditButtonDown)
      column->OnEditButtonDown(sender, topButton, autoRepeat, handled);
    if (!handled)
      EditButtonPressed(!topButton);
    return;
  }
  TEditButtonXo* item = column ? column->EditButtons()->Items(index - 1) : nullptr;
  if (!item)
    return;
  if (item->OnDown)
    item->OnDown(sender, topButton, autoRepeat, handled);
  if (handled)
    return;
  if (TPopupMenu* menu = item->DropdownMenu()) {
    TPoint point = control->ClientToScreen(Point(0, control->Height()));
    if (menu->Alignment() == paRight)
      point.X += control->Width();
    menu->Popup(point.X, point.Y);
    // The menu took over the mouse, so the button is sent a release to leave its pressed state.
    control->Perform(WM_LBUTTONUP, 0, 0);
    return;
  }
  // An extra button opens the list or steps the value only when it is the first visible one, and
  // only if its own handler and menu did not take the press.
  if (index == GetFirstVisibleButton())
    EditButtonPressed(!topButton);
}

void TDBGridInplaceEdit::EditButtonClick(TObject* sender) {
  auto* control = dynamic_cast<TEditButtonControlXo*>(sender);
  const Integer index = control ? static_cast<Integer>(control->Tag()) : 0;
  TColumnXo* column = Column();
  bool handled = false;
  if (index == 0) {
    if (FEditStyle == iesEllipsis || FEditStyle == iesDropDown || FEditStyle == iesAltDropDown)
      DBGrid()->EditButtonClick();
    if (column && column->OnEditButtonClick)
      column->OnEditButtonClick(sender, handled);
  } else if (column) {
    column->EditButtons()->Items(index - 1)->Click(sender, handled);
  }
  // The first press opens the list and sets FDroppedByPress, so its click leaves the list open and
  // clears the flag. The next press finds the list open and does not set it, so that click closes
  // the list without accepting.
  if (!handled && FDroppedDown && !FDroppedByPress &&
      (index == 0 || index == GetFirstVisibleButton()))
    CloseUp(false);
  FDroppedByPress = false;
}

void TDBGridInplaceEdit::EditButtonMouseUp(TObject* sender, TMouseButton, TShiftState, Integer x,
                                           Integer y) {
  auto* control = dynamic_cast<TControl*>(sender);
  // A release outside the button does not count as a click on it, so the flag is cleared here;
  // left set, it would keep the next click from closing the list.
  if (control && (x < 0 || y < 0 || x >= control->Width() || y >= control->Height()))
    FDroppedByPress = false;
}

// The up and down buttons step the value: a plain number by the column's
// Increment (upper half up), a list to its next item (lower half).
void TDBGridInplaceEdit::StepValue(bool down) {
  TCustomDBGridXo* grid = DBGrid();
  TColumnXo* column = Column();
  if (!column || !column->Field() || !grid->CanEditModifyData())
    return;
  // A text typed since the field was read is written first, so that the
  // step starts from it.
  Variant keyValue;
  if (Text() != column->GetEditText(keyValue)) {
    grid->SetEditText(grid->Col(), grid->Row(), Text());
    grid->UpdateData();
  }
  TField* field = column->Field();
  if (column->GetValueKind() == cvkPlain) {
    // An Increment of 0 steps by 1, and a null field counts as 0, so the first step up from null
    // gives the increment itself.
    const long double step = column->Increment() == 0 ? 1 : column->Increment();
    const double value = field->IsNull() ? 0.0 : field->AsFloat();
    try {
      field->SetAsFloat(value + static_cast<double>(down ? -step : step));
    } catch (const EConvertError&) {
      // A value the field cannot convert ends the step; the editor's text stays as it was.
      return;
    }
  } else {
    column->SetNextFieldValue(down ? 1 : -1);
  }
  // The text is read back from the field, which may have formatted or changed the value, and
  // handed to the grid so that editor and grid agree.
  SetText(column->GetEditText(grid->FEditKeyValue));
  grid->SetEditText(grid->Col(), grid->Row(), Text());
  SelectAll();
}
