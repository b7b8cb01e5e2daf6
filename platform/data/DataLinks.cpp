/*
 * Carries a dataset's state and data events to the controls and detail datasets that follow it.
 * The dataset calls TDataSource::DataEvent, the source works out its own FState and passes the
 * event on to its links, and a link turns it into virtual calls that field and master links
 * answer. State matters first on this path: a link becomes active or editing through its source's
 * state and drops data events while inactive. Links share the dataset's record buffers,
 * FFirstRecord marking where a link's window begins, so buffers are resized before a window is
 * placed.
 */
#include "platform/data/DataLinks.h"

#include <algorithm>

// --- TDataSource ----------------------------------------------------------------------------

TDataSource::TDataSource(TComponent* owner) : TComponent(owner) {}

// Destroying() comes first so that SetState raises no OnStateChange on the way down.
// SetDataSource(nullptr) takes the last link off FDataLinks, which is what ends the loop.
TDataSource::~TDataSource() {
  Destroying();
  while (!FDataLinks.empty())
    FDataLinks.back()->SetDataSource(nullptr);
  SetDataSet(nullptr);
}

void TDataSource::SetDataSet(TDataSet* value) {
  if (value == FDataSet)
    return;
  // Tested before anything changes, so a refused dataset leaves the present connection intact.
  if (IsLinkedTo(value))
    DatabaseError(DBConsts::SCircularDataLink, this);
  if (FDataSet) {
    FDataSet->RemoveFreeNotification(this);
    FDataSet->RemoveDataSource(this);
    // The links let go of the old dataset and its fields before they meet
    // the new one, also when both are open.
    FDataSet = nullptr;
    UpdateState();
  }
  FDataSet = value;
  if (FDataSet) {
    FDataSet->FreeNotification(this);
    // Adding the source lets the dataset grow its buffers for the links before UpdateState
    // activates them.
    FDataSet->AddDataSource(this);
  }
  UpdateState();
}

void TDataSource::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == TOperation::opRemove && component == FDataSet) {
    FDataSet->RemoveDataSource(this);
    FDataSet = nullptr;
    UpdateState();
  }
}

void TDataSource::SetEnabled(bool value) {
  FEnabled = value;
  UpdateState();
}

void TDataSource::Edit() {
  // dsBrowse implies a dataset, because UpdateState yields dsInactive without one.
  if (FAutoEdit && FState == dsBrowse)
    FDataSet->Edit();
}

// Climbs from the dataset to its master source, then to that source's dataset, and so on. If a
// detail already has this source as its master, the first step finds the loop. Null gives false.
bool TDataSource::IsLinkedTo(TDataSet* dataSet) const {
  for (TDataSet* current = dataSet; current;) {
    TDataSource* master = current->GetDataSource();
    if (!master)
      return false;
    if (master == this)
      return true;
    current = master->DataSet();
  }
  return false;
}

void TDataSource::UpdateState() {
  // A disabled source looks closed to its links although the dataset itself stays open.
  SetState(FEnabled && FDataSet ? FDataSet->State() : dsInactive);
}

void TDataSource::SetState(TDataSetState value) {
  if (value == FState)
    return;
  TDataSetState prior = FState;
  // Stored before the links are told, since they read State() back.
  FState = value;
  NotifyDataLinks(deUpdateState, 0);
  if (ComponentState().Contains(csDestroying))
    return;
  if (OnStateChange)
    OnStateChange(this);
  // Leaving dsInactive makes a whole record appear, hence a data change that names no field.
  if (prior == dsInactive && OnDataChange)
    OnDataChange(this, nullptr);
}

void TDataSource::NotifyDataLinks(TDataEvent event, TEventInfo info) {
  // A link may leave the list while it is told.
  std::vector<TDataLink*> links = FDataLinks;
  // The last link is told first. The search in the live list skips links that left after the copy
  // was taken and may already be destroyed.
  for (auto it = links.rbegin(); it != links.rend(); ++it)
    if (std::find(FDataLinks.begin(), FDataLinks.end(), *it) != FDataLinks.end())
      (*it)->DataEvent(event, info);
}

void TDataSource::DataEvent(TDataEvent event, TEventInfo info) {
  // Handled ahead of the inactive test below, because this event is what brings the source out of
  // dsInactive.
  if (event == deUpdateState) {
    UpdateState();
    return;
  }
  if (FState == dsInactive)
    return;
  NotifyDataLinks(event, info);
  switch (event) {
    case deFieldChange:
    case deRecordChange:
      if (OnDataChange)
        OnDataChange(this, reinterpret_cast<TField*>(info));
      break;
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
      if (OnDataChange)
        OnDataChange(this, nullptr);
      break;
    case deUpdateRecord:
      if (OnUpdateData)
        OnUpdateData(this);
      break;
    default:
      break;
  }
}

void TDataSource::AddDataLink(TDataLink* link) {
  FDataLinks.push_back(link);
  link->FDataSource = this;
  // The buffers grow while the link is still inactive; UpdateState then fits its window to the
  // final buffer count.
  if (FDataSet)
    FDataSet->UpdateBufferCount();
  link->UpdateState();
}

