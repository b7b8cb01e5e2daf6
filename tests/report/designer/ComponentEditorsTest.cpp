/*
 * Checks the editors that the registry gives for selected report objects: the menu they build,
 * what a menu command writes and what a double-click does. A test fills Designer.SelectionList,
 * Menu or Run makes an editor for its first object, and the assertions then read the objects' own
 * fields. The tag of a menu item is the number that RunMenuItem takes, so both halves must keep
 * the same numbering. The registries are filled in SetUp and freed in TearDown, so editors can be
 * asked for only in between.
 */
#include <gtest/gtest.h>

#include "platform/ui/Menus.h"
#include "report/designer/ktxCodeUtils.h"
#include "report/designer/ktxCustomEditors.h"
#include "report/designer/ktxDesgnEditors.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxDialogControl.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxRes.h"

// A dialog button with a click event, as the dialog controls publish it.
class TLedgerButton : public TktxDialogControl {
  RUNTIME_CLASS(TLedgerButton, TktxDialogControl)
 public:
  using TktxDialogControl::TktxDialogControl;
  AnsiString OnClick;
};

// The initializer runs during static initialization, so the property is published before the first
// test. Nothing reads the constant itself; it exists to make the registration call happen.
[[maybe_unused]] const bool kLedgerButtonProperties = RegisterProperties<TLedgerButton>(
    Property("OnClick", &TLedgerButton::OnClick, &TLedgerButton::OnClick)
        .TypeName("TktxNotifyEvent"));

namespace {

// The least designer these editors can work with: locking, reloading and updating do nothing, and
// an expression comes back as it was given. GetCode returns null, so a test that adds script
// handlers has to override it.
class TEditorsDesigner : public TktxCustomDesigner {
  RUNTIME_CLASS(TEditorsDesigner, TktxCustomDesigner)
 public:
  using TktxCustomDesigner::TktxCustomDesigner;
  TStrings* GetCode() override { return nullptr; }
  AnsiString EditExpression(const AnsiString& expr) override { return expr; }
  void Lock() override {}
  void ReloadPages(Integer) override {}
  void ReloadReport() override {}
  void UpdateDataTree() override {}
  void UpdatePage() override {}
};

class ComponentEditorsTest : public ::testing::Test {
 protected:
  void SetUp() override { ktxRegisterDesignerEditors(); }
  void TearDown() override { ktxFreeDesignerRegistries(); }

  // "caption:tag:mark" of the menu items the first selected object's
  // editor adds ("*" for a marked item).
  std::vector<std::string> Menu() {
    // Declared before the editor, which is given its address and is therefore destroyed first. The
    // items are copied into strings because the menu dies on return.
    TPopupMenu menu(nullptr);
    // Takes element 0 without a check, so the selection must not be empty.
    auto editor = ktxGetComponentEditorRegistry()->CreateEditorFor(Designer.SelectionList[0],
                                                                   &Designer, &menu);
    editor->FillMenu();
    std::vector<std::string> items;
    for (Integer i = 0; i < menu.Items()->Count(); ++i) {
      TMenuItem* item = menu.Items()->Items(i);
      items.push_back(item->Caption() + ":" + std::to_string(item->Tag()) +
                      (item->Checked() ? "*" : ""));
    }
    return items;
  }
  bool Run(Integer tag, bool newState) {
    // No menu is passed: running a command needs only the tag and the wanted state.
    auto editor = ktxGetComponentEditorRegistry()->CreateEditorFor(Designer.SelectionList[0],
                                                                   &Designer, nullptr);
    return editor->RunMenuItem(tag, newState);
  }
  std::string Text(const char* name) { return GetResources()->Get(name); }

