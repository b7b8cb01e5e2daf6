/*
 * Drives labels, splitters, panels, group boxes, images, paint boxes and scroll boxes on a form
 * and reads back bounds, focus and rendered pixels. Mouse input goes as window messages to the
 * form's handle, so points are in form client coordinates, while accelerator keys are posted and
 * handled once the application processes its messages. Bounds can be checked right after a setter,
 * but focus and mouse checks need the form shown first. The table tests reuse or rebuild their
 * controls between rows, so where controls are reused the order of the rows matters.
 */
#include <gtest/gtest.h>

#include "RenderHelper.h"
#include "UiTestControls.h"
#include "platform/runtime/CodePages.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace {

struct ContainersFixture : FormFixture {
  // Sends a left-button drag from one point to another of the form's client
  // area, with one move halfway.
  void Drag(TPoint from, TPoint to) {
    // The form's window receives the messages even when the points lie on a splitter. SendMessage
    // returns after the message is handled, so sizes can be read as soon as Drag ends. The
    // button-up carries no MK_LBUTTON, since the button is no longer down by then.
    HWND h = Form->Handle();
    SendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(from));
    SendMessage(h, WM_MOUSEMOVE, MK_LBUTTON, MakeLParam((from.X + to.X) / 2, (from.Y + to.Y) / 2));
    SendMessage(h, WM_MOUSEMOVE, MK_LBUTTON, PointToLParam(to));
    SendMessage(h, WM_LBUTTONUP, 0, PointToLParam(to));
  }
};

using LabelTest = ContainersFixture;

TEST_F(LabelTest, AcceleratorFocusesTheFocusControl) {
  auto* start = Add<TTestButton>(Form, 300, 10, 75, 25);
  auto* nameEdit = Add<TTestButton>(Form, 100, 10, 75, 25);
  auto* sumEdit = Add<TTestButton>(Form, 100, 40, 75, 25);
  auto* name = Add<TLabel>(Form, 10, 10, 80, 17);
  name->SetCaption("&Имя:"_a);
  name->SetFocusControl(nameEdit);
  auto* sum = Add<TLabel>(Form, 10, 40, 80, 17);
  // A doubled ampersand stands for a literal one, so S is the accelerator and the t of "total" is
  // not. The row with 't' relies on this.
  sum->SetCaption("&Sum && total");
  sum->SetFocusControl(sumEdit);
  Form->Show();

  struct Case {
    const char* what;
    UINT msg;
    char ch;
    std::function<void()> prepare;
    TWinControl* expected;
  };
  // The caption has the capital letter and this is the small one, so the match must ignore case
  // for Cyrillic too. Taking one char yields the whole letter only in a single-byte code page.
  const char smallI = "и"_a[0];
  const Case cases[] = {
      {"Alt with the lower-case Cyrillic letter", WM_SYSCHAR, smallI, nullptr, nameEdit},
      {"a plain letter while a button has the focus", WM_CHAR, 's', nullptr, sumEdit},
      {"a letter after && is no accelerator", WM_CHAR, 't', nullptr, start},
      {"a disabled label", WM_SYSCHAR, 's', [&] { sum->SetEnabled(false); }, start},
      {"accelerators switched off", WM_SYSCHAR, smallI, [&] { name->SetShowAccelChar(false); },
       start},
      {"a hidden focus control", WM_SYSCHAR, 's',
       [&] {
         // The row for the disabled label left sum disabled. It is enabled again so that the
         // hidden edit is the one reason left for the focus to stay on start.
         sum->SetEnabled(true);
         sumEdit->SetVisible(false);
       },
       start},
  };
  // The rows share the same two labels, and what prepare changes stays changed for later rows.
  // Moving a row can therefore change what it tests.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Focus returns to start before prepare runs, so rows that expect start prove that the key
    // moved nothing, and rows that expect an edit prove a real move.
    start->SetFocus();
    if (c.prepare)
      c.prepare();
    // Posting puts the key in the queue that ProcessMessages empties, the way typed keys arrive.
    // The cast to unsigned char keeps a Cyrillic byte above 127 from being sign-extended when it
    // widens to WPARAM.
    PostMessage(GetFocus(), c.msg, static_cast<unsigned char>(c.ch),
                c.msg == WM_SYSCHAR ? KF_ALTDOWN | 1 : 1);
    Application->ProcessMessages();
    EXPECT_EQ(Form->ActiveControl(), c.expected);
  }
  // A focus control that goes away is forgotten.
  delete nameEdit;
  EXPECT_EQ(name->FocusControl(), nullptr);
}

