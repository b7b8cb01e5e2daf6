// The report over the ledger's book as the program prints it: thousands of
// rows through the program's dataset on the embedded database while another
// user of the ledger changes the book.
#include <gtest/gtest.h>

#include <map>

#include "db/dataset/pTRMDataSet.h"
#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxDBSet.h"
#include "report/engine/ktxEngine.h"
#include "tests/db/dataset/OtherUser.h"
#include "tests/report/engine/LedgerReportFixture.h"

namespace {

class LedgerReportUse : public LedgerReportFixture {};

// Sums of kopecks, so that no rounding hides a row printed twice.
Int64 Kopecks(const std::string& text) {
  std::string digits;
  for (char c : text)
    if (c != ',' && c != ' ' && c != '\xc2' && c != '\xa0')
      digits += c;
  const size_t comma = text.find(',');
  const size_t decimals = comma == std::string::npos ? 0 : text.size() - comma - 1;
  Int64 value = std::stoll(digits);
  for (size_t i = decimals; i < 2; ++i)
    value *= 10;
  return value;
}

}  // namespace

// 3000 rows of the book over many sheets; after the first hundred another
// user changes, deletes and adds rows of the same year and commits. Every row is
// printed once, and the footer's count and total are those of the rows
// printed.
TEST_F(LedgerReportUse, ThousandsOfRowsPrintOnceWhileAnotherUserChangesTheBook) {
  ledger
      ->Query(
          "execute block as declare i integer = 0; begin while (i < 3000) do begin "
          "insert into ORVEK (NMR, GOD_NMR, KV, OPER, KLIEN, DATA, SUMMA, OSNOV) values "
          "(20000 + :i, 1002, '1', 'd', 'АЛЬФА', '2024-01-15', 1.25 * (:i + 1), 'Доход'); "
          "i = i + 1; end end"_a)
      ->ExecQuery();
  Link("Книга"_a, "select NMR, SUMMA from ORVEK where GOD_NMR = 1002 order by NMR"_a);
  Page->SetPaperHeight(100);
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
  rows->SetDataSet(Report.DataSets->Items(0)->DataSet());
  AddText(rows, "Nmr", "[Книга.\"NMR\"]");
  AddText(rows, "Sum", "[Книга.\"SUMMA\"]", 0, 18, 200);
  auto* footer = AddBand<TktxFooter>("Foot", 40, 40);
  AddText(footer, "Count", "[COUNT()]");
  AddText(footer, "Total", "[SUM(<Книга.\"SUMMA\">)]", 20);

  TOtherUser other(ledger->FileName());
  Integer rowsPrinted = 0;
  Report.OnBeforePrint = [&](TktxReportComponent* sender) {
    if (sender->Name() != "Nmr" || ++rowsPrinted != 100)
      return;
    other.Exec("update ORVEK set SUMMA = SUMMA + 1000 where NMR in (2001, 2002, 20500)"_a);
    other.Exec("delete from ORVEK where NMR = 2009"_a);
    other.Exec(
        "insert into ORVEK (NMR, GOD_NMR, KV, OPER, KLIEN, DATA, SUMMA) values "
        "(30000, 1002, '1', 'd', 'БЕТА', '2024-02-01', 7)"_a);
    other.Commit();
  };
  ASSERT_TRUE(Run()) << ErrorsText();
  ASSERT_GT(rowsPrinted, 100) << "the other user changed nothing during the run";
  ASSERT_GT(Pages->GetCount(), 50);

  std::map<std::string, Integer> printed;
  Int64 kopecks = 0;
  Integer lines = 0;
  for (const TRecordedSheet& sheet : Pages->Sheets)
    for (const TRecordedBand& band : sheet.Bands)
      for (const TRecordedText& text : band.Texts) {
        if (text.Name == "Nmr") {
          ++printed[text.Text];
          ++lines;
        } else if (text.Name == "Sum") {
          kopecks += Kopecks(text.Text);
        }
      }
  for (const auto& [nmr, times] : printed)
    EXPECT_EQ(1, times) << "row " << nmr << " printed " << times << " times";
  EXPECT_GE(lines, 3000);
  const TRecordedText* count = Pages->FindText(Pages->GetCount() - 1, "Count");
  const TRecordedText* total = Pages->FindText(Pages->GetCount() - 1, "Total");
  ASSERT_NE(nullptr, count);
  ASSERT_NE(nullptr, total);
  EXPECT_EQ(std::to_string(lines), count->Text);
  EXPECT_EQ(kopecks, Kopecks(total->Text)) << total->Text;
}

// The connection of the report's dataset is cut in the middle of the run
// (another user ends it): the run fails with the database's words among its
// errors instead of printing a part of the book as the whole.
TEST_F(LedgerReportUse, AConnectionCutDuringTheRunFailsTheRun) {
  TpTRMDatabase database;
  database.SetSQLDialect(3);
  database.SynchronizeTime = false;
  database.ConnectParams()->SetCharSet("WIN1251");
  database.ConnectParams()->SetUserName(kLedgerUser);
  database.ConnectParams()->SetPassword(kLedgerPassword);
  database.SetDBName(ledger->FileName());
  TpTRMTransaction transaction;
  transaction.SetDefaultDatabase(&database);
  database.Open();
  transaction.StartTransaction();
  const Variant own = [&] {
    TTRMQuery query;
    query.SetDatabase(&database);
    query.SetTransaction(&transaction);
    query.SetSQLText("select CURRENT_CONNECTION from RDB$DATABASE"_a);
    query.ExecQuery();
    return query.Fields(0)->AsVariant();
  }();
  Query = std::make_unique<TpTRMDataSet>();
  Query->SetDatabase(&database);
  Query->SetTransaction(&transaction);
  Query->SelectSQL()->SetText(
      "select first 3000 a.NMR from ORVEK a cross join ORVEK b cross join ORVEK c"_a);
  auto* data = new TktxDBDataset(&Report);
  data->SetParent(Report.Pages(0));
  data->SetUserName("Книга"_a);
  data->SetDataSet(Query.get());
  Report.DataSets->Add(data);
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
  rows->SetDataSet(data);
  AddText(rows, "Nmr", "[Книга.\"NMR\"]");
  AddText(AddBand<TktxFooter>("Foot", 40, 20), "Count", "[COUNT()]");
  TOtherUser other(ledger->FileName());
  Integer rowsPrinted = 0;
  Report.OnBeforePrint = [&](TktxReportComponent* sender) {
    if (sender->Name() != "Nmr" || ++rowsPrinted != 100)
      return;
    other.Exec("delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID = "_a + IntToStr(Integer(own)));
    other.Commit();
  };
  EXPECT_FALSE(Run()) << "a part of the book was printed as the whole";
  EXPECT_EQ(100, rowsPrinted);
  EXPECT_NE(std::string::npos, ErrorsText().find("Connection shutdown")) << ErrorsText();
  EXPECT_FALSE(Report.Engine()->Running);
  Query.reset();
}
