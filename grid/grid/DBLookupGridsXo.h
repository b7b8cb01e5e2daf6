// The list part of the lookups: a data grid over a list dataset that keeps
// one key value and shows the record whose key fields hold it as the chosen
// one. The choice is the key value alone; the list dataset's cursor only
// scrolls. A special first row can stand for keys missing from the list.
// Here: the list, the key value, the shown text and choosing a record.
#pragma once

#include "grid/editors/DBLookupXo.h"
#include "grid/editors/DropDownListsXo.h"
#include "grid/editors/ToolCtrlsXo.h"
#include "grid/grid/DBGridXo.h"

class TDBLookupGridXo;

// The lookup grid's optional data side: the link to the field of an edited
// dataset whose value the grid's key value follows.
class TLookupGridDataLinkXo : public TDataLink {
  RUNTIME_CLASS(TLookupGridDataLinkXo, TDataLink)
 public:
  explicit TLookupGridDataLinkXo(TDBLookupGridXo* grid) : FGrid(grid) {}
  void ForgetGrid() { FGrid = nullptr; }

 protected:
  void ActiveChanged() override;
  void FocusControl(TField*& field) override;
  void LayoutChanged() override;
  void RecordChanged(TField* field) override;

 private:
  TDBLookupGridXo* FGrid;
};

// The special row's cell of one lookup column; unassigned parts follow the
// grid's special row.
class TGridColumnSpecCellXo : public TPersistent {
  RUNTIME_CLASS(TGridColumnSpecCellXo, TPersistent)
 public:
  explicit TGridColumnSpecCellXo(TColumnXo* column);
  ~TGridColumnSpecCellXo() override;
  void Assign(TPersistent* source) override;
  AnsiString Text() const;
  void SetText(const AnsiString& value);
  TColor Color() const;
  void SetColor(TColor value);
  // An unassigned font is the grid's special row's, copied on reading.
  TFont* Font() const;
  bool TextAssigned() const { return FTextAssigned; }
  bool ColorAssigned() const { return FColorAssigned; }
  bool FontAssigned() const { return FFontAssigned; }

 private:
  TSpecRowXo* GridSpecRow() const;
  TColumnXo* FColumn;
  AnsiString FText;
  TColor FColor = clWindow;
  std::unique_ptr<TFont> FFont;
  bool FTextAssigned = false;
  bool FColorAssigned = false;
  bool FFontAssigned = false;
  mutable bool FCopyingFont = false;
};

class TDBLookupGridColumnXo : public TColumnXo {
  RUNTIME_CLASS(TDBLookupGridColumnXo, TColumnXo)
 public:
  explicit TDBLookupGridColumnXo(TCollection* collection);
  ~TDBLookupGridColumnXo() override;
  TGridColumnSpecCellXo* SpecCell() const { return FSpecCell.get(); }
  void SetSpecCell(TGridColumnSpecCellXo* value) { FSpecCell->Assign(value); }
  // Moving a column reorders the special row's cells; an automatic column
  // also carries the list fields and the display field's index with it.
  void SetIndex(Integer value) override;
  void SetWidth(Integer value) override;
  // While it counts as stored, moves and widths stay off the list's fields.
  bool IsDynamic() const override { return !FCountsAsStored && TColumnXo::IsDynamic(); }

 private:
  std::unique_ptr<TGridColumnSpecCellXo> FSpecCell;
  bool FCountsAsStored = false;
};

class TDBLookupGridColumnDefValuesXo : public TColumnDefValuesXo {
  RUNTIME_CLASS(TDBLookupGridColumnDefValuesXo, TColumnDefValuesXo)
 public:
  using TColumnDefValuesXo::TColumnDefValuesXo;
};

class TDBLookupGridXo : public TCustomDBGridXo {
  RUNTIME_CLASS(TDBLookupGridXo, TCustomDBGridXo)
 public:
  explicit TDBLookupGridXo(TComponent* owner);
  ~TDBLookupGridXo() override;

