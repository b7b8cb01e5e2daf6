/*
 * Edits one asset and works out how much of its cost is expensed per quarter, in the tax period
 * and later. A change in an input editor leads to Recalc, which sets the captions and editable
 * boxes for the chosen mode, reads the editors into a TAssetAmounts, lets RecalcAssetAmounts
 * compute it and writes the result back. Loading is a counter shared by all of this: while it is
 * above zero the change handlers do nothing, which covers binding, writing back and closing.
 */
#include "ledger/OSNMA_bk.h"

#include "app/Dm.h"
#include "app/QZUtils.h"
#include "platform/runtime/Exceptions.h"

TOSNMA_bk* OSNMA_bk = nullptr;

namespace {

// A blank value is not a zero. RecalcAssetAmounts therefore replaces a cost of 0 by the other
// cost, but leaves a blank one blank.
bool IsZero(const Variant& value) {
  return !VarIsNull(value) && !VarIsEmpty(value) && static_cast<double>(value) == 0;
}

// An amount whose arithmetic fails is 0.
template <class TCompute>
Variant ZeroOnError(TCompute compute) {
  // Each amount is computed in its own call, so a failure in one of them, such as a division that
  // cannot be done, does not spoil the others. Exceptions not derived from the runtime's Exception
  // pass through.
  try {
    return compute();
  } catch (const Exception&) {
    return Variant(0);
  }
}

}  // namespace

// The codes are the keys of the cL_SUM combo. Null or an unknown code gives None, for which no
// amount is computed.
TAssetCalc AssetCalcOf(const Variant& mode) {
  const AnsiString code = VarToStr(mode);
  if (code == "r")
    return TAssetCalc::Manual;
  if (code == "u")
    return TAssetCalc::Acquired;
  if (code == "o")
    return TAssetCalc::Before;
  return TAssetCalc::None;
}

// The share of a quarter and the quarter's amount both divide by the count
// of quarters; the amount uses the share unrounded.
void RecalcAssetAmounts(TAssetCalc calc, TAssetAmounts& a) {
  if (calc == TAssetCalc::Acquired) {
    // The cost moves to the box this mode works from when the user switches modes. With STOIM 0
    // and OSTAT 120000 it becomes STOIM 120000 and OSTAT 0. The copy has to precede the zeroing,
    // or the amount would be lost.
    if (IsZero(a.STOIM))
      a.STOIM = a.OSTAT;
    a.SROK = AnsiString();
    a.OSTAT = 0;
  } else if (calc == TAssetCalc::Before) {
    // The mirror case: a remaining cost of 0 is taken from the initial cost before that one is set
    // to 0. The useful life in SROK is kept here.
    if (IsZero(a.OSTAT))
      a.OSTAT = a.STOIM;
    a.STOIM = 0;
  } else {
    // In the manual mode, and with no mode, the amounts stay as entered.
    return;
  }
  const Variant base = calc == TAssetCalc::Acquired ? a.STOIM : a.OSTAT;
  // With a base of 1000, a period share of 100 and 3 quarters, the quarter's share is 33.33 and
  // its amount 333.33. Going through the rounded share would give 333.30. The period's amount is
  // 1000.
  a.DOL_KVA = ZeroOnError([&] { return RoundVar(a.DOL_PER / a.KVA, 2); });
  a.SUM_KVA = ZeroOnError([&] { return RoundVar(base * a.DOL_PER / a.KVA / Variant(100), 2); });
  a.SUM_PER = ZeroOnError([&] { return RoundVar(base * a.DOL_PER / Variant(100), 2); });
  if (calc == TAssetCalc::Acquired) {
    a.SUM_PRED = 0;
    a.SUM_POSL = 0;
  } else {
    // What is left for later periods: a remaining cost of 100000 with 50000 for this period and
    // 20000 for earlier ones leaves 30000.
    a.SUM_POSL = a.OSTAT - a.SUM_PER - a.SUM_PRED;
  }
}

