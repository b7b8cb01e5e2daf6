/*
 * Fills a tabbed tool window with four trees (datasets, variables, script functions, script
 * classes) and turns the selected leaf into text for a script or memo. The data and variable trees
 * are rebuilt by UpdateItems, while the function and class trees are built from FContents when
 * ShowTab first shows their tab. Tree nodes carry plain pointers to datasets or to elements of
 * FContents, so those objects have to outlive the nodes. The tab number 0 to 3 ties everything
 * together: the MakeTab calls, PanelOf, TreeOf, ShowTab and GetInsertText have to agree on it.
 */
#include "report/designer/ktxDataTree.h"

#include <algorithm>

#include "platform/runtime/SysUtils.h"
#include "platform/ui/Edits.h"
#include "report/designer/ktxrcDesgnTools.h"
#include "report/engine/ktxClass.h"
#include "report/engine/ktxDataSets.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxRes.h"
#include "script/Contents.h"
#include "script/Script.h"
#include "script/ScriptXml.h"

namespace {

// Indexes into the image list that MakeTab takes from GetDesignerImages and gives to each tree.
constexpr Integer kImageDataRoot = 53;
constexpr Integer kImageDataSet = 72;
constexpr Integer kImageField = 54;
constexpr Integer kImageFolder = 66;
constexpr Integer kImageVariable = 80;
constexpr Integer kImageFunction = 52;
constexpr Integer kImageClass = 78;
constexpr Integer kImageProperty = 73;
constexpr Integer kImageEvent = 79;
constexpr Integer kImageMember = 74;

// The collapsed dataset nodes of the last designer's data tree, kept for
// the next designer opened in this process.
AnsiString& CollapsedDatasets() {
  // Written by the destructor of a form owned by a designer and read by FillDataTree while
  // FFirstTime is still set.
  static AnsiString names;
  return names;
}

// These names are inserted as they stand between angle brackets, so "Page#" becomes "<Page#>".
const char* const kSystemVariables[] = {"Date",        "Time", "Page",  "Page#",    "TotalPages",
                                        "TotalPages#", "Line", "Line#", "CopyName#"};

// The data pointer is only stored, never owned. It is a TktxDataSet* in the data tree and a
// TmvXMLItem* in the function and class trees, and readers cast it back to exactly that type.
// Folders pass none, which the handlers use to tell them apart.
TTreeNode* AddNode(TTreeView* tree, TTreeNode* parent, const AnsiString& text, Integer image,
                   void* data = nullptr) {
  TTreeNode* node = tree->Items()->AddChildObject(parent, text, data);
  node->SetImageIndex(image);
  node->SetSelectedIndex(image);
  node->SetStateIndex(image);
  return node;
}

AnsiString Res(const AnsiString& name) {
  return GetResources()->Get(name);
}

// "Copy(s: String; from, count: Integer): String" gives "Copy(,,)",
// "Date: TDateTime" gives "Date".
AnsiString CallSkeleton(const AnsiString& text) {
  // An opening parenthesis counts as one parameter and each comma or semicolon as one more.
  // "Copy(s: String; from, count: Integer): String" gives 1 + 2 = 3, so two commas are written
  // below; a single parameter gives none.
  Integer n = text.find('(') != AnsiString::npos ? 1 : 0;
  n +=
      Integer(std::count_if(text.begin(), text.end(), [](char c) { return c == ',' || c == ';'; }));
  if (n > 0) {
    const size_t open = text.find('(');
    if (open == AnsiString::npos)
      return "";
    return text.substr(0, open + 1) + AnsiString(size_t(n - 1), ',') + ")";
  }
  // Without parameters only the part before the result type is kept. A text with no colon either
  // gives an empty result, which CanDropFrom and InsertInto take as nothing to insert.
  const size_t colon = text.find(':');
  return colon == AnsiString::npos ? AnsiString() : text.substr(0, colon);
}

}  // namespace

