// The data grid's "Поиск" dialog: a sample, the column to search (or all
// columns), how the sample must match, the direction, case and format.
// "Найти далее" hands the choices to the grid's LocateText, which moves the
// current cell to the next match. One dialog serves every grid.
#pragma once

#include "grid/editors/DBCheckBoxXo.h"
#include "grid/editors/DBComboBoxXo.h"
#include "grid/grid/DBGridXo.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

class TDBGridXoFindDlg : public TForm {
  RUNTIME_CLASS(TDBGridXoFindDlg, TForm)
 public:
  explicit TDBGridXoFindDlg(TComponent* owner);

  // Prepares the dialog for the grid and shows it, modally or staying on
  // top.
  void OpenForGrid(TCustomDBGridXo* grid, const AnsiString& text, bool modal);

  TLabel* Label1;
  TDBComboBoxXo* cbText;
  TLabel* Label2;
  TDBComboBoxXo* cbFindIn;
  TLabel* cbMatchType;
  TDBComboBoxXo* cbMatchinType;
  TLabel* Label3;
  TDBComboBoxXo* cbFindDirection;
  TDBCheckBoxXo* cbCharCase;
  TDBCheckBoxXo* cbUseFormat;
  TLabel* Label4;
  TDBComboBoxXo* dbcTreeFindRange;
  TButton* bFind;
  TButton* bCancel;

  void bFindClick(TObject* sender);
  void bCancelClick(TObject* sender);
  void cbFindInChange(TObject* sender);
  void cbTextChange(TObject* sender);
  void FormKeyDown(TObject* sender, Word& key, TShiftState shift);

  TCustomDBGridXo* Grid() const { return FGrid; }
  bool FirstSearch() const { return FFirstSearch; }

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  TLabel* MakeLabel(Integer left, Integer top, Integer width, const AnsiString& caption);
  TDBComboBoxXo* MakeCombo(Integer left, Integer top, Integer width,
                           std::initializer_list<const char*> items);
  TDBCheckBoxXo* MakeCheckBox(Integer left, Integer top, Integer width, const AnsiString& caption);
  TButton* MakeButton(Integer top, const AnsiString& caption);
  void FillColumns();

  TCustomDBGridXo* FGrid = nullptr;
  Integer FDesignHeight = 0;
  bool FFirstSearch = true;
};

// The one dialog (nullptr before the first search).
TDBGridXoFindDlg* DBGridXoFindDlg();
// Creates the dialog on first use and opens it for the grid.
void ShowFindDialog(TCustomDBGridXo* grid, const AnsiString& text, TStrings* columns, bool modal);
// Makes ShowFindDialog the grid library's find-dialog entry.
void InstallGridFindDialog();
