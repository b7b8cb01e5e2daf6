// The book as the screen shows it after a card over it closes: the X server
// keeps no picture of a window that another covered, so the book is painted
// again by the program or the card's picture stays on it.
#include <QImage>
#include <QScreen>
#include <QWidget>

#include "ledger/ORVEK_bk.h"
#include "tests/ledger/MainWindowFixture.h"

namespace {

// The pixels of the control's place in its top-level window, read from the
// window system (on the X server: the window's contents there).
QImage OnScreen(TWinControl* control) {
  QWidget* widget = control->Handle();
  QWidget* top = widget->window();
  const QPoint at = widget->mapTo(top, QPoint(0, 0));
  return top->screen()
      ->grabWindow(top->winId(), at.x(), at.y(), widget->width(), widget->height())
      .toImage();
}

class BookRepaintTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    ChooseByKeys(mtBook);
    ASSERT_TRUE(Book()->Visible() && Book()->g->Focused()) << "the book did not open";
  }
};

}  // namespace

// An entry in the middle of the book copied by Alt+C, its card closed with
// Esc, twice in a row: each time the book looks as it did before the card.
TEST_F(BookRepaintTest, TheBookIsPaintedAgainWhenEscClosesTheCopyCard) {
  TDBGridXo* grid = Book()->g;
  ASSERT_TRUE(Book()->DataSet()->Locate("NMR", 2004, {}));
  Application->ProcessMessages();
  const QImage before = OnScreen(grid);
  for (int round = 1; round <= 2 && !HasFailure(); ++round) {
    SCOPED_TRACE(round);
    ModalWatcher<TORVEK_bk> card([&](TORVEK_bk*) {
      EXPECT_TRUE(
          WaitUntil("the card to show over the book", [&] { return OnScreen(grid) != before; }));
      UserKey(Qt::Key_Escape);
    });
    {
      KeyAnswers yes({true});
      UserKey(Qt::Key_C, Qt::AltModifier);
    }
    ASSERT_EQ(card.Count(), 1);
    EXPECT_TRUE(WaitUntil("the book to be painted again after Esc",
                          [&] { return OnScreen(grid) == before; }));
    EXPECT_EQ(Book()->DataSet()->FieldByName("NMR")->AsInteger(), 2004);
  }
}
