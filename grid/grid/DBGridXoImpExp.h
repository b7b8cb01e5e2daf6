// The data grid's exchange formats: exporters that turn what a grid shows
// (titles, the selected records, footers) into bytes, and importers that
// write a stream of cells back into the records under the selection. One
// walk over the selection serves every format; a format only decides how a
// row and a cell are written or read. Here: the walks and the tab-separated
// 8-bit and UTF-16 texts and CSV.
#pragma once

#include <memory>
#include <vector>

#include "grid/grid/DBGridXo.h"
#include "platform/runtime/Streams.h"

// --- Stream routines ----------------------------------------------------------

void WriteAnsiToStream(TStream* stream, const AnsiString& text);
void WriteWideToStream(TStream* stream, const WideString& text);
void WriteZeroByte(TStream* stream);
void WriteZeroWideChar(TStream* stream);

// The separator CSV exports use between cells.
extern AnsiChar CsvExportSeparator;

// --- Export ---------------------------------------------------------------------

// One export of one grid: made, used once and freed by ExportGridToStream.
class TDBGridXoExport : public TObject {
  RUNTIME_CLASS(TDBGridXoExport, TObject)
 public:
  TDBGridXoExport();
  ~TDBGridXoExport() override;

  TCustomDBGridXo* Grid = nullptr;

  // WholeData exports everything, whatever the grid's selection.
  virtual void WriteGridToStream(TStream* stream, bool wholeData);
  void WriteGridToFile(const AnsiString& fileName, bool wholeData);

 protected:
  virtual void AccumulateFooterValues();
  virtual void BeginOutput() {}
  virtual void EndOutput() {}
  virtual void EmitTitleRow(const TColumnsXoList&) {}
  virtual void EmitDataRow(const TColumnsXoList& columns);
  virtual void EmitDataCell(TColumnXo*, TColCellParamsXo*) {}
  virtual void EmitFooterRow(const TColumnsXoList& columns, Integer footerRow);
  virtual void EmitFooterCell(Integer, Integer, const AnsiString&, TAlignment, TColor, TFont*,
                              TColumnXo*) {}

  // The total of footer row r at column position i, as text.
  AnsiString FooterTotalText(Integer footerRow, Integer index);
  // The field a column's footer totals, or nullptr.
  TField* FooterField(const TColumnFooterXo* footer, const TColumnXo* column) const;
  TDataSet* DataSet() const;

  TColumnsXoList ExportColumns;
  TStream* Stream = nullptr;
  // Row-major FooterRowCount x column count, in 1/10000 units.
  std::vector<Int64> FooterTotals;
  std::unique_ptr<TColCellParamsXo> CellParams;

 private:
  void WalkSelection(TDBGridXoSelectionType kind);
  void StartRows(const TColumnsXoList& columns);
  void EmitFooterRows();
  void WalkRecordBookmarks();
  void WalkRectangle();
  void WalkToEnd(const TColumnsXoList& columns);
  void WalkCurrentCell();
};

using TDBGridXoExportFactory = std::unique_ptr<TDBGridXoExport> (*)();
template <class T>
std::unique_ptr<TDBGridXoExport> MakeGridExporter() {
  return std::make_unique<T>();
}

// Makes an exporter, lets it write the grid to the stream and frees it.
void ExportGridToStream(TDBGridXoExportFactory factory, TCustomDBGridXo* grid, TStream* stream,
                        bool wholeData);

// Tab-separated 8-bit text: CR LF between lines, TAB between cells, no
// quoting.
class TDBGridXoExportAsText : public TDBGridXoExport {
  RUNTIME_CLASS(TDBGridXoExportAsText, TDBGridXoExport)
 public:
  void WriteGridToStream(TStream* stream, bool wholeData) override;

 protected:
  void EmitTitleRow(const TColumnsXoList& columns) override;
  void EmitDataRow(const TColumnsXoList& columns) override;
  void EmitDataCell(TColumnXo* column, TColCellParamsXo* params) override;
  void EmitFooterRow(const TColumnsXoList& columns, Integer footerRow) override;
  void EmitFooterCell(Integer dataCol, Integer footerRow, const AnsiString& text, TAlignment,
                      TColor, TFont*, TColumnXo*) override;
  virtual void SeparateLine();
  virtual void SeparateCell();
  // The text of a data cell: the edit text of numeric fields when the
  // grid centre asks for it, else the display text.
  AnsiString DataCellText(TColumnXo* column, const TColCellParamsXo* params) const;
  virtual void WriteText(const AnsiString& text);

  bool NoLineYet = true;
  bool NoCellYet = true;
};

