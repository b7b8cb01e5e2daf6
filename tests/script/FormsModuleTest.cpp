// Forms built by scripts: controls created with an owner and a parent, their
// published properties, script procedures handling the user's clicks, keys
// and the closing of a form, a modal form ended by its modal result, and the
// user-interface constants.
#include "platform/ui/Buttons.h"
#include "platform/ui/Edits.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ListBoxes.h"
#include "platform/ui/Messages.h"
#include "platform/ui/StdCtrls.h"
#include "script/ScriptMessages.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/UserInput.h"
#include "tests/script/HostModulesSupport.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/XInput.h"
#include "tests/support/XWindows.h"

namespace {

using script_test::HostModulesTest;
using script_test::Source;

class FormsModule : public HostModulesTest {
 protected:
  // The host owns what the script creates with Host as owner.
  TComponent Host{nullptr};

  std::unique_ptr<TmvScript> Payment() {
    auto script =
        Compiled("PascalScript",
                 Source({
                     "var f: TForm; b: TButton; e: TEdit; log: String; closes: Integer;",
                     "procedure ButtonClick(Sender: TObject);",
                     "begin",
                     "  e.Text := e.Text + 'Оплачено';",
                     "  log := log + TButton(Sender).Caption + ';'",
                     "end;",
                     "procedure EditKeyPress(Sender: TObject; var Key: Variant);",
                     "begin",
                     "  if Key = 'a' then Key := 'ж';",
                     "  if Key = 'b' then Key := 13",
                     "end;",
                     "procedure EditKeyDown(Sender: TObject; var Key: Word; Shift: Integer);",
                     "begin",
                     "  if Key = VK_DELETE then Key := 0",
                     "end;",
                     "procedure FormCloseQuery(Sender: TObject; var CanClose: Boolean);",
                     "begin",
                     "  closes := closes + 1;",
                     "  CanClose := closes > 1",
                     "end;",
                     "procedure FormClose(Sender: TObject; var Action: TCloseAction);",
                     "begin",
                     "  Action := caFree",
                     "end;",
                     "begin",
                     "  f := TForm.Create(Host);",
                     "  f.Caption := 'Платёж';",
                     "  f.SetBounds(10, 10, 300, 200);",
                     "  f.BorderStyle := bsDialog;",
                     "  f.Position := poScreenCenter;",
                     "  f.Font.Style := fsBold;",
                     "  b := TButton.Create(f);",
                     "  b.Parent := f;",
                     "  b.Caption := 'Оплатить';",
                     "  b.SetBounds(10, 10, 100, 25);",
                     "  b.OnClick := 'ButtonClick';",
                     "  e := TEdit.Create(f);",
                     "  e.Parent := f;",
                     "  e.SetBounds(10, 50, 200, 21);",
                     "  e.OnKeyPress := 'EditKeyPress';",
                     "  e.OnKeyDown := 'EditKeyDown';",
                     "  f.OnCloseQuery := 'FormCloseQuery';",
                     "  f.OnClose := 'FormClose';",
                     "  f.Show",
                     "end.",
                 }),
                 [this](TmvScript& s) { s.DeclareObject("Host", &Host); });
    script->Execute();
    return script;
  }

