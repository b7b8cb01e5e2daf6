/*
 * Keeps sums, averages and counts over a dataset current. Hooking a dataset puts a shared
 * dispatcher into its events, and from there control reaches the engine's handlers. A full walk
 * sets the totals, and later edits, posts and deletes apply differences to them, so a handler that
 * notes old values must run before the one that uses them. A change of filter, master record or
 * sum definition leads back to the full walk. For datasets that cannot number their records, the
 * same walk and handlers maintain an ordered bookmark list that supplies record numbers.
 */
#include "grid/grid/DBSumList.h"

#include <cmath>
#include <map>

#include "grid/editors/DabloVCL.h"
#include "platform/data/DataLinks.h"
#include "platform/data/FieldTypes.h"
#include "platform/runtime/SysUtils.h"

// --- Hooking ------------------------------------------------------------------------------------
//
// Several engines may hook one dataset (two grids on one source, or a
// dataset that is another's master), and they are switched off in any
// order. Each hooked event of a dataset therefore gets one dispatcher that
// calls the hooked engines and the handler it displaced; an engine that
// unhooks leaves the chain, and the last one out puts the displaced
// handler back. Engines that pass the event on before their own work see
// it after the displaced handler and in hooking order; the others see it
// before, in reverse order, as if each had wrapped the one below.

namespace {

enum class THookSlot {
  hsAfterEdit,
  hsAfterInsert,
  hsAfterOpen,
  hsAfterPost,
  hsAfterScroll,
  hsBeforeDelete,
  hsAfterClose,
  hsAfterCancel
};
using enum THookSlot;

using THandler = void (TDBSumListProducer::*)();

// Returns a reference, so that the hooking code can read, replace and restore the event through
// one expression.
TDataSetNotifyEvent& EventOf(TDataSet* dataSet, THookSlot slot) {
  switch (slot) {
    case hsAfterEdit:
      return dataSet->AfterEdit;
    case hsAfterInsert:
      return dataSet->AfterInsert;
    case hsAfterOpen:
      return dataSet->AfterOpen;
    case hsAfterPost:
      return dataSet->AfterPost;
    case hsAfterScroll:
      return dataSet->AfterScroll;
    case hsBeforeDelete:
      return dataSet->BeforeDelete;
    case hsAfterClose:
      return dataSet->AfterClose;
    case hsAfterCancel:
      return dataSet->AfterCancel;
  }
  // Reached only by a value outside the enumeration; the switch covers each named slot.
  return dataSet->AfterEdit;
}

// Picks the calling order for a slot. With displaced handler D and engines A and B hooked in that
// order, BeforeDelete runs D, A, B, while AfterPost runs B, A, D.
bool PassesOnFirst(THookSlot slot) {
  return slot == hsBeforeDelete || slot == hsAfterScroll || slot == hsAfterCancel;
}

// The state behind one hooked event, owned jointly by the registry and the dispatcher sitting in
// the event. Hooks keeps hooking order, and Displaced may be empty when the event had no handler.
struct THookChain {
  THookSlot Slot;
  TDataSetNotifyEvent Displaced;
  std::vector<std::pair<TDBSumListProducer*, THandler>> Hooks;

  // Engine and method are compared together, since one engine can be hooked with different
  // methods.
  bool Contains(const std::pair<TDBSumListProducer*, THandler>& hook) const {
    return std::find(Hooks.begin(), Hooks.end(), hook) != Hooks.end();
  }
};

// The callable stored in the event. Copies of it share one chain, and the identity of that chain
// is how Installed recognises it.
struct THookDispatcher {
  std::shared_ptr<THookChain> Chain;

