/*
 * Implements the items a script program is made of: variables, callable routines, and helpers that
 * turn member access in a script into calls on host objects. Items are read through GetValue and
 * written through SetValue: variables answer from storage, routines run their own program, and
 * helpers act on ParentValue or ParentRef, which must be set beforehand. Call arguments and
 * indexes travel in the values of an item's child parameters. Objects reach the script as integer
 * addresses, recorded on the way out in a shared, locked table and checked against it on the way
 * back. Class variables gather the helpers of one class and search ancestors by name.
 */
#include "script/Items.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/runtime/SysUtils.h"
#include "platform/runtime/TypInfo.h"
#include "script/Declarations.h"
#include "script/Events.h"
#include "script/Script.h"
#include "script/ScriptMessages.h"
#include "script/Statements.h"

namespace {

// The live object whose property or method is giving objects to the script
// right now, if any.
struct TReachedThrough {
  // Null outside member access and when a member runs without an instance; an object handed out
  // then gets no holder.
  const TObject* Holder = nullptr;
  // True for plain and indexed properties, false for method calls. mvObjectToVariant uses it to
  // decide whether a dead address may come alive again.
  bool ByProperty = false;
};
// One per thread, so scripts running on different threads do not see each other's holder.
thread_local TReachedThrough ReachedThrough;

// Installs a holder for one scope and puts the previous one back afterwards, so a getter that
// reaches through a second object returns to the first one's holder.
class TReachingThrough {
 public:
  TReachingThrough(const TObject* holder, bool byProperty)
      : Saved(std::exchange(ReachedThrough, TReachedThrough{holder, byProperty})) {}
  ~TReachingThrough() { ReachedThrough = Saved; }
  TReachingThrough(const TReachingThrough&) = delete;
  TReachingThrough& operator=(const TReachingThrough&) = delete;

 private:
  TReachedThrough Saved;
};

}  // namespace

// Children are destroyed first to last, and a slot is already null while its object's destructor
// runs, so a destructor looking at the list finds null there and not itself.
void TmvItemList::Clear() {
  for (auto& child : Children)
    child.reset();
  Children.clear();
}

// Takes ownership and returns the new child's index.
Integer TmvItemList::Add(std::unique_ptr<TObject> item) {
  Children.push_back(std::move(item));
  return GetCount() - 1;
}

// Hands ownership back to the caller, or returns null when the item is not in the list. Later
// children move down by one, so indexes that Add returned for them no longer fit.
std::unique_ptr<TObject> TmvItemList::Remove(TObject* item) {
  auto it = std::find_if(Children.begin(), Children.end(),
                         [item](const auto& child) { return child.get() == item; });
  if (it == Children.end())
    return nullptr;
  // Moved out before the erase, which would otherwise destroy the object.
  std::unique_ptr<TObject> owned = std::move(*it);
  Children.erase(it);
  return owned;
}

// UpperName is worked out once from the name; code that changes Name later has to set UpperName
// too, as the TmvMethodHelper constructor does.
TmvCustomVariable::TmvCustomVariable(const AnsiString& name, const AnsiString& typeName,
                                     TmvVarType varTyp)
    : Name(name),
      VarTyp(varTyp),
      TypeName(typeName),
      UpperName(AnsiUpperCase(name)),
      Value(Null()) {}

// A write to a read-only item is dropped silently, without an error.
void TmvCustomVariable::SetValue(const Variant& value) {
  if (!ReadOnly)
    Value = value;
}

Variant TmvCustomVariable::GetValue() {
  return Value;
}

// Class and enumeration items show their declared type name; the other codes show a fixed one, so
// an item with code fvtInt reads "Integer" whatever its TypeName says.
AnsiString TmvCustomVariable::TypeNameText() const {
  switch (VarTyp) {
    case fvtInt:
      return "Integer";
    case fvtBool:
      return "Boolean";
    case fvtFloat:
      return "Extended";
    case fvtChar:
      return "Char";
    case fvtString:
      return "String";
    case fvtClass:
    case fvtEnum:
      return TypeName;
    case fvtArray:
      return "Array";
    case fvtInt64:
      return "Int64";
    default:
      return "Variant";
  }
}

// The Variant type that a variable of each type code stores.
static TVarType StoredType(TmvVarType varTyp) {
  switch (varTyp) {
    case fvtInt:
      return varInteger;
    case fvtBool:
      return varBoolean;
    case fvtFloat:
      return varDouble;
    case fvtString:
      return varString;
    case fvtInt64:
      return varInt64;
    // Codes without a fixed stored type; varEmpty tells SetValue and Assign to keep the value as
    // it comes.
    default:
      return varEmpty;
  }
}

// Converts the value to the variable's type unless it already has it. Writing the integer 3 to a
// fvtFloat variable finds varInteger against varDouble and stores 3.0; a variable without a fixed
// type takes the value unchanged.
void TmvVariable::SetValue(const Variant& value) {
  if (ReadOnly)
    return;
  const TVarType stored = StoredType(VarTyp);
  if (stored == varEmpty || value.VType() == stored) {
    Value = value;
    return;
  }
  switch (VarTyp) {
    case fvtInt:
      Value = static_cast<Integer>(value);
      break;
    case fvtBool:
      Value = static_cast<bool>(value);
      break;
    case fvtFloat:
      Value = static_cast<Double>(value);
      break;
    case fvtString:
      Value = static_cast<AnsiString>(value);
      break;
    case fvtInt64:
      Value = static_cast<Int64>(value);
      break;
    default:
      Value = value;
  }
}

// Same outcome as SetValue, but a value that needs no conversion is moved in instead of copied.
// Read-only items and conversions are left to SetValue.
void TmvVariable::Assign(Variant value) {
  const TVarType stored = StoredType(VarTyp);
  if (ReadOnly || (stored != varEmpty && value.VType() != stored)) {
    SetValue(value);
    return;
  }
  Value = std::move(value);
}

// The hook's answer replaces the stored value unless it is Null.
static Variant ReadThroughHook(TmvCustomVariable& item, const Variant& stored) {
  if (!item.OnGetVarValue)
    return stored;
  Variant answer = item.OnGetVarValue(item.Name, item.VarTyp, stored);
  return VarIsNull(answer) ? stored : answer;
}

