// Templates as the program and the report's author meet them: a damaged
// template file told in the error box, and parents named by network or
// drive-letter names.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <map>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxDataSets.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxPreviewPages.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxReportOptions.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxUtils.h"

namespace {

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(bytes);
}

// A book template of one page holding the text "Книга учёта".
QByteArray BookTemplate() {
  TktxReport book(nullptr);
  auto* page = new TktxReportPage(&book);
  page->SetName("Page1");
  auto* caption = new TktxMemoView(&book);
  caption->SetParent(page);
  caption->SetName("Caption");
  caption->SetText(u"Книга учёта");
  TStringStream out;
  book.SaveToStream(&out);
  return QByteArray::fromStdString(out.DataString());
}

}  // namespace

// Each damaged template is told once in the error box in the report's
// words; the error lines say what the file holds wrong, in Russian where
// the text is the program's own: a value that does not read names its
// property, object and text, and a file cut between two elements or with
// text where an element should stand is named as damaged ("%s" stands for
// the file's name).
TEST(TemplateUse, ADamagedTemplateIsToldInTheErrorBox) {
  QTemporaryDir folder;
  const QByteArray good = BookTemplate();
  const QByteArray body = good.mid(good.indexOf("?>") + 2);
  const std::string comma = std::to_string(good.indexOf("<TktxMemoView") + 1);
  auto withCaption = [&](const char* attributes) {
    return QByteArray(good).replace("Name=\"Caption\"",
                                    QByteArray("Name=\"Caption\" ") + attributes);
  };
  const struct {
    const char* name;
    QByteArray bytes;
    std::string lines;  // the error lines after the heading
    const char* kept;   // an object the load keeps, or nullptr
  } cases[] = {
      {"cut short", good.left(good.indexOf("<TktxMemoView") + 20),
       "Файл \"%s\" не читается как шаблон отчёта: Invalid file format", nullptr},
      {"an unknown class",
       QByteArray(good).replace("TktxMemoView", "TktxNoSuchView").replace("</TktxNoSuchView>", ""),
       "Не удалось найти класс TktxNoSuchView", "Page1"},
      {"a newer version",
       "<?xml version=\"2.0\"?>" + QByteArray(body).replace("Version=\"4.15\"", "Version=\"9.99\""),
       "", "Caption"},
      {"a letter in a number", withCaption("Left=\"1x\""),
       "Свойство Left объекта Caption не прочитано: значение \"1x\" неверно", "Caption"},
      {"an unknown alignment", withCaption("HAlign=\"haMiddle\""),
       "Свойство HAlign объекта Caption не прочитано: значение \"haMiddle\" неверно", "Caption"},
      {"a character reference that is no number", withCaption("Font.Name=\"Ari&#1x;al\""),
       "Свойство Font.Name объекта Caption не прочитано: значение \"Ari&#1x;al\" неверно",
       "Caption"},
      {"cut between two elements", good.left(good.indexOf("<TktxMemoView")),
       "Файл \"%s\" повреждён: он обрывается, не закончив шаблон; прочитано только его начало",
       "Page1"},
      {"a < turned into a comma", QByteArray(good).replace("<TktxMemoView", ",TktxMemoView"),
       "Файл \"%s\" повреждён: на месте элемента шаблона стоит текст (байт " + comma +
           " от начала); прочитана только часть шаблона",
       "Page1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = folder.filePath(QString::fromUtf8("шаблон ") + c.name + ".kt3");
    WriteFile(path, c.bytes);
    TktxReport report(nullptr);
    ASSERT_EQ(simMessageBoxes, report.EngineOptions()->NewSilentMode);
    ClearDialogAnswers();
    AnswerNextDialog(TDialogAnswer{mrOk});
    report.LoadFromFile(Utf8ToAnsi(path.toStdString()));
    if (!c.lines.empty()) {
      std::string lines = c.lines;
      if (const size_t at = lines.find("%s"); at != std::string::npos)
        lines.replace(at, 2, path.toStdString());
      EXPECT_EQ(0, PendingDialogAnswers()) << "no error box";
      EXPECT_EQ(AnsiToUtf8(LastShownDialog().Text),
                "Были обнаружены следующие ошибки:\r\n" + lines + "\r\n");
    } else {
      EXPECT_EQ(1, PendingDialogAnswers()) << "an error box for a good template";
    }
    if (c.kept) {
      EXPECT_NE(nullptr, report.FindObject(c.kept)) << "the rest of the template is lost";
    }
    EXPECT_EQ("4.15", report.Version());
    ClearDialogAnswers();
  }
}

// A parent named by a network name or a drive letter is taken as written:
// never looked for beside the template or in the program's folder, handed
// unchanged to the program's loader, and saved unchanged.
TEST(TemplateUse, AParentNamedOnTheNetworkOrByADriveIsTakenAsWritten) {
  QTemporaryDir folder;
  WriteFile(folder.filePath("book.kt3"), BookTemplate());
  for (const char* parent : {"\\\\сервер\\Отчёты\\book.kt3", "D:\\Отчёты\\book.kt3"}) {
    SCOPED_TRACE(parent);
    const QString child = folder.filePath("дочерний.kt3");
    const AnsiString name = Utf8ToAnsi(parent);
    // Attributes of a version 1.0 template are in the program's code page.
    WriteFile(child, QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<TktxReport "
                                "ParentReport=\"") +
                         name.c_str() +
                         "\">\r\n  <TktxReportPage Name=\"ChildPage\"/>\r\n</TktxReport>");

    TktxReport report(nullptr);
    report.EngineOptions()->NewSilentMode = simSilent;
    ASSERT_TRUE(report.LoadFromFile(Utf8ToAnsi(child.toStdString())));
    EXPECT_EQ(AnsiToUtf8(report.Errors->Text()),
              "Родительский отчёт не загружен: " + std::string(parent) + "\r\n");
    EXPECT_EQ(nullptr, report.FindObject("Caption")) << "the parent came from a local folder";
    EXPECT_NE(nullptr, report.FindObject("ChildPage"));

    TktxReport hosted(nullptr);
    hosted.EngineOptions()->NewSilentMode = simSilent;
    std::vector<AnsiString> asked;
    hosted.OnLoadTemplate = [&](TktxReport* into, const AnsiString& templateName) {
      asked.push_back(templateName);
      TStringStream in(BookTemplate().toStdString());
      into->LoadFromStream(&in);
    };
    ASSERT_TRUE(hosted.LoadFromFile(Utf8ToAnsi(child.toStdString())));
    EXPECT_EQ(asked, std::vector<AnsiString>{name});
    EXPECT_EQ("", AnsiToUtf8(hosted.Errors->Text()));
    EXPECT_NE(nullptr, hosted.FindObject("Caption"));
    EXPECT_EQ(name, hosted.ParentReport());
    const QString copy = folder.filePath("копия.kt3");
    hosted.SaveToFile(Utf8ToAnsi(copy.toStdString()));
    QFile saved(copy);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains(QByteArray("ParentReport=\"") + name.c_str() + "\""))
        << "the parent's name changed on saving";
  }
}

