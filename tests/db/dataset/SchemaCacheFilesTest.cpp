// The local schema cache files over a real embedded database: the three
// caches written and read back item by item, the files' guards (tag,
// format, stamp), damaged and foreign files refused with the caches left
// empty so that descriptions come from the server again, and validation of
// loaded entries.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

#include <climits>
#include <string>
#include <thread>
#include <vector>

#include "db/dataset/SchemaCacheFiles.h"
#include "db/dataset/pTRMDataSet.h"
#include "platform/runtime/CodePages.h"
#include "platform/runtime/Streams.h"
#include "platform/runtime/SysUtils.h"
#include "tests/db/dataset/RepositoryFixture.h"

namespace {

std::string ManyTables() {
  std::string sql = kBookTable;
  for (int i = 1; i <= 12; ++i)
    sql += "create table T" + std::to_string(i) + " (A integer, B varchar(10));\n";
  return sql;
}

class SchemaCacheFilesTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    files = new TestDatabase;
    file = files->Create("cache.fdb", ManyTables());
  }
  static void TearDownTestSuite() {
    delete files;
    files = nullptr;
  }

  void SetUp() override {
    db = std::make_unique<TTRMDatabase>();
    db->SetName("db");
    OpenTestConnection(*db, file);
    cacheFile = (folder.path() + "/schema.cache").toStdString();
  }

  void TearDown() override {
    TableInfoCollect().Clear();
    TableInfoCollect().Stamp = 0;
    TableInfoCollect().ValidateUnverified = false;
    DataSetInfoCollect().Clear();
    DataSetInfoCollect().VerifyLoaded = false;
    ErrorMessagesCollect().Clear();
    ErrorMessagesCollect().SetValidated(false);
    ErrorMessagesCollect().SetMaxVersion(0);
    db.reset();
  }

  void Exec(const AnsiString& sql) { RunCommitted(db.get(), {sql}); }

  TpTRMTableInfo* Table(const AnsiString& name) {
    return TableInfoCollect().GetTableInfo(db.get(), name, false);
  }

  static std::string ReadBytes(const AnsiString& name) {
    QFile f(QString::fromStdString(name));
    f.open(QIODevice::ReadOnly);
    return f.readAll().toStdString();
  }
  static void WriteBytes(const AnsiString& name, const std::string& bytes) {
    QFile f(QString::fromStdString(name));
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
  }
  static std::string Int(Integer value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
      bytes[i] = static_cast<char>(static_cast<uint32_t>(value) >> (8 * i));
    return bytes;
  }
  static std::string Text(const std::string& text) {
    return Int(static_cast<Integer>(text.size())) + text;
  }

  // Every item of a table entry, in one text.
  static AnsiString Describe(TpTRMTableInfo* info) {
    AnsiString text = info->DBName + "|" + info->TableName + "|" + info->PrimaryKey + "|" +
                      IntToStr(info->RelationFormat) + "|" + IntToStr(info->RepositoryVersion) +
                      "|" + (info->WithRepositoryInfo ? "R" : "-") + "\n";
    for (Integer i = 0; i < info->ColumnCount(); ++i) {
      TpTRMFieldInfo* c = info->Column(i);
      text += info->ColumnName(i) + ":";
      for (bool flag : {c->Computed, c->Comparable, c->EmptyStringDefault, c->HasRepositoryInfo,
                        c->Visible, c->Triggered})
        text += flag ? "1" : "0";
      text += "|" + IntToStr(c->DisplayWidth) + "|" + IntToStr(c->CharSetID) + "|" +
              c->DefaultText + "|" + c->DomainName + "|" + c->DisplayLabel + "|" + c->EditFormat +
              "|" + c->DisplayFormat + "|" + c->ExtraInfo()->Text() + "\n";
    }
    return text;
  }

  // Fills the three caches with distinct values in every item.
  void FillCaches() {
    TpTRMTableInfo* book = Table("BOOK");
    book->GetPrimaryKey(db.get());
    book->RepositoryVersion = 17;
    book->WithRepositoryInfo = true;
    TpTRMFieldInfo* name = book->FindColumn("NAME");
    name->DisplayLabel = "Наименование"_a;
    name->EditFormat = "edit";
    name->DisplayFormat = "display";
    name->DisplayWidth = 25;
    name->Visible = true;
    name->HasRepositoryInfo = true;
    name->ExtraInfo()->SetText("HINT=Подсказка\r\nSIZE=3"_a);
    Table("T1");

    auto info = std::make_unique<TpDataSetInfo>();
    info->DBName = db->DBName();
    info->Version = 9;
    info->SelectSQL()->SetText("select *\r\nfrom BOOK");
    info->InsertSQL()->SetText("insert");
    info->UpdateSQL()->SetText("update");
    info->DeleteSQL()->SetText("delete");
    info->RefreshSQL()->SetText("refresh");
    info->KeyField = "ID";
    info->GeneratorName = "G_BOOK";
    info->Description = "Книга"_a;
    info->UpdateTableName = "BOOK";
    info->Conditions = "C#$#$ID > 0#$#$1";
    info->UpdateOnlyModifiedFields = true;
    DataSetInfoCollect().Add("12", std::move(info));

    ErrorMessagesCollect().SetMaxVersion(40);
    ErrorMessagesCollect().AddMessage(db->DBName(), "CHK_SUMMA", "Сумма < 0"_a, 40);
    ErrorMessagesCollect().AddMessage(db->DBName(), "PK_BOOK", "", 0);
    ErrorMessagesCollect().AddMessage("other.fdb", "PK_X", "x", 3);
  }

  QTemporaryDir folder;
  AnsiString cacheFile;
  std::unique_ptr<TTRMDatabase> db;
  static TestDatabase* files;
  static std::string file;
};

