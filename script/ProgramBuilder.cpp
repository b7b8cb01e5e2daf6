// Building the executable program from the intermediate program: items,
// statements, expressions and designators, with every name bound here once.
#include <algorithm>

#include "platform/runtime/Format.h"
#include "platform/runtime/SysUtils.h"
#include "script/Contents.h"
#include "script/Declarations.h"
#include "script/ILParser.h"
#include "script/OLEHelper.h"
#include "script/Script.h"
#include "script/ScriptMessages.h"

namespace {

// Checks in this builder report by throwing, so a failed one also abandons the rest of the build
// up to the catch in IntermediateToProgram. The noreturn mark lets functions such as NextStepItem
// end in a call to this without a return value.
[[noreturn]] void Fail(const AnsiString& message) {
  throw Exception(message);
}

AnsiString Quoted(const AnsiString& name) {
  return "'" + name + "'";
}

// Element names are compared with lower case literals throughout, so the case used in the
// intermediate program does not matter.
AnsiString LowerName(const TmvXMLItem* element) {
  return AnsiLowerCase(element->Name);
}

// Gives nullptr when there is no such child, which callers must test before use.
TmvXMLItem* ChildNamed(const TmvXMLItem* element, const AnsiString& name) {
  const Integer index = element->Find(name);
  return index < 0 ? nullptr : element->Items(index);
}

// Counts the parameters a call must supply. For a routine declared with a, b and an optional c the
// result is 2; children that are not parameters do not count.
Integer RequiredCount(const TmvCustomVariable* item) {
  Integer count = 0;
  for (const auto& child : item->Children) {
    auto* parameter = dynamic_cast<const TmvParamItem*>(child.get());
    if (parameter && !parameter->Optional)
      ++count;
  }
  return count;
}

}  // namespace

// Errors raised anywhere below end up here as the script's last error. The position is the one
// taken most recently from the tree, and a successful build clears it.
bool TmvILParser::IntermediateToProgram() {
  FScript->LastErrorUnit.clear();
  UnitName.clear();
  try {
    BuildBlock(FIntermediate->Root(), FScript);
    FScript->LastErrorPos.clear();
    return true;
  } catch (const Exception& e) {
    FScript->LastError = e.Message();
    FScript->LastErrorPos = FBuildPos;
    // IncludeUnitProgram puts the old unit name back only when it returns normally, so after an
    // exception UnitName still tells which unit was being built.
    FScript->LastErrorUnit = UnitName;
    return false;
  }
}

// An element without a position leaves the previous one in force, so an error is then reported at
// the last positioned element before it.
void TmvILParser::TakePosition(const TmvXMLItem* element) {
  const AnsiString pos = element->Prop("pos");
  if (!pos.empty())
    FBuildPos = pos;
}

// --- Blocks and statements ---------------------------------------------------------

void TmvILParser::BuildBlock(TmvXMLItem* element, TmvScript* script) {
  // Blocks nest, since a routine body or a unit is built in the middle of another block.
  // TypeCodeOf looks for the type names of the innermost one, so the outer element has to come
  // back afterwards.
  TmvXMLItem* saved = FProgramElement;
  FProgramElement = element;
  // Headers are declared before statements are built, so a call can name a routine whose body
  // comes later, and two routines can call one another.
  DeclareRoutineHeaders(element, script);
  BuildChildren(element, script, script->MainStatement.get());
  FProgramElement = saved;
}

// Goes down into compound statements because their contents belong to the same script. It does not
// enter routines: their inner routines are declared when BuildBlock runs for the routine's own
// body.
void TmvILParser::DeclareRoutineHeaders(TmvXMLItem* element, TmvScript* script) {
  for (Integer i = 0; i < element->Count(); ++i) {
    TmvXMLItem* child = element->Items(i);
    const AnsiString name = LowerName(child);
    if (name == "compoundstmt")
      DeclareRoutineHeaders(child, script);
    else if (name == "procedure" || name == "function")
      DeclareRoutineHeader(child, script, name == "function");
  }
}

// Builds the children from index "from" up to but not including "to"; a negative "to" means up to
// the last child. Statements use this to skip leading children that hold conditions or bounds.
void TmvILParser::BuildChildren(TmvXMLItem* element, TmvScript* script, TmvStatement* list,
                                Integer from, Integer to) {
  const Integer end = to < 0 ? element->Count() : to;
  for (Integer i = from; i < end; ++i)
    BuildStatement(element->Items(i), script, list);
}

// The list takes ownership and the returned pointer serves to fill in the statement. The line is
// recorded with FScript even when the statement belongs to a routine's script, so the lines gather
// in one place.
template <class T>
T* TmvILParser::AddStatement(TmvXMLItem* element, TmvScript* script, TmvStatement* list,
                             bool marksLine) {
  const AnsiString pos = element->Prop("pos");
  if (marksLine)
    FScript->AddStatementLine(UnitName, pos);
  return static_cast<T*>(list->AddStatement(std::make_unique<T>(script, pos, UnitName)));
}

void TmvILParser::BuildStatement(TmvXMLItem* element, TmvScript* script, TmvStatement* list) {
  TakePosition(element);
  // Kinds that match no branch add nothing. That matters for routine elements, whose name, type
  // and parameters pass through here as children beside the real statements.
  const AnsiString name = LowerName(element);
  if (name == "assignstmt")
    BuildAssignment(element, script, list);
  else if (name == "callstmt")
    BuildCall(element, script, list);
  else if (name == "ifstmt")
    BuildIf(element, script, list);
  else if (name == "casestmt")
    BuildCase(element, script, list);
  else if (name == "forstmt")
    BuildFor(element, script, list);
  else if (name == "vbforstmt")
    BuildVbFor(element, script, list);
  else if (name == "cppforstmt")
    BuildCppFor(element, script, list);
  else if (name == "whilestmt") {
    // Child 0 is the condition, and the body starts at child 1.
    auto* loop = AddStatement<TmvWhileStmt>(element, script, list);
    loop->Condition = BuildExpression(element->Items(0), script);
    BuildChildren(element, script, loop, 1);
  } else if (name == "repeatstmt")
    BuildRepeat(element, script, list);
  else if (name == "trystmt")
    BuildTry(element, script, list);
  else if (name == "break")
    AddStatement<TmvBreakStmt>(element, script, list);
  else if (name == "continue")
    AddStatement<TmvContinueStmt>(element, script, list);
  else if (name == "exit")
    AddStatement<TmvExitStmt>(element, script, list);
  else if (name == "return")
    BuildReturn(element, script, list);
  else if (name == "compoundstmt")
    BuildChildren(element, script, list);
  else if (name == "uses")
    IncludeUnitProgram(element, script);
  else if (name == "var")
    DeclareVariables(element, script, list);
  else if (name == "const")
    DeclareConstant(element, script);
  else if (name == "procedure" || name == "function")
    BuildRoutineBody(element, script);
  else if (name == "delete")
    AddStatement<TmvCallStmt>(element, script, list)->Designator =
        BuildDesignator(element->Items(0), script, TmvDesignatorMode::Release);
  else if (name == "with")
    BuildWith(element, script, list);
}

