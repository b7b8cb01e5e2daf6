// Data sources and data links: how controls and other datasets follow a
// dataset. A TDataSource joins one dataset to any number of TDataLinks; each
// link sees its own window of BufferCount records within the dataset's
// record buffers and receives the dataset's data events as virtual calls.
#pragma once

#include <vector>

#include "platform/data/DataSet.h"

class TDataLink;

using TDataChangeEvent = std::function<void(TObject* sender, TField* field)>;
RUNTIME_METHOD_TYPE(TDataChangeEvent)

class TDataSource : public TComponent {
  RUNTIME_CLASS(TDataSource, TComponent)
 public:
  explicit TDataSource(TComponent* owner = nullptr);
  ~TDataSource() override;

  TDataSet* DataSet() const { return FDataSet; }
  // A dataset that is linked to this source (directly or through its
  // masters) raises "Circular datalinks are not allowed".
  void SetDataSet(TDataSet* value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value);
  bool AutoEdit() const { return FAutoEdit; }
  void SetAutoEdit(bool value) { FAutoEdit = value; }
  TDataSetState State() const { return FState; }
  // Puts the dataset in edit mode when AutoEdit allows it.
  void Edit();
  bool IsLinkedTo(TDataSet* dataSet) const;
  Integer DataLinkCount() const { return static_cast<Integer>(FDataLinks.size()); }
  TDataLink* DataLinks(Integer index) const { return FDataLinks.at(index); }

  TDataChangeEvent OnDataChange;
  TNotifyEvent OnStateChange;
  TNotifyEvent OnUpdateData;

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  friend class TDataSet;
  friend class TDataLink;

  void DataEvent(TDataEvent event, TEventInfo info);
  void NotifyDataLinks(TDataEvent event, TEventInfo info);
  void UpdateState();
  void SetState(TDataSetState value);
  void AddDataLink(TDataLink* link);
  void RemoveDataLink(TDataLink* link);

  TDataSet* FDataSet = nullptr;
  bool FEnabled = true;
  bool FAutoEdit = true;
  TDataSetState FState = dsInactive;
  std::vector<TDataLink*> FDataLinks;
};

class TDataLink : public TPersistent {
  RUNTIME_CLASS(TDataLink, TPersistent)
 public:
  TDataLink() = default;
  ~TDataLink() override;

  TDataSource* DataSource() const { return FDataSource; }
  void SetDataSource(TDataSource* value);
  TDataSet* DataSet() const { return FDataSource ? FDataSource->DataSet() : nullptr; }
  bool Active() const { return FActive; }
  bool Editing() const { return FEditing; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value);
  // The link's current record within its window of BufferCount buffers.
  Integer ActiveRecord() const;
  void SetActiveRecord(Integer value);
  Integer BufferCount() const { return FBufferCount; }
  // Makes the dataset keep at least value record buffers.
  void SetBufferCount(Integer value);
  // Records in the link's window.
  Integer RecordCount() const;
  bool VisualControl() const { return FVisualControl; }
  void SetVisualControl(bool value) { FVisualControl = value; }

  // Asks the source to edit; answers whether the dataset is now editing.
  bool Edit();
  // Writes the control's pending value (UpdateData), not re-entrantly.
  void UpdateRecord();
  Integer MoveBy(Integer distance);
  // Runs the action on the link's dataset (datasets' actions); false when
  // the link does not handle it.
  virtual bool ExecuteAction(TObject*) { return false; }
  virtual bool UpdateAction(TObject*) { return false; }

 protected:
  virtual void ActiveChanged() {}
  virtual void CheckBrowseMode() {}
  virtual void DataEvent(TDataEvent event, TEventInfo info);
  // By default a change of the whole dataset is a change of the record.
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  virtual void DataSetScrolled(Integer) { DataSetChanged(); }
  virtual void EditingChanged() {}
  // field is in/out: a link that focuses the field's control sets it to nullptr.
  virtual void FocusControl(TField*& field) { (void)field; }
  virtual void LayoutChanged() { DataSetChanged(); }
  virtual void RecordChanged(TField*) {}
  virtual void UpdateData() {}

 private:
  friend class TDataSource;
  friend class TDataSet;

  void UpdateState();
  void SetActive(bool value);
  void SetEditing(bool value);
  void UpdateRange();

  TDataSource* FDataSource = nullptr;
  Integer FFirstRecord = 0;
  Integer FBufferCount = 1;
  bool FActive = false;
  bool FEditing = false;
  bool FReadOnly = false;
  bool FUpdating = false;
  bool FVisualControl = false;
};

// The link of a control that shows one field of the current record.
class TFieldDataLink : public TDataLink {
  RUNTIME_CLASS(TFieldDataLink, TDataLink)
 public:
  TFieldDataLink() = default;

  TField* Field() const { return FField; }
  const AnsiString& FieldName() const { return FFieldName; }
  void SetFieldName(const AnsiString& value);
  TComponent* Control() const { return FControl; }
  void SetControl(TComponent* value) { FControl = value; }
  bool Editing() const { return FEditing; }
  bool CanModify() const;
  // The control changed its value; UpdateData will write it.
  void Modified() { FModified = true; }
  bool IsModified() const { return FModified; }
  // Drops the control's pending value (it re-reads the field).
  void Reset() { RecordChanged(nullptr); }
  bool Edit();

  TNotifyEvent OnDataChange;
  TNotifyEvent OnEditingChange;
  TNotifyEvent OnUpdateData;
  TNotifyEvent OnActiveChange;
  // Asked to focus the control when the dataset focuses this field; answers
  // whether it did.
  std::function<bool(TComponent* control)> OnFocusControl;

 protected:
  void ActiveChanged() override;
  void EditingChanged() override;
  void FocusControl(TField*& field) override;
  void LayoutChanged() override { UpdateField(); }
  void RecordChanged(TField* field) override;
  void UpdateData() override;

 private:
  void UpdateField();
  void SetField(TField* value);
  void SetEditing(bool value);

  TField* FField = nullptr;
  AnsiString FFieldName;
  TComponent* FControl = nullptr;
  bool FEditing = false;
  bool FModified = false;
};

// A link through which a dataset follows its master; GetDetailDataSet names
// the detail dataset.
class TDetailDataLink : public TDataLink {
  RUNTIME_CLASS(TDetailDataLink, TDataLink)
 public:
  virtual TDataSet* GetDetailDataSet() const { return nullptr; }
};

// The master link of a detail dataset: the master fields named by
// FieldNames, and OnMasterChange whenever the master record or its key
// fields change.
class TMasterDataLink : public TDetailDataLink {
  RUNTIME_CLASS(TMasterDataLink, TDetailDataLink)
 public:
  explicit TMasterDataLink(TDataSet* dataSet) : FDataSet(dataSet) {}

  TDataSet* GetDetailDataSet() const override { return FDataSet; }
  const AnsiString& FieldNames() const { return FFieldNames; }
  void SetFieldNames(const AnsiString& value);
  const std::vector<TField*>& Fields() const { return FFields; }

  TNotifyEvent OnMasterChange;
  TNotifyEvent OnMasterDisable;

 protected:
  void ActiveChanged() override;
  void CheckBrowseMode() override;
  void LayoutChanged() override { ActiveChanged(); }
  void RecordChanged(TField* field) override;

 private:
  TDataSet* FDataSet;
  AnsiString FFieldNames;
  std::vector<TField*> FFields;
};
