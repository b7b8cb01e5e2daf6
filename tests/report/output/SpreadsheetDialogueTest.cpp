#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/FormatSettings.h"
#include "report/output/ktxExportXLS.h"
#include "report/output/ktxXLSWorkbook.h"
#include "tests/report/output/ExportPages.h"

namespace {

// An application that writes down every call made on its objects, as
// "Path.Member(args)=value", and fails the members it is told to.
struct TCallLog {
  std::vector<std::string> Calls;
  // A name's position here is its dispatch id. Names are only appended, so an id handed out
  // earlier stays valid, and all objects of one log share the ids.
  std::vector<std::string> Names;
  std::vector<std::string> Failing;
};

class TLoggingObject : public TAutoObject {
 public:
  TLoggingObject(std::shared_ptr<TCallLog> log, std::string path)
      : FLog(std::move(log)), FPath(std::move(path)) {}

  HRESULT GetIDsOfNames(const TGUID&, const WideString* names, Integer count, Cardinal,
                        TDispID* ids) override {
    // Every name is accepted: an unknown one is added at the end and its new index returned, so
    // the recorder needs no list of the application's members.
    for (Integer i = 0; i < count; ++i) {
      const std::string name = WideToAnsi(names[i]);
      auto found = std::find(FLog->Names.begin(), FLog->Names.end(), name);
      if (found == FLog->Names.end())
        found = FLog->Names.insert(found, name);
      ids[i] = TDispID(found - FLog->Names.begin());
    }
    return S_OK;
  }

  HRESULT Invoke(TDispID id, const TGUID&, Cardinal, Word flags, TDispParams& params,
                 Variant* result, TExcepInfo* info) override {
    const std::string member = FLog->Names.at(size_t(id));
    std::string call = FPath + "." + member;
    std::string args;
    // Dispatch arguments are stored last first, with the named ones at the front. Counting down to
    // NamedArgCount gives the positional arguments in call order; an omitted one, passed as
    // varError, is written as "-".
    for (Integer i = params.ArgCount - 1; i >= params.NamedArgCount; --i)
      args += (args.empty() ? "" : ",") + (params.Args[i].VType() == varError
                                               ? std::string("-")
                                               : std::string(VarToStr(params.Args[i])));
    if (!args.empty())
      call += "(" + args + ")";
    // In a property put the assigned value is the named argument at index 0. With RowHeight = 13
    // the loop above finds no positional argument, and the entry ends in "RowHeight=13".
    if ((flags & DISPATCH_PROPERTYPUT) && params.NamedArgCount > 0)
      call += "=" + std::string(VarToStr(params.Args[0]));
    // Recorded before the failure check, so refused calls appear in the log too.
    FLog->Calls.push_back(call);
    for (const std::string& failing : FLog->Failing)
      if (failing == member) {
        if (info)
          info->Description = u"refused";
        return DISP_E_EXCEPTION;
      }
    if (result) {
      // The child's path is the member name alone, not the full path. That is why the expected
      // entries read "Range.NumberFormat" whichever object returned the range.
      FChildren.emplace_back(new TLoggingObject(FLog, member));
      *result = FChildren.back().AsVariant();
    }
    return S_OK;
  }

 private:
  std::shared_ptr<TCallLog> FLog;
  std::string FPath;
  std::vector<TDispatchPtr> FChildren;
};

class SpreadsheetDialogueTest : public testing::Test {
 protected:
  void SetUp() override {
    RegisterAutomationClass("Excel.Application",
                            [this] { return TDispatchPtr(new TLoggingObject(Log, "App")); });
    Excel.Open();
    Log->Calls.clear();
  }
  // The class registration outlives the test, so the usual application is registered again for the
  // tests that follow.
  void TearDown() override { RegisterSpreadsheetApplication(); }

  size_t CountCalls(const std::string& part) const {
    size_t n = 0;
    for (const std::string& call : Log->Calls)
      n += call.find(part) != std::string::npos;
    return n;
  }

