// The designer's report tree: the report, its pages, bands and objects and
// the non-visual components of the data page as a tree of names. Picking a
// node selects that object in the designer.
#pragma once

#include <vector>

#include "platform/ui/Forms.h"
#include "platform/ui/TreeViews.h"

class TktxComponent;
class TktxCustomDesigner;
class TktxReport;

class TktxReportTreeForm : public TForm {
  RUNTIME_CLASS(TktxReportTreeForm, TForm)
 public:
  // owner is the designer form.
  explicit TktxReportTreeForm(TComponent* owner);

  void Rebuild();
  // Selects the node of the designer's first selected object.
  void SelectCurrent();
  void SetTreeColor(TColor color);

  void FormShow(TObject* sender);
  void TreeChange(TObject* sender, TTreeNode* node);
  void TreeKeyDown(TObject* sender, Word& key, TShiftState shift);

  // The node made for the object; nullptr when it has none.
  TTreeNode* NodeOf(TktxComponent* object) const;

  TTreeView* Tree = nullptr;
  TNotifyEvent OnPickObject;
  // The workspace's key handling, which Delete in the tree is passed to.
  TKeyEvent OnWorkspaceKeyDown;

 private:
  void AddObject(TTreeNode* parent, TktxComponent* object);

  TktxCustomDesigner* FDesigner = nullptr;
  TktxReport* FReport = nullptr;
  std::vector<TktxComponent*> FObjects;
  std::vector<TTreeNode*> FNodes;
  bool FUpdating = false;
};
