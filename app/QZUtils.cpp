/*
 * Turns Variants into display and SQL text, posts key messages, clears dataset fields, and wires
 * up actions, menus and paged grid columns. The date and amount conversions handle Null before
 * converting, and the amount functions share the process-wide decimal separator, leaving it at ","
 * when they return. The Tag property carries state between calls. On actions and labels a nonzero
 * Tag keeps them out of bulk switching, while on columns it is the page and on the grid the page
 * shown.
 */
#include "app/QZUtils.h"

#include "grid/grid/DBGridXo.h"

#include "db/dataset/TRMFields.h"
#include "platform/data/DataSet.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/MathUtils.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Messages.h"
#include "platform/ui/StdCtrls.h"

namespace {

// A synthesised key goes where a typed one would: to the focused control,
// else to the active form.
void PostKey(UINT message, Word key) {
  // The message is queued rather than sent, so the caller runs on before the key is handled.
  HWND target = GetFocus();
  if (!target && Screen->ActiveForm())
    target = Screen->ActiveForm()->Handle();
  // With neither a focused control nor an active form the key is dropped.
  if (target)
    PostMessage(target, message, key, 0);
}

bool IsShortDateFormat(const AnsiString& format) {
  return format == "dd.mm.yy" || format == "dd.mm.yyyy";
}

// Null and Empty count as zero, so the amount functions need no test of their own before
// formatting.
double VarToNumber(const Variant& value) {
  return VarIsNull(value) || VarIsEmpty(value) ? 0.0 : static_cast<double>(value);
}

// FormatFloat with the given decimal separator; the process-wide separator
// is "," afterwards, as the book's display texts leave it.
AnsiString FormatWithSeparator(const AnsiString& pattern, Extended value, char separator) {
  // The separator is set in a copy, so it reaches FormatFloat without the global settings ever
  // holding "-".
  TFormatSettings settings = FormatSettings;
  settings.DecimalSeparator = separator;
  AnsiString text = FormatFloat(pattern, value, settings);
  FormatSettings.DecimalSeparator = ',';
  return text;
}

Word MonthOfVar(const Variant& value) {
  return MonthOf(VarToDateTime(value));
}

// Only items with Tag 0 are switched, so whatever LockAction has tagged stays disabled when
// EnableActions runs later. On the panel only labels that are its direct children are touched.
// Either pointer may be null.
void SwitchActions(TCustomActionList* actionList, TWinControl* panel, bool enabled) {
  if (actionList)
    for (Integer i = 0; i < actionList->ActionCount(); ++i)
      if (auto* action = dynamic_cast<TCustomAction*>(actionList->Actions(i));
          action && action->Tag() == 0)
        action->SetEnabled(enabled);
  if (panel)
    for (Integer i = 0; i < panel->ControlCount(); ++i)
      if (auto* label = dynamic_cast<TLabel*>(panel->Controls(i)); label && label->Tag() == 0)
        label->SetEnabled(enabled);
}

}  // namespace

void SendKeyDown(Word key) {
  PostKey(WM_KEYDOWN, key);
}

void SendKeyUp(Word key) {
  PostKey(WM_KEYUP, key);
}

void PressKey(Word key, Integer count) {
  // Down and up alternate, so a count of 2 queues down, up, down, up; a count of zero or less
  // posts nothing.
  for (Integer i = 0; i < count; ++i) {
    SendKeyDown(key);
    SendKeyUp(key);
  }
}

Variant RoundVar(const Variant& value, Integer digits) {
  if (VarIsNull(value))
    return Variant(SmallInt(0));
  // SimpleRoundTo takes a power of ten, hence the minus: digits 2 becomes -2 and rounds 3.14159 to
  // 3.14.
  return Variant(SimpleRoundTo(static_cast<Extended>(value), -digits));
}

AnsiString VarToTrimStr(const Variant& value) {
  return Trim(VarToStr(value));
}

