/*
 * Writes a grid's rows to a stream as text and reads such text back into the grid's dataset. Each
 * direction has a base class that picks records by the grid's selection and moves the dataset
 * through them, while derived classes settle how a title, cell or footer looks in the stream.
 * Except for a single cell, an export first sets up its columns and zeroed footer totals, then
 * adds each record to the totals as it emits it, and writes the footers last. The text import
 * reads one character ahead, so ReadPrefix must run before the first record. Both move the
 * dataset's own current record, with its controls disabled meanwhile.
 */
#include "grid/grid/DBGridXoImpExp.h"

#include <cmath>

#include "grid/editors/DabloVCL.h"
#include "grid/grid/DBGridXoCenter.h"
#include "grid/grid/DBGridXoSelection.h"
#include "platform/data/FieldTypes.h"
#include "platform/runtime/CodePages.h"
#include "platform/runtime/ErrorTexts.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"

AnsiChar CsvExportSeparator = ';';

void WriteAnsiToStream(TStream* stream, const AnsiString& text) {
  stream->WriteBuffer(text.data(), static_cast<LongInt>(text.size()));
}

void WriteWideToStream(TStream* stream, const WideString& text) {
  // WriteBuffer counts bytes and each UTF-16 unit takes two, so "AB" writes 4 bytes. Neither a
  // length nor a terminator is written.
  stream->WriteBuffer(text.data(), static_cast<LongInt>(text.size() * 2));
}

void WriteZeroByte(TStream* stream) {
  const Byte zero = 0;
  stream->WriteBuffer(&zero, 1);
}

void WriteZeroWideChar(TStream* stream) {
  const char16_t zero = 0;
  stream->WriteBuffer(&zero, 2);
}

namespace {

TDataSet* GridDataSetOf(const TCustomDBGridXo* grid) {
  return grid && grid->DataSource() ? grid->DataSource()->DataSet() : nullptr;
}

// The visible columns among Columns[first..last].
TColumnsXoList VisibleColumnsBetween(const TCustomDBGridXo* grid, Integer first, Integer last) {
  TColumnsXoList list;
  const TDBGridColumnsXo& columns = *grid->Columns();
  for (Integer i = std::max(first, 0); i <= last && i < columns.Count(); ++i)
    if (columns[i]->Visible())
      list.push_back(columns[i]);
  return list;
}

bool IsIntegerFieldType(TFieldType type) {
  return type == ftSmallint || type == ftInteger || type == ftWord || type == ftAutoInc;
}

bool IsNumericType(TFieldType type) {
  return IsIntegerFieldType(type) || type == ftFloat || type == ftCurrency || type == ftBCD ||
         type == ftFMTBcd || type == ftLargeint;
}

}  // namespace

// ---------------------------------------------------------------------------
// The export walk

TDBGridXoExport::TDBGridXoExport() : CellParams(std::make_unique<TColCellParamsXo>()) {}
TDBGridXoExport::~TDBGridXoExport() = default;

TDataSet* TDBGridXoExport::DataSet() const {
  return GridDataSetOf(Grid);
}

void TDBGridXoExport::WriteGridToFile(const AnsiString& fileName, bool wholeData) {
  // The file is created before the dataset is looked at, so an export that finds nothing to write
  // still leaves an empty file.
  TFileStream file(fileName, fmCreate);
  WriteGridToStream(&file, wholeData);
}

void TDBGridXoExport::WriteGridToStream(TStream* stream, bool wholeData) {
  Stream = stream;
  // wholeData overrides the selection. With no selection only the current cell is exported, and
  // that needs a record; the other kinds still write their titles and footers for an empty
  // dataset.
  const TDBGridXoSelectionType kind = wholeData ? gstAll : Grid->Selection()->SelectionType();
  TDataSet* dataSet = DataSet();
  if (!dataSet || !dataSet->Active() || (kind == gstNon && dataSet->IsEmpty()))
    return;  // nothing at all, not even the format's frame
  dataSet->DisableControls();
  // The inner step puts the view back while the controls are still disabled, so the grid does not
  // follow the moves; the outer one enables them even if the walk or the restore throws.
  TryFinally(
      [&] {
        Grid->SaveViewPosition();
        TryFinally([&] { WalkSelection(kind); }, [&] { Grid->RestoreViewPosition(); });
      },
      [&] { dataSet->EnableControls(); });
  EndOutput();
}

