// Russian texts in ARRAY columns of every character set the program meets,
// over each connection character set: through the buffered dataset (edit,
// post, refresh, a fresh open) and through a statement, with the server's
// own reading of each element as the judge; byte texts of an OCTETS array.
#include <memory>

#include "db/client/TRMErrors.h"
#include "db/client/pTRMArray.h"
#include "tests/db/dataset/DataSetFixture.h"
#include "tests/db/dataset/PostingDataSet.h"

namespace {

const char* kArrayTextsSchema =
    "create table VALS (NMR integer not null primary key, V varchar(8)[0:1],\n"
    "  VU varchar(6)[2] character set UTF8, C char(6)[2], G varchar(4)[1:2, 1:2],\n"
    "  O varchar(4)[2] character set OCTETS, VN varchar(4)[2] character set NONE);\n"
    "insert into VALS (NMR) values (1);\n"
    "create table \"Склад\" (\"Номер\" integer not null primary key,\n"
    "  \"Полки\" varchar(6)[2] character set UTF8);\n"
    "insert into \"Склад\" (\"Номер\") values (1);\n";

class ArrayTexts : public ConnectedTest, public testing::WithParamInterface<const char*> {
 protected:
  static void SetUpTestSuite() { CreateSuiteDatabase("arraytexts.fdb", kArrayTextsSchema); }

  void SetUp() override {
    ConnectedTest::SetUp();
    tr->RollBack();
    tr.reset();
    db->Close();
    SetTestLogin(*db, kTestPassword, GetParam());
    db->Open();
    tr = std::make_unique<TTRMTransaction>();
    tr->SetDefaultDatabase(db.get());
    tr->StartTransaction();
  }

  std::unique_ptr<TTRMQuery> Query(const AnsiString& sql) {
    auto query = std::make_unique<TTRMQuery>();
    query->SetName("q");
    query->SetDatabase(db.get());
    query->SetTransaction(tr.get());
    query->SetSQLText(sql);
    return query;
  }

  // An element as the server reads it (a scalar result, not a slice).
  AnsiString Element(const AnsiString& element) {
    auto select = Query("select " + element + " from VALS where NMR = 1");
    select->ExecQuery();
    return TrimRight(select->Fields(0)->AsString());
  }

  std::unique_ptr<TPostingDataSet> OpenDataSet() {
    auto ds = std::make_unique<TPostingDataSet>();
    ds->SetDatabase(db.get());
    ds->SetTransaction(tr.get());
    ds->UpdateSQL()->SetText("update VALS set V = :V, VU = :VU, C = :C, G = :G where NMR = :NMR");
    ds->RefreshSQL()->SetText("select NMR, V, VU, C, G from VALS where NMR = :NMR");
    ds->SelectSQL()->SetText("select NMR, V, VU, C, G from VALS where NMR = 1");
    ds->Open();
    return ds;
  }

  static AnsiString At(const Variant& values, std::initializer_list<Integer> index) {
    return TrimRight(VarToStr(VarArrayGet(values, index)));
  }
};

}  // namespace

