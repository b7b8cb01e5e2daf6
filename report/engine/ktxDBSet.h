// The report dataset over a dataset of the program (directly or through a
// data source): navigation within a record range kept by bookmarks, the
// field list with aliases, typed values, display texts and widths, field
// types and blobs.
#pragma once

#include <unordered_map>

#include "platform/data/DataSet.h"
#include "report/engine/ktxDataSets.h"

class TDataSource;

class TktxDBDataset : public TktxCustomDBDataSet {
  RUNTIME_CLASS(TktxDBDataset, TktxCustomDBDataSet)
 public:
  explicit TktxDBDataset(TComponent* owner);
  ~TktxDBDataset() override;

  TDataSet* DataSet() const { return FDataSet; }
  // Also clears DataSource.
  void SetDataSet(TDataSet* value);
  TDataSource* DataSource() const { return FDataSource; }
  // Also clears DataSet.
  void SetDataSource(TDataSource* value);
  // BCD fields give Currency values instead of floating-point ones.
  bool BCDToCurrency = false;

  WideString GetDisplayText(const AnsiString& fieldName) override;
  Integer GetDisplayWidth(const AnsiString& fieldName) override;
  TktxFieldType GetFieldType(const AnsiString& fieldName) override;
  Variant GetValue(const AnsiString& fieldName) override;
  void Initialize() override;
  void Finalize() override;
  void Open() override;
  void Close() override;
  void First() override;
  void Next() override;
  void Prior() override;
  bool Eof() override;
  bool IsBlobField(const AnsiString& fieldName) override;
  Integer RecordCount() override;
  void AssignBlobTo(const AnsiString& fieldName, TObject* target) override;
  void GetFieldList(TStrings* list) override;

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  void ResolveDataSet();
  void EnsureOpen();
  void AfterOpenHandling(TDataSet* sender);
  void BeforeCloseHandling(TDataSet* sender);
  // Gives the dataset back the handlers this link replaced.
  void Unhook();
  void Unhook(TDataSetNotifyEvent& handler, TDataSetNotifyEvent TktxDBDataset::*saved);
  // How a field's value is read: a BCD field as a float (or currency),
  // large integers and time stamps as such, the rest as the field gives it.
  enum class TValueKind { Plain, Bcd, LargeInt, TimeStamp };
  // A field name as a report writes it, looked up in the field index once
  // an open: the index is rebuilt, and these dropped, when the dataset opens.
  struct TFoundField {
    bool Found = false;
    TField* Field = nullptr;
    TValueKind Kind = TValueKind::Plain;
  };
  const TFoundField& FindIndexed(const AnsiString& fieldName) const;
  TField* IndexedField(const AnsiString& fieldName, bool& found) const;
  // The report's line for a field that is not in the list.
  void ReportMissingField(const AnsiString& text);

  TDataSet* FDataSet = nullptr;
  TDataSource* FDataSource = nullptr;
  TDataSet* FDS = nullptr;
  TDataSetNotifyEvent FSavedAfterOpen;
  TDataSetNotifyEvent FSavedBeforeClose;
  bool FHooked = false;
  TBookmark FBookmark;
  bool FEndOfRange = false;
  bool FInitialized = false;
  mutable std::unordered_map<AnsiString, TFoundField> FFoundFields;
};
