/*
 * Implements a data-aware combo box with two modes: without key items the edited text is the
 * value, and with at least one key item the value is the key paired by index with the shown item.
 * DataChanged turns the field or the unbound value into text, key and item index; a pick goes
 * through SetItemIndex and is stored by UpdateData and WriteValueToField. A change to either list
 * runs ListsChanged, which chooses the mode again and looks the item up by the text. The drop-down
 * list is created on first use, so code outside the opening path touches it only while FListShown
 * is set.
 */
#include "grid/editors/DBComboBoxXo.h"

#include <algorithm>
#include <utility>

#include "platform/data/FieldTypes.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/WindowPos.h"

namespace {

// The cast matters where plain char is signed: byte 228 would otherwise read as -28 and be taken
// for a control character.
bool IsPrintable(char key) {
  return static_cast<unsigned char>(key) >= 32;
}

}  // namespace

// --- Drop-down settings --------------------------------------------------------------------------

void TDropDownBoxXo::Assign(TPersistent* source) {
  // A null source or one of another type gives a null cast and is left to the base class.
  auto* box = dynamic_cast<TDropDownBoxXo*>(source);
  if (!box) {
    TPersistent::Assign(source);
    return;
  }
  FAlign = box->FAlign;
  FAutoDrop = box->FAutoDrop;
  FRows = box->FRows;
  FSizable = box->FSizable;
  FWidth = box->FWidth;
}

// --- Lists and mode ------------------------------------------------------------------------------

TCustomDBComboBoxXo::TCustomDBComboBoxXo(TComponent* owner)
    : TCustomDBEditXo(owner),
      FItems(std::make_unique<TStringList>()),
      FKeyItems(std::make_unique<TStringList>()) {
  // Keys that differ only in case, such as "a" and "A", stay separate keys.
  FKeyItems->SetCaseSensitive(true);
  FItems->OnChange = [this](TObject* sender) { ItemsChanged(sender); };
  FKeyItems->OnChange = [this](TObject* sender) { KeyItemsChanged(sender); };
  FKeyValue = Null();
  // Called from a constructor, this runs this class's version even where a derived class has its
  // own. FDropDownBox takes over the returned object.
  FDropDownBox.reset(CreateDropDownBox());
  ReplaceEditButton(std::make_unique<TVisibleEditButtonXo>(this));
}

TCustomDBComboBoxXo::~TCustomDBComboBoxXo() {
  // The handlers capture this, so they are detached before the members they would use are
  // destroyed.
  FItems->OnChange = nullptr;
  FKeyItems->OnChange = nullptr;
}

TDropDownBoxXo* TCustomDBComboBoxXo::CreateDropDownBox() {
  auto box = std::make_unique<TDropDownBoxXo>();
  // The unique_ptr owns the box until the setting is done; release then hands it to the caller,
  // which must delete it.
  box->SetRows(7);
  return box.release();
}

// In key mode an item counts only if it has a key: 5 items with 3 keys give 3, and indexes 3 and 4
// are treated as no item throughout.
Integer TCustomDBComboBoxXo::ItemCount() const {
  return FKeyMode ? std::min(FItems->Count(), FKeyItems->Count()) : FItems->Count();
}

void TCustomDBComboBoxXo::ListsChanged() {
  const bool wasKeyMode = FKeyMode;
  FKeyMode = FKeyItems->Count() > 0;
  // Only items are picked in key mode, by click or key: no text caret.
  if (FKeyMode && !wasKeyMode) {
    // Saved only on the switch into key mode; saving on each list change would replace the text
    // cursor with the arrow.
    FTextCursor = Cursor();
    TControl::SetCursor(crArrow);
  } else if (!FKeyMode && wasKeyMode) {
    TControl::SetCursor(FTextCursor);
  }
  // The base setter is needed here, because this class's own ignores a text that is no item while
  // in key mode.
  if (FKeyMode)
    TCustomDBEditXo::InternalSetText(AnsiString());
  // The open list shows the items as they are now, never a row that is gone.
  if (FListShown)
    FPopupList->SetCount(ItemCount());
  UpdateEditReadOnly();
  SyncItemIndexFromText();
  ResetMaxLength();
}

void TCustomDBComboBoxXo::ItemsChanged(TObject*) {
  ListsChanged();
}

