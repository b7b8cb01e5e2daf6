/*
 * Checks the property editors behind the object inspector: how a value turns into text, what typed
 * text stores, which properties are hidden, and what Edit does through dialogs and script code. A
 * test builds a property list for one or more objects, picks a row by name and works on its
 * editor, and the change lands in the report objects themselves. Editors belong to their list, so
 * the list has to live as long as they are used. The designer's unit, the format settings and the
 * show-code hook are global and are set up or put back around the tests.
 */
#include <gtest/gtest.h>

#include <QTimer>

#include "platform/runtime/FormatSettings.h"
#include "platform/ui/Forms.h"
#include "report/designer/ktxCodeUtils.h"
#include "report/designer/ktxDesgnEditors.h"
#include "report/designer/ktxDsgnIntf.h"
#include "report/designer/ktxEditFormat.h"
#include "report/designer/ktxEditFrame.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxDataSets.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxReport.h"

namespace {

// Searches one level only; nested properties are found by passing a row's SubProperties. A null
// list and an unknown name both give null.
TktxPropertyItem* FindRow(TktxPropertyList* list, const AnsiString& name) {
  for (Integer i = 0; list && i < list->Count(); ++i)
    if (list->GetItems(i)->Editor->GetName() == name)
      return list->GetItems(i);
  return nullptr;
}

// Once a modal F shows, `act` works on it and OK or Cancel closes it.
template <typename F>
void WhenShown(std::function<void(F*)> act, TModalResult result) {
  // Queued, because the call that opens the form blocks until it closes. It must be armed before
  // that call, and once for each time the form is opened.
  QTimer::singleShot(0, [act, result] {
    for (Integer i = 0; i < Screen->FormCount(); ++i)
      if (auto* form = dynamic_cast<F*>(Screen->Forms(i)); form && form->Visible()) {
        act(form);
        // Set after act, so the result asked for decides how the dialog ends.
        form->SetModalResult(result);
        return;
      }
    // The form is not up yet, so the same attempt is queued for a later turn of the event loop.
    WhenShown<F>(act, result);
  });
}

class DesgnEditorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The expected texts have a decimal comma, so the settings are made anew and not left as an
    // earlier test had them.
    FormatSettings = TFormatSettings::Create();
    ktxRegisterDesignerEditors();
    Page->SetName("Page1");
    Band->SetName("MasterData1");
    Memo->SetName("Memo1");
    Memo->SetParent(Band);
    Band->SetParent(Page);
    // Chosen to give round values: 96 pixels are one inch or ten characters of 9.6 pixels, and 34
    // pixels are two lines of 17.
    Memo->SetBounds(96, 10, 96, 34);
    Cash->SetName("Cash");
    Cash->SetUserName("Касса"_a);
    Cash->Fields()->Add("Сумма"_a);
    Report.DataSets->Add(Cash);
    Bank->SetName("Bank");
    Bank->SetUserName("Банк"_a);
    Report.DataSets->Add(Bank);
  }
  void TearDown() override {
    // The unit is global, so a test that changes it would otherwise affect the next one.
    ktxDesignerUnits() = ruPixels;
    ktxFreeDesignerRegistries();
  }
  TktxPropertyEditor* Editor(TObject* object, const AnsiString& name) {
    // Replaces the previous list, so an editor returned by an earlier call is no longer valid
    // after this one.
    List = ktxGetPropertyList({object}, nullptr);
    TktxPropertyItem* row = FindRow(List.get(), name);
    return row ? row->Editor.get() : nullptr;
  }

  TktxReport Report{nullptr};
  TktxReportPage* Page = new TktxReportPage(&Report);
  TktxDataBand* Band = new TktxDataBand(&Report);
  TktxMemoView* Memo = new TktxMemoView(&Report);
  TktxUserDataSet* Cash = new TktxUserDataSet(&Report);
  TktxUserDataSet* Bank = new TktxUserDataSet(&Report);
  // Declared last and so destroyed first, while the objects its editors work on still exist.
  std::unique_ptr<TktxPropertyList> List;
};

