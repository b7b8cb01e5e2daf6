/*
 * Switches both edits to Unicode mode at construction, and reads or writes a memo's text as wide
 * strings.
 */
#include "report/designer/ktxUnicodeCtrls.h"

TUnicodeMemo::TUnicodeMemo(TComponent* owner) : TMemo(owner) {
  SetUnicode(true);
}

TUnicodeEdit::TUnicodeEdit(TComponent* owner) : TEdit(owner) {
  SetUnicode(true);
}

WideString GetWideText(TCustomMemo* memo) {
  return memo->WideText();
}

void SetWideText(TCustomMemo* memo, const WideString& text) {
  if (memo->WideText() != text)
    memo->SetWideText(text);
}
