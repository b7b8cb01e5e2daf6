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
#include "platform/data/FieldTypes.h"
#include "platform/runtime/CodePages.h"
#include "tests/app/AppFixture.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/UserInput.h"
#include "tests/platform/data/MemoryDataSet.h"
#include "tests/support/OnScreen.h"

namespace {

// One round of the flags test. The two captions are compared even when their button is hidden, so
// a row must give both.
struct TFlagsCase {
  Byte Flags;
  bool Print, Save, Cancel;
  const char* SaveCaption;
  const char* CancelCaption;
  bool LeftPanel;
};

TEST(BaseCardTest, FlagsChooseTheButtonsAndEscAlwaysCancels) {
  // The rows cover a lone Close, a lone Save, no flags at all and a full set. Close changes the
  // cancel caption to "Закрыть", Apply changes the save caption to "Применить", and the left panel
  // is expected only in the row with Preview.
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
    // The watcher has to exist before ShowDataSetCard is called, since that call returns only once
    // the card is closed, and it is the callback's Esc that closes it.
    ModalWatcher<TbkQ> watcher([&](TbkQ* card) {
      EXPECT_EQ(card->aPreview->Visible(), c.Print);
      EXPECT_EQ(card->aSave->Visible(), c.Save);
      EXPECT_EQ(card->aCancel->Visible(), c.Cancel);
      // Checked for hidden actions too: with Flags 0 no button shows, yet Esc must still end the
      // card with mrCancel.
      EXPECT_TRUE(card->aCancel->Enabled());
      EXPECT_EQ(card->aSave->Caption(), Utf8ToAnsi(c.SaveCaption));
      EXPECT_EQ(card->aCancel->Caption(), Utf8ToAnsi(c.CancelCaption));
      EXPECT_EQ(card->pLeft->Visible(), c.LeftPanel);
      // A lone Save button moves to the place of the hidden Cancel button.
      if (c.Save && !c.Cancel) {
        EXPECT_EQ(card->bSave->Left(), card->bCancel->Left());
      }
      // The card keeps its size.
      EXPECT_EQ(card->Constraints()->MaxWidth(), card->Width());
      UserKey(Qt::Key_Escape);
    });
    // A local class cannot use the automatic variables around it, and the card is built from an
    // owner and a dataset only, so the flags reach its constructor through a static. It is
    // assigned anew in each round because a static initializer would run just once.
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

// The modules are created without the ledger, so nothing has connected when the box opens. The
// line for the newest version then keeps its bare wording, with no date after it.
TEST(AboutBoxTest, BeforeAConnectionShowsNoNewestVersion) {
  TempProgramFolder folder;
  DataModules modules(folder.Path());
  ASSERT_FALSE(QZDm->Connected);
  ModalWatcher<Tz_About_bk> watcher([](Tz_About_bk* about) {
    // The literal must be changed together with the version date that the program shows.
    EXPECT_EQ(about->lVersion->Caption(), "версия от 24.01.2024"_a);
    EXPECT_EQ(about->lLastVer->Caption(), "последняя от"_a);
    EXPECT_FALSE(about->aSave->Visible());
    EXPECT_EQ(about->aCancel->Caption(), "Закрыть"_a);
    UserKey(Qt::Key_Escape);
  });
  EXPECT_EQ(ShowDataSetCard<Tz_About_bk>(nullptr, nullptr, TPlacement::Centre, nullptr, 0),
            mrCancel);
  EXPECT_EQ(watcher.Count(), 1);
  // Only the seven characters of the scheme are compared, so the address itself may change freely.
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
    // The cursor may change only after the mouse message has been handled, hence the wait instead
    // of a direct check.
    EXPECT_TRUE(
        WaitUntil("the hand over the address", [] { return Screen->Cursor() == crHandPoint; }));
    overAddress = Screen->Cursor();
    UserKey(Qt::Key_Escape);
  });
  ShowDataSetCard<Tz_About_bk>(nullptr, nullptr, TPlacement::Centre, nullptr, 0);
  // Without a box the callback would not have run and overAddress would mean nothing, so the test
  // stops here.
  ASSERT_EQ(watcher.Count(), 1);
  Application->ProcessMessages();
  EXPECT_EQ(overAddress, crHandPoint);
  EXPECT_EQ(Screen->Cursor(), crDefault);
  // The cursor belongs to the shared Screen. Resetting it even after a failed expectation keeps
  // the hand out of later tests.
  Screen->SetCursor(crDefault);
}

