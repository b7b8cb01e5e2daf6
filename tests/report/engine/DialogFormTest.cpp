// The dialog page's window: its own look, its refusal to close, and the
// bounds that flow back into the page when the user moves or sizes it.
#include <QApplication>
#include <QMetaObject>
#include <QWidget>

#include <gtest/gtest.h>

#include "platform/runtime/Cp1251Literal.h"
#include "platform/ui/Edits.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WidgetBridge.h"
#include "report/engine/ktxDialogControl.h"
#include "report/engine/ktxDialogForm.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxReport.h"
#include "tests/platform/ui/WindowSystemInput.h"
#include "tests/support/XInput.h"
#include "tests/support/XWindows.h"

namespace {

// The owner's Tag picks the kind of window: 318 gives the bare one, 0 the designed one with its
// one-space caption, size, font and key preview. The constructor reads the tag, so it has to be
// set before the form is made.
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
    // The two measures are joined, so the bare case only asks that the window is not 115 by 59 as
    // a whole; one matching measure alone would still pass. The font check below works the same
    // way.
    EXPECT_EQ(!c.threadSafe, form.ClientWidth() == 115 && form.ClientHeight() == 59);
    EXPECT_EQ(!c.threadSafe, form.Font()->Name() == "Tahoma" && form.Font()->Size() == 8);
    form.Show();
    // Show comes first, since a form that was never visible would look closed whatever Close did.
    form.Close();
    EXPECT_EQ(!c.threadSafe, form.Visible()) << "only the designed window refuses to close";
    // Both kinds ask to receive the arrow and Tab keys themselves; the mask ignores other bits of
    // the answer.
    const LRESULT code = form.Perform(WM_GETDLGCODE, 0, 0);
    EXPECT_EQ(DLGC_WANTARROWS | DLGC_WANTTAB, code & (DLGC_WANTARROWS | DLGC_WANTTAB));
  }
}

// The mode is set before each page is constructed, because the page makes its window to suit the
// report at that moment.
TEST(DialogForm, ThreadSafeReportMakesPagesWithBareWindows) {
  TktxReport report(nullptr);
  report.EngineOptions()->ThreadSafeMode = true;
  TktxDialogPage page(&report);
  EXPECT_TRUE(page.Window()->ThreadSafe());
  // The window learns its kind from its owner's Tag, so the page carries the mark only while the
  // window is being made; 318 must not stay behind as the page's tag.
  EXPECT_EQ(0, page.Tag()) << "the page's own tag comes back";
  report.EngineOptions()->ThreadSafeMode = false;
  TktxDialogPage plain(&report);
  EXPECT_FALSE(plain.Window()->ThreadSafe());
}

TEST(DialogForm, UserMovesAndSizesFlowIntoThePage) {
  if (!XInputActive())
    GTEST_SKIP() << "needs the X server with its window manager";
  TktxReport report(nullptr);
  auto* page = new TktxDialogPage(&report);
  page->SetCaption("Параметры книги"_a);
  page->SetBounds(100, 80, 300, 200);
  page->Position = poDesigned;
  Integer modified = 0;
  TktxDialogForm* window = page->Window();
  // The input is posted before ShowModal because that call does not return until the window has a
  // modal result; the posted steps run inside its message loop.
  PostInput([&] {
    const TNotifyEvent pageModify = window->OnModify;
    window->OnModify = [&](TObject* sender) {
      ++modified;
      if (pageModify)
        pageModify(sender);
    };
    QWindow* system = SystemWindowOf(window->Handle());
    if (XInputWindowShown(system)) {
      EXPECT_TRUE(XMoveByTitleBar(system, QPoint(40, 10)));
      EXPECT_TRUE(XSizeByFrameCorner(system, QSize(60, 40)));
    }
    // This stands outside the check for a shown window, so the modal loop ends even when the
    // window never appears and the test fails on its expectations instead of hanging.
    window->SetModalResult(mrOk);
  });
  ASSERT_EQ(mrOk, page->ShowModal());
  // One change for the move and one for the sizing is the least that can come; a drag may report
  // several steps, so the count has no upper limit.
  EXPECT_GE(modified, 2);
  EXPECT_EQ(window->Left(), Integer(page->Left()));
  EXPECT_EQ(window->Top(), Integer(page->Top()));
  EXPECT_EQ(window->Width(), Integer(page->Width()));
  EXPECT_EQ(window->Height(), Integer(page->Height()));
  // The corner drag adds 60 by 40 to the 300 by 200 set above, which gives 360 by 240.
  EXPECT_EQ(360, Integer(page->Width())) << "the page took the size the user gave";
  EXPECT_EQ(240, Integer(page->Height())) << "the page took the size the user gave";
  EXPECT_EQ(fsStayOnTop, window->FormStyle());
}

