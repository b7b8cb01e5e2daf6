// A write-only stream that gathers what is written to it and hands it on to
// its target in large blocks: a document written in many small pieces would
// otherwise cost a system call a piece.
#pragma once

#include "platform/runtime/Streams.h"

class TktxBufferedOutput : public TStream {
  RUNTIME_CLASS(TktxBufferedOutput, TStream)
 public:
  static constexpr size_t BlockSize = 262144;

  // Writes go to target from its position now on; the target must outlive
  // this stream.
  explicit TktxBufferedOutput(TStream* target);

  // Raises EStreamError: the stream only writes.
  LongInt Read(void* buffer, LongInt count) override;
  // Gathers count bytes, handing the block on when it is full; a failure of
  // the target raises its error.
  LongInt Write(const void* buffer, LongInt count) override;
  // Only the position can be asked (offset 0 from the current position):
  // the target's position at the start plus everything written. Anything
  // else raises EStreamError.
  Int64 Seek(Int64 offset, Word origin) override;

  // Hands what is gathered on to the target. Not called on destruction: a
  // document given up half-way need not be written out.
  void Flush();

 private:
  TStream* FTarget;
  Int64 FPosition;
  AnsiString FBlock;
};
