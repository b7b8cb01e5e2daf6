/*
 * Turns an edit mask into a list of places, each a literal or a typed slot, and uses that list to
 * convert between a stored value and the text shown. The edit control keeps the shown text at one
 * character per place, so an index into the text is also an index into the mask. Keys, clipboard
 * messages and mouse clicks are therefore redirected to code that overwrites or blanks places and
 * never inserts or removes characters. Leaving the control checks the required places, and the
 * text saved on entry is what Escape brings back.
 */
#include "platform/ui/Mask.h"

#include <algorithm>

#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Clipboard.h"

namespace {

// A character counts as a letter when its upper and lower case forms differ, which follows the
// system's ANSI case tables and not just A to Z. Characters without case do not count.
bool IsLetter(char ch) {
  return AnsiUpperChar(ch) != AnsiLowerChar(ch);
}

bool IsDigit(char ch) {
  return ch >= '0' && ch <= '9';
}

// Every place of the edit text holds the blank.
bool NothingFilled(const TParsedMask& mask, const AnsiString& editText) {
  // Literals are skipped, so a mask made only of literals counts as unfilled too.
  for (std::size_t p = 0; p < mask.Places.size() && p < editText.size(); ++p)
    if (!mask.Places[p].IsLiteral() && editText[p] != mask.Blank)
      return false;
  return true;
}

// The mask field of an edit mask: up to the first ";" that no backslash
// escapes.
AnsiString::size_type MaskFieldEnd(const AnsiString& editMask) {
  // A backslash skips the character after it, so "\;" does not end the field. A backslash at the
  // very end just runs the index past the size and ends the loop.
  for (AnsiString::size_type i = 0; i < editMask.size(); ++i) {
    if (editMask[i] == '\\')
      ++i;
    else if (editMask[i] == ';')
      return i;
  }
  return editMask.size();
}

// The fields after the mask field.
std::vector<AnsiString> MaskOptions(const AnsiString& editMask) {
  std::vector<AnsiString> fields;
  AnsiString::size_type start = MaskFieldEnd(editMask);
  // start stands on the separator before each field. For "00;0;*" it is 2, giving "0", then 4,
  // giving "*", then 6, which ends the loop. Two separators in a row give an empty field, which
  // the readers below treat as missing. Backslashes have no effect in these fields.
  while (start < editMask.size()) {
    const AnsiString::size_type next = editMask.find(';', start + 1);
    const AnsiString::size_type end = next == AnsiString::npos ? editMask.size() : next;
    fields.push_back(editMask.substr(start + 1, end - start - 1));
    start = end;
  }
  return fields;
}

}  // namespace

// ---------------------------------------------------------------------------
// Parsing and formatting

bool TMaskPlace::Accepts(char ch) const {
  // Upper and lower case kinds accept the same characters and differ only in Required. A literal
  // has kind 0 and so accepts nothing.
  switch (Kind) {
    case 'L':
    case 'l':
      return IsLetter(ch);
    case 'A':
    case 'a':
      return IsLetter(ch) || IsDigit(ch);
    case 'C':
    case 'c':
      // Without the cast, characters above 127 would be negative where char is signed and be
      // refused as control characters.
      return static_cast<unsigned char>(ch) >= ' ';
    case '0':
    case '9':
      return IsDigit(ch);
    case '#':
      return IsDigit(ch) || ch == '+' || ch == '-';
    default:
      return false;
  }
}

char TMaskPlace::Convert(char ch) const {
  if (Case == 1)
    return AnsiUpperChar(ch);
  if (Case == 2)
    return AnsiLowerChar(ch);
  return ch;
}

bool MaskGetMaskSave(const AnsiString& editMask) {
  const std::vector<AnsiString> options = MaskOptions(editMask);
  return options.empty() || options[0].empty() || options[0][0] != '0';
}

char MaskGetMaskBlank(const AnsiString& editMask) {
  const std::vector<AnsiString> options = MaskOptions(editMask);
  return options.size() >= 2 && !options[1].empty() ? options[1][0] : '_';
}

