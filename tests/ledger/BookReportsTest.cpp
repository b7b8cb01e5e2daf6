// The book launchers and the report's page-number functions on the fixture
// ledger: the template and datasets of each book by the year's layout, the
// datasets open while the preview runs and closed after it (also after a
// failure), and the digits of a page number computed by report expressions.
#include "app/BookReports.h"
#include "app/QZPrms.h"
#include "report/engine/ktxReport.h"
#include "tests/ledger/LedgerFixture.h"

namespace {

class BookReportsTest : public LedgerTest {
 protected:
  void TearDown() override {
    ReportPreview = nullptr;
    LedgerTest::TearDown();
  }

  // "qPR_ORVEK_1(T_=R,GOD_NMR_=1002,KV_=1)" for each dataset of the plan.
  static std::vector<AnsiString> Steps(const TBookReportPlan& plan) {
    std::vector<AnsiString> steps;
    for (const TReportDataSetPlan& step : plan.DataSets) {
      AnsiString text = step.DataSet->Name() + "(";
      for (const auto& [name, value] : step.Params)
        text += (text.back() == '(' ? "" : ",") + name + "=" + VarToStr(value);
      steps.push_back(text + ")");
    }
    return steps;
  }
};

TEST_F(BookReportsTest, TemplateAndDatasetsFollowTheYearsLayout) {
  struct TCase {
    TBookKind Kind;
    const char* Year;
    const char* Template;
    std::vector<AnsiString> FirstSteps;
    size_t Count;
  };
  const std::vector<TCase> cases = {
      // Before 2013 the income book is the book alone.
      {TBookKind::Income, "2012", "pr_orvek_d09", {"qPR_ORVEK_1(T_=D,GOD_NMR_=7,KV_=1)"}, 4},
      // An empty year is older than every threshold.
      {TBookKind::Income, "", "pr_orvek_d09", {"qPR_ORVEK_1(T_=D,GOD_NMR_=7,KV_=1)"}, 4},
      // 2013 to 2016: insurance after the book's four quarters.
      {TBookKind::Income,
       "2016",
       "pr_orvek_d13",
       {"qPR_ORVEK_1(T_=D,GOD_NMR_=7,KV_=1)", "qPR_ORVEK_2(T_=D,GOD_NMR_=7,KV_=2)",
        "qPR_ORVEK_3(T_=D,GOD_NMR_=7,KV_=3)", "qPR_ORVEK_4(T_=D,GOD_NMR_=7,KV_=4)",
        "qPR_OSSDS_1(NMG_=7,KVA_=1)", "qPR_OSSDS_2(NMG_=7,KVA_=2)", "qPR_OSSDS_3(NMG_=7,KVA_=3)",
        "qPR_OSSDS_4(NMG_=7,KVA_=4)"},
       8},
      {TBookKind::Income, "2023", "pr_orvek_d17", {"qPR_ORVEK_1(T_=D,GOD_NMR_=7,KV_=1)"}, 12},
      // From 2024 the books have templates of their own; the income book
      // reads the entries of both kinds.
      {TBookKind::Income, "2024", "pr_orvek_d24", {"qPR_ORVEK_1(T_=R,GOD_NMR_=7,KV_=1)"}, 12},
      {TBookKind::IncomeExpense, "2024", "pr_orvek24", {"qPR_ORVEK_1(T_=R,GOD_NMR_=7,KV_=1)"}, 8},
      {TBookKind::Patent, "2025", "pr_orvek_p24", {"qPR_ORVEK_P(GOD_NMR_=7)"}, 1},
      {TBookKind::IncomeExpense,
       "2017",
       "pr_orvek17",
       {"qPR_ORVEK_1(T_=R,GOD_NMR_=7,KV_=1)", "qPR_ORVEK_2(T_=R,GOD_NMR_=7,KV_=2)",
        "qPR_ORVEK_3(T_=R,GOD_NMR_=7,KV_=3)", "qPR_ORVEK_4(T_=R,GOD_NMR_=7,KV_=4)",
        "qPR_OSNMA_1(GOD_NMR_=7,KV_=1)"},
       8},
      {TBookKind::Patent, "2013", "pr_orvek_p13", {"qPR_ORVEK_P(GOD_NMR_=7)"}, 1},
      // Half-years of the agricultural tax, one template up to 2023.
      {TBookKind::Agricultural,
       "2023",
       "pr_orvek_e",
       {"qPR_ORVEK_1(T_=E,GOD_NMR_=7,KV_=1)", "qPR_ORVEK_2(T_=E,GOD_NMR_=7,KV_=2)",
        "qPR_OSNMA_1(GOD_NMR_=7,KV_=1)", "qPR_OSNMA_2(GOD_NMR_=7,KV_=2)"},
       4},
      {TBookKind::Agricultural, "2025", "pr_orvek_e24", {"qPR_ORVEK_1(T_=E,GOD_NMR_=7,KV_=1)"}, 4},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Template) + " " + c.Year);
    const TBookReportPlan plan = BookReportPlan(c.Kind, c.Year, "7");
    EXPECT_EQ(c.Template, plan.TemplateName);
    const std::vector<AnsiString> steps = Steps(plan);
    ASSERT_EQ(c.Count, steps.size());
    EXPECT_EQ(c.FirstSteps,
              std::vector<AnsiString>(steps.begin(), steps.begin() + c.FirstSteps.size()));
  }
  // The 2017 income book ends with the trade fee's quarters.
  EXPECT_EQ("qPR_TORGS_4(NMG_=7,KVA_=4)",
            Steps(BookReportPlan(TBookKind::Income, "2017", "7")).back());
}

