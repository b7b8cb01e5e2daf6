// Automation objects driven from scripts by member name: property reads and
// writes, method calls with their arguments in the order the object
// expects, the errors of unknown members and of failing objects, and how
// long the objects live.
#include <gtest/gtest.h>

#include <map>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/OleAuto.h"
#include "script/OLEHelper.h"
#include "tests/script/ScriptTestSupport.h"

namespace {

using script_test::Lines;

// What one invocation received, as "Member/flags/arguments as they lie in
// the block/put|result|-".
using TCallLog = std::vector<AnsiString>;

// The dispatch id of a member is its position here plus one: "Visible" is 1, "Cells" 5, "Close" 9.
// GetIDsOfNames hands these ids out and Invoke turns them back into names, so a member handled in
// Invoke but absent from this table would be refused as unknown and never be invoked.
const char* const kMembers[] = {"Visible", "Caption", "Workbooks", "Add",  "Cells",
                                "Value",   "Join",    "Fail",      "Close"};

// An object of a spreadsheet-like shape that logs every invocation.
class TRecorder : public TAutoObject {
 public:
  // The log is kept by reference and must outlive the object and its children. The destroyed flag
  // is optional; children made in Invoke get none, so their end goes unreported.
  TRecorder(TCallLog& log, bool* destroyed = nullptr) : FLog(log), FDestroyed(destroyed) {}
  ~TRecorder() override {
    if (FDestroyed)
      *FDestroyed = true;
  }

  // Looks the name up without regard to letter case and leaves ids untouched when it is unknown,
  // which is how a misspelt member fails before any Invoke.
  HRESULT GetIDsOfNames(const TGUID&, const WideString* names, Integer count, Cardinal,
                        TDispID* ids) override {
    EXPECT_EQ(count, 1);
    const AnsiString name = WideToAnsi(names[0]);
    for (Integer i = 0; i < static_cast<Integer>(std::size(kMembers)); ++i)
      if (SameText(name, kMembers[i])) {
        ids[0] = i + 1;
        return S_OK;
      }
    return DISP_E_UNKNOWNNAME;
  }

  // The call is logged before it is checked, so a refused one shows in the log too: Cells(1)
  // leaves "Cells/3/1/result". The id must be one GetIDsOfNames gave. "Add" has no branch of its
  // own and falls through to S_OK with the result untouched.
  HRESULT Invoke(TDispID id, const TGUID&, Cardinal, Word flags, TDispParams& params,
                 Variant* result, TExcepInfo* info) override {
    const AnsiString member = kMembers[id - 1];
    Log(member, flags, params, result);
    if (member == "Visible" || member == "Caption" || member == "Value")
      return Property(member, flags, params, result);
    if (member == "Workbooks" || member == "Cells") {
      if (member == "Cells" && params.ArgCount != 2)
        return DISP_E_BADPARAMCOUNT;
      // The child writes to the same log, so a chain such as x.Cells(1, 2).Value reads as one
      // sequence: first Cells on the parent, then Value on the child. Children holds a reference
      // to it for as long as the parent exists.
      Children.emplace_back(new TRecorder(FLog));
      // A null result means the caller wants no value, so every branch that yields one tests for
      // it.
      if (result)
        *result = Children.back().AsVariant();
      return S_OK;
    }
    if (member == "Join")
      return Join(params, result);
    if (member == "Fail") {
      // Both texts must be set along with DISP_E_EXCEPTION: the failure tests expect Source and
      // Description to appear in the message the script sees.
      info->Source = u"Тест";
      info->Description = u"Лист не найден";
      return DISP_E_EXCEPTION;
    }
    if (member == "Close") {
      // OnClose may drop the last outside reference, so the flag's address is copied first. The
      // check after the call then reads a local and writes a static, and needs nothing from the
      // object itself.
      bool* destroyed = FDestroyed;
      // Must be set before a script calls Close, as calling an empty std::function throws
      // std::bad_function_call.
      OnClose();
      // Still here: the call in progress holds the object.
      ClosedWhileAlive = destroyed && !*destroyed;
    }
    return S_OK;
  }

