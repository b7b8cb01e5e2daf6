/*
 * Sets up a quiet report whose output goes into a recording store and fills it with texts and
 * datasets for the engine tests. SetUp has to make the data page before Page1, because AddData
 * puts its datasets on page 0. Run prepares the report and ErrorsText gives the reason when that
 * fails.
 */
#include "tests/report/engine/EngineSupport.h"

#include <QString>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/SysUtils.h"

void EngineFixture::SetUp() {
  Report.EngineOptions()->NewSilentMode = simSilent;
  Report.EngineOptions()->UseProcessDataSetList = false;
  // Tests look at the objects they built after the run.
  Report.EngineOptions()->DestroyForms = false;
  Report.SetPreviewPages(std::make_unique<TRecordingPages>(&Report));
  // The cast is valid because the store was installed just above; the report holds it, and Pages
  // merely points to it.
  Pages = static_cast<TRecordingPages*>(Report.PreviewPages());
  Report.EnsureDataPage();
  Page = new TktxReportPage(&Report);
  Page->SetName("Page1");
  Page->LeftMargin = Page->RightMargin = Page->TopMargin = Page->BottomMargin = 10;
}

TktxMemoView* EngineFixture::AddText(TktxBand* band, const char* name, const char* text,
                                     Extended top, Extended height, Extended left, Extended width) {
  auto* memo = new TktxMemoView(&Report);
  memo->SetParent(band);
  memo->SetName(name);
  memo->SetBounds(left, top, width, height);
  memo->SetText(QString::fromUtf8(text).toStdU16String());
  return memo;
}

TktxUserDataSet* EngineFixture::AddData(const AnsiString& userName, const TTableData& table) {
  // The rows are copied to the heap, so the pointer the handler captures stays good when Tables
  // grows or the caller's table goes away.
  Tables.push_back(std::make_unique<TTableData>(table));
  TTableData* rows = Tables.back().get();
  auto* data = new TktxUserDataSet(&Report);
  data->SetParent(Report.Pages(0));  // the data page
  data->SetUserName(userName);
  data->RangeEnd = reCount;
  data->RangeEndCount = Integer(rows->Rows.size());
  for (const AnsiString& field : rows->Fields)
    data->Fields()->Add(field);
  data->OnGetValue = [data, rows](const AnsiString& name, Variant& value) {
    // An unknown field or a record past the end leaves value as it was.
    for (size_t i = 0; i < rows->Fields.size(); ++i)
      if (AnsiSameText(rows->Fields[i], name) && data->RecNo < Integer(rows->Rows.size()))
        value = rows->Rows[size_t(data->RecNo)][i];
  };
  Report.DataSets->Add(data);
  return data;
}

bool EngineFixture::Run() {
  return Report.PrepareReport();
}

std::string EngineFixture::ErrorsText() const {
  return AnsiToUtf8(Report.Errors->Text());
}
