// The grammar-driven parser: it walks a language grammar member by member
// over the tokenizer, in ordered choice with backtracking by read position,
// and emits the intermediate program, an XML tree with a source position on
// every node.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "platform/runtime/Strings.h"
#include "script/Designators.h"
#include "script/ScriptXml.h"
#include "script/Statements.h"
#include "script/Tokenizer.h"

class TmvScript;
class TmvProcVariable;

// How a designator is built: read or written, a constructor call, a release.
enum class TmvDesignatorMode { Plain, Constructor, Release };

class TmvILParser {
 public:
  explicit TmvILParser(TmvScript* script);
  ~TmvILParser();
  TmvILParser(const TmvILParser&) = delete;
  TmvILParser& operator=(const TmvILParser&) = delete;

  // Loads the grammar of a registered language and sets up the tokenizer.
  void UseLanguage(const AnsiString& name);
  // False on a syntax error; the script's LastError and LastErrorPos hold
  // the first recorded error (empty on success).
  bool TextToIntermediate(const AnsiString& text);

  // Builds the script's items and statements from the intermediate program;
  // false with LastError, LastErrorPos and LastErrorUnit set on a failure.
  bool IntermediateToProgram();

  // Compiles a chain left to late binding, now that its objects exist.
  std::unique_ptr<TmvDesignator> BuildLateDesignator(TmvXMLItem* element, TmvScript* script);

  TmvXMLDocument* Intermediate() const { return FIntermediate.get(); }
  const TmvXMLItem* GrammarRoot() const { return FGrammar->Document.Root(); }
  const AnsiString& Language() const { return FLanguage; }
  // False when the grammar lets undeclared names become variables.
  bool DeclareVars() const { return FDeclareVars; }
  TmvParser* Tokenizer() const { return FParser.get(); }
  AnsiString UnitName;
  TStringList* UsesList() const { return FUses.get(); }

 private:
  enum class TMemberKind {
    Char,
    Keyword,
    Ident,
    Number,
    String,
    FrString,
    Eol,
    Sequence,
    Switch,
    OptionalSwitch,
    Loop,
    OptionalLoop,
    Optional,
    Reference,
  };
  // A grammar element with its attributes read once; TmvXMLItem::Data of
  // the element holds its index.
  struct TMember {
    TmvXMLItem* Item;
    TMemberKind Kind;
    bool IsRule;
    AnsiString Expected;
    AnsiString Node;
    AnsiString Add;
    AnsiString AddText;
    AnsiString Err;
    bool SkipBlanks;
    bool LoopSkip;
    bool Term;
    std::vector<Integer> Children;
    // The rule a reference stands for, -1 when the grammar has none.
    Integer Target = -1;
  };
  // A language's grammar read and compiled once, then shared read-only by
  // every parser of that language.
  struct TGrammar {
    AnsiString Text;
    TmvXMLDocument Document;
    std::vector<TMember> Members;
    Integer Program = -1;
    TmvXMLItem* Errors = nullptr;
  };
  static std::shared_ptr<const TGrammar> GrammarOf(const AnsiString& language);
  static std::shared_ptr<const TGrammar> CompileGrammar(const AnsiString& text);
  static Integer CompileMember(TGrammar& grammar, TmvXMLItem* item);

  void ApplyParserSettings();
  // The grammar's text of an error, "" for one it does not name.
  AnsiString ErrorText(const AnsiString& name) const;

  bool ProgramClosesWithEndMark() const;
  void CheckNothingLeft();
  bool Match(Integer index);
  bool MatchTerminal(Integer index, AnsiString& token);
  bool MatchChildren(const TMember& m);
  bool MatchLoop(const TMember& m, Integer p0);
  void RecordError(const TMember& m, Integer p0);
  void EmitNode(const TMember& m, Integer p0, std::size_t n0, bool success);
  void EmitBracketText(const AnsiString& text);
  void IncludeUnits(std::size_t n0);
  void IncludeUnit(const AnsiString& unitName, std::size_t& n0);
  AnsiString ReadUnitText(const AnsiString& unitName);
  Integer StartPosition(const AnsiString& text);

