// The data grid's notice that its dataset holds no record, over a table of
// the database read through each character set: a filter that leaves no
// record and a table emptied through the grid show it, on screen, framed
// when the vertical lines run through the empty area.
#include <gtest/gtest.h>

#include <QImage>

#include "db/dataset/pTRMDataSet.h"
#include "grid/grid/DBGridXo.h"
#include "platform/ui/Forms.h"
#include "tests/platform/ui/UiTestControls.h"
#include "tests/support/ConnectedFixture.h"
#include "tests/support/OnScreen.h"

namespace {

const char* kClientsSchema =
    "create table CLIENTS (ID integer not null primary key, NAME varchar(30), NOTE varchar(40));\n"
    "insert into CLIENTS values (1, 'ООО Ромашка', 'аренда');\n"
    "insert into CLIENTS values (2, 'ИП Васильев', 'связь');\n";

// The grey ink of the notice (the font's clGray) and the box's frame
// (grey brought 192/255 of the way towards the white grid).
const QRgb kInk = qRgb(128, 128, 128);
const QRgb kFrame = qRgb(223, 223, 223);

// Where a colour lies on the picture: its bounding box and its count.
struct TInk {
  QRect Box;
  int Count = 0;
};
TInk InkOf(const QImage& image, QRgb colour) {
  TInk ink;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) {
        ink.Box |= QRect(x, y, 1, 1);
        ++ink.Count;
      }
  return ink;
}

// The frame: the rectangle of the lines of at least 20 pixels of its colour
// (the letters' edges may take that colour here and there, never in runs).
QRect FrameOf(const QImage& image) {
  QRect frame;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0, run = 0; x < image.width(); ++x) {
      run = (image.pixel(x, y) & 0xFFFFFF) == (kFrame & 0xFFFFFF) ? run + 1 : 0;
      if (run >= 20)
        frame |= QRect(x - run + 1, y, run, 1);
    }
  return frame;
}

class DBGridEmptyDataUseTest : public testing::TestWithParam<const char*> {
 protected:
  static void SetUpTestSuite() {
    files = new TestDatabase;
    file = files->Create("clients.fdb", kClientsSchema);
  }
  static void TearDownTestSuite() {
    delete files;
    files = nullptr;
  }
  void SetUp() override {
    OpenTestConnection(Database, file, GetParam());
    Transaction.SetDefaultDatabase(&Database);
    Transaction.StartTransaction();
    Form = TCustomForm::Create<TForm>(nullptr);
    Form->SetClientSize(460, 240);
    Clients = new TpTRMDataSet(Form);
    Clients->SetDatabase(&Database);
    Clients->SetTransaction(&Transaction);
    Clients->SelectSQL()->SetText("select ID, NAME, NOTE from CLIENTS order by ID");
    Clients->DeleteSQL()->SetText("delete from CLIENTS where ID = :OLD_ID");
    Clients->Open();
    auto* source = new TDataSource(Form);
    source->SetDataSet(Clients);
    Grid = new TDBGridXo(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 440, 220);
    Grid->SetDataSource(source);
    Grid->SetColor(clWhite);
    Grid->EmptyDataInfo()->SetActive(true);
    Form->Show();
    Grid->SetFocus();
    Application->ProcessMessages();
  }
  void TearDown() override {
    delete Form;
    Transaction.RollBack();
    Database.Close();
  }
  // The notice's grey ink once the screen shows the grid settled.
  TInk NoticeInk() {
    EXPECT_TRUE(ShownOnScreen(Grid, "the grid"));
    Application->ProcessMessages();
    return InkOf(OnScreen(Grid), kInk);
  }

  static TestDatabase* files;
  static std::string file;
  TTRMDatabase Database;
  TTRMTransaction Transaction;
  TForm* Form = nullptr;
  TpTRMDataSet* Clients = nullptr;
  TDBGridXo* Grid = nullptr;
};

TestDatabase* DBGridEmptyDataUseTest::files = nullptr;
std::string DBGridEmptyDataUseTest::file;

// Records on screen: no notice. A filter that keeps none: the notice in the
// middle of the data area, framed; without the extended lines, no frame.
// Scrolled sideways it is drawn once, not smeared. Filter off: gone.
TEST_P(DBGridEmptyDataUseTest, AFilterThatLeavesNoRecordShowsTheNotice) {
  EXPECT_FALSE(Grid->EmptyDataInfo()->ShouldShow());
  EXPECT_LT(NoticeInk().Count, 5);
  Clients->SetOnFilterRecord([](TDataSet*, bool& accept) { accept = false; });
  Clients->SetFiltered(true);
  ASSERT_TRUE(Clients->IsEmpty());
  EXPECT_TRUE(Grid->EmptyDataInfo()->ShouldShow());
  Grid->Invalidate();
  const TInk ink = NoticeInk();
  ASSERT_GT(ink.Count, 20) << "the notice's grey letters";
  // The framed box sits in the middle of the data area round the letters.
  ASSERT_TRUE(Grid->OptionsXo().Contains(dghExtendVertLines));
  const QRect frame = FrameOf(OnScreen(Grid));
  EXPECT_TRUE(frame.contains(ink.Box)) << "a frame around the notice";
  TGridDrawInfoXo info;
  Grid->CalcDrawInfo(info);
  EXPECT_NEAR(frame.center().x(), (info.Horz.FixedEnd + info.Horz.ContraStart) / 2, 1);
  EXPECT_NEAR(frame.center().y(), (info.Vert.FixedEnd + info.Vert.ContraStart) / 2, 1);
  Grid->SetOptionsXo(Grid->OptionsXo() - TDBGridXoOptions{dghExtendVertLines});
  Application->ProcessMessages();
  EXPECT_TRUE(FrameOf(OnScreen(Grid)).isEmpty()) << "no frame without the extended lines";

  // Wide columns: the grid scrolls sideways and draws the notice again.
  for (Integer i = 0; i < Grid->Columns()->Count(); ++i)
    (*Grid->Columns())[i]->SetWidth(260);
  Application->ProcessMessages();
  const TInk before = NoticeInk();
  PressKey(VK_RIGHT);
  PressKey(VK_RIGHT);
  ASSERT_GT(Grid->LeftCol(), Grid->FixedCols());
  const TInk after = NoticeInk();
  EXPECT_EQ(after.Box.width(), before.Box.width()) << "one notice, no smeared copy";
  EXPECT_EQ(after.Count, before.Count);

  Clients->SetFiltered(false);
  EXPECT_FALSE(Grid->EmptyDataInfo()->ShouldShow());
  EXPECT_LT(NoticeInk().Count, 5);
}

// Records deleted through the grid with Ctrl+Delete: the last one gone, the
// notice shows; the dataset closed, it goes.
TEST_P(DBGridEmptyDataUseTest, DeletingTheLastRecordShowsTheNotice) {
  Grid->SetOptions(Grid->Options() - TDBGridOptions{dgConfirmDelete});
  PressKey(VK_DELETE, {ssCtrl});
  PressKey(VK_DELETE, {ssCtrl});
  ASSERT_TRUE(Clients->IsEmpty());
  EXPECT_GT(NoticeInk().Count, 20);
  Clients->Close();
  EXPECT_FALSE(Grid->EmptyDataInfo()->ShouldShow());
  EXPECT_LT(NoticeInk().Count, 5);
}

INSTANTIATE_TEST_SUITE_P(Charsets, DBGridEmptyDataUseTest,
                         testing::Values("WIN1251", "UTF8", "NONE"));

}  // namespace
