/*
 * Edits the report's variables and their categories on a working copy, which goes back to the
 * report on OK. The tree shows the copy and the box below it the selected variable's value; the
 * embedded data tree supplies text to insert there. An edited value stays in the box until the
 * selection moves: VarTreeChanging then stores it and VarTreeChange loads the next one. Code that
 * needs the copy up to date moves the selection first, and code that rebuilds or deletes nodes
 * sets FUpdating to keep both handlers still.
 */
#include "report/designer/ktxEditVar.h"

#include "platform/runtime/IniFiles.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Messages.h"
#include "report/designer/ktxDataTree.h"
#include "report/designer/ktxEditStrings.h"
#include "report/designer/ktxrcDesgnTools.h"
#include "report/engine/ktxClass.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxUtils.h"
#include "report/engine/ktxVariables.h"
#include "report/output/ktxDock.h"

namespace {

constexpr Integer kVarImageFolder = 66;
constexpr Integer kVarImageVariable = 80;

// One position for the whole run of the program: FormHide saves the data tree's place here and the
// next form shown takes it up again.
TktxDataTreePosition& VarLastPosition() {
  static TktxDataTreePosition position;
  return position;
}

AnsiString VarRes(const AnsiString& name) {
  return GetResources()->Get(name);
}

TTreeNode* AddVarNode(TTreeView* tree, TTreeNode* parent, const AnsiString& text, Integer image) {
  TTreeNode* node = tree->Items()->AddChild(parent, text);
  node->SetImageIndex(image);
  // The same picture for both states, or the icon would change when the node is selected.
  node->SetSelectedIndex(image);
  return node;
}

}  // namespace

TktxVarEditorForm::TktxVarEditorForm(TComponent* owner)
    : TForm(owner), Variables(std::make_unique<TktxVariables>()) {
  ktxAddToolWindowTexts();
  auto* designer = dynamic_cast<TktxCustomDesigner*>(owner);
  FReport = designer ? designer->Report : nullptr;
  SetBounds(Left(), Top(), 532, 548);
  SetKeyPreview(true);
  SetShowHint(true);
  SetCaption(GetResourceString(2900));
  CreateControls();
  // Copies the variables, so edits and loaded files stay out of the report until OkBClick.
  if (FReport)
    Variables->Assign(&FReport->Variables);

  // Comes after CreateControls because the tree is embedded into Panel and inserts into ExprMemo.
  // Its owner is the designer, not this form, so FreeNotification is needed to hear of its end.
  DataTree = new TktxDataTreeForm(owner);
  DataTree->FreeNotification(this);
  DataTree->Report = FReport;
  DataTree->OnNodeDblClick = [this](TObject*) { DataTree->InsertInto(ExprMemo); };
  DataTree->EmbedInto(Panel);
  DataTree->HintPanel->SetHeight(64);
  DataTree->UpdateItems();

  OnShow = [this](TObject* sender) { FormShow(sender); };
  OnHide = [this](TObject* sender) { FormHide(sender); };
  OnKeyDown = [this](TObject* s, Word& key, TShiftState shift) { FormKeyDown(s, key, shift); };
}

TktxVarEditorForm::~TktxVarEditorForm() {
  // The data tree belongs to the designer, which may have freed it first.
  delete DataTree;
}

void TktxVarEditorForm::Notification(TComponent* component, TOperation operation) {
  TForm::Notification(component, operation);
  // Clearing the pointer keeps the destructor from deleting the data tree a second time when the
  // designer has freed it.
  if (operation == TOperation::opRemove && component == DataTree)
    DataTree = nullptr;
}

