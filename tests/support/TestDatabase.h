// Test fixtures of the client library: fresh database files in a temporary
// folder, a real database server started on the loopback address, and
// waiting on the event loop.
#pragma once

#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <memory>
#include <string>

#include "tests/support/WaitUntil.h"

// The account every test connects with.
inline constexpr const char* kTestUser = "SYSDBA";
inline constexpr const char* kTestPassword = "plumbtide";

// Runs the event loop until `done` holds or `ms` milliseconds pass.
template <typename F>
bool WaitFor(F done, int ms) {
  return WaitUntil("the condition", done, std::chrono::milliseconds(ms));
}

// A temporary folder holding database files created from SQL texts. The
// folder and its files go away with the object.
class TestDatabase {
 public:
  TestDatabase();

  // Creates <folder>/<name> (WIN1251, dialect 3) with the embedded engine and
  // runs `sql` in it (statements ending in ';', committed at the end).
  // Returns the full file name; throws std::runtime_error when isql fails.
  std::string Create(const std::string& name, const std::string& sql = "");

  std::string Folder() const;

  // Runs `script` through isql-fb; returns its output (stdout and stderr).
  static std::string RunIsql(const std::string& script, bool* ok = nullptr);

 private:
  QTemporaryDir dir_;
};

// A database server process of its own (own root folder, own copy of the
// security database, own database files) listening on a free port it takes
// itself. SYSDBA's password on it is kTestPassword.
class TestServer {
 public:
  ~TestServer();

  // The server shared by the tests of this process, started on first use;
  // nullptr when no server can run here (SkipReason() says why: a test
  // fails with it, since the setup installs the server).
  static TestServer* Shared();
  static std::string SkipReason();

  // Creates a database file served by this server from `sql`; returns its
  // full file name (not the connection string).
  std::string CreateDatabase(const std::string& name, const std::string& sql = "");

  // "127.0.0.1/PORT:<file>"
  std::string ConnectionString(const std::string& file) const;

  // Lets the server reach file by the database name alias as well (the
  // server reads its alias list again at the next attachment).
  void AddAlias(const std::string& alias, const std::string& file);

  // The number of attachments to all its databases the server reports
  // (services' own attachments included); -1 when it cannot be asked.
  int AttachmentCount() const;

  int Port() const { return port_; }
  bool Running() const;

  // Kills the process outright (a crash, as the client sees it); Start
  // starts it again on the same port.
  void Kill();
  bool Start();
  // The largest file the server may write from its next Start on: a write
  // beyond fails as on a full disk. RLIM_INFINITY lifts the limit.
  void LimitFileSize(rlim_t bytes) { fileSizeLimit_ = bytes; }

 private:
  TestServer() = default;
  bool Prepare(std::string& error);
  bool WaitListening(int timeoutMs);

  QTemporaryDir root_;
  TestDatabase files_;
  std::unique_ptr<QProcess> process_;
  int port_ = 0;
  rlim_t fileSizeLimit_ = RLIM_INFINITY;
};

// A loopback port this process holds while nobody listens on it: a
// connection to it is refused, and no other process can take the port while
// the object lives.
class RefusingPort {
 public:
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;

  int Port() const { return port_; }

 private:
  int socket_ = -1;
  int port_ = 0;
};
