// The printed books as the official forms, on the fixture ledger: each
// family of templates launched from its menu handler, prepared over the
// real datasets, exported to PDF by the preview's button and read back with
// pdftotext: headings and column numbers, the quarterly and running totals
// equal to the entries' sums, the year's lines equal to the year totals,
// the page numbers by the organisation's settings; the title page's values
// grow with their text; a table's heading never ends a sheet; the cells of
// a wrapped row keep one height; a book saved under its 2024 name prints
// from 2024 on; every template saves back unchanged and is what
// scripts/book-templates.py writes.
#include <fstream>
#include <map>

#include "tests/app/UserInput.h"
#include "tests/ledger/ReportFixture.h"

namespace {

class BookFormsTest : public ReportTest {
 protected:
  // The sums of a period of the book (T_ "R", "D" or "E"): income and the
  // expenses (asset rows included).
  static std::pair<double, double> Sums(const char* type, const char* period) {
    const AnsiString from = "from PR_ORVEK('"_a + type + "', 1002, '" + period + "')";
    return {Number(Value("select coalesce(sum(iif(OPER = 'd', SUMMA, 0)), 0) " + from)),
            Number(Value("select coalesce(sum(iif(OPER = 'd', 0, SUMMA)), 0) " + from))};
  }

  // An entry of the fixture year; keys from 10001.
  static void Entry(Integer key, const char* quarter, const char* oper, const char* date,
                    const char* amount) {
    Execute(
        "insert into ORVEK (NMR, GOD_NMR, KV, OPER, DATA, DOKU, SUMMA, KLIEN, OPERA, OSNOV, "
        "NU, STS) values ("_a +
        IntToStr(key) + ", 1002, '" + quarter + "', '" + oper + "', '" + date + "', '" +
        IntToStr(key) + "', " + amount + ", 'БЕТА', 'ЗАКУПКА', 'Счёт', '', 0)"_a);
  }

  // The name the loaded book gives its printed job.
  static std::function<void(TPreview_fm*)> JobTitle(AnsiString& title) {
    return [&title](TPreview_fm*) { title = QZDm->ktxReport->ReportOptions()->Name; };
  }

