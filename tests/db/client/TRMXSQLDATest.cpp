// Descriptor areas built by hand, as the server would describe them, with no
// connection behind them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "db/client/TRMErrors.h"
#include "db/client/TRMXSQLDA.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/FloatFormat.h"

namespace {

// One column as a describe would report it. Scale is a power of ten, so a raw 1250 with Scale -2
// means 12.50. An empty Alias stands for a column the query left unnamed, and columns are nullable
// unless a test says otherwise.
struct TColumn {
  Integer Type;
  Integer Length;
  Integer Scale = 0;
  const char* Alias = "";
  bool Nullable = true;
};

// An area whose variables look as a describe leaves them.
std::unique_ptr<TTRMXSQLDA> Described(std::initializer_list<TColumn> columns, bool params = false) {
  // The null first argument is the absent connection; params makes the area one of statement
  // parameters instead of result columns.
  auto area = std::make_unique<TTRMXSQLDA>(nullptr, params);
  area->Resize(static_cast<Integer>(columns.size()));
  Integer i = 0;
  for (const TColumn& c : columns) {
    XSQLVAR* rec = area->Vars(i++)->Data();
    // The lowest bit of sqltype marks a nullable column, so the type code and the flag share one
    // number.
    rec->sqltype = static_cast<ISC_SHORT>(c.Type | (c.Nullable ? 1 : 0));
    rec->sqllen = static_cast<ISC_SHORT>(c.Length);
    rec->sqlscale = static_cast<ISC_SHORT>(c.Scale);
    // aliasname is a fixed array with its length kept beside it, not a terminated string, so a
    // longer alias is cut to the array size.
    const std::size_t length = std::min(std::strlen(c.Alias), sizeof rec->aliasname);
    rec->aliasname_length = static_cast<ISC_SHORT>(length);
    std::memcpy(rec->aliasname, c.Alias, length);
  }
  // Has to follow the loop, since names and buffers are derived from the raw fields filled there.
  area->AfterDescribe();
  // An indicator of 0 means not null. Without this a value copied straight into the buffer could
  // still read as null; variables without an indicator are skipped.
  for (Integer k = 0; k < area->Count(); ++k)
    if (area->Vars(k)->Data()->sqlind)
      *area->Vars(k)->Data()->sqlind = 0;
  return area;
}

// Copies raw bytes past the setters, leaving type, scale and null indicator alone. T must have the
// column's width: Put<Int64>(var, 1250) fills 8 bytes, while a plain 1250 would be deduced as a
// 4-byte int.
template <typename T>
void Put(TTRMXSQLVAR* var, T value) {
  std::memcpy(var->Data()->sqldata, &value, sizeof value);
}

// Returns -100 when the action raises nothing. Exceptions of other types pass through and fail the
// test.
Integer ClientErrorCode(const std::function<void()>& action) {
  try {
    action();
  } catch (const ETRMClientError& e) {
    return e.SQLCode;
  }
  return -100;
}

}  // namespace

TEST(XSQLVar, ScaledIntegersRead) {
  auto area = Described({{SQL_INT64, 8, -2}, {SQL_INT64, 8, 0}, {SQL_SHORT, 2, -1}});
  TTRMXSQLVAR* money = area->Vars(0);
  // 1250 at scale -2 is 12.50: text drops the trailing zero, the integer read drops the fraction,
  // and the BCD keeps scale 2 even though it prints as 12.5.
  Put<Int64>(money, 1250);
  EXPECT_EQ(money->AsString(), AnsiString("12") + FormatSettings.DecimalSeparator + "5");
  EXPECT_DOUBLE_EQ(money->AsDouble(), 12.5);
  EXPECT_EQ(money->AsInt64(), 12);
  EXPECT_EQ(VarType(money->AsVariant()), varDouble);
  EXPECT_EQ(money->AsCurrency(), Currency(12.5));
  TBcd bcd = money->AsBCD();
  EXPECT_EQ(BcdScale(bcd), 2);
  EXPECT_EQ(BcdToStr(bcd), AnsiString("12") + FormatSettings.DecimalSeparator + "5");

  TTRMXSQLVAR* big = area->Vars(1);
  // Too large for 32 bits, so an unscaled value has to come back as a 64-bit variant.
  Put<Int64>(big, 9000000000LL);
  EXPECT_EQ(VarType(big->AsVariant()), varInt64);
  EXPECT_EQ(big->AsString(), "9000000000");

  TTRMXSQLVAR* small = area->Vars(2);
  // -15 at scale -1 is -1.5, and the integer read cuts toward zero, giving -1 and not -2.
  Put<SmallInt>(small, -15);
  EXPECT_EQ(small->AsInteger(), -1);
  EXPECT_EQ(small->AsString(), FloatToStr(-1.5));
}

