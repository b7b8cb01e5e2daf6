/*
 * Runs in-place editing of grid cells: it picks an editor style for the column, loads the cell's
 * text, completes typed or pasted text against lookup and pick lists, and writes the result back.
 * Text passes from TColumnXo::GetEditText through the grid's GetEditText into the editor, and each
 * accepted change returns through SetEditText. The grid and editor share FEditText and
 * FEditKeyValue, which hold the pending text and its lookup key until UpdateData hands them to the
 * column or field. CanEditModifyData has to succeed before the data changes, since it is what puts
 * the dataset into edit mode.
 */
#include "grid/grid/DBGridXoInplaceEdit.h"

#include "grid/grid/DBGridXoKeys.h"
#include "grid/grid/DBGridXoRoutines.h"
#include "grid/grid/DBGridXoSelection.h"
#include "platform/data/FieldTypes.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Clipboard.h"

namespace {

bool IsDateField(const TField* field) {
  if (!field)
    return false;
  const TFieldType type = field->DataType();
  return type == ftDate || type == ftDateTime || type == ftTimeStamp;
}

// A null field gives false, so callers may pass column->Field() without checking it first.
bool HasLookupKeys(const TField* field) {
  return field && field->Lookup() && !field->KeyFields().empty();
}

// The first PickList item that begins with text (ignoring case), or -1.
Integer FindPickListPrefix(const TStrings* pickList, const AnsiString& text) {
  for (Integer i = 0; i < pickList->Count(); ++i) {
    const AnsiString& item = pickList->Strings(i);
    // The length test keeps a short item from matching a longer text. With items "Pear" and
    // "Apple", the text "ap" returns 1; an empty text matches item 0.
    if (item.size() >= text.size() && AnsiSameText(item.substr(0, text.size()), text))
      return i;
  }
  return -1;
}

// The PickList item that is text (ignoring case), or -1.
Integer FindPickListItem(const TStrings* pickList, const AnsiString& text) {
  for (Integer i = 0; i < pickList->Count(); ++i)
    if (AnsiSameText(pickList->Strings(i), text))
      return i;
  return -1;
}

// Both forms occur in FEditKeyValue: a plain Variant() after a reset or after the whole text is
// deleted, and Null() once free text has replaced a listed one.
bool IsNoKey(const Variant& key) {
  return VarIsNull(key) || VarIsEmpty(key);
}

// Asks the column's not-in-list handler about text; true when it wants the
// list searched again.
bool AskNotInList(TColumnXo* column, const AnsiString& text) {
  bool recheck = false;
  column->OnNotInList(column, text, recheck);
  return recheck;
}

}  // namespace

// Editing a lookup cell writes its key fields, not the lookup field itself, so every one of them
// must be modifiable; an empty field list counts as not modifiable.
bool LookupKeyFieldsCanModify(const TField* field) {
  if (!HasLookupKeys(field))
    return false;
  TDataSet* dataSet = field->DataSet();
  const std::vector<TField*> keys = dataSet->GetFieldList(field->KeyFields());
  return !keys.empty() && AllFieldsCanModify(keys);
}

// ---------------------------------------------------------------------------
// Styles

TInplaceEditStyleXo GetColumnEditStyle(const TColumnXo* column) {
  const TField* field = column->Field();
  switch (column->ButtonStyle()) {
    case cbsEllipsis:
      return iesEllipsis;
    case cbsNone:
      return iesSimple;
    case cbsUpDown:
      return iesUpDown;
    case cbsDropDown:
      return iesDropDown;
    case cbsAltUpDown:
      return iesAltUpDown;
    case cbsAltDropDown:
      // Only this explicit style looks at the field type; cbsDropDown stays a plain drop-down even
      // on a date field.
      return IsDateField(field) ? iesAltCalendar : iesAltDropDown;
    case cbsAuto:
      break;
  }
  return AutoColumnEditStyle(column);
}

// The order of the tests decides: an editable lookup wins over a pick list, and a pick list over
// the calendar, so a date column with pick-list items gets iesPickList. A column that passes none
// of them is edited as simple text.
TInplaceEditStyleXo AutoColumnEditStyle(const TColumnXo* column) {
  const TField* field = column->Field();
  const TCustomDBGridXo* grid = column->Grid();
  // For a lookup, column->ReadOnly() counts only when cvReadOnly was assigned on the column
  // itself; otherwise the key fields decide whether the cell can be edited.
  if (HasLookupKeys(field) && LookupKeyFieldsCanModify(field) &&
      !(column->AssignedValues().Contains(cvReadOnly) && column->ReadOnly()) && grid &&
      !grid->ReadOnly() && grid->DataLink()->Active() && !grid->DataLink()->ReadOnly())
    return iesLookupList;
  if (field && !field->Lookup() && column->PickList()->Count() > 0 && !column->ReadOnly())
    return iesPickList;
  if (IsDateField(field) && !column->ReadOnly())
    return iesCalendar;
  return iesSimple;
}

// ---------------------------------------------------------------------------
// The column's edit text