TParsedMask TParsedMask::Parse(const AnsiString& editMask) {
  TParsedMask mask;
  mask.SaveLiterals = MaskGetMaskSave(editMask);
  mask.Blank = MaskGetMaskBlank(editMask);
  const AnsiString body = editMask.substr(0, MaskFieldEnd(editMask));
  // Stays in force until the next case mark, and is copied into each typed place: in ">LL<LL" the
  // first two places get 1 and the last two get 2.
  Byte caseMode = 0;
  for (AnsiString::size_type i = 0; i < body.size(); ++i) {
    const char c = body[i];
    TMaskPlace place;
    switch (c) {
      case '\\':
        // Takes the next character as a literal even if it is a mask character. A lone backslash
        // at the end adds no place.
        if (++i < body.size()) {
          place.Literal = body[i];
          mask.Places.push_back(place);
        }
        continue;
      case '!':
        // Counts wherever it stands in the mask and takes up no place, like the case marks; these
        // continue past the push at the end of the loop.
        mask.Reverse = true;
        continue;
      case '>':
        caseMode = 1;
        continue;
      case '<':
        // "<>" has to be read as a pair. Otherwise its ">" would be taken next and switch to upper
        // case.
        if (i + 1 < body.size() && body[i + 1] == '>') {
          caseMode = 0;
          ++i;
        } else {
          caseMode = 2;
        }
        continue;
      case 'L':
      case 'l':
      case 'A':
      case 'a':
      case 'C':
      case 'c':
      case '0':
      case '9':
      case '#':
        place.Kind = c;
        place.Case = caseMode;
        break;
      case ':':
        // Separators are copied when the mask is parsed, so a later change of the format settings
        // does not reach an existing mask.
        place.Literal = FormatSettings.TimeSeparator;
        break;
      case '/':
        place.Literal = FormatSettings.DateSeparator;
        break;
      case '_':
        place.Literal = ' ';
        break;
      default:
        place.Literal = c;
        break;
    }
    mask.Places.push_back(place);
  }
  return mask;
}

bool TParsedMask::IsNextLiteral(Integer place, Integer step, char ch) const {
  // Typed places are passed over and the first literal found decides, even if a later one would
  // match.
  for (Integer p = place + step; p >= 0 && p < static_cast<Integer>(Places.size()); p += step)
    if (Places[p].IsLiteral())
      return Places[p].Literal == ch;
  return false;
}

// With mask "00-00" and value "1-23", literals included, place 0 takes "1". Place 1 refuses "-",
// which is the next literal, and stays blank; place 2 consumes the "-", and the rest follows,
// giving "1_-23" with the blank "_".
AnsiString TParsedMask::Format(const AnsiString& value, bool valueHasLiterals, char blank) const {
  const Integer count = static_cast<Integer>(Places.size());
  // Prefilled with the blank, so places the loop skips or the value does not reach need no further
  // handling.
  AnsiString result(count, blank);
  const Integer length = static_cast<Integer>(value.size());
  // Walks the places and the value together, from the start or (reverse)
  // from the end.
  const Integer step = Reverse ? -1 : 1;
  // May start at -1 for an empty value or run off either end, so each use below checks both
  // bounds.
  Integer v = Reverse ? length - 1 : 0;
  for (Integer k = 0; k < count; ++k) {
    const Integer p = Reverse ? count - 1 - k : k;
    const TMaskPlace& place = Places[p];
    if (place.IsLiteral()) {
      result[p] = place.Literal;
      if (valueHasLiterals && v >= 0 && v < length && value[v] == place.Literal)
        v += step;
      continue;
    }
    // A literal of the value that belongs further on leaves the place
    // unfilled.
    if (valueHasLiterals && v >= 0 && v < length && !place.Accepts(value[v]) &&
        IsNextLiteral(p, step, value[v]))
      continue;
    if (v >= 0 && v < length) {
      // Characters go in as they come, without Convert. A space in the value stands for an
      // unfilled place.
      result[p] = value[v] == ' ' ? blank : value[v];
      v += step;
    }
  }
  return result;
}

AnsiString TParsedMask::TextOf(const AnsiString& editText) const {
  AnsiString data;
  for (size_t p = 0; p < Places.size() && p < editText.size(); ++p)
    if (!Places[p].IsLiteral())
      data += editText[p];
  if (Reverse) {
    const auto first = data.find_first_not_of(Blank);
    data = first == AnsiString::npos ? AnsiString() : data.substr(first);
  } else {
    const auto last = data.find_last_not_of(Blank);
    data = last == AnsiString::npos ? AnsiString() : data.substr(0, last + 1);
  }
  // Has to follow the trimming, which looks for the blank character. With blank "_", "1__" gives
  // "1" but "1_3" gives "1 3".
  std::replace(data.begin(), data.end(), Blank, ' ');
  if (!SaveLiterals)
    return data;
  // The result has the full length of the mask again, so trimmed places return as spaces: "12-__"
  // under "00-00" yields "12-" and two spaces.
  return Format(data, false, ' ');
}

