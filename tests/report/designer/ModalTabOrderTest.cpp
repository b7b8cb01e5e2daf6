// The tab order of a dialog page, set in the designer shown modally: the
// dialog page's tab clicked, the page menu opened with the right button
// and its tab order entry chosen with the keys, the order changed with the
// buttons, cancelled, confirmed and shown again.
#include <gtest/gtest.h>

#include <QTimer>

#include <memory>
#include <vector>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Cp1251Literal.h"
#include "platform/ui/Edits.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Tabs.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxDesgnWorkspace.h"
#include "report/designer/ktxEditTabOrder.h"
#include "report/engine/ktxDialogControl.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxReport.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/UserInput.h"
#include "tests/report/designer/ModalDesigner.h"

namespace {

// An edit box on the dialog window.
class TOrderedEdit : public TktxDialogControl {
  RUNTIME_CLASS(TOrderedEdit, TktxDialogControl)
 public:
  explicit TOrderedEdit(TComponent* owner) : TktxDialogControl(owner) {
    SetControl(std::make_unique<TEdit>(nullptr));
  }
};

class TabOrderTest : public ModalDesignerFixture {
 protected:
  void SetUp() override {
    ModalDesignerFixture::SetUp();
    Dialog = new TktxDialogPage(&Report);
    Dialog->SetName("Dialog1");
    Dialog->SetBounds(265, 150, 300, 200);
    Integer top = 16;
    for (const char* name : {"SumE", "DateE", "ClientE"}) {
      auto* edit = new TOrderedEdit(&Report);
      edit->SetParent(Dialog);
      edit->SetName(name);
      edit->SetBounds(16, top, 120, 24);
      top += 40;
    }
  }
  std::vector<AnsiString> Order() const {
    std::vector<AnsiString> names;
    for (TktxComponent* object : Dialog->Objects())
      names.push_back(object->Name());
    return names;
  }
  // The dialog page's tab clicked, the page menu opened by a right click on
  // the dialog and its tab order entry chosen with the keys.
  void OpenTabOrder(TktxDesignerForm* form) {
    if (form->Page != Dialog) {
      const Integer index = form->Tabs()->Tabs()->IndexOf("Dialog1");
      ASSERT_GE(index, 0);
      const TRect r = form->Tabs()->ItemRect(index);
      UserClick(form->Tabs(), (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
      ASSERT_EQ(form->Page, Dialog);
    }
    // The menu opens on the press and runs its own loop: the button is
    // released, then the keys come, as a hand and the keyboard give them.
    TDesignerWorkspace* surface = form->Workspace();
    HWND handle = surface->Handle();
    const QPoint at = handle->ClientRectInWidget().topLeft() + QPoint(200, 30);
    bool chosen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (OpenMenuWindowCount() == 0)
        return;
      poll.stop();
      SystemMouse(handle, QEvent::MouseButtonRelease, at, Qt::RightButton);
      for (Integer i = 0; i < 20 && TrackedMenuItem() != form->TabOrderMI; ++i)
        UserKey(Qt::Key_Down);
      chosen = TrackedMenuItem() == form->TabOrderMI;
      UserKey(chosen ? Qt::Key_Return : Qt::Key_Escape);
    });
    poll.start(5);
    SystemMouse(handle, QEvent::MouseMove, at);
    SystemMouse(handle, QEvent::MouseButtonPress, at, Qt::RightButton);
    Application->ProcessMessages();
    poll.stop();
    ASSERT_TRUE(chosen) << "no page menu with the tab order entry";
  }

