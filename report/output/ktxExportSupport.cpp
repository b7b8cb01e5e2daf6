/*
 * Helpers shared by export code: null-tolerant reads of report settings, failure reporting, an
 * output file that survives only if closed, date and path parsing, and progress polling. An export
 * file starts out provisional, and Close is what keeps it.
 */
#include "report/output/ktxExportSupport.h"

#include <QString>

#include "platform/runtime/DateTime.h"
#include "platform/runtime/ErrorTexts.h"
#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxProgress.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxReportOptions.h"

AnsiString ExportReportFileName(TktxReport* report) {
  return report ? report->FileName : AnsiString();
}

AnsiString ExportReportName(TktxReport* report) {
  return report ? report->ReportOptions()->Name : AnsiString();
}

AnsiString ExportTempDir(TktxReport* report) {
  return report ? report->EngineOptions()->TempDir : AnsiString();
}

// Unlike the report getters above, the page accessors need a non-null page.
TPrinterOrientation ExportPageOrientation(TktxReportPage* page) {
  return page->Orientation();
}

bool ExportPageMirrorMargins(TktxReportPage* page) {
  return page->MirrorMargins;
}

// Must be called from inside a catch handler: the bare throw re-raises the exception being
// handled, not the error argument, and ends the program if there is none.
void HandleExportFailure(TktxReport* report, const Exception& error) {
  if (!report)
    throw;
  const AnsiString text = ErrorTextForUser(error);
  switch (report->EngineOptions()->NewSilentMode) {
    case simMessageBoxes:
      ShowErrorBox(text);
      break;
    case simSilent:
      report->Errors->Add(text);
      break;
    case simReThrow:
      throw;
  }
}

TktxExportFile::TktxExportFile(const AnsiString& fileName)
    : FFileName(fileName), FFile(std::make_unique<TFileStream>(fileName, fmCreate)) {}

TktxExportFile::~TktxExportFile() {
  if (!FFile)
    return;
  // The stream is released first because Windows refuses to delete a file that is still open
  // without delete sharing.
  FFile.reset();
  DeleteFile(FFileName);
}

void TktxExportFile::Close() {
  FFile.reset();
}

// Accepts exactly dd.mm.yyyy after trimming: "05.11.2023" gives day 5, month 11, year 2023, while
// "5.11.2023" fails on length and "31.02.2023" in TryEncodeDate.
bool ReadCellDate(const WideString& text, TDateTime& date) {
  const QString trimmed = QString::fromStdU16String(text).trimmed();
  if (trimmed.size() != 10 || trimmed[2] != u'.' || trimmed[5] != u'.')
    return false;
  bool dayRead = false, monthRead = false, yearRead = false;
  const Word day = Word(trimmed.mid(0, 2).toUInt(&dayRead));
  const Word month = Word(trimmed.mid(3, 2).toUInt(&monthRead));
  const Word year = Word(trimmed.mid(6, 4).toUInt(&yearRead));
  return dayRead && monthRead && yearRead && TryEncodeDate(year, month, day, date);
}

AnsiString ExportFilePath(const AnsiString& fileName, const AnsiString& defaultPath,
                          bool separatorOnlyWhenMissing) {
  if (!ExtractFilePath(fileName).empty() || defaultPath.empty())
    return fileName;
  // back() is valid here because an empty defaultPath has already returned.
  const char last = defaultPath.back();
  if (separatorOnlyWhenMissing && (last == '\\' || last == '/'))
    return defaultPath + fileName;
  // The name is shown to the user and handed to other programs as it is:
  // it takes the system's separator.
  return defaultPath + PathDelim + fileName;
}

void StartExportProgress(TktxProgress* progress, Integer maxValue, const AnsiString& message) {
  if (progress && !progress->Terminated())
    progress->Execute(maxValue, message, true, true);
}

// Each call also ticks the progress, so call it once per step of work; without a progress object
// the export cannot be cancelled.
bool ExportProgressCancelled(TktxProgress* progress) {
  if (!progress)
    return false;
  progress->Tick();
  return progress->Terminated();
}
