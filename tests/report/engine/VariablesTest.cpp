#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/runtime/Streams.h"
#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxVariables.h"

namespace {

std::vector<std::string> Names(const TktxVariables& list) {
  std::vector<std::string> names;
  for (Integer i = 0; i < list.Count(); ++i)
    names.push_back(list.Items(i)->Name());
  return names;
}

std::vector<std::string> VariableLines(const TStringList& list) {
  std::vector<std::string> lines;
  for (Integer i = 0; i < list.Count(); ++i)
    lines.push_back(list.Strings(i));
  return lines;
}

// Two categories, as the book templates group their variables.
void FillCategories(TktxVariables& list) {
  const AnsiString names[] = {" Период"_a, "YEAR", "DATE1", " Организация"_a, "INN"};
  for (const AnsiString& name : names)
    list.Add()->SetName(name);
}

}  // namespace

TEST(ReportVariables, NamesIgnoreCaseAndUnknownNamesReadNull) {
  TktxVariables list;
  FillCategories(list);
  list.SetVariable("year", Variant(AnsiString("'26'")));
  EXPECT_EQ("'26'", VarToStr(list.GetVariable("YEAR")));
  EXPECT_TRUE(VarIsNull(list.GetVariable("total")));
  EXPECT_TRUE(VarIsNull(list.Items(2)->Value));  // a new variable is Null
  list.SetVariable("TOTAL", Variant(5));
  EXPECT_EQ("TOTAL", Names(list).back());  // appended outside every category
  EXPECT_EQ(5, Integer(list.GetVariable("total")));
}

TEST(ReportVariables, Categories) {
  TktxVariables list;
  FillCategories(list);
  TStringList out;
  list.GetCategoriesList(&out);
  EXPECT_EQ((std::vector<std::string>{"Период"_a, "Организация"_a}), VariableLines(out));
  list.GetVariablesList("период"_a, &out);
  EXPECT_EQ((std::vector<std::string>{"YEAR", "DATE1"}), VariableLines(out));
  list.GetVariablesList("", &out);
  EXPECT_TRUE(VariableLines(out).empty());  // the list begins with a heading
  list.GetVariablesList("Нет"_a, &out);
  EXPECT_TRUE(VariableLines(out).empty());

  list.AddVariable("Период"_a, "DATE2", Variant(1));
  list.AddVariable("Организация"_a, "KPP", Variant(2));
  list.AddVariable("Организация"_a, "YEAR", Variant(3));  // exists: value only
  list.AddVariable("Нет"_a, "X", Variant(4));
  EXPECT_EQ((std::vector<std::string>{" Период"_a, "YEAR", "DATE1", "DATE2", " Организация"_a,
                                      "INN", "KPP"}),
            Names(list));
  EXPECT_EQ(3, Integer(list.GetVariable("YEAR")));

  list.DeleteCategory("период"_a);
  EXPECT_EQ((std::vector<std::string>{" Организация"_a, "INN", "KPP"}), Names(list));
  list.DeleteVariable("inn");
  list.DeleteCategory("Нет"_a);
  EXPECT_EQ((std::vector<std::string>{" Организация"_a, "KPP"}), Names(list));
}

TEST(ReportVariables, FilesRoundTrip) {
  TktxVariables list;
  FillCategories(list);
  list.SetVariable("YEAR", Variant(AnsiString("'2026' & \"год\""_a)));
  TStringStream stream;
  list.SaveToStream(&stream);
  const std::string text = stream.DataString();
  EXPECT_NE(std::string::npos, text.find("<variables>"));
  EXPECT_NE(std::string::npos, text.find("<item Name=\"YEAR\" Value=\"'2026' &#38; &#34;"));

  TktxVariables back;
  back.Add()->SetName("old");
  stream.SetPosition(0);
  back.LoadFromStream(&stream);
  EXPECT_EQ(Names(list), Names(back));
  EXPECT_EQ("'2026' & \"год\""_a, VarToStr(back.GetVariable("year")));

  TStringStream other("<?xml version=\"1.0\"?><vars><item Name=\"A\"/></vars>");
  back.LoadFromStream(&other);
  EXPECT_EQ(0, back.Count());
}

