// Designators: compiled name chains such as a.b[c].d(e), walked step by
// step at run time, with fast paths for a plain variable, a character of a
// text variable and an element of a declared array.
#pragma once

#include <memory>

#include "script/Expressions.h"
#include "script/Items.h"
#include "script/ScriptXml.h"

class TmvScript;

// One step: the item it names and the argument or index expressions
// written after the name (its children).
class TmvDesignatorItem : public TmvItemList {
  RUNTIME_CLASS(TmvDesignatorItem, TmvItemList)
 public:
  TmvExpression* Argument(Integer index) const {
    return static_cast<TmvExpression*>(Children[index].get());
  }

  // Set by the compiler for a step whose index arguments follow.
  bool Marked = false;
  TmvCustomVariable* Ref = nullptr;
  AnsiString SourcePos;

  // What the walk needs to know of Ref, found once when the chain is
  // resolved instead of on every use.
  bool RefIsDesignator = false;
  TmvProcVariable* Procedure = nullptr;
  TmvArrayHelper* ArrayHelper = nullptr;
  TmvCustomHelper* Helper = nullptr;
  std::vector<Integer> ByRefParameters;
  // Every parameter of Ref is a plain parameter item, whose writing only
  // stores the value.
  bool StoringParameters = false;
};

enum class TmvAccessKind : Byte { General, Variable, StringChar, ArrayElement };

class TmvDesignator : public TmvCustomVariable {
  RUNTIME_CLASS(TmvDesignator, TmvCustomVariable)
 public:
  explicit TmvDesignator(TmvScript* program);

  TmvDesignatorItem* GetItem(Integer index) const {
    return static_cast<TmvDesignatorItem*>(Children[index].get());
  }
  TmvDesignatorItem* AddStep(TmvCustomVariable* ref, const AnsiString& sourcePos);

  void SetValue(const Variant& value) override;
  Variant GetValue() override;

  // Takes type, read-only state and access kind from the steps.
  void ResolveKind();
  // Moves the steps and the resolved state of Source over.
  void TakeOver(TmvDesignator& source);

  TmvAccessKind AccessKind = TmvAccessKind::General;
  TmvScript* EntryProgram;
  TmvScript* Program;
  // String kind: the index expression; array kind: the array helper.
  TmvCustomVariable* AuxRef = nullptr;
  // Array kind: the step whose children are the indexes.
  TmvDesignatorItem* AuxItem = nullptr;
  // The chain's intermediate XML while it waits for late binding.
  std::unique_ptr<TmvXMLItem> LateSource;

 protected:
  // Writes the arguments, reads, calls or assigns the step's item, and
  // writes var arguments back unless told not to.
  void RunStep(TmvDesignatorItem* step, bool last, const Variant* assigned,
               TmvCustomVariable*& previous, Variant& value, bool writeBack = true);
  void RunRecursiveStep(TmvDesignatorItem* step, bool last, const Variant* assigned,
                        TmvCustomVariable*& previous, Variant& value);

 private:
  void ResolveLateBinding();
  Variant Walk(const Variant* assigned);
};

class TmvVariableDesignator : public TmvDesignator {
  RUNTIME_CLASS(TmvVariableDesignator, TmvDesignator)
 public:
  using TmvDesignator::TmvDesignator;
  void SetValue(const Variant& value) override { Target->SetValue(value); }
  Variant GetValue() override { return Target->GetValue(); }
};

// A routine's parameter named alone: read and written directly like a
// variable, though it keeps the general kind (the compiler rewrites
// assignments and binds names differently for variables).
class TmvParameterDesignator : public TmvDesignator {
  RUNTIME_CLASS(TmvParameterDesignator, TmvDesignator)
 public:
  using TmvDesignator::TmvDesignator;
  void SetValue(const Variant& value) override { Target->SetValue(value); }
  Variant GetValue() override { return Target->GetValue(); }
};

// A call of a script procedure or function, the chain's one step: the
// step of the general walk without the walk around it.
class TmvRoutineDesignator : public TmvDesignator {
  RUNTIME_CLASS(TmvRoutineDesignator, TmvDesignator)
 public:
  using TmvDesignator::TmvDesignator;
  Variant GetValue() override;

  // Notes what every call needs of the step, once the step is in place.
  void BindStep();

 private:
  Variant CallWithArguments();

  TmvDesignatorItem* FStep = nullptr;
  TmvProcVariable* FProcedure = nullptr;
  Integer FArguments = 0;
  bool FStoring = false;
  // Some parameter is a var parameter: the call takes the general step.
  bool FByRef = false;
  // The arguments are plain values, not source texts.
  bool FPlainArguments = false;
};

class TmvStringDesignator : public TmvDesignator {
  RUNTIME_CLASS(TmvStringDesignator, TmvDesignator)
 public:
  using TmvDesignator::TmvDesignator;
  void SetValue(const Variant& value) override;
  Variant GetValue() override;
};

class TmvArrayDesignator : public TmvDesignator {
  RUNTIME_CLASS(TmvArrayDesignator, TmvDesignator)
 public:
  using TmvDesignator::TmvDesignator;
  void SetValue(const Variant& value) override;
  Variant GetValue() override;

 private:
  TmvArrayHelper* Prepare();
};

// The fast designator for a resolved general one, or the general one.
std::unique_ptr<TmvDesignator> mvSpecializeDesignator(std::unique_ptr<TmvDesignator> designator);