Variant TmvVariable::GetValue() {
  if (!OnGetVarValue)
    return Value;
  return ReadThroughHook(*this, Value);
}

// The text is kept in TextValue, not in Value, which is why TmvProcVariable treats text results
// and text locals separately.
void TmvStringVariable::SetValue(const Variant& value) {
  if (!ReadOnly)
    TextValue = static_cast<AnsiString>(value);
}

Variant TmvStringVariable::GetValue() {
  if (!OnGetVarValue)
    return TextValue;
  return ReadThroughHook(*this, Variant(TextValue));
}

// --- TmvProcVariable ----------------------------------------------------------------

namespace {

// Runs an action when the scope ends, however it ends.
template <class Action>
class TOnExit {
 public:
  explicit TOnExit(Action action) : FAction(std::move(action)) {}
  // Runs inside a destructor, so the action must not let an exception out: that would end the
  // program.
  ~TOnExit() { FAction(); }
  TOnExit(const TOnExit&) = delete;
  TOnExit& operator=(const TOnExit&) = delete;

 private:
  Action FAction;
};

}  // namespace

TmvProcVariable::TmvProcVariable(const AnsiString& name, bool isFunction, TmvScript* parent,
                                 const AnsiString& typeName, TmvVarType varTyp)
    : TmvCustomVariable(name, typeName, varTyp),
      IsFunction(isFunction),
      Program(std::make_unique<TmvScript>()) {
  // Keeps script assignments from overwriting the routine. Its program takes the syntax and class
  // binding of the parent; for a function it also owns the "Result" variable, and Target merely
  // points at it.
  ReadOnly = true;
  Program->ParentScript = parent;
  Program->SyntaxType = parent->SyntaxType;
  Program->LateClassBinding = parent->LateClassBinding;
  if (isFunction)
    Target = Program->AddItem("Result", MakeVariable("Result", typeName, varTyp));
}

TmvProcVariable::~TmvProcVariable() = default;

// Reading a routine runs it with whatever values its parameters hold at that moment.
Variant TmvProcVariable::GetValue() {
  Run();
  return TakeResult(false);
}

// With storing set, the value is moved straight into the parameter, past anything its SetValue
// would do, and the caller's argument is left spent. Read-only parameters are skipped on that
// path.
inline void TmvProcVariable::Store(TmvCustomVariable* parameter, Variant& value, bool storing) {
  if (!storing)
    parameter->SetValue(value);
  else if (!parameter->ReadOnly)
    parameter->Value = std::move(value);
}

// Runs the routine's main statement once. Depth, stack base and active program are kept in the
// entry script, so nested routines of one run share the same limits.
void TmvProcVariable::Run() {
  TmvScript* entry = Program->EntryScript();
  // Only the address of this local matters: it shows how far the machine stack has got.
  const char stackMark = 0;
  // The distance is taken as an absolute value, so the direction of stack growth does not matter.
  // Without a base yet, this call is the outermost and the test is skipped.
  const bool stackSpent =
      entry->StackBase && std::abs(entry->StackBase - &stackMark) > kMaxScriptStack;
  if (entry->CallDepth >= kMaxScriptCallDepth || stackSpent)
    throw Exception("Слишком глубокая рекурсия: вложенных вызовов "_a +
                    std::to_string(entry->CallDepth));
  // Set after the limit check, so a refused call throws with nothing to undo. Call reads Running
  // to tell a nested call from a first one.
  const TFlagSetter running(Running);
  const TCountSetter depth(entry->CallDepth);
  TmvScript* const savedActive = entry->ActiveProgram;
  TmvScript* const savedRunEntry = Program->RunEntry;
  // A routine the host calls by name, outside Execute, measures the stack
  // from its own start.
  const bool outermost = !entry->StackBase;
  // Set up before the state below is changed, so an exception from the reset or from the body
  // still puts it back. Clearing the pending flags keeps an exit out of this run from stopping the
  // next one.
  const TOnExit restore([&] {
    Program->ExitPending = false;
    Program->TerminatePending = false;
    Program->Active = false;
    Program->RunEntry = savedRunEntry;
    entry->ActiveProgram = savedActive;
    if (outermost)
      entry->StackBase = nullptr;
  });
  if (outermost)
    entry->StackBase = &stackMark;
  // A plain result, found by the first reset, starts at the empty value
  // found then.
  if (FPlainResult)
    Target->Value = FEmptyResult;
  else if (IsFunction)
    ResetResult();
  entry->ActiveProgram = Program.get();
  Program->RunEntry = entry;
  Program->ExitPending = false;
  Program->TerminatePending = false;
  Program->Active = true;
  Program->MainStatement->Execute();
}

// Where the result is read depends on its kind: a hook goes first, then text from TextValue, then
// a plain Value, and other kinds answer through GetValue. With take set the result is moved out
// and its storage left spent, which Call asks for only when PopFrame is about to restore that
// storage.
inline Variant TmvProcVariable::TakeResult(bool take) {
  if (!IsFunction)
    return Null();
  if (Target->OnGetVarValue)
    return Target->GetValue();
  if (FTextResult)
    return take ? Variant(std::move(FTextResult->TextValue)) : Variant(FTextResult->TextValue);
  if (!FPlainResult)
    return Target->GetValue();
  return take ? std::move(Target->Value) : Target->Value;
}

// A typed result starts at its type's empty value, an untyped one at Empty:
// the Empty value written through the result's conversion, found once.
void TmvProcVariable::ResetResult() {
  if (!FEmptyResultKnown) {
    FTextResult = dynamic_cast<TmvStringVariable*>(Target);
    // An exact match rather than a dynamic_cast: a class derived from TmvVariable may answer
    // differently in GetValue, so it must not take the shortcuts that read Target->Value directly.
    FPlainResult = typeid(*Target) == typeid(TmvVariable);
    Target->SetValue(Unassigned());
    FEmptyResult = Target->Value;
    FEmptyResultKnown = true;
  }
  if (FTextResult)
    FTextResult->TextValue.clear();
  else
    Target->Value = FEmptyResult;
}

