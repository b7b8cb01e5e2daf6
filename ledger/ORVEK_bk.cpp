/*
 * Shows and edits one entry of the book on a card. The constructor lays out the controls, and
 * FormShow binds them to the current row each time the card appears. Client, operation and basis
 * can be picked from reference lists narrowed to the entry's kind, and a pick is written straight
 * into the row. Red markers warn when the quarter disagrees with the date or the entry is left out
 * of the tax base. A new entry is led through the client and operation lists first, and saving
 * requires a date.
 */
#include "ledger/ORVEK_bk.h"

#include "app/Dm.h"
#include "app/QZUtils.h"
#include "ledger/ReferenceBooks.h"

TORVEK_bk* ORVEK_bk = nullptr;

AnsiString QuarterMarker(const Variant& quarter, const Variant& date,
                         const AnsiString& currentYear) {
  // A missing date or one outside the book's year is marked whatever the quarter. Within the year,
  // 15 May with quarter "2" gives an empty marker and with quarter "1" gives "[#]".
  if (VarIsNull(date) || VarIsEmpty(date) || YearOfDate(date) != currentYear)
    return "[#]";
  return VarToStr(quarter) == QuarterOfDate(date) ? "" : "[#]";
}

TORVEK_bk::TORVEK_bk(TComponent* owner) : TQZBlankForm(owner) {
  SetClientWidth(560);
  SetClientHeight(250);
  eKLIEN = AddEdit(90, 14, 180, true);
  eOPERA = AddEdit(360, 14, 180, true);
  cKV = AddCombo(90, 44);
  lKV = AddMarker(220, 46);
  cNU = AddCombo(380, 44);
  // Room for "При исчислении НБ" up to the quarter marker.
  cNU->Caption()->SetCaptionWidth(124);
  lNU = AddMarker(510, 46);
  auto* bevel = new TBevel(this);
  bevel->SetParent(pBlank);
  bevel->SetShape(TBevelShape::bsTopLine);
  bevel->SetBounds(8, 74, 540, 4);
  eDOKU = AddEdit(90, 84, 120, false);
  dDATA = new TQZDateTimeEditXo(this);
  dDATA->SetParent(pBlank);
  dDATA->Caption()->SetCaptionWidth(30);
  dDATA->SetBounds(250, 84, 90, 20);
  eSUMMA = new TQZNumberEditXo(this);
  eSUMMA->SetParent(pBlank);
  eSUMMA->Caption()->SetCaptionWidth(60);
  eSUMMA->SetBounds(420, 84, 120, 20);
  eOSNOV = AddEdit(90, 116, 450, true);
  eOSNOV->SetHeight(52);

  dDATA->OnChange = [this](TObject* s) { dDATAChange(s); };
  cKV->OnChange = [this](TObject* s) { cKVChange(s); };
  cNU->OnChange = [this](TObject* s) { cNUChange(s); };
  // Items(0) exists because AddEdit was asked for a pick button; eDOKU has none. FormShow attaches
  // these handlers again after InitEdit.
  eKLIEN->EditButtons()->Items(0)->OnClick = [this](TObject* s, bool& h) {
    eKLIENEditButtons0Click(s, h);
  };
  eOPERA->EditButtons()->Items(0)->OnClick = [this](TObject* s, bool& h) {
    eOPERAEditButtons0Click(s, h);
  };
  eOSNOV->EditButtons()->Items(0)->OnClick = [this](TObject* s, bool& h) {
    eOSNOVEditButtons0Click(s, h);
  };
}

TQZEditXo* TORVEK_bk::AddEdit(Integer left, Integer top, Integer width, bool pickButton) {
  auto* edit = new TQZEditXo(this);
  edit->SetParent(pBlank);
  edit->Caption()->SetCaptionWidth(80);
  edit->SetBounds(left, top, width, 20);
  if (pickButton)
    edit->EditButtons()->Add();
  return edit;
}

TQZComboBoxXo* TORVEK_bk::AddCombo(Integer left, Integer top) {
  auto* combo = new TQZComboBoxXo(this);
  combo->SetParent(pBlank);
  combo->Caption()->SetCaptionWidth(80);
  combo->SetBounds(left, top, 120, 20);
  combo->DropDownBox()->SetRows(16);
  return combo;
}

