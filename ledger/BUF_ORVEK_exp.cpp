/*
 * Moves the marked rows of the import buffer into the income and expense book, and holds the
 * dialog that starts this. The dialog asks for a quarter and then an operation when first
 * activated, and saving hands both to AcceptMarkedRows. The buffer is then walked row by row, each
 * accepted row being posted to the book and deleted from the buffer. A refused row does not stop
 * the walk; it is reported at the end.
 */
#include "ledger/BUF_ORVEK_exp.h"

#include "app/Dm.h"
#include "app/MainForm.h"
#include "app/QZDm.h"
#include "app/QZPrms.h"
#include "ledger/Oper_fm.h"
#include "ledger/ReferenceBooks.h"
#include "platform/ui/Forms.h"

namespace {

// Book column := buffer column, for the columns a row carries over.
constexpr const char* kCarriedColumns[] = {"OPER", "KLIEN", "DATA", "DOKU", "SUMMA", "OSNOV"};

// The quarter is the one chosen in the dialog, not one worked out from the row's DATA. The carried
// columns must have the same names in both datasets. An exception can leave the book in insert
// state, which AcceptRow cleans up.
void PostBookRow(TDataSet* book, TDataSet* buffer, const AnsiString& quarter,
                 const Variant& operation) {
  book->Insert();
  Variant id;
  QZDm->NewId(id);
  book->FieldByName("NMR")->SetValue(id);
  book->FieldByName("GOD_NMR")->SetValue(Dm->YearNmr);
  book->FieldByName("KV")->SetAsString(quarter);
  book->FieldByName("OPERA")->SetValue(operation);
  for (const char* column : kCarriedColumns)
    book->FieldByName(column)->SetValue(buffer->FieldByName(column)->Value());
  book->FieldByName("NU")->SetAsString("");
  book->FieldByName("STS")->SetAsInteger(0);
  book->Post();
}

// Moves one marked, dated row; false when the book or the buffer refused it.
// The book row and the buffer's delete go in one transaction of the update
// transaction both datasets share: when the delete is refused the book row
// is rolled back too, so accepting again cannot book the row twice. On
// success the buffer stands on the row after it.
bool AcceptRow(TpTRMDataSet* book, TpTRMDataSet* buffer, const AnsiString& quarter,
               const Variant& operation) {
  TTRMTransaction* transaction = book->UpdateTransaction();
  if (!transaction->Active())
    transaction->StartTransaction();
  // These two tell the handler how far the row got: posted is filled once the book row is in,
  // deleted once the buffer has moved on.
  Variant posted = Null();
  bool deleted = false;
  try {
    PostBookRow(book, buffer, quarter, operation);
    posted = book->FieldByName("NMR")->Value();
    buffer->Delete();
    deleted = true;
    transaction->Commit();
    return true;
  } catch (const Exception&) {
    // A failed Post leaves the new row pending, and Cancel drops it. If the delete or the commit
    // failed instead, the row is already posted and has to leave the book's cache, to match the
    // rolled-back table.
    if (book->State() == dsInsert)
      book->Cancel();
    else if (!VarIsNull(posted) && book->Locate("NMR", posted, {}))
      book->DeleteFromCache();
    if (transaction->Active())
      transaction->RollBack();
    // After a successful Delete the buffer already stands on the next row, and another Next would
    // skip it.
    if (!deleted)
      buffer->Next();
    return false;
  }
}

// True means that a marked row was refused, the opposite sense of AcceptRow. Each branch has to
// move the buffer on or the loop would not end; AcceptRow does so on success and on failure.
bool AcceptAll(TpTRMDataSet* book, TpTRMDataSet* buffer, const AnsiString& quarter,
               const Variant& operation) {
  bool failures = false;
  buffer->First();
  while (!buffer->Eof()) {
    if (buffer->FieldByName("STS")->AsString() != "*") {
      buffer->Next();
    } else if (buffer->FieldByName("DATA")->IsNull()) {
      failures = true;
      buffer->Next();
    } else if (!AcceptRow(book, buffer, quarter, operation)) {
      failures = true;
    }
  }
  return failures;
}

// Runs AcceptAll with the two datasets' own commits held back.
bool AcceptAllInTransactions(TpTRMDataSet* book, TpTRMDataSet* buffer, const AnsiString& quarter,
                             const Variant& operation) {
  const bool bookCommits = book->AutoCommit;
  const bool bufferCommits = buffer->AutoCommit;
  // If the book committed by itself at Post, its row would be out of reach of AcceptRow's
  // rollback.
  book->AutoCommit = false;
  buffer->AutoCommit = false;
  bool failures = false;
  TryFinally([&] { failures = AcceptAll(book, buffer, quarter, operation); },
             [&] {
               book->AutoCommit = bookCommits;
               buffer->AutoCommit = bufferCommits;
             });
  return failures;
}

}  // namespace

