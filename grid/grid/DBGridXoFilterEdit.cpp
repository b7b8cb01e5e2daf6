// Editing the data grid's column filters: the editor in the filter row,
// the drop-down list of a filter with its sort, special and value items,
// and the list that drops down from a column title.
#include "grid/grid/DBGridXoFilterEdit.h"

#include "grid/editors/BMListXo.h"
#include "grid/editors/ButtonPainting.h"
#include "grid/grid/DBGridXoCenter.h"
#include "grid/grid/DBGridXoDrawing.h"
#include "grid/grid/DBGridXoRoutines.h"
#include "grid/grid/DBGridXoSelection.h"
#include "grid/grid/DBGridXoSimpleFilterDlg.h"
#include "grid/grid/DBGridXoStyle.h"
#include "grid/grid/DBGridXoTitleFilter.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/WindowPos.h"

namespace {

// Runs the editing of column filters from two places, the editor in the filter row and the list
// under a column title. FillFilterList fills both lists with item objects, and a chosen item runs
// through ExecuteFilterListItem, whose Executing flag makes closing and re-placing code hold off
// meanwhile. Value items toggle CheckStates, which SetTextFromCheckedItems turns into an
// expression; CheckItemsFromExpression goes the other way when a list opens. StartFilterEdit opens
// the row's editor on a column, UpdateFilterEditor places it, and HideFilterEditor takes its text
// into the filter. FFilterCol and FFilterEditMode hold which column is edited and whether editing
// is on.
constexpr TColor FilterTextColor = static_cast<TColor>(0xFF0000);

// Value items are told apart by their class; sort, special and line items fail the test, and so
// does a null object.
bool IsValueItem(TObject* object) {
  return dynamic_cast<TPopupListboxItemXoData*>(object) != nullptr;
}

// An inner quote is doubled so that it does not end the literal: O'Neil becomes 'O''Neil'.
AnsiString QuoteFilterValue(const AnsiString& text) {
  AnsiString quoted = "'";
  for (char ch : text) {
    quoted += ch;
    if (ch == '\'')
      quoted += '\'';
  }
  return quoted + "'";
}

TCustomDBGridXo* GridOfColumn(const TColumnXo* column) {
  return column ? column->Grid() : nullptr;
}

// After a special item: apply when asked to, or always for "clear".
void ApplyAfterChoice(TCustomDBGridXo* grid, bool always) {
  if (always || (grid->Center() && grid->Center()->FilterApplyOnListChoice) ||
      grid->STFilter()->InstantApply())
    grid->ApplyFilterAndRefresh();
}

// The filter editor open on the column shows the column's new condition
// (else the next apply would take its old text back).
void ShowFilterTextInEditor(TCustomDBGridXo* grid, TColumnXo* column) {
  if (TInplaceFilterEditXo* editor = grid->FilterEditor();
      editor && editor->Visible() && editor->Column() == column)
    editor->SetText(column->STFilter()->FilterText());
}

}  // namespace

// ---------------------------------------------------------------------------
// The filter editor

void TInplaceFilterEditXo::SetValueAndText(const Variant& value, const AnsiString& text) {
  SetValue(value);
  SetText(text);
}

void TInplaceFilterEditXo::CloseUp(bool accept) {
  // While one of the list's items runs, its side effects, such as a refresh of the grid, must not
  // close the list under it.
  if (FColumn && FColumn->STFilter()->Executing)
    return;
  TDBComboBoxXo::CloseUp(accept);
}

TRect TInplaceFilterEditXo::GetEditRect() {
  TRect rect = TDBComboBoxXo::GetEditRect();
  rect.Top += 1;
  if (BiDiMode() == bdRightToLeft)
    rect.Left += 1;
  else
    rect.Right -= 1;
  return rect;
}

// ---------------------------------------------------------------------------
// Conditions from checked items and back

void TSTColumnFilterXo::CheckItemsFromExpression(TStrings* items) {
  // The flags run parallel to the list's items, so an index serves both; items that are no values
  // keep a false flag.
  CheckStates.assign(items->Count(), false);
  // Worked on as a copy: the translations below are for comparing with the list and must not reach
  // the filter's own expression.
  TSTFilterExpressionXo shown = Expression;
  if (!FListSource)
    ConvertListValues(shown, false);
  TDataSet* list = GetListDataSet();
  const AnsiString listField = ListField();
  const AnsiString keyField = KeyField();
  // With a list dataset the expression holds keys while the items show the list field, so each key
  // is replaced by its looked-up text before comparing.
  if (list && !listField.empty() && !keyField.empty())
    TranslateOperands(shown,
                      [&](const Variant& key) { return list->Lookup(keyField, key, listField); });
  std::vector<AnsiString> operands;
  auto add = [&](const Variant& operand) {
    // An "in" condition carries its operands as an array, which is flattened here. Null and empty
    // operands add nothing.
    if (VarIsArray(operand)) {
      for (Integer i = VarArrayLowBound(operand, 1); i <= VarArrayHighBound(operand, 1); ++i)
        operands.push_back(static_cast<AnsiString>(VarArrayGet(operand, {i})));
    } else if (!VarIsNull(operand) && !VarIsEmpty(operand)) {
      operands.push_back(static_cast<AnsiString>(operand));
    }
  };
  const Byte first = shown.FirstOperator;
  if (first == fopInXo || first == fopEqualXo)
    add(shown.FirstOperand);
  // Only conditions that a set of checks can express are read: "in", "=", and two "=" joined by
  // "or". So = 'A' or = 'B' checks A and B, while a condition such as > 5 checks nothing.
  if (first == fopEqualXo && shown.Junction == static_cast<Byte>(fopOrXo) &&
      shown.SecondOperator == static_cast<Byte>(fopEqualXo))
    add(shown.SecondOperand);
  // Compared as text, so items with equal text are all checked.
  for (Integer i = 0; i < items->Count(); ++i)
    if (IsValueItem(items->Objects(i)))
      for (const AnsiString& operand : operands)
        if (items->Strings(i) == operand)
          CheckStates[i] = true;
}

