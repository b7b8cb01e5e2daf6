/*
 * Drives the grid's cell editor and the drop-downs it can show, a pick list, a calendar, a
 * calculator and a list of recently used texts, mostly through key, wheel and mouse events. The
 * tests choose a column's settings, move to a record, open the editor and then compare its text
 * and list state with the dataset. Text shown in the editor and the value stored in the field are
 * checked separately, so several tests leave the record with Down and come back before reading the
 * field. The fixture gives the third column a three-item pick list and clears the keyboard state
 * around each test.
 */
#include "DBGridTestSupport.h"
#include "grid/editors/CalculatorXo.h"
#include "grid/editors/PopupMonthCalendarXo.h"
#include "grid/grid/DBGridXoInplaceEdit.h"
#include "platform/runtime/CodePages.h"
#include "platform/runtime/DateTime.h"
#include "platform/ui/Themes.h"
#include "tests/platform/ui/UiTestControls.h"

namespace {

struct GridDropDownTest : DBGridFixture {
  TColumnXo* Note = nullptr;
  void SetUp() override {
    DBGridFixture::SetUp();
    ResetKeyboardState();
    Note = (*Grid->Columns())[2];
    Note->PickList()->SetText("Аренда\r\nСвязь\r\nТранспорт"_a);
    Grid->SetFocus();
    Application->ProcessMessages();
  }
  void TearDown() override {
    ResetKeyboardState();
    DBGridFixture::TearDown();
  }
  TDBGridInplaceEdit* Editor() const {
    return dynamic_cast<TDBGridInplaceEdit*>(Grid->InplaceEditor());
  }
  // Selects the column first, because F2 opens the editor on the selected cell. The result is null
  // when the grid has no editor of this class, so callers assert it before use.
  TDBGridInplaceEdit* OpenEditor(Integer column) {
    Grid->SetSelectedIndex(column);
    PressKey(VK_F2);
    return Editor();
  }
  // Goes through UTF-8 to get one QChar per Cyrillic letter, then sends the upper-case letter as
  // the key code and the letter itself as its text. The focus is read again for each letter, since
  // the first one typed in a cell can open the editor and move the focus there.
  void Type(const AnsiString& text) {
    for (QChar ch : QString::fromStdString(AnsiToUtf8(text)))
      RealKey(GetFocus(), ch.toUpper().unicode(), Qt::NoModifier, QString(ch));
  }
  // The message is posted, not sent, so the queue is pumped here to have the key handled before
  // the caller checks anything.
  void SysKey(Word key) {
    PostMessage(GetFocus(), WM_SYSKEYDOWN, key, KF_ALTDOWN | 1);
    Application->ProcessMessages();
  }
};

TEST_F(GridDropDownTest, APickListOpensPreviewsAndAcceptsOrRestores) {
  // Record 5 has an empty note, so an empty editor after Esc shows that the old text came back.
  Data->SetRecNo(5);
  TDBGridInplaceEdit* editor = OpenEditor(2);
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->EditStyle(), iesPickList);
  EXPECT_TRUE(editor->ButtonControl(0)->Visible());
  EXPECT_EQ(editor->ButtonWidth(), GetSystemMetrics(SM_CXVSCROLL));
  SysKey(VK_DOWN);
  ASSERT_TRUE(editor->ListVisible());
  EXPECT_EQ(editor->PickList()->Items()->Count(), 3);
  // With no item chosen yet, the first Down lands on item 0 and the second on item 1, "Связь".
  PressKey(VK_DOWN);
  PressKey(VK_DOWN);
  EXPECT_EQ(editor->Text(), "Связь"_a);
  // Esc undoes the preview.
  PressKey(VK_ESCAPE);
  EXPECT_FALSE(editor->ListVisible());
  EXPECT_TRUE(editor->Text().empty());
  SysKey(VK_DOWN);
  // The wheel walks the open list, not the grid.
  const Integer recNo = Data->RecNo();
  SystemClientWheel(editor->Handle(), 5, 5, -1);
  Application->ProcessMessages();
  EXPECT_EQ(editor->Text(), "Аренда"_a);
  EXPECT_EQ(Data->RecNo(), recNo);
  PressKey(VK_RETURN);
  EXPECT_FALSE(editor->ListVisible());
  EXPECT_EQ(editor->Text(), "Аренда"_a);
  // With the list closed, Down belongs to the grid: it leaves the record, which stores the text.
  PressKey(VK_DOWN);
  Data->SetRecNo(5);
  EXPECT_EQ(Data->FieldByName("NOTE")->AsString(), "Аренда"_a);
}

