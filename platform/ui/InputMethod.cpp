/*
 * Turns Qt input-method events into the WM_IME_* message sequence and answers the Imm* queries a
 * control makes while it handles those messages. DeliverInputMethodEvent drives the start, update,
 * result and end helpers, which store their text in one shared static context before they call
 * SendMessage, so the receiver reads current strings. The result string is held just while the
 * result message is being sent, so TypeCompositionResult has to run inside that message.
 * QueueTypedText then splits the text into queued character messages of the kind the window can
 * take.
 */
#include "platform/ui/InputMethod.h"

#include <QInputMethodEvent>

#include <algorithm>
#include <cstring>

#include "platform/runtime/CodePages.h"
#include "platform/ui/Controls.h"

struct TInputContext {
  bool Composing = false;
  QString Composition;
  int Cursor = 0;
  QString Result;
};

namespace {

TInputContext& Context() {
  static TInputContext context;
  return context;
}

// The first Cursor attribute wins, clamped to the preedit text. Without one the cursor stands at
// the end, so a text of 3 units gives 3.
int CursorOf(const QInputMethodEvent& event) {
  for (const QInputMethodEvent::Attribute& attribute : event.attributes())
    if (attribute.type == QInputMethodEvent::Cursor)
      return std::clamp(attribute.start, 0, int(event.preeditString().size()));
  return int(event.preeditString().size());
}

void StartComposition(HWND target) {
  TInputContext& context = Context();
  if (context.Composing)
    return;
  context.Composing = true;
  context.Composition.clear();
  context.Cursor = 0;
  SendMessage(target, WM_IME_STARTCOMPOSITION, 0, 0);
}

void EndComposition(HWND target) {
  TInputContext& context = Context();
  if (!context.Composing)
    return;
  // The flag falls before the message goes out, so a handler that leads back here finds nothing
  // left to end.
  context.Composing = false;
  context.Composition.clear();
  context.Cursor = 0;
  SendMessage(target, WM_IME_ENDCOMPOSITION, 0, 0);
}

void UpdateComposition(HWND target, const QString& text, int cursor) {
  TInputContext& context = Context();
  context.Composition = text;
  context.Cursor = cursor;
  SendMessage(target, WM_IME_COMPOSITION, 0, GCS_COMPSTR | GCS_CURSORPOS);
}

// The given text ends the composition: it becomes the composition string
// first, then the result.
void GiveResult(HWND target, const QString& text) {
  // Does nothing while a composition runs. Text committed without any preedit gets its start
  // message here, so the receiver still sees a whole sequence from start to end.
  StartComposition(target);
  UpdateComposition(target, text, int(text.size()));
  TInputContext& context = Context();
  context.Result = text;
  SendMessage(target, WM_IME_COMPOSITION, 0, GCS_RESULTALL);
  context.Result.clear();
  EndComposition(target);
}

}  // namespace

HIMC ImmGetContext(HWND window) {
  return window ? &Context() : nullptr;
}

bool ImmReleaseContext(HWND, HIMC context) {
  return context != nullptr;
}

Integer ImmGetCompositionString(HIMC context, DWORD index, char* buffer, Integer size) {
  if (!context)
    return -1;
  if (index == GCS_CURSORPOS)
    return context->Cursor;
  const QString* text = index == GCS_COMPSTR     ? &context->Composition
                        : index == GCS_RESULTSTR ? &context->Result
                                                 : nullptr;
  if (!text)
    return -1;
  const AnsiString bytes = FromQString(*text);
  // No terminating zero is written. The return is the full length even when size cuts the copy
  // short, so a caller can ask with a null buffer first.
  if (buffer && size > 0)
    std::memcpy(buffer, bytes.data(), std::min<size_t>(size_t(size), bytes.size()));
  return Integer(bytes.size());
}

bool ImmNotifyIME(HIMC context, DWORD action, DWORD index, DWORD) {
  if (!context || action != NI_COMPOSITIONSTR || index != CPS_CANCEL)
    return false;
  context->Composition.clear();
  context->Cursor = 0;
  context->Result.clear();
  return true;
}

void DeliverInputMethodEvent(HWND target, const QInputMethodEvent& event) {
  const QString& commit = event.commitString();
  const QString& preedit = event.preeditString();
  // One event can carry both texts. The commit goes first because it ends the running composition;
  // the preedit text then starts a new one.
  if (!commit.isEmpty())
    GiveResult(target, commit);
  if (!preedit.isEmpty()) {
    StartComposition(target);
    UpdateComposition(target, preedit, CursorOf(event));
  } else if (Context().Composing) {
    // The composition was dropped without a result.
    UpdateComposition(target, QString(), 0);
    EndComposition(target);
  }
}

void TypeCompositionResult(HWND window, LPARAM flags) {
  if (!(flags & GCS_RESULTSTR) || Context().Result.isEmpty())
    return;
  QueueTypedText(window, Context().Result);
}

bool LacksCharacters(const QString& text) {
  for (const QChar unit : text)
    if (FromQString(QString(unit)) == "?" && unit != u'?')
      return true;
  return false;
}

namespace {

void QueueChar(HWND window, UINT message, WPARAM code) {
  TMsg msg;
  msg.hwnd = window;
  msg.message = message;
  msg.wParam = code;
  msg.lParam = 1;
  msg.keyChar = -1;
  msg.time = GetMessageTime();
  QueueInputMessage(msg);
}

}  // namespace

void QueueTypedText(HWND window, const QString& text) {
  if (!IsWindowUnicode(window)) {
    // The cast to unsigned char keeps bytes above 127 from being sign-extended into huge WPARAM
    // values.
    for (const char c : FromQString(text))
      QueueChar(window, WM_CHAR, WPARAM(static_cast<unsigned char>(c)));
    return;
  }
  for (const QChar unit : text) {
    if (LacksCharacters(QString(unit)))
      QueueChar(window, WM_UNICHAR, WPARAM(unit.unicode()));
    else
      QueueChar(window, WM_CHAR, WPARAM(static_cast<unsigned char>(FromQString(QString(unit))[0])));
  }
}