void TSTColumnFilterXo::SetTextFromCheckedItems(TStrings* items) {
  AnsiString list;
  Integer count = 0;
  for (Integer i = 0; i < items->Count() && i < static_cast<Integer>(CheckStates.size()); ++i) {
    if (!CheckStates[i] || !IsValueItem(items->Objects(i)))
      continue;
    if (count++ > 0)
      list += ",";
    list += QuoteFilterValue(items->Strings(i));
  }
  // No check gives an empty text, which clears the condition; one gives ='A'; more give in
  // ('A','B').
  const AnsiString text = count == 0 ? AnsiString() : count == 1 ? "=" + list : "in (" + list + ")";
  SetExpressionText(text);
  TCustomDBGridXo* grid = GridOfColumn(FColumn);
  if (!grid)
    return;
  // An open editor must show the new condition, since HideFilterEditor would otherwise write its
  // old text back into the filter.
  if (TInplaceFilterEditXo* editor = grid->FilterEditor();
      editor && editor->Visible() && editor->Column() == FColumn)
    editor->SetText(text);
  grid->Invalidate();
  if (grid->STFilter()->InstantApply())
    grid->ApplyFilterAndRefresh();
}

// ---------------------------------------------------------------------------
// The list items

namespace {

// The check-box-wide place at the left of an item; its text follows.
TRect CheckPlace(const TRect& rect) {
  return Rect(rect.Left, rect.Top, rect.Left + CheckBoxWidth() + 4, rect.Bottom);
}

// The item's background, and its text after the check-box place.
void DrawItemBackgroundAndText(TPopupListboxXo* sender, Integer index, const TRect& rect) {
  TCanvas* canvas = sender->Canvas();
  canvas->FillRect(rect);
  const TRect text = Rect(CheckPlace(rect).Right, rect.Top, rect.Right, rect.Bottom);
  canvas->TextRect(text, text.Left + 2, text.Top, sender->Items()->Strings(index));
}

TSTColumnFilterXo* ListFilter(TPopupListboxXo* sender) {
  TColumnXo* column = TDBGridFilterPopupListboxItemXo::ListColumn(sender);
  return column ? column->STFilter() : nullptr;
}

}  // namespace

void ExecuteFilterListItem(TPopupListboxXo* list, Integer index) {
  // An ItemIndex of -1, when nothing is selected, ends here.
  if (index < 0 || index >= list->Items()->Count())
    return;
  auto* item = dynamic_cast<TPopupListboxItemXo*>(list->Items()->Objects(index));
  TSTColumnFilterXo* filter = ListFilter(list);
  if (!item || !filter)
    return;
  // UpdateFilterEditor and both closing routines look at this flag while the item runs.
  TFlagSetter executing(filter->Executing);
  item->Execute(list, index, TPoint{0, 0}, {});
}

namespace {

TPopupListboxItemXo* SelectedItem(TPopupListboxXo* list) {
  const Integer index = list->ItemIndex();
  if (index < 0 || index >= list->Items()->Count())
    return nullptr;
  return dynamic_cast<TPopupListboxItemXo*>(list->Items()->Objects(index));
}

// Closing a list accepting runs its selected item, except a value when
// values were toggled in this list: what is checked stays as it is.
void RunItemOnAcceptedClose(TPopupListboxXo* list, TSTColumnFilterXo* filter) {
  // After Space has checked a value, Enter must only close the list. Running the selected value
  // again would flip its check back.
  if (filter->Toggled && IsValueItem(SelectedItem(list)))
    return;
  ExecuteFilterListItem(list, list->ItemIndex());
}

// Ctrl+Space in the filter editor's list, Space in the title list: an item
// that closes the list closes it accepting (which runs it); a value is
// toggled and the list stays.
void ToggleSelectedItem(TPopupListboxXo* list, const std::function<void()>& closeAccepting) {
  TPopupListboxItemXo* item = SelectedItem(list);
  TSTColumnFilterXo* filter = ListFilter(list);
  if (!item || !filter)
    return;
  const Integer index = list->ItemIndex();
  // The two lists close in different ways, so the caller passes its own closing routine; the
  // accepted close then runs the item.
  if (item->CloseOnExecute(list, index)) {
    closeAccepting();
    return;
  }
  ExecuteFilterListItem(list, index);
  filter->Toggled = true;
  list->InvalidateItem(index);
}

}  // namespace

bool TDBGridFilterPopupListboxItemXo::CanFocus(TPopupListboxXo*, Integer) {
  return false;
}

void TDBGridFilterPopupListboxItemXo::MouseMove(TPopupListboxXo* sender, Integer index,
                                                const TPoint&, TShiftState) {
  TSTColumnFilterXo* filter = ListFilter(sender);
  // Moving onto another item cancels a pending press, so a release there toggles nothing. The
  // index is reset before the repaint, which then draws the old item unpressed.
  if (!filter || filter->PressedIndex < 0 || filter->PressedIndex == index)
    return;
  const Integer pressed = filter->PressedIndex;
  filter->PressedIndex = -1;
  sender->InvalidateItem(pressed);
}

TColumnXo* TDBGridFilterPopupListboxItemXo::ListColumn(TPopupListboxXo* sender) {
  // The list's owner tells which list it is: the filter editor's own, or the title list, which the
  // grid creates with itself as owner.
  TComponent* owner = sender ? sender->Owner() : nullptr;
  if (auto* editor = dynamic_cast<TInplaceFilterEditXo*>(owner))
    return editor->Column();
  if (auto* grid = dynamic_cast<TCustomDBGridXo*>(owner))
    return grid->TitleFilterListColumn();
  return nullptr;
}

void TPopupListboxItemXoLine::DrawItem(TPopupListboxXo* sender, Integer, const TRect& rect,
                                       TOwnerDrawState) {
  TCanvas* canvas = sender->Canvas();
  canvas->FillRect(rect);
  // The canvas is shared by all items of the list, so the pen's colour is put back afterwards.
  const TColor pen = canvas->Pen()->Color();
  canvas->Pen()->SetColor(clSilver);
  const Integer middle = (rect.Top + rect.Bottom) / 2;
  canvas->MoveTo(rect.Left, middle);
  canvas->LineTo(rect.Right, middle);
  canvas->Pen()->SetColor(pen);
}

bool TPopupListboxItemXoLine::CloseOnExecute(TPopupListboxXo*, Integer) {
  return false;
}

void TPopupListboxItemXoSort::DrawItem(TPopupListboxXo* sender, Integer index, const TRect& rect,
                                       TOwnerDrawState state) {
  DrawItemBackgroundAndText(sender, index, rect);
  // The same mapping as in Execute, so the item shows the marker that choosing it will set.
  const auto marker = Order == 1 ? TSortMarkerImageXo::smiDown : TSortMarkerImageXo::smiUp;
  DrawImageCentered(sender->Canvas(), CheckPlace(rect), GridSortMarkerImages(),
                    static_cast<Integer>(marker), state.Contains(odSelected));
}

bool TPopupListboxItemXoSort::CloseOnExecute(TPopupListboxXo*, Integer) {
  return true;
}