// New keys can switch the mode or pair the same data with another item, so the value is read again
// once ListsChanged has settled the mode.
void TCustomDBComboBoxXo::KeyItemsChanged(TObject*) {
  ListsChanged();
  DataChanged();
}

// Finds the item for the current text and leaves FKeyValue as it is. A text that is no item, or an
// item without a key in key mode, gives -1.
void TCustomDBComboBoxXo::SyncItemIndexFromText() {
  const Integer index = FItems->IndexOf(EditText());
  FItemIndex = index < ItemCount() ? index : -1;
  SelectListItem(FItemIndex);
  UpdateImageIndex();
}

// Does nothing while the list is closed, since DropDown sets the selection when it opens.
void TCustomDBComboBoxXo::SelectListItem(Integer index) {
  if (FListShown)
    FPopupList->SetItemIndex(index);
}

// The handler is asked again on each call for as long as it leaves the list empty. Items it adds
// run ListsChanged through the change event before this returns.
void TCustomDBComboBoxXo::UpdateItems() {
  if (FItems->Count() == 0 && OnItemsNeeded)
    OnItemsNeeded(this);
}

// --- Value, text and field -----------------------------------------------------------------------

Variant TCustomDBComboBoxXo::GetVariantValue() {
  return FKeyMode ? FKeyValue : TCustomDBEditXo::GetVariantValue();
}

TAlignment TCustomDBComboBoxXo::DefaultAlignment() const {
  return FKeyMode ? taLeftJustify : TCustomDBEditXo::DefaultAlignment();
}

// Key mode lets every character through, because typing there searches the items and does not edit
// the text.
bool TCustomDBComboBoxXo::IsValidChar(char key) const {
  return FKeyMode || TCustomDBEditXo::IsValidChar(key);
}

// Selects an item with its key and text. An index out of range, such as 7 with 5 items, clears all
// three. The same index returns at once, so a caller that needs the key and text set again must
// first put FItemIndex to -1, as UpdateData does.
void TCustomDBComboBoxXo::SetItemIndex(Integer index) {
  if (index == FItemIndex)
    return;
  UpdateItems();
  if (index >= 0 && index < ItemCount()) {
    FItemIndex = index;
    if (FKeyMode)
      FKeyValue = Variant(FKeyItems->Strings(index));
  } else {
    FItemIndex = -1;
    FKeyValue = Null();
  }
  UpdateImageIndex();
  SelectListItem(FItemIndex);
  // The base setter is used because this class's own would look the text up again and could land
  // on another item with the same text.
  TCustomDBEditXo::InternalSetText(FItemIndex >= 0 ? FItems->Strings(FItemIndex) : AnsiString());
}

// Picks an item and writes it through at once; a bound box is left alone at design time. The
// dataset enters edit state first, so if that throws, the box still shows the old item.
void TCustomDBComboBoxXo::ApplyItemIndex(Integer index) {
  const bool bound = !IsDataIndependent();
  if (bound && ComponentState().Contains(csDesigning))
    return;
  if (bound && DataLink()->DataSet())
    DataLink()->DataSet()->Edit();
  SetItemIndex(index);
  // A failed write resets the link, and the exception still reaches the caller.
  try {
    DataLink()->Modified();
    UpdateData();
  } catch (...) {
    DataLink()->Reset();
    throw;
  }
}

// In text mode any text is accepted and the item follows it. In key mode only the text of an item
// with a key is accepted; anything else leaves item, key and text unchanged.
void TCustomDBComboBoxXo::InternalSetText(const AnsiString& text) {
  if (ComponentState().Contains(csLoading))
    FLoadedText = text;
  if (!FKeyMode) {
    TCustomDBEditXo::InternalSetText(text);
    SyncItemIndexFromText();
    return;
  }
  const Integer index = FItems->IndexOf(text);
  if (index < 0 || index >= ItemCount())
    return;
  FItemIndex = index;
  FKeyValue = Variant(FKeyItems->Strings(index));
  UpdateImageIndex();
  SelectListItem(index);
  TCustomDBEditXo::InternalSetText(text);
}

// A stored text is read before the lists: once they are in, an unbound
// key-mode combo picks its item by it, so that its key is its value again.
void TCustomDBComboBoxXo::Loaded() {
  TCustomDBEditXo::Loaded();
  // Taken and emptied in one step, so a text kept from loading is used at most once.
  const AnsiString text = std::exchange(FLoadedText, AnsiString());
  if (FKeyMode && IsDataIndependent() && FItemIndex < 0 && !text.empty())
    SetText(text);
}