  void operator()(TDataSet* dataSet) const {
    // A handler may unhook and so destroy this dispatcher: work on copies.
    std::shared_ptr<THookChain> chain = Chain;
    TDataSetNotifyEvent displaced = chain->Displaced;
    // The copy keeps the iteration valid while handlers hook or unhook. An engine that hooks
    // during the event is first called at the next one.
    auto hooks = chain->Hooks;
    auto run = [&](const std::pair<TDBSumListProducer*, THandler>& hook) {
      // Looks in the live chain, not the copy: an engine unhooked by an earlier handler of this
      // same event may already be destroyed and must not be called.
      if (chain->Contains(hook))
        (hook.first->*hook.second)();
    };
    if (PassesOnFirst(chain->Slot)) {
      if (displaced)
        displaced(dataSet);
      for (const auto& hook : hooks)
        run(hook);
    } else {
      for (auto it = hooks.rbegin(); it != hooks.rend(); ++it)
        run(*it);
      if (displaced)
        displaced(dataSet);
    }
  }
};

// Chains by dataset address and slot. An entry lives from the first Hook to the last Unhook, so
// engines must unhook while the dataset still exists; otherwise the key would be a dangling
// address.
std::map<std::pair<TDataSet*, THookSlot>, std::shared_ptr<THookChain>>& Chains() {
  static std::map<std::pair<TDataSet*, THookSlot>, std::shared_ptr<THookChain>> chains;
  return chains;
}

// target gives null when the event is empty or holds some other callable, which both count as not
// installed.
bool Installed(TDataSet* dataSet, const std::shared_ptr<THookChain>& chain) {
  const auto* dispatcher = EventOf(dataSet, chain->Slot).target<THookDispatcher>();
  return dispatcher && dispatcher->Chain == chain;
}

// Joins the chain of this event, creating it for the first engine. It does not look for
// duplicates; HookDataSetEvents prevents them with FHooked.
void Hook(TDataSet* dataSet, THookSlot slot, TDBSumListProducer* engine, THandler handler) {
  std::shared_ptr<THookChain>& chain = Chains()[{dataSet, slot}];
  if (!chain)
    chain = std::make_shared<THookChain>(THookChain{slot, {}, {}});
  // The application may have put its own handler in since.
  if (!Installed(dataSet, chain)) {
    // The handler must be saved before the next line overwrites the event.
    chain->Displaced = EventOf(dataSet, slot);
    EventOf(dataSet, slot) = THookDispatcher{chain};
  }
  chain->Hooks.emplace_back(engine, handler);
}

// Takes the engine out of one slot, whatever method it was hooked with. An unknown dataset or slot
// is ignored.
void Unhook(TDataSet* dataSet, THookSlot slot, TDBSumListProducer* engine) {
  auto it = Chains().find({dataSet, slot});
  if (it == Chains().end())
    return;
  // This copy keeps the chain alive until the end of the function, even after the event and the
  // registry have let go of it.
  std::shared_ptr<THookChain> chain = it->second;
  std::erase_if(chain->Hooks, [&](const auto& hook) { return hook.first == engine; });
  if (!chain->Hooks.empty())
    return;
  // If another handler has since been put into the event, it stays; restoring the displaced one
  // would throw it out.
  if (Installed(dataSet, chain))
    EventOf(dataSet, slot) = chain->Displaced;
  Chains().erase(it);
}

// The order must match the handlers array in HookDataSetEvents, because the two are paired by
// index.
constexpr THookSlot kDataSetSlots[] = {hsAfterEdit,   hsAfterInsert,  hsAfterOpen,  hsAfterPost,
                                       hsAfterScroll, hsBeforeDelete, hsAfterClose, hsAfterCancel};

// The master of a detail dataset: the one behind its published
// "MasterSource", or else behind the data source the dataset model names
// as its master.
TDataSet* MasterOf(TDataSet* dataSet) {
  // A dataset that has the property is judged by it alone; the data source of the model is asked
  // only when the property does not exist.
  if (PPropInfo info = GetPropInfo(dataSet, "MasterSource"))
    return GetDataSourcePropDataSet(dataSet, info);
  TDataSource* source = dataSet->GetDataSource();
  return source ? source->DataSet() : nullptr;
}

// A field's value in currency units, rounded to the nearest ten-thousandth;
// 0 when empty or not a number (a footer shows 0 for such a field; reading
// a text as a number would fail every post of the dataset).
Currency ValueOf(TField* field) {
  if (field->IsNull() || !dynamic_cast<TNumericField*>(field))
    return Currency();
  // Currency counts ten-thousandths: 2.5 becomes 25000, and 0.33333 becomes 3333, that is 0.3333.
  // Halves round away from zero.
  return Currency::FromScaled(std::llround(static_cast<long double>(field->AsFloat()) * 10000.0L));
}

// The number 1 in scaled form. Counts are kept as Currency too, so they can use the same SumValue
// and OldValue as sums.
const Currency kOne = Currency::FromScaled(10000);

// What a record adds to a count: one unless the counted field is empty;
// with no field every record counts.
Currency CountOf(TField* field) {
  return !field || !field->IsNull() ? kOne : Currency();
}

// Divides the scaled units directly: 10 over 3 records is 100000 / 3, rounded to 33333, that is
// 3.3333. No filled records give 0 instead of a division by zero.
Currency Average(const Currency& total, Integer count) {
  if (count == 0)
    return Currency();
  return Currency::FromScaled(
      std::llround(static_cast<long double>(total.Val) / static_cast<long double>(count)));
}

}  // namespace

