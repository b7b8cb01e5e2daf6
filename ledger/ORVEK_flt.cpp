/*
 * Narrows the book to chosen entries and shows money totals for that same choice. The selecting
 * parameters of Dm->qORVEK are the state both cards work from. The filter card loads its editors
 * from them on showing and writes them back when saved; the totals card copies them into the
 * ORVEK_SUM procedure, runs it and spreads the result over an income and an expense column.
 * BookFilterLine turns five such values into one line of text and touches neither card.
 */
#include "ledger/ORVEK_flt.h"

#include "app/Dm.h"
#include "app/QZDm.h"
#include "app/QZUtils.h"
#include "ledger/ReferenceBooks.h"
#include "platform/runtime/FormatSettings.h"

TORVEK_flt* ORVEK_flt = nullptr;
TORVEK_sum* ORVEK_sum = nullptr;

namespace {

// Both of the variant's valueless states count as not set. An empty string is a value and counts
// as set.
bool IsSet(const Variant& value) {
  return !VarIsNull(value) && !VarIsEmpty(value);
}

}  // namespace

// The separators are added whether or not their values are set, so a reader can tell by position
// which value is present. With a start date of 1 February 2024 and nothing else the result is " [
// 01.02.24-,,, ]".
AnsiString BookFilterLine(const Variant& df, const Variant& dt, const Variant& klien,
                          const Variant& opera, const Variant& sts) {
  if (!IsSet(df) && !IsSet(dt) && !IsSet(klien) && !IsSet(opera) && !IsSet(sts))
    return "";
  AnsiString line = " [ ";
  if (IsSet(df))
    line += FormatDateVar(df, "dd.mm.yy", false);
  line += "-";
  if (IsSet(dt))
    line += FormatDateVar(dt, "dd.mm.yy", false);
  line += ",";
  if (IsSet(klien))
    line += VarToStr(klien);
  line += ",";
  if (IsSet(opera))
    line += VarToStr(opera);
  line += ",";
  // A set mark other than 1 reads as "без метки".
  if (IsSet(sts))
    line += VarToStr(sts) == "1" ? "с меткой"_a : "без метки"_a;
  return line + " ]";
}

// ---------------------------------------------------------------------------
// TORVEK_flt

TORVEK_flt::TORVEK_flt(TComponent* owner) : TQZBlankForm(owner) {
  SetClientWidth(420);
  SetClientHeight(200);
  dDF = AddDate(110, 14);
  dDT = AddDate(270, 14);
  // The second date shares a row with the first, which ends at 110 + 120 = 230. The gap up to 270
  // is 40 wide, so the caption width of 100 from AddDate has to shrink.
  dDT->Caption()->SetCaptionWidth(30);
  eKLIEN = AddPick(44);
  eOPERA = AddPick(74);
  cSTS = new TQZComboBoxXo(this);
  cSTS->SetParent(pBlank);
  cSTS->Caption()->SetCaptionWidth(100);
  cSTS->SetBounds(110, 104, 150, 20);
}

TQZDateTimeEditXo* TORVEK_flt::AddDate(Integer left, Integer top) {
  auto* date = new TQZDateTimeEditXo(this);
  date->SetParent(pBlank);
  date->Caption()->SetCaptionWidth(100);
  // Wide enough for a whole "dd.mm.yyyy" beside the drop-down and clear
  // buttons.
  date->SetBounds(left, top, 120, 20);
  date->EditButtons()->Add();
  return date;
}

TQZEditXo* TORVEK_flt::AddPick(Integer top) {
  auto* edit = new TQZEditXo(this);
  edit->SetParent(pBlank);
  edit->Caption()->SetCaptionWidth(100);
  edit->SetBounds(110, top, 250, 20);
  // Two buttons, for the two handlers FormShow passes to InitEdit: one picks from the reference
  // book, the other clears.
  edit->EditButtons()->Add();
  edit->EditButtons()->Add();
  return edit;
}

// Sets the remembered choice and the visible value together. ApplyFilter reads PickedValue and not
// the editor's text, so setting just one of them would make the card show one filter and apply
// another.
void TORVEK_flt::ShowPicked(TQZEditXo* edit, const Variant& value) {
  edit->PickedValue = value;
  edit->SetValue(value);
}

