// Every dialog of the designer shown modally over a designer window, its
// picture saved into the build folder (ui-renders/designer-*.png) and its
// layout checked: captions that fit, nothing cut off or covered.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

#include "platform/runtime/Cp1251Literal.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxEditDataBand.h"
#include "report/designer/ktxEditGroup.h"
#include "report/designer/ktxEditPage.h"
#include "report/designer/ktxEditStrings.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxDataSets.h"
#include "report/engine/ktxReport.h"
#include "tests/platform/ui/FormLayoutCheck.h"

namespace {

class DialogPicturesTest : public testing::Test {
 protected:
  void SetUp() override {
    Report.IniFile = SettingsDir.path().toStdString() + "/orvek.ini";
    auto* book = new TktxUserDataSet(&Report);
    book->SetUserName("Книга"_a);
    book->Fields()->SetText("Сумма\nДата"_a);
    Report.DataSets->Add(book);
    Report.EnsureDataPage();
    auto* page = new TktxReportPage(&Report);
    page->SetName("Page1");
    page->SetDefaults();
    Group = new TktxGroupHeader(&Report);
    Group->SetParent(page);
    Group->SetName("GroupHeader1");
    Data = new TktxMasterData(&Report);
    Data->SetParent(page);
    Data->SetName("MasterData1");
    Data->SetDataSet(book);
    Designer.reset(TCustomForm::Create<TktxDesignerForm>(nullptr, &Report, false));
    Designer->Show();
  }

  // Shows the dialog modally as the designer does, looks at it and closes it.
  static void Look(TForm* dialog, const std::string& name) {
    QTimer::singleShot(0, [=] {
      ExpectFormLaidOut(dialog, "designer-" + name);
      dialog->SetModalResult(mrCancel);
    });
    dialog->ShowModal();
  }

  QTemporaryDir SettingsDir;
  TktxReport Report{nullptr};
  TktxGroupHeader* Group = nullptr;
  TktxMasterData* Data = nullptr;
  std::unique_ptr<TktxDesignerForm> Designer;
};

TEST_F(DialogPicturesTest, PageDataBandGroupAndStringDialogs) {
  TktxPageEditorForm page(Designer.get());
  Look(&page, "page");
  TktxDataBandEditorForm band(Designer.get(), Data);
  Look(&band, "data-band");
  Group->Condition = "Книга.\"Сумма\""_a;
  TktxGroupEditorForm group(Designer.get(), Group);
  Look(&group, "group");
  TktxStringsEditorForm strings(Designer.get());
  strings.Memo->Lines()->SetText("Приход\nРасход"_a);
  Look(&strings, "strings");
}

}  // namespace
