/*
 * Sets up data-bound editors for entry cards and runs a card from show to close. Each Init routine
 * sends its editor through SetupEditor for tab order, binding, read-only state and colour, then
 * adds its own fonts, buttons or limits, so the order of these calls is the tab order. In a blank
 * form, FormShow fetches the dataset and applies the Mode bits before the caption is checked. Save
 * posts the row and Cancel only sets a modal result; DoClose then cancels a row that is still
 * being edited. Arrow keys need both Dispatch, which lets them through to a button, and bKeyDown,
 * which turns them into focus moves.
 */
#include "app/QZForm.h"

#include <QApplication>
#include <QFontMetrics>

#include <algorithm>

#include "app/QZUtils.h"
#include "platform/data/DB.h"
#include "platform/runtime/CodePages.h"
#include "platform/runtime/Exceptions.h"
#include "platform/ui/Buttons.h"

namespace {

void StyleFont(TFont* font, const char* name, Integer size) {
  font->SetName(name);
  font->SetSize(size);
  font->SetCharset(RUSSIAN_CHARSET);
}

TColor EditorColor(bool editable) {
  return editable ? clWhite : clBtnFace;
}

void SetupButton(TEditButtonXo* button, TNotifyEvent onClick, Word key, const char* hint,
                 TEditButtonStyleXo style) {
  // The sender is passed on unchanged, because the Clear handlers find their editor through the
  // button's owner. The event's flag argument is left as it came.
  button->OnClick = [onClick = std::move(onClick)](TObject* sender, bool&) { onClick(sender); };
  button->SetShortCut(ShortCut(key, {}));
  button->SetHint(hint);
  button->SetStyle(style);
}

// The main button of date and combo editors: the drop-down on Ins.
void SetupDropDownButton(TEditButtonXo* button, bool editable) {
  button->SetStyle(ebsDropDownXo);
  button->SetShortCut(ShortCut(VK_INSERT, {}));
  button->SetHint("Ins");
  button->SetEnabled(editable);
}

// Items 0 and 1 of the editor's further buttons, those present.
void EnableEditButtons(TQZEditXo* edit, bool enabled) {
  TEditButtonsXo* buttons = edit->EditButtons();
  // The check against Count lets editors with one further button, or none, pass through unharmed.
  for (Integer i = 0; i < 2 && i < buttons->Count(); ++i)
    buttons->Items(i)->SetEnabled(enabled);
}

}  // namespace

// Works by counting characters: maxLength 8 with 2 decimals leaves 8 - 3 = 5 integer digits, so
// maxValue is 99999.99 and the format "####0.00". With maxLength 5 and no decimals the results are
// 99999 and "#####".
void NumberEditRange(Integer maxLength, Integer decimals, Extended& maxValue,
                     AnsiString& displayFormat) {
  decimals = std::max<Integer>(decimals, 0);
  // The decimal separator takes up one character besides the decimals themselves.
  const Integer digits = maxLength - (decimals > 0 ? decimals + 1 : 0);
  // Ten nines would not fit a 32-bit Integer, so the limit is checked before the loop builds the
  // number.
  if (digits > 9)
    throw EIntOverflow("Integer overflow");
  Integer nines = 0;
  for (Integer i = 0; i < digits; ++i)
    nines = nines * 10 + 9;
  maxValue = nines;
  AnsiString pattern;
  if (decimals >= 1 && decimals <= 5) {
    maxValue += 1 - std::pow(10.0L, -static_cast<Extended>(decimals));
    pattern = "0." + AnsiString(static_cast<std::size_t>(decimals), '0');
  }
  // A negative length is raised to 0 before the cast, which would otherwise turn it into a huge
  // unsigned width.
  const auto width = static_cast<std::size_t>(std::max<Integer>(maxLength, 0));
  displayFormat =
      pattern.size() < width ? AnsiString(width - pattern.size(), '#') + pattern : pattern;
}

// Walks from the object's own class up through its parents, so Dispatch can recognise a grid by
// name without knowing its type. A null control gives false.
bool IsOfClassNamed(const TObject* control, const AnsiString& className) {
  if (!control)
    return false;
  for (TClass c = control->ClassType(); c; c = c->Parent)
    if (c->Name == className)
      return true;
  return false;
}

