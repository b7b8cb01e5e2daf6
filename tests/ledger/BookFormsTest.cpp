// The printed books as the official forms, on the fixture ledger: each
// family of templates launched from its menu handler, prepared over the
// real datasets, exported to PDF by the preview's button and read back with
// pdftotext: headings and column numbers, the quarterly and running totals
// equal to the entries' sums, the year's lines equal to the year totals,
// the page numbers by the organisation's settings; the cells of a wrapped
// row keep one height; every template saves back unchanged.
#include <QDir>
#include <QFile>

#include <functional>
#include <regex>
#include <sstream>

#include "app/BookReports.h"
#include "app/QZPrms.h"
#include "ledger/Preview_fm.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxPreviewPages.h"
#include "report/engine/ktxReport.h"
#include "report/output/ktxExportPDF.h"
#include "tests/ledger/LedgerFixture.h"
#include "tests/report/output/CommandOutput.h"

namespace {

// The text of the exported book, one string per page.
struct TPrintedBook {
  std::vector<std::string> Pages;
  std::string All() const {
    std::string all;
    for (const std::string& page : Pages)
      all += page;
    return all;
  }
};

class BookFormsTest : public LedgerTest {
 protected:
  static void SetUpTestSuite() {
    LedgerTest::SetUpTestSuite();
    const QString reports = QString::fromStdString(folder->File("reports"));
    QDir().mkpath(reports);
    for (const QString& name : QDir(ORVEK_SOURCE_DIR "/reports").entryList({"*.kt3"}))
      QFile::copy(ORVEK_SOURCE_DIR "/reports/" + name, reports + "/" + name);
    RegisterReportPreview();
  }
  void SetUp() override {
    LedgerTest::SetUp();
    Execute(
        "update S_OFFIC set NAMEP = 'ООО \"Ромашка\"', LICO = 'ul', INN = '7701234567', "
        "KPP = '770101001', OKPO = '12345678', ADRES = 'г. Москва, ул. Лесная, д. 5', "
        "R_SCH = '40702810900000000001 в ПАО \"Банк\"', L_STR = '+', L_TIT = '+'"_a);
    Dm->qS_OFFIC->Close();
    Dm->qS_OFFIC->Open();
    QZDm->ktxPDF->OpenAfterExport = false;  // no desktop application in a test
  }
  void TearDown() override {
    QZDm->ktxPDF->OpenAfterExport = true;
    Dm->qS_OFFIC->Close();
    LedgerTest::TearDown();
  }

  // Launches the book as its menu item does, exports the preview to PDF
  // with the preview's button and reads the file back.
  // The look runs on the prepared pages before the export.
  static TPrintedBook Print(TBookKind kind, const char* year,
                            const std::function<void()>& look = nullptr) {
    ModalWatcher<TPreview_fm> watcher(
        [&](TPreview_fm* form) {
          if (look)
            look();
          form->aPDF->Execute();
          form->aEsc->Execute();
        },
        [](TPreview_fm* form) { return !form->FormState().Contains(fsShowing); });
    const std::string file = folder->File("temp/report.pdf");
    QFile::remove(QString::fromStdString(file));
    ShowBookReport(kind, year, "1002");
    EXPECT_EQ(1, watcher.Count());
    if (RunCommand("command -v qpdf").Status == 0) {
      const TCommandOutput check = RunCommand("qpdf --check '" + file + "'");
      EXPECT_EQ(0, check.Status) << check.Text;
    }
    const TCommandOutput text = RunCommand("pdftotext -layout '" + file + "' -");
    EXPECT_EQ(0, text.Status) << text.Text;
    TPrintedBook book;
    std::stringstream pages(text.Text);
    std::string page;
    while (std::getline(pages, page, '\f'))
      if (!page.empty())
        book.Pages.push_back(page);
    return book;
  }