void TmvILParser::BuildCall(TmvXMLItem* element, TmvScript* script, TmvStatement* list) {
  auto* call = AddStatement<TmvCallStmt>(element, script, list);
  // A call statement takes its designator from child 0. A second child carries a modifier text,
  // and with it the designator counts as something written to, hence the test for read-only below.
  call->Designator = BuildDesignator(element->Items(0), script, TmvDesignatorMode::Plain);
  if (element->Count() > 1) {
    call->Modifier = element->Items(1)->Prop("text");
    if (call->Designator->ReadOnly)
      Fail(SLeftCantAssigned);
  }
}

// The children are the target, an optional "modificator" and the value. With a modificator whose
// text starts with "+", the value is child 2 and the kind becomes Plus; without one it is child 1
// and the kind keeps its default.
void TmvILParser::BuildAssignment(TmvXMLItem* element, TmvScript* script, TmvStatement* list) {
  std::unique_ptr<TmvDesignator> designator =
      BuildDesignator(element->Items(0), script, TmvDesignatorMode::Plain);
  // A single space stands for plain assignment and matches no case of the switch below.
  AnsiString opText = " ";
  Integer valueIndex = 1;
  if (element->Count() > 2 && LowerName(element->Items(1)) == "modificator") {
    opText = element->Items(1)->Prop("text");
    valueIndex = 2;
  }
  // Tested before the value is built, while the current position still lies in the target, so the
  // error points at the left side.
  if (designator->ReadOnly)
    Fail(SLeftCantAssigned);
  std::unique_ptr<TmvExpression> expression = BuildExpression(element->Items(valueIndex), script);
  CheckTypes(designator.get(), expression.get());
  // A compound assignment skips this step. The target is passed only when it is a plain variable
  // and is null otherwise, for instance for a property. The switch below reads opText after the
  // call, so keep that order.
  if (opText == " ") {
    TmvCustomVariable* variable =
        designator->AccessKind == TmvAccessKind::Variable ? designator->Target : nullptr;
    expression->Optimize(variable, opText);
  }
  auto* assignment = AddStatement<TmvAssignmentStmt>(element, script, list);
  switch (opText[0]) {
    case '+':
      assignment->Kind = TmvAssignKind::Plus;
      break;
    case '-':
      assignment->Kind = TmvAssignKind::Minus;
      break;
    case '*':
      assignment->Kind = TmvAssignKind::Mul;
      break;
    case '/':
      assignment->Kind = TmvAssignKind::Div;
      break;
    default:
      break;
  }
  assignment->Designator = std::move(designator);
  assignment->Expression = std::move(expression);
  // Called last, when both sides are in place; BuildVariable keeps the same order for its
  // initializers.
  assignment->Prepare();
}

// "return e" assigns e to "Result" and leaves the routine.
void TmvILParser::BuildReturn(TmvXMLItem* element, TmvScript* script, TmvStatement* list) {
  // Builds a small tree for an assignment to "Result" and hands it to BuildAssignment, so the
  // returned value goes through the same type check as a written assignment. The node takes the
  // value's position for error reports. A bare return skips this and just leaves.
  if (element->Count() == 1) {
    TmvXMLItem assignment;
    assignment.Name = "assignstmt";
    assignment.Text = element->Text;
    TmvXMLItem* designator = assignment.Add();
    designator->Name = "dsgn";
    TmvXMLItem* node = designator->Add();
    node->Name = "node";
    node->SetProp("text", "Result");
    node->SetProp("pos", element->Items(0)->Prop("pos"));
    // The value is copied into the temporary tree, so the original element stays where it is and
    // the temporary one can go at the end of the block.
    assignment.Add()->Assign(element->Items(0));
    BuildAssignment(&assignment, script, list);
  }
  AddStatement<TmvExitStmt>(element, script, list);
}

// Child 0 is the condition. Statements of the then branch go into the statement itself, those of
// the else branch into its separate ElseBlock.
void TmvILParser::BuildIf(TmvXMLItem* element, TmvScript* script, TmvStatement* list) {
  auto* statement = AddStatement<TmvIfStmt>(element, script, list);
  statement->Condition = BuildExpression(element->Items(0), script);
  for (Integer i = 1; i < element->Count(); ++i) {
    TmvXMLItem* branch = element->Items(i);
    if (LowerName(branch) == "thenstmt")
      BuildChildren(branch, script, statement);
    else if (LowerName(branch) == "elsestmt")
      BuildChildren(branch, script, statement->ElseBlock.get());
  }
}

void TmvILParser::BuildCase(TmvXMLItem* element, TmvScript* script, TmvStatement* list) {
  auto* statement = AddStatement<TmvCaseStmt>(element, script, list);
  statement->Condition = BuildExpression(element->Items(0), script);
  for (Integer i = 1; i < element->Count(); ++i) {
    TmvXMLItem* child = element->Items(i);
    // A child that is no selector counts only in last place, where it is the else part; elsewhere
    // it is passed over.
    if (LowerName(child) != "caseselector") {
      if (i == element->Count() - 1)
        BuildStatement(child, script, statement->ElseBlock.get());
      continue;
    }
    // A selector needs exactly its values and one statement; with another number of children it is
    // skipped.
    if (child->Count() != 2)
      continue;
    TakePosition(child);
    auto* selector = AddStatement<TmvCaseSelector>(child, script, statement);
    // The labels are built as a set, so a label list such as 1, 3..5 uses the same range markers
    // as a set in an expression.
    selector->Values = BuildSet(child->Items(0), script);
    BuildStatement(child->Items(1), script, selector);
  }
}

// Child 0 names the loop variable. Where undeclared names are allowed, an unknown one is created
// as a Variant and passes the type test; a name standing for a routine or a class, or a variable
// of another type such as String, is refused.
TmvCustomVariable* TmvILParser::LoopVariableOf(TmvXMLItem* element, TmvScript* script) {
  TmvCustomVariable* variable = FindOrDeclareVariable(script, element->Items(0)->Prop("text"));
  const TmvVarType type = variable->VarTyp;
  if (!dynamic_cast<TmvVariable*>(variable) ||
      (type != fvtInt && type != fvtFloat && type != fvtVariant && type != fvtInt64))
    Fail(SForError);
  return variable;
}