  // Keys take their spelling from kMembers, whatever letter case the script used, since Invoke
  // derives the name from the id.
  std::map<AnsiString, Variant> Properties;
  std::vector<TDispatchPtr> Children;
  std::function<void()> OnClose;
  // Static so that a test can read it after the object is gone. It therefore carries over between
  // tests and has to be reset before use.
  static inline bool ClosedWhileAlive = false;

 private:
  // Arguments are written in block order, which is last first: Cells(1, 2) becomes
  // "Cells/3/2,1/result". The 3 is DISPATCH_METHOD and DISPATCH_PROPERTYGET together; a property
  // write carries 4.
  void Log(const AnsiString& member, Word flags, const TDispParams& params, const Variant* result) {
    AnsiString entry = member + "/" + IntToStr(flags) + "/";
    for (Integer i = 0; i < params.ArgCount; ++i)
      entry += (i ? "," : "") + VarToStr(params.Args[i]);
    // A write is recognised by its named argument rather than by its flags, so an entry such as
    // "Visible/4/True/put" checks the two independently.
    if (params.NamedArgCount == 1 && params.NamedArgs[0] == DISPID_PROPERTYPUT)
      entry += "/put";
    else
      entry += result ? "/result" : "/-";
    FLog.push_back(entry);
  }

  // Flags equal to DISPATCH_PROPERTYPUT store the value, and other flags count as a read. Reading
  // a property that was never written gives Null, not an error.
  HRESULT Property(const AnsiString& member, Word flags, const TDispParams& params,
                   Variant* result) {
    if (flags == DISPATCH_PROPERTYPUT) {
      // The value being stored has to be the sole argument and also the named one, as IDispatch
      // expects of a property write.
      if (params.NamedArgCount != 1 || params.ArgCount != 1)
        return DISP_E_PARAMNOTFOUND;
      Properties[member] = params.Args[0];
    } else if (result) {
      *result = Properties.count(member) ? Properties[member] : Null();
    }
    return S_OK;
  }

  // The arguments as the script wrote them, joined by commas.
  HRESULT Join(const TDispParams& params, Variant* result) {
    AnsiString joined;
    // Runs backwards because the block holds the last argument first: 3, два, 1 becomes "1,два,3".
    // The comma is left out after index 0, the script's last argument.
    for (Integer i = params.ArgCount - 1; i >= 0; --i)
      joined += VarToStr(params.Args[i]) + (i ? "," : "");
    if (result)
      *result = joined;
    return S_OK;
  }

  TCallLog& FLog;
  bool* FDestroyed;
};

// Registers "Test.Recorder" for the lifetime of the fixture; the last
// object created is kept in Created. Script texts are written in UTF-8 here
// and handed over in Windows-1251.
class Automation : public ::testing::Test {
 protected:
  // The factory runs again for each CreateOleObject and points Created and CreatedDestroyed at the
  // newest object. Created owns nothing: it may be followed only while a script or a TDispatchPtr
  // still holds the object.
  void SetUp() override {
    RegisterAutomationClass("Test.Recorder", [this] {
      auto* object = new TRecorder(Log, &CreatedDestroyed);
      object->Properties["Caption"] = "Книга учёта"_a;
      CreatedDestroyed = false;
      Created = object;
      return TDispatchPtr(object);
    });
  }
  // The registered factory captures the fixture's address, so it has to go before the fixture
  // does.
  void TearDown() override { UnregisterAutomationClass("Test.Recorder"); }

  // Uses EXPECT_TRUE because the ASSERT macros need a function returning void. The script is
  // therefore returned even when it did not compile, with the failure already recorded.
  std::unique_ptr<TmvScript> Compiled(const char* language, const AnsiString& text) {
    auto script = std::make_unique<TmvScript>();
    script->AddRTTI();
    script->SyntaxType = language;
    script->Lines()->SetText(Utf8ToAnsi(text));
    EXPECT_TRUE(script->Compile())
        << language << ": " << script->LastError << " at " << script->LastErrorPos;
    return script;
  }