AnsiString TColumnXo::GetEditText(Variant& keyValue) const {
  // Reset first, so that each early return leaves the caller with an empty key instead of the
  // previous cell's.
  keyValue = Variant();
  const TField* field = Field();
  if (!field || !LinkActive())
    return AnsiString();
  const TStrings* keys = KeyList();
  if (keys->Count() > 0) {
    // The field holds a key and the user sees the item at the same position. With keys "1", "2"
    // and items "Open", "Closed", a field text of "2" gives index 1 and shows "Closed". An unknown
    // key, or one with no item at its position, shows as empty text.
    const Integer index = keys->IndexOf(field->Text());
    return index >= 0 && index < PickList()->Count() ? PickList()->Strings(index) : AnsiString();
  }
  // The key values travel with the text so that an unchanged lookup cell can be saved with the key
  // it already has.
  if (HasLookupKeys(field))
    keyValue = field->DataSet()->FieldValues(field->KeyFields());
  const TCustomDBGridXo* grid = Grid();
  if (grid && grid->DrawMemoText() && field->DataType() == ftMemo)
    return AdjustLineBreaks(field->AsString());
  return field->Text();
}

// ---------------------------------------------------------------------------
// The editor

TDBGridInplaceEdit::TDBGridInplaceEdit(TComponent* owner) : TInplaceEdit(owner) {}

// The cast is unchecked and relies on the owner being the grid, which
// TCustomDBGridXo::CreateEditor ensures by passing itself.
TCustomDBGridXo* TDBGridInplaceEdit::DBGrid() const {
  return static_cast<TCustomDBGridXo*>(Owner());
}

TColumnXo* TDBGridInplaceEdit::Column() const {
  return DBGrid()->CurrentColumn();
}

void TDBGridInplaceEdit::SetForcedStyle(TInplaceEditStyleXo value) {
  FForcedStyle = value;
  UpdateEditStyle();
  Invalidate();
}

// A forced style other than iesSimple stands as it is. With iesSimple, the first visible button
// decides, and a drop-down button takes the style the column would get automatically, which may
// again be iesSimple.
void TDBGridInplaceEdit::UpdateEditStyle() {
  FEditStyle = FForcedStyle;
  if (FForcedStyle != iesSimple)
    return;
  const Integer first = GetFirstVisibleButton();
  if (first < 0)
    return;
  switch (ButtonControl(first)->Style()) {
    case ebsDropDownXo:
    case ebsAltDropDownXo:
      FEditStyle = AutoColumnEditStyle(Column());
      break;
    case ebsEllipsisXo:
      FEditStyle = iesEllipsis;
      break;
    case ebsUpDownXo:
      FEditStyle = iesUpDown;
      break;
    case ebsAltUpDownXo:
      FEditStyle = iesAltUpDown;
      break;
    default:
      break;
  }
}

void TDBGridInplaceEdit::UpdateContents() {
  TCustomDBGridXo* grid = DBGrid();
  TColumnXo* column = Column();
  if (!column) {
    TInplaceEdit::UpdateContents();
    return;
  }
  CloseUpMRU(false);
  // The flag stays set until the method ends, so it covers every text, mask and style change
  // below.
  TFlagSetter setting(FSettingText);
  SetForcedStyle(GetColumnEditStyle(column));
  const bool readOnly = !column->CanModify(false);
  // This call also resets the grid's FEditText and FEditKeyValue from the record, so reloading the
  // editor drops pending text that has not been saved.
  const AnsiString editText = grid->GetEditText(grid->Col(), grid->Row());
  // The cell's parameters in edit mode: the grid's and the column's
  // handlers may colour the editor and replace its text.
  TColCellParamsXo* params = grid->CellParams();
  column->FillColCellParams(params);
  params->State = TGridDrawState{gdFocused};
  params->Text = editText;
  params->ReadOnly = readOnly;
  // The grid's handler runs before the column's, so the column has the last word on font, colour
  // and text. The results are applied only after both.
  grid->GetCellParams(column, params->Font, params->State, params->Background);
  column->GetColCellParams(true, params);
  Font()->Assign(params->Font);
  SetColor(params->Background);
  FReadOnlyOverride = false;
  SetReadOnly(readOnly);
  SetWordWrap(CalcWordWrap(column));
  // The old text is cleared before the mask changes, so the new mask is not applied to the
  // previous cell's text.
  SetText(AnsiString());
  SetEditMask(grid->GetEditMask(grid->Col(), grid->Row()));
  // The grid still remembers the text from before the handlers ran. A replaced text has to be
  // stored there too, or UpdateData would work with a text the editor does not show.
  if (params->Text != editText)
    grid->SetEditText(grid->Col(), grid->Row(), params->Text);
  SetText(params->Text);
  SetMaxLength(grid->GetEditLimit());
}

