// Loading a report template of 24,000 text objects on a page, and freeing
// the loaded report, against the same for 2,400 objects in the same run.
// Prints both times and their ratio (target: about 10 for ten times the
// objects, and the large template loaded well under a second).
#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "bench/BenchTiming.h"
#include "platform/runtime/CodePages.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxReport.h"

namespace {

constexpr int kRounds = 3;

std::string TemplateOf(int objects) {
  TktxReport report(nullptr);
  auto* page = new TktxReportPage(&report);
  page->SetName("Page1");
  for (int i = 0; i < objects; ++i) {
    auto* memo = new TktxMemoView(page);
    memo->SetName("Memo" + std::to_string(i + 1));
    memo->SetBounds(i % 7 * 94.5, i / 7 % 50 * 18.9, 94.5, 18.9);
    memo->SetText(AnsiToWide("[Сумма_"_a + std::to_string(i % 13) + "] руб."_a));
  }
  TStringStream out;
  report.SaveToStream(&out);
  return out.DataString();
}

struct TTimes {
  double Load = 0, Free = 0;
};

// The best of a few rounds of loading the template into a new report, and
// of freeing that report.
TTimes Measure(const std::string& text) {
  TTimes best{1e30, 1e30};
  for (int round = 0; round < kRounds; ++round) {
    std::unique_ptr<TktxReport> report;
    const double load = BestMs(1, [&] {
      report = std::make_unique<TktxReport>(nullptr);
      report->EngineOptions()->NewSilentMode = simSilent;
      TStringStream in(text);
      report->LoadFromStream(&in);
    });
    if (report->AllObjects().size() < 2)
      std::printf("the template did not load\n");
    const double free = BestMs(1, [&] { report.reset(); });
    best = TTimes{std::min(best.Load, load), std::min(best.Free, free)};
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int small = 2400, large = 24000;
  const TTimes a = Measure(TemplateOf(small));
  const TTimes b = Measure(TemplateOf(large));
  std::printf("load:  %d objects %.1f ms, %d objects %.1f ms, ratio %.1f (target about 10)\n",
              small, a.Load, large, b.Load, b.Load / a.Load);
  std::printf("free:  %d objects %.1f ms, %d objects %.1f ms, ratio %.1f (target about 10)\n",
              small, a.Free, large, b.Free, b.Free / a.Free);
  return 0;
}
