// The dialog page of a report as its reader meets it: the run shows the
// page's window modally, the reader types into its edit and leaves it with
// Enter, Esc or a click on a button, and does so again on the next run.
#include <gtest/gtest.h>

#include <memory>

#include "platform/runtime/Cp1251Literal.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Edits.h"
#include "platform/ui/Forms.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxDialogControl.h"
#include "report/engine/ktxDialogForm.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxReport.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/UserInput.h"

namespace {

// A report of one title band whose dialog page asks for a period: an edit,
// an OK button (the default one) and a Cancel button (the cancel one).
class TReportWithDialog {
 public:
  TReportWithDialog() {
    Report.EngineOptions()->NewSilentMode = simSilent;
    // The objects stay as the run leaves them (the report is not read back
    // from its copy after each run), so the windows here are the ones the
    // next run shows.
    Report.EngineOptions()->DestroyForms = false;
    Report.EnsureDataPage();
    auto* dialog = new TktxDialogPage(&Report);
    dialog->SetName("PeriodDialog");
    dialog->SetCaption("Период отчёта"_a);
    dialog->SetBounds(100, 100, 300, 140);
    Period = Add<TEdit>(dialog, "PeriodE", 10, 10, 200, 21);
    Period->SetText("");
    Ok = Add<TButton>(dialog, "OkB", 10, 50, 75, 25);
    Ok->SetCaption("ОК"_a);
    Ok->SetModalResult(mrOk);
    Ok->SetDefault(true);
    Cancel = Add<TButton>(dialog, "CancelB", 100, 50, 75, 25);
    Cancel->SetCaption("Отмена"_a);
    Cancel->SetModalResult(mrCancel);
    Cancel->SetCancel(true);

    auto* page = new TktxReportPage(&Report);
    page->SetName("Page1");
    auto* title = new TktxReportTitle(&Report);
    title->SetParent(page);
    title->SetName("Title");
    title->SetBounds(0, 10, 600, 30);
    auto* memo = new TktxMemoView(&Report);
    memo->SetParent(title);
    memo->SetName("Text");
    memo->SetBounds(0, 0, 300, 20);
    memo->SetText(std::u16string(u"Книга учёта"));
  }

  // Runs the report; the number of pages it made, -1 when it did not finish.
  Integer Run() {
    if (!Report.PrepareReport())
      return -1;
    return Report.PreviewPages()->GetCount();
  }

  TktxReport Report{nullptr};
  TEdit* Period = nullptr;
  TButton* Ok = nullptr;
  TButton* Cancel = nullptr;

 private:
  // A window control of the dialog page, as the page's report object wraps
  // it.
  template <class C>
  C* Add(TktxDialogPage* dialog, const char* name, Integer left, Integer top, Integer width,
         Integer height) {
    auto* object = new TktxDialogControl(&Report);
    auto control = std::make_unique<C>(nullptr);
    C* result = control.get();
    object->SetControl(std::move(control));
    object->SetParent(dialog);
    object->SetName(name);
    object->SetBounds(left, top, width, height);
    return result;
  }
};

}  // namespace

// Typed into and confirmed with Enter, the run goes on; the second run
// shows the window again with the text kept, Esc stops that run; the third
// run takes the text added to it and a click on OK.
TEST(DialogPageRun, TheReaderTypesConfirmsCancelsAndComesBack) {
  TReportWithDialog report;
  struct Round {
    const char* what;
    std::function<void(TReportWithDialog&)> act;
    Integer pages;
    AnsiString text;
  };
  const Round rounds[] = {
      {"typed, then Enter",
       [](TReportWithDialog& r) {
         UserClick(r.Period);
         UserType("Январь 2026"_a);
         UserKey(Qt::Key_Return);
       },
       1, "Январь 2026"_a},
      {"Esc", [](TReportWithDialog&) { UserKey(Qt::Key_Escape); }, -1, "Январь 2026"_a},
      {"more typed, then OK clicked",
       [](TReportWithDialog& r) {
         UserClick(r.Period);
         UserKey(Qt::Key_End);
         UserType(" г."_a);
         UserClick(r.Ok);
       },
       1, "Январь 2026 г."_a},
      {"Cancel clicked", [](TReportWithDialog& r) { UserClick(r.Cancel); }, -1, "Январь 2026 г."_a},
  };
  for (const Round& round : rounds) {
    ModalWatcher<TktxDialogForm> reader([&](TktxDialogForm* window) {
      EXPECT_EQ("Период отчёта"_a, window->Caption()) << round.what;
      round.act(report);
    });
    EXPECT_EQ(round.pages, report.Run()) << round.what;
    EXPECT_EQ(1, reader.Count()) << round.what << ": the dialog window did not come up once";
    EXPECT_EQ(round.text, report.Period->Text()) << round.what;
    if (HasFailure())
      break;
  }
}

// A report whose script runs the dialogs itself: its procedure shows the
// page and goes on only when the reader confirms, on every run again.
TEST(DialogPageRun, TheScriptShowsThePageAndGoesOnOnlyWhenConfirmed) {
  TReportWithDialog report;
  report.Report.OnRunDialogs = "RunDialogs";
  report.Report.ScriptText()->SetText(
      "procedure RunDialogs(var GoOn: Boolean);\r\n"
      "begin\r\n"
      "  GoOn := PeriodDialog.ShowModal = mrOk;\r\n"
      "  if GoOn then Text.Text := 'Период подтверждён';\r\n"
      "end;\r\n"
      "begin\r\n"
      "end."_a);
  struct Round {
    const char* what;
    std::function<void(TReportWithDialog&)> act;
    Integer pages;
  };
  const Round rounds[] = {
      {"Cancel clicked", [](TReportWithDialog& r) { UserClick(r.Cancel); }, -1},
      {"typed, then Enter",
       [](TReportWithDialog& r) {
         UserClick(r.Period);
         UserType("I квартал"_a);
         UserKey(Qt::Key_Return);
       },
       1},
      {"Esc", [](TReportWithDialog&) { UserKey(Qt::Key_Escape); }, -1},
  };
  for (const Round& round : rounds) {
    ModalWatcher<TktxDialogForm> reader([&](TktxDialogForm*) { round.act(report); });
    EXPECT_EQ(round.pages, report.Run()) << round.what;
    EXPECT_EQ(1, reader.Count()) << round.what << ": the dialog window did not come up once";
    EXPECT_EQ("", AnsiToUtf8(report.Report.Errors->Text())) << round.what;
    if (round.pages > 0) {
      AnsiString printed;
      for (TktxComponent* object : report.Report.PreviewPages()->GetPage(0)->AllObjects())
        if (auto* memo = dynamic_cast<TktxMemoView*>(object))
          printed += memo->AnsiText();
      EXPECT_EQ("Период подтверждён\r\n"_a, printed) << "the script's answer is not on the page";
    }
    if (HasFailure())
      break;
  }
}