  const AnsiString& KeyField() const { return FKeyField; }
  void SetKeyField(const AnsiString& value);
  const AnsiString& ListField() const { return FListField; }
  void SetListField(const AnsiString& value);
  Integer ListFieldIndex() const { return FListFieldIndex; }
  void SetListFieldIndex(Integer value) { FListFieldIndex = value; }
  TDataSource* ListSource() const { return DataSource(); }
  void SetListSource(TDataSource* value);
  const Variant& KeyValue() const { return FKeyValue; }
  void SetKeyValue(const Variant& value);
  TSpecRowXo* SpecRow() const { return FSpecRow.get(); }
  void SetSpecRow(TSpecRowXo* value) { FSpecRow->Assign(value); }
  // True while the special row stands for the key value.
  bool SpecRowSelected() const { return FSpecRowSelected; }
  TDBLookupGridXoOptions LookupOptions() const { return FLookupOptions; }
  void SetLookupOptions(TDBLookupGridXoOptions value);
  void SetShowTitles(bool value);
  void SetUseMultiTitle(bool value);
  // Fits the columns into the grid's width; the grid then never scrolls
  // sideways.
  bool AutoFitColWidths() const { return FAutoFitColWidths; }
  void SetAutoFitColWidths(bool value);
  // The cells of the special row (when shown) and the data rows.
  void GetDataRect(TRect& rect);

  // --- the data side ---
  // The edited dataset's source (the grid's own DataSource is the list).
  TDataSource* ValueDataSource() const { return FValueLink->DataSource(); }
  void SetValueDataSource(TDataSource* value);
  const AnsiString& DataField() const { return FDataField; }
  void SetDataField(const AnsiString& value);
  // The fields that receive the key value, joined by ";".
  const AnsiString& MasterFieldNames() const { return FMasterFieldNames; }
  const std::vector<TField*>& MasterFields() const { return FMasterFields; }
  // One lookup field as the data field: its lookup dataset is the list.
  bool LookupMode() const { return FLookupMode; }

  bool ListActive() const { return FListActive; }
  TField* DisplayField() const { return FDisplayField; }
  const std::vector<TField*>& ListFields() const { return FListFields; }
  const AnsiString& DisplayText() const { return FDisplayText; }
  Integer RecordIndex() const { return FRecordIndex; }
  Integer RecordCount() const { return FRecordCount; }
  // The sum of the visible columns' widths and the column lines.
  Integer GetColumnsWidth() const;
  // True when the current list record holds the key value (the record the
  // grid paints as chosen).
  bool IsKeyRecord() const;

  virtual bool CanModifyValue() const;
  virtual bool IsKeyValueValid(const std::vector<TField*>& keyFields, const Variant& value) const;
  virtual void KeyValueChanged();
  virtual void UpdateRecordPosition();
  virtual void SelectKeyValue(const Variant& value);
  virtual void SpecRowChanged();
  // Told after every change of the special row.
  TNotifyEvent OnSpecRowChanged;
  virtual void UpdateListFields();
  virtual bool IsLocked() const { return FLockCount > 0; }
  virtual bool LocateKeyValue();
  virtual void UpdateDataFields();
  virtual void FitColumnWidths();
  // Moves the special row's cell text of a column that moves.
  void MoveSpecCellText(Integer fromIndex, Integer toIndex);
  // The list's current record (or the special row) as the choice.
  void SelectCurrentRecord();
  void SelectSpecRow();

  // --- input and sizing ---
  // Whole data rows the height holds.
  Integer Rows() const { return FRows; }
  // Height for count data rows (1..100).
  void SetHeightForRows(Integer count);
  void SetBounds(Integer left, Integer top, Integer width, Integer height) override;
  Integer GetBorderHeight() const;
  Integer GetSpecRowHeight() const;
  Integer GetLookupRowHeight() const;
  // Type-ahead: one typed character searched as the beginning of the
  // display field's text; a pause of 2000 ms starts a new search.
  virtual void IncrementalSearchKey(char key);
  const AnsiString& SearchText() const { return FSearchText; }
  // Chooses the record (or the special row) at a client point.
  void SelectRowAt(Integer x, Integer y);
  Integer GetSubTitleRows() const override;

