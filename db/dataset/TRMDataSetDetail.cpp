// Master-detail linking: the detail's select parameters take their values
// from the master's current record, and the detail is reopened when the
// master moves to other values, optionally only once the master has stopped
// scrolling for the timer's interval.
#include <memory>

#include "db/client/StrUtil.h"
#include "db/client/TRMErrors.h"
#include "db/client/TRMXSQLDA.h"
#include "db/dataset/TRMDataSet.h"
#include "db/dataset/TRMFields.h"
#include "platform/data/FieldTypes.h"
#include "platform/runtime/FmtBcd.h"

namespace {

// The master field that a detail parameter names: "MAS_" + F or F.
TField* MasterFieldOf(TDataSet* master, const AnsiString& paramName) {
  // A parameter named "MAS_ID" looks for the master field "ID", whatever the case of the prefix. A
  // name of exactly "MAS_" is left whole, as cutting it would leave an empty field name.
  AnsiString name = paramName;
  if (name.size() > 4 && AsciiUpperCase(name.substr(0, 4)) == "MAS_")
    name = name.substr(4);
  return master->FindField(name);
}

// A BCD field of Size 0 holds no decimals, so its value passes as a 64-bit integer. Assigning and
// comparing both ask here, so that a value is compared in the form in which it was stored.
bool IsRawBCD(TField* field) {
  auto* bcd = dynamic_cast<TTRMBCDField*>(field);
  return bcd && bcd->Size() == 0;
}

void AssignFromField(TTRMXSQLVAR* param, TField* field) {
  // NULL is settled before the type is looked at, so the typed getters below run on real values
  // alone.
  if (field->IsNull()) {
    param->SetIsNull(true);
    return;
  }
  switch (field->DataType()) {
    case ftString:
      param->SetAsString(field->AsString());
      break;
    case ftBoolean:
      // A BOOLEAN parameter takes no number: the server refuses it.
      if (param->ServerType() == SQL_BOOLEAN) {
        param->SetAsBoolean(field->AsBoolean());
        break;
      }
      param->SetAsInteger(field->AsInteger());
      break;
    case ftSmallint:
    case ftInteger:
    case ftWord:
      param->SetAsInteger(field->AsInteger());
      break;
    case ftFloat:
    case ftCurrency:
      param->SetAsDouble(field->AsFloat());
      break;
    case ftBCD:
      if (IsRawBCD(field))
        param->SetAsInt64(field->AsLargeInt());
      else
        param->SetAsBCD(field->AsBCD());
      break;
    case ftDate:
      param->SetAsDate(field->AsDateTime());
      break;
    case ftTime:
      param->SetAsTime(field->AsDateTime());
      break;
    case ftDateTime:
      param->SetAsDateTime(field->AsDateTime());
      break;
    case ftBlob: {
      // The stream is a short-lived reader over the master's blob and belongs to this block.
      // Reading mode keeps CreateBlobStream from demanding that the master be in an edit state.
      std::unique_ptr<TStream> stream(
          field->DataSet()->CreateBlobStream(field, TBlobStreamMode::bmRead));
      if (stream)
        param->LoadFromStream(stream.get());
      break;
    }
    case ftWideString:
      param->SetAsVariant(field->AsVariant());
      break;
    case ftLargeint:
      param->SetAsInt64(field->AsLargeInt());
      break;
    case ftGuid:
      param->SetAsGUID(StringToGUID(field->AsString()));
      break;
    default:
      // A type with no rule here raises an error; going on would run the detail's select with the
      // parameter's earlier value.
      RaiseClientError(1);
  }
}

bool DiffersFromField(TTRMXSQLVAR* param, TField* field) {
  // Past this test both sides are NULL or both have values, so looking at the field alone is
  // enough for the next one.
  if (field->IsNull() != param->IsNull())
    return true;
  if (field->IsNull())
    return false;
  switch (field->DataType()) {
    case ftString:
    case ftWideString:
      return field->AsString() != param->AsString();
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftBoolean:
      return field->AsInteger() != param->AsInteger();
    case ftFloat:
    case ftCurrency:
      return field->AsFloat() != param->AsDouble();
    case ftBCD:
      if (IsRawBCD(field))
        return field->AsLargeInt() != param->AsInt64();
      // The numbers are compared and not their BCD bytes, so 1.5 and 1.50 count as the same value.
      return BcdToDouble(field->AsBCD()) != BcdToDouble(param->AsBCD());
    case ftDate:
    case ftTime:
    case ftDateTime:
      return field->AsDateTime() != param->AsDateTime();
    case ftLargeint:
      return field->AsLargeInt() != param->AsInt64();
    case ftGuid:
      return StringToGUID(field->AsString()) != param->AsGUID();
    default:
      // Types without a comparison, blobs among them, count as unchanged: a master move that
      // alters nothing but such a value does not reopen the detail.
      return false;
  }
}

}  // namespace

