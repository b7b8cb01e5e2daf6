/*
 * Keeps the process-wide registry of automation classes, creates objects from it, frees an object
 * with its last reference and words result codes in Russian. Registering, unregistering and
 * creating share one lock and one upper-cased key. A class must be registered before
 * CreateOleObject can make its objects.
 */
#include "platform/runtime/OleAuto.h"

#include <map>
#include <mutex>

namespace {

struct TAutoClassRegistry {
  std::mutex Lock;
  // Keyed by the upper-cased identifier.
  std::map<AnsiString, TAutoClassFactory> Factories;
};

TAutoClassRegistry& Registry() {
  // Built on first use, so a class can be registered during static initialization, whatever the
  // order.
  static TAutoClassRegistry registry;
  return registry;
}

}  // namespace

Integer TAutoObject::Release() {
  // The count is kept in a local because the member is gone after the delete. Objects must
  // therefore be created with new.
  const Integer count = --FRefCount;
  if (count == 0)
    delete this;
  return count;
}

void RegisterAutomationClass(const AnsiString& progId, TAutoClassFactory factory) {
  TAutoClassRegistry& registry = Registry();
  std::lock_guard guard(registry.Lock);
  registry.Factories[AnsiUpperCase(progId)] = std::move(factory);
}

void UnregisterAutomationClass(const AnsiString& progId) {
  TAutoClassRegistry& registry = Registry();
  std::lock_guard guard(registry.Lock);
  registry.Factories.erase(AnsiUpperCase(progId));
}

TDispatchPtr CreateOleObject(const AnsiString& progId) {
  TAutoClassFactory factory;
  {
    TAutoClassRegistry& registry = Registry();
    std::lock_guard guard(registry.Lock);
    const auto found = registry.Factories.find(AnsiUpperCase(progId));
    if (found != registry.Factories.end())
      factory = found->second;
  }
  // The factory runs unlocked: a constructor may create further objects.
  TDispatchPtr object = factory ? factory() : TDispatchPtr();
  // Also reached when a registered factory returns an empty pointer.
  if (!object)
    throw EOleSysError("Объект автоматизации \""_a + progId + "\" не зарегистрирован"_a,
                       CO_E_CLASSSTRING);
  return object;
}

AnsiString AutomationErrorText(HRESULT code) {
  switch (code) {
    case S_OK:
      return "Операция успешно завершена."_a;
    case E_NOTIMPL:
      return "Не реализовано"_a;
    case E_POINTER:
      return "Недопустимый указатель"_a;
    case E_UNEXPECTED:
      return "Катастрофический сбой"_a;
    case DISP_E_MEMBERNOTFOUND:
      return "Элемент не найден."_a;
    case DISP_E_PARAMNOTFOUND:
      return "Параметр не найден."_a;
    case DISP_E_TYPEMISMATCH:
      return "Несоответствие типа."_a;
    case DISP_E_UNKNOWNNAME:
      return "Неизвестное имя."_a;
    case DISP_E_EXCEPTION:
      return "Исключение."_a;
    case DISP_E_BADPARAMCOUNT:
      return "Недопустимое число параметров."_a;
    case CO_E_CLASSSTRING:
      return "Недопустимая строка с указанием класса"_a;
    default:
      return "Ошибка 0x"_a + IntToHex(code, 8);
  }
}
