/*
 * Pins the runtime's string, number, file-name, file and system routines to fixed results, largely
 * through tables of inputs that include the edge cases. Tests that create files use the
 * SysUtilsFiles fixture, which supplies a temporary folder and builds paths with backslashes, so
 * separator translation is exercised along the way. Its Write and Read helpers go through Qt
 * instead of the routines under test, which keeps the checks independent of them. The test of the
 * current folder changes state shared by the whole process and has to restore it.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <climits>
#include <set>

#include "platform/runtime/SysUtils.h"

namespace {

// --- Strings -------------------------------------------------------------------------

TEST(SysUtilsTest, PosAndCopyAreOneBasedAndTolerant) {
  // Positions count from 1 in single-byte characters, so "Ё" is at 2. Zero means not found, which
  // is also the answer for an empty pattern.
  EXPECT_EQ(Pos("Ё"_a, "ЕЁЖ"_a), 2);
  EXPECT_EQ(Pos("x", "abc"), 0);
  EXPECT_EQ(Pos("", "abc"), 0);
  EXPECT_EQ(AnsiPos("", ""), 0);
  // The search starts at the given position, but the result still counts from the start of the
  // text: the second "a" is at 4. A start of 0 or past the end finds nothing.
  EXPECT_EQ(PosEx("a", "abca", 2), 4);
  EXPECT_EQ(PosEx("a", "abca", 0), 0);
  EXPECT_EQ(PosEx("a", "abca", 5), 0);

  struct Case {
    Integer index;
    Integer count;
    AnsiString expected;
  };
  // A start below 1 is moved to 1 without shortening the count, so (0, 2) gives "ab" and not "a".
  // A count beyond the end is cut to what is there.
  const Case cases[] = {
      {1, 3, "abc"}, {2, 100, "bcdef"}, {0, 2, "ab"}, {-5, 1, "a"},
      {6, 1, "f"},   {7, 1, ""},        {3, 0, ""},   {3, -1, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Copy("abcdef", c.index, c.count), c.expected) << c.index << "," << c.count;
}

TEST(SysUtilsTest, DeleteAndInsertIgnorePositionsOutside) {
  struct DeleteCase {
    Integer index;
    Integer count;
    AnsiString expected;
  };
  // Unlike Copy, Delete does not move a start of 0 to 1 but leaves the text alone. A count that
  // runs over the end removes just the tail.
  const DeleteCase deletes[] = {
      {2, 2, "adef"}, {5, 10, "abcd"}, {0, 2, "abcdef"}, {7, 1, "abcdef"}, {1, 0, "abcdef"},
  };
  for (const DeleteCase& c : deletes) {
    AnsiString s = "abcdef";
    Delete(s, c.index, c.count);
    EXPECT_EQ(s, c.expected) << c.index << "," << c.count;
  }
  struct InsertCase {
    Integer index;
    AnsiString expected;
  };
  // Insert clamps on both sides: 99 appends and -3 prepends. Position 4 of a three-letter text is
  // right behind its last letter.
  const InsertCase inserts[] = {
      {1, "XYabc"}, {2, "aXYbc"}, {4, "abcXY"}, {99, "abcXY"}, {-3, "XYabc"}};
  for (const InsertCase& c : inserts) {
    AnsiString s = "abc";
    Insert("XY", s, c.index);
    EXPECT_EQ(s, c.expected) << c.index;
  }
}

TEST(SysUtilsTest, TrimQuoteReplaceAndDelimiters) {
  // Control characters are trimmed like spaces, hence the \x01 goes too.
  EXPECT_EQ(Trim(" \t\r\nЁж \x01"_a), "Ёж"_a);
  EXPECT_EQ(TrimLeft("  a "), "a ");
  EXPECT_EQ(TrimRight("  a "), "  a");
  EXPECT_EQ(Trim("   "), "");

  EXPECT_EQ(QuotedStr("O'Brien"), "'O''Brien'");
  EXPECT_EQ(AnsiQuotedStr("say \"hi\"", '"'), "\"say \"\"hi\"\"\"");
  const AnsiString quoted = "'it''s' rest";
  // The pointer is passed by reference and moved behind the closing quote, so the caller can go on
  // parsing. It points into quoted, which must stay alive and unchanged meanwhile.
  const char* p = quoted.c_str();
  EXPECT_EQ(AnsiExtractQuotedStr(p, '\''), "it's");
  EXPECT_STREQ(p, " rest");
  const char* unquoted = "plain";
  // Text that does not start with the quote gives an empty result and leaves the pointer where it
  // was. A missing end quote, as in the next case, takes everything up to the terminator.
  EXPECT_EQ(AnsiExtractQuotedStr(unquoted, '\''), "");
  EXPECT_STREQ(unquoted, "plain");
  const char* open = "'no end";
  EXPECT_EQ(AnsiExtractQuotedStr(open, '\''), "no end");
  EXPECT_STREQ(open, "");
  EXPECT_EQ(AnsiDequotedStr("'a''b'", '\''), "a'b");
  EXPECT_EQ(AnsiDequotedStr("''", '\''), "");
  // Text without quotes comes back unchanged here, where AnsiExtractQuotedStr returns an empty
  // string.
  EXPECT_EQ(AnsiDequotedStr("ab", '\''), "ab");

  EXPECT_EQ(StringReplace("Ёж ёж ЁЖ"_a, "ёж"_a, "x", {rfReplaceAll, rfIgnoreCase}), "x x x");
  EXPECT_EQ(StringReplace("Ёж ёж ЁЖ"_a, "ёж"_a, "x", {rfReplaceAll}), "Ёж x ЁЖ"_a);
  // Without rfReplaceAll only the first match is replaced. An empty pattern, next, matches
  // nothing.
  EXPECT_EQ(StringReplace("aaa", "a", "b", {}), "baa");
  EXPECT_EQ(StringReplace("aaa", "", "b", {rfReplaceAll}), "aaa");
  EXPECT_EQ(StringOfChar('-', 3), "---");
  EXPECT_EQ(StringOfChar('-', -1), "");

  // Finds the last character that is one of the delimiters, in this name the dot at position 12,
  // not the slash at 7.
  EXPECT_EQ(LastDelimiter("\\/.", "C:\\dir/file.ext"), 12);
  EXPECT_EQ(LastDelimiter(";", "abc"), 0);
  EXPECT_TRUE(IsDelimiter(",;", "a;b", 2));
  // Positions 4 and 0 lie outside the three characters and give false, not an error.
  EXPECT_FALSE(IsDelimiter(",;", "a;b", 4));
  EXPECT_FALSE(IsDelimiter(",;", "a;b", 0));
}

TEST(SysUtilsTest, LineBreaksAndWrapping) {
  // The LF CR pair before "e" counts as one break, just as CR LF does, while two CR LF pairs in a
  // row stay two breaks.
  EXPECT_EQ(AdjustLineBreaks("a\rb\nc\r\nd\n\re"), "a\r\nb\r\nc\r\nd\r\ne");
  EXPECT_EQ(AdjustLineBreaks("a\r\n\r\nb"), "a\r\n\r\nb");
  EXPECT_EQ(AdjustLineBreaks("a\r\nb\rc", tlbsLF), "a\nb\nc");

  // The break character stays at the end of its line and does not count against the width: at 8,
  // "один два" fits although the space after it is the ninth character. At 7 it no longer fits and
  // the break moves one word back.
  EXPECT_EQ(WrapText("один два три"_a, "\r\n", " ", 7), "один \r\nдва три"_a);
  EXPECT_EQ(WrapText("один два три"_a, "\r\n", " ", 8), "один два \r\nтри"_a);
  // Quoted text is not broken inside, even though 'd e f' is longer than the width of 5; it moves
  // to the next line whole.
  EXPECT_EQ(WrapText("abc 'd e f' g", "|", " ", 5), "abc |'d e f' |g");
  EXPECT_EQ(WrapText("short", 45), "short");
  // A break already in the text restarts the column count, so only "bb cc", five characters, has
  // to wrap.
  EXPECT_EQ(WrapText("aa\r\nbb cc", "\r\n", " ", 4), "aa\r\nbb \r\ncc");
}

// --- Case-insensitive comparisons of the ASCII kind ------------------------------------

TEST(SysUtilsTest, AsciiComparisonsLeaveCyrillicCaseAlone) {
  EXPECT_EQ(CompareText("abc", "ABC"), 0);
  EXPECT_LT(CompareText("abc", "abd"), 0);
  EXPECT_GT(CompareText("abcd", "ABC"), 0);
  // Only Latin letters are folded by CompareText; AnsiSameText below is the one that matches
  // Cyrillic without regard to case.
  EXPECT_NE(CompareText("ёж"_a, "ЁЖ"_a), 0);
  EXPECT_TRUE(SameText("Orvek", "ORVEK"));
  EXPECT_LT(CompareStr("A", "a"), 0);
  // Bytes compare as unsigned: "я" is 0xFF in Windows-1251 and would sort before "z" if taken as a
  // signed char.
  EXPECT_GT(CompareStr("я"_a, "z"), 0);  // byte order
  EXPECT_TRUE(AnsiSameText("Счёт"_a, "СЧЁТ"_a));
  EXPECT_FALSE(AnsiSameStr("Счёт"_a, "СЧЁТ"_a));
}

// --- Integers ------------------------------------------------------------------------

TEST(SysUtilsTest, StrToIntAcceptsTheRuntimeSyntax) {
  struct Case {
    AnsiString text;
    Integer value;
  };
  // Hex digits follow "$" or "0x", and a sign may precede them. Leading spaces and zeros are
  // accepted, the zeros without meaning octal. "$FFFFFFFF" fills 32 bits and so reads as -1.
  const Case cases[] = {
      {"0", 0},
      {"42", 42},
      {"  12", 12},
      {"-5", -5},
      {"+7", 7},
      {"$FF", 255},
      {"0x1f", 31},
      {"0X10", 16},
      {"-$10", -16},
      {"$FFFFFFFF", -1},
      {"2147483647", INT_MAX},
      {"-2147483648", INT_MIN},
      {"007", 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
    Integer v = 0;
    EXPECT_TRUE(TryStrToInt(c.text, v)) << c.text;
    // With 64 bits to fill, "$FFFFFFFF" is the positive 4294967295, the one row where the two
    // widths differ.
    EXPECT_EQ(StrToInt64(c.text), c.text == "$FFFFFFFF" ? 0xFFFFFFFFll : c.value) << c.text;
  }
  EXPECT_EQ(StrToInt64("9223372036854775807"), LLONG_MAX);
  EXPECT_EQ(StrToInt64("-9223372036854775808"), LLONG_MIN);
  EXPECT_EQ(StrToInt64("$FFFFFFFFFFFFFFFF"), -1);
  EXPECT_EQ(StrToInt64("5000000000"), 5000000000ll);
}

TEST(SysUtilsTest, StrToIntRejectsBadTextWithTheRuntimeMessage) {
  // Trailing spaces are refused although leading ones are allowed. The long decimals lie one
  // beyond each end of the 32-bit range, and "$100000000" needs 33 bits.
  const AnsiString bad[] = {"",    " ",   "12 ",   "1.5", "2147483648", "-2147483649",
                            "abc", "$",   "0x",    "-",   "+",          "$100000000",
                            "1e3", "--1", "счёт"_a};
  for (const AnsiString& text : bad) {
    try {
      StrToInt(text);
      ADD_FAILURE() << "accepted: " << text;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), "'" + text + "' is not a valid integer value");
    }
    // The odd start value shows that a failed conversion leaves the caller's variable untouched.
    Integer v = 99;
    EXPECT_FALSE(TryStrToInt(text, v)) << text;
    EXPECT_EQ(v, 99);
    EXPECT_EQ(StrToIntDef(text, -7), -7);
  }
  EXPECT_THROW(StrToInt64("9223372036854775808"), EConvertError);
  EXPECT_EQ(StrToInt64Def("x", 3), 3);
  Int64 v64 = 0;
  // Seventeen hex digits need 65 bits.
  EXPECT_FALSE(TryStrToInt64("$1FFFFFFFFFFFFFFFF", v64));
}

TEST(SysUtilsTest, IntToStrAndIntToHex) {
  EXPECT_EQ(IntToStr(-1234567890123ll), "-1234567890123");
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  // The second argument is a minimum width: shorter results are padded with zeros, longer ones are
  // not cut.
  EXPECT_EQ(IntToHex(0xABCDEF, 2), "ABCDEF");
  EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFF");
  // The braces choose the 64-bit overload, which writes a negative number with 16 digits instead
  // of 8.
  EXPECT_EQ(IntToHex(Int64{-1}, 2), "FFFFFFFFFFFFFFFF");
}

TEST(SysUtilsTest, BytesAndHexDigits) {
  // The length is passed because the bytes begin with a zero, at which a plain literal would end.
  EXPECT_EQ(BytesToHex(std::string("\x00\x7F\xAB\xFF", 4)), "007FABFF");
  EXPECT_EQ(HexToBytes("007fABff"), std::string("\x00\x7F\xAB\xFF", 4));
  // Reading stops at the first pair that is not hexadecimal and leaves a
  // lone last digit out.
  EXPECT_EQ(HexToBytes("41G142"), "A");
  EXPECT_EQ(HexToBytes("414"), "A");
  EXPECT_EQ(HexDigitValue('f'), 15);
  EXPECT_EQ(HexDigitValue('g'), -1);
}

TEST(SysUtilsTest, MulDivRoundsHalfAwayFromZero) {
  struct Case {
    Integer a, b, c, expected;
  };
  // 10*3/4 = 7.5 becomes 8 and -7.5 becomes -8. A zero divisor or a result that does not fit gives
  // -1, which a caller cannot tell from a true -1. INT_MAX*2/2 must work, so the product has to be
  // held in more than 32 bits.
  const Case cases[] = {
      {10, 3, 4, 8},      {-10, 3, 4, -8},     {10, -3, 4, -8},
      {10, 3, -4, -8},    {7, 1, 2, 4},        {5, 1, 3, 2},
      {1, 1, 0, -1},      {INT_MAX, 2, 1, -1}, {INT_MAX, 2, 2, INT_MAX},
      {96, 120, 96, 120},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << c.b << c.c;
}

// --- File names ----------------------------------------------------------------------

TEST(SysUtilsTest, FileNameRoutinesAcceptBothSeparators) {
  struct Case {
    AnsiString name;
    AnsiString path, dir, file, ext;
  };
  // The path keeps its final separator and the folder drops it, except for the root, where nothing
  // would be left. A dot counts as an extension only after the last separator, so "/dir.d/noext"
  // has none.
  const Case cases[] = {
      {"C:\\Учёт\\orvek.fdb"_a, "C:\\Учёт\\"_a, "C:\\Учёт"_a, "orvek.fdb", ".fdb"},
      {"/opt/orvek/reports/a.b.kt3", "/opt/orvek/reports/", "/opt/orvek/reports", "a.b.kt3",
       ".kt3"},
      {"/opt\\mixed/x.txt", "/opt\\mixed/", "/opt\\mixed", "x.txt", ".txt"},
      {"/dir.d/noext", "/dir.d/", "/dir.d", "noext", ""},
      {"/top", "/", "/", "top", ""},
      {"plain.ini", "", "", "plain.ini", ".ini"},
      {"/dir/", "/dir/", "/dir", "", ""},
  };
  for (const Case& c : cases) {
    // Converted to UTF-8 so that the Cyrillic name can be read in the test output.
    SCOPED_TRACE(AnsiToUtf8(c.name));
    EXPECT_EQ(ExtractFilePath(c.name), c.path);
    EXPECT_EQ(ExtractFileDir(c.name), c.dir);
    EXPECT_EQ(ExtractFileName(c.name), c.file);
    EXPECT_EQ(ExtractFileExt(c.name), c.ext);
  }
  EXPECT_EQ(ChangeFileExt("/a/b.kt3", ".pdf"), "/a/b.pdf");
  // A name without an extension gets one appended; the dot in the folder name must not be taken
  // for it.
  EXPECT_EQ(ChangeFileExt("/a.d/b", ".pdf"), "/a.d/b.pdf");
  EXPECT_EQ(ChangeFileExt("/a/b.kt3", ""), "/a/b");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("C:\\a\\"), "C:\\a\\");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/a/"), "/a");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("C:\\a\\"), "C:\\a");
  // The root keeps its separator, since without it the path would be empty.
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/"), "/");
  EXPECT_TRUE(IsPathDelimiter("a\\b", 2));
  EXPECT_FALSE(IsPathDelimiter("a\\b", 3));
  // Only the folder part of the first argument counts, so "main.kt3" in the next case has no
  // effect. Both kinds of separator compare as equal and the result uses "/".
  EXPECT_EQ(ExtractRelativePath("/p/reports/", "/p/templates/base.kt3"), "../templates/base.kt3");
  EXPECT_EQ(ExtractRelativePath("/p/reports/main.kt3", "/p/reports/sub/x.kt3"), "sub/x.kt3");
  EXPECT_EQ(ExtractRelativePath("\\p\\a\\", "/p/a/x.kt3"), "x.kt3");
}

TEST(SysUtilsTest, ExpandFileNameResolvesAgainstTheCurrentFolder) {
  const AnsiString current = GetCurrentDir();
  EXPECT_EQ(ExpandFileName("sub\\..\\x.txt"), IncludeTrailingPathDelimiter(current) + "x.txt");
  // Dot parts are resolved: ".." removes "b" and "." disappears. A final separator is kept, and an
  // empty name stays empty instead of becoming the current folder.
  EXPECT_EQ(ExpandFileName("/a/b/../c/./d"), "/a/c/d");
  EXPECT_EQ(ExpandFileName("/a/b/"), "/a/b/");
  EXPECT_EQ(ExpandFileName(""), "");
}

// --- Files ---------------------------------------------------------------------------

class SysUtilsFiles : public testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so nothing is written without a
  // folder.
  void SetUp() override { ASSERT_TRUE(temp.isValid()); }

  // The temporary folder as the program writes paths: with "\" separators.
  AnsiString Root() const {
    // Ends with a separator, so tests can append a name directly.
    AnsiString root = FromQPath(temp.path()) + "\\";
    std::replace(root.begin(), root.end(), '/', '\\');
    return root;
  }

  // Takes a name relative to Root(), whereas Read takes a full path. The assertion only leaves
  // this helper; the calling test runs on.
  void Write(const AnsiString& name, const QByteArray& content) {
    QFile file(ToQPath(Root() + name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
  }

  QByteArray Read(const AnsiString& name) {
    QFile file(ToQPath(name));
    // The marker text tells a file that cannot be opened from one that is empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }

  // Returns a set because folders list their entries in no fixed order. A set would hide repeats,
  // so each insert is checked to be new. FindClose runs even when FindFirst found nothing.
  std::set<AnsiString> Find(const AnsiString& mask, Integer attr) {
    std::set<AnsiString> names;
    TSearchRec f;
    for (Integer r = FindFirst(Root() + mask, attr, f); r == 0; r = FindNext(f)) {
      EXPECT_TRUE(names.insert(f.Name).second);
    }
    FindClose(f);
    return names;
  }

  QTemporaryDir temp;
};

TEST_F(SysUtilsFiles, ExistenceAndFolders) {
  Write("Отчёт.txt"_a, "x");
  EXPECT_TRUE(FileExists(Root() + "Отчёт.txt"_a));
  // Names are case-sensitive here, unlike the masks of FindFirst.
  EXPECT_FALSE(FileExists(Root() + "отчёт.txt"_a));
  EXPECT_FALSE(FileExists(Root() + "missing"));
  EXPECT_FALSE(FileExists(Root()));  // a folder is no file
  EXPECT_FALSE(FileExists(""));
  EXPECT_TRUE(DirectoryExists(Root()));
  EXPECT_FALSE(DirectoryExists(Root() + "Отчёт.txt"_a));

  // Creates each missing level, and a final separator does no harm. An existing folder counts as
  // success, a file in the way returns false, and only an empty name raises.
  EXPECT_TRUE(ForceDirectories(Root() + "архив\\2024\\01\\"_a));
  EXPECT_TRUE(DirectoryExists(Root() + "архив/2024/01"_a));
  EXPECT_TRUE(ForceDirectories(Root() + "архив\\2024"_a));  // already there
  EXPECT_FALSE(ForceDirectories(Root() + "Отчёт.txt\\sub"_a));
  EXPECT_THROW(ForceDirectories(""), EInOutError);

  EXPECT_TRUE(CreateDir(Root() + "backup"));
  // CreateDir, in contrast, makes a single level and fails if the folder exists or its parent does
  // not.
  EXPECT_FALSE(CreateDir(Root() + "backup"));
  EXPECT_FALSE(CreateDir(Root() + "no\\such\\parent"));
  EXPECT_FALSE(RemoveDir(Root() + "архив"_a));  // not empty
  EXPECT_TRUE(RemoveDir(Root() + "backup"));
  EXPECT_FALSE(RemoveDir(Root() + "backup"));
}

TEST_F(SysUtilsFiles, DeleteRenameAndCopy) {
  Write("a.fdb", "database");
  Write("b.fdb", "other");
  EXPECT_FALSE(DeleteFile(Root() + "missing.fdb"));
  EXPECT_FALSE(DeleteFile(Root()));  // folders are not deleted here

  // The POSIX rename would silently replace the target, so the routine has to refuse it first; the
  // next line checks that the old content survived.
  EXPECT_FALSE(RenameFile(Root() + "a.fdb", Root() + "b.fdb"));  // target exists
  EXPECT_EQ(Read(Root() + "b.fdb"), "other");
  EXPECT_TRUE(RenameFile(Root() + "a.fdb", Root() + "Копия.fdb"_a));
  EXPECT_FALSE(FileExists(Root() + "a.fdb"));
  EXPECT_FALSE(RenameFile(Root() + "a.fdb", Root() + "c.fdb"));

  // The last argument forbids overwriting: with true an existing target makes the copy fail and
  // stay as it was, with false it is replaced.
  EXPECT_TRUE(CopyFile(Root() + "Копия.fdb"_a, Root() + "c.fdb", true));
  EXPECT_EQ(Read(Root() + "c.fdb"), "database");
  EXPECT_FALSE(CopyFile(Root() + "b.fdb", Root() + "c.fdb", true));
  EXPECT_EQ(Read(Root() + "c.fdb"), "database");
  EXPECT_TRUE(CopyFile(Root() + "b.fdb", Root() + "c.fdb", false));
  EXPECT_EQ(Read(Root() + "c.fdb"), "other");
  // A failed copy must not leave an empty target behind.
  EXPECT_FALSE(CopyFile(Root() + "missing", Root() + "d.fdb", false));
  EXPECT_FALSE(FileExists(Root() + "d.fdb"));
  // Copying a file onto itself must not lose it.
  EXPECT_FALSE(CopyFile(Root() + "c.fdb", Root() + "c.fdb", false));
  EXPECT_EQ(Read(Root() + "c.fdb"), "other");
  EXPECT_TRUE(DeleteFile(Root() + "c.fdb"));
  EXPECT_FALSE(FileExists(Root() + "c.fdb"));
}

TEST_F(SysUtilsFiles, AttributesAndAge) {
  Write("f.txt", "x");
  const AnsiString name = Root() + "f.txt";
  EXPECT_EQ(FileGetAttr(name), faArchive);
  EXPECT_EQ(FileGetAttr(Root()) & faDirectory, faDirectory);
  EXPECT_EQ(FileGetAttr(Root() + "missing"), -1);

  // Zero means success. The archive flag is still reported afterwards although only faReadOnly was
  // passed.
  EXPECT_EQ(FileSetAttr(name, faReadOnly), 0);
  EXPECT_EQ(FileGetAttr(name), faArchive | faReadOnly);
  // A copy keeps the read-only state; clearing it is up to the caller.
  ASSERT_TRUE(CopyFile(name, Root() + "g.txt", false));
  EXPECT_EQ(FileGetAttr(Root() + "g.txt") & faReadOnly, faReadOnly);
  EXPECT_EQ(FileSetAttr(Root() + "g.txt", FileGetAttr(Root() + "g.txt") & ~faReadOnly), 0);
  EXPECT_EQ(FileGetAttr(Root() + "g.txt"), faArchive);
  EXPECT_NE(FileSetAttr(Root() + "missing", 0), 0);

  EXPECT_EQ(FileAge(Root() + "missing"), -1);
  const QDateTime modified = QDateTime(QDate(2024, 1, 24), QTime(13, 45, 30));
  // Qt sets times only on an open file, and this one is still read-only, so it is opened for
  // reading.
  QFile file(ToQPath(name));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
  file.close();
  const Integer age = FileAge(name);
  // The packed form holds years since 1980 from bit 25, the month from 21, the day from 16, hours
  // from 11, minutes from 5 and the seconds halved, so 30 is stored as 15.
  EXPECT_EQ(age, ((2024 - 1980) << 25) | (1 << 21) | (24 << 16) | (13 << 11) | (45 << 5) | 15);
  TDateTime when = 0;
  ASSERT_TRUE(FileAge(name, when));
  // Whole days plus the share of the day gone: 13:45:30 is 49530 of 86400 seconds, about 0.573.
  EXPECT_NEAR(when, 45315.0 + (13 * 3600 + 45 * 60 + 30) / 86400.0, 1e-6);  // 24.01.2024
  // Halving the seconds loses odd ones; the even 30 lets the conversion return the same time both
  // ways.
  EXPECT_NEAR(FileDateToDateTime(age), when, 1e-9);
  EXPECT_EQ(DateTimeToFileDate(when), age);
  // The copy keeps the modification time.
  ASSERT_TRUE(CopyFile(name, Root() + "h.txt", false));
  EXPECT_EQ(FileAge(Root() + "h.txt"), age);
}

TEST_F(SysUtilsFiles, FindFirstFiltersByMaskAndAttributes) {
  Write("a.fdb", "1234");
  Write("B.FDB", "");
  Write("c.txt", "");
  Write("noext", "");
  Write(".hidden.fdb", "");
  Write("Учёт.fdb"_a, "");
  ASSERT_TRUE(CreateDir(Root() + "sub.fdb"));

  using Names = std::set<AnsiString>;
  // Masks ignore case, so "B.FDB" matches. With no attributes asked for, folders and names with a
  // leading dot are left out.
  EXPECT_EQ(Find("*.fdb", 0), (Names{"a.fdb", "B.FDB", "Учёт.fdb"_a}));
  EXPECT_EQ(Find("*.fdb", faAnyFile),
            (Names{"a.fdb", "B.FDB", ".hidden.fdb", "Учёт.fdb"_a, "sub.fdb"}));
  // Attributes add to plain files instead of selecting among them: faDirectory brings in folders
  // with "." and "..", but not the hidden file. The mask "*.*" also matches a name without a dot.
  EXPECT_EQ(Find("*.*", faDirectory),
            (Names{".", "..", "a.fdb", "B.FDB", "c.txt", "noext", "Учёт.fdb"_a, "sub.fdb"}));
  EXPECT_EQ(Find("?.txt", 0), (Names{"c.txt"}));
  EXPECT_EQ(Find("noext", 0), (Names{"noext"}));
  EXPECT_EQ(Find("*.zip", faAnyFile), Names{});

  TSearchRec f;
  ASSERT_EQ(FindFirst(Root() + "a.fdb", faAnyFile, f), 0);
  EXPECT_EQ(f.Name, "a.fdb");
  EXPECT_EQ(f.Size, 4);
  EXPECT_EQ(f.Attr, faArchive);
  EXPECT_EQ(f.Time, FileAge(Root() + "a.fdb"));
  EXPECT_NE(FindNext(f), 0);
  EXPECT_NE(FindNext(f), 0);  // asking again past the end is harmless
  // Closing twice must be harmless, and a search that was closed reports no more files.
  FindClose(f);
  FindClose(f);
  EXPECT_NE(FindNext(f), 0);

  EXPECT_NE(FindFirst(Root() + "missing\\*.*", faAnyFile, f), 0);
  EXPECT_NE(FindFirst(Root() + "*.zip", faAnyFile, f), 0);
}

TEST_F(SysUtilsFiles, CurrentFolder) {
  const AnsiString before = GetCurrentDir();
  ASSERT_TRUE(SetCurrentDir(Root()));
  // The folder is set with backslashes but read back with "/".
  EXPECT_EQ(IncludeTrailingPathDelimiter(GetCurrentDir()), FromQPath(temp.path()) + "/");
  EXPECT_FALSE(SetCurrentDir(Root() + "missing"));
  // The current folder belongs to the process, and this one is about to be deleted, so later tests
  // need the old one back.
  ASSERT_TRUE(SetCurrentDir(before));
}

// --- System --------------------------------------------------------------------------

TEST(SysUtilsTest, ProgramAndEnvironment) {
  EXPECT_TRUE(FileExists(ParamStr(0)));
  // Ties the test to the name of the test program: renaming the executable breaks it.
  EXPECT_EQ(ExtractFileName(ParamStr(0)), "runtime_tests");
  EXPECT_GE(ParamCount(), 0);
  EXPECT_EQ(ParamStr(ParamCount() + 1), "");
  EXPECT_EQ(ParamStr(-1), "");
  // The variable is set as UTF-8 bytes and must come back in the runtime's single-byte encoding.
  qputenv("ORVEK_TEXT_TEST", QString::fromUtf8("Учёт").toUtf8());
  EXPECT_EQ(GetEnvironmentVariable("ORVEK_TEXT_TEST"), "Учёт"_a);
  EXPECT_EQ(GetEnvironmentVariable("ORVEK_TEXT_TEST_UNSET"), "");
}

TEST(SysUtilsTest, TickCountAdvancesWithSleep) {
  const Cardinal start = GetTickCount();
  Sleep(20);
  // The difference is unsigned, so it stays right even if the counter wraps between the two calls.
  EXPECT_GE(GetTickCount() - start, 20u);
}

TEST(SysUtilsTest, GuidsRoundTripThroughText) {
  TGUID a, b;
  EXPECT_EQ(CreateGUID(a), 0);
  EXPECT_EQ(CreateGUID(b), 0);
  EXPECT_FALSE(IsEqualGUID(a, b));
  const AnsiString text = GUIDToString(a);
  // 32 hex digits, four dashes and two braces.
  ASSERT_EQ(text.size(), 38u);
  EXPECT_EQ(text, UpperCase(text));
  EXPECT_TRUE(IsEqualGUID(StringToGUID(text), a));

  // The lowercase "b" shows that reading accepts either case, while writing gives capitals.
  const TGUID known = StringToGUID("{18B37713-0A1b-4C2D-8E9F-00112233AABB}");
  EXPECT_EQ(known.D1, 0x18B37713u);
  EXPECT_EQ(known.D2, 0x0A1B);
  // D4 holds the last eight bytes in the order of the text, running over the dash from 8E to BB.
  EXPECT_EQ(known.D4[0], 0x8E);
  EXPECT_EQ(known.D4[7], 0xBB);
  EXPECT_EQ(GUIDToString(known), "{18B37713-0A1B-4C2D-8E9F-00112233AABB}");

  // The wrong texts are empty, without braces, with a "G" as the last digit, and with a dash
  // missing but a digit added, so that the length of 38 alone does not give it away.
  const AnsiString bad[] = {"", "18B37713-0A1B-4C2D-8E9F-00112233AABB",
                            "{18B37713-0A1B-4C2D-8E9F-00112233AABG}",
                            "{18B37713-0A1B-4C2D-8E9F00112233AABB0}"};
  for (const AnsiString& s : bad) {
    try {
      StringToGUID(s);
      ADD_FAILURE() << s;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), "'" + s + "' is not a valid GUID value");
    }
  }
}

}  // namespace
