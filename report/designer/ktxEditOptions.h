// The designer options dialog: grid, fonts, colours and the designer's
// other options, applied to the designer window on OK.
#pragma once

#include "platform/ui/Buttons.h"
#include "platform/ui/ComboBoxes.h"
#include "platform/ui/Edits.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

class TktxDesignerForm;

class TktxOptionsEditor : public TForm {
  RUNTIME_CLASS(TktxOptionsEditor, TForm)
 public:
  explicit TktxOptionsEditor(TktxDesignerForm* designer);

  void WorkspaceBClick(TObject* sender);
  void ToolBClick(TObject* sender);
  void RestoreDefaultsBClick(TObject* sender);

  TRadioButton *CMRB, *InchesRB, *PixelsRB;
  TEdit *CME, *InchesE, *PixelsE, *DialogFormE, *GapE;
  TCheckBox *ShowGridCB, *AlignGridCB, *ObjectFontCB, *LCDCB, *EditAfterInsCB, *FreeBandsCB,
      *BandsCaptionsCB, *DropFieldsCB, *StartupCB;
  TComboBox *CodeWindowFontCB, *CodeWindowSizeCB, *MemoEditorFontCB, *MemoEditorSizeCB;
  TButton *WorkspaceB, *ToolB, *RestoreDefaultsB, *OKB, *CancelB;
  // The groups: grid, fonts, colours and the rest.
  TGroupBox *Label1, *Label6, *Label11, *Label5;
  // The working colours, shown beside their buttons.
  TPaintBox *WorkspacePB, *ToolPB;
  // The colours chosen while the dialog is open.
  TColor WorkspaceColor = clWindow;
  TColor ToolsColor = clWindow;

 private:
  void FormShow(TObject* sender);
  void FormHide(TObject* sender);
  bool PickColor(TColor& color);
  void CreateGridGroup();
  void CreateFontsGroup();
  void CreateColorsGroup();
  void CreateOtherGroup();
  // Draws a working colour in its box.
  void PaintColor(TPaintBox* box, TColor color);

  TktxDesignerForm* FDesigner;
};
