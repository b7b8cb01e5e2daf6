// Columns of the data grid, their titles and the grid-wide column defaults.
#include "grid/editors/ButtonPainting.h"
#include "grid/grid/DBGridXo.h"
#include "grid/grid/DBLookupGridsXo.h"
#include "platform/data/FieldTypes.h"
#include "platform/runtime/SysUtils.h"

namespace {

// Two fonts that draw alike.
bool SameFont(const TFont& a, const TFont& b) {
  return a.Name() == b.Name() && a.Height() == b.Height() && a.Style() == b.Style() &&
         a.Charset() == b.Charset() && a.Pitch() == b.Pitch() && a.Orientation() == b.Orientation();
}

// Copies source into target without target reporting the change.
void CopyFontQuietly(TFont& target, const TFont& source, bool& copying) {
  TFlagSetter guard(copying);
  target.Assign(const_cast<TFont*>(&source));
}

const TFont& SharedDefaultFont() {
  static TFont font;
  return font;
}

}  // namespace

// ---------------------------------------------------------------------------
// Title

TColumnTitleXo::TColumnTitleXo(TColumnXo* column)
    : FColumn(column), FFont(std::make_unique<TFont>()) {
  if (const TFont* font = DefaultFont())
    CopyFontQuietly(*FFont, *font, FCopyingFont);
  FFont->OnChange = [this](TObject*) { FontChanged(); };
}

TColumnTitleXo::~TColumnTitleXo() = default;

bool TColumnTitleXo::Assigned(TColumnXoValue value) const {
  return FColumn->Assigned(value);
}

void TColumnTitleXo::SetAssigned(TColumnXoValue value) {
  FColumn->SetAssigned(value);
}

TColumnDefValuesXo* TColumnTitleXo::DefValues() const {
  return FColumn->DefValues();
}

TFont* TColumnTitleXo::DefaultFont() const {
  const TCustomDBGridXo* grid = FColumn->Grid();
  return grid ? grid->TitleFont() : FColumn->Font();
}

void TColumnTitleXo::FontChanged() {
  if (FCopyingFont)
    return;
  SetAssigned(cvTitleFont);
  FColumn->Changed(true);
}

void TColumnTitleXo::RefreshDefaultFont() const {
  if (Assigned(cvTitleFont))
    return;
  const TFont* font = DefaultFont();
  if (font && font != FFont.get() && (!SameFont(*FFont, *font) || FFont->Color() != font->Color()))
    CopyFontQuietly(*FFont, *font, const_cast<TColumnTitleXo*>(this)->FCopyingFont);
}

TFont* TColumnTitleXo::Font() const {
  RefreshDefaultFont();
  return FFont.get();
}

void TColumnTitleXo::SetFont(TFont* value) {
  FFont->Assign(value);
}

TAlignment TColumnTitleXo::Alignment() const {
  if (Assigned(cvTitleAlignment))
    return FAlignment;
  const TColumnDefValuesXo* defaults = DefValues();
  return defaults ? defaults->Title()->Alignment() : taLeftJustify;
}

void TColumnTitleXo::SetAlignment(TAlignment value) {
  if (Assigned(cvTitleAlignment) && value == FAlignment)
    return;
  FAlignment = value;
  SetAssigned(cvTitleAlignment);
  FColumn->Changed(false);
}

AnsiString TColumnTitleXo::DefaultCaption() const {
  const TField* field = FColumn->Field();
  return field ? field->DisplayName() : FColumn->FieldName();
}

AnsiString TColumnTitleXo::Caption() const {
  return Assigned(cvTitleCaption) ? FCaption : DefaultCaption();
}

void TColumnTitleXo::SetCaption(const AnsiString& value) {
  if (FColumn->IsDynamic()) {
    // A grid-made column writes its caption through to the field.
    TField* field = FColumn->Field();
    if (field && FColumn->LinkActive())
      field->SetDisplayLabel(value);
    return;
  }
  if (Assigned(cvTitleCaption) && value == FCaption)
    return;
  FCaption = value;
  SetAssigned(cvTitleCaption);
  FColumn->Changed(false);
}

TColor TColumnTitleXo::Color() const {
  if (Assigned(cvTitleColor))
    return FColor;
  const TColumnDefValuesXo* defaults = DefValues();
  return defaults ? defaults->Title()->Color() : clBtnFace;
}

void TColumnTitleXo::SetColor(TColor value) {
  if (Assigned(cvTitleColor) && value == FColor)
    return;
  FColor = value;
  SetAssigned(cvTitleColor);
  FColumn->Changed(false);
}

bool TColumnTitleXo::EndEllipsis() const {
  if (Assigned(cvTitleEndEllipsis))
    return FEndEllipsis;
  const TColumnDefValuesXo* defaults = DefValues();
  return defaults && defaults->Title()->EndEllipsis();
}

void TColumnTitleXo::SetEndEllipsis(bool value) {
  if (Assigned(cvTitleEndEllipsis) && value == FEndEllipsis)
    return;
  FEndEllipsis = value;
  SetAssigned(cvTitleEndEllipsis);
  FColumn->Changed(false);
}

void TColumnTitleXo::SetImageIndex(Integer value) {
  FImageIndex = value;
  TCustomDBGridXo* grid = FColumn->Grid();
  if (grid && grid->Columns()->UpdateCount() == 0)
    grid->LayoutChanged();
}

TTextOrientationXo TColumnTitleXo::Orientation() const {
  if (Assigned(cvTitleOrientation))
    return FOrientation;
  const TColumnDefValuesXo* defaults = DefValues();
  return defaults ? defaults->Title()->Orientation() : tohHorizontal;
}

void TColumnTitleXo::SetOrientation(TTextOrientationXo value) {
  if (Assigned(cvTitleOrientation) && value == FOrientation)
    return;
  FOrientation = value;
  SetAssigned(cvTitleOrientation);
  FColumn->Changed(false);
}

bool TColumnTitleXo::TitleButton() const {
  if (Assigned(cvTitleButton))
    return FTitleButton;
  const TColumnDefValuesXo* defaults = DefValues();
  return defaults && defaults->Title()->TitleButton();
}

void TColumnTitleXo::SetTitleButton(bool value) {
  if (Assigned(cvTitleButton) && value == FTitleButton)
    return;
  FTitleButton = value;
  SetAssigned(cvTitleButton);
  FColumn->Changed(false);
}