AnsiString FormatMaskText(const AnsiString& editMask, const AnsiString& value) {
  const TParsedMask mask = TParsedMask::Parse(editMask);
  return mask.Format(value, mask.SaveLiterals, ' ');
}

// ---------------------------------------------------------------------------
// TCustomMaskEdit

TCustomMaskEdit::TCustomMaskEdit(TComponent* owner) : TCustomEdit(owner) {}

TCustomMaskEdit::~TCustomMaskEdit() = default;

void TCustomMaskEdit::SetEditMask(const AnsiString& value) {
  // Must be read before FMask changes, because GetText decodes the shown text with the current
  // mask.
  const AnsiString old = Text();
  FEditMask = value;
  FMask = TParsedMask::Parse(value);
  if (IsMasked())
    SetWindowText(FMask.Format(old, FMask.SaveLiterals, FMask.Blank));
  else
    SetWindowText(old);
  // Escape must not bring back a text laid out for the previous mask.
  FOldValue = FText;
}

void TCustomMaskEdit::SetEditText(const AnsiString& value) {
  if (value == FText)
    return;
  // The value is taken as shown text and is not formatted, so the caller supplies literals and
  // blanks at their places.
  SetWindowText(value);
  CheckCursor();
}

AnsiString TCustomMaskEdit::GetText() const {
  return IsMasked() ? FMask.TextOf(FText) : FText;
}

void TCustomMaskEdit::SetTextValue(const AnsiString& value) {
  if (!IsMasked()) {
    TCustomEdit::SetTextValue(value);
    return;
  }
  // Even an empty value gives a full-length text, with the literals in place and blanks between
  // them.
  SetWindowText(FMask.Format(value, FMask.SaveLiterals, FMask.Blank));
  CheckCursor();
}

void TCustomMaskEdit::Clear() {
  SetText("");
}

bool TCustomMaskEdit::EditCanModify() {
  return true;
}

void TCustomMaskEdit::Reset() {
  if (!Modified())
    return;
  SetWindowText(FOldValue);
  // ValidateEdit passes over unmodified text, so after Escape the control can be left even if the
  // restored text is incomplete.
  SetModified(false);
}

void TCustomMaskEdit::ValidateError() {
  Beep();
  throw EDBEditError("Invalid input value.  Use escape key to abandon changes");
}

bool TCustomMaskEdit::Validate(const AnsiString& value, Integer& pos) const {
  for (size_t p = 0; p < FMask.Places.size(); ++p) {
    const TMaskPlace& place = FMask.Places[p];
    // A text shorter than the mask counts as blank in the places it lacks.
    const char ch = p < value.size() ? value[p] : FMask.Blank;
    // The blank is tested separately because a "C" place would accept it as an ordinary character.
    // Optional places are not checked.
    if (place.Required() && (ch == FMask.Blank || !place.Accepts(ch))) {
      pos = static_cast<Integer>(p);
      return false;
    }
  }
  return true;
}

void TCustomMaskEdit::ValidateEdit() {
  if (!IsMasked() || !Modified())
    return;
  Integer pos = 0;
  if (Validate(FText, pos))
    return;
  if (!Focused() && CanFocus()) {
    // Set before SetFocus, since DoEnter would otherwise save the incomplete text as the one
    // Escape restores.
    FReEnter = true;
    SetFocus();
  }
  SetCursor(pos);
  // Comes last because it throws: focus and caret must already be at the failing place.
  ValidateError();
}

// Returns pos itself when that is a typed place, and the number of places when none follows. In
// "00-00", 2 gives 3 and 5 gives 5.
Integer TCustomMaskEdit::NextPlace(Integer pos) const {
  const Integer count = static_cast<Integer>(FMask.Places.size());
  for (Integer p = std::max(0, pos); p < count; ++p)
    if (!FMask.Places[p].IsLiteral())
      return p;
  return count;
}

// Looks strictly before pos, and returns -1 when only literals or nothing precede it.
Integer TCustomMaskEdit::PriorPlace(Integer pos) const {
  for (Integer p = pos - 1; p >= 0; --p)
    if (!FMask.Places[p].IsLiteral())
      return p;
  return -1;
}

