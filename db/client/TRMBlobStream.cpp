/*
 * Moves blob values between the server and a memory buffer, using free routines over the client
 * library and filter lists kept per connection under one mutex. Reading, seeking and writing go
 * through Load, which does nothing while FLoaded is set; otherwise it starts an empty value, or
 * opens the blob and takes a matching swap file or the server's bytes. The first change moves the
 * loaded value to FOldBuffer, from where Cancel brings it back. Finalize writes the buffer as a
 * new blob and adopts its id. Changing the database, transaction, mode or blob id clears FLoaded.
 */
#include "db/client/TRMBlobStream.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "db/client/StdFuncs.h"
#include "db/client/TRMBlobSwap.h"
#include "db/client/TRMDatabase.h"
#include "db/client/TRMErrors.h"
#include "db/client/TRMTransaction.h"
#include "platform/runtime/CodePages.h"
#include "platform/runtime/Format.h"

namespace {

// The segment calls take their length as an unsigned short, so this is the most one call can move.
constexpr Integer kMaxSegment = 65535;
constexpr Integer kTextSubType = 1;
const char* const kOperation = "BlobStream";

void CheckLibrary(IIBClientLibrary* library, const char* operation) {
  if (!library)
    throw Exception(Format("Can't perform operation %s. Unknown client library", {operation}));
}

void RaiseOnStatus(IIBClientLibrary* library, ISC_STATUS status) {
  if (status > 0)
    RaiseStatusError(library, nullptr);
}

}  // namespace

// ---------------------------------------------------------------------------
// Blob routines

void GetBlobInfo(IIBClientLibrary* library, isc_blob_handle& blob, Integer& segmentCount,
                 Integer& maxSegmentSize, Integer& totalSize, SmallInt& blobType) {
  // The answer is a run of items, each a tag byte, a two-byte length and then the value. A
  // four-byte value therefore moves pos on by 7. Items the server does not report stay zero.
  CheckLibrary(library, "GetBlobInfo");
  const char items[] = {isc_info_blob_num_segments, isc_info_blob_max_segment,
                        isc_info_blob_total_length, isc_info_blob_type};
  char answer[100] = {};
  RaiseOnStatus(library, library->isc_blob_info(StatusVector(), &blob, sizeof items, items,
                                                sizeof answer, answer));
  segmentCount = maxSegmentSize = totalSize = 0;
  blobType = 0;
  Integer pos = 0;
  while (pos + 3 <= static_cast<Integer>(sizeof answer) && answer[pos] != isc_info_end) {
    char item = answer[pos];
    Integer length = library->isc_vax_integer(answer + pos + 1, 2);
    // A length reaching past the answer ends the parse before the value is read.
    if (pos + 3 + length > static_cast<Integer>(sizeof answer))
      break;
    Integer value = library->isc_vax_integer(answer + pos + 3, static_cast<short>(length));
    switch (item) {
      case isc_info_blob_num_segments:
        segmentCount = value;
        break;
      case isc_info_blob_max_segment:
        maxSegmentSize = value;
        break;
      case isc_info_blob_total_length:
        totalSize = value;
        break;
      case isc_info_blob_type:
        blobType = static_cast<SmallInt>(value);
        break;
      default:
        break;
    }
    pos += 3 + length;
  }
}

// Fills the buffer piece by piece without regard to segment borders. For a total of 70000 the
// first call asks for 65535 bytes and, if it gets them all, the second asks for 4465.
void ReadBlob(IIBClientLibrary* library, isc_blob_handle& blob, std::vector<char>& buffer,
              Integer totalSize, const TBlobProgress& progress) {
  CheckLibrary(library, "ReadBlob");
  buffer.resize(static_cast<size_t>(totalSize));
  Integer done = 0;
  while (done < totalSize) {
    unsigned short got = 0;
    unsigned short want = static_cast<unsigned short>(std::min(totalSize - done, kMaxSegment));
    ISC_STATUS status =
        library->isc_get_segment(StatusVector(), &blob, &got, want, buffer.data() + done);
    // isc_segment is no failure: the segment was longer than the room offered, and the next call
    // delivers the rest.
    if (status > 0 && status != isc_segment)
      RaiseStatusError(library, nullptr);
    done += got;
    if (progress) {
      bool stop = false;
      progress(totalSize, done, stop);
      if (stop)
        break;
    }
    if (got == 0 && status == 0)
      break;
  }
  // After an early stop the buffer is cut to the bytes that really arrived.
  buffer.resize(static_cast<size_t>(done));
}

