/*
 * Mirrors the report's object hierarchy in a tree view and keeps its selection in step with the
 * designer's, both ways. Rebuild walks the report depth first through AddObject, which records
 * each object and its node at the same index of FObjects and FNodes; NodeOf searches these to get
 * from object to node. FUpdating is raised while code changes the tree, so that TreeChange acts on
 * the user's picks and not on those changes.
 */
#include "report/designer/ktxReportTree.h"

#include "platform/ui/Messages.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxDsgnIntf.h"
#include "report/designer/ktxrcDesgnTools.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxClass.h"
#include "report/engine/ktxComponent.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxRes.h"

namespace {

struct TNodeLook {
  AnsiString Text;
  Integer Image = -1;
};

// The tests run in order and the first match wins; classes that match none take their image from
// the object registry.
TNodeLook LookOf(TktxComponent* object) {
  if (object->InheritsFrom(TktxReport::StaticClass()))
    return {"Report", 34};
  if (object->InheritsFrom(TktxReportPage::StaticClass()))
    return {object->Name(), 35};
  if (object->InheritsFrom(TktxDialogPage::StaticClass()))
    return {object->Name(), 36};
  if (object->InheritsFrom(TktxDataPage::StaticClass()))
    return {object->Name(), 37};
  if (object->InheritsFrom(TktxBand::StaticClass()))
    return {object->Name(), 40};
  return {object->Name(), ktxGetObjectRegistry()->ImageIndexOf(object->ClassType())};
}

}  // namespace

TktxReportTreeForm::TktxReportTreeForm(TComponent* owner) : TForm(owner) {
  // An owner that is no designer leaves both pointers null, and the tree stays empty. The report
  // is read just once, so the designer needs its Report before this form is made.
  FDesigner = dynamic_cast<TktxCustomDesigner*>(owner);
  FReport = FDesigner ? FDesigner->Report : nullptr;
  ktxAddToolWindowTexts();
  SetBorderStyle(TFormBorderStyle::bsSizeToolWin);
  SetFormStyle(TFormStyle::fsStayOnTop);
  Font()->SetName("Tahoma");
  Font()->SetHeight(-11);
  SetBounds(Left(), Top(), 179, 319);
  SetCaption(GetResourceString(2200));

  Tree = new TTreeView(this);
  Tree->SetParent(this);
  Tree->SetAlign(alClient);
  Tree->SetReadOnly(true);
  Tree->SetShowRoot(false);
  Tree->SetIndent(19);
  Tree->SetHideSelection(false);
  Tree->SetBorderStyle(bsNone);
  Tree->SetImages(GetResources()->GetObjectImages());
  Tree->OnChange = [this](TObject* sender, TTreeNode* node) { TreeChange(sender, node); };
  Tree->OnKeyDown = [this](TObject* sender, Word& key, TShiftState shift) {
    TreeKeyDown(sender, key, shift);
  };
  OnShow = [this](TObject* sender) { FormShow(sender); };
}

void TktxReportTreeForm::FormShow(TObject*) {
  Rebuild();
}

void TktxReportTreeForm::Rebuild() {
  {
    TFlagSetter updating(FUpdating);
    Tree->Items()->BeginUpdate();
    // Nodes and FObjects hold plain pointers to the report's objects, so a rebuild has to follow
    // the removal of an object before its node is used again.
    Tree->Items()->Clear();
    FObjects.clear();
    FNodes.clear();
    if (FReport)
      AddObject(nullptr, FReport);
    Tree->FullExpand();
    Tree->Items()->EndUpdate();
  }
  // Comes after the fill, because Clear dropped the old selection and NodeOf needs the new pairs.
  SelectCurrent();
}

void TktxReportTreeForm::AddObject(TTreeNode* parent, TktxComponent* object) {
  const bool dataPage = object->InheritsFrom(TktxDataPage::StaticClass());
  // A designer component that forbids editing the data page's datasets
  // leaves the data page out.
  if (dataPage && !TktxDesignerForm::CheckOp(drDontEditInternalDatasets))
    return;
  const TNodeLook look = LookOf(object);
  TTreeNode* node = Tree->Items()->AddChildObject(parent, look.Text, object);
  node->SetImageIndex(look.Image);
  node->SetSelectedIndex(look.Image);
  node->SetStateIndex(look.Image);
  FObjects.push_back(object);
  FNodes.push_back(node);
  // Under the data page just the dialog components get nodes; elsewhere all children do.
  for (TktxComponent* child : object->Objects())
    if (!dataPage || child->InheritsFrom(TktxDialogComponent::StaticClass()))
      AddObject(node, child);
}

TTreeNode* TktxReportTreeForm::NodeOf(TktxComponent* object) const {
  for (size_t i = 0; i < FObjects.size(); ++i)
    if (FObjects[i] == object)
      return FNodes[i];
  return nullptr;
}

void TktxReportTreeForm::SelectCurrent() {
  if (!FDesigner || FDesigner->SelectionList.empty())
    return;
  // An object without a node, such as one on a left-out data page, leaves the tree's selection as
  // it was.
  TTreeNode* node = NodeOf(FDesigner->SelectionList.front());
  if (!node)
    return;
  TFlagSetter updating(FUpdating);
  Tree->SetSelected(node);
  Tree->SetTopItem(node);
}

void TktxReportTreeForm::SetTreeColor(TColor color) {
  Tree->SetColor(color);
  Rebuild();
}

void TktxReportTreeForm::TreeChange(TObject*, TTreeNode*) {
  if (FUpdating || !FDesigner)
    return;
  // The pick replaces a multiple selection; OnPickObject is called after the list holds the new
  // object.
  FDesigner->SelectionList.clear();
  TTreeNode* node = Tree->Selected();
  if (node && node->Data()) {
    FDesigner->SelectionList.push_back(static_cast<TktxComponent*>(node->Data()));
    if (OnPickObject)
      OnPickObject(Tree);
  }
}

void TktxReportTreeForm::TreeKeyDown(TObject* sender, Word& key, TShiftState shift) {
  if (key == VK_DELETE && OnWorkspaceKeyDown)
    OnWorkspaceKeyDown(sender, key, shift);
}
