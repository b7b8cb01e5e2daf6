/*
 * Packs the bytes of many pictures one after another into shared streams and finds each again by a
 * record of stream number and offset. No length is stored: it follows from the next record's
 * offset or the stream's end, so records must stay in the order of writing. PrepareStream appends
 * the record, then the caller writes the bytes. Reading puts a temporary limit on the shared
 * stream, so that a loader sees its own picture's end as the end of the data.
 */
#include "report/engine/ktxPictureCache.h"

#include <unistd.h>

#include <QBuffer>
#include <QImageReader>
#include <cstdlib>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/PictureSize.h"
#include "report/engine/ktxPictureView.h"
#include "report/engine/ktxUtils.h"

namespace {

// Reading stops at limit (when set) for a stream at position.
LongInt LimitedCount(Int64 limit, Int64 position, LongInt count) {
  // With limit 100 and position 90 a request for 20 bytes becomes 10; at position 120 the
  // difference is negative and max turns it into 0.
  if (limit <= 0)
    return count;
  return LongInt(std::max<Int64>(0, std::min<Int64>(count, limit - position)));
}

// A new empty file "ktPic….tmp" in folder.
AnsiString NewPictureFileName(const AnsiString& folder) {
  std::string name = ToNativePath(IncludeTrailingPathDelimiter(folder)) + "ktPicXXXXXX.tmp";
  // Replaces the six X's inside name itself; 4 is the length of the ending ".tmp", which stays.
  // The handle is closed at once because the cache stream opens the file again by name.
  const int handle = mkstemps(name.data(), 4);
  if (handle >= 0)
    close(handle);
  return FromNativePath(name);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

// Why a metafile's bytes cannot be shown; empty for bytes of another format.
// Reading a metafile costs little (its records, no pixels), and its reading
// refuses a size no picture may have.
AnsiString MetafileRefusal(const std::string& bytes) {
  TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), LongInt(bytes.size()));
  stream.SetPosition(0);
  std::unique_ptr<TGraphic> graphic = NewPictureGraphic(&stream);
  if (!dynamic_cast<TMetafile*>(graphic.get()))
    return "";
  try {
    graphic->LoadFromStream(&stream);
  } catch (const Exception& e) {
    return e.Message();
  }
  return "";
}

}  // namespace

LongInt TktxFileStream::Read(void* buffer, LongInt count) {
  return TFileStream::Read(buffer, LimitedCount(StreamLimit, Position(), count));
}

// Only a seek by 0 from the end is answered with the limit, and it does not move the position.
// PrepareStream needs the real seek, so the limit must be back at 0 before the next picture is
// added.
Int64 TktxFileStream::Seek(Int64 offset, Word origin) {
  if (StreamLimit > 0 && offset == 0 && origin == soFromEnd)
    return StreamLimit;
  return TFileStream::Seek(offset, origin);
}

LongInt TktxMemoryStream::Read(void* buffer, LongInt count) {
  return TMemoryStream::Read(buffer, LimitedCount(StreamLimit, FPosition, count));
}

Int64 TktxMemoryStream::Seek(Int64 offset, Word origin) {
  if (StreamLimit > 0 && offset == 0 && origin == soFromEnd)
    return StreamLimit;
  return TMemoryStream::Seek(offset, origin);
}

Int64 TktxMemoryStream::Size() {
  return StreamLimit > 0 ? StreamLimit : TMemoryStream::Size();
}

TktxPictureCache::~TktxPictureCache() {
  Clear();
}

void TktxPictureCache::Clear() {
  // The streams go first so that the cache files are closed before they are deleted.
  FStreams.clear();
  for (const AnsiString& name : FTempFileNames)
    DeleteFile(name);
  FTempFileNames.clear();
  FItems.clear();
}

void TktxPictureCache::SetUseFileCache(bool value) {
  if (FStreams.empty())
    FUseFileCache = value;
}

void TktxPictureCache::SetTempDir(const AnsiString& value) {
  if (FStreams.empty())
    FTempDir = value;
}

void TktxPictureCache::NewCacheStream() {
  if (FUseFileCache) {
    const AnsiString folder =
        !FTempDir.empty() && DirectoryExists(FTempDir) ? FTempDir : SystemTempDir();
    const AnsiString name = NewPictureFileName(folder);
    FTempFileNames.push_back(name);
    FStreams.push_back(std::make_unique<TktxFileStream>(name, fmOpenReadWrite));
  } else {
    FStreams.push_back(std::make_unique<TktxMemoryStream>());
  }
}

TStream* TktxPictureCache::PrepareStream() {
  // The size is tested before a picture is added, so a stream may pass MaxStreamSize by its last
  // picture, and no picture is split between two streams.
  if (FStreams.empty() || FStreams.back()->Size() > MaxStreamSize)
    NewCacheStream();
  TStream* stream = FStreams.back().get();
  // The record counts from here on, with the size before writing as its offset, so the caller must
  // write the bytes next.
  FItems.push_back(TCacheItem{Integer(FStreams.size()) - 1, stream->Size()});
  stream->Seek(0, soFromEnd);
  return stream;
}