TestDatabase* SchemaCacheFilesTest::files = nullptr;
std::string SchemaCacheFilesTest::file;

TEST_F(SchemaCacheFilesTest, TheThreeCachesRoundTrip) {
  FillCaches();
  const AnsiString book = Describe(Table("BOOK"));
  const AnsiString t1 = Describe(Table("T1"));
  TableInfoCollect().RenewStamp(db.get());
  SaveSchemaCache(cacheFile);
  EXPECT_TRUE(FileExists(DataSetCacheFileName(cacheFile)));
  EXPECT_TRUE(FileExists(ErrorMessageCacheFileName(cacheFile)));
  EXPECT_EQ(ReadBytes(cacheFile).substr(0, 19),
            Text("TRM$MCF") + Int(6) + Int(TableInfoCollect().Stamp));
  TableInfoCollect().Clear();
  DataSetInfoCollect().Clear();
  ErrorMessagesCollect().Clear();

  ASSERT_TRUE(LoadSchemaCache(cacheFile, true, db.get()));
  EXPECT_TRUE(TableInfoCollect().ValidateUnverified);
  EXPECT_TRUE(DataSetInfoCollect().VerifyLoaded);
  EXPECT_EQ(TableInfoCollect().EntryCount(), 2);

  // The loaded entry is checked against the server at its first use: the
  // table has not changed, so it is kept as loaded.
  TpTRMTableInfo* loaded = Table("BOOK");
  EXPECT_EQ(Describe(loaded), book);
  EXPECT_FALSE(loaded->Unverified);
  EXPECT_EQ(Describe(Table("T1")), t1);

  auto ds = std::make_unique<TpTRMDataSet>();
  ds->SetDatabase(db.get());
  DataSetInfoCollect().VerifyLoaded = false;
  ds->SetDataSet_ID(12);
  TpDataSetInfo* info = DataSetInfoCollect().GetDataSetInfo(ds.get());
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->Unverified);
  EXPECT_EQ(info->Version, 9);
  EXPECT_EQ(info->SelectSQL()->Text(), "select *\r\nfrom BOOK\r\n");
  AnsiString statements;
  for (TStringList* s :
       {info->InsertSQL(), info->UpdateSQL(), info->DeleteSQL(), info->RefreshSQL()})
    statements += s->Text();
  EXPECT_EQ(statements, "insert\r\nupdate\r\ndelete\r\nrefresh\r\n");
  EXPECT_EQ(info->KeyField + "|" + info->GeneratorName + "|" + info->Description + "|" +
                info->UpdateTableName + "|" + info->Conditions,
            "ID|G_BOOK|Книга|BOOK|C#$#$ID > 0#$#$1"_a);
  EXPECT_TRUE(info->UpdateOnlyModifiedFields);

  EXPECT_EQ(ErrorMessagesCollect().MaxVersion(), 40);
  EXPECT_FALSE(ErrorMessagesCollect().Validated());
  TpErrorMessagesCollect::TDatabases messages = ErrorMessagesCollect().Snapshot();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[db->DBName()]["CHK_SUMMA"].Message, "Сумма < 0"_a);
  EXPECT_EQ(messages[db->DBName()]["CHK_SUMMA"].Version, 40);
  EXPECT_EQ(messages[db->DBName()]["PK_BOOK"].Message, "");
  EXPECT_EQ(messages["other.fdb"]["PK_X"].Version, 3);
}

