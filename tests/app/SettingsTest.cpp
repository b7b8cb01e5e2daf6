// The ini file next to the program: every key, default and fallback, the
// path rules, and writing the settings back.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "app/QZSettings.h"
#include "platform/runtime/SysUtils.h"
#include "tests/app/AppFixture.h"

namespace {

TQZSettings SettingsIn(const TempProgramFolder& folder) {
  TQZSettings settings;
  settings.ProgramDir = folder.Path();
  return settings;
}

}  // namespace

TEST(SettingsTest, KeysDefaultsAndFallbacks) {
  struct TCase {
    const char* Ini;
    const char* Mode;
    const char* Server;
    const char* Port;
    const char* Path;
  };
  const TCase cases[] = {
      // Nothing set: a server on this machine at the default port.
      {"", "", "127.0.0.1", "3050", "\\data\\orvek.fdb"},
      {"[db]\nmode=fbembed\npath=\\db\\x.fdb\n", "fbembed", "127.0.0.1", "3050", "\\db\\x.fdb"},
      // The mode must be written exactly.
      {"[DB]\nMODE=FBEMBED\n", "", "127.0.0.1", "3050", "\\data\\orvek.fdb"},
      // "server" carries host and port; "port" wins over it.
      {"[db]\nserver=10.0.0.5/3051\n", "", "10.0.0.5", "3051", "\\data\\orvek.fdb"},
      {"[db]\nserver=10.0.0.5/3051\nport=3052\n", "", "10.0.0.5", "3052", "\\data\\orvek.fdb"},
      {"[db]\nserver=/3051\n", "", "127.0.0.1", "3051", "\\data\\orvek.fdb"},
      // A blank separates items too; quotes keep one whole.
      {"[db]\nserver=host 3053\n", "", "host", "3053", "\\data\\orvek.fdb"},
      // A port that does not read as a number, or reads as 0, is the default.
      {"[db]\nport=abc\n", "", "127.0.0.1", "3050", "\\data\\orvek.fdb"},
      {"[db]\nport=0\n", "", "127.0.0.1", "3050", "\\data\\orvek.fdb"},
      {"[db]\nport=3055x\n", "", "127.0.0.1", "3055x", "\\data\\orvek.fdb"},
      {"[db]\nport=\npath=\n", "", "127.0.0.1", "3050", "\\data\\orvek.fdb"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Ini);
    TempProgramFolder folder;
    folder.WriteIni(c.Ini);
    TQZSettings settings = SettingsIn(folder);
    EXPECT_TRUE(settings.ReadSettings());
    EXPECT_EQ(settings.DbMode, c.Mode);
    EXPECT_EQ(settings.DbServer, c.Server);
    EXPECT_EQ(settings.DbPort, c.Port);
    EXPECT_EQ(settings.DbPath, c.Path);
  }
}

TEST(SettingsTest, MissingFileGivesEveryDefault) {
  TempProgramFolder folder;
  TQZSettings settings = SettingsIn(folder);
  settings.BackupName = "stale";
  EXPECT_FALSE(settings.ReadSettings());
  EXPECT_EQ(settings.DbMode, "");
  EXPECT_EQ(settings.BackupDir, "\\backup");
  EXPECT_EQ(settings.BackupName, "yyyymmddhh");
  EXPECT_EQ(settings.ArchiveDir, "\\archive");
  EXPECT_EQ(settings.ArchiveName, "yyyymmdd");
  EXPECT_EQ(settings.BufferDir, "\\buffer");
  EXPECT_EQ(settings.GetDatabasePath(), folder.Path() + "/data/orvek.fdb");
  EXPECT_EQ(settings.GetBackupDir(), folder.Path() + "/backup");
  EXPECT_EQ(settings.GetArchiveDir(), folder.Path() + "/archive");
  EXPECT_EQ(settings.GetBufferDir(), folder.Path() + "/buffer");
}

// The database file takes the program folder also before "\\"; the folders
// keep a network path as it is. An absolute path stays as it is.
TEST(SettingsTest, PathRules) {
  TQZSettings settings;
  settings.ProgramDir = "/opt/orvek";
  struct TCase {
    const char* Stored;
    const char* Database;
    const char* Folder;
  };
  const TCase cases[] = {
      {"\\backup", "/opt/orvek/backup", "/opt/orvek/backup"},
      {"\\\\server\\share", "/opt/orvek//server/share", "//server/share"},
      {"/srv/ledger", "/srv/ledger", "/srv/ledger"},
      {"C:\\ledger", "C:/ledger", "C:/ledger"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Stored);
    settings.DbPath = settings.BackupDir = settings.ArchiveDir = settings.BufferDir = c.Stored;
    EXPECT_EQ(settings.GetDatabasePath(), c.Database);
    EXPECT_EQ(settings.GetBackupDir(), c.Folder);
    EXPECT_EQ(settings.GetArchiveDir(), c.Folder);
    EXPECT_EQ(settings.GetBufferDir(), c.Folder);
    EXPECT_EQ(settings.DbPath, c.Stored);
  }
}

