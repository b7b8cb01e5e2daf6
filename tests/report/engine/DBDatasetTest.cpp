/*
 * Runs reports against the fixture's ledger database and checks both what TktxDBDataset hands out
 * and what ends up printed. Most tests link a query to a dataset, then either read fields from
 * that dataset directly or put bands and memos on the fixture's report, run it and compare the
 * recorded texts. Two tests instead build a template in a separate report, save it to a temporary
 * folder, load it into a new report and call PrepareReport, so bands find their data by user name.
 * Direct reads are made between Initialize and Finalize, and the expected values depend on the
 * rows the fixture puts into ORVEK.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "db/dataset/pTRMDataSet.h"
#include "platform/data/DataLinks.h"
#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxDBSet.h"
#include "report/engine/ktxPictureView.h"
#include "tests/report/engine/LedgerReportFixture.h"

namespace {

using Strings = std::vector<std::string>;

// The ledger's book through the program's buffered dataset, as the report
// templates print it.
class LedgerReport : public LedgerReportFixture {};

// The order matters to the tests: a group on KV needs equal quarters to stand next to each other,
// and NMR within a quarter fixes which entry comes first, second and third.
const char* const kBook2024 =
    "select NMR, KV, KLIEN, DATA, SUMMA, OSNOV from ORVEK where GOD_NMR = 1002 order by KV, NMR";

}  // namespace

// Checks that one SUM expression is totalled by the band it stands in: per quarter in the group
// footer, over the whole run in the summary.
TEST_F(LedgerReport, QuarterTotalsOfTheBook) {
  TktxDBDataset* book = Link("ktxPR_ORVEK_1", kBook2024);
  auto* quarter = AddBand<TktxGroupHeader>("Quarter", 10, 20);
  // The condition is an expression evaluated for the rows; a new group, with its header and
  // footer, starts when its value changes.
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
  // The first group prints as header, three clients, footer. Its sum is 10000 + 4000,5 + 2500,25 =
  // 16500,75, so nothing of the next quarter has leaked into it.
  EXPECT_EQ((Strings{"1 квартал", "АЛЬФА", "БЕТА", "ЁЛКА", "16500,75"}),
            Strings(texts.begin(), texts.begin() + 5));
  EXPECT_EQ("За год: 134500,75", texts.back());
  // Four quarter headers, nine rows, four quarter footers and one summary make 18 texts; a lost or
  // repeated band changes the count even if the totals still agree.
  EXPECT_EQ(4 + 9 + 4 + 1, Integer(texts.size()));
}

// The cast null column has a money type but no value, which shows that null stays null in both
// money modes instead of turning into zero.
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
  // Switched while the dataset is in use: the next GetValue already returns currency, without
  // another Initialize.
  book->BCDToCurrency = true;
  EXPECT_EQ(varCurrency, VarType(book->GetValue("SUMMA")));
  EXPECT_TRUE(VarIsNull(book->GetValue("NO_SUM")));
  EXPECT_EQ(Variant("БЕТА"_a), book->GetValue("KLIEN"));
  EXPECT_EQ(fftString, book->GetFieldType("KLIEN"));
  EXPECT_EQ(fftNumeric, book->GetFieldType("SUMMA"));
  EXPECT_EQ(20, book->GetDisplayWidth("KLIEN"));
  book->Finalize();
}

// The report finds each field once an open: a dataset opened again, by the
// report or by the program, with other fields under the same names reads
// and types the new ones.
TEST_F(LedgerReport, AReopenedDatasetReadsItsNewFields) {
  TktxDBDataset* book = Link("Книга"_a, "select NMR, KLIEN from ORVEK where NMR = 2002");
  book->FieldAliases()->SetText("KLIEN=Клиент\r\nNMR=Номер"_a);
  book->Initialize();
  EXPECT_EQ(Variant("БЕТА"_a), book->GetValue("Клиент"_a));
  EXPECT_EQ(fftString, book->GetFieldType("Клиент"_a));
  EXPECT_EQ(fftNumeric, book->GetFieldType("Номер"_a));

  // The query is closed behind the link's back and its columns trade meaning: KLIEN now carries
  // the number and NMR the sum, while the aliases still point at the same names.
  Query->Close();
  Query->SelectSQL()->SetText("select SUMMA as NMR, NMR as KLIEN from ORVEK where NMR = 2002");
  // Nothing has opened the query since the Close above, so this read has to open it. It must stay
  // ahead of the type check for that reason.
  EXPECT_EQ(Variant(2002), book->GetValue("Клиент"_a)) << "reopened by the report";
  EXPECT_EQ(fftNumeric, book->GetFieldType("Клиент"_a));
  EXPECT_DOUBLE_EQ(4000.5, double(book->GetValue("Номер"_a)));

  Query->Close();
  Query->SelectSQL()->SetText("select KLIEN as NMR, KLIEN from ORVEK where NMR = 2002");
  Query->Open();
  // The type is asked before any value, so GetFieldType has to notice the new fields by itself;
  // the repeat after GetValue shows that reading does not change the answer.
  EXPECT_EQ(fftString, book->GetFieldType("Номер"_a)) << "reopened by the program";
  EXPECT_EQ(Variant("БЕТА"_a), book->GetValue("Номер"_a));
  EXPECT_EQ(fftString, book->GetFieldType("Номер"_a));
  book->Finalize();
}

TEST_F(LedgerReport, AliasesHideFieldsAndUnknownNamesAreReported) {
  TktxDBDataset* book = Link("Книга"_a, kBook2024);
  // Each line maps a field to the name the report uses, and a leading minus hides the field.
  book->FieldAliases()->SetText("KLIEN=Клиент\r\nSUMMA=Сумма\r\n-OSNOV=Основание"_a);
  TStringList fields;
  book->GetFieldList(&fields);
  // Once aliases are set, the list holds just the visible ones: NMR, KV and DATA, which have no
  // alias line, are missing as well as the hidden OSNOV.
  EXPECT_EQ("Клиент\r\nСумма\r\n"_a, fields.Text());
  // Has to come before Initialize below, because an open dataset would give the value instead.
  EXPECT_EQ("Книга.\"Сумма\""_a, WideToAnsi(book->GetDisplayText("Сумма"_a)))
      << "a closed dataset shows the reference";
  Report.DataSets->Initialize();
  EXPECT_EQ(Variant("АЛЬФА"_a), book->GetValue("Клиент"_a));
  // No object is being printed here, so the name that prefixes the error message is set by hand.
  Report.CurrentObjectName = "Memo1";
  // A hidden field cannot be read by its alias either: the result is Null plus one entry in
  // Errors, not an exception.
  EXPECT_TRUE(VarIsNull(book->GetValue("Основание"_a)));
  ASSERT_EQ(1, Report.Errors->Count());
  EXPECT_EQ("Memo1: Поле не найдено: Книга.\"Основание\""_a, Report.Errors->Strings(0));
  Report.DataSets->Finalize();
}

TEST_F(LedgerReport, ACurrentRecordRangePrintsThatRecordOnly) {
  TktxDBDataset* book = Link("Книга"_a, kBook2024);
  // The range starts at the current record, so the query must be open and positioned before the
  // run. Two steps from the first row, 2001, lead to 2003.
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

// A link has one source at a time: setting either property clears the other, even though both lead
// to the same query here. With neither set, Initialize throws and names the component.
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

// The program's road: a template file from its reports folder, the data
// module's dataset under its user name, variables with quoted values, the
// host functions, then PrepareReport with the template reloaded afterwards.
TEST_F(LedgerReport, TemplateFileRunAsTheProgramRunsIt) {
  QTemporaryDir folder;
  const AnsiString file = (folder.path() + "/kudir.kt3").toStdString();
  {
    // The inner block limits the author to writing the file; the report that runs later gets its
    // objects from LoadFromFile.
    TktxReport author(nullptr);
    // Saved with the template, this lets the loaded report look for datasets in the process-wide
    // list, which the check on the Rows band relies on.
    author.EngineOptions()->UseProcessDataSetList = true;
    auto* page = new TktxReportPage(&author);
    page->SetName("Page1");
    page->SetPaperHeight(100);
    auto* title = new TktxReportTitle(&author);
    title->SetParent(page);
    title->SetName("Title");
    title->SetBounds(0, 0, 600, 20);
    auto* firm = new TktxMemoView(&author);
    firm->SetParent(title);
    firm->SetName("Firm");
    firm->SetBounds(0, 0, 400, 18);
    firm->SetText(u"[Организация], лист [QZPage001(<Page#>)]");
    auto* rows = new TktxMasterData(&author);
    rows->SetParent(page);
    rows->SetName("Rows");
    rows->SetBounds(0, 30, 600, 20);
    // Only a name is stored, since no dataset with this user name exists yet; it is resolved when
    // the template is loaded.
    rows->SetDataSetName("ktxPR_ORVEK_1");
    auto* sum = new TktxMemoView(&author);
    sum->SetParent(rows);
    sum->SetName("Sum");
    sum->SetBounds(0, 0, 200, 18);
    sum->SetText(u"[ktxPR_ORVEK_1.\"SUMMA\"]");
    author.SaveToFile(file);
  }
  // The dataset of the data module, known to every report by its user name.
  Link("Книга"_a, kBook2024);
  // Declared before the report so that it is destroyed after it, and the dataset it owns outlives
  // the bands that refer to it.
  TComponent dataModule(nullptr);
  auto* book = new TktxDBDataset(&dataModule);
  // Must be set before LoadFromFile, because the band's stored name is matched against it during
  // loading.
  book->SetUserName("ktxPR_ORVEK_1");
  book->SetDataSet(Query.get());
  TktxReport report(nullptr);
  report.EngineOptions()->NewSilentMode = simSilent;
  ASSERT_TRUE(report.LoadFromFile(file));
  ASSERT_EQ(0, report.Errors->Count()) << report.Errors->Text();
  auto* rows = dynamic_cast<TktxMasterData*>(report.FindObject("Rows"));
  ASSERT_NE(nullptr, rows);
  EXPECT_EQ(book, rows->DataSet()) << "found in the process-wide list";
  report.DataSets->Add(book);
  // The value is an expression, not plain text: the outer single quotes make it a string literal
  // and do not appear in the printed title.
  report.Variables.SetVariable("Организация"_a, Variant("'ООО \"Ромашка\"'"_a));
  report.AddFunction("function QZPage001(n: integer):string;", "QZ", "Первая цифра справа"_a);
  report.OnUserFunction = [](const AnsiString&, Variant& params) {
    // The arguments arrive as a variant array. The last decimal digit is returned, so page 1 gives
    // "1" and page 12 would give "2".
    return Variant(IntToStr(Integer(VarArrayGet(params, {0})) % 10));
  };
  ASSERT_TRUE(report.PrepareReport()) << report.Errors->Text();
  TktxCustomPreviewPages* pages = report.PreviewPages();
  ASSERT_EQ(1, pages->GetCount());
  std::vector<WideString> texts;
  for (TktxComponent* obj : pages->GetPage(0)->AllObjects())
    if (auto* memo = dynamic_cast<TktxMemoView*>(obj))
      texts.push_back(memo->Text());
  // One title memo and nine row memos. Each expected text ends in a line break because Text closes
  // every line with one.
  ASSERT_EQ(10u, texts.size());
  EXPECT_EQ(u"ООО \"Ромашка\", лист 1\r\n", texts[0]);
  EXPECT_EQ(u"10000\r\n", texts[1]);
  EXPECT_EQ(u"4000,5\r\n", texts[2]);
  // The template is back as it was read, ready for the next run.
  EXPECT_NE(nullptr, report.FindObject("Rows"));
  ASSERT_TRUE(report.PrepareReport()) << report.Errors->Text();
  EXPECT_EQ(1, report.PreviewPages()->GetCount());
}

// Money and dates of the book as a bookkeeper prints them: display formats
// and format suffixes kept in the template file, the Russian separators.
TEST_F(LedgerReport, MoneyAndDatesInTheRussianFormats) {
  QTemporaryDir folder;
  // The Cyrillic name is passed as an AnsiString, while the existence check further down looks for
  // the file by its Qt path, so the two must meet in the same name on disk.
  const AnsiString file = AnsiString(folder.path().toStdString()) + "/Книга учёта.kt3"_a;
  {
    TktxReport author(nullptr);
    auto* page = new TktxReportPage(&author);
    page->SetName("Page1");
    auto* rows = new TktxMasterData(&author);
    rows->SetParent(page);
    rows->SetName("Rows");
    rows->SetBounds(0, 30, 600, 20);
    rows->SetDataSetName("Книга"_a);
    // Entries with empty text are bound to a field and use the memo's own display format; the
    // others carry their format after the # inside the expression.
    const struct {
      const char* Name;
      const char16_t* Text;
      TktxFormatKind Kind;
      const char* FormatStr;
      const char* Decimal;
    } objects[] = {
        {"Bound", u"", fkNumeric, "%2.2n", ""},
        {"Dot", u"", fkNumeric, "#,##0.00", "."},
        {"Date", u"", fkDateTime, "dd.mm.yyyy", ""},
        {"Suffix", u"Сумма: [Книга.\"SUMMA\" #n%2,2n] руб.", fkText, "", ""},
        {"DateSuffix", u"от [Книга.\"DATA\" #dd mmmm yyyy г.]", fkText, "", ""},
    };
    Extended left = 0;
    for (const auto& o : objects) {
      auto* memo = new TktxMemoView(&author);
      memo->SetParent(rows);
      memo->SetName(o.Name);
      memo->SetBounds(left, 0, 100, 18);
      left += 100;
      memo->SetText(o.Text);
      memo->DisplayFormat()->Kind = o.Kind;
      memo->DisplayFormat()->FormatStr = o.FormatStr;
      memo->DisplayFormat()->DecimalSeparator = o.Decimal;
      memo->Highlight()->Condition = "<Книга.\"SUMMA\"> < 0"_a;  // debts in red
      if (o.Text[0] == 0) {
        memo->SetDataSetName("Книга"_a);
        // Wrapped in std::string so that the characters are compared and not the two pointers.
        memo->DataField = std::string(o.Name) == "Date" ? "DATA" : "SUMMA";
      }
    }
    author.SaveToFile(file);
  }
  // Two rows made from one entry of 4000,50: the first becomes 1234000,50 to show thousand
  // separators, the second -4000,50 to meet the highlight condition.
  Link("Запрос"_a,
       "select SUMMA + 1230000 as SUMMA, DATA from ORVEK where GOD_NMR = 1002 and NMR = 2002 "
       "union all select -SUMMA, DATA from ORVEK where GOD_NMR = 1002 and NMR = 2002");
  ASSERT_TRUE(QFile::exists(folder.path() + "/Книга учёта.kt3")) << "the name on disk is UTF-8";
  TComponent dataModule(nullptr);
  auto* book = new TktxDBDataset(&dataModule);
  book->SetUserName("Книга"_a);
  book->SetDataSet(Query.get());
  TktxReport report(nullptr);
  report.EngineOptions()->NewSilentMode = simSilent;
  ASSERT_TRUE(report.LoadFromFile(file));
  report.DataSets->Add(book);
  ASSERT_TRUE(report.PrepareReport()) << report.Errors->Text();
  std::vector<std::string> texts;
  std::vector<bool> highlighted;
  for (TktxComponent* obj : report.PreviewPages()->GetPage(0)->AllObjects())
    if (auto* memo = dynamic_cast<TktxMemoView*>(obj)) {
      texts.push_back(Utf8Encode(memo->Text()));
      highlighted.push_back(memo->Highlight()->Active);
    }
  // Five memos for each of the two rows: none of the positive row is highlighted and all of the
  // negative row are, the date memos included, as the condition looks at SUMMA.
  EXPECT_EQ((std::vector<bool>{false, false, false, false, false, true, true, true, true, true}),
            highlighted);
  // The no-break space is the Russian thousand separator.
  EXPECT_EQ((Strings{"1\u00a0234\u00a0000,50\r\n", "1\u00a0234\u00a0000.50\r\n", "15.01.2024\r\n",
                     "Сумма: 1\u00a0234\u00a0000,50 руб.\r\n", "от 15 Январь 2024 г.\r\n",
                     "-4\u00a0000,50\r\n", "-4\u00a0000.50\r\n", "15.01.2024\r\n",
                     "Сумма: -4\u00a0000,50 руб.\r\n", "от 15 Январь 2024 г.\r\n"}),
            texts);
}

// A picture kept in the database that declares more than a report takes is
// refused at its header: the run fails and tells why, naming the object.
TEST_F(LedgerReport, APictureBlobBeyondAReportIsRefusedNamingItsObject) {
  // Signature, a header of 30000 x 8000 grey pixels, the end.
  const char* const png =
      "89504E470D0A1A0A"
      "0000000D494844520000753000001F4001000000006AB8DB7D"
      "0000000049454E44AE426082";
  // The picture is built inside the query as a hexadecimal literal cast to a blob, so the ledger
  // itself needs no picture column.
  TktxDBDataset* pictures =
      Link("Рисунки"_a, "select NMR, cast(x'"_a + png +
                            "' as blob sub_type binary) as PIC from ORVEK where NMR = 2002");
  auto* rows = AddBand<TktxMasterData>("Rows", 40, 60);
  rows->SetDataSet(pictures);
  auto* logo = new TktxPictureView(&Report);
  logo->SetParent(rows);
  logo->SetName("Logo");
  logo->SetBounds(0, 0, 100, 50);
  logo->SetDataSet(pictures);
  logo->DataField = "PIC";
  // The header declares 30000 x 8000 = 240 million pixels, and the run reports failure instead of
  // printing the row without its picture.
  EXPECT_FALSE(Run());
  EXPECT_EQ("Logo: Рисунок размером 30000 x 8000 слишком велик для отчёта\r\n", ErrorsText());
  // The refused picture must not leave a partly loaded graphic in the view.
  EXPECT_EQ(logo->Picture()->Graphic(), nullptr);
}
