// The adapter module of the runtime's basic classes: objects, persistent
// objects, collections, lists, string lists, streams, components and the
// script engine's own XML elements and documents.
#pragma once

#include "script/RTTIModule.h"

namespace mv_iclassesrtti {

class TFunctions : public TmvRTTIModule {
  RUNTIME_CLASS(TFunctions, TmvRTTIModule)
 public:
  explicit TFunctions(TmvScript* script);
};

}  // namespace mv_iclassesrtti
