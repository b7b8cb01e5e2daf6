// The designer window's dock bars and command toolbars (standard and
// alignment), the docked tool windows (data tree, report tree) and the
// engine's pictures on the toolbars.
#include "platform/ui/Docking.h"
#include "platform/ui/Menus.h"
#include "platform/ui/WindowPos.h"
#include "report/designer/ktxDataTree.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxDesgnWorkspace.h"
#include "report/designer/ktxInsp.h"
#include "report/designer/ktxReportTree.h"
#include "report/designer/ktxSyntaxMemo.h"
#include "report/designer/ktxWatchForm.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxUtils.h"
#include "report/output/ktxDock.h"

namespace {

// Pictures of the designer's image list that the toolbars use.
enum TDesignerImage : Integer {
  // The values are positions in the picture list, so each must match the place of its picture
  // there. The numbering has gaps, such as 25 and 52 to 56: a new entry takes the position of its
  // picture, not the next unused number.
  diNew = 0,
  diOpen = 1,
  diSave = 2,
  diPreview = 3,
  diNewPage = 4,
  diNewDialog = 5,
  diCopy = 6,
  diPaste = 7,
  diCut = 8,
  diUndo = 9,
  diRedo = 10,
  diDeletePage = 11,
  diPageSettings = 12,
  diGroup = 13,
  diUngroup = 14,
  diBringToFront = 15,
  diSendToBack = 16,
  diSelectAll = 17,
  diFind = 18,
  diSetToGrid = 19,
  diBold = 20,
  diItalic = 21,
  diUnderline = 22,
  diFontColor = 23,
  diHighlight = 24,
  diTextAlignLeft = 26,
  diTextAlignCenter = 27,
  diTextAlignRight = 28,
  diTextAlignBlock = 29,
  diTextAlignTop = 30,
  diTextAlignMiddle = 31,
  diFrameTop = 32,
  diFrameBottom = 33,
  diFrameLeft = 34,
  diFrameRight = 35,
  diFrameAll = 36,
  diFrameNo = 37,
  diTextAlignBottom = 38,
  diFrameColor = 39,
  diFrameStyle = 40,
  diFillColor = 41,
  diRotation = 42,
  diFont = 43,
  diAlignLefts = 44,
  diAlignHorzCenters = 45,
  diAlignRights = 46,
  diAlignTops = 47,
  diAlignVertCenters = 48,
  diAlignBottoms = 49,
  diSpaceHorz = 50,
  diSpaceVert = 51,
  diCenterHorz = 57,
  diCenterVert = 58,
  diSameWidth = 59,
  diShadow = 60,
  diSameHeight = 61,
  diVariables = 75,
  diRun = 87,
  diRunToCursor = 90,
  diStep = 91,
  diStop = 92,
  diEvaluate = 93,
  diBreakPoint = 94,
  diShowGrid = 100,
  diAlignToGrid = 101,
};

// Gives an 8 pixel gap. The separator gets no name and no pointer is returned, since nothing here
// needs to reach it again; the owner frees it.
void AddToolbarSeparator(TComponent* owner, TToolBar* bar) {
  auto* separator = new TToolButton(owner);
  separator->SetParent(bar);
  separator->SetStyle(tbsSeparator);
  separator->SetWidth(8);
}

// Makes a flat, one-row toolbar that sits in the given dock bar from the start. The height of 27
// is also the row height that the dock bars snap to when a toolbar is dropped, so the two numbers
// have to change together. A key of 0 leaves the caption unset. The owner, not the caller, is
// responsible for freeing the toolbar.
TToolBar* NewToolBar(TComponent* owner, TWinControl* dock, const char* name, Integer key) {
  auto* bar = new TToolBar(owner);
  bar->SetName(name);
  bar->SetParent(dock);
  bar->SetFlat(true);
  bar->SetWrapable(false);
  bar->SetHeight(27);
  if (key)
    bar->SetCaption(GetResourceString(key));
  // Setting the parent alone only places the toolbar inside the bar; this call goes through the
  // docking code as well, so that the toolbar counts as docked there.
  ManualDock(bar, dock);
  return bar;
}

}  // namespace

