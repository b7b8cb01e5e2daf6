// The buffered dataset over a real embedded database: its defaults, field
// definitions and record layout, fetching on demand, navigation, bookmarks,
// opening and closing.
#include <cstring>
#include <set>
#include <type_traits>
#include <vector>

#include "db/client/StdFuncs.h"
#include "db/dataset/DataSetProps.h"
#include "platform/runtime/ComponentStreams.h"
#include "tests/db/dataset/DataSetFixture.h"

// Forms store only what differs from the defaults, so a changed default would alter how existing
// forms load.
TEST_F(DataSetTest, NewDataSetHasTheDocumentedDefaults) {
  EXPECT_TRUE(ds->Options() == TpTRMDsOptions({poTrimCharFields, poRefreshAfterPost,
                                               poStartTransaction, poAutoFormatFields}));
  EXPECT_TRUE(ds->PrepareOptions() == TpPrepareOptions({pfImportDefaultValues, psUseBooleanField,
                                                        psGetOrderInfo, psSetEmptyStrToNull}));
  EXPECT_TRUE(ds->DetailConditions().Empty());
  EXPECT_TRUE(ds->UpdateRecordTypes() ==
              TTRMUpdateRecordTypes({cusUnmodified, cusModified, cusInserted}));
  EXPECT_TRUE(ds->AllowedUpdateKinds == TUpdateKinds({ukModify, ukInsert, ukDelete}));
  EXPECT_EQ(ds->CacheModelOptions()->BufferChunks(), 32);
  EXPECT_EQ(ds->CacheModelOptions()->CacheModelKind(), cmkStandard);
  EXPECT_EQ(ds->FieldOriginRule, forTableAndFieldName);
  EXPECT_EQ(ds->RefreshTransactionKind(), tkReadTransaction);
  EXPECT_FALSE(ds->CachedUpdates());
  EXPECT_FALSE(ds->UniDirectional());
  EXPECT_EQ(ds->TimerInterval(), 300u);
  // The owned statements, named and linked to the dataset's connection.
  EXPECT_EQ(ds->SelectQuery()->Name(), "SelectQuery");
  EXPECT_EQ(ds->RefreshQuery()->Name(), "RefreshQuery");
  EXPECT_EQ(ds->SelectQuery()->Database(), db.get());
  EXPECT_EQ(ds->UpdateQuery()->Transaction(), tr.get());
  EXPECT_TRUE(ds->SelectQuery()->Options.Contains(qoStartTransaction));
  // The dataset moves its select cursor itself, row by row, so the query must not step to the
  // first record on its own.
  EXPECT_FALSE(ds->SelectQuery()->GoToFirstRecordOnExecute);
}

// The registry gives a set as names joined by commas and accepts it in brackets. Setting it runs
// the same setter as code does, which is why the select query loses qoStartTransaction here.
TEST_F(DataSetTest, PublishedOptionsGoThroughThePropertyRegistry) {
  EXPECT_EQ(GetSetProp(ds.get(), "Options"),
            "poTrimCharFields,poRefreshAfterPost,poStartTransaction,poAutoFormatFields");
  SetSetProp(ds.get(), "Options", "[poFetchAll]");
  EXPECT_TRUE(ds->Options() == TpTRMDsOptions{poFetchAll});
  EXPECT_FALSE(ds->SelectQuery()->Options.Contains(qoStartTransaction));
  SetEnumProp(ds.get(), "FieldOriginRule", "forClientFieldName");
  EXPECT_EQ(ds->FieldOriginRule, forClientFieldName);
  EXPECT_FALSE(IsStoredProp(ds.get(), "UpdateTransaction"));
}

