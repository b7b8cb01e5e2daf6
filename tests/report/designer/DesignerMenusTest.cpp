// The designer window's page popup with a component editor's entries, and
// the recent files of its File menu.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/Registry.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Menus.h"
#include "report/designer/ktxDesgn.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxUtils.h"

namespace {

// Checks the designer's popup and File menus without any mouse input, by running menu handlers
// directly and reading back what the menu items hold. SetUp builds a report with one page, two
// bands and a memo, then shows a designer form on it. The tests select objects or report opened
// files, then compare captions, tags and check marks through the small lookup helpers.
// LanguageMenuTest reuses this fixture, but must prepare the configuration folder and the language
// names before the form is created.
class DesignerMenusTest : public testing::Test {
 protected:
  void SetUp() override {
    Report.IniFile = Folder.path().toStdString() + "/orvek.ini";
    // Done before Page1 is made, so the data page comes first in the report.
    Report.EnsureDataPage();
    auto* page = new TktxReportPage(&Report);
    page->SetName("Page1");
    Band = new TktxMasterData(&Report);
    Band->SetParent(page);
    Band->SetName("MasterData1");
    Footer = new TktxColumnFooter(&Report);
    Footer->SetParent(page);
    Footer->SetName("ColumnFooter1");
    Memo = new TktxMemoView(&Report);
    Memo->SetParent(Band);
    Memo->SetName("Memo1");
    Memo->SetText(u"Итого");
    Designer.reset(TCustomForm::Create<TktxDesignerForm>(nullptr, &Report, false));
    Designer->Show();
  }

  // Calls the OnPopup handler directly, so the entries are rebuilt for the new selection without a
  // popup appearing on screen.
  void Open(TktxComponent* selected) {
    Designer->SelectObjects({selected});
    Designer->PagePopup->OnPopup(Designer->PagePopup);
  }

  // The captions of the popup's entries.
  std::vector<AnsiString> Entries() const {
    std::vector<AnsiString> result;
    TMenuItem* root = Designer->PagePopup->Items();
    for (Integer i = 0; i < root->Count(); ++i)
      result.push_back(root->Items(i)->Caption());
    return result;
  }

  // Returns the first entry with this caption, or null if there is none. Look the entry up again
  // after each Open, which replaces the entries.
  TMenuItem* Entry(const AnsiString& caption) const {
    TMenuItem* root = Designer->PagePopup->Items();
    for (Integer i = 0; i < root->Count(); ++i)
      if (root->Items(i)->Caption() == caption)
        return root->Items(i);
    return nullptr;
  }

  // Recent files are told apart from the File menu's other entries by their Tag of 100. Captions
  // come back in menu order, so front() is the topmost.
  std::vector<AnsiString> RecentEntries() const {
    std::vector<AnsiString> result;
    for (Integer i = 0; i < Designer->FileMI->Count(); ++i)
      if (Designer->FileMI->Items(i)->Tag() == 100)
        result.push_back(Designer->FileMI->Items(i)->Caption());
    return result;
  }