bool TColumnTitleXo::ToolTips() const {
  if (Assigned(cvTitleToolTips))
    return FToolTips;
  const TColumnDefValuesXo* defaults = DefValues();
  return defaults && defaults->Title()->ToolTips();
}

void TColumnTitleXo::SetToolTips(bool value) {
  if (!Assigned(cvTitleToolTips) || value != FToolTips) {
    FToolTips = value;
    SetAssigned(cvTitleToolTips);
  }
}

void TColumnTitleXo::SetSortMarker(TSortMarkerXo value) {
  if (FSortMarker == value)
    return;
  const TSortMarkerXo old = FSortMarker;
  FSortMarker = value;
  TCustomDBGridXo* grid = FColumn->Grid();
  if (!grid || grid->Columns()->UpdateCount() > 0)
    return;
  TColumnsXoList& marked = grid->FSortMarkedColumns;
  if (grid->OptionsXo().Contains(dghMultiSortMarking)) {
    if (old == smNoneXo && FSortIndex == 0) {
      Integer count = 0;
      for (Integer i = 0; i < grid->Columns()->Count(); ++i)
        count += (*grid->Columns())[i]->Title()->SortIndex() != 0 ? 1 : 0;
      FSortIndex = count + 1;
      marked.push_back(FColumn);
    } else if (value == smNoneXo && FSortIndex != 0) {
      for (Integer i = 0; i < grid->Columns()->Count(); ++i) {
        TColumnTitleXo* other = (*grid->Columns())[i]->Title();
        if (other->FSortIndex > FSortIndex)
          --other->FSortIndex;
      }
      std::erase(marked, FColumn);
      FSortIndex = 0;
    }
  } else if (value != smNoneXo && old == smNoneXo) {
    for (Integer i = 0; i < grid->Columns()->Count(); ++i) {
      TColumnTitleXo* other = (*grid->Columns())[i]->Title();
      if (other != this && other->FSortMarker != smNoneXo)
        other->SetSortMarker(smNoneXo);
    }
    FSortIndex = 1;
    marked.assign(1, FColumn);
  } else if (value == smNoneXo) {
    FSortIndex = 0;
    marked.clear();
  }
  FColumn->Changed(false);
}

void TColumnTitleXo::SetSortIndex(Integer value) {
  value = std::max(value, 0);
  if (value == FSortIndex)
    return;
  TCustomDBGridXo* grid = FColumn->Grid();
  if (!grid || grid->Columns()->UpdateCount() > 0) {
    FSortIndex = value;
    return;
  }
  if (FSortMarker == smNoneXo)
    return;
  for (Integer i = 0; i < grid->Columns()->Count(); ++i) {
    TColumnTitleXo* other = (*grid->Columns())[i]->Title();
    if (other == this || other->FSortIndex != value)
      continue;
    other->FSortIndex = FSortIndex;
    FSortIndex = value;
    grid->RebuildSortMarkedColumns();
    FColumn->Changed(false);
    return;
  }
}

void TColumnTitleXo::ToggleSortMarker(bool keepOthers) {
  TCustomDBGridXo* grid = FColumn->Grid();
  if (!keepOthers && grid)
    for (Integer i = 0; i < grid->Columns()->Count(); ++i) {
      TColumnTitleXo* other = (*grid->Columns())[i]->Title();
      if (other != this)
        other->SetSortMarker(smNoneXo);
    }
  switch (FSortMarker) {
    case smNoneXo:
      SetSortMarker(smDownXo);
      break;
    case smDownXo:
      SetSortMarker(smUpXo);
      break;
    case smUpXo:
      SetSortMarker(keepOthers ? smNoneXo : smDownXo);
      break;
  }
}

Integer TColumnTitleXo::GetFilterButtonWidth() const {
  const TCustomDBGridXo* grid = FColumn->Grid();
  if (!grid || !grid->STFilter()->Visible() || !FColumn->STFilter()->Visible() ||
      grid->STFilter()->Location() != stflInTitleFilterXo)
    return 0;
  if (!grid->Flat())
    return GetSystemMetrics(SM_CXVSCROLL);
  return FlatButtonWidth() + (ThemesEnabled() ? 0 : 1);
}

Integer TColumnTitleXo::GetSortMarkerWidth() const {
  if (FSortIndex == 0)
    return 0;
  Integer w = 16;
  const TCustomDBGridXo* grid = FColumn->Grid();
  if (grid && grid->SortMarkedColumns().size() >= 2) {
    TCanvas* canvas = MeasureCanvas();
    canvas->Font()->Assign(const_cast<TFont*>(&SortIndexFont()));
    w += canvas->TextWidth(IntToStr(FSortIndex));
  }
  const Integer room = FColumn->Width() - 4;
  if (room >= w)
    return w;
  return room >= w - 14 ? w - 14 : 0;
}

void TColumnTitleXo::RestoreDefaults() {
  const bool fontAssigned = Assigned(cvTitleFont);
  for (TColumnXoValue value :
       {cvTitleColor, cvTitleCaption, cvTitleAlignment, cvTitleFont, cvTitleButton,
        cvTitleEndEllipsis, cvTitleToolTips, cvTitleOrientation})
    FColumn->FAssignedValues.Exclude(value);
  FCaption.clear();
  RefreshDefaultFont();
  FColumn->Changed(fontAssigned);
}

void TColumnTitleXo::Assign(TPersistent* source) {
  auto* title = dynamic_cast<TColumnTitleXo*>(source);
  if (!title) {
    TPersistent::Assign(source);
    return;
  }
  if (title->Assigned(cvTitleAlignment))
    SetAlignment(title->Alignment());
  if (title->Assigned(cvTitleColor))
    SetColor(title->Color());
  if (title->Assigned(cvTitleCaption))
    SetCaption(title->Caption());
  if (title->Assigned(cvTitleFont))
    SetFont(title->Font());
  SetHint(title->Hint());
  SetImageIndex(title->ImageIndex());
  SetOrientation(title->Orientation());
  SetSortIndex(title->SortIndex());
  SetSortMarker(title->SortMarker());
  SetTitleButton(title->TitleButton());
  SetEndEllipsis(title->EndEllipsis());
  SetToolTips(title->ToolTips());
}

// ---------------------------------------------------------------------------
// Column