// In the row panel a column wraps when it spans several panel lines;
// otherwise when the current row holds more than one line of its font.
bool TDBGridInplaceEdit::CalcWordWrap(TColumnXo* column) const {
  if (!column->WordWrap())
    return false;
  TCustomDBGridXo* grid = DBGrid();
  if (grid->RowPanel()->Active())
    return column->PanelLineCount() > 1;
  TCanvas* canvas = grid->MeasuringCanvas();
  canvas->Font()->Assign(column->Font());
  const TTextMetric metric = canvas->Font()->TextMetric();
  // Wrapping starts only when the row is higher than this sum. With a height of 16, external
  // leading 0, internal leading 3 and spacing 2, the limit is 21: a row of 21 stays on a single
  // line and one of 22 wraps.
  const Integer lineHeight = metric.tmHeight + metric.tmExternalLeading + metric.tmInternalLeading +
                             grid->TitleTextSpacing();
  return grid->RowHeights(grid->Row()) > lineHeight;
}

void TDBGridInplaceEdit::SetWordWrap(bool value) {
  if (value == FWordWrap)
    return;
  // The flag must be set before the window is recreated, because CreateParams reads it to choose
  // the edit control's styles. The equality test above spares a recreation on each reload of the
  // contents.
  FWordWrap = value;
  if (HandleAllocated())
    RecreateWnd();
}

void TDBGridInplaceEdit::CreateParams(TCreateParams& params) {
  TInplaceEdit::CreateParams(params);
  if (FWordWrap) {
    params.Style |= ES_MULTILINE;
    // A multiline edit control wraps at its right edge only when it does not scroll horizontally
    // by itself.
    params.Style &= ~ES_AUTOHSCROLL;
  }
  // Keeps the editor's own painting out of the areas its child windows cover.
  params.Style |= WS_CLIPCHILDREN;
}

// With the editor always shown, Up on the first line and Down on the last
// (or either over a wholly selected text) move to another row; otherwise
// the caret moves between the lines.
bool TDBGridInplaceEdit::WordWrapKeepsKey(Word key) {
  if (!FWordWrap || (key != VK_UP && key != VK_DOWN))
    return false;
  // Without a permanently shown editor, Up and Down stay with the caret even on the first and last
  // line.
  if (!DBGrid()->Options().Contains(dgAlwaysShowEditor))
    return true;
  const AnsiString text = Text();
  if (SelStart() == 0 && SelLength() == static_cast<Integer>(text.size()))
    return false;
  const Integer line = CaretPos().Y;
  return key == VK_UP ? line > 0 : line < LineCount() - 1;
}

// Gives the area left for text, used both for the edit control's formatting rectangle and for the
// required-value line. A flat editor 100 wide with 17 of buttons, read left to right, gets Left 2
// and Right 98 - 17 = 81.
void TDBGridInplaceEdit::GetEditRect(TRect& rect) {
  if (DBGrid()->Flat())
    rect = Rect(2, 1, Width() - 2, Height() - 1);
  else
    rect = Rect(2, 2, Width() - 2, Height());
  // The editor reads in its grid's order: the buttons stand at its left end
  // right to left.
  if (DBGrid()->IsRightToLeft())
    rect.Left += FButtonWidth;
  else
    rect.Right -= FButtonWidth;
  // The first column of a tree keeps its tree area clear.
  TCustomDBGridXo* grid = DBGrid();
  const TColumnsXoList& visible = grid->VisibleColumns();
  if (grid->IsTreeView() && !visible.empty() && visible.front() == Column()) {
    // The tree lies on the side opposite the buttons. A tree area of 20 takes 21 pixels, moving
    // Left from 2 to 23 when reading left to right.
    const Integer tree = grid->GetTreeAreaWidth() + 1;
    if (grid->IsRightToLeft())
      rect.Right -= tree;
    else
      rect.Left += tree;
  }
}

void TDBGridInplaceEdit::BoundsChanged() {
  DiscardPendingMessage(Handle(), WM_USER + 102);
  // The buttons are brought up to date before the style, since UpdateEditStyle reads the first
  // visible one. The text rectangle comes last because it depends on the button width.
  UpdateEditButtons();
  UpdateEditStyle();
  TRect rect;
  GetEditRect(rect);
  // EM_SETRECTNP sets the text rectangle without redrawing; the caret is then scrolled back into
  // view.
  Perform(EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&rect));
  Perform(EM_SCROLLCARET);
}

