// Compiled expressions: one binary tree of nodes that arranges itself by
// operator priority as the compiler feeds it operands and operators in
// source order, a typing pass, and evaluation over Variants.
#pragma once

#include <memory>

#include "script/Items.h"

class TmvScript;
class TmvSetExpression;

// The operator kinds. Each has its code and priority (OperatorCode,
// OperatorPriority); string concatenation shares the code of "+".
enum class TmvOperatorKind : Byte {
  None,
  Great,
  Less,
  LessEq,
  GreatEq,
  NonEq,
  Eq,
  Plus,
  StrCat,
  Minus,
  Or,
  Xor,
  Mul,
  DivFloat,
  DivInt,
  Mod,
  And,
  Shl,
  Shr,
  LeftBracket,
  RightBracket,
  Not,
  UnMinus,
  In,
  Is,
};

Byte OperatorCode(TmvOperatorKind kind);
// The binary operation of an operator kind on two values, by the rules of
// the Variant operations (string concatenation joins texts when the left
// value is an 8-bit text).
Variant mvOperate(TmvOperatorKind kind, const Variant& left, const Variant& right);
// A comparison operator's verdict on two values, as mvOperate gives it.
bool mvCompare(TmvOperatorKind kind, const Variant& left, const Variant& right);
// Smaller binds tighter.
Integer OperatorPriority(TmvOperatorKind kind);

// How an operator reads a node as its operand: a constant and a parameter
// in place, a variable in place unless a hook answers its reads, another
// designator through the item it stands for, any other node by evaluating
// it.
enum class TmvNodeAccess : Byte { Evaluated, Constant, Parameter, Variable, Designated };

class TmvExpressionNode : public TmvCustomVariable {
  RUNTIME_CLASS(TmvExpressionNode, TmvCustomVariable)
 public:
  TmvExpressionNode() : TmvCustomVariable(AnsiString(), AnsiString(), fvtVariant) {}

  virtual Integer Priority() const = 0;

  // The node's value where Access lets it be read in place, else nil.
  const Variant* InPlace() const {
    switch (Access) {
      case TmvNodeAccess::Constant:
        return &Value;
      case TmvNodeAccess::Parameter:
        return &Stored->Value;
      case TmvNodeAccess::Variable:
        return Stored->OnGetVarValue ? nullptr : &Stored->Value;
      default:
        return nullptr;
    }
  }
  // The node's value as a value of its own: through the designated item,
  // or by evaluating the node.
  Variant OwnValue() {
    if (Access == TmvNodeAccess::Designated)
      return Stored->GetValue();
    if (const Variant* value = InPlace())
      return *value;
    return GetValue();
  }
  // The node's value, read in place where Access allows; Holder keeps an
  // evaluated one.
  const Variant& OperandValue(Variant& holder) {
    if (const Variant* value = InPlace())
      return *value;
    holder = OwnValue();
    return holder;
  }

  std::unique_ptr<TmvExpressionNode> LeftChild;
  std::unique_ptr<TmvExpressionNode> RightChild;
  TmvExpressionNode* ParentNode = nullptr;
  TmvNodeAccess Access = TmvNodeAccess::Evaluated;
  // The parameter or variable read in place, or the designated item.
  TmvCustomVariable* Stored = nullptr;
  // Evaluating the subtree runs no routine, host function or hook, so it
  // cannot change what another operand reads.
  bool Pure = false;
};

// A constant.
class TmvOperandNode : public TmvExpressionNode {
  RUNTIME_CLASS(TmvOperandNode, TmvExpressionNode)
 public:
  TmvOperandNode() = default;
  explicit TmvOperandNode(const Variant& value);
  Integer Priority() const override { return 0; }
};

// A name chain. VarRef is the variable a variable designator stands for
// (or the parameter a lone parameter designator names), else the designator
// itself.
class TmvDesignatorNode : public TmvOperandNode {
  RUNTIME_CLASS(TmvDesignatorNode, TmvOperandNode)
 public:
  TmvDesignatorNode(std::unique_ptr<TmvCustomVariable> designator, TmvCustomVariable* variable);

  Variant GetValue() override { return VarRef->GetValue(); }
  void SetValue(const Variant& value) override { VarRef->SetValue(value); }

  std::unique_ptr<TmvCustomVariable> Designator;
  TmvCustomVariable* VarRef;
  // The designator names a plain variable.
  bool IsVariable;
};

