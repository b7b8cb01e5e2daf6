#include <gtest/gtest.h>

#include "platform/ui/Clipboard.h"
#include "platform/ui/Forms.h"
#include "report/designer/ktxRichEdit.h"
#include "report/designer/ktxUnicodeCtrls.h"
#include "tests/report/designer/ModalDesigner.h"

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

// What the code page lacks stays through copy, paste, deletion and undo;
// the 8-bit text shows it as '?'.
TEST(UnicodeMemo, KeepsWhatTheCodePageLacksThroughEditing) {
  TForm form(nullptr);
  auto* memo = new TUnicodeMemo(&form);
  memo->SetParent(&form);
  SetWideText(memo, u"Müller 日本 Ё");
  EXPECT_EQ(memo->Text(), "M?ller ?? Ё"_a);

  memo->SetSelStart(7);
  memo->SetSelLength(2);
  memo->CopyToClipboard();
  EXPECT_EQ(Clipboard()->AsWideText(), u"日本");
  memo->SetSelStart(0);
  memo->SetSelLength(1);
  memo->PasteFromClipboard();
  EXPECT_EQ(GetWideText(memo), u"日本üller 日本 Ё");
  memo->Undo();
  EXPECT_EQ(GetWideText(memo), u"Müller 日本 Ё");
  memo->SetSelStart(1);
  memo->SetSelLength(6);
  memo->ClearSelection();
  EXPECT_EQ(GetWideText(memo), u"M日本 Ё");
  EXPECT_EQ(memo->Text(), "M?? Ё"_a);
}

// The memo's window made again, by a new parent or on request, keeps what
// the code page lacks, and the memo goes on taking such characters.
TEST(UnicodeMemo, KeepsItsTextWhenItsWindowIsMadeAgain) {
  TForm second(nullptr), first(nullptr);  // the owner goes first
  auto* memo = new TUnicodeMemo(&first);
  memo->SetParent(&first);
  first.Show();
  SetWideText(memo, u"Müller 日本");
  ASSERT_TRUE(memo->HandleAllocated());
  memo->SetParent(&second);
  first.Hide();
  second.Show();
  EXPECT_EQ(GetWideText(memo), u"Müller 日本");
  memo->RecreateWnd();
  EXPECT_EQ(GetWideText(memo), u"Müller 日本");
  EXPECT_TRUE(memo->IsUnicode());
  memo->SetFocus();
  memo->SetSelStart(9);
  UserTypeText(QStringLiteral("aß東"));
  EXPECT_EQ(GetWideText(memo), u"Müller 日本aß東");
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
