/*
 * Checks that a database created directly and one created through the shared test server both
 * exist as files at the path their creation call returns.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "tests/support/TestDatabase.h"

TEST(TestDatabaseFixture, CreatesEmbeddedAndServedDatabases) {
  TestDatabase db;
  std::string file = db.Create("a.fdb", "create table t (x integer);");
  EXPECT_TRUE(QFile::exists(QString::fromStdString(file)));

  TestServer* server = TestServer::Shared();
  ASSERT_NE(server, nullptr) << TestServer::SkipReason();
  std::string served = server->CreateDatabase("s.fdb", "create table t (x integer);");
  EXPECT_TRUE(QFile::exists(QString::fromStdString(served)));
}
