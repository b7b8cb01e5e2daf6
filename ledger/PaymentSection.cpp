/*
 * Runs the list of one year's payments and the card that edits one of them, leaving the source,
 * columns, amounts and caption to derived classes. OpenSection prepares the grid, queries the year
 * and goes to the last row; inserting or opening then shows the card and reloads the list once it
 * returns. The card binds its editors in FormShow, holding Loading up so that the change handlers
 * stay quiet until the bindings are done.
 */
#include "ledger/PaymentSection.h"

#include "app/Dm.h"
#include "db/dataset/pTRMDataSet.h"
#include "ledger/ORVEK_bk.h"
#include "platform/runtime/CodePages.h"

TPaymentFrame::TPaymentFrame(TComponent* owner, const AnsiString& swapProcedure)
    : TSectionFrame(owner, "DLT"), FSwapProcedure(swapProcedure) {
  g->SetIndicatorOptions({gioShowRowIndicatorXo});
  g->OnDblClick = [this](TObject* s) { gDblClick(s); };
  for (const char* text : {"  Ins", "  Ent:Bs", "  Del", "  Tb", "   ^ ", "-п/п"})
    AddLegend(*this, Utf8ToAnsi(text));
}

// The grid's own deletion key and rectangle selections are off; rows are
// highlighted whole.
void TPaymentFrame::SetupGrid() {
  // Each option set is read into a local, changed and written back; without the write the grid
  // keeps its old options.
  TDBGridXoAllowedOperations operations = g->AllowedOperations();
  operations.Exclude(alopDeleteXo);
  g->SetAllowedOperations(operations);
  TDBGridXoAllowedSelections selections = g->AllowedSelections();
  selections.Exclude(gstRectangle);
  g->SetAllowedSelections(selections);
  TDBGridXoOptions optionsXo = g->OptionsXo();
  for (TDBGridXoOption option : {dghIncSearch, dghPreferIncSearch, dghExtendVertLines})
    optionsXo.Exclude(option);
  optionsXo.Include(dghRowHighlight);
  g->SetOptionsXo(optionsXo);
  TDBGridOptions options = g->Options();
  for (TDBGridOption option : {dgEditing, dgIndicator, dgTabs})
    options.Exclude(option);
  for (TDBGridOption option : {dgRowSelect, dgAlwaysShowSelection, dgMultiSelect})
    options.Include(option);
  g->SetOptions(options);
  g->VertScrollBar()->SetVisibleMode(sbAlwaysShowXo);
  // OpenSection adds the columns anew after this, so those of an earlier opening have to go or
  // they would appear twice.
  g->Columns()->Clear();
  g->SetTag(1);
  g->SetAutoFitColWidths(true);
  g->SetUseMultiTitle(false);
}

void TPaymentFrame::SetupActions() {
  g->SetPopupMenu(pmGrid);
  pmGrid->Items()->Clear();
  tb1->SetShowHint(true);
  tb2->SetShowHint(true);
  // Ties a key, caption and handler to one action. A null bar means no toolbar button, image -1 no
  // picture, and menu false keeps the action out of the popup menu, as for Esc.
  auto add = [this](TShortCut key, const AnsiString& caption, TToolBar* bar, Integer image,
                    void (TPaymentFrame::*handler)(TObject*), bool menu = true) {
    // The handler is captured by value because the action fires long after add has returned.
    return AddGridAction(*this, key, caption, bar, image, menu ? pmGrid : nullptr,
                         [this, handler](TObject* s) { (this->*handler)(s); });
  };
  aEsc = add(ShortCut(VK_ESCAPE, {}), "", nullptr, -1, &TSectionFrame::aEscExecute, false);
  aEnt = add(ShortCut(VK_RETURN, {}), "Выбрать"_a, nullptr, -1, &TPaymentFrame::aEntExecute);
  aIns = add(ShortCut(VK_INSERT, {}), "Создать"_a, tb1, 10, &TPaymentFrame::aInsExecute);
  aOpe = add(ShortCut(VK_BACK, {}), "Открыть"_a, tb1, 11, &TPaymentFrame::aOpeExecute);
  aDel = add(ShortCut(VK_DELETE, {}), "Удалить"_a, tb1, 12, &TPaymentFrame::aDelExecute);
  aTab = add(ShortCut(VK_TAB, {}), "Метка"_a, nullptr, 13, &TPaymentFrame::aTabExecute);
  aUp = add(ShortCut(VK_UP, {ssCtrl}), "Вверх  [п/п]"_a, nullptr, -1, &TPaymentFrame::aUpExecute);
  aDown =
      add(ShortCut(VK_DOWN, {ssCtrl}), "Вниз  [п/п]"_a, nullptr, -1, &TPaymentFrame::aDownExecute);
  aAll = add(ShortCut('A', {ssCtrl}), "Выделить все"_a, nullptr, -1, &TPaymentFrame::aAllExecute);
}

