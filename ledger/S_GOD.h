// The accounting years: the list (which the main window also uses to
// change the current year) and the card of one year with the figures of its
// book form entered by hand.
#pragma once

#include <array>

#include "app/QZForm.h"
#include "app/QZPrms.h"
#include "ledger/LedgerGrid.h"
#include "platform/ui/Forms.h"

class TS_GOD_fm : public TForm, public IPrmsHolder, public TLedgerGridParts {
  RUNTIME_CLASS(TS_GOD_fm, TForm)
 public:
  explicit TS_GOD_fm(TComponent* owner);
  ~TS_GOD_fm() override;

  TLabel* lEnt;
  TLabel* lTab;
  TLabel* lBs;
  TLabel* lIns;
  TLabel* lDel;
  TAction* aEsc;
  TAction* aEnt;
  TAction* aIns;
  TAction* aOpe;
  TAction* aDel;
  TAction* aTab;
  TPrms* Prms;

  TPrms* GetPrms() override { return Prms; }
  TDataSet* DataSet() const;

  void aEscExecute(TObject* sender);
  void aEntExecute(TObject* sender);
  void aInsExecute(TObject* sender);
  void aOpeExecute(TObject* sender);
  void aDelExecute(TObject* sender);
  void aTabExecute(TObject* sender);
  void gDblClick(TObject* sender);

 protected:
  void DoShow() override;
  void DoClose(TCloseAction& action) override;
  bool FSetUp = false;

 private:
  void ShowCardAndReload();
};

class TS_GOD_bk : public TQZBlankForm {
  RUNTIME_CLASS(TS_GOD_bk, TQZBlankForm)
 public:
  explicit TS_GOD_bk(TComponent* owner);

  TQZEditXo* eNAMEV;
  TQZEditXo* eGOD;
  TQZDateTimeEditXo* dDAT_K;
  TQZNumberEditXo* eSRAZN;
  // Lines 020 .. 110: the year and its amount.
  std::array<TQZEditXo*, 10> eG{};
  std::array<TQZNumberEditXo*, 10> eS{};
  TQZEditXo* eDOK_P;
  TQZEditXo* eSUBRF;
  TQZEditXo* eOKATO;
  TQZDateTimeEditXo* dDAT_F;
  TQZDateTimeEditXo* dDAT_T;
  TQZNumberEditXo* eSLD;

  void eGODChange(TObject* sender);

 protected:
  void FormShow() override;

 private:
  TQZEditXo* AddEdit(Integer left, Integer top, Integer width, Integer captionWidth);
  TQZNumberEditXo* AddNumber(Integer left, Integer top, Integer captionWidth);
  TQZDateTimeEditXo* AddDate(Integer left, Integer top, Integer captionWidth);
  bool Loading = false;
};

// The name of the column of line k (0 .. 9) of section III: "G020" ..
// "G110" with prefix "G", "S020" .. with "S".
AnsiString YearLineField(char prefix, Integer k);

extern TS_GOD_fm* S_GOD_fm;
extern TS_GOD_bk* S_GOD_bk;
