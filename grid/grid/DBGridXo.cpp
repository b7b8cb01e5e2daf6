/*
 * Builds and tears down the data grid, keeps its option sets in step and binds its columns to
 * data. Most setters store a value and end in LayoutChanged or Invalidate, so geometry is
 * recomputed in one place. The public options are translated into the core grid's options, and
 * some flags are mirrored between Options, OptionsXo and IndicatorOptions, which makes the order
 * of storing and syncing matter. While loading, the resize coupling is held back; Loaded then runs
 * it, numbers the sort markers and lays out. Notification drops references to components being
 * removed.
 */
#include "grid/grid/DBGridXo.h"

#include "grid/grid/DBGridXoCenter.h"
#include "grid/grid/DBGridXoFilterEdit.h"
#include "grid/grid/DBGridXoRoutines.h"
#include "grid/grid/DBGridXoSelection.h"
#include "grid/grid/DBGridXoStyle.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/SysUtils.h"

// ---------------------------------------------------------------------------
// Filter list items

TPopupListboxItemXoLine* FilterListLineItem() {
  // One shared instance that lives until the program ends; callers get a pointer they must not
  // free. The item functions below work the same way.
  static TPopupListboxItemXoLine item;
  return &item;
}

TPopupListboxItemXoSort* FilterListSortItem(Integer order) {
  static TPopupListboxItemXoSort descending(1);
  static TPopupListboxItemXoSort ascending(2);
  // Only 1 selects the descending item; another value gives the ascending one.
  return order == 1 ? &descending : &ascending;
}

TPopupListboxItemXoSpec* FilterListSpecItem(Integer kind) {
  static TPopupListboxItemXoSpec items[] = {TPopupListboxItemXoSpec(0), TPopupListboxItemXoSpec(1),
                                            TPopupListboxItemXoSpec(2), TPopupListboxItemXoSpec(3),
                                            TPopupListboxItemXoSpec(4), TPopupListboxItemXoSpec(5)};
  // The index is not checked, so kind must be from 0 to 5.
  return &items[kind];
}

TPopupListboxItemXoData* FilterListDataItem() {
  static TPopupListboxItemXoData item;
  return &item;
}

const TFont& SortIndexFont() {
  // The sort marker glyph is 8 pixels high; the digits beside it are one
  // pixel shorter.
  static const std::unique_ptr<TFont> font = [] {
    auto f = std::make_unique<TFont>();
    f->SetName("Arial");
    // The result is -7. A negative height asks for the character height itself, without the
    // internal leading that a positive one would include.
    f->SetHeight(1 - 8);
    return f;
  }();
  return *font;
}

// ---------------------------------------------------------------------------
// Construction