  // Whether some line of the text is exactly the given one.
  static bool HasLine(const std::string& text, const std::string& line) {
    const std::vector<std::string> lines = Lines(text);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
};

// Sections IV and V belong to the book of every object: the income and
// expenses book prints them empty, from the layouts that have them.
TEST_F(BookFormsTest, IncomeExpenseBooksCarryEverySectionWithItsTotals) {
  for (const char* year : {"2024", "2017", "2013", "2012"}) {
    if (HasFailure())
      break;  // the rounds after a failure meet only cancelled forms
    SCOPED_TRACE(year);
    AnsiString jobTitle;
    const TPrintedBook book = Print(TBookKind::IncomeExpense, year, JobTitle(jobTitle));
    ASSERT_GE(book.Pages.size(), 4u);
    EXPECT_EQ("Книга учета доходов и расходов (УСН, доходы минус расходы)"_a, jobTitle);
    const std::string& title = book.Pages[0];
    for (const char* part :
         {"КНИГА", "учета доходов и расходов организаций и индивидуальных", "на 2024 год", "Коды",
          "Форма по ОКУД", "Дата (год, месяц, число) 2024.01.10", "по ОКПО", "12345678", "по ОКЕИ",
          "383", "ООО \"Ромашка\"", "Доходы, уменьшенные на величину расходов",
          "Единица измерения: руб.", "г. Москва, ул. Лесная, д. 5", "40702810900000000001",
          "Страница 001", "7 7 0 1 2 3 4 5 6 7 / 7 7 0 1 0 1 0 0 1"})
      EXPECT_FALSE(LineWith(title, part).empty()) << part;
    EXPECT_NE(std::string::npos, title.find(year >= std::string("2013") ? "135н" : "154н"));
    // The 2009 form was certified by the tax office on its title page.
    EXPECT_EQ(year < std::string("2013"),
              title.find("Должностное лицо налогового органа") != std::string::npos);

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
      if (running[q]) {
        EXPECT_NE(std::string::npos,
                  LineWith(all, running[q]).find(Amount(income) + " " + Amount(expenses)))
            << running[q];
      }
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

    // Sections IV (from 2013) and V (from 2017), their quarters' totals empty.
    const size_t fourth = all.find("IV. Расходы, предусмотренные пунктом 3.1");
    const size_t fifth = all.find("V. Сумма торгового сбора");
    EXPECT_EQ(year >= std::string("2013"), fourth != std::string::npos);
    EXPECT_EQ(year >= std::string("2017"), fifth != std::string::npos);
    if (fourth != std::string::npos) {
      EXPECT_TRUE(HasLine(all.substr(fourth), "Итого за I квартал"));
      EXPECT_TRUE(HasLine(all.substr(fourth), "Итого за год"));
    }
    // Nothing beyond the form on its pages.
    EXPECT_EQ(std::string::npos, all.find("Напечатано"));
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
  // The loss's amount is centred in its row, below the label's first line:
  // it is found by the line's code.
  std::string loss;
  for (const std::string& line : Lines(all.substr(all.find("- убытков"))))
    if (loss.empty() && line.rfind("041 ", 0) == 0)
      loss = line;
  EXPECT_NE(std::string::npos, loss.find("0,00")) << "printed: " << loss;
}

// Section IV's headings of the layout: the benefits' column and the
// period's column changed with the forms (2024 keeps the 2017 ones). The
// object "Доходы" lists the income alone, numbered among itself, and keeps
// the expenses' column and the reference's lines 020 to 041 empty.
TEST_F(BookFormsTest, IncomeBooksKeepTheirLayoutsSections) {
  struct TCase {
    const char* Year;
    bool Insurance;
    bool Fee;
    const char* Benefits;
  };
  const char* const paid = "Сумма выплаченных пособий по временной нетрудоспособности (руб.)";
  const char* const period =
      "Период, за который произведена уплата страховых взносов, выплата пособия по временной "
      "нетрудоспособности, предусмотренные в графах 4 - 9";
  for (const TCase& c : {TCase{"2012", false, false, nullptr},
                         TCase{"2016", true, false,
                               "Расходы по выплате пособия по временной нетрудоспособности (руб.)"},
                         TCase{"2017", true, true, paid}, TCase{"2024", true, true, paid}}) {
    SCOPED_TRACE(c.Year);
    AnsiString prepared, jobTitle;
    const TPrintedBook book = Print(TBookKind::Income, c.Year, [&](TPreview_fm* form) {
      prepared = PreparedText();
      JobTitle(jobTitle)(form);
    });
    const std::string all = book.All();
    EXPECT_EQ("Книга учета доходов и расходов (УСН, доходы)"_a, jobTitle);
    if (c.Insurance) {
      EXPECT_NE(AnsiString::npos, prepared.find(Utf8ToAnsi(c.Benefits)));
      EXPECT_NE(AnsiString::npos, prepared.find(Utf8ToAnsi(period)));
    }
    EXPECT_EQ(!c.Insurance, all.find("Должностное лицо налогового органа") != std::string::npos);
    EXPECT_NE(std::string::npos, book.Pages[0].find("Объект налогообложения"));
    EXPECT_NE(std::string::npos, LineWith(book.Pages[0], "Объект налогообложения").find("Доходы"));
    EXPECT_EQ(std::string::npos, all.find("II. Расчет расходов"));
    EXPECT_EQ(std::string::npos, all.find("III. Расчет суммы убытка"));

    // Section I: the five income entries numbered 1 to 5, no expense, and
    // the expenses' column (5) under its heading but empty.
    EXPECT_TRUE(std::regex_search(all, std::regex("\n *1 +2 +3 +4 +5 *\n")));
    EXPECT_NE(std::string::npos, all.find("Расходы, учитываемые"));
    EXPECT_EQ(0u, LineWith(all, "05.11.2024, 8").find("5 05.11.2024, 8"));
    for (const char* expense : {"Оплата товаров", "Аренда за декабрь", "Расходы на ОС и НМА"})
      EXPECT_EQ(std::string::npos, all.find(expense)) << expense;
    double income = 0;
    const char* labels[] = {"Итого за I квартал", "Итого за II квартал", "Итого за III квартал",
                            "Итого за IV квартал"};
    for (int q = 0; q < 4; ++q) {
      const double in = Sums("D", std::to_string(q + 1).c_str()).first;
      income += in;
      EXPECT_EQ(std::string(labels[q]) + " " + Amount(in), LineWith(all, labels[q]));
    }
    EXPECT_EQ("Итого за год " + Amount(income), LineWith(all, "Итого за год"));
    // The reference: line 010, the others empty.
    EXPECT_EQ("Доходы 010 " + Amount(income), LineWith(all, "Доходы 010"));
    EXPECT_EQ("Расходы 020", LineWith(all, "Расходы 020"));
    for (const char* line : {"030", "040", "041"})
      EXPECT_TRUE(LineEndsWith(all, line)) << line;

    EXPECT_EQ(c.Insurance,
              all.find("IV. Расходы, предусмотренные пунктом 3.1") != std::string::npos);
    EXPECT_EQ(c.Fee, all.find("V. Сумма торгового сбора") != std::string::npos);
    if (c.Insurance) {
      // The first quarter's contributions, their document, and the year's.
      EXPECT_NE(std::string::npos, all.find("25.03.2024, 101"));
      EXPECT_NE(std::string::npos,
                LineWith(all, "Итого за I квартал 8 000,00 1 000,00").find("11 100,00"));
    }
    if (c.Fee) {
      EXPECT_FALSE(LineWith(all, "Итого за полугодие 6 000,00").empty());
    }
  }
}

// A patent for March to August: the book carries its number and holds the
// income of its term alone.
TEST_F(BookFormsTest, PatentBookListsTheIncomeOfThePatentsTerm) {
  Execute(
      "update S_GOD set DAT_F = '2024-03-01', DAT_T = '2024-08-31', DOK_P = '7701240000123' "
      "where NMR = 1002");
  for (const char* year : {"2012", "2024"}) {
    if (HasFailure())
      break;  // the rounds after a failure meet only cancelled forms
    SCOPED_TRACE(year);
    AnsiString jobTitle;
    const TPrintedBook book = Print(TBookKind::Patent, year, JobTitle(jobTitle));
    const std::string all = book.All();
    const bool simplified = year == std::string("2012");
    EXPECT_EQ(simplified ? "Книга учета доходов (УСН на основе патента)"_a
                         : "Книга учета доходов (патентная система налогообложения)"_a,
              jobTitle);
    EXPECT_NE(std::string::npos, all.find("учета доходов индивидуальных предпринимателей"));
    EXPECT_NE(
        std::string::npos,
        book.Pages[0].find("№ 7701240000123 на срок с 01 марта 2024 г. по 31 августа 2024 г."));
    EXPECT_NE(std::string::npos, all.find(simplified ? "на основе патента" : "патентную систему"));
    // The 2009 patent was one of the simplified tax, and its book was
    // certified by the tax office.
    EXPECT_NE(std::string::npos,
              all.find(simplified ? "Патент на право применения упрощенной системы"
                                  : "Патент на право применения патентной системы"));
    EXPECT_EQ(simplified, all.find("Должностное лицо налогового органа") != std::string::npos);
    for (const char* inTerm : {"20.03.2024, 3", "02.04.2024, 4", "10.07.2024, 6"})
      EXPECT_NE(std::string::npos, all.find(inTerm)) << inTerm;
    for (const char* outside : {"15.01.2024", "05.11.2024"})
      EXPECT_EQ(std::string::npos, all.find(outside)) << outside;
    EXPECT_EQ("Итого за налоговый период " + Amount(2500.25 + 20000 + 30000),
              LineWith(all, "Итого за налоговый период"));
  }
  Execute("update S_GOD set DAT_F = null, DAT_T = null, DOK_P = null where NMR = 1002");
}

// The agricultural tax keeps its periods by half-year: the entries of the
// first two quarters and the assets kept under half-year "1" make the first
// half-year, the others the second. Each half-year's totals, section II's
// assets and the year's lines agree with the entries; section III's lines
// 120 and 140 copy the reference's 030 and 031, in a year of a base and in
// one of a loss, whatever minimum-tax difference the year holds (the
// agricultural tax has none).
TEST_F(BookFormsTest, AgriculturalBookTotalsHalfYears) {
  Execute("update OSNMA set KV = '2' where NMR = 3003");
  Execute("update S_GOD set SRAZN = 1000.50 where NMR = 1002");
  struct THalfYear {
    const char* Label;
    const char* Quarters;
    const char* Assets;
  };
  const THalfYear halfYears[] = {{"Итого за I полугодие", "'1', '2'", "1"},
                                 {"Итого за II полугодие", "'3', '4'", "2"}};
  const auto sum = [](const char* column, const AnsiString& from) {
    return Number(Value("select coalesce(sum("_a + column + "), 0) from " + from));
  };
  for (const bool loss : {false, true}) {
    if (HasFailure())
      break;  // the rounds after a failure meet only cancelled forms
    SCOPED_TRACE(loss ? "loss" : "base");
    if (loss)
      Entry(10004, "4", "k", "2024-12-30", "100000.00");
    AnsiString jobTitle;
    const std::string all = Print(TBookKind::Agricultural, "2024", JobTitle(jobTitle)).All();
    EXPECT_EQ("Книга учета доходов и расходов (ЕСХН)"_a, jobTitle);
    EXPECT_NE(std::string::npos, all.find("сельскохозяйственных товаропроизводителей"));
    double income = 0, expenses = 0;
    for (const THalfYear& half : halfYears) {
      SCOPED_TRACE(half.Label);
      const AnsiString entries = "ORVEK where GOD_NMR = 1002 and NU <> '*' and KV in ("_a +
                                 half.Quarters + ") and OPER = ";
      const double in = sum("SUMMA", entries + "'d'");
      const double assets = sum(
          "SUM_KVA", "OSNMA where GOD_NMR = 1002 and NU <> '*' and KV = '"_a + half.Assets + "'");
      const double out = sum("SUMMA", entries + "'k'") + assets;
      EXPECT_GT(in, 0);
      EXPECT_GT(assets, 0);
      // Section I's totals, then section II's.
      EXPECT_TRUE(LineEndsWith(all, half.Label + (" " + Amount(in)) + " " + Amount(out)));
      EXPECT_TRUE(LineEndsWith(all, half.Label + (" " + Amount(assets))));
      income += in;
      expenses += out;
    }
    EXPECT_TRUE(LineEndsWith(all, "Итого за год " + Amount(income) + " " + Amount(expenses)));
    // The asset rows close their half-years.
    EXPECT_NE(std::string::npos, LineWith(all, "30.06.2024").find("Расходы на ОС и НМА"));
    EXPECT_NE(std::string::npos, LineWith(all, "31.12.2024").find("Расходы на ОС и НМА"));
    EXPECT_EQ(std::string::npos, all.find("Итого за I квартал"));
    EXPECT_NE(std::string::npos, all.find("полугодий"));

    // The reference to section I and section III's base or loss (a dash
    // for none).
    const double base = std::max(income - expenses, 0.0), lost = std::max(expenses - income, 0.0);
    const auto shown = [](double amount) { return amount > 0 ? Amount(amount) : "-"; };
    EXPECT_TRUE(LineEndsWith(all, "Доходы 010 " + Amount(income)));
    EXPECT_TRUE(LineEndsWith(all, "Расходы 020 " + Amount(expenses)));
    EXPECT_TRUE(LineEndsWith(all, "030 " + Amount(base)));
    EXPECT_TRUE(LineEndsWith(all, "031 " + Amount(lost)));
    EXPECT_NE(std::string::npos, all.find("единому сельскохозяйственному налогу"));
    EXPECT_TRUE(LineEndsWith(all, "120 " + shown(base)));
    EXPECT_TRUE(LineEndsWith(all, "140 " + shown(lost)));
    EXPECT_GT(loss ? lost : base, 0);
    Execute("delete from ORVEK where NMR = 10004");
  }
  Execute("update S_GOD set SRAZN = 0 where NMR = 1002");
  Execute("update OSNMA set KV = '3' where NMR = 3003");
}

// A year whose assets are kept by quarter, as the simplified book keeps
// them, cannot make the agricultural book: one under quarter 3 would count
// in the year's base but in no half-year. The user is told, and no book is
// shown.
TEST_F(BookFormsTest, AgriculturalBookRefusesAssetsKeptByQuarter) {
  ModalWatcher<TPreview_fm> preview([](TPreview_fm*) { UserKey(Qt::Key_Escape); }, Prepared);
  DialogSayer sayer;
  ShowBookReport(TBookKind::Agricultural, "2024", "1002");
  EXPECT_EQ(0, preview.Count());
  ASSERT_EQ(1u, sayer.Lines.size());
  EXPECT_EQ("В книге ЕСХН период основного средства - 1 или 2 полугодие."_a, sayer.Lines[0]);
  EXPECT_FALSE(Dm->AgriculturalYearTotals);
}

// Section III as the year's totals compute it, printed as the book's other
// amounts: the stored losses of earlier years, this year's base or loss and
// the losses carried over. The fixture year's base is 21 999,75 and its
// stored losses 10 000 (2023) and 50 000 (2022); a large expense turns the
// base into a loss of 100 500,50, carried first.
TEST_F(BookFormsTest, LossSectionPrintsTheYearTotals) {
  struct TCase {
    const char* Expense;
    const char* FirstCarried;  // the year of line 160, printed above its amount
    std::vector<std::string> Rows;
  };
  const TCase cases[] = {
      {nullptr,
       "за 2023 год",
       {"010 60 000,00", "020 10 000,00", "030 50 000,00", "040 -", "110 -", "120 21 999,75",
        "130 21 999,75", "140 -", "150 38 000,25", "160 10 000,00", "за 2022 год 170 28 000,25",
        "за 20__ год 180 -", "за 20__ год 250 -"}},
      {"122500.25",
       "за 2024 год",
       {"010 60 000,00", "120 -", "130 -", "140 100 500,50", "150 160 500,50", "160 100 500,50",
        "за 2023 год 170 10 000,00", "за 2022 год 180 50 000,00", "за 20__ год 190 -"}},
  };
  for (const TCase& c : cases) {
    if (HasFailure())
      break;  // the rounds after a failure meet only cancelled forms
    SCOPED_TRACE(c.Expense ? c.Expense : "base");
    if (c.Expense)
      Execute(
          "insert into ORVEK (NMR, GOD_NMR, KV, OPER, KLIEN, OPERA, DATA, DOKU, SUMMA, OSNOV, NU, "
          "STS) values (10003, 1002, '4', 'k', 'БЕТА', 'ЗАКУПКА', '2024-12-30', '99', "_a +
          c.Expense + ", 'Счёт', '', 0)");
    const std::string all = Print(TBookKind::IncomeExpense, "2024").All();
    Execute("delete from ORVEK where NMR = 10003");
    EXPECT_NE(std::string::npos, all.find("III. Расчет суммы убытка"));
    for (const std::string& row : c.Rows)
      EXPECT_TRUE(LineEndsWith(all, row)) << row;
    const size_t lines150 = all.find("150 ");
    ASSERT_NE(std::string::npos, lines150);
    EXPECT_NE(std::string::npos, all.find(c.FirstCarried, lines150));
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

// The title page's values grow with their text and push the lines under
// them down: a long name and address and two bank accounts in 226
// characters print whole, one under the other, in every family. The
// agricultural book prints an organisation's INN/KPP and a sole trader's
// INN on their own lines.
TEST_F(BookFormsTest, TitlePageValuesGrowWithTheirText) {
  const std::string accounts =
      "40702810900000000001 в ПАО \"Сбербанк России\", г. Москва, БИК 044525225, к/с "
      "30101810400000000225; 40702810500000000002 в АО \"Альфа-Банк\", г. Москва, БИК 044525593, "
      "к/с 30101810200000000593, оба открыты 15.03.2019 г., в рублях.";
  ASSERT_EQ(226u, Utf8ToAnsi(accounts).size());
  const auto useLongTexts = [&] {
    Execute(
        "update S_OFFIC set NAMEP = 'Общество с ограниченной ответственностью "
        "\"Сельскохозяйственное предприятие Ромашка\"', ADRES = '142100, Московская область, "
        "городской округ Подольск, ул. Большая Серпуховская, д. 125', R_SCH = '"_a +
        Utf8ToAnsi(accounts) + "'");
    Dm->qS_OFFIC->Close();
    Dm->qS_OFFIC->Open();
  };
  Execute("update OSNMA set KV = '2' where NMR = 3003");
  struct TCase {
    TBookKind Kind;
    const char* Year;
    const char* Lico;
    std::vector<std::string> Codes;  // each printed once
    const char* After;               // what follows the accounts
  };
  const char* const organisation = "7 7 0 1 2 3 4 5 6 7 / 7 7 0 1 0 1 0 0 1";
  const char* const soleTrader = "5 0 0 1 0 0 7 3 2 2 5 9";
  const TCase cases[] = {
      {TBookKind::IncomeExpense, "2024", "ul", {organisation}, nullptr},
      {TBookKind::Income, "2012", "ul", {organisation}, "Количество листов"},
      {TBookKind::Patent, "2024", "ip", {soleTrader}, nullptr},
      {TBookKind::Agricultural, "2024", "ul", {organisation, "7 7 0 1 2 3 4 5 6 7"}, nullptr},
      {TBookKind::Agricultural, "2024", "ip", {soleTrader, "5 0 0 1 0 0 7 3 2 2"}, nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.Kind)) + " " + c.Year + " " + c.Lico);
    if (c.Lico == std::string("ul"))
      Office("ul", "7701234567", "770101001");
    else
      Office("ip", "500100732259", "");
    useLongTexts();
    const std::string title = Print(c.Kind, c.Year).Pages[0];
    // The line of each part: every one below the one before.
    const std::vector<std::string> lines = Lines(title);
    const auto lineOf = [&](const std::string& part) {
      for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find(part) != std::string::npos)
          return int(i);
      ADD_FAILURE() << part << " is not on the title page";
      return -1;
    };
    // Each part and whether it starts a new value, below the last one.
    std::vector<std::pair<std::string, bool>> order = {{"Общество с ограниченной", true},
                                                       {"Ромашка\"", false},
                                                       {"142100,", true},
                                                       {"д. 125", false},
                                                       {"40702810900000000001", true},
                                                       {"40702810500000000002", false},
                                                       {"в рублях.", false},
                                                       {"(номера расчетных счетов", true}};
    if (c.After)
      order.emplace_back(c.After, true);
    for (size_t i = 1; i < order.size(); ++i) {
      const int above = lineOf(order[i - 1].first), line = lineOf(order[i].first);
      if (order[i].second)
        EXPECT_LT(above, line) << order[i - 1].first << " / " << order[i].first;
      else
        EXPECT_LE(above, line) << order[i - 1].first << " / " << order[i].first;
    }
    EXPECT_FALSE(LineWith(title, "Дата (год, месяц, число) 2024.01.10").empty());
    for (const std::string& code : c.Codes) {
      const size_t at = title.find(code);
      EXPECT_NE(std::string::npos, at) << code;
      EXPECT_EQ(std::string::npos, title.find(code, at + 1)) << code << " twice";
    }
    if (HasFailure())
      break;  // the book's preview is cancelled from now on
  }
  Execute("update OSNMA set KV = '3' where NMR = 3003");
}

// A table's heading never ends a sheet: it goes to the next one with its
// first row or, for an empty quarter, with its totals. The first quarter
// grows row by row, so that at one of the counts the heading of the second
// quarter (emptied here) meets the foot of the sheet.
TEST_F(BookFormsTest, HeadingStaysWithItsFirstRowOrTotals) {
  Execute("update ORVEK set KV = '3' where NMR = 2004");
  Integer key = 10100;
  for (; key < 10135; ++key)
    Entry(key, "1", "d", "2024-02-01", "1.00");
  const std::regex columnNumbers("1 2 3( \\d+)*");
  for (; key < 10146; ++key) {
    SCOPED_TRACE(key);
    Entry(key, "1", "d", "2024-02-01", "1.00");
    const TPrintedBook book = Print(TBookKind::Income, "2017");
    for (size_t page = 1; page + 1 < book.Pages.size(); ++page) {
      std::vector<std::string> lines = Lines(book.Pages[page]);
      lines.erase(std::remove(lines.begin(), lines.end(), ""), lines.end());
      ASSERT_GE(lines.size(), 2u);
      // The last line above the page number.
      EXPECT_FALSE(std::regex_match(lines[lines.size() - 2], columnNumbers)) << "page " << page + 1;
    }
    if (HasFailure())
      break;  // the book's preview is cancelled from now on
  }
  Execute("delete from ORVEK where NMR >= 10100 and NMR < 10146");
  Execute("update ORVEK set KV = '2' where NMR = 2004");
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
  const auto findRow = [&](TPreview_fm*) {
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

// A book a user edits and saves under its 2024 name is the one printed for
// 2024 and later years, while the years before keep their own template.
TEST_F(BookFormsTest, TemplateSavedUnderA2024NameIsPrintedFrom2024) {
  TktxReport* report = QZDm->ktxReport;
  const std::pair<TBookKind, const char*> books[] = {{TBookKind::Income, "pr_orvek_d24"},
                                                     {TBookKind::IncomeExpense, "pr_orvek24"},
                                                     {TBookKind::Patent, "pr_orvek_p24"},
                                                     {TBookKind::Agricultural, "pr_orvek_e24"}};
  // The agricultural book keeps its assets by half-year.
  Execute("update OSNMA set KV = '2' where NMR = 3003");
  for (const auto& [kind, name] : books) {
    SCOPED_TRACE(name);
    const std::string file = folder->File("reports/" + std::string(name) + ".kt3");
    const std::string shipped = folder->ReadFile("reports/" + std::string(name) + ".kt3");
    ASSERT_TRUE(report->LoadFromFile(file));
    Integer edited = 0;
    // The title page follows the page of the datasets.
    for (TktxComponent* obj : report->Pages(1)->AllObjects())
      if (auto* memo = dynamic_cast<TktxMemoView*>(obj);
          memo && Trim(memo->AnsiText()) == "КНИГА"_a) {
        memo->SetAnsiText("КНИГА ПРЕДПРИНИМАТЕЛЯ"_a);
        ++edited;
      }
    ASSERT_EQ(1, edited);
    report->SaveToFile(file);
    std::map<std::string, AnsiString> prepared;
    for (const char* year : {"2023", "2024", "2031"}) {
      ModalWatcher<TPreview_fm> watcher(
          [&](TPreview_fm*) {
            prepared[year] = PreparedText();
            UserKey(Qt::Key_Escape);
          },
          Prepared);
      ShowBookReport(kind, year, "1002");
      EXPECT_EQ(1, watcher.Count()) << year;
    }
    std::ofstream(file, std::ios::binary) << shipped;
    EXPECT_EQ(AnsiString::npos, prepared["2023"].find("ПРЕДПРИНИМАТЕЛЯ"_a));
    EXPECT_NE(AnsiString::npos, prepared["2023"].find("КНИГА"_a));
    for (const char* year : {"2024", "2031"})
      EXPECT_NE(AnsiString::npos, prepared[year].find("КНИГА ПРЕДПРИНИМАТЕЛЯ"_a)) << year;
  }
  Execute("update OSNMA set KV = '3' where NMR = 3003");
  report->Clear();
}

// Each book's template is what the script that writes the templates writes,
// opens and saves back with every object and text it had, and what it
// saves reads back to the same file.
TEST_F(BookFormsTest, TemplatesSaveBackWithTheirContents) {
  const TCommandOutput check =
      RunCommand("python3 '" ORVEK_SOURCE_DIR "/scripts/book-templates.py' --check");
  EXPECT_EQ(0, check.Status) << check.Text;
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

// A book whose opening date was never entered leaves the date code of its
// title page empty in every family of forms.
TEST_F(BookFormsTest, ABookWithoutItsOpeningDateLeavesTheDateCodeEmpty) {
  Execute("update S_GOD set DAT_K = null where NMR = 1002");
  // The agricultural book counts its assets by half-year.
  Execute("update OSNMA set KV = '2' where NMR = 3003");
  for (const TBookKind kind :
       {TBookKind::Income, TBookKind::IncomeExpense, TBookKind::Patent, TBookKind::Agricultural}) {
    if (HasFailure())
      break;  // the rounds after a failure meet only cancelled forms
    SCOPED_TRACE(int(kind));
    AnsiString prepared;
    const TPrintedBook book = Print(kind, "2024", [&](TPreview_fm*) { prepared = PreparedText(); });
    ASSERT_FALSE(book.Pages.empty());
    EXPECT_EQ(prepared.find("1899"), AnsiString::npos);
    EXPECT_EQ(LineWith(book.Pages[0], "Дата (год, месяц, число)"), "Дата (год, месяц, число)");
  }
  Execute("update S_GOD set DAT_K = '2024-01-10' where NMR = 1002");
  Execute("update OSNMA set KV = '3' where NMR = 3003");
}