TktxDataTreeForm::TktxDataTreeForm(TComponent* owner)
    : TForm(owner), FContents(std::make_unique<TmvXMLDocument>()) {
  ktxAddToolWindowTexts();
  // Decided now because the destructor could not rely on it: once the owner has been destroyed
  // down to its base class, the cast no longer finds a designer. A null owner gives false.
  FOwnedByDesigner = dynamic_cast<TktxCustomDesigner*>(owner) != nullptr;
  SetBorderStyle(TFormBorderStyle::bsSizeToolWin);
  SetFormStyle(TFormStyle::fsStayOnTop);
  SetKeyPreview(true);
  Font()->SetName("Tahoma");
  Font()->SetHeight(-11);
  SetBounds(Left(), Top(), 310, 423);
  SetCaption(GetResourceString(2100));

  FTabs = new TTabSet(this);
  FTabs->SetParent(this);
  FTabs->SetShrinkToFit(true);
  // The order of these four calls fixes the tab numbers used by PanelOf, TreeOf, ShowTab and
  // GetInsertText.
  DataPn = MakeTab(GetResourceString(2101), DataTree);
  VariablesPn = MakeTab(GetResourceString(2102), VariablesTree);
  FunctionsPn = MakeTab(GetResourceString(2103), FunctionsTree);
  ClassesPn = MakeTab(GetResourceString(2106), ClassesTree);
  CreateDataControls();
  CreateFunctionControls();
  FTabs->OnChange = [this](TObject*, Integer newTab, bool& allow) {
    // The click itself is refused and ShowTab sets the tab index instead, so a click and a call
    // from code take the same path.
    allow = false;
    ShowTab(newTab);
  };
  ClassesTree->OnExpanding = [this](TObject* s, TTreeNode* node, bool& allow) {
    ClassesTreeExpanding(s, node, allow);
  };
  OnResize = [this](TObject*) { LayoutPanels(); };
  ShowTab(0);
  LayoutPanels();
}

TktxDataTreeForm::~TktxDataTreeForm() {
  if (FOwnedByDesigner)
    CollapsedDatasets() = GetCollapsedDatasets();
  // From here on FunctionsTreeChange returns at once, so a selection change while the controls are
  // torn down no longer touches the labels or the elements of FContents.
  FUpdating = true;
}

// Adds the tab and its panel with a tree filling it. The tree is returned through the reference,
// so the member is already set when the Create... methods add controls around it.
TPanel* TktxDataTreeForm::MakeTab(const AnsiString& caption, TTreeView*& tree) {
  FTabs->Tabs()->Add(caption);
  auto* panel = new TPanel(this);
  panel->SetParent(this);
  panel->SetBevelOuter(bvNone);
  tree = new TTreeView(this);
  tree->SetParent(panel);
  tree->SetAlign(alClient);
  tree->SetReadOnly(true);
  tree->SetShowRoot(false);
  tree->SetIndent(19);
  tree->SetBorderStyle(bsNone);
  tree->SetImages(GetResources()->GetDesignerImages());
  // An item pressed on may be dragged into the code editor or onto a page.
  tree->OnMouseDown = [tree](TObject*, TMouseButton button, TShiftState, Integer x, Integer y) {
    // BeginDrag(false) waits until the mouse has moved some way, so plain clicks and double-clicks
    // still work.
    if (button == mbLeft && tree->GetNodeAt(x, y))
      tree->BeginDrag(false);
  };
  tree->OnDblClick = [this](TObject*) {
    if (OnNodeDblClick)
      OnNodeDblClick(this);
  };
  // The paint handler outlives this call, so it captures a copy of the pointer. ClassesTree is
  // compared at paint time, when all the trees exist.
  TTreeView* drawn = tree;
  tree->OnCustomDrawItem = [this, drawn](TCustomTreeView*, TTreeNode* node, TCustomDrawState,
                                         bool&) {
    // Unopened class nodes already have a placeholder child, so testing for children would make
    // every class bold; in that tree only the root is.
    const bool bold = drawn == ClassesTree ? node->Level() == 0 : node->HasChildren();
    drawn->Canvas()->Font()->SetStyle(bold ? TFontStyles{fsBold} : TFontStyles{});
  };
  return panel;
}

