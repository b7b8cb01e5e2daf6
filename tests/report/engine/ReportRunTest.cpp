#include <gtest/gtest.h>

#include "platform/runtime/SysUtils.h"
#include "platform/runtime/Timers.h"
#include "platform/ui/Buttons.h"
#include "report/engine/ktxDialogControl.h"
#include "report/engine/ktxDialogForm.h"
#include "report/engine/ktxEngine.h"
#include "report/engine/ktxPreviewPages.h"
#include "report/engine/ktxProgress.h"
#include "script/Script.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/UserInput.h"
#include "tests/report/engine/EngineSupport.h"
#include "tests/report/output/ProgressWatcher.h"

namespace {

using Strings = std::vector<std::string>;

class ReportRun : public EngineFixture {
 protected:
  // Evaluates an expression as a text object of the report does.
  Variant Calc(const AnsiString& expression) {
    EXPECT_TRUE(Report.PrepareScript()) << ErrorsText();
    return Report.Calc(expression);
  }
  // A run of rows over short sheets into the program's store, with the
  // progress window of a run.
  void AddRowsOverSheets(Integer count) {
    Report.SetPreviewPages(std::make_unique<TktxPreviewPages>(&Report));
    Report.OldStyleProgress = true;
    Page->SetPaperHeight(60);
    auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
    rows->SetRowCount(count);
    AddText(rows, "Row", "[Line]");
  }
};

}  // namespace

TEST_F(ReportRun, NamesResolveToFieldsVariablesAndSystemValues) {
  AddData("Книга"_a, TTableData{{"Сумма"_a, "Клиент"_a, "Учтено"_a}, {{Null(), Null(), Null()}}});
  Report.Variables.SetVariable("Год"_a, Variant("2020 + 4"_a));
  Report.Variables.SetVariable("Адрес"_a, Variant("г. Москва\r\nул. Тверская"_a));
  Report.Variables.SetVariable("Организация"_a, Variant("'ООО \"Ромашка\"'"_a));
  EXPECT_EQ(Variant(2024), Calc("Год"_a)) << "a one-line variable is an expression";
  EXPECT_EQ(Variant("г. Москва\r\nул. Тверская"_a), Calc("Адрес"_a));
  EXPECT_EQ(Variant("ООО \"Ромашка\""_a), Calc("Организация"_a));
  EXPECT_EQ(Variant(2025), Calc("<Год> + 1"_a)) << "references inside expressions";

  // Null field values by the field's kind, or Null when not converted.
  Report.DataSets->Items(0)->DataSet()->Open();
  EXPECT_TRUE(VarIsNull(Report.DataSets->Items(0)->DataSet()->GetValue("Сумма"_a)));
  EXPECT_EQ(Variant(0), Calc("Книга.\"Сумма\""_a));
  Report.EngineOptions()->ConvertNulls = false;
  EXPECT_TRUE(VarIsNull(Calc("Книга.\"Клиент\""_a)));

  EXPECT_TRUE(VarIsNull(Calc("CopyName#"_a)));
  ktxGlobalVariables().SetVariable("CopyName0", Variant("Копия"_a));
  EXPECT_EQ(Variant("Копия"_a), Calc("CopyName#"_a));
  ktxGlobalVariables().Clear();
}

TEST_F(ReportRun, ExpressionErrorsNameTheObjectAndRaise) {
  ASSERT_TRUE(Report.PrepareScript());
  Report.CurrentObjectName = "Memo1";
  try {
    Report.Calc("1 +"_a);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(0u, e.Message().rfind("Memo1: Ошибка в выражении '1 +': "_a, 0)) << e.Message();
  }
  EXPECT_EQ(1, Report.Errors->Count());
  // From script code the message has the script form and stays out of Errors.
  Report.Errors->Clear();
  EXPECT_THROW(Report.CalcExpression("1 div 0"_a, nullptr, true), Exception);
  EXPECT_EQ(0, Report.Errors->Count());
}

