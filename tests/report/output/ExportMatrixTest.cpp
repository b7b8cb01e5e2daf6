/*
 * Checks how a matrix turns report views into a grid of cells for export. AddObject makes objects
 * and styles from the views; several tests read those straight away. Prepare then works out column
 * and row boundaries, cuts covered objects, joins fills and frames and fills the cell map, so the
 * tests of the grid call it before asking for cells. Options such as MaxRowHeight or KeepEmptyRows
 * are set before the first AddObject. The last tests follow the cell map itself into a temporary
 * file, through clearing and onto a full disk.
 */
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxLineView.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxView.h"
#include "report/output/ktxExportMatrix.h"

namespace {

// Views made in a test, kept alive until the test ends.
class ExportMatrixTest : public testing::Test {
 protected:
  // The last two numbers are width and height, not the right and bottom edges: Memo(30, 30, 30,
  // 30) covers 30 to 60 both ways. The returned pointer is borrowed from the fixture and must not
  // be deleted.
  TktxMemoView* Memo(Extended l, Extended t, Extended w, Extended h, const WideString& text = u"") {
    auto memo = std::make_unique<TktxMemoView>(nullptr);
    memo->SetBounds(l, t, w, h);
    memo->SetText(text);
    return Keep(std::move(memo));
  }
  TktxLineView* Line(Extended l, Extended t, Extended w, Extended h) {
    auto line = std::make_unique<TktxLineView>(nullptr);
    line->SetBounds(l, t, w, h);
    return Keep(std::move(line));
  }
  TktxShapeView* Rectangle(Extended l, Extended t, Extended w, Extended h, TColor color) {
    auto shape = std::make_unique<TktxShapeView>(nullptr);
    shape->SetBounds(l, t, w, h);
    shape->Color = color;
    shape->Frame()->Typ = TktxFrameTypes{ftLeft, ftRight, ftTop, ftBottom};
    return Keep(std::move(shape));
  }
  // Takes ownership and hands back a plain pointer for the test to go on setting. The pointer
  // stays good when FViews grows, because the vector moves its unique_ptrs and not the views they
  // hold.
  template <typename T>
  T* Keep(std::unique_ptr<T> view) {
    T* raw = view.get();
    FViews.push_back(std::move(view));
    return raw;
  }

  TktxIEMatrix M{true, ""};

