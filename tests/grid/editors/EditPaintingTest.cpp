#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>

#include "grid/editors/DBCtrlsXo.h"
#include "platform/runtime/Cp1251Literal.h"
#include "platform/ui/Hints.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Themes.h"
#include "tests/grid/editors/FocusedEditFixture.h"
#include "tests/platform/data/DataTestSupport.h"
#include "tests/platform/ui/RenderHelper.h"

namespace {

struct EditPaintingTest : FocusedEditFixture<TDBEditXo> {
  // The edit's client area as drawn.
  QImage Client() {
    const QImage shot = RenderControl(Edit);
    const int border = (shot.width() - Edit->ClientWidth()) / 2;
    return shot.copy(border, border, Edit->ClientWidth(), Edit->ClientHeight());
  }
  static int CountColor(const QImage& image, const QRect& rect, QRgb color) {
    int count = 0;
    const QRect r = rect & image.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x)
        if ((image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF))
          ++count;
    return count;
  }
  int LeftInk(const QImage& image) {
    return CountDarkPixels(image, QRect(0, 0, image.width() / 2, image.height()));
  }
  // The pointer moved as a hand moves it, through the points between two
  // screen points.
  void MoveAlong(const TPoint& from, const TPoint& to) {
    const QPoint a = OnForm(from);
    const QPoint b = OnForm(to);
    for (int i = 0; i <= 10; ++i) {
      SystemMouse(Form->Handle(), QEvent::MouseMove, a + (b - a) * i / 10);
      Application->ProcessMessages();
    }
  }
  int RightInk(const QImage& image) {
    return CountDarkPixels(image, QRect(image.width() / 2, 0, image.width() / 2, image.height()));
  }
};

TEST_F(EditPaintingTest, RightAlignedTextShowsRightOnlyWhileUnfocused) {
  Edit->SetText("12345");
  Edit->SetAlignment(taRightJustify);
  Other->SetFocus();
  QImage image = Client();
  EXPECT_EQ(LeftInk(image), 0);
  EXPECT_GT(RightInk(image), 10);

  Edit->SetFocus();
  image = Client();
  EXPECT_GT(LeftInk(image), 10);
  EXPECT_EQ(RightInk(image), 0);

  // The own painting hides a password too.
  Edit->SetPasswordChar('*');
  Other->SetFocus();
  image = Client();
  EXPECT_EQ(LeftInk(image), 0);
  EXPECT_GT(RightInk(image), 5);
}

TEST_F(EditPaintingTest, RequiredMarkWhileTheValueIsMissing) {
  const QRgb red = qRgb(255, 0, 0);
  auto lastRow = [&] {
    const QImage image = Client();
    return CountColor(image, QRect(0, image.height() - 1, image.width(), 1), red);
  };
  EXPECT_EQ(lastRow(), 0);
  Edit->SetHighlightRequired(true);
  EXPECT_GT(lastRow(), 20);
  TypeText("Иванов"_a);
  EXPECT_EQ(lastRow(), 0);

  // A handler has the last word.
  Edit->Clear();
  Edit->OnCheckDrawRequiredState = [](TObject*, bool& draw) { draw = false; };
  EXPECT_EQ(lastRow(), 0);
  Edit->OnCheckDrawRequiredState = nullptr;

  // Bound: only a required, Null field while the record is edited.
  auto dataSet = MakeNumberedDataSet(1);
  dataSet->FieldByName("NAME")->SetRequired(true);
  TDataSource source;
  source.SetDataSet(dataSet.get());
  Edit->SetDataSource(&source);
  Edit->SetDataField("NAME");
  dataSet->Append();
  EXPECT_GT(lastRow(), 20);
  dataSet->FieldByName("NAME")->SetAsString("Петров"_a);
  EXPECT_EQ(lastRow(), 0);
  dataSet->Cancel();
  EXPECT_EQ(lastRow(), 0);
  Edit->SetDataSource(nullptr);
}