void TCustomDBComboBoxXo::InternalSetValue(const Variant& value) {
  if (!FKeyMode) {
    TCustomDBEditXo::InternalSetValue(value);
    SyncItemIndexFromText();
    return;
  }
  // A null value is not looked up, because as text it would be empty and could match an empty key.
  const bool none = VarIsNull(value) || VarIsEmpty(value);
  ShowKeyItem(value, none ? -1 : FKeyItems->IndexOf(VarToStr(value)));
}

// The key is kept as given (an integer stays an integer); only the lookup
// goes by its text.
void TCustomDBComboBoxXo::ShowKeyItem(const Variant& value, Integer index) {
  // The key is kept even when no item has it: 42 missing from the keys gives index -1 and an empty
  // text, while FKeyValue stays 42 and is what gets written back.
  FKeyValue = value;
  // With more keys than items a key can be found that has no text to show, such as index 4 with 3
  // items.
  if (index >= ItemCount())
    index = -1;
  FItemIndex = index;
  UpdateImageIndex();
  SelectListItem(index);
  TCustomDBEditXo::InternalSetText(index >= 0 ? FItems->Strings(index) : AnsiString());
}

// Loads the box from the field, from the unbound value or, with neither, with an empty text. It
// also follows the field's edit mask unless the box has a mask of its own.
void TCustomDBComboBoxXo::DataChanged() {
  if (TField* field = Field()) {
    if (!EditMaskSet() && TCustomMaskEdit::EditMask() != field->EditMask())
      TCustomMaskEdit::SetEditMask(field->EditMask());
    const bool stringField = dynamic_cast<TStringField*>(field) != nullptr;
    // Key mode takes no limit from the field, because the box shows item texts, which may be
    // longer than the stored key.
    if (!ComponentState().Contains(csDesigning) && stringField && MaxLength() == 0 && !FKeyMode)
      SetMaxLength(field->Size());
    // Being edited, as in the plain edit, the text is put back only when it
    // differs, so that the record entering edit state on the first typed key
    // leaves the selection that key replaces.
    const bool editing = Focused() && DataLink()->CanModify();
    if (FKeyMode)
      // A field without a value reads as empty text: it shows the item of
      // the empty key, as a stored empty key does, and keeps no value.
      ShowKeyItem(field->IsNull() ? Null() : Variant(field->Text()),
                  FKeyItems->IndexOf(field->Text()));
    else if (editing && field->Text() != Text())
      InternalSetValue(field->IsNull() ? Null() : Variant(field->Text()));
    else if (editing)
      SyncItemIndexFromText();
    else
      SetEditText(field->DisplayText());
  } else if (IsDataIndependent()) {
    if (!EditMaskSet() && !TCustomMaskEdit::EditMask().empty())
      TCustomMaskEdit::SetEditMask(AnsiString());
    const Variant& value = DataLink()->UnboundValue();
    if (FKeyMode)
      InternalSetValue(value);
    else
      SetEditText(VarIsNull(value) || VarIsEmpty(value) ? AnsiString() : VarToStr(value));
  } else {
    if (!EditMaskSet() && !TCustomMaskEdit::EditMask().empty())
      TCustomMaskEdit::SetEditMask(AnsiString());
    SetEditText(AnsiString());
  }
  UpdateEditReadOnly();
  // Showing data is no change by the user, so both flags are cleared last, after the text has been
  // set.
  TCustomMaskEdit::SetModified(false);
  DataLink()->SetModified(false);
}

// Key mode stores the key's text; a cleared key stores Null.
void TCustomDBComboBoxXo::WriteValueToField() {
  if (!FKeyMode && IsDataIndependent()) {
    DataLink()->SetText(EditText());
    return;
  }
  const Variant value = GetVariantValue();
  if (FKeyMode && (VarIsNull(value) || VarIsEmpty(value)))
    DataLink()->SetValue(Null());
  else
    DataLink()->SetText(VarToStr(value));
}

