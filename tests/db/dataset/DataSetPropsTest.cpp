/*
 * Checks the option objects that hang off a dataset or a connection: display formats, automatic
 * update settings, schema cache, blob swapping and cache model. Many tests build an object alone
 * or with a null owner, so that just its own rules act; others use TDataSetOnDatabase, because
 * alias, quoting and the limited cache depend on the select text and the dialect. Some go through
 * published property names and component streams, the path of a stored form, and expect the same
 * setter rules there. Order counts: the generator name is derived while the table name is being
 * set, from the options as they stand at that moment.
 */
#include <gtest/gtest.h>

#include "db/client/TRMDatabase.h"
#include "db/client/TRMErrors.h"
#include "db/client/TRMTransaction.h"
#include "db/client/pTRMDatabase.h"
#include "db/dataset/DataSetProps.h"
#include "db/dataset/TRMDataSet.h"
#include "db/dataset/pTRMDataSet.h"
#include "platform/runtime/CodePages.h"
#include "platform/runtime/ComponentStreams.h"
#include "platform/runtime/SysUtils.h"
#include "platform/runtime/TypInfo.h"
#include "tests/support/StreamTable.h"

#include <functional>
#include <set>

TEST(FormatFields, DefaultsAndAssign) {
  TFormatFields formats;
  EXPECT_EQ(formats.DateTimeDisplayFormat, "dd.mm.yyyy hh:mm AMPM");
  EXPECT_EQ(formats.NumericDisplayFormat, "#,##0.");
  EXPECT_EQ(formats.NumericEditFormat, "0.");
  EXPECT_EQ(formats.DisplayFormatDate, "dd.mm.yyyy");
  EXPECT_EQ(formats.DisplayFormatTime, "hh:mm AMPM");
  TFormatFields other;
  // Five different letters, so that the joined "abcde" proves each field was copied and no two
  // were swapped.
  other.DateTimeDisplayFormat = "a";
  other.NumericDisplayFormat = "b";
  other.NumericEditFormat = "c";
  other.DisplayFormatDate = "d";
  other.DisplayFormatTime = "e";
  formats.Assign(&other);
  EXPECT_EQ(formats.DateTimeDisplayFormat + formats.NumericDisplayFormat +
                formats.NumericEditFormat + formats.DisplayFormatDate + formats.DisplayFormatTime,
            "abcde");
  // Assign goes by the type of its source: an unrelated options class must be refused with
  // EConvertError.
  TCacheSchemaOptions wrong;
  EXPECT_THROW(formats.Assign(&wrong), EConvertError);
}

TEST(AutoUpdateOptions, TableNameWithAliasGivesTargetNames) {
  TAutoUpdateOptions options(nullptr);
  // With a null owner there is no select to search, so both names come from this string alone.
  options.SetUpdateTableName("ORDERS O");
  EXPECT_TRUE(options.TableNameHasAlias());
  EXPECT_EQ(options.TargetTable(), "ORDERS");
  EXPECT_EQ(options.TargetAlias(), "O");
  // Without an owner, a table without alias is its own alias.
  options.SetUpdateTableName("CLIENT");
  EXPECT_FALSE(options.TableNameHasAlias());
  EXPECT_EQ(options.TargetTable(), "CLIENT");
  EXPECT_EQ(options.TargetAlias(), "CLIENT");
}

// SetUpdateTableName also fills GeneratorName, but not under wgNever and not over a name that is
// already there.
TEST(AutoUpdateOptions, DefaultGeneratorName) {
  struct Case {
    TWhenGetGenID when;
    const char* generator;  // set before the table name
    const char* table;
    const char* expected;
  };
  // The derived name is GEN_, the table without its alias, and _ID: "ORDERS O" gives
  // GEN_ORDERS_ID. For a quoted table the quotes move outside the whole name, since GEN_ in front
  // of an opening quote would not be a valid identifier.
  const Case cases[] = {
      {wgBeforePost, "", "CLIENT", "GEN_CLIENT_ID"},
      {wgOnNewRecord, "", "ORDERS O", "GEN_ORDERS_ID"},
      {wgBeforePost, "", "\"My Table\"", "\"GEN_My Table_ID\""},
      {wgNever, "", "CLIENT", ""},
      {wgBeforePost, "G_OWN", "CLIENT", "G_OWN"},
  };
  for (const Case& c : cases) {
    TAutoUpdateOptions options(nullptr);
    // Both values have to be in place before the table name, which is when the derivation looks at
    // them.
    options.WhenGetGenID = c.when;
    options.GeneratorName = c.generator;
    options.SetUpdateTableName(c.table);
    EXPECT_EQ(options.GeneratorName, c.expected) << c.table;
  }
}