// Lists what a nested call has to save: the result first, then the parameters, then the remaining
// variables. PushFrame and PushTexts count on that order. The lists are built once, so items added
// to the program later are not saved.
void TmvProcVariable::FindLocals() {
  std::vector<TmvCustomVariable*> found;
  if (IsFunction)
    found.push_back(Target);
  for (const auto& parameter : Children)
    found.push_back(static_cast<TmvCustomVariable*>(parameter.get()));
  for (TmvCustomVariable* item : Program->Items()) {
    // A parameter may also be among the program's items. Listed twice, it would be saved a second
    // time after its value had been moved out, and PopFrame would put that spent value back last.
    const bool listed = std::find(found.begin(), found.end(), item) != found.end();
    if (!listed && (dynamic_cast<TmvVariable*>(item) || dynamic_cast<TmvParamItem*>(item)))
      found.push_back(item);
  }
  for (TmvCustomVariable* item : found) {
    // Text variables go in a list of their own because their content is in TextValue and is saved
    // as plain text.
    if (auto* text = dynamic_cast<TmvStringVariable*>(item))
      FTextLocals.push_back(text);
    else
      FValueLocals.push_back(item);
  }
  FLocalsKnown = true;
}

// A routine that is running has reset its result once, so FTextResult
// tells which list holds the result.
inline void TmvProcVariable::PushFrame(Integer arguments, bool moveResult) {
  // Saved frames lie end to end in one vector that grows but does not shrink, with
  // FSavedValueCount as the top. With three value locals the first frame takes slots 0 to 2 and
  // the next one 3 to 5.
  const std::size_t values = FValueLocals.size();
  const std::size_t top = FSavedValueCount + values;
  if (FSavedValues.size() < top)
    FSavedValues.resize(top);
  // Taken after the resize, which may move the storage.
  Variant* saved = FSavedValues.data() + FSavedValueCount;
  FSavedValueCount = top;
  TmvCustomVariable* const* locals = FValueLocals.data();
  const bool resultMoved = moveResult && IsFunction;
  // The first locals are about to be overwritten, the result by the reset in Run and the
  // parameters by Store, so they can be moved. An Integer function with two arguments and one more
  // local has 4 values and moves min(4, 2 + 1) = 3. A text result is in the other list and is not
  // counted.
  const std::size_t moved =
      std::min(values, static_cast<std::size_t>(arguments) + (resultMoved && !FTextResult ? 1 : 0));
  std::size_t i = 0;
  for (; i < moved; ++i)
    saved[i] = std::move(locals[i]->Value);
  // The remaining locals are copied, not moved, because the nested run starts with the values they
  // hold now.
  for (; i < values; ++i)
    saved[i] = locals[i]->Value;
  if (!FTextLocals.empty())
    PushTexts(resultMoved && FTextResult);
}

void TmvProcVariable::PushTexts(bool moveResult) {
  const std::size_t texts = FTextLocals.size();
  if (FSavedTexts.size() < FSavedTextCount + texts)
    FSavedTexts.resize(FSavedTextCount + texts);
  AnsiString* saved = FSavedTexts.data() + FSavedTextCount;
  FSavedTextCount += texts;
  for (std::size_t i = 0; i < texts; ++i) {
    // FindLocals puts the result first, so index 0 is the text result. It is swapped out without a
    // copy, and whatever old text comes back in exchange is cleared by ResetResult.
    if (i == 0 && moveResult)
      saved[i].swap(FTextLocals[i]->TextValue);
    else
      saved[i] = FTextLocals[i]->TextValue;
  }
}

// Puts back the topmost frame, so frames must be popped in the reverse order of their pushes. The
// slots stay allocated for the next nested call.
inline void TmvProcVariable::PopFrame() {
  const std::size_t values = FValueLocals.size();
  FSavedValueCount -= values;
  Variant* saved = FSavedValues.data() + FSavedValueCount;
  TmvCustomVariable* const* locals = FValueLocals.data();
  for (std::size_t i = 0; i < values; ++i)
    locals[i]->Value = std::move(saved[i]);
  const std::size_t texts = FTextLocals.size();
  if (texts == 0)
    return;
  FSavedTextCount -= texts;
  AnsiString* savedText = FSavedTexts.data() + FSavedTextCount;
  // Swapping leaves the used text buffers in the saved slots, where the next frame can reuse them.
  for (std::size_t i = 0; i < texts; ++i)
    FTextLocals[i]->TextValue.swap(savedText[i]);
}

// Stores the arguments and runs the routine. A first call writes straight into the parameters; a
// call made while the routine is already running saves the outer run's locals first. The count
// must not exceed the number of parameters.
Variant TmvProcVariable::Call(Variant* arguments, Integer count, bool storing) {
  if (!Running) {
    for (Integer k = 0; k < count; ++k)
      Store(static_cast<TmvCustomVariable*>(Children[k].get()), arguments[k], storing);
    Run();
    return TakeResult(false);
  }
  if (!FLocalsKnown)
    FindLocals();
  // Must come before the arguments are stored, because storing them overwrites the parameters of
  // the outer run.
  PushFrame(count, true);
  // The return value is built before this guard's destructor runs, so PopFrame cannot overwrite
  // the result on its way out.
  const TOnExit popFrame([this] { PopFrame(); });
  for (Integer k = 0; k < count; ++k)
    Store(static_cast<TmvCustomVariable*>(Children[k].get()), arguments[k], storing);
  Run();
  // A shortcut for the plain case: the same answer TakeResult(true) would give, with fewer tests.
  if (FPlainResult && !Target->OnGetVarValue)
    return std::move(Target->Value);
  return TakeResult(true);
}

// Copies all locals and moves none, so they stay usable after the save. Pair it with
// RestoreLocals, in nested order with other saves.
void TmvProcVariable::SaveLocals() {
  if (!FLocalsKnown)
    FindLocals();
  PushFrame(0, false);
}

void TmvProcVariable::RestoreLocals() {
  PopFrame();
}

