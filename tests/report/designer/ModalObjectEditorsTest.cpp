// The dialogs that edit one thing of an object, opened in the designer shown
// modally as the user opens them (the inspector's dialog button, a double
// click on the object) and used with the mouse and the keys: the display
// format, the highlight and the picture, each cancelled, confirmed and
// opened a second time.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Cp1251Literal.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Dialogs.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxDesgnWorkspace.h"
#include "report/designer/ktxEditExpr.h"
#include "report/designer/ktxEditFormat.h"
#include "report/designer/ktxEditFrame.h"
#include "report/designer/ktxEditHighlight.h"
#include "report/designer/ktxEditMemo.h"
#include "report/designer/ktxEditPicture.h"
#include "report/designer/ktxEditSysMemo.h"
#include "report/designer/ktxInsp.h"
#include "report/designer/ktxSelectors.h"
#include "report/designer/ktxUnicodeCtrls.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPictureView.h"
#include "report/engine/ktxView.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/UserInput.h"
#include "tests/report/designer/ModalDesigner.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/XInput.h"
#include "tests/support/XWindows.h"

namespace {

// The order of the values is the order the rounds run in, on the same memo without a reset between
// them: Cancel needs it untouched, Confirm stores a choice, and Reopen expects to find what
// Confirm stored.
enum class TEditorRound { Cancel, Confirm, Reopen };

// Gives the round's word for the failure trace. The empty string after the switch is reached by no
// listed value; it gives the function a result on every path.
const char* EditorRoundName(TEditorRound round) {
  switch (round) {
    case TEditorRound::Cancel:
      return "cancelled";
    case TEditorRound::Confirm:
      return "confirmed";
    case TEditorRound::Reopen:
      return "opened again";
  }
  return "";
}

// The helpers here are static and work through simulated mouse and key input. An ASSERT inside
// them returns from the helper alone, so the calling test runs on; that is why the loops over
// rounds ask HasFailure() before starting another one.
class ObjectEditorsTest : public ModalDesignerFixture {
 protected:
  // The dialog button of the inspector's row, reached with the keys; the
  // highlight has its button on the toolbar.
  static void ClickDialogButton(TktxObjectInspector* inspector, const AnsiString& name) {
    // The inspector's owner has to be the designer form, since the result of the cast is used
    // without a check.
    if (name == "Highlight") {
      UserClick(dynamic_cast<TktxDesignerForm*>(inspector->Owner())->HighlightB);
      return;
    }
    // Starting from the first row gives the Down key a known origin. The walk is bounded by the
    // row count, so a name that is not listed ends the loop and is reported by the assertion after
    // it instead of running forever.
    ClickValue(inspector, inspector->RowName(0));
    for (Integer i = 0;
         i < inspector->RowCount() && inspector->RowName(inspector->SelectedRow()) != name; ++i)
      UserKey(Qt::Key_Down);
    ASSERT_EQ(inspector->RowName(inspector->SelectedRow()), name);
    // The dialog button can only be hit while the edit panel is shown for the selected row, so
    // this is settled before the click.
    ASSERT_TRUE(inspector->EditPanel->Visible()) << name;
    // The dialog runs modally inside this click, so a caller must have its ModalWatcher in place
    // first, and may look at the object as soon as the helper returns.
    UserClick(inspector->EditBtn);
  }
  static void ClickItem(TListBox* list, Integer index) {
    // The item rectangle is meaningful only for an existing entry. The list must therefore be
    // filled before the call, for example by choosing a category before one of its samples.
    ASSERT_LT(index, list->Items()->Count());
    const TRect item = list->ItemRect(index);
    // The pointer is moved onto the item before the press, as a real mouse would be. The offsets 5
    // and 3 put it just inside the item's top left corner.
    UserMouse(list, QEvent::MouseMove, item.Left + 5, item.Top + 3);
    UserClick(list, item.Left + 5, item.Top + 3);
  }
};

TEST_F(ObjectEditorsTest, TheDisplayFormatCancelledConfirmedAndEditedAgain) {
  Design([&](TktxDesignerForm* form) {
    for (const TEditorRound round :
         {TEditorRound::Cancel, TEditorRound::Confirm, TEditorRound::Reopen}) {
      // A later round builds on the state the earlier one left, so after a failure it would only
      // add misleading errors.
      if (HasFailure())
        break;
      SCOPED_TRACE(EditorRoundName(round));
      Integer shown = 0;
      AnsiString chosen;
      // The callback runs while the dialog is modal, within the click made further down, and has
      // to close the dialog on every path, or that click would not return.
      ModalWatcher<TktxFormatEditorForm> watcher([&](TktxFormatEditorForm* dialog) {
        ++shown;
        // These three values are what the Confirm round chose: category 1, sample 2 and the string
        // that sample put into the edit box.
        if (round == TEditorRound::Reopen) {
          EXPECT_EQ(dialog->CategoryLB->ItemIndex(), 1);
          EXPECT_EQ(dialog->FormatLB->ItemIndex(), 2);
          EXPECT_EQ(dialog->FormatE->Text(), "%2.2n");
          // The date category, then its first sample.
          ClickItem(dialog->CategoryLB, 2);
          ClickItem(dialog->FormatLB, 0);
          // The date sample's string is read from the dialog, not spelled out here, and compared
          // with the stored format once the dialog has closed.
          chosen = dialog->FormatE->Text();
          UserClick(dialog->OkB);
          return;
        }
        // Category 0 is expected in the Confirm round as well, which shows that the choice
        // cancelled before it did not come back with the next opening.
        EXPECT_EQ(dialog->CategoryLB->ItemIndex(), 0);
        ClickItem(dialog->CategoryLB, 1);
        ClickItem(dialog->FormatLB, 2);
        EXPECT_EQ(dialog->FormatE->Text(), "%2.2n");
        UserClick(round == TEditorRound::Confirm ? dialog->OkB : dialog->CancelB);
      });
      ClickDialogButton(form->Inspector(), "DisplayFormat");
      // Guards against both a dialog that never opened, whose checks would silently not have run,
      // and one that opened twice.
      EXPECT_EQ(shown, 1);
      TktxFormat* format = Sum->DisplayFormat();
      switch (round) {
        case TEditorRound::Cancel:
          EXPECT_EQ(format->Kind, fkText);
          // This can be checked only in the first round: the next one sets the flag and nothing
          // here resets it.
          EXPECT_FALSE(form->Modified);
          break;
        case TEditorRound::Confirm:
          EXPECT_EQ(format->Kind, fkNumeric);
          EXPECT_EQ(format->FormatStr, "%2.2n");
          EXPECT_TRUE(form->Modified);
          break;
        case TEditorRound::Reopen:
          EXPECT_EQ(format->Kind, fkDateTime);
          EXPECT_EQ(format->FormatStr, chosen);
          break;
      }
      // Still mrNone means that the click that closed the inner dialog did not also end the modal
      // designer around it.
      EXPECT_EQ(form->ModalResult(), mrNone);
    }
  });
}

TEST_F(ObjectEditorsTest, TheHighlightCancelledConfirmedAndEditedAgain) {
  // The same ANSI string serves as the expected value in the dialog and in the object. For typing
  // it is converted through UTF-8, because the key input takes Unicode text.
  const AnsiString condition = "<Clients.\"ИНН\"> = ''"_a;
  Design([&](TktxDesignerForm* form) {
    for (const TEditorRound round :
         {TEditorRound::Cancel, TEditorRound::Confirm, TEditorRound::Reopen}) {
      if (HasFailure())
        break;
      SCOPED_TRACE(EditorRoundName(round));
      Integer shown = 0;
      ModalWatcher<TktxHighlightEditorForm> watcher([&](TktxHighlightEditorForm* dialog) {
        ++shown;
        if (round == TEditorRound::Reopen) {
          EXPECT_EQ(dialog->ConditionE->Text(), condition);
          EXPECT_TRUE(dialog->BoldCB->Checked());
          EXPECT_FALSE(dialog->ItalicCB->Checked());
          // The clicks toggle: bold was on from the Confirm round and goes off, italic was off and
          // goes on. The condition is left alone and must survive the second confirmation.
          UserClick(dialog->BoldCB);
          UserClick(dialog->ItalicCB);
          UserClick(dialog->OKB);
          return;
        }
        // Empty in the Cancel and the Confirm round alike, so a condition typed and then cancelled
        // must not be shown again.
        EXPECT_EQ(dialog->ConditionE->Text(), "");
        UserClick(dialog->ConditionE);
        UserTypeText(QString::fromStdString(AnsiToUtf8(condition)));
        UserClick(dialog->BoldCB);
        UserClick(round == TEditorRound::Confirm ? dialog->OKB : dialog->CancelB);
      });
      ClickDialogButton(form->Inspector(), "Highlight");
      EXPECT_EQ(shown, 1);
      TktxHighlight* highlight = Sum->Highlight();
      // The expected states by round are: Cancel, no condition and a plain font; Confirm, the
      // condition and bold; Reopen, the same condition with italic and no bold.
      EXPECT_EQ(highlight->Condition, round == TEditorRound::Cancel ? ""_a : condition);
      EXPECT_EQ(highlight->Font()->Style().Contains(fsBold), round == TEditorRound::Confirm);
      EXPECT_EQ(highlight->Font()->Style().Contains(fsItalic), round == TEditorRound::Reopen);
      EXPECT_EQ(form->Modified, round != TEditorRound::Cancel);
      EXPECT_EQ(form->ModalResult(), mrNone);
    }
  });
}

// The highlight editor, a dialog with no place of its own, is placed by the
// window manager over the designer, not in the screen's corner, and its
// frame offers no maximising.
TEST_F(ObjectEditorsTest, TheHighlightEditorIsPlacedOverTheDesignerWithNoMaximising) {
  // Placement and the allowed actions are decided by a window manager, so without a real X server
  // there would be nothing to measure.
  if (!XInputActive())
    GTEST_SKIP() << "needs the X server with its window manager";
  Design([&](TktxDesignerForm* form) {
    // These are filled while the dialog is on the screen and judged after it has closed, when its
    // window can no longer be asked.
    QPoint origin;
    QStringList actions;
    TRect frame;
    ModalWatcher<TktxHighlightEditorForm> watcher([&](TktxHighlightEditorForm* dialog) {
      QWindow* window = dialog->Handle()->windowHandle();
      // The window manager publishes its list of actions some time after the window appears.
      // Waiting for the close action shows that the list has arrived; on a list still empty, the
      // later checks that maximising is absent would pass without proving anything.
      EXPECT_TRUE(WaitUntil("the window manager's actions on the dialog", [&] {
        actions = XAllowedActions(window);
        return actions.contains("_NET_WM_ACTION_CLOSE");
      }));
      origin = XWindowOrigin(window);
      frame = dialog->WindowManagerFrame();
      // Escape closes the dialog, so it has to come after all the measuring.
      UserKey(Qt::Key_Escape);
    });
    ClickDialogButton(form->Inspector(), "Highlight");
    ASSERT_EQ(watcher.Count(), 1);
    // The window's origin is that of its contents, so the frame's left and top thickness are taken
    // off to get the outer corner. With an origin of (300, 200) and a frame of 4 and 24, the
    // corner is (296, 176).
    const QPoint corner = origin - QPoint(frame.Left, frame.Top);
    const TRect work = Screen->WorkAreaRect();
    EXPECT_NE(corner, QPoint(work.Left, work.Top)) << "the dialog stands in the screen's corner";
    // Only the dialog's top left corner has to lie within the designer; the rest of it may reach
    // beyond.
    EXPECT_TRUE(QRect(form->Left(), form->Top(), form->Width(), form->Height()).contains(corner))
        << corner.x() << "," << corner.y();
    EXPECT_FALSE(actions.contains("_NET_WM_ACTION_MAXIMIZE_HORZ"));
    EXPECT_FALSE(actions.contains("_NET_WM_ACTION_MAXIMIZE_VERT"));
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

// The messages of the exceptions the application is handed while it lives.
class TEditorToldErrors {
 public:
  // Takes over the application's single exception handler and keeps the former one for the
  // destructor. Objects of this class must therefore end in the reverse order of their creation,
  // which scoping them as locals ensures.
  TEditorToldErrors() : FSaved(Application->OnException) {
    // The handler holds this object's address, so it must not outlive the object. The messages are
    // kept as UTF-8, and an exception that arrives here is recorded without any message being
    // shown.
    Application->OnException = [this](TObject*, Exception* e) {
      Told.push_back(AnsiToUtf8(e->Message()));
    };
  }
  ~TEditorToldErrors() { Application->OnException = FSaved; }
  // A copy would restore the handler a second time, while the installed one still pointed at the
  // first object.
  TEditorToldErrors(const TEditorToldErrors&) = delete;
  TEditorToldErrors& operator=(const TEditorToldErrors&) = delete;
  std::vector<std::string> Told;

 private:
  TExceptionEvent FSaved;
};

TEST_F(ObjectEditorsTest, APictureIsLoadedRefusedClearedAndCancelled) {
  // The directory and its files are removed when this object goes, so it is declared outside the
  // steps that load from it.
  QTemporaryDir dir;
  const QString good = dir.filePath(QStringLiteral("логотип.png"));
  // The size is what the steps recognise the picture by: the status bar reads "20 x 10" and the
  // object's graphic is 20 wide.
  QImage image(20, 10, QImage::Format_RGB32);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(good, "PNG"));
  const QString broken = dir.filePath(QStringLiteral("битый.png"));
  {
    // The inner block closes the file, and so flushes it, before the editor tries to read it.
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The bytes begin with the PNG signature but go on with plain text. A check of the signature
    // alone would accept the file; it is the decoding that has to fail.
    file.write("\x89PNG\r\n\x1a\n not a picture");
  }
  // The picture sits on the same parent as the memo, so it appears on the page shown. Its bounds
  // of 60 by 30 contain the point 20, 10 from its corner that is double-clicked later.
  auto* picture = new TktxPictureView(&Report);
  picture->SetParent(Sum->Parent());
  picture->SetName("Picture1");
  picture->SetBounds(40, 4, 60, 30);

  // The steps share one picture object and are not independent: each starts from what the one
  // before left. The widths after them run 0, 20, 20, 20, 0, so a step can't be moved or dropped
  // without checking its neighbours.
  struct TStep {
    const char* what;
    std::function<void(TktxPictureEditorForm*)> act;
    Integer width;  // of the object's picture after the dialog; 0: none
  };
  // The answer must be queued before the click that opens the file dialog, since the dialog takes
  // it instead of waiting for a user. The result is left at its default, which serves as
  // acceptance here; the cancelled load sets mrCancel explicitly.
  auto choose = [](const QString& file) {
    TDialogAnswer answer;
    answer.Text = Utf8ToAnsi(file.toStdString());
    AnswerNextDialog(answer);
  };
  // One collector covers all the steps, so its count grows over the whole run. Only the first
  // step, with the broken file, looks at it.
  TEditorToldErrors errors;
  const TStep steps[] = {
      {"a broken file, then a picture, cancelled",
       [&](TktxPictureEditorForm* dialog) {
         // The refused file comes first, so that the empty status after it shows that nothing was
         // half loaded, and the good file then shows that the editor still works after an error.
         choose(broken);
         UserClick(dialog->LoadB);
         EXPECT_EQ(errors.Told.size(), 1u) << "the broken file was not refused";
         EXPECT_EQ(dialog->StatusBar->Panels()->Items(0)->Text(), "Пусто"_a);
         choose(good);
         UserClick(dialog->LoadB);
         EXPECT_EQ(dialog->StatusBar->Panels()->Items(0)->Text(), "20 x 10");
         UserClick(dialog->CancelB);
       },
       0},
      {"a picture, confirmed",
       [&](TktxPictureEditorForm* dialog) {
         choose(good);
         UserClick(dialog->LoadB);
         UserClick(dialog->OkB);
       },
       20},
      {"copied, cleared, pasted back; text on the clipboard refused, cancelled",
       [&](TktxPictureEditorForm* dialog) {
         // The copy has to come before the clearing: the picture then exists on the clipboard
         // alone, and its return proves that both the copy and the paste work.
         UserClick(dialog->CopyB);
         UserClick(dialog->ClearB);
         EXPECT_EQ(dialog->StatusBar->Panels()->Items(0)->Text(), "Пусто"_a);
         UserClick(dialog->PasteB);
         EXPECT_EQ(dialog->StatusBar->Panels()->Items(0)->Text(), "20 x 10");
         // Replaces the copied picture on the clipboard, so the next paste finds no image there.
         Clipboard()->SetAsText("Доходы"_a);
         TDialogAnswer ok;
         // The refusal shows a message box, which needs an answer waiting for it. If no box
         // appeared, the answer would stay in the queue, and the count checked after the click
         // would not be 0.
         ok.Result = mrOk;
         AnswerNextDialog(ok);
         UserClick(dialog->PasteB);
         EXPECT_EQ(PendingDialogAnswers(), 0) << "text was pasted as a picture without a word";
         EXPECT_EQ(LastShownDialog().Text, "Invalid image format");
         // The refused paste must leave the picture already in the editor as it was.
         EXPECT_EQ(dialog->StatusBar->Panels()->Items(0)->Text(), "20 x 10");
         UserClick(dialog->CancelB);
       },
       20},
      {"cleared, cancelled",
       [&](TktxPictureEditorForm* dialog) {
         EXPECT_EQ(dialog->StatusBar->Panels()->Items(0)->Text(), "20 x 10");
         UserClick(dialog->ClearB);
         EXPECT_EQ(dialog->StatusBar->Panels()->Items(0)->Text(), "Пусто"_a);
         UserClick(dialog->CancelB);
       },
       20},
      {"the load cancelled, cleared, confirmed",
       [&](TktxPictureEditorForm* dialog) {
         // This cancels the file dialog, not the editor: the click on the load button must come
         // back with the 20 by 10 picture still shown.
         TDialogAnswer cancel;
         cancel.Result = mrCancel;
         AnswerNextDialog(cancel);
         UserClick(dialog->LoadB);
         EXPECT_EQ(dialog->StatusBar->Panels()->Items(0)->Text(), "20 x 10");
         // The same clearing as in the step before, but confirmed this time, so the object ends
         // without a picture and the width expected is 0.
         UserClick(dialog->ClearB);
         UserClick(dialog->OkB);
       },
       0},
  };
  Design([&](TktxDesignerForm* form) {
    for (const TStep& step : steps) {
      if (HasFailure())
        break;
      SCOPED_TRACE(step.what);
      Integer shown = 0;
      ModalWatcher<TktxPictureEditorForm> watcher([&](TktxPictureEditorForm* dialog) {
        ++shown;
        step.act(dialog);
      });
      TDesignerWorkspace* surface = form->Workspace();
      // The workspace takes its own coordinates, so the object's absolute position is used, moved
      // to a point inside it.
      const Integer x = Integer(picture->AbsLeft()) + 20, y = Integer(picture->AbsTop()) + 10;
      // The editor opens on the press of the double click and runs within this call. The release
      // is sent only after it has closed, so that the workspace is not left with the button held
      // down.
      UserDoubleClickPress(surface, x, y);
      UserMouse(surface, QEvent::MouseButtonRelease, x, y);
      Application->ProcessMessages();
      EXPECT_EQ(shown, 1);
      // The graphic is asked for anew after each dialog, as confirming may have replaced it. No
      // graphic and an empty one both count as width 0.
      TGraphic* graphic = picture->Picture()->Graphic();
      EXPECT_EQ(graphic && !graphic->Empty() ? graphic->Width() : 0, step.width);
      EXPECT_EQ(form->ModalResult(), mrNone);
    }
    EXPECT_TRUE(form->Modified);
  });
  // Queued answers do not belong to the test object, so leftovers of a step that failed midway
  // would otherwise be given to a dialog of a later test.
  ClearDialogAnswers();
}

// The colour picker's Other box: the colour dialog cancelled changes
// nothing and leaves the picker closed; confirmed, its colour is applied and
// offered in the picker's custom row from then on.
TEST_F(ObjectEditorsTest, TheColourPickersOtherBoxCancelledAndConfirmed) {
  Design([&](TktxDesignerForm* form) {
    const TColor before = Sum->Color;
    const TColor custom = TColor(0x123456);
    // The cancelled round comes first, so its check that the report is unmodified is made before
    // anything has changed a colour.
    for (const bool confirm : {false, true}) {
      if (HasFailure())
        break;
      SCOPED_TRACE(confirm ? "confirmed" : "cancelled");
      UserClick(form->FillColorB);
      auto* picker = OpenPopup<TktxColorSelector>();
      ASSERT_NE(picker, nullptr);
      TDialogAnswer answer;
      answer.Result = confirm ? mrOk : mrCancel;
      // The custom colour is put into the answer in the cancelled round too: a picker that ignored
      // the dialog's result would then be caught by the memo changing colour.
      answer.Color = custom;
      AnswerNextDialog(answer);
      // The point (60, 125) lies on the Other box, below the colour cells. The answer has to be
      // queued by now, because the colour dialog opens within the click.
      UserMouse(picker, QEvent::MouseMove, 60, 125);
      UserClick(picker, 60, 125);
      Application->ProcessMessages();
      EXPECT_EQ(PendingDialogAnswers(), 0) << "no colour dialog";
      EXPECT_EQ(Sum->Color, confirm ? custom : before);
      // The picker is looked up afresh, as the earlier pointer may no longer be valid once it has
      // closed. Either no pop-up at all or one shrunk to height 0 counts as closed.
      picker = OpenPopup<TktxColorSelector>();
      EXPECT_TRUE(!picker || picker->PopupForm()->Height() == 0) << "the picker is still shown";
      EXPECT_EQ(form->Modified, confirm);
      // The picker opens again at once, and its cells still choose.
      UserClick(form->FillColorB);
      picker = OpenPopup<TktxColorSelector>();
      ASSERT_NE(picker, nullptr) << "the picker did not open again";
      ASSERT_GT(picker->PopupForm()->Height(), 0) << "the picker did not open again";
      // The cells start 5 pixels in and are 18 wide and high; 9 more reaches the middle. Column 3
      // of row 1, counted from 0, gives x = 5 + 54 + 9 = 68 and y = 5 + 18 + 9 = 32, which is the
      // red cell.
      UserMouse(picker, QEvent::MouseMove, 5 + 3 * 18 + 9, 5 + 1 * 18 + 9);
      UserClick(picker, 5 + 3 * 18 + 9, 5 + 1 * 18 + 9);
      EXPECT_EQ(Sum->Color, clRed);
      EXPECT_EQ(OpenPopup<TktxColorSelector>(), nullptr);
      // Puts the colour back directly, so that the next round starts from the same one and its
      // comparison with it still means something.
      Sum->Color = before;
      EXPECT_EQ(form->ModalResult(), mrNone);
    }
    // The palette is reached through a function and not through a picker, so the colour is found
    // there after the pickers that used it have closed.
    const TktxColorPalette& palette = ktxColorPalette();
    EXPECT_NE(std::find(palette.begin(), palette.end(), custom), palette.end());
  });
}

// The memo editor's aggregate and format buttons: each dialog cancelled
// inserts nothing; confirmed, the aggregate built from the combo boxes goes
// in at the caret and the number format's tag lands inside its brackets.
TEST_F(ObjectEditorsTest, TheMemoEditorInsertsAnAggregateAndAFormatTag) {
  Sum->SetText(u"Итого: ");
  // The report has to know the data set before the editor opens, or the aggregate dialog would
  // have no fields to list for it.
  Report.DataSets->Add(Clients);
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    const Integer x = Integer(Sum->AbsLeft()) + 20, y = Integer(Sum->AbsTop()) + 10;
    ModalWatcher<TktxMemoEditorForm> editor([&](TktxMemoEditorForm* f) {
      // The caret goes to the very end, behind the line break the editor holds after the text.
      // With that break deleted, the aggregate lands on the same line as the text instead of below
      // it.
      UserKey(Qt::Key_End, Qt::ControlModifier);
      UserKey(Qt::Key_Backspace);  // the line break after the text
      // Both rounds happen within one opening of the memo editor, so whatever a cancelled dialog
      // inserted would still be there in the second round and spoil the final text.
      for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        // Watchers for three kinds of dialog are alive or nested here: the memo editor's callback
        // is still running while it opens the aggregate and then the format dialog, each caught by
        // the watcher of its own type.
        ModalWatcher<TktxSysMemoEditorForm> aggregate([&](TktxSysMemoEditorForm* a) {
          EXPECT_TRUE(a->AggregateRB->Checked());
          EXPECT_FALSE(a->TextE->Visible());
          UserClick(a->DataBandCB);
          UserTypeText(QStringLiteral("MasterData1"));
          UserClick(a->DataSetCB);
          UserTypeText(QStringLiteral("Клиенты"));
          // The field list depends on the data set typed just before, so the order of the boxes
          // matters: data set first, then field.
          EXPECT_GE(a->DataFieldCB->Items()->IndexOf("ИНН"_a), 0) << "the fields were not listed";
          UserClick(a->DataFieldCB);
          UserTypeText(QStringLiteral("ИНН"));
          UserClick(a->RunningTotalCB);
          EXPECT_EQ(a->SampleL->Caption(), "SUM(<Клиенты.\"ИНН\">,MasterData1,2)"_a);
          UserClick(ok ? a->OkB : a->CancelB);
        });
        UserClick(f->AggregateB);
        EXPECT_EQ(aggregate.Count(), 1);

        // The format dialog follows the aggregate in each round. In the confirmed one the caret
        // has just inserted the bracketed expression, into which the tag has to go.
        ModalWatcher<TktxFormatEditorForm> format([&](TktxFormatEditorForm* d) {
          ClickItem(d->CategoryLB, 1);
          ClickItem(d->FormatLB, 2);
          UserClick(ok ? d->OkB : d->CancelB);
        });
        UserClick(f->LocalFormatB);
        EXPECT_EQ(format.Count(), 1);
        if (!ok) {
          EXPECT_EQ(GetWideText(f->MemoEdit), u"Итого: ") << "a cancelled dialog inserted";
        }
      }
      UserClick(f->OkB);
    });
    UserClick(surface, x, y);
    UserDoubleClickPress(surface, x, y);
    // Checked before the release is sent, so the editor must have opened on the press itself.
    EXPECT_EQ(editor.Count(), 1);
    UserMouse(surface, QEvent::MouseButtonRelease, x, y);
    // The parts are the original text, the bracketed aggregate with the format tag before the
    // closing bracket, and the final line break the editor gives back. The sample "%2.2n" turns up
    // in the tag as "#n%2,2n", with a comma as decimal sign.
    EXPECT_EQ(Sum->Text(), u"Итого: [SUM(<Клиенты.\"ИНН\">,MasterData1,2) #n%2,2n]\r\n");
    EXPECT_TRUE(form->Modified);
  });
}

