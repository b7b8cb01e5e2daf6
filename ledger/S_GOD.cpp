/*
 * Keeps the list of yearly books and the card of one book, both on the core data module's S_GOD
 * data set. The list can return a chosen book through its bag, and it creates, opens and deletes
 * books and moves the "*" mark of the default one. For a new book it inserts a record with a key
 * and a year and hands it to the card, which binds its editors to that same record. In the card
 * the ten lines of section III follow the book's year, and the Loading flag keeps that calculation
 * from running during binding or calling itself.
 */
#include "ledger/S_GOD.h"

#include "app/Dm.h"
#include "app/MainForm.h"
#include "app/QZDm.h"
#include "app/QZUtils.h"
#include "db/dataset/pTRMDataSet.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/SysUtils.h"

TS_GOD_fm* S_GOD_fm = nullptr;
TS_GOD_bk* S_GOD_bk = nullptr;

// Builds the column name of a report line from its index: k = 0 gives (0 + 2) * 10 = 20, padded to
// "G020" for prefix G, and k = 9 gives "G110".
AnsiString YearLineField(char prefix, Integer k) {
  return AnsiString(1, prefix) + Format("%.3d", {(k + 2) * 10});
}

// ---------------------------------------------------------------------------
// TS_GOD_fm

TS_GOD_fm::TS_GOD_fm(TComponent* owner) : TForm(owner) {
  BuildLedgerList(this, *this, [this](TObject* s) { gDblClick(s); });
  lEnt = AddLegend(*this, "  Ent");
  lTab = AddLegend(*this, " Tb");
  lBs = AddLegend(*this, " Bs");
  lIns = AddLegend(*this, " Ins");
  lDel = AddLegend(*this, " Del");
  Prms = new TPrms;
}

TS_GOD_fm::~TS_GOD_fm() {
  delete Prms;
}

TDataSet* TS_GOD_fm::DataSet() const {
  return Dm->qS_GOD;
}

// The list is set up on its first showing only: a window shown again (its
// handle made anew) keeps its position and bag.
void TS_GOD_fm::DoShow() {
  if (FSetUp) {
    TForm::DoShow();
    return;
  }
  FSetUp = true;
  SetCaption(" Книги"_a);
  SetWidth(221);
  if (MainForm) {
    // Half the height of the other ledger lists: a client height of 745 gives (745 - 45) / 2 =
    // 350. The height is set before Top, which is centred by it.
    SetHeight((MainForm->ClientHeight() - 45) / 2);
    SetLeft(MainForm->Left() + MainForm->Width() - Width() - 11);
    SetTop(MainForm->Top() + (MainForm->Height() - Height()) / 2);
  }
  g->SetDataSource(Dm->dsS_GOD);
  TDBGridOptions options = g->Options();
  // One current row at a time: picking, deleting and moving the default mark all act on a single
  // book.
  options.Exclude(dgMultiSelect);
  g->SetOptions(options);
  g->SetTag(1);
  g->Columns()->Clear();
  AddGridColumn(g, 0, "GOD", 32, TColumnAlign::Centre, "Год"_a);
  AddGridColumn(g, 0, "NAMEV", 0, TColumnAlign::Left, "Книга"_a);
  AddGridColumn(g, 0, "STS", 16, TColumnAlign::Centre, "");

  pmGrid->Items()->Clear();
  g->SetPopupMenu(pmGrid);
  // Binds a member function to an action. The inner lambda holds copies of this and handler,
  // because the action calls it long after DoShow has returned.
  auto add = [this](TShortCut key, const AnsiString& caption, TToolBar* bar, Integer image,
                    void (TS_GOD_fm::*handler)(TObject*), TPopupMenu* menu) {
    return AddGridAction(*this, key, caption, bar, image, menu,
                         [this, handler](TObject* s) { (this->*handler)(s); });
  };
  aEsc = add(ShortCut(VK_ESCAPE, {}), "", nullptr, -1, &TS_GOD_fm::aEscExecute, nullptr);
  aEnt = add(ShortCut(VK_RETURN, {}), "Выбрать"_a, nullptr, -1, &TS_GOD_fm::aEntExecute, pmGrid);
  aIns = add(ShortCut(VK_INSERT, {}), "Создать"_a, tb1, 10, &TS_GOD_fm::aInsExecute, pmGrid);
  aOpe = add(ShortCut(VK_BACK, {}), "Открыть"_a, tb1, 11, &TS_GOD_fm::aOpeExecute, pmGrid);
  aDel = add(ShortCut(VK_DELETE, {}), "Удалить"_a, tb1, 12, &TS_GOD_fm::aDelExecute, pmGrid);
  aTab = add(ShortCut(VK_TAB, {}), "По умолчанию"_a, nullptr, 13, &TS_GOD_fm::aTabExecute, pmGrid);

  TDataSet* years = DataSet();
  years->Close();
  years->Open();
  const Variant position = Prms->GetValue("NMR");
  // The main window hands the key as text.
  if (!VarIsNull(position))
    years->Locate("NMR", StrToIntDef(VarToStr(position), 0), {});
  // Cleared only after the position has been read. If the window is cancelled, the caller finds
  // Null in all three.
  for (const char* name : {"NMR", "GOD", "NAMEV"})
    Prms->SetValue(name, Null());
  TForm::DoShow();
}