TEST(SettingsTest, EmptyNameKeysGiveTheDefaultFormats) {
  TempProgramFolder folder;
  folder.WriteIni("[backup]\nname=\ndir=\\копии\n[archive]\nname=\n"_a);
  TQZSettings settings = SettingsIn(folder);
  settings.ReadSettings();
  EXPECT_EQ(settings.BackupName, "yyyymmddhh");
  EXPECT_EQ(settings.ArchiveName, "yyyymmdd");
  EXPECT_EQ(settings.BackupDir, "\\копии"_a);
}

TEST(SettingsTest, WritingKeepsOtherKeysAndEmbeddedModeWritesNoServer) {
  TempProgramFolder folder;
  folder.WriteIni("; settings\n[db]\nmode=\nserver=old/1\nextra=keep\n[other]\nx=1\n");
  TQZSettings settings = SettingsIn(folder);
  settings.ReadSettings();
  settings.DbMode = "fbembed";
  settings.DbServer = "10.1.1.1";
  settings.DbPort = "4000";
  settings.DbPath = "\\база\\orvek.fdb"_a;
  settings.WriteSettings();

  std::string text = folder.ReadFile("orvek.ini");
  EXPECT_NE(text.find("extra=keep"), std::string::npos);
  EXPECT_NE(text.find("[other]\r\nx=1"), std::string::npos) << text;
  EXPECT_NE(text.find("server=\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("port=\r\n"), std::string::npos) << text;

  TQZSettings back = SettingsIn(folder);
  back.ReadSettings();
  EXPECT_EQ(back.DbMode, "fbembed");
  EXPECT_EQ(back.DbServer, "127.0.0.1");
  EXPECT_EQ(back.DbPort, "3050");
  EXPECT_EQ(back.DbPath, "\\база\\orvek.fdb"_a);

  // A server is written as host and port keys, never joined.
  back.DbMode = "";
  back.DbServer = "db.local";
  back.DbPort = "3051";
  back.WriteSettings();
  text = folder.ReadFile("orvek.ini");
  EXPECT_NE(text.find("server=db.local\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("port=3051\r\n"), std::string::npos) << text;
}

// The program logs in as the server's administrator with the default
// password unless the file names the office's own user and password; only
// those are written back (an archive's program logs in as the running one).
TEST(SettingsTest, TheLoginIsTheDefaultUnlessTheFileNamesOne) {
  const struct {
    const char* Ini;
    const char* User;
    const char* Password;
  } cases[] = {
      {"", "SYSDBA", "plumbtide"},
      {"[db]\nuser=\npassword=\n", "SYSDBA", "plumbtide"},
      {"[db]\nuser=BUH\npassword=s3cret\n", "BUH", "s3cret"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Ini);
    TempProgramFolder folder;
    folder.WriteIni(c.Ini);
    TQZSettings settings = SettingsIn(folder);
    settings.ReadSettings();
    EXPECT_EQ(settings.DbUser, c.User);
    EXPECT_EQ(settings.DbPassword, c.Password);
    TempProgramFolder copy;
    settings.ProgramDir = copy.Path();
    settings.WriteSettings();
    const std::string text = copy.ReadFile("orvek.ini");
    EXPECT_EQ(text.find("password=") != std::string::npos, std::string(c.User) == "BUH") << text;
    TQZSettings back = SettingsIn(copy);
    back.ReadSettings();
    EXPECT_EQ(back.DbUser, c.User);
    EXPECT_EQ(back.DbPassword, c.Password);
  }
}

// Garbage in the file reads as missing keys: the defaults, no crash.
TEST(SettingsTest, CorruptFileReadsAsDefaults) {
  TempProgramFolder folder;
  AnsiString garbage;
  for (int i = 0; i < 4096; ++i)
    garbage += static_cast<char>((i * 7919) % 256);
  folder.WriteIni("[db\n=\n[\n]]\nport\n" + garbage);
  TQZSettings settings = SettingsIn(folder);
  EXPECT_TRUE(settings.ReadSettings());
  EXPECT_EQ(settings.DbServer, "127.0.0.1");
  EXPECT_EQ(settings.DbPort, "3050");
  EXPECT_EQ(settings.DbPath, "\\data\\orvek.fdb");
}

TEST(SettingsTest, WritingIntoAMissingFolderRaisesTheIniError) {
  TQZSettings settings;
  settings.ProgramDir = "/nonexistent/orvek";
  settings.ReadSettings();
  EXPECT_THROW(settings.WriteSettings(), Exception);
}

// A file the user made readable by everyone (an installer's 0644) is left to
// its user once the program has written the settings, a login among them,
// into it; a new file is the user's from the start.
TEST(SettingsTest, WrittenSettingsAreTheUsersOnly) {
  for (const bool existed : {false, true}) {
    SCOPED_TRACE(existed ? "existing 0644 file" : "new file");
    TempProgramFolder folder;
    const std::string ini = folder.File("orvek.ini");
    if (existed) {
      folder.WriteIni("[db]\nuser=BUH\npassword=s3cret\n");
      ASSERT_EQ(::chmod(ini.c_str(), 0644), 0);
    }
    TQZSettings settings = SettingsIn(folder);
    settings.ReadSettings();
    settings.DbUser = "BUH";
    settings.DbPassword = "s3cret";
    settings.WriteSettings();
    struct stat info {};
    ASSERT_EQ(::stat(ini.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_NE(folder.ReadFile("orvek.ini").find("password=s3cret"), std::string::npos);
  }
}