TEST_F(EditPaintingTest, EmptyDataTextOnlyWhileEmptyAndUnfocused) {
  const QRgb grey = qRgb(192, 192, 192);
  Edit->EmptyDataInfo()->SetText("не задано"_a);
  EXPECT_TRUE(Edit->EmptyDataInfo()->Font()->Style().Contains(fsItalic));
  auto greyInk = [&] {
    const QImage image = Client();
    return CountColor(image, image.rect(), grey);
  };
  EXPECT_EQ(greyInk(), 0);
  Other->SetFocus();
  EXPECT_GT(greyInk(), 10);
  Edit->SetText("x");
  EXPECT_EQ(greyInk(), 0);

  // The font follows the edit's until it is given one of its own.
  Edit->Font()->SetHeight(-16);
  EXPECT_EQ(Edit->EmptyDataInfo()->Font()->Height(), -16);
  Edit->EmptyDataInfo()->Font()->SetHeight(-10);
  EXPECT_FALSE(Edit->EmptyDataInfo()->ParentFont());
  Edit->Font()->SetHeight(-12);
  EXPECT_EQ(Edit->EmptyDataInfo()->Font()->Height(), -10);
}

TEST_F(EditPaintingTest, FlatBorderSinksOnlyWhenShown) {
  SetThemesEnabled(false);
  Edit->SetFlat(true);
  Other->SetFocus();
  auto corner = [&] { return RenderControl(Edit).pixel(0, 0) & 0xFFFFFF; };
  EXPECT_FALSE(Edit->BorderShown());
  EXPECT_EQ(corner(), ColorToQColor(clBtnFace).rgb() & 0xFFFFFF);
  Edit->SetFocus();
  EXPECT_TRUE(Edit->BorderShown());
  EXPECT_EQ(corner(), ColorToQColor(clBtnShadow).rgb() & 0xFFFFFF);
  Other->SetFocus();
  Edit->SetAlwaysShowBorder(true);
  EXPECT_EQ(corner(), ColorToQColor(clBtnShadow).rgb() & 0xFFFFFF);
  SetThemesEnabled(true);
}

TEST_F(EditPaintingTest, TooltipShowsATruncatedTextEvenWithoutHints) {
  auto hint = [&](THintInfo& info) {
    info.HintStr = "Подсказка"_a;
    return Edit->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
  };
  Edit->SetTooltips(true);
  EXPECT_TRUE(static_cast<TControl*>(Edit)->ShowHint());
  Edit->SetText("Короткий"_a);
  THintInfo fits;
  hint(fits);
  EXPECT_EQ(fits.HintStr, "");

  const AnsiString longText = AnsiString(60, 'W');
  Edit->SetText(longText);
  THintInfo truncated;
  EXPECT_EQ(hint(truncated), 0);
  EXPECT_EQ(truncated.HintStr, longText);
  EXPECT_EQ(truncated.HintPos, Edit->ClientToScreen(Point(0, Edit->Height())));
  // The tooltip is measured in the edit's font.
  ASSERT_TRUE(truncated.HintWindowClass);
  auto window = truncated.HintWindowClass();
  const Integer smallWidth = window->CalcHintRect(2000, longText, truncated.HintData).Width();
  Edit->Font()->SetHeight(-24);
  EXPECT_GT(window->CalcHintRect(2000, longText, truncated.HintData).Width(), smallWidth * 3 / 2);
  Edit->Font()->SetHeight(-12);

  Edit->SetTooltips(false);
  EXPECT_FALSE(static_cast<TControl*>(Edit)->ShowHint());
  Edit->SetShowHint(true);
  THintInfo plain;
  hint(plain);
  EXPECT_EQ(plain.HintStr, "Подсказка"_a);
}

