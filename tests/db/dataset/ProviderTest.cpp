// The extended dataset's provider-support operations over a real embedded
// database, called through the provider's interface: command words and
// their parameters, table, key and quote answers, free statements with and
// without a result set, parameters both ways, update errors, and deltas
// applied through the dataset's statements, update objects and generator.
#include <gtest/gtest.h>

#include <map>

#include "db/dataset/pTRMDataSet.h"
#include "platform/data/FieldTypes.h"
#include "platform/runtime/FmtBcd.h"
#include "platform/runtime/FormatSettings.h"
#include "tests/db/dataset/RepositoryFixture.h"

namespace {

// A delta as a provider hands it over: fields with a new and an old value
// each (an unassigned new value means "not changed").
class TDelta : public TDataSet {
 public:
  TDelta() : TDataSet(nullptr) {}

  // The field belongs to the delta, which frees it; the pointer is returned so that a caller can
  // set provider flags. Null, in contrast to an unassigned value, is a real new value and writes a
  // null.
  template <class F>
  F* Add(const AnsiString& name, const Variant& newValue, const Variant& oldValue) {
    auto* field = new F(this);
    field->SetFieldName(name);
    field->SetDataSet(this);
    FNew[field] = newValue;
    FOld[field] = oldValue;
    return field;
  }

  // Every state other than dsNewValue gets the old value. The answer comes from the two maps and
  // not from a record buffer, so a delta works without being opened.
  Variant GetStateFieldValue(TDataSetState state, TField* field) override {
    return state == dsNewValue ? FNew[field] : FOld[field];
  }

 private:
  std::map<TField*, Variant> FNew, FOld;
};

// BOOK holds two rows, 1 'First' and 2 'Second', and the tests share them. A test that changes
// them rolls its transaction back or, after a commit, restores the values through RunCommitted;
// otherwise the counts and names other tests expect no longer match.
class ProviderTest : public RepositoryTest {
 protected:
  void SetUp() override {
    db = Connect(withoutTables);
    tr = std::make_unique<TTRMTransaction>();
    tr->SetDefaultDatabase(db);
    ds = std::make_unique<TpTRMDataSet>();
    ds->SetName("ds");
    ds->SetDatabase(db);
    ds->SetTransaction(tr.get());
    provider = ds.get();
  }
  // The dataset goes before the transaction it is attached to. A transaction still open, because a
  // test opened the dataset or stopped at a failed assertion, is rolled back so that its changes
  // don't stay.
  void TearDown() override {
    ds.reset();
    if (tr->Active())
      tr->RollBack();
    tr.reset();
    RepositoryTest::TearDown();
  }

  // Rows as another transaction sees them.
  Integer Count(const AnsiString& where) {
    return static_cast<Integer>(QueryCommitted(db, "select count(*) from BOOK where " + where));
  }
  // Rows as the dataset's own transaction sees them.
  Integer CountInTransaction(const AnsiString& where) {
    Variant count;
    db->QueryValue("select count(*) from BOOK where " + where, 0, tr.get(), false, count);
    return static_cast<Integer>(count);
  }