namespace {

// The caption of 250 fits to the left of the boxes at 260. A number box is 110 wide and ends at
// 370, so the hints at 380 stand 10 clear of it.
constexpr Integer kAmountLeft = 260;
constexpr Integer kAmountCaption = 250;
constexpr Integer kHintLeft = 380;

}  // namespace

TOSNMA_bk::TOSNMA_bk(TComponent* owner) : TQZBlankForm(owner) {
  SetClientWidth(620);
  SetClientHeight(540);
  cKV = AddCombo(70, 10, 200, 60);
  cKV->DropDownBox()->SetWidth(218);
  cNU = AddCombo(420, 10, 110, 140);
  lNU = AddLabel(535, 12, "");
  // Room for its marker "[*]" within the card.
  lNU->SetWidth(60);
  cL_SUM = AddCombo(70, 40, 200, 60);
  lL_SUM = AddLabel(275, 42, "");
  eNAMEP = new TQZEditXo(this);
  eNAMEP->SetParent(pBlank);
  eNAMEP->Caption()->SetCaptionWidth(160);
  eNAMEP->SetBounds(170, 70, 430, 34);
  dDAT_O = AddDate(112);
  dDAT_G = AddDate(138);
  dDAT_B = AddDate(164);
  eSTOIM = AddNumber(190);
  eSROK = new TQZEditXo(this);
  eSROK->SetParent(pBlank);
  eSROK->Caption()->SetCaptionWidth(kAmountCaption);
  eSROK->SetBounds(kAmountLeft, 216, 40, 20);
  AddLabel(kAmountLeft + 46, 218, "г."_a);
  eOSTAT = AddNumber(242);
  cKVA = AddCombo(kAmountLeft, 268, 110, kAmountCaption);
  cKVA->DropDownBox()->SetWidth(162);
  eDOL_PER = AddNumber(294);
  AddLabel(kHintLeft, 296, "%");
  eDOL_KVA = AddNumber(320);
  // The bracketed numbers in the hints are those SetCaptions puts on the boxes: [10] is the
  // period's share and [9] the count of quarters. Hints that depend on the mode are kept in
  // members and start empty.
  AddLabel(kHintLeft, 322, "%      [10]/[9]");
  eSUM_KVA = AddNumber(346);
  lSUM_KVA = AddLabel(kHintLeft, 348, "");
  eSUM_PER = AddNumber(372);
  AddLabel(kHintLeft, 374, "[12]*[9]");
  eSUM_PRED = AddNumber(398);
  lSUM_PRED = AddLabel(kHintLeft, 400, "");
  eSUM_POSL = AddNumber(424);
  lSUM_POSL = AddLabel(kHintLeft, 426, "");
  dDAT_REA = AddDate(450);
}

TQZComboBoxXo* TOSNMA_bk::AddCombo(Integer left, Integer top, Integer width, Integer captionWidth) {
  auto* combo = new TQZComboBoxXo(this);
  combo->SetParent(pBlank);
  combo->Caption()->SetCaptionWidth(captionWidth);
  combo->SetBounds(left, top, width, 20);
  return combo;
}

TQZNumberEditXo* TOSNMA_bk::AddNumber(Integer top) {
  auto* edit = new TQZNumberEditXo(this);
  edit->SetParent(pBlank);
  edit->Caption()->SetCaptionWidth(kAmountCaption);
  edit->SetBounds(kAmountLeft, top, 110, 20);
  return edit;
}

TQZDateTimeEditXo* TOSNMA_bk::AddDate(Integer top) {
  auto* date = new TQZDateTimeEditXo(this);
  date->SetParent(pBlank);
  date->Caption()->SetCaptionWidth(kAmountCaption);
  date->SetBounds(kAmountLeft, top, 90, 20);
  return date;
}

TLabel* TOSNMA_bk::AddLabel(Integer left, Integer top, const AnsiString& text) {
  auto* label = new TLabel(this);
  label->SetParent(pBlank);
  label->SetBounds(left, top, 220, 16);
  label->SetCaption(text);
  return label;
}

