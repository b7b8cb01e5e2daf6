// Interfaces are abstract classes: a class implements one by deriving from
// it, and a query for an interface is a dynamic_cast. Objects are owned as
// any other object is (by an owner or a std::unique_ptr); there is no
// reference counting.
#pragma once

#include "platform/runtime/System.h"

class IInterface {
 public:
  virtual ~IInterface() = default;

 protected:
  IInterface() = default;
  IInterface(const IInterface&) = default;
  IInterface& operator=(const IInterface&) = default;
};

class TInterfacedObject : public TObject, public IInterface {
  RUNTIME_CLASS(TInterfacedObject, TObject)
};

// Whether instance implements interface I; the interface in `intf`.
template <typename I, typename T>
bool Supports(T* instance, I*& intf) {
  intf = instance ? dynamic_cast<I*>(instance) : nullptr;
  return intf != nullptr;
}

template <typename I, typename T>
bool Supports(T* instance) {
  return instance && dynamic_cast<I*>(instance) != nullptr;
}