// The author's style reaches the printed text from the template file; a
// style file written and read back into the report restyles the text.
TEST(TemplateUse, AStyleOfTheTemplateFileGivesThePrintedTextItsLook) {
  QTemporaryDir folder;
  const AnsiString file = Utf8ToAnsi(folder.filePath("стили.kt3").toStdString());
  const AnsiString styleFile = Utf8ToAnsi(folder.filePath("книга.kss").toStdString());
  {
    TktxReport author(nullptr);
    TktxStyleItem* style = author.Styles()->Add();
    style->SetName("Заголовок"_a);
    style->Color = clYellow;
    style->Font()->SetSize(14);
    style->Font()->SetStyle(TFontStyles{fsBold});
    auto* page = new TktxReportPage(&author);
    page->SetName("Page1");
    auto* title = new TktxReportTitle(&author);
    title->SetParent(page);
    title->SetName("Title");
    title->SetBounds(0, 0, 600, 40);
    auto* caption = new TktxMemoView(&author);
    caption->SetParent(title);
    caption->SetName("Caption");
    caption->SetBounds(0, 0, 400, 30);
    caption->SetText(u"Книга учёта");
    caption->SetStyle("Заголовок"_a);
    author.SaveToFile(file);
    style->Font()->SetSize(20);
    style->Color = clAqua;
    author.Styles()->SaveToFile(styleFile);
  }
  TktxReport report(nullptr);
  report.EngineOptions()->NewSilentMode = simSilent;
  ASSERT_TRUE(report.LoadFromFile(file));
  report.SetPreviewPages(std::make_unique<TktxPreviewPages>(&report));
  const auto printed = [&]() -> TktxMemoView* {
    if (!report.PrepareReport() || report.PreviewPages()->GetCount() != 1)
      return nullptr;
    for (TktxComponent* obj : report.PreviewPages()->GetPage(0)->AllObjects())
      if (obj->Name() == "Caption")
        return dynamic_cast<TktxMemoView*>(obj);
    return nullptr;
  };
  TktxMemoView* caption = printed();
  ASSERT_NE(nullptr, caption) << AnsiToUtf8(report.Errors->Text());
  EXPECT_EQ(14, caption->Font()->Size());
  EXPECT_TRUE(caption->Font()->Style().Contains(fsBold));
  EXPECT_EQ(clYellow, caption->Color);

  report.Styles()->LoadFromFile(styleFile);
  report.Styles()->Apply();
  caption = printed();
  ASSERT_NE(nullptr, caption) << AnsiToUtf8(report.Errors->Text());
  EXPECT_EQ(20, caption->Font()->Size());
  EXPECT_EQ(clAqua, caption->Color);
}

