/*
 * Keeps the state of a lookup list's special row and supplies the Variant, field-list and input
 * helpers used around it. The row's setters store a value and end in Changed, which calls
 * OnChanged unless an update is open; EndUpdate then reports once for the whole batch. Cell text
 * is split into FCells when it is set, so reading a cell is a plain index. VariantsEqual serves
 * the row's key matching and the clearing of fields, while the CompareVariants pair gives an
 * ordering.
 */
#include "grid/editors/ToolCtrlsXo.h"

#include <cstdlib>

#include "platform/data/Fields.h"

// --- TSpecRowXo ------------------------------------------------------------------------------

TSpecRowXo::TSpecRowXo(TPersistent* owner)
    : FOwner(owner), FCells(std::make_unique<TStringList>()), FFont(std::make_unique<TFont>()) {
  // The handler is hooked after the default font is copied. Hooked earlier, that first copy could
  // pass for an assignment and stop the row from following its owner's font.
  FValue = Null();
  FFont->Assign(DefaultFont());
  FFont->OnChange = [this](TObject* sender) { FontChanged(sender); };
}

TSpecRowXo::~TSpecRowXo() = default;

// Nested updates report when the outermost one ends: a count going from 2 to 1 stays silent, from
// 1 to 0 calls OnChanged, whether or not a value differs. The count does not drop below zero.
void TSpecRowXo::EndUpdate() {
  if (FUpdateCount > 0)
    --FUpdateCount;
  Changed();
}

void TSpecRowXo::Changed() {
  if (FUpdateCount == 0 && OnChanged)
    OnChanged(this);
}

void TSpecRowXo::Assign(TPersistent* source) {
  auto* row = dynamic_cast<TSpecRowXo*>(source);
  if (!row) {
    TPersistent::Assign(source);
    return;
  }
  // The setters each call Changed; inside the update these calls are held back, so listeners do
  // not see a half-copied row. A source that merely follows its owner's font leaves this row's
  // font as it is.
  WithUpdate(*this, [&] {
    SetCellsText(row->CellsText());
    SetColor(row->Color());
    if (row->FontAssigned())
      SetFont(row->Font());
    SetShortCut(row->ShortCut());
    SetShowIfNotInKeyList(row->ShowIfNotInKeyList());
    SetValue(row->Value());
    SetVisible(row->Visible());
  });
}

void TSpecRowXo::SetCellsText(const AnsiString& value) {
  if (value == FCellsText)
    return;
  FCellsText = value;
  SplitCellsText();
  Changed();
}

AnsiString TSpecRowXo::GetCellText(Integer index) const {
  if (index < 0 || index >= FCells->Count())
    return AnsiString();
  return FCells->Strings(index);
}

// Without a control as owner the row falls back to its own FColor, which starts as clWindow.
TColor TSpecRowXo::DefaultColor() const {
  if (auto* control = dynamic_cast<TCustomControl*>(FOwner))
    return control->Color();
  return FColor;
}

TColor TSpecRowXo::Color() const {
  return FColorAssigned ? FColor : DefaultColor();
}

void TSpecRowXo::SetColor(TColor value) {
  FColor = value;
  FColorAssigned = true;
  Changed();
}

TFont* TSpecRowXo::DefaultFont() const {
  if (auto* control = dynamic_cast<TControl*>(FOwner))
    return control->Font();
  return FFont.get();
}

// An unassigned font follows the owner's: it is copied again on every read,
// without counting as an assignment.
TFont* TSpecRowXo::Font() const {
  TFont* source = DefaultFont();
  // When the owner is not a control, DefaultFont returns FFont itself and there is nothing to
  // copy. The flag makes FontChanged ignore the copy; without it a mere read would set
  // FFontAssigned and end the following.
  if (!FFontAssigned && source != FFont.get()) {
    TFlagSetter copying(FCopyingDefaultFont);
    FFont->Assign(source);
  }
  return FFont.get();
}

void TSpecRowXo::FontChanged(TObject*) {
  if (FCopyingDefaultFont)
    return;
  FFontAssigned = true;
  Changed();
}

void TSpecRowXo::SetShortCut(TShortCut value) {
  FShortCut = value;
  Changed();
}

void TSpecRowXo::SetShowIfNotInKeyList(bool value) {
  FShowIfNotInKeyList = value;
  Changed();
}

void TSpecRowXo::SetValue(const Variant& value) {
  // The key of several key fields is an array, which the Variant
  // inequality cannot compare.
  if (VarIsArray(value) || VarIsArray(FValue)) {
    if (VariantsEqual(value, FValue))
      return;
  } else if (VarIsNull(value) && VarIsNull(FValue)) {
    // Null is settled before VarSameValue is reached. If exactly one side is Null, no branch
    // returns and the value is stored.
    return;
  } else if (!VarIsNull(value) && !VarIsNull(FValue) && VarSameValue(value, FValue)) {
    return;
  }
  FValue = value;
  Changed();
}