void TPopupListboxItemXoSort::Execute(TPopupListboxXo* sender, Integer, const TPoint&,
                                      TShiftState) {
  TColumnXo* column = ListColumn(sender);
  TCustomDBGridXo* grid = GridOfColumn(column);
  if (!grid)
    return;
  column->Title()->SetSortMarker(Order == 1 ? smDownXo : smUpXo);
  grid->SortMarkingChanged();
}

void TPopupListboxItemXoSpec::DrawItem(TPopupListboxXo* sender, Integer index, const TRect& rect,
                                       TOwnerDrawState) {
  DrawItemBackgroundAndText(sender, index, rect);
}

bool TPopupListboxItemXoSpec::CloseOnExecute(TPopupListboxXo*, Integer) {
  return true;
}

void TPopupListboxItemXoSpec::Execute(TPopupListboxXo* sender, Integer, const TPoint&,
                                      TShiftState) {
  TColumnXo* column = ListColumn(sender);
  TCustomDBGridXo* grid = GridOfColumn(column);
  if (!grid)
    return;
  TSTColumnFilterXo* filter = column->STFilter();
  // Kinds 0 to 3 change the condition and go on to the common end below. Kinds 4 and 5 return from
  // here because they do their own applying.
  switch (Kind) {
    case 0:
      grid->ClearAllFilters();
      break;
    case 1:
      filter->SetFilterText("");
      break;
    case 2:
      filter->SetFilterText("=Null");
      break;
    case 3:
      filter->SetFilterText("<>Null");
      break;
    case 4:
      // Text typed but not yet taken over is put into the filter first, so that the dialog starts
      // from it.
      if (grid->FilterEditor() && grid->FilterEditor()->Visible())
        grid->ApplyFilterEditText(grid->FilterCol());
      if (!ShowSimpleFilterDialog(column))
        return;
      ShowFilterTextInEditor(grid, column);
      if (grid->STFilter()->InstantApply())
        grid->ApplyFilterAndRefresh();
      return;
    case 5:
      grid->ApplyFilterAndRefresh();
      return;
    default:
      return;
  }
  ShowFilterTextInEditor(grid, column);
  // Clearing all filters applies at once. The other kinds wait for an explicit apply unless
  // InstantApply or the centre's FilterApplyOnListChoice is set.
  ApplyAfterChoice(grid, Kind == 0);
}

void TPopupListboxItemXoData::DrawItem(TPopupListboxXo* sender, Integer index, const TRect& rect,
                                       TOwnerDrawState) {
  TCanvas* canvas = sender->Canvas();
  const TColor background = canvas->Brush()->Color();
  DrawItemBackgroundAndText(sender, index, rect);
  TSTColumnFilterXo* filter = ListFilter(sender);
  // An item beyond the end of CheckStates is drawn unchecked.
  const bool checked = filter && index < static_cast<Integer>(filter->CheckStates.size()) &&
                       filter->CheckStates[index];
  const bool pressed = filter && filter->PressedIndex == index;
  const bool hot = sender->HotItemIndex() == index && !GetCapture();
  DrawEditButton(canvas, AlignCheckBoxRect(CheckPlace(rect), 2, 1), clBtnShadow, bekCheckBox,
                 pressed ? kPressedUpper : kPressedNone, false, hot, true,
                 checked ? kCheckChecked : kCheckUnchecked);
  canvas->Brush()->SetColor(background);
}

void TPopupListboxItemXoData::MouseDown(TPopupListboxXo* sender, Integer index, const TPoint&,
                                        TMouseButton button, TShiftState) {
  TSTColumnFilterXo* filter = ListFilter(sender);
  if (!filter || button != mbLeft)
    return;
  // The press is only noted; the toggle waits for a release over the same item.
  filter->PressedIndex = index;
  sender->InvalidateItem(index);
}

// The release over the pressed value toggles it; the list stays open.
void TPopupListboxItemXoData::MouseUp(TPopupListboxXo* sender, Integer index, const TPoint&,
                                      TMouseButton button, TShiftState, bool& closeOnMouseUp) {
  // Set before the tests, so that the list stays open even when the release toggles nothing.
  closeOnMouseUp = false;
  TSTColumnFilterXo* filter = ListFilter(sender);
  if (!filter || button != mbLeft || filter->PressedIndex != index)
    return;
  filter->PressedIndex = -1;
  // Set before the item runs, so that Execute keeps the checks read from the expression and a
  // click adds to them or takes one away.
  filter->Toggled = true;
  ExecuteFilterListItem(sender, index);
  sender->SetItemIndex(index);
  sender->InvalidateItem(index);
}

bool TPopupListboxItemXoData::CloseOnExecute(TPopupListboxXo*, Integer) {
  return false;
}

void TPopupListboxItemXoData::Execute(TPopupListboxXo* sender, Integer index, const TPoint&,
                                      TShiftState) {
  TColumnXo* column = ListColumn(sender);
  if (!column)
    return;
  TSTColumnFilterXo* filter = column->STFilter();
  TStrings* items = sender->Items();
  // The flags are brought to the item count first, because the index below must lie within them.
  if (static_cast<Integer>(filter->CheckStates.size()) != items->Count())
    filter->CheckStates.resize(items->Count(), false);
  // Without an earlier toggle the choice replaces the old set. With A and B checked, Enter on C
  // gives ='C', while a click on C, which sets Toggled first, gives in ('A','B','C'). Clearing
  // before the flip also makes Enter on an already checked A give ='A' rather than nothing.
  if (!filter->Toggled)
    std::fill(filter->CheckStates.begin(), filter->CheckStates.end(), false);
  filter->CheckStates[index] = !filter->CheckStates[index];
  sender->Invalidate();
  filter->SetTextFromCheckedItems(items);
}

// ---------------------------------------------------------------------------
// Filling a filter list

void TCustomDBGridXo::DefaultFillFilterList(TSTColumnFilterXo* filter, TStrings* items) {
  TColumnXo* column = filter->Column();
  // Without a centre nothing is added, and the list holds only what handlers put in it.
  if (FCenter) {
    FCenter->FillSpecialFilterItems(this, column, items);
    FCenter->FillFilterValues(this, column, items);
  }
}

std::unique_ptr<IMemTableDataFieldValueListXo> TCustomDBGridXo::CreateFieldValueList(
    TColumnXo* column) {
  return std::make_unique<TGridFieldValueListXo>(this, column);
}

