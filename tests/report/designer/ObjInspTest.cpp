/*
 * Drives the object inspector by calling its event handlers directly, over a page with one text
 * object and one picture. A stub designer holds the selection; the inspector turns it into rows,
 * and a test finds a row by property name, types into the inline editor and commits with a key, a
 * click or by leaving the window. The result is then checked twice, in the object and in what the
 * inspector shows, while a counter fed by OnPropertyChanged tells how many edits were committed.
 * Objects have to be named before the inspector's object list is filled, since its entries contain
 * the names.
 */
#include <gtest/gtest.h>

#include "platform/runtime/FormatSettings.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Messages.h"
#include "report/designer/ktxDesgnEditors.h"
#include "report/designer/ktxDsgnIntf.h"
#include "report/designer/ktxInsp.h"
#include "report/designer/ktxPopupForm.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxPictureView.h"
#include "report/engine/ktxReport.h"

namespace {

// The least a designer must provide for the inspector: the overrides do nothing, return null or
// hand the expression back, so an edit has no effect beyond the objects and the inspector itself.
class TTestDesigner : public TktxCustomDesigner {
  RUNTIME_CLASS(TTestDesigner, TktxCustomDesigner)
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

class ObjectInspectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Typed numbers such as 12,5 depend on these global settings, so they are renewed before each
    // test.
    FormatSettings = TFormatSettings::Create();
    // Lengths in pixels, whatever unit a designer of an earlier test chose.
    ktxDesignerUnits() = ruPixels;
    Page->SetName("Page1");
    Memo->SetName("Memo1");
    Memo->SetText(u"Доходы за квартал");
    Memo->SetBounds(10, 20, 200, 20);
    Picture->SetName("Picture1");
    Picture->SetBounds(30, 100, 50, 40);
    Inspector->Show();
    Inspector->OnPropertyChanged = [this](TObject*) { ++Changes; };
    Inspector->FillObjectList({Memo, Picture});
    Select({Memo});
  }
  // Both the queued dialog answers and the registries outlive the fixture; an unused answer would
  // be taken by the first dialog of a later test.
  void TearDown() override {
    ClearDialogAnswers();
    ktxFreeDesignerRegistries();
  }

  // The list is stored in the designer first and the inspector gets its address, not a copy, so
  // the vector has to outlive the call's argument.
  void Select(std::vector<TktxComponent*> objects) {
    Designer.SelectionList = std::move(objects);
    Inspector->AssignSelection(&Designer.SelectionList);
  }
  // Gives -1 for a property that is not listed, which the tests use to prove absence. Expanding a
  // row or changing the selection shifts the numbers, so look a row up again afterwards.
  Integer Row(const AnsiString& name) const {
    for (Integer i = 0; i < Inspector->RowCount(); ++i)
      if (Inspector->RowName(i) == name)
        return i;
    return -1;
  }
  void Type(const AnsiString& text) {
    // With everything selected the first character replaces the old value. Cyrillic letters are
    // bytes above 127 here; without the cast a signed char would reach the editor as a negative
    // number.
    Inspector->Edit1->SelectAll();
    for (char c : text)
      Inspector->Edit1->Perform(WM_CHAR, static_cast<unsigned char>(c));
  }
  void Key(Word key) { Inspector->Edit1KeyDown(Inspector->Edit1, key, TShiftState{}); }
  // Aims 2 pixels below the top edge of the row: with rows 16 pixels high, row 3 is pressed at y =
  // 50. What is hit within the row depends on x.
  void ClickGrid(Integer x, Integer row) {
    Inspector->PBMouseDown(Inspector->PB, mbLeft, TShiftState{}, x,
                           row * Inspector->RowHeight() + 2);
    Inspector->PBMouseUp(Inspector->PB, mbLeft, TShiftState{}, x, 0);
  }

  // The initialisers run in this order and each uses an earlier member: the page needs the report,
  // the objects need the page, the inspector needs the designer. What is created with new gets an
  // owner and is not deleted by the fixture.
  TktxReport Report{nullptr};
  TktxReportPage* Page = new TktxReportPage(&Report);
  TktxMemoView* Memo = new TktxMemoView(Page);
  TktxPictureView* Picture = new TktxPictureView(Page);
  TTestDesigner Designer{nullptr, &Report};
  TktxObjectInspector* Inspector = new TktxObjectInspector(&Designer);
  int Changes = 0;
};

TEST(ObjectInspector, OwnerMustBeTheDesigner) {
  TForm form(nullptr);
  try {
    TktxObjectInspector inspector(&form);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "The Owner of the object inspector should be TktxCustomDesigner");
  }
}

