#include "script/Script.h"

#include "platform/runtime/SysUtils.h"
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
  // Statements refer to items; they go first.
  MainStatement.reset();
  FNames.clear();
  FOrder.clear();
  while (!FItems.empty())
    FItems.pop_back();
}

// --- Names -----------------------------------------------------------------------------

TmvCustomVariable* TmvScript::FindLocal(const AnsiString& name) const {
  auto [first, last] = FNames.equal_range(AnsiUpperCase(name));
  return first == last ? nullptr : std::prev(last)->second;
}

TmvCustomVariable* TmvScript::Find(const AnsiString& name) const {
  for (const TmvScript* script = this; script; script = script->ParentScript)
    if (TmvCustomVariable* item = script->FindLocal(name))
      return item;
  return nullptr;
}

TmvCustomVariable* TmvScript::AddItem(const AnsiString& name,
                                      std::unique_ptr<TmvCustomVariable> item) {
  TmvCustomVariable* added = item.get();
  FItems.push_back(std::move(item));
  RegisterItem(name, added);
  return added;
}

void TmvScript::RegisterItem(const AnsiString& name, TmvCustomVariable* item) {
  FOrder.push_back(item);
  if (!name.empty())
    FNames.emplace(AnsiUpperCase(name), item);
}

void TmvScript::SetVariable(const AnsiString& name, const Variant& value) {
  TmvCustomVariable* item = Find(name);
  if (!item)
    item = AddItem(name, std::make_unique<TmvVariable>(name, "Variant", fvtVariant));
  item->SetValue(value);
}

void TmvScript::DeclareType(const AnsiString& name, TmvVarType type) {
  AddItem(name, std::make_unique<TmvTypeVariable>(name, name, type));
}

void TmvScript::DeclareConst(const AnsiString& name, const AnsiString& typeName, TmvVarType type,
                             const Variant& value) {
  auto item = std::make_unique<TmvVariable>(name, typeName, type);
  item->Value = value;
  item->ReadOnly = true;
  AddItem(name, std::move(item));
}

void TmvScript::AddRTTI() {
  if (ModulesAdded)
    return;
  ModulesAdded = true;
  for (const char* name : {"Byte", "Word", "Integer", "Longint", "Cardinal", "TColor"})
    DeclareType(name, fvtInt);
  DeclareType("Boolean", fvtBool);
  for (const char* name :
       {"Real", "Single", "Double", "Extended", "Currency", "TDate", "TTime", "TDateTime"})
    DeclareType(name, fvtFloat);
  DeclareType("Char", fvtChar);
  DeclareType("String", fvtString);
  DeclareType("Variant", fvtVariant);
  DeclareType("Pointer", fvtVariant);
  DeclareType("Array", fvtArray);
  DeclareType("Int64", fvtInt64);
  DeclareConst("True", "Boolean", fvtBool, true);
  DeclareConst("False", "Boolean", fvtBool, false);
  DeclareConst("nil", "Variant", fvtVariant, 0);
  DeclareConst("Null", "Variant", fvtVariant, Null());
  // Indexing a text takes one position.
  auto stringHelper = std::make_unique<TmvCustomVariable>("__StringHelper", "String", fvtString);
  stringHelper->Add(std::make_unique<TmvParamItem>("p0", false, false, "Integer", fvtInt));
  AddItem("__StringHelper", std::move(stringHelper));
  AddItem("ExceptionClassName", MakeVariable("ExceptionClassName", "String", fvtString));
  AddItem("ExceptionMessage", MakeVariable("ExceptionMessage", "String", fvtString));
  for (TmvCustomVariable* item : FOrder)
    item->OwnerTag = reinterpret_cast<void*>(1);
}

// --- Compiling and running --------------------------------------------------------

void TmvScript::Clear() {
  MainStatement = std::make_unique<TmvStatement>(this, AnsiString(), AnsiString());
  Procedures.clear();
  std::vector<std::unique_ptr<TmvCustomVariable>> kept;
  FNames.clear();
  FOrder.clear();
  for (auto& item : FItems)
    if (item->OwnerTag)
      kept.push_back(std::move(item));
  FItems.clear();
  for (auto& item : kept) {
    const AnsiString name = item->Name;
    AddItem(name, std::move(item));
  }
}

bool TmvScript::Compile() {
  Clear();
  AddRTTI();
  LastError.clear();
  LastErrorPos.clear();
  LastErrorUnit.clear();
  try {
    TmvILParser parser(this);
    parser.UseLanguage(SyntaxType);
    return parser.TextToIntermediate(FLines->Text()) && parser.IntermediateToProgram();
  } catch (const Exception& e) {
    LastError = e.Message();
    return false;
  }
}

TmvScript* TmvScript::EntryScript() {
  for (TmvScript* script = this; script; script = script->ParentScript)
    if (script->EntryFlag)
      return script;
  return this;
}

void TmvScript::NotifyRunLine(const AnsiString& unitName, const AnsiString& sourcePos) {
  TmvScript* entry = EntryScript();
  entry->FRunUnit = &unitName;
  entry->FRunPos = &sourcePos;
  for (TmvScript* script = this; script; script = script->ParentScript)
    if (script->OnRunLine) {
      script->OnRunLine(this, unitName, sourcePos);
      return;
    }
}

void TmvScript::RecordRunError(const AnsiString& message) {
  LastError = message;
  LastErrorPos = FRunPos ? *FRunPos : AnsiString();
  LastErrorUnit = FRunUnit ? *FRunUnit : AnsiString();
}

void TmvScript::Execute() {
  ExitPending = false;
  TerminatePending = false;
  BreakPending = false;
  ContinuePending = false;
  Active = true;
  EntryFlag = true;
  CallDepth = 0;
  const char stackMark = 0;
  StackBase = &stackMark;
  FRunPos = nullptr;
  FRunUnit = nullptr;
  ActiveProgram = this;
  try {
    MainStatement->Execute();
  } catch (const Exception& e) {
    RecordRunError(e.Message());
    ExitPending = TerminatePending = Active = false;
    StackBase = nullptr;
    throw;
  }
  ExitPending = TerminatePending = Active = false;
  StackBase = nullptr;
}

void TmvScript::Terminate() {
  ExitPending = true;
  TerminatePending = true;
  for (TmvScript* procedure : Procedures)
    procedure->Terminate();
}
