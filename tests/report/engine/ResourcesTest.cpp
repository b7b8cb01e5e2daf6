#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Cp1251Literal.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxResTexts.h"
#include "report/engine/ktxUtils.h"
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
      {"8009", "Файл Excel (*.xlsx)|*.xlsx"_a},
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

namespace {

// How many pixels of an image differ from the mask (left out, so transparent).
int DrawnPixels(const QImage& image) {
  int drawn = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      drawn += qAlpha(image.pixel(x, y)) != 0;
  return drawn;
}

// Each list fills itself from its built-in strip on first use; the images
// the forms name hold a picture, and a gap of the strip stays empty.
TEST(Resources, ImageListsFillFromTheirPictureStrips) {
  TktxResources resources;
  const struct {
    TImageList* list;
    Integer size, count, drawn, gap;
  } cases[] = {
      {resources.GetPreviewImages(), 16, 25, 24, 6},
      {resources.GetObjectImages(), 16, 67, 40, 12},
      {resources.GetDesignerImages(), 16, 102, 101, -1},
      {resources.GetWizardImages(), 32, 6, 5, 2},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(c.list->Count(), c.count);
    EXPECT_EQ(c.list->Width(), c.size);
    EXPECT_EQ(c.list->Height(), c.size);
    EXPECT_GT(DrawnPixels(c.list->Image(c.drawn)), c.size * c.size / 8) << c.drawn;
    // The bottom-left pixel is the strip's mask colour: left out.
    EXPECT_EQ(qAlpha(c.list->Image(c.drawn).pixel(0, c.size - 1)), 0);
    if (c.gap >= 0) {
      EXPECT_EQ(DrawnPixels(c.list->Image(c.gap)), 0) << c.gap;
    }
  }
  // The designer's twin holds the grey picture of each designer image.
  TImageList* disabled = resources.GetDisabledButtonImages();
  ASSERT_EQ(disabled->Count(), 102);
  const QImage open = resources.GetDesignerImages()->Image(1);
  const QImage greyOpen = disabled->Image(1);
  EXPECT_EQ(DrawnPixels(greyOpen), DrawnPixels(open));
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      if (qAlpha(greyOpen.pixel(x, y))) {
        EXPECT_EQ(qRed(greyOpen.pixel(x, y)), qBlue(greyOpen.pixel(x, y)));
      }
}

// A list filled (or cleared and refilled) by its Set routine keeps what it
// was given: the strip only fills an empty list.
TEST(Resources, StripFillsOnlyAnEmptyList) {
  TktxResources resources;
  TBitmap tiles(48, 16);
  tiles.Canvas()->Brush()->SetColor(clRed);
  tiles.Canvas()->FillRect(TRect{0, 0, 48, 15});
  resources.SetPreviewImages(&tiles, true);
  EXPECT_EQ(resources.GetPreviewImages()->Count(), 3);
  resources.SetObjectImages(&tiles, false);
  EXPECT_EQ(resources.GetObjectImages()->Count(), 3);
}

TEST(Resources, HelpPathCarriesTheTopicOfTheSendersClass) {
  TktxResources resources;
  TComponent plain(nullptr);
  EXPECT_EQ(resources.HelpPath(&plain), ProgramFolder() + "VORede.raz");
  EXPECT_EQ(resources.HelpPath(nullptr), ProgramFolder() + "VORede.raz");
  TktxDialogPage page(nullptr);
  EXPECT_EQ(resources.HelpPath(&page), ProgramFolder() + "VORede.raz::/Dialogue_forms.htm");

  const QUrl url = HelpUrl("/opt/orvek/VORede.raz::/Designer.htm");
  EXPECT_EQ(url.toLocalFile(), QString("/opt/orvek/VORede.raz"));
  EXPECT_EQ(url.fragment(), QString("Designer.htm"));
  EXPECT_FALSE(HelpUrl("/opt/orvek/VORede.raz").hasFragment());
  // Without the help file nothing is shown and nothing fails.
  EXPECT_NO_THROW(DisplayHelp("/nonexistent/VORede.raz::/Designer.htm"));
}

}  // namespace

namespace {

void WriteLanguageFile(const QString& name, const AnsiString& entries) {
  QFile file(name);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(("<?xml version=\"1.1\" encoding=\"utf-8\"?>\r\n<Resources CodePage=\"1251\">\r\n" +
              AnsiToUtf8(entries) + "</Resources>\r\n")
                 .c_str());
}

// The language files of a folder as the designer's menu lists and loads
// them: names in any letters, texts that override the built-in ones, names
// read in any letters, a leading "!" dropped, and a file gone before its load.
TEST(Resources, LanguageFilesListedLoadedAndOverriding) {
  QTemporaryDir folder;
  WriteLanguageFile(folder.path() + "/ENGLISH.KTC",
                    "<StrRes Name=\"clErrors\" Text=\"!Errors found:\"/>\r\n"
                    "<StrRes Name=\"Quote\" Text=\"&lt;&quot;Книга&quot; &amp; ёлка&gt;\"/>\r\n"_a);
  WriteLanguageFile(folder.path() + "/deutsch.ktc",
                    "<StrRes Name=\"CLERRORS\" Text=\"Fehler:\"/>\r\n"_a);
  WriteLanguageFile(folder.path() + "/notes.ktc.bak", "");
  TktxResources resources(folder.path().toStdString() + "/");
  EXPECT_EQ("Deutsch\r\nEnglish\r\n", resources.LanguageNames.Text());

  resources.AddXML(kEngineResourceTexts);
  EXPECT_EQ("Отмена"_a, resources.Get("2"));
  EXPECT_EQ("Были обнаружены следующие ошибки:"_a, resources.Get("clerrors"));
  resources.LoadFromFile(resources.LanguageFile("English"));
  EXPECT_EQ("Errors found:", resources.Get("CLERRORS"));
  EXPECT_EQ("<\"Книга\" & ёлка>"_a, resources.Get("quote"));
  resources.LoadFromFile(resources.LanguageFile("deutsch"));
  EXPECT_EQ("Fehler:", resources.Get("clErrors"));
  resources.Add("Своё"_a, "!Свой текст"_a);
  EXPECT_EQ("Свой текст"_a, resources.Get("СВОЁ"_a));
  EXPECT_EQ("Нет такого"_a, resources.Get("!Нет такого"_a));

  QFile::remove(folder.path() + "/ENGLISH.KTC");
  EXPECT_NO_THROW(resources.LoadFromFile(resources.LanguageFile("English")));
  EXPECT_EQ("Fehler:", resources.Get("clErrors"));
  EXPECT_EQ("Отмена"_a, GetResourceString(2));
  GetResources()->RefreshScriptMessages();
}

}  // namespace
