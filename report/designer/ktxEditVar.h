// The variables editor: the report's variables, named expressions grouped
// in categories, edited on a copy that goes back to the report on OK.
#pragma once

#include <memory>

#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Edits.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/TreeViews.h"

class TktxDataTreeForm;
class TktxReport;
class TktxVariables;

class TktxVarEditorForm : public TForm {
  RUNTIME_CLASS(TktxVarEditorForm, TForm)
 public:
  // owner is the designer form.
  explicit TktxVarEditorForm(TComponent* owner);
  ~TktxVarEditorForm() override;

  void FormShow(TObject* sender);
  void FormHide(TObject* sender);
  void FormKeyDown(TObject* sender, Word& key, TShiftState shift);
  void OkBClick(TObject* sender);
  void CancelBClick(TObject* sender);
  void NewCategoryBClick(TObject* sender);
  void NewVarBClick(TObject* sender);
  void EditBClick(TObject* sender);
  void DeleteBClick(TObject* sender);
  // The names in the string list dialog: one line per category, one per
  // variable with a leading blank.
  void EditListBClick(TObject* sender);
  void LoadBClick(TObject* sender);
  void SaveBClick(TObject* sender);
  void VarTreeChange(TObject* sender, TTreeNode* node);
  void VarTreeChanging(TObject* sender, TTreeNode* node, bool& allowChange);
  void VarTreeEdited(TObject* sender, TTreeNode* node, AnsiString& text);
  void VarTreeKeyDown(TObject* sender, Word& key, TShiftState shift);
  void ExprMemoDragOver(TObject* sender, TObject* source, Integer x, Integer y, TDragState state,
                        bool& accept);
  void ExprMemoDragDrop(TObject* sender, TObject* source, Integer x, Integer y);
  // Rebuilds the list from the list editor's lines: a line with a leading
  // blank is a variable, any other a category; kept names keep values.
  void ApplyListLines(TStrings* lines);
  void FillTree();

  // The working copy of the report's variables.
  std::unique_ptr<TktxVariables> Variables;
  TToolBar* ToolBar = nullptr;
  TToolButton* NewCategoryB = nullptr;
  TToolButton* NewVarB = nullptr;
  TToolButton* EditB = nullptr;
  TToolButton* DeleteB = nullptr;
  TToolButton* EditListB = nullptr;
  TToolButton* LoadB = nullptr;
  TToolButton* SaveB = nullptr;
  TToolButton* CancelB = nullptr;
  TToolButton* OkB = nullptr;
  TTreeView* VarTree = nullptr;
  TSplitter* Splitter2 = nullptr;
  TPanel* Panel = nullptr;
  TPanel* ExprPanel = nullptr;
  TSplitter* Splitter1 = nullptr;
  TMemo* ExprMemo = nullptr;
  TktxDataTreeForm* DataTree = nullptr;

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  void CreateControls();
  TTreeNode* Root() const;
  bool IsVariableNode(const TTreeNode* node) const;
  void UpdateRootCaption();
  AnsiString MakeUniqueName(const AnsiString& base) const;
  void SelectRoot();

  TktxReport* FReport = nullptr;
  bool FUpdating = false;
};