TEST_F(LabelTest, AutoSizeFollowsTextAlignmentAndWordWrap) {
  auto* label = Add<TLabel>(Form, 100, 10, 10, 10);
  label->SetCaption("Short");
  const Integer shortWidth = label->Width();
  EXPECT_GT(shortWidth, 20);
  label->SetCaption("A much longer caption");
  EXPECT_GT(label->Width(), shortWidth);
  // Height of one line in the label's font, the unit for the wrapped and the empty caption below.
  const Integer oneLine = label->Height();

  // A right-justified label grows to the left: its right edge stays.
  label->SetAlignment(taRightJustify);
  // Measured after the alignment change and before the new caption, so the comparison covers just
  // the growth caused by the text.
  const Integer right = label->Left() + label->Width();
  label->SetCaption("Longer still, and longer");
  EXPECT_EQ(label->Left() + label->Width(), right);

  // Word wrap keeps the width and adds lines.
  label->SetAlignment(taLeftJustify);
  // With word wrap on, the width is given and the height follows from the text: at 60 pixels this
  // caption needs two lines or more.
  label->SetWidth(60);
  label->SetWordWrap(true);
  EXPECT_EQ(label->Width(), 60);
  EXPECT_GE(label->Height(), 2 * oneLine);
  label->SetCaption("");
  EXPECT_EQ(label->Width(), 60);
  // An empty caption still takes the height of one line, so the label doesn't collapse.
  EXPECT_EQ(label->Height(), oneLine);

  // Without AutoSize the bounds stay as set.
  label->SetAutoSize(false);
  label->SetBounds(0, 0, 50, 50);
  label->SetCaption("x");
  EXPECT_EQ(label->BoundsRect(), Rect(0, 0, 50, 50));
}

TEST_F(LabelTest, LayoutAndTransparencyPlaceThePaint) {
  auto* back = Add<TShape>(Form, 0, 0, 400, 300);
  back->Brush()->SetColor(clYellow);
  back->Pen()->SetStyle(psClear);
  auto* label = Add<TLabel>(Form, 20, 20, 100, 60);
  label->SetAutoSize(false);
  // Add sized the label while AutoSize was still on, so the bounds are set once more now that the
  // caption can't change them.
  label->SetBounds(20, 20, 100, 60);
  label->SetCaption("WWW");
  label->SetColor(clWhite);
  label->SetLayout(tlBottom);
  QImage image = RenderControl(Form);
  // The label covers y 20 to 79. Text at the bottom leaves the upper half, y 20 to 49, without
  // dark pixels and puts them in the lower half. The pixel at (110, 25) lies clear of the text and
  // shows the background alone.
  EXPECT_EQ(CountDarkPixels(image, QRect(20, 20, 100, 30)), 0);
  EXPECT_GT(CountDarkPixels(image, QRect(20, 50, 100, 30)), 10);
  EXPECT_EQ(image.pixel(110, 25), QColor(Qt::white).rgb());

  label->SetLayout(tlCenter);
  label->SetTransparent(true);
  image = RenderControl(Form);
  EXPECT_GT(CountDarkPixels(image, QRect(20, 35, 100, 30)), 10);
  // The shape shows through a transparent label.
  EXPECT_EQ(image.pixel(110, 25), QColor(Qt::yellow).rgb());
}

using SplitterTest = ContainersFixture;