void TDataSource::RemoveDataLink(TDataLink* link) {
  link->FDataSource = nullptr;
  std::erase(FDataLinks, link);
  link->UpdateState();
  if (FDataSet)
    FDataSet->UpdateBufferCount();
}

// --- TDataLink ------------------------------------------------------------------------------

TDataLink::~TDataLink() {
  // Unlinks by hand instead of calling RemoveDataLink: from a base destructor the virtual
  // notifications would no longer reach the derived class.
  if (FDataSource) {
    TDataSource* source = FDataSource;
    FDataSource = nullptr;
    std::erase(source->FDataLinks, this);
    if (source->FDataSet)
      source->FDataSet->UpdateBufferCount();
  }
}

void TDataLink::SetDataSource(TDataSource* value) {
  if (value == FDataSource)
    return;
  // A move between sources passes through having none, so the link goes inactive before it meets
  // the new one.
  if (FDataSource)
    FDataSource->RemoveDataLink(this);
  if (value)
    value->AddDataLink(this);
}

void TDataLink::SetReadOnly(bool value) {
  if (value == FReadOnly)
    return;
  FReadOnly = value;
  UpdateState();
}

void TDataLink::UpdateState() {
  // Activity goes first so that a field link has its field when EditingChanged asks whether it can
  // be modified.
  SetActive(FDataSource && FDataSource->State() != dsInactive);
  SetEditing(FDataSource && IsEditMode(FDataSource->State()) && !FReadOnly);
}

void TDataLink::SetActive(bool value) {
  if (value == FActive)
    return;
  FActive = value;
  if (value)
    UpdateRange();
  else
    FFirstRecord = 0;
  ActiveChanged();
}

void TDataLink::SetEditing(bool value) {
  if (value == FEditing)
    return;
  FEditing = value;
  EditingChanged();
}

// Keeps the link's window inside the dataset's buffers and around the
// active record.
void TDataLink::UpdateRange() {
  TDataSet* dataSet = DataSet();
  // min puts the active record on the window's last row; max stops the window from running past
  // the buffers or starting behind the active record. With 10 buffers, a window of 5 and active
  // record 7, min is 3 and max is 5, so a window at 0 moves to 3.
  Integer min = std::max(dataSet->FActiveRecord - FBufferCount + 1, 0);
  Integer max = std::min(std::max(dataSet->FBufferCount - FBufferCount, 0), dataSet->FActiveRecord);
  FFirstRecord = std::clamp(FFirstRecord, min, std::max(min, max));
}

Integer TDataLink::ActiveRecord() const {
  if (!DataSet() || FDataSource->State() == dsSetKey)
    return 0;
  return FDataSource->DataSet()->FActiveRecord - FFirstRecord;
}

void TDataLink::SetActiveRecord(Integer value) {
  if (DataSet() && FDataSource->State() != dsSetKey)
    FDataSource->DataSet()->FActiveRecord = value + FFirstRecord;
}

void TDataLink::SetBufferCount(Integer value) {
  if (value == FBufferCount)
    return;
  FBufferCount = value;
  if (FActive) {
    // The dataset resizes first, since UpdateRange measures against its buffer count.
    DataSet()->UpdateBufferCount();
    UpdateRange();
  }
}

Integer TDataLink::RecordCount() const {
  if (!DataSet())
    return 0;
  if (FDataSource->State() == dsSetKey)
    return 1;
  return std::min(FDataSource->DataSet()->FRecordCount, FBufferCount);
}

bool TDataLink::Edit() {
  if (!FReadOnly && FDataSource)
    FDataSource->Edit();
  return FEditing;
}

void TDataLink::UpdateRecord() {
  // While set, DataEvent holds back RecordChanged, so the field change caused by a control's own
  // write does not make it reload halfway.
  FUpdating = true;
  TryFinally([&] { UpdateData(); }, [&] { FUpdating = false; });
}

Integer TDataLink::MoveBy(Integer distance) {
  return DataSet() ? DataSet()->MoveBy(distance) : 0;
}

void TDataLink::DataEvent(TDataEvent event, TEventInfo info) {
  if (event == deUpdateState) {
    UpdateState();
    return;
  }
  if (!FActive)
    return;
  switch (event) {
    case deFieldChange:
    case deRecordChange:
      if (!FUpdating)
        RecordChanged(reinterpret_cast<TField*>(info));
      break;
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange: {
      Integer count = 0;
      // info tells how far the records moved within the buffers; count is what the window must
      // then move to show the active record. With 5 buffers, 5 rows and active record 4, one
      // fetched record gives info -1: first becomes -1, last 3, count 1, and FFirstRecord ends at
      // 0 again.
      if (FDataSource->State() != dsSetKey) {
        Integer active = DataSet()->FActiveRecord;
        Integer first = FFirstRecord + static_cast<Integer>(info);
        Integer last = first + FBufferCount - 1;
        if (active > last)
          count = active - last;
        else if (active < first)
          count = active - first;
        FFirstRecord = first + count;
      }
      if (event == deDataSetChange)
        DataSetChanged();
      else if (event == deDataSetScroll)
        DataSetScrolled(count);
      else
        LayoutChanged();
      break;
    }
    case deUpdateRecord:
      UpdateRecord();
      break;
    case deCheckBrowseMode:
      CheckBrowseMode();
      break;
    case deFocusControl:
      // info is the address of the caller's field pointer, which lets a link clear it.
      FocusControl(*reinterpret_cast<TField**>(info));
      break;
    default:
      break;
  }
}