// The author's variables in their categories travel in the template file;
// one refers to others, with the Russian decimal comma in what it prints; a
// name nothing knows is told and fails the run, whose pages show the rest;
// a variable the expression language cannot read is told once.
TEST(TemplateUse, TheAuthorsVariablesReachThePrintedText) {
  QTemporaryDir folder;
  const AnsiString file = Utf8ToAnsi(folder.filePath("переменные.kt3").toStdString());
  {
    TktxReport author(nullptr);
    // A category is an item whose name begins with a blank.
    author.Variables.Add()->SetName(" Период"_a);
    author.Variables.AddVariable("Период"_a, "Год"_a, Variant("2020 + 6"_a));
    author.Variables.Add()->SetName(" Налог"_a);
    author.Variables.AddVariable("Налог"_a, "Доход"_a, Variant("150000.5"_a));
    author.Variables.AddVariable("Налог"_a, "Вычет"_a, Variant("<Ставка> / 4"_a));
    author.Variables.AddVariable("Налог"_a, "Ставка"_a, Variant("6"_a));
    author.Variables.AddVariable("Налог"_a, "Налог"_a, Variant("<Доход> * <Ставка> / 100"_a));
    auto* page = new TktxReportPage(&author);
    page->SetName("Page1");
    auto* title = new TktxReportTitle(&author);
    title->SetParent(page);
    title->SetName("Title");
    title->SetBounds(0, 0, 600, 100);
    const struct {
      const char* name;
      const char16_t* text;
    } texts[] = {{"Year", u"Книга на [Год] год"},
                 {"Tax", u"Налог: [Налог]"},
                 {"Deduction", u"Вычет: [Вычет]"},
                 {"Missing", u"Итог: [<Остаток>]"}};
    Extended top = 0;
    for (const auto& t : texts) {
      auto* memo = new TktxMemoView(&author);
      memo->SetParent(title);
      memo->SetName(t.name);
      memo->SetBounds(0, top, 400, 18);
      memo->SetText(t.text);
      top += 20;
    }
    author.SaveToFile(file);
  }
  TktxReport report(nullptr);
  report.EngineOptions()->NewSilentMode = simSilent;
  ASSERT_TRUE(report.LoadFromFile(file));
  ASSERT_EQ(0, report.Errors->Count()) << AnsiToUtf8(report.Errors->Text());
  TStringList categories;
  report.Variables.GetCategoriesList(&categories);
  EXPECT_EQ(2, categories.Count());
  report.SetPreviewPages(std::make_unique<TktxPreviewPages>(&report));
  EXPECT_FALSE(report.PrepareReport());
  EXPECT_EQ(AnsiToUtf8(report.Errors->Text()), "Неизвестная переменная или поле БД: Остаток\r\n");
  ASSERT_EQ(1, report.PreviewPages()->GetCount()) << "the rest of the run is lost";
  std::map<std::string, std::string> printed;
  for (TktxComponent* obj : report.PreviewPages()->GetPage(0)->AllObjects())
    if (auto* memo = dynamic_cast<TktxMemoView*>(obj))
      printed[obj->Name()] = AnsiToUtf8(WideToAnsi(memo->Text()));
  EXPECT_EQ(printed["Year"], "Книга на 2026 год\r\n");
  EXPECT_EQ(printed["Tax"], "Налог: 9000,03\r\n");
  EXPECT_EQ(printed["Deduction"], "Вычет: 1,5\r\n");

  // A comma is no decimal separator of the expression language: the
  // variable that holds one, reached through another, stops the run with
  // one line naming the object once.
  report.Variables.SetVariable("Доля"_a, Variant("1,5"_a));
  report.Variables.SetVariable("Вычет"_a, Variant("<Доля>"_a));
  EXPECT_FALSE(report.PrepareReport());
  EXPECT_EQ(AnsiToUtf8(report.Errors->Text()),
            "Deduction: Ошибка в выражении '1,5': ';' expected\r\n");
}

