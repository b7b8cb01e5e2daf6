// Statement conditions: named extra search conditions that a program
// switches on and off at run time. Applying them adds every enabled condition
// to the main WHERE clause of the statement's SQL text; cancelling puts the
// saved text back.
//
// Each line of the list is "name=text" and carries a TCondition object that
// the list owns.
#pragma once

#include <variant>
#include <vector>

#include "platform/runtime/Strings.h"

// What the conditions need of their statement; the statement (TTRMQuery)
// implements it. Changes of the SQL text made between BeginModifySQLText and
// the matching EndModifySQLText are processed once, at the end.
class IConditionsStatement {
 public:
  virtual ~IConditionsStatement() = default;
  // The statement's whole SQL text.
  virtual AnsiString StatementSQLText() const = 0;
  virtual void SetStatementSQLText(const AnsiString& text) = 0;
  virtual AnsiString MainWhereClause() = 0;
  virtual void SetMainWhereClause(const AnsiString& text) = 0;
  virtual void BeginModifySQLText() = 0;
  virtual void EndModifySQLText() = 0;
};

class TConditions;

class TCondition : public TObject {
  RUNTIME_CLASS(TCondition, TObject)
 public:
  explicit TCondition(TConditions* owner);
  // Removes its line from the owner (unless the owner is removing it).
  ~TCondition() override;

  TConditions* Owner() const { return FOwner; }
  AnsiString Name() const;
  AnsiString Value() const;
  void SetValue(const AnsiString& text);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value);

 private:
  friend class TConditions;
  Integer Index() const;

  TConditions* FOwner;
  bool FEnabled = false;
  bool FDestroying = false;
  bool FEnabledFromStream = false;
  bool FValueFromStream = false;
};

// One value of the stored "Data" list: a text or a Boolean.
using TConditionsDataItem = std::variant<AnsiString, bool>;
using TConditionsData = std::vector<TConditionsDataItem>;

class TConditions : public TStringList {
  RUNTIME_CLASS(TConditions, TStringList)
 public:
  explicit TConditions(IConditionsStatement* statement);
  ~TConditions() override;

  // Adds "name=text" or changes the text of the existing condition, then
  // sets its enabled state (enabling clears the applied mark).
  TCondition* AddCondition(const AnsiString& name, const AnsiString& text, bool enabled);
  TCondition* FindCondition(const AnsiString& name) const;
  void RemoveCondition(const AnsiString& name);
  TCondition* Condition(Integer index) const;

  // Puts the enabled conditions into the statement's main WHERE clause,
  // starting from the text saved before the first Apply.
  void Apply();
  void CancelApply();
  void RestoreSQL();
  bool Applied() const { return FApplied; }
  // Set while Apply, CancelApply or RestoreSQL runs: the statement then
  // leaves the saved text alone when its SQL changes.
  bool Busy() const { return FBusyFlags != 0; }
  const AnsiString& SavedSQL() const { return FSavedSQL; }
  // The statement drops the saved text when a new SQL text is assigned.
  void ForgetSavedSQL() { FSavedSQL.clear(); }

  // "(" text ")" of every enabled, non-blank condition, joined by CR LF, CR
  // LF, " and ".
  AnsiString ConditionText() const;

  // One line per condition: name "#$#$" value "#$#$" 1 or 0.
  AnsiString ToText() const;
  void FromText(const AnsiString& text);

  // The stored form. "Data" is written against an optional inherited form
  // (ancestor) so that only differences are stored; "Strings" and "Enabled"
  // are the older forms, read only.
  bool HasStoredData(TPersistent* ancestor) const;
  void WriteData(TConditionsData& data, TPersistent* ancestor) const;
  void ReadData(const TConditionsData& data);
  void ReadStrings(TStrings* lines);
  void ReadEnabled(const AnsiString& flags);

  Integer Add(const AnsiString& s) override;
  // Accepts only a TCondition (whose enabled state is copied to the new
  // line's condition) or nil; -1 for any other object.
  Integer AddObject(const AnsiString& s, TObject* object) override;
  void Clear() override;
  void Delete(Integer index) override;

 protected:
  // "Data" read and written, "Strings" and "Enabled" read.
  void DefineProperties(TFiler* filer) override;
  void Put(Integer index, const AnsiString& s) override;
  // Every line gets a condition of its own.
  void InsertItem(Integer index, const AnsiString& s, TObject* object) override;

 private:
  friend class TCondition;
  enum : Byte { bfApplying = 1, bfCancelling = 2, bfRestoring = 4 };

  void RemoveLine(Integer index);

  IConditionsStatement* FStatement;
  bool FApplied = false;
  AnsiString FSavedSQL;
  Byte FBusyFlags = 0;
};
