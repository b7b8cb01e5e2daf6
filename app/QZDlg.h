// The program's one message dialog: up to three centred lines of text and
// either "Да"/"Нет" or a single button. The routines of QZPrms create it,
// fill Kind, Focus and the texts, place it and read its modal result.
#pragma once

#include "platform/ui/ActnList.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

enum class TQZDlgKind : Byte { Question = 0, Error = 1, Info = 2 };
enum class TQZDlgFocus : Byte { Yes = 0, No = 1, Ready = 2 };

class TQZDlgForm : public TForm {
  RUNTIME_CLASS(TQZDlgForm, TForm)
 public:
  explicit TQZDlgForm(TComponent* owner);

  TPanel* pEnd;
  TButton* bYes;
  TButton* bNo;
  TButton* bReady;
  TPanel* Panel1;
  TLabel* lText1;
  TLabel* lText2;
  TLabel* lText3;
  TActionList* alOkCancel;
  TAction* aYes;
  TAction* aNo;
  TAction* aReady;

  TQZDlgKind Kind = TQZDlgKind::Question;
  TQZDlgFocus Focus = TQZDlgFocus::Yes;
  AnsiString Text1, Text2, Text3;

  void FormShow(TObject* sender);
  void FormClose(TObject* sender, TCloseAction& action);
  void aYesExecute(TObject*) { SetModalResult(mrYes); }
  void aNoExecute(TObject*) { SetModalResult(mrNo); }
  void aReadyExecute(TObject*) { SetModalResult(mrOk); }

 private:
  TButton* MakeButton(Integer left, TAction* action, Integer tabOrder);
  TLabel* MakeLabel(Integer top);
  // Makes the window as tall as its text needs: a long line wraps over
  // several lines instead of being cut.
  void FitText();
  TAction* MakeAction(const AnsiString& caption, TNotifyEvent onExecute);
};

// The global reference the dialog routines create the form into.
extern TQZDlgForm* QZDlgForm;
