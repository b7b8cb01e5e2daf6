// Descriptor areas of a statement: the client library's XSQLDA with one
// TTRMXSQLVAR per column or parameter, and every conversion between the
// server's SQL types and the runtime's values.
#pragma once

#include <ibase.h>

#include <map>
#include <memory>
#include <vector>

#include "platform/runtime/DateTime.h"
#include "platform/runtime/Streams.h"
#include "platform/runtime/SysUtils.h"
#include "platform/runtime/Variants.h"

class TTRMBlobStream;
class TpTRMArray;
class TTRMQuery;
class TTRMDatabase;
class TTRMXSQLDA;

// The boolean that some servers describe as a 16-bit 0 or 1.
inline constexpr Integer SQL_BOOLEAN_SHORT = 590;

class TTRMXSQLVAR : public TObject {
  RUNTIME_CLASS(TTRMXSQLVAR, TObject)
 public:
  TTRMXSQLVAR(TTRMQuery* query, TTRMXSQLDA* area);
  ~TTRMXSQLVAR() override;

  Integer Index() const { return FPosition; }
  const AnsiString& Name() const { return FVarName; }
  bool Modified() const { return FChanged; }
  void SetModified(bool value) { FChanged = value; }

  // The type code without the nullable bit.
  Integer SQLType() const { return FRecord->sqltype & ~1; }
  Word SQLSubtype() const { return static_cast<Word>(FRecord->sqlsubtype); }
  Integer Scale() const { return FRecord->sqlscale; }
  void SetScale(Integer value);
  bool IsNullable();
  void SetIsNullable(bool value);
  bool IsNull() const;
  void SetIsNull(bool value);
  void Clear() { SetIsNull(true); }
  AnsiString SQLName() const;
  AnsiString RelationName() const;
  AnsiString CharSetName() const;
  XSQLVAR* Data() const { return FRecord; }
  bool IsArray() const { return SQLType() == SQL_ARRAY; }
  // The server's description of an ARRAY column (nullptr until the
  // statement built it).
  TpTRMArray* ArrayInfo() const { return FArrayInfo.get(); }
  // Raises client error 59 unless this is an ARRAY column with a description.
  void CheckArrayColumn() const;
  Integer ArraySliceSize() const;
  // Stores the variant array as a new array; the variable then holds its id.
  void SetArrayValues(const Variant& values);
  bool IsMacro() const { return FMacro; }

  Integer AsInteger() const;
  void SetAsInteger(Integer value);
  void SetAsSmallint(SmallInt value);
  Int64 AsInt64() const;
  void SetAsInt64(Int64 value);
  Currency AsCurrency() const;
  void SetAsCurrency(const Currency& value);
  double AsFloat() const { return AsDouble(); }
  void SetAsFloat(double value) { SetAsDouble(value); }
  double AsDouble() const;
  void SetAsDouble(double value);
  Extended AsExtended() const;
  void SetAsExtended(Extended value);
  void AsBCD(TBcd& bcd) const;
  TBcd AsBCD() const;
  void SetAsBCD(const TBcd& value);
  TTimeStamp AsTimeStamp() const;
  void SetAsTimeStamp(const TTimeStamp& value);
  // In the server's own units: days since 17.11.1858, 1/10000 s of the day.
  void SetAsServerTimeStamp(const ISC_TIMESTAMP& value);
  TDateTime AsDateTime() const;
  void SetAsDateTime(TDateTime value);
  void SetAsDate(TDateTime value);
  void SetAsTime(TDateTime value);
  AnsiString AsString() const;
  void SetAsString(const AnsiString& value);
  WideString AsWideString() const;
  void SetAsWideString(const WideString& value);
  Variant AsVariant() const;
  void SetAsVariant(const Variant& value);
  bool AsBoolean() const;
  void SetAsBoolean(bool value);
  TGUID AsGUID() const;
  void SetAsGUID(const TGUID& value);
  ISC_QUAD AsQuad() const;
  void SetAsQuad(const ISC_QUAD& value);
  // Copies a whole record with its data and indicator value.
  void SetAsXSQLVAR(const XSQLVAR& source);

  // The blob content is written at execution.
  void LoadFromStream(TStream* stream);
  void AssignValue(TTRMXSQLVAR* source);

  // The type, scale and subtype the server expects (see the server-type rules).
  Integer ServerType();
  Integer ServerScale();
  Integer ServerSubtype();
  // Blob content held for execution (nullptr when none).
  TMemoryStream* BlobData() const { return FBlobData.get(); }
  // The id of the blob written from the held content: it goes to this
  // occurrence of the name and to those others the server takes as blobs
  // and that hold no content of their own; a text occurrence keeps its text.
  void SetWrittenBlob(const ISC_QUAD& id);
  void FreeBlobData() { FBlobData.reset(); }

 private:
  friend class TTRMXSQLDA;
  friend class TTRMQuery;