  // The row cursor shows only on the key's record.
  bool IsRowSelectFocused() const { return FRowSelectFocused; }
  // A list that offers the memory-table rows scrolls them.
  bool IsMemTableScrolling() const override { return HasMemTableInterface(); }

  void LinkActive(bool value) override;
  void DataChanged() override;
  void Scroll(Integer distance) override;
  void UpdateActive() override;
  void UpdateRowCount() override;
  void DefineFieldMap() override;
  void GetDatasetFieldList(std::vector<TField*>& list) const override;
  // The bar follows the buffered window of the list, not the key.
  void UpdateVertScrollBar() override;
  // While the pointer drags beyond the rows, the list scrolls one record a
  // step, faster the farther away.
  void ColsSelectingAutoScroll() override;
  bool Tracking() const { return FLookupTracking; }

 protected:
  // The height set before the window existed knew neither its border nor
  // the titles' height: the rows are fitted again now.
  void CreateWnd() override;
  // A column the user sizes in fitted columns sizes the grid to the
  // columns instead.
  void ColWidthsChanged() override;
  void DrawCell(Integer aCol, Integer aRow, const TRect& rect, TGridDrawState state) override;
  void KeyDown(Word& key, TShiftState shift) override;
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void MouseMove(TShiftState shift, Integer x, Integer y) override;
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void WndProc(TMessage& message) override;
  // The list scrolls one row past its buffered window; the key stays.
  bool DoMouseWheelDown(TShiftState shift, TPoint mousePos) override;
  bool DoMouseWheelUp(TShiftState shift, TPoint mousePos) override;
  // One key step of the list (the special row above its first record).
  void StepBy(Integer distance);
  std::unique_ptr<TDBGridColumnsXo> CreateColumns() override;
  std::unique_ptr<TColumnDefValuesXo> CreateColumnDefValues() override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  friend class TLookupGridDataLinkXo;
  Variant CurrentKey() const;
  TDataSet* ListDataSet() const;
  // Refuses changes of the list that a lookup field or a fixed data source
  // settle.
  void CheckNotFixed() const;
  void CheckNotCircular(TDataSource* source) const;
  void SetLookupMode(bool on);
  void DataRecordChanged(TField* field);
  void FocusFromField(TField*& field);
  void ScrollMessage(Word code, Integer position);
  Integer TitleHeight() const;
  void StopLookupTracking();
  Integer ClientHeightForRows(Integer count) const;
  void RefitRows();

  AnsiString FKeyField;
  std::vector<TField*> FKeyFields;
  AnsiString FListField;
  std::vector<TField*> FListFields;
  Integer FListFieldIndex = 0;
  TField* FDisplayField = nullptr;
  bool FListActive = false;
  Variant FKeyValue;
  AnsiString FDisplayText;
  std::unique_ptr<TSpecRowXo> FSpecRow;
  bool FSpecRowSelected = false;
  TDBLookupGridXoOptions FLookupOptions{dlgColLinesXo};
  Integer FRecordIndex = 0;
  Integer FRecordCount = 0;
  Integer FLockCount = 0;
  bool FSelecting = false;
  bool FUpdatingRowCount = false;
  bool FRowSelectFocused = false;
  Integer FRows = 7;
  Integer FSizeDepth = 0;
  bool FResizedInside = false;
  AnsiString FSearchText;
  bool FAutoFitColWidths = false;
  bool FFittingColumns = false;
  Integer FFittedWidth = -1;
  std::unique_ptr<TDataSource> FInternalSource;
  std::unique_ptr<TLookupGridDataLinkXo> FValueLink;
  AnsiString FDataField;
  std::vector<TField*> FDataFields;
  std::vector<TField*> FMasterFields;
  AnsiString FMasterFieldNames;
  bool FLookupMode = false;
  bool FUpdatingDataFields = false;
  bool FLookupTracking = false;
  Integer FTrackY = 0;
};

