#include <gtest/gtest.h>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Cp1251Literal.h"
#include "report/engine/ktxRes.h"
#include "script/ScriptMessages.h"

namespace {

// Entries of both built-in tables as the dialogs and exports read them.
TEST(Resources, BuiltInTablesHoldGeneralAndExportTexts) {
  TktxResources* resources = GetResources();
  const struct {
    const char* name;
    AnsiString text;
  } cases[] = {
      {"9", "Введите номера и/или диапазоны страниц, разделенные запятыми. Например, 1,3,5-12"_a},
      {"100", "Предварительный просмотр"_a},
      {"510", "Файл печати (*.prn)|*.prn"_a},
      {"clErrors", "Были обнаружены следующие ошибки:"_a},
      {"clFirstPass", "Первый проход: страница "_a},
      {"prRunning", "Готовится страница %d"_a},
      {"xrCantFindClass", "Не удалось найти класс"_a},
      {"Code39 Extended", "Code39 Extended"},
      {"MasterData", "MasterData"},
      {"8009", "Файл Excel (*.xls)|*.xls"_a},
      {"8708", ".pdf"},
      {"8950", "Неразрывный"_a},
      {"ODSExportFilter", "Open Document Таблица (*.ods)|*.ods"_a},
      {"progresswait", "Подождите, пожалуйста"_a},
      {"HTMLNavFirst", "Начало"_a},
      {"expMailAddr", "Адрес E-mail"_a},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.text, resources->Get(c.name)) << c.name;
}

// Every load refreshes the interpreter's messages from the table, also one
// whose root is not "Resources"; a message missing from the table shows as
// its own name.
TEST(Resources, LoadingRefreshesScriptMessages) {
  GetResources()->AddXML("<?xml version=\"1.1\"?><Language/>");
  EXPECT_EQ("Язык '%s' не найден"_a, SLangNotFound);
  EXPECT_EQ("Неопределенный идентификатор: "_a, SIdUndeclared);
  EXPECT_EQ("Обработчик события должен быть процедурой"_a, SEventError);

  TktxResources own;
  own.AddXML(
      "<?xml version=\"1.1\" encoding=\"utf-8\"?><Resources CodePage=\"1251\">"
      "<StrRes Name=\"SForError\" Text=\"" +
      AnsiToUtf8("Счётчик цикла не число"_a) + "\"/></Resources>");
  EXPECT_EQ("Счётчик цикла не число"_a, SForError);
  EXPECT_EQ("SEventError", SEventError);

  GetResources()->AddXML("<?xml version=\"1.1\"?><Language/>");
  EXPECT_EQ("Переменная цикла FOR должна быть числовой"_a, SForError);
  EXPECT_EQ("Обработчик события должен быть процедурой"_a, SEventError);
}

}  // namespace
