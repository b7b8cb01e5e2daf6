// The page options dialog: paper, orientation, margins, trays, columns and
// the page's flags, shown in the designer's units.
#pragma once

#include "platform/ui/Buttons.h"
#include "platform/ui/ComboBoxes.h"
#include "platform/ui/Edits.h"
#include "platform/ui/Forms.h"

class TktxDesignerForm;
class TktxReportPage;
class TktxCustomPrinter;

class TktxPageEditorForm : public TForm {
  RUNTIME_CLASS(TktxPageEditorForm, TForm)
 public:
  // Edits the designer's current report page.
  explicit TktxPageEditorForm(TktxDesignerForm* designer);

  void SizeCBClick(TObject* sender);
  void PortraitRBClick(TObject* sender);
  void WidthEChange(TObject* sender);
  void UpDown1Click(TObject* sender);

  TComboBox* SizeCB;
  TEdit *WidthE, *HeightE;
  TRadioButton *PortraitRB, *LandscapeRB;
  TEdit *MarginLeftE, *MarginTopE, *MarginRightE, *MarginBottomE;
  TComboBox *Tray1CB, *Tray2CB;
  TEdit *ColumnsNumberE, *ColumnWidthE;
  TMemo* ColumnPositionsM;
  TComboBox* DuplexCB;
  TCheckBox *PrintOnPrevCB, *MirrorMarginsCB, *LargeHeightCB, *EndlessWidthCB, *EndlessHeightCB;
  TButton *OKB, *CancelB;

 private:
  void FormShow(TObject* sender);
  void FormHide(TObject* sender);
  void Fill();
  void ApplyTo(TktxReportPage* page);
  AnsiString ShowMm(bool isX, Extended mm) const;
  Extended ReadMm(bool isX, const AnsiString& text) const;

  TktxDesignerForm* FDesigner;
  TktxReportPage* FPage;
  TktxCustomPrinter* FPrinter;
  bool FUpdating = false;
};
