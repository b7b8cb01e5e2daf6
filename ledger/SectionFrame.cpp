/*
 * Gives a ledger section its grid, its separator rows and the row actions that work on one
 * dataset. A derived frame binds the dataset through `BindDataSource`, after which marking,
 * copying, deleting and moving all act on the dataset's current row. Most of these actions first
 * ask `OnEntryRow`, so separator rows stay untouched. Copying and deleting run inside
 * `WithActionsOff`, which keeps the grid's actions off while a dialog or card is up.
 */
#include "ledger/SectionFrame.h"

#include "app/QZDm.h"
#include "db/dataset/pTRMDataSet.h"

TSectionFrame::TSectionFrame(TComponent* owner, const AnsiString& markerField)
    : TFrame(owner), FMarkerField(markerField) {
  Font()->SetName("Verdana");
  Font()->SetSize(8);
  Font()->SetCharset(RUSSIAN_CHARSET);
  // Comes before the lines that use `p1` and `g`, the parts it creates.
  BuildLedgerGrid(this, *this);
  lFlt = new TLabel(this);
  lFlt->SetParent(p1);
  lFlt->SetAlign(alClient);
  lFlt->Font()->SetColor(clBlue);
  lFlt->SetCaption("");
  pmPrn = new TPopupMenu(this);
  g->OnGetCellParams = [this](TObject*, TColumnXo* column, TFont* font, TColor& background,
                              TGridDrawState) { gGetCellParams(column, font, background); };
  g->OnCellClick = [this](TColumnXo* column) { gCellClick(column); };
  // The grid's own Ctrl+Delete passes a separator row by: it stands for no
  // entry, and the moves between neighbours rely on it.
  g->OnKeyDown = [this](TObject*, Word& key, TShiftState shift) {
    // Setting the key to 0 swallows it, so the grid never sees the keystroke.
    if (key == VK_DELETE && shift.Contains(ssCtrl) && IsSeparatorRow())
      key = 0;
  };
}

// The cast is unchecked: the source must already have a dataset, and that must be a
// `TpTRMDataSet`.
void TSectionFrame::BindDataSource(TDataSource* source) {
  FDataSource = source;
  FDataSet = static_cast<TpTRMDataSet*>(source->DataSet());
}

void TSectionFrame::EnableGridActions() {
  EnableActions(alGrid, p2);
}

void TSectionFrame::DisableGridActions() {
  DisableActions(alGrid, p2);
}

void TSectionFrame::WithActionsOff(const std::function<void()>& body) {
  ::WithActionsOff(*this, body);
}

bool TSectionFrame::IsSeparatorRow() const {
  return FDataSet && FDataSet->Active() && !FDataSet->IsEmpty() &&
         FDataSet->FieldByName(FMarkerField)->AsString() == "*";
}

// Not the plain opposite of `IsSeparatorRow`: with a closed or empty dataset both return false.
bool TSectionFrame::OnEntryRow() const {
  return FDataSet && FDataSet->Active() && !FDataSet->IsEmpty() && !IsSeparatorRow();
}

void TSectionFrame::gGetCellParams(TColumnXo*, TFont* font, TColor&) {
  if (IsSeparatorRow())
    font->SetColor(clBlue);
}

void TSectionFrame::gCellClick(TColumnXo* column) {
  TColumnXo* mark = g->FindFieldColumn("STS_G");
  // Columns are matched by storage name, and a grid without a mark column ignores the click.
  if (column && mark && column->GetStorageName() == mark->GetStorageName())
    ToggleMark();
}

// By the key alone: a new row's separator mark is not re-read after its
// post, so the row would not be found by all its columns.
void TSectionFrame::ReloadAtCurrentRow() {
  FDataSet->ReopenAtRecord("NMR");
}

void TSectionFrame::ToggleMark() {
  if (!OnEntryRow())
    return;
  Selected->Clear();
  FDataSet->Edit();
  TField* mark = FDataSet->FieldByName("STS");
  // 1 - 1 gives 0 and 1 - 0 gives 1, so the mark flips as long as it holds only these two values.
  mark->SetAsInteger(1 - mark->AsInteger());
  FDataSet->Post();
}

