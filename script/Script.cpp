#include "script/Script.h"

#include "platform/runtime/SysUtils.h"
#include "script/ILParser.h"
#include "script/Statements.h"
#include "script/SysFunctions.h"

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
  variable->OnGetVarValue = OnGetVarValue;
  AddItem(name, std::move(variable));
}

TmvClassVariable* TmvScript::DeclareClass(TClass classRef, const AnsiString& ancestorName) {
  if (Find(classRef->Name))
    return nullptr;
  auto item = std::make_unique<TmvClassVariable>(classRef, ancestorName, this);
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

void TmvScript::AddRTTI() {
  if (ModulesAdded)
    return;
  ModulesAdded = true;
  for (const char* name :
       {"Byte", "Word", "Integer", "Longint", "Cardinal", "TColor", "TAlphaColor"})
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
  DeclareType("Constructor", fvtConstructor);
  DeclareType("Int64", fvtInt64);
  DeclareConst("True", "Boolean", true);
  DeclareConst("False", "Boolean", false);
  DeclareConst("nil", "Variant", 0);
  DeclareConst("Null", "Variant", Null());
  // Indexing a text takes one position.
  auto stringHelper = std::make_unique<TmvCustomVariable>("__StringHelper", "String", fvtString);
  stringHelper->Add(std::make_unique<TmvParamItem>("p0", false, false, "Integer", fvtInt));
  AddItem("__StringHelper", std::move(stringHelper));
  AddItem("ExceptionClassName", MakeVariable("ExceptionClassName", "String", fvtString));
  AddItem("ExceptionMessage", MakeVariable("ExceptionMessage", "String", fvtString));
  mvDeclareSysFunctions(this);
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

// Compiling adds to what earlier compilations and registrations put into
// the script; a host that recompiles from scratch clears first.
bool TmvScript::Compile() {
  LastError.clear();
  LastErrorPos.clear();
  LastErrorUnit.clear();
  // An unknown language is the caller's error and leaves Compile.
  TmvILParser parser(this);
  parser.UseLanguage(SyntaxType);
  try {
    if (parser.TextToIntermediate(FLines->Text()))
      parser.IntermediateToProgram();
  } catch (const Exception& e) {
    LastError = e.Message();
  }
  if (!LastError.empty())
    return false;
  LastErrorPos.clear();
  return true;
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

Variant TmvScript::CallFunction(const AnsiString& name, const Variant& params) {
  Variant copy = params;
  return CallFunction1(name, copy);
}

Variant TmvScript::CallFunction1(const AnsiString& name, Variant& params) {
  auto* routine = dynamic_cast<TmvProcVariable*>(FindLocal(name));
  if (!routine)
    return Null();
  const bool isArray = VarIsArray(params);
  const Integer count =
      isArray ? std::min(VarArrayHighBound(params, 1) + 1, routine->GetCount()) : 0;
  const auto parameter = [routine](Integer i) {
    return static_cast<TmvCustomVariable*>(routine->Children[i].get());
  };
  for (Integer i = 0; i < count; ++i)
    parameter(i)->SetValue(VarArrayGet(params, {i}));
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
      text.replace(text.find("%s"), 2, expression);
    }
  }
  AddRTTI();
  TmvScript scratch;
  scratch.SyntaxType = SyntaxType;
  scratch.HighCharIdents = HighCharIdents;
  scratch.ParentScript = ActiveProgram && Active ? ActiveProgram : this;
  scratch.Lines()->SetText(text);
  EvaluationFailed = false;
  if (!scratch.Compile()) {
    EvaluationFailed = true;
    return scratch.LastError;
  }
  return scratch.CallFunction("mvEvaluateFUNC", Null());
}
