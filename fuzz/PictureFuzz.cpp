// Arbitrary bytes as a picture of a report's picture object, as read from a
// database field or the prepared report's picture cache: the format is
// sniffed, the picture loaded and drawn onto a small bitmap. A picture that
// cannot be read shows as none; nothing may leave the load or the drawing.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzApp.h"
#include "report/engine/ktxPictureView.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  EnsureFuzzApplication();
  TktxPictureView view(nullptr);
  TMemoryStream in;
  in.WriteBuffer(data, LongInt(size));
  view.LoadPictureFromStream(&in, true);
  TGraphic* graphic = view.Picture()->Graphic();
  // Large pictures are legitimate but slow to draw; the formats' paths are
  // all reachable with small ones.
  if (!graphic || Int64(graphic->Width()) * graphic->Height() > 1 << 20)
    return 0;
  TBitmap bitmap(32, 32);
  try {
    graphic->Draw(bitmap.Canvas(), TRect{0, 0, 32, 32});
  } catch (const Exception&) {
  }
  return 0;
}