TColumnXo::TColumnXo(TCollection* collection)
    : TCollectionItem(nullptr),
      FFont(std::make_unique<TFont>()),
      FSTFilter(std::make_unique<TSTColumnFilterXo>(this)) {
  // Joining the collection last lets its notifications see a whole column.
  CopyFontQuietly(*FFont, SharedDefaultFont(), FCopyingFont);
  FFont->OnChange = [this](TObject*) { FontChanged(); };
  FTitle = std::make_unique<TColumnTitleXo>(this);
  FFooter = std::make_unique<TColumnFooterXo>(this);
  FFooters = std::make_unique<TColumnFootersXo>(this);
  FMRUList = std::make_unique<TMRUListXo>(this);
  FDropDownSpecRow = std::make_unique<TSpecRowXo>(this);
  FDropDownSpecRow->OnChanged = [this](TObject*) { DropDownSpecRowChanged(); };
  FDropDownBox = std::make_unique<TColumnDropDownBoxXo>(this, this);
  if (collection)
    SetCollection(collection);
  FAutoFitBaseWidth = Width();
}

TColumnXo::~TColumnXo() {
  if (TCustomDBGridXo* grid = Grid()) {
    std::erase(grid->FSortMarkedColumns, this);
    std::erase(grid->FVisibleColumns, this);
    if (grid->FDataGrouping)
      grid->FDataGrouping->ColumnDeleted(this);
  }
  SetCollection(nullptr);
  // The footers leave the grid's sum list before the column goes.
  FFooters.reset();
  FFooter.reset();
}

TCustomDBGridXo* TColumnXo::Grid() const {
  auto* columns = dynamic_cast<TDBGridColumnsXo*>(Collection());
  return columns ? columns->Grid() : nullptr;
}

TColumnDefValuesXo* TColumnXo::DefValues() const {
  const TCustomDBGridXo* grid = Grid();
  return grid ? grid->ColumnDefValues() : nullptr;
}

bool TColumnXo::LinkActive() const {
  const TCustomDBGridXo* grid = Grid();
  return grid && grid->DataLink()->Active();
}

AnsiString TColumnXo::GetStorageName() const {
  return "Column_" + IntToStr(Index()) + "_" + FFieldName;
}

AnsiString TColumnXo::GetDisplayName() const {
  return FFieldName.empty() ? TCollectionItem::GetDisplayName() : FFieldName;
}

TColumnValueKindXo TColumnXo::GetValueKind() const {
  const TField* field = Field();
  const TCustomDBGridXo* grid = Grid();
  if (Checkboxes())
    return cvkCheckbox;
  if (field && field->DataType() == ftGraphic && grid && grid->DrawGraphicData())
    return cvkPicture;
  if (field && field->Lookup())
    return cvkLookup;
  const bool keys = FKeyList && FKeyList->Count() > 0;
  const bool picks = FPickList && FPickList->Count() > 0;
  if (picks && !keys)
    return cvkPickList;
  if (FImageList && !FShowImageAndText)
    return cvkImages;
  if (keys && picks)
    return cvkKeyedPickList;
  return cvkPlain;
}

// --- field binding ------------------------------------------------------------

TField* TColumnXo::Field() const {
  if (FField || FFieldName.empty())
    return FField;
  const TCustomDBGridXo* grid = Grid();
  TDataSet* dataSet = grid ? grid->DataLink()->DataSet() : nullptr;
  if (!dataSet || (!dataSet->Active() && dataSet->DefaultFields()))
    return nullptr;
  FField = dataSet->FindField(FFieldName);
  if (FField) {
    auto* self = const_cast<TColumnXo*>(this);
    self->FFieldName = FField->FieldName();
    self->RebindFooters();
  }
  return FField;
}

void TColumnXo::SetFieldName(const AnsiString& value) {
  TField* field = nullptr;
  const TCustomDBGridXo* grid = Grid();
  TDataSet* dataSet = grid ? grid->DataLink()->DataSet() : nullptr;
  if (dataSet && !grid->IsLoading() && !value.empty())
    field = dataSet->FindField(value);
  FFieldName = value;
  FValueList.reset();
  SetField(field);
  FAutoFitBaseWidth = Width();
  Changed(false);
}

void TColumnXo::SetField(TField* value) {
  if (FField == value)
    return;
  FField = value;
  if (value)
    FFieldName = value->FieldName();
  if (IsDynamic()) {
    if (!value)
      FFieldName.clear();
    RestoreDefaults();
    FAutoFitBaseWidth = Width();
  }
  RebindFooters();
  Changed(false);
}

void TColumnXo::SetIndex(Integer value) {
  TCustomDBGridXo* grid = Grid();
  TField* field = Field();
  if (IsDynamic() && grid && grid->DataLink()->Active() && field && value >= 0 &&
      value < grid->DataLink()->FieldCount())
    if (const TField* target = grid->DataLink()->Fields(value))
      field->SetIndex(target->Index());
  TCollectionItem::SetIndex(value);
}

// --- defaulted settings -------------------------------------------------------

void TColumnXo::SetDefValue(bool& own, bool value, TColumnXoValue flag) {
  if (!Assigned(flag) || own != value) {
    own = value;
    SetAssigned(flag);
  }
}

TAlignment TColumnXo::Alignment() const {
  if (Assigned(cvAlignment))
    return FAlignment;
  const TField* field = Field();
  return field ? field->Alignment() : taLeftJustify;
}

void TColumnXo::SetAlignment(TAlignment value) {
  if (IsDynamic()) {
    if (TField* field = Field(); field && LinkActive())
      field->SetAlignment(value);
    return;
  }
  if (Assigned(cvAlignment) && value == FAlignment)
    return;
  FAlignment = value;
  SetAssigned(cvAlignment);
  Changed(false);
}

bool TColumnXo::AlwaysShowEditButton() const {
  if (Assigned(cvAlwaysShowEditButton))
    return FAlwaysShowEditButton;
  const TColumnDefValuesXo* defaults = DefValues();
  return defaults && defaults->AlwaysShowEditButton();
}

void TColumnXo::SetAlwaysShowEditButton(bool value) {
  if (Assigned(cvAlwaysShowEditButton) && value == FAlwaysShowEditButton)
    return;
  FAlwaysShowEditButton = value;
  SetAssigned(cvAlwaysShowEditButton);
  Changed(false);
}

bool TColumnXo::AutoDropDown() const {
  if (Assigned(cvAutoDropDown))
    return FAutoDropDown;
  const TColumnDefValuesXo* defaults = DefValues();
  return defaults && defaults->AutoDropDown;
}

void TColumnXo::SetAutoDropDown(bool value) {
  SetDefValue(FAutoDropDown, value, cvAutoDropDown);
}