// ---------------------------------------------------------------------------
// Dock bars and toolbars

void TktxDesignerForm::CreateDockBars() {
  auto makeBar = [this](const char* name, TAlign align) {
    auto* bar = new TPanel(this);
    bar->SetName(name);
    bar->SetCaption("");
    bar->SetParent(this);
    bar->SetAlign(align);
    bar->SetBevelOuter(bvNone);
    // The bar starts collapsed. It gets its room either from an explicit height, as DockTop does
    // below, or from ArrangeDockBars once a toolbar lies on it.
    bar->SetHeight(0);
    // Only toolbars dock on the bars; the tool windows go to the dock sites.
    TDockManager* manager = EnableDocking(bar);
    manager->OnDockOver = [this](TObject*, TDragDockObject* source, Integer, Integer, TDragState,
                                 bool& accept) {
      // FDockBarsClosed is raised while one of the tool windows is being dragged and lowered when
      // that drag ends; MakeDockable installs both handlers. The cast turns away controls that are
      // not toolbars even when the flag is down.
      accept = !FDockBarsClosed && dynamic_cast<TToolBar*>(source->Control()) != nullptr;
      // No edge alignment is asked for, because the position of the toolbar is worked out in
      // OnDockDrop.
      source->DropAlign = alNone;
    };
    // A toolbar lands in the row under the mouse, where it was held.
    manager->OnDockDrop = [this](TObject*, TDragDockObject* source, Integer x, Integer y) {
      TControl* toolBar = source->Control();
      // The integer division cuts y down to the top of its row: a drop at y = 40 gives 40 / 27 *
      // 27 = 27, the second row. Taking off the drag offset keeps the toolbar under the point
      // where it was held: x = 100 with an offset of 12 gives 88. Negative results become 0.
      // Toolbars already in that row are not moved aside.
      toolBar->SetBounds(std::max(0, x - source->DragOffset.X), std::max(0, y) / 27 * 27,
                         toolBar->Width(), toolBar->Height());
      // A drop may open a new row, so the bar has to grow before the toolbar there can be seen in
      // full.
      ArrangeDockBars();
    };
    return bar;
  };
  // Both bars have to exist before the first toolbar is made, since DockTop is handed on as its
  // parent.
  DockTop = makeBar("DockTop", alTop);
  DockBottom = makeBar("DockBottom", alBottom);
  // Two rows of 27, matching the bounds given to the toolbars at the end of this method.
  DockTop->SetHeight(54);
  CreateStandardToolbar();
  // FTextTB and FFrameTB must be set when this call returns, because the loop after it docks them
  // and their bounds are set further down.
  CreateFormatControls(DockTop);
  for (TToolBar* bar : {FTextTB, FFrameTB})
    ManualDock(bar, DockTop);
  CreateAlignToolbar();
  // The starting layout has two rows. The upper one holds StandardTB from 0 to 576 with AlignTB
  // following at 576; the lower one holds FTextTB from 0 to 651 with FFrameTB following at 651.
  // Each left edge equals the width of its neighbour, so a changed width has to be carried over.
  // The bounds come last so that docking cannot disturb them.
  StandardTB->SetBounds(0, 0, 576, 27);
  FTextTB->SetBounds(0, 27, 651, 27);
  FFrameTB->SetBounds(651, 27, 305, 27);
  AlignTB->SetBounds(576, 0, 300, 27);
  // The toolbar keeps its place in the upper row while hidden, and ArrangeDockBars leaves it out
  // of the height until it is shown.
  AlignTB->SetVisible(false);
}

// For buttons that stand for a command. No handler or picture is set here: both come through the
// action, whose picture index AssignImages fills in. The action must therefore exist before the
// button is made.
TToolButton* TktxDesignerForm::ActionButton(TToolBar* bar, const char* name, TAction* action) {
  auto* button = new TToolButton(this);
  button->SetName(name);
  button->SetParent(bar);
  button->SetAction(action);
  button->SetShowHint(true);
  return button;
}

