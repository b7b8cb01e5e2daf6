// The whole book of income and expenses as the user prints it: a fresh
// ledger database (scripts/create-db.sh) filled with the year's entries
// (Cyrillic clients and operations, amounts), the program's main window
// connected to it, and the menu's "Книга  [доходы и расходы]" clicked: the
// launcher opens the book's datasets, the preview form prepares the shipped
// template, and the form's PDF and ODS buttons write their files into the
// program folder's temp folder. Beside it the peer a Qt developer would
// write: the same rows read from the same database through the bare client
// calls into a QTextDocument table of the same columns with its header on
// every page, printed with QPdfWriter. Each side runs in a process of its
// own, so that its peak memory is its own (both hold the embedded engine).
// Prints the times (processor time of each process, the embedded engine's
// threads included) against the peer with their targets, the peak memory,
// the PDF's size and pages and the time to the first page shown.
//
// Usage: report_bench [entries]
#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "app/MainForm.h"
#include "app/QZDm.h"
#include "app/QZLog.h"
#include "bench/BenchSupport.h"
#include "ledger/LedgerWindows.h"
#include "ledger/Preview_fm.h"
#include "platform/ui/Menus.h"
#include "platform/ui/WidgetBridge.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxPreviewPages.h"
#include "report/engine/ktxReport.h"
#include "report/output/ktxExportODF.h"
#include "report/output/ktxExportPDF.h"
#include "report/output/ktxPreview.h"
#include "script/HostModules.h"

namespace {

// The menu item of the book of income and expenses.
constexpr Integer kBookMenuItem = 52;

// The targets of the book of 10,000 entries: the menu item to the first page
// in the preview, and to the PDF on disk.
constexpr double kFirstPageTargetMs = 250;
constexpr double kLauncherToPdfTargetMs = 1000;

// Processor time of the whole process (the embedded engine's threads
// included): it holds steady on a busy machine where wall-clock times swing.
double NowMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

std::size_t PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return std::size_t(usage.ru_maxrss);
}

// ---- the ledger -------------------------------------------------------------