  TTRMDatabase* db = nullptr;
  std::unique_ptr<TTRMTransaction> tr;
  std::unique_ptr<TpTRMDataSet> ds;
  IProviderSupport* provider = nullptr;
};

TEST_F(ProviderTest, TheDataSetIsAProvidersDataSet) {
  TDataSet* asDataSet = ds.get();
  EXPECT_EQ(dynamic_cast<IProviderSupport*>(asDataSet), provider);
  EXPECT_TRUE(provider->PSIsSQLBased());
  EXPECT_TRUE(provider->PSIsSQLSupported());
}

TEST_F(ProviderTest, CommandWordsEndOrReportTheUpdateTransaction) {
  provider->PSStartTransaction();
  ASSERT_TRUE(provider->PSInTransaction());

  provider->PSSetCommandText(u"TRM$GET_INTRANSACTION");
  EXPECT_EQ(provider->PSGetCommandText(), u"TRM$GET_INTRANSACTION");
  provider->PSExecute();
  TParams* params = provider->PSGetParams();
  ASSERT_EQ(params->Count(), 1);
  EXPECT_EQ(params->Items(0)->Name(), "Active");
  EXPECT_EQ(params->Items(0)->DataType(), ftBoolean);
  EXPECT_EQ(params->Items(0)->ParamType(), ptOutput);
  EXPECT_TRUE(params->Items(0)->AsBoolean());
  // The command is used up: the select text is the command again.
  ds->SelectSQL()->SetText("select * from BOOK");
  // The select is kept as a list of lines, and its text ends each line with a line break, hence
  // the \r\n.
  EXPECT_EQ(provider->PSGetCommandText(), u"select * from BOOK\r\n");

  provider->PSSetCommandText(u"TRM$ROLLBACK");
  provider->PSExecute();
  EXPECT_FALSE(provider->PSInTransaction());
  provider->PSGetParams();

  provider->PSStartTransaction();
  provider->PSExecuteStatement(u"update BOOK set NAME = 'Committed' where ID = 1", nullptr,
                               nullptr);
  provider->PSSetCommandText(u"TRM$COMMIT");
  provider->PSExecute();
  EXPECT_FALSE(provider->PSInTransaction());
  EXPECT_EQ(Count("NAME = 'Committed'"), 1);

  provider->PSSetCommandText(u"TRM$GET_INTRANSACTION");
  // Asked without PSExecute: reading the parameters is enough to get this word's answer.
  EXPECT_FALSE(provider->PSGetParams()->Items(0)->AsBoolean());
  provider->PSEndTransaction(true);  // nothing to end
  RunCommitted(db, {"update BOOK set NAME = 'First' where ID = 1"});
}

TEST_F(ProviderTest, TableKeyAndQuoteAnswers) {
  struct TCase {
    AnsiString select;
    AnsiString updateTable;
    const char16_t* table;
  };
  // The table named in the options wins if the select uses it: T2 is taken, while OTHER gives way
  // to BOOK, the first table of the select. Without a select the answer is empty, whatever the
  // options say. Quoted names keep their quotes.
  const TCase cases[] = {
      {"select * from BOOK b join T2 t on t.A = b.ID", "T2", u"T2"},
      {"select * from BOOK b join T2 t on t.A = b.ID", "OTHER", u"BOOK"},
      {"select * from BOOK", "", u"BOOK"},
      {"", "BOOK", u""},
      {"select * from \"Docs\" d join \"Tags\" t on t.\"Id\" = d.\"Id\"", "\"Tags\"", u"\"Tags\""},
      {"select * from \"Книги\" k"_a, "", u"\"Книги\""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.select);
    ds->SelectSQL()->SetText(c.select);
    ds->AutoUpdateOptions()->SetUpdateTableName(c.updateTable);
    EXPECT_EQ(provider->PSGetTableName(), c.table);
  }
  EXPECT_EQ(provider->PSGetQuoteChar(), u"\"");
  // In dialect 1 double quotes don't delimit names, so there is no quote character to report.
  // Dialect 3 is set again before the connection is used further.
  db->SetSQLDialect(1);
  EXPECT_EQ(provider->PSGetQuoteChar(), u"");
  db->SetSQLDialect(3);

  ds->AutoUpdateOptions()->SetKeyFields("ID");
  ds->SelectSQL()->SetText("select * from BOOK");
  ds->Open();
  EXPECT_EQ(provider->PSGetKeyFields(), u"ID");
  // A field flagged pfInKey takes precedence: NAME replaces the ID of the options. The dataset has
  // to be open by now, as its fields come into being with Open.
  ds->FieldByName("NAME")->SetProviderFlags({pfInKey});
  EXPECT_EQ(provider->PSGetKeyFields(), u"NAME");
}

TEST_F(ProviderTest, FreeStatementsNumberTheirQuestionMarks) {
  // Numbering doesn't look at quotes: the mark inside '?' becomes :Param1 too and uses up a
  // number, so the last one is :Param2.
  EXPECT_EQ(TpTRMProviderSupport::NumberQuestionMarks("a = ? and b = '?' and c = ?"),
            "a = :Param0 and b = ':Param1' and c = :Param2");

  // The parameters have no names and are matched by position, the first to Param0 and the second
  // to Param1. A statement with fewer marks leaves the rest unused.
  TParams params;
  params.CreateParam(ftInteger, "", ptInput)->SetAsInteger(1);
  params.CreateParam(ftInteger, "", ptInput)->SetAsInteger(2);
  std::unique_ptr<TDataSet> rows;
  EXPECT_EQ(provider->PSExecuteStatement(u"select NAME from BOOK where ID >= ? and ID <= ?",
                                         &params, &rows),
            2);
  ASSERT_NE(rows, nullptr);
  EXPECT_TRUE(rows->Active());
  EXPECT_EQ(rows->FieldByName("NAME")->AsString(), "First");

  EXPECT_EQ(provider->PSExecuteStatement(u"select ID from BOOK where ID > ?", &params, nullptr), 1);
  provider->PSStartTransaction();
  EXPECT_EQ(provider->PSExecuteStatement(u"update BOOK set SUMMA = SUMMA + ? where ID <= ?",
                                         &params, nullptr),
            2);
  // A statement without rows answers the rows it changed, result set or not.
  std::unique_ptr<TDataSet> none;
  EXPECT_EQ(
      provider->PSExecuteStatement(u"update BOOK set NAME = NAME where ID >= ?", &params, &none),
      2);
  tr->RollBack();
}

TEST_F(ProviderTest, ParametersGoBothWays) {
  ds->SelectSQL()->SetText(
      "select * from BOOK where ID = :ID and NAME = :NAME and SUMMA = :SUMMA and 1 = :X");
  // Types come from the server's description of the statement, so it is prepared before values are
  // set and the list is read.
  ds->Prepare();
  TParams given;
  given.CreateParam(ftInteger, "ID", ptInput)->SetAsInteger(2);
  given.CreateParam(ftString, "NAME", ptInput)->SetAsString("Second");
  // The statement has no such parameter, and the value is passed over without an error. SUMMA, in
  // turn, isn't given and stays null in the mirror.
  given.CreateParam(ftString, "MISSING", ptInput)->SetAsString("ignored");
  provider->PSSetParams(&given);

  TParams* mirror = provider->PSGetParams();
  ASSERT_EQ(mirror->Count(), 4);
  struct TExpected {
    const char* name;
    TFieldType type;
  };
  const TExpected expected[] = {
      {"ID", ftInteger}, {"NAME", ftString}, {"SUMMA", ftFloat}, {"X", ftInteger}};
  for (Integer i = 0; i < 4; ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(mirror->Items(i)->Name(), expected[i].name);
    EXPECT_EQ(mirror->Items(i)->DataType(), expected[i].type);
    EXPECT_EQ(mirror->Items(i)->ParamType(), ptInput);
  }
  EXPECT_EQ(mirror->Items(0)->AsInteger(), 2);
  EXPECT_EQ(mirror->Items(1)->AsString(), "Second");
  EXPECT_TRUE(mirror->Items(2)->IsNull());
  // Asked again, the list is filled anew rather than grown.
  EXPECT_EQ(provider->PSGetParams()->Count(), 4);
}

TEST_F(ProviderTest, UpdateErrorsCarryTheServersCode) {
  ds->SelectSQL()->SetText("select * from BOOK");
  std::unique_ptr<EProviderUpdateError> first;
  try {
    provider->PSExecuteStatement(u"insert into BOOK (ID) values (1)", nullptr, nullptr);
    FAIL() << "no error";
  } catch (const ETRMError&) {
    // Called inside the handler because std::current_exception gives the error just there. The
    // result keeps it in OriginalException and stays usable after the handler ends.
    first = provider->PSGetUpdateException(std::current_exception(), nullptr);
  }
  ASSERT_NE(first, nullptr);
  // -803 is the SQL code for a duplicate key, not the longer server code that ETRMError carries in
  // IBErrorCode.
  EXPECT_EQ(first->ErrorCode, -803);
  EXPECT_EQ(first->PreviousError, 0);
  EXPECT_EQ(first->Context, "");
  EXPECT_NE(first->Message().find("PK_BOOK"), AnsiString::npos);
  EXPECT_TRUE(first->OriginalException);

  std::exception_ptr plain;
  try {
    throw Exception("plain");
  } catch (...) {
    plain = std::current_exception();
  }
  // Passing the earlier error chains the two: its -803 becomes PreviousError. A plain exception
  // has no SQL code, so its own ErrorCode is 0.
  std::unique_ptr<EProviderUpdateError> second = provider->PSGetUpdateException(plain, first.get());
  EXPECT_EQ(second->Message(), "plain");
  EXPECT_EQ(second->ErrorCode, 0);
  EXPECT_EQ(second->PreviousError, -803);
  tr->RollBack();
}

TEST_F(ProviderTest, DeltasGoThroughTheDataSetsStatements) {
  ds->SelectSQL()->SetText("select * from BOOK");
  // Three forms of parameter: ?NEW_ and ?OLD_ pick one side of the delta, and a name without
  // prefix takes the new value or, if that is unassigned, the old one.
  ds->UpdateSQL()->SetText("update BOOK set NAME = ?NAME, SUMMA = ?NEW_SUMMA where ID = ?OLD_ID");
  ds->InsertSQL()->SetText("insert into BOOK (ID, NAME, SUMMA) values (?ID, ?NAME, ?SUMMA)");
  ds->DeleteSQL()->SetText("delete from BOOK where ID = ?OLD_ID");
  ds->AutoUpdateOptions()->SetKeyFields("ID");
  ds->AutoUpdateOptions()->GeneratorName = "G_BOOK";
  ds->AutoUpdateOptions()->WhenGetGenID = wgBeforePost;
  ds->AutoCommit = true;

  {
    TDelta delta;
    delta.Add<TIntegerField>("ID", Unassigned(), 2);
    delta.Add<TStringField>("NAME", Unassigned(), "Second");  // unchanged: old value
    delta.Add<TBCDField>("SUMMA",
                         VarFMTBcdCreate(StrToBcd(AnsiString("12345678901") +
                                                  FormatSettings.DecimalSeparator + "23")),
                         20);
    EXPECT_TRUE(provider->PSUpdateRecord(ukModify, &delta));
  }
  // Seen from another transaction: committed.
  EXPECT_EQ(Count("ID = 2 and NAME = 'Second' and SUMMA = 12345678901.23"), 1);

  {
    TDelta delta;
    // 999 is there to be overruled: the options name ID as the key and G_BOOK as the generator to
    // ask before the post, so the insert must take 101 instead.
    delta.Add<TIntegerField>("ID", 999, Null())->SetProviderFlags({pfInKey});
    delta.Add<TStringField>("NAME", "Новая"_a, Null());
    delta.Add<TBCDField>("SUMMA", Null(), Null());
    EXPECT_TRUE(provider->PSUpdateRecord(ukInsert, &delta));
  }
  // The key came from the generator, not from the delta.
  EXPECT_EQ(Count("ID = 101 and SUMMA is null"), 1);
  EXPECT_EQ(Count("ID = 999"), 0);

  {
    TDelta delta;
    delta.Add<TIntegerField>("ID", Unassigned(), 101);
    EXPECT_TRUE(provider->PSUpdateRecord(ukDelete, &delta));
  }
  EXPECT_EQ(Count("ID = 101"), 0);
  RunCommitted(db, {"update BOOK set SUMMA = 20 where ID = 2"});
}

TEST_F(ProviderTest, UpdateObjectsAndTheHandlerDecideWhatCountsAsApplied) {
  ds->SelectSQL()->SetText("select * from BOOK");
  TDelta delta;
  // The ID has no new value, so ?ID and ?OLD_ID both give 1. NAME has both, and the statements
  // below depend on which one they ask for.
  delta.Add<TIntegerField>("ID", Unassigned(), 1);
  delta.Add<TStringField>("NAME", "Renamed", "First");
  // Nothing to run: not applied.
  EXPECT_FALSE(provider->PSUpdateRecord(ukModify, &delta));

  std::vector<AnsiString> order;
  auto* before = new TpTRMUpdateObject(ds.get());
  before->SetDatabase(db);
  before->SetTransaction(tr.get());
  before->SetDataSet(ds.get());
  before->SetKindUpdate(ukModify);
  // Looks for the old name, so it finds its row only while the dataset's own statement hasn't
  // renamed it yet. The default order puts it first.
  before->SQL()->SetText("update BOOK set SUMMA = 1 where ID = ?OLD_ID and NAME = ?OLD_NAME");
  before->AfterExecute = [&](TObject*) { order.push_back("before"); };
  auto* after = new TpTRMUpdateObject(ds.get());
  after->SetDatabase(db);
  after->SetTransaction(tr.get());
  after->SetDataSet(ds.get());
  after->SetKindUpdate(ukModify);
  after->ExecuteOrder = oeAfterDefault;
  // Adds to what the first object set: 1 + 1 gives 2. In the reverse order SUMMA would end at 1.
  after->SQL()->SetText("update BOOK set SUMMA = SUMMA + 1 where ID = ?ID");
  after->AfterExecute = [&](TObject*) { order.push_back("after"); };
  auto* inactive = new TpTRMUpdateObject(ds.get());
  inactive->SetDatabase(db);
  inactive->SetTransaction(tr.get());
  inactive->SetDataSet(ds.get());
  inactive->SetKindUpdate(ukModify);
  inactive->Active = false;
  // Would empty the table if it ran; the count of two rows after the update shows that an inactive
  // object is passed over.
  inactive->SQL()->SetText("delete from BOOK");
  ds->UpdateSQL()->SetText("update BOOK set NAME = ?NEW_NAME where ID = ?OLD_ID");
  ds->UpdateQuery()->AfterExecute = [&](TObject*) { order.push_back("own"); };

  EXPECT_TRUE(provider->PSUpdateRecord(ukModify, &delta));
  EXPECT_EQ(order, (std::vector<AnsiString>{"before", "own", "after"}));
  // Read inside the dataset's transaction because the update isn't committed; the rollback that
  // follows restores the row.
  EXPECT_EQ(CountInTransaction("ID = 1 and NAME = 'Renamed' and SUMMA = 2"), 1);
  EXPECT_EQ(CountInTransaction("1 = 1"), 2);
  tr->RollBack();

  std::vector<TTRMUpdateAction> answers = {uaApplied, uaSkip};
  for (TTRMUpdateAction answer : answers) {
    // There is no delete statement, so the handler alone decides. The action comes in as uaFail,
    // and what the handler makes of it becomes the result: uaApplied counts as applied, uaSkip
    // doesn't.
    ds->OnUpdateRecord = [&](TDataSet* dataSet, TUpdateKind kind, TTRMUpdateAction& action) {
      EXPECT_EQ(dataSet, &delta);
      EXPECT_EQ(kind, ukDelete);
      EXPECT_EQ(action, uaFail);
      action = answer;
    };
    EXPECT_EQ(provider->PSUpdateRecord(ukDelete, &delta), answer == uaApplied);
  }
  EXPECT_EQ(Count("1 = 1"), 2);
}

TEST_F(ProviderTest, StartingNeedsADatabaseAndATransaction) {
  // Nothing is assigned yet, and the checks come in a fixed order: first the database, then the
  // transaction. The messages use the dataset's name, hence SetName.
  TpTRMDataSet bare;
  bare.SetName("bare");
  EXPECT_EQ(Raised<ETRMError>([&] { bare.PSStartTransaction(); }).Message,
            "Database not assigned for bare.");
  bare.SetDatabase(db);
  EXPECT_EQ(Raised<ETRMError>([&] { bare.PSStartTransaction(); }).Message,
            "Transaction not assigned for bare.");
  bare.PSSetCommandText(u"TRM$COMMIT");
  EXPECT_EQ(Raised<ETRMError>([&] { bare.PSExecute(); }).Message,
            "Transaction not assigned for bare.");
  // Starting a transaction on a closed connection has to open the connection first.
  db->Close();
  ds->PSStartTransaction();
  EXPECT_TRUE(db->Connected());
  EXPECT_TRUE(ds->PSInTransaction());
  ds->PSEndTransaction(false);
  EXPECT_FALSE(ds->PSInTransaction());
}

TEST_F(ProviderTest, ResetReopensAnActiveDataSet) {
  ds->SelectSQL()->SetText("select * from BOOK order by ID");
  provider->PSReset();
  EXPECT_FALSE(ds->Active());
  ds->Open();
  // Moves off the first record, so that finding ID 1 after the reset proves a return to the start.
  ds->Last();
  provider->PSReset();
  EXPECT_TRUE(ds->Active());
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 1);
}

