// A report template of the program's reports folder that is damaged, opened
// in the preview after a book was shown.
#include "platform/ui/Dialogs.h"
#include "tests/ledger/ReportFixture.h"

namespace {

class DamagedTemplateTest : public ReportTest {};

}  // namespace

// The template cut short is told in the engine's error box, alone; the
// preview then shows nothing of the book shown before it, whose template
// the program's one report object still held (it ran without its
// variables and told that in a second box).
TEST_F(DamagedTemplateTest, APreviewOfADamagedTemplateShowsNothingOfTheBookBefore) {
  AnsiString before;
  {
    ModalWatcher<TPreview_fm> watcher(
        [&](TPreview_fm*) {
          before = PreparedText();
          UserKey(Qt::Key_Escape);
        },
        Prepared);
    ShowBookReport(TBookKind::IncomeExpense, "2024", "1002");
    ASSERT_EQ(1, watcher.Count());
  }
  ASSERT_NE(AnsiString::npos, before.find("Ромашка"_a)) << "no book was shown first";

  QFile good(QString::fromStdString(folder->File("reports/pr_orvek24.kt3")));
  ASSERT_TRUE(good.open(QIODevice::ReadOnly));
  const QByteArray text = good.readAll();
  QFile damaged(QString::fromStdString(folder->File("reports/pr_orvek_x.kt3")));
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  damaged.write(text.left(text.size() / 2));
  damaged.close();

  ClearDialogAnswers();
  AnswerNextDialog(TDialogAnswer{mrOk});
  AnsiString shown;
  Integer pages = -1;
  ModalWatcher<TPreview_fm> watcher(
      [&](TPreview_fm*) {
        shown = PreparedText();
        pages = QZDm->ktxReport->PreviewPages()->GetCount();
        UserKey(Qt::Key_Escape);
      },
      Prepared);
  ShowReport("pr_orvek_x", 0, nullptr);
  damaged.remove();
  ASSERT_EQ(1, watcher.Count());
  EXPECT_EQ(0, PendingDialogAnswers()) << "the damage was not told";
  // The user learns which file could not be read.
  EXPECT_EQ(AnsiToUtf8(LastShownDialog().Text),
            "Были обнаружены следующие ошибки:\r\nФайл \"" +
                folder->File("reports/pr_orvek_x.kt3") +
                "\" не читается как шаблон отчёта: Invalid file format\r\n");
  ClearDialogAnswers();
  EXPECT_EQ(AnsiString::npos, shown.find("Ромашка"_a))
      << "the preview shows the book shown before: " << AnsiToUtf8(shown);
  EXPECT_LE(pages, 1);
}
