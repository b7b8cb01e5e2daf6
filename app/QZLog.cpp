/*
 * Keeps log lines in memory and rewrites the file from them whenever one is added. An empty
 * FileName switches off reading and writing, while lines still gather in memory. AddLogEntry
 * builds an entry from separate Add calls, so the events and the save run for each of its lines.
 */
#include "app/QZLog.h"

#include "app/QZFiles.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/SysUtils.h"
#include "platform/runtime/TypInfo.h"
#include "platform/ui/Forms.h"

[[maybe_unused]] const bool kTQZLogProperties =
    RegisterProperties<TQZLog>(Property("FileName", &TQZLog::FileName, &TQZLog::FileName),
                               Property("AddLog", &TQZLog::AddLog, &TQZLog::AddLog).Default(true),
                               Property("OnBeforeAdd", &TQZLog::OnBeforeAdd, &TQZLog::OnBeforeAdd),
                               Property("OnAfterAdd", &TQZLog::OnAfterAdd, &TQZLog::OnAfterAdd));

TQZLog::TQZLog(TComponent* owner) : TComponent(owner), FLines(std::make_unique<TStringList>()) {
  Folder = ExcludeTrailingPathDelimiter(ExtractFilePath(Application->ExeName()));
  if (ComponentState().Contains(csDesigning)) {
    FileName = "QZLog.log";
    return;
  }
  // At run time the name is still empty here, so nothing is loaded: each run
  // starts with an empty log.
  if (AddLog)
    Load();
}

TQZLog::~TQZLog() = default;

AnsiString TQZLog::FullFileName() const {
  return IncludeTrailingPathDelimiter(Folder) + FileName;
}

void TQZLog::Load() {
  if (FileName.empty())
    return;
  try {
    FLines->LoadFromFile(FullFileName());
  } catch (const Exception&) {
    // An unreadable file, such as one that does not exist yet, is replaced with the lines held
    // now. An error from this save reaches the caller.
    Save();
  }
}

// The log may quote the ledger's data: it is its user's alone.
void TQZLog::Save() {
  if (FileName.empty())
    return;
  CreatePrivateFile(FullFileName());
  FLines->SaveToFile(FullFileName());
}

void TQZLog::Add(const AnsiString& line) {
  if (OnBeforeAdd)
    OnBeforeAdd(this);
  FLines->Add(line);
  // If saving raises, the line stays in memory and OnAfterAdd does not run.
  Save();
  if (OnAfterAdd)
    OnAfterAdd(this);
}

void AddLogEntry(TQZLog* log, const AnsiString& message) {
  const AnsiString rule(50, '=');
  log->Add("");
  log->Add(rule);
  log->Add(Application->Title() + " " + FormatDateTime("(yyyy-mm-dd_hh-nn)", Now()));
  log->Add(rule);
  log->Add("Исключение: "_a);
  log->Add(message);
  log->Add(rule);
}