TCustomDBGridXo::TCustomDBGridXo(TComponent* owner)
    : TCustomGridXo(owner),
      FIndicatorTitle(std::make_unique<TDBGridXoIndicatorTitle>()),
      FSTFilter(std::make_unique<TSTDBGridXoFilter>()),
      FTitleFont(std::make_unique<TFont>()),
      FFooterFont(std::make_unique<TFont>()) {
  // The style and the center can serve several grids, so this one is attached to them here and
  // detached in the destructor.
  FSTFilter->SetGrid(this);
  FStyle = GridStyle();
  FStyle->AttachGrid(this);
  FCenter = GridCenter();
  FCenter->AttachGrid(this);
  SetScrollBars(ssHorizontal);
  // The data grid paints every cell whole, frames and focus included.
  SetDefaultCellDrawing(false);
  SetGridOptions({goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goColSizing,
                  goColMoving, goEditing, goTabs, goExtendVertLines});
  FColumnDefValues = CreateColumnDefValues();
  FColumns = CreateColumns();
  RecreateGridLineColors();
  SetRowCount(2);
  SetColCount(2);
  FDataLink = std::make_unique<TGridDataLinkXo>(this);
  FHorzScrollBar = CreateScrollBar(sbHorizontal);
  FVertScrollBar = CreateScrollBar(sbVertical);
  FSumList = std::make_unique<TDBGridXoSumList>(this);
  // The sum list's events are passed on through lambdas that look up the grid's own handlers at
  // the time of the call, so handlers set later are still reached.
  FSumList->SumListChanged = [this](TObject*) { InvalidateFooterRows(); };
  FSumList->OnRecalcAll = [this](TObject*) {
    if (OnSumListRecalcAll)
      OnSumListRecalcAll(FSumList.get());
  };
  FSumList->OnAfterRecalcAll = [this](TObject*) {
    if (OnSumListAfterRecalcAll)
      OnSumListAfterRecalcAll(FSumList.get());
  };
  FEmptyDataInfo = std::make_unique<TGridEmptyDataInfoXo>(this);
  FCellParams = std::make_unique<TColCellParamsXo>();
  FScratchFont = std::make_unique<TFont>();
  FHeadTree = std::make_unique<THeadTreeNode>("Root", 0, 10);
  FDataGrouping = std::make_unique<TDBGridXoDataGroupsXo>(this);
  FRowPanel = std::make_unique<TGridRowPanelXo>(this);
  FRowDetailPanel = std::make_unique<TRowDetailPanelXo>(this);
  FSelectedRows = std::make_unique<TBookmarkListXo>(this);
  FSelection = std::make_unique<TDBGridXoSelection>(this);
  // Made without an owner, so that the unique_ptr alone frees it. It is hidden before it gets its
  // parent and so does not show up in the new grid.
  FRowDetailControl = std::make_unique<TRowDetailPanelControlXo>(nullptr);
  FRowDetailControl->SetName("RowDetailData");
  FRowDetailControl->SetVisible(false);
  FRowDetailControl->SetParent(this);
  SetColor(clWindow);
  FTitleImagesLink.OnChange = [this](TObject*) { Invalidate(); };
  // Hooked near the end because both handlers may lay out the grid, which needs the parts made
  // above.
  FTitleFont->OnChange = [this](TObject*) { TitleFontChanged(); };
  FFooterFont->OnChange = [this](TObject*) { FooterFontChanged(); };
  // Both measures are set before the first layout below.
  FIndicatorWidth = GetIndicatorWidth();
  FDefaultDataRowHeight = CalcDefaultRowHeight();
  // A grid made in code is not loaded; its first layout runs here.
  LayoutChanged();
}

TCustomDBGridXo::~TCustomDBGridXo() {
  // Said before any part goes: the parts freed below announce their end
  // (the selection, the columns), and nothing may reach a handler then.
  Destroying();
  // The filter editor and the title list call back into the grid; they go
  // while it is whole.
  delete FFilterEditor;
  // Cleared at once, since the steps that follow can still run grid code that tests these
  // pointers.
  FFilterEditor = nullptr;
  delete FTitleList;
  FTitleList = nullptr;
  if (FStyle)
    FStyle->DetachGrid(this);
  if (FCenter)
    FCenter->DetachGrid(this);
  FRowDetailControl.reset();
  // The data link and the sum list let go of the dataset while the columns still exist, so the
  // detaching does not meet a half-freed grid.
  FDataLink->SetDataSource(nullptr);
  FSumList->BindDataSet(nullptr);
  FSelection.reset();
  FSelectedRows.reset();
  // The collection must not report its items' removal to a grid that goes.
  FVisibleColumns.clear();
  // These lists hold plain pointers into FColumns, so they are emptied before the columns are
  // freed.
  FSortMarkedColumns.clear();
  FDataGrouping.reset();
  FColumns.reset();
}

std::unique_ptr<TDBGridColumnsXo> TCustomDBGridXo::CreateColumns() {
  return std::make_unique<TDBGridColumnsXo>(this, CollectionItemClass<TDBGridColumnXo>());
}

std::unique_ptr<TColumnDefValuesXo> TCustomDBGridXo::CreateColumnDefValues() {
  return std::make_unique<TDBGridXoColumnDefValuesXo>(this);
}

// ---------------------------------------------------------------------------
// Options

