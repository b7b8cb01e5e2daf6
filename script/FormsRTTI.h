// The adapter module of controls, forms and the application object: the
// user-interface constants, sets and enumerations, and the events that
// script procedures handle through the event adapters.
#pragma once

#include "script/RTTIModule.h"

namespace mv_iformsrtti {

class TFunctions : public TmvRTTIModule {
  RUNTIME_CLASS(TFunctions, TmvRTTIModule)
 public:
  explicit TFunctions(TmvScript* script);
};

}  // namespace mv_iformsrtti