TEST_F(DesgnEditorsTest, PositionsAndSizesShowInTheDesignerUnit) {
  struct TCase {
    TktxRulerUnits Units;
    const char* Row;
    const char* Shown;
    const char* Typed;
    Extended Stored;
  };
  // The stored value is in pixels. With 96 pixels to the inch, 96 shows as 2,54 cm and a typed 1
  // cm stores 96 / 2.54, about 37.8. In characters, a width of 2 stores 2 * 9.6 = 19.2 and a
  // height of 3 stores 3 * 17 = 51.
  const TCase cases[] = {
      {ruCM, "Left", "2,54", "1", 96 / 2.54L}, {ruPixels, "Left", "96", "12,5", 12.5},
      {ruInches, "Width", "1", "0.5", 48},     {ruChars, "Width", "10", "2", 19.2L},
      {ruChars, "Height", "2", "3", 51},
  };
  for (const TCase& c : cases) {
    ktxDesignerUnits() = c.Units;
    // Set again in each pass, because the case before has written its own value.
    Memo->SetBounds(96, 10, 96, 34);
    TktxPropertyEditor* editor = Editor(Memo, c.Row);
    ASSERT_NE(editor, nullptr) << c.Row;
    EXPECT_EQ(editor->GetValue(), c.Shown) << c.Row;
    // The typed texts use both decimal signs, "12,5" and "0.5", and both are accepted whatever the
    // format settings say.
    editor->SetValue(c.Typed);
    EXPECT_NEAR(double(GetFloatProp(Memo, c.Row)), double(c.Stored), 1e-9) << c.Row;
  }
  // Text that is not a number raises an error instead of storing zero.
  EXPECT_THROW(Editor(Memo, "Left")->SetValue("лево"_a), EConvertError);
}

TEST_F(DesgnEditorsTest, PaperSizesShowInTheDesignerUnit) {
  // Paper sizes are kept in millimetres, not pixels: 210 shows as 21 cm, or as 210 / 25.4 = 8,27
  // inches after rounding.
  Page->SetPaperWidth(210);
  const std::pair<TktxRulerUnits, const char*> cases[] = {{ruCM, "21"}, {ruInches, "8,27"}};
  for (auto [units, shown] : cases) {
    ktxDesignerUnits() = units;
    EXPECT_EQ(Editor(Page, "PaperWidth")->GetValue(), shown);
  }
  // The unit is still inches from the last pass of the loop, so 10 stores 254 millimetres.
  Editor(Page, "PaperWidth")->SetValue("10");
  EXPECT_NEAR(double(Page->PaperWidth), 254, 1e-9);
}

TEST_F(DesgnEditorsTest, ChoosingADatasetRewritesABoundText) {
  // The field is set while the object has no dataset, so choosing one is what completes the
  // binding and replaces the old text.
  Memo->DataField = "Сумма"_a;
  Memo->SetText(u"Итого");
  TktxPropertyEditor* dataSet = Editor(Memo, "DataSet");
  ASSERT_NE(dataSet, nullptr);
  EXPECT_EQ(dataSet->GetValue(), "(Не определен)"_a);
  dataSet->GetValues();
  EXPECT_EQ(dataSet->Values->Count(), 2);
  dataSet->SetValue("Касса"_a);
  EXPECT_EQ(Memo->DataSet(), Cash);
  // The bound text is exactly 15 characters long; the cut leaves out whatever follows it in the
  // memo.
  EXPECT_EQ(Memo->MemoText().substr(0, 15), u"[Касса.\"Сумма\"]");
  // An unknown name raises an error and keeps the dataset chosen before.
  EXPECT_THROW(dataSet->SetValue("Склад"_a), Exception);
  EXPECT_EQ(Memo->DataSet(), Cash);
  // An empty text removes the dataset but does not touch the memo's text.
  dataSet->SetValue("");
  EXPECT_EQ(Memo->DataSet(), nullptr);
  EXPECT_EQ(Memo->MemoText().substr(0, 15), u"[Касса.\"Сумма\"]");

  Memo->SetDataSet(Bank);
  TktxPropertyEditor* field = Editor(Memo, "DataField");
  field->GetValues();
  EXPECT_EQ(field->Values->Count(), 0);
  Memo->SetDataSet(Cash);
  // The same editor is asked again after the dataset was changed underneath it, so the values must
  // come from the current dataset and not from the first call.
  field->GetValues();
  EXPECT_EQ(field->Values->Strings(0), "Сумма"_a);
}