// Over connections in UTF8 and NONE as in WIN1251: free statements, a delta
// and a command text with Russian texts find and change the rows they name.
TEST_F(ProviderTest, RussianFreeStatementsOverEveryCharacterSet) {
  // Each pass has its own connection, transaction and dataset, and starts from the original names
  // because the one before rolled back.
  for (const char* charset : {"WIN1251", "UTF8", "NONE"}) {
    SCOPED_TRACE(charset);
    TTRMDatabase* other = Connect(withoutTables, charset);
    TTRMTransaction transaction;
    transaction.SetDefaultDatabase(other);
    TpTRMDataSet dataSet;
    dataSet.SetDatabase(other);
    dataSet.SetTransaction(&transaction);
    IProviderSupport* support = &dataSet;
    support->PSStartTransaction();
    TParams params;
    params.CreateParam(ftInteger, "", ptInput)->SetAsInteger(1);
    EXPECT_EQ(support->PSExecuteStatement(u"update BOOK set NAME = 'Ёжик' where ID = ?", &params,
                                          nullptr),
              1);
    std::unique_ptr<TDataSet> rows;
    EXPECT_EQ(
        support->PSExecuteStatement(u"select NAME from BOOK where NAME = 'Ёжик'", nullptr, &rows),
        1);
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->FieldByName("NAME")->AsString(), "Ёжик"_a);
    rows.reset();
    dataSet.UpdateSQL()->SetText("update BOOK set NAME = ?NAME where ID = ?OLD_ID");
    TDelta delta;
    delta.Add<TIntegerField>("ID", Unassigned(), 2);
    delta.Add<TStringField>("NAME", "Ёжик"_a, "Second");
    EXPECT_TRUE(support->PSUpdateRecord(ukModify, &delta));
    // A text that isn't a command word becomes the select, which the dataset then opens. Two
    // records are expected: row 1 renamed by the free statement and row 2 by the delta.
    support->PSSetCommandText(u"select ID from BOOK where NAME = 'Ёжик'");
    dataSet.Open();
    dataSet.FetchAll();
    EXPECT_EQ(dataSet.RecordCount(), 2);
    dataSet.Close();
    transaction.RollBack();
  }
}

