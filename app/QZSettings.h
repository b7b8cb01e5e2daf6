// The machine-local settings of the program: how the ledger database is
// reached, where its file lies, and the folders of backups, archives and the
// import buffer. They live in "<program id>.ini" next to the program; the
// fields keep the stored texts and the resolvers turn them into paths.
#pragma once

#include "platform/runtime/System.h"

// The server's administrator and the password the program connects with
// unless the ini file names another user.
inline constexpr const char* DefaultDbUser = "SYSDBA";
inline constexpr const char* DefaultDbPassword = "plumbtide";

struct TQZSettings {
  // The folder of the running program, without a trailing separator.
  AnsiString ProgramDir;
  AnsiString ProgramId = "orvek";

  AnsiString DbMode;  // "fbembed", or empty for a server
  AnsiString DbServer;
  AnsiString DbPort;
  AnsiString DbPath;
  // The server's user the program connects as, and the password.
  AnsiString DbUser = DefaultDbUser;
  AnsiString DbPassword = DefaultDbPassword;
  // The role the login takes in the database and on the server (empty for
  // none): RDB$ADMIN gives a login other than the administrator's the
  // rights the program needs.
  AnsiString DbRole;
  AnsiString BackupDir;
  AnsiString BackupName;
  AnsiString ArchiveDir;
  AnsiString ArchiveName;
  AnsiString BufferDir;

  // ProgramDir + "\" + ProgramId + ".ini".
  AnsiString IniFileName() const;
  // Fills the fields from the ini file, applying every default; a missing
  // file leaves nothing but defaults. Returns whether the file exists.
  bool ReadSettings();
  // Writes the fields to the ini file (created when missing; keys of other
  // sections stay). In embedded mode the server and port keys are written
  // empty; the user and password are written only when they are not the
  // defaults, the role only when there is one. A failed write raises the
  // ini-file exception.
  void WriteSettings() const;

  bool IsEmbedded() const { return DbMode == "fbembed"; }
  // The server as a connection names it: "<server>/<port>".
  AnsiString ServerAddress() const { return DbServer + "/" + DbPort; }

  // A stored database path beginning with "\" (also "\\") lies under the
  // program folder.
  AnsiString GetDatabasePath() const { return DatabasePathOf(DbPath); }
  // The same rule for a path typed on the settings card, as a path on disk.
  AnsiString DatabasePathOf(const AnsiString& stored) const;
  // A stored folder beginning with a single "\" lies under the program
  // folder; a network path ("\\...") stays as it is.
  AnsiString GetBackupDir() const;
  AnsiString GetArchiveDir() const;
  AnsiString GetBufferDir() const;
  // ProgramDir + relative (a stored "\..." text), as a path on disk.
  AnsiString ProgramPath(const AnsiString& relative) const;
};

// The port of the settings: the text as written, or "3050" when it reads as
// the integer 0 (which includes a text that does not begin with a number).
AnsiString NormalizePort(const AnsiString& port);