AnsiString TCustomDBComboBoxXo::GetDisplayText() {
  if (ComponentState().Contains(csDesigning) && !DataLink()->DataSet())
    return Name();
  TField* field = Field();
  // A paint copy takes its text from the field, since the edit may hold the text of another
  // record.
  if (!ControlState().Contains(csPaintCopy) || !field)
    return EditText();
  AnsiString text = field->DisplayText();
  if (FKeyMode) {
    // A key without an item is painted as empty text, not as the raw key, just as ShowKeyItem
    // shows it.
    const Integer index = FKeyItems->IndexOf(field->Text());
    text = index >= 0 && index < ItemCount() ? FItems->Strings(index) : AnsiString();
  }
  if (CharCase() == ecUpperCase)
    return AnsiUpperCase(text);
  if (CharCase() == ecLowerCase)
    return AnsiLowerCase(text);
  return text;
}

void TCustomDBComboBoxXo::Clear() {
  if (FKeyMode)
    SetValue(Null());
  else
    TCustomDBEditXo::Clear();
}

// 0 stands for no limit, so that an item longer than the field can be shown in key mode.
void TCustomDBComboBoxXo::ResetMaxLength() {
  if (FKeyMode)
    SetMaxLength(0);
  else
    TCustomDBEditXo::ResetMaxLength();
}

// In key mode the combo handles every key itself.
void TCustomDBComboBoxXo::UpdateEditReadOnly() {
  TCustomDBEditXo::UpdateEditReadOnly();
  if (FKeyMode)
    TCustomMaskEdit::SetReadOnly(true);
}

// The handler is given the item index as the default image and may replace it; with no item
// selected both are -1.
void TCustomDBComboBoxXo::UpdateImageIndex() {
  FImageIndex = FItemIndex;
  if (OnGetItemImageIndex)
    OnGetItemImageIndex(this, FItemIndex, FImageIndex);
  TCustomDBEditXo::UpdateImageIndex();
}

// A text that is no item may be added by OnNotInList and is then selected.
void TCustomDBComboBoxXo::UpdateData() {
  if (OnNotInList && FItemIndex == -1) {
    bool recheck = false;
    // Copied before the handler runs, because an item added in key mode makes ListsChanged empty
    // the edit text.
    const AnsiString text = EditText();
    OnNotInList(this, text, recheck);
    if (recheck) {
      const Integer index = FItems->IndexOf(text);
      if (index >= 0 && index < ItemCount()) {
        // Adding the item has already run SyncItemIndexFromText, which may have selected it.
        // Without this reset SetItemIndex would see the same index, return at once and leave the
        // key unset.
        FItemIndex = -1;
        SetItemIndex(index);
      }
    }
  }
  TCustomDBEditXo::UpdateData();
}

void TCustomDBComboBoxXo::Change() {
  // The index is brought in line before the base reports the change, so code run from there finds
  // the item that matches the text.
  SyncItemIndexFromText();
  TCustomDBEditXo::Change();
}

// --- Stepping ------------------------------------------------------------------------------------

void TCustomDBComboBoxXo::SelectNextItem(TComboStepXo step) {
  if (!EditCanModify())
    return;
  UpdateItems();
  const Integer old = FItemIndex;
  const Integer count = ItemCount();
  // Stepping stops at both ends. With 3 items and none selected, up goes to index 2 and down to
  // index 0; down from index 2 stays there. An empty list gives no step.
  if (step == csUp) {
    if (FItemIndex > 0)
      SetItemIndex(FItemIndex - 1);
    else if (FItemIndex == -1 && count > 0)
      SetItemIndex(count - 1);
  } else if (FItemIndex < count - 1) {
    SetItemIndex(FItemIndex + 1);
  }
  // A step that did not move leaves the user's selection in the text alone.
  if (FItemIndex != old)
    SelectAll();
}

bool TCustomDBComboBoxXo::CanStep() {
  return !ReadOnly() && EditCanModify();
}

void TCustomDBComboBoxXo::EditButtonPressed(bool down) {
  if (IsUpDownStyle(EditButton()->Style())) {
    SelectNextItem(down ? csDown : csUp);
    return;
  }
  TCustomDBEditXo::EditButtonPressed(down);
}

// Press on the drop-down button, drag into the open list, release on an
// item.
void TCustomDBComboBoxXo::EditButtonMouseMove(TObject* sender, TShiftState shift, Integer x,
                                              Integer y) {
  TCustomDBEditXo::EditButtonMouseMove(sender, shift, x, y);
  if (FListShown && sender == ButtonControl(0))
    CarryPressIntoPopup(ButtonControl(0), x, y, FPopupList);
}

