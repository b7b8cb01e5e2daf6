// The program's main window over a fresh ledger database, with the ledger's
// windows registered and the database connected, as the program starts.
#pragma once

#include <gtest/gtest.h>

#include <deque>

#include "app/MainForm.h"
#include "app/QZCaption.h"
#include "app/QZDlg.h"
#include "app/QZLog.h"
#include "ledger/LedgerWindows.h"
#include "ledger/ORVEKFrame.h"
#include "ledger/SectionFrame.h"
#include "platform/runtime/DateTime.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Menus.h"
#include "tests/app/AppFixture.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/UserInput.h"
#include "tests/support/WaitUntil.h"

// The middle of the bar item of the tag, laid out as the bar lays its items
// out: the caption's width and 6 pixels on either side.
inline Integer BarItemMiddle(TMainForm* window, Integer tag) {
  TBitmap measure(1, 1);
  measure.Canvas()->Font()->Assign(Screen->MenuFont());
  Integer x = 0;
  TMenuItem* root = window->Menu()->Items();
  for (Integer i = 0; i < root->Count(); ++i) {
    TMenuItem* item = root->Items(i);
    if (!item->Visible())
      continue;
    const Integer width = measure.Canvas()->TextWidth(StripHotkey(item->Caption())) + 12;
    if (item->Tag() == tag)
      return x + width / 2;
    x += width;
  }
  return -1;
}

// Tab from field to field until the captioned editor has the focus.
template <class TEditor>
void TabTo(TEditor* editor) {
  for (Integer i = 0; i < 40 && !editor->Focused(); ++i)
    UserKey(Qt::Key_Tab);
  ASSERT_TRUE(editor->Focused()) << "Tab never reached "
                                 << AnsiToUtf8(editor->Caption()->Caption());
}

// The tag of the menu item the keyboard is on, 0 when it is on none.
inline Integer MenuItemOfTheKeyboard() {
  TMenuItem* item = MenuTracking() ? TrackedMenuItem() : nullptr;
  return item ? item->Tag() : 0;
}

// Answers the questions in turn by the keys: each starts on "Нет"; Left
// goes to "Да" for a true answer, Enter presses; a message is closed with
// Enter. Keeps the main line of each.
struct KeyAnswers {
  explicit KeyAnswers(std::deque<bool> yes) : Yes(std::move(yes)) {}
  std::deque<bool> Yes;
  std::vector<AnsiString> Lines;
  ModalWatcher<TQZDlgForm> Watcher{[this](TQZDlgForm* d) {
    Lines.push_back(d->Text2.empty() ? d->Text1 : d->Text2);
    if (d->Kind == TQZDlgKind::Question) {
      const bool yes = !Yes.empty() && Yes.front();
      if (!Yes.empty())
        Yes.pop_front();
      if (yes)
        UserKey(Qt::Key_Left);
    }
    UserKey(Qt::Key_Return);
  }};
};

class MainWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    SetNowSource([] { return EncodeDate(2024, 3, 5) + EncodeTime(9, 30, 0, 0); });
    folder.WriteIni("[db]\r\nmode=fbembed\r\n");
    folder.CreateDatabase();
    RegisterLedgerWindows();
    window = new TMainForm(nullptr);
    window->AfterConstruction();
    QZDm->ProgramDir = folder.Path();
    QZDm->QZLog->Folder = folder.Path();
    DialogAnswerer answerer;
    window->Show();
    ASSERT_TRUE(
        WaitUntil("the main window's first activation", [this] { return window->Activated; }));
    Application->ProcessMessages();
    ASSERT_TRUE(QZDm->Connected);
  }
  void TearDown() override {
    // The keys the menu handlers post go to this window, not to the next
    // test's dialogs.
    Application->ProcessMessages();
    CancelMenuTracking();
    delete window;
    Application->ProcessMessages();
    MainWindowParts = {};
    SetNowSource(nullptr);
  }
  void Click(Integer tag) {
    CancelMenuTracking();
    window->MenuItemByTag(tag)->Click();
  }
  // Chooses the menu item of tag by the keys: Alt, Right to its bar item,
  // Down to its item in the sub-menu when tag names one, Enter.
  void ChooseByKeys(Integer tag) {
    CancelMenuTracking();
    UserKey(Qt::Key_Alt);
    for (Integer i = 1; i < tag / 10; ++i)
      UserKey(Qt::Key_Right);
    for (Integer i = 0; tag % 10 != 0 && MenuItemOfTheKeyboard() != tag && i < 10; ++i)
      UserKey(Qt::Key_Down);
    ASSERT_EQ(MenuItemOfTheKeyboard(), tag) << "the keys did not reach the menu item";
    UserKey(Qt::Key_Return);
  }
  TSectionFrame* Section(Integer tag) const {
    return dynamic_cast<TSectionFrame*>(window->Frames[static_cast<std::size_t>(tag / 10 - 1)]);
  }
  // The section of tag opened by the menu keys, on the row of nmr.
  TSectionFrame* OpenOnRow(Integer tag, Integer nmr) {
    ChooseByKeys(tag);
    TSectionFrame* section = Section(tag);
    EXPECT_TRUE(section->Visible() && section->g->Focused()) << "the section did not open";
    EXPECT_TRUE(section->DataSet()->Locate("NMR", nmr, {}));
    return section;
  }
  // A value read from the database, and a count of rows.
  static AnsiString Value(const AnsiString& select) {
    TpTRMDataSet* q = QZDm->q;
    q->Close();
    q->SelectSQL()->SetText(select);
    q->Open();
    const AnsiString value = q->Fields()->Fields(0)->AsString();
    q->Close();
    return value;
  }
  // A statement run on the program's connection, as another user's change.
  static void Sql(const AnsiString& statement) {
    QZDm->sql->Close();
    QZDm->sql->SQL()->SetText(statement);
    QZDm->sql->ExecQuery();
    QZDm->sql->Close();
  }
  static Integer Count(const AnsiString& table, const AnsiString& where) {
    return StrToInt(Value("select count(*) from " + table + " where " + where));
  }
  TORVEKFrame* Book() const { return static_cast<TORVEKFrame*>(window->Frames[0]); }

  TempProgramFolder folder;
  TMainForm* window = nullptr;
};