 private:
  std::vector<std::unique_ptr<TktxView>> FViews;
};

// Gives the boundaries in the order the matrix holds them. The closing right edge counts as a
// column too, so one memo from 0 to 10 gives two entries.
std::vector<Extended> Columns(const TktxIEMatrix& m) {
  std::vector<Extended> result;
  for (Integer i = 0; i < m.ColumnCount(); ++i)
    result.push_back(m.ColumnLeft(i));
  return result;
}

// The tolerance is exclusive. With 0.5, right edges at 10 and 10.375 merge and the larger one
// stays, while 10 and 10.5 lie exactly 0.5 apart and both stay. The gaps are exact binary
// fractions, so the columns can be compared for equality.
TEST_F(ExportMatrixTest, BoundariesCloserThanTheToleranceMergeIntoTheUpperOne) {
  struct Case {
    Extended gap;
    std::vector<Extended> columns;
  } cases[] = {{0.375, {0, 10.375}}, {0.5, {0, 10, 10.5}}};
  for (const Case& c : cases) {
    TktxIEMatrix m(true, "");
    m.PositionTolerance = 0.5;
    m.AddObject(Memo(0, 0, 10, 10));
    m.AddObject(Memo(0, 20, 10 + c.gap, 10));
    m.Prepare();
    EXPECT_EQ(c.columns, Columns(m)) << c.gap;
  }
}

TEST_F(ExportMatrixTest, EqualBoundariesFarApartStayWithoutTolerance) {
  M.AddObject(Memo(0, 0, 10, 5));
  // These memos put 240 distinct boundaries, 100 to 339, between the two additions of the edge at
  // 10. PositionTolerance is left at its default here, and the edge at 10 is then expected twice
  // in the columns.
  for (Integer i = 0; i < 120; ++i)
    M.AddObject(Memo(100 + 2 * i, 10, 1, 1));
  M.AddObject(Memo(0, 100, 10, 5));
  M.Prepare();
  const auto columns = Columns(M);
  EXPECT_EQ(2, std::count(columns.begin(), columns.end(), Extended(10)));
}

// A line has no extent across its direction, yet a cell needs one. So the zero height or width
// becomes 1, and the stroke is carried by a single frame side: the top for a horizontal line, the
// left for a vertical one.
TEST_F(ExportMatrixTest, FrameLinesBecomeOneUnitObjectsWithOneSide) {
  M.AddObject(Line(10, 10, 50, 0));
  M.AddObject(Line(10, 30, 0, 40));
  M.Prepare();
  ASSERT_EQ(2, M.ObjectCount());
  TktxIEMObject* horizontal = M.ObjectByIndex(0);
  TktxIEMObject* vertical = M.ObjectByIndex(1);
  EXPECT_EQ(1, horizontal->Height);
  EXPECT_EQ(50, horizontal->Width);
  EXPECT_TRUE(horizontal->StyleRef->FrameTyp == TktxFrameTypes{ftTop});
  EXPECT_EQ(1, vertical->Width);
  EXPECT_TRUE(vertical->StyleRef->FrameTyp == TktxFrameTypes{ftLeft});
}

// Without a fill the rectangle is only its four edges, so it adds four objects. With a fill it
// must stay one object, which carries the colour and all four frame sides. The first count is read
// before Prepare.
TEST_F(ExportMatrixTest, RectanglesBecomeFourLinesOrOneFramedFill) {
  M.AddObject(Rectangle(0, 0, 100, 50, clNone));
  EXPECT_EQ(4, M.ObjectCount());
  TktxIEMatrix filled(true, "");
  filled.AddObject(Rectangle(0, 0, 100, 50, clYellow));
  filled.Prepare();
  ASSERT_EQ(1, filled.ObjectCount());
  EXPECT_EQ("Rect", filled.ObjectByIndex(0)->SourceName);
  EXPECT_EQ(clYellow, filled.ObjectByIndex(0)->StyleRef->Color);
  EXPECT_TRUE((filled.ObjectByIndex(0)->StyleRef->FrameTyp ==
               TktxFrameTypes{ftLeft, ftRight, ftTop, ftBottom}));
}

// Indexes 1 and 2 follow the order of adding. The first text has no fill of its own and takes the
// yellow beneath it; the second is written in yellow, would vanish on that fill, and so stays at
// clNone.
TEST_F(ExportMatrixTest, TransparentTextTakesTheFillUnderItUnlessItMatchesItsFont) {
  TktxMemoView* under = Memo(0, 0, 100, 100);
  under->Color = clYellow;
  TktxMemoView* readable = Memo(10, 10, 20, 20, u"Итог");
  TktxMemoView* hidden = Memo(50, 50, 20, 20, u"Сумма");
  hidden->Font()->SetColor(clYellow);
  M.AddObject(under);
  M.AddObject(readable);
  M.AddObject(hidden);
  M.Prepare();
  EXPECT_EQ(clYellow, M.ObjectByIndex(1)->StyleRef->Color);
  EXPECT_EQ(clNone, M.ObjectByIndex(2)->StyleRef->Color);
}

TEST_F(ExportMatrixTest, ACoveredObjectIsCutIntoRectanglesAndTheFirstPieceTakesTheText) {
  TktxMemoView* big = Memo(0, 0, 90, 90, u"Доходы");
  big->Frame()->Typ = TktxFrameTypes{ftLeft, ftRight, ftTop, ftBottom};
  M.AddObject(big);
  // The boundaries are now 0, 30, 60 and 90 both ways, a grid of three by three cells with this
  // memo in the middle one.
  M.AddObject(Memo(30, 30, 30, 30, u"x"));
  M.Prepare();
  // The top strip, the columns left and right of the middle reaching down
  // to the bottom, the cell under the middle, and the two placements as
  // added.
  ASSERT_EQ(6, M.ObjectCount());
  // ObjectAt takes the column first, then the row. Each piece keeps just the frame sides on the
  // outer edge of the big memo: the top strip has no bottom side, the left piece no top or right
  // one. Otherwise lines would appear along the cuts.
  TktxIEMObject* top = M.ObjectAt(0, 0);
  EXPECT_EQ(M.ObjectByIndex(0), top->Origin);
  EXPECT_EQ(u"Доходы", top->Lines->Text().substr(0, 6));
  EXPECT_TRUE((top->StyleRef->FrameTyp == TktxFrameTypes{ftLeft, ftRight, ftTop}));
  TktxIEMObject* left = M.ObjectAt(0, 1);
  EXPECT_TRUE(left->Lines->Text().empty());
  EXPECT_EQ(left, M.ObjectAt(0, 2));
  EXPECT_TRUE((left->StyleRef->FrameTyp == TktxFrameTypes{ftLeft, ftBottom}));
  TktxIEMObject* under = M.ObjectAt(1, 2);
  EXPECT_TRUE((under->StyleRef->FrameTyp == TktxFrameTypes{ftBottom}));
  Integer c, r, w, h;
  // PlacementOf fills its last four arguments with column, row, width and height counted in cells.
  // The top strip is 90 wide, but its width here is 3 because it crosses three columns.
  M.PlacementOf(M.CellAt(0, 0), c, r, w, h);
  EXPECT_EQ(3, w);
  EXPECT_EQ(1, h);
}

// The object is shifted, not clipped: -5 to 35 becomes 0 to 40, so the width of 40 survives.
TEST_F(ExportMatrixTest, NegativeLeftIsPlacedAtZeroWithItsWidth) {
  M.AddObject(Memo(-5, 0, 40, 10));
  EXPECT_EQ(0, M.ObjectBounds(M.ObjectByIndex(0)).Left);
  EXPECT_EQ(40, M.ObjectBounds(M.ObjectByIndex(0)).Right);
}

TEST_F(ExportMatrixTest, AnEmptyReportPreparesToNoCellsOrOneWithTheBackground) {
  M.Prepare();
  EXPECT_EQ(0, M.ColumnCount());
  TktxIEMatrix filled(true, "");
  filled.FillBackground = true;
  filled.Prepare();
  EXPECT_EQ(1, filled.ColumnCount());
  EXPECT_EQ(1, filled.RowCount());
}

// The table gives the rule: a background is added if ExportBackground is set, or if neither
// IncludeNotPrintable nor Printable is. So with ExportBackground off, a printable background is
// left out and an unprintable one comes in only while IncludeNotPrintable is off.
TEST_F(ExportMatrixTest, PageBackgroundRule) {
  struct Case {
    bool exportBackground, includeNotPrintable, printable;
    Integer added;
  } cases[] = {{false, true, true, 0},
               {true, true, true, 1},
               {false, false, false, 1},
               {false, false, true, 0},
               {false, true, false, 0}};
  for (const Case& c : cases) {
    TktxIEMatrix m(true, "");
    m.ExportBackground = c.exportBackground;
    m.IncludeNotPrintable = c.includeNotPrintable;
    TktxMemoView* background = Memo(0, 0, 100, 100);
    background->SetName("_pagebackground");
    background->Printable = c.printable;
    m.AddObject(background);
    EXPECT_EQ(c.added, m.ObjectCount())
        << c.exportBackground << c.includeNotPrintable << c.printable;
  }
}

TEST_F(ExportMatrixTest, StylesDifferingOnlyInTheThousandSeparatorAreShared) {
  TktxMemoView* a = Memo(0, 0, 50, 10, u"1 234,50");
  TktxMemoView* b = Memo(0, 10, 50, 10, u"2 000,00");
  TktxMemoView* c = Memo(0, 20, 50, 10, u"3,00");
  for (TktxMemoView* memo : {a, b, c}) {
    memo->DisplayFormat()->Kind = fkNumeric;
    memo->DisplayFormat()->FormatStr = "%2.2n";
  }
  // Only this memo gets a blank as its thousand separator, which must not part it from the second
  // memo. The decimal separator does count, so the third memo has a style of its own and the total
  // is two.
  a->DisplayFormat()->ThousandSeparator = " ";
  c->DisplayFormat()->DecimalSeparator = ",";
  M.AddObject(a);
  M.AddObject(b);
  M.AddObject(c);
  EXPECT_EQ(2, M.StyleCount());
}

TEST_F(ExportMatrixTest, EmptyRowsAreDeletedAndLaterRowsMoveUp) {
  M.KeepEmptyRows = false;
  M.AddObject(Memo(0, 0, 50, 10, u"a"));
  M.AddObject(Memo(0, 30, 50, 10, u"b"));
  M.Prepare();
  // Three row boundaries stand for two rows of cells. The gap from 10 to 30 is gone, so the second
  // memo moves from 30 to 10 and its bottom edge from 40 to 20.
  ASSERT_EQ(3, M.RowCount());
  EXPECT_EQ(10, M.RowTop(1));
  EXPECT_EQ(20, M.RowTop(2));
  EXPECT_EQ(u"b", M.ObjectAt(0, 1)->Lines->Text().substr(0, 1));
}

TEST_F(ExportMatrixTest, PagesStackAndMirrorTheirMarginsOnEvenPages) {
  M.AddObject(Memo(0, 10, 50, 10));
  // RecordPage closes the page whose objects were just added, so it has to follow them. The next
  // page starts at the lowest edge reached, here 20, and not at the paper height; the second memo
  // therefore lands at 20 + 10 = 30.
  M.RecordPage(poPortrait, true, 794, 1123, 20, 10, 5, 10, 0);
  M.AddObject(Memo(0, 10, 50, 10));
  M.RecordPage(poLandscape, true, 1123, 794, 20, 10, 5, 10, 1);
  EXPECT_EQ(30, M.ObjectByIndex(1)->Top);
  EXPECT_EQ(20, M.PageBreakAt(0));
  EXPECT_EQ(40, M.PageBreakAt(1));
  EXPECT_EQ(20, M.PageLeftMarginAt(0));
  // Page indexes start at 0, so index 1 is an even page, and with mirroring its left margin is the
  // 5 given as the right one. An index past the recorded pages, such as 7, answers portrait.
  EXPECT_EQ(5, M.PageLeftMarginAt(1));
  EXPECT_EQ(poLandscape, M.PageOrientationAt(1));
  EXPECT_EQ(poPortrait, M.PageOrientationAt(7));
}

// Both memos frame the shared edge at 10. The upper one keeps its bottom side and the lower one
// loses its top, so the edge is drawn once.
TEST_F(ExportMatrixTest, DuplicateBordersBetweenNeighboursAreDropped) {
  M.DropDuplicateBorders = true;
  TktxMemoView* upper = Memo(0, 0, 50, 10, u"a");
  TktxMemoView* lower = Memo(0, 10, 50, 10, u"b");
  for (TktxMemoView* memo : {upper, lower})
    memo->Frame()->Typ = TktxFrameTypes{ftLeft, ftRight, ftTop, ftBottom};
  M.AddObject(upper);
  M.AddObject(lower);
  M.Prepare();
  EXPECT_TRUE(
      (M.ObjectAt(0, 0)->StyleRef->FrameTyp == TktxFrameTypes{ftLeft, ftRight, ftTop, ftBottom}));
  EXPECT_TRUE((M.ObjectAt(0, 1)->StyleRef->FrameTyp == TktxFrameTypes{ftLeft, ftRight, ftBottom}));
}

// The height of 100 is cut into 40, 40 and a remainder of 20. The memo is not split into several
// objects: it spans all three rows.
TEST_F(ExportMatrixTest, TallRowsAreCutAtTheMaximumHeight) {
  M.MaxRowHeight = 40;
  M.AddObject(Memo(0, 0, 50, 100, u"a"));
  M.Prepare();
  std::vector<Extended> rows;
  for (Integer i = 0; i < M.RowCount(); ++i)
    rows.push_back(M.RowTop(i));
  EXPECT_EQ((std::vector<Extended>{0, 40, 80, 100}), rows);
  Integer c, r, w, h;
  M.PlacementOf(0, c, r, w, h);
  EXPECT_EQ(3, h);
}

TEST_F(ExportMatrixTest, PicturesAreDrawnIntoBitmapsOrMetafiles) {
  auto shape = std::make_unique<TktxShapeView>(nullptr);
  shape->Shape = skEllipse;
  shape->SetBounds(10, 10, 40, 20);
  shape->Color = clRed;
  M.AddObject(shape.get());
  TktxIEMObject* obj = M.ObjectByIndex(0);
  ASSERT_TRUE(obj->Bitmap);
  EXPECT_FALSE(obj->HasText);
  // The bitmap is one pixel larger each way than the 40 by 20 shape, while the metafile below
  // keeps the plain width of 40. An object has one or the other, so Bitmap is empty there.
  EXPECT_EQ(41, obj->Bitmap->Width());
  EXPECT_EQ(21, obj->Bitmap->Height());
  TktxIEMatrix vector(true, "");
  vector.MetafilePictures = true;
  vector.AddObject(shape.get());
  EXPECT_FALSE(vector.ObjectByIndex(0)->Bitmap);
  EXPECT_EQ(40, vector.ObjectByIndex(0)->Vector->Width());
}

}  // namespace