// The lookup grid as a drop-down window under an editor: it never takes
// the focus or activation, picks rows under the pointer and closes itself
// through its owner when a mouse choice ends.
class TPopupDataGridXo : public TDBLookupGridXo, public ILookupDropDownXo {
  RUNTIME_CLASS(TPopupDataGridXo, TDBLookupGridXo)
 public:
  explicit TPopupDataGridXo(TComponent* owner);

  // ILookupDropDownXo.
  TWinControl* DropDownWindow() override { return this; }
  void ShowDropDown(const TLookupDropDownRequestXo& request) override;
  void HideDropDown() override;
  Variant DropDownKeyValue() override { return KeyValue(); }
  void SetDropDownKeyValue(const Variant& value) override { SetKeyValue(value); }
  bool UserResized() override { return FResized; }
  Integer DropDownRows() override { return Rows(); }
  Integer DropDownWidth() override { return Width(); }
  void DropDownKeyDown(Word& key, TShiftState shift) override { KeyDown(key, shift); }
  bool DropDownMouseWheel(bool up, TShiftState shift, TPoint mousePos) override {
    return up ? DoMouseWheelUp(shift, mousePos) : DoMouseWheelDown(shift, mousePos);
  }
  TRect DropDownDataRect() override {
    TRect rect;
    GetDataRect(rect);
    return rect;
  }
  void SetCloseUpByMouse(std::function<void(bool accept)> handler) override {
    OnCloseUpByMouse = [handler](TObject*, bool accept) { handler(accept); };
  }
  TCollection* DropDownColumns() override { return Columns(); }
  bool DropDownColumnsCustomised() override { return Columns()->GetState(); }
  TPersistent* DropDownColumnDefValues() override { return ColumnDefValues(); }
  TDBLookupGridXoOptions DropDownOptions() override { return LookupOptions(); }
  void SetDropDownOptions(TDBLookupGridXoOptions value) override { SetLookupOptions(value); }
  bool DropDownSortLocal() override { return SortLocal(); }
  void SetDropDownSortLocal(bool value) override { SetSortLocal(value); }
  void SetColumnMovedHandler(std::function<void()> handler) override;
  AnsiString DropDownListField() override { return ListField(); }
  Integer DropDownListFieldIndex() override { return ListFieldIndex(); }
  AnsiString DropDownSpecRowCellsText() override { return SpecRow()->CellsText(); }

  // Accept is false for a release outside the window.
  std::function<void(TObject* sender, bool accept)> OnCloseUpByMouse;
  TNotifyEvent OnKeyValueChangedByUser;
  bool Resized() const { return FResized; }
  void SetResized(bool value) { FResized = value; }
  TSizeGripXo* SizeGrip() const { return FSizeGrip; }

  bool CanFocus() const override { return false; }
  void KeyValueChanged() override;

 protected:
  void CreateParams(TCreateParams& params) override;
  void KeyDown(Word& key, TShiftState shift) override;
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void MouseMove(TShiftState shift, Integer x, Integer y) override;
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void WndProc(TMessage& message) override;

 private:
  Integer PopupTitleHeight() const;
  TSizeGripXo* FSizeGrip = nullptr;
  bool FResized = false;
  bool FUserAction = false;
  bool FMouseDownInList = false;
};

// Makes the lookup combo box drop down this grid.
void InstallLookupDropDownGrid();

// The lookup combo box's drop-down grid events. They live on its drop-down
// grid, which reaching them makes; the editors' library does not know the
// grid's event types.
TCheckTitleXoBtnEvent& OnDropDownBoxCheckButton(TCustomDBLookupComboboxXo* combo);
TDrawColumnXoCellEvent& OnDropDownBoxDrawColumnCell(TCustomDBLookupComboboxXo* combo);
TGetCellXoParamsEvent& OnDropDownBoxGetCellParams(TCustomDBLookupComboboxXo* combo);
TNotifyEvent& OnDropDownBoxSortMarkingChanged(TCustomDBLookupComboboxXo* combo);
TTitleXoClickEvent& OnDropDownBoxTitleBtnClick(TCustomDBLookupComboboxXo* combo);
