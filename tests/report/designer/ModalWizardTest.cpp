// The standard report wizard run from the designer's "New..." gallery as
// the user runs it, over a report whose only dataset is not a database one.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/runtime/Cp1251Literal.h"
#include "platform/ui/Dialogs.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxNewItem.h"
#include "report/designer/ktxStdWizard.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxRes.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/UserInput.h"
#include "tests/platform/ui/WindowSystemEvents.h"
#include "tests/report/designer/ModalDesigner.h"

namespace {

using WizardFromGalleryTest = ModalDesignerFixture;

// A double click on the gallery's entry of the wizard with that description.
void RunFromGallery(TktxDesignerForm* form, const AnsiString& description) {
  ModalWatcher<TktxNewItemForm> gallery([&](TktxNewItemForm* f) {
    Integer entry = -1;
    for (Integer i = 0; i < f->ItemsLV->Items()->Count(); ++i)
      if (f->ItemsLV->Items()->Item(i)->Caption() == description)
        entry = i;
    ASSERT_GE(entry, 0);
    const TRect r = f->ItemsLV->ItemRect(entry);
    const Integer x = (r.Left + r.Right) / 2, y = (r.Top + r.Bottom) / 2;
    UserMouse(f->ItemsLV, QEvent::MouseMove, x, y);
    UserDoubleClickPress(f->ItemsLV, x, y);
    UserMouse(f->ItemsLV, QEvent::MouseButtonRelease, x, y);
  });
  ChooseFromMenu(form, form->FileMI, form->NewItemCmd);
  EXPECT_EQ(gallery.Count(), 1);
}

std::vector<TktxBand*> BandsOf(TktxReport& report) {
  std::vector<TktxBand*> bands;
  for (TktxComponent* obj : report.Pages(1)->Objects())
    if (auto* band = dynamic_cast<TktxBand*>(obj))
      bands.push_back(band);
  return bands;
}

// No database dataset: the wizard offers none and no fields; Finish pressed
// all the same builds the bare report and the designer takes it as a
// change. Run again and closed by the title bar, the wizard leaves the
// emptied report.
TEST_F(WizardFromGalleryTest, WithoutADatabaseDatasetFinishBuildsTheBareReport) {
  bool modified = false;
  std::vector<AnsiString> bandClasses;
  Integer emptiedObjects = -1;
  Design([&](TktxDesignerForm* form) {
    form->SetModified(false);
    {
      ModalWatcher<TktxStdWizardForm> wizard([&](TktxStdWizardForm* f) {
        EXPECT_EQ(f->Caption(), "Мастер отчетов"_a);
        EXPECT_EQ(f->DatasetsCB->Items()->Count(), 0);
        UserClick(f->NextB);
        EXPECT_EQ(f->Pages->ActivePage(), f->FieldsTab);
        EXPECT_EQ(f->FieldsLB->Items()->Count(), 0);
        UserClick(f->AddAllFieldsB);
        UserClick(f->AddFieldB);
        EXPECT_EQ(f->SelectedFieldsLB->Items()->Count(), 0);
        UserClick(f->NextB);
        UserClick(f->AddGroupB);
        EXPECT_EQ(f->GroupsLB->Items()->Count(), 0);
        UserClick(f->FinishB);
      });
      RunFromGallery(form, GetResources()->Get("wzStd"));
      EXPECT_EQ(wizard.Count(), 1);
    }
    modified = form->Modified;
    for (TktxBand* band : BandsOf(Report))
      bandClasses.push_back(band->ClassName());

    ModalWatcher<TktxStdWizardForm> closed(
        [&](TktxStdWizardForm* f) { SystemCloseRequest(f->Handle()); });
    TDialogAnswer no;
    no.Result = mrNo;
    AnswerNextDialog(no);  // the built report is not saved
    RunFromGallery(form, GetResources()->Get("wzStd"));
    EXPECT_EQ(closed.Count(), 1);
    emptiedObjects = Integer(Report.Pages(1)->Objects().size());
    EXPECT_EQ(form->Page, Report.Pages(1));
  });
  EXPECT_TRUE(modified);
  std::sort(bandClasses.begin(), bandClasses.end());
  EXPECT_EQ(bandClasses, (std::vector<AnsiString>{"TktxMasterData", "TktxPageFooter",
                                                  "TktxPageHeader", "TktxReportTitle"}));
  EXPECT_EQ(emptiedObjects, 0);
  EXPECT_EQ(Report.PagesCount(), 2);
}

}  // namespace
