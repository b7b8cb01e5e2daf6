#include <gtest/gtest.h>

#include "platform/ui/Clipboard.h"
#include "platform/ui/Forms.h"
#include "report/designer/ktxRichEdit.h"
#include "report/designer/ktxUnicodeCtrls.h"

namespace {

TEST(UnicodeMemo, WideTextGoesThroughTheCodePage) {
  TForm form(nullptr);
  auto* memo = new TUnicodeMemo(&form);
  memo->SetParent(&form);
  int changes = 0;
  memo->OnChange = [&](TObject*) { ++changes; };

  SetWideText(memo, u"Итого за квартал\r\nНДС");
  EXPECT_EQ(memo->Text(), "Итого за квартал\r\nНДС"_a);
  EXPECT_EQ(GetWideText(memo), u"Итого за квартал\r\nНДС");
  const int after = changes;
  EXPECT_GT(after, 0);
  // The same text again changes nothing.
  SetWideText(memo, u"Итого за квартал\r\nНДС");
  EXPECT_EQ(changes, after);
}

TEST(RichEdit, NoLibraryButTheClipboardFormats) {
  ktxInitRichEdit();
  EXPECT_EQ(ktxRichEditVersion(), 1);
  EXPECT_EQ(GetClipboardFormatName(RegisterClipboardFormat("Rich Text Format")),
            "Rich Text Format");
  EXPECT_EQ(GetClipboardFormatName(RegisterClipboardFormat("rich text format without objects")),
            "Rich Text Format Without Objects");
}

}  // namespace