// The organisation, the year 2024 as the current year, four clients, four
// operations, two assets and `entries` entries spread over the year in date
// order, a third of them expenses; every fifth has a long basis that wraps.
QByteArray LedgerScript(int entries) {
  QByteArray script = R"(
UPDATE S_OFFIC SET NAMEP = 'ООО "Ромашка"', INN = '7701234567', KPP = '770101001',
  ADRES = 'г. Москва, ул. Ленина, д. 1';
UPDATE S_GOD SET GOD = '2024', NAMEV = 'Книга 2024', DAT_K = '2024-01-09', SRAZN = 0,
  G020 = '2023', G030 = '2022', G040 = '2021', G050 = '2020', G060 = '2019'
  WHERE STS = '*';
INSERT INTO S_KLIEN (NMR, KLIEN, NAMEP, STS) VALUES (GEN_ID(entity_id, 1), 'РОМАШКА', 'ООО "Ромашка"', '');
INSERT INTO S_KLIEN (NMR, KLIEN, NAMEP, STS) VALUES (GEN_ID(entity_id, 1), 'ИВАНОВ', 'ИП Иванов И. И.', '');
INSERT INTO S_KLIEN (NMR, KLIEN, NAMEP, STS) VALUES (GEN_ID(entity_id, 1), 'СЕВСЕТИ', 'АО "Северные сети"', '');
INSERT INTO S_KLIEN (NMR, KLIEN, NAMEP, STS) VALUES (GEN_ID(entity_id, 1), 'ТЕХСНАБ', 'ООО "Техснаб-Урал"', '');
INSERT INTO S_OPERA (NMR, OPERA, NAMEP, STS) VALUES (GEN_ID(entity_id, 1), 'ПОСТАВКА', 'Оплата по договору поставки', '');
INSERT INTO S_OPERA (NMR, OPERA, NAMEP, STS) VALUES (GEN_ID(entity_id, 1), 'УСЛУГИ', 'Выручка от реализации услуг', '');
INSERT INTO S_OPERA (NMR, OPERA, NAMEP, STS) VALUES (GEN_ID(entity_id, 1), 'АРЕНДА', 'Аренда помещения за месяц', '');
INSERT INTO S_OPERA (NMR, OPERA, NAMEP, STS) VALUES (GEN_ID(entity_id, 1), 'МАТЕРИАЛЫ', 'Закупка материалов', '');
INSERT INTO OSNMA (NMR, GOD_NMR, KV, NAMEP, DAT_O, DAT_B, STOIM, SROK, OSTAT, KVA, DOL_PER,
  DOL_KVA, SUM_KVA, SUM_PER, SUM_PRED, SUM_POSL, NU, L_SUM, STS)
  SELECT GEN_ID(entity_id, 1), NMR, '1', 'Станок токарный', '2024-01-20', '2024-02-01',
    120000, '', 0, '4', 100, 25, 30000, 120000, 0, 0, '', 'u', 0 FROM S_GOD WHERE STS = '*';
INSERT INTO OSNMA (NMR, GOD_NMR, KV, NAMEP, DAT_O, DAT_B, STOIM, SROK, OSTAT, KVA, DOL_PER,
  DOL_KVA, SUM_KVA, SUM_PER, SUM_PRED, SUM_POSL, NU, L_SUM, STS)
  SELECT GEN_ID(entity_id, 1), NMR, '3', 'Программа учёта', '2024-07-10', '2024-07-15',
    9000, '', 0, '2', 100, 50, 4500, 9000, 0, 0, '', 'u', 0 FROM S_GOD WHERE STS = '*';
SET TERM ^;
EXECUTE BLOCK AS
  DECLARE N INTEGER = 0;
  DECLARE Y INTEGER;
  DECLARE D DATE;
BEGIN
  SELECT NMR FROM S_GOD WHERE STS = '*' INTO :Y;
  WHILE (N < ENTRIES) DO
  BEGIN
    D = DATEADD(N * 366 / ENTRIES DAY TO DATE '2024-01-01');
    INSERT INTO ORVEK (NMR, GOD_NMR, KV, OPER, KLIEN, OPERA, DATA, DOKU, SUMMA, OSNOV, NU, STS)
    VALUES (GEN_ID(entity_id, 1), :Y, (EXTRACT(MONTH FROM :D) + 2) / 3,
      IIF(MOD(:N, 3) = 0, 'k', 'd'),
      DECODE(MOD(:N / 3, 4), 0, 'РОМАШКА', 1, 'ИВАНОВ', 2, 'СЕВСЕТИ', 'ТЕХСНАБ'),
      IIF(MOD(:N, 3) = 0, IIF(MOD(:N, 2) = 0, 'АРЕНДА', 'МАТЕРИАЛЫ'),
                          IIF(MOD(:N, 2) = 0, 'УСЛУГИ', 'ПОСТАВКА')),
      :D, 100 + :N, 1000 + MOD(:N * 37, 90000) + 0.5 * MOD(:N, 2),
      'Договор № ' || (1 + MOD(:N, 50)) || ' от 01.02.2024' ||
        IIF(MOD(:N, 5) = 0, ', с учетом возврата товара ненадлежащего качества', ''),
      '', 0);
    N = N + 1;
  END
END^
SET TERM ;^
COMMIT;
)";
  return script.replace("ENTRIES", QByteArray::number(entries));
}

// A program folder as the program finds it: orvek.ini for the embedded
// engine, the shipped templates in reports/, the temp folder the exports
// write into and data/orvek.fdb with the book. False (said on stderr) when
// the database cannot be made.
bool MakeProgramFolder(const QString& folder, int entries) {
  QDir dir(folder);
  for (const char* sub : {"data", "reports", "temp"})
    dir.mkpath(sub);
  QFile ini(folder + "/orvek.ini");
  ini.open(QIODevice::WriteOnly);
  ini.write("[db]\r\nmode=fbembed\r\n");
  ini.close();
  for (const QString& name : QDir(ORVEK_SOURCE_DIR "/reports").entryList({"*.kt3"}))
    QFile::copy(ORVEK_SOURCE_DIR "/reports/" + name, folder + "/reports/" + name);
  QFile script(folder + "/book.sql");
  script.open(QIODevice::WriteOnly);
  script.write(LedgerScript(entries));
  script.close();
  QProcess create;
  create.setProcessChannelMode(QProcess::MergedChannels);
  create.start(ORVEK_SOURCE_DIR "/scripts/create-db.sh",
               {folder + "/data/orvek.fdb", folder + "/book.sql"});
  if (!create.waitForFinished(600000) || create.exitCode() != 0) {
    std::fprintf(stderr, "cannot create the database: %s\n", create.readAll().constData());
    return false;
  }
  return true;
}

// ---- the program's side -------------------------------------------------------

