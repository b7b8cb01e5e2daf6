/*
 * Runs the modal window over the shared dataset Dm->qBUF_ORVEK, where the user corrects, marks,
 * deletes, loads and accepts buffer rows. ShowBufferList creates the form, the first DoShow builds
 * the columns and actions and opens the dataset, and DoClose closes it. Keys, menu and buttons
 * reach the handlers through the actions made in SetupActions. Handlers that open another window
 * run it inside WithActionsOff, and those whose card changes the buffer elsewhere reload the
 * dataset afterwards.
 */
#include "ledger/BUF_ORVEK_fm.h"

#include "app/Dm.h"
#include "app/MainForm.h"
#include "app/QZDm.h"
#include "app/QZUtils.h"
#include "db/dataset/pTRMDataSet.h"
#include "ledger/BUF_ORVEK_bk.h"
#include "ledger/BUF_ORVEK_exp.h"
#include "ledger/BUF_ORVEK_imp.h"
#include "ledger/BUF_ORVEK_klien_bk.h"
#include "ledger/Oper_fm.h"

TBUF_ORVEK_fm* BUF_ORVEK_fm = nullptr;

void ShowBufferList() {
  Application->CreateForm(BUF_ORVEK_fm);
  TBUF_ORVEK_fm* list = BUF_ORVEK_fm;
  // The form is released even when ShowModal raises; the local pointer keeps this to the form
  // created here, whatever the global holds by then.
  TryFinally([&] { list->ShowModal(); }, [&] { list->Release(); });
}

TBUF_ORVEK_fm::TBUF_ORVEK_fm(TComponent* owner) : TForm(owner) {
  BuildLedgerList(this, *this, [this](TObject* s) { gDblClick(s); });
  // As the book's grid: the columns fit the window, the basis taking what
  // is left, and the vertical scroll bar always shows.
  g->SetOptionsXo({dghFixed3D, dghHighlightFocus, dghClearSelection, dghIncSearch,
                   dghPreferIncSearch, dghDialogFind, dghColumnResize, dghColumnMove});
  g->SetAutoFitColWidths(true);
  g->VertScrollBar()->SetVisibleMode(sbAlwaysShowXo);
  for (const char* text : {"  Ent:Bs", "  Del", "   ~", "a:Tb", "   ~", "k:клиент [новый]"})
    AddLegend(*this, Utf8ToAnsi(text));
  for (const char* text : {"z-принять  ", "  ^", "z-загрузить", "~"})
    AddLegend(*this, Utf8ToAnsi(text), true);
}

TpTRMDataSet* TBUF_ORVEK_fm::DataSet() const {
  return Dm->qBUF_ORVEK;
}

bool TBUF_ORVEK_fm::IsEmpty() const {
  // A closed dataset counts as empty, and the order of the test means a closed one is not asked
  // for its rows.
  return !DataSet()->Active() || DataSet()->IsEmpty();
}

void TBUF_ORVEK_fm::PlaceByMainWindow() {
  SetWidth(642);
  if (!MainForm)
    return;
  // The height follows the main window and the top centres the list on it: a client height of 745
  // gives 700, and with a main window 800 high at top 100 the list starts at 100 + (800 - 700) / 2
  // = 150.
  SetHeight(MainForm->ClientHeight() - 45);
  SetLeft(MainForm->Left() + 2);
  SetTop(MainForm->Top() + (MainForm->Height() - Height()) / 2);
}

void TBUF_ORVEK_fm::AddColumns() {
  g->Columns()->Clear();
  TColumnXo* mark = AddGridColumn(g, 0, "STS", 16, TColumnAlign::Centre, "");
  AddGridColumn(g, 0, "DOK_G", 143, TColumnAlign::Left, "Документ"_a);
  AddGridColumn(g, 1, "KLIEN", 146, TColumnAlign::Left, "Клиент"_a);
  AddGridColumn(g, 1, "DT_G", 85, TColumnAlign::Right, "Доход"_a);
  AddGridColumn(g, 1, "KT_G", 85, TColumnAlign::Right, "Расход"_a);
  AddGridColumn(g, 1, "OSNOV", 0, TColumnAlign::Left, "Основание"_a);
  AddGridColumn(g, 2, "OSNOV", 0, TColumnAlign::Left, "Основание"_a);
  mark->SetReadOnly(false);
  mark->SetCheckboxes(true);
  // The keys must be the very values aTabExecute and MarkAllRows write to STS, or the checkbox and
  // the actions would disagree.
  mark->KeyList()->Clear();
  // Not marked is the empty text, which the buffer holds for it (a blank
  // key would match no row and show every unmarked row greyed).
  mark->KeyList()->Add("*");
  mark->KeyList()->Add("");
}

