// Field values of every column type read through the buffered dataset, and
// the field classes' own conversions, texts and checks.
#include <cmath>
#include <functional>

#include "db/dataset/pTRMDataSet.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/FmtBcd.h"
#include "platform/runtime/FormatSettings.h"
#include "tests/db/dataset/DataSetFixture.h"

namespace {

// Builds two rows in ALLTYPES, one with a known value in its columns and one that is NULL apart
// from its key NMR, then reads and edits them through the buffered dataset. OpenAll opens both
// rows with the cursor on NMR 1 and makes them editable, and F looks a field up by name for the
// checks. The tests that edit after OpenAll end with Cancel, so their changes stay in the record
// buffer and the table keeps its starting values. Tests that need other columns, options or
// connections open their own query over the same rows.
class FieldValuesTest : public DataSetTest {
 protected:
  // The base SetUp must run first, because the database and transaction used here come from it.
  // Old rows are deleted so that NMR 1 and 2 are the only ones.
  void SetUp() override {
    DataSetTest::SetUp();
    Exec("delete from ALLTYPES");
    TTRMQuery insert;
    insert.SetDatabase(db.get());
    insert.SetTransaction(tr.get());
    insert.SetSQLText(
        "insert into ALLTYPES (NMR, I, S, B, M, M4, M6, SC, D, F, DT, TS, TM, V, VS, V13, C, CL)"
        " values (1, 123456789, -32768, 9000000000000000001, -12345.67, 1.5, 1.234567, 12.34,"
        " 3.14159265358979, 2.5, '2024-01-24', '2024-01-24 10:15:30.0050', '10:15:30.0050',"
        " :V, 'AB  ', :V13, 'AB', :CL)");
    insert.ParamByName("V")->SetAsString("Книга учёта доходов и расходов"_a);
    insert.ParamByName("V13")->SetAsString("Тринадцать 13"_a);
    insert.ParamByName("CL")->SetAsString("Ёлка"_a);
    insert.ExecQuery();
    Exec("insert into ALLTYPES (NMR) values (2)");
  }

  // Editing needs an update statement.
  void OpenAll() {
    ds->UpdateSQL()->SetText("update ALLTYPES set I = :I where NMR = :NMR");
    OpenWith("select * from ALLTYPES_SEL(0)");
  }
  TField* F(const char* name) { return ds->FieldByName(name); }
};

// The date is a count of whole days and the time a fraction of a day, so their sum is the full
// moment.
TDateTime Stamp(Word y, Word m, Word d, Word h, Word n, Word s, Word ms) {
  return EncodeDate(y, m, d) + EncodeTime(h, n, s, ms);
}

}  // namespace