bool TCustomDBComboBoxXo::WheelStep(TComboStepXo step, TShiftState shift) {
  if (FListShown) {
    // The open list scrolls its rows; its selection stays.
    const auto delta = static_cast<Word>(step == csUp ? WHEEL_DELTA : -WHEEL_DELTA);
    // The wheel delta travels in the high word: -120 stored as a Word is 65416, which reads as
    // -120 again when taken as a signed 16-bit number.
    FPopupList->Perform(CM_MOUSEWHEEL, MakeWParam(0, delta), 0);
    return true;
  }
  // A wheel turn with a modifier key or mouse button held is no step. ReadOnly is tested before
  // Edit, so a read-only box does not ask for edit state.
  if (!shift.Empty() || ReadOnly() || !DataLink()->Edit())
    return false;
  SelectNextItem(step);
  return true;
}

// The base comes first only while the list is closed; with the list open the turn goes straight to
// WheelStep, which scrolls it. DoMouseWheelUp follows the same rule.
bool TCustomDBComboBoxXo::DoMouseWheelDown(TShiftState shift, TPoint mousePos) {
  if (!FListShown && TCustomDBEditXo::DoMouseWheelDown(shift, mousePos))
    return true;
  return WheelStep(csDown, shift);
}

bool TCustomDBComboBoxXo::DoMouseWheelUp(TShiftState shift, TPoint mousePos) {
  if (!FListShown && TCustomDBEditXo::DoMouseWheelUp(shift, mousePos))
    return true;
  return WheelStep(csUp, shift);
}

// --- Incremental search --------------------------------------------------------------------------

// Caret at the end, the selection reaching back to start.
void TCustomDBComboBoxXo::SelectTailFrom(Integer start) {
  const auto length = static_cast<Integer>(EditText().size());
  // The clamp covers callers that count back from the end: a backspace in an empty text asks for
  // start -1 and gets 0.
  SetSelection(std::clamp<Integer>(start, 0, length), length);
}

// Selects the first item that equals the text or, if partial, begins with it, ignoring case. The
// rest of the item is then selected, so "ber" finds "Berlin" and selects "lin" for the next key to
// replace.
bool TCustomDBComboBoxXo::LocateText(const AnsiString& text, bool partial) {
  if (!EditCanModify())
    return false;
  const Integer old = FItemIndex;
  try {
    Integer found = -1;
    const Integer count = ItemCount();
    // substr stops at the end of a short item, so "Be" does not match "Ber". An empty partial text
    // matches the first item.
    for (Integer i = 0; i < count && found < 0; ++i) {
      const AnsiString item = FItems->Strings(i);
      if (AnsiSameText(partial ? item.substr(0, text.size()) : item, text))
        found = i;
    }
    if (found >= 0) {
      SetItemIndex(found);
      SelectTailFrom(static_cast<Integer>(text.size()));
    } else if (!FKeyMode) {
      // Already at -1 this returns at once and the typed text stays; coming from an item it
      // empties the edit too. Key mode keeps its item when nothing matches.
      SetItemIndex(-1);
    }
    // Finding the item that was already selected gives false, which is why CompleteTypedText also
    // tests FItemIndex.
    return (found >= 0 ? found : -1) != old;
  } catch (const Exception&) {
    FItemIndex = old;
    return false;
  }
}

bool TCustomDBComboBoxXo::IncrementalSearchKey(const AnsiString& keys) {
  if ((!IsDataIndependent() && !Field()) || !EditCanModify())
    return false;
  const auto length = static_cast<Integer>(EditText().size());
  if (keys == "\b") {
    // Backspace deletes nothing but moves the start of the selection back by one: "Berlin" with
    // "lin" selected has 6 - 3 - 1 = 2 as its new start, so the next key is searched after "Be".
    // With the whole text selected, only the last character stays selected.
    const Integer selected = SelLength();
    if (selected == length)
      SelectTailFrom(length - 1);
    else
      SelectTailFrom(length - selected - 1);
    return false;
  }
  // The search text is what stands before the selection plus the new keys: "Be" before the
  // selection and "r" typed give "Ber". Empty keys search for the text up to the caret.
  const AnsiString typed = EditText().substr(0, static_cast<std::size_t>(SelStart())) + keys;
  UpdateItems();
  return LocateText(typed, true);
}

