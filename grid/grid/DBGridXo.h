// The data grid, TCustomDBGridXo, with its columns, its data link and its
// layout. One class over several sources: DBGridXo.cpp (construction and
// options), DBGridXoColumns.cpp (columns, titles and column defaults),
// DBGridXoLayout.cpp (layout locks, the layout build, row heights and column
// widths), DBGridXoDataLink.cpp (the dataset link and the rows).
#pragma once

#include <memory>
#include <vector>

#include "grid/editors/BMListXo.h"
#include "grid/editors/ButtonPainting.h"
#include "grid/editors/DBCtrlsXo.h"
#include "grid/editors/DBLookupXo.h"
#include "grid/editors/DropDownListsXo.h"
#include "grid/editors/EditButtonsXo.h"
#include "grid/editors/PropFilerXo.h"
#include "grid/editors/ToolCtrlsXo.h"
#include "grid/grid/DBGridXoGrouping.h"
#include "grid/grid/DBSumList.h"
#include "grid/grid/DbUtilsXo.h"
#include "grid/grid/GridsXo.h"
#include "platform/data/DataLinks.h"
#include "platform/data/DataSet.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Hints.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ScrollBars.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/Themes.h"

class QPainter;
class TReader;
class TWriter;
class TCustomDBGridXo;
class TDBGridXoCenter;
class TDBGridXoStyle;

enum class TDBGridOption {
  dgEditing,
  dgAlwaysShowEditor,
  dgTitles,
  dgIndicator,
  dgColumnResize,
  dgColLines,
  dgRowLines,
  dgTabs,
  dgRowSelect,
  dgAlwaysShowSelection,
  dgConfirmDelete,
  dgCancelOnExit,
  dgMultiSelect
};
using enum TDBGridOption;
using TDBGridOptions = TSet<TDBGridOption>;

enum class TDBGridXoOption {
  dghFixed3D,
  dghFrozen3D,
  dghFooter3D,
  dghData3D,
  dghResizeWholeRightPart,
  dghHighlightFocus,
  dghClearSelection,
  dghFitRowHeightToText,
  dghAutoSortMarking,
  dghMultiSortMarking,
  dghEnterAsTab,
  dghTraceColSizing,
  dghIncSearch,
  dghPreferIncSearch,
  dghRowHighlight,
  dghDblClickOptimizeColWidth,
  dghDialogFind,
  dghRecordMoving,
  dghShowRecNo,
  dghColumnResize,
  dghColumnMove,
  dghAutoFitRowHeight,
  dghHotTrack,
  dghExtendVertLines
};
using enum TDBGridXoOption;
using TDBGridXoOptions = TSet<TDBGridXoOption>;

// Where a grid offers its column filters: a row under the titles, or a
// drop-down button in each title.
enum class TSTFilterLocationXo { stflUnderTitleFilterXo, stflInTitleFilterXo };
using enum TSTFilterLocationXo;

// The title-row filter of a grid.
class TSTDBGridXoFilter : public TPersistent {
  RUNTIME_CLASS(TSTDBGridXoFilter, TPersistent)
 public:
  void Assign(TPersistent* source) override;
  TCustomDBGridXo* Grid() const { return FGrid; }
  void SetGrid(TCustomDBGridXo* grid) { FGrid = grid; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool value);
  TSTFilterLocationXo Location() const { return FLocation; }
  void SetLocation(TSTFilterLocationXo value);
  // True for a filter row under the titles.
  bool HasFilterRow() const { return FVisible && FLocation == stflUnderTitleFilterXo; }
  // Raised while the grid moves or sizes columns.
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate() { FUpdateCount = std::max(0, FUpdateCount - 1); }
  bool Updating() const { return FUpdateCount > 0; }
  bool Local = false;
  // Apply after every change of a condition; follows Local until set.
  bool InstantApply() const { return FInstantApplySet ? FInstantApply : Local; }
  void SetInstantApply(bool value) {
    FInstantApply = value;
    FInstantApplySet = true;
  }
  bool IsInstantApplyStored() const { return FInstantApplySet; }

 private:
  bool FInstantApply = false;
  bool FInstantApplySet = false;
  TCustomDBGridXo* FGrid = nullptr;
  bool FVisible = false;
  TSTFilterLocationXo FLocation = stflUnderTitleFilterXo;
  Integer FUpdateCount = 0;
};

// The items of a filter's drop-down list. One shared instance of each kind
// serves every list (the objects of its strings); the data grid's own file
// gives them their behaviour. None takes the list's focus look; each draws
// its text after a check-box-wide place.
class TDBGridFilterPopupListboxItemXo : public TPopupListboxItemXo {
  RUNTIME_CLASS(TDBGridFilterPopupListboxItemXo, TPopupListboxItemXo)
 public:
  bool CanFocus(TPopupListboxXo* sender, Integer index) override;
  // Moving off a value pressed with the mouse releases it.
  void MouseMove(TPopupListboxXo* sender, Integer index, const TPoint& point,
                 TShiftState shift) override;
  // The column whose filter list holds the item, found from the list's
  // owner (the grid's title list or a filter editor).
  static TColumnXo* ListColumn(TPopupListboxXo* sender);
};
// The "-" line: a silver rule.
class TPopupListboxItemXoLine : public TDBGridFilterPopupListboxItemXo {
  RUNTIME_CLASS(TPopupListboxItemXoLine, TDBGridFilterPopupListboxItemXo)
 public:
  void DrawItem(TPopupListboxXo* sender, Integer index, const TRect& rect,
                TOwnerDrawState state) override;
  bool CloseOnExecute(TPopupListboxXo* sender, Integer index) override;
};
// 1: descending, 2: ascending; drawn with its sort marker.
class TPopupListboxItemXoSort : public TDBGridFilterPopupListboxItemXo {
  RUNTIME_CLASS(TPopupListboxItemXoSort, TDBGridFilterPopupListboxItemXo)
 public:
  explicit TPopupListboxItemXoSort(Integer order) : Order(order) {}
  const Integer Order;
  void DrawItem(TPopupListboxXo* sender, Integer index, const TRect& rect,
                TOwnerDrawState state) override;
  bool CloseOnExecute(TPopupListboxXo* sender, Integer index) override;
  void Execute(TPopupListboxXo* sender, Integer index, const TPoint& point,
               TShiftState shift) override;
};
// 0 clear the filter, 1 all, 2 empty, 3 not empty, 4 condition, 5 apply.
class TPopupListboxItemXoSpec : public TDBGridFilterPopupListboxItemXo {
  RUNTIME_CLASS(TPopupListboxItemXoSpec, TDBGridFilterPopupListboxItemXo)
 public:
  explicit TPopupListboxItemXoSpec(Integer kind) : Kind(kind) {}
  const Integer Kind;
  void DrawItem(TPopupListboxXo* sender, Integer index, const TRect& rect,
                TOwnerDrawState state) override;
  bool CloseOnExecute(TPopupListboxXo* sender, Integer index) override;
  void Execute(TPopupListboxXo* sender, Integer index, const TPoint& point,
               TShiftState shift) override;
};
// A value of the column, with a check box; a click toggles it and keeps
// the list open.
class TPopupListboxItemXoData : public TDBGridFilterPopupListboxItemXo {
  RUNTIME_CLASS(TPopupListboxItemXoData, TDBGridFilterPopupListboxItemXo)
 public:
  void DrawItem(TPopupListboxXo* sender, Integer index, const TRect& rect,
                TOwnerDrawState state) override;
  void MouseDown(TPopupListboxXo* sender, Integer index, const TPoint& point, TMouseButton button,
                 TShiftState shift) override;
  void MouseUp(TPopupListboxXo* sender, Integer index, const TPoint& point, TMouseButton button,
               TShiftState shift, bool& closeOnMouseUp) override;
  bool CloseOnExecute(TPopupListboxXo* sender, Integer index) override;
  void Execute(TPopupListboxXo* sender, Integer index, const TPoint& point,
               TShiftState shift) override;
};

// Runs an item of a filter list while the column's filter is marked as
// executing (so that the list and the editor stay as they are).
void ExecuteFilterListItem(TPopupListboxXo* list, Integer index);

TPopupListboxItemXoLine* FilterListLineItem();
TPopupListboxItemXoSort* FilterListSortItem(Integer order);
TPopupListboxItemXoSpec* FilterListSpecItem(Integer kind);
TPopupListboxItemXoData* FilterListDataItem();

enum class TSortMarkerXo { smNoneXo, smDownXo, smUpXo };
using enum TSortMarkerXo;
enum class TTextOrientationXo { tohHorizontal, tohVertical };
using enum TTextOrientationXo;
enum class TColumnButtonStyleXo {
  cbsAuto,
  cbsEllipsis,
  cbsNone,
  cbsUpDown,
  cbsDropDown,
  cbsAltUpDown,
  cbsAltDropDown
};
using enum TColumnButtonStyleXo;

// How a column shows its values; computed from the column's settings.
enum class TColumnValueKindXo {
  cvkPlain,
  cvkPickList,
  cvkLookup,
  cvkKeyedPickList,
  cvkImages,
  cvkCheckbox,
  cvkPicture
};
using enum TColumnValueKindXo;

// The settings of a column (and of its title) that hold a value of their
// own instead of following their default.
enum class TColumnXoValue {
  cvColor,
  cvWidth,
  cvFont,
  cvAlignment,
  cvReadOnly,
  cvTitleColor,
  cvTitleCaption,
  cvTitleAlignment,
  cvTitleFont,
  cvTitleButton,
  cvTitleEndEllipsis,
  cvTitleToolTips,
  cvTitleOrientation,
  cvImeMode,
  cvImeName,
  cvWordWrap,
  cvLookupDisplayFields,
  cvCheckboxes,
  cvAlwaysShowEditButton,
  cvEndEllipsis,
  cvAutoDropDown,
  cvDblClickNextVal,
  cvToolTips,
  cvDropDownSizing,
  cvDropDownShowTitles,
  cvLayout,
  cvHighlightRequired,
  cvBiDiMode,
  cvTextEditing
};
using enum TColumnXoValue;
using TColumnXoValues = TSet<TColumnXoValue, 32>;

class TColumnDefValuesXo;
class TPopupDataGridXo;

// The font of the index numbers beside the sort markers of titles.
const TFont& SortIndexFont();

// The title of a column. Its defaulted settings keep their assigned flags
// in the column.
class TColumnTitleXo : public TPersistent {
  RUNTIME_CLASS(TColumnTitleXo, TPersistent)
 public:
  explicit TColumnTitleXo(TColumnXo* column);
  ~TColumnTitleXo() override;
  void Assign(TPersistent* source) override;
  // Forgets every own value; the defaults apply again.
  virtual void RestoreDefaults();

  TColumnXo* Column() const { return FColumn; }
  TAlignment Alignment() const;
  void SetAlignment(TAlignment value);
  // The own caption, else DefaultCaption.
  AnsiString Caption() const;
  virtual void SetCaption(const AnsiString& value);
  // The field's display name, else the column's FieldName.
  AnsiString DefaultCaption() const;
  TColor Color() const;
  void SetColor(TColor value);
  bool EndEllipsis() const;
  void SetEndEllipsis(bool value);
  TFont* Font() const;
  void SetFont(TFont* value);
  const AnsiString& Hint() const { return FHint; }
  void SetHint(const AnsiString& value) { FHint = value; }
  Integer ImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer value);
  TTextOrientationXo Orientation() const;
  void SetOrientation(TTextOrientationXo value);
  Integer SortIndex() const { return FSortIndex; }
  void SetSortIndex(Integer value);
  TSortMarkerXo SortMarker() const { return FSortMarker; }
  void SetSortMarker(TSortMarkerXo value);
  bool TitleButton() const;
  void SetTitleButton(bool value);
  bool ToolTips() const;
  void SetToolTips(bool value);

  // A click on the title with automatic sort marking: none, down, up and
  // round again; KeepOthers keeps the markers of the other columns.
  void ToggleSortMarker(bool keepOthers);
  // The pixels the sort marker takes in the title (0 when unmarked or when
  // the column is too narrow).
  Integer GetSortMarkerWidth() const;
  // The pixels the title filter's drop-down button takes in the title (0
  // when the filter shows no button there).
  Integer GetFilterButtonWidth() const;
  // Copies the default title font into the own one while it is not
  // assigned, without marking it assigned.
  void RefreshDefaultFont() const;

 private:
  bool Assigned(TColumnXoValue value) const;
  void SetAssigned(TColumnXoValue value);
  TColumnDefValuesXo* DefValues() const;
  TFont* DefaultFont() const;
  void FontChanged();
  void ChangeSortIndexQuietly(Integer value) { FSortIndex = value; }

  TColumnXo* FColumn;
  std::unique_ptr<TFont> FFont;
  bool FCopyingFont = false;
  TAlignment FAlignment = taLeftJustify;
  AnsiString FCaption;
  TColor FColor = clBtnFace;
  bool FEndEllipsis = false;
  AnsiString FHint;
  Integer FImageIndex = -1;
  TTextOrientationXo FOrientation = tohHorizontal;
  Integer FSortIndex = 0;
  TSortMarkerXo FSortMarker = smNoneXo;
  bool FTitleButton = false;
  bool FToolTips = false;

  friend class TColumnXo;
  friend class TCustomDBGridXo;
};

// The title-row filter of one column.
class TSTColumnFilterXo : public TPersistent {
  RUNTIME_CLASS(TSTColumnFilterXo, TPersistent)
 public:
  explicit TSTColumnFilterXo(TColumnXo* column) : FColumn(column) {}
  void Assign(TPersistent* source) override;
  TColumnXo* Column() const { return FColumn; }
  // The key field in the list dataset: the one set, else the lookup
  // field's LookupKeyFields.
  AnsiString KeyField() const;
  void SetKeyField(const AnsiString& value) { FKeyField = value; }
  TSTFilterExpressionXo Expression;

  bool Visible() const { return FVisible; }
  void SetVisible(bool value);
  // The field the condition applies to: the one set, else the lookup
  // field's key fields, else the column's field.
  const AnsiString& DataField() const { return FDataField; }
  void SetDataField(const AnsiString& value) { FDataField = value; }
  virtual AnsiString GetDataFieldName() const;
  // The display field of the list dataset: the one set, else the lookup
  // field's LookupResultField.
  AnsiString ListField() const;
  void SetListField(const AnsiString& value);
  TDataSource* ListSource() const { return FListSource; }
  void SetListSource(TDataSource* value);
  // The list dataset: ListSource's, else the lookup field's.
  TDataSet* GetListDataSet() const;
  // The distinct values of ListField (else of the column's field) in the
  // list source's dataset.
  std::unique_ptr<IMemTableDataFieldValueListXo> CreateValueList() const;
  // The condition exactly as typed.
  const AnsiString& FilterText() const { return FFilterText; }
  const Variant& KeyValue() const { return FKeyValue; }
  // Parses a condition into Expression; raises on a text it cannot read.
  virtual void SetExpressionText(const AnsiString& text);
  // SetExpressionText, then the grid repaints.
  void SetFilterText(const AnsiString& text);
  // The condition as the filter cell shows it.
  virtual AnsiString GetExpressionText() const;
  virtual bool HasButton() const { return true; }
  // Operands found in PickList become the KeyList items at the same
  // place (toKeys), or back.
  virtual void ConvertListValues(TSTFilterExpressionXo& expression, bool toKeys) const;
  // No condition.
  void Clear();

  // The drop-down list of the filter: one check state per item, whether
  // an item was toggled since the list was filled, whether an item runs,
  // and the list's remembered size.
  std::vector<bool> CheckStates;
  bool Toggled = false;
  bool Executing = false;
  // The value item under a pressed mouse button, -1 when none.
  Integer PressedIndex = -1;
  Integer ListWidth = 0;
  Integer ListRows = 15;
  // Checks the value items that are operands of the condition.
  void CheckItemsFromExpression(TStrings* items);
  // The condition of the checked value items: "=a", "in ('a','b')" or none.
  void SetTextFromCheckedItems(TStrings* items);

 protected:
  // Reads a condition text into expression. This one knows a single
  // condition: an operator and a value, "=Null", "<>Null", a list (bare,
  // or after IN or NOT IN), or a value alone with the default operator.
  virtual void ParseExpressionText(const AnsiString& text, TSTFilterExpressionXo& expression,
                                   Integer defaultOperator) const;

 private:
  TColumnXo* FColumn;
  AnsiString FKeyField;
  bool FVisible = true;
  AnsiString FDataField;
  AnsiString FListField;
  TDataSource* FListSource = nullptr;
  AnsiString FFilterText;
  Variant FKeyValue;
};

// --- cell parameters ------------------------------------------------------------