TEST_F(DesgnEditorsTest, HiddenPropertiesAndBooleanEditors) {
  // A hidden property has no row at all, so the helper returns null.
  EXPECT_EQ(Editor(Memo, "DataSetName"), nullptr);
  EXPECT_EQ(Editor(Memo, "FirstParaBreak"), nullptr);
  EXPECT_EQ(Editor(Memo, "GroupIndex"), nullptr);
  TktxPropertyEditor* wordWrap = Editor(Memo, "WordWrap");
  EXPECT_EQ(wordWrap->ClassType(), TktxBooleanProperty::StaticClass());
  wordWrap->GetValues();
  EXPECT_EQ(wordWrap->Values->Strings(0), "False");
  // Edit flips the value without a dialog, here from true to false.
  EXPECT_TRUE(wordWrap->Edit());
  EXPECT_FALSE(Memo->WordWrap);
  EXPECT_EQ(Editor(Memo, "BrushStyle")->ClassType(), TktxBrushProperty::StaticClass());
  EXPECT_EQ(ktxGetObjectRegistry()->ImageIndexOf(TktxMemoView::StaticClass()), 2);
}

TEST_F(DesgnEditorsTest, OwnerDrawnValuesDrawTheirSamples) {
  TBitmap bitmap(120, 20);
  TCanvas* canvas = bitmap.Canvas();
  canvas->Brush()->SetColor(clWhite);
  // Painted white first, so that a dark pixel can only come from the sample.
  canvas->FillRect(TRect{0, 0, 120, 20});
  Memo->Frame()->SetStyle(fsDouble);
  // Kept in a local because the nested list and its editor belong to it.
  auto list = ktxGetPropertyList({Memo}, nullptr);
  TktxPropertyList* frame = FindRow(list.get(), "Frame")->SubProperties.get();
  TktxPropertyEditor* style = FindRow(frame, "Style")->Editor.get();
  EXPECT_EQ(style->GetListExtraWidth(), 36);
  style->DrawValue(canvas, TRect{0, 0, 120, 18});
  // Two solid lines two pixels apart in the middle of the box.
  const Integer y = 18 / 2 - 1;
  EXPECT_EQ(canvas->Pixels(10, y), clBlack);
  EXPECT_EQ(canvas->Pixels(10, y - 2), clBlack);
  EXPECT_NE(canvas->Pixels(10, y - 1), clBlack);
}

TEST_F(DesgnEditorsTest, FrameDialogWritesTheFirstObjectsFrameOnOk) {
  TktxPropertyEditor* frame = Editor(Memo, "Frame");
  ASSERT_EQ(frame->ClassType(), TktxFrameProperty::StaticClass());
  EXPECT_TRUE(FindRow(List.get(), "Frame")->SubProperties != nullptr);
  auto setAll = [](TktxFrameEditorForm* form) { form->FrameAllB->Click(); };
  // Cancel is tried first: the dialog's changes must not reach the object until OK.
  WhenShown<TktxFrameEditorForm>(setAll, mrCancel);
  EXPECT_FALSE(frame->Edit());
  EXPECT_TRUE(Memo->Frame()->Typ.Empty());
  WhenShown<TktxFrameEditorForm>(setAll, mrOk);
  EXPECT_TRUE(frame->Edit());
  // One bit per side of the frame: 1 + 2 + 4 + 8 = 15 means all four.
  EXPECT_EQ(Memo->Frame()->Typ.Bits().to_ulong(), 15u);
}

