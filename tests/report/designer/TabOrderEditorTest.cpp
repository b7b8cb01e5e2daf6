// The tab order editor on a dialog page with window controls, a control
// without a window and a non-visual object between them.
#include <gtest/gtest.h>

#include <QTimer>

#include "platform/runtime/Cp1251Literal.h"
#include "platform/ui/Edits.h"
#include "platform/ui/StdCtrls.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxEditTabOrder.h"
#include "report/engine/ktxDialogControl.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxReport.h"

namespace {

// Wraps a real platform control of class C, so that one template gives the page both controls with
// a window (TEdit) and without one (TLabel). The editor has to tell them apart by the wrapped
// control, not by the wrapper.
template <class C>
class TTestControl : public TktxDialogControl {
  RUNTIME_CLASS(TTestControl, TktxDialogControl)
 public:
  explicit TTestControl(TComponent* owner) : TktxDialogControl(owner) {
    // The control is created without an owner because the unique_ptr hands it to this object; a
    // second owner would delete it twice.
    SetControl(std::make_unique<C>(nullptr));
  }
  AnsiString GetDescription() const override { return "Поле"_a; }
};

// The least a designer needs to be created. The editor form gets its page through the Page field,
// so the overrides do nothing or return their input.
class TTabDesigner : public TktxCustomDesigner {
  RUNTIME_CLASS(TTabDesigner, TktxCustomDesigner)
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

class TabOrderEditorTest : public testing::Test {
 protected:
  // The label and the memo stand between the edits on purpose, so list rows and child positions
  // differ: DateE is row 1 but child 3. Page is set before FormShow, which fills the list from it.
  void SetUp() override {
    Page = new TktxDialogPage(&Report);
    Page->SetName("DialogPage1");
    Add<TTestControl<TEdit>>("SumE");
    Add<TTestControl<TLabel>>("Label1");
    Add<TktxMemoView>("Memo1");
    Add<TTestControl<TEdit>>("DateE");
    Add<TTestControl<TEdit>>("ClientE");
    Designer.Page = Page;
    Form = std::make_unique<TktxTabOrderEditorForm>(&Designer);
    Form->FormShow(Form.get());
  }

  template <class C>
  void Add(const AnsiString& name) {
    auto* child = new C(&Report);
    child->SetParent(Page);
    child->SetName(name);
  }

  std::vector<AnsiString> Children() const {
    std::vector<AnsiString> names;
    for (TktxComponent* child : Page->Objects())
      names.push_back(child->Name());
    return names;
  }
  std::vector<AnsiString> Entries() const {
    std::vector<AnsiString> entries;
    for (Integer i = 0; i < Form->ControlsLB->Items()->Count(); ++i)
      entries.push_back(Form->ControlsLB->Items()->Strings(i));
    return entries;
  }
  // Call this only for names of window controls on the page: neither cast is checked, and a label
  // is no TWinControl.
  Integer TabOrderOf(const AnsiString& name) {
    auto* control = dynamic_cast<TktxDialogControl*>(Page->FindObject(name));
    return static_cast<TWinControl*>(control->Control())->TabOrder();
  }
  // The index is a row of the list, not a child position, and has to be selected first because the
  // button handlers act on the selected row. -1 clears the selection.
  void Move(Integer index, bool up) {
    Form->ControlsLB->SetItemIndex(index);
    if (up)
      Form->UpBClick(Form->UpB);
    else
      Form->DownBClick(Form->DownB);
  }

