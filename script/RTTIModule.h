// Adapter modules: each one declares a set of host classes, constants and
// functions into a script. A script creates one instance of every module
// class of the process-wide list when it adds its modules.
#pragma once

#include <memory>
#include <vector>

#include "platform/runtime/System.h"

class TmvScript;

class TmvRTTIModule : public TObject {
  RUNTIME_CLASS(TmvRTTIModule, TObject)
 public:
  // Descendants declare everything into the script in their constructor.
  explicit TmvRTTIModule(TmvScript* script) : Script(script) {}

  TmvScript* Script;
};

// A module class: its class information and how an instance is made.
struct TmvRTTIModuleClass {
  TClass Class = nullptr;
  std::unique_ptr<TmvRTTIModule> (*Create)(TmvScript* script) = nullptr;
};

template <class T>
TmvRTTIModuleClass mvModuleClass() {
  return {T::StaticClass(), [](TmvScript* script) -> std::unique_ptr<TmvRTTIModule> {
            return std::make_unique<T>(script);
          }};
}

using TmvRTTIModuleList = std::vector<TmvRTTIModuleClass>;

// The module classes in the order scripts receive them: made on first use
// with the system module first; nil once the process is shutting down (and
// not made again then).
TmvRTTIModuleList* mvGetRTTIModules();

// Appends a module class at start-up:
//   [[maybe_unused]] const bool kRegistered = mvRegisterRTTIModule<TFunctions>();
template <class T>
bool mvRegisterRTTIModule() {
  if (TmvRTTIModuleList* modules = mvGetRTTIModules())
    modules->push_back(mvModuleClass<T>());
  return true;
}

// Takes a module class out of the list, when the list still exists.
void mvUnregisterRTTIModule(TClass moduleClass);