// Tries the handlers in a fixed order: the edit button, keys belonging to the grid, list-cell
// deletion, special row keys, caret moves in wrapped text, button shortcuts, and last the
// inherited handling. Setting key to 0 marks it as used up.
void TDBGridInplaceEdit::KeyDown(Word& key, TShiftState shift) {
  TCustomDBGridXo* grid = DBGrid();
  const bool ctrl = shift.Contains(ssCtrl);
  if ((FEditStyle == iesEllipsis || FEditStyle == iesDropDown) && ctrl && key == VK_RETURN) {
    TMsg pending;
    // Takes the character message of this Ctrl+Enter out of the queue, so that KeyPress does not
    // also receive a line feed.
    PeekMessage(pending, Handle(), WM_CHAR, WM_CHAR, PM_REMOVE);
    grid->EditButtonClick();
    key = 0;
    return;
  }
  const bool enterAsTab = key == VK_RETURN && grid->OptionsXo().Contains(dghEnterAsTab);
  const bool priorValue = key == VK_OEM_7 && ctrl;
  const bool find =
      key == 'F' && ctrl &&
      (grid->OptionsXo().Contains(dghIncSearch) || grid->OptionsXo().Contains(dghDialogFind));
  if (enterAsTab || priorValue || find) {
    grid->KeyDown(key, shift);
    key = 0;
    return;
  }
  // LookupEditKey may return false after turning Backspace into VK_LEFT, so the code below can see
  // a different key from the one pressed.
  if (LookupEditKey(key, shift) || SpecRowKey(key, shift))
    return;
  if (WordWrapKeepsKey(key)) {
    // Calls the mask edit directly and bypasses TInplaceEdit, so that the key moves the caret
    // within the text.
    TCustomMaskEdit::KeyDown(key, shift);
    return;
  }
  // Only the three modifier keys go into the shortcut; other flags in shift, such as mouse
  // buttons, would keep it from matching.
  TShiftState keys;
  for (TShiftStateItem item : {ssShift, ssCtrl, ssAlt})
    if (shift.Contains(item))
      keys.Include(item);
  if (TEditButtonXo* button = FindEditButtonByShortCut(ShortCut(key, keys))) {
    // Button controls are numbered one higher than the buttons' own Index, so the button with
    // Index 0 is control 1.
    const Integer index = button->Index() + 1;
    bool autoRepeat = false;
    bool handled = false;
    EditButtonDown(ButtonControl(index), false, autoRepeat, handled);
    EditButtonClick(ButtonControl(index));
    key = 0;
    return;
  }
  TInplaceEdit::KeyDown(key, shift);
}

void TDBGridInplaceEdit::KeyPress(char& key) {
  TColumnXo* column = Column();
  const TField* field = column ? column->Field() : nullptr;
  // In a numeric field both the point and the comma enter the configured decimal separator. This
  // has to happen before the character is used for completion or checked further on.
  if (field && dynamic_cast<const TNumericField*>(field) && (key == '.' || key == ','))
    key = FormatSettings.DecimalSeparator;
  // Ctrl+Enter types a line feed: a line break only in a word-wrapped text.
  if (key == '\n' && !FWordWrap && GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_SHIFT) >= 0 &&
      GetKeyState(VK_MENU) >= 0) {
    key = 0;
    return;
  }
  // Other control characters skip the completion. The cast matters where char is signed: a
  // character code above 127 would be negative there and fail the comparison with 32.
  if (key != 0 && (static_cast<unsigned char>(key) >= 32 || key == '\b')) {
    AnsiString typed(1, key);
    HandleTypedText(typed);
    // An emptied string means the text was already placed or the character was refused, so the
    // edit control must not insert it a second time.
    if (typed.empty()) {
      key = 0;
      return;
    }
  }
  // Backspace in an already empty editor opens the list of recent values, if there is an active
  // one and no list is showing.
  if (key == '\b' && Text().empty() && ActiveMRUList() && Visible() && !FListVisible)
    DropDownMRU();
  TInplaceEdit::KeyPress(key);
}

void TDBGridInplaceEdit::HandleTypedText(AnsiString& text) {
  TColumnXo* column = Column();
  if (!column)
    return;
  // A keyed pick list is recognised by the column's value kind, so it completes its text whichever
  // button style the editor has. If the data cannot be modified, a pick-list character is left
  // unchanged for the inherited handling.
  const bool keyedPickList = column->GetValueKind() == cvkKeyedPickList;
  if (FEditStyle == iesLookupList)
    CompleteLookup(text);
  else if ((keyedPickList || FEditStyle == iesPickList) && DBGrid()->CanEditModifyData())
    CompletePickList(text);
}

// A typed character completes the text to the first value of the lookup
// list that begins with it; a lookup cell takes no other text, unless the
// column's not-in-list handler lets it in.
void TDBGridInplaceEdit::CompleteLookup(AnsiString& text) {
  TCustomDBGridXo* grid = DBGrid();
  TColumnXo* column = Column();
  const TDataSet* list = column->ListDataSet();
  const AnsiString typed = text;
  // Cleared before any test, so each return below swallows the character. Backspace is dropped
  // too, because LookupEditKey has already dealt with it on key down.
  text.clear();
  // CanEditModifyData comes last because it switches the dataset to edit mode, which must not
  // happen for a key that is refused anyway.
  if (typed == "\b" || !list || !list->Active() || !grid->DataEditingAllowed() ||
      !grid->CanEditModifyData())
    return;
  // Only the text before the selection counts, so the completed rest is replaced. With "Berlin"
  // showing and "lin" selected, typing "n" searches for "Bern".
  TakeLookupCandidate(Text().substr(0, SelStart()) + typed);
}

// A lookup text found in the list comes with its key and its untyped rest
// selected; one the list lacks goes in without a key when the not-in-list
// handler is there.
void TDBGridInplaceEdit::TakeLookupCandidate(const AnsiString& candidate) {
  TColumnXo* column = Column();
  AnsiString found;
  Variant key;
  if (column->FindListText(candidate, true, found, key)) {
    DBGrid()->FEditKeyValue = key;
    ShowListText(found, candidate.size());
  } else if (column->OnNotInList) {
    // Null marks the text as having no key, which lets UpdateData search the list again and ask
    // the handler. Without a handler, neither the text nor the key changes.
    DBGrid()->FEditKeyValue = Null();
    ShowListText(candidate, candidate.size());
  }
}

