// The engine's band tree and record loops: data bands with their headers,
// footers and detail levels, groups with drill-down, band columns and the
// outline entries of bands.
#include <cmath>
#include <map>

#include "platform/runtime/Format.h"
#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxDataSets.h"
#include "report/engine/ktxEngine.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxRes.h"

namespace {

// The kind index runs in order through the bands of the tree. Data bands take 6 to 11, so a master
// has at most five detail levels below it.
constexpr Integer kHeaderKind = 4;
constexpr Integer kFooterKind = 5;
constexpr Integer kMasterKind = 6;
constexpr Integer kLastDataKind = 11;
constexpr Integer kGroupHeaderKind = 12;
constexpr Integer kGroupFooterKind = 13;

bool IsDataKind(Integer kind) {
  return kind >= kMasterKind && kind <= kLastDataKind;
}

void AddMessage(TStrings* errors, const char* resource, TktxBand* band) {
  errors->Add(GetResources()->Get(resource) + " " + band->Name());
}

// For a page this gives the horizontal bands only. An argument that is not a page must be a band,
// as the cast is unchecked.
std::vector<TktxBand*>& SubBandsOf(TktxComponent* bandOrPage) {
  if (auto* page = ComponentAs<TktxReportPage>(bandOrPage))
    return page->SubBands;
  return static_cast<TktxBand*>(bandOrPage)->SubBands;
}

}  // namespace

// ---------------------------------------------------------------------------
// The band tree

void TktxEngine::MoveCrossCells(TktxBand* band) {
  // Objects of a horizontal band that lie within the width of a vertical band become children of
  // that vertical band, which can then repeat them sideways.
  std::vector<TktxBand*> verticals;
  for (TktxComponent* child : CurrentPage->Objects())
    if (auto* vertical = ComponentAs<TktxBand>(child); vertical && vertical->Vertical)
      verticals.push_back(vertical);
  if (verticals.empty())
    return;
  // A copy is walked because SetParent changes the band's own object list.
  const std::vector<TktxComponent*> objects(band->Objects().begin(), band->Objects().end());
  for (TktxComponent* obj : objects)
    for (TktxBand* vertical : verticals) {
      // Both edges must lie within the vertical band, give or take 0.0001. For a band at 100 with
      // width 50, an object at 110 with width 30 moves and gets Left 10. One with width 45 ends at
      // 155 and stays.
      const bool inside =
          obj->Left() >= vertical->Left() - 0.0001L &&
          obj->Left() + obj->Width() <= vertical->Left() + vertical->Width() + 0.0001L;
      if (!inside)
        continue;
      const Extended left = obj->Left() - vertical->Left();
      obj->SetParent(vertical);
      obj->SetLeft(left);
      // Keeps the link to the horizontal band that the cell came from, since its parent is now the
      // vertical one.
      if (auto* component = ComponentAs<TktxReportComponent>(obj))
        component->OriginBand = band;
      band->HasVerticalBands = true;
      break;
    }
}

