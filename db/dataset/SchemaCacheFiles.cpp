/*
 * Saves the collected table, dataset and error message descriptions to three binary files and
 * loads them back. A save builds the content in memory through TCacheWriter before touching the
 * disk; a load reads it through TCacheReader in the order of the matching writer, so both sides
 * must change together. Loaded entries are gathered in a local container and taken over only after
 * the last item was read. ValidateSchemaCache then drops table entries that a callback rejects or
 * that do not match the database. SaveSchemaCache and LoadSchemaCache handle the files as one set.
 */
#include "db/dataset/SchemaCacheFiles.h"

#include <map>
#include <memory>

#include "db/client/TRMDatabase.h"
#include "db/client/TRMQuery.h"
#include "db/client/TRMTransaction.h"
#include "db/dataset/PooledStatement.h"
#include "db/dataset/TRMRepositories.h"
#include "db/dataset/TableInfo.h"
#include "platform/runtime/Streams.h"
#include "platform/runtime/SysUtils.h"

// Common encoding of the three files: integers are 32-bit signed
// little-endian, a Boolean is one byte, a text is a 32-bit length and that
// many bytes, a string list is the text of its lines (each ended by CR LF).

namespace {

const AnsiString kTableTag = "TRM$MCF";
const AnsiString kDataSetTag = "TRM$MCFDS";
const AnsiString kMessageTag = "TRM$Error_messages";
constexpr Integer kTableFormat = 6;
constexpr Integer kDataSetFormat = 1;
constexpr Integer kMessageFormat = 1;
// Table description files of this format or older lack items of the
// current layout.
constexpr Integer kOldestUnreadableTableFormat = 5;
// Above this many loaded table entries, validation reads every relation's
// format in one statement instead of one statement per entry.
constexpr Integer kEntriesCheckedOneByOne = 10;

// Gives each user relation one number: RDB$RELATION_ID for a view, recognized by its view BLR, and
// RDB$FORMAT for a table. ValidateSchemaCache compares it with the stored RelationFormat.
const char* const kRelationFormatsSQL =
    "select a1.rdb$relation_name,a1.RDB$RELATION_ID VER  from RDB$RELATIONS a1\r\n"
    "where a1.RDB$SYSTEM_FLAG = 0\r\n"
    "and not  a1.rdb$view_blr is null\r\n"
    "union\r\n"
    "select R.rdb$relation_name,RDB$FORMAT from RDB$RELATIONS R\r\n"
    "where R.RDB$SYSTEM_FLAG = 0\r\n"
    "and  R.rdb$view_blr is null   order by 1";
const char* const kRepositoryVersionsSQL =
    "Select table_name,Max(trm$version) From TRM$FIELDS_INFO group by table_name order by 1";
const AnsiString kAliasTable = "ALIAS";

class TCacheWriter {
 public:
  explicit TCacheWriter(TStream& stream) : FStream(stream) {}

  void Int(Integer value) {
    // Shifting makes the file independent of the processor's byte order: 258 becomes 2, 1, 0, 0.
    // The unsigned cast gives negative values their two's complement bytes.
    Byte bytes[4];
    for (int i = 0; i < 4; ++i)
      bytes[i] = static_cast<Byte>(static_cast<uint32_t>(value) >> (8 * i));
    FStream.WriteBuffer(bytes, 4);
  }
  void Bool(bool value) {
    const Byte byte = value ? 1 : 0;
    FStream.WriteBuffer(&byte, 1);
  }
  void Text(const AnsiString& value) {
    Int(static_cast<Integer>(value.size()));
    FStream.WriteBuffer(value.data(), static_cast<LongInt>(value.size()));
  }

 private:
  TStream& FStream;
};

// Reads the items of a cache file. A length or an item that reaches past
// the end of the file raises EReadError before anything is allocated for
// it, so a truncated or damaged file is refused rather than read out of
// bounds.
class TCacheReader {
 public:
  explicit TCacheReader(TStream& stream) : FStream(stream), FSize(stream.Size()) {}

