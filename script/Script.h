// The script component: source lines, the language, the named items the
// compiled program consists of, compiling and running, and the flags that
// carry break, continue, exit and terminate through a running program.
#pragma once

#include <atomic>
#include <bitset>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/runtime/Classes.h"
#include "platform/runtime/Strings.h"
#include "script/Items.h"
#include "script/RTTIModule.h"

class TmvScript;
class TmvStatement;

// Asked for the text of a used unit.
using TmvGetUnitEvent =
    std::function<void(TmvScript* sender, const AnsiString& unitName, AnsiString& unitText)>;
// Called before each executed statement; sender is the program it belongs to.
using TmvRunLineEvent =
    std::function<void(TmvScript* sender, const AnsiString& unitName, const AnsiString& sourcePos)>;

// A script's run-line event. The events set in the process are counted, so
// that a statement looks for one only while some script has one.
class TmvRunLineHandler {
 public:
  TmvRunLineHandler() = default;
  TmvRunLineHandler(const TmvRunLineHandler&) = delete;
  TmvRunLineHandler& operator=(const TmvRunLineHandler&) = delete;
  ~TmvRunLineHandler() { operator=(nullptr); }

  TmvRunLineHandler& operator=(TmvRunLineEvent event);
  TmvRunLineHandler& operator=(std::nullptr_t) { return operator=(TmvRunLineEvent()); }
  // Hands the event over, leaving none.
  TmvRunLineEvent Take();

  explicit operator bool() const { return static_cast<bool>(FEvent); }
  bool operator==(std::nullptr_t) const { return !FEvent; }
  void operator()(TmvScript* sender, const AnsiString& unitName,
                  const AnsiString& sourcePos) const {
    FEvent(sender, unitName, sourcePos);
  }

  static bool AnySet() { return FSetCount.load(std::memory_order_relaxed) != 0; }