  template <class T>
  T* Object(TmvScript& script, const char* name) {
    return dynamic_cast<T*>(mvVariantToObject(ValueOf(script, name)));
  }
};

TEST_F(FormsModule, AScriptBuildsAFormAndHandlesItsEvents) {
  auto script = Payment();
  auto* form = Object<TForm>(*script, "f");
  auto* button = Object<TButton>(*script, "b");
  auto* edit = Object<TEdit>(*script, "e");
  ASSERT_TRUE(form && button && edit);
  EXPECT_EQ(form->Owner(), &Host);
  EXPECT_EQ(button->Parent(), form);
  EXPECT_EQ(form->Caption(), "Платёж"_a);
  EXPECT_EQ(edit->Top(), 50);
  EXPECT_EQ(form->BorderStyle(), bsDialog);
  EXPECT_EQ(form->Position(), poScreenCenter);
  EXPECT_EQ(button->Font()->Style(), TFontStyles{fsBold});
  EXPECT_TRUE(form->Visible());

  UserClick(button);
  EXPECT_EQ(edit->Text(), "Оплачено"_a);
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "log"), "Оплатить;"_a));

  // Typed keys: 'a' arrives as 'ж', 'b' as the first character of "13",
  // a Cyrillic letter as it is, and Delete is stopped by the handler.
  UserClick(edit);
  ASSERT_EQ(GetFocus(), edit->Handle());
  edit->SelectAll();
  UserType("abя"_a);
  EXPECT_EQ(edit->Text(), "ж1я"_a);
  UserKey(Qt::Key_Home);
  UserKey(Qt::Key_Delete);
  EXPECT_EQ(edit->Text(), "ж1я"_a);

  // The user closes the window twice: the first close is refused, the
  // second frees the form.
  SystemWindowOf(form->Handle())->close();
  Application->ProcessMessages();
  EXPECT_TRUE(form->Visible());
  EXPECT_EQ(Host.ComponentCount(), 1);
  SystemWindowOf(form->Handle())->close();
  Application->ProcessMessages();
  EXPECT_EQ(Host.ComponentCount(), 0);
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "closes"), 2));
}

// A name that is no procedure of the script is refused and leaves the
// handler in place.
TEST_F(FormsModule, AnUnknownHandlerLeavesTheEventAsItWas) {
  auto script = Payment();
  // The compiled statement joins the main block: the run builds a second
  // form over the first and then names the unknown handler for its button.
  script->Lines()->SetText(Source({"begin", "  b.OnClick := 'НетТакой'", "end."}));
  ASSERT_TRUE(script->Compile()) << script->LastError;
  EXPECT_THROW(script->Execute(), Exception);
  EXPECT_EQ(script->LastError, SEventError);
  auto* button = Object<TButton>(*script, "b");
  ASSERT_NE(button, nullptr);
  UserClick(button);
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "log"), "Оплатить;"_a));
}

TEST_F(FormsModule, AModalFormEndsWithTheResultItsHandlerSets) {
  auto script = Run("PascalScript", Source({
                                        "var g: TForm; r: Integer; exe: String;",
                                        "procedure GShow(Sender: TObject);",
                                        "begin",
                                        "  g.ModalResult := mrYes",
                                        "end;",
                                        "begin",
                                        "  g := TForm.Create(nil);",
                                        "  g.OnShow := 'GShow';",
                                        "  r := g.ShowModal;",
                                        "  Application.ProcessMessages;",
                                        "  exe := Application.ExeName;",
                                        "  g.Free",
                                        "end.",
                                    }));
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "r"), mrYes));
  EXPECT_FALSE(VarToStr(ValueOf(*script, "exe")).empty());
}

