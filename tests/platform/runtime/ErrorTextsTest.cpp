// The Russian sentences the user reads for the runtime's failed file
// operations and conversions, taken from the errors the real calls raise.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>
#include <utility>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/ErrorTexts.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/Streams.h"

namespace {

// The Russian text and the text for the user of what the call raises.
std::pair<AnsiString, AnsiString> TextsOfRaised(const std::function<void()>& call) {
  try {
    call();
  } catch (const Exception& e) {
    return {RussianErrorText(e), ErrorTextForUser(e)};
  }
  return {"raised nothing", ""};
}

}  // namespace

TEST(ErrorTexts, TheRuntimesFailuresReadInRussian) {
  QTemporaryDir folder;
  const AnsiString missing = FromQPath(folder.path()) + "/нет папки/книга.ods"_a;
  struct TCase {
    const char* What;
    std::function<void()> Call;
    AnsiString Russian;
  } cases[] = {
      {"a date", [] { StrToDate("32.01.2026"); },
       "Неверная дата: 32.01.2026. Введите дату в виде дд.мм.гггг."_a},
      {"a number", [] { StrToFloat("1,2,3"); }, "Неверное число: 1,2,3."_a},
      {"an integer", [] { StrToInt("12а"_a); }, "Неверное целое число: 12а."_a},
      {"a file", [&] { TFileStream file(missing, fmCreate); },
       "Не удалось создать файл \""_a + missing +
           "\". Проверьте, что на диске есть свободное место и папка доступна для записи."_a},
      {"a file to read", [&] { TFileStream file(missing, fmOpenRead); },
       "Не удалось открыть файл \""_a + missing + "\". Проверьте, что файл есть и доступен."_a},
      {"a write", [] { throw EWriteError("Stream write error"); },
       "Не удалось записать файл: на диске нет свободного места. Освободите место на диске и "
       "повторите действие."_a},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const auto [russian, forUser] = TextsOfRaised(c.Call);
    EXPECT_EQ(russian, c.Russian);
    EXPECT_EQ(forUser, c.Russian);
  }
  // Any other error keeps its own message.
  const Exception other("Нет такого вида оплаты"_a);
  EXPECT_EQ(RussianErrorText(other), "");
  EXPECT_EQ(ErrorTextForUser(other), "Нет такого вида оплаты"_a);
}
