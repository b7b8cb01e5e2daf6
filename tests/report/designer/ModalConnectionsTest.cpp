// The connections editor of a stand-alone designer, opened from its View
// menu in the designer shown modally and used with the mouse and the keys:
// a new connection typed in, an edit cancelled and one confirmed, a delete
// refused and then agreed; Esc closes and saves, the next opening shows
// what was saved.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/Registry.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ListViews.h"
#include "report/designer/ktxConnEditor.h"
#include "report/designer/ktxConnItemEdit.h"
#include "report/designer/ktxDesgn.h"
#include "report/engine/ktxReport.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/UserInput.h"
#include "tests/report/designer/ModalDesigner.h"

namespace {

class ConnectionsTest : public ModalDesignerFixture {
 protected:
  void SetUp() override {
    ModalDesignerFixture::SetUp();
    if (const char* old = std::getenv("XDG_CONFIG_HOME"))
      OldConfig = old;
    setenv("XDG_CONFIG_HOME", ConfigDir.path().toUtf8().constData(), 1);
    Settings.Standalone = true;
  }
  void TearDown() override {
    if (OldConfig.empty())
      unsetenv("XDG_CONFIG_HOME");
    else
      setenv("XDG_CONFIG_HOME", OldConfig.c_str(), 1);
    ModalDesignerFixture::TearDown();
  }

  // The user's connections as "name=string" lines.
  static std::vector<AnsiString> UserValues() {
    TRegistry registry;
    if (!registry.OpenKeyReadOnly(ktxRegistryPath + "\\Connections"))
      return {"(no key)"};
    TStringList names;
    registry.GetValueNames(&names);
    std::vector<AnsiString> values;
    for (Integer i = 0; i < names.Count(); ++i)
      values.push_back(names.Strings(i) + "=" + registry.ReadString(names.Strings(i)));
    return values;
  }
  static void ClickItem(TListView* list, Integer index) {
    const TRect r = list->ItemRect(index);
    UserClick(list, r.Left + 10, (r.Top + r.Bottom) / 2);
  }
  static void TypeInto(TWinControl* edit, const QString& text) {
    UserClick(edit);
    UserKey(Qt::Key_Home);
    UserKey(Qt::Key_End, Qt::ShiftModifier);
    UserTypeText(text);
  }
  // Opens the editor from the View menu; act runs in it.
  void OpenEditor(TktxDesignerForm* form, const std::function<void(TktxConnEditorForm*)>& act) {
    Integer shown = 0;
    ModalWatcher<TktxConnEditorForm> watcher([&](TktxConnEditorForm* editor) {
      ++shown;
      act(editor);
    });
    ChooseMenuItem(form, form->ViewMI,
                   [form](TMenuItem* item) { return item == form->ConnectionsMI; });
    Application->ProcessMessages();
    EXPECT_EQ(shown, 1);
  }

