#include <gtest/gtest.h>

#include <functional>

#include "db/client/TRMDatabase.h"
#include "db/login/TRMDBLoginDlg.h"
#include "tests/app/ModalWatcher.h"
#include "tests/platform/ui/UiTestControls.h"
#include "tests/support/ConnectedFixture.h"

namespace {

// Types text into the focused window as WM_CHAR messages.
void TypeText(const AnsiString& text) {
  for (const char c : text)
    PostMessage(GetFocus(), WM_CHAR, static_cast<unsigned char>(c), 1);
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
  ASSERT_EQ(LoginDialogHook, &ShowTRMLoginDialog);
  auto prompting = PromptingConnection();
  AnsiString shownName, shownUser, caption;
  bool passwordFocused = false;
  ModalWatcher<TfrmTRMDBLoginDlg> watcher([&](TfrmTRMDBLoginDlg* dialog) {
    caption = dialog->Caption();
    shownName = dialog->lbDBName->Caption();
    shownUser = dialog->EdUserName->Text();
    passwordFocused = dialog->EdPassword->Focused();
    TypeText(kTestPassword);
    dialog->EdRole->SetFocus();
    TypeText("RDB$ADMIN");
    PressKey(VK_RETURN);
  });
  prompting->Open();
  EXPECT_EQ(watcher.Count(), 1);
  EXPECT_TRUE(prompting->Connected());
  EXPECT_EQ(caption, "Database login");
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

}  // namespace
