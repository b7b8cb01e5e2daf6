#include "grid/grid/DBGridXoFindDlgs.h"

#include "DBGridTestSupport.h"
#include "grid/grid/DBGridXoCenter.h"
#include "grid/grid/DBGridXoGrouping.h"
#include "platform/runtime/CodePages.h"
#include "platform/ui/Messages.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/UserInput.h"
#include "tests/grid/grid/RowAccessDataSet.h"
#include "tests/platform/ui/FormLayoutCheck.h"
#include "tests/platform/ui/UiTestControls.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/XInput.h"
#include "tests/support/XWindows.h"

namespace {

struct FindDialogTest : DBGridFixture {
  TDBGridXoFindDlg* Dialog = nullptr;

  void SetUp() override {
    DBGridFixture::SetUp();
    InstallGridFindDialog();
  }
  void TearDown() override {
    SetKeyDown(VK_CONTROL, false);
    // The dialog keeps the user's choices from one search to the next: each
    // test starts with a new one.
    delete DBGridXoFindDlg();
    DBGridFixture::TearDown();
  }
  void Open(const AnsiString& text) {
    GridCenter()->ShowFind(Grid, text, false);
    Dialog = DBGridXoFindDlg();
    ASSERT_NE(Dialog, nullptr);
  }
  void Find() { Dialog->bFindClick(Dialog->bFind); }
  // How often the sample list holds a text.
  Integer SampleCount(const AnsiString& text) const {
    Integer count = 0;
    for (Integer i = 0; i < Dialog->cbText->Items()->Count(); ++i)
      count += Dialog->cbText->Items()->Strings(i) == text ? 1 : 0;
    return count;
  }
};

// Its picture is saved (ui-renders/grid-find.png) and nothing in it is cut
// off or covered.
TEST_F(FindDialogTest, IsLaidOutWhole) {
  Open("ромашк"_a);
  ExpectFormLaidOut(Dialog, "grid-find");
}

TEST_F(FindDialogTest, OpensOnTheCurrentColumnWithoutTheTreeRow) {
  Grid->SetSelectedIndex(1);
  Open("ромашк"_a);
  EXPECT_EQ(Dialog->Caption(), "Поиск"_a);
  EXPECT_TRUE(Dialog->Visible());
  EXPECT_EQ(Dialog->cbText->Text(), "ромашк"_a);
  EXPECT_EQ(Dialog->cbFindIn->Text(), "Сумма"_a);
  EXPECT_EQ(Dialog->cbFindIn->Items()->Count(), 4);
  EXPECT_EQ(Dialog->cbFindIn->Items()->Strings(3), "<All>");
  EXPECT_FALSE(Dialog->dbcTreeFindRange->Visible());
  EXPECT_EQ(Dialog->ClientHeight(), 115);
  EXPECT_EQ(Dialog->cbFindDirection->Text(), "Все"_a);
  EXPECT_EQ(Dialog->cbMatchinType->Text(), "С любой части поля"_a);

  // A column whose caption no visible column has: "<All>".
  Grid->Columns()->Items(1)->SetIndex(1);
  Grid->SetSelectedIndex(0);
  static_cast<TColumnXo*>(Grid->Columns()->Items(0))->Title()->SetCaption("Другое"_a);
  Open("x");
  EXPECT_EQ(Dialog->cbFindIn->Text(), "Другое"_a);
  Dialog->cbFindIn->SetItemIndex(-1);
  Dialog->cbFindInChange(Dialog->cbFindIn);
  EXPECT_EQ(Dialog->cbFindIn->Text(), "<All>");
}

// Of two columns with the current column's caption the first is chosen.
TEST_F(FindDialogTest, OfTwoColumnsWithOneCaptionTheFirstIsChosen) {
  AddColumn("NOTE", "Наименование"_a);
  Grid->SetSelectedIndex(3);
  Open("x");
  EXPECT_EQ(Dialog->cbFindIn->ItemIndex(), 0);
  EXPECT_EQ(Dialog->cbFindIn->Items()->Count(), 5);
}

// Records offered as a tree (or, with Tree off, as a plain list) through
// the in-memory table interface.
class TTreeData : public TRowAccessDataSet {
 public:
  using TRowAccessDataSet::TRowAccessDataSet;
  bool Tree = true;
  bool IsTreeView() override { return Tree; }
};

// A dataset shown as a tree gets the row of the tree range and the height
// the dialog was made with; a plain one does not.
TEST_F(FindDialogTest, TheTreeRangeRowShowsForATree) {
  auto* tree = new TTreeData(Form);
  tree->FieldDefs()->Add("NAME", ftString, 30);
  tree->Open();
  for (const char* name : {"Активы", "Касса", "Банк"})
    tree->AppendRecord({Utf8ToAnsi(name)});
  Source->SetDataSet(tree);
  Open("Касс"_a);
  EXPECT_TRUE(Dialog->Label4->Visible());
  EXPECT_TRUE(Dialog->dbcTreeFindRange->Visible());
  EXPECT_EQ(Dialog->ClientHeight(), 141);
  EXPECT_EQ(Dialog->dbcTreeFindRange->Text(), "Во всех ветвях"_a);
  Dialog->Close();
  tree->Tree = false;
  Open("Касс"_a);
  EXPECT_FALSE(Dialog->dbcTreeFindRange->Visible());
  EXPECT_EQ(Dialog->ClientHeight(), 115);
  Dialog->Close();
  Source->SetDataSet(Data);
}

// Accounts as a tree whose records carry their level.
class TLevelTree : public TTreeData {
 public:
  using TTreeData::TTreeData;
  Integer MemTableTreeLevel() override { return FieldByName("LVL")->AsInteger(); }
};

// The tree range chosen in the dialog limits the search: the current level
// passes over deeper records and ends at the parent's next sibling; the
// current branch searches the current record's descendants only.
TEST_F(FindDialogTest, TheTreeRangeLimitsTheSearch) {
  auto* tree = new TLevelTree(Form);
  tree->FieldDefs()->Add("NAME", ftString, 30);
  tree->FieldDefs()->Add("LVL", ftInteger);
  tree->Open();
  for (const auto& [name, level] :
       std::vector<std::pair<const char*, Integer>>{{"Активы", 1},
                                                    {"Касса", 2},
                                                    {"Банк", 2},
                                                    {"Касса валютная", 3},
                                                    {"Пассивы", 1},
                                                    {"Касса пассивов", 2}})
    tree->AppendRecord({Utf8ToAnsi(name), level});
  auto* source = new TDataSource(Form);
  source->SetDataSet(tree);
  Grid->SetVisible(false);
  auto* accounts = new TTestDBGrid(Form);
  accounts->SetParent(Form);
  accounts->SetBounds(0, 0, 400, 260);
  accounts->SetDataSource(source);
  accounts->Columns()->Add()->SetFieldName("NAME");
  accounts->SetSelectedIndex(0);
  struct Case {
    const char* Name;
    Integer Start;
    Integer Range;
    Integer Direction;
    const char* Sample;
    Integer Found;
  };
  for (const Case& c : std::vector<Case>{
           {"every branch goes into the child", 3, 0, 1, "Касс", 4},
           {"the level passes the child and ends at the parent's sibling", 3, 2, 1, "Касс", 3},
           {"the level finds a sibling", 2, 2, 1, "Банк", 3},
           {"the level upward", 3, 2, 0, "Касс", 2},
           {"'all' on the level starts at its first record", 3, 2, 2, "Касс", 2},
           {"the branch finds a descendant", 3, 3, 1, "Касс", 4},
           {"the branch ends with the next sibling", 2, 3, 1, "Банк", 2},
       }) {
    SCOPED_TRACE(c.Name);
    tree->SetRecNo(c.Start);
    GridCenter()->ShowFind(accounts, Utf8ToAnsi(c.Sample), false);
    Dialog = DBGridXoFindDlg();
    Dialog->dbcTreeFindRange->SetItemIndex(c.Range);
    Dialog->cbFindDirection->SetItemIndex(c.Direction);
    Find();
    EXPECT_EQ(tree->RecNo(), c.Found) << tree->FieldByName("NAME")->AsString();
    Dialog->Close();
  }
  // The dialog serves every grid: its choices go back to the defaults.
  Dialog->dbcTreeFindRange->SetItemIndex(0);
  Dialog->cbFindDirection->SetItemIndex(2);
}

TEST_F(FindDialogTest, AllStartsAtTheFirstRecordThenGoesDown) {
  Data->SetRecNo(20);
  Grid->SetSelectedIndex(0);
  Open("Ромашк"_a);
  Find();
  EXPECT_EQ(Data->RecNo(), 7);
  EXPECT_FALSE(Dialog->FirstSearch());
  Find();
  EXPECT_EQ(Data->RecNo(), 15);
  // Not found: the grid stays where it was.
  Find();
  EXPECT_EQ(Data->RecNo(), 15);
  // The sample is remembered once.
  EXPECT_EQ(SampleCount("Ромашк"_a), 1);
  // A changed choice starts from the first record again.
  Dialog->cbTextChange(nullptr);
  Find();
  EXPECT_EQ(Data->RecNo(), 7);
}

TEST_F(FindDialogTest, CtrlReversesTheDirection) {
  Data->SetRecNo(15);
  Grid->SetSelectedIndex(0);
  Open("Ромашк"_a);
  Dialog->cbFindDirection->SetItemIndex(1);  // down
  SetKeyDown(VK_CONTROL, true);
  Find();
  EXPECT_EQ(Data->RecNo(), 7);
  Dialog->cbFindDirection->SetItemIndex(0);  // up
  Find();
  EXPECT_EQ(Data->RecNo(), 15);
}

TEST_F(FindDialogTest, EnterSearchesAndEscClosesAModelessDialog) {
  Data->SetRecNo(1);
  Grid->SetSelectedIndex(0);
  Open("Последн"_a);
  Dialog->cbFindDirection->SetItemIndex(1);  // down
  Word key = VK_RETURN;
  Dialog->FormKeyDown(Dialog, key, {});
  EXPECT_EQ(key, 0);
  EXPECT_EQ(Data->RecNo(), 30);
  key = VK_ESCAPE;
  Dialog->FormKeyDown(Dialog, key, {});
  EXPECT_FALSE(Dialog->Visible());
}

// Shown without a modal loop, the dialog is on the screen above the grid's
// form, also after a click on that form; its Enter searches and Esc hides it.
TEST_F(FindDialogTest, AModelessDialogStaysAboveTheGridAndTakesItsKeys) {
  if (!XInputActive())
    GTEST_SKIP() << "needs the X server";
  Data->SetRecNo(1);
  Grid->SetSelectedIndex(0);
  Open("Ромашк"_a);
  QWindow* dialog = SystemWindowOf(Dialog->Handle());
  QWindow* form = SystemWindowOf(Form->Handle());
  ASSERT_TRUE(WaitUntil("the find dialog on screen", [&] { return XInputWindowShown(dialog); }));
  ClickAt(Form->Handle(), 420, 280);
  EXPECT_TRUE(WaitUntil("the dialog above the form", [&] { return XStackedAbove(dialog, form); }));
  UserClick(Dialog->cbText);
  PressKey(VK_RETURN);
  EXPECT_EQ(Data->RecNo(), 7);
  PressKey(VK_RETURN);
  EXPECT_EQ(Data->RecNo(), 15);
  PressKey(VK_ESCAPE);
  EXPECT_FALSE(Dialog->Visible());
  EXPECT_TRUE(WaitUntil("the find dialog gone", [&] { return XInputWindowWithdrawn(dialog); }));
}

TEST_F(FindDialogTest, ForgetsAGridThatIsDestroyed) {
  Open("Ромашк"_a);
  Grid->SetParent(nullptr);
  delete Grid;
  Grid = nullptr;
  EXPECT_EQ(Dialog->Grid(), nullptr);
  Find();  // nothing to search, no crash
  EXPECT_EQ(SampleCount("Ромашк"_a), 1);
}

// The dialog as the user meets it: Ctrl+F in the grid shows it modally, the
// sample is typed, Enter searches, Esc closes it and the grid has the keys
// again.
struct FindFromTheGridTest : DBGridFixture {
  void SetUp() override {
    DBGridFixture::SetUp();
    // A fresh program: no dialog yet, so no samples and choices of before.
    delete DBGridXoFindDlg();
    InstallGridFindDialog();
    ResetKeyboardState();
    Grid->SetOptionsXo(Grid->OptionsXo().Include(dghDialogFind));
    Grid->SetFocus();
    Application->ProcessMessages();
  }
  void TearDown() override {
    ResetKeyboardState();
    DBGridFixture::TearDown();
  }
  // Presses Ctrl+F in the grid and runs steps in the dialog it shows.
  void FindWith(std::function<void(TDBGridXoFindDlg*)> steps) {
    ModalWatcher<TDBGridXoFindDlg> watcher([&](TDBGridXoFindDlg* dialog) {
      EXPECT_EQ(Screen->ActiveForm(), dialog);
      steps(dialog);
      if (dialog->Visible() && dialog->ModalResult() == mrNone) {
        ADD_FAILURE() << "the find dialog stayed open";
        dialog->SetModalResult(mrCancel);
      }
    });
    PressKey('F', {ssCtrl});
    EXPECT_EQ(watcher.Count(), 1) << "Ctrl+F showed no find dialog";
  }
};

TEST_F(FindFromTheGridTest, TypedSampleEnterFindsAgainAndEscReturnsToTheGrid) {
  Data->SetRecNo(20);
  std::vector<Integer> found;
  for (Integer round = 0; round < 2 && !HasFailure(); ++round) {
    SCOPED_TRACE(round == 0 ? "first time" : "second time");
    FindWith([&](TDBGridXoFindDlg* dialog) {
      EXPECT_EQ(GetFocus(), dialog->cbText->Handle());
      // What the last search left is replaced by what is typed.
      PressKey(VK_HOME);
      PressKey(VK_END, {ssShift});
      UserType("ромашк"_a);
      EXPECT_EQ(dialog->cbText->Text(), "ромашк"_a);
      PressKey(VK_RETURN);
      found.push_back(Data->RecNo());
      PressKey(VK_RETURN);
      found.push_back(Data->RecNo());
      PressKey(VK_ESCAPE);
    });
    EXPECT_FALSE(DBGridXoFindDlg() && DBGridXoFindDlg()->Visible());
    EXPECT_EQ(GetFocus(), Grid->Handle());
  }
  EXPECT_EQ(found, (std::vector<Integer>{7, 15, 7, 15}));
  // The grid takes keys again.
  PressKey(VK_DOWN);
  EXPECT_EQ(Data->RecNo(), 16);
}

// A search started with Enter goes on with the button; the choices keep
// what they show when the user only opens their lists or passes through
// them: "Все" goes on downward from the found cell, the column stays the
// one searched. Twice, from a row in the middle.
TEST_F(FindFromTheGridTest, EnterThenTheButtonAndChoicesTheUserOnlyLookedAt) {
  Grid->SetSelectedIndex(0);
  for (Integer round = 0; round < 2 && !HasFailure(); ++round) {
    SCOPED_TRACE(round == 0 ? "first time" : "second time");
    Data->SetRecNo(20);
    FindWith([&](TDBGridXoFindDlg* dialog) {
      EXPECT_EQ(dialog->cbFindIn->Text(), "Наименование"_a);
      EXPECT_EQ(dialog->cbFindDirection->Text(), "Все"_a);
      PressKey(VK_HOME);
      PressKey(VK_END, {ssShift});
      UserType("ромашк"_a);
      PressKey(VK_RETURN);
      EXPECT_EQ(Data->RecNo(), 7);
      UserClick(dialog->bFind);
      EXPECT_EQ(dialog->cbText->Text(), "ромашк"_a);
      EXPECT_EQ(Data->RecNo(), 15);
      // A look at the lists of the column and the direction, closed again
      // by a second click on their text.
      for (TDBComboBoxXo* choice : {dialog->cbFindIn, dialog->cbFindDirection}) {
        UserClick(choice, 5);
        EXPECT_TRUE(choice->ListShown());
        UserClick(choice, 5);
        EXPECT_FALSE(choice->ListShown());
      }
      // Passing through by Tab.
      UserClick(dialog->cbText, 5);
      for (Integer i = 0; i < 4; ++i)
        UserKey(Qt::Key_Tab);
      EXPECT_EQ(dialog->cbFindIn->Text(), "Наименование"_a);
      EXPECT_EQ(dialog->cbMatchinType->Text(), "С любой части поля"_a);
      EXPECT_EQ(dialog->cbFindDirection->Text(), "Все"_a);
      EXPECT_EQ(dialog->cbText->Text(), "ромашк"_a);
      // Down from the second one: no third in the names (the note of
      // record 22 is not searched), so the grid stays.
      UserClick(dialog->bFind);
      EXPECT_EQ(Data->RecNo(), 15);
      PressKey(VK_ESCAPE);
    });
  }
}

TEST_F(FindFromTheGridTest, TheButtonsSearchAndClose) {
  Data->SetRecNo(1);
  FindWith([&](TDBGridXoFindDlg* dialog) {
    UserType("последн"_a);
    UserClick(dialog->bFind);
    EXPECT_EQ(Data->RecNo(), 30);
    UserClick(dialog->bCancel);
  });
  EXPECT_EQ(Data->RecNo(), 30);
  EXPECT_EQ(GetFocus(), Grid->Handle());
}

// The column picked by keys in "Поиск в" is searched with Enter; Esc then
// closes the dialog at once and the pick is not undone before it.
TEST_F(FindFromTheGridTest, EscClosesAfterASearchInAColumnPickedByKeys) {
  Grid->SetSelectedIndex(0);
  Data->SetRecNo(1);
  FindWith([&](TDBGridXoFindDlg* dialog) {
    UserType("ромашк"_a);
    UserKey(Qt::Key_Tab);
    ASSERT_EQ(GetFocus(), dialog->cbFindIn->Handle());
    PressKey(VK_DOWN);
    PressKey(VK_DOWN);
    ASSERT_EQ(dialog->cbFindIn->Text(), "Примечание"_a);
    PressKey(VK_RETURN);
    EXPECT_EQ(Data->RecNo(), 22);
    PressKey(VK_ESCAPE);
    EXPECT_EQ(dialog->cbFindIn->Text(), "Примечание"_a);
  });
  EXPECT_EQ(GetFocus(), Grid->Handle());
}

// Ctrl held on the keyboard while the button is clicked turns "Вниз" upward.
TEST_F(FindFromTheGridTest, CtrlClickOnTheButtonSearchesTheOtherWay) {
  Grid->SetSelectedIndex(0);
  Data->SetRecNo(10);
  FindWith([&](TDBGridXoFindDlg* dialog) {
    UserType("ромашк"_a);
    dialog->cbFindDirection->SetItemIndex(1);  // down
    HWND button = dialog->bFind->Handle();
    const QPoint middle = button->ClientRectInWidget().topLeft() +
                          QPoint(dialog->bFind->Width() / 2, dialog->bFind->Height() / 2);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
      SystemMouse(button, type, middle, Qt::LeftButton, Qt::ControlModifier);
    Application->ProcessMessages();
    EXPECT_EQ(Data->RecNo(), 7);
    UserClick(dialog->bFind);
    EXPECT_EQ(Data->RecNo(), 15);
    UserClick(dialog->bCancel);
  });
}

}  // namespace
