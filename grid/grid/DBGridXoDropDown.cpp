// The drop-downs of the data grid's in-place editor: the column's pick
// list, for date fields the month calendar, for numbers the calculator, and
// the column's recently used texts.
#include "grid/editors/CalculatorXo.h"
#include "grid/editors/PopupMonthCalendarXo.h"
#include "grid/grid/DBGridXoInplaceEdit.h"
#include "grid/grid/DBLookupGridsXo.h"
#include "platform/data/FieldTypes.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Mask.h"
#include "platform/ui/WindowPos.h"

// Opens, fills and closes the lists that belong to a grid cell's editor and writes the choice back
// to the grid. WndProc sends keys to the open list, DropDown prepares the control that fits
// FEditStyle, and CloseUp hides it and passes the choice to the matching Accept method.
// FListVisible marks this drop-down as open, while a non-null FMRUList marks the list of recent
// texts as open; opening the first closes the second. FSettingText keeps Change from treating a
// text written by an Accept method as typing. The column's methods at the end supply the lookup
// data and own the popup grid that the editor borrows.
TWinControl* TDBGridInplaceEdit::DropDownControl() const {
  switch (FEditStyle) {
    case iesPickList:
      return FPickList;
    case iesLookupList:
      return FDataList;
    case iesCalendar:
    case iesAltCalendar:
      return FCalendar;
    case iesDropDown:
    case iesAltDropDown:
      return UsesCalculator() ? FCalculator : nullptr;
    default:
      return nullptr;
  }
}

// The field's type decides: a numeric field turns the plain drop-down styles into a calculator.
// With another field in these styles DropDownControl answers null and DropDown returns without
// opening anything.
bool TDBGridInplaceEdit::UsesCalculator() const {
  if (FEditStyle != iesDropDown && FEditStyle != iesAltDropDown)
    return false;
  const TColumnXo* column = Column();
  return column && dynamic_cast<const TNumericField*>(column->Field()) != nullptr;
}

// Decides in WndProc whether key presses go through HandleDropDownKeys and whether typing may open
// the list of a column with AutoDropDown.
bool TDBGridInplaceEdit::UsesListKeys() const {
  return FEditStyle == iesPickList || FEditStyle == iesLookupList || FEditStyle == iesCalendar ||
         FEditStyle == iesAltCalendar || UsesCalculator();
}

void TDBGridInplaceEdit::DropDown() {
  if (FListVisible)
    return;
  // Navigating in the pick list or lookup list already writes the current item into the editor, so
  // CloseUp(false) needs this copy to restore the earlier text.
  FTextAtDropDown = Text();
  if (FEditStyle == iesPickList)
    DropDownPickList();
  else if (FEditStyle == iesLookupList) {
    // Without a list dataset nothing was shown, so the method leaves before it marks the drop-down
    // as open.
    if (!DropDownLookup())
      return;
  } else if (FEditStyle == iesCalendar || FEditStyle == iesAltCalendar)
    DropDownCalendar();
  else if (UsesCalculator())
    DropDownCalculator();
  else
    return;
  CloseUpMRU(false);
  FListVisible = true;
  Invalidate();
  // The first visible button stays pressed while the list is open; CloseUp finds it the same way
  // and releases it. A negative index means that no button is visible.
  const Integer first = GetFirstVisibleButton();
  if (first >= 0)
    ButtonControl(first)->SetAlwaysDown(true);
  FDroppedDown = true;
}

