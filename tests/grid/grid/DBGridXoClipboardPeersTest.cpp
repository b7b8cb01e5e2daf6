// The data grid's clipboard commands with another program on the same X
// server, and when a copy fails half way.
#include "grid/grid/DBGridXoClipboard.h"

#include <QElapsedTimer>
#include <QProcess>

#include <QThread>

#include "GridExchangeSupport.h"
#include "tests/platform/ui/UiTestControls.h"
#include "tests/report/output/CommandOutput.h"

namespace {

struct GridClipboardPeersTest : ExchangeFixture {
  void SetUp() override {
    ExchangeFixture::SetUp();
    Clipboard()->Clear();
  }
  void TearDown() override {
    if (Peer.state() != QProcess::NotRunning) {
      Peer.kill();
      Peer.waitForFinished(2000);
    }
    ExchangeFixture::TearDown();
  }
  // Runs a program to its end while this one keeps answering the X server
  // (a reader of the clipboard waits for this program to hand it over).
  static QByteArray RunPeer(const QStringList& args, int ceilingMs = 5000) {
    QProcess peer;
    peer.start("xclip", args);
    QElapsedTimer clock;
    clock.start();
    while (peer.state() != QProcess::NotRunning && clock.elapsed() < ceilingMs) {
      Application->ProcessMessages();
      peer.waitForFinished(20);
    }
    EXPECT_EQ(peer.state(), QProcess::NotRunning) << "xclip did not end within the ceiling";
    if (peer.state() != QProcess::NotRunning) {
      peer.kill();
      peer.waitForFinished(2000);
    }
    return peer.readAllStandardOutput() + peer.readAllStandardError();
  }
  QProcess Peer;
};

// A copy of a Cyrillic cell reads back in another program as UTF-8 text.
TEST_F(GridClipboardPeersTest, AnotherProgramReadsTheCopiedCell) {
  REQUIRE_TOOLS("xclip");
  TExchangeGrid& g = *Source;
  g.Data->SetRecNo(2);
  g.Grid->SetSelectedIndex(0);
  GridCopyToClipboard(g.Grid, false);
  const QByteArray targets = RunPeer({"-selection", "clipboard", "-o", "-t", "TARGETS"});
  for (const char* format : {"text/csv", "text/rtf", "UTF8_STRING"})
    EXPECT_TRUE(targets.contains(format)) << format << " missing from " << targets.toStdString();
  for (const char* target : {"UTF8_STRING", "text/plain"})
    EXPECT_EQ(RunPeer({"-selection", "clipboard", "-o", "-t", target}).toStdString(),
              "ООО \"Ромашка\"")
        << target;
}

// Ctrl+V of text that another program holds on the clipboard (UTF-8, no
// binary block) fills the cells from the current one.
TEST_F(GridClipboardPeersTest, CtrlVTakesTheTextAnotherProgramHolds) {
  REQUIRE_TOOLS("xclip");
  TExchangeGrid& g = *Source;
  Peer.start("xclip", {"-selection", "clipboard", "-i"});
  ASSERT_TRUE(Peer.waitForStarted(3000));
  Peer.write("Новый\t3,75\n");
  Peer.closeWriteChannel();
  QElapsedTimer clock;
  clock.start();
  while (!Clipboard()->HasFormat(CF_UNICODETEXT) && clock.elapsed() < 5000) {
    Application->ProcessMessages();
    QThread::msleep(20);
  }
  ASSERT_TRUE(Clipboard()->HasFormat(CF_UNICODETEXT)) << "the peer's text never showed up";
  EXPECT_FALSE(Clipboard()->HasFormat(ClipboardFormatVCLDBIF()));
  g.Grid->SetEditActions({geaPasteXo});
  g.Data->SetRecNo(3);
  g.Grid->SetSelectedIndex(0);
  g.Grid->SetFocus();
  Application->ProcessMessages();
  PressKey('V', {ssCtrl});
  g.Data->CheckBrowseMode();
  EXPECT_EQ(g.Text(3, "NAME"), "Новый"_a);
  EXPECT_EQ(g.Text(3, "SUMMA"), "3,75");
}

// A copy that fails half way passes its error on and leaves the data set's
// controls enabled and the clipboard closed.
TEST_F(GridClipboardPeersTest, AFailedCopyLeavesTheClipboardAndTheControlsFree) {
  TExchangeGrid& g = *Source;
  g.Data->FieldByName("SUMMA")->OnGetText = [](TField*, AnsiString&, bool) {
    throw Exception("no text");
  };
  g.Grid->Selection()->SelectAll();
  EXPECT_THROW(GridCopyToClipboard(g.Grid, false), Exception);
  EXPECT_FALSE(g.Data->ControlsDisabled());
  Clipboard()->SetAsText("после"_a);
  EXPECT_EQ(Clipboard()->AsText(), "после"_a) << "the clipboard was left open";
}

}  // namespace
