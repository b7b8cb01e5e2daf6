// The multi-line edit of the memo editor and the in-place editor, with its
// text read and written as UTF-16. The window system here draws every
// control itself over the program's code page, so the memo is a plain memo
// and its wide text goes through the code page.
#pragma once

#include "platform/ui/Edits.h"

class TUnicodeMemo : public TMemo {
  RUNTIME_CLASS(TUnicodeMemo, TMemo)
 public:
  using TMemo::TMemo;
};

WideString GetWideText(TCustomMemo* memo);
// Sets the text unless it is the memo's text already (no change event
// then).
void SetWideText(TCustomMemo* memo, const WideString& text);
