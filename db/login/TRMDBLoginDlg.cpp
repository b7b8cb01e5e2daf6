/*
 * Builds a modal login form in code and offers it to the rest of the program through
 * LoginDialogHook. A static object sets the hook during program start-up. When called,
 * ShowTRMLoginDialog creates the form, fills in the database, user and role, and copies the edits
 * back to the caller only after OK.
 */
#include "db/login/TRMDBLoginDlg.h"

#include <memory>

#include "db/client/TRMDatabase.h"

namespace {

constexpr Integer kShownNameLength = 45;
constexpr Integer kNameHeadLength = 10;
constexpr Integer kNameTailLength = 33;

constexpr Integer kEditLeft = 112;
constexpr Integer kEditWidth = 177;

// Installed while this unit is part of the program; a hook set by someone
// else in the meantime is left alone at the end.
struct TLoginDialogInstaller {
  TLoginDialogInstaller() { LoginDialogHook = &ShowTRMLoginDialog; }
  ~TLoginDialogInstaller() {
    if (LoginDialogHook == &ShowTRMLoginDialog)
      LoginDialogHook = nullptr;
  }
};

// Defining this object is what runs the installer's constructor and destructor.
const TLoginDialogInstaller Installer;

}  // namespace

TfrmTRMDBLoginDlg::TfrmTRMDBLoginDlg(TComponent* owner) : TForm(owner) {
  SetName("frmTRMDBLoginDlg");
  SetCaption("Database login");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(305);
  SetClientHeight(190);

  Bevel1 = new TBevel(this);
  Bevel1->SetParent(this);
  Bevel1->SetBounds(8, 8, 289, 45);
  Bevel2 = new TBevel(this);
  Bevel2->SetParent(this);
  Bevel2->SetBounds(8, 60, 289, 87);

  Label1 = MakeLabel(14, "Database:");
  Label1->Font()->SetStyle({fsBold});
  lbDBName = MakeLabel(32, "");
  // MakeLabel gives every label a width of 90, too narrow for a database name.
  lbDBName->SetWidth(277);
  Label2 = MakeLabel(70, "&User name");
  EdUserName = MakeEdit(67, Label2);
  Label3 = MakeLabel(96, "&Password");
  EdPassword = MakeEdit(93, Label3);
  EdPassword->SetPasswordChar('*');
  Label4 = MakeLabel(122, "Rol&e");
  EdRole = MakeEdit(119, Label4);
  Button1 = MakeButton(140, "&OK", mrOk);
  Button1->SetDefault(true);
  Button2 = MakeButton(222, "&Cancel", mrCancel);
  Button2->SetCancel(true);
  SetActiveControl(EdPassword);
}

TLabel* TfrmTRMDBLoginDlg::MakeLabel(Integer top, const AnsiString& caption) {
  auto* label = new TLabel(this);
  label->SetParent(this);
  label->SetBounds(16, top, 90, 13);
  label->SetCaption(caption);
  return label;
}

TEdit* TfrmTRMDBLoginDlg::MakeEdit(Integer top, TLabel* label) {
  auto* edit = new TEdit(this);
  edit->SetParent(this);
  edit->SetBounds(kEditLeft, top, kEditWidth, 21);
  // Ties the label's accelerator to the edit, so Alt+U, for instance, moves to the user name.
  label->SetFocusControl(edit);
  return edit;
}

TButton* TfrmTRMDBLoginDlg::MakeButton(Integer left, const AnsiString& caption,
                                       TModalResult result) {
  auto* button = new TButton(this);
  button->SetParent(this);
  button->SetBounds(left, 157, 75, 25);
  button->SetCaption(caption);
  // A modal result other than mrNone closes the form and becomes ShowModal's return value, so no
  // click handler is needed.
  button->SetModalResult(result);
  return button;
}

AnsiString ShortDBName(const AnsiString& dbName) {
  const Integer length = static_cast<Integer>(dbName.size());
  if (length <= kShownNameLength)
    return dbName;
  // Ten characters, three dots and the last 33 make 46, whatever the full length; a 60-character
  // name loses the 17 in the middle.
  return dbName.substr(0, kNameHeadLength) + "..." + dbName.substr(length - kNameTailLength);
}

bool ShowTRMLoginDialog(const AnsiString& dbName, AnsiString& userName, AnsiString& password,
                        AnsiString& role) {
  // The form has no owner, so the unique_ptr frees it on both return paths, along with the
  // controls it owns.
  std::unique_ptr<TfrmTRMDBLoginDlg> dialog(TCustomForm::Create<TfrmTRMDBLoginDlg>(nullptr));
  dialog->lbDBName->SetCaption(ShortDBName(dbName));
  dialog->EdUserName->SetText(userName);
  dialog->EdRole->SetText(role);
  // Any result but OK leaves the caller's three strings untouched. The password passed in is not
  // shown; the edit starts blank.
  if (dialog->ShowModal() != mrOk)
    return false;
  userName = dialog->EdUserName->Text();
  role = dialog->EdRole->Text();
  password = dialog->EdPassword->Text();
  return true;
}
