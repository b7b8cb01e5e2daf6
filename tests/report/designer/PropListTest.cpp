/*
 * Checks the designer's property list, which turns one or more objects into sorted rows, each with
 * an editor that converts a property to and from text. A sample class with registered properties
 * of different kinds covers the individual editors, and a memo with a picture on one report page
 * covers shared rows, nested objects and references. The tests build a list, find a row by name,
 * then type into its editor or call Edit and look at both the text shown and the object behind it.
 * Number and date texts depend on the global FormatSettings, which is reset before use.
 */
#include <gtest/gtest.h>

#include "platform/runtime/DateTime.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Graphics.h"
#include "report/designer/ktxDsgnIntf.h"
#include "report/designer/ktxPropList.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxPictureView.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxView.h"

// The declared order differs from the alphabetical one. That separates two behaviours below: set
// member rows keep the declared order, while an editor's value list is sorted and puts lcExpense
// before lcIncome.
enum class TLedgerColumn { lcDate, lcIncome, lcExpense };
RUNTIME_ENUM_TYPE(TLedgerColumn, lcDate, lcIncome, lcExpense)
using TLedgerColumns = TSet<TLedgerColumn>;
RUNTIME_SET_TYPE(TLedgerColumns, TLedgerColumn)

namespace {

// Has no registered properties of its own, so its row shows "(TBlank)" and has no sub-rows.
class TBlank : public TPersistent {
  RUNTIME_CLASS(TBlank, TPersistent)
};

// An object with one property of every kind the standard editors handle.
class TLedgerSample : public TPersistent {
  RUNTIME_CLASS(TLedgerSample, TPersistent)
 public:
  TBlank* GetBlank() const { return const_cast<TBlank*>(&Blank); }
  TBlank Blank;
  char Separator = ';';
  TLedgerColumn Column = TLedgerColumn::lcDate;
  TLedgerColumns Columns;
  Integer Result = 0;
  Word Key = 0;
  double Stamp = 0;
  Integer Secret = 0;
  AnsiString Title;
};

// Registration happens as a side effect of initialising this constant, before any test runs.
// TypeName replaces the C++ type when an editor is chosen: without it Key, Result and Stamp would
// be edited as plain numbers. Blank has a getter only.
[[maybe_unused]] const bool kSampleProperties = RegisterProperties<TLedgerSample>(
    Property("Blank", &TLedgerSample::GetBlank),
    Property("Column", &TLedgerSample::Column, &TLedgerSample::Column),
    Property("Columns", &TLedgerSample::Columns, &TLedgerSample::Columns),
    Property("Key", &TLedgerSample::Key, &TLedgerSample::Key).TypeName("TShortCut"),
    Property("Result", &TLedgerSample::Result, &TLedgerSample::Result).TypeName("TModalResult"),
    Property("Secret", &TLedgerSample::Secret, &TLedgerSample::Secret),
    Property("Separator", &TLedgerSample::Separator, &TLedgerSample::Separator),
    Property("Stamp", &TLedgerSample::Stamp, &TLedgerSample::Stamp).TypeName("TDateTime"),
    Property("Title", &TLedgerSample::Title, &TLedgerSample::Title));

// Searches one level and doesn't descend into sub-rows; those need a call on the SubProperties
// list. Returns nullptr when no row has the name, which some tests use to show that a property is
// hidden.
TktxPropertyItem* FindPropRow(TktxPropertyList* list, const AnsiString& name) {
  for (Integer i = 0; i < list->Count(); ++i)
    if (list->GetItems(i)->Editor->GetName() == name)
      return list->GetItems(i);
  return nullptr;
}

std::vector<AnsiString> Names(TktxPropertyList* list) {
  std::vector<AnsiString> names;
  for (Integer i = 0; i < list->Count(); ++i)
    names.push_back(list->GetItems(i)->Editor->GetName());
  return names;
}

class PropListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FormatSettings = TFormatSettings::Create();
    // Registering a null editor for a property hides it, so Secret must not appear among the rows.
    ktxGetPropertyEditorRegistry()->Register(nullptr, TLedgerSample::StaticClass(), "Secret",
                                             nullptr);
  }
  // The registries are global. Freeing them keeps one test's registrations from reaching the next,
  // and SetUp registers again each time.
  void TearDown() override { ktxFreeDesignerRegistries(); }

  // The editors write straight into the objects, so these must outlive the list. The tests declare
  // the objects first, which destroys the list before them.
  std::unique_ptr<TktxPropertyList> ListOf(std::vector<TObject*> objects) {
    return ktxGetPropertyList(objects, nullptr);
  }
};

