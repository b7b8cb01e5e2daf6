/*
 * Drives a data-bound grid with simulated keys, clicks and messages and checks the record, column,
 * selection, editor or search text that results. GridKeysTest gives the tests a focused grid with
 * a clean keyboard state; two fixtures derived from it swap in a check box column or make the grid
 * read-only for typed searches. Within a test the steps build on each other, since a key acts on
 * the record and column the previous one left. Answers to modal questions must be queued before
 * the key that raises them. Tests that change a global timeout or hook put it back themselves, as
 * the fixtures do not.
 */
#include "grid/grid/DBGridXoKeys.h"

#include "DBGridTestSupport.h"
#include "grid/grid/DBGridXoCenter.h"
#include "grid/grid/DBGridXoSelection.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Dialogs.h"
#include "tests/platform/ui/UiTestControls.h"

namespace {

// Sets only the modal result and leaves the other fields of the answer at their defaults.
TDialogAnswer Answer(TModalResult result) {
  TDialogAnswer answer;
  answer.Result = result;
  return answer;
}

struct GridKeysTest : DBGridFixture {
  void SetUp() override {
    DBGridFixture::SetUp();
    ResetKeyboardState();
    // The grid needs the focus before the first key, and the pending messages are run so that the
    // focus change has been handled by then.
    Grid->SetFocus();
    Application->ProcessMessages();
  }
  void TearDown() override {
    // An answer a failed test left queued would otherwise be given to a dialog of the next test.
    ClearDialogAnswers();
    ResetKeyboardState();
    DBGridFixture::TearDown();
  }
  // Sends a key as a Russian layout gives it: the key code is the Cyrillic letter's own code and
  // the text is Cyrillic, so a shortcut that compares only with Latin letters would miss it. The
  // keyboard state is cleared afterwards so that a modifier does not carry over to the next key.
  void Russian(int qtKey, const char* utf8, Qt::KeyboardModifiers modifiers) {
    RealKey(Grid->Handle(), qtKey, modifiers, QString::fromUtf8(utf8));
    ResetKeyboardState();
  }
};

TEST_F(GridKeysTest, NavigationKeys) {
  struct Step {
    const char* name;
    Word key;
    TShiftState shift;
    Integer recNo;
    Integer column;
  };
  // The steps form one walk, not separate cases: each row expects the position reached from the
  // row before, so inserting or reordering a row changes the ones after it. Record numbers count
  // from 1 and columns from 0. The page size is read from the grid, so with 8 visible rows PgDn
  // would go from record 2 to record 10.
  const Step steps[] = {
      {"Down", VK_DOWN, {}, 2, 0},
      {"Right", VK_RIGHT, {}, 2, 1},
      {"Ctrl+Right: last column", VK_RIGHT, {ssCtrl}, 2, 2},
      {"Home: first column", VK_HOME, {}, 2, 0},
      {"End: last column", VK_END, {}, 2, 2},
      {"Ctrl+Left", VK_LEFT, {ssCtrl}, 2, 0},
      {"PgDn: a page of rows", VK_NEXT, {}, 2 + Grid->GetVisibleDataRowCount(), 0},
      {"Ctrl+End", VK_END, {ssCtrl}, 30, 0},
      {"Up", VK_UP, {}, 29, 0},
      {"Ctrl+Home", VK_HOME, {ssCtrl}, 1, 0},
      {"Tab", VK_TAB, {}, 1, 1},
      {"Shift+Tab", VK_TAB, {ssShift}, 1, 0},
      {"Shift+Tab past the first column of the first record", VK_TAB, {ssShift}, 1, 2},
  };
  for (const Step& step : steps) {
    PressKey(step.key, step.shift);
    EXPECT_EQ(Data->RecNo(), step.recNo) << step.name;
    EXPECT_EQ(Grid->SelectedIndex(), step.column) << step.name;
  }
}

// With a footer under the rows, the last record that Ctrl+End and PgDn
// reach is shown whole above it, and PgUp walks back to the first.
TEST_F(GridKeysTest, TheLastRecordShowsWholeAboveTheFooter) {
  Grid->SetFooterRowCount(1);
  Application->ProcessMessages();
  // A failed ASSERT_EQ in here returns from the lambda only; the test itself goes on with its next
  // step.
  const auto expectCurrentRowWhole = [&](const char* after) {
    const TRect row = Grid->CellRect(1, Grid->Row());
    // The footer is the first row after the data rows.
    ASSERT_EQ(Grid->ContraRowCount(), 1) << after;
    // Rows count from 0, so the index RowCount() is one past the last data row.
    const TRect footer = Grid->CellRect(1, Grid->RowCount());
    // An empty rectangle, with top and bottom both 0, could pass the two checks below, so the row
    // must first be seen to have a height.
    EXPECT_GT(row.Bottom, row.Top) << after;
    EXPECT_LE(row.Bottom, footer.Top) << after;
    EXPECT_LE(footer.Bottom, Grid->ClientHeight()) << after;
  };
  PressKey(VK_END, {ssCtrl});
  EXPECT_EQ(Data->RecNo(), 30);
  expectCurrentRowWhole("Ctrl+End");
  Integer presses = 0;
  // The limit of 30 presses ends the loop if a key stops moving the record; the check on the
  // record number then fails instead of the test hanging.
  for (; presses < 30 && Data->RecNo() > 1; ++presses)
    PressKey(VK_PRIOR);
  EXPECT_EQ(Data->RecNo(), 1);
  // Shows that PgUp moves by whole pages: with 8 visible rows, 30 / 8 + 1 allows at most 4
  // presses.
  EXPECT_LE(presses, 30 / Grid->GetVisibleDataRowCount() + 1);
  for (presses = 0; presses < 30 && Data->RecNo() < 30; ++presses)
    PressKey(VK_NEXT);
  EXPECT_EQ(Data->RecNo(), 30);
  expectCurrentRowWhole("PgDn");
}

TEST_F(GridKeysTest, TabAndDownAppendAtTheEndUpCancels) {
  // Tab appends only from the last column of the last record, so both are set first; the new
  // record then starts at column 0.
  Data->Last();
  Grid->SetSelectedIndex(2);
  PressKey(VK_TAB);
  EXPECT_EQ(Data->State(), dsInsert);
  EXPECT_EQ(Grid->SelectedIndex(), 0);
  // An untouched new record: Down keeps it, Up drops it.
  PressKey(VK_DOWN);
  EXPECT_EQ(Data->State(), dsInsert);
  PressKey(VK_UP);
  EXPECT_EQ(Data->State(), dsBrowse);
  EXPECT_EQ(Data->RecordCount(), 30);
  EXPECT_EQ(Data->RecNo(), 30);
  // Shift+Tab on the first column goes to the record before, last column.
  PressKey(VK_TAB, {ssShift});
  EXPECT_EQ(Data->RecNo(), 29);
  EXPECT_EQ(Grid->SelectedIndex(), 2);
  // Without alopAppendXo nothing is appended.
  Grid->SetAllowedOperations({alopInsertXo, alopUpdateXo, alopDeleteXo});
  // The Shift+Tab above left the grid on record 29, where Down would simply move on to 30 and
  // prove nothing about appending.
  Data->Last();
  PressKey(VK_DOWN);
  EXPECT_EQ(Data->State(), dsBrowse);
}

TEST_F(GridKeysTest, CtrlDeleteAsksAndDeletes) {
  Data->SetRecNo(3);
  // The answer is queued first because the question is modal and is asked while the key is being
  // handled.
  AnswerNextDialog(Answer(mrCancel));
  PressKey(VK_DELETE, {ssCtrl});
  EXPECT_EQ(LastShownDialog().Text, "Delete record?");
  EXPECT_EQ(Data->RecordCount(), 30);
  AnswerNextDialog(Answer(mrOk));
  PressKey(VK_DELETE, {ssCtrl});
  EXPECT_EQ(Data->RecordCount(), 29);
  // Several selected records go together.
  Grid->SetOptions(Grid->Options().Include(dgMultiSelect));
  Data->First();
  // Marks the row of the current record, so the data set has to move between the two calls. With
  // both rows marked, one confirmed delete takes the count from 29 to 27.
  Grid->SelectedRows()->SetCurrentRowSelected(true);
  Data->Next();
  Grid->SelectedRows()->SetCurrentRowSelected(true);
  AnswerNextDialog(Answer(mrOk));
  PressKey(VK_DELETE, {ssCtrl});
  EXPECT_EQ(LastShownDialog().Text, "Delete all selected records?");
  EXPECT_EQ(Data->RecordCount(), 27);
  // Read-only grid or no delete operation: nothing, not even a question.
  Grid->SetReadOnly(true);
  PressKey(VK_DELETE, {ssCtrl});
  Grid->SetReadOnly(false);
  Grid->SetAllowedOperations({alopUpdateXo});
  PressKey(VK_DELETE, {ssCtrl});
  EXPECT_EQ(Data->RecordCount(), 27);
  // The three queued answers were used up by the three questions asked above; none was queued for
  // the two refused deletes.
  EXPECT_EQ(PendingDialogAnswers(), 0);
}

TEST_F(GridKeysTest, EnterAsTabAndTheDeleteKeyOnARectangle) {
  Grid->SetOptionsXo(Grid->OptionsXo().Include(dghEnterAsTab));
  PressKey(VK_RETURN);
  EXPECT_EQ(Grid->SelectedIndex(), 1);
  PressKey(VK_RETURN, {ssShift});
  EXPECT_EQ(Grid->SelectedIndex(), 0);
  // Ctrl+Delete over a rectangle: with geaDeleteXo the cells' command, no
  // record goes; without it the current record is deleted.
  Grid->SetOptions(Grid->Options().Include(dgMultiSelect).Exclude(dgConfirmDelete));
  Grid->SetEditActions({geaDeleteXo});
  // With dgMultiSelect but not dgRowSelect, Shift+Down marks a rectangle of cells instead of whole
  // records.
  PressKey(VK_DOWN, {ssShift});
  ASSERT_EQ(Grid->Selection()->SelectionType(), gstRectangle);
  PressKey(VK_DELETE, {ssCtrl});
  EXPECT_EQ(Data->RecordCount(), 30);
  Grid->SetEditActions({});
  PressKey(VK_DELETE, {ssCtrl});
  EXPECT_EQ(Data->RecordCount(), 29);
}

TEST_F(GridKeysTest, RussianCtrlEsCopiesAndCtrlASelectsAll) {
  Grid->SetOptions(Grid->Options().Include(dgMultiSelect));
  Data->SetRecNo(7);
  // A known text in the clipboard shows that the first Rl+C, which is not allowed yet, leaves it
  // untouched.
  Clipboard()->SetAsText("прежнее"_a);
  Russian(0x421, "с", Qt::ControlModifier);
  EXPECT_EQ(Clipboard()->AsText(), "прежнее"_a) << "copy is not an allowed edit action";
  Grid->SetEditActions({geaCopyXo, geaSelectAllXo});
  Russian(0x421, "с", Qt::ControlModifier);
  EXPECT_EQ(Clipboard()->AsText(), "ООО Ромашка"_a);
  // On the Russian layout this letter sits on the key of the Latin A, as the one above sits on the
  // key of C.
  Russian(0x424, "ф", Qt::ControlModifier);
  EXPECT_EQ(Grid->Selection()->SelectionType(), gstAll);
  PressKey(VK_ESCAPE);
  EXPECT_EQ(Grid->Selection()->SelectionType(), gstNon);
}

TEST_F(GridKeysTest, ShiftDownSelectsRowsInRowMode) {
  Grid->SetOptions(Grid->Options().Include(dgMultiSelect).Include(dgRowSelect));
  Data->SetRecNo(2);
  for (int i = 0; i < 3; ++i)
    PressKey(VK_DOWN, {ssShift});
  // The starting record counts too: three presses from record 2 select records 2 to 5. Shift+Up
  // then gives one back, and a plain Down clears the selection.
  EXPECT_EQ(Grid->SelectedRows()->Count(), 4);
  PressKey(VK_UP, {ssShift});
  EXPECT_EQ(Grid->SelectedRows()->Count(), 3);
  PressKey(VK_DOWN);
  EXPECT_EQ(Grid->SelectedRows()->Count(), 0);
}

TEST_F(GridKeysTest, ColumnExitHandlerThatThrowsLeavesTheColumn) {
  Integer exits = 0;
  // Only the first call throws, so the same move can be tried twice: the exception reaches the
  // caller with the column still at 0, and the second try arrives at column 1.
  Grid->OnColExit = [&](TObject*) {
    if (++exits == 1)
      throw Exception("Нельзя покинуть столбец"_a);
  };
  EXPECT_THROW(Grid->SelectDataColumn(1, 0, false), Exception);
  EXPECT_EQ(Grid->SelectedIndex(), 0);
  Grid->SelectDataColumn(1, 0, false);
  EXPECT_EQ(Grid->SelectedIndex(), 1);
  EXPECT_EQ(exits, 2);
}

TEST_F(GridKeysTest, DecimalPointBecomesTheSeparatorInNumbers) {
  // The expected texts hold only with a comma as the decimal separator, so another setting stops
  // the test here.
  ASSERT_EQ(FormatSettings.DecimalSeparator, ',');
  Grid->SetSelectedIndex(1);
  // Sent to the grid, this key opens the editor with the converted character already in it. The
  // later keys go to GetFocus(), because the editor has the focus by then.
  RealKey(Grid->Handle(), Qt::Key_Period, Qt::NoModifier, ".");
  ASSERT_TRUE(Grid->InplaceEditor());
  EXPECT_EQ(Grid->InplaceEditor()->Text(), ",");
  // Typed on in the editor, too.
  RealKey(GetFocus(), Qt::Key_5, Qt::NoModifier, "5");
  RealKey(GetFocus(), Qt::Key_Period, Qt::NoModifier, ".");
  // The second point is converted as well, not refused, although the text is then no valid number.
  EXPECT_EQ(Grid->InplaceEditor()->Text(), ",5,");
  PressKey(VK_ESCAPE);
  PressKey(VK_ESCAPE);
  // A text column keeps the point as typed; the conversion depends on the column's field.
  Grid->SetSelectedIndex(0);
  RealKey(Grid->Handle(), Qt::Key_Period, Qt::NoModifier, ".");
  EXPECT_EQ(Grid->InplaceEditor()->Text(), ".");
}

TEST_F(GridKeysTest, EscIsClaimedWhileTheRecordIsModified) {
  // A result of 0 leaves Esc to the form, for example to close a dialog; 1 keeps it for the grid,
  // which needs it to cancel the changed record.
  EXPECT_EQ(Grid->Perform(CM_WANTSPECIALKEY, VK_ESCAPE, 0), 0);
  Data->Edit();
  Data->FieldByName("NOTE")->SetAsString("правка"_a);
  EXPECT_EQ(Grid->Perform(CM_WANTSPECIALKEY, VK_ESCAPE, 0), 1);
  PressKey(VK_ESCAPE);
  EXPECT_EQ(Data->State(), dsBrowse);
  EXPECT_TRUE(Data->FieldByName("NOTE")->IsNull());
}

TEST_F(GridKeysTest, IndicatorTitlePressAndMenu) {
  Grid->SetOptions(Grid->Options().Include(dgMultiSelect));
  // The qualified name calls the base class's own handling directly, even if a derived grid
  // overrides it. The first press selects everything and the second clears it.
  Grid->TCustomDBGridXo::IndicatorTitleMouseDown({0, 0}, mbLeft, {}, 2, 2);
  EXPECT_EQ(Grid->Selection()->SelectionType(), gstAll);
  Grid->TCustomDBGridXo::IndicatorTitleMouseDown({0, 0}, mbLeft, {}, 2, 2);
  EXPECT_EQ(Grid->Selection()->SelectionType(), gstNon);

  Grid->SetEditActions({geaCopyXo, geaSelectAllXo});
  TPopupMenu* menu = nullptr;
  // The menu pointer goes in as null and is filled in by the call.
  Grid->DefaultBuildIndicatorTitleMenu(menu);
  ASSERT_TRUE(menu);
  std::vector<AnsiString> captions;
  std::vector<bool> enabled;
  for (Integer i = 0; i < menu->Items()->Count(); ++i) {
    captions.push_back(menu->Items()->Items(i)->Caption());
    enabled.push_back(menu->Items()->Items(i)->Enabled());
  }
  EXPECT_EQ(captions, (std::vector<AnsiString>{"Видимые столбцы"_a, "Вырезать"_a, "Копировать"_a,
                                               "Вставить"_a, "Удалить"_a, "Выбрать все"_a}));
  // In the order of the captions: only Copy and Select all are enabled among the edit commands,
  // matching the two edit actions set above. The visible columns item does not depend on them.
  EXPECT_EQ(enabled, (std::vector<bool>{true, false, true, false, false, true}));
  menu->Items()->Items(5)->Click();
  EXPECT_EQ(Grid->Selection()->SelectionType(), gstAll);

  // With a title button the menu pops up; Esc closes it.
  Grid->IndicatorTitle()->TitleButton = true;
  // Posted, not sent, and before the press: the message waits in the queue until the open menu's
  // message loop takes it. Posted after the press it would come too late, as the call returns only
  // once the menu is closed.
  PostMessage(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 1);
  Grid->TCustomDBGridXo::IndicatorTitleMouseDown({0, 0}, mbLeft, {}, 2, 2);
  EXPECT_FALSE(Grid->IndicatorTitlePressed());
  // Without the title button this press would have cleared the selection, as it did above; now it
  // only opens the menu.
  EXPECT_EQ(Grid->Selection()->SelectionType(), gstAll);
}

// The indicator's title as the user meets it on a plain data grid: a click
// selects everything and the next one clears it.
TEST_F(GridKeysTest, ClicksOnTheIndicatorTitleSelectAllAndClear) {
  auto* grid = new TDBGridXo(Form);
  grid->SetParent(Form);
  grid->SetBounds(0, 0, 400, 260);
  grid->SetDataSource(Source);
  grid->SetOptions(grid->Options().Include(dgMultiSelect).Include(dgIndicator));
  // The fixture's grid is hidden so that it neither covers the new one nor takes its clicks; both
  // share the same data source.
  Grid->SetVisible(false);
  grid->SetFocus();
  Application->ProcessMessages();
  // Cell 0, 0 is where the indicator column meets the title row. It is measured after the messages
  // have run, so that the layout is settled.
  const TRect title = grid->CellRect(0, 0);
  const TPoint at{(title.Left + title.Right) / 2, (title.Top + title.Bottom) / 2};
  ClickAt(grid->Handle(), at.X, at.Y);
  EXPECT_EQ(grid->Selection()->SelectionType(), gstAll);
  ClickAt(grid->Handle(), at.X, at.Y);
  EXPECT_EQ(grid->Selection()->SelectionType(), gstNon);
}

struct GridCheckKeysTest : GridKeysTest {
  TMemoryDataSet* Flags = nullptr;
  void SetUp() override {
    GridKeysTest::SetUp();
    Flags = new TMemoryDataSet(Form);
    Flags->FieldDefs()->Add("NAME", ftString, 20);
    Flags->FieldDefs()->Add("PAID", ftBoolean);
    Flags->Open();
    Flags->AppendRecord({"Аренда"_a, false});
    Flags->AppendRecord({"Связь"_a, true});
    // Appending leaves the last record current, so the tests are put back on the first one, whose
    // PAID is false.
    Flags->First();
    Grid->Columns()->Clear();
    Source->SetDataSet(Flags);
    AddColumn("NAME", "Статья"_a);
    AddColumn("PAID", "Оплачено"_a)->SetCheckboxes(true);
    // Selects the check box column, on which the keys are to act.
    Grid->SetSelectedIndex(1);
  }
};

TEST_F(GridCheckKeysTest, SpaceStepsACheckBoxDeleteEmptiesIt) {
  RealKey(Grid->Handle(), Qt::Key_Space, Qt::NoModifier, " ");
  EXPECT_TRUE(Flags->FieldByName("PAID")->AsBoolean());
  // The space changes the value directly and must not open a text editor on the cell.
  EXPECT_FALSE(Grid->EditorMode());
  RealKey(Grid->Handle(), Qt::Key_Space, Qt::NoModifier, " ");
  EXPECT_FALSE(Flags->FieldByName("PAID")->AsBoolean());
  PressKey(VK_DELETE);
  EXPECT_TRUE(Flags->FieldByName("PAID")->IsNull());
  // In row mode a space is only a space.
  Flags->Cancel();
  // The edit was cancelled just above, so a data set still browsing after the next space shows
  // that the key started no edit.
  Grid->SetOptions(Grid->Options().Include(dgRowSelect));
  RealKey(Grid->Handle(), Qt::Key_Space, Qt::NoModifier, " ");
  EXPECT_EQ(Flags->State(), dsBrowse);
}

struct GridIncSearchTest : GridKeysTest {
  void SetUp() override {
    GridKeysTest::SetUp();
    // In a read-only grid a typed letter cannot start an edit, which leaves it to the search.
    Grid->SetReadOnly(true);
  }
  // Unlike a key sent to the focused window, these go straight to the grid. The key code is the
  // upper-case letter, while the text keeps the case as written.
  void Type(const char* utf8) {
    const QString text = QString::fromUtf8(utf8);
    for (QChar ch : text)
      RealKey(Grid->Handle(), ch.toUpper().unicode(), Qt::NoModifier, QString(ch));
  }
};

TEST_F(GridIncSearchTest, WithoutATimeOutAPauseNeverEndsTheSearch) {
  const Integer saved = GridIncrementalSearchTimeout;
  GridIncrementalSearchTimeout = -1;
  Grid->SetOptionsXo(Grid->OptionsXo().Include(dghPreferIncSearch));
  Type("ип");
  // The timeout is put back before the checks; the timer state they look at was settled while the
  // letters were typed.
  GridIncrementalSearchTimeout = saved;
  EXPECT_EQ(Data->RecNo(), 15);
  EXPECT_TRUE(Grid->IncSearching());
  EXPECT_FALSE(Grid->IncSearchTimerRunning()) << "a timer would end the search after a pause";
}

TEST_F(GridIncSearchTest, TypingFindsTheRecordAndThePauseEndsIt) {
  Grid->SetOptionsXo(Grid->OptionsXo().Include(dghPreferIncSearch));
  Type("ип");
  EXPECT_EQ(Data->RecNo(), 15);
  // The letters were typed in lower case and read back in upper case: the search does not depend
  // on case.
  EXPECT_EQ(Grid->IncSearchText(), "ИП"_a);
  EXPECT_TRUE(Grid->IncSearchTimerRunning());
  // A letter that matches nothing is dropped.
  Type("ж");
  EXPECT_EQ(Grid->IncSearchText(), "ИП"_a);
  EXPECT_EQ(Data->RecNo(), 15);
  // Backspace shortens without searching again.
  PressKey(VK_BACK);
  EXPECT_EQ(Grid->IncSearchText(), "И"_a);
  EXPECT_EQ(Data->RecNo(), 15);
  // Delivers the timer message by hand, so the test does not have to wait for the real pause.
  SendMessage(Grid->Handle(), WM_TIMER, TCustomDBGridXo::IncSearchTimerId, 0);
  EXPECT_FALSE(Grid->IncSearching());
  EXPECT_TRUE(Grid->IncSearchText().empty());
  // Next and prior matches.
  Type("клиент 2");
  // The search is not limited to the records below the current one: from record 15 it finds record
  // 2. The next name beginning with the same text is on record 20, and Ctrl+Shift+Enter goes back
  // from there.
  EXPECT_EQ(Data->RecNo(), 2);
  PressKey(VK_RETURN, {ssCtrl});
  EXPECT_EQ(Data->RecNo(), 20);
  PressKey(VK_RETURN, {ssCtrl, ssShift});
  EXPECT_EQ(Data->RecNo(), 2);
  PressKey(VK_RIGHT);
  EXPECT_FALSE(Grid->IncSearching());
}

TEST_F(GridIncSearchTest, CtrlFStartsASearchWithoutTimeoutThenOpensTheFindDialog) {
  Grid->SetOptionsXo(Grid->OptionsXo().Include(dghIncSearch));
  // Static, so that the hook's lambda can count without capturing anything; it is set to 0
  // separately because a static keeps its value if the test is repeated in one run.
  static Integer dialogs;
  dialogs = 0;
  GridFindDialogHook = [](TCustomDBGridXo*, const AnsiString&, TStrings*, bool) { ++dialogs; };
  // The destructor removes the hook however the test ends, so no later test calls it.
  struct Reset {
    ~Reset() { GridFindDialogHook = nullptr; }
  } reset;
  PressKey('F', {ssCtrl});
  EXPECT_TRUE(Grid->IncSearching());
  EXPECT_FALSE(Grid->IncSearchTimerRunning());
  Type("по");
  EXPECT_EQ(Data->RecNo(), 30);
  // A search started with Ctrl+F gets no timer even after letters are typed, unlike one started by
  // typing.
  EXPECT_FALSE(Grid->IncSearchTimerRunning());
  PressKey('F', {ssCtrl});
  EXPECT_FALSE(Grid->IncSearching());
  EXPECT_EQ(dialogs, 1);
  // Enter ends a search and is then a plain Enter.
  PressKey('F', {ssCtrl});
  PressKey(VK_RETURN);
  EXPECT_FALSE(Grid->IncSearching());
}

// As in the program, where a pause never ends a search: a record move by a
// key or the wheel ends the search, and the next letter starts a new one.
TEST_F(GridIncSearchTest, MovingTheRecordEndsTheSearch) {
  const Integer saved = GridIncrementalSearchTimeout;
  GridIncrementalSearchTimeout = -1;
  struct Restore {
    Integer value;
    ~Restore() { GridIncrementalSearchTimeout = value; }
  } restore{saved};
  Grid->SetOptionsXo(Grid->OptionsXo().Include(dghPreferIncSearch));
  for (const char* how : {"Down", "the wheel"}) {
    SCOPED_TRACE(how);
    Data->First();
    Type("ип");
    ASSERT_EQ(Data->RecNo(), 15);
    // Compares the characters; comparing two const char pointers would compare addresses.
    if (how == std::string("Down"))
      PressKey(VK_DOWN);
    else
      SystemClientWheel(Grid->Handle(), 50, 50, -1);
    // Down and one wheel notch each move a single record on from the match, 15 to 16.
    EXPECT_EQ(Data->RecNo(), 16);
    EXPECT_FALSE(Grid->IncSearching());
    Type("по");
    // Had the old search gone on, the new letters would have been added to its text and would not
    // have led to record 30.
    EXPECT_EQ(Data->RecNo(), 30) << "the letters went on the old search text";
    // Ends this pass's search so that the next one starts with an empty search text.
    PressKey(VK_ESCAPE);
  }
}

}  // namespace