// For buttons without a command, which need their own picture and handler. An imageIndex of -1
// means no picture for now; AssignImages supplies it later.
TToolButton* TktxDesignerForm::ClickButton(TToolBar* bar, const char* name, Integer imageIndex,
                                           void (TktxDesignerForm::*handler)(TObject*)) {
  auto* button = new TToolButton(this);
  button->SetName(name);
  button->SetParent(bar);
  button->SetShowHint(true);
  button->SetImageIndex(imageIndex);
  // The event takes a callable with one argument, so the member pointer is wrapped together with
  // the form it is called on. The form also owns the button.
  button->OnClick = [this, handler](TObject* sender) { (this->*handler)(sender); };
  return button;
}

// Reads the command members while it runs, so the commands have to be created before the toolbars.
// The grid buttons near the end are built by hand, because they are not bound to commands.
void TktxDesignerForm::CreateStandardToolbar() {
  StandardTB = NewToolBar(this, DockTop, "StandardTB", 2349);
  NewB = ActionButton(StandardTB, "NewB", NewReportCmd);
  OpenB = ActionButton(StandardTB, "OpenB", OpenCmd);
  SaveB = ActionButton(StandardTB, "SaveB", SaveCmd);
  PreviewB = ActionButton(StandardTB, "PreviewB", PreviewCmd);
  AddToolbarSeparator(this, StandardTB);
  NewPageB = ActionButton(StandardTB, "NewPageB", NewPageCmd);
  NewDialogB = ActionButton(StandardTB, "NewDialogB", NewDialogCmd);
  DeletePageB = ActionButton(StandardTB, "DeletePageB", DeletePageCmd);
  PageSettingsB = ActionButton(StandardTB, "PageSettingsB", PageSettingsCmd);
  VariablesB = ActionButton(StandardTB, "VariablesB", VariablesCmd);
  AddToolbarSeparator(this, StandardTB);
  CutB = ActionButton(StandardTB, "CutB", CutCmd);
  CopyB = ActionButton(StandardTB, "CopyB", CopyCmd);
  PasteB = ActionButton(StandardTB, "PasteB", PasteCmd);
  AddToolbarSeparator(this, StandardTB);
  UndoB = ActionButton(StandardTB, "UndoB", UndoCmd);
  RedoB = ActionButton(StandardTB, "RedoB", RedoCmd);
  GroupB = ActionButton(StandardTB, "GroupB", GroupCmd);
  UngroupB = ActionButton(StandardTB, "UngroupB", UngroupCmd);
  AddToolbarSeparator(this, StandardTB);
  ShowGridB = new TToolButton(this);
  ShowGridB->SetName("ShowGridB");
  ShowGridB->SetParent(StandardTB);
  ShowGridB->SetStyle(tbsCheck);
  // The new setting is read from the button itself instead of being flipped in the form, so the
  // pressed look and the grid setting cannot drift apart.
  ShowGridB->OnClick = [this](TObject*) { SetShowGrid(ShowGridB->Down()); };
  AlignToGridB = new TToolButton(this);
  AlignToGridB->SetName("AlignToGridB");
  AlignToGridB->SetParent(StandardTB);
  AlignToGridB->SetStyle(tbsCheck);
  AlignToGridB->OnClick = [this](TObject*) { SetGridAlign(AlignToGridB->Down()); };
  SetToGridB = new TToolButton(this);
  SetToGridB->SetName("SetToGridB");
  SetToGridB->SetParent(StandardTB);
  // ToolButtonClick receives nothing but the sender, so the tag is what this button carries along
  // to tell itself from others.
  SetToGridB->SetTag(31);
  SetToGridB->OnClick = [this](TObject* sender) { ToolButtonClick(sender); };
  AddToolbarSeparator(this, StandardTB);
  FScaleCB = new TComboBox(this);
  FScaleCB->SetName("ScaleCB");
  FScaleCB->SetParent(StandardTB);
  FScaleCB->SetWidth(70);
}