void TktxPictureCache::AddPicture(TktxPictureView* view) {
  TGraphic* graphic = view->Picture()->Graphic();
  if (!graphic || graphic->Empty()) {
    view->ImageIndex = 0;
    return;
  }
  // Taken before PrepareStream adds the record: with 4 records held the picture gets number 5,
  // which is index 4 in FItems.
  view->ImageIndex = ItemCount() + 1;
  graphic->SaveToStream(PrepareStream());
}

Int64 TktxPictureCache::SizeOf(Integer index) {
  const TCacheItem& item = FItems[size_t(index)];
  // With offsets 0 and 500 in one stream of 800 bytes, the first picture has 500 bytes and the
  // second, having no follower there, 300.
  if (size_t(index) + 1 < FItems.size() && FItems[size_t(index) + 1].StreamNo == item.StreamNo)
    return FItems[size_t(index) + 1].Offset - item.Offset;
  return FStreams[size_t(item.StreamNo)]->Size() - item.Offset;
}

std::string TktxPictureCache::Bytes(Integer index) {
  const Int64 size = SizeOf(index);
  TStream* stream = FStreams[size_t(FItems[size_t(index)].StreamNo)].get();
  std::string bytes(size_t(size), '\0');
  stream->SetPosition(FItems[size_t(index)].Offset);
  stream->ReadBuffer(bytes.data(), LongInt(size));
  return bytes;
}

AnsiString TktxPictureCache::SizeRefusal(Integer imageIndex) {
  if (!Holds(imageIndex))
    return "";
  const std::string bytes = Bytes(imageIndex - 1);
  // fromRawData does not copy, so bytes must outlive data and the buffer on it.
  QByteArray data = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  const QSize declared = QImageReader(&buffer).size();
  if (declared.isValid())
    return PictureSizeRefusal(declared.width(), declared.height());
  return MetafileRefusal(bytes);
}

void TktxPictureCache::SetLimit(TStream* stream, Int64 limit) {
  if (auto* file = dynamic_cast<TktxFileStream*>(stream))
    file->StreamLimit = limit;
  else if (auto* memory = dynamic_cast<TktxMemoryStream*>(stream))
    memory->StreamLimit = limit;
}

void TktxPictureCache::GetPicture(TktxPictureView* view) {
  if (!Holds(view->ImageIndex) || FStreams.empty()) {
    view->Picture()->SetGraphic(nullptr);
    return;
  }
  const Integer index = view->ImageIndex - 1;
  const Int64 size = SizeOf(index);
  // A limit of 0 would read on into the pictures that follow.
  if (size <= 0) {
    view->Picture()->SetGraphic(nullptr);
    return;
  }
  const TCacheItem& item = FItems[size_t(index)];
  TStream* stream = FStreams[size_t(item.StreamNo)].get();
  stream->SetPosition(item.Offset);
  // The limit is a position, not a length: offset 500 with size 300 gives 800. TryFinally lifts it
  // even when loading throws, as later reads and writes share this stream.
  SetLimit(stream, item.Offset + size);
  TryFinally([&] { view->LoadPictureFromStream(stream, false); }, [&] { SetLimit(stream, 0); });
}

void TktxPictureCache::SaveToXML(TktxXMLItem* item) {
  item->Clear();
  for (auto& stream : FStreams)
    stream->SetPosition(0);
  static const char kHex[] = "0123456789ABCDEF";
  for (Integer i = 0; i < ItemCount(); ++i) {
    const std::string bytes = Bytes(i);
    AnsiString hex;
    hex.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
      hex += kHex[b >> 4];
      hex += kHex[b & 15];
    }
    TktxXMLItem* child = item->AddNewChild();
    child->Name = "item";
    child->SetAttribute("stream", hex);
  }
}

void TktxPictureCache::LoadFromXML(TktxXMLItem* item) {
  Clear();
  for (Integer i = 0; i < item->GetChildCount(); ++i) {
    const AnsiString hex = item->GetChild(i)->GetAttribute("stream");
    std::string bytes(hex.size() / 2, '\0');
    for (size_t k = 0; k < bytes.size(); ++k) {
      const int high = HexDigit(hex[2 * k]), low = HexDigit(hex[2 * k + 1]);
      if (high < 0 || low < 0)
        throw TktxInvalidXMLException("Invalid file format");
      bytes[k] = char(high * 16 + low);
    }
    // Called for an empty item too, so that each child takes a record and the numbers kept as
    // ImageIndex still match.
    TStream* stream = PrepareStream();
    if (!bytes.empty())
      stream->WriteBuffer(bytes.data(), LongInt(bytes.size()));
  }
}