// A null control fails every cast and gives false, so DoCancel can pass ActiveControl unchecked.
bool CloseOpenDropDown(TWinControl* control) {
  if (auto* date = dynamic_cast<TQZDateTimeEditXo*>(control); date && date->CalendarShown()) {
    date->CloseUp(false);
    return true;
  }
  if (auto* combo = dynamic_cast<TQZComboBoxXo*>(control); combo && combo->ListShown()) {
    combo->CloseUp(false);
    return true;
  }
  if (auto* lookup = dynamic_cast<TQZLookupComboBoxXo*>(control); lookup && lookup->ListShown()) {
    lookup->CloseUp(false);
    return true;
  }
  return false;
}

bool TakeBackRefusedDate(TWinControl* control) {
  auto* date = dynamic_cast<TQZDateTimeEditXo*>(control);
  // Text the user has not touched is not validated, so Esc then goes on to close the card.
  if (!date || !date->Modified())
    return false;
  try {
    date->ValidateEdit();
    // The text is acceptable, so there is nothing to take back and the caller carries on
    // cancelling.
    return false;
  } catch (const Exception&) {
    // The reset comes before the selection, so that what gets selected is the field's value and
    // not the refused text.
    date->DataLink()->Reset();
    date->SelectAll();
    return true;
  }
}

// ---------------------------------------------------------------------------
// TQZForm

TQZForm::TQZForm(TComponent* owner) : TForm(owner) {
  SetClientWidth(338);
  SetClientHeight(242);
  SetColor(clBtnFace);
  StyleFont(Font(), "Verdana", 8);
  SetPosition(poDesigned);
  alForm = new TActionList(this);
  alForm->SetName("alForm");
  // Closing asks for the form to be destroyed instead of hidden, so a pointer to it must not be
  // used afterwards.
  OnClose = [](TObject*, TCloseAction& action) { action = caFree; };
}

// The first editor gets tab order 1. The last possible one is 32767; the call after it raises
// before anything changes. The counter moves on only once the control has accepted its number.
void TQZForm::NextTabOrder(TWinControl* control) {
  if (TabCounter >= 32767)
    throw ERangeError("Range check error");
  control->SetTabOrder(TabCounter + 1);
  ++TabCounter;
}

// Shared first step of the Init routines. Later steps may override what it sets, as InitCheckBox
// does with the colour.
template <class TEditor>
void TQZForm::SetupEditor(TEditor* editor, const AnsiString& fieldName, TDataSource* dataSource,
                          bool editable) {
  NextTabOrder(editor);
  editor->SetTabStop(editable);
  // The editor is detached while its field name changes, so the new name is not looked up in a
  // dataset it was bound to earlier.
  editor->SetDataSource(nullptr);
  editor->SetDataField(fieldName);
  editor->SetDataSource(dataSource);
  editor->SetReadOnly(!editable);
  editor->SetColor(EditorColor(editable));
}

void TQZForm::InitDateEdit(TQZDateTimeEditXo* edit, const AnsiString& fieldName,
                           TDataSource* dataSource, bool editable, TNotifyEvent onClear) {
  SetupEditor(edit, fieldName, dataSource, editable);
  StyleFont(edit->Caption()->Font(), "Verdana", 8);
  StyleFont(edit->Font(), "Lucida Console", 9);
  edit->SetShowHint(true);
  SetupDropDownButton(edit->EditButton(), editable);
  // A given onClear needs the editor to have a further button at index 0 already; an empty one
  // leaves the further buttons alone.
  if (onClear)
    SetupButton(edit->EditButtons()->Items(0), std::move(onClear), VK_DELETE, "Del", ebsMinusXo);
}

void TQZForm::InitEdit(TQZEditXo* edit, const AnsiString& fieldName, TDataSource* dataSource,
                       bool editable, const AnsiString& editMask, TNotifyEvent onPick,
                       TNotifyEvent onClear) {
  SetupEditor(edit, fieldName, dataSource, editable);
  StyleFont(edit->Caption()->Font(), "Verdana", 8);
  StyleFont(edit->Font(), "Lucida Console", 9);
  edit->SetEditMask(editMask);
  // Without onPick the setup ends here and a given onClear is ignored. With it, button 0 picks and
  // button 1 clears, the same two that EnableEditButtons switches.
  if (!onPick)
    return;
  edit->SetShowHint(true);
  SetupButton(edit->EditButtons()->Items(0), std::move(onPick), VK_INSERT, "Ins", ebsEllipsisXo);
  if (onClear)
    SetupButton(edit->EditButtons()->Items(1), std::move(onClear), VK_DELETE, "Del", ebsMinusXo);
}