TEST_F(PropListTest, RowsAreSortedHiddenOnesLeftOutAndBlankObjectsGetNoSubRows) {
  TLedgerSample sample;
  auto list = ListOf({&sample});
  EXPECT_EQ(Names(list.get()), (std::vector<AnsiString>{"Blank", "Column", "Columns", "Key",
                                                        "Result", "Separator", "Stamp", "Title"}));
  EXPECT_EQ(FindPropRow(list.get(), "Blank")->Editor->GetValue(), "(TBlank)");
  EXPECT_EQ(FindPropRow(list.get(), "Blank")->SubProperties, nullptr);
  TktxPropertyItem* columns = FindPropRow(list.get(), "Columns");
  ASSERT_NE(columns->SubProperties, nullptr);
  EXPECT_EQ(Names(columns->SubProperties.get()),
            (std::vector<AnsiString>{"lcDate", "lcIncome", "lcExpense"}));
  EXPECT_EQ(columns->SubProperties->Parent, list.get());
  // With no objects there is no list at all, rather than an empty one.
  EXPECT_EQ(ListOf({}), nullptr);
}

// Each case starts from a fresh sample, so no value carries over. A character may be typed as
// itself or as # and its code: "#65" is shown as A, while code 9 has no printable form and stays
// "#9". Names match in any letter case and are shown in their declared spelling. Empty text means
// zero for the character, mrNone for the result and no key for the shortcut.
TEST_F(PropListTest, TextsConvertBothWaysPerEditor) {
  struct TCase {
    const char* Row;
    const char* Typed;
    const char* Shown;
  };
  const TCase cases[] = {
      {"Separator", "A", "A"},
      {"Separator", "#65", "A"},
      {"Separator", "", "#0"},
      {"Separator", "#9", "#9"},
      {"Column", "LCEXPENSE", "lcExpense"},
      {"Result", "mrcancel", "mrCancel"},
      {"Result", "11", "11"},
      {"Result", "", "mrNone"},
      {"Key", "Ctrl+S", "Ctrl+S"},
      {"Key", "(none)", "(None)"},
      {"Key", "", "(None)"},
      {"Stamp", "31.12.2026", "31.12.2026"},
      {"Stamp", "", ""},
      {"Title", "Доходы", "Доходы"},
  };
  for (const TCase& c : cases) {
    TLedgerSample sample;
    auto list = ListOf({&sample});
    TktxPropertyEditor* editor = FindPropRow(list.get(), c.Row)->Editor.get();
    editor->SetValue(AnsiString(c.Typed));
    EXPECT_EQ(editor->GetValue(), AnsiString(c.Shown)) << c.Row << " <- " << c.Typed;
  }
  TLedgerSample sample;
  sample.Result = 2;
  auto list = ListOf({&sample});
  // Building the list must only read the object.
  EXPECT_EQ(sample.Result, 2);
  FindPropRow(list.get(), "Separator")->Editor->SetValue("#65");
  EXPECT_EQ(sample.Separator, 'A');
}