void TktxVarEditorForm::CreateControls() {
  ToolBar = new TToolBar(this);
  ToolBar->SetParent(this);
  ToolBar->SetAlign(alTop);
  ToolBar->SetFlat(true);
  ToolBar->SetImages(GetResources()->GetDesignerImages());
  // Buttons appear in the order of these calls. The handler is a member pointer, bound to this
  // form in the lambda.
  auto button = [this](Integer hint, Integer image, void (TktxVarEditorForm::*click)(TObject*)) {
    auto* b = new TToolButton(this);
    b->SetParent(ToolBar);
    b->SetHint(GetResourceString(hint));
    b->SetImageIndex(image);
    b->OnClick = [this, click](TObject* sender) { (this->*click)(sender); };
    return b;
  };
  NewCategoryB = button(2901, 65, &TktxVarEditorForm::NewCategoryBClick);
  NewVarB = button(2902, 67, &TktxVarEditorForm::NewVarBClick);
  EditB = button(2903, 68, &TktxVarEditorForm::EditBClick);
  DeleteB = button(2904, 81, &TktxVarEditorForm::DeleteBClick);
  EditListB = button(2905, 69, &TktxVarEditorForm::EditListBClick);
  auto separator = [this] {
    auto* b = new TToolButton(this);
    b->SetParent(ToolBar);
    b->SetStyle(tbsSeparator);
  };
  separator();
  LoadB = button(2906, 1, &TktxVarEditorForm::LoadBClick);
  SaveB = button(2907, 2, &TktxVarEditorForm::SaveBClick);
  separator();
  CancelB = button(2, 55, &TktxVarEditorForm::CancelBClick);
  OkB = button(1, 56, &TktxVarEditorForm::OkBClick);

  ExprMemo = new TMemo(this);
  ExprMemo->SetParent(this);
  ExprMemo->SetAlign(alBottom);
  ExprMemo->SetHeight(76);
  // Return is not entered as a line break here.
  ExprMemo->SetWantReturns(false);
  ExprMemo->Font()->SetName("Courier New");
  ExprMemo->Font()->SetHeight(-13);
  ExprMemo->OnDragOver = [this](TObject* s, TObject* src, Integer x, Integer y, TDragState st,
                                bool& accept) { ExprMemoDragOver(s, src, x, y, st, accept); };
  ExprMemo->OnDragDrop = [this](TObject* s, TObject* src, Integer x, Integer y) {
    ExprMemoDragDrop(s, src, x, y);
  };
  // The splitter sits right above the box, which it sizes; the caption line
  // goes above the splitter.
  Splitter1 = new TSplitter(this);
  Splitter1->SetParent(this);
  Splitter1->SetAlign(alBottom);
  Splitter1->SetHeight(3);
  ExprPanel = new TPanel(this);
  ExprPanel->SetParent(this);
  ExprPanel->SetAlign(alBottom);
  ExprPanel->SetHeight(18);
  ExprPanel->SetCaption(" " + GetResourceString(2908));

  Panel = new TPanel(this);
  Panel->SetParent(this);
  Panel->SetAlign(alRight);
  Panel->SetWidth(400);
  Panel->SetBevelOuter(bvNone);
  Splitter2 = new TSplitter(this);
  Splitter2->SetParent(this);
  Splitter2->SetAlign(alRight);
  // The splitter changes the width of Panel, so the data tree embedded in it has to lay out its
  // parts again.
  Splitter2->OnMoved = [this](TObject*) { DataTree->LayoutPanels(); };

  VarTree = new TTreeView(this);
  VarTree->SetParent(this);
  VarTree->SetAlign(alClient);
  // The selected node stays marked while the focus is in the box, showing whose value is being
  // edited.
  VarTree->SetHideSelection(false);
  VarTree->SetShowRoot(false);
  VarTree->SetIndent(19);
  VarTree->SetImages(GetResources()->GetDesignerImages());
  VarTree->OnChange = [this](TObject* s, TTreeNode* node) { VarTreeChange(s, node); };
  VarTree->OnChanging = [this](TObject* s, TTreeNode* node, bool& allow) {
    VarTreeChanging(s, node, allow);
  };
  VarTree->OnEdited = [this](TObject* s, TTreeNode* node, AnsiString& text) {
    VarTreeEdited(s, node, text);
  };
  VarTree->OnKeyDown = [this](TObject* s, Word& key, TShiftState shift) {
    VarTreeKeyDown(s, key, shift);
  };
}

// Counts up from 1 until the name is free: with "New Variable1" taken it returns "New Variable2".
// For a category the base must bring its leading blank, or the search would run among the
// variables' names.
AnsiString TktxVarEditorForm::MakeUniqueName(const AnsiString& base) const {
  for (Integer n = 1;; ++n)
    if (Variables->IndexOf(base + IntToStr(n)) < 0)
      return base + IntToStr(n);
}

