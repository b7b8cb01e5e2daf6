// The lookup combo box of a book entry's client over the ledger database:
// the clients' names as the list, the entry's client code as the key, on a
// form shown modally as the program shows its cards, driven by keys in the
// Russian layout and by the mouse through the window system.
#include "grid/editors/DBLookupXo.h"
#include "grid/grid/DBGridXoCenter.h"
#include "grid/grid/DBLookupGridsXo.h"

#include <gtest/gtest.h>

#include "db/dataset/pTRMDataSet.h"
#include "platform/runtime/Cp1251Literal.h"
#include "tests/grid/editors/FocusedEditFixture.h"
#include "tests/grid/editors/ScreenDrag.h"
#include "tests/platform/ui/UiTestControls.h"
#include "tests/support/LedgerDatabase.h"

namespace {

class LedgerLookupComboTest : public FocusedEditFixture<TDBLookupComboboxXo> {
 protected:
  static void SetUpTestSuite() { Ledger = new LedgerDatabase(); }
  static void TearDownTestSuite() {
    delete Ledger;
    Ledger = nullptr;
  }
  void SetUp() override {
    FocusedEditFixture::SetUp();
    GridCenter();  // installs the drop-down grid
    Clients = OpenDataSet("select KLIEN, NAMEP from S_KLIEN order by NMR", "");
    // An entry in the middle of the book.
    Book = OpenDataSet("select NMR, KLIEN from ORVEK where NMR = 2005",
                       "update ORVEK set KLIEN = :KLIEN where NMR = :NMR");
    ClientSource.SetDataSet(Clients.get());
    BookSource.SetDataSet(Book.get());
    Other->SetFocus();
    Edit->SetDataSource(&BookSource);
    Edit->SetDataField("KLIEN");
    Edit->SetListSource(&ClientSource);
    Edit->SetKeyField("KLIEN");
    Edit->SetListField("NAMEP");
  }
  void TearDown() override {
    Edit->SetDataSource(nullptr);
    Edit->SetListSource(nullptr);
    Book.reset();
    Clients.reset();
    Ledger->RollBackWrites();
    FocusedEditFixture::TearDown();
  }
  static std::unique_ptr<TpTRMDataSet> OpenDataSet(const AnsiString& select,
                                                   const AnsiString& update) {
    auto data = std::make_unique<TpTRMDataSet>();
    data->SetDatabase(Ledger->Database());
    data->SetTransaction(Ledger->ReadTransaction());
    data->SetUpdateTransaction(Ledger->WriteTransaction());
    data->SelectSQL()->SetText(select);
    if (!update.empty())
      data->UpdateSQL()->SetText(update);
    data->Open();
    return data;
  }
  // The stored client code of the entry, "<null>" for none.
  AnsiString StoredClient() {
    auto query = Ledger->Query("select KLIEN from ORVEK where NMR = 2005");
    query->ExecQuery();
    TTRMXSQLVAR* client = query->FieldByName("KLIEN");
    return client->IsNull() ? AnsiString("<null>") : client->AsString();
  }
  // A key of the Russian layout: the Latin key the user presses and the
  // Cyrillic letter it gives.
  void RussianKey(int qtKey, const char* letter) {
    RealKey(Edit->Handle(), qtKey, Qt::NoModifier, QString::fromUtf8(letter));
  }
  TPopupDataGridXo* Popup() const { return dynamic_cast<TPopupDataGridXo*>(Edit->DropDownGrid()); }

