// Dialogs from scripts, answered by the user through the window system: a
// button of the message box clicked, an input box cancelled with Esc, a new
// month typed in Cyrillic over the shown one, a default taken with Enter;
// the open dialog's file given through the answer hook.
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <deque>
#include <functional>

#include "platform/ui/Dialogs.h"
#include "tests/platform/ui/WindowSystemInput.h"
#include "tests/script/HostModulesSupport.h"

namespace {

using script_test::HostModulesTest;
using script_test::Source;

// The user in front of the screen: each dialog that comes up modally gets
// the next of the answers, given with keys and clicks on its window.
class DialogUser {
 public:
  using Answer = std::function<void(QWidget* dialog)>;

  explicit DialogUser(std::initializer_list<Answer> answers) : FAnswers(answers) {
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Look(); });
    FTimer.start(20);
  }
  int Unused() const { return static_cast<int>(FAnswers.size()); }

  static void Key(QWidget* dialog, int qtKey, const QString& text = QString(),
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    SystemKeyEvent(dialog, QTest::Click, qtKey, modifiers, text);
  }
  // Types UTF-8 text a character at a time, as a keyboard layout gives it.
  static void Type(QWidget* dialog, const char* utf8) {
    for (QChar c : QString::fromUtf8(utf8))
      Key(dialog, Qt::Key_unknown, QString(c));
  }
  static QPushButton* Button(QWidget* dialog, const char* caption) {
    for (auto* button : dialog->findChildren<QPushButton*>())
      if (button->text() == QString::fromUtf8(caption) && button->isVisible() &&
          button->isEnabled())
        return button;
    return nullptr;
  }
  static void ClickButton(QWidget* dialog, const char* caption) {
    if (QPushButton* button = Button(dialog, caption))
      SystemClick(button, button->rect().center());
    else
      ADD_FAILURE() << "no button \"" << caption << "\" in the dialog \""
                    << dialog->windowTitle().toStdString() << "\"";
  }

 private:
  void Look() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == FAnswered || !modal->isVisible() || FAnswers.empty())
      return;
    FAnswered = modal;
    Answer answer = std::move(FAnswers.front());
    FAnswers.pop_front();
    answer(modal);
  }

  std::deque<Answer> FAnswers;
  QPointer<QWidget> FAnswered;
  QTimer FTimer;
};

class DialogsModule : public HostModulesTest {};

TEST_F(DialogsModule, TheUsersAnswersComeBackToTheScript) {
  QTemporaryDir folder;
  const QString file = folder.filePath(QString::fromUtf8("отчёт.txt"));
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  QWidget* shownMessage = nullptr;
  DialogUser user{
      [&](QWidget* d) {
        shownMessage = d;
        DialogUser::ClickButton(d, "Нет");
      },
      [](QWidget* d) { DialogUser::Key(d, Qt::Key_Escape, "\x1b"); },
      [](QWidget* d) {
        DialogUser::Type(d, "Март");
        DialogUser::Key(d, Qt::Key_Return, "\r");
      },
      [&](QWidget* d) {
        // The open dialog that follows takes its file through the answer
        // hook: under the offscreen platform its folder listing and name
        // suggestions race with typed input.
        AnswerNextDialog({.Result = mrOk, .Text = FromQPath(file)});
        DialogUser::Key(d, Qt::Key_Return, "\r");
      },
  };
  auto script =
      Run("PascalScript",
          Source({
              "var answer: Integer; cancelled, accepted, chosen: Boolean;",
              "  kept, month, box, name: String; d: TOpenDialog;",
              "begin",
              "  answer := MessageDlg('Удалить запись?', mtConfirmation, mbYes or mbNo, 0);",
              "  kept := 'Январь';",
              "  cancelled := InputQuery('Период', 'Месяц:', kept);",
              "  month := 'Январь';",
              "  accepted := InputQuery('Период', 'Месяц:', month);",
              "  box := InputBox('Период', 'Год:', '2026');",
              "  d := TOpenDialog.Create(nil);",
              "  d.Filter := 'Текст|*.txt';",
              "  d.Options := ofFileMustExist or ofHideReadOnly;",
              "  chosen := d.Execute;",
              "  name := d.FileName;",
              "  d.Free",
              "end.",
          }));
  EXPECT_EQ(user.Unused(), 0) << "dialogs the script did not show";
  EXPECT_NE(shownMessage, nullptr);
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "answer"), mrNo)) << "the button clicked";
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "cancelled"), false)) << "Esc";
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "kept"), "Январь"_a)) << "Esc keeps the value";
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "accepted"), true));
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "month"), "Март"_a)) << "typed over";
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "box"), "2026")) << "Enter takes the default";
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "chosen"), true));
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "name"), FromQPath(file)));
}

TEST_F(DialogsModule, AMessageTypeOutsideTheListIsRefused) {
  auto script = Compiled(
      "PascalScript", Source({"var r: Integer;", "begin r := MessageDlg('?', 9, mbOK, 0) end."}));
  EXPECT_THROW(script->Execute(), ERangeError);
}

}  // namespace