// The parameters of one data cell: filled by the grid before the cell is
// painted (or its value read) and handed to the cell events.
class TColCellParamsXo : public TObject {
  RUNTIME_CLASS(TColCellParamsXo, TObject)
 public:
  TAlignment Alignment = taLeftJustify;
  bool BlankCell = false;
  TColor Background = clWindow;
  bool KeepBackground = false;
  TCheckBoxState CheckboxState = TCheckBoxState::cbUnchecked;
  Integer Col = 0;
  TFont* Font = nullptr;
  Integer ImageIndex = -1;
  bool ReadOnly = false;
  Integer Row = 0;
  TGridDrawState State;
  AnsiString Text;
  bool TextEditing = true;
  TRect CellRect;
};

using TGetColCellParamsEventXo =
    std::function<void(TObject* sender, bool editMode, TColCellParamsXo* params)>;
using TDBGridXoAdvDrawColumnDataEvent = std::function<void(
    TCustomDBGridXo* sender, TGridCoord cell, TGridCoord areaCell, TColumnXo* column,
    const TRect& rect, TColCellParamsXo* params, bool& processed)>;
using TOnColumnCheckDrawRequiredStateEventXo =
    std::function<void(TObject* sender, const AnsiString& text, bool& drawState)>;
using TColCellUpdateDataEventXo = std::function<void(TObject* sender, AnsiString& text,
                                                     Variant& value, bool& useText, bool& handled)>;
// A text typed or pasted into a lookup or pick-list cell that its list does
// not hold; the handler may add it and ask for the list to be searched again.
using TNotInListEventXo =
    std::function<void(TObject* sender, const AnsiString& newText, bool& recheckInList)>;
using TGetCellXoParamsEvent = std::function<void(TObject* sender, TColumnXo* column, TFont* font,
                                                 TColor& background, TGridDrawState state)>;
using TDrawColumnXoCellEvent = std::function<void(
    TObject* sender, const TRect& rect, Integer dataCol, TColumnXo* column, TGridDrawState state)>;
using TTitleXoClickEvent = std::function<void(TObject* sender, Integer aCol, TColumnXo* column)>;
using TCheckTitleXoBtnEvent =
    std::function<void(TObject* sender, Integer aCol, TColumnXo* column, bool& enabled)>;
using TDrawDataCellEvent =
    std::function<void(TObject* sender, const TRect& rect, TField* field, TGridDrawState state)>;
using TGetFooterParamsEvent = std::function<void(
    TObject* sender, Integer dataCol, Integer row, TColumnXo* column, TFont* font,
    TColor& background, TAlignment& alignment, TGridDrawState state, AnsiString& text)>;
using TDrawFooterCellEvent =
    std::function<void(TObject* sender, Integer dataCol, Integer row, TColumnXo* column,
                       const TRect& rect, TGridDrawState state)>;

// The field's display text, or its value in Format (numbers and dates;
// empty for a Null value and for other fields).
AnsiString FormatFieldText(const TField* field, const AnsiString& format);
// The lookup dataset is open and the field has a value.
bool IsLookupValueFound(const TField* field);
// Text is one of the ";"-separated items of List (trimmed, without case);
// an empty List holds the empty text, and so does a List ending in ";".
bool ValueListContains(const AnsiString& list, const AnsiString& text);

// --- footers -----------------------------------------------------------------------

enum class TFooterValueType { fvtNon, fvtSum, fvtAvg, fvtCount, fvtFieldValue, fvtStaticText };
using enum TFooterValueType;

enum class TColumnFooterValue { cfvAlignment, cfvFont, cfvColor, cfvToolTips };
using enum TColumnFooterValue;
using TColumnFooterValues = TSet<TColumnFooterValue>;

// One footer of a column: nothing, a sum, an average, a count, the value of
// a field of the current record, or a fixed text.
class TColumnFooterXo : public TCollectionItem {
  RUNTIME_CLASS(TColumnFooterXo, TCollectionItem)
 public:
  // An item of a column's Footers.
  explicit TColumnFooterXo(TCollection* collection);
  // The column's single Footer.
  explicit TColumnFooterXo(TColumnXo* column);
  ~TColumnFooterXo() override;
  void Assign(TPersistent* source) override;
  virtual void RestoreDefaults();

  TColumnXo* Column() const { return FColumn; }
  TColumnFooterValues AssignedValues() const { return FAssignedValues; }
  TFooterValueType ValueType() const { return FValueType; }
  void SetValueType(TFooterValueType value);
  const AnsiString& FieldName() const { return FFieldName; }
  void SetFieldName(const AnsiString& value);
  const AnsiString& Value() const { return FValue; }
  void SetValue(const AnsiString& value);
  const AnsiString& DisplayFormat() const { return FDisplayFormat; }
  void SetDisplayFormat(const AnsiString& value);
  bool EndEllipsis() const { return FEndEllipsis; }
  void SetEndEllipsis(bool value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool value);
  // The column field's alignment until set.
  TAlignment Alignment() const;
  void SetAlignment(TAlignment value);
  // The grid's FooterColor until set.
  TColor Color() const;
  void SetColor(TColor value);
  // The grid's FooterFont until set.
  TFont* Font() const;
  void SetFont(TFont* value) { FFont->Assign(value); }
  bool ToolTips() const;
  void SetToolTips(bool value);
  // Whether the setting `value` (read as text by `read`) holds an own value
  // other than the one it shows without it.
  bool OwnValueDiffers(TColumnFooterValue value, const std::function<AnsiString()>& read) const;
  // The sum item that feeds a sum, average or count (nullptr otherwise).
  TDBSum* SumItem() const { return FSumItem; }
  // Binds, rebinds or drops the sum item for the value type.
  void UpdateSumItem();
  // Joining a column's Footers makes the footer that column's.
  void SetCollection(TCollection* value) override;

 private:
  void Init();
  void TakeColumnDefaults();
  TFont* DefaultFont() const;
  TCustomDBGridXo* Grid() const;
  void FontChanged();
  void Changed(bool allItems);
  void RebindColumnFooters();
  void FreeSumItem();

  TColumnXo* FColumn = nullptr;
  TColumnFooterValues FAssignedValues;
  TFooterValueType FValueType = fvtNon;
  AnsiString FFieldName;
  AnsiString FValue;
  AnsiString FDisplayFormat;
  bool FEndEllipsis = false;
  bool FWordWrap = false;
  TAlignment FAlignment = taLeftJustify;
  TColor FColor = clWindow;
  bool FToolTips = false;
  std::unique_ptr<TFont> FFont;
  bool FCopyingFont = false;
  TDBSum* FSumItem = nullptr;
};

// The footers of a column, one per footer row.
class TColumnFootersXo : public TCollection {
  RUNTIME_CLASS(TColumnFootersXo, TCollection)
 public:
  explicit TColumnFootersXo(TColumnXo* column);
  TColumnXo* Column() const { return FColumn; }
  TColumnFooterXo* Add() { return static_cast<TColumnFooterXo*>(TCollection::Add()); }
  TColumnFooterXo* operator[](Integer index) const {
    return static_cast<TColumnFooterXo*>(Items(index));
  }

 protected:
  TPersistent* GetOwner() const override;

 private:
  TColumnXo* FColumn;
};

// The hint of a data cell, filled by the grid and open to OnDataHintShow.
struct TDBGridXoDataHintParams {
  TPoint HintPos;  // client coordinates while in the record
  Integer HintMaxWidth = 0;
  TColor HintColor = clInfoBk;
  TFont* HintFont = nullptr;
  TRect CursorRect;
  Integer ReshowTimeout = 0;
  Integer HideTimeout = 0;
  AnsiString HintStr;
};
using TDBGridXoDataHintShowEvent = std::function<void(
    TCustomDBGridXo* sender, TPoint cursorPos, TGridCoord cell, TPoint inCellCursorPos,
    TColumnXo* column, TDBGridXoDataHintParams& params, bool& processed)>;
using TDBGridXoHintShowPauseEvent = std::function<void(
    TCustomDBGridXo* sender, TPoint cursorPos, TGridCoord cell, TPoint inCellCursorPos,
    TColumnXo* column, Integer& hintPause, bool& processed)>;
// The items of a title filter's list; processed skips the grid's own.
using TDBGridXoFillSTFilterListValuesEvent =
    std::function<void(TCustomDBGridXo* grid, TColumnXo* column, TStrings* items, bool& processed)>;

// A column of the data grid: binds one field of the grid's dataset to one
// grid column. Settings without an own value follow the field, the grid or
// the grid's column defaults.
class TColumnXo : public TCollectionItem, public IDropDownBoxOwnerXo {
  RUNTIME_CLASS(TColumnXo, TCollectionItem)
 public:
  explicit TColumnXo(TCollection* collection);
  ~TColumnXo() override;
  void Assign(TPersistent* source) override;
  // Forgets every own value; the defaults apply again.
  virtual void RestoreDefaults();
  void SetIndex(Integer value) override;

  TCustomDBGridXo* Grid() const;
  // True for a column the grid made for a dataset field.
  virtual bool IsDynamic() const { return !FStored; }
  TColumnXoValues AssignedValues() const { return FAssignedValues; }
  // Whether the defaulted setting `value` (of the column or its title, read
  // as text by `read`) holds an own value other than the one it shows
  // without it.
  bool OwnValueDiffers(TColumnXoValue value, const std::function<AnsiString()>& read) const;
  // "Column_<index>_<FieldName>".
  AnsiString GetStorageName() const;
  TColumnValueKindXo GetValueKind() const;

  const AnsiString& FieldName() const { return FFieldName; }
  void SetFieldName(const AnsiString& value);
  // The bound field, looked up by FieldName on first use after a layout;
  // nullptr when there is none (no dataset, or an unknown name).
  TField* Field() const;
  virtual void SetField(TField* value);

  TAlignment Alignment() const;
  virtual void SetAlignment(TAlignment value);
  bool AlwaysShowEditButton() const;
  void SetAlwaysShowEditButton(bool value);
  bool AutoDropDown() const;
  void SetAutoDropDown(bool value);
  bool AutoFitColWidth() const { return FAutoFitColWidth; }
  virtual void SetAutoFitColWidth(bool value);
  TColumnButtonStyleXo ButtonStyle() const { return FButtonStyle; }
  void SetButtonStyle(TColumnButtonStyleXo value);
  bool Checkboxes() const;
  void SetCheckboxes(bool value);
  TColor Color() const;
  void SetColor(TColor value);
  bool DblClickNextVal() const;
  void SetDblClickNextVal(bool value);
  const AnsiString& DisplayFormat() const { return FDisplayFormat; }
  void SetDisplayFormat(const AnsiString& value);
  Integer DropDownRows() const { return FDropDownRows; }
  void SetDropDownRows(Integer value) { FDropDownRows = value; }
  bool DropDownShowTitles() const;
  void SetDropDownShowTitles(bool value);
  bool DropDownSizing() const;
  void SetDropDownSizing(bool value);
  Integer DropDownWidth() const { return FDropDownWidth; }
  void SetDropDownWidth(Integer value);
  const AnsiString& EditMask() const { return FEditMask; }
  void SetEditMask(const AnsiString& value);
  bool EndEllipsis() const;
  void SetEndEllipsis(bool value);
  TFont* Font() const;
  void SetFont(TFont* value);
  bool HideDuplicates() const { return FHideDuplicates; }
  virtual void SetHideDuplicates(bool value);
  bool HighlightRequired() const;
  virtual void SetHighlightRequired(bool value);
  long double Increment() const { return FIncrement; }
  void SetIncrement(long double value) { FIncrement = value; }
  // Field texts that PickList shows in their place (same positions).
  TStrings* KeyList() const;
  void SetKeyList(TStrings* value);
  TTextLayout Layout() const;
  void SetLayout(TTextLayout value);
  AnsiString LookupDisplayFields() const;
  virtual void SetLookupDisplayFields(const AnsiString& value);
  Integer MaxWidth() const { return FMaxWidth; }
  void SetMaxWidth(Integer value);
  Integer MinWidth() const { return FMinWidth; }
  void SetMinWidth(Integer value);
  Integer NotInKeyListIndex() const { return FNotInKeyListIndex; }
  void SetNotInKeyListIndex(Integer value);
  TStrings* PickList() const;
  void SetPickList(TStrings* value);
  TPopupMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TPopupMenu* value);
  bool ReadOnly() const;
  virtual void SetReadOnly(bool value);
  bool ShowImageAndText() const { return FShowImageAndText; }
  void SetShowImageAndText(bool value);
  TSTColumnFilterXo* STFilter() const { return FSTFilter.get(); }
  // The distinct values the title filter's list offers, kept from their
  // first use until the field or the list source changes.
  IMemTableDataFieldValueListXo* ValueList() const { return FValueList.get(); }
  void SetValueList(std::unique_ptr<IMemTableDataFieldValueListXo> value) {
    FValueList = std::move(value);
  }
  Integer Tag() const { return FTag; }
  void SetTag(Integer value) { FTag = value; }
  bool TextEditing() const;
  void SetTextEditing(bool value);
  TColumnTitleXo* Title() const { return FTitle.get(); }
  void SetTitle(TColumnTitleXo* value) { FTitle->Assign(value); }
  bool ToolTips() const;
  void SetToolTips(bool value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool value);
  Integer Width() const;
  virtual void SetWidth(Integer value);
  bool WordWrap() const;
  virtual void SetWordWrap(bool value);

  // The width that the grid gives the column without an own Width: from
  // the field's DisplayWidth in the column font, else the grid's default.
  Integer DefaultWidth() const;
  // W within MinWidth and MaxWidth.
  Integer ClampWidth(Integer width) const;
  // The base width that automatic fitting distributes from.
  Integer AutoFitBaseWidth() const { return FAutoFitBaseWidth; }
  void SetAutoFitBaseWidth(Integer value) { FAutoFitBaseWidth = value; }
  // Width plus the grouping indent for the grid's first visible column.
  Integer GetWidthWithGroupIndent() const;
  // Copies the grid font into the own one while it is not assigned.
  void RefreshDefaultFont() const;

  // The text the cell shows for the current record: empty without a
  // field; through KeyList and PickList when KeyList has items; else the
  // field's display text.
  AnsiString GetDisplayText() const;
  // The text the in-place editor starts with for the current record, and
  // with it the key that goes with that text (the key fields' value of a
  // lookup field, else Null).
  AnsiString GetEditText(Variant& keyValue) const;

  // The extra buttons of the in-place editor, after its default button.
  TEditButtonsXo* EditButtons() const;
  // A click of the editor's default button; handled skips the rest.
  TButtonClickEventXo OnEditButtonClick;
  TButtonDownEventXo OnEditButtonDown;
  // The texts recently written through the column, offered by the in-place
  // editor while it is active.
  TMRUListXo* MRUList() const { return FMRUList.get(); }
  void SetMRUList(TMRUListXo* value) { FMRUList->Assign(value); }

  // --- the lookup drop-down -----------------------------------------------------------
  // A row above the lookup list that stands for a value of its own; cells
  // whose key equals its Value show its first cell's text.
  TSpecRowXo* DropDownSpecRow() const { return FDropDownSpecRow.get(); }
  void SetDropDownSpecRow(TSpecRowXo* value) { FDropDownSpecRow->Assign(value); }
  // The grid the in-place editor drops down over the lookup list, made on
  // first use and owned by the column.
  TPopupDataGridXo* DataList() const;
  // The lookup drop-down's settings; its ListSource lists in place of the
  // field's lookup dataset.
  TColumnDropDownBoxXo* DropDownBox() const { return FDropDownBox.get(); }
  void SetDropDownBox(TColumnDropDownBoxXo* value) { FDropDownBox->Assign(value); }
  // The list the drop-down shows: the dataset of DropDownBox's ListSource,
  // else the field's lookup dataset.
  TDataSet* ListDataSet() const;
  // Finds a text among the list dataset's display values (ignoring case; a
  // partial text matches a value that begins with it): the value's text
  // and the key fields' value that go with it.
  bool FindListText(const AnsiString& text, bool partial, AnsiString& found, Variant& key) const;
  // Let a text that its lookup or pick list lacks into the cell.
  TNotInListEventXo OnNotInList;
  // The column's say after the grid's events of the same names.
  TDBGridXoDataHintShowEvent OnDataHintShow;
  TDBGridXoHintShowPauseEvent OnHintShowPause;
  TDBGridXoFillSTFilterListValuesEvent OnFillSTFilterListValues;
  // IDropDownBoxOwnerXo.
  void ListSourceChanged(TDataSource* source) override;
  ILookupDropDownXo* GetLookupGrid() override;
  TDBLookupGridXoOptions GetLookupOptions() override;
  void SetLookupOptions(TDBLookupGridXoOptions value) override;
  // The drop-down grid's own events (reaching them makes the grid).
  TCheckTitleXoBtnEvent& OnDropDownBoxCheckButton();
  TDrawColumnXoCellEvent& OnDropDownBoxDrawColumnCell();
  TGetCellXoParamsEvent& OnDropDownBoxGetCellParams();
  TNotifyEvent& OnDropDownBoxSortMarkingChanged();
  TTitleXoClickEvent& OnDropDownBoxTitleBtnClick();

  // The column's say in the key and the key text of its grouping level.
  TDBGridXoColumnGroupGetKeyValueEvent OnGroupGetKeyValue;
  TDBGridXoDataGroupGetKeyValueAsTextEvent OnGroupGetKeyValueAsText;

  // --- row panel placement ------------------------------------------------------------
  // The panel line where the column's cell starts (from 0) and the lines it
  // spans (at least 1).
  Integer PanelLine() const { return FPanelLine; }
  void SetPanelLine(Integer value);
  Integer PanelLineCount() const { return FPanelLineCount; }
  void SetPanelLineCount(Integer value);
  // Where the last row-panel layout put the column's cell, relative to the
  // panel, and its data area (the cell less a leading group indent).
  const TRect& PanelCell() const { return FPanelCell; }
  Integer PanelDataLeft() const { return FPanelDataLeft; }
  Integer PanelDataWidth() const { return FPanelDataWidth; }

  // --- images, cell events and footers ------------------------------------------
  TCustomImageList* ImageList() const { return FImageList; }
  void SetImageList(TCustomImageList* value);
  const TGetColCellParamsEventXo& OnGetCellParams() const { return FOnGetCellParams; }
  // Repaints the grid.
  void SetOnGetCellParams(TGetColCellParamsEventXo value);
  TDBGridXoAdvDrawColumnDataEvent OnAdvDrawDataCell;
  TOnColumnCheckDrawRequiredStateEventXo OnCheckDrawRequiredState;
  TColCellUpdateDataEventXo OnUpdateData;
  // Runs OnGetCellParams.
  virtual void GetColCellParams(bool editMode, TColCellParamsXo* params);
  // Fills params from the column and its value in the current record.
  void FillColCellParams(TColCellParamsXo* params);
  TColumnFooterXo* Footer() const { return FFooter.get(); }
  void SetFooter(TColumnFooterXo* value) { FFooter->Assign(value); }
  TColumnFootersXo* Footers() const { return FFooters.get(); }
  void SetFooters(TColumnFootersXo* value) { FFooters->Assign(value); }
  // Footers[row] while there is one, else Footer.
  TColumnFooterXo* GetUsedFooter(Integer row) const;
  void RebindFooters();

  // --- column values -----------------------------------------------------------------
  // The text of the value itself (text export, incremental search).
  AnsiString GetValueText() const;
  // The field's unformatted text (the display text for key-list and lookup
  // columns); empty without a field.
  AnsiString GetCellEditText() const;
  AnsiString GetEditMaskText() const;
  Integer GetImageIndex() const;
  // 0 unchecked, 1 checked, 2 grayed.
  Integer GetCheckboxState() const;
  void SetCheckboxState(Integer state);
  // Steps the value forward (increment 1) or backward.
  void SetNextFieldValue(long double increment);
  // Whether the cell can be changed; with tryEdit the dataset goes into
  // edit state.
  bool CanModify(bool tryEdit);
  bool AcceptsKey(char key) const;
  AnsiString FilterAcceptedChars(const AnsiString& text) const;
  void UpdateDataValues(const AnsiString& text, const Variant& value, bool useText);
  bool IsInputColumn() const;
  bool GetTextEditing();
  // Fits the width to the title, the data and the footers.
  void OptimizeWidth();

 protected:
  AnsiString GetDisplayName() const override;
  // The row-panel placement as "InRowLinePos" and "InRowLineHeight", and
  // the owned objects and references among the published properties.
  void DefineProperties(TFiler* filer) override;

 private:
  bool Assigned(TColumnXoValue value) const { return FAssignedValues.Contains(value); }
  void SetAssigned(TColumnXoValue value) { FAssignedValues.Include(value); }
  TColumnDefValuesXo* DefValues() const;
  bool LinkActive() const;
  // Sets a column-default flag setting: stores and marks it assigned.
  void SetDefValue(bool& own, bool value, TColumnXoValue flag);
  void FontChanged();
  void ForgetField() { FField = nullptr; }
  void DropDownSpecRowChanged();
  // The key fields' values equal the special row's Value, or the row
  // stands for values the lookup does not find.
  bool ShowsSpecRow(const TField* field) const;

  bool FStored = true;
  TColumnXoValues FAssignedValues;
  AnsiString FFieldName;
  mutable TField* FField = nullptr;
  Integer FAutoFitBaseWidth = 0;
  std::unique_ptr<TFont> FFont;
  bool FCopyingFont = false;
  std::unique_ptr<TColumnTitleXo> FTitle;
  std::unique_ptr<TSTColumnFilterXo> FSTFilter;
  std::unique_ptr<IMemTableDataFieldValueListXo> FValueList;
  mutable std::unique_ptr<TStringList> FKeyList;
  mutable std::unique_ptr<TStringList> FPickList;
  TAlignment FAlignment = taLeftJustify;
  bool FAlwaysShowEditButton = false;
  bool FAutoDropDown = false;
  bool FAutoFitColWidth = true;
  TColumnButtonStyleXo FButtonStyle = cbsAuto;
  bool FCheckboxes = false;
  TColor FColor = clWindow;
  bool FDblClickNextVal = false;
  AnsiString FDisplayFormat;
  Integer FDropDownRows = 7;
  bool FDropDownShowTitles = false;
  bool FDropDownSizing = false;
  Integer FDropDownWidth = 0;
  AnsiString FEditMask;
  bool FEndEllipsis = false;
  bool FHideDuplicates = false;
  bool FHighlightRequired = false;
  long double FIncrement = 1;
  TTextLayout FLayout = tlTop;
  AnsiString FLookupDisplayFields;
  Integer FMaxWidth = 0;
  Integer FMinWidth = 0;
  Integer FNotInKeyListIndex = -1;
  TPopupMenu* FPopupMenu = nullptr;
  bool FReadOnly = false;
  bool FShowImageAndText = false;
  Integer FTag = 0;
  bool FTextEditing = true;
  bool FToolTips = false;
  bool FVisible = true;
  Integer FWidth = 0;
  bool FWordWrap = false;
  TCustomImageList* FImageList = nullptr;
  TGetColCellParamsEventXo FOnGetCellParams;
  std::unique_ptr<TColumnFooterXo> FFooter;
  std::unique_ptr<TColumnFootersXo> FFooters;
  Integer FPanelLine = 0;
  Integer FPanelLineCount = 1;
  TRect FPanelCell;
  Integer FPanelDataLeft = 0;
  Integer FPanelDataWidth = 0;
  mutable std::unique_ptr<TEditButtonsXo> FEditButtons;
  std::unique_ptr<TMRUListXo> FMRUList;
  std::unique_ptr<TSpecRowXo> FDropDownSpecRow;
  mutable std::unique_ptr<TPopupDataGridXo> FDataList;
  std::unique_ptr<TColumnDropDownBoxXo> FDropDownBox;

  friend class TColumnTitleXo;
  friend class TDBGridColumnsXo;
  friend class TCustomDBGridXo;
  friend class TGridDataLinkXo;
};