void TktxDataTreeForm::CreateDataControls() {
  DataTree->SetHideSelection(false);
  CBPanel = new TPanel(this);
  CBPanel->SetParent(DataPn);
  CBPanel->SetAlign(alBottom);
  CBPanel->SetBevelOuter(bvNone);
  // Room for three boxes of 17 pixels at tops 1, 18 and 35, the last ending at 52.
  CBPanel->SetHeight(54);
  CBPanel->SetVisible(false);
  auto makeBox = [this](Integer top, Integer caption, bool checked) {
    auto* box = new TCheckBox(this);
    box->SetParent(CBPanel);
    box->SetBounds(4, top, std::max(0, CBPanel->Width() - 8), 17);
    box->SetCaption(GetResourceString(caption));
    box->SetChecked(checked);
    return box;
  };
  InsFieldCB = makeBox(1, 2104, true);
  InsCaptionCB = makeBox(18, 2105, false);
  SortCB = makeBox(35, 6004, false);
  // Attached after the box has its initial state, so that setting up the box cannot start a fill
  // before NoDataPn exists.
  SortCB->OnClick = [this](TObject*) { FillDataTree(); };

  NoDataPn = new TPanel(this);
  NoDataPn->SetParent(DataPn);
  NoDataPn->SetVisible(false);
  NoDataL = new TLabel(this);
  NoDataL->SetParent(NoDataPn);
  NoDataL->SetAlign(alClient);
  NoDataL->SetAlignment(taCenter);
  NoDataL->SetWordWrap(true);
  // The label covers for the empty tree, so a double-click on it is passed on in the same way.
  // GetInsertText returns an empty text then, as no node is selected.
  NoDataL->OnDblClick = [this](TObject*) {
    if (OnNodeDblClick)
      OnNodeDblClick(this);
  };
}

void TktxDataTreeForm::CreateFunctionControls() {
  HintPanel = new TPanel(this);
  HintPanel->SetParent(FunctionsPn);
  HintPanel->SetAlign(alBottom);
  HintPanel->SetHeight(96);
  HintPanel->SetBevelOuter(bvNone);
  auto* splitter = new TSplitter(this);
  splitter->SetParent(FunctionsPn);
  splitter->SetAlign(alBottom);
  FunctionNameL = new TLabel(this);
  FunctionNameL->SetParent(HintPanel);
  FunctionNameL->SetAlign(alTop);
  FunctionNameL->SetHeight(42);
  FunctionNameL->SetWordWrap(true);
  FunctionNameL->Font()->SetStyle(TFontStyles{fsBold});
  FunctionNameL->SetColor(clInfoBk);
  FunctionDescL = new TLabel(this);
  FunctionDescL->SetParent(HintPanel);
  FunctionDescL->SetAlign(alClient);
  FunctionDescL->SetWordWrap(true);
  FunctionDescL->SetColor(clWhite);
  FunctionsTree->OnChange = [this](TObject* s, TTreeNode* node) { FunctionsTreeChange(s, node); };
}

// The index is not checked, so callers have to pass 0 to 3, in the order of the MakeTab calls.
TPanel* TktxDataTreeForm::PanelOf(Integer tab) const {
  const TPanel* panels[] = {DataPn, VariablesPn, FunctionsPn, ClassesPn};
  return const_cast<TPanel*>(panels[tab]);
}

TTreeView* TktxDataTreeForm::TreeOf(Integer tab) const {
  const TTreeView* trees[] = {DataTree, VariablesTree, FunctionsTree, ClassesTree};
  return const_cast<TTreeView*>(trees[tab]);
}

