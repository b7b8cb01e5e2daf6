// What report scripts see of the report engine: the report object model,
// report datasets, variables, styles, the engine and the outline, the
// report constants and enumerations, three date functions and the
// catalogue entries of the report functions. Also the module of the
// check-box object.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "platform/runtime/Lists.h"
#include "script/RTTIModule.h"

class TktxComponent;

namespace ktx_classrtti {

class TFunctions : public TmvRTTIModule {
  RUNTIME_CLASS(TFunctions, TmvRTTIModule)
 public:
  explicit TFunctions(TmvScript* script);
  ~TFunctions() override;

  // The list a script reads as an object's Objects or AllObjects: one per
  // object and kind, filled anew at each read.
  TList* ObjectList(const std::vector<TktxComponent*>& objects, const TktxComponent* owner,
                    bool all);

 private:
  std::map<std::pair<const TktxComponent*, bool>, std::unique_ptr<TList>> FLists;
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
