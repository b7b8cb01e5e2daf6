// Typed fields: values, texts and native forms with the program's format
// settings, and the errors of bad texts.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/data/FieldTypes.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/Streams.h"
#include "tests/platform/data/DataTestSupport.h"

namespace {

// Gives each test an open dataset with one field per data type, named by a short code, standing on
// a new blank record that accepts values at once.
class FieldTypesTest : public testing::Test {
 protected:
  void SetUp() override {
    // FormatSettings is global, so it is saved here and put back in TearDown to keep changes such
    // as another decimal separator from reaching other tests.
    saved_ = FormatSettings;
    // Has to come before any text is converted. The expected texts rely on these settings, for
    // example a decimal comma and dates such as 31.12.2024.
    FormatSettings = TFormatSettings::Create();
    ds_.FieldDefs()->Add("S", ftString, 10);
    ds_.FieldDefs()->Add("I", ftInteger);
    ds_.FieldDefs()->Add("SI", ftSmallint);
    ds_.FieldDefs()->Add("W", ftWord);
    ds_.FieldDefs()->Add("L", ftLargeint);
    ds_.FieldDefs()->Add("F", ftFloat);
    ds_.FieldDefs()->Add("C", ftCurrency);
    ds_.FieldDefs()->Add("B", ftBCD, 2);
    ds_.FieldDefs()->Add("FB", ftFMTBcd, 2);
    ds_.FieldDefs()->Add("BO", ftBoolean);
    ds_.FieldDefs()->Add("D", ftDate);
    ds_.FieldDefs()->Add("T", ftTime);
    ds_.FieldDefs()->Add("DT", ftDateTime);
    ds_.FieldDefs()->Add("TS", ftTimeStamp);
    ds_.FieldDefs()->Add("WS", ftWideString, 10);
    ds_.FieldDefs()->Add("G", ftGuid, 38);
    ds_.FieldDefs()->Add("M", ftMemo);
    ds_.FieldDefs()->Add("VB", ftVarBytes, 4);
    ds_.Open();
    // Fields can be assigned only in an editing state. Appending provides one, and the record is
    // never posted.
    ds_.Append();
  }
  void TearDown() override {
    ds_.Close();
    FormatSettings = saved_;
  }
  TField* F(const char* name) { return ds_.FieldByName(name); }

  TMemoryDataSet ds_;
  TFormatSettings saved_;
};

// Text goes in through the editing form and is read back in two forms, which differ where a field
// has a display format of its own, as with currency and memo.
struct TextCase {
  const char* field;
  AnsiString text;         // set through Text
  AnsiString asString;     // AsString afterwards
  AnsiString displayText;  // DisplayText afterwards
};

}  // namespace

// Opening without fields of its own makes the dataset create one per definition, and the class of
// each must follow from its data type.
TEST_F(FieldTypesTest, DefaultFieldsHaveTheirClasses) {
  const std::pair<const char*, TClass> expected[] = {
      {"S", TStringField::StaticClass()},      {"I", TIntegerField::StaticClass()},
      {"SI", TSmallintField::StaticClass()},   {"W", TWordField::StaticClass()},
      {"L", TLargeintField::StaticClass()},    {"F", TFloatField::StaticClass()},
      {"C", TCurrencyField::StaticClass()},    {"B", TBCDField::StaticClass()},
      {"FB", TFMTBCDField::StaticClass()},     {"BO", TBooleanField::StaticClass()},
      {"D", TDateField::StaticClass()},        {"T", TTimeField::StaticClass()},
      {"DT", TDateTimeField::StaticClass()},   {"TS", TSQLTimeStampField::StaticClass()},
      {"WS", TWideStringField::StaticClass()}, {"G", TGuidField::StaticClass()},
      {"M", TMemoField::StaticClass()},        {"VB", TVarBytesField::StaticClass()}};
  for (const auto& [name, cls] : expected)
    EXPECT_EQ(F(name)->ClassType(), cls) << name;
  // The size given in the definition must reach the created field, where it means the number of
  // decimals.
  EXPECT_EQ(F("B")->Size(), 2);
  EXPECT_EQ(F("I")->Alignment(), taRightJustify);
  EXPECT_EQ(F("S")->Alignment(), taLeftJustify);
}