void TS_GOD_fm::DoClose(TCloseAction& action) {
  DataSet()->Close();
  TForm::DoClose(action);
}

void TS_GOD_fm::aEscExecute(TObject*) {
  SetModalResult(mrCancel);
}

void TS_GOD_fm::gDblClick(TObject*) {
  if (aEnt->Enabled())
    aEnt->Execute();
}

// Copies the key, the year and the name into the bag before the window closes, since DoClose
// closes the data set they come from.
void TS_GOD_fm::aEntExecute(TObject*) {
  TDataSet* years = DataSet();
  if (years->IsEmpty())
    return;
  Selected->Clear();
  for (const char* name : {"NMR", "GOD", "NAMEV"})
    Prms->SetValue(name, years->FieldByName(name)->Value());
  SetModalResult(mrOk);
}

// Shared by creating and opening. The reload does not depend on how the card was closed.
void TS_GOD_fm::ShowCardAndReload() {
  ShowFormNearControl(S_GOD_bk, TPlacement::Right, g, nullptr);
  static_cast<TpTRMDataSet*>(DataSet())->Reload();
}

void TS_GOD_fm::aInsExecute(TObject*) {
  Selected->Clear();
  WithActionsOff(*this, [&] {
    TDataSet* years = DataSet();
    years->Insert();
    ClearDataFields(years);
    Variant id;
    QZDm->NewId(id);
    years->FieldByName("NMR")->SetValue(id);
    // A new book starts with the year of the work date. The ten earlier years are not filled here:
    // the card does it from this year when it is shown.
    years->FieldByName("GOD")->SetAsString(YearOfDate(VarFromDateTime(CurrentWorkDate())));
    ShowCardAndReload();
  });
}

void TS_GOD_fm::aOpeExecute(TObject*) {
  if (DataSet()->IsEmpty())
    return;
  Selected->Clear();
  WithActionsOff(*this, [&] { ShowCardAndReload(); });
}

// The default year and the year the main window works in stay.
void TS_GOD_fm::aDelExecute(TObject*) {
  TDataSet* years = DataSet();
  if (years->IsEmpty() || years->FieldByName("STS")->AsString() == "*")
    return;
  // The key is compared as text, since the main window keeps it so; without a main window the data
  // module's key is used.
  const AnsiString current = MainForm ? MainForm->YearNmr : VarToStr(Dm->YearNmr);
  if (years->FieldByName("NMR")->AsString() == current)
    return;
  WithActionsOff(*this, [&] {
    if (!ConfirmDialog("", "Удалить"_a, "", TDefaultButton::No, TPlacement::Right, g))
      return;
    try {
      years->Delete();
    } catch (const Exception&) {
      ShowErrorDialog("Запрет"_a, nullptr);
    }
  });
}

