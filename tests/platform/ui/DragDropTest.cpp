// Dragging within the program: between two list boxes with real mouse
// events, cancelling, clicks below the threshold and drag images.
#include "ListsTestHelpers.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/ListBoxes.h"
#include "platform/ui/WindowPos.h"

namespace {

// Two list boxes wired so that an item dragged from Clients moves to Chosen. The handlers write
// each stage to Log, and tests compare the whole sequence, which checks the order of events as
// well as their presence.
struct DragDropTest : ListFormFixture {
  TListBox* Clients = nullptr;
  TListBox* Chosen = nullptr;
  std::vector<std::string> Log;
  void SetUp() override {
    ListFormFixture::SetUp();
    Clients = Add<TListBox>(10, 10, 150, 120);
    Chosen = Add<TListBox>(200, 10, 150, 120);
    for (const AnsiString& name : {"ООО \"Ромашка\""_a, "ИП Иванов"_a, "АО \"Заря\""_a})
      Clients->Items()->Add(name);
    // BeginDrag(false) only arms the drag: it starts once the mouse has moved far enough, so a
    // short press can still end as a click.
    Clients->OnMouseDown = [this](TObject*, TMouseButton button, TShiftState, Integer, Integer) {
      if (button == mbLeft)
        Clients->BeginDrag(false);
    };
    Clients->OnStartDrag = [this](TObject*, TDragObject*&) { Log.push_back("start"); };
    Clients->OnEndDrag = [this](TObject*, TObject* target, Integer, Integer) {
      Log.push_back(target == Chosen ? "end on chosen" : target ? "end elsewhere" : "end, none");
    };
    Chosen->OnDragOver = [this](TObject*, TObject* source, Integer, Integer, TDragState state,
                                bool& accept) {
      // Indexed by the value of TDragState, so the names must keep the order of that enum. Repeats
      // of the last entry are dropped, which makes the log independent of how many moves arrive:
      // enter, move, move is logged as "enter", "move".
      static const char* names[] = {"enter", "leave", "move"};
      if (Log.empty() || Log.back() != names[int(state)])
        Log.push_back(names[int(state)]);
      // Accepting Clients alone is also what makes the static_cast in OnDragDrop valid.
      accept = source == Clients;
    };
    Chosen->OnDragDrop = [this](TObject*, TObject* source, Integer, Integer) {
      auto* from = static_cast<TListBox*>(source);
      // The text is copied before the deletion, since afterwards the index would no longer point
      // at the dragged item.
      Chosen->Items()->Add(from->Items()->Strings(from->ItemIndex()));
      from->Items()->Delete(from->ItemIndex());
      Log.push_back("drop");
    };
    // The form must be shown and its messages handled before a test turns client points into
    // screen points.
    Form->Show();
    Application->ProcessMessages();
  }
  // Gives a point 10 pixels into the row and halfway down it; a row with top 20 and height 16
  // gives y = 28.
  TPoint ScreenOfItem(TListBox* list, Integer index) {
    const TRect r = list->ItemRect(index);
    return list->ClientToScreen(Point(r.Left + 10, r.Top + r.Height() / 2));
  }
};

TEST_F(DragDropTest, AnItemDraggedFromOneListBoxToTheOtherMoves) {
  HWND source = Clients->Handle();
  const TPoint from = ScreenOfItem(Clients, 1);
  const TPoint over = Chosen->ClientToScreen(Point(40, 40));
  // This point lies on the bare form: Clients ends at x = 160, Chosen begins at x = 200, and both
  // end at y = 130.
  const TPoint background = Form->ClientToScreen(Point(180, 250));
  RealMouse(source, QEvent::MouseButtonPress, from, Qt::LeftButton);
  // The press has already selected the item, and the drop handler relies on that ItemIndex to know
  // what to move.
  EXPECT_EQ(Clients->ItemIndex(), 1);
  // Dragging is true from the press on, while DragObject stays null until the threshold is passed.
  EXPECT_TRUE(Clients->Dragging());
  EXPECT_EQ(DragObject(), nullptr);  // waits for the mouse to move enough
  RealMouse(source, QEvent::MouseMove, Point(from.X + 1, from.Y + 1), Qt::LeftButton);
  EXPECT_EQ(DragObject(), nullptr);

  RealMouse(source, QEvent::MouseMove, background, Qt::LeftButton);
  ASSERT_NE(DragObject(), nullptr);
  EXPECT_EQ(Screen->Cursor(), crNoDrop);
  RealMouse(source, QEvent::MouseMove, over, Qt::LeftButton);
  EXPECT_EQ(DragObject()->DragTarget(), Chosen);
  EXPECT_EQ(Screen->Cursor(), crDrag);
  // The first move over Chosen logs "enter"; this second one is needed for "move". Events keep
  // going to the source window although the pointer is over the other list.
  RealMouse(source, QEvent::MouseMove, Point(over.X + 5, over.Y + 5), Qt::LeftButton);
  RealMouse(source, QEvent::MouseButtonRelease, Point(over.X + 5, over.Y + 5), Qt::NoButton);
  Application->ProcessMessages();

  EXPECT_EQ(Log, (std::vector<std::string>{"start", "enter", "move", "drop", "end on chosen"}));
  EXPECT_EQ(Chosen->Items()->Count(), 1);
  EXPECT_EQ(Chosen->Items()->Strings(0), "ИП Иванов"_a);
  EXPECT_EQ(Clients->Items()->Count(), 2);
  // A finished drag must also give back the shared state: the cursor and the mouse capture.
  EXPECT_FALSE(Clients->Dragging());
  EXPECT_EQ(Screen->Cursor(), crDefault);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(DragDropTest, EscCancelsAndAShortPressStaysAClick) {
  // Counts over the cancelled drag and the short press together, so the final 1 leaves no room for
  // a click from the drag.
  int clicks = 0;
  Clients->OnClick = [&](TObject*) { ++clicks; };
  HWND source = Clients->Handle();
  const TPoint from = ScreenOfItem(Clients, 0);
  RealMouse(source, QEvent::MouseButtonPress, from, Qt::LeftButton);
  RealMouse(source, QEvent::MouseMove, Chosen->ClientToScreen(Point(30, 30)), Qt::LeftButton);
  ASSERT_NE(DragObject(), nullptr);
  Clients->SetFocus();
  PressKey(VK_ESCAPE);
  EXPECT_EQ(DragObject(), nullptr);
  // The user lets the button go over the target: the cancelled drag drops
  // nothing there.
  RealMouse(source, QEvent::MouseButtonRelease, Chosen->ClientToScreen(Point(30, 30)),
            Qt::NoButton);
  // Cancelling sends "leave" although the pointer is still over Chosen, and the source gets a null
  // target. The later release adds neither "drop" nor a second end.
  EXPECT_EQ(Log, (std::vector<std::string>{"start", "enter", "leave", "end, none"}));
  EXPECT_EQ(Chosen->Items()->Count(), 0);
  EXPECT_EQ(Screen->Cursor(), crDefault);

  // Released before the mouse moved the drag distance: a click, no drag.
  Log.clear();
  RealMouse(source, QEvent::MouseButtonPress, from, Qt::LeftButton);
  RealMouse(source, QEvent::MouseMove, Point(from.X + 1, from.Y), Qt::LeftButton);
  RealMouse(source, QEvent::MouseButtonRelease, Point(from.X + 1, from.Y), Qt::NoButton);
  // Not even "start" is logged, because OnStartDrag waits for the threshold as well.
  EXPECT_TRUE(Log.empty());
  EXPECT_FALSE(Clients->Dragging());
  EXPECT_EQ(clicks, 1);

  // Dropped where nothing accepts: the source hears of no target.
  RealMouse(source, QEvent::MouseButtonPress, from, Qt::LeftButton);
  const TPoint nowhere = Form->ClientToScreen(Point(180, 250));
  RealMouse(source, QEvent::MouseMove, nowhere, Qt::LeftButton);
  RealMouse(source, QEvent::MouseButtonRelease, nowhere, Qt::NoButton);
  // There is no "enter" or "leave" because the pointer went to the bare form without crossing into
  // Chosen.
  EXPECT_EQ(Log, (std::vector<std::string>{"start", "end, none"}));
}

// A list box that drags a picture of itself.
class TPictureListBox : public TListBox {
  RUNTIME_CLASS(TPictureListBox, TListBox)
 public:
  explicit TPictureListBox(TComponent* owner) : TListBox(owner), Images(this) {
    Images.SetSize(16, 16);
    TBitmap picture(16, 16);
    picture.Canvas()->Brush()->SetColor(clNavy);
    picture.Canvas()->FillRect(Rect(0, 0, 16, 16));
    Images.Add(&picture, nullptr);
    // Picks image 0 with its hot spot at (4, 6), the point of the picture that stays under the
    // mouse.
    Images.SetDragImage(0, 4, 6);
  }
  TDragImageList Images;
  // Through this override the drag gets the pictures to show.
  TDragImageList* GetDragImages() override { return &Images; }
};

TEST_F(DragDropTest, DragImagesFollowTheMouseOverTargetsThatShowThem) {
  auto* pictures = Add<TPictureListBox>(10, 150, 150, 100);
  pictures->Items()->Add("Счет №1"_a);
  // Showing the image depends on this style and not on acceptance: Chosen refuses this source, yet
  // the image appears over it.
  Chosen->SetControlStyle(Chosen->ControlStyle() + TControlStyle{csDisplayDragImage});
  // Passing true starts the drag at once, so DragObject exists without any press or movement.
  pictures->BeginDrag(true);
  ASSERT_NE(DragObject(), nullptr);
  // The pointer is used only until EndDrag, after which DragWindow returns null.
  TWinControl* window = pictures->Images.DragWindow();
  ASSERT_NE(window, nullptr);
  const TPoint over = Chosen->ClientToScreen(Point(50, 60));
  RealMouse(pictures->Handle(), QEvent::MouseMove, over, Qt::LeftButton);
  EXPECT_TRUE(window->Visible());
  // The hot spot shifts the 16 by 16 picture: left is X - 4 and right X - 4 + 16 = X + 12; top is
  // Y - 6 and bottom Y - 6 + 16 = Y + 10.
  EXPECT_EQ(window->BoundsRect(), Rect(over.X - 4, over.Y - 6, over.X + 12, over.Y + 10));
  EXPECT_TRUE(IsPopupWindow(window->WindowHandle()));
  // Starting from 0 makes the check fail if the call does not fill in the value.
  Byte alpha = 0;
  GetLayeredWindowAttributes(window->WindowHandle(), nullptr, &alpha, nullptr);
  EXPECT_EQ(alpha, 200);
  // Over a control that does not show them the image hides.
  RealMouse(pictures->Handle(), QEvent::MouseMove, Form->ClientToScreen(Point(180, 280)),
            Qt::LeftButton);
  EXPECT_FALSE(window->Visible());
  pictures->EndDrag(false);
  EXPECT_EQ(pictures->Images.DragWindow(), nullptr);
  EXPECT_FALSE(pictures->Images.Dragging());
}

}  // namespace
