/*
 * Checks the text search of a grid, which walks records and columns from the current cell and
 * moves the cursor to the match, and the registry of handlers that can take that search over for a
 * class of datasets. Most tests place the cursor, call SearchGridText through a helper and then
 * look at the current record and column, which a failed search must leave as they were. The last
 * test registers handlers for a class and for a nearer one, and shows which of them the grid's own
 * LocateText reaches.
 */
#include "grid/grid/DbUtilsXo.h"

#include "DBGridTestSupport.h"
#include "grid/grid/DBGridXoCenter.h"
#include "platform/runtime/CodePages.h"
#include "platform/ui/Messages.h"

namespace {

struct GridSearchTest : DBGridFixture {
  // Options is a sum of bits, turned into the option set by LocateTextOptions. An empty field name
  // stands for the current column.
  bool Search(const AnsiString& fieldName, const AnsiString& text, TLocateTextMatchingXo matching,
              TLocateTextDirectionXo direction, Integer options) {
    return SearchGridText(Grid, fieldName, text, matching, direction, LocateTextOptions(options));
  }
};

TEST_F(GridSearchTest, WalksRecordsAndColumnsFromTheCurrentCell) {
  // The bits as numbers, so that the table can combine them: 3 would ask for all columns
  // regardless of case.
  enum : Integer { CaseInsensitive = 1, AllColumns = 2, DisplayText = 4 };
  struct Case {
    Integer StartRecNo, StartColumn;
    const char* FieldName;
    const char* Text;
    TLocateTextMatchingXo Matching;
    TLocateTextDirectionXo Direction;
    Integer Options;
    bool Found;
    Integer RecNo, Column;
  };
  // Each row gives the start cell, the request and the cell that must be current afterwards. A
  // search down begins after the current record: "Ромашк" from record 1 stops at 7, from 7 at 15,
  // and from 15 finds nothing and stays. A named field is searched whatever column is current, and
  // its column becomes current on a match.
  const Case cases[] = {
      {1, 0, "", "Ромашк", ltmAnywhereXo, ltdDownXo, 0, true, 7, 0},
      {7, 0, "", "Ромашк", ltmAnywhereXo, ltdDownXo, 0, true, 15, 0},
      {15, 0, "", "Ромашк", ltmAnywhereXo, ltdDownXo, 0, false, 15, 0},
      {15, 0, "", "Ромашк", ltmAnywhereXo, ltdUpXo, 0, true, 7, 0},
      // Case matters unless asked otherwise; "all" starts at the first record.
      {20, 0, "", "ромашк", ltmAnywhereXo, ltdDownXo, 0, false, 20, 0},
      {30, 0, "", "ромашк", ltmAnywhereXo, ltdAllXo, CaseInsensitive, true, 7, 0},
      // Across all columns a match in another column becomes current.
      {8, 0, "", "ромашк", ltmAnywhereXo, ltdDownXo, AllColumns, true, 22, 2},
      {23, 1, "", "ромашк", ltmAnywhereXo, ltdUpXo, AllColumns | CaseInsensitive, true, 22, 2},
      {1, 2, "NAME", "ИП Ромашкин", ltmWholeXo, ltdDownXo, 0, true, 15, 0},
      {1, 2, "name", "ИП Ромашк", ltmWholeXo, ltdDownXo, 0, false, 1, 2},
      {1, 0, "NAME", "ИП", ltmBeginningXo, ltdDownXo, 0, true, 15, 0},
      // Numbers: the field's plain text, or with the option its display text.
      {5, 1, "", "1234,5", ltmWholeXo, ltdAllXo, 0, true, 1, 1},
      {5, 1, "", "1234,5", ltmWholeXo, ltdAllXo, DisplayText, false, 5, 1},
      {5, 1, "", "234,50", ltmAnywhereXo, ltdAllXo, DisplayText, true, 1, 1},
      {5, 1, "", "234,50", ltmAnywhereXo, ltdAllXo, 0, false, 5, 1},
      // An empty sample is never anywhere, begins every text, equals an
      // empty cell.
      {3, 0, "", "", ltmAnywhereXo, ltdDownXo, 0, false, 3, 0},
      {3, 0, "", "", ltmBeginningXo, ltdDownXo, 0, true, 4, 0},
      {3, 2, "", "", ltmWholeXo, ltdDownXo, 0, true, 4, 2},
      // "Find next" on the last record tests its cell once more.
      {30, 0, "", "Последн", ltmAnywhereXo, ltdDownXo, 0, true, 30, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Text) + " from " + std::to_string(c.StartRecNo));
    Data->SetRecNo(c.StartRecNo);
    Grid->SetSelectedIndex(c.StartColumn);
    // The table's texts are UTF-8 literals and are converted to the ANSI code page the search
    // works in.
    EXPECT_EQ(Search(c.FieldName, Utf8ToAnsi(c.Text), c.Matching, c.Direction, c.Options), c.Found);
    EXPECT_EQ(Data->RecNo(), c.RecNo);
    EXPECT_EQ(Grid->SelectedIndex(), c.Column);
  }
}

