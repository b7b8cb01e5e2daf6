// The database components written to a component stream and read into new
// ones, and their properties reached by name through the property registry,
// as the script adapters and the designer's inspector reach them.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "db/client/Conditions.h"
#include "db/client/TRMDatabase.h"
#include "db/client/TRMErrors.h"
#include "db/client/TRMTransaction.h"
#include "db/client/pTRMDatabase.h"
#include "db/client/pTRMQuery.h"
#include "db/client/pTrmErrorHandler.h"
#include "db/dataset/DataSetProps.h"
#include "db/dataset/DataSetsContainer.h"
#include "db/dataset/pTRMDataSet.h"
#include "platform/runtime/ComponentStreams.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/SysUtils.h"
#include "platform/runtime/TypInfo.h"
#include "tests/support/ConnectedFixture.h"
#include "tests/support/StreamTable.h"

using namespace stream_table;

namespace {

// Objects that only mirror values stored elsewhere (the parameter lines,
// the dataset's statement texts): reached by name, never stored; the
// conditions in their own stored form, "<name>.Data".
const TProfileRules kRules = {{"ConnectParams", "SQLs"}, [](TObject* value) {
                                // The pair is the suffix put after the property's name and the
                                // text stored there, so a query's Conditions are looked for in the
                                // stream as Conditions.Data, the name that the Written sets below
                                // use.
                                if (auto* conditions = dynamic_cast<TConditions*>(value))
                                  return std::pair<std::string, std::string>(".Data",
                                                                             conditions->ToText());
                                // Any other object gives an empty pair: it has no stored form of
                                // its own to announce here.
                                return std::pair<std::string, std::string>();
                              }};

// The names given here are the ones the value tables below refer to: "trRead", "trWrite", "db",
// "container" and "ds" are texts that must find a component under the same root. Renaming one here
// without changing the tables leaves a reference that finds nothing.
std::unique_ptr<TComponent> MakeRoot() {
  auto root = std::make_unique<TComponent>();
  root->SetName("Module");
  (new TpTRMDatabase(root.get()))->SetName("db");
  (new TpTRMTransaction(root.get()))->SetName("trRead");
  (new TpTRMTransaction(root.get()))->SetName("trWrite");
  (new TDataSetsContainer(root.get()))->SetName("container");
  (new TpTRMDataSet(root.get()))->SetName("ds");
  // Only the root is handed back; the five components were created with it as their owner and are
  // reached through it by name.
  return root;
}

// Gives a factory, not a component: each call makes a new T under the root it is passed, so the
// component written and the one read can live under different roots. The lambda captures nothing
// and can be kept in the case table after this function returns.
template <typename T>
std::function<TComponent*(TComponent*)> Subject() {
  return [](TComponent* root) {
    auto* subject = new T(root);
    // Differs from the names that MakeRoot uses, so the component tested does not clash with its
    // siblings.
    subject->SetName("subject");
    return subject;
  };
}

// Shared by both database cases as names to be reached but not stored; none of them has a value in
// kDatabaseValues or a place in kDatabaseWritten.
const std::vector<const char*> kDatabaseEvents = {
    "OnConnect",           "BeforeDisconnect",       "AfterDisconnect",
    "OnTimeout",           "OnIdleConnect",          "BeforeSaveBlobToSwap",
    "AfterSaveBlobToSwap", "BeforeLoadBlobFromSwap", "AfterLoadBlobFromSwap"};

// Values are given as text, whatever the property's type: a set in brackets, a component by its
// name under the root, a list with its lines parted by a line feed. DesignDBOptions is given the
// empty set and is still expected in the stream, so the empty set is not its default.
const std::vector<std::pair<const char*, const char*>> kDatabaseValues = {
    {"DBName", "server:/data/ledger.fdb"},
    {"DBParams", "user_name=CLERK\nlc_ctype=WIN1251"},
    {"LibraryName", "libfbclient.so.2"},
    {"SQLDialect", "3"},
    {"DefaultTransaction", "trRead"},
    {"DefaultUpdateTransaction", "trWrite"},
    {"Timeout", "600000"},
    {"AutoReconnect", "True"},
    {"UseLoginPrompt", "True"},
    {"UpperOldNames", "True"},
    {"SynchronizeTime", "False"},
    {"DesignDBOptions", "[]"},
    {"UseRepositories", "[urFieldsInfo]"},
    {"UseBlrToTextFilter", "True"},
};

// The same fourteen properties as in kDatabaseValues, under the names the stream uses: the only
// one that differs is DBParams, a list of lines, stored as DBParams.Strings. A property added to
// one table has to be added to the other.
const std::set<std::string> kDatabaseWritten = {
    "DBName",          "DBParams.Strings",   "LibraryName",
    "SQLDialect",      "DefaultTransaction", "DefaultUpdateTransaction",
    "Timeout",         "AutoReconnect",      "UseLoginPrompt",
    "UpperOldNames",   "SynchronizeTime",    "DesignDBOptions",
    "UseRepositories", "UseBlrToTextFilter"};

// Each case lists, in this order, its title, the factory, the values to set, the names the stream
// must hold and the names that only have to be reachable; one case adds a sixth list, of names
// that must stay out of the stream.
std::vector<TStreamCase> StreamCases() {
  std::vector<TStreamCase> cases;
  cases.push_back({"TTRMDatabase", Subject<TTRMDatabase>(), kDatabaseValues, kDatabaseWritten,
                   kDatabaseEvents});

  // Starts from copies of the shared tables, so what is appended below does not reach the
  // TTRMDatabase case already in the list.
  TStreamCase extended{"TpTRMDatabase", Subject<TpTRMDatabase>(), kDatabaseValues, kDatabaseWritten,
                       kDatabaseEvents};
  // A dotted name leads into an object held by the component: CacheSchemaOptions.LocalCacheFile is
  // the LocalCacheFile of its CacheSchemaOptions. The stream keeps the same dotted name, as the
  // Written names below show.
  extended.Values.insert(extended.Values.end(),
                         {{"AliasName", "no-such-alias-of-the-stream-test"},
                          {"SaveAliasParamsAfterConnect", "False"},
                          {"WaitForRestoreConnect", "10"},
                          {"CacheSchemaOptions.LocalCacheFile", "ledger.cache"},
                          {"CacheSchemaOptions.AutoSaveToFile", "True"},
                          {"CacheSchemaOptions.AutoLoadFromFile", "True"},
                          {"CacheSchemaOptions.ValidateAfterLoad", "False"}});
  extended.Written.insert({"AliasName", "SaveAliasParamsAfterConnect", "WaitForRestoreConnect",
                           "CacheSchemaOptions.LocalCacheFile", "CacheSchemaOptions.AutoSaveToFile",
                           "CacheSchemaOptions.AutoLoadFromFile",
                           "CacheSchemaOptions.ValidateAfterLoad"});
  extended.Published.insert(
      extended.Published.end(),
      {"BeforeConnect", "OnLogin", "AfterConnect", "OnLostConnect", "OnErrorRestoreConnect",
       "AfterRestoreConnect", "BeforeStartTransaction", "AfterStartTransaction",
       "BeforeEndTransaction", "AfterEndTransaction", "About"});
  // Added only now because push_back copies the case: anything appended to it afterwards would be
  // lost.
  cases.push_back(extended);

  // The login values live in the parameter lines, and are stored there.
  cases.push_back({"TTRMDatabase.ConnectParams",
                   Subject<TTRMDatabase>(),
                   {{"ConnectParams.UserName", "CLERK"},
                    {"ConnectParams.RoleName", "BOOKKEEPER"},
                    {"ConnectParams.CharSet", "win1251"},
                    {"ConnectParams.IB2007.InstanceName", "ledger"}},
                   {"DBName", "DBParams.Strings"},
                   {"ConnectParams.Password"}});

  // Active is only reached by name here, as no transaction is started;
  // ConnectionOpensWhenLoadedAndAMissingDatabaseFailsThen covers it being stored for a running
  // one.
  cases.push_back({"TTRMTransaction",
                   Subject<TTRMTransaction>(),
                   {{"DefaultDatabase", "db"},
                    {"TRParams", "read\nconcurrency"},
                    {"Timeout", "1000"},
                    {"TimeoutAction", "TACommit"}},
                   {"DefaultDatabase", "TRParams.Strings", "Timeout", "TimeoutAction"},
                   {"Active", "OnTimeout"}});
  // Despite its name, tpbDefault is not the default of TPBMode, since it is expected in the
  // stream. In this mode the lines of TRParams are the component's own and are stored with it,
  // unlike in the next case.
  cases.push_back({"TpTRMTransaction",
                   Subject<TpTRMTransaction>(),
                   {{"TPBMode", "tpbDefault"},
                    {"TRParams", "read\nconcurrency"},
                    {"UserKindTransaction", "Reports"},
                    {"Timeout", "1000"}},
                   {"TPBMode", "TRParams.Strings", "UserKindTransaction", "Timeout"},
                   {"BeforeStart", "AfterStart", "BeforeEnd", "AfterEnd", "BeforeSQLExecute",
                    "AfterSQLExecute"}});
  // With a preset the lines are the preset's: not stored.
  cases.push_back({"TpTRMTransaction with a preset",
                   Subject<TpTRMTransaction>(),
                   {{"TPBMode", "tpbRepeatableRead"}, {"TRParams", "read\nconcurrency"}},
                   {"TPBMode"},
                   {},
                   {"TRParams.Strings"}});

  // Just two of the words are changed, so just these two are stored; Index and Exception keep
  // their defaults and are only reached by name.
  cases.push_back({"TpTrmErrorHandler",
                   Subject<TpTrmErrorHandler>(),
                   {{"Options", "[oeForeignKey,oeCheck]"},
                    {"ErrorLexems.Constraint", "restriction"},
                    {"ErrorLexems.At", "line"}},
                   {"Options", "ErrorLexems.Constraint", "ErrorLexems.At"},
                   {"OnTRMErrorEvent", "ErrorLexems.Index", "ErrorLexems.Exception"}});

  // Used by both query cases. The Transaction named is trWrite and the Database is db, both made
  // by MakeRoot. Conditions holds one named condition to a line: BIG is SUMMA > 1000, FIRST is NMR
  // < 10.
  const std::vector<std::pair<const char*, const char*>> queryValues = {
      {"SQL", "select NMR from BOOK where NMR > :N"},
      {"Transaction", "trWrite"},
      {"Database", "db"},
      {"GoToFirstRecordOnExecute", "False"},
      {"ParamCheck", "False"},
      {"Conditions", "BIG=SUMMA > 1000\nFIRST=NMR < 10"},
  };
  // Two names differ from those in queryValues: the text lines go to SQL.Strings and the
  // conditions to Conditions.Data, the suffix that kRules gives.
  const std::set<std::string> queryWritten = {"SQL.Strings", "Transaction",
                                              "Database",    "GoToFirstRecordOnExecute",
                                              "ParamCheck",  "Conditions.Data"};
  cases.push_back(
      {"TTRMQuery", Subject<TTRMQuery>(), queryValues, queryWritten, {"Options", "OnSQLChanging"}});
  // Takes the common values as they are, and gets the property that TTRMQuery's case does not list
  // in the next lines.
  TStreamCase query{"TpTRMQuery",
                    Subject<TpTRMQuery>(),
                    queryValues,
                    queryWritten,
                    {"OnExecuteError", "About", "BeforeExecute", "AfterExecute"}};
  // A value off its default must be in both tables: with Description missing from Written, the
  // stream would hold a name that the case does not expect.
  query.Values.push_back({"Description", "Entries of the book"});
  query.Written.insert("Description");
  cases.push_back(query);
  cases.push_back({"TpTRMStoredProc",
                   Subject<TpTRMStoredProc>(),
                   {{"StoredProcName", "BOOK_SEL"}, {"Description", "Book"}},
                   {"StoredProcName", "Description"},
                   {}});
  // OrderInList and Description are expected in the stream although no value is set for them, so
  // Written is not simply the list of names in Values here.
  cases.push_back(
      {"TpTRMUpdateObject",
       Subject<TpTRMUpdateObject>(),
       {{"DataSet", "ds"},
        {"KindUpdate", "ukInsert"},
        {"Active", "False"},
        {"ExecuteOrder", "oeAfterDefault"}},
       // Texts are always stored, an empty Description too.
       {"DataSet", "OrderInList", "KindUpdate", "Active", "ExecuteOrder", "Description"},
       {}});

  // Shared by both dataset cases. Transaction and UpdateTransaction name different components,
  // trRead and trWrite, so a mix-up of the two references would show in the comparison.
  const std::vector<std::pair<const char*, const char*>> dataSetValues = {
      {"Transaction", "trRead"},
      {"Database", "db"},
      {"UpdateTransaction", "trWrite"},
      {"AutoCommit", "True"},
      {"RefreshTransactionKind", "tkUpdateTransaction"},
      {"SelectSQL", "select NMR, NAME from BOOK"},
      {"InsertSQL", "insert into BOOK (NMR, NAME) values (:NMR, :NAME)"},
      {"UpdateSQL", "update BOOK set NAME = :NAME where NMR = :OLD_NMR"},
      {"DeleteSQL", "delete from BOOK where NMR = :OLD_NMR"},
      {"RefreshSQL", "select NMR, NAME from BOOK where NMR = :NMR"},
      {"Conditions", "NAMED=NAME is not null"},
      {"Options", "[poTrimCharFields,poRefreshDeletedRecord]"},
      {"PrepareOptions", "[psGetOrderInfo]"},
      {"DetailConditions", "[dcForceOpen]"},
      {"CacheModelOptions.BufferChunks", "64"},
      {"CacheModelOptions.PlanForDescSQLs", "PLAN (BOOK ORDER RDB$PRIMARY1)"},
      {"CacheModelOptions.BlobCacheLimit", "5"},
      {"AutoUpdateOptions.UpdateTableName", "BOOK B"},
      {"AutoUpdateOptions.KeyFields", "NMR"},
      {"AutoUpdateOptions.AutoReWriteSqls", "True"},
      {"AutoUpdateOptions.CanChangeSQLs", "True"},
      {"AutoUpdateOptions.GeneratorName", "GEN_BOOK_ID"},
      {"AutoUpdateOptions.UpdateOnlyModifiedFields", "True"},
      {"AutoUpdateOptions.WhenGetGenID", "wgBeforePost"},
      {"AutoUpdateOptions.GeneratorStep", "2"},
      {"AutoUpdateOptions.ParamsToFieldsLinks", "P_NMR=NMR"},
      {"AutoUpdateOptions.AutoParamsToFields", "True"},
      {"AutoUpdateOptions.SeparateBlobUpdate", "True"},
      {"AutoUpdateOptions.UseExecuteBlock", "True"},
      {"AutoUpdateOptions.UseReturningFields", "[rfKeyFields]"},
      {"AllowedUpdateKinds", "[ukModify]"},
      {"CachedUpdates", "True"},
      {"UpdateRecordTypes", "[cusUnmodified,cusDeleted]"},
      {"UniDirectional", "True"},
      {"FieldOriginRule", "forNoRule"},
      {"SQLScreenCursor", "-11"},
  };
  // Derived from the values to keep the two in step: a property added above is expected in the
  // stream without further change, unless it is stored under another name. The 36 names stay 36
  // after the renaming below, and Filter makes them 37.
  std::set<std::string> dataSetWritten;
  for (const auto& [name, value] : dataSetValues)
    dataSetWritten.insert(name);
  for (const char* list : {"SelectSQL", "InsertSQL", "UpdateSQL", "DeleteSQL", "RefreshSQL",
                           "AutoUpdateOptions.ParamsToFieldsLinks"}) {
    // The plain name has to go, not just gain a companion: the stream holds SelectSQL.Strings and
    // no SelectSQL, and the set must match it exactly.
    dataSetWritten.erase(list);
    dataSetWritten.insert(std::string(list) + ".Strings");
  }
  // The same exchange for the conditions, whose suffix is .Data and not .Strings.
  dataSetWritten.erase("Conditions");
  dataSetWritten.insert("Conditions.Data");
  dataSetWritten.insert("Filter");  // a text: always stored
  // The texts under SQLs are only reached by name: they mirror SelectSQL and RefreshSQL, which are
  // stored under their own names.
  cases.push_back({"TTRMDataSet",
                   Subject<TTRMDataSet>(),
                   dataSetValues,
                   dataSetWritten,
                   {"SQLs.SelectSQL", "SQLs.RefreshSQL", "OnFieldChange"}});
  TStreamCase extendedDataSet{
      "TpTRMDataSet",
      Subject<TpTRMDataSet>(),
      dataSetValues,
      dataSetWritten,
      {"OnPostError", "OnDeleteError", "OnLockError", "OnAskRecordCount", "About",
       "OnApplyDefaultValue", "OnApplyFieldRepository", "OnLockSQLText"}};
  // Five more values for the extended dataset, with the same five names added to Written, so 42
  // names are expected in all. Container refers to the component that MakeRoot names "container".
  extendedDataSet.Values.insert(extendedDataSet.Values.end(),
                                {{"DefaultFormats.NumericDisplayFormat", "#,##0.00"},
                                 {"DefaultFormats.DisplayFormatDate", "dd.mm.yy"},
                                 {"DataSet_ID", "7"},
                                 {"Description", "The book"},
                                 {"Container", "container"}});
  extendedDataSet.Written.insert({"DefaultFormats.NumericDisplayFormat",
                                  "DefaultFormats.DisplayFormatDate", "DataSet_ID", "Description",
                                  "Container"});
  cases.push_back(extendedDataSet);
  return cases;
}

}  // namespace