  std::shared_ptr<TCallLog> Log = std::make_shared<TCallLog>();
  TktxExcel Excel;
};

TEST_F(SpreadsheetDialogueTest, StyleGroupsStayWithinTheAddressLimit) {
  const char separator = FormatSettings.ListSeparator;
  // 40 short addresses: 40 × 2 to 3 characters with separators stay below 255.
  TktxXLSAddressList shortOnes, longOnes;
  // All cells take style 7. A1 to A40 need 9 * 2 + 31 * 3 = 111 characters and 39 separators, 150
  // in all, which fits one call. GR1001 to GR1040 need 40 * 6 + 39 = 279, over the limit of 255,
  // so they must be split in two.
  for (Integer i = 1; i <= 40; ++i) {
    shortOnes.push_back({CellName(1, i), 7});
    longOnes.push_back({CellName(200, 1000 + i), 7});
  }
  Excel.ApplyRangeGroups(shortOnes, 0, nullptr);
  ASSERT_EQ(1u, CountCalls(".Style=S7"));
  EXPECT_EQ(1u, CountCalls("Range(A1" + std::string(1, separator) + "A2"));
  Log->Calls.clear();
  Excel.ApplyRangeGroups(longOnes, 0, nullptr);
  EXPECT_EQ(2u, CountCalls(".Style=S7"));
  // Subtracting the position of the opening bracket and 2 for both brackets leaves the length of
  // the address list.
  for (const std::string& call : Log->Calls)
    if (call.find(".Range(") != std::string::npos)
      EXPECT_LE(call.size() - call.find('(') - 2, 255u) << call;
}

TEST_F(SpreadsheetDialogueTest, RowHeightsSkipTheCommonHeight) {
  const std::vector<Extended> heights = {13, 30, 409};
  // Each pair is a row range and an index into heights. The last two arguments say that there are
  // six rows and that height 0 is the common one: it is set once for A1:A6, and rows 1 and 4 get
  // no call of their own.
  Excel.SetRowHeights({{"1:1", 0}, {"2:2", 1}, {"3:3", 1}, {"4:4", 0}, {"5:5", 2}, {"6:6", 1}},
                      heights, nullptr, 6, 0);
  std::vector<std::string> seen;
  for (const std::string& call : Log->Calls)
    if (call.find(".Range(") != std::string::npos || call.find("RowHeight=") != std::string::npos)
      seen.push_back(call.substr(call.find('.') + 1));
  // Only neighbours in the list are joined: rows 2 and 3 share a call, but row 6 has the same
  // height and still gets its own, because row 5 comes between.
  const std::vector<std::string> expected = {"Range(A1:A6)", "RowHeight=13", "Range(2:2;3:3)",
                                             "RowHeight=30", "Range(5:5)",   "RowHeight=409",
                                             "Range(6:6)",   "RowHeight=30"};
  EXPECT_EQ(expected, seen);
}

TEST_F(SpreadsheetDialogueTest, NumberFormatsGroupedByFormat) {
  const char separator = FormatSettings.ListSeparator;
  // Each string is a format, an equals sign and an address. D4 is not joined to A1 and B2, since
  // the format of C3 interrupts the run.
  Excel.SetNumberFormats({"0,00=A1", "0,00=B2", "#=C3", "0,00=D4"}, nullptr);
  const std::vector<std::string> expected = {
      "WorkSheets.Range(A1" + std::string(1, separator) + "B2)",
      "Range.NumberFormat=0,00",
      "WorkSheets.Range(C3)",
      "Range.NumberFormat=#",
      "WorkSheets.Range(D4)",
      "Range.NumberFormat=0,00"};
  EXPECT_EQ(expected, Log->Calls);
}

TEST_F(SpreadsheetDialogueTest, PageSetupGoesThroughTheActiveSheet) {
  // The arguments after the orientation are the left, right, top and bottom margins. Each margin
  // fetches the active sheet and its page setup anew, while the orientation is set through the
  // sheet the wrapper already holds.
  Excel.SetPageSetup(poLandscape, 28, 14, 57, 0);
  const std::vector<std::string> expected = {
      "App.ActiveSheet",      "ActiveSheet.PageSetup",  "PageSetup.LeftMargin=28",
      "App.ActiveSheet",      "ActiveSheet.PageSetup",  "PageSetup.RightMargin=14",
      "App.ActiveSheet",      "ActiveSheet.PageSetup",  "PageSetup.TopMargin=57",
      "App.ActiveSheet",      "ActiveSheet.PageSetup",  "PageSetup.BottomMargin=0",
      "WorkSheets.PageSetup", "PageSetup.Orientation=2"};
  EXPECT_EQ(expected, Log->Calls);
}

// The operations that ignore the application's errors end quietly; the
// others pass them on.
TEST_F(SpreadsheetDialogueTest, ErrorsIgnoredOrPassedOnAsEachOperationSays) {
  // The range is chosen while nothing fails yet, because SetRangeBorders and MergeRange below work
  // on the current one.
  Excel.SetRange(1, 1, 2, 2);
  Log->Failing = {"LeftMargin", "ColumnWidth", "Style",    "NumberFormat",
                  "Linestyle",  "MergeCells",  "RowHeight"};
  EXPECT_NO_THROW(Excel.SetPageSetup(poPortrait, 1, 1, 1, 1));
  // The refused left margin ends the remaining margins as well, although the error itself is
  // swallowed.
  EXPECT_EQ(0u, CountCalls("RightMargin"));
  EXPECT_NO_THROW(Excel.SetColumnWidth(1, 10));
  EXPECT_NO_THROW(Excel.ApplyStyleName("A1", 1));
  EXPECT_NO_THROW(Excel.ApplyNumberFormat("A1", "0"));
  EXPECT_NO_THROW(Excel.ApplyBorders("A1", 15));
  EXPECT_NO_THROW(Excel.ApplyRangeGroups({{"A1", 1}}, 2, nullptr));
  EXPECT_THROW(Excel.SetRowHeight(1, 20), EOleSysError);
  EXPECT_THROW(Excel.SetRangeBorders(1), EOleSysError);
  EXPECT_THROW(Excel.MergeRange(), EOleSysError);
  // The current range stays what it was when choosing another one fails.
  Log->Failing = {"Range"};
  // Holding a reference keeps the old range object alive, so equal pointers below really mean the
  // same object and not a new one at a reused address.
  const Variant before = Excel.XlRange;
  Excel.SetRange(3, 3, 1, 1);
  EXPECT_EQ(before.VPointer(), Excel.XlRange.VPointer());
}

}  // namespace
