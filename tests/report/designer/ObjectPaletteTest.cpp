// The designer window's object palette as buttons: which show on which
// page, what a click does, the category drop-down and the band menu.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "platform/runtime/Cp1251Literal.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Menus.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxDesgnWorkspace.h"
#include "report/designer/ktxDsgnIntf.h"
#include "report/designer/ktxEditDataBand.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxChBox.h"
#include "report/engine/ktxDMPClass.h"
#include "report/engine/ktxLineView.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPictureView.h"
#include "report/engine/ktxReport.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/UserInput.h"

namespace {

// A designer window over a report of three pages, whose order the tests rely on: 0 is the data
// page, 1 the report page and 2 the dot-matrix page, the numbers passed to ReloadPages. The report
// page already holds a report title, which the band menu test needs.
class ObjectPaletteTest : public testing::Test {
 protected:
  void SetUp() override {
    Report.IniFile = Folder.path().toStdString() + "/orvek.ini";
    // Has to come before the other pages are created, so that the data page gets index 0.
    Report.EnsureDataPage();
    Page = new TktxReportPage(&Report);
    Page->SetName("Page1");
    auto* title = new TktxReportTitle(&Report);
    title->SetParent(Page);
    title->SetName("ReportTitle1");
    Dmp = new TktxDMPPage(&Report);
    Dmp->SetName("Page2");
    Designer.reset(TCustomForm::Create<TktxDesignerForm>(nullptr, &Report, false));
    Designer->Show();
  }

  // The hints of the visible palette buttons, top to bottom.
  std::vector<AnsiString> Visible() const {
    std::vector<AnsiString> hints;
    TToolBar* bar = Designer->ObjectsTB1;
    for (Integer i = 0; i < bar->ButtonCount(); ++i)
      if (bar->Buttons(i)->Visible())
        hints.push_back(bar->Buttons(i)->Hint());
    return hints;
  }

  // Looks through hidden buttons as well, unlike Visible; null means that no button has the hint.
  TToolButton* Button(const AnsiString& hint) const {
    TToolBar* bar = Designer->ObjectsTB1;
    for (Integer i = 0; i < bar->ButtonCount(); ++i)
      if (bar->Buttons(i)->Hint() == hint)
        return bar->Buttons(i);
    return nullptr;
  }

  // Takes the expected hint from the class itself. The probe is a temporary without an owner that
  // dies at the end of the calling statement, so the description is returned by value.
  static AnsiString DescriptionOf(TktxComponent&& probe) { return probe.GetDescription(); }

