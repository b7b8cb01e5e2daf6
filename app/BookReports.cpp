#include "app/BookReports.h"

#include <optional>

#include "app/Dm.h"
#include "app/MainForm.h"
#include "app/QZPrms.h"
#include "platform/runtime/Classes.h"
#include "platform/runtime/SysUtils.h"

namespace {

// The layouts of the book by the first year they apply to. The forms did not
// change for 2024: its templates, under names of their own that a user may
// edit apart, print the 2017 forms.
enum class TLayout { Before2013, From2013, From2017, From2024 };

// A plain text comparison of the four digits: an empty year is older than
// every threshold.
TLayout LayoutOf(const AnsiString& yearGod) {
  if (yearGod >= "2024")
    return TLayout::From2024;
  if (yearGod >= "2017")
    return TLayout::From2017;
  if (yearGod >= "2013")
    return TLayout::From2013;
  return TLayout::Before2013;
}

AnsiString TemplateName(TBookKind kind, TLayout layout) {
  static const char* const kSuffix[] = {"09", "13", "17", "24"};
  const char* suffix = kSuffix[static_cast<int>(layout)];
  switch (kind) {
    case TBookKind::Income:
      return AnsiString("pr_orvek_d") + suffix;
    case TBookKind::IncomeExpense:
      return AnsiString("pr_orvek") + suffix;
    case TBookKind::Patent:
      return AnsiString("pr_orvek_p") + suffix;
    case TBookKind::Agricultural:
      return layout == TLayout::From2024 ? "pr_orvek_e24" : "pr_orvek_e";
  }
  return "";
}

// Adds the datasets of one kind for the periods 1..count: the book's rows
// (with the book type), the assets' rows, or the insurance and trade-fee
// payments, which take the year key as NMG_ and the quarter as KVA_.
void AddBook(TBookReportPlan& plan, const char* type, const AnsiString& yearNmr, int count) {
  TpTRMDataSet* dataSets[] = {Dm->qPR_ORVEK_1, Dm->qPR_ORVEK_2, Dm->qPR_ORVEK_3, Dm->qPR_ORVEK_4};
  for (int i = 0; i < count; ++i)
    plan.DataSets.push_back(
        {dataSets[i], {{"T_", type}, {"GOD_NMR_", yearNmr}, {"KV_", IntToStr(i + 1)}}});
}

void AddAssets(TBookReportPlan& plan, const AnsiString& yearNmr, int count) {
  TpTRMDataSet* dataSets[] = {Dm->qPR_OSNMA_1, Dm->qPR_OSNMA_2, Dm->qPR_OSNMA_3, Dm->qPR_OSNMA_4};
  for (int i = 0; i < count; ++i)
    plan.DataSets.push_back({dataSets[i], {{"GOD_NMR_", yearNmr}, {"KV_", IntToStr(i + 1)}}});
}

void AddPayments(TBookReportPlan& plan, TpTRMDataSet* const (&dataSets)[4],
                 const AnsiString& yearNmr) {
  for (int i = 0; i < 4; ++i)
    plan.DataSets.push_back({dataSets[i], {{"NMG_", yearNmr}, {"KVA_", IntToStr(i + 1)}}});
}

// The book of the object "Доходы" prints the income alone; from 2024 its
// datasets hold the entries of both kinds and its template leaves out the
// expenses.
void AddIncomeBook(TBookReportPlan& plan, TLayout layout, const AnsiString& yearNmr) {
  AddBook(plan, layout == TLayout::From2024 ? "R" : "D", yearNmr, 4);
  if (layout >= TLayout::From2013) {
    TpTRMDataSet* const insurance[4] = {Dm->qPR_OSSDS_1, Dm->qPR_OSSDS_2, Dm->qPR_OSSDS_3,
                                        Dm->qPR_OSSDS_4};
    AddPayments(plan, insurance, yearNmr);
  }
  if (layout >= TLayout::From2017) {
    TpTRMDataSet* const fee[4] = {Dm->qPR_TORGS_1, Dm->qPR_TORGS_2, Dm->qPR_TORGS_3,
                                  Dm->qPR_TORGS_4};
    AddPayments(plan, fee, yearNmr);
  }
}

void OpenWith(TpTRMDataSet* dataSet, const std::vector<std::pair<AnsiString, Variant>>& params) {
  dataSet->Close();
  for (const auto& [name, value] : params)
    dataSet->ParamByName(name)->SetAsVariant(value);
  dataSet->Open();
}

// The agricultural tax's book counts the assets by half-year, kept under
// period "1" or "2"; an asset of the year kept under quarter 3 or 4 (as the
// simplified book keeps them) would count in the year's base but in no
// half-year. Tells the user about such assets and answers false.
bool AssetsKeptByHalfYear(const AnsiString& yearNmr) {
  const double quarterly =
      ScratchSum("select count(*) from OSNMA where (GOD_NMR = '" + yearNmr +
                 "') and (KV not in ('1', '2')) and (NU is distinct from '*')");
  if (quarterly == 0)
    return true;
  ShowInfoDialog(
      "Основные средства года отнесены к 3 или 4 кварталу: "_a + IntToStr(Integer(quarterly)),
      "В книге ЕСХН период основного средства - 1 или 2 полугодие."_a, "Книга не сформирована."_a,
      nullptr);
  return false;
}

}  // namespace