void TORVEK_flt::FormShow() {
  SetCaption(" Фильтр"_a);
  DataSource = Dm->dsORVEK;
  Mode = TBlankMode::Save;
  TQZBlankForm::FormShow();
  TpTRMDataSet* book = Dm->qORVEK;
  const auto clearDate = [this](TObject* s) { ClearDateClick(s); };
  // The editors are tied to no data source and no field. Their values are loaded by hand from the
  // parameters at each showing, so changes abandoned in an earlier showing do not come back.
  InitDateEdit(dDF, "", nullptr, true, clearDate);
  dDF->SetValue(book->ParamByName("DF_")->AsVariant());
  InitDateEdit(dDT, "", nullptr, true, clearDate);
  dDT->SetValue(book->ParamByName("DT_")->AsVariant());
  const auto clearEdit = [this](TObject* s) { ClearEditClick(s); };
  InitEdit(
      eKLIEN, "", nullptr, false, "", [this](TObject* s) { eKLIENEditButtons0Click(s); },
      clearEdit);
  eKLIEN->SetTabStop(true);
  ShowPicked(eKLIEN, book->ParamByName("KLIEN_")->AsVariant());
  InitEdit(
      eOPERA, "", nullptr, false, "", [this](TObject* s) { eOPERAEditButtons0Click(s); },
      clearEdit);
  eOPERA->SetTabStop(true);
  ShowPicked(eOPERA, book->ParamByName("OPERA_")->AsVariant());
  cSTS->SetKeysAndItems({{"1", "с меткой"_a}, {"0", "без метки"_a}, {"", "все"_a}});
  InitComboBox(cSTS, "", nullptr, true);
  cSTS->OnKeyDown = [this](TObject* s, Word& key, TShiftState shift) {
    SuppressDeleteKey(s, key, shift);
  };
  const Variant sts = book->ParamByName("STS_")->AsVariant();
  // A null mark is shown through the empty key, the "все" item. ApplyFilter makes the reverse
  // step.
  cSTS->SetValue(VarIsNull(sts) ? Variant(AnsiString()) : Variant(VarToStr(sts)));
  dDF->Caption()->SetCaption("Период с"_a);
  dDT->Caption()->SetCaption("по"_a);
  eKLIEN->Caption()->SetCaption("Клиент"_a);
  eOPERA->Caption()->SetCaption("Операция"_a);
  cSTS->Caption()->SetCaption("Док-ты"_a);
  aSave->SetCaption("Применить"_a);
  aSave->SetHint("Применить"_a);
  // The keyboard user starts on the first field; the button comes last.
  SetActiveControl(dDF);
}

void TORVEK_flt::eKLIENEditButtons0Click(TObject*) {
  // The list gets the present choice as its key. A null answer leaves that choice as it was, so
  // emptying the field is left to the clear button.
  const Variant picked = PickFromList(S_KLIEN_fm, {{"KLIEN", eKLIEN->PickedValue}}, "KLIEN");
  if (!VarIsNull(picked))
    ShowPicked(eKLIEN, picked);
}

void TORVEK_flt::eOPERAEditButtons0Click(TObject*) {
  const Variant picked = PickFromList(S_OPERA_fm, {{"OPERA", eOPERA->PickedValue}}, "OPERA");
  if (!VarIsNull(picked))
    ShowPicked(eOPERA, picked);
}

void TORVEK_flt::ApplyFilter(TpTRMDataSet* dataSet) {
  dataSet->ParamByName("DF_")->SetAsVariant(dDF->Value());
  dataSet->ParamByName("DT_")->SetAsVariant(dDT->Value());
  dataSet->ParamByName("KLIEN_")->SetAsVariant(eKLIEN->PickedValue);
  dataSet->ParamByName("OPERA_")->SetAsVariant(eOPERA->PickedValue);
  const AnsiString sts = VarToStr(cSTS->Value());
  // The empty key goes back to null, meaning no selection by mark, while "1" and "0" become the
  // numbers 1 and 0. The test must come before StrToInt, which cannot convert an empty string.
  dataSet->ParamByName("STS_")->SetAsVariant(sts.empty() ? Null() : Variant(StrToInt(sts)));
}

void TORVEK_flt::DoSave() {
  // The parameters are written before the base class carries on with the save, so whatever follows
  // already finds the new filter in them.
  ApplyFilter(Dm->qORVEK);
  TQZBlankForm::DoSave();
}

// ---------------------------------------------------------------------------
// TORVEK_sum

TORVEK_sum::TORVEK_sum(TComponent* owner) : TQZBlankForm(owner) {
  SetClientWidth(420);
  SetClientHeight(200);
  for (const auto& [left, title] : {std::pair{170, "Доход"_a}, std::pair{290, "Расход"_a}}) {
    auto* label = new TLabel(this);
    label->SetParent(pBlank);
    label->SetBounds(left, 8, 100, 16);
    label->SetCaption(title);
  }
  eSLD = AddAmount(30, "Остаток на начало"_a);
  eSUM_D = AddAmount(60, "Операции за период"_a);
  eSUM_K = AddAmount(60, "");
  // Income and expense of the period share the row at 60. This move also defines the expense
  // column: Place takes its position from here.
  eSUM_K->SetLeft(290);
  // The period's expense shares the income's caption: a box of its own would
  // cover the end of it.
  eSUM_K->Caption()->ShowCaption(false);
  eOBR = AddAmount(90, "Оборот за период"_a);
  eITG = AddAmount(120, "Остаток на конец"_a);
  // An amount moved under the expense leaves its row caption in front of
  // the income column.
  for (TQZNumberEditXo* moving : {eSLD, eOBR, eITG})
    moving->Caption()->SetPinned(true);
}