// --- TmvArrayHelper -------------------------------------------------------------------

namespace {

// The integer parameters p0, p1 ... of an indexing helper.
void AddIndexParameters(TmvItemList& helper, Integer count) {
  for (Integer i = 0; i < count; ++i)
    helper.Add(
        std::make_unique<TmvParamItem>("p" + std::to_string(i), false, false, "Integer", fvtInt));
}

// The values written into those parameters.
std::vector<Integer> IndexValues(const TmvItemList& helper) {
  // Child i holds the index for dimension i, converted to Integer here whatever type the script
  // wrote.
  std::vector<Integer> indexes;
  for (const auto& child : helper.Children)
    indexes.push_back(static_cast<Integer>(static_cast<TmvCustomVariable*>(child.get())->Value));
  return indexes;
}

// The character at a 1-based position as a one-character text.
AnsiString CharAt(const Variant& value, Integer position) {
  const auto text = static_cast<AnsiString>(value);
  return AnsiString(1, text[mvCharOffset(text, position)]);
}

}  // namespace

TmvArrayHelper::TmvArrayHelper(const AnsiString& typeName, TmvVarType varTyp, Integer dimensions)
    : TmvCustomVariable(AnsiString(), typeName, varTyp) {
  AddIndexParameters(*this, dimensions);
}

std::vector<Integer> TmvArrayHelper::Indexes() const {
  return IndexValues(*this);
}

Variant TmvArrayHelper::GetValue() {
  return VarArrayGet(ParentRef->Value, Indexes());
}

// Changes the element in place inside the parent's Value, unlike TmvIndexHelper, which edits a
// copy and assigns the whole array back.
void TmvArrayHelper::SetValue(const Variant& value) {
  VarArrayPut(ParentRef->Value, value, Indexes());
}

// --- TmvStringHelper ------------------------------------------------------------------

std::size_t mvCharOffset(const AnsiString& text, Integer position) {
  // For "abc", position 1 gives offset 0 and position 3 gives offset 2, while 0 and 4 raise the
  // range error. An empty text has no valid position.
  if (position < 1 || position > static_cast<Integer>(text.size()))
    throw ERangeError("Range check error");
  return static_cast<std::size_t>(position - 1);
}

// Uses the first character of the value: "xyz" put at position 2 of "abc" gives "axc". Both the
// position and the value are checked before the text changes, so a failure leaves it as it was.
void mvPutChar(AnsiString& text, Integer position, const Variant& value) {
  const std::size_t offset = mvCharOffset(text, position);
  const auto character = static_cast<AnsiString>(value);
  if (character.empty())
    throw ERangeError("Range check error");
  text[offset] = character[0];
}

TmvStringHelper::TmvStringHelper() : TmvCustomHelper("__StringHelper", "Char", fvtChar) {
  AddIndexParameters(*this, 1);
}

Variant TmvStringHelper::GetValue() {
  return CharAt(ParentValue, IndexValues(*this)[0]);
}

// Edits a copy of the parent's text and assigns the whole text back, so the parent's own SetValue
// decides on conversion and read-only state.
void TmvStringHelper::SetValue(const Variant& value) {
  auto text = static_cast<AnsiString>(ParentValue);
  mvPutChar(text, IndexValues(*this)[0], value);
  ParentRef->SetValue(text);
}

// --- TmvIndexHelper -------------------------------------------------------------------

TmvIndexHelper::TmvIndexHelper(Integer indexes)
    : TmvCustomHelper("__IndexHelper", "Variant", fvtVariant) {
  AddIndexParameters(*this, indexes);
}

// Decides by the value found at run time: a string with a single index gives a character, an array
// gives an element. A string with two indexes falls through to the array test and raises.
Variant TmvIndexHelper::GetValue() {
  const std::vector<Integer> indexes = IndexValues(*this);
  if (VarIsStr(ParentValue) && indexes.size() == 1)
    return CharAt(ParentValue, indexes[0]);
  if (VarIsArray(ParentValue))
    return VarArrayGet(ParentValue, indexes);
  throw Exception(SArrayRequired);
}

void TmvIndexHelper::SetValue(const Variant& value) {
  const std::vector<Integer> indexes = IndexValues(*this);
  if (VarIsStr(ParentValue) && indexes.size() == 1) {
    auto text = static_cast<AnsiString>(ParentValue);
    mvPutChar(text, indexes[0], value);
    ParentRef->SetValue(text);
    return;
  }
  if (!VarIsArray(ParentValue))
    throw Exception(SArrayRequired);
  // The element is changed in a copy, which then goes through the parent's SetValue.
  Variant array = ParentValue;
  VarArrayPut(array, value, indexes);
  ParentRef->SetValue(array);
}

std::unique_ptr<TmvCustomVariable> MakeVariable(const AnsiString& name, const AnsiString& typeName,
                                                TmvVarType varTyp) {
  std::unique_ptr<TmvCustomVariable> item;
  if (varTyp == fvtChar || varTyp == fvtString)
    item = std::make_unique<TmvStringVariable>(name, typeName, varTyp);
  else
    item = std::make_unique<TmvVariable>(name, typeName, varTyp);
  // SetValue ignores read-only items, so a variable has to be marked read-only after this, not
  // before.
  item->SetValue(InitialValue(varTyp));
  return item;
}

// The default 0 also serves classes, where it means no object, and floats, where MakeVariable's
// SetValue turns it into 0.0. Characters start as an empty text.
Variant InitialValue(TmvVarType varTyp) {
  switch (varTyp) {
    case fvtBool:
      return false;
    case fvtChar:
    case fvtString:
      return AnsiString();
    case fvtArray:
    case fvtVariant:
    case fvtEnum:
    case fvtConstructor:
      return Null();
    default:
      return 0;
  }
}

// --- TmvMethodHelper ------------------------------------------------------------------