// The same as UTF-16 little-endian, without a byte-order mark.
class TDBGridXoExportAsUnicodeText : public TDBGridXoExportAsText {
  RUNTIME_CLASS(TDBGridXoExportAsUnicodeText, TDBGridXoExportAsText)
 protected:
  void WriteText(const AnsiString& text) override;
};

// CSV: the separator between cells, every cell in double quotes.
class TDBGridXoExportAsCSV : public TDBGridXoExportAsText {
  RUNTIME_CLASS(TDBGridXoExportAsCSV, TDBGridXoExportAsText)
 public:
  AnsiChar Separator = CsvExportSeparator;

 protected:
  void SeparateCell() override;
  void EmitTitleRow(const TColumnsXoList& columns) override;
  void EmitDataCell(TColumnXo* column, TColCellParamsXo* params) override;
  void EmitFooterCell(Integer dataCol, Integer footerRow, const AnsiString& text, TAlignment,
                      TColor, TFont*, TColumnXo*) override;
};

// --- Import ---------------------------------------------------------------------

// One import into one grid: made, used once and freed by
// ImportGridFromStream.
class TDBGridXoImport : public TObject {
  RUNTIME_CLASS(TDBGridXoImport, TObject)
 public:
  TCustomDBGridXo* Grid = nullptr;

  // WholeData first clears the selection and starts at the first record
  // and the first visible column.
  virtual void ImportFromStream(TStream* stream, bool wholeData);
  void ImportFromFile(const AnsiString& fileName, bool wholeData);

 protected:
  virtual void ReadPrefix() {}
  virtual void ReadSuffix() {}
  virtual void ReadRecord(const TColumnsXoList& columns);
  virtual void ReadDataCell(TColumnXo*) {}
  // The bytes a file import adds behind the file's content so that the
  // reader's end rule loses none of it.
  virtual AnsiString StreamTerminator() const { return AnsiString(); }
  // Puts the field's dataset into edit mode when the field can be
  // modified; true when the dataset is then editing or inserting.
  static bool PrepareFieldEdit(TField* field);
  // Runs an assignment; its failure asks whether to go on ("All" stops
  // asking for the rest of this import, "No" aborts it silently).
  void GuardAssignment(const std::function<void()>& assign);
  TDataSet* DataSet() const;

  TColumnsXoList ImportColumns;
  TStream* Stream = nullptr;
  bool StreamEnded = false;
  bool SkipAllErrors = false;

 private:
  void WalkSelection(bool& insertMode, bool& appendMode);
  void ReadRectangle();
  void ReadFromCurrentCell(bool& insertMode, bool& appendMode);
  void InsertLoop(bool appendMode);
};

using TDBGridXoImportFactory = std::unique_ptr<TDBGridXoImport> (*)();
template <class T>
std::unique_ptr<TDBGridXoImport> MakeGridImporter() {
  return std::make_unique<T>();
}

void ImportGridFromStream(TDBGridXoImportFactory factory, TCustomDBGridXo* grid, TStream* stream,
                          bool wholeData);

// Reader states of the text importers.
enum class TTextReaderStateXo { trsChar, trsCellEnd, trsLineEnd, trsStreamEnd };
using enum TTextReaderStateXo;

// Tab-separated 8-bit text. The last byte of a stream is never read (the
// clipboard's text ends with a zero byte); a zero byte ends the text.
class TDBGridXoImportAsText : public TDBGridXoImport {
  RUNTIME_CLASS(TDBGridXoImportAsText, TDBGridXoImport)
 public:
  void ImportFromStream(TStream* stream, bool wholeData) override;

 protected:
  void ReadPrefix() override;
  void ReadRecord(const TColumnsXoList& columns) override;
  void ReadDataCell(TColumnXo* column) override;
  AnsiString StreamTerminator() const override { return AnsiString(CharSize(), '\0'); }

  // The size of one character in the stream.
  virtual Integer CharSize() const { return 1; }
  virtual const char* ClassTitle() const { return "TDBGridXoImportAsText"; }
  // Reads one character code; false at the end.
  bool ReadChar(char16_t& c);
  TTextReaderStateXo CheckState();
  TTextReaderStateXo ReadCellText();
  // The cell's text in the program's code page.
  virtual AnsiString CellAnsiText() const;

  char16_t CurrentChar = 0;
  TTextReaderStateXo ReaderState = trsLineEnd;
  WideString CellText;
};

// The same over UTF-16 little-endian characters.
class TDBGridXoImportAsUnicodeText : public TDBGridXoImportAsText {
  RUNTIME_CLASS(TDBGridXoImportAsUnicodeText, TDBGridXoImportAsText)
 protected:
  Integer CharSize() const override { return 2; }
  const char* ClassTitle() const override { return "TDBGridXoImportAsUnicodeText"; }
};