// A stored form reopens a dataset that was open when it was saved; in the
// designer only when its database is stored connected too.
TEST_F(DataSetTest, ActiveIsStoredOnlyWhereReopeningItMakesSense) {
  struct TCase {
    const char* Name;
    bool Open;
    bool Designing;
    bool StoreConnected;
    bool Stored;
  };
  // The expected result is Open and (not Designing or StoreConnected). The second case has the
  // database option off to show that it does not matter at run time.
  const TCase cases[] = {
      {"closed", false, false, true, false},
      {"open", true, false, false, true},
      {"open in the designer, database stored connected", true, true, true, true},
      {"open in the designer, database not stored connected", true, true, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    db->DesignDBOptions =
        c.StoreConnected ? TDesignDBOptions{ddoStoreConnected} : TDesignDBOptions{};
    if (c.Open)
      OpenWith("select NMR from BOOK");
    ds->SetDesigning(c.Designing);
    EXPECT_EQ(IsStoredProp(ds.get(), "Active"), c.Stored);
    // Design mode is ended before closing, so each case starts from the same state.
    ds->SetDesigning(false);
    ds->Close();
  }
}

TEST_F(DataSetTest, TransactionMovesTheStatementsThatFollowIt) {
  TTRMTransaction other;
  TTRMTransaction update;
  other.SetDefaultDatabase(db.get());
  update.SetDefaultDatabase(db.get());
  // The update transaction was the read one: everything moves.
  ds->SetTransaction(&other);
  // All five statements follow, because until now the reading and the updating transaction were
  // the same one.
  for (TTRMQuery* query : {ds->SelectQuery(), ds->InsertQuery(), ds->UpdateQuery(),
                           ds->DeleteQuery(), ds->RefreshQuery()})
    EXPECT_EQ(query->Transaction(), &other);
  // A separate update transaction stays; the refresh follows the read one.
  ds->SetUpdateTransaction(&update);
  ds->SetTransaction(tr.get());
  EXPECT_EQ(ds->SelectQuery()->Transaction(), tr.get());
  EXPECT_EQ(ds->RefreshQuery()->Transaction(), tr.get());
  EXPECT_EQ(ds->UpdateQuery()->Transaction(), &update);
  EXPECT_EQ(ds->UpdateTransaction(), &update);
  // The refresh can run in either transaction. The kind picks one, and the change takes effect at
  // once on the existing query.
  ds->SetRefreshTransactionKind(tkUpdateTransaction);
  EXPECT_EQ(ds->RefreshQuery()->Transaction(), &update);
  ds->SetTransaction(nullptr);
  // The separate update transaction is a local that dies before the fixture's dataset, so the link
  // is cut while both exist.
  ds->SetUpdateTransaction(nullptr);
}

TEST_F(DataSetTest, OptionsReachTheStatements) {
  // The whole set is replaced, so poStartTransaction goes with the other defaults and each
  // statement loses the matching option.
  ds->SetOptions({poNoForceIsNull});
  for (TTRMQuery* query :
       {ds->SelectQuery(), ds->InsertQuery(), ds->UpdateQuery(), ds->DeleteQuery()}) {
    EXPECT_FALSE(query->Options.Contains(qoStartTransaction));
    EXPECT_TRUE(query->Options.Contains(qoNoForceIsNull));
  }
}

// A refused setter has to leave the old value in place, so the text and both flags are read again
// after the errors.
TEST_F(DataSetTest, ClosedOnlySettersRefuseAnOpenDataSet) {
  OpenWith("select NMR from BOOK");
  AnsiString sql = ds->SelectSQL()->Text();
  TStringList other;
  other.SetText("select NAME from BOOK");
  TRaised e = Raised<ETRMClientError>([&] { ds->SetSelectSQL(&other); });
  EXPECT_EQ(e.SQLCode, 28);
  EXPECT_EQ(e.Message, "Can't  change SelectSQL  because ds dataset open.");
  EXPECT_EQ(ds->SelectSQL()->Text(), sql);
  EXPECT_EQ(Raised<ETRMClientError>([&] { ds->SetUniDirectional(true); }).SQLCode, 28);
  EXPECT_EQ(Raised<ETRMClientError>([&] { ds->SetCachedUpdates(true); }).SQLCode, 28);
  EXPECT_FALSE(ds->UniDirectional());
  EXPECT_FALSE(ds->CachedUpdates());
}

// The chain would run from ds through otherSource to other and through ownSource back to ds. The
// last link is refused and the master stays unset.
TEST_F(DataSetTest, CircularMasterIsRefused) {
  TTRMDataSet other;
  TDataSource ownSource;
  TDataSource otherSource;
  ownSource.SetDataSet(ds.get());
  otherSource.SetDataSet(&other);
  other.SetDataSource(&ownSource);
  TRaised e = Raised<ETRMClientError>([&] { ds->SetDataSource(&otherSource); });
  EXPECT_EQ(e.SQLCode, 50);
  EXPECT_EQ(ds->GetDataSource(), nullptr);
  // ownSource is destroyed before other, so other lets go of it first.
  other.SetDataSource(nullptr);
}

TEST_F(DataSetTest, EmptySelectCannotBePrepared) {
  // Blanks and line ends alone count as an empty statement; the error comes before anything is
  // sent to the server.
  ds->SelectSQL()->SetText("  \n ");
  TRaised e = Raised<ETRMClientError>([&] { ds->Open(); });
  EXPECT_EQ(e.SQLCode, 37);
  EXPECT_EQ(e.Message, "Can't Prepare ds , because  query is empty");
  EXPECT_FALSE(ds->Active());
  EXPECT_FALSE(ds->Prepared());
}

TEST_F(DataSetTest, FieldDefinitionsFollowTheColumnTypes) {
  ds->SelectSQL()->SetText(
      "select NMR, I, S, B, M, M4, M6, SC, D, F, DT, TS, TM, V, C, T from ALLTYPES");
  // Update reads the column descriptions without opening the dataset.
  ds->FieldDefs()->Update();
  struct TCase {
    const char* Name;
    TFieldType Type;
    Integer Size;
  };
  // By default a scaled number becomes a BCD field with up to four decimals, as M and M4 show,
  // while M6 with six becomes a float. The size of a BCD field is its number of decimals, that of
  // a string field its length.
  const TCase cases[] = {
      {"NMR", ftInteger, 0}, {"I", ftInteger, 0}, {"S", ftSmallint, 0}, {"B", ftBCD, 0},
      {"M", ftBCD, 2},       {"M4", ftBCD, 4},    {"M6", ftFloat, 0},   {"SC", ftFloat, 0},
      {"D", ftFloat, 0},     {"F", ftFloat, 0},   {"DT", ftDate, 0},    {"TS", ftDateTime, 0},
      {"TM", ftTime, 0},     {"V", ftString, 40}, {"C", ftString, 10},  {"T", ftMemo, 8},
  };
  ASSERT_EQ(ds->FieldDefs()->Count(), 16);
  for (const TCase& c : cases) {
    TFieldDef* def = ds->FieldDefs()->Find(c.Name);
    EXPECT_EQ(def->DataType(), c.Type) << c.Name;
    EXPECT_EQ(def->Size(), c.Size) << c.Name;
  }
  // Field numbers count from 1 in the order of the select list, where DT is the eleventh.
  EXPECT_EQ(ds->FieldDefs()->Find("DT")->FieldNo(), 11);

  // The preparation options that change types rebuild the definitions.
  ds->SetPrepareOptions(ds->PrepareOptions() +
                        TpPrepareOptions{psSQLINT64ToBCD, psUseLargeIntField});
  // No second Update is called: changing the options is enough to replace the definitions. M6 now
  // keeps its six decimals as BCD, and B becomes a large integer instead of a BCD without
  // decimals.
  EXPECT_EQ(ds->FieldDefs()->Find("M6")->DataType(), ftBCD);
  EXPECT_EQ(ds->FieldDefs()->Find("M6")->Size(), 6);
  EXPECT_EQ(ds->FieldDefs()->Find("B")->DataType(), ftLargeint);
}

// A BCD field's value as text keeps every stored digit, as the record holds
// it now or held it before the edit; one BCD field takes another's value
// without losing decimals.
TEST_F(DataSetTest, BcdFieldTextKeepsEveryDigitNowAndBeforeTheEdit) {
  // Eighteen significant digits with six decimals: a double cannot hold them all, and a type with
  // four decimals would drop two.
  Exec("insert into ALLTYPES (NMR, M6) values (9101, 123456789012.123456)");
  Exec("insert into ALLTYPES (NMR, M6) values (9102, null)");
  ds->SetPrepareOptions(ds->PrepareOptions() + TpPrepareOptions{psSQLINT64ToBCD});
  ds->UpdateSQL()->SetText("update ALLTYPES set M6 = :M6 where NMR = :OLD_NMR");
  OpenWith("select NMR, M6 from ALLTYPES where NMR > 9100 order by NMR");
  TField* m6 = ds->FieldByName("M6");
  ASSERT_TRUE(m6->InheritsFrom(TBCDField::StaticClass()));
  ds->Edit();
  m6->SetAsString("-0,5");
  // During the edit the old value is still the stored one. This call writes it with a point, the
  // next one with the decimal comma that SetAsString accepted above.
  EXPECT_EQ("123456789012.123456", VarToStr(GetBcdFieldAsVariant(m6, true, true)));
  EXPECT_EQ("123456789012,123456", VarToStr(BcdFieldToVariant(m6, true)));
  EXPECT_EQ("-0.5", VarToStr(GetBcdFieldAsVariant(m6, false, true)));
  TBcd held;
  EXPECT_TRUE(ReadFieldBuffer(m6, true, &held));
  EXPECT_EQ(dsEdit, ds->State()) << "the old-value read left its state behind";
  ds->Cancel();

  // Another dataset's BCD field is copied into the record.
  auto other = std::make_unique<TTRMDataSet>();
  other->SetDatabase(db.get());
  other->SetTransaction(tr.get());
  other->SetPrepareOptions(other->PrepareOptions() + TpPrepareOptions{psSQLINT64ToBCD});
  other->SelectSQL()->SetText("select NMR, M6 from ALLTYPES where NMR = 9101");
  other->Open();
  // Row 9102 holds NULL, so the assigned value and the old value can be told apart: 18 digits now,
  // NULL before.
  ds->Next();
  ds->Edit();
  m6->Assign(other->FieldByName("M6"));
  EXPECT_EQ("123456789012.123456", VarToStr(GetBcdFieldAsVariant(m6, false, true)));
  EXPECT_TRUE(VarIsNull(GetBcdFieldAsVariant(m6, true)));
  ds->Cancel();
}

TEST_F(DataSetTest, FieldClassesByType) {
  OpenWith("select NMR, S, B, M, SC, DT, TS, TM, V, T from ALLTYPES");
  EXPECT_TRUE(ds->FieldByName("NMR")->InheritsFrom(TTRMIntegerField::StaticClass()));
  EXPECT_TRUE(ds->FieldByName("S")->InheritsFrom(TTRMSmallIntField::StaticClass()));
  EXPECT_TRUE(ds->FieldByName("B")->InheritsFrom(TTRMBCDField::StaticClass()));
  EXPECT_TRUE(ds->FieldByName("M")->InheritsFrom(TTRMBCDField::StaticClass()));
  EXPECT_TRUE(ds->FieldByName("SC")->InheritsFrom(TTRMFloatField::StaticClass()));
  EXPECT_TRUE(ds->FieldByName("DT")->InheritsFrom(TTRMDateField::StaticClass()));
  EXPECT_TRUE(ds->FieldByName("TS")->InheritsFrom(TTRMDateTimeField::StaticClass()));
  EXPECT_TRUE(ds->FieldByName("TM")->InheritsFrom(TTRMTimeField::StaticClass()));
  EXPECT_TRUE(ds->FieldByName("V")->InheritsFrom(TTRMStringField::StaticClass()));
  auto* memo = dynamic_cast<TTRMMemoField*>(ds->FieldByName("T"));
  ASSERT_NE(memo, nullptr);
  // Subtype 1 is a text blob, which is why the column gets a memo field.
  EXPECT_EQ(memo->SubType, 1);
  // The default origin rule gives the table name and the field name joined by a dot.
  EXPECT_EQ(ds->FieldByName("M")->Origin(), "ALLTYPES.M");
}

// Fixes the byte layout of a record. NMR takes bytes 9 to 12 and DT 13 to 16; V comes last
// although it is selected second, because its text is kept in the string store.
TEST_F(DataSetTest, RecordLayoutOfThreeColumns) {
  OpenWith("select NMR, V, DT from ALLTYPES");
  EXPECT_EQ(ds->DescribedColumnCount(), 3);
  TTRMFieldDescr* nmr = ds->DescriptionOf(ds->FieldByName("NMR"));
  TTRMFieldDescr* v = ds->DescriptionOf(ds->FieldByName("V"));
  TTRMFieldDescr* dt = ds->DescriptionOf(ds->FieldByName("DT"));
  EXPECT_EQ(nmr->Offset, 9);
  EXPECT_EQ(dt->Offset, 13);
  EXPECT_EQ(v->Offset, 17);
  EXPECT_TRUE(v->InStringStore);
  EXPECT_EQ(v->StringColumn, 0);
  EXPECT_FALSE(nmr->Nullable);
  EXPECT_TRUE(dt->Nullable);
  // V needs a 4-byte length and 40 characters from offset 17 on: 17 + 44 = 61.
  EXPECT_EQ(ds->RecordBufferSize(), 61);
  // The cached record leaves out the 44 bytes of V and five more: 61 - 44 - 5 = 12.
  EXPECT_EQ(ds->CacheRecordSize(), 12);
  EXPECT_EQ(ds->StringColumnCount(), 1);
}

// The limit lies between 12 and 13 characters: VS stays in the record, V13 goes to the string
// store.
TEST_F(DataSetTest, ShortVarcharsStayInline) {
  OpenWith("select VS, V13 from ALLTYPES");
  TTRMFieldDescr* inlineText = ds->DescriptionOf(ds->FieldByName("VS"));
  TTRMFieldDescr* stored = ds->DescriptionOf(ds->FieldByName("V13"));
  EXPECT_FALSE(inlineText->InStringStore);
  EXPECT_EQ(inlineText->Size, 12);
  EXPECT_TRUE(stored->InStringStore);
  // Header 8, the inline value 12, the stored one 4 + 13.
  EXPECT_EQ(ds->RecordBufferSize(), 8 + 12 + 17);
  // The same sum as in the three-column layout: 37 - 17 - 5 = 15.
  EXPECT_EQ(ds->CacheRecordSize(), 3 + 12);
}

// Rows are fetched when the cursor needs them, so RecordCount is the number fetched so far and not
// the size of the result. It becomes the true total of 100 once Last has read to the end.
TEST_F(DataSetTest, ProcedureDataSetFetchesOnDemand) {
  OpenWith("select NMR, NAME, SUMMA from BOOK_SEL");
  ASSERT_TRUE(ds->Active());
  EXPECT_EQ(ds->FieldByName("NMR")->AsInteger(), 1);
  EXPECT_EQ(ds->RecordCount(), 1);
  for (Integer i = 0; i < 9; ++i)
    ds->Next();
  EXPECT_EQ(ds->FieldByName("NMR")->AsInteger(), 10);
  EXPECT_EQ(ds->RecordCount(), 10);
  EXPECT_EQ(ds->RecNo(), 10);
  // Going back never fetches.
  ds->Prior();
  ds->Prior();
  EXPECT_EQ(ds->FieldByName("NMR")->AsInteger(), 8);
  EXPECT_EQ(ds->RecordCount(), 10);
  // Record numbers cannot be used as a scale while the total is unknown, so the dataset counts as
  // sequenced only after the last row has come.
  EXPECT_FALSE(ds->IsSequenced());
  ds->Last();
  EXPECT_EQ(ds->RecordCount(), 100);
  EXPECT_EQ(ds->FieldByName("NMR")->AsInteger(), 100);
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "Entry 100");
  EXPECT_DOUBLE_EQ(ds->FieldByName("SUMMA")->AsFloat(), 150.0);
  EXPECT_TRUE(ds->Eof());
  EXPECT_TRUE(ds->AllRowsFetched());
  EXPECT_TRUE(ds->IsSequenced());
  ds->Next();
  EXPECT_TRUE(ds->Eof());
  ds->First();
  EXPECT_TRUE(ds->Bof());
  EXPECT_EQ(ds->FieldByName("NMR")->AsInteger(), 1);
  // MoveBy returns the number of records actually moved: 41 from the first record leads to number
  // 42.
  EXPECT_EQ(ds->MoveBy(41), 41);
  EXPECT_EQ(ds->FieldByName("NMR")->AsInteger(), 42);
  ds->SetRecNo(77);
  EXPECT_EQ(ds->RecNo(), 77);
  EXPECT_EQ(ds->FieldByName("NMR")->AsInteger(), 77);

  ds->Close();
  EXPECT_FALSE(ds->Active());
  EXPECT_EQ(ds->RecordCount(), 0);
  // Closing drops the cache with its counters, so the next opening starts with one fetched row
  // again.
  EXPECT_EQ(ds->FetchedCount(), 0);
  EXPECT_EQ(ds->RecordsCache(), nullptr);
  // Reopening starts over.
  ds->Open();
  EXPECT_EQ(ds->RecordCount(), 1);
  EXPECT_EQ(ds->FieldByName("NMR")->AsInteger(), 1);
}