TmvMethodHelper::TmvMethodHelper(const AnsiString& declaration, TmvScript* script)
    : TmvCustomHelper(AnsiString(), AnsiString(), fvtVariant), Declaration(declaration) {
  // The parsed item is temporary: its description is copied and its parameters are moved over.
  // "function Add(a, b: Integer): Integer" gives the name Add and two children, so ArgArray runs
  // from 0 to 1.
  std::unique_ptr<TmvCustomVariable> parsed = mvParseDeclaration(declaration, script);
  Name = parsed->Name;
  UpperName = parsed->UpperName;
  TypeName = parsed->TypeName;
  VarTyp = parsed->VarTyp;
  MacroArgs = parsed->MacroArgs;
  ReadOnly = true;
  Children = std::move(parsed->Children);
  // Without parameters the bounds would be 0 to -1, so no array is made.
  if (GetCount() > 0)
    ArgArray = VarArrayCreate({0, GetCount() - 1}, varVariant);
}

// The index just past the last parameter stands for the value being assigned. In a write to a
// property with one index, ArgValue(0) is the index and ArgValue(1) the new value.
const Variant& TmvMethodHelper::ArgValue(Integer index) const {
  if (index == GetCount())
    return AssignedValue;
  return Param(index)->Value;
}

// The value stays in the parameter after the call, so a callback can hand a result back through
// it.
void TmvMethodHelper::SetArgValue(Integer index, const Variant& value) {
  Param(index)->Value = value;
}

// Argument-array style: the parameters go into the array, by-reference
// elements come back out of it.
Variant TmvMethodHelper::CallArgs(const AnsiString& name, Variant& params) {
  // Fills just the parameter slots; SetValue passes an array with one more element, the assigned
  // value, which is left alone.
  for (Integer i = 0; i < GetCount(); ++i)
    VarArrayPut(params, Param(i)->Value, {i});
  Variant result = ArgsCallback(mvVariantToObject(ParentValue), ClassRef, name, params);
  for (Integer i = 0; i < GetCount(); ++i)
    if (static_cast<TmvParamItem*>(Param(i))->ByRef)
      Param(i)->Value = VarArrayGet(params, {i});
  return result;
}

// One callback can serve reads and writes by name: an indexed property Items arrives as
// "ITEMS.GET" here and as "ITEMS.SET" from SetValue.
Variant TmvMethodHelper::GetValue() {
  return IsIndexedProperty ? CallNamed(UpperName + ".GET") : CallNamed(UpperName);
}

// Prefers the callback that receives the helper itself, then the argument-array one; with neither
// the answer is 0.
Variant TmvMethodHelper::CallNamed(const AnsiString& name) {
  if (CallerCallback) {
    TObject* instance = mvVariantToObject(ParentValue);
    // Has to last for the whole callback, because the callback turns objects into script values
    // while it runs and they take their holder from here.
    const TReachingThrough reaching(instance, IsIndexedProperty);
    return CallerCallback(instance, ClassRef, name, this);
  }
  if (ArgsCallback) {
    const TReachingThrough reaching(mvVariantToObject(ParentValue), IsIndexedProperty);
    return CallArgs(name, ArgArray);
  }
  return 0;
}

// Assigning to an ordinary method has no effect.
void TmvMethodHelper::SetValue(const Variant& value) {
  if (!IsIndexedProperty)
    return;
  const AnsiString name = UpperName + ".SET";
  if (CallerCallback) {
    // Valid just for the length of the callback, which reads it through ArgValue(GetCount()). It
    // is cleared even if the callback throws, so no old value is left for a later call.
    AssignedValue = value;
    TryFinally([&] { CallerCallback(mvVariantToObject(ParentValue), ClassRef, name, this); },
               [this] { AssignedValue = Null(); });
  } else if (ArgsCallback) {
    // ArgArray has no room for the assigned value, so a longer array is built: with two indexes it
    // runs from 0 to 2 and element 2 is the value.
    Variant params = VarArrayCreate({0, GetCount()}, varVariant);
    VarArrayPut(params, value, {GetCount()});
    CallArgs(name, params);
  }
}

// --- Object references -----------------------------------------------------------------

namespace {

// Hears from the components handed to scripts when they are freed, by the
// script or along with their owner.
class TFreedComponentWatch : public TComponent {
  RUNTIME_CLASS(TFreedComponentWatch, TComponent)

 protected:
  void Notification(TComponent* component, TOperation operation) override;
};

// Shared by all threads: hold Lock while using Objects or Clock. The mutex is not recursive, so
// MarkFreed relies on its caller's lock and takes none itself.
struct TKnownObjects {
  std::mutex Lock;
  struct TEntry {
    bool Alive = false;
    // The object as a component, whose free notification the watch receives.
    TComponent* Component = nullptr;
    // For an object that is no component: the object it was first reached
    // through (a form for its font, a document for its items), which frees it.
    const TObject* Holder = nullptr;
    // Objects that took this one as their holder. An entry can be out of date, so MarkFreed
    // compares Holder before acting on it.
    std::vector<const TObject*> Held;
    // Ticks of Clock when the object was last handed out alive and when it
    // was last heard to be freed.
    std::uint64_t AliveSince = 0;
    // Zero until the first freeing is heard.
    std::uint64_t DiedAt = 0;
  };
  // Every object handed out. A freed one stays, no longer alive, until its
  // address is handed out again, so that a script still holding it is told
  // it is gone; the entries are bounded by the addresses ever used.
  std::unordered_map<const TObject*, TEntry> Objects;
  // A counter, not a time: it goes up by one at each hand-out of a new or revived object and at
  // each freeing, so ticks compare as order.
  std::uint64_t Clock = 0;
  // Never deleted: components freed at the program's end still tell it.
  TFreedComponentWatch* Watch = new TFreedComponentWatch();

