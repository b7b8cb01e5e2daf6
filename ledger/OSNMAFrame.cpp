/*
 * Lists the year's assets in a grid and turns keys, toolbar buttons and menu items into operations
 * on its rows. OpenSection binds the grid, rebuilds the columns, creates the actions on the first
 * opening and opens the dataset for the current year; CloseSection undoes the enabling and the
 * opening. New, open and copy end in ShowCardAndReload, while deleting, marking and moving are
 * handed to the base class.
 */
#include "ledger/OSNMAFrame.h"

#include "app/Dm.h"
#include "db/dataset/pTRMDataSet.h"
#include "ledger/OSNMA_bk.h"
#include "platform/runtime/CodePages.h"

TOSNMAFrame::TOSNMAFrame(TComponent* owner) : TSectionFrame(owner, "DELIT") {
  SetName("OSNMAFrame");
  g->SetOptionsXo({dghFixed3D, dghHighlightFocus, dghClearSelection, dghIncSearch,
                   dghPreferIncSearch, dghDialogFind, dghColumnResize, dghColumnMove});
  g->SetAutoFitColWidths(true);
  g->VertScrollBar()->SetVisibleMode(sbAlwaysShowXo);
  g->OnDblClick = [this](TObject* s) { gDblClick(s); };
  for (const char* text :
       {"  Ins", "  Ent:Bs", "  Del", "  Tb", "   ^ ", "-п/п", "   ~", "c-копия"})
    AddLegend(*this, Utf8ToAnsi(text));
}

void TOSNMAFrame::AddColumns() {
  // AddColumns runs at each opening, so without this the columns would double on the second one.
  g->Columns()->Clear();
  AddGridColumn(g, 0, "NAMEP_G", 255, TColumnAlign::Left, "Наименование"_a);
  AddGridColumn(g, 0, "DAT_O_G", 59, TColumnAlign::Centre, "Оплата"_a);
  AddGridColumn(g, 0, "DAT_B_G", 59, TColumnAlign::Centre, "Ввод"_a);
  AddGridColumn(g, 0, "STOIM_G", 87, TColumnAlign::Right, "Перв.стоим."_a);
  AddGridColumn(g, 0, "OSTAT_G", 87, TColumnAlign::Right, "Ост.стоим."_a);
  AddGridColumn(g, 0, "DOL_KVA_G", 53, TColumnAlign::Right, "% за кв"_a);
  AddGridColumn(g, 0, "NU_G", 20, TColumnAlign::Centre, "НБ"_a);
  AddGridColumn(g, 0, "L_SUM_G", 16, TColumnAlign::Centre, "");
  AddGridColumn(g, 0, "SUM_KVA_G", 87, TColumnAlign::Right, "Расход"_a);
  // These two columns are kept in variables because SetupMarkAndQuarter goes on to configure them.
  // The quarter column starts with zero width.
  TColumnXo* mark = AddGridColumn(g, 0, "STS_G", 16, TColumnAlign::Centre, "");
  TColumnXo* quarter = AddGridColumn(g, 0, "KV_G", 0, TColumnAlign::Left, "Кв"_a);
  SetupMarkAndQuarter(mark, quarter);
}

void TOSNMAFrame::SetupActions() {
  g->SetPopupMenu(pmGrid);
  pmGrid->Items()->Clear();
  // A null bar means no toolbar button, and menu = false keeps the action out of the popup menu. A
  // handler inherited from TSectionFrame fits too, since a pointer to a base member converts to
  // one of the derived class.
  auto add = [this](TShortCut key, const AnsiString& caption, TToolBar* bar, Integer image,
                    void (TOSNMAFrame::*handler)(TObject*), bool menu = true) {
    return AddGridAction(*this, key, caption, bar, image, menu ? pmGrid : nullptr,
                         [this, handler](TObject* s) { (this->*handler)(s); });
  };
  aEsc = add(ShortCut(VK_ESCAPE, {}), "", nullptr, -1, &TSectionFrame::aEscExecute, false);
  aEnt = add(ShortCut(VK_RETURN, {}), "Выбрать"_a, nullptr, -1, &TOSNMAFrame::aEntExecute);
  aIns = add(ShortCut(VK_INSERT, {}), "Создать"_a, tb1, 10, &TOSNMAFrame::aInsExecute);
  aOpe = add(ShortCut(VK_BACK, {}), "Открыть"_a, tb1, 11, &TOSNMAFrame::aOpeExecute);
  aDel = add(ShortCut(VK_DELETE, {}), "Удалить"_a, tb1, 12, &TOSNMAFrame::aDelExecute);
  aTab = add(ShortCut(VK_TAB, {}), "Метка"_a, nullptr, 13, &TOSNMAFrame::aTabExecute);
  aUp = add(ShortCut(VK_UP, {ssCtrl}), "Вверх  [п/п]"_a, nullptr, -1, &TOSNMAFrame::aUpExecute);
  aDown =
      add(ShortCut(VK_DOWN, {ssCtrl}), "Вниз  [п/п]"_a, nullptr, -1, &TOSNMAFrame::aDownExecute);
  aCpy = add(ShortCut('C', {ssAlt}), "Копия"_a, tb1, 14, &TOSNMAFrame::aCpyExecute);
  aAll = add(ShortCut('A', {ssCtrl}), "Выделить все"_a, nullptr, -1, &TOSNMAFrame::aAllExecute);
}