// The published column class of the data grid.
class TDBGridColumnXo : public TColumnXo {
  RUNTIME_CLASS(TDBGridColumnXo, TColumnXo)
 public:
  using TColumnXo::TColumnXo;
};

// Grid-wide defaults of column titles.
class TColumnTitleDefValuesXo : public TPersistent {
  RUNTIME_CLASS(TColumnTitleDefValuesXo, TPersistent)
 public:
  explicit TColumnTitleDefValuesXo(TColumnDefValuesXo* owner) : FOwner(owner) {}
  void Assign(TPersistent* source) override;
  // centred under a multi-line title, else left.
  TAlignment Alignment() const;
  void SetAlignment(TAlignment value);
  // The grid's FixedColor while not assigned.
  TColor Color() const;
  void SetColor(TColor value);
  bool EndEllipsis() const { return FEndEllipsis; }
  void SetEndEllipsis(bool value);
  TTextOrientationXo Orientation() const { return FOrientation; }
  void SetOrientation(TTextOrientationXo value);
  bool TitleButton() const { return FTitleButton; }
  void SetTitleButton(bool value) { FTitleButton = value; }
  bool ToolTips() const { return FToolTips; }
  void SetToolTips(bool value) { FToolTips = value; }
  bool IsAlignmentStored() const;
  bool IsColorStored() const;

 private:
  TCustomDBGridXo* Grid() const;
  TColumnDefValuesXo* FOwner;
  bool FAlignmentAssigned = false;
  bool FColorAssigned = false;
  TAlignment FAlignment = taLeftJustify;
  TColor FColor = clBtnFace;
  bool FEndEllipsis = false;
  TTextOrientationXo FOrientation = tohHorizontal;
  bool FTitleButton = false;
  bool FToolTips = false;
};

// Grid-wide defaults of column footers.
class TColumnFooterDefValuesXo : public TPersistent {
  RUNTIME_CLASS(TColumnFooterDefValuesXo, TPersistent)
 public:
  void Assign(TPersistent* source) override;
  bool ToolTips = false;
};

// Grid-wide defaults of columns.
class TColumnDefValuesXo : public TPersistent {
  RUNTIME_CLASS(TColumnDefValuesXo, TPersistent)
 public:
  explicit TColumnDefValuesXo(TCustomDBGridXo* grid);
  ~TColumnDefValuesXo() override;
  void Assign(TPersistent* source) override;
  TCustomDBGridXo* Grid() const { return FGrid; }

  bool AlwaysShowEditButton() const { return FAlwaysShowEditButton; }
  void SetAlwaysShowEditButton(bool value);
  bool AutoDropDown = false;
  bool DblClickNextVal = false;
  bool DropDownShowTitles = false;
  bool DropDownSizing = false;
  bool EndEllipsis() const { return FEndEllipsis; }
  void SetEndEllipsis(bool value);
  bool HighlightRequired() const { return FHighlightRequired; }
  void SetHighlightRequired(bool value);
  TTextLayout Layout() const { return FLayout; }
  void SetLayout(TTextLayout value);
  bool ToolTips = false;
  TColumnTitleDefValuesXo* Title() const { return FTitle.get(); }
  TColumnFooterDefValuesXo* Footer() const { return FFooter.get(); }

 private:
  void Repaint() const;
  TCustomDBGridXo* FGrid;
  std::unique_ptr<TColumnTitleDefValuesXo> FTitle;
  std::unique_ptr<TColumnFooterDefValuesXo> FFooter;
  bool FAlwaysShowEditButton = false;
  bool FEndEllipsis = false;
  bool FHighlightRequired = false;
  TTextLayout FLayout = tlTop;
};

class TDBGridXoColumnDefValuesXo : public TColumnDefValuesXo {
  RUNTIME_CLASS(TDBGridXoColumnDefValuesXo, TColumnDefValuesXo)
 public:
  using TColumnDefValuesXo::TColumnDefValuesXo;
};

// A list of columns that does not own them.
using TColumnsXoList = std::vector<TColumnXo*>;

// The columns of one data grid. The collection is default (its columns
// follow the dataset's fields and are rebuilt by every layout) while it is
// empty or its first column is a default one, customized otherwise.
class TDBGridColumnsXo : public TCollection {
  RUNTIME_CLASS(TDBGridColumnsXo, TCollection)
 public:
  TDBGridColumnsXo(TCustomDBGridXo* grid, TCollectionItemClass columnClass);
  explicit TDBGridColumnsXo(TCustomDBGridXo* grid)
      : TDBGridColumnsXo(grid, CollectionItemClass<TDBGridColumnXo>()) {}
  TCustomDBGridXo* Grid() const { return FGrid; }
  // A stored column at the end.
  TColumnXo* Add() { return static_cast<TColumnXo*>(TCollection::Add()); }
  // A default (not stored) column at the end.
  TColumnXo* AddDefault();
  TColumnXo* operator[](Integer index) const { return static_cast<TColumnXo*>(Items(index)); }
  // True when customized.
  bool GetState() const;
  void Assign(TPersistent* source) override;
  // The first column with that storage name, or nullptr.
  TColumnXo* FindByStorageName(const AnsiString& name) const;
  // The first visible column the user can move to, or nullptr.
  TColumnXo* FirstFocusableColumn() const;
  TColumnXo* LastFocusableColumn() const;
  // From Column by one step forward or backward to the next column the
  // user can move to; Column itself when there is none.
  TColumnXo* NextVisibleColumn(TColumnXo* column, bool forward) const;
  // In the row panel: the nearest visible column on Column's line to its
  // right (forward) or left; with wrap, when there is none, the leftmost of
  // the next line down (forward) or the rightmost of the next line up.
  // Column itself when nothing is found.
  TColumnXo* RowPanelSideNeighbour(TColumnXo* column, bool forward, bool focusableOnly,
                                   bool wrap) const;
  // The nearest visible column on a line below (down) or above Column that
  // overlaps it sideways; Column itself when there is none.
  TColumnXo* RowPanelVerticalNeighbour(TColumnXo* column, bool down) const;
  // As far down, or up, as those steps go from Column.
  TColumnXo* RowPanelBottomColumn(TColumnXo* column) const;
  TColumnXo* RowPanelTopColumn(TColumnXo* column) const;

 protected:
  TPersistent* GetOwner() const override;
  void Update(TCollectionItem* item) override;
  void Notify(TCollectionItem* item, TCollectionNotification action) override;

 private:
  void UpdateColumnWidth(TColumnXo* column);
  bool RowPanelActive() const;
  std::vector<TColumnXo*> PanelColumns() const;
  TCustomDBGridXo* FGrid;
};

// The indicator column's title cell.
class TDBGridXoIndicatorTitle : public TPersistent {
  RUNTIME_CLASS(TDBGridXoIndicatorTitle, TPersistent)
 public:
  TPopupMenu* DropdownMenu = nullptr;
  bool ShowDropDownSign = false;
  bool TitleButton = false;
  bool UseGlobalMenu = true;
};

enum class TDBGridXoIndicatorOption {
  gioShowRowIndicatorXo,
  gioShowRecNoXo,
  gioShowRowselCheckboxesXo
};
using enum TDBGridXoIndicatorOption;
using TDBGridXoIndicatorOptions = TSet<TDBGridXoIndicatorOption>;
enum class TDBGridXoAllowedOperation { alopInsertXo, alopUpdateXo, alopDeleteXo, alopAppendXo };
using enum TDBGridXoAllowedOperation;
using TDBGridXoAllowedOperations = TSet<TDBGridXoAllowedOperation>;

// What a grid cell belongs to.
enum class TCellAreaKindXo { cakIndicator, cakData, cakTitle, cakSubTitle, cakFooter };
using enum TCellAreaKindXo;
struct TCellTypeXo {
  TCellAreaKindXo ColKind = cakIndicator;
  TCellAreaKindXo RowKind = cakTitle;
};

// The data grid's link to its dataset: the map from the columns to the
// dataset's fields, and the dataset's notifications passed to the grid.
class TGridDataLinkXo : public TDataLink {
  RUNTIME_CLASS(TGridDataLinkXo, TDataLink)
 public:
  explicit TGridDataLinkXo(TCustomDBGridXo* grid) : FGrid(grid) {}
  ~TGridDataLinkXo() override { ClearMapping(); }

  TCustomDBGridXo* Grid() const { return FGrid; }
  // Appends the field of that name: tolerant mapping maps a missing name
  // to no field, strict mapping raises the dataset's error.
  bool AddMapping(const AnsiString& fieldName);
  void ClearMapping();
  // The field of map entry index, or nullptr.
  TField* Fields(Integer index) const;
  Integer FieldCount() const { return static_cast<Integer>(FFieldMap.size()); }
  Integer FieldMapCapacity() const { return FCapacity; }
  bool Tolerant() const { return FTolerant; }
  void SetTolerant(bool value) { FTolerant = value; }
  bool DefaultFields() const;
  bool IsModified() const { return FModified; }
  // The editor changed the current cell's value.
  void Modified() { FModified = true; }
  // Takes back an unwritten edit, else cancels the dataset's edit.
  void Reset();
  Integer MoveBy(Integer distance);
  // The bookmark of the current record after the last notification.
  const TBookmark& CurrentBookmark() const { return FBookmark; }
  // True while the grid's layout runs for the dataset's layout change.
  bool InLayoutChange() const { return FInLayoutChange; }

  // The largest field map.
  static constexpr Integer MaxMapSize = 0x0FFFFFFF;

 protected:
  void ActiveChanged() override;
  void DataEvent(TDataEvent event, TEventInfo info) override;
  void DataSetChanged() override;
  void DataSetScrolled(Integer distance) override;
  void EditingChanged() override;
  void FocusControl(TField*& field) override;
  void LayoutChanged() override;
  void RecordChanged(TField* field) override;
  void UpdateData() override;

 private:
  void RememberBookmark();
  TCustomDBGridXo* FGrid;
  std::vector<Integer> FFieldMap;
  Integer FCapacity = 0;
  bool FTolerant = false;
  bool FModified = false;
  bool FInUpdateData = false;
  bool FInLayoutChange = false;
  TBookmark FBookmark;
};

// --- stored column layout ----------------------------------------------------------

