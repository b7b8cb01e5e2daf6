// The connections editor over the registry stand-in of a folder of the
// test's own: listing, the item dialog, deleting, and what closing saves.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimer>

#include <cstdlib>
#include <functional>

#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/Registry.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Messages.h"
#include "report/designer/ktxConnEditor.h"
#include "report/designer/ktxConnItemEdit.h"
#include "report/engine/ktxReport.h"

namespace {

// The key that holds the user's connections: the value name is the connection's name and the value
// its connection string.
AnsiString Key() {
  return ktxRegistryPath + "\\Connections";
}

// Gives a test its own settings folder with one user connection in it, so what one test saves is
// not seen by the next.
class ConnEditorTest : public testing::Test {
 protected:
  void SetUp() override {
    // Copied into a string at once, because the pointer from getenv may no longer be valid after
    // the setenv below.
    if (const char* old = std::getenv("XDG_CONFIG_HOME"))
      OldConfig = old;
    // Has to come before the first TRegistry is made, so that the keys land in the temporary
    // folder and not in the settings of whoever runs the tests.
    setenv("XDG_CONFIG_HOME", Dir.path().toUtf8().constData(), 1);
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(Key(), true));
    registry.WriteString("Бухгалтерия"_a, "Database=/data/orvek.fdb"_a);
    Editor.reset(TCustomForm::Create<TktxConnEditorForm>(nullptr));
    Editor->Report = &Report;
  }
  void TearDown() override {
    // The form goes while the temporary folder is still the configured one. Answers that were
    // queued but not used are dropped next, so they cannot reach a dialog of a later test.
    Editor.reset();
    ClearDialogAnswers();
    // A variable that was unset or empty before is removed again instead of being set to an empty
    // text.
    if (OldConfig.empty())
      unsetenv("XDG_CONFIG_HOME");
    else
      setenv("XDG_CONFIG_HOME", OldConfig.c_str(), 1);
  }

  // The user's connections as "name=string" lines; "(no key)" without key.
  static std::vector<AnsiString> UserValues() {
    TRegistry registry;
    // Keeps an absent key apart from a key without values, which gives an empty list; the test
    // that deletes the last connection depends on this.
    if (!registry.OpenKeyReadOnly(Key()))
      return {"(no key)"};
    TStringList names;
    registry.GetValueNames(&names);
    std::vector<AnsiString> values;
    for (Integer i = 0; i < names.Count(); ++i)
      values.push_back(names.Strings(i) + "=" + registry.ReadString(names.Strings(i)));
    return values;
  }

  // One text per row: the name, then the three further columns for the owner of the key, the type
  // and the connection string, joined by "|".
  std::vector<AnsiString> Rows() const {
    std::vector<AnsiString> rows;
    for (Integer i = 0; i < Editor->ConnLV->Items()->Count(); ++i) {
      TListItem* item = Editor->ConnLV->Items()->Item(i);
      rows.push_back(item->Caption() + "|" + item->SubItems()->Strings(0) + "|" +
                     item->SubItems()->Strings(1) + "|" + item->SubItems()->Strings(2));
    }
    return rows;
  }

  // The item dialog open over the editor.
  TktxConnectionItemEdit* ItemDialog() const {
    // The open dialog is found among the components the editor owns. The cast skips the editor's
    // own controls, and null means that no such dialog is open.
    for (Integer i = 0; i < Editor->ComponentCount(); ++i)
      if (auto* dialog = dynamic_cast<TktxConnectionItemEdit*>(Editor->Components(i)))
        return dialog;
    return nullptr;
  }

  // Opens the item dialog by command, lets fill act on it and presses OK.
  void ItemByDialog(const std::function<void()>& command,
                    const std::function<void(TktxConnectionItemEdit*)>& fill) {
    // Queued before the command runs, because the command does not return until the dialog closes.
    // The timer fires inside the dialog's own event loop. fill is captured by value, so the queued
    // call does not depend on the caller's reference.
    QTimer::singleShot(0, [this, fill] {
      TktxConnectionItemEdit* dialog = ItemDialog();
      ASSERT_NE(dialog, nullptr);
      fill(dialog);
      dialog->OkB->Click();
    });
    command();
  }

  // Shows the editor modally; act runs once it is up.
  TModalResult RunEditor(const std::function<void()>& act) {
    // Queued first for the same reason. act must close the editor itself, or ShowModal does not
    // return.
    QTimer::singleShot(0, [act] { act(); });
    return Editor->ShowModal();
  }

  QTemporaryDir Dir;
  std::string OldConfig;
  // Declared before Editor, which keeps a plain pointer to it.
  TktxReport Report{nullptr};
  std::unique_ptr<TktxConnEditorForm> Editor;
};