void TOSNMA_bk::FormShow() {
  // Assigned, not incremented: DoClose leaves the counter raised, and this brings it back to a
  // known value for the next showing.
  Loading = 1;
  SetCaption(" Расход на ОС и НМА"_a);
  DataSource = Dm->dsOSNMA;
  Mode = TBlankMode::Save;
  TQZBlankForm::FormShow();
  BindEditors();
  SetCaptions();
  // The counter is back at 0, so the two calls below take effect. They do once, with all editors
  // filled, what the change handlers skipped during the binding.
  --Loading;
  cNUChange(cNU);
  Recalc();
}

void TOSNMA_bk::BindEditors() {
  cKV->SetKeysAndItems({{"1", "1 квартал [1 полугодие ЕСХН]"_a},
                        {"2", "2 квартал [2 полугодие ЕСХН]"_a},
                        {"3", "3 квартал"_a},
                        {"4", "4 квартал"_a}});
  InitComboBox(cKV, "KV", DataSource, true);
  cNU->SetKeysAndItems({{"", "учитывать"_a}, {"*", "не учитывать"_a}});
  InitComboBox(cNU, "NU", DataSource, true);
  cL_SUM->SetKeysAndItems(
      {{"r", "вручную"_a}, {"u", "введено во время УСН"_a}, {"o", "введено до УСН"_a}});
  InitComboBox(cL_SUM, "L_SUM", DataSource, true);
  InitEdit(eNAMEP, "NAMEP", DataSource, true, "", nullptr, nullptr);
  InitDateEdit(dDAT_O, "DAT_O", DataSource, true, nullptr);
  InitDateEdit(dDAT_G, "DAT_G", DataSource, true, nullptr);
  InitDateEdit(dDAT_B, "DAT_B", DataSource, true, nullptr);
  InitNumberEdit(eSTOIM, "STOIM", DataSource, true, 11, 2);
  InitEdit(eSROK, "SROK", DataSource, true, "999", nullptr, nullptr);
  InitNumberEdit(eOSTAT, "OSTAT", DataSource, true, 11, 2);
  cKVA->SetKeysAndItems(
      {{"1", "1 [1 полугодие ЕСХН]"_a}, {"2", "2 [2 полугодия ЕСХН]"_a}, {"3", "3"}, {"4", "4"}});
  InitComboBox(cKVA, "KVA", DataSource, true);
  InitNumberEdit(eDOL_PER, "DOL_PER", DataSource, true, 6, 2);
  InitNumberEdit(eDOL_KVA, "DOL_KVA", DataSource, true, 6, 2);
  InitNumberEdit(eSUM_KVA, "SUM_KVA", DataSource, true, 11, 2);
  InitNumberEdit(eSUM_PER, "SUM_PER", DataSource, true, 11, 2);
  InitNumberEdit(eSUM_PRED, "SUM_PRED", DataSource, true, 11, 2);
  InitNumberEdit(eSUM_POSL, "SUM_POSL", DataSource, true, 11, 2);
  InitDateEdit(dDAT_REA, "DAT_REA", DataSource, true, nullptr);

  for (TQZComboBoxXo* combo : {cKV, cNU, cL_SUM, cKVA})
    combo->OnKeyDown = [this](TObject* s, Word& key, TShiftState shift) {
      SuppressDeleteKey(s, key, shift);
    };
  cNU->OnChange = [this](TObject* s) { cNUChange(s); };
  for (TQZComboBoxXo* combo : {cL_SUM, cKVA})
    combo->OnChange = [this](TObject* s) { cChange(s); };
  // These four are the typed inputs of the computation. The quarter's share and the three other
  // sums are results in the computing modes, so a change in them starts nothing.
  for (TQZNumberEditXo* amount : {eSTOIM, eOSTAT, eDOL_PER, eSUM_PRED})
    amount->OnChange = [this](TObject* s) { eChange(s); };
}

