// Script items: everything a compiled script names is read and written
// through the same two virtual operations, so that expressions and
// statements never need to know what kind of item they touch.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/runtime/Classes.h"
#include "platform/runtime/Variants.h"

// The type code of every script item.
enum TmvVarType : Byte {
  fvtInt,
  fvtBool,
  fvtFloat,
  fvtChar,
  fvtString,
  fvtClass,
  fvtArray,
  fvtVariant,
  fvtEnum,
  fvtConstructor,
  fvtInt64,
};

// Consulted on every read of a variable; a Null answer keeps the stored value.
using TmvGetVariableValueEvent =
    std::function<Variant(const AnsiString& varName, TmvVarType varTyp, const Variant& oldValue)>;

class TmvDesignatorItem;
class TmvScript;

// An owned list of objects; the base of items, statements and designator steps.
class TmvItemList : public TObject {
  RUNTIME_CLASS(TmvItemList, TObject)
 public:
  ~TmvItemList() override { Clear(); }

  // Frees the children from the first to the last.
  virtual void Clear();
  Integer GetCount() const { return static_cast<Integer>(Children.size()); }
  Integer Add(std::unique_ptr<TObject> item);
  // Takes an object out of the list without freeing it.
  std::unique_ptr<TObject> Remove(TObject* item);

  std::vector<std::unique_ptr<TObject>> Children;
};

class TmvCustomVariable : public TmvItemList {
  RUNTIME_CLASS(TmvCustomVariable, TmvItemList)
 public:
  TmvCustomVariable(const AnsiString& name, const AnsiString& typeName, TmvVarType varTyp);

  virtual void SetValue(const Variant& value);
  virtual Variant GetValue();

  // "Integer", "Boolean" ...; the type name itself for classes and enumerations.
  AnsiString TypeNameText() const;

  void* OwnerTag = nullptr;
  bool MacroArgs = false;
  // While a macro function runs: the step of its call, whose compiled
  // arguments stand behind the texts the macro is given, and the program
  // the call was compiled in.
  const TmvDesignatorItem* MacroCall = nullptr;
  const TmvScript* MacroProgram = nullptr;
  bool ReadOnly = false;
  AnsiString Name;
  bool ResultWanted = true;
  TmvCustomVariable* Target = nullptr;
  AnsiString SourcePos;
  AnsiString UnitName;
  TmvVarType VarTyp;
  AnsiString TypeName;
  AnsiString UpperName;
  Variant Value;
  TmvGetVariableValueEvent OnGetVarValue;
};

// A script variable or constant: writes convert by type code.
class TmvVariable : public TmvCustomVariable {
  RUNTIME_CLASS(TmvVariable, TmvCustomVariable)
 public:
  using TmvCustomVariable::TmvCustomVariable;

  void SetValue(const Variant& value) override;
  Variant GetValue() override;
  // SetValue, moving a value that needs no conversion.
  void Assign(Variant value);
};

// A text variable: the value lives in TextValue.
class TmvStringVariable : public TmvVariable {
  RUNTIME_CLASS(TmvStringVariable, TmvVariable)
 public:
  using TmvVariable::TmvVariable;

  void SetValue(const Variant& value) override;
  Variant GetValue() override;

  AnsiString TextValue;
};

// Maps a type name to a type code.
class TmvTypeVariable : public TmvCustomVariable {
  RUNTIME_CLASS(TmvTypeVariable, TmvCustomVariable)
 public:
  using TmvCustomVariable::TmvCustomVariable;
};

class TmvParamItem : public TmvCustomVariable {
  RUNTIME_CLASS(TmvParamItem, TmvCustomVariable)
 public:
  TmvParamItem(const AnsiString& name, bool byRef, bool optional, const AnsiString& typeName,
               TmvVarType varTyp)
      : TmvCustomVariable(name, typeName, varTyp), Optional(optional), ByRef(byRef) {}

  Variant DefaultValue = Null();
  bool Optional;
  bool ByRef;
};

