// The data grid's option sets, their coupling with the core's options, its
// plain properties, the column lookup by field name and scaling.
#include "tests/grid/grid/DBGridTestSupport.h"

#include "platform/runtime/SysUtils.h"

namespace {

using GridOptionsTest = DBGridFixture;

// Both flags go in through one call, yet the row select flag wins: the always-show-editor flag
// requested beside it is dropped, along with the editing flag that may already have been set. The
// last three checks expect the core's option set to agree.
TEST_F(GridOptionsTest, RowSelectDropsEditingAndSwitchesTheCoreToRowSelect) {
  Grid->SetOptions(Grid->Options() + TDBGridOptions{dgRowSelect, dgAlwaysShowEditor});
  EXPECT_TRUE(Grid->Options().Contains(dgRowSelect));
  EXPECT_FALSE(Grid->Options().Contains(dgEditing));
  EXPECT_FALSE(Grid->Options().Contains(dgAlwaysShowEditor));
  EXPECT_TRUE(Grid->GridOptions().Contains(goRowSelect));
  EXPECT_FALSE(Grid->GridOptions().Contains(goEditing));
  EXPECT_FALSE(Grid->GridOptions().Contains(goAlwaysShowEditor));
}

TEST_F(GridOptionsTest, ColumnResizeSwitchesColumnSizingAndMovingBothWays) {
  const TDBGridXoOptions pair{dghColumnResize, dghColumnMove};
  Grid->SetOptions(Grid->Options() - TDBGridOptions{dgColumnResize});
  // The product of two sets is their intersection, so an empty result means that both members of
  // the pair are gone, not just one.
  EXPECT_TRUE((Grid->OptionsXo() * pair).Empty());
  EXPECT_FALSE(Grid->GridOptions().Contains(goColSizing));
  EXPECT_FALSE(Grid->GridOptions().Contains(goColMoving));

  Grid->SetOptions(Grid->Options() + TDBGridOptions{dgColumnResize});
  EXPECT_EQ(Grid->OptionsXo() * pair, pair);
  EXPECT_TRUE(Grid->GridOptions().Contains(goColSizing));
  EXPECT_TRUE(Grid->GridOptions().Contains(goColMoving));

  // Taking one of the pair away from OptionsXo takes dgColumnResize away.
  Grid->SetOptionsXo(Grid->OptionsXo() - TDBGridXoOptions{dghColumnMove});
  EXPECT_FALSE(Grid->Options().Contains(dgColumnResize));
  // The core flags follow the two members separately: sizing stays on while its own member
  // remains, although dgColumnResize needs both and is already off.
  EXPECT_TRUE(Grid->GridOptions().Contains(goColSizing));
  EXPECT_FALSE(Grid->GridOptions().Contains(goColMoving));
  Grid->SetOptionsXo(Grid->OptionsXo() + pair);
  EXPECT_TRUE(Grid->Options().Contains(dgColumnResize));
}

TEST_F(GridOptionsTest, IndicatorOptionsMirrorIndicatorAndRecordNumbers) {
  Grid->SetOptionsXo(Grid->OptionsXo() + TDBGridXoOptions{dghShowRecNo});
  EXPECT_TRUE(Grid->IndicatorOptions().Contains(gioShowRecNoXo));
  // One empty set has to clear flags in two different option sets, and the indicator column goes
  // with them, which leaves no fixed columns.
  Grid->SetIndicatorOptions({});
  EXPECT_FALSE(Grid->Options().Contains(dgIndicator));
  EXPECT_FALSE(Grid->OptionsXo().Contains(dghShowRecNo));
  EXPECT_EQ(Grid->IndicatorOffset(), 0);
  EXPECT_EQ(Grid->FixedCols(), 0);
  // The coupling is also checked from the other side: setting dgIndicator restores the matching
  // indicator option and the offset of 1.
  Grid->SetOptions(Grid->Options() + TDBGridOptions{dgIndicator});
  EXPECT_TRUE(Grid->IndicatorOptions().Contains(gioShowRowIndicatorXo));
  EXPECT_EQ(Grid->IndicatorOffset(), 1);
}

TEST_F(GridOptionsTest, OutOfRangeValuesAreCorrectedOrIgnored) {
  Grid->SetRowHeight(-5);
  EXPECT_EQ(Grid->RowHeight(), 0);
  Grid->SetFrozenCols(1);
  // The preceding valid value of 1 tells an ignored call from a corrected one: clamping, as the
  // row height does with -5, would give 0 here.
  Grid->SetFrozenCols(-1);
  EXPECT_EQ(Grid->FrozenCols(), 1);
  // Row colours follow Color until they are set.
  Grid->SetColor(clYellow);
  EXPECT_EQ(Grid->EvenRowColor(), clYellow);
  // Only the odd colour is pinned before Color changes again, so the even rows must still follow
  // while the odd ones keep theirs.
  Grid->SetOddRowColor(clAqua);
  Grid->SetColor(clWhite);
  EXPECT_EQ(Grid->OddRowColor(), clAqua);
  EXPECT_EQ(Grid->EvenRowColor(), clWhite);
}

TEST_F(GridOptionsTest, FieldColumnsFindsAnyCaseAndRaisesForUnknownNames) {
  EXPECT_EQ(Grid->FieldColumns("summa"), (*Grid->Columns())[1]);
  EXPECT_EQ(Grid->FindFieldColumn("ИТОГ"_a), nullptr);
  try {
    Grid->FieldColumns("ИТОГ"_a);
    // Without this a lookup that returned normally would skip the handler and let the test pass.
    FAIL() << "no error";
  } catch (const EInvalidGridOperationXo& e) {
    EXPECT_EQ(e.Message(), "Имя поля 'ИТОГ' не найдено"_a);
  }
}

TEST_F(GridOptionsTest, ScalingKeepsTheSumOfWidthsAndScalesTheTitleFromTheGridFont) {
  for (Integer i = 0; i < 3; ++i)
    (*Grid->Columns())[i]->SetWidth(11);
  Grid->Font()->SetSize(10);
  // The title size differs from the grid's on purpose: 15 is 10 * 3 / 2, whereas scaling the
  // title's own 14 would give 21.
  Grid->TitleFont()->SetSize(14);
  EXPECT_FALSE(Grid->ParentFont());
  Grid->ChangeScale(3, 2);
  // Three widths of 11 total 33, which scales to 49.5 and rounds to 50. The column edges 16.5, 33
  // and 49.5 round to 17, 33 and 50, giving 17, 16 and 17; rounding each width alone would give
  // 51.
  EXPECT_EQ((*Grid->Columns())[0]->Width(), 17);
  EXPECT_EQ((*Grid->Columns())[1]->Width(), 16);
  EXPECT_EQ((*Grid->Columns())[2]->Width(), 17);
  EXPECT_EQ(Grid->TitleFont()->Size(), 15);
}

// A form scaled by 3 / 2 scales its grid: the bounds, the column widths,
// the title font from the grid's font, and every footer font of its own.
TEST_F(GridOptionsTest, ScalingTheFormScalesTheGridsColumnsAndFooterFonts) {
  for (Integer i = 0; i < 3; ++i)
    (*Grid->Columns())[i]->SetWidth(11);
  Grid->Font()->SetSize(10);
  Grid->FooterFont()->SetSize(8);
  TColumnXo* sum = (*Grid->Columns())[1];
  TFont twelve;
  twelve.SetSize(12);
  sum->Footer()->SetFont(&twelve);
  TColumnFooterXo* second = sum->Footers()->Add();
  // The same font object is reused with a new size. The first footer is still expected to scale
  // from 12 to 18, so it must not share this object; the second goes from 6 to 9.
  twelve.SetSize(6);
  second->SetFont(&twelve);
  Form->ScaleBy(3, 2);
  EXPECT_EQ(Grid->Width(), 600);
  EXPECT_EQ((*Grid->Columns())[0]->Width(), 17);
  EXPECT_EQ((*Grid->Columns())[1]->Width(), 16);
  EXPECT_EQ((*Grid->Columns())[2]->Width(), 17);
  EXPECT_EQ(Grid->TitleFont()->Size(), 15);
  EXPECT_EQ(Grid->FooterFont()->Size(), 12);
  EXPECT_EQ(sum->Footer()->Font()->Size(), 18);
  EXPECT_EQ(second->Font()->Size(), 9);
}

// A grid that takes its parent's font and colour passes them on to its
// titles, footers and footer colour.
TEST_F(GridOptionsTest, TheParentsFontAndColourReachTitlesAndFooters) {
  // The rest depends on inheritance being on at the start, so the test stops here if it is not.
  ASSERT_TRUE(Grid->ParentFont());
  Form->Font()->SetHeight(-19);
  Form->Font()->SetName("DejaVu Serif");
  EXPECT_EQ(Grid->TitleFont()->Height(), -19);
  EXPECT_EQ(Grid->TitleFont()->Name(), "DejaVu Serif");
  EXPECT_EQ(Grid->FooterFont()->Height(), -19);
  // A font change that arrives from the parent must not count as the grid's own, or later changes
  // of the form's font would stop reaching it.
  EXPECT_TRUE(Grid->ParentFont());
  Grid->SetParentColor(true);
  Form->SetColor(clInfoBk);
  EXPECT_EQ(Grid->Color(), clInfoBk);
  EXPECT_EQ(Grid->FooterColor(), clInfoBk);
  // A footer colour of its own ends that.
  Grid->SetFooterColor(clWindow);
  // Setting only the footer colour also ends the grid's own parent colour link, so the form's next
  // colour change must leave the footer at clWindow.
  EXPECT_FALSE(Grid->ParentColor());
  Form->SetColor(clBtnFace);
  EXPECT_EQ(Grid->FooterColor(), clWindow);
}

}  // namespace