void TmvILParser::BuildFor(TmvXMLItem* element, TmvScript* script, TmvStatement* list) {
  auto* loop = AddStatement<TmvForStmt>(element, script, list);
  loop->LoopVariable = LoopVariableOf(element, script);
  loop->FromValue = BuildExpression(element->Items(1), script);
  // For "i from 10 downto 1" the children are i, 10, downto, 1, so next moves from 2 to 3 and the
  // body starts at child 4. Without "downto" the end value is child 2 and the body starts at 3.
  Integer next = 2;
  if (LowerName(element->Items(next)) == "downto") {
    loop->Downward = true;
    ++next;
  }
  loop->ToValue = BuildExpression(element->Items(next), script);
  // Both bounds must fit the loop variable, so an Integer variable refuses a Float bound.
  CheckTypes(loop->LoopVariable, loop->FromValue.get());
  CheckTypes(loop->LoopVariable, loop->ToValue.get());
  BuildChildren(element, script, loop, next + 1);
}

void TmvILParser::BuildVbFor(TmvXMLItem* element, TmvScript* script, TmvStatement* list) {
  auto* loop = AddStatement<TmvVbForStmt>(element, script, list);
  loop->LoopVariable = LoopVariableOf(element, script);
  loop->FromValue = BuildExpression(element->Items(1), script);
  loop->ToValue = BuildExpression(element->Items(2), script);
  CheckTypes(loop->LoopVariable, loop->FromValue.get());
  CheckTypes(loop->LoopVariable, loop->ToValue.get());
  // The step is optional. A fourth child named "expr" is the step and moves the body to child 4;
  // any other kind is already the first statement of the body, and StepValue is left as it was.
  Integer next = 3;
  if (element->Count() > 3 && LowerName(element->Items(3)) == "expr") {
    loop->StepValue = BuildExpression(element->Items(3), script);
    CheckTypes(loop->LoopVariable, loop->StepValue.get());
    next = 4;
  }
  BuildChildren(element, script, loop, next);
}

void TmvILParser::BuildCppFor(TmvXMLItem* element, TmvScript* script, TmvStatement* list) {
  auto* loop = AddStatement<TmvCppForStmt>(element, script, list);
  // The first three children have fixed places: start, condition and step. Start and step get
  // blocks of their own, apart from the body, which begins at child 3.
  BuildStatement(element->Items(0), script, loop->InitBlock.get());
  loop->Condition = BuildExpression(element->Items(1), script);
  BuildStatement(element->Items(2), script, loop->StepBlock.get());
  BuildChildren(element, script, loop, 3);
}

void TmvILParser::BuildRepeat(TmvXMLItem* element, TmvScript* script, TmvStatement* list) {
  auto* loop = AddStatement<TmvRepeatStmt>(element, script, list);
  // The condition comes last, unless an "inverse" mark follows it. With four children ending in
  // that mark, the condition is child 2 and the body is children 0 and 1.
  Integer condition = element->Count() - 1;
  if (LowerName(element->Items(condition)) == "inverse") {
    loop->Inverse = true;
    --condition;
  }
  // The body is built before the condition, as in the source text, so the condition can use names
  // declared in the body.
  BuildChildren(element, script, loop, 0, condition);
  loop->Condition = BuildExpression(element->Items(condition), script);
}

void TmvILParser::BuildTry(TmvXMLItem* element, TmvScript* script, TmvStatement* list) {
  auto* statement = AddStatement<TmvTryStmt>(element, script, list);
  for (Integer i = 0; i < element->Count(); ++i) {
    TmvXMLItem* child = element->Items(i);
    const AnsiString name = LowerName(child);
    // The handler's name decides between except and finally, and its statements go into
    // HandlerBlock. Other children are the protected statements and go into the statement itself.
    if (name == "exceptstmt" || name == "finallystmt") {
      statement->IsExcept = name == "exceptstmt";
      BuildChildren(child, script, statement->HandlerBlock.get());
    } else {
      BuildStatement(child, script, statement);
    }
  }
}

// The designators before the last child give the objects; the last child,
// the body, follows the with statements in the same block.
void TmvILParser::BuildWith(TmvXMLItem* element, TmvScript* script, TmvStatement* list) {
  // The list is cut back to this length even when the body fails to build. Otherwise names built
  // later would still be looked up in the objects of this block.
  const std::size_t saved = FWithList.size();
  TryFinally(
      [&] {
        for (Integer i = 0; i + 1 < element->Count(); ++i) {
          std::unique_ptr<TmvDesignator> designator =
              BuildDesignator(element->Items(i), script, TmvDesignatorMode::Plain);
          // Names can be looked up only in an object or in a Variant that may hold one when the
          // block runs.
          if (designator->VarTyp != fvtClass && designator->VarTyp != fvtVariant)
            Fail(SClassRequired);
          // Picks the first free hidden name. Hidden variables stay in the script after their
          // block, so a second with block in a script that has used _WithList_0 gets _WithList_1.
          // The test against FWithList also avoids names taken by enclosing blocks that belong to
          // another script.
          AnsiString hidden;
          for (Integer k = 0;; ++k) {
            hidden = "_WithList_" + std::to_string(k);
            const bool listed = std::any_of(
                FWithList.begin(), FWithList.end(),
                [&hidden](const auto* item) { return AnsiSameText(item->Name, hidden); });
            if (!script->FindLocal(hidden) && !listed)
              break;
          }
          TmvCustomVariable* variable = script->AddItem(
              hidden,
              std::make_unique<TmvVariable>(hidden, designator->TypeName, designator->VarTyp));
          auto* with = AddStatement<TmvWithStmt>(element, script, list);
          with->Designator = std::move(designator);
          with->WithVariable = variable;
          // Added only after its own designator is built. In "with a, b do" the name b can
          // therefore be found as a member of a, but an object is never looked up in itself.
          FWithList.push_back(variable);
        }
        if (element->Count() > 0)
          BuildStatement(element->Items(element->Count() - 1), script, list);
      },
      [&] { FWithList.resize(saved); });
}

