// The error log: a text file next to the program holding the whole log,
// rewritten for every added line.
#pragma once

#include <memory>

#include "platform/runtime/Classes.h"
#include "platform/runtime/Strings.h"

class Exception;

class TQZLog : public TComponent {
  RUNTIME_CLASS(TQZLog, TComponent)
 public:
  explicit TQZLog(TComponent* owner);
  ~TQZLog() override;

  // The file's name, relative to Folder.
  AnsiString FileName;
  // The folder of the file: the program folder unless set otherwise.
  AnsiString Folder;
  bool AddLog = true;
  TNotifyEvent OnBeforeAdd;
  TNotifyEvent OnAfterAdd;

  // Reads the file into the lines; when reading fails, saves instead.
  void Load();
  // Writes every line to the file, replacing it; a failure raises.
  void Save();
  void Add(const AnsiString& line);

  TStringList* Lines() const { return FLines.get(); }
  AnsiString FullFileName() const;

 private:
  std::unique_ptr<TStringList> FLines;
};

// Appends the seven lines of one entry for message: a blank line, a rule,
// the application's title with the time "(yyyy-mm-dd_hh-nn)", a rule,
// "Исключение: ", the message, a rule.
void AddLogEntry(TQZLog* log, const AnsiString& message);