TEST_F(DataSetTest, RecNoBeyondTheRowsFetchesAllAndEndsAtTheLast) {
  OpenWith("select NMR from BOOK_SEL");
  // The request for record 500 reads on until the rows run out at 100 and stops there. A number
  // below 1 ends at the first record in the same way.
  ds->SetRecNo(500);
  EXPECT_EQ(ds->RecordCount(), 100);
  EXPECT_EQ(ds->FieldByName("NMR")->AsInteger(), 100);
  EXPECT_TRUE(ds->Eof());
  ds->SetRecNo(0);
  EXPECT_EQ(ds->FieldByName("NMR")->AsInteger(), 1);
  EXPECT_TRUE(ds->Bof());
}

TEST_F(DataSetTest, FetchAllKeepsThePositionAndFetchNextRecordsCounts) {
  OpenWith("select NMR from BOOK_SEL");
  ds->MoveBy(4);
  // Moving by four from row 1 has fetched five rows; ten more make 15. The cursor stays on row 5.
  EXPECT_EQ(ds->FetchNextRecords(10), 10);
  EXPECT_EQ(ds->RecordCount(), 15);
  ds->FetchAll();
  EXPECT_EQ(ds->RecordCount(), 100);
  EXPECT_EQ(ds->FieldByName("NMR")->AsInteger(), 5);
  // With all rows present, the count returned is 0 and no error is raised.
  EXPECT_EQ(ds->FetchNextRecords(10), 0);

  ds->Close();
  ds->SetOptions(ds->Options() + TpTRMDsOptions{poFetchAll});
  ds->Open();
  EXPECT_EQ(ds->RecordCount(), 100);
  EXPECT_EQ(ds->FieldByName("NMR")->AsInteger(), 1);
}

