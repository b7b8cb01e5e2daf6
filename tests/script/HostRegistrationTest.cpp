// A host's objects seen from scripts: a form with published properties, a
// method and events, driven by a script in each language; the item owners
// and clearing; modules; statement lines; compile and run errors.
#include <gtest/gtest.h>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/TypInfo.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Forms.h"
#include "script/Contents.h"
#include "script/Events.h"
#include "script/ScriptXml.h"
#include "script/SysModule.h"
#include "tests/script/ScriptTestSupport.h"

// The order of the names matters: scripts see the ordinals, so caHide reads as 1, writing 2 gives
// caFree, and 3 is the last value.
RUNTIME_ENUM_TYPE(TCloseAction, caNone, caHide, caFree, caMinimize)

// A payment form of the host: its published properties and events are what
// the script sees of it without further declaration.
class TPaymentForm : public TForm {
  RUNTIME_CLASS(TPaymentForm, TForm)
 public:
  // The name set here is the one scripts use for the form once it is declared. The button has the
  // form as its owner, so ComponentCount is 1 and FindComponent finds it as PayButton.
  explicit TPaymentForm(TComponent* owner) : TForm(owner) {
    SetName("PaymentForm");
    auto* button = new TButton(this);
    button->SetName("PayButton");
  }

  // Takes a payment off the amount due and tells whoever listens.
  void Pay(Double sum) {
    // Amount and Paid are updated before the event fires, so a handler already reads the remaining
    // sum. Paid is true only at exactly zero; an overpayment leaves Amount negative and Paid
    // false.
    Amount -= sum;
    Paid = Amount == 0;
    if (OnPaid)
      OnPaid(this);
  }

  AnsiString Payer = "Иванов И.И."_a;
  // This sum and the ones the tests take off it are exact in binary, which is why they can be
  // compared with == and why paying the rest reaches exactly 0.
  Double Amount = 1234.25;
  bool Paid = false;
  char Mark = 'A';
  TCloseAction Action = caHide;
  // Starts as null, which a script reads as 0.
  TComponent* Partner = nullptr;
  TNotifyEvent OnPaid;
};

// The registration runs while the program initialises, before a test starts; the constant exists
// only to trigger it. A property is given a reader and a writer, for plain fields the same member
// pointer twice. ComponentCount has no writer and is read-only for that reason.
[[maybe_unused]] const bool kPaymentFormProperties = RegisterProperties<TPaymentForm>(
    Property("Caption", &TPaymentForm::Caption, &TPaymentForm::SetCaption),
    Property("Payer", &TPaymentForm::Payer, &TPaymentForm::Payer),
    Property("Amount", &TPaymentForm::Amount, &TPaymentForm::Amount),
    Property("Paid", &TPaymentForm::Paid, &TPaymentForm::Paid),
    Property("Mark", &TPaymentForm::Mark, &TPaymentForm::Mark),
    Property("Action", &TPaymentForm::Action, &TPaymentForm::Action),
    Property("Partner", &TPaymentForm::Partner, &TPaymentForm::Partner),
    Property("ComponentCount", &TPaymentForm::ComponentCount),
    Property("OnPaid", &TPaymentForm::OnPaid, &TPaymentForm::OnPaid),
    Property("OnCloseQuery", &TPaymentForm::OnCloseQuery, &TPaymentForm::OnCloseQuery));

// A host object with one event of each signature the adapters serve.
class TEventSource : public TComponent {
  RUNTIME_CLASS(TEventSource, TComponent)
 public:
  using TComponent::TComponent;
  // The two mouse events only hand values over. The other four also take arguments by reference,
  // so their adapters have to copy the script's changes back.
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TKeyEvent OnKeyDown;
  TKeyPressEvent OnKeyPress;
  TCloseEvent OnClose;
  TCanResizeEvent OnCanResize;
};

// The adapter test declares its events under these same names, so a name changed here has to
// change there and in its script too.
[[maybe_unused]] const bool kEventSourceProperties = RegisterProperties<TEventSource>(
    Property("OnMouseDown", &TEventSource::OnMouseDown, &TEventSource::OnMouseDown),
    Property("OnMouseMove", &TEventSource::OnMouseMove, &TEventSource::OnMouseMove),
    Property("OnKeyDown", &TEventSource::OnKeyDown, &TEventSource::OnKeyDown),
    Property("OnKeyPress", &TEventSource::OnKeyPress, &TEventSource::OnKeyPress),
    Property("OnClose", &TEventSource::OnClose, &TEventSource::OnClose),
    Property("OnCanResize", &TEventSource::OnCanResize, &TEventSource::OnCanResize));