// A GUID goes in from its text (an empty text as null), a decimal exactly
// to its last digit.
TEST_F(ProviderTest, GuidAndDecimalDeltaValuesGoInExactly) {
  TTRMDatabase* other =
      Connect(files->Create("guids.fdb",
                            "create table G (ID integer not null primary key,"
                            " U char(16) character set octets, S numeric(18,4));\n"));
  TTRMTransaction transaction;
  transaction.SetDefaultDatabase(other);
  TpTRMDataSet dataSet;
  dataSet.SetDatabase(other);
  dataSet.SetTransaction(&transaction);
  dataSet.InsertSQL()->SetText("insert into G (ID, U, S) values (?ID, ?U, ?S)");
  // Eighteen digits are more than a double keeps. A detour through floating point would change the
  // last ones, and the comparison made on the server would find no row.
  const AnsiString decimal =
      AnsiString("12345678901234") + FormatSettings.DecimalSeparator + "5678";
  struct TCase {
    Integer id;
    const char* guid;
    const char* expected;
  };
  // The braces and hyphens must not reach the column: the text becomes 16 bytes. The expected
  // value is the length read back, or the word NULL for the empty text.
  const TCase cases[] = {
      {1, "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}", "16"},
      {2, "", "NULL"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.guid);
    TDelta delta;
    delta.Add<TIntegerField>("ID", c.id, Null());
    delta.Add<TGuidField>("U", AnsiString(c.guid), Null());
    delta.Add<TFMTBCDField>("S", VarFMTBcdCreate(StrToBcd(decimal)), Null());
    EXPECT_TRUE(dataSet.PSUpdateRecord(ukInsert, &delta));
    Variant guid;
    other->QueryValue(
        "select iif(U is null, 'NULL', cast(octet_length(U) as varchar(5))) from G where ID = " +
            IntToStr(c.id),
        0, &transaction, false, guid);
    EXPECT_EQ(VarToStr(guid), c.expected);
    Variant exact;
    other->QueryValue(
        "select count(*) from G where S = 12345678901234.5678 and ID = " + IntToStr(c.id), 0,
        &transaction, false, exact);
    EXPECT_EQ(static_cast<Integer>(exact), 1);
  }
  transaction.RollBack();
}

