// Navigation over the record-buffer ring, seen through data links of
// different buffer counts.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/platform/data/DataTestSupport.h"

namespace {

// The jumps of 2000 rows in Steps exceed this count, so they overrun an end from whatever row they
// start.
constexpr Integer kRows = 1000;

enum class Op { First, Last, Next, Prior, MoveBy };

struct Step {
  Op op;
  Integer distance = 0;
};

// What a link of n buffers must see: the window [top, top + n - 1] of rows
// follows the current row with the smallest move.
struct WindowModel {
  Integer n;
  // Zero-based, like Expected::current; RecNo counts from 1, hence the + 1 in Walk.
  Integer top = 0;
};

struct Expected {
  Integer current = 0;
  bool bof = true;
  bool eof = false;
};

// Applies a step to the expected position; returns false when the step is
// to do nothing at all (no event), as at a boundary already reached.
bool Apply(const Step& step, Expected& e) {
  // First and Last count as steps even when the dataset already stands there; only relative moves
  // can do nothing.
  switch (step.op) {
    case Op::First:
      e = {0, true, false};
      return true;
    case Op::Last:
      e = {kRows - 1, false, true};
      return true;
    default:
      break;
  }
  Integer d = step.op == Op::Next ? 1 : step.op == Op::Prior ? -1 : step.distance;
  if ((d > 0 && e.eof) || (d < 0 && e.bof) || d == 0)
    return false;
  Integer target = e.current + d;
  // Reaching an edge row does not set its flag, only a move past it does. From row 998, Next gives
  // 999 with eof still false; a second Next aims at 1000, sets eof and stays on 999, yet returns
  // true, so links hear of a scroll by 0. A third returns false.
  e.bof = target < 0;
  e.eof = target > kRows - 1;
  e.current = std::clamp(target, 0, kRows - 1);
  return true;
}

std::vector<Step> Steps() {
  // After Last, Prior leads to row 998 and MoveBy(-24) to 974, one row above a 25-row window that
  // starts at 975, so that window has to shift by just one row.
  std::vector<Step> steps = {{Op::First},         {Op::Prior},        {Op::Next},
                             {Op::MoveBy, 9},     {Op::MoveBy, 1},    {Op::MoveBy, 30},
                             {Op::Last},          {Op::Next},         {Op::Next},
                             {Op::Prior},         {Op::MoveBy, -24},  {Op::MoveBy, -25},
                             {Op::MoveBy, -2000}, {Op::MoveBy, 2000}, {Op::First}};
  // A long deterministic walk.
  unsigned seed = 12345;
  for (int i = 0; i < 400; ++i) {
    // Unsigned arithmetic wraps by definition, so each run walks the same steps.
    seed = seed * 1103515245u + 12345u;
    unsigned r = (seed >> 16) % 100;
    // Of the 100 values of r, 3 give First, 3 Last, 29 Next, 25 Prior and 40 a jump of -40 to 40
    // rows. The remainder becomes an Integer before 40 is subtracted, since an unsigned difference
    // would wrap below zero. A jump of 0 can occur and must raise no event.
    if (r < 3)
      steps.push_back({Op::First});
    else if (r < 6)
      steps.push_back({Op::Last});
    else if (r < 35)
      steps.push_back({Op::Next});
    else if (r < 60)
      steps.push_back({Op::Prior});
    else
      steps.push_back({Op::MoveBy, static_cast<Integer>((seed >> 8) % 81) - 40});
  }
  return steps;
}

void Run(TDataSet* dataSet, const Step& step) {
  switch (step.op) {
    case Op::First:
      dataSet->First();
      break;
    case Op::Last:
      dataSet->Last();
      break;
    case Op::Next:
      dataSet->Next();
      break;
    case Op::Prior:
      dataSet->Prior();
      break;
    case Op::MoveBy:
      dataSet->MoveBy(step.distance);
      break;
  }
}

// Walks the steps with one link per buffer count, all on one source.
void Walk(const std::vector<Integer>& bufferCounts) {
  auto dataSet = MakeNumberedDataSet(kRows);
  TDataSource source;
  source.SetDataSet(dataSet.get());
  // Declared after the source and the dataset, so the links are destroyed before either of them.
  std::vector<std::unique_ptr<TRecordingLink>> links;
  std::vector<WindowModel> models;
  for (Integer n : bufferCounts) {
    links.push_back(std::make_unique<TRecordingLink>());
    links.back()->SetBufferCount(n);
    links.back()->SetDataSource(&source);
    models.push_back({n, 0});
  }
  Expected expected;
  ASSERT_EQ(dataSet->RecNo(), 1);
  for (std::size_t s = 0; const Step& step : Steps()) {
    SCOPED_TRACE("step " + std::to_string(s++));
    // Clearing here also drops the events of attaching the links, so each step is compared with
    // its own events alone.
    for (auto& link : links)
      link->Events.clear();
    bool notifies = Apply(step, expected);
    Run(dataSet.get(), step);

    EXPECT_EQ(dataSet->RecNo(), expected.current + 1);
    EXPECT_EQ(dataSet->FieldByName("ID")->AsInteger(), expected.current + 1);
    EXPECT_EQ(dataSet->Bof(), expected.bof);
    EXPECT_EQ(dataSet->Eof(), expected.eof);
    EXPECT_EQ(dataSet->RecordCount(), kRows);
    for (std::size_t i = 0; i < links.size(); ++i) {
      WindowModel& model = models[i];
      TRecordingLink& link = *links[i];
      Integer oldTop = model.top;
      // A window moves only as far as the current row forces it. With n = 10, a jump from row 11
      // (top 2) to row 41 gives top 32: the active record is 9 and the link hears of a scroll by
      // 30.
      if (step.op == Op::First)
        model.top = 0;
      else if (step.op == Op::Last)
        model.top = kRows - model.n;
      else if (expected.current < model.top)
        model.top = expected.current;
      else if (expected.current > model.top + model.n - 1)
        model.top = expected.current - model.n + 1;
      EXPECT_EQ(link.ActiveRecord(), expected.current - model.top) << "buffers " << model.n;
      EXPECT_EQ(link.RecordCount(), model.n);
      std::vector<std::string> events;
      if (step.op == Op::First || step.op == Op::Last)
        events = {"changed"};
      else if (notifies)
        events = {"scrolled " + std::to_string(model.top - oldTop)};
      EXPECT_EQ(link.Events, events) << "buffers " << model.n;
    }
  }
}

}  // namespace