  QTemporaryDir Folder;
  TktxReport Report{nullptr};
  TktxReportPage* Page = nullptr;
  TktxDMPPage* Dmp = nullptr;
  std::unique_ptr<TktxDesignerForm> Designer;
};

TEST_F(ObjectPaletteTest, ButtonsFollowThePageKind) {
  const AnsiString memo = DescriptionOf(TktxMemoView(nullptr));
  const AnsiString picture = DescriptionOf(TktxPictureView(nullptr));
  const AnsiString checkBox = DescriptionOf(TktxCheckBoxView(nullptr));
  const AnsiString draw = "Рисование"_a;
  ASSERT_EQ(Page, Designer->Page);
  const std::vector<AnsiString> onReportPage = Visible();
  // Stops the test when there are fewer than nine buttons, as the comparison below takes the first
  // eight by iterator and would run past the end of a shorter list.
  ASSERT_GE(onReportPage.size(), 9u);
  // The check box comes first, as the engine registers it; the dot-matrix
  // objects stay off a report page.
  EXPECT_EQ(
      (std::vector<AnsiString>{"Выбор объектов"_a, "Рука"_a, "Лупа"_a, "Редактор текста"_a,
                               "Копирование внешнего вида"_a, "Вставить бэнд"_a, checkBox, memo}),
      std::vector<AnsiString>(onReportPage.begin(), onReportPage.begin() + 8));
  EXPECT_EQ(draw, onReportPage.back());
  // A category without objects has no button at all.
  EXPECT_FALSE(Button("Другие объекты"_a));

  Designer->ReloadPages(0);  // the data page: no fixed tools
  const std::vector<AnsiString> onDataPage = Visible();
  EXPECT_EQ(onDataPage.end(), std::find(onDataPage.begin(), onDataPage.end(), "Рука"_a));
  EXPECT_NE(onDataPage.end(), std::find(onDataPage.begin(), onDataPage.end(), memo));
  EXPECT_EQ(onDataPage.end(), std::find(onDataPage.begin(), onDataPage.end(), picture));

  Designer->ReloadPages(-1);  // the code page: nothing
  EXPECT_TRUE(Visible().empty());
}

TEST_F(ObjectPaletteTest, ClicksChooseAToolOrAnObjectToInsert) {
  Designer->SelectToolBClick(dtText);
  EXPECT_TRUE(Button("Редактор текста"_a)->Down());
  Button("Рука"_a)->Click();
  EXPECT_EQ(dtHand, Designer->CurrentTool());

  TToolButton* memo = Button(DescriptionOf(TktxMemoView(nullptr)));
  memo->Click();
  EXPECT_TRUE(memo->Down());
  EXPECT_FALSE(Button("Рука"_a)->Down());
  // Choosing an object puts the tool back to dtSelect, but the button shown pressed is the
  // object's. What will be inserted is kept in the workspace, as a class and the state isPalette.
  EXPECT_EQ(dtSelect, Designer->CurrentTool());
  EXPECT_EQ(TktxMemoView::StaticClass(), Designer->Workspace()->Insertion.ComponentClass);
  EXPECT_EQ(isPalette, Designer->Workspace()->InsertionState);

  // Showing another page presses the select tool again.
  Designer->ReloadPages(2);
  EXPECT_TRUE(Button("Выбор объектов"_a)->Down());
  // Changing the page also drops the insertion that was waiting.
  EXPECT_EQ(isNone, Designer->Workspace()->InsertionState);
}

TEST_F(ObjectPaletteTest, CategoryListsItsObjectsAndBandMenuKnowsSingletons) {
  TktxObjectCollection* registry = ktxGetObjectRegistry();
  Integer draw = -1;
  // A category is a registry entry without a class of its own, so both the null ClassRef and the
  // name are checked.
  for (Integer i = 0; i < registry->Count(); ++i)
    if (!registry->GetItems(i)->ClassRef && registry->GetItems(i)->CategoryName == "Draw")
      draw = i;
  ASSERT_GE(draw, 0);
  Designer->FillObjectsPopup(draw);
  TMenuItem* entries = Designer->ObjectsPopup->Items();
  ASSERT_EQ(10, entries->Count());
  EXPECT_EQ("Диагональная линия"_a, entries->Items(1)->Caption());
  entries->Items(6)->Click();  // the rounded rectangle
  EXPECT_EQ(TktxShapeView::StaticClass(), Designer->Workspace()->Insertion.ComponentClass);
  // The class is just TktxShapeView; the flags travel with it and have to reach the workspace too.
  EXPECT_EQ(1, Designer->Workspace()->Insertion.Flags);
  // Dot-matrix pages take no drawing objects.
  Designer->ReloadPages(2);
  Designer->FillObjectsPopup(draw);
  // Zero also shows that the menu is emptied on each filling, as it held ten entries before.
  EXPECT_EQ(0, Designer->ObjectsPopup->Items()->Count());

  Designer->ReloadPages(1);
  // The menu is not popped up, so its handler is called by hand to bring the entries up to date. A
  // report title is already on the page, so that entry is disabled, while the next one stays
  // enabled.
  Designer->BandsPopup->OnPopup(Designer->BandsPopup);
  TMenuItem* bands = Designer->BandsPopup->Items();
  EXPECT_EQ("Заголовок отчета"_a, bands->Items(0)->Caption());
  EXPECT_FALSE(bands->Items(0)->Enabled());
  EXPECT_TRUE(bands->Items(1)->Enabled());
  TMenuItem* vertical = bands->Items(18);
  ASSERT_EQ(8, vertical->Count());
  // A new data band opens its dataset dialog (edit after insert).
  ModalWatcher<TktxDataBandEditorForm> dialog(
      [](TktxDataBandEditorForm*) { UserKey(Qt::Key_Escape); });
  // The click returns after the dataset dialog has closed, so the watcher that presses Escape had
  // to exist beforehand. Escape leaves the band in place and selected.
  vertical->Items(2)->Click();
  EXPECT_EQ(dialog.Count(), 1);
  auto* band = dynamic_cast<TktxMasterData*>(Designer->FirstSelected());
  ASSERT_TRUE(band);
  EXPECT_TRUE(band->Vertical);
  // A vertical band is measured by its width: 3.77953 * 6 = 22.67718.
  EXPECT_DOUBLE_EQ(3.77953 * 6, band->Width());
}

// A wizard that asks for a button on the extra-tools toolbar.
class TTitleWizard : public TktxCustomWizard {
  RUNTIME_CLASS(TTitleWizard, TktxCustomWizard)
 public:
  using TktxCustomWizard::TktxCustomWizard;
  AnsiString GetDescription() const override { return "Шапка книги"_a; }
  // Adds a second title to the report page under a unique name. The true it returns is what makes
  // the designer count the run as a change.
  bool Execute() override {
    auto* title = new TktxReportTitle(Report);
    title->SetParent(Report->Pages(1));
    title->CreateUniqueName();
    return true;
  }
};

TEST_F(ObjectPaletteTest, ToolbarWizardsGetAButtonThatRunsThem) {
  EXPECT_FALSE(Designer->ExtraToolsTB->Visible());
  RegisterClass<TTitleWizard>();
  TktxWizardCollection* registry = ktxGetWizardRegistry();
  // The entry and its toolbar flag have to be in place before the window is created. The designer
  // made in SetUp came earlier and has no such button, hence a second one over the same report.
  registry->Register(TTitleWizard::StaticClass(), 3);
  registry->GetItems(registry->Count() - 1)->IsToolbarWizard = true;
  std::unique_ptr<TktxDesignerForm> designer(
      TCustomForm::Create<TktxDesignerForm>(nullptr, &Report, false));
  designer->Show();
  TToolBar* bar = designer->ExtraToolsTB;
  ASSERT_EQ(1, bar->ButtonCount());
  EXPECT_TRUE(bar->Visible());
  EXPECT_EQ("Шапка книги"_a, bar->Buttons(0)->Hint());
  EXPECT_FALSE(designer->Modified);
  bar->Buttons(0)->Click();
  EXPECT_TRUE(designer->Modified);
  // The title from SetUp and the one the wizard added.
  EXPECT_EQ(2u, Page->Objects().size());
  // Undone in reverse order: the window with the wizard's button goes first, then the registry
  // entry, then the class. Both registrations would otherwise outlast the test.
  designer.reset();
  registry->Unregister(TTitleWizard::StaticClass());
  UnRegisterClass(TTitleWizard::StaticClass());
}

}  // namespace