// Reads until the server reports the end, since the announced length cannot be relied on here.
// Each round needs room for a full segment: a buffer of 100 bytes first grows to 65535, and after
// 100 bytes have been read it grows to 65635.
void ReadBlobToEnd(IIBClientLibrary* library, isc_blob_handle& blob, std::vector<char>& buffer,
                   Integer& size, const TBlobProgress& progress) {
  CheckLibrary(library, "ReadBlob");
  size = 0;
  for (;;) {
    // Text converted by the server may come out longer than announced.
    if (buffer.size() - static_cast<size_t>(size) < static_cast<size_t>(kMaxSegment))
      buffer.resize(static_cast<size_t>(size) + kMaxSegment);
    unsigned short got = 0;
    ISC_STATUS status =
        library->isc_get_segment(StatusVector(), &blob, &got, kMaxSegment, buffer.data() + size);
    if (status == isc_segstr_eof)
      break;
    if (status > 0 && status != isc_segment)
      RaiseStatusError(library, nullptr);
    size += got;
    if (progress) {
      bool stop = false;
      // The final size is not known yet, so the buffer's current size serves as the total; the
      // call after the loop reports the true one.
      progress(static_cast<Integer>(buffer.size()), size, stop);
      if (stop)
        break;
    }
  }
  buffer.resize(static_cast<size_t>(size));
  if (progress) {
    bool stop = false;
    progress(size, size, stop);
  }
}

// A size of zero puts no segment at all, which leaves the newly created blob empty.
void WriteBlob(IIBClientLibrary* library, isc_blob_handle& blob, const char* buffer, Integer size,
               const TBlobProgress& progress) {
  CheckLibrary(library, "WriteBlob");
  Integer done = 0;
  while (done < size) {
    unsigned short piece = static_cast<unsigned short>(std::min(size - done, kMaxSegment));
    RaiseOnStatus(library, library->isc_put_segment(StatusVector(), &blob, piece, buffer + done));
    done += piece;
    if (progress) {
      bool stop = false;  // writing always runs to the end
      progress(size, done, stop);
    }
  }
}

// Opening the blob is the test, and it raises nothing: whatever makes the open fail, the answer is
// false.
bool BlobExist(IIBClientLibrary* library, isc_db_handle db, isc_tr_handle tr, ISC_QUAD blobId) {
  CheckLibrary(library, "BlobExist");
  isc_blob_handle blob = 0;
  if (library->isc_open_blob2(StatusVector(), &db, &tr, &blob, &blobId, 0, nullptr) != 0)
    return false;
  library->isc_close_blob(StatusVector(), &blob);
  return true;
}

// ---------------------------------------------------------------------------
// Blob filters

void TBlobFilterList::Register(Integer subType, TBlobFilterRoutine encode,
                               TBlobFilterRoutine decode) {
  FEntries.push_back({subType, std::move(encode), std::move(decode)});
  // Sorting waits for the next Find, so a series of registrations costs one sort.
  FSorted = false;
}

// The stable sort keeps entries of equal subtype in the order of registration, and lower_bound
// returns the first of them. If subtype -5 is registered twice, the earlier pair of routines stays
// in use. The pointer holds only until the next Register, which may move the entries.
const TBlobFilterList::TEntry* TBlobFilterList::Find(Integer subType) {
  if (!FSorted) {
    std::stable_sort(FEntries.begin(), FEntries.end(),
                     [](const TEntry& a, const TEntry& b) { return a.SubType < b.SubType; });
    FSorted = true;
  }
  auto it = std::lower_bound(FEntries.begin(), FEntries.end(), subType,
                             [](const TEntry& e, Integer s) { return e.SubType < s; });
  return it != FEntries.end() && it->SubType == subType ? &*it : nullptr;
}

