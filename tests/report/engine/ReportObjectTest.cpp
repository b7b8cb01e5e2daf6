/*
 * Checks the report object as a whole: loading and saving templates, passwords, options, lookup of
 * datasets and objects by name, styles, page sizes, the expression cache and inheritance between
 * templates. The tests build reports in code, send them through a string stream or a temporary
 * folder, and look at the tree, the error list and the text that result. Many set the silent mode
 * first, because it decides whether a load error is raised or only collected in the report's
 * Errors. The inheritance tests write the parent template to disk and give the descendant a file
 * name, since a relative parent is looked for from there.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <QFile>
#include <QTemporaryDir>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/Registry.h"
#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxDMPClass.h"
#include "report/engine/ktxInheritError.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxReport.h"
#include "script/Script.h"
#include "tests/app/FileSizeLimit.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/UserInput.h"

namespace {

std::string SaveText(TktxReport& report) {
  TStringStream out;
  report.SaveToStream(&out);
  return out.DataString();
}

void LoadText(TktxReport& report, const std::string& text) {
  // The stream reads from a copy of the text held in memory. Whether a bad template raises here or
  // fills Errors depends on the silent mode the caller has set.
  TStringStream in(text);
  report.LoadFromStream(&in);
}

}  // namespace

// Each setting is moved away from its initial value first, so that Clear has something to undo.
TEST(ReportObject, ClearGivesAnEmptyPascalTemplateAndVersionStays) {
  TktxReport report(nullptr);
  report.ScriptLanguage = "JScript";
  report.OnStartReport = "Старт"_a;
  // Belongs to the report, which drops it in Clear; the page count below shows it.
  new TktxReportPage(&report);
  report.Clear();
  EXPECT_EQ("begin\r\n\r\nend.\r\n", report.ScriptText()->Text());
  EXPECT_EQ("PascalScript", report.ScriptLanguage);
  EXPECT_TRUE(report.OnStartReport.empty());
  EXPECT_EQ(0, report.PagesCount());
  EXPECT_EQ(9, report.SystemVariables->Count());
  report.SetVersion("5.0");
  // Setting a version has no effect: the report goes on telling its own.
  EXPECT_EQ("4.15", report.Version());
}

TEST(ReportObject, PasswordIsStoredScrambledAndAcceptedOnTheNextLoad) {
  TktxReport report(nullptr);
  // The wrong password below must not bring up a message, and the error lists are read afterwards.
  report.EngineOptions()->NewSilentMode = simSilent;
  report.ReportOptions()->Password = "Пароль1"_a;
  const std::string text = SaveText(report);
  AnsiString scrambled = "Пароль1"_a;
  // Works out the expected text separately from the engine: each byte goes down by 10, so the
  // digit 1 (49) becomes an apostrophe (39). The cast to Byte keeps the Cyrillic codes above 127
  // from being taken as negative.
  for (char& c : scrambled)
    c = char(Byte(c) - 10);
  EXPECT_NE(std::string::npos, text.find("Password=\"" + scrambled + "\"")) << text;
  EXPECT_EQ("Пароль1"_a, report.ReportOptions()->Password) << "plain again after the save";

  // The same report accepted the password it saved; another one asks.
  LoadText(report, text);
  EXPECT_EQ("Пароль1"_a, report.ReportOptions()->Password);
  EXPECT_EQ(1, report.PagesCount()) << "loaded, with its data page";
  EXPECT_EQ(0, report.Errors->Count()) << report.Errors->Text();

  TktxReport other(nullptr);
  other.EngineOptions()->NewSilentMode = simSilent;
  AnsiString asked;
  // The question goes through a global hook, answered here with a wrong password.
  ktxAskPassword() = [&](AnsiString& password) {
    password = "неверный"_a;
    return true;
  };
  LoadText(other, text);
  // The hook is shared by the whole program, so it is taken off before another test can meet it.
  ktxAskPassword() = nullptr;
  EXPECT_EQ(0, other.PagesCount()) << "a refused password leaves the report empty";
  EXPECT_TRUE(other.ReportOptions()->Password.empty());

  TktxReport preset(nullptr);
  preset.EngineOptions()->NewSilentMode = simSilent;
  // A password set beforehand answers for the user, so no question is needed.
  preset.ReportOptions()->PresetPassword = "Пароль1"_a;
  LoadText(preset, text);
  EXPECT_EQ(1, preset.PagesCount());
}

TEST(ReportObject, ATemplateChangesOnlyItsOwnEngineOptions) {
  TktxReport author(nullptr);
  author.EngineOptions()->DoublePass = true;
  author.EngineOptions()->ConvertNulls = false;
  // One of the values a template does not impose: the host below still has its 10 after loading,
  // and likewise its own PrintIfEmpty and Modal.
  author.EngineOptions()->MaxMemSize = 99;
  author.EngineOptions()->PrintIfEmpty = false;
  author.PreviewOptions()->OutlineVisible = true;
  author.PreviewOptions()->Modal = false;
  const std::string text = SaveText(author);

  TktxReport host(nullptr);
  // Settings of the host program; loading somebody's template must leave them alone.
  host.EngineOptions()->NewSilentMode = simSilent;
  host.ShowProgress = false;
  LoadText(host, text);
  EXPECT_TRUE(host.EngineOptions()->DoublePass);
  EXPECT_FALSE(host.EngineOptions()->ConvertNulls);
  EXPECT_EQ(10, host.EngineOptions()->MaxMemSize);
  EXPECT_TRUE(host.EngineOptions()->PrintIfEmpty);
  EXPECT_EQ(simSilent, host.EngineOptions()->NewSilentMode);
  EXPECT_TRUE(host.PreviewOptions()->OutlineVisible);
  EXPECT_TRUE(host.PreviewOptions()->Modal);
  EXPECT_FALSE(host.ShowProgress);
}

TEST(ReportObject, LoadErrorsGoThroughTheSilentMode) {
  TktxReport report(nullptr);
  // In this mode the caller gets the exception; in the silent mode used next, the same template
  // returns normally and the error waits in the list.
  report.EngineOptions()->NewSilentMode = simReThrow;
  EXPECT_THROW(LoadText(report, "<TktxReport><TktxNoSuchClass Name=\"X\"/></TktxReport>"),
               Exception);
  report.EngineOptions()->NewSilentMode = simSilent;
  LoadText(report, "<TktxReport><TktxNoSuchClass Name=\"X\"/></TktxReport>");
  EXPECT_GT(report.Errors->Count(), 0);
  QTemporaryDir folder;
  // A missing file is told by the result, not by an exception, in silent mode.
  EXPECT_FALSE(report.LoadFromFile((folder.path() + "/нет.kt3").toStdString()));
}

TEST(ReportObject, EveryLoadedTemplateHasADataPageFirst) {
  TktxReport report(nullptr);
  report.EngineOptions()->UseProcessDataSetList = false;
  auto* page = new TktxReportPage(&report);
  page->SetName("Page1");
  auto* data = new TktxUserDataSet(&report);
  // The dataset starts on a report page, where the data page has to collect it from.
  data->SetParent(page);
  data->SetName("Data");
  report.EnsureDataPage();
  ASSERT_EQ(2, report.PagesCount());
  // The data page is made last but put first, so the report page moves to index 1.
  auto* dataPage = dynamic_cast<TktxDataPage*>(report.Pages(0));
  ASSERT_NE(nullptr, dataPage);
  EXPECT_EQ("Data1", dataPage->Name()) << "the name Data was taken";
  EXPECT_EQ(dataPage, data->Parent());
  // Moving the dataset also gives it a place on the data page.
  EXPECT_EQ(60, data->Left());
  EXPECT_EQ(20, data->Top());
  // A second call finds the data page and adds no other.
  report.EnsureDataPage();
  EXPECT_EQ(2, report.PagesCount());
}

TEST(ReportObject, DatasetAndFieldOfAReference) {
  TktxReport report(nullptr);
  auto* orders = new TktxUserDataSet(&report);
  orders->SetUserName("Книга"_a);
  report.DataSets->Add(orders);
  TktxDataSet* dataSet = nullptr;
  AnsiString field;
  // The field has to stand in quotes after the point; the dataset's name is matched without regard
  // to case.
  report.GetDataSetAndField("книга.\"Сумма\""_a, dataSet, field);
  EXPECT_EQ(orders, dataSet);
  EXPECT_EQ("Сумма"_a, field);
  // Without the quotes this is no reference: both results are emptied, so nothing of the call
  // before stays in them.
  report.GetDataSetAndField("Книга.Сумма"_a, dataSet, field);
  EXPECT_EQ(nullptr, dataSet);
  EXPECT_TRUE(field.empty());
  EXPECT_EQ("Книга"_a, report.GetAlias(orders));
  // The list does not own its datasets; freeing one takes its item out.
  delete orders;
  EXPECT_EQ(0, report.DataSets->Count()) << "a freed dataset leaves the list";
}

// The report keeps what it found by a name, alone or with a field; each
// change below must show.
TEST(ReportObject, DatasetsAreFoundByTheirCurrentNames) {
  TktxReport report(nullptr);
  // The dataset a `dataset."field"` name reads, checked with its field.
  auto fieldOf = [&report](const AnsiString& name) {
    TktxDataSet* dataSet = nullptr;
    AnsiString field;
    report.GetDataSetAndField(name + ".\"Сумма\""_a, dataSet, field);
    EXPECT_EQ("Сумма"_a, field) << name;
    return dataSet;
  };
  auto* book = new TktxUserDataSet(&report);
  book->SetUserName("Книга"_a);
  auto* sales = new TktxUserDataSet(&report);
  sales->SetUserName("Продажи"_a);
  report.DataSets->Add(book);
  // These first questions matter: they give the report answers to keep, both for a name that is
  // found and for one that is not. Each change that follows makes one of them wrong.
  EXPECT_EQ(book, report.GetDataset("книга"_a));
  EXPECT_EQ(book, fieldOf("книга"_a));
  EXPECT_EQ(nullptr, report.GetDataset("Продажи"_a));
  EXPECT_EQ(nullptr, fieldOf("Продажи"_a));

  // The item is kept to be pointed at another dataset further down.
  TktxDataSetItem* item = report.DataSets->Add(sales);
  EXPECT_EQ(sales, report.GetDataset("Продажи"_a)) << "an added dataset";
  EXPECT_EQ(sales, fieldOf("Продажи"_a)) << "an added dataset";
  EXPECT_EQ(book, report.GetDataset("книга"_a));
  book->SetUserName("Книга2"_a);
  EXPECT_EQ(nullptr, report.GetDataset("книга"_a)) << "a renamed dataset";
  EXPECT_EQ(nullptr, fieldOf("книга"_a)) << "a renamed dataset";
  EXPECT_EQ(book, report.GetDataset("книга2"_a));
  EXPECT_EQ(book, fieldOf("книга2"_a));
  EXPECT_EQ(sales, report.GetDataset("Продажи"_a));
  // The dataset sales still exists but no item refers to it any more, so its name must stop being
  // found.
  item->SetDataSet(book);
  EXPECT_EQ(nullptr, report.GetDataset("Продажи"_a)) << "an item given another dataset";
  EXPECT_EQ(nullptr, fieldOf("Продажи"_a)) << "an item given another dataset";
  // Takes away the second item for book; the first one stays, so book is still found later.
  delete item;
  report.DataSets->Add(sales);
  EXPECT_EQ(sales, report.GetDataset("Продажи"_a));
  EXPECT_EQ(sales, fieldOf("Продажи"_a));
  delete sales;
  EXPECT_EQ(nullptr, report.GetDataset("Продажи"_a)) << "a freed dataset";
  EXPECT_EQ(nullptr, fieldOf("Продажи"_a)) << "a freed dataset";
  EXPECT_EQ(book, report.GetDataset("Книга2"_a));
  report.DataSets->Clear();
  EXPECT_EQ(nullptr, report.GetDataset("Книга2"_a)) << "a cleared list";
  EXPECT_EQ(nullptr, fieldOf("Книга2"_a)) << "a cleared list";
  // Clearing the list left the dataset alive, so it is freed here by hand.
  delete book;
}

// A report's dataset list copied from another report's: a dataset of the
// host program that goes leaves both lists, as it leaves a list it was
// added to.
TEST(ReportObject, ACopiedDatasetListLetsAFreedDatasetGo) {
  // Has no owner, like a dataset that belongs to the program and not to a report.
  auto* host = new TktxUserDataSet(nullptr);
  host->SetUserName("Книга"_a);
  TktxReport first(nullptr);
  TktxReport second(nullptr);
  first.DataSets->Add(host);
  second.DataSets->Assign(first.DataSets.get());
  ASSERT_EQ(host, second.GetDataset("книга"_a));
  // Both lists must be told: the first was given the dataset directly, the second got it through
  // Assign. An item left in the second would point at freed memory.
  delete host;
  EXPECT_EQ(0, first.DataSets->Count());
  EXPECT_EQ(0, second.DataSets->Count());
  EXPECT_EQ(nullptr, second.GetDataset("книга"_a));
}

TEST(ReportObject, ObjectsAreFoundByNameAfterRenamesMovesAndDeletions) {
  TktxReport report(nullptr);
  auto* first = new TktxReportPage(&report);
  auto* second = new TktxReportPage(&report);
  std::vector<TktxMemoView*> memos;
  // Numbers start at 1 and the vector at 0, so Memo250 is memos[249].
  for (int i = 1; i <= 300; ++i) {
    memos.push_back(new TktxMemoView(first));
    memos.back()->SetName("Memo" + std::to_string(i));
  }
  EXPECT_EQ(memos[249], report.FindObject("memo250"));
  // The search works from the report and from a page, but a page finds only what lies on it.
  EXPECT_EQ(memos[249], first->FindObject("MEMO250"));
  EXPECT_EQ(nullptr, second->FindObject("Memo250"));

  memos[249]->SetName("Itogo");
  EXPECT_EQ(nullptr, report.FindObject("Memo250"));
  EXPECT_EQ(memos[249], first->FindObject("ITOGO"));
  // Names are compared without case, and a refused name leaves the old one in place, as the next
  // line checks.
  EXPECT_THROW(memos[0]->SetName("itogo"), EDuplicateName);
  EXPECT_EQ("Memo1", memos[0]->Name());

  // A band moves with its children.
  auto* band = new TktxMasterData(first);
  band->SetName("Rows");
  auto* cell = new TktxMemoView(band);
  cell->SetName("Cell");
  EXPECT_EQ(cell, first->FindObject("cell"));
  // Moving the band must also move what is known about the cell inside it: the first page forgets
  // it, the second finds it, the report finds it throughout.
  band->SetParent(second);
  EXPECT_EQ(nullptr, first->FindObject("Cell"));
  EXPECT_EQ(cell, second->FindObject("Cell"));
  EXPECT_EQ(cell, report.FindObject("Cell"));
  // The memo is on the first page and the band now on the second: names must differ in the whole
  // report, not just within a page.
  EXPECT_THROW(memos[1]->SetName("Rows"), EDuplicateName);

  delete memos[4];
  // Deletes the cell with it, so the pointer to the cell is not to be used from here on.
  delete band;
  for (const char* gone : {"Memo5", "Rows", "Cell"})
    EXPECT_EQ(nullptr, report.FindObject(gone)) << gone;
  // The names of deleted objects are free again, which would fail if the lookup still remembered
  // them.
  memos[0]->SetName("Cell");
  memos[1]->SetName("Memo5");
  EXPECT_EQ(memos[1], report.FindObject("memo5"));

  // An object of another report joining this one with a name already here:
  // the first in the tree's order is found.
  TktxReport other(nullptr);
  auto* stranger = new TktxMemoView(new TktxReportPage(&other));
  stranger->SetName("Memo3");
  // Joining by SetParent does not raise on a clash, unlike SetName, so the report holds two
  // objects called Memo3 for a while.
  stranger->SetParent(first);
  EXPECT_EQ(memos[2], report.FindObject("Memo3"));
  // With the first one gone the other must come forward, so the lookup cannot simply drop the
  // name.
  delete memos[2];
  EXPECT_EQ(stranger, report.FindObject("Memo3"));
  // Without a parent the object belongs to no tree and has to be deleted by hand below.
  stranger->SetParent(nullptr);
  EXPECT_EQ(nullptr, report.FindObject("Memo3"));
  delete stranger;
}

TEST(ReportObject, ATemplateOfTensOfThousandsOfObjectsLoadsWhole) {
  // Large enough that a search through the whole tree for each name set would make the number of
  // steps grow with its square.
  constexpr int kObjects = 24000;
  TktxReport source(nullptr);
  auto* page = new TktxReportPage(&source);
  page->SetName("Page1");
  for (int i = 1; i <= kObjects; ++i) {
    auto* memo = new TktxMemoView(page);
    memo->SetName("Memo" + std::to_string(i));
    memo->SetText(AnsiToWide("Строка "_a + std::to_string(i)));
  }
  const std::string text = SaveText(source);

  TktxReport report(nullptr);
  report.EngineOptions()->NewSilentMode = simSilent;
  LoadText(report, text);
  EXPECT_EQ(0, report.Errors->Count()) << report.Errors->Text();
  // 24000 memos, the page that holds them and the data page added by loading make 24002.
  EXPECT_EQ(size_t(kObjects + 2), report.AllObjects().size())
      << "the memos, their page, the data page";
  // The first, the last and two from the middle; the names are asked for in capitals although they
  // were set otherwise.
  for (int i : {1, 2400, 17017, kObjects}) {
    auto* memo = dynamic_cast<TktxMemoView*>(report.FindObject("MEMO" + std::to_string(i)));
    ASSERT_NE(nullptr, memo) << i;
    EXPECT_EQ(AnsiToWide("Строка "_a + std::to_string(i)), memo->Memo()->Strings(0));
  }
  // Loaded names are guarded against duplicates just like names set in code.
  EXPECT_THROW(report.FindObject("Memo7")->SetName("memo8"), EDuplicateName);
}

TEST(ReportOptions, SilentModeAndAssign) {
  TktxEngineOptions options;
  options.SetSilentMode(true);
  EXPECT_EQ(simSilent, options.NewSilentMode);
  // The older yes-or-no form is derived from the mode: anything that raises counts as not silent
  // here.
  options.NewSilentMode = simReThrow;
  EXPECT_FALSE(options.SilentMode());
  TktxEngineOptions other;
  // Three settings of the target that Assign must leave as they are, each set so that the other
  // object's value would show.
  other.ThreadSafeMode = true;
  other.DestroyForms = false;
  other.UseProcessDataSetList = false;
  other.Assign(&options);
  EXPECT_EQ(simReThrow, other.NewSilentMode);
  EXPECT_TRUE(other.ThreadSafeMode);
  EXPECT_FALSE(other.DestroyForms);
  EXPECT_FALSE(other.UseProcessDataSetList);

  TktxPrintOptions print;
  print.SplicingMargin = 7;
  print.Clear();
  // Clear puts back the printer's default entry and a margin of 3 in place of the 7.
  EXPECT_EQ("По умолчанию"_a, print.Printer);
  EXPECT_EQ(3, print.SplicingMargin);
}

// A connection name hands the connection texts stored under it in the
// registry to the report's host, in the order of the places read; a name
// without texts, or a report without a host to tell, reads nothing. A
// template that names a connection does the same when it is opened.
TEST(ReportOptions, AConnectionNameHandsOnTheTextsStoredUnderIt) {
  QTemporaryDir config;
  const std::string oldConfig =
      std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
  // Sends the registry's file into the temporary folder, so the test neither reads nor changes the
  // settings of whoever runs it.
  setenv("XDG_CONFIG_HOME", config.path().toUtf8().constData(), 1);
  {
    // The registry object ends with this block, before the report opens the same keys.
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(registry.OpenKey(ktxRegistryPath + "\\Connections", true));
    registry.WriteString("Книга"_a, "/data/книга.fdb"_a);
    registry.CloseKey();
    // The second place holds another text under the same name; the report must hand on both, this
    // one last.
    ASSERT_TRUE(registry.OpenKey(ktxRegistryPath + "\\ConnectionsTRM", true));
    registry.WriteString("Книга"_a, "server:/data/книга.fdb"_a);
  }
  std::vector<AnsiString> told;
  TktxReport report(nullptr);
  // Nobody is listening yet, so nothing can be told; the name itself is still accepted.
  report.ReportOptions()->SetConnectionName("Книга"_a);
  EXPECT_TRUE(told.empty());
  report.OnConnectionString = [&](const AnsiString& text) { told.push_back(text); };
  // An empty name and a name with nothing stored under it, both now with a listener in place.
  for (const AnsiString& name : {AnsiString(), "Касса"_a})
    report.ReportOptions()->SetConnectionName(name);
  EXPECT_TRUE(told.empty());
  // Stored with a capital letter, asked for without: the names of values are matched without case.
  report.ReportOptions()->SetConnectionName("книга"_a);
  const std::vector<AnsiString> both = {"/data/книга.fdb"_a, "server:/data/книга.fdb"_a};
  EXPECT_EQ(both, told);

  report.ReportOptions()->SetConnectionName("Книга"_a);
  const std::string text = SaveText(report);
  // Setting the name for the save told the texts once more; the list is emptied so that only the
  // reader's are counted.
  told.clear();
  TktxReport reader(nullptr);
  reader.OnConnectionString = [&](const AnsiString& text) { told.push_back(text); };
  LoadText(reader, text);
  EXPECT_EQ("Книга"_a, reader.ReportOptions()->ConnectionName());
  EXPECT_EQ(both, told);
  // An empty old value stands for a variable that was not set, so it is removed rather than set to
  // nothing.
  if (oldConfig.empty())
    unsetenv("XDG_CONFIG_HOME");
  else
    setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
}

TEST(ReportStyles, NamesAreUniqueAndApplyClearsLostStyles) {
  TktxReport report(nullptr);
  TktxStyles* styles = report.Styles();
  styles->Add()->SetName("Style1");
  styles->Add()->SetName("Style3");
  TktxStyleItem* item = styles->Add();
  // Takes the first free number, the gap between Style1 and Style3, and not the one after the
  // last.
  item->CreateUniqueName();
  EXPECT_EQ("Style2", item->Name());
  // Style names too are compared without case, and the refused name does not replace the old one.
  EXPECT_THROW(item->SetName("STYLE1"), Exception);
  EXPECT_EQ("Style2", item->Name());

  auto* page = new TktxReportPage(&report);
  auto* memo = new TktxMemoView(&report);
  // The memo sits in a band on a page, so Apply has to go down the whole tree to reach it.
  memo->SetParent(new TktxMasterData(&report));
  memo->Parent()->SetParent(page);
  // No style has this name yet; the memo keeps it, and the renaming of the item below makes it
  // valid.
  memo->SetStyle("Заголовок"_a);
  item->SetName("Заголовок"_a);
  item->Font()->SetSize(14);
  styles->Apply();
  EXPECT_EQ(14, memo->Font()->Size());
  memo->SetStyle("ЗАГОЛОВОК"_a);
  styles->Apply();
  EXPECT_EQ("ЗАГОЛОВОК"_a, memo->Style()) << "the object's own name is given again";
  // Now the memo names a style that is gone. Apply clears such a name, whereas setting it directly
  // keeps it, as the next test shows.
  item->SetName("Другой"_a);
  styles->Apply();
  EXPECT_TRUE(memo->Style().empty());
}

// Choosing a style (in the designer's style box, the inspector or a script)
// gives the text object the style's colour, font and frame at once.
TEST(ReportStyles, ChoosingAStyleGivesTheTextItsLook) {
  TktxReport report(nullptr);
  TktxStyleItem* style = report.Styles()->Add();
  style->SetName("Заголовок"_a);
  style->Color = clYellow;
  style->Font()->SetSize(14);
  style->Font()->SetStyle(TFontStyles{fsBold});
  style->Frame()->Typ = TktxFrameTypes{ftLeft, ftTop};
  style->Frame()->SetWidth(2);
  auto* band = new TktxMasterData(new TktxReportPage(&report));
  auto* memo = new TktxMemoView(band);
  // The memo has no font of its own at first, so the change to ParentFont below comes from the
  // style.
  ASSERT_TRUE(memo->ParentFont());

  memo->SetStyle("заголовок"_a);
  EXPECT_EQ("заголовок"_a, memo->Style());
  EXPECT_EQ(clYellow, memo->Color);
  EXPECT_EQ(14, memo->Font()->Size());
  EXPECT_TRUE(memo->Font()->Style().Contains(fsBold));
  EXPECT_FALSE(memo->ParentFont());
  EXPECT_TRUE(memo->Frame()->Typ == (TktxFrameTypes{ftLeft, ftTop}));
  // Setting the frame's width reaches its single lines, even the bottom one, which the style does
  // not show.
  EXPECT_EQ(2, memo->Frame()->BottomLine()->Width);

  // A name without a style is kept and changes nothing else.
  memo->SetStyle("Нет такого"_a);
  EXPECT_EQ("Нет такого"_a, memo->Style());
  EXPECT_EQ(clYellow, memo->Color);
  EXPECT_EQ(14, memo->Font()->Size());
}

TEST(ReportPages, PaperOrientationAndColumns) {
  TktxReportPage page(nullptr);
  EXPECT_EQ(9, page.PaperSize);
  // The size in pixels follows from the paper of 210 by 297 mm at 96 dots per inch: 210 / 25.4 *
  // 96 = 793.7, rounded to 794, and 297 gives 1122.5, rounded to 1123.
  EXPECT_EQ(794, page.Width());
  EXPECT_EQ(1123, page.Height());

  // Four different margins, so that each one can be followed when the page is turned.
  page.LeftMargin = 10;
  page.RightMargin = 20;
  page.TopMargin = 30;
  page.BottomMargin = 40;
  page.SetOrientation(poLandscape);
  EXPECT_EQ(297, page.PaperWidth);
  EXPECT_EQ(210, page.PaperHeight);
  // The margins turn with the paper by a quarter: the left one is now the old top (30), the right
  // the old bottom (40), the top the old right (20) and the bottom the old left (10).
  EXPECT_EQ((std::vector<Extended>{30, 40, 20, 10}),
            (std::vector<Extended>{page.LeftMargin, page.RightMargin, page.TopMargin,
                                   page.BottomMargin}));
  // Setting the same orientation again must not turn the margins a second time.
  page.SetOrientation(poLandscape);
  EXPECT_EQ(30, page.LeftMargin);
  page.SetOrientation(poPortrait);
  // Turning back undoes the first turn exactly.
  EXPECT_EQ((std::vector<Extended>{10, 20, 30, 40}),
            (std::vector<Extended>{page.LeftMargin, page.RightMargin, page.TopMargin,
                                   page.BottomMargin}));

  // A width typed by hand no longer matches the named paper, so the size becomes 256; choosing 256
  // itself then leaves the measures alone.
  page.SetPaperWidth(200);
  EXPECT_EQ(256, page.PaperSize);
  page.SetPaperSize(256);
  EXPECT_EQ(200, page.PaperWidth);

  page.SetPaperSize(9);
  page.LeftMargin = page.RightMargin = 10;
  page.SetColumns(3);
  // The paper is 210 wide again and the margins take 20, so three columns get 190 / 3 = 63.33
  // each.
  EXPECT_NEAR(190.0 / 3, double(page.ColumnWidth), 1e-9);
  ASSERT_EQ(3, page.ColumnPositions()->Count());
  EXPECT_EQ("0", page.ColumnPositions()->Strings(0));
  // Positions are kept as text, each a multiple of the column width: the third column starts at
  // two widths. The expected value is worked out in long double, as a double would give other last
  // digits.
  EXPECT_EQ(FloatToStr(2 * (190.0L / 3)), page.ColumnPositions()->Strings(2));
  // A page count below 1 is raised to 1.
  page.SetPageCount(0);
  EXPECT_EQ(1, page.PageCount());
}

TEST(ExpressionCache, CompilesEachExpressionOnce) {
  TmvScript script(nullptr);
  script.AddRTTI();
  TktxExpressionCache cache(&script);
  cache.ScriptLanguage = "PascalScript";
  AnsiString error;
  EXPECT_EQ(Variant(5), cache.Calc("2 + 3", error, &script));
  EXPECT_TRUE(error.empty()) << error;
  script.SetVariable("Сумма"_a, Variant(10));
  // Two spellings of one expression; the language ignores case, so both must find the variable.
  EXPECT_EQ(Variant(20), cache.Calc("СУММА * 2"_a, error, &script));
  EXPECT_EQ(Variant(20), cache.Calc("сумма * 2"_a, error, &script));
  // Text constants keep their letters, whichever text came first.
  EXPECT_EQ(Variant("Ab"_a), cache.Calc("'A' + 'b'", error, &script));
  EXPECT_EQ(Variant("ab"_a), cache.Calc("'a' + 'b'", error, &script));
  EXPECT_EQ(Variant("Ab"_a), cache.Calc("'A' + 'b'", error, &script));
  // Drops the compiled functions but not the variables of the script, which still holds 10.
  cache.Clear();
  EXPECT_EQ(Variant(7), cache.Calc("Сумма - 3"_a, error, &script));
  // A text met before the clearing compiles afresh: its old function is gone.
  script.SetVariable("Сумма"_a, Variant(4));
  EXPECT_EQ(Variant(8), cache.Calc("СУММА * 2"_a, error, &script));
  EXPECT_TRUE(error.empty()) << error;
  script.SetVariable("Сумма"_a, Variant(10));

  // Asked twice, because a failed compilation must be reported again and not be taken for a
  // finished function the second time.
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_TRUE(VarIsNull(cache.Calc("2 +", error, &script)));
    // Searching backwards from position 0 can match only there, so this checks what the message
    // starts with; what follows is the compiler's own message.
    EXPECT_EQ(0u, error.rfind("Ошибка в выражении '2 +': "_a, 0)) << error;
  }
  // A good expression after a bad one gives its value and an empty error text.
  EXPECT_EQ(Variant(1), cache.Calc("Сумма div 10"_a, error, &script));
  EXPECT_TRUE(error.empty());
  for (const char* language : {"C++Script", "BasicScript", "JScript"}) {
    // A cache of its own for each language, all working on the same script.
    TktxExpressionCache other(&script);
    other.ScriptLanguage = language;
    EXPECT_EQ(Variant(6), other.Calc("2 * 3", error, &script)) << language << ": " << error;
  }
}

TEST(ReportObject, ATemplateFileThatIsNotOneLeavesTheReportAsItWas) {
  QTemporaryDir folder;
  const AnsiString good = (folder.path() + "/book.kt3").toStdString();
  {
    TktxReport book(nullptr);
    auto* page = new TktxReportPage(&book);
    page->SetName("Page1");
    auto* title = new TktxReportTitle(&book);
    title->SetParent(page);
    title->SetName("Title");
    auto* caption = new TktxMemoView(&book);
    caption->SetParent(title);
    caption->SetName("Caption");
    caption->SetText(u"Книга учёта");
    book.ReportOptions()->Password = "секрет"_a;
    book.SaveToFile(good);
  }
  QFile goodFile(QString::fromStdString(good));
  ASSERT_TRUE(goodFile.open(QIODevice::ReadOnly));
  const QByteArray text = goodFile.readAll();
  // What follows the declaration, so that a different declaration can be put in front of it.
  const QByteArray body = text.mid(text.indexOf("?>") + 2);

  TktxReport report(nullptr);
  report.EngineOptions()->NewSilentMode = simSilent;
  ASSERT_TRUE(report.LoadFromFile(good));
  // The state the report must still have after each failed load, taken as text so that the whole
  // of it can be compared.
  const std::string before = SaveText(report);
  // Cut in the middle, an unusual declaration with the last 20 bytes missing, plain words, and
  // nothing at all.
  const struct {
    const char* name;
    QByteArray bytes;
  } damaged[] = {
      {"half", text.left(text.size() / 2)},
      {"bare-version", "<?xml version=>" + body.left(body.size() - 20)},
      {"not-xml", "Книга учёта"},
      {"empty", ""},
  };
  for (const auto& c : damaged) {
    const QString name = folder.path() + "/" + c.name + ".kt3";
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.bytes);
    file.close();
    EXPECT_FALSE(report.LoadFromFile(name.toStdString())) << c.name << ": not read, yet a success";
    // The message names the file that failed, while FileName below still names the one loaded
    // before.
    EXPECT_EQ("Файл \""_a + name.toStdString() +
                  "\" не читается как шаблон отчёта: Invalid file format\r\n"_a,
              report.Errors->Text())
        << c.name;
    EXPECT_EQ(good, report.FileName) << c.name;
    EXPECT_EQ(before, SaveText(report)) << c.name;
  }

  // A declaration that ends in a bare version= is no damage of its own.
  const QString bare = folder.path() + "/bare.kt3";
  QFile file(bare);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(
      "<?xml version=>\r\n<TktxReport>\r\n  <TktxReportPage Name=\"Bare\"/>\r\n</TktxReport>");
  file.close();
  EXPECT_TRUE(report.LoadFromFile(bare.toStdString()));
  // The errors of the failed loads are gone: each load starts with an empty list.
  EXPECT_EQ(0, report.Errors->Count()) << report.Errors->Text();
  EXPECT_NE(nullptr, report.FindObject("Bare"));
  // A load that succeeds replaces the former contents instead of adding to them.
  EXPECT_EQ(nullptr, report.FindObject("Caption"));
}

TEST(ReportInheritance, ADescendantLoadsItsParentAndWritesOnlyWhatItChanges) {
  QTemporaryDir folder;
  const AnsiString parentFile = (folder.path() + "/book.kt3").toStdString();
  const AnsiString childFile = (folder.path() + "/book-2024.kt3").toStdString();
  {
    TktxReport parent(nullptr);
    auto* page = new TktxReportPage(&parent);
    page->SetName("Page1");
    auto* title = new TktxReportTitle(&parent);
    title->SetParent(page);
    title->SetName("Title");
    auto* memo = new TktxMemoView(&parent);
    memo->SetParent(title);
    memo->SetName("Caption");
    memo->SetText(u"Книга учёта доходов и расходов");
    // The parent's file has to exist before the descendant names it, as the name is followed at
    // once.
    parent.SaveToFile(parentFile);
  }
  {
    TktxReport child(nullptr);
    // Set before the parent, because the bare name book.kt3 is looked for in the folder of the
    // descendant's own file.
    child.FileName = childFile;
    child.SetParentReport("book.kt3");
    auto* caption = dynamic_cast<TktxMemoView*>(child.FindObject("Caption"));
    ASSERT_NE(nullptr, caption) << "the parent's objects are loaded";
    // Marks an object that came from the parent template; it lets the report tell inherited
    // objects from its own.
    EXPECT_TRUE(caption->FromAncestor);
    ASSERT_NE(nullptr, child.ParentReportObject());
    // The single change the descendant makes, which its file has to carry.
    caption->SetText(u"Книга учёта за 2024 год");
    child.SaveToFile(childFile);
  }
  TktxReport loaded(nullptr);
  loaded.EngineOptions()->NewSilentMode = simSilent;
  // The descendant's file names its parent, which is loaded first; the changed text is then laid
  // over the parent's.
  ASSERT_TRUE(loaded.LoadFromFile(childFile));
  EXPECT_EQ(0, loaded.Errors->Count()) << loaded.Errors->Text();
  EXPECT_EQ("book.kt3", loaded.ParentReport());
  auto* caption = dynamic_cast<TktxMemoView*>(loaded.FindObject("Caption"));
  ASSERT_NE(nullptr, caption);
  EXPECT_EQ(u"Книга учёта за 2024 год", caption->Memo()->Strings(0));
  EXPECT_TRUE(caption->FromAncestor);
  // Taking the parent away keeps its objects in the report and makes them the report's own, so the
  // pointer found above is still good.
  loaded.SetParentReport("");
  EXPECT_FALSE(caption->FromAncestor);
}

TEST(ReportInheritance, ATemplateInheritingFromItselfIsRefusedAndStaysUsable) {
  QTemporaryDir folder;
  auto write = [&](const char* name, const char* parent, const char* page) {
    QFile file(folder.path() + "/" + name);
    // An assertion in a lambda leaves the lambda alone; the test itself goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QString("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                       "<TktxReport ParentReport=\"%1\">\r\n"
                       "  <TktxReportPage Name=\"%2\"/>\r\n"
                       "</TktxReport>\r\n")
                   .arg(parent, page)
                   .toUtf8());
  };
  // A template that is its own parent, then two that name each other.
  write("self.kt3", "self.kt3", "SelfPage");
  write("first.kt3", "second.kt3", "FirstPage");
  write("second.kt3", "first.kt3", "SecondPage");
  const struct {
    const char* file;
    const char* chain;
    std::vector<const char*> pages;
  } cases[] = {
      {"self.kt3", "self.kt3 -> self.kt3", {"SelfPage"}},
      {"first.kt3", "first.kt3 -> second.kt3 -> first.kt3", {"FirstPage", "SecondPage"}},
  };
  for (const auto& c : cases) {
    TktxReport report(nullptr);
    report.EngineOptions()->NewSilentMode = simSilent;
    // The cycle counts as an error about the parent, not about the file, so the load itself
    // succeeds.
    ASSERT_TRUE(report.LoadFromFile((folder.path() + "/" + c.file).toStdString())) << c.file;
    EXPECT_NE(std::string::npos,
              report.Errors->Text().find("Родительский отчёт не загружен: шаблоны наследуют друг "
                                         "друга по кругу: "_a +
                                         c.chain))
        << report.Errors->Text();
    // The pages of the templates gone through before the cycle was noticed are in the report.
    for (const char* page : c.pages)
      EXPECT_NE(nullptr, report.FindObject(page)) << c.file << " " << page;
    // The report stays usable: it runs and saves.
    EXPECT_TRUE(report.PrepareReport()) << c.file;
    TStringStream out;
    report.SaveToStream(&out);
    EXPECT_NE(std::string::npos, out.DataString().find(AnsiString("Name=\"") + c.pages[0]))
        << out.DataString();
  }
  // Set by hand, a cycle raises the same message and leaves no parent.
  TktxReport report(nullptr);
  report.FileName = (folder.path() + "/self.kt3").toStdString();
  // Here there is no load to go on with, so the error is raised even though the report gave no
  // parent before.
  EXPECT_THROW(report.SetParentReport("self.kt3"), Exception);
  EXPECT_EQ("", report.ParentReport());
  EXPECT_EQ(nullptr, report.ParentReportObject());
}

// A handler that loads nothing would leave the report naming the same parent
// again in the copy made of it.
TEST(ReportInheritance, AParentThatIsNotLoadedIsAnErrorAndTheReportStaysUsable) {
  QTemporaryDir folder;
  const AnsiString childFile = (folder.path() + "/child.kt3").toStdString();
  QFile file(QString::fromStdString(childFile));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
      "<TktxReport ParentReport=\"book.kt3\">\r\n"
      "  <TktxReportPage Name=\"ChildPage\"/>\r\n"
      "</TktxReport>\r\n");
  file.close();
  // With a handler the template's loading is left to it, and here it loads nothing; without one
  // the file is looked for and is not there. Both must end alike.
  for (bool handler : {true, false}) {
    SCOPED_TRACE(handler ? "a handler that loads nothing" : "no such file");
    TktxReport report(nullptr);
    report.EngineOptions()->NewSilentMode = simSilent;
    int calls = 0;
    if (handler)
      report.OnLoadTemplate = [&calls](TktxReport*, const AnsiString&) { ++calls; };
    ASSERT_TRUE(report.LoadFromFile(childFile));
    EXPECT_NE(std::string::npos,
              report.Errors->Text().find("Родительский отчёт не загружен: book.kt3"_a))
        << report.Errors->Text();
    EXPECT_EQ(calls, handler ? 1 : 0);
    // The name of the parent is dropped, so saving the report does not write a parent it does not
    // have.
    EXPECT_EQ("", report.ParentReport());
    EXPECT_EQ(nullptr, report.ParentReportObject());
    EXPECT_NE(nullptr, report.FindObject("ChildPage"));
    EXPECT_TRUE(report.PrepareReport());

    // Set by hand, the same error is raised.
    AnsiString message;
    try {
      // If nothing is raised, the message stays empty and the comparison below fails, so no
      // separate check is needed.
      report.SetParentReport("book.kt3");
    } catch (const Exception& e) {
      message = e.Message();
    }
    EXPECT_EQ(message, "Родительский отчёт не загружен: book.kt3"_a);
    // The handler is asked again for the second attempt: one call from the load and one from here.
    EXPECT_EQ(calls, handler ? 2 : 0);
    EXPECT_EQ("", report.ParentReport());
  }
}

TEST(ReportInheritance, AReportBecomesADescendantAndKeepsItsClashingObjectsRenamed) {
  QTemporaryDir folder;
  const AnsiString parentFile = (folder.path() + "/book.kt3").toStdString();
  {
    TktxReport parent(nullptr);
    auto* page = new TktxReportPage(&parent);
    page->SetName("Page1");
    auto* title = new TktxReportTitle(&parent);
    title->SetParent(page);
    title->SetName("Title");
    auto* caption = new TktxMemoView(&parent);
    caption->SetParent(title);
    caption->SetName("Caption");
    caption->SetText(u"Книга учёта");
    parent.ScriptText()->SetText("begin\r\n  Set('Родитель', 1);\r\nend."_a);
    parent.SaveToFile(parentFile);
  }
  TktxReport report(nullptr);
  report.EngineOptions()->NewSilentMode = simSilent;
  report.FileName = (folder.path() + "/book-2024.kt3").toStdString();
  // The page has the same name as the parent's and so does the memo Caption; Rows and Note exist
  // only here.
  auto* page = new TktxReportPage(&report);
  page->SetName("Page1");
  auto* band = new TktxMasterData(&report);
  band->SetParent(page);
  band->SetName("Rows");
  auto* caption = new TktxMemoView(&report);
  caption->SetParent(band);
  caption->SetName("Caption");
  caption->SetText(u"Своя надпись");
  auto* note = new TktxMemoView(&report);
  note->SetParent(band);
  note->SetName("Note");
  // A reference to the very object that will be renamed, to see that it follows the object and not
  // the name.
  note->SetFlowTo(caption);
  report.ScriptText()->SetText("begin\r\n  Set('Своя', 2);\r\nend."_a);

  // A report cannot be given itself as a parent; it is refused by the result, and the call after
  // it starts from an unchanged report.
  EXPECT_FALSE(report.InheritFromTemplate(report.FileName, 2)) << "its own file";
  // Here 2 settles name clashes by renaming the report's own objects; the value 0, used in a later
  // test, asks the user instead.
  ASSERT_TRUE(report.InheritFromTemplate(parentFile, 2));
  EXPECT_EQ("book.kt3", report.ParentReport());
  // The name Caption now leads to the parent's memo, since the report's own had to give it up.
  auto* parentCaption = dynamic_cast<TktxMemoView*>(report.FindObject("Caption"));
  ASSERT_NE(nullptr, parentCaption);
  EXPECT_EQ(u"Книга учёта\r\n", parentCaption->Text());
  EXPECT_TRUE(parentCaption->FromAncestor);
  auto* merged = dynamic_cast<TktxMemoView*>(report.FindObject("Note"));
  ASSERT_NE(nullptr, merged);
  ASSERT_NE(nullptr, merged->FlowTo());
  EXPECT_NE(parentCaption, merged->FlowTo()) << "the reference follows the renamed object";
  EXPECT_EQ(u"Своя надпись\r\n", merged->FlowTo()->Text());
  EXPECT_FALSE(merged->FlowTo()->FromAncestor);
  // The report's script stays first and in force; the parent's is added after it inside a block
  // comment of the language.
  EXPECT_EQ(
      "begin\r\n  Set('Своя', 2);\r\nend.\r\n{\r\n"
      "**********Script from parent report**********\r\n"
      "begin\r\n  Set('Родитель', 1);\r\nend.\r\n}\r\n"_a,
      report.ScriptText()->Text());
}

// A parent whose script holds block comments of its language: the
// descendant made from it runs, and the parent's script, kept behind a
// comment, does not.
TEST(ReportInheritance, ADescendantRunsWhateverCommentsTheParentsScriptHolds) {
  struct TCase {
    const char* language;
    const char* parentScript;  // UTF-8
    const char* ownScript;     // UTF-8
  } cases[] = {
      {"PascalScript",
       "{ Родитель }\r\nbegin\r\n  (* старое *) Set('Родитель', 1); { конец }\r\nend.",
       "begin\r\n  Set('Своя', 2);\r\nend."},
      {"PascalScript", "begin\r\n  Set('Родитель', 1); (* конец *) // итог\r\nend.",
       "begin\r\n  Set('Своя', 2);\r\nend."},
      {"C++Script", "/* Родитель */\r\n{\r\n  Set(\"Родитель\", 1); /* конец */\r\n}",
       "{\r\n  Set(\"Своя\", 2);\r\n}"},
      {"JScript", "/* Родитель */\r\nSet(\"Родитель\", 1); /* конец */", "Set(\"Своя\", 2);"},
      {"BasicScript", "/\\ Родитель /\\\r\nSet(\"Родитель\", 1)", "Dim a\r\na = 2"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.language) + ": " + c.ownScript);
    QTemporaryDir folder;
    const AnsiString parentFile = (folder.path() + "/book.kt3").toStdString();
    {
      TktxReport parent(nullptr);
      auto* page = new TktxReportPage(&parent);
      page->SetName("Page1");
      parent.ScriptLanguage = c.language;
      parent.ScriptText()->SetText(Utf8ToAnsi(c.parentScript));
      parent.SaveToFile(parentFile);
    }
    TktxReport report(nullptr);
    report.EngineOptions()->NewSilentMode = simSilent;
    report.FileName = (folder.path() + "/book-2026.kt3").toStdString();
    auto* page = new TktxReportPage(&report);
    page->SetName("Page1");
    report.ScriptLanguage = c.language;
    report.ScriptText()->SetText(Utf8ToAnsi(c.ownScript));
    ASSERT_TRUE(report.InheritFromTemplate(parentFile, 2));
    EXPECT_NE(AnsiString::npos,
              report.ScriptText()->Text().find("**********Script from parent report**********"));
    // Saved and loaded again, so the script is tried as the file gives it back and not just as it
    // was joined in memory.
    report.SaveToFile(report.FileName);

    TktxReport reloaded(nullptr);
    reloaded.EngineOptions()->NewSilentMode = simSilent;
    ASSERT_TRUE(reloaded.LoadFromFile(report.FileName));
    EXPECT_TRUE(reloaded.PrepareReport()) << AnsiToUtf8(reloaded.Errors->Text()) << "\n"
                                          << AnsiToUtf8(reloaded.ScriptText()->Text());
    // Null and empty both mean that the variable was not set, which only the parent's script would
    // do.
    EXPECT_TRUE(VarIsNull(reloaded.Variables.GetVariable("Родитель"_a)) ||
                VarIsEmpty(reloaded.Variables.GetVariable("Родитель"_a)))
        << "the parent's script ran";
  }
}

