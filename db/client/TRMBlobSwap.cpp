/*
 * Keeps blob values in local files so that a later read can be served from disk, and drops the
 * files that no longer fit. Saving and loading build the same file name from table, field and key,
 * let the connection's handlers change or refuse it, and pass the opened file to the blob stream.
 * The format functions put a header before the value and read it back through a bounds-checked
 * reader. A background thread, held in a process-wide list, checks a folder over its own
 * connection. One recursive lock makes all of them take turns on the files.
 */
#include "db/client/TRMBlobSwap.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "db/client/TRMBlobStream.h"
#include "db/client/TRMDatabase.h"
#include "db/client/TRMTransaction.h"
#include "platform/runtime/SysUtils.h"

namespace {

// Writes the lowest byte first whatever the machine's own byte order, so 258 becomes 02 01 00 00.
// TSwapReader::Int32 puts the bytes together in the same order; the two must change together.
void WriteInt32(TStream* stream, Integer value) {
  const auto bits = static_cast<uint32_t>(value);
  const unsigned char bytes[4] = {
      static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
      static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 24)};
  stream->WriteBuffer(bytes, 4);
}

// An empty text is just four zero bytes. For a table or field name, NameMatches later takes that
// length of 0 as a match for any name.
void WriteCountedText(TStream* stream, const AnsiString& text) {
  WriteInt32(stream, static_cast<Integer>(text.size()));
  if (!text.empty())
    stream->WriteBuffer(text.data(), static_cast<LongInt>(text.size()));
}

// Reads a file whose length fields come from outside: every read is checked
// against the bytes left, so a length pointing past the end fails instead of
// allocating or reading beyond the file.
class TSwapReader {
 public:
  // The count of bytes left starts at the size of the whole stream, which is right only because
  // the position is set back to 0 here.
  explicit TSwapReader(TStream* stream) : FStream(stream), FLeft(stream->Size()) {
    stream->SetPosition(0);
  }

  // The test for a negative count matters because lengths are read as signed numbers: the bytes FF
  // FF FF FF arrive here as -1.
  bool Fits(Int64 count) const { return count >= 0 && count <= FLeft; }

  bool Bytes(void* buffer, Int64 count) {
    if (!Fits(count))
      return false;
    // A read that delivers fewer bytes than asked is a failure too, and FLeft then stays as it
    // was. Callers give up at the first false, so the reader is not used after that.
    if (count > 0 && FStream->Read(buffer, static_cast<LongInt>(count)) != count)
      return false;
    FLeft -= count;
    return true;
  }

  bool Int32(Integer& value) {
    unsigned char bytes[4];
    if (!Bytes(bytes, 4))
      return false;
    value = static_cast<Integer>(
        static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
        static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
    return true;
  }

  // The length is tested before the text is sized, so a false length cannot cause an allocation
  // larger than what is left of the file.
  bool Text(Integer length, AnsiString& text) {
    if (!Fits(length))
      return false;
    text.assign(static_cast<size_t>(length), '\0');
    return Bytes(text.data(), length);
  }

  // The signature, the version and the blob id.
  bool Start(ISC_QUAD& id) {
    char signature[BlobSwapSignatureLength];
    Integer version = 0;
    Integer high = 0;
    Integer low = 0;
    // The order of the tests is the order of the fields in the file. The id is assigned only after
    // both of its halves were read, so a failed start leaves the caller's id untouched.
    if (!Bytes(signature, BlobSwapSignatureLength) ||
        std::memcmp(signature, BlobSwapSignature, BlobSwapSignatureLength) != 0 ||
        !Int32(version) || version != BlobSwapVersion || !Int32(high) || !Int32(low))
      return false;
    id.gds_quad_high = high;
    id.gds_quad_low = static_cast<ISC_ULONG>(low);
    return true;
  }

 private:
  TStream* FStream;
  Int64 FLeft;
};

// A stored name of length 0 stands for any name.
bool NameMatches(TSwapReader& reader, const AnsiString& expected) {
  Integer length = 0;
  AnsiString stored;
  // The text is read even when its length is 0, which keeps the reader placed at the next field.
  if (!reader.Int32(length) || !reader.Text(length, stored))
    return false;
  return length == 0 || stored == expected;
}

bool IsSafeNamePart(const AnsiString& part) {
  return part != "." && part != ".." && part.find_first_of("\\/") == AnsiString::npos;
}

}  // namespace

AnsiString BlobSwapKeyText(const std::vector<Variant>& keyValues) {
  AnsiString text;
  // Key values 5 and "A" give "5_A". Different keys can give the same text, as "a_b" alone and "a"
  // with "b" do; the key count in the file header tells such records apart when the file is read.
  for (size_t i = 0; i < keyValues.size(); ++i) {
    if (i > 0)
      text += '_';
    text += VarToStr(keyValues[i]);
  }
  return text;
}