TEST_F(GridDropDownTest, AKeyListLimitsThePickListAndReadOnlyHasNoButton) {
  // Two keys against three texts: only the texts that have a key are offered, hence a count of 2.
  Note->KeyList()->SetText("А\r\nС"_a);
  TDBGridInplaceEdit* editor = OpenEditor(2);
  ASSERT_TRUE(editor);
  SysKey(VK_DOWN);
  ASSERT_TRUE(editor->ListVisible());
  EXPECT_EQ(editor->PickList()->Items()->Count(), 2);
  PressKey(VK_ESCAPE);
  PressKey(VK_ESCAPE);
  // The pick list still holds its three texts, so the simple style below comes from the read-only
  // column alone.
  Note->KeyList()->Clear();
  Note->SetReadOnly(true);
  editor = OpenEditor(2);
  EXPECT_EQ(editor->EditStyle(), iesSimple);
  EXPECT_EQ(editor->ButtonWidth(), 0);
}

TEST_F(GridDropDownTest, AnExtraButtonAloneDecidesTheStyleAndItsShortCutPressesIt) {
  // Hides the column's own button, number 0, which makes the extra button, number 1, the first
  // visible one.
  Note->SetButtonStyle(cbsNone);
  TEditButtonXo* extra = Note->EditButtons()->Add();
  extra->SetVisible(true);
  extra->SetStyle(ebsDropDownXo);
  extra->SetShortCut(ShortCut(VK_F4, {}));
  Integer clicks = 0;
  // The handler leaves its bool argument alone, so the click is counted and the list still opens.
  extra->OnClick = [&](TObject*, bool&) { ++clicks; };
  TDBGridInplaceEdit* editor = OpenEditor(2);
  ASSERT_TRUE(editor);
  EXPECT_FALSE(editor->ButtonControl(0)->Visible());
  EXPECT_EQ(editor->GetFirstVisibleButton(), 1);
  EXPECT_EQ(editor->EditStyle(), iesPickList);
  PressKey(VK_F4);
  EXPECT_TRUE(editor->ListVisible());
  EXPECT_EQ(clicks, 1);
  // A second press and click of the first visible button closes the list.
  bool autoRepeat = false;
  bool handled = false;
  editor->EditButtonDown(editor->ButtonControl(1), true, autoRepeat, handled);
  editor->EditButtonClick(editor->ButtonControl(1));
  EXPECT_FALSE(editor->ListVisible());
}

TEST_F(GridDropDownTest, FlatButtonsWithThemesHaveNoSeparators) {
  TEditButtonXo* extra = Note->EditButtons()->Add();
  extra->SetVisible(true);
  extra->SetWidth(20);
  Grid->SetFlat(true);
  struct Case {
    bool themes;
    // Two 1-pixel separators, less the last pixel, without themes.
    Integer separatorPixels;
  };
  for (const Case c : {Case{true, 0}, Case{false, 1}}) {
    SetThemesEnabled(c.themes);
    TDBGridInplaceEdit* editor = OpenEditor(2);
    ASSERT_TRUE(editor);
    editor->UpdateEditButtons();
    EXPECT_EQ(editor->ButtonSeparator(0)->Visible(), !c.themes);
    EXPECT_EQ(editor->ButtonWidth(), FlatButtonWidth() + 20 + c.separatorPixels) << c.themes;
    // Ends the editing so that the next case opens the editor anew under the other theme setting.
    PressKey(VK_ESCAPE);
  }
  SetThemesEnabled(true);
}

TEST_F(GridDropDownTest, UpDownButtonsStepTheNumber) {
  TColumnXo* sum = (*Grid->Columns())[1];
  sum->SetButtonStyle(cbsUpDown);
  sum->SetIncrement(100);
  Data->SetRecNo(2);
  TDBGridInplaceEdit* editor = OpenEditor(1);
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->EditStyle(), iesUpDown);
  // False steps up and true steps down: 2234.5 + 100 = 2334.5, then two steps down give 2134.5.
  editor->EditButtonPressed(false);
  EXPECT_DOUBLE_EQ(Data->FieldByName("SUMMA")->AsFloat(), 2334.5);
  editor->EditButtonPressed(true);
  editor->EditButtonPressed(true);
  EXPECT_DOUBLE_EQ(Data->FieldByName("SUMMA")->AsFloat(), 2134.5);
}

