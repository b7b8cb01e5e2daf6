/*
 * Loads the ini file into the stored texts of TQZSettings, writes them back, and turns stored
 * paths into paths on disk. ReadSettings takes each section as a list of lines and puts a default
 * where a key is missing or empty. ProgramDir and ProgramId must be set before it runs, since the
 * file name comes from both and the default database path from ProgramId. The path fields keep
 * their backslashes and stay relative when written; only the getters convert them.
 */
#include "app/QZSettings.h"

#include <memory>

#include "app/QZFiles.h"
#include "platform/runtime/IniFiles.h"
#include "platform/runtime/Strings.h"
#include "platform/runtime/SysUtils.h"

namespace {

const char* const kDefaultServer = "127.0.0.1";
const char* const kDefaultPort = "3050";

// Stored texts use "\"; on disk the separator is "/".
AnsiString DiskPath(AnsiString path) {
  for (char& c : path)
    if (c == '\\')
      c = '/';
  return path;
}

// With the program in /opt/app, "\backup" gives /opt/app/backup, while "\\host\share" gives
// //host/share. An empty text stays empty.
AnsiString ResolveFolder(const TQZSettings& settings, const AnsiString& stored) {
  bool relative = !stored.empty() && stored[0] == '\\' && !(stored.size() > 1 && stored[1] == '\\');
  return relative ? settings.ProgramPath(stored) : DiskPath(stored);
}

// One section's "key=value" lines; values are looked up by key without
// regard to case, and an empty value counts as missing.
class TSectionValues {
 public:
  TSectionValues(TCustomIniFile& ini, const AnsiString& section) {
    ini.ReadSectionValues(section, FLines.get());
  }
  AnsiString Get(const AnsiString& key, const AnsiString& defaultValue = "") const {
    AnsiString value = FLines->Values(key);
    return value.empty() ? defaultValue : value;
  }

 private:
  std::unique_ptr<TStringList> FLines = std::make_unique<TStringList>();
};

// Integer conversion that stops at the first character not belonging to the
// number: leading blanks, a sign, digits.
Integer LeadingInteger(const AnsiString& text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ')
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+'))
    negative = text[i++] == '-';
  long long value = 0;
  // Digits are no longer taken once value reaches 1000000000, so the long long cannot overflow
  // however long the text is.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && value < 1000000000; ++i)
    value = value * 10 + (text[i] - '0');
  return static_cast<Integer>(negative ? -value : value);
}

}  // namespace

// "3051" and "3051x" come back unchanged; "0", "abc" and an empty text give "3050".
AnsiString NormalizePort(const AnsiString& port) {
  return LeadingInteger(port) == 0 ? AnsiString(kDefaultPort) : port;
}

AnsiString TQZSettings::IniFileName() const {
  return ProgramPath("\\" + ProgramId + ".ini");
}

AnsiString TQZSettings::ProgramPath(const AnsiString& relative) const {
  return DiskPath(ProgramDir + relative);
}

bool TQZSettings::ReadSettings() {
  AnsiString fileName = IniFileName();
  TIniFile ini(fileName);
  TSectionValues db(ini, "db");
  TSectionValues backup(ini, "backup");
  TSectionValues archive(ini, "archive");
  TSectionValues buffer(ini, "buffer");

  DbMode = db.Get("mode");
  // Only this exact spelling selects embedded mode; any other text is cleared and means a server.
  if (DbMode != "fbembed")
    DbMode.clear();

  TStringList server;
  server.SetDelimiter('/');
  server.SetDelimitedText(db.Get("server"));
  DbServer = server.Count() > 0 && !server.Strings(0).empty() ? server.Strings(0)
                                                              : AnsiString(kDefaultServer);
  // A server of "host/3051" supplies port 3051, but only as the default: a port key with a value
  // wins over it.
  DbPort = server.Count() > 1 ? server.Strings(1) : AnsiString();
  DbPort = NormalizePort(db.Get("port", DbPort));

  DbPath = db.Get("path", "\\data\\" + ProgramId + ".fdb");
  DbUser = db.Get("user", DefaultDbUser);
  DbPassword = db.Get("password", DefaultDbPassword);
  // Trimmed so that a blank role counts as none, and WriteSettings then does not write the key.
  DbRole = Trim(db.Get("role"));
  BackupDir = backup.Get("dir", "\\backup");
  BackupName = backup.Get("name", "yyyymmddhh");
  ArchiveDir = archive.Get("dir", "\\archive");
  ArchiveName = archive.Get("name", "yyyymmdd");
  BufferDir = buffer.Get("dir", "\\buffer");
  return FileExists(fileName);
}

void TQZSettings::WriteSettings() const {
  CreatePrivateFile(IniFileName());
  TIniFile ini(IniFileName());
  ini.WriteString("db", "mode", DbMode);
  ini.WriteString("db", "server", IsEmbedded() ? AnsiString() : DbServer);
  ini.WriteString("db", "port", IsEmbedded() ? AnsiString() : DbPort);
  ini.WriteString("db", "path", DbPath);
  // A difference in either one writes both keys.
  if (DbUser != DefaultDbUser || DbPassword != DefaultDbPassword) {
    ini.WriteString("db", "user", DbUser);
    ini.WriteString("db", "password", DbPassword);
  }
  if (!DbRole.empty())
    ini.WriteString("db", "role", DbRole);
  ini.WriteString("backup", "dir", BackupDir);
  ini.WriteString("backup", "name", BackupName);
  ini.WriteString("archive", "dir", ArchiveDir);
  ini.WriteString("archive", "name", ArchiveName);
  ini.WriteString("buffer", "dir", BufferDir);
}

// Unlike ResolveFolder, a double "\" also leads under the program folder here; "C:\base\x.fdb"
// just becomes C:/base/x.fdb.
AnsiString TQZSettings::DatabasePathOf(const AnsiString& stored) const {
  return !stored.empty() && stored[0] == '\\' ? ProgramPath(stored) : DiskPath(stored);
}

AnsiString TQZSettings::GetBackupDir() const {
  return ResolveFolder(*this, BackupDir);
}

AnsiString TQZSettings::GetArchiveDir() const {
  return ResolveFolder(*this, ArchiveDir);
}

AnsiString TQZSettings::GetBufferDir() const {
  return ResolveFolder(*this, BufferDir);
}