namespace {

std::vector<QString> FilesIn(const QTemporaryDir& folder) {
  std::vector<QString> names;
  for (const QString& name : QDir(folder.path()).entryList(QDir::Files))
    names.push_back(name);
  return names;
}

// With the file cache the cell map lives in a temporary file of the folder
// the filter passes; clearing or freeing the matrix removes it. Without it,
// or when the folder is not there, the map stays in memory.
TEST_F(ExportMatrixTest, TheFileCacheKeepsTheCellMapInATemporaryFile) {
  QTemporaryDir folder;
  {
    TktxIEMatrix m(true, FromQPath(folder.path()));
    m.AddObject(Memo(0, 0, 100, 20, u"Выручка"));
    m.AddObject(Memo(100, 0, 50, 20, u"1 234,50"));
    m.AddObject(Memo(0, 20, 150, 20, u"Итого"));
    m.Prepare();
    // (The file may have no name in the folder until it is asked for.)
    EXPECT_EQ(FromQPath(folder.path()), ExtractFileDir(m.CellMapFile()));
    ASSERT_EQ(1u, FilesIn(folder).size());
    EXPECT_EQ(u"1 234,50", m.ObjectAt(1, 0)->Lines->Text().substr(0, 8));
    // The third memo is 150 wide and lies under both upper ones, so both cells of its row hold the
    // same index.
    EXPECT_EQ(m.CellAt(0, 1), m.CellAt(1, 1));
    m.Clear();
    EXPECT_TRUE(FilesIn(folder).empty());
    m.AddObject(Memo(0, 0, 100, 20, u"Выручка"));
    m.Prepare();
    EXPECT_NE("", m.CellMapFile());
    EXPECT_EQ(1u, FilesIn(folder).size());
  }
  EXPECT_TRUE(FilesIn(folder).empty());

  // Two ways to end up in memory: the cache switched off with a good folder, and switched on with
  // a folder that does not exist. The cells must read the same either way.
  for (const auto& [useFileCache, dir] :
       {std::pair{false, FromQPath(folder.path())}, std::pair{true, AnsiString("/nonexistent")}}) {
    TktxIEMatrix m(useFileCache, dir);
    m.AddObject(Memo(0, 0, 100, 20, u"Выручка"));
    m.Prepare();
    EXPECT_EQ("", m.CellMapFile());
    EXPECT_EQ(0, m.CellAt(0, 0));
  }
}

// A cleared matrix keeps its counts but no cells.
TEST_F(ExportMatrixTest, ACellOfAClearedMatrixIsEmpty) {
  M.AddObject(Memo(0, 0, 100, 20, u"Выручка"));
  M.Prepare();
  ASSERT_EQ(0, M.CellAt(0, 0));
  M.Clear();
  EXPECT_EQ(-1, M.CellAt(0, 0));
  EXPECT_EQ(nullptr, M.ObjectAt(0, 0));
}

// On a full disk the cell map cannot take room in a file: it stays in memory.
TEST_F(ExportMatrixTest, OnAFullDiskTheCellMapStaysInMemory) {
  QTemporaryDir folder;
  TktxIEMatrix m(true, FromQPath(folder.path()));
  m.ShowProgressWindow = false;
  m.AddObject(Memo(0, 0, 100, 20, u"Выручка"));
  m.AddObject(Memo(100, 0, 50, 20, u"1 234,50"));
  // The child fills a small disk of its own mounted over the folder, then
  // prepares the matrix there.
  constexpr int kNoDisk = 77;
  // The matrix is filled before the fork, so the child works on its own copy. The mount and a
  // possible crash stay in the child too.
  const pid_t child = fork();
  if (child == 0) {
    std::signal(SIGBUS, SIG_DFL);  // the death is the parent's to report
    const std::string path = ToNativePath(FromQPath(folder.path()));
    // A private mount namespace keeps the small disk invisible to the rest of the system. Making
    // one needs rights the test may not have; the child then leaves with kNoDisk and the parent
    // skips the test instead of failing it.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) ||
        mount("none", path.c_str(), "tmpfs", 0, "size=64k") != 0)
      _exit(kNoDisk);
    if (FILE* filler = std::fopen((path + "/filler").c_str(), "w")) {
      const std::string block(4096, 'x');
      // Flushing after each block makes a full disk show at once, not later when the stdio buffer
      // is written out.
      while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() &&
             std::fflush(filler) == 0) {
      }
      std::fclose(filler);
    }
    m.Prepare();
    // _exit ends the child without running destructors or exit handlers copied from the parent, so
    // the folder is left for the parent to remove.
    _exit(m.CellAt(1, 0) == 1 && m.CellMapFile().empty() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  if (WIFEXITED(status) && WEXITSTATUS(status) == kNoDisk)
    GTEST_SKIP() << "no disk of its own can be mounted here";
  ASSERT_FALSE(WIFSIGNALED(status)) << "died of signal " << WTERMSIG(status);
  EXPECT_EQ(0, WEXITSTATUS(status));
}

}  // namespace