namespace {

using script_test::Lines;

// What the host registers, tagged with the host as the items' owner.
void RegisterPaymentForm(TmvScript& script, TPaymentForm* form, void* host) {
  // The modules are added before ItemOwner is set, so that their declarations do not get the
  // host's tag.
  script.AddRTTI();
  // Everything declared from here until the reset below carries this tag, and ClearItems with the
  // same pointer removes it again. Only the address counts: the tests pass the address of an
  // unrelated integer.
  script.ItemOwner = host;
  // Ancestors are declared first, and each class names its parent by text; an empty parent makes
  // TObject the root.
  script.DeclareClass(TObject::StaticClass(), AnsiString());
  script.DeclareClass(TComponent::StaticClass(), "TObject");
  TmvClassVariable* cls = script.DeclareClass(TPaymentForm::StaticClass(), "TComponent");
  // The script's call arrives with the method name in capitals and the object as a TObject. The
  // cast to a reference throws on an object of another class instead of yielding null.
  cls->DeclareMethod(
      "procedure Pay(Sum: Extended)",
      [](TObject* instance, TClass, const AnsiString& name, TmvMethodHelper* caller) {
        EXPECT_EQ(name, "PAY");
        dynamic_cast<TPaymentForm&>(*instance).Pay(static_cast<Double>(caller->ArgValue(0)));
        return Variant(0);
      });
  // Each event is paired with the adapter class for its signature; OnCloseQuery needs one that
  // also returns CanClose.
  cls->DeclareEvent("OnPaid", mvEventClass<TmvNotifyEvent>);
  cls->DeclareEvent("OnCloseQuery", mvEventClass<TmvCloseQueryEvent>);
  script.DeclareForm(form);
  // With the tag cleared, the items of a text compiled later are not counted as the host's, unless
  // a test sets the tag again.
  script.ItemOwner = nullptr;
}

// One program per language with the same behaviour, so that a single set of expected values fits
// all four.
struct LanguageScript {
  const char* language;
  const char* text;  // UTF-8, as the bookkeeper types it
};

// Reads and writes the form's properties, hooks its two events and pays.
const LanguageScript kFormScripts[] = {
    {"PascalScript",
     "var Log: String;\r\n"
     "procedure PaymentFormPaid(Sender: TObject);\r\n"
     "begin\r\n"
     "  Log := Log + 'оплачено ' + FloatToStr(PaymentForm.Amount) + ';'\r\n"
     "end;\r\n"
     "procedure PaymentFormCloseQuery(Sender: TObject; var CanClose: Boolean);\r\n"
     "begin\r\n"
     "  CanClose := PaymentForm.Amount = 0\r\n"
     "end;\r\n"
     "begin\r\n"
     "  Log := PaymentForm.Payer + ';';\r\n"
     "  PaymentForm.Payer := 'ООО Ромашка';\r\n"
     "  PaymentForm.Caption := 'Счёт: ' + PaymentForm.Payer;\r\n"
     "  PaymentForm.Amount := PaymentForm.Amount + 0.5;\r\n"
     "  PaymentForm.OnPaid := @PaymentFormPaid;\r\n"
     "  PaymentForm.OnCloseQuery := 'PaymentFormCloseQuery';\r\n"
     "  PaymentForm.Pay(100)\r\n"
     "end.\r\n"},
    {"C++Script",
     "string Log;\r\n"
     "void PaymentFormPaid(TObject Sender) {\r\n"
     "  Log = Log + \"оплачено \" + FloatToStr(PaymentForm.Amount) + \";\";\r\n"
     "}\r\n"
     "void PaymentFormCloseQuery(TObject Sender, bool &CanClose) {\r\n"
     "  CanClose = PaymentForm.Amount == 0;\r\n"
     "}\r\n"
     "{\r\n"
     "  Log = PaymentForm.Payer + \";\";\r\n"
     "  PaymentForm.Payer = \"ООО Ромашка\";\r\n"
     "  PaymentForm.Caption = \"Счёт: \" + PaymentForm.Payer;\r\n"
     "  PaymentForm.Amount = PaymentForm.Amount + 0.5;\r\n"
     "  PaymentForm.OnPaid = &PaymentFormPaid;\r\n"
     "  PaymentForm.OnCloseQuery = \"PaymentFormCloseQuery\";\r\n"
     "  PaymentForm.Pay(100);\r\n"
     "}\r\n"},
    {"BasicScript",
     "sub PaymentFormPaid(Sender)\r\n"
     "  Log = Log & \"оплачено \" & FloatToStr(PaymentForm.Amount) & \";\"\r\n"
     "end sub\r\n"
     "sub PaymentFormCloseQuery(Sender, ByRef CanClose)\r\n"
     "  CanClose = (PaymentForm.Amount = 0)\r\n"
     "end sub\r\n"
     "Log = PaymentForm.Payer & \";\"\r\n"
     "PaymentForm.Payer = \"ООО Ромашка\"\r\n"
     "PaymentForm.Caption = \"Счёт: \" & PaymentForm.Payer\r\n"
     "PaymentForm.Amount = PaymentForm.Amount + 0.5\r\n"
     "PaymentForm.OnPaid = AddressOf PaymentFormPaid\r\n"
     "PaymentForm.OnCloseQuery = \"PaymentFormCloseQuery\"\r\n"
     "PaymentForm.Pay(100)\r\n"},
    {"JScript",
     "function PaymentFormPaid(Sender) {\r\n"
     "  Log = Log + \"оплачено \" + FloatToStr(PaymentForm.Amount) + \";\";\r\n"
     "}\r\n"
     "function PaymentFormCloseQuery(Sender, &CanClose) {\r\n"
     "  CanClose = (PaymentForm.Amount == 0);\r\n"
     "}\r\n"
     "Log = PaymentForm.Payer + \";\";\r\n"
     "PaymentForm.Payer = \"ООО Ромашка\";\r\n"
     "PaymentForm.Caption = \"Счёт: \" + PaymentForm.Payer;\r\n"
     "PaymentForm.Amount = PaymentForm.Amount + 0.5;\r\n"
     "PaymentForm.OnPaid = &PaymentFormPaid;\r\n"
     "PaymentForm.OnCloseQuery = \"PaymentFormCloseQuery\";\r\n"
     "PaymentForm.Pay(100);\r\n"},
};

// Find is dereferenced without a check, so this works only for a compiled script that has a Log.
// The Pascal and C++ texts declare it, while in Basic and JScript it comes from its first
// assignment.
AnsiString LogOf(TmvScript& script) {
  return static_cast<AnsiString>(script.Find("Log")->GetValue());
}

TEST(HostRegistration, ScriptsInEveryLanguageDriveAHostForm) {
  for (const LanguageScript& program : kFormScripts) {
    SCOPED_TRACE(program.language);
    int host = 0;
    // Made before the script, so the script is destroyed first and the form outlives whatever
    // still refers to it.
    auto form = std::make_unique<TPaymentForm>(nullptr);
    TmvScript script;
    RegisterPaymentForm(script, form.get(), &host);
    script.SyntaxType = program.language;
    // The literals are UTF-8 while the interpreter works on Windows-1251 text, so they are
    // converted before compiling.
    script.Lines()->SetText(Utf8ToAnsi(program.text));
    ASSERT_TRUE(script.Compile()) << script.LastError << " at " << script.LastErrorPos;
    script.Execute();

    EXPECT_EQ(form->Payer, "ООО Ромашка"_a);
    EXPECT_EQ(form->Caption(), "Счёт: ООО Ромашка"_a);
    // 1234.25 + 0.5 - 100 = 1134.75: the script raises the amount first and then pays 100.
    EXPECT_EQ(form->Amount, 1134.75);
    // The old payer is logged before the property is overwritten, and the second part comes from
    // the OnPaid handler during Pay. FloatToStr writes a decimal comma.
    EXPECT_EQ(LogOf(script), "Иванов И.И.;оплачено 1134,75;"_a);

    // The host fires the events after the run: the script's handlers answer.
    form->Show();
    form->Close();
    EXPECT_TRUE(form->Visible()) << "the handler refuses to close while money is due";
    // Paying exactly the rest brings Amount to 0, so OnPaid logs a zero and the query handler lets
    // the next Close through.
    form->Pay(1134.75);
    EXPECT_EQ(LogOf(script), "Иванов И.И.;оплачено 1134,75;оплачено 0;"_a);
    form->Close();
    EXPECT_FALSE(form->Visible());
    // Done while the form still exists; it is destroyed at the end of the iteration.
    mvForgetObject(form.get());
  }
}

// Published properties of each kind, read and written by kind.
TEST(HostRegistration, PublishedPropertiesConvertByKind) {
  int host = 0;
  TPaymentForm form(nullptr);
  TComponent partner(nullptr);
  TmvScript script;
  RegisterPaymentForm(script, &form, &host);
  // The same word names this object and a property of the form. In the script's last statement the
  // left side is the property and the right side is this object.
  script.DeclareObject("Partner", &partner);
  // The reads all come before the writes to the same properties, so m, c, p, n and k hold the
  // values the form was constructed with.
  script.Lines()->SetText(Utf8ToAnsi(Lines(
      {"var m, c, k, z: Variant; p: Boolean; n: Integer;", "  o: TComponent; f: TPaymentForm;",
       "begin", "  o := PaymentForm; f := TPaymentForm(o); z := TPaymentForm;",
       "  f.Payer := 'Петров';", "  m := PaymentForm.Mark; c := PaymentForm.Action;",
       "  p := PaymentForm.Paid; n := PaymentForm.ComponentCount;", "  k := PaymentForm.Partner;",
       "  PaymentForm.Mark := 'xyz';", "  PaymentForm.Action := 2;", "  PaymentForm.Paid := True;",
       "  PaymentForm.Partner := Partner", "end."})));
  ASSERT_TRUE(script.Compile()) << script.LastError;
  script.Execute();
  // A char property reads as a text of one character.
  EXPECT_TRUE(VarSameValue(script.Find("m")->GetValue(), "A"));
  // An enumeration reads as its ordinal, 1 for caHide.
  EXPECT_TRUE(VarSameValue(script.Find("c")->GetValue(), 1));
  EXPECT_TRUE(VarSameValue(script.Find("p")->GetValue(), false));
  // The one component counted is the button made in the form's constructor.
  EXPECT_TRUE(VarSameValue(script.Find("n")->GetValue(), 1));
  EXPECT_TRUE(VarSameValue(script.Find("k")->GetValue(), 0)) << "a nil object is 0";
  EXPECT_TRUE(VarSameValue(script.Find("z")->GetValue(), 0)) << "the cast leaves no argument";
  EXPECT_EQ(form.Payer, "Петров"_a);
  // Of a longer text only the first character is stored: 'xyz' leaves x.
  EXPECT_EQ(form.Mark, 'x');
  EXPECT_EQ(form.Action, caFree);
  EXPECT_TRUE(form.Paid);
  EXPECT_EQ(form.Partner, &partner);

  // Values the property cannot take are refused and change nothing.
  for (const char* statement : {"PaymentForm.Mark := ''", "PaymentForm.Action := 9"}) {
    // Both statements compile, because the value is looked at only when it is written. The empty
    // text has no character to store, and 9 lies beyond caMinimize, which is 3.
    TmvScript bad;
    RegisterPaymentForm(bad, &form, &host);
    bad.Lines()->SetText(Lines({"begin", statement, "end."}));
    ASSERT_TRUE(bad.Compile()) << bad.LastError;
    EXPECT_THROW(bad.Execute(), ERangeError) << statement;
    // The values are those the first script left, so a refused write has not touched the property.
    EXPECT_EQ(form.Mark, 'x') << statement;
    EXPECT_EQ(form.Action, caFree) << statement;
  }
  // Through a variable that holds no object a property reads as Null and
  // refuses to be written.
  TmvScript unset;
  // The variable f is declared but never assigned. The read comes first and lets the run continue;
  // the write after it is what raises, so v can still be examined.
  RegisterPaymentForm(unset, &form, &host);
  unset.Lines()->SetText(Lines({"var f: TPaymentForm; v: Variant;", "begin", "  v := f.Payer;",
                                "  f.Payer := 'x'", "end."}));
  ASSERT_TRUE(unset.Compile()) << unset.LastError;
  EXPECT_THROW(unset.Execute(), Exception);
  EXPECT_EQ(unset.LastError, "Свойство Payer: объект не задан"_a);
  EXPECT_TRUE(VarIsNull(unset.Find("v")->GetValue()));

  // A read-only published property cannot be assigned.
  TmvScript readOnly;
  RegisterPaymentForm(readOnly, &form, &host);
  readOnly.Lines()->SetText(Lines({"begin", "  PaymentForm.ComponentCount := 2", "end."}));
  // The refusal comes from the compiler, as the property was registered without a writer; the
  // script is not run.
  EXPECT_FALSE(readOnly.Compile());
  EXPECT_EQ(readOnly.LastError, "Left side cannot be assigned to");
  // Both objects live on the stack, so they are forgotten before the function returns and destroys
  // them.
  mvForgetObject(&form);
  mvForgetObject(&partner);
}

// A script that raises, in its main program or in a handler the host fires,
// leaves the component ready for the next run and the next event.
TEST(HostRegistration, ARaisingScriptLeavesTheComponentUsable) {
  int host = 0;
  TPaymentForm form(nullptr);
  TmvScript script;
  RegisterPaymentForm(script, &form, &host);
  // The main program counts itself, hooks the event and pays 2000. The handler counts too and
  // divides by zero only when the amount has gone negative, so the test steers the failure through
  // Amount.
  script.Lines()->SetText(
      Lines({"var Runs: Integer;", "procedure PaymentFormPaid(Sender: TObject);", "begin",
             "  Runs := Runs + 1;", "  if PaymentForm.Amount < 0 then Runs := Runs div 0", "end;",
             "begin", "  Runs := Runs + 1;", "  PaymentForm.OnPaid := @PaymentFormPaid;",
             "  PaymentForm.Pay(2000)", "end."}));
  ASSERT_TRUE(script.Compile()) << script.LastError;
  // Reads the variable anew at each call, so it follows the script from one run to the next.
  const auto runs = [&script] { return static_cast<Integer>(script.Find("Runs")->GetValue()); };

  // 1234.25 - 2000 is negative, so the handler divides. The exception passes through the event,
  // Pay and the script's method call and still arrives with its own type.
  EXPECT_THROW(script.Execute(), EDivByZero);
  // Both are reset although the run ended by an exception; the second Execute below relies on the
  // component being idle again.
  EXPECT_FALSE(script.Active);
  EXPECT_EQ(script.ActiveProgram, nullptr);
  EXPECT_EQ(script.LastError, "Division by zero");
  // One count from the main program and one from the handler. The failed division assigned
  // nothing, so the counts stay.
  EXPECT_EQ(runs(), 2);

  // 3000 - 2000 leaves 1000, so the handler does not divide this time. Runs is not reset between
  // runs: it goes from 2 to 4.
  form.Amount = 3000;
  script.Execute();
  EXPECT_EQ(runs(), 4);

  // The exception of a handler leaves through the host's event call.
  EXPECT_THROW(form.Pay(2000), EDivByZero);
  // 1000 - 2000 is negative again. The handler counted before it raised, and the form keeps the
  // reduced amount.
  EXPECT_EQ(runs(), 5);
  form.Amount = 5000;
  // Shows that the handler answers again after it raised: 4999 is left, nothing is divided, and
  // Runs reaches 6. A handler still marked as running would have its event dropped.
  form.Pay(1);
  EXPECT_EQ(runs(), 6);
  mvForgetObject(&form);
}

TEST(HostRegistration, EventAssignmentsAndTheirLimits) {
  int host = 0;
  TPaymentForm form(nullptr);
  // Held by pointer so that it can be destroyed before the form near the end of the test.
  auto script = std::make_unique<TmvScript>();
  RegisterPaymentForm(*script, &form, &host);
  // The Assign procedure lets the host try any handler value at run time, where the name can no
  // longer be checked by the compiler.
  script->Lines()->SetText(Lines(
      {"var Runs: Integer;", "procedure Paid(Sender: TObject);", "begin", "  Runs := Runs + 1;",
       "  PaymentForm.Pay(1)", "end;", "procedure CloseQuery(Sender: TObject);", "begin", "end;",
       "procedure Assign(Handler: String);", "begin", "  PaymentForm.OnPaid := Handler", "end;",
       "begin", "  PaymentForm.OnPaid := 'Paid';", "  PaymentForm.OnCloseQuery := 'CloseQuery'",
       "end."}));
  ASSERT_TRUE(script->Compile()) << script->LastError;
  script->Execute();
  const auto runs = [&script] { return static_cast<Integer>(script->Find("Runs")->GetValue()); };

  // The handler's own Pay fires the event again while it runs: dropped.
  form.Pay(1);
  // Only the outer event ran the handler; the one fired by its own Pay was dropped instead of
  // recursing without end.
  EXPECT_EQ(runs(), 1);
  // Both payments were taken, 1234.25 - 1 - 1. Only the event is dropped, not the method call that
  // fired it.
  EXPECT_EQ(form.Amount, 1232.25);

  // A name that is no procedure is refused and the event stays as it was.
  for (const char* name : {"Nope", "Runs"}) {
    // The inner handler checks the message and throws again, so that the macro around it still
    // sees the exception and its type. "Nope" is not declared at all, while "Runs" exists but is a
    // variable.
    EXPECT_THROW(
        {
          try {
            script->CallFunction("Assign", VarArrayOf({name}));
          } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Event handler must be a procedure");
            throw;
          }
        },
        Exception);
  }
  form.Pay(1);
  // The handler bound before the two refused names still answers. This payment and the nested one
  // bring Amount down to 1230.25.
  EXPECT_EQ(runs(), 2);