void TCustomDBGridXo::FillFilterList(TSTColumnFilterXo* filter, TStrings* items, Integer& width,
                                     TPopupListboxXo* list) {
  TColumnXo* column = filter->Column();
  bool processed = false;
  // The grid's handler is asked first, then the column's, then the centre's. The first to set
  // processed ends the search and also keeps the default items out.
  if (OnFillSTFilterListValues)
    OnFillSTFilterListValues(this, column, items, processed);
  if (!processed && column->OnFillSTFilterListValues)
    column->OnFillSTFilterListValues(this, column, items, processed);
  if (!processed && FCenter && FCenter->OnFilterValuesRequest)
    FCenter->OnFilterValuesRequest(this, column, items, processed);
  if (!processed)
    DefaultFillFilterList(filter, items);
  // Handlers may add plain strings; an item without an object becomes a value item here, so that
  // it can be drawn and checked.
  for (Integer i = 0; i < items->Count(); ++i)
    if (!items->Objects(i))
      items->SetObjects(i, FilterListDataItem());
  if (list) {
    TCanvas* canvas = list->Canvas();
    canvas->Font()->Assign(Font());
    const Integer checkWidth = CheckBoxWidth();
    // Only the sort and special items widen the list; long values do not. A text of 90 with a
    // check box of 13, a scroll bar of 17 and a border of 1 needs 90 + 13 + 17 + 2 + 2 + 2 = 126.
    // The passed width is never reduced.
    for (Integer i = 0; i < items->Count(); ++i)
      if (!IsValueItem(items->Objects(i)))
        width =
            std::max(width, canvas->TextWidth(items->Strings(i)) + checkWidth +
                                GetSystemMetrics(SM_CXVSCROLL) + 2 + 2 * list->BorderWidthXo() + 2);
  }
  filter->Toggled = false;
  // Starts with nothing checked; the callers then run CheckItemsFromExpression on the filled list.
  filter->CheckStates.assign(items->Count(), false);
}

// ---------------------------------------------------------------------------
// The filter row

void TCustomDBGridXo::ColumnNotify(TColumnXo* column) {
  if (FTitleListColumn == column) {
    if (FTitleListOpen) {
      // The list is hidden directly: no item runs, no size is stored, and the column's cell is not
      // touched again.
      ShowWindow(FTitleList->Handle(), SW_HIDE);
      FTitleList->SetVisible(false);
      FTitleListOpen = false;
    }
    FTitleListColumn = nullptr;
  }
  if (FFilterEditor && FFilterEditor->Column() == column) {
    // Here typed text is dropped, unlike in HideFilterEditor, since the editor is being taken off
    // this column.
    FFilterEditor->SetColumn(nullptr);
    FFilterEditor->HideEditor();
    FFilterEditMode = false;
    FFilterCol = -1;
  }
}

bool TCustomDBGridXo::HasFilterCell(Integer index) const {
  // The index counts all columns of FColumns, hidden ones included, so visibility is tested as
  // well.
  if (index < 0 || index >= FColumns->Count() || !FSTFilter->HasFilterRow())
    return false;
  const TColumnXo* column = (*FColumns)[index];
  return column->Visible() && column->STFilter()->Visible();
}

AnsiString TCustomDBGridXo::GetFilterText(Integer index) const {
  if (index < 0 || index >= FColumns->Count())
    return AnsiString();
  return (*FColumns)[index]->STFilter()->FilterText();
}

bool TCustomDBGridXo::IsFilterRow(Integer, Integer aRow) const {
  // The filter row is the last one above the data: with the data starting at row 2 it is row 1.
  return FSTFilter->HasFilterRow() && aRow == GetTopDataOffset() - 1;
}

bool TCustomDBGridXo::CanShowFilterEditor() const {
  // With dghClearSelection, the editor stays hidden as long as something is selected.
  return FFilterEditMode &&
         !(FSelection->SelectionType() != gstNon && FOptionsXo.Contains(dghClearSelection));
}

TInplaceFilterEditXo* TCustomDBGridXo::CreateFilterEditor() {
  return new TInplaceFilterEditXo(this);
}

void TCustomDBGridXo::StartFilterEdit(Integer index) {
  if (!HasFilterCell(index))
    return;
  // A pending record edit is settled before the filter takes over. CheckBrowseMode raises an error
  // on a closed dataset, hence the test.
  if (FDataLink->Active())
    FDataLink->DataSet()->CheckBrowseMode();
  // The editor is created on first use and then moved from column to column; what depends on the
  // column is set in InitFilterEditor.
  if (!FFilterEditor) {
    FFilterEditor = CreateFilterEditor();
    FFilterEditor->SetVisible(false);
    FFilterEditor->SetParent(this);
    FFilterEditor->SetInplaceEditHolder(this);
    FFilterEditor->Font()->Assign(Font());
    FFilterEditor->Font()->SetColor(FilterTextColor);
    FFilterEditor->SetColor(ApproachColor(clWindow, FixedColor(), 8));
    FFilterEditor->SetFlat(Flat());
    FFilterEditor->PopupList()->SetUseItemObjects(true);
  }
  // The old column's text is applied through FFilterCol, so this must come before FFilterCol
  // changes.
  if (FFilterEditor->Visible() && FFilterCol != index)
    HideFilterEditor();
  FFilterCol = index;
  FFilterEditMode = true;
  HideEditor();
  // The update lock is released even if the selection change throws.
  BeginUpdate();
  TryFinally(
      [&] {
        // A grid that selects whole rows scrolls its columns instead.
        if (FOptions.Contains(dgRowSelect))
          ClampInView(TGridCoord{DataToRawColumn(index), Row()}, true, false);
        else
          SelectDataColumn(index, 0, false);
      },
      [&] { EndUpdate(); });
  InvalidateRow(GetTopDataOffset() - 1);
  // Asks for a reset, so that the editor loads this column's condition and selects it.
  UpdateFilterEditor(true);
}

void TCustomDBGridXo::UpdateFilterEditor(bool reset) {
  if (FSTFilter->Updating() || !FFilterEditor)
    return;
  // Also reached after the filter row or the column's cell has gone. HasFilterCell refuses an
  // FFilterCol of -1, so the column lookups below have a valid index.
  if (!FSTFilter->HasFilterRow() || !HasFilterCell(FFilterCol) || !FFilterEditMode) {
    EndFilterEdit();
    return;
  }
  TRect rect = CellRect(DataToRawColumn(FFilterCol), GetTopDataOffset() - 1);
  // While an item runs the editor is only moved along with its cell; its text, selection and focus
  // stay as they are.
  if ((*FColumns)[FFilterCol]->STFilter()->Executing) {
    FFilterEditor->PlaceEditor(rect);
    return;
  }
  rect.Left += 1;
  if (!CanShowFilterEditor()) {
    FFilterEditor->HideEditor();
    return;
  }
  // Without a reset, as after a mere change of layout, the typed text stays.
  if (reset) {
    InitFilterEditor(FFilterCol);
    FFilterEditor->SelectAll();
  }
  FFilterEditor->PlaceEditor(rect);
  // The editor takes the focus only when the grid has it or is the active control, so that an
  // update does not pull it from another control.
  if (Focused() || IsActiveControl())
    FFilterEditor->SetFocus();
}