// --- Items --------------------------------------------------------------------------------------

TDBSum::TDBSum(TCollection* collection) : TCollectionItem(collection) {}

void TDBSum::SetFieldName(const AnsiString& value) {
  if (FFieldName == value)
    return;
  FFieldName = value;
  Changed(false);
}

void TDBSum::SetGroupOperation(TGroupOperation value) {
  if (FGroupOperation == value)
    return;
  FGroupOperation = value;
  Changed(false);
}

// Writes the fields directly instead of through the setters, so that the collection is notified
// once and not for each property.
void TDBSum::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TDBSum*>(source);
  if (!other) {
    TCollectionItem::Assign(source);
    return;
  }
  FGroupOperation = other->FGroupOperation;
  FFieldName = other->FFieldName;
  OldValue = other->OldValue;
  SumValue = other->SumValue;
  Changed(false);
}

TDBSumCollection::TDBSumCollection(TDBSumListProducer* engine)
    : TCollection(CollectionItemClass<TDBSum>()), FEngine(engine) {}

TDBSum* TDBSumCollection::FindSum(TGroupOperation operation, const AnsiString& fieldName) const {
  for (Integer i = 0; i < Count(); ++i)
    if (Items(i)->GroupOperation() == operation &&
        AnsiCompareText(Items(i)->FieldName(), fieldName) == 0)
      return Items(i);
  return nullptr;
}

// The changed item is ignored: one walk computes the sums together, so a change to one recomputes
// them all.
void TDBSumCollection::Update(TCollectionItem*) {
  FEngine->CollectionChanged();
}

TPersistent* TDBSumCollection::GetOwner() const {
  return FEngine;
}

// Asks the engine each time, so the list follows when another dataset is bound.
TDataSet* TSLBookmarkListXo::GetDataSet() const {
  return FEngine->DataSet();
}

// --- The engine ---------------------------------------------------------------------------------

TDBSumListProducer::TDBSumListProducer(TComponent* grid)
    : FGrid(grid),
      FSumCollection(std::make_unique<TDBSumCollection>(this)),
      FVirtualList(std::make_unique<TSLBookmarkListXo>(this)) {}

// The chains hold plain pointers to the engine, so it must leave them before it goes. The virtual
// call made here runs this class's version, not an override.
TDBSumListProducer::~TDBSumListProducer() {
  FActive = false;
  UnhookDataSetEvents();
}

// Without a grid no state is ever reported, so an engine on its own is not held back.
bool TDBSumListProducer::GridHas(TComponentStateItem state) const {
  return FGrid && FGrid->ComponentState().Contains(state);
}

bool TDBSumListProducer::MayWork() const {
  return !GridHas(csLoading) && (FDesignTimeWork || !GridHas(csDesigning));
}

// Bookmarks stand in for record numbers only when asked for, while active, and when the dataset
// cannot number its records itself.
bool TDBSumListProducer::VirtualMode() const {
  return FDataSet && !FDataSet->IsSequenced() && FVirtualRecords && FActive;
}

void TDBSumListProducer::DoSumListChanged() {
  if (SumListChanged)
    SumListChanged(this);
}

void TDBSumListProducer::SetActive(bool value) {
  if (value == FActive)
    return;
  if (value)
    SwitchOn(true);
  else
    SwitchOff(true);
}

// If the engine may not work yet, only the flag is set; ActivateIfReady can do the hooking later.
void TDBSumListProducer::SwitchOn(bool recompute) {
  FActive = true;
  if (!MayWork())
    return;
  HookDataSetEvents();
  if (recompute)
    RecomputeAll();
}

void TDBSumListProducer::SwitchOff(bool reset) {
  FActive = false;
  if (!MayWork())
    return;
  UnhookDataSetEvents();
  if (reset)
    ResetValues();
}