  Integer Int() {
    Byte bytes[4];
    Read(bytes, 4);
    uint32_t value = 0;
    // Runs from the last byte to the first because the first is the lowest: 2, 1, 0, 0 gives 258
    // again.
    for (int i = 3; i >= 0; --i)
      value = (value << 8) | bytes[i];
    return static_cast<Integer>(value);
  }
  bool Bool() {
    Byte byte = 0;
    Read(&byte, 1);
    return byte != 0;
  }
  AnsiString Text() { return Raw(Int()); }
  AnsiString Raw(Integer length) {
    // A negative length would turn into a huge size in the cast below.
    if (length < 0 || length > FSize - FStream.Position())
      throw EReadError("Stream read error");
    AnsiString value(static_cast<size_t>(length), '\0');
    Read(value.data(), length);
    return value;
  }
  // The tag of a file: the expected text as raw bytes at the start, else a
  // counted text from the start.
  AnsiString Tag(const AnsiString& expected) {
    // SaveToFile writes a tag with its length in front, so such a file fails the raw comparison at
    // the length word, and the rewind lets Text read it. A file shorter than the tag goes straight
    // to Text.
    if (FSize >= static_cast<Int64>(expected.size())) {
      AnsiString raw = Raw(static_cast<Integer>(expected.size()));
      if (raw == expected)
        return raw;
    }
    FStream.SetPosition(0);
    return Text();
  }

 private:
  void Read(void* buffer, Integer count) {
    if (count > FSize - FStream.Position())
      throw EReadError("Stream read error");
    FStream.ReadBuffer(buffer, count);
  }

