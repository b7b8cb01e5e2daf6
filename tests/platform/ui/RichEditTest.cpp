// The rich-text edit keeps Cyrillic text through its lines, and its
// clipboard formats are the named ones, rich text travelling as RTF.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include "ListsTestHelpers.h"
#include "platform/ui/RichEdit.h"

namespace {

struct RichEditTest : ListFormFixture {};

TEST_F(RichEditTest, EditsCyrillicLinesLikeTheMemo) {
  TRichEdit* edit = Add<TRichEdit>(10, 10, 300, 120);
  Form->Show();
  edit->Lines()->Add("Итого за квартал:"_a);
  edit->Lines()->Add("[SUM(<Книга.\"Доход\">)]"_a);
  EXPECT_EQ(edit->Lines()->Count(), 2);
  EXPECT_EQ(edit->Lines()->Strings(1), "[SUM(<Книга.\"Доход\">)]"_a);
  edit->SetFocus();
  // The letter goes in at the caret, wherever that is, so only its presence in the text is
  // checked.
  TypeText("ё"_a);
  EXPECT_NE(edit->Text().find("ё"_a), AnsiString::npos);
}

TEST_F(RichEditTest, ClipboardFormatsAreRegisteredOnceByName) {
  const TRichEditClipboardFormats& formats = RichEditClipboardFormats();
  // Equal addresses show that both calls hand out the same set.
  EXPECT_EQ(&formats, &RichEditClipboardFormats());
  EXPECT_EQ(RichEditVersion(), 4);
  const std::pair<TClipboardFormat, const char*> names[] = {
      {formats.EmbeddedObject, "Embedded Object"},
      {formats.LinkSource, "Link Source"},
      {formats.RichText, "Rich Text Format"},
      {formats.RichTextWithoutObjects, "Rich Text Format Without Objects"}};
  for (const auto& [format, name] : names) {
    // Windows numbers registered formats from 0xC000 up; predefined and private ones lie below.
    EXPECT_GE(format, 0xC000u) << name;
    EXPECT_EQ(GetClipboardFormatName(format), name);
    // Registering a known name again must return its existing number.
    EXPECT_EQ(RegisterClipboardFormat(name), format) << name;
  }

  const std::string rtf = R"({\rtf1\ansi\ansicpg1251 {\'c8\'f2\'ee\'e3\'ee}\par})";
  TClipboard clipboard;
  // The text is stored under the registered number. Qt's own clipboard must then offer it as
  // text/rtf, and reading it back by number must give the same string.
  clipboard.SetAsHandle(formats.RichText, rtf);
  EXPECT_TRUE(QApplication::clipboard()->mimeData()->hasFormat("text/rtf"));
  EXPECT_EQ(clipboard.GetAsHandle(formats.RichText), rtf);
}

}  // namespace
