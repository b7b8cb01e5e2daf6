// The pictures of prepared pages: each picture's bytes are stored once in
// large cache streams, in memory or in temporary files, under a 1-based
// number that the prepared picture object keeps as its ImageIndex.
#pragma once

#include <memory>
#include <vector>

#include "platform/runtime/Streams.h"
#include "report/engine/ktxXML.h"

class TktxPictureView;

// A file stream whose size may be cut short: while StreamLimit is set, a
// seek to the end reports the limit and reading stops there.
class TktxFileStream : public TFileStream {
  RUNTIME_CLASS(TktxFileStream, TFileStream)
 public:
  using TFileStream::TFileStream;
  LongInt Read(void* buffer, LongInt count) override;
  Int64 Seek(Int64 offset, Word origin) override;
  Int64 StreamLimit = 0;
};

class TktxMemoryStream : public TMemoryStream {
  RUNTIME_CLASS(TktxMemoryStream, TMemoryStream)
 public:
  LongInt Read(void* buffer, LongInt count) override;
  Int64 Seek(Int64 offset, Word origin) override;
  Int64 Size() override;
  Int64 StreamLimit = 0;
};

class TktxPictureCache {
 public:
  TktxPictureCache() = default;
  ~TktxPictureCache();
  TktxPictureCache(const TktxPictureCache&) = delete;
  TktxPictureCache& operator=(const TktxPictureCache&) = delete;

  // Frees every cache stream (deleting the cache files) and every record.
  void Clear();
  // Stores the view's graphic and gives the view its number (0 when it has
  // no graphic).
  void AddPicture(TktxPictureView* view);
  // Loads the view's picture by its number; an unknown number clears it.
  void GetPicture(TktxPictureView* view);
  // The pictures as "item" children of item, their bytes in hex.
  void SaveToXML(TktxXMLItem* item);
  void LoadFromXML(TktxXMLItem* item);
  Integer ItemCount() const { return Integer(FItems.size()); }
  bool Holds(Integer imageIndex) const { return imageIndex >= 1 && imageIndex <= ItemCount(); }
  // Why the picture of the number cannot be shown, by the size its header
  // declares (PictureSizeRefusal), or for a metafile by its reading; empty
  // when it fits or the size is not known without reading the pixels.
  AnsiString SizeRefusal(Integer imageIndex);

  // Both take effect only while the cache holds no stream.
  bool UseFileCache() const { return FUseFileCache; }
  void SetUseFileCache(bool value);
  const AnsiString& TempDir() const { return FTempDir; }
  void SetTempDir(const AnsiString& value);
  // The names of the cache files, in stream order (file mode).
  const std::vector<AnsiString>& TempFileNames() const { return FTempFileNames; }

  // A stream closes to new pictures above this size.
  static constexpr Int64 MaxStreamSize = 1789569705;

 private:
  struct TCacheItem {
    Integer StreamNo = 0;
    Int64 Offset = 0;
  };
  // The stream for the next picture, positioned at its end, and its record.
  TStream* PrepareStream();
  void NewCacheStream();
  // The size in bytes of picture index (0-based), and its bytes.
  Int64 SizeOf(Integer index);
  std::string Bytes(Integer index);
  void SetLimit(TStream* stream, Int64 limit);

  std::vector<TCacheItem> FItems;
  std::vector<std::unique_ptr<TStream>> FStreams;
  std::vector<AnsiString> FTempFileNames;
  bool FUseFileCache = false;
  AnsiString FTempDir;
};
