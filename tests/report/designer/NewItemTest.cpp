// The new item gallery over a designer window: the wizards with their
// images, the template files, and what confirming each of them does.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimer>

#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/SysUtils.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxDsgnIntf.h"
#include "report/designer/ktxNewItem.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxRes.h"

namespace {

// Stands in for a real wizard: a run adds nothing to the report, it counts itself, notes the
// designer it was given and returns a result set beforehand. The registry is handed the class and
// the tests hold no instance, so what a run saw is kept in statics.
class TBookWizard : public TktxCustomWizard {
  RUNTIME_CLASS(TBookWizard, TktxCustomWizard)
 public:
  using TktxCustomWizard::TktxCustomWizard;
  AnsiString GetDescription() const override { return "Мастер книги"_a; }
  bool Execute() override {
    ++Runs;
    SeenDesigner = Designer;
    return Result;
  }
  static inline int Runs = 0;
  static inline bool Result = true;
  static inline TktxCustomDesigner* SeenDesigner = nullptr;
};

class NewItemTest : public testing::Test {
 protected:
  // The templates are saved as Книга, Акт, b, which is not the order the gallery lists them in, so
  // the sorting test cannot pass by order of creation. The wizard's statics outlive a test;
  // without the reset here its count of runs would carry over.
  void SetUp() override {
    Folder = AnsiString(Dir.path().toStdString()) + "/Шаблоны"_a;
    ForceDirectories(Folder);
    const struct {
      AnsiString Name;
      const char* Text;
    } kTemplates[] = {{"Книга"_a, "Книга"}, {"Акт"_a, "Акт"}, {"b", "b"}};
    for (const auto& t : kTemplates)
      SaveTemplate(Folder + "/" + t.Name, t.Text);
    Report.IniFile = AnsiString(Dir.filePath("orvek.ini").toStdString());
    Designer.reset(TCustomForm::Create<TktxDesignerForm>(nullptr, &Report, false));
    Report.Designer = Designer.get();
    Designer->Show();
    Designer->TemplateDir = Folder;
    TBookWizard::Runs = 0;
    TBookWizard::Result = true;
    TBookWizard::SeenDesigner = nullptr;
  }
  // Runs after tests that registered no wizard too, so Unregister has to accept an absent class.
  // The registry outlives the fixture, and an entry left in it would appear in the next test's
  // gallery.
  void TearDown() override {
    ktxGetWizardRegistry()->Unregister(TBookWizard::StaticClass());
    Designer.reset();
  }

  // A template with one page holding one text object named after it.
  static void SaveTemplate(const AnsiString& path, const char* text) {
    TktxReport report(nullptr);
    auto* page = new TktxReportPage(&report);
    page->SetName("Page1");
    auto* memo = new TktxMemoView(&report);
    memo->SetParent(page);
    memo->SetName("Memo1");
    memo->SetText(QString::fromUtf8(text).toStdU16String());
    report.SaveToFile(path + ".kt3");
  }

  // The gallery is not run modally, so FormShow is called by hand to fill its lists. The caller's
  // pointer is local to the test, which destroys the form before TearDown frees the designer.
  std::unique_ptr<TktxNewItemForm> OpenGallery() {
    std::unique_ptr<TktxNewItemForm> gallery(TCustomForm::Create<TktxNewItemForm>(Designer.get()));
    gallery->FormShow(gallery.get());
    return gallery;
  }

  // Both lists share one double-click handler, which closes the gallery with mrOk. The choice
  // itself is carried out in FormDestroy, so a test has to call that before it looks at the
  // report.
  void Choose(TktxNewItemForm* gallery, TTabSheet* tab, TListView* list, Integer index) {
    gallery->Pages->SetActivePage(tab);
    list->SetSelected(list->Items()->Item(index));
    gallery->ItemsLVDblClick(list);
    EXPECT_EQ(gallery->ModalResult(), mrOk);
  }

  // Cuts the text at its first carriage return, so a line end after it does not matter; with none,
  // find gives npos and substr keeps the whole text. Without a Memo1 the result is empty.
  std::u16string MemoText() {
    auto* memo = dynamic_cast<TktxMemoView*>(Report.FindObject("Memo1"));
    return memo ? memo->Text().substr(0, memo->Text().find(u'\r')) : u"";
  }