void TCustomDBGridXo::SetOptions(TDBGridOptions value) {
  if (FOptions == value)
    return;
  // The core options are built from an empty set, so a flag that is not derived or carried over
  // below is lost. That is why row sizing is added again from FRowSizingAllowed.
  TGridOptions core;
  if (FRowSizingAllowed)
    core.Include(goRowSizing);
  if (FOptionsXo.Contains(dghExtendVertLines))
    core.Include(goExtendVertLines);
  if (value.Contains(dgColLines))
    core.Include(goFixedVertLine).Include(goVertLine);
  if (value.Contains(dgRowLines))
    core.Include(goFixedHorzLine).Include(goHorzLine);
  if (value.Contains(dgTabs))
    core.Include(goTabs);
  if (value.Contains(dgRowSelect)) {
    core.Include(goRowSelect);
    // Selecting whole rows rules out editing. The flags are taken out of value itself, before the
    // tests below read them, so neither the core nor the stored FOptions keeps them.
    value.Exclude(dgEditing).Exclude(dgAlwaysShowEditor);
  }
  if (value.Contains(dgEditing))
    core.Include(goEditing);
  if (value.Contains(dgAlwaysShowEditor))
    core.Include(goAlwaysShowEditor);
  // Column sizing and moving follow OptionsXo through the coupling below.
  const TGridOptions old = GridOptions();
  // Carried over because the coupling below is skipped while loading, and the rebuilt set would
  // otherwise lose both flags.
  if (old.Contains(goColSizing))
    core.Include(goColSizing);
  if (old.Contains(goColMoving))
    core.Include(goColMoving);
  SetGridOptions(core);
  // Runs while FOptions still holds the old set, as does the coupling below, which finds out what
  // was switched by comparing the new options with the stored ones.
  if (FOptions.Contains(dgMultiSelect) && !value.Contains(dgMultiSelect))
    ClearSelection();
  if (!IsLoading())
    SyncColumnResizeOptions(value, FOptionsXo);
  // The flags that differ either way. Going from {dgTitles, dgTabs} to {dgTitles, dgEditing} gives
  // {dgTabs, dgEditing}; of these dgEditing is a layout option, so the grid is laid out again. A
  // change of dgTabs alone would not do that.
  const TDBGridOptions changed = (FOptions - value) + (value - FOptions);
  FOptions = value;
  // The mirrored flag is written to the field directly; going through SetIndicatorOptions would
  // add a layout of its own.
  if (value.Contains(dgIndicator))
    FIndicatorOptions.Include(gioShowRowIndicatorXo);
  else
    FIndicatorOptions.Exclude(gioShowRowIndicatorXo);
  const TDBGridOptions layoutOptions{dgEditing,   dgAlwaysShowEditor,   dgTitles,
                                     dgIndicator, dgColLines,           dgRowLines,
                                     dgRowSelect, dgAlwaysShowSelection};
  if (!(changed * layoutOptions).Empty())
    LayoutChanged();
  if (EditorMode())
    InvalidateEditor();
}

void TCustomDBGridXo::SetOptionsXo(TDBGridXoOptions value) {
  if (FOptionsXo == value)
    return;
  if (FOptionsXo.Contains(dghMultiSortMarking) && !value.Contains(dghMultiSortMarking)) {
    // Index 0 is spared, so the first sort column keeps its marker: of three marked columns, the
    // third and then the second lose theirs. Counting down keeps the remaining indexes valid if a
    // cleared column drops out of the list.
    for (Integer i = static_cast<Integer>(FSortMarkedColumns.size()) - 1; i >= 1; --i)
      if (FSortMarkedColumns[i])
        FSortMarkedColumns[i]->Title()->SetSortMarker(smNoneXo);
  }
  // Has to come before FOptionsXo takes the new value, since the coupling compares the two.
  if (!IsLoading())
    SyncColumnResizeOptions(FOptions, value);
  // Read only after the coupling, which may just have changed the sizing and moving flags that
  // this set must retain.
  TGridOptions core = GridOptions();
  if (value.Contains(dghExtendVertLines))
    core.Include(goExtendVertLines);
  else
    core.Exclude(goExtendVertLines);
  SetGridOptions(core);
  const bool autoFitRowHeightChanged =
      FOptionsXo.Contains(dghAutoFitRowHeight) != value.Contains(dghAutoFitRowHeight);
  FOptionsXo = value;
  if (value.Contains(dghShowRecNo))
    FIndicatorOptions.Include(gioShowRecNoXo);
  else
    FIndicatorOptions.Exclude(gioShowRecNoXo);
  // Done after the new options are stored, so that the row heights are worked out under the new
  // setting.
  if (autoFitRowHeightChanged)
    UpdateRowHeights();
  LayoutChanged();
}