TEST_F(ObjectInspectorTest, ShowsPropertiesEventsAndHintsOfATextObject) {
  EXPECT_EQ(Inspector->Caption(), "Инспектор"_a);
  EXPECT_EQ(Inspector->ObjectsCB->Text(), "Memo1: TktxMemoView");
  ASSERT_GE(Row("Name"), 0);
  EXPECT_EQ(Inspector->RowValue(Row("Name")), "Memo1");
  EXPECT_EQ(Row("OnBeforePrint"), -1);
  EXPECT_EQ(Inspector->SelectedRow(), 0);
  EXPECT_EQ(Inspector->Edit1->Text(), Inspector->RowValue(0));

  Inspector->SelectRow(Row("Name"));
  EXPECT_EQ(Inspector->PropL->Caption(), "Name");
  EXPECT_EQ(Inspector->DescrL->Caption(), "Имя объекта"_a);

  // A sub-row's hint may be the text of its own class.
  const Integer frame = Row("Frame");
  Inspector->SelectRow(frame);
  Inspector->PBDblClick(Inspector->PB);
  Inspector->SelectRow(frame + 1 + 1);  // Frame's rows: BottomLine, Color
  EXPECT_EQ(Inspector->PropL->Caption(), "Color");
  EXPECT_EQ(Inspector->DescrL->Caption(), "Цвет рамки"_a);
  // For this property the label shows the bare key, "prop" plus the property's name, instead of a
  // description.
  Inspector->SelectRow(Row("UseDefaultCharset"));
  EXPECT_EQ(Inspector->DescrL->Caption(), "propUseDefaultCharset");

  bool allow = true;
  Inspector->Tabs->SetTabIndex(1);
  EXPECT_EQ(Inspector->Tabs->TabIndex(), 1);
  EXPECT_GE(Row("OnBeforePrint"), 0);
  EXPECT_EQ(Row("Left"), -1);
  Inspector->TabChange(Inspector->Tabs, 0, allow);
  EXPECT_TRUE(allow);
}

TEST_F(ObjectInspectorTest, TypedValuesCommitOnArrowsAndEnterAndEscapeRestores) {
  Inspector->SelectRow(Row("Left"));
  Type("12,5");
  Key(VK_DOWN);
  EXPECT_EQ(Memo->Left(), 12.5);
  EXPECT_EQ(Changes, 1);
  EXPECT_EQ(Inspector->SelectedRow(), Row("Left") + 1);

  // Escape puts the old text back, so the arrow key that follows has no change to commit.
  Inspector->SelectRow(Row("Name"));
  Type("Итого"_a);
  Key(VK_ESCAPE);
  EXPECT_EQ(Inspector->Edit1->Text(), "Memo1");
  Key(VK_UP);
  EXPECT_EQ(Memo->Name(), "Memo1");

  Inspector->SelectRow(Row("Name"));
  Type("Total");
  Key(VK_RETURN);
  EXPECT_EQ(Memo->Name(), "Total");
  EXPECT_EQ(Inspector->ObjectsCB->Text(), "Total: TktxMemoView");

  // Leaving the window commits as well.
  Inspector->SelectRow(Row("Top"));
  Type("7");
  Inspector->FormDeactivate(Inspector);
  EXPECT_EQ(Memo->Top(), 7);
}

TEST_F(ObjectInspectorTest, RejectedValueIsReportedAndTheOldOneShownAgain) {
  Inspector->SelectRow(Row("Width"));
  Type("широко"_a);
  // The answer has to be queued before the key, since the message appears while the key is
  // handled. No answer left pending proves that it was shown.
  AnswerNextDialog(TDialogAnswer{mrOk});
  Key(VK_RETURN);
  EXPECT_EQ(PendingDialogAnswers(), 0);
  EXPECT_EQ(LastShownDialog().Caption, "Информация"_a);
  EXPECT_EQ(Memo->Width(), 200);
  EXPECT_EQ(Inspector->Edit1->Text(), "200");
  EXPECT_EQ(Changes, 0);
}

