// The dataset-bound base cards (their buttons by flags), the about box
// before a connection, the settings card's rule for chosen paths, and grid
// column pages.
#include <gtest/gtest.h>

#include "app/QZBase.h"
#include "app/QZDm.h"
#include "app/QZUtils.h"
#include "app/z_About.h"
#include "app/z_Progr.h"
#include "grid/grid/DBGridXo.h"
#include "platform/runtime/CodePages.h"
#include "tests/app/AppFixture.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/UserInput.h"

namespace {

struct TFlagsCase {
  Byte Flags;
  bool Print, Save, Cancel;
  const char* SaveCaption;
  const char* CancelCaption;
  bool LeftPanel;
};

TEST(BaseCardTest, FlagsChooseTheButtonsAndEscAlwaysCancels) {
  const TFlagsCase cases[] = {
      {bkfClose, false, false, true, "Сохранить", "Закрыть", false},
      {bkfSave, false, true, false, "Сохранить", "Отмена", false},
      {0, false, false, false, "Сохранить", "Отмена", false},
      {bkfPreview | bkfApply | bkfCancel, true, true, true, "Применить", "Отмена", true},
  };
  for (const TFlagsCase& c : cases) {
    if (HasFailure())
      break;  // the rounds after a failure meet only cancelled forms
    SCOPED_TRACE(c.Flags);
    Integer result = mrNone;
    ModalWatcher<TbkQ> watcher([&](TbkQ* card) {
      EXPECT_EQ(card->aPreview->Visible(), c.Print);
      EXPECT_EQ(card->aSave->Visible(), c.Save);
      EXPECT_EQ(card->aCancel->Visible(), c.Cancel);
      EXPECT_TRUE(card->aCancel->Enabled());
      EXPECT_EQ(card->aSave->Caption(), Utf8ToAnsi(c.SaveCaption));
      EXPECT_EQ(card->aCancel->Caption(), Utf8ToAnsi(c.CancelCaption));
      EXPECT_EQ(card->pLeft->Visible(), c.LeftPanel);
      if (c.Save && !c.Cancel) {
        EXPECT_EQ(card->bSave->Left(), card->bCancel->Left());
      }
      // The card keeps its size.
      EXPECT_EQ(card->Constraints()->MaxWidth(), card->Width());
      UserKey(Qt::Key_Escape);
    });
    static Byte flags;
    flags = c.Flags;
    struct TFlaggedCard : TbkQ {
      TFlaggedCard(TComponent* owner, TDataSet* dataSet) : TbkQ(owner, dataSet) { Flags = flags; }
    };
    result = ShowDataSetCard<TFlaggedCard>(nullptr, nullptr, TPlacement::Centre, nullptr, 0);
    EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(watcher.Count(), 1);
  }
}

TEST(AboutBoxTest, BeforeAConnectionShowsNoNewestVersion) {
  TempProgramFolder folder;
  DataModules modules(folder.Path());
  ASSERT_FALSE(QZDm->Connected);
  ModalWatcher<Tz_About_bk> watcher([](Tz_About_bk* about) {
    EXPECT_EQ(about->lVersion->Caption(), "версия от 24.01.2024"_a);
    EXPECT_EQ(about->lLastVer->Caption(), "последняя от"_a);
    EXPECT_FALSE(about->aSave->Visible());
    EXPECT_EQ(about->aCancel->Caption(), "Закрыть"_a);
    UserKey(Qt::Key_Escape);
  });
  EXPECT_EQ(ShowDataSetCard<Tz_About_bk>(nullptr, nullptr, TPlacement::Centre, nullptr, 0),
            mrCancel);
  EXPECT_EQ(watcher.Count(), 1);
  EXPECT_EQ(SupportMailLink().substr(0, 7), "mailto:");
}

// The pointer on the support address shows the hand; the box closed by Esc
// with the pointer still there takes the hand away with it.
TEST(AboutBoxTest, TheHandOverTheAddressGoesWithTheBox) {
  TempProgramFolder folder;
  DataModules modules(folder.Path());
  TCursor overAddress = crDefault;
  ModalWatcher<Tz_About_bk> watcher([&](Tz_About_bk* about) {
    // The pointer moves over the version line onto the address.
    for (TControl* label : std::initializer_list<TControl*>{about->lVersion, about->lEmail})
      UserMouse(label, QEvent::MouseMove, label->Width() / 2, label->Height() / 2);
    EXPECT_TRUE(
        WaitUntil("the hand over the address", [] { return Screen->Cursor() == crHandPoint; }));
    overAddress = Screen->Cursor();
    UserKey(Qt::Key_Escape);
  });
  ShowDataSetCard<Tz_About_bk>(nullptr, nullptr, TPlacement::Centre, nullptr, 0);
  ASSERT_EQ(watcher.Count(), 1);
  Application->ProcessMessages();
  EXPECT_EQ(overAddress, crHandPoint);
  EXPECT_EQ(Screen->Cursor(), crDefault);
  Screen->SetCursor(crDefault);
}

TEST(ProgramCardTest, ChosenPathsInsideTheProgramFolderBecomeRelative) {
  const struct {
    const char* chosen;
    const char* stored;
  } cases[] = {
      {"/opt/orvek/backup", "\\backup"},
      {"/opt/orvek/data/orvek.fdb", "\\data\\orvek.fdb"},
      {"/OPT/Orvek/data/orvek.fdb", "/OPT/Orvek/data/orvek.fdb"},
      {"/opt/orvek", "/opt/orvek"},
      {"/opt/orvek2/backup", "/opt/orvek2/backup"},
      {"/mnt/archive", "/mnt/archive"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(StoredPathOf(c.chosen, "/opt/orvek"), c.stored) << c.chosen;
}

TEST(ColumnPagesTest, LeftAndRightStepThroughThePagesWithColumns) {
  struct TGrid : TDBGridXo {
    using TDBGridXo::TDBGridXo;
    void DrawCell(Integer, Integer, const TRect&, TGridDrawState) override {}
  };
  TGrid grid(nullptr);
  grid.SetTag(1);
  TColumnXo* fixed = AddGridColumn(&grid, 0, "A", 10, TColumnAlign::Left, "A");
  TColumnXo* first = AddGridColumn(&grid, 1, "B", 0, TColumnAlign::Right, "B");
  TColumnXo* second = AddGridColumn(&grid, 3, "C", 20, TColumnAlign::Centre, "C", "0.00");
  EXPECT_TRUE(first->Visible());
  EXPECT_FALSE(second->Visible());
  EXPECT_TRUE(first->ReadOnly());
  EXPECT_EQ(second->MinWidth(), 20);
  EXPECT_EQ(second->MaxWidth(), 20);
  EXPECT_EQ(first->Title()->Alignment(), taCenter);

  PriorColumnPage(&grid);
  EXPECT_EQ(grid.Tag(), 1);
  // Page 2 is empty: Right goes on to page 3.
  NextColumnPage(&grid);
  EXPECT_EQ(grid.Tag(), 3);
  EXPECT_TRUE(second->Visible());
  EXPECT_FALSE(first->Visible());
  EXPECT_TRUE(fixed->Visible());
  NextColumnPage(&grid);
  EXPECT_EQ(grid.Tag(), 3);
  PriorColumnPage(&grid);
  EXPECT_EQ(grid.Tag(), 1);
  EXPECT_TRUE(first->Visible());
}

}  // namespace
