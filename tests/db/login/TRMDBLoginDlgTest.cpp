/*
 * Opens connections that ask for a login and works the dialog while the connect waits on it. Open
 * does not return until the dialog closes, so each test gives a ModalWatcher a callback before
 * calling Open; the callback reads the dialog, types into it and closes it. Results are checked on
 * the connection afterwards: its state, its ConnectParams, or the error that Open raised. One
 * plain test covers how ShortDBName shortens long names, and the last test repeats the login with
 * X input on one connection object.
 */
#include <gtest/gtest.h>

#include <functional>

#include "db/client/TRMDatabase.h"
#include "db/client/TRMQuery.h"
#include "db/client/TRMTransaction.h"
#include "db/login/TRMDBLoginDlg.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/UserInput.h"
#include "tests/platform/ui/UiTestControls.h"
#include "tests/support/ConnectedFixture.h"
#include "tests/support/XInput.h"

namespace {

// Types text into the focused window as WM_CHAR messages.
void TypeText(const AnsiString& text) {
  // The cast keeps character codes above 127 positive; a signed char would be sign-extended in the
  // message parameter.
  for (const char c : text)
    PostMessage(GetFocus(), WM_CHAR, static_cast<unsigned char>(c), 1);
  // Handles the posted characters now, so the text is in its box before the caller moves the focus
  // or presses a key.
  Application->ProcessMessages();
}

class LoginDialogTest : public ConnectedTest {
 protected:
  static void SetUpTestSuite() { CreateSuiteDatabase("login.fdb", ""); }