void TktxEngine::BuildBandTree(TStrings* errors, bool vertical) {
  TktxReportPage* page = CurrentPage;
  // Alignment may move bands, and both the order of the tree and the test for crossing cells
  // depend on positions.
  page->AlignChildren();
  std::vector<TktxBand*>& pageBands = vertical ? page->VerticalSubBands : page->SubBands;
  pageBands.clear();
  std::vector<TktxBand*> bands;
  for (TktxComponent* child : page->Objects())
    if (auto* band = ComponentAs<TktxBand>(child); band && band->Vertical == vertical)
      bands.push_back(band);
  for (TktxBand* band : bands) {
    BuildShiftLinks(band);
    band->SubBands.clear();
    // The links and lists of an earlier run are dropped, so the tree can be built again on the
    // same bands.
    band->Header = band->Footer = band->Group = nullptr;
    band->HasVerticalBands = false;
    auto* data = ComponentAs<TktxDataBand>(band);
    // A band with a row count but no dataset loops over its own row dataset. Without this
    // assignment it would be left out of the tree, which takes only data bands that have a
    // dataset.
    if (data && !data->DataSet() && data->RowCount() > 0) {
      data->SetDataSet(data->RowDataSet());
      data->RowDataSet()->Initialize();
    }
    if (!vertical && !ComponentAs<TktxOverlay>(band))
      MoveCrossCells(band);
  }
  // Ordered by position to two decimals; of two bands at one position only
  // the first enters the tree.
  std::map<AnsiString, TktxBand*> ordered;
  for (TktxBand* band : bands) {
    const Integer kind = band->GetKindIndex();
    if (kind < kHeaderKind || kind > kGroupFooterKind)
      continue;
    const Extended position = vertical ? band->Left() : band->Top();
    // The fixed width of nine pads with spaces, so text order matches numeric order: "    20.00"
    // sorts before "   100.00", while unpadded "100.00" would come before "20.00".
    ordered.emplace(Format("%9.2f", {position}), band);
  }
  std::vector<TktxBand*> list;
  for (auto& [key, band] : ordered)
    list.push_back(band);

  // Groups: consecutive group headers form a chain owned by the first; the
  // next data band belongs to it.
  for (size_t i = 0; i < list.size();) {
    if (list[i]->GetKindIndex() != kGroupHeaderKind) {
      ++i;
      continue;
    }
    size_t j = i;
    std::vector<TktxBand*> chain;
    while (j < list.size() && list[j]->GetKindIndex() == kGroupHeaderKind)
      chain.push_back(list[j++]);
    // Each header lists itself and the headers inside it. For A, B and C the lists are A B C, then
    // B C, then C. The record loops walk the first one's list.
    for (size_t k = 0; k < chain.size(); ++k)
      chain[k]->SubBands.assign(chain.begin() + std::ptrdiff_t(k), chain.end());
    // Headers and other bands may stand between the group and its data band, so the search skips
    // them.
    size_t dataAt = j;
    while (dataAt < list.size() && !IsDataKind(list[dataAt]->GetKindIndex()))
      ++dataAt;
    if (dataAt < list.size())
      list[dataAt]->Group = chain.front();
    else
      AddMessage(errors, "enUnconnGroup", chain.front());
    i = j;
  }
  for (size_t i = 0; i < list.size();) {
    if (list[i]->GetKindIndex() != kGroupFooterKind) {
      ++i;
      continue;
    }
    // The value i means that no owner was found. Such a footer stays in the list and is reported
    // by the loop after this one.
    size_t owner = i;
    // Searching upwards finds the nearest header without a footer, which pairs the inner groups
    // first. In G1 G2 Data F2 F1 the footer F2 takes G2, both leave the list, and F1 then finds
    // G1.
    for (size_t k = i; k-- > 0;)
      if (list[k]->GetKindIndex() == kGroupHeaderKind && !list[k]->Footer) {
        owner = k;
        break;
      }
    if (owner == i) {
      ++i;
      continue;
    }
    list[owner]->Footer = list[i];
    // The footer has the higher index and goes first, so that the owner's index is still valid for
    // the second erase.
    list.erase(list.begin() + std::ptrdiff_t(i));
    list.erase(list.begin() + std::ptrdiff_t(owner));
    i = owner;
  }
  for (size_t i = 0; i < list.size();) {
    const Integer kind = list[i]->GetKindIndex();
    if (kind == kGroupFooterKind)
      AddMessage(errors, "enUnconnGFooter", list[i]);
    // Group headers leave the list even without a footer, as their data band already points to
    // them. Once they are gone, a data header placed above the groups is directly next to its data
    // band.
    if (kind == kGroupHeaderKind || kind == kGroupFooterKind)
      list.erase(list.begin() + std::ptrdiff_t(i));
    else
      ++i;
  }

  // Headers directly above and footers directly below their data band.
  for (size_t i = 0; i < list.size(); ++i) {
    if (!IsDataKind(list[i]->GetKindIndex()))
      continue;
    // The footer is removed before the header is looked at, which leaves i valid. Removing the
    // header moves the data band down by one, so i steps back with it: in H M F the band M goes
    // from index 1 to 0.
    if (i + 1 < list.size() && list[i + 1]->GetKindIndex() == kFooterKind) {
      list[i]->Footer = list[i + 1];
      list.erase(list.begin() + std::ptrdiff_t(i + 1));
    }
    if (i > 0 && list[i - 1]->GetKindIndex() == kHeaderKind) {
      list[i]->Header = list[i - 1];
      list.erase(list.begin() + std::ptrdiff_t(i - 1));
      --i;
    }
  }
  for (size_t i = 0; i < list.size();) {
    const Integer kind = list[i]->GetKindIndex();
    if (kind == kHeaderKind || kind == kFooterKind) {
      AddMessage(errors, "enUnconnHeader", list[i]);
      list.erase(list.begin() + std::ptrdiff_t(i));
    } else {
      ++i;
    }
  }

  // Detail levels under each master band.
  for (size_t i = 0; i < list.size();) {
    TktxBand* master = list[i];
    if (master->GetKindIndex() != kMasterKind) {
      ++i;
      continue;
    }
    list.erase(list.begin() + std::ptrdiff_t(i));
    // A master without a dataset is not printed, and neither are its details. They are still
    // collected below, so they are not reported as misplaced.
    if (static_cast<TktxDataBand*>(master)->DataSet())
      pageBands.push_back(master);
    CollectDetailLevels(list, i, master);
  }
  // What remains are data bands with no parent of the level directly above them.
  for (TktxBand* band : list)
    AddMessage(errors, "enBandPos", band);
}

