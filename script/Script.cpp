/*
 * Holds a script's named items, compiles its source into statements that refer to them, and runs
 * those statements. Declarations go through AddItem, which takes the item over, stamps it with
 * ItemOwner and registers its name; lookups climb from a script to its parents. Compiling goes
 * through an intermediate form to the program that Execute starts at MainStatement, with the
 * pending flags, RunEntry and the current position as the state of the run. The owner tags let the
 * clearing methods free one group of items, after the compiled program that points at them.
 * Evaluate sends a single expression down the same path in a scratch script whose parent is the
 * current context.
 */
#include "script/Script.h"

#include <algorithm>
#include <unordered_set>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Lists.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Forms.h"
#include "script/ILParser.h"
#include "script/Statements.h"

TmvScript::TmvScript(TComponent* owner)
    : TComponent(owner),
      MainStatement(std::make_unique<TmvStatement>(this, AnsiString(), AnsiString())),
      FLines(std::make_unique<TStringList>()),
      FUnitSearchPath(std::make_unique<TStringList>()) {
  FUnitSearchPath->Add(AnsiString());
}

TmvScript::~TmvScript() {
  // Clear spares what the modules declared and RemoveModules takes that. The loop at the end frees
  // what neither took, such as items left with the modules' tag when AddRTTI was cut short by an
  // exception and ModulesAdded stayed false.
  Clear();
  RemoveModules();
  // Statements refer to items; they go first.
  MainStatement.reset();
  // Both hold plain pointers into FItems, so they are emptied before the items die, newest first.
  FNames.clear();
  FOrder.clear();
  while (!FItems.empty())
    FItems.pop_back();
}

// --- Names -----------------------------------------------------------------------------

TmvCustomVariable* TmvScript::FindLocal(const AnsiString& name) const {
  // Most texts asked for are expressions, with characters no name has:
  // they are turned away before an upper-cased copy is made.
  for (char c : name)
    if (!FNameCharacters[static_cast<unsigned char>(AnsiUpperChar(c))])
      return nullptr;
  // Equal keys in a multimap keep their order of insertion, so the entry before the end of the
  // range is the newest. An older item of the same name is hidden, not replaced, and shows again
  // once the newer one is removed.
  auto [first, last] = FNames.equal_range(AnsiUpperCase(name));
  return first == last ? nullptr : std::prev(last)->second;
}

// The nearest script wins: an item here hides one of the same name in a parent.
TmvCustomVariable* TmvScript::Find(const AnsiString& name) const {
  for (const TmvScript* script = this; script; script = script->ParentScript)
    if (TmvCustomVariable* item = script->FindLocal(name))
      return item;
  return nullptr;
}

// Does not look for an existing name; the Declare methods that must not redeclare call Find first.
// The item must not be null, since its tag is written at once.
TmvCustomVariable* TmvScript::AddItem(const AnsiString& name,
                                      std::unique_ptr<TmvCustomVariable> item) {
  TmvCustomVariable* added = item.get();
  added->OwnerTag = ItemOwner;
  FItems.push_back(std::move(item));
  RegisterItem(name, added);
  return added;
}

// The returned pointer stays valid when the vector grows, because only the owning pointers move.
TObject* TmvScript::AddOwnedObject(std::unique_ptr<TObject> object) {
  FOwnedObjects.emplace_back(ItemOwner, std::move(object));
  return FOwnedObjects.back().second.get();
}

TmvCustomVariable* TmvScript::GetItem(Integer index) const {
  if (index < 0 || index >= GetItemCount())
    TList::IndexError(index);
  return FOrder[static_cast<std::size_t>(index)];
}

// Searches the owned items only, so one that came in through RegisterItem alone ends in the index
// error. The compiled program is kept, unlike in the clearing methods: while its statements may
// still use the item, the caller has to keep the returned pointer alive.
std::unique_ptr<TmvCustomVariable> TmvScript::Remove(TmvCustomVariable* item) {
  auto owned = std::find_if(FItems.begin(), FItems.end(),
                            [item](const auto& held) { return held.get() == item; });
  if (owned == FItems.end())
    TList::IndexError(-1);
  std::unique_ptr<TmvCustomVariable> taken = std::move(*owned);
  FItems.erase(owned);
  std::erase(FOrder, item);
  std::erase_if(FNames, [item](const auto& entry) { return entry.second == item; });
  return taken;
}