// SelectGenID is a yes/no view of WhenGetGenID: false stands for wgNever, true for either of the
// other two moments.
TEST(AutoUpdateOptions, SelectGenIDAndLegacyFlags) {
  TAutoUpdateOptions options(nullptr);
  EXPECT_FALSE(options.SelectGenID());
  // Turning it on from wgNever has to pick a moment, and picks wgBeforePost.
  options.SetSelectGenID(true);
  EXPECT_EQ(options.WhenGetGenID, wgBeforePost);
  options.WhenGetGenID = wgOnNewRecord;
  options.SetSelectGenID(true);  // kept: it was not wgNever
  EXPECT_EQ(options.WhenGetGenID, wgOnNewRecord);
  options.SetSelectGenID(false);
  EXPECT_EQ(options.WhenGetGenID, wgNever);

  struct Case {
    bool selectGenID, genBeforePost;
    TWhenGetGenID expected;
  };
  // GenBeforePost counts only when SelectGenID is true. For {true, false} the first flag gives
  // wgBeforePost and the second moves it to wgOnNewRecord; for {false, true} the result stays
  // wgNever.
  const Case cases[] = {
      {true, false, wgOnNewRecord},
      {true, true, wgBeforePost},
      {false, false, wgNever},
      {false, true, wgNever},
  };
  // Read from an older stored form, whose values are never written again.
  for (const Case& c : cases) {
    TMemoryStream stream;
    TWriter writer(&stream);
    writer.WritePropName("SelectGenID");
    writer.WriteBoolean(c.selectGenID);
    writer.WritePropName("GenBeforePost");
    writer.WriteBoolean(c.genBeforePost);
    // Writing left the position at the end; without the rewind the reader would find nothing to
    // load.
    stream.SetPosition(0);
    TAutoUpdateOptions loaded(nullptr);
    TReader reader(&stream);
    while (!reader.AtEnd())
      reader.ReadProperty(&loaded);
    EXPECT_EQ(loaded.WhenGetGenID, c.expected) << c.selectGenID << c.genBeforePost;
    // The flag is kept as it was read, even in the {false, true} case, where it has no effect on
    // WhenGetGenID.
    EXPECT_EQ(loaded.LegacyGenBeforePost(), c.genBeforePost);
    TMemoryStream written;
    TWriter rewriter(&written);
    rewriter.WriteProperties(&loaded);
    // Built from pointer and size, because a property stream may hold zero bytes that would cut a
    // C string short.
    const std::string text(static_cast<const char*>(written.Memory()), written.Size());
    EXPECT_EQ(text.find("GenBeforePost"), std::string::npos);
  }
}

TEST(AutoUpdateOptions, SettersWithRules) {
  TAutoUpdateOptions options(nullptr);
  // Refused while neither AutoReWriteSqls nor CanChangeSQLs has been turned on. The setter keeps
  // false without throwing, so the order of assignments decides the outcome: the same call
  // succeeds once both are true.
  options.SetUpdateOnlyModifiedFields(true);
  EXPECT_FALSE(options.UpdateOnlyModifiedFields());
  options.AutoReWriteSqls = true;
  options.CanChangeSQLs = true;
  options.SetUpdateOnlyModifiedFields(true);
  EXPECT_TRUE(options.UpdateOnlyModifiedFields());

  // Filled first so that its clearing can be seen: a condition written for the old key must not
  // survive a change of the key fields.
  options.SetKeyCondition("ID=?OLD_ID");
  // KeyFields keeps the text as given, while KeyFieldNames splits it at the semicolons, trims the
  // pieces and drops the empty one after the last semicolon.
  options.SetKeyFields(" ID ; NAME;");
  EXPECT_EQ(options.KeyFields(), " ID ; NAME;");
  EXPECT_EQ(options.KeyFieldNames(), (std::vector<AnsiString>{"ID", "NAME"}));
  EXPECT_EQ(options.KeyCondition(), "");

  TStringList links;
  // Four lines go in, one blank in the middle and one at the end; the setter keeps just the two
  // links.
  links.SetText("P1=F1\r\n\r\nP2=F2\r\n");
  links.Add("");
  options.SetParamsToFieldsLinks(&links);
  EXPECT_EQ(options.ParamsToFieldsLinks()->Text(), "P1=F1\r\nP2=F2\r\n");
}