void TOSNMA_bk::SetCaptions() {
  cKV->Caption()->SetCaption("Период"_a);
  cNU->Caption()->SetCaption("При исчислении НБ"_a);
  cL_SUM->Caption()->SetCaption("Расчет"_a);
  eNAMEP->Caption()->SetCaption("Наименование  [2]"_a);
  dDAT_O->Caption()->SetCaption("Оплата  [3]"_a);
  dDAT_G->Caption()->SetCaption("Подача на гос.регистр.  [4]"_a);
  dDAT_B->Caption()->SetCaption("Ввод в эксплуатацию  [5]"_a);
  eSTOIM->Caption()->SetCaption("Первонач.стоимость  [6]"_a);
  eSROK->Caption()->SetCaption("Срок полезного использ.  [7]"_a);
  eOSTAT->Caption()->SetCaption("Остаточная стоимость  [8]"_a);
  cKVA->Caption()->SetCaption("Кол-во кварталов  [9]"_a);
  eDOL_PER->Caption()->SetCaption("Доля за налог.период [10]"_a);
  eDOL_KVA->Caption()->SetCaption("Доля за каждый квартал [11]"_a);
  eSUM_KVA->Caption()->SetCaption("Расходы за каждый кв. [12]"_a);
  eSUM_KVA->Caption()->Font()->SetColor(clBlue);
  eSUM_PER->Caption()->SetCaption("Расходы за налог.период [13]"_a);
  eSUM_PRED->Caption()->SetCaption("Расходы за пред.налог.периоды [14]"_a);
  eSUM_POSL->Caption()->SetCaption("Для списания в послед.пер. [15]"_a);
  dDAT_REA->Caption()->SetCaption("Выбытие/реализация [16]"_a);
}

void TOSNMA_bk::cNUChange(TObject*) {
  if (Loading > 0)
    return;
  const AnsiString value = VarToStr(cNU->Value());
  // A value other than these two leaves the marker as it was.
  if (value.empty())
    lNU->SetCaption("");
  else if (value == "*")
    lNU->SetCaption("[*]");
}

void TOSNMA_bk::cChange(TObject*) {
  Recalc();
}

void TOSNMA_bk::eChange(TObject* sender) {
  // A sender that is not a number editor casts to null, and then no box is spared in WriteAmounts.
  Recalc(dynamic_cast<TQZNumberEditXo*>(sender));
}

void TOSNMA_bk::Recalc(TQZNumberEditXo* typedIn) {
  if (Loading > 0)
    return;
  // WriteAmounts changes editors whose handlers call Recalc again. The raised counter makes those
  // nested calls return at once, and the final part lowers it even after an exception.
  ++Loading;
  TryFinally(
      [&] {
        // The general hints come first because ShowCalcMode replaces them only in the computing
        // modes. Set the other way round, they would overwrite the specific ones; left out, the
        // manual mode would keep the hints of the previous mode.
        lSUM_KVA->SetCaption("([6] или [8])*[11]/100"_a);
        lSUM_PRED->SetCaption("[13] за пред.налог.периоды"_a);
        lSUM_POSL->SetCaption("[8]-[13]-[14]");
        const TAssetCalc calc = AssetCalcOf(cL_SUM->Value());
        ShowCalcMode(calc);
        // This return leaves just the lambda, so the counter is still lowered. The manual mode has
        // its boxes enabled by now and its amounts are not written back.
        if (calc != TAssetCalc::Acquired && calc != TAssetCalc::Before)
          return;
        TAssetAmounts amounts = ReadAmounts();
        RecalcAssetAmounts(calc, amounts);
        WriteAmounts(amounts, typedIn);
      },
      [&] { --Loading; });
}