// Moves the engine to another dataset and keeps its active state. Binding the same dataset again
// does nothing unless that dataset is being destroyed; then the engine lets go of it while its
// events can still be reached.
void TDBSumListProducer::BindDataSet(TDataSet* dataSet) {
  if (dataSet == FDataSet) {
    if (dataSet && dataSet->ComponentState().Contains(csDestroying)) {
      UnhookDataSetEvents();
      FDataSet = nullptr;
    }
    return;
  }
  if (!MayWork()) {
    FDataSet = dataSet;
    return;
  }
  bool wasActive = FActive;
  // Must come before FDataSet changes, because unhooking uses FDataSet to find the events to
  // restore.
  SwitchOff(true);
  FDataSet = dataSet;
  if (wasActive)
    SwitchOn(true);
}

// Calls SwitchOn and not SetActive: FActive may already be true from a time when no hooking was
// possible, and SetActive would then return at once.
void TDBSumListProducer::ActivateIfReady() {
  if (FDataSet && FActive)
    SwitchOn(true);
}

void TDBSumListProducer::SetExternalRecalc(bool value) {
  if (value == FExternalRecalc)
    return;
  FExternalRecalc = value;
  RecomputeAll();
}

void TDBSumListProducer::SetVirtualRecords(bool value) {
  if (value == FVirtualRecords)
    return;
  FVirtualRecords = value;
  // Switching off needs no walk, since the sums do not depend on the bookmark list.
  if (value)
    RecomputeAll();
}

void TDBSumListProducer::CollectionChanged() {
  if (!GridHas(csLoading) && !GridHas(csDestroying))
    RecomputeAll();
}

void TDBSumListProducer::ResetValues() {
  for (Integer i = 0; i < FSumCollection->Count(); ++i) {
    TDBSum* sum = FSumCollection->Items(i);
    sum->SumValue = Currency();
    sum->OldValue = Currency();
    sum->AvgTotal = Currency();
    sum->AvgCount = 0;
  }
  DoSumListChanged();
}

void TDBSumListProducer::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TDBSumListProducer*>(source);
  if (!other) {
    TPersistent::Assign(source);
    return;
  }
  FExternalRecalc = other->FExternalRecalc;
  FVirtualRecords = other->FVirtualRecords;
  SumListChanged = other->SumListChanged;
  OnAfterRecalcAll = other->OnAfterRecalcAll;
  OnRecalcAll = other->OnRecalcAll;
  // The sums are copied before the dataset is bound, so that a walk started by BindDataSet already
  // covers them.
  FSumCollection->Assign(other->FSumCollection.get());
  BindDataSet(other->FDataSet);
  SetActive(other->FActive);
}

void TDBSumListProducer::HookDataSetEvents() {
  if (!FDataSet || FHooked)
    return;
  // The master is remembered so that unhooking reaches the same dataset even if the link has
  // changed meanwhile. A new master is noticed only at the next hooking.
  FMasterDataSet = MasterOf(FDataSet);
  const THandler handlers[] = {
      &TDBSumListProducer::HandleAfterEdit,   &TDBSumListProducer::HandleAfterInsert,
      &TDBSumListProducer::HandleAfterOpen,   &TDBSumListProducer::HandleAfterPost,
      &TDBSumListProducer::HandleAfterScroll, &TDBSumListProducer::HandleBeforeDelete,
      &TDBSumListProducer::HandleAfterClose,  &TDBSumListProducer::HandleAfterCancel};
  for (std::size_t i = 0; i < std::size(kDataSetSlots); ++i)
    Hook(FDataSet, kDataSetSlots[i], this, handlers[i]);
  if (FMasterDataSet)
    Hook(FMasterDataSet, hsAfterScroll, this, &TDBSumListProducer::HandleMasterAfterScroll);
  FHooked = true;
}

void TDBSumListProducer::UnhookDataSetEvents() {
  if (!FHooked)
    return;
  for (THookSlot slot : kDataSetSlots)
    Unhook(FDataSet, slot, this);
  if (FMasterDataSet)
    Unhook(FMasterDataSet, hsAfterScroll, this);
  FMasterDataSet = nullptr;
  FHooked = false;
  // The bookmarks belong to the dataset just left and mean nothing for another one.
  FVirtualList->Clear();
}

