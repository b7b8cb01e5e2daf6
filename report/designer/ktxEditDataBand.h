// The data band dialog: the band's dataset and its record count.
#pragma once

#include "platform/ui/Buttons.h"
#include "platform/ui/Edits.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ListBoxes.h"
#include "platform/ui/StdCtrls.h"

class TktxDataBand;

class TktxDataBandEditorForm : public TForm {
  RUNTIME_CLASS(TktxDataBandEditorForm, TForm)
 public:
  // owner is the designer form, whose report lists the datasets.
  TktxDataBandEditorForm(TComponent* owner, TktxDataBand* band);

  void DatasetsLBClick(TObject* sender);
  // The record count field, 0 to 32767.
  Integer Records() const;
  void SetRecords(Integer value);

  TListBox* DatasetsLB;
  TLabel* RecordsL;
  TEdit* RecordsE;
  TUpDown* RecordsUD;
  TButton *OKB, *CancelB;

 private:
  void FormShow(TObject* sender);
  void FormHide(TObject* sender);
  // A dataset's row: its picture (none for the first, "not assigned") and
  // its name.
  void DatasetsLBDrawItem(TWinControl* control, Integer index, const TRect& rect,
                          TOwnerDrawState state);

  TktxDataBand* FBand;
};
