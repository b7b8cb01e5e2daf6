// Report datasets: the interface through which the engine walks records, a
// counted range, the event-driven user dataset, the base of database-backed
// datasets with field aliases, the empty connection base, and the
// process-wide list in which every dataset registers itself.
#pragma once

#include <functional>
#include <list>
#include <memory>

#include "platform/runtime/Classes.h"
#include "platform/runtime/TypInfo.h"
#include "platform/runtime/Variants.h"
#include "report/engine/ktxComponent.h"

enum class TktxRangeBegin { rbFirst, rbCurrent };
RUNTIME_ENUM_TYPE(TktxRangeBegin, rbFirst, rbCurrent)
using enum TktxRangeBegin;
enum class TktxRangeEnd { reLast, reCurrent, reCount };
RUNTIME_ENUM_TYPE(TktxRangeEnd, reLast, reCurrent, reCount)
using enum TktxRangeEnd;
enum class TktxFieldType { fftNumeric, fftString, fftBoolean };
using enum TktxFieldType;

// A type of its own: the edit buttons' click event has the same signature,
// and every event type carries type information of its own.
struct TktxCheckEOFEvent : std::function<void(TObject* sender, bool& eof)> {
  using function::function;
};
RUNTIME_METHOD_TYPE(TktxCheckEOFEvent)
using TktxGetValueEvent = std::function<void(const AnsiString& varName, Variant& value)>;
RUNTIME_METHOD_TYPE(TktxGetValueEvent)
using TktxNewGetValueEvent =
    std::function<void(TObject* sender, const AnsiString& varName, Variant& value)>;
RUNTIME_METHOD_TYPE(TktxNewGetValueEvent)

class TktxReport;

class TktxDataSet : public TktxDialogComponent {
  RUNTIME_CLASS(TktxDataSet, TktxDialogComponent)
 public:
  explicit TktxDataSet(TComponent* owner);
  ~TktxDataSet() override;

  // The report running over the dataset (set by the report's dataset list).
  TktxReport* ActiveReport = nullptr;

  Integer RecNo = 0;
  bool Enabled = true;
  TktxRangeBegin RangeBegin = rbFirst;
  TktxRangeEnd RangeEnd = reLast;
  Integer RangeEndCount = 0;
  TktxCheckEOFEvent OnCheckEOF;
  TNotifyEvent OnFirst, OnNext, OnPrior, OnOpen, OnClose;

  const AnsiString& UserName() const { return FUserName; }
  // A blank name is refused with "prInvProp"; others are kept untrimmed.
  virtual void SetUserName(const AnsiString& value);
  // Counts the changes of any dataset's user name, for lookups by name
  // that keep their answers.
  static Cardinal NameChanges();
  void SetName(const AnsiString& value) override;

  virtual WideString GetDisplayText(const AnsiString&) { return WideString(); }
  virtual Integer GetDisplayWidth(const AnsiString&) { return 10; }
  virtual TktxFieldType GetFieldType(const AnsiString&) { return fftNumeric; }
  virtual Variant GetValue(const AnsiString&) { return Null(); }
  virtual void Initialize() {}
  virtual void Finalize() {}
  virtual void Open();
  virtual void Close();
  virtual void First();
  virtual void Next();
  virtual void Prior();
  virtual bool Eof();
  virtual Integer FieldsCount() { return 0; }
  virtual bool IsBlobField(const AnsiString&) { return false; }
  virtual Integer RecordCount();
  // Copies a blob field into a text list, a stream or a picture.
  virtual void AssignBlobTo(const AnsiString&, TObject*) {}
  virtual void GetFieldList(TStrings* list) { list->Clear(); }
  bool HasField(const AnsiString& name);

 private:
  AnsiString FUserName;
  bool FEof = false;
  // The dataset's place in the process-wide list: a report's pages make
  // and free thousands of datasets, each freed one leaves at once.
  std::list<TktxDataSet*>::iterator FGlobalEntry;
};

class TktxUserDataSet : public TktxDataSet {
  RUNTIME_CLASS(TktxUserDataSet, TktxDataSet)
 public:
  explicit TktxUserDataSet(TComponent* owner);
  ~TktxUserDataSet() override;

  TStrings* Fields() const { return FFields.get(); }
  void SetFields(TStrings* value) { FFields->Assign(value); }
  TktxGetValueEvent OnGetValue;
  TktxNewGetValueEvent OnNewGetValue;

  void GetFieldList(TStrings* list) override;
  Integer FieldsCount() override { return FFields->Count(); }
  Variant GetValue(const AnsiString& varName) override;
  WideString GetDisplayText(const AnsiString& varName) override;

 private:
  std::unique_ptr<TStringList> FFields = std::make_unique<TStringList>();
};

class TktxCustomDBDataSet : public TktxDataSet {
  RUNTIME_CLASS(TktxCustomDBDataSet, TktxDataSet)
 public:
  explicit TktxCustomDBDataSet(TComponent* owner);
  ~TktxCustomDBDataSet() override;

  bool CloseDataSource = false;
  bool OpenDataSource = true;
  TStrings* FieldAliases() const { return FFieldAliases.get(); }
  void SetFieldAliases(TStrings* value) { FFieldAliases->Assign(value); }
  // The sorted field index that the database link fills.
  TStringList* FieldIndex() const { return FFieldIndex.get(); }

  // The field behind an alias (ignoring case); the alias itself when no
  // line names it.
  AnsiString ConvertAlias(const AnsiString& alias) const;
  Integer FieldsCount() override;

 private:
  std::unique_ptr<TStringList> FFieldIndex;
  std::unique_ptr<TStringList> FFieldAliases;
};

// The base of the connection components of a data page; descendants give
// the operations a body.
class TktxCustomDatabase : public TktxDialogComponent {
  RUNTIME_CLASS(TktxCustomDatabase, TktxDialogComponent)
 public:
  using TktxDialogComponent::TktxDialogComponent;
};

// The dataset of a view or data band, chosen by object or by user name; the
// holder hears of the dataset's destruction and calls Removed.
class TktxDataSetLink {
 public:
  explicit TktxDataSetLink(TktxComponent* holder) : FHolder(holder) {}
  TktxDataSet* DataSet() const { return FDataSet; }
  // Takes the dataset's user name as the name.
  void SetDataSet(TktxDataSet* value);
  // The dataset's user name when a dataset is set, else the stored name.
  AnsiString Name() const;
  // Stores the name and looks the dataset up by it (FindDataSet).
  void SetName(const AnsiString& value);
  void Removed(TComponent* component);

 private:
  void Link(TktxDataSet* value);
  TktxComponent* FHolder;
  TktxDataSet* FDataSet = nullptr;
  AnsiString FName;
};

// The first dataset of the process-wide list with this user name (case
// ignored), skipping those of another report when owner is a report; nil
// for an empty name, dataSet when owner is nil or nothing matches.
TktxDataSet* FindGlobalDataSet(TktxDataSet* dataSet, const AnsiString& name, TComponent* owner);
// The user names and objects of the enabled datasets of the process-wide
// list that have a user name.
void ListGlobalDataSets(TStrings* list);