  QTemporaryDir Folder;
  TktxReport Report{nullptr};
  TktxMasterData* Band = nullptr;
  TktxColumnFooter* Footer = nullptr;
  TktxMemoView* Memo = nullptr;
  // Declared last so that it is destroyed first, while the report it edits and the settings folder
  // still exist.
  std::unique_ptr<TktxDesignerForm> Designer;
};

TEST_F(DesignerMenusTest, PagePopupCarriesTheSelectedObjectsEditorEntriesOnce) {
  Open(Memo);
  const std::vector<AnsiString> first = Entries();
  TMenuItem* wrap = Entry(GetResources()->Get("mvWWrap"));
  ASSERT_TRUE(wrap);
  EXPECT_TRUE(wrap->Checked());
  EXPECT_FALSE(Designer->AddChildMI->Visible());
  // Opening again replaces the entries rather than adding to them.
  Open(Memo);
  EXPECT_EQ(first, Entries());

  // Clears the flag so that the check below can only be met by the click.
  Designer->SetModified(false);
  Entry(GetResources()->Get("mvWWrap"))->Click();
  EXPECT_FALSE(Memo->WordWrap);
  EXPECT_TRUE(Designer->Modified);

  // A band: its own entries and "Add child band"; none left of the memo's.
  Open(Band);
  EXPECT_TRUE(Designer->AddChildMI->Visible());
  EXPECT_EQ("Добавить дочерний бэнд"_a, Designer->AddChildMI->Caption());
  EXPECT_FALSE(Entry(GetResources()->Get("mvWWrap")));
  Open(Footer);
  EXPECT_FALSE(Designer->AddChildMI->Visible());
}

TEST_F(DesignerMenusTest, RecentFilesShowMostRecentFirstAndAtMostEight) {
  EXPECT_TRUE(RecentEntries().empty());
  // Nine files against a limit of eight: number 1 drops out, leaving 9 at the top down to 2 at the
  // bottom.
  for (Integer i = 1; i <= 9; ++i)
    Designer->UpdateRecentFiles(ProgramFolder() + "отчеты/книга"_a + IntToStr(i) + ".kt3");
  std::vector<AnsiString> entries = RecentEntries();
  ASSERT_EQ(8u, entries.size());
  EXPECT_EQ(ProgramFolder() + "отчеты/книга9.kt3"_a, entries.front());
  EXPECT_EQ(ProgramFolder() + "отчеты/книга2.kt3"_a, entries.back());
  // Opening a listed file moves it to the top.
  Designer->UpdateRecentFiles(ProgramFolder() + "отчеты/книга5.kt3"_a);
  entries = RecentEntries();
  EXPECT_EQ(ProgramFolder() + "отчеты/книга5.kt3"_a, entries.front());
  EXPECT_EQ(8u, entries.size());
  // The entries sit above the separator before Exit.
  TMenuItem* last = Designer->FileMI->Items(Designer->FileMI->Count() - 1);
  EXPECT_EQ(Designer->ExitCmd, last->Action());
  // Counting from the end: Exit is at Count - 1, the separator at Count - 2, and the last recent
  // file at Count - 3.
  EXPECT_EQ(100, Designer->FileMI->Items(Designer->FileMI->Count() - 3)->Tag());

  TktxDesigner settings(nullptr);
  // The form is never handed this object, yet the restriction set on it governs the next update.
  settings.Restrictions.Include(drDontShowRecentFiles);
  Designer->UpdateRecentFiles(ProgramFolder() + "отчеты/касса.kt3"_a);
  EXPECT_TRUE(RecentEntries().empty());
  // The restriction empties the menu only; the list behind it keeps its eight names.
  EXPECT_EQ(8, Designer->RecentFiles()->Count());
}

// The registry of a test of its own, and two language files the engine
// knows of; both go when the test ends.
class LanguageMenuTest : public DesignerMenusTest {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("XDG_CONFIG_HOME"))
      OldConfig = old;
    setenv("XDG_CONFIG_HOME", Config.path().toUtf8().constData(), 1);
    Languages()->Add("Deutsch");
    Languages()->Add("English");
    DesignerMenusTest::SetUp();
  }
  void TearDown() override {
    // Derived members are destroyed before base ones, so without this the form would outlive
    // Config.
    Designer.reset();
    for (const char* name : {"Deutsch", "English"})
      Languages()->Delete(Languages()->IndexOf(name));
    if (OldConfig.empty())
      unsetenv("XDG_CONFIG_HOME");
    else
      setenv("XDG_CONFIG_HOME", OldConfig.c_str(), 1);
  }
  static TStringList* Languages() { return &GetResources()->LanguageNames; }
  // Gives "(no key)" when the key cannot be opened, which keeps a missing key distinct from a key
  // without a value.
  static AnsiString StoredLanguage() {
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    return registry.OpenKeyReadOnly(ktxRegistryPath + "\\Resources")
               ? registry.ReadString("Language")
               : AnsiString("(no key)");
  }

  QTemporaryDir Config;
  std::string OldConfig;
};

TEST_F(LanguageMenuTest, TheStoredLanguageIsCheckedAndAChoiceIsStoredWhereAKeyExists) {
  TMenuItem* menu = Designer->LanguageMI;
  ASSERT_TRUE(menu);
  EXPECT_EQ("Язык"_a, menu->Caption());
  ASSERT_EQ(2, menu->Count());
  EXPECT_FALSE(menu->Items(0)->Checked());
  // Without the key nothing is written, and a missing file keeps the texts.
  menu->Items(0)->Click();
  EXPECT_EQ("(no key)", StoredLanguage());
  EXPECT_EQ("Новый отчет"_a, Designer->NewReportCmd->Caption());

  {
    // The inner scope ends the registry object before the next form is created.
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(registry.OpenKey(ktxRegistryPath + "\\Resources", true));
    // Lower case on purpose: the entry "English" must still be found and checked.
    registry.WriteString("Language", "english");
  }
  // The stored language shows up in a newly created form. The old form goes here, so the menu
  // pointer taken above must not be used again.
  Designer.reset(TCustomForm::Create<TktxDesignerForm>(nullptr, &Report, false));
  Designer->Show();
  EXPECT_FALSE(Designer->LanguageMI->Items(0)->Checked());
  EXPECT_TRUE(Designer->LanguageMI->Items(1)->Checked());
  Designer->LanguageMI->Items(0)->Click();
  EXPECT_EQ("Deutsch", StoredLanguage());
}

}  // namespace