TEST_F(FieldValuesTest, EveryTypeReadsBackExactly) {
  OpenAll();
  EXPECT_EQ(F("NMR")->AsInteger(), 1);
  EXPECT_EQ(F("I")->AsInteger(), 123456789);
  EXPECT_EQ(F("S")->AsInteger(), -32768);
  // Compared as text because a double cannot hold this number: near 9e18 doubles lie 1024 apart,
  // and the final 1 would be lost.
  EXPECT_EQ(F("B")->AsString(), "9000000000000000001");
  EXPECT_EQ(F("B")->AsVariant().VType(), varInt64);
  // Currency keeps ten-thousandths in Val, so -12345.67 becomes -123456700.
  EXPECT_EQ(F("M")->AsCurrency().Val, -123456700);
  EXPECT_DOUBLE_EQ(F("M")->AsFloat(), -12345.67);
  // Four decimals give a Currency variant, while the two-decimal column M gives a double, as
  // BcdFieldTextsAndVariants checks.
  EXPECT_EQ(F("M4")->AsVariant().VType(), varCurrency);
  EXPECT_EQ(static_cast<Currency>(F("M4")->AsVariant()).Val, 15000);
  EXPECT_DOUBLE_EQ(F("M6")->AsFloat(), 1.234567);
  EXPECT_DOUBLE_EQ(F("SC")->AsFloat(), 12.34);
  EXPECT_DOUBLE_EQ(F("D")->AsFloat(), 3.14159265358979);
  EXPECT_DOUBLE_EQ(F("F")->AsFloat(), 2.5);
  EXPECT_EQ(F("DT")->AsDateTime(), EncodeDate(2024, 1, 24));
  // The fraction .0050 is 50 ten-thousandths of a second, or 5 ms. The tolerance of 1e-9 day is
  // about 0.09 ms, so a dropped millisecond part would fail.
  EXPECT_NEAR(F("TS")->AsDateTime(), Stamp(2024, 1, 24, 10, 15, 30, 5), 1e-9);
  EXPECT_NEAR(F("TM")->AsDateTime(), EncodeTime(10, 15, 30, 5), 1e-9);
  EXPECT_EQ(F("V")->AsString(), "Книга учёта доходов и расходов"_a);
  EXPECT_EQ(F("V13")->AsString(), "Тринадцать 13"_a);
  EXPECT_EQ(F("CL")->AsString(), "Ёлка"_a);
  // Both blanks-padded columns come back trimmed under poTrimCharFields, the option
  // TrailingBlanksStayWithoutTrimming takes away.
  EXPECT_EQ(F("C")->AsString(), "AB");
  EXPECT_EQ(F("VS")->AsString(), "AB");
  EXPECT_FALSE(F("V")->IsNull());

  ds->Next();
  EXPECT_EQ(F("NMR")->AsInteger(), 2);
  for (const char* name : {"I", "S", "B", "M", "M4", "M6", "SC", "D", "F", "DT", "TS", "TM", "V",
                           "VS", "V13", "C", "CL"}) {
    EXPECT_TRUE(F(name)->IsNull()) << name;
    EXPECT_TRUE(VarIsNull(F(name)->AsVariant())) << name;
  }
  // A NULL text reads as an empty string, so only IsNull tells the two apart.
  EXPECT_EQ(F("V")->AsString(), "");
}

// A text value as each reading state gives it: the edited value and the
// old one, and the value being set inside OnValidate.
TEST_F(FieldValuesTest, TextValuesInEachReadingState) {
  OpenAll();
  const AnsiString stored = "Книга учёта доходов и расходов"_a;
  ds->Edit();
  F("V")->SetAsString("Новое"_a);
  EXPECT_EQ(F("V")->AsString(), "Новое"_a);
  EXPECT_EQ(static_cast<AnsiString>(F("V")->AsVariant()), "Новое"_a);
  // OldValue still gives the text from before Edit, although the field already holds a new one.
  EXPECT_EQ(static_cast<AnsiString>(F("V")->OldValue()), stored);
  AnsiString validated;
  // The handler reads the field while the assignment is under way, and must see the incoming text
  // rather than the one set before it.
  F("V")->OnValidate = [&validated](TField* field) { validated = field->AsString(); };
  F("V")->SetAsString("Третье"_a);
  EXPECT_EQ(validated, "Третье"_a);
  // The handler refers to a local variable and the field outlives this test body, so it is
  // detached before the variable goes.
  F("V")->OnValidate = nullptr;
  ds->Cancel();
  EXPECT_EQ(F("V")->AsString(), stored);
}

TEST_F(FieldValuesTest, TrailingBlanksStayWithoutTrimming) {
  ds->SetOptions(ds->Options() - TpTRMDsOptions{poTrimCharFields});
  OpenWith("select VS, C, CL from ALLTYPES where NMR = 1");
  EXPECT_EQ(F("VS")->AsString(), "AB  ");
  // The CHAR column is padded to ten characters: AB and eight blanks.
  EXPECT_EQ(F("C")->AsString(), "AB        ");
  // A CHAR in the string store is kept trimmed by the cache itself.
  EXPECT_EQ(F("CL")->AsString(), "Ёлка"_a);
}

