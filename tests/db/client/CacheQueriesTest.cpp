// The prepared-statement pool and the filling of parameters from other
// statements, against a real embedded database.
#include "db/client/CacheQueries.h"
#include "db/client/pTRMQuery.h"
#include "tests/db/client/StatementFixture.h"

using StatementPool = StatementTest;

// The first two requests overlap, so they get two objects. After both releases just one is kept
// for the text, and later requests get that one back.
TEST_F(StatementPool, StatementsAreReusedByText) {
  const AnsiString sql = "select count(*) from CLIENT";
  TTRMQuery* first = AcquirePooledQuery(tr.get(), sql);
  TTRMQuery* second = AcquirePooledQuery(tr.get(), sql + "\r\n\r\n");
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, second);
  // Running the statement leaves it prepared. Without this the later check that reuse keeps the
  // prepared state would prove nothing.
  first->ExecQuery();
  EXPECT_TRUE(first->Prepared());
  // The order of release picks the survivor: first becomes the idle statement of this text, so
  // IdleCount ends at 1 and not 2.
  ReleasePooledQuery(first);
  ReleasePooledQuery(second);  // the text is idle already: not kept
  TCacheQueries* pool = QueryCacheList().PoolFor(db.get());
  EXPECT_EQ(pool->IdleCount(), 1);
  EXPECT_EQ(pool->InUseCount(), 0);

  // The idle statement comes back prepared, for a text with or without
  // trailing line breaks.
  TTRMQuery* again = AcquirePooledQuery(tr.get(), sql + "\r\n");
  EXPECT_EQ(again, first);
  EXPECT_TRUE(again->Prepared());
  ReleasePooledQuery(again);
  // The statement is idle here. It stays in the pool and loses just its prepared state, so the
  // next request returns the same pointer, unprepared but still able to run.
  UnpreparePooledQuery(db.get(), sql);
  again = AcquirePooledQuery(tr.get(), sql);
  EXPECT_EQ(again, first);
  EXPECT_FALSE(again->Prepared());
  again->ExecQuery();
  EXPECT_EQ(again->Fields(0)->AsInteger(), 0);
  ReleasePooledQuery(again);

  // A pooled statement destroyed by its user leaves the pool.
  TTRMQuery* taken = AcquirePooledQuery(tr.get(), "select 2 from RDB$DATABASE");
  EXPECT_EQ(pool->InUseCount(), 1);
  // There is no release before this: the delete alone takes the count from 1 to 0.
  delete taken;
  EXPECT_EQ(pool->InUseCount(), 0);

  // A transaction without a database leads to no pool. Like a null transaction it gives nullptr
  // instead of an exception, so callers must check the result.
  TTRMTransaction orphan;
  EXPECT_EQ(AcquirePooledQuery(&orphan, sql), nullptr);
  EXPECT_EQ(AcquirePooledQuery(nullptr, sql), nullptr);
}

TEST_F(StatementPool, ClosingTheConnectionFreesItsPool) {
  TTRMQuery* query = AcquirePooledQuery(tr.get(), "select 1 from RDB$DATABASE");
  query->ExecQuery();
  ReleasePooledQuery(query);
  bool freed = false;
  // Sets the flag on an opRemove for whichever component; query is the one it gets registered
  // with. It is needed because query itself cannot be looked at once it is freed.
  struct TWatch : TComponent {
    bool* Flag;
    explicit TWatch(bool* flag) : Flag(flag) {}
    void Notification(TComponent* c, TOperation op) override {
      TComponent::Notification(c, op);
      if (op == TOperation::opRemove)
        *Flag = true;
    }
  } watch(&freed);
  query->FreeNotification(&watch);
  tr->RollBack();
  tr.reset();
  db.reset();
  EXPECT_TRUE(freed);
  // ConnectedTest::TearDown calls tr->Active() without a null check, so an object must be there.
  // The new one is not active and is not rolled back; db may stay null.
  tr = std::make_unique<TTRMTransaction>();
}