// Asked about a name clash, the author first cancels (the report stays as it
// was, no parent), then chooses to delete the duplicates and clicks OK (the
// parent's object replaces the report's own).
TEST(ReportInheritance, TheClashQuestionCancelledThenAnsweredWithDelete) {
  QTemporaryDir folder;
  const AnsiString parentFile = (folder.path() + "/book.kt3").toStdString();
  {
    TktxReport parent(nullptr);
    auto* page = new TktxReportPage(&parent);
    page->SetName("Page1");
    auto* title = new TktxReportTitle(&parent);
    title->SetParent(page);
    title->SetName("Title");
    auto* caption = new TktxMemoView(&parent);
    caption->SetParent(title);
    caption->SetName("Caption");
    caption->SetText(u"Книга учёта");
    parent.SaveToFile(parentFile);
  }
  TktxReport report(nullptr);
  report.EngineOptions()->NewSilentMode = simSilent;
  report.FileName = (folder.path() + "/книга-2026.kt3").toStdString();
  auto* page = new TktxReportPage(&report);
  page->SetName("Page1");
  auto* band = new TktxMasterData(&report);
  band->SetParent(page);
  band->SetName("Rows");
  auto* caption = new TktxMemoView(&report);
  caption->SetParent(band);
  caption->SetName("Caption");
  caption->SetText(u"Своя надпись");

  // Switches the answer: the first question is cancelled, later ones are answered with delete and
  // OK.
  bool done = false;
  // Acts when the question appears, while InheritFromTemplate is still waiting for its answer, so
  // it has to be set up before the call.
  ModalWatcher<TktxInheritErrorForm> author([&](TktxInheritErrorForm* form) {
    if (!done)
      return UserClick(form->CancelB);
    UserClick(form->DeleteRB, 4, 4);
    UserClick(form->OkB);
  });
  EXPECT_FALSE(report.InheritFromTemplate(parentFile, 0)) << "cancelled";
  EXPECT_EQ(1, author.Count()) << "the clash was not asked about";
  EXPECT_TRUE(report.ParentReport().empty());
  auto* own = dynamic_cast<TktxMemoView*>(report.FindObject("Caption"));
  ASSERT_NE(nullptr, own) << "a cancelled inheritance lost the report's object";
  // After the cancel, Caption must be the report's own object again with its own text, and nothing
  // of the parent may remain.
  EXPECT_EQ(u"Своя надпись\r\n", own->Text());
  EXPECT_FALSE(own->FromAncestor);
  EXPECT_NE(nullptr, report.FindObject("Rows"));
  EXPECT_EQ(nullptr, report.FindObject("Title")) << "a cancelled inheritance kept the parent's";

  done = true;
  ASSERT_TRUE(report.InheritFromTemplate(parentFile, 0));
  // One question for each of the two attempts: the count goes on from the first.
  EXPECT_EQ(2, author.Count());
  auto* inherited = dynamic_cast<TktxMemoView*>(report.FindObject("Caption"));
  ASSERT_NE(nullptr, inherited);
  EXPECT_EQ(u"Книга учёта\r\n", inherited->Text()) << "the duplicate was not deleted";
  EXPECT_TRUE(inherited->FromAncestor);
  EXPECT_NE(nullptr, report.FindObject("Rows")) << "the report's own band went with the duplicate";
  // Looks at the texts of the whole tree, because a duplicate that was renamed instead of deleted
  // would not be found by its name.
  for (TktxComponent* obj : report.AllObjects())
    if (auto* memo = dynamic_cast<TktxMemoView*>(obj)) {
      EXPECT_NE(u"Своя надпись\r\n", memo->Text())
          << "a deleted duplicate stayed as " << memo->Name();
    }
}