  // The first line of the text that holds the label once its runs of
  // blanks are made single and its ends trimmed; empty when none does.
  static std::string LineWith(const std::string& text, const std::string& label) {
    std::stringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
      line = std::regex_replace(line, std::regex(" {2,}"), " ");
      line = std::regex_replace(line, std::regex("^ | $"), "");
      if (line.find(label) != std::string::npos)
        return line;
    }
    return "";
  }

  // "12 500,25" for 12500.25.
  static std::string Amount(double value) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.2f", value);
    std::string text = digits;
    text[text.size() - 3] = ',';
    for (int at = int(text.size()) - 6; at > (text[0] == '-' ? 1 : 0); at -= 3)
      text.insert(size_t(at), " ");
    return text;
  }

  // A number as the database's text gives it.
  static double Number(AnsiString text) {
    std::replace(text.begin(), text.end(), ',', '.');
    return std::stod(text);
  }

  // The sums of a period of the book (T_ "R", "D" or "E"): income and the
  // expenses (asset rows included).
  static std::pair<double, double> Sums(const char* type, const char* period) {
    const AnsiString from = "from PR_ORVEK('"_a + type + "', 1002, '" + period + "')";
    return {Number(Value("select coalesce(sum(iif(OPER = 'd', SUMMA, 0)), 0) " + from)),
            Number(Value("select coalesce(sum(iif(OPER = 'd', 0, SUMMA)), 0) " + from))};
  }
};

TEST_F(BookFormsTest, IncomeExpenseBooksCarryEverySectionWithItsTotals) {
  for (const char* year : {"2024", "2017", "2013", "2012"}) {
    SCOPED_TRACE(year);
    const TPrintedBook book = Print(TBookKind::IncomeExpense, year);
    ASSERT_GE(book.Pages.size(), 4u);
    const std::string& title = book.Pages[0];
    for (const char* part :
         {"КНИГА", "учета доходов и расходов организаций и индивидуальных", "на 2024 год", "Коды",
          "Форма по ОКУД", "Дата (год, месяц, число)", "24.01.10", "по ОКПО", "12345678", "по ОКЕИ",
          "383", "ООО \"Ромашка\"", "Доходы, уменьшенные на величину расходов",
          "Единица измерения: руб.", "г. Москва, ул. Лесная, д. 5", "40702810900000000001",
          "Страница 001", "7 7 0 1 2 3 4 5 6 7 / 7 7 0 1 0 1 0 0 1"})
      EXPECT_NE(std::string::npos, title.find(part)) << part;
    EXPECT_NE(std::string::npos, title.find(year >= std::string("2013") ? "135н" : "154н"));

    const std::string all = book.All();
    for (const char* part :
         {"I. Доходы и расходы", "Регистрация", "первичного документа", "Содержание операции",
          "Справка к разделу I", "II. Расчет расходов на приобретение", "III. Расчет суммы убытка",
          "Страница 002"})
      EXPECT_NE(std::string::npos, all.find(part)) << part;
    // The column numbers under the headings of sections I and II.
    EXPECT_TRUE(std::regex_search(all, std::regex("\n *1 +2 +3 +4 +5 *\n")));
    EXPECT_FALSE(LineWith(all, "1 2 3 4 5 6 7 8 9 10 11").empty());
    // The document's date with its year in full and its number.
    EXPECT_NE(std::string::npos, all.find("15.01.2024, 1"));
    EXPECT_NE(std::string::npos, all.find("Выручка от продажи / Договор поставки / ООО \"Альфа\""));

    // Each quarter's totals and the running ones, income and expenses.
    const char* labels[] = {"Итого за I квартал", "Итого за II квартал", "Итого за III квартал",
                            "Итого за IV квартал"};
    const char* running[] = {nullptr, "Итого за полугодие", "Итого за 9 месяцев", "Итого за год"};
    double income = 0, expenses = 0;
    for (int q = 0; q < 4; ++q) {
      const auto [in, out] = Sums("R", std::to_string(q + 1).c_str());
      income += in;
      expenses += out;
      EXPECT_EQ(LineWith(all, labels[q]),
                std::string(labels[q]) + " " + Amount(in) + " " + Amount(out))
          << labels[q];
      if (running[q])
        EXPECT_NE(std::string::npos,
                  LineWith(all, running[q]).find(Amount(income) + " " + Amount(expenses)))
            << running[q];
    }
    // The reference: the year's income and expenses, the base as line 120
    // of the year totals.
    EXPECT_NE(std::string::npos, LineWith(all, "Доходы 010").find(Amount(income)));
    EXPECT_NE(std::string::npos, LineWith(all, "Расходы 020").find(Amount(expenses)));
    Dm->qGOD->Close();
    Dm->qGOD->ParamByName("NMR_")->SetAsVariant(1002);
    Dm->qGOD->Open();
    AnsiString base = Trim(Dm->qGOD->FieldByName("S120_G")->AsString());
    Dm->qGOD->Close();
    std::replace(base.begin(), base.end(), '-', '.');
    EXPECT_NE(std::string::npos, LineWith(all, "- доходов").find(Amount(Number(base))));
    // Section III from the year totals: the lines and the stored losses.
    for (const char* line : {"010", "020", "110", "120", "150", "160", "250"})
      EXPECT_NE(std::string::npos, all.find(std::string(" ") + line + " ")) << line;
    EXPECT_NE(std::string::npos, all.find("за 2023 год"));
  }
}