void TDBGridInplaceEdit::DropDownPickList() {
  TColumnXo* column = Column();
  // The list box is created at the first use and kept; its contents, font and size are set again
  // at each opening.
  if (!FPickList) {
    FPickList = new TPopupListboxXo(this);
    FPickList->SetVisible(false);
    FPickList->SetCtl3D(true);
    FPickList->OnMouseUp = [this](TObject*, TMouseButton button, TShiftState, Integer x,
                                  Integer y) { PickListMouseUp(button, x, y); };
  }
  TPopupListboxXo* list = FPickList;
  list->SetWidth(Width());
  list->SetColor(Color());
  list->Font()->Assign(Font());
  const TStrings* picks = column->PickList();
  const TStrings* keys = column->KeyList();
  TStrings* items = list->Items();
  items->Clear();
  // With a key list only picks that have a key are offered: 3 keys and 5 picks give 3 items.
  // Without keys all picks are shown.
  const Integer count =
      keys->Count() > 0 ? std::min(keys->Count(), picks->Count()) : picks->Count();
  for (Integer i = 0; i < count; ++i)
    items->AddObject(picks->Strings(i), picks->Objects(i));
  const Integer itemHeight = list->GetTextHeight();
  list->SetItemHeight(itemHeight);
  // At least one row is allowed even when DropDownRows is 0, but never more rows than items: 3
  // items with DropDownRows 7 give 3 rows, and 20 items with DropDownRows 0 give 1.
  const Integer rows = std::min<Integer>(count, std::max<Integer>(column->DropDownRows(), 1));
  list->SetHeight(rows * itemHeight + 4);
  const TField* field = column->Field();
  // A null field starts with nothing selected, so accepting at once leaves the value as it is,
  // because AcceptPickList ignores a negative index.
  list->SetItemIndex(!field || field->IsNull() ? -1 : items->IndexOf(Text()));
  Integer widest = 0;
  // The list starts as wide as the editor and only grows, until the widest item fits with 4 pixels
  // to spare.
  for (Integer i = 0; i < count; ++i)
    widest = std::max(widest, list->Canvas()->TextWidth(items->Strings(i)));
  list->SetClientWidth(std::max(list->ClientWidth(), widest + 4));
  const TPoint p = CalcDropDownPositionForControl(
      this, list, BiDiMode() == bdRightToLeft ? TDropDownAlign::daRight : TDropDownAlign::daLeft);
  // SWP_NOACTIVATE shows the list without activating its window, so typing continues in the
  // editor, and SWP_NOSIZE keeps the size set above. The two zeros are therefore ignored.
  SetWindowPos(list->Handle(), HWND_TOPMOST, p.X, p.Y, 0, 0,
               SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  list->SetVisible(true);
  list->SizeGrip()->ShowGrip(column->DropDownSizing());
  // Cleared after the sizing above, so that CloseUp stores a new row count and width in the column
  // only when the user has resized the list.
  list->SetUserResized(false);
}

void TDBGridInplaceEdit::DropDownCalendar() {
  if (!FCalendar) {
    FCalendar = new TPopupMonthCalendarXo(this);
    FCalendar->SetVisible(false);
    FCalendar->SetParentFont(false);
  }
  // The start date comes from the text if it can be read as a date, otherwise from a field value
  // that is neither null nor zero, otherwise today. An empty text goes straight to today.
  TDateTime date = Date();
  if (!Text().empty() && !TryStrToDateTime(Text(), date)) {
    const TField* field = Column()->Field();
    date = field && !field->IsNull() && field->AsDateTime() != 0 ? field->AsDateTime() : Date();
  }
  // The cast cuts off the time of day, the fraction of the date number: 45000.75 becomes 45000.
  FCalendar->SetDate(static_cast<double>(static_cast<long long>(date)));
  const TRect minimum = FCalendar->MinReqRect();
  FCalendar->SetBounds(0, 0, minimum.Width(), minimum.Height());
  const TPoint p = CalcDropDownPositionForControl(
      this, FCalendar,
      BiDiMode() == bdRightToLeft ? TDropDownAlign::daRight : TDropDownAlign::daLeft);
  SetWindowPos(FCalendar->Handle(), HWND_TOPMOST, p.X, p.Y, 0, 0,
               SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  FCalendar->SetVisible(true);
}

void TDBGridInplaceEdit::DropDownCalculator() {
  if (!FCalculator) {
    FCalculator = new TPopupCalculatorXo(this);
    FCalculator->SetVisible(false);
  }
  // The text may show thousand separators; the number is read without them.
  AnsiString digits;
  // For example, with a comma as thousand separator "1,234.5" is read as 1234.5. The character
  // \xA0 is the non-breaking space, which some locales put between the digit groups. A text that
  // is still no number starts the calculator at 0.
  for (char ch : Text())
    if (ch != FormatSettings.ThousandSeparator && ch != ' ' && ch != '\xA0')
      digits += ch;
  Extended value = 0;
  if (!digits.empty() && !TryStrToFloat(digits, value))
    value = 0;
  FCalculator->SetValue(Variant(static_cast<double>(value)));
  FCalculator->SetFlat(DBGrid()->Flat());
  const TPoint p = CalcDropDownPositionForControl(
      this, FCalculator,
      BiDiMode() == bdRightToLeft ? TDropDownAlign::daRight : TDropDownAlign::daLeft);
  SetWindowPos(FCalculator->Handle(), HWND_TOPMOST, p.X, p.Y, 0, 0,
               SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  FCalculator->SetVisible(true);
  SetSelLength(0);
}

// Takes over the calculator's value only if there is one and the grid allows editing; otherwise
// the editor's text stays. SetText changes the editor, and SetEditText then passes the same text
// to the grid's current cell.
void TDBGridInplaceEdit::AcceptCalculator() {
  TCustomDBGridXo* grid = DBGrid();
  const Variant value = FCalculator->GetValue();
  if (VarIsNull(value) || VarIsEmpty(value) || !grid->CanEditModifyData())
    return;
  SetText(FloatToStr(static_cast<double>(value)));
  grid->SetEditText(grid->Col(), grid->Row(), Text());
  SelectAll();
}

// While the calculator shows, the keys of its keypad, Enter and Esc go to
// it.
bool TDBGridInplaceEdit::CalculatorKey(TMessage& message) {
  if (!FListVisible || !FCalculator || DropDownControl() != FCalculator)
    return false;
  const auto code = static_cast<unsigned>(message.WParam);
  // WM_CHAR brings the printable characters (32 to 126), Backspace (8), Enter (13) and Esc (27).
  // Enter, Esc and Backspace are also taken as WM_KEYDOWN, so the editor and HandleDropDownKeys do
  // not act on them first.
  const bool toCalculator =
      (message.Msg == WM_CHAR &&
       ((code >= 32 && code <= 126) || code == 8 || code == 13 || code == 27)) ||
      (message.Msg == WM_KEYDOWN && (code == VK_RETURN || code == VK_ESCAPE || code == VK_BACK));
  if (!toCalculator)
    return false;
  FCalculator->Perform(message.Msg, message.WParam, message.LParam);
  return true;
}

void TDBGridInplaceEdit::PickListMouseUp(TMouseButton button, Integer x, Integer y) {
  if (button != mbLeft || !FListVisible)
    return;
  // Releasing the button inside the client area accepts the item; releasing it outside closes the
  // list without a choice.
  CloseUp(x >= 0 && y >= 0 && x < FPickList->ClientWidth() && y < FPickList->ClientHeight());
}

// Hides the open drop-down and then accepts or rejects its choice. The order matters: results are
// read from the control before it is hidden, the open flags are cleared before the Accept methods
// run, and the focus is handled last. When nothing is open it can only take the focus back from
// the drop-down control.
void TDBGridInplaceEdit::CloseUp(bool accept) {
  TWinControl* control = DropDownControl();
  if (control && control->HandleAllocated() && control->ContainsControl(FindControl(GetFocus())))
    SetFocus();
  if (!FListVisible)
    return;
  const Integer first = GetFirstVisibleButton();
  if (first >= 0)
    ButtonControl(first)->SetAlwaysDown(false);
  // If a window of this thread still holds the mouse capture, for example because a key closes the
  // list during a drag, WM_CANCELMODE makes it end that mode before the list disappears.
  if (HWND capture = GetCapture())
    SendMessage(capture, WM_CANCELMODE, 0, 0);
  TColumnXo* column = Column();
  if (FPickList && control == FPickList && FPickList->UserResized() && column) {
    // The new height is stored as whole rows: a client height of 84 with items of 16 gives 5. The
    // max avoids a division by zero.
    column->SetDropDownRows(FPickList->ClientHeight() / std::max(FPickList->ItemHeight(), 1));
    column->SetDropDownWidth(FPickList->Width());
  }
  Variant lookupKey;
  AnsiString lookupText;
  // Key and text are copied here because the list is hidden and its data source loses the dataset
  // just below, while AcceptLookup runs only afterwards.
  if (FDataList && control == FDataList) {
    lookupKey = FDataList->KeyValue();
    lookupText = FDataList->DisplayText();
    if (FDataList->Resized() && column) {
      column->SetDropDownRows(FDataList->Rows());
      column->SetDropDownWidth(FDataList->Width());
    }
    if (FSpecRowChanged && column)
      column->DropDownSpecRow()->SetCellsText(FDataList->SpecRow()->CellsText());
    FDataList->OnSpecRowChanged = nullptr;
    FDataList->HideDropDown();
    FListSource->SetDataSet(nullptr);
  } else if (control) {
    ShowWindow(control->Handle(), SW_HIDE);
    control->SetVisible(false);
  }
  FDroppedDown = false;
  FListVisible = false;
  Invalidate();
  TFlagSetter setting(FSettingText);
  // At most one branch runs. Rejecting restores the text only for the pick list and the lookup
  // list, since the calendar and the calculator do not touch the editor before they are accepted.
  if (accept && FDataList && control == FDataList)
    AcceptLookup(lookupKey, lookupText);
  else if (accept && control == FPickList)
    AcceptPickList();
  else if (accept && FCalendar && control == FCalendar)
    AcceptCalendar();
  else if (accept && FCalculator && control == FCalculator)
    AcceptCalculator();
  else if (!accept && (control == FPickList || (FDataList && control == FDataList)))
    SetText(FTextAtDropDown);
  // The editor keeps the keyboard while it shows, so that typing goes on.
  if (FClosingOnFocusLoss)
    return;
  if (IsVisible())
    SetFocus();
  else if (Parent() && Parent()->CanFocus())
    Parent()->SetFocus();
}

void TDBGridInplaceEdit::AcceptPickList() {
  const Integer index = FPickList->ItemIndex();
  if (index < 0 || !DBGrid()->CanEditModifyData())
    return;
  SetText(FPickList->Items()->Strings(index));
  DBGrid()->SetEditText(DBGrid()->Col(), DBGrid()->Row(), Text());
}

// The calendar gives the date; a date-time field keeps its time of day.
void TDBGridInplaceEdit::AcceptCalendar() {
  TCustomDBGridXo* grid = DBGrid();
  TColumnXo* column = Column();
  TField* field = column ? column->Field() : nullptr;
  if (!field || !grid->CanEditModifyData())
    return;
  // The time of day is the fraction of the field's present value: 45000.75 gives 0.75, and
  // choosing day 45010 writes 45010.75. A field text that cannot be read as a date leaves the time
  // at 0, which is midnight.
  TDateTime time = 0;
  TDateTime current = 0;
  if (TryStrToDateTime(field->Text(), current))
    time = current - static_cast<double>(static_cast<long long>(current));
  const TDateTime date = static_cast<double>(static_cast<long long>(FCalendar->Date()));
  // The column gets the date as text and the full value with its time; the editor then shows the
  // text that the field makes of it.
  column->UpdateDataValues(FormatDateTime(FormatSettings.ShortDateFormat, date),
                           Variant(static_cast<double>(date + time)), false);
  SetText(field->Text());
  grid->SetEditText(grid->Col(), grid->Row(), Text());
  SelectAll();
}

// Answers true when the key is used up, so that WndProc does not pass it on. In turn it handles
// Enter and Esc on an open list, Ctrl+Enter to open, Alt+Up and Alt+Down to open or accept, and
// finally navigation inside the open list. Enter and Esc of the calculator are left out here
// because CalculatorKey deals with them.
bool TDBGridInplaceEdit::HandleDropDownKeys(Word& key, TShiftState shift) {
  const bool alt = shift.Contains(ssAlt);
  if ((key == VK_RETURN || key == VK_ESCAPE) && FListVisible && !alt &&
      DropDownControl() != FCalculator) {
    // A text let in by the not-in-list handler stays: the list chooses
    // nothing.
    AnsiString found;
    Variant listKey;
    const bool keepText = key == VK_RETURN && FEditStyle == iesLookupList && Column() &&
                          Column()->OnNotInList &&
                          !Column()->FindListText(Text(), false, found, listKey);
    CloseUp(key == VK_RETURN && !keepText);
    return true;
  }
  if (key == VK_RETURN && shift.Contains(ssCtrl) && !FListVisible) {
    DropDown();
    return true;
  }
  if ((key == VK_UP || key == VK_DOWN) && alt) {
    if (FListVisible)
      CloseUp(true);
    else
      DropDown();
    return true;
  }
  if (!FListVisible)
    return false;
  // Shift with the arrows or paging keys stays with the editor, and so do Home and End without
  // Ctrl, so that text can still be selected and the caret moved. Left and Right go to the
  // drop-down only for the calendar, where they change the day.
  const bool navigation = ((key == VK_PRIOR || key == VK_NEXT || key == VK_UP || key == VK_DOWN) &&
                           !shift.Contains(ssShift)) ||
                          ((key == VK_HOME || key == VK_END) && shift.Contains(ssCtrl)) ||
                          ((key == VK_LEFT || key == VK_RIGHT) &&
                           (FEditStyle == iesCalendar || FEditStyle == iesAltCalendar));
  if (!navigation)
    return false;
  TWinControl* control = DropDownControl();
  // The list moves first; the text of its new current item is then copied into the editor. This is
  // only a preview, since the grid gets its text when CloseUp accepts.
  if (control)
    control->Perform(WM_KEYDOWN, key, 0);
  if (FDataList && control == FDataList) {
    TFlagSetter setting(FSettingText);
    SetText(FDataList->DisplayText());
    SelectAll();
  } else if (control == FPickList && FPickList->ItemIndex() >= 0) {
    const AnsiString item = FPickList->Items()->Strings(FPickList->ItemIndex());
    if (item != Text())
      SetText(item);
    SelectAll();
  }
  return true;
}

// An open drop-down uses up the wheel, so the inherited handling does not run. Only the pick list
// moves, by one item for each message however large wheelDelta is; a negative delta moves down.
bool TDBGridInplaceEdit::DoMouseWheel(TShiftState shift, Integer wheelDelta, TPoint mousePos) {
  if (!FListVisible)
    return TInplaceEdit::DoMouseWheel(shift, wheelDelta, mousePos);
  if (DropDownControl() == FPickList) {
    Word key = wheelDelta < 0 ? VK_DOWN : VK_UP;
    HandleDropDownKeys(key, {});
  }
  return true;
}

// Closes without accepting when the focus goes to anything but the drop-down or a control inside
// it. FClosingOnFocusLoss tells CloseUp not to fetch the focus back.
void TDBGridInplaceEdit::CloseUpOnFocusLoss(HWND next) {
  if (!FListVisible)
    return;
  const TWinControl* control = DropDownControl();
  const TControl* target = FindControl(next);
  if (control && target && control->ContainsControl(target))
    return;
  TFlagSetter closing(FClosingOnFocusLoss);
  CloseUp(false);
}

// The order sets the priority: the open list of recent texts sees a message first, then paste and
// cut, then the calculator, then the other drop-downs, and last the inherited editor. A handler
// that uses a message up ends the chain.
void TDBGridInplaceEdit::WndProc(TMessage& message) {
  if (message.Msg == WM_KILLFOCUS)
    CloseUpOnFocusLoss(reinterpret_cast<HWND>(message.WParam));
  if (MRUListKey(message))
    return;
  if (message.Msg == WM_PASTE && PasteText())
    return;
  if (message.Msg == WM_CUT && CutText())
    return;
  if (CalculatorKey(message))
    return;
  if (UsesListKeys()) {
    if (message.Msg == WM_KEYDOWN || message.Msg == WM_SYSKEYDOWN) {
      Word key = static_cast<Word>(message.WParam);
      TShiftState shift = KeyDataToShiftState(message.LParam);
      // Alt combinations arrive as WM_SYSKEYDOWN, and HandleDropDownKeys recognises Alt+Up and
      // Alt+Down only by ssAlt.
      if (message.Msg == WM_SYSKEYDOWN)
        shift.Include(ssAlt);
      if (HandleDropDownKeys(key, shift))
        return;
    } else if (message.Msg == WM_CHAR) {
      const auto ch = static_cast<unsigned char>(message.WParam);
      if (FListVisible && (ch == '\r' || ch == 27))
        return;
      TColumnXo* column = Column();
      // The list opens before the inherited handler inserts the character, so FTextAtDropDown
      // holds the text from before this key and Esc can restore it.
      if (ch >= 32 && !FListVisible && column && column->AutoDropDown())
        DropDown();
    }
  }
  TInplaceEdit::WndProc(message);
}

// ---------------------------------------------------------------------------
// The list of recently used texts

TMRUListXo* TDBGridInplaceEdit::ActiveMRUList() const {
  TColumnXo* column = Column();
  return column && column->MRUList()->Active() ? column->MRUList() : nullptr;
}

// The empty text is the edit mask over nothing; a text that shrinks to it
// closes the list, any other typed text opens or refreshes it.
void TDBGridInplaceEdit::Change() {
  TInplaceEdit::Change();
  if (FSettingText)
    return;
  const AnsiString empty = EditMask().empty() ? AnsiString() : FormatMaskText(EditMask(), "");
  if (FMRUList && Text() == empty) {
    CloseUpMRU(false);
    return;
  }
  if (ActiveMRUList() && Visible() && !FListVisible && Text() != empty)
    DropDownMRU();
}

TMRUListboxXo* TDBGridInplaceEdit::CreateMRUListbox() {
  auto* list = new TMRUListboxXo(this);
  list->SetVisible(false);
  list->SetParentCtl3D(false);
  list->SetCtl3D(false);
  // Sorting applies to the display, so an item's index here need not match its place in the
  // column's own list; CloseUpMRU therefore takes the item's text and not its index.
  list->SetSorted(true);
  list->OnMouseUp = [this](TObject*, TMouseButton button, TShiftState, Integer x, Integer y) {
    MRUListMouseUp(button, x, y);
  };
  return list;
}

TMRUListboxXo* TDBGridInplaceEdit::GetMRUListbox() {
  if (!FMRUListbox)
    FMRUListbox = CreateMRUListbox();
  return FMRUListbox;
}

// Accepts a remembered text that begins with the typed one: "ab" accepts "Abel" unless the list is
// case sensitive. An empty text accepts everything, and a remembered text shorter than the typed
// one fails. OnFilterItem runs last and can overrule the result.
void TDBGridInplaceEdit::FilterMRUItem(const AnsiString& text, bool& accept) {
  TMRUListXo* list = Column() ? Column()->MRUList() : nullptr;
  if (!list)
    return;
  const AnsiString typed = Text();
  const AnsiString head = text.substr(0, typed.size());
  accept =
      list->CaseSensitive() ? AnsiCompareStr(head, typed) == 0 : AnsiCompareText(head, typed) == 0;
  if (list->OnFilterItem)
    list->OnFilterItem(Column(), accept);
}

// Serves both opening and refreshing. While FMRUList is set, the visible list is only filled
// again, resized and moved, and it closes when no item is left. Otherwise it is set up fully, and
// FMRUList is set only once the list shows, so an empty result leaves it closed.
void TDBGridInplaceEdit::DropDownMRU() {
  TMRUListXo* mru = FMRUList ? FMRUList : ActiveMRUList();
  if (!mru)
    return;
  TMRUListboxXo* list = GetMRUListbox();
  // A key already waiting stops the filling; the list shows what was found.
  mru->FilterItems(list->Items(), Text());
  list->LayoutScrollBar();
  TRect text;
  GetEditRect(text);
  const TPoint topLeft = ClientToScreen(Point(text.Left, text.Top));
  const TRect host =
      Rect(topLeft.X, topLeft.Y, topLeft.X + text.Width(), topLeft.Y + text.Height());
  list->SetHeightForRows(std::min(list->Count(), mru->Rows()));
  if (FMRUList) {
    if (list->Count() == 0) {
      CloseUpMRU(false);
      return;
    }
    const TPoint p = CalcDropDownPosition(host, list, daLeft);
    SetWindowPos(list->Handle(), HWND_TOPMOST, p.X, p.Y, 0, 0,
                 SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    return;
  }
  if (list->Count() == 0)
    return;
  list->SetColor(Color());
  list->Font()->Assign(Font());
  list->SetItemHeight(list->GetTextHeight());
  // The height is computed again because the font and item height set just above change the size
  // of a row.
  list->SetHeightForRows(std::min(list->Count(), mru->Rows()));
  // Nothing is chosen at first, so Enter right after opening closes the list and keeps the typed
  // text.
  list->SetItemIndex(-1);
  list->SetWidth(std::max(mru->ListBoxWidth(), host.Width()));
  const TPoint p = CalcDropDownPosition(host, list, daLeft);
  SetWindowPos(list->Handle(), HWND_TOPMOST, p.X, p.Y, 0, 0,
               SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  list->SetVisible(true);
  list->SizeGrip()->ShowGrip(true);
  list->SetUserResized(false);
  list->SizeGrip()->OnParentResized = [this](TObject*) { MRUListboxResized(); };
  FMRUList = mru;
  mru->SetDroppedDown(true);
}

void TDBGridInplaceEdit::MRUListboxResized() {
  if (!FMRUList)
    return;
  // The size the user drags to is kept in the column's list object, where DropDownMRU reads it at
  // the next opening.
  FMRUList->SetRows(FMRUListbox->RowCount());
  FMRUList->SetListBoxWidth(FMRUListbox->Width());
}

void TDBGridInplaceEdit::MRUListMouseUp(TMouseButton button, Integer x, Integer y) {
  if (button == mbLeft && FMRUList)
    CloseUpMRU(x >= 0 && y >= 0 && x < FMRUListbox->ClientWidth() &&
               y < FMRUListbox->ClientHeight());
}

// Closes the list of recent texts and, with accept, writes the selected text to the editor and the
// grid. It does nothing when the list is closed, so callers need not check first.
void TDBGridInplaceEdit::CloseUpMRU(bool accept) {
  if (!FMRUList)
    return;
  if (HWND capture = GetCapture())
    SendMessage(capture, WM_CANCELMODE, 0, 0);
  // Must be read before the window is hidden, because Windows does not leave the focus on a hidden
  // window. HandleAllocated keeps the question from creating a window handle.
  const bool listFocused =
      FMRUListbox->HandleAllocated() && FMRUListbox->ContainsControl(FindControl(GetFocus()));
  if (FMRUListbox->HandleAllocated())
    ShowWindow(FMRUListbox->Handle(), SW_HIDE);
  FMRUListbox->SetVisible(false);
  if (listFocused)
    SetFocus();
  FMRUList->SetDroppedDown(false);
  FMRUList = nullptr;
  const Integer index = FMRUListbox->ItemIndex();
  TCustomDBGridXo* grid = DBGrid();
  if (!accept || index < 0 || ReadOnly() || !grid->CanEditModifyData())
    return;
  {
    // Without the flag, Change would take the chosen text for typing and open the list again at
    // once.
    TFlagSetter setting(FSettingText);
    SetText(FMRUListbox->Items()->Strings(index));
  }
  grid->SetEditText(grid->Col(), grid->Row(), Text());
  if (Focused())
    SelectAll();
}

// While the list is open, paging and the arrows go to it; Enter takes the
// chosen text, Esc closes it; losing the focus to anything but the list
// closes it too.
bool TDBGridInplaceEdit::MRUListKey(TMessage& message) {
  if (!FMRUList)
    return false;
  const auto code = static_cast<Word>(message.WParam);
  if (message.Msg == WM_KILLFOCUS) {
    TControl* next = FindControl(reinterpret_cast<HWND>(message.WParam));
    if (!next || !FMRUListbox->ContainsControl(next))
      CloseUpMRU(false);
    // The focus message is only observed here; the inherited handler must still receive it.
    return false;
  }
  if (message.Msg == WM_KEYDOWN) {
    const TShiftState shift = KeyDataToShiftState(message.LParam);
    const bool paging = (code == VK_PRIOR || code == VK_NEXT || code == VK_UP || code == VK_DOWN) &&
                        !shift.Contains(ssAlt);
    const bool edges = (code == VK_HOME || code == VK_END) && shift.Contains(ssCtrl) &&
                       (UsesListKeys() || FEditStyle == iesLookupList);
    if (paging || edges) {
      FMRUListbox->Perform(WM_KEYDOWN, code, 0);
      return true;
    }
    // Enter and Esc are swallowed as key presses but act only on the WM_CHAR that follows. Closing
    // the list here would let that character reach the editor.
    return code == VK_RETURN || code == VK_ESCAPE;
  }
  if (message.Msg == WM_CHAR && (code == '\r' || code == 27)) {
    CloseUpMRU(code == '\r');
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// The lookup list

bool TDBGridInplaceEdit::DropDownLookup() {
  TColumnXo* column = Column();
  TDataSet* listData = column ? column->ListDataSet() : nullptr;
  if (!listData)
    return false;
  TPopupDataGridXo* list = column->DataList();
  // The popup grid belongs to the column and the editor only keeps a pointer to it. The free
  // notification lets Notification clear this pointer when the grid is destroyed, and changing to
  // another column's grid gives up the old registration.
  if (list != FDataList) {
    if (FDataList)
      FDataList->RemoveFreeNotification(this);
    FDataList = list;
    list->FreeNotification(this);
  }
  if (!FListSource)
    FListSource = new TDataSource(this);
  FListSource->SetDataSet(listData);
  Integer rows = column->DropDownRows();
  // A short list needs no empty rows: 3 records with DropDownRows 7 give 3. When the dataset is
  // empty or not sequenced, the column's setting is kept.
  if (listData->IsSequenced() && listData->RecordCount() > 0 && listData->RecordCount() < rows)
    rows = listData->RecordCount();
  TLookupDropDownRequestXo request;
  request.Host = this;
  request.Align = BiDiMode() == bdRightToLeft ? daRight : daLeft;
  request.SpecRow = column->DropDownSpecRow();
  request.Color = Color();
  request.Font = Font();
  request.ShowTitles = column->DropDownShowTitles();
  request.Rows = rows;
  request.Width = column->DropDownWidth();
  request.Sizable = column->DropDownSizing();
  request.KeyField = column->Field()->LookupKeyFields();
  request.ListField = column->LookupDisplayFields();
  request.ListSource = FListSource;
  request.UseMultiTitle = column->DropDownBox()->UseMultiTitle;
  request.AutoFitColWidths = column->DropDownBox()->AutoFitColWidths;
  request.KeyValue = DBGrid()->FEditKeyValue;
  list->ShowDropDown(request);
  FSpecRowChanged = false;
  // Connected only after ShowDropDown, so that changes made while the list is being set up do not
  // count. CloseUp copies the special row's texts to the column only if FSpecRowChanged is set,
  // and disconnects the handler.
  list->OnSpecRowChanged = [this](TObject*) { LookupSpecRowChanged(); };
  list->SetCloseUpByMouse([this](bool accept) { LookupGridCloseUp(accept); });
  return true;
}

void TDBGridInplaceEdit::LookupGridCloseUp(bool accept) {
  CloseUp(accept);
}

void TDBGridInplaceEdit::LookupSpecRowChanged() {
  FSpecRowChanged = true;
}

// Stores key and text together, so that the grid holds the key belonging to the text shown.
// Nothing changes unless the lookup's key fields, the grid and the column all allow editing.
void TDBGridInplaceEdit::AcceptLookup(const Variant& key, const AnsiString& text) {
  TCustomDBGridXo* grid = DBGrid();
  TColumnXo* column = Column();
  TField* field = column ? column->Field() : nullptr;
  if (!LookupKeyFieldsCanModify(field) || !grid->CanEditModifyData() || !column->CanModify(true))
    return;
  grid->FEditKeyValue = key;
  grid->SetEditText(grid->Col(), grid->Row(), text);
  SetText(text);
  SelectAll();
}

// The special row's shortcut (Alt+Del unless set otherwise) writes the
// special row's value, with the list open or not.
bool TDBGridInplaceEdit::SpecRowKey(Word& key, TShiftState shift) {
  TColumnXo* column = Column();
  if (FEditStyle != iesLookupList || !column)
    return false;
  TShiftState keys;
  // Shift states can also carry mouse buttons; only Shift, Ctrl and Alt are kept, so that these do
  // not spoil the comparison with the shortcut.
  for (TShiftStateItem item : {ssShift, ssCtrl, ssAlt})
    if (shift.Contains(item))
      keys.Include(item);
  TSpecRowXo* row = column->DropDownSpecRow();
  if (!row->Visible() || row->ShortCut() != ShortCut(key, keys))
    return false;
  // The key counts as used even if the value may not be changed, so the shortcut never reaches the
  // editor as an ordinary key.
  key = 0;
  TCustomDBGridXo* grid = DBGrid();
  if (!column->CanModify(false) || !column->CanModify(true) || !grid->CanEditModifyData())
    return true;
  const AnsiString text = row->GetCellText(0);
  {
    TFlagSetter setting(FSettingText);
    SetText(text);
  }
  grid->SetEditText(grid->Col(), grid->Row(), text);
  grid->FEditKeyValue = row->Value();
  // An open list must follow, because CloseUp(true) reads the key from it and would otherwise
  // write back the old one.
  if (FListVisible && FDataList && DropDownControl() == FDataList)
    FDataList->SetKeyValue(row->Value());
  SelectAll();
  return true;
}

void TDBGridInplaceEdit::Notification(TComponent* component, TOperation operation) {
  TInplaceEdit::Notification(component, operation);
  if (operation == TOperation::opRemove && component == FDataList) {
    // The list is being destroyed, so the pointer goes first. The flags are reset directly, since
    // DropDown returns at once while FListVisible is set.
    FDataList = nullptr;
    if (FListVisible && (FEditStyle == iesLookupList)) {
      FListVisible = false;
      FDroppedDown = false;
    }
  }
}

// ---------------------------------------------------------------------------
// The column's lookup drop-down

TDataSet* TColumnXo::ListDataSet() const {
  if (TDataSource* source = FDropDownBox->ListSource(); source && source->DataSet())
    return source->DataSet();
  const TField* field = Field();
  return field && field->Lookup() ? field->LookupDataSet() : nullptr;
}

// Searches the list without regard to case, for the whole text or, with partial, for its
// beginning. Locate moves the list dataset to the record found, and text and key are read from
// there. On failure found and key keep their values.
bool TColumnXo::FindListText(const AnsiString& text, bool partial, AnsiString& found,
                             Variant& key) const {
  const TField* field = Field();
  TDataSet* list = ListDataSet();
  if (!field || !list || !list->Active())
    return false;
  TLocateOptions options{loCaseInsensitive};
  if (partial)
    options.Include(loPartialKey);
  if (!list->Locate(field->LookupResultField(), Variant(text), options))
    return false;
  found = list->FieldByName(field->LookupResultField())->Text();
  key = list->FieldValues(field->LookupKeyFields());
  return true;
}

// The grid hears when the box's list source goes, and forgets it then.
void TColumnXo::ListSourceChanged(TDataSource* source) {
  if (TCustomDBGridXo* grid = Grid(); grid && source)
    source->FreeNotification(grid);
}

ILookupDropDownXo* TColumnXo::GetLookupGrid() {
  return DataList();
}

// The options alone make no grid: a column without one has the default.
TDBLookupGridXoOptions TColumnXo::GetLookupOptions() {
  return FDataList ? FDataList->LookupOptions() : TDBLookupGridXoOptions{dlgColLinesXo};
}

void TColumnXo::SetLookupOptions(TDBLookupGridXoOptions value) {
  // Without a popup grid, setting the default options changes nothing and creates no grid; any
  // other value creates it.
  if (FDataList || value != GetLookupOptions())
    DataList()->SetLookupOptions(value);
}

// Creates the popup grid at the first request, even from a const method, and keeps it for the
// column's lifetime. It has no component owner, because the unique_ptr destroys it.
TPopupDataGridXo* TColumnXo::DataList() const {
  if (!FDataList) {
    FDataList = std::make_unique<TPopupDataGridXo>(nullptr);
    FDataList->SetName("DataList");
    FDataList->SetVisible(false);
    FDataList->SetCtl3D(true);
  }
  return FDataList.get();
}

// This event and the four below live in the popup grid itself, so even reading one creates the
// grid.
TCheckTitleXoBtnEvent& TColumnXo::OnDropDownBoxCheckButton() {
  return DataList()->OnCheckButton;
}

TDrawColumnXoCellEvent& TColumnXo::OnDropDownBoxDrawColumnCell() {
  return DataList()->OnDrawColumnCell;
}

TGetCellXoParamsEvent& TColumnXo::OnDropDownBoxGetCellParams() {
  return DataList()->OnGetCellParams;
}

TNotifyEvent& TColumnXo::OnDropDownBoxSortMarkingChanged() {
  return DataList()->OnSortMarkingChanged;
}

TTitleXoClickEvent& TColumnXo::OnDropDownBoxTitleBtnClick() {
  return DataList()->OnTitleBtnClick;
}

void TColumnXo::DropDownSpecRowChanged() {
  if (TCustomDBGridXo* grid = Grid())
    grid->Invalidate();
}

// The special row stands for its Value, and with ShowIfNotInKeyList for
// every key the lookup does not find (no open list, or no key).
bool TColumnXo::ShowsSpecRow(const TField* field) const {
  // The current record's key is compared first, so a match with the special row's Value counts
  // whatever ShowIfNotInKeyList says. The field must not be null and must belong to a dataset.
  TDataSet* dataSet = field->DataSet();
  if (VariantsEqual(dataSet->FieldValues(field->KeyFields()), FDropDownSpecRow->Value()))
    return true;
  const TDataSet* list = field->LookupDataSet();
  const bool found = list && list->Active() && !field->IsNull();
  return FDropDownSpecRow->ShowIfNotInKeyList() && !found;
}