  // A handler without the var parameter to read back fails after it ran.
  try {
    // The script's CloseQuery declares only Sender, at index 0. The adapter wants the answer from
    // index 1 once the procedure has run, which raises the list error.
    form.CloseQuery();
    ADD_FAILURE() << "the missing parameter is not noticed";
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), "List index out of bounds (1)");
  }

  // nil clears the event.
  script->CallFunction("Assign", VarArrayOf({0}));
  // The event is looked up by its published name. A 0 passed through the String parameter is
  // enough to unbind it.
  EXPECT_FALSE(IsMethodPropAssigned(&form, "OnPaid"));

  // A host event still bound to a script that is gone does nothing.
  script->CallFunction("Assign", VarArrayOf({"Paid"}));
  // The event is bound again just before, so the form still has a handler whose script is
  // destroyed here.
  script.reset();
  form.Pay(1);
  // 1230.25 - 1: the payment itself works. A handler that still ran would have paid 1 more and
  // left 1228.25.
  EXPECT_EQ(form.Amount, 1229.25);
  mvForgetObject(&form);
}

// The host compiles with its own tag, as the report does: clearing its items
// frees the handler while the adapter made at run time stays with the script.
TEST(HostRegistration, AnEventWhoseProcedureIsFreedDoesNothing) {
  int host = 0;
  TPaymentForm form(nullptr);
  TmvScript script;
  RegisterPaymentForm(script, &form, &host);
  // Set again for the compile only, so that Paid and Runs get the host's tag. It is cleared before
  // Execute, because the adapter is made when the assignment runs and must not carry the tag.
  script.ItemOwner = &host;
  script.Lines()->SetText(
      Lines({"var Runs: Integer;", "procedure Paid(Sender: TObject);",
             "begin Runs := Runs + 1 end;", "begin PaymentForm.OnPaid := 'Paid' end."}));
  ASSERT_TRUE(script.Compile()) << script.LastError;
  script.ItemOwner = nullptr;
  script.Execute();
  form.Pay(1);
  // Proves that the event was bound and working before the procedure is taken away.
  EXPECT_TRUE(VarSameValue(script.Find("Runs")->GetValue(), 1));
  // Frees the items with this tag, the compiled procedure among them, while the form's event stays
  // bound to the adapter.
  script.ClearItems(&host);
  EXPECT_EQ(script.Find("Paid"), nullptr);
  form.Pay(1);
  // 1234.25 less two payments of 1. The second one fired the event with no procedure behind it and
  // raised nothing.
  EXPECT_EQ(form.Amount, 1232.25);
  mvForgetObject(&form);
}