void TDBGridXoExport::WalkSelection(TDBGridXoSelectionType kind) {
  switch (kind) {
    case gstRecordBookmarks:
      WalkRecordBookmarks();
      break;
    case gstRectangle:
      WalkRectangle();
      break;
    case gstColumns:
      WalkToEnd(Grid->Selection()->Columns()->List());
      break;
    case gstAll:
      WalkToEnd(Grid->VisibleColumns());
      break;
    case gstNon:
      WalkCurrentCell();
      break;
  }
}

void TDBGridXoExport::StartRows(const TColumnsXoList& columns) {
  ExportColumns = columns;
  // One total per footer row and column, laid out row by row: with 3 columns, column 1 of footer
  // row 2 is at 2 * 3 + 1 = 7. It must be sized before the first AccumulateFooterValues, which
  // indexes it unchecked.
  FooterTotals.assign(static_cast<std::size_t>(Grid->FooterRowCount()) * columns.size(), 0);
  BeginOutput();
  if (Grid->Options().Contains(dgTitles))
    EmitTitleRow(ExportColumns);
}

void TDBGridXoExport::EmitFooterRows() {
  for (Integer r = 0; r < Grid->FooterRowCount(); ++r)
    EmitFooterRow(ExportColumns, r);
}

void TDBGridXoExport::WalkRecordBookmarks() {
  StartRows(Grid->VisibleColumns());
  TDataSet* dataSet = DataSet();
  const TBookmarkListXo* rows = Grid->SelectedRows();
  for (Integer i = 0; i < rows->Count(); ++i) {
    dataSet->GotoBookmark(rows->Items(i));
    AccumulateFooterValues();
    EmitDataRow(ExportColumns);
  }
  EmitFooterRows();
}

void TDBGridXoExport::WalkRectangle() {
  const TDBGridXoSelectionRect* rect = Grid->Selection()->Rect();
  StartRows(VisibleColumnsBetween(Grid, rect->LeftCol(), rect->RightCol()));
  TDataSet* dataSet = DataSet();
  const TBookmarkStr bottom = rect->BottomRow();
  dataSet->GotoBookmark(rect->TopRow());
  while (!dataSet->Eof()) {
    EmitDataRow(ExportColumns);
    AccumulateFooterValues();
    // Compared after the row is emitted, so the bottom row itself is included. If the bottom row
    // is never met, the end of the dataset stops the loop.
    if (DataSetCompareBookmarks(dataSet, dataSet->Bookmark(), bottom) == 0)
      break;
    dataSet->Next();
  }
  EmitFooterRows();
}

void TDBGridXoExport::WalkToEnd(const TColumnsXoList& columns) {
  StartRows(columns);
  TDataSet* dataSet = DataSet();
  dataSet->First();
  while (!dataSet->Eof()) {
    EmitDataRow(ExportColumns);
    AccumulateFooterValues();
    dataSet->Next();
  }
  EmitFooterRows();
}

// A single cell is written without titles or footers, so StartRows is not used and no totals are
// gathered. Without a current column the row is emitted with no cells.
void TDBGridXoExport::WalkCurrentCell() {
  ExportColumns.clear();
  const Integer current = Grid->CurrentColumnIndex();
  if (current >= 0)
    ExportColumns.push_back((*Grid->Columns())[current]);
  BeginOutput();
  EmitDataRow(ExportColumns);
}

// ---------------------------------------------------------------------------
// Footers