TEST_F(FieldTypesTest, TextsFollowTheFormatSettings) {
  // The string case is cut to its size of 10 characters. The memo shows a placeholder as its
  // display text, while AsString gives the content.
  const TextCase cases[] = {
      {"S", "abcdefghijkl", "abcdefghij", "abcdefghij"},
      {"I", "-42", "-42", "-42"},
      {"SI", "32767", "32767", "32767"},
      {"W", "65535", "65535", "65535"},
      {"L", "9000000000", "9000000000", "9000000000"},
      {"F", "1,5", "1,5", "1,5"},
      {"C", "1234,5", "1234,5",
       "1\xA0"
       "234,50 \xF0."},
      {"B", "12,345", "12,34", "12,34"},  // Size 2: two decimals, half to even
      {"FB", "-0,25", "-0,25", "-0,25"},
      {"BO", "true", "True", "True"},
      {"BO", "F", "False", "False"},
      {"D", "31.12.2024", "31.12.2024", "31.12.2024"},
      {"T", "7:05:09", "7:05:09", "7:05:09"},
      {"DT", "01.02.2024 10:20:30", "01.02.2024 10:20:30", "01.02.2024 10:20:30"},
      {"WS", "Привет"_a, "Привет"_a, "Привет"_a},
      {"G", "{01234567-89AB-CDEF-0123-456789ABCDEF}", "{01234567-89AB-CDEF-0123-456789ABCDEF}",
       "{01234567-89AB-CDEF-0123-456789ABCDEF}"},
      {"M", "long text", "long text", "(MEMO)"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.field);
    F(c.field)->SetText(c.text);
    EXPECT_EQ(F(c.field)->AsString(), c.asString);
    EXPECT_EQ(F(c.field)->DisplayText(), c.displayText);
    F(c.field)->SetText("");
    // An empty text clears a field; text fields keep an empty text.
    AnsiString name = c.field;
    // A memo is not in this list, because the dataset treats a blob without bytes as null.
    bool text = name == "S" || name == "WS" || name == "G";
    EXPECT_EQ(F(c.field)->IsNull(), !text);
  }
}

TEST_F(FieldTypesTest, DisplayAndEditFormats) {
  auto* f = static_cast<TFloatField*>(F("F"));
  f->SetAsFloat(1234.5);
  f->SetDisplayFormat("#,##0.00");
  // The literal is split after the escape, because a hexadecimal escape takes in every hex digit
  // that follows and would swallow 234.
  EXPECT_EQ(f->DisplayText(),
            "1\xA0"
            "234,50");
  // Without an edit format, Text uses the display format. Once one is set, Text follows it and
  // loses the grouping.
  EXPECT_EQ(f->Text(),
            "1\xA0"
            "234,50");
  f->SetEditFormat("0.0");
  EXPECT_EQ(f->Text(), "1234,5");
  auto* d = static_cast<TDateField*>(F("D"));
  d->SetAsDateTime(EncodeDate(2024, 3, 5));
  d->SetDisplayFormat("d mmmm yyyy");
  // The expected text comes from the same formatter, so the test does not depend on how the month
  // is spelled.
  EXPECT_EQ(d->DisplayText(), FormatDateTime("d mmmm yyyy", EncodeDate(2024, 3, 5)));
  // For a date, the display format leaves the editing text in the short date form.
  EXPECT_EQ(d->Text(), "05.03.2024");
  // The separator is read at each conversion, so a field that already holds a value follows the
  // change in both directions, writing and parsing.
  FormatSettings.DecimalSeparator = '.';
  EXPECT_EQ(F("F")->AsString(), "1234.5");
  F("F")->SetAsString("2.25");
  EXPECT_EQ(F("F")->AsFloat(), 2.25);
}

