// What the document exports read of the report and the page they export,
// and how they report a failure: in one place, so that the filters stay
// independent of how the report keeps these values.
#pragma once

#include <memory>

#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Streams.h"
#include "platform/ui/Printers.h"
#include "report/engine/ktxUtils.h"

class TktxProgress;
class TktxReport;
class TktxReportPage;

// The template file the report was loaded from; empty when none.
AnsiString ExportReportFileName(TktxReport* report);
// The report's own name (its options), the title of exported documents.
AnsiString ExportReportName(TktxReport* report);
// The folder for the report's temporary files.
AnsiString ExportTempDir(TktxReport* report);
TPrinterOrientation ExportPageOrientation(TktxReportPage* page);
bool ExportPageMirrorMargins(TktxReportPage* page);
// A failure while a filter writes its file, called from the handler that
// caught it: shown in the error box, added to the report's error list or
// raised again, by the report's silent mode (raised again without report).
// The box and the list tell a file that could not be made or written in
// Russian, with its name.
void HandleExportFailure(TktxReport* report, const Exception& error);

// The file a filter writes its document into, made (emptied) at once. Left
// before Close, by a failed write (a full disk), it is removed: no document
// cut short stays behind for a reader to take for the whole.
class TktxExportFile {
 public:
  explicit TktxExportFile(const AnsiString& fileName);
  ~TktxExportFile();
  TktxExportFile(const TktxExportFile&) = delete;
  TktxExportFile& operator=(const TktxExportFile&) = delete;

  TStream* Stream() const { return FFile.get(); }
  // The document is whole: the file is closed and stays.
  void Close();

 private:
  AnsiString FFileName;
  std::unique_ptr<TFileStream> FFile;
};
// FileName, or, for a name without folder, DefaultPath and a separator in
// front of it when DefaultPath is set.
AnsiString ExportFilePath(const AnsiString& fileName, const AnsiString& defaultPath,
                          bool separatorOnlyWhenMissing);

// The date of a cell's text written "dd.mm.yyyy" (with blanks around it),
// the one notation of dates that the spreadsheet exports take for a date
// value; false for any other text.
bool ReadCellDate(const WideString& text, TDateTime& date);

// Starts an export's progress window again with a message, the Cancel
// button and a bar up to maxValue. A window the user has cancelled stays
// cancelled, so that the later steps of the export end at once. Nothing
// without a window.
void StartExportProgress(TktxProgress* progress, Integer maxValue, const AnsiString& message);
// Advances an export's progress window by one; true when the user has
// cancelled. False without a window.
bool ExportProgressCancelled(TktxProgress* progress);