AnsiString DupeVarStr(const Variant& value, Integer count) {
  AnsiString text = VarToStr(value);
  AnsiString result;
  for (Integer i = 0; i < count; ++i)
    result += text;
  return result;
}

AnsiString PadLeftVar(const Variant& value, Integer width, char ch) {
  AnsiString text = VarToStr(value);
  // Text already at or over the width is returned whole, never cut. "42" with width 5 and "0"
  // lacks 3 characters and gives "00042".
  Integer missing = width - static_cast<Integer>(text.size());
  return missing > 0 ? AnsiString(missing, ch) + text : text;
}

AnsiString PadRightVar(const Variant& value, Integer width, char ch) {
  AnsiString text = VarToStr(value);
  Integer missing = width - static_cast<Integer>(text.size());
  return missing > 0 ? text + AnsiString(missing, ch) : text;
}

AnsiString FormatDateVar(const Variant& value, const AnsiString& format, bool blankMask) {
  // The format is tested before the value, so an unsupported one gives "" even for a Null with
  // blankMask set.
  if (!IsShortDateFormat(format) && format != "yyyymmdd")
    return "";
  if (VarIsNull(value) || VarIsEmpty(value))
    return blankMask && IsShortDateFormat(format) ? "    .   .    " : "";
  return FormatDateTime(format, VarToDateTime(value));
}

AnsiString DateNumberText(const Variant& date, const Variant& number, Integer width,
                          const AnsiString& format) {
  // Each mask ends in its own comma, so the padded number can follow it directly; the dated branch
  // below adds the comma itself.
  const char* blank;
  if (format == "dd.mm.yy")
    blank = "   .   .    ,";
  else if (format == "dd.mm.yyyy")
    blank = "    .   .       ,";
  else
    return "";
  AnsiString numberText =
      VarIsNumeric(number) ? FormatFloat("#", static_cast<Extended>(number)) : VarToStr(number);
  // With width 5, the number 57 and 5 March 2024 in "dd.mm.yy" give "05.03.24,   57".
  numberText = PadLeftVar(numberText, width, ' ');
  if (VarIsNull(date) || VarIsEmpty(date))
    return blank + numberText;
  return FormatDateTime(format, VarToDateTime(date)) + "," + numberText;
}

AnsiString AmountText(const Variant& value, Integer decimals, const AnsiString& suffix) {
  // The "." in the pattern only marks where the separator goes. Two decimals and a suffix of one
  // blank build "#0.00 ;-#0.00 ; ", so -3.5 comes out as "-3-50 ". The suffix becomes part of the
  // pattern, so a character with a meaning there, such as "0" or ";", would change the format.
  AnsiString fraction = decimals > 0 ? "." + AnsiString(decimals, '0') + suffix : suffix;
  return FormatWithSeparator("#0" + fraction + ";-#0" + fraction + "; ", VarToNumber(value), '-');
}

AnsiString AmountOrBlank(const Variant& value) {
  double number = VarToNumber(value);
  if (number == 0) {
    // This path returns without FormatWithSeparator, so it sets the separator itself to leave the
    // same state as the other one.
    FormatSettings.DecimalSeparator = ',';
    return "";
  }
  return FormatWithSeparator("#0.00 ", number, ',');
}

AnsiString AmountOrDash(double x) {
  // The sections serve positive, negative and zero values in that order: 12.5 gives "12-50 " and
  // -12.5 gives "-12-50 ".
  return FormatWithSeparator("#0.00 ;-#0.00 ; -     ", x, '-');
}

AnsiString MarkText(const Variant& value) {
  if (VarIsNull(value) || VarIsEmpty(value))
    return "";
  bool marked = false;
  try {
    // Only a value equal to 1 counts as marked; any other number takes the second text.
    marked = VarSameValue(value, Variant(1));
  } catch (const EVariantError&) {
    marked = false;  // a text that is no number is no mark
  }
  return marked ? "с меткой"_a : "без метки"_a;
}

