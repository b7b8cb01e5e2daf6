/*
 * Shows the designer's settings in a modal window and writes them back when it closes with OK. The
 * constructor builds the controls group by group and wires the handlers, FormShow loads the
 * controls from the designer and its workspace, and FormHide checks the typed numbers and then
 * applies the settings. The two colours have no control that can hold them, so they live in
 * WorkspaceColor and ToolsColor between those two calls. A new option needs a control, a line in
 * FormShow and a matching line in FormHide.
 */
#include "report/designer/ktxEditOptions.h"

#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/ControlPlacing.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Messages.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxDesgnWorkspace.h"
#include "report/designer/ktxSyntaxMemo.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxUtils.h"

namespace {

// The new control gets the parent's owner as its owner, not the parent itself. A caption number of
// 0 gives an empty caption, which lets edits, combo boxes and paint boxes leave the argument out;
// other numbers are looked up in the resources.
template <class C>
C* PlaceOption(TWinControl* parent, Integer left, Integer top, Integer width, Integer height,
               Integer caption = 0) {
  return PlaceControl<C>(parent->Owner(), parent, left, top, width, height,
                         caption ? GetResourceString(caption) : AnsiString());
}

// The sizes are suggestions: the box is not limited to its list, so FormShow can show a size such
// as 13 and the user can type one. FormHide therefore has to check the text as a number.
TComboBox* PlaceSizes(TWinControl* parent, Integer left, Integer top) {
  auto* box = PlaceOption<TComboBox>(parent, left, top, 50, 21);
  for (const char* size : {"8", "9", "10", "11", "12", "14"})
    box->Items()->Add(size);
  return box;
}

}  // namespace

// The groups are built before the handlers are attached, because WorkspaceB and ToolB exist only
// after CreateColorsGroup. The dialog keeps a plain pointer to the designer and uses it whenever
// it is shown or hidden.
TktxOptionsEditor::TktxOptionsEditor(TktxDesignerForm* designer)
    : TForm(designer), FDesigner(designer) {
  SetCaption(GetResourceString(3000));
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(532);
  SetClientHeight(400);
  CreateGridGroup();
  CreateFontsGroup();
  CreateColorsGroup();
  CreateOtherGroup();
  RestoreDefaultsB = PlaceOption<TButton>(this, 8, 368, 170, 25, 3031);
  OKB = PlaceOption<TButton>(this, 368, 368, 75, 25, 1);
  // The modal result on the button is what closes the window, and FormHide later reads it from the
  // form to tell OK from Cancel.
  OKB->SetModalResult(mrOk);
  OKB->SetDefault(true);
  CancelB = PlaceOption<TButton>(this, 449, 368, 75, 25, 2);
  CancelB->SetModalResult(mrCancel);
  CancelB->SetCancel(true);
  WorkspaceB->OnClick = [this](TObject* sender) { WorkspaceBClick(sender); };
  ToolB->OnClick = [this](TObject* sender) { ToolBClick(sender); };
  RestoreDefaultsB->OnClick = [this](TObject* sender) { RestoreDefaultsBClick(sender); };
  OnShow = [this](TObject* sender) { FormShow(sender); };
  OnHide = [this](TObject* sender) { FormHide(sender); };
  // With key preview the form sees F1 before the focused control does, so help opens from within
  // an edit as well.
  SetKeyPreview(true);
  OnKeyDown = [this](TObject*, Word& key, TShiftState) {
    if (key == VK_F1)
      GetResources()->Help(this);
  };
}

