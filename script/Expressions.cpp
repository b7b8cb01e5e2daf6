/*
 * Builds, types and evaluates the expression trees of scripts. The Add methods grow a tree token
 * by token under a None root, with FInsertNode marking where the next piece goes and operator
 * priorities deciding its shape. Finalize must follow once: it drops that root, refuses trees that
 * are too deep, types the nodes, marks how operands may be read and notes a comparison at the top.
 * GetValue and IsTrue then walk the tree, trying plain Integers and Doubles first and leaving the
 * other cases to the general Variant operations.
 */
#include "script/Expressions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/runtime/SysUtils.h"
#include "script/Declarations.h"
#include "script/Designators.h"
#include "script/ScriptMessages.h"

namespace {

// One row of the operator table. A lower Priority binds tighter: the unary operators have 1,
// multiplication 2, addition 3, comparisons 4. The open bracket's 6 lies above them all, so the
// climb that places a binary operator cannot leave an open bracket.
struct TOperatorInfo {
  TmvOperatorKind Kind;
  const char* Text;
  Byte Code;
  Integer Priority;
};

// Operator texts are matched upper-cased.
constexpr std::array<TOperatorInfo, 25> kOperators = {{
    {TmvOperatorKind::None, " ", 0, 7},
    {TmvOperatorKind::Great, ">", 1, 4},
    {TmvOperatorKind::Less, "<", 2, 4},
    {TmvOperatorKind::LessEq, "<=", 3, 4},
    {TmvOperatorKind::GreatEq, ">=", 4, 4},
    {TmvOperatorKind::NonEq, "<>", 5, 4},
    {TmvOperatorKind::Eq, "=", 6, 4},
    {TmvOperatorKind::Plus, "+", 7, 3},
    {TmvOperatorKind::StrCat, "STRCAT", 7, 3},
    {TmvOperatorKind::Minus, "-", 8, 3},
    {TmvOperatorKind::Or, "OR", 9, 3},
    {TmvOperatorKind::Xor, "XOR", 10, 3},
    {TmvOperatorKind::Mul, "*", 11, 2},
    {TmvOperatorKind::DivFloat, "/", 12, 2},
    {TmvOperatorKind::DivInt, "DIV", 13, 2},
    {TmvOperatorKind::Mod, "MOD", 14, 2},
    {TmvOperatorKind::And, "AND", 15, 2},
    {TmvOperatorKind::Shl, "SHL", 16, 2},
    {TmvOperatorKind::Shr, "SHR", 17, 2},
    {TmvOperatorKind::LeftBracket, "(", 18, 6},
    {TmvOperatorKind::RightBracket, ")", 19, 5},
    {TmvOperatorKind::Not, "NOT", 20, 1},
    {TmvOperatorKind::UnMinus, "UNMINUS", 21, 1},
    {TmvOperatorKind::In, "IN", 22, 4},
    {TmvOperatorKind::Is, "IS", 23, 4},
}};

// Indexes the table by the enumerator's value, so the rows must stand in the order of
// TmvOperatorKind.
const TOperatorInfo& InfoOf(TmvOperatorKind kind) {
  return kOperators[static_cast<std::size_t>(kind)];
}

// Relies on the six comparison kinds being neighbours in the enumeration, from Great to Eq.
bool IsComparison(TmvOperatorKind kind) {
  return kind >= TmvOperatorKind::Great && kind <= TmvOperatorKind::Eq;
}

// Typing, evaluating and freeing a tree each recurse once per level, and a
// chain of operators of one priority (a + b + c ...) is as deep as it is
// long; deeper trees are refused when compiling, well before the stack
// would run out.
constexpr Integer kMaxTreeDepth = 2000;

// The number of levels of the tree, counted without recursion.
Integer TreeDepth(const TmvExpressionNode* root) {
  // An empty tree has depth 0 and a lone operand 1. In a + b + c the deepest operands lie on level
  // 3, so a plain chain has as many levels as operands: 2000 pass the limit and 2001 do not.
  Integer deepest = 0;
  std::vector<std::pair<const TmvExpressionNode*, Integer>> pending;
  if (root)
    pending.emplace_back(root, 1);
  while (!pending.empty()) {
    const auto [node, depth] = pending.back();
    pending.pop_back();
    deepest = std::max(deepest, depth);
    for (const TmvExpressionNode* child : {node->LeftChild.get(), node->RightChild.get()}) {
      if (child)
        pending.emplace_back(child, depth + 1);
    }
  }
  return deepest;
}

// Type names take part in typing cut to 32 characters.
AnsiString TypingName(const AnsiString& name) {
  // Two names that agree in their first 32 characters therefore count as the same type.
  return name.substr(0, 32);
}

// The operators a left operand of a restricted type accepts.
bool LeftTypeAccepts(TmvVarType left, TmvOperatorKind kind) {
  using K = TmvOperatorKind;
  switch (left) {
    case fvtBool:
      return kind == K::NonEq || kind == K::Eq || kind == K::Or || kind == K::Xor ||
             kind == K::And || kind == K::Not;
    case fvtChar:
    case fvtString:
      return IsComparison(kind) || kind == K::Plus || kind == K::StrCat || kind == K::In;
    case fvtClass:
    case fvtArray:
      return kind == K::NonEq || kind == K::Eq;
    default:
      return true;
  }
}

// What typing passes from a child to its parent: the type code and the name that tells classes and
// enumerations apart.
struct TNodeType {
  TmvVarType VarTyp;
  AnsiString TypeName;
};

// Types the subtree (children before parents, left before right) and keeps
// the position of the first operator that does not fit in errorPos.
TNodeType TypeNode(TmvExpressionNode* node, AnsiString& errorPos, const TmvScript* script) {
  // A unary operator has no right child. The Variant type given for it fits nearly any left type,
  // so LeftTypeAccepts alone then decides whether, say, NOT suits the operand.
  if (!node)
    return {fvtVariant, AnsiString()};
  auto* op = dynamic_cast<TmvOperatorNode*>(node);
  if (!op)
    return {node->VarTyp, TypingName(node->TypeName)};
  const TNodeType left = TypeNode(op->LeftChild.get(), errorPos, script);
  const TNodeType right = TypeNode(op->RightChild.get(), errorPos, script);
  // Set before the checks below, and true only if both sides are known to be Boolean when
  // compiling. An "and" on Variants thus evaluates both sides and combines them as Variants.
  op->BoolShortcut = left.VarTyp == fvtBool && right.VarTyp == fvtBool;
  // Text concatenation turns its right operand into text, whatever its type.
  const bool concatenation =
      op->Kind == TmvOperatorKind::StrCat && (left.VarTyp == fvtString || left.VarTyp == fvtChar);
  const bool accepted =
      concatenation ||
      (op->Kind == TmvOperatorKind::Is && left.VarTyp == fvtClass && right.VarTyp == fvtClass) ||
      (mvTypesCompatible(left.VarTyp, left.TypeName, right.VarTyp, right.TypeName, script) &&
       LeftTypeAccepts(left.VarTyp, op->Kind));
  // A misfit does not stop the typing. The parent goes on with the left type, and since a position
  // already noted is kept, errorPos names the first misfit in evaluation order; it stays empty
  // when everything fits.
  if (!accepted) {
    if (errorPos.empty())
      errorPos = op->SourcePos;
    return left;
  }
  // The left type is the starting point, so 7 div 2 stays Int. An Int mixed with a Float gives
  // Float, and so does 7 / 2, although both its sides are Int.
  TNodeType result = left;
  const bool mixed = (left.VarTyp == fvtInt && right.VarTyp == fvtFloat) ||
                     (left.VarTyp == fvtFloat && right.VarTyp == fvtInt);
  if (mixed ||
      (op->Kind == TmvOperatorKind::DivFloat && left.VarTyp == fvtInt && right.VarTyp == fvtInt))
    result.VarTyp = fvtFloat;
  // Comes after the Float rule because it must win: 1 < 2.5 mixes Int and Float, yet its result is
  // Bool.
  if (IsComparison(op->Kind) || op->Kind == TmvOperatorKind::In || op->Kind == TmvOperatorKind::Is)
    result.VarTyp = fvtBool;
  op->VarTyp = result.VarTyp;
  op->TypeName = result.TypeName;
  return result;
}

// Chooses how each node of the subtree is read as an operand; true when the
// subtree is pure.
bool MarkAccess(TmvExpressionNode* node) {
  if (!node)
    return true;
  // The defaults are the cautious choice and remain for nodes that match no case below, such as a
  // set: evaluate it, and assume that doing so can change variables.
  node->Access = TmvNodeAccess::Evaluated;
  node->Stored = nullptr;
  node->Pure = false;
  if (typeid(*node) == typeid(TmvOperandNode)) {
    node->Access = TmvNodeAccess::Constant;
    node->Pure = true;
  } else if (auto* designator = dynamic_cast<TmvDesignatorNode*>(node)) {
    TmvCustomVariable* item = designator->VarRef;
    // The exact class is compared, not the ancestry, so an item of a derived class, which may
    // compute its value, falls through to Designated.
    if (typeid(*item) == typeid(TmvParamItem)) {
      node->Access = TmvNodeAccess::Parameter;
      node->Stored = item;
      node->Pure = true;
    } else if (designator->IsVariable && typeid(*item) == typeid(TmvVariable)) {
      node->Access = TmvNodeAccess::Variable;
      node->Stored = item;
      // A variable with a read hook is not pure, because reading it runs the hook.
      node->Pure = !item->OnGetVarValue;
    } else {
      node->Access = TmvNodeAccess::Designated;
      node->Stored = item;
    }
  } else if (dynamic_cast<TmvOperatorNode*>(node)) {
    // Two separate statements, so that the right subtree is marked even when the left one is not
    // pure; a single && would skip it.
    const bool left = MarkAccess(node->LeftChild.get());
    const bool right = MarkAccess(node->RightChild.get());
    node->Pure = left && right;
  }
  return node->Pure;
}

// The type code of a constant by the kind of its value.
TmvVarType ConstantType(const Variant& value) {
  // The mask strips the flag bits from the type code. Whatever is not Boolean, real or text, Null
  // included, is typed as Int.
  switch (VarType(value) & varTypeMask) {
    case varBoolean:
      return fvtBool;
    case varSingle:
    case varDouble:
    case varCurrency:
      return fvtFloat;
    case varOleStr:
    case varString:
      return fvtString;
    default:
      return fvtInt;
  }
}

// Whether an array read as a set (a, Null, b marks a range) holds value.
bool ArrayContains(const Variant& array, const Variant& value) {
  // Something other than a one-dimensional array cannot be read as a set and raises the Variant
  // error.
  if (VarArrayDimCount(array) != 1)
    throw EVariantInvalidOpError("Invalid variant operation");
  const Integer high = VarArrayHighBound(array, 1);
  for (Integer i = VarArrayLowBound(array, 1); i <= high;) {
    const Variant element = VarArrayGet(array, {i});
    if (value == element)
      return true;
    // With the elements 1, Null, 5, 9 and the value 4, the first step sees the Null after 1 and
    // tests 1 to 5, which holds. For 7 that test fails, the index jumps from 0 to 3 past the whole
    // range, and 9 is compared as a single element.
    if (i + 2 <= high && VarIsNull(VarArrayGet(array, {i + 1}))) {
      if (value >= element && value <= VarArrayGet(array, {i + 2}))
        return true;
      i += 3;
    } else {
      ++i;
    }
  }
  return false;
}

// -1, 0 or 1, as the Variant comparisons order two numbers.
template <class T>
int Order(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// Turns an ordering into the answer of one comparison operator. The default stands for "=", so
// only comparison kinds may be passed.
bool Compared(TmvOperatorKind kind, int order) {
  using K = TmvOperatorKind;
  switch (kind) {
    case K::Great:
      return order > 0;
    case K::Less:
      return order < 0;
    case K::LessEq:
      return order <= 0;
    case K::GreatEq:
      return order >= 0;
    case K::NonEq:
      return order != 0;
    default:
      return order == 0;
  }
}

// The number a plain Integer or Double value holds, as a Double.
Double NumberOf(const Variant& value, TVarType type) {
  // The caller must have checked that the type is varInteger or varDouble; anything but the first
  // is read as a Double.
  if (type == varInteger)
    return value.PlainInteger();
  return value.PlainDouble();
}

// Both values plain Integers, read into a and b.
bool Integers(const Variant& left, const Variant& right, Int64& a, Int64& b) {
  // Only the exact varInteger type counts; other whole-number types take the general way. On False
  // a and b are left unset and must not be read.
  if (left.VType() != varInteger || right.VType() != varInteger)
    return false;
  a = left.PlainInteger();
  b = right.PlainInteger();
  return true;
}

// Two Integers as the Variant operations' own fast path combines them, in
// 64 bits; false leaves a result outside 32 bits, a zero divisor and other
// operators to those operations.
inline bool TryIntegers(TmvOperatorKind kind, Int64 a, Int64 b, Integer& number) {
  using K = TmvOperatorKind;
  // Tests in the order of how often scripts use them, without a jump table.
  Int64 result;
  // The operands come from 32-bit Integers, so none of these results can overflow 64 bits. Even
  // -2147483648 div -1 gives a proper 2147483648, which the range test below then turns away.
  // Division drops the fraction toward zero: -7 div 2 is -3 and -7 mod 2 is -1.
  if (kind == K::Plus || kind == K::StrCat)
    result = a + b;
  else if (kind == K::Minus)
    result = a - b;
  else if (kind == K::Mul)
    result = a * b;
  else if (kind == K::DivInt && b != 0)
    result = a / b;
  else if (kind == K::Mod && b != 0)
    result = a % b;
  else
    return false;
  // 2147483647 + 1 fails here, and number stays unset; the caller then repeats the operation on
  // the Variants.
  if (result < std::numeric_limits<Integer>::min() || result > std::numeric_limits<Integer>::max())
    return false;
  number = static_cast<Integer>(result);
  return true;
}

// Says which output TryDoubles has filled: number, truth, or neither that may be used.
enum class TDoubleOutcome { None, Number, Truth };

// A Double with an Integer or a Double, as floating-point script arithmetic
// combines them: rule R of the Variant operations, computed here without
// their general dispatch. None leaves the case to them: other kinds (two
// Integers take their own fast path there), other operators, division by
// zero and results that are not finite, with the errors those raise.
TDoubleOutcome TryDoubles(TmvOperatorKind kind, const Variant& left, const Variant& right,
                          Double& number, bool& truth) {
  using K = TmvOperatorKind;
  const TVarType leftType = left.VType();
  const TVarType rightType = right.VType();
  // At least one side must be a Double and the other an Integer or a Double; text, Null and the
  // rest go back to the caller.
  if ((leftType != varDouble && rightType != varDouble) ||
      (leftType != varInteger && leftType != varDouble) ||
      (rightType != varInteger && rightType != varDouble))
    return TDoubleOutcome::None;
  const Double a = NumberOf(left, leftType);
  const Double b = NumberOf(right, rightType);
  switch (kind) {
    case K::Plus:
    case K::StrCat:
      number = a + b;
      break;
    case K::Minus:
      number = a - b;
      break;
    case K::Mul:
      number = a * b;
      break;
    case K::DivFloat:
      if (b == 0)
        return TDoubleOutcome::None;
      number = a / b;
      break;
    default:
      if (!IsComparison(kind))
        return TDoubleOutcome::None;
      truth = Compared(kind, Order(a, b));
      return TDoubleOutcome::Truth;
  }
  // An overflow such as 1e308 * 10 becomes infinite here and is handed on to the Variant
  // operation.
  return std::isfinite(number) ? TDoubleOutcome::Number : TDoubleOutcome::None;
}

// The two operands of a binary operator, left first. The left one is read
// in place only when evaluating the right one cannot change it; an operand
// that is computed is made in its holder.
class TOperands {
 public:
  // In x + F(x), where F may change x, the right side is not pure, so the value of x is taken into
  // the holder before F runs. With x + 1 nothing can interfere and x is read where it is stored,
  // without a copy.
  TOperands(TmvExpressionNode& left, TmvExpressionNode& right)
      : FLeftInPlace(right.Pure ? left.InPlace() : nullptr),
        FLeftHolder(FLeftInPlace ? Variant() : left.OwnValue()),
        FRightInPlace(right.InPlace()),
        FRightHolder(FRightInPlace ? Variant() : right.OwnValue()) {}

  // The reference points into this object or into the tree, so the TOperands must stay alive as
  // long as the value is used.
  const Variant& Left() const { return FLeftInPlace ? *FLeftInPlace : FLeftHolder; }
  const Variant& Right() const { return FRightInPlace ? *FRightInPlace : FRightHolder; }

 private:
  // Members are initialised in the order of their declaration, so this order is what evaluates the
  // left operand before the right. Each holder also reads the pointer declared just above it.
  const Variant* FLeftInPlace;
  const Variant FLeftHolder;
  const Variant* FRightInPlace;
  const Variant FRightHolder;
};

}  // namespace

// Answers a comparison by the cheapest way that fits: two Integers in 64 bits, then a Double with
// a number, and last the Variant comparison for text, dates, Null and the like. The kind must be a
// comparison, since any other one would be answered as "=".
bool mvCompare(TmvOperatorKind kind, const Variant& left, const Variant& right) {
  using K = TmvOperatorKind;
  Int64 a, b;
  if (Integers(left, right, a, b)) {
    switch (kind) {
      case K::Great:
        return a > b;
      case K::Less:
        return a < b;
      case K::LessEq:
        return a <= b;
      case K::GreatEq:
        return a >= b;
      case K::NonEq:
        return a != b;
      default:
        return a == b;
    }
  }
  Double number = 0;
  bool truth = false;
  if (TryDoubles(kind, left, right, number, truth) == TDoubleOutcome::Truth)
    return truth;
  switch (kind) {
    case K::Great:
      return left > right;
    case K::Less:
      return left < right;
    case K::LessEq:
      return left <= right;
    case K::GreatEq:
      return left >= right;
    case K::NonEq:
      return left != right;
    default:
      return left == right;
  }
}

// Combines two values that are already evaluated. Comparisons go to mvCompare; the rest tries
// Integers, then Doubles, then the Variant operators, which also raise the errors for a zero
// divisor. The unary kinds, In and Is must not come here, because the default branch shifts right.
Variant mvOperate(TmvOperatorKind kind, const Variant& left, const Variant& right) {
  using K = TmvOperatorKind;
  if (IsComparison(kind))
    return mvCompare(kind, left, right);
  Int64 a, b;
  Integer whole;
  if (Integers(left, right, a, b) && TryIntegers(kind, a, b, whole))
    return whole;
  Double number = 0;
  bool truth = false;
  if (TryDoubles(kind, left, right, number, truth) == TDoubleOutcome::Number)
    return number;
  switch (kind) {
    case K::StrCat:
      // Text on the left turns the right side into text, so 'n=' with 5 gives 'n=5'. With any
      // other left value StrCat acts as a plain Variant addition.
      if (VarType(left) == varString)
        return VarToStr(left) + VarToStr(right);
      return left + right;
    case K::Plus:
      return left + right;
    case K::Minus:
      return left - right;
    case K::Or:
      return left | right;
    case K::Xor:
      return left ^ right;
    case K::Mul:
      return left * right;
    case K::DivFloat:
      return left / right;
    case K::DivInt:
      return VarIntDiv(left, right);
    case K::Mod:
      return left % right;
    case K::And:
      return left & right;
    case K::Shl:
      return left << right;
    default:
      return left >> right;
  }
}

// Plus and StrCat share code 7, so a code does not lead back to a single kind.
Byte OperatorCode(TmvOperatorKind kind) {
  return InfoOf(kind).Code;
}

Integer OperatorPriority(TmvOperatorKind kind) {
  return InfoOf(kind).Priority;
}

// Not symmetric: left is the type that receives or leads, right the one offered to it. An Int on
// the left takes an Enum, while a Float on the left does not.
bool mvTypesCompatible(TmvVarType left, const AnsiString& leftName, TmvVarType right,
                       const AnsiString& rightName, const TmvScript* script) {
  // A Variant's content is known only at run time, so it fits every left type except a
  // constructor.
  if (right == fvtVariant && left != fvtConstructor)
    return true;
  switch (left) {
    case fvtInt:
    case fvtInt64:
      return right == fvtInt || right == fvtFloat || right == fvtEnum || right == fvtInt64;
    case fvtBool:
      return right == fvtBool;
    case fvtFloat:
      return right == fvtInt || right == fvtFloat;
    case fvtChar:
    case fvtString:
      return right == fvtChar || right == fvtString;
    case fvtClass:
      return right == fvtClass &&
             (AnsiSameText(leftName, rightName) || mvIsDescendant(leftName, rightName, script));
    case fvtArray:
      return right == fvtArray;
    case fvtVariant:
      return true;
    // An enumeration takes whole numbers freely, but another enumeration only under the same type
    // name, compared without regard to case.
    case fvtEnum:
      return right == fvtInt || right == fvtInt64 ||
             (right == fvtEnum && AnsiSameText(leftName, rightName));
    // A left type without a case here fits nothing but the Variant handled above, and a
    // constructor not even that.
    default:
      return false;
  }
}

// --- Nodes -------------------------------------------------------------------------

TmvOperandNode::TmvOperandNode(const Variant& value) {
  Value = value;
  VarTyp = ConstantType(value);
}

// A lone parameter is read and written directly too, though it is no variable.
TmvDesignatorNode::TmvDesignatorNode(std::unique_ptr<TmvCustomVariable> designator,
                                     TmvCustomVariable* variable)
    : Designator(std::move(designator)),
      VarRef(variable ? variable : Designator.get()),
      IsVariable(variable != nullptr) {
  // VarRef then points at the parameter itself, so that MarkAccess can recognise it; IsVariable is
  // unaffected.
  if (auto* parameter = dynamic_cast<TmvParameterDesignator*>(Designator.get()))
    VarRef = parameter->Target;
  VarTyp = Designator->VarTyp;
  TypeName = Designator->TypeName;
}

TmvSetNode::TmvSetNode(std::unique_ptr<TmvSetExpression> setExpr) : SetExpr(std::move(setExpr)) {
  // Typed as Variant so that an In with a set on the right passes the compatibility check for
  // nearly any left type.
  VarTyp = fvtVariant;
}

TmvSetNode::~TmvSetNode() = default;

Variant TmvSetNode::GetValue() {
  return SetExpr->GetValue();
}

Variant TmvOperatorNode::GetValue() {
  using K = TmvOperatorKind;
  // The kinds that do not combine two operands, and the logical ones, are
  // told apart from the others by comparisons, before any jump table.
  const bool special = Kind == K::None || Kind >= K::Not || Kind == K::And || Kind == K::Or;
  if (special) {
    switch (Kind) {
      case K::None:
        return LeftChild->GetValue();
      case K::Not:
        return !LeftChild->GetValue();
      case K::UnMinus:
        return -LeftChild->GetValue();
      case K::In:
        return InValue();
      case K::Is:
        return IsValue();
      default:
        // Without the shortcut, And and Or leave the switch and are combined below like the other
        // binary operators.
        if (BoolShortcut)
          return ShortcutValue();
        break;
    }
  }
  // Named, not temporary, because left and right below may refer into it.
  const TOperands operands(*LeftChild, *RightChild);
  const Variant& left = operands.Left();
  const Variant& right = operands.Right();
  Int64 a, b;
  Integer whole;
  // The common Integer case ends here without another call. Comparisons are kept out because
  // TryIntegers would only refuse them after testing every kind.
  if (Integers(left, right, a, b) && !IsComparison(Kind) && TryIntegers(Kind, a, b, whole))
    return whole;
  return mvOperate(Kind, left, right);
}

// Evaluates a comparison straight to a bool, without wrapping the answer in a Variant. IsTrue
// calls it through FComparison, which NoteComparison sets for comparison nodes alone.
bool TmvOperatorNode::Holds() {
  const TOperands operands(*LeftChild, *RightChild);
  const Variant& left = operands.Left();
  const Variant& right = operands.Right();
  Int64 a, b;
  if (Integers(left, right, a, b))
    return Compared(Kind, Order(a, b));
  return mvCompare(Kind, left, right);
}

// "and" looks at the right side only when the left is True, "or" only when
// it is False; otherwise the left value decides.
Variant TmvOperatorNode::ShortcutValue() {
  Variant left = LeftChild->GetValue();
  // For "or" the right-hand test is True, so a True left value decides; for "and" it is False, so
  // a False left value decides. The right side is then not evaluated and its side effects do not
  // happen.
  const bool decidesAlone = static_cast<bool>(left) == (Kind == TmvOperatorKind::Or);
  return decidesAlone ? left : RightChild->GetValue();
}

// The right side names a registered class and is not evaluated.
Variant TmvOperatorNode::IsValue() {
  const TObject* object = mvVariantToObject(LeftChild->GetValue());
  auto* node = dynamic_cast<TmvDesignatorNode*>(RightChild.get());
  auto* designator = node ? dynamic_cast<TmvDesignator*>(node->Designator.get()) : nullptr;
  // The first item of the designator must refer to a class variable; a right side of any other
  // form raises SClassRequired when the expression runs.
  auto* cls = designator && designator->GetCount() > 0
                  ? dynamic_cast<TmvClassVariable*>(designator->GetItem(0)->Ref)
                  : nullptr;
  if (!cls)
    throw Exception(SClassRequired);
  // A nil object is of no class: the answer is False, not an error.
  return object != nullptr && object->InheritsFrom(cls->ClassRef);
}

Variant TmvOperatorNode::InValue() {
  // A set written out in the script is tested entry by entry, without building an array first. Any
  // other right side must yield an array, which is evaluated before the left value.
  if (auto* set = dynamic_cast<TmvSetNode*>(RightChild.get()))
    return set->SetExpr->Contains(LeftChild->GetValue());
  const Variant array = RightChild->GetValue();
  return ArrayContains(array, LeftChild->GetValue());
}

// --- TmvExpression -----------------------------------------------------------------

TmvExpression::TmvExpression(TmvScript* script)
    : TmvCustomVariable(AnsiString(), AnsiString(), fvtVariant),
      Script(script),
      FTreeRoot(std::make_unique<TmvOperatorNode>(TmvOperatorKind::None)),
      FInsertNode(FTreeRoot.get()) {}

// Frees the tree level by level, so that a long chain does not free itself
// recursively.
TmvExpression::~TmvExpression() {
  // Both children are moved out before a node goes out of scope, so each node dies without
  // descendants and the waiting ones sit in the vector instead of on the call stack.
  std::vector<std::unique_ptr<TmvExpressionNode>> pending;
  pending.push_back(std::move(FTreeRoot));
  while (!pending.empty()) {
    std::unique_ptr<TmvExpressionNode> node = std::move(pending.back());
    pending.pop_back();
    if (!node)
      continue;
    pending.push_back(std::move(node->LeftChild));
    pending.push_back(std::move(node->RightChild));
  }
}

// Hangs the node under the insert node, left slot first, and makes it the new insert node. An
// operand after "a +" therefore lands to the right of the plus, and one after "(" or NOT to the
// left.
void TmvExpression::Attach(std::unique_ptr<TmvExpressionNode> node) {
  node->SourcePos = SourcePos;
  node->ParentNode = FInsertNode;
  TmvExpressionNode* attached = node.get();
  if (!FInsertNode->LeftChild)
    FInsertNode->LeftChild = std::move(node);
  else
    FInsertNode->RightChild = std::move(node);
  FInsertNode = attached;
}

void TmvExpression::AddConst(const Variant& value) {
  Attach(std::make_unique<TmvOperandNode>(value));
}

void TmvExpression::AddDesignator(std::unique_ptr<TmvCustomVariable> designator,
                                  TmvCustomVariable* variable) {
  Attach(std::make_unique<TmvDesignatorNode>(std::move(designator), variable));
}

void TmvExpression::AddSet(std::unique_ptr<TmvSetExpression> setExpression) {
  Attach(std::make_unique<TmvSetNode>(std::move(setExpression)));
}

// Looks the text up without regard to case. Prefix operators open a new level below the insert
// node, a closing bracket folds one up, and the others take an existing subtree as their left
// operand. A text that is not in the table adds nothing.
void TmvExpression::AddOperator(const AnsiString& text) {
  const AnsiString upper = AnsiUpperCase(text);
  for (const TOperatorInfo& info : kOperators) {
    // The None row belongs to the root node and cannot be entered as an operator.
    if (upper != info.Text || info.Kind == TmvOperatorKind::None)
      continue;
    switch (info.Kind) {
      case TmvOperatorKind::LeftBracket:
      case TmvOperatorKind::Not:
      case TmvOperatorKind::UnMinus:
        Attach(std::make_unique<TmvOperatorNode>(info.Kind));
        return;
      case TmvOperatorKind::RightBracket:
        CloseBracket();
        return;
      default: {
        auto node = std::make_unique<TmvOperatorNode>(info.Kind);
        // Set here because AddBinary does not go through Attach when the tree already has content;
        // typing reports errors by this position.
        node->SourcePos = SourcePos;
        AddBinary(std::move(node));
        return;
      }
    }
  }
}

// The bracketed subtree takes the place of its "(" node.
void TmvExpression::CloseBracket() {
  TmvExpressionNode* node = FInsertNode;
  // Climbs past operands and operators to the innermost open bracket; closed ones have already
  // left the tree. If none is open, the climb ends at the root and the ")" is ignored.
  while (node->ParentNode && node->Priority() <= 5)
    node = node->ParentNode;
  auto* bracket = dynamic_cast<TmvOperatorNode*>(node);
  if (!bracket || bracket->Kind != TmvOperatorKind::LeftBracket)
    return;
  TmvExpressionNode* parent = bracket->ParentNode;
  std::unique_ptr<TmvExpressionNode>& slot =
      parent->LeftChild.get() == bracket ? parent->LeftChild : parent->RightChild;
  // Taken out first, because the assignment to slot below frees the bracket and whatever it still
  // owns.
  std::unique_ptr<TmvExpressionNode> inner = std::move(bracket->LeftChild);
  if (inner)
    inner->ParentNode = parent;
  // Must run before inner is moved into slot. Empty brackets leave nothing to insert at, so the
  // parent becomes the insert node again.
  FInsertNode = inner ? inner.get() : parent;
  slot = std::move(inner);  // frees the "(" node
}

// Puts a binary operator into the tree by priority. For a + b * c the climb from b stops at the
// plus (3 is not <= 2), so the "*" takes b alone. For a - b - c the first minus is passed (3 <= 3)
// and becomes the left operand of the second, which groups equal priorities from the left.
void TmvExpression::AddBinary(std::unique_ptr<TmvOperatorNode> node) {
  TmvOperatorNode* added = node.get();
  if (FInsertNode == FTreeRoot.get()) {
    Attach(std::move(node));
    return;
  }
  TmvExpressionNode* current = FInsertNode;
  TmvExpressionNode* climbedFrom = nullptr;
  // The first step up is taken without comparing priorities. After (a + b) the insert node is the
  // plus, and this step makes the whole sum the left operand of a following "*". An open bracket
  // is the exception: the operator goes inside it.
  if (current->Priority() != 6) {
    climbedFrom = current;
    current = current->ParentNode;
  }
  while (current->ParentNode && current->Priority() <= added->Priority()) {
    climbedFrom = current;
    current = current->ParentNode;
  }
  std::unique_ptr<TmvExpressionNode>* slot = nullptr;
  if (climbedFrom)
    slot = current->LeftChild.get() == climbedFrom ? &current->LeftChild : &current->RightChild;
  else
    slot = current->LeftChild ? &current->RightChild : &current->LeftChild;
  // Whatever stood in the slot becomes the left operand, and the new operator takes its place
  // there, so the next operand attached goes to the right.
  std::unique_ptr<TmvExpressionNode> detached = std::move(*slot);
  if (detached)
    detached->ParentNode = added;
  added->LeftChild = std::move(detached);
  added->ParentNode = current;
  *slot = std::move(node);
  FInsertNode = added;
}

// Turns the growing tree into the one that is evaluated. It must run once, after the last Add
// call: a second run would take the left child of the real root. An empty expression ends with no
// root, the type Variant and the value Null.
void TmvExpression::Finalize(AnsiString& errorPos) {
  std::unique_ptr<TmvExpressionNode> tree = std::move(FTreeRoot->LeftChild);
  FTreeRoot = std::move(tree);
  if (FTreeRoot)
    FTreeRoot->ParentNode = nullptr;
  FInsertNode = FTreeRoot.get();
  errorPos.clear();
  // Has to precede TypeNode and MarkAccess, which recurse as deep as the tree goes.
  if (TreeDepth(FTreeRoot.get()) > kMaxTreeDepth)
    throw Exception("Слишком длинное выражение: больше "_a + std::to_string(kMaxTreeDepth) +
                    " операций подряд"_a);
  const TNodeType type = TypeNode(FTreeRoot.get(), errorPos, Script);
  MarkAccess(FTreeRoot.get());
  VarTyp = type.VarTyp;
  TypeName = type.TypeName;
  auto* designator = dynamic_cast<TmvDesignatorNode*>(FTreeRoot.get());
  // An expression can be written to only if it is a single designator whose target allows it; an
  // operator or a constant at the root makes it read-only.
  ReadOnly = !designator || designator->VarRef->ReadOnly;
  NoteComparison();
}

// Keeps a pointer into the tree so that IsTrue need not examine the root each time. It has to be
// called again whenever FTreeRoot changes, as Finalize and Optimize do.
void TmvExpression::NoteComparison() {
  auto* root = dynamic_cast<TmvOperatorNode*>(FTreeRoot.get());
  FComparison = root && IsComparison(root->Kind) ? root : nullptr;
}

Variant TmvExpression::GetValue() {
  return FTreeRoot ? FTreeRoot->GetValue() : Null();
}

bool TmvExpression::IsTrue() {
  return FComparison ? FComparison->Holds() : static_cast<bool>(GetValue());
}

void TmvExpression::SetValue(const Variant& value) {
  // Writing to a read-only expression does nothing and raises no error. Past this test the root is
  // a designator, so it cannot be null.
  if (!ReadOnly)
    FTreeRoot->SetValue(value);
}

// Lets a caller use a lone variable, parameter, designator or constant directly; a computed
// expression gives null. The item stays owned by the tree.
TmvCustomVariable* TmvExpression::SingleItem() const {
  if (auto* designator = dynamic_cast<TmvDesignatorNode*>(FTreeRoot.get()))
    return designator->VarRef;
  if (dynamic_cast<TmvOperandNode*>(FTreeRoot.get()))
    return FTreeRoot.get();
  return nullptr;
}

// Splits an expression that updates a variable, for assignments such as x := x + 5: the tree is
// cut down to 5 and opText becomes "+". In other cases opText is a blank and the tree stays whole.
// Afterwards GetValue yields the remaining operand only, while VarTyp still holds the type of the
// full expression.
void TmvExpression::Optimize(TmvCustomVariable* variable, AnsiString& opText) {
  opText = " ";
  auto* root = dynamic_cast<TmvOperatorNode*>(FTreeRoot.get());
  if (!variable || !root)
    return;
  using K = TmvOperatorKind;
  if (root->Kind != K::Plus && root->Kind != K::Minus && root->Kind != K::Mul &&
      root->Kind != K::DivFloat)
    return;
  // Only a direct operand of the root counts. In x + 1 + 2 the root's left side is the inner sum,
  // so nothing is split off.
  const auto isVariable = [variable](const std::unique_ptr<TmvExpressionNode>& node) {
    auto* designator = dynamic_cast<TmvDesignatorNode*>(node.get());
    return designator && designator->IsVariable && designator->VarRef == variable;
  };
  std::unique_ptr<TmvExpressionNode> rest;
  // With the variable on the left any of the four operators will do: x - a leaves a with "-".
  if (isVariable(root->LeftChild)) {
    rest = std::move(root->RightChild);
  } else if ((root->Kind == K::Plus || root->Kind == K::Mul) && isVariable(root->RightChild) &&
             variable->VarTyp != fvtString && variable->VarTyp != fvtVariant) {
    rest = std::move(root->LeftChild);
  } else {
    return;
  }
  opText = InfoOf(root->Kind).Text;
  if (rest)
    rest->ParentNode = nullptr;
  // Frees the old root together with the variable's node, so FInsertNode and FComparison must be
  // set anew below.
  FTreeRoot = std::move(rest);
  FInsertNode = FTreeRoot.get();
  NoteComparison();
}

// --- TmvSetExpression ---------------------------------------------------------------

TmvExpression* TmvSetExpression::Entry(Integer index) const {
  // Null for the entry that marks a range: [1..5, 9] is held as 1, null, 5, 9.
  return static_cast<TmvExpression*>(Children[index].get());
}

// Builds the array form of the set, with Null at the range marks, which is the layout that
// ArrayContains reads.
Variant TmvSetExpression::GetValue() {
  Variant result = VarArrayCreate({0, GetCount() - 1}, varVariant);
  for (Integer i = 0; i < GetCount(); ++i)
    VarArrayPut(result, Entry(i) ? Entry(i)->GetValue() : Null(), {i});
  return result;
}

// Tests the entries in order and stops at the first match, so later ones are not evaluated. For 9
// in [1..5, 9] the range at index 0 fails, the index moves to 3 and the single entry 9 matches. An
// empty set contains nothing.
bool TmvSetExpression::Contains(const Variant& value) {
  for (Integer i = 0; i < GetCount();) {
    TmvExpression* current = Entry(i);
    if (!current) {
      ++i;
      continue;
    }
    if (i + 2 < GetCount() && !Entry(i + 1)) {
      // The upper bound is evaluated only when the value has reached the lower one.
      if (value >= current->GetValue() && value <= Entry(i + 2)->GetValue())
        return true;
      i += 3;
    } else {
      if (value == current->GetValue())
        return true;
      ++i;
    }
  }
  return false;
}
