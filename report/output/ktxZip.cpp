/*
 * Builds a ZIP archive from files on disk. AddDir and AddFile gather paths in FFileNames and
 * settle RootFolder, against which entry names are shortened; file contents are not read until
 * SaveToStream. Saving makes two passes: WriteLocalFile writes a header and the packed data per
 * file, then WriteCentralDirectory repeats those headers with their offsets and closes with the
 * end record. The entries kept between the passes carry the sizes, checksums and offsets, so the
 * directory must come after the last file.
 */
#include "report/output/ktxZip.h"

#include <QFileInfo>
#include <limits>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxUtils.h"
#include "report/engine/ktxZLib.h"

namespace {

// Little-endian fields collected into one block, written in one call.
class TFieldWriter {
 public:
  TFieldWriter& U16(Word value) {
    FBytes += char(value & 0xFF);
    FBytes += char(value >> 8);
    return *this;
  }
  // The low word goes first, so 0x12345678 becomes the bytes 78 56 34 12 whatever the byte order
  // of the machine.
  TFieldWriter& U32(Cardinal value) { return U16(Word(value & 0xFFFF)).U16(Word(value >> 16)); }
  TFieldWriter& Text(const AnsiString& text) {
    FBytes += text;
    return *this;
  }
  void WriteTo(TStream* stream) const {
    stream->WriteBuffer(FBytes.data(), LongInt(FBytes.size()));
  }

 private:
  std::string FBytes;
};

constexpr Integer kDefaultLevelIndex = 2;
// Bytes of the zlib wrapper around the raw deflate data.
constexpr Int64 kZlibHeaderSize = 2;
// The trailer is zlib's own Adler-32 checksum; a ZIP entry carries a CRC-32 in its header instead.
constexpr Int64 kZlibTrailerSize = 4;
// The end record counts entries in 16-bit fields.
constexpr Int64 kMaxEntries = 0xFFFF;
constexpr Int64 kMaxField = std::numeric_limits<Cardinal>::max();

// The format's 32-bit sizes and offsets cannot hold more; writing the low
// bits would leave an archive that no reader can open.
Cardinal CheckedField(Int64 value) {
  if (value > kMaxField)
    throw EktxZipError("Архив ZIP не может содержать файлы и данные объёмом 4 ГБ и более"_a);
  return Cardinal(value);
}

// The file's creation time in local time; where the file system keeps no
// creation time, its last modification.
TDateTime FileStamp(const AnsiString& fileName) {
  const QFileInfo info(ToQPath(fileName));
  QDateTime stamp = info.birthTime();
  if (!stamp.isValid())
    stamp = info.lastModified();
  const QDate d = stamp.date();
  const QTime t = stamp.time();
  return EncodeDate(Word(d.year()), Word(d.month()), Word(d.day())) +
         EncodeTime(Word(t.hour()), Word(t.minute()), Word(t.second()), 0);
}

// Fills data with the entry's bytes as stored: the file itself when small,
// else the raw deflate data of the file's zlib stream.
Word PackEntry(TMemoryStream* file, TMemoryStream* data) {
  // The return value is the ZIP method number: 0 for stored, 8 for deflate. A file of exactly
  // StoreLimit bytes is still stored.
  if (file->Size() <= TktxZipArchive::StoreLimit) {
    data->LoadFromStream(file);
    return 0;
  }
  TMemoryStream zlibStream;
  CompressStream(file, &zlibStream, kDefaultLevelIndex);
  zlibStream.SetPosition(kZlibHeaderSize);
  // Header and trailer are both cut off: of a 100-byte zlib stream, 94 bytes are copied, starting
  // at offset 2.
  data->CopyFrom(&zlibStream, zlibStream.Size() - kZlibHeaderSize - kZlibTrailerSize);
  return 8;
}

}  // namespace

