// The "New..." gallery of the designer shown modally, its template page
// worked with the mouse and keys through the window system.
#include <gtest/gtest.h>

#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ListViews.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxNewItem.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPage.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/UserInput.h"
#include "tests/report/designer/ModalDesigner.h"

namespace {

class NewItemUserTest : public ModalDesignerFixture {
 protected:
  void SetUp() override {
    ModalDesignerFixture::SetUp();
    Folder = AnsiString(SettingsDir.path().toStdString()) + "/Шаблоны"_a;
    ForceDirectories(Folder);
    for (const char* name : {"Книга", "Акт"}) {
      TktxReport report(nullptr);
      auto* page = new TktxReportPage(&report);
      page->SetName("Page1");
      auto* memo = new TktxMemoView(&report);
      memo->SetParent(page);
      memo->SetName("Memo1");
      memo->SetText(QString::fromUtf8(name).toStdU16String());
      report.SaveToFile(Folder + "/" + Utf8ToAnsi(name) + ".kt3");
    }
  }

  // The gallery opened from the File menu; steps work it.
  void InGallery(TktxDesignerForm* form, const std::function<void(TktxNewItemForm*)>& steps) {
    form->TemplateDir = Folder;
    ModalWatcher<TktxNewItemForm> shown(steps);
    ChooseFromMenu(form, form->FileMI, form->NewItemCmd);
    EXPECT_EQ(shown.Count(), 1);
  }

  // A click on the template tab, then on the template of that caption.
  static TRect ShowTemplate(TktxNewItemForm* f, const AnsiString& caption) {
    const TRect tab = f->Pages->TabRect(1);
    UserClick(f->Pages, (tab.Left + tab.Right) / 2, (tab.Top + tab.Bottom) / 2);
    EXPECT_EQ(f->Pages->ActivePage(), f->TemplateTab);
    Integer index = -1;
    for (Integer i = 0; i < f->TemplateLV->Items()->Count(); ++i)
      if (f->TemplateLV->Items()->Item(i)->Caption() == caption + ".kt3")
        index = i;
    EXPECT_GE(index, 0) << AnsiToUtf8(caption);
    if (index < 0)
      return {};
    const TRect r = f->TemplateLV->ItemRect(index);
    UserClick(f->TemplateLV, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    EXPECT_EQ(f->TemplateLV->Selected(), f->TemplateLV->Items()->Item(index));
    return r;
  }

  std::u16string MemoText() {
    auto* memo = dynamic_cast<TktxMemoView*>(Report.FindObject("Memo1"));
    return memo ? memo->Text().substr(0, memo->Text().find(u'\r')) : u"";
  }

  AnsiString Folder;
};

// A template picked and cancelled, or OK with none picked, changes
// nothing; double-clicked, it
// becomes the report, unnamed; picked with "inherit" ticked and Enter, the
// report inherits it by its relative path.
TEST_F(NewItemUserTest, TemplatesAreCancelledLoadedAndInherited) {
  Report.FileName = AnsiString(SettingsDir.path().toStdString()) + "/Старый.kt3"_a;
  Design([&](TktxDesignerForm* form) {
    InGallery(form, [&](TktxNewItemForm* f) {
      ASSERT_EQ(f->TemplateLV->Items()->Count(), 2);
      EXPECT_EQ(f->TemplateLV->Items()->Item(0)->Caption(), "Акт.kt3"_a);
      ShowTemplate(f, "Книга"_a);
      UserKey(Qt::Key_Escape);
    });
    EXPECT_EQ(Report.FindObject("Memo1"), Sum) << "a cancelled gallery changed the report";
    EXPECT_FALSE(Report.FileName.empty());

    // OK on the template page with no template picked.
    InGallery(form, [&](TktxNewItemForm* f) {
      const TRect tab = f->Pages->TabRect(1);
      UserClick(f->Pages, (tab.Left + tab.Right) / 2, (tab.Top + tab.Bottom) / 2);
      ASSERT_EQ(f->TemplateLV->Selected(), nullptr);
      UserClick(f->OkB);
    });
    EXPECT_EQ(Report.FindObject("Memo1"), Sum) << "OK without a template changed the report";
    EXPECT_FALSE(Report.FileName.empty());

    InGallery(form, [&](TktxNewItemForm* f) {
      const TRect r = ShowTemplate(f, "Книга"_a);
      UserDoubleClickPress(f->TemplateLV, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
      UserMouse(f->TemplateLV, QEvent::MouseButtonRelease, (r.Left + r.Right) / 2,
                (r.Top + r.Bottom) / 2);
    });
    EXPECT_EQ(MemoText(), u"Книга");
    EXPECT_TRUE(Report.FileName.empty());
    EXPECT_TRUE(Report.ParentReport().empty());
    ASSERT_NE(form->Page, nullptr);
    EXPECT_EQ(Report.FindObject("Memo1")->Page(), form->Page);

    InGallery(form, [&](TktxNewItemForm* f) {
      ShowTemplate(f, "Акт"_a);
      UserClick(f->InheritCB, 8, f->InheritCB->Height() / 2);
      ASSERT_TRUE(f->InheritCB->Checked());
      UserKey(Qt::Key_Return);
    });
    EXPECT_EQ(MemoText(), u"Акт");
    const AnsiString parent = Report.ParentReport();
    ASSERT_FALSE(parent.empty());
    EXPECT_NE(parent[0], '/');
    EXPECT_EQ(ExpandFileName(Report.GetApplicationFolder() + parent), Folder + "/Акт.kt3"_a);
    EXPECT_TRUE(Report.FileName.empty());
  });
}

// A template that fails to load is told; the designer is reloaded and goes
// on working: a click on the page selects what is there.
TEST_F(NewItemUserTest, AFailingTemplateIsToldAndTheDesignerWorksOn) {
  Report.OnLoadTemplate = [](TktxReport*, const AnsiString&) {
    throw Exception("Шаблон испорчен"_a);
  };
  const auto saved = Application->ShowExceptionProc;
  InstallExceptionDialog();
  Design([&](TktxDesignerForm* form) {
    AnswerNextDialog(TDialogAnswer{mrOk});
    InGallery(form, [&](TktxNewItemForm* f) {
      ShowTemplate(f, "Книга"_a);
      UserClick(f->OkB);
    });
    EXPECT_EQ(LastShownDialog().Text, "Шаблон испорчен."_a);
    ASSERT_NE(form->Page, nullptr) << "the designer was left locked";
    EXPECT_FALSE(form->Objects.empty());
    EXPECT_TRUE(Report.FileName.empty());
    UserClick(form->Workspace(), 300, 300);
    EXPECT_NE(form->FirstSelected(), nullptr);
  });
  Application->ShowExceptionProc = saved;
}

}  // namespace