// Each parameter lists the buffer counts of the links that share one source. The plain TEST cases
// below do not use this fixture; the instantiated suite carries the BufferCounts prefix, so the
// two do not clash.
class NavigationTest : public testing::TestWithParam<std::vector<Integer>> {};

TEST_P(NavigationTest, LinksFollowTheCurrentRecord) {
  Walk(GetParam());
}

INSTANTIATE_TEST_SUITE_P(BufferCounts, NavigationTest,
                         testing::Values(std::vector<Integer>{1}, std::vector<Integer>{10},
                                         std::vector<Integer>{25},
                                         std::vector<Integer>{1, 10, 25}));

TEST(NavigationTest, BufferCountFollowsTheLargestLink) {
  auto dataSet = MakeNumberedDataSet(100);
  TDataSource source;
  source.SetDataSet(dataSet.get());
  TRecordingLink small, large;
  small.SetDataSource(&source);
  EXPECT_EQ(dataSet->BufferCount(), 1);
  large.SetBufferCount(25);
  large.SetDataSource(&source);
  EXPECT_EQ(dataSet->BufferCount(), 25);
  EXPECT_EQ(large.RecordCount(), 25);
  dataSet->MoveBy(50);
  // Row 50 was the last of a 25-row window starting at 26. Shrinking to 10 must keep the current
  // record, so the window becomes rows 41 to 50 and the active record 9.
  large.SetBufferCount(10);
  EXPECT_EQ(dataSet->BufferCount(), 10);
  EXPECT_EQ(dataSet->FieldByName("ID")->AsInteger(), 51);
  EXPECT_EQ(large.ActiveRecord(), 9);
  large.SetDataSource(nullptr);
  EXPECT_EQ(dataSet->BufferCount(), 1);
  EXPECT_EQ(small.ActiveRecord(), 0);
  EXPECT_EQ(dataSet->FieldByName("ID")->AsInteger(), 51);
}

TEST(NavigationTest, LinkActiveRecordSelectsTheRecordRead) {
  auto dataSet = MakeNumberedDataSet(30);
  TDataSource source;
  source.SetDataSet(dataSet.get());
  TRecordingLink link;
  link.SetBufferCount(10);
  link.SetDataSource(&source);
  for (Integer row = 0; row < link.RecordCount(); ++row) {
    // Reads go to the link's active row while the dataset's own position stays on the first
    // record, which is why the row is set back to 0 at the end.
    link.SetActiveRecord(row);
    EXPECT_EQ(dataSet->FieldByName("ID")->AsInteger(), row + 1);
  }
  link.SetActiveRecord(0);
}

TEST(NavigationTest, EmptyDataSet) {
  auto dataSet = MakeNumberedDataSet(0);
  EXPECT_TRUE(dataSet->IsEmpty());
  // With no rows both flags hold at once, and a move reports 0 rows travelled.
  EXPECT_TRUE(dataSet->Bof());
  EXPECT_TRUE(dataSet->Eof());
  EXPECT_EQ(dataSet->MoveBy(5), 0);
  dataSet->Last();
  EXPECT_TRUE(dataSet->IsEmpty());
  EXPECT_TRUE(dataSet->FieldByName("ID")->IsNull());
  EXPECT_THROW(dataSet->Delete(), EDatabaseError);
}

TEST(NavigationTest, ResyncCentersTheCurrentRecord) {
  auto dataSet = MakeNumberedDataSet(100);
  TDataSource source;
  source.SetDataSet(dataSet.get());
  TRecordingLink link;
  link.SetBufferCount(11);
  link.SetDataSource(&source);
  dataSet->SetRecNo(50);
  EXPECT_EQ(dataSet->RecNo(), 50);
  // SetRecNo puts the record in the middle of the 11 buffers, with five rows on either side; a
  // relative move down would have left it in the last one, index 10.
  EXPECT_EQ(link.ActiveRecord(), 5);
}