// Host registrations go with their owner; compiled items with Clear; the
// modules' declarations stay until the modules are removed.
TEST(HostRegistration, ItemOwnersDecideWhatClearingFrees) {
  int host = 0;
  TmvScript script;
  script.AddRTTI();
  // Ignores its argument and returns a fixed word, so a result shows whether the host's function
  // or the module's was called.
  const auto hostIntToStr = [](TObject*, TClass, const AnsiString&, TmvMethodHelper*) {
    return Variant("host");
  };
  script.ItemOwner = &host;
  script.DeclareFunction("function IntToStr(i: Integer): String", hostIntToStr);
  script.DeclareConst("Rate", "Integer", 20);
  script.ItemOwner = nullptr;
  // Declared without a tag while the host's Rate of 20 is visible, so nothing is added. That is
  // why Rate is gone completely after ClearItems and does not fall back to 18.
  script.DeclareConst("Rate", "Integer", 18);
  script.DeclareVariable("Shared", "Integer", 1);
  script.Lines()->SetText(Lines({"var Local: Integer;", "begin Local := 1 end."}));
  ASSERT_TRUE(script.Compile());
  const auto evaluate = [&script](const char* expression) {
    return VarToStr(script.Evaluate(expression));
  };
  EXPECT_EQ(evaluate("IntToStr(5)"), "host") << "the newest declaration of a name is found";
  EXPECT_EQ(evaluate("Rate"), "20") << "a visible constant is not declared again";
  // Compiled while ItemOwner was null, so the item has a null tag. ClearItems with the host's tag
  // leaves it, and Clear frees it.
  EXPECT_EQ(script.FindLocal("Local")->OwnerTag, nullptr);
  // A second text compiles into the same script: its names meet the first's.
  script.Lines()->SetText(Lines({"var Local: String;", "begin end."}));
  // Compiling does not remove what an earlier text declared, so the second Local collides even
  // though its type differs.
  EXPECT_FALSE(script.Compile());
  EXPECT_EQ(script.LastError, "Identifier redeclared: 'Local'");

  EXPECT_TRUE(script.HasStatementOnLine(2, ""));
  script.ClearItems(&host);
  // With the host's function gone the module's own one is found again and converts the number.
  EXPECT_EQ(evaluate("IntToStr(5)"), "5");
  EXPECT_EQ(script.FindLocal("Rate"), nullptr);
  EXPECT_NE(script.FindLocal("Shared"), nullptr);
  EXPECT_NE(script.FindLocal("Local"), nullptr);
  EXPECT_FALSE(script.HasStatementOnLine(2, ""));

  // A text put in by hand, so that the empty LastError afterwards can only come from Clear.
  script.LastError = "stale";
  script.Clear();
  EXPECT_EQ(script.FindLocal("Shared"), nullptr);
  EXPECT_EQ(script.FindLocal("Local"), nullptr);
  EXPECT_TRUE(script.LastError.empty());
  // The module functions survive Clear and can still be evaluated.
  EXPECT_EQ(evaluate("IntToStr(6)"), "6");

  script.RemoveModules();
  // The flag has to be false again for the next AddRTTI to bring the declarations back.
  EXPECT_FALSE(script.ModulesAdded);
  EXPECT_EQ(script.FindLocal("IntToStr"), nullptr);
  script.AddRTTI();
  EXPECT_EQ(evaluate("IntToStr(7)"), "7");

  // Remove hands an item over without freeing it; an item not held is an error.
  std::unique_ptr<TmvCustomVariable> taken = script.Remove(script.FindLocal("IntToStr"));
  // The caller now owns the item, and it is freed with the pointer at the end of the test. Until
  // then the script no longer finds the name.
  EXPECT_EQ(script.FindLocal("IntToStr"), nullptr);
  try {
    // The item still exists but is not in the list, so its index is -1 and the call raises instead
    // of handing it over twice.
    script.Remove(taken.get());
    ADD_FAILURE() << "removing an item twice is not noticed";
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), "List index out of bounds (-1)");
  }
}