void TCustomDBGridXo::SetIndicatorOptions(TDBGridXoIndicatorOptions value) {
  if (FIndicatorOptions == value)
    return;
  FIndicatorOptions = value;
  // The mirror of what SetOptions and SetOptionsXo do: dgIndicator and dghShowRecNo follow their
  // indicator flags, written straight to the fields so that the setters do not call each other.
  if (value.Contains(gioShowRowIndicatorXo))
    FOptions.Include(dgIndicator);
  else
    FOptions.Exclude(dgIndicator);
  if (value.Contains(gioShowRecNoXo))
    FOptionsXo.Include(dghShowRecNo);
  else
    FOptionsXo.Exclude(dghShowRecNo);
  LayoutChanged();
}

void TCustomDBGridXo::SetRowSizingAllowed(bool value) {
  if (FRowSizingAllowed == value)
    return;
  // Kept in a field besides the core flag, because SetOptions rebuilds the core options and adds
  // goRowSizing back from it.
  FRowSizingAllowed = value;
  TGridOptions core = GridOptions();
  if (value)
    core.Include(goRowSizing);
  else
    core.Exclude(goRowSizing);
  SetGridOptions(core);
}

// dgColumnResize of Options and the pair dghColumnResize, dghColumnMove of
// OptionsXo switch each other; the core's sizing and moving follow the pair.
void TCustomDBGridXo::SyncColumnResizeOptions(TDBGridOptions newOptions,
                                              TDBGridXoOptions newOptionsXo) {
  // A change of dgColumnResize takes precedence and moves both flags of the pair. Only when it
  // stays as it was can the pair move dgColumnResize.
  const TDBGridXoOptions pair{dghColumnResize, dghColumnMove};
  const bool newResize = newOptions.Contains(dgColumnResize);
  const bool oldResize = FOptions.Contains(dgColumnResize);
  // The core follows the pair as it ends up: switching dgColumnResize
  // changes the pair that the caller passed in as well.
  if (newResize && !oldResize) {
    FOptionsXo = FOptionsXo + pair;
    newOptionsXo = newOptionsXo + pair;
  } else if (!newResize && oldResize) {
    FOptionsXo = FOptionsXo - pair;
    newOptionsXo = newOptionsXo - pair;
  } else {
    // The pair counts as set only with both flags. If value keeps dghColumnMove but drops
    // dghColumnResize, dgColumnResize goes too, yet the core still allows moving because the flags
    // are read one by one below.
    const bool newPair = (newOptionsXo * pair) == pair;
    const bool storedPair = (FOptionsXo * pair) == pair;
    if (newPair && !storedPair)
      FOptions.Include(dgColumnResize);
    else if (!newPair && storedPair)
      FOptions.Exclude(dgColumnResize);
  }
  // Holds when the stored sets are passed in unchanged, as Loaded does. A loaded dgColumnResize
  // then switches the whole pair on.
  if (newOptions == FOptions && FOptions.Contains(dgColumnResize) && newOptionsXo == FOptionsXo) {
    FOptionsXo = FOptionsXo + pair;
    newOptionsXo = newOptionsXo + pair;
  }
  TGridOptions core = GridOptions();
  if (newOptionsXo.Contains(dghColumnResize))
    core.Include(goColSizing);
  else
    core.Exclude(goColSizing);
  if (newOptionsXo.Contains(dghColumnMove))
    core.Include(goColMoving);
  else
    core.Exclude(goColMoving);
  SetGridOptions(core);
}

// ---------------------------------------------------------------------------
// Plain properties

void TCustomDBGridXo::SetStoredContraColCount(Integer value) {
  if (FContraColCountProp == value)
    return;
  FContraColCountProp = value;
  LayoutChanged();
}

void TCustomDBGridXo::SetDrawGraphicData(bool value) {
  FDrawGraphicData = value;
  Invalidate();
}

void TCustomDBGridXo::SetDrawMemoText(bool value) {
  FDrawMemoText = value;
  Invalidate();
}

void TCustomDBGridXo::SetEvenRowColor(TColor value) {
  // Compared through the getter, before the field changes, so a colour that is already showing
  // causes no repaint. It still counts as assigned from here on.
  const bool changed = EvenRowColor() != value;
  FEvenRowColor = value;
  FEvenRowColorAssigned = true;
  if (changed)
    Invalidate();
}

void TCustomDBGridXo::SetOddRowColor(TColor value) {
  const bool changed = OddRowColor() != value;
  FOddRowColor = value;
  FOddRowColorAssigned = true;
  if (changed)
    Invalidate();
}

// A colour of its own ends the grid's following its parent's colour.
void TCustomDBGridXo::SetFooterColor(TColor value) {
  if (!IsLoading())
    SetParentColor(false);
  if (FFooterColor == value)
    return;
  FFooterColor = value;
  if (FFooterRowCount > 0)
    Invalidate();
}

