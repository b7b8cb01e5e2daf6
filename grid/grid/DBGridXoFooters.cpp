// The grid's footers: the sum list that feeds them, the footer objects of
// the columns, their binding to sum items and the text each footer cell
// shows.
#include <cmath>

#include "grid/grid/DBGridXo.h"
#include "platform/data/FieldTypes.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/SysUtils.h"

// ---------------------------------------------------------------------------
// The sum list

TDBGridXoSumList::TDBGridXoSumList(TCustomDBGridXo* grid)
    : TDBSumListProducer(grid), FOwnerGrid(grid) {
  // Starting inactive means footers can bind their sum items before totals are wanted; in the code
  // here SetSumList is what switches the list on, by copying the flag from another list.
  SetDesignTimeWork(true);
  SetActive(false);
}

// While the grid is still loading, its columns and footers may be only partly set up, so the call
// is dropped. Nothing records that it was dropped: totals need another recompute once loading
// ends.
void TDBGridXoSumList::RecomputeAll() {
  if (FOwnerGrid->ComponentState().Contains(csLoading))
    return;
  TDBSumListProducer::RecomputeAll();
}

// The sum items belong to the footers that bound them and the notifications
// to this grid: copying another grid's would free the items under the
// footers and repaint the other grid.
void TCustomDBGridXo::SetSumList(TDBGridXoSumList* value) {
  // Null and the grid's own list are ignored, so assigning either changes nothing.
  if (!value || value == FSumList.get())
    return;
  // Active is copied last, so whatever activation sets off already sees the two other settings.
  FSumList->SetExternalRecalc(value->ExternalRecalc());
  FSumList->SetVirtualRecords(value->VirtualRecords());
  FSumList->SetActive(value->Active());
}

// ---------------------------------------------------------------------------
// Rows

void TCustomDBGridXo::InvalidateFooterRows() {
  if (!HandleAllocated())
    return;
  // Footer rows are the contra rows after the normal ones, so they are counted back from the
  // bottom. With 10 rows, 2 contra rows and 2 footer rows, last is 11 and rows 11 and 10 repaint.
  const Integer last = RowCount() + ContraRowCount() - 1;
  for (Integer i = 0; i < FFooterRowCount; ++i)
    InvalidateRow(last - i);
}

void TCustomDBGridXo::InvalidateTitleRows() {
  if (!HandleAllocated())
    return;
  for (Integer row = 0; row < GetTopDataOffset(); ++row)
    InvalidateRow(row);
}

// ---------------------------------------------------------------------------
// Footer objects

TColumnFooterXo::TColumnFooterXo(TCollection* collection)
    : TCollectionItem(nullptr), FFont(std::make_unique<TFont>()) {
  // The column is not known yet, so Init finds no default font to copy. SetCollection then brings
  // the column and copies the font; without a collection the footer keeps its plain new font.
  Init();
  if (collection)
    SetCollection(collection);
}

// Builds a footer that stands outside any collection. It knows its column from the start, and
// Changed repaints the grid for it directly.
TColumnFooterXo::TColumnFooterXo(TColumnXo* column)
    : TCollectionItem(nullptr), FColumn(column), FFont(std::make_unique<TFont>()) {
  Init();
}

void TColumnFooterXo::Init() {
  // The defaults are copied before OnChange is hooked up, so this first copy cannot be taken for a
  // font the user set.
  TakeColumnDefaults();
  FFont->OnChange = [this](TObject*) { FontChanged(); };
}

void TColumnFooterXo::TakeColumnDefaults() {
  const TFont* font = DefaultFont();
  if (font && !FAssignedValues.Contains(cfvFont)) {
    // Assign fires the font's OnChange. With the flag raised FontChanged ignores it; otherwise the
    // copied default would be marked as assigned and stop following the grid's footer font.
    TFlagSetter copying(FCopyingFont);
    FFont->Assign(const_cast<TFont*>(font));
  }
  if (TCustomDBGridXo* grid = Grid())
    grid->InvalidateFooterRows();
}

