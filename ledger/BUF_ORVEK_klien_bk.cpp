/*
 * Shows the new client's row in two bound edits, the short name and the full name, and saves it
 * through TbkQ. The caller has already inserted the row and filled both names from the buffer; it
 * copies the name back to the buffer only when the card ends with mrOk.
 */
#include "ledger/BUF_ORVEK_klien_bk.h"

#include "app/QZDm.h"
#include "app/QZPrms.h"
#include "ledger/ReferenceBooks.h"
#include "platform/runtime/SysUtils.h"

TBUF_ORVEK_klien_bk::TBUF_ORVEK_klien_bk(TComponent* owner, TDataSet* dataSet)
    : TbkQ(owner, dataSet) {
  SetClientHeight(180);
  SetCaption("  Карточка нового клиента"_a);
  Flags = bkfSave;
  eKLIEN = new TQZEditXo(this);
  eKLIEN->SetParent(pBlank);
  eKLIEN->Caption()->SetCaptionWidth(110);
  eKLIEN->SetBounds(130, 20, 220, 20);
  eNAMEP = new TQZEditXo(this);
  eNAMEP->SetParent(pBlank);
  eNAMEP->Caption()->SetCaptionWidth(110);
  // Three lines high, so that a long name wraps in view.
  eNAMEP->SetAutoSize(false);
  eNAMEP->SetWordWrap(true);
  eNAMEP->SetBounds(130, 50, 330, 52);
  lSTS = new TLabel(this);
  lSTS->SetParent(pBlank);
  lSTS->SetAlignment(taRightJustify);
  lSTS->SetBounds(130, 110, 330, 16);
  lSTS->Font()->SetColor(clBlue);

  InitEdit(eKLIEN, "KLIEN", DataSource, true, "", nullptr, nullptr);
  InitEdit(eNAMEP, "NAMEP", DataSource, true, "", nullptr, nullptr);
  eKLIEN->Caption()->SetCaption("Клиент"_a);
  eNAMEP->Caption()->SetCaption("Наименование"_a);
  eKLIEN->OnExit = [this](TObject* s) { eKLIENExit(s); };
  // Without a dataset the status label keeps no text.
  if (dataSet)
    lSTS->SetCaption(ReferenceStatusText(dataSet->FieldByName("STS")->AsString()));
}

void TBUF_ORVEK_klien_bk::FormShow() {
  TbkQ::FormShow();
  aSave->SetCaption("Создать"_a);
  aSave->SetHint("Создать"_a);
  SetActiveControl(eKLIEN);
}

void TBUF_ORVEK_klien_bk::eKLIENExit(TObject*) {
  // Only an empty full name is filled, so one the user typed is not overwritten.
  if (eNAMEP->Text().empty())
    eNAMEP->SetText(eKLIEN->Text());
}

// A refused client keeps the card open: a name already in the book says
// "Повтор", anything else shows its own message and goes to the log.
void TBUF_ORVEK_klien_bk::DoSave() {
  // A missing client name stops here, before the base class tries to save.
  if (!RequiredTextGiven(eKLIEN))
    return;
  try {
    TbkQ::DoSave();
  } catch (const Exception& e) {
    // The duplicate is recognised by the constraint's name in the message, so renaming the
    // constraint in the database means changing this text too.
    if (Pos("UNQ$S_KLIEN_KLIEN", AnsiUpperCase(e.Message())) > 0) {
      ShowErrorDialog("Повтор"_a, nullptr);
      SetActiveControl(eKLIEN);
    } else {
      ShowErrorDialog(DatabaseErrorText(e, QZDm->db->DBName()), &e);
    }
  }
}