void TBUF_ORVEK_fm::SetupActions() {
  pmGrid->Items()->Clear();
  g->SetPopupMenu(pmGrid);
  // Binds a member handler to this form as an action. Passing false for menu hands over no popup
  // menu, which only Escape does.
  auto add = [this](TShortCut key, const AnsiString& caption, TToolBar* bar, Integer image,
                    void (TBUF_ORVEK_fm::*handler)(TObject*), bool menu = true) {
    return AddGridAction(*this, key, caption, bar, image, menu ? pmGrid : nullptr,
                         [this, handler](TObject* s) { (this->*handler)(s); });
  };
  aEsc = add(ShortCut(VK_ESCAPE, {}), "", nullptr, -1, &TBUF_ORVEK_fm::aEscExecute, false);
  aEnt = add(ShortCut(VK_RETURN, {}), "Выбрать"_a, nullptr, -1, &TBUF_ORVEK_fm::aEntExecute);
  aOpe = add(ShortCut(VK_BACK, {}), "Открыть"_a, tb1, 11, &TBUF_ORVEK_fm::aOpeExecute);
  aDel = add(ShortCut(VK_DELETE, {}), "Удалить"_a, tb1, 12, &TBUF_ORVEK_fm::aDelExecute);
  aTab = add(ShortCut(VK_TAB, {}), "Метка"_a, nullptr, 13, &TBUF_ORVEK_fm::aTabExecute);
  aSts = add(ShortCut('A', {ssAlt}), "Метка [все]"_a, nullptr, -1, &TBUF_ORVEK_fm::aStsExecute);
  aKlien =
      add(ShortCut('K', {ssAlt}), "Клиент [новый]"_a, nullptr, -1, &TBUF_ORVEK_fm::aKlienExecute);
  aImp =
      add(ShortCut('Z', {ssAlt}), "Загрузить [orvek.dbf]"_a, tb1, 19, &TBUF_ORVEK_fm::aImpExecute);
  aExp = add(ShortCut('Z', {ssCtrl}), "Принять \"отмеченные\""_a, tb1, 20,
             &TBUF_ORVEK_fm::aExpExecute);
  // The client's button comes last on the bar.
  auto* tbKlien = new TToolButton(this);
  // aKlien was added without a toolbar, so its button is made by hand, with text.
  tbKlien->SetParent(tb1);
  tbKlien->SetStyle(tbsTextButton);
  tbKlien->SetAction(aKlien);
  tb1->SetList(true);
  aLeft = add(ShortCut(VK_LEFT, {}), "Сдвиг влево"_a, tb2, 17, &TBUF_ORVEK_fm::aLeftExecute);
  aRight = add(ShortCut(VK_RIGHT, {}), "Сдвиг вправо"_a, tb2, 18, &TBUF_ORVEK_fm::aRightExecute);
  aAll = add(ShortCut('A', {ssCtrl}), "Выделить все"_a, nullptr, -1, &TBUF_ORVEK_fm::aAllExecute);
}

// The list is set up on its first showing only: a window shown again (its
// handle made anew) keeps its place and rows.
void TBUF_ORVEK_fm::DoShow() {
  if (FSetUp) {
    TForm::DoShow();
    return;
  }
  FSetUp = true;
  SetCaption(" Данные для приема в доходы и расходы"_a);
  PlaceByMainWindow();
  g->SetDataSource(Dm->dsBUF_ORVEK);
  // The options are read, extended and written back, so the grid keeps its others; multiple
  // selection is what aAllExecute relies on.
  TDBGridOptions options = g->Options();
  options.Include(dgMultiSelect);
  g->SetOptions(options);
  g->SetTag(1);
  AddColumns();
  SetupActions();
  // The dataset belongs to Dm and may already be open; closing it first makes Open fetch the rows
  // anew.
  DataSet()->Close();
  DataSet()->Open();
  TForm::DoShow();
}

void TBUF_ORVEK_fm::DoClose(TCloseAction& action) {
  DataSet()->Close();
  TForm::DoClose(action);
}

void TBUF_ORVEK_fm::aEscExecute(TObject*) {
  SetModalResult(mrCancel);
}

void TBUF_ORVEK_fm::gDblClick(TObject*) {
  // aEnt is null until the first showing has run SetupActions. Going through the action lets a
  // disabled one block the double click too.
  if (aEnt && aEnt->Enabled())
    aEnt->Execute();
}

void TBUF_ORVEK_fm::aEntExecute(TObject* sender) {
  aOpeExecute(sender);
}

void TBUF_ORVEK_fm::aOpeExecute(TObject*) {
  if (IsEmpty())
    return;
  Selected->Clear();
  WithActionsOff(*this, [&] {
    ShowFormNearControl(BUF_ORVEK_bk, TPlacement::Right, g, nullptr);
    DataSet()->Reload();
  });
}

void TBUF_ORVEK_fm::aDelExecute(TObject*) {
  if (IsEmpty())
    return;
  // Unlike the other row actions, deletion leaves the selection alone, so the rows picked by hand
  // or with Ctrl+A are still selected when DeleteGridRows runs.
  WithActionsOff(
      *this, [&] { DeleteGridRows(*this, DataSet(), TPlacement::Centre, [] { return false; }); });
}