TEST_F(GridDropDownTest, TheCalendarKeepsTheTimeOfADateTimeField) {
  TMemoryDataSet payments(Form);
  payments.FieldDefs()->Add("PAID", ftDateTime);
  payments.Open();
  payments.AppendRecord({EncodeDate(2026, 3, 14) + EncodeTime(15, 30, 0, 0)});
  Grid->Columns()->Clear();
  Source->SetDataSet(&payments);
  AddColumn("PAID", "Оплачено"_a);
  TDBGridInplaceEdit* editor = OpenEditor(0);
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->EditStyle(), iesCalendar);
  SysKey(VK_DOWN);
  ASSERT_TRUE(editor->ListVisible());
  EXPECT_EQ(editor->Calendar()->Date(), EncodeDate(2026, 3, 14));
  editor->Calendar()->SetDate(EncodeDate(2026, 4, 1));
  // True accepts the chosen date. Only the day is replaced, so 15:30 from the old value stays in
  // the field.
  editor->CloseUp(true);
  EXPECT_EQ(payments.FieldByName("PAID")->AsDateTime(),
            EncodeDate(2026, 4, 1) + EncodeTime(15, 30, 0, 0));
  payments.Cancel();
  // The dataset is local to this test while the source belongs to the fixture, so it is detached
  // before it is destroyed.
  Source->SetDataSet(nullptr);
}

TEST_F(GridDropDownTest, TheCalculatorWorksOnTheNumber) {
  TColumnXo* sum = (*Grid->Columns())[1];
  sum->SetButtonStyle(cbsDropDown);
  Data->SetRecNo(2);
  TDBGridInplaceEdit* editor = OpenEditor(1);
  ASSERT_TRUE(editor);
  EXPECT_TRUE(editor->UsesCalculator());
  SysKey(VK_DOWN);
  ASSERT_TRUE(editor->ListVisible());
  EXPECT_EQ(editor->Calculator()->DisplayText(), "2234,5") << "read without the separators";
  // The keys go to the editor's window, yet the open calculator works on them: 2234.5 * 2 = 4469.
  // Enter then accepts the result and closes it.
  for (char ch : std::string("*2="))
    SendMessage(editor->Handle(), WM_CHAR, static_cast<unsigned char>(ch), 1);
  SendMessage(editor->Handle(), WM_CHAR, '\r', 1);
  Application->ProcessMessages();
  EXPECT_FALSE(editor->ListVisible());
  EXPECT_EQ(editor->Text(), "4469");
  PressKey(VK_DOWN);
  Data->SetRecNo(2);
  EXPECT_DOUBLE_EQ(Data->FieldByName("SUMMA")->AsFloat(), 4469);
  // A text column with the same style only fires the button's events.
  (*Grid->Columns())[0]->SetButtonStyle(cbsDropDown);
  editor = OpenEditor(0);
  EXPECT_FALSE(editor->UsesCalculator());
  SysKey(VK_DOWN);
  EXPECT_FALSE(editor->ListVisible());
}

// Texts written through a column come back from its list of recently used
// texts: typing a beginning they share drops them, the arrows walk them,
// Enter takes one, Esc keeps the typed text, and Backspace in an empty
// editor offers them all.
TEST_F(GridDropDownTest, RecentlyUsedTextsDropWhileTypingAndEnterTakesOne) {
  TColumnXo* name = (*Grid->Columns())[0];
  name->MRUList()->SetActive(true);
  Grid->SetSelectedIndex(0);
  Data->SetRecNo(1);
  Type("ООО Вектор"_a);
  PressKey(VK_DOWN);
  // The Down before this stored "ООО Вектор" and moved to record 2, so the shared beginning now
  // finds one entry.
  Type("ООО В"_a);
  ASSERT_TRUE(Editor());
  EXPECT_TRUE(Editor()->MRUListVisible());
  Type("осток"_a);
  EXPECT_FALSE(Editor()->MRUListVisible()) << "nothing begins with the text";
  PressKey(VK_DOWN);
  EXPECT_EQ(name->MRUList()->Items()->Text(), "ООО Вектор\r\nООО Восток\r\n"_a);

  // Lower-case typing finds both stored texts, so the match ignores case.
  Type("ооо в"_a);
  TDBGridInplaceEdit* editor = Editor();
  ASSERT_TRUE(editor->MRUListVisible());
  TMRUListboxXo* list = editor->GetMRUListbox();
  EXPECT_TRUE(list->Visible());
  EXPECT_EQ(list->Count(), 2);
  PressKey(VK_DOWN);
  PressKey(VK_DOWN);
  EXPECT_EQ(Data->RecNo(), 3) << "the arrows stay in the list";
  PressKey(VK_RETURN);
  EXPECT_FALSE(editor->MRUListVisible());
  EXPECT_FALSE(list->Visible());
  EXPECT_EQ(editor->Text(), "ООО Восток"_a);
  // The list is closed again, so this Down reaches the grid and stores the text taken.
  PressKey(VK_DOWN);
  EXPECT_EQ(Data->RecNo(), 4);
  Data->SetRecNo(3);
  EXPECT_EQ(Data->FieldByName("NAME")->AsString(), "ООО Восток"_a);

  Data->SetRecNo(4);
  Type("ооо"_a);
  ASSERT_TRUE(Editor()->MRUListVisible());
  PressKey(VK_ESCAPE);
  EXPECT_FALSE(Editor()->MRUListVisible());
  EXPECT_EQ(Editor()->Text(), "ооо"_a);
  // Three Backspaces only empty the editor, and the list stays closed. It takes one more, in the
  // already empty editor, to open it.
  for (Integer i = 0; i < 3; ++i)
    PressKey(VK_BACK);
  EXPECT_TRUE(Editor()->Text().empty());
  EXPECT_FALSE(Editor()->MRUListVisible());
  PressKey(VK_BACK);
  ASSERT_TRUE(Editor()->MRUListVisible());
  // Still two entries: storing "ООО Восток" a second time added no duplicate, and "ооо" was never
  // stored.
  EXPECT_EQ(Editor()->GetMRUListbox()->Count(), 2);
  // Leaving the cell closes the list without taking an item.
  PressKey(VK_ESCAPE);
  PressKey(VK_ESCAPE);
  EXPECT_FALSE(Editor()->MRUListVisible());
}