void TOSNMA_bk::ShowCalcMode(TAssetCalc calc) {
  auto number = [this](TQZNumberEditXo* edit, bool editable) {
    editable ? EnableNumberEdit(edit) : DisableNumberEdit(edit);
  };
  switch (calc) {
    case TAssetCalc::Manual:
      lL_SUM->SetCaption("");
      for (TQZNumberEditXo* edit :
           {eSTOIM, eOSTAT, eDOL_KVA, eSUM_KVA, eSUM_PER, eSUM_PRED, eSUM_POSL})
        number(edit, true);
      EnableEdit(eSROK);
      break;
    // One cost box is open at a time: the initial cost in Acquired, the remaining cost in Before,
    // where the useful life and the earlier periods' expense can be typed too. The four results
    // are locked in both. The share for the period and the count of quarters are not touched here
    // in either mode.
    case TAssetCalc::Acquired:
    case TAssetCalc::Before: {
      const bool before = calc == TAssetCalc::Before;
      lL_SUM->SetCaption("[a]");
      number(eSTOIM, !before);
      before ? EnableEdit(eSROK) : DisableEdit(eSROK);
      number(eOSTAT, before);
      for (TQZNumberEditXo* edit : {eDOL_KVA, eSUM_KVA, eSUM_PER, eSUM_POSL})
        number(edit, false);
      number(eSUM_PRED, before);
      lSUM_KVA->SetCaption(before ? "[8]*[11]/100" : "[6]*[11]/100");
      if (!before) {
        lSUM_PRED->SetCaption("");
        lSUM_POSL->SetCaption("");
      }
      break;
    }
    case TAssetCalc::None:
      break;
  }
}

TAssetAmounts TOSNMA_bk::ReadAmounts() const {
  // The values are matched by position, so their order must follow the fields of TAssetAmounts.
  // Reordering the fields without this list would mix up the amounts.
  return {eSTOIM->Value(),    eSROK->Value(),    eOSTAT->Value(),   cKVA->Value(),
          eDOL_PER->Value(),  eDOL_KVA->Value(), eSUM_KVA->Value(), eSUM_PER->Value(),
          eSUM_PRED->Value(), eSUM_POSL->Value()};
}

// The box being typed in keeps its text and caret: written back, "1" would
// show as "1,00" with the caret before the comma, and the next comma typed
// would be lost. The computation changes a typed amount only while it is
// 0, and then to the 0 the other base holds in that mode.
void TOSNMA_bk::WriteAmounts(const TAssetAmounts& a, const TQZNumberEditXo* typedIn) {
  const auto write = [typedIn](TQZNumberEditXo* edit, const Variant& value) {
    if (edit != typedIn)
      edit->SetValue(value);
  };
  // The count of quarters and the period's share are missing here because the computation never
  // changes them. The useful life needs no check against typedIn, since typing in it starts no
  // recomputation.
  write(eSTOIM, a.STOIM);
  eSROK->SetValue(a.SROK);
  write(eOSTAT, a.OSTAT);
  write(eDOL_KVA, a.DOL_KVA);
  write(eSUM_KVA, a.SUM_KVA);
  write(eSUM_PER, a.SUM_PER);
  write(eSUM_PRED, a.SUM_PRED);
  write(eSUM_POSL, a.SUM_POSL);
}

// No recomputation while the card closes: cancelling the row must not
// start an edit anew. A card that stays open (a refused save, an Esc that
// only closed a drop-down) computes again.
void TOSNMA_bk::DoSave() {
  ++Loading;
  TryFinally([&] { TQZBlankForm::DoSave(); }, [&] { StayOpenComputing(); });
}

void TOSNMA_bk::DoCancel() {
  ++Loading;
  TryFinally([&] { TQZBlankForm::DoCancel(); }, [&] { StayOpenComputing(); });
}

void TOSNMA_bk::DoClose(TCloseAction& action) {
  // Raised without a matching decrement, so changes that arrive during and after closing are
  // ignored until FormShow resets the counter.
  ++Loading;
  TQZBlankForm::DoClose(action);
}

void TOSNMA_bk::StayOpenComputing() {
  // mrNone means the card has not been told to close. A refused save takes the counter from 0 to 1
  // and back to 0; an accepted one leaves it at 1, and the handlers stay silent. Call this once
  // for each increment, or the count no longer balances.
  if (ModalResult() == mrNone)
    --Loading;
}