// Takes the bands one level below the parent out of the list and does the same for each of them in
// turn. The list holds only data bands by now, in order of position.
void TktxEngine::CollectDetailLevels(std::vector<TktxBand*>& list, size_t from, TktxBand* parent) {
  const Integer parentKind = parent->GetKindIndex();
  const Integer level = parentKind + 1;
  if (level > kLastDataKind)
    return;
  size_t j = from;
  while (j < list.size()) {
    const Integer kind = list[j]->GetKindIndex();
    // A band of the parent's own level or higher begins another branch, so the search for this
    // parent ends.
    if (IsDataKind(kind) && kind <= parentKind)
      return;
    // A deeper band met here has no parent of the level between. It is passed over and stays in
    // the list for the message about its position.
    if (kind != level) {
      ++j;
      continue;
    }
    TktxBand* detail = list[j];
    list.erase(list.begin() + std::ptrdiff_t(j));
    if (static_cast<TktxDataBand*>(detail)->DataSet())
      parent->SubBands.push_back(detail);
    CollectDetailLevels(list, j, detail);
  }
}

// ---------------------------------------------------------------------------
// Records

bool TktxEngine::HasDetailRows(TktxComponent* bandOrPage, bool printIfDetailEmpty) {
  // Tells whether a page or record has anything to print. This moves the cursors of the datasets
  // below it, which does no harm to the printing, as PrintDataBand starts with First.
  if (printIfDetailEmpty)
    return true;
  const std::vector<TktxBand*> subs = SubBandsOf(bandOrPage);
  const bool isBand = ComponentAs<TktxBand>(bandOrPage) != nullptr;
  for (TktxBand* sub : subs) {
    auto* data = static_cast<TktxDataBand*>(sub);
    TktxDataSet* dataSet = data->DataSet();
    if (!dataSet)
      continue;
    // Runs before First, so that a script can still prepare the detail data for the current master
    // record.
    Report->RunScriptEvent(data, data->OnMasterDetail);
    dataSet->First();
    while (!dataSet->Eof()) {
      // One record that is worth printing is enough, and a record counts if its own details do.
      // The search therefore stops at the first full path down the levels.
      if (HasDetailRows(data, data->PrintIfDetailEmpty))
        return true;
      dataSet->Next();
    }
  }
  // A band with no details counts as a row by itself. A page without data bands, or a band whose
  // details all came up empty, does not.
  return isBand && subs.empty();
}

void TktxEngine::SetLineNumbers(TktxBand* band) {
  LineNumber = band->RowNumber;
  LineThroughNumber = band->LineThroughNumber;
}

void TktxEngine::PrintDataBands(TktxComponent* bandOrPage) {
  // Pumping may process the user's cancel, so the termination test comes directly after it.
  ProcessMessages();
  if (Report->Terminated())
    return;
  const std::vector<TktxBand*> bands = SubBandsOf(bandOrPage);
  for (TktxBand* band : bands) {
    auto* data = static_cast<TktxDataBand*>(band);
    if (!data->DataSet())
      continue;
    PrintDataBand(data);
    if (Report->Terminated())
      return;
    NoBandYet = false;
  }
}