TEST(ReportStyles, StyleFilesAndStyleSheets) {
  TktxStyles styles(nullptr);
  styles.Name = "Книга"_a;
  TktxStyleItem* head = styles.Add();
  head->SetName("Заголовок"_a);
  head->Color = clYellow;
  head->Font()->SetSize(14);
  TStringStream file;
  styles.SaveToStream(&file);
  EXPECT_EQ(0u, file.DataString().find("<?xml")) << file.DataString();

  TktxStyles back(nullptr);
  TStringStream in(file.DataString());
  back.LoadFromStream(&in);
  EXPECT_EQ("Книга"_a, back.Name);
  ASSERT_EQ(1, back.Count());
  EXPECT_EQ("Заголовок"_a, back.Items(0)->Name());
  EXPECT_EQ(clYellow, back.Items(0)->Color);
  EXPECT_EQ(14, back.Items(0)->Font()->Size());

  // A sheet holds one collection per style; a sheet read as a style file
  // gives nothing.
  std::string sheet = file.DataString();
  // The first place of the root element, after the declaration; the opening tag goes in front of
  // it and the closing one after the second collection.
  const size_t root = sheet.find("<style");
  sheet.insert(root, "<stylesheet>");
  sheet += "<style Name=\"" + "Второй"_a + "\"/></stylesheet>";
  TktxStyleSheet styleSheet;
  TStringStream sheetIn(sheet);
  styleSheet.LoadFromStream(&sheetIn);
  ASSERT_EQ(2, styleSheet.Count());
  // A position the sheet does not have is refused as any list refuses it.
  EXPECT_THROW(styleSheet.Items(2), EListError);
  EXPECT_THROW(styleSheet.Delete(2), EListError);
  EXPECT_THROW(styleSheet.Delete(-1), EListError);
  // The refused deletions took nothing away.
  ASSERT_EQ(2, styleSheet.Count());
  EXPECT_NE(nullptr, styleSheet.Find("второй"_a));
  TStringStream asStyles(sheet);
  back.LoadFromStream(&asStyles);
  // The style read before is gone too: loading empties the list first, even when it finds nothing
  // to put in.
  EXPECT_EQ(0, back.Count());
}