// Tries to read the first name of a chain as a member of an enclosing with object. On success the
// steps are already added and the caller must not look the name up again; on false the designator
// is unchanged and the ordinary lookup follows.
bool TmvILParser::ResolveThroughWith(TmvDesignator& designator, TmvXMLItem* element,
                                     const AnsiString& name, const AnsiString& sourcePos,
                                     TmvScript* script) {
  // Runs from the newest entry back, so the innermost with block wins when several objects have
  // the member.
  for (auto it = FWithList.rbegin(); it != FWithList.rend(); ++it) {
    TmvCustomVariable* variable = *it;
    // The list can hold variables of another script while a routine is being built. Those are
    // passed over: only a hidden variable local to this script is used.
    if (script->FindLocal(variable->Name) != variable)
      continue;
    if (variable->VarTyp == fvtVariant) {
      // What the Variant holds is known only when the block runs: unless the
      // name means something visible here, the whole chain goes through the
      // hidden variable and is compiled on its first use.
      if (script->Find(name))
        return false;
      designator.AddStep(variable, sourcePos);
      // The late source is a copy of the chain with the hidden variable put in front: "Caption"
      // inside the block becomes "_WithList_0.Caption". The single step added above keeps the
      // designator from being empty until then.
      designator.LateSource = std::make_unique<TmvXMLItem>();
      designator.LateSource->Assign(element);
      auto hidden = std::make_unique<TmvXMLItem>();
      hidden->Name = "node";
      hidden->SetProp("text", variable->Name);
      hidden->SetProp("pos", sourcePos);
      // The tree takes over the new node here, hence the release.
      designator.LateSource->InsertItem(0, hidden.release());
      return true;
    }
    if (variable->VarTyp != fvtClass)
      continue;
    TmvClassVariable* cls = script->FindClass(variable->TypeName);
    // An unknown class or a missing member is no error here; the next outer with object gets its
    // turn.
    TmvCustomVariable* member = cls ? cls->Find(name) : nullptr;
    if (!member)
      continue;
    // Two steps stand for the one written name: the hidden variable that holds the object, then
    // the member.
    designator.AddStep(variable, sourcePos);
    designator.AddStep(member, sourcePos);
    return true;
  }
  return false;
}

// --- Declarations -----------------------------------------------------------------

void TmvILParser::DeclareVariables(TmvXMLItem* element, TmvScript* script, TmvStatement* list) {
  // The names of one declaration share an element, and BuildVariable runs once for each of them
  // with its name. Passing the statement list turns initializers into assignments that run with
  // the program.
  for (Integer i = 0; i < element->Count(); ++i) {
    TmvXMLItem* child = element->Items(i);
    if (LowerName(child) != "ident")
      continue;
    TakePosition(child);
    const AnsiString name = child->Prop("text");
    CheckRedeclared(script, name);
    script->AddItem(name, BuildVariable(element, script, false, false, list, name));
  }
}

// Makes one variable or parameter out of a declaration that may list several names. The list
// decides when an initializer is evaluated: with a list it becomes an assignment run in place,
// without one, as for parameters, its value is computed now.
std::unique_ptr<TmvCustomVariable> TmvILParser::BuildVariable(TmvXMLItem* element,
                                                              TmvScript* script, bool byRef,
                                                              bool asParameter, TmvStatement* list,
                                                              const AnsiString& name) {
  // Kept before the type is read, because taking the type's position moves FBuildPos away from the
  // name.
  const AnsiString sourcePos = FBuildPos;
  AnsiString typeText = "Variant";
  bool typeFirst = false;
  for (Integer i = 0; i < element->Count(); ++i) {
    if (LowerName(element->Items(i)) == "type") {
      typeText = element->Items(i)->Prop("text");
      TakePosition(element->Items(i));
      // With the type in front, as in "int a = 1, b = 2", an initializer belongs to the name
      // before it. With the type behind, as in "a, b: Integer = 1", what follows applies to all
      // the names.
      typeFirst = i == 0;
      break;
    }
  }
  // May replace typeText by the name it is mapped to, so the steps below work with the mapped
  // name.
  TmvVarType code = TypeCodeOf(typeText, script);
  Variant value = InitialValue(code);
  TmvCustomVariable* helper = nullptr;
  TmvXMLItem* init = nullptr;
  Integer at = 0;
  while (at < element->Count() && !AnsiSameText(element->Items(at)->Prop("text"), name))
    ++at;
  for (Integer i = at + 1; i < element->Count(); ++i) {
    TmvXMLItem* child = element->Items(i);
    const AnsiString kind = LowerName(child);
    // In the type-first form the next name ends this one's part; without this stop, a would take
    // the initializer of b.
    if (typeFirst && kind == "ident")
      break;
    if (kind == "array") {
      // BuildArray needs the element type, so it is called before code changes to fvtArray.
      value = BuildArray(child, script, typeText, code, helper);
      code = fvtArray;
    } else if (kind == "init") {
      init = child;
    }
  }
  // The value passes through a temporary variable of the declared type, so it is type checked and
  // stored by the variable's own SetValue instead of being copied raw from the expression.
  if (init && !list) {
    TmvVariable temporary(name, typeText, code);
    std::unique_ptr<TmvExpression> expression = BuildExpression(init->Items(0), script);
    CheckTypes(&temporary, expression.get());
    temporary.SetValue(expression->GetValue());
    value = temporary.Value;
  }
  std::unique_ptr<TmvCustomVariable> item;
  if (asParameter)
    item = std::make_unique<TmvParamItem>(name, byRef, init != nullptr, typeText, code);
  else if (code == fvtChar || code == fvtString)
    item = std::make_unique<TmvStringVariable>(name, typeText, code);
  else
    item = std::make_unique<TmvVariable>(name, typeText, code);
  // String variables keep their text in TextValue, the others use Value. A String parameter is not
  // such a variable and takes the second branch.
  if (auto* text = dynamic_cast<TmvStringVariable*>(item.get()))
    text->TextValue = static_cast<AnsiString>(value);
  else
    item->Value = value;
  // For an array this is the helper that NextStepItem returns for "["; for other types it is null.
  item->Target = helper;
  item->SourcePos = sourcePos;
  item->UnitName = UnitName;
  item->OnGetVarValue = script->OnGetVarValue;
  if (init && list) {
    auto* assignment = AddStatement<TmvAssignmentStmt>(element, script, list, false);
    auto designator = std::make_unique<TmvVariableDesignator>(script);
    // The assignment refers to the item by address before the caller has put it into the script.
    // This works because moving the owning pointer does not move the object.
    designator->AddStep(item.get(), sourcePos);
    designator->ResolveKind();
    assignment->Designator = std::move(designator);
    assignment->Expression = BuildExpression(init->Items(0), script);
    CheckTypes(item.get(), assignment->Expression.get());
    assignment->Prepare();
  }
  return item;
}

