#include "script/Statements.h"

#include <typeinfo>

#include "script/Designators.h"
#include "script/Script.h"

namespace {

// The operation of a compound assignment ("/" is the floating-point division).
TmvOperatorKind CompoundOperator(TmvAssignKind kind) {
  switch (kind) {
    case TmvAssignKind::Plus:
      return TmvOperatorKind::Plus;
    case TmvAssignKind::Minus:
      return TmvOperatorKind::Minus;
    case TmvAssignKind::Mul:
      return TmvOperatorKind::Mul;
    default:
      return TmvOperatorKind::DivFloat;
  }
}

}  // namespace

// --- Blocks -------------------------------------------------------------------------

void TmvStatement::Execute() {
  for (const auto& child : Children) {
    if (Program->TerminatePending)
      return;
    static_cast<TmvStatement*>(child.get())->Execute();
    if (Program->BreakPending || Program->ContinuePending || Program->ExitPending)
      return;
  }
}

TmvStatement* TmvStatement::AddStatement(std::unique_ptr<TmvStatement> statement) {
  TmvStatement* added = statement.get();
  Add(std::move(statement));
  return added;
}

std::unique_ptr<TmvStatement> TmvStatement::EmptyBlock() const {
  return std::make_unique<TmvStatement>(Program, SourcePos, UnitName);
}

bool TmvStatement::LoopEnds() {
  if (Program->BreakPending || Program->ExitPending || Program->TerminatePending)
    return true;
  Program->ContinuePending = false;
  return false;
}

// --- Assignments and calls ------------------------------------------------------------

void TmvAssignmentStmt::Prepare() {
  auto* variable = dynamic_cast<TmvVariableDesignator*>(Designator.get());
  Dest = variable ? variable->Target : Designator.get();
  // The tree's root, when there is one, gives the expression's value
  // without the expression around it.
  TmvCustomVariable* single = Expression->SingleItem();
  TmvCustomVariable* root = Expression->TreeRoot();
  Source = single ? single : root ? root : Expression.get();
  FVariable = typeid(*Dest) == typeid(TmvVariable) ? static_cast<TmvVariable*>(Dest) : nullptr;
  FText =
      typeid(*Dest) == typeid(TmvStringVariable) ? static_cast<TmvStringVariable*>(Dest) : nullptr;
}

void TmvAssignmentStmt::Execute() {
  if (!Notify())
    return;
  if (Kind != TmvAssignKind::Plain)
    ExecuteCompound();
  else if (FVariable)
    FVariable->Assign(Source->GetValue());
  else
    Dest->SetValue(Source->GetValue());
}

// The target's value is read before the operand is evaluated; in place
// when evaluating the operand cannot change it.
void TmvAssignmentStmt::ExecuteCompound() {
  if (FText && Kind == TmvAssignKind::Plus && !FText->OnGetVarValue) {
    AppendText();
    return;
  }
  Variant currentHolder;
  const Variant* current = &currentHolder;
  if (FVariable && !FVariable->OnGetVarValue && Expression->IsPure())
    current = &FVariable->Value;
  else
    currentHolder = Dest->GetValue();
  Variant operandHolder;
  const Variant& operand = Expression->OperandValue(operandHolder);
  Variant result = mvOperate(CompoundOperator(Kind), *current, operand);
  if (FVariable)
    FVariable->Assign(std::move(result));
  else
    Dest->SetValue(result);
}

// "s := s + t" with a text t joins the text s had before t was evaluated
// and t in one string, instead of going through Variants; any other t
// takes the Variant operation.
void TmvAssignmentStmt::AppendText() {
  AnsiString current = FText->TextValue;
  Variant operandHolder;
  const Variant& operand = Expression->OperandValue(operandHolder);
  if (operand.VType() != varString) {
    FText->SetValue(mvOperate(TmvOperatorKind::Plus, Variant(std::move(current)), operand));
    return;
  }
  if (FText->ReadOnly)
    return;
  current += static_cast<AnsiString>(operand);
  FText->TextValue = std::move(current);
}

void TmvCallStmt::Execute() {
  if (!Notify())
    return;
  if (Modifier.empty()) {
    Designator->ResultWanted = false;
    Designator->GetValue();
    return;
  }
  const Variant value = Designator->GetValue();
  Designator->SetValue(Modifier == "+" ? value + Variant(1) : value - Variant(1));
}

// --- Conditions -----------------------------------------------------------------------

void TmvIfStmt::Execute() {
  if (!Notify())
    return;
  // Both branches are plain blocks; a branch of one statement runs it as
  // the block would, without the block's loop.
  TmvStatement* branch = Condition->IsTrue() ? this : ElseBlock.get();
  if (branch->Children.size() != 1)
    branch->TmvStatement::Execute();
  else if (!Program->TerminatePending)
    static_cast<TmvStatement*>(branch->Children[0].get())->Execute();
}