// ---------------------------------------------------------------------------
// Filling

void TktxDataTreeForm::UpdateItems() {
  FillDataTree();
  FillVariablesTree();
  // Cleared only after the first fill, which still has to see it set to take over the collapsed
  // nodes of the previous designer.
  FFirstTime = false;
}

// Rebuilds the data tree from the report and keeps the collapsed state of its nodes. With no
// report or no datasets the tree stays empty and the message panel is shown instead.
void TktxDataTreeForm::FillDataTree() {
  TStringList datasets;
  TStringList fields;
  datasets.SetSorted(SortCB->Checked());
  fields.SetSorted(SortCB->Checked());
  // Has to be read before the tree is cleared below, since later fills take the state from the
  // nodes themselves.
  const AnsiString collapsed = FFirstTime ? CollapsedDatasets() : GetCollapsedDatasets();
  if (Report)
    Report->GetDataSetList(&datasets, false);

  DataTree->Items()->BeginUpdate();
  DataTree->Items()->Clear();
  if (datasets.Count() == 0) {
    // The early return needs its own EndUpdate, or the tree would stay locked against repainting.
    DataTree->Items()->EndUpdate();
    NoDataPn->SetVisible(true);
    NoDataL->SetCaption(Res("dtNoData") + "\r\n\r\n" + Res("dtNoData1"));
    return;
  }
  NoDataPn->SetVisible(false);
  TTreeNode* root = AddNode(DataTree, nullptr, Res("dtData"), kImageDataRoot);
  for (Integer i = 0; i < datasets.Count(); ++i) {
    auto* dataSet = dynamic_cast<TktxDataSet*>(datasets.Objects(i));
    if (!dataSet)
      continue;
    try {
      dataSet->GetFieldList(&fields);
    } catch (const Exception&) {
      // A dataset that cannot list its fields shows those it gave.
    }
    // Field nodes get the dataset as data too, so GetInsertText can build a reference without
    // going to the parent node.
    TTreeNode* node = AddNode(DataTree, root, Report->GetAlias(dataSet), kImageDataSet, dataSet);
    for (Integer f = 0; f < fields.Count(); ++f)
      AddNode(DataTree, node, fields.Strings(f), kImageField, dataSet);
  }
  // Nodes are expanded only now because a node without children cannot be expanded.
  root->SetExpanded(true);
  for (Integer i = 0; i < root->Count(); ++i) {
    TTreeNode* node = root->Item(i);
    if (collapsed.find(node->Text() + ",") == AnsiString::npos)
      node->SetExpanded(true);
  }
  DataTree->Items()->EndUpdate();
}

// Gives the captions of the collapsed dataset nodes, each followed by a comma, such as
// "Orders,Items,". An empty tree gives an empty text.
AnsiString TktxDataTreeForm::GetCollapsedDatasets() const {
  AnsiString result;
  TTreeNode* root = DataTree->Items()->GetFirstNode();
  if (!root)
    return result;
  for (Integer i = 0; i < root->Count(); ++i)
    if (!root->Item(i)->Expanded())
      result += root->Item(i)->Text() + ",";
  return result;
}

// Rebuilds the variables by category, or directly under the root when the report has no
// categories. Without a report only the system variables are listed.
void TktxDataTreeForm::FillVariablesTree() {
  VariablesTree->Items()->BeginUpdate();
  VariablesTree->Items()->Clear();
  TTreeNode* root = AddNode(VariablesTree, nullptr, Res("dtVar"), kImageFolder);
  if (Report) {
    TStringList categories;
    Report->Variables.GetCategoriesList(&categories);
    TStringList variables;
    if (categories.Count() == 0) {
      Report->Variables.GetVariablesList("", &variables);
      for (Integer v = 0; v < variables.Count(); ++v)
        AddNode(VariablesTree, root, variables.Strings(v), kImageVariable);
    }
    for (Integer c = 0; c < categories.Count(); ++c) {
      TTreeNode* category = AddNode(VariablesTree, root, categories.Strings(c), kImageFolder);
      Report->Variables.GetVariablesList(categories.Strings(c), &variables);
      for (Integer v = 0; v < variables.Count(); ++v)
        AddNode(VariablesTree, category, variables.Strings(v), kImageVariable);
    }
  }
  TTreeNode* system = AddNode(VariablesTree, root, Res("dtSysVar"), kImageFolder);
  for (const char* name : kSystemVariables)
    AddNode(VariablesTree, system, name, kImageVariable);
  VariablesTree->FullExpand();
  VariablesTree->Items()->EndUpdate();
  // Expanding everything can leave the view scrolled down, so the root is brought back to the top.
  VariablesTree->SetTopItem(root);
}