TEST(XSQLVar, DatesAndTimesOnTheWire) {
  auto area = Described({{SQL_TYPE_DATE, 4}, {SQL_TIMESTAMP, 8}, {SQL_TYPE_TIME, 4}});
  // The server counts days from 17 November 1858, TDateTime from 30 December 1899, which is 15018
  // days later.
  Put<ISC_DATE>(area->Vars(0), 0);
  EXPECT_DOUBLE_EQ(area->Vars(0)->AsDateTime(), -15018);

  // Times count in ten-thousandths of a second: 36000000 / 10000 = 3600 seconds.
  ISC_TIMESTAMP ts{0, 36000000};  // one hour
  Put(area->Vars(1), ts);
  Word y, m, d, h, n, s, ms;
  DecodeDate(area->Vars(1)->AsDateTime(), y, m, d);
  DecodeTime(area->Vars(1)->AsDateTime(), h, n, s, ms);
  EXPECT_EQ((std::vector<Word>{y, m, d, h, n}), (std::vector<Word>{1858, 11, 17, 1, 0}));

  Put<ISC_TIME>(area->Vars(2), 12 * 3600 * 10000);
  EXPECT_DOUBLE_EQ(area->Vars(2)->AsDateTime(), 0.5);

  // A value written as a date-time reads back to the millisecond.
  TDateTime when = EncodeDate(2024, 1, 24) + EncodeTime(13, 45, 7, 123);
  area->Vars(1)->SetAsDateTime(when);
  // The tolerance of 1e-9 day is about 0.09 milliseconds, so an error of one whole millisecond
  // would fail.
  EXPECT_NEAR(area->Vars(1)->AsDateTime(), when, 1e-9);
  EXPECT_EQ(area->Vars(1)->AsTimeStamp().Date, DateTimeToTimeStamp(when).Date);
}

TEST(XSQLVar, BooleanOfTypeCode590) {
  auto area = Described({{SQL_BOOLEAN_SHORT, 2}});
  TTRMXSQLVAR* flag = area->Vars(0);
  // A stored 2 is not true, and the double read follows the boolean meaning: it gives 0.0, not
  // 2.0.
  Put<SmallInt>(flag, 2);
  EXPECT_FALSE(flag->AsBoolean());
  EXPECT_DOUBLE_EQ(flag->AsDouble(), 0.0);
  Put<SmallInt>(flag, 1);
  EXPECT_TRUE(flag->AsBoolean());
  EXPECT_DOUBLE_EQ(flag->AsDouble(), 1.0);
  EXPECT_EQ(flag->AsString(), "True");
}