void TmvCaseStmt::Execute() {
  const Variant value = Condition->GetValue();
  if (!Notify())
    return;
  for (const auto& child : Children) {
    auto* selector = static_cast<TmvCaseSelector*>(child.get());
    if (selector->Values->Contains(value)) {
      selector->Execute();
      return;
    }
  }
  ElseBlock->Execute();
}

// --- Loops ----------------------------------------------------------------------------

void TmvRepeatStmt::Execute() {
  if (!Notify())
    return;
  for (;;) {
    TmvStatement::Execute();
    if (LoopEnds())
      break;
    if (Condition->IsTrue() != Inverse)
      break;
  }
  Program->BreakPending = false;
}

void TmvWhileStmt::Execute() {
  if (!Notify())
    return;
  while (Condition->IsTrue()) {
    TmvStatement::Execute();
    if (LoopEnds())
      break;
  }
  Program->BreakPending = false;
}

void TmvForStmt::Execute() {
  // A 64-bit variable counts over 64-bit bounds; any other over 32-bit ones.
  const bool wide = LoopVariable->VarTyp == fvtInt64;
  const auto bound = [wide](const Variant& value) {
    return wide ? static_cast<Int64>(value) : static_cast<Int64>(static_cast<Integer>(value));
  };
  const Int64 from = bound(FromValue->GetValue());
  const Int64 to = bound(ToValue->GetValue());
  if (!Notify())
    return;
  // The counter goes into the variable's value directly: no conversion, no
  // read-only check, no hook.
  const Int64 step = Downward ? -1 : 1;
  for (Int64 counter = from; Downward ? counter >= to : counter <= to; counter += step) {
    LoopVariable->Value = wide ? Variant(counter) : Variant(static_cast<Integer>(counter));
    TmvStatement::Execute();
    // Ends at the bound without stepping past it: a bound at the end of the
    // 64-bit range has no value behind it.
    if (LoopEnds() || counter == to)
      break;
  }
  Program->BreakPending = false;
}

void TmvVbForStmt::Execute() {
  Variant counter = FromValue->GetValue();
  const Variant to = ToValue->GetValue();
  const Variant step = StepValue ? StepValue->GetValue() : Variant(1);
  if (!Notify())
    return;
  if (LoopVariable->VarTyp == fvtInt64) {
    // A 64-bit variable counts in 64 bits and keeps its kind; a step that
    // would go past the end of the range ends the loop, as one past the bound
    // does.
    const auto last = static_cast<Int64>(to);
    const auto by = static_cast<Int64>(step);
    for (auto value = static_cast<Int64>(counter); by < 0 ? value >= last : value <= last;) {
      LoopVariable->Value = value;
      TmvStatement::Execute();
      if (LoopEnds() || __builtin_add_overflow(value, by, &value))
        break;
    }
    Program->BreakPending = false;
    return;
  }
  const bool negative = step < Variant(0);
  while (negative ? counter >= to : counter <= to) {
    LoopVariable->Value = counter;
    TmvStatement::Execute();
    if (LoopEnds())
      break;
    counter = counter + step;
  }
  Program->BreakPending = false;
}

void TmvCppForStmt::Execute() {
  if (!Notify())
    return;
  InitBlock->Execute();
  if (Program->TerminatePending)
    return;
  while (Condition->IsTrue()) {
    TmvStatement::Execute();
    if (LoopEnds())
      break;
    StepBlock->Execute();
  }
  Program->BreakPending = false;
}

// --- Exceptions and jumps -------------------------------------------------------------

void TmvTryStmt::Execute() {
  if (!Notify())
    return;
  if (IsExcept)
    ExecuteExcept();
  else
    ExecuteFinally();
}

void TmvTryStmt::ExecuteExcept() {
  try {
    TmvStatement::Execute();
  } catch (const Exception& e) {
    Program->SetVariable("ExceptionClassName", e.ClassName());
    Program->SetVariable("ExceptionMessage", e.Message());
    HandlerBlock->Execute();
  }
}

// The handler runs completely whatever the protected part left pending; a
// break, continue or exit from the protected part takes effect afterwards.
void TmvTryStmt::ExecuteFinally() {
  auto runHandler = [this] {
    const bool breakPending = Program->BreakPending;
    const bool continuePending = Program->ContinuePending;
    const bool exitPending = Program->ExitPending;
    Program->BreakPending = false;
    Program->ContinuePending = false;
    Program->ExitPending = false;
    HandlerBlock->Execute();
    Program->BreakPending = breakPending || Program->BreakPending;
    Program->ContinuePending = continuePending || Program->ContinuePending;
    Program->ExitPending = exitPending || Program->ExitPending;
  };
  TryFinally([this] { TmvStatement::Execute(); }, runHandler);
}

void TmvBreakStmt::Execute() {
  Program->BreakPending = true;
}

void TmvContinueStmt::Execute() {
  Program->ContinuePending = true;
}

void TmvExitStmt::Execute() {
  Program->NotifyRunLine(UnitName, SourcePos);
  Program->ExitPending = true;
}

void TmvWithStmt::Execute() {
  WithVariable->SetValue(Designator->GetValue());
}
