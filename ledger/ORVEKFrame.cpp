/*
 * Runs the book section: it binds the grid to the book's data set, opens it for the current year
 * and carries out the user's actions on entries. OpenSection prepares columns, actions, print menu
 * and parameters, and CloseSection switches the actions off and closes the data. Actions that show
 * a window run inside WithActionsOff, so no other grid action can start meanwhile, and those that
 * may change entries reload the book afterwards. The filter lives in the data set's parameters,
 * from which the caption above the grid is also made.
 */
#include "ledger/ORVEKFrame.h"

#include "app/Dm.h"
#include "app/QZDm.h"
#include "db/dataset/pTRMDataSet.h"
#include "ledger/ORVEK_bk.h"
#include "ledger/ORVEK_flt.h"
#include "ledger/Oper_fm.h"
#include "platform/runtime/CodePages.h"

std::function<void()> ShowImportBuffer;

TORVEKFrame::TORVEKFrame(TComponent* owner) : TSectionFrame(owner, "DELIT") {
  SetName("ORVEKFrame");
  g->SetOptionsXo({dghFixed3D, dghHighlightFocus, dghClearSelection, dghIncSearch,
                   dghPreferIncSearch, dghDialogFind, dghColumnResize, dghColumnMove});
  g->SetAutoFitColWidths(true);
  g->VertScrollBar()->SetVisibleMode(sbAlwaysShowXo);
  g->OnDblClick = [this](TObject* s) { gDblClick(s); };
  // The literals are UTF-8 and are converted for the ANSI captions. AddLegend packs each label
  // behind the one before, so the order here is the order on the strip.
  for (const char* text : {"  Ins", "  Ent:Bs", "  Del", "  Tb", "   ^ ", "-п/п", "   ~", "c-копия",
                           "   ~", "f-фильтр", "   ~", "s-сумма"})
    AddLegend(*this, Utf8ToAnsi(text));
  for (const char* text : {"p  ", "  ^", "z-загрузить", "  ~"})
    AddLegend(*this, Utf8ToAnsi(text), true);
}

void TORVEKFrame::AddColumns() {
  // OpenSection calls this at each opening, so without clearing, the columns would be doubled the
  // second time.
  g->Columns()->Clear();
  AddGridColumn(g, 0, "DOK_G", 143, TColumnAlign::Left, "Документ"_a);
  AddGridColumn(g, 1, "KLIEN_G", 146, TColumnAlign::Left, "Клиент"_a);
  AddGridColumn(g, 1, "OPERA_G", 146, TColumnAlign::Left, "Операция"_a);
  AddGridColumn(g, 1, "NU_G", 20, TColumnAlign::Centre, "НБ"_a);
  AddGridColumn(g, 1, "DT_G", 85, TColumnAlign::Right, "Доход"_a);
  AddGridColumn(g, 1, "KT_G", 85, TColumnAlign::Right, "Расход"_a);
  TColumnXo* mark = AddGridColumn(g, 1, "STS_G", 16, TColumnAlign::Centre, "");
  AddGridColumn(g, 1, "OSNOV_G", 0, TColumnAlign::Left, "Основание"_a);
  AddGridColumn(g, 2, "OSNOV_G", 604, TColumnAlign::Left, "Основание"_a);
  TColumnXo* quarter = AddGridColumn(g, 2, "KV_G", 0, TColumnAlign::Left, "Кв"_a);
  SetupMarkAndQuarter(mark, quarter);
}