// The mark moves in one statement, committed once: a switch that fails (a
// year another user is editing, a lost server) leaves the old default.
void TS_GOD_fm::aTabExecute(TObject*) {
  TDataSet* years = DataSet();
  if (years->IsEmpty())
    return;
  Selected->Clear();
  WithActionsOff(*this, [&] {
    TpTRMQuery* statement = QZDm->sql;
    statement->Close();
    // Touches every row: with keys 5, 6 and 7 and the cursor on 6, row 6 gets "*" and rows 5 and 7
    // get an empty status, so two defaults cannot remain.
    statement->SQL()->SetText("update S_GOD set STS = iif(NMR = :NMR, '*', '')");
    statement->ParamByName("NMR")->SetAsVariant(years->FieldByName("NMR")->Value());
    // The query object belongs to the data module and is used by others too, so it is closed
    // whether the statement succeeds or not.
    TryFinally([&] { statement->ExecQuery(); }, [&] { statement->Close(); });
    static_cast<TpTRMDataSet*>(years)->Reload();
  });
}

// ---------------------------------------------------------------------------
// TS_GOD_bk

TS_GOD_bk::TS_GOD_bk(TComponent* owner) : TQZBlankForm(owner) {
  SetClientWidth(560);
  SetClientHeight(470);
  eNAMEV = AddEdit(70, 10, 200, 60);
  eGOD = AddEdit(310, 10, 40, 30);
  auto* yearLabel = new TLabel(this);
  yearLabel->SetParent(pBlank);
  yearLabel->SetBounds(356, 12, 20, 16);
  yearLabel->SetCaption("г."_a);
  dDAT_K = AddDate(460, 10, 60);
  auto* note = new TLabel(this);
  note->SetParent(pBlank);
  note->SetBounds(10, 40, 200, 16);
  note->SetCaption("Справка к разделу I,"_a);
  eSRAZN = AddNumber(300, 40, 60);
  auto* section = new TLabel(this);
  section->SetParent(pBlank);
  section->SetBounds(10, 70, 300, 16);
  section->SetCaption("Раздел III, стр.020-110:"_a);
  for (Integer k = 0; k < 10; ++k) {
    const Integer top = 90 + (k % 5) * 26;
    const Integer left = k < 5 ? 40 : 300;
    eG[static_cast<std::size_t>(k)] = AddEdit(left, top, 40, 30);
    eS[static_cast<std::size_t>(k)] = AddNumber(left + 60, top, 10);
  }
  // The patent's editors leave their captions room for "получен в субъекте РФ".
  eDOK_P = AddEdit(160, 230, 120, 150);
  eSUBRF = AddEdit(160, 260, 340, 150);
  eOKATO = AddEdit(160, 290, 120, 150);
  dDAT_F = AddDate(100, 320, 90);
  dDAT_T = AddDate(260, 320, 30);
  eSLD = AddNumber(300, 360, 290);
}

// The form owns the editor and frees it; pBlank is only the panel it is shown on. The column is
// bound later, in FormShow.
TQZEditXo* TS_GOD_bk::AddEdit(Integer left, Integer top, Integer width, Integer captionWidth) {
  auto* edit = new TQZEditXo(this);
  edit->SetParent(pBlank);
  edit->Caption()->SetCaptionWidth(captionWidth);
  edit->SetBounds(left, top, width, 20);
  return edit;
}

TQZNumberEditXo* TS_GOD_bk::AddNumber(Integer left, Integer top, Integer captionWidth) {
  auto* edit = new TQZNumberEditXo(this);
  edit->SetParent(pBlank);
  edit->Caption()->SetCaptionWidth(captionWidth);
  edit->SetBounds(left, top, 100, 20);
  return edit;
}

TQZDateTimeEditXo* TS_GOD_bk::AddDate(Integer left, Integer top, Integer captionWidth) {
  auto* date = new TQZDateTimeEditXo(this);
  date->SetParent(pBlank);
  date->Caption()->SetCaptionWidth(captionWidth);
  date->SetBounds(left, top, 90, 20);
  return date;
}