TLabel* TORVEK_bk::AddMarker(Integer left, Integer top) {
  auto* label = new TLabel(this);
  label->SetParent(pBlank);
  label->SetBounds(left, top, 30, 16);
  // The marker has no caption yet; the change handlers fill or empty it.
  label->Font()->SetColor(clRed);
  return label;
}

// A pick goes into the row through the field: the editors of client and
// operation are read-only, and take their value only from the pickers.
void TORVEK_bk::WritePicked(TQZEditXo* edit, const Variant& value) {
  TField* field = DataSet->FieldByName(edit->DataField());
  // A new row is already in dsInsert, while an opened one may still be browsing and must enter
  // edit state before its field can be set.
  if (DataSet->State() != dsEdit && DataSet->State() != dsInsert)
    DataSet->Edit();
  field->SetValue(value);
}

AnsiString TORVEK_bk::EntryKind() const {
  const AnsiString oper = DataSet->FieldByName("OPER")->AsString();
  // Only the first letter counts: "d" gives "+", and anything else, an empty OPER included, gives
  // "-". The pick lists receive this sign as STS_.
  return !oper.empty() && oper[0] == 'd' ? "+" : "-";
}

void TORVEK_bk::FormShow() {
  // Binding the controls may fire their change handlers while others are still unbound, so the
  // handlers return at once until Loading is cleared.
  Loading = true;
  DataSource = Dm->dsORVEK;
  Mode = TBlankMode::Save;
  TQZBlankForm::FormShow();
  SetCaption(DataSet->FieldByName("OPER")->AsString() == "d" ? " Доход"_a : " Расход"_a);

  InitEdit(
      eKLIEN, "KLIEN", DataSource, false, "", [](TObject*) {}, nullptr);
  // The tab stop is set after InitEdit, so the keyboard still reaches these read-only fields and
  // their pick buttons.
  eKLIEN->SetTabStop(true);
  InitEdit(
      eOPERA, "OPERA", DataSource, false, "", [](TObject*) {}, nullptr);
  eOPERA->SetTabStop(true);
  // The pick buttons keep their own handlers, which report a pick.
  eKLIEN->EditButtons()->Items(0)->OnClick = [this](TObject* s, bool& h) {
    eKLIENEditButtons0Click(s, h);
  };
  eOPERA->EditButtons()->Items(0)->OnClick = [this](TObject* s, bool& h) {
    eOPERAEditButtons0Click(s, h);
  };
  // The keys are what the KV field stores and what QuarterMarker compares with the quarter of the
  // date.
  cKV->SetKeysAndItems(
      {{"1", "1 квартал"_a}, {"2", "2 квартал"_a}, {"3", "3 квартал"_a}, {"4", "4 квартал"_a}});
  InitComboBox(cKV, "KV", DataSource, true);
  // An empty key means the entry counts towards the tax base, and "*" means it does not; cNUChange
  // tests for the same "*".
  cNU->SetKeysAndItems({{"", "учитывать"_a}, {"*", "не учитывать"_a}});
  InitComboBox(cNU, "NU", DataSource, true);
  for (TQZComboBoxXo* combo : {cKV, cNU})
    combo->OnKeyDown = [this](TObject* s, Word& key, TShiftState shift) {
      SuppressDeleteKey(s, key, shift);
    };
  InitEdit(eDOKU, "DOKU", DataSource, true, "", nullptr, nullptr);
  InitDateEdit(dDATA, "DATA", DataSource, true, nullptr);
  InitNumberEdit(eSUMMA, "SUMMA", DataSource, true, 11, 2);
  // Negative amounts are accepted down to this limit.
  eSUMMA->SetMinValue(-9999999.99);
  InitEdit(
      eOSNOV, "OSNOV", DataSource, true, "", [](TObject*) {}, nullptr);
  eOSNOV->EditButtons()->Items(0)->OnClick = [this](TObject* s, bool& h) {
    eOSNOVEditButtons0Click(s, h);
  };
  eKLIEN->Caption()->SetCaption("Клиент"_a);
  eOPERA->Caption()->SetCaption("Операция"_a);
  cKV->Caption()->SetCaption("Период"_a);
  cNU->Caption()->SetCaption("При исчислении НБ"_a);
  eDOKU->Caption()->SetCaption("Документ №"_a);
  dDATA->Caption()->SetCaption("от"_a);
  eSUMMA->Caption()->SetCaption("Сумма"_a);
  eOSNOV->Caption()->SetCaption("Основание"_a);

  // The markers were held back during binding, so both are worked out once here from the loaded
  // values.
  Loading = false;
  cKVChange(nullptr);
  cNUChange(nullptr);
}