TBookReportPlan BookReportPlan(TBookKind kind, const AnsiString& yearGod,
                               const AnsiString& yearNmr) {
  const TLayout layout = LayoutOf(yearGod);
  TBookReportPlan plan;
  plan.TemplateName = TemplateName(kind, layout);
  switch (kind) {
    case TBookKind::Income:
      AddIncomeBook(plan, layout, yearNmr);
      break;
    case TBookKind::IncomeExpense:
      AddBook(plan, "R", yearNmr, 4);
      AddAssets(plan, yearNmr, 4);
      break;
    case TBookKind::Patent:
      plan.DataSets.push_back({Dm->qPR_ORVEK_P, {{"GOD_NMR_", yearNmr}}});
      break;
    case TBookKind::Agricultural:
      // Half-years instead of quarters.
      AddBook(plan, "E", yearNmr, 2);
      AddAssets(plan, yearNmr, 2);
      break;
  }
  return plan;
}

void ShowBookReport(TBookKind kind, const AnsiString& yearGod, const AnsiString& yearNmr) {
  const bool agricultural = kind == TBookKind::Agricultural;
  if (agricultural && !AssetsKeptByHalfYear(yearNmr))
    return;
  const TBookReportPlan plan = BookReportPlan(kind, yearGod, yearNmr);
  // The year totals that qGOD computes when it opens follow the book's tax.
  std::optional<TFlagSetter> totals;
  if (agricultural)
    totals.emplace(Dm->AgriculturalYearTotals);
  std::vector<TpTRMDataSet*> opened;
  TryFinally(
      [&] {
        OpenWith(Dm->qGOD, {{"NMR_", yearNmr}});
        opened.push_back(Dm->qGOD);
        for (const TReportDataSetPlan& step : plan.DataSets) {
          opened.push_back(step.DataSet);
          OpenWith(step.DataSet, step.Params);
        }
        ShowReport(plan.TemplateName, 0, nullptr);
      },
      [&] {
        for (auto dataSet = opened.rbegin(); dataSet != opened.rend(); ++dataSet)
          (*dataSet)->Close();
      });
}

void IncomeBookReportClick(TMainForm* window) {
  ShowBookReport(TBookKind::Income, window->YearGod, window->YearNmr);
}

void IncomeExpenseBookReportClick(TMainForm* window) {
  ShowBookReport(TBookKind::IncomeExpense, window->YearGod, window->YearNmr);
}

void PatentBookReportClick(TMainForm* window) {
  ShowBookReport(TBookKind::Patent, window->YearGod, window->YearNmr);
}

void AgriculturalBookReportClick(TMainForm* window) {
  ShowBookReport(TBookKind::Agricultural, window->YearGod, window->YearNmr);
}