void TktxDataTreeForm::BuildContents() {
  // Contents once built are kept, because function and class nodes point into them and a rebuild
  // would leave those pointers dangling.
  if (FContents->Root()->Count() > 0 || !Report || !Report->Script())
    return;
  Report->Script()->AddRTTI();
  mvBuildContentsXML(Report->Script(), FContents->Root(), false);
}

void TktxDataTreeForm::FillFunctionsTree() {
  // Keeps FunctionsTreeChange quiet while clearing and filling move the selection.
  TFlagSetter updating(FUpdating);
  FunctionsTree->Items()->BeginUpdate();
  FunctionsTree->Items()->Clear();
  TmvXMLItem* functions = FContents->Root()->FindItem("Functions");
  TTreeNode* top = AddNode(FunctionsTree, nullptr, Res("dtFunc"), kImageFolder);
  AddFunctionItems(top, functions);
  FunctionsTree->FullExpand();
  FunctionsTree->Items()->EndUpdate();
  FunctionsTree->SetTopItem(top);
}

// Walks the contents recursively: an element with children becomes a folder, one without becomes a
// function leaf. Only leaves carry their element, which FunctionsTreeChange reads for the hint
// panel.
void TktxDataTreeForm::AddFunctionItems(TTreeNode* parent, TmvXMLItem* element) {
  for (Integer i = 0; i < element->Count(); ++i) {
    TmvXMLItem* child = element->Items(i);
    const AnsiString text = child->Prop("text");
    AnsiString shown;
    if (child->Count() > 0) {
      // A folder's text is a resource name, so the caption shown is looked up.
      shown = Res(text);
    } else {
      // The leading word is dropped: "function Date: TDateTime" is shown as "Date: TDateTime",
      // from which CallSkeleton later makes "Date". A text without a blank gives an empty caption.
      const size_t blank = text.find(' ');
      shown = (blank == AnsiString::npos ? AnsiString() : text.substr(blank + 1)).substr(0, 255);
    }
    // Skipping a folder here leaves out everything below it as well.
    if (SameText(shown, "hidden"))
      continue;
    if (child->Count() > 0) {
      AddFunctionItems(AddNode(FunctionsTree, parent, shown, kImageFolder), child);
    } else {
      AddNode(FunctionsTree, parent, shown, kImageFunction, child);
    }
  }
}

void TktxDataTreeForm::FunctionsTreeChange(TObject*, TTreeNode* node) {
  if (FUpdating)
    return;
  // Cleared first, so that selecting a folder or nothing leaves no stale hint behind.
  FunctionNameL->SetCaption("");
  FunctionDescL->SetCaption("");
  if (!node || !node->Data() || node->HasChildren())
    return;
  auto* element = static_cast<TmvXMLItem*>(node->Data());
  // Shows the element's full text, with the leading word and without the cut at 255 characters
  // made for the tree.
  FunctionNameL->SetCaption(element->Prop("text"));
  FunctionDescL->SetCaption(Res(element->Prop("description")));
}

