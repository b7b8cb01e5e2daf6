/*
 * Moves a grid's selection to and from the clipboard and deletes it. Copying runs one exporter
 * after another over a single memory stream and puts each result on the clipboard under its own
 * format; pasting picks the first format it knows, in a fixed order, and hands the bytes to the
 * matching importer. Deleting works on the dataset itself, moving its cursor through the selection
 * while the controls are disabled. Copy and paste hold the clipboard open while the stream
 * routines open it again, so the Open and Close calls nest.
 */
#include "grid/grid/DBGridXoClipboard.h"

#include "grid/editors/DabloVCL.h"
#include "grid/grid/DBGridXoImpExp.h"
#include "grid/grid/DBGridXoImpExpRTF.h"
#include "grid/grid/DBGridXoImpExpVCLDBIF.h"
#include "grid/grid/DBGridXoSelection.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"

#include <string>

namespace {

// The text of the programs of this system ends its lines in a line feed
// alone; the grid's text reader splits lines at carriage return and line
// feed, as the clipboard's text formats give them.
template <typename Char>
std::basic_string<Char> WithCrLfLineEnds(const std::basic_string<Char>& text) {
  std::basic_string<Char> result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A line feed that already follows a carriage return is left alone, so "a\nb\r\n" becomes
    // "a\r\nb\r\n" and text with complete line ends passes through unchanged.
    if (text[i] == Char('\n') && (i == 0 || text[i - 1] != Char('\r')))
      result += Char('\r');
    result += text[i];
  }
  return result;
}

struct TGridClipboardFormats {
  TClipboardFormat VCLDBIF = RegisterClipboardFormat("VCLDBIF");
  TClipboardFormat Csv = RegisterClipboardFormat("Csv");
  TClipboardFormat Rtf = RegisterClipboardFormat("Rich Text Format");
};

// Registered together, in this order, on first use.
const TGridClipboardFormats& Formats() {
  static const TGridClipboardFormats formats;
  return formats;
}

TDataSet* DataSetOf(const TCustomDBGridXo* grid) {
  return grid->DataSource() ? grid->DataSource()->DataSet() : nullptr;
}

struct TCopyFormat {
  TDBGridXoExportFactory Factory;
  // Zero bytes to write after the exported data: one for the 8-bit formats, two for a 16-bit zero,
  // none for VCLDBIF.
  Integer TerminatorSize;
  TClipboardFormat Format;
};

// Clears one field of the current record when it can be modified.
void ClearField(TField* field) {
  if (!field->CanModify())
    return;
  TDataSet* dataSet = field->DataSet();
  dataSet->Edit();
  // The field is cleared only once the dataset is in an editing state, which includes a record
  // still being inserted.
  if (dataSet->State() == dsEdit || dataSet->State() == dsInsert)
    field->Clear();
}

void ClearCells(const TColumnsXoList& columns) {
  for (TColumnXo* column : columns) {
    // Passing false asks without starting an edit. For a column in a grid a true answer also means
    // that it has a field, so the field needs no null test below.
    if (!column->CanModify(false))
      continue;
    TField* field = column->Field();
    // A lookup cell shows a value found through its key fields, so emptying the cell means
    // clearing those keys.
    if (field->Lookup()) {
      for (TField* key : field->DataSet()->GetFieldList(field->KeyFields()))
        ClearField(key);
    } else {
      ClearField(field);
    }
  }
}

// An empty question makes GridDeleteSelection go ahead without asking; that is the case for whole
// columns and for gstAll.
AnsiString DeleteQuestion(TCustomDBGridXo* grid, TDBGridXoSelectionType kind) {
  switch (kind) {
    case gstRecordBookmarks:
      return grid->SelectedRows()->Count() < 2 ? AnsiString("Delete record?")
                                               : AnsiString("Delete all selected records?");
    case gstRectangle:
      return "Очистить выделенные ячейки?"_a;
    default:
      return AnsiString();
  }
}

