// The book launchers and the report's page-number functions on the fixture
// ledger: the template and datasets of each book by the year's layout, the
// datasets open while the preview runs and closed after it (also after a
// failure), and the digits of a page number computed by report expressions.
#include <functional>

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

#include "tests/ledger/ReportFixture.h"

namespace {

struct TBookLayout {
  TBookKind Kind;
  const char* Year;
};
const TBookLayout kBookLayouts[] = {
    {TBookKind::IncomeExpense, "2012"}, {TBookKind::IncomeExpense, "2016"},
    {TBookKind::IncomeExpense, "2023"}, {TBookKind::IncomeExpense, "2024"},
    {TBookKind::Agricultural, "2023"},  {TBookKind::Agricultural, "2024"}};

// A book whose entries carry texts of the full length their fields take
// (the operation's and the client's names, the basis), so that every entry
// of section I wraps to several lines, exported from the preview by its
// keys to PDF and to the office formats and printed by the office suite:
// each file prints as the book prints, page for page, with the same texts,
// dates and amounts.
class BookExportsTest : public ReportTest {
 protected:
  static void SetUpTestSuite() {
    ReportTest::SetUpTestSuite();
    AddEntriesWithLongTexts();
  }
  void SetUp() override {
    ReportTest::SetUp();
    for (const char* name : {"ktxRTF", "ktxODT", "ktxODS"})
      SetOrdProp(QZDm->FindComponent(name), "OpenAfterExport", 0);
    SetOrdProp(QZDm->FindComponent("ktxXLS"), "OpenExcelAfterExport", 0);
  }
  void TearDown() override {
    for (const char* name : {"ktxRTF", "ktxODT", "ktxODS"})
      SetOrdProp(QZDm->FindComponent(name), "OpenAfterExport", 1);
    SetOrdProp(QZDm->FindComponent("ktxXLS"), "OpenExcelAfterExport", 1);
    ReportTest::TearDown();
  }

  // The phrase repeated up to the length, its last blanks cut.
  static AnsiString Filled(const char* phrase, size_t length) {
    AnsiString text;
    while (text.size() < length)
      text += Utf8ToAnsi(phrase);
    text.resize(length);
    return TrimRight(text);
  }

  // Twelve entries of each quarter, income and expense by turns, all of one
  // client and operation whose names fill their 90 characters, with a
  // basis of 240.
  static void AddEntriesWithLongTexts() {
    Execute("insert into S_KLIEN (NMR, KLIEN, NAMEP, STS) values (11101, 'ДЛИННЫЙ', '"_a +
            Filled("Общество с ограниченной ответственностью Северо-Западная "
                   "торгово-производственная компания ",
                   90) +
            "', '')");
    Execute("insert into S_OPERA (NMR, OPERA, NAMEP, STS) values (11201, 'ДЛИННАЯ', '"_a +
            Filled("Оплата поставленных товаров, выполненных работ и оказанных услуг по "
                   "договорам ",
                   90) +
            "', '')");
    const AnsiString basis = Filled(
        "Договор поставки оборудования № 17/2024 от 15.01.2024, счёт-фактура № 118, "
        "товарная накладная № 204, акт сверки взаиморасчётов, платёжное поручение ",
        240);
    Integer key = 12001;
    for (int quarter = 1; quarter <= 4; ++quarter)
      for (int i = 0; i < 12; ++i, ++key) {
        char date[16];
        std::snprintf(date, sizeof date, "2024-%02d-%02d", (quarter - 1) * 3 + 1 + i / 5, 1 + i);
        Execute(
            "insert into ORVEK (NMR, GOD_NMR, KV, OPER, KLIEN, OPERA, DATA, DOKU, SUMMA, OSNOV, "
            "NU, STS) values ("_a +
            IntToStr(key) + ", 1002, '" + IntToStr(quarter) + "', '" + (i % 2 ? "k" : "d") +
            "', 'ДЛИННЫЙ', 'ДЛИННАЯ', '"_a + date + "', '" + IntToStr(key) + "', " +
            IntToStr(1000 + key * 7) + ".50, '" + basis + "', '', 0)");
      }
  }

  // The agricultural book counts the assets by half-year (the books before
  // it in a test by quarter).
  static void KeepAssetsByHalfYear() {
    Execute("update OSNMA set KV = '2' where GOD_NMR = 1002 and KV in ('3', '4')");
  }