TEST_F(SchemaCacheFilesTest, SavingEmptyCachesRemovesTheirFiles) {
  FillCaches();
  SaveSchemaCache(cacheFile);
  TableInfoCollect().Clear();
  DataSetInfoCollect().Clear();
  ErrorMessagesCollect().Clear();
  SaveSchemaCache(cacheFile);
  EXPECT_FALSE(FileExists(cacheFile));
  EXPECT_FALSE(FileExists(DataSetCacheFileName(cacheFile)));
  EXPECT_FALSE(FileExists(ErrorMessageCacheFileName(cacheFile)));
  EXPECT_FALSE(LoadSchemaCache(cacheFile, false, db.get()));

  // A file that cannot be written is left alone without an error.
  FillCaches();
  const AnsiString unwritable = (folder.path() + "/missing/schema.cache").toStdString();
  EXPECT_NO_THROW(SaveSchemaCache(unwritable));
  EXPECT_FALSE(FileExists(unwritable));
}

TEST_F(SchemaCacheFilesTest, GuardsOfTheTableFileLoadNothing) {
  Table("BOOK");
  TableInfoCollect().RenewStamp(db.get());
  TableInfoCollect().SaveToFile(cacheFile);
  const std::string saved = ReadBytes(cacheFile);
  const std::string body = saved.substr(19);  // after tag, format and stamp
  struct TCase {
    const char* name;
    std::string bytes;
    Integer expected;
  };
  const TCase cases[] = {
      {"as saved", saved, 1},
      {"raw tag", "TRM$MCF" + saved.substr(11), 1},
      {"other tag", Text("TRM$MCFDS") + saved.substr(11), 0},
      {"old format", Text("TRM$MCF") + Int(5) + saved.substr(15), 0},
      {"stamp from the future", Text("TRM$MCF") + Int(6) + Int(INT_MAX) + body, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Table("T2");
    WriteBytes(cacheFile, c.bytes);
    EXPECT_TRUE(TableInfoCollect().LoadFromFile(cacheFile, db.get()));
    EXPECT_EQ(TableInfoCollect().EntryCount(), c.expected);
  }
}

TEST_F(SchemaCacheFilesTest, DamagedFilesAreRefusedAndTheServerAnswers) {
  FillCaches();
  SaveSchemaCache(cacheFile);
  struct TFile {
    AnsiString name;
    std::function<void()> load;
    std::function<bool()> empty;
  };
  const TFile kinds[] = {
      {cacheFile, [&] { TableInfoCollect().LoadFromFile(cacheFile, nullptr); },
       [] { return TableInfoCollect().EntryCount() == 0; }},
      {DataSetCacheFileName(cacheFile),
       [&] { DataSetInfoCollect().LoadFromFile(DataSetCacheFileName(cacheFile)); },
       [] { return DataSetInfoCollect().Count() == 0; }},
      {ErrorMessageCacheFileName(cacheFile),
       [&] { ErrorMessagesCollect().LoadFromFile(ErrorMessageCacheFileName(cacheFile)); },
       [] { return ErrorMessagesCollect().Snapshot().empty(); }},
  };
  for (const TFile& kind : kinds) {
    const std::string whole = ReadBytes(kind.name);
    // Cut anywhere, the file is refused and nothing of it is kept.
    for (size_t length = 0; length < whole.size(); ++length) {
      SCOPED_TRACE(kind.name + " cut at " + std::to_string(length));
      ErrorMessagesCollect().Clear();
      WriteBytes(kind.name, whole.substr(0, length));
      EXPECT_THROW(kind.load(), EReadError);
      EXPECT_TRUE(kind.empty());
    }
  }

  // Counts and lengths that point far past the end are refused before
  // anything is allocated for them.
  const std::string header = Text("TRM$MCF") + Int(6) + Int(0);
  for (const std::string& bytes :
       {header + Int(1) + Int(0x7FFFFFF0), header + Int(INT_MAX) + Text("BOOK"),
        header + Int(1) + Text("BOOK") + Int(-5)}) {
    WriteBytes(cacheFile, bytes);
    EXPECT_THROW(TableInfoCollect().LoadFromFile(cacheFile, nullptr), EReadError);
    EXPECT_EQ(TableInfoCollect().EntryCount(), 0);
  }
  // A file of another kind altogether.
  WriteBytes(cacheFile, "Not a cache file at all, just some text.\n");
  EXPECT_THROW(LoadSchemaCache(cacheFile, true, db.get()), EReadError);
  EXPECT_EQ(TableInfoCollect().EntryCount(), 0);

  // The dataset reads what it needs from the server.
  TTRMTransaction tr;
  tr.SetDefaultDatabase(db.get());
  TpTRMDataSet ds;
  ds.SetDatabase(db.get());
  ds.SetTransaction(&tr);
  ds.SelectSQL()->SetText("select * from BOOK order by ID");
  ds.Open();
  ds.FetchAll();
  EXPECT_EQ(ds.RecordCount(), 2);
  TpTRMTableInfo* book = Table("BOOK");
  EXPECT_FALSE(book->Unverified);
  EXPECT_EQ(book->ColumnCount(), 3);
}

TEST_F(SchemaCacheFilesTest, TheDataSetFileAcceptsARawTag) {
  FillCaches();
  const AnsiString dt = DataSetCacheFileName(cacheFile);
  DataSetInfoCollect().SaveToFile(dt);
  const std::string saved = ReadBytes(dt);
  WriteBytes(dt, "TRM$MCFDS" + saved.substr(13));
  EXPECT_TRUE(DataSetInfoCollect().LoadFromFile(dt));
  EXPECT_EQ(DataSetInfoCollect().Count(), 1);
  WriteBytes(dt, Text("TRM$MCFDS") + Int(0) + saved.substr(17));
  EXPECT_TRUE(DataSetInfoCollect().LoadFromFile(dt));
  EXPECT_EQ(DataSetInfoCollect().Count(), 0);
  EXPECT_FALSE(DataSetInfoCollect().LoadFromFile(dt + ".missing"));
}

TEST_F(SchemaCacheFilesTest, AChangedTableIsReadAgainAtItsFirstUse) {
  Exec("create table CHANGING (A integer)");
  Table("CHANGING");
  Table("BOOK");
  SaveSchemaCache(cacheFile);
  Exec("alter table CHANGING add B integer");
  ASSERT_TRUE(LoadSchemaCache(cacheFile, true, db.get()));
  EXPECT_EQ(Table("CHANGING")->ColumnCount(), 2);
  EXPECT_EQ(TableInfoCollect().EntryCount(), 2);
  Exec("drop table CHANGING");
}

TEST_F(SchemaCacheFilesTest, ValidationDropsWhatNoLongerMatches) {
  Exec("create table ALTERED (A integer)");
  // A handler decides alone, asked from the last entry to the first.
  Table("ALTERED");
  Table("BOOK");
  Table("T1");
  std::vector<AnsiString> asked;
  TableInfoCollect().ValidateSchemaCache(db.get(), [&](const AnsiString& name, bool& accept) {
    asked.push_back(name);
    accept = name != "BOOK";
  });
  EXPECT_EQ(asked, (std::vector<AnsiString>{"T1", "BOOK", "ALTERED"}));
  EXPECT_EQ(TableInfoCollect().EntryCount(), 2);

  // Without a handler: one by one for a few entries, in one statement for
  // many; either way only the altered table goes.
  Exec("alter table ALTERED add B integer");
  for (Integer tables : {3, 12}) {
    SCOPED_TRACE(tables);
    TableInfoCollect().Clear();
    Exec("alter table ALTERED drop B");
    Table("ALTERED");
    for (Integer i = 1; i < tables; ++i)
      Table("T" + IntToStr(i));
    Exec("alter table ALTERED add B integer");
    TableInfoCollect().ValidateSchemaCache(db.get(), nullptr);
    EXPECT_EQ(TableInfoCollect().EntryCount(), tables - 1);
  }
  Exec("drop table ALTERED");
}

TEST_F(SchemaCacheFilesTest, TheConnectionLoadsAndSavesItsCacheFile) {
  auto connection = [&] {
    auto extended = std::make_unique<TpTRMDatabase>();
    SetTestLogin(*extended);
    extended->SynchronizeTime = false;
    extended->SetDBName(file.c_str());
    extended->CacheSchemaOptions()->LocalCacheFile = cacheFile;
    return extended;
  };
  // Saved at every close, also of a closed connection.
  auto saving = connection();
  saving->CacheSchemaOptions()->AutoSaveToFile = true;
  saving->Open();
  TableInfoCollect().GetTableInfo(saving.get(), "BOOK", false);
  TableInfoCollect().GetTableInfo(saving.get(), "T1", false);
  saving->Close();
  EXPECT_TRUE(FileExists(cacheFile));
  DeleteFile(cacheFile);
  EXPECT_NO_THROW(saving->CloseConnection(true));
  EXPECT_TRUE(FileExists(cacheFile));
  saving.reset();
  TableInfoCollect().Clear();

  // Loaded at the connect; without a handler the entries are checked at
  // their first use when ValidateAfterLoad says so.
  for (bool validate : {false, true}) {
    SCOPED_TRACE(validate);
    auto loading = connection();
    loading->CacheSchemaOptions()->AutoLoadFromFile = true;
    loading->CacheSchemaOptions()->ValidateAfterLoad = validate;
    loading->Open();
    EXPECT_EQ(TableInfoCollect().EntryCount(), 2);
    EXPECT_EQ(TableInfoCollect().ValidateUnverified, validate);
    TableInfoCollect().Clear();
  }

  // With a handler the loaded entries are offered to it at once, and what
  // it keeps is saved back.
  auto accepting = connection();
  accepting->CacheSchemaOptions()->AutoLoadFromFile = true;
  std::vector<AnsiString> offered;
  accepting->OnAcceptCacheSchema = [&](const AnsiString& name, bool& accept) {
    offered.push_back(name);
    accept = name == "BOOK";
  };
  accepting->Open();
  EXPECT_EQ(offered, (std::vector<AnsiString>{"T1", "BOOK"}));
  EXPECT_EQ(TableInfoCollect().EntryCount(), 1);
  TableInfoCollect().Clear();
  EXPECT_TRUE(LoadSchemaCache(cacheFile, false, db.get()));
  EXPECT_EQ(TableInfoCollect().EntryCount(), 1);
}

}  // namespace

