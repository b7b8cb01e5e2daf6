// Feeds arbitrary bytes to the report engine's PNG decoder; a decoded image
// is also saved and drawn, so that every held layout is walked.
#include "fuzz/FuzzApp.h"
#include "report/engine/ktxPNG.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnsureFuzzApplication();
  TStringStream stream(std::string(reinterpret_cast<const char*>(data), size));
  TPNGObject png;
  try {
    png.LoadFromStream(&stream);
  } catch (const Exception&) {
    return 0;
  }
  // Large images are legitimate but slow to encode and draw; the layouts
  // are all reachable with small ones.
  if (Int64(png.Width()) * png.Height() <= 1 << 16) {
    TStringStream out;
    png.SaveToStream(&out);
    TBitmap bitmap(png.Width(), png.Height());
    try {
      png.Draw(bitmap.Canvas(), TRect{0, 0, png.Width(), png.Height()});
    } catch (const Exception&) {
    }
  }
  return 0;
}