void TS_GOD_bk::FormShow() {
  // Binding fills the editors and may fire eGODChange, which has to wait until all ten year
  // editors know their columns.
  Loading = true;
  SetCaption(" Карточка книги"_a);
  DataSource = Dm->dsS_GOD;
  Mode = TBlankMode::Save;
  TQZBlankForm::FormShow();
  InitEdit(eNAMEV, "NAMEV", DataSource, true, "", nullptr, nullptr);
  InitEdit(eGOD, "GOD", DataSource, true, "0000", nullptr, nullptr);
  eGOD->OnChange = [this](TObject* s) { eGODChange(s); };
  InitDateEdit(dDAT_K, "DAT_K", DataSource, true, nullptr);
  InitNumberEdit(eSRAZN, "SRAZN", DataSource, true, 10, 2);
  // The index ties each pair to one report line; eGODChange later finds the column through the
  // editor's DataField, so this binding must come first.
  for (std::size_t k = 0; k < 10; ++k) {
    InitEdit(eG[k], YearLineField('G', static_cast<Integer>(k)), DataSource, false, "9999", nullptr,
             nullptr);
    InitNumberEdit(eS[k], YearLineField('S', static_cast<Integer>(k)), DataSource, true, 10, 2);
  }
  InitEdit(eDOK_P, "DOK_P", DataSource, true, "", nullptr, nullptr);
  InitEdit(eSUBRF, "SUBRF", DataSource, true, "", nullptr, nullptr);
  InitEdit(eOKATO, "OKATO", DataSource, true, "99999999999", nullptr, nullptr);
  InitDateEdit(dDAT_F, "DAT_F", DataSource, true, nullptr);
  InitDateEdit(dDAT_T, "DAT_T", DataSource, true, nullptr);
  InitNumberEdit(eSLD, "SLD", DataSource, true, 10, 2);

  eNAMEV->Caption()->SetCaption("Книга"_a);
  eGOD->Caption()->SetCaption("на"_a);
  dDAT_K->Caption()->SetCaption("открыта"_a);
  eSRAZN->Caption()->SetCaption("стр.030:"_a);
  for (TQZEditXo* year : eG)
    year->Caption()->SetCaption("за"_a);
  for (TQZNumberEditXo* amount : eS)
    amount->Caption()->SetCaption(" ");
  eDOK_P->Caption()->SetCaption("Патент №"_a);
  eSUBRF->Caption()->SetCaption("получен в субъекте РФ"_a);
  eOKATO->Caption()->SetCaption("ОКАТО"_a);
  dDAT_F->Caption()->SetCaption("на срок с"_a);
  dDAT_T->Caption()->SetCaption("по"_a);
  eSLD->Caption()->SetCaption("Остаток на начало для \"Доходы и расходы\""_a);
  Loading = false;
  // One run by hand makes up for the changes ignored while loading, and fills the ten years of a
  // new book.
  eGODChange(nullptr);
}

// Lines 020 .. 110 carry the ten years before the book's year; a year that
// does not read as a number leaves them as they are.
void TS_GOD_bk::eGODChange(TObject*) {
  if (Loading)
    return;
  // Writing the fields may change editors in turn; the flag stops such a nested call.
  Loading = true;
  TryFinally(
      [&] {
        Integer year = 0;
        if (!TryStrToInt(eGOD->Text(), year))
          return;
        for (std::size_t k = 0; k < 10; ++k) {
          TField* field = DataSet->FieldByName(eG[k]->DataField());
          const AnsiString previous = IntToStr(year - static_cast<Integer>(k) - 1);
          // Equal fields are passed over, so that merely opening a card whose years already agree
          // does not start an edit.
          if (field->AsString() == previous)
            continue;
          // A field can be written only in edit or insert state. A new book is already in insert
          // state, and calling Edit is needed just for the first differing line.
          if (DataSet->State() != dsEdit && DataSet->State() != dsInsert)
            DataSet->Edit();
          field->SetAsString(previous);
        }
      },
      [&] { Loading = false; });
}
