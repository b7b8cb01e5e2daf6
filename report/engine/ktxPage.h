// The report page: what the bands and the sub-report object need of it.
// The page unit's own work (paper, margins, columns, the page's bands)
// fills this in.
#pragma once

#include "report/engine/ktxComponent.h"

class TktxSubreport;
class TWinControl;

// The common base of the report's pages.
class TktxPage : public TktxComponent {
  RUNTIME_CLASS(TktxPage, TktxComponent)
 public:
  using TktxComponent::TktxComponent;
};

// A dialog window the report shows from its script.
class TktxDialogPage : public TktxPage {
  RUNTIME_CLASS(TktxDialogPage, TktxPage)
 public:
  using TktxPage::TktxPage;
  // The window the page's controls live in; none until the page has one.
  virtual TWinControl* Form() const { return nullptr; }
};

class TktxReportPage : public TktxPage {
  RUNTIME_CLASS(TktxReportPage, TktxPage)
 public:
  using TktxPage::TktxPage;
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
