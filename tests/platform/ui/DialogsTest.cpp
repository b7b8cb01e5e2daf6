/*
 * Runs the modal dialogs without a user. A test queues answers with AnswerNextDialog, calls the
 * dialog, and then compares the returned value and what LastShownDialog recorded. Boxes take the
 * queued answers in order, so a call that opens several boxes needs its answers queued beforehand
 * in the order the boxes appear. Where the recorded data is not enough, a test reads the live Qt
 * widgets from a callback that runs while the dialog is open.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "RenderHelper.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "tests/platform/ui/WindowSystemInput.h"

namespace {

// The text stands for what the user would type or pick: an input line, a file path or a folder.
// Colour and font size have no parameter here, so tests set them on the returned answer before
// queueing it.
TDialogAnswer Answer(TModalResult result, const AnsiString& text = AnsiString()) {
  TDialogAnswer answer;
  answer.Result = result;
  answer.Text = text;
  return answer;
}

struct DialogsTest : testing::Test {
  // A leftover answer would be taken by the first dialog of a later test, so it fails the test
  // that left it and is then cleared. EXPECT rather than ASSERT lets the clearing run after a
  // failure.
  void TearDown() override {
    EXPECT_EQ(PendingDialogAnswers(), 0) << "every answer was taken by a dialog";
    ClearDialogAnswers();
  }
};

TEST_F(DialogsTest, MessageDlgShowsRussianButtonsAndAnswersThroughTheHook) {
  // The captions are compared as a whole vector, so a changed order fails just as a changed word
  // does.
  const struct {
    TMsgDlgButtons buttons;
    TModalResult answer;
    std::vector<AnsiString> captions;
  } cases[] = {
      {mbYesNoCancel, mrNo, {"Да"_a, "Нет"_a, "Отмена"_a}},
      {mbOKCancel, mrOk, {"ОК"_a, "Отмена"_a}},
      {TMsgDlgButtons{mbYes, mbNo, mbAll}, mrAll, {"Да"_a, "Нет"_a, "Все"_a}},
      {mbAbortRetryIgnore, mrRetry, {"Прервать"_a, "Повторить"_a, "Пропустить"_a}},
  };
  for (const auto& c : cases) {
    AnswerNextDialog(Answer(c.answer));
    EXPECT_EQ(MessageDlg("Удалить запись?"_a, mtConfirmation, c.buttons, 0), c.answer);
    EXPECT_EQ(LastShownDialog().Buttons, c.captions);
    EXPECT_EQ(LastShownDialog().Caption, "Подтверждение"_a);
    EXPECT_EQ(LastShownDialog().Text, "Удалить запись?"_a);
  }
  // An answer that is no button of the box closes it as Esc does.
  AnswerNextDialog(Answer(mrAbort));
  // The box has neither an Abort nor a Cancel button, so the queued mrAbort comes back as mrNo.
  EXPECT_EQ(MessageDlg("Вопрос"_a, mtWarning, TMsgDlgButtons{mbYes, mbNo}, 0), mrNo);
  EXPECT_FALSE(LastShownDialog().Picture.isNull());
  // The picture is written for a person to look at; the test compares nothing with it.
  SavePng(LastShownDialog().Picture,
          (std::filesystem::temp_directory_path() / "dialogs_message.png").string());
}

TEST_F(DialogsTest, InputQueryChangesTheValueOnlyOnOk) {
  AnsiString value = "старое"_a;
  // The cancelled answer carries a new text too, so the check shows that the result decides, not a
  // missing text.
  AnswerNextDialog(Answer(mrCancel, "новое"_a));
  EXPECT_FALSE(InputQuery("Имя"_a, "Введите имя:"_a, value));
  EXPECT_EQ(value, "старое"_a);
  AnswerNextDialog(Answer(mrOk, "новое"_a));
  EXPECT_TRUE(InputQuery("Имя"_a, "Введите имя:"_a, value));
  EXPECT_EQ(value, "новое"_a);
  // InputBox has no success flag: after Cancel the caller just gets the default text back.
  AnswerNextDialog(Answer(mrCancel));
  EXPECT_EQ(InputBox("Имя"_a, "Введите имя:"_a, "по умолчанию"_a), "по умолчанию"_a);
}

TEST_F(DialogsTest, UnhandledExceptionsShowInTheErrorBox) {
  InstallExceptionDialog();
  AnswerNextDialog(Answer(mrOk));
  Exception e("Нет связи с базой"_a);
  Application->ShowException(&e);
  // The exception's message has no full stop; the one expected here is added on the way to the
  // box.
  EXPECT_EQ(LastShownDialog().Text, "Нет связи с базой."_a);
  EXPECT_EQ(LastShownDialog().Buttons, std::vector<AnsiString>{"ОК"_a});
  // A text that is not a number reads in Russian.
  try {
    // The answer is queued inside the handler. If nothing were thrown, no answer would be left
    // over, and the text check would fail on the message of the previous box.
    StrToInt("abc");
  } catch (Exception& notANumber) {
    AnswerNextDialog(Answer(mrOk));
    Application->ShowException(&notANumber);
  }
  EXPECT_EQ(LastShownDialog().Text, "Неверное целое число: abc."_a);
}

TEST_F(DialogsTest, SaveDialogAddsTheExtensionAndAsksBeforeReplacing) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "orvek_dialogs_test";
  std::filesystem::create_directories(dir);
  const AnsiString existing = FromNativePath((dir / "book.xls").string());
  // The temporary stream closes at the end of this statement, so the file is on disk before the
  // dialog looks for it.
  std::ofstream(dir / "book.xls") << "x";
  TSaveDialog save(nullptr);
  save.SetFilter("Таблицы (*.xls)|*.xls|Все файлы|*.*"_a);
  // The index counts from 1, so 2 selects "Все файлы|*.*". The added extension therefore comes
  // from SetDefaultExt and not from the chosen pattern.
  save.SetFilterIndex(2);
  save.SetDefaultExt("xls");
  save.SetOptions(save.Options() + TOpenOptions{ofOverwritePrompt});
  save.SetInitialDir(FromNativePath(dir.string()));

  // "report" becomes report.xls, which does not exist yet, so no overwrite question follows and
  // one answer is enough.
  AnswerNextDialog(Answer(mrOk, FromNativePath((dir / "report").string())));
  ASSERT_TRUE(save.Execute());
  EXPECT_EQ(save.FileName(), FromNativePath((dir / "report.xls").string()));
  EXPECT_EQ(save.FilterIndex(), 2);

  // An existing file: "Нет" shows the dialog again, and Cancel gives up.
  AnswerNextDialog(Answer(mrOk, FromNativePath((dir / "book").string())));
  // One Execute takes three answers: "book" is completed to the existing book.xls, mrNo goes to
  // the overwrite question, and mrCancel to the file dialog shown again.
  AnswerNextDialog(Answer(mrNo));
  AnswerNextDialog(Answer(mrCancel));
  EXPECT_FALSE(save.Execute());
  // The refused book.xls leaves no trace: the name is still the one from the last accepted
  // Execute.
  EXPECT_EQ(save.FileName(), FromNativePath((dir / "report.xls").string()));
  // "Да" replaces it.
  AnswerNextDialog(Answer(mrOk, existing));
  AnswerNextDialog(Answer(mrYes));
  EXPECT_TRUE(save.Execute());
  EXPECT_EQ(save.FileName(), existing);
  std::filesystem::remove_all(dir);
}

// The file types as the dialog's list shows them: a name that shows its
// patterns already is not given them twice. Esc closes the dialog.
TEST_F(DialogsTest, TheFileTypesShowTheirPatternsOnce) {
  TOpenDialog open(nullptr);
  open.SetFilter(
      "Стиль (*.ks3)|*.ks3|Текст (*.txt;*.csv)|*.txt;*.csv|Таблицы|*.xls|Все файлы|*.*"_a);
  QStringList shown;
  // Execute does not return while the dialog is open, so the callback that reads and closes it
  // must be posted first. It may capture locals by reference because they outlive the call.
  PostInput([&] {
    QWidget* dialog = nullptr;
    EXPECT_TRUE(WaitUntil("the file dialog", [&] {
      dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      return dialog != nullptr;
    }));
    if (!dialog)
      return;
    // This is the object name inside Qt's own file dialog. If no such child is found, the list
    // stays empty and the final comparison fails.
    if (auto* types = dialog->findChild<QComboBox*>("fileTypeCombo"))
      for (int i = 0; i < types->count(); ++i)
        shown << types->itemText(i);
    // Esc comes after the items are read, and it is what lets Execute return.
    SystemKeyEvent(dialog, QTest::Click, Qt::Key_Escape, Qt::NoModifier, "\x1b");
  });
  EXPECT_FALSE(open.Execute());
  // Only "Таблицы" and "Все файлы" gain their patterns. In the text filter the semicolon of
  // "*.txt;*.csv" turns into a space.
  EXPECT_EQ(shown.join(" | ").toStdString(),
            "Стиль (*.ks3) | Текст (*.txt *.csv) | Таблицы (*.xls) | Все файлы (*.*)");
}

TEST_F(DialogsTest, FolderColourFontAndPrintDialogsTakeTheirAnswers) {
  AnsiString folder = "/tmp";
  AnswerNextDialog(Answer(mrOk, "/var/backup"));
  EXPECT_TRUE(SelectDirectory("Резерв"_a, "", folder));
  EXPECT_EQ(folder, "/var/backup");
  AnswerNextDialog(Answer(mrCancel));
  EXPECT_FALSE(SelectDirectory("Резерв"_a, "", folder));
  // Cancel keeps the folder chosen by the previous call, not the initial "/tmp".
  EXPECT_EQ(folder, "/var/backup");

  TColorDialog colors(nullptr);
  TDialogAnswer color = Answer(mrOk);
  color.Color = clRed;
  AnswerNextDialog(color);
  EXPECT_TRUE(colors.Execute());
  EXPECT_EQ(colors.Color(), clRed);

  TFontDialog fonts(nullptr);
  TDialogAnswer font = Answer(mrOk);
  font.FontSize = 14;
  AnswerNextDialog(font);
  EXPECT_TRUE(fonts.Execute());
  EXPECT_EQ(fonts.Font()->Size(), 14);

  TPrintDialog print(nullptr);
  AnswerNextDialog(Answer(mrCancel));
  EXPECT_FALSE(print.Execute());
}

// The colour dialog speaks Russian: its title, labels and buttons carry no
// English word (the colour's hexadecimal box keeps its "HTML").
TEST_F(DialogsTest, TheColourDialogSpeaksRussian) {
  QStringList texts;
  // A zero timer fires only once an event loop runs, which here happens inside Execute, so it must
  // be started before that call.
  QTimer::singleShot(0, [&texts] {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QColorDialog*>(window);
      if (!dialog || !dialog->isVisible())
        continue;
      texts << dialog->windowTitle();
      for (QLabel* label : dialog->findChildren<QLabel*>())
        texts << label->text();
      for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
        texts << button->text();
    }
  });
  TColorDialog colors(nullptr);
  AnswerNextDialog(Answer(mrCancel));
  EXPECT_FALSE(colors.Execute());
  ASSERT_FALSE(texts.isEmpty()) << "no colour dialog was shown";
  // The ampersand marks the keyboard shortcut letter and is part of the label's text.
  EXPECT_TRUE(texts.contains(QStringLiteral("&Основные цвета")));
  EXPECT_TRUE(texts.contains(QStringLiteral("Отмена")));
  // The text is taken by value because the allowed word is cut out of it before the search for
  // Latin letters.
  for (QString text : texts) {
    text.remove(QStringLiteral("HTML"));
    EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))))
        << text.toStdString();
  }
}

}  // namespace
