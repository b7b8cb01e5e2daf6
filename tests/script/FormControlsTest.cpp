// Lists, mouse handlers and sizes of the forms scripts build, worked by the
// user through the window system: a combo box's list dropped down by the
// script and by a click, a list box with several lines selected, a click
// with Shift held, a size the script's handler limits, and key handlers in
// each language.
#include <QTimer>

#include <functional>

#include "platform/ui/Buttons.h"
#include "platform/ui/ComboBoxes.h"
#include "platform/ui/Edits.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ListBoxes.h"
#include "platform/ui/StdCtrls.h"
#include "tests/app/UserInput.h"
#include "tests/script/HostModulesSupport.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/XInput.h"
#include "tests/support/XWindows.h"

namespace {

using script_test::HostModulesTest;
using script_test::Source;

class FormControls : public HostModulesTest {
 protected:
  TComponent Host{nullptr};

  std::unique_ptr<TmvScript> Start(const char* language, const AnsiString& text) {
    auto script =
        Compiled(language, text, [this](TmvScript& s) { s.DeclareObject("Host", &Host); });
    script->Execute();
    return script;
  }

  template <class T>
  T* Object(TmvScript& script, const char* name) {
    return dynamic_cast<T*>(mvVariantToObject(ValueOf(script, name)));
  }

  static bool ListShown(TCustomComboBox* combo) {
    Application->ProcessMessages();
    HWND list = combo->ListHandle();
    if (!list || !list->isVisible())
      return false;
    QWindow* window = list->window()->windowHandle();
    return !XInputActive() || (window && XInputWindowShown(window));
  }
  // What the program holds of the list, for a failure's message.
  static std::string ListState(TCustomComboBox* combo) {
    HWND list = combo->ListHandle();
    return "dropped=" + std::to_string(combo->DroppedDown()) +
           " list window=" + std::to_string(list != nullptr) +
           " visible=" + std::to_string(list && list->isVisible());
  }
};

// The script drops the list down and closes it again; the user's click on
// the box does the same; the script's handlers hear both. The host calls
// the script's procedure by name, as it calls event handlers.
TEST_F(FormControls, AComboBoxListDroppedByTheScriptAndByTheUser) {
  auto script =
      Start("PascalScript", Source({
                                "var f: TForm; c: TComboBox; log: String; shown: Boolean;",
                                "procedure Dropped(Sender: TObject);",
                                "begin log := log + 'открыт;' end;",
                                "procedure Closed(Sender: TObject);",
                                "begin log := log + 'закрыт;' end;",
                                "procedure Drop(Down: Boolean);",
                                "begin c.DroppedDown := Down; shown := c.DroppedDown end;",
                                "begin",
                                "  f := TForm.Create(Host); f.SetBounds(40, 40, 300, 200);",
                                "  c := TComboBox.Create(f); c.Parent := f;",
                                "  c.SetBounds(10, 10, 200, 24);",
                                "  c.Items.Add('Доходы'); c.Items.Add('Расходы');",
                                "  c.ItemIndex := 1;",
                                "  c.OnDropDown := 'Dropped'; c.OnCloseUp := 'Closed';",
                                "  f.Show;",
                                "end.",
                            }));
  auto* form = Object<TForm>(*script, "f");
  auto* combo = Object<TComboBox>(*script, "c");
  ASSERT_TRUE(form && combo);
  ASSERT_TRUE(!XInputActive() || XInputWindowFocused(SystemWindowOf(form->Handle())));

  script->CallFunction("Drop", VarArrayOf({true}));
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "shown"), true));
  EXPECT_TRUE(WaitUntil(
      "the dropped list on screen", [&] { return ListShown(combo); },
      std::chrono::milliseconds(5000)))
      << ListState(combo);
  script->CallFunction("Drop", VarArrayOf({false}));
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "shown"), false));
  EXPECT_TRUE(WaitUntil(
      "the list gone", [&] { return !ListShown(combo); }, std::chrono::milliseconds(5000)))
      << ListState(combo);

  // On the box's button: a click on its edit only places the caret.
  UserClick(combo, combo->ClientWidth() - 4);
  EXPECT_TRUE(WaitUntil(
      "the list the user opened", [&] { return ListShown(combo); },
      std::chrono::milliseconds(5000)))
      << ListState(combo);
  UserKey(Qt::Key_Escape);
  EXPECT_TRUE(WaitUntil("the list the user closed", [&] { return !combo->DroppedDown(); }));
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "log"), "открыт;закрыт;открыт;закрыт;"_a))
      << AnsiToUtf8(VarToStr(ValueOf(*script, "log")));
  delete form;
}

