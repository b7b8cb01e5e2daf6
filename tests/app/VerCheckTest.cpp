// The weekly version check: its decisions, and one pass against a local
// update server on a real ledger database.
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "app/Dm.h"
#include "app/VerCheck.h"
#include "platform/runtime/DateTime.h"
#include "tests/app/AppFixture.h"
#include "tests/support/WaitUntil.h"

namespace {

// Tries the decision functions on plain values, then runs TVerCheckThread against small loopback
// servers and reads what it stored in S_OFFIC. The clock is fixed at this moment for the database
// tests, so the stamps and the seven-day limit come out alike on each run. A database test sets
// the row with Exec, runs a pass and compares Stamps. The servers answer from the test's own event
// loop, so a pass has to be waited for with WaitUntil, not by blocking.
const TDateTime kNow = EncodeDate(2024, 3, 5) + EncodeTime(9, 30, 0, 0);

// Answers every GET with reply and keeps the request lines.
class UpdateServer {
 public:
  explicit UpdateServer(std::string reply) : FReply(std::move(reply)) {
    // No port is given, so the system picks a free one, which Address reads back.
    FServer.listen(QHostAddress::LocalHost);
    QObject::connect(&FServer, &QTcpServer::newConnection, [this] {
      QTcpSocket* socket = FServer.nextPendingConnection();
      QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] {
        // A request may arrive in pieces, so the text is gathered until the blank line that ends
        // the headers. The buffer is shared by all connections, so requests must come one after
        // another.
        FRequest += socket->readAll().toStdString();
        if (FRequest.find("\r\n\r\n") == std::string::npos)
          return;
        Requests.push_back(FRequest.substr(0, FRequest.find("\r\n")));
        FRequest.clear();
        socket->write(("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(FReply.size()) +
                       "\r\nConnection: close\r\n\r\n" + FReply)
                          .c_str());
        // Qt closes the socket only after the pending reply has been written.
        socket->disconnectFromHost();
      });
    });
  }
  AnsiString Address() const { return "http://127.0.0.1:" + std::to_string(FServer.serverPort()); }

  // Request lines in order of arrival, without headers. Empty means no complete request came.
  std::vector<std::string> Requests;

 private:
  QTcpServer FServer;
  std::string FReply;
  std::string FRequest;
};

}  // namespace