void TktxZipLocalFileHeader::SaveToStream(TStream* stream) const {
  TFieldWriter()
      .U32(Signature)
      .U16(VersionNeeded)
      .U16(Flags)
      .U16(Method)
      .U16(Time)
      .U16(Date)
      .U32(Crc32)
      .U32(CompressedSize)
      .U32(UncompressedSize)
      .U16(Word(FileName.size()))
      .U16(0)
      .Text(FileName)
      .WriteTo(stream);
}

// Fixed part of 46 bytes, then the name. The two zeros after the name length are the lengths of
// the extra field and the comment, both absent.
void TktxZipFileHeader::SaveToStream(TStream* stream) const {
  TFieldWriter()
      .U32(Signature)
      .U16(VersionMadeBy)
      .U16(VersionNeeded)
      .U16(Flags)
      .U16(Method)
      .U16(Time)
      .U16(Date)
      .U32(Crc32)
      .U32(CompressedSize)
      .U32(UncompressedSize)
      .U16(Word(FileName.size()))
      .U16(0)
      .U16(0)
      .U16(DiskNumberStart)
      .U16(InternalAttributes)
      .U32(ExternalAttributes)
      .U32(LocalHeaderOffset)
      .Text(FileName)
      .WriteTo(stream);
}

void TktxZipCentralDirectory::SaveToStream(TStream* stream) const {
  TFieldWriter()
      .U32(Signature)
      .U16(DiskNumber)
      .U16(CentralDirectoryDisk)
      .U16(EntriesOnDisk)
      .U16(TotalEntries)
      .U32(CentralDirectorySize)
      .U32(CentralDirectoryOffset)
      .U16(0)
      .WriteTo(stream);
}

Word DosDate(TDateTime dateTime) {
  Word year, month, day;
  DecodeDate(dateTime, year, month, day);
  // The FAT date starts in 1980; anything earlier gets its first day.
  if (year < 1980)
    return 1 * 32 + 1;
  // Year since 1980, month and day are packed into 7, 4 and 5 bits: 15 March 2024 gives 44 * 512 +
  // 3 * 32 + 15 = 22639. Seven bits of year reach to 2107.
  return Word((year - 1980) * 512 + month * 32 + day);
}

Word DosTime(TDateTime dateTime) {
  Word year, month, day, hour, minute, second, msec;
  DecodeDate(dateTime, year, month, day);
  // Midnight goes with the 1 January 1980 that DosDate returns for such dates.
  if (year < 1980)
    return 0;
  DecodeTime(dateTime, hour, minute, second, msec);
  // Seconds are kept in steps of two: 13:45:31 gives 26624 + 1440 + 15 = 28079, which reads back
  // as 13:45:30.
  return Word(hour * 2048 + minute * 32 + second / 2);
}

TktxZipArchive::TktxZipArchive()
    : FFileNames(std::make_unique<TStringList>()), FErrors(std::make_unique<TStringList>()) {
  Clear();
}

TktxZipArchive::~TktxZipArchive() = default;

void TktxZipArchive::Clear() {
  FFileNames->Clear();
  FErrors->Clear();
  RootFolder.clear();
}

// Walks the folder recursively. A missing folder is skipped without an entry in FErrors, and an
// empty one leaves no trace in the archive, since only files are added.
void TktxZipArchive::AddDir(const AnsiString& folder) {
  if (!DirectoryExists(folder))
    return;
  const AnsiString path = IncludeTrailingPathDelimiter(folder);
  TSearchRec entry;
  for (Integer found = FindFirst(path + "*.*", faDirectory | faArchive, entry); found == 0;
       found = FindNext(entry)) {
    // Following these two would make the recursion endless.
    if (entry.Name == "." || entry.Name == "..")
      continue;
    if (entry.Attr & faDirectory)
      AddDir(path + entry.Name);
    else
      AddFile(path + entry.Name);
  }
  FindClose(entry);
}

