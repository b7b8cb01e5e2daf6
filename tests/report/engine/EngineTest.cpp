#include <gtest/gtest.h>

#include "tests/report/engine/EngineSupport.h"

namespace {

using Strings = std::vector<std::string>;

TTableData Book() {
  return {{"Дата"_a, "Клиент"_a, "Сумма"_a},
          {{Variant("15.01.2024"_a), Variant("АЛЬФА"_a), Variant(10000.0)},
           {Variant("20.03.2024"_a), Variant("АЛЬФА"_a), Variant(2500.25)},
           {Variant("02.04.2024"_a), Variant("БЕТА"_a), Variant(4000.5)}}};
}

class Engine : public EngineFixture {};

}  // namespace

TEST_F(Engine, MasterBandPrintsEachRecordWithHeaderFooterAndTotals) {
  TktxUserDataSet* book = AddData("Книга"_a, Book());
  AddText(AddBand<TktxReportTitle>("Title", 0, 30), "TitleText", "Книга учёта доходов");
  AddText(AddBand<TktxHeader>("Head", 40, 20), "HeadText", "Клиент");
  auto* rows = AddBand<TktxMasterData>("Rows", 70, 20);
  rows->SetDataSet(book);
  AddText(rows, "Client", "[Книга.\"Клиент\"]");
  AddText(AddBand<TktxFooter>("Foot", 100, 20), "Total", "Итого: [SUM(<Книга.\"Сумма\">)]");
  ASSERT_TRUE(Run()) << ErrorsText();
  ASSERT_EQ(1, Pages->GetCount());
  EXPECT_EQ((Strings{"Title", "Head", "Rows", "Rows", "Rows", "Foot"}), Pages->BandNames(0));
  EXPECT_EQ((Strings{"Книга учёта доходов", "Клиент", "АЛЬФА", "АЛЬФА", "БЕТА", "Итого: 16500,75"}),
            Pages->Texts());
}