  // The object is freed, and with it what it holds. The lock is held.
  void MarkFreed(const TObject* object) {
    // A work list instead of recursion, so long chains of holders do not deepen the stack.
    std::vector<const TObject*> freed{object};
    while (!freed.empty()) {
      const TObject* current = freed.back();
      freed.pop_back();
      const auto it = Objects.find(current);
      if (it == Objects.end())
        continue;
      // Cleared before the held objects are followed, so holders that point at each other are
      // visited once.
      it->second.Alive = false;
      it->second.DiedAt = ++Clock;
      // Emptied at the same time, so a later object at this address does not inherit the old one's
      // list.
      for (const TObject* held : std::exchange(it->second.Held, {})) {
        const auto heldIt = Objects.find(held);
        // A held address may since have been freed or taken over under another holder; it dies
        // here only if this object is still its holder.
        if (heldIt != Objects.end() && heldIt->second.Alive && heldIt->second.Holder == current)
          freed.push_back(held);
      }
    }
  }
};

TKnownObjects& KnownObjects() {
  static TKnownObjects known;
  return known;
}

// Arrives while the component is being destroyed, so the table is searched by address alone.
// Entries already dead are skipped, which keeps their time of freeing.
void TFreedComponentWatch::Notification(TComponent* component, TOperation operation) {
  if (operation == TOperation::opRemove && component) {
    TKnownObjects& known = KnownObjects();
    const std::lock_guard<std::mutex> guard(known.Lock);
    if (auto it = known.Objects.find(component); it != known.Objects.end() && it->second.Alive)
      known.MarkFreed(component);
  }
  TComponent::Notification(component, operation);
}

}  // namespace

// Gives the script an object as its address and records it as alive, so mvVariantToObject will
// accept the number later. Null becomes 0.
Variant mvObjectToVariant(TObject* object) {
  if (!object)
    return 0;
  const auto handle = static_cast<long long>(reinterpret_cast<std::intptr_t>(object));
  TKnownObjects& known = KnownObjects();
  const std::lock_guard<std::mutex> guard(known.Lock);
  // Leaves an existing entry unchanged; added tells whether the address is seen for the first
  // time.
  const auto [it, added] = known.Objects.try_emplace(object);
  TKnownObjects::TEntry& entry = it->second;
  // A component still listed lives (its freeing would have been heard).
  if (entry.Alive && entry.Component)
    return handle;
  // Traced by ticks: a list is handed out at 1, its item at 2, and the item is freed at 3. Reading
  // the address from the list's property finds 1 < 3, so it stays dead. Through a list handed out
  // at 4 the address comes alive again at 5.
  const TReachedThrough through = ReachedThrough;
  TKnownObjects::TEntry* holder = nullptr;
  // An object that returns itself does not become its own holder, and an unknown holder counts as
  // none.
  if (through.Holder && through.Holder != object)
    if (const auto holderIt = known.Objects.find(through.Holder); holderIt != known.Objects.end())
      holder = &holderIt->second;
  // A freed address read back out of a property of an object that was there
  // before the freeing (a list's Objects[], a collection's Items[]) is a
  // leftover reference: it stays freed and is never touched. Constructors,
  // methods and objects handed out since may give the address anew.
  if (!added && !entry.Alive && through.ByProperty && holder && holder->AliveSince < entry.DiedAt)
    return handle;
  // An object that is none may have been freed unheard and its address taken
  // by a component since.
  const bool anew = !entry.Alive;
  if (anew)
    entry.AliveSince = ++known.Clock;
  entry.Alive = true;
  // Looks into the object itself, so it must stay below the return for dead addresses.
  entry.Component = dynamic_cast<TComponent*>(object);
  if (entry.Component) {
    entry.Component->FreeNotification(known.Watch);
    // A component reports its own freeing and needs no holder; clearing this makes MarkFreed pass
    // over it in an earlier holder's list.
    entry.Holder = nullptr;
  } else if (anew) {
    // Set just once per life, so the first holder stays and the object is not listed again at each
    // hand-out.
    entry.Holder = holder ? through.Holder : nullptr;
    if (holder)
      holder->Held.push_back(object);
  }
  return handle;
}

// Null, Empty and 0 mean no object. Any other number must be an address that was handed out and is
// still marked alive, or an exception is raised. The lookup goes by address, without touching the
// object.
TObject* mvVariantToObject(const Variant& value) {
  if (VarIsNull(value) || VarIsEmpty(value))
    return nullptr;
  const auto address = static_cast<std::intptr_t>(static_cast<long>(value));
  if (address == 0)
    return nullptr;
  auto* object = reinterpret_cast<TObject*>(address);
  TKnownObjects& known = KnownObjects();
  const std::lock_guard<std::mutex> guard(known.Lock);
  const auto it = known.Objects.find(object);
  if (it == known.Objects.end())
    throw Exception("Число "_a + std::to_string(address) + " не является ссылкой на объект"_a);
  if (!it->second.Alive)
    throw Exception("Объект уже освобожден"_a);
  return object;
}

// Marks the object, and what it holds, as freed. Call it while the object still exists, because a
// component is asked here to drop its notification. Unknown or already dead objects are ignored.
void mvForgetObject(TObject* object) {
  TKnownObjects& known = KnownObjects();
  const std::lock_guard<std::mutex> guard(known.Lock);
  const auto it = known.Objects.find(object);
  if (it == known.Objects.end() || !it->second.Alive)
    return;
  // Without this the watch would hear of the same component again when it is destroyed.
  if (it->second.Component)
    it->second.Component->RemoveFreeNotification(known.Watch);
  known.MarkFreed(object);
}

// --- TmvPropertyHelper -------------------------------------------------------------------

Variant TmvPropertyHelper::GetValue() {
  // Resolved first, so a freed object raises before any getter runs. A published property without
  // an instance reads as Null, while a getter is called even with a null instance.
  TObject* instance = mvVariantToObject(ParentValue);
  const TReachingThrough reaching(instance, true);
  Variant result = Null();
  if (IsPublished && instance)
    result = GetPublished(instance);
  else if (!IsPublished && Getter)
    result = Getter(instance, ClassRef, UpperName);
  // Published Booleans arrive as ordinals, so 1 becomes true here and 0 false; Null stays Null.
  if (VarTyp == fvtBool && !VarIsNull(result))
    result = !(result == Variant(0));
  return result;
}

void TmvPropertyHelper::SetValue(const Variant& value) {
  if (ReadOnly)
    return;
  TObject* instance = mvVariantToObject(ParentValue);
  if (!IsPublished) {
    if (Setter)
      Setter(instance, ClassRef, UpperName, value);
    return;
  }
  // Reading a published property without an object gives Null, but writing one is an error, since
  // the value would be lost.
  if (!instance)
    throw Exception("Свойство "_a + Name + ": объект не задан"_a);
  SetPublished(instance, value);
}