namespace {

// Another program holding the file, as its load does (a shared lock) or as
// its save does (an exclusive one), until the object goes.
class TOtherProgramHolds {
 public:
  TOtherProgramHolds(const AnsiString& fileName, bool exclusive) {
    // The program shares none of this one's open files (the database's
    // among them).
    FProcess.setChildProcessModifier([] { close_range(3, ~0U, CLOSE_RANGE_CLOEXEC); });
    FProcess.start("flock", {exclusive ? "-x" : "-s", QString::fromStdString(fileName), "-c",
                             "echo held; exec sleep 60"});
    FHeld = FProcess.waitForReadyRead(10000);
  }
  ~TOtherProgramHolds() {
    FProcess.kill();
    FProcess.waitForFinished(5000);
  }
  bool Held() const { return FHeld; }

 private:
  QProcess FProcess;
  bool FHeld = false;
};

// A save that cannot open the file (another program is reading it) leaves
// the file as it was.
TEST_F(SchemaCacheFilesTest, ASaveLeavesTheFileAnotherProgramReads) {
  FillCaches();
  SaveSchemaCache(cacheFile);
  const std::string before = ReadBytes(cacheFile);
  TOtherProgramHolds reader(cacheFile, false);
  ASSERT_TRUE(reader.Held());
  Table("T2");
  SaveSchemaCache(cacheFile);
  EXPECT_EQ(ReadBytes(cacheFile), before);
}

// A cache file that cannot be read: the connection's Open either raises and
// is not connected, or is connected without raising.
TEST_F(SchemaCacheFilesTest, AnUnreadableCacheFileLeavesTheConnectionInOneState) {
  auto connect = [&] {
    TpTRMDatabase extended;
    SetTestLogin(extended);
    extended.SynchronizeTime = false;
    extended.SetDBName(file.c_str());
    extended.CacheSchemaOptions()->LocalCacheFile = cacheFile;
    extended.CacheSchemaOptions()->AutoLoadFromFile = true;
    bool raised = false;
    try {
      extended.Open();
    } catch (const Exception&) {
      raised = true;
    }
    EXPECT_NE(raised, extended.Connected());
  };
  {
    SCOPED_TRACE("written by another program");
    FillCaches();
    SaveSchemaCache(cacheFile);
    TOtherProgramHolds writer(cacheFile, true);
    ASSERT_TRUE(writer.Held());
    connect();
  }
  SCOPED_TRACE("damaged");
  WriteBytes(cacheFile, "Not a cache file at all, just some text.\n");
  connect();
}

}  // namespace

