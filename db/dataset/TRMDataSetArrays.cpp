// The values of ARRAY fields: the record holds the array id, the elements
// travel as one slice through the select column's array description.
#include "db/client/TRMDatabase.h"
#include "db/client/TRMTransaction.h"
#include "db/client/TRMXSQLDA.h"
#include "db/client/pTRMArray.h"
#include "db/dataset/TRMDataSet.h"

Variant TTRMCustomDataSet::GetArrayValues(TField* arrayField) {
  if (!arrayField)
    return Variant(false);
  // A NULL field has no array on the server to read.
  if (arrayField->IsNull())
    return Null();
  TTRMXSQLVAR* column = SelectColumnOf(arrayField);
  if (!column)
    return Null();
  column->CheckArrayColumn();
  return column->ArrayInfo()->GetFieldArrayValues(arrayField, Database()->HandleAddress(),
                                                  Transaction()->HandleAddress());
}

void TTRMCustomDataSet::SetArrayValues(TField* arrayField, const Variant& values) {
  if (!arrayField || (State() != dsEdit && State() != dsInsert))
    return;
  if (VarIsEmpty(values) || VarIsNull(values)) {
    arrayField->Clear();
    return;
  }
  TTRMXSQLVAR* column = SelectColumnOf(arrayField);
  if (!column)
    return;
  column->CheckArrayColumn();
  if (Options().Contains(poStartTransaction))
    StartUpdateTransaction();
  CheckUpdateTransaction();
  column->ArrayInfo()->SetFieldArrayValues(values, arrayField, Database()->HandleAddress(),
                                           UpdateTransaction()->HandleAddress());
}