// Collects a lower and an upper bound for each dimension. "1..5" gives 1 and 5, a single size of
// 10 gives 0 and 9, and no dimension at all gives one element with index 0. The bounds are
// evaluated now, so they must have their values at build time.
Variant TmvILParser::BuildArray(TmvXMLItem* element, TmvScript* script, const AnsiString& typeText,
                                TmvVarType typeCode, TmvCustomVariable*& helper) {
  std::vector<Integer> bounds;
  for (Integer i = 0; i < element->Count(); ++i) {
    TmvXMLItem* dim = element->Items(i);
    if (LowerName(dim) != "dim")
      continue;
    const auto first = static_cast<Integer>(BuildExpression(dim->Items(0), script)->GetValue());
    if (dim->Count() > 1) {
      bounds.push_back(first);
      bounds.push_back(static_cast<Integer>(BuildExpression(dim->Items(1), script)->GetValue()));
    } else {
      bounds.push_back(0);
      bounds.push_back(first - 1);
    }
  }
  if (bounds.empty())
    bounds = {0, 0};
  // The array is allocated while compiling.
  mvCheckArraySize(bounds);
  // Two bounds make one dimension: 0, 9, 1, 5 are four bounds and two dimensions.
  const auto dimensions = static_cast<Integer>(bounds.size() / 2);
  // The script owns the helper under an empty name, and the caller keeps just a pointer. The
  // declared element type goes into the helper, since the array itself holds Variants.
  helper = script->AddItem(AnsiString(),
                           std::make_unique<TmvArrayHelper>(typeText, typeCode, dimensions));
  return VarArrayCreate(bounds, varVariant);
}

void TmvILParser::DeclareConstant(TmvXMLItem* element, TmvScript* script) {
  const AnsiString name = element->Items(0)->Prop("text");
  TakePosition(element->Items(0));
  CheckRedeclared(script, name);
  // The value is computed once, at build time, and also gives the constant its type. The name is
  // added only afterwards, so it is not yet there while its own value is built.
  std::unique_ptr<TmvExpression> expression = BuildExpression(element->Items(1), script);
  auto constant = std::make_unique<TmvVariable>(name, expression->TypeName, expression->VarTyp);
  constant->Value = expression->GetValue();
  constant->ReadOnly = true;
  script->AddItem(name, std::move(constant));
}

void TmvILParser::DeclareRoutineHeader(TmvXMLItem* element, TmvScript* script, bool function) {
  TakePosition(element);
  AnsiString name;
  AnsiString typeText;
  // The first name and the first type among the direct children count. A type on a procedure is
  // ignored.
  for (Integer i = 0; i < element->Count(); ++i) {
    const AnsiString kind = LowerName(element->Items(i));
    if (kind == "name" && name.empty())
      name = element->Items(i)->Prop("text");
    else if (kind == "type" && function && typeText.empty())
      typeText = element->Items(i)->Prop("text");
  }
  CheckRedeclared(script, name);
  // A function declared as "void" is treated as a procedure. A function without any type gives a
  // Variant.
  const bool isFunction = function && !AnsiSameText(typeText, "void");
  TmvVarType code = fvtVariant;
  if (isFunction && !typeText.empty())
    code = TypeCodeOf(typeText, script);
  auto routine = std::make_unique<TmvProcVariable>(name, isFunction, script,
                                                   isFunction ? typeText : AnsiString(), code);
  routine->SourcePos = element->Prop("pos");
  routine->UnitName = UnitName;
  auto* added = static_cast<TmvProcVariable*>(script->AddItem(name, std::move(routine)));
  // The parameters come after the routine has been added, because they are stored both in the
  // routine and in its own script.
  for (Integer i = 0; i < element->Count(); ++i)
    if (LowerName(element->Items(i)) == "parameters")
      DeclareParameters(element->Items(i), added);
}

void TmvILParser::DeclareParameters(TmvXMLItem* element, TmvProcVariable* routine) {
  // There are two ways to mark a parameter as passed by reference. "varparams" covers the whole
  // next group, so in "var a, b: Integer; c: Integer" both a and b are by reference and c is not.
  // "varparam" inside a group covers just the next name.
  bool byRefGroup = false;
  for (Integer i = 0; i < element->Count(); ++i) {
    TmvXMLItem* group = element->Items(i);
    if (LowerName(group) == "varparams") {
      byRefGroup = true;
      continue;
    }
    if (LowerName(group) != "var")
      continue;
    bool byRefNext = false;
    for (Integer k = 0; k < group->Count(); ++k) {
      TmvXMLItem* child = group->Items(k);
      if (LowerName(child) == "varparam") {
        byRefNext = true;
        continue;
      }
      if (LowerName(child) != "ident")
        continue;
      // BuildVariable takes the current position as the parameter's source position, so it must be
      // set first.
      TakePosition(child);
      const AnsiString name = child->Prop("text");
      CheckRedeclared(routine->Program.get(), name);
      std::unique_ptr<TmvCustomVariable> parameter = BuildVariable(
          group, routine->Program.get(), byRefGroup || byRefNext, true, nullptr, name);
      // Kept apart from Value, which calls may change; CheckArguments copies it for omitted
      // arguments. Without a written default it is the initial value of the type.
      static_cast<TmvParamItem*>(parameter.get())->DefaultValue = parameter->Value;
      TmvCustomVariable* added = parameter.get();
      // The routine owns the parameter and uses its place in the list to match arguments. The
      // registration that follows only lets the body find it by name.
      routine->Add(std::move(parameter));
      routine->Program->RegisterItem(name, added);
      byRefNext = false;
    }
    byRefGroup = false;
  }
}

// The header was declared earlier by DeclareRoutineHeaders, so the routine is found by name here
// and its body is built into its own script. A name that means something other than a routine is
// refused.
void TmvILParser::BuildRoutineBody(TmvXMLItem* element, TmvScript* script) {
  AnsiString name;
  for (Integer i = 0; i < element->Count() && name.empty(); ++i)
    if (LowerName(element->Items(i)) == "name")
      name = element->Items(i)->Prop("text");
  auto* routine = dynamic_cast<TmvProcVariable*>(FindOrDeclareVariable(script, name));
  if (!routine)
    Fail(SIdUndeclared + Quoted(name));
  BuildBlock(element, routine->Program.get());
}