bool TBlobFilterList::HasFilter(Integer subType) {
  return Find(subType) != nullptr;
}

void TBlobFilterList::Apply(std::vector<char>& buffer, Integer subType, bool encode) {
  if (subType >= 0 || buffer.empty())
    return;
  const TEntry* entry = Find(subType);
  if (!entry)
    return;
  // Either routine may be left empty; the bytes then pass unchanged in that direction.
  const TBlobFilterRoutine& routine = encode ? entry->Encode : entry->Decode;
  if (routine)
    routine(buffer);
}

namespace {

std::mutex& FilterLock() {
  static std::mutex lock;
  return lock;
}

std::map<TTRMDatabase*, TBlobFilterList>& FilterLists() {
  static std::map<TTRMDatabase*, TBlobFilterList> lists;
  return lists;
}

// Runs as a destroy handler of the connection. The pointer serves only as the map key and is not
// followed.
void ForgetFilters(TObject* database) {
  std::lock_guard<std::mutex> guard(FilterLock());
  FilterLists().erase(static_cast<TTRMDatabase*>(database));
}

}  // namespace

void RegisterBlobFilter(TTRMDatabase* database, Integer subType, TBlobFilterRoutine encode,
                        TBlobFilterRoutine decode) {
  bool first;
  {
    std::lock_guard<std::mutex> guard(FilterLock());
    first = FilterLists().count(database) == 0;
    FilterLists()[database].Register(subType, std::move(encode), std::move(decode));
  }
  // Only the first filter of a connection adds the handler, so later registrations do not pile up
  // more of them. This happens after the lock is released.
  if (first) {
    // The list goes away with its connection.
    TNotifyCallBack handler;
    handler.Object = database;
    handler.Code.fill(0xBF);
    handler.Call = ForgetFilters;
    database->OnDestroyHandlers()->Add(handler);
  }
}

bool HasBlobFilter(TTRMDatabase* database, Integer subType) {
  std::lock_guard<std::mutex> guard(FilterLock());
  auto it = FilterLists().find(database);
  // The lookup may sort the list, so even this query needs the lock.
  return it != FilterLists().end() && it->second.HasFilter(subType);
}

void ApplyBlobFilter(TTRMDatabase* database, std::vector<char>& buffer, Integer subType,
                     bool encode) {
  if (subType >= 0 || buffer.empty())
    return;
  // The lock covers only the lookup. The routine runs outside it and may call these functions
  // itself without blocking on the mutex, which is not recursive. Entries added for other
  // connections do not move this list, as std::map keeps its elements in place; the pointer is
  // good until this connection's entry is erased.
  TBlobFilterList* list;
  {
    std::lock_guard<std::mutex> guard(FilterLock());
    auto it = FilterLists().find(database);
    if (it == FilterLists().end())
      return;
    list = &it->second;
  }
  list->Apply(buffer, subType, encode);
}

// ---------------------------------------------------------------------------
// TTRMBlobStream

TTRMBlobStream::TTRMBlobStream() = default;

TTRMBlobStream::TTRMBlobStream(Integer fieldNo, std::vector<TTRMBlobStream*>* streamList,
                               const AnsiString& tableName, const AnsiString& fieldName,
                               const std::vector<Variant>& keyValues)
    : FStreamList(streamList),
      FFieldNo(fieldNo),
      FTableName(tableName),
      FFieldName(fieldName),
      FKeyValues(keyValues) {
  if (FStreamList) {
    // The stream remembers its own slot, so the destructor can leave the list without searching
    // for it.
    FIndexInList = static_cast<Integer>(FStreamList->size());
    FStreamList->push_back(this);
  }
}

TTRMBlobStream::~TTRMBlobStream() {
  if (FBlobHandle) {
    if (IIBClientLibrary* library = Library())
      library->isc_close_blob(StatusVector(), &FBlobHandle);
  }
  if (FStreamList && FIndexInList >= 0 &&
      FIndexInList < static_cast<Integer>(FStreamList->size())) {
    // The last stream takes over the freed slot and learns its new index, so removal takes
    // constant time but does not keep the list's order. If this stream is itself the last, it is
    // put back in its own slot and then popped.
    TTRMBlobStream* last = FStreamList->back();
    (*FStreamList)[static_cast<size_t>(FIndexInList)] = last;
    last->FIndexInList = FIndexInList;
    FStreamList->pop_back();
  }
}