bool AcceptMarkedRows(const AnsiString& quarter, const Variant& operation, TControl* nearControl) {
  TpTRMDataSet* buffer = Dm->qBUF_ORVEK;
  bool failures = false;
  Screen->SetCursor(crHourGlass);
  buffer->DisableControls();
  TBookmark bookmark = buffer->GetBookmark();
  TryFinally([&] { failures = AcceptAllInTransactions(Dm->qORVEK, buffer, quarter, operation); },
             [&] {
               // The bookmarked row may itself have been accepted and deleted; the first row is
               // shown then.
               if (buffer->BookmarkValid(bookmark))
                 buffer->GotoBookmark(bookmark);
               else
                 buffer->First();
               buffer->FreeBookmark(bookmark);
               buffer->EnableControls();
               Screen->SetCursor(crDefault);
             });
  if (failures)
    ShowInfoDialog("Не все отмеченные документы приняты."_a, "Возможные причины: "_a,
                   "нет даты документа, нет клиента в справочнике"_a, nearControl);
  return failures;
}

// ---------------------------------------------------------------------------
// TBUF_ORVEK_exp

TBUF_ORVEK_exp* BUF_ORVEK_exp = nullptr;

namespace {

// The quarter picker stands at the main window's right edge.
void PlaceQuarterPicker(TOper_fm* picker) {
  if (!MainForm)
    return;
  // The picker takes half the room and starts a quarter of the way down, which centres it: a
  // client height of 882 gives room 800, an offset of 200 and a height of 400.
  const Integer room = MainForm->ClientHeight() - 82;
  picker->SetPosition(poDesigned);
  picker->SetLeft(MainForm->Left() + MainForm->Width() - picker->Width() - 11);
  picker->SetTop(MainForm->Top() + 93 + room / 4);
  picker->SetHeight(room / 2);
}

AnsiString AskQuarter() {
  Application->CreateForm(Oper_fm);
  TOper_fm* picker = Oper_fm;
  AnsiString choice;
  TryFinally(
      [&] {
        picker->Mode = "KVA";
        PlaceQuarterPicker(picker);
        picker->ShowModal();
        // Copied while the picker still exists. An empty choice makes AskChoices give up.
        choice = picker->Choice;
      },
      [&] { picker->Release(); });
  return choice;
}

}  // namespace

TBUF_ORVEK_exp::TBUF_ORVEK_exp(TComponent* owner) : TQZBlankForm(owner) {
  SetClientWidth(489);
  SetClientHeight(120);
  lCaption = new TLabel(this);
  lCaption->SetParent(pBlank);
  lCaption->SetAlignment(taRightJustify);
  lCaption->SetBounds(16, 16, 450, 16);
  lCaption->SetCaption("Прием отмеченных данных в доходы и расходы"_a);
  lText = new TLabel(this);
  lText->SetParent(pBlank);
  lText->SetAlignment(taCenter);
  lText->SetBounds(16, 44, 450, 16);
  lText->Font()->SetColor(clBlue);
}

// Save and Cancel show once the quarter and the operation are chosen.
void TBUF_ORVEK_exp::FormShow() {
  SetCaption("");
  Mode = TBlankMode::Both;
  TQZBlankForm::FormShow();
  lText->SetCaption("");
  aSave->SetCaption("Принять"_a);
  aSave->SetHint("Принять"_a);
  aSave->SetEnabled(false);
  bSave->SetVisible(false);
  bCancel->SetVisible(false);
}

void TBUF_ORVEK_exp::Activate() {
  TQZBlankForm::Activate();
  // Closing the pickers activates the card again.
  if (Asked)
    return;
  // Set before the pickers open, because their closing activates this form while AskChoices is
  // still running and would start a second round.
  Asked = true;
  if (!AskChoices()) {
    SetModalResult(mrCancel);
    return;
  }
  aSave->SetEnabled(true);
  bSave->SetVisible(true);
  bCancel->SetVisible(true);
  // Comes after SetVisible(true), since a hidden button cannot take the focus.
  SetActiveControl(bCancel);
}

// The label grows with each answer, so the earlier ones can be read while the next picker is open:
// year 2024 and quarter 1 give "2024 г., 1 квартал", and the operation is added last.
bool TBUF_ORVEK_exp::AskChoices() {
  AnsiString text = Dm->YearGod + " г."_a;
  lText->SetCaption(text);
  Quarter = AskQuarter();
  if (Quarter.empty())
    return false;
  text += ", " + Quarter + " квартал"_a;
  lText->SetCaption(text);
  Operation = PickFromList(S_OPERA_fm, {}, "OPERA");
  if (VarIsNull(Operation))
    return false;
  lText->SetCaption(text + ", " + VarToStr(Operation));
  return true;
}

void TBUF_ORVEK_exp::DoSave() {
  if (Quarter.empty() || VarIsNull(Operation))
    return;
  // Rows left behind have already been reported to the user, so the result is dropped and saving
  // finishes the same way.
  AcceptMarkedRows(Quarter, Operation, this);
  TQZBlankForm::DoSave();
}
