/*
 * Passes dataset events, errors, default values and field information to user handlers, going up
 * the master chain by recursion before the own handler runs. A container lists its own datasets
 * and those of the containers below it, because adding and removing are repeated in the master.
 * Free notifications keep the dataset list and the master pointer free of destroyed objects. The
 * global container is held in a variable of each thread, which SetIsGlobalContainer and the
 * destructor maintain.
 */
#include "db/dataset/DataSetsContainer.h"

#include <algorithm>

#include "db/dataset/TRMDataSet.h"  // the type information of TOnBlobFieldProcessing
#include "platform/data/DataSet.h"

namespace {

thread_local TDataSetsContainer* ThreadGlobalContainer = nullptr;

}  // namespace

TDataSetsContainer* GlobalContainer() {
  return ThreadGlobalContainer;
}

TDataSetsContainer::TDataSetsContainer(TComponent* owner) : TComponent(owner) {}

TDataSetsContainer::~TDataSetsContainer() {
  // Another container may have taken over the slot meanwhile, and its entry has to stay.
  if (ThreadGlobalContainer == this)
    ThreadGlobalContainer = nullptr;
}

void TDataSetsContainer::SetMasterContainer(TDataSetsContainer* value) {
  // The walk starts at value itself, so a container cannot become its own master either. It runs
  // before anything changes, so the exception leaves the old link intact.
  for (TDataSetsContainer* c = value; c; c = c->FMasterContainer)
    if (c == this)
      throw Exception("Circular link is not allowed.");
  if (value == FMasterContainer)
    return;
  // The old master has to lose these datasets while FMasterContainer still points to it; each
  // RemoveDataSet call also carries on up the old chain.
  if (FMasterContainer) {
    for (TDataSet* dataSet : FDataSets)
      FMasterContainer->RemoveDataSet(dataSet);
    FMasterContainer->RemoveFreeNotification(this);
  }
  FMasterContainer = value;
  if (value) {
    value->FreeNotification(this);
    // Datasets registered before the link was made become known to the new master and, through it,
    // to the masters above.
    for (TDataSet* dataSet : FDataSets)
      value->AddDataSet(dataSet);
  }
}

void TDataSetsContainer::SetIsGlobalContainer(bool value) {
  FIsGlobalContainer = value;
  // At design time the flag is kept as a property value only, and the thread's slot is left alone.
  if (ComponentState().Contains(csDesigning))
    return;
  if (value) {
    // The former holder loses its flag too, so that one container at most claims to be global on
    // this thread.
    if (ThreadGlobalContainer && ThreadGlobalContainer != this)
      ThreadGlobalContainer->FIsGlobalContainer = false;
    ThreadGlobalContainer = this;
  } else if (ThreadGlobalContainer == this) {
    ThreadGlobalContainer = nullptr;
  }
}

void TDataSetsContainer::DataSetEvent(TDataSet* dataSet, TKindDataSetEvent event) {
  if (FMasterContainer)
    FMasterContainer->DataSetEvent(dataSet, event);
  if (Active && OnDataSetEvent)
    OnDataSetEvent(dataSet, event);
}

void TDataSetsContainer::ApplyDefaultValue(TDataSet* dataSet, TField* field, bool& applied) {
  // The same applied variable travels down the chain: a handler sees what its masters set and runs
  // even when applied is already true.
  if (FMasterContainer)
    FMasterContainer->ApplyDefaultValue(dataSet, field, applied);
  if (Active && OnApplyDefaultValue)
    OnApplyDefaultValue(dataSet, field, applied);
}

void TDataSetsContainer::DataSetError(TDataSet* dataSet, TKindDataSetError event, EDatabaseError* e,
                                      TDataAction& action) {
  // Since action is shared and the masters go first, the handler nearest to the dataset has the
  // last word on it.
  if (FMasterContainer)
    FMasterContainer->DataSetError(dataSet, event, e, action);
  if (Active && OnDataSetError)
    OnDataSetError(dataSet, event, e, action);
}