void TmvILParser::IncludeUnitProgram(TmvXMLItem* element, TmvScript* script) {
  const AnsiString saved = UnitName;
  // Set while the unit is built, so that statements, variables, source texts and errors are
  // attributed to the unit.
  UnitName = element->Prop("unit");
  AnsiString intermediate;
  // The host may supply the unit's intermediate program as text. If it gives none, the children
  // already in this element are built instead. In both cases the unit's declarations land in the
  // including script.
  if (FScript->OnGetILUnit)
    FScript->OnGetILUnit(FScript, UnitName, intermediate);
  if (!intermediate.empty()) {
    // This tree is gone once the unit is built. Designators left for later therefore keep their
    // own copy of the chain and must not point into it.
    TmvXMLDocument unit;
    TStringStream stream(intermediate);
    unit.LoadFromStream(&stream);
    BuildBlock(unit.Root(), script);
  } else {
    for (Integer i = 0; i < element->Count(); ++i)
      BuildBlock(element->Items(i), script);
  }
  UnitName = saved;
}

// --- Names and types --------------------------------------------------------------

TmvVarType TmvILParser::TypeCodeOf(AnsiString& typeText, TmvScript* script) {
  const TmvXMLItem* ownTypes = FProgramElement ? ChildNamed(FProgramElement, "types") : nullptr;
  const TmvXMLItem* grammarTypes = ChildNamed(GrammarRoot(), "types");
  for (const TmvXMLItem* types : {ownTypes, grammarTypes}) {
    if (const TmvXMLItem* mapped = types ? ChildNamed(types, typeText) : nullptr) {
      typeText = mapped->Prop("type");
      break;
    }
  }
  TmvCustomVariable* item = script->Find(typeText);
  // An item of class type must be the class itself, so a variable that merely holds an object
  // cannot serve as a type name.
  if (!item || (item->VarTyp == fvtClass && !dynamic_cast<TmvClassVariable*>(item)))
    Fail(SUnknownType + Quoted(typeText));
  return item->VarTyp;
}

// When declarations are not required, an unknown name becomes a Variant in FScript, not in the
// script being built. A name first used inside a routine is thus shared with the rest of the
// program.
TmvCustomVariable* TmvILParser::FindOrDeclareVariable(TmvScript* script, const AnsiString& name) {
  if (TmvCustomVariable* item = script->Find(name))
    return item;
  if (FDeclareVars)
    Fail(SIdUndeclared + Quoted(name));
  auto variable = std::make_unique<TmvVariable>(name, AnsiString(), fvtVariant);
  variable->OnGetVarValue = FScript->OnGetVarValue;
  return FScript->AddItem(name, std::move(variable));
}

void TmvILParser::CheckRedeclared(TmvScript* script, const AnsiString& name) {
  // Looks at this script alone, so a routine may declare a name that also exists outside it.
  if (script->FindLocal(name))
    Fail(SIdRedeclared + Quoted(name));
}

// The general rule comes from mvTypesCompatible, with one addition: a Float is not accepted where
// an Integer is expected, so assigning 2.5 to an Integer variable fails here. Arguments, loop
// bounds and initializers obey the same rule.
void TmvILParser::CheckTypes(const TmvCustomVariable* target, const TmvCustomVariable* expression) {
  const bool compatible = mvTypesCompatible(target->VarTyp, target->TypeName, expression->VarTyp,
                                            expression->TypeName, FScript) &&
                          !(target->VarTyp == fvtInt && expression->VarTyp == fvtFloat);
  if (!compatible)
    Fail(SIncompatibleTypes + ": " + Quoted(target->TypeNameText()) + ", " +
         Quoted(expression->TypeNameText()));
}

// --- Expressions and designators ----------------------------------------------------

std::unique_ptr<TmvExpression> TmvILParser::BuildExpression(TmvXMLItem* element,
                                                            TmvScript* script) {
  auto expression = std::make_unique<TmvExpression>(FScript);
  TakePosition(element);
  FeedExpression(*expression, element, script);
  expression->SourceText = SourceTextOf(element);
  // Finalize reports a type conflict by filling in a position. It replaces the current one, which
  // by now points at the end of the expression and not at the conflict.
  AnsiString errorPos;
  expression->Finalize(errorPos);
  if (!errorPos.empty()) {
    FBuildPos = errorPos;
    Fail(SIncompatibleTypes);
  }
  return expression;
}

// Nested "expr" elements are fed into the same expression, so this recursion adds no grouping of
// its own; brackets arrive as operators like the others.
void TmvILParser::FeedExpression(TmvExpression& expression, TmvXMLItem* element,
                                 TmvScript* script) {
  for (Integer i = 0; i < element->Count(); ++i) {
    TmvXMLItem* child = element->Items(i);
    TakePosition(child);
    expression.SourcePos = child->Prop("pos");
    const AnsiString kind = LowerName(child);
    if (kind == "op") {
      const AnsiString text = AnsiLowerCase(child->Prop("text"));
      // An operator in last place has no right operand and is dropped, except the closing bracket,
      // which belongs there.
      if (i < element->Count() - 1 || text == ")")
        expression.AddOperator(text);
    } else if (kind == "number" || kind == "string") {
      Variant value;
      mvParseConstant(child->Prop("text"), value);
      expression.AddConst(value);
    } else if (kind == "dsgn" || kind == "new") {
      // "new" wraps its designator in child 0 and builds it in constructor mode, which adds the
      // call of Create.
      std::unique_ptr<TmvDesignator> designator =
          kind == "dsgn" ? BuildDesignator(child, script, TmvDesignatorMode::Plain)
                         : BuildDesignator(child->Items(0), script, TmvDesignatorMode::Constructor);
      // Non-null only when the chain comes down to one variable; the expression gets it along with
      // the designator it owns.
      TmvCustomVariable* variable =
          designator->AccessKind == TmvAccessKind::Variable ? designator->Target : nullptr;
      expression.AddDesignator(std::move(designator), variable);
    } else if (kind == "set") {
      expression.AddSet(BuildSet(child, script));
    } else if (kind == "expr") {
      FeedExpression(expression, child, script);
    }
  }
}

// Returns the text between the element's two positions, or an empty text when a position is
// missing, the unit's text is not known, or the range does not fit the text.
AnsiString TmvILParser::SourceTextOf(const TmvXMLItem* element) const {
  const AnsiString pos = element->Prop("pos");
  const AnsiString pos1 = element->Prop("pos1");
  if (pos.empty() || pos1.empty())
    return AnsiString();
  const TmvParser* source = FParser.get();
  if (!UnitName.empty()) {
    const auto unit = FUnitTexts.find(AnsiUpperCase(UnitName));
    if (unit == FUnitTexts.end())
      return AnsiString();
    source = unit->second.get();
  }
  const Integer start = source->LineColumnToPosition(mvPosToPoint(pos));
  const Integer end = source->LineColumnToPosition(mvPosToPoint(pos1));
  // Positions count from 1 and the end is exclusive, so it may lie one past the last character.
  // Start 5 and end 8 give the three characters 5, 6 and 7, taken from offset 4.
  if (start < 1 || end < start || end > source->Size() + 1)
    return AnsiString();
  return source->Text().substr(start - 1, end - start);
}

