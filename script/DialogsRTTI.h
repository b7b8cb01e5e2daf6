// The adapter module of the common dialogs, the message dialog and the
// input dialogs.
#pragma once

#include "script/RTTIModule.h"

namespace mv_idialogsrtti {

class TFunctions : public TmvRTTIModule {
  RUNTIME_CLASS(TFunctions, TmvRTTIModule)
 public:
  explicit TFunctions(TmvScript* script);
};

}  // namespace mv_idialogsrtti