void TColumnXo::SetAutoFitColWidth(bool value) {
  if (FAutoFitColWidth == value)
    return;
  const TCustomDBGridXo* grid = Grid();
  if (grid && grid->AutoFitColWidths() && !grid->IsLoading() && !grid->IsDesigning())
    SetWidth(FAutoFitBaseWidth);
  FAutoFitColWidth = value;
  Changed(false);
}

void TColumnXo::SetButtonStyle(TColumnButtonStyleXo value) {
  if (FButtonStyle == value)
    return;
  FButtonStyle = value;
  Changed(false);
}

bool TColumnXo::Checkboxes() const {
  if (Assigned(cvCheckboxes))
    return FCheckboxes;
  const TField* field = Field();
  return field && field->DataType() == ftBoolean;
}

void TColumnXo::SetCheckboxes(bool value) {
  if (Assigned(cvCheckboxes) && value == FCheckboxes)
    return;
  FCheckboxes = value;
  SetAssigned(cvCheckboxes);
  Changed(false);
}

TColor TColumnXo::Color() const {
  if (Assigned(cvColor))
    return FColor;
  const TCustomDBGridXo* grid = Grid();
  return grid ? grid->Color() : clWindow;
}

void TColumnXo::SetColor(TColor value) {
  if (Assigned(cvColor) && value == FColor)
    return;
  FColor = value;
  SetAssigned(cvColor);
  Changed(false);
}

bool TColumnXo::DblClickNextVal() const {
  if (Assigned(cvDblClickNextVal))
    return FDblClickNextVal;
  const TColumnDefValuesXo* defaults = DefValues();
  return defaults && defaults->DblClickNextVal;
}

void TColumnXo::SetDblClickNextVal(bool value) {
  SetDefValue(FDblClickNextVal, value, cvDblClickNextVal);
}

void TColumnXo::SetDisplayFormat(const AnsiString& value) {
  if (FDisplayFormat == value)
    return;
  FDisplayFormat = value;
  Changed(false);
}

bool TColumnXo::DropDownShowTitles() const {
  if (Assigned(cvDropDownShowTitles))
    return FDropDownShowTitles;
  const TColumnDefValuesXo* defaults = DefValues();
  return defaults && defaults->DropDownShowTitles;
}

void TColumnXo::SetDropDownShowTitles(bool value) {
  SetDefValue(FDropDownShowTitles, value, cvDropDownShowTitles);
}

bool TColumnXo::DropDownSizing() const {
  if (Assigned(cvDropDownSizing))
    return FDropDownSizing;
  const TColumnDefValuesXo* defaults = DefValues();
  return defaults && defaults->DropDownSizing;
}

void TColumnXo::SetDropDownSizing(bool value) {
  SetDefValue(FDropDownSizing, value, cvDropDownSizing);
}

void TColumnXo::SetDropDownWidth(Integer value) {
  if (FDropDownWidth == value)
    return;
  FDropDownWidth = value;
  Changed(false);
}

void TColumnXo::SetEditMask(const AnsiString& value) {
  if (FEditMask == value)
    return;
  FEditMask = value;
  Changed(false);
}

bool TColumnXo::EndEllipsis() const {
  if (Assigned(cvEndEllipsis))
    return FEndEllipsis;
  const TColumnDefValuesXo* defaults = DefValues();
  return defaults && defaults->EndEllipsis();
}

void TColumnXo::SetEndEllipsis(bool value) {
  if (Assigned(cvEndEllipsis) && value == FEndEllipsis)
    return;
  FEndEllipsis = value;
  SetAssigned(cvEndEllipsis);
  Changed(false);
}

void TColumnXo::FontChanged() {
  if (FCopyingFont)
    return;
  SetAssigned(cvFont);
  FTitle->RefreshDefaultFont();
  Changed(false);
}

void TColumnXo::RefreshDefaultFont() const {
  if (Assigned(cvFont))
    return;
  const TCustomDBGridXo* grid = Grid();
  if (grid && !SameFont(*FFont, *grid->Font()))
    CopyFontQuietly(*FFont, *grid->Font(), const_cast<TColumnXo*>(this)->FCopyingFont);
}

TFont* TColumnXo::Font() const {
  RefreshDefaultFont();
  return FFont.get();
}

void TColumnXo::SetFont(TFont* value) {
  FFont->Assign(value);
}

void TColumnXo::SetHideDuplicates(bool value) {
  if (FHideDuplicates == value)
    return;
  FHideDuplicates = value;
  Changed(false);
}

bool TColumnXo::HighlightRequired() const {
  if (Assigned(cvHighlightRequired))
    return FHighlightRequired;
  const TColumnDefValuesXo* defaults = DefValues();
  return defaults && defaults->HighlightRequired();
}

void TColumnXo::SetHighlightRequired(bool value) {
  if (Assigned(cvHighlightRequired) && value == FHighlightRequired)
    return;
  FHighlightRequired = value;
  SetAssigned(cvHighlightRequired);
  Changed(false);
}

TStrings* TColumnXo::KeyList() const {
  if (!FKeyList)
    FKeyList = std::make_unique<TStringList>();
  return FKeyList.get();
}

void TColumnXo::SetKeyList(TStrings* value) {
  if (!value)
    FKeyList.reset();
  else
    KeyList()->Assign(value);
  if (TCustomDBGridXo* grid = Grid())
    grid->Invalidate();
}

TStrings* TColumnXo::PickList() const {
  if (!FPickList)
    FPickList = std::make_unique<TStringList>();
  return FPickList.get();
}

void TColumnXo::SetPickList(TStrings* value) {
  if (!value)
    FPickList.reset();
  else
    PickList()->Assign(value);
}

TTextLayout TColumnXo::Layout() const {
  if (Assigned(cvLayout))
    return FLayout;
  const TColumnDefValuesXo* defaults = DefValues();
  return defaults ? defaults->Layout() : tlTop;
}

void TColumnXo::SetLayout(TTextLayout value) {
  if (Assigned(cvLayout) && value == FLayout)
    return;
  FLayout = value;
  SetAssigned(cvLayout);
  Changed(false);
}

AnsiString TColumnXo::LookupDisplayFields() const {
  if (Assigned(cvLookupDisplayFields))
    return FLookupDisplayFields;
  const TField* field = Field();
  return field ? field->LookupResultField() : AnsiString();
}

void TColumnXo::SetLookupDisplayFields(const AnsiString& value) {
  if (Assigned(cvLookupDisplayFields) || value != LookupDisplayFields()) {
    FLookupDisplayFields = value;
    SetAssigned(cvLookupDisplayFields);
  }
  Changed(false);
}

