// The layout the service lists share (backups, archives, clearing): a
// one-column list of names, a toolbar and a popup menu for the captioned
// actions, a bottom panel with the key legend, and the action list.
#pragma once

#include <functional>

#include "platform/ui/ActnList.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Grids.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

class TStringList;

class TQZServiceList : public TForm {
  RUNTIME_CLASS(TQZServiceList, TForm)
 public:
  // A list of clientWidth x clientHeight whose column is columnWidth wide.
  TQZServiceList(TComponent* owner, Integer clientWidth, Integer clientHeight, Integer columnWidth);

  TStringGrid* g;
  TToolBar* tb1;
  TPanel* p2;
  TActionList* alGrid;
  TPopupMenu* pmGrid;

  // One row per name; the last row ends selected. No names: one empty row.
  void FillRows(const TStringList* names);
  // The selected row's text; empty when there is none.
  AnsiString SelectedName() const;

 protected:
  // An action of the list; a captioned one gets a toolbar button with the
  // picture imageIndex of the program's image list, and a popup item.
  TAction* AddAction(Word key, const AnsiString& caption, Integer imageIndex,
                     TNotifyEvent onExecute);
  // A key legend label on the bottom panel, left to right.
  TLabel* AddLegend(const AnsiString& text);
  // Row select on, range select off; the popup menu is rebuilt by the
  // actions.
  void PrepareList();
  void DisableList();
  void EnableList();
  // Asks question (default "Нет") about the selected row with the list's
  // actions off and, on Yes, runs action on the row's name. Nothing
  // happens without a selected row.
  void ConfirmSelected(const AnsiString& question,
                       const std::function<void(const AnsiString& name)>& action);

 private:
  Integer FLegendLeft = 4;
};