TField* TDBGridXoExport::FooterField(const TColumnFooterXo* footer, const TColumnXo* column) const {
  // A footer without a field name of its own totals the field of its column.
  const AnsiString& name = footer->FieldName().empty() ? column->FieldName() : footer->FieldName();
  TDataSet* dataSet = DataSet();
  return dataSet ? dataSet->FindField(name) : nullptr;
}

// Adds the current record to the totals, so each walk calls it exactly once per record. Totals are
// whole numbers of 1/10000: a sum adds 125000 for 12.5, and a count adds 10000 per record, null
// values included. Where the footer's field is not found, the total stays 0, for a count too.
void TDBGridXoExport::AccumulateFooterValues() {
  const std::size_t count = ExportColumns.size();
  for (Integer r = 0; r < Grid->FooterRowCount(); ++r) {
    for (std::size_t c = 0; c < count; ++c) {
      const TColumnFooterXo* footer = ExportColumns[c]->GetUsedFooter(r);
      const TField* field = FooterField(footer, ExportColumns[c]);
      if (!field)
        continue;
      Int64& total = FooterTotals[r * count + c];
      // In extended precision: a double cannot hold fifteen digits in
      // 1/10000 units, and the total would gain a fraction.
      if (footer->ValueType() == fvtSum && !field->IsNull())
        total = static_cast<Int64>(
            std::nearbyint(static_cast<Extended>(field->AsFloat()) * 10000.0L + total));
      else if (footer->ValueType() == fvtCount)
        total += 10000;
    }
  }
}

AnsiString TDBGridXoExport::FooterTotalText(Integer footerRow, Integer index) {
  const TColumnXo* column = ExportColumns[index];
  const TColumnFooterXo* footer = column->GetUsedFooter(footerRow);
  const Int64 raw = FooterTotals[footerRow * ExportColumns.size() + index];
  const Extended value = static_cast<Extended>(raw) / 10000.0L;
  // Answered before the field is looked up, as a count needs no field format: three records give
  // 30000, shown as 3.
  if (footer->ValueType() == fvtCount)
    return FloatToStr(value);
  const TField* field = FooterField(footer, column);
  if (!field)
    return AnsiString();
  const auto* numeric = dynamic_cast<const TNumericField*>(field);
  const AnsiString format = numeric ? numeric->DisplayFormat() : AnsiString();
  const TFieldType type = field->DataType();
  if (IsIntegerFieldType(type))
    return format.empty() ? IntToStr(static_cast<Int64>(std::nearbyint(value)))
                          : FormatFloat(format, value);
  if (const auto* floatField = dynamic_cast<const TFloatField*>(field)) {
    if (!format.empty())
      return FormatFloat(format, value);
    const bool money = floatField->Currency();
    return FloatToStrF(value, money ? ffCurrency : ffGeneral, floatField->Precision(),
                       money ? FormatSettings.CurrencyDecimals : 0);
  }
  if (type == ftBCD || type == ftFMTBcd) {
    // Currency also counts in 1/10000, so the raw total is taken over as it stands: 123400 becomes
    // 12.34 without passing through a floating-point value.
    const Currency amount = Currency::FromScaled(raw);
    if (!format.empty())
      return FormatCurr(format, amount);
    bool money = false;
    if (const auto* bcd = dynamic_cast<const TBCDField*>(field))
      money = bcd->Currency();
    else if (const auto* fmt = dynamic_cast<const TFMTBCDField*>(field))
      money = fmt->Currency();
    return CurrToStrF(amount, money ? ffCurrency : ffGeneral,
                      money ? FormatSettings.CurrencyDecimals : 0);
  }
  return AnsiString();
}

// ---------------------------------------------------------------------------
// Rows and cells