TEST(AutoUpdateOptions, AssignCopiesSettings) {
  TAutoUpdateOptions source(nullptr);
  source.SetUpdateTableName("ORDERS O");
  source.SetKeyFields("ID");
  // WhenGetGenID is still wgNever when the table name is set above, so nothing is derived and "G"
  // is an explicit name. The copy must keep it and not put GEN_ORDERS_ID in its place.
  source.GeneratorName = "G";
  source.GeneratorStep = 5;
  source.WhenGetGenID = wgOnNewRecord;
  source.SeparateBlobUpdate = true;
  source.AutoParamsToFields = true;
  TAutoUpdateOptions target(nullptr);
  target.Assign(&source);
  EXPECT_EQ(target.UpdateTableName(), "ORDERS O");
  // The alias flag belongs to the table name, so it has to arrive together with it.
  EXPECT_TRUE(target.TableNameHasAlias());
  EXPECT_EQ(target.KeyFields(), "ID");
  EXPECT_EQ(target.GeneratorName, "G");
  EXPECT_EQ(target.GeneratorStep, 5);
  EXPECT_EQ(target.WhenGetGenID, wgOnNewRecord);
  EXPECT_TRUE(target.SeparateBlobUpdate);
  EXPECT_TRUE(target.AutoParamsToFields);
  TFormatFields wrong;
  EXPECT_THROW(target.Assign(&wrong), EConvertError);
}

TEST(ConnectionPropertyObjects, Defaults) {
  TCacheSchemaOptions schema;
  EXPECT_EQ(schema.LocalCacheFile, "");
  EXPECT_FALSE(schema.AutoSaveToFile);
  EXPECT_FALSE(schema.AutoLoadFromFile);
  EXPECT_TRUE(schema.ValidateAfterLoad);
  TBlobSwapSupport swap;
  EXPECT_FALSE(swap.Active);
  // The placeholder is stored as plain text; GetSwapPath replaces it when the path is asked for.
  EXPECT_EQ(swap.SwapDir, "{APP_PATH}");
  EXPECT_EQ(swap.MinBlobSizeToSwap, 0);
}

TEST(BlobSwapSupport, SwapPath) {
  const AnsiString programFolder = ExtractFilePath(ParamStr(0));
  // With an empty folder the placeholder cases could not tell a replaced placeholder from one that
  // was merely removed.
  ASSERT_FALSE(programFolder.empty());
  struct Case {
    bool active;
    const char* swapDir;
    AnsiString expected;
  };
  // The placeholder matches in either case, and an inactive swap or an empty folder gives an empty
  // path. A backslash is added only where the path lacks a closing separator: "/var/tmp/blobs"
  // gains one, "/var/tmp/blobs/" stays as it is.
  const Case cases[] = {
      {true, "{app_path}Swap", programFolder + "Swap\\"},
      {false, "{app_path}Swap", ""},
      {true, "{APP_PATH}", programFolder},
      {true, "/var/tmp/blobs", "/var/tmp/blobs\\"},
      {true, "/var/tmp/blobs/", "/var/tmp/blobs/"},
      {true, "", ""},
  };
  for (const Case& c : cases) {
    TBlobSwapSupport swap;
    swap.Active = c.active;
    swap.SwapDir = c.swapDir;
    EXPECT_EQ(swap.GetSwapPath(), c.expected) << c.swapDir;
  }
}

TEST(CacheModelOptions, BufferChunksRules) {
  TCacheModelOptions options(nullptr);
  EXPECT_EQ(options.CacheModelKind(), cmkStandard);
  EXPECT_EQ(options.BufferChunks(), 32);
  EXPECT_EQ(options.Window(), nullptr);
  // A negative count must leave 32 in effect, while 50 is taken as given under the standard model.
  options.SetBufferChunks(-5);
  EXPECT_EQ(options.BufferChunks(), 32);
  options.SetBufferChunks(50);
  EXPECT_EQ(options.BufferChunks(), 50);
}

// --- Property objects on a dataset (no connection is made) -----------------------------------