// After the inner edit took a character in text mode: typing at the end
// completes from the items; elsewhere a text equal to an item takes the
// item's letter case.
void TCustomDBComboBoxXo::CompleteTypedText(char key) {
  // A negative GetKeyState means that the key is down.
  if (key == '.' || GetKeyState(VK_CONTROL) < 0)
    return;
  const auto length = static_cast<Integer>(EditText().size());
  // Backspace is left out because completing the text would put the removed characters straight
  // back.
  if (key != '\b' && SelLength() == 0 && SelStart() == length) {
    IncrementalSearchKey(AnsiString());
    return;
  }
  // Read before the lookup, since LocateText moves the selection when it finds an item.
  const Integer caret = SelStart();
  UpdateItems();
  // An exact match ignores case, so "berlin" selects "Berlin" and the edit then takes the item's
  // spelling.
  if (LocateText(EditText(), false) || FItemIndex >= 0) {
    if (FItemIndex >= 0 && EditText() != FItems->Strings(FItemIndex))
      TCustomDBEditXo::InternalSetText(FItems->Strings(FItemIndex));
    SelectTailFrom(caret);
  }
}

// Key mode searches for the pasted text as if it had been typed. True is returned even when
// nothing could be pasted, so that WM_PASTE never reaches the inner edit in that mode.
bool TCustomDBComboBoxXo::PasteKey() {
  if (!FKeyMode)
    return false;
  if (!ReadOnly() && Clipboard()->HasFormat(CF_TEXT))
    IncrementalSearchKey(Clipboard()->AsText());
  return true;
}

// --- Keys ----------------------------------------------------------------------------------------

// While the list shows, paging and stepping keys move its selection unless
// they are an edit button's shortcut.
bool TCustomDBComboBoxXo::RouteKeyToList(Word key, TShiftState shift) {
  if (!FListShown)
    return false;
  // Home and End belong to the list only with Ctrl; alone they go on to the edit.
  const bool listKey = key == VK_PRIOR || key == VK_NEXT || key == VK_UP || key == VK_DOWN ||
                       ((key == VK_END || key == VK_HOME) && shift.Contains(ssCtrl));
  if (!listKey || FindEditButtonByShortCut(ShortCut(key, shift)))
    return false;
  // The list opens without being activated, so the key is passed on by a direct message.
  FPopupList->Perform(WM_KEYDOWN, key, 0);
  return true;
}

void TCustomDBComboBoxXo::KeyDown(Word& key, TShiftState shift) {
  if (RouteKeyToList(key, shift)) {
    key = 0;
    return;
  }
  TCustomDBEditXo::KeyDown(key, shift);
  // Cleared only after the owner's handler has seen Delete: a card that
  // swallows it keeps the value.
  if (key == VK_DELETE && FKeyMode && !ReadOnly() && !(Field() && Field()->Required()) &&
      EditCanModify())
    InternalSetValue(Null());
  // In wrapped text the arrows move between lines unless the whole text is
  // selected.
  const bool wholeSelected =
      SelStart() == 0 && SelLength() == static_cast<Integer>(EditText().size());
  // CanStep comes last, so EditCanModify is asked only for a key that is really going to step.
  if ((key == VK_UP || key == VK_DOWN) && !shift.Contains(ssAlt) && !FListShown &&
      (!WordWrap() || wholeSelected) && CanStep()) {
    SelectNextItem(key == VK_UP ? csUp : csDown);
    key = 0;
  }
}

void TCustomDBComboBoxXo::KeyPress(char& key) {
  // Stays 0 on the paths that use up the key here. Dispatch reads it after the base has handled
  // WM_CHAR and completes the text only for a character that got through.
  FTakenChar = 0;
  if (FListShown && (key == '\r' || key == 27)) {
    CloseUp(key == '\r');
    key = 0;
    return;
  }
  // Opened before the key is handled, so the search it starts already moves the selection in the
  // visible list.
  if (IsPrintable(key) && FDropDownBox->AutoDrop() && !FListShown)
    DropDown();
  if (FKeyMode && !ReadOnly() && (key == '\b' || IsPrintable(key))) {
    const AnsiString keystroke = GetKeystrokeText();
    IncrementalSearchKey(key == '\b' ? AnsiString("\b")
                                     : (keystroke.empty() ? AnsiString(1, key) : keystroke));
    key = 0;
    return;
  }
  TCustomDBEditXo::KeyPress(key);
  FTakenChar = key;
}

