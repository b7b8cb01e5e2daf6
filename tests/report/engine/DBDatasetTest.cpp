#include <gtest/gtest.h>

#include "db/dataset/pTRMDataSet.h"
#include "platform/data/DataLinks.h"
#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxDBSet.h"
#include "tests/report/engine/EngineSupport.h"
#include "tests/support/LedgerDatabase.h"

namespace {

using Strings = std::vector<std::string>;

// The ledger's book through the program's buffered dataset, as the report
// templates print it.
class LedgerReport : public EngineFixture {
 protected:
  static void SetUpTestSuite() { ledger = new LedgerDatabase; }
  static void TearDownTestSuite() {
    delete ledger;
    ledger = nullptr;
  }
  void SetUp() override {
    EngineFixture::SetUp();
    ledger->Connect();
  }
  void TearDown() override {
    Query.reset();
    ledger->RollBackWrites();
    ledger->Disconnect();
  }

  TktxDBDataset* Link(const AnsiString& userName, const AnsiString& select) {
    Query = std::make_unique<TpTRMDataSet>();
    Query->SetDatabase(ledger->Database());
    Query->SetTransaction(ledger->WriteTransaction());
    Query->SelectSQL()->SetText(select);
    auto* data = new TktxDBDataset(&Report);
    data->SetParent(Report.Pages(0));
    data->SetUserName(userName);
    data->SetDataSet(Query.get());
    Report.DataSets->Add(data);
    return data;
  }

  std::unique_ptr<TpTRMDataSet> Query;
  static LedgerDatabase* ledger;
};

LedgerDatabase* LedgerReport::ledger = nullptr;

const char* const kBook2024 =
    "select NMR, KV, KLIEN, DATA, SUMMA, OSNOV from ORVEK where GOD_NMR = 1002 order by KV, NMR";

}  // namespace

TEST_F(LedgerReport, QuarterTotalsOfTheBook) {
  TktxDBDataset* book = Link("ktxPR_ORVEK_1", kBook2024);
  auto* quarter = AddBand<TktxGroupHeader>("Quarter", 10, 20);
  quarter->Condition = "ktxPR_ORVEK_1.\"KV\"";
  AddText(quarter, "QuarterText", "[ktxPR_ORVEK_1.\"KV\"] квартал");
  auto* rows = AddBand<TktxMasterData>("Rows", 40, 20);
  rows->SetDataSet(book);
  AddText(rows, "Client", "[ktxPR_ORVEK_1.\"KLIEN\"]");
  AddText(AddBand<TktxGroupFooter>("QuarterFoot", 70, 20), "QuarterSum",
          "[SUM(<ktxPR_ORVEK_1.\"SUMMA\">)]");
  AddText(AddBand<TktxReportSummary>("Summary", 100, 20), "Total",
          "За год: [SUM(<ktxPR_ORVEK_1.\"SUMMA\">)]");
  ASSERT_TRUE(Run()) << ErrorsText();
  const Strings texts = Pages->Texts();
  EXPECT_EQ((Strings{"1 квартал", "АЛЬФА", "БЕТА", "ЁЛКА", "16500,75"}),
            Strings(texts.begin(), texts.begin() + 5));
  EXPECT_EQ("За год: 134500,75", texts.back());
  EXPECT_EQ(4 + 9 + 4 + 1, Integer(texts.size()));
}

TEST_F(LedgerReport, ValuesByFieldClass) {
  TktxDBDataset* book =
      Link("Книга"_a,
           "select NMR, SUMMA, cast(null as numeric(15,2)) as NO_SUM, DATA, KLIEN from ORVEK "
           "where NMR = 2002");
  book->Initialize();
  const Variant sum = book->GetValue("SUMMA");
  EXPECT_EQ(varDouble, VarType(sum)) << "money arrives as a floating-point value";
  EXPECT_DOUBLE_EQ(4000.5, double(sum));
  EXPECT_TRUE(VarIsNull(book->GetValue("NO_SUM")));
  book->BCDToCurrency = true;
  EXPECT_EQ(varCurrency, VarType(book->GetValue("SUMMA")));
  EXPECT_TRUE(VarIsNull(book->GetValue("NO_SUM")));
  EXPECT_EQ(Variant("БЕТА"_a), book->GetValue("KLIEN"));
  EXPECT_EQ(fftString, book->GetFieldType("KLIEN"));
  EXPECT_EQ(fftNumeric, book->GetFieldType("SUMMA"));
  EXPECT_EQ(20, book->GetDisplayWidth("KLIEN"));
  book->Finalize();
}

TEST_F(LedgerReport, AliasesHideFieldsAndUnknownNamesAreReported) {
  TktxDBDataset* book = Link("Книга"_a, kBook2024);
  book->FieldAliases()->SetText("KLIEN=Клиент\r\nSUMMA=Сумма\r\n-OSNOV=Основание"_a);
  TStringList fields;
  book->GetFieldList(&fields);
  EXPECT_EQ("Клиент\r\nСумма\r\n"_a, fields.Text());
  EXPECT_EQ("Книга.\"Сумма\""_a, WideToAnsi(book->GetDisplayText("Сумма"_a)))
      << "a closed dataset shows the reference";
  Report.DataSets->Initialize();
  EXPECT_EQ(Variant("АЛЬФА"_a), book->GetValue("Клиент"_a));
  Report.CurrentObjectName = "Memo1";
  EXPECT_TRUE(VarIsNull(book->GetValue("Основание"_a)));
  ASSERT_EQ(1, Report.Errors->Count());
  EXPECT_EQ("Memo1: Поле не найдено: Книга.\"Основание\""_a, Report.Errors->Strings(0));
  Report.DataSets->Finalize();
}

TEST_F(LedgerReport, ACurrentRecordRangePrintsThatRecordOnly) {
  TktxDBDataset* book = Link("Книга"_a, kBook2024);
  Query->Open();
  Query->Next();
  Query->Next();  // the third entry of the year
  book->RangeBegin = rbCurrent;
  book->RangeEnd = reCurrent;
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
  rows->SetDataSet(book);
  AddText(rows, "Nmr", "[Книга.\"NMR\"]");
  ASSERT_TRUE(Run()) << ErrorsText();
  EXPECT_EQ((Strings{"2003"}), Pages->Texts());
  EXPECT_EQ(2003, Query->FieldByName("NMR")->AsInteger()) << "the dataset stays on it";
}

TEST_F(LedgerReport, DataSetAndDataSourceReplaceEachOther) {
  TktxDBDataset* book = Link("Книга"_a, kBook2024);
  TDataSource source(nullptr);
  source.SetDataSet(Query.get());
  book->SetDataSource(&source);
  EXPECT_EQ(nullptr, book->DataSet());
  book->SetDataSet(Query.get());
  EXPECT_EQ(nullptr, book->DataSource());
  TktxDBDataset unlinked(nullptr);
  unlinked.SetName("Book1");
  try {
    unlinked.Initialize();
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ("Компонент Book1 не подключен к данным"_a, e.Message());
  }
}
