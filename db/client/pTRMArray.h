// ARRAY columns: the server's description of one array column and the
// conversion between the client library's slice buffer (every element one
// after another, last dimension fastest) and a variant array with one
// element per array element.
#pragma once

#include <ibase.h>

#include <vector>

#include "db/client/IBClientLibrary.h"
#include "platform/data/DB.h"
#include "platform/runtime/Variants.h"

class TField;

class TpTRMArray : public TObject {
  RUNTIME_CLASS(TpTRMArray, TObject)
 public:
  // Looks the bounds up on the server; a failing lookup raises the database
  // error of the status vector.
  TpTRMArray(IIBClientLibrary* library, XSQLVAR* varRecord, isc_db_handle* dbHandle,
             isc_tr_handle* trHandle, const AnsiString& relationName, const AnsiString& columnName);

  TFieldType ElementType() const { return FElementType; }
  Integer ElementDecimals() const { return -FDescriptor.array_desc_scale; }
  Integer DimensionCount() const { return FDescriptor.array_desc_dimensions; }
  // Raises client error 60 for a dimension outside 0 to DimensionCount - 1.
  void DimensionBounds(Integer dim, Integer& lower, Integer& upper) const;
  // Bytes of one element in the slice.
  Integer ElementWidth() const;
  Integer SliceSize() const;
  const ISC_ARRAY_DESC& Descriptor() const { return FDescriptor; }
  // The element length the server gave for the column, in bytes of the
  // column's character set.
  Integer ColumnLength() const { return FColumnLength; }
  // Element texts hold at most `characters` characters of the column; with
  // utf8 they go to the server and come back in UTF-8, each in a slot of
  // slotLength bytes (the server converts them to and from the column's
  // character set). The encoding holds for the attachment given.
  void SetTextEncoding(Integer characters, bool utf8, Integer slotLength, const TObject* database,
                       Integer attachment);
  bool TextEncodingTakenFor(const TObject* database, Integer attachment) const {
    return database == FEncodingDatabase && attachment == FEncodingAttachment;
  }
  // The server reads the names of a slice's description in UTF-8.
  void SetServerNames(const AnsiString& relationUtf8, const AnsiString& columnUtf8);

  Variant ReadSlice(ISC_QUAD* idPlace, isc_db_handle* dbHandle, isc_tr_handle* trHandle);
  Variant GetFieldArrayValues(TField* field, isc_db_handle* dbHandle, isc_tr_handle* trHandle);
  // Values that are no variant array leave buffer unchanged; more dimensions
  // than the column raise client error 60. Elements beyond the column's are
  // cut off, as are texts longer than an element.
  void SliceFromVariant(const Variant& values, std::vector<char>& buffer);
  // Stores the slice as a new array; the library writes its id to idPlace.
  void WriteSlice(std::vector<char>& buffer, ISC_QUAD* idPlace, isc_db_handle* dbHandle,
                  isc_tr_handle* trHandle);
  void WriteArray(const Variant& values, ISC_QUAD* idPlace, isc_db_handle* dbHandle,
                  isc_tr_handle* trHandle);
  void SetFieldArrayValues(const Variant& values, TField* field, isc_db_handle* dbHandle,
                           isc_tr_handle* trHandle);

 private:
  // A zero-filled working buffer: the slice and one zero byte after it.
  std::vector<char> WorkingBuffer() const;
  std::vector<char> LoadFieldData(TField* field) const;
  void RaiseDimensionError(Integer dim) const;
  Variant ReadElement(const char* element) const;
  Variant ReadDateElement(const char* element) const;
  void WriteElement(const Variant& value, char* element) const;
  void WriteDateElement(const Variant& value, char* element) const;
  bool IsVarying() const { return FDescriptor.array_desc_dtype == blr_varying; }

  IIBClientLibrary* FLibrary;
  XSQLVAR* FVarRecord;
  TFieldType FElementType = ftUnknown;
  AnsiString FRelationName;
  AnsiString FColumnName;
  ISC_ARRAY_DESC FDescriptor{};
  bool FUtf8Texts = false;
  Integer FTextCharacters = 0;
  Integer FColumnLength = 0;
  const TObject* FEncodingDatabase = nullptr;
  Integer FEncodingAttachment = -1;
};
