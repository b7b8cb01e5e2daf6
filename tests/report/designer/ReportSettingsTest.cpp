// The report settings dialog over a designer window: printing, password,
// description and inheritance from a template in a temporary folder.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxEditReport.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxReportOptions.h"

namespace {

// Builds an answer that carries only a modal result, for message boxes where nothing else is
// chosen.
TDialogAnswer SettingsAnswer(TModalResult result) {
  TDialogAnswer answer;
  answer.Result = result;
  return answer;
}

class ReportSettingsTest : public testing::Test {
 protected:
  void SetUp() override {
    // The settings file goes into the temporary folder and is set before the designer is created.
    Report.IniFile = Folder.path().toStdString() + "/orvek.ini";
    Report.EngineOptions()->NewSilentMode = simSilent;
    Report.FileName = Folder.path().toStdString() + "/книга.kt3"_a;
    // The data page takes index 0, which makes Page1 Pages(1), the index a later test relies on.
    Report.EnsureDataPage();
    auto* page = new TktxReportPage(&Report);
    page->SetName("Page1");
    auto* data = new TktxMasterData(&Report);
    data->SetParent(page);
    data->SetName("Rows");
    Report.ReportOptions()->Name = "Книга учета"_a;
    Report.ReportOptions()->Description()->SetText("Доходы\r\nРасходы"_a);
    Report.PrintOptions()->Printer = "Бухгалтерия"_a;
    Report.PrintOptions()->Copies = 2;
    Designer.reset(TCustomForm::Create<TktxDesignerForm>(nullptr, &Report, false));
    Designer->Show();
    Designer->TemplateDir = Folder.path().toStdString() + "/шаблоны/"_a;
  }

  // A base template with a title band and a text in the templates folder.
  AnsiString MakeTemplate(const AnsiString& name) {
    // The folder doesn't exist until a test asks for a template.
    ForceDirectories(Designer->TemplateDir);
    // This report lives only until the function returns; the saved file is all that the tests use.
    TktxReport base(nullptr);
    base.EnsureDataPage();
    auto* page = new TktxReportPage(&base);
    page->SetName("Page1");
    auto* title = new TktxReportTitle(&base);
    title->SetParent(page);
    title->SetName("Title");
    auto* memo = new TktxMemoView(&base);
    memo->SetParent(title);
    memo->SetName("OrgName");
    memo->SetText(u"ООО «Ромашка»");
    const AnsiString file = Designer->TemplateDir + name;
    base.SaveToFile(file);
    return file;
  }

  // ShowModal blocks and runs its own event loop, so the action is queued first and executes once
  // that loop is running. The action must finish by closing the dialog, otherwise ShowModal
  // doesn't return.
  static TModalResult RunModal(TForm* dialog, std::function<void()> act) {
    QTimer::singleShot(0, [act] { act(); });
    return dialog->ShowModal();
  }

