#include "script/Designators.h"

#include <array>
#include <typeinfo>
#include <vector>

#include "script/ILParser.h"
#include "script/Script.h"

namespace {

constexpr Integer kStackArguments = 6;

// Room for a call's computed arguments: the usual few wait on the stack,
// more on the heap.
class TArgumentValues {
 public:
  explicit TArgumentValues(Integer count) {
    if (count > kStackArguments) {
      FOnHeap.resize(static_cast<std::size_t>(count));
      FValues = FOnHeap.data();
    }
  }
  TArgumentValues(const TArgumentValues&) = delete;
  TArgumentValues& operator=(const TArgumentValues&) = delete;

  Variant* Values() { return FValues; }

 private:
  std::array<Variant, kStackArguments> FOnStack;
  std::vector<Variant> FOnHeap;
  Variant* FValues = FOnStack.data();
};

TmvCustomVariable* Parameter(TmvCustomVariable* item, Integer index) {
  return static_cast<TmvCustomVariable*>(item->Children[index].get());
}

// Writes an argument into a parameter; moved when the step's parameters
// only store what they get.
void Pass(const TmvDesignatorItem* step, TmvCustomVariable* parameter, Variant&& value) {
  if (!step->StoringParameters) {
    parameter->SetValue(value);
    return;
  }
  if (!parameter->ReadOnly)
    parameter->Value = std::move(value);
}

// The value of the step's argument K: its source text for a macro.
Variant ArgumentValue(const TmvDesignatorItem* step, Integer k) {
  TmvExpression* expression = step->Argument(k);
  if (step->Ref->MacroArgs)
    return expression->SourceText;
  return expression->OwnValue();
}

// The same, computed into Target.
void ArgumentInto(const TmvDesignatorItem* step, Integer k, Variant& target) {
  TmvExpression* expression = step->Argument(k);
  if (step->Ref->MacroArgs) {
    target = expression->SourceText;
    return;
  }
  const Variant& value = expression->OperandValue(target);
  if (&value != &target)
    target = value;
}

// Writes the step's arguments into its item's parameters. All arguments
// are computed before the first parameter changes: they may read the
// parameters of a recursive caller. The usual few wait on the stack.
void PassArguments(const TmvDesignatorItem* step) {
  TmvCustomVariable* item = step->Ref;
  const Integer arguments = std::min(item->GetCount(), step->GetCount());
  if (arguments == 1) {
    Pass(step, Parameter(item, 0), ArgumentValue(step, 0));
  } else if (arguments == 2) {
    Variant first = ArgumentValue(step, 0);
    Variant second = ArgumentValue(step, 1);
    Pass(step, Parameter(item, 0), std::move(first));
    Pass(step, Parameter(item, 1), std::move(second));
  } else if (arguments > 2) {
    TArgumentValues room(arguments);
    Variant* values = room.Values();
    for (Integer k = 0; k < arguments; ++k)
      values[k] = ArgumentValue(step, k);
    for (Integer k = 0; k < arguments; ++k)
      Pass(step, Parameter(item, k), std::move(values[k]));
  }
}

// Runs a macro function with its call at hand, so that the host may
// evaluate the compiled arguments instead of compiling their texts again. A
// call of the same macro inside an argument sets its own and gives the outer
// one back.
Variant CallMacro(TmvCustomVariable* item, const TmvDesignatorItem* step,
                  const TmvScript* program) {
  const TmvDesignatorItem* outerCall = item->MacroCall;
  const TmvScript* outerProgram = item->MacroProgram;
  item->MacroCall = step;
  item->MacroProgram = program;
  Variant value;
  TryFinally([&] { value = item->GetValue(); },
             [&] {
               item->MacroCall = outerCall;
               item->MacroProgram = outerProgram;
             });
  return value;
}

}  // namespace

