// One component that handles the events of many extended datasets: state
// events, edit errors, default values, repository field information, value
// comparison and blob transfer progress. Containers chain through
// MasterContainer, the outermost master handling first. One container per
// thread may be the global container, which also hears every extended
// dataset of that thread.
#pragma once

#include <functional>
#include <vector>

#include "platform/data/DB.h"
#include "platform/runtime/Classes.h"
#include "platform/runtime/TypInfo.h"
#include "platform/runtime/Variants.h"

class TBlobField;
class TpTRMFieldInfo;

enum class TKindDataSetEvent {
  deBeforeOpen,
  deAfterOpen,
  deBeforeClose,
  deAfterClose,
  deBeforeInsert,
  deAfterInsert,
  deBeforeEdit,
  deAfterEdit,
  deBeforePost,
  deAfterPost,
  deBeforeCancel,
  deAfterCancel,
  deBeforeDelete,
  deAfterDelete,
  deBeforeScroll,
  deAfterScroll,
  deOnNewRecord,
  deOnCalcFields,
  deBeforeRefresh,
  deAfterRefresh
};
using enum TKindDataSetEvent;

enum class TKindDataSetError { deOnEditError, deOnPostError, deOnDeleteError };
using enum TKindDataSetError;

using TOnDataSetEvent = std::function<void(TDataSet* dataSet, TKindDataSetEvent event)>;
using TOnDataSetError = std::function<void(TDataSet* dataSet, TKindDataSetError event,
                                           EDatabaseError* e, TDataAction& action)>;
using TOnApplyDefaultValue = std::function<void(TDataSet* dataSet, TField* field, bool& applied)>;
using TOnApplyFieldRepository =
    std::function<void(TDataSet* dataSet, TField* field, TpTRMFieldInfo* fieldInfo)>;
using TOnCompareFieldValues =
    std::function<Integer(TField* field, const Variant& s1, const Variant& s2, bool& compared)>;
// The same type as the dataset's (declared there with its type information).
using TOnBlobFieldProcessing =
    std::function<void(TBlobField* field, Integer blobSize, Integer progress, bool& stop)>;
RUNTIME_METHOD_TYPE(TOnDataSetEvent)
RUNTIME_METHOD_TYPE(TOnDataSetError)
RUNTIME_METHOD_TYPE(TOnApplyDefaultValue)
RUNTIME_METHOD_TYPE(TOnApplyFieldRepository)
RUNTIME_METHOD_TYPE(TOnCompareFieldValues)

class TDataSetsContainer : public TComponent {
  RUNTIME_CLASS(TDataSetsContainer, TComponent)
 public:
  explicit TDataSetsContainer(TComponent* owner = nullptr);
  ~TDataSetsContainer() override;

  // While False, the state, error, default and repository handlers of this
  // container are not called (those of its masters still are).
  bool Active = true;
  TOnDataSetEvent OnDataSetEvent;
  TOnDataSetError OnDataSetError;
  TOnApplyDefaultValue OnApplyDefaultValue;
  TOnApplyFieldRepository OnApplyFieldRepository;
  TDataSetsContainer* MasterContainer() const { return FMasterContainer; }
  // Raises "Circular link is not allowed." when this container would stand
  // in the new master's chain.
  void SetMasterContainer(TDataSetsContainer* value);
  TOnCompareFieldValues OnCompareFieldValues;
  bool IsGlobalContainer() const { return FIsGlobalContainer; }
  void SetIsGlobalContainer(bool value);
  TOnBlobFieldProcessing OnReadBlobField;
  TOnBlobFieldProcessing OnWriteBlobField;

  // Each calls the master chain first, then the own handler.
  void DataSetEvent(TDataSet* dataSet, TKindDataSetEvent event);
  void ApplyDefaultValue(TDataSet* dataSet, TField* field, bool& applied);
  void DataSetError(TDataSet* dataSet, TKindDataSetError event, EDatabaseError* e,
                    TDataAction& action);
  void ApplyFieldRepository(TDataSet* dataSet, TField* field, TpTRMFieldInfo* fieldInfo);
  // Only the own handler, whether Active or not. True when it compared.
  bool CompareValues(TDataSet* dataSet, TField* field, const Variant& s1, const Variant& s2,
                     Integer& result);
  void ReadBlobProgress(TBlobField* field, Integer blobSize, Integer progress, bool& stop);
  void WriteBlobProgress(TBlobField* field, Integer blobSize, Integer progress, bool& stop);

  void AddDataSet(TDataSet* dataSet);
  void RemoveDataSet(TDataSet* dataSet);
  const std::vector<TDataSet*>& DataSets() const { return FDataSets; }

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  TDataSetsContainer* FMasterContainer = nullptr;
  bool FIsGlobalContainer = false;
  std::vector<TDataSet*> FDataSets;
};

// The calling thread's global container, or nullptr.
TDataSetsContainer* GlobalContainer();