void TDataSetsContainer::ApplyFieldRepository(TDataSet* dataSet, TField* field,
                                              TpTRMFieldInfo* fieldInfo) {
  if (FMasterContainer)
    FMasterContainer->ApplyFieldRepository(dataSet, field, fieldInfo);
  if (Active && OnApplyFieldRepository)
    OnApplyFieldRepository(dataSet, field, fieldInfo);
}

bool TDataSetsContainer::CompareValues(TDataSet*, TField* field, const Variant& s1,
                                       const Variant& s2, Integer& result) {
  if (!OnCompareFieldValues)
    return false;
  bool compared = false;
  // The handler must set compared itself. Without that the method returns false, and the value
  // already written to result means nothing.
  result = OnCompareFieldValues(field, s1, s2, compared);
  return compared;
}

void TDataSetsContainer::ReadBlobProgress(TBlobField* field, Integer blobSize, Integer progress,
                                          bool& stop) {
  if (OnReadBlobField)
    OnReadBlobField(field, blobSize, progress, stop);
}

void TDataSetsContainer::WriteBlobProgress(TBlobField* field, Integer blobSize, Integer progress,
                                           bool& stop) {
  if (OnWriteBlobField)
    OnWriteBlobField(field, blobSize, progress, stop);
}

void TDataSetsContainer::AddDataSet(TDataSet* dataSet) {
  if (!dataSet)
    return;
  // A dataset is listed once however often it is added. The master is still called for a known
  // one, and its own search prevents a duplicate there.
  if (std::find(FDataSets.begin(), FDataSets.end(), dataSet) == FDataSets.end()) {
    FDataSets.push_back(dataSet);
    dataSet->FreeNotification(this);
  }
  if (FMasterContainer)
    FMasterContainer->AddDataSet(dataSet);
}

void TDataSetsContainer::RemoveDataSet(TDataSet* dataSet) {
  const auto it = std::find(FDataSets.begin(), FDataSets.end(), dataSet);
  // A dataset that is not listed is no error, and the request still goes up to the master.
  if (it != FDataSets.end())
    FDataSets.erase(it);
  if (FMasterContainer)
    FMasterContainer->RemoveDataSet(dataSet);
}

void TDataSetsContainer::Notification(TComponent* component, TOperation operation) {
  if (operation == TOperation::opRemove) {
    if (component == FMasterContainer) {
      FMasterContainer = nullptr;
    } else {
      // Nothing is passed to the master here: each container asked for its own notification in
      // AddDataSet and clears its own list.
      const auto it = std::find(FDataSets.begin(), FDataSets.end(), component);
      if (it != FDataSets.end())
        FDataSets.erase(it);
    }
  }
  inherited::Notification(component, operation);
}

// --- Published properties --------------------------------------------------------------------

[[maybe_unused]] const bool kTDataSetsContainerProperties = RegisterProperties<TDataSetsContainer>(
    Property("Active", &TDataSetsContainer::Active, &TDataSetsContainer::Active).Default(true),
    Property("OnDataSetEvent", &TDataSetsContainer::OnDataSetEvent,
             &TDataSetsContainer::OnDataSetEvent),
    Property("OnDataSetError", &TDataSetsContainer::OnDataSetError,
             &TDataSetsContainer::OnDataSetError),
    Property("OnApplyDefaultValue", &TDataSetsContainer::OnApplyDefaultValue,
             &TDataSetsContainer::OnApplyDefaultValue),
    Property("OnApplyFieldRepository", &TDataSetsContainer::OnApplyFieldRepository,
             &TDataSetsContainer::OnApplyFieldRepository),
    Property("MasterContainer", &TDataSetsContainer::MasterContainer,
             &TDataSetsContainer::SetMasterContainer),
    Property("OnCompareFieldValues", &TDataSetsContainer::OnCompareFieldValues,
             &TDataSetsContainer::OnCompareFieldValues),
    Property("IsGlobalContainer", &TDataSetsContainer::IsGlobalContainer,
             &TDataSetsContainer::SetIsGlobalContainer)
        .Default(false),
    Property("OnReadBlobField", &TDataSetsContainer::OnReadBlobField,
             &TDataSetsContainer::OnReadBlobField),
    Property("OnWriteBlobField", &TDataSetsContainer::OnWriteBlobField,
             &TDataSetsContainer::OnWriteBlobField));