void TktxDesignerForm::CreateAlignToolbar() {
  AlignTB = NewToolBar(this, DockTop, "AlignTB", 2307);
  using F = TktxDesignerForm;
  // All the buttons of this toolbar start with -1, no picture. Their pictures are listed in
  // AssignImages, and a button added here needs an entry there too.
  AlignLeftsB = ClickButton(AlignTB, "AlignLeftsB", -1, &F::AlignLeftsBClick);
  AlignHorzCentersB = ClickButton(AlignTB, "AlignHorzCentersB", -1, &F::AlignHorzCentersBClick);
  AlignRightsB = ClickButton(AlignTB, "AlignRightsB", -1, &F::AlignRightsBClick);
  AlignTopsB = ClickButton(AlignTB, "AlignTopsB", -1, &F::AlignTopsBClick);
  AlignVertCentersB = ClickButton(AlignTB, "AlignVertCentersB", -1, &F::AlignVertCentersBClick);
  AlignBottomsB = ClickButton(AlignTB, "AlignBottomsB", -1, &F::AlignBottomsBClick);
  AddToolbarSeparator(this, AlignTB);
  SpaceHorzB = ClickButton(AlignTB, "SpaceHorzB", -1, &F::SpaceHorzBClick);
  SpaceVertB = ClickButton(AlignTB, "SpaceVertB", -1, &F::SpaceVertBClick);
  CenterHorzB = ClickButton(AlignTB, "CenterHorzB", -1, &F::CenterHorzBClick);
  CenterVertB = ClickButton(AlignTB, "CenterVertB", -1, &F::CenterVertBClick);
  AddToolbarSeparator(this, AlignTB);
  SameWidthB = ClickButton(AlignTB, "SameWidthB", -1, &F::SameWidthBClick);
  SameHeightB = ClickButton(AlignTB, "SameHeightB", -1, &F::SameHeightBClick);
}

// Fits each bar to the lowest edge of its visible controls. Toolbars at tops 0 and 27, each 27
// high, give 54; when the lower one leaves, the bar shrinks to 27. Toolbars are not moved up: a
// single one in the second row still needs 54. A bar with nothing visible on it collapses to 0.
void TktxDesignerForm::ArrangeDockBars() {
  for (TPanel* bar : {DockTop, DockBottom}) {
    Integer bottom = 0;
    for (Integer i = 0; i < bar->ControlCount(); ++i) {
      TControl* control = bar->Controls(i);
      if (control->Visible())
        bottom = std::max(bottom, control->Top() + control->Height());
    }
    bar->SetHeight(bottom);
  }
}

