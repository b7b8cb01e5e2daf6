// The dialogs of the preview and the exports shown modally as they are
// opened, their pictures saved into the build folder
// (ui-renders/output-*.png) and their layout checked.
#include <gtest/gtest.h>

#include <memory>

#include "report/engine/ktxPage.h"
#include "report/engine/ktxReport.h"
#include "report/output/ktxExportHTML.h"
#include "report/output/ktxExportODF.h"
#include "report/output/ktxExportPDF.h"
#include "report/output/ktxExportRTF.h"
#include "report/output/ktxExportXLS.h"
#include "report/output/ktxPassw.h"
#include "report/output/ktxPreviewPageSettings.h"
#include "report/output/ktxSearchDialog.h"
#include "tests/app/ModalWatcher.h"
#include "tests/platform/ui/FormLayoutCheck.h"

namespace {

// The watcher answers each dialog from inside ShowModal, which does not return until its dialog
// closes, so the watcher has to exist before the first one opens.
TEST(OutputDialogPicturesTest, PageSettingsSearchPasswordAndEveryExportsOptions) {
  std::vector<std::string> faults;
  Integer shown = 0;
  ModalWatcher<TForm> watcher([&](TForm* dialog) {
    // The counter rises before it is used, so the names begin at "output-1-" and follow the order
    // of opening, which keeps the pictures apart.
    const std::string name = "output-" + std::to_string(++shown) + "-" + dialog->ClassName();
    for (const std::string& fault : LookAtForm(dialog, name))
      faults.push_back(fault);
    // Without a modal result the ShowModal that opened this dialog would not return and the next
    // one would never be reached.
    dialog->SetModalResult(mrCancel);
  });
  TktxReport report(nullptr);
  auto* page = new TktxReportPage(&report);
  page->SetDefaults();
  // Declared after the report, the forms are destroyed before the report and page they were given.
  std::unique_ptr<TForm> forms[] = {std::make_unique<TktxPageSettingsForm>(nullptr, page, &report),
                                    std::make_unique<TktxSearchDialog>(nullptr),
                                    std::make_unique<TktxPasswordForm>(nullptr)};
  for (const auto& form : forms)
    form->ShowModal();
  TktxRTFExport rtf(nullptr);
  TktxXLSExport xls(nullptr);
  TktxODSExport ods(nullptr);
  TktxHTMLExport html(nullptr);
  TktxPDFExport pdf(nullptr);
  for (TktxCustomExportFilter* filter :
       std::initializer_list<TktxCustomExportFilter*>{&rtf, &xls, &ods, &html, &pdf}) {
    filter->Report = &report;
    filter->ShowModal();
  }
  // Three forms and five export filters make 8; a dialog that failed to open would lower the
  // count.
  EXPECT_EQ(8, watcher.Count());
  for (const std::string& fault : faults)
    ADD_FAILURE() << fault;
}

}  // namespace
