// A whole book of income and expenses: 10,000 entries (Cyrillic clients and
// operations, amounts) in four quarters, prepared with the shipped template
// of the book and exported to PDF and to ODS; beside it the peer a Qt
// developer would write: the same rows and columns as a QTextDocument table
// with its header repeated on every page, printed to PDF with QPdfWriter.
// Each side runs in a process of its own, so that its peak memory is its
// own. Prints the times, their ratio with its target, the peak memory, the
// PDF's size and pages and the time to the first prepared page.
//
// Usage: report_bench [entries]
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "grid/editors/MemTableDataSet.h"
#include "platform/runtime/CodePages.h"
#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxDBSet.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxPreviewPages.h"
#include "report/engine/ktxReport.h"
#include "report/output/ktxExportODF.h"
#include "report/output/ktxExportPDF.h"

namespace {

constexpr int kQuarters = 4;

// Entry i of the book: its date and document, its text, income or expense.
struct TEntry {
  AnsiString Date, Content;
  double Income = 0, Expense = 0;
};

TEntry EntryOf(int i) {
  static const char* const kClients[] = {"ООО \"Ромашка\"", "ИП Иванов И. И.",
                                         "АО \"Северные сети\"", "ООО \"Техснаб-Урал\""};
  static const char* const kOperations[] = {"Оплата по договору поставки",
                                            "Аренда помещения за месяц",
                                            "Выручка от реализации услуг", "Закупка материалов"};
  TEntry entry;
  const int day = 1 + i % 28, month = 1 + (i * 12 / 10000) % 12;
  char date[16];
  std::snprintf(date, sizeof date, "%02d.%02d.2024", day, month);
  entry.Date = AnsiString(date) + " № " + IntToStr(100 + i);
  entry.Content = Utf8ToAnsi(kOperations[i % 4]) + " " + Utf8ToAnsi(kClients[i % 4]) +
                  (i % 5 == 0 ? " с учетом возврата товара ненадлежащего качества"_a : "");
  (i % 3 == 0 ? entry.Expense : entry.Income) = 1000 + (i * 37) % 90000 + 0.5 * (i % 2);
  return entry;
}

std::size_t PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return std::size_t(usage.ru_maxrss);
}

double Ms(const QElapsedTimer& timer) {
  return timer.nsecsElapsed() / 1e6;
}

// ---- the program's side ---------------------------------------------------

std::unique_ptr<TMemTableXo> Table(const std::vector<std::pair<const char*, TFieldType>>& fields) {
  auto table = std::make_unique<TMemTableXo>();
  for (const auto& [name, type] : fields)
    table->FieldDefs()->Add(name, type, type == ftString ? 250 : 0);
  table->Open();
  return table;
}

// A link of the report engine to the table, under the name the templates use.
void Link(TComponent* owner, const AnsiString& name, TDataSet* table) {
  auto* link = new TktxDBDataset(owner);
  link->SetName(name);
  link->SetUserName(name);
  link->CloseDataSource = false;
  for (Integer i = 0; i < table->Fields()->Count(); ++i) {
    const AnsiString field = table->Fields()->Fields(i)->FieldName();
    link->FieldAliases()->Add(field + "=" + field);
  }
  link->SetDataSet(table);
}

