// The grid's own binary exchange format "VCLDBIF": a short header, then the
// exported cells as typed values (null, integer, double, 8-bit and UTF-16
// strings) record after record, with no titles and no footers, so that a
// copy from one grid pasted into another keeps numbers, dates, nulls and
// Unicode texts as values. Values go to the target columns by position.
#pragma once

#include "grid/grid/DBGridXoImpExp.h"

// Type codes of the values.
enum class TVCLDBIFValueCode : Byte {
  vcEndOfData = 0,
  vcSkip = 1,
  vcNull = 2,
  vcInteger = 3,
  vcDouble = 4,
  vcString = 5,
  vcBytes = 6,
  vcWideString = 7
};
using enum TVCLDBIFValueCode;

class TDBGridXoExportAsVCLDBIF : public TDBGridXoExport {
  RUNTIME_CLASS(TDBGridXoExportAsVCLDBIF, TDBGridXoExport)
 protected:
  void BeginOutput() override;
  void EndOutput() override;
  void EmitDataCell(TColumnXo* column, TColCellParamsXo* params) override;

 private:
  void WriteCode(TVCLDBIFValueCode code);
  void WriteCounted(TVCLDBIFValueCode code, const void* data, Integer size);
};

class TDBGridXoImportAsVCLDBIF : public TDBGridXoImport {
  RUNTIME_CLASS(TDBGridXoImportAsVCLDBIF, TDBGridXoImport)
 public:
  void ImportFromStream(TStream* stream, bool wholeData) override;

 protected:
  void ReadPrefix() override;
  void ReadRecord(const TColumnsXoList& columns) override;
  void ReadDataCell(TColumnXo* column) override;

 private:
  struct TNamedColumn {
    AnsiString Name;
    Byte Flag = 0;
  };
  void ReadValue();
  void ReadExact(void* buffer, Integer count);
  [[noreturn]] void FormatError() const;
  void AssignField(TField* field, const Variant& value);

  Integer FColumnCount = 0;
  std::vector<TNamedColumn> FColumns;
  bool FNamedColumns = false;
  Variant FValue;
};
