/*
 * Checks the frame and picture editors through their handlers, without running them modally. The
 * frame editor changes its Frame as soon as a control is used, with no separate step to collect
 * the values. The picture editor works on the picture in its Image, and RefreshView brings the
 * status text and stretching in line with it. Message boxes and file choices are answered from a
 * queue filled before the call.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/runtime/SysUtils.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Dialogs.h"
#include "report/designer/ktxEditFrame.h"
#include "report/designer/ktxEditPicture.h"
#include "report/engine/ktxView.h"

namespace {

TEST(FrameEditor, StartsOnTheLeftLineAndAllLinesCopyIt) {
  TktxFrameEditorForm form(nullptr);
  EXPECT_EQ(form.Caption(), "Редактор рамки"_a);
  // Entry 0 stands for all lines, and entry 1 is the left line.
  EXPECT_EQ(form.FrameLineCB->ItemIndex(), 1);
  EXPECT_EQ(form.FrameLineCB->Items()->Strings(0), "Все линии"_a);
  form.FormShow(&form);

  form.FrameWidthCB->SetText("2,5");
  // One handler serves several controls and tells by its argument which of them changed.
  form.BClick(form.FrameWidthCB);
  form.StyleChosen(int(fsDash));
  form.ColorChosen(TktxFrameEditorForm::tgColorChosen, clRed);
  EXPECT_EQ(form.Frame->LeftLine()->Width, 2.5);
  // Only the chosen left line has changed so far; the others keep width 1 and black.
  EXPECT_EQ(form.Frame->RightLine()->Width, 1);
  EXPECT_EQ(form.Frame->TopLine()->Color, clBlack);

  // Choosing "all lines" copies the left line's width, style and colour to the other three.
  form.FrameLineCB->SetItemIndex(0);
  form.BClick(form.FrameLineCB);
  for (TktxFrameLine* line :
       {form.Frame->RightLine(), form.Frame->TopLine(), form.Frame->BottomLine()}) {
    EXPECT_EQ(line->Width, 2.5);
    EXPECT_EQ(line->Style, fsDash);
    EXPECT_EQ(line->Color, clRed);
  }

  form.FrameWidthCB->SetText("ширина"_a);
  EXPECT_THROW(form.BClick(form.FrameWidthCB), EConvertError);
}

TEST(FrameEditor, SideButtonsChangeOnlyWhichSidesAreDrawn) {
  TktxFrameEditorForm form(nullptr);
  form.FormShow(&form);
  // An unusual width, to show at the end that the side buttons leave the line settings alone.
  form.Frame->LeftLine()->Width = 3;
  form.FrameAllB->Click();
  // One bit for each of the four sides: 1 + 2 + 4 + 8 = 15.
  EXPECT_EQ(form.Frame->Typ.Bits().to_ulong(), 15u);
  EXPECT_TRUE(form.FrameTopB->Down());
  // The button is already down from "all sides", so this click releases it and removes the top
  // side only.
  form.FrameTopB->Click();
  EXPECT_FALSE(form.Frame->Typ.Contains(TktxFrameType::ftTop));
  EXPECT_TRUE(form.Frame->Typ.Contains(TktxFrameType::ftBottom));
  form.FrameNoB->Click();
  EXPECT_TRUE(form.Frame->Typ.Empty());
  EXPECT_EQ(form.Frame->LeftLine()->Width, 3);

  form.ShadowB->Click();
  EXPECT_TRUE(form.Frame->DropShadow);
  form.ShadowWidthCB->SetText("7");
  form.BClick(form.ShadowWidthCB);
  form.ColorChosen(TktxFrameEditorForm::tgShadowColorChosen, clGray);
  EXPECT_EQ(form.Frame->ShadowWidth, 7);
  EXPECT_EQ(form.Frame->ShadowColor, clGray);
}

class PictureEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fixed form size gives the image a definite size, which the stretch test compares pictures
    // with.
    Form.SetBounds(0, 0, 400, 320);
    Form.FormShow(&Form);
  }
  void TearDown() override { ClearDialogAnswers(); }
  void SetPicture(Integer width, Integer height) {
    TBitmap bitmap(width, height);
    Form.Image->Picture()->SetGraphic(&bitmap);
    // The picture is set behind the form's back, so the view has to be refreshed by hand.
    Form.RefreshView();
  }
  TktxPictureEditorForm Form{nullptr};
};

TEST_F(PictureEditorTest, StretchesOnlyPicturesLargerThanTheImage) {
  Form.Image->Picture()->Assign(nullptr);
  Form.RefreshView();
  EXPECT_EQ(Form.StatusBar->Panels()->Items(0)->Text(), "Пусто"_a);
  const Integer w = Form.Image->Width(), h = Form.Image->Height();
  SetPicture(w, h);
  EXPECT_FALSE(Form.Image->Stretch());
  EXPECT_EQ(Form.StatusBar->Panels()->Items(0)->Text(), IntToStr(w) + " x " + IntToStr(h));
  // One pixel too wide is enough to stretch, while a picture of exactly the image's size is shown
  // as it is.
  SetPicture(w + 1, h);
  EXPECT_TRUE(Form.Image->Stretch());
  Form.ClearBClick(&Form);
  EXPECT_EQ(Form.Image->Picture()->Graphic(), nullptr);
}

TEST_F(PictureEditorTest, PasteTakesPicturesAndRefusesText) {
  SetPicture(10, 8);
  Form.CopyBClick(&Form);
  // Emptied first, so the width found after pasting can only come from the clipboard.
  Form.ClearBClick(&Form);
  Form.PasteBClick(&Form);
  EXPECT_EQ(Form.Image->Picture()->Width(), 10);

  Clipboard()->SetAsText("Доходы"_a);
  AnswerNextDialog(TDialogAnswer{mrOk});
  Form.PasteBClick(&Form);
  EXPECT_EQ(LastShownDialog().Text, "Invalid image format");
  // The refused paste leaves the earlier picture in place.
  EXPECT_EQ(Form.Image->Picture()->Width(), 10);
}

TEST_F(PictureEditorTest, LoadsAChosenFile) {
  QTemporaryDir dir;
  const AnsiString file = AnsiString(dir.filePath("logo.bmp").toStdString());
  TBitmap bitmap(12, 6);
  bitmap.SaveToFile(file);
  TDialogAnswer answer;
  // For a file dialog the answer's text is the chosen file name.
  answer.Text = file;
  AnswerNextDialog(answer);
  Form.LoadBClick(&Form);
  EXPECT_EQ(Form.Image->Picture()->Width(), 12);
  AnswerNextDialog(TDialogAnswer{mrCancel});
  Form.LoadBClick(&Form);
  EXPECT_EQ(Form.Image->Picture()->Width(), 12);
}

}  // namespace
