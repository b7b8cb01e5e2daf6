// The designer's standard report wizards: the five-step wizard that builds
// a report over one database dataset (ordinary or dot-matrix pages), the
// two "empty report" wizards, and the wizard form with its previews, style
// sheet and the report it builds on Finish.
#pragma once

#include <memory>

#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ListBoxes.h"
#include "platform/ui/StdCtrls.h"
#include "report/engine/ktxClass.h"

class TktxReport;
class TktxStyleSheet;
class TktxStyles;
class TktxDataSet;
class TComboBox;

// Builds a report over one dataset in five steps (four on dot-matrix pages).
class TktxStdWizard : public TktxCustomWizard {
  RUNTIME_CLASS(TktxStdWizard, TktxCustomWizard)
 public:
  using TktxCustomWizard::TktxCustomWizard;
  AnsiString GetDescription() const override;
  bool Execute() override;
};

// Empties the report and gives it one blank ordinary page.
class TktxStdEmptyWizard : public TktxCustomWizard {
  RUNTIME_CLASS(TktxStdEmptyWizard, TktxCustomWizard)
 public:
  using TktxCustomWizard::TktxCustomWizard;
  AnsiString GetDescription() const override;
  bool Execute() override;
};

class TktxDotMatrixWizard : public TktxCustomWizard {
  RUNTIME_CLASS(TktxDotMatrixWizard, TktxCustomWizard)
 public:
  using TktxCustomWizard::TktxCustomWizard;
  AnsiString GetDescription() const override;
  bool Execute() override;
};

// Empties the report and gives it one blank dot-matrix page.
class TktxDMPEmptyWizard : public TktxCustomWizard {
  RUNTIME_CLASS(TktxDMPEmptyWizard, TktxCustomWizard)
 public:
  using TktxCustomWizard::TktxCustomWizard;
  AnsiString GetDescription() const override;
  bool Execute() override;
};

class TktxStdWizardForm : public TForm {
  RUNTIME_CLASS(TktxStdWizardForm, TForm)
 public:
  TktxStdWizardForm(TComponent* owner, TktxCustomDesigner* designer, bool dotMatrix);
  ~TktxStdWizardForm() override;

  void DatasetsCBClick(TObject* sender);
  void NewTableBClick(TObject* sender);
  void NewQueryBClick(TObject* sender);
  void AddFieldBClick(TObject* sender);
  void AddAllFieldsBClick(TObject* sender);
  void RemoveFieldBClick(TObject* sender);
  void RemoveAllFieldsBClick(TObject* sender);
  void AddGroupBClick(TObject* sender);
  void RemoveGroupBClick(TObject* sender);
  void FieldUpBClick(TObject* sender);
  void FieldDownBClick(TObject* sender);
  void GroupUpBClick(TObject* sender);
  void GroupDownBClick(TObject* sender);
  void NextBClick(TObject* sender);
  void BackBClick(TObject* sender);
  void PagesChange(TObject* sender);
  void GroupsTabShow(TObject* sender);
  void PortraitRBClick(TObject* sender);
  void TabularRBClick(TObject* sender);
  void StyleLBClick(TObject* sender);
  void StylePBPaint(TObject* sender);
  void LayoutPBPaint(TObject* sender);
  // Builds the report from the choices of the steps.
  void FinishBClick(TObject* sender);

  TPageControl* Pages;
  TTabSheet *DataTab, *FieldsTab, *GroupsTab, *LayoutTab, *StyleTab;
  TLabel *Step1L, *Step2L, *Step3L, *Step4L, *Step5L;
  TComboBox* DatasetsCB;
  TButton *NewTableB, *NewQueryB;
  TListBox *FieldsLB, *SelectedFieldsLB, *AvailableFieldsLB, *GroupsLB;
  TButton *AddFieldB, *AddAllFieldsB, *RemoveFieldB, *RemoveAllFieldsB;
  TButton *FieldUpB, *FieldDownB, *AddGroupB, *RemoveGroupB, *GroupUpB, *GroupDownB;
  TLabel *SelectedFieldsL, *AvailableFieldsL, *AvailableFieldsL1, *GroupsL;
  TGroupBox *OrientationL, *LayoutL;
  TRadioButton *PortraitRB, *LandscapeRB, *TabularRB, *ColumnarRB;
  TImage *PortraitImg, *LandscapeImg;
  TCheckBox* FitWidthCB;
  TScrollBox *LayoutSB, *StyleSB;
  TPaintBox *LayoutPB, *StylePB;
  TListBox* StyleLB;
  TButton *BackB, *NextB, *FinishB;

  TktxStyleSheet* StyleSheet() const { return FStyleSheet.get(); }
  TktxReport* StyleSample() const { return FStyleReport.get(); }
  TktxReport* LayoutSample() const { return FLayoutReport.get(); }

 private:
  void CreateControls();
  void CreateDataTab();
  void CreateFieldsTab();
  void CreateGroupsTab();
  void CreateLayoutTab();
  void CreateStyleTab();
  void FormCreate();
  void FormShow(TObject* sender);
  void FormKeyDown(TObject* sender, Word& key, TShiftState shift);
  void LoadStyleSheet();
  void FillDatasets();
  // The chosen dataset, or nullptr.
  TktxDataSet* CurrentDataSet() const;
  void FillFields();
  void ResetGroups();
  // Moves the selected entries of one list to the end of the other.
  void MoveSelected(TListBox* from, TListBox* to);
  void RunDataSetWizard(const AnsiString& className);
  void UpdateButtons();
  void PaintSample(TPaintBox* box, TktxReport* sample);
  // Steps of Finish (ktxStdWizardReport.cpp).
  void BuildReport();

  TktxCustomDesigner* FDesigner;
  TktxReport* FReport;
  bool FDotMatrix;
  std::unique_ptr<TktxReport> FStyleReport;
  std::unique_ptr<TktxReport> FLayoutReport;
  std::unique_ptr<TktxStyleSheet> FStyleSheet;
};

// Enters the four wizards in the designer's wizard registry (once).
void ktxRegisterStdWizards();
// The wizard that the registry entry names, made with the designer as
// owner; nullptr when its class cannot be made.
std::unique_ptr<TktxCustomWizard> ktxCreateWizard(TClass wizardClass, TComponent* designer);
