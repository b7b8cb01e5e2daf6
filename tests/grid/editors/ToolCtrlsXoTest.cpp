/*
 * Tests a specification row, which splits its text into cells and takes colour and font from its
 * owner, along with the free functions around it. Those compare variants, look up and fill data
 * set fields, and answer questions about clicks, held keys and field types. The row tests count
 * OnChanged calls, so the order of the setters decides each expected number. The held-key tests
 * send keys through the X server and are skipped without it; the pending-click test posts messages
 * to window handles and reads the queue back.
 */
#include "grid/editors/ToolCtrlsXo.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "platform/runtime/Cp1251Literal.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "tests/platform/data/DataTestSupport.h"
#include "tests/platform/ui/ListsTestHelpers.h"
#include "tests/platform/ui/WindowSystemInput.h"
#include "tests/support/XInput.h"

namespace {

std::vector<AnsiString> Cells(const TSpecRowXo& row) {
  std::vector<AnsiString> cells;
  for (Integer i = 0; i < row.CellCount(); ++i)
    cells.push_back(row.GetCellText(i));
  return cells;
}

TEST(SpecRowXoTest, CellsTextSplitsIntoCells) {
  struct Case {
    AnsiString text;
    std::vector<AnsiString> cells;
  };
  // Blanks count as text in an unquoted cell, so "a ; b" keeps both spaces. Around a quoted cell
  // they are dropped: the spaces before the opening quote and the tabs on both sides of the
  // separator vanish, and each doubled quote inside gives one.
  const Case cases[] = {
      {"a;b", {"a", "b"}},
      {"\"x;y\";z", {"x;y", "z"}},
      {"a ; b", {"a ", " b"}},
      {"  \"say \"\"hi\"\"\"\t;\tlast", {"say \"hi\"", "last"}},
      {"", {}},
      {"one", {"one"}},
      // The text ends at a zero character, as a zero-terminated one does.
      {AnsiString("a\0b;c", 5), {"a"}},
      {AnsiString("\"x\0\";y", 6), {"x"}},
  };
  // One row takes all the cases in turn, so every new text has to replace the cells of the one
  // before; the empty text follows a two-cell one and must leave none.
  TSpecRowXo row(nullptr);
  for (const Case& c : cases) {
    row.SetCellsText(c.text);
    EXPECT_EQ(Cells(row), c.cells) << c.text;
  }
  // The last case left a single cell, so both indexes are out of range and give an empty text
  // instead of an error.
  EXPECT_EQ(row.GetCellText(-1), "");
  EXPECT_EQ(row.GetCellText(5), "");
}

TEST(SpecRowXoTest, ColourAndFontFollowTheOwnerUntilAssigned) {
  TPanel owner(nullptr);
  owner.SetColor(clYellow);
  owner.Font()->SetName("Arial");
  TSpecRowXo row(&owner);
  Integer changes = 0;
  row.OnChanged = [&](TObject*) { ++changes; };
  EXPECT_EQ(row.Color(), clYellow);
  owner.Font()->SetSize(14);
  EXPECT_EQ(row.Font()->Size(), 14);
  EXPECT_FALSE(row.FontAssigned());
  // The owner's new font size reaches the row but is not a change of the row itself.
  EXPECT_EQ(changes, 0);

  row.Font()->SetSize(9);
  EXPECT_TRUE(row.FontAssigned());
  owner.Font()->SetSize(20);
  EXPECT_EQ(row.Font()->Size(), 9);
  row.SetColor(clRed);
  owner.SetColor(clBlue);
  EXPECT_EQ(row.Color(), clRed);
  // One for the row's font size and one for its colour; the owner's later size 20 and blue add
  // nothing.
  EXPECT_EQ(changes, 2);

  // The owner is blue with size 20 by now, so red and 9 can only have come from Assign.
  TSpecRowXo copy(&owner);
  copy.Assign(&row);
  EXPECT_EQ(copy.Color(), clRed);
  EXPECT_EQ(copy.Font()->Size(), 9);
}

TEST(SpecRowXoTest, ChangesNotifyOnceInsideAnUpdateAndValueOnlyWhenDifferent) {
  TSpecRowXo row(nullptr);
  Integer changes = 0;
  row.OnChanged = [&](TObject*) { ++changes; };
  EXPECT_EQ(row.ShortCut(), 32814);
  EXPECT_TRUE(VarIsNull(row.Value()));
  // The value starts as Null, so setting Null changes nothing.
  row.SetValue(Null());
  EXPECT_EQ(changes, 0);
  row.SetValue(5);
  row.SetValue(5);
  EXPECT_EQ(changes, 1);
  row.BeginUpdate();
  row.SetVisible(true);
  row.SetCellsText("(нет)"_a);
  EXPECT_EQ(changes, 1);
  row.EndUpdate();
  // The two setters inside the update are reported together by EndUpdate: 1 + 1 = 2.
  EXPECT_EQ(changes, 2);
  EXPECT_TRUE(row.LocateKey(5));
  EXPECT_FALSE(row.LocateKey(Null()));
  // The value is still 5; hiding the row is enough to stop it being found.
  row.SetVisible(false);
  EXPECT_FALSE(row.LocateKey(5));
}

// The key of a lookup over several key fields is an array: the row takes
// one as it takes a single value, and notifies only when it differs.
TEST(SpecRowXoTest, AValueOfSeveralKeyFieldsIsTakenLikeASingleOne) {
  TSpecRowXo row(nullptr);
  // LocateKey finds only a visible row. This is set before the handler is attached, so it stays
  // out of the count.
  row.SetVisible(true);
  Integer changes = 0;
  row.OnChanged = [&](TObject*) { ++changes; };
  row.SetValue(VarArrayOf({1, "a"}));
  row.SetValue(VarArrayOf({1, "a"}));
  EXPECT_EQ(changes, 1);
  row.SetValue(VarArrayOf({1, "b"}));
  row.SetValue(VarArrayOf({1, "b", 3}));
  // Null to {1, a}, then to {1, b}, then to {1, b, 3} makes three; the repeated {1, a} is not
  // counted.
  EXPECT_EQ(changes, 3);
  EXPECT_TRUE(row.LocateKey(VarArrayOf({1, "b", 3})));
  row.SetValue(7);
  EXPECT_EQ(changes, 4);
  EXPECT_TRUE(row.LocateKey(7));
}

TEST(VariantComparisonTest, EqualityRules) {
  const Variant a12 = VarArrayOf({1, 2});
  struct Case {
    Variant v1;
    Variant v2;
    bool equal;
  };
  // Unassigned and Null are different values, though each equals itself. Arrays are equal only
  // with the same length and equal elements, Null matching Null, while 5 and 5.0 are equal across
  // their types.
  const Case cases[] = {
      {Null(), Null(), true},
      {Unassigned(), Null(), false},
      {Unassigned(), Unassigned(), true},
      {Unassigned(), 0, false},
      {a12, VarArrayOf({1, 3}), false},
      {a12, VarArrayOf({1, 2}), true},
      {a12, 1, false},
      {a12, VarArrayOf({1, 2, 3}), false},
      {VarArrayOf({Null(), "x"}), VarArrayOf({Null(), "x"}), true},
      {5, 5.0, true},
      {"Да"_a, "Да"_a, true},
      {1, Null(), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VariantsEqual(c.v1, c.v2), c.equal) << VarToStr(c.v1) << " / " << VarToStr(c.v2);
}

TEST(VariantComparisonTest, OrderingPutsNullFirst) {
  EXPECT_EQ(CompareVariants(Null(), 5), vrLessThan);
  EXPECT_EQ(CompareVariants(5, Null()), vrGreaterThan);
  EXPECT_EQ(CompareVariants(Null(), Null()), vrEqual);
  EXPECT_EQ(CompareVariants(3, 7), vrLessThan);
  EXPECT_EQ(CompareVariants(VarArrayOf({1, Null()}), VarArrayOf({1, 2})), vrLessThan);
  EXPECT_EQ(CompareVariants(VarArrayOf({1, 2}), VarArrayOf({1, 2})), vrEqual);
  // The first differing element decides: 2 against 1 settles it, whatever 0 against 9 would say.
  EXPECT_EQ(CompareVariants(VarArrayOf({2, 0}), VarArrayOf({1, 9})), vrGreaterThan);
  // An array and a single value have no order, only a difference.
  EXPECT_EQ(CompareVariants(VarArrayOf({1}), 1), vrNotEqual);
}

TEST(FieldListTest, MissingFieldRaisesBeforeAnythingIsAdded) {
  auto dataSet = MakeNumberedDataSet(3);
  TFieldsArrXo fields;
  GetFieldsArray(dataSet.get(), dataSet.get(), "NAME;ID", fields);
  ASSERT_EQ(fields.size(), 2u);
  // The fields come in the order of the names given.
  EXPECT_EQ(fields[0]->FieldName(), "NAME");
  TList list;
  try {
    GetFieldsList(&list, dataSet.get(), dataSet.get(), "ID;NOPE;NAME");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Numbers: Field 'NOPE' not found");
  }
  // ID exists and is named before NOPE, yet the failed call leaves no part of the names in the
  // list.
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(fields.size(), 2u);
}

TEST(FieldListTest, SetDataSetFieldValuesWithNullClearsEveryNamedField) {
  auto dataSet = MakeNumberedDataSet(3);
  // Field values can be written only while the record is being edited; this one Edit serves all
  // three calls.
  dataSet->Edit();
  SetDataSetFieldValues(dataSet.get(), "NAME", Null());
  EXPECT_TRUE(dataSet->FieldByName("NAME")->IsNull());
  EXPECT_FALSE(dataSet->FieldByName("ID")->IsNull());
  SetDataSetFieldValues(dataSet.get(), "ID;AMOUNT", Null());
  EXPECT_TRUE(dataSet->FieldByName("ID")->IsNull());
  EXPECT_TRUE(dataSet->FieldByName("AMOUNT")->IsNull());
  // An array gives one element to each name in order, where a single Null went to all of them.
  SetDataSetFieldValues(dataSet.get(), "ID;NAME", VarArrayOf({7, "Семь"_a}));
  EXPECT_EQ(dataSet->FieldByName("ID")->AsInteger(), 7);
  EXPECT_EQ(dataSet->FieldByName("NAME")->AsString(), "Семь"_a);
}

TEST(InputUtilitiesTest, DoubleClickNeedsTimeAndDistanceWithinTheSystemLimits) {
  const Integer time = static_cast<Integer>(GetDoubleClickTime());
  const Integer dx = GetSystemMetrics(SM_CXDOUBLECLK);
  // The limits themselves still count: dx pixels at exactly the full time pass, while one pixel or
  // one millisecond more fails even when the other measure is zero.
  EXPECT_TRUE(IsWithinDoubleClick(Point(10, 10), Point(10 + dx, 10), time));
  EXPECT_FALSE(IsWithinDoubleClick(Point(10, 10), Point(11 + dx, 10), 0));
  EXPECT_FALSE(IsWithinDoubleClick(Point(10, 10), Point(10, 10), time + 1));
}

// The keys held on the keyboard of the X server, each alone, while a form
// of the program has the focus.
struct ShiftStateTest : ListFormFixture {};

TEST_F(ShiftStateTest, HeldKeysAreTheCurrentShiftState) {
  if (!XInputActive())
    GTEST_SKIP() << "needs the X server";
  Add<TEdit>(10, 10, 120, 22);
  Form->Show();
  ASSERT_TRUE(XInputWindowFocused(SystemWindowOf(Form->Handle())));
  const struct {
    Qt::Key key;
    TShiftStateItem state;
  } keys[] = {{Qt::Key_Shift, ssShift}, {Qt::Key_Control, ssCtrl}, {Qt::Key_Alt, ssAlt}};
  for (const auto& k : keys) {
    XKey(XKeyAction::Press, k.key, Qt::NoModifier, QString());
    EXPECT_EQ(GetCurrentShiftState(), TShiftState{k.state}) << k.key;
    // Released before the next key, so that each one is tested alone.
    XKey(XKeyAction::Release, k.key, Qt::NoModifier, QString());
    EXPECT_EQ(GetCurrentShiftState(), TShiftState{}) << k.key;
  }
}

// A key let go while another program has the focus is no longer held when
// the form has it again.
TEST_F(ShiftStateTest, AKeyLetGoInAnotherWindowIsNoLongerHeld) {
  if (!XInputActive())
    GTEST_SKIP() << "needs the X server";
  Add<TEdit>(10, 10, 120, 22);
  Form->Show();
  QWidget other;
  other.setGeometry(600, 100, 200, 100);
  ASSERT_TRUE(XInputWindowFocused(SystemWindowOf(Form->Handle())));
  XKey(XKeyAction::Press, Qt::Key_Control, Qt::NoModifier, QString());
  ASSERT_EQ(GetCurrentShiftState(), TShiftState{ssCtrl});
  other.show();
  // The other window must have the focus before the release, so that the form is not the one that
  // receives it.
  ASSERT_TRUE(XInputWindowFocused(other.windowHandle()));
  XKey(XKeyAction::Release, Qt::Key_Control, Qt::NoModifier, QString());
  ASSERT_TRUE(XInputWindowFocused(SystemWindowOf(Form->Handle())));
  EXPECT_EQ(GetCurrentShiftState(), TShiftState{});
}

TEST(InputUtilitiesTest, NumberFieldTypes) {
  for (TFieldType t : {ftSmallint, ftInteger, ftWord, ftFloat, ftCurrency, ftBCD, ftFMTBcd})
    EXPECT_TRUE(IsNumberFieldType(t));
  // Auto-increment and large integer fields hold numbers but are not counted as number fields
  // here.
  for (TFieldType t : {ftAutoInc, ftLargeint, ftString, ftDate, ftBoolean})
    EXPECT_FALSE(IsNumberFieldType(t));
}

TEST(InputUtilitiesTest, PendingClickOnTheControlIsRemovedOnce) {
  TPanel parent(nullptr);
  parent.SetBounds(0, 0, 200, 100);
  TButton button(&parent);
  button.SetParent(&parent);
  button.SetBounds(10, 10, 80, 30);
  TLabel label(&parent);
  label.SetParent(&parent);
  label.SetBounds(120, 10, 50, 20);
  parent.HandleNeeded();
  button.HandleNeeded();
  // Messages left from creating the windows would spoil the count of the queue below.
  PurgeMessages(parent.Handle());
  PurgeMessages(button.Handle());

  PostMessage(button.Handle(), WM_LBUTTONDOWN, 0, MakeLParam(5, 5));
  EXPECT_FALSE(RemovePendingClickOnControl(&button));
  // The click is still found here, so the refused call above left it in the queue.
  EXPECT_TRUE(RemovePendingClickInClient(&button));
  EXPECT_FALSE(RemovePendingClickInClient(&button));

  // A label has no window of its own, so its clicks arrive at the parent in the parent's
  // coordinates: (130, 15) lies within 120 to 170 across and 10 to 30 down.
  PostMessage(parent.Handle(), WM_LBUTTONDBLCLK, 0, MakeLParam(130, 15));
  EXPECT_TRUE(RemovePendingClickOnControl(&label));
  PostMessage(parent.Handle(), WM_LBUTTONDOWN, 0, MakeLParam(20, 90));
  EXPECT_FALSE(RemovePendingClickOnControl(&label));
  // The click at (20, 90) misses the label and therefore stays queued.
  EXPECT_EQ(QueuedMessageCount(), 1);
  PurgeMessages(parent.Handle());
}

}  // namespace