// A rejected text must leave the old value in place. "#300" fails because a character code ends at
// 255, "#x" because it is no number, and "lcTax" because the enumeration has no such member.
TEST_F(PropListTest, BadTextsRaiseTheInvalidValueMessageAndKeepTheValue) {
  const std::pair<const char*, const char*> cases[] = {{"Separator", "AB"},
                                                       {"Separator", "#x"},
                                                       {"Separator", "#300"},
                                                       {"Column", "lcTax"},
                                                       {"Columns", "Да"}};
  for (auto [row, typed] : cases) {
    TLedgerSample sample;
    sample.Separator = ';';
    auto list = ListOf({&sample});
    TktxPropertyItem* item = FindPropRow(list.get(), row);
    // A set is edited through its member rows, so for Columns the text goes to the second one,
    // lcIncome, which accepts only a boolean.
    TktxPropertyEditor* editor =
        item->SubProperties ? item->SubProperties->GetItems(1)->Editor.get() : item->Editor.get();
    const AnsiString before = editor->GetValue();
    try {
      editor->SetValue(typed);
      ADD_FAILURE() << row << " accepted " << typed;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Неверное значение свойства"_a);
    }
    EXPECT_EQ(editor->GetValue(), before);
  }
  TLedgerSample sample;
  auto list = ListOf({&sample});
  // Text that is neither a known result name nor a number fails in the number conversion, hence
  // the different exception type.
  EXPECT_THROW(FindPropRow(list.get(), "Result")->Editor->SetValue("много"), EConvertError);
}

// Member rows follow the declared order: 0 is lcDate, 2 is lcExpense. Switching on 2 and then 0
// still gives "[lcDate,lcExpense]", so the text follows the declaration and not the order of the
// edits. Switching 0 off must leave lcExpense untouched.
TEST_F(PropListTest, SetMemberRowsReadAndWriteTheirBit) {
  TLedgerSample sample;
  auto list = ListOf({&sample});
  TktxPropertyItem* columns = FindPropRow(list.get(), "Columns");
  TktxPropertyList* members = columns->SubProperties.get();
  EXPECT_EQ(columns->Editor->GetValue(), "[]");
  EXPECT_EQ(members->GetItems(0)->Editor->GetValue(), "False");
  members->GetItems(2)->Editor->SetValue("tRUE");
  members->GetItems(0)->Editor->SetValue("True");
  EXPECT_EQ(columns->Editor->GetValue(), "[lcDate,lcExpense]");
  members->GetItems(0)->Editor->SetValue("false");
  EXPECT_EQ(sample.Columns, TLedgerColumns{TLedgerColumn::lcExpense});
}

// In sorted order lcIncome is last, so one step wraps to lcDate. Stepping in declared order would
// give lcExpense instead. Edit returns false for a plain string, which has no values to step
// through.
TEST_F(PropListTest, EditStepsThroughTheSortedValuesAndWrapsAround) {
  TLedgerSample sample;
  sample.Column = TLedgerColumn::lcIncome;  // last in sorted order
  auto list = ListOf({&sample});
  TktxPropertyEditor* editor = FindPropRow(list.get(), "Column")->Editor.get();
  editor->GetValues();
  EXPECT_EQ(editor->Values->Strings(0), "lcDate");
  EXPECT_EQ(editor->Values->Strings(2), "lcIncome");
  EXPECT_TRUE(editor->Edit());
  EXPECT_EQ(sample.Column, TLedgerColumn::lcDate);
  EXPECT_FALSE(FindPropRow(list.get(), "Title")->Editor->Edit());
}

TEST_F(PropListTest, ShortCutListHoldsNoneAndTheStandardKeys) {
  TLedgerSample sample;
  auto list = ListOf({&sample});
  TktxPropertyEditor* editor = FindPropRow(list.get(), "Key")->Editor.get();
  editor->GetValues();
  ASSERT_EQ(editor->Values->Count(), 109);
  EXPECT_EQ(editor->Values->Strings(0), "(None)");
  EXPECT_EQ(editor->Values->Strings(1), "Ctrl+A");
  EXPECT_EQ(editor->Values->Strings(108), "Shift+Alt+BkSp");
}

// A memo and a picture on one page of a report.
struct TTwoObjects {
  // Members are initialised in declaration order, so Report must come before Page, and Page before
  // the two views created on it.
  TktxReport Report{nullptr};
  TktxReportPage* Page = new TktxReportPage(&Report);
  TktxMemoView* Memo = new TktxMemoView(Page);
  TktxPictureView* Picture = new TktxPictureView(Page);
  TTwoObjects() {
    Page->SetName("Page1");
    Memo->SetName("Memo1");
    Picture->SetName("Picture1");
    // The two frame colours differ so that a test can tell whose value a shared row shows.
    Memo->Frame()->SetColor(clRed);
    Picture->Frame()->SetColor(clBlue);
  }
};

