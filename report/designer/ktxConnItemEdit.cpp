/*
 * Lays out the dialog for a single connection and stores nothing itself. The caller sets Report
 * and fills the fields after construction, shows the dialog, and reads the name, string and
 * checked kind back when the result is mrOk.
 */
#include "report/designer/ktxConnItemEdit.h"

#include "report/engine/ktxReport.h"
#include "report/engine/ktxRes.h"

TktxConnectionItemEdit::TktxConnectionItemEdit(TComponent* owner) : TForm(owner) {
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(poScreenCenter);
  SetBounds(Left(), Top(), 445, 225);
  SetCaption("Edit connection");
  CreateControls();
}

void TktxConnectionItemEdit::CreateControls() {
  auto label = [this](const AnsiString& caption, Integer top) {
    auto* l = new TLabel(this);
    l->SetParent(this);
    l->SetBounds(8, top, 120, 13);
    l->SetCaption(caption);
    return l;
  };
  auto edit = [this](Integer top, Integer width) {
    auto* e = new TEdit(this);
    e->SetParent(this);
    e->SetBounds(8, top, width, 21);
    return e;
  };
  NameL = label("Connection name ", 8);
  NameE = edit(24, 421);
  ConnL = label("Connection string", 52);
  ConnE = edit(68, 393);
  ConnB = new TButton(this);
  // The edit ends at 8 + 393 = 401 and the button covers 405 to 429, level with the right edge of
  // the name edit at 8 + 421.
  ConnB->SetParent(this);
  ConnB->SetBounds(405, 68, 24, 21);
  ConnB->SetCaption("...");
  ConnB->OnClick = [this](TObject* sender) { ConnBClick(sender); };

  TypeGB = new TGroupBox(this);
  TypeGB->SetParent(this);
  TypeGB->SetBounds(8, 96, 421, 56);
  TypeGB->SetCaption("Connection type");
  auto radio = [this](const AnsiString& caption, const AnsiString& hint, Integer left) {
    auto* r = new TRadioButton(this);
    // Sharing the group box as parent makes the two choices exclude each other, and their
    // positions count from its corner.
    r->SetParent(TypeGB);
    r->SetBounds(left, 24, 180, 17);
    r->SetCaption(caption);
    r->SetHint(hint);
    r->SetShowHint(true);
    return r;
  };
  SystemRB = radio("System connection", "Should be used for Ketrel Server, Scheduler, etc", 12);
  UserRB = radio("User connection", "Generic applications", 220);
  // One kind is checked from the start, so the caller finds a choice even if the user makes none.
  SystemRB->SetChecked(true);

  OkB = new TButton(this);
  OkB->SetParent(this);
  OkB->SetBounds(272, 162, 75, 25);
  OkB->SetCaption(GetResourceString(1));
  OkB->SetModalResult(mrOk);
  CancelB = new TButton(this);
  CancelB->SetParent(this);
  CancelB->SetBounds(354, 162, 75, 25);
  CancelB->SetCaption(GetResourceString(2));
  CancelB->SetModalResult(mrCancel);
  CancelB->SetCancel(true);
}

void TktxConnectionItemEdit::ConnBClick(TObject*) {
  // The builder is optional. It gets the text as typed so far, and its answer replaces that text.
  if (Report && Report->OnBuildConnectionString)
    ConnE->SetText(Report->OnBuildConnectionString(ConnE->Text()));
}
