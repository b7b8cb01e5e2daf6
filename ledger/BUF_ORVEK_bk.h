// The card of one import buffer row: its client and basis (typed or picked
// from the reference books), document number, date and amount.
#pragma once

#include "app/QZForm.h"

class TBUF_ORVEK_bk : public TQZBlankForm {
  RUNTIME_CLASS(TBUF_ORVEK_bk, TQZBlankForm)
 public:
  explicit TBUF_ORVEK_bk(TComponent* owner);

  TQZEditXo* eKLIEN;
  TQZEditXo* eDOKU;
  TQZDateTimeEditXo* dDATA;
  TQZNumberEditXo* eSUMMA;
  TQZEditXo* eOSNOV;

  void eKLIENEditButtons0Click(TObject* sender, bool& handled);
  void eOSNOVEditButtons0Click(TObject* sender, bool& handled);

 protected:
  void FormShow() override;

 private:
  TQZEditXo* AddEdit(Integer left, Integer top, Integer width, bool pickButton);
};

// The kind of entry the reference-book pickers offer for a buffer row of
// operation oper: "+" for income ("d..."), "-" for expense ("k..."), Null
// (every entry) for a row loaded without an operation.
Variant BufferEntryKind(const AnsiString& oper);

extern TBUF_ORVEK_bk* BUF_ORVEK_bk;
