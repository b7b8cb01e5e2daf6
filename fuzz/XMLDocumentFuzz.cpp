// Arbitrary bytes as the report engine's XML document: loaded whole and
// partially, written back, its attributes read and changed, its unloadable
// elements moved to the temporary file and back. A markup error is a
// result; nothing else may leave the document.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/runtime/Streams.h"
#include "report/engine/ktxXML.h"

namespace {

void Walk(TktxXMLDocument& document, TktxXMLItem* item, int depth) {
  if (depth > 64)
    return;
  item->GetAttribute("Name");
  item->SetAttribute("l", "12,5");
  UnescapeXMLText(item->Text);
  document.UnloadItem(item);
  document.LoadItem(item);
  for (Integer i = 0; i < item->GetChildCount(); ++i)
    Walk(document, item->GetChild(i), depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  for (bool partial : {false, true}) {
    TktxXMLDocument document;
    try {
      auto stream = std::make_unique<TStringStream>(bytes);
      if (partial)
        document.LoadFromStream(std::move(stream), true);
      else
        document.LoadFromStream(stream.get());
    } catch (const TktxInvalidXMLException&) {
      continue;
    } catch (const EConvertError&) {
      continue;
    }
    try {
      Walk(document, document.Root(), 0);
    } catch (const TktxInvalidXMLException&) {
    } catch (const EConvertError&) {
      // A character reference that is no number, as the document defines.
    }
    TStringStream out;
    try {
      document.SaveToStream(&out);
    } catch (const TktxInvalidXMLException&) {
    }
  }
  return 0;
}
