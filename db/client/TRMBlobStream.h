// One blob value held in memory: read whole from the server on first access,
// read, sought and written like any stream, with the value before the first
// change kept for cancelling, and written back as a new blob on Finalize.
// Also the blob routines on a client library and the per-connection blob
// filters.
#pragma once

#include <ibase.h>

#include <functional>
#include <memory>
#include <vector>

#include "db/client/IBClientLibrary.h"
#include "db/client/TRMBlobSwap.h"
#include "platform/data/DB.h"
#include "platform/runtime/Streams.h"
#include "platform/runtime/Variants.h"

class TTRMDatabase;
class TTRMTransaction;

// Reports progress of a blob read or write: the total size, the bytes so far;
// setting stop ends a read early.
using TBlobProgress = std::function<void(Integer total, Integer done, bool& stop)>;

class TTRMBlobStream : public TStream {
  RUNTIME_CLASS(TTRMBlobStream, TStream)
 public:
  TTRMBlobStream();
  TTRMBlobStream(Integer fieldNo, std::vector<TTRMBlobStream*>* streamList,
                 const AnsiString& tableName, const AnsiString& fieldName,
                 const std::vector<Variant>& keyValues);
  ~TTRMBlobStream() override;

  void SetDatabase(TTRMDatabase* value);
  TTRMDatabase* Database() const { return FDatabase; }
  void SetTransaction(TTRMTransaction* value);
  TTRMTransaction* Transaction() const { return FTransaction; }
  void SetUpdateTransaction(TTRMTransaction* value) { FUpdateTransaction = value; }
  TTRMTransaction* GetEffectiveTransaction() const;
  void SetMode(TBlobStreamMode value);
  TBlobStreamMode Mode() const { return FMode; }
  void SetBlobID(const ISC_QUAD& value);
  const ISC_QUAD& BlobID() const { return FBlobID; }
  void SetSubType(Integer value) { FSubType = value; }
  Integer SubType() const { return FSubType; }
  void SetCharSet(Integer id) { FCharSet = id; }
  Integer CharSet() const { return FCharSet; }
  // A value that lives only on the client: never read from or written to the
  // server.
  void SetClientField(bool value) { FClientField = value; }
  // Leaves the connection's blob filter out (for copies between blobs of the
  // same subtype).
  void SetSkipFilter(bool value) { FSkipFilter = value; }
  bool Loaded() const { return FLoaded; }
  // The value came from a local swap file rather than the server.
  bool LoadedFromSwap() const { return FLoadedFromSwap; }
  // What names the value's swap file.
  const AnsiString& TableName() const { return FTableName; }
  const AnsiString& FieldName() const { return FFieldName; }
  const std::vector<Variant>& KeyValues() const { return FKeyValues; }
  void SetSwapKey(const AnsiString& tableName, const AnsiString& fieldName,
                  const std::vector<Variant>& keyValues) {
    FTableName = tableName;
    FFieldName = fieldName;
    FKeyValues = keyValues;
  }
  bool Modified() const { return FModified; }
  Integer FieldNo() const { return FFieldNo; }
  Integer MaxSegmentSize() const { return FMaxSegmentSize; }
  Integer SegmentCount() const { return FSegmentCount; }
  SmallInt BlobType() const { return FBlobType; }

  LongInt Read(void* buffer, LongInt count) override;
  LongInt Write(const void* buffer, LongInt count) override;
  Int64 Seek(Int64 offset, Word origin) override;
  Int64 Size() override;
  void SetSize(Int64 newSize) override;
  Int64 SeekWithProgress(Int64 offset, Word origin, const TBlobProgress& progress);
  LongInt ReadOldValue(void* buffer, LongInt count);
  Int64 SeekOldValue(Int64 offset, Word origin);

  AnsiString AsString();
  WideString AsWideString();
  // The whole value as bytes.
  AnsiString ReadAll();

  void Truncate();
  void SaveToStream(TStream* stream, bool withHeader);
  bool LoadFromStream(TStream* stream, bool withHeader);
  void Finalize(bool onlyMarkSaved, bool force, const TBlobProgress& progress = {});
  void FinalizeAndMarkSaved();
  void UpdateBlobID(const ISC_QUAD& id);
  void Cancel();
  void ReleaseBuffers();
  void FreeOldBuffer();