// Has to run after the commands and the standard toolbar exist. It first hands out the image lists
// and then the indexes into them, to commands and buttons separately.
void TktxDesignerForm::AssignImages() {
  TImageList* designer = GetResources()->GetDesignerImages();
  TImageList* disabled = GetResources()->GetDisabledButtonImages();
  // Some of these toolbars may not have been created, so a null entry is skipped.
  for (TToolBar* bar : {CodeTB, StandardTB, FTextTB, FFrameTB, AlignTB, ExtraToolsTB}) {
    if (!bar)
      continue;
    bar->SetImages(designer);
    bar->SetDisabledImages(disabled);
  }
  // This toolbar draws from the object pictures, a different list, so the TDesignerImage values do
  // not apply to its buttons.
  if (ObjectsTB1)
    ObjectsTB1->SetImages(GetResources()->GetObjectImages());
  // The command indexes set below refer to this list, so the action list, the menus and the
  // toolbars all have to share it.
  FActionList->SetImages(designer);
  for (TMenu* menu : std::initializer_list<TMenu*>{MainMenu, PagePopup, TabPopup, BandsPopup})
    if (menu)
      menu->SetImages(designer);
  // A command carries its own picture: the buttons and menu entries bound to
  // it take the command's picture again whenever its state changes.
  const std::pair<TAction*, Integer> commandPictures[] = {{NewReportCmd, diNew},
                                                          {OpenCmd, diOpen},
                                                          {SaveCmd, diSave},
                                                          {PreviewCmd, diPreview},
                                                          {NewPageCmd, diNewPage},
                                                          {NewDialogCmd, diNewDialog},
                                                          {CopyCmd, diCopy},
                                                          {PasteCmd, diPaste},
                                                          {CutCmd, diCut},
                                                          {UndoCmd, diUndo},
                                                          {RedoCmd, diRedo},
                                                          {DeletePageCmd, diDeletePage},
                                                          {PageSettingsCmd, diPageSettings},
                                                          {GroupCmd, diGroup},
                                                          {UngroupCmd, diUngroup},
                                                          {BringToFrontCmd, diBringToFront},
                                                          {SendToBackCmd, diSendToBack},
                                                          {SelectAllCmd, diSelectAll},
                                                          {FindCmd, diFind},
                                                          {VariablesCmd, diVariables}};
  // Unlike the buttons further down, the commands are used without a null test: every one in the
  // table must have been created.
  for (const auto& [command, index] : commandPictures)
    command->SetImageIndex(index);
  // These buttons take their pictures directly. Buttons made by ActionButton do not belong in this
  // table, since their picture comes from the command.
  const std::pair<TToolButton*, Integer> pictures[] = {{ShowGridB, diShowGrid},
                                                       {AlignToGridB, diAlignToGrid},
                                                       {SetToGridB, diSetToGrid},
                                                       {BoldB, diBold},
                                                       {ItalicB, diItalic},
                                                       {UnderlineB, diUnderline},
                                                       {FontColorB, diFontColor},
                                                       {HighlightB, diHighlight},
                                                       {RotateB, diRotation},
                                                       {TextAlignLeftB, diTextAlignLeft},
                                                       {TextAlignCenterB, diTextAlignCenter},
                                                       {TextAlignRightB, diTextAlignRight},
                                                       {TextAlignBlockB, diTextAlignBlock},
                                                       {TextAlignTopB, diTextAlignTop},
                                                       {TextAlignMiddleB, diTextAlignMiddle},
                                                       {TextAlignBottomB, diTextAlignBottom},
                                                       {FontB, diFont},
                                                       {FrameTopB, diFrameTop},
                                                       {FrameBottomB, diFrameBottom},
                                                       {FrameLeftB, diFrameLeft},
                                                       {FrameRightB, diFrameRight},
                                                       {FrameAllB, diFrameAll},
                                                       {FrameNoB, diFrameNo},
                                                       {FillColorB, diFillColor},
                                                       {FrameColorB, diFrameColor},
                                                       {FrameStyleB, diFrameStyle},
                                                       {ShadowB, diShadow},
                                                       {AlignLeftsB, diAlignLefts},
                                                       {AlignHorzCentersB, diAlignHorzCenters},
                                                       {AlignRightsB, diAlignRights},
                                                       {AlignTopsB, diAlignTops},
                                                       {AlignVertCentersB, diAlignVertCenters},
                                                       {AlignBottomsB, diAlignBottoms},
                                                       {SpaceHorzB, diSpaceHorz},
                                                       {SpaceVertB, diSpaceVert},
                                                       {CenterHorzB, diCenterHorz},
                                                       {CenterVertB, diCenterVert},
                                                       {SameWidthB, diSameWidth},
                                                       {SameHeightB, diSameHeight},
                                                       {RunScriptB, diRun},
                                                       {RunToCursorB, diRunToCursor},
                                                       {StepScriptB, diStep},
                                                       {StopScriptB, diStop},
                                                       {EvaluateB, diEvaluate},
                                                       {BreakPointB, diBreakPoint}};
  // A button whose toolbar was not built is null and is passed over.
  for (const auto& [button, index] : pictures)
    if (button)
      button->SetImageIndex(index);
  // Without a designer component, or with its gradient turned off, the bars keep their colour.
  // Otherwise they are painted in the plain end colour, not in a gradient.
  TktxDesigner* comp = ktxDesignerComp();
  if (comp && comp->Gradient)
    for (TPanel* bar : {DockTop, DockBottom})
      bar->SetColor(comp->GradientEnd);
}

