// Host classes reached from scripts: constructors, methods, properties,
// default and indexed properties, objects handed over by the host, release,
// and the checks the compiler makes on members and object types.
#include <gtest/gtest.h>

#include "platform/runtime/Exceptions.h"
#include "tests/script/ScriptTestSupport.h"

namespace {

using script_test::Lines;

// Registers a small counter class with a script, runs programs that create, use and release it,
// and compares the script's variables and the host's objects with expected values. RegisterClasses
// has to run before Compile, because member names and object types are resolved against the
// registered classes. ClassScript bundles registration and compilation; tests that declare more or
// expect a failure build the script by hand. Results come back through Find and GetValue. The
// static Destroyed count is shared by the whole process, so tests compare differences rather than
// totals.
class TCounter : public TObject {
  RUNTIME_CLASS(TCounter, TObject)
 public:
  explicit TCounter(Integer start) : Count(start) {}
  ~TCounter() override { ++Destroyed; }
  Integer Count;
  static inline Integer Destroyed = 0;
};

// Turns the untyped instance that a callback receives into a TCounter. A null pointer also ends in
// the exception, since dynamic_cast of null gives null, so the callbacks can use the result
// without a check of their own.
TCounter* CounterOf(TObject* instance) {
  auto* counter = dynamic_cast<TCounter*>(instance);
  if (!counter)
    throw Exception("not a counter");
  return counter;
}

// TObject with Free, and TCounter with its members.
void RegisterClasses(TmvScript& script) {
  // TObject comes before TCounter, whose declaration names it as ancestor. Free is declared here
  // once, and scripts call it on TCounter objects as an inherited member.
  TmvClassVariable* object = script.DeclareClass(TObject::StaticClass(), AnsiString());
  object->DeclareMethod("procedure Free",
                        [](TObject* instance, TClass, const AnsiString&, TmvMethodHelper*) {
                          // The object is forgotten while the pointer still names a live object;
                          // only then is it deleted. Code that deletes a script's object by hand
                          // keeps the same order.
                          mvForgetObject(instance);
                          delete instance;
                          return Variant();
                        });
  TmvClassVariable* counter = script.DeclareClass(TCounter::StaticClass(), "TObject");
  counter->DeclareConstructor(
      "constructor Create(start: Integer)",
      [](TObject* instance, TClass classType, const AnsiString&, TmvMethodHelper* caller) {
        // A constructor callback has no instance yet: it gets the class instead, makes the object
        // itself and returns it wrapped in a Variant. The script then owns the object until it
        // calls Free or delete.
        EXPECT_EQ(instance, nullptr);
        EXPECT_EQ(classType, TCounter::StaticClass());
        return mvObjectToVariant(new TCounter(static_cast<Integer>(caller->ArgValue(0))));
      });
  counter->DeclareMethod(
      "procedure Add(n: Integer)",
      [](TObject* instance, TClass, const AnsiString& name, TmvMethodHelper* caller) {
        // Callbacks receive the member name in upper case, although it was declared as Add. A
        // callback that serves several members by name has to compare with the upper-case form.
        EXPECT_EQ(name, "ADD");
        CounterOf(instance)->Count += static_cast<Integer>(caller->ArgValue(0));
        return Variant();
      });
  counter->DeclareProperty(
      "Count", "Integer",
      [](TObject* instance, TClass, const AnsiString&) {
        return Variant(CounterOf(instance)->Count);
      },
      [](TObject* instance, TClass, const AnsiString&, const Variant& value) {
        CounterOf(instance)->Count = static_cast<Integer>(value);
      });
  // The default property answers both c[2] and c.Items[2]. Its getter is called with the name
  // ITEMS.GET and finds the index as argument 0; with Count at 9, index 2 gives 18 and index 3
  // gives 27.
  counter->DeclareDefaultProperty(
      "Items", "Integer", "Integer",
      [](TObject* instance, TClass, const AnsiString& name, TmvMethodHelper* caller) {
        EXPECT_EQ(name, "ITEMS.GET");
        return Variant(CounterOf(instance)->Count * static_cast<Integer>(caller->ArgValue(0)));
      },
      true);
}

// Uses EXPECT, not ASSERT, because ASSERT returns without a value and cannot stand in a function
// that returns one. A script that failed to compile is therefore still handed back, with the
// failure recorded.
std::unique_ptr<TmvScript> ClassScript(const char* language, const AnsiString& text) {
  auto script = std::make_unique<TmvScript>();
  script->AddRTTI();
  RegisterClasses(*script);
  script->SyntaxType = language;
  script->Lines()->SetText(text);
  EXPECT_TRUE(script->Compile()) << language << ": " << script->LastError << " at "
                                 << script->LastErrorPos;
  return script;
}

// Both programs do the same sums: Create(5) and Add(3) give 8, the property write gives 9, and 9 *
// 2 + 9 * 3 gives the 45 expected in i.
TEST(Classes, ScriptsCreateUseAndReleaseHostObjects) {
  const std::pair<const char*, AnsiString> programs[] = {
      {"PascalScript",
       Lines({"var c: TCounter; o: TObject; i, n: Integer;", "begin", "  c := TCounter.Create(5);",
              "  c.Add(3);", "  c.Count := c.Count + 1;", "  i := c[2] + c.Items[3];", "  o := c;",
              "  n := c.Count;", "  c.Free", "end."})},
      {"C++Script", Lines({"TCounter c; TObject o; int i, n;", "{", "  c = new TCounter(5);",
                           "  c.Add(3);", "  c.Count = c.Count + 1;", "  i = c[2] + c.Items[3];",
                           "  o = c;", "  n = c.Count;", "  delete c;", "}"})},
  };
  for (const auto& [language, text] : programs) {
    const Integer destroyed = TCounter::Destroyed;
    auto script = ClassScript(language, text);
    script->Execute();
    EXPECT_TRUE(VarSameValue(script->Find("i")->GetValue(), 45)) << language;
    EXPECT_TRUE(VarSameValue(script->Find("n")->GetValue(), 9)) << language;
    // Exactly one destruction is expected although c and o both held the object: the assignment o
    // := c copies the reference and makes no second counter.
    EXPECT_EQ(TCounter::Destroyed, destroyed + 1) << language;
  }
}

TEST(Classes, TheHostHandsObjectsToScripts) {
  // The counter lives on the stack and is declared before the script, so it is destroyed after it
  // and the script's reference stays valid for the script's whole life. The program must not Free
  // an object that the host lends like this.
  TCounter counter(2);
  TmvScript script;
  script.AddRTTI();
  RegisterClasses(script);
  script.DeclareObject("Counter", &counter);
  script.Lines()->SetText(Lines({"begin", "  Counter.Add(40)", "end."}));
  ASSERT_TRUE(script.Compile()) << script.LastError;
  script.Execute();
  EXPECT_EQ(counter.Count, 42);
  mvForgetObject(&counter);

  // Null and 0 both mean no object. Any other number has to stand for an object the runtime knows,
  // so 12345 raises instead of being turned into a pointer.
  EXPECT_EQ(mvVariantToObject(Null()), nullptr);
  EXPECT_EQ(mvVariantToObject(0), nullptr);
  EXPECT_THROW(mvVariantToObject(12345), Exception);
}

// Each case must fail in Compile with exactly the given message. The language is not set in the
// loop, so the Pascal texts rely on the one a new script starts with.
TEST(Classes, MembersAndObjectTypesAreCheckedWhenCompiling) {
  struct Case {
    AnsiString text;
    const char* message;
  };
  const Case cases[] = {
      {Lines({"var c: TCounter;", "begin c.Nope end."}), "Undeclared identifier: 'Nope'"},
      {Lines({"var c: TCounter;", "begin c := 5 end."}),
       "Incompatible types: 'TCounter', 'Integer'"},
      {Lines({"var o: TObject; c: TCounter;", "begin c := o end."}),
       "Incompatible types: 'TCounter', 'TObject'"},
      {Lines({"var o: TObject; i: Integer;", "begin i := o[1] end."}),
       "Class TObject does not have a default property"},
      {Lines({"var c: TCounter; i: Integer;", "begin i := c.Items.Count end."}), "Index required"},
      {Lines({"var i: Integer;", "begin i.Free end."}), "Array type required"},
  };
  for (const Case& c : cases) {
    // A new script for each case keeps variables and errors of one program out of the next, as
    // several cases declare the same names.
    TmvScript script;
    script.AddRTTI();
    RegisterClasses(script);
    script.Lines()->SetText(c.text);
    EXPECT_FALSE(script.Compile()) << c.text;
    EXPECT_EQ(script.LastError, c.message) << c.text;
  }
  // "is" tests the object's class against a registered class and its descendants.
  auto is = ClassScript("PascalScript",
                        Lines({"var o: TObject; a, b, z: Boolean;", "begin", "  z := o is TObject;",
                               "  o := TCounter.Create(1);", "  a := o is TCounter;",
                               "  b := o is TObject;", "  o.Free", "end."}));
  is->Execute();
  // z was computed before o held an object: the test gives False for an unassigned variable, even
  // against the root class TObject.
  EXPECT_TRUE(VarSameValue(is->Find("z")->GetValue(), false));
  EXPECT_TRUE(VarSameValue(is->Find("a")->GetValue(), true));
  EXPECT_TRUE(VarSameValue(is->Find("b")->GetValue(), true));

  // A descendant goes where its ancestor is expected.
  auto widening =
      ClassScript("PascalScript", Lines({"var o: TObject; c: TCounter;", "begin o := c end."}));
  // Compiling is the whole check here. The opposite assignment, c := o, is among the refused cases
  // above.
  EXPECT_TRUE(widening->LastError.empty());
}

// Without declared types, a member of a Variant is bound when the chain first
// runs, by the class of the object the Variant then holds.
TEST(Classes, UntypedObjectsAreBoundWhenFirstUsed) {
  const std::pair<const char*, AnsiString> programs[] = {
      {"JScript", Lines({"c = new TCounter(5);", "c.Add(3);", "c.Count = c.Count + 1;",
                         "i = c[2] + c.Items[3];", "n = c.Count;", "delete c;"})},
      {"BasicScript", Lines({"c = TCounter.Create(5)", "c.Add(3)", "c.Count = c.Count + 1",
                             "i = c.Items(2) + c.Items(3)", "n = c.Count", "c.Free"})},
  };
  for (const auto& [language, text] : programs) {
    const Integer destroyed = TCounter::Destroyed;
    auto script = ClassScript(language, text);
    script->Execute();
    EXPECT_TRUE(VarSameValue(script->Find("i")->GetValue(), 45)) << language;
    EXPECT_TRUE(VarSameValue(script->Find("n")->GetValue(), 9)) << language;
    EXPECT_EQ(TCounter::Destroyed, destroyed + 1) << language;
  }
  // A member that the object's class lacks is an error of the first run.
  auto missing = ClassScript("JScript", Lines({"c = new TCounter(1);", "c.Nope(1);"}));
  // Compilation succeeded, as ClassScript checked, since the class of c is unknown until the
  // program runs. The first statement had already made a counter when the second one failed.
  EXPECT_THROW(missing->Execute(), Exception);
  EXPECT_EQ(missing->LastError, "Undeclared identifier: 'Nope'");
  // The failed run left its object alive in c, so the test takes it out and releases it the way
  // Free does, forgetting it before the delete.
  TObject* left = mvVariantToObject(missing->Find("c")->GetValue());
  mvForgetObject(left);
  delete left;
}

// c goes from 1 to 2. Inside the block for d, Count means d's own 10, so d becomes 20. Then c
// doubles to 4, and n is 4 * 100 + 20 = 420. Had Count meant the outer object, d would be 12 and n
// 412.
TEST(Classes, WithBlocksReachTheObjectsMembers) {
  const std::pair<const char*, AnsiString> programs[] = {
      {"PascalScript",
       Lines({"var c, d: TCounter; n: Integer;", "begin", "  c := TCounter.Create(1);",
              "  d := TCounter.Create(10);", "  with c do", "  begin", "    Add(1);",
              "    with d do Add(Count);", "    Count := Count * 2", "  end;",
              "  n := c.Count * 100 + d.Count;", "  c.Free; d.Free", "end."})},
      {"BasicScript", Lines({"dim c as TCounter, d as TCounter", "c = TCounter.Create(1)",
                             "d = TCounter.Create(10)", "with c", "  Add(1)", "end with", "with d",
                             "  Add(Count)", "end with", "with c", "  Count = Count * 2",
                             "end with", "n = c.Count * 100 + d.Count", "c.Free", "d.Free"})},
  };
  for (const auto& [language, text] : programs) {
    auto script = ClassScript(language, text);
    script->Execute();
    EXPECT_TRUE(VarSameValue(script->Find("n")->GetValue(), 420)) << language;
  }
  // Only compiled, because c and d hold no objects. Each object in the list of a with statement
  // gets a hidden local of its own, numbered from 0.
  auto nested = ClassScript(
      "PascalScript", Lines({"var c, d: TCounter;", "begin", "  with c, d do Add(1)", "end."}));
  EXPECT_NE(nested->FindLocal("_WithList_0"), nullptr);
  EXPECT_NE(nested->FindLocal("_WithList_1"), nullptr);
}

// The items' own rules, each met from a script: a read hook that answers
// Null leaves the stored value and any other answer (Empty too) replaces it
// for that read; a Boolean property whose getter gives -1 reads True; a
// class used as a cast gives its argument and leaves none behind for the
// constructor after it; a four-dimensional array read with two indexes
// raises an error the script can catch (no silent Null); a registered
// constructor is a function of its parameters
// with the result type Constructor.
TEST(Classes, ItemsAnswerByTheirOwnRules) {
  // Built by hand rather than with ClassScript, because the Positive property must be added after
  // the classes are registered and before the text is compiled.
  auto script = std::make_unique<TmvScript>();
  script->AddRTTI();
  RegisterClasses(*script);
  TmvClassVariable* counter = script->FindClass("TCounter");
  ASSERT_NE(counter, nullptr);
  counter->DeclareProperty(
      "Positive", "Boolean", [](TObject*, TClass, const AnsiString&) { return Variant(-1); },
      nullptr);
  script->SyntaxType = "PascalScript";
  script->Lines()->SetText(
      Lines({"var x, a, flag, same, fresh, four, cell: Variant; c, d, e: TCounter;",
             "procedure ReadX;", "begin a := x end;", "begin", "  x := 5;",
             "  c := TCounter.Create(5); d := TCounter(c); e := TCounter.Create(1);",
             "  flag := c.Positive; same := d = c; fresh := e.Count;",
             "  four := VarArrayCreate([0, 1, 0, 1, 0, 1, 0, 1], varVariant);", "  c.Free; e.Free;",
             "  try cell := four[1, 1] except cell := ExceptionMessage end", "end."}));
  ASSERT_TRUE(script->Compile()) << script->LastError << " at " << script->LastErrorPos;
  script->Execute();
  const Variant flag = script->Find("flag")->GetValue();
  // The kind is checked beside the value: the getter answers the Integer -1, and the declared type
  // has to make the script see a real Boolean.
  EXPECT_EQ(VarType(flag), varBoolean);
  EXPECT_TRUE(VarSameValue(flag, true));
  EXPECT_TRUE(VarSameValue(script->Find("same")->GetValue(), true));
  EXPECT_TRUE(VarSameValue(script->Find("fresh")->GetValue(), 1));
  EXPECT_TRUE(VarSameValue(script->Find("cell")->GetValue(), "Variant array index out of bounds."))
      << VarToStr(script->Find("cell")->GetValue());

  TmvCustomVariable* x = script->Find("x");
  // The two arrays run in parallel: answers[i] is what the hook returns and seen[i] what the
  // script then reads from x, whose stored value is 5 throughout. Null gives 5, Empty gives Empty,
  // and 7 gives 7.
  const Variant answers[] = {Null(), Variant(), Variant(7)};
  const Variant seen[] = {Variant(5), Variant(), Variant(7)};
  for (std::size_t i = 0; i < std::size(answers); ++i) {
    // The hook captures the loop variable by reference, so it may be called only inside this loop.
    // It is cleared right after, before x is read again.
    x->OnGetVarValue = [&](const AnsiString&, TmvVarType, const Variant&) { return answers[i]; };
    script->CallFunction("ReadX", Null());
    EXPECT_TRUE(VarSameValue(script->Find("a")->GetValue(), seen[i])) << i;
  }
  x->OnGetVarValue = nullptr;
  // With the hook gone the read gives 5 again, which shows that the answers were used for single
  // reads and never stored in x.
  script->CallFunction("ReadX", Null());
  EXPECT_TRUE(VarSameValue(script->Find("a")->GetValue(), 5));

  // The constructor callback is never called here; only the item that the declaration text was
  // parsed into is looked at.
  TmvClassVariable* component = script->DeclareClass(TComponent::StaticClass(), "TObject");
  component->DeclareConstructor(
      "constructor Create(AOwner: TComponent)",
      [](TObject*, TClass, const AnsiString&, TmvMethodHelper*) { return Variant(); });
  TmvCustomVariable* create = component->FindOwnMember("Create");
  ASSERT_NE(create, nullptr);
  EXPECT_EQ(create->GetCount(), 1);
  EXPECT_EQ(create->TypeName, "Constructor");
  EXPECT_EQ(create->VarTyp, fvtConstructor);
}

}  // namespace