class TLedgerModule : public TmvRTTIModule {
  RUNTIME_CLASS(TLedgerModule, TmvRTTIModule)
 public:
  // A module makes its declarations in its constructor, so they join the script at the moment the
  // module is instantiated.
  explicit TLedgerModule(TmvScript* script) : TmvRTTIModule(script) {
    script->DeclareConst("ЛимитДохода"_a, "Integer", 150);
    ++Created;
  }
  // Shared by all scripts in the process, so it counts instances and not registrations.
  static inline Integer Created = 0;
};

// A host may register any text as a name, a report variable with blanks and
// signs for one: it is found in any letter case, and a text with a
// character no registered name has (a whole expression) finds nothing.
TEST(HostRegistration, NamesAreFoundByTheirWholeTextInAnyCase) {
  // The names are passed to Find as plain text and not read from a source, so no setting for
  // Cyrillic identifiers is needed here.
  TmvScript script;
  script.AddRTTI();
  // The name is new to the script, and setting it is enough to create the variable.
  script.SetVariable("Итог за год (руб.)"_a, Variant(5));
  script.DeclareVariable("Сумма"_a, "Integer", 7);
  ASSERT_NE(script.Find("ИТОГ ЗА ГОД (РУБ.)"_a), nullptr);
  EXPECT_TRUE(VarSameValue(script.Find("итог за год (руб.)"_a)->GetValue(), 5));
  EXPECT_TRUE(VarSameValue(script.Find("сУММА"_a)->GetValue(), 7));
  EXPECT_EQ(script.Find("Сумма + 1"_a), nullptr);
  EXPECT_EQ(script.Find("Сумма;"_a), nullptr);
  // A leading part of a registered name finds nothing, even though its characters all occur in
  // names.
  EXPECT_EQ(script.Find("Итог за год"_a), nullptr);
}

TEST(HostRegistration, ModuleClassesAreInstantiatedOncePerScript) {
  ASSERT_NE(mvGetRTTIModules(), nullptr);
  // The system module has to head the list, with other modules behind it.
  EXPECT_EQ(mvGetRTTIModules()->front().Class, TmvSysFunctions::StaticClass());
  // The inner block lets the script that uses the module go away before the class is unregistered.
  mvRegisterRTTIModule<TLedgerModule>();
  {
    TmvScript script;
    script.HighCharIdents = true;
    script.AddRTTI();
    // The second call adds nothing: the module is made once for this script, as the counter shows.
    script.AddRTTI();
    EXPECT_EQ(TLedgerModule::Created, 1);
    TmvCustomVariable* limit = script.FindLocal("лимитдохода"_a);
    ASSERT_NE(limit, nullptr) << "names are found ignoring the case of Cyrillic letters";
    // Items of modules carry the tag 1. Neither a host's pointer nor the null tag of compiled
    // items matches it, and so they outlast Clear.
    EXPECT_EQ(limit->OwnerTag, reinterpret_cast<void*>(1));
    script.Clear();
    EXPECT_NE(script.FindLocal("ЛимитДохода"_a), nullptr);
  }
  // Takes the class out of the list for the tests that follow. The script made afterwards does not
  // know the constant, and the counter stays at 1.
  mvUnregisterRTTIModule(TLedgerModule::StaticClass());
  TmvScript script;
  script.AddRTTI();
  EXPECT_EQ(script.FindLocal("ЛимитДохода"_a), nullptr);
  EXPECT_EQ(TLedgerModule::Created, 1);
}