// ---------------------------------------------------------------------------
// Tool windows

void TktxDesignerForm::CreateToolWindows() {
  FDataTree = new TktxDataTreeForm(this);
  FDataTree->SetName("ktxDataTreeForm");
  FDataTree->Report = Report;
  FDataTree->CBPanel->SetVisible(true);
  FDataTree->OnNodeDblClick = [this](TObject* sender) { DataTreeDblClick(sender); };
  FReportTree = new TktxReportTreeForm(this);
  FReportTree->SetName("ktxReportTreeForm");
  // A pick in the tree goes through the form's own selection handler, with the tree's sender
  // passed along.
  FReportTree->OnPickObject = [this](TObject* sender) { DoSelectionChanged(sender); };
  // Keys pressed in the tree act on the workspace. FWorkspace is looked up when the key arrives,
  // not when the handler is set, and the key travels by reference, so a change made to it by the
  // workspace gets back to the tree.
  FReportTree->OnWorkspaceKeyDown = [this](TObject*, Word& key, TShiftState shift) {
    FWorkspace->KeyDown(key, shift);
  };
}

// Call this once the inspector, both trees and the watch window exist, as they are used without a
// null test; only toolbars may be absent.
void TktxDesignerForm::MakeDockable() {
  for (TToolBar* bar : {StandardTB, FTextTB, FFrameTB, AlignTB, ExtraToolsTB}) {
    if (!bar)
      continue;
    bar->SetDragKind(dkDock);
    bar->SetDragMode(dmAutomatic);
    // OnDockDrop covers a toolbar landing on a bar. This handler also covers one that was dragged
    // away, where the bar left behind has to shrink.
    bar->OnEndDock = [this](TObject*, TObject*, Integer, Integer) { ArrangeDockBars(); };
  }
  for (TForm* window : std::initializer_list<TForm*>{FInspector, FDataTree, FReportTree}) {
    window->SetDragKind(dkDock);
    window->SetDragMode(dmAutomatic);
    // While a tool window is dragged, the dock bars refuse every drop. The flag has to come down
    // again in OnEndDock, or toolbars could no longer be docked either.
    window->OnStartDock = [this](TObject*, TDragDockObject*&) { FDockBarsClosed = true; };
    window->OnEndDock = [this](TObject*, TObject*, Integer, Integer) { FDockBarsClosed = false; };
  }
  // Only the drag kind is set: this window gets no automatic drag mode here and does not touch
  // FDockBarsClosed.
  FWatchForm->SetDragKind(dkDock);
}

// Raises the floating windows above all ordinary ones, or puts them back. Docked windows are
// skipped, since they lie inside another window and have no place of their own in the order.
void TktxDesignerForm::SetToolWindowsOnTop(bool onTop) {
  const HWND order = onTop ? HWND_TOPMOST : HWND_NOTOPMOST;
  // The move and size flags make the zeros passed as bounds count for nothing. The other two keep
  // the focus where it is and leave the owner's place in the order alone.
  const UINT flags = SWP_NOOWNERZORDER | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE;
  // HandleAllocated is tested before Handle is asked for, so a window that has no system window
  // yet is left out.
  for (TForm* window : std::initializer_list<TForm*>{FReportTree, FDataTree, FInspector})
    if (window && window->HandleAllocated() && Floating(window))
      SetWindowPos(window->Handle(), order, 0, 0, 0, 0, flags);
  // A floating toolbar sits inside a host window, its parent, and it is the host that has to move
  // in the order.
  for (TToolBar* bar : {StandardTB, FTextTB, FFrameTB, AlignTB, ExtraToolsTB})
    if (bar && Floating(bar) && bar->Parent() && bar->Parent()->HandleAllocated())
      SetWindowPos(bar->Parent()->Handle(), order, 0, 0, 0, 0, flags);
}