void DeleteByKind(TCustomDBGridXo* grid, TDataSet* dataSet, TDBGridXoSelectionType kind) {
  TDBGridXoSelection* selection = grid->Selection();
  switch (kind) {
    case gstRecordBookmarks: {
      const TBookmarkListXo* rows = selection->Rows();
      // Going from the last bookmark to the first keeps the remaining indexes valid even if the
      // list shrinks as records go.
      for (Integer i = rows->Count() - 1; i >= 0; --i) {
        dataSet->GotoBookmark(rows->Items(i));
        dataSet->Delete();
      }
      selection->Clear();
      break;
    }
    case gstRectangle: {
      const TDBGridXoSelectionRect* rect = selection->Rect();
      TColumnsXoList columns;
      // The rectangle is clipped to the existing columns, and hidden columns inside it are
      // skipped, so their values stay.
      for (Integer i = std::max(rect->LeftCol(), 0);
           i <= rect->RightCol() && i < grid->Columns()->Count(); ++i)
        if ((*grid->Columns())[i]->Visible())
          columns.push_back((*grid->Columns())[i]);
      const TBookmarkStr bottom = rect->BottomRow();
      dataSet->GotoBookmark(rect->TopRow());
      while (!dataSet->Eof()) {
        // Each record is cleared before it is compared with the bottom bookmark, so the bottom row
        // is included; the Eof test ends the walk if that row is not met.
        ClearCells(columns);
        if (DataSetCompareBookmarks(dataSet, dataSet->Bookmark(), bottom) == 0)
          break;
        dataSet->Next();
      }
      grid->RestoreViewPosition();
      break;
    }
    case gstColumns:
      dataSet->First();
      while (!dataSet->Eof()) {
        ClearCells(selection->Columns()->List());
        dataSet->Next();
      }
      grid->RestoreViewPosition();
      break;
    case gstAll:
      dataSet->First();
      // There is no Next here: the loop relies on Delete leaving the cursor on a remaining record.
      while (!dataSet->IsEmpty())
        dataSet->Delete();
      break;
    case gstNon:
      break;
  }
}

}  // namespace

TClipboardFormat ClipboardFormatVCLDBIF() {
  return Formats().VCLDBIF;
}
TClipboardFormat ClipboardFormatCsv() {
  return Formats().Csv;
}
TClipboardFormat ClipboardFormatRtf() {
  return Formats().Rtf;
}

void PutStreamToClipboard(TClipboardFormat format, TMemoryStream* stream) {
  TClipboard* clipboard = Clipboard();
  clipboard->Open();
  TryFinally(
      [&] { clipboard->SetBuffer(format, stream->Memory(), static_cast<Integer>(stream->Size())); },
      [&] { clipboard->Close(); });
}

void GetClipboardToStream(TClipboardFormat format, TStream* stream) {
  TClipboard* clipboard = Clipboard();
  clipboard->Open();
  TryFinally(
      [&] {
        std::string bytes = clipboard->GetBuffer(format);
        if (format == CF_TEXT) {
          bytes = WithCrLfLineEnds(bytes);
          bytes.push_back('\0');
        } else if (format == CF_UNICODETEXT) {
          // The byte count is halved to get 16-bit units: 10 bytes give 5 units, and without bare
          // line feeds 12 bytes are written, the zero included.
          const std::u16string text = WithCrLfLineEnds(
              std::u16string(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2));
          bytes.assign(reinterpret_cast<const char*>(text.data()), text.size() * 2);
          bytes.append(2, '\0');
        }
        stream->WriteBuffer(bytes.data(), static_cast<LongInt>(bytes.size()));
      },
      [&] { clipboard->Close(); });
}

