// Parameter values and array elements as a programmer of the library sets
// them over each connection character set: NULLs and texts set before the
// first preparation, a name used twice, variant arrays for blobs and
// arrays, an untyped NULL parameter, and array elements read back by the
// server.
#include <gtest/gtest.h>

#include <memory>

#include "db/client/TRMQuery.h"
#include "db/client/pTRMArray.h"
#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/FloatFormat.h"
#include "tests/support/ConnectedFixture.h"

namespace {

const char* kValuesSchema =
    "create table T (NMR integer not null primary key, V varchar(20),\n"
    "  VU varchar(20) character set UTF8, TX blob sub_type text, BIN blob sub_type binary,\n"
    "  DT date, AMT numeric(18,2));\n"
    "create table ARR (NMR integer not null primary key, VC varchar(6)[2],\n"
    "  VU varchar(6)[2] character set UTF8, NUM numeric(18,4)[2], BI bigint[2], SH smallint[3]);\n"
    "insert into ARR (NMR) values (1);\n";

const char* const kCharsets[] = {"WIN1251", "UTF8", "NONE"};

class ParameterValues : public ConnectedTest {
 protected:
  static void SetUpTestSuite() { CreateSuiteDatabase("values.fdb", kValuesSchema); }

  void Reconnect(const AnsiString& charset) {
    tr->RollBack();
    tr.reset();
    db->Close();
    SetTestLogin(*db, kTestPassword, charset);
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

  Variant Value(const AnsiString& sql) {
    auto query = Query(sql);
    query->ExecQuery();
    return query->Fields(0)->AsVariant();
  }

  void WriteArray(const AnsiString& column, const Variant& values) {
    auto update = Query("update ARR set " + column + " = :V where NMR = 1");
    update->Prepare();
    update->InitArrayColumn(update->ParamByName("V"), "ARR", column, false);
    update->ParamByName("V")->SetArrayValues(values);
    update->ExecQuery();
  }

  void ExpectANameUsedForATextAndATextBlobStoresBoth(std::initializer_list<const char*> charsets) {
    const AnsiString text = "Привет, ёж №1"_a;
    for (const char* charset : charsets) {
      SCOPED_TRACE(charset);
      Reconnect(charset);
      try {
        auto insert = Query("insert into T (NMR, V, TX) values (1, :P, :P)");
        insert->ParamByName("P")->SetAsString(text);
        insert->ExecQuery();
      } catch (const Exception& e) {
        ADD_FAILURE() << e.Message();
        continue;
      }
      EXPECT_EQ(VarToStr(Value("select TX from T where NMR = 1")), text);
      EXPECT_EQ(VarToStr(Value("select V from T where NMR = 1")), text);
    }
  }

  Variant ReadArray(const AnsiString& column) {
    auto select = Query("select " + column + " from ARR where NMR = 1");
    select->ExecQuery();
    ISC_QUAD id = select->Fields(0)->AsQuad();
    return select->Fields(0)->ArrayInfo()->ReadSlice(&id, db->HandleAddress(), tr->HandleAddress());
  }
};

}  // namespace

// A NULL is held as an empty text until the statement is prepared; over
// UTF8 the text setter, run again then, made it an empty string.
TEST_F(ParameterValues, NullsSetBeforePreparingStayNull) {
  for (const char* charset : kCharsets) {
    SCOPED_TRACE(charset);
    Reconnect(charset);
    auto insert = Query("insert into T (NMR, V, VU, TX) values (1, :V, :VU, :TX)");
    insert->ParamByName("V")->SetAsVariant(Null());
    insert->ParamByName("VU")->Clear();
    insert->ParamByName("TX")->SetIsNull(true);
    insert->ExecQuery();
    auto select = Query("select V, VU, TX from T where NMR = 1");
    select->ExecQuery();
    for (Integer i = 0; i < 3; ++i)
      EXPECT_TRUE(select->Fields(i)->IsNull()) << select->Fields(i)->Name();
  }
}

// The text encoded for one occurrence's column reached the other's too: over
// NONE the UTF8 column got 8-bit bytes ("malformed string"). Set before the
// statement is prepared, and again after.
TEST_F(ParameterValues, ANameUsedTwiceTakesRussianTextOnBothOccurrences) {
  const AnsiString texts[] = {"Привет, ёж №1"_a, "Щука №2"_a};
  for (const char* charset : kCharsets) {
    SCOPED_TRACE(charset);
    Reconnect(charset);
    try {
      auto insert = Query("insert into T (NMR, V, VU) values (:N, :P, :P)");
      for (Integer n = 1; n <= 2; ++n) {
        insert->ParamByName("N")->SetAsInteger(n);
        insert->ParamByName("P")->SetAsString(texts[n - 1]);
        insert->ExecQuery();
      }
      auto count = Query("select count(*) from T where V = :P and VU = :P");
      count->ParamByName("P")->SetAsString(texts[0]);
      count->ExecQuery();
      EXPECT_EQ(count->Fields(0)->AsInteger(), 1);
    } catch (const Exception& e) {
      ADD_FAILURE() << e.Message();
      continue;
    }
    for (Integer n = 1; n <= 2; ++n) {
      EXPECT_EQ(VarToStr(Value("select V from T where NMR = " + IntToStr(n))), texts[n - 1]);
      EXPECT_EQ(VarToStr(Value("select VU from T where NMR = " + IntToStr(n))), texts[n - 1]);
    }
  }
}

// A name used for a VARCHAR and a text blob column stores the text in both:
// the blob written for the blob's occurrence gave its id to the VARCHAR
// occurrence too, which the server then filled from the blob's bytes.
TEST_F(ParameterValues, ANameUsedForATextAndATextBlobStoresBoth) {
  ExpectANameUsedForATextAndATextBlobStoresBoth({"WIN1251", "NONE"});
}

// Over UTF8 the text set before preparing was encoded for the blob's
// occurrence only, the VARCHAR's kept 8-bit bytes ("malformed string").
TEST_F(ParameterValues, ANameUsedForATextAndATextBlobStoresBothOverUtf8) {
  ExpectANameUsedForATextAndATextBlobStoresBoth({"UTF8"});
}

// Arrays of a type (not of variants) went by their elements' type to the
// integer setter, which refused them.
TEST_F(ParameterValues, AByteArrayIsStoredAsBlobBytes) {
  Variant bytes = VarArrayCreate({0, 2}, varByte);
  for (Integer i = 0; i < 3; ++i)
    VarArrayPut(bytes, Variant(static_cast<Byte>(253 + i)), {i});
  auto insert = Query("insert into T (NMR, BIN) values (1, :B)");
  insert->ParamByName("B")->SetAsVariant(bytes);
  insert->ExecQuery();
  EXPECT_EQ(VarToStr(Value("select BIN from T where NMR = 1")), AnsiString("\xfd\xfe\xff", 3));

  // A typed array assigned to an ARRAY parameter is written as its elements.
  auto update = Query("update ARR set SH = :V where NMR = 1");
  update->Prepare();
  update->InitArrayColumn(update->ParamByName("V"), "ARR", "SH", false);
  Variant numbers = VarArrayCreate({1, 3}, varSmallint);
  for (Integer i = 1; i <= 3; ++i)
    VarArrayPut(numbers, Variant(static_cast<SmallInt>(i * 11)), {i});
  update->ParamByName("V")->SetAsVariant(numbers);
  update->ExecQuery();
  EXPECT_EQ(static_cast<Integer>(Value("select SH[3] from ARR where NMR = 1")), 33);
}

// The server describes the parameter of ":D is null", and a NULL column,
// with a type of their own, which preparing refused (client error 30).
TEST_F(ParameterValues, UntypedNullParametersAndColumnsPrepare) {
  Query("insert into T (NMR, DT) values (1, '2024-05-01')")->ExecQuery();
  Query("insert into T (NMR) values (2)")->ExecQuery();
  auto select = Query("select count(*), null from T where (:D is null or DT = :D)");
  select->ParamByName("D")->SetAsVariant(Null());
  select->ExecQuery();
  EXPECT_EQ(select->Fields(0)->AsInteger(), 2);
  EXPECT_TRUE(select->Fields(1)->IsNull());
  select->Close();
  select->ParamByName("D")->SetAsDate(EncodeDate(2024, 5, 1));
  select->ExecQuery();
  EXPECT_EQ(select->Fields(0)->AsInteger(), 1);
}

// Element texts went in the 8-bit code page whatever the connection's
// character set: over UTF8 "cannot transliterate", over NONE into a UTF8
// column "malformed string". A text longer than the element is cut to it.
TEST_F(ParameterValues, RussianArrayElementsInEveryCharacterSet) {
  const AnsiString word = "Жёлудь"_a;
  for (const char* charset : kCharsets) {
    for (const char* column : {"VC", "VU"}) {
      SCOPED_TRACE(AnsiString(charset) + " " + column);
      Reconnect(charset);
      try {
        WriteArray(column, VarArrayOf({Variant(word), Variant(word + "ёж"_a)}));
      } catch (const Exception& e) {
        ADD_FAILURE() << e.Message();
        continue;
      }
      for (Integer i = 1; i <= 2; ++i) {
        EXPECT_EQ(VarToStr(Value(AnsiString("select ") + column + "[" + IntToStr(i) +
                                 "] from ARR where NMR = 1")),
                  word);
        EXPECT_EQ(VarToStr(VarArrayGet(ReadArray(column), {i})), word);
      }
    }
  }
}

// Elements that went through a double kept about 15 digits.
TEST_F(ParameterValues, WideIntegerArrayElementsKeepEveryDigit) {
  WriteArray("NUM", VarArrayOf({Variant(Currency::FromScaled(123456789012345678LL)),
                                Variant(Currency::FromScaled(-1))}));
  WriteArray("BI", VarArrayOf({Variant(static_cast<long long>(9000000000000000001LL)),
                               Variant(static_cast<long long>(-9000000000000000001LL))}));
  auto select = Query("select NUM[1], NUM[2], BI[1], BI[2] from ARR where NMR = 1");
  select->ExecQuery();
  const char sep = FormatSettings.DecimalSeparator;
  EXPECT_EQ(select->Fields(0)->AsString(), AnsiString("12345678901234") + sep + "5678");
  EXPECT_EQ(select->Fields(1)->AsString(), AnsiString("-0") + sep + "0001");
  EXPECT_EQ(select->Fields(2)->AsString(), "9000000000000000001");
  EXPECT_EQ(select->Fields(3)->AsString(), "-9000000000000000001");
}