// A multi-line text comes back prepared whatever its line breaks.
TEST_F(StatementPool, MultiLineTextsAreReusedWhateverTheirLineBreaks) {
  // Each text selects its own number, so no round can be served by the idle statement of the round
  // before.
  for (const char* sql : {"select 11\r\nfrom RDB$DATABASE", "select 12\nfrom RDB$DATABASE",
                          "select 13\rfrom RDB$DATABASE"}) {
    TTRMQuery* first = AcquirePooledQuery(tr.get(), sql);
    first->ExecQuery();
    ReleasePooledQuery(first);
    TTRMQuery* again = AcquirePooledQuery(tr.get(), sql);
    EXPECT_EQ(again, first) << sql;
    EXPECT_TRUE(again->Prepared()) << sql;
    ReleasePooledQuery(again);
  }
}

TEST_F(StatementPool, ParametersFromOtherStatements) {
  Exec("insert into CLIENT (NMR, NAME) values (1, 'one')");
  auto source = Query("select NMR as AMOUNT, NAME from CLIENT");
  source->ExecQuery();
  auto params = Query("select :X as X from RDB$DATABASE");
  // params is not executed in this test, so the value of X has to come from its parameter and not
  // from a fetched field.
  params->ParamByName("X")->SetAsString("from a parameter");
  auto target = Query("select :NEW_AMOUNT, :OLD_AMOUNT, :NAME, :X from RDB$DATABASE");
  // The null entry is skipped. NEW_AMOUNT and OLD_AMOUNT both get 1 from the field AMOUNT, so the
  // lookup also matches a name without its prefix.
  AssignParamsFromSQLObjects(target.get(), {nullptr, params.get(), source.get()});
  EXPECT_EQ(target->ParamByName("NEW_AMOUNT")->AsInteger(), 1);
  EXPECT_EQ(target->ParamByName("OLD_AMOUNT")->AsInteger(), 1);
  EXPECT_EQ(target->ParamByName("NAME")->AsString(), "one");
  EXPECT_EQ(target->ParamByName("X")->AsString(), "from a parameter");
}

namespace {

// The part of an extended dataset that keeps update objects.
class TUpdateHost : public TComponent, public IUpdateObjectHost {
 public:
  TUpdateHost(TTRMDatabase* db, TTRMTransaction* tr) : FDatabase(db), FTransaction(tr) {}
  // Does not look for duplicates, so an object that joined twice would show in the size of the
  // list.
  void AddUpdateObject(TpTRMUpdateObject* object) override { Objects.push_back(object); }
  void RemoveUpdateObject(TpTRMUpdateObject* object) override { std::erase(Objects, object); }
  TTRMDatabase* GetDatabase() const override { return FDatabase; }
  TTRMTransaction* GetTransaction() const override { return FTransaction; }
  std::vector<TpTRMUpdateObject*> Objects;

 private:
  TTRMDatabase* FDatabase;
  TTRMTransaction* FTransaction;
};

}  // namespace

TEST_F(StatementPool, UpdateObjectsJoinTheirDataset) {
  // The host is declared outside the inner block, so it is still alive when the object is
  // destroyed and takes itself off the list.
  TUpdateHost host(db.get(), tr.get());
  TComponent notADataset;
  notADataset.SetName("plain");
  {
    TpTRMUpdateObject object;
    try {
      object.SetDataSet(&notADataset);
      FAIL();
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "plain is not TpTRMDataSet");
    }
    object.SetDataSet(&host);
    EXPECT_EQ(host.Objects, std::vector<TpTRMUpdateObject*>{&object});
    EXPECT_EQ(object.Database(), db.get());
    EXPECT_EQ(object.Transaction(), tr.get());
    // Whatever the setter does with the list, the object must stand in it once afterwards.
    object.SetKindUpdate(ukInsert);
    EXPECT_EQ(host.Objects.size(), 1u);
  }
  EXPECT_TRUE(host.Objects.empty());
}
