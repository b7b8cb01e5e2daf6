/*
 * Checks two editors by calling their event handlers directly, without showing the forms. FormShow
 * fills the controls, from the form's own Format in one editor and from the memo's highlight in
 * the other. Edits then stay in the controls or the form until Collect or Apply writes them back.
 * Nested dialogs don't open for real: a colour comes from the queue of dialog answers and an
 * expression from the designer class below.
 */
#include <gtest/gtest.h>

#include "platform/ui/Dialogs.h"
#include "report/designer/ktxEditFormat.h"
#include "report/designer/ktxEditHighlight.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxView.h"

namespace {

class THighlightDesigner : public TktxCustomDesigner {
  RUNTIME_CLASS(THighlightDesigner, TktxCustomDesigner)
 public:
  using TktxCustomDesigner::TktxCustomDesigner;
  TStrings* GetCode() override { return nullptr; }
  // Gives the expression a test has prepared, as if the user had entered it in the expression
  // editor.
  AnsiString EditExpression(const AnsiString&) override { return NextExpression; }
  void Lock() override {}
  void ReloadPages(Integer) override {}
  void ReloadReport() override {}
  void UpdateDataTree() override {}
  void UpdatePage() override {}
  AnsiString NextExpression;
};

TEST(FormatEditor, ShowsTheFormatAndCollectsTheEditedOne) {
  TktxFormatEditorForm form(nullptr);
  EXPECT_EQ(form.Caption(), "Форматирование"_a);
  form.Format->Kind = fkDateTime;
  form.Format->FormatStr = "dd mmm yyyy";
  form.FormShow(&form);
  EXPECT_EQ(form.CategoryLB->Items()->Strings(2), "Дата/время"_a);
  ASSERT_EQ(form.FormatLB->Items()->Count(), 7);
  // "dd mmm yyyy" is the second of the seven samples, hence index 1. A date has no decimal
  // separator, so that edit is off.
  EXPECT_EQ(form.FormatLB->ItemIndex(), 1);
  EXPECT_FALSE(form.SeparatorE->Enabled());

  // A string of no sample keeps the edit's text without a selection.
  form.Format->Kind = fkNumeric;
  form.Format->FormatStr = "%3.3f";
  form.Format->DecimalSeparator = ",";
  form.FormShow(&form);
  EXPECT_EQ(form.FormatLB->ItemIndex(), -1);
  EXPECT_EQ(form.FormatE->Text(), "%3.3f");
  EXPECT_TRUE(form.SeparatorE->Enabled());
  form.FormatLB->SetItemIndex(2);
  // The index was set in code, so the click handler is called by hand; it takes the chosen sample,
  // "%2.2n", into the edit.
  form.FormatLBClick(form.FormatLB);
  // Only the first character counts: ".," is collected as ".".
  form.SeparatorE->SetText(".,");
  form.Collect();
  EXPECT_EQ(form.Format->FormatStr, "%2.2n");
  EXPECT_EQ(form.Format->DecimalSeparator, ".");

  // Given a value first, so that the check below shows the text category clearing it.
  form.Format->ThousandSeparator = " ";
  form.CategoryLB->SetItemIndex(0);
  form.CategoryLBClick(form.CategoryLB);
  EXPECT_EQ(form.FormatLB->Items()->Count(), 0);
  form.Collect();
  EXPECT_EQ(form.Format->Kind, fkText);
  EXPECT_EQ(form.Format->FormatStr, "");
  EXPECT_EQ(form.Format->DecimalSeparator, "");
  EXPECT_EQ(form.Format->ThousandSeparator, "");

  form.CategoryLB->SetItemIndex(1);
  form.CategoryLBClick(form.CategoryLB);
  // An empty edit has no first character to take; the separator must simply come out empty.
  form.SeparatorE->SetText("");
  form.Collect();
  EXPECT_EQ(form.Format->DecimalSeparator, "");
}

class HighlightEditorTest : public ::testing::Test {
 protected:
  // The queue of answers outlives a test, so leftovers are dropped before they reach the next one.
  void TearDown() override { ClearDialogAnswers(); }

  TktxReport Report{nullptr};
  // Initialised after Report, which its constructor needs; keep this order.
  TktxMemoView* Memo = new TktxMemoView(&Report);
  THighlightDesigner Designer{nullptr, &Report};
};

TEST_F(HighlightEditorTest, TransparentBackgroundOpensWithTheColourButtonDisabled) {
  // A special colour value stands for "no background", so the form must turn it into a radio
  // button and not show it as a colour.
  Memo->Highlight()->Color = TktxHighlightEditorForm::kTransparent;
  TktxHighlightEditorForm form(&Designer);
  form.Memo = Memo;
  form.FormShow(&form);
  EXPECT_TRUE(form.TransparentRB->Checked());
  EXPECT_FALSE(form.BackColorB->Enabled());
  form.OtherRB->SetChecked(true);
  form.TransparentRBClick(form.OtherRB);
  EXPECT_TRUE(form.BackColorB->Enabled());
  TDialogAnswer answer;
  answer.Color = clYellow;
  AnswerNextDialog(answer);
  form.BackColorBClick(form.BackColorB);
  EXPECT_EQ(form.BackColor, clYellow);
}

TEST_F(HighlightEditorTest, OkRebuildsTheFontFromTheObjectsFontAndCancelKeepsAll) {
  Memo->Font()->SetName("Arial");
  Memo->Font()->SetSize(14);
  // Differs from the object's font in both name and size, so the result tells which of the two was
  // used.
  Memo->Highlight()->Font()->SetName("Courier New");
  Memo->Highlight()->Font()->SetSize(8);
  Memo->Highlight()->Condition = "Value > 0";
  Memo->Highlight()->Color = clRed;

  TktxHighlightEditorForm form(&Designer);
  form.Memo = Memo;
  form.FormShow(&form);
  EXPECT_TRUE(form.OtherRB->Checked());
  EXPECT_EQ(form.ConditionE->Text(), "Value > 0");
  Designer.NextExpression = "<Касса.\"Сумма\"> < 0"_a;
  form.ConditionEButtonClick(form.ConditionB);
  form.BoldCB->SetChecked(true);
  form.TransparentRB->SetChecked(true);
  form.TransparentRBClick(form.TransparentRB);

  // Cancel writes nothing to the memo, but the form keeps its edits, so the same form can be
  // applied with OK next.
  form.Apply(mrCancel);
  EXPECT_EQ(Memo->Highlight()->Condition, "Value > 0");
  EXPECT_EQ(Memo->Highlight()->Color, clRed);

  form.Apply(mrOk);
  TktxHighlight* highlight = Memo->Highlight();
  EXPECT_EQ(highlight->Condition, "<Касса.\"Сумма\"> < 0"_a);
  // The highlight's Courier New 8 is gone: the font is the object's Arial 14 with the styles
  // ticked in the form added.
  EXPECT_EQ(highlight->Font()->Name(), "Arial");
  EXPECT_EQ(highlight->Font()->Size(), 14);
  EXPECT_TRUE(highlight->Font()->Style().Contains(fsBold));
  EXPECT_EQ(highlight->Color, TktxHighlightEditorForm::kTransparent);
  EXPECT_FALSE(highlight->Active);
}

}  // namespace