  TStream& FStream;
  Int64 FSize;
};

// Writes a whole file at once; errors are ignored. A file that cannot be
// opened for writing (another program reads it, another user owns it) is
// left as it is; one that was emptied but not written completely is
// removed, so no damaged cache file stays behind.
template <class Body>
void WriteCacheFile(const AnsiString& fileName, Body&& body) {
  TMemoryStream buffer;
  TCacheWriter writer(buffer);
  // Runs before the file is opened, so an exception from body reaches the caller and leaves an
  // existing file as it was.
  body(writer);
  std::unique_ptr<TFileStream> file;
  try {
    file = std::make_unique<TFileStream>(fileName, fmCreate);
  } catch (const Exception&) {
    return;
  }
  try {
    buffer.SaveToStream(file.get());
  } catch (const Exception&) {
    // Closes the file first, since some platforms refuse to delete an open file.
    file.reset();
    DeleteFile(fileName);
  }
}

void DeleteIfExists(const AnsiString& fileName) {
  if (FileExists(fileName))
    DeleteFile(fileName);
}

// The order of items is the file layout and must equal that of ReadTableEntry. A change needs a
// higher kTableFormat and kOldestUnreadableTableFormat raised to the old number, or existing files
// would be read with wrong item boundaries.
void WriteTableEntry(TCacheWriter& out, const AnsiString& key, const TpTRMTableInfo& info) {
  out.Text(key);
  out.Text(info.DBName);
  out.Text(info.TableName);
  out.Bool(info.WithRepositoryInfo);
  out.Int(info.RelationFormat);
  out.Int(info.RepositoryVersion);
  out.Text(info.PrimaryKey);
  out.Int(info.ColumnCount());
  for (Integer i = 0; i < info.ColumnCount(); ++i) {
    const TpTRMFieldInfo& column = *info.Column(i);
    out.Text(info.ColumnName(i));
    for (bool flag : {column.Computed, column.Comparable, column.EmptyStringDefault,
                      column.HasRepositoryInfo, column.Visible, column.Triggered})
      out.Bool(flag);
    out.Int(column.DisplayWidth);
    out.Int(column.CharSetID);
    for (const AnsiString* text : {&column.DefaultText, &column.DomainName, &column.DisplayLabel,
                                   &column.EditFormat, &column.DisplayFormat})
      out.Text(*text);
    out.Text(column.ExtraInfo()->Text());
  }
}

// The key is returned separately because the entry itself does not hold it. An item cut short
// raises EReadError, and the half-built entry is freed with info.
std::unique_ptr<TpTRMTableInfo> ReadTableEntry(TCacheReader& in, TpTRMTableInfoCollect* owner,
                                               Integer format, AnsiString& key) {
  key = in.Text();
  auto info = std::make_unique<TpTRMTableInfo>(owner);
  info->DBName = in.Text();
  info->TableName = in.Text();
  info->WithRepositoryInfo = in.Bool();
  info->RelationFormat = in.Int();
  info->RepositoryVersion = in.Int();
  info->PrimaryKey = in.Text();
  info->FormatVersion = format;
  // Nothing read from a file is known to match the database yet; the bulk check in
  // ValidateSchemaCache clears the flag for entries it keeps.
  info->Unverified = true;
  const Integer columns = in.Int();
  for (Integer i = 0; i < columns; ++i) {
    TpTRMFieldInfo* column = info->AddColumn(in.Text());
    for (bool* flag : {&column->Computed, &column->Comparable, &column->EmptyStringDefault,
                       &column->HasRepositoryInfo, &column->Visible, &column->Triggered})
      *flag = in.Bool();
    column->DisplayWidth = in.Int();
    column->CharSetID = in.Int();
    for (AnsiString* text : {&column->DefaultText, &column->DomainName, &column->DisplayLabel,
                             &column->EditFormat, &column->DisplayFormat})
      *text = in.Text();
    column->ExtraInfo()->SetText(in.Text());
  }
  return info;
}

// Shares its item order with ReadDataSetEntry. Swapping two of the texts in one function alone
// would fill the wrong members without raising an error.
void WriteDataSetEntry(TCacheWriter& out, const AnsiString& key, const TpDataSetInfo& info) {
  out.Text(key);
  out.Text(info.DBName);
  out.Int(info.Version);
  for (TStringList* statement :
       {info.SelectSQL(), info.InsertSQL(), info.UpdateSQL(), info.DeleteSQL(), info.RefreshSQL()})
    out.Text(statement->Text());
  for (const AnsiString* text : {&info.KeyField, &info.GeneratorName, &info.Description,
                                 &info.UpdateTableName, &info.Conditions})
    out.Text(*text);
  out.Bool(info.UpdateOnlyModifiedFields);
}

std::unique_ptr<TpDataSetInfo> ReadDataSetEntry(TCacheReader& in, AnsiString& key) {
  key = in.Text();
  auto info = std::make_unique<TpDataSetInfo>();
  info->DBName = in.Text();
  info->Version = in.Int();
  for (TStringList* statement : {info->SelectSQL(), info->InsertSQL(), info->UpdateSQL(),
                                 info->DeleteSQL(), info->RefreshSQL()})
    statement->SetText(in.Text());
  for (AnsiString* text : {&info->KeyField, &info->GeneratorName, &info->Description,
                           &info->UpdateTableName, &info->Conditions})
    *text = in.Text();
  info->UpdateOnlyModifiedFields = in.Bool();
  info->Unverified = true;
  return info;
}

// Two-column rows (name, number) of a statement on the database's internal
// transaction.
std::map<AnsiString, Integer> ReadNamedNumbers(TTRMDatabase* database, const AnsiString& sql) {
  std::map<AnsiString, Integer> rows;
  // The trim option removes the blank padding of the system tables' CHAR names, without which a
  // lookup by plain name would miss. The use is read-only by default, so a transaction started
  // here is committed at the end of the function.
  TPooledStatement statement(database->GetInternalTransaction(), sql, true);
  for (statement->ExecQuery(); !statement->Eof(); statement->Next()) {
    TTRMXSQLVAR* number = statement->Fields(1);
    // A null number counts as 0, and a repeated name keeps the number of its last row.
    rows[statement->Fields(0)->AsString()] = number->IsNull() ? 0 : number->AsInteger();
  }
  return rows;
}

}  // namespace

// --- Table and column descriptions ------------------------------------------------------------

void TpTRMTableInfoCollect::RenewStamp(TTRMDatabase* database) {
  TTRMTransaction* transaction = database->GetInternalTransaction();
  // A transaction that was already running is left open; only one started here is committed.
  const bool started = !transaction->Active();
  if (started)
    transaction->StartTransaction();
  Stamp = transaction->GetTransactionID();
  if (started)
    transaction->Commit();
}

void TpTRMTableInfoCollect::SaveToFile(const AnsiString& fileName) {
  std::lock_guard lock(FLock);
  if (FTables.empty()) {
    // Removes the old file, so a later load does not bring back entries that are gone.
    DeleteIfExists(fileName);
    return;
  }
  WriteCacheFile(fileName, [&](TCacheWriter& out) {
    out.Text(kTableTag);
    out.Int(kTableFormat);
    out.Int(Stamp);
    out.Int(static_cast<Integer>(FTables.size()));
    for (const auto& [key, info] : FTables)
      WriteTableEntry(out, key, *info);
  });
}

