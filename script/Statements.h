// Statements: a tree of statement objects walked recursively. Break,
// continue, exit and terminate are flags on the program a statement belongs
// to; blocks and loops test them after each step.
#pragma once

#include <memory>

#include "script/Expressions.h"
#include "script/Items.h"
#include "script/Script.h"

// A statement, and the plain block: its children are the statements of the
// block, in order.
class TmvStatement : public TmvItemList {
  RUNTIME_CLASS(TmvStatement, TmvItemList)
 public:
  TmvStatement(TmvScript* program, const AnsiString& sourcePos, const AnsiString& unitName)
      : Program(program), SourcePos(sourcePos), UnitName(unitName) {}

  virtual void Execute();
  TmvStatement* AddStatement(std::unique_ptr<TmvStatement> statement);

  TmvScript* Program;
  AnsiString SourcePos;
  AnsiString UnitName;

 protected:
  // Notifies the line; false when the program is being terminated.
  bool Notify() {
    Program->NotifyRunLine(UnitName, SourcePos);
    return !Program->TerminatePending;
  }
  // An empty block of the same program, position and unit.
  std::unique_ptr<TmvStatement> EmptyBlock() const;
  // After a loop body: true when the loop must end (break or exit).
  bool LoopEnds();
};

enum class TmvAssignKind { Plain, Plus, Minus, Mul, Div };

class TmvAssignmentStmt : public TmvStatement {
  RUNTIME_CLASS(TmvAssignmentStmt, TmvStatement)
 public:
  using TmvStatement::TmvStatement;

  // Chooses the items written and read once Designator and Expression are set.
  void Prepare();
  void Execute() override;

  TmvAssignKind Kind = TmvAssignKind::Plain;
  std::unique_ptr<TmvCustomVariable> Designator;
  std::unique_ptr<TmvExpression> Expression;
  TmvCustomVariable* Dest = nullptr;
  TmvCustomVariable* Source = nullptr;

 private:
  void ExecuteCompound();
  void AppendText();

  // Dest when it is a plain variable, or a plain text variable.
  TmvVariable* FVariable = nullptr;
  TmvStringVariable* FText = nullptr;
};

class TmvCallStmt : public TmvStatement {
  RUNTIME_CLASS(TmvCallStmt, TmvStatement)
 public:
  using TmvStatement::TmvStatement;
  void Execute() override;

  std::unique_ptr<TmvCustomVariable> Designator;
  // "", "+" or "-".
  AnsiString Modifier;
};

class TmvIfStmt : public TmvStatement {
  RUNTIME_CLASS(TmvIfStmt, TmvStatement)
 public:
  TmvIfStmt(TmvScript* program, const AnsiString& sourcePos, const AnsiString& unitName)
      : TmvStatement(program, sourcePos, unitName), ElseBlock(EmptyBlock()) {}
  void Execute() override;

  std::unique_ptr<TmvExpression> Condition;
  std::unique_ptr<TmvStatement> ElseBlock;
};

class TmvCaseSelector : public TmvStatement {
  RUNTIME_CLASS(TmvCaseSelector, TmvStatement)
 public:
  using TmvStatement::TmvStatement;

  std::unique_ptr<TmvSetExpression> Values;
};

class TmvCaseStmt : public TmvStatement {
  RUNTIME_CLASS(TmvCaseStmt, TmvStatement)
 public:
  TmvCaseStmt(TmvScript* program, const AnsiString& sourcePos, const AnsiString& unitName)
      : TmvStatement(program, sourcePos, unitName), ElseBlock(EmptyBlock()) {}
  void Execute() override;

  std::unique_ptr<TmvExpression> Condition;
  std::unique_ptr<TmvStatement> ElseBlock;
};

class TmvRepeatStmt : public TmvStatement {
  RUNTIME_CLASS(TmvRepeatStmt, TmvStatement)
 public:
  using TmvStatement::TmvStatement;
  void Execute() override;

  std::unique_ptr<TmvExpression> Condition;
  // Loop while the condition holds (do ... while) instead of until it does.
  bool Inverse = false;
};

class TmvWhileStmt : public TmvStatement {
  RUNTIME_CLASS(TmvWhileStmt, TmvStatement)
 public:
  using TmvStatement::TmvStatement;
  void Execute() override;

  std::unique_ptr<TmvExpression> Condition;
};

class TmvForStmt : public TmvStatement {
  RUNTIME_CLASS(TmvForStmt, TmvStatement)
 public:
  using TmvStatement::TmvStatement;
  void Execute() override;

  std::unique_ptr<TmvExpression> FromValue;
  bool Downward = false;
  std::unique_ptr<TmvExpression> ToValue;
  TmvCustomVariable* LoopVariable = nullptr;
};

class TmvVbForStmt : public TmvStatement {
  RUNTIME_CLASS(TmvVbForStmt, TmvStatement)
 public:
  using TmvStatement::TmvStatement;
  void Execute() override;

  std::unique_ptr<TmvExpression> FromValue;
  std::unique_ptr<TmvExpression> ToValue;
  // nil: a step of 1.
  std::unique_ptr<TmvExpression> StepValue;
  TmvCustomVariable* LoopVariable = nullptr;
};

class TmvCppForStmt : public TmvStatement {
  RUNTIME_CLASS(TmvCppForStmt, TmvStatement)
 public:
  TmvCppForStmt(TmvScript* program, const AnsiString& sourcePos, const AnsiString& unitName)
      : TmvStatement(program, sourcePos, unitName),
        InitBlock(EmptyBlock()),
        StepBlock(EmptyBlock()) {}
  void Execute() override;

  std::unique_ptr<TmvStatement> InitBlock;
  std::unique_ptr<TmvExpression> Condition;
  std::unique_ptr<TmvStatement> StepBlock;
};

class TmvTryStmt : public TmvStatement {
  RUNTIME_CLASS(TmvTryStmt, TmvStatement)
 public:
  TmvTryStmt(TmvScript* program, const AnsiString& sourcePos, const AnsiString& unitName)
      : TmvStatement(program, sourcePos, unitName), HandlerBlock(EmptyBlock()) {}
  void Execute() override;

  bool IsExcept = false;
  std::unique_ptr<TmvStatement> HandlerBlock;

 private:
  void ExecuteExcept();
  void ExecuteFinally();
};

class TmvBreakStmt : public TmvStatement {
  RUNTIME_CLASS(TmvBreakStmt, TmvStatement)
 public:
  using TmvStatement::TmvStatement;
  void Execute() override;
};

class TmvContinueStmt : public TmvStatement {
  RUNTIME_CLASS(TmvContinueStmt, TmvStatement)
 public:
  using TmvStatement::TmvStatement;
  void Execute() override;
};

class TmvExitStmt : public TmvStatement {
  RUNTIME_CLASS(TmvExitStmt, TmvStatement)
 public:
  using TmvStatement::TmvStatement;
  void Execute() override;
};

// Stores the object of a with-block in its hidden variable; the block's
// statements follow it in the enclosing block and reach the object's
// members through that variable.
class TmvWithStmt : public TmvStatement {
  RUNTIME_CLASS(TmvWithStmt, TmvStatement)
 public:
  using TmvStatement::TmvStatement;
  void Execute() override;

  std::unique_ptr<TmvCustomVariable> Designator;
  TmvCustomVariable* WithVariable = nullptr;
};
