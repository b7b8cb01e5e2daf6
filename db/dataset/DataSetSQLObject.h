// The statement-object interface over a buffered dataset: its fields and
// the parameters of its select statement, read and moved through uniformly
// with those of a statement (parameter assignment between statements and
// datasets uses it).
#pragma once

#include "db/client/SQLObject.h"
#include "platform/runtime/System.h"

class TTRMCustomDataSet;

class TTRMDataSetSQLObject : public TObject, public ISQLObject {
  RUNTIME_CLASS(TTRMDataSetSQLObject, TObject)
 public:
  explicit TTRMDataSetSQLObject(TTRMCustomDataSet* dataSet) : FDataSet(dataSet) {}

  TTRMCustomDataSet* DataSet() const { return FDataSet; }

  Integer ParamCount() override;
  AnsiString ParamName(Integer index) override;
  Integer FieldCount() override;
  bool FieldExist(const AnsiString& name, Integer& index) override;
  bool ParamExist(const AnsiString& name, Integer& index) override;
  // A name without a field raises the dataset's field-not-found error.
  Variant FieldValue(const AnsiString& name, bool old) override;
  // The old value only when asked and the dataset is not inserting.
  Variant FieldValueByIndex(Integer index, bool old) override;
  Variant ParamValue(const AnsiString& name) override;
  Variant ParamValueByIndex(Integer index) override;
  void SetParamValue(Integer index, const Variant& value) override;
  AnsiString FieldName(Integer index) override;
  bool Eof() override;
  void MoveNext() override;

 private:
  TTRMCustomDataSet* FDataSet;
};