  QTemporaryDir ConfigDir;
  std::string OldConfig;
  TktxDesigner Settings{nullptr};
};

TEST_F(ConnectionsTest, ConnectionsAreAddedEditedAndDeletedByTheUser) {
  struct TItem {
    QString name, string;
    bool user;
    bool confirm;
  };
  std::vector<TItem> items;
  Integer dialogs = 0;
  ModalWatcher<TktxConnectionItemEdit> itemDialog([&](TktxConnectionItemEdit* dialog) {
    ASSERT_LT(size_t(dialogs), items.size());
    const TItem& item = items[dialogs++];
    TypeInto(dialog->NameE, item.name);
    TypeInto(dialog->ConnE, item.string);
    UserClick(item.user ? dialog->UserRB : dialog->SystemRB);
    UserClick(item.confirm ? dialog->OkB : dialog->CancelB);
  });
  Design([&](TktxDesignerForm* form) {
    ASSERT_TRUE(form->ConnectionsMI->Visible());
    OpenEditor(form, [&](TktxConnEditorForm* editor) {
      EXPECT_EQ(editor->ConnLV->Items()->Count(), 0);
      items = {
          {QStringLiteral("Бухгалтерия"), QStringLiteral("Database=/data/книга.fdb"), true, true},
          {QStringLiteral("Склад"), QStringLiteral("Database=/data/склад.fdb"), true, true}};
      UserClick(editor->NewB);
      UserClick(editor->NewB);
      ASSERT_EQ(editor->ConnLV->Items()->Count(), 2);

      // The first one's edit cancelled, then confirmed.
      items.push_back(
          {QStringLiteral("Касса"), QStringLiteral("Database=/data/касса.fdb"), true, false});
      items.push_back(
          {QStringLiteral("Бухгалтерия"), QStringLiteral("Database=/data/2026.fdb"), true, true});
      ClickItem(editor->ConnLV, 0);
      UserClick(editor->EditB);
      EXPECT_EQ(editor->ConnLV->Items()->Item(0)->SubItems()->Strings(2),
                "Database=/data/книга.fdb"_a);
      ClickItem(editor->ConnLV, 0);
      UserClick(editor->EditB);
      EXPECT_EQ(editor->ConnLV->Items()->Item(0)->SubItems()->Strings(2),
                "Database=/data/2026.fdb");

      // The delete refused, then agreed.
      ClickItem(editor->ConnLV, 1);
      TDialogAnswer no;
      no.Result = mrNo;
      AnswerNextDialog(no);
      UserClick(editor->DeleteB);
      EXPECT_EQ(LastShownDialog().Text, "Delete connection Склад?"_a);
      EXPECT_EQ(editor->ConnLV->Items()->Count(), 2);
      TDialogAnswer yes;
      yes.Result = mrYes;
      AnswerNextDialog(yes);
      UserClick(editor->DeleteB);
      EXPECT_EQ(editor->ConnLV->Items()->Count(), 1);
      UserKey(Qt::Key_Escape);
    });
    EXPECT_EQ(dialogs, 4);
    EXPECT_EQ(UserValues(), std::vector<AnsiString>{"Бухгалтерия=Database=/data/2026.fdb"_a});

    // Opened again: what was saved; Close with nothing changed keeps it.
    OpenEditor(form, [&](TktxConnEditorForm* editor) {
      ASSERT_EQ(editor->ConnLV->Items()->Count(), 1);
      EXPECT_EQ(editor->ConnLV->Items()->Item(0)->Caption(), "Бухгалтерия"_a);
      EXPECT_EQ(editor->ConnLV->Items()->Item(0)->SubItems()->Strings(0), "User");
      UserClick(editor->OKB);
    });
    EXPECT_EQ(UserValues(), std::vector<AnsiString>{"Бухгалтерия=Database=/data/2026.fdb"_a});
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
  ClearDialogAnswers();
}

// The machine's keys cannot be written here: the item dialog offers only a
// connection for the user, and a new connection typed in without a look at
// its kind is kept, without a message, when the editor is closed.
TEST_F(ConnectionsTest, ANewConnectionIsOfAKindThatCanBeKept) {
  bool systemOffered = true, userChosen = false;
  ModalWatcher<TktxConnectionItemEdit> itemDialog([&](TktxConnectionItemEdit* dialog) {
    systemOffered = dialog->SystemRB->Enabled();
    TypeInto(dialog->NameE, QStringLiteral("Касса"));
    TypeInto(dialog->ConnE, QStringLiteral("Database=/data/касса.fdb"));
    userChosen = dialog->UserRB->Checked();
    UserClick(dialog->OkB);
  });
  // Were the refusal shown, it would take this answer.
  AnswerNextDialog(TDialogAnswer{mrOk});
  Design([&](TktxDesignerForm* form) {
    OpenEditor(form, [&](TktxConnEditorForm* editor) {
      UserClick(editor->NewB);
      ASSERT_EQ(editor->ConnLV->Items()->Count(), 1);
      EXPECT_EQ(editor->ConnLV->Items()->Item(0)->SubItems()->Strings(0), "User");
      UserClick(editor->OKB);
    });
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
  EXPECT_FALSE(systemOffered);
  EXPECT_TRUE(userChosen);
  EXPECT_EQ(UserValues(), std::vector<AnsiString>{"Касса=Database=/data/касса.fdb"_a});
  EXPECT_EQ(LastShownDialog().Text.find("Не удалось сохранить"_a), AnsiString::npos);
  ClearDialogAnswers();
}

// Names and strings the settings file must escape come back whole; two
// connections whose names differ only in case end up as one value, the
// later one winning; the "..." button hands the typed string to the
// report's connection-string event and shows what it returns.
TEST_F(ConnectionsTest, OddNamesComeBackWholeAndTheLaterOfTwoNamesakesWins) {
  Report.OnBuildConnectionString = [](const AnsiString& current) {
    return current + ";Role=[Кассир]"_a;
  };
  struct TItem {
    QString name, string;
    bool build;
  };
  const std::vector<TItem> items = {
      {QStringLiteral("Касса"), QStringLiteral("Database=/data/старая.fdb"), false},
      {QStringLiteral(" [Склад]=%1 "), QStringLiteral("Database=/data/склад.fdb; x=%20"), false},
      {QStringLiteral("КАССА"), QStringLiteral("Database=/data/новая.fdb"), true}};
  size_t dialogs = 0;
  ModalWatcher<TktxConnectionItemEdit> itemDialog([&](TktxConnectionItemEdit* dialog) {
    ASSERT_LT(dialogs, items.size());
    const TItem& item = items[dialogs++];
    TypeInto(dialog->NameE, item.name);
    TypeInto(dialog->ConnE, item.string);
    if (item.build)
      UserClick(dialog->ConnB);
    UserClick(dialog->OkB);
  });
  Design([&](TktxDesignerForm* form) {
    OpenEditor(form, [&](TktxConnEditorForm* editor) {
      for (size_t i = 0; i < items.size(); ++i)
        UserClick(editor->NewB);
      UserClick(editor->TestB);
      ASSERT_EQ(editor->ConnLV->Items()->Count(), 3);
      UserClick(editor->OKB);
    });
    // The name's case is the registry's to keep; the later string wins.
    std::vector<AnsiString> saved = UserValues();
    for (AnsiString& value : saved)
      value = AnsiUpperCase(value);
    EXPECT_EQ(saved, (std::vector<AnsiString>{
                         AnsiUpperCase("КАССА=Database=/data/новая.fdb;Role=[Кассир]"_a),
                         AnsiUpperCase(" [Склад]=%1 =Database=/data/склад.fdb; x=%20"_a)}));
    OpenEditor(form, [&](TktxConnEditorForm* editor) {
      ASSERT_EQ(editor->ConnLV->Items()->Count(), 2);
      EXPECT_EQ(editor->ConnLV->Items()->Item(1)->Caption(), " [Склад]=%1 "_a);
      UserClick(editor->OKB);
    });
    EXPECT_EQ(UserValues().size(), 2u);
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
  EXPECT_EQ(dialogs, items.size());
}

}  // namespace