void TktxOptionsEditor::CreateGridGroup() {
  Label1 = PlaceOption<TGroupBox>(this, 8, 4, 256, 190, 3001);
  PlaceOption<TLabel>(Label1, 10, 18, 60, 13, 3002);
  PlaceOption<TLabel>(Label1, 130, 18, 60, 13, 3003);
  // One row for a unit: where to store its radio button and edit, then the resource numbers of the
  // button's caption and of the text after the edit. Pointers to the members let the loop below
  // fill them in.
  const struct {
    TRadioButton** Button;
    TEdit** Edit;
    Integer Caption, Unit;
  } units[] = {{&CMRB, &CME, 3018, 3013},
               {&InchesRB, &InchesE, 3019, 3014},
               {&PixelsRB, &PixelsE, 3020, 3015}};
  Integer top = 36;
  for (const auto& unit : units) {
    *unit.Button = PlaceOption<TRadioButton>(Label1, 10, top + 2, 112, 17, unit.Caption);
    *unit.Edit = PlaceOption<TEdit>(Label1, 130, top, 60, 21);
    PlaceOption<TLabel>(Label1, 196, top + 4, 40, 13, unit.Unit);
    // Rows land at 36, 62 and 88 and top ends at 114, which is where the dialog-form row goes; a
    // fourth unit would push that row into the check box at 144.
    top += 26;
  }
  PlaceOption<TLabel>(Label1, 10, top + 4, 118, 13, 3004);
  DialogFormE = PlaceOption<TEdit>(Label1, 130, top, 60, 21);
  PlaceOption<TLabel>(Label1, 196, top + 4, 40, 13, 3016);
  ShowGridCB = PlaceOption<TCheckBox>(Label1, 10, 144, 236, 17, 3021);
  AlignGridCB = PlaceOption<TCheckBox>(Label1, 10, 166, 236, 17, 3022);
}

void TktxOptionsEditor::CreateFontsGroup() {
  Label6 = PlaceOption<TGroupBox>(this, 272, 4, 252, 120, 3006);
  PlaceOption<TLabel>(Label6, 10, 18, 150, 13, 3007);
  PlaceOption<TLabel>(Label6, 192, 18, 50, 13, 3009);
  CodeWindowFontCB = PlaceOption<TComboBox>(Label6, 10, 34, 176, 21);
  CodeWindowSizeCB = PlaceSizes(Label6, 192, 34);
  PlaceOption<TLabel>(Label6, 10, 60, 150, 13, 3008);
  PlaceOption<TLabel>(Label6, 192, 60, 50, 13, 3010);
  MemoEditorFontCB = PlaceOption<TComboBox>(Label6, 10, 76, 176, 21);
  MemoEditorSizeCB = PlaceSizes(Label6, 192, 76);
  ObjectFontCB = PlaceOption<TCheckBox>(Label6, 10, 100, 232, 17, 3024);
}

void TktxOptionsEditor::CreateColorsGroup() {
  Label11 = PlaceOption<TGroupBox>(this, 272, 128, 252, 108, 3011);
  WorkspaceB = PlaceOption<TButton>(Label11, 10, 18, 90, 25, 3025);
  WorkspacePB = PlaceOption<TPaintBox>(Label11, 106, 20, 136, 22);
  ToolB = PlaceOption<TButton>(Label11, 10, 48, 90, 25, 3026);
  ToolPB = PlaceOption<TPaintBox>(Label11, 106, 50, 136, 22);
  // The colour is read from the member at each paint, not captured here, so invalidating the box
  // is enough to show a new choice.
  WorkspacePB->OnPaint = [this](TObject*) { PaintColor(WorkspacePB, WorkspaceColor); };
  ToolPB->OnPaint = [this](TObject*) { PaintColor(ToolPB, ToolsColor); };
  LCDCB = PlaceOption<TCheckBox>(Label11, 10, 82, 232, 17, 3027);
}

void TktxOptionsEditor::CreateOtherGroup() {
  Label5 = PlaceOption<TGroupBox>(this, 8, 198, 256, 164, 3005);
  EditAfterInsCB = PlaceOption<TCheckBox>(Label5, 10, 18, 236, 17, 3023);
  FreeBandsCB = PlaceOption<TCheckBox>(Label5, 10, 40, 236, 17, 3028);
  PlaceOption<TLabel>(Label5, 26, 66, 160, 13, 3012);
  GapE = PlaceOption<TEdit>(Label5, 188, 62, 36, 21);
  PlaceOption<TLabel>(Label5, 228, 66, 20, 13, 3017);
  BandsCaptionsCB = PlaceOption<TCheckBox>(Label5, 10, 92, 236, 17, 3032);
  DropFieldsCB = PlaceOption<TCheckBox>(Label5, 10, 114, 236, 17, 3029);
  StartupCB = PlaceOption<TCheckBox>(Label5, 10, 136, 236, 17, 3030);
}