void TQZForm::InitNumberEdit(TQZNumberEditXo* edit, const AnsiString& fieldName,
                             TDataSource* dataSource, bool editable, Integer maxLength,
                             Integer decimals) {
  SetupEditor(edit, fieldName, dataSource, editable);
  StyleFont(edit->Caption()->Font(), "Verdana", 8);
  StyleFont(edit->Font(), "Verdana", 8);
  edit->SetMaxLength(maxLength);
  // A negative count becomes 0 before the cast to unsigned; -1 would otherwise turn into
  // 4294967295.
  edit->SetDecimalPlaces(static_cast<Cardinal>(std::max<Integer>(decimals, 0)));
  // These editors get a fixed range and format that do not depend on maxLength or decimals, so the
  // digit limit in NumberEditRange does not apply. The format shows up to six decimals and drops
  // trailing zeros: 2.50 appears with one decimal, 3 with none.
  if (edit->Kolvo) {
    edit->SetMaxValue(99999999);
    edit->SetDisplayFormat("0.######");
    return;
  }
  Extended maxValue = 0;
  AnsiString displayFormat;
  NumberEditRange(maxLength, decimals, maxValue, displayFormat);
  edit->SetMaxValue(maxValue);
  edit->SetDisplayFormat(displayFormat);
}

void TQZForm::InitComboBox(TQZComboBoxXo* box, const AnsiString& fieldName, TDataSource* dataSource,
                           bool editable) {
  SetupEditor(box, fieldName, dataSource, editable);
  StyleFont(box->Caption()->Font(), "Verdana", 8);
  StyleFont(box->Font(), "Lucida Console", 9);
  box->SetShowHint(true);
  SetupDropDownButton(box->EditButton(), editable);
}

void TQZForm::InitCheckBox(TQZCheckBoxXo* box, const AnsiString& fieldName, TDataSource* dataSource,
                           bool editable, bool allowGrayed, const AnsiString& valueChecked,
                           const AnsiString& valueUnchecked) {
  SetupEditor(box, fieldName, dataSource, editable);
  // Replaces the white that SetupEditor gives an editable control, so the box blends into the card
  // in both states.
  box->SetColor(clBtnFace);
  StyleFont(box->Font(), "Verdana", 8);
  box->SetAllowGrayed(allowGrayed);
  box->SetValueChecked(valueChecked);
  box->SetValueUnchecked(valueUnchecked);
}

void TQZForm::EnableNumberEdit(TQZNumberEditXo* edit) {
  edit->SetTabStop(true);
  edit->SetReadOnly(false);
  edit->SetColor(clWhite);
}

void TQZForm::DisableNumberEdit(TQZNumberEditXo* edit) {
  edit->SetTabStop(false);
  edit->SetReadOnly(true);
  edit->SetColor(clBtnFace);
}

void TQZForm::EnableEdit(TQZEditXo* edit) {
  edit->SetTabStop(true);
  edit->SetReadOnly(false);
  edit->SetColor(clWhite);
  // With buttons present the text goes back to read-only and grey, but the tab stop set above
  // stays, so the keyboard can still reach the editor.
  if (edit->EditButtons()->Count() > 0) {
    edit->SetReadOnly(true);
    edit->SetColor(clBtnFace);
    EnableEditButtons(edit, true);
  }
}

void TQZForm::DisableEdit(TQZEditXo* edit) {
  edit->SetTabStop(false);
  edit->SetReadOnly(true);
  edit->SetColor(clBtnFace);
  // Read-only text alone is not enough: ClearEditClick sets the value directly, so the buttons
  // must be disabled too.
  EnableEditButtons(edit, false);
}

// Goes from the button to its owner to find the editor. A sender that is no component, or whose
// owner is another kind of control, is ignored.
void TQZForm::ClearDateClick(TObject* sender) {
  auto* button = dynamic_cast<TComponent*>(sender);
  if (auto* edit = button ? dynamic_cast<TQZDateTimeEditXo*>(button->Owner()) : nullptr)
    edit->SetValue(Null());
}