// --- Full computation ---------------------------------------------------------------------------

void TDBSumListProducer::RememberFilter() {
  if (!FDataSet)
    return;
  // The state HandleAfterScroll compares against. It is renewed after each recomputation;
  // otherwise every scroll after a filter change would recompute again.
  FRememberedFiltered = FDataSet->Filtered();
  FRememberedFilter = FDataSet->Filter();
}

TField* TDBSumListProducer::FieldOf(const TDBSum* sum) const {
  return sum->FieldName().empty() ? nullptr : FDataSet->FieldByName(sum->FieldName());
}

// Rebuilds everything from zero. It does nothing unless the engine is active, hooked and on an
// open dataset, so callers may call it freely.
void TDBSumListProducer::RecomputeAll() {
  if (!MayWork() || !FActive || !FHooked || !FDataSet || !FDataSet->Active())
    return;
  ResetValues();
  FLastVirtualPos = -1;
  // Runs after the reset, so values that the handler puts into the sums are kept and, without
  // external recalculation, added to by the walk.
  if (OnRecalcAll)
    OnRecalcAll(this);
  TryFinally(
      [&] {
        // Leaves only this lambda: the closing step below still runs, but neither the walk nor
        // OnAfterRecalcAll does.
        if (FExternalRecalc)
          return;
        // The bookmark list needs a walk even when there is nothing to sum.
        bool walk = VirtualMode();
        std::vector<TField*> fields;
        for (Integer i = 0; i < FSumCollection->Count(); ++i) {
          TDBSum* sum = FSumCollection->Items(i);
          walk = walk || sum->TakesPart();
          // Sums that take no part get a null entry, so that fields and collection items keep the
          // same index.
          fields.push_back(sum->TakesPart() ? FieldOf(sum) : nullptr);
        }
        if (walk)
          WalkDataSet(fields);
        if (OnAfterRecalcAll)
          OnAfterRecalcAll(this);
      },
      [&] {
        RememberFilter();
        FRecomputing = false;
        DoSumListChanged();
      });
}

void TDBSumListProducer::WalkDataSet(const std::vector<TField*>& fields) {
  TBookmarkStr mark = FDataSet->Bookmark();
  bool virtualMode = VirtualMode();
  FDataSet->DisableControls();
  TryFinally(
      [&] {
        FVirtualList->Clear();
        // First, Next and the return to the old record raise scroll events; the flag stops the
        // scroll handlers from starting another computation inside this one. RecomputeAll clears
        // it, also after an exception.
        FRecomputing = true;
        for (FDataSet->First(); !FDataSet->Eof(); FDataSet->Next()) {
          for (std::size_t i = 0; i < fields.size(); ++i) {
            TDBSum* sum = FSumCollection->Items(static_cast<Integer>(i));
            TField* field = fields[i];
            if (!sum->TakesPart())
              continue;
            bool empty = !field || field->IsNull();
            switch (sum->GroupOperation()) {
              case goSum:
                sum->SumValue += ValueOf(field);
                break;
              case goAvg:
                sum->AvgTotal += ValueOf(field);
                // Empty fields stay out of the divisor: 10, empty and 20 give a total of 30 over 2
                // records, an average of 15.
                if (!empty)
                  ++sum->AvgCount;
                break;
              case goCount:
                sum->SumValue += CountOf(field);
                break;
            }
          }
          if (virtualMode)
            FVirtualList->Append(FDataSet->Bookmark());
        }
        if (!mark.empty())
          FDataSet->GotoBookmark(mark);
        else
          FDataSet->First();
        for (Integer i = 0; i < FSumCollection->Count(); ++i) {
          TDBSum* sum = FSumCollection->Items(i);
          // SumValue of an average is derived once at the end; until then only the total and the
          // count are gathered.
          if (sum->GroupOperation() == goAvg)
            sum->SumValue = Average(sum->AvgTotal, sum->AvgCount);
        }
      },
      [&] { FDataSet->EnableControls(); });
}

// --- Row by row ---------------------------------------------------------------------------------

void TDBSumListProducer::ForEachTakingPart(const std::function<void(TDBSum*)>& visit) {
  for (Integer i = 0; i < FSumCollection->Count(); ++i) {
    TDBSum* sum = FSumCollection->Items(i);
    if (sum->TakesPart())
      visit(sum);
  }
}

