// The print dialog: printer and its properties, print to file, the pages,
// copies and collation, odd or even pages, order, duplex, and the print mode
// with its target paper. It edits the selected printer in place; the print
// options it edits are its public values, which the caller loads before and
// takes back after an OK.
#pragma once

#include "platform/ui/Buttons.h"
#include "platform/ui/ComboBoxes.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Edits.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/StdCtrls.h"

class TktxReport;

class TktxPrintDialog : public TForm {
  RUNTIME_CLASS(TktxPrintDialog, TForm)
 public:
  explicit TktxPrintDialog(TComponent* owner);
  ~TktxPrintDialog() override;

  // Set by the caller.
  TktxReport* TargetReport = nullptr;
  // 0 driver's default, 1 vertical, 2 horizontal, 3 simplex.
  Integer DuplexChoice = 0;
  // The print options edited: read when the dialog shows, written when it
  // closes with OK.
  Integer Copies = 1;
  bool Collate = true;
  AnsiString PageNumbers;
  // 0 all, 1 odd, 2 even pages.
  Integer PrintPages = 0;
  bool Reverse = false;
  // 0 as is, 1 split large pages, 2 join small pages, 3 scale.
  Integer PrintMode = 0;
  Integer PrintOnSheet = 0;
  // The one-based number of the page the preview shows.
  Integer CurrentPage = 1;

  Integer PrinterIndexBefore = -1;

  TLabel* Label12;
  TLabel* NameL;
  TComboBox* PrintersCB;
  TButton* PropButton;
  TLabel* WhereL;
  TLabel* WhereL1;
  TCheckBox* FileCB;
  TLabel* Label1;
  TRadioButton* AllRB;
  TRadioButton* CurPageRB;
  TRadioButton* PageNumbersRB;
  TEdit* PageNumbersE;
  TLabel* DescrL;
  TLabel* Label2;
  TLabel* CopiesL;
  TEdit* CopiesE;
  TUpDown* UpDown1;
  TCheckBox* CollateCB;
  TPaintBox* CopiesPB;
  TImage* CollateImg;
  TImage* NonCollateImg;
  TGroupBox* OtherGB;
  TLabel* PrintL;
  TComboBox* PrintPagesCB;
  TLabel* OrderL;
  TComboBox* OrderCB;
  TLabel* DuplexL;
  TComboBox* DuplexCB;
  TGroupBox* ScaleGB;
  TComboBox* PrintModeCB;
  TLabel* PagSizeL;
  TComboBox* PagPageSizeCB;
  TButton* OkB;
  TButton* CancelB;
  TSaveDialog* FileDlg;
  TImageList* PrintModeIL;

  void FormShow(TObject* sender);
  void FormHide(TObject* sender);
  void PrintersCBClick(TObject* sender);
  void PropButtonClick(TObject* sender);
  void PrintModeCBClick(TObject* sender);
  void CollateCBClick(TObject* sender);

 private:
  void CreateControls();
  void FillLists();
  // The index in PagPageSizeCB of a paper of the selected printer: its
  // paper-list index less the custom entry that is not listed; the default
  // item (0) for a paper the printer lacks.
  Integer PaperItemIndex(Integer paper) const;
  void FormKeyDown(TObject* sender, Word& key, TShiftState shift);
  void CopiesPBPaint(TObject* sender);
  void PrintersCBDrawItem(TWinControl* control, Integer index, const TRect& rect,
                          TOwnerDrawState state);
  void PrintModeCBDrawItem(TWinControl* control, Integer index, const TRect& rect,
                           TOwnerDrawState state);
};