void TSectionFrame::DeleteEntries() {
  if (!FDataSet->Active() || FDataSet->IsEmpty())
    return;
  WithActionsOff([&] {
    DeleteGridRows(*this, FDataSet, TPlacement::Centre, [this] { return IsSeparatorRow(); });
  });
}

void TSectionFrame::CopyEntry(const std::function<void()>& presetKeys,
                              const std::function<void(TPrms*)>& showCard) {
  if (!OnEntryRow())
    return;
  Selected->Clear();
  WithActionsOff([&] {
    // A refusal leaves only this body, before the dataset has been touched; the actions are still
    // switched back on.
    if (!ConfirmDialog("", "Копировать"_a, "", TDefaultButton::No, TPlacement::Centre, g))
      return;
    FDataSet->CopyCurrentRecord();
    // Must follow the copy, which brings along the source row's key; `presetKeys` then overwrites
    // it in the new row.
    presetKeys();
    FDataSet->FieldByName("STS")->SetAsInteger(0);
    TPrms prms;
    prms.SetValue("Ins", "Cpy");
    showCard(&prms);
  });
}

void TSectionFrame::PresetKeys(const AnsiString& yearField, const AnsiString& quarterField) {
  Variant id;
  QZDm->NewId(id);
  FDataSet->FieldByName("NMR")->SetValue(id);
  // The parameter's name is the field's plus an underscore: a `yearField` of "GOD" reads "GOD_".
  // The row thus falls in the year the list is opened for.
  FDataSet->FieldByName(yearField)->SetValue(FDataSet->ParamByName(yearField + "_")->AsVariant());
  FDataSet->FieldByName(quarterField)
      ->SetAsString(QuarterOfDate(VarFromDateTime(CurrentWorkDate())));
}

void TSectionFrame::SetupMarkAndQuarter(TColumnXo* mark, TColumnXo* quarter) {
  quarter->Title()->SetAlignment(taLeftJustify);
  mark->SetCheckboxes(true);
  // Cleared first, so that just the two values written by `ToggleMark` remain.
  mark->KeyList()->Clear();
  mark->KeyList()->Add("1");
  mark->KeyList()->Add("0");
}

void TSectionFrame::aEscExecute(TObject*) {
  if (!MainForm)
    return;
  // Read before the switch, so that nothing of this frame is needed once it has been replaced.
  const Integer tag = Tag();
  MainForm->SwitchFrame(nullptr, 0);
  MainForm->GoToMenuItem(tag);
}

void TSectionFrame::MoveRow(bool up, const AnsiString& procedure, const AnsiString& sameDateField) {
  if (!OnEntryRow())
    return;
  Selected->Clear();
  TpTRMDataSet* d = FDataSet;
  const Variant date = sameDateField.empty() ? Null() : d->FieldByName(sameDateField)->Value();
  const Variant key = d->FieldByName("NMR")->Value();
  // The two steps are mirror images: moving up, `away` is `Prior` and `back` is `Next`.
  auto away = [&] { up ? d->Prior() : d->Next(); };
  auto back = [&] { up ? d->Next() : d->Prior(); };
  away();
  if (IsSeparatorRow()) {
    back();
    return;
  }
  // At the first or last row the step goes nowhere and the key is unchanged. There is no
  // neighbour, and calling `back` here would leave the entry.
  if (d->FieldByName("NMR")->Value() == key)
    return;
  if (!sameDateField.empty() && d->FieldByName(sameDateField)->Value() != date) {
    back();
    return;
  }
  // The procedure object is shared, so it is closed and given its name before the parameters are
  // looked up.
  TpTRMStoredProc* sp = QZDm->sp;
  sp->Close();
  sp->SetStoredProcName(procedure);
  sp->ParamByName("NMR1_")->SetAsVariant(d->FieldByName("NMR")->Value());
  sp->ParamByName("NMR2_")->SetAsVariant(key);
  TryFinally([&] { sp->ExecuteProcedure(); }, [&] { sp->Close(); });
  // Each refresh re-reads only the row under the cursor, hence the walk. Moving row 5 up, the
  // cursor goes from 4 back to 5, refreshes, returns to 4 and refreshes, ending on the neighbour's
  // place.
  back();
  d->Refresh();
  away();
  d->Refresh();
}
