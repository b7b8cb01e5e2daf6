// Free routines shared by the data modules, frames, lists and cards:
// synthesised key presses, Variants turned into the display texts of the
// official book forms, SQL literals, clearing a new row's fields, and the
// wiring of actions, menus and toolbar buttons.
#pragma once

#include "platform/runtime/System.h"
#include "platform/runtime/Variants.h"
#include "platform/ui/ActnList.h"

class TDataSet;
class TPopupMenu;
class TToolButton;
class TWinControl;
class TControl;
class TCustomActionList;
class TCustomDBGridXo;
class TColumnXo;

// The hourglass cursor while the object lives; the default cursor after.
class THourGlass {
 public:
  THourGlass();
  ~THourGlass();
  THourGlass(const THourGlass&) = delete;
  THourGlass& operator=(const THourGlass&) = delete;
};

// --- Keyboard: posted to the control that has the focus.
void SendKeyDown(Word key);
void SendKeyUp(Word key);
void PressKey(Word key, Integer count = 1);

// --- Value conversions ("text of" a Variant: Null gives "").
Variant RoundVar(const Variant& value, Integer digits);
AnsiString VarToTrimStr(const Variant& value);
AnsiString DupeVarStr(const Variant& value, Integer count);
AnsiString PadLeftVar(const Variant& value, Integer width, char ch);
AnsiString PadRightVar(const Variant& value, Integer width, char ch);
// "dd.mm.yy" and "dd.mm.yyyy" (a Null gives the blank mask when asked);
// "yyyymmdd"; any other format gives "".
AnsiString FormatDateVar(const Variant& value, const AnsiString& format, bool blankMask);
// The document date and number as one text: the date, "," and the number
// padded on the left with blanks to width.
AnsiString DateNumberText(const Variant& date, const Variant& number, Integer width,
                          const AnsiString& format);
// Amounts with "-" as decimal separator and a single blank for zero.
AnsiString AmountText(const Variant& value, Integer decimals, const AnsiString& suffix);
// "#0.00 " with ","; zero gives "".
AnsiString AmountOrBlank(const Variant& value);
// "#0.00 " with "-"; zero gives " -     ".
AnsiString AmountOrDash(double x);
AnsiString MarkText(const Variant& value);
AnsiString DateInWords(const Variant& value);
AnsiString QuotedVar(const Variant& value);
AnsiString QuotedDate(const Variant& value, const AnsiString& format, bool blankMask);
AnsiString YearOfDate(const Variant& value);
AnsiString QuarterOfDate(const Variant& value);

// --- Datasets: text fields of a new row become "", numeric ones 0.
void ClearDataFields(TDataSet* dataSet);

// --- Actions, menus, toolbars. Tag 1 marks a locked action or label.
void SetupAction(TPopupMenu* menu, TShortCut shortCut, TAction* action, TNotifyEvent onExecute,
                 TToolButton* button, const AnsiString& caption);
void EnableActions(TCustomActionList* actionList, TWinControl* panel);
void DisableActions(TCustomActionList* actionList, TWinControl* panel);
void LockAction(TAction* action, TControl* label, TControl* control);
void PopupButtonMenu(const TPoint& origin, TToolButton* button);

// --- Grid columns in pages. A column's Tag is its page (0: always shown),
// the grid's Tag the page shown.
enum class TColumnAlign : Byte { Left = 0, Centre = 1, Right = 2 };

// Appends a read-only column bound to fieldName (none when empty) with a
// centred title; a width of 0 leaves the width free. Visible only on pages
// 0 and 1.
TColumnXo* AddGridColumn(TCustomDBGridXo* grid, Integer page, const AnsiString& fieldName,
                         Integer width, TColumnAlign align, const AnsiString& caption,
                         const AnsiString& displayFormat = "");
void PriorColumnPage(TCustomDBGridXo* grid);
void NextColumnPage(TCustomDBGridXo* grid);