void TORVEKFrame::SetupActions() {
  g->SetPopupMenu(pmGrid);
  pmGrid->Items()->Clear();
  auto add = [this](TShortCut key, const AnsiString& caption, TToolBar* bar, Integer image,
                    void (TORVEKFrame::*handler)(TObject*), bool menu = true) {
    // The handler is kept as a member pointer and called on this frame. Passing false for menu
    // leaves the action out of the pop-up menu while its key still works.
    return AddGridAction(*this, key, caption, bar, image, menu ? pmGrid : nullptr,
                         [this, handler](TObject* s) { (this->*handler)(s); });
  };
  // aEsc also serves OpenSection as the sign that the actions exist. Its handler comes from the
  // base class, whose member pointer converts to one of this class.
  aEsc = add(ShortCut(VK_ESCAPE, {}), "", nullptr, -1, &TSectionFrame::aEscExecute, false);
  aEnt = add(ShortCut(VK_RETURN, {}), "Выбрать"_a, nullptr, -1, &TORVEKFrame::aEntExecute);
  aIns = add(ShortCut(VK_INSERT, {}), "Создать"_a, tb1, 10, &TORVEKFrame::aInsExecute);
  aOpe = add(ShortCut(VK_BACK, {}), "Открыть"_a, tb1, 11, &TORVEKFrame::aOpeExecute);
  aDel = add(ShortCut(VK_DELETE, {}), "Удалить"_a, tb1, 12, &TORVEKFrame::aDelExecute);
  aTab = add(ShortCut(VK_TAB, {}), "Метка"_a, nullptr, 13, &TORVEKFrame::aTabExecute);
  aUp = add(ShortCut(VK_UP, {ssCtrl}), "Вверх  [п/п]"_a, nullptr, -1, &TORVEKFrame::aUpExecute);
  aDown =
      add(ShortCut(VK_DOWN, {ssCtrl}), "Вниз  [п/п]"_a, nullptr, -1, &TORVEKFrame::aDownExecute);
  aCpy = add(ShortCut('C', {ssAlt}), "Копия"_a, tb1, 14, &TORVEKFrame::aCpyExecute);
  aImp = add(ShortCut('Z', {ssAlt}), "Загрузить [*.dbf]"_a, tb1, 19, &TORVEKFrame::aImpExecute);
  aSum = add(ShortCut('S', {ssAlt}), "Сумма"_a, tb1, 15, &TORVEKFrame::aSumExecute);
  aPrn = add(ShortCut('P', {ssCtrl}), "Печать"_a, tb1, 0, &TORVEKFrame::aPrnExecute);
  aFlt = add(ShortCut('F', {ssAlt}), "Фильтр"_a, tb1, 16, &TORVEKFrame::aFltExecute);
  aLeft = add(ShortCut(VK_LEFT, {}), "Сдвиг влево"_a, tb2, 17, &TORVEKFrame::aLeftExecute);
  aRight = add(ShortCut(VK_RIGHT, {}), "Сдвиг вправо"_a, tb2, 18, &TORVEKFrame::aRightExecute);
  aAll = add(ShortCut('A', {ssCtrl}), "Выделить все"_a, nullptr, -1, &TORVEKFrame::aAllExecute);
}

void TORVEKFrame::OpenSection() {
  BindDataSource(Dm->dsORVEK);
  g->SetDataSource(DataSource());
  // SetOptions replaces the whole set, so the current options are read, extended and written back.
  TDBGridOptions options = g->Options();
  options.Include(dgMultiSelect);
  g->SetOptions(options);
  g->SetTag(1);
  AddColumns();
  // Actions are made once; a later opening only finds them again.
  if (!aEsc)
    SetupActions();
  // The print menu is filled again at each opening, so the old item is removed first.
  pmPrn->Items()->Clear();
  auto* item = new TMenuItem(pmPrn);
  item->SetCaption("Список документов"_a);
  item->OnClick = [this](TObject* s) { PrintDocumentList(s); };
  pmPrn->Items()->Add(item);

  lFlt->SetCaption("");
  TpTRMDataSet* book = DataSet();
  // The data set is closed while its parameters change and takes them at Open. The filter
  // parameters return to Null together with the emptied caption, so a filter from an earlier visit
  // does not survive. Last then puts the cursor on the final entry.
  book->Close();
  book->ParamByName("GOD_NMR_")->SetAsVariant(Dm->YearNmr);
  for (const char* name : {"DF_", "DT_", "KLIEN_", "OPERA_", "STS_"})
    book->ParamByName(name)->SetAsVariant(Null());
  book->Open();
  book->Last();
  // SetFocus raises an exception for a control that cannot take the focus, for instance while its
  // window is hidden.
  if (g->CanFocus())
    g->SetFocus();
  EnableGridActions();
}

void TORVEKFrame::CloseSection() {
  // The actions go off before the data closes, so none can run on a closed book.
  DisableGridActions();
  if (DataSet())
    DataSet()->Close();
}

void TORVEKFrame::ReloadBook() {
  ReloadAtCurrentRow();
}

Integer TORVEKFrame::ShowCard(TPrms* prms) {
  return ShowFormNearControl(ORVEK_bk, TPlacement::Centre, g, prms);
}

void TORVEKFrame::PresetNewRow() {
  PresetKeys("GOD_NMR", "KV");
  DataSet()->FieldByName("DATA")->SetAsDateTime(CurrentWorkDate());
}

void TORVEKFrame::aEntExecute(TObject* sender) {
  aOpeExecute(sender);
}

void TORVEKFrame::gDblClick(TObject*) {
  // Going through the action makes a double click obey its enabled state: nothing opens while
  // WithActionsOff is in force or before the actions are made.
  if (aEnt && aEnt->Enabled())
    aEnt->Execute();
}

void TORVEKFrame::aInsExecute(TObject*) {
  Selected->Clear();
  WithActionsOff([&] {
    AnsiString choice;
    Application->CreateForm(Oper_fm);
    TOper_fm* picker = Oper_fm;
    TryFinally(
        [&] {
          picker->Mode = "ORVEK";
          picker->ShowModal();
          // The choice is copied out while the picker still exists; Release follows.
          choice = picker->Choice;
        },
        [&] { picker->Release(); });
    if (choice.empty())
      return;
    TpTRMDataSet* book = DataSet();
    // The order matters: clearing the fields comes before the presets, which it would wipe, and
    // OPER is set before the card opens, because the card takes its title and the kind of its pick
    // lists from it.
    book->Insert();
    ClearDataFields(book);
    PresetNewRow();
    book->FieldByName("OPER")->SetAsString(choice);
    TPrms prms;
    // This value makes the card ask for client and operation by itself. The bag is a local, which
    // is enough because the card is modal.
    prms.SetValue("Ins", "New");
    ShowCard(&prms);
    ReloadBook();
  });
}

