// The dialog page's window: its own look, its refusal to close, and the
// bounds that flow back into the page when the user moves or sizes it.
#include <QApplication>
#include <QMetaObject>
#include <QWidget>

#include <gtest/gtest.h>

#include "platform/runtime/Cp1251Literal.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WidgetBridge.h"
#include "report/engine/ktxDialogForm.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxReport.h"

namespace {

TEST(DialogForm, ThreadSafeOwnerGivesABareWindow) {
  struct TCase {
    Integer ownerTag;
    bool threadSafe;
  };
  for (const TCase& c : {TCase{0, false}, TCase{318, true}}) {
    SCOPED_TRACE(c.ownerTag);
    TComponent owner(nullptr);
    owner.SetTag(c.ownerTag);
    TktxDialogForm form(&owner);
    EXPECT_EQ(nullptr, form.Owner()) << "the page frees the window, not its owner";
    EXPECT_EQ(c.threadSafe, form.ThreadSafe());
    EXPECT_EQ(!c.threadSafe, form.KeyPreview());
    EXPECT_EQ(c.threadSafe ? "" : " ", form.Caption());
    EXPECT_EQ(!c.threadSafe, form.ClientWidth() == 115 && form.ClientHeight() == 59);
    EXPECT_EQ(!c.threadSafe, form.Font()->Name() == "Tahoma" && form.Font()->Size() == 8);
    form.Show();
    form.Close();
    EXPECT_EQ(!c.threadSafe, form.Visible()) << "only the designed window refuses to close";
    const LRESULT code = form.Perform(WM_GETDLGCODE, 0, 0);
    EXPECT_EQ(DLGC_WANTARROWS | DLGC_WANTTAB, code & (DLGC_WANTARROWS | DLGC_WANTTAB));
  }
}

TEST(DialogForm, ThreadSafeReportMakesPagesWithBareWindows) {
  TktxReport report(nullptr);
  report.EngineOptions()->ThreadSafeMode = true;
  TktxDialogPage page(&report);
  EXPECT_TRUE(page.Window()->ThreadSafe());
  EXPECT_EQ(0, page.Tag()) << "the page's own tag comes back";
  report.EngineOptions()->ThreadSafeMode = false;
  TktxDialogPage plain(&report);
  EXPECT_FALSE(plain.Window()->ThreadSafe());
}

TEST(DialogForm, UserMovesAndSizesFlowIntoThePage) {
  TktxReport report(nullptr);
  auto* page = new TktxDialogPage(&report);
  page->SetCaption("Параметры книги"_a);
  page->SetBounds(100, 80, 300, 200);
  page->Position = poDesigned;
  Integer modified = 0;
  TktxDialogForm* window = page->Window();
  QMetaObject::invokeMethod(
      qApp,
      [&] {
        const TNotifyEvent pageModify = window->OnModify;
        window->OnModify = [&](TObject* sender) {
          ++modified;
          if (pageModify)
            pageModify(sender);
        };
        window->Handle()->move(140, 90);
        window->Handle()->resize(360, 240);
        QMetaObject::invokeMethod(
            qApp, [&] { window->SetModalResult(mrOk); }, Qt::QueuedConnection);
      },
      Qt::QueuedConnection);
  ASSERT_EQ(mrOk, page->ShowModal());
  EXPECT_GE(modified, 2);
  EXPECT_EQ(window->Left(), Integer(page->Left()));
  EXPECT_EQ(window->Top(), Integer(page->Top()));
  EXPECT_EQ(window->Width(), Integer(page->Width()));
  EXPECT_EQ(window->Height(), Integer(page->Height()));
  EXPECT_NE(300, Integer(page->Width())) << "the page took the size the user gave";
  EXPECT_EQ(fsStayOnTop, window->FormStyle());
}

}  // namespace