void TCustomDBGridXo::InitFilterEditor(Integer index) {
  TColumnXo* column = (*FColumns)[index];
  TSTColumnFilterXo* filter = column->STFilter();
  TInplaceFilterEditXo* editor = FFilterEditor;
  editor->SetColumn(column);
  editor->Items()->Clear();
  editor->OnDropDown = [this](TObject*) { FilterEditorDropDown(); };
  // The grid handles the choice itself: the combo box is told false, so that it does not take the
  // item's text as its own. The real answer waits in FFilterListAccepted, which OnCloseUp passes
  // on.
  editor->OnCloseUpCheck = [this](TObject*, bool& accept) {
    FilterEditorCloseUp(accept);
    accept = false;
  };
  editor->OnCloseUp = [this](TObject*, bool) { FilterEditorAfterCloseUp(FFilterListAccepted); };
  editor->SetValue(Variant());
  editor->SetText(AnsiString());
  editor->EditButton()->SetVisible(true);
  editor->DropDownBox()->SetSizable(true);
  // A filter by key needs the key along with the text shown for it; other filters have only their
  // text.
  if (!filter->KeyField().empty() && !VarIsNull(filter->KeyValue()))
    editor->SetValueAndText(filter->KeyValue(), filter->FilterText());
  else
    editor->SetText(filter->FilterText());
  // A list not sized before starts 100 wide with 17 rows; later ones use the size stored at the
  // last close.
  editor->DropDownBox()->SetWidth(filter->ListWidth > 0 ? filter->ListWidth : 100);
  editor->DropDownBox()->SetRows(filter->ListRows > 0 ? filter->ListRows : 17);
}

void TCustomDBGridXo::ApplyFilterEditText(Integer index) {
  if (!FFilterEditor || index < 0 || index >= FColumns->Count())
    return;
  TColumnXo* column = (*FColumns)[index];
  if (column->FieldName().empty())
    return;
  // An unchanged text is not set again, so leaving the editor without typing does not touch the
  // expression.
  if (FFilterEditor->Text() != column->STFilter()->FilterText())
    column->STFilter()->SetExpressionText(FFilterEditor->Text());
}

void TCustomDBGridXo::HideFilterEditor() {
  if (!FFilterEditor || !FFilterEditor->Visible())
    return;
  // The focus moves to the grid before the focused window is hidden, so that it does not get lost
  // to another window.
  if (FFilterEditor->Focused() && CanFocus())
    SetFocus();
  FFilterEditor->HideEditor();
  // An expression that cannot be read may throw from here; the editor is still taken off its
  // column and the filter row repainted.
  TryFinally([&] { ApplyFilterEditText(FFilterCol); },
             [&] {
               FFilterEditor->SetColumn(nullptr);
               InvalidateRow(GetTopDataOffset() - 1);
             });
}

void TCustomDBGridXo::EndFilterEdit() {
  if (FSTFilter->Updating())
    return;
  TryFinally([&] { HideFilterEditor(); },
             [&] {
               // Editing ends even when applying the text throws; otherwise the next update would
               // open the editor again.
               FFilterEditMode = false;
               if (FSTFilter->HasFilterRow())
                 InvalidateRow(GetTopDataOffset() - 1);
             });
  UpdateEditorVisibility();
}

void TCustomDBGridXo::SetFilterEditMode(bool value) {
  if (value)
    StartFilterEdit(SelectedIndex());
  else
    EndFilterEdit();
}

void TCustomDBGridXo::MoveFilterEdit(bool forward, bool toEnd) {
  const Integer count = FColumns->Count();
  if (count == 0)
    return;
  const Integer step = forward ? 1 : -1;
  // To an end, the search starts at the outermost column and goes inward; otherwise it starts at
  // the neighbour, and stepping past an edge wraps round.
  Integer index = toEnd ? (forward ? count - 1 : 0) : FFilterCol + step;
  if (!toEnd && (index < 0 || index >= count))
    index = forward ? 0 : count - 1;
  // With five columns and filter cells on 1 and 3, going to the end starts at 4 and steps back to
  // 3. Going forward from 3 passes 4 and leaves the range at 5.
  while (index >= 0 && index < count && !HasFilterCell(index))
    index += toEnd ? -step : step;
  // Past the last filter cell (only columns without one followed it), the
  // first one comes next, and the other way round.
  if (!toEnd && (index < 0 || index >= count)) {
    index = forward ? 0 : count - 1;
    // The second search, from the opposite edge, stops at the current column at the latest. In the
    // example above it starts at 0 and finds 1.
    while (index >= 0 && index < count && index != FFilterCol && !HasFilterCell(index))
      index += step;
  }
  if (index >= 0 && index < count)
    StartFilterEdit(index);
}

