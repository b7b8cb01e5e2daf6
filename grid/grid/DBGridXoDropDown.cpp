// The drop-downs of the data grid's in-place editor: the column's pick
// list and, for date fields, the month calendar.
#include "grid/editors/CalculatorXo.h"
#include "grid/editors/PopupMonthCalendarXo.h"
#include "grid/grid/DBGridXoInplaceEdit.h"
#include "platform/data/FieldTypes.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/WindowPos.h"

TWinControl* TDBGridInplaceEdit::DropDownControl() const {
  switch (FEditStyle) {
    case iesPickList:
      return FPickList;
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

bool TDBGridInplaceEdit::UsesCalculator() const {
  if (FEditStyle != iesDropDown && FEditStyle != iesAltDropDown)
    return false;
  const TColumnXo* column = Column();
  return column && dynamic_cast<const TNumericField*>(column->Field()) != nullptr;
}

bool TDBGridInplaceEdit::UsesListKeys() const {
  return FEditStyle == iesPickList || FEditStyle == iesCalendar || FEditStyle == iesAltCalendar ||
         UsesCalculator();
}

void TDBGridInplaceEdit::DropDown() {
  if (FListVisible)
    return;
  FTextAtDropDown = Text();
  if (FEditStyle == iesPickList)
    DropDownPickList();
  else if (FEditStyle == iesCalendar || FEditStyle == iesAltCalendar)
    DropDownCalendar();
  else if (UsesCalculator())
    DropDownCalculator();
  else
    return;
  FListVisible = true;
  Invalidate();
  const Integer first = GetFirstVisibleButton();
  if (first >= 0)
    ButtonControl(first)->SetAlwaysDown(true);
  FDroppedDown = true;
}

void TDBGridInplaceEdit::DropDownPickList() {
  TColumnXo* column = Column();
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
  const Integer count =
      keys->Count() > 0 ? std::min(keys->Count(), picks->Count()) : picks->Count();
  for (Integer i = 0; i < count; ++i)
    items->AddObject(picks->Strings(i), picks->Objects(i));
  const Integer itemHeight = list->GetTextHeight();
  list->SetItemHeight(itemHeight);
  const Integer rows = std::min<Integer>(count, std::max<Integer>(column->DropDownRows(), 1));
  list->SetHeight(rows * itemHeight + 4);
  const TField* field = column->Field();
  list->SetItemIndex(!field || field->IsNull() ? -1 : items->IndexOf(Text()));
  Integer widest = 0;
  for (Integer i = 0; i < count; ++i)
    widest = std::max(widest, list->Canvas()->TextWidth(items->Strings(i)));
  list->SetClientWidth(std::max(list->ClientWidth(), widest + 4));
  const TPoint p = CalcDropDownPositionForControl(
      this, list, BiDiMode() == bdRightToLeft ? TDropDownAlign::daRight : TDropDownAlign::daLeft);
  SetWindowPos(list->Handle(), HWND_TOPMOST, p.X, p.Y, 0, 0,
               SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  list->SetVisible(true);
  list->SizeGrip()->ShowGrip(column->DropDownSizing());
  list->SetUserResized(false);
}

void TDBGridInplaceEdit::DropDownCalendar() {
  if (!FCalendar) {
    FCalendar = new TPopupMonthCalendarXo(this);
    FCalendar->SetVisible(false);
    FCalendar->SetParentFont(false);
  }
  TDateTime date = Date();
  if (!Text().empty() && !TryStrToDateTime(Text(), date)) {
    const TField* field = Column()->Field();
    date = field && !field->IsNull() && field->AsDateTime() != 0 ? field->AsDateTime() : Date();
  }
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
  CloseUp(x >= 0 && y >= 0 && x < FPickList->ClientWidth() && y < FPickList->ClientHeight());
}

void TDBGridInplaceEdit::CloseUp(bool accept) {
  TWinControl* control = DropDownControl();
  if (control && control->HandleAllocated() && control->ContainsControl(FindControl(GetFocus())))
    SetFocus();
  if (!FListVisible)
    return;
  const Integer first = GetFirstVisibleButton();
  if (first >= 0)
    ButtonControl(first)->SetAlwaysDown(false);
  if (HWND capture = GetCapture())
    SendMessage(capture, WM_CANCELMODE, 0, 0);
  TColumnXo* column = Column();
  if (FPickList && control == FPickList && FPickList->UserResized() && column) {
    column->SetDropDownRows(FPickList->ClientHeight() / std::max(FPickList->ItemHeight(), 1));
    column->SetDropDownWidth(FPickList->Width());
  }
  if (control) {
    ShowWindow(control->Handle(), SW_HIDE);
    control->SetVisible(false);
  }
  FDroppedDown = false;
  FListVisible = false;
  Invalidate();
  if (accept && control == FPickList)
    AcceptPickList();
  else if (accept && FCalendar && control == FCalendar)
    AcceptCalendar();
  else if (accept && FCalculator && control == FCalculator)
    AcceptCalculator();
  else if (!accept && control == FPickList)
    SetText(FTextAtDropDown);
  // The editor keeps the keyboard while it shows, so that typing goes on.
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
  TDateTime time = 0;
  TDateTime current = 0;
  if (TryStrToDateTime(field->Text(), current))
    time = current - static_cast<double>(static_cast<long long>(current));
  const TDateTime date = static_cast<double>(static_cast<long long>(FCalendar->Date()));
  field->SetAsDateTime(date + time);
  SetText(field->Text());
  grid->SetEditText(grid->Col(), grid->Row(), Text());
  SelectAll();
}

bool TDBGridInplaceEdit::HandleDropDownKeys(Word& key, TShiftState shift) {
  const bool alt = shift.Contains(ssAlt);
  if ((key == VK_RETURN || key == VK_ESCAPE) && FListVisible && !alt &&
      DropDownControl() != FCalculator) {
    CloseUp(key == VK_RETURN);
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
  const bool navigation = ((key == VK_PRIOR || key == VK_NEXT || key == VK_UP || key == VK_DOWN) &&
                           !shift.Contains(ssShift)) ||
                          ((key == VK_HOME || key == VK_END) && shift.Contains(ssCtrl)) ||
                          ((key == VK_LEFT || key == VK_RIGHT) && FEditStyle != iesPickList);
  if (!navigation)
    return false;
  TWinControl* control = DropDownControl();
  if (control)
    control->Perform(WM_KEYDOWN, key, 0);
  if (control == FPickList && FPickList->ItemIndex() >= 0) {
    const AnsiString item = FPickList->Items()->Strings(FPickList->ItemIndex());
    if (item != Text())
      SetText(item);
    SelectAll();
  }
  return true;
}

bool TDBGridInplaceEdit::DoMouseWheel(TShiftState shift, Integer wheelDelta, TPoint mousePos) {
  if (!FListVisible)
    return TInplaceEdit::DoMouseWheel(shift, wheelDelta, mousePos);
  if (DropDownControl() == FPickList) {
    Word key = wheelDelta < 0 ? VK_DOWN : VK_UP;
    HandleDropDownKeys(key, {});
  }
  return true;
}

void TDBGridInplaceEdit::WndProc(TMessage& message) {
  if (message.Msg == WM_PASTE && PasteText())
    return;
  if (CalculatorKey(message))
    return;
  if (UsesListKeys()) {
    if (message.Msg == WM_KEYDOWN || message.Msg == WM_SYSKEYDOWN) {
      Word key = static_cast<Word>(message.WParam);
      TShiftState shift = KeyDataToShiftState(message.LParam);
      if (message.Msg == WM_SYSKEYDOWN)
        shift.Include(ssAlt);
      if (HandleDropDownKeys(key, shift))
        return;
    } else if (message.Msg == WM_CHAR) {
      const auto ch = static_cast<unsigned char>(message.WParam);
      if (FListVisible && (ch == '\r' || ch == 27))
        return;
      TColumnXo* column = Column();
      if (ch >= 32 && !FListVisible && column && column->AutoDropDown())
        DropDown();
    }
  }
  TInplaceEdit::WndProc(message);
}