class TmvScript;

// A script procedure or function: its parameters are its children and,
// with its locals, items of its own nested program.
class TmvProcVariable : public TmvCustomVariable {
  RUNTIME_CLASS(TmvProcVariable, TmvCustomVariable)
 public:
  TmvProcVariable(const AnsiString& name, bool isFunction, TmvScript* parent,
                  const AnsiString& typeName, TmvVarType varTyp);
  ~TmvProcVariable() override;

  // Runs the procedure with the arguments already in its parameters; a
  // function gives its "Result", a procedure Null.
  Variant GetValue() override;
  // Calls the routine with Count argument values, moved into its first
  // parameters (by SetValue unless Storing). A call of a running routine
  // first puts the values of its parameters and locals, which the running
  // calls own, into a frame of the routine's frame stack and takes them
  // back afterwards.
  Variant Call(Variant* arguments, Integer count, bool storing);

  // The frame of the running calls, for a caller that passes the arguments
  // itself: the values are copied, so that the arguments may still read them.
  void SaveLocals();
  void RestoreLocals();

  // Expires when the procedure is freed, so that what refers to it from
  // outside the script (an event adapter) can tell.
  std::weak_ptr<const void> Lifetime() const { return FLifetime; }

  bool Running = false;
  bool IsFunction;
  std::unique_ptr<TmvScript> Program;

 private:
  // Runs the body; the result stays in Target.
  void Run();
  void ResetResult();
  // The result after the body ran; taken out of Target when a restore
  // overwrites it anyway.
  Variant TakeResult(bool take);
  void FindLocals();
  // Pushes a frame: the first Arguments parameters and, with MoveResult,
  // the result are moved out (the call overwrites them), the other locals
  // copied.
  void PushFrame(Integer arguments, bool moveResult);
  void PushTexts(bool moveResult);
  void PopFrame();
  static void Store(TmvCustomVariable* parameter, Variant& value, bool storing);

  std::shared_ptr<const void> FLifetime = std::make_shared<char>(0);
  Variant FEmptyResult;
  bool FEmptyResultKnown = false;
  TmvStringVariable* FTextResult = nullptr;
  // The result is a plain variable, read without its virtual GetValue.
  bool FPlainResult = false;
  // The locals whose values live in Value and those whose values live in
  // TextValue: each list holds the result first when it is of its kind,
  // then (values only) the parameters in order, then the other variables of
  // the routine's program.
  std::vector<TmvCustomVariable*> FValueLocals;
  std::vector<TmvStringVariable*> FTextLocals;
  bool FLocalsKnown = false;
  // The frame stack: the saved values and texts of the frames pushed, kept
  // allocated for the next push to overwrite.
  std::vector<Variant> FSavedValues;
  std::vector<AnsiString> FSavedTexts;
  std::size_t FSavedValueCount = 0;
  std::size_t FSavedTextCount = 0;
};

// An element of an array value: ParentRef is the variable that holds the
// array, the parameters are the indexes.
class TmvArrayHelper : public TmvCustomVariable {
  RUNTIME_CLASS(TmvArrayHelper, TmvCustomVariable)
 public:
  TmvArrayHelper(const AnsiString& typeName, TmvVarType varTyp, Integer dimensions);

  Variant GetValue() override;
  void SetValue(const Variant& value) override;

  TmvCustomVariable* ParentRef = nullptr;

 private:
  std::vector<Integer> Indexes() const;
};

// A script variable of a type: a text variable for texts and characters.
std::unique_ptr<TmvCustomVariable> MakeVariable(const AnsiString& name, const AnsiString& typeName,
                                                TmvVarType varTyp);
// The value a variable of the type starts with.
Variant InitialValue(TmvVarType varTyp);

class TmvMethodHelper;

// Host callbacks. Instance is the object the script called through (nil for
// functions); names arrive upper-cased.
using TmvCallEvent = std::function<Variant(TObject* instance, TClass classType,
                                           const AnsiString& methodName, TmvMethodHelper* caller)>;
