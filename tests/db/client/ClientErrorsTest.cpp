/*
 * Checks how the client layer reports its errors and how it binds the client library. The error
 * tests run an action through one helper, which turns the exception into a code and a text that
 * are compared as a pair. The library tests load libraries by name, among them fake ones that lack
 * entry points, and check whether the load or the later call raises. Library objects are shared by
 * name and the status vector belongs to the thread, so what one test leaves there can reach the
 * next.
 */
#include <gtest/gtest.h>

#include <string>

#include "db/client/IBClientLibrary.h"
#include "db/client/TRMBase.h"
#include "db/client/TRMDatabase.h"
#include "db/client/TRMErrors.h"
#include "db/client/TRMTransaction.h"
#include "tests/support/ConnectedFixture.h"

namespace {

// Runs `action` and answers the client error code it raised (or -100) and
// its message.
template <typename F>
Integer ClientErrorOf(F action, AnsiString* message = nullptr) {
  // Only ETRMClientError is caught here; another exception goes on to the test and fails it. When
  // nothing is raised, message keeps its old value.
  try {
    action();
  } catch (const ETRMClientError& e) {
    if (message)
      *message = e.Message();
    return e.SQLCode;
  }
  return -100;
}

}  // namespace

TEST(ClientErrors, TextsAreNumberedAndFormatted) {
  // ClientErrorText gives the raw template, so the %s of 78 is still in it. RaiseClientError fills
  // the template: 21 with QZDm.q names the component.
  EXPECT_STREQ(ClientErrorText(0), "Unknown error.");
  EXPECT_STREQ(ClientErrorText(38), "Can't \"open\" a non-select statement. Use ExecQuery.");
  EXPECT_STREQ(ClientErrorText(78),
               "%s is an Firebird 2 function. Please upgrade to Firebird 2 to use this "
               "functonality");
  AnsiString message;
  EXPECT_EQ(ClientErrorOf([] { RaiseClientError(21, {"QZDm.q"}); }, &message), 21);
  EXPECT_EQ(message, "Database not assigned for QZDm.q.");
  // A message built from a free format has no number in the table, so its code is -1.
  EXPECT_EQ(ClientErrorOf([] { RaiseClientErrorFmt("free %d", {5}); }, &message), -1);
  EXPECT_EQ(message, "free 5");
}

TEST(ClientErrors, ClosedConnectionAndInactiveTransaction) {
  // The form owns the components made with new below and frees them. Its name gives the "QZDm." in
  // front of their names in the messages.
  TComponent form;
  form.SetName("QZDm");
  auto* database = new TTRMDatabase(&form);
  database->SetName("db");
  auto* transaction = new TTRMTransaction(&form);
  transaction->SetName("trWrite");
  auto* lonely = new TTRMTransaction(&form);
  lonely->SetName("trLonely");
  auto* statement = new TComponent(&form);
  statement->SetName("q");
  // Declared after form and so destroyed before it, while the statement it refers to still exists.
  TTRMBase link(statement);

  struct Case {
    std::function<void()> action;
    Integer code;
    const char* message;
  };
  // The cases share these objects. lonely never gets a database and stops at 18; transaction gets
  // one just before Commit and so reaches the check for an active transaction, 15.
  const Case cases[] = {
      {[&] { database->GetDatabaseDialect(); }, 12,
       "QZDm.db: Cannot perform operation -- DB is not open."},
      {[&] { database->ForceClose(); }, 12, nullptr},
      {[&] { database->OpenConnection(true); }, 14, "Database name is missing."},
      {[&] { lonely->StartTransaction(); }, 18,
       "QZDm.trLonely :No databases are listed in transaction component."},
      {[&] {
         transaction->SetDefaultDatabase(database);
         transaction->Commit();
       },
       15, "QZDm.trWrite :Transaction is not active."},
      {[&] { link.CheckDatabase(); }, 21, "Database not assigned for QZDm.q."},
      {[&] { link.CheckTransaction(); }, 22, "Transaction not assigned for QZDm.q."},
      {[&] { database->SetSQLDialect(0); }, 61, "SQL Dialect invalid"},
  };
  for (const Case& c : cases) {
    AnsiString message;
    EXPECT_EQ(ClientErrorOf(c.action, &message), c.code) << message;
    // A null message, as for ForceClose, means that just the code is compared.
    if (c.message) {
      EXPECT_EQ(message, c.message);
    }
  }
}