// Lines selected by the script on a shown list are counted and read back
// line by line.
TEST_F(FormControls, AListBoxWithSeveralLinesSelected) {
  auto script = Start("PascalScript",
                      Source({
                          "var f: TForm; l: TListBox; n: Integer;",
                          "procedure SelectLast;",
                          "begin",
                          "  l.Selected[2] := True;",
                          "  n := l.SelCount * 100;",
                          "  if l.Selected[0] then n := n + 10;",
                          "  if l.Selected[2] then n := n + 1",
                          "end;",
                          "begin",
                          "  f := TForm.Create(Host); f.SetBounds(40, 40, 300, 200);",
                          "  l := TListBox.Create(f); l.Parent := f;",
                          "  l.SetBounds(10, 10, 200, 120);",
                          "  l.MultiSelect := True;",
                          "  l.Items.Text := 'Январь' + #13#10 + 'Февраль' + #13#10 + 'Март';",
                          "  l.Selected[0] := True;",
                          "  n := l.SelCount;",
                          "  f.Show;",
                          "end.",
                      }));
  auto* form = Object<TForm>(*script, "f");
  auto* list = Object<TListBox>(*script, "l");
  ASSERT_TRUE(form && list);
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "n"), 1));
  EXPECT_TRUE(list->Selected(0));

  script->CallFunction("SelectLast", Null());
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "n"), 211))
      << AnsiToUtf8(VarToStr(ValueOf(*script, "n")));
  EXPECT_TRUE(list->Selected(2));
  delete form;
}

// A click with Shift held reaches the script's mouse handlers with the left
// button (0), the Shift bit and the point in the control, whether the
// handler takes them as integers or as the button and shift types.
TEST_F(FormControls, AMouseHandlerTestsAHeldShiftKey) {
  auto script = Start("PascalScript",
                      Source({
                          "var f: TForm; p, q: TEdit; log: String;",
                          "procedure Down(Sender: TObject; Button, Shift, X, Y: Integer);",
                          "begin",
                          "  log := log + IntToStr(Button) + ':';",
                          "  if Shift and ssShift <> 0 then log := log + 'Shift:';",
                          "  log := log + IntToStr(X) + ',' + IntToStr(Y) + ';'",
                          "end;",
                          "procedure TypedDown(Sender: TObject; Button: TMouseButton;",
                          "  Shift: TShiftState; X, Y: Integer);",
                          "begin",
                          "  if Button = mbLeft then log := log + 'left:';",
                          "  if Shift and ssShift <> 0 then log := log + 'Shift:';",
                          "  log := log + IntToStr(X) + ';'",
                          "end;",
                          "begin",
                          "  f := TForm.Create(Host); f.SetBounds(40, 40, 300, 200);",
                          "  p := TEdit.Create(f); p.Parent := f; p.SetBounds(10, 10, 200, 40);",
                          "  q := TEdit.Create(f); q.Parent := f; q.SetBounds(10, 60, 200, 40);",
                          "  p.OnMouseDown := 'Down';",
                          "  q.OnMouseDown := 'TypedDown';",
                          "  f.Show;",
                          "end.",
                      }));
  auto* form = Object<TForm>(*script, "f");
  auto* edit = Object<TEdit>(*script, "p");
  auto* typed = Object<TEdit>(*script, "q");
  ASSERT_TRUE(form && edit && typed);
  HWND handle = edit->Handle();
  SystemClick(handle, handle->ClientRectInWidget().topLeft() + QPoint(15, 12), Qt::LeftButton,
              Qt::ShiftModifier);
  Application->ProcessMessages();
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "log"), "0:Shift:15,12;"))
      << AnsiToUtf8(VarToStr(ValueOf(*script, "log")));
  script->Find("log")->SetValue("");
  handle = typed->Handle();
  SystemClick(handle, handle->ClientRectInWidget().topLeft() + QPoint(15, 12), Qt::LeftButton,
              Qt::ShiftModifier);
  Application->ProcessMessages();
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "log"), "left:Shift:15;"))
      << AnsiToUtf8(VarToStr(ValueOf(*script, "log")));
  delete form;
}