TEST(HostRegistration, StatementLinesMarkCodeNotDeclarations) {
  TmvScript script;
  script.AddRTTI();
  const AnsiString rates = Lines({"const Rate = 6;", "function Tax(sum: Double): Double;", "begin",
                                  "  Result := sum * Rate / 100", "end;", "begin end."});
  // Answers any unit name with the same text, since the main text uses one unit only.
  script.OnGetUnit = [&rates](TmvScript*, const AnsiString&, AnsiString& text) { text = rates; };
  script.Lines()->SetText(Lines({"uses 'rates';",       // 1
                                 "var a: Double = 1;",  // 2
                                 "procedure P;",        // 3
                                 "begin",               // 4
                                 "  a := a + 1",        // 5
                                 "end;",                // 6
                                 "begin",               // 7
                                 "  P;",                // 8
                                 "  a := Tax(a)",       // 9
                                 "end."}));
  ASSERT_TRUE(script.Compile()) << script.LastError;
  for (Integer line = 1; line <= 10; ++line)
    EXPECT_EQ(script.HasStatementOnLine(line, ""), line == 5 || line == 8 || line == 9) << line;
  EXPECT_TRUE(script.HasStatementOnLine(4, "RATES"));
  EXPECT_FALSE(script.HasStatementOnLine(5, "rates"));
}

// A unit's intermediate program from the host is built instead of the
// unit's parsed source.
TEST(HostRegistration, TheHostMaySupplyAUnitsIntermediateProgram) {
  TmvScript unitScript;
  TmvILParser unitParser(&unitScript);
  unitParser.UseLanguage("PascalScript");
  // Only translates the unit's source; nothing of it is run or declared in the script under test.
  ASSERT_TRUE(unitParser.TextToIntermediate(
      Lines({"const Rate = 13;", "function Tax(sum: Double): Double;",
             "begin Result := sum * Rate / 100 end;", "begin end."})));
  TStringStream intermediate;
  // Stored as text, which is the form in which OnGetILUnit has to hand the program over.
  unitParser.Intermediate()->SaveToStream(&intermediate);

  TmvScript script;
  script.AddRTTI();
  AnsiString asked;
  // Gives the unit a rate of 6 where the intermediate program has 13, so the result tells which
  // one was built: Tax(1000) is 60 from this source and 130 from the other.
  script.OnGetUnit = [](TmvScript*, const AnsiString&, AnsiString& text) {
    text = Lines({"const Rate = 6;", "function Tax(sum: Double): Double;",
                  "begin Result := sum * Rate / 100 end;", "begin end."});
  };
  script.OnGetILUnit = [&](TmvScript*, const AnsiString& name, AnsiString& text) {
    // Collects each request, so the comparison below shows that the unit was asked for once, under
    // the name as written in the uses clause.
    asked += name + ";";
    text = intermediate.DataString();
  };
  script.Lines()->SetText(
      Lines({"uses 'rates';", "var t: Double;", "begin", "  t := Tax(1000)", "end."}));
  ASSERT_TRUE(script.Compile()) << script.LastError << " " << script.LastErrorPos;
  script.Execute();
  EXPECT_EQ(asked, "rates;");
  EXPECT_TRUE(VarSameValue(script.Find("t")->GetValue(), 130.0));
}

// Components a form owns are reached by name: as members that DeclareForm
// adds, or looked up in the object the chain holds while compiling; and,
// with late class binding, once the object exists.
TEST(HostRegistration, OwnedComponentsAreReachedByName) {
  int host = 0;
  TPaymentForm form(nullptr);
  TComponent* button = form.FindComponent("PayButton");
  // Every text used with it has to declare b, whose value comes back as an object for comparison
  // with the real button.
  const auto run = [](TmvScript& script, const AnsiString& text) {
    script.Lines()->SetText(text);
    EXPECT_TRUE(script.Compile()) << script.LastError;
    script.Execute();
    return mvVariantToObject(script.Find("b")->GetValue());
  };
  TmvScript declared;
  RegisterPaymentForm(declared, &form, &host);
  EXPECT_EQ(run(declared, Lines({"var b: Variant;", "begin b := PaymentForm.PayButton end."})),
            button);

  // Only TComponent is declared, which has no member PayButton. The compiler can find the button
  // solely because Owner already holds the form, so the variable has to be filled before the text
  // is compiled.
  TmvScript looked;
  looked.AddRTTI();
  looked.DeclareClass(TComponent::StaticClass(), AnsiString());
  looked.DeclareVariable("Owner", "TComponent", mvObjectToVariant(&form));
  EXPECT_EQ(run(looked, Lines({"var b: Variant;", "begin b := Owner.PayButton end."})), button);

  // "Later" holds no object yet while the chain is compiled.
  const auto compileLater = [](TmvScript& script, bool lateBinding) {
    script.AddRTTI();
    // Has to be set before compiling: it decides whether an unknown member is an error at once or
    // is left for the run to find.
    script.LateClassBinding = lateBinding;
    script.DeclareClass(TComponent::StaticClass(), AnsiString());
    script.DeclareVariable("Later", "TComponent", 0);
    script.Lines()->SetText(Lines({"var b: Variant;", "begin b := Later.PayButton end."}));
    return script.Compile();
  };
  TmvScript strict;
  EXPECT_FALSE(compileLater(strict, false));
  EXPECT_EQ(strict.LastError, "Undeclared identifier: 'PayButton'");
  TmvScript late;
  ASSERT_TRUE(compileLater(late, true)) << late.LastError;
  // The object arrives after compiling but before Execute, which is when the late lookup needs it.
  late.SetVariable("Later", mvObjectToVariant(&form));
  late.Execute();
  EXPECT_EQ(mvVariantToObject(late.Find("b")->GetValue()), button);
  mvForgetObject(&form);
  // The button was turned into a script value too, so it is forgotten separately while the form
  // still owns it.
  mvForgetObject(button);
}

