// The script component: source lines, the language, the named items the
// compiled program consists of, compiling and running, and the flags that
// carry break, continue, exit and terminate through a running program.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/runtime/Classes.h"
#include "platform/runtime/Strings.h"
#include "script/Items.h"

class TmvScript;
class TmvStatement;

// Asked for the text of a used unit.
using TmvGetUnitEvent =
    std::function<void(TmvScript* sender, const AnsiString& unitName, AnsiString& unitText)>;
// Called before each executed statement; sender is the program it belongs to.
using TmvRunLineEvent =
    std::function<void(TmvScript* sender, const AnsiString& unitName, const AnsiString& sourcePos)>;

class TmvScript : public TComponent {
  RUNTIME_CLASS(TmvScript, TComponent)
 public:
  explicit TmvScript(TComponent* owner = nullptr);
  ~TmvScript() override;

  TStrings* Lines() const { return FLines.get(); }
  void SetLines(TStrings* value) { FLines->Assign(value); }

  // --- Compiling and running ---
  // True when Lines compiled; otherwise LastError, LastErrorPos and
  // LastErrorUnit say why.
  bool Compile();
  // Runs the main program. A run-time error leaves as the runtime's
  // exception, with LastError and LastErrorPos naming it and the position
  // of the statement that raised it.
  void Execute();
  // Stops a running script at its next statement.
  void Terminate();
  // Calls a procedure or function of this script with the elements of a
  // Variant array as its arguments; Null when there is no such routine.
  Variant CallFunction(const AnsiString& name, const Variant& params);
  // The same, copying the parameters back into Params afterwards.
  Variant CallFunction1(const AnsiString& name, Variant& params);
  // The value of one expression of the script's language in the context of
  // the running program, or the compile error text (EvaluationFailed set).
  Variant Evaluate(const AnsiString& expression);
  bool EvaluationFailed = false;
  // Frees the compiled program and its items.
  void Clear();
  // Declares the built-in type names, constants, exception variables and
  // functions.
  void AddRTTI();

  // --- Names ---
  // The item added last under the name (ignoring case) in this script.
  TmvCustomVariable* FindLocal(const AnsiString& name) const;
  // The same, then up the parent scripts.
  TmvCustomVariable* Find(const AnsiString& name) const;
  // Takes the item over; an empty name keeps it without making it findable.
  TmvCustomVariable* AddItem(const AnsiString& name, std::unique_ptr<TmvCustomVariable> item);
  // Makes an item that another owner keeps (a routine's parameter) findable here.
  void RegisterItem(const AnsiString& name, TmvCustomVariable* item);
  // Writes the visible item of that name, or declares a Variant variable here.
  void SetVariable(const AnsiString& name, const Variant& value);
  void DeclareType(const AnsiString& name, TmvVarType type);
  // A host function by its declaration text, called back in caller style
  // (arguments read from the helper) or with an argument array.
  TmvMethodHelper* DeclareFunction(const AnsiString& declaration, const TmvCallEvent& callback,
                                   const AnsiString& category = AnsiString(),
                                   const AnsiString& description = AnsiString());
  TmvMethodHelper* DeclareFunctionArgs(const AnsiString& declaration,
                                       const TmvCallArgsEvent& callback,
                                       const AnsiString& category = AnsiString(),
                                       const AnsiString& description = AnsiString());
  // A host class; nil when its name is already visible. Members are added
  // through the class item.
  TmvClassVariable* DeclareClass(TClass classRef, const AnsiString& ancestorName);
  // The class item registered under a name (up the parent scripts), or nil.
  TmvClassVariable* FindClass(const AnsiString& name) const;
  // A variable holding a reference to a host object, typed by its class.
  void DeclareObject(const AnsiString& name, TObject* instance);
  // An enumeration type and its values 0, 1, 2 ... (DeclareSet: 1, 2, 4 ...).
  void DeclareEnum(const AnsiString& typeName, const AnsiString& names);
  void DeclareSet(const AnsiString& typeName, const AnsiString& names);
  // Host names as the report registers them: nothing when the name is visible.
  void DeclareVariable(const AnsiString& name, const AnsiString& typeName, const Variant& value);
  // A read-only variable of the type named TypeName (fvtClass when there is
  // none), holding Value converted to it; nothing when the name is visible.
  void DeclareConst(const AnsiString& name, const AnsiString& typeName, const Variant& value);
  // The items in the order they were added or registered.
  const std::vector<TmvCustomVariable*>& Items() const { return FOrder; }

  // --- Running state ---
  void NotifyRunLine(const AnsiString& unitName, const AnsiString& sourcePos);
  // The outermost running program above this one, or this one.
  TmvScript* EntryScript();

  AnsiString SyntaxType = "PascalScript";
  AnsiString LastError;
  AnsiString LastErrorPos;
  AnsiString LastErrorUnit;
  bool HighCharIdents = false;
  bool LateClassBinding = false;
  TmvScript* ParentScript = nullptr;
  TmvScript* ActiveProgram = nullptr;
  bool ModulesAdded = false;

  bool BreakPending = false;
  bool ContinuePending = false;
  bool ExitPending = false;
  bool TerminatePending = false;
  bool Active = false;
  bool EntryFlag = false;
  // Script calls currently running under this entry script, and where the
  // stack stood when it started running.
  Integer CallDepth = 0;
  const char* StackBase = nullptr;

  std::unique_ptr<TmvStatement> MainStatement;
  TStrings* UnitSearchPath() const { return FUnitSearchPath.get(); }
  // The nested programs of this script's procedures (for Terminate).
  std::vector<TmvScript*> Procedures;

  TmvGetUnitEvent OnGetUnit;
  TmvRunLineEvent OnRunLine;
  TmvGetVariableValueEvent OnGetVarValue;

 private:
  void RecordRunError(const AnsiString& message);
  void DeclareEnumValues(const AnsiString& typeName, const AnsiString& names, bool bits);
  TmvMethodHelper* AddFunction(std::unique_ptr<TmvMethodHelper> helper, const AnsiString& category,
                               const AnsiString& description);

  std::unique_ptr<TStringList> FLines;
  std::unique_ptr<TStringList> FUnitSearchPath;
  std::vector<std::unique_ptr<TmvCustomVariable>> FItems;
  std::vector<TmvCustomVariable*> FOrder;
  std::multimap<AnsiString, TmvCustomVariable*> FNames;
  // The position of the statement that runs: it belongs to a statement of
  // the compiled program, which outlives the run.
  const AnsiString* FRunUnit = nullptr;
  const AnsiString* FRunPos = nullptr;
};

// Limits beyond which a script call is refused, so that unbounded recursion
// ends in an error instead of exhausting the stack: a nesting depth, and the
// stack that the running script may take (well inside the 8 MB of the GUI
// thread, whatever each level costs).
inline constexpr Integer kMaxScriptCallDepth = 1000;
inline constexpr std::ptrdiff_t kMaxScriptStack = 2 * 1024 * 1024;