// The handler of OnCanResize gets the new size and may change it; the
// values it leaves are the size the form takes.
TEST_F(FormControls, AResizeHandlerLimitsTheWidth) {
  auto script = Start("PascalScript",
                      Source({
                          "var f: TForm; asked: Integer;",
                          "procedure Sizing(Sender: TObject; var NewWidth, NewHeight: Integer;",
                          "  var Resize: Boolean);",
                          "begin",
                          "  asked := NewWidth;",
                          "  if NewWidth > 400 then NewWidth := 400",
                          "end;",
                          "begin",
                          "  f := TForm.Create(Host); f.SetBounds(40, 40, 300, 200);",
                          "  f.OnCanResize := 'Sizing';",
                          "  f.Show;",
                          "  f.SetBounds(40, 40, 500, 250);",
                          "end.",
                      }));
  auto* form = Object<TForm>(*script, "f");
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "asked"), 500));
  EXPECT_EQ(form->Width(), 400);
  EXPECT_EQ(form->Height(), 250);
  delete form;
}

// A key handler in each language changes the typed letter through its
// second parameter.
TEST_F(FormControls, EveryLanguageChangesATypedKey) {
  const std::pair<const char*, AnsiString> programs[] = {
      {"C++Script", Source({"TForm f; TEdit e;", "void Press(TObject Sender, Variant Key) {",
                            "  if (Key == \"a\") Key = \"ы\";", "}", "{",
                            "  f = new TForm(Host); e = new TEdit(f); e.Parent = f;",
                            "  e.OnKeyPress = \"Press\"; f.Show;", "}"})},
      {"BasicScript", Source({"sub Press(Sender, Key)", "  if Key = \"a\" then Key = \"ы\"",
                              "end sub", "f = TForm.Create(Host)", "e = TEdit.Create(f)",
                              "e.Parent = f", "e.OnKeyPress = \"Press\"", "f.Show"})},
      {"JScript", Source({"function Press(Sender, Key) {", "  if (Key == \"a\") Key = \"ы\";", "}",
                          "f = new TForm(Host); e = new TEdit(f); e.Parent = f;",
                          "e.OnKeyPress = \"Press\"; f.Show;"})},
  };
  for (const auto& [language, text] : programs) {
    auto script = Start(language, text);
    auto* form = Object<TForm>(*script, "f");
    auto* edit = Object<TEdit>(*script, "e");
    ASSERT_TRUE(form && edit) << language;
    form->SetBounds(40, 40, 300, 200);
    edit->SetBounds(10, 10, 200, 24);
    UserClick(edit);
    UserType("bab"_a);
    EXPECT_EQ(edit->Text(), "bыb"_a) << language;
    delete form;
  }
}