  // The book exported by the preview's keys, one file per key (Alt+P for
  // our own PDF first); returns the files' paths in the temp folder, each
  // under a name of its own.
  static std::vector<std::string> Export(TBookKind kind, const char* year,
                                         const std::vector<std::pair<int, const char*>>& keys) {
    std::vector<std::string> files;
    ModalWatcher<TPreview_fm> watcher(
        [&](TPreview_fm*) {
          for (const auto& [key, extension] : keys) {
            const std::string file = folder->File(std::string("temp/report.") + extension);
            QFile::remove(QString::fromStdString(file));
            UserKey(key, Qt::AltModifier);
            // Our own PDF apart from the office suite's print of the others.
            const std::string kept = folder->File(
                std::string(key == Qt::Key_P ? "temp/ours." : "temp/book.") + extension);
            QFile::remove(QString::fromStdString(kept));
            EXPECT_TRUE(QFile::rename(QString::fromStdString(file), QString::fromStdString(kept)))
                << "nothing exported to " << file;
            files.push_back(kept);
          }
          UserKey(Qt::Key_Escape);
        },
        Prepared);
    DialogSayer dialogs;
    ShowBookReport(kind, year, "1002");
    EXPECT_EQ(1, watcher.Count()) << (dialogs.Lines.empty() ? "" : dialogs.Lines[0].c_str());
    return files;
  }

  // The PDF's text, one string per sheet (a blank sheet too: pdftotext ends
  // every page with a form feed), its thousands separators plain blanks.
  static std::vector<std::string> PdfPages(const std::string& file) {
    const TCommandOutput text = RunCommand("pdftotext -layout '" + file + "' -");
    EXPECT_EQ(0, text.Status) << text.Text;
    const std::string plain = std::regex_replace(text.Text, std::regex("\xC2\xA0"), " ");
    std::vector<std::string> pages;
    std::stringstream stream(plain);
    std::string page;
    while (std::getline(stream, page, '\f'))
      pages.push_back(page);
    return pages;
  }

  // What a page shows that a reader checks: its amounts, dates and letters,
  // each sorted.
  static std::vector<std::string> Tokens(const std::string& page, const char* pattern) {
    std::vector<std::string> tokens;
    const std::regex expression(pattern);
    for (auto it = std::sregex_iterator(page.begin(), page.end(), expression);
         it != std::sregex_iterator(); ++it)
      tokens.push_back(it->str());
    std::sort(tokens.begin(), tokens.end());
    return tokens;
  }
  static std::vector<std::string> Amounts(const std::string& page) {
    return Tokens(page, "-?\\b[0-9]{1,3}(?: [0-9]{3})*,[0-9]{2}\\b");
  }
  static std::vector<std::string> Dates(const std::string& page) {
    return Tokens(page, "\\b[0-9]{2}\\.[0-9]{2}\\.[0-9]{4}\\b");
  }
  // The letters of the page, Cyrillic or Latin, each counted: the texts a
  // page shows whatever their lines and hyphens.
  static std::vector<std::string> Letters(const std::string& page) {
    return Tokens(page, "[A-Za-z]|\xD0[\x80-\xBF]|\xD1[\x80-\x9F]");
  }

  // What ours has and theirs has not, each as often as it is missing.
  static std::string Missing(const std::vector<std::string>& ours,
                             const std::vector<std::string>& theirs) {
    std::vector<std::string> missing;
    std::set_difference(ours.begin(), ours.end(), theirs.begin(), theirs.end(),
                        std::back_inserter(missing));
    std::string text;
    for (const std::string& token : missing)
      text += token + " ";
    return text;
  }

  // The office suite's print of the file (printed) against our own PDF of
  // the book, page for page; the first page that differs is shown. Copies of
  // the files stay in the build folder's books/ to look at.
  static void ExpectPrintsAsTheBook(const std::string& ours, const std::string& office,
                                    const std::string& printed, const std::string& copies) {
    const std::string name = office.substr(office.rfind('/') + 1);
    QDir().mkpath(ORVEK_BINARY_DIR "/books");
    for (const std::string& file : {ours, office, printed}) {
      // The office suite's print is named after the file it printed.
      const std::string copy =
          ORVEK_BINARY_DIR "/books/" + copies +
          (file == printed ? "-" + office.substr(office.rfind('.') + 1) + "-printed" : "") +
          file.substr(file.rfind('.'));
      QFile::remove(QString::fromStdString(copy));
      QFile::copy(QString::fromStdString(file), QString::fromStdString(copy));
    }
    EXPECT_EQ("", QpdfFault(ours));
    const std::vector<std::string> own = PdfPages(ours);
    const std::vector<std::string> their = PdfPages(printed);
    ASSERT_GT(own.size(), 1u);
    EXPECT_EQ(own.size(), their.size()) << name << ": sheets printed for the book's pages";
    for (size_t i = 0; i < std::min(own.size(), their.size()); ++i) {
      const bool same = Amounts(own[i]) == Amounts(their[i]) && Dates(own[i]) == Dates(their[i]) &&
                        Letters(own[i]) == Letters(their[i]);
      if (!same) {
        ADD_FAILURE() << name << " page " << i + 1 << " prints otherwise than the book's:\n"
                      << "letters missing: " << Missing(Letters(own[i]), Letters(their[i]))
                      << "\nletters added: " << Missing(Letters(their[i]), Letters(own[i]))
                      << "\namounts missing: " << Missing(Amounts(own[i]), Amounts(their[i]))
                      << "\namounts added: " << Missing(Amounts(their[i]), Amounts(own[i]))
                      << "\ndates missing: " << Missing(Dates(own[i]), Dates(their[i]))
                      << "\nprinted:\n"
                      << their[i];
        return;
      }
    }
  }