void TDBGridXoExport::EmitDataRow(const TColumnsXoList& columns) {
  for (TColumnXo* column : columns) {
    TFont font;
    font.Assign(column->Font());
    // One parameter object serves every cell, so each member set here has to be set anew, or a
    // change made by an event for one cell would show up in the next.
    TColCellParamsXo& params = *CellParams;
    params.Row = -1;
    params.Col = -1;
    params.State = TGridDrawState();
    params.Font = &font;
    params.Background = column->Color();
    params.Alignment = column->Alignment();
    params.ImageIndex = column->GetImageIndex();
    params.Text = column->GetDisplayText();
    params.CheckboxState = static_cast<TCheckBoxState>(column->GetCheckboxState());
    params.ReadOnly = false;
    // The grid's event runs before the column's GetColCellParams, so the column has the last word
    // on what EmitDataCell receives.
    if (Grid->OnGetCellParams)
      Grid->OnGetCellParams(Grid, column, &font, params.Background, TGridDrawState());
    column->GetColCellParams(false, &params);
    EmitDataCell(column, &params);
    // The font is local to this pass of the loop; the parameter object lives on and must not keep
    // a pointer to it.
    params.Font = nullptr;
  }
}

void TDBGridXoExport::EmitFooterRow(const TColumnsXoList& columns, Integer footerRow) {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    TColumnXo* column = columns[i];
    const TColumnFooterXo* footer = column->GetUsedFooter(footerRow);
    TFont font;
    font.Assign(footer->Font());
    TColor background = footer->Color();
    TAlignment alignment = footer->Alignment();
    // Sums and counts come from the totals gathered during the walk, so they cover just the
    // exported records; other kinds of footer take the text the grid itself shows. The event below
    // may still replace either.
    AnsiString text = footer->ValueType() == fvtSum || footer->ValueType() == fvtCount
                          ? FooterTotalText(footerRow, static_cast<Integer>(i))
                          : Grid->GetFooterValue(footerRow, column);
    if (Grid->OnGetFooterParams)
      Grid->OnGetFooterParams(Grid, column->Index(), footerRow, column, &font, background,
                              alignment, TGridDrawState(), text);
    EmitFooterCell(static_cast<Integer>(i), footerRow, text, alignment, background, &font, column);
  }
}

void ExportGridToStream(TDBGridXoExportFactory factory, TCustomDBGridXo* grid, TStream* stream,
                        bool wholeData) {
  std::unique_ptr<TDBGridXoExport> exporter = factory();
  exporter->Grid = grid;
  exporter->WriteGridToStream(stream, wholeData);
}

// ---------------------------------------------------------------------------
// Tab-separated text, UTF-16 text and CSV

void TDBGridXoExportAsText::WriteGridToStream(TStream* stream, bool wholeData) {
  // Reset here so that an exporter object used a second time does not begin its output with a line
  // break.
  NoLineYet = true;
  TDBGridXoExport::WriteGridToStream(stream, wholeData);
}

void TDBGridXoExportAsText::WriteText(const AnsiString& text) {
  WriteAnsiToStream(Stream, text);
}

// The break is written before each line but the first, whether title, data or footer, so the
// output does not end with one.
void TDBGridXoExportAsText::SeparateLine() {
  if (NoLineYet)
    NoLineYet = false;
  else
    WriteText("\r\n");
}

void TDBGridXoExportAsText::SeparateCell() {
  if (NoCellYet)
    NoCellYet = false;
  else
    WriteText("\t");
}

void TDBGridXoExportAsText::EmitTitleRow(const TColumnsXoList& columns) {
  SeparateLine();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    WriteText(columns[i]->Title()->Caption());
    if (i + 1 < columns.size())
      WriteText("\t");
  }
}

// The base method calls back into EmitDataCell for each column. NoCellYet must be set before that,
// or the first cell of the row would get a separator in front of it.
void TDBGridXoExportAsText::EmitDataRow(const TColumnsXoList& columns) {
  SeparateLine();
  NoCellYet = true;
  TDBGridXoExport::EmitDataRow(columns);
}

void TDBGridXoExportAsText::EmitFooterRow(const TColumnsXoList& columns, Integer footerRow) {
  SeparateLine();
  NoCellYet = true;
  TDBGridXoExport::EmitFooterRow(columns, footerRow);
}

