// The preview's page settings opened a second time, after the first was
// done with OK: the dialog shows what was chosen, and Esc keeps it.
#include <gtest/gtest.h>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Cp1251Literal.h"
#include "platform/ui/Forms.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxReportOptions.h"
#include "report/output/ktxPreviewForm.h"
#include "report/output/ktxPreviewPageSettings.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/UserInput.h"

// Both rounds make the same checks on the prepared page after the dialog closes, so the second
// round proves that Esc left orientation and margin alone.
TEST(PageSettingsAgain, TheSecondOpeningShowsTheFirstChoiceAndEscKeepsIt) {
  TktxReport report(nullptr);
  report.EngineOptions()->NewSilentMode = simSilent;
  auto* page = new TktxReportPage(&report);
  page->SetName("Page1");
  auto* title = new TktxReportTitle(&report);
  title->SetParent(page);
  title->SetName("Title");
  title->SetBounds(0, 10, 600, 30);
  report.PreviewOptions()->Maximized = false;
  ASSERT_TRUE(report.PrepareReport());
  TktxPreviewForm form(nullptr);
  form.Show();
  report.SetPreview(form.Preview());
  form.ApplyPreviewOptions();
  Application->ProcessMessages();

  // Read from the controls while the second dialog is open and compared after the loop.
  AnsiString margin;
  bool landscape = false;
  for (const bool first : {true, false}) {
    SCOPED_TRACE(first ? "first" : "second");
    // The watcher must exist before the button is clicked, because the click does not return until
    // the callback has closed the modal dialog.
    ModalWatcher<TktxPageSettingsForm> watcher([&](TktxPageSettingsForm* settings) {
      if (first) {
        UserClick(settings->LandscapeRB, 4, 4);
        UserClick(settings->MarginLeftE, 4);
        // End followed by Shift+Home selects the whole entry, so the typed margin replaces the old
        // text instead of joining it.
        UserKey(Qt::Key_End);
        UserKey(Qt::Key_Home, Qt::ShiftModifier);
        UserType("1,5");
        UserClick(settings->OKB);
      } else {
        landscape = settings->LandscapeRB->Checked();
        margin = settings->MarginLeftE->Text();
        UserKey(Qt::Key_Escape);
      }
    });
    UserClick(form.PageSettingsB);
    Application->ProcessMessages();
    ASSERT_EQ(1, watcher.Count());
    TktxReportPage* shown = report.PreviewPages()->GetPage(0);
    EXPECT_EQ(poLandscape, shown->Orientation());
    // The entry is in centimetres and the page keeps millimetres: 1,5 becomes 15, and the entry
    // shows it again with two decimals as 1,50.
    EXPECT_NEAR(15, shown->LeftMargin, 1e-6);
  }
  EXPECT_TRUE(landscape) << "the second opening shows portrait";
  EXPECT_EQ("1,50", AnsiToUtf8(margin)) << "the second opening shows another margin";
}