  TCallLog Log;
  TRecorder* Created = nullptr;
  bool CreatedDestroyed = false;
};

AnsiString Joined(const TCallLog& log) {
  AnsiString text;
  for (const AnsiString& entry : log)
    text += (text.empty() ? "" : "; ") + entry;
  return text;
}

// The same program in four syntaxes must yield one and the same log. A member whose value is used
// is called with flags 3 and a result, a bare statement such as Add with flags 1 and no result,
// and an assignment with flags 4. The Pascal text spells the class name in lower case to show that
// case does not matter there.
TEST_F(Automation, EveryLanguageDrivesAnObjectByName) {
  const std::pair<const char*, AnsiString> programs[] = {
      {"PascalScript",
       Lines({"var x: Variant; c, j: String;", "begin", "  x := CreateOleObject('test.recorder');",
              "  x.Visible := True;", "  c := x.Caption;", "  j := x.Join(1, 'два', 3);",
              "  x.Workbooks.Add;", "  x.Cells(1, 2).Value := 5", "end."})},
      {"C++Script",
       Lines({"Variant x; string c, j;", "{", "  x = CreateOleObject(\"Test.Recorder\");",
              "  x.Visible = true;", "  c = x.Caption;", "  j = x.Join(1, \"два\", 3);",
              "  x.Workbooks.Add;", "  x.Cells(1, 2).Value = 5;", "}"})},
      {"BasicScript",
       Lines({"x = CreateOleObject(\"Test.Recorder\")", "x.Visible = True", "c = x.Caption",
              "j = x.Join(1, \"два\", 3)", "x.Workbooks.Add", "x.Cells(1, 2).Value = 5"})},
      {"JScript",
       Lines({"x = CreateOleObject(\"Test.Recorder\");", "x.Visible = true;", "c = x.Caption;",
              "j = x.Join(1, \"два\", 3);", "x.Workbooks.Add;", "x.Cells(1, 2).Value = 5;"})},
  };
  for (const auto& [language, text] : programs) {
    // The log belongs to the fixture and would otherwise still hold the previous language's calls.
    Log.clear();
    auto script = Compiled(language, text);
    script->Execute();
    EXPECT_EQ(Joined(Log),
              "Visible/4/True/put; Caption/3//result; Join/3/3,два,1/result; "
              "Workbooks/3//result; Add/1//-; Cells/3/2,1/result; Value/4/5/put"_a)
        << language;
    ASSERT_NE(Created, nullptr);
    // Read while script is in scope, since its variable x is what keeps the object behind Created
    // alive.
    EXPECT_TRUE(VarSameValue(Created->Properties["Visible"], true)) << language;
    EXPECT_TRUE(VarSameValue(script->Find("c")->GetValue(), "Книга учёта"_a)) << language;
    EXPECT_TRUE(VarSameValue(script->Find("j")->GetValue(), "1,два,3"_a)) << language;
  }
}

// Inside a with-block over a Variant the members are bound when the block
// runs; a name the script itself declares keeps its own meaning.
TEST_F(Automation, WithBlocksReachTheObjectsMembers) {
  const std::pair<const char*, AnsiString> programs[] = {
      {"PascalScript",
       Lines({"var x: Variant; c: String;", "begin", "  x := CreateOleObject('Test.Recorder');",
              "  with x do", "  begin", "    Visible := True;", "    c := Caption;",
              "    Cells(1, 2).Value := 5", "  end", "end."})},
      {"JScript", Lines({"var c;", "x = CreateOleObject(\"Test.Recorder\");", "with (x) {",
                         "  Visible = true;", "  c = Caption;", "  Cells(1, 2).Value = 5;", "}"})},
  };
  for (const auto& [language, text] : programs) {
    Log.clear();
    auto script = Compiled(language, text);
    script->Execute();
    // The script's own c leaves no entry: the assignment goes to the variable, and just the names
    // the script does not declare reach the object.
    EXPECT_EQ(Joined(Log),
              "Visible/4/True/put; Caption/3//result; Cells/3/2,1/result; Value/4/5/put")
        << language;
    EXPECT_TRUE(VarSameValue(script->Find("c")->GetValue(), "Книга учёта"_a)) << language;
  }
}

TEST_F(Automation, AnObjectTheHostHandsOverIsBoundWhenCompiling) {
  TDispatchPtr app = CreateOleObject("TEST.RECORDER");
  TmvScript script;
  script.AddRTTI();
  // The script text never declares App, so this has to come before Compile.
  script.DeclareVariable("App", "Variant", app.AsVariant());
  script.Lines()->SetText(Utf8ToAnsi(Lines(
      {"var r: Variant;", "begin", "  App.Caption := 'Итог';", "  r := App.Caption", "end."})));
  ASSERT_TRUE(script.Compile()) << script.LastError;
  script.Execute();
  // Runs a second time without compiling again; the expected log therefore holds the same pair of
  // calls twice.
  script.Execute();
  EXPECT_TRUE(VarSameValue(script.Find("r")->GetValue(), "Итог"_a));
  EXPECT_EQ(Joined(Log),
            "Caption/4/Итог/put; Caption/3//result; "
            "Caption/4/Итог/put; Caption/3//result"_a);
}

// A script variable may refer to an object indirectly, through the address of an interface pointer
// or of another Variant. Both pointer and holder must outlive the scripts, as the references store
// their addresses.
TEST_F(Automation, AnObjectHeldByReferenceIsCalledToo) {
  TDispatchPtr app = CreateOleObject("Test.Recorder");
  IDispatch* pointer = app.Get();
  Variant holder = app.AsVariant();
  const Variant references[] = {Variant::MakeByRef(varDispatch, &pointer),
                                Variant::MakeByRef(varVariant, &holder)};
  for (const Variant& reference : references) {
    TmvScript script;
    script.AddRTTI();
    script.DeclareVariable("App", "Variant", reference);
    script.Lines()->SetText(Lines({"begin", "  App.Visible := 1", "end."}));
    ASSERT_TRUE(script.Compile()) << script.LastError;
    script.Execute();
  }
  EXPECT_EQ(Joined(Log), "Visible/4/1/put; Visible/4/1/put");
}

TEST_F(Automation, FailedCallsNameTheMemberAndTheReason) {
  // Builds one argument more than kMaxOleArguments, as the loop counts from 0 up to and including
  // the limit. The helper must refuse this call itself, hence the empty log in its case.
  const AnsiString many = [] {
    AnsiString args;
    for (Integer i = 0; i < kMaxOleArguments + 1; ++i)
      args += i ? ", 1" : "1";
    return args;
  }();
  struct Case {
    AnsiString statement;
    AnsiString message;
    // Empty when the failure comes before Invoke, as for an unknown name or a value that is no
    // object.
    AnsiString invoked;  // what reached the object
  };
  const Case cases[] = {
      {"x.Visibel := True", "OLE error 80020006: Visibel: Неизвестное имя."_a, ""},
      {"x.Fail(1)",
       "OLE error 80020009: Fail: Исключение.\r\nSource        ::  Тест\r\nDescription ::  "
       "Лист не найден"_a,
       "Fail/1/1/-"},
      {"x.Cells(1).Value := 2", "OLE error 8002000E: Cells: Недопустимое число параметров."_a,
       "Cells/3/1/result"},
      {"x.Join(" + many + ")", "OLE error 8002000E: Join: Недопустимое число параметров."_a, ""},
      {"x := Null; x.Visible := True",
       "Could not convert variant of type (Null) into type (Dispatch)", ""},
      {"x := 5; x.Add", "Could not convert variant of type (Integer) into type (Dispatch)", ""},
      {"x := CreateOleObject('Нет.Такого')",
       "Объект автоматизации \"Нет.Такого\" не зарегистрирован"_a, ""},
  };
  for (const Case& c : cases) {
    // A fresh object for every case, because some statements assign another value to x. The log is
    // cleared after it so that just the statement's calls remain.
    TDispatchPtr object = CreateOleObject("Test.Recorder");
    Log.clear();
    TmvScript script;
    script.AddRTTI();
    script.DeclareVariable("x", "Variant", object.AsVariant());
    // The pointer from c_str() stays valid until the end of this full expression, by which time
    // Lines has copied the text.
    script.Lines()->SetText(Utf8ToAnsi(Lines({"begin", ("  " + c.statement).c_str(), "end."})));
    ASSERT_TRUE(script.Compile()) << c.statement << ": " << script.LastError;
    try {
      script.Execute();
      ADD_FAILURE() << c.statement << " ran";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.message) << c.statement;
    }
    EXPECT_EQ(Joined(Log), c.invoked) << c.statement;
  }
}

