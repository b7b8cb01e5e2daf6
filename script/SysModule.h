// The system module: what every script receives first when it adds its
// modules - the built-in type names, True, False, nil and Null, the text
// indexing helper, the exception variables and the built-in functions.
#pragma once

#include "script/RTTIModule.h"

class TmvSysFunctions : public TmvRTTIModule {
  RUNTIME_CLASS(TmvSysFunctions, TmvRTTIModule)
 public:
  explicit TmvSysFunctions(TmvScript* script);
};