  static LedgerDatabase* Ledger;
  std::unique_ptr<TpTRMDataSet> Clients;
  std::unique_ptr<TpTRMDataSet> Book;
  TDataSource ClientSource;
  TDataSource BookSource;
};
LedgerDatabase* LedgerLookupComboTest::Ledger = nullptr;

// Typing finds a client by the beginning of the name, a letter that begins
// no name changes nothing, Backspace widens the completed tail, Esc puts
// the stored client back without closing the card, and Tab stores the key.
TEST_F(LedgerLookupComboTest, TypingInTheRussianLayoutFindsAndStoresTheClient) {
  ASSERT_EQ(Edit->Text(), "ИП Бетов Б.Б."_a);
  const TModalResult result = ShowModalWith([this] {
    RussianKey(Qt::Key_F, "а");
    EXPECT_EQ(Edit->Text(), "АО \"Ёлка\""_a);
    EXPECT_EQ(VarToStr(Edit->Value()), "ЁЛКА"_a);
    EXPECT_EQ(Edit->SelLength(), static_cast<Integer>(Edit->Text().size()) - 1)
        << "the completed tail is not selected";
    RussianKey(Qt::Key_Z, "я");
    EXPECT_EQ(Edit->Text(), "АО \"Ёлка\""_a) << "a letter that begins no name changed the text";
    PressKey(VK_BACK);
    EXPECT_EQ(Edit->Text(), "АО \"Ёлка\""_a);
    EXPECT_EQ(Edit->SelLength(), static_cast<Integer>(Edit->Text().size()))
        << "Backspace did not widen the selection";
    PressKey(VK_ESCAPE);
    EXPECT_EQ(Edit->Text(), "ИП Бетов Б.Б."_a) << "Esc did not put the stored client back";
    EXPECT_TRUE(Form->Visible());

    RussianKey(Qt::Key_J, "о");
    RussianKey(Qt::Key_J, "о");
    RussianKey(Qt::Key_J, "о");
    EXPECT_EQ(Edit->Text(), "ООО \"Альфа\""_a);
    PressKey(VK_TAB);
    EXPECT_TRUE(Other->Focused());
    Book->Post();
    EXPECT_EQ(StoredClient(), "АЛЬФА"_a);

    // The second pick of the same card.
    PressKey(VK_TAB, {ssShift});
    ASSERT_TRUE(Edit->Focused());
    RussianKey(Qt::Key_B, "и");
    PressKey(VK_TAB);
    Book->Post();
    EXPECT_EQ(StoredClient(), "БЕТА"_a);
  });
  EXPECT_EQ(result, mrCancel);
}

// Press on the button or the text, drag in steps down across the rows on
// the way, release on a row: that row is the pick, the first time and the
// second.
TEST_F(LedgerLookupComboTest, PressDraggedIntoTheListPicksTheRowUnderTheRelease) {
  const TModalResult result = ShowModalWith([this] {
    ASSERT_TRUE(Edit->ButtonControl(0)->Visible()) << "the combo shows no drop-down button";
    struct Case {
      const char* pressedOn;
      TPoint at;
      Integer row;
      AnsiString key;
    };
    const Case cases[] = {{"the button", OnButton(), 2, "ЁЛКА"_a},
                          {"the text", OnText(), 0, "АЛЬФА"_a},
                          {"the button again", OnButton(), 1, "БЕТА"_a}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.pressedOn);
      bool opened = false;
      DragOnScreen(
          Form->Handle(), c.at,
          [&] {
            EXPECT_TRUE(WaitUntil("the list the press opens", [&] { return Edit->ListShown(); }));
            TPopupDataGridXo* popup = Popup();
            if (!popup)
              return c.at;
            const Integer rowHeight = popup->GetLookupRowHeight();
            return popup->ClientToScreen(Point(12, rowHeight * c.row + rowHeight / 2));
          },
          [&] {
            Application->ProcessMessages();
            opened = opened || Edit->ListShown();
          });
      EXPECT_TRUE(opened);
      EXPECT_FALSE(Edit->ListShown()) << "the release did not close the list";
      EXPECT_EQ(VarToStr(Edit->Value()), c.key);
      EXPECT_EQ(GetCaptureControl(), nullptr);
    }
    PressKey(VK_TAB);
    Book->Post();
    EXPECT_EQ(StoredClient(), "БЕТА"_a);
  });
  EXPECT_EQ(result, mrCancel);
}

// Esc closes an open list and leaves the key, Enter takes the row the keys
// moved to, the wheel steps a closed list's key, and Delete clears the
// client, stored as none.
TEST_F(LedgerLookupComboTest, EscEnterWheelAndDelete) {
  const TModalResult result = ShowModalWith([this] {
    ASSERT_TRUE(Edit->ButtonControl(0)->Visible()) << "the combo shows no drop-down button";
    SystemClick(Form->Handle(), OnForm(OnButton()));
    Application->ProcessMessages();
    ASSERT_TRUE(Edit->ListShown());
    PressKey(VK_DOWN);
    PressKey(VK_ESCAPE);
    EXPECT_FALSE(Edit->ListShown());
    EXPECT_TRUE(Form->Visible()) << "Esc closed the card with the list";
    EXPECT_EQ(VarToStr(Edit->Value()), "БЕТА"_a);

    PressAltKey(VK_DOWN);
    ASSERT_TRUE(Edit->ListShown()) << "Alt+Down did not open the list";
    PressKey(VK_UP);
    PressKey(VK_RETURN);
    EXPECT_FALSE(Edit->ListShown());
    EXPECT_TRUE(Form->Visible());
    EXPECT_EQ(VarToStr(Edit->Value()), "АЛЬФА"_a);

    SystemWheel(Form->Handle(), OnForm(OnText()), -1);
    Application->ProcessMessages();
    EXPECT_EQ(VarToStr(Edit->Value()), "БЕТА"_a) << "the wheel down";
    SystemWheel(Form->Handle(), OnForm(OnText()), -1);
    SystemWheel(Form->Handle(), OnForm(OnText()), -1);
    Application->ProcessMessages();
    EXPECT_EQ(VarToStr(Edit->Value()), "ЁЛКА"_a) << "past the last client";

    PressKey(VK_DELETE);
    EXPECT_EQ(Edit->Text(), "");
    PressKey(VK_TAB);
    Book->Post();
    EXPECT_EQ(StoredClient(), "<null>");
  });
  EXPECT_EQ(result, mrCancel);
}