TEST_F(Automation, AScriptCatchesTheFullMessageAndRunsAgain) {
  auto script =
      Compiled("PascalScript",
               Lines({"var x: Variant; m: String;", "begin",
                      "  x := CreateOleObject('Test.Recorder');", "  try", "    x.Fail", "  except",
                      "    m := ExceptionMessage", "  end;", "  x.Nope", "end."}));
  // The handler swallows the error of x.Fail, but x.Nope stands outside the try block and ends the
  // run. The variable m keeps its value after that.
  EXPECT_THROW(script->Execute(), Exception);
  EXPECT_EQ(static_cast<AnsiString>(script->Find("m")->GetValue()),
            "OLE error 80020009: Fail: Исключение.\r\nSource        ::  Тест\r\nDescription ::  "
            "Лист не найден"_a);
  EXPECT_THROW(script->Execute(), Exception);
  // One entry per run: Nope is unknown to the object and never gets as far as Invoke.
  EXPECT_EQ(Joined(Log), "Fail/1//-; Fail/1//-");
}

TEST_F(Automation, AnEmptyValueIsNoObject) {
  TmvScript script;
  script.AddRTTI();
  TDispatchPtr object = CreateOleObject("Test.Recorder");
  script.DeclareVariable("x", "Variant", object.AsVariant());
  script.Lines()->SetText(Lines({"begin", "  x.Visible := True", "end."}));
  ASSERT_TRUE(script.Compile()) << script.LastError;
  // Compiled with an object in x, then emptied before the run, so the conversion has to be checked
  // at run time against the current value.
  script.SetVariable("x", Unassigned());
  try {
    script.Execute();
    ADD_FAILURE() << "ran";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Could not convert variant of type (Empty) into type (Dispatch)");
  }
  EXPECT_TRUE(Log.empty());
}