TEST_F(FieldValuesTest, WrongKindOfValueRaisesAConversionErrorAndChangesNothing) {
  OpenAll();
  ds->Edit();
  struct TCase {
    const char* Field;
    const char* Text;
  };
  // "1x" and "12q" begin with valid digits, so a conversion that stops at the first bad character
  // would wrongly accept them.
  const TCase cases[] = {{"I", "abc"}, {"S", "1x"},       {"B", "big"},
                         {"M", "12q"}, {"DT", "no date"}, {"D", "pi"}};
  for (const TCase& c : cases) {
    AnsiString before = F(c.Field)->AsString();
    EXPECT_THROW(F(c.Field)->SetAsString(c.Text), EConvertError) << c.Field;
    EXPECT_EQ(F(c.Field)->AsString(), before) << c.Field;
  }
  // Refused texts must not mark the record as changed either.
  EXPECT_FALSE(ds->Modified());
  ds->Cancel();
  EXPECT_EQ(F("I")->AsInteger(), 123456789);
}

TEST_F(FieldValuesTest, ValuesWrittenInEditModeReachTheRecordBuffer) {
  OpenAll();
  ds->Edit();
  F("I")->SetAsInteger(-5);
  F("V")->SetAsString("Новое"_a);
  // Text is converted by the current format settings, so the separator is taken from there instead
  // of being written as a point.
  F("M")->SetAsString(AnsiString("1") + FormatSettings.DecimalSeparator + "25");
  F("SC")->SetAsFloat(-3.456);
  EXPECT_EQ(F("I")->AsInteger(), -5);
  EXPECT_EQ(F("V")->AsString(), "Новое"_a);
  EXPECT_EQ(F("M")->AsCurrency().Val, 12500);
  // The column keeps two decimals, so -3.456 reads back as -3.46 even before posting.
  EXPECT_DOUBLE_EQ(F("SC")->AsFloat(), -3.46);
  EXPECT_TRUE(ds->Modified());
  // An empty text is stored as NULL by default.
  F("V")->SetAsString("");
  EXPECT_TRUE(F("V")->IsNull());
  ds->Cancel();
  EXPECT_EQ(F("I")->AsInteger(), 123456789);
  EXPECT_EQ(F("V")->AsString(), "Книга учёта доходов и расходов"_a);
}

TEST_F(FieldValuesTest, ValuesCannotBeWrittenWhileBrowsing) {
  OpenAll();
  // No Edit comes first, so the dataset refuses the assignment and the value stays.
  EXPECT_THROW(F("I")->SetAsInteger(1), EDatabaseError);
  EXPECT_EQ(F("I")->AsInteger(), 123456789);
}

TEST_F(FieldValuesTest, ScaledIntegerColumnsCheckTheirRange) {
  OpenAll();
  ds->Edit();
  // NUMERIC(4,2) is a SMALLINT with scale -2: at most 327.67.
  EXPECT_THROW(F("SC")->SetAsFloat(400), Exception);
  // 400 would need the stored integer 40000, above 32767. The refused value leaves 12.34 in place.
  EXPECT_DOUBLE_EQ(F("SC")->AsFloat(), 12.34);
  // 300 is stored as 30000 and fits, although NUMERIC(4,2) suggests 99.99 as the limit: the
  // storage range decides.
  F("SC")->SetAsFloat(300);
  EXPECT_DOUBLE_EQ(F("SC")->AsFloat(), 300);
  ds->Cancel();
}