// Notes what the record contributes now, so that a post can apply the difference and a delete
// during the edit can take off the right amount.
void TDBSumListProducer::HandleAfterEdit() {
  if (!FActive)
    return;
  ForEachTakingPart([&](TDBSum* sum) {
    TField* field = FieldOf(sum);
    if (sum->GroupOperation() == goCount) {
      sum->OldValue = CountOf(field);
    } else {
      sum->OldValue = ValueOf(field);
      // OldValue is 0 both for an empty field and for a real zero; the variant tells them apart
      // for the divisor of an average.
      sum->OldVariant = field->Value();
    }
  });
}

void TDBSumListProducer::HandleAfterInsert() {
  if (!FActive)
    return;
  // The new record was in no sum yet, whatever values it starts with.
  ForEachTakingPart([&](TDBSum* sum) {
    sum->OldValue = Currency();
    sum->OldVariant = Null();
  });
  if (VirtualMode()) {
    TBookmarkStr mark = FDataSet->Bookmark();
    // A record without a bookmark yet is only marked as pending; HandleAfterPost enters it once it
    // has one.
    if (!mark.empty())
      FVirtualList->Append(mark);
    else
      FPendingInsert = true;
  }
}

void TDBSumListProducer::HandleAfterPost() {
  if (!FActive)
    return;
  ForEachTakingPart([&](TDBSum* sum) {
    TField* field = FieldOf(sum);
    switch (sum->GroupOperation()) {
      case goSum:
        // Applies the difference only: with a sum of 100, changing 30 to 45 gives 100 + 45 - 30 =
        // 115. For an inserted record the old value is 0, so its whole value is added.
        sum->SumValue += ValueOf(field) - sum->OldValue;
        break;
      case goAvg: {
        bool wasEmpty = VarIsNull(sum->OldVariant) || VarIsEmpty(sum->OldVariant);
        // The divisor moves only when the field changes between empty and filled. With a total of
        // 30 over 2 records, filling an empty field with 6 gives 36 over 3, an average of 12.
        if (wasEmpty && !field->IsNull())
          ++sum->AvgCount;
        else if (!wasEmpty && field->IsNull())
          --sum->AvgCount;
        sum->AvgTotal += ValueOf(field) - sum->OldValue;
        sum->SumValue = Average(sum->AvgTotal, sum->AvgCount);
        break;
      }
      case goCount:
        sum->SumValue += CountOf(field) - sum->OldValue;
        break;
    }
  });
  if (VirtualMode() && FPendingInsert) {
    InsertVirtualBookmark(FDataSet->Bookmark());
    FPendingInsert = false;
  }
  DoSumListChanged();
}

// Puts bookmark directly after the last entry that compares lower,
// searching from the last position used.
void TDBSumListProducer::InsertVirtualBookmark(const TBookmarkStr& bookmark) {
  // The list must be in bookmark order. For entries 10, 20, 30 and a new 25, a search from 0 goes
  // forward to index 2, and one from 2 stays there; both insert before 30. The backward loop
  // serves a start that lies too far on.
  Integer count = FVirtualList->Count();
  Integer i = FLastVirtualPos >= 0 && FLastVirtualPos < count ? FLastVirtualPos : 0;
  auto compare = [&](Integer index) {
    return DataSetCompareBookmarks(FDataSet, FVirtualList->Items(index), bookmark);
  };
  while (i < count && compare(i) < 0)
    ++i;
  while (i > 0 && compare(i - 1) > 0)
    --i;
  FVirtualList->Insert(i, bookmark);
  FLastVirtualPos = i;
}

// Works before the deletion because the field values and the bookmark are still at hand then.
void TDBSumListProducer::HandleBeforeDelete() {
  if (!FActive)
    return;
  // A row deleted in the middle of its edit holds unposted values: the
  // sums hold what it had when the edit began.
  const bool editing = FDataSet->State() == dsEdit;
  ForEachTakingPart([&](TDBSum* sum) {
    TField* field = FieldOf(sum);
    switch (sum->GroupOperation()) {
      case goSum:
        sum->SumValue -= editing ? sum->OldValue : ValueOf(field);
        break;
      case goAvg: {
        sum->AvgTotal -= editing ? sum->OldValue : ValueOf(field);
        const bool filled = editing ? !VarIsNull(sum->OldVariant) && !VarIsEmpty(sum->OldVariant)
                                    : !field->IsNull();
        if (filled)
          --sum->AvgCount;
        sum->SumValue = Average(sum->AvgTotal, sum->AvgCount);
        break;
      }
      case goCount:
        sum->SumValue -= editing ? sum->OldValue : CountOf(field);
        break;
    }
  });
  if (VirtualMode()) {
    Integer index = FindVirtualRecord(FDataSet->Bookmark());
    if (index >= 0)
      FVirtualList->Remove(index);
  }
  DoSumListChanged();
}

