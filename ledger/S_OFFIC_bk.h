// The organisation card: the taxpayer's kind, name, identification
// numbers, address and bank accounts of the database's one organisation
// row. A sole trader has no registration reason code.
#pragma once

#include "app/QZForm.h"

class TS_OFFIC_bk : public TQZBlankForm {
  RUNTIME_CLASS(TS_OFFIC_bk, TQZBlankForm)
 public:
  explicit TS_OFFIC_bk(TComponent* owner);

  TQZComboBoxXo* cLICO;
  TQZEditXo* eNAMEP;
  TQZEditXo* eINN;
  TQZEditXo* eKPP;
  TQZEditXo* eOKPO;
  TQZEditXo* eADRES;
  TQZEditXo* eR_SCH;
  TLabel* lR_SCH;

  void cLICOChange(TObject* sender);
  // A hidden registration reason code is saved empty.
  void DoSave() override;

 protected:
  void FormShow() override;

 private:
  TQZEditXo* AddEdit(Integer left, Integer top, Integer width, Integer captionWidth);
  // The number's caption and the code's editor follow the kind.
  void UpdateLico();

  bool Loading = false;
};

extern TS_OFFIC_bk* S_OFFIC_bk;