// Each component with every stored property off its default is written,
// read into a new one and compared value by value; the stream holds exactly
// the values that differ from their defaults and pass their stored rules.
// Then a stream of only some of the records: the others keep their defaults.
TEST(ComponentStreams, DatabaseComponentsStoreTheirPublishedProperties) {
  // The try stands inside the loop, so an exception in one case is reported under its title and
  // the cases after it still run.
  for (const TStreamCase& c : StreamCases())
    try {
      // MakeRoot is passed as a function, not called here, so that a new set of components can be
      // made whenever one is needed.
      RoundTrip(c, MakeRoot, kRules);
    } catch (const Exception& e) {
      ADD_FAILURE() << c.Title << ": " << e.Message();
    }
}

// Under ddoNotSavePassword neither the parameter lines nor the login values
// carry the password into the stream.
TEST(ComponentStreams, PasswordStaysOutOfTheStream) {
  // The database is a local object owned by the root. Declared after it, it is destroyed first,
  // while its owner still exists.
  auto root = MakeRoot();
  TTRMDatabase database(root.get());
  database.DBParams()->SetText("user_name=CLERK\npassword=Secret-77");
  database.DesignDBOptions = {ddoNotSavePassword};
  std::string text;
  // All names and values are joined into one string, so the password is searched for in whatever
  // property it might turn up, not just in DBParams.
  for (const auto& [name, value] : Write(root.get(), &database))
    text += name + "=" + value + ";";
  // Shows that the parameter lines were written at all; without it an empty stream would pass the
  // check for the password.
  EXPECT_NE(text.find("CLERK"), std::string::npos) << text;
  EXPECT_EQ(text.find("Secret-77"), std::string::npos) << text;
  // The password is left out of the stream only: the component written still has it.
  EXPECT_EQ(database.ConnectParams()->Password(), "Secret-77");
}

