#include "script/RTTIModule.h"

#include <algorithm>

#include "script/SysModule.h"

namespace {

// Plain pointers and flags: they stay valid while other units' objects are
// destroyed at shut-down, in whatever order that happens.
TmvRTTIModuleList* gModules = nullptr;
bool gShutDown = false;

// Constant-initialised, so it is destroyed after every object that was
// initialised at start-up, module registrations included.
struct TModuleListShutDown {
  ~TModuleListShutDown() {
    delete gModules;
    gModules = nullptr;
    gShutDown = true;
  }
} gModuleListShutDown;

}  // namespace

TmvRTTIModuleList* mvGetRTTIModules() {
  if (!gModules && !gShutDown)
    gModules = new TmvRTTIModuleList{mvModuleClass<TmvSysFunctions>()};
  return gModules;
}

void mvUnregisterRTTIModule(TClass moduleClass) {
  TmvRTTIModuleList* modules = mvGetRTTIModules();
  if (!modules)
    return;
  std::erase_if(*modules, [moduleClass](const TmvRTTIModuleClass& entry) {
    return entry.Class == moduleClass;
  });
}