void TktxEngine::PrintDataBand(TktxDataBand* band) {
  TktxDataSet* dataSet = band->DataSet();
  dataSet->First();
  band->RowNumber = 1;
  band->LineThroughNumber = 1;
  if (band->Columns > 1)
    band->SetCurColumn(1);
  ResetRepeatedValues(band);
  bool first = true;
  bool printed = false;
  Integer columnPosition = 0, footerPosition = 0;
  Extended rowTop = CurY;
  while (!dataSet->Eof()) {
    // A skipped record leaves first set. The header thus prints with the first record that has
    // something to show, and without such a record neither header nor footer appears.
    if (HasDetailRows(band, band->PrintIfDetailEmpty)) {
      PrintDataRecord(band, first, columnPosition, footerPosition, rowTop);
      first = false;
      printed = true;
    }
    // Without groups the block covers one record with its details and ends here. With groups it
    // lasts until FinishDataBand.
    if (!band->Group && band->KeepTogether)
      EndKeepBlock(band);
    dataSet->Next();
    // PrintDataRecord has already raised RowNumber: with RowCount 3 it is 4 after the third row,
    // and the loop stops. A RowCount of 0 sets no limit.
    if ((band->RowCount() != 0 && band->RowCount() < band->RowNumber) || Report->Terminated())
      break;
  }
  if (band->Columns > 1) {
    // Pretending to be in the last column closes a row that was only partly filled, so what
    // follows starts below its tallest cell.
    band->SetCurColumn(band->Columns);
    AdvanceBandColumn(band, columnPosition, rowTop);
  }
  if (printed)
    FinishDataBand(band, footerPosition);
}

void TktxEngine::PrintDataRecord(TktxDataBand* band, bool first, Integer& columnPosition,
                                 Integer& footerPosition, Extended& rowTop) {
  const bool keepHeader = band->KeepHeader && band->Header;
  if (first) {
    if (keepHeader) {
      // With nothing above the header except perhaps the title, keeping is pointless unless that
      // title was printed. Clearing NoBandYet then lets BeginKeepBlock open the block.
      if (NoBandYet)
        NoBandYet = !TitleWasFirstBand;
      KeepHeaderActive = !NoBandYet;
      // Opened before the header is shown, so that header and first row move together. The block
      // ends right after that row.
      BeginKeepBlock(band, 0);
    }
    PushReprintHeader(band->Header);
    ShowBand(band->Header);
    // Has no effect if the header's block is already open.
    if (band->KeepTogether)
      BeginKeepBlock(band, 0);
  } else if (!band->Group && band->KeepTogether) {
    BeginKeepBlock(band, 0);
  }
  if (band->Group) {
    if (first)
      StartGroups(band, band->Group, true, 0);
    else
      DetectGroupChange(band, band->Group, rowTop, columnPosition);
  }
  // Remembered before the row goes out, so the footer's block can reach back and take the last row
  // along.
  if (band->KeepFooter)
    footerPosition = PreviewPages->GetCurPosition();
  // Marks where the row of columns starts, so AdvanceBandColumn can move all its cells together.
  if (band->Columns > 1 && band->CurColumn() == 1)
    columnPosition = PreviewPages->GetCurPosition();
  rowTop = CurY;
  // Set after the group headers, which have put their own numbers there.
  SetLineNumbers(band);
  ShowBand(band);
  KeepHeaderActive = false;
  NotifyRowPrinted(band);
  if (first && keepHeader)
    EndKeepBlock(band);
  // Details printed below this record read the path to build the drill-down names of their groups.
  // The entry holds the number of this row, before the increment, and is removed when the details
  // are done.
  BandNamePath.emplace_back(band->Name(), band->LineThroughNumber);
  ++band->RowNumber;
  ++band->LineThroughNumber;
  AdvanceBandColumn(band, columnPosition, rowTop);
  AddBandOutlineItem(band);
  PrintDataBands(band);
  BandNamePath.pop_back();
  OutlineLevelUp(band);
  NoBandYet = false;
  if (band->FooterAfterEach)
    ShowBand(band->Footer);
}

void TktxEngine::FinishDataBand(TktxDataBand* band, Integer footerPosition) {
  // Closing from index 0 ends all groups, so their footers stand above the footer of the data
  // band.
  if (band->Group)
    CloseGroups(band->Group, 0, band);
  // With a block still open the header leaves the list before the footer prints, so a sheet
  // started by the footer does not repeat it. Otherwise it stays until the footer is out.
  if (KeepActive)
    PopReprintHeader(band->Header);
  if (!band->FooterAfterEach) {
    if (band->KeepFooter)
      BeginKeepBlock(band, footerPosition);
    {
      // While this is set, moving the kept block also moves the owner's value from the old sheet's
      // totals to the new one's.
      TFlagSetter showingFooter(ShowingDataFooter);
      ShowBand(band->Footer);
    }
    if (band->KeepFooter)
      EndKeepBlock(band);
  }
  PopReprintHeader(band->Header);
  if (band->Group && band->KeepTogether)
    EndKeepBlock(band);
}