void TCustomDBGridXo::FilterEditorKeyDown(Word& key, TShiftState shift) {
  if (!FFilterEditor)
    return;
  // With the list open only Ctrl+Space is taken here; the other keys are left to the combo box.
  if (FFilterEditor->ListShown()) {
    if (key == VK_SPACE && shift == TShiftState{ssCtrl}) {
      ToggleSelectedItem(FFilterEditor->PopupList(), [this] { FFilterEditor->CloseUp(true); });
      key = 0;
    }
    return;
  }
  // Right to left the next column stands on the left, so the arrows change places before the tests
  // below.
  if (IsRightToLeft() && (key == VK_LEFT || key == VK_RIGHT))
    key = key == VK_LEFT ? VK_RIGHT : VK_LEFT;
  const bool ctrl = shift.Contains(ssCtrl);
  const bool plain = !ctrl && !shift.Contains(ssShift) && !shift.Contains(ssAlt);
  const Integer length = static_cast<Integer>(FFilterEditor->Text().size());
  // A freshly opened editor has its whole text selected and so counts as neither at the start nor
  // at the end: the first arrow works within the text and a later one leaves the cell. In an empty
  // text both hold at once.
  const bool atStart = FFilterEditor->SelStart() == 0 && FFilterEditor->SelLength() == 0;
  const bool atEnd = FFilterEditor->SelStart() == length;
  switch (key) {
    case VK_LEFT:
      if (ctrl || atStart) {
        MoveFilterEdit(false, ctrl);
        key = 0;
      }
      break;
    case VK_RIGHT:
      if (ctrl || atEnd) {
        MoveFilterEdit(true, ctrl);
        key = 0;
      }
      break;
    case VK_HOME:
      if (ctrl || atStart) {
        MoveFilterEdit(true, true);
        MoveFilterEdit(false, true);
        key = 0;
      }
      break;
    case VK_END:
      if (ctrl || atEnd) {
        MoveFilterEdit(true, true);
        key = 0;
      }
      break;
    case VK_TAB:
      if (FOptions.Contains(dgTabs)) {
        // Tab moves between filter cells only with dgTabs; Shift reverses the direction.
        MoveFilterEdit(!shift.Contains(ssShift), false);
        key = 0;
      }
      break;
    case VK_UP:
      // No cell above can be edited, so a plain Up is swallowed.
      if (plain)
        key = 0;
      break;
    case VK_DOWN:
      if ((plain || (ctrl && !shift.Contains(ssShift))) && FDataLink->Active()) {
        // Kept in a local because ending the edit applies the text and may run code that changes
        // FFilterCol.
        const Integer column = FFilterCol;
        EndFilterEdit();
        SelectDataColumn(column, 0, false);
        // ActiveRecord is the current record's place in the view, so going back by it reaches the
        // first visible record, right under the filter row: from place 3, three records back.
        // Ctrl+Down stays on the current record.
        if (plain)
          MoveBy(-FDataLink->ActiveRecord());
        if (CanFocus())
          SetFocus();
        key = 0;
      }
      break;
    case VK_F2:
      // Puts the caret behind the text, so that typing extends the condition instead of replacing
      // the selected text.
      FFilterEditor->SetSelStart(length);
      key = 0;
      break;
    default:
      break;
  }
}

void TCustomDBGridXo::FilterEditorDropDown() {
  TColumnXo* column = FFilterEditor->Column();
  if (!column)
    return;
  TSTColumnFilterXo* filter = column->STFilter();
  TStrings* items = FFilterEditor->Items();
  items->Clear();
  Integer width = FFilterEditor->DropDownBox()->Width();
  FillFilterList(filter, items, width, FFilterEditor->PopupList());
  FFilterEditor->DropDownBox()->SetWidth(width);
  // Must follow the filling, which has just reset the flags to the new item count.
  filter->CheckItemsFromExpression(items);
}

void TCustomDBGridXo::FilterEditorCloseUp(bool accept) {
  FFilterListAccepted = accept;
  TColumnXo* column = FFilterEditor->Column();
  if (!column)
    return;
  TSTColumnFilterXo* filter = column->STFilter();
  TPopupListboxXo* list = FFilterEditor->PopupList();
  // What is left to apply after the close: a special item applies the
  // filter itself, and with InstantApply every checked value already has.
  if (dynamic_cast<TPopupListboxItemXoSpec*>(SelectedItem(list)) || FSTFilter->InstantApply())
    FFilterListAccepted = false;
  filter->PressedIndex = -1;
  // Stored on the column's filter, from where InitFilterEditor takes them for the next opening.
  filter->ListWidth = list->Width();
  filter->ListRows = list->RowCount();
  // Toggled has to last until the selected item has been dealt with, and is cleared even if that
  // item throws, so that the next list starts fresh.
  TryFinally(
      [&] {
        if (accept)
          RunItemOnAcceptedClose(list, filter);
      },
      [&] { filter->Toggled = false; });
}

void TCustomDBGridXo::FilterEditorAfterCloseUp(bool accepted) {
  if (accepted && FCenter && FCenter->FilterApplyOnListChoice)
    ApplyFilterAndRefresh();
}

// ---------------------------------------------------------------------------
// Painting

bool TCustomDBGridXo::PaintFilterCell(Integer aCol, Integer aRow, const TRect& rect,
                                      TGridDrawState state) {
  TCanvas* canvas = Canvas();
  const Integer dataCol = RawToDataColumn(aCol);
  const TColor savedBrush = canvas->Brush()->Color();
  const TColor savedPen = canvas->Pen()->Color();
  TFontAttributesXo savedFont;
  SaveFontAttributes(canvas->Font(), savedFont);
  bool highlighted = false;
  // The canvas colours and font are put back whichever way the painting ends, since the other
  // cells are drawn on the same canvas.
  TryFinally(
      [&] {
        // The indicator cells, columns without a filter and rows other than the filter row get the
        // plain fixed colour and count as not highlighted.
        if (!IsFilterRow(aCol, aRow) || aCol < FIndicatorOffset || !HasFilterCell(dataCol)) {
          canvas->Brush()->SetColor(FixedColor());
          canvas->FillRect(rect);
          return;
        }
        canvas->Pen()->SetColor(clBlack);
        const Integer buttonWidth = Flat() ? FlatButtonWidth() : GetSystemMetrics(SM_CXVSCROLL);
        TRect textRect = rect;
        // The flat look keeps one more pixel for the line before the button: a cell ending at 100
        // with a button of 13 has its text end at 86, the line at 86 and the button from 87.
        textRect.Right -= buttonWidth + (Flat() ? 1 : 0);
        canvas->Font()->Assign(Font());
        canvas->Font()->SetColor(FilterTextColor);
        TColor background = FStyle ? FStyle->FilterCellColor(this) : clWindow;
        if (FStyle) {
          TFixedCellHighlightXo cell;
          cell.Highlighted =
              state.Contains(gdSelected) || IsDataCellSelected(aCol, aRow, TBookmarkStr(), dataCol);
          cell.GridOrEditorFocused = FHasGridFocus;
          // The condition stays blue; the style decides the background.
          TColor font = canvas->Font()->Color();
          highlighted = FStyle->HighlightFixedCellColors(cell, background, font);
        }
        canvas->Brush()->SetColor(background);
        canvas->FillRect(textRect);
        canvas->TextRect(textRect, textRect.Left + 2, textRect.Top + 2, GetFilterText(dataCol));
        if (Flat()) {
          canvas->MoveTo(textRect.Right, rect.Top);
          canvas->LineTo(textRect.Right, rect.Bottom);
        }
        // The button is no taller than the row itself; when rect reaches lower, the rest below the
        // button is filled further down.
        const Integer buttonBottom = std::min(rect.Bottom, rect.Top + RowHeights(aRow));
        const TRect button = Rect(rect.Right - buttonWidth, rect.Top, rect.Right, buttonBottom);
        // The button stays pressed for as long as its column's filter is being edited.
        const bool pressed = FFilterEditMode && FFilterCol == dataCol;
        DrawEditButton(canvas, button, clBtnShadow, TButtonElementKindXo::bekDropDown,
                       pressed ? 1 : 0, Flat(), IsDesigning(), true, 0);
        if (buttonBottom < rect.Bottom) {
          canvas->Brush()->SetColor(background);
          canvas->FillRect(Rect(button.Left, buttonBottom, rect.Right, rect.Bottom));
        }
      },
      [&] {
        canvas->Brush()->SetColor(savedBrush);
        canvas->Pen()->SetColor(savedPen);
        RestoreFontAttributes(savedFont, canvas->Font());
      });
  return highlighted;
}

