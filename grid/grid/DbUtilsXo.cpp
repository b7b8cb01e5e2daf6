#include "grid/grid/DbUtilsXo.h"

#include "grid/grid/DBGridXo.h"

#include <climits>

#include "platform/runtime/Classes.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Messages.h"

TLocateTextOptionsXo LocateTextOptions(Integer bits) {
  return TLocateTextOptionsXo::FromBits(std::bitset<8>(static_cast<unsigned>(bits) & 0xFF));
}

namespace {

// One walk of SearchGridText: the dataset position is the search state
// together with the column position among the visible columns.
class TGridTextSearch {
 public:
  TGridTextSearch(TCustomDBGridXo* grid, TDataSet* dataSet, std::vector<TColumnXo*> columns,
                  Integer columnPos, const AnsiString& text, TLocateTextMatchingXo matching,
                  TLocateTextDirectionXo direction, TLocateTextOptionsXo options, IMemTableXo* tree,
                  Integer treeRange)
      : FGrid(grid),
        FDataSet(dataSet),
        FColumns(std::move(columns)),
        FPos(columnPos),
        FMatching(matching),
        FDirection(direction),
        FOptions(options),
        FTree(treeRange == CurrentLevelRange || treeRange == CurrentBranchRange ? tree : nullptr),
        FTreeRange(treeRange) {
    FSample = CaseInsensitive() ? AnsiUpperCase(text) : text;
    if (FTree)
      FStartLevel = FTree->MemTableTreeLevel();
  }

  bool Run() {
    if (FDirection == ltdAllXo)
      GoToRangeStart();
    else
      Step();
    while (!AtEnd()) {
      const TTreePlace place = PlaceInTreeRange();
      if (place == tpBeyond)
        return false;
      if (place == tpInside && CellMatches())
        return Found();
      if (FOptions.Contains(ltoStopOnEscXo) && EscWaiting())
        break;
      Step();
    }
    // The walk may stop on the last record without having tested it; an
    // empty dataset has no cell to test.
    if (!FDataSet->IsEmpty() && PlaceInTreeRange() == tpInside && CellMatches())
      return Found();
    return false;
  }

  // The tree ranges a walk keeps to; the others take every record the
  // dataset shows.
  static constexpr Integer CurrentLevelRange = 2;
  static constexpr Integer CurrentBranchRange = 3;

 private:
  // Where a record lies for the tree range: searched, passed over (a
  // deeper record between two of the current level), or beyond the range,
  // which ends the walk.
  enum class TTreePlace { tpInside, tpPassed, tpBeyond };
  using enum TTreePlace;

  TTreePlace PlaceInTreeRange() const {
    if (!FTree || FAtBranchRoot)
      return tpInside;
    const Integer level = FTree->MemTableTreeLevel();
    if (FTreeRange == CurrentBranchRange)
      return level > FStartLevel ? tpInside : tpBeyond;
    if (level == FStartLevel)
      return tpInside;
    return level > FStartLevel ? tpPassed : tpBeyond;
  }

  // "All" starts at the first record of the range: the first record of
  // the current level under the same parent, or the current branch's own
  // record; without a range, the first record.
  void GoToRangeStart() {
    if (!FTree) {
      FDataSet->First();
      return;
    }
    if (FTreeRange == CurrentBranchRange) {
      FAtBranchRoot = true;
      return;
    }
    while (!FDataSet->Bof()) {
      FDataSet->Prior();
      if (!FDataSet->Bof() && FTree->MemTableTreeLevel() < FStartLevel) {
        FDataSet->Next();
        break;
      }
    }
  }

  bool CaseInsensitive() const { return FOptions.Contains(ltoCaseInsensitiveXo); }
  bool Upward() const { return FDirection == ltdUpXo; }
  bool AtEnd() const { return Upward() ? FDataSet->Bof() : FDataSet->Eof(); }

  AnsiString CellText() const {
    const TColumnXo* column = FColumns[FPos];
    if (FOptions.Contains(ltoMatchFormatXo))
      return column->GetDisplayText();
    const TField* field = column->Field();
    return field ? field->AsString() : AnsiString();
  }

  bool CellMatches() const {
    const AnsiString cell = CaseInsensitive() ? AnsiUpperCase(CellText()) : CellText();
    switch (FMatching) {
      case ltmAnywhereXo:
        return AnsiPos(FSample, cell) > 0;
      case ltmWholeXo:
        return cell == FSample;
      case ltmBeginningXo:
        return cell.compare(0, FSample.size(), FSample) == 0;
    }
    return false;
  }

  bool Found() {
    FGrid->SetSelectedIndex(FColumns[FPos]->Index());
    return true;
  }

  // A key press of Esc waiting for the grid; it stays in the queue.
  bool EscWaiting() const {
    TMsg msg;
    return PeekMessage(msg, FGrid->Handle(), WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE) &&
           msg.wParam == VK_ESCAPE;
  }

  void Step() {
    const Integer last = static_cast<Integer>(FColumns.size()) - 1;
    if (!FOptions.Contains(ltoAllFieldsXo) || (Upward() ? FPos == 0 : FPos == last))
      FAtBranchRoot = false;
    if (FOptions.Contains(ltoAllFieldsXo)) {
      if (Upward()) {
        if (FPos > 0) {
          --FPos;
        } else {
          FPos = last;
          FDataSet->Prior();
        }
      } else if (FPos < last) {
        ++FPos;
      } else {
        FPos = 0;
        FDataSet->Next();
      }
      return;
    }
    if (Upward()) {
      FDataSet->Prior();
      return;
    }
    // A jump over the grid's page and back lets the grid's window follow
    // the walk; the two moves together go one record on.
    const Integer moved = FDataSet->MoveBy(FGrid->VisibleRowCount());
    FDataSet->MoveBy(1 - moved);
  }

