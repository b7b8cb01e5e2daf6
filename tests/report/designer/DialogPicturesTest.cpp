// Every dialog of the designer shown modally over a designer window, its
// picture saved into the build folder (ui-renders/designer-*.png) and its
// layout checked: captions that fit, nothing cut off or covered.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

#include "platform/runtime/Cp1251Literal.h"
#include "report/designer/ktxConnItemEdit.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxEditDataBand.h"
#include "report/designer/ktxEditExpr.h"
#include "report/designer/ktxEditFormat.h"
#include "report/designer/ktxEditFrame.h"
#include "report/designer/ktxEditGroup.h"
#include "report/designer/ktxEditHighlight.h"
#include "report/designer/ktxEditPage.h"
#include "report/designer/ktxEditStrings.h"
#include "report/designer/ktxEditSysMemo.h"
#include "report/designer/ktxEditTabOrder.h"
#include "report/designer/ktxEvaluateForm.h"
#include "report/designer/ktxStdWizard.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxDataSets.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPictureView.h"
#include "report/engine/ktxReport.h"
#include "tests/app/ModalWatcher.h"
#include "tests/platform/ui/FormLayoutCheck.h"

namespace {

// Builds a small report with one data set and a page that holds a group header and a master data
// band, then shows the designer on it. The tests pass that window to the dialogs they construct,
// or open dialogs through its commands.
class DialogPicturesTest : public testing::Test {
 protected:
  void SetUp() override {
    // The settings go to a temporary folder made anew for each test, so what one test stores can't
    // change how the dialogs of the next one look.
    Report.IniFile = SettingsDir.path().toStdString() + "/orvek.ini";
    auto* book = new TktxUserDataSet(&Report);
    book->SetUserName("Книга"_a);
    // One field per line: this gives the data set two fields, and the texts and conditions of the
    // tests name the first of them.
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
    Memo = new TktxMemoView(&Report);
    Memo->SetParent(Data);
    Memo->SetName("Memo1");
    Memo->Memo()->SetText(u"[Книга.\"Сумма\"]");
    Picture = new TktxPictureView(&Report);
    Picture->SetParent(Data);
    Picture->SetName("Picture1");
    Designer.reset(TCustomForm::Create<TktxDesignerForm>(nullptr, &Report, false));
    Designer->Show();
  }

  // Shows the dialog modally as the designer does, looks at it and closes it.
  static void Look(TForm* dialog, const std::string& name) {
    // Queued before ShowModal, because ShowModal blocks until the dialog closes. The timer fires
    // inside the dialog's own event loop, when the dialog is already showing; queued after the
    // call it would come too late.
    QTimer::singleShot(0, [=] {
      ExpectFormLaidOut(dialog, "designer-" + name);
      // Setting the result is what lets ShowModal return; without it the test would hang here.
      dialog->SetModalResult(mrCancel);
    });
    dialog->ShowModal();
  }

  QTemporaryDir SettingsDir;
  TktxReport Report{nullptr};
  TktxGroupHeader* Group = nullptr;
  TktxMasterData* Data = nullptr;
  TktxMemoView* Memo = nullptr;
  TktxPictureView* Picture = nullptr;
  // Declared last so that it is destroyed first: the designer works on Report, and both use the
  // folder declared above them.
  std::unique_ptr<TktxDesignerForm> Designer;
};

TEST_F(DialogPicturesTest, PageDataBandGroupAndStringDialogs) {
  TktxPageEditorForm page(Designer.get());
  Look(&page, "page");
  TktxDataBandEditorForm band(Designer.get(), Data);
  Look(&band, "data-band");
  // Set before the editor is built, so the dialog opens with a condition to show.
  Group->Condition = "Книга.\"Сумма\""_a;
  TktxGroupEditorForm group(Designer.get(), Group);
  Look(&group, "group");
  TktxStringsEditorForm strings(Designer.get());
  strings.Memo->Lines()->SetText("Приход\nРасход"_a);
  Look(&strings, "strings");
}

// The editors that other dialogs open: text formats, highlights, frames,
// system texts, expressions, the tab order, a connection, the evaluate
// window and the standard report wizard.
TEST_F(DialogPicturesTest, NestedEditorsAndTheWizard) {
  TktxFormatEditorForm format(Designer.get());
  Look(&format, "format");
  TktxHighlightEditorForm highlight(Designer.get());
  Look(&highlight, "highlight");
  TktxFrameEditorForm frame(Designer.get());
  Look(&frame, "frame");
  TktxSysMemoEditorForm sysMemo(Designer.get());
  Look(&sysMemo, "system-text");
  TktxExprEditorForm expression(Designer.get());
  Look(&expression, "expression");
  // The tab order editor is given nothing but the designer, so the command for a new dialog runs
  // first to put the designer into the state the editor works on.
  Designer->NewDialogCmdExecute(nullptr);
  TktxTabOrderEditorForm tabOrder(Designer.get());
  Look(&tabOrder, "tab-order");
  TktxConnectionItemEdit connection(Designer.get());
  Look(&connection, "connection");
  TktxEvaluateForm evaluate(Designer.get());
  Look(&evaluate, "evaluate");
  TktxStdWizardForm wizard(Designer.get(), Designer.get(), false);
  Look(&wizard, "wizard");
}

// The dialogs of the designer's commands and of its objects' editors, each
// opened as the user opens it: its picture is named after its class.
TEST_F(DialogPicturesTest, DialogsOfTheCommandsAndObjects) {
  // Faults are gathered and checked at the end, so one run reports on every dialog instead of
  // stopping at the first bad one.
  std::vector<std::string> faults;
  ModalWatcher<TForm> watcher([&](TForm* dialog) {
    for (const std::string& fault :
         LookAtForm(dialog, "designer-" + std::string(dialog->ClassName())))
      faults.push_back(fault);
    // Each dialog is cancelled, so the command that opened it returns and the next one can run.
    dialog->SetModalResult(mrCancel);
  });
  const TAction* commands[] = {Designer->PageSettingsCmd,  Designer->ReportDataCmd,
                               Designer->VariablesCmd,     Designer->ReportStylesCmd,
                               Designer->ReportOptionsCmd, Designer->OptionsCmd,
                               Designer->AboutCmd,         Designer->NewItemCmd};
  for (const TAction* command : commands)
    const_cast<TAction*>(command)->Execute();
  Designer->ConnectionsMI->Click();

  for (TktxComponent* object : std::initializer_list<TktxComponent*>{Memo, Picture}) {
    Designer->SelectObjects({object});
    // The selection is made in code, so the handler for a changed selection is called by hand
    // before the edit command acts on it.
    Designer->DoSelectionChanged(nullptr);
    Designer->EditCmd->Execute();
  }
  // Eight commands, the connections menu item and two objects make 11. A command that opened no
  // dialog would pass unnoticed without this count.
  EXPECT_EQ(watcher.Count(), 11);
  // The designer window is shown without being modal, so it is looked at directly and not through
  // the watcher.
  for (const std::string& fault : LookAtForm(Designer.get(), "designer-window"))
    faults.push_back(fault);
  EXPECT_THAT(faults, testing::IsEmpty());
}

}  // namespace
