// The engine's general string table as the program's windows, messages and
// the script's errors take their texts from it: every key it holds beside
// the band and bar code kinds (whose texts are their keys) has a text, and
// the texts the user reads are the program's own Russian ones.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/runtime/CodePages.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxResTexts.h"

namespace {

// The keys of a list written with "|" between them.
std::vector<std::string> Keys(const char* list) {
  // Splits at each bar and keeps the order. Two bars in a row would give an empty key, while a bar
  // at the very end gives none. In a list written over several lines, each further literal must
  // begin with its bar, or the last key of one line and the first of the next run together into
  // one.
  std::vector<std::string> keys;
  std::istringstream in(list);
  for (std::string key; std::getline(in, key, '|');)
    keys.push_back(key);
  return keys;
}

}  // namespace

// Works in two passes. The long list only asks that each key is known to the table; the shorter
// one after it compares the exact wording. A key whose wording matters belongs in both, and one
// that merely has to exist needs only the first.
TEST(GeneralStringTable, EveryKeyHasItsText) {
  TktxResources* resources = GetResources();
  // A key missing from the table shows as its own name.
  const std::vector<std::string> named = Keys(
      "1|2|3|4|5|6|7|8|9|100|101|102|103|104|105|106|107|108|109|110|111|112|113|114"
      "|115|116|117|118|119|120|121|122|123|124|125|126|127|128|129|130|131|132|133"
      "|134|135|136|137|138|139|140|141|142|150|151|152|zmPageWidth|zmWholePage|200"
      "|201|202|203|204|205|206|207|208|209|210|211|212|213|214|216|ppAll|ppOdd"
      "|ppEven|pgDefault|pmDefault|pmSplit|pmJoin|pmScale|poDirect|poReverse|300|301"
      "|302|303|304|305|400|401|402|403|404|405|406|407|408|409|410|411|412|413|414"
      "|500|501|502|503|504|505|506|507|508|509|510|mbConfirm|mbError|mbInfo"
      "|xrCantFindClass|prVirtual|prDefault|prCustom|enUnconnHeader|enUnconnGroup"
      "|enUnconnGFooter|enBandPos|dbNotConn|dbFldNotFound|clDSNotIncl|clUnknownVar"
      "|clScrError|clDSNotExist|clErrors|clExprError|clKP3files|clSaving|clCancel"
      "|clClose|clPrinting|clLoading|clPageOf|clFirstPass|clNoPrinters"
      "|clDecompressError|crFillMx|crBuildMx|prRunningFirst|prRunning|prPrinting"
      "|prExporting|uCm|uInch|uPix|uChar|dupDefault|dupVert|dupHorz|dupSimpl"
      "|SLangNotFound|SInvalidLanguage|SIdRedeclared|SUnknownType|SIncompatibleTypes"
      "|SIdUndeclared|SClassRequired|SIndexRequired|SStringError|SClassError"
      "|SArrayRequired|SVarRequired|SNotEnoughParams|STooManyParams|SLeftCantAssigned"
      "|SForError|SEventError|600|601|clStrNotFound|clCantRen|clCirRefNotAllow"
      "|clDupName|clErrorInExp|expMtm|erInvalidImg|rpEditRep|rpEditAlias");
  // Since a missing key comes back as its own name, a result that differs from the key proves that
  // an entry was found. This is also why a key whose text equals its name cannot stand in the
  // list: it would fail here although the table holds it.
  for (const std::string& key : named)
    EXPECT_NE(AnsiString(key), resources->Get(key)) << key;

  // The comparison is exact, so the blank at the end of texts such as the one for clFirstPass
  // counts, and so do placeholders like %s and %d, their number and their order.
  const struct {
    const char* key;
    const char* text;
  } texts[] = {
      {"1", "ОК"},
      {"2", "Отмена"},
      {"3", "Все"},
      {"4", "Текущая"},
      {"5", "Номера:"},
      {"6", "Разрывы страниц"},
      {"7", "Страницы"},
      {"8", "Опции"},
      {"9", "Введите номера и/или диапазоны страниц, разделенные запятыми. Например, 1,3,5-12"},
      {"mbConfirm", "Подтверждение"},
      {"mbError", "Ошибка"},
      {"mbInfo", "Информация"},
      {"xrCantFindClass", "Не удалось найти класс"},
      {"prVirtual", "Виртуальный"},
      {"prDefault", "По умолчанию"},
      {"prCustom", "Пользовательский"},
      {"enUnconnHeader", "Не подключенный header/footer"},
      {"enUnconnGroup", "Нет дата-бэнда для группы"},
      {"enUnconnGFooter", "Нет заголовка группы"},
      {"enBandPos", "Неправильно расположен бэнд:"},
      {"dbNotConn", "Компонент %s не подключен к данным"},
      {"dbFldNotFound", "Поле не найдено:"},
      {"clDSNotIncl", "(компонент не включен в Report.DataSets)"},
      {"clUnknownVar", "Неизвестная переменная или поле БД:"},
      {"clScrError", "Ошибка в скрипте %s: %s"},
      {"clErrors", "Были обнаружены следующие ошибки:"},
      {"clExprError", "Ошибка в выражении"},
      {"clKP3files", "Готовый отчет"},
      {"clSaving", "Сохраняется файл..."},
      {"clCancel", "Отмена"},
      {"clClose", "Закрыть"},
      {"clPrinting", "Печатается страница"},
      {"clLoading", "Загружается файл..."},
      {"clPageOf", "Страница %d из %d"},
      {"clFirstPass", "Первый проход: страница "},
      {"clNoPrinters", "В вашей системе не установлено принтеров"},
      {"clDecompressError", "Ошибка распаковки данных"},
      {"crFillMx", "Заполняется cross-tab..."},
      {"crBuildMx", "Строится cross-tab..."},
      {"prRunningFirst", "Первый проход: страница %d"},
      {"prRunning", "Готовится страница %d"},
      {"prPrinting", "Печатается страница %d"},
      {"prExporting", "Экспорт страницы %d"},
      {"uCm", "см"},
      {"uInch", "in"},
      {"uPix", "px"},
      {"uChar", "chr"},
      {"dupDefault", "По умолчанию"},
      {"dupVert", "Вертикальный"},
      {"dupHorz", "Горизонтальный"},
      {"dupSimpl", "Не использовать"},
      {"600", "Раскрыть все"},
      {"601", "Свернуть все"},
      {"clStrNotFound", "Текст не найден"},
      {"clCantRen", "Невозможно переименовать %s, объект был объявлен в родительском отчёте"},
      {"clCirRefNotAllow", "Circular child reference is not allowed"},
      {"clDupName", "Duplicate name"},
      {"clErrorInExp", "Error in Calc expression:"},
      {"expMtm", "Timeout expired"},
      {"erInvalidImg", "Invalid image format"},
      {"SLangNotFound", "Язык '%s' не найден"},
      {"SInvalidLanguage", "Ошибка в описании языка"},
      {"SIdRedeclared", "Идентификатор переопределен: "},
      {"SUnknownType", "Неизвестный тип: "},
      {"SIncompatibleTypes", "Несовместимые типы"},
      {"SIdUndeclared", "Неопределенный идентификатор: "},
      {"SClassRequired", "Ожидается класс"},
      {"SIndexRequired", "Ожидается индекс"},
      {"SStringError", "Строка не имеет свойств или методов"},
      {"SClassError", "Класс %s не содержит свойства по умолчанию"},
      {"SArrayRequired", "Ожидается массив"},
      {"SVarRequired", "Ожидается переменная"},
      {"SNotEnoughParams", "Недостаточно параметров"},
      {"STooManyParams", "Слишком много параметров"},
      {"SLeftCantAssigned", "Левая часть выражения не может быть присвоена"},
      {"SForError", "Переменная цикла FOR должна быть числовой"},
      {"SEventError", "Обработчик события должен быть процедурой"},
  };
  // The expected texts are written in UTF-8 while the table answers in the ANSI code page, so each
  // is converted before comparing. Every mismatch is reported with its key, and the loop goes on
  // to the next one.
  for (const auto& t : texts)
    EXPECT_EQ(Utf8ToAnsi(t.text), resources->Get(t.key)) << t.key;
}