namespace {

// Ties a dataset to a database and a transaction that are never opened. The dataset is declared
// last and so is destroyed first, while the two objects it points to still exist.
struct TDataSetOnDatabase {
  TDataSetOnDatabase(Integer dialect) {
    database.SetName("db");
    database.SetSQLDialect(dialect);
    transaction.SetName("tr");
    transaction.SetDefaultDatabase(&database);
    // The component name matters: error messages begin with it, as in "ds. Can't use limited
    // cache."
    dataSet.SetName("ds");
    dataSet.SetDatabase(&database);
    dataSet.SetTransaction(&transaction);
  }
  void Select(const AnsiString& sql) {
    TStringList lines;
    lines.SetText(sql);
    dataSet.SetSelectSQL(&lines);
  }
  TTRMDatabase database;
  TTRMTransaction transaction;
  TTRMDataSet dataSet;
};

}  // namespace

// SQLs() keeps no texts of its own; what is set through it must show up in the dataset.
TEST(SQLs, ForwardsToTheDataSet) {
  TTRMDataSet dataSet;
  TStringList lines;
  lines.SetText("select * from CLIENT");
  dataSet.SQLs()->SetSelectSQL(&lines);
  EXPECT_EQ(dataSet.SelectSQL()->Text(), "select * from CLIENT\r\n");
  lines.SetText("delete from CLIENT where NMR=?OLD_NMR");
  dataSet.SQLs()->SetDeleteSQL(&lines);
  EXPECT_EQ(dataSet.DeleteSQL()->Text(), lines.Text());
  // Compared as pointers: the same list has to be handed out, not a copy with equal text.
  EXPECT_EQ(dataSet.SQLs()->DeleteSQL(), dataSet.DeleteSQL());
}

TEST(AutoUpdateOptions, TargetNamesFollowTheDialectAndTheSelect) {
  struct Case {
    Integer dialect;
    const char* select;
    const char* table;
    const char* targetTable;
    const char* targetAlias;
  };
  // In dialect 3 a mixed-case name exists only in quotes, so Client becomes "Client" as the target
  // table; dialect 1 has no quoted names and folds it to CLIENT.
  const Case cases[] = {
      // The alias comes from the select, where an unquoted name is upper case.
      {3, "select * from Client", "Client", "\"Client\"", "CLIENT"},
      {1, "select * from Client", "Client", "CLIENT", "CLIENT"},
      {3, "select C.NMR from CLIENT C", "CLIENT", "CLIENT", "C"},
      {3, "select * from \"Client\" cl", "\"Client\"", "\"Client\"", "CL"},
      // An alias written after the table is taken as the server takes it.
      {3, "select * from ORDERS o", "ORDERS o", "ORDERS", "O"},
      {3, "select * from ORDERS \"o\"", "ORDERS \"o\"", "ORDERS", "\"o\""},
  };
  for (const Case& c : cases) {
    TDataSetOnDatabase fixture(c.dialect);
    // The select goes in before the table name, because the alias is looked up in it.
    fixture.Select(c.select);
    TAutoUpdateOptions* options = fixture.dataSet.AutoUpdateOptions();
    options->SetUpdateTableName(c.table);
    EXPECT_EQ(options->TargetTable(), c.targetTable) << c.table;
    EXPECT_EQ(options->TargetAlias(), c.targetAlias) << c.table;
  }
  // The generator name is built from the prepared table name.
  TDataSetOnDatabase fixture(3);
  fixture.Select("select * from Client");
  fixture.dataSet.AutoUpdateOptions()->WhenGetGenID = wgBeforePost;
  fixture.dataSet.AutoUpdateOptions()->SetUpdateTableName("Client");
  // The table is prepared as "Client" in quotes, and the quotes then move outside the generator
  // name.
  EXPECT_EQ(fixture.dataSet.AutoUpdateOptions()->GeneratorName, "\"GEN_Client_ID\"");
}