TEST_F(SplitterTest, DragResizesTheAlignedNeighbour) {
  struct Case {
    TAlign align;
    TPoint grab;  // a point on the splitter
    TPoint delta;
    TResizeStyle style;
    // Size of the neighbour along the drag. For alRight and alBottom a negative delta enlarges it:
    // 100 + 40 = 140. A drag of -90 leaves 10, below 30 / 2 = 15, hence 0; one of -80 leaves 20,
    // which is raised to 30.
    Integer expectedSize;
  };
  // The form is 400 x 300; the neighbour starts 100 wide (or high), the
  // splitter is 3 thick, MinSize 30.
  const Case cases[] = {
      {alLeft, Point(101, 50), Point(50, 0), rsPattern, 150},
      {alLeft, Point(101, 50), Point(50, 0), rsUpdate, 150},
      {alRight, Point(298, 50), Point(-40, 0), rsPattern, 140},
      {alTop, Point(50, 101), Point(0, 30), rsUpdate, 130},
      {alBottom, Point(50, 198), Point(0, -20), rsPattern, 120},
      // Below MinSize / 2 the neighbour snaps shut; beyond the room left
      // for the rest (MinSize) it stops.
      {alLeft, Point(101, 50), Point(-90, 0), rsPattern, 0},
      {alLeft, Point(101, 50), Point(-80, 0), rsPattern, 30},
      {alLeft, Point(101, 50), Point(500, 0), rsPattern, 400 - 3 - 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.align));
    SCOPED_TRACE(c.expectedSize);
    // A new form for each row keeps the sizes of one drag out of the next. The form owns the
    // controls created with it as owner, so they go away with it.
    std::unique_ptr<TForm> form(TCustomForm::Create<TForm>(nullptr));
    form->SetClientSize(400, 300);
    auto* side = new TTestPanel(form.get());
    side->SetParent(form.get());
    const bool horizontal = c.align == alTop || c.align == alBottom;
    // Alignment overrides one dimension and keeps the other: the width of 100 for left and right,
    // the height of 100 for top and bottom.
    side->SetBounds(0, 0, 100, 100);
    side->SetAlign(c.align);
    auto* splitter = new TSplitter(form.get());
    splitter->SetParent(form.get());
    splitter->SetAlign(c.align);
    if (horizontal)
      splitter->SetHeight(3);
    else
      splitter->SetWidth(3);
    // Next to the neighbour, on the inner side.
    switch (c.align) {
      case alLeft:
        // Controls with the same alignment are stacked by position, so the splitter starts at the
        // neighbour's far edge to end up on its inner side.
        splitter->SetLeft(100);
        break;
      case alRight:
        // The neighbour fills x 300 to 400, so the splitter belongs at 400 - 100 - 3 = 297.
        splitter->SetLeft(297);
        break;
      case alTop:
        splitter->SetTop(100);
        break;
      default:
        // The same sum for the height: 300 - 100 - 3 = 197.
        splitter->SetTop(197);
        break;
    }
    splitter->SetResizeStyle(c.style);
    auto* rest = new TTestPanel(form.get());
    rest->SetParent(form.get());
    rest->SetAlign(alClient);
    // The drag resizes the control found here, so the later checks on side mean nothing unless it
    // is the one.
    ASSERT_EQ(splitter->FindControl(), side);
    Integer moved = 0;
    splitter->OnMoved = [&](TObject*) { ++moved; };
    form->Show();
    HWND h = form->Handle();
    const TPoint to = Point(c.grab.X + c.delta.X, c.grab.Y + c.delta.Y);
    SendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(c.grab));
    SendMessage(h, WM_MOUSEMOVE, MK_LBUTTON, PointToLParam(to));
    if (c.style == rsUpdate) {
      // Resized while dragging.
      EXPECT_EQ(horizontal ? side->Height() : side->Width(), c.expectedSize);
    }
    SendMessage(h, WM_LBUTTONUP, 0, PointToLParam(to));
    EXPECT_EQ(horizontal ? side->Height() : side->Width(), c.expectedSize);
    // One drag counts as one move, even for rsUpdate, which has already resized the neighbour
    // before the release.
    EXPECT_EQ(moved, 1);
    // The splitter and the rest follow the new size.
    const TRect s = splitter->BoundsRect(), r = rest->BoundsRect();
    switch (c.align) {
      case alLeft:
        EXPECT_EQ(s.Left, c.expectedSize);
        EXPECT_EQ(r.Left, c.expectedSize + 3);
        break;
      case alRight:
        EXPECT_EQ(s.Right, 400 - c.expectedSize);
        break;
      case alTop:
        EXPECT_EQ(r.Top, c.expectedSize + 3);
        break;
      default:
        EXPECT_EQ(r.Bottom, 300 - c.expectedSize - 3);
        break;
    }
  }
}