TEST(ReportInheritance, ARelativeParentMissingBesideTheTemplateComesFromTheProgramFolder) {
  TktxReport parent(nullptr);
  auto* page = new TktxReportPage(&parent);
  page->SetName("ProgramPage");
  const AnsiString inProgramFolder = parent.GetApplicationFolder() + "inherit-parent.kt3";
  // Written into the program's folder, not into the temporary one where the child says it lives.
  parent.SaveToFile(inProgramFolder);
  QTemporaryDir folder;
  TktxReport child(nullptr);
  child.FileName = (folder.path() + "/child.kt3").toStdString();
  child.SetParentReport("inherit-parent.kt3");
  // The parent has been read by now, so the file can go before the checks and is not left in the
  // program's folder.
  DeleteFile(inProgramFolder);
  EXPECT_NE(nullptr, child.FindObject("ProgramPage"));
  EXPECT_EQ((folder.path() + "/child.kt3").toStdString(), child.FileName) << "kept";
}

TEST(ReportInheritance, ANewSubreportKeepsItsOwnPageBesideTheParentsPageOfTheSameName) {
  // Both templates show a sub-report on a page named Page2.
  auto addSubreport = [](TktxReport& report, const char* subName, const WideString& inner) {
    auto* main = new TktxReportPage(&report);
    main->SetName("Page1");
    auto* band = new TktxReportTitle(&report);
    band->SetParent(main);
    band->SetName(AnsiString(subName) + "Band");
    auto* sub = new TktxSubreport(&report);
    sub->SetParent(band);
    sub->SetName(subName);
    auto* subPage = new TktxReportPage(&report);
    subPage->SetName("Page2");
    // Links both ways: the page learns which sub-report shows it, as the checks of Subreport below
    // confirm.
    sub->SetPage(subPage);
    auto* innerBand = new TktxMasterData(&report);
    innerBand->SetParent(subPage);
    innerBand->SetName(AnsiString(subName) + "Rows");
    auto* memo = new TktxMemoView(&report);
    memo->SetParent(innerBand);
    memo->SetName(AnsiString(subName) + "Text");
    memo->SetText(inner);
  };
  QTemporaryDir folder;
  const AnsiString parentFile = (folder.path() + "/book.kt3").toStdString();
  {
    TktxReport parent(nullptr);
    addSubreport(parent, "Totals", u"Итоги года");
    parent.SaveToFile(parentFile);
  }
  TktxReport report(nullptr);
  report.EngineOptions()->NewSilentMode = simSilent;
  report.FileName = (folder.path() + "/book-2025.kt3").toStdString();
  addSubreport(report, "Quarters", u"Итоги квартала");
  ASSERT_TRUE(report.InheritFromTemplate(parentFile, 2));

  auto* parentSub = dynamic_cast<TktxSubreport*>(report.FindObject("Totals"));
  auto* ownSub = dynamic_cast<TktxSubreport*>(report.FindObject("Quarters"));
  ASSERT_NE(nullptr, parentSub);
  ASSERT_NE(nullptr, ownSub);
  ASSERT_NE(nullptr, ownSub->Page());
  // If both sub-reports showed one page, the bands of one would be printed in the place of the
  // other.
  EXPECT_NE(parentSub->Page(), ownSub->Page());
  EXPECT_EQ(ownSub, ownSub->Page()->Subreport);
  EXPECT_EQ(parentSub, parentSub->Page()->Subreport);
  // The parent's page keeps its name and the report's own is renamed, as with any clash in this
  // mode.
  EXPECT_EQ("Page2", parentSub->Page()->Name());
  EXPECT_NE("Page2", ownSub->Page()->Name());
  // Each page holds its own band only.
  EXPECT_EQ(1u, parentSub->Page()->Objects().size());
  ASSERT_EQ(1u, ownSub->Page()->Objects().size());
  auto* text = dynamic_cast<TktxMemoView*>(report.FindObject("QuartersText"));
  ASSERT_NE(nullptr, text);
  // From the memo to its band and from there to the page, so the contents moved along with the
  // renamed page.
  EXPECT_EQ(ownSub->Page(), text->Parent()->Parent());
  EXPECT_EQ(u"Итоги квартала\r\n", text->Text());
  EXPECT_EQ(4, report.PagesCount()) << "Page1, the two sub-report pages and the data page";
}