// A footer made by its collection's Add is built before it joins: it takes
// its column, and with it the grid's footer font, when it joins.
void TColumnFooterXo::SetCollection(TCollection* value) {
  // With a null collection, as the destructor passes, the cast below gives null and the method
  // stops there, so FColumn keeps its value. Joining the collection of the same column copies no
  // defaults again.
  TCollectionItem::SetCollection(value);
  auto* footers = dynamic_cast<TColumnFootersXo*>(value);
  if (!footers || footers->Column() == FColumn)
    return;
  FColumn = footers->Column();
  TakeColumnDefaults();
}

TColumnFooterXo::~TColumnFooterXo() {
  if (TCustomDBGridXo* grid = Grid())
    grid->InvalidateFooterRows();
  // The footer owns its sum item and deletes it here, so the sum list is not left computing a
  // total for a footer that is gone.
  FreeSumItem();
  SetCollection(nullptr);
}

TCustomDBGridXo* TColumnFooterXo::Grid() const {
  return FColumn ? FColumn->Grid() : nullptr;
}

// Gives the grid's footer font, the column's own font while the column has no grid, or null
// without a column. The pointer still belongs to the grid or column, so callers copy from it.
TFont* TColumnFooterXo::DefaultFont() const {
  if (!FColumn)
    return nullptr;
  TCustomDBGridXo* grid = Grid();
  return grid ? grid->FooterFont() : FColumn->Font();
}

void TColumnFooterXo::Changed(bool allItems) {
  // A footer in a collection reports through the collection. One without a collection has nobody
  // to report to, so it repaints the footer rows itself.
  if (Collection()) {
    TCollectionItem::Changed(allItems);
    return;
  }
  if (TCustomDBGridXo* grid = Grid())
    grid->InvalidateFooterRows();
}

// A change that arrives while FCopyingFont is down was made to this footer's own font. From then
// on the font counts as assigned and no longer follows the default.
void TColumnFooterXo::FontChanged() {
  if (FCopyingFont)
    return;
  FAssignedValues.Include(cfvFont);
  Changed(true);
}

void TColumnFooterXo::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TColumnFooterXo*>(source);
  if (!other) {
    TCollectionItem::Assign(source);
    return;
  }
  // Alignment, color, font and tool tips are copied only where the source assigned them. The rest
  // keep coming from this footer's own column and grid, not from the source's, and a value already
  // assigned here stays.
  if (other->FAssignedValues.Contains(cfvAlignment))
    SetAlignment(other->Alignment());
  if (other->FAssignedValues.Contains(cfvColor))
    SetColor(other->Color());
  if (other->FAssignedValues.Contains(cfvFont))
    SetFont(other->Font());
  SetEndEllipsis(other->EndEllipsis());
  SetValueType(other->ValueType());
  // SetFieldName rebinds even when the name is unchanged, so after it the sum item carries both
  // the new operation and the new field.
  SetFieldName(other->FieldName());
  SetValue(other->Value());
  SetWordWrap(other->WordWrap());
  SetDisplayFormat(other->DisplayFormat());
  if (other->FAssignedValues.Contains(cfvToolTips))
    SetToolTips(other->ToolTips());
}

void TColumnFooterXo::RestoreDefaults() {
  // Read before the flags are cleared, because Changed should announce a change to all items only
  // if a font of the footer's own is being dropped, as FontChanged does when one is set.
  const bool fontAssigned = FAssignedValues.Contains(cfvFont);
  FAssignedValues = TColumnFooterValues();
  if (const TFont* font = DefaultFont()) {
    TFlagSetter copying(FCopyingFont);
    FFont->Assign(const_cast<TFont*>(font));
  }
  Changed(fontAssigned);
}

// An unassigned alignment follows the field of the column, not the field named by FieldName, so a
// total of another field still lines up with the cells above it.
TAlignment TColumnFooterXo::Alignment() const {
  if (FAssignedValues.Contains(cfvAlignment))
    return FAlignment;
  const TField* field = FColumn ? FColumn->Field() : nullptr;
  return field ? field->Alignment() : taLeftJustify;
}