// A bookmark names a record, not a distance from the cursor, so it must find its record after any
// number of moves.
TEST_F(DataSetTest, BookmarksReturnToTheirRecords) {
  // The refresh statement is needed for the Refresh at the end of the test.
  ds->RefreshSQL()->SetText("select NMR from BOOK where NMR = :NMR");
  OpenWith("select NMR from BOOK_SEL");
  ds->MoveBy(29);
  TBookmark thirty = ds->Bookmark();
  ASSERT_EQ(thirty.size(), 8u);
  ds->MoveBy(20);
  TBookmark fifty = ds->Bookmark();
  ds->First();
  ds->GotoBookmark(thirty);
  EXPECT_EQ(ds->FieldByName("NMR")->AsInteger(), 30);
  ds->GotoBookmark(fifty);
  EXPECT_EQ(ds->FieldByName("NMR")->AsInteger(), 50);
  EXPECT_TRUE(ds->BookmarkValid(thirty));
  // The result follows the order of the records. An empty bookmark equals another empty one and
  // compares as greater than a real one.
  EXPECT_EQ(ds->CompareBookmarks(thirty, fifty), -1);
  EXPECT_EQ(ds->CompareBookmarks(fifty, thirty), 1);
  EXPECT_EQ(ds->CompareBookmarks(thirty, thirty), 0);
  EXPECT_EQ(ds->CompareBookmarks(TBookmark(), TBookmark()), 0);
  EXPECT_EQ(ds->CompareBookmarks(TBookmark(), thirty), 1);
  EXPECT_EQ(ds->CompareBookmarks(thirty, TBookmark()), -1);

  // A bookmark of a record that does not exist leaves the position alone.
  TBookmark bogus = thirty;
  Integer slot = 5000;
  // The first four bytes of a bookmark hold the number of the record's slot. No slot 5000 exists
  // for 100 rows, so the bookmark is well formed but leads nowhere.
  std::memcpy(bogus.data(), &slot, 4);
  EXPECT_FALSE(ds->BookmarkValid(bogus));
  ds->GotoBookmark(bogus);
  EXPECT_EQ(ds->FieldByName("NMR")->AsInteger(), 50);
  // ... and the next resynchronisation works as usual.
  ds->Refresh();
  EXPECT_EQ(ds->FieldByName("NMR")->AsInteger(), 50);
}