TEST_F(BookReportsTest, DatasetsAreOpenWhileThePreviewRunsAndClosedAfterIt) {
  std::vector<AnsiString> shown;
  Integer bookRows = 0;
  Integer serverRows = 0;
  for (const char* quarter : {"1", "2", "3", "4"})
    serverRows += StrToInt(Value("select count(*) from PR_ORVEK('R', 1002, '"_a + quarter + "')"));
  bool allOpen = true;
  ReportPreview = [&](const AnsiString& name, Integer tag) {
    shown.push_back(name + "/" + IntToStr(tag));
    allOpen = Dm->qGOD->Active() && Dm->qPR_ORVEK_4->Active() && Dm->qPR_OSNMA_4->Active();
    EXPECT_EQ("2024", Dm->qGOD->FieldByName("GOD")->AsString());
    for (TpTRMDataSet* q : {Dm->qPR_ORVEK_1, Dm->qPR_ORVEK_2, Dm->qPR_ORVEK_3, Dm->qPR_ORVEK_4})
      for (q->First(); !q->Eof(); q->Next())
        ++bookRows;
    return mrCancel;
  };
  ShowBookReport(TBookKind::IncomeExpense, "2024", "1002");
  EXPECT_EQ(std::vector<AnsiString>{"pr_orvek24/0"}, shown);
  EXPECT_TRUE(allOpen);
  // The quarters of the book of both kinds, each opened on its own quarter.
  EXPECT_EQ(serverRows, bookRows);
  EXPECT_GT(bookRows, 0);
  for (TpTRMDataSet* dataSet : Dm->DataSets())
    EXPECT_FALSE(dataSet->Active()) << dataSet->Name();
}

TEST_F(BookReportsTest, AFailureClosesWhatWasOpenedAndReachesTheCaller) {
  // A preview that throws, and a year key the server cannot read.
  ReportPreview = [](const AnsiString&, Integer) -> Integer {
    throw Exception("Сбой просмотра"_a);
  };
  EXPECT_THROW(ShowBookReport(TBookKind::Patent, "2024", "1002"), Exception);
  EXPECT_THROW(ShowBookReport(TBookKind::Income, "2024", "год"_a), Exception);
  for (TpTRMDataSet* dataSet : Dm->DataSets())
    EXPECT_FALSE(dataSet->Active()) << dataSet->Name();
}

TEST_F(BookReportsTest, PageNumberDigitsInReportExpressions) {
  TktxReport* report = QZDm->ktxReport;
  report->Clear();
  ASSERT_TRUE(report->PrepareScript()) << report->Errors->Text();
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"QZPage001(1234)", "4"}, {"QZPage010(1234)", "3"}, {"QZPage100(1234)", "2"},
      {"QZPage100(7)", "0"},    {"QZPAGE001(1234)", "4"}, {"qzpage010(5)", "0"},
  };
  for (const auto& [expression, digit] : cases)
    EXPECT_EQ(digit, VarToStr(report->Calc(expression))) << expression;
  // A name that is not one of the three leaves the result alone.
  Variant params = VarArrayOf({Variant(1234)});
  EXPECT_TRUE(VarIsEmpty(QZDm->ktxReportUserFunction("QZPage1000", params)));
}

}  // namespace
