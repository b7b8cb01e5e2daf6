/*
 * Writes the exported cells as a stream of typed values and reads such a stream back into fields.
 * The export side writes a prefix, then one coded value per cell and an end code. The import side
 * always holds one value read ahead in FValue: ReadPrefix loads the first, and ReadDataCell
 * assigns the held value and then loads the next. That is how StreamEnded is already known when a
 * record is finished. Numbers go out as raw memory bytes, so both sides must agree on their sizes.
 */
#include "grid/grid/DBGridXoImpExpVCLDBIF.h"

#include <cstring>

#include "platform/runtime/CodePages.h"

namespace {

const char Signature[] = "VCLDBIF";
constexpr Integer SignatureSize = 7;
// 7 signature bytes, 1 version byte and the 4-byte column count make 12; the count therefore
// starts at offset 8.
constexpr Integer PrefixSize = 12;

// Chooses the payload by field type. Dates and times travel as doubles. ftLargeint goes as text
// because the integer payload has only 4 bytes. A type that is not listed gives vcSkip, which
// leaves the target field alone.
TVCLDBIFValueCode CodeOfType(TFieldType type) {
  switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
      return vcInteger;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
    case ftFMTBcd:
      return vcDouble;
    case ftString:
    case ftBoolean:
    case ftMemo:
    case ftFixedChar:
    case ftLargeint:
    case ftOraClob:
    case ftGuid:
    case ftOraTimeStamp:
    case ftOraInterval:
      return vcString;
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftOraBlob:
      return vcBytes;
    case ftWideString:
    case ftFixedWideChar:
    case ftWideMemo:
      return vcWideString;
    default:
      return vcSkip;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Writing

void TDBGridXoExportAsVCLDBIF::WriteCode(TVCLDBIFValueCode code) {
  const Byte b = static_cast<Byte>(code);
  Stream->WriteBuffer(&b, 1);
}

// The size counts bytes, not characters, and goes between the code and the data. A two-character
// UTF-16 text is written with size 4.
void TDBGridXoExportAsVCLDBIF::WriteCounted(TVCLDBIFValueCode code, const void* data,
                                            Integer size) {
  WriteCode(code);
  Stream->WriteBuffer(&size, 4);
  Stream->WriteBuffer(data, size);
}

void TDBGridXoExportAsVCLDBIF::BeginOutput() {
  Stream->WriteBuffer(Signature, SignatureSize);
  const Byte version = 1;
  Stream->WriteBuffer(&version, 1);
  const Integer count = static_cast<Integer>(ExportColumns.size());
  Stream->WriteBuffer(&count, 4);
  for (const TColumnXo* column : ExportColumns) {
    // The second byte is the terminator of an empty column name: the reader takes one flag byte
    // and then characters up to a zero.
    const Byte flags[2] = {static_cast<Byte>(column->Visible() ? 1 : 0), 0};
    Stream->WriteBuffer(flags, 2);
  }
}

void TDBGridXoExportAsVCLDBIF::EndOutput() {
  WriteCode(vcEndOfData);
}

void TDBGridXoExportAsVCLDBIF::EmitDataCell(TColumnXo* column, TColCellParamsXo*) {
  TField* field = column->Field();
  if (!field) {
    WriteCode(vcSkip);
    return;
  }
  // A lookup field is sent as the comma text of its key values, which the importer splits over the
  // key fields again. This test comes before IsNull, so a lookup cell is never written as vcNull.
  if (field->Lookup()) {
    TStringList keys;
    for (const TField* key : field->DataSet()->GetFieldList(field->KeyFields()))
      keys.Add(key->AsString());
    const WideString text = AnsiToWide(keys.CommaText());
    WriteCounted(vcWideString, text.data(), static_cast<Integer>(text.size() * 2));
    return;
  }
  if (field->IsNull()) {
    WriteCode(vcNull);
    return;
  }
  switch (const TVCLDBIFValueCode code = CodeOfType(field->DataType())) {
    case vcInteger: {
      const Integer value = field->AsInteger();
      WriteCode(code);
      Stream->WriteBuffer(&value, 4);
      break;
    }
    case vcDouble: {
      const double value = field->AsFloat();
      WriteCode(code);
      Stream->WriteBuffer(&value, 8);
      break;
    }
    case vcString:
    case vcBytes: {
      const AnsiString value = field->AsString();
      WriteCounted(code, value.data(), static_cast<Integer>(value.size()));
      break;
    }
    case vcWideString: {
      const WideString value = field->AsWideString();
      WriteCounted(code, value.data(), static_cast<Integer>(value.size() * 2));
      break;
    }
    default:
      WriteCode(vcSkip);
      break;
  }
}

// ---------------------------------------------------------------------------
// Reading

void TDBGridXoImportAsVCLDBIF::FormatError() const {
  throw Exception("TDBGridXoImportAsVCLDBIF.ReadPrefix: "_a + "Неверный формат VCLDBIF"_a);
}

// A short read counts as a format error, so a truncated stream raises an exception instead of
// giving a partly filled value.
void TDBGridXoImportAsVCLDBIF::ReadExact(void* buffer, Integer count) {
  if (count < 0 || Stream->Read(buffer, count) != count)
    FormatError();
}

void TDBGridXoImportAsVCLDBIF::ImportFromStream(TStream* stream, bool wholeData) {
  SkipAllErrors = false;
  FNamedColumns = false;
  FColumns.clear();
  // The column list is emptied even when the import throws.
  TryFinally([&] { TDBGridXoImport::ImportFromStream(stream, wholeData); },
             [&] { FColumns.clear(); });
}

void TDBGridXoImportAsVCLDBIF::ReadPrefix() {
  char prefix[PrefixSize] = {};
  if (Stream->Read(prefix, PrefixSize) != PrefixSize ||
      std::memcmp(prefix, Signature, SignatureSize) != 0)
    FormatError();
  std::memcpy(&FColumnCount, prefix + 8, 4);
  if (FColumnCount < 0)
    FormatError();
  for (Integer i = 0; i < FColumnCount; ++i) {
    TNamedColumn column;
    ReadExact(&column.Flag, 1);
    for (;;) {
      char c = 0;
      ReadExact(&c, 1);
      if (c == 0)
        break;
      column.Name += c;
    }
    if (!column.Name.empty())
      FNamedColumns = true;
    FColumns.push_back(column);
  }
  // Loads the first value ahead, as ReadDataCell expects FValue to be filled before it is called.
  ReadValue();
  // A block without columns holds no values; whatever follows cannot be
  // placed and must not keep an insert loop going.
  if (FColumnCount == 0)
    StreamEnded = true;
}

void TDBGridXoImportAsVCLDBIF::ReadValue() {
  if (StreamEnded)
    return;
  Byte code = 0;
  ReadExact(&code, 1);
  // Starting from an empty variant makes vcSkip, the end code and unknown codes mean "assign
  // nothing". After the end FValue stays empty, so the remaining cells of a cut-off record keep
  // their contents. Null() is different: it is a value and gets assigned.
  FValue = Variant();
  switch (static_cast<TVCLDBIFValueCode>(code)) {
    case vcEndOfData:
      StreamEnded = true;
      break;
    case vcNull:
      FValue = Null();
      break;
    case vcInteger: {
      Integer value = 0;
      ReadExact(&value, 4);
      FValue = value;
      break;
    }
    case vcDouble: {
      double value = 0;
      ReadExact(&value, 8);
      FValue = value;
      break;
    }
    case vcString:
    case vcBytes: {
      Integer size = 0;
      ReadExact(&size, 4);
      // Checked before the buffer is allocated, so a damaged size cannot request more memory than
      // the stream has bytes left.
      if (size < 0 || size > Stream->Size() - Stream->Position())
        FormatError();
      AnsiString value(static_cast<std::size_t>(size), '\0');
      ReadExact(value.data(), size);
      FValue = value;
      break;
    }
    case vcWideString: {
      Integer size = 0;
      ReadExact(&size, 4);
      if (size < 0 || size > Stream->Size() - Stream->Position())
        FormatError();
      WideString value(static_cast<std::size_t>(size / 2), u'\0');
      ReadExact(value.data(), size / 2 * 2);
      // An odd size still has to be consumed in full, or the next code would be read from the
      // wrong place. Size 5 gives two characters from 4 bytes and drops one byte.
      if (size % 2 != 0) {
        char odd = 0;
        ReadExact(&odd, 1);
      }
      FValue = value;
      break;
    }
    case vcSkip:
    default:
      break;
  }
}

void TDBGridXoImportAsVCLDBIF::ReadRecord(const TColumnsXoList& columns) {
  // Loops over the stream's columns, not the grid's. Surplus stream values are read with a null
  // column and dropped; surplus grid columns are left untouched.
  for (Integer i = 0; i < FColumnCount; ++i)
    ReadDataCell(i < static_cast<Integer>(columns.size()) ? columns[i] : nullptr);
}

void TDBGridXoImportAsVCLDBIF::AssignField(TField* field, const Variant& value) {
  GuardAssignment([&] {
    if (PrepareFieldEdit(field))
      field->SetValue(value);
  });
}

void TDBGridXoImportAsVCLDBIF::ReadDataCell(TColumnXo* column) {
  if (!VarIsEmpty(FValue) && column && column->CanModify(false)) {
    TField* field = column->Field();
    if (field->Lookup()) {
      TStringList keys;
      keys.SetCommaText(VarToStr(FValue));
      const std::vector<TField*> keyFields = field->DataSet()->GetFieldList(field->KeyFields());
      for (std::size_t i = 0; i < keyFields.size(); ++i)
        AssignField(keyFields[i], Variant(keys.Strings(static_cast<Integer>(i))));
    } else {
      AssignField(field, FValue);
    }
  }
  // Runs even when nothing was assigned, since each cell must use up exactly one value to keep the
  // columns aligned.
  ReadValue();
}
