// The data grid's clipboard commands with another program on the same X
// server, when a copy fails half way, over a lookup column and by Ctrl+X.
#include "grid/grid/DBGridXoClipboard.h"

#include <QElapsedTimer>
#include <QProcess>

#include <QThread>

#include "GridExchangeSupport.h"
#include "platform/ui/Dialogs.h"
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

namespace {

// A lookup column in a deleted rectangle clears its key field, in the
// rectangle's records only; its copy pastes the keys back.
TEST_F(GridClipboardPeersTest, DeleteOfARectangleClearsTheKeysOfALookupColumn) {
  auto* kinds = new TMemoryDataSet(Form);
  kinds->FieldDefs()->Add("ID", ftInteger);
  kinds->FieldDefs()->Add("TITLE", ftString, 30);
  kinds->Open();
  kinds->AppendRecord({1, "Аренда"_a});
  kinds->AppendRecord({2, "Связь"_a});
  auto* book = new TMemoryDataSet(Form);
  book->FieldDefs()->Add("NAME", ftString, 20);
  book->FieldDefs()->Add("KIND_ID", ftInteger);
  for (Integer i = 0; i < 2; ++i)
    book->FieldDefs()->Items(i)->CreateField(book);
  auto* kind = new TStringField(book);
  kind->SetFieldName("KIND");
  kind->SetSize(30);
  kind->SetFieldKind(fkLookup);
  kind->SetKeyFields("KIND_ID");
  kind->SetLookupDataSet(kinds);
  kind->SetLookupKeyFields("ID");
  kind->SetLookupResultField("TITLE");
  kind->SetDataSet(book);
  book->Open();
  book->AppendRecord({"Счёт 1"_a, 1});
  book->AppendRecord({"Счёт 2"_a, 2});
  book->AppendRecord({"Счёт 3"_a, 2});
  TExchangeGrid& g = *Source;
  g.Grid->Columns()->Clear();
  g.Source->SetDataSet(book);
  g.AddColumn("NAME", "Документ"_a);
  g.AddColumn("KIND", "Вид"_a);
  book->SetRecNo(1);
  g.Grid->Selection()->Rect()->Select(1, book->Bookmark(), false);
  book->SetRecNo(2);
  g.Grid->Selection()->Rect()->Select(1, book->Bookmark(), true);
  g.Grid->SetOptions(g.Grid->Options().Exclude(dgConfirmDelete));
  GridCopyToClipboard(g.Grid, false);
  EXPECT_EQ(Clipboard()->AsText(), "Вид\r\nАренда\r\nСвязь"_a);
  GridDeleteSelection(g.Grid, false);
  book->CheckBrowseMode();
  const auto key = [&](Integer recNo) {
    book->SetRecNo(recNo);
    return book->FieldByName("KIND_ID")->AsString();
  };
  EXPECT_EQ(key(1), "");
  EXPECT_EQ(key(2), "");
  EXPECT_EQ(key(3), "2");
  EXPECT_EQ(book->FieldByName("NAME")->AsString(), "Счёт 3"_a);

  book->SetRecNo(1);
  g.Grid->Selection()->Clear();
  g.Grid->SetSelectedIndex(1);
  GridPasteFromClipboard(g.Grid, false);
  book->CheckBrowseMode();
  EXPECT_EQ(key(1), "1");
  EXPECT_EQ(key(2), "2");
}

// Ctrl+X of selected rows copies them, asks, and deletes them only on OK.
TEST_F(GridClipboardPeersTest, CtrlXOfRowsAsksAndCancelKeepsThem) {
  TExchangeGrid& g = *Source;
  g.Grid->SetOptions(g.Grid->Options().Include(dgMultiSelect).Include(dgConfirmDelete));
  g.Grid->SetEditActions({geaCutXo, geaCopyXo});
  g.SelectRows({1, 2});
  g.Grid->SetFocus();
  Application->ProcessMessages();
  AnswerNextDialog({mrCancel});
  PressKey('X', {ssCtrl});
  EXPECT_EQ(LastShownDialog().Text, "Delete all selected records?");
  EXPECT_EQ(g.Data->RecordCount(), 3);
  EXPECT_EQ(Clipboard()->AsText().substr(0, 12), "Клиент\tСумма"_a);
  AnswerNextDialog({mrOk});
  PressKey('X', {ssCtrl});
  ASSERT_EQ(g.Data->RecordCount(), 1);
  EXPECT_EQ(g.Text(1, "NAME"), "Петров\tП."_a);
  ClearDialogAnswers();
}

}  // namespace