// A year whose minimum-tax difference was never entered: line 030 reads
// as nothing and the base is the income less the expenses.
TEST_F(BookFormsTest, ReferenceWithoutTheMinimumTaxDifference) {
  Execute("update S_GOD set SRAZN = null where NMR = 1002");
  const std::string all = Print(TBookKind::IncomeExpense, "2024").All();
  Execute("update S_GOD set SRAZN = 0 where NMR = 1002");
  double income = 0, expenses = 0;
  for (const char* q : {"1", "2", "3", "4"}) {
    income += Sums("R", q).first;
    expenses += Sums("R", q).second;
  }
  EXPECT_NE(std::string::npos, LineWith(all, "- доходов").find(Amount(income - expenses)));
  EXPECT_NE(std::string::npos, LineWith(all, "- убытков").find("0,00"));
}

TEST_F(BookFormsTest, IncomeBooksKeepTheirLayoutsSections) {
  struct TCase {
    const char* Year;
    bool Insurance;
    bool Fee;
  };
  for (const TCase& c : {TCase{"2012", false, false}, TCase{"2016", true, false},
                         TCase{"2017", true, true}, TCase{"2024", true, true}}) {
    SCOPED_TRACE(c.Year);
    const TPrintedBook book = Print(TBookKind::Income, c.Year);
    const std::string all = book.All();
    EXPECT_NE(std::string::npos, book.Pages[0].find("Объект налогообложения"));
    EXPECT_NE(std::string::npos, LineWith(book.Pages[0], "Объект налогообложения").find("Доходы"));
    EXPECT_EQ(std::string::npos, all.find("II. Расчет расходов"));
    EXPECT_EQ(std::string::npos, all.find("III. Расчет суммы убытка"));
    // The 2024 book reads the expenses as well; the older ones income only.
    const char* type = c.Year == std::string("2024") ? "R" : "D";
    double income = 0;
    for (const char* q : {"1", "2", "3", "4"})
      income += Sums(type, q).first;
    EXPECT_NE(std::string::npos, LineWith(all, "Итого за год").find(Amount(income)));
    EXPECT_NE(std::string::npos, LineWith(all, "Доходы 010").find(Amount(income)));
    EXPECT_EQ(c.Insurance,
              all.find("IV. Расходы, предусмотренные пунктом 3.1") != std::string::npos);
    EXPECT_EQ(c.Fee, all.find("V. Сумма торгового сбора") != std::string::npos);
    if (c.Insurance) {
      // The first quarter's contributions, their document, and the year's.
      EXPECT_NE(std::string::npos, all.find("25.03.2024, 101"));
      EXPECT_NE(std::string::npos,
                LineWith(all, "Итого за I квартал 8 000,00 1 000,00").find("11 100,00"));
    }
    if (c.Fee)
      EXPECT_FALSE(LineWith(all, "Итого за полугодие 6 000,00").empty());
  }
}