TEST_F(SplitterTest, ABarShowsWhereTheSplitterWillLand) {
  auto* side = Add<TTestPanel>(Form, 0, 0, 100, 100);
  side->SetAlign(alLeft);
  auto* splitter = Add<TSplitter>(Form, 100, 0, 3, 100);
  auto* rest = Add<TTestPanel>(Form, 0, 0, 10, 10);
  rest->SetAlign(alClient);
  // White differs from the grey of the bar, so a grey pixel over this panel can come only from the
  // bar.
  rest->SetColor(clWhite);
  Form->Show();
  HWND h = Form->Handle();
  SendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(101, 10));
  // Grabbed one pixel inside the splitter and moved by 100, the bar lies at x 200 to 202, and the
  // pixel read at 201 is its middle.
  SendMessage(h, WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(201, 10));
  // The bar lies over the windowed neighbour while the sizes wait.
  EXPECT_EQ(side->Width(), 100);
  QImage image = RenderControl(Form);
  EXPECT_EQ(image.pixel(201, 50), qRgb(128, 128, 128));
  SendMessage(h, WM_LBUTTONUP, 0, MakeLParam(201, 10));
  EXPECT_EQ(side->Width(), 200);
  image = RenderControl(Form);
  EXPECT_NE(image.pixel(150, 50), qRgb(128, 128, 128));
  EXPECT_EQ(splitter->Left(), 200);
}

TEST_F(SplitterTest, CanResizeMayRefuse) {
  auto* side = Add<TTestPanel>(Form, 0, 0, 100, 100);
  side->SetAlign(alLeft);
  auto* splitter = Add<TSplitter>(Form, 100, 0, 3, 100);
  // The handler may change the proposed size as well as refuse it. The first drag proposes 100 +
  // 80 = 180, which is accepted but cut to 150. The second proposes 150 + 200 = 350, over 200, and
  // is refused, so the width stays.
  splitter->OnCanResize = [](TObject*, Integer& size, bool& accept) {
    accept = size <= 200;
    if (size > 150)
      size = 150;
  };
  Form->Show();
  Drag(Point(101, 10), Point(181, 10));
  EXPECT_EQ(side->Width(), 150);
  // The splitter now covers x 150 to 152, so the grab point has moved along with it.
  Drag(Point(151, 10), Point(351, 10));
  EXPECT_EQ(side->Width(), 150);
}

using PanelTest = ContainersFixture;

TEST_F(PanelTest, BevelsAndBorderShrinkTheClientAreaAndCaptionIsCentred) {
  auto* panel = Add<TPanel>(Form, 10, 10, 200, 100);
  panel->SetBevelOuter(bvRaised);
  panel->SetBevelInner(bvLowered);
  panel->SetBevelWidth(2);
  panel->SetBorderWidth(3);
  auto* child = Add<TTestPanel>(panel, 0, 0, 10, 10);
  child->SetAlign(alClient);
  // Outer bevel 2, inner bevel 2 and border 3 take 7 pixels from each side: 200 - 7 = 193 and 100
  // - 7 = 93.
  EXPECT_EQ(child->BoundsRect(), Rect(7, 7, 193, 93));

  panel->SetBorderWidth(0);
  panel->SetBevelInner(bvNone);
  // The child fills the client area and would cover the caption.
  child->SetVisible(false);
  panel->SetCaption("Caption");
  const QImage image = RenderControl(panel);
  // Raised: light top-left edge, dark bottom-right edge.
  EXPECT_GT(qGray(image.pixel(0, 50)), qGray(image.pixel(199, 50)));
  // The area starts at 2 to stay clear of the outer bevel, whose dark edge would count. The
  // caption is looked for around the panel's centre at (100, 50).
  EXPECT_EQ(CountDarkPixels(image, QRect(2, 2, 60, 96)), 0);
  EXPECT_GT(CountDarkPixels(image, QRect(70, 35, 60, 30)), 20);
}

TEST_F(PanelTest, GroupBoxPlacesChildrenUnderItsCaptionAndTakesItsAccelerator) {
  auto* box = Add<TGroupBox>(Form, 10, 10, 200, 100);
  box->SetCaption("&Group");
  auto* first = Add<TTestButton>(box, 10, 30, 75, 25);
  auto* outside = Add<TTestButton>(Form, 250, 10, 75, 25);
  auto* fill = Add<TTestPanel>(box, 0, 0, 10, 10);
  fill->SetAlign(alBottom);
  // The aligned child must stay inside the frame, so it touches neither the left edge nor the
  // bottom one at 100.
  EXPECT_GT(fill->Left(), 0);
  EXPECT_LT(fill->Top() + fill->Height(), 100);
  Form->Show();
  // Focus starts outside the box, so the key has to bring it in. It lands on the button in the
  // box, not on the box itself.
  outside->SetFocus();
  PostMessage(GetFocus(), WM_SYSCHAR, 'g', KF_ALTDOWN | 1);
  Application->ProcessMessages();
  EXPECT_EQ(Form->ActiveControl(), first);
}