// A jump by SetRecNo counts as one move, however many rows it fetches on the way, so two moves
// give two pairs of events.
TEST_F(DataSetTest, ScrollEventsFireOncePerMove) {
  OpenWith("select NMR from BOOK_SEL");
  Integer before = 0;
  Integer after = 0;
  ds->BeforeScroll = [&](TDataSet*) { ++before; };
  ds->AfterScroll = [&](TDataSet*) { ++after; };
  ds->Next();
  ds->SetRecNo(20);
  EXPECT_EQ(before, 2);
  EXPECT_EQ(after, 2);
  ds->DisableScrollEvents();
  ds->Next();
  ds->EnableScrollEvents();
  EXPECT_EQ(after, 2);
}

TEST_F(DataSetTest, AfterFetchRecordCanStopTheScroll) {
  OpenWith("select NMR from BOOK_SEL");
  // The index counts from 0, so the stop comes with the fifth record. Moving by three needs only
  // the first four and passes.
  ds->AfterFetchRecord = [](TTRMQuery*, Integer index, bool& stop) { stop = index == 4; };
  ds->MoveBy(3);
  // Stopping is raised as EAbort, so the caller of Next learns that the move did not take place.
  EXPECT_THROW(ds->Next(), EAbort);
  // The record that stopped the fetch is in the cache.
  EXPECT_EQ(ds->RecordCount(), 5);
  ds->AfterFetchRecord = nullptr;
  // The cursor goes on from where the buffers stand.
  ds->Next();
  EXPECT_EQ(ds->FieldByName("NMR")->AsInteger(), 5);
}

TEST_F(DataSetTest, UniDirectionalKeepsOneRingOfRecords) {
  ds->SetUniDirectional(true);
  OpenWith("select NMR from BOOK_SEL");
  Integer count = 0;
  for (; !ds->Eof(); ds->Next())
    ++count;
  EXPECT_EQ(count, 100);
  // Records already passed are overwritten: 100 rows go through, and the cache holds 32, the
  // default number of buffer chunks.
  EXPECT_EQ(ds->RecordCount(), 32);
  // Returning to a record needs the earlier rows, which this mode does not keep.
  EXPECT_EQ(Raised<ETRMClientError>([&] { ds->ReopenAtRecord(""); }).SQLCode, 53);
}

TEST_F(DataSetTest, UpdateRecordTypesHideRecordsByStatus) {
  OpenWith("select NMR from BOOK_SEL");
  // Freshly fetched rows are unmodified, so this set hides each of them, and the search for a
  // visible one runs to the end of the result.
  ds->SetUpdateRecordTypes({cusModified});
  // No record is modified: nothing is visible, and looking fetched every row.
  EXPECT_TRUE(ds->IsEmpty());
  EXPECT_EQ(ds->FetchedCount(), 100);
  // The rows are still cached under their status; with the default set they appear again from the
  // first one on.
  ds->SetUpdateRecordTypes(DefaultUpdateRecordTypes);
  EXPECT_EQ(ds->FieldByName("NMR")->AsInteger(), 1);
}

TEST_F(DataSetTest, FailingSelectRaisesTheServerErrorAndStaysClosed) {
  ds->SelectSQL()->SetText("select NMR from NO_SUCH_TABLE");
  // This statement fails while it is prepared, so neither fields nor a cache may be left behind.
  EXPECT_THROW(ds->Open(), ETRMInterBaseError);
  EXPECT_FALSE(ds->Active());
  EXPECT_EQ(ds->State(), dsInactive);
  EXPECT_EQ(ds->FieldCount(), 0);
  // Failing while executing (a procedure that raises) closes just as well.
  ds->SelectSQL()->SetText(
      "select NMR from BOOK where NMR = 1 / (select count(*) - 100 from BOOK)");
  // BOOK has 100 rows, so the divisor is 0. The statement prepares well and fails later, when the
  // cache has to be given up too.
  EXPECT_THROW(ds->Open(), ETRMInterBaseError);
  EXPECT_FALSE(ds->Active());
  EXPECT_EQ(ds->RecordsCache(), nullptr);
  // The dataset is still usable.
  OpenWith("select NMR from BOOK");
  EXPECT_TRUE(ds->Active());
}

