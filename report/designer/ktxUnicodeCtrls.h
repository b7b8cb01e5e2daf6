// The multi-line edit of the memo editor and the in-place editor, and the
// free-text edit of the system-text editor: Unicode edits, which keep every
// character of the text, those the program's code page lacks too, with
// their text read and written as UTF-16.
#pragma once

#include "platform/ui/Edits.h"

class TUnicodeMemo : public TMemo {
  RUNTIME_CLASS(TUnicodeMemo, TMemo)
 public:
  explicit TUnicodeMemo(TComponent* owner);
};

// The one-line edit of the same kind: its WideText keeps every character.
class TUnicodeEdit : public TEdit {
  RUNTIME_CLASS(TUnicodeEdit, TEdit)
 public:
  explicit TUnicodeEdit(TComponent* owner);
};

WideString GetWideText(TCustomMemo* memo);
// Sets the text unless it is the memo's text already (no change event
// then).
void SetWideText(TCustomMemo* memo, const WideString& text);