// The same form in every language: a label and a button whose click handler,
// a script procedure, writes the line of the list that the user picks and
// the list's count into the label.
TEST_F(FormsModule, EveryLanguageBuildsAFormAndHandlesAClick) {
  const std::pair<const char*, AnsiString> programs[] = {
      {"PascalScript",
       Source({"var f: TForm; b: TButton; t: TLabel; l: TListBox;",
               "procedure Pressed(Sender: TObject);", "begin",
               "  t.Caption := l.Items[l.ItemIndex] + ':' + IntToStr(l.Items.Count)", "end;",
               "begin", "  f := TForm.Create(Host);", "  b := TButton.Create(f); b.Parent := f;",
               "  t := TLabel.Create(f); t.Parent := f;",
               "  l := TListBox.Create(f); l.Parent := f;",
               "  l.Items.Text := 'Доходы' + #13#10 + 'Расходы';", "  l.ItemIndex := 1;",
               "  b.OnClick := 'Pressed'", "end."})},
      {"C++Script",
       Source({"TForm f; TButton b; TLabel t; TListBox l;", "void Pressed(TObject Sender) {",
               "  t.Caption = l.Items[l.ItemIndex] + \":\" + IntToStr(l.Items.Count);", "}", "{",
               "  f = new TForm(Host);", "  b = new TButton(f); b.Parent = f;",
               "  t = new TLabel(f); t.Parent = f;", "  l = new TListBox(f); l.Parent = f;",
               "  l.Items.Add(\"Доходы\"); l.Items.Add(\"Расходы\");", "  l.ItemIndex = 1;",
               "  b.OnClick = \"Pressed\";", "}"})},
      {"BasicScript",
       Source({"sub Pressed(Sender)",
               "  t.Caption = l.Items.Strings(l.ItemIndex) & \":\" & l.Items.Count", "end sub",
               "f = TForm.Create(Host)", "b = TButton.Create(f)", "b.Parent = f",
               "t = TLabel.Create(f)", "t.Parent = f", "l = TListBox.Create(f)", "l.Parent = f",
               "l.Items.Add(\"Доходы\")", "l.Items.Add(\"Расходы\")", "l.ItemIndex = 1",
               "b.OnClick = \"Pressed\""})},
      {"JScript", Source({"function Pressed(Sender) {",
                          "  t.Caption = l.Items[l.ItemIndex] + \":\" + IntToStr(l.Items.Count);",
                          "}", "f = new TForm(Host);", "b = new TButton(f); b.Parent = f;",
                          "t = new TLabel(f); t.Parent = f;", "l = new TListBox(f); l.Parent = f;",
                          "l.Items.Add(\"Доходы\"); l.Items.Add(\"Расходы\");", "l.ItemIndex = 1;",
                          "b.OnClick = \"Pressed\";"})},
  };
  for (const auto& [language, text] : programs) {
    auto script =
        Compiled(language, text, [this](TmvScript& s) { s.DeclareObject("Host", &Host); });
    script->Execute();
    auto* form = Object<TForm>(*script, "f");
    auto* button = Object<TButton>(*script, "b");
    auto* label = Object<TLabel>(*script, "t");
    auto* list = Object<TListBox>(*script, "l");
    ASSERT_TRUE(form && button && label && list) << language;
    form->SetBounds(10, 10, 300, 200);
    button->SetBounds(10, 10, 100, 25);
    list->SetBounds(10, 50, 150, 60);
    label->SetBounds(10, 120, 150, 20);
    form->Show();
    UserClick(list, 10, list->ItemHeight() / 2);  // the first line, Доходы
    UserClick(button);
    EXPECT_EQ(label->Caption(), "Доходы:2"_a) << language;
    delete Object<TForm>(*script, "f");
  }
}

TEST_F(FormsModule, ConstantsCarryTheHostValues) {
  const std::pair<const char*, Integer> constants[] = {
      {"mrYesToAll", 10}, {"crSize", -22},       {"crSizeAll", -22}, {"crHandPoint", -21},
      {"bsDialog", 3},    {"VK_NUMPAD9", 105},   {"VK_F12", 123},    {"VK_SCROLL", 145},
      {"taCenter", 2},    {"mbLeft", 0},         {"ssShift", 1},     {"ssDouble", 64},
      {"caFree", 2},      {"poScreenCenter", 4}, {"biHelp", 8},      {"alClient", 5},
  };
  ExpectConstants(constants);
}

}  // namespace