// The list of three clients drops down three rows high; dragged wider and
// two rows taller by its grip in steps, it keeps the width for the next
// drop-down and the rows as the setting, still showing no more rows than
// clients.
TEST_F(LedgerLookupComboTest, ASizableListKeepsTheSizeTheUserDragged) {
  Edit->DropDownBox()->Sizable = true;
  // Every client fetched: the list knows how many there are.
  Clients->Last();
  Clients->First();
  ASSERT_TRUE(Clients->IsSequenced());
  const TModalResult result = ShowModalWith([this] {
    PressAltKey(VK_DOWN);
    ASSERT_TRUE(Edit->ListShown());
    TPopupDataGridXo* grid = Popup();
    EXPECT_EQ(grid->Rows(), 3) << "three clients under seven rows";
    TSizeGripXo* grip = grid->SizeGrip();
    ASSERT_TRUE(grip->Visible());
    const Integer width = grid->Width();
    const Integer row = grid->GetLookupRowHeight();
    const TPoint from = grip->ClientToScreen(Point(grip->Width() - 3, grip->Height() - 3));
    DragOnScreen(
        grip->Handle(), from, [&] { return Point(from.X + 50, from.Y + 2 * row + 1); },
        [] { Application->ProcessMessages(); });
    EXPECT_TRUE(Edit->ListShown()) << "the drag closed the list";
    EXPECT_EQ(grid->Width(), width + 50);
    EXPECT_EQ(grid->Rows(), 5);
    PressKey(VK_ESCAPE);
    ASSERT_FALSE(Edit->ListShown());
    EXPECT_EQ(Edit->DropDownBox()->Rows, 5);
    EXPECT_EQ(Edit->DropDownBox()->Width, width + 50);
    EXPECT_EQ(VarToStr(Edit->Value()), "БЕТА"_a);

    PressAltKey(VK_DOWN);
    ASSERT_TRUE(Edit->ListShown());
    EXPECT_EQ(grid->Width(), width + 50) << "the list forgot the dragged width";
    EXPECT_EQ(grid->Rows(), 3);
    PressKey(VK_ESCAPE);
  });
  EXPECT_EQ(result, mrCancel);
}

// The clients closed under the open card: typing, stepping and the
// drop-down do nothing; opened again, the combo works as before.
TEST_F(LedgerLookupComboTest, AClosedListLeavesTheComboQuiet) {
  const TModalResult result = ShowModalWith([this] {
    Clients->Close();
    Application->ProcessMessages();
    RussianKey(Qt::Key_F, "а");
    PressKey(VK_DOWN);
    PressAltKey(VK_DOWN);
    EXPECT_FALSE(Edit->ListShown());
    EXPECT_EQ(VarToStr(Edit->Value()), "БЕТА"_a);
    EXPECT_TRUE(Form->Visible());
    Clients->Open();
    Application->ProcessMessages();
    EXPECT_EQ(Edit->Text(), "ИП Бетов Б.Б."_a);
    PressKey(VK_DOWN);
    EXPECT_EQ(VarToStr(Edit->Value()), "ЁЛКА"_a);
  });
  EXPECT_EQ(result, mrCancel);
}

// The program's own mistakes are refused by name: the entries as their own
// list, a key field the clients lack. Each pick of the user tells the
// program once that the key changed.
TEST_F(LedgerLookupComboTest, CallerMistakesAreRefusedAndPicksAreReported) {
  try {
    Edit->SetListSource(&BookSource);
    ADD_FAILURE() << "the entries were taken as their own list";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(e.Message().find("Circular datalinks are not allowed"), AnsiString::npos)
        << e.Message();
  }
  Edit->SetListSource(&ClientSource);
  EXPECT_THROW(Edit->SetKeyField("INN"), EDatabaseError);
  Edit->SetKeyField("KLIEN");
  ASSERT_TRUE(Edit->ListActive());

  Integer changes = 0;
  Edit->OnKeyValueChanged = [&](TObject*) { ++changes; };
  const TModalResult result = ShowModalWith([&] {
    PressKey(VK_DOWN);
    EXPECT_EQ(changes, 1);
    PressAltKey(VK_DOWN);
    PressKey(VK_UP);
    EXPECT_EQ(changes, 1) << "a move in the open list changed the key";
    PressKey(VK_RETURN);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(VarToStr(Edit->Value()), "БЕТА"_a);
  });
  Edit->OnKeyValueChanged = nullptr;
  EXPECT_EQ(result, mrCancel);
}
}  // namespace