// A row in the middle of the result fails on the server: the rows before it
// stay, the server's own error is raised, and the result is not taken as
// complete.
TEST_F(DataSetTest, ErrorOnARowInTheMiddleLeavesAPartialResult) {
  // The divisor is 0 for NMR 50 alone, so rows 1 to 49 arrive and the fiftieth raises the error.
  OpenWith("select NMR, 100 / (NMR - 50) as Q from BOOK order by NMR");
  TRaised error = Raised<ETRMInterBaseError>([&] { ds->FetchAll(); });
  EXPECT_EQ(error.SQLCode, -802);
  EXPECT_NE(error.Message.find("Integer divide by zero"), AnsiString::npos) << error.Message;
  EXPECT_TRUE(ds->Active());
  EXPECT_EQ(ds->FetchedCount(), 49);
  // A broken result must not pass for a complete one, otherwise 49 would be taken as the total.
  EXPECT_FALSE(ds->AllRowsFetched());
  EXPECT_FALSE(ds->IsSequenced());
  // Nothing more comes, and no second error.
  EXPECT_EQ(ds->FetchNextRecords(10), 0);
  ds->First();
  EXPECT_EQ(ds->FieldByName("NMR")->AsInteger(), 1);
}

TEST_F(DataSetTest, UnknownFieldNameIsNamedInTheError) {
  OpenWith("select NMR from BOOK");
  TRaised e = Raised<EDatabaseError>([&] { ds->FieldByName("NO_SUCH_FIELD"); });
  EXPECT_NE(e.Message.find("Field 'NO_SUCH_FIELD' not found"), AnsiString::npos);
  TRaised cached = Raised<EDatabaseError>([&] { ds->CachedFieldByName("OTHER"); });
  EXPECT_NE(cached.Message.find("Field 'OTHER' not found"), AnsiString::npos);
  // The cached lookup accepts a quoted identifier and finds the field under its bare name.
  EXPECT_EQ(ds->CachedFindField("\"NMR\""), ds->FieldByName("NMR"));
}

// Automatic fields are destroyed by Close, so the remembered names must go as well. After
// reopening, the lookup has to give the new field object.
TEST_F(DataSetTest, ClosingDropsAutomaticFieldsAndTheirNames) {
  OpenWith("select NMR from BOOK");
  EXPECT_TRUE(ds->AutomaticFields());
  ASSERT_NE(ds->CachedFindField("NMR"), nullptr);
  ds->Close();
  EXPECT_EQ(ds->FieldCount(), 0);
  ds->Open();
  EXPECT_EQ(ds->CachedFindField("NMR"), ds->FieldByName("NMR"));
}

TEST_F(DataSetTest, ReopenKeepsTheAutomaticFields) {
  OpenWith("select NMR from BOOK_SEL");
  TField* field = ds->FieldByName("NMR");
  // The field objects survive this reopening, so pointers held elsewhere stay usable. They still
  // count as automatic, and an ordinary Close destroys them.
  ds->Reopen(true);
  EXPECT_EQ(ds->FieldByName("NMR"), field);
  EXPECT_EQ(ds->RecordCount(), 100);
  EXPECT_TRUE(ds->AutomaticFields());
  ds->Close();
  EXPECT_EQ(ds->FieldCount(), 0);
}

TEST_F(DataSetTest, PersistentFieldsSurviveClosing) {
  auto* field = new TTRMIntegerField(ds.get());
  field->SetFieldName("NMR");
  field->SetDataSet(ds.get());
  OpenWith("select NMR, NAME from BOOK");
  // One field made by hand is enough to suppress the automatic ones: NAME is selected but gets no
  // field.
  EXPECT_EQ(ds->FieldCount(), 1);
  EXPECT_EQ(field->AsInteger(), 1);
  ds->Close();
  EXPECT_EQ(ds->FieldCount(), 1);
}

TEST_F(DataSetTest, HardEndOfTheReadTransactionClosesTheDataSet) {
  OpenWith("select NMR from BOOK_SEL");
  // A retaining commit keeps the server's cursor open, so the next row can still be fetched. A
  // plain commit ends the cursor, and the dataset closes with it.
  tr->CommitRetaining();
  EXPECT_TRUE(ds->Active());
  ds->Next();
  EXPECT_EQ(ds->FieldByName("NMR")->AsInteger(), 2);
  tr->Commit();
  EXPECT_FALSE(ds->Active());
}

TEST_F(DataSetTest, NonSelectStatementRunsOnceAndLeavesNoCursor) {
  Exec("create table SCRATCH (N integer)");
  // The new table has to be committed before other statements can use it; the retaining form keeps
  // the transaction running.
  tr->CommitRetaining();
  ds->SelectSQL()->SetText("insert into SCRATCH (N) values (7)");
  ds->Open();
  // Open executes the insert and raises nothing, but without a result set the dataset stays
  // inactive. The count of 1 below shows that it ran exactly once.
  EXPECT_FALSE(ds->Active());
  TTRMQuery count;
  count.SetDatabase(db.get());
  count.SetTransaction(tr.get());
  count.SetSQLText("select count(*) from SCRATCH");
  count.ExecQuery();
  EXPECT_EQ(count.Fields(0)->AsInteger(), 1);
}

// DisableControls nests. The events are tied to the first disabling and the last enabling, so the
// inner pair and the moves in between send none.
TEST_F(DataSetTest, ControlsNotificationsFireOnTheEdges) {
  OpenWith("select NMR from BOOK");
  Integer disabled = 0;
  Integer enabled = 0;
  ds->OnDisableControls = [&](TDataSet*) { ++disabled; };
  ds->OnEnableControls = [&](TDataSet*) { ++enabled; };
  ds->DisableControls();
  ds->DisableControls();
  ds->Next();
  ds->Next();
  EXPECT_EQ(disabled, 1);
  ds->EnableControls();
  ds->EnableControls();
  EXPECT_EQ(enabled, 1);
}

