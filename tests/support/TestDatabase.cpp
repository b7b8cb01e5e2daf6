#include "tests/support/TestDatabase.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <csignal>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

const char* kFirebirdRoot = "/usr/lib/x86_64-linux-gnu/firebird/3.0";
const char* kSecurityDatabase = "/var/lib/firebird/3.0/system/security3.fdb";
const char* kPasswordFile = "/etc/firebird/3.0/SYSDBA.password";
const char* kServerBinary = "/usr/sbin/firebird";

std::string Quoted(const std::string& s) {
  std::string r = "'";
  for (char c : s) {
    if (c == '\'')
      r += '\'';
    r += c;
  }
  return r + "'";
}

// The port the process listens on, as the kernel's socket tables have it;
// 0 while it listens on none.
int ListeningPort(qint64 pid) {
  std::set<std::string> sockets;
  std::error_code error;
  for (const auto& fd :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
    if (target.starts_with("socket:["))
      sockets.insert(target.substr(8, target.size() - 9));
  }
  // A line: slot, local address:port (hex), remote address, state (0A:
  // listening), queues, timer, retransmits, uid, timeout, inode.
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream lines(table);
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
      fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
          timeout >> inode;
      if (state == "0A" && sockets.count(inode))
        return std::stoi(local.substr(local.find(':') + 1), nullptr, 16);
    }
  }
  return 0;
}