void TDBGridInplaceEdit::ShowListText(const AnsiString& text, std::size_t typedLength) {
  TCustomDBGridXo* grid = DBGrid();
  SetText(text);
  // The caret goes behind the typed part and the rest is selected: "Be" completed to "Berlin"
  // gives start 2 and length 4, so the next character overwrites "rlin". The minimum keeps the
  // caret inside a text shorter than the typed length.
  SetSelStart(static_cast<Integer>(std::min(typedLength, text.size())));
  SetSelLength(static_cast<Integer>(text.size()) - SelStart());
  grid->SetEditText(grid->Col(), grid->Row(), text);
}

// Handles Delete and Backspace in lookup and keyed pick-list cells, where a partly deleted text
// may no longer be a list item. True means the key is used up; false leaves it, possibly changed,
// to the caller. CutText also uses it to remove the selection.
bool TDBGridInplaceEdit::LookupEditKey(Word& key, TShiftState shift) {
  TCustomDBGridXo* grid = DBGrid();
  TColumnXo* column = Column();
  if (!column || (key != VK_DELETE && key != VK_BACK))
    return false;
  const bool lookup = HasLookupKeys(column->Field());
  const bool keyedPickList = column->GetValueKind() == cvkKeyedPickList;
  if (!lookup && !keyedPickList)
    return false;
  const bool notInList = static_cast<bool>(column->OnNotInList);
  if (key == VK_BACK) {
    // Without a not-in-list handler the text is only walked through.
    if (!notInList) {
      key = VK_LEFT;
      return false;
    }
    if (column->CanModify(true))
      DeleteText(std::max(SelStart() - 1, 0), SelStart() + SelLength(), lookup);
    key = 0;
    return true;
  }
  if (shift.Contains(ssShift) || shift.Contains(ssCtrl) || shift.Contains(ssAlt) ||
      !column->CanModify(false))
    return false;
  // An empty text also counts as wholly selected, since both lengths are 0.
  const bool wholeText = SelStart() == 0 && SelLength() == static_cast<Integer>(Text().size());
  if (wholeText && column->CanModify(true) && grid->CanEditModifyData()) {
    if (lookup)
      grid->FEditKeyValue = Variant();
    SetText(AnsiString());
    grid->SetEditText(grid->Col(), grid->Row(), AnsiString());
  } else if (!wholeText && notInList && column->CanModify(true)) {
    DeleteText(SelStart(), SelStart() + SelLength(), lookup);
  }
  // The key is used up even if nothing was deleted, as with a partial selection in a column that
  // has no not-in-list handler.
  key = 0;
  return true;
}

// Free editing of a list cell's text: the lookup key no longer goes with it.
void TDBGridInplaceEdit::DeleteText(Integer from, Integer to, bool lookup) {
  TCustomDBGridXo* grid = DBGrid();
  AnsiString text = Text();
  // Limits the end to the text. Backspace at position 0 with no selection gives an empty range,
  // which erases nothing but still drops a lookup key.
  to = std::min<Integer>(to, static_cast<Integer>(text.size()));
  if (to > from)
    text.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
  SetText(text);
  SetSelStart(from);
  SetSelLength(0);
  if (lookup)
    grid->FEditKeyValue = Null();
  grid->SetEditText(grid->Col(), grid->Row(), text);
}

// A typed character completes the text to the first pick-list item that
// begins with it. A keyed pick list takes no text that is not an item.
void TDBGridInplaceEdit::CompletePickList(AnsiString& text) {
  TColumnXo* column = Column();
  const bool keyedPickList = column->GetValueKind() == cvkKeyedPickList;
  if (text == "\b") {
    // A plain pick list leaves Backspace to the edit control, while a keyed one drops it because
    // LookupEditKey has handled it.
    if (keyedPickList)
      text.clear();
    return;
  }
  const AnsiString candidate = Text().substr(0, SelStart()) + text;
  const Integer index = FindPickListPrefix(column->PickList(), candidate);
  if (index >= 0) {
    ShowListText(column->PickList()->Strings(index), candidate.size());
    if (FPickList)
      FPickList->SetItemIndex(index);
    // ShowListText has already put the character into the editor, so it must not be typed again.
    text.clear();
    return;
  }
  // A plain pick list accepts free text, so an unmatched character stays in text and is entered
  // normally.
  if (!keyedPickList)
    return;
  text.clear();
  if (column->OnNotInList) {
    ShowListText(candidate, candidate.size());
    if (FPickList)
      FPickList->SetItemIndex(-1);
  }
}

