// The style editor shown over a stand-in designer: names, renaming, the
// copy that only OK writes back, style files and the sample.
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WidgetBridge.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxEditStyle.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxReportOptions.h"

namespace {

// Gives the form an owner without a real designer: the hooks have empty bodies, GetCode returns
// null and EditExpression hands its text back unchanged.
class TStyleDesigner : public TktxCustomDesigner {
  RUNTIME_CLASS(TStyleDesigner, TktxCustomDesigner)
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

// Each test starts with a report holding one yellow style and an editor already shown on it.
// Names() and NodeTexts() read two separate lists, the form's working styles and the tree nodes,
// which have to stay in step.
class StyleEditorTest : public testing::Test {
 protected:
  void SetUp() override {
    TktxStyleItem* title = Report.Styles()->Add();
    title->SetName("Заголовок"_a);
    title->Color = clYellow;
    // The title style is added before this point because the form edits a copy taken from the
    // report; a style added to the report after Show would not be in that copy.
    Form.reset(TCustomForm::Create<TktxStyleEditorForm>(&Designer));
    Form->Show();
  }
  void TearDown() override {
    // The form goes first, while the designer and the report it works with are still alive.
    Form.reset();
    ClearDialogAnswers();
  }

  // Reads the form's working copy, not Report.Styles(), so it shows edits that have not been
  // confirmed with OK.
  std::vector<AnsiString> Names() const {
    std::vector<AnsiString> names;
    for (Integer i = 0; i < Form->Styles->Count(); ++i)
      names.push_back(Form->Styles->Items(i)->Name());
    return names;
  }
  std::vector<AnsiString> NodeTexts() const {
    std::vector<AnsiString> texts;
    for (Integer i = 0; i < Form->StylesTV->Items()->Count(); ++i)
      texts.push_back(Form->StylesTV->Items()->Item(i)->Text());
    return texts;
  }
  // Gives -1 when no node is selected, as happens once the last style is deleted.
  Integer SelectedIndex() const {
    TTreeNode* node = Form->StylesTV->Selected();
    return node ? node->Index() : -1;
  }
  void Select(Integer index) { Form->StylesTV->SetSelected(Form->StylesTV->Items()->Item(index)); }
  // Types text into the node's label editor and confirms it.
  void Rename(TTreeNode* node, const AnsiString& text) {
    // After AddB or F2 the label editor is already open, so EditText is called only when it is
    // not. A failed ASSERT_TRUE leaves just this helper, not the calling test.
    if (!Form->StylesTV->IsEditing()) {
      ASSERT_TRUE(node->EditText());
    }
    Form->StylesTV->EditControl()->SetEditText(text);
    // False accepts the typed text, while the EndEdit(true) calls in the tests drop the edit and
    // keep the old name. A refused name comes out of this helper as an exception.
    node->EndEdit(false);
  }