IIBClientLibrary* TTRMBlobStream::Library() const {
  return FDatabase ? FDatabase->ClientLibrary() : nullptr;
}

void TTRMBlobStream::SetDatabase(TTRMDatabase* value) {
  FDatabase = value;
  // The buffer is left alone, but the next access loads the value again.
  FLoaded = false;
}

void TTRMBlobStream::SetTransaction(TTRMTransaction* value) {
  FTransaction = value;
  FLoaded = false;
}

void TTRMBlobStream::SetMode(TBlobStreamMode value) {
  FMode = value;
  FLoaded = false;
}

void TTRMBlobStream::SetBlobID(const ISC_QUAD& value) {
  FBlobID = value;
  FLoaded = false;
}

// Finalize creates the new blob in this transaction, while loading uses FTransaction.
TTRMTransaction* TTRMBlobStream::GetEffectiveTransaction() const {
  return FUpdateTransaction ? FUpdateTransaction : FTransaction;
}

ISC_STATUS TTRMBlobStream::Check(ISC_STATUS status, bool raise) {
  if (FTransaction)
    return FTransaction->Call(status, raise);
  if (raise && status > 0)
    RaiseStatusError(Library(), nullptr);
  return status;
}

// The connection is tested before the transaction. When writing with an update transaction,
// FTransaction is not needed and the test ends early.
void TTRMBlobStream::CheckHandles(bool forWriting) {
  if (!FDatabase)
    RaiseClientError(21, {kOperation});
  if (!FDatabase->Connected())
    RaiseClientError(12, {kOperation});
  if (forWriting && FUpdateTransaction)
    return;
  if (!FTransaction)
    RaiseClientError(22, {kOperation});
  if (!FTransaction->Active())
    RaiseClientError(forWriting ? 22 : 15, {kOperation});
}

void TTRMBlobStream::Load(const TBlobProgress& progress) {
  if (FLoaded)
    return;
  if (FClientField) {
    FLoaded = true;
    return;
  }
  // There is nothing to fetch here, so the value starts empty. Truncate marks it as modified,
  // which makes Finalize write a blob even if nothing is written to the stream.
  if (FMode == bmWrite || (FMode == bmReadWrite && IsZeroId())) {
    FBlobID = ISC_QUAD{};
    FLoaded = true;
    Truncate();
    return;
  }
  LoadFromServer(progress);
  // The flag is set before the swap call because the stream's readers go through Load; with the
  // flag still down, such a call would start a second read.
  FLoaded = true;
  SaveBlobToSwap(*this);
}

void TTRMBlobStream::LoadFromServer(const TBlobProgress& progress) {
  FLoadedFromSwap = false;
  CheckHandles(false);
  IIBClientLibrary* library = Library();
  std::vector<char> bpb;
  // For these subtypes the server is asked to convert to text. The parameter block is a version
  // byte followed by two groups of tag, length 1 and subtype, 7 bytes in all; otherwise it stays
  // empty and is passed with length 0.
  if (FDatabase->UseBlrToTextFilter && FSubType >= 2 && FSubType <= 8)
    bpb = {isc_bpb_version1,
           isc_bpb_source_type,
           1,
           static_cast<char>(FSubType),
           isc_bpb_target_type,
           1,
           kTextSubType};
  Check(library->isc_open_blob2(StatusVector(), FDatabase->HandleAddress(),
                                FTransaction->HandleAddress(), &FBlobHandle, &FBlobID,
                                static_cast<short>(bpb.size()),
                                reinterpret_cast<const ISC_UCHAR*>(bpb.data())),
        true);
  UseOpenBlob(library, [&] {
    Integer total = 0;
    GetBlobInfo(library, FBlobHandle, FSegmentCount, FMaxSegmentSize, total, FBlobType);
    // A swap file is accepted only if its header carries this length, so the blob has to be opened
    // and asked for it before the swap file is tried.
    FServerSize = total;
    if (LoadBlobFromSwap(*this))
      return;
    FBuffer.resize(static_cast<size_t>(total));
    if (FDatabase->GetTextBlobCharsetSupport()) {
      Integer size = 0;
      ReadBlobToEnd(library, FBlobHandle, FBuffer, size, progress);
    } else {
      ReadBlob(library, FBlobHandle, FBuffer, total, progress);
    }
    // The buffer holds decoded bytes from here on; Finalize and SaveToStream encode a copy again.
    if (!FSkipFilter)
      ApplyBlobFilter(FDatabase, FBuffer, FSubType, false);
  });
  FPosition = 0;
}

