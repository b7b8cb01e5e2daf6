// The short-lived stream through which a blob or memo field of a buffered
// dataset reads and writes its value. The value itself stays in the field's
// long-lived TTRMBlobStream; this stream adds the dataset's rules: reading
// the pre-edit value in the old-value state, writing only while editing, and
// telling the dataset of the change when it is freed.
#pragma once

#include <ibase.h>

#include <functional>

#include "platform/data/DB.h"
#include "platform/runtime/Streams.h"

class TBlobField;
class TTRMBlobStream;

class TTRMDSBlobStream : public TStream {
  RUNTIME_CLASS(TTRMDSBlobStream, TStream)
 public:
  // blobStream may be nullptr (a field without a value stream): the stream
  // then reads nothing, writes nothing and keeps blobId. In read mode the
  // value is loaded at once, its progress going to the thread's global
  // dataset container and the dataset's OnReadBlobField; in write mode the
  // value is emptied.
  TTRMDSBlobStream(TField* field, TTRMBlobStream* blobStream, TBlobStreamMode mode,
                   const ISC_QUAD& blobId);
  ~TTRMDSBlobStream() override;

  LongInt Read(void* buffer, LongInt count) override;
  // Raises client error 43 "Not editing." unless the dataset is editing or
  // the field is a client-only blob field.
  LongInt Write(const void* buffer, LongInt count) override;
  Int64 Seek(Int64 offset, Word origin) override;
  void SetSize(Int64 newSize) override;

  const ISC_QUAD& BlobID() const { return FBlobID; }
  bool Modified() const { return FModified; }

 private:
  bool InOldValueState() const;

  TField* FField;
  TTRMBlobStream* FBlobStream;
  ISC_QUAD FBlobID{};
  bool FModified;
  std::function<void(TBlobField*, Integer, Integer, bool&)> FReadHandler;
};
