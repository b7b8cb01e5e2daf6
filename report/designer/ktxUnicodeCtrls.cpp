#include "report/designer/ktxUnicodeCtrls.h"

#include "platform/runtime/CodePages.h"

WideString GetWideText(TCustomMemo* memo) {
  return AnsiToWide(memo->Text());
}

void SetWideText(TCustomMemo* memo, const WideString& text) {
  const AnsiString value = WideToAnsi(text);
  if (memo->Text() != value)
    memo->SetText(value);
}
