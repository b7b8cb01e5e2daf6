/*
 * Keeps the books of clients, operations and bases of documents with one list form and one card
 * form, steered by a constant description per book. The list takes its filter, mode and starting
 * position from its bag at the first showing, so the bag must be filled before that; the chosen
 * value goes back through the same bag. List and card work on one data set through the book's
 * source: the list puts it on a row, or into insert state with a new key, and the card edits and
 * saves that very record. The list reloads after each card.
 */
#include "ledger/ReferenceBooks.h"

#include "app/Dm.h"
#include "app/MainForm.h"
#include "app/QZDm.h"
#include "app/QZUtils.h"
#include "platform/runtime/SysUtils.h"

TS_KLIEN_fm* S_KLIEN_fm = nullptr;
TS_OPERA_fm* S_OPERA_fm = nullptr;
TS_OSNOV_fm* S_OSNOV_fm = nullptr;
TS_KLIEN_bk* S_KLIEN_bk = nullptr;
TS_OPERA_bk* S_OPERA_bk = nullptr;
TS_OSNOV_bk* S_OSNOV_bk = nullptr;

// The source is a function and not a pointer, so that Dm is read when a form asks for it and not
// while these constants are being initialised.
const TReferenceBook KlienBook{" Клиенты"_a, 192,
                               "KLIEN",      "Клиент"_a,
                               "KLIEN",      " Карточка клиента"_a,
                               "Клиент"_a,   "UNQ$S_KLIEN_KLIEN",
                               true,         [] { return Dm->dsS_KLIEN; }};
const TReferenceBook OperaBook{" Операции"_a, 192,
                               "OPERA",       "Операция"_a,
                               "OPERA",       " Карточка операции"_a,
                               "Операция"_a,  "UNQ$S_OPERA_OPERA",
                               true,          [] { return Dm->dsS_OPERA; }};
// Differs from the other two: the picker returns NAMEP instead of the short name, the card accepts
// an empty short name, and there is no constraint to report as a repeat.
const TReferenceBook OsnovBook{
    " Основания"_a,          258,           "OSNOV", "Основание"_a, "NAMEP",
    " Карточка основания"_a, "Основание"_a, "",      false,         [] { return Dm->dsS_OSNOV; }};

AnsiString ReferenceStatusText(const AnsiString& status) {
  if (status.empty())
    return "доход/расход"_a;
  if (status == "+")
    return "доход"_a;
  if (status == "-")
    return "расход"_a;
  if (status == "#")
    return "отключен"_a;
  return "";
}

AnsiString NextReferenceStatus(const AnsiString& status) {
  if (status.empty())
    return "+";
  if (status == "+")
    return "-";
  if (status == "-")
    return "#";
  // Both "#" and an unknown value come here, so a row with an unexpected status joins the cycle
  // again at "".
  return "";
}

// ---------------------------------------------------------------------------
// TS_Reference_fm

TS_Reference_fm::TS_Reference_fm(TComponent* owner, const TReferenceBook& book)
    : TForm(owner), FBook(book) {
  BuildLedgerList(this, *this, [this](TObject* s) { gDblClick(s); });
  lEnt = AddLegend(*this, "  Ent");
  lIns = AddLegend(*this, " Ins");
  lBs = AddLegend(*this, " Bs");
  lDel = AddLegend(*this, " Del");
  lTab = AddLegend(*this, " Tb");
  // Made with the form, since callers fill the bag before the window is shown. It dies with the
  // form, so a caller copies the result out before releasing it, as PickFromList does.
  Prms = new TPrms;
}

TS_Reference_fm::~TS_Reference_fm() {
  delete Prms;
}

TDataSet* TS_Reference_fm::DataSet() const {
  return FBook.Source()->DataSet();
}

// Puts the list at the right edge of the main window, centred vertically. Size comes before
// position because Left and Top are computed from it: with the main window at left 100 and 1200
// wide, a list 192 wide lands at 100 + 1200 - 192 - 11 = 1097. Without a main window only the
// width is set.
void TS_Reference_fm::PlaceByMainWindow() {
  SetWidth(FBook.ListWidth);
  if (!MainForm)
    return;
  SetHeight(MainForm->ClientHeight() - 45);
  SetLeft(MainForm->Left() + MainForm->Width() - Width() - 11);
  SetTop(MainForm->Top() + (MainForm->Height() - Height()) / 2);
}

