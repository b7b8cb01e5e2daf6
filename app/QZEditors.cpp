/*
 * Gives the captioned editors their registered properties, default sizes and keyboard behaviour. A
 * key press passes through KeyDown, where Alt with a vertical arrow works the drop-down and
 * EnterArrowKeys turns plain arrows and Enter into focus moves; KeyPress then removes the carriage
 * return. A handled key is set to 0, and that zero is how later handlers learn there is nothing
 * left to do. The lookup editor also carries keys between a row being inserted and itself, and the
 * number editor limits text while it is typed and again when focus leaves.
 */
#include "app/QZEditors.h"

#include "grid/grid/DBLookupGridsXo.h"

#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/TypInfo.h"
#include "platform/ui/Forms.h"

namespace {

// What every captioned editor publishes: its caption (stored with the
// editor), the caption's switch handler and its own enabled state.
template <class C>
bool RegisterCaptionedProperties() {
  return RegisterProperties<C>(Property("Caption", &C::Caption),
                               Property("OnChecked", &C::OnChecked, &C::SetOnChecked),
                               Property("Enabled", &C::Enabled, &C::SetEnabled).Default(true));
}

}  // namespace

// These constants exist for their initializers: registration runs during static initialization,
// before any card is built from this code at run time.
[[maybe_unused]] const bool kTQZEditXoProperties = RegisterCaptionedProperties<TQZEditXo>();
[[maybe_unused]] const bool kTQZDateTimeEditXoProperties =
    RegisterCaptionedProperties<TQZDateTimeEditXo>();
// Kolvo is a plain field, so the same member pointer serves for reading and writing. The && runs
// the second registration only after the first returned true.
[[maybe_unused]] const bool kTQZNumberEditXoProperties =
    RegisterCaptionedProperties<TQZNumberEditXo>() &&
    RegisterProperties<TQZNumberEditXo>(
        Property("Kolvo", &TQZNumberEditXo::Kolvo, &TQZNumberEditXo::Kolvo).Default(false),
        Property("MaxLength", &TQZNumberEditXo::MaxLength, &TQZNumberEditXo::SetMaxLength));
[[maybe_unused]] const bool kTQZComboBoxXoProperties = RegisterCaptionedProperties<TQZComboBoxXo>();
[[maybe_unused]] const bool kTQZLookupComboBoxXoProperties =
    RegisterCaptionedProperties<TQZLookupComboBoxXo>();

// Alt+Up and Alt+Down are no field-to-field keys: the editors with a
// drop-down open and close it by them.
void EnterArrowKeys(TWinControl* control, Word& key, TShiftState shift) {
  if (key != VK_UP && key != VK_DOWN && key != VK_RETURN)
    return;
  // Enter moves on even with Alt held; only the arrows are left alone here.
  if (key != VK_RETURN && shift.Contains(ssAlt))
    return;
  // With a zero last argument, WM_NEXTDLGCTL reads the first as a direction: nonzero goes to the
  // previous control, zero to the next. A control without a form moves nowhere, yet its key is
  // still cleared.
  if (TCustomForm* form = GetParentForm(control))
    form->Perform(WM_NEXTDLGCTL, key == VK_UP ? 1 : 0, 0);
  key = 0;
}