  // Every layout of the book exported by our PDF and by the key of the
  // other format, all printed by the office suite in one start (in the
  // environment), each against our PDF; check looks further into the other
  // format's file.
  static void ExpectEveryLayoutPrintsAsTheBook(
      int key, const char* extension, const std::string& environment = "",
      const std::function<void(const std::string& file)>& check = nullptr) {
    struct TExported {
      std::string Name, Ours, Office;
    };
    std::vector<TExported> books;
    for (const TBookLayout& book : kBookLayouts) {
      if (book.Kind == TBookKind::Agricultural)
        KeepAssetsByHalfYear();
      const std::string name = "long-" + std::to_string(int(book.Kind)) + "-" + book.Year;
      SCOPED_TRACE(name);
      const auto files = Export(book.Kind, book.Year, {{Qt::Key_P, "pdf"}, {key, extension}});
      ASSERT_EQ(2u, files.size());
      if (check)
        check(files[1]);
      books.push_back({name, KeptAs(files[0], "ours-" + name), KeptAs(files[1], name)});
    }
    std::vector<std::string> names;
    for (const TExported& book : books)
      names.push_back(book.Office.substr(book.Office.rfind('/') + 1));
    const std::vector<std::string> printed =
        OfficeConvertEach(folder->File("temp"), names, "pdf", "pdf", environment);
    for (size_t i = 0; i < books.size() && !HasFailure(); ++i) {
      SCOPED_TRACE(books[i].Name);
      ExpectPrintsAsTheBook(books[i].Ours, books[i].Office, printed[i], books[i].Name);
    }
  }

  // The file renamed to stem (its extension kept) beside it, so that the
  // next export does not write over it.
  static std::string KeptAs(const std::string& file, const std::string& stem) {
    const std::string kept =
        file.substr(0, file.rfind('/') + 1) + stem + file.substr(file.rfind('.'));
    QFile::remove(QString::fromStdString(kept));
    EXPECT_TRUE(QFile::rename(QString::fromStdString(file), QString::fromStdString(kept)));
    return kept;
  }
};

// Each format's books are a suite of their own, so that a run in parts
// converts them side by side.
class WordBookExportTest : public BookExportsTest {};
class OpenDocumentTextBookExportTest : public BookExportsTest {};
class SpreadsheetBookExportTest : public BookExportsTest {};
class WorkbookBookExportTest : public BookExportsTest {};

TEST_F(WordBookExportTest, PrintsEveryPageOnASheetOfItsOwn) {
  REQUIRE_TOOLS("soffice", "pdftotext", "qpdf");
  ExpectEveryLayoutPrintsAsTheBook(Qt::Key_W, "doc");
}

TEST_F(OpenDocumentTextBookExportTest, PrintsAsTheBook) {
  REQUIRE_TOOLS("soffice", "pdftotext", "qpdf");
  ExpectEveryLayoutPrintsAsTheBook(Qt::Key_T, "odt");
}

TEST_F(SpreadsheetBookExportTest, PrintsAsTheBook) {
  REQUIRE_TOOLS("soffice", "pdftotext", "qpdf");
  // A number cell holds a number: a dash stays text, a blank stays empty.
  ExpectEveryLayoutPrintsAsTheBook(Qt::Key_S, "ods", "", [](const std::string& file) {
    const std::string content = RunCommand("unzip -p '" + file + "' content.xml").Text;
    EXPECT_EQ(0u, Tokens(content, "office:value=\"[^\"0-9]*\"").size());
  });
}

// The workbook prints each page of the book on a sheet of its own: the
// sheet's paper and margins are the book's, its rows and columns fit the
// printable area, a page break follows each page, and the landscape pages
// print scaled to the sheet. Its amounts are numbers with a format, shown
// in the reader's notation: the office suite reads it in Russian.
TEST_F(WorkbookBookExportTest, PrintsAsTheBook) {
  REQUIRE_TOOLS("soffice", "pdftotext", "qpdf");
  ExpectEveryLayoutPrintsAsTheBook(Qt::Key_X, "xlsx", "LC_ALL=ru_RU.UTF-8");
}

}  // namespace