int RunOurs(int entries, const QString& folder) {
  TComponent links(nullptr);
  std::vector<std::unique_ptr<TMemTableXo>> tables;
  for (int q = 1; q <= kQuarters; ++q) {
    auto book = Table({{"PP", ftInteger},
                       {"DATA_G", ftString},
                       {"SODER_G", ftString},
                       {"DT", ftCurrency},
                       {"KT", ftCurrency}});
    book->DisableControls();
    for (int i = (q - 1) * entries / kQuarters; i < q * entries / kQuarters; ++i) {
      const TEntry e = EntryOf(i);
      book->AppendRecord({i + 1, e.Date, e.Content, e.Income ? Variant(e.Income) : Variant(),
                          e.Expense ? Variant(e.Expense) : Variant()});
    }
    book->EnableControls();
    book->First();
    Link(&links, "ktxPR_ORVEK_" + IntToStr(q), book.get());
    tables.push_back(std::move(book));
    auto assets = Table({{"NAMEP", ftString},
                         {"DAT_O_G", ftString},
                         {"DAT_B_G", ftString},
                         {"STOIM", ftCurrency},
                         {"SUM_KVA", ftCurrency}});
    Link(&links, "ktxPR_OSNMA_" + IntToStr(q), assets.get());
    tables.push_back(std::move(assets));
  }
  auto office = Table({{"NAMEP", ftString}, {"ADRES", ftString}});
  office->AppendRecord({"ООО \"Ромашка\""_a, "г. Москва, ул. Ленина, д. 1"_a});
  Link(&links, "ktxS_OFFIC", office.get());
  auto year = Table({{"GOD", ftString}, {"DAT_K", ftDateTime}});
  year->AppendRecord({"2024", Variant(EncodeDate(2024, 1, 9))});
  Link(&links, "ktxGOD", year.get());
  auto now = Table({{"CURRENTTIME", ftDateTime}});
  now->AppendRecord({Variant(EncodeDate(2025, 1, 20))});
  Link(&links, "ktxCurrentTime", now.get());

  TktxReport report(nullptr);
  report.EngineOptions()->NewSilentMode = simSilent;
  report.ShowProgress = false;
  report.SetPreviewPages(std::make_unique<TktxPreviewPages>(&report));
  if (!report.LoadFromFile(FromQPath(QStringLiteral(ORVEK_SOURCE_DIR "/reports/pr_orvek24.kt3")))) {
    std::fprintf(stderr, "the template is not there\n");
    return 1;
  }
  // The page-number digits the program gives its templates.
  const std::pair<const char*, Integer> digits[] = {
      {"QZPage001", 1}, {"QZPage010", 10}, {"QZPage100", 100}};
  report.OnUserFunction = [&digits](const AnsiString& name, Variant& params) -> Variant {
    for (const auto& [function, divisor] : digits)
      if (SameText(name, function)) {
        const Integer n = Integer(VarArrayGet(params, {0}));
        return Variant(IntToStr(n % (10 * divisor) / divisor));
      }
    return Variant();
  };
  for (const auto& [function, divisor] : digits)
    report.AddFunction("function "_a + function + "(n: integer):string;", "QZ", "");
  report.Variables.SetVariable("GOD_", Variant("'2024'"));
  for (const char* name : {"YY_", "MM_", "DD_"})
    report.Variables.SetVariable(name, Variant("''"));
  for (int i = 1; i <= 12; ++i) {
    const AnsiString n = (i < 10 ? "0" : "") + IntToStr(i);
    report.Variables.SetVariable("ulINN" + n + "_", Variant("'7'"));
    report.Variables.SetVariable("ipINN" + n + "_", Variant("''"));
    if (i <= 9)
      report.Variables.SetVariable("ulKPP" + n + "_", Variant("'7'"));
  }

  // The first page is in the store (and could be shown) when the engine
  // reports its first progress.
  QElapsedTimer timer;
  double firstPage = -1;
  report.OnProgress = [&](TktxReport* r, TktxProgressType, Integer) {
    if (firstPage < 0 && r->PreviewPages()->GetCount() > 0)
      firstPage = Ms(timer);
  };
  timer.start();
  if (!report.PrepareReport()) {
    std::fprintf(stderr, "the book was not prepared: %s\n",
                 AnsiToUtf8(report.Errors->Text()).c_str());
    return 1;
  }
  const double prepare = Ms(timer);
  const Integer pages = report.PreviewPages()->GetCount();

  TktxPDFExport pdf(nullptr);
  pdf.ShowDialog = false;
  pdf.ShowProgress = false;
  pdf.OpenAfterExport = false;
  pdf.FileName = FromQPath(folder + "/book.pdf");
  timer.restart();
  report.PreviewPages()->Export(&pdf);
  const double pdfExport = Ms(timer);

  TktxODSExport ods(nullptr);
  ods.ShowDialog = false;
  ods.ShowProgress = false;
  ods.OpenAfterExport = false;
  ods.FileName = FromQPath(folder + "/book.ods");
  timer.restart();
  report.PreviewPages()->Export(&ods);
  const double odsExport = Ms(timer);

  std::printf("ours %.1f %.1f %.1f %.1f %lld %d %zu\n", prepare, pdfExport, odsExport, firstPage,
              static_cast<long long>(QFileInfo(folder + "/book.pdf").size()), int(pages),
              PeakKilobytes());
  return 0;
}

// ---- the peer ---------------------------------------------------------------