void TSpecRowXo::SetVisible(bool value) {
  FVisible = value;
  Changed();
}

bool TSpecRowXo::LocateKey(const Variant& keyValue) const {
  return FVisible && VariantsEqual(FValue, keyValue);
}

namespace {

// The cast keeps bytes from 128 up from turning negative where char is signed. Zero is not
// counted, nor is the space.
bool IsControlChar(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 1 && b <= 31;
}

// One cell from pos on: a quoted string ("" stands for ") or the text up
// to the next ";" or control character.
AnsiString ReadCell(const AnsiString& text, std::size_t& pos) {
  // Needs pos inside the text and leaves it just after the cell, on the separator if there is one.
  // For "a""b";c the cell is a"b and pos stands on the semicolon. A quote that is never closed
  // takes the rest of the text.
  AnsiString cell;
  if (text[pos] == '"') {
    ++pos;
    while (pos < text.size()) {
      if (text[pos] == '"') {
        if (pos + 1 < text.size() && text[pos + 1] == '"') {
          cell += '"';
          pos += 2;
          continue;
        }
        ++pos;
        break;
      }
      cell += text[pos++];
    }
    return cell;
  }
  while (pos < text.size() && text[pos] != ';' && static_cast<unsigned char>(text[pos]) >= 32)
    cell += text[pos++];
  return cell;
}

void SkipControlChars(const AnsiString& text, std::size_t& pos) {
  while (pos < text.size() && IsControlChar(text[pos]))
    ++pos;
}

}  // namespace

void TSpecRowXo::SplitCellsText() {
  WithUpdate(*FCells, [&] {
    FCells->Clear();
    // The text ends at a zero character, as a zero-terminated one does.
    const AnsiString text = FCellsText.substr(0, FCellsText.find('\0'));
    std::size_t pos = 0;
    // Spaces are skipped only here, before the first cell; later ones belong to their cell, so a;
    // b gives "a" and " b".
    while (pos < text.size() && static_cast<unsigned char>(text[pos]) >= 1 &&
           static_cast<unsigned char>(text[pos]) <= 32)
      ++pos;
    // Every pass moves pos on, by a cell's text or by the separator. The text a;;b gives three
    // cells with the middle one empty, while a; gives only one, because the loop ends at the end
    // of the text. A control character also ends an unquoted cell.
    while (pos < text.size()) {
      FCells->Add(ReadCell(text, pos));
      SkipControlChars(text, pos);
      if (pos < text.size() && text[pos] == ';') {
        ++pos;
        SkipControlChars(text, pos);
      }
    }
  });
}

// --- Field lists -----------------------------------------------------------------------------

void GetFieldsArray(TDataSet* dataSet, TComponent* component, const AnsiString& fieldNames,
                    TFieldsArrXo& fields) {
  // Collected aside and moved over at the end, so a missing field raises with the caller's array
  // untouched.
  TFieldsArrXo found;
  for (const AnsiString& name : SplitFieldNames(fieldNames)) {
    TField* field = dataSet->FindField(name);
    if (!field)
      DatabaseErrorFmt(DBConsts::SFieldNotFound, {name}, component);
    found.push_back(field);
  }
  fields = std::move(found);
}

void GetFieldsList(TList* list, TDataSet* dataSet, TComponent* component,
                   const AnsiString& fieldNames) {
  TFieldsArrXo fields;
  GetFieldsArray(dataSet, component, fieldNames, fields);
  if (list)
    for (TField* field : fields)
      list->Add(field);
}

void SetDataSetFieldValues(TDataSet* dataSet, const AnsiString& fieldNames, const Variant& value) {
  // An array never equals Null here, so an array whose elements are all Null still goes to
  // SetFieldValues.
  if (VariantsEqual(value, Null())) {
    for (TField* field : dataSet->GetFieldList(fieldNames))
      field->Clear();
    return;
  }
  dataSet->SetFieldValues(fieldNames, value);
}

// --- Variant comparison ----------------------------------------------------------------------

namespace {

// Bounds are compared, not just lengths: 0..1 and 1..2 hold two elements each but differ in shape.
// Equal bounds let callers use one index for both arrays.
bool SameArrayShape(const Variant& v1, const Variant& v2) {
  return VarArrayDimCount(v1) == VarArrayDimCount(v2) &&
         VarArrayLowBound(v1, 1) == VarArrayLowBound(v2, 1) &&
         VarArrayHighBound(v1, 1) == VarArrayHighBound(v2, 1);
}

}  // namespace

