/*
 * Offers two scopes of deletion as list rows and, after a confirmation, runs one stored procedure
 * with the argument of the chosen scope. The row number ties the parts together: the constructor
 * fills the list from ClearKind, and aEntExecute looks up the same table by the current row.
 */
#include "app/z_Clear.h"

#include "app/MainForm.h"
#include "app/QZDm.h"
#include "app/QZPrms.h"
#include "platform/runtime/CodePages.h"

namespace {

// What each row of the list clears: the procedure's argument, the
// question and the report.
struct TClearKind {
  const char* Row;
  const char* Argument;
  const char* Warning;
  const char* Question;
  const char* Done;
};

const TClearKind& ClearKind(Integer row) {
  static const TClearKind kinds[2] = {
      {"   Документы", "DOC", "Все документы будут удалены.", "Удалить документы",
       "Все документы удалены"},
      {"   Полностью", "ALL", "Все документы и справочники будут удалены.", "Удалить полностью",
       "Все документы и справочники удалены"},
  };
  // A row other than 1 gives the documents-only entry, so an unexpected row number can never
  // select the full deletion.
  return kinds[row == 1 ? 1 : 0];
}

}  // namespace

// Wide enough for the whole title in the desktop's title bar.
Tz_Clear_fm::Tz_Clear_fm(TComponent* owner) : TQZServiceList(owner, 232, 282, 228) {
  SetBorderWidth(1);
  SetCaption(" Удаление данных"_a);
  aEsc = AddAction(VK_ESCAPE, "", -1, [this](TObject*) { Close(); });
  aEnt = AddAction(VK_RETURN, "Выбрать"_a, 13, [this](TObject* s) { aEntExecute(s); });
  lEnt = AddLegend("  Ent");
  PrepareList();
  g->SetRowCount(2);
  for (Integer row = 0; row < 2; ++row)
    g->SetCells(0, row, Utf8ToAnsi(ClearKind(row).Row));
  g->SetRow(0);
  g->OnDblClick = [this](TObject* s) { gDblClick(s); };
}

void Tz_Clear_fm::gDblClick(TObject* sender) {
  // A double click obeys the action's enabled state, as it calls the handler directly and not
  // through the action.
  if (aEnt->Enabled())
    aEntExecute(sender);
}

void Tz_Clear_fm::aEntExecute(TObject*) {
  DisableList();
  // A refused confirmation returns from the first lambda only; the list is enabled again on that
  // path too.
  TryFinally(
      [&] {
        const TClearKind& kind = ClearKind(g->Row());
        if (!ConfirmDialog("Внимание!!!"_a, Utf8ToAnsi(kind.Warning), Utf8ToAnsi(kind.Question),
                           TDefaultButton::No, TPlacement::Centre, g))
          return;
        // The section on screen goes before its data is deleted, but only after the confirmation,
        // so a refusal leaves it open.
        if (MainForm)
          MainForm->SwitchFrame(nullptr, 0);
        TpTRMStoredProc* sp = QZDm->sp;
        sp->Close();
        sp->SetStoredProcName("ZZ_CLEAR");
        sp->ParamByName("T_")->SetAsString(kind.Argument);
        // The procedure is closed even when it raises; the report below is then not reached.
        TryFinally([&] { sp->ExecuteProcedure(); }, [&] { sp->Close(); });
        ShowInfoDialog("", Utf8ToAnsi(kind.Done), "", g);
      },
      [&] { EnableList(); });
}