  TktxDialogPage* Dialog = nullptr;
};

TEST_F(TabOrderTest, TheOrderIsChangedCancelledConfirmedAndShownAgain) {
  enum class TRound { Cancel, Confirm, Reopen };
  Design([&](TktxDesignerForm* form) {
    for (const TRound round : {TRound::Cancel, TRound::Confirm, TRound::Reopen}) {
      if (HasFailure())
        break;
      SCOPED_TRACE(int(round));
      Integer shown = 0;
      ModalWatcher<TktxTabOrderEditorForm> watcher([&](TktxTabOrderEditorForm* editor) {
        ++shown;
        TStrings* items = editor->ControlsLB->Items();
        ASSERT_EQ(items->Count(), 3);
        if (round == TRound::Reopen) {
          EXPECT_EQ(items->Strings(0).substr(0, 5), "DateE");
          UserKey(Qt::Key_Escape);
          return;
        }
        EXPECT_EQ(items->Strings(0).substr(0, 4), "SumE");
        ClickEntry(editor->ControlsLB, 0);
        UserClick(editor->DownB);
        EXPECT_EQ(items->Strings(1).substr(0, 4), "SumE");
        EXPECT_EQ(editor->ControlsLB->ItemIndex(), 1);
        UserClick(round == TRound::Confirm ? editor->OkB : editor->CancelB);
      });
      OpenTabOrder(form);
      EXPECT_EQ(shown, 1);
      const std::vector<AnsiString> order =
          round == TRound::Cancel ? std::vector<AnsiString>{"SumE", "DateE", "ClientE"}
                                  : std::vector<AnsiString>{"DateE", "SumE", "ClientE"};
      EXPECT_EQ(Order(), order);
      EXPECT_EQ(form->Modified, round != TRound::Cancel);
      EXPECT_EQ(form->ModalResult(), mrNone);
    }
  });
}

// The last control moved to the top with two presses of Up: the live
// controls take their new tab order at once, Cancel puts every one back,
// OK keeps it (also in the report's file), and Ctrl+Z on the page takes
// the confirmed order back.
TEST_F(TabOrderTest, MovesRenumberTheControlsAndAConfirmedOrderIsUndone) {
  const auto tabOrders = [this] {
    std::vector<Integer> orders;
    for (TktxComponent* object : Dialog->Objects())
      orders.push_back(
          dynamic_cast<TWinControl*>(dynamic_cast<TktxDialogControl*>(object)->Control())
              ->TabOrder());
    return orders;
  };
  // Undo reads the report back: the edit's class must be known by name.
  RegisterClass<TOrderedEdit>();
  struct TUnregister {
    ~TUnregister() { UnRegisterClass(TOrderedEdit::StaticClass()); }
  } unregister;
  Design([&](TktxDesignerForm* form) {
    for (const bool ok : {false, true}) {
      SCOPED_TRACE(ok ? "OK" : "Cancel");
      ModalWatcher<TktxTabOrderEditorForm> watcher([&](TktxTabOrderEditorForm* editor) {
        ClickEntry(editor->ControlsLB, 2);
        UserClick(editor->UpB);
        UserClick(editor->UpB);
        UserClick(editor->UpB);  // at the top already
        EXPECT_EQ(editor->ControlsLB->ItemIndex(), 0);
        EXPECT_EQ(Order(), (std::vector<AnsiString>{"ClientE", "SumE", "DateE"}));
        EXPECT_EQ(tabOrders(), (std::vector<Integer>{0, 1, 2}));
        UserClick(ok ? editor->OkB : editor->CancelB);
      });
      OpenTabOrder(form);
      ASSERT_EQ(watcher.Count(), 1);
      EXPECT_EQ(Order(), ok ? (std::vector<AnsiString>{"ClientE", "SumE", "DateE"})
                            : (std::vector<AnsiString>{"SumE", "DateE", "ClientE"}));
    }
    // The report written to a file and read back keeps the new order.
    const AnsiString file = FromQPath(SettingsDir.filePath(QStringLiteral("порядок.kt3")));
    Report.SaveToFile(file);
    {
      TktxReport copy(nullptr);
      ASSERT_TRUE(copy.LoadFromFile(file));
      auto* page = dynamic_cast<TktxDialogPage*>(copy.FindObject("Dialog1"));
      ASSERT_NE(page, nullptr);
      std::vector<AnsiString> names;
      for (TktxComponent* object : page->Objects())
        names.push_back(object->Name());
      EXPECT_EQ(names, (std::vector<AnsiString>{"ClientE", "SumE", "DateE"}));
    }
    UserKey(Qt::Key_Z, Qt::ControlModifier);
    Dialog = dynamic_cast<TktxDialogPage*>(Report.FindObject("Dialog1"));
    ASSERT_NE(Dialog, nullptr);
    EXPECT_EQ(Order(), (std::vector<AnsiString>{"SumE", "DateE", "ClientE"}));
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

// A control clicked first, then the page menu opened on an empty part of
// the dialog: the editor lists the dialog's controls.
TEST_F(TabOrderTest, AControlSelectedBeforeTheMenuOnTheDialogLeavesTheListWhole) {
  Design([&](TktxDesignerForm* form) {
    const Integer index = form->Tabs()->Tabs()->IndexOf("Dialog1");
    ASSERT_GE(index, 0);
    const TRect r = form->Tabs()->ItemRect(index);
    UserClick(form->Tabs(), (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    ClickOn(form->Workspace(), Report.FindObject("DateE"), 10, 10);
    ASSERT_EQ(form->FirstSelected(), Report.FindObject("DateE"));
    ModalWatcher<TktxTabOrderEditorForm> watcher([&](TktxTabOrderEditorForm* editor) {
      EXPECT_EQ(editor->ControlsLB->Items()->Count(), 3);
      UserKey(Qt::Key_Escape);
    });
    OpenTabOrder(form);
    EXPECT_EQ(watcher.Count(), 1);
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

}  // namespace