// Stores a plain pointer and no ownership. Clearing drops the entries of owned items only, so an
// item registered from outside must live as long as its entries here.
void TmvScript::RegisterItem(const AnsiString& name, TmvCustomVariable* item) {
  FOrder.push_back(item);
  if (name.empty())
    return;
  const AnsiString upper = AnsiUpperCase(name);
  // Bits are added and not taken back when items go. A leftover bit merely costs FindLocal a map
  // lookup, whereas a missing one would make a registered name impossible to find.
  for (char c : upper)
    FNameCharacters.set(static_cast<unsigned char>(c));
  FNames.emplace(upper, item);
}

// Assignment reaches up the parent scripts: a new variable appears here only when no script in the
// chain knows the name.
void TmvScript::SetVariable(const AnsiString& name, const Variant& value) {
  TmvCustomVariable* item = Find(name);
  if (!item)
    item = AddItem(name, std::make_unique<TmvVariable>(name, "Variant", fvtVariant));
  item->SetValue(value);
}

// DeclareConst and DeclareVariable take their type code from the item found under the type's name,
// so a type has to be declared before the names that use it; otherwise they fall back to fvtClass.
void TmvScript::DeclareType(const AnsiString& name, TmvVarType type) {
  if (Find(name))
    return;
  AddItem(name, std::make_unique<TmvTypeVariable>(name, name, type));
}

void TmvScript::DeclareConst(const AnsiString& name, const AnsiString& typeName,
                             const Variant& value) {
  if (Find(name))
    return;
  const TmvCustomVariable* type = Find(typeName);
  auto constant = std::make_unique<TmvVariable>(name, typeName, type ? type->VarTyp : fvtClass);
  constant->SetValue(value);
  constant->ReadOnly = true;
  AddItem(name, std::move(constant));
}

TmvMethodHelper* TmvScript::AddFunction(std::unique_ptr<TmvMethodHelper> helper,
                                        const AnsiString& category, const AnsiString& description) {
  helper->Category = category;
  helper->Description = description.empty() ? helper->Name : description;
  // Copied out first: the order in which arguments are evaluated is not fixed, so reading
  // helper->Name in the same call that moves helper could go through an empty pointer.
  const AnsiString name = helper->Name;
  return static_cast<TmvMethodHelper*>(AddItem(name, std::move(helper)));
}

TmvMethodHelper* TmvScript::DeclareFunction(const AnsiString& declaration,
                                            const TmvCallEvent& callback,
                                            const AnsiString& category,
                                            const AnsiString& description) {
  auto helper = std::make_unique<TmvMethodHelper>(declaration, this);
  helper->CallerCallback = callback;
  return AddFunction(std::move(helper), category, description);
}

TmvMethodHelper* TmvScript::DeclareFunctionArgs(const AnsiString& declaration,
                                                const TmvCallArgsEvent& callback,
                                                const AnsiString& category,
                                                const AnsiString& description) {
  auto helper = std::make_unique<TmvMethodHelper>(declaration, this);
  helper->ArgsCallback = callback;
  return AddFunction(std::move(helper), category, description);
}

void TmvScript::DeclareVariable(const AnsiString& name, const AnsiString& typeName,
                                const Variant& value) {
  if (Find(name))
    return;
  TmvVarType code = fvtClass;
  if (const TmvCustomVariable* type = Find(typeName))
    code = type->VarTyp;
  std::unique_ptr<TmvCustomVariable> variable = MakeVariable(name, typeName, code);
  variable->SetValue(value);
  // Taken from the script at declaration, so a host sets OnGetVarValue before declaring the
  // variables that need it.
  variable->OnGetVarValue = OnGetVarValue;
  AddItem(name, std::move(variable));
}