using TmvCallArgsEvent = std::function<Variant(TObject* instance, TClass classType,
                                               const AnsiString& methodName, Variant& params)>;

// The base of every host-facing item: the designator sets the previous
// step's item and value before each use.
class TmvCustomHelper : public TmvCustomVariable {
  RUNTIME_CLASS(TmvCustomHelper, TmvCustomVariable)
 public:
  using TmvCustomVariable::TmvCustomVariable;

  TmvCustomVariable* ParentRef = nullptr;
  Variant ParentValue = Null();
  TmvScript* Program = nullptr;
};

// A character of a text reached through any item: a parameter, an array
// element, a property or a Variant holding text. The one parameter is the
// 1-based position; a write puts the whole new text back through ParentRef.
class TmvStringHelper : public TmvCustomHelper {
  RUNTIME_CLASS(TmvStringHelper, TmvCustomHelper)
 public:
  TmvStringHelper();

  Variant GetValue() override;
  void SetValue(const Variant& value) override;
};

// The character of a text or the element of an array that a Variant holds,
// told when it is used: for "[" after an item whose value is known only
// while the chain runs (an array element, a function's result, a
// property). The parameters are the indexes; a write puts the whole changed
// value back through ParentRef.
class TmvIndexHelper : public TmvCustomHelper {
  RUNTIME_CLASS(TmvIndexHelper, TmvCustomHelper)
 public:
  explicit TmvIndexHelper(Integer indexes);

  Variant GetValue() override;
  void SetValue(const Variant& value) override;
};

// The 0-based offset of the character at a 1-based position; ERangeError
// outside the text.
std::size_t mvCharOffset(const AnsiString& text, Integer position);
// The text with the character at a 1-based position replaced by the first
// character of the value's text; ERangeError outside the text or for an
// empty value.
void mvPutChar(AnsiString& text, Integer position, const Variant& value);

// A host function or method, built from its declaration text; the
// parameters are its children.
class TmvMethodHelper : public TmvCustomHelper {
  RUNTIME_CLASS(TmvMethodHelper, TmvCustomHelper)
 public:
  // Takes name, types, macro flag and parameters from the parsed declaration.
  TmvMethodHelper(const AnsiString& declaration, TmvScript* script);

  Variant GetValue() override;
  void SetValue(const Variant& value) override;

  // Parameter Index (from 0); the value being assigned when Index is the
  // parameter count during an indexed-property write.
  const Variant& ArgValue(Integer index) const;
  // Writes a parameter; a by-reference one flows back to the caller.
  void SetArgValue(Integer index, const Variant& value);

  AnsiString Category;
  TClass ClassRef = nullptr;
  AnsiString Description;
  bool IsIndexedProperty = false;
  TmvCallArgsEvent ArgsCallback;
  TmvCallEvent CallerCallback;
  Variant AssignedValue = Null();
  AnsiString Declaration;
  Variant ArgArray;

 private:
  TmvCustomVariable* Param(Integer index) const {
    return static_cast<TmvCustomVariable*>(Children[index].get());
  }
  Variant CallArgs(const AnsiString& name, Variant& params);
  Variant CallNamed(const AnsiString& name);
};

// Object references travel through Variants as integers holding the
// object's address. Only objects handed to scripts through these two
// routines are accepted back, so that a plain number is never taken for an
// object.
Variant mvObjectToVariant(TObject* object);
// nil for Null and 0; Exception for a number that names no known object.
TObject* mvVariantToObject(const Variant& value);
// A host that frees an object it handed to scripts says so here.
void mvForgetObject(TObject* object);

using TmvGetPropEvent =
    std::function<Variant(TObject* instance, TClass classType, const AnsiString& propName)>;
using TmvSetPropEvent = std::function<void(TObject* instance, TClass classType,
                                           const AnsiString& propName, const Variant& value)>;