TTreeNode* TktxVarEditorForm::Root() const {
  return VarTree->Items()->GetFirstNode();
}

// The root is level 0, a category 1 and a variable inside a category 2. Null gives false, so the
// selection can be passed in untested.
bool TktxVarEditorForm::IsVariableNode(const TTreeNode* node) const {
  return node && node->Level() == 2;
}

void TktxVarEditorForm::UpdateRootCaption() {
  if (TTreeNode* root = Root())
    root->SetText(VarRes(root->Count() > 0 ? "vaVar" : "vaNoVar"));
}

// Rebuilds the tree from the working copy. With categories, each gets a node with its variables
// below; without any, the variables hang directly under the root, at level 1. The flag stays set
// until the method returns, so clearing the nodes does not store or reload the box.
void TktxVarEditorForm::FillTree() {
  TFlagSetter updating(FUpdating);
  VarTree->Items()->BeginUpdate();
  VarTree->Items()->Clear();
  TTreeNode* root = AddVarNode(VarTree, nullptr, "", kVarImageFolder);
  TStringList categories;
  Variables->GetCategoriesList(&categories);
  TStringList variables;
  if (categories.Count() == 0) {
    Variables->GetVariablesList("", &variables);
    for (Integer v = 0; v < variables.Count(); ++v)
      AddVarNode(VarTree, root, variables.Strings(v), kVarImageVariable);
  }
  for (Integer c = 0; c < categories.Count(); ++c) {
    TTreeNode* category = AddVarNode(VarTree, root, categories.Strings(c), kVarImageFolder);
    Variables->GetVariablesList(categories.Strings(c), &variables);
    for (Integer v = 0; v < variables.Count(); ++v)
      AddVarNode(VarTree, category, variables.Strings(v), kVarImageVariable);
  }
  // Waits until the children are in, since the caption depends on whether the root has any.
  UpdateRootCaption();
  VarTree->FullExpand();
  VarTree->Items()->EndUpdate();
  VarTree->SetTopItem(root);
}

void TktxVarEditorForm::FormShow(TObject*) {
  if (FReport) {
    std::unique_ptr<TCustomIniFile> ini = FReport->GetIniFile();
    const AnsiString section = "Form4." + ClassName();
    // Written before the saved state is read, so an earlier value under this key no longer counts.
    ini->WriteBool(section, "Visible", true);
    ktxRestoreFormState(ini.get(), this);
    // The defaults 76 and 400 repeat the sizes set in CreateControls; change them together.
    ExprMemo->SetHeight(ini->ReadInteger(section, "Split1Pos", 76));
    Panel->SetWidth(ini->ReadInteger(section, "Split2Pos", 400));
  }
  // Follows the restored width of Panel, which the layout has to fit.
  DataTree->LayoutPanels();
  FillTree();
  if (VarTree->CanFocus())
    VarTree->SetFocus();
  DataTree->RestorePosition(VarLastPosition());
}

// Runs after OK and cancel alike: window state and splitter sizes are kept either way, under the
// section and keys that FormShow reads.
void TktxVarEditorForm::FormHide(TObject*) {
  if (FReport) {
    std::unique_ptr<TCustomIniFile> ini = FReport->GetIniFile();
    const AnsiString section = "Form4." + ClassName();
    ktxSaveFormState(ini.get(), this);
    ini->WriteInteger(section, "Split1Pos", ExprMemo->Height());
    ini->WriteInteger(section, "Split2Pos", Panel->Width());
  }
  DataTree->SavePosition(VarLastPosition());
}

// Key preview brings the keys here even while the box or the tree has the focus, so Ctrl+Return
// accepts from either.
void TktxVarEditorForm::FormKeyDown(TObject*, Word& key, TShiftState shift) {
  if (key == VK_RETURN && shift.Contains(ssCtrl))
    OkBClick(this);
  else if (key == VK_ESCAPE)
    CancelBClick(this);
  else if (key == VK_F1)
    GetResources()->Help(this);
}

// Moving to the root makes VarTreeChanging store an edited value that is still in the box.
// OkBClick and SaveBClick rely on this before they read Variables.
void TktxVarEditorForm::SelectRoot() {
  VarTree->SetSelected(Root());
}

