// The page options dialog: paper, orientation, margins, trays, columns and
// the page's flags, shown in the designer's units.
#pragma once

#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ComboBoxes.h"
#include "platform/ui/Edits.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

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

  TPageControl* PageControl1;
  TTabSheet *TabSheet1, *TabSheet3;
  // The page tab: paper format, orientation, margins and paper source.
  TGroupBox *Label11, *Label12, *Label13, *Label14;
  TComboBox* SizeCB;
  TEdit *WidthE, *HeightE;
  TRadioButton *PortraitRB, *LandscapeRB;
  TImage *PortraitImg, *LandscapeImg;
  TEdit *MarginLeftE, *MarginTopE, *MarginRightE, *MarginBottomE;
  TComboBox *Tray1CB, *Tray2CB;
  // The other tab: columns and the page's flags.
  TGroupBox *Label7, *Label17;
  TEdit *ColumnsNumberE, *ColumnWidthE;
  TUpDown* UpDown1;
  TMemo* ColumnPositionsM;
  TComboBox* DuplexCB;
  TCheckBox *PrintOnPrevCB, *MirrorMarginsCB, *LargeHeightCB, *EndlessWidthCB, *EndlessHeightCB;
  // The unit after each size field: width, height, the four margins and the
  // column width.
  TLabel* UnitL[7];
  TButton *OKB, *CancelB;

 private:
  void CreatePageTab();
  void CreateOtherTab();
  // A caption and an edit on a row of group, with the unit label after it.
  TEdit* PlaceSizeField(TGroupBox* group, Integer left, Integer top, Integer caption,
                        Integer unitIndex);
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