// A property of a host class: a published one read and written through the
// runtime's published-property information of the object at hand, any
// other through callbacks.
class TmvPropertyHelper : public TmvCustomHelper {
  RUNTIME_CLASS(TmvPropertyHelper, TmvCustomHelper)
 public:
  using TmvCustomHelper::TmvCustomHelper;

  Variant GetValue() override;
  void SetValue(const Variant& value) override;

  TClass ClassRef = nullptr;
  bool IsPublished = false;
  TmvGetPropEvent Getter;
  TmvSetPropEvent Setter;

 private:
  Variant GetPublished(const TObject* instance) const;
  void SetPublished(TObject* instance, const Variant& value) const;
};

// A component owned by a declared form, reached by its name.
class TmvComponentHelper : public TmvCustomHelper {
  RUNTIME_CLASS(TmvComponentHelper, TmvCustomHelper)
 public:
  explicit TmvComponentHelper(TComponent* component);

  Variant GetValue() override;

  TComponent* Component;
};

class TmvCustomEvent;
// How an event helper makes the adapter of its event's signature.
using TmvEventClass = std::unique_ptr<TmvCustomEvent> (*)(TObject* instance,
                                                          TmvProcVariable* handler);

// An event of a host object: assigning a script procedure's name makes the
// procedure its handler, assigning 0 clears it. Reading gives the empty text.
class TmvEventHelper : public TmvCustomHelper {
  RUNTIME_CLASS(TmvEventHelper, TmvCustomHelper)
 public:
  TmvEventHelper(const AnsiString& name, TmvEventClass eventClass);

  Variant GetValue() override;
  void SetValue(const Variant& value) override;

  TClass ClassRef = nullptr;
  TmvEventClass EventClass;
};

// A registered host class with its members, starting with one property per
// published property of the class (events aside).
class TmvClassVariable : public TmvCustomVariable {
  RUNTIME_CLASS(TmvClassVariable, TmvCustomVariable)
 public:
  TmvClassVariable(TClass classRef, const AnsiString& ancestorName, TmvScript* program);

  // TClassName(x) gives x as an object of the class; the bare class name
  // gives 0 (its constructor makes the object).
  Variant GetValue() override;

  TmvMethodHelper* DeclareMethod(const AnsiString& declaration, const TmvCallEvent& callback);
  // "constructor Create(...)" is declared as a function Create returning
  // the type "Constructor".
  TmvMethodHelper* DeclareConstructor(const AnsiString& declaration, const TmvCallEvent& callback);
  TmvPropertyHelper* DeclareProperty(const AnsiString& name, const AnsiString& typeName,
                                     const TmvGetPropEvent& getter,
                                     const TmvSetPropEvent& setter = nullptr);
  // An indexed property: ParamTypes is the comma text of the index types.
  TmvMethodHelper* DeclareIndexedProperty(const AnsiString& name, const AnsiString& paramTypes,
                                          const AnsiString& typeName, const TmvCallEvent& callback,
                                          bool readOnly);
  TmvMethodHelper* DeclareDefaultProperty(const AnsiString& name, const AnsiString& paramTypes,
                                          const AnsiString& typeName, const TmvCallEvent& callback,
                                          bool readOnly);
  // An event property of the class, served by adapters of EventClass.
  TmvEventHelper* DeclareEvent(const AnsiString& name, TmvEventClass eventClass);
  // A member named after an owned component, giving that component.
  TmvComponentHelper* AddComponentMember(TComponent* component);
  TmvCustomVariable* GetMember(Integer index) const {
    return static_cast<TmvCustomVariable*>(Members.Children[index].get());
  }
  Integer MemberCount() const { return Members.GetCount(); }

  // A member of this class or of a registered ancestor; nil when none.
  TmvCustomVariable* Find(const AnsiString& name) const;
  TmvCustomVariable* FindOwnMember(const AnsiString& name) const;
  TmvClassVariable* Ancestor() const;

  AnsiString AncestorName;
  TClass ClassRef;
  TmvCustomVariable* DefaultProperty = nullptr;
  TmvItemList Members;
  TmvScript* Program;
};