void TCustomMaskEdit::SetCursor(Integer pos) {
  const Integer length = static_cast<Integer>(FText.size());
  pos = std::clamp(pos, 0, length);
  // The end of the text has no character to select, so -1 keeps CursorShown from matching there.
  FCursorPlace = pos >= length ? -1 : pos;
  if (pos >= length)
    SetSelection(length, length);
  else
    SetSelection(pos + 1, pos);
}

bool TCustomMaskEdit::CursorShown() const {
  // Comparing both ends tells the caret's own one-character selection from one made in the other
  // direction.
  return FCursorPlace >= 0 && SelAnchor() == FCursorPlace + 1 && SelCaret() == FCursorPlace;
}

void TCustomMaskEdit::CheckCursor() {
  // A selection the user made is left alone; only a bare caret is turned into the one-character
  // form.
  if (IsMasked() && SelLength() == 0 && Focused())
    SetCursor(SelStart());
}

AnsiString TCustomMaskEdit::Blanked(Integer start, Integer end) const {
  AnsiString text = FText;
  for (Integer p = std::max(0, start); p < end && p < static_cast<Integer>(text.size()); ++p)
    if (!FMask.Places[p].IsLiteral())
      text[p] = FMask.Blank;
  return text;
}

bool TCustomMaskEdit::CanEdit() {
  // The read-only style is tested first, so EditCanModify is not asked for a control that cannot
  // change anyway.
  return !(EditStyle() & ES_READONLY) && EditCanModify();
}

void TCustomMaskEdit::TypeChar(char ch) {
  if (!CanEdit())
    return;
  const Integer start = SelStart();
  const Integer end = start + SelLength();
  const Integer count = static_cast<Integer>(FMask.Places.size());
  // Typing the literal at the caret steps over it.
  if (start < count && FMask.Places[start].IsLiteral() && FMask.Places[start].Literal == ch) {
    SetCursor(NextPlace(start + 1));
    return;
  }
  const Integer p = NextPlace(start);
  if (p >= count || !FMask.Places[p].Accepts(ch)) {
    Beep();
    return;
  }
  // One selected character is just the caret and gets overwritten. A longer selection is blanked
  // first, so the typed character replaces all of it.
  AnsiString text = end - start > 1 ? Blanked(start, end) : FText;
  // The edit's own case conversion runs first, so the place's case rule has the last word.
  text[p] = FMask.Places[p].Convert(ConvertCase(AnsiString(1, ch))[0]);
  SaveUndo(true);
  SetModified(true);
  SetEditBuffer(text);
  SetCursor(NextPlace(p + 1));
}

void TCustomMaskEdit::DeleteKeys(Word key) {
  if (!CanEdit())
    return;
  Integer start = SelStart();
  Integer end = start + SelLength();
  // At most one selected character means a caret. In "12-34" with the caret at 3, Backspace steps
  // over the literal to place 1 and leaves "1_-34".
  if (end - start <= 1) {
    if (key == VK_BACK) {
      start = PriorPlace(start);
      if (start < 0)
        return;
    }
    end = start + 1;
  }
  const AnsiString text = Blanked(start, end);
  // Deleting a literal or a place already blank moves the caret without marking the text modified
  // or saving an undo step.
  if (text != FText) {
    SaveUndo(false);
    SetModified(true);
    SetEditBuffer(text);
  }
  SetCursor(start);
}

void TCustomMaskEdit::PasteMasked() {
  if (Clipboard()->HasFormat(CF_TEXT))
    PasteMaskedText(Clipboard()->AsText());
}

void TCustomMaskEdit::PasteMaskedText(const AnsiString& value) {
  if (!CanEdit())
    return;
  const Integer start = SelStart();
  AnsiString text = Blanked(start, start + SelLength());
  const Integer count = static_cast<Integer>(FMask.Places.size());
  Integer p = start;
  for (const char ch : value) {
    // Literals in the pasted text are optional: both "12-34" and "1234" fill "00-00" alike.
    if (p < count && FMask.Places[p].IsLiteral() && FMask.Places[p].Literal == ch) {
      ++p;
      continue;
    }
    p = NextPlace(p);
    // The first character that does not fit ends the paste, and what was placed before it stays.
    if (p >= count || !FMask.Places[p].Accepts(ch))
      break;
    text[p] = FMask.Places[p].Convert(ConvertCase(AnsiString(1, ch))[0]);
    ++p;
  }
  SaveUndo(false);
  SetModified(true);
  SetEditBuffer(text);
  SetCursor(NextPlace(p));
}