void TColumnFooterXo::SetAlignment(TAlignment value) {
  // An equal value is skipped only if it was already assigned. Setting the value FAlignment
  // happens to hold must still raise the flag, or the footer would go on following the field.
  // SetColor and SetToolTips work the same way.
  if (FAssignedValues.Contains(cfvAlignment) && value == FAlignment)
    return;
  FAlignment = value;
  FAssignedValues.Include(cfvAlignment);
  Changed(false);
}

TColor TColumnFooterXo::Color() const {
  if (FAssignedValues.Contains(cfvColor))
    return FColor;
  const TCustomDBGridXo* grid = Grid();
  return grid ? grid->FooterColor() : clWindow;
}

void TColumnFooterXo::SetColor(TColor value) {
  if (FAssignedValues.Contains(cfvColor) && value == FColor)
    return;
  FColor = value;
  FAssignedValues.Include(cfvColor);
  Changed(false);
}

TFont* TColumnFooterXo::Font() const {
  // The copied default may be out of date, since the grid's footer font can change without telling
  // the footers. Each read therefore compares name, height, style, color and charset, and copies
  // again when one differs; a difference in anything else goes unnoticed.
  if (!FAssignedValues.Contains(cfvFont)) {
    const TFont* font = DefaultFont();
    if (font && (font->Name() != FFont->Name() || font->Height() != FFont->Height() ||
                 font->Style() != FFont->Style() || font->Color() != FFont->Color() ||
                 font->Charset() != FFont->Charset())) {
      auto* self = const_cast<TColumnFooterXo*>(this);
      // Raising the flag keeps this refresh silent. Without it a mere read of the font would mark
      // it as assigned and ask for a repaint.
      TFlagSetter copying(self->FCopyingFont);
      self->FFont->Assign(const_cast<TFont*>(font));
    }
  }
  return FFont.get();
}

bool TColumnFooterXo::ToolTips() const {
  if (FAssignedValues.Contains(cfvToolTips))
    return FToolTips;
  const TCustomDBGridXo* grid = Grid();
  return grid && grid->ColumnDefValues()->Footer()->ToolTips;
}

void TColumnFooterXo::SetToolTips(bool value) {
  if (FAssignedValues.Contains(cfvToolTips) && value == FToolTips)
    return;
  FToolTips = value;
  // Unlike the setters of what the cell shows, this one does not call Changed, so nothing
  // repaints.
  FAssignedValues.Include(cfvToolTips);
}

void TColumnFooterXo::SetEndEllipsis(bool value) {
  FEndEllipsis = value;
  Changed(false);
}

void TColumnFooterXo::SetValue(const AnsiString& value) {
  FValue = value;
  Changed(false);
}

void TColumnFooterXo::SetWordWrap(bool value) {
  FWordWrap = value;
  Changed(false);
}

void TColumnFooterXo::SetDisplayFormat(const AnsiString& value) {
  if (value == FDisplayFormat)
    return;
  FDisplayFormat = value;
  Changed(false);
}

void TColumnFooterXo::SetFieldName(const AnsiString& value) {
  FFieldName = value;
  RebindColumnFooters();
  Changed(false);
}

void TColumnFooterXo::SetValueType(TFooterValueType value) {
  if (value == FValueType)
    return;
  FValueType = value;
  RebindColumnFooters();
  Changed(false);
}

// A change in one footer refreshes the sum items of all footers of its column. Without a column
// UpdateSumItem finds no grid and returns, leaving the binding as it is.
void TColumnFooterXo::RebindColumnFooters() {
  if (FColumn)
    FColumn->RebindFooters();
  else
    UpdateSumItem();
}

void TColumnFooterXo::FreeSumItem() {
  // The member is cleared before the delete, so code reached from the item's destructor finds the
  // footer already unbound. With no item the delete does nothing.
  TDBSum* item = FSumItem;
  FSumItem = nullptr;
  delete item;
}