namespace {

// Cache files in a folder with a Cyrillic name and a dot, the table file
// without an extension: the three files are where their names say.
TEST_F(SchemaCacheFilesTest, FilesInAFolderOfAnyName) {
  const QString dir = folder.path() + QString::fromUtf8("/Кэш.программы");
  ASSERT_TRUE(QDir().mkpath(dir));
  const AnsiString name = Utf8ToAnsi((dir + "/schema").toUtf8().toStdString());
  FillCaches();
  SaveSchemaCache(name);
  for (const char* file : {"schema", "schema.dt", "schema.err"})
    EXPECT_TRUE(QFile::exists(dir + "/" + file)) << file;
  TableInfoCollect().Clear();
  DataSetInfoCollect().Clear();
  ErrorMessagesCollect().Clear();
  EXPECT_TRUE(LoadSchemaCache(name, false, db.get()));
  EXPECT_EQ(TableInfoCollect().EntryCount(), 2);
  EXPECT_EQ(DataSetInfoCollect().Count(), 1);
  EXPECT_EQ(ErrorMessagesCollect().MaxVersion(), 40);
}

}  // namespace

namespace {

// Two threads, each with its own connection to the file, asking for the
// same tables at once: each table is described once.
TEST_F(SchemaCacheFilesTest, TwoThreadsDescribeEachTableOnce) {
  std::vector<AnsiString> names{"BOOK"};
  for (Integer i = 1; i <= 12; ++i)
    names.push_back("T" + IntToStr(i));
  std::unique_ptr<TTRMDatabase> connections[2];
  for (auto& connection : connections) {
    connection = std::make_unique<TTRMDatabase>();
    OpenTestConnection(*connection, file);
  }
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round)
        for (size_t i = 0; i < names.size(); ++i) {
          const AnsiString& name = t == 0 ? names[i] : names[names.size() - 1 - i];
          TableInfoCollect().GetTableInfo(connections[t].get(), name, false);
        }
    });
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(TableInfoCollect().EntryCount(), 13);
  EXPECT_EQ(TableInfoCollect().GetTableInfo(db.get(), "T7", false)->ColumnCount(), 2);
}

}  // namespace