void TColumnXo::SetNotInKeyListIndex(Integer value) {
  FNotInKeyListIndex = value;
  if (TCustomDBGridXo* grid = Grid())
    grid->Invalidate();
}

void TColumnXo::SetPopupMenu(TPopupMenu* value) {
  FPopupMenu = value;
  if (value)
    if (TCustomDBGridXo* grid = Grid())
      value->FreeNotification(grid);
}

bool TColumnXo::ReadOnly() const {
  if (Assigned(cvReadOnly))
    return FReadOnly;
  const TCustomDBGridXo* grid = Grid();
  const TField* field = Field();
  return (grid && grid->ReadOnly()) || (field && field->ReadOnly());
}

void TColumnXo::SetReadOnly(bool value) {
  if (IsDynamic())
    if (TField* field = Field(); field && LinkActive()) {
      field->SetReadOnly(value);
      return;
    }
  if (Assigned(cvReadOnly) && value == FReadOnly)
    return;
  FReadOnly = value;
  SetAssigned(cvReadOnly);
  Changed(false);
}

void TColumnXo::SetShowImageAndText(bool value) {
  if (FShowImageAndText == value)
    return;
  FShowImageAndText = value;
  Changed(false);
}

bool TColumnXo::TextEditing() const {
  if (Assigned(cvTextEditing))
    return FTextEditing;
  const TColumnValueKindXo kind = GetValueKind();
  return kind != cvkImages && kind != cvkCheckbox;
}

void TColumnXo::SetTextEditing(bool value) {
  const TCustomDBGridXo* grid = Grid();
  if (Assigned(cvTextEditing) || value != TextEditing() || (grid && grid->IsLoading())) {
    FTextEditing = value;
    SetAssigned(cvTextEditing);
  }
  Changed(false);
}

bool TColumnXo::ToolTips() const {
  if (Assigned(cvToolTips))
    return FToolTips;
  const TColumnDefValuesXo* defaults = DefValues();
  return defaults && defaults->ToolTips;
}

void TColumnXo::SetToolTips(bool value) {
  SetDefValue(FToolTips, value, cvToolTips);
}

void TColumnXo::SetVisible(bool value) {
  if (FVisible == value)
    return;
  FVisible = value;
  Changed(true);
}

bool TColumnXo::WordWrap() const {
  if (Assigned(cvWordWrap))
    return FWordWrap;
  const TField* field = Field();
  if (!field || !Grid())
    return false;
  switch (field->DataType()) {
    case ftString:
    case ftMemo:
    case ftFmtMemo:
    case ftWideString:
    case ftOraClob:
    case ftWideMemo:
      return true;
    default:
      return false;
  }
}

void TColumnXo::SetWordWrap(bool value) {
  const TCustomDBGridXo* grid = Grid();
  if (Assigned(cvWordWrap) || value != WordWrap() || (grid && grid->IsLoading())) {
    FWordWrap = value;
    SetAssigned(cvWordWrap);
  }
  Changed(false);
}

// --- width --------------------------------------------------------------------

Integer TColumnXo::DefaultWidth() const {
  const TCustomDBGridXo* grid = Grid();
  if (!grid)
    return 64;
  const TField* field = Field();
  if (!field)
    return grid->DefaultColWidth();
  TCanvas* canvas = grid->MeasuringCanvas();
  canvas->Font()->Assign(Font());
  const Integer overhang = canvas->Font()->TextMetric().tmOverhang;
  return (canvas->TextWidth("0") - overhang) * field->DisplayWidth() + overhang + 4;
}

Integer TColumnXo::Width() const {
  return Assigned(cvWidth) ? FWidth : DefaultWidth();
}

void TColumnXo::SetWidth(Integer value) {
  TCustomDBGridXo* grid = Grid();
  TField* field = Field();
  if (IsDynamic() && grid && grid->HandleAllocated() && field) {
    TCanvas* canvas = grid->MeasuringCanvas();
    canvas->Font()->Assign(Font());
    const TTextMetric metric = canvas->Font()->TextMetric();
    const Integer digit = std::max(canvas->TextWidth("0"), 1);
    field->SetDisplayWidth((value + metric.tmAveCharWidth / 2 - metric.tmOverhang - 3) / digit);
    if (grid->DataLink()->InLayoutChange() && !Assigned(cvWidth))
      return;
  }
  if (value == -1 || (!Assigned(cvWidth) && value == DefaultWidth()))
    return;
  FWidth = ClampWidth(value);
  SetAssigned(cvWidth);
  Changed(false);
}

Integer TColumnXo::ClampWidth(Integer width) const {
  if (FMinWidth > 0 && width < FMinWidth)
    return FMinWidth;
  if (FMaxWidth > 0 && FMaxWidth < width)
    return FMaxWidth;
  return width;
}

void TColumnXo::SetMaxWidth(Integer value) {
  FMaxWidth = value;
  if (value > 0 && value < Width())
    SetWidth(value);
}

void TColumnXo::SetMinWidth(Integer value) {
  FMinWidth = value;
  if (value > 0 && value > Width())
    SetWidth(value);
}

Integer TColumnXo::GetWidthWithGroupIndent() const {
  const TCustomDBGridXo* grid = Grid();
  if (grid && !grid->VisibleColumns().empty() && grid->VisibleColumns().front() == this)
    return Width() + grid->GroupIndent();
  return Width();
}

// --- values -------------------------------------------------------------------

// --- defaults and copying -----------------------------------------------------

void TColumnXo::RestoreDefaults() {
  const bool fontAssigned = Assigned(cvFont);
  FTitle->RestoreDefaults();
  FAssignedValues = TColumnXoValues();
  RefreshDefaultFont();
  FPickList.reset();
  FButtonStyle = cbsAuto;
  Changed(fontAssigned);
  FKeyList.reset();
}