  // Members are destroyed in reverse order: the designer before the report it edits, the directory
  // with the files last.
  QTemporaryDir Dir;
  AnsiString Folder;
  TktxReport Report{nullptr};
  std::unique_ptr<TktxDesignerForm> Designer;
};

TEST_F(NewItemTest, TemplatesAreSortedByFullNameAndCaptionedByFileName) {
  std::unique_ptr<TktxNewItemForm> gallery = OpenGallery();
  ASSERT_EQ(gallery->TemplateLV->Items()->Count(), 3);
  std::vector<AnsiString> captions;
  for (Integer i = 0; i < 3; ++i) {
    TListItem* item = gallery->TemplateLV->Items()->Item(i);
    captions.push_back(item->Caption());
    EXPECT_EQ(gallery->TemplateList->Strings(i), Folder + "/" + item->Caption());
  }
  EXPECT_EQ(captions, (std::vector<AnsiString>{"b.kt3", "Акт.kt3"_a, "Книга.kt3"_a}));
}

TEST_F(NewItemTest, AWizardBitmapJoinsTheImageListOnce) {
  TBitmap bitmap(32, 32);
  ktxGetWizardRegistry()->Register<TBookWizard>(-1);
  TktxWizardItem* entry = ktxGetWizardRegistry()->GetItems(ktxGetWizardRegistry()->Count() - 1);
  entry->ButtonBitmap = &bitmap;
  TImageList* images = GetResources()->GetWizardImages();
  const Integer before = images->Count();
  // The first opening appends the bitmap and stores its index in the entry; the second finds that
  // index and adds nothing. With 5 images before, both galleries show image 5 and the list ends
  // with 6.
  for (int open = 0; open < 2; ++open) {
    std::unique_ptr<TktxNewItemForm> gallery = OpenGallery();
    TListItem* item = gallery->ItemsLV->Items()->Item(gallery->ItemsLV->Items()->Count() - 1);
    EXPECT_EQ(item->Caption(), "Мастер книги"_a);
    EXPECT_EQ(item->ImageIndex(), before);
  }
  EXPECT_EQ(images->Count(), before + 1);
  EXPECT_EQ(entry->ButtonImageIndex, before);
}

TEST_F(NewItemTest, ARunWizardThatSucceedsMarksTheReportModified) {
  ktxGetWizardRegistry()->Register<TBookWizard>(0);
  const Integer last = ktxGetWizardRegistry()->Count() - 1;
  // The failing run goes first: after a successful one Modified would already be true and the
  // failing case would prove nothing.
  for (bool succeeds : {false, true}) {
    TBookWizard::Result = succeeds;
    std::unique_ptr<TktxNewItemForm> gallery = OpenGallery();
    Choose(gallery.get(), gallery->ItemsTab, gallery->ItemsLV, last);
    gallery->FormDestroy(gallery.get());
    EXPECT_EQ(Designer->Modified, succeeds);
  }
  EXPECT_EQ(TBookWizard::Runs, 2);
  EXPECT_EQ(TBookWizard::SeenDesigner, Designer.get());

  // Cancel, or OK with nothing selected, does nothing.
  std::unique_ptr<TktxNewItemForm> gallery = OpenGallery();
  // Each half breaks one condition alone: first an item is selected but the result is mrCancel,
  // then the result is mrOk but nothing is selected.
  gallery->SetModalResult(mrCancel);
  gallery->ItemsLV->SetSelected(gallery->ItemsLV->Items()->Item(last));
  gallery->FormDestroy(gallery.get());
  gallery->ItemsLV->SetSelected(nullptr);
  gallery->SetModalResult(mrOk);
  gallery->FormDestroy(gallery.get());
  EXPECT_EQ(TBookWizard::Runs, 2);
}

TEST_F(NewItemTest, ATemplateIsLoadedOrInheritedAndTheReportStaysUnnamed) {
  Report.FileName = "/tmp/Старый.kt3"_a;
  std::unique_ptr<TktxNewItemForm> gallery = OpenGallery();
  // Index 2 is Книга.kt3 in the sorted list; index 1, used below, is Акт.kt3.
  Choose(gallery.get(), gallery->TemplateTab, gallery->TemplateLV, 2);
  gallery->FormDestroy(gallery.get());
  EXPECT_EQ(MemoText(), u"Книга");
  EXPECT_TRUE(Report.ParentReport().empty());
  EXPECT_TRUE(Report.FileName.empty());
  EXPECT_NE(Designer->Page, nullptr);

  gallery = OpenGallery();
  gallery->InheritCB->SetChecked(true);
  Choose(gallery.get(), gallery->TemplateTab, gallery->TemplateLV, 1);
  gallery->FormDestroy(gallery.get());
  // The parent is named relative to the program's folder and resolves to
  // the template.
  const AnsiString parent = Report.ParentReport();
  ASSERT_FALSE(parent.empty());
  EXPECT_NE(parent[0], '/');
  EXPECT_EQ(ExpandFileName(Report.GetApplicationFolder() + parent), Folder + "/Акт.kt3"_a);
  EXPECT_EQ(MemoText(), u"Акт");
  EXPECT_TRUE(Report.FindObject("Memo1")->IsInherited());
  EXPECT_TRUE(Report.FileName.empty());
}

TEST_F(NewItemTest, AFailingTemplateLoadStillReloadsTheDesigner) {
  Report.OnLoadTemplate = [](TktxReport*, const AnsiString&) {
    throw Exception("Шаблон испорчен"_a);
  };
  Report.FileName = "Старый.kt3"_a;
  std::unique_ptr<TktxNewItemForm> gallery = OpenGallery();
  Choose(gallery.get(), gallery->TemplateTab, gallery->TemplateLV, 0);
  // The handler's exception comes out of FormDestroy, not out of the double click, and must not
  // keep the designer from being reloaded.
  EXPECT_THROW(gallery->FormDestroy(gallery.get()), Exception);
  // Reloaded: a fresh page is shown with its objects listed.
  EXPECT_NE(Designer->Page, nullptr);
  EXPECT_FALSE(Designer->Objects.empty());
  EXPECT_TRUE(Report.FileName.empty());
}

TEST_F(NewItemTest, TheNewItemCommandRunsWhatTheGalleryChose) {
  // Execute does not return until the gallery closes, so the choice is queued first and runs
  // inside the modal loop, where the gallery is found among the designer's components.
  QTimer::singleShot(0, [this] {
    for (Integer i = 0; i < Designer->ComponentCount(); ++i)
      if (auto* gallery = dynamic_cast<TktxNewItemForm*>(Designer->Components(i))) {
        gallery->Pages->SetActivePage(gallery->TemplateTab);
        gallery->TemplateLV->SetSelected(gallery->TemplateLV->Items()->Item(2));
        gallery->OkB->Click();
      }
  });
  Designer->NewItemCmd->Execute();
  EXPECT_EQ(MemoText(), u"Книга");
  // The gallery is gone with its modal run.
  for (Integer i = 0; i < Designer->ComponentCount(); ++i)
    EXPECT_EQ(dynamic_cast<TktxNewItemForm*>(Designer->Components(i)), nullptr);
}

}  // namespace
