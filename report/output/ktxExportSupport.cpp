#include "report/output/ktxExportSupport.h"

#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxReport.h"

AnsiString ExportReportFileName(TktxReport*) {
  return "";
}

AnsiString ExportReportName(TktxReport*) {
  return "";
}

AnsiString ExportTempDir(TktxReport*) {
  return SystemTempDir();
}

TPrinterOrientation ExportPageOrientation(TktxReportPage* page) {
  return page->PaperWidth > page->PaperHeight ? poLandscape : poPortrait;
}

bool ExportPageMirrorMargins(TktxReportPage*) {
  return false;
}

void HandleExportFailure(TktxReport*, const Exception&) {
  throw;
}

AnsiString ExportFilePath(const AnsiString& fileName, const AnsiString& defaultPath,
                          bool separatorOnlyWhenMissing) {
  if (!ExtractFilePath(fileName).empty() || defaultPath.empty())
    return fileName;
  const char last = defaultPath.back();
  if (separatorOnlyWhenMissing && (last == '\\' || last == '/'))
    return defaultPath + fileName;
  return defaultPath + "\\" + fileName;
}