TmvClassVariable* TmvScript::DeclareClass(TClass classRef, const AnsiString& ancestorName) {
  if (Find(classRef->Name))
    return nullptr;
  auto item = std::make_unique<TmvClassVariable>(classRef, ancestorName, this);
  // The default property is taken over once, here, so the ancestor must already be declared, with
  // its default property set. An unknown ancestor leaves the item's own initial value.
  if (TmvClassVariable* ancestor = FindClass(ancestorName))
    item->DefaultProperty = ancestor->DefaultProperty;
  return static_cast<TmvClassVariable*>(AddItem(classRef->Name, std::move(item)));
}

TmvClassVariable* TmvScript::FindClass(const AnsiString& name) const {
  return dynamic_cast<TmvClassVariable*>(Find(name));
}

void TmvScript::DeclareObject(const AnsiString& name, TObject* instance) {
  DeclareVariable(name, instance->ClassName(), mvObjectToVariant(instance));
}

void TmvScript::DeclareEnumValues(const AnsiString& typeName, const AnsiString& names, bool bits) {
  // The type name becomes an item too, so that a later declaration naming this type finds fvtEnum
  // as its code. No name is checked for being visible already: declaring again hides the earlier
  // items.
  AddItem(typeName, std::make_unique<TmvVariable>(typeName, typeName, fvtEnum));
  TStringList parts;
  parts.SetCommaText(names);
  for (Integer i = 0; i < parts.Count(); ++i) {
    const AnsiString name = Trim(parts.Strings(i));
    auto value = std::make_unique<TmvVariable>(name, typeName, fvtEnum);
    value->Value = bits ? (Integer{1} << i) : i;
    value->ReadOnly = true;
    AddItem(name, std::move(value));
  }
}

void TmvScript::DeclareEnum(const AnsiString& typeName, const AnsiString& names) {
  DeclareEnumValues(typeName, names, false);
}

void TmvScript::DeclareSet(const AnsiString& typeName, const AnsiString& names) {
  DeclareEnumValues(typeName, names, true);
}

void TmvScript::DeclareComponent(TComponent* component) {
  // A class that is already registered is extended whatever its kind; the tests for form, data
  // module and frame only choose an ancestor for a class that is not.
  TmvClassVariable* cls = FindClass(component->ClassName());
  if (!cls) {
    AnsiString ancestor;
    if (dynamic_cast<TCustomForm*>(component))
      ancestor = "TForm";
    else if (dynamic_cast<TDataModule*>(component))
      ancestor = "TDataModule";
    else if (dynamic_cast<TCustomFrame*>(component))
      ancestor = "TFrame";
    else
      return;
    cls = DeclareClass(component->ClassType(), ancestor);
  }
  for (Integer i = 0; i < component->ComponentCount(); ++i) {
    TComponent* owned = component->Components(i);
    // A form built anew and declared again keeps one member per name.
    if (!dynamic_cast<TmvComponentHelper*>(cls->FindOwnMember(owned->Name())))
      cls->AddComponentMember(owned);
  }
  DeclareObject(component->Name(), component);
}

void TmvScript::AddRTTI() {
  if (ModulesAdded)
    return;
  // The value 1 serves purely as a mark that no real owner's address equals; IsModulesTag tests
  // for the same value, so the two must change together.
  void* const modulesTag = reinterpret_cast<void*>(1);
  void* const savedOwner = ItemOwner;
  ItemOwner = modulesTag;
  TryFinally(
      [this] {
        // The list is null during process shut-down; the script then gets no modules but still
        // counts as having added them.
        if (const TmvRTTIModuleList* modules = mvGetRTTIModules())
          for (const TmvRTTIModuleClass& module : *modules)
            FModules.push_back(module.Create(this));
      },
      [this, savedOwner] { ItemOwner = savedOwner; });
  ItemOwner = nullptr;
  ModulesAdded = true;
}

// --- Clearing --------------------------------------------------------------------------

namespace {

bool IsModulesTag(const void* tag) {
  return tag == reinterpret_cast<const void*>(1);
}

}  // namespace