TEST_F(ConnEditorTest, ListsTheUserConnectionsUnderLocalizedTexts) {
  RunEditor([this] {
    EXPECT_EQ(Editor->Caption(), "Соединения"_a);
    EXPECT_EQ(Editor->NewB->Caption(), "Новое"_a);
    EXPECT_EQ(Editor->EditB->Caption(), "Правка"_a);
    EXPECT_EQ(Editor->DeleteB->Caption(), "Удалить"_a);
    EXPECT_EQ(Editor->OKB->Caption(), "Закрыть"_a);
    EXPECT_EQ(Editor->ConnLV->Columns()->Items(0)->Caption(), "Имя"_a);
    // This title is expected in English, although its neighbours are localized.
    EXPECT_EQ(Editor->ConnLV->Columns()->Items(1)->Caption(), "Type");
    EXPECT_EQ(
        Rows(),
        (std::vector<AnsiString>{"Бухгалтерия|User|ADO Database|Database=/data/orvek.fdb"_a}));
    Editor->OKB->Click();
  });
}

TEST_F(ConnEditorTest, EscClosesLikeCloseAndSavesTheNewConnection) {
  // Appends to the text it receives, so the saved value shows both directions:
  // "Database=склад.fdb" is passed in from the field and comes back with ";Charset=WIN1251" added.
  Report.OnBuildConnectionString = [](const AnsiString& current) {
    return current + ";Charset=WIN1251";
  };
  EXPECT_EQ(mrOk, RunEditor([this] {
              ItemByDialog([this] { Editor->NewBClick(Editor->NewB); },
                           [](TktxConnectionItemEdit* dialog) {
                             // A new connection starts as a user connection.
                             EXPECT_TRUE(dialog->UserRB->Checked());
                             dialog->NameE->SetText("Склад"_a);
                             dialog->ConnE->SetText("Database=склад.fdb"_a);
                             dialog->ConnBClick(dialog->ConnB);
                             dialog->UserRB->SetChecked(true);
                           });
              EXPECT_EQ(Editor->ConnLV->Selected()->Caption(), "Склад"_a);
              // Sent to the list, the control with the focus in ordinary use, to show that Esc
              // there ends the dialog with mrOk and saves.
              Editor->ConnLV->Perform(CN_KEYDOWN, VK_ESCAPE, 0);
            }));
  EXPECT_EQ(Editor->ConnLV->Selected(), nullptr);
  EXPECT_EQ(UserValues(), (std::vector<AnsiString>{"Бухгалтерия=Database=/data/orvek.fdb"_a,
                                                   "Склад=Database=склад.fdb;Charset=WIN1251"_a}));
}

TEST_F(ConnEditorTest, AConnectionMovedToTheMachineKeyIsNotLostWithoutAWord) {
  // The machine's keys cannot be written here: the connection leaves the
  // user key and the user is told that it could not be kept.
  AnswerNextDialog(TDialogAnswer{mrOk});
  RunEditor([this] {
    // Edit works on the selected row, so one has to be selected first.
    Editor->ConnLV->SetItemIndex(0);
    ItemByDialog([this] { Editor->EditBClick(Editor->EditB); },
                 [](TktxConnectionItemEdit* dialog) {
                   EXPECT_EQ(dialog->NameE->Text(), "Бухгалтерия"_a);
                   EXPECT_TRUE(dialog->UserRB->Checked());
                   dialog->SystemRB->SetChecked(true);
                 });
    EXPECT_EQ(
        Rows(),
        (std::vector<AnsiString>{"Бухгалтерия|System|ADO Database|Database=/data/orvek.fdb"_a}));
    Editor->OKB->Click();
  });
  EXPECT_EQ(UserValues(), std::vector<AnsiString>{});
  // The message has to name the connection that was not kept.
  EXPECT_NE(LastShownDialog().Text.find("Бухгалтерия"_a), AnsiString::npos);
}

TEST_F(ConnEditorTest, DeletingTheLastConnectionLeavesAnEmptyKey) {
  RunEditor([this] {
    Editor->ConnLV->SetItemIndex(0);
    // The answer is queued before the click, because the question is modal and takes its answer
    // while it opens. No leaves the row in place; Yes removes it.
    AnswerNextDialog(TDialogAnswer{mrNo});
    Editor->DeleteBClick(Editor->DeleteB);
    EXPECT_EQ(LastShownDialog().Text, "Delete connection Бухгалтерия?"_a);
    EXPECT_EQ(Editor->ConnLV->Items()->Count(), 1);
    AnswerNextDialog(TDialogAnswer{mrYes});
    Editor->DeleteBClick(Editor->DeleteB);
    EXPECT_EQ(Editor->ConnLV->Items()->Count(), 0);
    Editor->OKB->Click();
  });
  // An empty list and not "(no key)": the value is gone but the key stays.
  EXPECT_EQ(UserValues(), std::vector<AnsiString>{});
}

TEST_F(ConnEditorTest, ClosingByTheTitleBarSavesNothing) {
  EXPECT_EQ(mrCancel, RunEditor([this] {
              Editor->ConnLV->SetItemIndex(0);
              AnswerNextDialog(TDialogAnswer{mrYes});
              Editor->DeleteBClick(Editor->DeleteB);
              // Closing the form directly gives mrCancel. The row was already deleted from the
              // list, but the registry keeps its value because only an mrOk close writes.
              Editor->Close();
            }));
  EXPECT_EQ(UserValues(), (std::vector<AnsiString>{"Бухгалтерия=Database=/data/orvek.fdb"_a}));
}

}  // namespace
