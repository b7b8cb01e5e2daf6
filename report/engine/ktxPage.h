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

  // Paper and margins in millimetres.
  Extended PaperWidth = 0, PaperHeight = 0;
  Extended LeftMargin = 0, TopMargin = 0, RightMargin = 0, BottomMargin = 0;
  virtual void SetPaperWidth(Extended value) { PaperWidth = value; }
  virtual void SetPaperHeight(Extended value) { PaperHeight = value; }
  // The page's default paper and margins.
  virtual void SetDefaults() {}
};