  // Members are destroyed in reverse order, so the designer, which is given the report's address,
  // must stay declared after the report.
  QTemporaryDir Dir;
  TktxReport Report{nullptr};
  TStyleDesigner Designer{nullptr, &Report};
  std::unique_ptr<TktxStyleEditorForm> Form;
};

TEST_F(StyleEditorTest, NewStylesTakeTheSmallestFreeNumber) {
  EXPECT_EQ(Names(), (std::vector<AnsiString>{"Заголовок"_a}));
  // AddB is clicked again while the previous label is still being edited, so adding has to cope
  // with an open editor.
  for (int i = 0; i < 3; ++i)
    Form->AddBClick(Form->AddB);
  EXPECT_EQ(Names(), (std::vector<AnsiString>{"Заголовок"_a, "Style1", "Style2", "Style3"}));
  // The new style is selected and its label is being edited.
  EXPECT_EQ(SelectedIndex(), 3);
  EXPECT_TRUE(Form->StylesTV->IsEditing());
  Form->StylesTV->Selected()->EndEdit(true);

  // Index 2 is Style2. Once it is deleted, Style3 moves up into index 2 and takes the selection.
  Select(2);
  Form->DeleteBClick(Form->DeleteB);
  EXPECT_EQ(NodeTexts(), (std::vector<AnsiString>{"Заголовок"_a, "Style1", "Style3"}));
  EXPECT_EQ(SelectedIndex(), 2);
  // Style1 and Style3 are taken, so the free number is 2, not the 4 that counting on from the
  // highest would give. The new style still goes to the end of the list.
  Form->AddBClick(Form->AddB);
  Form->StylesTV->Selected()->EndEdit(true);
  EXPECT_EQ(Names().back(), "Style2");
}

TEST_F(StyleEditorTest, DeletingTheLastStylesMovesTheSelectionUpAndThenDisablesTheButtons) {
  Form->AddBClick(Form->AddB);
  Form->StylesTV->Selected()->EndEdit(true);
  // Style1 at index 1 is the last node, so no following node can take the selection and it falls
  // back to index 0.
  Form->DeleteBClick(Form->DeleteB);
  EXPECT_EQ(SelectedIndex(), 0);
  EXPECT_TRUE(Form->ColorB->Enabled());
  Form->DeleteBClick(Form->DeleteB);
  EXPECT_EQ(Form->Styles->Count(), 0);
  EXPECT_EQ(SelectedIndex(), -1);
  for (TButton* b : {Form->ColorB, Form->FontB, Form->FrameB})
    EXPECT_FALSE(b->Enabled());
  Form->DeleteBClick(Form->DeleteB);  // nothing left: nothing happens
  // With no style selected there is nothing to draw, and the sample is null rather than an empty
  // memo.
  EXPECT_EQ(Form->MakeSample(), nullptr);
}

TEST_F(StyleEditorTest, ATakenNameIsRefusedWhateverItsCase) {
  Form->AddBClick(Form->AddB);
  // The node pointer is kept for the whole test, so the refused and the accepted rename act on the
  // same node.
  TTreeNode* node = Form->StylesTV->Selected();
  // The other style's name in lower case: the exception goes to the
  // application's handler and neither the node nor the style is renamed.
  try {
    // The two names differ only in the case of a Cyrillic letter, so a comparison that folds just
    // the Latin letters would let this one through.
    Rename(node, "заголовок"_a);
    FAIL() << "a duplicate name was accepted";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Duplicate name");
  }
  EXPECT_EQ(node->Text(), "Style1");
  EXPECT_EQ(Names(), (std::vector<AnsiString>{"Заголовок"_a, "Style1"}));

  // F2 edits the selected name.
  Word key = VK_F2;
  // F2 opens the label editor, so the Rename below finds it open and only types and confirms. This
  // also shows that a refused name does not block a later edit.
  Form->FormKeyDown(Form.get(), key, {});
  ASSERT_TRUE(Form->StylesTV->IsEditing());
  Rename(node, "Итоги"_a);
  EXPECT_EQ(node->Text(), "Итоги"_a);
  EXPECT_EQ(Names(), (std::vector<AnsiString>{"Заголовок"_a, "Итоги"_a}));
}

TEST_F(StyleEditorTest, OnlyOkReplacesTheReportStyles) {
  // Both the subdirectory and the Cyrillic file name are deliberate parts of the path; the
  // directory is created first so that saving has somewhere to write.
  const AnsiString file = AnsiString(Dir.filePath("styles").toStdString()) + "/Стили.xml"_a;
  ForceDirectories(ExtractFilePath(file));
  Form->AddBClick(Form->AddB);
  Form->StylesTV->Selected()->EndEdit(true);
  // Saved under another extension, the file gets ".ks3".
  AnswerNextDialog(TDialogAnswer{mrOk, file});
  Form->SaveBClick(Form->SaveB);
  const AnsiString saved = ChangeFileExt(file, ".ks3");
  EXPECT_TRUE(FileExists(saved));
  EXPECT_FALSE(FileExists(file));

  // Two clicks empty the list: the first removes Style1 and moves the selection to the title, the
  // second removes the title. Whatever the tree shows after loading must then come from the file.
  Form->DeleteBClick(Form->DeleteB);
  Form->DeleteBClick(Form->DeleteB);
  AnswerNextDialog(TDialogAnswer{mrOk, saved});
  Form->LoadBClick(Form->LoadB);
  EXPECT_EQ(NodeTexts(), (std::vector<AnsiString>{"Заголовок"_a, "Style1"}));
  EXPECT_EQ(SelectedIndex(), 0);
  // Changes the loaded copy, so a form that wrote to the report without OK would turn the report's
  // style red.
  Form->Styles->Items(0)->Color = clRed;

  // Cancel: the report keeps its one yellow style.
  Form->CancelBClick(Form->CancelB);
  // The form was opened with Show, and the button handler is called directly, so the test hides it
  // itself and looks at the report only afterwards.
  Form->Hide();
  ASSERT_EQ(Report.Styles()->Count(), 1);
  EXPECT_EQ(Report.Styles()->Items(0)->Color, clYellow);

  // Showing the form again takes a fresh copy from the report. Had the cancelled copy with its
  // Style1 survived, the next style would be Style2 and OK would leave three styles instead of
  // two.
  Form->Show();
  Form->AddBClick(Form->AddB);
  Form->StylesTV->Selected()->EndEdit(true);
  Form->OkBClick(Form->OkB);
  Form->Hide();
  EXPECT_EQ(Report.Styles()->Count(), 2);
  EXPECT_EQ(Report.Styles()->Items(1)->Name(), "Style1");
}

TEST_F(StyleEditorTest, ABrokenStyleFileLeavesNoNodeOnAFreedStyle) {
  const AnsiString file = AnsiString(Dir.filePath("broken.ks3").toStdString());
  {
    // The inner block closes the stream, so the file is completely written before the form opens
    // it.
    TFileStream stream(file, fmCreate);
    const char text[] = "<style Name=\"x\"><item Name=\"A\"";
    // The item tag is cut off before its closing bracket, which makes the XML unreadable. The -1
    // keeps the string's terminating zero out of the file.
    stream.Write(text, sizeof(text) - 1);
  }
  AnswerNextDialog(TDialogAnswer{mrOk, file});
  EXPECT_THROW(Form->LoadBClick(Form->LoadB), Exception);
  // Each node keeps a pointer to its style in Data. The counts are asserted first because the loop
  // uses one index for both lists; a node left from before the failed load would show up as a
  // different count or pointer.
  ASSERT_EQ(Form->StylesTV->Items()->Count(), Form->Styles->Count());
  for (Integer i = 0; i < Form->Styles->Count(); ++i)
    EXPECT_EQ(Form->StylesTV->Items()->Item(i)->Data(), Form->Styles->Items(i));
}

TEST_F(StyleEditorTest, TheFontKeepsTheDefaultCharsetWhileTheBoxIsChecked) {
  // The first style is already selected when the form is shown, so no Select call is needed.
  TktxStyleItem* style = Form->SelectedStyle();
  style->Font()->SetCharset(RUSSIAN_CHARSET);
  // The click handler sets the box from the selected style's charset; a Russian charset is not the
  // default, so the box ends up unchecked.
  Form->StylesTVClick(Form->StylesTV);
  EXPECT_FALSE(Form->DefCB->Checked());

  // Checked: even a cancelled font dialog brings the default charset.
  Form->DefCB->SetChecked(true);
  // The charset is changed again after the box was checked, so the default seen below can only
  // come from BClick and not from SetChecked.
  style->Font()->SetCharset(RUSSIAN_CHARSET);
  AnswerNextDialog(TDialogAnswer{mrCancel});
  Form->BClick(Form->FontB);
  EXPECT_EQ(style->Font()->Charset(), DEFAULT_CHARSET);

  // Only the font's name and size are given in the answer, and the checked box still decides the
  // charset.
  TDialogAnswer answer;
  answer.FontName = "DejaVu Sans";
  answer.FontSize = 14;
  AnswerNextDialog(answer);
  Form->BClick(Form->FontB);
  EXPECT_EQ(style->Font()->Name(), "DejaVu Sans");
  EXPECT_EQ(style->Font()->Size(), 14);
  EXPECT_EQ(style->Font()->Charset(), DEFAULT_CHARSET);

  // Unchecking changes nothing.
  style->Font()->SetCharset(RUSSIAN_CHARSET);
  Form->DefCB->SetChecked(false);
  EXPECT_EQ(style->Font()->Charset(), RUSSIAN_CHARSET);
}

TEST_F(StyleEditorTest, TheSampleShowsTheStyleCentredOnItsGap) {
  TktxStyleItem* style = Form->SelectedStyle();
  style->Frame()->Typ = {ftLeft, ftRight, ftTop, ftBottom};
  style->Frame()->SetColor(clBlue);
  style->Font()->SetSize(12);
  std::unique_ptr<TktxMemoView> sample = Form->MakeSample();
  ASSERT_NE(sample, nullptr);
  // The gaps are the sample's own margins; the width check further down, above 40, means wider
  // than the two side gaps of 20 together.
  EXPECT_EQ(sample->GapX, 20);
  EXPECT_EQ(sample->GapY, 10);
  EXPECT_EQ(sample->Font()->Size(), 12);
  // Compares the first 12 characters only, so the sample text may go on after them.
  EXPECT_EQ(sample->Text().substr(0, 12), u"Пример стиля");
  // Centred in the box, as wide and high as the text with its gaps.
  const Integer boxW = Form->PaintBox->Width(), boxH = Form->PaintBox->Height();
  // For a centred object twice its left plus its width equals the box width. A box of 201 and an
  // object of 100 give a left of 50 after rounding down, and 50 * 2 + 100 = 200, hence the
  // tolerance of 1.
  EXPECT_NEAR(sample->Left() * 2 + sample->Width(), boxW, 1);
  EXPECT_NEAR(sample->Top() * 2 + sample->Height(), boxH, 1);
  EXPECT_GT(sample->Width(), 40);

  // On screen: the gap left of the text shows the style's colour, the
  // object's frame line its frame colour, and outside the object the
  // window colour.
  Form->PaintBox->Repaint();
  const QImage shown = Form->Handle()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // The sample's position is relative to the paint box, while the grabbed image covers the form,
  // so the box's own offset is added. x0 + 8 then lies within the left gap of 20, clear of the
  // text.
  const Integer x0 = Form->PaintBox->Left() + Integer(sample->Left());
  const Integer yMid = Form->PaintBox->Top() + Integer(sample->Top() + sample->Height() / 2);
  EXPECT_EQ(QColor(shown.pixel(x0 + 8, yMid)), QColor(Qt::yellow));
  EXPECT_EQ(QColor(shown.pixel(x0, yMid)), QColor(Qt::blue));
  EXPECT_EQ(QColor(shown.pixel(Form->PaintBox->Left() + 3, yMid)), QColor(Qt::white));
}

}  // namespace

namespace {

// Runs the whole command through a real designer form: edit the styles in the modal dialog, close
// it, and see whether the memo that uses the style and the style box follow.
TEST(StylesCommand, OkAppliesTheEditedStylesToTheTextObjects) {
  QTemporaryDir dir;
  TktxReport report(nullptr);
  report.IniFile = AnsiString(dir.filePath("orvek.ini").toStdString());
  TktxStyleItem* title = report.Styles()->Add();
  title->SetName("Заголовок"_a);
  // The page and the memo are created with the report as their owner, which frees them, so the
  // test keeps plain pointers.
  auto* page = new TktxReportPage(&report);
  page->SetName("Page1");
  auto* memo = new TktxMemoView(&report);
  memo->SetParent(page);
  memo->SetName("Memo1");
  memo->SetStyle("Заголовок"_a);
  std::unique_ptr<TktxDesignerForm> designer(
      TCustomForm::Create<TktxDesignerForm>(nullptr, &report, false));
  designer->Show();
  // Cancel comes first on the same designer: if it leaked anything into the report, the OK round
  // would start from a changed list and its new style would not be Style1.
  for (TModalResult answer : {mrCancel, mrOk}) {
    // ReportStylesCmdExecute does not return until the dialog is closed, so the clicks are queued
    // beforehand and run from the dialog's own event loop.
    QTimer::singleShot(0, [&designer, answer] {
      // The dialog is found among the components the designer owns, as the command does not hand
      // it out.
      for (Integer i = 0; i < designer->ComponentCount(); ++i)
        if (auto* dialog = dynamic_cast<TktxStyleEditorForm*>(designer->Components(i))) {
          dialog->Styles->Items(0)->Color = clAqua;
          dialog->AddBClick(dialog->AddB);
          dialog->StylesTV->Selected()->EndEdit(true);
          (answer == mrOk ? dialog->OkB : dialog->CancelB)->Click();
        }
    });
    designer->ReportStylesCmdExecute(designer->ReportStylesCmd);
    EXPECT_EQ(designer->Modified, answer == mrOk);
    EXPECT_EQ(memo->Color, answer == mrOk ? clAqua : clNone);
    // The style box holds one entry more than there are styles: 2 for the title alone, 3 once
    // Style1 is added, which puts Style1 at index 2.
    EXPECT_EQ(designer->StyleCB->Items()->Count(), answer == mrOk ? 3 : 2);
  }
  EXPECT_EQ(designer->StyleCB->Items()->Strings(2), "Style1");
}

}  // namespace