// --- Drop-down list ------------------------------------------------------------------------------

TPopupListboxXo* TCustomDBComboBoxXo::CreatePopupList() {
  return new TPopupListboxXo(this);
}

// The list is created hidden on the first call and reused afterwards. Its image handler tests
// OnGetItemImageIndex on each call, so an event assigned later still takes effect.
TPopupListboxXo* TCustomDBComboBoxXo::PopupList() {
  if (!FPopupList) {
    FPopupList = CreatePopupList();
    FPopupList->SetVisible(false);
    FPopupList->SetCtl3D(true);
    FPopupList->OnGetImageIndex = [this](TObject*, Integer index, Integer& imageIndex) {
      if (OnGetItemImageIndex)
        OnGetItemImageIndex(this, index, imageIndex);
    };
    FPopupList->OnMouseUp = [this](TObject*, TMouseButton button, TShiftState, Integer x,
                                   Integer y) { ListMouseUp(button, x, y); };
  }
  return FPopupList;
}

void TCustomDBComboBoxXo::ListMouseUp(TMouseButton button, Integer x, Integer y) {
  if (button != mbLeft || !FListShown || !FPopupList->CloseOnMouseUp())
    return;
  // A release inside the client area takes the item; one outside it closes the list and changes
  // nothing.
  CloseUp(x >= 0 && y >= 0 && x < FPopupList->ClientWidth() && y < FPopupList->ClientHeight());
}

// The widest item (DropDownBox.Width -1) or the set width, never narrower
// than the combo.
void TCustomDBComboBoxXo::SizeList() {
  TPopupListboxXo* list = FPopupList;
  Integer width = FDropDownBox->Width();
  if (width == -1) {
    TCanvas* canvas = list->Canvas();
    // The items are measured in the combo's font, which is also the one DropDown gives the list.
    canvas->Font()->Assign(Font());
    Integer widest = 0;
    for (Integer i = 0; i < ItemCount(); ++i)
      widest = std::max(widest, canvas->TextWidth(FItems->Strings(i)));
    width = widest + 5;
    if (Images())
      width += Images()->Width() + 4;
    // The text width is a client width, so the list's frame is added. A widest item of 120 with
    // images 16 wide gives 120 + 5 + 16 + 4 = 145 plus the frame.
    width += list->Width() - list->ClientWidth();
  } else if (width <= 0) {
    width = Width();
  }
  list->SetWidth(std::max(width, Width()));
  list->SetHeightForRows(FDropDownBox->Rows());
  // Fewer items than rows shrink the list: 3 items with Rows at 7 get a height for 3.
  if (ItemCount() < list->RowCount())
    list->SetHeightForRows(ItemCount());
}

