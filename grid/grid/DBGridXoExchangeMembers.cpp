// The members of the data grid that its exchange formats, clipboard
// commands and dialogs read: the selection objects, column footers, the
// cell values and parameters of a column, and the grid's edit-command
// checks. The keys, the mouse and the footer painting build on them.
#include "grid/editors/DabloVCL.h"
#include "grid/grid/DBGridXo.h"
#include "grid/grid/DBGridXoClipboard.h"
#include "grid/grid/DBGridXoSelection.h"

// ---------------------------------------------------------------------------
// Footers and cell values

AnsiString TColumnXo::GetCellEditText() const {
  const TField* field = Field();
  if (!field)
    return AnsiString();
  const TColumnValueKindXo kind = GetValueKind();
  if (kind == cvkKeyedPickList || kind == cvkLookup)
    return GetDisplayText();
  return field->Text();
}

// ---------------------------------------------------------------------------
// The grid's side

AnsiString TCustomDBGridXo::GetFooterValue(Integer footerRow, TColumnXo* column) {
  AnsiString text;
  GetFooterValue(footerRow, column, text);
  return text;
}

Integer TCustomDBGridXo::CurrentColumnIndex() const {
  const Integer dataCol = SelectedIndex();
  if (dataCol < 0 || dataCol >= static_cast<Integer>(FVisibleColumns.size()))
    return -1;
  return FVisibleColumns[dataCol]->Index();
}

void TCustomDBGridXo::SetCurrentColumnIndex(Integer index) {
  TColumnXo* column = (*FColumns)[index];
  for (std::size_t i = 0; i < FVisibleColumns.size(); ++i)
    if (FVisibleColumns[i] == column)
      SetSelectedIndex(static_cast<Integer>(i));
}

bool TCustomDBGridXo::CanCopy() const {
  return FDataLink->Active();
}

bool TCustomDBGridXo::CanPaste() const {
  if (!FDataLink->Active() || FReadOnly || !FDataLink->DataSet()->CanModify())
    return false;
  if (!Clipboard()->HasFormat(ClipboardFormatVCLDBIF()) && !Clipboard()->HasFormat(CF_TEXT))
    return false;
  return FDataLink->DataSet()->State() == dsInsert || FAllowedOperations.Contains(alopUpdateXo);
}

bool TCustomDBGridXo::CanCut() const {
  return CanCopy() && CanDelete();
}

bool TCustomDBGridXo::CanDelete() const {
  if (!FDataLink->Active() || FReadOnly || FDataLink->DataSet()->IsEmpty() ||
      !FDataLink->DataSet()->CanModify())
    return false;
  switch (FSelection->SelectionType()) {
    case gstRecordBookmarks:
    case gstAll:
      return FAllowedOperations.Contains(alopDeleteXo);
    case gstRectangle:
    case gstColumns:
      return FAllowedOperations.Contains(alopUpdateXo);
    case gstNon:
      break;
  }
  return false;
}

bool TCustomDBGridXo::CanSelectAll() const {
  return FDataLink->Active() && !FDataLink->DataSet()->IsEmpty() &&
         FAllowedSelections.Contains(gstAll);
}

void TCustomDBGridXo::RecreateColumnObjects() {
  FColumns.reset();
  FColumnDefValues = CreateColumnDefValues();
  FColumns = CreateColumns();
  LayoutChanged();
}
