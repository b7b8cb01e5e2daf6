// Report pages built in code for the export tests, and the export protocol
// run over them as the prepared pages drive a filter: Start, then per page
// StartPage, ExportObject for each band and each of its objects, FinishPage,
// and Finish.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/Streams.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxClass.h"
#include "report/engine/ktxLineView.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPage.h"

class TExportPages {
 public:
  // An A4 page with margins of margin millimetres, placed at its margins as
  // the prepared pages place a page before exporting it.
  TktxReportPage* AddPage(Extended margin = 10) {
    auto page = std::make_unique<TktxReportPage>(nullptr);
    page->PaperWidth = 210;
    page->PaperHeight = 297;
    page->LeftMargin = page->TopMargin = page->RightMargin = page->BottomMargin = margin;
    page->SetBounds(margin * kt1cm / 10, margin * kt1cm / 10, 793.7, 1122.5);
    FPages.push_back(std::move(page));
    return FPages.back().get();
  }

  template <typename TBand = TktxMasterData>
  TBand* AddBand(TktxReportPage* page, Extended top, Extended height) {
    auto* band = new TBand(page);
    band->SetBounds(0, top, 718, height);
    return band;
  }

  static TktxMemoView* AddMemo(TktxBand* band, Extended left, Extended top, Extended width,
                               Extended height, const WideString& text) {
    auto* memo = new TktxMemoView(band);
    memo->SetBounds(left, top, width, height);
    memo->SetText(text);
    return memo;
  }

  // A money cell: right-aligned, framed, two decimals with blanks between
  // thousands and a comma before the kopecks.
  static TktxMemoView* AddMoney(TktxBand* band, Extended left, Extended top,
                                const WideString& text) {
    TktxMemoView* memo = AddMemo(band, left, top, 100, 20, text);
    memo->HAlign = haRight;
    memo->Frame()->Typ = TktxFrameTypes{ftLeft, ftRight, ftTop, ftBottom};
    memo->DisplayFormat()->Kind = fkNumeric;
    memo->DisplayFormat()->FormatStr = "%2.2n";
    memo->DisplayFormat()->DecimalSeparator = ",";
    memo->DisplayFormat()->ThousandSeparator = " ";
    return memo;
  }

  // Runs the export protocol; false when Start refused.
  bool Export(TktxCustomExportFilter* filter) {
    if (!filter->Start())
      return false;
    for (size_t i = 0; i < FPages.size(); ++i) {
      TktxReportPage* page = FPages[i].get();
      filter->StartPage(page, Integer(i));
      for (TktxComponent* band : page->Objects()) {
        filter->ExportObject(band);
        for (TktxComponent* obj : band->Objects())
          filter->ExportObject(obj);
      }
      filter->FinishPage(page, Integer(i));
    }
    filter->Finish();
    return true;
  }

 private:
  std::vector<std::unique_ptr<TktxReportPage>> FPages;
};

// How often part occurs in text (overlapping occurrences counted).
inline size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++n;
  return n;
}

// The bytes of a file as written.
inline AnsiString ReadFile(const AnsiString& fileName) {
  TMemoryStream stream;
  stream.LoadFromFile(fileName);
  return AnsiString(stream.Bytes());
}
