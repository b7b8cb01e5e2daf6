/*
 * Presents a buffered dataset through the statement-object interface, so that parameters can be
 * filled from a record as from a statement's row. Field calls go to the dataset's own fields,
 * parameter calls to its select statement, and Eof and MoveNext to the dataset's cursor, so field
 * values are those of the record it stands on.
 */
#include "db/dataset/DataSetSQLObject.h"

#include "db/dataset/TRMDataSet.h"

Integer TTRMDataSetSQLObject::ParamCount() {
  return FDataSet->SelectQuery()->ParamCount();
}

AnsiString TTRMDataSetSQLObject::ParamName(Integer index) {
  return FDataSet->SelectQuery()->ParamName(index);
}

Integer TTRMDataSetSQLObject::FieldCount() {
  return FDataSet->FieldCount();
}

// A miss leaves index as the caller passed it, so the result must be tested before index is used.
bool TTRMDataSetSQLObject::FieldExist(const AnsiString& name, Integer& index) {
  TField* field = FDataSet->CachedFindField(name);
  if (field)
    index = field->Index();
  return field != nullptr;
}

bool TTRMDataSetSQLObject::ParamExist(const AnsiString& name, Integer& index) {
  return FDataSet->SelectQuery()->ParamExist(name, index);
}

// Here old is honoured in every state, whereas FieldValueByIndex gives the current value during an
// insert.
Variant TTRMDataSetSQLObject::FieldValue(const AnsiString& name, bool old) {
  TField* field = FDataSet->CachedFieldByName(name);
  return old ? field->OldValue() : field->Value();
}

Variant TTRMDataSetSQLObject::FieldValueByIndex(Integer index, bool old) {
  TField* field = FDataSet->Fields()->Fields(index);
  return old && FDataSet->State() != dsInsert ? field->OldValue() : field->Value();
}

Variant TTRMDataSetSQLObject::ParamValue(const AnsiString& name) {
  return FDataSet->SelectQuery()->ParamValue(name);
}

Variant TTRMDataSetSQLObject::ParamValueByIndex(Integer index) {
  return FDataSet->SelectQuery()->ParamValueByIndex(index);
}

void TTRMDataSetSQLObject::SetParamValue(Integer index, const Variant& value) {
  FDataSet->SelectQuery()->SetParamValue(index, value);
}

AnsiString TTRMDataSetSQLObject::FieldName(Integer index) {
  return FDataSet->Fields()->Fields(index)->FieldName();
}

bool TTRMDataSetSQLObject::Eof() {
  return FDataSet->Eof();
}

void TTRMDataSetSQLObject::MoveNext() {
  FDataSet->Next();
}