void TColumnXo::Assign(TPersistent* source) {
  auto* column = dynamic_cast<TColumnXo*>(source);
  if (!column) {
    TCollectionItem::Assign(source);
    return;
  }
  auto copy = [&] {
    RestoreDefaults();
    SetFieldName(column->FieldName());
    if (column->Assigned(cvColor))
      SetColor(column->Color());
    if (column->Assigned(cvWidth))
      SetWidth(column->Width());
    if (column->Assigned(cvFont))
      SetFont(column->Font());
    if (column->Assigned(cvAlignment))
      SetAlignment(column->Alignment());
    if (column->Assigned(cvReadOnly))
      SetReadOnly(column->ReadOnly());
    FTitle->Assign(column->Title());
    SetDropDownRows(column->DropDownRows());
    SetButtonStyle(column->ButtonStyle());
    SetPickList(column->FPickList ? column->FPickList.get() : nullptr);
    SetPopupMenu(column->PopupMenu());
    FAutoFitBaseWidth = column->FAutoFitBaseWidth;
    SetAutoFitColWidth(column->AutoFitColWidth());
    SetEndEllipsis(column->EndEllipsis());
    SetDropDownWidth(column->DropDownWidth());
    if (column->Assigned(cvLookupDisplayFields))
      SetLookupDisplayFields(column->LookupDisplayFields());
    SetAutoDropDown(column->AutoDropDown());
    SetAlwaysShowEditButton(column->AlwaysShowEditButton());
    SetWordWrap(column->WordWrap());
    SetKeyList(column->FKeyList ? column->FKeyList.get() : nullptr);
    if (column->Assigned(cvCheckboxes))
      SetCheckboxes(column->Checkboxes());
    SetIncrement(column->Increment());
    SetToolTips(column->ToolTips());
    SetTag(column->Tag());
    SetVisible(column->Visible());
    SetNotInKeyListIndex(column->NotInKeyListIndex());
    SetMinWidth(column->MinWidth());
    SetMaxWidth(column->MaxWidth());
    SetDblClickNextVal(column->DblClickNextVal());
    SetDropDownSizing(column->DropDownSizing());
    SetDropDownShowTitles(column->DropDownShowTitles());
    SetDisplayFormat(column->DisplayFormat());
    SetEditMask(column->EditMask());
    SetShowImageAndText(column->ShowImageAndText());
    SetHideDuplicates(column->HideDuplicates());
    SetLayout(column->Layout());
    SetDropDownBox(column->DropDownBox());
    SetMRUList(column->MRUList());
    FFooter->Assign(column->Footer());
    FFooters->Assign(column->Footers());
    SetImageList(column->ImageList());
    SetOnGetCellParams(column->OnGetCellParams());
    OnUpdateData = column->OnUpdateData;
    OnNotInList = column->OnNotInList;
    OnEditButtonClick = column->OnEditButtonClick;
    OnEditButtonDown = column->OnEditButtonDown;
    EditButtons()->Assign(column->EditButtons());
  };
  if (Collection())
    WithUpdate(*Collection(), copy);
  else
    copy();
}

AnsiString TSTColumnFilterXo::KeyField() const {
  if (!FKeyField.empty())
    return FKeyField;
  const TField* field = FColumn->Field();
  return field && field->Lookup() ? field->LookupKeyFields() : AnsiString();
}

// ---------------------------------------------------------------------------
// Column defaults

TCustomDBGridXo* TColumnTitleDefValuesXo::Grid() const {
  return FOwner ? FOwner->Grid() : nullptr;
}

TAlignment TColumnTitleDefValuesXo::Alignment() const {
  if (FAlignmentAssigned)
    return FAlignment;
  const TCustomDBGridXo* grid = Grid();
  return grid && grid->UseMultiTitle() ? taCenter : taLeftJustify;
}

void TColumnTitleDefValuesXo::SetAlignment(TAlignment value) {
  FAlignment = value;
  FAlignmentAssigned = true;
  if (TCustomDBGridXo* grid = Grid())
    grid->LayoutChanged();
}

TColor TColumnTitleDefValuesXo::Color() const {
  if (FColorAssigned)
    return FColor;
  const TCustomDBGridXo* grid = Grid();
  return grid ? grid->FixedColor() : clBtnFace;
}

void TColumnTitleDefValuesXo::SetColor(TColor value) {
  FColor = value;
  FColorAssigned = true;
  if (TCustomDBGridXo* grid = Grid())
    grid->Invalidate();
}

void TColumnTitleDefValuesXo::SetEndEllipsis(bool value) {
  FEndEllipsis = value;
  if (TCustomDBGridXo* grid = Grid())
    grid->Invalidate();
}

void TColumnTitleDefValuesXo::SetOrientation(TTextOrientationXo value) {
  FOrientation = value;
  if (TCustomDBGridXo* grid = Grid())
    grid->LayoutChanged();
}

void TColumnTitleDefValuesXo::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TColumnTitleDefValuesXo*>(source);
  if (!other) {
    TPersistent::Assign(source);
    return;
  }
  if (FAlignmentAssigned)
    SetAlignment(other->Alignment());
  if (FColorAssigned)
    SetColor(other->Color());
  SetEndEllipsis(other->EndEllipsis());
  FTitleButton = other->TitleButton();
  FToolTips = other->ToolTips();
  SetOrientation(other->Orientation());
}

void TColumnFooterDefValuesXo::Assign(TPersistent* source) {
  if (auto* other = dynamic_cast<TColumnFooterDefValuesXo*>(source))
    ToolTips = other->ToolTips;
  else
    TPersistent::Assign(source);
}

TColumnDefValuesXo::TColumnDefValuesXo(TCustomDBGridXo* grid)
    : FGrid(grid),
      FTitle(std::make_unique<TColumnTitleDefValuesXo>(this)),
      FFooter(std::make_unique<TColumnFooterDefValuesXo>()) {}

TColumnDefValuesXo::~TColumnDefValuesXo() = default;

void TColumnDefValuesXo::Repaint() const {
  if (FGrid)
    FGrid->Invalidate();
}

void TColumnDefValuesXo::SetAlwaysShowEditButton(bool value) {
  FAlwaysShowEditButton = value;
  Repaint();
}

void TColumnDefValuesXo::SetEndEllipsis(bool value) {
  FEndEllipsis = value;
  Repaint();
}

void TColumnDefValuesXo::SetHighlightRequired(bool value) {
  FHighlightRequired = value;
  Repaint();
}

void TColumnDefValuesXo::SetLayout(TTextLayout value) {
  FLayout = value;
  Repaint();
}

void TColumnDefValuesXo::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TColumnDefValuesXo*>(source);
  if (!other) {
    TPersistent::Assign(source);
    return;
  }
  FTitle->Assign(other->Title());
  SetAlwaysShowEditButton(other->AlwaysShowEditButton());
  SetEndEllipsis(other->EndEllipsis());
  AutoDropDown = other->AutoDropDown;
  DblClickNextVal = other->DblClickNextVal;
  ToolTips = other->ToolTips;
  DropDownSizing = other->DropDownSizing;
  DropDownShowTitles = other->DropDownShowTitles;
}