TEST(ReportVariables, ArraysAreKeyedByTheTextOfTheIndex) {
  TktxArray array;
  array.SetVariable(Variant(5), Variant(AnsiString("пять"_a)));
  EXPECT_EQ("пять"_a, VarToStr(array.GetVariable(Variant(AnsiString("5")))));
  EXPECT_TRUE(VarIsNull(array.GetVariable(Variant(6))));
  array.SetVariable(Variant(AnsiString("5")), Variant(1));
  EXPECT_EQ(1, array.Count());
}

// The look-up by name against a plain walk of the list, after each kind of
// change a name or the order can take: a look-up before the change must not
// answer for the list after it.
TEST(ReportVariables, LookUpFollowsEveryChangeOfNamesAndOrder) {
  TktxVariables list;
  auto firstByWalk = [&list](const AnsiString& name) {
    for (Integer i = 0; i < list.Count(); ++i)
      if (AnsiSameText(list.Items(i)->Name(), name))
        return i;
    return -1;
  };
  const std::vector<AnsiString> asked = {"ulINN1",
                                         "ULINN1",
                                         "ulinn2",
                                         "Итог"_a,
                                         "ИТОГ"_a,
                                         "итог2"_a,
                                         "x",
                                         "X",
                                         AnsiString(300, 'a'),
                                         AnsiString(300, 'A')};
  auto expectSameAsWalk = [&](const char* after) {
    for (const AnsiString& name : asked)
      EXPECT_EQ(firstByWalk(name), list.IndexOf(name)) << after << ": " << name;
  };
  for (const AnsiString& name :
       {AnsiString("ulINN1"), AnsiString("ulINN2"), "Итог"_a, AnsiString(300, 'a')})
    list.Add()->SetName(name);
  expectSameAsWalk("filled");
  list.Items(0)->SetName("x");
  expectSameAsWalk("renamed");
  list.Add()->SetName("ИТОГ"_a);  // a second item of one name, case ignored
  list.Items(2)->SetIndex(4);
  expectSameAsWalk("moved");
  list.Insert(0)->SetName("ulinn1");
  expectSameAsWalk("inserted");
  list.Delete(0);
  expectSameAsWalk("deleted");
  TktxVariables other;
  other.Add()->SetName("ИТОГ2"_a);
  list.Items(1)->Assign(other.Items(0));
  expectSameAsWalk("assigned");
  list.BeginUpdate();
  list.Items(3)->SetIndex(0);
  expectSameAsWalk("moved while updating");
  list.EndUpdate();
  expectSameAsWalk("updated");
  list.Assign(&other);
  expectSameAsWalk("replaced");
}

// Every single-character name, each looked up by every character: the
// look-up finds what a plain walk finds, for all letters in both cases.
TEST(ReportVariables, LookUpMatchesTheWalkForEveryCharacter) {
  TktxVariables list;
  for (int c = 1; c < 256; ++c)
    list.Add()->SetName(AnsiString(1, static_cast<char>(c)));
  for (int c = 1; c < 256; ++c) {
    const AnsiString name(1, static_cast<char>(c));
    Integer walked = -1;
    for (Integer i = 0; i < list.Count() && walked < 0; ++i)
      if (AnsiSameText(list.Items(i)->Name(), name))
        walked = i;
    EXPECT_EQ(walked, list.IndexOf(name)) << c;
  }
}

// Reports run on threads of their own (ThreadSafeMode) look names up in the
// one process-wide list at the same time; the first look-ups after the host
// changed the list find what a walk finds, and nothing breaks.
TEST(ReportVariables, ThreadsLookUpOneListAtOnce) {
  TktxVariables list;
  constexpr int kNames = 2000;
  for (int i = 0; i < kNames; ++i)
    list.Add()->SetName("V" + IntToStr(i));
  std::atomic<int> wrong{0};
  for (int round = 0; round < 100; ++round) {
    list.Items(round)->Value = Variant(round);   // the host sets a value
    list.Add()->SetName("R" + IntToStr(round));  // and adds one: the list changed
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&list, &wrong, t] {
        for (int i = t; i < kNames; i += 97)
          if (list.IndexOf("v" + IntToStr(i)) != i)
            ++wrong;
      });
    for (std::thread& thread : threads)
      thread.join();
  }
  EXPECT_EQ(0, wrong.load());
}