  // Members are destroyed in reverse order: the designer goes before the report it points to, and
  // the folder is removed last.
  QTemporaryDir Folder;
  TktxReport Report{nullptr};
  std::unique_ptr<TktxDesignerForm> Designer;
};

TEST_F(ReportSettingsTest, ShowsTheReportAndWritesItBackOnOk) {
  TktxReportEditorForm dialog(Designer.get());
  EXPECT_EQ("Настройки отчета"_a, dialog.Caption());
  const TModalResult result = RunModal(&dialog, [&] {
    EXPECT_EQ("По умолчанию"_a, dialog.PrintersLB->Items()->Strings(0));
    EXPECT_EQ("По умолчанию"_a, dialog.PrinterRowText(0));
    // A printer the system does not have selects no row.
    EXPECT_EQ(-1, dialog.PrintersLB->ItemIndex());
    EXPECT_EQ("2", dialog.CopiesE->Text());
    EXPECT_EQ("Книга учета"_a, dialog.NameE->Text());
    EXPECT_EQ("Этот отчет не наследован."_a, dialog.InheritStateL->Caption());
    EXPECT_FALSE(dialog.DetachRB->Enabled());
    EXPECT_TRUE(dialog.PasswordE->Enabled());

    // Row 0 is the default printer. Choosing it replaces the unknown name that had left the list
    // without a selection.
    dialog.PrintersLB->SetItemIndex(0);
    dialog.CopiesE->SetText("3");
    dialog.CollateCB->SetChecked(false);
    dialog.DoublePassCB->SetChecked(true);
    dialog.PrintIfEmptyCB->SetChecked(false);
    dialog.PasswordE->SetText("пароль"_a);
    dialog.AuthorE->SetText("Главбух Иванова"_a);
    dialog.DescriptionE->Lines()->SetText("Книга за 2024 год"_a);
    dialog.MajorE->SetText("2");
    dialog.BuildE->SetText("15");
    dialog.OKB->Click();
  });
  ASSERT_EQ(mrOk, result);
  EXPECT_EQ("По умолчанию"_a, Report.PrintOptions()->Printer);
  EXPECT_EQ(3, Report.PrintOptions()->Copies);
  EXPECT_FALSE(Report.PrintOptions()->Collate);
  EXPECT_TRUE(Report.EngineOptions()->DoublePass);
  EXPECT_FALSE(Report.EngineOptions()->PrintIfEmpty);
  EXPECT_EQ("пароль"_a, Report.ReportOptions()->Password);
  EXPECT_EQ("Главбух Иванова"_a, Report.ReportOptions()->Author);
  // A string list ends its text with a line break, which Trim takes off before the comparison.
  EXPECT_EQ("Книга за 2024 год"_a, Trim(Report.ReportOptions()->Description()->Text()));
  EXPECT_EQ("2", Report.ReportOptions()->VersionMajor);
  EXPECT_EQ("15", Report.ReportOptions()->VersionBuild);
}

// When the password equals the preset one, the field is disabled and left empty. Pressing OK must
// not store that emptiness as a new password, though other fields such as the copies are still
// written.
TEST_F(ReportSettingsTest, CancelAndAHiddenPasswordKeepWhatTheReportHas) {
  Report.ReportOptions()->Password = "секрет"_a;
  Report.ReportOptions()->PresetPassword = "секрет"_a;
  TktxReportEditorForm dialog(Designer.get());
  RunModal(&dialog, [&] {
    EXPECT_FALSE(dialog.PasswordE->Enabled());
    EXPECT_TRUE(dialog.PasswordE->Text().empty());
    dialog.CopiesE->SetText("5");
    dialog.OKB->Click();
  });
  EXPECT_EQ("секрет"_a, Report.ReportOptions()->Password);
  EXPECT_EQ(5, Report.PrintOptions()->Copies);

  TktxReportEditorForm second(Designer.get());
  RunModal(&second, [&] {
    second.NameE->SetText("Другое"_a);
    second.CancelB->Click();
  });
  EXPECT_EQ("Книга учета"_a, Report.ReportOptions()->Name);
}

// All input is checked before anything is written, so a bad copy count also holds back the new
// name. Once the count is corrected, with blanks around it allowed, the same dialog writes both.
TEST_F(ReportSettingsTest, CopiesThatAreNotANumberKeepTheDialogOpenAndChangeNothing) {
  TktxReportEditorForm dialog(Designer.get());
  // Answers the error message that CloseQuery will show; it must be queued beforehand because that
  // message waits for a reply.
  AnswerNextDialog(SettingsAnswer(mrOk));
  const TModalResult result = RunModal(&dialog, [&] {
    dialog.CopiesE->SetText("две"_a);
    dialog.NameE->SetText("Новое имя"_a);
    // What the modal loop asks when OK is pressed.
    dialog.SetModalResult(mrOk);
    // Called directly so that the refusal can be checked while the dialog is still open.
    EXPECT_FALSE(dialog.CloseQuery());
    EXPECT_EQ("Число копий 'две' должно быть целым числом"_a, LastShownDialog().Text);
    EXPECT_EQ("Книга учета"_a, Report.ReportOptions()->Name);
    dialog.CopiesE->SetText(" 4 ");
    dialog.OKB->Click();
  });
  EXPECT_EQ(mrOk, result);
  EXPECT_EQ(4, Report.PrintOptions()->Copies);
  EXPECT_EQ("Новое имя"_a, Report.ReportOptions()->Name);
}

// The list is sorted by name, not by creation: Бланк.kt3 is written second but takes row 0, so row
// 1 selects Основа.kt3.
TEST_F(ReportSettingsTest, InheritsFromAChosenTemplateAndDetachesAgain) {
  MakeTemplate("Основа.kt3"_a);
  MakeTemplate("Бланк.kt3"_a);
  TktxReportEditorForm dialog(Designer.get());
  RunModal(&dialog, [&] {
    ASSERT_EQ(2, dialog.InheritLV->Items()->Count());
    EXPECT_EQ("Бланк.kt3"_a, dialog.InheritLV->Items()->Item(0)->Caption());
    EXPECT_EQ(Designer->TemplateDir, dialog.PathE->Text());
    dialog.PageControl->SetActivePage(dialog.InheritTS);
    // The handler is called by hand because the page was switched in code and not by a user's
    // click.
    dialog.PageControl->OnChange(dialog.PageControl);
    EXPECT_FALSE(dialog.OKB->Default());
    dialog.InheritRB->SetChecked(true);
    dialog.InheritLV->SetItemIndex(1);
    dialog.OKB->Click();
  });
  // The template is recorded by a path relative to the folder that also holds the report file, not
  // by its full path.
  EXPECT_EQ("шаблоны/Основа.kt3"_a, Report.ParentReport());
  auto* memo = dynamic_cast<TktxMemoView*>(Report.FindObject("OrgName"));
  ASSERT_TRUE(memo);
  EXPECT_TRUE(memo->IsInherited());
  // Inheriting adds the template's objects and keeps the report's own, so Rows is still found.
  EXPECT_TRUE(Report.FindObject("Rows"));
  // The designer shows the rebuilt report.
  EXPECT_EQ(Report.Pages(1), Designer->Page);

  // A new dialog is needed because the state shown is that of the report when the dialog opens.
  TktxReportEditorForm again(Designer.get());
  RunModal(&again, [&] {
    EXPECT_EQ("Этот отчет наследован от базового: шаблоны/Основа.kt3"_a,
              again.InheritStateL->Caption());
    EXPECT_TRUE(again.DetachRB->Enabled());
    again.DetachRB->SetChecked(true);
    again.OKB->Click();
  });
  EXPECT_TRUE(Report.ParentReport().empty());
}

// A template is available but no row is selected, so OK has nothing to inherit from. The object
// count is taken beforehand to show that the report was not rebuilt with additional objects.
TEST_F(ReportSettingsTest, InheritingWithNoTemplateChosenChangesNothing) {
  MakeTemplate("Основа.kt3"_a);
  const Integer objects = Integer(Report.AllObjects().size());
  TktxReportEditorForm dialog(Designer.get());
  RunModal(&dialog, [&] {
    dialog.InheritRB->SetChecked(true);
    dialog.OKB->Click();
  });
  EXPECT_TRUE(Report.ParentReport().empty());
  EXPECT_EQ(objects, Integer(Report.AllObjects().size()));
}

TEST_F(ReportSettingsTest, TheReportMenuCommandMarksTheReportModified) {
  Designer->SetModified(false);
  // The menu command creates the dialog itself, so the test has no pointer to it and looks through
  // the open forms instead. The timer has to be set before Execute, which blocks until the dialog
  // closes.
  QTimer::singleShot(0, [] {
    for (Integer i = 0; i < Screen->FormCount(); ++i)
      if (auto* dialog = dynamic_cast<TktxReportEditorForm*>(Screen->Forms(i)))
        dialog->OKB->Click();
  });
  Designer->ReportOptionsCmd->Execute();
  EXPECT_TRUE(Designer->Modified);
}

}  // namespace