// A funnel of six segments, 6 by 6 pixels, centred in rect.
void TCustomDBGridXo::DrawFilterMarker(const TRect& rect, bool highlighted) {
  const TColor base = highlighted ? clWhite : cl3DDkShadow;
  const TColor start = MixColors(base, clBlack, highlighted ? 7 : 30);
  const TPoint origin{(rect.Left + rect.Right - 6) / 2 + 1, (rect.Top + rect.Bottom - 6) / 2};
  // Two points make a segment. The upper rows narrow from six pixels to two, and the last segment,
  // whose ends are equal, is a single pixel at the tip.
  const std::vector<TPoint> segments{{0, 0}, {5, 0}, {1, 1}, {4, 1}, {2, 2}, {3, 2},
                                     {2, 3}, {3, 3}, {2, 4}, {3, 4}, {3, 5}, {3, 5}};
  DrawGradientLines(Canvas(), origin, segments, start, base);
}

// ---------------------------------------------------------------------------
// The title list

void TCustomDBGridXo::DropDownColumnTitleFilter(TColumnXo* column) {
  // Asking for no column or a hidden one closes the list that is open.
  if (!column || !column->Visible()) {
    if (FTitleListOpen)
      CloseTitleFilterList(false);
    return;
  }
  DropDownColumnTitleFilter(column, CellRect(DataToRawColumn(column->Index()), 0));
}

void TCustomDBGridXo::DropDownColumnTitleFilter(TColumnXo* column, const TRect& under) {
  // Comes before FTitleListColumn is changed, because the closing works on the column the list was
  // opened for.
  if (FTitleListOpen)
    CloseTitleFilterList(false);
  if (!column)
    return;
  if (!FTitleList) {
    FTitleList = new TPopupListboxXo(this);
    FTitleList->SetVisible(false);
    FTitleList->SetUseItemObjects(true);
    FTitleList->OnMouseUp = [this](TObject*, TMouseButton button, TShiftState, Integer x,
                                   Integer y) {
      // A release outside the list's client area closes it without accepting. After a release on a
      // value item CloseOnMouseUp is meant to be false, so the list stays open for more checks.
      if (button == mbLeft && FTitleListOpen && FTitleList->CloseOnMouseUp())
        CloseTitleFilterList(x >= 0 && y >= 0 && x < FTitleList->ClientWidth() &&
                             y < FTitleList->ClientHeight());
    };
  }
  FTitleListColumn = column;
  TSTColumnFilterXo* filter = column->STFilter();
  TStrings* items = FTitleList->Items();
  items->Clear();
  Integer width = filter->ListWidth;
  FillFilterList(filter, items, width, FTitleList);
  filter->CheckItemsFromExpression(items);
  FTitleList->SetColor(Color());
  FTitleList->Font()->Assign(Font());
  FTitleList->SetItemHeight(FTitleList->GetTextHeight());
  // At least as wide as the column, and wider if the items or the stored width ask for it.
  FTitleList->SetWidth(std::max(column->Width(), width));
  // Three items with a limit of 17 rows give 3 rows; an empty list still gets one.
  FTitleList->SetHeightForRows(std::min(filter->ListRows, std::max(items->Count(), 1)));
  const TPoint topLeft = ClientToScreen(TPoint{under.Left, under.Top});
  const TRect screen =
      Rect(topLeft.X, topLeft.Y, topLeft.X + under.Width(), topLeft.Y + under.Height());
  const TPoint p = CalcDropDownPosition(
      screen, FTitleList, IsRightToLeft() ? TDropDownAlign::daRight : TDropDownAlign::daLeft);
  // Shown without being activated, so the focus stays where it is and keys go on reaching the
  // grid, which passes them to the list in TitleListMessage.
  SetWindowPos(FTitleList->Handle(), HWND_TOPMOST, p.X, p.Y, 0, 0,
               SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  FTitleList->SetVisible(true);
  FTitleListOpen = true;
  // The sizing done above must not count as the user's, since only a list resized by the user has
  // its size stored on closing.
  FTitleList->SetUserResized(false);
  InvalidateCell(DataToRawColumn(column->Index()), 0);
}

void TCustomDBGridXo::CloseTitleFilterList(bool accept) {
  if (!FTitleListOpen || !FTitleListColumn)
    return;
  TSTColumnFilterXo* filter = FTitleListColumn->STFilter();
  // An item that is running may cause a close, through a loss of focus for example; the list and
  // its column must outlast the run.
  if (filter->Executing)
    return;
  // Closed first: the grid holding the capture closes it on the cancel.
  FTitleListOpen = false;
  if (HWND capture = GetCapture())
    SendMessage(capture, WM_CANCELMODE, 0, 0);
  ShowWindow(FTitleList->Handle(), SW_HIDE);
  FTitleList->SetVisible(false);
  if (FTitleList->UserResized()) {
    filter->ListWidth = FTitleList->Width();
    filter->ListRows = FTitleList->RowCount();
  }
  if (CanFocus())
    SetFocus();
  InvalidateCell(DataToRawColumn(FTitleListColumn->Index()), 0);
  filter->PressedIndex = -1;
  // The item runs after the list is hidden, so a dialog it opens is not covered by it.
  // FTitleListColumn stays set because the item finds its column through it.
  TryFinally(
      [&] {
        if (accept)
          RunItemOnAcceptedClose(FTitleList, filter);
      },
      [&] { filter->Toggled = false; });
}

// Keys reaching the grid while its title list is open go to the list.
bool TCustomDBGridXo::TitleListMessage(TMessage& message) {
  if (!FTitleListOpen)
    return false;
  if (message.Msg == WM_CANCELMODE) {
    CloseTitleFilterList(false);
    // The list closes, but the message is reported as not handled, so the grid's own cancelling
    // still takes place.
    return false;
  }
  // The wheel scrolls the open list instead of the records.
  if (message.Msg == CM_MOUSEWHEEL) {
    message.Result = FTitleList->Perform(CM_MOUSEWHEEL, message.WParam, message.LParam);
    return true;
  }
  if (message.Msg != WM_KEYDOWN && message.Msg != WM_CHAR && message.Msg != WM_SYSKEYDOWN)
    return false;
  const auto key = static_cast<Word>(message.WParam);
  if (message.Msg == WM_KEYDOWN && (key == VK_ESCAPE || key == VK_RETURN)) {
    // Enter accepts and so runs the selected item; Escape only closes the list.
    CloseTitleFilterList(key == VK_RETURN);
  } else if (message.Msg == WM_CHAR && key == ' ') {
    // Space acts on WM_CHAR. Other characters are swallowed, while the remaining key presses, such
    // as the arrows, go on to the list.
    ToggleSelectedItem(FTitleList, [this] { CloseTitleFilterList(true); });
  } else if (message.Msg != WM_CHAR) {
    FTitleList->Perform(message.Msg, message.WParam, message.LParam);
  }
  return true;
}

// ---------------------------------------------------------------------------
// The grid as the holder of the filter editor

bool TCustomDBGridXo::CanEditorModify(TWinControl*) {
  return true;
}

void TCustomDBGridXo::GetLastMouseDown(TPoint& pos, Integer& time) {
  pos = FFilterClickPos;
  time = FFilterClickTime;
  // The click is handed out once: the time is zeroed, so a later query does not see it as a recent
  // press.
  FFilterClickTime = 0;
}

void TCustomDBGridXo::EditorWndProc(TWinControl*, TMessage& message) {
  // When the editor loses the focus, an open title list is closed without accepting.
  if (message.Msg == WM_KILLFOCUS && FTitleListOpen)
    CloseTitleFilterList(false);
}

void TCustomDBGridXo::EditorKeyDown(TWinControl*, Word& key, TShiftState shift) {
  FilterEditorKeyDown(key, shift);
}

void TCustomDBGridXo::EditorKeyPress(TWinControl*, char& key) {
  // Tab has been dealt with on key down; its character is dropped here so that it does not reach
  // the text.
  if (key == '\t') {
    key = 0;
  } else if (key == '\r') {
    key = 0;
    // Enter applies the filter while the editor stays open.
    ApplyFilterAndRefresh();
  }
}

void TCustomDBGridXo::EditorKeyUp(TWinControl*, Word&, TShiftState) {}

// A press on a filter cell starts editing that column's filter; a left
// press goes on to the editor, so that the same click places the caret.
void TCustomDBGridXo::FilterCellMouseDown(TMouseButton button, Integer x, Integer y,
                                          Integer dataCol) {
  AutoClearSelection();
  const TPoint screen = ClientToScreen(TPoint{x, y});
  // The press is the editor's opening click only once it has reached the
  // editor: taken as its own earlier press it would make a double click
  // of a single one.
  const auto rememberClick = [&] {
    FFilterClickPos = screen;
    FFilterClickTime = static_cast<Integer>(GetMessageTime());
  };
  StartFilterEdit(dataCol);
  // With another button, or with no editor shown, there is nothing to pass the press to, and the
  // click is only remembered.
  if (button != mbLeft || !FFilterEditor || !FFilterEditor->Visible()) {
    rememberClick();
    return;
  }
  // The editor's own window under the point: its text, or the box of its
  // drop-down button.
  TWinControl* target = FFilterEditor;
  TPoint local = FFilterEditor->ScreenToClient(screen);
  // Goes down to the innermost window under the point, converting from screen coordinates at each
  // level because every window has its own origin.
  while (auto* child = dynamic_cast<TWinControl*>(target->ControlAtPos(local, false, true))) {
    target = child;
    local = child->ScreenToClient(screen);
  }
  target->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(local.X, local.Y));
  // The release follows at once, so that the target is not left pressed or holding the mouse.
  target->Perform(WM_LBUTTONUP, 0, MakeLParam(local.X, local.Y));
  rememberClick();
}

