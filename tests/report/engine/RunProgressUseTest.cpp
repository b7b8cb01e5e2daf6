// A two-pass run as its reader sees it: the progress window tells the first
// pass, then the pages; Cancel clicked in the first pass stops the run.
#include <gtest/gtest.h>

#include <algorithm>

#include "report/engine/ktxPreviewPages.h"
#include "report/engine/ktxProgress.h"
#include "tests/app/UserInput.h"
#include "tests/report/engine/EngineSupport.h"
#include "tests/report/output/ProgressWatcher.h"

namespace {

// Both tests share this layout and differ only in the row count, 30 for a run to the end and 60
// for a cancelled one.
class RunProgressUse : public EngineFixture {
 protected:
  // Rows over short sheets into the program's store, in two passes.
  void AddRowsInTwoPasses(Integer rowCount) {
    Report.SetPreviewPages(std::make_unique<TktxPreviewPages>(&Report));
    Report.OldStyleProgress = true;
    Report.EngineOptions()->DoublePass = true;
    // The low sheet spreads the rows over several pages; the first test needs more than two of
    // them to tell a first page message from a last one.
    Page->SetPaperHeight(60);
    auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
    rows->SetRowCount(rowCount);
    AddText(rows, "Row", "[Line]");
  }
};

}  // namespace

TEST_F(RunProgressUse, TheFirstPassIsToldThenThePagesToTheLast) {
  AddRowsInTwoPasses(30);
  // The watcher has to exist before Run, or the messages of the first pass would be missed.
  TProgressWatcher watcher;
  ASSERT_TRUE(Run()) << ErrorsText();
  const Integer pages = Report.PreviewPages()->GetCount();
  ASSERT_GT(pages, 2);
  std::vector<std::string> seen;
  for (const TProgressWatcher::TSeen& s : watcher.Seen())
    seen.push_back(AnsiToUtf8(s.Message));
  // Gives the position of the first match, or seen.size() when there is none. A missing message
  // would therefore rank as the latest, so both positions are checked against the size before they
  // are compared.
  const auto at = [&](const std::string& message) {
    return std::find(seen.begin(), seen.end(), message) - seen.begin();
  };
  ASSERT_LT(at("Первый проход: страница 1"), Integer(seen.size()));
  ASSERT_LT(at("Готовится страница 1"), Integer(seen.size()));
  EXPECT_LT(at("Первый проход: страница 1"), at("Готовится страница 1"));
  EXPECT_TRUE(watcher.Saw("Готовится страница "_a + IntToStr(pages)));
  EXPECT_EQ(0, TProgressWatcher::Windows());
}

TEST_F(RunProgressUse, CancelClickedInTheFirstPassStopsTheRun) {
  AddRowsInTwoPasses(60);
  bool clicked = false;
  Report.OnProgress = [&](TktxReport* sender, TktxProgressType, Integer page) {
    TktxProgress* window = sender->ProgressForm();
    ASSERT_NE(nullptr, window);
    // The flag limits the click to the first report of page 2, so a later pass reaching page 2
    // would not click again.
    if (page == 2 && !clicked) {
      clicked = true;
      UserClick(window->CancelB);
    }
  };
  Run();
  // Shows that the handler got as far as page 2; without it the checks below would say nothing
  // about Cancel.
  ASSERT_TRUE(clicked);
  EXPECT_TRUE(Report.Terminated());
  EXPECT_EQ(nullptr, Report.ProgressForm()) << "the window goes with the run";
  EXPECT_EQ(0, Report.PreviewPages()->GetCount()) << "pages of the first pass are shown";
  EXPECT_EQ("", ErrorsText());
}