void TCustomDBComboBoxXo::DropDown() {
  if (FListShown)
    return;
  TCustomDBEditXo::DropDown();
  // The handler may still change the items, as the list is filled and sized below. FListShown is
  // not set yet, so ListsChanged leaves the list alone meanwhile.
  if (OnDropDown)
    OnDropDown(this);
  TPopupListboxXo* list = PopupList();
  UpdateItems();
  list->SetColor(Color());
  list->Font()->Assign(Font());
  list->SetImageList(Images());
  Integer itemHeight = list->GetTextHeight();
  if (Images() && EditImage()->UseImageHeight())
    itemHeight = std::max(itemHeight, Images()->Height());
  list->SetItemHeight(itemHeight);
  // Items beyond the keys are no items of key mode: the list does not offer
  // them.
  list->SetVirtualItems(FItems.get());
  list->SetCount(ItemCount());
  list->SetItemIndex(FItemIndex);
  SizeList();
  TDropDownAlign align = FDropDownBox->Align();
  // Right-to-left reading swaps the left and right alignment; a centred list stays centred.
  if (BiDiMode() == bdRightToLeft && align != daCenter)
    align = align == daLeft ? daRight : daLeft;
  const TPoint p = CalcDropDownPositionForControl(this, list, align);
  // SWP_NOSIZE makes the two zeros count for nothing, so the size from SizeList stays, and
  // SWP_NOACTIVATE keeps the list from being activated.
  SetWindowPos(list->Handle(), HWND_TOPMOST, p.X, p.Y, 0, 0,
               SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  list->SetVisible(true);
  list->SizeGrip()->ShowGrip(FDropDownBox->Sizable());
  FListShown = true;
  // Cleared after the sizing above, so CloseUp keeps only a size set while the list was open.
  list->SetUserResized(false);
  SetDroppedDown(true);
}

void TCustomDBComboBoxXo::CloseUp(bool accept) {
  if (!FListShown)
    return;
  // The capture may be this box itself: as the sender it does not close the list again.
  if (HWND capture = GetCapture())
    SendMessage(capture, CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(this));
  ShowWindow(FPopupList->Handle(), SW_HIDE);
  FPopupList->SetVisible(false);
  // The size the user dragged becomes the setting for the next opening.
  if (FPopupList->UserResized()) {
    FDropDownBox->SetRows(FPopupList->RowCount());
    FDropDownBox->SetWidth(FPopupList->Width());
  }
  if (FPopupList->HandleAllocated() && FPopupList->ContainsControl(FindControl(GetFocus())))
    SetFocus();
  // Cleared before the base and the events run, so a CloseUp called from them returns at once.
  FListShown = false;
  TCustomDBEditXo::CloseUp(accept);
  SetDroppedDown(false);
  if (OnCloseUpCheck)
    OnCloseUpCheck(this, accept);
  // Keys and wheel moved only the list's own selection, so the combo takes the item here or, when
  // not accepted, keeps its old one.
  if (accept && !ReadOnly() && DataLink()->Edit()) {
    SetItemIndex(FPopupList->ItemIndex());
    if (Focused())
      SelectAll();
  }
  if (OnCloseUp)
    OnCloseUp(this, accept);
}

// --- Messages ------------------------------------------------------------------------------------

// Key mode: a left press on the text opens the list, the next one closes it.
bool TCustomDBComboBoxXo::ClickOpensList(const TMessage& message) {
  if (message.Msg != WM_LBUTTONDOWN)
    return false;
  if (FListShown) {
    CloseUp(false);
    return true;
  }
  // With the button disabled the press is used up and opens nothing.
  if (!EditButton()->Enabled() || !GetEditButtonEnabled())
    return true;
  if (!Focused())
    SetFocus();
  DropDown();
  return true;
}

void TCustomDBComboBoxXo::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case CM_WANTSPECIALKEY:
      // Claims Enter and Escape while the list is open, so they reach KeyPress, which closes the
      // list, and do not act as dialog keys.
      if (FListShown && (message.WParam == VK_RETURN || message.WParam == VK_ESCAPE)) {
        message.Result = 1;
        return;
      }
      break;
    case CM_CANCELMODE:
      if (FListShown) {
        // The message carries the control that caused it; the combo, the list and the controls
        // inside them do not close the list.
        auto* sender = reinterpret_cast<TControl*>(message.LParam);
        if (sender != this && !ContainsControl(sender) && sender != FPopupList &&
            !FPopupList->ContainsControl(sender))
          CloseUp(false);
      }
      break;
    case WM_PASTE:
      if (PasteKey())
        return;
      break;
    case WM_CHAR: {
      // The base runs first, so the edit already holds the new character when the text is
      // completed.
      TCustomDBEditXo::Dispatch(message);
      const char taken = FTakenChar;
      FTakenChar = 0;
      if (!FKeyMode && (taken == '\b' || IsPrintable(taken)))
        CompleteTypedText(taken);
      return;
    }
    case WM_MOUSEMOVE: {
      // Press on the text, drag into the open list, release on an item.
      const TPoint p = PointFromLParam(message.LParam);
      if (FListShown && CarryPressIntoPopup(this, p.X, p.Y, FPopupList))
        return;
      break;
    }
    case WM_LBUTTONUP:
      // The press took the mouse capture on its way in: the release that
      // does not reach the base gives it back.
      if (FKeyMode && MouseCapture())
        SetMouseCapture(false);
      [[fallthrough]];
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      // Key mode keeps these mouse messages from the inner edit, so no caret is placed and no text
      // selected. ClickOpensList acts only on the left press and lets the others lapse.
      if (FKeyMode) {
        ClickOpensList(message);
        return;
      }
      break;
    default:
      break;
  }
  TCustomDBEditXo::Dispatch(message);
}