 private:
  TmvRunLineEvent FEvent;
  inline static std::atomic<Integer> FSetCount{0};
};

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
  // Frees every item but the modules and what they declared, the compiled
  // program and the statement lines, and empties the last error.
  void Clear();
  // Frees the items added while ItemOwner was Owner, the compiled program
  // and the statement lines; the last error stays.
  void ClearItems(void* owner);
  // Frees the items added while ItemOwner was Owner, the newest first. The
  // compiled program goes with them, since its statements refer to items.
  void RemoveItemsOf(void* owner);
  // Frees the module instances and what they declared (and, as above, the
  // compiled program).
  void RemoveModules();
  // Creates one instance of every module class of the process-wide list
  // (the system module first), once per script.
  void AddRTTI();

  // --- Names ---
  // The item added last under the name (ignoring case) in this script.
  TmvCustomVariable* FindLocal(const AnsiString& name) const;
  // The same, then up the parent scripts.
  TmvCustomVariable* Find(const AnsiString& name) const;
  // Takes the item over, stamped with ItemOwner; an empty name keeps it
  // without making it findable.
  TmvCustomVariable* AddItem(const AnsiString& name, std::unique_ptr<TmvCustomVariable> item);
  // Keeps an anonymous object (an event adapter) for as long as the items
  // added with it, stamped with ItemOwner like them.
  TObject* AddOwnedObject(std::unique_ptr<TObject> object);
  // Takes an item out of the script without freeing it; an item that the
  // script does not hold raises the list's index error.
  std::unique_ptr<TmvCustomVariable> Remove(TmvCustomVariable* item);
  Integer GetItemCount() const { return static_cast<Integer>(FOrder.size()); }
  TmvCustomVariable* GetItem(Integer index) const;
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
  // A form, data module or frame with the components it owns as members of
  // its class (registered on the fly when needed), then the object itself
  // under its name. Other classes that are not registered add nothing.
  void DeclareComponent(TComponent* component);
  void DeclareForm(TComponent* form) { DeclareComponent(form); }
  // Host names as the report registers them: nothing when the name is visible.
  void DeclareVariable(const AnsiString& name, const AnsiString& typeName, const Variant& value);
  // A read-only variable of the type named TypeName (fvtClass when there is
  // none), holding Value converted to it; nothing when the name is visible.
  void DeclareConst(const AnsiString& name, const AnsiString& typeName, const Variant& value);
  // The items in the order they were added or registered.
  const std::vector<TmvCustomVariable*>& Items() const { return FOrder; }

  // --- Debugging support ---
  // Called by every statement before it runs: inline, it costs little.
  void NotifyRunLine(const AnsiString& unitName, const AnsiString& sourcePos) {
    TmvScript* entry = RunEntry ? RunEntry : EntryScript();
    entry->FRunUnit = &unitName;
    entry->FRunPos = &sourcePos;
    if (TmvRunLineHandler::AnySet())
      CallRunLineEvent(unitName, sourcePos);
  }
  // Notes that a statement starts on the line of SourcePos ("line:column").
  void AddStatementLine(const AnsiString& unitName, const AnsiString& sourcePos);
  bool HasStatementOnLine(Integer line, const AnsiString& unitName) const;
  // Per unit name (upper case), the sorted line numbers that hold a statement.
  std::map<AnsiString, std::unique_ptr<TStringList>> StatementLines;

  // --- The names the report engine uses for some of the above ---
  void AddObject(const AnsiString& name, TObject* instance) { DeclareObject(name, instance); }
  void AddVariable(const AnsiString& name, const AnsiString& typeName, const Variant& value) {
    DeclareVariable(name, typeName, value);
  }
  TmvMethodHelper* AddMethod(const AnsiString& declaration, const TmvCallArgsEvent& callback,
                             const AnsiString& category = AnsiString(),
                             const AnsiString& description = AnsiString()) {
    return DeclareFunctionArgs(declaration, callback, category, description);
  }
  void AddEnum(const AnsiString& typeName, const AnsiString& names) {
    DeclareEnum(typeName, names);
  }
  TmvClassVariable* AddClass(TClass classRef, const AnsiString& ancestorName) {
    return DeclareClass(classRef, ancestorName);
  }
  const AnsiString& ErrorMsg() const { return LastError; }
  const AnsiString& ErrorPos() const { return LastErrorPos; }
  TmvScript* Parent() const { return ParentScript; }
  void SetParent(TmvScript* parent) { ParentScript = parent; }

  // --- Running state ---
  // The outermost running program above this one, or this one.
  TmvScript* EntryScript() {
    for (TmvScript* script = this; script; script = script->ParentScript)
      if (script->EntryFlag)
        return script;
    return this;
  }
  // EntryScript as it was when this program started to run (by Execute or
  // as a routine's body); nil when it does not run.
  TmvScript* RunEntry = nullptr;

  AnsiString SyntaxType = "PascalScript";
  // Stamped into every item added while it is set: 1 while the modules
  // declare, a host around its own registrations.
  void* ItemOwner = nullptr;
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

  // Asked for a used unit's intermediate program before its source is compiled.
  TmvGetUnitEvent OnGetILUnit;
  TmvGetUnitEvent OnGetUnit;
  TmvRunLineHandler OnRunLine;
  TmvGetVariableValueEvent OnGetVarValue;

 private:
  void RecordRunError(const AnsiString& message);
  // Gives the line to the run-line event of this script or the nearest
  // parent script that has one.
  void CallRunLineEvent(const AnsiString& unitName, const AnsiString& sourcePos);
  void DeclareEnumValues(const AnsiString& typeName, const AnsiString& names, bool bits);
  TmvMethodHelper* AddFunction(std::unique_ptr<TmvMethodHelper> helper, const AnsiString& category,
                               const AnsiString& description);
  // Frees the items and owned objects whose tag passes, the newest first.
  template <class Pred>
  void FreeItemsWhere(Pred freed);
  void ClearProgram();

  std::unique_ptr<TStringList> FLines;
  std::unique_ptr<TStringList> FUnitSearchPath;
  std::vector<std::unique_ptr<TmvRTTIModule>> FModules;
  std::vector<std::pair<void*, std::unique_ptr<TObject>>> FOwnedObjects;
  std::vector<std::unique_ptr<TmvCustomVariable>> FItems;
  std::vector<TmvCustomVariable*> FOrder;
  std::multimap<AnsiString, TmvCustomVariable*> FNames;
  // Every character that a registered name has: a name with any other one
  // (a whole expression, say) is none of them.
  std::bitset<256> FNameCharacters;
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

// The most elements an array that a script declares, creates or resizes may
// hold: a size taken from hostile text must end in an error, not in
// exhausted memory.
inline constexpr Int64 kMaxArrayElements = 16 * 1024 * 1024;
// Raises the script error for bounds (pairs of low and high bound) of an
// array that would hold more than that.
void mvCheckArraySize(const std::vector<Integer>& bounds);
