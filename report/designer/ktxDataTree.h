// The designer's data tree: dataset fields, variables with the system
// variables, script functions and script classes, each on a tab of its own.
// A double-click or a drag hands over the text the selected node stands for
// (a field reference, a variable, a call skeleton).
#pragma once

#include <memory>

#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/Tabs.h"
#include "platform/ui/TreeViews.h"

class TMemo;
class TktxReport;
class TmvXMLDocument;
class TmvXMLItem;

struct TktxDataTreePosition {
  // The shown tab and the absolute index of its tree's top node.
  Integer Tab = 0;
  Integer TopIndex = 0;
};

class TktxDataTreeForm : public TForm {
  RUNTIME_CLASS(TktxDataTreeForm, TForm)
 public:
  explicit TktxDataTreeForm(TComponent* owner);
  ~TktxDataTreeForm() override;

  void UpdateItems();
  // The text for the selected node of the shown tab; empty when none.
  AnsiString GetInsertText() const;
  // Whether source is one of this data tree's trees.
  bool IsOwnTree(TObject* source) const;
  // Whether what is dragged from source may be dropped as text: it comes
  // from one of this data tree's trees and its node gives a text.
  bool CanDropFrom(TObject* source) const;
  // Replaces memo's selection by the insert text; nothing when there is
  // none.
  void InsertInto(TMemo* memo) const;
  bool IsDataTabActive() const { return ActiveTab() == 0; }
  Integer ActiveTab() const { return FTabs->TabIndex(); }
  void SavePosition(TktxDataTreePosition& position) const;
  void RestorePosition(const TktxDataTreePosition& position);
  void ShowTab(Integer index);
  // Moves the tab row and the tab panels into panel; the form stays hidden
  // and keeps owning them.
  void EmbedInto(TWinControl* panel);
  void LayoutPanels();
  void SelectDatasetOfSelection();
  void SetTreeColor(TColor color);
  // The names of the collapsed dataset nodes, each followed by ",".
  AnsiString GetCollapsedDatasets() const;

  TktxReport* Report = nullptr;
  TNotifyEvent OnNodeDblClick;

  TTabSet* Tabs() const { return FTabs; }
  TPanel* DataPn = nullptr;
  TTreeView* DataTree = nullptr;
  TPanel* CBPanel = nullptr;
  TCheckBox* InsFieldCB = nullptr;
  TCheckBox* InsCaptionCB = nullptr;
  TCheckBox* SortCB = nullptr;
  TPanel* NoDataPn = nullptr;
  TLabel* NoDataL = nullptr;
  TPanel* VariablesPn = nullptr;
  TTreeView* VariablesTree = nullptr;
  TPanel* FunctionsPn = nullptr;
  TTreeView* FunctionsTree = nullptr;
  TPanel* HintPanel = nullptr;
  TLabel* FunctionNameL = nullptr;
  TLabel* FunctionDescL = nullptr;
  TPanel* ClassesPn = nullptr;
  TTreeView* ClassesTree = nullptr;

 private:
  TPanel* MakeTab(const AnsiString& caption, TTreeView*& tree);
  void CreateDataControls();
  void CreateFunctionControls();
  void FillDataTree();
  void FillVariablesTree();
  void FillFunctionsTree();
  void AddFunctionItems(TTreeNode* parent, TmvXMLItem* element);
  void FillClassesTree();
  void BuildContents();
  void FunctionsTreeChange(TObject* sender, TTreeNode* node);
  void ClassesTreeExpanding(TObject* sender, TTreeNode* node, bool& allow);
  TPanel* PanelOf(Integer tab) const;
  TTreeView* TreeOf(Integer tab) const;

  TTabSet* FTabs = nullptr;
  std::unique_ptr<TmvXMLDocument> FContents;
  bool FFirstTime = true;
  // Owned by a designer: its collapsed datasets are kept for the next one.
  bool FOwnedByDesigner = false;
  bool FUpdating = false;
};
