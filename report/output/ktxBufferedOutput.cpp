/*
 * Small writes gather in one block that goes to the target once the next piece would overflow it;
 * the last, partly filled block leaves only when the owner calls Flush.
 */
#include "report/output/ktxBufferedOutput.h"

#include "platform/runtime/Exceptions.h"

TktxBufferedOutput::TktxBufferedOutput(TStream* target)
    : FTarget(target), FPosition(target->Position()) {
  FBlock.reserve(BlockSize);
}

LongInt TktxBufferedOutput::Read(void*, LongInt) {
  throw EStreamError("The output stream cannot be read");
}

LongInt TktxBufferedOutput::Write(const void* buffer, LongInt count) {
  if (count <= 0)
    return 0;
  const size_t size = size_t(count);
  // What is already gathered goes out first, so that a piece written straight to the target lands
  // after it.
  if (FBlock.size() + size > BlockSize)
    Flush();
  if (size >= BlockSize)
    FTarget->WriteBuffer(buffer, count);
  else
    FBlock.append(static_cast<const char*>(buffer), size);
  FPosition += count;
  return count;
}

Int64 TktxBufferedOutput::Seek(Int64 offset, Word origin) {
  if (offset == 0 && origin == soFromCurrent)
    return FPosition;
  throw EStreamError("The output stream cannot be positioned");
}

void TktxBufferedOutput::Flush() {
  if (FBlock.empty())
    return;
  FTarget->WriteBuffer(FBlock.data(), LongInt(FBlock.size()));
  FBlock.clear();
}