// An open connection stores Connected, its started default transaction
// Active; loaded again, the connection opens and starts the transaction only
// once everything is read. A stream that names a missing database reads
// without connecting and fails at the end of loading with the server's
// error naming the file.
TEST(ComponentStreams, ConnectionOpensWhenLoadedAndAMissingDatabaseFailsThen) {
  // Declared before the components that connect to its file, so it outlives them.
  TestDatabase files;
  const std::string file = files.Create("stored.fdb");
  // Kept outside the block: the records are read again after the components they came from are
  // gone.
  TRecords database, transaction;
  {
    TComponent root;
    auto* db = new TTRMDatabase(&root);
    db->SetName("db");
    auto* tr = new TTRMTransaction(&root);
    tr->SetName("tr");
    OpenTestConnection(*db, file);
    db->SetDefaultTransaction(tr);
    // Both states must be in effect when the components are written, as Connected and Active are
    // stored only for an open connection and a running transaction.
    tr->StartTransaction();
    database = Write(&root, db);
    transaction = Write(&root, tr);
    // Ended after both are written, and before the root goes out of scope with its components.
    tr->Commit();
  }
  EXPECT_EQ(NamesOf(database).count("Connected"), 1u);
  EXPECT_EQ(NamesOf(transaction).count("Active"), 1u);
  {
    TComponent root;
    auto* db = new TTRMDatabase(&root);
    db->SetName("db");
    auto* tr = new TTRMTransaction(&root);
    tr->SetName("tr");
    // The last argument, false, leaves the call of Loaded to the test, which can then look at the
    // state between reading and loading. Both components exist under their stored names before
    // anything is read, so a reference by name finds its new target.
    Read(&root, tr, transaction, false);
    Read(&root, db, database, false);
    EXPECT_FALSE(db->Connected());
    EXPECT_FALSE(tr->Active());
    // The connection is loaded first, as the transaction can only be started on one that is open.
    db->Loaded();
    tr->Loaded();
    EXPECT_TRUE(db->Connected());
    EXPECT_TRUE(tr->Active());
    // The reference was stored as the name "tr" and now leads to the new transaction, not to the
    // one that was written.
    EXPECT_EQ(db->DefaultTransaction(), tr);
    tr->Commit();
  }

  // The folder exists, but no file of this name was created in it.
  const std::string missing = files.Folder() + "/missing.fdb";
  TRecords stored;
  {
    TComponent root;
    TTRMDatabase closed(&root);
    SetTestLogin(closed);
    closed.SetDBName(missing.c_str());
    // A database that was never opened stores no Connected, so reading its records alone would not
    // lead to a connection.
    EXPECT_EQ(NamesOf(Write(&root, &closed)).count("Connected"), 0u);
    stored = Write(&root, &closed);
  }
  // Hence the flag is added by hand, in the stream's own form: a single byte, the type mark that
  // stands for True without any data after it.
  stored.emplace_back("Connected", std::string(1, char(vaTrue)));
  TComponent root;
  TTRMDatabase loaded(&root);
  EXPECT_NO_THROW(Read(&root, &loaded, stored, false));
  EXPECT_FALSE(loaded.Connected());
  // The error has to come from Loaded, since the reading above is required not to throw.
  const TRaised raised = Raised<ETRMInterBaseError>([&] { loaded.Loaded(); });
  EXPECT_NE(raised.Message.find("missing.fdb"), AnsiString::npos) << raised.Message;
  EXPECT_FALSE(loaded.Connected());
  // The failed connection leaves the name that was read in place.
  EXPECT_EQ(loaded.DBName(), missing);
}
