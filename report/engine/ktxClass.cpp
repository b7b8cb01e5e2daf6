#include "report/engine/ktxClass.h"

#include <algorithm>

#include "platform/runtime/TypInfo.h"

TktxCustomEngine::TktxCustomEngine(TktxReport* report) : Report(report) {}

TktxCustomEngine::~TktxCustomEngine() = default;

TktxCustomEngine* TktxCustomOutline::Engine() const {
  return PreviewPages ? PreviewPages->Engine : nullptr;
}

TktxCustomPreviewPages::~TktxCustomPreviewPages() = default;

TktxCustomDesigner::TktxCustomDesigner(TComponent* owner, TktxReport* report, bool previewDesigner)
    : TForm(owner), Report(report), IsPreviewDesigner(previewDesigner) {}

TktxCustomDesigner::~TktxCustomDesigner() = default;

void TktxCustomDesigner::SetModified(bool value) {
  Modified = value;
}

TktxCustomWizard::TktxCustomWizard(TComponent* owner) : TComponent(owner) {
  Designer = dynamic_cast<TktxCustomDesigner*>(owner);
  if (Designer)
    Report = Designer->Report;
}

// ---------------------------------------------------------------------------
// Export filters

namespace {

[[maybe_unused]] const bool kExportFilterProperties = RegisterProperties<TktxCustomExportFilter>(
    Property("ShowDialog", &TktxCustomExportFilter::ShowDialog, &TktxCustomExportFilter::ShowDialog)
        .Default(true),
    Property("FileName", &TktxCustomExportFilter::FileName, &TktxCustomExportFilter::FileName),
    Property("ExportNotPrintable", &TktxCustomExportFilter::ExportNotPrintable,
             &TktxCustomExportFilter::ExportNotPrintable)
        .Default(false),
    Property("UseFileCache", &TktxCustomExportFilter::UseFileCache,
             &TktxCustomExportFilter::UseFileCache),
    Property("DefaultPath", &TktxCustomExportFilter::DefaultPath,
             &TktxCustomExportFilter::DefaultPath),
    Property("ShowProgress", &TktxCustomExportFilter::ShowProgress,
             &TktxCustomExportFilter::ShowProgress),
    Property("OverwritePrompt", &TktxCustomExportFilter::OverwritePrompt,
             &TktxCustomExportFilter::OverwritePrompt),
    Property("CreationTime", &TktxCustomExportFilter::CreationTime,
             &TktxCustomExportFilter::CreationTime)
        .TypeName("TDateTime"),
    Property("DataOnly", &TktxCustomExportFilter::DataOnly, &TktxCustomExportFilter::DataOnly),
    Property("OnBeginExport", &TktxCustomExportFilter::OnBeginExport,
             &TktxCustomExportFilter::OnBeginExport));

}  // namespace

TktxCustomExportFilter::TktxCustomExportFilter(TComponent* owner, bool noRegister)
    : TComponent(owner), FNoRegister(noRegister) {
  if (!FNoRegister)
    ktxExportFilters().Register(this);
}

TktxCustomExportFilter::~TktxCustomExportFilter() {
  if (!FNoRegister)
    ktxExportFilters().Unregister(this);
}

void TktxExportFilterCollection::Register(TktxCustomExportFilter* filter) {
  if (std::find(FItems.begin(), FItems.end(), filter) == FItems.end())
    FItems.push_back(filter);
}

void TktxExportFilterCollection::Unregister(TktxCustomExportFilter* filter) {
  std::erase(FItems, filter);
}

TktxExportFilterCollection& ktxExportFilters() {
  static TktxExportFilterCollection filters;
  return filters;
}