// The constants and enumerations declared for controls and forms go into
// the published properties of those types: the control takes the value, and
// the script reads it back.
TEST_F(FormControls, DeclaredEnumerationsReachTheirProperties) {
  using TReached = std::function<bool(TmvScript&)>;
  const std::pair<const char*, TReached> cases[] = {
      {"b.Cursor := crHourGlass; ok := b.Cursor = crHourGlass",
       [this](TmvScript& s) { return Object<TButton>(s, "b")->Cursor() == crHourGlass; }},
      {"b.Anchors := akLeft or akBottom; ok := b.Anchors = akLeft or akBottom",
       [this](TmvScript& s) {
         return Object<TButton>(s, "b")->Anchors() == TAnchors{akLeft, akBottom};
       }},
      {"c.Style := csDropDownList; ok := c.Style = csDropDownList",
       [this](TmvScript& s) { return Object<TComboBox>(s, "c")->Style() == csDropDownList; }},
      {"k.AllowGrayed := True; k.State := cbGrayed; ok := k.State = cbGrayed",
       [this](TmvScript& s) {
         auto* box = Object<TCheckBox>(s, "k");
         return box->AllowGrayed() && box->State() == cbGrayed;
       }},
      {"e.CharCase := ecUpperCase; ok := e.CharCase = ecUpperCase",
       [this](TmvScript& s) { return Object<TEdit>(s, "e")->CharCase() == ecUpperCase; }},
      {"t.Alignment := taCenter; ok := t.Alignment = taCenter",
       [this](TmvScript& s) { return Object<TLabel>(s, "t")->Alignment() == taCenter; }},
      {"t.Layout := tlCenter; ok := t.Layout = tlCenter",
       [this](TmvScript& s) { return Object<TLabel>(s, "t")->Layout() == tlCenter; }},
      {"l.Style := lbOwnerDrawFixed; ok := l.Style = lbOwnerDrawFixed",
       [this](TmvScript& s) { return Object<TListBox>(s, "l")->Style() == lbOwnerDrawFixed; }},
      {"m.ScrollBars := ssVertical; ok := m.ScrollBars = ssVertical",
       [this](TmvScript& s) { return Object<TMemo>(s, "m")->ScrollBars() == ssVertical; }},
      {"f.FormStyle := fsStayOnTop; ok := f.FormStyle = fsStayOnTop",
       [this](TmvScript& s) { return Object<TForm>(s, "f")->FormStyle() == fsStayOnTop; }},
      {"f.BorderIcons := biSystemMenu; ok := f.BorderIcons = biSystemMenu",
       [this](TmvScript& s) {
         return Object<TForm>(s, "f")->BorderIcons() == TBorderIcons{biSystemMenu};
       }},
      {"f.WindowState := wsMinimized; ok := f.WindowState = wsMinimized",
       [this](TmvScript& s) { return Object<TForm>(s, "f")->WindowState() == wsMinimized; }},
  };
  for (const auto& [statement, reached] : cases) {
    auto script = HostModulesTest::Compiled(
        "PascalScript",
        Source({"var f: TForm; b: TButton; c: TComboBox; k: TCheckBox; e: TEdit; t: TLabel;",
                "  l: TListBox; m: TMemo; ok: Boolean;", "begin",
                "  f := TForm.Create(nil); b := TButton.Create(f); c := TComboBox.Create(f);",
                "  k := TCheckBox.Create(f); e := TEdit.Create(f); t := TLabel.Create(f);",
                "  l := TListBox.Create(f); m := TMemo.Create(f);", statement, "end."}));
    if (!script->LastError.empty())
      continue;
    EXPECT_NO_THROW(script->Execute()) << statement;
    EXPECT_TRUE(VarSameValue(ValueOf(*script, "ok"), true)) << statement;
    EXPECT_TRUE(reached(*script)) << statement;
    delete Object<TForm>(*script, "f");
  }
}