TEST_F(DesgnEditorsTest, DisplayFormatGoesToEverySelectedModifiableTextObject) {
  class TSelectionDesigner : public TktxCustomDesigner {
   public:
    using TktxCustomDesigner::TktxCustomDesigner;
    TStrings* GetCode() override { return nullptr; }
    AnsiString EditExpression(const AnsiString& expr) override { return expr; }
    void Lock() override {}
    void ReloadPages(Integer) override {}
    void ReloadReport() override {}
    void UpdateDataTree() override {}
    void UpdatePage() override {}
  } designer(nullptr, &Report);
  auto* locked = new TktxMemoView(&Report);
  locked->Restrictions.Include(rfDontModify);
  auto* other = new TktxMemoView(&Report);
  designer.SelectionList = {Memo, locked, other};
  // The list is built for Memo alone. That the third object changes too shows that the format goes
  // to the designer's selection and not just to the listed objects.
  auto list = ktxGetPropertyList({Memo}, &designer);
  TktxPropertyEditor* format = FindRow(list.get(), "DisplayFormat")->Editor.get();
  WhenShown<TktxFormatEditorForm>(
      [](TktxFormatEditorForm* form) {
        form->CategoryLB->SetItemIndex(1);
        // The index was set by code, so the click handler is called by hand to make the dialog
        // take over the category. The format text is set after it, so that choosing the category
        // cannot replace it.
        form->CategoryLBClick(form->CategoryLB);
        form->FormatE->SetText("%2.2f");
      },
      mrOk);
  EXPECT_TRUE(format->Edit());
  EXPECT_EQ(Memo->DisplayFormat()->FormatStr, "%2.2f");
  EXPECT_EQ(other->DisplayFormat()->Kind, fkNumeric);
  // The restricted object is in the selection too but keeps its format.
  EXPECT_EQ(locked->DisplayFormat()->FormatStr, "");
}

TEST_F(DesgnEditorsTest, EventDoubleClickNamesAndAddsTheHandlerOnce) {
  class TCodeDesigner : public TktxCustomDesigner {
   public:
    using TktxCustomDesigner::TktxCustomDesigner;
    TStrings* GetCode() override { return &Code; }
    AnsiString EditExpression(const AnsiString& expr) override { return expr; }
    void Lock() override {}
    void ReloadPages(Integer) override {}
    void ReloadReport() override {}
    void UpdateDataTree() override {}
    void UpdatePage() override {}
    TStringList Code;
  } designer(nullptr, &Report);
  // Gives the code the main block above which the handler is inserted.
  ktxSetEmptyProgram(&designer.Code, Report.ScriptLanguage);
  auto* second = new TktxMemoView(&Report);
  std::vector<std::pair<Integer, Integer>> shown;
  // Kept so that the hook can be put back at the end; the function below refers to a local of this
  // test.
  const TktxShowCodeHandler designersHandler = ktxShowCodeHandler();
  ktxShowCodeHandler() = [&](TktxCustomDesigner*, Integer column, Integer line) {
    shown.push_back({column, line});
  };
  // With two objects in the list the handler is named after the first, and both get that same
  // name.
  auto list = ktxGetPropertyList({Memo, second}, &designer);
  TktxPropertyEditor* event = FindRow(list.get(), "OnBeforePrint")->Editor.get();
  ASSERT_EQ(event->ClassType(), TktxEventProperty::StaticClass());
  EXPECT_TRUE(event->Edit());
  EXPECT_EQ(Memo->OnBeforePrint, "Memo1OnBeforePrint");
  EXPECT_EQ(second->OnBeforePrint, "Memo1OnBeforePrint");
  const Integer header =
      ktxFindEventHandler(&designer.Code, Report.ScriptLanguage, "Memo1OnBeforePrint");
  ASSERT_GE(header, 0);
  // Counted after the first Edit, so the second one can be shown to add no lines.
  const Integer lines = designer.Code.Count();
  EXPECT_FALSE(event->Edit());
  EXPECT_EQ(designer.Code.Count(), lines);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].first, 3);
  // The header's zero-based index plus 3 is the one-based number of the blank line in the
  // handler's body.
  EXPECT_EQ(shown[1], (std::pair<Integer, Integer>{1, header + 3}));
  // The choices are read from the script, so the handler just added is offered as the first one.
  event->GetValues();
  EXPECT_EQ(event->Values->IndexOf("Memo1OnBeforePrint"), 0);
  ktxShowCodeHandler() = designersHandler;
}

}  // namespace