AnsiString TDBGridXoExportAsText::DataCellText(TColumnXo* column,
                                               const TColCellParamsXo* params) const {
  const TField* field = column->Field();
  const TDBGridXoCenter* center = Grid->Center();
  // When the grid's center asks for it, numeric cells go out as their edit text; changes that
  // events made to params->Text are then not used.
  if (field && IsNumericType(field->DataType()) && center && center->NumericCellsAsEditText)
    return column->GetCellEditText();
  return params->Text;
}

void TDBGridXoExportAsText::EmitDataCell(TColumnXo* column, TColCellParamsXo* params) {
  SeparateCell();
  WriteText(DataCellText(column, params));
}

void TDBGridXoExportAsText::EmitFooterCell(Integer, Integer, const AnsiString& text, TAlignment,
                                           TColor, TFont*, TColumnXo*) {
  SeparateCell();
  WriteText(text);
}

// Separators and line breaks also go through WriteText, so this one override turns the whole
// output into UTF-16.
void TDBGridXoExportAsUnicodeText::WriteText(const AnsiString& text) {
  WriteWideToStream(Stream, AnsiToWide(text));
}

void TDBGridXoExportAsCSV::SeparateCell() {
  if (NoCellYet)
    NoCellYet = false;
  else
    WriteText(AnsiString(1, Separator));
}

void TDBGridXoExportAsCSV::EmitTitleRow(const TColumnsXoList& columns) {
  SeparateLine();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    // Quoting doubles the quotes inside a text: a"b is written as "a""b". A separator or line
    // break within a cell therefore stays part of it.
    WriteText(AnsiQuotedStr(columns[i]->Title()->Caption(), '"'));
    if (i + 1 < columns.size())
      WriteText(AnsiString(1, Separator));
  }
}

void TDBGridXoExportAsCSV::EmitDataCell(TColumnXo*, TColCellParamsXo* params) {
  SeparateCell();
  WriteText(AnsiQuotedStr(params->Text, '"'));
}

void TDBGridXoExportAsCSV::EmitFooterCell(Integer, Integer, const AnsiString& text, TAlignment,
                                          TColor, TFont*, TColumnXo*) {
  SeparateCell();
  WriteText(AnsiQuotedStr(text, '"'));
}

// ---------------------------------------------------------------------------
// The import walk

TDataSet* TDBGridXoImport::DataSet() const {
  return GridDataSetOf(Grid);
}

void TDBGridXoImport::ImportFromFile(const AnsiString& fileName, bool wholeData) {
  // The readers stop before a stream's last byte (the clipboard's
  // terminator); a file has none, so one is added to keep its last
  // character.
  TFileStream file(fileName, fmOpenRead);
  TMemoryStreamXo content;
  // A count of 0 copies the whole source from its beginning.
  content.CopyFrom(&file, 0);
  WriteAnsiToStream(&content, StreamTerminator());
  // Writing has left the position at the end; the readers start from wherever the stream stands.
  content.SetPosition(0);
  ImportFromStream(&content, wholeData);
}

void TDBGridXoImport::ImportFromStream(TStream* stream, bool wholeData) {
  Stream = stream;
  StreamEnded = false;
  TDataSet* dataSet = DataSet();
  if (!dataSet)
    return;  // a grid without data has nothing to write into
  if (wholeData) {
    Grid->Selection()->Clear();
    dataSet->First();
    if (!Grid->VisibleColumns().empty())
      Grid->SetCurrentColumnIndex(Grid->VisibleColumns().front()->Index());
  }
  // Taken before any record is moved or added. A dataset already inserting gets every pasted line
  // as a new record, and standing at the end decides that these are appended.
  bool appendMode = dataSet->Eof();
  bool insertMode = dataSet->State() == dsInsert;
  if (!insertMode)
    Grid->SaveViewPosition();
  dataSet->DisableControls();
  // Moving back posts the record pasted last; a write the server refuses
  // must not leave the controls disabled.
  auto restore = [&] {
    TryFinally(
        [&] {
          if (!insertMode)
            Grid->RestoreViewPosition();
        },
        [&] { dataSet->EnableControls(); });
  };
  TryFinally([&] { WalkSelection(insertMode, appendMode); }, restore);
  ReadSuffix();
}

