// The options dialog of the PDF export: page range and options, document
// information, passwords and permissions, and viewer settings.
#pragma once

#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Edits.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

// The controls are public because TktxPDFExport::ShowModal fills and reads them directly; the form
// keeps no settings of its own and never touches the exporter.
class TktxPDFExportDialog : public TForm {
  RUNTIME_CLASS(TktxPDFExportDialog, TForm)
 public:
  explicit TktxPDFExportDialog(TComponent* owner);

  // The constructor assigns these pointers; none has an initialiser here, so a control added to
  // the class must also be created there before ShowModal uses it.
  TButton* OkB;
  TButton* CancelB;
  TPageControl* PageControl1;
  TTabSheet* ExportPage;
  TGroupBox* GroupPageRange;
  TRadioButton* AllRB;
  TRadioButton* CurPageRB;
  TRadioButton* PageNumbersRB;
  TEdit* PageNumbersE;
  TLabel* DescrL;
  TGroupBox* GroupQuality;
  TCheckBox* CompressedCB;
  TCheckBox* EmbeddedCB;
  TCheckBox* PrintOptCB;
  TCheckBox* OutlineCB;
  TCheckBox* BackgrCB;
  TCheckBox* OpenCB;
  TLabel* QualityL;
  TEdit* Quality;
  // Not shown by the form itself: ShowModal runs it after the form has closed with OK.
  TSaveDialog* SaveDialog1;
  TTabSheet* InfoPage;
  TGroupBox* DocInfoGB;
  TLabel *TitleL, *AuthorL, *SubjectL, *KeywordsL, *CreatorL, *ProducerL;
  TEdit *TitleE, *AuthorE, *SubjectE, *KeywordsE, *CreatorE, *ProducerE;
  TTabSheet* SecurityPage;
  TGroupBox* SecGB;
  TLabel* OwnPassL;
  TLabel* UserPassL;
  TEdit* OwnPassE;
  TEdit* UserPassE;
  TLabel* PassHintL;
  TGroupBox* PermGB;
  TCheckBox *PrintCB, *ModCB, *CopyCB, *AnnotCB;
  TTabSheet* ViewerPage;
  TGroupBox* ViewerGB;
  TCheckBox *HideToolbarCB, *HideMenubarCB, *HideWindowUICB, *FitWindowCB, *CenterWindowCB,
      *PrintScalingCB;

 private:
  // Bound in the constructor by lambdas that capture this, so the handlers can stay private.
  void PageNumbersEChange(TObject* sender);
  void PageNumbersEKeyPress(TObject* sender, char& key);
  void FormCloseQuery(TObject* sender, bool& canClose);
  void FormKeyDown(TObject* sender, Word& key, TShiftState shift);
};