int RunPeer(int entries, const QString& folder) {
  QElapsedTimer timer;
  timer.start();
  QTextDocument document;
  QFont font("Liberation Sans");
  font.setPointSizeF(8);
  document.setDefaultFont(font);
  QTextCursor cursor(&document);
  const QStringList headers = {"№ п/п", "Дата и номер документа", "Содержание операции", "Доходы",
                               "Расходы"};
  for (int q = 0; q < kQuarters; ++q) {
    cursor.insertText(QString("I. Доходы и расходы. Квартал %1\n").arg(q + 1));
    const int first = q * entries / kQuarters, last = (q + 1) * entries / kQuarters;
    QTextTableFormat format;
    format.setHeaderRowCount(1);
    format.setCellPadding(2);
    format.setBorderCollapse(true);
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    format.setColumnWidthConstraints({QTextLength(QTextLength::PercentageLength, 6),
                                      QTextLength(QTextLength::PercentageLength, 18),
                                      QTextLength(QTextLength::PercentageLength, 52),
                                      QTextLength(QTextLength::PercentageLength, 12),
                                      QTextLength(QTextLength::PercentageLength, 12)});
    QTextTable* table = cursor.insertTable(last - first + 2, 5, format);
    for (int c = 0; c < 5; ++c)
      table->cellAt(0, c).firstCursorPosition().insertText(headers[c]);
    double income = 0, expense = 0;
    for (int i = first; i < last; ++i) {
      const TEntry e = EntryOf(i);
      const int row = i - first + 1;
      table->cellAt(row, 0).firstCursorPosition().insertText(QString::number(i + 1));
      table->cellAt(row, 1).firstCursorPosition().insertText(ToQString(e.Date));
      table->cellAt(row, 2).firstCursorPosition().insertText(ToQString(e.Content));
      if (e.Income)
        table->cellAt(row, 3).firstCursorPosition().insertText(
            QLocale(QLocale::Russian).toString(e.Income, 'f', 2));
      if (e.Expense)
        table->cellAt(row, 4).firstCursorPosition().insertText(
            QLocale(QLocale::Russian).toString(e.Expense, 'f', 2));
      income += e.Income;
      expense += e.Expense;
    }
    const int total = last - first + 1;
    table->cellAt(total, 2).firstCursorPosition().insertText("Итого за квартал");
    table->cellAt(total, 3).firstCursorPosition().insertText(
        QLocale(QLocale::Russian).toString(income, 'f', 2));
    table->cellAt(total, 4).firstCursorPosition().insertText(
        QLocale(QLocale::Russian).toString(expense, 'f', 2));
    cursor.movePosition(QTextCursor::End);
  }
  const double build = Ms(timer);
  timer.restart();
  QPdfWriter writer(folder + "/peer.pdf");
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setPageOrientation(QPageLayout::Landscape);
  writer.setResolution(300);
  document.print(&writer);
  const double print = Ms(timer);
  std::printf("peer %.1f %.1f %lld %zu\n", build, print,
              static_cast<long long>(QFileInfo(folder + "/peer.pdf").size()), PeakKilobytes());
  return 0;
}

// ---- the launcher -------------------------------------------------------------

QString RunChild(const QString& side, int entries, const QString& folder, double& wallMs) {
  QProcess child;
  QElapsedTimer timer;
  timer.start();
  child.start(QCoreApplication::applicationFilePath(), {side, QString::number(entries), folder});
  child.waitForFinished(-1);
  wallMs = Ms(timer);
  if (child.exitCode() != 0)
    std::fprintf(stderr, "%s", child.readAllStandardError().constData());
  return QString::fromUtf8(child.readAllStandardOutput()).trimmed();
}

int PdfPages(const QString& file) {
  QProcess info;
  info.start("pdfinfo", {file});
  info.waitForFinished(-1);
  for (const QString& line : QString::fromUtf8(info.readAllStandardOutput()).split('\n'))
    if (line.startsWith("Pages:"))
      return line.mid(6).trimmed().toInt();
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  FormatSettings.DecimalSeparator = ',';
  FormatSettings.ThousandSeparator = ' ';
  const QStringList args = app.arguments();
  if (args.size() == 4 && (args[1] == "ours" || args[1] == "peer"))
    return args[1] == "ours" ? RunOurs(args[2].toInt(), args[3])
                             : RunPeer(args[2].toInt(), args[3]);

  const int entries = args.size() > 1 ? std::max(4, args[1].toInt()) : 10000;
  QTemporaryDir folder;
  double oursWall = 0, peerWall = 0;
  const QStringList ours = RunChild("ours", entries, folder.path(), oursWall).split(' ');
  const QStringList peer = RunChild("peer", entries, folder.path(), peerWall).split(' ');
  if (ours.size() != 8 || peer.size() != 5) {
    std::fprintf(stderr, "a side failed\n");
    return 1;
  }
  const double prepare = ours[1].toDouble(), pdf = ours[2].toDouble(), ods = ours[3].toDouble();
  const double firstPage = ours[4].toDouble();
  const double peerBuild = peer[1].toDouble(), peerPrint = peer[2].toDouble();
  const double oursMb = ours[7].toDouble() / 1024, peerMb = peer[4].toDouble() / 1024;
  std::printf("book of %d entries, template pr_orvek24\n", entries);
  std::printf("prepare %.0f ms, PDF export %.0f ms, sum %.0f ms; ODS export %.0f ms\n", prepare,
              pdf, prepare + pdf, ods);
  std::printf("peer (QTextDocument + QPdfWriter): build %.0f ms, print %.0f ms, sum %.0f ms\n",
              peerBuild, peerPrint, peerBuild + peerPrint);
  std::printf("prepare + PDF against the peer: ratio %.2f (target <= 1.0)\n",
              (prepare + pdf) / (peerBuild + peerPrint));
  std::printf("peak memory: %.0f MB, peer %.0f MB, ratio %.2f (target <= 1.5)\n", oursMb, peerMb,
              oursMb / peerMb);
  std::printf("PDF: %lld bytes, %d pages (store %s pages); peer PDF %lld bytes, %d pages\n",
              ours[5].toLongLong(), PdfPages(folder.path() + "/book.pdf"), qPrintable(ours[6]),
              peer[3].toLongLong(), PdfPages(folder.path() + "/peer.pdf"));
  std::printf("first page prepared after %.0f ms (of %.0f ms)\n", firstPage, prepare);
  std::printf(
      "launcher to PDF on disk (process start, data, prepare, PDF, ODS): %.0f ms "
      "(target < 2000 for prepare + PDF)\n",
      oursWall);
  return 0;
}