void TDBGridXoImport::WalkSelection(bool& insertMode, bool& appendMode) {
  TDataSet* dataSet = DataSet();
  TDBGridXoSelection* selection = Grid->Selection();
  switch (selection->SelectionType()) {
    case gstRecordBookmarks: {
      ImportColumns = Grid->VisibleColumns();
      ReadPrefix();
      if (insertMode) {
        InsertLoop(appendMode);
        break;
      }
      // The selection sets how many records are visited, not the text. Once the text is used up,
      // the text reader's ReadRecord returns at once and the remaining records keep their values.
      const TBookmarkListXo* rows = selection->Rows();
      for (Integer i = 0; i < rows->Count(); ++i) {
        dataSet->GotoBookmark(rows->Items(i));
        ReadRecord(ImportColumns);
      }
      break;
    }
    case gstRectangle:
      ImportColumns =
          VisibleColumnsBetween(Grid, selection->Rect()->LeftCol(), selection->Rect()->RightCol());
      ReadPrefix();
      if (insertMode)
        InsertLoop(appendMode);
      else
        ReadRectangle();
      break;
    case gstColumns:
    case gstAll:
      ImportColumns = selection->SelectionType() == gstColumns ? selection->Columns()->List()
                                                               : Grid->VisibleColumns();
      ReadPrefix();
      if (insertMode) {
        InsertLoop(appendMode);
        break;
      }
      dataSet->First();
      while (!dataSet->Eof()) {
        ReadRecord(ImportColumns);
        dataSet->Next();
      }
      break;
    case gstNon:
      ReadFromCurrentCell(insertMode, appendMode);
      break;
  }
}

void TDBGridXoImport::ReadRectangle() {
  TDataSet* dataSet = DataSet();
  const TDBGridXoSelectionRect* rect = Grid->Selection()->Rect();
  const TBookmarkStr bottom = rect->BottomRow();
  dataSet->GotoBookmark(rect->TopRow());
  while (!dataSet->Eof()) {
    ReadRecord(ImportColumns);
    if (DataSetCompareBookmarks(dataSet, dataSet->Bookmark(), bottom) == 0)
      break;
    dataSet->Next();
  }
}

void TDBGridXoImport::ReadFromCurrentCell(bool& insertMode, bool& appendMode) {
  TDataSet* dataSet = DataSet();
  const Integer current = Grid->CurrentColumnIndex();
  ImportColumns = current >= 0 ? VisibleColumnsBetween(Grid, current, Grid->Columns()->Count() - 1)
                               : TColumnsXoList();
  ReadPrefix();
  if (insertMode) {
    InsertLoop(appendMode);
    return;
  }
  // Back where the paste began, and that place kept for the restore at the
  // end: a restore ends the saved position.
  Grid->RestoreViewPosition();
  Grid->SaveViewPosition();
  // Existing records are overwritten first and the rest is appended. Five lines pasted on the
  // third record from the end change three records and add two, if the grid allows appending.
  while (!dataSet->Eof() && !StreamEnded) {
    ReadRecord(ImportColumns);
    dataSet->Next();
  }
  if (!StreamEnded && Grid->AllowedOperations().Contains(alopAppendXo)) {
    insertMode = true;
    appendMode = true;
    InsertLoop(appendMode);
  }
}

void TDBGridXoImport::InsertLoop(bool appendMode) {
  TDataSet* dataSet = DataSet();
  while (!StreamEnded) {
    if (appendMode)
      dataSet->Append();
    else
      dataSet->Insert();
    ReadRecord(ImportColumns);
    dataSet->Post();
    if (!appendMode)
      dataSet->Next();
  }
}

void TDBGridXoImport::ReadRecord(const TColumnsXoList& columns) {
  for (TColumnXo* column : columns)
    ReadDataCell(column);
}