TEST_F(ReportRun, IifEvaluatesOnlyTheBranchItTakes) {
  EXPECT_EQ(Variant("да"_a), Calc("IIF(1 < 2, 'да', 1 div 0)"_a));
  EXPECT_EQ(0, Report.Errors->Count());

  // Within other calls, inside another IIF and with names for arguments.
  Report.Variables.SetVariable("Год"_a, Variant("2020 + 4"_a));
  const std::pair<const char*, Variant> cases[] = {
      {"IIF(1 > 2, 'нет', IIF(2 > 1, 'внутри', 1 div 0))", Variant("внутри"_a)},
      {"'<' + IntToStr(IIF(<Год> > 2000, IIF(<Год> = 2024, <Год>, 0), 1 div 0)) + '>'",
       Variant("<2024>")},
      {"IntToStr(IIF(IIF(1 < 2, 3, 4) = 3, 5, 6) + 1)", Variant("6")},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(expected, Calc(Utf8ToAnsi(text))) << text;
  EXPECT_EQ(0, Report.Errors->Count()) << ErrorsText();

  // From the report's own script.
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
  rows->SetRowCount(1);
  AddText(rows, "Total", "[Итог]");
  Report.ScriptText()->SetText(
      "begin\r\n  Set('Итог', IIF(<Год> > 2000, '''после''', 1 div 0));\r\nend."_a);
  ASSERT_TRUE(Run()) << ErrorsText();
  EXPECT_EQ((Strings{"после"}), Pages->Texts());
}

// The branches of one IIF text, kept compiled across rows and runs, follow
// what changes between them: a variable set by the rows' script (new on the
// first row, then changed), the script itself between two runs, and a branch
// that raises on one row only.
TEST_F(ReportRun, IifBranchesFollowVariablesScriptsAndErrorsBetweenRows) {
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 40);
  rows->SetRowCount(3);
  rows->OnBeforePrint = "RowsBeforePrint";
  AddText(rows, "Previous", "[IIF(<Line> > 1, <Предыдущая>, 'первая')]");
  AddText(rows, "Sign", "[IIF(<Line> > 1, Знак(<Line>), '-')]", 20);
  auto scriptWith = [](const char* sign) {
    return "function Знак(n: Integer): String;\r\nbegin\r\n  Result := '"_a + Utf8ToAnsi(sign) +
           "' + IntToStr(n);\r\nend;\r\n"
           "procedure RowsBeforePrint(Sender: TObject);\r\nbegin\r\n"
           "  Report.Variables['Предыдущая'] := <Line> - 1;\r\nend;\r\n"
           "begin\r\nend."_a;
  };
  Report.ScriptText()->SetText(scriptWith("плюс"));
  ASSERT_TRUE(Run()) << ErrorsText();
  EXPECT_EQ((Strings{"первая", "-", "1", "плюс2", "2", "плюс3"}), Pages->Texts());
  Report.ScriptText()->SetText(scriptWith("минус"));
  Report.Variables.Clear();
  ASSERT_TRUE(Run()) << ErrorsText();
  EXPECT_EQ((Strings{"первая", "-", "1", "минус2", "2", "минус3"}), Pages->Texts());

  // Outside a run: the raising branch reports its error each time it is
  // taken and leaves the result empty; the other branch still works.
  ASSERT_TRUE(Report.PrepareScript()) << ErrorsText();
  Report.CurrentObjectName = "Memo1";
  const AnsiString text = "IIF(<Делитель> = 0, 1 div <Делитель>, 10 div <Делитель>)"_a;
  const std::pair<Integer, Variant> steps[] = {
      {2, Variant(5)}, {0, Variant()}, {5, Variant(2)}, {0, Variant()}};
  for (const auto& [divisor, expected] : steps) {
    Report.Errors->Clear();
    Report.Variables.SetVariable("Делитель"_a, Variant(divisor));
    EXPECT_EQ(expected, Report.Calc(text)) << divisor;
    ASSERT_EQ(divisor == 0 ? 1 : 0, Report.Errors->Count()) << divisor;
    if (divisor == 0) {
      EXPECT_EQ(0u, Report.Errors->Strings(0).rfind("Memo1: ", 0)) << Report.Errors->Strings(0);
    }
  }
}

