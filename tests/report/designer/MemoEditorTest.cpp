/*
 * Checks how memo texts are composed and edited, from the plain functions that build aggregate
 * calls and format tags up to the forms that use them. A form gets its text or memo first, loads
 * it when shown and leaves its result when hidden, so the modal result has to be set before
 * hiding. Expressions come ready from the designer class below, and nested modal forms are worked
 * by a timer set up before they open. The last test goes through the property editor, which alone
 * decides whether the memo changes.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimer>

#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/IniFiles.h"
#include "report/designer/ktxDesgnEditors.h"
#include "report/designer/ktxDsgnIntf.h"
#include "report/designer/ktxEditFormat.h"
#include "report/designer/ktxEditMemo.h"
#include "report/designer/ktxEditSysMemo.h"
#include "report/designer/ktxUnicodeCtrls.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxDataSets.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxView.h"

namespace {

class TMemoDesigner : public TktxCustomDesigner {
  RUNTIME_CLASS(TMemoDesigner, TktxCustomDesigner)
 public:
  using TktxCustomDesigner::TktxCustomDesigner;
  TStrings* GetCode() override { return nullptr; }
  AnsiString EditExpression(const AnsiString&) override { return NextExpression; }
  void Lock() override {}
  void ReloadPages(Integer) override {}
  void ReloadReport() override {}
  void UpdateDataTree() override {}
  void UpdatePage() override {}
  AnsiString NextExpression;
};

// Waits for a form of type F to show, lets `act` work on it and closes it with `result`. Call it
// before the code that opens the form, since that code blocks until the form is closed.
template <typename F>
void WhenMemoShown(std::function<void(F*)> act, TModalResult result) {
  QTimer::singleShot(0, [act, result] {
    for (Integer i = 0; i < Screen->FormCount(); ++i)
      if (auto* form = dynamic_cast<F*>(Screen->Forms(i)); form && form->Visible()) {
        act(form);
        form->SetModalResult(result);
        return;
      }
    // Nothing found yet: try again on the next turn of the event loop.
    WhenMemoShown<F>(act, result);
  });
}

TEST(MemoTexts, AggregateCalls) {
  struct TCase {
    TktxAggregateCall Call;
    const char* Text;
  };
  // The last two flags add 1 and 2 to form the final argument: false, true gives 2 and true, true
  // gives 3. Without a band both the band and the flags are left out. COUNT ignores the expression
  // and the field. For other functions an empty expression is replaced by the data set and field,
  // even when these are empty too, which gives <."">.
  const TCase cases[] = {
      {{"SUM", "", "Sales", "Amount", "MasterData1", false, true},
       "SUM(<Sales.\"Amount\">,MasterData1,2)"},
      {{"COUNT", "<x>", "Sales", "Amount", "MasterData1", true, false}, "COUNT(MasterData1,1)"},
      {{"COUNT", "", "", "", "", false, false}, "COUNT()"},
      {{"SUM", "", "", "", "", true, true}, "SUM(<.\"\">)"},
      {{"MAX", "<a>*2", "", "", "Band1", true, true}, "MAX(<a>*2,Band1,3)"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(ktxAggregateCallText(c.Call), c.Text);
}

TEST(MemoTexts, ExpressionsAndFormatTags) {
  // A single bracketed name loses its angle brackets inside the delimiters.
  EXPECT_EQ(ktxDelimitExpression("<Value>", "[,]"), "[Value]");
  // Here the first "<" and the last ">" belong to different names, so both stay.
  EXPECT_EQ(ktxDelimitExpression("<a> + <b>", "[,]"), "[<a> + <b>]");
  // Delimiters without a comma have no opening part; the whole string is put behind the
  // expression.
  EXPECT_EQ(ktxDelimitExpression("x", "]"), "x]");
  EXPECT_EQ(ktxDelimitExpression("x", "{{,}}"), "{{x}}");

  // The settings are global, so they are set anew here to keep the tags independent of earlier
  // changes.
  FormatSettings = TFormatSettings::Create();
  TktxFormat format;
  // Each row holds a kind, a format string, a decimal separator and the expected tag. In a numeric
  // format the point becomes the separator, so "%2.2n" turns into "%2,2n", and the minus of
  // "%-8.2f" comes out as a comma as well. Dates keep their points, and plain text gets no tag at
  // all.
  const std::tuple<TktxFormatKind, const char*, const char*, const char*> cases[] = {
      {fkNumeric, "%2.2n", ",", " #n%2,2n"},
      {fkNumeric, "%-8.2f", "", " #n%,8,2f"},
      {fkDateTime, "dd.mm.yyyy", "", " #ddd.mm.yyyy"},
      {fkBoolean, "Нет,Да", "", " #bНет,Да"},
      {fkText, "x", "", ""}};
  for (const auto& [kind, str, separator, tag] : cases) {
    format.Kind = kind;
    format.FormatStr = str;
    format.DecimalSeparator = separator;
    EXPECT_EQ(ktxFormatTag(format), AnsiString(tag)) << str;
  }
}

class MemoEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Report.IniFile = AnsiString(Dir.filePath("designer.ini").toStdString());
    Page->SetName("Page1");
    Band->SetName("MasterData1");
    Band->SetParent(Page);
    // This designer has no window to choose a page in, so the page and the selected objects are
    // set directly.
    Designer.Page = Page;
    Designer.Objects = {Band};
    Sales->SetUserName("Sales");
    Sales->Fields()->Add("Amount");
    Report.DataSets->Add(Sales);
    Memo->SetText(u"Итого: [Sum]\r\n");
  }
  // The registries are shared by the whole program, so they are emptied after each test and not
  // left to the next.
  void TearDown() override { ktxFreeDesignerRegistries(); }

  QTemporaryDir Dir;
  TktxReport Report{nullptr};
  TktxReportPage* Page = new TktxReportPage(&Report);
  TktxDataBand* Band = new TktxDataBand(&Report);
  TktxUserDataSet* Sales = new TktxUserDataSet(&Report);
  TktxMemoView* Memo = new TktxMemoView(&Report);
  TMemoDesigner Designer{nullptr, &Report};
};

TEST_F(MemoEditorTest, SystemTextChoosesItsKindAndBuildsTheAggregate) {
  TktxSysMemoEditorForm form(&Designer);
  form.Text = u"[PAGE#]\r\n";
  form.FormShow(&form);
  // The text matches a known system variable once its line break is disregarded, so that choice is
  // ticked. The form below gets ordinary words and falls back to free text.
  EXPECT_TRUE(form.SysVariableRB->Checked());
  EXPECT_EQ(form.SysVariableCB->Text(), "[PAGE#]");
  EXPECT_EQ(form.SysVariableCB->Items()->Strings(4), "[PAGE#] из [TOTALPAGES#]"_a);

  TktxSysMemoEditorForm free(&Designer);
  free.Text = u"Страница\r\n";
  free.FormShow(&free);
  EXPECT_TRUE(free.TextRB->Checked());
  EXPECT_EQ(free.TextE->Text(), "Страница"_a);

  TktxSysMemoEditorForm aggregate(&Designer);
  aggregate.AggregateOnly = true;
  aggregate.FormShow(&aggregate);
  EXPECT_EQ(aggregate.Caption(), "Вставить агрегатную функцию"_a);
  EXPECT_EQ(aggregate.DataBandCB->Items()->Strings(0), "MasterData1");
  aggregate.DataSetCB->SetText("Sales");
  // Setting the text in code doesn't refill the field list, so the handler is called by hand
  // before a field is chosen.
  aggregate.DataSetCBChange(aggregate.DataSetCB);
  EXPECT_EQ(aggregate.DataFieldCB->Items()->Strings(0), "Amount");
  aggregate.DataFieldCB->SetText("Amount");
  aggregate.DataBandCB->SetText("MasterData1");
  aggregate.RunningTotalCB->SetChecked(true);
  // The check box shares this handler with the function list. A running total adds 2 as the last
  // argument of the sample.
  aggregate.FunctionCBChange(aggregate.RunningTotalCB);
  EXPECT_EQ(aggregate.SampleL->Caption(), "SUM(<Sales.\"Amount\">,MasterData1,2)");
  aggregate.SetModalResult(mrOk);
  // Hiding after OK puts the sample into square brackets and stores it as the result.
  aggregate.FormHide(&aggregate);
  EXPECT_EQ(aggregate.Text, u"[SUM(<Sales.\"Amount\">,MasterData1,2)]");
}

TEST_F(MemoEditorTest, ABandNameOfAnotherObjectIsIgnored) {
  TktxSysMemoEditorForm form(&Designer);
  form.FormShow(&form);
  auto* other = new TktxMemoView(Page);
  other->SetName("Memo5");
  other->SetParent(Page);
  // The name exists on the page but belongs to a memo. The handler must check the type of what it
  // finds, and the data set stays empty.
  form.DataBandCB->SetText("Memo5");
  EXPECT_NO_THROW(form.DataBandCBChange(form.DataBandCB));
  EXPECT_EQ(form.DataSetCB->Text(), "");
}

// An object whose font has a character set of its own keeps the characters
// its code page lacks all the same; word wrap keeps the text and is stored.
TEST_F(MemoEditorTest, EveryCharacterIsKeptWhateverTheCharsetAndWordWrapIsKept) {
  // The Russian code page has neither "ü" nor the Japanese characters, so any trip of the text
  // through it would lose them.
  Memo->Font()->SetCharset(RUSSIAN_CHARSET);
  Memo->SetText(u"Итого: [Sum] Müller 日本\r\n");
  TktxMemoEditorForm form(&Designer);
  form.Memo = Memo;
  form.Show();
  EXPECT_EQ(GetWideText(form.MemoEdit), u"Итого: [Sum] Müller 日本\r\n");
  form.WordWrapB->SetDown(true);
  form.WordWrapBClick(form.WordWrapB);
  form.SetModalResult(mrCancel);
  form.Hide();
  EXPECT_EQ(form.ResultText, u"Итого: [Sum] Müller 日本\r\n");
  // The default is false, so true can only come from what the form stored.
  EXPECT_TRUE(Report.GetIniFile()->ReadBool("Form4.TktxMemoEditorForm", "WordWrap", false));
}

TEST_F(MemoEditorTest, InsertedFormatTagGoesInsideTheExpression) {
  TktxMemoEditorForm form(&Designer);
  form.Memo = Memo;
  form.Show();
  Designer.NextExpression = "<Sales.\"Amount\">";
  form.MemoEdit->SetText("");
  form.ExprBClick(form.ExprB);
  // The angle brackets of the lone field go when it is put into square ones.
  EXPECT_EQ(GetWideText(form.MemoEdit), u"[Sales.\"Amount\"]");
  // The caret stands behind the closing bracket, yet the tag has to land before it.
  form.MemoEdit->SetSelStart(Integer(form.MemoEdit->Text().size()));
  WhenMemoShown<TktxFormatEditorForm>(
      [](TktxFormatEditorForm* f) {
        f->CategoryLB->SetItemIndex(1);
        f->CategoryLBClick(f->CategoryLB);
        f->FormatE->SetText("%2.2n");
        f->SeparatorE->SetText(",");
      },
      mrOk);
  form.LocalFormatBClick(form.LocalFormatB);
  EXPECT_EQ(GetWideText(form.MemoEdit), u"[Sales.\"Amount\" #n%2,2n]");
  form.SetModalResult(mrCancel);
  form.Hide();
}

TEST_F(MemoEditorTest, MemoPropertyWritesTheTextOnlyOnOk) {
  // Without this registration the property list would have no memo editor to offer.
  ktxRegisterDesignerEditors();
  // The list holds the editors, and `memo` is a bare pointer into it, so the list must live until
  // the end of the test.
  auto list = ktxGetPropertyList({Memo}, &Designer);
  TktxPropertyEditor* memo = nullptr;
  for (Integer i = 0; i < list->Count(); ++i)
    if (list->GetItems(i)->Editor->GetName() == "Memo")
      memo = list->GetItems(i)->Editor.get();
  ASSERT_NE(memo, nullptr);
  ASSERT_EQ(memo->ClassType(), TktxMemoProperty::StaticClass());
  auto type = [](TktxMemoEditorForm* f) { SetWideText(f->MemoEdit, u"Доход"); };
  WhenMemoShown<TktxMemoEditorForm>(type, mrCancel);
  // Edit reports whether the text was accepted. On Cancel the typed text stays behind in the form.
  EXPECT_FALSE(memo->Edit());
  EXPECT_EQ(Memo->MemoText(), u"Итого: [Sum]\r\n");
  WhenMemoShown<TktxMemoEditorForm>(type, mrOk);
  EXPECT_TRUE(memo->Edit());
  // Only the five letters typed are compared, leaving out any line break the memo adds behind
  // them.
  EXPECT_EQ(Memo->MemoText().substr(0, 5), u"Доход");
}

}  // namespace