// The generated SYSDBA password the package wrote (ISC_PASSWORD="...").
std::string GeneratedPassword() {
  QFile f(kPasswordFile);
  if (!f.open(QIODevice::ReadOnly))
    return {};
  QRegularExpression re(R"re(ISC_PASSWORD\s*=\s*"?([^"\s]*)"?)re");
  auto m = re.match(QString::fromUtf8(f.readAll()));
  return m.hasMatch() ? m.captured(1).toStdString() : std::string();
}

std::string& SharedSkipReason() {
  static std::string reason;
  return reason;
}

}  // namespace

// --- TestDatabase ----------------------------------------------------------

TestDatabase::TestDatabase() {
  if (!dir_.isValid())
    throw std::runtime_error("cannot create a temporary folder");
}

std::string TestDatabase::Folder() const {
  return dir_.path().toStdString();
}

std::string TestDatabase::RunIsql(const std::string& script, bool* ok) {
  QProcess isql;
  isql.setProcessChannelMode(QProcess::MergedChannels);
  isql.start("isql-fb", {"-q", "-b"});
  if (!isql.waitForStarted(10000)) {
    if (ok)
      *ok = false;
    return "isql-fb does not start";
  }
  isql.write(script.data(), static_cast<qint64>(script.size()));
  isql.closeWriteChannel();
  isql.waitForFinished(60000);
  std::string out = isql.readAll().toStdString();
  if (ok)
    *ok = isql.exitStatus() == QProcess::NormalExit && isql.exitCode() == 0;
  return out;
}

std::string TestDatabase::Create(const std::string& name, const std::string& sql) {
  std::string file = Folder() + "/" + name;
  QFile::remove(QString::fromStdString(file));
  std::string script = "set sql dialect 3;\ncreate database " + Quoted(file) + " user " +
                       Quoted(kTestUser) + " password " + Quoted(kTestPassword) +
                       " default character set WIN1251;\n" + sql + "\ncommit;\n";
  bool ok = false;
  std::string out = RunIsql(script, &ok);
  if (!ok)
    throw std::runtime_error("cannot create " + file + ": " + out);
  return file;
}

// --- TestServer ------------------------------------------------------------

TestServer::~TestServer() {
  if (process_) {
    process_->kill();
    process_->waitForFinished(5000);
  }
}

TestServer* TestServer::Shared() {
  static std::unique_ptr<TestServer> server;
  static bool tried = false;
  if (!tried) {
    tried = true;
    std::unique_ptr<TestServer> s(new TestServer);
    std::string error;
    if (s->Prepare(error))
      server = std::move(s);
    else
      SharedSkipReason() = "no database server can run here: " + error;
  }
  // A test that played the server's death leaves it stopped: whoever asks
  // next gets it running again.
  if (server && !server->Running() && !server->Start()) {
    SharedSkipReason() = "the database server does not start again";
    return nullptr;
  }
  return server.get();
}

std::string TestServer::SkipReason() {
  return SharedSkipReason();
}

// The server gets a root folder of its own: links to the installed plugins,
// character sets and messages, a copy of the security database and a
// configuration that points at that copy. Nothing of the installed server's
// state is touched.
bool TestServer::Prepare(std::string& error) {
  if (!QFile::exists(kServerBinary)) {
    error = std::string(kServerBinary) + " is not installed";
    return false;
  }
  if (!root_.isValid()) {
    error = "cannot create a temporary folder";
    return false;
  }
  QDir root(root_.path());
  for (const char* item : {"UDF", "plugins", "lib", "firebird.msg", "plugins.conf", "fbtrace.conf"})
    QFile::link(QString(kFirebirdRoot) + "/" + item, root.filePath(item));
  // The character sets load only from real files inside the root.
  root.mkdir("intl");
  for (const char* item : {"libfbintl.so", "fbintl.conf"})
    QFile::copy(QString(kFirebirdRoot) + "/intl/" + item, root.filePath(QString("intl/") + item));
  QString security = root.filePath("security3.fdb");
  if (!QFile::copy(kSecurityDatabase, security)) {
    error = std::string("cannot copy ") + kSecurityDatabase;
    return false;
  }
  QFile conf(root.filePath("firebird.conf"));
  QFile aliases(root.filePath("databases.conf"));
  if (!conf.open(QIODevice::WriteOnly) || !aliases.open(QIODevice::WriteOnly)) {
    error = "cannot write the server configuration";
    return false;
  }
  conf.write(("SecurityDatabase = " + security + "\nRemoteBindAddress = 127.0.0.1\n").toUtf8());
  aliases.write(("security.db = " + security + "\n{\n  RemoteAccess = false\n}\n").toUtf8());
  conf.close();
  aliases.close();

  if (!Start()) {
    error = "the server process does not start or listen";
    return false;
  }

  // The copy knows SYSDBA by the generated password; switch it to ours.
  std::string probe = files_.Folder() + "/probe.fdb";
  bool ok = false;
  std::string out;
  for (const std::string& password : {GeneratedPassword(), std::string(kTestPassword)}) {
    if (password.empty())
      continue;
    out = TestDatabase::RunIsql("create database " + Quoted(ConnectionString(probe)) + " user " +
                                    Quoted(kTestUser) + " password " + Quoted(password) +
                                    ";\nalter user SYSDBA password " + Quoted(kTestPassword) +
                                    ";\ncommit;\n",
                                &ok);
    if (ok)
      break;
  }
  if (!ok) {
    error = "cannot set SYSDBA's password on the server: " + out;
    return false;
  }
  return true;
}

bool TestServer::Start() {
  process_ = std::make_unique<QProcess>();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("FIREBIRD", root_.path());
  // The server keeps its lock files apart from the embedded engine of the
  // tests, as an installed server does: the tests kill it in the middle of
  // its work, and the engine's shared locks stay held by a killed process
  // for every process that shares them.
  const QString locks = QDir(root_.path()).filePath("lock");
  QDir().mkpath(locks);
  env.insert("FIREBIRD_LOCK", locks);
  process_->setProcessEnvironment(env);
  process_->setProcessChannelMode(QProcess::MergedChannels);
  // The server goes with the test process, also when that one crashes. A
  // write past its file size limit fails instead of ending it.
  const rlim_t limit = fileSizeLimit_;
  process_->setChildProcessModifier([limit] {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (limit != RLIM_INFINITY) {
      signal(SIGXFSZ, SIG_IGN);
      rlimit reduced{};
      getrlimit(RLIMIT_FSIZE, &reduced);
      reduced.rlim_cur = limit;
      setrlimit(RLIMIT_FSIZE, &reduced);
    }
  });
  // Port 0 the first time: the server takes a free port itself, read back
  // once it listens. Started again, it asks for that port.
  process_->start(kServerBinary, {"-p", QString::number(port_)});
  if (!process_->waitForStarted(10000))
    return false;
  return WaitListening(30000);
}

bool TestServer::WaitListening(int timeoutMs) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < until) {
    if (!Running())
      return false;
    const int port = ListeningPort(process_->processId());
    if (port != 0 && (port_ == 0 || port == port_)) {
      port_ = port;
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

bool TestServer::Running() const {
  return process_ && process_->state() == QProcess::Running;
}

void TestServer::Kill() {
  if (!process_)
    return;
  process_->kill();
  process_->waitForFinished(5000);
  process_.reset();
}

std::string TestServer::ConnectionString(const std::string& file) const {
  return "127.0.0.1/" + std::to_string(port_) + ":" + file;
}

void TestServer::AddAlias(const std::string& alias, const std::string& file) {
  QFile aliases(QDir(root_.path()).filePath("databases.conf"));
  if (!aliases.open(QIODevice::ReadWrite))
    throw std::runtime_error("cannot add to the server's aliases");
  const QDateTime before = aliases.fileTime(QFileDevice::FileModificationTime);
  // The server takes the first line of an alias: an alias given again
  // replaces its line.
  QByteArray kept;
  const QByteArray name = QByteArray::fromStdString(alias + " =");
  for (const QByteArray& line : aliases.readAll().split('\n'))
    if (!line.isEmpty() && !line.startsWith(name))
      kept += line + '\n';
  aliases.resize(0);
  aliases.write(kept + QByteArray::fromStdString(alias + " = " + file + "\n"));
  // The server reads the list again when its time of change differs, in
  // whole seconds: a change within the second the server read it in must
  // still show. The text goes to the disk first: written at the close, it
  // would set the time of change back to that second.
  if (!aliases.flush() ||
      !aliases.setFileTime(before.addSecs(1), QFileDevice::FileModificationTime))
    throw std::runtime_error("cannot add to the server's aliases");
  aliases.close();
  if (QFileInfo(aliases).lastModified() != before.addSecs(1))
    throw std::runtime_error("the server's aliases did not take their new time of change");
}

int TestServer::AttachmentCount() const {
  QProcess manager;
  manager.setProcessChannelMode(QProcess::MergedChannels);
  manager.start("fbsvcmgr",
                {QString::fromStdString("127.0.0.1/" + std::to_string(port_) + ":service_mgr"),
                 "-user", kTestUser, "-password", kTestPassword, "info_svr_db_info"});
  if (!manager.waitForFinished(30000))
    return -1;
  const QRegularExpression count(R"(Number of attachments:\s*(\d+))");
  const auto match = count.match(QString::fromLocal8Bit(manager.readAll()));
  return match.hasMatch() ? match.captured(1).toInt() : -1;
}

std::string TestServer::CreateDatabase(const std::string& name, const std::string& sql) {
  std::string file = files_.Folder() + "/" + name;
  QFile::remove(QString::fromStdString(file));
  std::string script = "set sql dialect 3;\ncreate database " + Quoted(ConnectionString(file)) +
                       " user " + Quoted(kTestUser) + " password " + Quoted(kTestPassword) +
                       " default character set WIN1251;\n" + sql + "\ncommit;\n";
  bool ok = false;
  std::string out = TestDatabase::RunIsql(script, &ok);
  if (!ok)
    throw std::runtime_error("cannot create " + file + " on the server: " + out);
  return file;
}

// --- RefusingPort ----------------------------------------------------------

// Bound on every address without being listened on: connections are
// refused, and since the socket does not allow reuse, no other socket binds
// the port.
RefusingPort::RefusingPort() : socket_(socket(AF_INET, SOCK_STREAM, 0)) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  socklen_t len = sizeof addr;
  if (socket_ < 0 || bind(socket_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      getsockname(socket_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    if (socket_ >= 0)
      close(socket_);
    throw std::runtime_error("cannot hold a port");
  }
  port_ = ntohs(addr.sin_port);
}

RefusingPort::~RefusingPort() {
  close(socket_);
}
