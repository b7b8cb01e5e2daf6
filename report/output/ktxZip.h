// The ZIP writer of the OpenDocument export: packs the files of a folder
// tree into an archive of stored or deflated entries with fixed header
// values (no folder entries, comments, encryption, data descriptors or
// 64-bit extensions). All numbers are little-endian.
#pragma once

#include <memory>
#include <vector>

#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Streams.h"
#include "platform/runtime/Strings.h"

// An archive beyond the format's 16-bit counts or 32-bit sizes.
RUNTIME_EXCEPTION(EktxZipError, Exception)

// The in-memory form of one local file header (30 bytes and the name).
class TktxZipLocalFileHeader : public TObject {
  RUNTIME_CLASS(TktxZipLocalFileHeader, TObject)
 public:
  Cardinal Signature = 0x04034B50;
  Word VersionNeeded = 20;
  Word Flags = 0;
  Word Method = 0;
  Word Time = 0;
  Word Date = 0;
  Cardinal Crc32 = 0;
  Cardinal CompressedSize = 0;
  Cardinal UncompressedSize = 0;
  AnsiString FileName;  // 8-bit characters as they are; length = its size

  void SaveToStream(TStream* stream) const;
};

// The in-memory form of one central directory entry (46 bytes and the name).
class TktxZipFileHeader : public TObject {
  RUNTIME_CLASS(TktxZipFileHeader, TObject)
 public:
  Cardinal Signature = 0x02014B50;
  Word VersionMadeBy = 20;
  Word VersionNeeded = 20;
  Word Flags = 0;
  Word Method = 0;
  Word Time = 0;
  Word Date = 0;
  Cardinal Crc32 = 0;
  Cardinal CompressedSize = 0;
  Cardinal UncompressedSize = 0;
  Word DiskNumberStart = 0;
  Word InternalAttributes = 0;
  Cardinal ExternalAttributes = 0;
  Cardinal LocalHeaderOffset = 0;
  AnsiString FileName;

  void SaveToStream(TStream* stream) const;
};

// The end-of-central-directory record (22 bytes).
class TktxZipCentralDirectory : public TObject {
  RUNTIME_CLASS(TktxZipCentralDirectory, TObject)
 public:
  Cardinal Signature = 0x06054B50;
  Word DiskNumber = 0;
  Word CentralDirectoryDisk = 0;
  Word EntriesOnDisk = 0;
  Word TotalEntries = 0;
  Cardinal CentralDirectorySize = 0;
  Cardinal CentralDirectoryOffset = 0;

  void SaveToStream(TStream* stream) const;
};

// What is kept of one entry between its local header and the central
// directory.
class TktxZipLocalFile : public TObject {
  RUNTIME_CLASS(TktxZipLocalFile, TObject)
 public:
  TktxZipLocalFileHeader Header;
  std::unique_ptr<TMemoryStream> Data = std::make_unique<TMemoryStream>();
  Cardinal Offset = 0;
};

// The packed MS-DOS (FAT) date and time of a local time stamp.
Word DosDate(TDateTime dateTime);
Word DosTime(TDateTime dateTime);

class TktxZipArchive : public TObject {
  RUNTIME_CLASS(TktxZipArchive, TObject)
 public:
  // Files of this size or smaller are stored, larger ones deflated.
  static constexpr Int64 StoreLimit = 128;

  TktxZipArchive();
  ~TktxZipArchive() override;

  void Clear();
  // Adds every file under folder, recursively; a missing folder adds nothing.
  void AddDir(const AnsiString& folder);
  // Adds one file; a missing one is only recorded in Errors.
  void AddFile(const AnsiString& fileName);
  Integer FileCount() const { return FFileNames->Count(); }
  // Writes the whole archive at the stream's current position.
  void SaveToStream(TStream* stream);

  // Cut from the front of each full path to form its entry name.
  AnsiString RootFolder;
  TStringList* FileNames() const { return FFileNames.get(); }
  TStringList* Errors() const { return FErrors.get(); }
  // Called after each entry has been written.
  TNotifyEvent OnProgress;

 private:
  AnsiString EntryName(const AnsiString& fileName) const;
  std::unique_ptr<TktxZipLocalFile> WriteLocalFile(TStream* stream, const AnsiString& fileName);
  void WriteCentralDirectory(TStream* stream,
                             const std::vector<std::unique_ptr<TktxZipLocalFile>>& entries);

  std::unique_ptr<TStringList> FFileNames;
  std::unique_ptr<TStringList> FErrors;
};