// The variables of a book template survive the template file with their
// categories and their Cyrillic texts.
TEST(ReportObject, VariablesTravelWithTheTemplate) {
  TktxReport author(nullptr);
  // A name that starts with a blank is a category heading. One variable is never given a value,
  // and one value holds quotes, a line break and an ampersand.
  const AnsiString names[] = {" Период"_a, "ДатаНач"_a, "Год"_a, "Нет"_a, "Адрес"_a};
  for (const AnsiString& name : names)
    author.Variables.Add()->SetName(name);
  author.Variables.SetVariable("ДатаНач"_a, Variant("'01.10.2025'"_a));
  author.Variables.SetVariable("Год"_a, Variant(2025));
  author.Variables.SetVariable("Адрес"_a, Variant("г. Москва,\r\nул. \"Лесная\" & Ко"_a));
  TktxReport reader(nullptr);
  LoadText(reader, SaveText(author));
  ASSERT_EQ(author.Variables.Count(), reader.Variables.Count());
  for (Integer i = 0; i < author.Variables.Count(); ++i)
    EXPECT_EQ(author.Variables.Items(i)->Name(), reader.Variables.Items(i)->Name());
  // Values come back as the text the template holds.
  EXPECT_EQ(Variant("'01.10.2025'"_a), reader.Variables.GetVariable("датанач"_a));
  // The number 2025 was stored, but the file holds text, so a string comes back.
  EXPECT_EQ(Variant("2025"_a), reader.Variables.GetVariable("Год"_a));
  // A variable without a value comes back as an empty text.
  EXPECT_EQ(Variant(""_a), reader.Variables.GetVariable("Нет"_a));
  EXPECT_EQ(Variant("г. Москва,\r\nул. \"Лесная\" & Ко"_a),
            reader.Variables.GetVariable("Адрес"_a));
}

