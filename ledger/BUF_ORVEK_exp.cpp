#include "ledger/BUF_ORVEK_exp.h"

#include "app/Dm.h"
#include "app/QZDm.h"
#include "app/QZPrms.h"
#include "platform/ui/Forms.h"

namespace {

// Book column := buffer column, for the columns a row carries over.
constexpr const char* kCarriedColumns[] = {"OPER", "KLIEN", "DATA", "DOKU", "SUMMA", "OSNOV"};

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
// On success the buffer stands on the row after it.
bool AcceptRow(TDataSet* book, TDataSet* buffer, const AnsiString& quarter,
               const Variant& operation) {
  try {
    PostBookRow(book, buffer, quarter, operation);
    buffer->Delete();
    return true;
  } catch (const Exception&) {
    if (book->State() == dsInsert)
      book->Cancel();
    buffer->Next();
    return false;
  }
}

bool AcceptAll(TDataSet* book, TDataSet* buffer, const AnsiString& quarter,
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

}  // namespace

bool AcceptMarkedRows(const AnsiString& quarter, const Variant& operation, TControl* nearControl) {
  TDataSet* buffer = Dm->qBUF_ORVEK;
  bool failures = false;
  Screen->SetCursor(crHourGlass);
  buffer->DisableControls();
  TBookmark bookmark = buffer->GetBookmark();
  TryFinally([&] { failures = AcceptAll(Dm->qORVEK, buffer, quarter, operation); },
             [&] {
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