std::unique_ptr<TmvSetExpression> TmvILParser::BuildSet(TmvXMLItem* element, TmvScript* script) {
  auto set = std::make_unique<TmvSetExpression>();
  // Order matters: a range is known only by its marker's place among the elements.
  for (Integer i = 0; i < element->Count(); ++i) {
    TmvXMLItem* child = element->Items(i);
    if (LowerName(child) == "range")
      set->AddRangeMarker();
    else if (LowerName(child) == "expr")
      set->AddElement(BuildExpression(child, script));
  }
  return set;
}

// Walks the chain from left to right, adding a step for a name or "[" and attaching expressions to
// the latest step as arguments. How a step is bound depends on the type, and for Variants and
// unset objects on the value, of the step before it. The walk stops early when the rest is left
// for later.
std::unique_ptr<TmvDesignator> TmvILParser::BuildDesignator(TmvXMLItem* element, TmvScript* script,
                                                            TmvDesignatorMode mode) {
  auto designator = std::make_unique<TmvDesignator>(script);
  if (element->Count() > 0 && LowerName(element->Items(0)) == "addr") {
    if (element->Count() != 2 || LowerName(element->Items(1)) != "node")
      Fail(SVarRequired);
    // Taking the address of a name gives its text: the address of Foo is a read-only String
    // holding "Foo". Only a single name is allowed, without members or arguments.
    auto name = std::make_unique<TmvStringVariable>(AnsiString(), "String", fvtString);
    name->TextValue = element->Items(1)->Prop("text");
    name->ReadOnly = true;
    designator->AddStep(script->AddItem(AnsiString(), std::move(name)),
                        element->Items(1)->Prop("pos"));
  } else {
    for (Integer i = 0; i < element->Count(); ++i) {
      TmvXMLItem* child = element->Items(i);
      TakePosition(child);
      const AnsiString kind = LowerName(child);
      if (kind == "expr") {
        if (designator->GetCount() > 0)
          designator->GetItem(designator->GetCount() - 1)->Add(BuildExpression(child, script));
        continue;
      }
      if (kind != "node")
        continue;
      const AnsiString name = child->Prop("text");
      if (designator->GetCount() == 0) {
        if (ResolveThroughWith(*designator, element, name, child->Prop("pos"), script)) {
          // The late source already holds the whole chain, so nothing after the first name is
          // built now.
          if (designator->LateSource)
            break;
          continue;
        }
        designator->AddStep(FindOrDeclareVariable(script, name), child->Prop("pos"));
        // "new T(1)" gets the steps T and Create. Because Create is then the latest step, the
        // argument 1 goes to it and not to the class.
        if (mode == TmvDesignatorMode::Constructor)
          AddMemberStep(*designator, "Create", child->Prop("pos"));
        continue;
      }
      TmvDesignatorItem* previous = designator->GetItem(designator->GetCount() - 1);
      // An indexed property is already a step when its "[" arrives, so that bracket adds none.
      // Marked records that the bracket has been seen; a second one, as in "p[1][2]", goes on to
      // index what the property gives.
      auto* indexed = dynamic_cast<TmvMethodHelper*>(previous->Ref);
      if (indexed && indexed->IsIndexedProperty && !previous->Marked) {
        // The indexes that follow are the property's arguments.
        if (name != "[")
          Fail(SIndexRequired);
        previous->Marked = true;
        continue;
      }
      // Decided by what the variable holds at build time. The remaining chain, including its
      // arguments, is handed over from this child on, so the loop must not continue.
      if (previous->Ref->VarTyp == fvtVariant && mvIsAutomationObject(previous->Ref->Value)) {
        mvBuildOLEChain(*designator, element, i, script,
                        [this, script](TmvXMLItem* e) { return BuildExpression(e, script); });
        break;
      }
      TmvCustomVariable* item = NextStepItem(previous, name, element, i, script);
      if (!item) {
        // Late binding: the rest of the chain is compiled on its first use.
        designator->LateSource = std::make_unique<TmvXMLItem>();
        designator->LateSource->Assign(element);
        break;
      }
      // A default property reached through "[" is marked from the start, so the next name or
      // bracket is not mistaken for its index.
      designator->AddStep(item, child->Prop("pos"))->Marked = name == "[";
    }
  }
  // "delete p" is built as "p.Free", with Free taken from TObject. The last step must therefore
  // give an object or a Variant.
  if (mode == TmvDesignatorMode::Release) {
    const TmvVarType type = designator->GetItem(designator->GetCount() - 1)->Ref->VarTyp;
    TmvClassVariable* object = script->FindClass("TObject");
    TmvCustomVariable* free = object ? object->Find("Free") : nullptr;
    if ((type != fvtClass && type != fvtVariant) || !free)
      Fail(SClassRequired);
    designator->AddStep(free, FBuildPos);
  }
  // Comes after the last step has been added, since the kind of access depends on the finished
  // chain.
  designator->ResolveKind();
  if (designator->LateSource) {
    // Only the general walk resolves a late chain.
    designator->AccessKind = TmvAccessKind::General;
    // The type and the target of an unfinished chain are unknown. Variant, not read-only, lets it
    // through the checks of assignments for now, and its arguments are not counted here.
    designator->Target = nullptr;
    designator->VarTyp = fvtVariant;
    designator->ReadOnly = false;
    return designator;
  }
  // Missing arguments are filled in before specializing, and the result may be another object than
  // the one built, so callers must use the returned one.
  CheckArguments(*designator);
  return mvSpecializeDesignator(std::move(designator));
}

// The item that a step after the first names, by the type of the previous one.
TmvCustomVariable* TmvILParser::NextStepItem(TmvDesignatorItem* previous, const AnsiString& name,
                                             TmvXMLItem* element, Integer index,
                                             TmvScript* script) {
  TmvCustomVariable* item = previous->Ref;
  switch (item->VarTyp) {
    case fvtClass: {
      TmvClassVariable* cls = script->FindClass(item->TypeName);
      if (!cls)
        Fail(SUnknownType + Quoted(item->TypeName));
      // An index on an object means its class's default property, which the class must have.
      if (name == "[") {
        if (!cls->DefaultProperty)
          Fail(Format(SClassError, {cls->Name}));
        return cls->DefaultProperty;
      }
      if (TmvCustomVariable* member = cls->Find(name))
        return member;
      return ClassMemberElsewhere(item, name, script);
    }
    case fvtString:
      if (name != "[")
        Fail(SStringError);
      // Text can be indexed but has no members; the helper of this name handles the character
      // access.
      return script->Find("__StringHelper");
    case fvtArray:
      if (name != "[")
        Fail(SIndexRequired);
      // This is the helper that BuildArray made for the declaration.
      return item->Target;
    case fvtVariant:
      return VariantMember(item, name, element, index, script);
    default:
      Fail(SArrayRequired);
  }
}