  // A closed connection that prompts, with the user name but no password.
  std::unique_ptr<TTRMDatabase> PromptingConnection() {
    auto prompting = std::make_unique<TTRMDatabase>();
    std::ostringstream params;  // see SetTestLogin
    params << "user_name=" << kTestUser << "\nlc_ctype=WIN1251";
    prompting->DBParams()->SetText(params.str());
    prompting->SetSQLDialect(3);
    prompting->SynchronizeTime = false;
    prompting->SetDBName(file.c_str());
    prompting->UseLoginPrompt = true;
    return prompting;
  }
};

TEST_F(LoginDialogTest, ConnectionPromptsThroughTheDialog) {
  // The test does not install the hook itself; it expects to find it already set, and stops here
  // otherwise.
  ASSERT_EQ(LoginDialogHook, &ShowTRMLoginDialog);
  auto prompting = PromptingConnection();
  AnsiString shownName, shownUser, caption;
  bool passwordFocused = false;
  ModalWatcher<TfrmTRMDBLoginDlg> watcher([&](TfrmTRMDBLoginDlg* dialog) {
    caption = dialog->Caption();
    shownName = dialog->lbDBName->Caption();
    shownUser = dialog->EdUserName->Text();
    passwordFocused = dialog->EdPassword->Focused();
    // No SetFocus comes first: the password arrives only if the dialog opens with the focus in
    // that box.
    TypeText(kTestPassword);
    dialog->EdRole->SetFocus();
    TypeText("RDB$ADMIN");
    PressKey(VK_RETURN);
  });
  prompting->Open();
  EXPECT_EQ(watcher.Count(), 1);
  EXPECT_TRUE(prompting->Connected());
  EXPECT_EQ(caption, "Database login");
  // Compared through ShortDBName because the file's path may be long enough to be shortened.
  EXPECT_EQ(shownName, ShortDBName(file.c_str()));
  EXPECT_EQ(shownUser, kTestUser);
  EXPECT_TRUE(passwordFocused);
  EXPECT_EQ(prompting->ConnectParams()->Password(), kTestPassword);
  EXPECT_EQ(prompting->ConnectParams()->RoleName(), "RDB$ADMIN");
}

TEST_F(LoginDialogTest, EscapeCancelsTheConnectAndChangesNothing) {
  auto prompting = PromptingConnection();
  ModalWatcher<TfrmTRMDBLoginDlg> watcher([](TfrmTRMDBLoginDlg* dialog) {
    dialog->EdUserName->SetFocus();
    // Edits the user name before cancelling, so the UserName check below would catch an edit that
    // was kept.
    TypeText("X");
    PressKey(VK_ESCAPE);
  });
  TRaised raised = Raised<ETRMClientError>([&] { prompting->Open(); });
  EXPECT_EQ(watcher.Count(), 1);
  EXPECT_EQ(raised.SQLCode, 7);
  EXPECT_FALSE(prompting->Connected());
  EXPECT_EQ(prompting->ConnectParams()->UserName(), kTestUser);
  EXPECT_EQ(prompting->ConnectParams()->Password(), "");
}

TEST(LoginDialogNameTest, LongNamesKeepTheirHeadAndTail) {
  const AnsiString name45(45, 'a');
  const AnsiString name60 = "0123456789" + AnsiString(17, 'm') + AnsiString(33, 'z');
  // Up to 45 characters a name stays whole. Beyond that, the first 10 and last 33 are kept around
  // three dots: the 60-character name loses exactly its 17 m's, and a 46-character one also comes
  // out 46 long.
  const struct {
    AnsiString Name;
    AnsiString Shown;
  } cases[] = {
      {"", ""},
      {name45, name45},
      {name45 + "b", "aaaaaaaaaa..." + AnsiString(32, 'a') + "b"},
      {name60, "0123456789..." + AnsiString(33, 'z')},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ShortDBName(c.Name), c.Shown) << c.Name;
}

// The dialog as the user works it on a server whose user has a Cyrillic
// password: cancelled by its button and by Escape (the connect fails and
// nothing changes), a wrong password (the server refuses it), then the
// right one typed in. The dialog is a window of the X server each time,
// with the caret in its password box.
TEST(LoginDialogUseTest, CancelledTwiceThenAWrongAndARightCyrillicPassword) {
  if (!XInputActive())
    GTEST_SKIP() << "needs the X server (run-under-x.sh)";
  TestServer* server = nullptr;
  ASSERT_TRUE(StartTestServer(server));
  const std::string file = server->CreateDatabase("login-use.fdb", "");
  {
    TTRMDatabase admin;
    SetTestLogin(admin, kTestPassword, "UTF8");
    admin.SynchronizeTime = false;
    admin.SetDBName(server->ConnectionString(file));
    admin.Open();
    TTRMTransaction t;
    t.SetDefaultDatabase(&admin);
    t.StartTransaction();
    TTRMQuery create;
    create.SetDatabase(&admin);
    create.SetTransaction(&t);
    create.SetSQLText("create or alter user CLERK password 'пароль'"_a);
    create.ExecQuery();
    // The new user must be committed before the other connection can log in with it.
    t.Commit();
  }
  TTRMDatabase prompting;
  prompting.DBParams()->SetText("user_name=CLERK\nlc_ctype=WIN1251");
  prompting.SetSQLDialect(3);
  prompting.SynchronizeTime = false;
  prompting.SetDBName(server->ConnectionString(file));
  prompting.UseLoginPrompt = true;

  Integer round = 0;
  std::vector<AnsiString> shownUsers;
  ModalWatcher<TfrmTRMDBLoginDlg> watcher([&](TfrmTRMDBLoginDlg* dialog) {
    // Counts dialogs from 1; the switch below picks that round's input.
    ++round;
    EXPECT_TRUE(XInputWindowShown(SystemWindowOf(dialog->Handle()))) << round;
    EXPECT_TRUE(dialog->EdPassword->Focused()) << round;
    const QWindow* window = SystemWindowOf(dialog->Handle());
    const QPoint centre = window->screen()->geometry().center();
    // Sums the horizontal and vertical offsets, so 25 across and 15 down still passes.
    EXPECT_LE((window->geometry().center() - centre).manhattanLength(), 40) << round;
    shownUsers.push_back(dialog->EdUserName->Text());
    switch (round) {
      case 1:
        UserType("пар"_a);
        // Alt and the label's marked letter go to the box of the label.
        UserKey(Qt::Key_U, Qt::AltModifier);
        EXPECT_TRUE(dialog->EdUserName->Focused());
        UserType("X");
        UserClick(dialog->Button2);
        break;
      case 2:
        UserType("пар"_a);
        UserKey(Qt::Key_Escape);
        break;
      case 3:
        // Differs from the right password in the last letter only.
        UserType("пароли"_a);
        UserKey(Qt::Key_Return);
        break;
      // A fifth dialog would also land here; the count check at the end would reveal it.
      default:
        UserType("пароль"_a);
        UserClick(dialog->Button1);
        break;
    }
  });
  for (Integer i = 0; i < 2; ++i) {
    TRaised cancelled = Raised<ETRMClientError>([&] { prompting.Open(); });
    EXPECT_EQ(cancelled.SQLCode, 7);
    EXPECT_FALSE(prompting.Connected());
    EXPECT_EQ(prompting.ConnectParams()->UserName(), "CLERK");
    EXPECT_EQ(prompting.ConnectParams()->Password(), "");
  }
  // A refusal by the server raises a different exception class than a cancelled dialog, which
  // gives ETRMClientError with code 7.
  TRaised refused = Raised<ETRMInterBaseError>([&] { prompting.Open(); });
  EXPECT_EQ(refused.IBErrorCode, 335544472);  // wrong user name or password
  EXPECT_FALSE(prompting.Connected());
  // The same object must still connect after three failed attempts.
  prompting.Open();
  EXPECT_TRUE(prompting.Connected());
  EXPECT_EQ(prompting.ConnectParams()->Password(), "пароль"_a);
  EXPECT_EQ(watcher.Count(), 4);
  // The X typed in round one must not show up in any later dialog.
  EXPECT_EQ(shownUsers, std::vector<AnsiString>(4, "CLERK"));
}

}  // namespace