// Returns whether the file exists, not whether entries were taken: another tag, an old format or a
// too high stored stamp gives true with an empty collection. It is cleared first, so it is also
// empty after a read error, which reaches the caller.
bool TpTRMTableInfoCollect::LoadFromFile(const AnsiString& fileName, TTRMDatabase* database) {
  std::lock_guard lock(FLock);
  FTables.clear();
  if (!FileExists(fileName))
    return false;
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  TCacheReader in(file);
  if (in.Tag(kTableTag) != kTableTag)
    return true;
  const Integer format = in.Int();
  if (format <= kOldestUnreadableTableFormat)
    return true;
  const Integer storedStamp = in.Int();
  if (database)
    RenewStamp(database);
  // Transaction numbers grow during a database's life, so 500 now against 9000 in the file means
  // the file does not belong to this state of the database. Without a database no new number is
  // fetched, and Stamp is compared as it stands.
  if (Stamp < storedStamp)
    return true;
  // Entries are filed only once the whole file has been read.
  std::multimap<AnsiString, std::unique_ptr<TpTRMTableInfo>> loaded;
  const Integer count = in.Int();
  for (Integer i = 0; i < count; ++i) {
    AnsiString key;
    auto info = ReadTableEntry(in, this, format, key);
    loaded.emplace(key, std::move(info));
  }
  for (auto& [key, info] : loaded) {
    FDatabaseNames.insert(info->DBName);
    FTables.emplace(key, std::move(info));
  }
  return true;
}

// Chooses among three checks: the callback's answer, one validation per entry for up to 10
// entries, or at most two bulk statements for more. FLock is held throughout, also while the
// callback runs.
void TpTRMTableInfoCollect::ValidateSchemaCache(TTRMDatabase* database,
                                                const TpTRMAcceptCacheSchema& onAccept) {
  std::lock_guard lock(FLock);
  RenewStamp(database);
  // Iterators are collected first because entries are erased while looping; this needs a container
  // whose erase leaves other iterators valid, as in std::map.
  std::vector<decltype(FTables)::iterator> entries;
  for (auto it = FTables.begin(); it != FTables.end(); ++it)
    entries.push_back(it);
  if (onAccept) {
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
      // An entry is dropped unless the callback sets this to true.
      bool accept = false;
      onAccept((*it)->first, accept);
      if (!accept)
        FTables.erase(*it);
    }
    return;
  }
  if (static_cast<Integer>(entries.size()) <= kEntriesCheckedOneByOne) {
    for (auto entry : entries)
      if (!entry->second->TableName.empty() && !entry->second->Validate(database))
        FTables.erase(entry);
    return;
  }
  const auto formats = ReadNamedNumbers(database, kRelationFormatsSQL);
  // The repository table is queried only when it is among the relations, since selecting from a
  // missing table would fail.
  const bool withRepository = formats.contains("TRM$FIELDS_INFO");
  std::map<AnsiString, Integer> versions;
  if (withRepository)
    versions = ReadNamedNumbers(database, kRepositoryVersionsSQL);
  auto matches = [](const std::map<AnsiString, Integer>& rows, const AnsiString& name,
                    Integer value) {
    // A missing name counts as a mismatch, so the entry of a dropped table goes, as does one
    // stored with format 3 when the database now has 4.
    auto found = rows.find(name);
    return found != rows.end() && found->second == value;
  };
  for (auto entry : entries) {
    const TpTRMTableInfo& info = *entry->second;
    bool keep = info.DBName == database->DBName();
    // ALIAS entries skip the format comparison but are still compared with the repository versions
    // when that table exists.
    if (keep && info.TableName != kAliasTable)
      keep = matches(formats, info.TableName, info.RelationFormat);
    if (keep && withRepository)
      keep = matches(versions, info.TableName, info.RepositoryVersion);
    if (keep)
      entry->second->Unverified = false;
    else
      FTables.erase(entry);
  }
}

// --- Dataset descriptions ---------------------------------------------------------------------

void TpDataSetInfoCollect::SaveToFile(const AnsiString& fileName) {
  std::lock_guard lock(FLock);
  if (FEntries.empty()) {
    DeleteIfExists(fileName);
    return;
  }
  WriteCacheFile(fileName, [&](TCacheWriter& out) {
    out.Text(kDataSetTag);
    out.Int(kDataSetFormat);
    out.Int(static_cast<Integer>(FEntries.size()));
    for (const auto& [key, info] : FEntries)
      WriteDataSetEntry(out, key, *info);
  });
}