// --- The data link -----------------------------------------------------------------------------

void TTRMDataLink::ActiveChanged() {
  if (Active())
    FDataSet->MasterRecordChanged();
  else
    FDataSet->MasterClosed();
}

void TTRMDataLink::RecordChanged(TField* field) {
  // A detail kept closed until the master moves opens under dcForceOpen.
  bool following = FDataSet->Active() || FDataSet->DetailConditions().Contains(dcForceOpen);
  // A non-null field tells of a change inside the current record, which the detail does not
  // follow. When the whole record changes, the parameters are compared first, so moving between
  // two master rows that both hold customer 10 leaves the detail's rows as they are.
  if (!field && following && FDataSet->MasterParamsChanged())
    FDataSet->MasterRecordChanged();
}

// --- Conditions and the timer ----------------------------------------------------------------

void TTRMCustomDataSet::SetDetailConditions(TDetailConditions value) {
  // The timer exists just while the condition is asked for. It is created disabled, and the first
  // master move starts it.
  if (value.Contains(dcWaitEndMasterScroll)) {
    if (!FMasterScrollTimer) {
      FMasterScrollTimer = std::make_unique<TTRMCustomTimer>();
      FMasterScrollTimer->SetEnabled(false);
      FMasterScrollTimer->SetInterval(FTimerInterval);
      FMasterScrollTimer->OnTimer = [this](TObject* sender) { MasterScrollTimerFired(sender); };
    }
  } else {
    FMasterScrollTimer.reset();
  }
  // The stored condition follows the timer and not the request: with an interval of 0 the timer
  // exists but does not count as running, so dcWaitEndMasterScroll is taken out again and master
  // moves are followed at once.
  FDetailConditions = value;
  if (MasterTimerRunning())
    FDetailConditions.Include(dcWaitEndMasterScroll);
  else
    FDetailConditions.Exclude(dcWaitEndMasterScroll);
}

bool TTRMCustomDataSet::MasterTimerRunning() const {
  return FMasterScrollTimer && FMasterScrollTimer->Interval() > 0;
}

// --- Parameters from the master ------------------------------------------------------------------

void TTRMCustomDataSet::SetParamsFromMaster() {
  TDataSet* master = GetDataSource() ? GetDataSource()->DataSet() : nullptr;
  if (!master)
    return;
  // Parameters are matched by name. One that names no master field keeps the value it was given
  // elsewhere.
  for (TTRMXSQLVAR* param : QueryParamList(FSelectQuery))
    if (TField* field = MasterFieldOf(master, param->Name()))
      AssignFromField(param, field);
}

bool TTRMCustomDataSet::MasterParamsChanged() {
  // A changed macro alters the select's text, so the detail has to be reopened even if its
  // parameters are equal. The change is applied here, which makes this test more than a plain
  // question.
  if (FSelectQuery->MacrosChanged()) {
    FSelectQuery->ApplyMacroChanges();
    return true;
  }
  TDataSet* master = GetDataSource() ? GetDataSource()->DataSet() : nullptr;
  if (!master)
    return false;
  for (TTRMXSQLVAR* param : QueryParamList(FSelectQuery)) {
    TField* field = MasterFieldOf(master, param->Name());
    if (field && DiffersFromField(param, field))
      return true;
  }
  return false;
}