AnsiString DateInWords(const Variant& value) {
  // The names are in the genitive, as they follow the day number: "05 марта 2024 г.".
  static const AnsiString kMonths[] = {"января"_a,   "февраля"_a, "марта"_a,  "апреля"_a,
                                       "мая"_a,      "июня"_a,    "июля"_a,   "августа"_a,
                                       "сентября"_a, "октября"_a, "ноября"_a, "декабря"_a};
  if (VarIsNull(value) || VarIsEmpty(value))
    return "";
  TDateTime date = VarToDateTime(value);
  Word year, month, day;
  DecodeDate(date, year, month, day);
  // DecodeDate counts months from 1 and the table from 0, so March (3) reads entry 2.
  return FormatDateTime("dd", date) + " " + kMonths[month - 1] + " " +
         FormatDateTime("yyyy", date) + " г."_a;
}

AnsiString QuotedVar(const Variant& value) {
  return "'" + VarToStr(value) + "'";
}

AnsiString QuotedDate(const Variant& value, const AnsiString& format, bool blankMask) {
  // A Null without the blank mask becomes a pair of quotes, an empty SQL string and not the
  // keyword NULL.
  return "'" + FormatDateVar(value, format, blankMask) + "'";
}

AnsiString YearOfDate(const Variant& value) {
  if (VarIsNull(value) || VarIsEmpty(value))
    return "";
  return IntToStr(YearOf(VarToDateTime(value)));
}

AnsiString QuarterOfDate(const Variant& value) {
  if (VarIsNull(value) || VarIsEmpty(value))
    return "";
  // Integer division groups the months by three: May gives (5 - 1) / 3 + 1 = 2, December 11 / 3 +
  // 1 = 4.
  return IntToStr((MonthOfVar(value) - 1) / 3 + 1);
}

void ClearDataFields(TDataSet* dataSet) {
  // The dataset must already be in an edit or insert state, since nothing here puts it there.
  // Fields of other types, such as dates, keep their value.
  for (Integer i = 0; i < dataSet->FieldCount(); ++i) {
    TField* field = dataSet->Fields()->Fields(i);
    // Calculated and lookup fields get their values from elsewhere, so only stored ones are reset.
    if (field->FieldKind() != fkData)
      continue;
    if (dynamic_cast<TTRMStringField*>(field))
      field->SetAsString("");
    else if (dynamic_cast<TTRMFloatField*>(field) || dynamic_cast<TTRMBCDField*>(field) ||
             dynamic_cast<TTRMSmallIntField*>(field) || dynamic_cast<TTRMIntegerField*>(field))
      field->SetAsInteger(0);
  }
}

void SetupAction(TPopupMenu* menu, TShortCut shortCut, TAction* action, TNotifyEvent onExecute,
                 TToolButton* button, const AnsiString& caption) {
  action->SetShortCut(shortCut);
  action->OnExecute = std::move(onExecute);
  action->SetCaption(caption);
  action->SetHint(caption);
  // The button and the menu item are linked to the action and follow its caption, shortcut and
  // enabled state, so switching the action later switches both.
  if (button)
    button->SetAction(action);
  if (menu) {
    // The menu owns the item and frees it.
    auto* item = new TMenuItem(menu);
    item->SetAction(action);
    menu->Items()->Add(item);
  }
}

void EnableActions(TCustomActionList* actionList, TWinControl* panel) {
  SwitchActions(actionList, panel, true);
}

void DisableActions(TCustomActionList* actionList, TWinControl* panel) {
  SwitchActions(actionList, panel, false);
}

void LockAction(TAction* action, TControl* label, TControl* control) {
  if (action) {
    action->SetEnabled(false);
    // The tag takes the action out of reach of EnableActions; no function here sets it back to 0.
    action->SetTag(1);
  }
  for (TControl* c : {label, control})
    if (c) {
      c->SetEnabled(false);
      c->SetTag(1);
    }
}

