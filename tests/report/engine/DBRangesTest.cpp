// The ranges of a report's database link over the ledger's book, as the
// program prints the book from the row the user stands on; an empty book
// and a query the server refuses.
#include <gtest/gtest.h>

#include "db/dataset/pTRMDataSet.h"
#include "report/engine/ktxDBSet.h"
#include "tests/report/engine/LedgerReportFixture.h"

namespace {

using Strings = std::vector<std::string>;

class LedgerRanges : public LedgerReportFixture {
 protected:
  // The program's query under the user name, open, and a data band over
  // it printing each entry's number; a summary counts the rows.
  TktxDBDataset* Book(const AnsiString& select) {
    Query = std::make_unique<TpTRMDataSet>();
    Query->SetDatabase(ledger->Database());
    Query->SetTransaction(ledger->ReadTransaction());
    Query->SelectSQL()->SetText(select);
    auto* book = new TktxDBDataset(&Report);
    book->SetParent(Report.Pages(0));
    book->SetUserName("Книга"_a);
    book->CloseDataSource = false;
    book->SetDataSet(Query.get());
    Report.DataSets->Add(book);
    auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
    rows->SetDataSet(book);
    AddText(rows, "Nmr", "[Книга.\"NMR\"]");
    AddText(AddBand<TktxReportSummary>("Summary", 40, 20), "Count", "Записей: [COUNT(Rows)]");
    return book;
  }
  // The numbers of the query's rows, in its order.
  Strings Numbers() {
    Strings numbers;
    Query->Open();
    for (Query->First(); !Query->Eof(); Query->Next())
      numbers.push_back(std::to_string(Query->FieldByName("NMR")->AsInteger()));
    return numbers;
  }
};

const char* const kBook =
    "select NMR, KLIEN, SUMMA from ORVEK where GOD_NMR = 1002 order by KV, NMR";

}  // namespace

// Each range over the whole book with the user on its fourth row: from the
// first or the current row, to the last, the current, or a count of rows.
TEST_F(LedgerRanges, EachRangePrintsItsRowsOfTheBook) {
  const struct {
    const char* Name;
    TktxRangeBegin Begin;
    TktxRangeEnd End;
    Integer Count;
    size_t From, To;  // the rows printed, of the whole book's
  } cases[] = {
      {"all", rbFirst, reLast, 0, 0, 99},
      {"the current row", rbCurrent, reCurrent, 0, 3, 4},
      {"from the current row", rbCurrent, reLast, 0, 3, 99},
      {"the first two", rbFirst, reCount, 2, 0, 2},
      {"two from the current row", rbCurrent, reCount, 2, 3, 5},
      {"none counted", rbFirst, reCount, 0, 0, 0},
  };
  TktxDBDataset* book = Book(kBook);
  const Strings all = Numbers();
  ASSERT_GE(all.size(), 6u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Query->First();
    Query->MoveBy(3);  // where the user stands
    book->RangeBegin = c.Begin;
    book->RangeEnd = c.End;
    book->RangeEndCount = c.Count;
    ASSERT_TRUE(Run()) << ErrorsText();
    Strings expected(all.begin() + Integer(c.From),
                     all.begin() + Integer(std::min(c.To, all.size())));
    expected.push_back("Записей: " + std::to_string(expected.size()));
    EXPECT_EQ(expected, Pages->Texts());
  }
}

// A book without entries prints its summary alone; a query the server
// refuses stops the run with the server's message, and a good one runs.
TEST_F(LedgerRanges, AnEmptyBookAndARefusedQuery) {
  Book("select NMR from ORVEK where GOD_NMR = -1");
  ASSERT_TRUE(Run()) << ErrorsText();
  EXPECT_EQ((Strings{"Записей: 0"}), Pages->Texts());

  Query->Close();
  Query->SelectSQL()->SetText("select NMR from NO_SUCH_TABLE");
  EXPECT_FALSE(Run());
  EXPECT_NE(std::string::npos, ErrorsText().find("NO_SUCH_TABLE")) << ErrorsText();
  EXPECT_FALSE(Report.Engine()->Running);

  Query->Close();
  Query->SelectSQL()->SetText(kBook);
  ASSERT_TRUE(Run()) << ErrorsText();
  EXPECT_LT(5u, Pages->Texts().size());
}

// Texts bound to the book's fields rather than holding expressions: a
// number in the author's display format with zeros hidden, a Cyrillic
// name, and a long text blob of several lines in the Russian code page.
TEST_F(LedgerRanges, TextsBoundToFieldsAndATextBlob) {
  TktxDBDataset* book = Book(Utf8ToAnsi(
      "select NMR, KLIEN, SUMMA, cast(iif(mod(NMR, 2) = 0, 0, SUMMA) as numeric(15, 2)) as ODD, "
      "cast('Основание: договор № ' || NMR || ascii_char(13) || ascii_char(10) || "
      "'оплата по счёту' as blob sub_type text character set win1251) as NOTE "
      "from ORVEK where GOD_NMR = 1002 and KV = 1 order by NMR"));
  auto* rows = static_cast<TktxBand*>(Report.FindObject("Rows"));
  const auto bound = [&](const char* name, const char* field, Extended left) {
    auto* memo = AddText(rows, name, "", 0, 18, left, 150);
    memo->SetDataSet(book);
    memo->DataField = field;
    return memo;
  };
  TktxMemoView* odd = bound("Odd", "ODD", 200);
  odd->HideZeros = true;
  odd->DisplayFormat()->Kind = fkNumeric;
  odd->DisplayFormat()->FormatStr = "%2.2f";
  odd->DisplayFormat()->DecimalSeparator = ",";
  bound("Client", "KLIEN", 400);
  bound("Note", "NOTE", 600);
  const Strings all = Numbers();
  ASSERT_GE(all.size(), 2u);
  Query->Close();
  ASSERT_TRUE(Run()) << ErrorsText();
  const Strings texts = Pages->Texts();
  ASSERT_EQ(all.size() * 4 + 1, texts.size());
  for (size_t row = 0; row < all.size(); ++row) {
    SCOPED_TRACE(all[row]);
    const std::string* text = &texts[row * 4];
    EXPECT_EQ(all[row], text[0]);
    EXPECT_EQ(std::stoi(all[row]) % 2 == 0, text[1].empty()) << text[1];
    if (!text[1].empty()) {
      EXPECT_NE(std::string::npos, text[1].find(',')) << text[1];
    }
    EXPECT_FALSE(text[2].empty());
    EXPECT_EQ("Основание: договор № " + all[row] + "\nоплата по счёту", text[3]);
  }
}