void TBUF_ORVEK_fm::aTabExecute(TObject*) {
  if (IsEmpty())
    return;
  Selected->Clear();
  TpTRMDataSet* buffer = DataSet();
  buffer->Edit();
  TField* mark = buffer->FieldByName("STS");
  // Any text in STS counts as a mark: "*" becomes empty, and empty becomes "*".
  mark->SetAsString(mark->AsString().empty() ? "*" : "");
  buffer->Post();
}

void TBUF_ORVEK_fm::MarkAllRows(const AnsiString& mark) {
  THourGlass hourGlass;
  TpTRMDataSet* buffer = DataSet();
  buffer->DisableControls();
  TBookmark bookmark = buffer->GetBookmark();
  TryFinally(
      [&] {
        // Each row is posted by itself, so an error stops the loop with the earlier rows already
        // changed. The block below still restores the row and the controls.
        for (buffer->First(); !buffer->Eof(); buffer->Next()) {
          buffer->Edit();
          buffer->FieldByName("STS")->SetAsString(mark);
          buffer->Post();
        }
      },
      [&] {
        // If the bookmark no longer holds, the cursor stays where the loop left it.
        if (buffer->BookmarkValid(bookmark))
          buffer->GotoBookmark(bookmark);
        buffer->FreeBookmark(bookmark);
        buffer->EnableControls();
      });
}

void TBUF_ORVEK_fm::aStsExecute(TObject*) {
  Selected->Clear();
  WithActionsOff(*this, [&] {
    AnsiString choice;
    Application->CreateForm(Oper_fm);
    TOper_fm* picker = Oper_fm;
    TryFinally(
        [&] {
          picker->Mode = "BUF";
          picker->ShowModal();
          // The choice is copied out before the picker is released.
          choice = picker->Choice;
        },
        [&] { picker->Release(); });
    // An empty choice changes nothing, "++" marks every row, and any other choice clears every
    // mark.
    if (!choice.empty())
      MarkAllRows(choice == "++" ? "*" : "");
  });
}

// The row's client joins the clients reference book; the row then carries
// the name the client was saved under.
void TBUF_ORVEK_fm::aKlienExecute(TObject*) {
  if (IsEmpty())
    return;
  WithActionsOff(*this, [&] {
    Selected->Clear();
    TpTRMDataSet* clients = Dm->qS_KLIEN;
    // The parameter is set while the dataset is closed, so that Open runs with it.
    clients->Close();
    clients->ParamByName("STS_")->SetAsVariant(Null());
    clients->Open();
    TryFinally(
        [&] {
          const AnsiString client = DataSet()->FieldByName("KLIEN")->AsString();
          clients->Insert();
          ClearDataFields(clients);
          Variant id;
          QZDm->NewId(id);
          clients->FieldByName("NMR")->SetValue(id);
          clients->FieldByName("KLIEN")->SetAsString(client);
          clients->FieldByName("NAMEP")->SetAsString(client);
          if (ShowDataSetCard<TBUF_ORVEK_klien_bk>(this, clients, TPlacement::Centre, g, 0) != mrOk)
            return;
          TpTRMDataSet* buffer = DataSet();
          buffer->Edit();
          // The name is taken from the clients row, not from `client`, because the user may have
          // altered it in the card. Other buffer rows with the same client keep their text.
          buffer->FieldByName("KLIEN")->SetValue(clients->FieldByName("KLIEN")->Value());
          buffer->Post();
        },
        [&] { clients->Close(); });
  });
}

void TBUF_ORVEK_fm::aImpExecute(TObject*) {
  Selected->Clear();
  WithActionsOff(*this, [&] {
    // The reload runs even when the load raises, since rows are posted one by one and those before
    // the error stay in the buffer. An empty list is no obstacle here, unlike in the row actions.
    TryFinally([&] { ShowFormNearControl(BUF_ORVEK_imp, TPlacement::Centre, g, nullptr); },
               [&] { DataSet()->Reload(); });
  });
}

void TBUF_ORVEK_fm::aExpExecute(TObject*) {
  if (IsEmpty())
    return;
  Selected->Clear();
  WithActionsOff(*this, [&] {
    ShowFormNearControl(BUF_ORVEK_exp, TPlacement::Centre, g, nullptr);
    // Accepted rows have been deleted from the buffer, so the list is read again.
    DataSet()->Reload();
  });
}

void TBUF_ORVEK_fm::aLeftExecute(TObject*) {
  PriorColumnPage(g);
}

void TBUF_ORVEK_fm::aRightExecute(TObject*) {
  NextColumnPage(g);
}

void TBUF_ORVEK_fm::aAllExecute(TObject*) {
  Selected->SelectAll();
}
