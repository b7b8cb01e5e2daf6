/*
 * Edits one row of the import buffer in a blank form. The constructor builds the edits, FormShow
 * binds them to the row's fields through Dm's data source, and the two pick buttons fill client
 * and basis from the reference books. The row's OPER decides both the form's caption and the kind
 * of entry passed to the pickers.
 */
#include "ledger/BUF_ORVEK_bk.h"

#include "app/Dm.h"
#include "ledger/ReferenceBooks.h"

TBUF_ORVEK_bk* BUF_ORVEK_bk = nullptr;

// Looks at the first character alone and minds its case: a leading "d" gives "+", any other text
// gives "-".
Variant BufferEntryKind(const AnsiString& oper) {
  if (oper.empty())
    return Null();
  return oper[0] == 'd' ? "+" : "-";
}

TBUF_ORVEK_bk::TBUF_ORVEK_bk(TComponent* owner) : TQZBlankForm(owner) {
  SetClientWidth(489);
  SetClientHeight(190);
  eKLIEN = AddEdit(100, 14, 250, true);
  eDOKU = AddEdit(100, 44, 120, false);
  dDATA = new TQZDateTimeEditXo(this);
  dDATA->SetParent(pBlank);
  dDATA->Caption()->SetCaptionWidth(30);
  dDATA->SetBounds(260, 44, 90, 20);
  eSUMMA = new TQZNumberEditXo(this);
  eSUMMA->SetParent(pBlank);
  eSUMMA->Caption()->SetCaptionWidth(90);
  eSUMMA->SetBounds(100, 74, 120, 20);
  eOSNOV = AddEdit(100, 104, 360, true);
  eOSNOV->SetHeight(52);
}

// A button added here is Items(0), which FormShow relies on for eKLIEN and eOSNOV.
TQZEditXo* TBUF_ORVEK_bk::AddEdit(Integer left, Integer top, Integer width, bool pickButton) {
  auto* edit = new TQZEditXo(this);
  edit->SetParent(pBlank);
  edit->Caption()->SetCaptionWidth(90);
  edit->SetBounds(left, top, width, 20);
  if (pickButton)
    edit->EditButtons()->Add();
  return edit;
}

void TBUF_ORVEK_bk::FormShow() {
  DataSource = Dm->dsBUF_ORVEK;
  Mode = TBlankMode::Save;
  TQZBlankForm::FormShow();
  SetCaption(DataSet->FieldByName("OPER")->AsString() == "d" ? "  Доход"_a : "  Расход"_a);

  InitEdit(
      eKLIEN, "KLIEN", DataSource, true, "", [](TObject*) {}, nullptr);
  InitEdit(eDOKU, "DOKU", DataSource, true, "", nullptr, nullptr);
  InitDateEdit(dDATA, "DATA", DataSource, true, nullptr);
  InitNumberEdit(eSUMMA, "SUMMA", DataSource, true, 10, 2);
  // The lower bound is below zero, so negative amounts can be entered.
  eSUMMA->SetMinValue(-999999.99);
  InitEdit(
      eOSNOV, "OSNOV", DataSource, true, "", [](TObject*) {}, nullptr);
  // The pick buttons keep their own handlers, which report a pick.
  eKLIEN->EditButtons()->Items(0)->OnClick = [this](TObject* s, bool& h) {
    eKLIENEditButtons0Click(s, h);
  };
  eOSNOV->EditButtons()->Items(0)->OnClick = [this](TObject* s, bool& h) {
    eOSNOVEditButtons0Click(s, h);
  };
  eKLIEN->Caption()->SetCaption("Клиент"_a);
  eDOKU->Caption()->SetCaption("Документ №"_a);
  dDATA->Caption()->SetCaption("от"_a);
  eSUMMA->Caption()->SetCaption("Сумма"_a);
  eOSNOV->Caption()->SetCaption("Основание"_a);
  SetActiveControl(eKLIEN);
}

// OPER is read at each click, so the kind follows the current row. A Null pick leaves both the
// edit and handled as they were.
void TBUF_ORVEK_bk::eKLIENEditButtons0Click(TObject*, bool& handled) {
  const Variant picked =
      PickFromList(S_KLIEN_fm,
                   {{"STS_", BufferEntryKind(DataSet->FieldByName("OPER")->AsString())},
                    {"KLIEN", eKLIEN->Value()}},
                   "KLIEN");
  if (VarIsNull(picked))
    return;
  eKLIEN->SetValue(picked);
  handled = true;
}

// The reference book calls this column NAMEP, while the edit is bound to the buffer's OSNOV.
void TBUF_ORVEK_bk::eOSNOVEditButtons0Click(TObject*, bool& handled) {
  const Variant picked =
      PickFromList(S_OSNOV_fm,
                   {{"STS_", BufferEntryKind(DataSet->FieldByName("OPER")->AsString())},
                    {"NAMEP", eOSNOV->Value()}},
                   "NAMEP");
  if (VarIsNull(picked))
    return;
  eOSNOV->SetValue(picked);
  handled = true;
}