// An amount of more decimals than its column rounds in decimal, half away
// from zero, whichever way it comes: 2,675 is 2,68 although the double
// nearest to it lies below, and 2,665 is 2,67, not the even 2,66.
TEST_F(FieldValuesTest, AmountsRoundToTheirColumnInDecimalHalfAwayFromZero) {
  OpenAll();
  ds->Edit();
  TField* m = F("M");
  // 1.004999 guards against rounding twice: taken to four decimals first it would be 1.0050, and
  // then 1.01 instead of 1.00.
  const struct {
    const char* how;
    std::function<void()> set;
    Int64 cents;
  } cases[] = {
      {"float 2.675", [&] { m->SetAsFloat(2.675); }, 268},
      {"float 1.115", [&] { m->SetAsFloat(1.115); }, 112},
      {"float 0.005", [&] { m->SetAsFloat(0.005); }, 1},
      {"float -2.675", [&] { m->SetAsFloat(-2.675); }, -268},
      {"float 1.004999", [&] { m->SetAsFloat(1.004999); }, 100},
      {"currency 2.665", [&] { m->SetAsCurrency(Currency::FromScaled(26650)); }, 267},
      {"currency -0.005", [&] { m->SetAsCurrency(Currency::FromScaled(-50)); }, -1},
      {"text 2,675",
       [&] { m->SetAsString("2" + AnsiString(1, FormatSettings.DecimalSeparator) + "675"); }, 268},
      {"BCD 0.125",
       [&] { m->SetAsBCD(StrToBcd("0" + AnsiString(1, FormatSettings.DecimalSeparator) + "125")); },
       13},
      {"variant 2.675", [&] { m->SetAsVariant(Variant(2.675)); }, 268},
  };
  for (const auto& c : cases) {
    c.set();
    // Val counts ten-thousandths, so 268 cents are expected as 26800.
    EXPECT_EQ(m->AsCurrency().Val, c.cents * 100) << c.how;
  }
  // A scaled INTEGER column rounds the same way.
  F("SC")->SetAsFloat(2.675);
  EXPECT_DOUBLE_EQ(F("SC")->AsFloat(), 2.68);
  ds->Cancel();
}

TEST_F(FieldValuesTest, BcdFieldTextsAndVariants) {
  // The format settings are shared by all tests, so they are saved here and put back at the end.
  TFormatSettings saved = FormatSettings;
  FormatSettings.DecimalSeparator = ',';
  FormatSettings.ThousandSeparator = ' ';
  OpenAll();
  EXPECT_EQ(F("M")->DisplayText(), "-12345,67");
  EXPECT_EQ(F("M4")->DisplayText(), "1,5");
  EXPECT_EQ(F("B")->DisplayText(), "9000000000000000001");
  EXPECT_EQ(F("M")->AsVariant().VType(), varDouble);
  // The comma and point in the mask stand for the thousand and decimal separators, so the text
  // shows a blank and a comma.
  static_cast<TNumericField*>(F("M"))->SetDisplayFormat("#,##0.00");
  EXPECT_EQ(F("M")->DisplayText(), "-12 345,67");
  FormatSettings = saved;
}

TEST_F(FieldValuesTest, TimesShowTheirMilliseconds) {
  OpenAll();
  auto* time = dynamic_cast<TTRMTimeField*>(F("TM"));
  auto* stamp = dynamic_cast<TTRMDateTimeField*>(F("TS"));
  ASSERT_NE(time, nullptr);
  ASSERT_NE(stamp, nullptr);
  AnsiString plain = time->DisplayText();
  time->ShowMsec = true;
  stamp->ShowMsec = true;
  // The 5 ms appear as ".5", a plain number without leading zeros, not as ".005".
  EXPECT_EQ(time->DisplayText(), plain + ".5");
  // Only the last two characters are compared, which keeps the check free of the date format.
  EXPECT_EQ(stamp->DisplayText().substr(stamp->DisplayText().size() - 2), ".5");
}