TmvDesignator::TmvDesignator(TmvScript* program)
    : TmvCustomVariable(AnsiString(), AnsiString(), fvtVariant),
      EntryProgram(program->EntryScript()),
      Program(program) {
  Program->LateClassBinding = EntryProgram->LateClassBinding;
}

TmvDesignatorItem* TmvDesignator::AddStep(TmvCustomVariable* ref, const AnsiString& sourcePos) {
  auto step = std::make_unique<TmvDesignatorItem>();
  step->Ref = ref;
  step->SourcePos = sourcePos;
  TmvDesignatorItem* added = step.get();
  Add(std::move(step));
  return added;
}

void TmvDesignator::SetValue(const Variant& value) {
  Walk(&value);
}

Variant TmvDesignator::GetValue() {
  return Walk(nullptr);
}

// The chain is compiled now that the Variants it goes through hold objects.
void TmvDesignator::ResolveLateBinding() {
  TmvILParser parser(Program);
  parser.UseLanguage(Program->SyntaxType);
  std::unique_ptr<TmvDesignator> fresh = parser.BuildLateDesignator(LateSource.get(), Program);
  TakeOver(*fresh);
  LateSource.reset();
}

Variant TmvDesignator::Walk(const Variant* assigned) {
  if (LateSource)
    ResolveLateBinding();
  Variant value = Null();
  TmvCustomVariable* previous = nullptr;
  const Integer count = GetCount();
  for (Integer i = 0; i < count; ++i) {
    TmvDesignatorItem* step = GetItem(i);
    const bool last = i == count - 1;
    if (step->RefIsDesignator) {
      previous = step->Ref;
      value = step->Ref->GetValue();
      continue;
    }
    TmvProcVariable* procedure = step->Procedure;
    if (procedure && procedure->Running)
      RunRecursiveStep(step, last, assigned, previous, value);
    else
      RunStep(step, last, assigned, previous, value);
  }
  return value;
}

// A call of a routine that is running: its parameters and locals, which are
// also those of the callers up the recursion, are saved before and restored
// after. Var arguments are written back after the restore, so that a
// caller's own parameter passed on as a var argument keeps what the call
// wrote into it.
void TmvDesignator::RunRecursiveStep(TmvDesignatorItem* step, bool last, const Variant* assigned,
                                     TmvCustomVariable*& previous, Variant& value) {
  TmvProcVariable* procedure = step->Procedure;
  std::vector<Variant> written;
  procedure->SaveLocals();
  TryFinally(
      [&] {
        RunStep(step, last, assigned, previous, value, false);
        for (Integer k : step->ByRefParameters)
          written.push_back(Parameter(step->Ref, k)->Value);
      },
      [procedure] { procedure->RestoreLocals(); });
  const Integer arguments = std::min(step->Ref->GetCount(), step->GetCount());
  for (std::size_t i = 0; i < written.size(); ++i)
    if (step->ByRefParameters[i] < arguments)
      step->Argument(step->ByRefParameters[i])->SetValue(written[i]);
}

// Writes the arguments into the step's parameters, reads, calls or assigns
// the step's item, and writes by-reference parameters back.
void TmvDesignator::RunStep(TmvDesignatorItem* step, bool last, const Variant* assigned,
                            TmvCustomVariable*& previous, Variant& value, bool writeBack) {
  TmvCustomVariable* item = step->Ref;
  const Integer arguments = std::min(item->GetCount(), step->GetCount());
  PassArguments(step);
  if (step->ArrayHelper)
    step->ArrayHelper->ParentRef = previous;
  if (step->Helper) {
    step->Helper->ParentRef = previous;
    step->Helper->ParentValue = value;
    step->Helper->Program = Program;
  }
  previous = item;
  if (assigned && last) {
    item->SetValue(*assigned);
  } else {
    item->ResultWanted = !(last && !ResultWanted);
    value = item->MacroArgs ? CallMacro(item, step, Program) : item->GetValue();
  }
  if (!writeBack)
    return;
  for (Integer k : step->ByRefParameters)
    if (k < arguments)
      step->Argument(k)->SetValue(Parameter(item, k)->Value);
}

