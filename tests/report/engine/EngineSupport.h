// Building report templates in code for engine tests: a report with a
// recording store, bands, text objects, and user datasets over tables of
// rows.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Cp1251Literal.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxDataSets.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxReport.h"
#include "tests/report/engine/RecordingPages.h"

// A user dataset over rows of named values.
struct TTableData {
  std::vector<AnsiString> Fields;
  std::vector<std::vector<Variant>> Rows;
};

class EngineFixture : public testing::Test {
 public:
  void SetUp() override;

  // A band of the class on the page, named and placed.
  template <class B>
  B* AddBand(const char* name, Extended top, Extended height, TktxComponent* parent = nullptr) {
    auto* band = new B(&Report);
    band->SetParent(parent ? parent : Page);
    band->SetName(name);
    band->SetBounds(0, top, 600, height);
    return band;
  }
  // A text object of a band; text in UTF-8.
  TktxMemoView* AddText(TktxBand* band, const char* name, const char* text, Extended top = 0,
                        Extended height = 18, Extended left = 0, Extended width = 200);
  // A user dataset over the table, included in the report under the name.
  TktxUserDataSet* AddData(const AnsiString& userName, const TTableData& table);
  // Runs the report; false when it failed (Errors says why).
  bool Run();
  std::string ErrorsText() const;

  TktxReport Report{nullptr};
  TktxReportPage* Page = nullptr;
  TRecordingPages* Pages = nullptr;
  std::vector<std::unique_ptr<TTableData>> Tables;
};