void TORVEK_bk::dDATAChange(TObject* sender) {
  // The quarter marker depends on the date as well as on the quarter, so a new date recalculates
  // it.
  cKVChange(sender);
}

void TORVEK_bk::cKVChange(TObject*) {
  if (Loading)
    return;
  // The values come from the controls and not from the row, so the marker follows what is on
  // screen before it is saved.
  lKV->SetCaption(QuarterMarker(cKV->Value(), dDATA->Value(), Dm->YearGod));
}

void TORVEK_bk::cNUChange(TObject*) {
  if (Loading)
    return;
  lNU->SetCaption(VarToStr(cNU->Value()) == "*" ? "[*]" : "");
}

void TORVEK_bk::eKLIENEditButtons0Click(TObject*, bool& handled) {
  // The list is given the entry's kind and the present client. A Null result means nothing was
  // chosen: the row stays as it is and handled keeps the caller's value, which is how
  // DoInsertActivate notices a cancelled pick.
  const Variant picked =
      PickFromList(S_KLIEN_fm, {{"STS_", EntryKind()}, {"KLIEN", eKLIEN->Value()}}, "KLIEN");
  if (VarIsNull(picked))
    return;
  WritePicked(eKLIEN, picked);
  handled = true;
}

void TORVEK_bk::eOPERAEditButtons0Click(TObject*, bool& handled) {
  const Variant picked =
      PickFromList(S_OPERA_fm, {{"STS_", EntryKind()}, {"OPERA", eOPERA->Value()}}, "OPERA");
  if (VarIsNull(picked))
    return;
  WritePicked(eOPERA, picked);
  handled = true;
}

void TORVEK_bk::eOSNOVEditButtons0Click(TObject*, bool& handled) {
  // The chosen NAMEP text goes into OSNOV. Unlike client and operation, this field can also be
  // typed into.
  const Variant picked =
      PickFromList(S_OSNOV_fm, {{"STS_", EntryKind()}, {"NAMEP", eOSNOV->Value()}}, "NAMEP");
  if (VarIsNull(picked))
    return;
  WritePicked(eOSNOV, picked);
  handled = true;
}

// A new entry asks the client, then the operation; Esc in either picker
// cancels the card (as Esc would) and with it the new row.
void TORVEK_bk::DoInsertActivate() {
  if (InsertWalked || !Prms || VarToStr(Prms->GetValue("Ins")) != "New")
    return;
  // Set before the first list opens, so a further call while a list is showing, or after the walk,
  // returns at once.
  InsertWalked = true;
  bool picked = false;
  SetActiveControl(eKLIEN);
  eKLIENEditButtons0Click(eKLIEN, picked);
  if (!picked) {
    SetModalResult(mrCancel);
    return;
  }
  // Without this reset the client's successful pick would hide a cancelled operation list.
  picked = false;
  SetActiveControl(eOPERA);
  eOPERAEditButtons0Click(eOPERA, picked);
  if (!picked) {
    SetModalResult(mrCancel);
    return;
  }
  // With client and operation chosen, typing starts at the document number.
  SetActiveControl(eDOKU);
}

void TORVEK_bk::DoSave() {
  // Without a date the base class's save is not reached: the card reports the gap and puts the
  // cursor in the date field.
  if (VarIsNull(dDATA->Value())) {
    ShowErrorDialog("Документ от \"  .  .  \" ?"_a, nullptr);
    SetActiveControl(dDATA);
    return;
  }
  TQZBlankForm::DoSave();
}