void TORVEKFrame::aOpeExecute(TObject*) {
  if (!OnEntryRow())
    return;
  Selected->Clear();
  WithActionsOff([&] {
    // Without a bag the card skips the questions it asks for a new entry.
    ShowCard(nullptr);
    ReloadBook();
  });
}

void TORVEKFrame::aDelExecute(TObject*) {
  DeleteEntries();
}

void TORVEKFrame::aTabExecute(TObject*) {
  ToggleMark();
}

void TORVEKFrame::aUpExecute(TObject*) {
  MoveRow(true, "ORVEK_CHNMR", "DATA");
}

void TORVEKFrame::aDownExecute(TObject*) {
  MoveRow(false, "ORVEK_CHNMR", "DATA");
}

void TORVEKFrame::aCpyExecute(TObject*) {
  // CopyEntry receives the presets and the card as callbacks. The copy gets the same presets as a
  // new entry, the work date among them, but its bag comes from CopyEntry.
  CopyEntry([this] { PresetNewRow(); },
            [this](TPrms* prms) {
              ShowCard(prms);
              ReloadBook();
            });
}

void TORVEKFrame::aImpExecute(TObject*) {
  Selected->Clear();
  WithActionsOff([&] {
    TpTRMDataSet* book = DataSet();
    // The grid stays still while the import list is open. On the way out the old row is restored
    // before the controls are enabled, so the grid does not jump, and the bookmark is checked
    // because its row may be gone. Both happen even if the list throws; the reload that brings in
    // new rows runs only after a normal return.
    book->DisableControls();
    const TBookmark bookmark = book->GetBookmark();
    TryFinally(
        [&] {
          if (ShowImportBuffer)
            ShowImportBuffer();
        },
        [&] {
          if (book->BookmarkValid(bookmark))
            book->GotoBookmark(bookmark);
          book->EnableControls();
        });
    ReloadBook();
  });
}

void TORVEKFrame::aSumExecute(TObject*) {
  Selected->Clear();
  WithActionsOff([&] { ShowFormNearControl(ORVEK_sum, TPlacement::Centre, g, nullptr); });
}

void TORVEKFrame::aPrnExecute(TObject*) {
  TToolButton* button = nullptr;
  // AddGridAction returns the action and not its button, so the button is found by the action it
  // carries.
  for (Integer i = 0; i < tb1->ButtonCount(); ++i)
    if (tb1->Buttons(i)->Action() == aPrn)
      button = tb1->Buttons(i);
  if (button) {
    button->SetDropdownMenu(pmPrn);
    PopupButtonMenu(ClientToScreen(TPoint{0, 0}), button);
  }
}

void TORVEKFrame::PrintDocumentList(TObject*) {
  // The actions must be on again before the keys are sent, because Ctrl+P is the shortcut of aPrn
  // and a disabled action would not answer it.
  WithActionsOff([&] { ShowReport("p_orvek", 0, DataSet()); });
  // Ctrl+P and Down open the print menu again on its item.
  SendKeyDown(VK_LCONTROL);
  PressKey('P');
  // Ctrl is released before Down is pressed: Ctrl+Down is the shortcut that moves the entry.
  SendKeyUp(VK_LCONTROL);
  PressKey(VK_DOWN);
}

void TORVEKFrame::aFltExecute(TObject*) {
  Selected->Clear();
  WithActionsOff([&] {
    // Any result but mrOk leaves the caption and the loaded rows as they were. After mrOk the
    // caption is built from the book's parameters, so it shows what the reload will use.
    if (ShowFormNearControl(ORVEK_flt, TPlacement::Centre, g, nullptr) != mrOk)
      return;
    TpTRMDataSet* book = DataSet();
    lFlt->SetCaption(BookFilterLine(
        book->ParamByName("DF_")->AsVariant(), book->ParamByName("DT_")->AsVariant(),
        book->ParamByName("KLIEN_")->AsVariant(), book->ParamByName("OPERA_")->AsVariant(),
        book->ParamByName("STS_")->AsVariant()));
    ReloadBook();
  });
}

void TORVEKFrame::aLeftExecute(TObject*) {
  PriorColumnPage(g);
}

void TORVEKFrame::aRightExecute(TObject*) {
  NextColumnPage(g);
}

void TORVEKFrame::aAllExecute(TObject*) {
  // New, open, import, totals and filter drop this selection before they show their window.
  Selected->SelectAll();
}
