/*
 * Checks how array columns are described, converted between variants and slices of raw bytes, and
 * stored on the server. The tests share one table with a single row, and most of them write a
 * column through an update parameter and read it back through a select, so what a test finds in a
 * column it did not write depends on the tests before it. Two further paths go around the code
 * under test: one writes slices with the client library alone, the other lets the server evaluate
 * single elements in SQL. They show whether an error in writing is hidden by a matching error in
 * reading.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "db/client/TRMQuery.h"
#include "db/client/pTRMArray.h"
#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/DateTime.h"
#include "tests/support/ConnectedFixture.h"

// Fixture with one suite database whose table ARR has a column for each element type tested. The
// bounds differ on purpose in the checks: [5] means 1 to 5, while [0:1] starts at zero, so an
// index into a value read back must start from the column's own lower bound.
class ArrayFieldTest : public ConnectedTest {
 protected:
  static void SetUpTestSuite() {
    CreateSuiteDatabase("arrays.fdb",
                        "create table ARR (NMR integer not null primary key,\n"
                        "  SH smallint[1:3], LG integer[0:1, 1:3], VC varchar(10)[5],\n"
                        "  NUM numeric(15,1)[2], DT date[2], TM time[0:1], TS timestamp[0:1],\n"
                        "  DB double precision[2], FL float[2], CH char(4)[2]);\n"
                        "insert into ARR (NMR) values (1);\n");
  }

  std::unique_ptr<TTRMQuery> Query(const AnsiString& sql) {
    auto query = std::make_unique<TTRMQuery>();
    query->SetName("qArr");
    query->SetDatabase(db.get());
    query->SetTransaction(tr.get());
    query->SetSQLText(sql);
    return query;
  }

  // The column's description from a prepared select of it.
  TpTRMArray* Info(const AnsiString& column) {
    // The query is kept in select_ because the description is reached through its field; the next
    // call of Info or Read replaces that query, so a pointer from an earlier call must not be used
    // afterwards. NMR is selected too, which gives the tests a column that is not an array as
    // Fields(1).
    select_ = Query("select " + column + ", NMR from ARR where NMR = 1");
    select_->ExecQuery();
    return select_->Fields(0)->ArrayInfo();
  }

  Variant Read(const AnsiString& column) {
    TpTRMArray* info = Info(column);
    // The field holds just the array's id; the elements are fetched by ReadSlice, which needs the
    // same open transaction.
    ISC_QUAD id = select_->Fields(0)->AsQuad();
    return info->ReadSlice(&id, db->HandleAddress(), tr->HandleAddress());
  }

  void Write(const AnsiString& column, const Variant& values) {
    auto update = Query("update ARR set " + column + " = :V where NMR = 1");
    update->Prepare();
    // The parameter must be tied to the table's column before it gets values, since the bounds and
    // the element type come from there. Without this step assigning an array raises
    // ETRMClientError.
    update->InitArrayColumn(update->ParamByName("V"), "ARR", column, false);
    update->ParamByName("V")->SetArrayValues(values);
    update->ExecQuery();
  }

  // Stores texts as the elements of a varying column through the client
  // library's calls alone: each text ended by a zero byte in a slot two
  // bytes wider than the column.
  void PutVaryingSlice(const char* column, const std::vector<AnsiString>& texts) {
    IIBClientLibrary* library = db->ClientLibrary();
    ISC_ARRAY_DESC desc{};
    ASSERT_EQ(library->isc_array_lookup_bounds(StatusVector(), db->HandleAddress(),
                                               tr->HandleAddress(), "ARR", column, &desc),
              0);
    // For VC the declared length is 10, so a slot takes 12 bytes; with bounds 1 to 5 the slice has
    // 5 slots and 60 bytes.
    const size_t width = static_cast<size_t>(desc.array_desc_length) + 2;
    const size_t count = static_cast<size_t>(desc.array_desc_bounds[0].array_bound_upper -
                                             desc.array_desc_bounds[0].array_bound_lower + 1);
    // Filling with zeros supplies the byte that ends each text and makes the slots beyond the
    // given texts empty. A text must be shorter than its slot, and there must be no more texts
    // than elements, because the copy below checks neither.
    std::vector<char> slice(count * width, '\0');
    for (size_t i = 0; i < texts.size(); ++i)
      std::memcpy(slice.data() + i * width, texts[i].data(), texts[i].size());
    ISC_QUAD id{};
    ISC_LONG length = static_cast<ISC_LONG>(slice.size());
    ASSERT_EQ(library->isc_array_put_slice(StatusVector(), db->HandleAddress(), tr->HandleAddress(),
                                           &id, &desc, slice.data(), &length),
              0);
    auto update = Query(AnsiString("update ARR set ") + column + " = :V where NMR = 1");
    update->Prepare();
    update->ParamByName("V")->SetAsQuad(id);
    update->ExecQuery();
  }

  // The server's own reading of element n of a varying column.
  AnsiString ServerElement(const AnsiString& column, Integer n) {
    // The bar after the element makes trailing blanks visible, and the length in bytes shows a
    // stray zero byte or line feed: "Japanese" has to come back as "Japanese|8".
    auto select = Query("select " + column + "[" + IntToStr(n) + "] || '|', octet_length(" +
                        column + "[" + IntToStr(n) + "]) from ARR where NMR = 1");
    select->ExecQuery();
    return select->Fields(0)->AsString() + IntToStr(select->Fields(1)->AsInteger());
  }

  std::unique_ptr<TTRMQuery> select_;
};

TEST_F(ArrayFieldTest, DescriptionsGiveBoundsAndSliceSizes) {
  struct Case {
    const char* column;
    TFieldType type;
    Integer dims;
    Integer width;
    Integer slice;
  };
  // The slice size is the number of elements times the width: LG has 2 x 3 elements of 4 bytes,
  // which is 24, and VC has 5 slots of 10 + 2 bytes, which is 60.
  const Case cases[] = {
      {"SH", ftSmallint, 1, 2, 6},  {"LG", ftInteger, 2, 4, 24}, {"VC", ftString, 1, 12, 60},
      {"NUM", ftBCD, 1, 8, 16},     {"DT", ftDate, 1, 4, 8},     {"TM", ftTime, 1, 4, 8},
      {"TS", ftDateTime, 1, 8, 16}, {"DB", ftFloat, 1, 8, 16},   {"FL", ftFloat, 1, 4, 8},
  };
  for (const Case& c : cases) {
    TpTRMArray* info = Info(c.column);
    ASSERT_NE(info, nullptr) << c.column;
    EXPECT_EQ(info->ElementType(), c.type) << c.column;
    EXPECT_EQ(info->DimensionCount(), c.dims) << c.column;
    EXPECT_EQ(info->ElementWidth(), c.width) << c.column;
    EXPECT_EQ(info->SliceSize(), c.slice) << c.column;
    EXPECT_EQ(select_->Fields(0)->ArraySliceSize(), c.slice) << c.column;
  }
  EXPECT_EQ(Info("NUM")->ElementDecimals(), 1);
  TpTRMArray* lg = Info("LG");
  Integer lower = 0, upper = 0;
  // DimensionBounds counts dimensions from zero, so 1 asks for the second one of [0:1, 1:3] and 2
  // is already out of range.
  lg->DimensionBounds(1, lower, upper);
  EXPECT_EQ(lower, 1);
  EXPECT_EQ(upper, 3);

  const TRaised wrongDim = Raised<ETRMClientError>([&] { lg->DimensionBounds(2, lower, upper); });
  EXPECT_EQ(wrongDim.Message, "Dimension 2 don't exist in \"ARR.LG\" ");
  const TRaised notArray = Raised<ETRMClientError>([&] { select_->Fields(1)->CheckArrayColumn(); });
  EXPECT_EQ(notArray.Message, "Column types \"ARR.NMR\" is not array field");
  const TRaised noVar =
      Raised<ETRMClientError>([&] { select_->InitArrayColumn(nullptr, "ARR", "SH", true); });
  EXPECT_EQ(noVar.Message, "Invalid parameter index (index exceeds permitted range).");
}

TEST_F(ArrayFieldTest, SlicesFollowTheOdometerOrder) {
  TpTRMArray* lg = Info("LG");
  // The bounds are given in pairs, low and high for each dimension. Each element is i * 10 + j, so
  // its value tells its place: 12 belongs at {1, 2}, and a slice with the dimensions swapped would
  // begin 1, 11 instead of 1, 2.
  Variant values = VarArrayCreate({0, 1, 1, 3}, varVariant);
  for (Integer i = 0; i <= 1; ++i)
    for (Integer j = 1; j <= 3; ++j)
      VarArrayPut(values, Variant(i * 10 + j), {i, j});
  std::vector<char> buffer;
  lg->SliceFromVariant(values, buffer);
  // Six integers take 24 bytes, and the buffer carries one more byte, a zero, behind the slice.
  ASSERT_EQ(buffer.size(), 25u);
  const Integer expected[] = {1, 2, 3, 11, 12, 13};
  for (size_t n = 0; n < 6; ++n) {
    Integer element = 0;
    std::memcpy(&element, buffer.data() + 4 * n, 4);
    EXPECT_EQ(element, expected[n]) << n;
  }
  EXPECT_EQ(buffer[24], 0);

  Write("LG", values);
  const Variant read = Read("LG");
  ASSERT_EQ(VarArrayDimCount(read), 2);
  // VarArrayLowBound counts dimensions from one, unlike DimensionBounds, so 2 is the dimension
  // with bounds 1 to 3.
  EXPECT_EQ(VarArrayLowBound(read, 2), 1);
  for (Integer i = 0; i <= 1; ++i)
    for (Integer j = 1; j <= 3; ++j)
      EXPECT_EQ(static_cast<Integer>(VarArrayGet(read, {i, j})), i * 10 + j);

  // More dimensions than the column has.
  const Variant cube = VarArrayCreate({0, 1, 0, 1, 0, 1}, varVariant);
  const TRaised raised = Raised<ETRMClientError>([&] { Write("LG", cube); });
  EXPECT_EQ(raised.Message, "Dimension 3 don't exist in \"ARR.LG\" ");
}

TEST_F(ArrayFieldTest, ElementsRoundTripByType) {
  const TDateTime date = EncodeDate(2024, 3, 15);
  const TDateTime unit = 1.0 / 864000000;  // a ten-thousandth of a second
  const TDateTime time = EncodeTime(10, 20, 30, 456) + 7 * unit;
  // What is written and what must come back differ where the column converts, cuts or replaces a
  // value. The read side also fixes the variant type, so a smallint element must return as
  // SmallInt and not as a wider integer.
  struct Case {
    const char* column;
    Variant written;
    Variant read;
  };
  // A Null element is stored as the zero of its type: 0, an empty text, midnight, or for a date
  // 1858-11-17, the day from which the server counts.
  const Case cases[] = {
      {"SH", VarArrayOf({Variant(1), Variant(-2), Variant(3)}),
       VarArrayOf({Variant(SmallInt(1)), Variant(SmallInt(-2)), Variant(SmallInt(3))})},
      // Too many elements: the column keeps its three.
      {"SH", VarArrayOf({Variant(7), Variant(8), Variant(9), Variant(10), Variant(11)}),
       VarArrayOf({Variant(SmallInt(7)), Variant(SmallInt(8)), Variant(SmallInt(9))})},
      // A number instead of an array stores an array of zeros.
      {"SH", Variant(5),
       VarArrayOf({Variant(SmallInt(0)), Variant(SmallInt(0)), Variant(SmallInt(0))})},
      // Ties round to even: 12.5 is stored as 12, 17.5 as 18.
      {"NUM", VarArrayOf({Variant(1.25), Variant(1.75)}), VarArrayOf({Variant(1.2), Variant(1.8)})},
      {"NUM", VarArrayOf({Null(), Variant(-3.0)}), VarArrayOf({Variant(0.0), Variant(-3.0)})},
      {"VC",
       VarArrayOf(
           {Variant("abc"), Null(), Variant("Привет"_a), Unassigned(), Variant("12345678901234")}),
       VarArrayOf(
           {Variant("abc"), Variant(""), Variant("Привет"_a), Variant(""), Variant("1234567890")})},
      {"DT", VarArrayOf({Null(), VarFromDateTime(date)}),
       VarArrayOf({VarFromDateTime(EncodeDate(1858, 11, 17)), VarFromDateTime(date)})},
      // Times keep their parts of a millisecond; the last unit before
      // midnight stays on its day.
      {"TM", VarArrayOf({VarFromDateTime(time), Null()}),
       VarArrayOf({VarFromDateTime(time), VarFromDateTime(0.0)})},
      {"TS", VarArrayOf({VarFromDateTime(-1.25), VarFromDateTime(date + 0.75)}),
       VarArrayOf({VarFromDateTime(-1.25), VarFromDateTime(date + 0.75)})},
      {"TS", VarArrayOf({VarFromDateTime(-1.25 - unit), VarFromDateTime(date + 1 - unit)}),
       VarArrayOf({VarFromDateTime(-1.25 - unit), VarFromDateTime(date + 1 - unit)})},
      {"DB", VarArrayOf({Variant(1.0 / 3), Null()}), VarArrayOf({Variant(1.0 / 3), Variant(0.0)})},
      {"FL", VarArrayOf({Variant(0.5), Variant(-2.25)}),
       VarArrayOf({Variant(0.5), Variant(-2.25)})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    Write(c.column, c.written);
    const Variant read = Read(c.column);
    ASSERT_TRUE(VarIsArray(read));
    const Integer low = VarArrayLowBound(read, 1);
    // The expected arrays start at zero and the columns at 0 or 1, so the spans are compared and
    // low is added to each index below. For SH, 3 - 1 equals 2 - 0.
    ASSERT_EQ(VarArrayHighBound(read, 1) - low, VarArrayHighBound(c.read, 1));
    for (Integer i = 0; i <= VarArrayHighBound(c.read, 1); ++i) {
      const Variant got = VarArrayGet(read, {low + i});
      const Variant want = VarArrayGet(c.read, {i});
      EXPECT_EQ(VarType(got), VarType(want)) << i;
      // Floating values may differ by rounding, but by no more than a tenth of the smallest time
      // step, so a time that is one ten-thousandth of a second off still fails.
      if (VarType(want) == varDouble || VarType(want) == varDate)
        EXPECT_NEAR(static_cast<double>(got), static_cast<double>(want), unit / 10) << i;
      else
        EXPECT_EQ(VarToStr(got), VarToStr(want)) << i;
    }
  }
}

// The server's own reading of what was written.
TEST_F(ArrayFieldTest, TimeElementsAreStoredToATenThousandthOfASecond) {
  const TDateTime unit = 1.0 / 864000000;
  Write("TM", VarArrayOf({VarFromDateTime(EncodeTime(10, 20, 30, 456) + 7 * unit),
                          VarFromDateTime(1 - unit)}));
  // Dates before 1899-12-30 are negative numbers whose fraction still counts forward from
  // midnight. Taking 0.5 and one unit from 1850-01-02 therefore gives 12:00:00.0001 of that same
  // day, not a time on the day before.
  Write("TS", VarArrayOf({VarFromDateTime(EncodeDate(2024, 3, 15) + 1 - unit),
                          VarFromDateTime(EncodeDate(1850, 1, 2) - 0.5 - unit)}));
  auto select = Query(
      "select cast(TM[0] as varchar(13)), cast(TM[1] as varchar(13)),"
      " cast(TS[0] as varchar(24)), cast(TS[1] as varchar(24)) from ARR where NMR = 1");
  select->ExecQuery();
  EXPECT_EQ(select->Fields(0)->AsString(), "10:20:30.4567");
  EXPECT_EQ(select->Fields(1)->AsString(), "23:59:59.9999");
  EXPECT_EQ(select->Fields(2)->AsString(), "2024-03-15 23:59:59.9999");
  EXPECT_EQ(select->Fields(3)->AsString(), "1850-01-02 12:00:00.0001");
}

TEST_F(ArrayFieldTest, AVariantArrayAssignedToAnArrayParameterIsWritten) {
  auto update = Query("update ARR set CH = :V where NMR = 1");
  update->Prepare();
  TTRMXSQLVAR* param = update->ParamByName("V");
  // Until InitArrayColumn has run, the parameter knows no array column and refuses the variant;
  // the same kind of assignment succeeds after it.
  EXPECT_THROW(param->SetAsVariant(VarArrayOf({Variant("ab"), Variant("cd")})), ETRMClientError);
  update->InitArrayColumn(param, "ARR", "CH", false);
  param->SetAsVariant(VarArrayOf({Variant("ab"), Variant("wxyz")}));
  EXPECT_TRUE(param->Modified());
  update->ExecQuery();
  // A fixed-length element reads up to its first zero byte.
  const Variant read = Read("CH");
  EXPECT_EQ(VarToStr(VarArrayGet(read, {1})), "ab");
  EXPECT_EQ(VarToStr(VarArrayGet(read, {2})), "wxyz");
}

// Elements another client wrote through the client library's own calls.
TEST_F(ArrayFieldTest, VaryingElementsKeepTheirTextBetweenClients) {
  // The list covers the edges of varchar(10): an empty text and "Ten chars!", which uses the full
  // ten characters and must not lose its last one.
  const std::vector<AnsiString> languages = {"Japanese", "English", "Russian", "", "Ten chars!"};
  PutVaryingSlice("VC", languages);
  EXPECT_EQ(ServerElement("VC", 1), "Japanese|8");

  const Variant read = Read("VC");
  for (Integer i = 0; i < 5; ++i)
    EXPECT_EQ(VarToStr(VarArrayGet(read, {i + 1})), languages[i]) << i;

  // Written back by this program, the server holds the same texts.
  Write("VC", read);
  for (Integer i = 0; i < 5; ++i)
    EXPECT_EQ(ServerElement("VC", i + 1),
              languages[i] + "|" + IntToStr(static_cast<Integer>(languages[i].size())))
        << i;
}

// Arrays this program wrote before kept a line feed after each text.
TEST_F(ArrayFieldTest, AStoredLineFeedThisProgramAddedIsDroppedOnReading) {
  // A single line feed at the end is removed, so "\n\n" still gives "\n" and the one inside "x\ny"
  // stays. A text that really ends in a line feed therefore loses it on reading.
  PutVaryingSlice("VC", {"abc\n", "x\ny", "\n", "\n\n"});
  const Variant read = Read("VC");
  EXPECT_EQ(VarToStr(VarArrayGet(read, {1})), "abc");
  EXPECT_EQ(VarToStr(VarArrayGet(read, {2})), "x\ny");
  EXPECT_EQ(VarToStr(VarArrayGet(read, {3})), "");
  EXPECT_EQ(VarToStr(VarArrayGet(read, {4})), "\n");
}

TEST_F(ArrayFieldTest, AnArrayWithoutDataReadsAsNulls) {
  auto clear = Query("update ARR set SH = null where NMR = 1");
  clear->ExecQuery();
  // A null column still gives an array with the column's bounds, 1 to 3, so callers can index it
  // without a special case; its elements are Null and not the zeros that a written Null becomes.
  const Variant read = Read("SH");
  ASSERT_TRUE(VarIsArray(read));
  for (Integer i = 1; i <= 3; ++i)
    EXPECT_TRUE(VarIsNull(VarArrayGet(read, {i}))) << i;
}
