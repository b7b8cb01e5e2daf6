// Automation: objects driven by member name at run time. An automation
// object exposes one dispatch interface: it maps member names to ids and
// invokes a member by id with an argument block, a kind (method, property
// read, property write), an optional result slot and room for error details.
// Objects are created by a programmatic identifier ("Prog.Class") from a
// process-wide class registry.
//
// Unlike the runtime's other interfaces, automation objects are reference
// counted: several holders (a host, a script, a call in progress) may share
// one, and it goes away when the last of them lets go. A Variant of type
// varDispatch carries the interface pointer without holding a reference, so
// whoever hands such a Variant out keeps the object alive.
#pragma once

#include <functional>
#include <utility>

#include "platform/runtime/Interfaces.h"
#include "platform/runtime/SysUtils.h"
#include "platform/runtime/Variants.h"

// The result code of an automation call: 0 for success, negative (the high
// bit set) for a failure.
using HRESULT = Integer;
using TDispID = Integer;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003u);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = static_cast<HRESULT>(0x80020004u);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005u);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006u);
inline constexpr HRESULT DISP_E_EXCEPTION = static_cast<HRESULT>(0x80020009u);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000Eu);
inline constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3u);

// The id of the one named argument of a property write: the value assigned.
inline constexpr TDispID DISPID_PROPERTYPUT = -3;

// Invocation kinds; a read that may be either a method call or a property
// read passes both bits.
inline constexpr Word DISPATCH_METHOD = 1;
inline constexpr Word DISPATCH_PROPERTYGET = 2;
inline constexpr Word DISPATCH_PROPERTYPUT = 4;

// The argument block of an invocation. Arguments come last first: Args[0]
// is the last argument written by the caller. The named arguments are the
// first NamedArgCount entries of Args, their ids in NamedArgs.
struct TDispParams {
  Variant* Args = nullptr;
  const TDispID* NamedArgs = nullptr;
  Integer ArgCount = 0;
  Integer NamedArgCount = 0;
};

// What an object that fails an invocation with DISP_E_EXCEPTION says about
// the failure.
struct TExcepInfo {
  WideString Source;
  WideString Description;
  WideString HelpFile;
  HRESULT SCode = S_OK;
};

class IDispatch : public IInterface {
 public:
  // Reference counting; Release frees the object when the count reaches 0.
  virtual Integer AddRef() = 0;
  virtual Integer Release() = 0;

  // The ids of Count names (the first is the member, any others its named
  // arguments); DISP_E_UNKNOWNNAME when a name is not known.
  virtual HRESULT GetIDsOfNames(const TGUID& iid, const WideString* names, Integer count,
                                Cardinal locale, TDispID* ids) = 0;
  // Calls member Id. Result is nil when the caller wants no result; it is
  // Empty on entry otherwise. An object returned in Result must stay alive
  // without the caller's help (the Variant holds no reference), typically
  // as a child of the object that returns it. ExcepInfo is filled for
  // DISP_E_EXCEPTION.
  virtual HRESULT Invoke(TDispID id, const TGUID& iid, Cardinal locale, Word flags,
                         TDispParams& params, Variant* result, TExcepInfo* excepInfo) = 0;
};

// A counted reference to an automation object.
class TDispatchPtr {
 public:
  TDispatchPtr() = default;
  // Takes a new reference to the object (nil gives an empty pointer).
  explicit TDispatchPtr(IDispatch* object) : FObject(object) {
    if (FObject)
      FObject->AddRef();
  }
  TDispatchPtr(const TDispatchPtr& other) : TDispatchPtr(other.FObject) {}
  TDispatchPtr(TDispatchPtr&& other) noexcept : FObject(std::exchange(other.FObject, nullptr)) {}
  TDispatchPtr& operator=(TDispatchPtr other) noexcept {
    std::swap(FObject, other.FObject);
    return *this;
  }
  ~TDispatchPtr() { Reset(); }

  void Reset() {
    if (IDispatch* object = std::exchange(FObject, nullptr))
      object->Release();
  }
  IDispatch* Get() const { return FObject; }
  IDispatch* operator->() const { return FObject; }
  explicit operator bool() const { return FObject != nullptr; }

  // The object as a Variant of type varDispatch; the Variant holds no
  // reference of its own.
  Variant AsVariant() const { return Variant::MakeInterface(varDispatch, FObject); }

 private:
  IDispatch* FObject = nullptr;
};

// The base of automation objects written in C++: the reference count. It
// starts at 0; the first TDispatchPtr takes the first reference.
class TAutoObject : public IDispatch {
 public:
  Integer AddRef() override { return ++FRefCount; }
  Integer Release() override;

 protected:
  TAutoObject() = default;

 private:
  Integer FRefCount = 0;
};

// Makes a new object of a registered class.
using TAutoClassFactory = std::function<TDispatchPtr()>;

// Registers a class under its programmatic identifier (compared ignoring
// case); a later registration of the same identifier replaces the earlier.
void RegisterAutomationClass(const AnsiString& progId, TAutoClassFactory factory);
void UnregisterAutomationClass(const AnsiString& progId);

// A new object of the class registered under ProgId. EOleSysError with
// CO_E_CLASSSTRING for an identifier that no class is registered under.
TDispatchPtr CreateOleObject(const AnsiString& progId);

// The system's text for an automation result code (Russian, without a
// trailing line break); "Ошибка 0x..." for a code it does not know.
AnsiString AutomationErrorText(HRESULT code);

// An automation failure with its result code.
class EOleSysError : public Exception {
  RUNTIME_CLASS(EOleSysError, Exception)
 public:
  EOleSysError(const AnsiString& message, HRESULT errorCode)
      : Exception(message), ErrorCode(errorCode) {}
  HRESULT ErrorCode;
};