AnsiString BlobSwapFileName(const AnsiString& swapPath, const AnsiString& tableName,
                            const AnsiString& fieldName, const AnsiString& keyText) {
  // The key text may be empty, unlike the two names. It is still tested for separators, because
  // key values are data and would otherwise be able to name another folder.
  if (tableName.empty() || fieldName.empty() || !IsSafeNamePart(tableName) ||
      !IsSafeNamePart(fieldName) || !IsSafeNamePart(keyText))
    return "";
  return swapPath + tableName + "\\" + fieldName + "\\" + keyText + ".blb";
}

void WriteBlobSwapFile(TStream* stream, const TBlobSwapHeader& header, const char* value,
                       Integer size) {
  // Cutting the stream to nothing first removes the rest of a longer earlier value, which would
  // otherwise remain behind the new one.
  stream->SetSize(0);
  stream->SetPosition(0);
  if (size <= 0)
    return;
  stream->WriteBuffer(BlobSwapSignature, BlobSwapSignatureLength);
  WriteInt32(stream, BlobSwapVersion);
  WriteInt32(stream, header.BlobID.gds_quad_high);
  WriteInt32(stream, static_cast<Integer>(header.BlobID.gds_quad_low));
  WriteInt32(stream, size);
  WriteInt32(stream, header.KeyCount);
  WriteCountedText(stream, header.TableName);
  WriteCountedText(stream, header.FieldName);
  WriteCountedText(stream, header.KeyText);
  stream->WriteBuffer(value, size);
}

bool ReadBlobSwapFile(TStream* stream, const TBlobSwapHeader& expected, std::vector<char>& value) {
  TSwapReader reader(stream);
  ISC_QUAD id{};
  Integer length = 0;
  Integer keyCount = 0;
  if (!reader.Start(id) || id.gds_quad_high != expected.BlobID.gds_quad_high ||
      id.gds_quad_low != expected.BlobID.gds_quad_low)
    return false;
  // The stored length is compared with the one the caller expects before anything is allocated for
  // the value. A file written for another version of the blob usually fails at the id already.
  if (!reader.Int32(length) || length != expected.ValueLength || !reader.Int32(keyCount) ||
      keyCount != expected.KeyCount)
    return false;
  if (!NameMatches(reader, expected.TableName) || !NameMatches(reader, expected.FieldName))
    return false;
  Integer keyLength = 0;
  AnsiString keyText;
  // The key text has to match exactly, with no length that stands for any key. Comparing the
  // lengths first avoids reading a text that cannot be equal.
  if (!reader.Int32(keyLength) || keyLength != static_cast<Integer>(expected.KeyText.size()) ||
      !reader.Text(keyLength, keyText) || keyText != expected.KeyText)
    return false;
  if (!reader.Fits(length))
    return false;
  std::vector<char> bytes(static_cast<size_t>(length));
  if (!reader.Bytes(bytes.data(), length))
    return false;
  // The caller's vector is replaced only here, after the last check, so a rejected file leaves its
  // contents alone.
  value = std::move(bytes);
  return true;
}

// Looks no further than the blob id: names, key and value are not compared, since the validation
// thread has no record to compare them with.
bool ReadBlobSwapID(TStream* stream, ISC_QUAD& id) {
  TSwapReader reader(stream);
  return reader.Start(id);
}

// The mutex is recursive so that code already holding it can call something that takes it again on
// the same thread.
std::recursive_mutex& BlobSwapLock() {
  static std::recursive_mutex lock;
  return lock;
}

// ---------------------------------------------------------------------------
// Validation thread

TValidateBlobCacheThread::TValidateBlobCacheThread(TTRMDatabase* database, const AnsiString& folder)
    : TThread(true), FFolder(folder) {
  // The check gets its own connection and transaction, so its work on the background thread does
  // not mix with the statements of the caller's connection.
  FDatabase = std::make_unique<TTRMDatabase>();
  FDatabase->SetName("dbValidateBlobCache");
  FDatabase->SetLibraryName(database->LibraryName());
  // A remote connection's name already addresses its server. A local one is
  // opened the same way: here the client library's embedded engine opens a
  // local file without a server, so no host prefix is put in front.
  FDatabase->SetDBName(database->DBName());
  FDatabase->SetSQLDialect(database->SQLDialect());
  FDatabase->DBParams()->Assign(database->DBParams());
  // Nobody could answer a login dialog from this thread, and the check has no use for the server's
  // time, which would cost a query on opening.
  FDatabase->UseLoginPrompt = false;
  FDatabase->SynchronizeTime = false;
  FTransaction = std::make_unique<TTRMTransaction>();
  FTransaction->SetName("trValidateBlobCache");
  FTransaction->TRParams()->SetText("read\nisc_tpb_nowait\nread_committed\nrec_version");
  FTransaction->SetDefaultDatabase(FDatabase.get());
}

