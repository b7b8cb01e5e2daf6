/*
 * Moves bytes to and from descriptors, named files, memory blocks and strings. The base class
 * builds its checked reads and writes, copying and size query on the virtual Read, Write and Seek,
 * so a descendant supplies only those. File streams also share a process-wide, mutex-guarded table
 * of open files: a stream enters it after opening and before emptying the file, and leaves it
 * before closing. Memory streams keep block, size and capacity apart, and change the block through
 * SetCapacity, which calls Realloc.
 */
#include "platform/runtime/Streams.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/SysUtils.h"

namespace {

const char* const SSharingViolation =
    "The process cannot access the file because it is being used by another process.";

// What one open TFileStream does with its file and lets others do.
struct TOpenFile {
  const TFileStream* Stream;
  bool Reads;
  bool Writes;
  bool SharesRead;
  bool SharesWrite;

  // Answers for one direction only. ShareFile asks both ways, because a newcomer must also accept
  // what the earlier streams already do.
  bool Admits(const TOpenFile& other) const {
    return (!other.Reads || SharesRead) && (!other.Writes || SharesWrite);
  }
};

using TFileId = std::pair<dev_t, ino_t>;

// The files that streams of this process hold open, by device and inode.
std::mutex gOpenFilesLock;
// Two paths or hard links to one file meet in the same entry. UnshareFile drops an entry with its
// last user, so a listed file has at least one stream.
std::map<TFileId, std::vector<TOpenFile>> gOpenFiles;

// fmCreate is tested whole, before masking, since its set bits would otherwise read as access and
// share flags. As an example, fmOpenRead | fmShareDenyWrite gives Reads and SharesRead true,
// Writes and SharesWrite false.
TOpenFile OpenFileOf(const TFileStream* stream, Word mode) {
  if (mode == fmCreate)
    return {stream, true, true, false, false};
  const Word access = mode & 0x0003;
  const Word share = mode & 0x00F0;
  return {stream, access != fmOpenWrite, access != fmOpenRead,
          share == fmShareDenyWrite || share == fmShareDenyNone,
          share == fmShareDenyRead || share == fmShareDenyNone};
}

// Registers the stream's use of the file, or returns false when a stream
// of this process or a lock of another process forbids it.
bool ShareFile(int fd, const TOpenFile& opened) {
  struct stat info {};
  if (fstat(fd, &info) != 0)
    return false;
  const TFileId id{info.st_dev, info.st_ino};
  std::lock_guard<std::mutex> lock(gOpenFilesLock);
  // Two readers with fmShareDenyWrite admit each other; a writer joining them is refused, whatever
  // it shares itself.
  if (auto users = gOpenFiles.find(id); users != gOpenFiles.end())
    for (const TOpenFile& user : users->second)
      if (!user.Admits(opened) || !opened.Admits(user))
        return false;
  // Other processes see only two levels: sharing nothing, or sharing.
  const bool sharesNothing = !opened.SharesRead && !opened.SharesWrite;
  // LOCK_NB makes a conflict fail at once instead of waiting. The lock belongs to the open file
  // and ends when its descriptor is closed, so UnshareFile has nothing to unlock.
  if (flock(fd, (sharesNothing ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0)
    return false;
  // Entered only once the lock is held, so the failures above leave no entry to take back.
  gOpenFiles[id].push_back(opened);
  return true;
}

// Looks the stream up by its address, so it needs no descriptor. A stream has at most one entry,
// and the return right after the erase keeps the invalidated iterator from being used.
void UnshareFile(const TFileStream* stream) {
  std::lock_guard<std::mutex> lock(gOpenFilesLock);
  for (auto it = gOpenFiles.begin(); it != gOpenFiles.end(); ++it) {
    auto& users = it->second;
    auto user = std::find_if(users.begin(), users.end(),
                             [&](const TOpenFile& u) { return u.Stream == stream; });
    if (user == users.end())
      continue;
    users.erase(user);
    if (users.empty())
      gOpenFiles.erase(it);
    return;
  }
}

[[noreturn]] void RaiseFileError(const AnsiString& fileName, Word mode, const AnsiString& reason) {
  const AnsiString name = "\"" + ExpandFileName(fileName) + "\". " + reason;
  if (mode == fmCreate)
    throw EFCreateError("Cannot create file " + name);
  throw EFOpenError("Cannot open file " + name);
}

// A create leaves out O_TRUNC because sharing is checked only after the open. O_CLOEXEC keeps the
// descriptor, and the lock tied to it, out of programs started with exec.
int OpenFlags(Word mode) {
  if (mode == fmCreate)
    return O_RDWR | O_CREAT | O_CLOEXEC;
  switch (mode & 0x0003) {
    case fmOpenWrite:
      return O_WRONLY | O_CLOEXEC;
    case fmOpenReadWrite:
      return O_RDWR | O_CLOEXEC;
    default:
      return O_RDONLY | O_CLOEXEC;
  }
}

}  // namespace

// TStream

void TStream::ReadBuffer(void* buffer, LongInt count) {
  // A short read raises too, and the bytes it did deliver stay consumed.
  if (count != 0 && Read(buffer, count) != count)
    throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, LongInt count) {
  if (count != 0 && Write(buffer, count) != count)
    throw EWriteError("Stream write error");
}

Int64 TStream::CopyFrom(TStream* source, Int64 count) {
  if (count == 0) {
    source->SetPosition(0);
    count = source->Size();
  }
  const Int64 result = count;
  // Copies in pieces of at most 61440 bytes: 100000 bytes go as 61440 and then 38560. An empty
  // source leaves count at 0, and the loop does not run.
  std::vector<char> buffer(static_cast<std::size_t>(std::min<Int64>(count, 0xF000)));
  while (count != 0) {
    const auto n = static_cast<LongInt>(std::min<Int64>(count, buffer.size()));
    source->ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    count -= n;
  }
  return result;
}

Int64 TStream::Position() {
  return Seek(0, soFromCurrent);
}

// Finds the end by seeking there and then returns to the old position, so the stream must be able
// to seek.
Int64 TStream::Size() {
  const Int64 position = Seek(0, soFromCurrent);
  const Int64 result = Seek(0, soFromEnd);
  Seek(position, soFromBeginning);
  return result;
}

// THandleStream

LongInt THandleStream::Read(void* buffer, LongInt count) {
  if (count <= 0)
    return 0;
  // A failed read counts as 0 bytes, which looks like the end of the file to a caller of Read;
  // ReadBuffer turns it into EReadError.
  const ssize_t n = ::read(FHandle, buffer, static_cast<std::size_t>(count));
  return n < 0 ? 0 : static_cast<LongInt>(n);
}

LongInt THandleStream::Write(const void* buffer, LongInt count) {
  if (count <= 0)
    return 0;
  const ssize_t n = ::write(FHandle, buffer, static_cast<std::size_t>(count));
  return n < 0 ? 0 : static_cast<LongInt>(n);
}

Int64 THandleStream::Seek(Int64 offset, Word origin) {
  const int whence = origin == soFromCurrent ? SEEK_CUR : origin == soFromEnd ? SEEK_END : SEEK_SET;
  return ::lseek(FHandle, offset, whence);
}

void THandleStream::SetSize(Int64 newSize) {
  // ftruncate does not move the file position, so this seek is what leaves the stream at its new
  // end.
  Seek(newSize, soFromBeginning);
  if (::ftruncate(FHandle, newSize) != 0)
    RaiseLastOSError();
}

// TFileStream

TFileStream::TFileStream(const AnsiString& fileName, Word mode)
    : THandleStream(-1), FFileName(fileName) {
  // When this constructor throws, ~TFileStream does not run. Each failure path below must
  // therefore close the descriptor itself and, once the file is registered, unregister it.
  const int fd = ::open(ToNativePath(fileName).c_str(), OpenFlags(mode), 0666);
  if (fd < 0)
    RaiseFileError(fileName, mode, std::strerror(errno));
  if (!ShareFile(fd, OpenFileOf(this, mode))) {
    ::close(fd);
    RaiseFileError(fileName, mode, SSharingViolation);
  }
  // Emptied only now, so that a refused create leaves the file as it was.
  if (mode == fmCreate && ::ftruncate(fd, 0) != 0) {
    // Saved first, because the cleanup calls may overwrite errno.
    const int error = errno;
    UnshareFile(this);
    ::close(fd);
    RaiseFileError(fileName, mode, std::strerror(error));
  }
  FHandle = fd;
}

TFileStream::~TFileStream() {
  if (FHandle < 0)
    return;
  // Goes before the close: while the descriptor is open, the inode number cannot pass to a new
  // file and be mistaken for this entry.
  UnshareFile(this);
  ::close(FHandle);
}

// TCustomMemoryStream

LongInt TCustomMemoryStream::Read(void* buffer, LongInt count) {
  // Seek does not limit the position, so it may be negative or past the end; both read as 0 bytes.
  if (FPosition < 0 || count <= 0)
    return 0;
  const Int64 available = FSize - FPosition;
  if (available <= 0)
    return 0;
  const auto n = static_cast<LongInt>(std::min<Int64>(available, count));
  std::memcpy(buffer, static_cast<char*>(FMemory) + FPosition, static_cast<std::size_t>(n));
  FPosition += n;
  return n;
}

Int64 TCustomMemoryStream::Seek(Int64 offset, Word origin) {
  if (origin == soFromCurrent)
    FPosition += offset;
  else if (origin == soFromEnd)
    FPosition = FSize + offset;
  else
    FPosition = offset;
  return FPosition;
}

void TCustomMemoryStream::SaveToStream(TStream* stream) {
  if (FSize != 0)
    stream->WriteBuffer(FMemory, static_cast<LongInt>(FSize));
}

void TCustomMemoryStream::SaveToFile(const AnsiString& fileName) {
  TFileStream stream(fileName, fmCreate);
  SaveToStream(&stream);
}

// Does not free the previous block or adjust FPosition; the caller answers for both.
void TCustomMemoryStream::SetPointer(void* memory, Int64 size) {
  FMemory = memory;
  FSize = size;
}

// TMemoryStream

TMemoryStream::~TMemoryStream() {
  // Virtual calls made from a destructor stop at this class, so the last free is done by this
  // Realloc, not by a descendant's.
  Clear();
}

LongInt TMemoryStream::Write(const void* buffer, LongInt count) {
  if (FPosition < 0 || count <= 0)
    return 0;
  // With size 10, position 15 and count 5, end is 20: the block is enlarged if needed, bytes 10 to
  // 14 become zero and the size becomes 20.
  const Int64 end = FPosition + count;
  if (end > FSize) {
    if (end > FCapacity)
      SetCapacity(end);
    // A write past the end leaves zeros, not stale memory, in the gap.
    if (FPosition > FSize)
      std::memset(static_cast<char*>(FMemory) + FSize, 0,
                  static_cast<std::size_t>(FPosition - FSize));
    FSize = end;
  }
  std::memcpy(static_cast<char*>(FMemory) + FPosition, buffer, static_cast<std::size_t>(count));
  FPosition = end;
  return count;
}

void TMemoryStream::SetSize(Int64 newSize) {
  const Int64 oldPosition = FPosition;
  const Int64 oldSize = FSize;
  // FSize still holds the old size here, which Realloc compares with the request. Shrinking cuts
  // the block as well, and a position left past the end is then moved back to it.
  SetCapacity(newSize);
  if (newSize > oldSize)
    std::memset(static_cast<char*>(FMemory) + oldSize, 0,
                static_cast<std::size_t>(newSize - oldSize));
  FSize = newSize;
  if (oldPosition > newSize)
    Seek(0, soFromEnd);
}

void TMemoryStream::Clear() {
  SetCapacity(0);
  FSize = 0;
  FPosition = 0;
}

// This stream's own position is not rewound: it stays where it was unless SetSize finds it past
// the new end.
void TMemoryStream::LoadFromStream(TStream* stream) {
  stream->SetPosition(0);
  const Int64 count = stream->Size();
  SetSize(count);
  if (count != 0)
    stream->ReadBuffer(FMemory, static_cast<LongInt>(count));
}

void TMemoryStream::LoadFromFile(const AnsiString& fileName) {
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&stream);
}

void TMemoryStream::SetCapacity(Int64 newCapacity) {
  // Realloc may raise newCapacity through the reference, so FCapacity is stored afterwards. If it
  // throws, block and capacity are both unchanged.
  SetPointer(Realloc(newCapacity), FSize);
  FCapacity = newCapacity;
}

void* TMemoryStream::Realloc(Int64& newCapacity) {
  constexpr Int64 kMemoryDelta = 0x2000;
  // Rounds up to a multiple of 8192, so 10000 becomes 16384. A request equal to the current size
  // is taken exactly.
  if (newCapacity > 0 && newCapacity != FSize)
    newCapacity = (newCapacity + (kMemoryDelta - 1)) & ~(kMemoryDelta - 1);
  if (newCapacity == FCapacity)
    return FMemory;
  if (newCapacity == 0) {
    std::free(FMemory);
    return nullptr;
  }
  // Kept apart from FMemory because a failed realloc leaves the old block allocated, and the
  // stream still owns it.
  void* result = std::realloc(FMemory, static_cast<std::size_t>(newCapacity));
  if (!result)
    throw EStreamError("Out of memory while expanding memory stream");
  return result;
}

// TStringStream

LongInt TStringStream::Read(void* buffer, LongInt count) {
  const Int64 available = static_cast<Int64>(FDataString.size()) - FPosition;
  const auto n = static_cast<LongInt>(std::max<Int64>(0, std::min<Int64>(available, count)));
  if (n > 0)
    std::memcpy(buffer, FDataString.data() + FPosition, static_cast<std::size_t>(n));
  FPosition += n;
  return n;
}

LongInt TStringStream::Write(const void* buffer, LongInt count) {
  if (count <= 0)
    return 0;
  // Seek and SetSize keep the position between 0 and the string's size, so a write starts at the
  // end at the latest and leaves no gap.
  const auto end = static_cast<std::size_t>(FPosition + count);
  if (end > FDataString.size())
    FDataString.resize(end);
  std::memcpy(FDataString.data() + FPosition, buffer, static_cast<std::size_t>(count));
  FPosition += count;
  return count;
}

Int64 TStringStream::Seek(Int64 offset, Word origin) {
  const auto size = static_cast<Int64>(FDataString.size());
  if (origin == soFromCurrent)
    FPosition += offset;
  else if (origin == soFromEnd)
    FPosition = size + offset;
  else
    FPosition = offset;
  // Unlike the memory streams, a target outside the string is moved to its nearest end; ReadString
  // relies on this, since substr throws for a start past the end.
  FPosition = std::clamp<Int64>(FPosition, 0, size);
  return FPosition;
}

void TStringStream::SetSize(Int64 newSize) {
  FDataString.resize(static_cast<std::size_t>(std::max<Int64>(0, newSize)));
  if (FPosition > newSize)
    FPosition = static_cast<Int64>(FDataString.size());
}

AnsiString TStringStream::ReadString(LongInt count) {
  const Int64 available = static_cast<Int64>(FDataString.size()) - FPosition;
  const auto n = static_cast<std::size_t>(std::max<Int64>(0, std::min<Int64>(available, count)));
  AnsiString result = FDataString.substr(static_cast<std::size_t>(FPosition), n);
  FPosition += static_cast<Int64>(n);
  return result;
}