namespace {

// Handlers that fail, met by the user's clicks and keys: the failure reaches
// the application's error handling and the form goes on working.
TEST_F(FormsModule, AFailingHandlerReachesTheApplicationAndTheFormGoesOn) {
  std::vector<std::string> errors;
  Application->OnException = [&errors](TObject*, Exception* e) {
    errors.push_back(AnsiToUtf8(e->Message()));
  };
  struct Restore {
    ~Restore() { Application->OnException = nullptr; }
  } restore;
  auto script =
      Compiled("PascalScript",
               Source({
                   "var f: TForm; b: TButton; e: TEdit; clicks: Integer;",
                   "procedure Pay(Sender: TObject);",
                   "begin",
                   "  clicks := clicks + 1;",
                   "  if e.Text = '' then RaiseException('Сумма не указана');",
                   "end;",
                   "procedure KeyPressed(Sender: TObject);",
                   "begin",
                   "end;",
                   "begin",
                   "  f := TForm.Create(Host); f.SetBounds(10, 10, 300, 200);",
                   "  b := TButton.Create(f); b.Parent := f; b.SetBounds(10, 10, 100, 25);",
                   "  e := TEdit.Create(f); e.Parent := f; e.SetBounds(10, 50, 200, 21);",
                   "  b.OnClick := 'Pay';",
                   "  e.OnKeyPress := 'KeyPressed';",
                   "  f.Show",
                   "end.",
               }),
               [this](TmvScript& s) { s.DeclareObject("Host", &Host); });
  script->Execute();
  auto* pay = Object<TButton>(*script, "b");
  auto* edit = Object<TEdit>(*script, "e");
  ASSERT_TRUE(pay && edit);

  UserClick(pay);
  UserClick(pay);
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "clicks"), 2)) << "the second click after a failure";
  EXPECT_EQ(errors, (std::vector<std::string>{"Сумма не указана", "Сумма не указана"}));

  errors.clear();

  // A key handler without the Key parameter: the key's read-back fails
  // after the procedure ran, and the edit takes no key.
  UserClick(edit);
  UserType("5"_a);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "List index out of bounds (1)");
  EXPECT_EQ(edit->Text(), ""_a);
  UserClick(pay);
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "clicks"), 3));
}

// A script's modal dialog answered by the user, twice: Esc the first time
// (the Cancel button), a sum typed in Cyrillic and a click on OK the second
// time. The script reads what was typed after each answer.
TEST_F(FormsModule, AScriptsModalDialogTakesTheUsersAnswerEachTime) {
  auto script =
      Compiled("PascalScript",
               Source({
                   "var f: TForm; ok, cancel: TButton; e: TEdit; first, second: Integer;",
                   "  typed: String;",
                   "function Ask: Integer;",
                   "begin",
                   "  f := TForm.Create(nil); f.Caption := 'Сумма'; f.SetBounds(10, 10, 300, 150);",
                   "  e := TEdit.Create(f); e.Parent := f; e.SetBounds(10, 10, 200, 21);",
                   "  ok := TButton.Create(f); ok.Parent := f; ok.Caption := 'ОК';",
                   "  ok.SetBounds(10, 60, 80, 25); ok.ModalResult := mrOk; ok.Default := True;",
                   "  cancel := TButton.Create(f); cancel.Parent := f; cancel.Caption := 'Отмена';",
                   "  cancel.SetBounds(100, 60, 80, 25); cancel.ModalResult := mrCancel;",
                   "  cancel.Cancel := True;",
                   "  Result := f.ShowModal;",
                   "  typed := e.Text;",
                   "  f.Free",
                   "end;",
                   "begin",
                   "  first := Ask;",
                   "  second := Ask",
                   "end.",
               }));
  Integer shown = 0;
  ModalWatcher<TForm> user([&](TForm* form) {
    ++shown;
    auto* edit = dynamic_cast<TEdit*>(mvVariantToObject(ValueOf(*script, "e")));
    auto* ok = dynamic_cast<TButton*>(mvVariantToObject(ValueOf(*script, "ok")));
    ASSERT_TRUE(edit && ok);
    if (shown == 1) {
      UserType("забыто"_a);
      UserKey(Qt::Key_Escape);
      return;
    }
    UserClick(edit);
    UserType("1 234,50 руб."_a);
    UserClick(ok);
    EXPECT_EQ(form->ModalResult(), mrOk);
  });
  script->Execute();
  EXPECT_EQ(user.Count(), 2);
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "first"), mrCancel)) << "Esc";
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "second"), mrOk)) << "OK clicked";
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "typed"), "1 234,50 руб."_a));
}