// A name that the object's class lacks: a component the object owns, or,
// while the object is still unset and the host allows it, a chain left to
// be bound when it first runs (nil).
TmvCustomVariable* TmvILParser::ClassMemberElsewhere(TmvCustomVariable* item,
                                                     const AnsiString& name, TmvScript* script) {
  // Null, Empty and 0 all count as an object not yet assigned.
  const Variant& value = item->Value;
  const bool unset = VarIsNull(value) || VarIsEmpty(value) || value == Variant(0);
  if (!unset) {
    auto* owner = dynamic_cast<TComponent*>(mvVariantToObject(value));
    if (TComponent* component = owner ? owner->FindComponent(name) : nullptr) {
      // The component found now is bound as a read-only variable of its own class, so later steps
      // can use that class's members.
      auto found = std::make_unique<TmvVariable>(name, component->ClassName(), fvtClass);
      found->Value = mvObjectToVariant(component);
      found->ReadOnly = true;
      return script->AddItem(AnsiString(), std::move(found));
    }
  } else if (!FLateBinding && FScript->LateClassBinding && !FScript->Active) {
    // Postponing is possible only before the script runs and on the first attempt. While binding
    // late, the name has to be found or reported as undeclared, since it could otherwise be put
    // off again.
    return nullptr;
  }
  Fail(SIdUndeclared + Quoted(name));
}

// What a step after a Variant names, by what the Variant holds: a character
// of a text, an element of an array, a member of an object; nil for late
// binding while the Variant is still empty (never when binding late).
TmvCustomVariable* TmvILParser::VariantMember(TmvCustomVariable* item, const AnsiString& name,
                                              TmvXMLItem* element, Integer index,
                                              TmvScript* script) {
  const Variant& value = item->Value;
  // The indexes that follow give an array's rank.
  Integer indexes = 0;
  // Counts the expressions directly after the bracket, so "a[1, 2]" gives 2; the next name or
  // bracket ends the count.
  for (Integer i = index + 1; i < element->Count() && LowerName(element->Items(i)) == "expr"; ++i)
    ++indexes;
  if (VarIsNull(value) || VarIsEmpty(value)) {
    // Only a variable's own value tells what it holds before the chain
    // runs; the others are indexed by what they give when it runs.
    const bool variable = dynamic_cast<TmvVariable*>(item) || dynamic_cast<TmvParamItem*>(item);
    // What a function or property gives is unknown until it runs, so it gets a helper that needs
    // just the number of indexes.
    if (name == "[" && !variable)
      return script->AddItem(AnsiString(), std::make_unique<TmvIndexHelper>(indexes));
    if (FLateBinding)
      Fail(SIdUndeclared + Quoted(name));
    return nullptr;
  }
  if (VarIsStr(value)) {
    if (name != "[")
      Fail(SStringError);
    return script->Find("__StringHelper");
  }
  if (VarIsArray(value)) {
    if (name != "[")
      Fail(SIndexRequired);
    // This array came in through a Variant and has no declared helper, so one is made with the
    // number of indexes written.
    return script->AddItem(AnsiString(),
                           std::make_unique<TmvArrayHelper>("Variant", fvtVariant, indexes));
  }
  TObject* object = mvVariantToObject(value);
  // Uses the class of the object held now, not a declared one. An object whose class the script
  // does not know cannot be used any further.
  TmvClassVariable* cls = object ? script->FindClass(object->ClassName()) : nullptr;
  if (!cls)
    Fail(SIdUndeclared + Quoted(name));
  if (name == "[") {
    if (!cls->DefaultProperty)
      Fail(Format(SClassError, {cls->Name}));
    return cls->DefaultProperty;
  }
  TmvCustomVariable* member = cls->Find(name);
  if (!member)
    Fail(SIdUndeclared + Quoted(name));
  return member;
}

std::unique_ptr<TmvDesignator> TmvILParser::BuildLateDesignator(TmvXMLItem* element,
                                                                TmvScript* script) {
  // With this set, a name still unknown is an error instead of being postponed once more.
  FLateBinding = true;
  return BuildDesignator(element, script, TmvDesignatorMode::Plain);
}

// The constructor step of "new T(...)": the class's member of that name.
void TmvILParser::AddMemberStep(TmvDesignator& designator, const AnsiString& member,
                                const AnsiString& sourcePos) {
  // The first step must be the class itself; a variable holding an object cannot follow "new".
  auto* cls = dynamic_cast<TmvClassVariable*>(designator.GetItem(0)->Ref);
  if (!cls)
    Fail(SClassRequired);
  TmvCustomVariable* item = cls->Find(member);
  if (!item)
    Fail(SIdUndeclared + Quoted(member));
  designator.AddStep(item, sourcePos);
}

// Argument counts against the parameters; omitted trailing arguments take
// their defaults.
void TmvILParser::CheckArguments(TmvDesignator& designator) {
  for (Integer s = 0; s < designator.GetCount(); ++s) {
    TmvDesignatorItem* step = designator.GetItem(s);
    TmvCustomVariable* item = step->Ref;
    // A step that is itself a designator has no parameter list of its own to compare with.
    if (dynamic_cast<TmvDesignator*>(item))
      continue;
    // For f(a, b = 2, c = 3) at least one and at most three arguments are accepted.
    if (step->GetCount() < RequiredCount(item))
      Fail(SNotEnoughParams);
    if (step->GetCount() > item->GetCount())
      Fail(STooManyParams);
    // With f(1), k runs over 1 and 2 and adds constants for b and c, so the step ends up with one
    // argument per parameter.
    for (Integer k = step->GetCount(); k < item->GetCount(); ++k) {
      auto defaultValue = std::make_unique<TmvExpression>(FScript);
      defaultValue->AddConst(static_cast<TmvParamItem*>(item->Children[k].get())->DefaultValue);
      AnsiString errorPos;
      defaultValue->Finalize(errorPos);
      step->Add(std::move(defaultValue));
    }
    // Runs after the defaults are added, so they are checked against their parameter types like
    // the written arguments.
    for (Integer k = 0; k < step->GetCount(); ++k)
      CheckTypes(static_cast<TmvCustomVariable*>(item->Children[k].get()), step->Argument(k));
  }
}