  TCustomDBGridXo* FGrid;
  TDataSet* FDataSet;
  std::vector<TColumnXo*> FColumns;
  Integer FPos;
  AnsiString FSample;
  TLocateTextMatchingXo FMatching;
  TLocateTextDirectionXo FDirection;
  TLocateTextOptionsXo FOptions;
  IMemTableXo* FTree;  // only while the walk keeps to a tree range
  Integer FTreeRange;
  Integer FStartLevel = 0;
  // "All" in the current branch tests the branch's own record first.
  bool FAtBranchRoot = false;
};

Integer PositionOf(const std::vector<TColumnXo*>& columns, const TColumnXo* column) {
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (columns[i] == column)
      return static_cast<Integer>(i);
  return -1;
}

}  // namespace

bool SearchGridText(TCustomDBGridXo* grid, const AnsiString& fieldName, const AnsiString& text,
                    TLocateTextMatchingXo matching, TLocateTextDirectionXo direction,
                    TLocateTextOptionsXo options, Integer treeRange) {
  if (!grid || !grid->DataSource())
    return false;
  TDataSet* dataSet = grid->DataSource()->DataSet();
  if (!dataSet || !dataSet->Active())
    return false;
  std::vector<TColumnXo*> columns = grid->VisibleColumns();
  Integer columnPos = 0;
  if (!fieldName.empty()) {
    columnPos = PositionOf(columns, grid->FieldColumns(fieldName));
  } else if (!grid->Options().Contains(dgRowSelect)) {
    const Integer selected = grid->SelectedIndex();
    const bool valid = selected >= 0 && selected < grid->Columns()->Count();
    columnPos = valid ? PositionOf(columns, (*grid->Columns())[selected]) : -1;
  }
  // A hidden column has no cells to search.
  if (columns.empty() || columnPos < 0)
    return false;
  TGridTextSearch search(grid, dataSet, std::move(columns), columnPos, text, matching, direction,
                         options, grid->IsTreeView() ? grid->TreeMemTable() : nullptr, treeRange);
  dataSet->DisableControls();
  bool found = false;
  TryFinally(
      [&] {
        grid->SaveViewPosition();
        found = search.Run();
        if (!found)
          grid->RestoreViewPosition();
      },
      [&] { dataSet->EnableControls(); });
  return found;
}

// ---------------------------------------------------------------------------
// Dataset-feature handlers

bool TDataSetFeaturesXo::LocateText(TCustomDBGridXo*, const AnsiString&, Integer, Integer, Integer,
                                    Integer, const AnsiString&) {
  return false;
}

bool TDataSetFeaturesXo::MoveRecords(TCustomDBGridXo*, const std::vector<TBookmark>&, Integer,
                                     bool) {
  return false;
}

void TDataSetFeaturesXo::ApplySorting(TCustomDBGridXo*, TDataSet*, bool) {}
void TDataSetFeaturesXo::ApplyFilter(TCustomDBGridXo*, TDataSet*, bool) {}
void TDataSetFeaturesXo::ShowFindDialog(TCustomDBGridXo*, const AnsiString&, bool) {}
void TDataSetFeaturesXo::FillFilterValues(TCustomDBGridXo*, TColumnXo*, TStrings*) {}

namespace {

// The registry: handlers by dataset class name; the list owns them.
class TDataSetFeaturesRegistry {
 public:
  TDataSetFeaturesRegistry() {
    FList.SetSorted(true);
    FList.SetDuplicates(dupError);
  }
  ~TDataSetFeaturesRegistry() {
    for (Integer i = 0; i < FList.Count(); ++i)
      delete FList.Objects(i);
  }
  TStringList& List() { return FList; }

 private:
  TStringList FList;
};

TDataSetFeaturesRegistry& Registry() {
  static TDataSetFeaturesRegistry registry;
  return registry;
}

TDataSetFeaturesXo* HandlerAt(Integer index) {
  return static_cast<TDataSetFeaturesXo*>(Registry().List().Objects(index));
}

// Steps from cls up to the ancestor named name; -1 when none is.
Integer InheritanceDistance(TClass cls, const AnsiString& name) {
  Integer distance = 0;
  for (TClass c = cls; c; c = c->Parent, ++distance)
    if (SameText(c->Name, name))
      return distance;
  return -1;
}

}  // namespace

void RegisterDataSetFeatures(std::unique_ptr<TDataSetFeaturesXo> features) {
  Registry().List().AddObject(features->DataSetClass->Name, features.get());
  features.release();
}

void UnregisterDataSetFeatures(TClass dataSetClass) {
  TStringList& list = Registry().List();
  const Integer index = list.IndexOf(dataSetClass->Name);
  if (index < 0)
    return;
  delete HandlerAt(index);
  list.Delete(index);
}

TDataSetFeaturesXo* FindDataSetFeatures(const TDataSet* dataSet) {
  if (!dataSet)
    return nullptr;
  TStringList& list = Registry().List();
  TDataSetFeaturesXo* best = nullptr;
  Integer bestDistance = INT_MAX;
  for (Integer i = 0; i < list.Count(); ++i) {
    const Integer distance = InheritanceDistance(dataSet->ClassType(), list.Strings(i));
    if (distance >= 0 && distance < bestDistance) {
      best = HandlerAt(i);
      bestDistance = distance;
    }
  }
  return best;
}