// A copied column takes the list; an inactive list never drops.
TEST_F(GridDropDownTest, AColumnCopyTakesTheRecentlyUsedTexts) {
  TColumnXo* name = (*Grid->Columns())[0];
  // Filling the items does not activate the list, which is why typing a matching beginning below
  // drops nothing.
  name->MRUList()->Items()->SetText("ООО Вектор"_a);
  name->MRUList()->SetRows(3);
  TColumnXo* copy = Grid->Columns()->Add();
  copy->Assign(name);
  EXPECT_EQ(copy->MRUList()->Items()->Text(), "ООО Вектор\r\n"_a);
  EXPECT_EQ(copy->MRUList()->Rows(), 3);
  Grid->SetSelectedIndex(0);
  Type("ООО"_a);
  ASSERT_TRUE(Editor());
  EXPECT_FALSE(Editor()->MRUListVisible());
  PressKey(VK_ESCAPE);
}

// A press on the editor's drop-down button, held and moved down into the
// list that it opened, released on an item: that item is taken and the list
// closes.
TEST_F(GridDropDownTest, APressDraggedFromTheButtonIntoTheListPicksAnItem) {
  Data->SetRecNo(4);
  TDBGridInplaceEdit* editor = OpenEditor(2);
  ASSERT_TRUE(editor);
  QWidget* window = editor->Handle();
  // Converts a point through screen coordinates to the editor's window, because every mouse event
  // of the drag goes to that window, even when the point lies over the list.
  const auto inEditor = [&](TControl* control, const TPoint& point) {
    const TPoint screen = control->ClientToScreen(point);
    return window->mapFromGlobal(QPoint(screen.X, screen.Y));
  };
  TControl* button = editor->ButtonControl(0);
  const QPoint from = inEditor(button, {button->Width() / 2, button->Height() / 2});
  SystemMouse(window, QEvent::MouseMove, from);
  SystemMouse(window, QEvent::MouseButtonPress, from);
  Application->ProcessMessages();
  ASSERT_TRUE(editor->ListVisible());
  TPopupListboxXo* list = editor->PickList();
  const TRect item = list->ItemRect(1);
  const QPoint to = inEditor(list, {item.Left + 20, (item.Top + item.Bottom) / 2});
  // Moves in eighths of the way, halfway at i = 4 and exactly on the item at i = 8, pumping
  // messages so that each move is handled in turn.
  for (int i = 1; i <= 8; ++i) {
    SystemMouse(window, QEvent::MouseMove, from + (to - from) * i / 8);
    Application->ProcessMessages();
  }
  SystemMouse(window, QEvent::MouseButtonRelease, to);
  Application->ProcessMessages();
  // Moves the test clock past the double-click interval, so that a later press is not joined with
  // this one into a double click.
  QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval + 1;
  EXPECT_FALSE(editor->ListVisible());
  EXPECT_EQ(editor->Text(), "Связь"_a);
}

}  // namespace