void TCustomDBGridXo::SetFooterRowCount(Integer value) {
  // A negative count is ignored and the old one stays, unlike the row height and row lines below,
  // which are raised to 0.
  if (value < 0 || FFooterRowCount == value)
    return;
  FFooterRowCount = value;
  LayoutChanged();
}

void TCustomDBGridXo::SetFrozenCols(Integer value) {
  if (value == FFrozenCols || value < 0)
    return;
  FFrozenCols = value;
  LayoutChanged();
}

void TCustomDBGridXo::SetMinAutoFitWidth(Integer value) {
  FMinAutoFitWidth = value;
  LayoutChanged();
}

void TCustomDBGridXo::SetReadOnly(bool value) {
  FReadOnly = value;
  Invalidate();
  if (!ComponentState().Contains(csReading))
    SetColumnAttributes();
}

void TCustomDBGridXo::SetRowHeight(Integer value) {
  value = std::max(value, 0);
  if (FRowHeight == value)
    return;
  FRowHeight = value;
  LayoutChanged();
  // Follows the layout, so the rows are measured against the new default height.
  UpdateRowHeights();
}

void TCustomDBGridXo::SetRowLines(Integer value) {
  value = std::max(value, 0);
  if (FRowLines == value)
    return;
  FRowLines = value;
  LayoutChanged();
  UpdateRowHeights();
}

void TCustomDBGridXo::SetTitleFont(TFont* value) {
  FTitleFont->Assign(value);
  if (FOptions.Contains(dgTitles))
    LayoutChanged();
}

void TCustomDBGridXo::SetTitleHeight(Integer value) {
  FTitleHeight = value;
  LayoutChanged();
}

void TCustomDBGridXo::SetTitleLines(Integer value) {
  FTitleLines = value;
  LayoutChanged();
}

void TCustomDBGridXo::SetUseMultiTitle(bool value) {
  FUseMultiTitle = value;
  LayoutChanged();
}

void TCustomDBGridXo::SetVTitleMargin(Integer value) {
  FVTitleMargin = value;
  LayoutChanged();
}

// ---------------------------------------------------------------------------
// Fonts

void TCustomDBGridXo::TitleFontChanged() {
  // A title font set directly ends the following of the parent's font. Copies made by
  // ParentFontChanged raise the flag, and loading is exempt, so neither of them switches
  // ParentFont off.
  if (!FCopyingTitleFont && !IsLoading())
    SetParentFont(false);
  if (FOptions.Contains(dgTitles))
    LayoutChanged();
}

void TCustomDBGridXo::FooterFontChanged() {
  if (!FCopyingFooterFont && !IsLoading())
    SetParentFont(false);
  if (FFooterRowCount > 0)
    LayoutChanged();
}

// The columns and the grouping read the grid's font whenever they are
// asked; the empty-data notice keeps a copy of it.
void TCustomDBGridXo::GridFontChanged() {
  // The font can change while the grid is still being constructed, before these parts exist, or
  // after the columns are gone.
  if (!FColumns || !FEmptyDataInfo)
    return;
  BeginUpdate();
  TryFinally([&] { FEmptyDataInfo->RefreshDefaultFont(); }, [&] { EndUpdate(); });
}

// The title and footer fonts follow the parent's font with the grid's own.
void TCustomDBGridXo::ParentFontChanged() {
  if (!ParentFont())
    return;
  {
    // The flag covers only the copy. Without it TitleFontChanged would turn ParentFont off, and
    // the next change of the parent's font would no longer arrive here.
    TFlagSetter copying(FCopyingTitleFont);
    FTitleFont->Assign(Font());
  }
  {
    TFlagSetter copying(FCopyingFooterFont);
    FFooterFont->Assign(Font());
  }
  LayoutChanged();
}

void TCustomDBGridXo::FlatChanged() {
  // The flat look paints its own border.
  if (HandleAllocated())
    RecreateWnd();
  // The spacing is set before the default row height is worked out, and the heights are marked
  // dirty before the layout that follows.
  FTitleTextSpacing = Flat() ? 2 : 4;
  FDefaultDataRowHeight = CalcDefaultRowHeight();
  FRowHeightsDirty = true;
  LayoutChanged();
  UpdateRowHeights();
}

