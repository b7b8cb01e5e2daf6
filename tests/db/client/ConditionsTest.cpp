/*
 * Checks a list of named conditions that is merged into the WHERE clause of a statement and taken
 * out again. The list reaches the statement through an interface, here a class that just holds a
 * text and lets the parser find the clause. Apply saves the text and builds on the saved copy,
 * which CancelApply and RestoreSQL put back. The other tests cover the list itself, where a line
 * and its condition object must stay together, and the forms in which it is stored, among them the
 * differences against an inherited list.
 */
#include "db/client/Conditions.h"

#include <gtest/gtest.h>

#include "db/client/SqlTxtRtns.h"

namespace {

const AnsiString CRLF = "\r\n";

// A statement text with the WHERE handling of the statement component: the
// parser reads and replaces the main WHERE clause.
class TTextStatement : public IConditionsStatement {
 public:
  explicit TTextStatement(const AnsiString& text) : Text(text) {}
  AnsiString StatementSQLText() const override { return Text; }
  void SetStatementSQLText(const AnsiString& text) override { Text = text; }
  AnsiString MainWhereClause() override {
    Integer start = 0;
    Integer end = 0;
    AnsiString where;
    TSQLParser(Text).GetMainWhere(start, end, where);
    return where;
  }
  void SetMainWhereClause(const AnsiString& text) override {
    Text = TSQLParser(Text).SetMainWhereClause(text);
  }
  // Counts up on begin and down on end, so 0 after an Apply shows that the calls were paired.
  void BeginModifySQLText() override { ++ModifyDepth; }
  void EndModifySQLText() override { --ModifyDepth; }