// ---------------------------------------------------------------------------
// Column collection

TDBGridColumnsXo::TDBGridColumnsXo(TCustomDBGridXo* grid, TCollectionItemClass columnClass)
    : TCollection(columnClass), FGrid(grid) {}

TPersistent* TDBGridColumnsXo::GetOwner() const {
  return FGrid;
}

TColumnXo* TDBGridColumnsXo::AddDefault() {
  TColumnXo* column = Add();
  column->FStored = false;
  return column;
}

bool TDBGridColumnsXo::GetState() const {
  return Count() > 0 && (*this)[0]->FStored;
}

void TDBGridColumnsXo::Assign(TPersistent* source) {
  if (!FGrid) {
    TCollection::Assign(source);
    return;
  }
  FGrid->BeginUpdate();
  TryFinally([&] { TCollection::Assign(source); }, [this] { FGrid->EndUpdate(); });
}

TColumnXo* TDBGridColumnsXo::FindByStorageName(const AnsiString& name) const {
  for (Integer i = 0; i < Count(); ++i)
    if ((*this)[i]->GetStorageName() == name)
      return (*this)[i];
  return nullptr;
}

namespace {

bool IsFocusable(const TColumnXo* column) {
  const TCustomDBGridXo* grid = column->Grid();
  const TField* field = column->Field();
  return column->Visible() && !column->ReadOnly() && grid && grid->DataLink()->Active() && field &&
         !field->Calculated();
}

}  // namespace

TColumnXo* TDBGridColumnsXo::FirstFocusableColumn() const {
  for (Integer i = 0; i < Count(); ++i)
    if (IsFocusable((*this)[i]))
      return (*this)[i];
  return nullptr;
}

TColumnXo* TDBGridColumnsXo::LastFocusableColumn() const {
  if (RowPanelActive()) {
    // The lowest line of the panel, its rightmost column.
    TColumnXo* last = nullptr;
    for (TColumnXo* column : PanelColumns()) {
      const TRect& cell = column->PanelCell();
      if (IsFocusable(column) &&
          (!last || cell.Top > last->PanelCell().Top ||
           (cell.Top == last->PanelCell().Top && cell.Left > last->PanelCell().Left)))
        last = column;
    }
    return last;
  }
  const Integer end = FGrid ? FGrid->ColCount() - FGrid->IndicatorOffset() : Count();
  for (Integer i = std::min(end, Count()) - 1; i >= 0; --i)
    if (IsFocusable((*this)[i]))
      return (*this)[i];
  return nullptr;
}

TColumnXo* TDBGridColumnsXo::NextVisibleColumn(TColumnXo* column, bool forward) const {
  if (RowPanelActive() && FGrid->RowPanel()->NavKeysNavigationType == rpntCellToCellXo)
    return RowPanelSideNeighbour(column, forward, true, true);
  const Integer end = FGrid ? FGrid->ColCount() - FGrid->IndicatorOffset() : Count();
  const Integer step = forward ? 1 : -1;
  for (Integer i = column->Index() + step; i >= 0 && i < std::min(end, Count()); i += step)
    if (IsFocusable((*this)[i]))
      return (*this)[i];
  return column;
}

bool TDBGridColumnsXo::RowPanelActive() const {
  return FGrid && FGrid->RowPanel() && FGrid->RowPanel()->Active();
}

// The visible columns of the panel, those of the contra columns left out.
std::vector<TColumnXo*> TDBGridColumnsXo::PanelColumns() const {
  std::vector<TColumnXo*> columns;
  const Integer end = Count() - (FGrid ? FGrid->ContraColCount() : 0);
  for (Integer i = 0; i < end; ++i)
    if ((*this)[i]->Visible())
      columns.push_back((*this)[i]);
  return columns;
}

TColumnXo* TDBGridColumnsXo::RowPanelSideNeighbour(TColumnXo* column, bool forward,
                                                   bool focusableOnly, bool wrap) const {
  const TRect from = column->PanelCell();
  const Integer step = forward ? 1 : -1;
  // Along the line: the nearest in the direction. Past its end: the next
  // line's nearest to the line's start (left going forward, right back).
  TColumnXo* beside = nullptr;
  TColumnXo* wrapped = nullptr;
  for (TColumnXo* other : PanelColumns()) {
    const TRect& cell = other->PanelCell();
    if (other == column || (focusableOnly && !IsFocusable(other)))
      continue;
    const bool sameLine = cell.Top < from.Bottom && cell.Bottom > from.Top;
    if (sameLine) {
      if (step * (cell.Left - from.Left) > 0 &&
          (!beside || step * (cell.Left - beside->PanelCell().Left) < 0))
        beside = other;
    } else if (step * (cell.Top - from.Top) > 0) {
      const TRect* best = wrapped ? &wrapped->PanelCell() : nullptr;
      if (!best || step * (cell.Top - best->Top) < 0 ||
          (cell.Top == best->Top && step * (cell.Left - best->Left) < 0))
        wrapped = other;
    }
  }
  if (beside)
    return beside;
  return wrap && wrapped ? wrapped : column;
}

TColumnXo* TDBGridColumnsXo::RowPanelVerticalNeighbour(TColumnXo* column, bool down) const {
  const TRect from = column->PanelCell();
  const Integer step = down ? 1 : -1;
  TColumnXo* nearest = nullptr;
  for (TColumnXo* other : PanelColumns()) {
    const TRect& cell = other->PanelCell();
    const bool overlaps = cell.Left < from.Right && cell.Right > from.Left;
    const bool beyond = down ? cell.Top >= from.Bottom : cell.Bottom <= from.Top;
    if (other == column || !overlaps || !beyond)
      continue;
    const TRect* best = nearest ? &nearest->PanelCell() : nullptr;
    if (!best || step * (cell.Top - best->Top) < 0 ||
        (cell.Top == best->Top &&
         std::abs(cell.Left - from.Left) < std::abs(best->Left - from.Left)))
      nearest = other;
  }
  return nearest ? nearest : column;
}

TColumnXo* TDBGridColumnsXo::RowPanelBottomColumn(TColumnXo* column) const {
  for (TColumnXo* next = RowPanelVerticalNeighbour(column, true); next != column;
       next = RowPanelVerticalNeighbour(column, true))
    column = next;
  return column;
}