namespace {

void ScaleFooterFont(TColumnFooterXo* footer, Integer m, Integer d) {
  // Only a font the footer has assigned is scaled; an unassigned one is left to what it follows.
  // The column and title fonts below are treated alike.
  if (footer->AssignedValues().Contains(cfvFont))
    footer->Font()->SetSize(MulDiv(footer->Font()->Size(), m, d));
}

}  // namespace

void TCustomDBGridXo::ChangeScale(Integer m, Integer d) {
  if (m == d)
    return;
  if (!ParentFont()) {
    FTitleFont->SetSize(MulDiv(Font()->Size(), m, d));
    FFooterFont->SetSize(MulDiv(FFooterFont->Size(), m, d));
  }
  WithUpdate(*FColumns, [&] {
    // The widths are scaled as running sums so that the scaled widths add
    // up to the scaled total.
    Integer oldSum = 0;
    // Runs inside one update of the collection, so the many width and font changes are not each
    // laid out on their own.
    for (Integer i = 0; i < FColumns->Count(); ++i) {
      TColumnXo* column = (*FColumns)[i];
      if (column->Assigned(cvFont))
        column->Font()->SetSize(MulDiv(column->Font()->Size(), m, d));
      if (column->Assigned(cvTitleFont))
        column->Title()->Font()->SetSize(MulDiv(column->Title()->Font()->Size(), m, d));
      ScaleFooterFont(column->Footer(), m, d);
      for (Integer j = 0; j < column->Footers()->Count(); ++j)
        ScaleFooterFont((*column->Footers())[j], m, d);
      const Integer width = column->Width();
      const Integer scaledSum = MulDiv(oldSum, m, d);
      // Widths of 33, 33 and 33 scaled by 3/2 have running sums of 33, 66 and 99, which become 50,
      // 99 and 149, so the columns get 50, 49 and 50. Rounding each alone would give 50 three
      // times, one pixel over the scaled total.
      column->SetWidth(MulDiv(oldSum + width, m, d) - scaledSum);
      oldSum += width;
    }
  });
  TCustomGridXo::ChangeScale(m, d);
}

// ---------------------------------------------------------------------------
// Columns

TColumnXo* TCustomDBGridXo::FindFieldColumn(const AnsiString& fieldName) const {
  // Names are compared without regard to case, and the first match wins when several columns show
  // one field.
  for (Integer i = 0; i < FColumns->Count(); ++i)
    if (AnsiSameText((*FColumns)[i]->FieldName(), fieldName))
      return (*FColumns)[i];
  return nullptr;
}

TColumnXo* TCustomDBGridXo::FieldColumns(const AnsiString& fieldName) const {
  TColumnXo* column = FindFieldColumn(fieldName);
  // Unlike FindFieldColumn, an unknown name is an error here, so callers need not test the result.
  if (!column)
    RaiseGridError(Format("Имя поля '%s' не найдено"_a, {fieldName}));
  return column;
}

void TCustomDBGridXo::GetDatasetFieldList(std::vector<TField*>& list) const {
  // Fields are appended to what list already holds; without a dataset it is left as it came.
  const TDataSet* dataSet = FDataLink->DataSet();
  if (!dataSet)
    return;
  for (Integer i = 0; i < dataSet->FieldCount(); ++i)
    list.push_back(dataSet->Fields()->Fields(i));
}

// The marked columns in their sort order. A marked column that went, or
// two that claim one place, leave no hole: the places are numbered anew.
void TCustomDBGridXo::RebuildSortMarkedColumns() {
  FSortMarkedColumns.clear();
  for (Integer i = 0; i < FColumns->Count(); ++i)
    if ((*FColumns)[i]->Title()->SortIndex() > 0)
      FSortMarkedColumns.push_back((*FColumns)[i]);
  // The stable sort settles ties by column order. Columns A, B and C with places 2, 5 and 2 come
  // out as A, C, B and are numbered 1, 2, 3.
  std::stable_sort(FSortMarkedColumns.begin(), FSortMarkedColumns.end(),
                   [](const TColumnXo* a, const TColumnXo* b) {
                     return a->Title()->SortIndex() < b->Title()->SortIndex();
                   });
  for (size_t i = 0; i < FSortMarkedColumns.size(); ++i)
    FSortMarkedColumns[i]->Title()->ChangeSortIndexQuietly(static_cast<Integer>(i) + 1);
}