// The pointer passing over a flat edit on a card, from the other edit and
// on to the empty card: the sunken border and the buttons' flat active look
// come while it is over the edit or its button and go when it leaves;
// each time, not only the first.
TEST_F(EditPaintingTest, FlatBorderFollowsThePointerOverTheEdit) {
  SetThemesEnabled(false);
  Edit->SetFlat(true);
  Edit->EditButton()->SetVisible(true);
  const TModalResult result = ShowModalWith([this] {
    Other->SetFocus();
    Application->ProcessMessages();
    auto corner = [this] { return RenderControl(Edit).pixel(0, 0) & 0xFFFFFF; };
    const QRgb face = ColorToQColor(clBtnFace).rgb() & 0xFFFFFF;
    const QRgb shadow = ColorToQColor(clBtnShadow).rgb() & 0xFFFFFF;
    const TPoint from = Other->ClientToScreen(Point(20, 5));
    const TPoint over = Edit->ClientToScreen(Point(20, 5));
    const TPoint away = Form->ClientToScreen(Point(300, 200));
    // The line after the button: the button face while the border shows,
    // else the edit's own colour.
    TShape* separator = nullptr;
    for (Integer i = 0; i < Edit->ButtonsPanel()->ControlCount(); ++i)
      if (auto* shape = dynamic_cast<TShape*>(Edit->ButtonsPanel()->Controls(i)))
        separator = shape;
    ASSERT_NE(separator, nullptr);
    for (int pass = 1; pass <= 2; ++pass) {
      SCOPED_TRACE(pass);
      MoveAlong(from, over);
      EXPECT_TRUE(Edit->BorderShown()) << "the pointer over the edit showed no border";
      EXPECT_EQ(corner(), shadow);
      EXPECT_TRUE(Edit->ButtonControl(0)->Active());
      EXPECT_EQ(separator->Pen()->Color(), clBtnFace);
      MoveAlong(over, OnButton());
      EXPECT_TRUE(Edit->BorderShown()) << "the pointer on the button lost the border";
      MoveAlong(OnButton(), away);
      EXPECT_FALSE(Edit->BorderShown()) << "the border stayed after the pointer left";
      EXPECT_EQ(corner(), face);
      EXPECT_FALSE(Edit->ButtonControl(0)->Active());
      EXPECT_EQ(separator->Pen()->Color(), Edit->Color());
    }
  });
  SetThemesEnabled(true);
  EXPECT_EQ(result, mrCancel);
}

// On a card shown modally, the pointer resting on an edit with tool tips
// whose Cyrillic name does not fit shows the whole name under the edit; on
// a name that fits it shows nothing.
TEST_F(EditPaintingTest, ThePointerRestingOnACutNameShowsItWhole) {
  InstallMenuHooks();  // as the program does at its start: hints follow the mouse
  Application->SetHintPause(10);
  Edit->SetTooltips(true);
  AnsiString longName;
  for (int i = 0; i < 4; ++i)
    longName += "Общество с ограниченной ответственностью "_a;
  const TModalResult result = ShowModalWith([&] {
    Other->SetFocus();
    auto restOn = [&](const TPoint& at, Integer ceilingMs) {
      CancelHint();
      SystemMouse(Form->Handle(), QEvent::MouseMove, OnForm(Form->ClientToScreen(Point(300, 200))));
      SystemMouse(Form->Handle(), QEvent::MouseMove, OnForm(at));
      QElapsedTimer waited;
      waited.start();
      while (!ActiveHintWindow() && waited.elapsed() < ceilingMs) {
        Application->ProcessMessages();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      }
      return ActiveHintWindow() ? ActiveHintWindow()->Caption() : AnsiString();
    };
    Edit->SetText("ООО \"Альфа\""_a);
    EXPECT_EQ(restOn(OnText(), 300), "") << "a tool tip for a name that fits";
    Edit->SetText(longName);
    EXPECT_EQ(restOn(OnText(), 3000), longName) << "no tool tip for the cut name";
    if (THintWindow* hint = ActiveHintWindow()) {
      EXPECT_GE(hint->Top(), Edit->ClientToScreen(Point(0, Edit->Height())).Y - 1);
    }
    CancelHint();
  });
  EXPECT_EQ(result, mrCancel);
}

}  // namespace