TEST(HostRegistration, TheContentsListClassesAndTheirMembers) {
  int host = 0;
  TPaymentForm form(nullptr);
  TmvScript script;
  RegisterPaymentForm(script, &form, &host);
  TmvXMLItem contents;
  mvBuildContentsXML(&script, &contents, false);
  const TmvXMLItem* classes = contents.FindItem("Classes");
  AnsiString listed;
  for (Integer i = 0; i < classes->Count(); ++i)
    listed += classes->Items(i)->Text + "\n";
  // The classes come out in alphabetical order and not as declared, since TObject was registered
  // first. The root shows empty brackets for its missing parent.
  EXPECT_EQ(listed,
            "text=\"TComponent = class(TObject)\"\n"
            "text=\"TObject = class()\"\n"
            "text=\"TPaymentForm = class(TComponent)\"\n");

  TmvXMLItem members;
  // The listing includes inherited members: Name is not among the properties registered for the
  // form's own class. A Double property is shown as Extended.
  mvAddClassMembersXML(&script, TPaymentForm::StaticClass(), &members);
  AnsiString texts;
  for (Integer i = 0; i < members.Count(); ++i)
    texts += members.Items(i)->Text + "\n";
  for (const char* expected :
       {"text=\"property Name: String\"", "text=\"property Amount: Extended\"",
        "text=\"property Paid: Boolean\"", "text=\"property Action: TCloseAction\"",
        "text=\"procedure Pay(Sum: Extended)\"", "text=\"event OnPaid\""})
    EXPECT_NE(texts.find(expected), AnsiString::npos) << expected << " in\n" << texts;
  // A colon after the name would be the form of a property entry with its type, so its absence
  // shows that the event was not listed twice.
  EXPECT_EQ(texts.find("OnCloseQuery: "), AnsiString::npos) << "events are no properties";
  mvForgetObject(&form);
}

// The first compile error of each language, with its text and the position
// just behind the token where it was found.
TEST(HostRegistration, CompileErrorsGiveTextLineAndColumn) {
  struct Case {
    const char* language;
    AnsiString text;
    const char* error;
    const char* position;
  };
  const Case cases[] = {
      {"PascalScript", Lines({"var a: Integer;", "begin", "  a := 'x'", "end."}),
       "Incompatible types: 'Integer', 'String'", "3:11"},
      {"PascalScript", Lines({"begin", "  b := 1", "end."}), "Undeclared identifier: 'b'", "2:4"},
      {"C++Script", Lines({"int a;", "{", "  a = 1", "}"}), "';' expected", "4:1"},
      {"BasicScript", Lines({"dim a as Integer", "a = \"x\""}),
       "Incompatible types: 'Integer', 'String'", "2:8"},
      {"JScript", Lines({"var a = 1;", "var a = 2;"}), "Identifier redeclared: 'a'", "2:6"},
  };
  for (const Case& c : cases) {
    // A new script for each case, so that names such as a are not found already declared by the
    // case before.
    TmvScript script;
    script.AddRTTI();
    script.SyntaxType = c.language;
    script.Lines()->SetText(c.text);
    EXPECT_FALSE(script.Compile()) << c.language << ": " << c.text;
    EXPECT_EQ(script.LastError, c.error) << c.language << ": " << c.text;
    EXPECT_EQ(script.LastErrorPos, c.position) << c.language << ": " << c.text;
  }
}