TEST_F(ObjectInspectorTest, SelectionChangesKeepTheRowByName) {
  Inspector->SelectRow(Row("WordWrap"));
  Select({Picture});
  EXPECT_EQ(Inspector->SelectedRow(), 0);
  Inspector->SelectRow(Row("Height"));
  Select({Memo});
  EXPECT_EQ(Inspector->RowName(Inspector->SelectedRow()), "Height");

  // A picture has no WordWrap, so row 0 is selected, yet the name is remembered and found again
  // with the text object. Choosing Height in between, as above, replaced the remembered name.
  Inspector->SelectRow(Row("WordWrap"));
  Select({Picture});
  Select({Memo});
  EXPECT_EQ(Inspector->RowName(Inspector->SelectedRow()), "WordWrap");

  // With two objects selected the combo shows neither, Name is not listed, and one typed value
  // goes to both.
  Select({Memo, Picture});
  EXPECT_EQ(Inspector->ObjectsCB->ItemIndex(), -1);
  EXPECT_EQ(Row("Name"), -1);
  Inspector->SelectRow(Row("Top"));
  Type("5");
  Key(VK_RETURN);
  EXPECT_EQ(Memo->Top(), 5);
  EXPECT_EQ(Picture->Top(), 5);

  Select({});
  EXPECT_EQ(Inspector->RowCount(), 0);
  EXPECT_FALSE(Inspector->Edit1->Visible());
  // With no rows a key or a click must simply do nothing.
  Key(VK_DOWN);
  ClickGrid(50, 0);
}

TEST_F(ObjectInspectorTest, ComboPicksAnObject) {
  int picks = 0;
  Inspector->OnPickObject = [&](TObject*) { ++picks; };
  Inspector->ObjectsCB->SetItemIndex(
      Inspector->ObjectsCB->Items()->IndexOf("Picture1: TktxPictureView"));
  Inspector->ObjectsCBClick(Inspector->ObjectsCB);
  EXPECT_EQ(picks, 1);
  ASSERT_EQ(Designer.SelectionList.size(), 1u);
  EXPECT_EQ(Designer.SelectionList[0], Picture);
  EXPECT_EQ(Inspector->RowValue(Row("Name")), "Picture1");
}

TEST_F(ObjectInspectorTest, PlusBoxExpandsOnceAndDoubleClickDoesNotUndoIt) {
  const Integer restrictions = Row("Restrictions");
  const Integer rows = Inspector->RowCount();
  // At x = 5 the press falls on the plus box and expands the row at once. The double click that
  // follows must not toggle it back; the later one, pressed at x = 60 on the name, does collapse
  // it.
  ClickGrid(5, restrictions);
  Inspector->PBDblClick(Inspector->PB);
  EXPECT_TRUE(Inspector->RowItem(restrictions)->Expanded);
  EXPECT_GT(Inspector->RowCount(), rows);
  EXPECT_EQ(Inspector->RowLevel(restrictions + 1), 1);

  // A set member row, typed in any case.
  Inspector->SelectRow(restrictions + 1);
  Type("TRUE");
  Key(VK_RETURN);
  EXPECT_FALSE(Memo->Restrictions.Empty());
  EXPECT_NE(Inspector->RowValue(restrictions), "[]");

  // A double-click on the name collapses it again.
  Inspector->SelectRow(restrictions);
  Inspector->PBMouseDown(Inspector->PB, mbLeft, TShiftState{}, 60,
                         restrictions * Inspector->RowHeight() + 2);
  Inspector->PBDblClick(Inspector->PB);
  EXPECT_FALSE(Inspector->RowItem(restrictions)->Expanded);
  EXPECT_EQ(Inspector->RowCount(), rows);
}

TEST_F(ObjectInspectorTest, DropDownListsValuesAndCommitsTheClickedOne) {
  Inspector->SelectRow(Row("HAlign"));
  EXPECT_TRUE(Inspector->ComboPanel->Visible());
  Inspector->ComboBtnClick(Inspector->ComboBtn);
  ASSERT_NE(Inspector->DropDown(), nullptr);
  TListBox* list = Inspector->DropDownList();
  EXPECT_EQ(list->Items()->Strings(list->ItemIndex()), "haLeft");
  list->SetItemIndex(list->Items()->IndexOf("haRight"));
  Inspector->ListBoxClick(list);
  EXPECT_EQ(Inspector->RowValue(Row("HAlign")), "haRight");
  EXPECT_EQ(Changes, 1);
  // The drop-down goes away when messages are processed, not inside the click on its list.
  Application->ProcessMessages();
  EXPECT_EQ(Inspector->DropDown(), nullptr);

  // Many colours: eight rows and a scroll bar, as wide as needed.
  Inspector->SelectRow(Row("Color"));
  Inspector->ComboBtnClick(Inspector->ComboBtn);
  ASSERT_NE(Inspector->DropDown(), nullptr);
  EXPECT_EQ(Inspector->DropDown()->Height(), 8 * Inspector->RowHeight() + 2);
  Inspector->DropDown()->Close();
  Application->ProcessMessages();
}