// Pasted text keeps only the characters the field accepts; into a keyed
// pick list it goes only as the start of one of its items.
bool TDBGridInplaceEdit::PasteText() {
  TCustomDBGridXo* grid = DBGrid();
  TColumnXo* column = Column();
  TField* field = column ? column->Field() : nullptr;
  if (!field || !grid->DataEditingAllowed() || !column->CanModify(false))
    return false;
  if (!Clipboard()->HasFormat(CF_TEXT) && !Clipboard()->HasFormat(CF_UNICODETEXT))
    return false;
  const AnsiString text = Text();
  const Integer start = SelStart();
  const AnsiString before = text.substr(0, start);
  // The start is limited to the text's length because substr throws when it lies beyond the end.
  const AnsiString after = text.substr(std::min<std::size_t>(start + SelLength(), text.size()));
  const AnsiString clip = Clipboard()->AsText();
  const AnsiString candidate = before + clip + after;
  // List cells match the whole resulting text, including what follows the selection, and skip the
  // character filter, since the text is looked up and not stored directly.
  if (FEditStyle == iesLookupList) {
    if (grid->CanEditModifyData())
      TakeLookupCandidate(candidate);
    return true;
  }
  if (column->GetValueKind() == cvkKeyedPickList) {
    if (!grid->CanEditModifyData())
      return true;
    const Integer index = FindPickListPrefix(column->PickList(), candidate);
    if (index >= 0)
      ShowListText(column->PickList()->Strings(index), candidate.size());
    else if (column->OnNotInList)
      ShowListText(candidate, candidate.size());
    return true;
  }
  AnsiString accepted;
  for (char ch : clip)
    if (column->KeyList()->Count() > 0 || field->IsValidChar(ch))
      accepted += ch;
  if (!grid->CanEditModifyData())
    return true;
  SetText(before + accepted + after);
  SetSelStart(static_cast<Integer>(before.size() + accepted.size()));
  SetSelLength(0);
  grid->SetEditText(grid->Col(), grid->Row(), Text());
  Perform(EM_SCROLLCARET);
  return true;
}

// The text of a list cell is an item of its list, or the key goes with it:
// a cut part would show a text the field does not get.
bool TDBGridInplaceEdit::CutText() {
  TColumnXo* column = Column();
  if (!column || (!HasLookupKeys(column->Field()) && column->GetValueKind() != cvkKeyedPickList))
    return false;
  // With nothing selected there is nothing to cut, but the request still counts as handled.
  if (SelLength() == 0)
    return true;
  Perform(WM_COPY);
  Word key = VK_DELETE;
  // The empty shift state matters: LookupEditKey passes over Delete when Shift, Ctrl or Alt is
  // set. Copying comes first because the selection may be gone afterwards.
  LookupEditKey(key, TShiftState{});
  return true;
}

bool TDBGridInplaceEdit::DrawsRequiredState() const {
  const TColumnXo* column = Column();
  const TField* field = column ? column->Field() : nullptr;
  const TGridDataLinkXo* link = DBGrid()->DataLink();
  if (!field || !column->HighlightRequired() || !link->Active())
    return false;
  const TDataSetState state = link->DataSet()->State();
  // This looks at the field's stored value, not the text being typed, so the mark remains until
  // the field itself gets a value.
  return (state == dsEdit || state == dsInsert) && field->Required() && field->IsNull();
}

void TDBGridInplaceEdit::PaintWindow(QPainter* painter) {
  // The inherited painting comes first; the tree lines and the required mark are drawn over it.
  TInplaceEdit::PaintWindow(painter);
  TCanvas canvas;
  TCanvasBinding binding(&canvas, painter);
  // The tree's lines go on through the editor of the first column.
  TCustomDBGridXo* grid = DBGrid();
  const TColumnsXoList& visible = grid->VisibleColumns();
  if (grid->IsTreeView() && !visible.empty() && visible.front() == Column()) {
    canvas.Brush()->SetColor(Color());
    TRect area = Rect(0, 0, ClientWidth(), ClientHeight());
    grid->DrawTreeLines(&canvas, area, true, false);
  }
  DrawRequiredState(&canvas);
}

// Draws a dotted line along the bottom edge. Taking its ends from GetEditRect keeps it clear of
// the buttons and the tree area.
void TDBGridInplaceEdit::DrawRequiredState(TCanvas* canvas) {
  if (!DrawsRequiredState())
    return;
  TRect rect;
  GetEditRect(rect);
  const Integer y = ClientHeight() - 1;
  canvas->Pen()->SetColor(static_cast<TColor>(255));
  canvas->Pen()->SetStyle(psDot);
  canvas->MoveTo(rect.Left + 2, y);
  canvas->LineTo(rect.Right - 3, y);
}

void TDBGridInplaceEdit::DblClick() {
  TColumnXo* column = Column();
  // A double click steps to the next value, or to the previous one with Shift held; the inherited
  // handling follows in either case.
  if (column && column->DblClickNextVal() && column->CanModify(true))
    column->SetNextFieldValue(GetKeyState(VK_SHIFT) < 0 ? -1 : 1);
  TInplaceEdit::DblClick();
}

// ---------------------------------------------------------------------------
// The grid side

TColumnXo* TCustomDBGridXo::CurrentColumn() const {
  // The selected index can lie outside the column list, so callers must be ready for null.
  const Integer index = SelectedIndex();
  return index >= 0 && index < FColumns->Count() ? (*FColumns)[index] : nullptr;
}