// Never wider than half the title; in a title taller than the grid's edit
// buttons, of their height in the middle.
TRect TCustomDBGridXo::TitleFilterButtonRect(const TRect& title) const {
  const Integer width = std::min(
      Flat() ? FlatButtonWidth() + (ThemesEnabled() ? 0 : 1) : GetSystemMetrics(SM_CXVSCROLL),
      title.Width() / 2);
  TRect button = Rect(title.Right - width, title.Top, title.Right, title.Bottom);
  if (FEditButtonHeight < title.Height()) {
    // Centred in a taller title: from 0 to 40 with a button height of 17, the button runs from (40
    // - 17) / 2 = 11 to 28.
    button.Top = (title.Top + title.Bottom - FEditButtonHeight) / 2;
    button.Bottom = button.Top + FEditButtonHeight;
  }
  return button;
}

// The button where the title paints it: in the leaf's own part of a
// multi-line title, in the column's panel cell of a row-panel title.
bool TCustomDBGridXo::IsTitleFilterButtonAt(TGridCoord cell, Integer dataCol, Integer x,
                                            Integer y) {
  if (!FSTFilter->Visible() || FSTFilter->Location() != stflInTitleFilterXo || dataCol < 0 ||
      dataCol >= FColumns->Count() || !(*FColumns)[dataCol]->STFilter()->Visible() || cell.Y != 0)
    return false;
  TColumnXo* column = (*FColumns)[dataCol];
  TRect title;
  if (FRowPanel->Active()) {
    const TRect panel = CellRect(FIndicatorOffset, 0);
    // The panel cell is relative to the row panel, so the panel's own position is added to get
    // grid coordinates.
    const TRect& cell = column->PanelCell();
    title = Rect(panel.Left + cell.Left, panel.Top + cell.Top, panel.Left + cell.Right,
                 panel.Top + cell.Bottom);
  } else {
    title = CellRect(cell.X, cell.Y);
  }
  if (THeadTreeNode* leaf = IsMultiTitleActive() ? LeafOfColumn(dataCol) : nullptr) {
    if (FOptions.Contains(dgColLines))
      title.Right -= 1;
    // The leaf is the lowest part of a multi-line title: with the bottom at 60 and a height of 20
    // it starts at 41.
    title.Top = title.Bottom - leaf->Height + 1;
  }
  // The 3D border takes one pixel on each side, so the button lies inside it.
  if (FOptionsXo.Contains(dghFixed3D))
    title = Rect(title.Left + 1, title.Top + 1, title.Right - 1, title.Bottom - 1);
  return PtInRect(TitleFilterButtonRect(title), TPoint{x, y});
}