// A language file of the program's folder is offered by its name and, once
// loaded, gives its texts without their leading "!"; a missing one changes
// nothing.
TEST(TemplateUse, ALanguageFileOfTheProgramsFolderIsOfferedAndLoaded) {
  const QString path = QString::fromStdString(AnsiToUtf8(ProgramFolder())) + "ДЕЛОВОЙ.KTC";
  WriteFile(path,
            "<?xml version=\"1.1\" encoding=\"utf-8\"?><Resources CodePage=\"1251\">"
            "<StrRes Name=\"clErrors\" Text=\"!Найдены ошибки:\"/></Resources>");
  TktxResources resources;
  const bool offered = resources.LanguageNames.IndexOf("Деловой"_a) >= 0;
  resources.LoadFromFile(ProgramFolder() + "нет такого.ktc"_a);
  const AnsiString kept = resources.Get("clErrors");
  resources.LoadFromFile(Utf8ToAnsi(path.toStdString()));
  const AnsiString loaded = resources.Get("CLERRORS");
  QFile::remove(path);
  // Every load gives the script its messages from the table loaded into:
  // the program's table gives them back.
  GetResources()->AddXML("<?xml version=\"1.1\"?><Language/>");
  EXPECT_TRUE(offered) << AnsiToUtf8(resources.LanguageNames.Text());
  EXPECT_EQ("clErrors", kept) << "a missing file loaded something";
  EXPECT_EQ("Найдены ошибки:"_a, loaded);
}

// The template's dataset list names the program's dataset: loaded, it is
// bound to the dataset of that name; without it the run stops before the
// script and tells which one is missing.
TEST(TemplateUse, TheTemplatesDatasetListFindsTheProgramsDataset) {
  QTemporaryDir folder;
  const AnsiString file = Utf8ToAnsi(folder.filePath("наборы.kt3").toStdString());
  auto dataModule = std::make_unique<TComponent>(nullptr);
  auto* book = new TktxUserDataSet(dataModule.get());
  book->SetUserName("Книга"_a);
  {
    TktxReport author(nullptr);
    auto* page = new TktxReportPage(&author);
    page->SetName("Page1");
    author.DataSets->Add(book);
    author.SaveToFile(file);
  }
  TktxReport report(nullptr);
  report.EngineOptions()->NewSilentMode = simSilent;
  ASSERT_TRUE(report.LoadFromFile(file));
  ASSERT_EQ(1, report.DataSets->Count());
  EXPECT_EQ(book, report.DataSets->Items(0)->DataSet());
  EXPECT_EQ(book, report.GetDataset("книга"_a));

  dataModule.reset();
  ASSERT_TRUE(report.LoadFromFile(file));
  report.EngineOptions()->NewSilentMode = simMessageBoxes;
  report.SetPreviewPages(std::make_unique<TktxPreviewPages>(&report));
  ClearDialogAnswers();
  AnswerNextDialog(TDialogAnswer{mrOk});
  EXPECT_FALSE(report.PrepareReport());
  EXPECT_EQ(0, PendingDialogAnswers()) << "the missing dataset was not told";
  EXPECT_EQ(AnsiToUtf8(LastShownDialog().Text),
            "Были обнаружены следующие ошибки:\r\nНе найден набор данных Книга\r\n");
  ClearDialogAnswers();
}