void TQZForm::ClearEditClick(TObject* sender) {
  auto* button = dynamic_cast<TComponent*>(sender);
  if (auto* edit = button ? dynamic_cast<TQZEditXo*>(button->Owner()) : nullptr) {
    // The picked value is held apart from the shown one, so both are cleared; otherwise the old
    // pick would outlive its text.
    edit->PickedValue = Null();
    edit->SetValue(Null());
  }
}

void TQZForm::SuppressDeleteKey(TObject*, Word& key, TShiftState) {
  // A key set to 0 counts as used up, so the control does not act on Delete itself.
  if (key == VK_DELETE)
    key = 0;
}

// Arrows reach a focused button or check box, Tab a focused data grid;
// every other key is a dialog key.
void TQZForm::Dispatch(TMessage& message) {
  if (message.Msg == CM_DIALOGKEY) {
    TWinControl* focused = ActiveControl();
    // The four arrow codes are consecutive, from Left through Up and Right to Down, so one range
    // test covers them.
    const bool arrow = message.WParam >= VK_LEFT && message.WParam <= VK_DOWN;
    if ((arrow && (dynamic_cast<TButton*>(focused) || dynamic_cast<TQZCheckBoxXo*>(focused))) ||
        (message.WParam == VK_TAB && IsOfClassNamed(focused, "TDBGridXo"))) {
      // A zero result reports the key as not handled, and skipping the base class keeps the form
      // from using it for navigation. The key then goes to the focused control.
      message.Result = 0;
      return;
    }
  }
  TForm::Dispatch(message);
}

// ---------------------------------------------------------------------------
// TQZBlankForm

TQZBlankForm::TQZBlankForm(TComponent* owner) : TQZForm(owner) {
  SetBorderStyle(bsDialog);
  SetBorderIcons({biSystemMenu});
  SetClientWidth(489);
  SetClientHeight(261);

  pBottom = new TPanel(this);
  pBottom->SetParent(this);
  pBottom->SetAlign(alBottom);
  pBottom->SetHeight(40);
  pBottom->SetBevelOuter(bvNone);
  pBottom->SetCaption("");
  pBottom->SetTag(1);

  pLeft = new TPanel(this);
  pLeft->SetParent(pBottom);
  pLeft->SetAlign(alLeft);
  pLeft->SetWidth(81);
  pLeft->SetBevelOuter(bvNone);
  pLeft->SetCaption("");
  pLeft->SetTag(1);

  pRight = new TPanel(this);
  pRight->SetParent(pBottom);
  pRight->SetAlign(alRight);
  // Exactly fits the two buttons: each is 81 wide and the second starts at 88, so 88 + 81 = 169
  // with a gap of 7 between them.
  pRight->SetWidth(169);
  pRight->SetBevelOuter(bvNone);
  pRight->SetCaption("");
  pRight->SetTag(1);

  pBlank = new TTabControl(this);
  pBlank->SetParent(this);
  pBlank->SetAlign(alClient);
  pBlank->SetTabStop(false);
  // The fields come before the buttons, so that a card opens on its first field.
  pBlank->SetTabOrder(0);

  aSave = new TAction(this);
  aSave->SetActionList(alForm);
  aCancel = new TAction(this);
  aCancel->SetActionList(alForm);
  // The handler calls the virtual DoSave, so a descendant's override runs for both the button and
  // Ctrl+Enter.
  SetupAction(
      nullptr, ShortCut(VK_RETURN, {ssCtrl}), aSave, [this](TObject*) { DoSave(); }, nullptr,
      "Сохранить"_a);
  SetupAction(
      nullptr, ShortCut(VK_ESCAPE, {}), aCancel, [this](TObject*) { DoCancel(); }, nullptr,
      "Отмена"_a);
  bSave = MakeButton(0, 0);
  bSave->SetAction(aSave);
  bCancel = MakeButton(88, 1);
  bCancel->SetAction(aCancel);
}