// ---------------------------------------------------------------------------
// Groups

void TktxEngine::StartGroups(TktxDataBand* band, TktxBand* group, bool init, size_t from) {
  std::vector<TktxBand*>& chain = group->SubBands;
  for (size_t i = from; i < chain.size(); ++i) {
    TktxBand* member = chain[i];
    if (init) {
      member->RowNumber = 1;
      member->LineThroughNumber = 1;
      ResetRepeatedValues(member);
    } else {
      ++member->RowNumber;
      // The inner header is set to 0 here and raised to 1 on the next turn. If the outer header is
      // at 2 and the inner at 5, a change of the outer group gives 3 and 1. The line-through
      // numbers keep counting.
      if (i + 1 < chain.size())
        chain[i + 1]->RowNumber = 0;
      ++member->LineThroughNumber;
    }
  }
  // Needs the numbers set above for the drill names, and has to decide visibility before the
  // headers are shown.
  ApplyDrillDown(band, group);
  for (size_t i = from; i < chain.size(); ++i) {
    auto* member = static_cast<TktxGroupHeader*>(chain[i]);
    SetLineNumbers(member);
    Report->CurrentObjectName = member->Name();
    // Taken from the first record of the group. DetectGroupChange compares later records with it.
    member->LastValue = Report->Calc(member->Condition);
    if (member->KeepTogether)
      BeginKeepBlock(member, 0);
    ShowBand(member);
    AddBandOutlineItem(member);
    if (member->Vertical)
      PushVerticalHeader(member);
    else
      PushReprintHeader(member);
  }
}

void TktxEngine::DetectGroupChange(TktxDataBand* band, TktxBand* group, Extended rowY,
                                   Integer rowPosition) {
  ApplyDrillDown(band, group);
  std::vector<TktxBand*>& chain = group->SubBands;
  for (size_t i = 0; i < chain.size(); ++i) {
    auto* member = static_cast<TktxGroupHeader*>(chain[i]);
    Report->CurrentObjectName = member->Name();
    const Variant value = Report->Calc(member->Condition);
    // The outermost level that changed decides. It and the levels inside it are closed and
    // reopened, and the loop then ends.
    if (!(value != member->LastValue))
      continue;
    // The unfinished row of columns is closed first, so that the footers start below it.
    if (band->Columns > 1) {
      band->SetCurColumn(band->Columns);
      AdvanceBandColumn(band, rowPosition, rowY);
    }
    bool steppedBack = true;
    try {
      // The dataset already stands on the first record of the new group. Stepping back lets the
      // footers show the last record of the group they close, and Next returns afterwards.
      band->DataSet()->Prior();
    } catch (const Exception&) {
      // The footers then see the current record.
      steppedBack = false;
    }
    CloseGroups(group, i, band);
    if (steppedBack)
      band->DataSet()->Next();
    StartGroups(band, group, false, i);
    // Row numbers restart in the new group, while LineThroughNumber runs on through the band.
    band->RowNumber = 1;
    ResetRepeatedValues(band);
    return;
  }
}

void TktxEngine::CloseGroups(TktxBand* group, size_t from, TktxDataBand* band) {
  std::vector<TktxBand*>& chain = group->SubBands;
  // Goes from the innermost level outwards. The decrement inside the test keeps the unsigned index
  // from wrapping: with three levels and from at 1 it visits 2 and 1.
  for (size_t i = chain.size(); i-- > from;) {
    auto* member = static_cast<TktxGroupHeader*>(chain[i]);
    if (TktxBand* footer = member->Footer) {
      // RowNumber is one ahead of the rows printed, so a group of one record leaves it at 2. The
      // hidden footer still resets its totals, or they would run into the next group.
      if (footer->HideIfSingleDataRecord && band->RowNumber < 3)
        Totals.ResetForBand(footer);
      else
        ShowBand(footer);
    }
    OutlineLevelUp(member);
    if (member->Vertical)
      PopVerticalHeader(member);
    else
      PopReprintHeader(member);
    if (member->KeepTogether)
      EndKeepBlock(member);
  }
}