// What a layout-storing component saves of a column instead of the column:
// its width (as the base width of automatic fitting while the grid fits
// its columns).
class TColumnXoPropertyInterceptor : public TStoragePropertyInterceptor {
  RUNTIME_CLASS(TColumnXoPropertyInterceptor, TStoragePropertyInterceptor)
 public:
  using TStoragePropertyInterceptor::TStoragePropertyInterceptor;
  TColumnXo* Column() const { return static_cast<TColumnXo*>(Target()); }
  Integer Width() const;
  void SetWidth(Integer value);
};

// What it saves of a grid's columns: their order as the quoted field names,
// separated by commas.
class TColumnsXoPropertyInterceptor : public TStoragePropertyInterceptor {
  RUNTIME_CLASS(TColumnsXoPropertyInterceptor, TStoragePropertyInterceptor)
 public:
  using TStoragePropertyInterceptor::TStoragePropertyInterceptor;
  TDBGridColumnsXo* Columns() const { return static_cast<TDBGridColumnsXo*>(Target()); }
  AnsiString ColumnsIndex() const;
  void SetColumnsIndex(const AnsiString& value);
};

// --- row panel and row detail panel ----------------------------------------------

enum class TGridRowPanelNavKeysNavigationTypeXo { rpntRowToRowXo, rpntCellToCellXo };
using enum TGridRowPanelNavKeysNavigationTypeXo;
enum class TGridRowPanelTabNavigationTypeXo { rpntUpToDownPriorityXo, rpntLeftToRightPriorityXo };
using enum TGridRowPanelTabNavigationTypeXo;

// Records shown as panels: every column at a line and a position of its own.
class TGridRowPanelXo : public TPersistent {
  RUNTIME_CLASS(TGridRowPanelXo, TPersistent)
 public:
  explicit TGridRowPanelXo(TCustomDBGridXo* grid) : FGrid(grid) {}
  void Assign(TPersistent* source) override;
  bool Active() const { return FActive; }
  void SetActive(bool value);
  TGridRowPanelNavKeysNavigationTypeXo NavKeysNavigationType = rpntRowToRowXo;
  TGridRowPanelTabNavigationTypeXo TabNavigationType = rpntUpToDownPriorityXo;
  // The size of the last layout.
  Integer Width() const { return FWidth; }
  Integer Height() const { return FHeight; }

 private:
  friend class TCustomDBGridXo;
  TCustomDBGridXo* FGrid;
  bool FActive = false;
  Integer FWidth = 0;
  Integer FHeight = 0;
};

// The container below the current row that holds the detail panel's
// controls.
class TRowDetailPanelControlXo : public TScrollingWinControl {
  RUNTIME_CLASS(TRowDetailPanelControlXo, TScrollingWinControl)
 public:
  explicit TRowDetailPanelControlXo(TComponent* owner);
  void Dispatch(TMessage& message) override;
  // bsSingle draws a one-pixel frame; a change recreates the window.
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle value);
  // Off: a right click inside the panel shows no menu of the grid.
  bool ParentPopupMenu() const { return FParentPopupMenu; }
  void SetParentPopupMenu(bool value) { FParentPopupMenu = value; }
  // The bevel drawn inside the border; a change recreates the window.
  void SetBevel(TBevelEdges edges, TBevelCut inner, TBevelCut outer, TBevelKind kind,
                Integer width);
  TRect OwnFrameWidths() const override;

 protected:
  void CreateParams(TCreateParams& params) override;

 private:
  void PaintFrame(QPainter& painter) const;
  TBorderStyle FBorderStyle = bsSingle;
  bool FParentPopupMenu = true;
  TBevelEdges FBevelEdges{beLeft, beTop, beRight, beBottom};
  TBevelCut FBevelInner = bvRaised;
  TBevelCut FBevelOuter = bvLowered;
  TBevelKind FBevelKind = bkNone;
  Integer FBevelWidth = 1;
};

using TDBGridXoRowDetailPanelShowEvent =
    std::function<void(TCustomDBGridXo* sender, bool& canShow)>;
using TDBGridXoRowDetailPanelHideEvent =
    std::function<void(TCustomDBGridXo* sender, bool& canHide)>;

// A panel that opens below the current row.
class TRowDetailPanelXo : public TPersistent {
  RUNTIME_CLASS(TRowDetailPanelXo, TPersistent)
 public:
  explicit TRowDetailPanelXo(TCustomDBGridXo* grid);
  void Assign(TPersistent* source) override;
  bool Active() const { return FActive; }
  void SetActive(bool value);
  // 0: to the right edge of the cells.
  Integer Width() const { return FWidth; }
  void SetWidth(Integer value);
  // 0: to the bottom of the client area.
  Integer Height() const { return FHeight; }
  void SetHeight(Integer value);
  // The grid's Color with ParentColor.
  TColor GetColor() const;
  void SetColor(TColor value);
  bool ParentColor() const { return FParentColor; }
  void SetParentColor(bool value);
  // Stored without ParentColor when it differs from the grid's FixedColor.
  bool IsColorStored() const;
  // The control of the panel that takes the focus when the panel is entered.
  TWinControl* ActiveControl() const { return FActiveControl; }
  void SetActiveControl(TWinControl* value);
  TBevelEdges BevelEdges() const { return FBevelEdges; }
  void SetBevelEdges(TBevelEdges value);
  TBevelCut BevelInner() const { return FBevelInner; }
  void SetBevelInner(TBevelCut value);
  TBevelCut BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TBevelCut value);
  TBevelKind BevelKind() const { return FBevelKind; }
  void SetBevelKind(TBevelKind value);
  Integer BevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(Integer value);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle value);
  // Kept by the panel control.
  bool ParentPopupMenu() const;
  void SetParentPopupMenu(bool value);
  bool Shown() const { return FShown; }
  // Opens or closes the panel with the consent of the grid's events.
  void SetShown(bool value);
  // Where the open panel lies in the grid's client area; empty while it
  // does not show.
  TRect PanelRect() const;

 private:
  TCustomDBGridXo* FGrid;
  bool FActive = false;
  Integer FWidth = 0;
  Integer FHeight = 120;
  TColor FColor;
  bool FParentColor = false;
  TWinControl* FActiveControl = nullptr;
  TBevelEdges FBevelEdges{beLeft, beTop, beRight, beBottom};
  TBevelCut FBevelInner = bvRaised;
  TBevelCut FBevelOuter = bvLowered;
  TBevelKind FBevelKind = bkNone;
  Integer FBevelWidth = 1;
  TBorderStyle FBorderStyle = bsSingle;
  bool FShown = false;
};

// --- scroll bars -------------------------------------------------------------

enum class TScrollBarVisibleModeXo { sbAlwaysShowXo, sbNeverShowXo, sbAutoShowXo };
using enum TScrollBarVisibleModeXo;

// The settings of one of the grid's scroll bars, with an optional external
// scroll-bar control that stands in for the window's own bar.
class TDBGridXoScrollBar : public TPersistent {
  RUNTIME_CLASS(TDBGridXoScrollBar, TPersistent)
 public:
  TDBGridXoScrollBar(TCustomDBGridXo* grid, TScrollBarKind kind);
  ~TDBGridXoScrollBar() override;
  void Assign(TPersistent* source) override;

  TCustomDBGridXo* Grid() const { return FGrid; }
  TScrollBarKind Kind() const { return FKind; }
  TScrollBar* ExtScrollBar() const { return FExtScrollBar; }
  void SetExtScrollBar(TScrollBar* value);
  bool Tracking = true;
  TScrollBarVisibleModeXo VisibleMode() const { return FVisibleMode; }
  void SetVisibleMode(TScrollBarVisibleModeXo value);
  bool Visible() const { return FVisibleMode != sbNeverShowXo; }
  void SetVisible(bool value);
  bool SmoothStep() const { return FSmoothStep; }
  void SetSmoothStep(bool value);
  // Whether the bar shows now: the external bar's Visible, else the
  // window's own bar of this kind.
  bool IsScrollBarShowing() const;
  bool IsScrollNeeded() const;
  // The external bar is being destroyed: it is dropped without being
  // touched.
  void ExtScrollBarDestroyed();

 protected:
  virtual void SmoothStepChanged() {}
  bool FSmoothStep = false;

 private:
  void HookBar();
  void UnhookBar();
  TCustomDBGridXo* FGrid;
  TScrollBarKind FKind;
  TScrollBar* FExtScrollBar = nullptr;
  std::function<void(TMessage&)> FOldBarWindowProc;
  TScrollBarVisibleModeXo FVisibleMode = sbAutoShowXo;
};

class THorzDBGridXoScrollBar : public TDBGridXoScrollBar {
  RUNTIME_CLASS(THorzDBGridXoScrollBar, TDBGridXoScrollBar)
 public:
  explicit THorzDBGridXoScrollBar(TCustomDBGridXo* grid);

 protected:
  void SmoothStepChanged() override;
};

class TVertDBGridXoScrollBar : public TDBGridXoScrollBar {
  RUNTIME_CLASS(TVertDBGridXoScrollBar, TDBGridXoScrollBar)
 public:
  explicit TVertDBGridXoScrollBar(TCustomDBGridXo* grid);

 protected:
  void SmoothStepChanged() override;
};

// --- footer sums -------------------------------------------------------------

// The grid's binding of the aggregate engine that feeds its footers.
class TDBGridXoSumList : public TDBSumListProducer {
  RUNTIME_CLASS(TDBGridXoSumList, TDBSumListProducer)
 public:
  // Inactive until switched on; works at design time too.
  explicit TDBGridXoSumList(TCustomDBGridXo* grid);
  // Only for a grid that is not loading.
  void RecomputeAll() override;

 private:
  TCustomDBGridXo* FOwnerGrid;
};

// --- multi-line titles ---------------------------------------------------------

// A node of the tree of title captions: a leaf per column, a group node per
// caption band shared by neighbouring columns. The children of a node form
// a ring through NextSibling.
class THeadTreeNode {
 public:
  THeadTreeNode();
  THeadTreeNode(const AnsiString& text, Integer width, Integer height);
  // A node without a parent frees its whole tree.
  ~THeadTreeNode();
  THeadTreeNode(const THeadTreeNode&) = delete;
  THeadTreeNode& operator=(const THeadTreeNode&) = delete;

  THeadTreeNode* Child = nullptr;
  TColumnXo* Column = nullptr;
  Integer Height = 0;
  THeadTreeNode* Host = nullptr;
  THeadTreeNode* Next = this;
  AnsiString Text;
  Integer VLineWidth = 0;
  Integer Width = 0;
  Integer WIndent = 0;

  // Raise "Node not in Tree" for a node outside this tree.
  THeadTreeNode* AddAfter(THeadTreeNode* node, const AnsiString& text, Integer width,
                          Integer height);
  THeadTreeNode* AddChild(THeadTreeNode* node, const AnsiString& text, Integer width,
                          Integer height);
  void FreeChildren();
  bool Contains(const THeadTreeNode* node) const;
  Integer GetLevel(const THeadTreeNode* node) const;
  // Puts a new node with caption text between the parent of aFrom and the
  // siblings aFrom .. aTo.
  THeadTreeNode* Union(THeadTreeNode* aFrom, THeadTreeNode* aTo, Integer height,
                       const AnsiString& text);
  // Rebuilds the tree from the grid's columns (captions split at "|").
  void BuildFromColumns(TCustomDBGridXo* grid);
};

// --- empty-data information ---------------------------------------------------

// A notice in the middle of the empty data area of a grid whose dataset is
// open but holds no record.
class TGridEmptyDataInfoXo : public TPersistent {
  RUNTIME_CLASS(TGridEmptyDataInfoXo, TPersistent)
 public:
  explicit TGridEmptyDataInfoXo(TCustomDBGridXo* grid);
  ~TGridEmptyDataInfoXo() override;
  // Copies Active, Font, ParentFont and Text.
  void Assign(TPersistent* source) override;

  bool Active() const { return FActive; }
  void SetActive(bool value);
  TFont* Font() const { return FFont.get(); }
  void SetFont(TFont* value) { FFont->Assign(value); }
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool value);
  const AnsiString& Text() const { return FText; }
  void SetText(const AnsiString& value);

  bool ShouldShow() const;
  // Text, else "Нет данных".
  AnsiString GetText() const;
  void Paint();
  // While ParentFont: the grid font's size, name and character set.
  void RefreshDefaultFont();

 private:
  void FontChanged();
  TCustomDBGridXo* FGrid;
  std::unique_ptr<TFont> FFont;
  bool FActive = false;
  bool FParentFont = true;
  bool FCopyingFont = false;
  AnsiString FText;
};
// Selection kinds of the data grid; gstNon is no selection.
enum class TDBGridXoSelectionType { gstRecordBookmarks, gstRectangle, gstColumns, gstAll, gstNon };
using enum TDBGridXoSelectionType;
using TDBGridXoAllowedSelections = TSet<TDBGridXoSelectionType>;
class TBookmarkListXo;
class TDBGridXoSelection;
class TInplaceFilterEditXo;

// What a mouse gesture of the data grid is doing.
enum class TDBGridXoMouseState {
  dgsNormalXo,
  dgsRowSelectingXo,
  dgsColSelectingXo,
  dgsRectSelectingXo,
  dgsIndicatorTitleTrackingXo,
  dgsRecordDraggingXo,
  dgsGroupPanelDraggingXo,
  dgsGroupPanelButtonDownXo,
  dgsPanelCellMovingXo
};
using enum TDBGridXoMouseState;
using TDBGridXoClickEvent = std::function<void(TColumnXo* column)>;
// The cursors of the grid's gestures.
constexpr TCursor crColumnSelectXo = 101;  // "DOWNCURXO"
constexpr TCursor crRowSelectXo = 102;     // "RIGHTCURXO"
constexpr TCursor crRowSelectRtlXo = 103;  // "LEFTCURXO"
class TBMListXo;
// Moves (or, with checkOnly, tells whether it may move) the listed records
// before record number toRecNo.
using TGridMoveRecordsEventXo = std::function<bool(
    TObject* sender, TBMListXo* bookmarks, Integer toRecNo, Integer treeLevel, bool checkOnly)>;

// The clipboard and select-all commands that keys, actions and the
// indicator-title menu may run.
enum class TDBGridXoEditAction { geaCutXo, geaCopyXo, geaPasteXo, geaDeleteXo, geaSelectAllXo };
using enum TDBGridXoEditAction;
using TDBGridXoEditActions = TSet<TDBGridXoEditAction>;

// Narrowings of the cells that show the edit buttons of their columns.
enum class TEditButtonsShowOptionXo {
  sebShowOnlyForCurCellXo,
  sebShowOnlyForCurRowXo,
  sebShowOnlyWhenGridActiveXo,
  sebShowOnlyWhenDataEditingXo
};
using enum TEditButtonsShowOptionXo;
using TEditButtonsShowOptionsXo = TSet<TEditButtonsShowOptionXo>;

// The time-out in milliseconds after which a search that typing starts in a
// grid ends; a negative value: a pause never ends it. Process-wide, 1500 by
// default; a program sets it once at start-up.
extern Integer GridIncrementalSearchTimeout;

// The data-aware grid: the records of a dataset as rows, its fields (or
// columns set in code) as columns, with title rows, an indicator column,
// frozen columns and footer rows.
class TCustomDBGridXo : public TCustomGridXo, public IInplaceEditHolderXo {
  RUNTIME_CLASS(TCustomDBGridXo, TCustomGridXo)
 public:
  explicit TCustomDBGridXo(TComponent* owner);
  ~TCustomDBGridXo() override;