using ImageTest = ContainersFixture;

TEST_F(ImageTest, DestRectFollowsStretchProportionalAndCenter) {
  struct Case {
    Integer pictureWidth, pictureHeight;
    bool stretch, proportional, center;
    // In a 100 x 100 control a 40 x 20 picture scales by the smaller of 2.5 and 5, giving 100 x
    // 50. A 20 x 40 one becomes 50 x 100 and is centred at (100 - 50) / 2 = 25. Unscaled, 40 x 20
    // is centred at 30 and 40.
    TRect expected;
  };
  const Case cases[] = {
      {40, 20, false, false, false, Rect(0, 0, 40, 20)},
      {40, 20, true, false, false, Rect(0, 0, 100, 100)},
      {40, 20, true, true, false, Rect(0, 0, 100, 50)},
      {20, 40, true, true, true, Rect(25, 0, 75, 100)},
      {40, 20, false, true, true, Rect(30, 40, 70, 60)},    // small: not enlarged
      {200, 100, false, true, false, Rect(0, 0, 100, 50)},  // large: shrunk
      {40, 20, false, false, true, Rect(30, 40, 70, 60)},
  };
  auto* image = Add<TImage>(Form, 0, 0, 100, 100);
  for (const Case& c : cases) {
    // One image serves the whole table, so the picture size and the three flags are set again for
    // each row.
    image->Picture()->Bitmap()->SetSize(c.pictureWidth, c.pictureHeight);
    image->SetStretch(c.stretch);
    image->SetProportional(c.proportional);
    image->SetCenter(c.center);
    EXPECT_EQ(image->DestRect(), c.expected) << c.pictureWidth << "x" << c.pictureHeight << " "
                                             << c.stretch << c.proportional << c.center;
  }
  // AutoSize takes the picture of the last row, 40 x 20, so that row has to stay last or these
  // numbers change with it.
  image->SetAutoSize(true);
  EXPECT_EQ(image->Width(), 40);
  EXPECT_EQ(image->Height(), 20);
}

TEST_F(ImageTest, ImageAndPaintBoxPaintIntoTheForm) {
  auto* image = Add<TImage>(Form, 10, 10, 40, 40);
  TCanvas* canvas = image->Canvas();  // a bitmap of the control's size
  canvas->Brush()->SetColor(clRed);
  canvas->FillRect(Rect(0, 0, 40, 40));
  auto* box = Add<TPaintBox>(Form, 100, 10, 40, 40);
  int paints = 0;
  // The image keeps its drawing in a bitmap, while the paint box is drawn by this handler whenever
  // it is painted. Its canvas starts at the box's own corner, so the blue square covers x 100 to
  // 119 and y 10 to 29 of the form, and (130, 40) is in the box but outside the square.
  box->OnPaint = [&](TObject*) {
    ++paints;
    box->Canvas()->Brush()->SetColor(clBlue);
    box->Canvas()->FillRect(Rect(0, 0, 20, 20));
  };
  const QImage shot = RenderControl(Form);
  EXPECT_GE(paints, 1);
  EXPECT_EQ(shot.pixel(30, 30), QColor(Qt::red).rgb());
  EXPECT_EQ(shot.pixel(105, 15), QColor(Qt::blue).rgb());
  EXPECT_NE(shot.pixel(130, 40), QColor(Qt::blue).rgb());
}

TEST_F(ContainersFixture, ScrollBoxShowsBarsForControlsOutsideIt) {
  auto* box = Add<TScrollBox>(Form, 10, 10, 150, 100);
  Add<TTestPanel>(box, 10, 10, 50, 30);
  Form->Show();
  EXPECT_FALSE(box->VertScrollBar()->IsScrollBarVisible());
  auto* far = Add<TTestPanel>(box, 10, 300, 50, 30);
  // The new panel ends at 300 + 30 = 330, far below the visible height, while the first one ended
  // at 40 and needed no bar.
  box->UpdateScrollBars();
  EXPECT_TRUE(box->VertScrollBar()->IsScrollBarVisible());
  box->VertScrollBar()->SetPosition(100);
  // Scrolling moves the child itself: its Top becomes 300 - 100 = 200.
  EXPECT_EQ(far->Top(), 200);
}

}  // namespace