// The frame editor from the inspector's dialog button: a width picked from
// its list with the keys ("1,5", a comma number) changes the left line only.
TEST_F(ObjectEditorsTest, TheFrameEditorTakesAWidthPickedFromItsList) {
  Design([&](TktxDesignerForm* form) {
    Integer shown = 0;
    ModalWatcher<TktxFrameEditorForm> watcher([&](TktxFrameEditorForm* dialog) {
      ++shown;
      // Entry 1 of the line list is the left line, so a width chosen now belongs to that line
      // alone even after all four sides have been switched on.
      EXPECT_EQ(dialog->FrameLineCB->ItemIndex(), 1);
      UserClick(dialog->FrameAllB);
      // The position is looked up instead of fixed, and then gives the number of Down presses
      // needed from the top of the list.
      const Integer index = dialog->FrameWidthCB->Items()->IndexOf("1,5");
      ASSERT_GE(index, 0);
      // A click on the combo box's arrow opens its list.
      UserClick(dialog->FrameWidthCB, dialog->FrameWidthCB->Width() - 6,
                dialog->FrameWidthCB->Height() / 2);
      ASSERT_TRUE(dialog->FrameWidthCB->DroppedDown());
      UserKey(Qt::Key_Home);
      for (Integer i = 0; i < index; ++i)
        UserKey(Qt::Key_Down);
      // Enter must be used up by the open list. If it also reached the dialog, its default button
      // would close it, which the visibility check below would notice.
      UserKey(Qt::Key_Return);
      // The dialog's own frame is examined here, before OK; the memo's frame is compared after the
      // dialog has closed.
      EXPECT_EQ(dialog->Frame->LeftLine()->Width, 1.5);
      EXPECT_EQ(dialog->Frame->RightLine()->Width, 1);
      EXPECT_TRUE(dialog->Visible()) << "Enter in the list closed the dialog";
      UserClick(dialog->OkB);
    });
    ClickDialogButton(form->Inspector(), "Frame");
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(Sum->Frame()->LeftLine()->Width, 1.5);
    EXPECT_EQ(Sum->Frame()->RightLine()->Width, 1);
    // All four sides are on: one bit for each, 1 + 2 + 4 + 8 = 15.
    EXPECT_EQ(Sum->Frame()->Typ.Bits().to_ulong(), 15u);
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

// The highlight from the toolbar: another background picked in the colour
// dialog, the condition built in the expression editor (a cancelled one
// keeps the typed text), then transparent again on a second opening; Ctrl+Z
// on the page takes the second change back.
TEST_F(ObjectEditorsTest, TheHighlightBackgroundAndConditionFromItsOwnDialogs) {
  const AnsiString condition = "<Clients.\"Город\"> = 'Москва'"_a;
  const TColor picked = TColor(0x00CCFF);
  Design([&](TktxDesignerForm* form) {
    {
      // Each opening has a watcher in its own block, so the first is gone before the second, which
      // waits for the same type of dialog, is made.
      ModalWatcher<TktxHighlightEditorForm> first([&](TktxHighlightEditorForm* dialog) {
        EXPECT_TRUE(dialog->TransparentRB->Checked());
        EXPECT_FALSE(dialog->BackColorB->Enabled());
        // The colour button is disabled while the background is transparent, so this choice has to
        // come before the click on it.
        UserClick(dialog->OtherRB);
        EXPECT_TRUE(dialog->BackColorB->Enabled());
        TDialogAnswer colour;
        colour.Color = picked;
        AnswerNextDialog(colour);
        UserClick(dialog->BackColorB);
        EXPECT_EQ(PendingDialogAnswers(), 0) << "no colour dialog";
        UserClick(dialog->ConditionE);
        UserTypeText(QStringLiteral("Итог"));
        for (const bool ok : {false, true}) {
          ModalWatcher<TktxExprEditorForm> expression([&](TktxExprEditorForm* e) {
            // Expected in both rounds: after the cancelled one the condition box still holds the
            // typed word, and the expression editor is opened with it again.
            EXPECT_EQ(e->ExprMemo->Text(), "Итог"_a);
            // Selecting everything first makes the typing replace the old expression instead of
            // adding to it.
            UserKey(Qt::Key_A, Qt::ControlModifier);
            UserTypeText(QString::fromStdString(AnsiToUtf8(condition)));
            UserClick(ok ? e->OkB : e->CancelB);
          });
          UserClick(dialog->ConditionB);
          EXPECT_EQ(expression.Count(), 1);
          EXPECT_EQ(dialog->ConditionE->Text(), ok ? condition : "Итог"_a);
        }
        UserClick(dialog->OKB);
      });
      UserClick(form->HighlightB);
      ASSERT_EQ(first.Count(), 1);
      EXPECT_EQ(Sum->Highlight()->Color, picked);
      EXPECT_EQ(Sum->Highlight()->Condition, condition);
    }
    {
      ModalWatcher<TktxHighlightEditorForm> second([&](TktxHighlightEditorForm* dialog) {
        EXPECT_TRUE(dialog->OtherRB->Checked());
        EXPECT_TRUE(dialog->BackColorB->Enabled());
        EXPECT_EQ(dialog->ConditionE->Text(), condition);
        UserClick(dialog->TransparentRB);
        EXPECT_FALSE(dialog->BackColorB->Enabled());
        // The dialog is confirmed with Enter here, so its default button is tried besides the
        // click on OK used in the first opening.
        UserKey(Qt::Key_Return);
      });
      UserClick(form->HighlightB);
      ASSERT_EQ(second.Count(), 1);
      EXPECT_EQ(Sum->Highlight()->Color, clNone);
    }
    // Moves the focus to the page, so that Ctrl+Z is handled there.
    UserClick(form->Workspace());
    UserKey(Qt::Key_Z, Qt::ControlModifier);
    // The memo is looked up by name instead of through Sum, so the checks hold even where the undo
    // has put a new object in place of the old one.
    auto* memo = dynamic_cast<TktxMemoView*>(Report.FindObject("Memo1"));
    ASSERT_NE(memo, nullptr);
    // One undo goes back from no colour to the picked one. The condition, set in the opening
    // before, must still be there; losing it would mean that both changes were undone together.
    EXPECT_EQ(memo->Highlight()->Color, picked);
    EXPECT_EQ(memo->Highlight()->Condition, condition);
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

// The display format with the keys: the arrow keys in the category list
// fill the samples, in the sample list they fill the format string; the
// separator keeps its first character and an empty one stays empty; a
// typed format no sample has leaves the samples unselected; the text
// category clears the format and both separators.
TEST_F(ObjectEditorsTest, TheDisplayFormatWithTheKeys) {
  Design([&](TktxDesignerForm* form) {
    // Replaces the whole text of an edit box. Typing an empty string would send no keys and leave
    // the old text selected, so that case needs the Delete key.
    const auto selectAllAndType = [](TEdit* edit, const QString& text) {
      UserClick(edit);
      UserKey(Qt::Key_A, Qt::ControlModifier);
      if (text.isEmpty())
        UserKey(Qt::Key_Delete);
      else
        UserTypeText(text);
    };
    {
      ModalWatcher<TktxFormatEditorForm> first([&](TktxFormatEditorForm* d) {
        // The category is already the first one; the click serves to give the list the focus for
        // the arrow key that follows.
        ClickItem(d->CategoryLB, 0);
        EXPECT_FALSE(d->SeparatorE->Enabled());
        UserKey(Qt::Key_Down);
        EXPECT_EQ(d->CategoryLB->ItemIndex(), 1);
        ASSERT_EQ(d->FormatLB->Items()->Count(), 4) << "the arrow key did not list the samples";
        EXPECT_TRUE(d->SeparatorE->Enabled());
        // Starts at sample 0, so that one press of Down arrives at sample 1, "%2.2f".
        ClickItem(d->FormatLB, 0);
        UserKey(Qt::Key_Down);
        EXPECT_EQ(d->FormatE->Text(), "%2.2f") << "the arrow key did not take the sample";
        // Two characters are typed on purpose: of ".," only the point is to be stored.
        selectAllAndType(d->SeparatorE, QStringLiteral(".,"));
        UserClick(d->OkB);
      });
      ClickDialogButton(form->Inspector(), "DisplayFormat");
      ASSERT_EQ(first.Count(), 1);
      EXPECT_EQ(Sum->DisplayFormat()->Kind, fkNumeric);
      EXPECT_EQ(Sum->DisplayFormat()->FormatStr, "%2.2f");
      EXPECT_EQ(Sum->DisplayFormat()->DecimalSeparator, ".");
    }
    {
      ModalWatcher<TktxFormatEditorForm> second([&](TktxFormatEditorForm* d) {
        // The stored string "%2.2f" has to be recognised as sample 1 again when the dialog opens.
        EXPECT_EQ(d->FormatLB->ItemIndex(), 1);
        EXPECT_EQ(d->SeparatorE->Text(), ".");
        selectAllAndType(d->FormatE, QStringLiteral("%8.3f р."));
        selectAllAndType(d->SeparatorE, QString());
        UserClick(d->OkB);
      });
      ClickDialogButton(form->Inspector(), "DisplayFormat");
      ASSERT_EQ(second.Count(), 1);
      EXPECT_EQ(Sum->DisplayFormat()->FormatStr, "%8.3f р."_a);
      EXPECT_EQ(Sum->DisplayFormat()->DecimalSeparator, "");
    }
    {
      ModalWatcher<TktxFormatEditorForm> third([&](TktxFormatEditorForm* d) {
        EXPECT_EQ(d->FormatLB->ItemIndex(), -1);
        EXPECT_EQ(d->FormatE->Text(), "%8.3f р."_a);
        ClickItem(d->CategoryLB, 0);
        // The text category has no samples, so the list is emptied. Enter then confirms, and the
        // kind, the format string and both separators must be back to their plain state.
        EXPECT_EQ(d->FormatLB->Items()->Count(), 0);
        UserKey(Qt::Key_Return);
      });
      ClickDialogButton(form->Inspector(), "DisplayFormat");
      ASSERT_EQ(third.Count(), 1);
      EXPECT_EQ(Sum->DisplayFormat()->Kind, fkText);
      EXPECT_EQ(Sum->DisplayFormat()->FormatStr, "");
      EXPECT_EQ(Sum->DisplayFormat()->DecimalSeparator, "");
      EXPECT_EQ(Sum->DisplayFormat()->ThousandSeparator, "");
    }
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

// The display format and the highlight on their tabs of the memo editor
// opened by a double click: what is chosen there is dropped with Cancel and
// kept with OK.
TEST_F(ObjectEditorsTest, TheMemoEditorsFormatAndHighlightTabsCancelledAndConfirmed) {
  // Clicks the middle of the tab, found from the sheet's page index, and checks that the page has
  // really turned before the controls on it are used.
  const auto clickTab = [](TPageControl* pages, TTabSheet* sheet) {
    const TRect tab = pages->TabRect(sheet->PageIndex());
    UserClick(pages, (tab.Left + tab.Right) / 2, (tab.Top + tab.Bottom) / 2);
    EXPECT_EQ(pages->ActivePage(), sheet);
  };
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    const Integer x = Integer(Sum->AbsLeft()) + 20, y = Integer(Sum->AbsTop()) + 10;
    for (const bool ok : {false, true}) {
      SCOPED_TRACE(ok ? "OK" : "Cancel");
      ModalWatcher<TktxMemoEditorForm> editor([&](TktxMemoEditorForm* f) {
        clickTab(f->PageControl, f->FormatTS);
        // The editors on the tabs are the same form types as the separate dialogs, but here they
        // belong to the memo editor. Their pointers are read and checked once their tab is
        // showing.
        TktxFormatEditorForm* format = f->FormatEditor;
        ASSERT_NE(format, nullptr);
        ASSERT_TRUE(format->CategoryLB->Visible());
        ClickItem(format->CategoryLB, 3);
        ClickItem(format->FormatLB, 1);
        EXPECT_EQ(format->FormatE->Text(), "Нет,Да"_a);
        clickTab(f->PageControl, f->HighlightTS);
        TktxHighlightEditorForm* highlight = f->HighlightEditor;
        ASSERT_NE(highlight, nullptr);
        UserClick(highlight->ConditionE);
        UserTypeText(QStringLiteral("<Clients.\"Город\"> = 'Тула'"));
        UserClick(highlight->ItalicCB);
        // One button of the memo editor decides over both tabs, so the format and the highlight
        // must be dropped or stored together.
        UserClick(ok ? f->OkB : f->CancelB);
      });
      // The plain click selects the memo before the double click opens its editor.
      UserClick(surface, x, y);
      UserDoubleClickPress(surface, x, y);
      EXPECT_EQ(editor.Count(), 1);
      UserMouse(surface, QEvent::MouseButtonRelease, x, y);
      EXPECT_EQ(Sum->DisplayFormat()->Kind, ok ? fkBoolean : fkText);
      EXPECT_EQ(Sum->DisplayFormat()->FormatStr, ok ? "Нет,Да"_a : ""_a);
      EXPECT_EQ(Sum->Highlight()->Condition, ok ? "<Clients.\"Город\"> = 'Тула'"_a : ""_a);
      EXPECT_EQ(Sum->Highlight()->Font()->Style().Contains(fsItalic), ok);
      EXPECT_EQ(form->Modified, ok);
    }
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

// The frame editor's colour and line-style pop-ups, its shadow buttons and
// its line list, used with the mouse: cancelled, the memo's frame stays as
// it was; confirmed, the memo takes the frame and one undo takes it back.
TEST_F(ObjectEditorsTest, TheFrameEditorsPopupsAndLineListReachTheFrameOnlyWhenConfirmed) {
  Design([&](TktxDesignerForm* form) {
    for (const bool confirm : {false, true}) {
      if (HasFailure())
        break;
      SCOPED_TRACE(confirm ? "confirmed" : "cancelled");
      Integer shown = 0;
      ModalWatcher<TktxFrameEditorForm> watcher([&](TktxFrameEditorForm* dialog) {
        ++shown;
        // The dialog edits a frame of its own, which stays valid as long as the dialog does. The
        // checks inside the callback look at this one, those after it at the memo's.
        TktxFrame* frame = dialog->Frame.get();
        // Red from the colour pop-up, for the left line only.
        UserClick(dialog->FrameColorB);
        auto* colors = OpenPopup<TktxColorSelector>();
        ASSERT_NE(colors, nullptr) << "the frame colour pop-up did not open";
        // The same red cell as in the fill colour test: x = 5 + 54 + 9 = 68, y = 5 + 18 + 9 = 32.
        UserMouse(colors, QEvent::MouseMove, 5 + 3 * 18 + 9, 5 + 1 * 18 + 9);
        UserClick(colors, 5 + 3 * 18 + 9, 5 + 1 * 18 + 9);
        EXPECT_EQ(frame->LeftLine()->Color, clRed);
        EXPECT_EQ(frame->RightLine()->Color, clBlack);
        // The dashed line from the style pop-up (its second row).
        UserClick(dialog->FrameStyleB);
        auto* styles = OpenPopup<TktxLineSelector>();
        ASSERT_NE(styles, nullptr) << "the line style pop-up did not open";
        UserMouse(styles, QEvent::MouseMove, 30, 16 + 13);
        UserClick(styles, 30, 16 + 13);
        EXPECT_EQ(frame->LeftLine()->Style, fsDash);
        EXPECT_EQ(frame->TopLine()->Style, fsSolid);
        EXPECT_TRUE(dialog->Visible()) << "a pop-up's choice closed the dialog";
        // All lines from the line list: they take the left line's look.
        UserClick(dialog->FrameLineCB);
        ASSERT_TRUE(dialog->FrameLineCB->DroppedDown());
        // Home makes the result independent of the line selected before: it leads to entry 0,
        // which stands for all lines, and Enter accepts it.
        UserKey(Qt::Key_Home);
        UserKey(Qt::Key_Return);
        ASSERT_EQ(dialog->FrameLineCB->ItemIndex(), 0);
        for (TktxFrameLine* line : {frame->RightLine(), frame->TopLine(), frame->BottomLine()}) {
          EXPECT_EQ(line->Color, clRed);
          EXPECT_EQ(line->Style, fsDash);
        }
        // Only the bottom side is switched on, which gives the checks on the memo a side to look
        // for after the dialog has closed.
        UserClick(dialog->FrameBottomB);
        EXPECT_TRUE(dialog->FrameBottomB->Down());
        UserClick(dialog->ShadowB);
        EXPECT_TRUE(frame->DropShadow);
        UserClick(dialog->ShadowColorB);
        // A new pop-up has opened for the shadow's colour, so the pointer from the frame's colour
        // pop-up is replaced and not used again.
        colors = OpenPopup<TktxColorSelector>();
        ASSERT_NE(colors, nullptr) << "the shadow colour pop-up did not open";
        UserMouse(colors, QEvent::MouseMove, 5 + 3 * 18 + 9, 5 + 1 * 18 + 9);
        UserClick(colors, 5 + 3 * 18 + 9, 5 + 1 * 18 + 9);
        EXPECT_EQ(frame->ShadowColor, clRed);
        EXPECT_EQ(frame->BottomLine()->Color, clRed);
        UserClick(confirm ? dialog->OkB : dialog->CancelB);
      });
      ClickDialogButton(form->Inspector(), "Frame");
      EXPECT_EQ(shown, 1);
      TktxFrame* frame = Sum->Frame();
      // The top line was never edited by itself; it can be red only through the choice of all
      // lines, so this also shows that the spreading reached the memo.
      EXPECT_EQ(frame->TopLine()->Color, confirm ? clRed : clBlack);
      EXPECT_EQ(frame->BottomLine()->Style, confirm ? fsDash : fsSolid);
      EXPECT_EQ(frame->DropShadow, confirm);
      EXPECT_EQ(frame->Typ.Contains(TktxFrameType::ftBottom), confirm);
      EXPECT_EQ(form->Modified, confirm);
      EXPECT_EQ(form->ModalResult(), mrNone);
    }
    // A click on the memo brings the focus from the inspector to the page before the undo key.
    ClickOn(form->Workspace(), Sum, 30, 10);
    UserKey(Qt::Key_Z, Qt::ControlModifier);
    auto* memo = dynamic_cast<TktxMemoView*>(Report.FindObject("Memo1"));
    ASSERT_NE(memo, nullptr);
    // Colour, style, side and shadow were changed in several steps inside the dialog, yet a single
    // undo has to take back the whole confirmation.
    EXPECT_EQ(memo->Frame()->TopLine()->Color, clBlack) << "the undo left the new frame";
    EXPECT_FALSE(memo->Frame()->DropShadow);
  });
}

// A frame confirmed from the inspector's dialog button is undone and
// redone at once by the keys or the Edit menu, while the inspector's value
// box still has the focus.
TEST_F(ObjectEditorsTest, AFrameFromTheInspectorIsUndoneWhileTheInspectorHasTheFocus) {
  Design([&](TktxDesignerForm* form) {
    // Finds the memo anew on each call, as an undo or redo may have replaced it. A missing memo
    // reads as false.
    auto bottom = [this] {
      auto* memo = dynamic_cast<TktxMemoView*>(Report.FindObject("Memo1"));
      return memo && memo->Frame()->Typ.Contains(TktxFrameType::ftBottom);
    };
    for (const bool byMenu : {false, true}) {
      SCOPED_TRACE(byMenu ? "menu" : "keys");
      // The dialog's button toggles the side and the redo leaves the toggled state, so the rounds
      // start differently. If the side is off at first, the keys go on, off, on, and the menu
      // round then goes off, on, off. Comparing with this value serves both.
      const bool before = bottom();
      ModalWatcher<TktxFrameEditorForm> watcher([&](TktxFrameEditorForm* dialog) {
        UserClick(dialog->FrameBottomB);
        UserClick(dialog->OkB);
      });
      ClickDialogButton(form->Inspector(), "Frame");
      ASSERT_EQ(watcher.Count(), 1);
      ASSERT_EQ(bottom(), !before);
      // This is the condition under test: with the focus elsewhere, the undo key would prove
      // nothing about the inspector's value box.
      ASSERT_TRUE(form->Inspector()->Edit1->Focused());
      if (byMenu)
        ChooseFromMenu(form, form->EditMI, form->UndoCmd);
      else
        UserKey(Qt::Key_Z, Qt::ControlModifier);
      EXPECT_EQ(bottom(), before) << "the undo did not reach the report";
      if (byMenu)
        ChooseFromMenu(form, form->EditMI, form->RedoCmd);
      else
        UserKey(Qt::Key_Y, Qt::ControlModifier);
      EXPECT_EQ(bottom(), !before) << "the redo did not reach the report";
      // The memo again in the inspector for the next round.
      ClickOn(form->Workspace(), Report.FindObject("Memo1"), 30, 10);
    }
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

// A width typed into the frame editor's width boxes, not picked from their
// lists, is kept on OK; a width that is no number is refused with the
// conversion error and the dialog stays open.
TEST_F(ObjectEditorsTest, TheFrameEditorTakesATypedWidthAndRefusesText) {
  Design([&](TktxDesignerForm* form) {
    TEditorToldErrors errors;
    ModalWatcher<TktxFrameEditorForm> watcher([&](TktxFrameEditorForm* dialog) {
      TComboBox* width = dialog->FrameWidthCB;
      // A point 10 pixels from the left edge falls on the text part of the combo box, not on the
      // arrow that would open its list.
      UserClick(width, 10, width->Height() / 2);
      UserKey(Qt::Key_A, Qt::ControlModifier);
      UserTypeText(QStringLiteral("ширина"));
      // The refusal arrives as an exception at the application's handler, which the collector has
      // replaced, so it is counted and no message box needs an answer.
      UserClick(dialog->OkB);
      EXPECT_EQ(errors.Told.size(), 1u) << "a width that is no number was not refused";
      EXPECT_TRUE(dialog->Visible());
      UserClick(width, 10, width->Height() / 2);
      UserKey(Qt::Key_A, Qt::ControlModifier);
      UserTypeText(QStringLiteral("2,5"));
      TComboBox* shadow = dialog->ShadowWidthCB;
      UserClick(shadow, 10, shadow->Height() / 2);
      UserKey(Qt::Key_A, Qt::ControlModifier);
      UserTypeText(QStringLiteral("3"));
      // Clicks OK only if the dialog is still there; had the refused width closed it, the
      // visibility check above has already reported that.
      if (dialog->Visible())
        UserClick(dialog->OkB);
    });
    ClickDialogButton(form->Inspector(), "Frame");
    EXPECT_EQ(watcher.Count(), 1);
    EXPECT_EQ(Sum->Frame()->LeftLine()->Width, 2.5) << "the typed width was dropped";
    EXPECT_EQ(Sum->Frame()->ShadowWidth, 3) << "the typed shadow width was dropped";
    // Still the one error from the word typed first; the two numbers must have been accepted
    // without another.
    EXPECT_EQ(errors.Told.size(), 1u);
  });
}

// Widths typed, not picked, on the line each was typed for: the left line's
// kept when the line list turns to the right line, a width with a point, the
// shadow's, and Enter in the box confirming the dialog as OK does. Then all
// lines chosen: a width typed there reaches the four lines.
TEST_F(ObjectEditorsTest, TypedWidthsReachTheLinesTheyWereTypedFor) {
  Design([&](TktxDesignerForm* form) {
    // Types over the whole content of a combo box and leaves the focus in it, without Enter or any
    // other confirmation. What makes the value count is the next action of the test.
    auto typeInto = [](TComboBox* box, const QString& text) {
      UserClick(box, 10, box->Height() / 2);
      UserKey(Qt::Key_A, Qt::ControlModifier);
      UserTypeText(text);
    };
    // Picks an entry by its position from the top: 0 stands for all lines, 1 for the left and 2
    // for the right one. The closing assertion returns from this helper only, not from the test.
    auto chooseLine = [](TktxFrameEditorForm* dialog, Integer entry) {
      UserClick(dialog->FrameLineCB);
      ASSERT_TRUE(dialog->FrameLineCB->DroppedDown());
      UserKey(Qt::Key_Home);
      for (Integer i = 0; i < entry; ++i)
        UserKey(Qt::Key_Down);
      UserKey(Qt::Key_Return);
      ASSERT_EQ(dialog->FrameLineCB->ItemIndex(), entry);
    };
    {
      ModalWatcher<TktxFrameEditorForm> perLine([&](TktxFrameEditorForm* dialog) {
        typeInto(dialog->FrameWidthCB, QStringLiteral("2,5"));
        // Nothing has confirmed the "2,5" yet. Turning to another line has to store it for the
        // left line first, and then show the right line's own width.
        chooseLine(dialog, 2);
        EXPECT_EQ(dialog->FrameWidthCB->Text(), "1") << "the right line shows another's width";
        // Typed with a point, whereas the left line's had a comma; both are to be read as
        // decimals.
        typeInto(dialog->FrameWidthCB, QStringLiteral("0.5"));
        typeInto(dialog->ShadowWidthCB, QStringLiteral("4"));
        // The focus is still in the shadow's width box, so Enter has to store both widths still
        // pending and confirm the dialog in one stroke.
        UserKey(Qt::Key_Return);
        EXPECT_EQ(dialog->ModalResult(), mrOk) << "Enter did not confirm the dialog";
        // If Enter did not work, the dialog is closed with the button, so that the test fails with
        // a message instead of waiting in the modal loop.
        if (dialog->ModalResult() != mrOk)
          UserClick(dialog->OkB);
      });
      ClickDialogButton(form->Inspector(), "Frame");
      ASSERT_EQ(perLine.Count(), 1);
    }
    TktxFrame* frame = Sum->Frame();
    // Left 2.5 and right 0.5 are the widths typed; top and bottom keep 1, since no width was typed
    // for them.
    EXPECT_EQ(frame->LeftLine()->Width, 2.5);
    EXPECT_EQ(frame->RightLine()->Width, 0.5);
    EXPECT_EQ(frame->TopLine()->Width, 1);
    EXPECT_EQ(frame->BottomLine()->Width, 1);
    EXPECT_EQ(frame->ShadowWidth, 4);
    EXPECT_TRUE(form->Modified);

    ModalWatcher<TktxFrameEditorForm> allLines([&](TktxFrameEditorForm* dialog) {
      EXPECT_EQ(dialog->FrameWidthCB->Text(), "2,5") << "the dialog forgot the left line's width";
      // With all lines chosen, the width typed next has to replace the differing widths 2.5, 0.5,
      // 1 and 1 by 3 on the four lines.
      chooseLine(dialog, 0);
      typeInto(dialog->FrameWidthCB, QStringLiteral("3"));
      UserClick(dialog->OkB);
    });
    ClickDialogButton(form->Inspector(), "Frame");
    ASSERT_EQ(allLines.Count(), 1);
    // The frame is asked for again after the second dialog instead of relying on the pointer from
    // the first.
    frame = Sum->Frame();
    for (TktxFrameLine* line :
         {frame->LeftLine(), frame->RightLine(), frame->TopLine(), frame->BottomLine()})
      EXPECT_EQ(line->Width, 3);
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

// A width that is no number, refused when a side button or another line is
// clicked: the dialog stays open showing what the frame holds, on the line the
// width was typed for, with the typed text kept; OK after the width is mended
// gives the memo what the buttons showed.
TEST_F(ObjectEditorsTest, ARefusedWidthLeavesTheSideButtonsAsTheFrameIs) {
  Design([&](TktxDesignerForm* form) {
    TEditorToldErrors errors;
    // Carries the state of the top button out of the dialog, to be compared with the memo after
    // the dialog has closed.
    bool shownTop = false;
    ModalWatcher<TktxFrameEditorForm> watcher([&](TktxFrameEditorForm* dialog) {
      TComboBox* width = dialog->FrameWidthCB;
      UserClick(width, 10, width->Height() / 2);
      UserKey(Qt::Key_A, Qt::ControlModifier);
      UserTypeText(QStringLiteral("толщина"));
      // The click first has to deal with the width still pending in the box, which fails. The test
      // does not lay down whether the side then changes, only that button and frame agree.
      UserClick(dialog->FrameTopB);
      EXPECT_EQ(errors.Told.size(), 1u) << "the width that is no number was not refused";
      EXPECT_EQ(dialog->FrameTopB->Down(), dialog->Frame->Typ.Contains(TktxFrameType::ftTop))
          << "the button shows a side the frame does not hold";
      shownTop = dialog->FrameTopB->Down();
      EXPECT_EQ(width->Text(), "толщина"_a) << "the refused text is gone";
      UserClick(dialog->FrameLineCB);
      ASSERT_TRUE(dialog->FrameLineCB->DroppedDown());
      // From the left line, one Down would lead to the right line. Since the pending width is
      // refused again, the list must return to entry 1 and the error count rise to 2.
      UserKey(Qt::Key_Down);
      UserKey(Qt::Key_Return);
      EXPECT_EQ(errors.Told.size(), 2u) << "moving to another line took the refused width";
      EXPECT_EQ(dialog->FrameLineCB->ItemIndex(), 1)
          << "the line list left the line the width was typed for";
      EXPECT_EQ(width->Text(), "толщина"_a);
      // The same box is mended with a valid number, after which OK can store it; it belongs to the
      // left line because the list never left that line.
      UserClick(width, 10, width->Height() / 2);
      UserKey(Qt::Key_A, Qt::ControlModifier);
      UserTypeText(QStringLiteral("2"));
      UserClick(dialog->OkB);
    });
    ClickDialogButton(form->Inspector(), "Frame");
    ASSERT_EQ(watcher.Count(), 1);
    EXPECT_EQ(Sum->Frame()->LeftLine()->Width, 2);
    EXPECT_EQ(Sum->Frame()->Typ.Contains(TktxFrameType::ftTop), shownTop)
        << "the memo's frame is not what the dialog showed";
  });
}

// A picture another program has put on the clipboard is pasted into the
// picture editor.
TEST_F(ObjectEditorsTest, APictureFromAnotherProgramsClipboardIsPasted) {
  const QString xclip = QStandardPaths::findExecutable(QStringLiteral("xclip"));
  if (xclip.isEmpty())
    GTEST_SKIP() << "no xclip to put a picture on the clipboard";
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("печать.png"));
  // The size of 17 by 9 differs from the picture in the other test, so the status text can't be
  // matched by a picture left over from there.
  QImage image(17, 9, QImage::Format_RGB32);
  image.fill(Qt::blue);
  ASSERT_TRUE(image.save(file, "PNG"));
  auto* picture = new TktxPictureView(&Report);
  picture->SetParent(Sum->Parent());
  picture->SetName("Picture1");
  picture->SetBounds(40, 4, 60, 30);
  Design([&](TktxDesignerForm* form) {
    ModalWatcher<TktxPictureEditorForm> watcher([&](TktxPictureEditorForm* dialog) {
      EXPECT_EQ(dialog->StatusBar->Panels()->Items(0)->Text(), "Пусто"_a);
      // The call waits for xclip to return; the program goes on serving the selection from the
      // background. Anything but exit code 0 ends the callback here.
      ASSERT_EQ(QProcess::execute(xclip, {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                          QStringLiteral("-t"), QStringLiteral("image/png"),
                                          QStringLiteral("-i"), file}),
                0);
      // Waits at most about one second, 50 turns of 20 ms, for the picture to be seen on the
      // clipboard. Messages are processed in between, since the news of a new clipboard owner
      // arrives through them. On a timeout the paste is tried all the same and the status check
      // reports the failure.
      for (int i = 0; i < 50 && !Clipboard()->HasFormat(CF_BITMAP); ++i) {
        Application->ProcessMessages();
        QThread::msleep(20);
      }
      UserClick(dialog->PasteB);
      EXPECT_EQ(dialog->StatusBar->Panels()->Items(0)->Text(), "17 x 9")
          << "the other program's picture was not pasted";
      UserClick(dialog->OkB);
    });
    TDesignerWorkspace* surface = form->Workspace();
    const Integer x = Integer(picture->AbsLeft()) + 20, y = Integer(picture->AbsTop()) + 10;
    UserDoubleClickPress(surface, x, y);
    UserMouse(surface, QEvent::MouseButtonRelease, x, y);
    Application->ProcessMessages();
    EXPECT_EQ(watcher.Count(), 1);
    TGraphic* graphic = picture->Picture()->Graphic();
    EXPECT_EQ(graphic && !graphic->Empty() ? graphic->Width() : 0, 17);
  });
  ClearDialogAnswers();
}

}  // namespace
