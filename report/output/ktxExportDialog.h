// The options dialog the document exports share: the page range, a group
// of option check boxes, "open after export", OK and Cancel, and the save
// dialog that follows OK.
#pragma once

#include "platform/ui/Buttons.h"
#include "platform/ui/ComboBoxes.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Edits.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "report/engine/ktxClass.h"

class TktxExportDialog : public TForm {
  RUNTIME_CLASS(TktxExportDialog, TForm)
 public:
  // The filter's page range and save-dialog settings are loaded at once.
  TktxExportDialog(TComponent* owner, TktxCustomExportFilter* filter, const AnsiString& caption);

  TButton* OkB;
  TButton* CancelB;
  TGroupBox* GroupPageRange;
  TRadioButton* AllRB;
  TRadioButton* CurPageRB;
  TRadioButton* PageNumbersRB;
  TEdit* PageNumbersE;
  TLabel* DescrL;
  TGroupBox* GroupQuality;
  TSaveDialog* SaveDialog1;

  // A check box of the options group, one below the other.
  TCheckBox* AddOption(Integer textKey, bool checked);
  // A labelled read-only choice of items in the options group.
  TComboBox* AddChoice(Integer labelKey, const std::vector<AnsiString>& items);
  // Below the options group; hidden (and the value cleared) for a nested
  // export, which opens nothing.
  TCheckBox* AddOpenOption(Integer textKey, bool& openAfterExport);
  // The range controls into the filter's CurrentPageOnly and PageNumbers.
  void ReadPageRange();
  // Unless nested: the save dialog, starting in DefaultPath; its file
  // becomes the filter's FileName. mrCancel when the user cancels it.
  TModalResult RunSaveDialog();

  void PageNumbersEChange(TObject* sender);
  void PageNumbersEKeyPress(TObject* sender, char& key);
  void FormKeyDown(TObject* sender, Word& key, TShiftState shift);

 private:
  void Layout();
  TktxCustomExportFilter* FFilter;
  Integer FOptionCount = 0;
  TCheckBox* FOpen = nullptr;
};
