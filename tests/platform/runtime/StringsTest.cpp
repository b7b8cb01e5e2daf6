/*
 * Checks the narrow and wide string lists: splitting and quoting delimited text, line ends, name
 * and value pairs, sorting and lookup, change events, attached objects and the bytes written to
 * files. Most comparisons flatten a list with Joined, so test items must not contain "|"
 * themselves. Where a list is filled before use, ListOf builds it and the caller takes ownership.
 * Settings such as the delimiter, the sort flag and the duplicates rule are made before the text
 * or items they are meant to govern.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <iterator>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Streams.h"
#include "platform/runtime/Strings.h"

namespace {

// The lines of a list joined by "|", to compare a list in one expectation.
template <class List>
AnsiString Joined(const List& list) {
  // The separator goes before each item but the first, so empty items stay visible: "a", "", "b"
  // gives "a||b".
  AnsiString result;
  for (Integer i = 0; i < list.Count(); ++i) {
    if (i > 0)
      result += "|";
    // Decided at compile time, so WideToAnsi is only compiled for wide lists and the plain append
    // only for the others.
    if constexpr (std::is_same_v<typename List::StringType, WideString>)
      result += WideToAnsi(list.Strings(i));
    else
      result += list.Strings(i);
  }
  return result;
}

// The caller owns the returned list and must delete it; the tests put it in a unique_ptr at once.
TStringList* ListOf(std::initializer_list<AnsiString> lines) {
  auto* list = new TStringList;
  for (const AnsiString& line : lines)
    list->Add(line);
  return list;
}

// Count is checked beside Expected because an empty list and a list with one empty item both join
// to "".
struct DelimitedCase {
  char Delimiter;
  char Quote;
  bool Strict;
  AnsiString Input;
  AnsiString Expected;  // items joined by "|"
  Integer Count;
};

}  // namespace

TEST(StringsTest, DelimitedTextSplitsByTheRuntimesRules) {
  // Without the strict flag, spaces and control characters separate items too, so "a b,c" gives
  // three, yet blanks around a delimiter add no empty items. Two delimiters in a row, or one at
  // the end, do add one. A quote left open runs to the end of the text. The literal after \x01 is
  // split because the "c" would otherwise be read as part of the hex escape.
  const DelimitedCase cases[] = {
      {',', '"', false, "a,b,c", "a|b|c", 3},
      {',', '"', false, "a b,c", "a|b|c", 3},
      {',', '"', false, "  a ,  b  ", "a|b", 2},
      {',', '"', false, "\"a b\",c", "a b|c", 2},
      {',', '"', false, "\"a\"\"b\",c", "a\"b|c", 2},
      {',', '"', false, "a,,b", "a||b", 3},
      {',', '"', false, "a,", "a|", 2},
      {',', '"', false, "\"open", "open", 1},
      {',', '"', false, "", "", 0},
      {',', '"', false,
       "a\tb\x01"
       "c",
       "a|b|c", 3},
      {'/', '"', false, "host/3051", "host|3051", 2},
      {'/', '"', false, "/3051", "|3051", 2},
      {'/', '"', false, "my host/3051", "my|host|3051", 3},
      {';', '\'', false, "'x y';z", "x y|z", 2},
      {',', '"', true, "a b, c", "a b| c", 2},
      {',', '"', true, "\"a,b\",c", "a,b|c", 2},
      {',', '"', false, "Доходы Расходы,Итог"_a, "Доходы|Расходы|Итог"_a, 3},
  };
  for (const DelimitedCase& c : cases) {
    TStringList list;
    // An item left from before shows that setting the text replaces the contents, also when the
    // input is empty.
    list.Add("old");
    list.SetDelimiter(c.Delimiter);
    list.SetQuoteChar(c.Quote);
    list.SetStrictDelimiter(c.Strict);
    list.SetDelimitedText(c.Input);
    EXPECT_EQ(Joined(list), c.Expected) << "input: " << c.Input;
    EXPECT_EQ(list.Count(), c.Count) << "input: " << c.Input;
  }
}

TEST(StringsTest, DelimitedTextQuotesWhatWouldNotReadBack) {
  struct Case {
    std::initializer_list<AnsiString> Lines;
    bool Strict;
    AnsiString Expected;
  };
  // A single empty item is written as a pair of quotes, since an empty text would read back as no
  // items; in ",x" the delimiter already marks it. A space needs quotes only in loose mode, the
  // delimiter in both.
  const Case cases[] = {
      {{"a", "b"}, false, "a,b"},      {{"a b", "c"}, false, "\"a b\",c"},
      {{"a\"b"}, false, "\"a\"\"b\""}, {{"a,b"}, false, "\"a,b\""},
      {{""}, false, "\"\""},           {{"", "x"}, false, ",x"},
      {{"Итог"_a}, false, "Итог"_a},   {{"a b"}, true, "a b"},
      {{"a,b"}, true, "\"a,b\""},
  };
  for (const Case& c : cases) {
    std::unique_ptr<TStringList> list(ListOf(c.Lines));
    list->SetStrictDelimiter(c.Strict);
    const AnsiString text = list->DelimitedText();
    EXPECT_EQ(text, c.Expected);
    TStringList back;
    // The reader needs the same strict setting: "a b", written unquoted in strict mode, would come
    // back loosely as two items.
    back.SetStrictDelimiter(c.Strict);
    back.SetDelimitedText(text);
    EXPECT_EQ(Joined(back), Joined(*list)) << "round trip of " << text;
  }
}

TEST(StringsTest, CommaTextIgnoresTheListsDelimiterSettings) {
  TStringList list;
  list.SetDelimiter(';');
  list.SetQuoteChar('\'');
  list.SetStrictDelimiter(true);
  // CommaText works with a comma, double quotes and loose splitting whatever the list is set to,
  // so "a b" splits although strict is on.
  list.SetCommaText("a b,\"c;d\"");
  EXPECT_EQ(Joined(list), "a|b|c;d");
  EXPECT_EQ(list.CommaText(), "a,b,c;d");
  // The list's own settings are still in force here: only the item holding the ";" is quoted, and
  // with the single quote.
  EXPECT_EQ(list.DelimitedText(), "a;b;'c;d'");
  EXPECT_EQ(list.Delimiter(), ';');
}

TEST(StringsTest, TextBreaksAtEveryLineEndAndJoinsWithCrLf) {
  TStringList list;
  // CR LF, LF and CR each end a line. The break at the very end closes "d" and does not start a
  // fifth line; Text in turn ends the last line with CR LF as well.
  list.SetText("a\r\nb\nc\rd\r\n");
  EXPECT_EQ(Joined(list), "a|b|c|d");
  EXPECT_EQ(list.Text(), "a\r\nb\r\nc\r\nd\r\n");
  list.SetText("a\r\n\r\nb");
  EXPECT_EQ(list.Count(), 3);
  list.SetText("");
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Text(), "");
}

TEST(StringsTest, NamesAndValues) {
  // The first "=" divides name from value, so "B=2=3" has the value "2=3". A line without one has
  // no name and is not found by IndexOfName. Names match without regard to case, Cyrillic
  // included.
  std::unique_ptr<TStringList> list(ListOf({"a=1", "B=2=3", "plain", "имя=Иван"_a}));
  EXPECT_EQ(list->Values("b"), "2=3");
  EXPECT_EQ(list->Values("ИМЯ"_a), "Иван"_a);
  EXPECT_EQ(list->Values("plain"), "");
  EXPECT_EQ(list->Names(1), "B");
  EXPECT_EQ(list->Names(2), "");
  EXPECT_EQ(list->ValueFromIndex(0), "1");
  EXPECT_EQ(list->ValueFromIndex(2), "");
  EXPECT_EQ(list->IndexOfName("A"), 0);
  EXPECT_EQ(list->IndexOfName("plain"), -1);

  // Rewrites the whole line with the name as passed, turning "a=1" into "A=9". An unknown name is
  // appended, and an empty value deletes the line, so later indexes move down.
  list->SetValues("A", "9");
  EXPECT_EQ(list->Strings(0), "A=9");
  list->SetValues("new", "x");
  EXPECT_EQ(list->Strings(4), "new=x");
  list->SetValues("b", "");
  EXPECT_EQ(Joined(*list), "A=9|plain|" + "имя=Иван"_a + "|new=x");
  list->SetValueFromIndex(0, "7");
  EXPECT_EQ(list->Strings(0), "A=7");

  // The separator is applied when a pair is looked up, so "host:localhost" now divides at the
  // colon.
  list->SetNameValueSeparator(':');
  list->SetText("host:localhost\r\nport:3050");
  EXPECT_EQ(list->Values("PORT"), "3050");
}

TEST(StringsTest, SortedListsFollowDuplicatesAndCaseRules) {
  struct Case {
    TDuplicates Duplicates;
    bool CaseSensitive;
    AnsiString Expected;
  };
  // Items arrive as c, b, a, B, b. Ignoring case, dupIgnore keeps only the first "b"; with case it
  // keeps "b" and "B" and drops the second "b".
  const Case cases[] = {
      {dupIgnore, false, "a|b|c"},
      {dupAccept, false, "a|b|B|b|c"},
      {dupIgnore, true, "a|b|B|c"},
      {dupAccept, true, "a|b|b|B|c"},
  };
  for (const Case& c : cases) {
    TStringList list;
    list.SetSorted(true);
    list.SetDuplicates(c.Duplicates);
    list.SetCaseSensitive(c.CaseSensitive);
    for (const char* s : {"c", "b", "a", "B", "b"})
      list.Add(s);
    EXPECT_EQ(Joined(list), c.Expected) << c.Duplicates << " " << c.CaseSensitive;
  }

  TStringList strict;
  strict.SetSorted(true);
  strict.SetDuplicates(dupError);
  strict.Add("x");
  try {
    strict.Add("X");
    FAIL() << "a duplicate was accepted";
  } catch (const EStringListError& e) {
    EXPECT_EQ(e.Message(), "String list does not allow duplicates");
  }
  // "y" is no duplicate: placing or replacing by index is refused because the order of a sorted
  // list decides positions.
  EXPECT_THROW(strict.Insert(0, "y"), EStringListError);
  EXPECT_THROW(strict.SetStrings(0, "y"), EStringListError);
}

TEST(StringsTest, FindAndSortUseTheRussianCollation) {
  TStringList list;
  // Collation order differs from byte order: in Windows-1251 "Ё" lies before "А", yet it must sort
  // between "е" and "ж".
  for (const AnsiString& s : {"ж"_a, "Ё"_a, "е"_a, "а"_a, "Z"_a, "1"_a})
    list.Add(s);
  list.SetSorted(true);
  EXPECT_EQ(Joined(list), "1|Z|а|е|Ё|ж"_a);

  Integer index = -1;
  EXPECT_TRUE(list.Find("ё"_a, index));
  EXPECT_EQ(index, 4);
  // A failed Find still sets the index, to the place where the item would go: "д" belongs between
  // "а" at 2 and "е" at 3.
  EXPECT_FALSE(list.Find("д"_a, index));
  EXPECT_EQ(index, 3);
  EXPECT_EQ(list.IndexOf("Ж"_a), 5);

  TStringList script;
  script.Add("b");
  script.Add("a");
  // Switching sorting on orders the items already present, which Find relies on.
  script.SetSorted(true);
  EXPECT_TRUE(script.Find("b", index));
  EXPECT_EQ(index, 1);

  // Turning the case rule on re-sorts, so Find keeps working.
  TStringList cased;
  cased.SetSorted(true);
  cased.SetDuplicates(dupAccept);
  for (const char* s : {"b", "A", "a", "B"})
    cased.Add(s);
  // Items equal under the current rule go in ahead of those already there: "a" came after "A" and
  // stands before it, "B" likewise before "b".
  EXPECT_EQ(Joined(cased), "a|A|B|b");
  cased.SetCaseSensitive(true);
  EXPECT_EQ(Joined(cased), "a|A|b|B");
  EXPECT_TRUE(cased.Find("B", index));
  EXPECT_EQ(index, 3);
}

TEST(StringsTest, IndexErrorsNameTheIndex) {
  std::unique_ptr<TStringList> list(ListOf({"a", "b"}));
  struct Case {
    std::function<void()> Call;
    AnsiString Message;
  };
  // Exchange names only the bad index of its two.
  const Case cases[] = {
      {[&] { list->Strings(2); }, "List index out of bounds (2)"},
      {[&] { list->Delete(-1); }, "List index out of bounds (-1)"},
      {[&] { list->Insert(3, "x"); }, "List index out of bounds (3)"},
      {[&] { list->Exchange(0, 5); }, "List index out of bounds (5)"},
      {[&] { list->Objects(7); }, "List index out of bounds (7)"},
  };
  for (const Case& c : cases) {
    try {
      c.Call();
      // ADD_FAILURE records the miss and lets the loop go on, where FAIL would leave the test.
      ADD_FAILURE() << "no error for " << c.Message;
    } catch (const EStringListError& e) {
      EXPECT_EQ(e.Message(), c.Message);
    }
  }
  EXPECT_EQ(list->Count(), 2);
}

TEST(StringsTest, ChangeEventsFireOncePerUpdate) {
  TStringList list;
  int changes = 0;
  int changing = 0;
  list.OnChange = [&](TObject* sender) {
    EXPECT_EQ(sender, &list);
    ++changes;
  };
  list.OnChanging = [&](TObject*) { ++changing; };

  list.Add("a");
  list.Add("b");
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(changing, 2);

  changes = changing = 0;
  list.BeginUpdate();
  // Updates nest: the inner EndUpdate stays silent and only the outermost one reports, once for
  // both edits. OnChanging also fires just once for the block.
  list.BeginUpdate();
  list.Add("c");
  list.Delete(0);
  list.EndUpdate();
  EXPECT_EQ(changes, 0);
  list.EndUpdate();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(changing, 1);

  changes = 0;
  // Replacing the text counts as one change however many lines it brings.
  list.SetText("x\r\ny\r\nz");
  list.SetCommaText("p,q");
  EXPECT_EQ(changes, 2);

  changes = 0;
  list.Clear();
  // Clearing an empty list changes nothing and fires no event.
  list.Clear();
  EXPECT_EQ(changes, 1);
}

TEST(StringsTest, ObjectsTravelWithTheirStrings) {
  // The objects live on the stack and are declared before the list, so they outlive it and the
  // list must not free them.
  TObject one;
  TObject two;
  TStringList list;
  list.AddObject("one", &one);
  list.AddObject("two", &two);
  list.Add("three");
  list.Move(0, 2);
  EXPECT_EQ(Joined(list), "two|three|one");
  EXPECT_EQ(list.Objects(2), &one);
  // After the move the order is two, three, one; the swap makes it three, two, one, which puts the
  // second object at index 1.
  list.Exchange(0, 1);
  EXPECT_EQ(list.Objects(1), &two);
  EXPECT_EQ(list.IndexOfObject(&one), 2);
  // A null pointer is searched for like any other and finds "three", added without an object and
  // now first.
  EXPECT_EQ(list.IndexOfObject(nullptr), 0);

  list.SetSorted(true);
  EXPECT_EQ(Joined(list), "one|three|two");
  EXPECT_EQ(list.Objects(0), &one);

  TStringList copy;
  // Assign copies settings as well as items, so this ";" must give way to the source's ",".
  copy.SetDelimiter(';');
  copy.Add("old");
  copy.Assign(&list);
  EXPECT_EQ(Joined(copy), "one|three|two");
  EXPECT_EQ(copy.Objects(2), &two);
  EXPECT_EQ(copy.Delimiter(), ',');
}

TEST(StringsTest, CustomSortSeesTheListByIndex) {
  std::unique_ptr<TStringList> list(ListOf({"ccc", "a", "bb", "dddd", ""}));
  // Sorts by length: a negative result puts i first, as 2 - 4 = -2 does for "bb" and "dddd". The
  // sizes are cast before subtracting because an unsigned difference would wrap round instead of
  // going negative.
  list->CustomSort([](TStringList* l, Integer i, Integer j) {
    return static_cast<Integer>(l->Strings(i).size()) - static_cast<Integer>(l->Strings(j).size());
  });
  EXPECT_EQ(Joined(*list), "|a|bb|ccc|dddd");
}

TEST(StringsTest, FilesHoldTheWindows1251BytesAsTheyStand) {
  QTemporaryDir dir;
  const AnsiString file = FromQPath(dir.filePath("список.txt"));
  std::unique_ptr<TStringList> list(ListOf({"Доход"_a, "x=1"}));
  list->SaveToFile(file);

  // Reads the file without the list classes, so the raw bytes are compared: one per Cyrillic
  // letter, no byte order mark, and CR LF after the last line too.
  std::ifstream in(ToNativePath(file), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, "\xC4\xEE\xF5\xEE\xE4\r\nx=1\r\n");

  TStringList back;
  back.LoadFromFile(file);
  EXPECT_EQ(Joined(back), "Доход"_a + "|x=1");
  EXPECT_THROW(back.LoadFromFile(file + ".missing"), EFOpenError);
}

TEST(StringsTest, WideListsWorkInUtf16) {
  TWideStringList wide;
  wide.SetCommaText(u"\"Иван Петров\",ИМЯ=Пётр");
  EXPECT_EQ(wide.Count(), 2);
  EXPECT_EQ(wide.Values(u"имя"), u"Пётр");
  EXPECT_EQ(wide.IndexOf(u"иван петров"), 0);
  wide.SetSorted(true);
  EXPECT_EQ(wide.Strings(0), u"Иван Петров");

  TMemoryStream stream;
  wide.SaveToStream(&stream);
  // Two items of 11 and 8 UTF-16 units, each with a CR LF of 2, make 23 units or 46 bytes, which
  // leaves no room for a byte order mark.
  EXPECT_EQ(stream.Size(), static_cast<Int64>((11 + 2 + 8 + 2) * 2));
  // The low byte comes first in the stream.
  EXPECT_EQ(static_cast<const char*>(stream.Memory())[0], '\x18');  // "И" is U+0418
  // Saving leaves the position at the end, so loading needs the rewind.
  stream.SetPosition(0);
  TWideStringList back;
  back.LoadFromStream(&stream);
  EXPECT_TRUE(back.Equals(&wide));

  TStringList ansi;
  // Assign converts between wide and narrow lists; the way there and back loses nothing as these
  // letters exist in Windows-1251.
  ansi.Assign(&wide);
  EXPECT_EQ(Joined(ansi), "Иван Петров|ИМЯ=Пётр"_a);
  TWideStringList again;
  again.Assign(&ansi);
  EXPECT_TRUE(again.Equals(&wide));
}