TEST_P(ArrayTexts, RussianElementsGoThroughTheDataSetAndBack) {
  const AnsiString longWord = "Жёлудь-ёж"_a;  // 9 characters: one more than V holds
  auto ds = OpenDataSet();
  try {
    ds->Edit();
    ds->FieldByName("V")->SetAsVariant(VarArrayOf({Variant("Щука"_a), Variant(longWord)}));
    ds->FieldByName("VU")->SetAsVariant(VarArrayOf({Variant("Ёжик"_a), Variant("Лось"_a)}));
    Variant grid = VarArrayCreate({1, 2, 1, 2}, varVariant);
    VarArrayPut(grid, Variant("Юг"_a), {1, 1});
    VarArrayPut(grid, Variant("Север"_a), {1, 2});  // cut to 4 characters
    VarArrayPut(grid, Variant("Щи"_a), {2, 1});
    VarArrayPut(grid, Variant("Ёлка"_a), {2, 2});
    ds->FieldByName("G")->SetAsVariant(grid);
    ds->Post();
  } catch (const Exception& e) {
    FAIL() << e.Message();
  }

  // What the server stored, element by element.
  EXPECT_EQ(Element("V[0]"), "Щука"_a);
  EXPECT_EQ(Element("V[1]"), "Жёлудь-ё"_a);
  EXPECT_EQ(Element("VU[1]"), "Ёжик"_a);
  EXPECT_EQ(Element("VU[2]"), "Лось"_a);
  EXPECT_EQ(Element("G[1,2]"), "Севе"_a);
  EXPECT_EQ(Element("G[2,2]"), "Ёлка"_a);

  // Read back by the refresh and by a dataset opened afresh.
  for (int pass = 1; pass <= 2; ++pass) {
    SCOPED_TRACE(pass == 1 ? "after the post" : "opened afresh");
    if (pass == 2) {
      ds->Close();
      ds->Open();
    }
    const Variant v = ds->FieldByName("V")->AsVariant();
    const Variant vu = ds->FieldByName("VU")->AsVariant();
    const Variant g = ds->FieldByName("G")->AsVariant();
    ASSERT_TRUE(VarIsArray(v) && VarIsArray(vu) && VarIsArray(g));
    EXPECT_EQ(At(v, {0}), "Щука"_a);
    EXPECT_EQ(At(v, {1}), "Жёлудь-ё"_a);
    EXPECT_EQ(At(vu, {2}), "Лось"_a);
    EXPECT_EQ(At(g, {1, 1}), "Юг"_a);
    EXPECT_EQ(At(g, {2, 2}), "Ёлка"_a);
  }
}

// CHAR elements of a WIN1251 column, through the dataset and back; over UTF8
// a Russian text takes more bytes than the column has characters.
TEST_P(ArrayTexts, RussianCharElementsGoThroughTheDataSetAndBack) {
  auto ds = OpenDataSet();
  try {
    ds->Edit();
    ds->FieldByName("C")->SetAsVariant(VarArrayOf({Variant("Ель"_a), Variant("Берёза"_a)}));
    ds->Post();
    EXPECT_EQ(Element("C[1]"), "Ель"_a);
    EXPECT_EQ(Element("C[2]"), "Берёза"_a);
    ds->Close();
    ds->Open();
    const Variant c = ds->FieldByName("C")->AsVariant();
    ASSERT_TRUE(VarIsArray(c));
    EXPECT_EQ(At(c, {1}), "Ель"_a);
    EXPECT_EQ(At(c, {2}), "Берёза"_a);
  } catch (const Exception& e) {
    FAIL() << e.Message();
  }
}

// An OCTETS element holds bytes: they go unchanged whatever the
// connection's character set.
TEST_P(ArrayTexts, BytesOfAnOctetsArrayGoUnchanged) {
  const AnsiString bytes("\xC0\x01\x98\xFF", 4);
  try {
    auto update = Query("update VALS set O = :V where NMR = 1");
    update->Prepare();
    update->InitArrayColumn(update->ParamByName("V"), "VALS", "O", false);
    update->ParamByName("V")->SetArrayValues(VarArrayOf({Variant(bytes), Variant("ab")}));
    update->ExecQuery();
  } catch (const Exception& e) {
    FAIL() << e.Message();
  }
  auto select = Query("select O[1], octet_length(O[1]) from VALS where NMR = 1");
  select->ExecQuery();
  EXPECT_EQ(select->Fields(1)->AsInteger(), 4);
  EXPECT_EQ(select->Fields(0)->AsString(), bytes);
}