// The grid is bound to the dataset last, once it is open on its last row.
void TPaymentFrame::OpenSection() {
  BindDataSource(SectionSource());
  SetupGrid();
  auto [mark, quarter] = AddColumns();
  SetupMarkAndQuarter(mark, quarter);
  // Actions are made once; a later opening only finds them again.
  if (!aEsc)
    SetupActions();
  TpTRMDataSet* payments = DataSet();
  // Closed first so that Open runs the query again with the year now selected; a section reopened
  // after a change of year would otherwise keep the old rows.
  payments->Close();
  payments->ParamByName("NMG_")->SetAsVariant(Dm->YearNmr);
  payments->Open();
  payments->Last();
  if (g->CanFocus())
    g->SetFocus();
  EnableGridActions();
  g->SetDataSource(DataSource());
}

// The actions go off before the dataset closes, so that no key reaches a closed list. The null
// test lets this run with no dataset bound.
void TPaymentFrame::CloseSection() {
  DisableGridActions();
  if (DataSet())
    DataSet()->Close();
}

void TPaymentFrame::aEntExecute(TObject* sender) {
  aOpeExecute(sender);
}

void TPaymentFrame::gDblClick(TObject*) {
  // aEnt is null until the first OpenSection creates the actions, though the constructor has
  // already connected the double click.
  if (aEnt && aEnt->Enabled())
    aEnt->Execute();
}

// Starts a new row, gives it its defaults and shows the card on it. The list is reloaded after the
// card whether the row was saved or cancelled, as ShowCard reports no result.
void TPaymentFrame::aInsExecute(TObject*) {
  Selected->Clear();
  WithActionsOff([&] {
    TpTRMDataSet* payments = DataSet();
    payments->Insert();
    // The defaults below must follow the clearing, which would otherwise wipe them.
    ClearDataFields(payments);
    PresetKeys("NMG", "KVA");
    payments->FieldByName("DAT")->SetAsDateTime(CurrentWorkDate());
    // Lives on this stack frame, so ShowCard must be done with the pointer when it returns.
    TPrms prms;
    prms.SetValue("_ins", "new");
    ShowCard(&prms);
    ReloadAtCurrentRow();
  });
}

// Null parameters distinguish opening an existing payment from inserting, which passes "_ins".
void TPaymentFrame::aOpeExecute(TObject*) {
  if (!OnEntryRow())
    return;
  Selected->Clear();
  WithActionsOff([&] {
    ShowCard(nullptr);
    ReloadAtCurrentRow();
  });
}

void TPaymentFrame::aDelExecute(TObject*) {
  DeleteEntries();
}

void TPaymentFrame::aTabExecute(TObject*) {
  ToggleMark();
}

// Up and down differ just in the first argument; both swap through the section's own procedure and
// name DAT, since payments trade places within one date.
void TPaymentFrame::aUpExecute(TObject*) {
  MoveRow(true, FSwapProcedure, "DAT");
}

void TPaymentFrame::aDownExecute(TObject*) {
  MoveRow(false, FSwapProcedure, "DAT");
}

void TPaymentFrame::aAllExecute(TObject*) {
  Selected->SelectAll();
}

// TPaymentCard

namespace {

constexpr Integer kAmountTop = 100;
constexpr Integer kRowHeight = 26;

}  // namespace

TPaymentCard::TPaymentCard(TComponent* owner) : TQZBlankForm(owner) {
  SetClientWidth(520);
  auto combo = [this](Integer left, Integer captionWidth) {
    auto* box = new TQZComboBoxXo(this);
    box->SetParent(pBlank);
    box->Caption()->SetCaptionWidth(captionWidth);
    box->SetBounds(left, 10, 100, 20);
    return box;
  };
  auto marker = [this](Integer left) {
    auto* label = new TLabel(this);
    label->SetParent(pBlank);
    label->SetBounds(left, 12, 30, 16);
    label->Font()->SetColor(clRed);
    return label;
  };
  cKVA = combo(80, 70);
  lKVA = marker(185);
  cNU = combo(360, 140);
  lNU = marker(465);
  eDOK = new TQZEditXo(this);
  eDOK->SetParent(pBlank);
  eDOK->Caption()->SetCaptionWidth(80);
  eDOK->SetBounds(90, 44, 110, 20);
  dDAT = new TQZDateTimeEditXo(this);
  dDAT->SetParent(pBlank);
  dDAT->Caption()->SetCaptionWidth(30);
  dDAT->SetBounds(240, 44, 90, 20);
  ePER = new TQZEditXo(this);
  ePER->SetParent(pBlank);
  ePER->Caption()->SetCaptionWidth(260);
  ePER->SetBounds(270, 72, 230, 20);

  cKVA->OnChange = [this](TObject* s) { cKVAChange(s); };
  cNU->OnChange = [this](TObject* s) { cNUChange(s); };
  dDAT->OnChange = [this](TObject* s) { dDATChange(s); };
}

