// What the ledger's list forms and section frames share: the selected rows
// of their grid, and the make-up around the grid (tool bars, the key legend
// strip, the pop-up menu and the action list) with the routines that set up
// an action, a legend label, and switch them off while a card is shown.
#pragma once

#include <functional>

#include "app/QZPrms.h"
#include "app/QZUtils.h"
#include "grid/grid/DBGridXo.h"
#include "grid/grid/DBGridXoSelection.h"
#include "platform/ui/ActnList.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

// The main window's work date (today without a main window).
TDateTime CurrentWorkDate();

// The grid and its surroundings, built on a form or a frame.
struct TLedgerGridParts {
  TPanel* p1 = nullptr;
  TToolBar* tb1 = nullptr;
  TToolBar* tb2 = nullptr;
  TDBGridXo* g = nullptr;
  TPanel* p2 = nullptr;
  TPopupMenu* pmGrid = nullptr;
  TActionList* alGrid = nullptr;
  // The grid's own selected rows; owned by the grid.
  TBookmarkListXo* Selected = nullptr;
};

// Builds the parts on host (their owner and parent).
void BuildLedgerGrid(TWinControl* host, TLedgerGridParts& parts);

// A list window's look (sizeable, system menu only, Verdana 8 in the
// Russian charset) and its grid, which double clicks pass to onDblClick.
void BuildLedgerList(TForm* form, TLedgerGridParts& parts, TNotifyEvent onDblClick);

// Sets up action with its key, caption (also the hint), an optional tool
// button on toolBar with imageIndex, and a menu item in menu unless menu
// is nullptr.
TAction* AddGridAction(TLedgerGridParts& parts, TShortCut shortCut, const AnsiString& caption,
                       TToolBar* toolBar, Integer imageIndex, TPopupMenu* menu,
                       TNotifyEvent onExecute);

// A key legend label on the strip, placed after the previous ones (or,
// with right set, right-aligned after those).
TLabel* AddLegend(TLedgerGridParts& parts, const AnsiString& text, bool right = false);

// Runs body with the grid actions and legend switched off, and switches
// them on again whatever happens.
void WithActionsOff(TLedgerGridParts& parts, const std::function<void()>& body);

// Deletes the current row after "Удалить" (one row) or every selected
// row after "Удалить \"выделенные\"" (two or more), asked near the grid
// with the focus on No. One refused row shows "Запрет"; refused rows of a
// selection stay without a word. skip tells rows no action may touch.
void DeleteGridRows(TLedgerGridParts& parts, TDataSet* dataSet, TPlacement placement,
                    const std::function<bool()>& skip);