// Brings the sum item in line with the value type: sum, average and count get an item or reuse
// theirs, the other types lose it. Without a grid there is no sum list, and an existing item is
// left alone.
void TColumnFooterXo::UpdateSumItem() {
  TCustomDBGridXo* grid = Grid();
  if (!grid)
    return;
  const bool aggregate = FValueType == fvtSum || FValueType == fvtAvg || FValueType == fvtCount;
  if (!aggregate) {
    FreeSumItem();
    return;
  }
  auto setUp = [&] {
    if (FValueType == fvtCount) {
      // A count needs no field. The empty name matters, because GetFooterValue looks for a count
      // item with exactly that name.
      FSumItem->SetGroupOperation(goCount);
      FSumItem->SetFieldName(AnsiString());
      return;
    }
    FSumItem->SetGroupOperation(FValueType == fvtSum ? goSum : goAvg);
    // An empty FieldName means the column's field: a fvtSum footer with no name under a column on
    // Price sums Price. GetFooterValue applies the same fallback, and the two must agree for the
    // item to be found.
    FSumItem->SetFieldName(FFieldName.empty() ? FColumn->FieldName() : FFieldName);
  };
  if (FSumItem) {
    setUp();
    return;
  }
  TDBSumCollection* sums = grid->SumList()->SumCollection();
  // Adding and setting up happen within one update, so the list reacts to a finished item and not
  // to one that still lacks its operation and field.
  WithUpdate(*sums, [&] {
    FSumItem = sums->Add();
    setUp();
  });
}

TColumnFootersXo::TColumnFootersXo(TColumnXo* column)
    : TCollection(CollectionItemClass<TColumnFooterXo>()), FColumn(column) {}

TPersistent* TColumnFootersXo::GetOwner() const {
  return FColumn;
}

// ---------------------------------------------------------------------------
// The column's side

TColumnFooterXo* TColumnXo::GetUsedFooter(Integer row) const {
  // Rows beyond the collection, and negative ones, share the single FFooter. With one footer in
  // the collection, row 0 uses it while row 1 gets FFooter.
  if (row >= 0 && row < FFooters->Count())
    return (*FFooters)[row];
  return FFooter.get();
}

void TColumnXo::RebindFooters() {
  // Footer setters can lead here before both the single footer and the collection exist; the call
  // is then ignored.
  if (!FFooter || !FFooters)
    return;
  FFooter->UpdateSumItem();
  for (Integer i = 0; i < FFooters->Count(); ++i)
    (*FFooters)[i]->UpdateSumItem();
}

// ---------------------------------------------------------------------------
// Footer texts

namespace {

// Several footers may own items with the same operation and field. The first match stands for them
// all, since they total the same records. Field names are compared without regard to case, and
// null means no footer bound such a total.
TDBSum* FindSumOf(TDBSumCollection* sums, TGroupOperation operation, const AnsiString& name) {
  for (Integer i = 0; i < sums->Count(); ++i) {
    TDBSum* sum = sums->Items(i);
    if (sum->GroupOperation() == operation && AnsiCompareText(sum->FieldName(), name) == 0)
      return sum;
  }
  return nullptr;
}

bool IsIntegerType(TFieldType type) {
  return type == ftSmallint || type == ftInteger || type == ftWord || type == ftAutoInc ||
         type == ftLargeint;
}

// A sum or average of field F in the footer's format.
AnsiString FormatAggregate(const TColumnFooterXo* footer, const TField* field, const Currency& v) {
  const AnsiString& footerFormat = footer->DisplayFormat();
  const auto* numeric = dynamic_cast<const TNumericField*>(field);
  const AnsiString fieldFormat = numeric ? numeric->DisplayFormat() : AnsiString();
  const TFieldType type = field->DataType();
  // The footer's format wins over the field's. With neither, the value is cut toward zero, not
  // rounded: an average of 2.75 shows as 2 and -2.75 as -2. A format such as 0.00 keeps the
  // fraction.
  if (IsIntegerType(type)) {
    if (!footerFormat.empty())
      return FormatFloat(footerFormat, v.ToDouble());
    if (!fieldFormat.empty())
      return FormatFloat(fieldFormat, v.ToDouble());
    return IntToStr(static_cast<Int64>(std::trunc(v.ToDouble())));
  }
  if (type == ftFloat || type == ftCurrency) {
    const AnsiString& format = footerFormat.empty() ? fieldFormat : footerFormat;
    if (!format.empty())
      return FormatFloat(format, v.ToDouble());
    const auto* floatField = dynamic_cast<const TFloatField*>(field);
    // Only a TFloatField can say that it holds money or give its precision. Any other field of
    // these types is shown in general form with 15 digits.
    const bool money = floatField && floatField->Currency();
    return FloatToStrF(v.ToDouble(), money ? ffCurrency : ffGeneral,
                       floatField ? floatField->Precision() : 15,
                       money ? FormatSettings.CurrencyDecimals : 0);
  }
  // Without a footer format the value stays a Currency all the way to the text. Only the footer's
  // own format takes it through a double.
  if (type == ftBCD || type == ftFMTBcd) {
    if (!footerFormat.empty())
      return FormatFloat(footerFormat, v.ToDouble());
    if (!fieldFormat.empty())
      return FormatCurr(fieldFormat, v);
    const auto* bcd = dynamic_cast<const TBCDField*>(field);
    const auto* fmtBcd = dynamic_cast<const TFMTBCDField*>(field);
    const bool money = (bcd && bcd->Currency()) || (fmtBcd && fmtBcd->Currency());
    return CurrToStrF(v, money ? ffCurrency : ffGeneral,
                      money ? FormatSettings.CurrencyDecimals : 0);
  }
  // A field of a type that cannot be totalled here, such as a string, shows 0.
  return "0";
}

}  // namespace

