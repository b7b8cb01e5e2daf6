// The report object: what its pages, views and datasets need of it. The
// report unit's own work (options, dataset lists, the script and the run)
// fills this in.
#pragma once

#include <vector>

#include "platform/runtime/Variants.h"
#include "report/engine/ktxComponent.h"
#include "report/engine/ktxVariables.h"

class TktxDataSet;

class TktxReport : public TktxComponent {
  RUNTIME_CLASS(TktxReport, TktxComponent)
 public:
  explicit TktxReport(TComponent* owner);
  ~TktxReport() override;

  // Engine option: objects look their datasets up in the process-wide list.
  bool UseProcessDataSetList = false;
  // The report's dataset list, searched by user name.
  std::vector<TktxDataSet*> DataSets;
  TktxVariables Variables;

  // The value of a script expression; the report run evaluates it.
  virtual Variant Calc(const AnsiString& expression);
  // The script variables "Value" and "Self" of the running report.
  virtual void SetValueVariable(const Variant&) {}
  virtual void SetSelfVariable(TktxComponent*) {}

  TktxDataSet* FindReportDataSet(const AnsiString& userName) const;
};
