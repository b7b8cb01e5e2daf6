#include "report/designer/ktxEditOptions.h"

#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/ControlPlacing.h"
#include "platform/ui/Dialogs.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxDesgnWorkspace.h"
#include "report/designer/ktxSyntaxMemo.h"
#include "report/engine/ktxUtils.h"

namespace {

template <class C>
C* PlaceOption(TForm* form, Integer left, Integer top, Integer width,
               const AnsiString& caption = "") {
  return PlaceControl<C>(form, form, left, top, width, 21, caption);
}

void FillSizes(TComboBox* box) {
  for (const char* size : {"8", "9", "10", "11", "12", "14"})
    box->Items()->Add(size);
}

}  // namespace

TktxOptionsEditor::TktxOptionsEditor(TktxDesignerForm* designer)
    : TForm(designer), FDesigner(designer) {
  SetCaption("Настройки дизайнера"_a);
  SetBorderStyle(bsDialog);
  SetBounds(0, 0, 520, 420);
  CMRB = PlaceOption<TRadioButton>(this, 8, 8, 110, "Сантиметры:"_a);
  InchesRB = PlaceOption<TRadioButton>(this, 8, 32, 110, "Дюймы:"_a);
  PixelsRB = PlaceOption<TRadioButton>(this, 8, 56, 110, "Точки:"_a);
  CME = PlaceOption<TEdit>(this, 124, 8, 60);
  InchesE = PlaceOption<TEdit>(this, 124, 32, 60);
  PixelsE = PlaceOption<TEdit>(this, 124, 56, 60);
  DialogFormE = PlaceOption<TEdit>(this, 124, 80, 60);
  ShowGridCB = PlaceOption<TCheckBox>(this, 8, 108, 240, "Показывать сетку"_a);
  AlignGridCB = PlaceOption<TCheckBox>(this, 8, 132, 240, "Выравнивать по сетке"_a);
  CodeWindowFontCB = PlaceOption<TComboBox>(this, 260, 8, 150);
  CodeWindowSizeCB = PlaceOption<TComboBox>(this, 420, 8, 50);
  MemoEditorFontCB = PlaceOption<TComboBox>(this, 260, 36, 150);
  MemoEditorSizeCB = PlaceOption<TComboBox>(this, 420, 36, 50);
  FillSizes(CodeWindowSizeCB);
  FillSizes(MemoEditorSizeCB);
  ObjectFontCB = PlaceOption<TCheckBox>(this, 260, 64, 240, "Использовать шрифт объекта"_a);
  WorkspaceB = PlaceOption<TButton>(this, 260, 100, 110, "Рабочее поле"_a);
  ToolB = PlaceOption<TButton>(this, 380, 100, 110, "Окна"_a);
  LCDCB = PlaceOption<TCheckBox>(this, 260, 128, 240, "Цвет сетки для LCD-монитора"_a);
  EditAfterInsCB = PlaceOption<TCheckBox>(this, 8, 180, 300, "Вызывать редактор после вставки"_a);
  FreeBandsCB = PlaceOption<TCheckBox>(this, 8, 204, 300, "Свободное размещение бэндов"_a);
  GapE = PlaceOption<TEdit>(this, 200, 228, 50);
  BandsCaptionsCB = PlaceOption<TCheckBox>(this, 8, 252, 300, "Показывать заголовки бэндов"_a);
  DropFieldsCB = PlaceOption<TCheckBox>(this, 8, 276, 300, "Показывать выпадающий список полей"_a);
  StartupCB = PlaceOption<TCheckBox>(this, 8, 300, 300, "Показывать окно приветствия"_a);
  RestoreDefaultsB = PlaceOption<TButton>(this, 8, 360, 160, "Восстановить настройки"_a);
  OKB = PlaceOption<TButton>(this, 340, 360, 75, "ОК"_a);
  OKB->SetModalResult(mrOk);
  OKB->SetDefault(true);
  CancelB = PlaceOption<TButton>(this, 425, 360, 75, "Отмена"_a);
  CancelB->SetModalResult(mrCancel);
  CancelB->SetCancel(true);
  WorkspaceB->OnClick = [this](TObject* sender) { WorkspaceBClick(sender); };
  ToolB->OnClick = [this](TObject* sender) { ToolBClick(sender); };
  RestoreDefaultsB->OnClick = [this](TObject* sender) { RestoreDefaultsBClick(sender); };
  OnShow = [this](TObject* sender) { FormShow(sender); };
  OnHide = [this](TObject* sender) { FormHide(sender); };
}

void TktxOptionsEditor::FormShow(TObject*) {
  for (TComboBox* box : {CodeWindowFontCB, MemoEditorFontCB})
    box->Items()->Assign(Screen->Fonts());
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
    default:
      CMRB->SetChecked(true);
      break;
  }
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
  FreeBandsCB->SetChecked(FDesigner->FreeBands);
  GapE->SetText(IntToStr(FDesigner->Workspace()->BandsGap));
  CodeWindowFontCB->SetCaption(FDesigner->CodeWindow()->Font()->Name());
  CodeWindowSizeCB->SetCaption(IntToStr(FDesigner->CodeWindow()->Font()->Size()));
  MemoEditorFontCB->SetCaption(FDesigner->MemoFontName);
  MemoEditorSizeCB->SetCaption(IntToStr(FDesigner->MemoFontSize));
  ObjectFontCB->SetChecked(FDesigner->UseObjectFont);
  LCDCB->SetChecked(FDesigner->Workspace()->GridLCD);
  WorkspaceColor = FDesigner->WorkspaceColor;
  ToolsColor = FDesigner->ToolsColor;
}

void TktxOptionsEditor::FormHide(TObject*) {
  if (ModalResult() != mrOk)
    return;
  FDesigner->SetGridSize(3, TextToFloat(DialogFormE->Text()));
  if (CMRB->Enabled()) {
    FDesigner->SetGridSize(0, TextToFloat(CME->Text()));
    FDesigner->SetGridSize(1, TextToFloat(InchesE->Text()));
    FDesigner->SetGridSize(2, TextToFloat(PixelsE->Text()));
    const TktxDesignerUnits units = InchesRB->Checked()   ? duInches
                                    : PixelsRB->Checked() ? duPixels
                                                          : duCM;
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

bool TktxOptionsEditor::PickColor(TColor& color) {
  TColorDialog dialog(nullptr);
  dialog.SetColor(color);
  if (!dialog.Execute())
    return false;
  color = dialog.Color();
  return true;
}

void TktxOptionsEditor::WorkspaceBClick(TObject*) {
  PickColor(WorkspaceColor);
}

void TktxOptionsEditor::ToolBClick(TObject*) {
  PickColor(ToolsColor);
}

void TktxOptionsEditor::RestoreDefaultsBClick(TObject*) {
  FDesigner->LoadState(true, false);
  SetModalResult(mrOk);
}