  // --- options and properties ------------------------------------------------
  TDataSource* DataSource() const { return FDataLink->DataSource(); }
  void SetDataSource(TDataSource* value);
  TGridDataLinkXo* DataLink() const { return FDataLink.get(); }
  TDBGridOptions Options() const { return FOptions; }
  void SetOptions(TDBGridOptions value);
  TDBGridXoOptions OptionsXo() const { return FOptionsXo; }
  void SetOptionsXo(TDBGridXoOptions value);
  TDBGridXoIndicatorOptions IndicatorOptions() const { return FIndicatorOptions; }
  void SetIndicatorOptions(TDBGridXoIndicatorOptions value);
  TDBGridXoAllowedOperations AllowedOperations() const { return FAllowedOperations; }
  void SetAllowedOperations(TDBGridXoAllowedOperations value) { FAllowedOperations = value; }
  bool AutoFitColWidths() const { return FAutoFitColWidths; }
  void SetAutoFitColWidths(bool value);
  TColumnDefValuesXo* ColumnDefValues() const { return FColumnDefValues.get(); }
  void SetColumnDefValues(TColumnDefValuesXo* value) { FColumnDefValues->Assign(value); }
  TDBGridColumnsXo* Columns() const { return FColumns.get(); }
  void SetColumns(TDBGridColumnsXo* value) { FColumns->Assign(value); }
  // The grid's own count of trailing columns; the layout gives the core
  // at most this many.
  Integer StoredContraColCount() const { return FContraColCountProp; }
  void SetStoredContraColCount(Integer value);
  bool DefaultDrawing() const { return FDefaultDrawing; }
  void SetDefaultDrawing(bool value) { FDefaultDrawing = value; }
  bool DrawGraphicData() const { return FDrawGraphicData; }
  void SetDrawGraphicData(bool value);
  bool DrawMemoText() const { return FDrawMemoText; }
  void SetDrawMemoText(bool value);
  // Color until assigned.
  TColor EvenRowColor() const { return FEvenRowColorAssigned ? FEvenRowColor : Color(); }
  void SetEvenRowColor(TColor value);
  TColor OddRowColor() const { return FOddRowColorAssigned ? FOddRowColor : Color(); }
  void SetOddRowColor(TColor value);
  bool IsEvenRowColorStored() const { return FEvenRowColorAssigned; }
  bool IsOddRowColorStored() const { return FOddRowColorAssigned; }
  TColor FooterColor() const { return FFooterColor; }
  void SetFooterColor(TColor value);
  TFont* FooterFont() const { return FFooterFont.get(); }
  void SetFooterFont(TFont* value) { FFooterFont->Assign(value); }
  Integer FooterRowCount() const { return FFooterRowCount; }
  void SetFooterRowCount(Integer value);
  Integer FrozenCols() const { return FFrozenCols; }
  void SetFrozenCols(Integer value);
  Integer MinAutoFitWidth() const { return FMinAutoFitWidth; }
  void SetMinAutoFitWidth(Integer value);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value);
  Integer RowHeight() const { return FRowHeight; }
  void SetRowHeight(Integer value);
  Integer RowLines() const { return FRowLines; }
  void SetRowLines(Integer value);
  bool RowSizingAllowed() const { return FRowSizingAllowed; }
  void SetRowSizingAllowed(bool value);
  bool SortLocal() const { return FSortLocal; }
  void SetSortLocal(bool value) { FSortLocal = value; }
  TSTDBGridXoFilter* STFilter() const { return FSTFilter.get(); }
  TFont* TitleFont() const { return FTitleFont.get(); }
  void SetTitleFont(TFont* value);
  Integer TitleHeight() const { return FTitleHeight; }
  void SetTitleHeight(Integer value);
  Integer TitleLines() const { return FTitleLines; }
  void SetTitleLines(Integer value);
  bool UseMultiTitle() const { return FUseMultiTitle; }
  void SetUseMultiTitle(bool value);
  Integer VTitleMargin() const { return FVTitleMargin; }
  void SetVTitleMargin(Integer value);

  TNotifyEvent OnColWidthsChanged;
  std::function<void(TObject* sender, Integer& height)> OnGetRowHeight;

  // --- columns ---------------------------------------------------------------
  // The visible columns in their order.
  const TColumnsXoList& VisibleColumns() const { return FVisibleColumns; }
  // The sort-marked columns by sort index (entries may be nullptr).
  const TColumnsXoList& SortMarkedColumns() const { return FSortMarkedColumns; }
  void RebuildSortMarkedColumns();
  // The first column whose FieldName is fieldName (case-insensitive), or
  // nullptr; FieldColumns raises "Имя поля '%s' не найдено" instead.
  TColumnXo* FindFieldColumn(const AnsiString& fieldName) const;
  TColumnXo* FieldColumns(const AnsiString& fieldName) const;
  virtual void GetDatasetFieldList(std::vector<TField*>& list) const;
  // Scales fonts and column widths by m / d, then the bounds.
  void ChangeScale(Integer m, Integer d) override;

  // --- layout ----------------------------------------------------------------
  void BeginLayout();
  void EndLayout();
  void BeginUpdate();
  void EndUpdate();
  void CancelUpdate();
  bool AcquireLayoutLock();
  // Lays the grid out now, or when the last lock ends.
  virtual void LayoutChanged();
  // Lays the grid out from the message queue.
  void DeferLayout();
  bool LayoutLocked() const { return FLayoutLock > 0; }
  bool Updating() const { return FUpdateLock > 0; }

  Integer IndicatorOffset() const { return FIndicatorOffset; }
  virtual bool HasIndicatorColumn() const;
  virtual bool IsMultiTitleActive() const {
    return FUseMultiTitle && !(FRowPanel && FRowPanel->Active());
  }
  virtual Integer GetTitleRows() const;
  virtual Integer GetSubTitleRows() const { return FSTFilter && FSTFilter->HasFilterRow() ? 1 : 0; }
  Integer GetTopDataOffset() const;
  Integer GetDataRowCount() const { return RowCount() - GetTopDataOffset(); }
  TGridRect GetDataBox() const;
  // Classifies a grid cell and gives its data column and row.
  TCellTypeXo GetCellType(Integer aCol, Integer aRow, Integer& dataCol, Integer& dataRow) const;
  Integer RawToDataColumn(Integer aCol) const { return aCol - FIndicatorOffset; }
  Integer DataToRawColumn(Integer aCol) const { return aCol + FIndicatorOffset; }
  Integer GetIndicatorWidth();
  Integer CalcDefaultRowHeight();
  Integer DefaultDataRowHeight() const { return FDefaultDataRowHeight; }
  Integer TitleRowHeight() const { return FTitleRowHeight; }
  Integer GroupIndent() const { return FGroupIndent; }
  Integer TitleTextSpacing() const { return FTitleTextSpacing; }
  Integer EditButtonHeight() const { return FEditButtonHeight; }
  // True when a data row holds more than one line of the grid font.
  bool RowsHoldSeveralLines() const { return FRowsHoldSeveralLines; }
  // With dghAutoFitRowHeight the current record's tallest column, else the
  // default data row height; OnGetRowHeight has the last word.
  virtual Integer CalcDataRowHeight();
  virtual Integer GetDataRowHeight(Integer dataRow);
  virtual void UpdateDataRowHeight(Integer dataRow);
  virtual void CalcDataRowHeights();
  virtual void UpdateRowHeights();
  virtual void SetColumnAttributes();
  virtual void DefineFieldMap();

  // --- the current column ----------------------------------------------------
  // The current data column: the core's current column less the indicator
  // offset (-1 on the indicator).
  // The row panel's current column while the row panel is active.
  Integer SelectedIndex() const {
    return FRowPanel && FRowPanel->Active() ? FCurrentPanelColumn : Col() - FIndicatorOffset;
  }
  void SetSelectedIndex(Integer value);
  TField* SelectedField() const;
  // Makes aCol current; a frozen column without scrolling.
  void SetCol(Integer aCol);

  // --- rows and records ------------------------------------------------------
  virtual void LinkActive(bool value);
  virtual void DataChanged();
  virtual void Scroll(Integer distance);
  virtual void UpdateActive();
  virtual void UpdateRowCount();
  virtual void RecordChanged(TField* field);
  Integer GetRecNoOfDataRow(Integer dataRow) const;
  void SetRowCountKeepRow(Integer count);
  Integer MoveBy(Integer distance);
  bool IsCurrentDataRow(Integer dataRow) const;
  // The data rows there are: the buffered records, the memory table's rows
  // or the grouped rows.
  Integer GetDataRecordCount() const;
  // Makes dataRow the record the fields read (the link's buffer record, or
  // the memory table's row or the record of a grouped row) until the
  // paired EndDataRowAccess; accesses nest.
  void BeginDataRowAccess(Integer dataRow);
  void EndDataRowAccess();
  // The editor's text and the key that goes with it.
  const AnsiString& EditText() const { return FEditText; }

  // Remember and restore the current record and its place among the
  // records the grid shows, around a walk through the dataset.
  void SaveViewPosition();
  void RestoreViewPosition();

  // Searches the grid's records for a text through the grid centre, with
  // the hourglass shown; treeRange limits a tree's records (0 all branches,
  // 1 expanded branches, 2 the current level, 3 the current branch).
  virtual bool LocateText(const AnsiString& fieldName, const AnsiString& text, Integer matching,
                          Integer direction, Integer options, Integer treeRange = 0);

  TDBGridXoIndicatorTitle* IndicatorTitle() const { return FIndicatorTitle.get(); }
  TGridXoCellMouseEvent OnIndicatorTitleMouseDown;
  // A press on the indicator title cell; the data grid's own file gives
  // its behaviour.
  virtual void IndicatorTitleMouseDown(TGridCoord cell, TMouseButton button, TShiftState shift,
                                       Integer x, Integer y);

  TDBGridXoCenter* Center() const { return FCenter; }
  // The centre forgets its grids as it goes away.
  void ForgetCenter() { FCenter = nullptr; }
  TDBGridXoStyle* Style() const { return FStyle; }
  void ForgetStyle() { FStyle = nullptr; }

  // --- Selection, cell parameters, footers and edit commands --------------
  // (what the exchange formats and the clipboard commands read)
  // The footer's text (see the virtual GetFooterValue below).
  AnsiString GetFooterValue(Integer footerRow, TColumnXo* column);
  // The index in Columns of the current column (-1 on none).
  Integer CurrentColumnIndex() const;
  void SetCurrentColumnIndex(Integer index);
  bool CanCopy() const;
  bool CanPaste() const;
  bool CanCut() const;
  bool CanDelete() const;
  bool CanSelectAll() const;
  // --- selection -------------------------------------------------------------
  TDBGridXoAllowedSelections AllowedSelections() const { return FAllowedSelections; }
  void SetAllowedSelections(TDBGridXoAllowedSelections value);
  // The grid's selection; it hides the core's cell range of the same name.
  TDBGridXoSelection* Selection() const { return FSelection.get(); }
  TBookmarkListXo* SelectedRows() const { return FSelectedRows.get(); }
  TNotifyEvent OnSelectionChanged;
  virtual void SelectionChanged();
  // The grid gained or lost the focus.
  virtual void SelectionFocusChanged();
  bool HasGridFocus() const { return FHasGridFocus; }
  bool IsCellInSelection(Integer dataCol, const TBookmarkStr& bookmark) const;
  virtual bool IsDataCellSelected(Integer aCol, Integer aRow, const TBookmarkStr& bookmark,
                                  Integer dataCol) const;
  bool CanSelectType(TDBGridXoSelectionType type) const;
  void ClearSelection();
  // ClearSelection with dghClearSelection; ends a shift-extension always.
  void AutoClearSelection();
  // Moves the current record, extending the selection of rows (asRows or
  // dgRowSelect) or of a rectangle when select allows it.
  void MoveBySelecting(bool select, Integer distance, bool asRows, bool toEnd);
  // Set at every key press: extending a row selection flips the records'
  // state instead of selecting them.
  bool ToggleMode() const { return FToggleMode; }
  void SetToggleMode(bool value) { FToggleMode = value; }

  // --- keyboard and commands -------------------------------------------------
  TDBGridXoEditActions EditActions() const { return FEditActions; }
  void SetEditActions(TDBGridXoEditActions value) { FEditActions = value; }
  bool CheckCopyAction();
  bool CheckPasteAction();
  bool CheckCutAction();
  bool CheckDeleteAction();
  bool CheckSelectAllAction();
  // Asks before records are deleted (with dgConfirmDelete).
  virtual bool ConfirmDelete();
  // Makes data column index current; a non-zero direction skips hidden
  // columns that way; extend stretches a rectangle selection.
  void SelectDataColumn(Integer index, Integer direction, bool extend);
  // The data rows that fit, footers aside.
  Integer GetVisibleDataRowCount() const { return VisibleRowCount(); }
  // Runs a clipboard or delete command over the selection: the grid's entry
  // to the clipboard routines.
  virtual void ExecuteClipboardCommand(TDBGridXoEditAction command);
  // The edit actions of the action lists; the data link is asked first.
  bool ExecuteAction(TBasicAction* action);
  bool UpdateAction(TBasicAction* action);
  // The standard menu of the indicator title cell, from the grid centre.
  virtual void DefaultBuildIndicatorTitleMenu(TPopupMenu*& menu);
  std::function<void(TCustomDBGridXo* grid, TPopupMenu*& menu)> OnBuildIndicatorTitleMenu;
  bool IndicatorTitlePressed() const { return FIndicatorTitlePressed; }
  TNotifyEvent OnColEnter;
  TNotifyEvent OnColExit;
  // Ctrl+': the current column takes the value of the record before.
  virtual void CopyValueFromPriorRow();

  // --- incremental search ----------------------------------------------------
  // Adds text to the search text and looks for it in the current column.
  void IncrementalSearch(const AnsiString& text, Integer timeout, TLocateTextDirectionXo direction);
  void StopIncSearch();
  bool IncSearching() const { return FIncSearching; }
  const AnsiString& IncSearchText() const { return FIncSearchText; }
  bool IncSearchTimerRunning() const { return FIncSearchTimerRunning; }
  // The timer that ends a search; the grid core's own timer is 1.
  static constexpr UINT_PTR IncSearchTimerId = 2;

  // --- hints -----------------------------------------------------------------
  TDBGridXoDataHintShowEvent OnDataHintShow;
  TDBGridXoHintShowPauseEvent OnHintShowPause;
  // The font tool tips show in (the cell's font).
  TFont* HintFont() const;

  // --- mouse -----------------------------------------------------------------
  TDBGridXoClickEvent OnCellClick;
  TDBGridXoClickEvent OnTitleClick;
  TTitleXoClickEvent OnTitleBtnClick;
  TCheckTitleXoBtnEvent OnCheckButton;
  TNotifyEvent OnSortMarkingChanged;
  TMovedEvent OnColumnMoved;
  virtual void CellClick(TColumnXo* column);
  virtual void TitleClick(TColumnXo* column);
  virtual void TitleBtnClick(Integer aCol, TColumnXo* column);
  virtual void CheckTitleButton(Integer aCol, bool& enabled);
  // The sort markers changed by title clicks: the event, else the centre
  // sorts the dataset.
  virtual void SortMarkingChanged();
  // Ends every mouse gesture of the grid.
  void StopTracking();
  TDBGridXoMouseState MouseState() const { return FMouseState; }
  // The grid column of the title shown pressed, or -1.
  Integer PressedTitleCol() const { return FPressedTitleDown ? FPressedTitleCol : -1; }
  // True where a press on the first title row selects the column.
  bool IsColumnSelectZone(Integer x, Integer y);
  // The cursor that shows where a press selects columns or records;
  // crDefault elsewhere.
  TCursor GestureCursorAt(Integer x, Integer y);
  // Timer 1 of the grid's gestures.
  void StartTimer(Integer elapse);
  void StopTimer();
  // One step of scrolling while a selection is dragged beyond the data.
  virtual void ColsSelectingAutoScroll();
  // The pixels from the press within which a title press stays a click.
  static constexpr Integer TitleDragThreshold = 3;
  static constexpr Integer ColumnSelectZoneHeight = 7;

  // --- in-place editor -------------------------------------------------------
  // The key that goes with EditText (lookup keys, KeyList items), or Null.
  const Variant& EditKeyValue() const { return FEditKeyValue; }
  // Whether the current cell's value may change now; puts the record into
  // edit state and marks the link modified when it may.
  bool CanEditModifyData();
  bool DataEditingAllowed() const;
  bool GetAlwaysShowEditor() const;
  void UpdateEditorVisibility();
  // Whether the editor shows the user's change of the current cell, which
  // the field takes only when the record is posted or the cell left.
  bool EditorHoldsChange() const;
  // Whether the current column's field shows otherwise than the editor's
  // text (the column's edit text: a pick-list item for its key, say).
  bool FieldDiffersFromEditText() const;
  // After a new layout (the grid resized): the editor moves with its
  // cell and keeps the user's change; an unchanged editor loads anew.
  void RelayoutEditor();
  // Writes the edit text and key into the current column's field.
  virtual void UpdateData();
  virtual void EditButtonClick();
  TNotifyEvent OnEditButtonClick;

  // --- title-row filter ------------------------------------------------------
  // Applies the column conditions to the dataset and repaints.
  void ApplyFilterAndRefresh();
  virtual void ApplyFilter();
  // Empties every column's condition; the caller applies.
  void ClearAllFilters();
  TNotifyEvent OnApplyFilter;

  // --- filter editing --------------------------------------------------------
  // True for a visible column with a visible filter and a filter row.
  bool HasFilterCell(Integer index) const;
  AnsiString GetFilterText(Integer index) const;
  // True for the grid row just above the data.
  bool IsFilterRow(Integer aCol, Integer aRow) const;
  bool FilterEditMode() const { return FFilterEditMode; }
  Integer FilterCol() const { return FFilterCol; }
  TInplaceFilterEditXo* FilterEditor() const { return FFilterEditor; }
  void StartFilterEdit(Integer index);
  void EndFilterEdit();
  void SetFilterEditMode(bool value);
  void HideFilterEditor();
  void UpdateFilterEditor(bool reset);
  void MoveFilterEdit(bool forward, bool toEnd);
  virtual bool CanShowFilterEditor() const;
  virtual void InitFilterEditor(Integer index);
  virtual void ApplyFilterEditText(Integer index);
  // The items of a column's filter list: the events, else the specials
  // and the column's values; width grows to the widest special item.
  void FillFilterList(TSTColumnFilterXo* filter, TStrings* items, Integer& width,
                      TPopupListboxXo* list);
  virtual void DefaultFillFilterList(TSTColumnFilterXo* filter, TStrings* items);
  // The grid's value-list provider: the distinct values of a column's
  // field in the grid's dataset.
  virtual std::unique_ptr<IMemTableDataFieldValueListXo> CreateFieldValueList(TColumnXo* column);
  TDBGridXoFillSTFilterListValuesEvent OnFillSTFilterListValues;
  // The list that drops down from a column title, or under another place
  // that stands for it (client coordinates).
  void DropDownColumnTitleFilter(TColumnXo* column);
  void DropDownColumnTitleFilter(TColumnXo* column, const TRect& under);
  void CloseTitleFilterList(bool accept);
  // Paints a cell of the filter row; true when it shows highlighted.
  virtual bool PaintFilterCell(Integer aCol, Integer aRow, const TRect& rect, TGridDrawState state);
  // The funnel of a title whose column has a condition.
  virtual void DrawFilterMarker(const TRect& rect, bool highlighted);
  bool TitleFilterListOpen() const { return FTitleListOpen; }
  TColumnXo* TitleFilterListColumn() const { return FTitleListColumn; }
  TPopupListboxXo* TitleFilterList() const { return FTitleList; }

  // --- record drag and drop --------------------------------------------------
  TGridMoveRecordsEventXo OnMoveRecords;
  // Whether a press at x, y starts (checkOnly: would start) a drag of the
  // selected records or of the pressed one; without checkOnly it starts.
  virtual bool CheckBeginRecordsDrag(Integer x, Integer y, bool checkOnly);
  virtual bool BeginRecordsDrag(Integer& sourceRow, Integer& targetRow, TPoint point);
  // The marker line's left edge for a target row.
  virtual Integer GetRecordsDragTarget(Integer row, TPoint point, Integer& treeLevel);
  virtual void RecordsDragMove(TPoint point, Integer row);
  virtual void EndRecordsDrag(Integer x, Integer y, bool drop);
  virtual bool MoveSelectedRecords(Integer toDataRow, Integer treeLevel, bool checkOnly);
  virtual bool MoveRecords(TBMListXo* bookmarks, Integer toDataRow, bool checkOnly,
                           Integer treeLevel);
  virtual bool DefaultMoveRecords(TBMListXo* bookmarks, Integer toRecNo, bool checkOnly,
                                  Integer treeLevel);
  // The grid rows the dragged records come from and would land at.
  Integer DragSourceRow() const { return FDragSourceRow; }
  Integer DragTargetRow() const { return FDragTargetRow; }
  // The tree levels of the dragged records and of their landing place (-1
  // outside the tree view).
  Integer DragSourceLevel() const { return FDragSourceLevel; }
  Integer DragTargetLevel() const { return FDragTargetLevel; }

  // The message that runs a deferred layout.
  static constexpr UINT CM_DEFERLAYOUT = WM_USER + 100;

  // --- scroll bars and scrolling ------------------------------------------------
  TDBGridXoScrollBar* HorzScrollBar() const { return FHorzScrollBar.get(); }
  TDBGridXoScrollBar* VertScrollBar() const { return FVertScrollBar.get(); }
  virtual void UpdateVertScrollBar();
  virtual void UpdateHorzExtScrollBar();
  // Runs the resize that arrived while a layout lock was held.
  virtual void ProcessDeferredResize();
  bool DeferredResizePending() const { return FDeferredResize; }
  TNotifyEvent OnScrollPositionChanged;

  // --- footers -------------------------------------------------------------------
  TDBGridXoSumList* SumList() const { return FSumList.get(); }
  // Takes the other list's settings; the sums stay those of the grid's own
  // footers, the notifications and the dataset the grid's.
  void SetSumList(TDBGridXoSumList* value);
  TNotifyEvent OnSumListRecalcAll;
  TNotifyEvent OnSumListAfterRecalcAll;
  void InvalidateFooterRows();
  void InvalidateTitleRows();

  // --- cell drawing -------------------------------------------------------------
  // Writes a cell text, mirrored under right-to-left reading.
  void WriteCellText(TColumnXo* column, TCanvas* canvas, Integer shiftRight, Integer shiftLeft,
                     bool endEllipsis, bool wordWrap, TTextLayout layout, TAlignment alignment,
                     const AnsiString& text, Integer marginY, Integer marginX, bool opaque,
                     const TRect& rect);
  // state: 0 unchecked, 1 checked, 2 grayed.
  void DrawCellCheckBox(TCanvas* canvas, const TRect& rect, Integer state, bool enabled, bool hot,
                        bool flat, bool pressed, TButtonElementKindXo kind, TColor color);
  // An in-cell button; fade 0..100 lets that percentage of the cell show
  // through it.
  void DrawCellButton(TColumnXo* column, TCanvas* canvas, Integer imageIndex,
                      TCustomImageList* images, Integer fade, TGraphic* graphic, TColor color,
                      bool enabled, bool flat, bool hot, bool pressed, const TRect& clipRect,
                      const TRect& buttonRect, TEditButtonStyleXo kind);
  // The 3D edges of a cell.
  void DrawCellFrame(TCanvas* canvas, const TRect& rect, bool a, bool b, bool pressed, bool down);
  // A blob field as a picture (DrawGraphicData) or as its text.
  virtual void DrawBlobData(TColumnXo* column, const TRect& rect);
  // The picture a blob field holds; empty when it holds none.
  static std::unique_ptr<TBitmap> LoadFieldPicture(TField* field);
  // Switches the canvas between the plain and the mirrored mapping.
  void ChangeCanvasOrientation(bool mirrored);
  // A rectangle of the mirrored canvas in plain coordinates.
  TRect MirroredRect(const TRect& rect) const;
  // Shares the client width among the visible auto-fit columns once.
  void AutoFitColumnWidths();
  // The tree view of a dataset that offers it: 18 pixels a level of the
  // current record in the first visible column, lines and expand boxes.
  static constexpr Integer TreeLevelWidth = 18;
  IMemTableXo* TreeMemTable() const;
  bool IsTreeView() const;
  Integer GetTreeAreaWidth() const;
  // Draws the tree elements of the current record at the left of rect,
  // which then starts after them.
  void DrawTreeLines(TCanvas* canvas, TRect& rect, bool linesOnly, bool rowLineMode);
  virtual void PaintTreeNodeArea(Integer dataCol, Integer dataRow, bool is3D, const TRect& rect,
                                 TGridDrawState state);
  // Whether the point lies in the tree area of a data cell; unless
  // checkOnly, a press on the record's own box expands or collapses it.
  virtual bool CheckTreeExpandButton(Integer x, Integer y, bool checkOnly);
  // Expands or collapses the tree record with a record number, keeping the
  // current record unless the table names another one.
  void SetTreeRecordExpanded(Integer recNo, bool expand);

  // --- cell painting ------------------------------------------------------------
  TGetCellXoParamsEvent OnGetCellParams;
  TDBGridXoAdvDrawColumnDataEvent OnAdvDrawDataCell;
  TDrawColumnXoCellEvent OnDrawColumnCell;
  TDrawDataCellEvent OnDrawDataCell;
  // The grid's cell parameters, refilled for every cell.
  TColCellParamsXo* CellParams() const { return FCellParams.get(); }
  // The font that column parameters get outside painting.
  TFont* ScratchFont() const { return FScratchFont.get(); }
  virtual bool IsCell3D(Integer aCol, Integer aRow, TGridDrawState state, const TRect& rect) const;
  virtual bool IsThemedDrawing(Integer aCol, Integer aRow, bool is3D, TGridCoord areaCell,
                               TGridDrawState state, Integer dataCol, Integer dataRow) const;
  void PaintFixedCellBackground(bool themed, const TRect& rect, bool pressed, bool highlighted,
                                const TRect& clipRect, bool is3D);
  virtual bool GetFixedCellHighlight(Integer aCol, Integer aRow, TFont* font, TColor& color,
                                     bool highlighted, TGridDrawState state, TGridCoord areaCell,
                                     Integer dataRow, Integer dataCol);
  virtual bool HighlightDataCell(Integer dataCol, Integer dataRow, TFont* font, TColor& background,
                                 TGridDrawState state, const AnsiString& text);
  bool IsSameAsNeighbourText(TColumnXo* column, const AnsiString& text, bool previous);
  // Whether any column hides duplicate values.
  bool AnyColumnHidesDuplicates() const;
  // The button that cells of the column show with AlwaysShowEditButton, from
  // its ButtonStyle and its value kind; false when it shows none.
  virtual bool GetCellButtonStyle(TColumnXo* column, TEditButtonStyleXo& style) const;
  // Which cells show the buttons of columns with AlwaysShowEditButton;
  // changing it repaints.
  TEditButtonsShowOptionsXo EditButtonsShowOptions() const { return FEditButtonsShowOptions; }
  void SetEditButtonsShowOptions(TEditButtonsShowOptionsXo value);
  // Whether the cell shows its column's buttons (AlwaysShowEditButton
  // narrowed by EditButtonsShowOptions).
  bool IsCellEditButtonShown(TColumnXo* column, Integer aCol, Integer aRow) const;
  // The width the column's cell buttons take at the right of its cells:
  // its own button and every visible extra one; 0 without buttons.
  Integer GetCellButtonsWidth(TColumnXo* column) const;

  // What painting asks of the selection.
  virtual bool SelectionIsEmpty() const;
  virtual bool SelectionIsAll() const;
  // The columns of a column or whole-grid selection, for width fitting.
  virtual void GetSelectedColumns(TColumnsXoList& columns) const;

  // --- indicator and hot tracking -------------------------------------------------
  virtual bool IsIndicatorRowSelected(Integer dataCol) const;
  void InvalidateIndicatorRow();
  // The in-cell button under a point (relative to the cell): -1 none, 0 the
  // column's own button, n the n-th extra button.
  Integer GetCellButtonAt(Integer aCol, Integer aRow, Integer y, Integer x, TColumnXo* column);
  bool UseThemedFixedCells() const;
  Integer HotCellButton() const { return FHotCellButton; }

  // --- multi-line titles -----------------------------------------------------------
  TCustomImageList* TitleImages() const { return FTitleImages; }
  void SetTitleImages(TCustomImageList* value);
  std::function<void(TObject* sender, TColumnXo* column, TFont* font, TColor& background,
                     TSortMarkerXo& sortMarker, bool isDown)>
      OnGetBtnParams;
  THeadTreeNode* HeadTree() const { return FHeadTree.get(); }
  // The leaf of each column while multi-titles are active.
  THeadTreeNode* LeafOfColumn(Integer index) const;
  Integer SetTitleNodeHeights(THeadTreeNode* node);
  virtual Integer CalcDefaultTitleRowHeight();

  // --- footer values ---------------------------------------------------------------
  TGetFooterParamsEvent OnGetFooterParams;
  TDrawFooterCellEvent OnDrawFooterCell;
  virtual void GetFooterValue(Integer row, TColumnXo* column, AnsiString& text);
  virtual void GetFooterParams(Integer dataCol, Integer row, TColumnXo* column, TFont* font,
                               TColor& background, TAlignment& alignment, TGridDrawState state,
                               AnsiString& text);

  // --- width fitting ---------------------------------------------------------------
  void OptimizeSelectedColsWidth(TColumnXo* column);
  void OptimizeColsWidth(const TColumnsXoList& columns);
  Integer GetTitleTextWidth(TColumnXo* column);
  // The column's cell parameters for the current record, its font put on
  // canvas: what the width and height measures read.
  TColCellParamsXo* MeasuredCellParams(TColumnXo* column, TCanvas* canvas);
  Integer GetDataTextWidth(TColumnXo* column);
  // The height the column needs for the current record's value.
  Integer GetDataTextHeight(TColumnXo* column, bool firstColumn);
  Integer GetFooterTextWidth(TColumnXo* column);

  // --- row panel and row detail panel ----------------------------------------------
  TGridRowPanelXo* RowPanel() const { return FRowPanel.get(); }
  // No settings while loading from a form switch the row panel on.
  void SetRowPanel(TGridRowPanelXo* value);
  TRowDetailPanelXo* RowDetailPanel() const { return FRowDetailPanel.get(); }
  void SetRowDetailPanel(TRowDetailPanelXo* value) { FRowDetailPanel->Assign(value); }
  TDBGridXoRowDetailPanelShowEvent OnRowDetailPanelShow;
  TDBGridXoRowDetailPanelHideEvent OnRowDetailPanelHide;
  std::function<void(TCustomDBGridXo* sender, bool& rowHaveDetailPanel)> OnCheckRowHaveDetailPanel;
  // Places every column's cell in the panel; sizes the panel.
  void CalcRowPanelLayout();
  // Distributes the available width over the fitting columns of each line.
  void FitRowPanelWidths(Integer available);
  // Orders the columns by their place in the panel.
  void ReorderColumnsByPanelPosition();
  // The column whose cell (useCell) or data area lies under a point of the
  // panel, or nullptr.
  TColumnXo* FindPanelColumnAt(TPoint point, bool useCell) const;
  TColumnXo* FindPanelColumnRectAt(TPoint point, TRect& rect, bool withLines) const;
  Integer CurrentPanelColumn() const { return FCurrentPanelColumn; }
  // The detail panel's container ("RowDetailData").
  TRowDetailPanelControlXo* RowDetailPanelControl() const { return FRowDetailControl.get(); }
  // The children stored with the grid: the detail panel's container.
  void GetChildren(const std::function<void(TComponent* child)>& proc, TComponent* root) const;
  // The grid as a form stores it: its values, then each child's class
  // name, name and values, and the controls placed on the child in turn.
  void WriteState(TWriter* writer);
  // Reads what WriteState wrote, loading: a stored "RowDetailData" child, or
  // any stored detail container, is read into the grid's own container;
  // the controls on it are made by their registered classes.
  void ReadState(TReader* reader);
  // Puts the container below the current row, or hides it.
  void UpdateRowDetailPanel();
  // The current row and its open panel come into view; a closed panel
  // gives back the rows it pushed out.
  void FitRowDetailPanelInView();
  void SetCurrentPanelColumn(Integer index);

  // --- data grouping ----------------------------------------------------------------
  TGridDataGroupsXo* DataGrouping() const { return FDataGrouping.get(); }
  void SetDataGrouping(TGridDataGroupsXo* value) { FDataGrouping->Assign(value); }
  // Places the buttons of the active levels in the group panel.
  void LayoutGroupPanel();
  // Gives the group panel its height above the titles (0 while hidden).
  void UpdateGroupPanelHeight();
  std::function<void(TCustomDBGridXo* sender)> OnActiveGroupingStructChanged;
  TDBGridXoDataGroupGetGroupRowTextEvent OnDataGroupGetRowText;
  TDBGridXoDataGroupGetGroupRowParamsEvent OnDataGroupGetRowParams;
  // Grouping is on, has levels and the dataset offers the memory table.
  bool IsGroupingWorking() const { return FDataGrouping && FDataGrouping->IsGroupingWorking(); }
  bool HasMemTableInterface() const { return FMemTable != nullptr; }
  // The vertical bar and its messages scroll the grid's own rows.
  virtual bool IsMemTableScrolling() const;
  // Limits aRow to the data rows and to the largest top row that still
  // fills the view; unless checkOnly it becomes the top row.
  Integer SetTopRowClamped(Integer aRow, bool checkOnly);
  // The memory table's notice about its records: index and otherIndex are
  // view indexes (-1 for a reset).
  void MemTableDataChanged(Integer index, TMemTableChangeKindXo kind, Integer otherIndex);
  // Rebuilds the grouped rows from the table and lays the grid out.
  void ResetDataView();
  // One grid row per shown node of the group tree.
  void UpdateGroupRowCount();
  // The tree is about to delete node (nullptr: every node).
  void GroupNodeDeleting(TGroupDataTreeNodeXo* node);
  // The node of the current grid row while grouping works, or nullptr.
  TGroupDataTreeNodeXo* CurrentNode() const { return FCurrentNode; }
  TGroupDataTreeNodeXo* NodeOfDataRow(Integer dataRow) const;
  Integer CalcGroupRowHeight(TGroupDataTreeNodeXo* node);
  // Makes node the current row, expanding its groups.
  void SelectNode(TGroupDataTreeNodeXo* node, bool showCell);
  // Selects node or its nearest ancestor that shows.
  void SelectVisibleNode(TGroupDataTreeNodeXo* node, bool showCell);
  void SelectRecordNode(Integer recNo, bool expand);
  // Moves the current row by distance shown rows; answers the distance
  // moved.
  Integer MoveGroupRow(Integer distance);
  // Puts the dataset on the record of the current row (a group: its first).
  void SyncDataSetToCurrentNode();
  void GroupRowKeyDown(Word& key, TShiftState shift);
  // Inserts a record into the group of the current record.
  void InsertGroupedRecord();
  // Where a panel button dropped at x lands among the active levels, with
  // the drop marker's place and height.
  Integer GetGroupPanelDropPosition(Integer x, TPoint& marker, Integer& height);
  void GroupPanelDragMove(TShiftState shift, Integer x, Integer y);
  void EndGroupPanelDrag(bool accept, Integer x);
  // Mouse-up on a pressed panel button: the level's order reverses.
  void GroupPanelButtonClick();
  void RemoveGroupLevel(TGridDataGroupLevelXo* level);

  // --- empty-data information -------------------------------------------------
  TGridEmptyDataInfoXo* EmptyDataInfo() const { return FEmptyDataInfo.get(); }
  void SetEmptyDataInfo(TGridEmptyDataInfoXo* value) { FEmptyDataInfo->Assign(value); }
  bool EmptyDataInfoShowing() const { return FEmptyDataInfo && FEmptyDataInfo->ShouldShow(); }

 protected:
  virtual std::unique_ptr<TDBGridColumnsXo> CreateColumns();
  virtual std::unique_ptr<TColumnDefValuesXo> CreateColumnDefValues();
  // For a descendant's constructor: makes the column defaults and the
  // columns again through the descendant's CreateColumnDefValues and
  // CreateColumns (the base constructor can only make its own).
  void RecreateColumnObjects();
  // A column leaves the grid: filter editing on it ends.
  virtual void ColumnNotify(TColumnXo* column);
  void InternalLayout();
  void ColWidthsChanged() override;
  // The user drags a column's edge (with or without a sizing line).
  bool ColumnSizingByUser() const { return GridState() == gsColSizing || FTraceSizingCol >= 0; }
  void RowHeightsChanged() override;
  void CreateWnd() override;
  void DoExit() override;
  void WndProc(TMessage& message) override;
  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;
  // "Columns" while the columns are customized, and the owned objects and
  // references among the published properties.
  void DefineProperties(TFiler* filer) override;
  void FlatChanged() override;
  void CreateParams(TCreateParams& params) override;
  std::unique_ptr<TGridLineColorsXo> CreateGridLineColors() override;
  // The sunken single-pixel border of a flat grid, painted with the
  // window's non-client area.
  void DrawNonClientBorder(QPainter* painter);
  bool FFlatBorder = false;

  // --- scroll bars and scrolling ------------------------------------------------
  virtual std::unique_ptr<TDBGridXoScrollBar> CreateScrollBar(TScrollBarKind kind);
  void Dispatch(TMessage& message) override;
  bool DoMouseWheelDown(TShiftState shift, TPoint mousePos) override;
  bool DoMouseWheelUp(TShiftState shift, TPoint mousePos) override;
  void MemTableWheel(bool down, TShiftState shift);
  void TimedScroll(TGridScrollDirectionXo direction) override;
  void ScrollDataByInfo(Integer dx, Integer dy, const TGridDrawInfoXo& drawInfo) override;
  void TopLeftChanged() override;
  bool IsSmoothHorzScroll() override;
  bool IsSmoothVertScroll() override;

  // --- cell painting ------------------------------------------------------------
  void DrawCell(Integer aCol, Integer aRow, const TRect& rect, TGridDrawState state) override;
  void Paint() override;
  virtual void PaintDataCell(Integer aCol, Integer aRow, TGridCoord areaCell, TGridDrawState state,
                             TRect rect, Integer dataRow, Integer dataCol);
  virtual void PaintFooterCell(Integer aCol, Integer aRow, TGridCoord areaCell,
                               TGridDrawState state, const TRect& rect, Integer footerIndex,
                               Integer dataCol);
  virtual void DrawColumnCell(const TRect& rect, Integer dataCol, TColumnXo* column,
                              TGridDrawState state);
  virtual void DrawDataCell(const TRect& rect, TField* field, TGridDrawState state);
  virtual void GetCellParams(TColumnXo* column, TFont* font, TGridDrawState state,
                             TColor& background);
  void DefaultPaintDataCell(TGridCoord cell, TGridCoord areaCell, TColCellParamsXo* params,
                            const TRect& rect, TColumnXo* column);
  void PaintRecordCell(Integer aCol, Integer aRow, TGridCoord areaCell, TGridDrawState state,
                       TRect rect, Integer dataRow, Integer dataCol, TColumnXo* column);
  // A whole record's, title's or footer's panel in the one grid column.
  virtual void PaintRowPanelTitleCell(Integer aCol, Integer aRow, TGridDrawState state,
                                      const TRect& rect, Integer dataRow);
  virtual void PaintRowPanelDataCell(Integer aCol, Integer aRow, TGridDrawState state, TRect rect,
                                     Integer dataRow);
  virtual void PaintRowPanelFooterCell(Integer aCol, Integer aRow, TGridDrawState state,
                                       const TRect& rect, Integer footerIndex);
  void CalcEditorRect(Integer aCol, Integer aRow, TRect& rect) override;
  // In the row panel: the borders of the cells' title parts.
  void CalcSizingState(Integer x, Integer y, TGridStateXo& state, Integer& index,
                       Integer& sizingPos, Integer& sizingOfs,
                       const TGridDrawInfoXo& drawInfo) override;
  // A cell of the row panel sized with Shift: the line over its title part
  // only.
  void CalcSizingLineExtent(const TGridDrawInfoXo& drawInfo, Integer& lineStart,
                            Integer& lineEnd) override;
  // The plus (closed) or minus (open) button of a row with a detail panel;
  // answers the width it takes.
  virtual Integer PaintRowDetailButton(Integer dataCol, Integer dataRow, const TRect& rect);
  // Whether the grid point (x, y) lies on a row's detail button.
  virtual bool CheckRowDetailButton(Integer x, Integer y);
  // Whether a point of a cell lies on its row's detail button.
  virtual bool IsInRowDetailButton(TPoint point, const TRect& cellRect, TColumnXo* column);
  bool PaintDataCellBackground(TGridCoord areaCell, TGridCoord cell, TColCellParamsXo* params,
                               const TRect& rect, bool is3D, bool themed, bool highlighted);

  // --- indicator and hot tracking -------------------------------------------------
  virtual void PaintIndicatorCell(Integer aCol, Integer aRow, TGridCoord areaCell,
                                  TGridDrawState state, const TRect& rect, Integer dataRow,
                                  Integer dataCol);
  virtual void DrawIndicatorImage(Integer aCol, Integer aRow, const TRect& rect, Integer dx,
                                  Integer dy, Integer imageKind);
  virtual void DrawIndicatorDropDownSign(Integer aCol, Integer aRow, bool highlighted,
                                         const TRect& rect);
  bool CanHotTrackCell(Integer aCol, Integer aRow) override;
  void UpdateHotTrackInfo(Integer x, Integer y) override;
  void GetCellBorderLines(Integer aCol, Integer aRow, TGridCellBorderTypeXo borderType, bool& draw,
                          TColor& color, bool& extend) override;

  // --- group panel -------------------------------------------------------------------
  void DrawOutBoundaryTop(const TRect& rect) override;

  // --- group rows --------------------------------------------------------------------
  // Paints the part of a group row that falls in one of its cells.
  virtual void PaintGroupDataRow(TGroupDataTreeNodeXo* node, Integer aCol, Integer aRow,
                                 TGridDrawState state, const TRect& cellRect);
  // The indent before the first column of a record row.
  virtual void PaintGroupIndent(TGroupDataTreeNodeXo* node, Integer dataRow, const TRect& cellRect);
  virtual bool HighlightGroupDataRow(Integer aRow, TFont* font, TColor& color,
                                     TGridDrawState state);
  virtual void GroupRowMouseDown(TMouseButton button, TShiftState shift, TGroupDataTreeNodeXo* node,
                                 Integer x, Integer y);
  virtual void GroupPanelMouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y);
  virtual void BeginGroupPanelDrag(TShiftState shift, Integer x, Integer y);

  // --- multi-line titles -----------------------------------------------------------
  virtual void PaintTitleCell(Integer aCol, Integer aRow, TGridCoord areaCell, TGridDrawState state,
                              const TRect& rect, Integer dataRow, Integer dataCol);
  // A title cell painted in one call, as PaintTitleCell paints it. The grid
  // never calls it: it is there for a descendant that paints its titles its
  // own way and wants the plain title.
  virtual void PaintTitleCellPlain(Integer aCol, Integer aRow, TGridCoord areaCell,
                                   TGridDrawState state, const TRect& rect, Integer dataRow,
                                   Integer dataCol);
  void PaintGroupCaptions(THeadTreeNode* leaf, const TRect& cellRect, const TRect& rect,
                          bool endEllipsis, TGridDrawState state, bool highlighted);
  // Keyboard
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void KeyUp(Word& key, TShiftState shift) override;
  virtual void ColEnter();
  virtual void ColExit();

  // Mouse
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void MouseMove(TShiftState shift, Integer x, Integer y) override;
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void CancelMode() override;
  void ColumnMoved(Integer fromIndex, Integer toIndex) override;
  void DefaultCellMouseClick(TGridCoord cell, TMouseButton button, TShiftState shift, Integer x,
                             Integer y) override;

  // Filter editing
  virtual TInplaceFilterEditXo* CreateFilterEditor();
  bool CanEditorModify(TWinControl* editor) override;
  void GetLastMouseDown(TPoint& pos, Integer& time) override;
  void EditorWndProc(TWinControl* editor, TMessage& message) override;
  void EditorKeyDown(TWinControl* editor, Word& key, TShiftState shift) override;
  void EditorKeyPress(TWinControl* editor, char& key) override;
  void EditorKeyUp(TWinControl* editor, Word& key, TShiftState shift) override;

  // In-place editor
  void ShowEditor() override;
  TInplaceEdit* CreateEditor() override;
  bool CanEditShow() override;
  bool CanEditModify() override;
  bool CanEditAcceptKey(char key) override;
  Integer GetEditLimit() override;
  AnsiString GetEditMask(Integer aCol, Integer aRow) override;
  AnsiString GetEditText(Integer aCol, Integer aRow) override;
  void SetEditText(Integer aCol, Integer aRow, const AnsiString& value) override;

 private:
  friend class TDBGridColumnsXo;
  friend class TColumnXo;
  friend class TColumnTitleXo;
  friend class TGridDataLinkXo;

  // Options
  void SyncColumnResizeOptions(TDBGridOptions newOptions, TDBGridXoOptions newOptionsXo);
  void TitleFontChanged();
  void GridFontChanged();
  void RepositionFilterEditor();
  void ParentFontChanged();
  void FooterFontChanged();
  // Layout steps
  void RemoveMixedDefaultColumns();
  void LayoutRowPanel();
  void RebuildDefaultColumns();
  Integer RebuildVisibleColumns();
  void LayoutFixedColumns(Integer hiddenCount);
  void MeasureRows();
  void MeasureTitleRows();
  void UpdateColumnLayout();
  Integer MaxColumnTitleTextHeight(TCanvas* canvas);
  TCanvas* MeasuringCanvas() const;
  // Rows
  void ScrollRows(Integer distance, const TRect& oldRowRect);
  TRect CurrentRowRect() const;
  bool HasActiveLink() const { return FDataLink->Active(); }
  bool IsLoading() const { return ComponentState().Contains(csLoading); }
  bool IsDestroying() const { return ComponentState().Contains(csDestroying); }
  bool IsDesigning() const { return ComponentState().Contains(csDesigning); }

  std::unique_ptr<TGridDataLinkXo> FDataLink;
  std::unique_ptr<TColumnDefValuesXo> FColumnDefValues;
  std::unique_ptr<TDBGridColumnsXo> FColumns;
  std::unique_ptr<TDBGridXoIndicatorTitle> FIndicatorTitle;
  std::unique_ptr<TSTDBGridXoFilter> FSTFilter;
  std::unique_ptr<TFont> FTitleFont;
  std::unique_ptr<TFont> FFooterFont;
  bool FCopyingTitleFont = false;
  bool FCopyingFooterFont = false;
  TDBGridOptions FOptions{dgEditing,  dgTitles, dgIndicator,     dgColumnResize, dgColLines,
                          dgRowLines, dgTabs,   dgConfirmDelete, dgCancelOnExit};
  TDBGridXoOptions FOptionsXo{dghFixed3D,      dghHighlightFocus, dghClearSelection, dghDialogFind,
                              dghColumnResize, dghColumnMove,     dghExtendVertLines};
  TDBGridXoIndicatorOptions FIndicatorOptions{gioShowRowIndicatorXo};
  TDBGridXoAllowedOperations FAllowedOperations{alopInsertXo, alopUpdateXo, alopDeleteXo,
                                                alopAppendXo};
  bool FAutoFitColWidths = false;
  Integer FContraColCountProp = 0;
  bool FDefaultDrawing = true;
  bool FDrawGraphicData = false;
  bool FDrawMemoText = false;
  TColor FEvenRowColor = clWindow;
  bool FEvenRowColorAssigned = false;
  TColor FOddRowColor = clWindow;
  bool FOddRowColorAssigned = false;
  TColor FFooterColor = clWindow;
  Integer FFooterRowCount = 0;
  Integer FFrozenCols = 0;
  Integer FMinAutoFitWidth = 0;
  bool FReadOnly = false;
  Integer FRowHeight = 0;
  Integer FRowLines = 0;
  bool FRowSizingAllowed = false;
  bool FSortLocal = false;
  Integer FTitleHeight = 0;
  Integer FTitleLines = 0;
  bool FUseMultiTitle = false;
  Integer FVTitleMargin = 10;

  // Layout state
  Byte FLayoutLock = 0;
  Byte FUpdateLock = 0;
  bool FLayoutPending = false;
  bool FDeferredResize = false;
  Integer FIndicatorOffset = 1;
  Integer FDefaultDataRowHeight = 0;
  bool FRowHeightsDirty = false;
  Integer FTitleRowHeight = 0;
  Integer FComputedTitleHeight = 0;
  bool FRowsHoldSeveralLines = false;
  Integer FGroupIndent = 0;
  Integer FLastPositiveWidthCol = -1;
  Integer FIndicatorWidth = 0;
  Integer FTitleTextSpacing = 4;
  Integer FEditButtonWidth = 16;
  TEditButtonsShowOptionsXo FEditButtonsShowOptions;
  Integer FEditButtonHeight = 16;
  std::vector<bool> FAutoFitLimited;
  TColumnsXoList FVisibleColumns;
  TColumnsXoList FSortMarkedColumns;

  AnsiString FEditText;
  TDBGridXoCenter* FCenter = nullptr;
  TDBGridXoStyle* FStyle = nullptr;
  TBookmark FViewBookmark;
  Integer FViewOffset = 0;

  // Scroll bars and scrolling
  friend class TDBGridXoScrollBar;
  void WMVScroll(TMessage& message);
  void WMHScroll(TMessage& message);
  void ExtHorzThumbPosition(Integer position);
  static Integer ExtHorzThumbRange(Integer page);
  void WMSize(TMessage& message);
  void ReadVertScrollValues(Integer& minPos, Integer& maxPos, Integer& page, Integer& pos);
  void ReadMemTableVertScrollValues(Integer& minPos, Integer& maxPos, Integer& page, Integer& pos);
  void MemTableVScroll(Word code);
  // The largest top row that still fills the view.
  Integer MaxTopRow() const;
  std::unique_ptr<TDBGridXoScrollBar> FHorzScrollBar;
  std::unique_ptr<TDBGridXoScrollBar> FVertScrollBar;
  TScrollBarVisibleModeXo FAppliedVertMode = sbAutoShowXo;
  bool FThumbTracked = false;
  bool FInWMSize = false;
  Integer FRememberedLeftCol = -1;
  Integer FRememberedTopRow = -1;

  // Footers
  std::unique_ptr<TDBGridXoSumList> FSumList;

  // Empty-data information
  std::unique_ptr<TGridEmptyDataInfoXo> FEmptyDataInfo;

  // Cell painting
  // What the title painter is told of one title cell.
  struct TTitlePaintStateXo {
    bool Pressed = false;
    bool MultiLine = false;
    bool Highlighted = false;
    TTextOrientationXo Orientation = tohHorizontal;
    bool Is3D = false;
    bool Themed = false;
    AnsiString Caption;
    TColor Color = clBtnFace;
    bool Selected = false;
    // The column's title-filter button stands at the title's right.
    bool FilterButton = false;
    TSortMarkerXo SortMarker = smNoneXo;
    bool ShowSortIndex = true;
    TFont* Font = nullptr;
  };
  void PaintTitleCellDefault(Integer aCol, Integer aRow, TGridCoord areaCell, TGridDrawState state,
                             const TRect& rect, Integer dataRow, Integer dataCol);
  void PaintColumnTitle(TColumnXo* column, const TRect& rect, const TTitlePaintStateXo& s,
                        TGridDrawState state);
  // The title's filter button and, with a condition, its filter marker.
  void PaintTitleFilterButton(TColumnXo* column, const TTitlePaintStateXo& s,
                              const TRect& buttonColumn, TRect button, TRect marker, bool opaque,
                              Integer shift, bool hotTracked);
  // A cell of the filter row under the titles: its condition, button and frame.
  void PaintFilterRowCell(Integer aCol, Integer aRow, TGridDrawState state, const TRect& rect,
                          Integer dataCol, TColor color, bool is3D, bool themed);
  void DrawRequiredMark(TColumnXo* column, const TColCellParamsXo* params, const TRect& content);
  void DrawCellEditButtons(TColumnXo* column, const TColCellParamsXo* params, const TRect& rect,
                           const TRect& content, bool is3D, Integer buttonExtra);
  void DrawIncSearchMatch(TColumnXo* column, const TRect& textRect, Integer marginX,
                          Integer marginY);
  void ContentRect(bool is3D, bool themed, TRect& content, Integer& marginX, Integer& marginY,
                   Integer footerMargin) const;
  std::unique_ptr<TColCellParamsXo> FCellParams;
  std::unique_ptr<TFont> FScratchFont;
  // Per column: the visible data rows whose line above was already redrawn
  // by duplicate hiding in this paint.
  std::vector<std::vector<bool>> FDuplicateFlags;

  // Indicator and hot tracking
  Integer FIndicatorRowPainted = -1;
  Integer FHotCellButton = -1;

  // Data grouping
  void UpdateMemTableInterface();
  // Every record of the memory table has its own grid row (ungrouped).
  bool UsesMemTableRows() const { return FMemTable && !IsGroupingWorking(); }
  void UpdateMemTableRowCount();
  void MemTableScroll(Integer distance);
  void GroupedMemTableScroll();
  void MemTableRowsChanged(Integer index, TMemTableChangeKindXo kind, Integer otherIndex);
  // Moves the current cell to the memory table's current row; false when
  // it is there already.
  bool FollowMemTableCurrentRow();
  // Tells the memory table how many more rows the view could show.
  void CheckRequestRows();
  void DeleteGridRow(Integer aRow);
  // The distances from the current record to the first and the last
  // record the page shows.
  Integer PageTopDistance() const;
  Integer PageBottomDistance() const;
  // The grid row of the memory table's current row.
  Integer MemTableCurrentGridRow() const;
  // Per open data row access: the link's saved active record, or a negative
  // mark of a memory-table row or a grouped node's record access.
  std::vector<Integer> FSavedActiveRecords;
  Integer FMemTableRowAccess = 0;
  bool FRequestingRows = false;
  // The height of a node's row, measured again when it is dirty.
  Integer GroupNodeRowHeight(TGroupDataTreeNodeXo* node);
  // The depth of the shown row after dataRow (0 after the last).
  Integer NextFlatRowDepth(Integer dataRow) const;
  // The level-coloured strips (with their lines) of the outer levels of a
  // node at depth, ending at right.
  void PaintGroupLevelStrips(Integer depth, Integer dataRow, Integer right, const TRect& rowRect);
  // The left edge of a group row (the first scrolling column's left edge).
  Integer GroupRowLeft(Integer aCol, const TRect& cellRect) const;
  // The grid is reading the record of a grouped or memory-table row: the
  // dataset's notices meanwhile are no change of its data.
  bool AccessingRowRecord() const {
    return FMemTableRowAccess > 0 || (FDataGrouping && FDataGrouping->AccessingRecord());
  }
  IMemTableXo* FMemTable = nullptr;
  TGroupDataTreeNodeXo* FCurrentNode = nullptr;
  bool FSyncingDataSet = false;
  bool FSelectingRecord = false;
  std::unique_ptr<TDBGridXoDataGroupsXo> FDataGrouping;
  void PaintGroupPanelItem(const TRect& rect, TGridDataGroupLevelXo* level);
  Integer GroupPanelButtonHeight();
  bool InGroupPanel(Integer y) const;
  TRect GroupPanelButtonRect(const TGridDataGroupLevelXo* level) const;
  void InvalidateGroupPanel();
  void GroupPanelButtonMove(Integer x, Integer y);
  void MoveGroupLevel(TGridDataGroupLevelXo* level, Integer position);
  // The pressed or dragged panel button, or the column dragged from the
  // titles into the panel.
  TGridDataGroupLevelXo* FPanelLevel = nullptr;
  TColumnXo* FPanelDragColumn = nullptr;
  bool FPanelButtonDown = false;
  // The width of "o" and two thirds of it: the panel's spacing.
  void GroupPanelSpacing(Integer& w, Integer& k);

  // Row panel and row detail panel
  friend class TRowDetailPanelXo;
  std::unique_ptr<TGridRowPanelXo> FRowPanel;
  std::unique_ptr<TRowDetailPanelXo> FRowDetailPanel;
  std::unique_ptr<TRowDetailPanelControlXo> FRowDetailControl;
  Integer FCurrentPanelColumn = 0;
  void PaintRowPanelCellLines(const TRect& cell, const TRect& panelRect, TColor color);
  bool ContextMenuEndsAtDetailPanel(const TMessage& message) const;
  TGridDrawState RowPanelCellState(TGridDrawState state, Integer aRow, Integer index) const;
  // The cell cut to its data line in the current row beside an open detail
  // panel, the part below painted as the grid's background.
  TRect CutToDataLine(Integer aCol, Integer aRow, Integer dataCol, Integer dataRow,
                      const TRect& rect);
  bool RowPanelDataMouseDown(TMouseButton button, TShiftState shift, TGridCoord cell, Integer x,
                             Integer y);
  void EndRowPanelLineSizing(TColumnXo* column, Integer distance, TShiftState shift);
  // A double click on a title part's right border widens the cell to the
  // next cell of its lines (or the panel's edge); false elsewhere.
  bool FitRowPanelCellAt(Integer x, Integer y);
  // Moving a panel cell by its title part to another line and place.
  void StartPanelCellMove(Integer x, Integer y);
  void PanelCellMoveMouseMove(TShiftState shift, Integer x, Integer y);
  // Whether the drag box stays while the grid scrolls under it.
  bool PanelCellMoveScrolls(const TColumnXo* moved, Integer x);
  void PanelCellMoveTick();
  void EndPanelCellMove(bool drop);
  TColumnXo* FPanelPressedColumn = nullptr;
  TColumnXo* FPanelCheckColumn = nullptr;
  TColumnXo* PanelColumnAt(Integer x, Integer y) const;
  void PanelCheckCellUp(TShiftState shift, TGridCoord cell, TColumnXo* column);
  TColumnXo* FPanelMoveTarget = nullptr;
  Integer FPanelMoveLine = 0;
  // The pointer's last X while a panel cell moves, and the way the grid
  // scrolls under a box beyond the client area (-1, 0, 1).
  Integer FPanelMoveLastX = 0;
  Integer FPanelScrollDirection = 0;
  static constexpr Integer PanelScrollInterval = 60;
  TPoint FPanelDragOffset;
  void EndRowPanelWidthSizing(TColumnXo* column, Integer right, TShiftState shift);

  // Multi-line titles
  void BuildMultiTitle();
  std::unique_ptr<THeadTreeNode> FHeadTree;
  std::vector<THeadTreeNode*> FLeafCols;
  TCustomImageList* FTitleImages = nullptr;
  // Repaints the grid when its title images change.
  TChangeLink FTitleImagesLink;
  // Selection
  friend class TDBGridXoSelection;
  friend class TBookmarkListXo;
  void MoveBySelectingRows(bool select, Integer distance, bool toEnd);
  void MoveBySelectingRect(bool select, Integer distance, bool toEnd);
  void MarkCurrentRow(bool mark);
  std::unique_ptr<TBookmarkListXo> FSelectedRows;
  std::unique_ptr<TDBGridXoSelection> FSelection;
  TDBGridXoAllowedSelections FAllowedSelections{gstRecordBookmarks, gstRectangle, gstColumns,
                                                gstAll};
  TBookmarkStr FShiftSelectAnchor;
  bool FShiftSelectAnchorSelected = false;
  bool FShiftSelecting = false;
  bool FToggleMode = false;
  bool FHasGridFocus = false;

  // Keyboard
  bool HandleInputMessage(TMessage& message);
  void WMChar(TMessage& message);
  bool DispatchKeyPress(TMessage& message);
  void ShortcutKeyDown(Word& key, TShiftState shift);
  void CtrlKeyDown(Word& key, TShiftState shift);
  void PlainKeyDown(Word& key, TShiftState shift);
  void EscapeKeyDown();
  void ClearCheckCellKeyDown(Word key, TShiftState shift);
  void DeleteRecordsByKey();
  void InsertRecordByKey();
  void PasteOrAppendSearch();
  bool InsertUntouched() const;
  // Numpad *, + and -: toggle, expand or collapse the current tree node,
  // else the row detail panel; false for other keys.
  bool NodeKeyDown(Word key);
  // The open detail panel takes the focus: its active control, else its
  // first focusable tab stop.
  void FocusRowDetailPanel();
  void DownStep(bool select);
  void UpStep(bool select);
  void DataTabStep(bool forward);
  Integer NextInputColumn(Integer from, Integer direction) const;
  // The arrow keys move from cell to cell of an active row panel.
  bool PanelCellToCell() const;
  // The visible panel cell next to column from, left or right (dx) or
  // above or below (dy); -1 when there is none.
  Integer PanelNeighbourColumn(Integer from, Integer dx, Integer dy) const;
  // The visible panel cell under (bottom) or over column from that lies on
  // the panel's last (first) line it reaches; -1 when there is none.
  Integer PanelEdgeColumn(Integer from, bool bottom) const;
  // Up or Down inside the row panel: the cell above or below, or the
  // neighbouring record's cell on the far line.
  void PanelVerticalStep(Integer direction);
  bool CanAppendByKey() const;
  void ShowIndicatorTitleMenu(TGridCoord cell);
  TDBGridXoEditActions FEditActions;
  AnsiString FTypedChars;
  bool FInColExit = false;
  bool FIndicatorTitlePressed = false;

  // Hints
  void HintShowPause(Integer& pause);
  bool HintShow(THintInfo& info);
  bool TitleToolTip(THintInfo& info, TColumnXo* column, const TRect& cellRect);
  bool DataToolTip(THintInfo& info, TColumnXo* column, TGridCoord cell, const TRect& cellRect);
  bool FooterToolTip(THintInfo& info, TColumnXo* column, Integer dataCol, Integer footerRow,
                     const TRect& cellRect);
  bool FitToolTip(THintInfo& info, const AnsiString& text, TFont* font, TAlignment alignment,
                  bool wordWrap, TRect textRect, Integer fullRight);
  mutable std::unique_ptr<TFont> FHintFont;

  // Incremental search
  void RestartIncSearchTimer();
  bool FIncSearching = false;
  AnsiString FIncSearchText;
  Integer FIncSearchTimeout = -1;
  bool FIncSearchTimerRunning = false;
  // The incremental search is moving the record itself (the move does not end it).
  bool FIncSearchMoving = false;

  // Mouse
  bool AcquireFocus();
  bool HandleMouseTimer();
  void DoubleClickDown(TShiftState shift, Integer x, Integer y);
  bool TitleMouseDown(TMouseButton& button, TShiftState shift, Integer x, Integer y);
  void StartColumnSelecting(TShiftState shift, Integer dataCol);
  void DataMouseDown(TMouseButton button, TShiftState shift, TGridCoord cell, Integer dataCol);
  // The width of the buttons the cell shows at its right end; 0 when it
  // shows none.
  Integer ShownCellButtonsWidth(TColumnXo* column, TGridCoord cell) const;
  // Hands a left press to the editor's control under the point, so that
  // the button pressed in the cell reacts at once.
  void PassPressToEditor(Integer x, Integer y);
  void DataAreaSelectDown(TMouseButton button, TShiftState shift, Integer dataCol,
                          const TBookmarkStr& oldBookmark, Integer oldDataCol);
  void RowSelectDown(TMouseButton button, TShiftState shift, TGridCoord cell);
  void TitleButtonMove(Integer x, Integer y);
  void SelectingMove(TShiftState shift, Integer x, Integer y);
  void ColumnSelectingMove(Integer x, Integer y);
  bool TitleButtonUp(Integer x, Integer y);
  void CheckCellUp(TShiftState shift, TGridCoord cell);
  void AutoScrollRows(Integer x, Integer y);
  void AutoScrollColumns(Integer x);
  bool IsCheckCell(TGridCoord cell, Integer& dataCol);
  TGridCoord TitleCellAt(Integer x, Integer y) const;
  TPoint FMouseDownPos;
  TGridCoord FMouseDownCell{-1, -1};
  TGridCoord FCheckDownCell{-1, -1};
  TShiftState FMouseDownShift;
  TPoint FLastMousePos;
  TDBGridXoMouseState FMouseState = dgsNormalXo;
  bool FTracking = false;
  bool FIndicatorTracking = false;
  bool FDataTracking = false;
  Integer FPressedTitleCol = -1;
  bool FPressedTitleDown = false;
  bool FRightColumnMove = false;
  // A left press handled while automatic dragging waits, and such a press
  // on the selection, which the first move turns into a drag of it.
  bool FAutoDragPress = false;
  // A row line dragged by the user is being let go (its height becomes
  // the height of every data row).
  bool FUserSizedRow = false;
  bool FPendingSelectionDrag = false;
  bool FTimerRunning = false;
  Integer FTimerInterval = 0;
  bool FMultiSortPending = false;
  // Traced column sizing: the sized grid column (-1: none) and the
  // pointer's offset from the border.
  Integer FTraceSizingCol = -1;
  Integer FTraceSizingOfs = 0;
  void TraceSizingMove(Integer x);
  void UpdateGestureCursor(Integer x, Integer y);
  bool FGestureCursorShown = false;
  TCursor FCursorBeforeGesture = crDefault;
  bool ColumnPopupMenu(TMessage& message);

  // In-place editor
  friend class TDBGridInplaceEdit;
  TColumnXo* CurrentColumn() const;
  Variant FEditKeyValue;

  // Filter editing
  friend class TInplaceFilterEditXo;
  void FilterEditorKeyDown(Word& key, TShiftState shift);
  void FilterCellMouseDown(TMouseButton button, Integer x, Integer y, Integer dataCol);
  void FilterEditorDropDown();
  void FilterEditorCloseUp(bool accept);
  void FilterEditorAfterCloseUp(bool accepted);
  // A title's filter button, at the right of the title's text area.
  TRect TitleFilterButtonRect(const TRect& title) const;
  bool IsTitleFilterButtonAt(TGridCoord cell, Integer dataCol, Integer x, Integer y);
  bool TitleListMessage(TMessage& message);
  bool FFilterEditMode = false;
  Integer FFilterCol = -1;
  TInplaceFilterEditXo* FFilterEditor = nullptr;
  TPopupListboxXo* FTitleList = nullptr;
  bool FTitleListOpen = false;
  TColumnXo* FTitleListColumn = nullptr;
  TPoint FFilterClickPos;
  Integer FFilterClickTime = 0;
  // The filter editor's list closed accepting a choice that still wants
  // the filter applied, for the step after the close.
  bool FFilterListAccepted = false;

  // Record drag and drop
  void ShowDragMarker(Integer row, Integer level);
  // The target row of a drag move and the scrolling beyond the drawn rows;
  // -1 when nothing changes.
  Integer BufferDragTarget(TPoint point, Integer row);
  Integer MemTableDragTarget(TPoint point, Integer row);
  Integer FDragSourceRow = -1;
  Integer FDragTargetRow = -1;
  TBookmarkStr FDragBookmark;
  Integer FDragSourceLevel = -1;
  Integer FDragTargetLevel = -1;
  Integer FDragMarkerX = 0;
};