// By the kind of the property's type; kinds a script cannot hold give Null.
Variant TmvPropertyHelper::GetPublished(const TObject* instance) const {
  // Looked up on the instance at each access, so a class without the property gives Null.
  PPropInfo prop = GetPropInfo(instance, Name);
  if (!prop)
    return Null();
  switch (prop->Kind()) {
    case tkInteger:
    case tkEnumeration:
    case tkSet:
      return static_cast<Integer>(GetOrdProp(instance, prop));
    case tkClass:
      // Records the object with the holder that GetValue has set, so a font read from a form is
      // marked freed along with the form.
      return mvObjectToVariant(GetObjectProp(instance, prop));
    case tkChar:
    case tkWChar:
      return AnsiString(1, static_cast<char>(GetOrdProp(instance, prop)));
    case tkFloat:
      return static_cast<Double>(GetFloatProp(instance, prop));
    case tkString:
    case tkLString:
    case tkWString:
      return GetStrProp(instance, prop);
    case tkVariant:
      return GetVariantProp(instance, prop);
    default:
      return Null();
  }
}

void TmvPropertyHelper::SetPublished(TObject* instance, const Variant& value) const {
  PPropInfo prop = GetPropInfo(instance, Name);
  if (!prop)
    return;
  switch (prop->Kind()) {
    case tkInteger:
    case tkEnumeration:
    case tkSet:
      // A Boolean goes through bool first, so any non-zero number is stored as 1.
      SetOrdProp(instance, prop,
                 VarTyp == fvtBool ? Int64{static_cast<bool>(value)} : static_cast<Integer>(value));
      break;
    case tkClass:
      // Raises for a freed object before the property is changed; 0 sets the property to null.
      SetObjectProp(instance, prop, mvVariantToObject(value));
      break;
    case tkChar:
    case tkWChar: {
      const auto text = static_cast<AnsiString>(value);
      if (text.empty())
        throw ERangeError("Range check error");
      // Through unsigned char, so character code 192 stays 192 and does not turn into -64.
      SetOrdProp(instance, prop, static_cast<unsigned char>(text[0]));
      break;
    }
    case tkFloat:
      SetFloatProp(instance, prop, static_cast<Double>(value));
      break;
    case tkString:
    case tkLString:
    case tkWString:
      SetStrProp(instance, prop, static_cast<AnsiString>(value));
      break;
    case tkVariant:
      SetVariantProp(instance, prop, value);
      break;
    default:
      break;
  }
}

// --- Component and event helpers ---------------------------------------------------------

TmvComponentHelper::TmvComponentHelper(TComponent* component)
    : TmvCustomHelper(component->Name(), component->ClassName(), fvtClass), Component(component) {
  ReadOnly = true;
}

// A class's members serve every object of the class: the component is the
// one that the object the chain passes through owns under this name, not
// the one of the form first declared, which may be gone by now.
Variant TmvComponentHelper::GetValue() {
  auto* owner = dynamic_cast<TComponent*>(mvVariantToObject(ParentValue));
  // Without an owner, or without a component of that name, the script gets 0.
  return mvObjectToVariant(owner ? owner->FindComponent(Name) : nullptr);
}

TmvEventHelper::TmvEventHelper(const AnsiString& name, TmvEventClass eventClass)
    : TmvCustomHelper(name, "String", fvtString), EventClass(eventClass) {}

// The handler's name is not kept, so reading an event gives an empty text.
Variant TmvEventHelper::GetValue() {
  return AnsiString();
}

void TmvEventHelper::SetValue(const Variant& value) {
  TObject* instance = mvVariantToObject(ParentValue);
  if (!instance)
    throw Exception("Событие "_a + Name + ": объект не задан"_a);
  const auto handlerName = static_cast<AnsiString>(value);
  // A script clears an event by assigning 0, which has become the text "0" by now.
  if (handlerName == "0") {
    SetMethodProp(instance, Name, std::any());
    return;
  }
  auto* handler = dynamic_cast<TmvProcVariable*>(Program->Find(handlerName));
  if (!handler)
    throw Exception(SEventError);
  std::unique_ptr<TmvCustomEvent> event = EventClass(instance, handler);
  // The host event is set first: an event that does not take this
  // signature leaves nothing behind.
  SetMethodProp(instance, Name, event->GetMethod());
  // The host now holds a method of this event object, so the program takes ownership to keep it
  // alive.
  Program->AddOwnedObject(std::move(event));
}

// --- TmvClassVariable ----------------------------------------------------------------------

namespace {

// The type code and type name under which a script sees a published property.
std::pair<TmvVarType, AnsiString> PublishedType(PTypeInfo type) {
  switch (type->Kind) {
    case tkChar:
    case tkWChar:
      return {fvtChar, "Char"};
    case tkEnumeration:
      // Boolean is an enumeration to the type information; it is singled out so that
      // TmvPropertyHelper converts its values to and from true and false.
      if (AnsiSameText(type->Name, "Boolean") || AnsiSameText(type->Name, "bool"))
        return {fvtBool, "Boolean"};
      return {fvtEnum, type->Name};
    case tkFloat:
      return {fvtFloat, type->Name};
    case tkString:
    case tkLString:
    case tkWString:
      return {fvtString, "String"};
    case tkSet:
      return {fvtEnum, type->Name};
    case tkClass:
      return {fvtClass, type->Name};
    case tkVariant:
      return {fvtVariant, "Variant"};
    default:
      return {fvtInt, type->Name};
  }
}

}  // namespace