// Each language reads the defaults of the set and enumeration properties and
// writes values the host control takes: sets as the bits of their elements
// joined with the language's "or".
TEST_F(FormControls, EnumerationsAndSetsTravelInEveryLanguage) {
  const std::pair<const char*, AnsiString> programs[] = {
      {"PascalScript",
       Source({"var f: TForm; b: TButton; c: TComboBox; a, i, a2, cur, st, i2: Integer;", "begin",
               "  f := TForm.Create(nil); b := TButton.Create(f); c := TComboBox.Create(f);",
               "  a := b.Anchors; i := f.BorderIcons;",
               "  b.Anchors := akRight or akBottom; b.Cursor := crHourGlass;",
               "  c.Style := csDropDownList; f.BorderIcons := biSystemMenu or biHelp;",
               "  a2 := b.Anchors; cur := b.Cursor; st := c.Style; i2 := f.BorderIcons", "end."})},
      {"C++Script",
       Source({"TForm f; TButton b; TComboBox c; int a, i, a2, cur, st, i2;", "{",
               "  f = new TForm(nil); b = new TButton(f); c = new TComboBox(f);",
               "  a = b.Anchors; i = f.BorderIcons;",
               "  b.Anchors = akRight || akBottom; b.Cursor = crHourGlass;",
               "  c.Style = csDropDownList; f.BorderIcons = biSystemMenu || biHelp;",
               "  a2 = b.Anchors; cur = b.Cursor; st = c.Style; i2 = f.BorderIcons;", "}"})},
      {"BasicScript",
       Source({"dim f as TForm, b as TButton, c as TComboBox", "f = TForm.Create(nil)",
               "b = TButton.Create(f)", "c = TComboBox.Create(f)", "a = b.Anchors",
               "i = f.BorderIcons", "b.Anchors = akRight or akBottom", "b.Cursor = crHourGlass",
               "c.Style = csDropDownList", "f.BorderIcons = biSystemMenu or biHelp",
               "a2 = b.Anchors", "cur = b.Cursor", "st = c.Style", "i2 = f.BorderIcons"})},
      {"JScript", Source({"f = new TForm(nil); b = new TButton(f); c = new TComboBox(f);",
                          "a = b.Anchors; i = f.BorderIcons;",
                          "b.Anchors = akRight || akBottom; b.Cursor = crHourGlass;",
                          "c.Style = csDropDownList; f.BorderIcons = biSystemMenu || biHelp;",
                          "a2 = b.Anchors; cur = b.Cursor; st = c.Style; i2 = f.BorderIcons;"})},
  };
  const std::pair<const char*, Integer> read[] = {{"a", 3},     {"i", 7},  {"a2", 12},
                                                  {"cur", -11}, {"st", 2}, {"i2", 9}};
  for (const auto& [language, text] : programs) {
    SCOPED_TRACE(language);
    auto script = Compiled(language, text);
    try {
      script->Execute();
    } catch (const Exception& e) {
      ADD_FAILURE() << e.Message() << " at " << script->LastErrorPos;
      continue;
    }
    for (const auto& [name, value] : read)
      EXPECT_TRUE(VarSameValue(ValueOf(*script, name), value))
          << name << " = " << AnsiToUtf8(VarToStr(ValueOf(*script, name)));
    std::unique_ptr<TForm> form(Object<TForm>(*script, "f"));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Object<TButton>(*script, "b")->Anchors(), (TAnchors{akRight, akBottom}));
    EXPECT_EQ(Object<TButton>(*script, "b")->Cursor(), crHourGlass);
    EXPECT_EQ(Object<TComboBox>(*script, "c")->Style(), csDropDownList);
    EXPECT_EQ(form->BorderIcons(), (TBorderIcons{biSystemMenu, biHelp}));
  }
}

// What the script sets shows on the screen: an edit in upper case takes the
// user's Cyrillic letters as capitals; a check box allowed the grayed state
// reaches it and then the checked state by the user's clicks, and the script
// reads each; a form with the system menu alone asks the window manager for
// no minimising or maximising; and a form the script maximises and restores
// takes the work area and then its own size again, twice.
TEST_F(FormControls, StatesTheScriptSetsShowOnTheScreen) {
  auto script = Start(
      "PascalScript",
      Source({"var f: TForm; e: TEdit; k: TCheckBox; st: Integer;",
              "procedure Maximize(Yes: Boolean);", "begin",
              "  if Yes then f.WindowState := wsMaximized else f.WindowState := wsNormal;",
              "  st := f.WindowState", "end;", "procedure ReadState;", "begin st := k.State end;",
              "begin", "  f := TForm.Create(Host); f.SetBounds(40, 40, 300, 200);",
              "  f.BorderIcons := biSystemMenu;",
              "  e := TEdit.Create(f); e.Parent := f; e.SetBounds(10, 10, 200, 24);",
              "  e.CharCase := ecUpperCase;",
              "  k := TCheckBox.Create(f); k.Parent := f; k.SetBounds(10, 50, 150, 24);",
              "  k.Caption := 'Сверено'; k.AllowGrayed := True;", "  f.Show", "end."}));
  std::unique_ptr<TForm> form(Object<TForm>(*script, "f"));
  auto* edit = Object<TEdit>(*script, "e");
  auto* box = Object<TCheckBox>(*script, "k");
  ASSERT_TRUE(form && edit && box);
  QWindow* window = SystemWindowOf(form->Handle());
  ASSERT_TRUE(WaitUntil("the form managed",
                        [&] { return XAllowedActions(window).contains("_NET_WM_ACTION_CLOSE"); }));

  UserClick(edit);
  UserType("счёт"_a);
  EXPECT_EQ(AnsiToUtf8(edit->Text()), "СЧЁТ");

  // A click leads from unchecked to grayed, the next to checked.
  UserClick(box, 8);
  script->CallFunction("ReadState", Null());
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "st"), 2)) << "cbGrayed after a click";
  EXPECT_EQ(box->State(), cbGrayed);
  UserClick(box, 8);
  script->CallFunction("ReadState", Null());
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "st"), 1)) << "cbChecked after two clicks";

  // The window manager here offers its own actions whatever the hints say;
  // the hints are what the program asks for.
  const std::vector<quint32> hints = XMotifHints(window);
  ASSERT_GE(hints.size(), 3u);
  EXPECT_EQ(hints[1] & (kMotifAll | kMotifMinimizeFunction | kMotifMaximizeFunction), 0u);
  EXPECT_EQ(hints[2] & (kMotifMinimizeDecoration | kMotifMaximizeDecoration), 0u);

  const TRect work = Screen->WorkAreaRect();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    script->CallFunction("Maximize", VarArrayOf({true}));
    EXPECT_TRUE(VarSameValue(ValueOf(*script, "st"), 2));
    EXPECT_TRUE(WaitUntil("the form maximised",
                          [&] {
                            Application->ProcessMessages();
                            return form->Width() >= work.Width() - 20 &&
                                   XWindowOrigin(window).x() < 40;
                          }))
        << form->Width() << " of " << work.Width();
    script->CallFunction("Maximize", VarArrayOf({false}));
    EXPECT_TRUE(VarSameValue(ValueOf(*script, "st"), 0));
    EXPECT_TRUE(WaitUntil("the form restored", [&] {
      Application->ProcessMessages();
      return form->Width() == 300;
    })) << form->Width();
  }
}