// A script as long as an author's: a hundred and twenty Cyrillic functions
// with comments and strings that hold quotes and markup characters. It
// runs, and an error near its end is placed at its line and column, at
// compile time and at run time.
TEST(HostRegistration, ALongScriptPlacesItsErrorsAtTheirLines) {
  std::string text = "var Итог: Extended; Строка: String; i: Integer;\n";
  for (int k = 0; k < 120; ++k)
    text += "function Функция" + std::to_string(k) +
            "(Значение: Extended): Extended;\nbegin\n  Result := Значение * 1.5 + " +
            std::to_string(k) + "; // «" + std::string(k % 7, 'x') + "»\nend;\n";
  text += "begin\n  Итог := 0;\n  Строка := '';\n";
  for (int k = 0; k < 120; ++k)
    text += "  Итог := Итог + Функция" + std::to_string(k) + "(" + std::to_string(k) +
            ");\n  Строка := Строка + 'Привет \"мир\" <" + std::to_string(k) + "> & ещё';\n";
  // The lines above end at line 724.
  const struct {
    // Appended to the common text. An empty error marks the tail that has to compile and run.
    const char* tail;
    const char* error;
    const char* position;
  } cases[] = {
      {"  i := Length(Строка);\nend.\n", "", ""},
      {"  i := Length(Строка)\n  Неизвестно := 1;\nend.\n", "';' expected", "726:3"},
      {"  i := Length(Строка);\n  i := i +;\nend.\n", "';' expected", "726:10"},
      {"  i := Length(Строка);\n  Неизвестно := 1;\nend.\n", "Undeclared identifier: 'Неизвестно'",
       "726:13"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    TmvScript script;
    script.AddRTTI();
    // Allows Cyrillic letters in identifiers; the variables and functions of this text depend on
    // it.
    script.HighCharIdents = true;
    // The conversion also decides the columns: after it a Cyrillic letter is one byte. The unknown
    // name of 10 letters from column 3 therefore ends at 13, where UTF-8 would have given 23.
    script.Lines()->SetText(Utf8ToAnsi(text + c.tail));
    EXPECT_EQ(script.Compile(), *c.error == 0);
    EXPECT_EQ(AnsiToUtf8(script.LastError), c.error);
    EXPECT_EQ(script.LastErrorPos, c.position);
    if (*c.error)
      continue;
    script.Execute();
    // Function k adds k * 1.5 + k, and the numbers 0 to 119 add up to 7140, so the total is 7140 *
    // 2.5 = 17850.
    EXPECT_TRUE(VarSameValue(script.Find("Итог"_a)->GetValue(), 17850));
    // Each appended text has 21 fixed characters plus the digits of its number: 120 * 21 = 2520,
    // and 10 + 180 + 60 = 250 digits make 2770.
    EXPECT_TRUE(VarSameValue(script.Find("i")->GetValue(), 2770));
  }
  TmvScript failing;
  failing.AddRTTI();
  failing.HighCharIdents = true;
  // The divisor is a variable set to 0 one line earlier, so the text compiles and fails only while
  // running. A run-time error is placed at the start of its statement, column 3.
  failing.Lines()->SetText(Utf8ToAnsi(text + "  i := 0;\n  i := 10 div i;\nend.\n"));
  ASSERT_TRUE(failing.Compile()) << failing.LastError;
  EXPECT_THROW(failing.Execute(), Exception);
  EXPECT_EQ(failing.LastErrorPos, "726:3") << "the line of the division";
}

// Each adapter hands the event's arguments over in order and copies the
// var arguments back from the procedure's parameters.
TEST(HostRegistration, EventAdaptersPassArgumentsAndWriteBack) {
  TEventSource source(nullptr);
  TmvScript script;
  script.AddRTTI();
  script.DeclareClass(TObject::StaticClass(), AnsiString());
  TmvClassVariable* cls = script.DeclareClass(TEventSource::StaticClass(), "TObject");
  // The adapter class has to match the event's signature, since it decides which arguments go to
  // the procedure and which are read back.
  cls->DeclareEvent("OnMouseDown", mvEventClass<TmvMouseEvent>);
  cls->DeclareEvent("OnMouseMove", mvEventClass<TmvMouseMoveEvent>);
  cls->DeclareEvent("OnKeyDown", mvEventClass<TmvKeyEvent>);
  cls->DeclareEvent("OnKeyPress", mvEventClass<TmvKeyPressEvent>);
  cls->DeclareEvent("OnClose", mvEventClass<TmvCloseEvent>);
  cls->DeclareEvent("OnCanResize", mvEventClass<TmvCanResizeEvent>);
  // Gives the object the name the script uses to hook the events and to compare Sender with.
  script.DeclareObject("Source", &source);
  script.Lines()->SetText(
      Lines({"var Log: String;",
             "procedure MouseDown(Sender: TObject; Button, Shift, X, Y: Integer);",
             "begin",
             "  Log := Log + IntToStr(Button) + ',' + IntToStr(Shift) + ',' + IntToStr(X) + ',' + "
             "IntToStr(Y) + ';'",
             "end;",
             "procedure MouseMove(Sender: TObject; Shift, X, Y: Integer);",
             "begin",
             "  if Sender = Source then Log := Log + IntToStr(Shift) + ',' + IntToStr(X + Y) + ';'",
             "end;",
             "procedure KeyDown(Sender: TObject; var Key: Integer; Shift: Integer);",
             "begin",
             "  if Key = 13 then Key := 0",
             "end;",
             "procedure KeyPress(Sender: TObject; var Key: Variant);",
             "begin",
             "  if Key = 'a' then Key := 13",
             "end;",
             "procedure Close(Sender: TObject; var Action: Integer);",
             "begin",
             "  Action := 2",
             "end;",
             "procedure CanResize(Sender: TObject; var W, H: Integer; var Resize: Boolean);",
             "begin",
             "  W := W + 1",
             "end;",
             "begin",
             "  Source.OnMouseDown := 'MouseDown'; Source.OnMouseMove := 'MouseMove';",
             "  Source.OnKeyDown := 'KeyDown'; Source.OnKeyPress := 'KeyPress';",
             "  Source.OnClose := 'Close'; Source.OnCanResize := 'CanResize'",
             "end."}));
  ASSERT_TRUE(script.Compile()) << script.LastError << " at " << script.LastErrorPos;
  // The main program only binds the handlers; the host fires the events itself below.
  script.Execute();

  source.OnMouseDown(&source, TMouseButton::mbRight, TShiftState{ssShift, ssCtrl}, 10, 20);
  source.OnMouseMove(&source, TShiftState{ssAlt}, 3, 4);
  // The button arrives as its ordinal, and a shift set as a sum of bits: ssShift and ssCtrl make 1
  // + 4 = 5, ssAlt alone is 2. The 7 is X + Y, logged only because Sender equals Source.
  EXPECT_EQ(static_cast<AnsiString>(script.Find("Log")->GetValue()), "1,5,10,20;2,7;");

  for (const auto& [pressed, passed] :
       std::initializer_list<std::pair<Word, Word>>{{13, 0}, {65, 65}}) {
    // A fresh copy for each round, because the event takes the key by reference and may change it.
    Word key = pressed;
    source.OnKeyDown(&source, key, TShiftState{});
    EXPECT_EQ(key, passed);
  }
  // The first character of what the handler leaves: 13 gives "1".
  for (const auto& [typed, passed] :
       std::initializer_list<std::pair<char, char>>{{'a', '1'}, {'b', 'b'}}) {
    char key = typed;
    source.OnKeyPress(&source, key);
    // An untouched key has to come back as it was, which the 'b' shows.
    EXPECT_EQ(key, passed);
  }
  TCloseAction action = caHide;
  source.OnClose(&source, action);
  // The handler leaves the integer 2, and the adapter turns it back into the enumeration value.
  EXPECT_EQ(action, caFree);
  Integer width = 100;
  Integer height = 50;
  bool resize = false;
  source.OnCanResize(&source, width, height, resize);
  // Only the width is changed by the handler. The height and the flag make the same round trip and
  // have to return unaltered.
  EXPECT_EQ(width, 101);
  EXPECT_EQ(height, 50);
  EXPECT_FALSE(resize);
  // The source is a local object, so it is forgotten before it is destroyed on return.
  mvForgetObject(&source);
}

// A watch expression sees the parameters of the procedure stopped at a line
// and runs without line events of its own.
TEST(HostRegistration, AWatchEvaluatesInTheStoppedProcedure) {
  TmvScript script;
  script.AddRTTI();
  script.Lines()->SetText(Lines({"var r: Integer;", "procedure P(x: Integer);", "begin", "  r := x",
                                 "end;", "begin", "  P(21)", "end."}));
  ASSERT_TRUE(script.Compile()) << script.LastError;
  std::vector<AnsiString> lines;
  Variant watch;
  // The handler evaluates an expression while it is itself being called. If that evaluation
  // reported lines as well, the handler would be entered again from within.
  script.OnRunLine = [&](TmvScript*, const AnsiString&, const AnsiString& pos) {
    lines.push_back(pos);
    if (pos.starts_with("4:"))
      watch = script.Evaluate("x * 2");
  };
  script.Execute();
  EXPECT_TRUE(VarSameValue(watch, 42));
  EXPECT_EQ(lines.size(), 2u);
  // Evaluate switches the line event off for its own run, so it has to be set again afterwards or
  // stepping would end at the first watch.
  EXPECT_TRUE(static_cast<bool>(script.OnRunLine)) << "the line event is back after the watch";
}

}  // namespace