void TktxVarEditorForm::OkBClick(TObject*) {
  SelectRoot();
  // Must follow SelectRoot, or the value being edited would be missing from the report.
  if (FReport)
    FReport->Variables.Assign(Variables.get());
  SetModalResult(mrOk);
}

void TktxVarEditorForm::CancelBClick(TObject*) {
  SetModalResult(mrCancel);
}

void TktxVarEditorForm::NewCategoryBClick(TObject*) {
  // The item is named " New Category1" while its node shows "New Category1": the blank marks a
  // category in the list and is cut from the node text.
  const AnsiString name = MakeUniqueName(" New Category");
  AddVarNode(VarTree, Root(), name.substr(1), kVarImageFolder);
  Variables->Add()->SetName(name);
  VarTree->FullExpand();
  UpdateRootCaption();
}

void TktxVarEditorForm::NewVarBClick(TObject*) {
  TTreeNode* root = Root();
  if (!root || root->Count() == 0)
    return;
  TTreeNode* selected = VarTree->Selected();
  // The new variable goes into the selected category or that of the selected variable; with the
  // root or nothing selected, into the last one.
  TTreeNode* category = root->GetLastChild();
  if (selected && selected->Level() == 1)
    category = selected;
  else if (IsVariableNode(selected))
    category = selected->Parent();
  const AnsiString name = MakeUniqueName("New Variable");
  Variables->AddVariable(category->Text(), name, AnsiString());
  AddVarNode(VarTree, category, name, kVarImageVariable);
  VarTree->FullExpand();
  UpdateRootCaption();
}

void TktxVarEditorForm::EditBClick(TObject*) {
  TTreeNode* node = VarTree->Selected();
  // The root's text is a caption that UpdateRootCaption sets, not a name, so it cannot be edited.
  if (node && node != Root())
    node->EditText();
}

void TktxVarEditorForm::VarTreeEdited(TObject*, TTreeNode* node, AnsiString& text) {
  TTreeNode* root = Root();
  // An unchanged text must leave here, as the duplicate test below would find the node's own item.
  if (!node || text == node->Text() || !root || root->Count() == 0)
    return;
  const bool category = node->Level() == 1;
  // Renaming category "Sales" to "Orders" looks up " Sales" and stores " Orders". A variable
  // called "Orders" is a different name and does not clash.
  const AnsiString oldName = (category ? " " : "") + node->Text();
  const AnsiString newName = (category ? " " : "") + text;
  if (Variables->IndexOf(newName) >= 0) {
    // Writing the old text back through the reference makes the node keep it.
    text = node->Text();
    ShowInfoBox(VarRes("vaDupName"));
    return;
  }
  const Integer i = Variables->IndexOf(oldName);
  if (i >= 0)
    Variables->Items(i)->SetName(newName);
}

void TktxVarEditorForm::DeleteBClick(TObject*) {
  TTreeNode* node = VarTree->Selected();
  if (!node || node == Root())
    return;
  // Level 1 alone does not prove a category, since variables hang there when there are none. The
  // item with the leading blank decides.
  if (node->Level() == 1 && Variables->IndexOf(" " + node->Text()) >= 0)
    Variables->DeleteCategory(node->Text());
  else
    Variables->DeleteVariable(node->Text());
  {
    // Deleting the node moves the selection, and VarTreeChanging could then store the box under
    // the name just removed. The inner block ends the flag before VarTreeChange is called below,
    // which does nothing while it is set.
    TFlagSetter updating(FUpdating);
    node->Delete();
  }
  // The selection has moved on to another node: the box shows its value.
  VarTreeChange(VarTree, VarTree->Selected());
  UpdateRootCaption();
}

void TktxVarEditorForm::VarTreeKeyDown(TObject*, Word& key, TShiftState) {
  // During in-place editing the keys belong to the text being edited; Delete must not remove the
  // node then.
  if (VarTree->IsEditing())
    return;
  switch (key) {
    case VK_RETURN:
    case VK_F2:
      EditBClick(VarTree);
      break;
    case VK_DELETE:
      DeleteBClick(VarTree);
      break;
    case VK_INSERT:
      if (Root() && Root()->Count() > 0)
        NewVarBClick(VarTree);
      else
        NewCategoryBClick(VarTree);
      break;
    default:
      return;
  }
  // Marks a handled key as used up; other keys leave through the default case unchanged.
  key = 0;
}