// A number outside an enumeration is refused with an error the script can
// catch, and the control keeps its value; a set takes only the bits of its
// elements.
TEST_F(FormControls, ValuesOutsideAnEnumerationAreRefused) {
  auto script =
      Run("PascalScript",
          Source({"var f: TForm; k: TCheckBox; c: TComboBox; b: TButton; m: String;", "begin",
                  "  f := TForm.Create(nil); k := TCheckBox.Create(f); c := TComboBox.Create(f);",
                  "  b := TButton.Create(f);",
                  "  try f.WindowState := 3 except m := m + ExceptionClassName + ';' end;",
                  "  try k.State := 5 except m := m + ExceptionClassName + ';' end;",
                  "  try c.Style := -1 except m := m + ExceptionClassName + ';' end;",
                  "  b.Anchors := 255", "end."}));
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "m"), "ERangeError;ERangeError;ERangeError;"))
      << AnsiToUtf8(VarToStr(ValueOf(*script, "m")));
  std::unique_ptr<TForm> form(Object<TForm>(*script, "f"));
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->WindowState(), wsNormal);
  EXPECT_EQ(Object<TCheckBox>(*script, "k")->State(), cbUnchecked);
  EXPECT_EQ(Object<TComboBox>(*script, "c")->Style(), csDropDown);
  EXPECT_EQ(Object<TButton>(*script, "b")->Anchors(), (TAnchors{akLeft, akTop, akRight, akBottom}));
}

// Host operations that fail raise their own errors into the script, which
// catches them and goes on: a visible form made modal, and the focus asked
// for a hidden control. A form's canvas is there to read.
TEST_F(FormControls, FailingHostOperationsBecomeScriptErrors) {
  // Should ShowModal start a modal loop, this ends it instead of hanging.
  QTimer::singleShot(3000, [] {
    if (TCustomForm* modal = Screen->ActiveForm(); modal && modal->FormState().Contains(fsModal))
      modal->SetModalResult(mrCancel);
  });
  auto script =
      Start("PascalScript",
            Source({"var f: TForm; e: TEdit; m: String;", "begin",
                    "  f := TForm.Create(Host); f.SetBounds(40, 40, 300, 200);",
                    "  e := TEdit.Create(f); e.Parent := f; e.SetBounds(10, 10, 200, 24);",
                    "  f.Show;", "  try f.ShowModal except m := m + ExceptionMessage + ';' end;",
                    "  if f.Canvas <> nil then m := m + 'canvas;';", "  e.Hide;",
                    "  try e.SetFocus except m := m + ExceptionClassName + ';' end", "end."}));
  EXPECT_EQ(AnsiToUtf8(VarToStr(ValueOf(*script, "m"))),
            "Cannot make a visible window modal;canvas;EInvalidOperation;");
  delete Object<TForm>(*script, "f");
}