bool TDBGridXoImport::PrepareFieldEdit(TField* field) {
  TDataSet* dataSet = field->DataSet();
  if (!field->CanModify())
    return false;
  // Edit leaves a dataset that is already editing or inserting as it is, so one check serves both
  // overwritten and new records.
  dataSet->Edit();
  return dataSet->State() == dsEdit || dataSet->State() == dsInsert;
}

void TDBGridXoImport::GuardAssignment(const std::function<void()>& assign) {
  try {
    // An abort has to pass through unasked, so it is caught ahead of the general handler, which
    // would otherwise offer to ignore it.
    assign();
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& error) {
    if (SkipAllErrors)
      return;
    const Integer answer =
        MessageDlg("Ошибка при вставке значения:"_a + "\n" + ErrorTextForUser(error) + "\n\n" +
                       "Игнорировать ошибку?"_a,
                   mtError, {mbYes, mbNo, mbAll}, 0);
    // No ends the whole import by raising an abort, All also silences later errors, and Yes skips
    // just this value.
    if (answer == mrNo)
      Abort();
    if (answer == mrAll)
      SkipAllErrors = true;
  }
}

void ImportGridFromStream(TDBGridXoImportFactory factory, TCustomDBGridXo* grid, TStream* stream,
                          bool wholeData) {
  std::unique_ptr<TDBGridXoImport> importer = factory();
  importer->Grid = grid;
  importer->ImportFromStream(stream, wholeData);
}

// ---------------------------------------------------------------------------
// The text readers

void TDBGridXoImportAsText::ImportFromStream(TStream* stream, bool wholeData) {
  SkipAllErrors = false;
  TDBGridXoImport::ImportFromStream(stream, wholeData);
}

bool TDBGridXoImportAsText::ReadChar(char16_t& c) {
  const Integer size = CharSize();
  // Tested before reading, so the last byte is never delivered: from the four bytes of "abc" and a
  // terminator, three characters come out and the fourth call answers false.
  if (Stream->Position() == Stream->Size() - 1)
    return false;
  if (size == 1) {
    Byte b = 0;
    if (Stream->Read(&b, 1) != 1)
      return false;
    c = b;
    return true;
  }
  char16_t w = 0;
  if (Stream->Read(&w, 2) != 2)
    return false;
  c = w;
  return true;
}

// Reads one character and sorts it into text, end of cell, end of line or end of stream. A code of
// 0 ends the stream as well. The result is kept in ReaderState, since what a delimiter means
// depends on what came just before it.
TTextReaderStateXo TDBGridXoImportAsText::CheckState() {
  const TTextReaderStateXo previous = ReaderState;
  const Integer size = CharSize();
  char16_t c = 0;
  TTextReaderStateXo state = trsChar;
  Integer delimiterSize = 0;
  if (!ReadChar(c) || c == 0) {
    state = trsStreamEnd;
  } else if (c == u'\t') {
    state = trsCellEnd;
    delimiterSize = size;
  } else if (c == u'\r') {
    char16_t next = 0;
    // A carriage return counts only together with a line feed; alone it makes the text invalid and
    // ends the import with an exception.
    if (!ReadChar(next) || next != u'\n')
      throw Exception(AnsiString(ClassTitle()) + ".CheckState: " + "Неверный формат текста"_a);
    state = trsLineEnd;
    delimiterSize = 2 * size;
  }
  // In "a", tab, tab, "b" the second tab follows trsCellEnd. It is put back and reported as
  // trsChar; when it is read again the previous state is trsChar, so it now ends the empty cell. A
  // line end goes back by two characters: 2 bytes, or 4 in UTF-16.
  if ((state == trsCellEnd || state == trsLineEnd) &&
      (previous == trsCellEnd || previous == trsLineEnd)) {
    // An empty cell: a character with code 0, and the delimiter read again.
    c = 0;
    if (Stream->Position() >= delimiterSize)
      Stream->Seek(-delimiterSize, soFromCurrent);
    state = trsChar;
  }
  CurrentChar = c;
  if (state == trsStreamEnd)
    StreamEnded = true;
  ReaderState = state;
  return state;
}

