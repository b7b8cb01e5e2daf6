/*
 * Carries host events into script procedures and their answers back. GetMethod gives the host a
 * function bound to the adapter; when the host fires it, DoEvent packs the native arguments into
 * Variants and CallHandler writes them to the procedure's parameters and runs it. Adapters of
 * events with var arguments then read the parameters through Param, but only after CallHandler
 * returned true. Two lifetimes are tracked apart: FLink tells bound functions whether the adapter
 * lives, FHandlerLifetime tells the adapter whether the procedure does.
 */
#include "script/Events.h"

#include "platform/runtime/Lists.h"

namespace {

// Gives the script the shift state as a bit mask: members at positions 0 and 2 make 5.
Integer ShiftBits(TShiftState shift) {
  return static_cast<Integer>(shift.Bits().to_ulong());
}

}  // namespace

TmvCustomEvent::TmvCustomEvent(TObject* instance, TmvProcVariable* handler)
    : Instance(instance),
      Handler(handler),
      FLink(std::make_shared<TmvCustomEvent*>(this)),
      FHandlerLifetime(handler->Lifetime()) {}

// Bound functions share the link and can outlive the adapter; the null is what they test before
// calling.
TmvCustomEvent::~TmvCustomEvent() {
  *FLink = nullptr;
}

bool TmvCustomEvent::CallHandler(std::initializer_list<Variant> args) {
  // Must come before any use of Handler, a plain pointer that dangles once the procedure is freed.
  if (FHandlerLifetime.expired())
    return false;
  if (Handler->Running)
    return true;
  Integer index = 0;
  for (const Variant& arg : args) {
    // Surplus arguments are dropped, so a mouse handler that declares just Sender still runs.
    if (index >= Handler->GetCount())
      break;
    static_cast<TmvCustomVariable*>(Handler->Children[index].get())->SetValue(arg);
    ++index;
  }
  Handler->GetValue();
  return true;
}

Variant TmvCustomEvent::Param(Integer index) const {
  if (index >= Handler->GetCount())
    TList::IndexError(index);
  return static_cast<TmvCustomVariable*>(Handler->Children[index].get())->Value;
}

std::any TmvNotifyEvent::GetMethod() {
  return Bind<TNotifyEvent>(&TmvNotifyEvent::DoEvent);
}

void TmvNotifyEvent::DoEvent(TObject* sender) {
  CallHandler({mvObjectToVariant(sender)});
}

std::any TmvMouseEvent::GetMethod() {
  return Bind<TMouseEvent>(&TmvMouseEvent::DoEvent);
}

void TmvMouseEvent::DoEvent(TObject* sender, TMouseButton button, TShiftState shift, Integer x,
                            Integer y) {
  CallHandler({mvObjectToVariant(sender), static_cast<Integer>(button), ShiftBits(shift), x, y});
}

std::any TmvMouseMoveEvent::GetMethod() {
  return Bind<TMouseMoveEvent>(&TmvMouseMoveEvent::DoEvent);
}

void TmvMouseMoveEvent::DoEvent(TObject* sender, TShiftState shift, Integer x, Integer y) {
  CallHandler({mvObjectToVariant(sender), ShiftBits(shift), x, y});
}

std::any TmvKeyEvent::GetMethod() {
  return Bind<TKeyEvent>(&TmvKeyEvent::DoEvent);
}

void TmvKeyEvent::DoEvent(TObject* sender, Word& key, TShiftState shift) {
  if (!CallHandler({mvObjectToVariant(sender), static_cast<Integer>(key), ShiftBits(shift)}))
    return;
  // The script's number is narrowed to 16 bits: 70000 comes back as 4464.
  key = static_cast<Word>(static_cast<Integer>(Param(1)));
}

std::any TmvKeyPressEvent::GetMethod() {
  return Bind<TKeyPressEvent>(&TmvKeyPressEvent::DoEvent);
}

void TmvKeyPressEvent::DoEvent(TObject* sender, char& key) {
  if (!CallHandler({mvObjectToVariant(sender), AnsiString(1, key)}))
    return;
  // An empty text leaves no character: the key is dropped.
  const auto text = static_cast<AnsiString>(Param(1));
  key = text.empty() ? '\0' : text[0];
}

std::any TmvCloseEvent::GetMethod() {
  return Bind<TCloseEvent>(&TmvCloseEvent::DoEvent);
}

void TmvCloseEvent::DoEvent(TObject* sender, TCloseAction& action) {
  if (!CallHandler({mvObjectToVariant(sender), static_cast<Integer>(action)}))
    return;
  // Keeps the low byte alone: 258 becomes 2.
  action = static_cast<TCloseAction>(static_cast<Integer>(Param(1)) & 0xFF);
}

std::any TmvCloseQueryEvent::GetMethod() {
  return Bind<TCloseQueryEvent>(&TmvCloseQueryEvent::DoEvent);
}

void TmvCloseQueryEvent::DoEvent(TObject* sender, bool& canClose) {
  if (!CallHandler({mvObjectToVariant(sender), canClose}))
    return;
  canClose = static_cast<bool>(Param(1));
}

std::any TmvCanResizeEvent::GetMethod() {
  return Bind<TCanResizeEvent>(&TmvCanResizeEvent::DoEvent);
}

void TmvCanResizeEvent::DoEvent(TObject* sender, Integer& newWidth, Integer& newHeight,
                                bool& resize) {
  if (!CallHandler({mvObjectToVariant(sender), newWidth, newHeight, resize}))
    return;
  newWidth = static_cast<Integer>(Param(1));
  newHeight = static_cast<Integer>(Param(2));
  resize = static_cast<bool>(Param(3));
}