// A numeric key is read by its number too; a language file loaded later
// replaces the texts of its keys and keeps the others.
TEST(GeneralStringTable, LanguageFileReplacesOnlyItsKeys) {
  // GetResources gives the table that the other tests read as well, so whatever is changed here
  // has to be put back before the test ends.
  TktxResources* resources = GetResources();
  // Fixes the starting texts first; without this the later checks could not tell a replaced text
  // from one that was there all along. The number 2 finds the entry stored under the name "2".
  EXPECT_EQ(Utf8ToAnsi("Отмена"), GetResourceString(2));
  EXPECT_EQ(Utf8ToAnsi("Экспорт страницы %d"), resources->Get("prExporting"));
  // One numeric and one named key are replaced, so both ways of looking up a text are seen to pick
  // up the new one.
  resources->AddXML(
      "<?xml version=\"1.1\" encoding=\"utf-8\"?><Resources CodePage=\"1251\">"
      "<StrRes Name=\"2\" Text=\"Отказ\"/><StrRes Name=\"prExporting\" Text=\"Вывод %d\"/>"
      "</Resources>");
  EXPECT_EQ(Utf8ToAnsi("Отказ"), GetResourceString(2));
  EXPECT_EQ(Utf8ToAnsi("Вывод %d"), resources->Get("prExporting"));
  // Key 1 and clPageOf are not in the loaded file and must still give their earlier texts, which
  // shows that loading merges into the table and does not empty it first.
  EXPECT_EQ(Utf8ToAnsi("ОК"), GetResourceString(1));
  EXPECT_EQ(Utf8ToAnsi("Страница %d из %d"), resources->Get("clPageOf"));
  // The checks above are EXPECT and not ASSERT for a reason that matters here: a failed ASSERT
  // would leave the test at once, skip this reload and let the replaced texts reach the tests that
  // run later.
  resources->AddXML(kEngineResourceTexts);  // the other tests read the built-in texts
  // Confirms that the reload really overwrote the replacement, "Отказ" giving way to "Отмена"
  // again.
  EXPECT_EQ(Utf8ToAnsi("Отмена"), GetResourceString(2));
}
