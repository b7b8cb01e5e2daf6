// Local swap files of blob values: a blob read from the server is kept in a
// file named after its table, field and record key, and read from there the
// next time. This unit holds the file format, the file names, the
// process-wide file lock and the thread that removes stale files.
#pragma once

#include <ibase.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/runtime/Streams.h"
#include "platform/runtime/Threads.h"
#include "platform/runtime/Variants.h"

class TTRMBlobStream;
class TTRMDatabase;
class TTRMTransaction;

// What a connection's blob swap settings answer. The dataset layer's
// settings object implements it and hands it to the connection, which owns
// it; a connection without one does not swap.
class IBlobSwapSettings {
 public:
  virtual ~IBlobSwapSettings() = default;
  // The folder for swap files, ending in a separator; empty while swapping
  // is off.
  virtual AnsiString SwapPath() const = 0;
  // Values shorter than this are not saved.
  virtual Integer MinSizeToSwap() const = 0;
};

// The connection's swap events. A handler may change the file name or
// refuse the save or load.
using TBeforeSaveBlobToSwap =
    std::function<void(const AnsiString& tableName, const AnsiString& fieldName,
                       const std::vector<Variant>& recordKeyValues, TStream* stream,
                       AnsiString& fileName, bool& canSave)>;
using TBeforeLoadBlobFromSwap = std::function<void(
    const AnsiString& tableName, const AnsiString& fieldName,
    const std::vector<Variant>& recordKeyValues, AnsiString& fileName, bool& canLoad)>;
using TAfterSaveLoadBlobSwap =
    std::function<void(const AnsiString& tableName, const AnsiString& fieldName,
                       const std::vector<Variant>& recordKeyValues, const AnsiString& fileName)>;

// The first bytes of every swap file and the only format version.
inline constexpr char BlobSwapSignature[] = "TRM$BLOB_BODY";
inline constexpr Integer BlobSwapSignatureLength = 13;
inline constexpr Integer BlobSwapVersion = 1;

// What a swap file says about its value. ValueLength is the length of the
// value as the server stores it.
struct TBlobSwapHeader {
  ISC_QUAD BlobID{};
  Integer ValueLength = 0;
  Integer KeyCount = 0;
  AnsiString TableName;
  AnsiString FieldName;
  AnsiString KeyText;
};

// The key values as text, joined with "_".
AnsiString BlobSwapKeyText(const std::vector<Variant>& keyValues);

// swapPath + table + "\" + field + "\" + key text + ".blb"; swapPath ends in
// a separator. Empty when a part would lead out of its folder (a separator,
// "." or "..") or the table or field name is empty: such a value is not
// swapped.
AnsiString BlobSwapFileName(const AnsiString& swapPath, const AnsiString& tableName,
                            const AnsiString& fieldName, const AnsiString& keyText);

// Writes the header and the value from the stream's start. A value of no
// bytes is written as an empty file.
void WriteBlobSwapFile(TStream* stream, const TBlobSwapHeader& header, const char* value,
                       Integer size);

// Reads a swap file from the stream's start and accepts it only when it is
// whole and its header matches `expected` field by field (a stored table or
// field name of length 0 matches any); then value holds the stored bytes.
bool ReadBlobSwapFile(TStream* stream, const TBlobSwapHeader& expected, std::vector<char>& value);

// The blob id of a stream that begins with the signature and version; false
// for anything else.
bool ReadBlobSwapID(TStream* stream, ISC_QUAD& id);

// Guards every open, read, write and deletion of a swap file, on every thread.
std::recursive_mutex& BlobSwapLock();

// Walks a swap folder and its sub-folders once and deletes every "*.blb"
// file that is not a swap file or whose blob no longer opens, through a
// connection and transaction of its own.
class TValidateBlobCacheThread : public TThread {
  RUNTIME_CLASS(TValidateBlobCacheThread, TThread)
 public:
  // Created suspended; the connection is a new one to database's file with
  // its parameter lines.
  TValidateBlobCacheThread(TTRMDatabase* database, const AnsiString& folder);
  ~TValidateBlobCacheThread() override;

 protected:
  void Execute() override;

 private:
  void ValidateFolder(const AnsiString& folder);
  void ValidateFile(const AnsiString& fileName);
  bool BlobOpens(const ISC_QUAD& id);

  std::unique_ptr<TTRMDatabase> FDatabase;
  std::unique_ptr<TTRMTransaction> FTransaction;
  AnsiString FFolder;
};

// The swap path of a stream's connection when swapping applies to it (the
// connection is not being designed and its settings give a path); else
// empty.
AnsiString BlobSwapPathOf(const TTRMBlobStream& stream);

// Saves a value just read from the server, or just posted, to its swap file
// when swapping applies, the value did not itself come from a swap file, is
// at least the minimum size and has a permanent blob id. Failures to write
// the file are ignored.
void SaveBlobToSwap(TTRMBlobStream& stream);

// Tries the stream's swap file once the server has reported the blob's
// length; true when the file delivered the value. A rejected file is
// deleted; a load refused by the connection's handler leaves it in place.
bool LoadBlobFromSwap(TTRMBlobStream& stream);

// Starts a validation thread when database is connected and swapPath names
// an existing folder. The thread is freed when the next one starts, or at
// the program's exit, which stops it first when it still runs.
void StartBlobCacheValidation(TTRMDatabase* database, const AnsiString& swapPath);