void PopupButtonMenu(const TPoint& origin, TToolButton* button) {
  button->SetDown(true);
  TryFinally(
      [&] {
        // Popup expects screen coordinates, so origin must be the screen position of the button's
        // parent. The menu opens at the button's lower left corner: origin (100, 50) with a button
        // at (20, 2) and height 22 gives (120, 74).
        if (TPopupMenu* menu = button->DropdownMenu())
          menu->Popup(origin.X + button->Left(), origin.Y + button->Top() + button->Height());
      },
      [&] { button->SetDown(false); });
}

// ---------------------------------------------------------------------------
// Grid columns in pages

TColumnXo* AddGridColumn(TCustomDBGridXo* grid, Integer page, const AnsiString& fieldName,
                         Integer width, TColumnAlign align, const AnsiString& caption,
                         const AnsiString& displayFormat) {
  TColumnXo* column = grid->Columns()->Add();
  column->SetTag(page);
  if (!fieldName.empty())
    column->SetFieldName(fieldName);
  column->Title()->SetCaption(caption);
  column->Title()->SetAlignment(taCenter);
  // Equal minimum and maximum widths pin the column, so the user cannot resize it.
  if (width > 0) {
    column->SetWidth(width);
    column->SetMinWidth(width);
    column->SetMaxWidth(width);
  }
  // Indexed by the value of TColumnAlign, so the order here must match that enum.
  static constexpr TAlignment alignments[] = {taLeftJustify, taCenter, taRightJustify};
  column->SetAlignment(alignments[static_cast<Byte>(align)]);
  column->SetDisplayFormat(displayFormat);
  column->SetReadOnly(true);
  // This matches a grid showing page 1; the grid's own Tag is not set here.
  column->SetVisible(page == 0 || page == 1);
  return column;
}

namespace {

// Gives 0 for a grid with no columns or only unpaged ones.
Integer HighestColumnPage(TCustomDBGridXo* grid) {
  Integer highest = 0;
  for (Integer i = 0; i < grid->Columns()->Count(); ++i)
    highest = std::max(highest, (*grid->Columns())[i]->Tag());
  return highest;
}

bool PageHasColumns(TCustomDBGridXo* grid, Integer page) {
  for (Integer i = 0; i < grid->Columns()->Count(); ++i)
    if ((*grid->Columns())[i]->Tag() == page)
      return true;
  return false;
}

// Steps the grid's page by step until a page with columns, showing exactly
// the paged columns of each page passed.
void StepColumnPage(TCustomDBGridXo* grid, Integer step) {
  grid->BeginLayout();
  TryFinally(
      [&] {
        // Page numbers may have gaps. With columns on pages 1, 2 and 4, a step forward from 2
        // passes 3, which is empty, and stops at 4. The bounds on Tag end the loop at page 1 or
        // the highest page.
        do {
          grid->SetTag(grid->Tag() + step);
          for (Integer i = 0; i < grid->Columns()->Count(); ++i) {
            TColumnXo* column = (*grid->Columns())[i];
            if (column->Tag() != 0)
              column->SetVisible(column->Tag() == grid->Tag());
          }
        } while (!PageHasColumns(grid, grid->Tag()) && grid->Tag() > 1 &&
                 grid->Tag() < HighestColumnPage(grid));
      },
      [&] { grid->EndLayout(); });
}

}  // namespace

void PriorColumnPage(TCustomDBGridXo* grid) {
  // From page 1 or below there is nothing to go back to, so the grid keeps its Tag.
  if (grid->Tag() >= 2)
    StepColumnPage(grid, -1);
}

void NextColumnPage(TCustomDBGridXo* grid) {
  if (grid->Tag() < HighestColumnPage(grid))
    StepColumnPage(grid, +1);
}

THourGlass::THourGlass() {
  Screen->SetCursor(crHourGlass);
}

THourGlass::~THourGlass() {
  Screen->SetCursor(crDefault);
}
