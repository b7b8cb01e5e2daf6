// Small facilities under connections, transactions and datasets: a timer
// component that always runs its handler on the main thread, and lists of
// event handlers that forget the handlers of a component once it is
// destroyed.
#pragma once

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/runtime/Classes.h"
#include "platform/runtime/Timers.h"

class TTRMCustomTimer : public TComponent {
  RUNTIME_CLASS(TTRMCustomTimer, TComponent)
 public:
  explicit TTRMCustomTimer(TComponent* owner = nullptr);
  ~TTRMCustomTimer() override;

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value);
  Cardinal Interval() const { return FInterval; }
  // A running timer restarts its countdown with the new interval.
  void SetInterval(Cardinal value);
  TNotifyEvent OnTimer;

 private:
  static void TimerProc(TTimerID id);

  bool FEnabled = false;
  TTimerID FTimerID = 0;
  Cardinal FInterval = 1000;
};

// Sets the interval of a timer that a component keeps: interval 0 frees the
// timer; otherwise it is made on first use, with onTimer as its handler.
// Returns the timer, nullptr when freed.
TTRMCustomTimer* SetTimerInterval(std::unique_ptr<TTRMCustomTimer>& timer, Cardinal interval,
                                  const TNotifyEvent& onTimer);

// One handler of a TCallBackList: the object whose method it is, the
// method's identity, and the call itself. Two handlers are equal when both
// object and method are.
template <typename... Args>
struct TCallBack {
  TObject* Object = nullptr;
  std::array<unsigned char, 16> Code{};
  std::function<void(Args...)> Call;

  explicit operator bool() const { return static_cast<bool>(Call); }
  bool SameAs(const TCallBack& other) const { return Object == other.Object && Code == other.Code; }
};

// A handler made of an object's method.
template <typename T, typename... Args>
TCallBack<Args...> MethodCallBack(T* object, void (T::*method)(Args...)) {
  static_assert(sizeof method <= 16);
  TCallBack<Args...> handler;
  handler.Object = object;
  std::memcpy(handler.Code.data(), &method, sizeof method);
  handler.Call = [object, method](Args... args) { (object->*method)(args...); };
  return handler;
}

// A thread-safe list of handlers, each listed once. Callers that run the
// handlers fetch them one by one with GetHandler without holding the lock.
template <typename... Args>
class TCallBackList : public TComponent {
  RUNTIME_CLASS(TCallBackList, TComponent)
 public:
  using THandler = TCallBack<Args...>;

  explicit TCallBackList(TComponent* owner = nullptr) : TComponent(owner) {}

  Integer Add(const THandler& handler) {
    std::lock_guard<std::recursive_mutex> lock(FLock);
    Integer index = IndexOfLocked(handler);
    if (index >= 0)
      return index;
    FItems.push_back(handler);
    if (auto* component = dynamic_cast<TComponent*>(handler.Object))
      component->FreeNotification(this);
    return static_cast<Integer>(FItems.size()) - 1;
  }

  void Remove(const THandler& handler) {
    std::lock_guard<std::recursive_mutex> lock(FLock);
    for (Integer i = static_cast<Integer>(FItems.size()) - 1; i >= 0; --i)
      if (FItems[i].SameAs(handler))
        FItems.erase(FItems.begin() + i);
  }

  Integer IndexOf(const THandler& handler) {
    std::lock_guard<std::recursive_mutex> lock(FLock);
    return IndexOfLocked(handler);
  }

  Integer Count() {
    std::lock_guard<std::recursive_mutex> lock(FLock);
    return static_cast<Integer>(FItems.size());
  }

  // An empty handler when index is out of range.
  THandler GetHandler(Integer index) {
    std::lock_guard<std::recursive_mutex> lock(FLock);
    if (index < 0 || index >= static_cast<Integer>(FItems.size()))
      return THandler();
    return FItems[index];
  }

  // Runs every handler, first to last (or last to first).
  void CallAll(bool lastFirst, Args... args) {
    Integer count = Count();
    for (Integer n = 0; n < count; ++n) {
      THandler handler = GetHandler(lastFirst ? count - 1 - n : n);
      if (handler)
        handler.Call(args...);
    }
  }

 protected:
  void Notification(TComponent* component, TOperation operation) override {
    TComponent::Notification(component, operation);
    if (operation != TOperation::opRemove)
      return;
    std::lock_guard<std::recursive_mutex> lock(FLock);
    for (Integer i = static_cast<Integer>(FItems.size()) - 1; i >= 0; --i)
      if (FItems[i].Object == component)
        FItems.erase(FItems.begin() + i);
  }

 private:
  Integer IndexOfLocked(const THandler& handler) const {
    for (Integer i = static_cast<Integer>(FItems.size()) - 1; i >= 0; --i)
      if (FItems[i].SameAs(handler))
        return i;
    return -1;
  }

  std::recursive_mutex FLock;
  std::vector<THandler> FItems;
};

// Handlers called with one sender argument.
using TNotifyEventList = TCallBackList<TObject*>;
using TNotifyCallBack = TCallBack<TObject*>;
