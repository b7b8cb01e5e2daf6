// Arbitrary bytes as a report template: loaded into a report, saved, and the
// saved text loaded into a second report. A damaged template gives errors
// in the report's list; nothing may leave the load, and a loaded report
// must save and load again.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzApp.h"
#include "report/engine/ktxReport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  EnsureFuzzApplication();
  TktxReport report(nullptr);
  report.EngineOptions()->NewSilentMode = simSilent;
  TStringStream in(std::string(reinterpret_cast<const char*>(data), size));
  report.LoadFromStream(&in);
  TStringStream out;
  report.SaveToStream(&out);
  TktxReport again(nullptr);
  again.EngineOptions()->NewSilentMode = simSilent;
  out.SetPosition(0);
  again.LoadFromStream(&out);
  return 0;
}
