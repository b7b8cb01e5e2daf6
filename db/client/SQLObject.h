// Uniform access to the named parameters and fields of a statement or a
// dataset.
#pragma once

#include "platform/runtime/Interfaces.h"
#include "platform/runtime/Variants.h"

class ISQLObject : public IInterface {
 public:
  virtual Integer ParamCount() = 0;
  virtual AnsiString ParamName(Integer index) = 0;
  virtual Integer FieldCount() = 0;
  virtual bool FieldExist(const AnsiString& name, Integer& index) = 0;
  virtual bool ParamExist(const AnsiString& name, Integer& index) = 0;
  virtual Variant FieldValue(const AnsiString& name, bool old) = 0;
  virtual Variant FieldValueByIndex(Integer index, bool old) = 0;
  virtual Variant ParamValue(const AnsiString& name) = 0;
  virtual Variant ParamValueByIndex(Integer index) = 0;
  virtual void SetParamValue(Integer index, const Variant& value) = 0;
  virtual AnsiString FieldName(Integer index) = 0;
  virtual bool Eof() = 0;
  // Moves to the next row (the statement fetches it).
  virtual void MoveNext() = 0;
};