TInplaceEdit* TCustomDBGridXo::CreateEditor() {
  return new TDBGridInplaceEdit(this);
}

// Besides answering, this hides an editor that is still visible when the answer is no, so calling
// it can change the display. A group row, a running incremental search or a selection that typing
// may clear each keep the editor away.
bool TCustomDBGridXo::CanEditShow() {
  TColumnXo* column = CurrentColumn();
  bool result = TCustomGridXo::CanEditShow() && column && column->TextEditing() && !FIncSearching;
  if (IsGroupingWorking() && FCurrentNode && FCurrentNode->IsGroup)
    result = false;
  if (result && FSelection->SelectionType() != gstNon && FOptionsXo.Contains(dghClearSelection) &&
      FAllowedSelections.Contains(gstRectangle))
    result = false;
  if (!result && InplaceEditor() && InplaceEditor()->Visible())
    HideEdit();
  return result;
}

bool TCustomDBGridXo::CanEditModify() {
  const TColumnXo* column = CurrentColumn();
  return column && column->GetValueKind() != cvkCheckbox && !FIncSearching && CanEditModifyData();
}

// Not a pure test: once the read-only checks pass, it puts the dataset into edit mode and marks
// the record as modified. Call it only when a change is about to follow.
bool TCustomDBGridXo::CanEditModifyData() {
  TColumnXo* column = CurrentColumn();
  if (FReadOnly || !FDataLink->Active() || FDataLink->ReadOnly() || !column || column->ReadOnly())
    return false;
  TField* field = column->Field();
  if (!field || FieldIsReadOnly(field))
    return false;
  // A blob can be edited as text only if it has its own OnSetText handler or is a memo that the
  // grid shows as text.
  if (field->IsBlob()) {
    const bool memo = field->DataType() == ftMemo || field->DataType() == ftWideMemo;
    if (!field->OnSetText && !(memo && FDrawMemoText))
      return false;
  }
  if (!column->CanModify(false))
    return false;
  FDataLink->Edit();
  // The request to edit need not succeed, so the resulting state is checked before the record is
  // marked as modified.
  if (!FDataLink->Editing())
    return false;
  FDataLink->Modified();
  return true;
}

bool TCustomDBGridXo::DataEditingAllowed() const {
  if (!FDataLink->Active())
    return false;
  const TDataSet* dataSet = FDataLink->DataSet();
  // A record being inserted may be edited even where updates are not allowed. An empty dataset
  // additionally needs insert or append to be allowed, as there is no record to update.
  return (FAllowedOperations.Contains(alopUpdateXo) || dataSet->State() == dsInsert) &&
         (!dataSet->IsEmpty() || FAllowedOperations.Contains(alopInsertXo) ||
          FAllowedOperations.Contains(alopAppendXo));
}

bool TCustomDBGridXo::CanEditAcceptKey(char key) {
  const TColumnXo* column = CurrentColumn();
  const TField* field = column ? column->Field() : nullptr;
  if (!FDataLink->Active() || !field)
    return false;
  // The typed text is an item, not the stored key: a numeric key may stand for a word, whose
  // letters the field itself would reject.
  if (column->KeyList()->Count() > 0)
    return true;
  return field->IsValidChar(key);
}

Integer TCustomDBGridXo::GetEditLimit() {
  const TColumnXo* column = CurrentColumn();
  const TField* field = column ? column->Field() : nullptr;
  // Zero means no limit. The size of a key field says nothing about the length of the items shown
  // for it.
  if (!field || column->KeyList()->Count() > 0)
    return 0;
  if (field->DataType() == ftString || field->DataType() == ftWideString)
    return field->Size();
  return 0;
}

AnsiString TCustomDBGridXo::GetEditMask(Integer, Integer) {
  const TColumnXo* column = CurrentColumn();
  if (!column || !FDataLink->Active())
    return AnsiString();
  if (!column->EditMask().empty())
    return column->EditMask();
  const TField* field = column->Field();
  // The field's mask describes the stored key, so it is not used when a key list puts other texts
  // in its place. A mask set on the column applies in both cases.
  return field && column->KeyList()->Count() == 0 ? field->EditMask() : AnsiString();
}

// Both arguments are ignored: the text is that of the current column and record. The call also
// overwrites the pending text and key, so it must not be used merely to peek at the cell;
// FieldDiffersFromEditText reads through the column for that reason.
AnsiString TCustomDBGridXo::GetEditText(Integer, Integer) {
  FEditKeyValue = Variant();
  const TColumnXo* column = CurrentColumn();
  FEditText = FDataLink->Active() && column ? column->GetEditText(FEditKeyValue) : AnsiString();
  return FEditText;
}

// Only remembers the text; UpdateData later passes it on to the data.
void TCustomDBGridXo::SetEditText(Integer, Integer, const AnsiString& value) {
  FEditText = value;
}

bool TCustomDBGridXo::GetAlwaysShowEditor() const {
  return FOptions.Contains(dgAlwaysShowEditor) && !FFilterEditMode;
}

void TCustomDBGridXo::ShowEditor() {
  if (FFilterEditMode)
    EndFilterEdit();
  TCustomGridXo::ShowEditor();
}

