/*
 * Drives the report designer's page surface by calling its mouse, key and drag methods directly,
 * then checks the objects, guides and pixels that result. The fixture puts a band at top 40 and a
 * memo inside it, so pointer positions in the tests are sums of band and memo offsets. Where
 * hovering picks the target or the mode, a move precedes the press. The surface reports to a host
 * object, which records its requests; in the second group of tests the host also describes the
 * item being dragged from a data tree.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/runtime/MathUtils.h"

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Exceptions.h"
#include "platform/ui/ListBoxes.h"
#include "report/designer/ktxDesgnWorkspace1.h"
#include "report/designer/ktxRuler.h"
#include "report/engine/ktxDataSets.h"
#include "report/engine/ktxUtils.h"
#include "tests/platform/ui/UiTestControls.h"
#include "tests/report/designer/WorkspaceSupport.h"

namespace {

// Answers the surface's option queries with fixed values and records reload requests. Surface is
// filled in only after the workspace has been constructed, and SetDesignerScale needs it, so no
// scale may be set through the host before then.
class TTestHost : public TDesignerWorkspaceHost {
 public:
  bool DropFieldsOption() const override { return true; }
  bool ShowGuidesOption() const override { return true; }
  void SetDesignerScale(Extended value) override {
    // A scale outside 0.25 to 4 is pulled to the nearer limit: a request for 5 sets 4.
    Surface->SetScale(std::clamp<Extended>(value, 0.25L, 4));
  }
  void ReloadPages(Integer currentPage) override { ReloadedAt = currentPage; }

  TktxDesignerWorkspace* Surface = nullptr;
  // -1 means no reload was requested; real page indexes start at 0.
  Integer ReloadedAt = -1;
};

class PageWorkspaceTest : public WorkspaceFixture {
 protected:
  // Runs inside WorkspaceFixture::SetUp, which is why SetUp can read Workspace right after the
  // base call. Being virtual, it lets a derived fixture supply another host.
  TktxDesignerWorkspace* CreateWorkspace() override {
    auto* surface = new TDesignerWorkspace(Form.get(), &Host);
    Host.Surface = surface;
    return surface;
  }
  void SetUp() override {
    WorkspaceFixture::SetUp();
    Page->SetName("Page1");
    Surface = static_cast<TDesignerWorkspace*>(Workspace);
    Surface->FreeBandsPlacement = true;
    // With grid alignment off, objects land exactly where the mouse puts them and the tests can
    // compare plain numbers. A test that needs the grid turns it on itself.
    Surface->GridAlign = false;
    Band = AddBand<TktxMasterData>("MasterData1", 40, 300);
    Income = AddMemo(Band, "Income", "Доходы", 10, 60);  // (10, 100) to (110, 120)
    Reload();
  }
  // The move comes first because the surface settles what lies under the pointer while hovering; a
  // press alone would act on whatever the previous move had found.
  void Click(Integer x, Integer y, TMouseButton button = TMouseButton::mbLeft) {
    Surface->MouseMove(TShiftState(), x, y);
    Surface->MouseDown(button, TShiftState(), x, y);
    Surface->MouseUp(button, TShiftState(), x, y);
  }
  // The alignment decides what a drop from the ruler creates: alTop gives a horizontal guide,
  // alLeft a vertical one.
  TktxRuler* MakeRuler(TAlign align) {
    auto* ruler = new TktxRuler(Form.get());
    ruler->SetParent(Form.get());
    ruler->SetAlign(align);
    return ruler;
  }
  TTestHost Host;
  TDesignerWorkspace* Surface = nullptr;
  TktxMasterData* Band = nullptr;
  TktxMemoView* Income = nullptr;
};

// Steps are whole units from 1 upwards and quarters below it, so 1 goes up to 2 but down to 0.75.
// Zooming out from 0.4 leaves the scale alone: a quarter less would be 0.15, under the host's
// minimum, and the result is not pulled to 0.25 either.
TEST_F(PageWorkspaceTest, ZoomToolClicksZoomInAndOut) {
  Surface->SetTool(dtZoom);
  const struct {
    Extended Before;
    TMouseButton Button;
    Extended After;
  } cases[] = {
      {1, TMouseButton::mbLeft, 2},        {2, TMouseButton::mbLeft, 3},
      {2, TMouseButton::mbRight, 1},       {1, TMouseButton::mbRight, 0.75L},
      {0.4L, TMouseButton::mbRight, 0.4L}, {0.5L, TMouseButton::mbLeft, 0.75L},
  };
  for (const auto& c : cases) {
    Surface->SetScale(c.Before);
    Click(100, 100, c.Button);
    EXPECT_DOUBLE_EQ(double(Surface->Scale), double(c.After)) << double(c.Before);
  }
  // A rectangle only 5 pixels wide counts as a click.
  Surface->SetScale(1);
  // The rectangle is 100 high but 5 wide, so one narrow side is enough to make it a click, and the
  // scale goes from 1 to 2 as for a plain left click.
  Surface->MouseDown(TMouseButton::mbLeft, TShiftState(), 100, 100);
  Surface->MouseMove(TShiftState{ssLeft}, 105, 200);
  Surface->MouseUp(TMouseButton::mbLeft, TShiftState(), 105, 200);
  EXPECT_DOUBLE_EQ(double(Surface->Scale), 2);
  EXPECT_FALSE(Surface->ButtonDown);
}

// The drag covers 10 by 10 units on an empty part of the band and creates a memo; the later click
// falls inside an existing memo and must only open that one for editing.
TEST_F(PageWorkspaceTest, TextToolCreatesAMemoOrOpensTheOneClicked) {
  Surface->SetTool(dtText);
  TktxMemoView* created = nullptr;
  // The surface doesn't create the object itself: it fills Insertion with the dragged rectangle
  // and calls OnInsert. The handler has to add the memo to Objects and select it, since the
  // surface goes on to edit it in place. It is parented to the page here, and the surface then
  // moves it into the band.
  Surface->OnInsert = [&](TObject*) {
    created = AddMemo(Page, "Memo1", "", Surface->Insertion.Left, Surface->Insertion.Top,
                      Surface->Insertion.Width, Surface->Insertion.Height);
    Objects.Add(created);
    Select({created});
  };
  Surface->MouseDown(TMouseButton::mbLeft, TShiftState(), 300, 200);
  Surface->MouseMove(TShiftState{ssLeft}, 310, 210);
  Surface->MouseUp(TMouseButton::mbLeft, TShiftState(), 310, 210);
  ASSERT_NE(created, nullptr);
  EXPECT_DOUBLE_EQ(double(created->Width()), 10);
  EXPECT_EQ(created->Parent(), Band);  // stacked into the band under it
  EXPECT_EQ(Surface->InplaceMemo()->EditedMemo(), created);
  EXPECT_TRUE(Surface->InplaceMemo()->Visible());

  // (50, 110) is inside Income, which spans (10, 100) to (110, 120). OnInsert is still assigned,
  // so a wrongly created memo would show up as a different selection.
  Click(50, 110);
  EXPECT_EQ(Selection(), std::vector<TktxComponent*>{Income});
  EXPECT_EQ(Surface->InplaceMemo()->EditedMemo(), Income);
  EXPECT_EQ(Surface->InplaceMemo()->Text(), "Доходы"_a);
}

// Both memos have the same bounds, and the one added later lies on top. It carries rfDontModify,
// so the format has to pass through it to the memo underneath.
TEST_F(PageWorkspaceTest, FormatCopySkipsProtectedMemos) {
  auto* below = AddMemo(Band, "Below", "Нижний", 200, 60);
  auto* above = AddMemo(Band, "Above", "Верхний", 200, 60);
  above->Restrictions.Include(rfDontModify);
  Reload();
  Income->Color = clYellow;
  Income->HAlign = haRight;
  Income->Font()->SetStyle(TFontStyles{fsBold});
  Select({Income});
  Surface->SetTool(dtFormatCopy);
  // The memos sit at 200, 60 in a band at top 40, so on the page they start at (200, 100) and this
  // point hits both.
  Click(250, 110);
  EXPECT_EQ(above->Color, clNone);
  EXPECT_EQ(below->Color, clYellow);
  EXPECT_EQ(below->HAlign, haRight);
  EXPECT_TRUE(below->Font()->Style().Contains(fsBold));
}

// The paste drag moves the selected memo with the pointer without a button press: at x = 420 its
// left edge is at 400. Escape then takes it out of Objects and the selection falls back to the
// page. Afterwards the memo's pointer is only compared, not dereferenced.
TEST_F(PageWorkspaceTest, EscapeDropsPastedObjectsHangingAtTheMouse) {
  auto* pasted = AddMemo(Band, "Pasted", "Вставка", 300, 10);
  Reload();
  Select({pasted});
  Surface->StartPasteDrag();
  Surface->MouseMove(TShiftState{ssLeft}, 420, 100);
  EXPECT_DOUBLE_EQ(double(pasted->Left()), 400);
  Word key = VK_ESCAPE;
  Surface->KeyDown(key, TShiftState());
  EXPECT_EQ(Objects.IndexOf(pasted), -1);
  EXPECT_EQ(Selection(), std::vector<TktxComponent*>{Page});
}

TEST_F(PageWorkspaceTest, DeletingASubreportReloadsThePages) {
  auto* sub = new TktxSubreport(&Report);
  sub->SetParent(Band);
  sub->SetBounds(300, 10, 100, 20);
  Reload();
  Select({sub});
  Surface->DeleteObjects();
  EXPECT_EQ(Host.ReloadedAt, 1);  // the data page comes first
}

// Hovering over a memo in a band with a dataset makes it the drop-down target. Pressing near its
// right edge opens the field list, and choosing a row binds the memo to both dataset and field,
// counted as a single modification.
TEST_F(PageWorkspaceTest, DropDownListSetsTheMemosField) {
  auto* data = new TktxUserDataSet(&Report);
  data->SetParent(Report.Pages(0));
  data->SetUserName("Клиенты"_a);
  data->Fields()->Add("Name");
  data->Fields()->Add("ИНН"_a);
  Band->SetDataSet(data);
  Surface->MouseMove(TShiftState(), 50, 110);
  EXPECT_EQ(Surface->DropDownTarget(), Income);
  // Income ends at x = 110, so 105 is 5 units inside the right edge, where the drop-down button
  // takes the press.
  Surface->MouseDown(TMouseButton::mbLeft, TShiftState(), 105, 105);
  ASSERT_TRUE(Surface->FieldListShown);
  TListBox* list = Surface->FieldList();
  ASSERT_EQ(list->Items()->Count(), 2);
  const TRect item = list->ItemRect(1);
  // Row 1 is the second field. The offsets of 5 and 3 keep the click inside the row rather than on
  // its border.
  ClickAt(list->Handle(), item.Left + 5, item.Top + 3);
  EXPECT_EQ(Income->DataField, "ИНН"_a);
  EXPECT_EQ(Income->DataSet(), data);
  EXPECT_EQ(ModifyCount, 1);
}

// Drop positions arrive in screen pixels and guides are stored as text in page units, so at scale
// 2 a drop at y = 100 is stored as "50". With grid alignment on, the position also goes to the
// nearest grid line.
TEST_F(PageWorkspaceTest, GuidesDroppedFromRulers) {
  TktxRuler* top = MakeRuler(alTop);
  TktxRuler* left = MakeRuler(alLeft);
  Surface->SetScale(2);
  Surface->DragDrop(top, 300, 100);
  EXPECT_EQ(Surface->HGuides()->Strings(0), "50");
  Surface->SetScale(1);
  Surface->GridAlign = true;
  Surface->GridX = Surface->GridY = 5 * kt01cm;
  // A position of 30 is nearest to the second line of a grid with steps of 5 * kt01cm, hence 10 *
  // kt01cm below.
  Surface->DragDrop(left, 30, 300);
  EXPECT_DOUBLE_EQ(double(TextToFloat(Surface->VGuides()->Strings(0))),
                   double(Round8(10 * kt01cm)));
}

// A vertical guide is picked up by hovering over it, here at y = 500, below the band, where no
// object competes for the pointer. Released at 4 it stays; released at 2 it is removed, so the
// limit lies between the two.
TEST_F(PageWorkspaceTest, GuideDraggedOffThePageIsDeleted) {
  Surface->VGuides()->Add("20");
  Surface->VGuides()->Add("40");
  Surface->MouseMove(TShiftState(), 20, 500);
  EXPECT_EQ(Surface->Mode, dmGuide);
  EXPECT_EQ(Surface->Cursor(), crHSplit);
  Surface->MouseDown(TMouseButton::mbLeft, TShiftState(), 20, 500);
  Surface->MouseMove(TShiftState{ssLeft}, 4, 500);
  Surface->MouseUp(TMouseButton::mbLeft, TShiftState(), 4, 500);
  EXPECT_EQ(Surface->VGuides()->Strings(0), "4");

  // The guide is now at 4 and has to be hovered again before the press can take hold of it.
  Surface->MouseMove(TShiftState(), 4, 500);
  Surface->MouseDown(TMouseButton::mbLeft, TShiftState(), 4, 500);
  Surface->MouseMove(TShiftState{ssLeft}, 2, 500);
  Surface->MouseUp(TMouseButton::mbLeft, TShiftState(), 2, 500);
  ASSERT_EQ(Surface->VGuides()->Count(), 1);
  EXPECT_EQ(Surface->VGuides()->Strings(0), "40");
}

// The memo's position is always worked out from where the drag began, not from the snapped place.
// Starting at 95, a move of 2 gives 97, which snaps to the guide at 100; a move of 6 gives 101,
// still held at 100; a move of 13 gives 108 and breaks free. No pointer travel is lost to the
// snap.
TEST_F(PageWorkspaceTest, MovedEdgeSnapsToAGuideAndHoldsThere) {
  Surface->SetShowGuides(true);
  Surface->VGuides()->Add("100");
  Income->SetLeft(95);
  Select({Income});
  Surface->MouseMove(TShiftState(), 140, 110);
  Surface->MouseDown(TMouseButton::mbLeft, TShiftState(), 140, 110);
  Surface->MouseMove(TShiftState{ssLeft}, 142, 110);
  EXPECT_DOUBLE_EQ(double(Income->Left()), 100);
  Surface->MouseMove(TShiftState{ssLeft}, 146, 110);  // the pointer 6 units on
  EXPECT_DOUBLE_EQ(double(Income->Left()), 100);
  Surface->MouseMove(TShiftState{ssLeft}, 153, 110);
  EXPECT_DOUBLE_EQ(double(Income->Left()), 108);
  Surface->MouseUp(TMouseButton::mbLeft, TShiftState(), 153, 110);

  // With the option off nothing snaps.
  Surface->SetShowGuides(false);
  Income->SetLeft(95);
  Surface->MouseMove(TShiftState(), 140, 110);
  Surface->MouseDown(TMouseButton::mbLeft, TShiftState(), 140, 110);
  Surface->MouseMove(TShiftState{ssLeft}, 142, 110);
  Surface->MouseUp(TMouseButton::mbLeft, TShiftState(), 142, 110);
  EXPECT_DOUBLE_EQ(double(Income->Left()), 97);
}

// The grid is off so that a sampled pixel cannot be a grid mark. The stored guide at 400 is
// sampled at x = 500, below the band and clear of the memos.
TEST_F(PageWorkspaceTest, GuidesAndHintsArePainted) {
  Surface->SetShowGrid(false);
  Surface->SetShowGuides(true);
  Surface->HGuides()->Add("400");
  auto* second = AddMemo(Band, "Second", "Второй", 10, 200);  // same left edge
  Reload();
  Select({second});
  QImage image = Render("guides.png");
  EXPECT_EQ(PixelAt(image, 500, 400), (TRgb{0, 204, 255}));

  // While the second memo is dragged down, a line joins the first memo's top
  // to the second's row along their common left edge.
  Surface->MouseMove(TShiftState(), 50, 250);
  Surface->MouseDown(TMouseButton::mbLeft, TShiftState(), 50, 250);
  Surface->MouseMove(TShiftState{ssLeft}, 50, 260);
  EXPECT_GT(Surface->VirtualGuides().Count(), 0);
  image = Render("hints.png");
  // Income ends at 120 and the dragged memo now starts at 250, so y = 150 lies in the gap where
  // only the joining line can colour the pixel.
  EXPECT_EQ(PixelAt(image, 10, 150), (TRgb{0, 204, 255}));
  Surface->MouseUp(TMouseButton::mbLeft, TShiftState(), 50, 260);
}

// 210 mm of paper less two margins of 10 leaves 190, or 95 for each of two columns. A line belongs
// between the columns but not at the left edge, hence the white pixel at x = 0.
TEST_F(PageWorkspaceTest, ColumnLinesOfAMultiColumnPage) {
  Page->PaperWidth = 210;
  Page->LeftMargin = Page->RightMargin = 10;
  Page->SetColumns(2);  // 95 mm each
  Surface->SetShowGrid(false);
  Objects.Clear();
  Select({Page});
  const QImage image = Render("columns.png");
  const int x = int(Round(95 * kt01cm));
  EXPECT_EQ(PixelAt(image, x, 500), (TRgb{192, 192, 192}));
  EXPECT_EQ(PixelAt(image, 0, 500), (TRgb{255, 255, 255}));
}

}  // namespace

namespace {

// A dataset whose fields are as wide as asked, or that fails when asked.
class TWidthDataSet : public TktxUserDataSet {
 public:
  using TktxUserDataSet::TktxUserDataSet;
  Integer GetDisplayWidth(const AnsiString&) override {
    if (Width < 0)
      throw Exception("Нет соединения"_a);
    return Width;
  }
  // Counted in characters; any negative value makes GetDisplayWidth throw.
  Integer Width = 80;
};

// Describes the dragged item only when the drag comes from Tree; for another source it returns
// false and leaves the output untouched. Inserted keeps just the last object reported, so after a
// drop with a caption it is the caption.
class TTreeHost : public TTestHost {
 public:
  bool DataTreeDrag(TObject* source, TDataTreeDrag& drag) override {
    if (source != Tree)
      return false;
    drag = Drag;
    return true;
  }
  Extended DefaultObjectHeight() override { return 20; }
  void ObjectInserted(TktxComponent* object) override { Inserted = object; }

  TObject* Tree = nullptr;
  TDataTreeDrag Drag;
  TktxComponent* Inserted = nullptr;
};

class DataTreeDropTest : public PageWorkspaceTest {
 protected:
  // Hands the surface TreeHost instead of the inherited Host, whose Surface stays null in these
  // tests.
  TktxDesignerWorkspace* CreateWorkspace() override {
    auto* surface = new TDesignerWorkspace(Form.get(), &TreeHost);
    TreeHost.Surface = surface;
    return surface;
  }
  void SetUp() override {
    PageWorkspaceTest::SetUp();
    Customers = new TWidthDataSet(&Report);
    Customers->SetParent(Report.Pages(0));
    Customers->SetUserName("Customers");
    Customers->Fields()->Add("Name");
    Report.DataSets->Add(Customers);
    TreeHost.Tree = &Tree;
  }
  // Drags the item over the surface and drops it at (x, y).
  void DropItem(const char* insertText, bool field, bool caption, bool dataTab, Integer x,
                Integer y) {
    TreeHost.Drag.InsertText = Utf8ToAnsi(insertText);
    TreeHost.Drag.InsertField = field;
    TreeHost.Drag.InsertCaption = caption;
    TreeHost.Drag.DataTabShown = dataTab;
    bool accept = false;
    Surface->DragOver(&Tree, x, y, dsDragMove, accept);
    // A failed assertion leaves only this helper, skipping the drop; the calling test carries on.
    ASSERT_TRUE(accept);
    Surface->DragDrop(&Tree, x, y);
  }
  TTreeHost TreeHost;
  TObject Tree;
  TWidthDataSet* Customers = nullptr;
};

// The memo's corner lands 8 units above and left of the drop point, at (300, 200). The caption
// sits one DefaultObjectHeight higher, at 200 - 20 = 180. The memo is bound through its dataset
// and field, so its own text stays empty.
TEST_F(DataTreeDropTest, FieldDropGivesABoundMemoAndACaptionAboveIt) {
  DropItem("<Customers.\"Name\">", true, true, true, 308, 208);
  auto* memo = dynamic_cast<TktxMemoView*>(Report.FindObject("CustomersName"));
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->DataSet(), Customers);
  EXPECT_EQ(memo->DataField, "Name");
  EXPECT_EQ(memo->AnsiText(), "");
  EXPECT_DOUBLE_EQ(double(memo->AbsLeft()), 300);
  EXPECT_DOUBLE_EQ(double(memo->AbsTop()), 200);
  // 80 characters: at most 50 of 8 units, on whole grid steps.
  EXPECT_DOUBLE_EQ(double(memo->Width()), double(Round8(Round(400 / kt01cm) * kt01cm)));
  ASSERT_EQ(Selected.Count(), 2);
  auto* caption = static_cast<TktxMemoView*>(static_cast<TObject*>(Selected.Items(1)));
  EXPECT_EQ(caption->AnsiText(), "Name\r\n");
  EXPECT_DOUBLE_EQ(double(caption->AbsTop()), 180);
  EXPECT_EQ(TreeHost.Inserted, caption);
  EXPECT_EQ(memo->Parent(), Band);  // placed into the band under it

  // CustomersName is taken by the first drop, so the second memo gets a numbered name.
  DropItem("<Customers.\"Name\">", true, false, true, 308, 258);
  EXPECT_NE(Report.FindObject("CustomersName1"), nullptr);
}

// Width is characters times 8 units, rounded to whole grid steps: 5 characters ask for 40 units,
// 80 are cut to 50 and ask for 400. When the dataset throws, 10 characters are assumed and the
// drop still succeeds. Each pass adds another memo, and the selection holds the newest.
TEST_F(DataTreeDropTest, MemoWidthFollowsTheFieldsDisplayWidth) {
  Surface->GridX = Surface->GridY = 5 * kt01cm;
  const struct {
    Integer Chars;
    Extended Width;
  } cases[] = {
      {80, Round(400 / (5 * kt01cm)) * 5 * kt01cm},  // at most 50 characters
      {5, Round(40 / (5 * kt01cm)) * 5 * kt01cm},
      {-1, Round(80 / (5 * kt01cm)) * 5 * kt01cm},  // a failing dataset: 10
  };
  for (const auto& c : cases) {
    Customers->Width = c.Chars;
    DropItem("<Customers.\"Name\">", true, false, true, 308, 208);
    auto* memo = static_cast<TktxMemoView*>(static_cast<TObject*>(Selected.Items(0)));
    EXPECT_DOUBLE_EQ(double(memo->Width()), double(Round8(c.Width))) << c.Chars;
  }
}

// Without InsertField the angle brackets become square ones and the memo is not tied to a field.
// No caption is requested, so exactly one object is selected.
TEST_F(DataTreeDropTest, VariableGivesAMemoShowingItInBrackets) {
  DropItem("<Итого за день>", false, false, false, 308, 208);
  ASSERT_EQ(Selected.Count(), 1);
  auto* memo = static_cast<TktxMemoView*>(static_cast<TObject*>(Selected.Items(0)));
  EXPECT_EQ(memo->AnsiText(), "[Итого за день]\r\n"_a);
  EXPECT_EQ(memo->Name().substr(0, 4), "Memo");  // Cyrillic and blanks give no name
  EXPECT_EQ(Surface->InsertionState, isNone);
}

}  // namespace