// The compiled program and the statement lines go with the items: statements
// refer to items.
template <class Pred>
void TmvScript::FreeItemsWhere(Pred freed) {
  // The order matters: first the statements, then the owned objects, then the lookup entries, and
  // the items last, so nothing left in the script points at a freed item.
  ClearProgram();
  // Entries are reset in place from the back and erased afterwards, because erasing directly would
  // not free the newest first. The items below are treated the same way.
  for (auto it = FOwnedObjects.rbegin(); it != FOwnedObjects.rend(); ++it)
    if (freed(it->first))
      it->second.reset();
  std::erase_if(FOwnedObjects, [](const auto& entry) { return !entry.second; });
  std::unordered_set<const TmvCustomVariable*> gone;
  for (auto it = FItems.rbegin(); it != FItems.rend(); ++it)
    if (freed((*it)->OwnerTag))
      gone.insert(it->get());
  if (gone.empty())
    return;
  std::erase_if(FNames, [&gone](const auto& entry) { return gone.count(entry.second) > 0; });
  std::erase_if(FOrder, [&gone](const auto* item) { return gone.count(item) > 0; });
  for (auto it = FItems.rbegin(); it != FItems.rend(); ++it)
    if (gone.count(it->get()))
      it->reset();
  std::erase_if(FItems, [](const auto& item) { return !item; });
}

void TmvScript::ClearProgram() {
  // An empty statement replaces the old program instead of null, since Execute calls through
  // MainStatement without a check.
  MainStatement = std::make_unique<TmvStatement>(this, AnsiString(), AnsiString());
  StatementLines.clear();
}

void TmvScript::Clear() {
  FreeItemsWhere([](const void* tag) { return !IsModulesTag(tag); });
  LastError.clear();
  LastErrorPos.clear();
  LastErrorUnit.clear();
}

void TmvScript::ClearItems(void* owner) {
  RemoveItemsOf(owner);
}

// A null owner is a group of its own: it frees the items that were added while no owner was set.
void TmvScript::RemoveItemsOf(void* owner) {
  FreeItemsWhere([owner](const void* tag) { return tag == owner; });
}

void TmvScript::RemoveModules() {
  if (!ModulesAdded)
    return;
  // What the modules declared goes before the module instances themselves. Resetting ModulesAdded
  // afterwards lets AddRTTI build them again.
  FreeItemsWhere(IsModulesTag);
  while (!FModules.empty())
    FModules.pop_back();
  ModulesAdded = false;
}

// --- Compiling and running --------------------------------------------------------

// Compiling adds to what earlier compilations and registrations put into
// the script; a host that recompiles from scratch clears first.
bool TmvScript::Compile() {
  LastError.clear();
  LastErrorPos.clear();
  LastErrorUnit.clear();
  // An unknown language is the caller's error and leaves Compile.
  TmvILParser parser(this);
  parser.UseLanguage(SyntaxType);
  // Tells a text that was refused without a message from one that was read. Items registered
  // before a failure are not taken back here.
  bool read = false;
  try {
    read = parser.TextToIntermediate(FLines->Text());
    if (read)
      parser.IntermediateToProgram();
  } catch (const Exception& e) {
    LastError = e.Message();
  }
  // A grammar without the text of the error it met leaves the message empty;
  // the text was still not read, which must not pass for success.
  if (!read && LastError.empty())
    LastError = "Синтаксическая ошибка"_a;
  if (!LastError.empty())
    return false;
  LastErrorPos.clear();
  return true;
}

void TmvScript::RecordRunError(const AnsiString& message) {
  LastError = message;
  // Copied while the statement is still there, since the pointers lead into the compiled program.
  // They are null until a first statement has reported itself, which gives an empty position.
  LastErrorPos = FRunPos ? *FRunPos : AnsiString();
  LastErrorUnit = FRunUnit ? *FRunUnit : AnsiString();
}

