// The filter expression language of the buffered datasets: TExprParser reads
// a filter text into a typed tree of TExprNode objects, TFilterExpr compiles
// the tree into a flat list of nodes, and TExpressionParser evaluates that
// list on the current record of its dataset.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/data/DB.h"
#include "platform/runtime/Variants.h"

class TDataSet;
class TField;

// The value type code of a constant for every TFieldType.
using TFieldMap = std::array<Byte, static_cast<size_t>(TFieldType::ftOraInterval) + 1>;
// The map a buffered dataset passes to its parser.
const TFieldMap& DataSetFieldMap();

using TLikeMatch = std::function<bool(const AnsiString& value, const AnsiString& pattern)>;
using TDateFromText = std::function<TDateTime(const AnsiString& text, const AnsiString& format)>;

enum class TExprNodeKind { enField, enConst, enOperator, enFunc };
enum class TExprScope { esRecord, esAggregate, esConst };

// Operator codes as nodes and the compiled form carry them.
enum class TCANOperator {
  coNOTDEFINED = 0,
  coISBLANK = 1,
  coNOTBLANK = 2,
  coEQ = 3,
  coNE = 4,
  coGT = 5,
  coLT = 6,
  coGE = 7,
  coLE = 8,
  coNOT = 9,
  coAND = 10,
  coOR = 11,
  coFIELD = 13,
  coCONST = 14,
  coADD = 16,
  coSUB = 17,
  coMUL = 18,
  coDIV = 19,
  coLIKE = 30,
  coIN = 31,
  coFUNC = 35,
  coLISTELEM = 36,
};

struct TExprNode {
  TExprNodeKind FKind = TExprNodeKind::enConst;
  TCANOperator FOperator = TCANOperator::coNOTDEFINED;
  Variant FData;
  TExprNode* FLeft = nullptr;
  TExprNode* FRight = nullptr;
  std::vector<TExprNode*> FArgs;
  TFieldType FDataType = ftUnknown;
  Integer FDataSize = 0;
  TExprScope FScope = TExprScope::esConst;
  bool FPartial = false;
  // Longest path to a leaf: bounds the recursion of compiling and evaluating.
  Integer FHeight = 1;
};

// Classes of compiled nodes.
enum class TNodeClass {
  ncUnary = 1,
  ncBinary = 2,
  ncCompare = 3,
  ncField = 4,
  ncConst = 5,
  ncFunc = 10,
  ncListElem = 11
};

// One node of the compiled form; operands name other nodes by their index.
struct TCompiledNode {
  TNodeClass FClass = TNodeClass::ncConst;
  TCANOperator FOperator = TCANOperator::coNOTDEFINED;
  Integer FLeft = -1;   // operand, left node, value node of a list element
  Integer FRight = -1;  // right node, first list element, next list element
  Byte FValueType = 0;  // value type code of a constant
  Variant FValue;       // constant value
  AnsiString FName;     // field or function name as written
  Integer FFieldNo = 0;
  bool FCaseInsensitive = false;
  Integer FPartialLength = 0;
};

// The compiled expression: the root is node 0.
class TFilterExpr {
 public:
  TFilterExpr(TFilterOptions options, const TFieldMap& fieldMap);
  TExprNode* NewNode(TExprNodeKind kind, TCANOperator op, const Variant& data, TExprNode* left,
                     TExprNode* right);
  void Compile(TExprNode* root);
  const std::vector<TCompiledNode>& Nodes() const { return FCompiled; }

 private:
  Integer PutNode(TExprNode* node, bool underLogic);
  Integer PutConstant(TExprNode* node);
  Integer PutList(const std::vector<TExprNode*>& items);
  Integer PutCompare(TExprNode* node);
  Integer Append(TCompiledNode node);

  TFilterOptions FOptions;
  const TFieldMap& FFieldMap;
  std::vector<std::unique_ptr<TExprNode>> FNodes;
  std::vector<TCompiledNode> FCompiled;
};

// Reads a filter text into the tree of a TFilterExpr, settling types and
// scopes, and compiles it.
class TExprParser {
 public:
  TExprParser(TDataSet* dataSet, const AnsiString& text, TFilterOptions options,
              const TFieldMap& fieldMap);
  virtual ~TExprParser();
  const AnsiString& Text() const { return FText; }
  TFilterOptions Options() const { return FOptions; }

 protected:
  TDataSet* FDataSet;
  AnsiString FText;
  TFilterOptions FOptions;
  std::unique_ptr<TFilterExpr> FFilter;

 private:
  class TReader;
};

// Evaluates the compiled expression on the dataset's current record.
class TExpressionParser : public TExprParser {
 public:
  // Reads and compiles Text at once; errors carry the "Can't parse Filter
  // for: " prefix.
  TExpressionParser(TDataSet* dataSet, const AnsiString& text, TFilterOptions options,
                    const TFieldMap& fieldMap, TDateFromText dateFromText, TLikeMatch likeMatch);

  bool RecordMatches();
  Variant EvaluateExpression();
  void ClearFieldCache();
  TField* ResolveField(const AnsiString& name);
  Variant EvaluateNode(Integer node);

 private:
  Variant EvaluateBinary(const TCompiledNode& node);
  Variant EvaluateCompare(const TCompiledNode& node);
  Variant EvaluateFunction(const TCompiledNode& node);
  Variant EvaluateConstant(const TCompiledNode& node);
  std::vector<Variant> EvaluateList(Integer first);
  bool Like(const Variant& value, const Variant& pattern);

  bool EvaluateCondition(Integer index);
  bool LikeCondition(const TCompiledNode& node);
  const Variant& Operand(Integer index, Variant& holder);
  TField* NodeField(const TCompiledNode& node, Integer index);
  Variant FieldValue(const TCompiledNode& node, Integer index);
  const Variant& RecordValue(TField* field);
  const Variant& ConstantValue(const TCompiledNode& node, Integer index);
  const AnsiString& ConstantText(const TCompiledNode& node, Integer index);

  TDateFromText FDateFromText;
  TLikeMatch FLikeMatch;
  // Resolved fields by name, compared without regard to case.
  std::map<AnsiString, TField*> FFieldCache;
  // Per node: the resolved field of a field node and the converted value of
  // a constant node, so that a record costs no name lookups or conversions
  // of constants.
  std::vector<TField*> FNodeFields;
  std::vector<std::optional<Variant>> FConstants;
  std::vector<std::optional<AnsiString>> FConstantTexts;
  // While a record is tested: the values read from it, so that a field named
  // twice is read once. It has room for every field node from the start, so
  // references to its values stay valid while the record is tested.
  bool FEvaluating = false;
  std::vector<std::pair<TField*, Variant>> FRecordValues;
};
