// The program's main window over a fresh ledger database, with the ledger's
// windows registered and the database connected, as the program starts.
#pragma once

#include <gtest/gtest.h>

#include "app/MainForm.h"
#include "app/QZLog.h"
#include "ledger/LedgerWindows.h"
#include "ledger/ORVEKFrame.h"
#include "platform/runtime/DateTime.h"
#include "platform/ui/Menus.h"
#include "tests/app/AppFixture.h"
#include "tests/support/WaitUntil.h"

class MainWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    SetNowSource([] { return EncodeDate(2024, 3, 5) + EncodeTime(9, 30, 0, 0); });
    folder.WriteIni("[db]\r\nmode=fbembed\r\n");
    folder.CreateDatabase();
    RegisterLedgerWindows();
    window = new TMainForm(nullptr);
    window->AfterConstruction();
    QZDm->ProgramDir = folder.Path();
    QZDm->QZLog->Folder = folder.Path();
    DialogAnswerer answerer;
    window->Show();
    ASSERT_TRUE(
        WaitUntil("the main window's first activation", [this] { return window->Activated; }));
    Application->ProcessMessages();
    ASSERT_TRUE(QZDm->Connected);
  }
  void TearDown() override {
    // The keys the menu handlers post go to this window, not to the next
    // test's dialogs.
    Application->ProcessMessages();
    CancelMenuTracking();
    delete window;
    Application->ProcessMessages();
    MainWindowParts = {};
    SetNowSource(nullptr);
  }
  void Click(Integer tag) {
    CancelMenuTracking();
    window->MenuItemByTag(tag)->Click();
  }
  TORVEKFrame* Book() const { return static_cast<TORVEKFrame*>(window->Frames[0]); }

  TempProgramFolder folder;
  TMainForm* window = nullptr;
};
