// The style editor opened from the designer's "Report" menu as the user
// does: styles added, picked and replaced by a style file.
#include <gtest/gtest.h>

#include <QFile>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/TreeViews.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxEditFrame.h"
#include "report/designer/ktxEditStyle.h"
#include "report/designer/ktxSelectors.h"
#include "report/engine/ktxReportOptions.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/UserInput.h"
#include "tests/report/designer/ModalDesigner.h"
#include "tests/support/OnScreen.h"

namespace {

using StyleEditorUserTest = ModalDesignerFixture;

void ClickNode(TTreeView* tree, TTreeNode* node) {
  const TRect r = node->DisplayRect(true);
  UserClick(tree, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
}

// A style file loaded while the last of several styles is selected
// replaces them all; the editor goes on with the file's first style.
TEST_F(StyleEditorUserTest, LoadingAFileOverTheLastSelectedStyle) {
  const AnsiString file = AnsiString(SettingsDir.filePath("styles.ks3").toStdString());
  {
    TktxStyles saved(nullptr);
    saved.Add()->SetName("Итоги"_a);
    saved.Items(0)->Color = clAqua;
    saved.SaveToFile(file);
  }
  Design([&](TktxDesignerForm* form) {
    ModalWatcher<TktxStyleEditorForm> editor([&](TktxStyleEditorForm* f) {
      for (int i = 0; i < 3; ++i) {
        UserClick(f->AddB);
        UserKey(Qt::Key_Return);  // the new style's name as given
      }
      ASSERT_EQ(f->StylesTV->Items()->Count(), 3);
      ClickNode(f->StylesTV, f->StylesTV->Items()->Item(0));
      ClickNode(f->StylesTV, f->StylesTV->Items()->Item(2));
      ASSERT_EQ(f->StylesTV->Selected(), f->StylesTV->Items()->Item(2));
      AnswerNextDialog(TDialogAnswer{mrOk, file});
      UserClick(f->LoadB);
      ASSERT_EQ(f->StylesTV->Items()->Count(), 1);
      EXPECT_EQ(f->StylesTV->Items()->Item(0)->Text(), "Итоги"_a);
      EXPECT_EQ(f->SelectedStyle(), f->Styles->Items(0));
      EXPECT_TRUE(f->ColorB->Enabled());
      UserClick(f->OkB);
    });
    ChooseFromMenu(form, form->ReportMI, form->ReportStylesCmd);
    EXPECT_EQ(editor.Count(), 1);
  });
  ASSERT_EQ(Report.Styles()->Count(), 1);
  EXPECT_EQ(Report.Styles()->Items(0)->Color, clAqua);
}

// Errors shown as the program shows them: in a message box.
struct ExceptionBoxes {
  ExceptionBoxes() : Saved(Application->ShowExceptionProc) { InstallExceptionDialog(); }
  ~ExceptionBoxes() { Application->ShowExceptionProc = Saved; }
  decltype(Application->ShowExceptionProc) Saved;
};

// A new style renamed as it is added, another renamed with F2 to a taken
// name in other letter case: the error is told, the name stays; OK keeps
// both styles in the report.
TEST_F(StyleEditorUserTest, NamesAreTypedAndATakenOneIsRefused) {
  ExceptionBoxes boxes;
  Report.Styles()->Add()->SetName("Итоги"_a);
  Design([&](TktxDesignerForm* form) {
    ModalWatcher<TktxStyleEditorForm> editor([&](TktxStyleEditorForm* f) {
      UserClick(f->AddB);
      ASSERT_TRUE(f->StylesTV->IsEditing());
      UserType("Заголовок"_a);
      UserKey(Qt::Key_Return);
      ASSERT_EQ(f->StylesTV->Items()->Count(), 2);
      EXPECT_EQ(f->StylesTV->Items()->Item(1)->Text(), "Заголовок"_a);
      EXPECT_EQ(f->Styles->Items(1)->Name(), "Заголовок"_a);

      UserKey(Qt::Key_F2);
      ASSERT_TRUE(f->StylesTV->IsEditing()) << "F2 did not edit the name";
      AnswerNextDialog(TDialogAnswer{mrOk});
      UserType("иТОГИ"_a);
      UserKey(Qt::Key_Return);
      EXPECT_EQ(LastShownDialog().Text, "Duplicate name.");
      EXPECT_EQ(f->StylesTV->Items()->Item(1)->Text(), "Заголовок"_a);
      EXPECT_EQ(f->Styles->Items(1)->Name(), "Заголовок"_a);
      UserClick(f->OkB);
    });
    ChooseFromMenu(form, form->ReportMI, form->ReportStylesCmd);
    EXPECT_EQ(editor.Count(), 1);
  });
  ASSERT_EQ(Report.Styles()->Count(), 2);
  EXPECT_EQ(Report.Styles()->Items(0)->Name(), "Итоги"_a);
  EXPECT_EQ(Report.Styles()->Items(1)->Name(), "Заголовок"_a);
}

// The edit button's label edit is dropped by Esc, which leaves the dialog
// open; the delete button twice removes both styles and disables the
// style's buttons, and OK leaves the report without styles.
TEST_F(StyleEditorUserTest, EscDropsARenameAndDeletingAllStylesDisablesTheButtons) {
  for (const char* name : {"Итоги", "Шапка"})
    Report.Styles()->Add()->SetName(Utf8ToAnsi(name));
  Design([&](TktxDesignerForm* form) {
    ModalWatcher<TktxStyleEditorForm> editor([&](TktxStyleEditorForm* f) {
      UserClick(f->EditB);
      ASSERT_TRUE(f->StylesTV->IsEditing());
      UserType("Другое"_a);
      UserKey(Qt::Key_Escape);
      EXPECT_FALSE(f->StylesTV->IsEditing());
      EXPECT_EQ(f->ModalResult(), mrNone) << "Esc closed the dialog";
      EXPECT_EQ(f->Styles->Items(0)->Name(), "Итоги"_a);
      EXPECT_EQ(f->StylesTV->Items()->Item(0)->Text(), "Итоги"_a);
      for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(f->ColorB->Enabled());
        UserClick(f->DeleteB);
      }
      EXPECT_EQ(f->StylesTV->Items()->Count(), 0);
      EXPECT_FALSE(f->ColorB->Enabled());
      EXPECT_FALSE(f->FontB->Enabled());
      EXPECT_FALSE(f->FrameB->Enabled());
      UserClick(f->DeleteB);  // nothing left to delete
      UserClick(f->OkB);
    });
    ChooseFromMenu(form, form->ReportMI, form->ReportStylesCmd);
    EXPECT_EQ(editor.Count(), 1);
  });
  EXPECT_EQ(Report.Styles()->Count(), 0);
}

// A colour picked from the drop-down palette shows in the sample at once;
// Cancel forgets it, and the second time OK keeps it.
TEST_F(StyleEditorUserTest, APickedColourShowsInTheSampleAndOnlyOkKeepsIt) {
  Report.Styles()->Add()->SetName("Итоги"_a);
  Report.Styles()->Items(0)->Color = clWhite;
  Design([&](TktxDesignerForm* form) {
    for (const bool ok : {false, true}) {
      SCOPED_TRACE(ok ? "OK" : "Cancel");
      ModalWatcher<TktxStyleEditorForm> editor([&](TktxStyleEditorForm* f) {
        UserClick(f->ColorB);
        auto* picker = OpenPopup<TktxColorSelector>();
        ASSERT_NE(picker, nullptr);
        const Integer cell = 11;  // red
        const Integer x = 5 + (cell % 8) * 18 + 9, y = 5 + (cell / 8) * 18 + 9;
        UserMouse(picker, QEvent::MouseMove, x, y);
        UserClick(picker, x, y);
        EXPECT_EQ(OpenPopup<TktxColorSelector>(), nullptr);
        EXPECT_EQ(f->Styles->Items(0)->Color, clRed);
        const QPoint middle(f->PaintBox->Left() + f->PaintBox->Width() / 2,
                            f->PaintBox->Top() + f->PaintBox->Height() / 2);
        if (XInputActive()) {
          EXPECT_TRUE(WaitUntil("the red sample on screen", [&] {
            const QImage seen = OnScreen(f);
            return seen.valid(middle) && seen.pixelColor(middle) == QColor(Qt::red);
          }));
        }
        UserClick(ok ? f->OkB : f->CancelB);
      });
      ChooseFromMenu(form, form->ReportMI, form->ReportStylesCmd);
      EXPECT_EQ(editor.Count(), 1);
      EXPECT_EQ(Report.Styles()->Items(0)->Color, ok ? clRed : clWhite);
      if (HasFailure())
        break;
    }
  });
}

// The frame editor opened from the style editor: its Cancel keeps the
// style's frame, its OK gives the style the frame edited; undo in the
// designer takes the change back.
TEST_F(StyleEditorUserTest, TheFrameIsEditedInItsDialogAndUndone) {
  Report.Styles()->Add()->SetName("Итоги"_a);
  Design([&](TktxDesignerForm* form) {
    ModalWatcher<TktxStyleEditorForm> editor([&](TktxStyleEditorForm* f) {
      for (const bool ok : {false, true}) {
        ModalWatcher<TktxFrameEditorForm> frame([&](TktxFrameEditorForm* e) {
          UserClick(e->FrameAllB);
          UserClick(ok ? e->OkB : e->CancelB);
        });
        UserClick(f->FrameB);
        EXPECT_EQ(frame.Count(), 1);
        EXPECT_EQ(f->Styles->Items(0)->Frame()->Typ.Contains(ftTop), ok) << (ok ? "OK" : "Cancel");
      }
      UserClick(f->OkB);
    });
    ChooseFromMenu(form, form->ReportMI, form->ReportStylesCmd);
    EXPECT_EQ(editor.Count(), 1);
    ASSERT_EQ(Report.Styles()->Count(), 1);
    EXPECT_TRUE(Report.Styles()->Items(0)->Frame()->Typ.Contains(ftTop));
    ChooseFromMenu(form, form->EditMI, form->UndoCmd);
    ASSERT_EQ(Report.Styles()->Count(), 1);
    EXPECT_FALSE(Report.Styles()->Items(0)->Frame()->Typ.Contains(ftTop))
        << "undo did not take the style change back";
  });
}

// Saved under a name with another extension, the styles go to the ".ks3"
// file; a file that is no style file loads as no style at all.
TEST_F(StyleEditorUserTest, SavedFilesTakeTheStyleExtensionAndAForeignFileLoadsEmpty) {
  Report.Styles()->Add()->SetName("Итоги"_a);
  const QString typed = SettingsDir.filePath("стили.txt");
  const QString foreign = SettingsDir.filePath("чужой.ks3");
  {
    QFile file(foreign);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<?xml version=\"1.0\"?>\n<report Name=\"x\"><item Name=\"A\"/></report>\n");
  }
  Design([&](TktxDesignerForm* form) {
    ModalWatcher<TktxStyleEditorForm> editor([&](TktxStyleEditorForm* f) {
      AnswerNextDialog(TDialogAnswer{mrOk, Utf8ToAnsi(typed.toStdString())});
      UserClick(f->SaveB);
      EXPECT_TRUE(QFile::exists(SettingsDir.filePath("стили.ks3")));
      EXPECT_FALSE(QFile::exists(typed));
      AnswerNextDialog(TDialogAnswer{mrOk, Utf8ToAnsi(foreign.toStdString())});
      UserClick(f->LoadB);
      EXPECT_EQ(f->StylesTV->Items()->Count(), 0);
      EXPECT_FALSE(f->ColorB->Enabled());
      EXPECT_FALSE(f->FontB->Enabled());
      EXPECT_FALSE(f->FrameB->Enabled());
      UserClick(f->CancelB);
    });
    ChooseFromMenu(form, form->ReportMI, form->ReportStylesCmd);
    EXPECT_EQ(editor.Count(), 1);
  });
  ASSERT_EQ(Report.Styles()->Count(), 1);
  TktxStyles saved(nullptr);
  saved.LoadFromFile(Utf8ToAnsi(SettingsDir.filePath("стили.ks3").toStdString()));
  ASSERT_EQ(saved.Count(), 1);
  EXPECT_EQ(saved.Items(0)->Name(), "Итоги"_a);
}

}  // namespace