// A path is shortened only if the folder name is followed by a separator.
// "/opt/orvek/data/orvek.fdb" loses the 10 characters of "/opt/orvek" and the rest is stored with
// backslashes, as "\data\orvek.fdb". "/opt/orvek2/backup" begins with the same 10 characters but
// goes on with "2", so it stays whole. So do the folder itself and a path that differs in letter
// case.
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
  // The grid's Tag holds the current page. It is set before the columns are added, and the checks
  // below expect the column of page 1 to be visible and that of page 3 hidden straight away.
  grid.SetTag(1);
  // Page 0 puts a column outside the paging: it is still visible once the grid has moved to page
  // 3.
  TColumnXo* fixed = AddGridColumn(&grid, 0, "A", 10, TColumnAlign::Left, "A");
  TColumnXo* first = AddGridColumn(&grid, 1, "B", 0, TColumnAlign::Right, "B");
  TColumnXo* second = AddGridColumn(&grid, 3, "C", 20, TColumnAlign::Centre, "C", "0.00");
  EXPECT_TRUE(first->Visible());
  EXPECT_FALSE(second->Visible());
  EXPECT_TRUE(first->ReadOnly());
  // Equal minimum and maximum widths pin the column at the 20 it was added with.
  EXPECT_EQ(second->MinWidth(), 20);
  EXPECT_EQ(second->MaxWidth(), 20);
  // Titles are centred whatever the column's own alignment, which is Right here.
  EXPECT_EQ(first->Title()->Alignment(), taCenter);

  // Already on the first page with columns, so the step back changes nothing; page 0 does not
  // count as a page to go to.
  PriorColumnPage(&grid);
  EXPECT_EQ(grid.Tag(), 1);
  // Page 2 is empty: Right goes on to page 3.
  NextColumnPage(&grid);
  EXPECT_EQ(grid.Tag(), 3);
  EXPECT_TRUE(second->Visible());
  EXPECT_FALSE(first->Visible());
  EXPECT_TRUE(fixed->Visible());
  // No page above 3 has columns, so the grid stays there instead of wrapping round to 1.
  NextColumnPage(&grid);
  EXPECT_EQ(grid.Tag(), 3);
  PriorColumnPage(&grid);
  EXPECT_EQ(grid.Tag(), 1);
  EXPECT_TRUE(first->Visible());
}

}  // namespace

namespace {

// Settings alone takes Print's place; with Print it keeps its own. The
// buttons shown are on screen, the others are not.
TEST(BaseCardTest, SettingsTakesPrintsPlaceAndOnlyChosenButtonsShow) {
  const struct {
    Byte Flags;
    Integer NastrLeft;
  } cases[] = {{bkfNastr | bkfClose, 0}, {bkfPreview | bkfNastr | bkfSave, 88}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Flags);
    static Byte flags;
    flags = c.Flags;
    struct TFlaggedCard : TbkQ {
      TFlaggedCard(TComponent* owner, TDataSet* dataSet) : TbkQ(owner, dataSet) { Flags = flags; }
    };
    ModalWatcher<TbkQ> watcher([&](TbkQ* card) {
      EXPECT_TRUE(card->pLeft->Visible());
      EXPECT_EQ(card->bNastr->Left(), c.NastrLeft);
      EXPECT_TRUE(ShownOnScreen(card->bNastr, "the settings button"));
      EXPECT_EQ(OffScreen(card->bPreview), (c.Flags & bkfPreview) == 0);
      EXPECT_EQ(OffScreen(card->bSave), (c.Flags & bkfSave) == 0);
      // Only bkfClose is tested because neither row uses bkfCancel, which shows the same button; a
      // row with that flag would need it added here.
      EXPECT_EQ(OffScreen(card->bCancel), (c.Flags & bkfClose) == 0);
      // The arrows step between the buttons shown.
      TButton* first = (c.Flags & bkfPreview) ? card->bPreview : card->bNastr;
      // The expected neighbour follows from the row: settings then cancel in the first, print then
      // settings in the second.
      TButton* second = (c.Flags & bkfPreview) ? card->bNastr : card->bCancel;
      first->SetFocus();
      // Lets the focus change take effect before the arrow key is sent.
      Application->ProcessMessages();
      UserKey(Qt::Key_Right);
      EXPECT_EQ(card->ActiveControl(), second);
      UserKey(Qt::Key_Left);
      EXPECT_EQ(card->ActiveControl(), first);
      UserKey(Qt::Key_Escape);
    });
    EXPECT_EQ(ShowDataSetCard<TFlaggedCard>(nullptr, nullptr, TPlacement::Centre, nullptr, 0),
              mrCancel);
    EXPECT_EQ(watcher.Count(), 1);
  }
}

