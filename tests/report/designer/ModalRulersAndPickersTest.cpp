// The rulers and the colour picker as the author meets them: the rulers'
// marks following the object clicked on the page, a cell chosen in a
// dialog's picker, the "Other" box through the colour dialog (accepted and
// cancelled), and the popup windows the pickers leave behind.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>

#include "platform/runtime/Cp1251Literal.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/TreeViews.h"
#include "platform/ui/WidgetBridge.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxEditStyle.h"
#include "report/designer/ktxPopupForm.h"
#include "report/designer/ktxRuler.h"
#include "report/designer/ktxSelectors.h"
#include "report/engine/ktxReportOptions.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/UserInput.h"
#include "tests/report/designer/ModalDesigner.h"

namespace {

class RulersAndPickersTest : public ModalDesignerFixture {
 protected:
  void SetUp() override {
    ModalDesignerFixture::SetUp();
    SavedPalette = ktxColorPalette();
  }
  void TearDown() override {
    ktxColorPalette() = SavedPalette;
    ModalDesignerFixture::TearDown();
  }
  TktxColorPalette SavedPalette{};
};

// The popup windows of the process, shown or not.
Integer PopupWindows() {
  Integer count = 0;
  for (Integer i = 0; i < Screen->FormCount(); ++i)
    if (dynamic_cast<TktxPopupForm*>(Screen->Forms(i)))
      ++count;
  return count;
}

// A cell of the picker: row and column from 0.
TPoint Cell(Integer row, Integer column) {
  return TPoint{5 + column * 18 + 9, 5 + row * 18 + 9};
}

// In the designer's default units, centimetres, a click on a memo puts each
// ruler's mark at the memo's own left and top (taken from its band, so on
// the left ruler the mark stands at the memo's place inside the band): the
// position in centimetres, the line on the screen. Both rulers show the
// hand.
TEST_F(RulersAndPickersTest, TheRulersMarkTheClickedObjectsEdges) {
  Design([&](TktxDesignerForm* form) {
    for (TktxComponent* memo : {static_cast<TktxComponent*>(Sum), Report.FindObject("Memo2")}) {
      ASSERT_NE(memo, nullptr);
      SCOPED_TRACE(memo->Name());
      ClickOn(form->Workspace(), memo, 20, 5);
      ASSERT_EQ(form->FirstSelected(), memo);
      Application->ProcessMessages();
      struct TRulerCase {
        TktxRuler* ruler;
        Extended edge;
      };
      for (const TRulerCase& c : {TRulerCase{form->TopRuler(), memo->Left()},
                                  TRulerCase{form->LeftRuler(), memo->Top()}}) {
        SCOPED_TRACE(c.ruler->Name());
        EXPECT_EQ(c.ruler->Units(), ruCM);
        EXPECT_EQ(c.ruler->Cursor(), crHandPoint);
        EXPECT_NEAR(double(c.ruler->Position()), double(c.edge * 25.4 / 960), 1e-9);
        const Integer expected =
            c.ruler->Offset() - c.ruler->Start() + Integer(std::lround(double(c.edge)));
        EXPECT_NEAR(c.ruler->MarkerPos(), expected, 1);
        // The mark's line on the screen: dark across the ruler's band.
        HWND handle = c.ruler->Handle();
        handle->PaintNow();
        const QImage shown = handle->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const bool vertical = c.ruler == form->LeftRuler();
        int dark = 0;
        for (int along = 5; along < 14; ++along) {
          const QPoint at = vertical ? QPoint(along, int(expected)) : QPoint(int(expected), along);
          bool near = false;
          for (int d = -1; d <= 1; ++d) {
            const QPoint p = vertical ? at + QPoint(0, d) : at + QPoint(d, 0);
            near = near || (shown.valid(p) && qGray(shown.pixel(p)) < 100);
          }
          dark += near;
        }
        EXPECT_GE(dark, 8) << "no mark on the screen at " << expected;
        // The mark stays in the ruler's white band: the button face along
        // the far edge shows none of it.
        const int thickness = vertical ? shown.width() : shown.height();
        EXPECT_EQ(thickness, vertical ? 21 : 22);
        for (int across = thickness - 5; across < thickness; ++across) {
          const QPoint p = vertical ? QPoint(across, int(expected)) : QPoint(int(expected), across);
          EXPECT_GE(qGray(shown.pixel(p)), 100) << "the mark reaches into the edge at " << across;
        }
      }
    }
  });
}

// The style editor's colour picker, used twice: each choice colours the
// style and leaves no popup window behind.
TEST_F(RulersAndPickersTest, AColourChosenInTheStyleEditorLeavesNoPopupBehind) {
  Design([&](TktxDesignerForm* form) {
    ModalWatcher<TktxStyleEditorForm> editor([&](TktxStyleEditorForm* f) {
      UserClick(f->AddB);
      UserKey(Qt::Key_Return);
      ASSERT_NE(f->SelectedStyle(), nullptr);
      const Integer before = PopupWindows();
      for (const auto& [row, column, colour] :
           {std::tuple{1, 3, clRed}, std::tuple{1, 6, clBlue}}) {
        UserClick(f->ColorB);
        auto* picker = OpenPopup<TktxColorSelector>();
        ASSERT_NE(picker, nullptr);
        const TPoint at = Cell(row, column);
        UserMouse(picker, QEvent::MouseMove, at.X, at.Y);
        UserClick(picker, at.X, at.Y);
        Application->ProcessMessages();
        EXPECT_EQ(f->SelectedStyle()->Color, colour);
        EXPECT_EQ(OpenPopup<TktxColorSelector>(), nullptr);
        EXPECT_EQ(PopupWindows(), before) << "the chosen picker's window stays";
      }
      UserClick(f->OkB);
    });
    ChooseFromMenu(form, form->ReportMI, form->ReportStylesCmd);
    EXPECT_EQ(editor.Count(), 1);
  });
  ASSERT_EQ(Report.Styles()->Count(), 1);
  EXPECT_EQ(Report.Styles()->Items(0)->Color, clBlue);
}

// "Other" on the toolbar's fill picker: the colour dialog starts at the
// memo's colour; OK fills the memo and puts the colour in the first free
// custom cell (once, also when chosen again); Cancel changes nothing, and
// the hidden picker goes when the user clicks elsewhere.
TEST_F(RulersAndPickersTest, TheOtherBoxGoesThroughTheColourDialog) {
  Sum->Color = clYellow;
  const TColor chosen = 0x123456;
  Design([&](TktxDesignerForm* form) {
    const Integer before = PopupWindows();
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round);
      UserClick(form->FillColorB);
      auto* picker = OpenPopup<TktxColorSelector>();
      ASSERT_NE(picker, nullptr);
      EXPECT_EQ(picker->OtherCaption, "Цвет..."_a);
      AnswerNextDialog(TDialogAnswer{mrOk, "", chosen});
      UserClick(picker, picker->Width() / 2, picker->Height() - 15);
      Application->ProcessMessages();
      EXPECT_EQ(PendingDialogAnswers(), 0) << "no colour dialog";
      EXPECT_EQ(Sum->Color, chosen);
      EXPECT_EQ(ktxColorPalette()[40], chosen);
      EXPECT_EQ(ktxColorPalette()[41], clBtnFace) << "the colour went in twice";
      EXPECT_EQ(OpenPopup<TktxColorSelector>(), nullptr);
      EXPECT_EQ(PopupWindows(), before);
    }

    UserClick(form->FillColorB);
    auto* picker = OpenPopup<TktxColorSelector>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->Color, chosen);
    AnswerNextDialog(TDialogAnswer{mrCancel, "", clRed});
    UserClick(picker, picker->Width() / 2, picker->Height() - 15);
    EXPECT_EQ(PendingDialogAnswers(), 0) << "no colour dialog";
    EXPECT_EQ(Sum->Color, chosen);
    EXPECT_EQ(form->ModalResult(), mrNone);
    // The user clicks on the memo: the hidden picker goes.
    ClickOn(form->Workspace(), Sum, 20, 5);
    Application->ProcessMessages();
    EXPECT_EQ(PopupWindows(), before);
    ASSERT_EQ(form->FirstSelected(), Sum);
    // And the button opens a new one.
    UserClick(form->FillColorB);
    picker = OpenPopup<TktxColorSelector>();
    ASSERT_NE(picker, nullptr);
    UserClick(picker, Cell(1, 3).X, Cell(1, 3).Y);
    EXPECT_EQ(Sum->Color, clRed);
  });
}

}  // namespace