// The switch to the limited model is checked against the select text at the moment the kind is
// set, so each select below is in place before the call.
TEST(CacheModelOptions, LimitedModelNeedsAnOrderedSelect) {
  TDataSetOnDatabase fixture(3);
  TCacheModelOptions* options = fixture.dataSet.CacheModelOptions();
  fixture.Select("select NMR, NAME from CLIENT");
  try {
    options->SetCacheModelKind(cmkLimitedBufferSize);
    FAIL() << "limited model accepted without ORDER BY";
  } catch (const ETRMClientError& e) {
    EXPECT_EQ(e.SQLCode, 75);
    // The conditions are listed together, not just the missing ORDER BY. The text is matched to
    // the letter, with its spelling, line ends and closing blank.
    EXPECT_NE(e.Message().find("ds. Can't use limited cache. \r\nCachedUpdates must be False,\r\n"
                               "Select must have \"Order by\" clause ,\r\n"
                               "All order fields must exist in fields section\r\n"
                               "Select can't use params with prefix \"NEW_\"\r\n"
                               "UpdateTransaction must be equel Transaction or AutoCommit=True "),
              AnsiString::npos)
        << e.Message();
  }
  // A refused switch must leave the former model in force.
  EXPECT_EQ(options->CacheModelKind(), cmkStandard);

  // This select is ordered by a field from its own list, so it is the NEW_ parameter that gets it
  // refused.
  fixture.Select("select NMR, NAME from CLIENT where NMR > ?NEW_NMR order by NAME");
  EXPECT_THROW(options->SetCacheModelKind(cmkLimitedBufferSize), ETRMClientError);

  fixture.Select("select NMR, NAME from CLIENT order by NAME");
  // The limited model lifts small counts to 100: the 40 set here at the switch, and the 50 set
  // later while the model is active.
  options->SetBufferChunks(40);
  options->SetCacheModelKind(cmkLimitedBufferSize);
  EXPECT_EQ(options->BufferChunks(), 100);
  ASSERT_NE(options->Window(), nullptr);
  // The dataset has not been opened, so the window covers no row yet and neither end has been
  // reached.
  EXPECT_EQ(options->Window()->First, -1);
  EXPECT_EQ(options->Window()->Last, -1);
  EXPECT_FALSE(options->Window()->BeginningReached);
  EXPECT_FALSE(options->Window()->EndReached);
  options->SetBufferChunks(50);
  EXPECT_EQ(options->BufferChunks(), 100);
  options->SetCacheModelKind(cmkStandard);
  // The window exists only under the limited model, so code must ask Window() again after a change
  // of kind and not keep the pointer.
  EXPECT_EQ(options->Window(), nullptr);
}

TEST(PropertyObjects, PublishedPropertiesStoreOnlyWhatDiffersFromDefaults) {
  TFormatFields formats;
  // A value equal to its default is not stored, so the default known to the property table must
  // match the one the constructor sets; otherwise a skipped value would load as something else.
  EXPECT_FALSE(IsStoredProp(&formats, "DateTimeDisplayFormat"));
  SetStrProp(&formats, "NumericEditFormat", "0.00");
  EXPECT_EQ(formats.NumericEditFormat, "0.00");
  EXPECT_TRUE(IsStoredProp(&formats, "NumericEditFormat"));

  TBlobSwapSupport swap;
  EXPECT_FALSE(IsStoredProp(&swap, "SwapDir"));
  swap.SwapDir = "/tmp";
  EXPECT_TRUE(IsStoredProp(&swap, "SwapDir"));

  TCacheModelOptions model(nullptr);
  EXPECT_EQ(FindPropInfo(&model, "BufferChunks")->DefaultValue, 32);
  SetOrdProp(&model, "BufferChunks", -5);  // through the setter's rules
  EXPECT_EQ(model.BufferChunks(), 32);
  EXPECT_EQ(GetEnumProp(&model, "CacheModelKind"), "cmkStandard");

  TAutoUpdateOptions options(nullptr);
  // Set by name, but in the same order as in code: the moment first, then the table name, whose
  // setter derives GEN_CLIENT_ID.
  SetEnumProp(&options, "WhenGetGenID", "wgBeforePost");
  SetStrProp(&options, "UpdateTableName", "CLIENT");
  EXPECT_EQ(GetStrProp(&options, "GeneratorName"), "GEN_CLIENT_ID");
  // A set property takes its elements as text in brackets.
  SetSetProp(&options, "UseReturningFields", "[rfKeyFields]");
  EXPECT_TRUE(options.UseReturningFields == TSetReturningFields{rfKeyFields});

  TCacheSchemaOptions schema;
  // Defaults are kept as ordinals, so true appears as 1.
  EXPECT_EQ(FindPropInfo(&schema, "ValidateAfterLoad")->DefaultValue, 1);
}

