/*
 * Builds a throwaway database for a test: a copied file, one connection and two running
 * transactions. An external script makes a model file once for each content, and every new
 * database is a copy of it, so what a test changes stays out of the model. The constructor
 * configures the connection completely before Connect opens it, and Disconnect ends the
 * transactions before closing.
 */
#include "tests/support/LedgerDatabase.h"

#include "tests/support/TimeFactor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <stdexcept>

namespace {

std::string SourcePath(const char* relative) {
  return std::string(ORVEK_SOURCE_DIR) + "/" + relative;
}

}  // namespace

LedgerDatabase::LedgerDatabase(TContent content) {
  // When the constructor throws, the destructor does not run, but members already built are still
  // destroyed, so the temporary folder is removed then too.
  if (!FFolder.isValid())
    throw std::runtime_error("cannot create a temporary folder");
  FFileName = Folder() + "/ledger.fdb";
  CreateFile(FFileName, content);

  FDatabase = std::make_unique<TpTRMDatabase>();
  FDatabase->SetName("db");
  FRead = std::make_unique<TpTRMTransaction>();
  FRead->SetName("trRead");
  FWrite = std::make_unique<TpTRMTransaction>();
  FWrite->SetName("trWrite");
  for (TpTRMTransaction* transaction : {FRead.get(), FWrite.get()}) {
    transaction->SetDefaultDatabase(FDatabase.get());
    transaction->TimeoutAction = TACommit;
  }
  FDatabase->SetDefaultTransaction(FRead.get());
  FDatabase->SetDefaultUpdateTransaction(FWrite.get());
  FDatabase->SetSQLDialect(3);
  FDatabase->SynchronizeTime = false;
  FDatabase->ConnectParams()->SetCharSet("WIN1251");
  FDatabase->ConnectParams()->SetUserName(kLedgerUser);
  FDatabase->ConnectParams()->SetPassword(kLedgerPassword);
  FDatabase->SetDBName(FFileName);
  Connect();
}

LedgerDatabase::~LedgerDatabase() {
  // The file has to be closed here, because FFolder deletes the folder only after this body ends.
  Disconnect();
  // The transactions leave the connection before it goes.
  FRead.reset();
  FWrite.reset();
  FDatabase.reset();
}

namespace {

void RunCreateScript(const std::string& path, LedgerDatabase::TContent content) {
  // The script gets the target path first and the fixture SQL only for Fixture, so Empty holds the
  // bare schema.
  QStringList arguments{QString::fromStdString(SourcePath("scripts/create-db.sh")),
                        QString::fromStdString(path)};
  if (content == LedgerDatabase::TContent::Fixture)
    arguments << QString::fromStdString(SourcePath("tests/fixtures/ledger-fixture.sql"));
  QProcess script;
  script.setProcessChannelMode(QProcess::MergedChannels);
  script.start("bash", arguments);
  // The limit is in milliseconds: a factor of 2 allows 240 seconds. The result is also false when
  // bash cannot be started, so that ends in the same exception.
  const bool finished = script.waitForFinished(120000 * TestTimeFactor());
  const std::string output = script.readAll().toStdString();
  if (!finished || script.exitStatus() != QProcess::NormalExit || script.exitCode() != 0)
    throw std::runtime_error("scripts/create-db.sh failed for " + path + ": " + output);
}

// The model database of each content, made once per test program: the
// schema script keeps the engine busy for a second or more (many times that
// on a busy machine), a copy of the closed file takes milliseconds.
const std::string& ModelFile(LedgerDatabase::TContent content) {
  static QTemporaryDir folder;
  static std::string models[2];
  std::string& model = models[content == LedgerDatabase::TContent::Fixture ? 0 : 1];
  // The slot is filled only after the script succeeds, so a throw leaves it empty and the next
  // call runs the script again.
  if (model.empty()) {
    if (!folder.isValid())
      throw std::runtime_error("cannot create a temporary folder");
    const std::string path =
        folder.path().toStdString() +
        (content == LedgerDatabase::TContent::Fixture ? "/fixture.fdb" : "/empty.fdb");
    RunCreateScript(path, content);
    model = path;
  }
  return model;
}

}  // namespace

void LedgerDatabase::CreateFile(const std::string& path, TContent content) {
  const QString target = QString::fromStdString(path);
  if (QFile::exists(target))
    return;
  const QString model = QString::fromStdString(ModelFile(content));
  QDir().mkpath(QFileInfo(target).absolutePath());
  // Written beside the target and renamed, so that nobody opens a half copy.
  const QString part = target + ".creating";
  // QFile::copy refuses to overwrite, so a part file left by an interrupted run would make the
  // copy fail.
  QFile::remove(part);
  if (!QFile::copy(model, part) || !QFile::rename(part, target)) {
    QFile::remove(part);
    throw std::runtime_error("cannot copy the model ledger to " + path);
  }
}

std::string LedgerDatabase::Folder() const {
  return FFolder.path().toStdString();
}

void LedgerDatabase::Connect() {
  FDatabase->Open();
  FRead->StartTransaction();
  FWrite->StartTransaction();
}

// Each state is tested first, so a second call does nothing, as when the destructor follows a
// test's own Disconnect. Uncommitted work is lost.
void LedgerDatabase::Disconnect() {
  for (TpTRMTransaction* transaction : {FWrite.get(), FRead.get()})
    if (transaction->Active())
      transaction->RollBack();
  if (FDatabase->Connected())
    FDatabase->Close();
}

// Only uncommitted changes are undone. If the test has already ended the write transaction, this
// just starts a new one; the read transaction runs on untouched.
void LedgerDatabase::RollBackWrites() {
  if (FWrite->Active())
    FWrite->RollBack();
  FWrite->StartTransaction();
}

std::unique_ptr<TpTRMQuery> LedgerDatabase::Query(const AnsiString& sql,
                                                  TTRMTransaction* transaction) const {
  auto query = std::make_unique<TpTRMQuery>();
  query->SetDatabase(FDatabase.get());
  // A null transaction selects the write transaction, so RollBackWrites also undoes what such a
  // query changed.
  query->SetTransaction(transaction ? transaction : FWrite.get());
  query->SetSQLText(sql);
  return query;
}

std::unique_ptr<TpTRMStoredProc> LedgerDatabase::StoredProc(const AnsiString& name) const {
  auto procedure = std::make_unique<TpTRMStoredProc>();
  procedure->SetTransaction(FWrite.get());
  procedure->SetDatabase(FDatabase.get());
  procedure->SetStoredProcName(name);
  return procedure;
}
