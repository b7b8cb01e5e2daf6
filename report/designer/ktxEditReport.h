// The report settings dialog: printing (printer, copies, collation), the
// engine's two-pass and empty-report options, the password, inheritance
// from a base template and the report's description and version; written
// into the designer's report when the dialog closes with OK.
#pragma once

#include <memory>

#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Edits.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ListBoxes.h"
#include "platform/ui/ListViews.h"
#include "platform/ui/StdCtrls.h"

class TktxDesignerForm;
class TktxReport;

class TktxReportEditorForm : public TForm {
  RUNTIME_CLASS(TktxReportEditorForm, TForm)
 public:
  explicit TktxReportEditorForm(TktxDesignerForm* designer);
  ~TktxReportEditorForm() override;

  void PrintersLBDrawItem(TWinControl* control, Integer index, const TRect& rect,
                          TOwnerDrawState state);
  void PictureBClick(TObject* sender);
  void BrowseBClick(TObject* sender);
  // The templates of the designer's template folder into the list view.
  void FillTemplatelist();
  void PathEKeyPress(TObject* sender, char& key);
  void PageControlChange(TObject* sender);
  // A row's text as drawn: the printer's name, and for a real printer with
  // a port " на <port>".
  AnsiString PrinterRowText(Integer index) const;

  TPageControl* PageControl;
  TTabSheet *GeneralTS, *InheritTS, *DescriptionTS;
  TGroupBox *ReportSettingsL, *GeneralL, *InheritGB, *DescriptionL, *VersionL;
  TListBox* PrintersLB;
  TLabel* CopiesL;
  TEdit* CopiesE;
  TCheckBox *CollateCB, *DoublePassCB, *PrintIfEmptyCB;
  TLabel* PasswordL;
  TEdit* PasswordE;
  TLabel *InheritStateL, *SelectL, *PathLB;
  TRadioButton *DontChangeRB, *DetachRB, *InheritRB;
  TListView* InheritLV;
  TEdit* PathE;
  TButton* BrowseB;
  TLabel *NameL, *Description1L, *PictureL, *AuthorL;
  TEdit *NameE, *AuthorE;
  TMemo* DescriptionE;
  TImage* PictureImg;
  TButton* PictureB;
  TLabel *MajorL, *MinorL, *ReleaseL, *BuildL;
  TEdit *MajorE, *MinorE, *ReleaseE, *BuildE;
  TLabel *CreatedL, *Created1L, *ModifiedL, *Modified1L;
  TButton *OKB, *CancelB;

 private:
  void CreateGeneralTab();
  void CreateInheritTab();
  void CreateDescriptionTab();
  void FormCreate();
  void FormShow(TObject* sender);
  void FormHide(TObject* sender);
  void FormCloseQuery(TObject* sender, bool& canClose);
  void FormKeyDown(TObject* sender, Word& key, TShiftState shift);
  void ShowPicture();
  bool HasHiddenPassword() const;
  void ApplyInheritance();

  TktxDesignerForm* FDesigner;
  TktxReport* FReport;
  std::unique_ptr<TStringList> FTemplates;
};