TEST(AutoUpdateOptions, ChangingTheSelectLeavesNoStaleSelectText) {
  // Re-applying the table name while the select text changes must not
  // derive anything from the text that is being replaced.
  TDataSetOnDatabase fixture(3);
  fixture.dataSet.AutoUpdateOptions()->WhenGetGenID = wgBeforePost;
  fixture.Select("select * from CLIENT C");
  // Asking for the ready text between the two selects makes the dataset build one from the first,
  // which would show up below if it were kept too long.
  EXPECT_NE(fixture.dataSet.GetReadySelectSQL().find("CLIENT C"), AnsiString::npos);
  fixture.Select("select * from ORDERS O");
  EXPECT_NE(fixture.dataSet.GetReadySelectSQL().find("ORDERS O"), AnsiString::npos);
  // ORDERS occurs only in the second select, so the alias O proves that the lookup used the new
  // text.
  fixture.dataSet.AutoUpdateOptions()->SetUpdateTableName("ORDERS");
  EXPECT_EQ(fixture.dataSet.AutoUpdateOptions()->TargetAlias(), "O");
  EXPECT_EQ(fixture.dataSet.AutoUpdateOptions()->GeneratorName, "GEN_ORDERS_ID");
}

namespace {
// Returns the bytes that one value takes in a component stream, for building stored records by
// hand. The writer is gone before the bytes are copied, so nothing is written to the stream after
// that.
std::string ValueBytes(const std::function<void(TWriter&)>& write) {
  TMemoryStream stream;
  {
    TWriter writer(&stream);
    write(writer);
  }
  return std::string(static_cast<const char*>(stream.Memory()), stream.Size());
}
}  // namespace

TEST(PropertyObjects, ADataSetStoredWithLegacyNamesAndTheLimitedModelLoads) {
  TComponent root;
  root.SetName("Module");
  auto* ds = new TpTRMDataSet(&root);
  ds->SetName("ds");
  // Records load in this order. The table name comes first, while WhenGetGenID is still wgNever,
  // so no generator name is derived. SelectGenID then gives wgBeforePost and GenBeforePost turns
  // it into wgOnNewRecord.
  stream_table::TRecords records = {
      {"AutoUpdateOptions.UpdateTableName",
       ValueBytes([](TWriter& w) { w.WriteString("CLIENT"); })},
      {"AutoUpdateOptions.SelectGenID", ValueBytes([](TWriter& w) { w.WriteBoolean(true); })},
      {"AutoUpdateOptions.GenBeforePost", ValueBytes([](TWriter& w) { w.WriteBoolean(false); })},
      {"CacheModelOptions.CacheModelKind",
       ValueBytes([](TWriter& w) { w.WriteIdent("cmkLimitedBufferSize"); })},
      {"CacheModelOptions.BufferChunks", ValueBytes([](TWriter& w) { w.WriteInteger(50); })},
  };
  stream_table::Read(&root, ds, records);
  EXPECT_EQ(ds->AutoUpdateOptions()->WhenGetGenID, wgOnNewRecord);
  EXPECT_EQ(ds->AutoUpdateOptions()->GeneratorName, "");
  // The dataset has no select text here, so the check for the limited model must not refuse a kind
  // that comes from a stored form.
  EXPECT_EQ(ds->CacheModelOptions()->CacheModelKind(), cmkLimitedBufferSize);
  EXPECT_EQ(ds->CacheModelOptions()->BufferChunks(), 100);
  // Writing back replaces the old flag by WhenGetGenID, so a form changes over to the new name
  // once it is saved.
  stream_table::TRecords written = stream_table::Write(&root, ds);
  std::set<std::string> names = stream_table::NamesOf(written);
  EXPECT_EQ(names.count("CacheModelOptions.CacheModelKind"), 1u);
  EXPECT_EQ(names.count("AutoUpdateOptions.SelectGenID"), 0u);
  EXPECT_EQ(names.count("AutoUpdateOptions.WhenGetGenID"), 1u);
}

TEST(PropertyObjects, CharSetUpperCasesLatinLettersOnly) {
  TTRMDatabase database;
  database.ConnectParams()->SetCharSet("win1251");
  EXPECT_EQ(database.ConnectParams()->CharSet(), "WIN1251");
  // The Cyrillic letters stay in lower case and only the Latin r changes.
  database.ConnectParams()->SetCharSet("кои8_r"_a);
  EXPECT_EQ(database.ConnectParams()->CharSet(), "кои8_R"_a);
  // The character set lives in the connection parameters as lc_ctype. There is one line after two
  // calls, so the second value replaced the first.
  EXPECT_EQ(database.DBParams()->Text(), "lc_ctype=" + "кои8_R"_a + "\r\n");
}
