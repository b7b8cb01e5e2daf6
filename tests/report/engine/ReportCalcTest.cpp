// A report's names, expressions, script bridge and run as a programmer of
// the report library calls them.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxPreviewPages.h"
#include "tests/report/engine/EngineSupport.h"
#include "tests/report/engine/LedgerReportFixture.h"

namespace {

using Strings = std::vector<std::string>;

class ReportCalc : public EngineFixture {
 protected:
  void SetScript(const char* text) { Report.ScriptText()->SetText(Utf8ToAnsi(text)); }
};

}  // namespace

// Where a name's value comes from when several sources know it: a field
// first, then a system variable, the host, the report's variables, the
// global ones and last the script's own.
TEST_F(ReportCalc, ANameIsTakenFromTheFirstSourceThatKnowsIt) {
  AddData("D"_a, TTableData{{"Line"_a}, {{Variant(7)}}});
  Report.DataSets->Items(0)->DataSet()->Open();
  Report.Variables.SetVariable("Page#"_a, Variant(100));
  Report.Variables.SetVariable("Host"_a, Variant(200));
  Report.Variables.SetVariable("Both"_a, Variant(300));
  ktxGlobalVariables().SetVariable("Both"_a, Variant(400));
  ktxGlobalVariables().SetVariable("Global"_a, Variant(500));
  Report.OnGetValue = [](const AnsiString& name, Variant& value) {
    if (AnsiSameText(name, "host"_a))
      value = Variant(201);
  };
  SetScript("var Mine: Integer;\nbegin Mine := 600; end.");
  ASSERT_TRUE(Report.PrepareScript()) << ErrorsText();
  const struct {
    const char* Name;
    Variant Expected;
  } cases[] = {
      {"D.\"Line\"", Variant(7)}, {"page#", Variant(0)} /* no sheet yet */,
      {"HOST", Variant(201)},     {"both", Variant(300)},
      {"Global", Variant(500)},
  };
  for (const auto& c : cases) {
    Variant value;
    EXPECT_TRUE(Report.ResolveName(Utf8ToAnsi(c.Name), value)) << c.Name;
    EXPECT_EQ(c.Expected, value) << c.Name;
  }
  Variant value;
  EXPECT_FALSE(Report.ResolveName("Nowhere"_a, value));
  ktxGlobalVariables().Clear();
}

// A floating-point division by zero is no error when the report ignores it.
TEST_F(ReportCalc, ADivisionByZeroIsIgnoredOnlyWhenAsked) {
  ASSERT_TRUE(Report.PrepareScript()) << ErrorsText();
  Report.EngineOptions()->IgnoreDevByZero = true;
  EXPECT_NO_THROW(Report.Calc("1 / 0"_a));
  EXPECT_EQ(0, Report.Errors->Count()) << ErrorsText();
  Report.EngineOptions()->IgnoreDevByZero = false;
  Report.CurrentObjectName = "Memo1";
  EXPECT_THROW(Report.Calc("1 / 0"_a), Exception);
  EXPECT_EQ(1, Report.Errors->Count()) << ErrorsText();
  EXPECT_EQ(0u, ErrorsText().rfind("Memo1: ", 0)) << ErrorsText();
}

// A reference that nothing resolves is an error line; the run goes on.
TEST_F(ReportCalc, AnUnknownReferenceIsReportedAndTheRunGoesOn) {
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
  rows->SetRowCount(2);
  AddText(rows, "Row", "[Line][<Nowhere>]");
  EXPECT_FALSE(Run());
  EXPECT_EQ((Strings{"1", "2"}), Pages->Texts());
  EXPECT_NE(std::string::npos, ErrorsText().find("Nowhere")) << ErrorsText();
}

// The template copy of a run may go to a file of the temporary folder; the
// file goes afterwards and the template comes back as it was.
TEST_F(ReportCalc, TheTemplateCopyInATemporaryFileIsRemoved) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  Report.EngineOptions()->DestroyForms = true;
  Report.EngineOptions()->UseFileCache = true;
  Report.EngineOptions()->TempDir = Utf8ToAnsi(temp.path().toStdString());
  Report.ReportOptions()->Password = "secret";
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
  rows->SetRowCount(1);
  AddText(rows, "Row", "[Line]");
  SetScript("begin Row.Text := 'changed'; Set('Made', 1); end.");
  ASSERT_TRUE(Run()) << ErrorsText();
  EXPECT_EQ((Strings{"changed"}), Pages->Texts());
  EXPECT_TRUE(QDir(temp.path()).entryList(QDir::Files | QDir::Hidden).isEmpty())
      << QDir(temp.path()).entryList(QDir::Files | QDir::Hidden).join(",").toStdString();
  EXPECT_EQ("secret", Report.ReportOptions()->Password);
  auto* row = static_cast<TktxMemoView*>(Report.FindObject("Row"));
  ASSERT_NE(nullptr, row);
  EXPECT_EQ(0u, AnsiToUtf8(row->AnsiText()).rfind("[Line]", 0));
  EXPECT_LT(Report.Variables.IndexOf("Made"), 0) << "variables set by the script are undone";
}