TEST(VersionCheckRulesTest, RequestDueStampAndReply) {
  // v is the program's version date, d the install stamp down to milliseconds: 08:05:03.007 ends
  // in 080503007.
  EXPECT_EQ(VersionRequestPath("orvek", EncodeDate(2024, 1, 24),
                               EncodeDate(2024, 2, 1) + EncodeTime(8, 5, 3, 7)),
            "/ver/orvek.ver?v=20240124&d=20240201080503007");

  const TDateTime today = EncodeDate(2024, 3, 5);
  // Six days since the last check is too early, seven is due. Only a lowercase "w" switches the
  // check on, and a missing date of the last check means not due.
  const struct {
    Variant uaut, daut;
    bool due;
  } cases[] = {
      {"w", VarFromDateTime(today - 6), false},
      {"w", VarFromDateTime(today - 7), true},
      {"", VarFromDateTime(today - 30), false},
      {"W", VarFromDateTime(today - 30), false},
      {"w", Null(), false},
      {Null(), VarFromDateTime(today - 30), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VersionCheckDue(c.uaut, c.daut, today), c.due)
        << VarToStr(c.uaut) << " " << VarToStr(c.daut);

  // This one stamp counts as shared between installations: its date stays and its time is replaced
  // by that of now, 09:30. The other stamp below comes back unchanged.
  const TDateTime shared = EncodeDate(2015, 5, 12) + EncodeTime(23, 59, 32, 44);
  EXPECT_EQ(FormatDateTime("yyyymmddhhnnsszzz", PersonalInstallStamp(shared, kNow)),
            "20150512093000000");
  const TDateTime own = EncodeDate(2024, 2, 1) + EncodeTime(8, 5, 3, 7);
  EXPECT_EQ(PersonalInstallStamp(own, kNow), own);

  TDateTime newest = 0;
  // The first line must be the program's name in either case, the second a date; later lines are
  // ignored, and both line endings work.
  EXPECT_TRUE(ParseVersionReply("ORVEK\r\n01.03.2024\r\nmore\r\n", "orvek", newest));
  EXPECT_EQ(newest, EncodeDate(2024, 3, 1));
  EXPECT_TRUE(ParseVersionReply("orvek\n15.04.2024", "orvek", newest));
  EXPECT_EQ(newest, EncodeDate(2024, 4, 15));
  // In turn: no date line, another program's name, a day that does not exist, an empty reply.
  for (const char* reply : {"orvek", "kassa\r\n01.03.2024", "orvek\r\n31.02.2024", ""})
    EXPECT_FALSE(ParseVersionReply(reply, "orvek", newest)) << reply;
}

class VerCheckTest : public testing::Test {
 protected:
  // The order matters: the database and the ini file must exist before the data modules are made
  // on the folder, and the connection must stand before the query opens.
  void SetUp() override {
    SetNowSource([] { return kNow; });
    folder.CreateDatabase();
    folder.WriteIni("[db]\r\nmode=fbembed\r\n");
    modules = std::make_unique<DataModules>(folder.Path(), true);
    ASSERT_TRUE(QZDm->ConnectDatabase());
    Dm->qS_OFFIC->Open();
  }
  void TearDown() override {
    // The modules go while the folder with their database still exists, and before the clock
    // source is taken away.
    modules.reset();
    SetNowSource(nullptr);
  }

  static void Exec(const AnsiString& sql) {
    QZDm->sql->Close();
    QZDm->sql->SQL()->SetText(sql);
    QZDm->sql->ExecQuery();
    QZDm->sql->Close();
  }
  // DINS, DAUT and UVER as "yyyymmddhhnnsszzz" ("" for NULL).
  static std::vector<AnsiString> Stamps() {
    // The results come in the order DINS, DAUT, UVER, which the expected lists in the tests
    // follow.
    std::vector<AnsiString> stamps;
    QZDm->q->Close();
    QZDm->q->SelectSQL()->SetText("select DINS, DAUT, UVER from S_OFFIC");
    QZDm->q->Open();
    for (const char* name : {"DINS", "DAUT", "UVER"}) {
      const Variant v = QZDm->q->FieldByName(name)->Value();
      stamps.push_back(VarIsNull(v) ? "" : FormatDateTime("yyyymmddhhnnsszzz", VarToDateTime(v)));
    }
    QZDm->q->Close();
    return stamps;
  }
  // One pass of the check against address, run to its end.
  static void RunPass(const AnsiString& address) {
    TVerCheckThread thread(address);
    thread.SetPriority(tpLowest);
    thread.Start();
    // The thread object is local, so its end is awaited here; leaving earlier would destroy it in
    // the middle of its pass.
    ASSERT_TRUE(WaitUntil("the version check's end", [&] { return thread.Finished(); }));
  }

  TempProgramFolder folder;
  std::unique_ptr<DataModules> modules;
};

TEST_F(VerCheckTest, AcceptedReplyStoresTheNewestVersionAndTheStampBecomesPersonal) {
  // 27 February is exactly seven days before the fixed 5 March 2024, a leap year, so the check is
  // just due. DINS holds the shared stamp.
  Exec("update S_OFFIC set UAUT = 'w', DAUT = '2024-02-27', DINS = '2015-05-12 23:59:32.0440'");
  UpdateServer server("ORVEK\r\n01.03.2024\r\n");
  RunPass(server.Address());
  ASSERT_EQ(server.Requests.size(), 1u);
  // The request already carries the personal stamp, so the stamp is replaced before the server is
  // asked.
  EXPECT_EQ(server.Requests[0], "GET /ver/orvek.ver?v=20240124&d=20150512093000000 HTTP/1.1");
  // DAUT becomes today without a time, and UVER the date from the reply.
  EXPECT_EQ(Stamps(), (std::vector<AnsiString>{"20150512093000000", "20240305000000000",
                                               "20240301000000000"}));
}

TEST_F(VerCheckTest, NoRequestBeforeAWeekOrWithoutTheSwitchButTheStampIsFilled) {
  UpdateServer server("orvek\r\n01.03.2024\r\n");
  // The fixture's UAUT is empty and DINS NULL.
  RunPass(server.Address());
  // The stamp is filled from the clock even though no check is due.
  EXPECT_EQ(Stamps(), (std::vector<AnsiString>{"20240305093000000", "", ""}));

  Exec("update S_OFFIC set UAUT = 'w', DAUT = '2024-02-28'");
  RunPass(server.Address());
  // Covers both passes: the first had no switch, the second comes six days after the last check.
  EXPECT_TRUE(server.Requests.empty());
}

TEST_F(VerCheckTest, OneLineReplyOrNoServerStoresNothing) {
  Exec("update S_OFFIC set UAUT = 'w', DAUT = '2024-01-01', DINS = '2024-02-01 08:05:03'");
  UpdateServer server("orvek\r\n");
  RunPass(server.Address());
  // The server was asked, so it is the reply that was refused. DAUT keeps its old date in both
  // failures, which leaves the check due for the next pass.
  EXPECT_EQ(server.Requests.size(), 1u);
  RunPass("http://127.0.0.1:1");
  EXPECT_EQ(Stamps(), (std::vector<AnsiString>{"20240201080503000", "20240101000000000", ""}));
}

// A check that was made but never started (the program stopped before it)
// goes away quietly.
TEST(VerCheckLifeTest, AnUnstartedCheckIsFreedQuietly) {
  // Runs in a child process. The inner braces destroy the thread object before _Exit, so code 0 is
  // reached only if the destructor returns without a crash.
  EXPECT_EXIT(
      {
        { TVerCheckThread thread("http://127.0.0.1:1"); }
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "");
}

// Stopping the check (the main window closing) abandons a request the
// server does not answer, well before the request's own time limit.
TEST_F(VerCheckTest, StoppingAbandonsAnUnansweredRequest) {
  Exec("update S_OFFIC set UAUT = 'w', DAUT = '2024-01-01', DINS = '2024-02-01 08:05:03'");
  // Connections are accepted by the system, but nothing here reads or answers them.
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
  auto thread =
      std::make_unique<TVerCheckThread>("http://127.0.0.1:" + std::to_string(silent.serverPort()));
  thread->Start();
  // Waits until the connection is there, so that the destruction below meets a request under way
  // and not a thread that has yet to begin.
  ASSERT_TRUE(
      WaitUntil("the request to reach the server", [&] { return silent.hasPendingConnections(); }));
  const auto started = std::chrono::steady_clock::now();
  // The destructor does the stopping, and its duration is what the five seconds limit.
  thread.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  EXPECT_EQ(Stamps(), (std::vector<AnsiString>{"20240201080503000", "20240101000000000", ""}));
}

// A reply with an error status stores nothing, whatever its body says.
TEST_F(VerCheckTest, AnErrorStatusStoresNothing) {
  Exec("update S_OFFIC set UAUT = 'w', DAUT = '2024-01-01', DINS = '2024-02-01 08:05:03'");
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
  QObject::connect(&server, &QTcpServer::newConnection, [&] {
    QTcpSocket* socket = server.nextPendingConnection();
    QObject::connect(socket, &QTcpSocket::readyRead, [socket] {
      socket->readAll();
      // The body would be accepted with status 200, so only the status can be the reason nothing
      // is stored.
      const std::string body = "orvek\r\n01.03.2024\r\n";
      socket->write(("HTTP/1.1 404 Not Found\r\nContent-Length: " + std::to_string(body.size()) +
                     "\r\nConnection: close\r\n\r\n" + body)
                        .c_str());
      socket->disconnectFromHost();
    });
  });
  RunPass("http://127.0.0.1:" + std::to_string(server.serverPort()));
  EXPECT_EQ(Stamps(), (std::vector<AnsiString>{"20240201080503000", "20240101000000000", ""}));
}