// A missing file is noted in FErrors and does not stop the others. Unless RootFolder is already
// set, the first file found fixes it, so the order of adding affects the entry names.
void TktxZipArchive::AddFile(const AnsiString& fileName) {
  if (!FileExists(fileName)) {
    FErrors->Add("File " + fileName + " not found!");
    return;
  }
  FFileNames->Add(fileName);
  if (RootFolder.empty())
    RootFolder = ExtractFilePath(fileName);
}

AnsiString TktxZipArchive::EntryName(const AnsiString& fileName) const {
  AnsiString name = fileName;
  if (!RootFolder.empty()) {
    const auto at = name.find(RootFolder);
    if (at != AnsiString::npos)
      name.erase(at, RootFolder.size());
  }
  for (char& c : name)
    if (c == '\\')
      c = '/';
  return name;
}

std::unique_ptr<TktxZipLocalFile> TktxZipArchive::WriteLocalFile(TStream* stream,
                                                                 const AnsiString& fileName) {
  auto entry = std::make_unique<TktxZipLocalFile>();
  TktxZipLocalFileHeader& header = entry->Header;
  header.FileName = EntryName(fileName);

  TMemoryStream file;
  {
    TFileStream source(fileName, fmOpenRead | fmShareDenyWrite);
    file.LoadFromStream(&source);
  }
  // Method, sizes and checksum are all settled before the header is written, so the stream never
  // has to be rewound to patch it.
  header.Method = PackEntry(&file, entry->Data.get());
  header.CompressedSize = CheckedField(entry->Data->Size());
  header.UncompressedSize = CheckedField(file.Size());
  header.Crc32 = StreamCrc32(&file);
  // Must be taken before the header is written, because the central directory points at the header
  // and not at the data.
  entry->Offset = CheckedField(stream->Position());
  const TDateTime stamp = FileStamp(fileName);
  header.Time = DosTime(stamp);
  header.Date = DosDate(stamp);

  header.SaveToStream(stream);
  entry->Data->SaveToStream(stream);
  if (OnProgress)
    OnProgress(this);
  // Frees the packed bytes; just the header and offset are needed from here on, so memory does not
  // grow with the whole archive.
  entry->Data.reset();
  return entry;
}

void TktxZipArchive::WriteCentralDirectory(
    TStream* stream, const std::vector<std::unique_ptr<TktxZipLocalFile>>& entries) {
  TktxZipCentralDirectory end;
  end.CentralDirectoryOffset = CheckedField(stream->Position());
  for (const auto& entry : entries) {
    const TktxZipLocalFileHeader& local = entry->Header;
    TktxZipFileHeader header;
    header.Flags = local.Flags;
    header.Method = local.Method;
    header.Time = local.Time;
    header.Date = local.Date;
    header.Crc32 = local.Crc32;
    header.CompressedSize = local.CompressedSize;
    header.UncompressedSize = local.UncompressedSize;
    header.LocalHeaderOffset = entry->Offset;
    header.FileName = local.FileName;
    header.SaveToStream(stream);
  }
  // Measured before the end record is written, as that record is not part of the directory's size.
  end.CentralDirectorySize = CheckedField(stream->Position() - end.CentralDirectoryOffset);
  end.EntriesOnDisk = Word(entries.size());
  end.TotalEntries = Word(entries.size());
  end.SaveToStream(stream);
}

void TktxZipArchive::SaveToStream(TStream* stream) {
  // Checked before anything is written, and it keeps the Word casts of the entry count in
  // WriteCentralDirectory lossless. An empty list passes and yields an archive of the 22-byte end
  // record alone.
  if (FFileNames->Count() > kMaxEntries)
    throw EktxZipError("Архив ZIP не может содержать более 65535 файлов"_a);
  std::vector<std::unique_ptr<TktxZipLocalFile>> entries;
  for (Integer i = 0; i < FFileNames->Count(); ++i)
    entries.push_back(WriteLocalFile(stream, FFileNames->Strings(i)));
  WriteCentralDirectory(stream, entries);
}