TColumnXo* TDBGridColumnsXo::RowPanelTopColumn(TColumnXo* column) const {
  for (TColumnXo* next = RowPanelVerticalNeighbour(column, false); next != column;
       next = RowPanelVerticalNeighbour(column, false))
    column = next;
  return column;
}

void TDBGridColumnsXo::UpdateColumnWidth(TColumnXo* column) {
  // In the row panel a width moves the cells of the panel, not a grid
  // column.
  if (FGrid->RowPanel() && FGrid->RowPanel()->Active()) {
    FGrid->LayoutChanged();
    return;
  }
  const Integer raw = FGrid->DataToRawColumn(column->Index());
  if (raw >= FGrid->ColCount())
    return;
  FGrid->InvalidateCol(raw);
  if (!FGrid->AutoFitColWidths() || FGrid->IsDesigning()) {
    Integer width =
        column->Visible() ? column->Width() : (FGrid->Options().Contains(dgColLines) ? -1 : 0);
    if (column->Visible() && !FGrid->VisibleColumns().empty() &&
        FGrid->VisibleColumns().front() == column)
      width += FGrid->GroupIndent();
    if (FGrid->ColWidths(raw) != width)
      FGrid->SetColWidths(raw, width);
    else if (FGrid->IsMultiTitleActive())
      FGrid->LayoutChanged();
    return;
  }
  const Integer coreWidth = FGrid->ColWidths(raw);
  if (coreWidth == -1)
    return;
  const Integer current =
      coreWidth - (column == FGrid->VisibleColumns().front() ? FGrid->GroupIndent() : 0);
  if (current > 0) {
    const Integer oldBase = column->AutoFitBaseWidth();
    const Integer newBase = MulDiv(oldBase, column->Width(), current);
    column->SetAutoFitBaseWidth(newBase);
    if (raw < FGrid->ColCount() - 1 && column->Index() + 1 < Count()) {
      TColumnXo* next = (*this)[column->Index() + 1];
      next->SetAutoFitBaseWidth(std::max(next->AutoFitBaseWidth() + oldBase - newBase, 0));
    }
  }
  FGrid->LayoutChanged();
}

void TDBGridColumnsXo::Update(TCollectionItem* item) {
  if (!FGrid || FGrid->IsLoading() || FGrid->IsDestroying())
    return;
  if (auto* column = static_cast<TColumnXo*>(item)) {
    UpdateColumnWidth(column);
  } else {
    FGrid->RebuildSortMarkedColumns();
    FGrid->LayoutChanged();
  }
  // The current column never stays beyond the columns or on a hidden one.
  const Integer selected = FGrid->SelectedIndex();
  const TColumnsXoList& visible = FGrid->VisibleColumns();
  if (!visible.empty() && (selected >= Count() || (selected >= 0 && !(*this)[selected]->Visible())))
    FGrid->SetSelectedIndex(visible.front()->Index());
  if (!FGrid->Updating())
    FGrid->InvalidateEditor();
}

void TDBGridColumnsXo::Notify(TCollectionItem* item, TCollectionNotification action) {
  TCollection::Notify(item, action);
  if (action == cnAdded) {
    auto* column = static_cast<TColumnXo*>(item);
    column->SetAutoFitBaseWidth(column->Width());
  }
  if (action == cnExtracting && FGrid && !FGrid->IsDestroying()) {
    auto* column = static_cast<TColumnXo*>(item);
    std::erase(FGrid->FVisibleColumns, column);
    std::erase(FGrid->FSortMarkedColumns, column);
    // Grouping levels let go of a column that leaves (its destructor no
    // longer reaches the grid).
    if (FGrid->FDataGrouping)
      FGrid->FDataGrouping->ColumnDeleted(column);
    FGrid->ColumnNotify(column);
  }
}

// ---------------------------------------------------------------------------
// Stored column layout

Integer TColumnXoPropertyInterceptor::Width() const {
  return Column()->Width();
}

void TColumnXoPropertyInterceptor::SetWidth(Integer value) {
  TColumnXo* column = Column();
  const TCustomDBGridXo* grid = column->Grid();
  if (grid && grid->AutoFitColWidths())
    column->SetAutoFitBaseWidth(value);
  else
    column->SetWidth(value);
}

AnsiString TColumnsXoPropertyInterceptor::ColumnsIndex() const {
  AnsiString text;
  const TDBGridColumnsXo* columns = Columns();
  for (Integer i = 0; i < columns->Count(); ++i) {
    if (i > 0)
      text += ',';
    text += '"' + (*columns)[i]->FieldName() + '"';
  }
  return text;
}

void TColumnsXoPropertyInterceptor::SetColumnsIndex(const AnsiString& value) {
  TDBGridColumnsXo* columns = Columns();
  TStringList names;
  names.SetCommaText(value);
  WithUpdate(*columns, [&] {
    for (Integer i = 0; i < names.Count(); ++i) {
      for (Integer j = 0; j < columns->Count(); ++j) {
        if ((*columns)[j]->FieldName() == names.Strings(i)) {
          (*columns)[j]->SetIndex(std::min(i, columns->Count() - 1));
          break;
        }
      }
    }
  });
}

namespace {

[[maybe_unused]] const bool kColumnInterceptorsRegistered = [] {
  RegisterPropertyInterceptor(TColumnXo::StaticClass(), TColumnXoPropertyInterceptor::StaticClass(),
                              [](TObject* target) -> std::unique_ptr<TStoragePropertyInterceptor> {
                                return std::make_unique<TColumnXoPropertyInterceptor>(target);
                              });
  RegisterPropertyInterceptor(TDBGridColumnsXo::StaticClass(),
                              TColumnsXoPropertyInterceptor::StaticClass(),
                              [](TObject* target) -> std::unique_ptr<TStoragePropertyInterceptor> {
                                return std::make_unique<TColumnsXoPropertyInterceptor>(target);
                              });
  return true;
}();

}  // namespace

[[maybe_unused]] const bool kTColumnXoPropertyInterceptorProperties =
    RegisterProperties<TColumnXoPropertyInterceptor>(Property(
        "Width", &TColumnXoPropertyInterceptor::Width, &TColumnXoPropertyInterceptor::SetWidth));

[[maybe_unused]] const bool kTColumnsXoPropertyInterceptorProperties =
    RegisterProperties<TColumnsXoPropertyInterceptor>(
        Property("ColumnsIndex", &TColumnsXoPropertyInterceptor::ColumnsIndex,
                 &TColumnsXoPropertyInterceptor::SetColumnsIndex));