TmvClassVariable::TmvClassVariable(TClass classRef, const AnsiString& ancestorName,
                                   TmvScript* program)
    : TmvCustomVariable(classRef->Name, classRef->Name, fvtClass),
      AncestorName(ancestorName),
      ClassRef(classRef),
      Program(program) {
  ReadOnly = true;
  // Used on its own, the class name reads as 0, so members reached through it run without an
  // instance.
  Value = 0;
  // Published properties enter Members before anything declared later, and FindOwnMember returns
  // the first match, so they win over a declared member of the same name.
  for (PPropInfo prop : GetPropList(classRef, tkProperties(), true)) {
    const auto [code, typeName] = PublishedType(prop->PropType);
    auto helper = std::make_unique<TmvPropertyHelper>(prop->Name, typeName, code);
    helper->ClassRef = classRef;
    helper->IsPublished = true;
    helper->ReadOnly = !prop->IsWritable();
    Members.Add(std::move(helper));
  }
  // Takes the object in a cast such as TFont(x); GetValue reads it back.
  Add(std::make_unique<TmvParamItem>("p0", false, true, "Variant", fvtVariant));
}

// With an argument the class acts as a cast and returns the argument unchanged; without one it
// returns its own Value.
Variant TmvClassVariable::GetValue() {
  auto* cast = static_cast<TmvCustomVariable*>(Children[0].get());
  Variant result = Value;
  if (!VarIsNull(cast->Value) && !VarIsEmpty(cast->Value))
    result = cast->Value;
  // The next use of the class starts without an argument.
  cast->Value = Null();
  return result;
}

// The declaration is parsed against Program. Members owns the helper; the returned pointer is
// there for further setup.
TmvMethodHelper* TmvClassVariable::DeclareMethod(const AnsiString& declaration,
                                                 const TmvCallEvent& callback) {
  auto helper = std::make_unique<TmvMethodHelper>(declaration, Program);
  helper->CallerCallback = callback;
  helper->ClassRef = ClassRef;
  TmvMethodHelper* added = helper.get();
  Members.Add(std::move(helper));
  return added;
}

TmvMethodHelper* TmvClassVariable::DeclareConstructor(const AnsiString& declaration,
                                                      const TmvCallEvent& callback) {
  // "constructor Create(AOwner: TComponent)" is cut at the first blank and becomes "function
  // Create(AOwner: TComponent): Constructor", so it is parsed like any function.
  const std::size_t blank = declaration.find(' ');
  const AnsiString rest = blank == AnsiString::npos ? AnsiString() : declaration.substr(blank);
  return DeclareMethod("function" + rest + ": Constructor", callback);
}

TmvPropertyHelper* TmvClassVariable::DeclareProperty(const AnsiString& name,
                                                     const AnsiString& typeName,
                                                     const TmvGetPropEvent& getter,
                                                     const TmvSetPropEvent& setter) {
  auto helper =
      std::make_unique<TmvPropertyHelper>(name, typeName, mvGetTypeCode(typeName, Program));
  helper->ClassRef = ClassRef;
  helper->Getter = getter;
  helper->Setter = setter;
  // A property declared without a setter is read-only.
  helper->ReadOnly = !setter;
  TmvPropertyHelper* added = helper.get();
  Members.Add(std::move(helper));
  return added;
}

TmvMethodHelper* TmvClassVariable::DeclareIndexedProperty(const AnsiString& name,
                                                          const AnsiString& paramTypes,
                                                          const AnsiString& typeName,
                                                          const TmvCallEvent& callback,
                                                          bool readOnly) {
  // Builds an ordinary function declaration from the index types: Cells with "Integer,Integer" and
  // the type String becomes "function Cells(p0: Integer; p1: Integer): String".
  TStringList types;
  types.SetCommaText(paramTypes);
  AnsiString parameters;
  for (Integer i = 0; i < types.Count(); ++i)
    parameters += (i ? "; p" : "p") + std::to_string(i) + ": " + types.Strings(i);
  TmvMethodHelper* helper =
      DeclareMethod("function " + name + "(" + parameters + "): " + typeName, callback);
  // The method helper's constructor has set ReadOnly, so a writable property has to be opened
  // here.
  helper->ReadOnly = readOnly;
  helper->IsIndexedProperty = true;
  return helper;
}

TmvMethodHelper* TmvClassVariable::DeclareDefaultProperty(const AnsiString& name,
                                                          const AnsiString& paramTypes,
                                                          const AnsiString& typeName,
                                                          const TmvCallEvent& callback,
                                                          bool readOnly) {
  TmvMethodHelper* helper = DeclareIndexedProperty(name, paramTypes, typeName, callback, readOnly);
  // The property also stays reachable by name; a later default declaration replaces this one.
  DefaultProperty = helper;
  return helper;
}

TmvEventHelper* TmvClassVariable::DeclareEvent(const AnsiString& name, TmvEventClass eventClass) {
  auto helper = std::make_unique<TmvEventHelper>(name, eventClass);
  helper->ClassRef = ClassRef;
  TmvEventHelper* added = helper.get();
  Members.Add(std::move(helper));
  return added;
}

TmvComponentHelper* TmvClassVariable::AddComponentMember(TComponent* component) {
  auto helper = std::make_unique<TmvComponentHelper>(component);
  TmvComponentHelper* added = helper.get();
  Members.Add(std::move(helper));
  return added;
}

// Ignores letter case and returns the first match in order of declaration.
TmvCustomVariable* TmvClassVariable::FindOwnMember(const AnsiString& name) const {
  for (const auto& member : Members.Children) {
    auto* item = static_cast<TmvCustomVariable*>(member.get());
    if (AnsiSameText(item->Name, name))
      return item;
  }
  return nullptr;
}

// Looked up at each call, so the ancestor may be declared after this class. An unknown name, or
// one that is no class, ends the chain.
TmvClassVariable* TmvClassVariable::Ancestor() const {
  return AncestorName.empty() ? nullptr
                              : dynamic_cast<TmvClassVariable*>(Program->Find(AncestorName));
}

TmvCustomVariable* TmvClassVariable::Find(const AnsiString& name) const {
  // Ancestors are looked up by name; a chain that loops back ends the search.
  Integer levels = 0;
  // The nearest class wins, so a member hides one of the same name in an ancestor. At most 64
  // classes are searched, this one included.
  for (const TmvClassVariable* c = this; c && levels < 64; c = c->Ancestor(), ++levels)
    if (TmvCustomVariable* member = c->FindOwnMember(name))
      return member;
  return nullptr;
}