// A preview window as the report sees it: it records the status texts.
class TStatusWindow : public TForm, public IktxStatusMessages {
 public:
  TStatusWindow() : TForm(nullptr) {}
  void SetStatusMessage(const AnsiString& text, bool secondary) override {
    // Texts are appended rather than overwritten, so a check can tell an empty text that was sent
    // from no text at all.
    Messages.emplace_back(text, secondary);
  }
  std::vector<std::pair<AnsiString, bool>> Messages;
};

// Activating the window tells each control that asked for it, nested ones
// too; moving the mouse over the window clears the secondary status text.
TEST(DialogForm, ActivationReachesTheControlsAndMouseMovesClearTheStatus) {
  // The window outlives the report that names it, also when a check fails.
  TStatusWindow preview;
  TktxReport report(nullptr);
  report.PreviewForm = &preview;
  auto* page = new TktxDialogPage(&report);
  page->Position = poScreenCenter;
  auto control = [](TktxComponent* parent, std::unique_ptr<TControl> window) {
    auto* object = new TktxDialogControl(parent);
    object->SetControl(std::move(window));
    object->SetParent(parent);
    return object;
  };
  // The tree is two levels deep, with the edit inside the panel, so a walk over the page's direct
  // children alone would miss the nested one. The third control has no hook and must be passed
  // over.
  TktxDialogControl* first = control(page, std::make_unique<TPanel>(nullptr));
  TktxDialogControl* nested = control(first, std::make_unique<TEdit>(nullptr));
  TktxDialogControl* silent = control(page, std::make_unique<TEdit>(nullptr));
  std::vector<std::pair<TktxDialogControl*, TktxDialogPage*>> calls;
  first->ActivationHook = [&](TktxDialogPage* p) { calls.emplace_back(first, p); };
  nested->ActivationHook = [&](TktxDialogPage* p) { calls.emplace_back(nested, p); };
  (void)silent;
  TktxDialogForm* window = page->Window();
  // Queued for the same reason as input to any modal window: called directly, it would run before
  // the window is shown and activated.
  QMetaObject::invokeMethod(
      qApp,
      [&] {
        SystemMouseMessage(window->Handle(), WM_MOUSEMOVE, 20, 20);
        // Pending messages are handled before the modal result is set, so that the mouse move
        // takes effect while the window is still open.
        Application->ProcessMessages();
        window->SetModalResult(mrOk);
      },
      Qt::QueuedConnection);
  ASSERT_EQ(mrOk, page->ShowModal());
  // Activation may come more than once, so only the first two calls are checked for order: the
  // outer control before the one inside it.
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(first, calls[0].first);
  EXPECT_EQ(nested, calls[1].first);
  for (const auto& [object, p] : calls)
    EXPECT_EQ(page, p);
  ASSERT_FALSE(preview.Messages.empty());
  // The last message must be an empty text with the secondary flag on; the main status text is not
  // what a mouse move clears.
  EXPECT_EQ(std::make_pair(AnsiString(), true), preview.Messages.back());
  report.PreviewForm = nullptr;
}

}  // namespace