// ComponentAs answers as dynamic_cast does for every kind of object the
// engine asks about, a class made in a test without its own class record
// included.
TEST(ReportObject, ComponentAsAnswersAsDynamicCast) {
  class TTestMemo : public TktxMemoView {
   public:
    using TktxMemoView::TktxMemoView;
  };
  // Owns the objects made below, and is itself one of those asked about.
  TktxReport report(nullptr);
  auto* page = new TktxReportPage(&report);
  const std::vector<TktxComponent*> objects = {
      page,
      new TktxMemoView(&report),
      new TTestMemo(&report),
      new TktxDMPMemoView(&report),
      new TktxMasterData(&report),
      new TktxPageHeader(&report),
      new TktxGroupHeader(&report),
      new TktxSubreport(&report),
      new TktxShapeView(&report),
      &report,
  };
  // The argument is a null pointer that only carries the type; T is the class it points to, and
  // each object is asked both ways.
  auto check = [&](auto typed, const char* name) {
    using T = std::remove_pointer_t<decltype(typed)>;
    for (TktxComponent* obj : objects)
      EXPECT_EQ(dynamic_cast<T*>(obj), ComponentAs<T>(obj)) << name << " of " << obj->ClassName();
  };
  check(static_cast<TktxReportComponent*>(nullptr), "TktxReportComponent");
  check(static_cast<TktxView*>(nullptr), "TktxView");
  check(static_cast<TktxStretcheable*>(nullptr), "TktxStretcheable");
  check(static_cast<TktxCustomMemoView*>(nullptr), "TktxCustomMemoView");
  check(static_cast<TktxDMPMemoView*>(nullptr), "TktxDMPMemoView");
  check(static_cast<TktxBand*>(nullptr), "TktxBand");
  check(static_cast<TktxDataBand*>(nullptr), "TktxDataBand");
  check(static_cast<TktxPageHeader*>(nullptr), "TktxPageHeader");
  check(static_cast<TktxGroupHeader*>(nullptr), "TktxGroupHeader");
  check(static_cast<TktxSubreport*>(nullptr), "TktxSubreport");
  check(static_cast<TktxReportPage*>(nullptr), "TktxReportPage");
  check(static_cast<TktxPage*>(nullptr), "TktxPage");
  check(static_cast<TktxReport*>(nullptr), "TktxReport");
  // Nothing in, nothing out, as with dynamic_cast.
  EXPECT_EQ(nullptr, ComponentAs<TktxView>(static_cast<TktxComponent*>(nullptr)));
}