void TCustomDBGridXo::UpdateEditorVisibility() {
  if (GetAlwaysShowEditor())
    ShowEditor();
  else
    HideEditor();
}

bool TCustomDBGridXo::EditorHoldsChange() const {
  // The editor must stand on the current cell, as FEditText belongs to that cell alone.
  if (!InplaceEditor() || !InplaceEditor()->Visible() || InplaceCol() != Col() ||
      InplaceRow() != Row() || !FDataLink->Active() || !FDataLink->IsModified())
    return false;
  const TDataSetState state = FDataLink->DataSet()->State();
  return state == dsEdit || state == dsInsert;
}

bool TCustomDBGridXo::FieldDiffersFromEditText() const {
  const TColumnXo* column = CurrentColumn();
  if (!column || !column->Field() || !FDataLink->Active())
    return false;
  Variant keyValue;
  return column->GetEditText(keyValue) != FEditText;
}

void TCustomDBGridXo::RelayoutEditor() {
  if (EditorHoldsChange())
    UpdateEdit();
  else
    InvalidateEditor();
}

void TCustomDBGridXo::EditButtonClick() {
  if (OnEditButtonClick)
    OnEditButtonClick(this);
}

// Saves the pending text according to the column's value kind. Keyed pick lists and lookups store
// a key and return early; the other kinds fall through to the end, where the text itself is
// stored.
void TCustomDBGridXo::UpdateData() {
  TColumnXo* column = CurrentColumn();
  if (!column)
    return;
  TField* field = column->Field();
  if (!field) {
    column->UpdateDataValues(FEditText, FEditText, true);
    return;
  }
  switch (column->GetValueKind()) {
    case cvkPickList:
      // The handler's answer is not needed here, since a plain pick list stores the text whether
      // or not it is an item.
      if (column->OnNotInList && FindPickListItem(column->PickList(), FEditText) < 0)
        AskNotInList(column, FEditText);
      break;
    case cvkKeyedPickList: {
      Integer index = FEditText.empty() ? -1 : FindPickListItem(column->PickList(), FEditText);
      if (index < 0 && !FEditText.empty() && column->OnNotInList && AskNotInList(column, FEditText))
        index = FindPickListItem(column->PickList(), FEditText);
      // With keys "1", "2" and items "Open", "Closed", the text "closed" finds index 1 and stores
      // "2". Empty text, or text still not found after the handler ran, stores Null.
      FEditKeyValue = index >= 0 && index < column->KeyList()->Count()
                          ? Variant(column->KeyList()->Strings(index))
                          : Null();
      column->UpdateDataValues(FEditText, FEditKeyValue, false);
      return;
    }
    case cvkLookup:
      if (HasLookupKeys(field)) {
        // A text the list lacked: its handler may have added it by now.
        AnsiString found;
        Variant key;
        // The list is searched before the handler is asked, and again only if the handler requests
        // it. A key found while typing skips all of this, and an empty text stays without a key.
        if (IsNoKey(FEditKeyValue) && !FEditText.empty() && column->OnNotInList &&
            (column->FindListText(FEditText, false, found, key) ||
             (AskNotInList(column, FEditText) &&
              column->FindListText(FEditText, false, found, key))))
          FEditKeyValue = key;
        // When a key field cannot be modified nothing is written, and the return below keeps the
        // text from being stored in the lookup field itself.
        if (LookupKeyFieldsCanModify(field)) {
          FDataLink->Edit();
          column->UpdateDataValues(FEditText, FEditKeyValue, false);
        }
        return;
      }
      break;
    default:
      break;
  }
  if (FDrawMemoText && field->DataType() == ftMemo)
    field->SetAsString(FEditText);
  else
    column->UpdateDataValues(FEditText, FEditText, true);
}

// Ctrl+': the value of the record above in the grid's buffer.
void TCustomDBGridXo::CopyValueFromPriorRow() {
  TColumnXo* column = CurrentColumn();
  // Record 0 is the first one in the buffer and has none above it to copy from.
  if (!column || !FDataLink->Active() || FDataLink->ActiveRecord() <= 0)
    return;
  TField* field = column->Field();
  if (!field || !column->CanModify(true))
    return;
  Variant value;
  AnsiString text;
  const Integer current = FDataLink->ActiveRecord();
  // Reading the other row means moving the link's active record for a moment. The second function
  // puts it back even if reading throws, so the grid is not left pointing at the wrong record.
  TryFinally(
      [&] {
        FDataLink->SetActiveRecord(current - 1);
        // For a lookup the key values are copied, because those are what UpdateDataValues has to
        // store; the text is taken along for display.
        value = HasLookupKeys(field) ? field->DataSet()->FieldValues(field->KeyFields())
                                     : field->Value();
        text = field->Text();
      },
      [&] { FDataLink->SetActiveRecord(current); });
  if (InplaceEditor())
    InplaceEditor()->SetSelLength(0);
  column->UpdateDataValues(text, value, false);
  ShowEditor();
  if (InplaceEditor() && InplaceEditor()->Visible())
    InplaceEditor()->SelectAll();
}