// The user resizes a script's form by its frame whose OnResize handler sets
// the size itself: the handler runs for the user's sizes, never again for
// the size it set itself.
TEST_F(FormsModule, AHandlerIsNotRunAgainByTheEventItRaisesItself) {
  if (!XInputActive())
    GTEST_SKIP() << "needs the X server with its window manager";
  auto script = Compiled("PascalScript",
                         Source({
                             "var f: TForm; resizes, echoes: Integer;",
                             "procedure Sized(Sender: TObject);",
                             "begin",
                             "  resizes := resizes + 1;",
                             "  if (f.Width = 400) and (f.Height = 300) then echoes := echoes + 1;",
                             "  f.SetBounds(f.Left, f.Top, 400, 300)",
                             "end;",
                             "begin",
                             "  f := TForm.Create(Host); f.SetBounds(10, 10, 300, 200);",
                             "  f.Show;",
                             "  f.OnResize := 'Sized'",
                             "end.",
                         }),
                         [this](TmvScript& s) { s.DeclareObject("Host", &Host); });
  script->Execute();
  auto* form = Object<TForm>(*script, "f");
  ASSERT_NE(form, nullptr);
  QWindow* window = SystemWindowOf(form->Handle());
  ASSERT_TRUE(XInputWindowShown(window));
  // The handler's size, the window's client area within its frame.
  const QSize handlers = window->size() + QSize(100, 100);
  EXPECT_TRUE(XSizeByFrameCorner(window, QSize(50, 50), handlers));
  XInputSettle();
  EXPECT_GE(Integer(ValueOf(*script, "resizes")), 1);
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "echoes"), 0)) << "the handler ran for its own size";
  EXPECT_EQ(form->Width(), 400);
}

}  // namespace

// A host that builds its form anew declares each new form to the same
// script: a script reaches the components of the form it was given, never
// those of a form declared before, and a form the script creates itself
// has no component that another form owns.
TEST_F(FormsModule, EachDeclaredFormIsReachedThroughItsOwnComponents) {
  int host = 0;
  TmvScript script;
  script.AddRTTI();
  std::unique_ptr<TForm> previous;
  for (const char* caption : {"Первый", "Второй"}) {
    auto form = std::make_unique<TForm>(nullptr);
    form->SetName("PayForm");
    auto* button = new TButton(form.get());
    button->SetName("PayButton");
    script.ClearItems(&host);
    script.ItemOwner = &host;
    script.DeclareForm(form.get());
    script.Lines()->SetText(Utf8ToAnsi("begin\r\n  PayForm.PayButton.Caption := '" +
                                       std::string(caption) + "'\r\nend."));
    ASSERT_TRUE(script.Compile()) << script.LastError;
    script.ItemOwner = nullptr;
    script.Execute();
    EXPECT_EQ(AnsiToUtf8(button->Caption()), caption);
    if (previous)
      EXPECT_EQ(AnsiToUtf8(dynamic_cast<TButton*>(previous->Components(0))->Caption()), "Первый");
    previous = std::move(form);
  }
  previous.reset();

  script.ClearItems(&host);
  script.Lines()->SetText(
      Source({"var f: TForm;", "begin", "  f := TForm.Create(nil);", "  try",
              "    f.PayButton.Caption := 'x'", "  finally", "    f.Free", "  end", "end."}));
  ASSERT_TRUE(script.Compile()) << script.LastError;
  EXPECT_THROW(script.Execute(), Exception);
}