TEST_F(FieldTypesTest, ValuesConvertBetweenTypes) {
  F("I")->SetAsString("7");
  EXPECT_EQ(F("I")->AsFloat(), 7.0);
  EXPECT_EQ(F("I")->Value(), Variant(7));
  F("F")->SetAsInteger(3);
  EXPECT_EQ(F("F")->AsInteger(), 3);
  F("F")->SetAsFloat(2.5);
  EXPECT_EQ(F("F")->AsInteger(), 2);  // banker's rounding
  F("B")->SetAsFloat(10.125);
  // The native BCD keeps Size (2) decimals.
  EXPECT_EQ(F("B")->AsCurrency(), Currency(10.12));
  EXPECT_EQ(VarType(F("B")->Value()), varCurrency);
  EXPECT_EQ(BcdToStr(F("B")->AsBCD()), "10,12");
  F("BO")->SetValue(Variant(true));
  EXPECT_EQ(F("BO")->AsInteger(), 1);
  F("S")->SetAsInteger(12);
  EXPECT_EQ(F("S")->AsInteger(), 12);
  // The length is passed explicitly because these are raw bytes, not a text.
  F("VB")->SetAsString(AnsiString("\x01\x02\x03", 3));
  EXPECT_EQ(F("VB")->AsString(), AnsiString("\x01\x02\x03", 3));
  // The value is an array counted from 0, so three bytes give a high bound of 2, although the
  // field could hold 4.
  EXPECT_EQ(VarArrayHighBound(F("VB")->Value(), 1), 2);
  F("TS")->SetAsDateTime(EncodeDate(2024, 1, 2) + EncodeTime(3, 4, 5, 6));
  // The last argument of EncodeTime is milliseconds, and 6 of them arrive as 6, so the fraction is
  // held in milliseconds.
  EXPECT_EQ(F("TS")->AsSQLTimeStamp().Fractions, 6u);
  EXPECT_TRUE(VarIsSQLTimeStamp(F("TS")->Value()));
  // The comma operator assigns the text first and then passes on the value read back.
  EXPECT_TRUE(VarIsFMTBcd((F("FB")->SetAsString("1,5"), F("FB")->Value())));
  F("M")->SetAsString("memo");
  TMemoryStream stream;
  static_cast<TBlobField*>(F("M"))->SaveToStream(&stream);
  EXPECT_EQ(stream.Size(), 4);
  EXPECT_EQ(F("I")->OldValue(), Null());  // an inserted record has no old values
}

// GetData hands out the raw form of a field: a date as a day number, a time as milliseconds since
// midnight and a date with time as milliseconds in a double. The variable passed must have exactly
// that type, since the bytes are copied into it.
TEST_F(FieldTypesTest, NativeFormsOfDatesAndTimes) {
  TDateTime day = EncodeDate(2024, 2, 29);
  TDateTime moment = day + EncodeTime(13, 14, 15, 16);
  F("D")->SetAsDateTime(day);
  F("T")->SetAsDateTime(EncodeTime(13, 14, 15, 16));
  F("DT")->SetAsDateTime(moment);
  Integer date = 0, time = 0;
  double dateTime = 0;
  ASSERT_TRUE(F("D")->GetData(&date));
  ASSERT_TRUE(F("T")->GetData(&time));
  ASSERT_TRUE(F("DT")->GetData(&dateTime));
  EXPECT_EQ(date, DateTimeToTimeStamp(day).Date);
  EXPECT_EQ(date, 738945);  // days since 01.01.0001 plus one
  // For 13:14:15.016 this gives 47655 seconds, that is 47655016 milliseconds.
  EXPECT_EQ(time, ((13 * 60 + 14) * 60 + 15) * 1000 + 16);
  // Day number times the milliseconds of a day plus the time of day, so the two integer forms
  // combine into the double.
  EXPECT_EQ(dateTime, static_cast<double>(738945) * MSecsPerDay + time);
  EXPECT_DOUBLE_EQ(F("DT")->AsDateTime(), moment);
  TBcd bcd;
  F("B")->SetAsString("-3,5");
  ASSERT_TRUE(F("B")->GetData(&bcd));
  EXPECT_TRUE(IsBcdNegative(bcd));
  // The scale stays at the field's size of 2 although the text has one decimal.
  EXPECT_EQ(BcdScale(bcd), 2);
}