TEST_F(DataSetTest, DeleteFromCacheHidesTheRecordOnly) {
  // A closed dataset has no cache to remove a record from, so the call is an error.
  EXPECT_THROW(ds->DeleteFromCache(), ETRMClientError);
  OpenWith("select NMR, NAME from BOOK order by NMR");
  ds->Next();
  ds->DeleteFromCache();
  // With record 2 hidden, the cursor falls on the one after it.
  EXPECT_EQ(ds->FieldByName("NMR")->AsInteger(), 3);
  ds->First();
  EXPECT_EQ(ds->FieldByName("NMR")->AsInteger(), 1);
  ds->Next();
  EXPECT_EQ(ds->FieldByName("NMR")->AsInteger(), 3);
  // The database still has the row.
  ds->Close();
  OpenWith("select count(*) as N from BOOK where NMR = 2");
  EXPECT_EQ(ds->FieldByName("N")->AsInteger(), 1);
}

// A value of another record by its number fetches ahead up to it, computes
// calculated fields for that record, and fails past the last row; in an
// edit, a calculated field's old value comes from the record as it was.
TEST_F(DataSetTest, FieldValueOfRecordAndOldCalculatedValues) {
  ds->SelectSQL()->SetText("select NMR, SUMMA from BOOK order by NMR");
  ds->UpdateSQL()->SetText("update BOOK set SUMMA = :SUMMA where NMR = :NMR");
  ds->Prepare();
  // The calculated field is added by hand, which would suppress the automatic fields, so the
  // column fields are created the same way first.
  for (Integer i = 0; i < ds->FieldDefs()->Count(); ++i)
    ds->FieldDefs()->Items(i)->CreateField(ds.get());
  auto* twice = new TFloatField(ds.get());
  twice->SetFieldName("TWICE");
  twice->SetFieldKind(fkCalculated);
  twice->SetDataSet(ds.get());
  ds->OnCalcFields = [](TDataSet* dataSet) {
    dataSet->FieldByName("TWICE")->SetAsFloat(dataSet->FieldByName("SUMMA")->AsFloat() * 2);
  };
  ds->Open();
  // Fewer than 60 rows may be present here, or the next call would prove nothing about fetching
  // ahead.
  ASSERT_LT(ds->FetchedCount(), 60);
  EXPECT_EQ(ds->FieldValueOfRecord(ds->FieldByName("NMR"), 60), Variant(60));
  EXPECT_GE(ds->FetchedCount(), 60);
  // Record numbers count from 1. Row 60 has a SUMMA of 90, so TWICE is 180, computed for that row
  // while the cursor stays on row 1.
  EXPECT_EQ(ds->FieldValueOfRecord(twice, 60), Variant(180.0));
  EXPECT_EQ(ds->FieldByName("NMR")->AsInteger(), 1);
  EXPECT_EQ(Raised<Exception>([&] { ds->FieldValueOfRecord(twice, 101); }).Message,
            "ds.Can't read record 101");
  // The search for record 101 has read the rest of the result before it gave up.
  EXPECT_EQ(ds->FetchedCount(), 100);

  ds->Edit();
  ds->FieldByName("SUMMA")->SetAsFloat(1000);
  EXPECT_EQ(twice->AsFloat(), 2000);
  // The old value is computed from the old SUMMA: 2 * 1.5 = 3, while the current one is already
  // 2000.
  EXPECT_EQ(twice->OldValue(), Variant(3.0));
  EXPECT_EQ(ds->FieldByName("SUMMA")->OldValue(), Variant(1.5));
  ds->Cancel();
  EXPECT_EQ(twice->AsFloat(), 3);
}

// Where a cached record's values lie, found without moving the cursor: an
// inline integer and text in the record's slot, a long text in its string
// cell, NULL as no address, a calculated value computed into the caller's
// room and a calculated BCD as its integer times 10^Size.
TEST_F(DataSetTest, CachedFieldValueAddressFindsTheValuesOfCachedRecords) {
  // Nine characters hold even "Entry 100", so the cast cuts nothing, and the text is short enough
  // to stay in the record.
  ds->SelectSQL()->SetText(
      "select NMR, cast(NAME as char(9)) as SHORT_NAME, NAME, cast(null as integer) as NOTHING "
      "from BOOK order by NMR");
  ds->Prepare();
  for (Integer i = 0; i < ds->FieldDefs()->Count(); ++i)
    ds->FieldDefs()->Items(i)->CreateField(ds.get());
  auto* twice = new TFloatField(ds.get());
  twice->SetFieldName("TWICE");
  twice->SetFieldKind(fkCalculated);
  twice->SetDataSet(ds.get());
  auto* half = new TBCDField(ds.get());
  half->SetFieldName("HALF");
  half->SetSize(2);
  half->SetFieldKind(fkCalculated);
  half->SetDataSet(ds.get());
  ds->OnCalcFields = [](TDataSet* dataSet) {
    const Integer nmr = dataSet->FieldByName("NMR")->AsInteger();
    dataSet->FieldByName("TWICE")->SetAsFloat(nmr * 2.0);
    dataSet->FieldByName("HALF")->SetAsFloat(nmr / 2.0);
  };
  ds->Open();
  ASSERT_LT(ds->FetchedCount(), 60);
  char buffer[64] = {};
  auto read = [&](const char* name) {
    // This index counts from 0, so 59 means the sixtieth record, unlike FieldValueOfRecord, which
    // counts from 1.
    return ds->CachedFieldValueAddress(ds->FieldByName(name), 59, buffer);
  };
  const TCachedFieldValue nmr = read("NMR");
  ASSERT_NE(nullptr, nmr.Data);
  Integer number = 0;
  // The value is copied out, because a column's place in the record need not be aligned for an
  // integer.
  std::memcpy(&number, nmr.Data, sizeof number);
  EXPECT_EQ(60, number);
  EXPECT_GE(ds->FetchedCount(), 60);
  const TCachedFieldValue shortName = read("SHORT_NAME");
  EXPECT_FALSE(shortName.IsStringCell);
  // A fixed-length text is padded to nine characters, so exactly the eight of the value are
  // compared.
  EXPECT_EQ("Entry 60", std::string(static_cast<const char*>(shortName.Data), 8));
  const TCachedFieldValue name = read("NAME");
  EXPECT_TRUE(name.IsStringCell);
  EXPECT_EQ("Entry 60", name.Chars);
  EXPECT_EQ(nullptr, read("NOTHING").Data);
  const TCachedFieldValue doubled = read("TWICE");
  ASSERT_EQ(static_cast<const void*>(buffer), doubled.Data);
  double value = 0;
  // TWICE is taken out of the buffer before HALF is read, since both are computed into the same
  // room.
  std::memcpy(&value, buffer, sizeof value);
  EXPECT_EQ(120.0, value);
  ASSERT_EQ(static_cast<const void*>(buffer), read("HALF").Data);
  Int64 scaled = 0;
  std::memcpy(&scaled, buffer, sizeof scaled);
  // Half of 60 is 30.00, kept with two decimals as 30 * 100 = 3000.
  EXPECT_EQ(3000, scaled);
  // The cursor stays where it was; no record past the last.
  EXPECT_EQ(1, ds->FieldByName("NMR")->AsInteger());
  // Index 100 would be the hundred and first record, and the message counts from 1.
  EXPECT_EQ(Raised<Exception>([&] { ds->CachedFieldValueAddress(twice, 100, buffer); }).Message,
            "ds.Can't read record 101");
}

