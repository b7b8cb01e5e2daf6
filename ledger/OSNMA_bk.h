// The card of one asset: its dates, cost, useful life, quarters of use and
// shares, with the quarter's, the tax period's, the earlier periods' and
// the last period's expense computed from the calculation mode.
#pragma once

#include "app/QZForm.h"

// The amounts of an asset as the card's editors hold them; KVA is the
// number of quarters as its key text "1".."4".
struct TAssetAmounts {
  Variant STOIM;
  Variant SROK;
  Variant OSTAT;
  Variant KVA;
  Variant DOL_PER;
  Variant DOL_KVA;
  Variant SUM_KVA;
  Variant SUM_PER;
  Variant SUM_PRED;
  Variant SUM_POSL;
};

// The calculation modes of an asset (L_SUM).
enum class TAssetCalc : Byte {
  Manual,    // "r": every amount typed by hand
  Acquired,  // "u": acquired under the simplified regime, base STOIM
  Before,    // "o": acquired before it, base OSTAT
  None,      // any other value: nothing is computed
};

TAssetCalc AssetCalcOf(const Variant& mode);

// Computes the amounts of calc in place; Manual and None change nothing.
// The share and the two period amounts that cannot be computed (a
// quarter count that is no number, say) become 0.
void RecalcAssetAmounts(TAssetCalc calc, TAssetAmounts& amounts);

class TOSNMA_bk : public TQZBlankForm {
  RUNTIME_CLASS(TOSNMA_bk, TQZBlankForm)
 public:
  explicit TOSNMA_bk(TComponent* owner);

  TQZComboBoxXo* cKV;
  TQZComboBoxXo* cNU;
  TLabel* lNU;
  TQZComboBoxXo* cL_SUM;
  TLabel* lL_SUM;
  TQZEditXo* eNAMEP;
  TQZDateTimeEditXo* dDAT_O;
  TQZDateTimeEditXo* dDAT_G;
  TQZDateTimeEditXo* dDAT_B;
  TQZNumberEditXo* eSTOIM;
  TQZEditXo* eSROK;
  TQZNumberEditXo* eOSTAT;
  TQZComboBoxXo* cKVA;
  TQZNumberEditXo* eDOL_PER;
  TQZNumberEditXo* eDOL_KVA;
  TQZNumberEditXo* eSUM_KVA;
  TLabel* lSUM_KVA;
  TQZNumberEditXo* eSUM_PER;
  TQZNumberEditXo* eSUM_PRED;
  TLabel* lSUM_PRED;
  TQZNumberEditXo* eSUM_POSL;
  TLabel* lSUM_POSL;
  TQZDateTimeEditXo* dDAT_REA;

  void cNUChange(TObject* sender);
  // The mode or the quarter count changed.
  void cChange(TObject* sender);
  // An amount the computation starts from changed.
  void eChange(TObject* sender);

  void DoSave() override;
  void DoCancel() override;

 protected:
  void FormShow() override;
  void DoClose(TCloseAction& action) override;

 private:
  TQZComboBoxXo* AddCombo(Integer left, Integer top, Integer width, Integer captionWidth);
  TQZNumberEditXo* AddNumber(Integer top);
  TQZDateTimeEditXo* AddDate(Integer top);
  TLabel* AddLabel(Integer left, Integer top, const AnsiString& text);
  void BindEditors();
  void SetCaptions();
  // typedIn: the amount box whose typing started the computation, or none.
  void Recalc(TQZNumberEditXo* typedIn = nullptr);
  // The editors' states of calc: which amounts are typed, which computed.
  void ShowCalcMode(TAssetCalc calc);
  TAssetAmounts ReadAmounts() const;
  void WriteAmounts(const TAssetAmounts& amounts, const TQZNumberEditXo* typedIn);
  // Lowers Loading again after a save or cancel that left the card open.
  void StayOpenComputing();

  // Above 0 while the card sets itself up, recomputes or closes: the change
  // handlers then do nothing.
  Integer Loading = 0;
};

extern TOSNMA_bk* OSNMA_bk;