 private:
  void Load(const TBlobProgress& progress = {});
  void LoadFromServer(const TBlobProgress& progress);
  TBlobSwapHeader SwapHeader(Integer valueLength) const;
  bool LoadFromSwapFile(TStream* stream);
  // Runs work on the open blob handle, then closes the blob, also when work
  // fails (a failing close then stays unreported).
  void UseOpenBlob(IIBClientLibrary* library, const std::function<void()>& work);
  // Text kept in UTF-8 by the connection: a text blob of a Unicode character
  // set, or of a Unicode connection, where blob character sets are kept.
  bool HoldsUtf8Text() const;
  void CheckHandles(bool forWriting);
  void MoveToOldBuffer();
  ISC_STATUS Check(ISC_STATUS status, bool raise);
  IIBClientLibrary* Library() const;
  bool IsZeroId() const { return FBlobID.gds_quad_high == 0 && FBlobID.gds_quad_low == 0; }

  TTRMDatabase* FDatabase = nullptr;
  TTRMTransaction* FTransaction = nullptr;
  TTRMTransaction* FUpdateTransaction = nullptr;
  ISC_QUAD FBlobID{};
  Integer FMaxSegmentSize = 0;
  Integer FSegmentCount = 0;
  SmallInt FBlobType = 0;
  Integer FSubType = 0;
  std::vector<char> FBuffer;
  std::unique_ptr<std::vector<char>> FOldBuffer;
  bool FLoaded = false;
  bool FLoadedFromSwap = false;
  // The length of the value that the server reported when it was read.
  Integer FServerSize = 0;
  isc_blob_handle FBlobHandle = 0;
  TBlobStreamMode FMode = bmRead;
  bool FModified = false;
  Int64 FPosition = 0;
  std::vector<TTRMBlobStream*>* FStreamList = nullptr;
  Integer FIndexInList = -1;
  Integer FFieldNo = -1;
  bool FSaveOldOnFirstChange = true;
  AnsiString FTableName;
  AnsiString FFieldName;
  std::vector<Variant> FKeyValues;
  bool FClientField = false;
  bool FSkipFilter = false;
  Integer FCharSet = -1;
};

// Blob routines on a client library. A failing status raises the database
// error; without a library they raise "Can't perform operation %s. Unknown
// client library".
void GetBlobInfo(IIBClientLibrary* library, isc_blob_handle& blob, Integer& segmentCount,
                 Integer& maxSegmentSize, Integer& totalSize, SmallInt& blobType);
void ReadBlob(IIBClientLibrary* library, isc_blob_handle& blob, std::vector<char>& buffer,
              Integer totalSize, const TBlobProgress& progress);
void ReadBlobToEnd(IIBClientLibrary* library, isc_blob_handle& blob, std::vector<char>& buffer,
                   Integer& size, const TBlobProgress& progress);
void WriteBlob(IIBClientLibrary* library, isc_blob_handle& blob, const char* buffer, Integer size,
               const TBlobProgress& progress);
bool BlobExist(IIBClientLibrary* library, isc_db_handle db, isc_tr_handle tr, ISC_QUAD blobId);

// A connection's blob filters: bytes of blobs with a negative subtype pass
// through a filter's encode routine on the way to the server and its decode
// routine on the way back. A routine may replace the buffer.
using TBlobFilterRoutine = std::function<void(std::vector<char>& buffer)>;

class TBlobFilterList {
 public:
  void Register(Integer subType, TBlobFilterRoutine encode, TBlobFilterRoutine decode);
  bool HasFilter(Integer subType);
  void Apply(std::vector<char>& buffer, Integer subType, bool encode);

 private:
  struct TEntry {
    Integer SubType;
    TBlobFilterRoutine Encode;
    TBlobFilterRoutine Decode;
  };
  const TEntry* Find(Integer subType);

  std::vector<TEntry> FEntries;
  bool FSorted = true;
};

// The blob filters of each connection. No part of this program registers
// one; without filters the bytes pass unchanged.
void RegisterBlobFilter(TTRMDatabase* database, Integer subType, TBlobFilterRoutine encode,
                        TBlobFilterRoutine decode);
bool HasBlobFilter(TTRMDatabase* database, Integer subType);
void ApplyBlobFilter(TTRMDatabase* database, std::vector<char>& buffer, Integer subType,
                     bool encode);