// Older forms stored single option bits under names of their own: reading
// them sets or clears the bit; writing stores only the bits that differ
// from their defaults, or from the ancestor of an inherited form.
TEST_F(DataSetTest, LegacyOptionNamesAreReadAndWrittenWhenTheyCarryInformation) {
  // Reads properties from the start of the stream up to the list end. A stream written without
  // that mark would give the loop no end to find.
  auto readInto = [](TTRMDataSet& target, TMemoryStream& stream) {
    stream.SetPosition(0);
    TReader reader(&stream);
    while (!reader.EndOfList())
      reader.ReadProperty(&target);
  };
  TMemoryStream old;
  {
    TWriter writer(&old);
    writer.WritePropName("oStartTransaction");
    writer.WriteBoolean(false);
    writer.WritePropName("poUseGuidField");
    writer.WriteBoolean(true);
    writer.WritePropName("WaitEndMasterScroll");
    writer.WriteBoolean(true);
    writer.WritePropName("BufferChunks");
    writer.WriteInteger(64);
    writer.WritePropName("ObjectView");
    writer.WriteBoolean(true);
    writer.WriteListEnd();
  }
  TTRMDataSet loaded;
  readInto(loaded, old);
  EXPECT_FALSE(loaded.Options().Contains(poStartTransaction));
  // A legacy name touches one bit: clearing poStartTransaction leaves the other defaults as they
  // were.
  EXPECT_TRUE(loaded.Options().Contains(poRefreshAfterPost));
  EXPECT_TRUE(loaded.PrepareOptions().Contains(psUseGuidField));
  EXPECT_TRUE(loaded.DetailConditions() == TDetailConditions({dcWaitEndMasterScroll}));
  // The single name BufferChunks ends up in the cache model's own property.
  EXPECT_EQ(loaded.CacheModelOptions()->BufferChunks(), 64);

  // The single names the dataset writes; its property objects' values
  // ("CacheModelOptions.BufferChunks") go under dotted names.
  auto written = [](TTRMDataSet& source, TTRMDataSet* ancestor) {
    TMemoryStream stream;
    TWriter writer(&stream);
    writer.SetAncestor(ancestor);
    writer.DefinePropertiesOf(&source);
    writer.WriteListEnd();
    stream.SetPosition(0);
    TReader reader(&stream);
    std::set<AnsiString> names;
    while (!reader.EndOfList()) {
      const AnsiString name = reader.ReadPropName();
      reader.SkipValue();
      if (name.find('.') == AnsiString::npos)
        names.insert(name);
    }
    return names;
  };
  TTRMDataSet fresh;
  // A dataset with default values has nothing to store.
  EXPECT_TRUE(written(fresh, nullptr).empty());
  TMemoryStream changed;
  {
    TWriter writer(&changed);
    writer.DefinePropertiesOf(&loaded);
    writer.WriteListEnd();
  }
  TTRMDataSet reread;
  readInto(reread, changed);
  // Writing and reading back must give the same three sets, although only the differing bits were
  // stored.
  EXPECT_TRUE(reread.Options() == loaded.Options());
  EXPECT_TRUE(reread.PrepareOptions() == loaded.PrepareOptions());
  EXPECT_TRUE(reread.DetailConditions() == loaded.DetailConditions());
  // BufferChunks is accepted as a single name when reading but is not written as one, even though
  // its value of 64 differs from the default.
  EXPECT_EQ(written(loaded, nullptr).count("BufferChunks"), 0u);
  // reread has the same values as loaded, so as its ancestor it leaves nothing to write. Against a
  // fresh dataset the differences appear again.
  EXPECT_TRUE(written(loaded, &reread).empty());
  EXPECT_FALSE(written(loaded, &fresh).empty());

  // In the designer the sets start from their defaults at the first
  // property read, once: a later reading keeps what the first one set.
  TTRMDataSet designed;
  designed.SetDesigning(true);
  designed.SetOptions({poFetchAll});
  designed.SetDetailConditions({dcForceOpen});
  readInto(designed, old);
  // Neither poFetchAll nor dcForceOpen, set before the reading, is left: the stream's bits were
  // applied to the defaults, as they were for loaded.
  EXPECT_TRUE(designed.Options() == loaded.Options());
  EXPECT_TRUE(designed.PrepareOptions() == loaded.PrepareOptions());
  EXPECT_TRUE(designed.DetailConditions() == loaded.DetailConditions());
  designed.SetOptions({poFetchAll});
  readInto(designed, old);
  // The second reading does not start from the defaults again, so the option set in between stays.
  EXPECT_TRUE(designed.Options().Contains(poFetchAll));
}