TEST(XSQLVar, SettersStoreTheirFixedTypes) {
  // The same variable serves every setter below, because each one replaces the described type and
  // scale with its own.
  auto area = Described({{SQL_LONG, 4}});
  TTRMXSQLVAR* var = area->Vars(0);

  var->SetAsCurrency(Currency(12.3456));
  EXPECT_EQ(var->SQLType(), SQL_INT64);
  EXPECT_EQ(var->Scale(), -4);
  EXPECT_EQ(*reinterpret_cast<Int64*>(var->Data()->sqldata), 123456);

  // The scale depends on the digits before the point: 2.5 has one and is stored with 17 decimals,
  // 0.5 has none and gets 18.
  var->SetAsExtended(2.5L);
  EXPECT_EQ(var->Scale(), -17);
  EXPECT_EQ(*reinterpret_cast<Int64*>(var->Data()->sqldata), 250000000000000000LL);
  var->SetAsExtended(0.5L);
  EXPECT_EQ(var->Scale(), -18);
  EXPECT_EQ(*reinterpret_cast<Int64*>(var->Data()->sqldata), 500000000000000000LL);

  // A BCD keeps the scale it came with: -123.45 becomes -12345 at scale -2.
  var->SetAsBCD(StrToBcd(AnsiString("-123") + FormatSettings.DecimalSeparator + "45"));
  EXPECT_EQ(var->Scale(), -2);
  EXPECT_EQ(*reinterpret_cast<Int64*>(var->Data()->sqldata), -12345);
  EXPECT_EQ(BcdToStr(var->AsBCD()), AnsiString("-123") + FormatSettings.DecimalSeparator + "45");

  // A boolean variant is stored as the integer 1, not under a boolean type code.
  var->SetAsVariant(Variant(true));
  EXPECT_EQ(var->SQLType(), SQL_LONG);
  EXPECT_EQ(var->AsInteger(), 1);

  var->SetAsGUID(TGUID{0x01020304, 5, 6, {7, 8, 9, 10, 11, 12, 13, 14}});
  EXPECT_EQ(var->SQLType(), SQL_TEXT);
  EXPECT_EQ(var->AsGUID().D1, 0x01020304u);

  // Reading a null variable raises nothing; typed reads return the zero value of their type.
  var->SetAsVariant(Null());
  EXPECT_TRUE(var->IsNull());
  EXPECT_EQ(var->AsInteger(), 0);
  EXPECT_EQ(var->AsGUID(), TGUID());
}

TEST(XSQLVar, StringSetterByServerType) {
  auto area = Described({{SQL_DOUBLE, 8}, {SQL_TYPE_DATE, 4}, {SQL_VARYING, 10}}, true);
  TTRMXSQLVAR* number = area->Vars(0);
  // Text for a numeric parameter stays text, but its decimal comma is turned into the point the
  // server expects.
  number->SetAsString("1,5");
  EXPECT_EQ(number->SQLType(), SQL_TEXT);
  EXPECT_EQ(number->AsString(), "1.5");

  // The settings are global, so they are put back before the read. A result of "1.5" then shows
  // that the separator was replaced when the value was set, not when it was read.
  TFormatSettings saved = FormatSettings;
  FormatSettings.DecimalSeparator = ';';
  number->SetAsString("1;5");
  FormatSettings = saved;
  EXPECT_EQ(number->AsString(), "1.5");

  // Empty text means null for a date parameter but remains an empty string for a character one.
  area->Vars(1)->SetAsString("");
  EXPECT_TRUE(area->Vars(1)->IsNull());
  area->Vars(2)->SetAsString("");
  EXPECT_FALSE(area->Vars(2)->IsNull());
  EXPECT_EQ(area->Vars(2)->AsString(), "");

  // A long 8-bit text goes as a blob; a long wide text is refused.
  area->Vars(2)->SetAsString(AnsiString(40000, 'x'));
  EXPECT_EQ(area->Vars(2)->SQLType(), SQL_BLOB);
  ASSERT_NE(area->Vars(2)->BlobData(), nullptr);
  EXPECT_EQ(area->Vars(2)->BlobData()->Size(), 40000);
  EXPECT_EQ(area->Vars(2)->AsString().size(), 40000u);
  // The library's own error class is caught first so that it cannot pass for the plain Exception
  // expected by the second handler.
  try {
    area->Vars(2)->SetAsWideString(WideString(40000, u'ж'));
    FAIL() << "a long wide text was accepted";
  } catch (const ETRMError&) {
    FAIL() << "expected the plain exception";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("Value for WideString Parameter"), AnsiString::npos);
  }
}

