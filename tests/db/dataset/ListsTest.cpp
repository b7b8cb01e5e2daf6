/*
 * Checks four containers: a name list that owns its objects and has a plain and a hash mode, an
 * ascending list of unique integers, a table of strings addressed by column and row, and a list of
 * field records. Each test builds its own container, so no state passes between tests and their
 * order doesn't matter. Ownership is checked by counting destructor calls, and the string table's
 * storage by repeating the same edits on a plain vector model and comparing the two cell by cell.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "db/dataset/pTRMLists.h"
#include "platform/runtime/SysUtils.h"

namespace {

// An object that counts its deletions, to see the list free what it owns.
struct TCounted : TObject {
  explicit TCounted(int* deletions) : Deletions(deletions) {}
  ~TCounted() override { ++*Deletions; }
  // Points to a counter outside the object, because the count is read after the counted objects
  // are gone.
  int* Deletions;
};

}  // namespace

TEST(ObjStringList, PlainModeIsSortedCaseInsensitiveWithoutDuplicates) {
  int deletions = 0;
  {
    // The inner block ends the list's life before the deletion count is read. The second argument
    // picks the mode: false is the plain sorted mode, true the hash mode used in later tests.
    TObjStringList list(nullptr, false);
    auto* b = new TCounted(&deletions);
    auto* a = new TCounted(&deletions);
    list.AddObject("beta", b);
    list.AddObject("Alpha", a);
    TCounted duplicate(&deletions);  // not taken by the list
    // The name is already present apart from case, so the index of "Alpha" comes back, 0 because
    // it sorts before "beta". If the list took this object, it would later free one that lives on
    // the stack.
    EXPECT_EQ(list.AddObject("ALPHA", &duplicate), 0);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Names(0), "Alpha");
    Integer index = -1;
    EXPECT_TRUE(list.Find("BETA", index));
    EXPECT_EQ(list.GetObject(index), b);
    list.Remove("alpha");
    delete a;  // Remove takes the entry out without freeing its object
    EXPECT_EQ(list.Count(), 1);
  }
  // The list freed "beta"; "alpha" and the stack duplicate were freed by hand.
  EXPECT_EQ(deletions, 3);
}

TEST(ObjStringList, HashOfLeavesOutTheFirstCharacter) {
  // Below 16 characters: h = h*37 + code - 32 over positions 1..L (NUL included).
  const Cardinal ab = ((0u * 37 + 'b' - 32) * 37 + 0 - 32);
  // Worked through: 'b' gives 98 - 32 = 66, then the closing NUL gives 66 * 37 - 32 = 2410.
  EXPECT_EQ(TObjStringList::HashOf("ab"), ab);
  EXPECT_EQ(TObjStringList::HashOf("Xbc"), TObjStringList::HashOf("Ybc"));
  EXPECT_EQ(TObjStringList::HashOf(""), 0u);
  // From 16 characters on only every (L div 8)-th character counts.
  const AnsiString longA = "SELECT * FROM CLIENTS WHERE ID=1";
  // The text has 32 characters, so the step is 32 div 8 = 4 and positions 1, 5, 9 and so on are
  // hashed.
  AnsiString longB = longA;
  longB[2] = 'x';  // position 2 is skipped with step 4
  EXPECT_EQ(TObjStringList::HashOf(longA), TObjStringList::HashOf(longB));
  longB[5] = 'x';  // position 5 = 1 + step counts
  EXPECT_NE(TObjStringList::HashOf(longA), TObjStringList::HashOf(longB));
}

TEST(ObjStringList, HashModeFindsEachOfEqualHashesByExactName) {
  TObjStringList list(nullptr, true);
  // "Xbc", "Ybc" and "abc" differ only in the first character, which the hash leaves out, so they
  // form one run of equal hashes. Find has to tell them apart by the name itself.
  const char* names[] = {"Xbc", "zzz", "Ybc", "abc", "qq"};
  for (const char* name : names)
    list.AddObject(name, new TObject);
  ASSERT_EQ(list.Count(), 5);
  for (Integer i = 1; i < list.Count(); ++i)
    EXPECT_LE(TObjStringList::HashOf(list.Names(i - 1)), TObjStringList::HashOf(list.Names(i)));
  for (const char* name : names) {
    Integer index = -1;
    ASSERT_TRUE(list.Find(name, index)) << name;
    EXPECT_EQ(list.Names(index), name);
  }
  // Exact comparison: another case is another name with the same hash run.
  Integer index = -1;
  EXPECT_FALSE(list.Find("xbc", index));
  // A second add of a present name returns its index without inserting.
  Integer found = -1;
  list.Find("Ybc", found);
  // Must not end up in the list, which would free a stack object; the unchanged count below
  // confirms that it was not taken.
  TObject spare;
  EXPECT_EQ(list.AddObject("Ybc", &spare), found);
  EXPECT_EQ(list.Count(), 5);
  ASSERT_TRUE(list.Find("Xbc", index));
  // Takes over the object before the entry goes, since Remove does not free it and the index is no
  // longer valid for it afterwards.
  std::unique_ptr<TObject> removed(list.GetObject(index));
  list.Remove("Xbc");
  EXPECT_FALSE(list.Find("Xbc", index));
  EXPECT_TRUE(list.Find("Ybc", index));
}

TEST(SortedList, KeepsAscendingUniqueValues) {
  TSortedList list;
  EXPECT_EQ(list.Last(), -1);
  for (Integer v : {9, 1, 5, 5})
    list.Add(v);
  ASSERT_EQ(list.Count(), 3);
  Integer index = -1;
  EXPECT_FALSE(list.Find(4, index));
  // A failed Find still sets the index to the place where the value would be inserted: 4 belongs
  // between 1 and 5, at position 1.
  EXPECT_EQ(index, 1);
  EXPECT_TRUE(list.Find(5, index));
  EXPECT_EQ(index, 1);
  // Adds 10 to the values from 5 upwards, turning 1, 5, 9 into 1, 15, 19. Remove below then takes
  // a value, not a position.
  list.ShiftFrom(5, 10);
  EXPECT_EQ(list.Items(0), 1);
  EXPECT_EQ(list.Items(1), 15);
  EXPECT_EQ(list.Items(2), 19);
  EXPECT_EQ(list.Last(), 19);
  list.Remove(15);
  EXPECT_EQ(list.Count(), 2);
}

TEST(StringCollection, GrowsBy128ThenByHalf) {
  TStringCollection table(2);
  EXPECT_EQ(table.Capacity(), 0);
  for (int i = 0; i < 128; ++i)
    table.AddRow();
  EXPECT_EQ(table.Capacity(), 128);
  // AddRow returns the new row count, not the row's index, so callers that want the index subtract
  // 1. The 129th row exceeds the capacity, which grows by half: 128 + 64 = 192.
  EXPECT_EQ(table.AddRow(), 129);
  EXPECT_EQ(table.Capacity(), 192);
}

TEST(StringCollection, DeleteRowMovesLaterRowsUp) {
  TStringCollection table(1);
  for (const char* s : {"a", "b", "c"})
    table.SetValue(0, table.AddRow() - 1, s);
  table.DeleteRow(0);
  EXPECT_EQ(table.RowCount(), 2);
  EXPECT_EQ(table.GetValue(0, 0), "b");
  EXPECT_EQ(table.GetValue(0, 1), "c");
  table.DeleteRow(1);
  EXPECT_EQ(table.RowCount(), 1);
  EXPECT_EQ(table.GetValue(0, 0), "b");
  // A re-added row starts empty.
  table.AddRow();
  // Row 1 held "c" before its deletion, so this also shows that old text does not come back with a
  // reused row.
  EXPECT_EQ(table.GetValue(0, 1), "");
}

TEST(StringCollection, SetCharsLengthRules) {
  TStringCollection table(1);
  table.AddRow();
  // Has a NUL in the middle and none at the end. Length -1 reads up to that NUL, length 4 takes it
  // as an ordinary character, and length 0 empties the cell.
  const char chars[] = {'A', 'B', '\0', 'C'};
  table.SetChars(0, 0, chars, -1);
  EXPECT_EQ(table.GetValue(0, 0), "AB");
  table.SetChars(0, 0, chars, 4);
  EXPECT_EQ(table.GetValue(0, 0), AnsiString(chars, 4));
  table.SetChars(0, 0, chars, 0);
  EXPECT_EQ(table.GetValue(0, 0), "");
}

// Values rewritten shorter, longer and empty, across the chunks of the
// character store, read back against a plain model.
TEST(StringCollection, RewrittenValuesReadBackAcrossChunks) {
  TStringCollection table(3);
  std::vector<std::vector<AnsiString>> model;
  for (Integer row = 0; row < 3000; ++row) {
    table.AddRow();
    model.emplace_back(3);
    for (Integer column = 0; column < 3; ++column) {
      // Lengths run from 0 to 89 before the row number is added. The fill letter differs by column
      // and the number by row, so text read from a wrong cell shows up as a mismatch.
      AnsiString value(static_cast<std::size_t>((row * 7 + column * 13) % 90), 'a' + column);
      value += IntToStr(row);
      table.SetValue(column, row, value);
      model[row][column] = value;
    }
  }
  for (Integer row = 0; row < 3000; row += 3) {
    const AnsiString values[] = {"", "short", AnsiString(200, 'z') + IntToStr(row)};
    table.SetValue(row % 3, row, values[row % 3]);
    model[row][row % 3] = values[row % 3];
  }
  // Keeps the first two characters of the cell: 20 letters 'b' and "1" become "bb".
  table.Truncate(1, 1, 2);
  model[1][1].resize(2);
  // Longer than a cell can hold: the value is cut to MaxLength without an error, as the model line
  // below expects.
  table.SetValue(0, 2, AnsiString(70000, 'x'));
  model[2][0] = AnsiString(TStringCollection::MaxLength, 'x');
  // Rows after the deleted one change their index, so the model drops the same row before the two
  // are compared.
  table.DeleteRow(4);
  model.erase(model.begin() + 4);
  for (Integer row = 0; row < table.RowCount(); ++row)
    for (Integer column = 0; column < 3; ++column)
      ASSERT_EQ(table.GetValue(column, row), model[row][column]) << row << ' ' << column;
}

// Cleared after holding enough to leave its small blocks, the table is
// empty and takes rows and values again.
TEST(StringCollection, ClearedTableIsEmptyAndReusable) {
  TStringCollection table(2);
  for (Integer row = 0; row < 20000; ++row) {
    table.AddRow();
    // Fills column 0 in even rows and column 1 in odd ones. After Clear only column 1 is written,
    // so the empty column 0 expected below proves that no old text is left.
    table.SetValue(row % 2, row, AnsiString(30, 'q') + IntToStr(row));
  }
  table.Clear();
  EXPECT_EQ(table.RowCount(), 0);
  EXPECT_FALSE(table.HasCell(0, 0));
  for (Integer row = 0; row < 300; ++row) {
    table.AddRow();
    table.SetValue(1, row, IntToStr(row));
  }
  for (Integer row = 0; row < 300; ++row) {
    ASSERT_EQ(table.GetValue(0, row), "") << row;
    ASSERT_EQ(table.GetValue(1, row), IntToStr(row)) << row;
  }
}

TEST(StringCollection, CheckedAccessRaisesAssertionTexts) {
  TStringCollection table(2);
  table.AddRow();
  EXPECT_FALSE(table.HasCell(2, 0));
  EXPECT_FALSE(table.HasCell(0, 1));
  // Chars gives an empty result for a row that does not exist, where GetValue raises.
  EXPECT_TRUE(table.Chars(0, 1).empty());
  struct Case {
    std::function<void()> action;
    const char* text;
  };
  // With two columns and one row, the valid indexes are columns 0 and 1 and row 0. Each action
  // breaks just one of them, so the message has to name the right axis.
  const Case cases[] = {
      {[&] { table.GetValue(2, 0); }, "Can't read value to StrCollection. Bad X-Index"},
      {[&] { table.GetValue(0, 1); }, "Can't read value to StrCollection. Bad Y-Index"},
      {[&] { table.SetValue(-1, 0, "x"); }, "Can't write value to StrCollection. Bad X-Index"},
      {[&] { table.SetValue(0, 1, "x"); }, "Can't write value to StrCollection. Bad Y-Index"},
      {[&] { table.SetChars(0, 5, "x", 1); }, "Can't write value to StrCollection. Bad Y-Index"},
  };
  for (const Case& c : cases) {
    try {
      c.action();
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const EAssertionFailed& e) {
      // Only the start of the message is compared, because the text goes on with more, including
      // the unit name checked next.
      EXPECT_EQ(e.Message().rfind(c.text, 0), 0u) << e.Message();
      EXPECT_NE(e.Message().find("pTRMLists"), AnsiString::npos);
    }
  }
}

TEST(FieldDescrList, AddFillsTheRecord) {
  TTRMFieldDescrList list;
  // Sets the number of records up front. Add then fills them from index 0, so the count is still 2
  // after both calls.
  list.SetCount(2);
  EXPECT_EQ(list.Add(496, 0, 0, false, false, true, 4), 0);
  EXPECT_EQ(list.Add(448, 0, 2, true, false, false, 40), 1);
  EXPECT_EQ(list.Count(), 2);
  const TTRMFieldDescr* d = list.Items(1);
  EXPECT_EQ(d->SQLType, 448);
  EXPECT_TRUE(d->InStringStore);
  EXPECT_EQ(d->Kind, 2);
  EXPECT_EQ(d->Size, 40);
  // Not passed to Add: -1 is what a new record holds here, even one marked as kept in the string
  // store.
  EXPECT_EQ(d->StringColumn, -1);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

TEST(ObjStringList, HashValuesAndHashOrder) {
  // Fixed results hold the hash to exact values, so a change in its step or arithmetic fails here
  // even if the list stays consistent with itself.
  EXPECT_EQ(TObjStringList::HashOf("ABCDEFGHIJKLMNOPQRS"), 240964934u);
  EXPECT_EQ(TObjStringList::HashOf("ABCDEFGHIJKLMNOP"), 2869117512u);
  // Only the closing NUL is hashed: 0 * 37 + 0 - 32 wraps around in 32 bits to 4294967296 - 32.
  EXPECT_EQ(TObjStringList::HashOf("A"), 4294967264u);
  EXPECT_EQ(TObjStringList::HashOf("RDB$RELATION_FIELDS_LONG_NAME_X"), 88914856u);
  // Hash mode: names in ascending order of their hashes, found again after removals.
  TObjStringList list(nullptr, true);
  // "A" and "B" share a hash, as do "zz" and "Zz". Removing "zz" must therefore leave its
  // neighbour in the run findable.
  const char* names[] = {"ABCDEFGHIJKLMNOPQRS", "A", "ABCDEFGHIJKLMNOP", "B", "zz", "Zz"};
  for (const char* name : names)
    list.AddObject(name, nullptr);
  EXPECT_EQ(list.Count(), 6);
  for (Integer i = 1; i < list.Count(); ++i)
    EXPECT_LE(TObjStringList::HashOf(list.Names(i - 1)), TObjStringList::HashOf(list.Names(i)));
  list.Remove("zz");
  Integer index = -1;
  EXPECT_FALSE(list.Find("zz", index));
  EXPECT_TRUE(list.Find("Zz", index));
  EXPECT_EQ(list.Names(index), "Zz");
  EXPECT_TRUE(list.Find("A", index));
  EXPECT_EQ(list.Names(index), "A");
}