TEST_F(ReportRun, OneIifTextInTwoReportsTakesEachReportsValues) {
  TktxReport other(nullptr);
  const AnsiString text = "IIF(<Знак> > 0, 'плюс', IIF(<Знак> < 0, 'минус', 'ноль'))"_a;
  ASSERT_TRUE(Report.PrepareScript()) << ErrorsText();
  ASSERT_TRUE(other.PrepareScript());
  Report.Variables.SetVariable("Знак"_a, Variant(1));
  other.Variables.SetVariable("Знак"_a, Variant(-1));
  EXPECT_EQ(Variant("плюс"_a), Report.Calc(text));
  EXPECT_EQ(Variant("минус"_a), other.Calc(text));
  other.Variables.SetVariable("Знак"_a, Variant(0));
  EXPECT_EQ(Variant("ноль"_a), other.Calc(text));
  EXPECT_EQ(Variant("плюс"_a), Report.Calc(text));
}

TEST_F(ReportRun, HostFunctionsSurviveEveryScriptPreparation) {
  // The program's own functions: the first digit from the right of a page number.
  Report.AddFunction("function QZPage001(n: integer):string;", "QZ", "Первая цифра справа"_a);
  Report.OnUserFunction = [](const AnsiString& name, Variant& params) {
    EXPECT_EQ("QZPAGE001", UpperCase(name));
    return Variant(IntToStr(Integer(VarArrayGet(params, {0})) % 10));
  };
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
  rows->SetRowCount(2);
  AddText(rows, "Row", "[QZPage001(<Line> + 10)]");
  ASSERT_TRUE(Run()) << ErrorsText();
  ASSERT_TRUE(Run()) << ErrorsText();
  EXPECT_EQ((Strings{"1", "2"}), Pages->Texts());
}

TEST_F(ReportRun, ScriptRunsBeforeTheEngineAndAFailingHandlerStopsTheRun) {
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
  rows->SetRowCount(2);
  AddText(rows, "Row", "[Итог]");
  Report.ScriptText()->SetText(
      "procedure Проверка(Sender: Variant);\r\nbegin\r\n"
      "  RaiseException('Нет данных за год');\r\nend;\r\n"
      "begin\r\n  Set('Итог', '''готово''');\r\nend."_a);
  ASSERT_TRUE(Run()) << ErrorsText();
  EXPECT_EQ((Strings{"готово", "готово"}), Pages->Texts());

  Report.OnStartReport = "Проверка"_a;
  EXPECT_FALSE(Run());
  EXPECT_NE(std::string::npos, ErrorsText().find("Нет данных за год")) << ErrorsText();
  EXPECT_FALSE(Report.Engine()->Running);

  Report.ScriptText()->SetText("begin x := end."_a);
  EXPECT_FALSE(Run());
  EXPECT_NE(std::string::npos, ErrorsText().find("Ошибка в скрипте")) << ErrorsText();
}

TEST_F(ReportRun, MissingDatasetsStopTheRunBeforeTheScript) {
  bool scriptRan = false;
  Report.OnAfterScriptCompile = [&](TObject*) { scriptRan = true; };
  Report.DataSets->Add(nullptr)->SetDataSetName("Книга"_a);
  EXPECT_FALSE(Run());
  EXPECT_FALSE(scriptRan);
  EXPECT_NE(std::string::npos, ErrorsText().find("Не найден набор данных Книга")) << ErrorsText();
}