void TS_Reference_fm::SetupActions() {
  pmGrid->Items()->Clear();
  g->SetPopupMenu(pmGrid);
  aEsc = AddGridAction(*this, ShortCut(VK_ESCAPE, {}), "", nullptr, -1, nullptr,
                       [this](TObject* s) { aEscExecute(s); });
  aEnt = AddGridAction(*this, ShortCut(VK_RETURN, {}), "Выбрать"_a, nullptr, -1, pmGrid,
                       [this](TObject* s) { aEntExecute(s); });
  aIns = AddGridAction(*this, ShortCut(VK_INSERT, {}), "Создать"_a, tb1, 10, pmGrid,
                       [this](TObject* s) { aInsExecute(s); });
  aOpe = AddGridAction(*this, ShortCut(VK_BACK, {}), "Открыть"_a, tb1, 11, pmGrid,
                       [this](TObject* s) { aOpeExecute(s); });
  aDel = AddGridAction(*this, ShortCut(VK_DELETE, {}), "Удалить"_a, tb1, 12, pmGrid,
                       [this](TObject* s) { aDelExecute(s); });
  aTab = AddGridAction(*this, ShortCut(VK_TAB, {}), "Статус"_a, nullptr, 13, pmGrid,
                       [this](TObject* s) { aTabExecute(s); });
  aAll = AddGridAction(*this, ShortCut('A', {ssCtrl}), "Выделить все"_a, nullptr, -1, pmGrid,
                       [this](TObject* s) { aAllExecute(s); });
}

// The list is set up on its first showing only: a window shown again (its
// handle made anew) keeps its position and bag.
void TS_Reference_fm::DoShow() {
  if (FSetUp) {
    TForm::DoShow();
    return;
  }
  FSetUp = true;
  SetCaption(FBook.ListCaption);
  PlaceByMainWindow();

  g->SetDataSource(FBook.Source());
  // The options are a local copy; the change reaches the grid only through SetOptions.
  TDBGridOptions options = g->Options();
  options.Include(dgMultiSelect);
  g->SetOptions(options);
  g->SetTag(1);
  g->Columns()->Clear();
  AddGridColumn(g, 0, FBook.ShortField, 0, TColumnAlign::Left, FBook.ShortTitle);
  AddGridColumn(g, 0, "STS", 16, TColumnAlign::Centre, "");
  SetupActions();

  // Maintenance mode gives up picking, by Enter and by double click alike; any other value of
  // "_spr" makes the list a picker, which gives up changing the status. Creating, opening and
  // deleting stay in both modes.
  if (Prms->GetValue("_spr") == Variant("true"))
    LockAction(aEnt, lEnt, nullptr);
  else
    LockAction(aTab, lTab, nullptr);

  auto* dataSet = static_cast<TpTRMDataSet*>(DataSet());
  // The status filter has to be in the parameter before Open, which selects the rows by it.
  dataSet->Close();
  dataSet->ParamByName("STS_")->SetAsVariant(Prms->GetValue("STS_"));
  dataSet->Open();

  const Variant position = Prms->GetValue(FBook.ReturnedField);
  if (!VarIsNull(position)) {
    Variant key = position;
    // The book is recognised by address, so FBook must refer to the global constant and not to a
    // copy of it.
    if (&FBook == &OsnovBook)
      key = Trim(VarToStr(position));
    dataSet->Locate(FBook.ReturnedField, key, {loCaseInsensitive});
  }
  // The bag item served as the starting position up to here. Cleared now, it stays Null unless
  // aEntExecute fills it, which is how a caller tells a cancelled window from a choice.
  Prms->SetValue(FBook.ReturnedField, Null());
  TForm::DoShow();
}

void TS_Reference_fm::DoClose(TCloseAction& action) {
  DataSet()->Close();
  TForm::DoClose(action);
}

void TS_Reference_fm::aEscExecute(TObject*) {
  SetModalResult(mrCancel);
}

void TS_Reference_fm::gDblClick(TObject*) {
  if (aEnt->Enabled())
    aEnt->Execute();
}

// Takes the value from the current row, whatever rows are marked. In an empty book Enter does
// nothing and the window stays open.
void TS_Reference_fm::aEntExecute(TObject*) {
  if (DataSet()->IsEmpty())
    return;
  Selected->Clear();
  Prms->SetValue(FBook.ReturnedField, DataSet()->FieldByName(FBook.ReturnedField)->Value());
  SetModalResult(mrOk);
}

// The key is set after the clearing, so that the clearing cannot wipe it. The card's result is not
// looked at: the reload follows a saved and a cancelled card alike.
void TS_Reference_fm::aInsExecute(TObject*) {
  Selected->Clear();
  WithActionsOff(*this, [&] {
    TDataSet* dataSet = DataSet();
    dataSet->Insert();
    ClearDataFields(dataSet);
    Variant id;
    QZDm->NewId(id);
    dataSet->FieldByName("NMR")->SetValue(id);
    ShowCard();
    static_cast<TpTRMDataSet*>(dataSet)->Reload();
  });
}

void TS_Reference_fm::aOpeExecute(TObject*) {
  if (DataSet()->IsEmpty())
    return;
  Selected->Clear();
  WithActionsOff(*this, [&] {
    ShowCard();
    static_cast<TpTRMDataSet*>(DataSet())->Reload();
  });
}