TEST(ClientLibrary, MissingLibraryAndSharedObjects) {
  try {
    GetClientLibrary("/nonexistent/libnothing.so");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Can't load library /nonexistent/libnothing.so ");
  }
  IIBClientLibrary* a = GetClientLibrary("fbclient.dll");
  EXPECT_EQ(GetClientLibrary("fbclient.dll"), a);
  // The name is compared with regard to case, so the same name in capitals gets an object of its
  // own.
  EXPECT_NE(GetClientLibrary("FBCLIENT.DLL"), a);
  EXPECT_GE(a->ClientMajorVersion(), 3);
  EXPECT_FALSE(a->InClientCall());
}

TEST(ClientLibrary, StatusVectorIsPerThreadAndSearchable) {
  ISC_STATUS* status = StatusVector();
  // A counted string before the searched code.
  const ISC_STATUS words[] = {
      isc_arg_gds, 335544344, isc_arg_cstring, 3, reinterpret_cast<ISC_STATUS>("abc"),
      isc_arg_gds, 335544472, isc_arg_end};
  std::copy(std::begin(words), std::end(words), status);
  // The string fills slots 2 to 4 (kind, length, address), so the next pair starts at 5. A walk in
  // steps of two would take slot 4 for a kind and miss the code in slot 6.
  EXPECT_TRUE(CheckStatusVector({335544472}));
  // One match is enough: 1 is not in the vector, 335544344 is.
  EXPECT_TRUE(CheckStatusVector({1, 335544344}));
  EXPECT_FALSE(CheckStatusVector({335544721}));
  ISC_STATUS* other = nullptr;
  // The join makes sure that other is set before it is compared. The thread has ended by then, so
  // the address may be compared but not read through.
  std::thread([&] { other = StatusVector(); }).join();
  EXPECT_NE(other, status);
  // Clears the vector, which outlives this test on the same thread; the codes copied in above
  // would otherwise look like a real error.
  status[0] = 0;
  status[1] = 0;
}

TEST(ClientLibrary, ProbesDecideTheVersionAndGuardedCalls) {
  IIBClientLibrary* v5 = GetClientLibrary(FAKE_CLIENT_V5);
  EXPECT_EQ(v5->ClientMajorVersion(), 5);
  EXPECT_EQ(v5->ClientMinorVersion(), 0);
  ISC_QUAD date{};
  v5->isc_decode_date(&date, nullptr);  // bound: the stand-in ignores it
  struct Case {
    std::function<void()> call;
    const char* name;
  };
  isc_tr_handle tr = 0;
  isc_db_handle db = 0;
  // These entry points are missing from the library, yet it loads: the error comes at the call and
  // names the procedure and the library.
  const Case cases[] = {
      {[&] { v5->isc_rollback_retaining(StatusVector(), &tr); }, "isc_rollback_retaining"},
      {[&] { v5->isc_decode_timestamp(nullptr, nullptr); }, "isc_decode_timestamp"},
      {[&] { v5->isc_portable_integer(nullptr, 0); }, "isc_portable_integer"},
      {[&] { v5->fb_cancel_operation(StatusVector(), &db, 0); }, "fb_cancel_operation"},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      // Unlike FAIL, this does not leave the test, so the remaining cases still run.
      ADD_FAILURE() << c.name;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(),
                AnsiString("Can't find procedure ") + c.name + " in " + FAKE_CLIENT_V5);
    }
  }
  // An unloaded library keeps no address into it: every call raises.
  std::string path = FAKE_CLIENT_V5;
  // Turns /a/b.so into /a/./b.so: the same file under another name. It gets its own object, so the
  // unload below does not hit the one shared under the plain path.
  std::string other = path.substr(0, path.rfind('/')) + "/." + path.substr(path.rfind('/'));
  IIBClientLibrary* unloaded = GetClientLibrary(other);
  unloaded->UnloadClientLibrary();
  EXPECT_EQ(Raised<Exception>([&] { unloaded->isc_decode_date(&date, nullptr); }).Message,
            "Can't find procedure isc_decode_date in " + other);
  // A missing mandatory entry point fails the load each time it is asked for.
  for (int attempt = 0; attempt < 2; ++attempt)
    EXPECT_THROW(GetClientLibrary(FAKE_CLIENT_BROKEN), EOSError);
}