TEST_F(Automation, AnObjectLetGoDuringACallLivesUntilTheCallReturns) {
  TDispatchPtr host = CreateOleObject("Test.Recorder");
  // Drops the host's reference in the middle of the call that the script is making on the same
  // object.
  Created->OnClose = [&host] { host.Reset(); };
  TRecorder::ClosedWhileAlive = false;
  TmvScript script;
  script.AddRTTI();
  script.DeclareVariable("App", "Variant", host.AsVariant());
  script.Lines()->SetText(Lines({"begin", "  App.Close", "end."}));
  ASSERT_TRUE(script.Compile()) << script.LastError;
  script.Execute();
  EXPECT_TRUE(TRecorder::ClosedWhileAlive);
  // The script still exists here with its variable App, so that variable must not be what keeps a
  // host's object alive; host held the lasting reference.
  EXPECT_TRUE(CreatedDestroyed);
  EXPECT_FALSE(host);
}

TEST_F(Automation, AnObjectAScriptCreatedLivesAsLongAsTheScript) {
  auto script = Compiled("PascalScript",
                         Lines({"var x: Variant;", "procedure Make;", "var y: Variant;", "begin",
                                "  y := CreateOleObject('Test.Recorder');", "  x := y", "end;",
                                "begin", "  Make;", "  x.Visible := True", "end."}));
  script->Execute();
  // The local y ended with Make, yet x still reaches the object. The script itself holds it until
  // reset() below destroys the script.
  EXPECT_FALSE(CreatedDestroyed);
  EXPECT_EQ(Joined(Log), "Visible/4/True/put");
  script.reset();
  EXPECT_TRUE(CreatedDestroyed);
}

}  // namespace
