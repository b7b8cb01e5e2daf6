#include "platform/runtime/ErrorTexts.h"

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
    {"Cannot open file ", "Не удалось открыть файл %s. Проверьте, что файл есть и доступен."},
};

// The runtime's conversion errors "'<text>' is not a valid ...", by the end
// of the message, and the sentence the user reads instead; "%s" takes the
// text.
struct TConvertErrorText {
  const char* English;
  const char* Russian;  // UTF-8
};

const TConvertErrorText kConvertErrorTexts[] = {
    {"' is not a valid date", "Неверная дата: %s. Введите дату в виде дд.мм.гггг."},
    {"' is not a valid time", "Неверное время: %s. Введите время в виде чч:мм:сс."},
    {"' is not a valid date and time",
     "Неверные дата и время: %s. Введите их в виде дд.мм.гггг чч:мм:сс."},
    {"' is not a valid floating point value", "Неверное число: %s."},
    {"' is not a valid integer value", "Неверное целое число: %s."},
};

// The first quoted part of a message, quotes included.
AnsiString QuotedFileName(const AnsiString& message) {
  const auto open = message.find('"');
  const auto close = open == AnsiString::npos ? open : message.find('"', open + 1);
  return close == AnsiString::npos ? AnsiString() : message.substr(open, close - open + 1);
}

AnsiString WithPart(const char* russian, const AnsiString& part) {
  AnsiString text = Utf8ToAnsi(russian);
  const auto place = text.find("%s");
  if (place != AnsiString::npos)
    text.replace(place, 2, part);
  return text;
}

AnsiString FileErrorText(const AnsiString& message) {
  for (const TFileErrorText& row : kFileErrorTexts) {
    const AnsiString english = row.English;
    if (message.compare(0, english.size(), english) == 0)
      return WithPart(row.Russian, QuotedFileName(message));
  }
  return "";
}

AnsiString ConvertErrorText(const AnsiString& message) {
  if (message.empty() || message[0] != '\'')
    return "";
  for (const TConvertErrorText& row : kConvertErrorTexts) {
    const AnsiString english = row.English;
    if (message.size() > english.size() &&
        message.compare(message.size() - english.size(), english.size(), english) == 0)
      return WithPart(row.Russian, message.substr(1, message.size() - english.size() - 1));
  }
  return "";
}

}  // namespace

AnsiString RussianErrorText(const Exception& e) {
  const AnsiString file = FileErrorText(e.Message());
  return file.empty() ? ConvertErrorText(e.Message()) : file;
}

AnsiString ErrorTextForUser(const Exception& e) {
  const AnsiString russian = RussianErrorText(e);
  return russian.empty() ? e.Message() : russian;
}
