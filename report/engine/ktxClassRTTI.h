// What report scripts see of the report engine: the report object model,
// report datasets, variables, styles, the engine and the outline, the
// report constants and enumerations, three date functions and the
// catalogue entries of the report functions. Also the module of the
// check-box object.
#pragma once

#include "script/RTTIModule.h"

namespace ktx_classrtti {

class TFunctions : public TmvRTTIModule {
  RUNTIME_CLASS(TFunctions, TmvRTTIModule)
 public:
  explicit TFunctions(TmvScript* script);
};

}  // namespace ktx_classrtti

namespace ktx_chboxrtti {

class TFunctions : public TmvRTTIModule {
  RUNTIME_CLASS(TFunctions, TmvRTTIModule)
 public:
  explicit TFunctions(TmvScript* script);
};

}  // namespace ktx_chboxrtti

// Puts the host modules and the report modules into the interpreter's
// module list, the report classes between the forms and the dialogs, the
// check-box module last; scripts made afterwards receive them.
void ktxRegisterScriptModules();