void TmvScript::Execute() {
  // Flags left by an earlier run would stop this one at once; equally, a Terminate called before
  // Execute has no effect on the main program.
  ExitPending = false;
  TerminatePending = false;
  BreakPending = false;
  ContinuePending = false;
  Active = true;
  EntryFlag = true;
  CallDepth = 0;
  // The address of this local marks where the stack stood at the start of the run. It is valid
  // only until Execute returns, hence the reset of StackBase below.
  const char stackMark = 0;
  StackBase = &stackMark;
  FRunPos = nullptr;
  FRunUnit = nullptr;
  ActiveProgram = this;
  TmvScript* const savedRunEntry = RunEntry;
  // NotifyRunLine stores the position in RunEntry, so pointing it at this script is what lets
  // RecordRunError find the failing statement. The former value is put back for a run started
  // inside another.
  RunEntry = this;
  // Whatever ends the run, the script is idle afterwards and ready for the
  // next run or call.
  TryFinally(
      [this] {
        try {
          MainStatement->Execute();
        } catch (const Exception& e) {
          RecordRunError(e.Message());
          throw;
        }
      },
      [this, savedRunEntry] {
        // EntryFlag is not reset, so EntryScript still finds this script for routines called after
        // the run.
        ExitPending = TerminatePending = Active = false;
        StackBase = nullptr;
        ActiveProgram = nullptr;
        RunEntry = savedRunEntry;
      });
}

void TmvScript::Terminate() {
  ExitPending = true;
  TerminatePending = true;
  // Each routine body is a script with flags of its own, so the request is passed down to them,
  // and through the same call to routines nested inside.
  for (TmvCustomVariable* item : FOrder)
    if (auto* procedure = dynamic_cast<TmvProcVariable*>(item))
      procedure->Program->Terminate();
}

// --- Debugging support -----------------------------------------------------------

TmvRunLineHandler& TmvRunLineHandler::operator=(TmvRunLineEvent event) {
  // Only a change between set and unset moves the counter. Replacing one event by another leaves
  // it alone, and the destructor's assignment of null gives back the handler's share.
  const bool had = static_cast<bool>(FEvent);
  FEvent = std::move(event);
  const bool has = static_cast<bool>(FEvent);
  if (has != had)
    FSetCount.fetch_add(has ? 1 : -1, std::memory_order_relaxed);
  return *this;
}

TmvRunLineEvent TmvRunLineHandler::Take() {
  TmvRunLineEvent event = std::move(FEvent);
  // A moved-from std::function may still hold something, so it is emptied explicitly; the counter
  // is adjusted by hand because operator= is bypassed.
  FEvent = nullptr;
  if (event)
    FSetCount.fetch_sub(1, std::memory_order_relaxed);
  return event;
}

void TmvScript::CallRunLineEvent(const AnsiString& unitName, const AnsiString& sourcePos) {
  for (TmvScript* script = this; script; script = script->ParentScript)
    if (script->OnRunLine) {
      // The sender is the script that runs the statement, even when the event belongs to a parent.
      script->OnRunLine(this, unitName, sourcePos);
      return;
    }
}

void TmvScript::AddStatementLine(const AnsiString& unitName, const AnsiString& sourcePos) {
  std::unique_ptr<TStringList>& lines = StatementLines[AnsiUpperCase(unitName)];
  if (!lines) {
    lines = std::make_unique<TStringList>();
    // Duplicates are ignored only in a sorted list, so both settings are needed for several
    // statements on one line to leave one entry. The order is that of text, not of numbers: "10"
    // comes before "9".
    lines->SetSorted(true);
    lines->SetDuplicates(dupIgnore);
  }
  // Keeps the part before the colon: "12:5" is stored as "12", the form HasStatementOnLine
  // searches for.
  lines->Add(sourcePos.substr(0, sourcePos.find(':')));
}

bool TmvScript::HasStatementOnLine(Integer line, const AnsiString& unitName) const {
  // Uses find rather than the index operator, which would add a null list for an unknown unit.
  const auto lines = StatementLines.find(AnsiUpperCase(unitName));
  return lines != StatementLines.end() && lines->second->IndexOf(IntToStr(line)) >= 0;
}

Variant TmvScript::CallFunction(const AnsiString& name, const Variant& params) {
  // The routine's changes to its parameters land in this copy and leave the caller's array as it
  // was.
  Variant copy = params;
  return CallFunction1(name, copy);
}