namespace {

// Ends the check's own connection; failures to end it are of no interest.
void EndConnection(std::unique_ptr<TTRMDatabase>& database,
                   std::unique_ptr<TTRMTransaction>& transaction) {
  try {
    // The transaction is committed before the connection closes and freed before the database it
    // points to. Each step has its own try block, so a failed commit does not keep the connection
    // from being closed.
    if (transaction && transaction->Active())
      transaction->Commit();
  } catch (const Exception&) {
  }
  transaction.reset();
  try {
    if (database)
      database->Close();
  } catch (const Exception&) {
  }
  database.reset();
}

}  // namespace

TValidateBlobCacheThread::~TValidateBlobCacheThread() {
  // A running Execute uses the members of this object, so it has to finish before they are
  // destroyed. A thread still suspended has no run to wait for.
  if (!Suspended()) {
    Terminate();
    WaitFor();
  }
  EndConnection(FDatabase, FTransaction);
}

void TValidateBlobCacheThread::Execute() {
  // The connection ends with the check, not when the thread is freed.
  struct TEnd {
    TValidateBlobCacheThread* Thread;
    // A destructor does this work so that the connection also ends when ValidateFolder throws.
    ~TEnd() { EndConnection(Thread->FDatabase, Thread->FTransaction); }
  } end{this};
  ValidateFolder(IncludeTrailingPathDelimiter(FFolder));
}

void TValidateBlobCacheThread::ValidateFolder(const AnsiString& folder) {
  const Integer fileAttributes =
      faReadOnly | faHidden | faSysFile | faVolumeID | faDirectory | faArchive;
  TSearchRec entry;
  if (FindFirst(folder + "*.blb", fileAttributes, entry) == 0) {
    do {
      if ((entry.Attr & ~fileAttributes) == 0 && (entry.Attr & faDirectory) == 0)
        ValidateFile(folder + entry.Name);
    } while (!Terminated() && FindNext(entry) == 0);
  }
  FindClose(entry);
  TSearchRec sub;
  if (FindFirst(folder + "*", faDirectory, sub) == 0) {
    do {
      // The comparison is for equality, so a folder that carries a further attribute, such as
      // hidden, is not entered. The names "." and ".." would lead back into the same tree without
      // end.
      if (sub.Attr == faDirectory && sub.Name != "." && sub.Name != "..")
        ValidateFolder(folder + sub.Name + PathDelim);
    } while (!Terminated() && FindNext(sub) == 0);
  }
  FindClose(sub);
}

void TValidateBlobCacheThread::ValidateFile(const AnsiString& fileName) {
  // The lock is held from the reading of the id to the deletion. Otherwise a save could put a new
  // file in place after the check, and the deletion would hit that one. Saves and loads wait
  // during the server call.
  std::lock_guard guard(BlobSwapLock());
  bool opened = false;
  try {
    ISC_QUAD id{};
    bool isSwapFile = false;
    {
      // The inner block closes the file before DeleteFile runs; Windows refuses to delete a file
      // that is still open without delete sharing.
      TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
      isSwapFile = ReadBlobSwapID(&file, id);
    }
    opened = isSwapFile && BlobOpens(id);
  } catch (const std::exception&) {
  }
  if (!opened)
    DeleteFile(fileName);
}

// Connects on first use, so a folder without a single readable swap file costs no attach. Later
// files reuse the same connection and transaction.
bool TValidateBlobCacheThread::BlobOpens(const ISC_QUAD& id) {
  if (!FDatabase->Connected())
    FDatabase->Open();
  if (!FTransaction->Active())
    FTransaction->StartTransaction();
  return BlobExist(FDatabase->ClientLibrary(), FDatabase->Handle(), FTransaction->Handle(), id);
}

namespace {

// The validation threads started and not yet freed. The program's exit
// stops those still running and waits for them: left running, they used
// the client library and the swap lock while the exit took them down.
class TValidationThreads {
 public:
  ~TValidationThreads() {
    std::lock_guard guard(FLock);
    // All threads are told to stop before the first is waited for, so they wind down side by side
    // and not one after another.
    for (auto& thread : FThreads)
      thread->Terminate();
    FThreads.clear();  // each waits for its end
  }

  void Add(std::unique_ptr<TValidateBlobCacheThread> thread) {
    std::lock_guard guard(FLock);
    // Finished threads are freed here, when the next one is added; this keeps the list from
    // growing with each connect.
    std::erase_if(FThreads, [](const auto& done) { return done->Finished(); });
    FThreads.push_back(std::move(thread));
  }