class TmvSetNode : public TmvOperandNode {
  RUNTIME_CLASS(TmvSetNode, TmvOperandNode)
 public:
  explicit TmvSetNode(std::unique_ptr<TmvSetExpression> setExpr);
  ~TmvSetNode() override;

  Variant GetValue() override;

  std::unique_ptr<TmvSetExpression> SetExpr;
};

class TmvOperatorNode : public TmvExpressionNode {
  RUNTIME_CLASS(TmvOperatorNode, TmvExpressionNode)
 public:
  explicit TmvOperatorNode(TmvOperatorKind kind) : Kind(kind) {}

  Integer Priority() const override { return OperatorPriority(Kind); }
  Byte OpCode() const { return OperatorCode(Kind); }
  Variant GetValue() override;
  // The verdict of a comparison operator, without a Variant around it.
  bool Holds();

  TmvOperatorKind Kind;
  bool BoolShortcut = false;

 private:
  Variant ShortcutValue();
  Variant InValue();
  Variant IsValue();
};

// One compiled expression; it owns its tree.
class TmvExpression : public TmvCustomVariable {
  RUNTIME_CLASS(TmvExpression, TmvCustomVariable)
 public:
  explicit TmvExpression(TmvScript* script);
  ~TmvExpression() override;

  // Operands and operators in source order; each node gets SourcePos.
  void AddConst(const Variant& value);
  void AddDesignator(std::unique_ptr<TmvCustomVariable> designator, TmvCustomVariable* variable);
  void AddSet(std::unique_ptr<TmvSetExpression> setExpression);
  // Texts that name no operator create no node.
  void AddOperator(const AnsiString& text);
  // Drops the building root and types the tree; errorPos gets the position
  // of the first operator whose operands do not fit it.
  void Finalize(AnsiString& errorPos);

  Variant GetValue() override;
  void SetValue(const Variant& value) override;
  // The value taken as a condition.
  bool IsTrue();
  // The value as a value of its own.
  Variant OwnValue() { return FTreeRoot ? FTreeRoot->OwnValue() : Null(); }
  // The value, read in place where the root allows.
  const Variant& OperandValue(Variant& holder) {
    if (FTreeRoot)
      return FTreeRoot->OperandValue(holder);
    holder = Null();
    return holder;
  }
  // Evaluating the expression runs no routine, host function or hook.
  bool IsPure() const { return !FTreeRoot || FTreeRoot->Pure; }
  // The item an assignment may read directly, or nil.
  TmvCustomVariable* SingleItem() const;
  // For "x := x op e" (or "e op x" for + and *): leaves e as the expression
  // and returns op in opText ("+", "-", "*", "/"; " " for no change).
  void Optimize(TmvCustomVariable* variable, AnsiString& opText);

  TmvExpressionNode* TreeRoot() const { return FTreeRoot.get(); }
  TmvScript* Script;
  AnsiString SourceText;

 private:
  void Attach(std::unique_ptr<TmvExpressionNode> node);
  void CloseBracket();
  void AddBinary(std::unique_ptr<TmvOperatorNode> node);
  void NoteComparison();

  std::unique_ptr<TmvExpressionNode> FTreeRoot;
  TmvExpressionNode* FInsertNode;
  // The root when it is a comparison, which a condition reads as a verdict.
  TmvOperatorNode* FComparison = nullptr;
};

// The elements of a set constructor: element expressions in source order,
// a range a..b stored as a, a nil entry, b.
class TmvSetExpression : public TmvCustomVariable {
  RUNTIME_CLASS(TmvSetExpression, TmvCustomVariable)
 public:
  TmvSetExpression() : TmvCustomVariable(AnsiString(), AnsiString(), fvtVariant) {}

  void AddElement(std::unique_ptr<TmvExpression> element) { Add(std::move(element)); }
  void AddRangeMarker() { Add(nullptr); }

  // A Variant array of the element values, Null at the range markers.
  Variant GetValue() override;
  // Evaluates the entries only as far as it needs them.
  bool Contains(const Variant& value);

 private:
  TmvExpression* Entry(Integer index) const;
};

// Whether a value of type right may meet a left operand (or go into a
// target) of type left.
// Classes are compatible when the right one is the left one or descends
// from it (looked up from Script; without it only equal names match).
bool mvTypesCompatible(TmvVarType left, const AnsiString& leftName, TmvVarType right,
                       const AnsiString& rightName, const TmvScript* script = nullptr);