void TktxEngine::ApplyDrillDown(TktxDataBand* band, TktxBand* group) {
  std::vector<TktxBand*>& chain = group->SubBands;
  for (size_t i = 0; i < chain.size(); ++i) {
    auto* member = static_cast<TktxGroupHeader*>(chain[i]);
    if (!member->DrillDown)
      continue;
    AnsiString name;
    for (const auto& [bandName, number] : BandNamePath)
      name += bandName + "." + IntToStr(number) + ".";
    // The name has to identify one group instance among all rows. Group GH1 with number 3 under
    // row 2 of Master1 becomes "Master1.2.GH1.3".
    member->DrillName = name + member->Name() + "." + IntToStr(member->LineThroughNumber);
    Integer index = -1;
    bool expanded = false;
    for (Integer k = 0; k < Report->DrillState->Count(); ++k)
      if (Report->DrillState->Strings(k) == member->DrillName)
        index = k;
    // The state list holds the groups switched away from their default. A listed group is open if
    // the default is closed, and closed if ExpandDrillDown makes open the default.
    expanded = index >= 0;
    if (member->ExpandDrillDown)
      expanded = !expanded;
    auto* first = static_cast<TktxGroupHeader*>(group);
    if (member->Child() && !first->ShowChildIfDrillDown)
      member->Child()->SetVisible(expanded);
    for (size_t k = i + 1; k < chain.size(); ++k) {
      chain[k]->SetVisible(expanded);
      if (chain[k]->Footer)
        chain[k]->Footer->SetVisible(expanded);
    }
    band->SetVisible(expanded);
    if (member->Footer && !member->ShowFooterIfDrillDown)
      member->Footer->SetVisible(expanded);
    // The levels inside a closed group are already hidden. Going on could make them visible again
    // from their own state.
    if (!expanded)
      return;
  }
}

// ---------------------------------------------------------------------------
// Band columns, repeated values, notifications and the outline

void TktxEngine::AdvanceBandColumn(TktxDataBand* band, Integer rowPosition, Extended rowY) {
  // Moves on to the next cell of a data band printed in several columns. Intermediate cells return
  // to the top of the row, and the last one continues below the tallest.
  if (band->Columns <= 1 || !band->Visible())
    return;
  Extended& lowestY = band->ColumnState[0];
  // Cells can differ in height, so the lowest bottom edge of the row is tracked and not that of
  // the latest cell.
  lowestY = std::max(lowestY, CurY);
  if (band->CurColumn() < band->Columns) {
    CurY = rowY;
  } else if (GetPageHeight() - FooterHeight() - lowestY > 0.0001L || CurrentPage->EndlessHeight) {
    CurY = lowestY;
  } else if (KeepActive) {
    // An open block already holds the row, and NewColumn moves it along.
    NewColumn();
  } else {
    // The sheet has no room below this row, so its cells are cut together from the first one and
    // pasted in the next column. A row from 900 to 960 moves CurY down by 60 there.
    PreviewPages->CutObjects(rowPosition);
    const Extended rowHeight = lowestY - rowY;
    NewColumn();
    PreviewPages->PasteObjects(CurX, CurY);
    CurY += rowHeight;
  }
  band->SetCurColumn(band->CurColumn() + 1);
}

void TktxEngine::ResetRepeatedValues(TktxBand* band) {
  for (TktxComponent* obj : band->Objects())
    if (auto* memo = ComponentAs<TktxCustomMemoView>(obj))
      memo->ForgetLastValue();
}

void TktxEngine::NotifyRowPrinted(TktxBand* band) {
  // A copy is walked so that an object may change RowNotifyList while it is being notified.
  const std::vector<TktxComponent*> list = RowNotifyList;
  for (TktxComponent* obj : list)
    obj->DataRowPrinted(band);
}

void TktxEngine::AddBandOutlineItem(TktxBand* band) {
  if (band->OutlineText.empty() || !PreviewPages->Outline)
    return;
  Report->CurrentObjectName = band->Name();
  if (!band->Visible())
    return;
  // CurY has passed the band, so its height is taken off to point the entry at its top: 300 less
  // 40 gives 260. A stretched band uses the height it was output with.
  const Extended height = band->Stretched ? band->OutputHeight : band->Height();
  PreviewPages->Outline->AddItem(VarToStr(Report->Calc(band->OutlineText)),
                                 Integer(std::nearbyint(CurY - height)));
}

void TktxEngine::OutlineLevelUp(TktxBand* band) {
  if (!band->OutlineText.empty() && PreviewPages->Outline)
    PreviewPages->Outline->LevelUp();
}
