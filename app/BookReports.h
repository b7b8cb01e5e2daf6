// The launchers of the printed book: for the current accounting year each
// picks the template of the year's layout, opens the report datasets of
// the ledger data module quarter by quarter, and shows the report preview.
#pragma once

#include <utility>
#include <vector>

#include "platform/runtime/Strings.h"
#include "platform/runtime/Variants.h"

class TpTRMDataSet;
class TMainForm;

// The four books of the reports menu (items 51 to 54).
enum class TBookKind { Income, IncomeExpense, Patent, Agricultural };

// One report dataset a launcher opens, with its parameters by name.
struct TReportDataSetPlan {
  TpTRMDataSet* DataSet;
  std::vector<std::pair<AnsiString, Variant>> Params;
};

struct TBookReportPlan {
  AnsiString TemplateName;
  // In the order they are opened (qGOD not included).
  std::vector<TReportDataSetPlan> DataSets;
};

// The template and datasets of a book for the year (its four digits as
// text, compared as text with the layout thresholds) and the year's key.
TBookReportPlan BookReportPlan(TBookKind kind, const AnsiString& yearGod,
                               const AnsiString& yearNmr);

// Opens qGOD and the plan's datasets, shows the preview, and closes them
// all again in reverse order, also when opening or the preview fails. The
// agricultural book tells about assets kept under quarter 3 or 4 instead
// of a half-year and shows nothing.
void ShowBookReport(TBookKind kind, const AnsiString& yearGod, const AnsiString& yearNmr);

// The handlers of the menu items 51 to 54, for the window's current year.
void IncomeBookReportClick(TMainForm* window);
void IncomeExpenseBookReportClick(TMainForm* window);
void PatentBookReportClick(TMainForm* window);
void AgriculturalBookReportClick(TMainForm* window);