// Only properties common to all the objects get a row: WordWrap is missing because the picture
// lacks it, and Name because it must be unique. A shared row shows the first object's value, clRed
// here, although the picture's frame is blue; writing sets both, also for sub-rows of a nested
// object.
TEST_F(PropListTest, SeveralObjectsKeepSharedRowsAndWriteToAll) {
  TTwoObjects two;
  auto list = ListOf({two.Memo, two.Picture});
  EXPECT_EQ(FindPropRow(list.get(), "Name"), nullptr);
  EXPECT_EQ(FindPropRow(list.get(), "WordWrap"), nullptr);
  ASSERT_NE(FindPropRow(list.get(), "Left"), nullptr);
  FindPropRow(list.get(), "Left")->Editor->SetValue(" 12,5 ");
  EXPECT_EQ(two.Memo->Left(), 12.5);
  EXPECT_EQ(two.Picture->Left(), 12.5);

  TktxPropertyItem* frame = FindPropRow(list.get(), "Frame");
  ASSERT_NE(frame->SubProperties, nullptr);
  TktxPropertyEditor* colour = FindPropRow(frame->SubProperties.get(), "Color")->Editor.get();
  EXPECT_EQ(colour->GetValue(), "clRed");
  colour->SetValue("clGreen");
  EXPECT_EQ(two.Memo->Frame()->Color(), clGreen);
  EXPECT_EQ(two.Picture->Frame()->Color(), clGreen);
}

// Candidates are limited to objects of the right type and leave out the edited memo itself, so of
// Memo1, Picture1 and Total1 only the last remains. Names match in any letter case. Picture1
// exists but has the wrong type and is refused, while empty text clears the reference.
TEST_F(PropListTest, ObjectReferencesAreChosenByNameFromThePage) {
  TTwoObjects two;
  auto* other = new TktxMemoView(two.Page);
  other->SetName("Total1");
  auto list = ListOf({two.Memo});
  TktxPropertyItem* flowTo = FindPropRow(list.get(), "FlowTo");
  ASSERT_NE(flowTo, nullptr);
  flowTo->Editor->GetValues();
  EXPECT_EQ(flowTo->Editor->Values->Count(), 1);
  EXPECT_EQ(flowTo->Editor->Values->Strings(0), "Total1");
  flowTo->Editor->SetValue("TOTAL1");
  EXPECT_EQ(flowTo->Editor->GetValue(), "Total1");
  EXPECT_THROW(flowTo->Editor->SetValue("Picture1"), Exception);
  flowTo->Editor->SetValue("");
  EXPECT_EQ(flowTo->Editor->GetValue(), "");
}

TEST_F(PropListTest, ColourDialogWritesOnlyWhenAccepted) {
  TTwoObjects two;
  two.Memo->Color = clWhite;
  auto list = ListOf({two.Memo});
  TktxPropertyEditor* colour = FindPropRow(list.get(), "Color")->Editor.get();
  // The answer has to be queued before Edit, which doesn't return until its dialog has been
  // answered.
  AnswerNextDialog(TDialogAnswer{mrCancel});
  EXPECT_FALSE(colour->Edit());
  EXPECT_EQ(two.Memo->Color, clWhite);
  TDialogAnswer ok;
  ok.Color = clYellow;
  AnswerNextDialog(ok);
  EXPECT_TRUE(colour->Edit());
  EXPECT_EQ(colour->GetValue(), "clYellow");
}

// Uses no fixture, so it has to set FormatSettings itself. Blanks around the number are ignored.
TEST(PropTextToFloat, AcceptsEitherSeparatorAndRejectsGarbage) {
  FormatSettings = TFormatSettings::Create();
  EXPECT_EQ(ktxPropTextToFloat(" 3,25 "), 3.25);
  EXPECT_EQ(ktxPropTextToFloat("3.25"), 3.25);
  EXPECT_THROW(ktxPropTextToFloat("три"), EConvertError);
}

}  // namespace