// ---------------------------------------------------------------------------
// Loading and components that go away

void TCustomDBGridXo::Loaded() {
  TCustomGridXo::Loaded();
  // The setters skip the coupling while loading, because the option sets arrive one after the
  // other; it runs once here with both complete.
  SyncColumnResizeOptions(FOptions, FOptionsXo);
  if (FColumns->Count() > 0) {
    SetColCount(FColumns->Count());
    if (FAutoFitColWidths && !IsDesigning())
      WithUpdate(*FColumns, [&] {
        // The loaded widths become the base for fitting the columns to the grid.
        for (Integer i = 0; i < FColumns->Count(); ++i)
          (*FColumns)[i]->SetAutoFitBaseWidth((*FColumns)[i]->Width());
      });
    RebuildSortMarkedColumns();
  }
  // The sum list was switched on and bound while loading, when it may not
  // work: it hooks its dataset and sums now.
  if (DataSource())
    FSumList->ActivateIfReady();
  // Left until now because the columns that the stored names refer to have all been loaded.
  FDataGrouping->ResolveColumnNames();
  LayoutChanged();
  DeferLayout();
}

void TCustomDBGridXo::Notification(TComponent* component, TOperation operation) {
  TCustomGridXo::Notification(component, operation);
  if (operation != TOperation::opRemove)
    return;
  // Removals are also announced while the grid is being built or freed, so each part is tested
  // before use.
  if (FColumns)
    for (Integer i = 0; i < FColumns->Count(); ++i)
      if ((*FColumns)[i]->PopupMenu() == component)
        (*FColumns)[i]->SetPopupMenu(nullptr);
  for (TDBGridXoScrollBar* bar : {FHorzScrollBar.get(), FVertScrollBar.get()})
    if (bar && bar->ExtScrollBar() == component)
      bar->ExtScrollBarDestroyed();
  if (component == FTitleImages)
    FTitleImages = nullptr;
  if (FRowDetailPanel && component == FRowDetailPanel->ActiveControl())
    FRowDetailPanel->SetActiveControl(nullptr);
  if (FColumns)
    for (Integer i = 0; i < FColumns->Count(); ++i) {
      if ((*FColumns)[i]->ImageList() == component)
        (*FColumns)[i]->FImageList = nullptr;
      if ((*FColumns)[i]->DropDownBox()->ListSource() == component)
        (*FColumns)[i]->DropDownBox()->SetListSource(nullptr);
      if ((*FColumns)[i]->STFilter()->ListSource() == component)
        (*FColumns)[i]->STFilter()->SetListSource(nullptr);
    }
  if (FDataLink && component == DataSource()) {
    SetDataSource(nullptr);
    return;
  }
  auto* field = dynamic_cast<TField*>(component);
  if (!field || !FDataLink || !FColumns)
    return;
  bool shown = false;
  // Looks through the columns first, so that the removal of a field no column shows does not cost
  // a layout.
  for (Integer i = 0; i < FColumns->Count(); ++i)
    shown = shown || (*FColumns)[i]->FField == field;
  if (!shown)
    return;
  BeginUpdate();
  // Several columns may show the same field, so the loop does not stop at the first. Each must
  // forget it, or its FField would point to a freed object.
  for (Integer i = 0; i < FColumns->Count(); ++i)
    if ((*FColumns)[i]->FField == field)
      (*FColumns)[i]->ForgetField();
  const TDataSet* dataSet = FDataLink->DataSet();
  // Without a dataset, or while its controls are disabled, the layout is put off; otherwise
  // EndUpdate brings the columns up to date now.
  if (!dataSet || dataSet->ControlsDisabled())
    DeferLayout();
  else
    EndUpdate();
}

// ---------------------------------------------------------------------------
// Search and the indicator title

bool TCustomDBGridXo::LocateText(const AnsiString& fieldName, const AnsiString& text,
                                 Integer matching, Integer direction, Integer options,
                                 Integer treeRange) {
  if (!FCenter)
    return false;
  BeginWaitCursor();
  bool found = false;
  TryFinally(
      [&] {
        // The center does the search and expects treeRange right after the field name, and the
        // text last. The wait cursor is taken back even if the search raises, because the second
        // function runs either way.
        found = FCenter->LocateText(this, fieldName, treeRange, matching, direction, options, text);
      },
      [] { EndWaitCursor(); });
  return found;
}
