// What the ledger's section frames share: the grid with its tool bars, key
// legend, filter line and menus; the dataset of the section with its
// separator rows; switching the actions off while a card is up; leaving the
// section; moving a row among its neighbours through a stored procedure;
// marking and deleting entries, the keys of a new row, and coming back to
// the row a card left.
#pragma once

#include "app/MainForm.h"
#include "ledger/LedgerGrid.h"
#include "platform/ui/Forms.h"

class TpTRMDataSet;
class TPrms;

class TSectionFrame : public TFrame, public ISection, public TLedgerGridParts {
  RUNTIME_CLASS(TSectionFrame, TFrame)
 public:
  // markerField: the column that holds "*" on a separator row.
  TSectionFrame(TComponent* owner, const AnsiString& markerField);

  TLabel* lFlt;
  TPopupMenu* pmPrn;

  TDataSource* DataSource() const { return FDataSource; }
  TpTRMDataSet* DataSet() const { return FDataSet; }

  void EnableGridActions();
  void DisableGridActions();
  // Whether the current row is a separator row.
  bool IsSeparatorRow() const;
  // A row action may run: the dataset has rows and the current one is an
  // entry.
  bool OnEntryRow() const;
  // The grid's cell colours: a separator row's font is blue.
  void gGetCellParams(TColumnXo* column, TFont* font, TColor& background);
  // A click on the mark column flips the mark.
  void gCellClick(TColumnXo* column);
  void aEscExecute(TObject* sender);

 protected:
  // Binds the section's data source and dataset.
  void BindDataSource(TDataSource* source);
  // Runs body with the grid actions off, on every path.
  void WithActionsOff(const std::function<void()>& body);
  // Exchanges the current entry with its neighbour (up: the prior row) by
  // procedure(NMR1_ = neighbour, NMR2_ = current) when the neighbour is an
  // entry and sameDate (when given) holds for both; then re-reads both rows.
  void MoveRow(bool up, const AnsiString& procedure, const AnsiString& sameDateField);
  // Reopens the dataset on the row of the current key (NMR), where a card
  // has left it: the row the card added, saved or kept.
  void ReloadAtCurrentRow();
  // Flips the mark (STS 1 or 0) of the current entry and posts it.
  void ToggleMark();
  // Deletes the current entry or the selected ones, with the actions off.
  void DeleteEntries();
  // Copies the current entry once "Копировать" is confirmed: the copy gets
  // its keys from presetKeys and an empty mark, and showCard shows it with
  // "Ins" = "Cpy" in the bag, then reloads the list; the actions are off.
  void CopyEntry(const std::function<void()>& presetKeys,
                 const std::function<void(TPrms*)>& showCard);
  // The keys of a new or copied row: NMR from the generator, yearField
  // from the dataset's parameter of that name and "_", quarterField from
  // the work date.
  void PresetKeys(const AnsiString& yearField, const AnsiString& quarterField);
  // The mark column shows check boxes ("1" ticked, "0" not); the quarter
  // column's title is left-aligned.
  static void SetupMarkAndQuarter(TColumnXo* mark, TColumnXo* quarter);

 private:
  AnsiString FMarkerField;
  TDataSource* FDataSource = nullptr;
  TpTRMDataSet* FDataSet = nullptr;
};