TEST_F(FieldTypesTest, BadTextRaisesAConversionErrorNamingTheField) {
  struct BadCase {
    const char* field;
    const char* text;
    const char* message;
  };
  const BadCase cases[] = {
      {"I", "12a", "'12a' is not a valid integer value for field 'I'"},
      {"SI", "1,5", "'1,5' is not a valid integer value for field 'SI'"},
      {"L", "x", "'x' is not a valid integer value for field 'L'"},
      {"F", "1.5", "'1.5' is not a valid floating point value for field 'F'"},
      {"B", "abc", "'abc' is not a valid floating point value for field 'B'"},
      {"FB", "1..2", "'1..2' is not a valid floating point value for field 'FB'"},
      {"BO", "maybe", "'maybe' is not a valid boolean value for field 'BO'"},
  };
  // Error messages use the display label when there is one, so the expected text for this field is
  // replaced inside the loop.
  F("I")->SetDisplayLabel("Количество"_a);
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.field);
    // Starting from null lets the last check of the loop show that a refused text stores nothing.
    F(c.field)->Clear();
    AnsiString message = c.message;
    if (AnsiString(c.field) == "I")
      message = "'12a' is not a valid integer value for field '"_a + "Количество"_a + "'";
    try {
      F(c.field)->SetText(c.text);
      // Records the failure without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), message);
    }
    EXPECT_TRUE(F(c.field)->IsNull());
  }
  EXPECT_THROW(F("D")->SetText("32.01.2024"), EConvertError);
}

TEST_F(FieldTypesTest, RangesAndSizes) {
  // 40000 exceeds the 16-bit signed maximum of 32767, and the next line tries a negative number in
  // an unsigned field.
  EXPECT_THROW(F("SI")->SetAsInteger(40000), EDatabaseError);
  EXPECT_THROW(F("W")->SetAsInteger(-1), EDatabaseError);
  auto* i = static_cast<TIntegerField*>(F("I"));
  i->SetMinValue(1);
  i->SetMaxValue(10);
  try {
    i->SetAsInteger(11);
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "11 is not a valid value for field 'I'. The allowed range is 1 to 10");
  }
  // The upper bound itself is allowed, 10 in a range of 1 to 10.
  i->SetAsInteger(10);
  EXPECT_EQ(i->AsInteger(), 10);
  // A string field tries to convert its text and fails with a conversion error. A boolean field
  // has no date form at all and raises a database error instead.
  try {
    (void)F("S")->AsDateTime();
    FAIL();
  } catch (const EConvertError&) {
  }
  try {
    (void)F("BO")->AsDateTime();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Cannot access field 'BO' as type DateTime");
  }
}

// Reads and writes the properties by name, as code that knows the class only at run time does, and
// checks that each change is visible through the ordinary methods.
TEST_F(FieldTypesTest, PublishedPropertiesAreRegistered) {
  TField* f = F("F");
  for (const char* name : {"FieldName", "DisplayLabel", "DisplayWidth", "DisplayFormat", "Visible",
                           "Alignment", "ReadOnly", "Required", "currency"})
    EXPECT_TRUE(IsPublishedProp(f, name)) << name;
  EXPECT_EQ(GetStrProp(f, "FieldName"), "F");
  SetStrProp(f, "DisplayLabel", "Сумма"_a);
  EXPECT_EQ(f->DisplayName(), "Сумма"_a);
  EXPECT_EQ(GetEnumProp(f, "Alignment"), "taRightJustify");
  EXPECT_EQ(GetOrdProp(f, "DisplayWidth"), 10);
  // The width still has its default of 10, so it is not reported as worth storing.
  EXPECT_FALSE(IsStoredProp(f, "DisplayWidth"));
  TDataSource source;
  SetObjectProp(&source, "DataSet", &ds_);
  EXPECT_EQ(source.DataSet(), &ds_);
  EXPECT_TRUE(IsPublishedProp(&ds_, "Active"));
  // A boolean property is read as an ordinal, so an open dataset gives 1.
  EXPECT_EQ(GetOrdProp(&ds_, "Active"), 1);
}

// The source here has no dataset, so the link has no records to offer. It answers with zeros and
// ignores a new active record, while a field has no record to take old or current values from and
// raises an error.
TEST(DetachedObjectsTest, LinksAndFieldsWithoutADataSetAnswerSafely) {
  TDataSource source;
  TDataLink link;
  link.SetDataSource(&source);
  EXPECT_EQ(link.ActiveRecord(), 0);
  EXPECT_EQ(link.RecordCount(), 0);
  EXPECT_EQ(link.MoveBy(1), 0);
  link.SetActiveRecord(3);

  TIntegerField field(nullptr);
  field.SetFieldName("N");
  EXPECT_THROW(field.OldValue(), EDatabaseError);
  EXPECT_THROW(field.CurValue(), EDatabaseError);
}