  enum class TextInput { Ansi, Wide };

  template <typename F>
  void Propagate(F change);
  void AfterChange();
  void MarkSetBeforePrepare();
  void DoSetNull(bool value);
  void DoSetNullable(bool value);
  void DoSetScale(Integer value);
  void DoStore(Integer type, Integer length, const void* bytes);
  void DoCopyRecord(const XSQLVAR& source);
  void Store(Integer type, Integer length, const void* bytes);
  void ResizeData(Integer bytes);
  void FreeBuffers();

  bool IsResultVar() const;
  bool IsUserParam() const;
  TTRMXSQLVAR* StatementNamesake() const;
  TTRMDatabase* Database() const;
  AnsiString ServerName(const AnsiString& name) const;
  Integer Dialect() const;
  bool ColumnIsUnicode() const;
  const char* DataBytes() const;
  AnsiString RawText() const;
  // Puts the stream on the statement's connection and transaction and on
  // this variable's blob subtype.
  void AttachBlobStream(TTRMBlobStream& stream) const;
  // The stream reads this variable's blob as text, in the blob's character
  // set where the connection keeps blob character sets.
  void OpenBlobText(TTRMBlobStream& stream) const;
  // The held content, else the blob read as text; "(BLOB)" when it cannot be
  // read.
  AnsiString BlobText() const;
  double ScaledValue() const;
  Int64 IntegerValue() const;
  void SetText(const AnsiString& ansi, const WideString& wide, TextInput input, bool reapply);
  // The text in this occurrence of the name only.
  void SetOwnText(const AnsiString& ansi, const WideString& wide, TextInput input, bool reapply);
  void SetBlobBytes(const AnsiString& bytes, Integer subtype, Integer scale);

  Integer FPosition = 0;
  AnsiString FVarName;
  bool FChanged = false;
  TTRMQuery* FOwnerQuery;
  TTRMXSQLDA* FArea;
  XSQLVAR* FRecord = nullptr;
  bool FMacro = false;
  bool FQuotedMacro = false;
  AnsiString FMacroDefault;
  Variant FLastValue;
  Integer FDescribedType = 0;
  Integer FDescribedSubType = 0;
  SmallInt FDescribedLength = 0;
  SmallInt FDescribedScale = 0;
  bool FValueSet = false;
  bool FWhereParam = false;
  bool FNullRewritable = false;
  Integer FTextStart = 0;
  Integer FTextEnd = 0;
  bool FSetBeforePrepare = false;
  std::unique_ptr<TMemoryStream> FBlobData;
  WideString FWideText;
  // Size of the data buffer that sqldata points to.
  Integer FDataSize = 0;
  std::unique_ptr<TpTRMArray> FArrayInfo;
};

class TTRMXSQLDA : public TObject {
  RUNTIME_CLASS(TTRMXSQLDA, TObject)
 public:
  TTRMXSQLDA(TTRMQuery* query, bool isParams);
  ~TTRMXSQLDA() override;

  Integer Count() const { return FVarCount; }
  TTRMXSQLVAR* Vars(Integer index) const;
  TTRMXSQLVAR* ByName(const AnsiString& name) { return FindByName(name); }
  TTRMXSQLVAR* FindByName(const AnsiString& name);
  void Resize(Integer n);
  void AfterDescribe();
  void RegisterName(const AnsiString& name, Integer index, bool keepCase);
  void AssignValues(TTRMXSQLDA* source);
  void SetAllNull();
  void ClearModified();
  void ApplyPendingSettings();
  bool HasPending() const { return FHasPending; }
  // Texts held by parameters that the server takes as numbers get "." for
  // their decimal separator: a text set before the statement was prepared,
  // or while the parameter was out of the statement (a NULL comparison
  // rewritten to IS NULL), could not be converted when it was set.
  void ConvertNumericTexts();
  bool ForParams() const { return FForParams; }
  XSQLDA* RecordArea() const { return FRecordArea; }
  TTRMQuery* OwnerQuery() const { return FOwnerQuery; }

 private:
  friend class TTRMXSQLVAR;
  friend class TTRMQuery;

  std::vector<TTRMXSQLVAR*> SameNamed(const TTRMXSQLVAR* var) const;
  bool HasName(const AnsiString& name) const { return FNameIndex.count(name) > 0; }
  AnsiString UniqueName(const AnsiString& name) const;
  void ForgetName(const AnsiString& name, Integer index);

  std::multimap<AnsiString, Integer> FRepeatedNames;
  std::map<AnsiString, TTRMXSQLVAR*> FLookupCache;
  Integer FVarCount = 0;
  bool FHasPending = false;
  std::multimap<AnsiString, Integer> FNameIndex;
  TTRMQuery* FOwnerQuery;
  Integer FCapacity = 0;
  XSQLDA* FRecordArea = nullptr;
  std::vector<std::unique_ptr<TTRMXSQLVAR>> FVars;
  bool FForParams;
};