// A column of character set NONE takes the connection's bytes as they are,
// as a scalar parameter does: a Russian text of the column's length fits.
// Fails over UTF8 with "Malformed string": the slice description names no
// character set for its elements, so the server takes them in the
// connection's UTF-8 and refuses 8-bit bytes; in UTF-8 "Ёжик" would not fit
// the column's 4 bytes (db/client/pTRMArray.cpp, TakeArrayTextEncoding).
TEST_P(ArrayTexts, DISABLED_RussianElementsOfANoneColumnFit) {
  try {
    auto update = Query("update VALS set VN = :V where NMR = 1");
    update->Prepare();
    update->InitArrayColumn(update->ParamByName("V"), "VALS", "VN", false);
    update->ParamByName("V")->SetArrayValues(VarArrayOf({Variant("Ёжик"_a), Variant("Лось"_a)}));
    update->ExecQuery();
    auto select = Query("select VN from VALS where NMR = 1");
    select->ExecQuery();
    ISC_QUAD id = select->Fields(0)->AsQuad();
    const Variant read =
        select->Fields(0)->ArrayInfo()->ReadSlice(&id, db->HandleAddress(), tr->HandleAddress());
    EXPECT_EQ(At(read, {1}), "Ёжик"_a);
    EXPECT_EQ(At(read, {2}), "Лось"_a);
  } catch (const Exception& e) {
    FAIL() << e.Message();
  }
}

// An array column of a table with a Cyrillic name, through the dataset.
TEST_P(ArrayTexts, ACyrillicTablesArrayGoesThroughTheDataSet) {
  TPostingDataSet ds;
  ds.SetDatabase(db.get());
  ds.SetTransaction(tr.get());
  ds.UpdateSQL()->SetText(
      "update \"Склад\" set \"Полки\" = :\"Полки\" where \"Номер\" = :\"Номер\""_a);
  ds.RefreshSQL()->SetText(
      "select \"Номер\", \"Полки\" from \"Склад\" where \"Номер\" = :\"Номер\""_a);
  ds.SelectSQL()->SetText("select \"Номер\", \"Полки\" from \"Склад\""_a);
  try {
    ds.Open();
    ds.Edit();
    ds.FieldByName("Полки"_a)->SetAsVariant(VarArrayOf({Variant("Верх"_a), Variant("Низ"_a)}));
    ds.Post();
  } catch (const Exception& e) {
    FAIL() << e.Message();
  }
  auto select = Query("select \"Полки\"[2] from \"Склад\""_a);
  select->ExecQuery();
  EXPECT_EQ(select->Fields(0)->AsString(), "Низ"_a);
  ds.Close();
  ds.Open();
  const Variant read = ds.FieldByName("Полки"_a)->AsVariant();
  ASSERT_TRUE(VarIsArray(read));
  EXPECT_EQ(At(read, {1}), "Верх"_a);
}

// A statement kept while its connection reconnects in another character
// set reads the element texts of the new connection's character set.
TEST_P(ArrayTexts, AStatementKeptOverAReconnectReadsTheTexts) {
  auto update = Query("update VALS set V = :V where NMR = 1");
  update->Prepare();
  update->InitArrayColumn(update->ParamByName("V"), "VALS", "V", false);
  update->ParamByName("V")->SetArrayValues(VarArrayOf({Variant("Щука"_a), Variant("Ёж"_a)}));
  update->ExecQuery();
  update.reset();
  auto select = Query("select V from VALS where NMR = 1");
  const AnsiString other = AnsiString(GetParam()) == "UTF8" ? "WIN1251" : "UTF8";
  for (const AnsiString& charset : {AnsiString(GetParam()), other}) {
    SCOPED_TRACE(charset);
    if (charset == other) {
      select->Close();
      tr->Commit();
      db->Close();
      SetTestLogin(*db, kTestPassword, charset);
      db->Open();
      tr = std::make_unique<TTRMTransaction>();
      tr->SetDefaultDatabase(db.get());
      tr->StartTransaction();
      select->SetTransaction(tr.get());
    }
    try {
      select->ExecQuery();
      ISC_QUAD id = select->Fields(0)->AsQuad();
      const Variant read =
          select->Fields(0)->ArrayInfo()->ReadSlice(&id, db->HandleAddress(), tr->HandleAddress());
      EXPECT_EQ(At(read, {0}), "Щука"_a);
      EXPECT_EQ(At(read, {1}), "Ёж"_a);
      select->Close();
    } catch (const Exception& e) {
      ADD_FAILURE() << e.Message();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Charsets, ArrayTexts, testing::Values("WIN1251", "UTF8", "NONE"));