void TmvDesignator::ResolveKind() {
  if (GetCount() == 0)
    return;
  for (Integer i = 0; i < GetCount(); ++i) {
    TmvDesignatorItem* step = GetItem(i);
    step->RefIsDesignator = dynamic_cast<TmvDesignator*>(step->Ref) != nullptr;
    step->Procedure = dynamic_cast<TmvProcVariable*>(step->Ref);
    step->ArrayHelper = dynamic_cast<TmvArrayHelper*>(step->Ref);
    step->Helper = dynamic_cast<TmvCustomHelper*>(step->Ref);
    step->ByRefParameters.clear();
    step->StoringParameters = true;
    for (Integer k = 0; k < step->Ref->GetCount(); ++k) {
      TmvCustomVariable* child = Parameter(step->Ref, k);
      auto* parameter = dynamic_cast<TmvParamItem*>(child);
      if (parameter && parameter->ByRef)
        step->ByRefParameters.push_back(k);
      step->StoringParameters = step->StoringParameters && typeid(*child) == typeid(TmvParamItem);
    }
  }
  TmvCustomVariable* lastItem = GetItem(GetCount() - 1)->Ref;
  VarTyp = lastItem->VarTyp;
  TypeName = lastItem->TypeName;
  ReadOnly = lastItem->ReadOnly;
  // A character of a text can be written only where the text can.
  if (GetCount() > 1 && dynamic_cast<TmvStringHelper*>(lastItem))
    ReadOnly = ReadOnly || GetItem(GetCount() - 2)->Ref->ReadOnly;
  // A constructor call gives an object of the class it was called on.
  if (VarTyp == fvtConstructor && GetCount() > 1) {
    VarTyp = fvtClass;
    TypeName = GetItem(GetCount() - 2)->Ref->TypeName;
  }
  TmvCustomVariable* first = GetItem(0)->Ref;
  AccessKind = TmvAccessKind::General;
  if (GetCount() == 1 && dynamic_cast<TmvVariable*>(first)) {
    AccessKind = TmvAccessKind::Variable;
    Target = first;
  } else if (GetCount() == 2 && dynamic_cast<TmvStringVariable*>(first) &&
             GetItem(1)->GetCount() > 0) {
    AccessKind = TmvAccessKind::StringChar;
    Target = first;
    AuxRef = GetItem(1)->Argument(0);
    VarTyp = fvtString;
    ReadOnly = first->ReadOnly;
  } else if (GetCount() == 2 && dynamic_cast<TmvVariable*>(first) && first->VarTyp == fvtArray &&
             dynamic_cast<TmvArrayHelper*>(first->Target)) {
    AccessKind = TmvAccessKind::ArrayElement;
    Target = first;
    AuxRef = first->Target;
    AuxItem = GetItem(1);
  }
}

void TmvDesignator::TakeOver(TmvDesignator& source) {
  Children.swap(source.Children);
  AccessKind = source.AccessKind;
  AuxRef = source.AuxRef;
  AuxItem = source.AuxItem;
  VarTyp = source.VarTyp;
  TypeName = source.TypeName;
  ReadOnly = source.ReadOnly;
  Target = source.Target;
}

namespace {

// One step naming a parameter, without arguments.
bool IsLoneParameter(const TmvDesignator& designator) {
  return designator.GetCount() == 1 && designator.GetItem(0)->GetCount() == 0 &&
         dynamic_cast<TmvParamItem*>(designator.GetItem(0)->Ref) != nullptr;
}

}  // namespace