void TTRMBlobStream::UseOpenBlob(IIBClientLibrary* library, const std::function<void()>& work) {
  try {
    work();
  } catch (...) {
    Check(library->isc_close_blob(StatusVector(), &FBlobHandle), false);
    // A zero handle tells the destructor that no blob is left to close.
    FBlobHandle = 0;
    throw;
  }
  Check(library->isc_close_blob(StatusVector(), &FBlobHandle), true);
  FBlobHandle = 0;
}

void TTRMBlobStream::MoveToOldBuffer() {
  // The value is moved rather than copied, so FBuffer is empty afterwards and the caller fills it
  // anew. Clearing the flag lets later changes leave the kept value alone.
  FOldBuffer = std::make_unique<std::vector<char>>(std::move(FBuffer));
  FBuffer.clear();
  FSaveOldOnFirstChange = false;
}

LongInt TTRMBlobStream::Read(void* buffer, LongInt count) {
  if (FMode == bmWrite)
    RaiseClientError(35);
  Load();
  // A position before the start holds no bytes, as in a memory stream.
  if (FPosition < 0 || count <= 0)
    return 0;
  Int64 available = static_cast<Int64>(FBuffer.size()) - FPosition;
  if (available <= 0)
    return 0;
  // Near the end a read is shortened: with 10 bytes held and the position at 8, a request for 5
  // returns 2.
  LongInt n = static_cast<LongInt>(std::min<Int64>(count, available));
  std::memcpy(buffer, FBuffer.data() + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

// The result is not limited to the value: the position may lie before the start or past the end,
// and Read and Write deal with that. Any other origin counts from the end, so offset -4 in a value
// of 10 bytes gives 6.
Int64 TTRMBlobStream::Seek(Int64 offset, Word origin) {
  Load();
  switch (origin) {
    case soFromBeginning:
      FPosition = offset;
      break;
    case soFromCurrent:
      FPosition += offset;
      break;
    default:
      FPosition = static_cast<Int64>(FBuffer.size()) + offset;
  }
  return FPosition;
}

Int64 TTRMBlobStream::Size() {
  Load();
  return static_cast<Int64>(FBuffer.size());
}

Int64 TTRMBlobStream::SeekWithProgress(Int64 offset, Word origin, const TBlobProgress& progress) {
  // Loading first lets the progress routine see the read; the Load inside Seek then finds nothing
  // to do. A value already loaded reports no progress.
  Load(progress);
  return Seek(offset, origin);
}

LongInt TTRMBlobStream::Write(const void* buffer, LongInt count) {
  // A client field can be written even in read mode.
  if (FMode == bmRead && !FClientField)
    RaiseClientError(36);
  Load();
  // Nothing is written before the start, and the value stays as it was.
  if (FPosition < 0)
    return 0;
  if (FSaveOldOnFirstChange)
    MoveToOldBuffer();
  if (count <= 0)
    return count;
  // Writing past the end grows the buffer, and resize fills any gap with zeros: 3 bytes written at
  // position 10 into a buffer of 4 make 13, with bytes 4 to 9 zero.
  if (FPosition + count > static_cast<Int64>(FBuffer.size()))
    FBuffer.resize(static_cast<size_t>(FPosition + count));
  std::memcpy(FBuffer.data() + FPosition, buffer, static_cast<size_t>(count));
  FPosition += count;
  FModified = true;
  return count;
}

void TTRMBlobStream::SetSize(Int64 newSize) {
  if (newSize == static_cast<Int64>(FBuffer.size()))
    return;
  FBuffer.resize(static_cast<size_t>(newSize));
  if (newSize == 0)
    FBuffer.shrink_to_fit();
}

// Copies from the start of the kept value and neither uses nor moves FPosition. Without a kept
// value the current one is read at the current position.
LongInt TTRMBlobStream::ReadOldValue(void* buffer, LongInt count) {
  if (!FOldBuffer)
    return Read(buffer, count);
  LongInt n = static_cast<LongInt>(
      std::min<size_t>(FOldBuffer->size(), static_cast<size_t>(std::max(count, 0))));
  std::memcpy(buffer, FOldBuffer->data(), static_cast<size_t>(n));
  return n;
}

Int64 TTRMBlobStream::SeekOldValue(Int64 offset, Word origin) {
  if (!FOldBuffer)
    return Seek(offset, origin);
  // The kept value has no position to move, so the answer is its length whatever the offset and
  // origin.
  return static_cast<Int64>(FOldBuffer->size());
}

AnsiString TTRMBlobStream::ReadAll() {
  if (FMode == bmWrite)
    RaiseClientError(35);
  Load();
  return AnsiString(FBuffer.data(), FBuffer.size());
}

bool TTRMBlobStream::HoldsUtf8Text() const {
  // The range test has to come before the cast to Byte, which would turn 300 into 44 and look up
  // another character set. An id outside the range, such as the initial -1, leaves the decision to
  // the connection's character set.
  return FSubType == kTextSubType && FDatabase && FDatabase->GetTextBlobCharsetSupport() &&
         ((FCharSet >= 0 && FCharSet < 256 &&
           FDatabase->GetUnicodeCharsets().Contains(static_cast<Byte>(FCharSet))) ||
          FDatabase->IsUnicodeCharset());
}

AnsiString TTRMBlobStream::AsString() {
  AnsiString bytes = ReadAll();
  return HoldsUtf8Text() ? Utf8ToAnsi(bytes) : bytes;
}

WideString TTRMBlobStream::AsWideString() {
  AnsiString bytes = ReadAll();
  return HoldsUtf8Text() ? Utf8Decode(bytes) : AnsiToWide(bytes);
}

void TTRMBlobStream::Truncate() {
  FModified = true;
  // Both branches leave FBuffer empty; the first one also keeps the value for Cancel.
  if (FSaveOldOnFirstChange)
    MoveToOldBuffer();
  else
    SetSize(0);
}

void TTRMBlobStream::SaveToStream(TStream* stream, bool withHeader) {
  if (FMode == bmWrite)
    RaiseClientError(35);
  Load();
  // The target is emptied first, so an empty value leaves an empty stream, without a header even
  // when one is asked for.
  stream->SetSize(0);
  stream->SetPosition(0);
  if (FBuffer.empty())
    return;
  if (!withHeader) {
    stream->WriteBuffer(FBuffer.data(), static_cast<LongInt>(FBuffer.size()));
    return;
  }
  // A swap file holds the value as the server stores it.
  std::vector<char> stored = FBuffer;
  if (!FSkipFilter && HasBlobFilter(FDatabase, FSubType))
    ApplyBlobFilter(FDatabase, stored, FSubType, true);
  WriteBlobSwapFile(stream, SwapHeader(static_cast<Integer>(stored.size())), stored.data(),
                    static_cast<Integer>(stored.size()));
}

// Saving and loading build the header the same way except for the length: saving passes the
// encoded size, loading the size reported by the server. Both must measure the stored form, or the
// headers would not match.
TBlobSwapHeader TTRMBlobStream::SwapHeader(Integer valueLength) const {
  TBlobSwapHeader header;
  header.BlobID = FBlobID;
  header.ValueLength = valueLength;
  header.KeyCount = static_cast<Integer>(FKeyValues.size());
  header.TableName = FTableName;
  header.FieldName = FFieldName;
  header.KeyText = BlobSwapKeyText(FKeyValues);
  return header;
}

// Accepts a swap file of this value: its header must match the blob id, the
// length the server reported, the table, field and key.
bool TTRMBlobStream::LoadFromSwapFile(TStream* stream) {
  std::vector<char> value;
  // On a mismatch the stream is left as it was, and the caller can still read from the server.
  if (!ReadBlobSwapFile(stream, SwapHeader(FServerSize), value))
    return false;
  if (!FSkipFilter)
    ApplyBlobFilter(FDatabase, value, FSubType, false);
  FBuffer = std::move(value);
  FPosition = 0;
  FLoadedFromSwap = true;
  FLoaded = true;
  return true;
}

bool TTRMBlobStream::LoadFromStream(TStream* stream, bool withHeader) {
  if (withHeader)
    return LoadFromSwapFile(stream);
  if (FMode == bmRead && !FClientField)
    RaiseClientError(36);
  // The current value must be in memory before it can be kept as the old one.
  Load();
  if (FSaveOldOnFirstChange)
    MoveToOldBuffer();
  Int64 size = stream->Size();
  FBuffer.resize(static_cast<size_t>(size));
  stream->SetPosition(0);
  if (size > 0)
    stream->ReadBuffer(FBuffer.data(), static_cast<LongInt>(size));
  FModified = true;
  return true;
}

// Does nothing unless the value is loaded, the mode allows writing, and there is a change or force
// is set. With onlyMarkSaved nothing goes to the server: the current value merely becomes the one
// that the next change will keep.
void TTRMBlobStream::Finalize(bool onlyMarkSaved, bool force, const TBlobProgress& progress) {
  if (!FLoaded || FMode == bmRead || !(FModified || force))
    return;
  FLoadedFromSwap = false;
  if (onlyMarkSaved) {
    FSaveOldOnFirstChange = true;
    FModified = false;
    return;
  }
  CheckHandles(true);
  IIBClientLibrary* library = Library();
  TTRMTransaction* tr = GetEffectiveTransaction();
  ISC_QUAD id{};
  Check(library->isc_create_blob2(StatusVector(), FDatabase->HandleAddress(), tr->HandleAddress(),
                                  &FBlobHandle, &id, 0, nullptr),
        true);
  UseOpenBlob(library, [&] {
    const std::vector<char>* bytes = &FBuffer;
    std::vector<char> encoded;
    if (!FSkipFilter && HasBlobFilter(FDatabase, FSubType)) {
      // Encoding works on a copy, so the stream goes on serving the decoded value.
      encoded = FBuffer;
      ApplyBlobFilter(FDatabase, encoded, FSubType, true);
      bytes = &encoded;
    }
    WriteBlob(library, FBlobHandle, bytes->data(), static_cast<Integer>(bytes->size()), progress);
  });
  // The id changes only after the blob has been written and closed, so a failure leaves the former
  // id in place. FModified stays set until the value is marked as saved.
  FBlobID = id;
}

void TTRMBlobStream::FinalizeAndMarkSaved() {
  // The order matters: marking first would clear FModified, and the write would then be skipped.
  Finalize(false, false);
  Finalize(true, false);
}

// Unlike SetBlobID this keeps FLoaded, because the buffer already holds the value that the new id
// names.
void TTRMBlobStream::UpdateBlobID(const ISC_QUAD& id) {
  FBlobID = id;
  FModified = false;
  SaveBlobToSwap(*this);
}

void TTRMBlobStream::Cancel() {
  if (!FLoaded || !FModified)
    return;
  if (FOldBuffer)
    FBuffer = std::move(*FOldBuffer);
  FModified = false;
  // The next change must keep the restored value again.
  FSaveOldOnFirstChange = true;
  FOldBuffer.reset();
}

void TTRMBlobStream::ReleaseBuffers() {
  FOldBuffer.reset();
  // An empty value has no memory to give back and stays loaded; any other is fetched again on the
  // next access.
  if (!FBuffer.empty()) {
    FBuffer.clear();
    FBuffer.shrink_to_fit();
    FLoaded = false;
  }
}

void TTRMBlobStream::FreeOldBuffer() {
  FOldBuffer.reset();
}