void TktxVarEditorForm::VarTreeChanging(TObject*, TTreeNode*, bool& allowChange) {
  allowChange = true;
  if (FUpdating)
    return;
  // The selection has not moved yet, so this is still the node the box belongs to.
  TTreeNode* old = VarTree->Selected();
  // An untouched value is not written back: the box holds the string made by VarToStr, which would
  // replace a number by its text.
  if (IsVariableNode(old) && ExprMemo->Modified()) {
    Variables->SetVariable(old->Text(), ExprMemo->Text());
    ExprMemo->SetModified(false);
  }
}

void TktxVarEditorForm::VarTreeChange(TObject*, TTreeNode* node) {
  if (FUpdating)
    return;
  ExprMemo->SetText(IsVariableNode(node) ? VarToStr(Variables->GetVariable(node->Text()))
                                         : AnsiString());
  // Filling the box is not an edit; the flag has to be cleared after the text is set.
  ExprMemo->SetModified(false);
}

void TktxVarEditorForm::ExprMemoDragOver(TObject*, TObject* source, Integer, Integer, TDragState,
                                         bool& accept) {
  accept = DataTree->CanDropFrom(source);
}

void TktxVarEditorForm::ExprMemoDragDrop(TObject*, TObject* source, Integer, Integer) {
  if (DataTree->IsOwnTree(source))
    DataTree->InsertInto(ExprMemo);
}

// Reverses the list made by EditListBClick: "Sales" becomes the category " Sales", and " Total"
// the variable "Total". The order of the lines becomes the order of the items.
void TktxVarEditorForm::ApplyListLines(TStrings* lines) {
  TktxVariables rebuilt;
  for (Integer i = 0; i < lines->Count(); ++i) {
    const AnsiString line = lines->Strings(i);
    // Skipping blank lines also makes sure that line[0] exists below.
    if (Trim(line).empty())
      continue;
    const AnsiString name = line[0] == ' ' ? line.substr(1) : " " + line;
    TktxVariable* item = rebuilt.Add();
    item->SetName(name);
    // Values are carried over by name, so a renamed line starts with an empty string. The old list
    // is searched for this, which is why it is replaced only after the loop.
    const Integer old = Variables->IndexOf(name);
    item->Value = old >= 0 ? Variables->Items(old)->Value : Variant(AnsiString());
  }
  Variables->Assign(&rebuilt);
  FillTree();
  SelectRoot();
}

void TktxVarEditorForm::EditListBClick(TObject*) {
  TktxStringsEditorForm dialog(Owner());
  TStrings* lines = dialog.Memo->Lines();
  lines->Clear();
  // A category's item name starts with a blank, which the list leaves off;
  // a variable's gets one.
  for (Integer i = 0; i < Variables->Count(); ++i) {
    const AnsiString& name = Variables->Items(i)->Name();
    // An empty name becomes a single blank, a line that ApplyListLines skips.
    lines->Add(!name.empty() && name[0] == ' ' ? name.substr(1) : " " + name);
  }
  if (dialog.ShowModal() == mrOk)
    ApplyListLines(lines);
  SelectRoot();
}

void TktxVarEditorForm::LoadBClick(TObject*) {
  TOpenDialog dialog(this);
  dialog.SetFilter(GetResourceString(2909));
  dialog.SetDefaultExt("kd3");
  if (!dialog.Execute())
    return;
  // Loads into the working copy, so cancelling still leaves the report as it was.
  Variables->LoadFromFile(dialog.FileName());
  FillTree();
}

void TktxVarEditorForm::SaveBClick(TObject*) {
  // Stores a value still being edited, so that it gets into the file. What is saved is the working
  // copy, with changes the report does not have yet.
  SelectRoot();
  TSaveDialog dialog(this);
  dialog.SetFilter(GetResourceString(2910));
  dialog.SetDefaultExt("kd3");
  if (dialog.Execute())
    Variables->SaveToFile(dialog.FileName());
}
