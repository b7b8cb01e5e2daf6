// The adapter module of ini files: the file-backed and the in-memory ini
// file, with string lists stored as numbered keys of a section.
#pragma once

#include "script/RTTIModule.h"

namespace mv_iinirtti {

class TFunctions : public TmvRTTIModule {
  RUNTIME_CLASS(TFunctions, TmvRTTIModule)
 public:
  explicit TFunctions(TmvScript* script);
};

}  // namespace mv_iinirtti