void TktxDataTreeForm::FillClassesTree() {
  TFlagSetter updating(FUpdating);
  ClassesTree->Items()->BeginUpdate();
  ClassesTree->Items()->Clear();
  TmvXMLItem* classes = FContents->Root()->FindItem("Classes");
  TTreeNode* top = AddNode(ClassesTree, nullptr, Res("2106"), kImageFolder);
  for (Integer i = 0; i < classes->Count(); ++i) {
    TmvXMLItem* cls = classes->Items(i);
    TTreeNode* node = AddNode(ClassesTree, top, cls->Prop("text"), kImageClass, cls);
    // A placeholder that makes the class expandable; ClassesTreeExpanding replaces it with the
    // real members on first opening.
    AddNode(ClassesTree, node, "more...", kImageMember);
  }
  top->SetExpanded(true);
  ClassesTree->Items()->EndUpdate();
}

// Loads the members of a class when its node is first opened. The root and already loaded classes
// have no data and simply expand.
void TktxDataTreeForm::ClassesTreeExpanding(TObject*, TTreeNode* node, bool& allow) {
  allow = true;
  if (!node || !node->Data())
    return;
  auto* cls = static_cast<TmvXMLItem*>(node->Data());
  // Clearing the data marks the class as loaded, so opening it again keeps the children instead of
  // building them anew.
  node->SetData(nullptr);
  node->DeleteChildren();
  for (Integer i = 0; i < cls->Count(); ++i) {
    const AnsiString text = cls->Items(i)->Prop("text");
    // The image follows the first word of the member text: "property ..." and "event ..." have
    // their own, and anything else gets the general one.
    const Integer image = text.starts_with("property") ? kImageProperty
                          : text.starts_with("event")  ? kImageEvent
                                                       : kImageMember;
    AddNode(ClassesTree, node, text, image);
  }
}

// ---------------------------------------------------------------------------
// Tabs, texts and layout

void TktxDataTreeForm::ShowTab(Integer index) {
  if (index < 0 || index >= FTabs->Tabs()->Count())
    return;
  if (FTabs->TabIndex() != index) {
    // The handler is taken off while the index changes; otherwise it would refuse the change and
    // call ShowTab again.
    auto handler = std::move(FTabs->OnChange);
    FTabs->SetTabIndex(index);
    FTabs->OnChange = std::move(handler);
  }
  for (Integer i = 0; i < 4; ++i)
    PanelOf(i)->SetVisible(i == index);
  // The contents have to be there before either fill below reads them.
  if (index == 2 || index == 3)
    BuildContents();
  // Each fill adds at least a root node, so a count of zero means the tree was never filled.
  if (index == 2 && FunctionsTree->Items()->Count() == 0)
    FillFunctionsTree();
  if (index == 3 && ClassesTree->Items()->Count() == 0)
    FillClassesTree();
}

// Builds the text for the selected node of the active tab. Nodes with children give an empty text.
AnsiString TktxDataTreeForm::GetInsertText() const {
  TTreeNode* node = TreeOf(ActiveTab())->Selected();
  if (!node || node->HasChildren())
    return "";
  switch (ActiveTab()) {
    case 0:
      // Field Name of a dataset with the alias Customers gives <Customers."Name">.
      if (auto* dataSet = static_cast<TktxDataSet*>(node->Data()))
        return "<" + Report->GetAlias(dataSet) + ".\"" + node->Text() + "\">";
      return "";
    case 1:
      return "<" + node->Text() + ">";
    case 2:
      return CallSkeleton(node->Text());
    // Classes and their members insert nothing, so CanDropFrom refuses drags from that tree.
    default:
      return "";
  }
}

bool TktxDataTreeForm::IsOwnTree(TObject* source) const {
  for (TTreeView* tree : {DataTree, VariablesTree, FunctionsTree, ClassesTree})
    if (source == tree)
      return true;
  return false;
}

bool TktxDataTreeForm::CanDropFrom(TObject* source) const {
  // The text comes from the active tab's selection, not from the source, which only has to be one
  // of the four trees.
  return IsOwnTree(source) && !GetInsertText().empty();
}