void GridCopyToClipboard(TCustomDBGridXo* grid, bool wholeData) {
  const TCopyFormat formats[] = {
      {&MakeGridExporter<TDBGridXoExportAsText>, 1, CF_TEXT},
      {&MakeGridExporter<TDBGridXoExportAsUnicodeText>, 2, CF_UNICODETEXT},
      {&MakeGridExporter<TDBGridXoExportAsCSV>, 1, ClipboardFormatCsv()},
      {&MakeGridExporter<TDBGridXoExportAsRTF>, 1, ClipboardFormatRtf()},
      {&MakeGridExporter<TDBGridXoExportAsVCLDBIF>, 0, ClipboardFormatVCLDBIF()},
  };
  TDataSet* dataSet = DataSetOf(grid);
  TClipboard* clipboard = Clipboard();
  // The clipboard stays open round the whole loop, so all five formats are put on it within one
  // opening.
  clipboard->Open();
  if (dataSet)
    dataSet->DisableControls();
  TryFinally(
      [&] {
        TMemoryStreamXo stream;
        for (const TCopyFormat& format : formats) {
          ExportGridToStream(format.Factory, grid, &stream, wholeData);
          for (Integer i = 0; i < format.TerminatorSize; ++i)
            WriteZeroByte(&stream);
          PutStreamToClipboard(format.Format, &stream);
          // The stream is shared by the exporters and must be emptied, or the next format would
          // begin with the previous one's bytes.
          stream.Clear();
        }
      },
      [&] {
        clipboard->Close();
        if (dataSet)
          dataSet->EnableControls();
      });
}

void GridCutToClipboard(TCustomDBGridXo* grid, bool wholeData) {
  // The copy is complete before the delete asks its question, so refusing the deletion still
  // leaves the data on the clipboard.
  GridCopyToClipboard(grid, wholeData);
  GridDeleteSelection(grid, wholeData);
}

void GridPasteFromClipboard(TCustomDBGridXo* grid, bool wholeData) {
  TClipboard* clipboard = Clipboard();
  clipboard->Open();
  TryFinally(
      [&] {
        TMemoryStream stream;
        TDBGridXoImportFactory factory = nullptr;
        TClipboardFormat format = 0;
        // VCLDBIF comes first, then Unicode text, then 8-bit text. CSV and RTF are only written,
        // not read back; with none of the three present, nothing is imported.
        if (clipboard->HasFormat(ClipboardFormatVCLDBIF())) {
          factory = &MakeGridImporter<TDBGridXoImportAsVCLDBIF>;
          format = ClipboardFormatVCLDBIF();
        } else if (clipboard->HasFormat(CF_UNICODETEXT)) {
          factory = &MakeGridImporter<TDBGridXoImportAsUnicodeText>;
          format = CF_UNICODETEXT;
        } else if (clipboard->HasFormat(CF_TEXT)) {
          factory = &MakeGridImporter<TDBGridXoImportAsText>;
          format = CF_TEXT;
        }
        if (!factory)
          return;
        GetClipboardToStream(format, &stream);
        // Writing left the position at the end, and the importer has to read from the start.
        stream.SetPosition(0);
        ImportGridFromStream(factory, grid, &stream, wholeData);
      },
      [&] { clipboard->Close(); });
}

void GridDeleteSelection(TCustomDBGridXo* grid, bool all) {
  const TDBGridXoSelectionType kind = all ? gstAll : grid->Selection()->SelectionType();
  TDataSet* dataSet = DataSetOf(grid);
  if (kind == gstNon || !dataSet)
    return;
  const AnsiString question = DeleteQuestion(grid, kind);
  if (!question.empty() && grid->Options().Contains(dgConfirmDelete) &&
      MessageDlg(question, mtConfirmation, mbOKCancel, 0) != mrOk)
    return;
  // Saved before the cursor moves, because DeleteByKind returns to this position after clearing a
  // rectangle or columns.
  grid->SaveViewPosition();
  dataSet->DisableControls();
  TryFinally([&] { DeleteByKind(grid, dataSet, kind); }, [&] { dataSet->EnableControls(); });
}