void TOSNMAFrame::OpenSection() {
  BindDataSource(Dm->dsOSNMA);
  g->SetDataSource(DataSource());
  TDBGridOptions options = g->Options();
  // Multiple selection is added to the options the grid already has instead of replacing them.
  // Selecting all rows depends on it.
  options.Include(dgMultiSelect);
  g->SetOptions(options);
  g->SetTag(1);
  AddColumns();
  // Actions are made once; a later opening only finds them again.
  if (!aEsc)
    SetupActions();
  TpTRMDataSet* assets = DataSet();
  // The dataset is closed first so that the new year takes effect when it opens. The cursor then
  // goes to the last row.
  assets->Close();
  assets->ParamByName("GOD_NMR_")->SetAsVariant(Dm->YearNmr);
  assets->Open();
  assets->Last();
  if (g->CanFocus())
    g->SetFocus();
  EnableGridActions();
}

void TOSNMAFrame::CloseSection() {
  // The actions go off before the dataset closes, so no shortcut can reach a closed dataset. The
  // check covers a section that has no dataset bound.
  DisableGridActions();
  if (DataSet())
    DataSet()->Close();
}

void TOSNMAFrame::ShowCardAndReload(TPrms* prms) {
  ShowFormNearControl(OSNMA_bk, TPlacement::Centre, g, prms);
  // The reload follows whatever the outcome of the card was, so the grid also recovers from an
  // abandoned insert.
  ReloadAtCurrentRow();
}

void TOSNMAFrame::aEntExecute(TObject* sender) {
  aOpeExecute(sender);
}

void TOSNMAFrame::gDblClick(TObject*) {
  // The action does not exist before the first opening. Going through it, and not straight to the
  // handler, makes a double click obey the same disabling as the Enter key.
  if (aEnt && aEnt->Enabled())
    aEnt->Execute();
}

void TOSNMAFrame::aInsExecute(TObject*) {
  Selected->Clear();
  WithActionsOff([&] {
    TpTRMDataSet* assets = DataSet();
    assets->Insert();
    // Clearing must come before the presets, or it would wipe the keys and the "r" again. "r" is
    // the manual mode of the asset card, so a new asset starts with nothing computed.
    ClearDataFields(assets);
    PresetKeys("GOD_NMR", "KV");
    assets->FieldByName("L_SUM")->SetAsString("r");
    TPrms prms;
    prms.SetValue("Ins", "New");
    ShowCardAndReload(&prms);
  });
}

void TOSNMAFrame::aOpeExecute(TObject*) {
  // Rows that are not entries, such as separators, open no card.
  if (!OnEntryRow())
    return;
  Selected->Clear();
  WithActionsOff([&] { ShowCardAndReload(nullptr); });
}

void TOSNMAFrame::aDelExecute(TObject*) {
  DeleteEntries();
}

void TOSNMAFrame::aTabExecute(TObject*) {
  ToggleMark();
}

// Any two neighbouring assets change places; only a separator stops them.
void TOSNMAFrame::aUpExecute(TObject*) {
  MoveRow(true, "OSNMA_CHNMR", "");
}

void TOSNMAFrame::aDownExecute(TObject*) {
  MoveRow(false, "OSNMA_CHNMR", "");
}

void TOSNMAFrame::aCpyExecute(TObject*) {
  // The base class runs the copying; this section supplies the keys to preset and the way to show
  // its card.
  CopyEntry([this] { PresetKeys("GOD_NMR", "KV"); },
            [this](TPrms* prms) { ShowCardAndReload(prms); });
}

void TOSNMAFrame::aAllExecute(TObject*) {
  Selected->SelectAll();
}
