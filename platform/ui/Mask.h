// The masked edit: an edit whose text follows an edit mask.
//
// An edit mask has up to three fields separated by ";": the mask itself,
// whether literals are saved with the text ("0": no; anything else or
// missing: yes) and the character shown for an unfilled place (default "_").
// Mask characters:
//   L  letter, required          l  letter, optional
//   A  letter or digit, required a  letter or digit, optional
//   C  any character, required   c  any character, optional
//   0  digit, required           9  digit, optional
//   #  digit or sign, optional
//   >  following letters upper case, <  lower case, <> no conversion
//   !  optional places are shown as leading blanks (the text is right-aligned)
//   \  the next character is a literal
//   :  the time separator, /  the date separator of the format settings
//   _  a blank literal
// Every other character is a literal that stays at its place.
//
// EditText is the text as shown: every place filled or holding the blank
// character, literals in between. Text is the value: unfilled places at the
// end (at the start with "!") are dropped, the others become blanks, and the
// literals are kept when the mask saves them.
#pragma once

#include <vector>

#include "platform/ui/Edits.h"

// Raised by ValidateEdit for incomplete input.
RUNTIME_EXCEPTION(EDBEditError, Exception)

// Value formatted by the mask, with blanks for the unfilled places: with a
// mask that saves literals, Value holds the literals at their places;
// otherwise they are put in.
AnsiString FormatMaskText(const AnsiString& editMask, const AnsiString& value);
// The second and third field of a mask.
bool MaskGetMaskSave(const AnsiString& editMask);
char MaskGetMaskBlank(const AnsiString& editMask);

// One place of a parsed mask.
struct TMaskPlace {
  // 0 for a literal, else the mask character (L l A a C c 0 9 #).
  char Kind = 0;
  char Literal = 0;
  // 1 upper case, 2 lower case, 0 as typed.
  Byte Case = 0;
  bool IsLiteral() const { return Kind == 0; }
  bool Required() const { return Kind == 'L' || Kind == 'A' || Kind == 'C' || Kind == '0'; }
  // Whether ch may stand at the place (after case conversion).
  bool Accepts(char ch) const;
  char Convert(char ch) const;
};

struct TParsedMask {
  std::vector<TMaskPlace> Places;
  bool Reverse = false;
  bool SaveLiterals = true;
  char Blank = '_';
  static TParsedMask Parse(const AnsiString& editMask);
  // The edit text for a value (see FormatMaskText); blank fills the
  // unfilled places.
  AnsiString Format(const AnsiString& value, bool valueHasLiterals, char blank) const;
  // The value of an edit text (see the top of this file).
  AnsiString TextOf(const AnsiString& editText) const;
  // Whether the first literal after place (walking by step) is ch.
  bool IsNextLiteral(Integer place, Integer step, char ch) const;
};

class TCustomMaskEdit : public TCustomEdit {
  RUNTIME_CLASS(TCustomMaskEdit, TCustomEdit)
 public:
  explicit TCustomMaskEdit(TComponent* owner);
  ~TCustomMaskEdit() override;

  bool IsMasked() const { return !FMask.Places.empty(); }
  const AnsiString& EditMask() const { return FEditMask; }
  void SetEditMask(const AnsiString& value);
  // The text as shown, with literals and blanks.
  AnsiString EditText() const { return FText; }
  void SetEditText(const AnsiString& value);
  // Raises EDBEditError when a required place of a modified masked text is
  // empty; the caret goes to that place.
  virtual void ValidateEdit();
  void Clear() override;

 protected:
  // Asked before the user's input changes a masked text.
  virtual bool EditCanModify();
  // Restores the text the edit had when it was entered (Escape).
  virtual void Reset();
  virtual void ValidateError();
  // Whether every required place is filled; pos receives the first that is
  // not.
  bool Validate(const AnsiString& value, Integer& pos) const;

  AnsiString GetText() const override;
  void SetTextValue(const AnsiString& value) override;
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void Dispatch(TMessage& message) override;
  void DoEnter() override;

  const TParsedMask& Mask() const { return FMask; }
  // Puts value into the places from the selection on, as a paste does.
  void PasteMaskedText(const AnsiString& value);

 private:
  // The caret at place pos, the character there selected so typing
  // overwrites it.
  void SetCursor(Integer pos);
  void CheckCursor();
  // The selection is the one SetCursor made: the character at the caret.
  bool CursorShown() const;
  Integer NextPlace(Integer pos) const;
  Integer PriorPlace(Integer pos) const;
  // The edit text with the places in [start, end) blank.
  AnsiString Blanked(Integer start, Integer end) const;
  bool CanEdit();
  void TypeChar(char ch);
  void DeleteKeys(Word key);
  void PasteMasked();
  void CutMasked(bool copy);

  AnsiString FEditMask;
  TParsedMask FMask;
  AnsiString FOldValue;
  // Validation took the focus back: the text before the edit stays.
  bool FReEnter = false;
  // The place SetCursor last put the caret on; -1 at the end of the text.
  Integer FCursorPlace = -1;
};

class TMaskEdit : public TCustomMaskEdit {
  RUNTIME_CLASS(TMaskEdit, TCustomMaskEdit)
 public:
  using TCustomMaskEdit::TCustomMaskEdit;
};
