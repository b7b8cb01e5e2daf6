// Filtering the cached book: a three-condition test (a date range, LIKE on a
// Cyrillic text column, an amount comparison) written in the filter language
// against the same test written as an OnFilterRecord handler, both walking
// all 100,000 cached rows in the same run.
#include <cstdio>
#include <memory>

#include "bench/BenchSupport.h"
#include "bench/BenchTiming.h"
#include "db/client/TRMQuery.h"
#include "db/dataset/pTRMDataSet.h"
#include "platform/data/Fields.h"
#include "platform/runtime/CodePages.h"
#include "platform/runtime/SysUtils.h"

namespace {

constexpr int kRounds = 5;

// Partners with Russian names; a quarter of them match LIKE '%торг%'.
void GiveRussianPartners(TTRMDatabase& db, TTRMTransaction& tr) {
  TTRMQuery update;
  update.SetDatabase(&db);
  update.SetTransaction(&tr);
  update.SetSQLText(
      "update BOOK set PARTNER = case mod(NMR, 4) when 0 then ?P0 when 1 then ?P1"
      " when 2 then ?P2 else ?P3 end || ' ' || mod(NMR, 500)");
  update.ParamByName("P0")->SetAsString("ООО \"Торговый дом\""_a);
  update.ParamByName("P1")->SetAsString("ИП Петров"_a);
  update.ParamByName("P2")->SetAsString("АО \"Стройторг\""_a);
  update.ParamByName("P3")->SetAsString("ООО \"Ромашка\""_a);
  update.ExecQuery();
}

// Walks the filtered dataset from the first record to the end; the number
// of records it kept.
int Walk(TDataSet* dataSet) {
  int kept = 0;
  for (dataSet->First(); !dataSet->Eof(); dataSet->Next())
    ++kept;
  return kept;
}

bool Measure(TTRMDatabase& db, TTRMTransaction& tr) {
  GiveRussianPartners(db, tr);
  auto dataSet = std::make_unique<TpTRMDataSet>();
  dataSet->SetDatabase(&db);
  dataSet->SetTransaction(&tr);
  dataSet->SelectSQL()->SetText("select * from BOOK order by NMR");
  dataSet->Open();
  dataSet->FetchAll();

  const AnsiString expression =
      "DOC_DATE >= '01.03.2024' AND DOC_DATE < '01.10.2024' AND "
      "PARTNER LIKE '%торг%' AND INCOME > 5000"_a;
  dataSet->SetFilter(expression);
  dataSet->SetFiltered(true);
  int languageKept = 0;
  double language = BestMs(kRounds, [&] { languageKept = Walk(dataSet.get()); });

  TField* date = dataSet->FieldByName("DOC_DATE");
  TField* partner = dataSet->FieldByName("PARTNER");
  TField* income = dataSet->FieldByName("INCOME");
  const TDateTime from = EncodeDate(2024, 3, 1);
  const TDateTime to = EncodeDate(2024, 10, 1);
  const AnsiString part = "торг"_a;
  dataSet->SetFiltered(false);
  dataSet->SetFilter(AnsiString());
  dataSet->SetOnFilterRecord([&](TDataSet*, bool& accept) {
    TDateTime day = date->AsDateTime();
    accept = !date->IsNull() && day >= from && day < to &&
             partner->AsString().find(part) != AnsiString::npos && income->AsFloat() > 5000;
  });
  dataSet->SetFiltered(true);
  int handlerKept = 0;
  double handler = BestMs(kRounds, [&] { handlerKept = Walk(dataSet.get()); });

  std::printf("rows: %d, kept by the expression: %d, by the handler: %d\n", dataSet->RecordCount(),
              languageKept, handlerKept);
  std::printf("filter language: %.1f ms, OnFilterRecord: %.1f ms\n", language, handler);
  bool fast = PrintRatio("filter language, against the handler", language / handler, 1.5);
  return fast && languageKept == handlerKept && languageKept > 0;
}

}  // namespace

int main(int argc, char** argv) {
  return RunOnBook(argc, argv, Measure);
}
