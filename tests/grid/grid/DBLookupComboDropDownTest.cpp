#include "grid/editors/DBLookupXo.h"
#include "grid/grid/DBGridXoCenter.h"
#include "grid/grid/DBLookupGridsXo.h"

#include "GridExchangeSupport.h"
#include "tests/grid/editors/FocusedEditFixture.h"
#include "tests/platform/ui/UiTestControls.h"

namespace {

// A lookup combo box of clients over a book entry, dropping down the lookup
// grid.
struct LookupDropDownTest : FocusedEditFixture<TDBLookupComboboxXo> {
  TMemoryDataSet* Clients = nullptr;
  TMemoryDataSet* Book = nullptr;

  void SetUp() override {
    FocusedEditFixture::SetUp();
    GridCenter();  // installs the drop-down grid
    Clients = new TMemoryDataSet(Form);
    Clients->FieldDefs()->Add("ID", ftInteger);
    Clients->FieldDefs()->Add("NAME", ftString, 30);
    Clients->Open();
    const char* names[] = {"ООО Ромашка", "ИП Петров", "ЗАО Берёзка"};
    for (Integer i = 0; i < 3; ++i)
      Clients->AppendRecord({i + 1, A(names[i])});
    Book = new TMemoryDataSet(Form);
    Book->FieldDefs()->Add("KLIEN_ID", ftInteger);
    Book->Open();
    Book->AppendRecord({2});
    auto* clientSource = new TDataSource(Form);
    clientSource->SetDataSet(Clients);
    auto* bookSource = new TDataSource(Form);
    bookSource->SetDataSet(Book);
    Edit->SetDataSource(bookSource);
    Edit->SetDataField("KLIEN_ID");
    Edit->SetListSource(clientSource);
    Edit->SetKeyField("ID");
    Edit->SetListField("NAME");
    Book->Edit();
  }
  TPopupDataGridXo* Popup() const { return dynamic_cast<TPopupDataGridXo*>(Edit->DropDownGrid()); }
};

TEST_F(LookupDropDownTest, TheDropDownShowsTheKeyAndKeysMoveIt) {
  Edit->DropDown();
  ASSERT_TRUE(Edit->ListShown());
  TPopupDataGridXo* popup = Popup();
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(popup->Visible());
  EXPECT_EQ(VarToStr(popup->KeyValue()), "2");
  // Three records under seven rows: three rows high.
  EXPECT_EQ(popup->Rows(), 3);
  EXPECT_GE(popup->Width(), Edit->Width());
  EXPECT_TRUE(Edit->Focused());

  PressKey(VK_DOWN);
  EXPECT_EQ(VarToStr(popup->KeyValue()), "3");
  EXPECT_EQ(VarToStr(Edit->Value()), "2");  // taken only at close-up
  PressKey(VK_RETURN);
  EXPECT_FALSE(Edit->ListShown());
  EXPECT_FALSE(popup->Visible());
  EXPECT_EQ(VarToStr(Edit->Value()), "3");
  EXPECT_EQ(Edit->Text(), "ЗАО Берёзка"_a);
}

TEST_F(LookupDropDownTest, EscAndAReleaseOutsideCloseWithoutAccepting) {
  Edit->DropDown();
  PressKey(VK_UP);
  PressKey(VK_ESCAPE);
  EXPECT_FALSE(Edit->ListShown());
  EXPECT_EQ(VarToStr(Edit->Value()), "2");

  Edit->DropDown();
  TPopupDataGridXo* popup = Popup();
  bool closed = false;
  Edit->OnCloseUp = [&](TObject*, bool accept) { closed = !accept; };
  SendMessage(popup->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(5, 5));
  SendMessage(popup->Handle(), WM_LBUTTONUP, 0, MakeLParam(-20, -20));
  EXPECT_TRUE(closed);
  EXPECT_FALSE(Edit->ListShown());
  EXPECT_EQ(VarToStr(Edit->Value()), "2");
}

TEST_F(LookupDropDownTest, AClickOnARowChoosesIt) {
  Edit->DropDown();
  TPopupDataGridXo* popup = Popup();
  Clients->First();  // the list scrolls; the key stays
  EXPECT_EQ(VarToStr(popup->KeyValue()), "2");
  const Integer rowHeight = popup->GetLookupRowHeight();
  SendMessage(popup->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(10, rowHeight / 2));
  SendMessage(popup->Handle(), WM_LBUTTONUP, 0, MakeLParam(10, rowHeight / 2));
  EXPECT_FALSE(Edit->ListShown());
  EXPECT_EQ(VarToStr(Edit->Value()), "1");
  EXPECT_EQ(Edit->Text(), "ООО Ромашка"_a);
}

TEST_F(LookupDropDownTest, MousePressesWheelAndAutoDropInTheListStyle) {
  const HWND edit = Edit->Handle();
  SendMessage(edit, WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(5, 5));
  SendMessage(edit, WM_LBUTTONUP, 0, MakeLParam(5, 5));
  EXPECT_TRUE(Edit->ListShown());
  // The press that opened the list is not the one that closes it.
  SendMessage(edit, WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(5, 5));
  EXPECT_TRUE(Edit->ListShown());
  SendMessage(edit, WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(5, 5));
  EXPECT_FALSE(Edit->ListShown());
  EXPECT_EQ(VarToStr(Edit->Value()), "2");

  // A wheel turn steps the key of a closed list.
  const WPARAM down = static_cast<WPARAM>(static_cast<Word>(-120)) << 16;
  Edit->Perform(WM_MOUSEWHEEL, down, 0);
  EXPECT_EQ(VarToStr(Edit->Value()), "3");

  // Typing opens the list when asked to.
  Edit->DropDownBox()->AutoDrop = true;
  TypeText("о"_a);
  EXPECT_TRUE(Edit->ListShown());
  EXPECT_EQ(VarToStr(Popup()->KeyValue()), "1");
  PressKey(VK_ESCAPE);
}

}  // namespace
