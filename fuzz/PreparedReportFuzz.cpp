// Arbitrary bytes as a prepared report (kp3): loaded into the store, then
// every page sized, rebuilt and drawn small, and the outline and anchors
// read, as the preview does. A damaged file raises one of the engine's own
// errors and leaves the store empty.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzApp.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxPreviewPages.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxXML.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  EnsureFuzzApplication();
  TktxReport report(nullptr);
  report.EngineOptions()->NewSilentMode = simSilent;
  TktxPreviewPages store(&report);
  TStringStream in(std::string(reinterpret_cast<const char*>(data), size));
  try {
    store.LoadFromStream(&in, false);
  } catch (const TktxInvalidXMLException&) {
    if (store.GetCount() != 0)
      __builtin_trap();
    return 0;
  } catch (const EktxDamagedPreparedReport&) {
    if (store.GetCount() != 0)
      __builtin_trap();
    return 0;
  }
  TBitmap bitmap(64, 64);
  for (Integer i = 0; i < store.GetCount() && i < 8; ++i) {
    store.GetPageSize(i);
    store.GetPage(i);
    store.DrawPage(i, bitmap.Canvas(), 0.1, 0.1, 0, 0);
  }
  for (Integer i = 0; i < store.Outline->GetCount(); ++i) {
    AnsiString text;
    Integer page = 0, top = 0;
    store.Outline->GetItem(i, text, page, top);
  }
  store.GetAnchorPage("x");
  TStringStream out;
  store.SaveToStream(&out);
  return 0;
}