TEST_F(FieldValuesTest, AFloatShowsItsShortestTextAndATimestampKeepsPartsOfAMillisecond) {
  Exec("update ALLTYPES set F = 0.1, TS = '2024-01-24 10:15:30.0057' where NMR = 1");
  OpenAll();
  // Exact equality is meant: 0.10000000149, the single-precision 0.1 widened to a double, would
  // fail.
  EXPECT_EQ(F("F")->AsFloat(), 0.1);
  EXPECT_EQ(F("F")->DisplayText(), "0" + AnsiString(1, FormatSettings.DecimalSeparator) + "1");
  const double unit = 1.0 / 864000000;  // a ten-thousandth of a second in days
  // .0057 is 57 ten-thousandths: 5 whole milliseconds, which EncodeTime can take, and 7 units
  // added by hand.
  EXPECT_NEAR(F("TS")->AsDateTime(), Stamp(2024, 1, 24, 10, 15, 30, 5) + 7 * unit, unit / 10);
  // Located by the value it shows.
  ds->Last();
  EXPECT_TRUE(ds->Locate("F", Variant(0.1), {}));
  // Last moved the cursor off this row, so Locate must have brought it back.
  EXPECT_EQ(F("NMR")->AsInteger(), 1);
}

TEST_F(FieldValuesTest, RowKeysShowAsHexadecimal) {
  OpenWith("select RDB$DB_KEY, NMR from ALLTYPES where NMR = 1");
  TField* key = ds->Fields()->Fields(0);
  EXPECT_TRUE(ds->IsDBKeyField(key));
  EXPECT_EQ(ds->FieldSQLName(key), "RDB$DB_KEY");
  AnsiString text = key->AsString();
  // The key is eight bytes, shown as two digits each.
  EXPECT_EQ(text.size(), 16u);
  EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), AnsiString::npos);
}

TEST_F(FieldValuesTest, IntegerFieldsAreTrueOnlyAboveZero) {
  OpenWith("select cast(-1 as integer) as N, cast(3 as smallint) as S from RDB$DATABASE");
  // A nonzero test would call -1 true; these fields ask for a value above zero.
  EXPECT_FALSE(F("N")->AsBoolean());
  EXPECT_TRUE(F("S")->AsBoolean());
}

TEST_F(FieldValuesTest, PersistentBooleanFieldOverAnIntegerColumn) {
  // The field is created and attached before opening, so the dataset binds the column to it
  // instead of making an integer field.
  auto* flag = new TTRMBooleanField(ds.get());
  flag->SetFieldName("FLAG");
  flag->StringTrue = "Yes";
  flag->StringFalse = "No";
  flag->SetDataSet(ds.get());
  // No row has NMR 0. The statement is there only to make editing possible.
  ds->UpdateSQL()->SetText("update ALLTYPES set I = :FLAG where NMR = 0");
  // NMR - 1 gives 0 for the first row and 1 for the second, one false and one true.
  OpenWith("select cast(NMR - 1 as integer) as FLAG from ALLTYPES order by NMR");
  EXPECT_EQ(ds->FieldDefs()->Find("FLAG")->DataType(), ftBoolean);
  EXPECT_EQ(flag->DataSize(), 4);
  EXPECT_FALSE(flag->AsBoolean());
  EXPECT_EQ(flag->AsString(), "No");
  ds->Next();
  EXPECT_TRUE(flag->AsBoolean());
  EXPECT_EQ(flag->AsInteger(), 1);
  EXPECT_EQ(flag->AsVariant().VType(), varBoolean);
  ds->Edit();
  struct TCase {
    const char* Text;
    bool Value;
  };
  // The expected values alternate, starting from a row that is true, so each assignment has to
  // change the field. Case does not matter: "no" matches "No".
  for (const TCase& c : {TCase{"no", false}, TCase{"yes", true}, TCase{"0", false},
                         TCase{"T", true}, TCase{"F", false}, TCase{"1", true}}) {
    flag->SetAsString(c.Text);
    EXPECT_EQ(flag->AsBoolean(), c.Value) << c.Text;
  }
  EXPECT_THROW(flag->SetAsString("maybe"), EConvertError);
  // Still true from the "1" set last in the loop.
  EXPECT_TRUE(flag->AsBoolean());
  ds->Cancel();
}

