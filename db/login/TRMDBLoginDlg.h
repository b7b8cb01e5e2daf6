// The login dialog of a connection that prompts before attaching: the
// database name, user name, password and role. Its unit installs it as the
// connections' login prompt.
#pragma once

#include "platform/ui/Buttons.h"
#include "platform/ui/Edits.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

class TfrmTRMDBLoginDlg : public TForm {
  RUNTIME_CLASS(TfrmTRMDBLoginDlg, TForm)
 public:
  explicit TfrmTRMDBLoginDlg(TComponent* owner);

  TBevel* Bevel1;
  TBevel* Bevel2;
  TLabel* Label1;
  TLabel* lbDBName;
  TLabel* Label2;
  TEdit* EdUserName;
  TLabel* Label3;
  TEdit* EdPassword;
  TLabel* Label4;
  TEdit* EdRole;
  TButton* Button1;
  TButton* Button2;

 private:
  TLabel* MakeLabel(Integer top, const AnsiString& caption);
  TEdit* MakeEdit(Integer top, TLabel* label);
  TButton* MakeButton(Integer left, const AnsiString& caption, TModalResult result);
};

// A long database name as the dialog shows it: whole up to 45 characters,
// else its first 10 characters, "..." and its last 33.
AnsiString ShortDBName(const AnsiString& dbName);

// Asks for the login of the database; on OK the three values are replaced
// and the answer is true, otherwise nothing changes.
bool ShowTRMLoginDialog(const AnsiString& dbName, AnsiString& userName, AnsiString& password,
                        AnsiString& role);