  // Declared first so that it is destroyed last: the designer points to it, and it owns the page
  // that is the form's parent.
  TktxReport Report{nullptr};
  TktxDialogPage* Page = nullptr;
  TTabDesigner Designer{nullptr, &Report};
  std::unique_ptr<TktxTabOrderEditorForm> Form;
};

TEST_F(TabOrderEditorTest, ListsTheWindowControlsAndSwapsOnlyThem) {
  EXPECT_EQ(Form->Parent(), Page);
  EXPECT_EQ(Entries(),
            (std::vector<AnsiString>{"SumE: Поле"_a, "DateE: Поле"_a, "ClientE: Поле"_a}));
  // ClientE goes up twice: SumE, ClientE, DateE and then ClientE, SumE, DateE. The second call can
  // use row 1 because the first one has already reordered the list.
  Move(2, true);
  Move(1, true);
  EXPECT_EQ(Entries(),
            (std::vector<AnsiString>{"ClientE: Поле"_a, "SumE: Поле"_a, "DateE: Поле"_a}));
  EXPECT_EQ(Form->ControlsLB->ItemIndex(), 0);
  // The label and the text object stay in their places between them.
  EXPECT_EQ(Children(), (std::vector<AnsiString>{"ClientE", "Label1", "Memo1", "SumE", "DateE"}));
  // Tab orders count window controls alone, so SumE is 1 although it is child 3.
  EXPECT_EQ(TabOrderOf("ClientE"), 0);
  EXPECT_EQ(TabOrderOf("SumE"), 1);
  EXPECT_EQ(TabOrderOf("DateE"), 2);

  // Beyond the ends, or without a selection, nothing moves.
  Move(0, true);
  Move(2, false);
  Move(-1, false);
  EXPECT_EQ(Children(), (std::vector<AnsiString>{"ClientE", "Label1", "Memo1", "SumE", "DateE"}));

  Form->SetModalResult(mrOk);
  Form->FormHide(Form.get());
  EXPECT_EQ(Children()[0], "ClientE");
}

TEST_F(TabOrderEditorTest, CancelRestoresTheChildOrderExactly) {
  const std::vector<AnsiString> before = Children();
  Move(0, false);
  Move(1, false);
  Move(0, false);
  // Moves change the page at once, before any answer; without a changed order the check after
  // Cancel would prove nothing.
  ASSERT_NE(Children(), before);
  Form->SetModalResult(mrCancel);
  Form->FormHide(Form.get());
  EXPECT_EQ(Children(), before);
}

TEST_F(TabOrderEditorTest, APageWithoutWindowControlsListsNothing) {
  auto* empty = new TktxDialogPage(&Report);
  auto* memo = new TktxMemoView(&Report);
  memo->SetParent(empty);
  Designer.Page = empty;
  // Showing the same form again must drop the entries of the page from SetUp.
  Form->FormShow(Form.get());
  EXPECT_TRUE(Entries().empty());
  Form->UpBClick(Form->UpB);
  Form->DownBClick(Form->DownB);
  Form->SetModalResult(mrCancel);
  Form->FormHide(Form.get());
  EXPECT_EQ(empty->Objects(), std::vector<TktxComponent*>{memo});
}

TEST(TabOrderCommand, OkMarksTheReportModified) {
  TktxReport report(nullptr);
  auto* page = new TktxDialogPage(&report);
  page->SetName("DialogPage1");
  for (const char* name : {"SumE", "DateE"}) {
    auto* edit = new TTestControl<TEdit>(&report);
    edit->SetParent(page);
    edit->SetName(name);
  }
  std::unique_ptr<TktxDesignerForm> designer(
      TCustomForm::Create<TktxDesignerForm>(nullptr, &report, false));
  designer->Show();
  designer->ReloadPages(-2);
  ASSERT_EQ(designer->Page, page);
  // Cancel goes first because OK leaves the report modified and DateE in front, which would spoil
  // the state that the Cancel round expects.
  for (TModalResult answer : {mrCancel, mrOk}) {
    // TabOrderMIClick does not return until the dialog closes, so the answer is queued beforehand
    // and runs in the dialog's own event loop. It finds the dialog among the designer's
    // components.
    QTimer::singleShot(0, [&designer, answer] {
      for (Integer i = 0; i < designer->ComponentCount(); ++i)
        if (auto* dialog = dynamic_cast<TktxTabOrderEditorForm*>(designer->Components(i))) {
          dialog->ControlsLB->SetItemIndex(0);
          dialog->DownBClick(dialog->DownB);
          (answer == mrOk ? dialog->OkB : dialog->CancelB)->Click();
        }
    });
    designer->TabOrderMIClick(nullptr);
    EXPECT_EQ(designer->Modified, answer == mrOk);
    EXPECT_EQ(page->Objects()[0]->Name(), AnsiString(answer == mrOk ? "DateE" : "SumE"));
  }
}

}  // namespace