void TktxDataTreeForm::InsertInto(TMemo* memo) const {
  const AnsiString text = GetInsertText();
  // Setting an empty text would delete whatever is selected in the memo.
  if (!text.empty())
    memo->SetSelText(text);
}

void TktxDataTreeForm::SavePosition(TktxDataTreePosition& position) const {
  position.Tab = ActiveTab();
  TTreeNode* top = TreeOf(position.Tab)->TopItem();
  // An absolute index counts nodes of every level, matching the Item lookup in RestorePosition.
  position.TopIndex = top ? top->AbsoluteIndex() : 0;
}

void TktxDataTreeForm::RestorePosition(const TktxDataTreePosition& position) {
  // Comes first because showing the tab may fill its tree. An invalid tab is ignored, and the
  // index then applies to the tab that is active.
  ShowTab(position.Tab);
  TTreeView* tree = TreeOf(ActiveTab());
  // The tree may hold fewer nodes than when the position was saved, for instance with class
  // members not loaded yet.
  if (tree->Items()->Count() > 0 && position.TopIndex < tree->Items()->Count())
    tree->SetTopItem(tree->Items()->Item(position.TopIndex));
}

// Moves the tab strip and panels into another control. The form still owns them, so it has to live
// as long as they are in use.
void TktxDataTreeForm::EmbedInto(TWinControl* panel) {
  FTabs->SetParent(panel);
  for (Integer i = 0; i < 4; ++i)
    PanelOf(i)->SetParent(panel);
  LayoutPanels();
}

void TktxDataTreeForm::LayoutPanels() {
  // Measured against the parent of the tab strip rather than the form, so the same layout works
  // after EmbedInto.
  TWinControl* parent = FTabs->Parent();
  if (!parent)
    return;
  const Integer tabHeight = Screen->PixelsPerInch() > 96 ? 26 : 22;
  FTabs->SetBounds(0, 0, parent->ClientWidth(), tabHeight);
  // Panels overlap the tab strip by one pixel. With a strip of 22 and a client height of 400 they
  // start at 21 and are 379 high, ending exactly at 400.
  for (Integer i = 0; i < 4; ++i)
    PanelOf(i)->SetBounds(0, tabHeight - 1, parent->ClientWidth(),
                          std::max(0, parent->ClientHeight() - tabHeight + 1));
  // The controls inside DataPn are sized after it, since they use its new width.
  NoDataPn->SetBounds(10, 20, std::max(0, DataPn->Width() - 20), 140);
  CBPanel->SetWidth(DataPn->Width());
  for (TCheckBox* box : {InsFieldCB, InsCaptionCB, SortCB})
    box->SetWidth(std::max(0, DataPn->Width() - 8));
}

// Mirrors the designer's selection in the data tree. The tree selection is cleared first and stays
// empty unless exactly one object is selected and it is a dataset with a node here.
void TktxDataTreeForm::SelectDatasetOfSelection() {
  if (!IsDataTabActive())
    return;
  DataTree->SetSelected(nullptr);
  TktxCustomDesigner* designer = Report ? Report->Designer : nullptr;
  if (!designer || designer->SelectionList.size() != 1)
    return;
  auto* dataSet = dynamic_cast<TktxDataSet*>(designer->SelectionList.front());
  if (!dataSet)
    return;
  // Field nodes carry the same pointer, but the dataset node comes before its fields, so the first
  // match is the dataset itself.
  for (Integer i = 0; i < DataTree->Items()->Count(); ++i)
    if (DataTree->Items()->Item(i)->Data() == dataSet) {
      DataTree->SetSelected(DataTree->Items()->Item(i));
      return;
    }
}

void TktxDataTreeForm::SetTreeColor(TColor color) {
  for (Integer i = 0; i < 4; ++i)
    TreeOf(i)->SetColor(color);
}
