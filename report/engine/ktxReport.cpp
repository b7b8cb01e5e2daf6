#include "report/engine/ktxReport.h"

#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxDataSets.h"

TktxReport::TktxReport(TComponent* owner) : TktxComponent(owner) {}

TktxReport::~TktxReport() {
  // The objects go before the report part of this object does.
  Clear();
}

Variant TktxReport::Calc(const AnsiString&) {
  return Null();
}

TktxDataSet* TktxReport::FindReportDataSet(const AnsiString& userName) const {
  for (TktxDataSet* dataSet : DataSets)
    if (AnsiSameText(dataSet->UserName(), userName))
      return dataSet;
  return nullptr;
}
