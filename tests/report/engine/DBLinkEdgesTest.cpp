// The report's database link where the ledger's own forms do not take it:
// two links over one dataset, widths and types of a closed or typed query,
// and parents of templates that cannot be read.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "db/dataset/pTRMDataSet.h"
#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxDBSet.h"
#include "report/engine/ktxMemoView.h"
#include "script/Script.h"
#include "tests/report/engine/LedgerReportFixture.h"

namespace {

class LedgerLink : public LedgerReportFixture {};

// The program's own handlers of the dataset are called after every run, and
// no handler is left pointing at a link that is gone; links that close the
// dataset after a run open it again for the next.
TEST_F(LedgerLink, TwoLinksOverOneDatasetGiveBackTheProgramsHandlers) {
  for (bool closeAfterRun : {false, true}) {
    SCOPED_TRACE(closeAfterRun ? "closed after each run" : "left open");
    TktxDBDataset* book = Link("Книга"_a, "select NMR, KLIEN from ORVEK where NMR = 2002");
    int opened = 0;
    int closing = 0;
    Query->AfterOpen = [&opened](TDataSet*) { ++opened; };
    Query->BeforeClose = [&closing](TDataSet*) { ++closing; };
    auto* again = new TktxDBDataset(&Report);
    again->SetParent(Report.Pages(0));
    again->SetUserName("Клиенты"_a);
    again->SetDataSet(Query.get());
    Report.DataSets->Add(again);
    book->CloseDataSource = again->CloseDataSource = closeAfterRun;
    auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
    rows->SetDataSet(book);
    AddText(rows, "Nmr", "[Книга.\"NMR\"] [Клиенты.\"KLIEN\"]");
    for (int run = 0; run < 2; ++run) {
      ASSERT_TRUE(Run()) << ErrorsText();
      EXPECT_EQ((std::vector<std::string>{"2002 БЕТА"}), Pages->Texts()) << "run " << run;
      EXPECT_EQ(!closeAfterRun, Query->Active());
    }
    delete again;
    delete book;
    delete rows;
    Query->Close();
    opened = closing = 0;
    Query->Open();
    Query->Close();
    EXPECT_EQ(1, opened);
    EXPECT_EQ(1, closing);
  }
}

// Widths and types as the designer asks them of a query not yet opened (a
// name the query does not have included), and values of the server's typed
// columns.
TEST_F(LedgerLink, WidthsTypesAndValuesOfTypedColumns) {
  TktxDBDataset* book =
      Link("Книга"_a,
           "select NMR, KLIEN, cast(DATA as timestamp) as TS, cast(NMR as bigint) as BIG, "
           "NMR > 2000 as FLAG, cast(null as timestamp) as NO_TS, cast(null as bigint) as NO_BIG, "
           "cast(null as boolean) as NO_FLAG from ORVEK where NMR = 2002");
  Query->SetPrepareOptions({psUseBooleanField, psUseLargeIntField});
  ASSERT_FALSE(Query->Active());
  const struct {
    const char* field;
    Integer width;
  } widths[] = {{"TS", 20}, {"BIG", 15}, {"KLIEN", 20}, {"NMR", 10}, {"NOT_THERE", 10}};
  for (const auto& w : widths)
    EXPECT_EQ(w.width, book->GetDisplayWidth(w.field)) << w.field;
  EXPECT_FALSE(Query->Active()) << "definitions are read without opening";

  book->Initialize();
  EXPECT_EQ(Variant(true), book->GetValue("FLAG"));
  EXPECT_EQ(fftBoolean, book->GetFieldType("FLAG"));
  EXPECT_EQ(fftNumeric, book->GetFieldType("TS"));
  EXPECT_EQ(fftString, book->GetFieldType("KLIEN"));
  EXPECT_EQ(varInt64, VarType(book->GetValue("BIG")));
  EXPECT_EQ(2002, Int64(book->GetValue("BIG")));
  EXPECT_EQ(varDate, VarType(book->GetValue("TS")));
  for (const char* none : {"NO_TS", "NO_BIG", "NO_FLAG"})
    EXPECT_TRUE(VarIsNull(book->GetValue(none))) << none;
  book->Finalize();
}

void WriteFile(const QString& name, const QByteArray& bytes) {
  QFile file(name);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// A descendant whose parent file is empty, not a template, or cut short loads
// its own objects, tells why, runs and saves; a cut parent gives what it has.
TEST(ReportParent, AParentFileThatCannotBeReadLeavesTheDescendantUsable) {
  QTemporaryDir folder;
  const QString childFile = folder.path() + "/child.kt3";
  WriteFile(childFile,
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
            "<TktxReport ParentReport=\"book.kt3\">\r\n"
            "  <TktxReportPage Name=\"ChildPage\"/>\r\n"
            "</TktxReport>\r\n");
  const struct {
    const char* what;
    QByteArray parent;
  } cases[] = {
      {"empty", ""},
      {"not a template", "PK\x03\x04 not xml at all \xff\xfe"},
      {"cut short",
       "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<TktxReport>\r\n"
       "  <TktxReportPage Name=\"BookPage\"/>\r\n  <TktxReportPage Na"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(folder.path() + "/book.kt3", c.parent);
    TktxReport report(nullptr);
    report.EngineOptions()->NewSilentMode = simSilent;
    ASSERT_TRUE(report.LoadFromFile(childFile.toStdString()));
    EXPECT_GT(report.Errors->Count(), 0);
    EXPECT_NE(nullptr, report.FindObject("ChildPage"));
    EXPECT_TRUE(report.PrepareReport()) << AnsiToUtf8(report.Errors->Text());
    TStringStream out;
    report.SaveToStream(&out);
    EXPECT_NE(std::string::npos, out.DataString().find("Name=\"ChildPage\""));
  }
}

// A chain of three templates: the grandchild sees the objects of both
// ancestors, changes one of the grandparent's, and saves only that change.
TEST(ReportParent, AGrandchildSavesOnlyWhatItChanges) {
  QTemporaryDir folder;
  const AnsiString base = folder.path().toStdString() + "/";
  {
    TktxReport grand(nullptr);
    auto* page = new TktxReportPage(&grand);
    page->SetName("Page1");
    auto* title = new TktxReportTitle(&grand);
    title->SetParent(page);
    title->SetName("Title");
    auto* memo = new TktxMemoView(&grand);
    memo->SetParent(title);
    memo->SetName("Caption");
    memo->SetText(u"Книга учёта");
    grand.SaveToFile(base + "grand.kt3");
  }
  {
    TktxReport parent(nullptr);
    parent.FileName = base + "parent.kt3";
    parent.SetParentReport("grand.kt3");
    auto* memo = new TktxMemoView(&parent);
    memo->SetParent(parent.FindObject("Title"));
    memo->SetName("Year");
    memo->SetText(u"2026");
    parent.SaveToFile(parent.FileName);
  }
  {
    TktxReport child(nullptr);
    child.FileName = base + "child.kt3";
    child.SetParentReport("parent.kt3");
    ASSERT_NE(nullptr, child.FindObject("Year"));
    auto* caption = dynamic_cast<TktxMemoView*>(child.FindObject("Caption"));
    ASSERT_NE(nullptr, caption);
    caption->SetText(u"Книга учёта доходов");
    child.SaveToFile(child.FileName);
  }
  QFile saved(QString::fromStdString(base + "child.kt3"));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(saved.readAll());
  EXPECT_FALSE(text.contains("2026")) << text.toStdString();
  EXPECT_TRUE(text.contains("Книга учёта доходов")) << text.toStdString();

  TktxReport loaded(nullptr);
  loaded.EngineOptions()->NewSilentMode = simSilent;
  ASSERT_TRUE(loaded.LoadFromFile(base + "child.kt3"));
  EXPECT_EQ(0, loaded.Errors->Count()) << AnsiToUtf8(loaded.Errors->Text());
  auto* year = dynamic_cast<TktxMemoView*>(loaded.FindObject("Year"));
  ASSERT_NE(nullptr, year);
  EXPECT_EQ(u"2026", year->Memo()->Strings(0));
  auto* caption = dynamic_cast<TktxMemoView*>(loaded.FindObject("Caption"));
  ASSERT_NE(nullptr, caption);
  EXPECT_EQ(u"Книга учёта доходов", caption->Memo()->Strings(0));
}

// Each language keeps the functions of earlier expressions when it compiles
// a later one, also after a text that does not compile.
TEST(ExpressionCacheLanguages, EarlierFunctionsSurviveLaterCompiles) {
  for (const char* language : {"PascalScript", "C++Script", "BasicScript", "JScript"}) {
    SCOPED_TRACE(language);
    TmvScript script(nullptr);
    script.AddRTTI();
    script.SetVariable("Сумма"_a, Variant(10));
    TktxExpressionCache cache(&script);
    cache.ScriptLanguage = language;
    AnsiString error;
    EXPECT_EQ(Variant(12), cache.Calc("Сумма + 2"_a, error, &script)) << error;
    EXPECT_EQ(Variant(30), cache.Calc("Сумма * 3"_a, error, &script)) << error;
    EXPECT_TRUE(VarIsNull(cache.Calc("Сумма +"_a, error, &script)));
    EXPECT_FALSE(error.empty());
    script.SetVariable("Сумма"_a, Variant(1));
    EXPECT_EQ(Variant(3), cache.Calc("Сумма + 2"_a, error, &script)) << error;
    EXPECT_EQ(Variant(3), cache.Calc("Сумма * 3"_a, error, &script)) << error;
    EXPECT_EQ(Variant(5), cache.Calc("Сумма + 4"_a, error, &script)) << error;
    EXPECT_TRUE(error.empty()) << error;
  }
}

}  // namespace

namespace {

// The program opens its query again with other columns after a run: the
// link, asked for a display text before its next run opens anything, reads
// the fields the query has now.
TEST_F(LedgerLink, DisplayTextAfterTheProgramReopensTheQuery) {
  TktxDBDataset* book = Link("Книга"_a, "select NMR, KLIEN from ORVEK where NMR = 2002");
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
  rows->SetDataSet(book);
  AddText(rows, "Client", "[Книга.\"KLIEN\"]");
  ASSERT_TRUE(Run()) << ErrorsText();
  ASSERT_TRUE(Query->Active());
  Query->Close();
  Query->SelectSQL()->SetText("select NMR as KLIEN, KLIEN as NMR from ORVEK where NMR = 2002");
  Query->Open();
  EXPECT_EQ("2002", WideToAnsi(book->GetDisplayText("KLIEN")));
  EXPECT_EQ(Variant("БЕТА"_a), book->GetValue("NMR"));
}

}  // namespace

namespace {

// The book over a connection in UTF8 or without a character set: Cyrillic
// names and a text blob reach the printed texts, the blob's lines and the
// blob's stream as they are.
TEST_F(LedgerLink, CyrillicTextsOverAUtf8Connection) {
  for (const char* charSet : {"UTF8", "NONE"}) {
    SCOPED_TRACE(charSet);
    ledger->Disconnect();
    ledger->Database()->ConnectParams()->SetCharSet(charSet);
    ledger->Connect();
    struct TBackToWin1251 {
      ~TBackToWin1251() {
        ledger->Disconnect();
        ledger->Database()->ConnectParams()->SetCharSet("WIN1251");
        ledger->Connect();
      }
    } back;
    TktxDBDataset* book =
        Link("Книга"_a, Utf8ToAnsi("select NMR, KLIEN, cast('Основание: счёт № ' || "
                                   "NMR || ascii_char(10) || 'оплата' as blob "
                                   "sub_type text) as NOTE from ORVEK where NMR = "
                                   "2002"));
    auto* rows = AddBand<TktxMasterData>("Rows", 10, 40);
    rows->SetDataSet(book);
    AddText(rows, "Client", "[Книга.\"KLIEN\"]");
    auto* note = AddText(rows, "Note", "", 0, 30, 200, 300);
    note->SetDataSet(book);
    note->DataField = "NOTE";
    ASSERT_TRUE(Run()) << ErrorsText();
    EXPECT_EQ((std::vector<std::string>{"БЕТА", "Основание: счёт № 2002\nоплата"}), Pages->Texts());

    Query->Open();
    book->Initialize();
    EXPECT_EQ(u"БЕТА", book->GetDisplayText("KLIEN"));
    EXPECT_TRUE(book->IsBlobField("NOTE"));
    TktxWideStrings lines;
    book->AssignBlobTo("NOTE", &lines);
    ASSERT_EQ(2, lines.Count());
    EXPECT_EQ(u"Основание: счёт № 2002", lines.Strings(0));
    TMemoryStream stream;
    book->AssignBlobTo("NOTE", &stream);
    EXPECT_EQ(0, stream.Position());
    EXPECT_EQ("Основание: счёт № 2002\nоплата"_a,
              AnsiString(static_cast<const char*>(stream.Memory()), size_t(stream.Size())));
    book->Finalize();
    delete rows;
    delete book;
  }
}

}  // namespace

namespace {

// Columns named in quotes, in mixed case and in Cyrillic, as a report names
// them.
TEST_F(LedgerLink, QuotedMixedCaseColumns) {
  TktxDBDataset* book =
      Link("Книга"_a, Utf8ToAnsi("select NMR as \"Nmr\", KLIEN as \"клиент\", SUMMA as \"Sum Of\" "
                                 "from ORVEK where NMR = 2002"));
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
  rows->SetDataSet(book);
  AddText(rows, "Row", "[Книга.\"Nmr\"] [Книга.\"клиент\"] [Книга.\"Sum Of\"]");
  ASSERT_TRUE(Run()) << ErrorsText();
  EXPECT_EQ((std::vector<std::string>{"2002 БЕТА 4000,5"}), Pages->Texts());
}

}  // namespace