bool VariantsEqual(const Variant& v1, const Variant& v2) {
  try {
    const bool array1 = VarIsArray(v1);
    if (array1 != VarIsArray(v2))
      return false;
    if (array1) {
      if (!SameArrayShape(v1, v2))
        return false;
      for (Integer i = VarArrayLowBound(v1, 1); i <= VarArrayHighBound(v1, 1); ++i)
        if (!(VarArrayGet(v1, {i}) == VarArrayGet(v2, {i})))
          return false;
      return true;
    }
    if (VarIsEmpty(v1) != VarIsEmpty(v2))
      return false;
    // Comparing values of types that do not convert can raise; the handler below turns that into
    // unequal.
    return v1 == v2;
  } catch (const Exception&) {
    return false;
  }
}

TVariantRelationship CompareVariantsNullFirst(const Variant& v1, const Variant& v2) {
  const bool null1 = VarIsNull(v1);
  const bool null2 = VarIsNull(v2);
  if (null1 && null2)
    return vrEqual;
  if (null1)
    return vrLessThan;
  if (null2)
    return vrGreaterThan;
  return VarCompareValue(v1, v2);
}

TVariantRelationship CompareVariants(const Variant& v1, const Variant& v2) {
  const bool array1 = VarIsArray(v1);
  const bool array2 = VarIsArray(v2);
  if (array1 != array2)
    return vrNotEqual;
  if (array1 && SameArrayShape(v1, v2)) {
    for (Integer i = VarArrayLowBound(v1, 1); i <= VarArrayHighBound(v1, 1); ++i) {
      // The first pair that is not equal decides. For (1, Null) against (1, 5) the first pair ties
      // and the second gives vrLessThan.
      const TVariantRelationship result =
          CompareVariantsNullFirst(VarArrayGet(v1, {i}), VarArrayGet(v2, {i}));
      if (result != vrEqual)
        return result;
    }
    return vrEqual;
  }
  return CompareVariantsNullFirst(v1, v2);
}

// --- Input utilities -------------------------------------------------------------------------

namespace {

// Takes out of the queue a left click waiting for the control's window when
// it lies on the control and, with insideClient, inside its client area.
// The window is the control's own, or its parent's for a windowless one.
bool RemovePendingClick(TControl* control, bool insideClient) {
  auto* winControl = dynamic_cast<TWinControl*>(control);
  TWinControl* window = winControl ? winControl : control->Parent();
  if (!window || !window->HandleAllocated())
    return false;
  TMsg msg;
  if (!PeekMessage(msg, window->Handle(), WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, PM_NOREMOVE))
    return false;
  // The message range also takes in WM_LBUTTONUP, which lies between the two clicks. The first
  // peek leaves the message queued, so one that fails a test here is still delivered.
  if (msg.message != WM_LBUTTONDOWN && msg.message != WM_LBUTTONDBLCLK)
    return false;
  TPoint point = PointFromLParam(msg.lParam);
  if (!winControl) {
    if (window->ControlAtPos(point, false) != control)
      return false;
    // The click is in the parent's coordinates. At (50, 40), with the control at (30, 25), it
    // becomes (20, 15) for the client test.
    point = Point(point.X - control->Left(), point.Y - control->Top());
  }
  if (insideClient) {
    const TRect client = control->ClientRect();
    if (point.X < client.Left || point.X >= client.Right || point.Y < client.Top ||
        point.Y >= client.Bottom)
      return false;
  }
  return PeekMessage(msg, window->Handle(), msg.message, msg.message, PM_REMOVE);
}

}  // namespace

bool RemovePendingClickInClient(TControl* control) {
  return RemovePendingClick(control, true);
}

// Only a windowless control can match: a windowed one has the click in its
// own window already.
bool RemovePendingClickOnControl(TControl* control) {
  if (dynamic_cast<TWinControl*>(control))
    return false;
  return RemovePendingClick(control, false);
}

TShiftState GetCurrentShiftState() {
  TShiftState result;
  // GetKeyState sets the high bit for a key held down, which makes the result negative; the low
  // bit is only the toggle state.
  if (GetKeyState(VK_SHIFT) < 0)
    result.Include(ssShift);
  if (GetKeyState(VK_CONTROL) < 0)
    result.Include(ssCtrl);
  if (GetKeyState(VK_MENU) < 0)
    result.Include(ssAlt);
  return result;
}

bool IsWithinDoubleClick(const TPoint& lastPoint, const TPoint& point, Integer elapsed) {
  if (elapsed > static_cast<Integer>(GetDoubleClickTime()))
    return false;
  // Both limits are inclusive: with a metric of 4, a second click 4 pixels away still counts and
  // one 5 pixels away does not.
  return std::abs(point.X - lastPoint.X) <= GetSystemMetrics(SM_CXDOUBLECLK) &&
         std::abs(point.Y - lastPoint.Y) <= GetSystemMetrics(SM_CYDOUBLECLK);
}

bool IsNumberFieldType(TFieldType fieldType) {
  switch (fieldType) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
      return true;
    default:
      return false;
  }
}