namespace {

// Alt+Up and Alt+Down open a closed drop-down and close an open one taking
// its choice, as the grid's editors do.
template <class TEditor>
bool AltArrowDropDown(TEditor* editor, bool shown, Word& key, TShiftState shift) {
  // True tells the caller that the key is used up and KeyDown must end there; false leaves the key
  // untouched for the usual handling.
  if ((key != VK_UP && key != VK_DOWN) || !shift.Contains(ssAlt))
    return false;
  if (shown)
    editor->CloseUp(true);
  else if (!editor->ReadOnly() && editor->EditButton()->Enabled())
    editor->DropDown();
  // The key is consumed even when a read-only editor or a disabled button kept the list closed, so
  // Alt with an arrow does not reach the base editor.
  key = 0;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// TQZEditXo

TQZEditXo::TQZEditXo(TComponent* owner) : TQZEditXoBase(owner) {
  SetHeight(20);
  SetWidth(200);
}

void TQZEditXo::KeyDown(Word& key, TShiftState shift) {
  // Runs before the base class, which therefore receives 0 instead of a key that has already moved
  // the focus.
  EnterArrowKeys(this, key, shift);
  TQZEditXoBase::KeyDown(key, shift);
}

void TQZEditXo::KeyPress(char& key) {
  TQZEditXoBase::KeyPress(key);
  SwallowEnter(key);
}

// ---------------------------------------------------------------------------
// TQZDateTimeEditXo

TQZDateTimeEditXo::TQZDateTimeEditXo(TComponent* owner) : TQZDateTimeEditXoBase(owner) {
  SetHeight(20);
  SetWidth(73);
  SetEditFormat("dd.mm.yyyy");
}

// With the calendar open, Enter and the arrows belong to the calendar.
void TQZDateTimeEditXo::KeyDown(Word& key, TShiftState shift) {
  // The drop-down check comes first because it needs the shown state from before the key acts;
  // afterwards the base gets either the original key or 0.
  if (AltArrowDropDown(this, CalendarShown(), key, shift))
    return;
  if (!CalendarShown())
    EnterArrowKeys(this, key, shift);
  TQZDateTimeEditXoBase::KeyDown(key, shift);
}

// ---------------------------------------------------------------------------
// TQZComboBoxXo

TQZComboBoxXo::TQZComboBoxXo(TComponent* owner) : TQZComboBoxXoBase(owner) {
  SetHeight(20);
  SetWidth(200);
  DropDownBox()->SetSizable(true);
}

void TQZComboBoxXo::SetKeysAndItems(const std::vector<std::pair<AnsiString, AnsiString>>& pairs) {
  // Both lists are emptied and refilled together, since a key finds its text by index. An empty
  // vector leaves the combo box without entries.
  KeyItems()->Clear();
  Items()->Clear();
  for (const auto& [key, text] : pairs) {
    KeyItems()->Add(key);
    Items()->Add(text);
  }
}

// With the list open, Enter and the arrows belong to the list.
void TQZComboBoxXo::KeyDown(Word& key, TShiftState shift) {
  if (AltArrowDropDown(this, ListShown(), key, shift))
    return;
  if (!ListShown())
    EnterArrowKeys(this, key, shift);
  TQZComboBoxXoBase::KeyDown(key, shift);
}

void TQZComboBoxXo::KeyPress(char& key) {
  TQZComboBoxXoBase::KeyPress(key);
  SwallowEnter(key);
}

// ---------------------------------------------------------------------------
// TQZLookupComboBoxXo

TQZLookupComboBoxXo::TQZLookupComboBoxXo(TComponent* owner) : TQZLookupComboBoxXoBase(owner) {
  // The list drops down as the data grid library's popup grid.
  InstallLookupDropDownGrid();
  SetHeight(20);
  SetWidth(200);
  DropDownBox()->Sizable = true;
}

namespace {

// The field the editor is bound to on a row being inserted, else nullptr.
TField* InsertedField(TDataSource* source, const AnsiString& fieldName) {
  // Rows being edited or browsed are excluded, so callers only ever prefill new records. The state
  // is tested before the data set is touched.
  if (!source || source->State() != dsInsert || !source->DataSet() || fieldName.empty())
    return nullptr;
  return source->DataSet()->FindField(fieldName);
}

}  // namespace

void TQZLookupComboBoxXo::SetDataSource(TDataSource* value) {
  // Works on the incoming source because DataSource() still returns the previous one here. The
  // data field must already be set: with an empty name no field is found and the key is not
  // applied.
  if (TField* field = InsertedField(value, DataField()); field && !field->IsNull())
    ApplyKeyValue(field->Value());
  TQZLookupComboBoxXoBase::SetDataSource(value);
}

void TQZLookupComboBoxXo::Loaded() {
  TQZLookupComboBoxXoBase::Loaded();
  TField* field = InsertedField(DataSource(), DataField());
  TDataSet* list = ListSource() ? ListSource()->DataSet() : nullptr;
  // A default is taken only if the list has a current row to read and the field is both required
  // and still null, so a value already given to the new row is not overwritten.
  if (!field || !list || !list->Active() || list->IsEmpty() || KeyField().empty() ||
      !field->IsNull() || !field->Required())
    return;
  // This is the row the list stands on at the moment, not necessarily its first. The key goes into
  // the field and then into the editor, so both hold the same value.
  const Variant key = list->FieldValues(KeyField());
  field->SetValue(key);
  ApplyKeyValue(key);
}

// With the list open, Enter and the arrows belong to the list.
void TQZLookupComboBoxXo::KeyDown(Word& key, TShiftState shift) {
  if (AltArrowDropDown(this, ListShown(), key, shift))
    return;
  if (!ListShown())
    EnterArrowKeys(this, key, shift);
  TQZLookupComboBoxXoBase::KeyDown(key, shift);
}

void TQZLookupComboBoxXo::KeyPress(char& key) {
  TQZLookupComboBoxXoBase::KeyPress(key);
  SwallowEnter(key);
}

// ---------------------------------------------------------------------------
// TQZNumberEditXo

TQZNumberEditXo::TQZNumberEditXo(TComponent* owner) : TQZNumberEditXoBase(owner) {
  SetHeight(20);
  SetWidth(200);
  SetMaxLength(9);
  OnExit = [this](TObject* sender) { NumberExit(sender); };
}

Integer TQZNumberEditXo::IntegerRoom() const {
  // With MaxLength 9 and 2 decimals the room is 9 - 3 = 6; with no decimals there is no separator
  // to reserve and it is 9. The result can be negative when the decimals outnumber MaxLength.
  const auto places = static_cast<Integer>(DecimalPlaces());
  return MaxLength() - (places > 0 ? places + 1 : 0);
}

bool TQZNumberEditXo::IsValidChar(char key) const {
  const char decimal = FormatSettings.DecimalSeparator;
  const AnsiString text = EditText();
  // The candidate is the text as it would be after the key replaces the selection. The caret is
  // capped at the text length because substr throws for a start beyond the end.
  const auto start = static_cast<std::size_t>(std::min<Integer>(SelStart(), text.size()));
  const auto length = static_cast<std::size_t>(SelLength());
  const AnsiString candidate =
      NormalizeNumberText(text.substr(0, start) + key + text.substr(start + length));
  if (!Kolvo) {
    const std::size_t point = candidate.find(decimal);
    // Only text without a separator is measured against the room here. A digit inserted before an
    // existing separator passes this test, and CutIntegerPart deals with it on exit.
    if (point == AnsiString::npos) {
      if (static_cast<Integer>(candidate.size()) > IntegerRoom())
        return false;
    } else {
      // Positions are 1-based: p = point + 1, e = exponent + 1.
      const std::size_t exponent = candidate.find_first_of("Ee", point + 1);
      const std::size_t decimals =
          exponent == AnsiString::npos ? candidate.size() - point - 1 : exponent - point;
      if (decimals > DecimalPlaces())
        return false;
    }
  }
  // Nothing left after normalizing means there is no number to judge yet, so the key is allowed.
  if (candidate.empty())
    return true;
  Extended value = 0;
  if (!TryParseNumber(candidate, value))
    return false;
  // A negative value is refused only when the limits describe a non-negative range. With both
  // limits 0 it passes, and a value above MaxValue is not stopped here.
  return !(MinValue() >= 0 && MaxValue() > 0 && value < 0);
}

void TQZNumberEditXo::KeyDown(Word& key, TShiftState shift) {
  // The base class sees the key first, unlike in the text editor; if it clears the key, the focus
  // does not move.
  TQZNumberEditXoBase::KeyDown(key, shift);
  EnterArrowKeys(this, key, shift);
}

void TQZNumberEditXo::KeyPress(char& key) {
  TQZNumberEditXoBase::KeyPress(key);
  SwallowEnter(key);
}

// An over-long integer part is cut to the room, with any decimals behind
// it.
void TQZNumberEditXo::CutIntegerPart() {
  if (EditText().empty() || Kolvo)
    return;
  const AnsiString text = NormalizeNumberText(EditText());
  // A negative room would turn into a huge length in the cast below and cut nothing, so it is
  // raised to 0.
  const Integer room = std::max<Integer>(IntegerRoom(), 0);
  const std::size_t point = text.find(FormatSettings.DecimalSeparator);
  // With room 6, "1234567,5" has its separator at index 7, and 8 > 7 cuts it to "123456";
  // "123456,5" gives 7 > 7 and stays. Text without a separator is rewritten in any case, but
  // substr leaves it whole when it fits.
  if (point == AnsiString::npos || static_cast<Integer>(point) + 1 > room + 1)
    SetEditText(text.substr(0, static_cast<std::size_t>(room)));
}

void TQZNumberEditXo::Dispatch(TMessage& message) {
  // The cut comes before the base handles the exit, so whatever the base does on leaving works
  // with the shortened text.
  if (message.Msg == CM_EXIT)
    CutIntegerPart();
  TQZNumberEditXoBase::Dispatch(message);
}

// An empty number field becomes 0 when the focus leaves it.
void TQZNumberEditXo::NumberExit(TObject*) {
  if (VarIsNull(Value()))
    SetValue(0);
}

// ---------------------------------------------------------------------------
// TQZCheckBoxXo

void TQZCheckBoxXo::KeyDown(Word& key, TShiftState shift) {
  TDBCheckBoxXo::KeyDown(key, shift);
  EnterArrowKeys(this, key, shift);
}

void TQZCheckBoxXo::KeyPress(char& key) {
  TDBCheckBoxXo::KeyPress(key);
  SwallowEnter(key);
}

void TQZCheckBoxXo::Dispatch(TMessage& message) {
  // Dialog characters are matched against accelerators, and these key codes would be read as
  // characters. Zeroing the code keeps the check box from matching them while the message still
  // travels on.
  if (message.Msg == CM_DIALOGCHAR &&
      (message.WParam == VK_UP || message.WParam == VK_DOWN || message.WParam == VK_RETURN))
    message.WParam = 0;
  TDBCheckBoxXo::Dispatch(message);
}