TEST_F(ReportRun, TheTemplateComesBackUnchangedAfterARun) {
  Report.EngineOptions()->DestroyForms = true;
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
  rows->SetRowCount(1);
  AddText(rows, "Row", "[Line]");
  Report.Variables.SetVariable("Итог"_a, Variant("'было'"_a));
  Report.ScriptText()->SetText("begin Set('Итог', '''стало'''); end."_a);
  TStringStream before;
  Report.SaveToStream(&before);
  ASSERT_TRUE(Run()) << ErrorsText();
  TStringStream after;
  Report.SaveToStream(&after);
  EXPECT_EQ(before.DataString(), after.DataString());
  EXPECT_EQ(Variant("'было'"_a), Report.Variables.GetVariable("Итог"_a));
}

TEST_F(ReportRun, CancelInTheProgressWindowStopsTheRun) {
  // The store of the program, which reports the pages it receives.
  AddRowsOverSheets(50);
  std::vector<Integer> progress;
  Report.OnProgress = [&](TktxReport* sender, TktxProgressType type, Integer page) {
    EXPECT_EQ(ptRunning, type);
    progress.push_back(page);
    TktxProgress* window = sender->ProgressForm();
    ASSERT_NE(nullptr, window);
    if (page == 2)
      UserClick(window->CancelB);
  };
  ASSERT_TRUE(Run()) << ErrorsText();
  EXPECT_TRUE(Report.Terminated());
  EXPECT_EQ((std::vector<Integer>{1, 2}), progress);
  EXPECT_LT(Report.PreviewPages()->GetCount(), 4) << "50 rows fill 8 sheets when not stopped";
  EXPECT_EQ(nullptr, Report.ProgressForm()) << "the window goes with the run";
}

// The window skips page numbers on a long run but closes showing the last.
TEST_F(ReportRun, TheProgressWindowClosesOnTheLastPage) {
  AddRowsOverSheets(80);
  TProgressWatcher watcher;
  ASSERT_TRUE(Run()) << ErrorsText();
  const Integer pages = Report.PreviewPages()->GetCount();
  ASSERT_TRUE(pages > 10 && pages % 10 != 0)
      << pages << " pages: the last one would be shown anyway";
  ASSERT_GE(watcher.Seen().size(), 2u);
  EXPECT_EQ("Готовится страница 1"_a, watcher.Seen()[1].Message) << "after the empty window";
  EXPECT_EQ("Готовится страница "_a + IntToStr(pages), watcher.Seen().back().Message);
  EXPECT_EQ(0, TProgressWatcher::Windows());
}

namespace {

// A preview control that notes what the report asks of it.
class TNotingPreview : public TktxCustomPreview {
 public:
  using TktxCustomPreview::TktxCustomPreview;
  Integer Inits = 0;
  void Init() override { ++Inits; }
  void Lock() override {}
  void Unlock() override {}
  void RefreshReport() override {}
  void ReportProgressStart(TObject*, TktxProgressType, Integer) override {}
  void ReportProgress(TObject*, TktxProgressType, Integer) override {}
  void ReportProgressStop(TObject*, TktxProgressType, Integer) override {}
};

// The report's preview windows become plain forms with a noting preview;
// control is the last one made.
void UseNotingPreviewWindows(TNotingPreview*& control) {
  ktxPreviewFormClass() = [&control](TktxReport*, TktxCustomPreview*& preview) {
    auto* form = new TForm(nullptr);
    control = new TNotingPreview(form);
    preview = control;
    return form;
  };
}

}  // namespace