// The data grid's line colours: the fixed cells' lines follow the grid's
// look (flat, themed fixed cells, themes) and the footers' lines the
// footers' look. A colour the user sets always wins.
class TDBGridhLineColorsXo : public TGridLineColorsXo {
  RUNTIME_CLASS(TDBGridhLineColorsXo, TGridLineColorsXo)
 public:
  explicit TDBGridhLineColorsXo(TCustomDBGridXo* grid);
  TColor GetFixedLinesColor() const override;
  TColor GetContraRowsLinesColor() const override;

 private:
  TCustomDBGridXo* FDBGrid;
};

// The published data grid.
class TDBGridXo : public TCustomDBGridXo {
  RUNTIME_CLASS(TDBGridXo, TCustomDBGridXo)
 public:
  using TCustomDBGridXo::TCustomDBGridXo;
};

// Makes a data row the record the grid's fields read until the scope ends.
class TDataRowAccessXo {
 public:
  TDataRowAccessXo(TCustomDBGridXo* grid, Integer dataRow) : FGrid(grid) {
    FGrid->BeginDataRowAccess(dataRow);
  }
  ~TDataRowAccessXo() { FGrid->EndDataRowAccess(); }
  TDataRowAccessXo(const TDataRowAccessXo&) = delete;
  TDataRowAccessXo& operator=(const TDataRowAccessXo&) = delete;

 private:
  TCustomDBGridXo* FGrid;
};
