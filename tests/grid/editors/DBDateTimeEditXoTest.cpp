#include "grid/editors/DBDateTimeEditXo.h"

#include <gtest/gtest.h>

#include "platform/runtime/FormatSettings.h"
#include "tests/grid/editors/FocusedEditFixture.h"
#include "tests/platform/data/DataTestSupport.h"

namespace {

// A date editor in Russian settings on a shown form; today is 10.03.2024.
struct DateEditTest : FocusedEditFixture<TDBDateTimeEditXo> {
  TFormatSettings Saved = FormatSettings;
  void SetUp() override {
    FormatSettings = TFormatSettings::Create();
    SetNowSource([] { return EncodeDate(2024, 3, 10) + EncodeTime(9, 30, 0, 0); });
    FocusedEditFixture::SetUp();
  }
  void TearDown() override {
    FocusedEditFixture::TearDown();
    SetNowSource(nullptr);
    FormatSettings = Saved;
  }
  AnsiString ValueText() {
    const Variant value = Edit->Value();
    return VarIsNull(value) ? AnsiString("Null")
                            : FormatDateTime("dd.mm.yyyy hh:nn", VarToDateTime(value));
  }
};

TEST_F(DateEditTest, TypedKeystrokesAndCompletionOnLeaving) {
  EXPECT_EQ(Edit->EditFormat(), "DD/MM/YYYY");
  struct Case {
    AnsiString keys;
    AnsiString typedValue;
    AnsiString leftText;
    AnsiString leftValue;
  };
  const Case cases[] = {
      {"15042024", "15.04.2024 00:00", "15.04.2024", "15.04.2024 00:00"},
      {"15", "Null", "15.03.2024", "15.03.2024 00:00"},
      {"1504", "Null", "15.04.2024", "15.04.2024 00:00"},
      {"150499", "15.04.1999 00:00", "15.04.1999", "15.04.1999 00:00"},
      {"31022024", "Null", "29.02.2024", "29.02.2024 00:00"},
      {"", "Null", "  .  .    ", "Null"},
  };
  for (const Case& c : cases) {
    Edit->SetFocus();
    Edit->Clear();
    Edit->SelectAll();
    TypeText(c.keys);
    EXPECT_EQ(ValueText(), c.typedValue) << c.keys;
    Other->SetFocus();
    EXPECT_EQ(Edit->Text(), c.leftText) << c.keys;
    EXPECT_EQ(ValueText(), c.leftValue) << c.keys;
  }
}

TEST_F(DateEditTest, BoundFieldKeepsItsTimeAndTakesTheCalendarDay) {
  TMemoryDataSet data;
  data.FieldDefs()->Add("DT", ftDateTime);
  data.Open();
  data.AppendRecord({VarFromDateTime(EncodeDate(2024, 1, 5) + EncodeTime(13, 45, 0, 0))});
  TDataSource source;
  source.SetDataSet(&data);
  Edit->SetDataSource(&source);
  Edit->SetDataField("DT");
  EXPECT_EQ(Edit->Text(), "05.01.2024");
  Edit->SetFocus();
  Edit->SelectAll();
  TypeText("07022024");
  Other->SetFocus();
  EXPECT_EQ(FormatDateTime("dd.mm.yyyy hh:nn", data.FieldByName("DT")->AsDateTime()),
            "07.02.2024 13:45");

  Edit->SetFocus();
  PressAltKey(VK_DOWN);
  ASSERT_TRUE(Edit->CalendarShown());
  EXPECT_EQ(GetFocus(), Edit->Handle());
  PressKey(VK_RIGHT);
  PressKey(VK_RETURN);
  EXPECT_FALSE(Edit->CalendarShown());
  EXPECT_EQ(Edit->Text(), "08.02.2024");
  Other->SetFocus();
  EXPECT_EQ(FormatDateTime("dd.mm.yyyy hh:nn", data.FieldByName("DT")->AsDateTime()),
            "08.02.2024 13:45");
  Edit->SetDataSource(nullptr);
}

TEST_F(DateEditTest, InvalidTextFromCodeRaisesTheEditorsError) {
  try {
    Edit->SetText("32.13.2024");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Invalid datetime: \"32.13.2024\"");
  }
  EXPECT_EQ(ValueText(), "Null");
}

}  // namespace
