#include "platform/runtime/FileErrorTexts.h"

#include "platform/runtime/CodePages.h"

namespace {

// The runtime's English texts of failed file operations, by the start of
// the message, and the sentence the user reads instead; "%s" takes the
// file name the message quotes.
struct TFileErrorText {
  const char* English;
  const char* Russian;  // UTF-8
};

const TFileErrorText kFileErrorTexts[] = {
    {"Stream write error",
     "Не удалось записать файл: на диске нет свободного места. Освободите место на диске и "
     "повторите действие."},
    {"Cannot create file ",
     "Не удалось создать файл %s. Проверьте, что на диске есть свободное место и папка "
     "доступна для записи."},
};

// The first quoted part of a message, quotes included.
AnsiString QuotedFileName(const AnsiString& message) {
  const auto open = message.find('"');
  const auto close = open == AnsiString::npos ? open : message.find('"', open + 1);
  return close == AnsiString::npos ? AnsiString() : message.substr(open, close - open + 1);
}

}  // namespace

AnsiString FileErrorText(const Exception& e) {
  const AnsiString& message = e.Message();
  for (const TFileErrorText& row : kFileErrorTexts) {
    const AnsiString english = row.English;
    if (message.compare(0, english.size(), english) != 0)
      continue;
    AnsiString text = Utf8ToAnsi(row.Russian);
    const auto place = text.find("%s");
    if (place != AnsiString::npos)
      text.replace(place, 2, QuotedFileName(message));
    return text;
  }
  return "";
}