bool TpDataSetInfoCollect::LoadFromFile(const AnsiString& fileName) {
  std::lock_guard lock(FLock);
  FEntries.clear();
  if (!FileExists(fileName))
    return false;
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  TCacheReader in(file);
  // The format is read only after the tag matched, and any positive number is accepted.
  if (in.Tag(kDataSetTag) != kDataSetTag || in.Int() <= 0)
    return true;
  TEntries loaded;
  const Integer count = in.Int();
  for (Integer i = 0; i < count; ++i) {
    AnsiString key;
    auto info = ReadDataSetEntry(in, key);
    loaded.emplace(key, std::move(info));
  }
  // Replaces the content in one step; a read error before this point leaves the collection empty,
  // as it was cleared above.
  FEntries = std::move(loaded);
  return true;
}

// --- User error messages ------------------------------------------------------------------------

void TpErrorMessagesCollect::SaveToFile(const AnsiString& fileName) {
  const TDatabases databases = Snapshot();
  if (databases.empty()) {
    DeleteIfExists(fileName);
    return;
  }
  WriteCacheFile(fileName, [&](TCacheWriter& out) {
    // This file holds the format before the tag, the reverse of the other two, and LoadFromFile
    // reads it in that order.
    out.Int(kMessageFormat);
    out.Text(kMessageTag);
    out.Int(FMaxVersion);
    out.Int(static_cast<Integer>(databases.size()));
    for (const auto& [dbName, messages] : databases) {
      out.Text(dbName);
      out.Int(static_cast<Integer>(messages.size()));
      for (const auto& [constraint, message] : messages) {
        out.Int(message.Version);
        out.Text(constraint);
        out.Text(message.Message);
      }
    }
  });
}

void TpErrorMessagesCollect::LoadFromFile(const AnsiString& fileName) {
  // Without a file the messages in memory stay, whereas the other two collections are emptied
  // before they look for theirs.
  if (!FileExists(fileName))
    return;
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  TCacheReader in(file);
  if (in.Int() != kMessageFormat || in.Text() != kMessageTag)
    return;
  const Integer maxVersion = in.Int();
  // The messages are taken over only once the whole file has been read.
  TpErrorMessagesCollect loaded;
  const Integer databases = in.Int();
  for (Integer d = 0; d < databases; ++d) {
    const AnsiString dbName = in.Text();
    const Integer messages = in.Int();
    for (Integer m = 0; m < messages; ++m) {
      // Version and constraint are read into variables first, because the evaluation order of call
      // arguments is unspecified and the file order must hold.
      const Integer version = in.Int();
      const AnsiString constraint = in.Text();
      loaded.AddMessage(dbName, constraint, in.Text(), version);
    }
  }
  FMaxVersion = maxVersion;
  Clear();
  for (const auto& [dbName, entries] : loaded.Snapshot())
    for (const auto& [constraint, message] : entries)
      AddMessage(dbName, constraint, message.Message, message.Version);
}

// --- The set of three files ---------------------------------------------------------------------

AnsiString DataSetCacheFileName(const AnsiString& fileName) {
  // Replaces the extension, so schema.dat leads to schema.dt, and to schema.err for the messages.
  // A base name ending in .dt or .err would make two of the files collide.
  return ChangeFileExt(fileName, ".dt");
}

AnsiString ErrorMessageCacheFileName(const AnsiString& fileName) {
  return ChangeFileExt(fileName, ".err");
}

void SaveSchemaCache(const AnsiString& fileName) {
  TableInfoCollect().SaveToFile(fileName);
  DataSetInfoCollect().SaveToFile(DataSetCacheFileName(fileName));
  ErrorMessagesCollect().SaveToFile(ErrorMessageCacheFileName(fileName));
}

bool LoadSchemaCache(const AnsiString& fileName, bool validate, TTRMDatabase* database) {
  // Only the table file decides the result; a missing dataset or message file is not reported.
  const bool existed = TableInfoCollect().LoadFromFile(fileName, database);
  DataSetInfoCollect().LoadFromFile(DataSetCacheFileName(fileName));
  ErrorMessagesCollect().LoadFromFile(ErrorMessageCacheFileName(fileName));
  TableInfoCollect().ValidateUnverified = validate;
  DataSetInfoCollect().VerifyLoaded = validate;
  return existed;
}