void TDBGridXoImportAsText::ReadPrefix() {
  // Pretending that a line has just ended makes a delimiter at the very start count as an empty
  // first cell. The call then loads the first character, and for an empty text sets StreamEnded,
  // so nothing is inserted.
  ReaderState = trsLineEnd;
  CheckState();
}

TTextReaderStateXo TDBGridXoImportAsText::ReadCellText() {
  CellText.clear();
  // The first character of the cell may already have been read by the previous CheckState; it is
  // taken over here or it would be lost.
  if (ReaderState == trsChar)
    CellText += CurrentChar;
  for (;;) {
    const TTextReaderStateXo state = CheckState();
    if (state != trsChar)
      return state;
    CellText += CurrentChar;
  }
}

void TDBGridXoImportAsText::ReadRecord(const TColumnsXoList& columns) {
  if (ReaderState == trsStreamEnd)
    return;
  std::size_t position = 0;
  if (ReaderState == trsChar) {
    ReadCellText();
    if (position < columns.size())
      ReadDataCell(columns[position]);
    ++position;
  }
  while (ReaderState != trsLineEnd && ReaderState != trsStreamEnd) {
    // Cells beyond the last column are read and dropped so that the next record starts on its own
    // line. In a line with too few cells, the remaining columns are not touched.
    ReadCellText();
    if (position < columns.size())
      ReadDataCell(columns[position]);
    ++position;
  }
  // Looks at the first character of the next line. After a final line break this finds the end and
  // sets StreamEnded, which keeps InsertLoop from adding an empty record.
  CheckState();
}

AnsiString TDBGridXoImportAsText::CellAnsiText() const {
  if (CharSize() == 2)
    return WideToAnsi(CellText);
  AnsiString text;
  // With one-byte characters each unit holds exactly one byte of the stream, so the cast gives
  // that byte back without a conversion.
  for (const char16_t c : CellText)
    text += static_cast<AnsiChar>(c);
  return text;
}

// The cell's text has been taken from the stream already, so returning early skips the value
// without shifting the cells after it.
void TDBGridXoImportAsText::ReadDataCell(TColumnXo* column) {
  if (!column->CanModify(false))
    return;
  TField* field = column->Field();
  // A lookup field is written through its key fields; without them there is nowhere to store the
  // value.
  if (field->Lookup() && field->KeyFields().empty())
    return;
  if (!field->DataSet()->CanModify())
    return;
  GuardAssignment([&] {
    if (field->Lookup()) {
      TDataSet* dataSet = field->DataSet();
      dataSet->Edit();
      if (dataSet->State() != dsEdit && dataSet->State() != dsInsert)
        return;
      TDataSet* lookup = field->LookupDataSet();
      const Variant key = CharSize() == 2 ? Variant(CellText) : Variant(CellAnsiText());
      // The text is looked up among the displayed results, ignoring case and accepting a
      // beginning, so "mos" can find "Moscow". The keys of the found row are stored; with no match
      // the key fields keep their values.
      if (lookup->Locate(field->LookupResultField(), key, {loCaseInsensitive, loPartialKey}))
        dataSet->SetFieldValues(field->KeyFields(), lookup->FieldValues(field->LookupKeyFields()));
      return;
    }
    if (!PrepareFieldEdit(field))
      return;
    const AnsiString text = CellAnsiText();
    if (column->GetValueKind() == cvkKeyedPickList) {
      // The text is what the user sees, while the field stores the key at the same index: the
      // third pick-list entry stores the third key. A text not in the list clears the field.
      const Integer index = column->PickList()->IndexOf(text);
      if (index < 0)
        field->Clear();
      else
        field->SetAsString(column->KeyList()->Strings(index));
      return;
    }
    field->SetAsString(column->FilterAcceptedChars(text));
  });
}