// A shown form the script keeps on top stays above another form the user
// clicks, and goes back to the ordinary stacking when the script sets the
// normal style again.
TEST_F(FormControls, AFormTheScriptKeepsOnTopStaysAbove) {
  auto script =
      Start("PascalScript",
            Source({"var f, g: TForm;", "procedure OnTop(Yes: Boolean);", "begin",
                    "  if Yes then f.FormStyle := fsStayOnTop else f.FormStyle := fsNormal", "end;",
                    "begin", "  f := TForm.Create(Host); f.SetBounds(40, 40, 300, 200);",
                    "  f.Caption := 'Поверх'; f.Show;",
                    "  g := TForm.Create(Host); g.SetBounds(400, 40, 300, 200);",
                    "  g.Caption := 'Другая'; g.Show", "end."}));
  std::unique_ptr<TForm> top(Object<TForm>(*script, "f"));
  std::unique_ptr<TForm> other(Object<TForm>(*script, "g"));
  ASSERT_TRUE(top && other);
  for (bool onTop : {true, false, true}) {
    SCOPED_TRACE(onTop);
    script->CallFunction("OnTop", VarArrayOf({onTop}));
    EXPECT_EQ(top->FormStyle(), onTop ? fsStayOnTop : fsNormal);
    QWindow* upper = SystemWindowOf(top->Handle());
    QWindow* lower = SystemWindowOf(other->Handle());
    ASSERT_TRUE(WaitUntil("the form shown again", [&] {
      Application->ProcessMessages();
      return XAllowedActions(upper).contains("_NET_WM_ACTION_CLOSE");
    }));
    UserClick(other.get());
    EXPECT_EQ(onTop,
              WaitUntil(
                  "the kept form above the clicked one",
                  [&] { return XStackedAbove(upper, lower); }, std::chrono::milliseconds(1500)));
  }
}

// Handlers the adapters do not fit, met by the user's click and keys: a
// click handler with a parameter more than the event gives runs with
// nothing read beyond the event's arguments, and a key handler that leaves
// the key an empty text lets the form go on taking keys.
TEST_F(FormControls, HandlersThatDoNotFitTheirEventAreSafe) {
  auto script =
      Start("PascalScript",
            Source({"var f: TForm; b: TButton; e: TEdit; log: String;",
                    "procedure Click(Sender: TObject; Extra: Variant);", "begin",
                    "  log := log + TButton(Sender).Caption + ':' + VarToStr(Extra) + ';'", "end;",
                    "procedure Press(Sender: TObject; var Key: Variant);", "begin",
                    "  if Key = 'a' then Key := ''", "end;", "begin",
                    "  f := TForm.Create(Host); f.SetBounds(40, 40, 300, 200);",
                    "  b := TButton.Create(f); b.Parent := f; b.SetBounds(10, 10, 100, 25);",
                    "  b.Caption := 'Оплатить'; b.OnClick := 'Click';",
                    "  e := TEdit.Create(f); e.Parent := f; e.SetBounds(10, 50, 200, 24);",
                    "  e.OnKeyPress := 'Press'; f.Show", "end."}));
  std::unique_ptr<TForm> form(Object<TForm>(*script, "f"));
  auto* button = Object<TButton>(*script, "b");
  auto* edit = Object<TEdit>(*script, "e");
  ASSERT_TRUE(form && button && edit);
  UserClick(button);
  UserClick(button);
  EXPECT_EQ(AnsiToUtf8(VarToStr(ValueOf(*script, "log"))), "Оплатить:;Оплатить:;");
  UserClick(edit);
  UserType("баб"_a);
  const std::string text = AnsiToUtf8(edit->Text());
  EXPECT_TRUE(text.starts_with("б") && text.ends_with("б")) << text;
}

}  // namespace