TEST_F(BookFormsTest, PatentBookListsTheYearsIncome) {
  Execute("update S_GOD set DAT_F = '2024-02-01', DAT_T = '2024-12-31' where NMR = 1002");
  for (const char* year : {"2012", "2024"}) {
    SCOPED_TRACE(year);
    const TPrintedBook book = Print(TBookKind::Patent, year);
    const std::string all = book.All();
    EXPECT_NE(std::string::npos, all.find("учета доходов индивидуальных предпринимателей"));
    EXPECT_NE(std::string::npos, all.find("на срок с 01 февраля 2024 г. по 31 декабря 2024 г."));
    EXPECT_NE(std::string::npos,
              all.find(year == std::string("2012") ? "на основе патента" : "патентную систему"));
    const double income = Number(Value("select sum(SUMMA) from PR_ORVEK_P(1002)"));
    EXPECT_NE(std::string::npos, LineWith(all, "Итого за налоговый период").find(Amount(income)));
    EXPECT_NE(std::string::npos, all.find("05.11.2024, 8"));
  }
  Execute("update S_GOD set DAT_F = null, DAT_T = null where NMR = 1002");
}

TEST_F(BookFormsTest, AgriculturalBookTotalsHalfYears) {
  for (const char* year : {"2023", "2024"}) {
    SCOPED_TRACE(year);
    const std::string all = Print(TBookKind::Agricultural, year).All();
    EXPECT_NE(std::string::npos, all.find("сельскохозяйственных товаропроизводителей"));
    const auto first = Sums("E", "1");
    const auto second = Sums("E", "2");
    EXPECT_NE(std::string::npos, LineWith(all, "Итого за I полугодие")
                                     .find(Amount(first.first) + " " + Amount(first.second)));
    EXPECT_NE(std::string::npos, LineWith(all, "Итого за II полугодие")
                                     .find(Amount(second.first) + " " + Amount(second.second)));
    EXPECT_NE(std::string::npos, LineWith(all, "Итого за год")
                                     .find(Amount(first.first + second.first) + " " +
                                           Amount(first.second + second.second)));
    EXPECT_EQ(std::string::npos, all.find("Итого за I квартал"));
  }
}

// "Нумеровать" off prints no page numbers; "с титульного листа" off leaves
// the title page unnumbered and starts with 001 on the next one.
TEST_F(BookFormsTest, PageNumbersFollowTheOrganisationsSettings) {
  struct TCase {
    const char* Str;
    const char* Tit;
    const char* Title;
    const char* Second;
  };
  for (const TCase& c :
       {TCase{"+", "+", "Страница 001", "Страница 002"}, TCase{"+", "-", nullptr, "Страница 001"},
        TCase{"-", "-", nullptr, nullptr}}) {
    SCOPED_TRACE(std::string(c.Str) + c.Tit);
    Execute("update S_OFFIC set L_STR = '"_a + c.Str + "', L_TIT = '" + c.Tit + "'");
    Dm->qS_OFFIC->Close();
    Dm->qS_OFFIC->Open();
    const TPrintedBook book = Print(TBookKind::Patent, "2024");
    ASSERT_EQ(2u, book.Pages.size());
    if (c.Title)
      EXPECT_NE(std::string::npos, book.Pages[0].find(c.Title));
    else
      EXPECT_EQ(std::string::npos, book.Pages[0].find("Страница"));
    if (c.Second)
      EXPECT_NE(std::string::npos, book.Pages[1].find(c.Second));
    else
      EXPECT_EQ(std::string::npos, book.Pages[1].find("Страница"));
  }
}

