// Grid painting benchmark: the grid core showing 1,000,000 rows x 30 columns
// of text in a 1280 x 800 viewport, beside Qt's QTableView over a table
// model that answers the same texts, in one run. Measures a full repaint and
// one-row scroll steps (each followed by the repaint it causes), each as the
// best of a few rounds so that a busy machine disturbs the ratio less, then
// shows that a scroll step of the grid costs the same over 1,000 rows as
// over 1,000,000. A second pass repeats the grid's part with a range
// selection and hot tracking on.
#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

#include <cstdio>
#include <memory>

#include "BenchTiming.h"
#include "grid/grid/GridsXo.h"
#include "platform/ui/Forms.h"
#include "platform/ui/WidgetBridge.h"

namespace {

constexpr int Rows = 1000000;
constexpr int Columns = 30;
constexpr int ViewWidth = 1280;
constexpr int ViewHeight = 800;
constexpr int RowHeight = 24;
constexpr int ColumnWidth = 64;
constexpr int Rounds = 5;
constexpr int FullRepaints = 20;
constexpr int ScrollSteps = 200;

// The text of a cell: the same for both grids.
QString CellText(int row, int column) {
  return QStringLiteral("R%1 C%2").arg(row).arg(column);
}

class BenchModel : public QAbstractTableModel {
 public:
  int rowCount(const QModelIndex&) const override { return Rows; }
  int columnCount(const QModelIndex&) const override { return Columns; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole)
      return QVariant();
    return CellText(index.row(), index.column());
  }
};

class BenchGrid : public TCustomGridXo {
  RUNTIME_CLASS(BenchGrid, TCustomGridXo)
 public:
  explicit BenchGrid(TComponent* owner) : TCustomGridXo(owner) {}
  bool HotTracking = false;

 protected:
  void DrawCell(Integer col, Integer row, const TRect& rect, TGridDrawState) override {
    const QByteArray text = CellText(row, col).toLatin1();
    Canvas()->TextRect(rect, rect.Left + 2, rect.Top + 2, AnsiString(text.constData()));
  }
  bool CanHotTrackCell(Integer, Integer) override { return HotTracking; }
};

// The grid core on a shown form; painting goes through the window's
// backing image as on screen.
struct GridRun {
  std::unique_ptr<TForm> Form;
  BenchGrid* Grid = nullptr;

  GridRun(int rows, bool selectionAndHotTracking) {
    Form.reset(TCustomForm::Create<TForm>(nullptr));
    Form->SetClientSize(ViewWidth, ViewHeight);
    Grid = new BenchGrid(Form.get());
    Grid->SetBorderStyle(bsNone);
    Grid->SetScrollBars(ssNone);
    Grid->SetParent(Form.get());
    Grid->SetBounds(0, 0, ViewWidth, ViewHeight);
    Grid->SetColCount(Columns + 1);
    Grid->SetRowCount(rows + 1);
    Grid->SetDefaultRowHeight(RowHeight);
    Grid->SetDefaultColWidth(ColumnWidth);
    if (selectionAndHotTracking) {
      Grid->HotTracking = true;
      Grid->SetGridOptions(Grid->GridOptions() + TGridOptions{goRangeSelect, goDrawFocusSelected});
    }
    Form->Show();
    Grid->SetFocus();
    if (selectionAndHotTracking) {
      // A block of selected cells and a hot cell under the mouse.
      SendMessage(Grid->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(100, 40));
      SendMessage(Grid->Handle(), WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(500, 400));
      SendMessage(Grid->Handle(), WM_LBUTTONUP, 0, MakeLParam(500, 400));
      SendMessage(Grid->Handle(), WM_MOUSEMOVE, 0, MakeLParam(300, 300));
    }
    Paint();
  }
  void Paint() {
    QCoreApplication::processEvents();
    Grid->Handle()->PaintNow();
  }
  double FullRepaint() {
    return BestMs(Rounds,
                  [&] {
                    for (int i = 0; i < FullRepaints; ++i) {
                      Grid->Invalidate();
                      Paint();
                    }
                  }) /
           FullRepaints;
  }
  double ScrollStep(int steps) {
    return BestMs(Rounds,
                  [&] {
                    for (int i = 0; i < steps; ++i) {
                      SendMessage(Grid->Handle(), WM_VSCROLL, MakeWParam(SB_LINEDOWN, 0), 0);
                      Paint();
                    }
                  }) /
           steps;
  }
};

struct TableViewRun {
  BenchModel Model;
  QTableView View;

  TableViewRun() {
    View.setModel(&Model);
    View.setFrameShape(QFrame::NoFrame);
    View.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    View.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    View.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    View.verticalHeader()->setDefaultSectionSize(RowHeight);
    View.horizontalHeader()->setDefaultSectionSize(ColumnWidth);
    View.setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    View.resize(ViewWidth, ViewHeight);
    View.show();
    QCoreApplication::processEvents();
  }
  double FullRepaint() {
    return BestMs(Rounds,
                  [&] {
                    for (int i = 0; i < FullRepaints; ++i) {
                      View.viewport()->update();
                      QCoreApplication::processEvents();
                    }
                  }) /
           FullRepaints;
  }
  double ScrollStep(int steps) {
    QScrollBar* bar = View.verticalScrollBar();
    return BestMs(Rounds,
                  [&] {
                    for (int i = 0; i < steps; ++i) {
                      bar->setValue(bar->value() + 1);
                      QCoreApplication::processEvents();
                    }
                  }) /
           steps;
  }
};

void PrintRatio(const char* what, double ours, double peer, double target) {
  const double ratio = ours / peer;
  std::printf("%-40s grid %8.3f ms  QTableView %8.3f ms  ratio %.2f (target <= %.1f)%s\n", what,
              ours, peer, ratio, target, ratio <= target ? "" : "  MISSED");
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QFont font("DejaVu Sans");
  font.setPixelSize(12);
  QApplication::setFont(font);

  std::printf("Grid of %d rows x %d columns in a %d x %d viewport\n", Rows, Columns, ViewWidth,
              ViewHeight);
  TableViewRun peer;
  const double peerFull = peer.FullRepaint();
  const double peerScroll = peer.ScrollStep(ScrollSteps);

  for (bool extras : {false, true}) {
    std::printf("%s\n", extras ? "-- with a range selection and hot tracking" : "-- plain");
    GridRun grid(Rows, extras);
    PrintRatio("full repaint", grid.FullRepaint(), peerFull, 0.6);
    PrintRatio("one-row scroll step", grid.ScrollStep(ScrollSteps), peerScroll, 1.0);
  }

  // The cost of a step does not depend on the number of rows.
  GridRun small(1000, false);
  GridRun large(Rows, false);
  // Warm-up and rounds stay well within the 1,000 rows.
  small.ScrollStep(10);
  large.ScrollStep(10);
  const double smallStep = small.ScrollStep(ScrollSteps / 2);
  const double largeStep = large.ScrollStep(ScrollSteps / 2);
  std::printf(
      "scroll step over 1,000 rows %.3f ms, over 1,000,000 rows %.3f ms: ratio %.2f "
      "(target about 1.0)\n",
      smallStep, largeStep, largeStep / smallStep);
  return 0;
}
