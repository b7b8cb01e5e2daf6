// Arbitrary bytes as a metafile (EMF or WMF, with or without the placeable
// header): loaded and drawn onto a small bitmap, stretched and at its own
// size. Damaged records are skipped; loading and drawing must end.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzApp.h"
#include "platform/runtime/Streams.h"
#include "platform/ui/Graphics.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  EnsureFuzzApplication();
  TMetafile metafile;
  TStringStream in(std::string(reinterpret_cast<const char*>(data), size));
  try {
    metafile.LoadFromStream(&in);
  } catch (const Exception&) {
    return 0;
  }
  TBitmap bitmap(48, 48);
  metafile.Draw(bitmap.Canvas(), TRect{0, 0, 48, 48});
  metafile.Draw(bitmap.Canvas(), TRect{-7, -3, 40, 30});
  return 0;
}