Variant TmvScript::CallFunction1(const AnsiString& name, Variant& params) {
  // Looks in this script only; a routine of a parent script gives Null.
  auto* routine = dynamic_cast<TmvProcVariable*>(FindLocal(name));
  if (!routine)
    return Null();
  const bool isArray = VarIsArray(params);
  // Counts from element 0 and takes the smaller number: an array with high bound 2 has 3 elements,
  // but a routine with 2 parameters receives the first 2. Parameters without an element are not
  // set here, and a value that is no array passes nothing.
  const Integer count =
      isArray ? std::min(VarArrayHighBound(params, 1) + 1, routine->GetCount()) : 0;
  const auto parameter = [routine](Integer i) {
    return static_cast<TmvCustomVariable*>(routine->Children[i].get());
  };
  for (Integer i = 0; i < count; ++i)
    parameter(i)->SetValue(VarArrayGet(params, {i}));
  // Reading the value is what runs the routine. An exception leaves from here, before anything is
  // copied back.
  const Variant result = routine->GetValue();
  for (Integer i = 0; i < count; ++i)
    VarArrayPut(params, parameter(i)->Value, {i});
  return result;
}

Variant TmvScript::Evaluate(const AnsiString& expression) {
  static const std::pair<const char*, const char*> kWrappers[] = {
      {"PascalScript", "function mvEvaluateFUNC: Variant; begin Result := %s end; begin end."},
      {"C++Script", "Variant mvEvaluateFUNC() { return %s; } {}"},
      {"BasicScript", "function mvEvaluateFUNC\r\nreturn %s\r\nend function"},
      {"JScript", "function mvEvaluateFUNC() { return (%s); }"},
  };
  AnsiString text;
  for (const auto& [language, wrapper] : kWrappers) {
    if (AnsiSameText(language, SyntaxType)) {
      text = wrapper;
      // Only the first placeholder is replaced, so a "%s" inside the expression stays as written.
      // In PascalScript, "a + 1" becomes the assignment "Result := a + 1".
      text.replace(text.find("%s"), 2, expression);
    }
  }
  TmvScript* context = ActiveProgram && Active ? ActiveProgram : this;
  TmvScript scratch;
  // The modules of the context's outermost script serve the expression too.
  bool modulesAdded = false;
  // One script in the chain with modules is enough, because lookups from the scratch script climb
  // through all of them.
  for (const TmvScript* script = context; script; script = script->ParentScript)
    modulesAdded = modulesAdded || script->ModulesAdded;
  if (!modulesAdded)
    scratch.AddRTTI();
  // Set after AddRTTI on purpose to be kept so: with a parent in place, names visible there would
  // make the modules' declarations skip theirs.
  scratch.ParentScript = context;
  scratch.OnGetVarValue = context->OnGetVarValue;
  scratch.SyntaxType = SyntaxType;
  scratch.HighCharIdents = HighCharIdents;
  scratch.Lines()->SetText(text);
  EvaluationFailed = false;
  // No line events while the expression runs.
  TmvRunLineEvent savedRunLine = OnRunLine.Take();
  Variant result = Null();
  TryFinally(
      [&] {
        if (scratch.Compile())
          result = scratch.CallFunction("mvEvaluateFUNC", Null());
        else {
          // The flag is the only way to tell the error text from a string result. A run-time error
          // leaves as an exception instead, with the flag still false.
          EvaluationFailed = true;
          result = scratch.LastError;
        }
      },
      [&] { OnRunLine = std::move(savedRunLine); });
  return result;
}

void mvCheckArraySize(const std::vector<Integer>& bounds) {
  Int64 elements = 1;
  for (std::size_t i = 0; i + 1 < bounds.size(); i += 2) {
    // Widened before subtracting, so extreme bounds cannot overflow. Bounds 0 and 4095 give 4096
    // elements; a high bound below the low one gives 0.
    elements *= std::max<Int64>(Int64{bounds[i + 1]} - bounds[i] + 1, 0);
    // Tested after each dimension, which keeps the next product within 64 bits. Two dimensions of
    // 4096 make 16777216, exactly the limit, and pass; 4096 by 4097 raises the error.
    if (elements > kMaxArrayElements)
      throw Exception("Слишком большой массив: больше "_a + std::to_string(kMaxArrayElements) +
                      " элементов"_a);
  }
}