  // --- Building the program ---
  void BuildBlock(TmvXMLItem* element, TmvScript* script);
  void DeclareRoutineHeaders(TmvXMLItem* element, TmvScript* script);
  void BuildStatement(TmvXMLItem* element, TmvScript* script, TmvStatement* list);
  void BuildChildren(TmvXMLItem* element, TmvScript* script, TmvStatement* list, Integer from = 0,
                     Integer to = -1);
  // MarksLine: the statement's line counts as holding code (initial
  // values of variables do not).
  template <class T>
  T* AddStatement(TmvXMLItem* element, TmvScript* script, TmvStatement* list,
                  bool marksLine = true);
  void BuildCall(TmvXMLItem* element, TmvScript* script, TmvStatement* list);
  void BuildAssignment(TmvXMLItem* element, TmvScript* script, TmvStatement* list);
  void BuildReturn(TmvXMLItem* element, TmvScript* script, TmvStatement* list);
  void BuildIf(TmvXMLItem* element, TmvScript* script, TmvStatement* list);
  void BuildCase(TmvXMLItem* element, TmvScript* script, TmvStatement* list);
  void BuildFor(TmvXMLItem* element, TmvScript* script, TmvStatement* list);
  void BuildVbFor(TmvXMLItem* element, TmvScript* script, TmvStatement* list);
  void BuildCppFor(TmvXMLItem* element, TmvScript* script, TmvStatement* list);
  void BuildRepeat(TmvXMLItem* element, TmvScript* script, TmvStatement* list);
  void BuildTry(TmvXMLItem* element, TmvScript* script, TmvStatement* list);
  void BuildWith(TmvXMLItem* element, TmvScript* script, TmvStatement* list);
  // The first step of a chain named N through the enclosing with-blocks.
  // A Variant with-variable late-binds the whole chain `element` through it.
  bool ResolveThroughWith(TmvDesignator& designator, TmvXMLItem* element, const AnsiString& name,
                          const AnsiString& sourcePos, TmvScript* script);
  TmvCustomVariable* LoopVariableOf(TmvXMLItem* element, TmvScript* script);

  void DeclareVariables(TmvXMLItem* element, TmvScript* script, TmvStatement* list);
  std::unique_ptr<TmvCustomVariable> BuildVariable(TmvXMLItem* element, TmvScript* script,
                                                   bool byRef, bool asParameter, TmvStatement* list,
                                                   const AnsiString& name);
  Variant BuildArray(TmvXMLItem* element, TmvScript* script, const AnsiString& typeText,
                     TmvVarType typeCode, TmvCustomVariable*& helper);
  void DeclareConstant(TmvXMLItem* element, TmvScript* script);
  void DeclareRoutineHeader(TmvXMLItem* element, TmvScript* script, bool function);
  void DeclareParameters(TmvXMLItem* element, TmvProcVariable* routine);
  void BuildRoutineBody(TmvXMLItem* element, TmvScript* script);
  void IncludeUnitProgram(TmvXMLItem* element, TmvScript* script);

  TmvVarType TypeCodeOf(AnsiString& typeText, TmvScript* script);
  TmvCustomVariable* FindOrDeclareVariable(TmvScript* script, const AnsiString& name);
  void CheckRedeclared(TmvScript* script, const AnsiString& name);
  void CheckTypes(const TmvCustomVariable* target, const TmvCustomVariable* expression);
  void TakePosition(const TmvXMLItem* element);

  std::unique_ptr<TmvExpression> BuildExpression(TmvXMLItem* element, TmvScript* script);
  void FeedExpression(TmvExpression& expression, TmvXMLItem* element, TmvScript* script);
  AnsiString SourceTextOf(const TmvXMLItem* element) const;
  std::unique_ptr<TmvSetExpression> BuildSet(TmvXMLItem* element, TmvScript* script);
  std::unique_ptr<TmvDesignator> BuildDesignator(TmvXMLItem* element, TmvScript* script,
                                                 TmvDesignatorMode mode);
  TmvCustomVariable* NextStepItem(TmvDesignatorItem* previous, const AnsiString& name,
                                  TmvXMLItem* element, Integer index, TmvScript* script);
  void CheckArguments(TmvDesignator& designator);
  TmvCustomVariable* ClassMemberElsewhere(TmvCustomVariable* item, const AnsiString& name,
                                          TmvScript* script);
  TmvCustomVariable* VariantMember(TmvCustomVariable* item, const AnsiString& name,
                                   TmvXMLItem* element, Integer index, TmvScript* script);
  void AddMemberStep(TmvDesignator& designator, const AnsiString& member,
                     const AnsiString& sourcePos);

  TmvScript* FScript;
  AnsiString FBuildPos;
  TmvXMLItem* FProgramElement = nullptr;
  // The hidden variables of the enclosing with-blocks, innermost last.
  std::vector<TmvCustomVariable*> FWithList;
  // Building a late-bound chain at its first use: it must resolve now.
  bool FLateBinding = false;
  std::shared_ptr<const TGrammar> FGrammar;
  std::unique_ptr<TmvXMLDocument> FIntermediate;
  AnsiString FLanguage;
  bool FDeclareVars = true;
  std::unique_ptr<TmvParser> FParser;
  std::unique_ptr<TStringList> FUses;
  // The text of each included unit (by upper-case name), for the source
  // texts of the unit's expressions: their positions refer to it.
  std::map<AnsiString, std::unique_ptr<TmvParser>> FUnitTexts;

  // State of one parse.
  // Lines are appended, cut back and wrapped near their end: a deque grows
  // without moving the lines it holds.
  std::deque<AnsiString> FLines;
  AnsiString FErrorMessage;
  AnsiString FErrorPos;
  // The error of the first used unit that did not parse: a list that ends
  // where its next item cannot start forgets the recorded error, but not this.
  AnsiString FUnitErrorMessage;
  AnsiString FUnitErrorPos;
  bool FTermFlag = false;
  Integer FDepth = 0;
};