 private:
  std::mutex FLock;
  std::vector<std::unique_ptr<TValidateBlobCacheThread>> FThreads;
};

TValidationThreads& ValidationThreads() {
  // The threads take the swap lock: made first, it outlives them.
  BlobSwapLock();
  static TValidationThreads threads;
  return threads;
}

}  // namespace

void StartBlobCacheValidation(TTRMDatabase* database, const AnsiString& swapPath) {
  if (!database->Connected() || swapPath.empty() || !DirectoryExists(swapPath))
    return;
  TValidationThreads& threads = ValidationThreads();
  // The thread's own database object is given no swap settings, so its connect does not start a
  // further validation.
  auto thread = std::make_unique<TValidateBlobCacheThread>(database, swapPath);
  thread->Start();
  threads.Add(std::move(thread));
}

// ---------------------------------------------------------------------------
// Saving and loading the values of blob streams

AnsiString BlobSwapPathOf(const TTRMBlobStream& stream) {
  TTRMDatabase* database = stream.Database();
  if (!database || !database->BlobSwapSettings() ||
      database->ComponentState().Contains(csDesigning))
    return AnsiString();
  return database->BlobSwapSettings()->SwapPath();
}

void SaveBlobToSwap(TTRMBlobStream& stream) {
  const AnsiString swapPath = BlobSwapPathOf(stream);
  // Refuses a value that came from a swap file, is not fully loaded, or belongs to a stream that
  // only writes. A blob id whose high half is 0 is not permanent and could not identify the value
  // later.
  if (swapPath.empty() || stream.LoadedFromSwap() || !stream.Loaded() || stream.Mode() == bmWrite ||
      stream.BlobID().gds_quad_high == 0)
    return;
  TTRMDatabase* database = stream.Database();
  if (stream.Size() < database->BlobSwapSettings()->MinSizeToSwap())
    return;
  AnsiString fileName = BlobSwapFileName(swapPath, stream.TableName(), stream.FieldName(),
                                         BlobSwapKeyText(stream.KeyValues()));
  // The folders are made for the built name, before the handler runs. A handler that moves the
  // file elsewhere has to provide that folder itself.
  if (fileName.empty() || !ForceDirectories(ExtractFilePath(fileName)))
    return;
  bool canSave = true;
  if (database->BeforeSaveBlobToSwap)
    database->BeforeSaveBlobToSwap(stream.TableName(), stream.FieldName(), stream.KeyValues(),
                                   &stream, fileName, canSave);
  if (!canSave || fileName.empty())
    return;
  if (!stream.KeyValues().empty() && !stream.TableName().empty()) {
    // Only the file work is under the lock. The handlers before and after run without it, so a
    // slow handler does not hold up other threads.
    std::lock_guard guard(BlobSwapLock());
    try {
      TFileStream file(fileName, fmCreate);
      stream.SaveToStream(&file, true);
    } catch (const std::exception&) {
      // A swap file is only a copy: the value stays served by the server.
    }
  }
  if (database->AfterSaveBlobToSwap)
    database->AfterSaveBlobToSwap(stream.TableName(), stream.FieldName(), stream.KeyValues(),
                                  fileName);
}

bool LoadBlobFromSwap(TTRMBlobStream& stream) {
  const AnsiString swapPath = BlobSwapPathOf(stream);
  if (swapPath.empty())
    return false;
  TTRMDatabase* database = stream.Database();
  AnsiString fileName = BlobSwapFileName(swapPath, stream.TableName(), stream.FieldName(),
                                         BlobSwapKeyText(stream.KeyValues()));
  // A missing folder only clears the name and does not return, so the handler is still asked and
  // may supply a file of its own.
  if (!fileName.empty() && !DirectoryExists(ExtractFilePath(fileName)))
    fileName.clear();
  bool canLoad = true;
  if (database->BeforeLoadBlobFromSwap)
    database->BeforeLoadBlobFromSwap(stream.TableName(), stream.FieldName(), stream.KeyValues(),
                                     fileName, canLoad);
  if (!canLoad || fileName.empty())
    return false;
  {
    // The test for existence is under the same lock as the opening, so the validation thread
    // cannot delete the file between the two.
    std::lock_guard guard(BlobSwapLock());
    if (!FileExists(fileName))
      return false;
    bool accepted = false;
    try {
      TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
      accepted = stream.LoadFromStream(&file, true);
    } catch (const std::exception&) {
    }
    // The file stream is already closed here, at the end of the try block. With the rejected file
    // gone, a later save can write a fresh one.
    if (!accepted) {
      DeleteFile(fileName);
      return false;
    }
  }
  if (database->AfterLoadBlobFromSwap)
    database->AfterLoadBlobFromSwap(stream.TableName(), stream.FieldName(), stream.KeyValues(),
                                    fileName);
  return true;
}