TEST_F(GridSearchTest, WithoutAMatchTheViewComesBack) {
  Data->SetRecNo(12);
  // Going back and forth returns to record 12, but the row it takes in the grid's view may differ.
  // The test therefore compares ActiveRecord too, as restoring the record number alone could leave
  // the view scrolled.
  Data->MoveBy(-5);
  Data->MoveBy(5);
  const Integer activeRecord = Grid->DataLink()->ActiveRecord();
  EXPECT_FALSE(Search("", "нет такого"_a, ltmAnywhereXo, ltdAllXo, 1));
  EXPECT_EQ(Data->RecNo(), 12);
  EXPECT_EQ(Grid->DataLink()->ActiveRecord(), activeRecord);
  EXPECT_FALSE(Data->ControlsDisabled());
}

TEST_F(GridSearchTest, RefusalsAndErrors) {
  // No data, no columns, a hidden column: nothing is searched.
  Data->SetRecNo(3);
  Grid->Columns()->operator[](2)->SetVisible(false);
  EXPECT_FALSE(Search("NOTE", "ромашка"_a, ltmWholeXo, ltdAllXo, 0));
  EXPECT_EQ(Data->RecNo(), 3);
  try {
    // An unknown field is an error, unlike a hidden column, which just finds nothing. The
    // exception must also leave the dataset's controls enabled.
    Search("KLIEN", "x", ltmWholeXo, ltdAllXo, 0);
    ADD_FAILURE() << "an unknown field was searched";
  } catch (const EInvalidGridOperationXo& e) {
    EXPECT_EQ(e.Message(), "Имя поля 'KLIEN' не найдено"_a);
  }
  EXPECT_FALSE(Data->ControlsDisabled());
  // An empty dataset has no cell, not even an empty one.
  Data->SetOnFilterRecord([](TDataSet*, bool& accept) { accept = false; });
  Data->SetFiltered(true);
  // An empty sample equals an empty cell when whole texts are compared, so only the lack of any
  // record can make this search fail.
  EXPECT_FALSE(Search("NOTE", "", ltmWholeXo, ltdAllXo, 0));
  EXPECT_FALSE(Search("NOTE", "", ltmWholeXo, ltdDownXo, 2));
  // The filter goes off first, so that the next refusal comes from the closed dataset and not from
  // the filter.
  Data->SetFiltered(false);
  Data->Close();
  EXPECT_FALSE(Search("", "Клиент"_a, ltmAnywhereXo, ltdAllXo, 0));
  Grid->SetDataSource(nullptr);
  EXPECT_FALSE(Search("", "Клиент"_a, ltmAnywhereXo, ltdAllXo, 0));
  EXPECT_FALSE(SearchGridText(nullptr, "", "x", ltmAnywhereXo, ltdAllXo, {}));
}

