/*
 * Compares an object's class name with a given one, folding the case of a to z only, so Cyrillic
 * Windows-1251 bytes must match exactly.
 */
#include "platform/runtime/System.h"

bool TObject::ClassNameIs(const AnsiString& name) const {
  const AnsiString own = ClassName();
  if (own.size() != name.size())
    return false;
  for (std::size_t i = 0; i < own.size(); ++i) {
    char a = own[i];
    char b = name[i];
    if (a >= 'a' && a <= 'z')
      a = static_cast<char>(a - 'a' + 'A');
    if (b >= 'a' && b <= 'z')
      b = static_cast<char>(b - 'a' + 'A');
    if (a != b)
      return false;
  }
  return true;
}