// --- TFieldDataLink ---------------------------------------------------------------------------

void TFieldDataLink::SetFieldName(const AnsiString& value) {
  if (value == FFieldName)
    return;
  FFieldName = value;
  UpdateField();
}

void TFieldDataLink::UpdateField() {
  if (Active() && !FFieldName.empty()) {
    // Cleared first so that a failing lookup leaves no stale field, and so that finding the same
    // field again still notifies the control.
    FField = nullptr;
    SetField(DataSet()->FieldByName(FFieldName));
  } else {
    SetField(nullptr);
  }
}

void TFieldDataLink::SetField(TField* value) {
  if (value == FField)
    return;
  FField = value;
  EditingChanged();
  RecordChanged(nullptr);
}

bool TFieldDataLink::CanModify() const {
  return !ReadOnly() && FField && FField->CanModify();
}

bool TFieldDataLink::Edit() {
  if (CanModify())
    TDataLink::Edit();
  return FEditing;
}

void TFieldDataLink::SetEditing(bool value) {
  if (value == FEditing)
    return;
  // This FEditing is separate from the base link's: it also requires a field that can be modified.
  // Entering or leaving editing drops the modified mark.
  FEditing = value;
  FModified = false;
  if (OnEditingChange)
    OnEditingChange(this);
}

void TFieldDataLink::ActiveChanged() {
  UpdateField();
  if (OnActiveChange)
    OnActiveChange(this);
}

void TFieldDataLink::EditingChanged() {
  SetEditing(TDataLink::Editing() && CanModify());
}

void TFieldDataLink::FocusControl(TField*& field) {
  if (field && field == FField && OnFocusControl && OnFocusControl(FControl))
    field = nullptr;
}

void TFieldDataLink::RecordChanged(TField* field) {
  if (field && field != FField)
    return;
  if (OnDataChange)
    OnDataChange(this);
  // Cleared after the handler, once the control has had its chance to reload.
  FModified = false;
}

void TFieldDataLink::UpdateData() {
  if (!FModified)
    return;
  if (FField && OnUpdateData)
    OnUpdateData(this);
  // Not reached when the handler throws, so the value stays pending.
  FModified = false;
}

// --- TMasterDataLink --------------------------------------------------------------------------

void TMasterDataLink::SetFieldNames(const AnsiString& value) {
  if (value == FFieldNames)
    return;
  FFieldNames = value;
  ActiveChanged();
}

void TMasterDataLink::ActiveChanged() {
  // DataSet() is the master here and FDataSet the detail. The old field pointers go first, as they
  // may belong to a dataset that is closing.
  FFields.clear();
  if (Active()) {
    try {
      FFields = DataSet()->GetFieldList(FFieldNames);
    } catch (...) {
      FFields.clear();
      throw;
    }
  }
  if (FDataSet->Active() && !FDataSet->ComponentState().Contains(csDestroying)) {
    if (Active() && !FFields.empty()) {
      if (OnMasterChange)
        OnMasterChange(this);
    } else if (OnMasterDisable) {
      OnMasterDisable(this);
    }
  }
}

void TMasterDataLink::CheckBrowseMode() {
  // Called before the master leaves or saves its record, so the detail settles its own pending
  // edit first.
  if (FDataSet->Active())
    FDataSet->CheckBrowseMode();
}

void TMasterDataLink::RecordChanged(TField* field) {
  if (DataSource()->State() == dsSetKey || !FDataSet->Active() || FFields.empty())
    return;
  // A null field means the whole record changed; otherwise the detail follows only changes to the
  // linking fields.
  if (!field || std::find(FFields.begin(), FFields.end(), field) != FFields.end())
    if (OnMasterChange)
      OnMasterChange(this);
}

// --- Published properties ------------------------------------------------------------------------

[[maybe_unused]] const bool kTDataSourceProperties = RegisterProperties<TDataSource>(
    Property("AutoEdit", &TDataSource::AutoEdit, &TDataSource::SetAutoEdit).Default(true),
    Property("DataSet", &TDataSource::DataSet, &TDataSource::SetDataSet),
    Property("Enabled", &TDataSource::Enabled, &TDataSource::SetEnabled).Default(true),
    Property("OnStateChange", &TDataSource::OnStateChange, &TDataSource::OnStateChange),
    Property("OnDataChange", &TDataSource::OnDataChange, &TDataSource::OnDataChange),
    Property("OnUpdateData", &TDataSource::OnUpdateData, &TDataSource::OnUpdateData));
