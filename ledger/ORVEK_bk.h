// The card of one book entry: client, operation and basis picked from the
// reference books, the quarter and tax-base flags with their warnings, the
// document number, date and amount. A new entry walks through the client
// and operation pickers first.
#pragma once

#include "app/QZForm.h"

class TORVEK_bk : public TQZBlankForm {
  RUNTIME_CLASS(TORVEK_bk, TQZBlankForm)
 public:
  explicit TORVEK_bk(TComponent* owner);

  TQZEditXo* eKLIEN;
  TQZEditXo* eOPERA;
  TQZComboBoxXo* cKV;
  TLabel* lKV;
  TQZComboBoxXo* cNU;
  TLabel* lNU;
  TQZEditXo* eDOKU;
  TQZDateTimeEditXo* dDATA;
  TQZNumberEditXo* eSUMMA;
  TQZEditXo* eOSNOV;

  void dDATAChange(TObject* sender);
  void cKVChange(TObject* sender);
  void cNUChange(TObject* sender);
  void eKLIENEditButtons0Click(TObject* sender, bool& handled);
  void eOPERAEditButtons0Click(TObject* sender, bool& handled);
  void eOSNOVEditButtons0Click(TObject* sender, bool& handled);

  void DoInsertActivate() override;
  void DoSave() override;

 protected:
  void FormShow() override;

 private:
  TQZEditXo* AddEdit(Integer left, Integer top, Integer width, bool pickButton);
  TQZComboBoxXo* AddCombo(Integer left, Integer top);
  TLabel* AddMarker(Integer left, Integer top);
  // "+" for an income entry, "-" otherwise: the kind the pickers offer.
  AnsiString EntryKind() const;
  void WritePicked(TQZEditXo* edit, const Variant& value);

  bool Loading = false;
  // The walk of a new entry runs once per showing, not again when the card
  // comes back from its pickers.
  bool InsertWalked = false;
};

// The quarter warning: "[#]" when the date is missing, lies in another
// year than currentYear, or in another quarter than quarter; else "".
AnsiString QuarterMarker(const Variant& quarter, const Variant& date,
                         const AnsiString& currentYear);

extern TORVEK_bk* ORVEK_bk;