// The moments of one run, in milliseconds of processor time.
struct TBookRun {
  double Click = 0;        // the menu item clicked
  double EngineStart = 0;  // the datasets open, the template loaded
  double Prepared = 0;     // the last page prepared
  double FirstPage = 0;    // the preview's first paint with a page in it
  double PdfStart = 0, PdfDone = 0, OdsStart = 0, OdsDone = 0;
  double Closed = 0;          // the launcher returned
  int Runs = 0;               // runs of the engine: the exports prepare the book again
  std::size_t PdfPeakKb = 0;  // the peak memory once the PDF is written
};

// Notes the first paint of the preview control once the first page is
// complete: a second page begun, or the run ended.
class FirstPageWatch : public QObject {
 public:
  explicit FirstPageWatch(TBookRun& run) : FRun(run) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (FRun.FirstPage == 0 && event->type() == QEvent::Paint && Preview_fm &&
        Preview_fm->ktxPreview->HandleAllocated() &&
        (QZDm->ktxReport->PreviewPages()->GetCount() > 1 || FRun.Prepared > 0)) {
      QWidget* preview = Preview_fm->ktxPreview->WindowHandle();
      auto* widget = qobject_cast<QWidget*>(watched);
      if (widget && (widget == preview || preview->isAncestorOf(widget)))
        FRun.FirstPage = NowMs();
    }
    return false;
  }

 private:
  TBookRun& FRun;
};

// The child of the program's side: the main window on the program folder,
// the book from its menu, the PDF and ODS buttons of the preview, Esc.
// Prints "ours <prepare> <engine> <first page> <pdf> <ods> <launcher to
// pdf> <store pages> <peak KB up to the PDF> <engine runs> <peak KB>".
int RunOurs(int argc, char** argv, const QString& programDir) {
  QApplication qtApplication(argc, argv);
  mvRegisterHostModules();
  RegisterLedgerWindows();
  Application->Initialize();
  Application->CreateForm(MainForm);
  QZDm->ProgramDir = FromQString(programDir);
  QZDm->QZLog->Folder = QZDm->ProgramDir;
  MainForm->Show();
  while (!MainForm->Activated)
    Application->HandleMessage();
  if (!QZDm->Connected) {
    std::fprintf(stderr, "the program did not connect to its database\n");
    return 1;
  }
  // No desktop application opens the files here.
  QZDm->ktxPDF->OpenAfterExport = false;
  QZDm->ktxODS->OpenAfterExport = false;

  TBookRun run;
  TktxReport* report = QZDm->ktxReport;
  report->OnBeginDoc = [&run](TObject*) {
    if (run.EngineStart == 0)
      run.EngineStart = NowMs();
  };
  report->OnEndDoc = [&run](TObject*) {
    if (++run.Runs == 1)
      run.Prepared = NowMs();
  };
  FirstPageWatch watch(run);
  qtApplication.installEventFilter(&watch);
  // Acts on the form once it is up, prepared and waiting for the user.
  QTimer user;
  bool acted = false;
  QObject::connect(&user, &QTimer::timeout, [&] {
    TPreview_fm* form = Preview_fm;
    if (acted || !form || !form->Visible() || !form->FormState().Contains(fsModal) ||
        form->FormState().Contains(fsShowing))
      return;
    acted = true;
    user.stop();
    run.PdfStart = NowMs();
    form->aPDF->Execute();
    run.PdfDone = NowMs();
    run.PdfPeakKb = PeakKilobytes();
    run.OdsStart = NowMs();
    form->aODS->Execute();
    run.OdsDone = NowMs();
    form->aEsc->Execute();
  });
  user.start(1);

  run.Click = NowMs();
  MainForm->MenuItemByTag(kBookMenuItem)->Click();
  run.Closed = NowMs();
  qtApplication.removeEventFilter(&watch);
  if (!acted || run.Prepared == 0) {
    std::fprintf(stderr, "the book was not prepared: %s\n",
                 AnsiToUtf8(report->Errors->Text()).c_str());
    return 1;
  }
  std::printf("ours %.1f %.1f %.1f %.1f %.1f %.1f %d %zu %d %zu\n", run.Prepared - run.Click,
              run.Prepared - run.EngineStart, run.FirstPage > 0 ? run.FirstPage - run.Click : -1.0,
              run.PdfDone - run.PdfStart, run.OdsDone - run.OdsStart, run.PdfDone - run.Click,
              int(report->PreviewPages()->GetCount()), run.PdfPeakKb, run.Runs, PeakKilobytes());
  std::fflush(stdout);
  delete MainForm;
  return 0;
}

// ---- the peer -----------------------------------------------------------------