  // Declared first because the page and the designer are built from its address, and destroyed
  // after the designer.
  TktxReport Report{nullptr};
  TktxReportPage* Page = new TktxReportPage(&Report);
  TEditorsDesigner Designer{nullptr, &Report};
};

TEST_F(ComponentEditorsTest, TextObjectItemsSkipObjectsThatMayNotBeModified) {
  auto* a = new TktxMemoView(&Report);
  auto* locked = new TktxMemoView(&Report);
  auto* c = new TktxMemoView(&Report);
  locked->Restrictions.Include(rfDontModify);
  for (auto* memo : {a, locked, c})
    memo->WordWrap = false;
  // The locked object stands between the two others, which shows that it is passed over and does
  // not end the loop.
  Designer.SelectionList = {a, locked, c};
  EXPECT_TRUE(Run(4, true));
  EXPECT_TRUE(a->WordWrap);
  EXPECT_FALSE(locked->WordWrap);
  EXPECT_TRUE(c->WordWrap);

  a->StretchMode = smMaxHeight;
  const std::vector<std::string> menu = Menu();
  // Stops the test here if the menu is shorter, because the fixed indexes below would run past its
  // end.
  ASSERT_EQ(menu.size(), 16u);
  EXPECT_EQ(menu[10], Text("mvStretch") + ":40");
  EXPECT_EQ(menu[11], Text("mvStretchToMax") + ":41*");
  // A separator is an item with the caption "-" and the tag -1.
  EXPECT_EQ(menu[2], "-:-1");
  Run(40, true);
  EXPECT_EQ(a->StretchMode, smActualHeight);
  // Items 40 and 41 share one property. The mode is smActualHeight at this point, yet switching 41
  // off still ends in smDontStretch.
  Run(41, false);
  EXPECT_EQ(a->StretchMode, smDontStretch);
  Run(52, false);
  EXPECT_FALSE(a->Visible());
  EXPECT_TRUE(locked->Visible());
}

TEST_F(ComponentEditorsTest, BandMenusFollowTheBandKind) {
  auto* footer = new TktxPageFooter(&Report);
  auto* data = new TktxDataBand(&Report);
  Designer.SelectionList = {footer};
  EXPECT_EQ(Menu(),
            (std::vector<std::string>{Text("bvOnFirst") + ":0*", Text("bvOnLast") + ":1*"}));
  EXPECT_TRUE(Run(1, false));
  EXPECT_FALSE(footer->PrintOnLastPage);

  // With a second band of another kind selected the menu is empty, although the footer alone had
  // two items.
  Designer.SelectionList = {footer, data};
  EXPECT_TRUE(Menu().empty());

  data->Vertical = true;
  Designer.SelectionList = {data};
  const std::vector<std::string> vertical = Menu();
  // Searching backwards from position 0 matches only at the start of the item. The colon keeps a
  // longer caption that merely begins with the same words from matching.
  for (const char* hidden : {"mvStretch", "bvSplit", "bvKeepChild", "bvKeepDetail"})
    for (const std::string& item : vertical)
      EXPECT_EQ(item.rfind(Text(hidden) + ":", 0), std::string::npos) << hidden;
  // Tags are numbered per kind of band: 0 was the first-page item of the footer and is
  // PrintIfDetailEmpty here.
  EXPECT_TRUE(Run(0, true));
  EXPECT_TRUE(data->PrintIfDetailEmpty);
  data->Restrictions.Include(rfDontModify);
  // With the restriction set the command reports false and the value stays as it was.
  EXPECT_FALSE(Run(0, false));
  EXPECT_TRUE(data->PrintIfDetailEmpty);
}

TEST_F(ComponentEditorsTest, ResettingPageNumbersStartsANewPage) {
  auto* group = new TktxGroupHeader(&Report);
  Designer.SelectionList = {group};
  Run(3, true);
  EXPECT_TRUE(group->ResetPageNumbers);
  EXPECT_TRUE(group->StartNewPage);
  // The link works one way: switching the reset on also sets StartNewPage, while switching it off
  // leaves StartNewPage set.
  Run(3, false);
  EXPECT_FALSE(group->ResetPageNumbers);
  EXPECT_TRUE(group->StartNewPage);
}

TEST_F(ComponentEditorsTest, SubreportDoubleClickShowsItsPageWithoutAChange) {
  auto* subreport = new TktxSubreport(&Report);
  auto* inner = new TktxReportPage(&Report);
  subreport->SetPage(inner);
  Designer.SelectionList = {subreport};
  auto editor = ktxGetComponentEditorRegistry()->CreateEditorFor(subreport, &Designer, nullptr);
  EXPECT_TRUE(editor->CanEdit());
  // False means that nothing in the report was changed, even though the designer now shows the
  // inner page.
  EXPECT_FALSE(editor->Edit());
  EXPECT_EQ(Designer.Page, inner);
}

TEST_F(ComponentEditorsTest, DialogControlDoubleClickAddsItsClickHandler) {
  class TCodeDesigner : public TEditorsDesigner {
   public:
    using TEditorsDesigner::TEditorsDesigner;
    TStrings* GetCode() override { return &Code; }
    TStringList Code;
  } designer(nullptr, &Report);
  // The handler is inserted above the main block, so the code has to start with one.
  ktxSetEmptyProgram(&designer.Code, Report.ScriptLanguage);
  auto* button = new TLedgerButton(&Report);
  button->SetName("Button1");
  std::vector<std::pair<Integer, Integer>> shown;
  ktxShowCodeHandler() = [&](TktxCustomDesigner*, Integer column, Integer line) {
    shown.push_back({column, line});
  };
  auto editor = ktxGetComponentEditorRegistry()->CreateEditorFor(button, &designer, nullptr);
  ASSERT_EQ(editor->ClassType(), TktxDialogControlEditor::StaticClass());
  EXPECT_TRUE(editor->Edit());
  EXPECT_EQ(button->OnClick, "Button1OnClick");
  const Integer header =
      ktxFindEventHandler(&designer.Code, Report.ScriptLanguage, "Button1OnClick");
  ASSERT_GE(header, 0);
  // The second double-click finds the handler by name, so it only shows the code and reports no
  // change.
  EXPECT_FALSE(editor->Edit());
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].first, 3);
  // The line is one-based: with the header at index 0 it is 3, the blank line inside the handler.
  EXPECT_EQ(shown[1], (std::pair<Integer, Integer>{1, header + 3}));
  // The function refers to a local of this test, so the global hook must not outlive it.
  ktxShowCodeHandler() = nullptr;
}

}  // namespace