TQZNumberEditXo* TORVEK_sum::AddAmount(Integer top, const AnsiString& caption) {
  auto* edit = new TQZNumberEditXo(this);
  edit->SetParent(pBlank);
  edit->Caption()->SetCaptionWidth(160);
  edit->SetBounds(170, top, 110, 20);
  edit->Caption()->SetCaption(caption);
  return edit;
}

// The caller passes the amount without its sign; the column, and red where asked for, carry the
// sign instead.
void TORVEK_sum::Place(TQZNumberEditXo* editor, double value, bool expense, bool red) {
  editor->SetValue(value);
  if (expense)
    editor->SetLeft(eSUM_K->Left());
  if (red)
    editor->Font()->SetColor(clRed);
}

void TORVEK_sum::FormShow() {
  SetCaption(" Сумма"_a);
  DataSource = nullptr;
  Mode = TBlankMode::Cancel;
  TQZBlankForm::FormShow();
  for (TQZNumberEditXo* editor : {eSLD, eSUM_D, eSUM_K, eOBR, eITG}) {
    InitNumberEdit(editor, "", nullptr, false, 10, 2);
    editor->SetTabStop(false);
  }
  TpTRMStoredProc* sp = QZDm->sp;
  // The procedure component is a shared one, so it is closed before it gets another name, and its
  // parameters are filled after the name is set.
  sp->Close();
  sp->SetStoredProcName("ORVEK_SUM");
  for (const char* name : {"GOD_NMR_", "DF_", "DT_", "KLIEN_", "OPERA_", "STS_"})
    sp->ParamByName(name)->SetAsVariant(Dm->qORVEK->ParamByName(name)->AsVariant());
  sp->ExecuteProcedure();
  // The amounts show a hyphen for the decimal comma; the comma comes back
  // whatever happens.
  const char separator = FormatSettings.DecimalSeparator;
  FormatSettings.DecimalSeparator = '-';
  // ShowTotals reads the fields of the procedure's result, so the procedure may be closed only
  // after it, in the part that also runs on an exception.
  TryFinally([&] { ShowTotals(); },
             [&] {
               FormatSettings.DecimalSeparator = separator;
               sp->Close();
             });
  aCancel->SetCaption("Закрыть"_a);
  aCancel->SetHint("Закрыть"_a);
}

void TORVEK_sum::ShowTotals() {
  TpTRMStoredProc* sp = QZDm->sp;
  // Money is added in Currency: in doubles a balance that comes to nothing
  // can come out a trace below zero and show as a red expense.
  const Currency sld = sp->FieldByName("SLD")->AsCurrency();
  const Currency income = sp->FieldByName("SUM_D")->AsCurrency();
  const Currency expense = sp->FieldByName("SUM_K")->AsCurrency();
  const Currency none;
  // A starting balance of -150 is shown as 150 in the expense column, in red; one of 150 stays in
  // the income column.
  Place(eSLD, static_cast<double>(sld < none ? -sld : sld), sld < none, sld < none);
  eSUM_D->SetValue(static_cast<double>(income));
  eSUM_K->SetValue(static_cast<double>(expense));
  // The turnover is the difference, put in the column of the larger side and never red. Income 500
  // and expense 700 give 200 under expense; equal sums give a zero, which is hidden.
  if (income >= expense) {
    Place(eOBR, static_cast<double>(income - expense), false, false);
    if (income == expense)
      eOBR->SetVisible(false);
  } else {
    Place(eOBR, static_cast<double>(expense - income), true, false);
  }
  // The sign decides the place as for the starting balance: -100 + 500 - 700 = -300 shows as a red
  // 300 under expense.
  const Currency end = sld + income - expense;
  Place(eITG, static_cast<double>(end < none ? -end : end), end < none, end < none);
  TpTRMDataSet* book = Dm->qORVEK;
  // A filter by client, operation or mark, even one of them alone, hides both balances. A date
  // range alone leaves them in view.
  for (const char* name : {"KLIEN_", "OPERA_", "STS_"})
    if (!VarIsNull(book->ParamByName(name)->AsVariant())) {
      eSLD->SetVisible(false);
      eITG->SetVisible(false);
    }
}