// A text column of a fetched row (all columns are selected as text).
QString Column(const XSQLDA& sqlda, int i) {
  const XSQLVAR& var = sqlda.sqlvar[i];
  if ((var.sqltype & 1) && *var.sqlind == -1)
    return QString();
  short length;
  std::memcpy(&length, var.sqldata, 2);
  return ToQString(AnsiString(var.sqldata + 2, static_cast<size_t>(length)));
}

struct TBookRow {
  QString Number, Document, Content, Income, Expense;
};

// The quarter's rows as the book prints them: date and document, the
// operation, basis and client joined by " / ", income or expense.
std::vector<TBookRow> FetchQuarter(TTRMDatabase& db, TTRMTransaction& tr, const QString& year,
                                   int quarter, double& income, double& expense) {
  const QByteArray select =
      QString(
          "select cast(PP as varchar(10)), cast(DATA as varchar(10)), DOKU, OPERA_NAMEP, OSNOV, "
          "KLIEN_NAMEP, OPER, cast(SUMMA as varchar(20)) from PR_ORVEK('R', %1, '%2')")
          .arg(year)
          .arg(quarter)
          .toLatin1();
  const QLocale russian(QLocale::Russian);
  std::vector<TBookRow> rows;
  int count = 0;
  FetchPlain(db, tr, select.constData(), 8, count, [&](const XSQLDA& sqlda) {
    TBookRow row;
    row.Number = Column(sqlda, 0);
    const QString date = Column(sqlda, 1);
    row.Document = date.mid(8, 2) + "." + date.mid(5, 2) + "." + date.left(4);
    if (const QString document = Column(sqlda, 2).trimmed(); !document.isEmpty())
      row.Document += ", " + document;
    QStringList parts;
    for (int i : {3, 4, 5})
      if (const QString part = Column(sqlda, i); !part.isEmpty())
        parts << part;
    row.Content = parts.join(" / ");
    const double amount = Column(sqlda, 7).toDouble();
    const QString oper = Column(sqlda, 6);
    if (oper == "d") {
      row.Income = russian.toString(amount, 'f', 2);
      income += amount;
    } else {
      row.Expense = russian.toString(amount, 'f', 2);
      expense += amount;
    }
    rows.push_back(std::move(row));
  });
  return rows;
}

QTextTableFormat BookTableFormat() {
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
  return format;
}

// The child of the peer: prints "peer <build> <print> <peak KB>", build
// being the reading and the document, print the PDF written.
int RunPeer(int argc, char** argv, const QString& programDir) {
  QApplication qtApplication(argc, argv);
  const double start = NowMs();
  TTRMDatabase db;
  TTRMTransaction tr;
  QTextDocument document;
  try {
    ConnectBench(db, tr, programDir + "/data/orvek.fdb", BenchPassword());
    QString year;
    int found = 0;
    FetchPlain(db, tr, "select cast(NMR as varchar(10)) from S_GOD where STS = '*'", 1, found,
               [&](const XSQLDA& sqlda) { year = Column(sqlda, 0); });
    QFont font("Liberation Sans");
    font.setPointSizeF(8);
    document.setDefaultFont(font);
    QTextCursor cursor(&document);
    const QStringList headers = {"№ п/п", "Дата и номер документа", "Содержание операции", "Доходы",
                                 "Расходы"};
    const QLocale russian(QLocale::Russian);
    for (int q = 1; q <= 4; ++q) {
      double income = 0, expense = 0;
      const std::vector<TBookRow> rows = FetchQuarter(db, tr, year, q, income, expense);
      cursor.insertText(QString("I. Доходы и расходы. %1 квартал\n").arg(q));
      QTextTable* table = cursor.insertTable(int(rows.size()) + 2, 5, BookTableFormat());
      for (int c = 0; c < 5; ++c)
        table->cellAt(0, c).firstCursorPosition().insertText(headers[c]);
      for (size_t i = 0; i < rows.size(); ++i) {
        const TBookRow& row = rows[i];
        const int r = int(i) + 1;
        for (const auto& [column, text] :
             {std::pair{0, &row.Number}, std::pair{1, &row.Document}, std::pair{2, &row.Content},
              std::pair{3, &row.Income}, std::pair{4, &row.Expense}})
          if (!text->isEmpty())
            table->cellAt(r, column).firstCursorPosition().insertText(*text);
      }
      const int total = int(rows.size()) + 1;
      table->cellAt(total, 2).firstCursorPosition().insertText("Итого за квартал");
      table->cellAt(total, 3).firstCursorPosition().insertText(russian.toString(income, 'f', 2));
      table->cellAt(total, 4).firstCursorPosition().insertText(russian.toString(expense, 'f', 2));
      cursor.movePosition(QTextCursor::End);
    }
    tr.Commit();
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s\n", e.Message().c_str());
    return 1;
  }
  const double built = NowMs();
  QPdfWriter writer(programDir + "/temp/peer.pdf");
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setPageOrientation(QPageLayout::Landscape);
  writer.setResolution(300);
  document.print(&writer);
  const double printed = NowMs();
  std::printf("peer %.1f %.1f %zu\n", built - start, printed - built, PeakKilobytes());
  return 0;
}