// An entry without a basis still shows its operation and client, and a
// long content wraps within its cell while the row's other cells grow with
// it, so that the grid lines of the row stay whole.
TEST_F(BookFormsTest, WrappedRowsKeepOneHeightAndMissingPartsAreLeftOut) {
  const std::string longBasis(40, 'x');
  Execute(
      "insert into ORVEK (NMR, GOD_NMR, KV, OPER, KLIEN, OPERA, DATA, DOKU, SUMMA, OSNOV, NU, "
      "STS) values (10001, 1002, '1', 'k', 'БЕТА', 'ЗАКУПКА', '2024-02-01', 'Н-77', 1234.56, "
      "null, '', 0)"_a);
  Execute(
      "insert into ORVEK (NMR, GOD_NMR, KV, OPER, KLIEN, OPERA, DATA, DOKU, SUMMA, OSNOV, NU, "
      "STS) values (10002, 1002, '1', 'd', 'АЛЬФА', 'ПРОДАЖА', '2024-02-02', '12', 10.00, "
      "'Договор поставки оборудования для цеха номер один, заключенный на три года с "
      "последующей пролонгацией по согласию сторон', '', 0)"_a);
  // The cells of the wrapped row on the prepared page of section I.
  std::vector<std::pair<AnsiString, Extended>> row;
  const auto findRow = [&] {
    TktxCustomPreviewPages* pages = QZDm->ktxReport->PreviewPages();
    for (Integer i = 0; i < pages->GetCount() && row.empty(); ++i) {
      std::vector<TktxMemoView*> memos;
      for (TktxComponent* obj : pages->GetPage(i)->AllObjects())
        if (auto* memo = dynamic_cast<TktxMemoView*>(obj))
          memos.push_back(memo);
      for (TktxMemoView* memo : memos)
        if (WideToAnsi(memo->Text()).find("пролонгацией"_a) != AnsiString::npos)
          for (TktxMemoView* cell : memos)
            if (cell->AbsTop() == memo->AbsTop())
              row.emplace_back(WideToAnsi(cell->Text()), cell->Height());
    }
  };
  const std::string all = Print(TBookKind::IncomeExpense, "2024", findRow).All();
  EXPECT_NE(std::string::npos, all.find("Оплата товаров / ИП Бетов Б.Б."));
  EXPECT_NE(std::string::npos, all.find("01.02.2024, Н-77"));
  EXPECT_NE(std::string::npos, all.find("1 234,56"));

  ASSERT_EQ(5u, row.size());
  EXPECT_GT(row[0].second, 18 * 2);
  for (const auto& [text, height] : row)
    EXPECT_EQ(row[0].second, height) << text;
  Execute("delete from ORVEK where NMR in (10001, 10002)");
}

// Each book's template opens and saves back with every object and text it
// had, and what it saves reads back to the same file.
TEST_F(BookFormsTest, TemplatesSaveBackWithTheirContents) {
  TktxReport* report = QZDm->ktxReport;
  const std::regex objectOrText("<Tktx[A-Za-z]+ Name=\"[A-Za-z0-9]+\"| Text=\"[^\"]*\"");
  for (const QString& name : QDir(ORVEK_SOURCE_DIR "/reports").entryList({"pr_orvek*.kt3"})) {
    SCOPED_TRACE(name.toStdString());
    ASSERT_TRUE(report->LoadFromFile(folder->File("reports/" + name.toStdString())));
    report->SaveToFile(folder->File("first.kt3"));
    ASSERT_TRUE(report->LoadFromFile(folder->File("first.kt3")));
    report->SaveToFile(folder->File("second.kt3"));
    const std::string first = folder->ReadFile("first.kt3");
    EXPECT_EQ(first, folder->ReadFile("second.kt3"));
    const std::string source = folder->ReadFile("reports/" + name.toStdString());
    Integer count = 0;
    for (auto match = std::sregex_iterator(source.begin(), source.end(), objectOrText);
         match != std::sregex_iterator(); ++match, ++count)
      EXPECT_NE(std::string::npos, first.find(match->str())) << match->str();
    EXPECT_GT(count, 100);
  }
  report->Clear();
}

}  // namespace
