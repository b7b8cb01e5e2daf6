// The report page: what the bands and the sub-report object need of it.
// The page unit's own work (paper, margins, columns, the page's bands)
// fills this in.
#pragma once

#include "report/engine/ktxComponent.h"

class TktxSubreport;

class TktxReportPage : public TktxComponent {
  RUNTIME_CLASS(TktxReportPage, TktxComponent)
 public:
  using TktxComponent::TktxComponent;
  ~TktxReportPage() override;

  // The sub-report object that embeds this page, if any.
  TktxSubreport* Subreport = nullptr;
};