TEST_F(ReportRun, PreparedPagesShowInAPreviewWindowThatUnlinksWhenClosed) {
  TNotingPreview* control = nullptr;
  UseNotingPreviewWindows(control);
  bool previewed = false;
  Report.OnPreview = [&](TObject*) { previewed = true; };
  Report.PreviewOptions()->Modal = false;
  Report.ShowPreparedReport();
  ktxPreviewFormClass() = nullptr;
  ASSERT_NE(nullptr, Report.PreviewForm);
  EXPECT_EQ(control, Report.Preview());
  EXPECT_EQ(&Report, control->Report);
  EXPECT_EQ(Report.PreviewPages(), control->PreviewPages);
  EXPECT_EQ(1, control->Inits);
  EXPECT_TRUE(previewed);
  Report.PreviewForm->Close();
  EXPECT_EQ(nullptr, Report.PreviewForm);
  EXPECT_EQ(nullptr, Report.Preview());
  Application->ProcessMessages();  // the window frees itself
}

// A run that stops before its pages are built, however it stops, is no
// success: the user cancels the dialog page, the dialog procedure answers
// False, or the main block stops the report.
TEST_F(ReportRun, ARunStoppedBeforeItsPagesFailsAndClosesItsPreview) {
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
  rows->SetRowCount(2);
  AddText(rows, "Row", "[Line]");
  Integer ended = 0;
  Report.OnEndDoc = [&](TObject*) { ++ended; };

  // The dialog page of the report, left with its Cancel button.
  auto* dialog = new TktxDialogPage(&Report);
  dialog->SetCaption("Период"_a);
  dialog->SetBounds(100, 100, 240, 120);
  auto* cancel = new TktxDialogControl(dialog);
  auto button = std::make_unique<TButton>(nullptr);
  TButton* cancelButton = button.get();
  cancelButton->SetModalResult(mrCancel);
  cancel->SetControl(std::move(button));
  cancel->SetParent(dialog);
  cancel->SetCaption("Отмена"_a);
  cancel->SetBounds(80, 40, 75, 25);
  {
    ModalWatcher<TktxDialogForm> user([&](TktxDialogForm*) { UserClick(cancelButton); });
    EXPECT_FALSE(Run()) << "dialog cancelled";
    EXPECT_EQ(1, user.Count());
  }
  EXPECT_EQ(0, Pages->GetCount());
  EXPECT_EQ("", ErrorsText());
  delete dialog;

  struct Case {
    const char* what;
    AnsiString dialogs;
    AnsiString script;
  };
  const Case cases[] = {
      {"the dialog procedure answers False", "Спросить"_a,
       "procedure Спросить(var Продолжать: Boolean);\r\nbegin\r\n  Продолжать := False\r\n"
       "end;\r\nbegin\r\nend."_a},
      {"the main block stops the report", "", "begin\r\n  Engine.StopReport\r\nend."_a},
  };
  TNotingPreview* control = nullptr;
  UseNotingPreviewWindows(control);
  Report.PreviewOptions()->Modal = false;
  for (const Case& c : cases) {
    Report.OnRunDialogs = c.dialogs;
    Report.ScriptText()->SetText(c.script);
    EXPECT_FALSE(Run()) << c.what;
    EXPECT_EQ(0, Pages->GetCount()) << c.what;
    EXPECT_EQ("", ErrorsText()) << c.what;

    // The preview shown before the run goes when the run stops.
    UseManualTimerClock(true);
    Report.ShowReport();
    TForm* window = Report.PreviewForm;
    ASSERT_NE(nullptr, window) << c.what;
    EXPECT_TRUE(window->Visible());
    AdvanceTimerClock(50);  // the run starts
    UseManualTimerClock(false);
    EXPECT_EQ(nullptr, Report.PreviewForm) << c.what;
    EXPECT_EQ(nullptr, Report.Preview()) << c.what;
    if (Report.PreviewForm)
      Report.PreviewForm->Close();
    Application->ProcessMessages();  // the window frees itself
  }
  ktxPreviewFormClass() = nullptr;
  EXPECT_EQ(0, ended);

  // The same report without the stop finishes and says so.
  Report.ScriptText()->SetText("begin\r\nend."_a);
  Report.OnRunDialogs = "";
  EXPECT_TRUE(Run()) << ErrorsText();
  EXPECT_EQ(1, ended);
}