// The mirror list types each select parameter from its SQL type.
TEST_F(ProviderTest, TheMirrorListTypesEveryKindOfParameter) {
  // The statement is prepared but never opened, so its conditions needn't make sense: each cast is
  // there to give a parameter its type.
  ds->SelectSQL()->SetText(
      "select * from BOOK where cast(:BIG as bigint) = 1 or cast(:N4 as numeric(18,4)) = 1"
      " or cast(:N2 as numeric(18,2)) = 1 or cast(:D as date) is null"
      " or cast(:T as time) is null or cast(:TS as timestamp) is null"
      " or cast(:SM as smallint) = 1 or cast(:F as float) = 1 or cast(:B as boolean)"
      " or cast(:C as char(3)) = ''");
  ds->Prepare();
  struct TExpected {
    const char* name;
    TFieldType type;
  };
  // In the order of the statement, since the loop compares by index. The scale decides for the
  // numerics: four decimals give ftBCD, two give ftFloat. A boolean is reported as a string.
  const TExpected expected[] = {
      {"BIG", ftLargeint}, {"N4", ftBCD},      {"N2", ftFloat}, {"D", ftDate},   {"T", ftTime},
      {"TS", ftDateTime},  {"SM", ftSmallint}, {"F", ftFloat},  {"B", ftString}, {"C", ftString}};
  TParams* mirror = provider->PSGetParams();
  ASSERT_EQ(mirror->Count(), static_cast<Integer>(std::size(expected)));
  for (Integer i = 0; i < mirror->Count(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(mirror->Items(i)->Name(), expected[i].name);
    EXPECT_EQ(mirror->Items(i)->DataType(), expected[i].type);
  }
}

}  // namespace