void TCustomDBGridXo::GetFooterValue(Integer row, TColumnXo* column, AnsiString& text) {
  text.clear();
  TColumnFooterXo* footer = column->GetUsedFooter(row);
  TDataSet* dataSet = DataSource() ? DataSource()->DataSet() : nullptr;
  TDBSumCollection* sums = FSumList->SumCollection();
  switch (footer->ValueType()) {
    case fvtSum:
    case fvtAvg: {
      // Set first, so that a missing dataset or an unknown field leaves 0 in the cell and not an
      // empty text.
      text = "0";
      if (!dataSet)
        return;
      const TField* field = dataSet->FindField(footer->FieldName().empty() ? column->FieldName()
                                                                           : footer->FieldName());
      if (!field)
        return;
      const TDBSum* sum =
          FindSumOf(sums, footer->ValueType() == fvtSum ? goSum : goAvg, field->FieldName());
      // Without a bound item (the column left its grid) the footer shows 0.
      if (sum)
        text = FormatAggregate(footer, field, sum->SumValue);
      return;
    }
    case fvtCount: {
      // Matches how UpdateSumItem binds counts, with an empty field name. Without such an item the
      // count shows as 0.
      const TDBSum* sum = FindSumOf(sums, goCount, AnsiString());
      const double count = sum ? sum->SumValue.ToDouble() : 0;
      text = footer->DisplayFormat().empty() ? FloatToStr(count)
                                             : FormatFloat(footer->DisplayFormat(), count);
      return;
    }
    case fvtFieldValue: {
      if (!dataSet || !dataSet->Active() || footer->FieldName().empty())
        return;
      const TField* field = dataSet->FieldByName(footer->FieldName());
      // The text was cleared at the start and stays empty for a null, so a null number does not
      // read as 0. With a format set, a field that is neither a number nor a date, such as a
      // string, leaves it empty too.
      const AnsiString& format = footer->DisplayFormat();
      if (format.empty())
        text = field->DisplayText();
      else if (field->IsNull())
        text.clear();
      else if (dynamic_cast<const TNumericField*>(field))
        text = FormatFloat(format, field->AsFloat());
      else if (dynamic_cast<const TDateTimeField*>(field) ||
               dynamic_cast<const TSQLTimeStampField*>(field))
        DateTimeToString(text, format, field->AsDateTime());
      return;
    }
    case fvtStaticText:
      text = footer->Value();
      return;
    case fvtNon:
      return;
  }
}

void TCustomDBGridXo::GetFooterParams(Integer dataCol, Integer row, TColumnXo* column, TFont* font,
                                      TColor& background, TAlignment& alignment,
                                      TGridDrawState state, AnsiString& text) {
  // The handler runs on the finished values and gets them by reference, so what it writes to the
  // background, alignment or text replaces the grid's choice.
  if (OnGetFooterParams)
    OnGetFooterParams(this, dataCol, row, column, font, background, alignment, state, text);
}