// The grey pen draws the frame and the brush fills the inside, both in the one Rectangle call.
void TktxOptionsEditor::PaintColor(TPaintBox* box, TColor color) {
  TCanvas* canvas = box->Canvas();
  canvas->Pen()->SetColor(TColor(0x808080));
  canvas->Brush()->SetColor(color);
  canvas->Rectangle(0, 0, box->Width(), box->Height());
}

void TktxOptionsEditor::FormShow(TObject*) {
  for (TComboBox* box : {CodeWindowFontCB, MemoEditorFontCB})
    box->Items()->Assign(Screen->Fonts());
  // Dialog pages and character reports do not use the three metric grids, so their buttons and
  // edits are disabled. FormHide tests the same state later and leaves those settings alone.
  const TktxGridType grid = FDesigner->Workspace()->GridType;
  const bool unitsEnabled = grid != gtDialog && grid != gtCharacters;
  for (TControl* control :
       std::initializer_list<TControl*>{CMRB, InchesRB, PixelsRB, CME, InchesE, PixelsE})
    control->SetEnabled(unitsEnabled);
  switch (FDesigner->ReportPageUnits) {
    case duInches:
      InchesRB->SetChecked(true);
      break;
    case duPixels:
      PixelsRB->SetChecked(true);
      break;
    // Units without a button of their own show as centimetres, and OK then stores duCM if the
    // buttons are enabled.
    default:
      CMRB->SetChecked(true);
      break;
  }
  // GridSize is indexed by kind of grid: 0 centimetres, 1 inches, 2 pixels, 3 dialog forms.
  // FormHide must use the same numbers.
  CME->SetText(FloatToStr(FDesigner->GridSize[0]));
  InchesE->SetText(FloatToStr(FDesigner->GridSize[1]));
  PixelsE->SetText(FloatToStr(FDesigner->GridSize[2]));
  DialogFormE->SetText(FloatToStr(FDesigner->GridSize[3]));
  ShowGridCB->SetChecked(FDesigner->ShowGrid);
  AlignGridCB->SetChecked(FDesigner->GridAlign);
  EditAfterInsCB->SetChecked(FDesigner->EditAfterInsert);
  BandsCaptionsCB->SetChecked(FDesigner->Workspace()->ShowBandCaptions);
  DropFieldsCB->SetChecked(FDesigner->DropFields);
  StartupCB->SetChecked(FDesigner->ShowStartup);
  // The start-up screen belongs to the stand-alone designer only.
  TktxDesigner* comp = ktxDesignerComp();
  // A hidden box still carries the value loaded above, so OK writes ShowStartup back unchanged.
  StartupCB->SetVisible(comp && comp->Standalone);
  FreeBandsCB->SetChecked(FDesigner->FreeBands);
  GapE->SetText(IntToStr(FDesigner->Workspace()->BandsGap));
  CodeWindowFontCB->SetCaption(FDesigner->CodeWindow()->Font()->Name());
  CodeWindowSizeCB->SetCaption(IntToStr(FDesigner->CodeWindow()->Font()->Size()));
  MemoEditorFontCB->SetCaption(FDesigner->MemoFontName);
  MemoEditorSizeCB->SetCaption(IntToStr(FDesigner->MemoFontSize));
  ObjectFontCB->SetChecked(FDesigner->UseObjectFont);
  LCDCB->SetChecked(FDesigner->Workspace()->GridLCD);
  // Working copies: the colour buttons change these, and the designer gets them in FormHide.
  WorkspaceColor = FDesigner->WorkspaceColor;
  ToolsColor = FDesigner->ToolsColor;
}