void TS_Reference_fm::aDelExecute(TObject*) {
  if (DataSet()->IsEmpty())
    return;
  WithActionsOff(
      *this, [&] { DeleteGridRows(*this, DataSet(), TPlacement::Right, [] { return false; }); });
}

// Changes the current row only and posts at once, with no card: a row with "+" becomes "-", and
// four presses bring an empty status back to empty.
void TS_Reference_fm::aTabExecute(TObject*) {
  TDataSet* dataSet = DataSet();
  if (dataSet->IsEmpty())
    return;
  Selected->Clear();
  dataSet->Edit();
  TField* status = dataSet->FieldByName("STS");
  status->SetAsString(NextReferenceStatus(status->AsString()));
  dataSet->Post();
}

void TS_Reference_fm::aAllExecute(TObject*) {
  Selected->SelectAll();
}

// The three overrides differ only in the card; each card is built on the same description as its
// list and so sees the list's current row.
Integer TS_KLIEN_fm::ShowCard() {
  return ShowFormNearControl(S_KLIEN_bk, TPlacement::Right, g, nullptr);
}

Integer TS_OPERA_fm::ShowCard() {
  return ShowFormNearControl(S_OPERA_bk, TPlacement::Right, g, nullptr);
}

Integer TS_OSNOV_fm::ShowCard() {
  return ShowFormNearControl(S_OSNOV_bk, TPlacement::Right, g, nullptr);
}

// ---------------------------------------------------------------------------
// TS_Reference_bk

TS_Reference_bk::TS_Reference_bk(TComponent* owner, const TReferenceBook& book)
    : TQZBlankForm(owner), FBook(book) {
  // Only the layout is made here; the editors are bound to their columns in FormShow.
  SetClientWidth(489);
  SetClientHeight(180);
  eShort = new TQZEditXo(this);
  eShort->SetParent(pBlank);
  eShort->Caption()->SetCaptionWidth(110);
  eShort->SetBounds(130, 20, 220, 20);
  eNAMEP = new TQZEditXo(this);
  eNAMEP->SetParent(pBlank);
  eNAMEP->Caption()->SetCaptionWidth(110);
  // Three lines high, so that a long name wraps in view.
  eNAMEP->SetAutoSize(false);
  eNAMEP->SetWordWrap(true);
  eNAMEP->SetBounds(130, 50, 330, 52);
  lSTS = new TLabel(this);
  lSTS->SetParent(pBlank);
  lSTS->SetBounds(130, 110, 200, 16);
  lSTS->Font()->SetColor(clBlue);
}

void TS_Reference_bk::FormShow() {
  SetCaption(FBook.CardCaption);
  // Source and mode are set ahead of the inherited FormShow, so that it already finds them.
  DataSource = FBook.Source();
  Mode = TBlankMode::Save;
  TQZBlankForm::FormShow();
  InitEdit(eShort, FBook.ShortField, DataSource, true, "", nullptr, nullptr);
  InitEdit(eNAMEP, "NAMEP", DataSource, true, "", nullptr, nullptr);
  eShort->Caption()->SetCaption(FBook.ShortCaption);
  eNAMEP->Caption()->SetCaption("Наименование"_a);
  eShort->OnExit = [this](TObject* s) { eShortExit(s); };
  lSTS->SetCaption(ReferenceStatusText(DataSet->FieldByName("STS")->AsString()));
  if (!DataSet->FieldByName("STS")->AsString().empty() &&
      ReferenceStatusText(DataSet->FieldByName("STS")->AsString()).empty())
    lSTS->SetCaption("");
  SetActiveControl(eShort);
}

void TS_Reference_bk::eShortExit(TObject*) {
  // The short name is written before the name is filled from it: the change
  // of another field would drop the editor's text not yet written.
  TField* shortField = DataSet->FieldByName(FBook.ShortField);
  // A field may be written only while the record is being edited or inserted.
  const bool editing = DataSet->State() == dsEdit || DataSet->State() == dsInsert;
  if (editing && shortField->AsString() != eShort->Text())
    shortField->SetAsString(eShort->Text());
  // A name already given is kept; only an empty one takes over the short name.
  if (eNAMEP->Text().empty())
    eNAMEP->SetText(eShort->Text());
}

void TS_Reference_bk::DoSave() {
  if (FBook.ShortRequired && !RequiredTextGiven(eShort))
    return;
  try {
    TQZBlankForm::DoSave();
  } catch (const Exception& e) {
    // The violated constraint is known only from the message text, so its name is searched for
    // there, both in upper case. A book without a constraint skips the search and shows every
    // error in full.
    if (!FBook.UniqueConstraint.empty() &&
        Pos(AnsiUpperCase(FBook.UniqueConstraint), AnsiUpperCase(e.Message())) > 0)
      ShowErrorDialog("Повтор"_a, nullptr);
    else
      ShowErrorDialog(DatabaseErrorText(e, QZDm->db->DBName()), &e);
  }
}