  AnsiString Text;
  Integer ModifyDepth = 0;
};

TEST(Conditions, ApplyCancelRestore) {
  const AnsiString original = "select * from t where a=1";
  TTextStatement statement(original);
  TConditions conditions(&statement);
  conditions.AddCondition("B", "b=2", true);
  conditions.AddCondition("C", "c=3", true);
  conditions.AddCondition("Off", "d=4", false);
  // An enabled condition gives its value in brackets and a line break; the separator is one more
  // line break and " and ". Hence two breaks after b=2 and one after c=3. Off is disabled and adds
  // nothing.
  EXPECT_EQ(conditions.ConditionText(), "(b=2)" + CRLF + CRLF + " and (c=3)" + CRLF);

  conditions.Apply();
  // The old clause goes into brackets, so an "or" in it cannot change what the added conditions
  // apply to. Its closing bracket stands on a new line, where a line comment at the end of the
  // clause cannot swallow it.
  const AnsiString applied = "select * from t " + CRLF + "WHERE (a=1" + CRLF + ")" + CRLF +
                             "and (b=2)" + CRLF + CRLF + " and (c=3)" + CRLF + CRLF;
  EXPECT_EQ(statement.Text, applied);
  EXPECT_TRUE(conditions.Applied());
  EXPECT_EQ(statement.ModifyDepth, 0);
  EXPECT_FALSE(conditions.Busy());

  // A second Apply starts from the saved text: nothing stacks.
  conditions.Apply();
  EXPECT_EQ(statement.Text, applied);

  conditions.CancelApply();
  EXPECT_EQ(statement.Text, original);
  EXPECT_FALSE(conditions.Applied());

  // The lookup ignores case: "c" finds C. With C disabled its separator goes too, and b=2 is
  // followed by its own line break and the final one.
  conditions.FindCondition("c")->SetEnabled(false);
  conditions.Apply();
  EXPECT_EQ(statement.Text, "select * from t " + CRLF + "WHERE (a=1" + CRLF + ")" + CRLF +
                                "and (b=2)" + CRLF + CRLF);
  conditions.RestoreSQL();
  EXPECT_EQ(statement.Text, original);
}

TEST(Conditions, ApplyWithoutWhereOrConditions) {
  TTextStatement statement("select * from t");
  TConditions conditions(&statement);
  conditions.AddCondition("Off", "x=1", false);
  conditions.Apply();
  EXPECT_EQ(statement.Text, "select * from t");  // unchanged, but saved
  EXPECT_EQ(conditions.SavedSQL(), "select * from t");

  conditions.AddCondition("Empty", "", true);
  EXPECT_FALSE(conditions.Applied());  // enabling clears the mark
  conditions.Apply();
  // There is no old clause to put in brackets, so WHERE is followed directly by the text of the
  // conditions. An enabled condition counts even when its value is empty.
  EXPECT_EQ(statement.Text, "select * from t" + CRLF + " WHERE ()" + CRLF + CRLF);
}

TEST(Conditions, ListOperationsKeepOneConditionPerLine) {
  TTextStatement statement("select * from t");
  TConditions conditions(&statement);
  TCondition* a = conditions.AddCondition("A", "a=1", true);
  // The name is the key, whatever its case: adding "a" changes the value and state of the existing
  // A and returns the same object instead of adding a line.
  EXPECT_EQ(conditions.AddCondition("a", "a=2", false), a);
  EXPECT_EQ(a->Value(), "a=2");
  EXPECT_FALSE(a->Enabled());
  EXPECT_EQ(conditions.Count(), 1);

  conditions.Add("B=b");
  ASSERT_NE(conditions.FindCondition("B"), nullptr);
  TStringList notACondition;
  // An object that is not a condition is refused with -1, and its line is not added either; the
  // count of 2 further down depends on that.
  EXPECT_EQ(conditions.AddObject("C=c", &notACondition), -1);
  TConditions other(&statement);
  other.AddCondition("X", "x", true);
  // The condition belongs to the other list, so this one makes its own copy, enabled state
  // included. Sharing the object would tie one list to the lifetime of the other.
  const Integer index = conditions.AddObject("X=x", other.FindCondition("X"));
  EXPECT_NE(conditions.Condition(index), other.FindCondition("X"));
  EXPECT_TRUE(conditions.Condition(index)->Enabled());

  TConditions copy(&statement);
  copy.Assign(&conditions);  // statements copy their conditions
  ASSERT_EQ(copy.Count(), conditions.Count());
  EXPECT_NE(copy.Condition(index), conditions.Condition(index));
  EXPECT_TRUE(copy.Condition(index)->Enabled());

  conditions.SetStrings(conditions.Count(), "D=d");  // Put at Count appends
  EXPECT_NE(conditions.FindCondition("D"), nullptr);
  delete conditions.FindCondition("B");  // a condition takes its line with it
  EXPECT_EQ(conditions.FindCondition("B"), nullptr);
  conditions.RemoveCondition("A");
  EXPECT_EQ(conditions.Count(), 2);
  conditions.Delete(0);
  EXPECT_EQ(conditions.Strings(0), "D=d");
  conditions.Clear();
  EXPECT_EQ(conditions.Count(), 0);
}

TEST(Conditions, TextForm) {
  TTextStatement statement("");
  TConditions conditions(&statement);
  conditions.AddCondition("A", "a = 1", true);
  conditions.AddCondition("B", "", false);
  const AnsiString text = conditions.ToText();
  // A line holds name, value and state, split by #$#$. The empty value of B leaves two separators
  // side by side, which keeps the state in third place.
  EXPECT_EQ(text, "A#$#$a = 1#$#$1" + CRLF + "B#$#$#$#$0" + CRLF);

  TConditions copy(&statement);
  // The state of D is written as " 1 " to show that spaces around the mark do not matter.
  copy.FromText(text + "C#$#$c=3" + CRLF + "D#$#$d#$#$ 1 " + CRLF);
  ASSERT_EQ(copy.Count(), 4);
  EXPECT_TRUE(copy.FindCondition("A")->Enabled());
  EXPECT_EQ(copy.FindCondition("A")->Value(), "a = 1");
  EXPECT_FALSE(copy.FindCondition("B")->Enabled());
  EXPECT_FALSE(copy.FindCondition("C")->Enabled());  // no enabled part
  EXPECT_EQ(copy.FindCondition("C")->Value(), "c=3");
  EXPECT_TRUE(copy.FindCondition("D")->Enabled());
}

TEST(Conditions, StoredFormAgainstInheritedForm) {
  TTextStatement statement("");
  TConditions inherited(&statement);
  inherited.AddCondition("A", "a=1", true);
  inherited.AddCondition("B", "b=1", true);
  inherited.AddCondition("Gone", "g=1", true);

  TConditions own(&statement);
  own.AddCondition("A", "a=1", false);  // only disabled
  own.AddCondition("B", "b=2", true);   // new text
  own.AddCondition("New", "", true);
  EXPECT_TRUE(own.HasStoredData(&inherited));
  // A list has no differences from itself, and an empty list without an inherited one has nothing
  // to store either.
  EXPECT_FALSE(inherited.HasStoredData(&inherited));
  EXPECT_FALSE(TConditions(&statement).HasStoredData(nullptr));

  TConditionsData data;
  own.WriteData(data, &inherited);
  // A changed or new condition takes three entries: name, text and state. "0" means that the
  // inherited text stays, as for A, and "'" marks an empty text, as for New. An inherited name
  // that is gone follows "#@DELETED" as a pair.
  const TConditionsData expected = {
      AnsiString("A"),   AnsiString("0"), false, AnsiString("B"),         AnsiString("b=2"), true,
      AnsiString("New"), AnsiString("'"), true,  AnsiString("#@DELETED"), AnsiString("Gone")};
  EXPECT_EQ(data, expected);

  // Reading applies the differences to a list read from the inherited form.
  TConditions read(&statement);
  TConditionsData base;
  // Without an inherited list the whole list is written. It has to be read before the differences:
  // they hold no text for A, and Gone must be there to be removed.
  inherited.WriteData(base, nullptr);
  read.ReadData(base);
  read.ReadData(data);
  // The inherited A, B and Gone, plus New, less Gone.
  ASSERT_EQ(read.Count(), 3);
  EXPECT_FALSE(read.FindCondition("A")->Enabled());
  EXPECT_EQ(read.FindCondition("A")->Value(), "a=1");
  EXPECT_EQ(read.FindCondition("B")->Value(), "b=2");
  EXPECT_EQ(read.FindCondition("New")->Value(), "");
  EXPECT_EQ(read.FindCondition("Gone"), nullptr);
}

TEST(Conditions, OlderStoredForms) {
  TTextStatement statement("");
  TConditions conditions(&statement);
  TStringList lines;
  lines.SetText("A=a\r\nB=b\r\nC=c");
  conditions.ReadStrings(&lines);
  ASSERT_EQ(conditions.Count(), 3);
  // This form holds states without names and matches them by position, so the lines must be read
  // first. Here 1,0,1 enables A and C and disables B.
  conditions.ReadEnabled("(1,0,1)");
  EXPECT_TRUE(conditions.Condition(0)->Enabled());
  EXPECT_FALSE(conditions.Condition(1)->Enabled());
  EXPECT_TRUE(conditions.Condition(2)->Enabled());
}

}  // namespace
