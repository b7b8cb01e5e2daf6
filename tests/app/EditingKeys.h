// The editing keys a user gives an editor, as a table: each entry a key with
// its modifiers, or a text typed instead of a key. Shared by the key checks
// of every kind of editor, so that each kind meets the same keys through the
// X server.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "tests/app/UserInput.h"

struct TKey {
  int Key;
  Qt::KeyboardModifiers Modifiers = Qt::NoModifier;
  const char* Typed = nullptr;  // UTF-8 text typed instead of a key
};

// A key given n times.
inline std::vector<TKey> Times(int n, TKey key) {
  return std::vector<TKey>(static_cast<std::size_t>(n), key);
}

inline const TKey End{Qt::Key_End};
inline const TKey Home{Qt::Key_Home};
inline const TKey Del{Qt::Key_Delete};
inline const TKey Back{Qt::Key_Backspace};
inline const TKey Left{Qt::Key_Left};
inline const TKey Right{Qt::Key_Right};
inline const TKey ShiftLeft{Qt::Key_Left, Qt::ShiftModifier};
inline const TKey ShiftRight{Qt::Key_Right, Qt::ShiftModifier};
inline const TKey ShiftHome{Qt::Key_Home, Qt::ShiftModifier};
inline const TKey ShiftEnd{Qt::Key_End, Qt::ShiftModifier};
inline const TKey CtrlA{Qt::Key_A, Qt::ControlModifier};
inline const TKey CtrlC{Qt::Key_C, Qt::ControlModifier};
inline const TKey CtrlX{Qt::Key_X, Qt::ControlModifier};
inline const TKey CtrlV{Qt::Key_V, Qt::ControlModifier};

inline TKey Typed(const char* text) {
  return {Qt::Key_unknown, Qt::NoModifier, text};
}

inline std::vector<TKey> operator+(std::vector<TKey> keys, const std::vector<TKey>& more) {
  keys.insert(keys.end(), more.begin(), more.end());
  return keys;
}

// Gives the keys to whatever has the focus, through the window system.
inline void Give(const std::vector<TKey>& keys) {
  for (const TKey& key : keys)
    if (key.Typed)
      UserType(Utf8ToAnsi(key.Typed));
    else
      UserKey(key.Key, key.Modifiers);
}

// Delete gives "\x7f" and Ctrl+A "\x01" on X: neither may ever be entered.
inline bool HoldsControlCharacter(const AnsiString& text) {
  return std::ranges::any_of(text, [](char c) {
    const auto code = static_cast<unsigned char>(c);
    return code < 0x20 || code == 0x7f;
  });
}
