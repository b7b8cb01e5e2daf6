// Streams: the abstract TStream, streams over a file handle or a named file
// (with the open and share modes of the fm* flags), over memory and over a
// string.
#pragma once

#include <string_view>

#include "platform/runtime/Classes.h"

// Seek origins.
inline constexpr Word soFromBeginning = 0;
inline constexpr Word soFromCurrent = 1;
inline constexpr Word soFromEnd = 2;
inline constexpr Word soBeginning = soFromBeginning;
inline constexpr Word soCurrent = soFromCurrent;
inline constexpr Word soEnd = soFromEnd;

// File open modes: one access mode, or-ed with one share mode. fmCreate
// creates (or empties) the file for reading and writing, exclusively.
inline constexpr Word fmCreate = 0xFFFF;
inline constexpr Word fmOpenRead = 0x0000;
inline constexpr Word fmOpenWrite = 0x0001;
inline constexpr Word fmOpenReadWrite = 0x0002;
// No share flag (fmShareCompat) shares nothing, as fmShareExclusive.
inline constexpr Word fmShareCompat = 0x0000;
inline constexpr Word fmShareExclusive = 0x0010;
inline constexpr Word fmShareDenyWrite = 0x0020;
inline constexpr Word fmShareDenyRead = 0x0030;
inline constexpr Word fmShareDenyNone = 0x0040;

class TStream : public TObject {
  RUNTIME_CLASS(TStream, TObject)
 public:
  // Reads up to count bytes; returns the number read (0 at the end).
  virtual LongInt Read(void* buffer, LongInt count) = 0;
  // Writes count bytes; returns the number written.
  virtual LongInt Write(const void* buffer, LongInt count) = 0;
  // Moves to offset from the origin (soFromBeginning, soFromCurrent,
  // soFromEnd); returns the new position.
  virtual Int64 Seek(Int64 offset, Word origin) = 0;

  // Exactly count bytes or EReadError "Stream read error".
  void ReadBuffer(void* buffer, LongInt count);
  // Exactly count bytes or EWriteError "Stream write error".
  void WriteBuffer(const void* buffer, LongInt count);
  // Copies count bytes from source's position; count 0 copies the whole of
  // source from its beginning. Returns the number of bytes copied.
  Int64 CopyFrom(TStream* source, Int64 count);

  Int64 Position();
  void SetPosition(Int64 value) { Seek(value, soFromBeginning); }
  virtual Int64 Size();
  virtual void SetSize(Int64) {}
};

// A stream over an open file descriptor, which it does not close.
class THandleStream : public TStream {
  RUNTIME_CLASS(THandleStream, TStream)
 public:
  explicit THandleStream(int handle) : FHandle(handle) {}

  LongInt Read(void* buffer, LongInt count) override;
  LongInt Write(const void* buffer, LongInt count) override;
  Int64 Seek(Int64 offset, Word origin) override;
  // Truncates or extends the file; a failure raises EOSError.
  void SetSize(Int64 newSize) override;

  int Handle() const { return FHandle; }

 protected:
  int FHandle;
};

// A named file opened with one of the fm* modes. The share mode is enforced
// between the streams of this process and, through advisory locks, towards
// other processes that lock the same way: a file opened with no sharing
// cannot be opened again, anywhere, until it is closed. Failures raise
// EFOpenError "Cannot open file "<name>". <reason>" or EFCreateError
// "Cannot create file "<name>". <reason>".
class TFileStream : public THandleStream {
  RUNTIME_CLASS(TFileStream, THandleStream)
 public:
  TFileStream(const AnsiString& fileName, Word mode);
  ~TFileStream() override;

  const AnsiString& FileName() const { return FFileName; }

 private:
  AnsiString FFileName;
};

// A stream over a block of memory that it does not allocate itself.
class TCustomMemoryStream : public TStream {
  RUNTIME_CLASS(TCustomMemoryStream, TStream)
 public:
  LongInt Read(void* buffer, LongInt count) override;
  Int64 Seek(Int64 offset, Word origin) override;
  Int64 Size() override { return FSize; }
  void SaveToStream(TStream* stream);
  void SaveToFile(const AnsiString& fileName);

  void* Memory() const { return FMemory; }
  // The stream's bytes, valid until it changes.
  std::string_view Bytes() const { return {static_cast<const char*>(FMemory), size_t(FSize)}; }

 protected:
  void SetPointer(void* memory, Int64 size);

  void* FMemory = nullptr;
  Int64 FSize = 0;
  Int64 FPosition = 0;
};

// A growing stream in memory. The block grows through the virtual Realloc,
// in steps of 8192 bytes; a descendant that overrides Realloc must allocate
// with std::malloc/std::realloc, since the stream frees with std::free.
class TMemoryStream : public TCustomMemoryStream {
  RUNTIME_CLASS(TMemoryStream, TCustomMemoryStream)
 public:
  ~TMemoryStream() override;

  LongInt Write(const void* buffer, LongInt count) override;
  void SetSize(Int64 newSize) override;
  void Clear();
  // Replaces the content with the whole of stream (read from its start).
  void LoadFromStream(TStream* stream);
  void LoadFromFile(const AnsiString& fileName);

  Int64 Capacity() const { return FCapacity; }

 protected:
  virtual void SetCapacity(Int64 newCapacity);
  // Returns the block for a capacity of newCapacity, which it may round up;
  // 0 frees the block and gives nullptr. A failure raises EStreamError
  // "Out of memory while expanding memory stream".
  virtual void* Realloc(Int64& newCapacity);

 private:
  Int64 FCapacity = 0;
};

// A stream over an AnsiString.
class TStringStream : public TStream {
  RUNTIME_CLASS(TStringStream, TStream)
 public:
  explicit TStringStream(const AnsiString& data = AnsiString()) : FDataString(data) {}

  LongInt Read(void* buffer, LongInt count) override;
  LongInt Write(const void* buffer, LongInt count) override;
  Int64 Seek(Int64 offset, Word origin) override;
  void SetSize(Int64 newSize) override;
  // count bytes from the position (fewer at the end).
  AnsiString ReadString(LongInt count);
  void WriteString(const AnsiString& s) { Write(s.data(), static_cast<LongInt>(s.size())); }

  const AnsiString& DataString() const { return FDataString; }

 private:
  AnsiString FDataString;
  Int64 FPosition = 0;
};