// ---- the launcher -------------------------------------------------------------

QStringList RunChild(const QString& side, const QString& programDir) {
  QProcess child;
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(QCoreApplication::applicationFilePath(), {side, programDir});
  child.waitForFinished(-1);
  const QStringList fields = QString::fromUtf8(child.readAllStandardOutput()).trimmed().split(' ');
  if (child.exitCode() != 0 || fields.value(0) != side)
    return {};
  return fields;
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
  if (argc == 3 && std::strcmp(argv[1], "ours") == 0)
    return RunOurs(argc, argv, QString::fromLocal8Bit(argv[2]));
  if (argc == 3 && std::strcmp(argv[1], "peer") == 0)
    return RunPeer(argc, argv, QString::fromLocal8Bit(argv[2]));

  QCoreApplication application(argc, argv);
  const int entries = argc > 1 ? std::max(4, std::atoi(argv[1])) : 10000;
  QTemporaryDir folder;
  const QString programDir = folder.path();
  if (!MakeProgramFolder(programDir, entries))
    return 1;
  const QStringList ours = RunChild("ours", programDir);
  const QStringList peer = RunChild("peer", programDir);
  if (ours.size() != 11 || peer.size() != 4) {
    std::fprintf(stderr, "a side failed\n");
    return 1;
  }
  const double prepare = ours[1].toDouble(), engine = ours[2].toDouble();
  const double firstPage = ours[3].toDouble(), pdf = ours[4].toDouble();
  const double ods = ours[5].toDouble(), launcherToPdf = ours[6].toDouble();
  const double peerBuild = peer[1].toDouble(), peerPrint = peer[2].toDouble();
  const double oursMb = ours[8].toDouble() / 1024, peerMb = peer[3].toDouble() / 1024;
  const QString pdfFile = programDir + "/temp/report.pdf";
  const QString peerFile = programDir + "/temp/peer.pdf";
  std::printf(
      "book of %d entries, from the menu item of the book of income and expenses "
      "(processor time of each side's process)\n",
      entries);
  std::printf(
      "prepare %.0f ms (launcher to last page; the engine alone %.0f ms), PDF export %.0f ms, "
      "sum %.0f ms\n",
      prepare, engine, pdf, prepare + pdf);
  std::printf("peer (read, QTextDocument, QPdfWriter): build %.0f ms, print %.0f ms, sum %.0f ms\n",
              peerBuild, peerPrint, peerBuild + peerPrint);
  PrintRatio("prepare + PDF against the peer", (prepare + pdf) / (peerBuild + peerPrint), 1.0);
  PrintRatio("peak memory against the peer", oursMb / peerMb, 1.5);
  std::printf("peak memory up to the PDF: %.0f MB (with the ODS export %.0f MB), peer %.0f MB\n",
              oursMb, ours[10].toDouble() / 1024, peerMb);
  std::printf("PDF: %lld bytes, %d pages (%s prepared); peer PDF %lld bytes, %d pages\n",
              static_cast<long long>(QFileInfo(pdfFile).size()), PdfPages(pdfFile),
              qPrintable(ours[7]), static_cast<long long>(QFileInfo(peerFile).size()),
              PdfPages(peerFile));
  std::printf("first page shown in the preview form %.0f ms after the click (target < %.0f)%s\n",
              firstPage, kFirstPageTargetMs,
              firstPage >= 0 && firstPage < kFirstPageTargetMs ? "" : "  -- above the target");
  std::printf("ODS export %.0f ms; runs of the engine: %s\n", ods, qPrintable(ours[9]));
  std::printf("launcher to PDF on disk: %.0f ms (target < %.0f)%s\n", launcherToPdf,
              kLauncherToPdfTargetMs,
              launcherToPdf < kLauncherToPdfTargetMs ? "" : "  -- above the target");
  return 0;
}