// A template saved again where there is no room for it (here a limit on
// the size of files) leaves the file saved before as it was.
TEST(ReportObject, ATemplateSaveThatFailsLeavesTheFileSavedBefore) {
  QTemporaryDir folder;
  const AnsiString name = (folder.path() + "/book.kt3").toStdString();
  TktxReport report(nullptr);
  auto* page = new TktxReportPage(&report);
  page->SetName("Page1");
  report.SaveToFile(name);
  // The bytes of the good save, read before the report grows.
  const QByteArray before = [&] {
    QFile file(QString::fromStdString(name));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
  }();
  // Makes the next save clearly longer than the first one plus the 100 bytes the limit leaves.
  for (Integer i = 0; i < 50; ++i) {
    auto* memo = new TktxMemoView(&report);
    memo->SetParent(page);
    memo->SetName("Memo" + IntToStr(i));
    memo->SetText(u"Графа книги учёта");
  }
  {
    TFileSizeLimit limit(rlim_t(before.size()) + 100);
    EXPECT_THROW(report.SaveToFile(name), Exception);
  }
  QFile file(QString::fromStdString(name));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(before, file.readAll());
}

// The program shows the load errors of its printed forms' templates to its
// user: an empty template, or one cut inside an element, is named in them.
TEST(ReportObject, ATemplateThatCannotBeReadIsNamedInTheError) {
  QTemporaryDir folder;
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"/empty.kt3", ""},
      {"/cut.kt3",
       "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<TktxReport Version=\"4.15\">"
       "\r\n  <TktxReportPage Name=\"Page1\" Left"},
  };
  for (const auto& c : cases) {
    const QString name = folder.path() + c.name;
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.bytes);
    file.close();
    TktxReport report(nullptr);
    // The errors must gather in the list, where the program takes them from, and not be raised.
    report.EngineOptions()->NewSilentMode = simSilent;
    EXPECT_FALSE(report.LoadFromFile(name.toStdString()));
    EXPECT_NE(AnsiString::npos, report.Errors->Text().find(name.toStdString()))
        << c.name << ": " << report.Errors->Text();
  }
}