// Runs at every closing and does nothing unless the result is OK. The checks come before the first
// setter, so a mistyped number cannot leave half of the options applied.
void TktxOptionsEditor::FormHide(TObject*) {
  if (ModalResult() != mrOk)
    return;
  // The window is hidden on its way out of the modal loop, where an error
  // cannot pass: a number that is no number is reported and nothing is
  // applied.
  try {
    // The results are thrown away; the calls are there to raise the error early. Grid steps may
    // have a fraction, while the gap and the font sizes must be whole: "1.5" passes here and fails
    // in StrToInt.
    for (TEdit* edit : {DialogFormE, CME, InchesE, PixelsE})
      TextToFloat(edit->Text());
    StrToInt(GapE->Text());
    StrToInt(CodeWindowSizeCB->Caption());
    StrToInt(MemoEditorSizeCB->Caption());
  } catch (const Exception&) {
    // The result is changed first, so that the caller sees a cancelled dialog, matching the
    // designer that was left untouched.
    SetModalResult(mrCancel);
    Application->HandleException(this);
    return;
  }
  // The dialog-form step is applied whatever the page type, since its edit is never disabled.
  FDesigner->SetGridSize(3, TextToFloat(DialogFormE->Text()));
  if (CMRB->Enabled()) {
    FDesigner->SetGridSize(0, TextToFloat(CME->Text()));
    FDesigner->SetGridSize(1, TextToFloat(InchesE->Text()));
    FDesigner->SetGridSize(2, TextToFloat(PixelsE->Text()));
    const TktxDesignerUnits units = InchesRB->Checked()   ? duInches
                                    : PixelsRB->Checked() ? duPixels
                                                          : duCM;
    // ReportPageUnits is the value FormShow reads next time; SetUnits hands the same choice to the
    // designer.
    FDesigner->ReportPageUnits = units;
    FDesigner->SetUnits(units);
  }
  FDesigner->SetShowGrid(ShowGridCB->Checked());
  FDesigner->SetGridAlign(AlignGridCB->Checked());
  FDesigner->EditAfterInsert = EditAfterInsCB->Checked();
  FDesigner->Workspace()->SetShowBandCaptions(BandsCaptionsCB->Checked());
  FDesigner->DropFields = DropFieldsCB->Checked();
  FDesigner->ShowStartup = StartupCB->Checked();
  FDesigner->FreeBands = FreeBandsCB->Checked();
  // The flag is kept in two places, the designer's option and the workspace's placement mode, and
  // both must change together.
  FDesigner->Workspace()->FreeBandsPlacement = FDesigner->FreeBands;
  FDesigner->Workspace()->BandsGap = StrToInt(GapE->Text());
  FDesigner->CodeWindow()->Font()->SetName(CodeWindowFontCB->Caption());
  FDesigner->CodeWindow()->Font()->SetSize(StrToInt(CodeWindowSizeCB->Caption()));
  FDesigner->MemoFontName = MemoEditorFontCB->Caption();
  FDesigner->MemoFontSize = StrToInt(MemoEditorSizeCB->Caption());
  FDesigner->UseObjectFont = ObjectFontCB->Checked();
  FDesigner->SetWorkspaceColor(WorkspaceColor);
  FDesigner->SetToolsColor(ToolsColor);
  FDesigner->Workspace()->GridLCD = LCDCB->Checked();
}

// Changes the colour only when the user confirms; the return value tells the caller whether its
// box needs repainting.
bool TktxOptionsEditor::PickColor(TColor& color) {
  TColorDialog dialog(nullptr);
  // Offers the button face colour as the first custom colour. clBtnFace is a system colour index,
  // so ColorToRGB turns it into a real value first; F0F0F0, for instance, gives the entry
  // "ColorA=F0F0F0".
  dialog.CustomColors()->Add("ColorA=" + IntToHex(Integer(ColorToRGB(clBtnFace)), 6));
  dialog.SetColor(color);
  if (!dialog.Execute())
    return false;
  color = dialog.Color();
  return true;
}

void TktxOptionsEditor::WorkspaceBClick(TObject*) {
  if (PickColor(WorkspaceColor))
    WorkspacePB->Invalidate();
}

void TktxOptionsEditor::ToolBClick(TObject*) {
  if (PickColor(ToolsColor))
    ToolPB->Invalidate();
}

void TktxOptionsEditor::RestoreDefaultsBClick(TObject*) {
  FDesigner->LoadState(true, false);
  SetModalResult(mrOk);
}