// A new filter text counts only while filtering is on, but switching filtering on or off always
// counts. Ordinary scrolling therefore costs two comparisons and no walk.
void TDBSumListProducer::HandleAfterScroll() {
  if (!FActive || FRecomputing)
    return;
  bool filterChanged = FDataSet->Filtered() && FDataSet->Filter() != FRememberedFilter;
  if (filterChanged || FDataSet->Filtered() != FRememberedFiltered)
    RecomputeAll();
}

// Another master record can mean a different set of detail records, so no row-by-row adjustment
// would do.
void TDBSumListProducer::HandleMasterAfterScroll() {
  if (FActive && !FRecomputing)
    RecomputeAll();
}

void TDBSumListProducer::HandleAfterOpen() {
  if (FActive)
    RecomputeAll();
}

void TDBSumListProducer::HandleAfterClose() {
  if (FActive) {
    ResetValues();
    DoSumListChanged();
    FRecomputing = false;
  }
  // Done for an inactive engine too, since the bookmarks should not outlast the open dataset.
  FVirtualList->Clear();
}

void TDBSumListProducer::HandleAfterCancel() {
  // Otherwise the next post, perhaps of a plain edit, would enter its bookmark as if the record
  // were new.
  FPendingInsert = false;
}

// --- Virtual record numbers ---------------------------------------------------------------------

Integer TDBSumListProducer::FindVirtualRecord(const TBookmarkStr& bookmark) {
  Integer count = FVirtualList->Count();
  if (count == 0)
    return -1;
  // Starts at the last hit, as successive lookups are often close together. One comparison sets
  // the direction: from index 5 to a record at index 3, the relation is positive and the scan
  // visits 5, 4, 3. A bookmark not in the list runs to the end and gives -1.
  Integer i = FLastVirtualPos >= 0 && FLastVirtualPos < count ? FLastVirtualPos : 0;
  Integer relation = DataSetCompareBookmarks(FDataSet, FVirtualList->Items(i), bookmark);
  Integer step = relation > 0 ? -1 : 1;
  for (; i >= 0 && i < count; i += step) {
    if (DataSetCompareBookmarks(FDataSet, FVirtualList->Items(i), bookmark) == 0) {
      FLastVirtualPos = i;
      return i;
    }
  }
  return -1;
}

Integer TDBSumListProducer::GetVirtualRecNo() {
  // Turns the list index into a record number from 1; a record not found gives -1 + 1 = 0.
  if (VirtualMode())
    return FindVirtualRecord(FDataSet->Bookmark()) + 1;
  return FDataSet ? FDataSet->RecNo() : 0;
}

void TDBSumListProducer::SetVirtualRecNo(Integer value) {
  if (VirtualMode()) {
    // Record 1 is list index 0. Numbers outside the list are ignored and leave the dataset where
    // it is.
    if (value >= 1 && value <= FVirtualList->Count())
      FDataSet->GotoBookmark(FVirtualList->Items(value - 1));
  } else if (FDataSet) {
    FDataSet->SetRecNo(value);
  }
}

Integer TDBSumListProducer::GetVirtualRecordCount() {
  if (VirtualMode())
    return FVirtualList->Count();
  return FDataSet ? FDataSet->RecordCount() : 0;
}

// Tells whether record numbers can be relied on, from the dataset itself or from the list. An
// empty list counts only if the dataset is empty, with Bof and Eof both true; otherwise it has
// simply not been filled.
bool TDBSumListProducer::IsVirtualSequenced() {
  if (!FDataSet || !FVirtualRecords || !FActive)
    return FDataSet && FDataSet->IsSequenced();
  if (FDataSet->IsSequenced())
    return true;
  return FVirtualList->Count() > 0 || (FDataSet->Bof() && FDataSet->Eof());
}