TEST(XSQLDA, NamesOfDescribedColumns) {
  auto area = Described({{SQL_LONG, 4, 0, ""},
                         {SQL_LONG, 4, 0, "NMR"},
                         {SQL_LONG, 4, 0, "NMR"},
                         {SQL_LONG, 4, 0, ""},
                         {SQL_LONG, 4, 0, "Sum"}});
  std::vector<AnsiString> names;
  for (Integer i = 0; i < area->Count(); ++i)
    names.push_back(area->Vars(i)->Name());
  // Unnamed columns are numbered by a counter of their own, not by position, so the fourth column
  // is F_2. A repeated alias gets a number appended: the second NMR becomes NMR1.
  EXPECT_EQ(names, (std::vector<AnsiString>{"F_1", "NMR", "NMR1", "F_2", "Sum"}));
  // Without a connection names are looked up upper-cased, unless quoted.
  EXPECT_EQ(area->FindByName("nmr"), area->Vars(1));
  EXPECT_EQ(area->FindByName("sum"), nullptr);
  EXPECT_EQ(area->FindByName("\"Sum\""), area->Vars(4));
}

TEST(XSQLDA, RepeatedParameterNamesShareValues) {
  auto area = Described({{SQL_LONG, 4}, {SQL_LONG, 4}, {SQL_LONG, 4}}, true);
  area->Resize(3);  // forget the generated names
  area->RegisterName("id", 0, false);
  area->RegisterName("OTHER", 1, false);
  area->RegisterName("ID", 2, false);
  // Setting through one occurrence of a name writes to every variable registered under it,
  // whatever the case it was registered in; the variable between them stays untouched.
  area->FindByName("ID")->SetAsInteger(42);
  EXPECT_EQ(area->Vars(0)->AsInteger(), 42);
  EXPECT_EQ(area->Vars(2)->AsInteger(), 42);
  EXPECT_TRUE(area->Vars(1)->IsNull() || area->Vars(1)->AsInteger() == 0);
  // Sharing works from the last occurrence back to the first as well, and covers null as much as
  // values.
  area->Vars(2)->SetIsNull(true);
  EXPECT_TRUE(area->Vars(0)->IsNull());
}

TEST(XSQLDA, ClientErrors) {
  auto area = Described({{SQL_TIMESTAMP, 8}, {SQL_LONG, 4}, {SQL_TEXT, 5}});
  EXPECT_EQ(ClientErrorCode([&] { area->Vars(0)->AsInteger(); }), 33);
  EXPECT_EQ(ClientErrorCode([&] { area->Vars(1)->AsQuad(); }), 33);
  EXPECT_EQ(ClientErrorCode([&] { area->Vars(2)->AsBoolean(); }), 33);
  // A text column is refused as boolean by its type above, but as integer only because "abc" is no
  // number; both give the same code.
  area->Vars(2)->SetAsString("abc");
  EXPECT_EQ(ClientErrorCode([&] { area->Vars(2)->AsInteger(); }), 33);
  // Three columns have indexes 0 to 2, so 3 is the first one out of range.
  EXPECT_EQ(ClientErrorCode([&] { area->Vars(3); }), 23);
  EXPECT_EQ(ClientErrorCode([&] { area->Vars(1)->SetAsVariant(Variant::MakeError(1)); }), 2);
  // The server's BOOLEAN and its untyped NULL are handled; an unknown code
  // is refused.
  auto flags = Described({{SQL_BOOLEAN, 1}, {SQL_NULL, 0}});
  EXPECT_FALSE(flags->Vars(0)->AsBoolean());
  *flags->Vars(1)->Data()->sqlind = -1;
  EXPECT_TRUE(flags->Vars(1)->IsNull());
  EXPECT_TRUE(VarIsNull(flags->Vars(1)->AsVariant()));
  for (Integer type : {600}) {
    try {
      // The unknown code is refused while the area is being built, before any value is read, and
      // the message names it.
      Described({{type, 1}});
      FAIL() << type;
    } catch (const ETRMClientError& e) {
      EXPECT_EQ(e.SQLCode, 30);
      EXPECT_NE(e.Message().find(IntToStr(type)), AnsiString::npos);
    }
  }
}