// Row 6, for example, sits at 100 + 6 * 26 = 256 and needs a client height of 100 + 7 * 26 + 60 =
// 342. The height grows by max, so adding rows in another order never shrinks the card.
TQZNumberEditXo* TPaymentCard::AddAmount(Integer row) {
  auto* edit = new TQZNumberEditXo(this);
  edit->SetParent(pBlank);
  edit->Caption()->SetCaptionWidth(260);
  edit->SetBounds(270, kAmountTop + row * kRowHeight, 110, 20);
  SetClientHeight(std::max(ClientHeight(), kAmountTop + (row + 1) * kRowHeight + 60));
  return edit;
}

void TPaymentCard::FormShow() {
  // Binding an editor may fire its OnChange while the others are still unbound, so the handlers
  // are held off until the end.
  Loading = true;
  SetCaption(CardCaption());
  DataSource = CardSource();
  Mode = TBlankMode::Save;
  TQZBlankForm::FormShow();
  cKVA->SetKeysAndItems(
      {{"1", "1 квартал"_a}, {"2", "2 квартал"_a}, {"3", "3 квартал"_a}, {"4", "4 квартал"_a}});
  InitComboBox(cKVA, "KVA", DataSource, true);
  // The field holds the key, not the text: empty counts the payment in the tax base, "*" leaves it
  // out.
  cNU->SetKeysAndItems({{"", "учитывать"_a}, {"*", "не учитывать"_a}});
  InitComboBox(cNU, "NU", DataSource, true);
  for (TQZComboBoxXo* combo : {cKVA, cNU})
    combo->OnKeyDown = [this](TObject* s, Word& key, TShiftState shift) {
      SuppressDeleteKey(s, key, shift);
    };
  InitEdit(eDOK, "DOK", DataSource, true, "", nullptr, nullptr);
  InitDateEdit(dDAT, "DAT", DataSource, true, nullptr);
  InitEdit(ePER, "PER", DataSource, true, "", nullptr, nullptr);
  BindAmounts();
  cKVA->Caption()->SetCaption("Квартал"_a);
  cNU->Caption()->SetCaption("При исчислении НБ"_a);
  eDOK->Caption()->SetCaption("Документ №"_a);
  dDAT->Caption()->SetCaption("от"_a);
  ePER->Caption()->SetCaption("Период уплаты  [3]"_a);
  Loading = false;
  // Both markers are worked out once by hand, because the changes made during loading were
  // ignored.
  cKVAChange(nullptr);
  cNUChange(nullptr);
}

void TPaymentCard::cKVAChange(TObject*) {
  if (Loading)
    return;
  // The marker depends on the quarter, the document date and the book's year together, which is
  // why a change of date comes here too.
  lKVA->SetCaption(QuarterMarker(cKVA->Value(), dDAT->Value(), Dm->YearGod));
}

void TPaymentCard::dDATChange(TObject* sender) {
  cKVAChange(sender);
}

void TPaymentCard::cNUChange(TObject*) {
  if (Loading)
    return;
  // VarToStr turns Null into an empty string, so an unset flag clears the marker just as the empty
  // key does. A value other than these two leaves the label as it was.
  const AnsiString value = VarToStr(cNU->Value());
  if (value.empty())
    lNU->SetCaption("");
  else if (value == "*")
    lNU->SetCaption("[*]");
}

void TPaymentCard::DoSave() {
  // Returns before the base save, so the row is not saved from here, and puts the cursor in the
  // date box to be filled.
  if (VarIsNull(dDAT->Value())) {
    ShowErrorDialog("Документ от \"  .  .  \" ?"_a, nullptr);
    SetActiveControl(dDAT);
    return;
  }
  TQZBlankForm::DoSave();
}