TEST_F(ObjectInspectorTest, WideDropDownIsRightAlignedWithTheValueColumn) {
  Inspector->SetBounds(200, 100, 300, 474);
  Inspector->FormResize(Inspector);
  const Integer start = Inspector->SplitterPos();
  const Integer width = Inspector->PB->ClientWidth();
  Inspector->PBMouseMove(Inspector->PB, TShiftState{}, start, 5);
  Inspector->PBMouseDown(Inspector->PB, mbLeft, TShiftState{}, start, 5);
  // Leaves a value column of 31 pixels, just over the limit of 30 at which a drag is ignored, so
  // that the list must be wider than its column.
  Inspector->PBMouseMove(Inspector->PB, TShiftState{}, width - 31, 5);
  Inspector->PBMouseUp(Inspector->PB, mbLeft, TShiftState{}, width - 31, 5);
  const Integer column = width - Inspector->SplitterPos();
  ASSERT_EQ(column, 31);

  Inspector->SelectRow(Row("HAlign"));
  Inspector->ComboBtnClick(Inspector->ComboBtn);
  TktxPopupForm* dropDown = Inspector->DropDown();
  ASSERT_NE(dropDown, nullptr);
  const TPoint anchor = Inspector->Edit1->ClientToScreen(TPoint{0, Inspector->Edit1->Height()});
  EXPECT_GT(dropDown->Width(), column);
  // The right edge lies 2 pixels short of the column's: with the editor at 450, a column of 31 and
  // a list 80 wide, Left is 450 + 31 - 80 - 2 = 399. It does not go below 0.
  EXPECT_EQ(dropDown->Left(), std::max(0, anchor.X + column - dropDown->Width() - 2));
  EXPECT_EQ(dropDown->Height(), 4 * Inspector->RowHeight() + 2);
  dropDown->Close();
  Application->ProcessMessages();
}

TEST_F(ObjectInspectorTest, SplitterKeepsThirtyPixelsFromEitherSide) {
  const Integer width = Inspector->PB->ClientWidth();
  const Integer start = Inspector->SplitterPos();
  Inspector->PBMouseMove(Inspector->PB, TShiftState{}, start, 5);
  EXPECT_EQ(Inspector->PB->Cursor(), crHSplit);
  Inspector->PBMouseDown(Inspector->PB, mbLeft, TShiftState{}, start, 5);
  // Both positions are within 30 pixels of a side. They are ignored, not clamped to the limit, so
  // the splitter stays where it was.
  for (Integer x : {10, width - 10})
    Inspector->PBMouseMove(Inspector->PB, TShiftState{}, x, 5);
  EXPECT_EQ(Inspector->SplitterPos(), start);
  Inspector->PBMouseMove(Inspector->PB, TShiftState{}, 40, 5);
  EXPECT_EQ(Inspector->SplitterPos(), 40);
  Inspector->PBMouseUp(Inspector->PB, mbLeft, TShiftState{}, 40, 5);
  EXPECT_EQ(Inspector->Edit1->Left(), 42);
}

TEST_F(ObjectInspectorTest, BooleanCheckBoxTogglesWithoutSelectingTheRow) {
  const Integer selected = Inspector->SelectedRow();
  const Integer wordWrap = Row("WordWrap");
  ASSERT_TRUE(Memo->WordWrap);
  // 5 pixels into the value column is on the check box, 20 pixels is past it.
  ClickGrid(Inspector->SplitterPos() + 5, wordWrap);
  EXPECT_FALSE(Memo->WordWrap);
  EXPECT_EQ(Inspector->SelectedRow(), selected);
  EXPECT_EQ(Changes, 1);
  // Further right the click selects the row.
  ClickGrid(Inspector->SplitterPos() + 20, wordWrap);
  EXPECT_FALSE(Memo->WordWrap);
  EXPECT_EQ(Inspector->SelectedRow(), wordWrap);
}

TEST_F(ObjectInspectorTest, PreparedPageEditingStaysOnTheProperties) {
  // The events tab is refused in this mode: the index falls back to 0 and the property rows stay.
  Designer.IsPreviewDesigner = true;
  Inspector->Tabs->SetTabIndex(1);
  EXPECT_EQ(Inspector->Tabs->TabIndex(), 0);
  EXPECT_GE(Row("Left"), 0);
}

}  // namespace