// With whole rows selected the current column has no say: the search starts with column 2
// selected, looks in column 0 and leaves that one selected.
TEST_F(GridSearchTest, RowSelectSearchesTheFirstVisibleColumn) {
  Grid->SetSelectedIndex(2);
  Grid->SetOptions(Grid->Options() + TDBGridOptions{dgRowSelect});
  EXPECT_TRUE(Search("", "Ромашк"_a, ltmAnywhereXo, ltdDownXo, 0));
  EXPECT_EQ(Data->RecNo(), 7);
  EXPECT_EQ(Grid->SelectedIndex(), 0);
}

TEST_F(GridSearchTest, AnEscKeyPressStopsTheSearchAndStaysQueued) {
  Data->SetRecNo(1);
  // Queued before the search starts, so the walk meets it while looking for a text that record 15
  // holds; the 16 in the options lets Esc stop it.
  PostMessage(Grid->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_FALSE(Search("", "ИП Ромашкин"_a, ltmWholeXo, ltdDownXo, 16));
  EXPECT_EQ(Data->RecNo(), 1);
  TMsg msg;
  // Proves that the search only looked at the key press. Taking it out is also needed for the next
  // search, which has the Esc option too and would stop at once.
  ASSERT_TRUE(PeekMessage(msg, Grid->Handle(), WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
  EXPECT_EQ(msg.wParam, static_cast<WPARAM>(VK_ESCAPE));
  // The incremental search's options: case-insensitive, display texts, Esc.
  EXPECT_TRUE(Search("", "ип ром"_a, ltmBeginningXo, ltdDownXo, 21));
  EXPECT_EQ(Data->RecNo(), 15);
}

// A handler that answers every search and counts the calls.
class TRecordingFeatures : public TDataSetFeaturesXo {
 public:
  using TDataSetFeaturesXo::TDataSetFeaturesXo;
  Integer Searches = 0;
  bool LocateText(TCustomDBGridXo*, const AnsiString&, Integer, Integer, Integer, Integer,
                  const AnsiString&) override {
    ++Searches;
    return true;
  }
};

TEST_F(GridSearchTest, TheNearestRegisteredHandlerServesADataSet) {
  EXPECT_EQ(FindDataSetFeatures(Data), nullptr);
  auto owned = std::make_unique<TRecordingFeatures>(TDataSet::StaticClass());
  TRecordingFeatures* forDataSets = owned.get();
  RegisterDataSetFeatures(std::move(owned));
  struct Unregister {
    // The registry outlives the test, so the guard empties it even when an assertion leaves the
    // test early.
    ~Unregister() {
      UnregisterDataSetFeatures(TDataSet::StaticClass());
      UnregisterDataSetFeatures(TMemoryDataSet::StaticClass());
    }
  } unregister;
  EXPECT_EQ(FindDataSetFeatures(Data), forDataSets);
  auto nearer = std::make_unique<TRecordingFeatures>(TMemoryDataSet::StaticClass());
  TRecordingFeatures* forMemory = nearer.get();
  RegisterDataSetFeatures(std::move(nearer));
  EXPECT_EQ(FindDataSetFeatures(Data), forMemory);
  // A class can have one handler at a time; a second registration is refused and does not replace
  // the first.
  EXPECT_THROW(
      RegisterDataSetFeatures(std::make_unique<TRecordingFeatures>(TDataSet::StaticClass())),
      EStringListError);
  // The centre's search goes to the handler instead of the default walk.
  Data->SetRecNo(3);
  // The handler answers true without moving the cursor, so success with the record still at 3
  // shows that the default walk did not run.
  EXPECT_TRUE(Grid->LocateText("", "не найдётся"_a, 0, 1, 0));
  EXPECT_EQ(forMemory->Searches, 1);
  EXPECT_EQ(Data->RecNo(), 3);
  UnregisterDataSetFeatures(TMemoryDataSet::StaticClass());
  EXPECT_EQ(FindDataSetFeatures(Data), forDataSets);
}

}  // namespace
