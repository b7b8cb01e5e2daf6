// The report data dialog: which datasets the report uses, or, for a
// stand-alone designer, the one named connection of the report.
#pragma once

#include "platform/ui/Buttons.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ListBoxes.h"

class TktxReport;

class TktxReportDataForm : public TForm {
  RUNTIME_CLASS(TktxReportDataForm, TForm)
 public:
  TktxReportDataForm(TComponent* owner, TktxReport* report);

  void DatasetsLBClickCheck(TObject* sender);

  TCheckListBox* DatasetsLB;
  TButton *OKB, *CancelB;
  bool Standalone = false;

 private:
  void FormShow(TObject* sender);
  void FormHide(TObject* sender);

  TktxReport* FReport;
};
