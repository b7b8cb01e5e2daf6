#include "script/Contents.h"

#include "platform/runtime/SysUtils.h"

TPoint mvPosToPoint(const AnsiString& text) {
  if (text.empty())
    return {};
  const std::size_t colon = text.find(':');
  // Without a colon the line part is empty and does not convert.
  const AnsiString line = colon == AnsiString::npos ? AnsiString() : text.substr(0, colon);
  const AnsiString column = colon == AnsiString::npos ? text : text.substr(colon + 1);
  return {StrToInt(column), StrToInt(line)};
}
