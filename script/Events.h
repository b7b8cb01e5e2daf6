// Event adapters: a host event (a click, a key press, a form closing) bound
// to a script procedure. The adapter hands the event's arguments to the
// procedure's parameters, runs it, and copies the parameters that stand for
// the event's var arguments back.
#pragma once

#include <any>
#include <initializer_list>
#include <memory>

#include "platform/runtime/TypInfo.h"
#include "platform/ui/Forms.h"
#include "script/Items.h"

// The event signatures the adapters serve, known to the published-property
// registry so that hosts can publish events of these types.
RUNTIME_METHOD_TYPE(TMouseEvent)
RUNTIME_METHOD_TYPE(TMouseMoveEvent)
RUNTIME_METHOD_TYPE(TKeyEvent)
RUNTIME_METHOD_TYPE(TKeyPressEvent)
RUNTIME_METHOD_TYPE(TCloseEvent)
RUNTIME_METHOD_TYPE(TCloseQueryEvent)
RUNTIME_METHOD_TYPE(TCanResizeEvent)

class TmvCustomEvent : public TObject {
  RUNTIME_CLASS(TmvCustomEvent, TObject)
 public:
  TmvCustomEvent(TObject* instance, TmvProcVariable* handler);
  // A host event still bound to a freed adapter does nothing when fired.
  ~TmvCustomEvent() override;

  // The host event value (the std::function of the event's own type, in the
  // std::any that a published event property takes), bound to this adapter.
  virtual std::any GetMethod() = 0;

  // Writes the values into the procedure's parameters from the first, as
  // many as it declares, and runs it; nothing happens while the procedure
  // is already running (the event came from inside its own handler). False
  // when the procedure has been freed: then there is nothing to read back.
  bool CallHandler(std::initializer_list<Variant> args);

  TObject* Instance;
  TmvProcVariable* Handler;

 protected:
  // A parameter's value after the run; the list's index error when the
  // procedure declares no parameter at that position.
  Variant Param(Integer index) const;

  // The host event calling Method of this adapter while the adapter lives.
  template <class Event, class Self, class... Args>
  Event Bind(void (Self::*method)(Args...)) {
    return Event([link = FLink, method](Args... args) {
      if (*link)
        (static_cast<Self*>(*link)->*method)(std::forward<Args>(args)...);
    });
  }

 private:
  std::shared_ptr<TmvCustomEvent*> FLink;
  std::weak_ptr<const void> FHandlerLifetime;
};

// The adapter class of a signature, as an event helper makes it.
template <class T>
std::unique_ptr<TmvCustomEvent> mvEventClass(TObject* instance, TmvProcVariable* handler) {
  return std::make_unique<T>(instance, handler);
}

// (Sender)
class TmvNotifyEvent : public TmvCustomEvent {
  RUNTIME_CLASS(TmvNotifyEvent, TmvCustomEvent)
 public:
  using TmvCustomEvent::TmvCustomEvent;
  std::any GetMethod() override;

 private:
  void DoEvent(TObject* sender);
};

// (Sender, Button, Shift, X, Y)
class TmvMouseEvent : public TmvCustomEvent {
  RUNTIME_CLASS(TmvMouseEvent, TmvCustomEvent)
 public:
  using TmvCustomEvent::TmvCustomEvent;
  std::any GetMethod() override;

 private:
  void DoEvent(TObject* sender, TMouseButton button, TShiftState shift, Integer x, Integer y);
};

// (Sender, Shift, X, Y)
class TmvMouseMoveEvent : public TmvCustomEvent {
  RUNTIME_CLASS(TmvMouseMoveEvent, TmvCustomEvent)
 public:
  using TmvCustomEvent::TmvCustomEvent;
  std::any GetMethod() override;

 private:
  void DoEvent(TObject* sender, TShiftState shift, Integer x, Integer y);
};

// (Sender, var Key, Shift): Key comes back from the second parameter.
class TmvKeyEvent : public TmvCustomEvent {
  RUNTIME_CLASS(TmvKeyEvent, TmvCustomEvent)
 public:
  using TmvCustomEvent::TmvCustomEvent;
  std::any GetMethod() override;

 private:
  void DoEvent(TObject* sender, Word& key, TShiftState shift);
};

// (Sender, var Key: a character): Key comes back from the second parameter.
class TmvKeyPressEvent : public TmvCustomEvent {
  RUNTIME_CLASS(TmvKeyPressEvent, TmvCustomEvent)
 public:
  using TmvCustomEvent::TmvCustomEvent;
  std::any GetMethod() override;

 private:
  void DoEvent(TObject* sender, char& key);
};

// (Sender, var Action): Action comes back from the second parameter.
class TmvCloseEvent : public TmvCustomEvent {
  RUNTIME_CLASS(TmvCloseEvent, TmvCustomEvent)
 public:
  using TmvCustomEvent::TmvCustomEvent;
  std::any GetMethod() override;

 private:
  void DoEvent(TObject* sender, TCloseAction& action);
};

// (Sender, var CanClose): CanClose comes back from the second parameter.
class TmvCloseQueryEvent : public TmvCustomEvent {
  RUNTIME_CLASS(TmvCloseQueryEvent, TmvCustomEvent)
 public:
  using TmvCustomEvent::TmvCustomEvent;
  std::any GetMethod() override;

 private:
  void DoEvent(TObject* sender, bool& canClose);
};

// (Sender, var NewWidth, var NewHeight, var Resize): all three come back.
class TmvCanResizeEvent : public TmvCustomEvent {
  RUNTIME_CLASS(TmvCanResizeEvent, TmvCustomEvent)
 public:
  using TmvCustomEvent::TmvCustomEvent;
  std::any GetMethod() override;

 private:
  void DoEvent(TObject* sender, Integer& newWidth, Integer& newHeight, bool& resize);
};