std::unique_ptr<TmvDesignator> mvSpecializeDesignator(std::unique_ptr<TmvDesignator> designator) {
  std::unique_ptr<TmvDesignator> fast;
  switch (designator->AccessKind) {
    case TmvAccessKind::Variable:
      fast = std::make_unique<TmvVariableDesignator>(designator->Program);
      break;
    case TmvAccessKind::StringChar:
      fast = std::make_unique<TmvStringDesignator>(designator->Program);
      break;
    case TmvAccessKind::ArrayElement:
      fast = std::make_unique<TmvArrayDesignator>(designator->Program);
      break;
    default:
      if (IsLoneParameter(*designator)) {
        fast = std::make_unique<TmvParameterDesignator>(designator->Program);
        fast->TakeOver(*designator);
        fast->Target = fast->GetItem(0)->Ref;
        return fast;
      }
      if (designator->GetCount() == 1 && designator->GetItem(0)->Procedure) {
        auto routine = std::make_unique<TmvRoutineDesignator>(designator->Program);
        routine->TakeOver(*designator);
        routine->BindStep();
        return routine;
      }
      return designator;
  }
  fast->TakeOver(*designator);
  return fast;
}

// --- Fast paths ---------------------------------------------------------------------

Variant TmvStringDesignator::GetValue() {
  const AnsiString& text = static_cast<TmvStringVariable*>(Target)->TextValue;
  return AnsiString(1, text[mvCharOffset(text, static_cast<Integer>(AuxRef->GetValue()))]);
}

void TmvStringDesignator::SetValue(const Variant& value) {
  mvPutChar(static_cast<TmvStringVariable*>(Target)->TextValue,
            static_cast<Integer>(AuxRef->GetValue()), value);
}

// Without var parameters a call computes its arguments, which may read the
// parameters of a running caller, and hands them to the routine.
void TmvRoutineDesignator::BindStep() {
  FStep = GetItem(0);
  FProcedure = FStep->Procedure;
  FArguments = std::min(FProcedure->GetCount(), FStep->GetCount());
  FStoring = FStep->StoringParameters;
  FByRef = !FStep->ByRefParameters.empty();
  FPlainArguments = !FProcedure->MacroArgs;
}

Variant TmvRoutineDesignator::GetValue() {
  if (FByRef) {
    TmvCustomVariable* previous = nullptr;
    Variant value;
    if (FProcedure->Running)
      RunRecursiveStep(FStep, true, nullptr, previous, value);
    else
      RunStep(FStep, true, nullptr, previous, value);
    return value;
  }
  FProcedure->ResultWanted = ResultWanted;
  if (FArguments == 1 && FPlainArguments) {
    Variant value = FStep->Argument(0)->OwnValue();
    return FProcedure->Call(&value, 1, FStoring);
  }
  return CallWithArguments();
}

Variant TmvRoutineDesignator::CallWithArguments() {
  const Integer arguments = FArguments;
  if (arguments == 0)
    return FProcedure->Call(nullptr, 0, FStoring);
  if (arguments == 1) {
    Variant value = ArgumentValue(FStep, 0);
    return FProcedure->Call(&value, 1, FStoring);
  }
  if (arguments == 2) {
    Variant values[2] = {ArgumentValue(FStep, 0), ArgumentValue(FStep, 1)};
    return FProcedure->Call(values, 2, FStoring);
  }
  TArgumentValues room(arguments);
  Variant* values = room.Values();
  for (Integer k = 0; k < arguments; ++k)
    ArgumentInto(FStep, k, values[k]);
  return FProcedure->Call(values, arguments, FStoring);
}

TmvArrayHelper* TmvArrayDesignator::Prepare() {
  auto* helper = static_cast<TmvArrayHelper*>(AuxRef);
  helper->ParentRef = Target;
  const Integer count = std::min(helper->GetCount(), AuxItem->GetCount());
  for (Integer k = 0; k < count; ++k)
    Parameter(helper, k)->SetValue(AuxItem->Argument(k)->GetValue());
  return helper;
}

Variant TmvArrayDesignator::GetValue() {
  return Prepare()->GetValue();
}

void TmvArrayDesignator::SetValue(const Variant& value) {
  Prepare()->SetValue(value);
}