// A card over the caller's row: Ctrl+Enter posts the row, Esc takes the
// change back; a new row is announced when the card comes up.
class TRowCard : public TbkQ {
 public:
  TRowCard(TComponent* owner, TDataSet* dataSet) : TbkQ(owner, dataSet) {
    Flags = bkfSave | bkfCancel;
  }
  // Static because the card is created inside ShowDataSetCard and the test reads the count after
  // that call has returned. The test sets it back to 0 in every round.
  static inline int InsertActivations = 0;

 protected:
  void DoInsertActivate() override { ++InsertActivations; }
};

TEST(BaseCardTest, SaveEndsTheEditAndEscTakesItBack) {
  TComponent owner(nullptr);
  // The dataset belongs to owner, which frees it at the end of the test.
  auto* rows = new TMemoryDataSet(&owner);
  rows->FieldDefs()->Add("NAME", ftString, 20);
  rows->Open();
  rows->AppendRecord({"Старое"_a});
  // Stored is the text expected in the row afterwards; null marks the insert round, where the row
  // count is compared instead. There the count is 1 before the insert and must be 1 again after
  // Esc.
  const struct {
    bool Insert;
    int Key;
    Qt::KeyboardModifiers Modifiers;
    Integer Result;
    const char* Stored;
  } cases[] = {
      {false, Qt::Key_Escape, Qt::NoModifier, mrCancel, "Старое"},
      {false, Qt::Key_Return, Qt::ControlModifier, mrOk, "Новое"},
      {true, Qt::Key_Escape, Qt::NoModifier, mrCancel, nullptr},
      // Closed by the window manager, as by the window's close box.
      {false, Qt::Key_F4, Qt::AltModifier, mrCancel, "Старое"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Key);
    // Puts the old text back, since the Ctrl+Enter round leaves "Новое" in the row and the Alt+F4
    // round expects to end with "Старое".
    rows->First();
    rows->Edit();
    rows->FieldByName("NAME")->SetAsString("Старое"_a);
    rows->Post();
    const Integer count = rows->RecordCount();
    if (c.Insert)
      rows->Insert();
    else
      rows->Edit();
    // The change is already pending when the card opens, so closing the card has to post or cancel
    // it and leave the dataset in dsBrowse.
    rows->FieldByName("NAME")->SetAsString("Новое"_a);
    TRowCard::InsertActivations = 0;
    ModalWatcher<TRowCard> watcher([&](TRowCard*) { UserKey(c.Key, c.Modifiers); });
    EXPECT_EQ(ShowDataSetCard<TRowCard>(nullptr, rows, TPlacement::Centre, nullptr, 0), c.Result);
    EXPECT_EQ(rows->State(), dsBrowse);
    EXPECT_EQ(TRowCard::InsertActivations, c.Insert ? 1 : 0);
    if (c.Stored)
      EXPECT_EQ(rows->FieldByName("NAME")->AsString(), Utf8ToAnsi(c.Stored));
    else
      EXPECT_EQ(rows->RecordCount(), count);
  }
}

// The dataset form's editor set-up: tab order by call, editable ones white
// and tab stops, the others read-only on the button face; the fonts of the
// cards.
TEST(BaseFormTest, InitEditSetsUpEditorsInCallOrder) {
  std::unique_ptr<TfmBase> form(TCustomForm::Create<TfmBase>(nullptr));
  EXPECT_EQ(form->BorderStyle(), bsSizeable);
  // The form owns the editors as well as showing them, so they are freed with it.
  auto make = [&] {
    auto* edit = new TQZEditXo(form.get());
    edit->SetParent(form.get());
    return edit;
  };
  TQZEditXo* first = make();
  TQZEditXo* second = make();
  // The editor created second is set up first, so the tab order checked below can come only from
  // the order of the InitEdit calls, not from that of creation.
  form->InitEdit(second, "", form->DataSource, true, "", nullptr, nullptr);
  form->InitEdit(first, "", form->DataSource, false, "", nullptr, nullptr);
  // The read-only editor takes a number too, although it is no tab stop.
  EXPECT_EQ(form->TabCounter, 2);
  EXPECT_LT(second->TabOrder(), first->TabOrder());
  EXPECT_TRUE(second->TabStop());
  EXPECT_FALSE(second->ReadOnly());
  EXPECT_EQ(second->Color(), clWhite);
  EXPECT_FALSE(first->TabStop());
  EXPECT_TRUE(first->ReadOnly());
  EXPECT_EQ(first->Color(), clBtnFace);
  EXPECT_EQ(first->Font()->Name(), "Lucida Console");
  EXPECT_EQ(first->Font()->Size(), 9);
  // The editor's caption has a font of its own, apart from that of the text being edited.
  EXPECT_EQ(first->Caption()->Font()->Name(), "Verdana");
  EXPECT_EQ(first->Caption()->Font()->Size(), 8);
}

}  // namespace