TButton* TQZBlankForm::MakeButton(Integer left, Integer tabOrder) {
  auto* button = new TButton(this);
  // The parent is set before the tab order, which counts among the parent's own children.
  button->SetParent(pRight);
  button->SetBounds(left, 7, 81, 27);
  button->SetTabOrder(tabOrder);
  button->SetTag(1);
  StyleFont(button->Font(), "Verdana", 8);
  button->OnKeyDown = [this](TObject* s, Word& key, TShiftState shift) { bKeyDown(s, key, shift); };
  return button;
}

void TQZBlankForm::DoShow() {
  // Runs before the caption test, because a descendant sets its caption in FormShow.
  FormShow();
  if (Caption().empty())
    FitProgramTitle();
  TQZForm::DoShow();
}

// The title bar of a card without a caption of its own shows the program's
// title, which names the organisation; a window manager shortens a title
// that does not fit (to "QZ · Орвек … Петровна"). The card grows about its
// middle until the title fits beside the window's icon and buttons, never
// past the screen.
void TQZBlankForm::FitProgramTitle() {
  // Room the title bar takes beside the title: the window's icon and its
  // buttons, with their margins, in the common window managers' themes.
  constexpr Integer kBeside = 120;
  QFont font = QApplication::font();
  font.setBold(true);
  const Integer title = QFontMetrics(font).horizontalAdvance(ToQString(Trim(Application->Title())));
  // For example, a 500-pixel title on a 495-wide card needs 620, so the card grows by 125 and its
  // left edge moves 62 to the left. Zero or less leaves the card as it is.
  const Integer grow = std::min(title + kBeside, Screen->WorkAreaWidth()) - Width();
  if (grow > 0)
    SetBounds(Left() - grow / 2, Top(), Width() + grow, Height());
}

void TQZBlankForm::FormShow() {
  // Without a data source, DataSet keeps whatever was assigned to it.
  if (DataSource)
    DataSet = DataSource->DataSet();
  const auto mode = static_cast<Byte>(Mode);
  aSave->SetVisible((mode & 1) != 0);
  aSave->SetEnabled((mode & 1) != 0);
  aCancel->SetVisible((mode & 2) != 0);
  // Unlike Save, Cancel stays enabled whatever Mode says, so hiding its button does not switch off
  // the Esc shortcut.
  aCancel->SetEnabled(true);
  // A lone Save sits at the right edge.
  if (!aCancel->Visible())
    bSave->SetLeft(bCancel->Left());
}

void TQZBlankForm::Activate() {
  TQZForm::Activate();
  // Activation can happen more than once while a row is being inserted, for instance after a
  // message dialog closes, so DoInsertActivate overrides must bear repeated calls.
  if (DataSet && DataSet->State() == dsInsert)
    DoInsertActivate();
}

// Closing by any way but a successful Save discards the edit.
void TQZBlankForm::DoClose(TCloseAction& action) {
  // After a successful Post the dataset has left these two states, so a saved row is not touched
  // here.
  if (DataSet && (DataSet->State() == dsEdit || DataSet->State() == dsInsert))
    DataSet->Cancel();
  TQZForm::DoClose(action);
}

void TQZBlankForm::DoSave() {
  if (DataSource && DataSet && (DataSet->State() == dsEdit || DataSet->State() == dsInsert))
    DataSet->Post();
  // Not reached when Post raises, so the card stays open with the row still in edit. A card with
  // nothing to post still closes with mrOk.
  SetModalResult(mrOk);
}

void TQZBlankForm::DoCancel() {
  // The first test that succeeds ends the call, so one Esc undoes one thing: an open calendar
  // closes first, and its text is checked only on the next press.
  if (CloseOpenDropDown(ActiveControl()) || TakeBackRefusedDate(ActiveControl()))
    return;
  SetModalResult(mrCancel);
}

// In WM_NEXTDLGCTL a non-zero first parameter means the previous control and zero the next. Other
// keys return early with key unchanged.
void StepFocusByArrow(TWinControl* form, Word& key) {
  if (key == VK_LEFT || key == VK_UP)
    form->Perform(WM_NEXTDLGCTL, 1, 0);
  else if (key == VK_RIGHT || key == VK_DOWN)
    form->Perform(WM_NEXTDLGCTL, 0, 0);
  else
    return;
  key = 0;
}

void TQZBlankForm::bKeyDown(TObject*, Word& key, TShiftState) {
  StepFocusByArrow(this, key);
}