TEST_F(FieldValuesTest, RuntimeBooleanFieldOverAnIntegerColumn) {
  // The runtime's own Boolean field holds two bytes: a four-byte column is
  // read into it as a flag (65536 is true, though its low bytes are zero)
  // and written back as 1 or 0.
  Exec("update ALLTYPES set I = 0 where NMR = 1");
  Exec("update ALLTYPES set I = 65536 where NMR = 2");
  TpTRMDataSet book;
  book.SetDatabase(db.get());
  book.SetTransaction(tr.get());
  auto* flag = new TBooleanField(&book);
  flag->SetFieldName("I");
  flag->SetDataSet(&book);
  book.UpdateSQL()->SetText("update ALLTYPES set I = :I where NMR = 1");
  book.SelectSQL()->SetText("select I from ALLTYPES order by NMR");
  book.Open();
  EXPECT_FALSE(flag->AsBoolean());
  book.Next();
  EXPECT_TRUE(flag->AsBoolean());
  EXPECT_EQ(flag->AsVariant(), Variant(true));
  book.First();
  book.Edit();
  flag->SetAsBoolean(true);
  book.Post();
  // A separate query reads the column itself, not the dataset's buffer. It shares the transaction,
  // so the posted value is visible without a commit.
  TTRMQuery stored;
  stored.SetDatabase(db.get());
  stored.SetTransaction(tr.get());
  stored.SetSQLText("select I from ALLTYPES where NMR = 1");
  stored.ExecQuery();
  EXPECT_EQ(stored.Fields(0)->AsInteger(), 1);
}

TEST(FieldClassesTest, GuidFieldsTakeOnlyTheirSizes) {
  TTRMGuidField field(nullptr);
  EXPECT_THROW(field.SetSize(20), EDatabaseError);
  // The refused size leaves the initial 38, the length of a GUID text with braces; 16 is its
  // length in raw bytes.
  EXPECT_EQ(field.Size(), 38);
  field.SetSize(16);
  EXPECT_EQ(field.Size(), 16);
}

TEST_F(FieldValuesTest, UnicodeConnectionReadsWideStrings) {
  TTRMDatabase unicode;
  // The rows from SetUp must be committed, or the second connection would not see them.
  tr->Commit();
  OpenTestConnection(unicode, file, "UTF8");
  TTRMTransaction read;
  read.SetDefaultDatabase(&unicode);
  TTRMDataSet dataSet;
  dataSet.SetDatabase(&unicode);
  dataSet.SetTransaction(&read);
  dataSet.SelectSQL()->SetText("select V, CL from ALLTYPES where NMR = 1");
  dataSet.Open();
  TField* v = dataSet.FieldByName("V");
  EXPECT_EQ(v->DataType(), ftWideString);
  // Size counts characters, not bytes: the stored text has 30 characters but takes 56 bytes in
  // UTF-8.
  EXPECT_EQ(v->Size(), 40);
  EXPECT_EQ(v->AsString(), "Книга учёта доходов и расходов"_a);
  EXPECT_EQ(dataSet.FieldByName("CL")->AsWideString(), u"Ёлка");
  dataSet.Close();
  read.Commit();
}

// An empty text is stored as NULL while the field's setting says so, as an
// empty text otherwise.
TEST_F(FieldValuesTest, EmptyTextIsNullByTheFieldsSetting) {
  OpenAll();
  auto* v = dynamic_cast<TTRMStringField*>(F("V"));
  ASSERT_NE(v, nullptr);
  for (bool toNull : {true, false}) {
    SCOPED_TRACE(toNull);
    // The setting is switched while the dataset is open and applies to the next assignment.
    v->EmptyStrToNull = toNull;
    ds->Edit();
    v->SetAsString("");
    EXPECT_EQ(v->IsNull(), toNull);
    // Cancel restores the stored text, so the second round does not start from the first one's
    // NULL.
    ds->Cancel();
  }
}