// A click's script handler changes its var parameter and the report's own
// event sees the change; print events run their script only while the
// engine runs, the host's always.
TEST_F(ReportCalc, ScriptEventsOfObjectsOutsideARun) {
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
  TktxMemoView* memo = AddText(rows, "Memo1", "x");
  memo->OnPreviewClick = "MemoClick";
  memo->OnBeforePrint = "MemoBefore";
  SetScript(
      "procedure MemoClick(Sender: TObject; Button: Integer; Shift: Integer;"
      " var Modified: Boolean);\n"
      "begin\n"
      "  Modified := Shift > 0;\n"
      "end;\n"
      "procedure MemoBefore(Sender: TObject);\n"
      "begin\n"
      "  Set('Before', 1);\n"
      "end;\n"
      "begin end.");
  ASSERT_TRUE(Report.PrepareScript()) << ErrorsText();
  bool seen = false;
  Report.OnClickObject = [&](TktxView*, TMouseButton, TShiftState, bool& modified) {
    seen = modified;
  };
  bool modified = false;
  Report.FirePreviewClick(memo, mbLeft, TShiftState{ssShift}, modified, false);
  EXPECT_TRUE(modified);
  EXPECT_TRUE(seen);
  Integer hostCalls = 0;
  Report.OnBeforePrint = [&](TktxReportComponent*) { ++hostCalls; };
  Report.FireBeforePrint(memo);
  EXPECT_EQ(1, hostCalls);
  EXPECT_LT(Report.Variables.IndexOf("Before"), 0);
}

// In thread-safe mode no progress notice reaches the host.
TEST_F(ReportCalc, ThreadSafeRunsSendNoProgress) {
  Report.SetPreviewPages(std::make_unique<TktxPreviewPages>(&Report));
  Report.ShowProgress = false;
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
  rows->SetRowCount(3);
  Integer notices = 0;
  Report.OnProgressStart = Report.OnProgress =
      Report.OnProgressStop = [&](TktxReport*, TktxProgressType, Integer) { ++notices; };
  ASSERT_TRUE(Run()) << ErrorsText();
  EXPECT_GT(notices, 0);
  notices = 0;
  Report.EngineOptions()->ThreadSafeMode = true;
  ASSERT_TRUE(Run()) << ErrorsText();
  EXPECT_EQ(0, notices);
}

namespace {

class ReportCalcOverLedger : public LedgerReportFixture {};

}  // namespace

// Null fields of a query become their type's empty value when the report
// converts nulls, and stay Null otherwise.
TEST_F(ReportCalcOverLedger, NullFieldsByTheirType) {
  Link("Q"_a,
       "select cast(null as integer) N, cast(null as numeric(15,2)) S,"
       " cast(null as varchar(10)) T, cast(null as boolean) B,"
       " cast(null as date) D from rdb$database"_a);
  auto* rows = AddBand<TktxMasterData>("Rows", 10, 20);
  rows->SetDataSet(Report.DataSets->Items(0)->DataSet());
  const struct {
    const char* Field;
    Variant Converted;
  } cases[] = {
      {"N", Variant(0)}, {"S", Variant(0)}, {"T", Variant(AnsiString())}, {"B", Variant(false)}};
  bool checked = false;
  Report.OnBeforePrint = [&](TktxReportComponent* sender) {
    if (sender != rows)
      return;
    for (const bool convert : {true, false}) {
      Report.EngineOptions()->ConvertNulls = convert;
      for (const auto& c : cases) {
        Variant value;
        ASSERT_TRUE(Report.ResolveName("Q.\""_a + c.Field + "\"", value)) << c.Field;
        if (convert)
          EXPECT_EQ(c.Converted, value) << c.Field;
        else
          EXPECT_TRUE(VarIsNull(value)) << c.Field;
      }
    }
    checked = true;
  };
  ASSERT_TRUE(Run()) << ErrorsText();
  EXPECT_TRUE(checked);
}