void TCustomMaskEdit::CutMasked(bool copy) {
  if (SelLength() == 0)
    return;
  // Copies before the check for editing, so cutting from a read-only control still fills the
  // clipboard.
  if (copy)
    Clipboard()->SetAsText(SelText());
  if (!CanEdit())
    return;
  const Integer start = SelStart();
  SaveUndo(false);
  SetModified(true);
  SetEditBuffer(Blanked(start, start + SelLength()));
  SetCursor(start);
}

void TCustomMaskEdit::KeyDown(Word& key, TShiftState shift) {
  // Shift with a moving key selects from the place the caret stands on,
  // not from the far side of the character shown selected there.
  const bool moving = key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN ||
                      key == VK_HOME || key == VK_END;
  if (IsMasked() && moving && shift.Contains(ssShift) && CursorShown())
    SetSelection(FCursorPlace, FCursorPlace);
  // Runs first so that a handler can take the key by setting it to 0, which ends the processing
  // below.
  TCustomEdit::KeyDown(key, shift);
  if (IsMasked() && key == VK_DELETE && !shift.Contains(ssAlt)) {
    // Deleting never shifts the places: it blanks them (Shift+Delete cuts).
    if (shift.Contains(ssShift))
      Perform(WM_CUT);
    else
      DeleteKeys(VK_DELETE);
    key = 0;
    return;
  }
  if (!IsMasked() || key == 0 || shift.Contains(ssAlt) || shift.Contains(ssShift) ||
      shift.Contains(ssCtrl))
    return;
  switch (key) {
    case VK_LEFT:
    case VK_UP:
      // A longer selection collapses to its start. At the first typed place PriorPlace gives -1,
      // and the caret goes to 0.
      SetCursor(SelLength() > 1 ? SelStart() : std::max(0, PriorPlace(SelStart())));
      break;
    case VK_RIGHT:
    case VK_DOWN:
      // Steps past the caret's character or the whole selection, then over literals: from 1 in
      // "00-00" to 3.
      SetCursor(NextPlace(SelStart() + std::max(1, SelLength())));
      break;
    case VK_HOME:
      SetCursor(NextPlace(0));
      break;
    case VK_END:
      SetCursor(static_cast<Integer>(FText.size()));
      break;
    default:
      return;
  }
  key = 0;
}

void TCustomMaskEdit::KeyPress(char& key) {
  TCustomEdit::KeyPress(key);
  // 3, 22 and 24 are the control characters of Ctrl+C, Ctrl+V and Ctrl+X, which must keep their
  // value here.
  if (!IsMasked() || key == 0 || key == 3 || key == 22 || key == 24)
    return;
  if (key == VK_ESCAPE)
    Reset();
  else if (key == VK_BACK)
    DeleteKeys(VK_BACK);
  else if (static_cast<unsigned char>(key) >= ' ')
    TypeChar(key);
  else if (key != '\r' && key != '\t')
    return;
  // Marks the character as handled, so the plain edit does not insert it as well and shift the
  // places. Enter and Tab end up here too.
  key = 0;
}

void TCustomMaskEdit::DoEnter() {
  // When validation pulled the focus back, the earlier text is kept, so Escape still undoes the
  // whole edit.
  if (!FReEnter)
    FOldValue = FText;
  FReEnter = false;
  TCustomEdit::DoEnter();
  CheckCursor();
}

void TCustomMaskEdit::Dispatch(TMessage& m) {
  if (IsMasked()) {
    switch (m.Msg) {
      case WM_PASTE:
        PasteMasked();
        return;
      case WM_CUT:
        CutMasked(true);
        return;
      case WM_CLEAR:
        CutMasked(false);
        return;
      case WM_LBUTTONUP:
        TCustomEdit::Dispatch(m);
        // Into an empty text typing starts at the first place, wherever
        // the click fell: a caret amid blanks would drop what does not fit.
        if (Focused() && SelLength() == 0 && NothingFilled(FMask, FText))
          SetCursor(NextPlace(0));
        else
          CheckCursor();
        return;
      case CM_WANTSPECIALKEY:
        TCustomEdit::Dispatch(m);
        // Claims Escape only when there is something to restore; otherwise the base class's answer
        // stands.
        if (m.WParam == VK_ESCAPE && Modified())
          m.Result = 1;
        return;
      case CM_EXIT:
        if (!ComponentState().Contains(csDesigning)) {
          // Throws on incomplete input, in which case the base class does not get to handle the
          // exit.
          ValidateEdit();
          CheckCursor();
        }
        break;
      default:
        break;
    }
  }
  TCustomEdit::Dispatch(m);
}