namespace {

class TNotingDesigner : public TktxCustomDesigner {
 public:
  using TktxCustomDesigner::TktxCustomDesigner;
  TStrings* GetCode() override { return nullptr; }
  AnsiString EditExpression(const AnsiString& expr) override { return expr; }
  void Lock() override {}
  void ReloadPages(Integer) override {}
  void ReloadReport() override {}
  void UpdateDataTree() override { ++DataTreeUpdates; }
  void UpdatePage() override {}
  Integer DataTreeUpdates = 0;
};

}  // namespace

TEST_F(ReportRun, OneDesignerAtATimeAndItHearsOfRemovedDatasets) {
  Integer made = 0;
  ktxDesignerFormClass() = [&](TktxReport* report, bool previewDesigner) {
    ++made;
    EXPECT_FALSE(previewDesigner);
    return new TNotingDesigner(nullptr, report);
  };
  TktxUserDataSet* data = AddData("Книга"_a, TTableData{{"X"_a}, {}});
  Report.DesignReport(false);
  Report.DesignReport(false);
  ktxDesignerFormClass() = nullptr;
  EXPECT_EQ(1, made);
  auto* designer = static_cast<TNotingDesigner*>(Report.Designer);
  ASSERT_NE(nullptr, designer);
  designer->SetModified(true);
  EXPECT_TRUE(Report.Modified);
  delete data;
  EXPECT_EQ(1, designer->DataTreeUpdates);
  Report.Designer = nullptr;
  delete designer;
}

// A host function or a dataset event of the program that throws stops the
// run with the message among the errors; the next run works again.
TEST_F(ReportRun, AThrowingHostHandlerFailsTheRunAndTheNextRunWorks) {
  Report.AddFunction("function QZPage001(n: integer):string;", "QZ", "Первая цифра справа"_a);
  bool fail = true;
  Report.OnUserFunction = [&](const AnsiString&, Variant&) {
    if (fail)
      throw Exception("Ошибка чтения базы"_a);
    return Variant("1"_a);
  };
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
  rows->SetRowCount(2);
  AddText(rows, "Row", "Лист [QZPage001(<Line>)]");
  EXPECT_FALSE(Run());
  EXPECT_NE(std::string::npos, ErrorsText().find("Ошибка чтения базы")) << ErrorsText();
  EXPECT_FALSE(Report.Engine()->Running);
  fail = false;
  ASSERT_TRUE(Run()) << ErrorsText();
  EXPECT_EQ((Strings{"Лист 1", "Лист 1"}), Pages->Texts());
}
// A variable that refers back to itself, directly or through another one,
// is an error of the run, not an endless recursion.
TEST_F(ReportRun, VariablesReferringToThemselvesStopTheRun) {
  Report.Variables.SetVariable("Ставка"_a, Variant("6"_a));
  Report.Variables.SetVariable("Налог"_a, Variant("<Ставка> * <Ставка>"_a));
  EXPECT_EQ(Variant(36), Calc("Налог"_a)) << "a variable used twice is no cycle";

  Report.Variables.SetVariable("Итог"_a, Variant("Итог"_a));
  Report.Variables.SetVariable("А"_a, Variant("<Б> + 1"_a));
  Report.Variables.SetVariable("Б"_a, Variant("<А>"_a));
  EXPECT_THROW(Calc("А"_a), Exception);
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
  rows->SetRowCount(1);
  AddText(rows, "Row", "[Итог]");
  EXPECT_FALSE(Run());
  EXPECT_NE(std::string::npos, ErrorsText().find("Переменная ссылается сама на себя: Итог"))
      << ErrorsText();
  Report.Variables.SetVariable("Итог"_a, Variant("<Налог> + 1"_a));
  ASSERT_TRUE(Run()) << ErrorsText();
  EXPECT_EQ((Strings{"37"}), Pages->Texts());
}