// --- Following the master ----------------------------------------------------------------------

void TTRMCustomDataSet::MasterRecordChanged() {
  if (!MasterTimerRunning()) {
    ReopenForMaster();
    return;
  }
  // Without this branch a chain of three datasets would wait one interval per level: at 300 ms the
  // last one would follow after 600 ms.
  auto* master = dynamic_cast<TTRMCustomDataSet*>(GetDataSource()->DataSet());
  if (master && master->FMasterReopening) {
    // A chain of details follows one master change at once.
    TFlagSetter reopening(FMasterReopening);
    ReopenForMaster();
    return;
  }
  // Switching the timer off and on restarts its count. With 300 ms, moves at 0, 200 and 400 ms
  // lead to a single reopening, at about 700 ms.
  FMasterScrollTimer->SetEnabled(false);
  FMasterScrollTimer->SetInterval(FTimerInterval);
  FMasterScrollTimer->SetEnabled(true);
}

void TTRMCustomDataSet::MasterScrollTimerFired(TObject*) {
  // The flag stays set during the reopening, so that details of this dataset, told of the change
  // meanwhile, reopen without waiting for timers of their own.
  TFlagSetter reopening(FMasterReopening);
  ReopenForMaster();
}

void TTRMCustomDataSet::ReopenForMaster() {
  // A tick still pending would reopen the detail a second time for the same master record.
  if (FMasterScrollTimer)
    FMasterScrollTimer->SetEnabled(false);
  DisableControls();
  try {
    // A closed detail opens here only under dcForceOpen; otherwise a reopening applies to open
    // ones.
    if (!AreAllLinesBlank(SelectSQL()) && (Active() || FDetailConditions.Contains(dcForceOpen)))
      Reopen(false);
  } catch (...) {
    EnableControls();
    DataEvent(deDataSetScroll, 0);
    throw;
  }
  // Controls are released before the scroll event goes out, on the failing path too, so that those
  // listening can react to it.
  EnableControls();
  DataEvent(deDataSetScroll, 0);
}

void TTRMCustomDataSet::ApplyPendingMasterChange() {
  if (!GetDataSource() || !GetDataSource()->DataSet() || !MasterTimerRunning())
    return;
  // The master catches up with its own master first; comparing against a record that is about to
  // change would reopen this dataset for the wrong values.
  if (auto* master = dynamic_cast<TTRMCustomDataSet*>(GetDataSource()->DataSet()))
    master->ApplyPendingMasterChange();
  if (MasterParamsChanged())
    ReopenForMaster();
  // The values now match the master's, whether or not a reopening was needed, so a tick still
  // waiting has nothing left to do.
  FMasterScrollTimer->SetEnabled(false);
}

void TTRMCustomDataSet::MasterClosed() {
  if (FDetailConditions.Contains(dcIgnoreMasterClose) || !Active())
    return;
  try {
    Close();
  } catch (...) {
    // When the detail cannot be closed, the master's cursor is closed before the error goes on to
    // the caller.
    if (auto* master = dynamic_cast<TTRMCustomDataSet*>(GetDataSource()->DataSet()))
      master->CloseCursor();
    throw;
  }
}

void TTRMCustomDataSet::RefreshMaster() {
  TDataSet* master = GetDataSource() ? GetDataSource()->DataSet() : nullptr;
  if (!master)
    return;
  // The option is taken off the master for the length of the refresh and put back on both ways
  // out. A master of another class, or one without the option, is refreshed directly.
  auto* trmMaster = dynamic_cast<TTRMCustomDataSet*>(master);
  if (!trmMaster || !trmMaster->FOptions.Contains(poVisibleRecno)) {
    master->Refresh();
    return;
  }
  trmMaster->FOptions.Exclude(poVisibleRecno);
  try {
    master->Refresh();
  } catch (...) {
    trmMaster->FOptions.Include(poVisibleRecno);
    throw;
  }
  trmMaster->FOptions.Include(poVisibleRecno);
}
