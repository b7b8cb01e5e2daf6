// The data grid's incremental search: the typed text is looked for in the
// current column, shown in the current row, and forgotten after a pause
// (timer 2) or when a key or a column change ends it.
#include "grid/grid/DBGridXo.h"

Integer GridIncrementalSearchTimeout = 1500;

namespace {

// Case-insensitive, display texts, give up on Esc.
constexpr Integer IncSearchLocateOptions = 21;

}  // namespace

void TCustomDBGridXo::IncrementalSearch(const AnsiString& text, Integer timeout,
                                        TLocateTextDirectionXo direction) {
  if (!FDataLink->Active())
    return;
  const AnsiString oldText = FIncSearchText;
  const AnsiString newText = oldText + text;
  bool found = false;
  AnsiString shownText = newText;
  if (!newText.empty()) {
    TCustomGridXo::BeginUpdate();
    TryFinally(
        [&] {
          TColumnXo* column = nullptr;
          AnsiString fieldName;
          if (FOptions.Contains(dgRowSelect) && !FVisibleColumns.empty()) {
            column = FVisibleColumns.front();
            fieldName = column->FieldName();
          } else if (SelectedIndex() >= 0 && SelectedIndex() < FColumns->Count()) {
            column = (*FColumns)[SelectedIndex()];
          }
          TFlagSetter moving(FIncSearchMoving);
          found = LocateText(fieldName, newText, static_cast<Integer>(ltmBeginningXo),
                             static_cast<Integer>(direction), IncSearchLocateOptions);
          if (found && column)
            shownText = column->GetDisplayText().substr(0, newText.size());
          // The grid's own rows put the found record in the middle.
          if (found && FMemTable)
            SetTopRowClamped(Row() - GetVisibleDataRowCount() / 2, false);
        },
        [&] { TCustomGridXo::EndUpdate(); });
  }
  HideEditor();
  FIncSearching = true;
  FIncSearchText = found ? shownText : oldText;
  InvalidateRow(Row());
  FIncSearchTimeout = timeout;
  RestartIncSearchTimer();
}

void TCustomDBGridXo::RestartIncSearchTimer() {
  if (FIncSearchTimerRunning && HandleAllocated())
    KillTimer(Handle(), IncSearchTimerId);
  FIncSearchTimerRunning = false;
  if (FIncSearchTimeout >= 0 && HandleAllocated()) {
    SetTimer(Handle(), IncSearchTimerId, static_cast<UINT>(FIncSearchTimeout));
    FIncSearchTimerRunning = true;
  }
}

void TCustomDBGridXo::StopIncSearch() {
  if (!FIncSearching)
    return;
  if (FIncSearchTimerRunning && HandleAllocated())
    KillTimer(Handle(), IncSearchTimerId);
  FIncSearchTimerRunning = false;
  FIncSearching = false;
  FIncSearchText.clear();
  InvalidateRow(Row());
  if (FOptions.Contains(dgAlwaysShowEditor) && FDataLink->Active())
    ShowEditor();
}
