// The page-settings window of the preview: paper size, orientation and
// margins of a prepared page, in the designer's length unit.
#pragma once

#include "platform/ui/Buttons.h"
#include "platform/ui/ComboBoxes.h"
#include "platform/ui/Edits.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

class TktxReport;
class TktxReportPage;

// Millimetres in a length unit (0 centimetres, 1 inches, 2 pixels, 3
// characters, as the designer stores it) and back.
Extended ToUnits(Extended mm, Integer unit);
Extended FromUnits(Extended value, Integer unit);

// The picture of a sheet standing (portrait) or lying (landscape) that the
// page dialogs show beside their orientation buttons, made as a child of
// parent at (left, top) in the picture's own size.
TImage* NewOrientationPicture(TWinControl* parent, Integer left, Integer top, bool landscape);

class TktxPageSettingsForm : public TForm {
  RUNTIME_CLASS(TktxPageSettingsForm, TForm)
 public:
  TktxPageSettingsForm(TComponent* owner, TktxReportPage* page, TktxReport* report);

  bool ApplyToAll() const { return ApplyToAllRB->Checked(); }

  TButton *OKB, *CancelB;
  TGroupBox* SizeL;
  TLabel *WidthL, *HeightL, *UnitL1, *UnitL2;
  TEdit *WidthE, *HeightE;
  TComboBox* SizeCB;
  TGroupBox* OrientationL;
  TRadioButton *PortraitRB, *LandscapeRB;
  TImage *PortraitImg, *LandscapeImg;
  TGroupBox* MarginsL;
  TLabel *LeftL, *TopL, *RightL, *BottomL, *UnitL3, *UnitL4, *UnitL5, *UnitL6;
  TEdit *MarginLeftE, *MarginTopE, *MarginRightE, *MarginBottomE;
  TGroupBox* OtherL;
  TRadioButton *ApplyToCurRB, *ApplyToAllRB;

  void SizeCBClick(TObject* sender);
  void PortraitRBClick(TObject* sender);

 private:
  void FormShow(TObject* sender);
  void FormHide(TObject* sender);
  void WidthEChange(TObject* sender);
  AnsiString Shown(Extended mm) const;
  Extended Typed(TEdit* edit) const;

  TktxReportPage* FPage;
  TktxReport* FReport;
  Integer FUnit = 0;
  bool FUpdating = false;
};
