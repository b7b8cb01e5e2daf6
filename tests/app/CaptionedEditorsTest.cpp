// The captioned editors and the base card as a bookkeeper uses them: the
// number field's room and separators while typing and on leaving, Enter
// and the arrows moving between fields, the caption's switch, and the
// card's buttons, Esc and Save.
#include <gtest/gtest.h>

#include <QTimer>

#include <functional>

#include "app/QZForm.h"
#include "platform/data/FieldTypes.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/ui/Messages.h"
#include "tests/app/UserInput.h"
#include "tests/platform/data/MemoryDataSet.h"

namespace {

void PostKey(Word key) {
  PostMessage(GetFocus(), WM_KEYDOWN, key, 1);
  PostMessage(GetFocus(), WM_KEYUP, key, KF_UP | 1);
  Application->ProcessMessages();
}

void Type(const AnsiString& text) {
  for (char c : text) {
    PostMessage(GetFocus(), WM_CHAR, static_cast<unsigned char>(c), 1);
    Application->ProcessMessages();
  }
}

// Shows form modally and runs steps once it is up.
TModalResult ShowModalWith(TCustomForm* form, std::function<void()> steps) {
  QTimer::singleShot(0, [steps = std::move(steps)] {
    Application->ProcessMessages();
    steps();
  });
  return form->ShowModal();
}

// A card with a text, a number and a date field, one under the other.
class TTestCard : public TQZBlankForm {
 public:
  explicit TTestCard(TComponent* owner) : TQZBlankForm(owner) {
    eName = Add<TQZEditXo>(10);
    eSum = Add<TQZNumberEditXo>(40);
    dDate = Add<TQZDateTimeEditXo>(70);
  }
  TQZEditXo* eName;
  TQZNumberEditXo* eSum;
  TQZDateTimeEditXo* dDate;
  Integer SumLength = 11;
  Integer SumDecimals = 2;

 protected:
  void FormShow() override {
    TQZBlankForm::FormShow();
    InitEdit(eName, "", nullptr, true, "", nullptr, nullptr);
    InitNumberEdit(eSum, "", nullptr, true, SumLength, SumDecimals);
    InitDateEdit(dDate, "", nullptr, true, nullptr);
  }

 private:
  template <class T>
  T* Add(Integer top) {
    auto* editor = new T(this);
    editor->SetParent(pBlank);
    editor->SetBounds(180, top, 120, 20);
    return editor;
  }
};

class CardTest : public testing::Test {
 protected:
  void SetUp() override {
    saved = FormatSettings;
    FormatSettings.DecimalSeparator = ',';
    FormatSettings.ThousandSeparator = ' ';
    card = new TTestCard(nullptr);
    card->AfterConstruction();
  }
  void TearDown() override {
    delete card;
    FormatSettings = saved;
  }
  // A card closed from its modal loop frees itself.
  void ReleaseCard() {
    card = nullptr;
    Application->ProcessMessages();
  }
  void Show() {
    card->Show();
    Application->ProcessMessages();
  }
  // The number field's value after typing text into the emptied field.
  Variant TypedSum(const AnsiString& text) {
    card->eSum->SetFocus();
    card->eSum->SetValue(Null());
    Type(text);
    return card->eSum->Value();
  }

  TFormatSettings saved;
  TTestCard* card = nullptr;
};

}  // namespace

TEST(NumberEditRangeTest, RoomAndPatternFollowLengthAndDecimals) {
  struct {
    Integer length, decimals;
    Extended max;
    const char* format;
  } cases[] = {
      {11, 2, 99999999.99L, "#######0.00"},
      {6, 2, 999.99L, "##0.00"},
      {10, 2, 9999999.99L, "######0.00"},
      {4, 0, 9999, "####"},
      {8, 3, 9999.999L, "###0.000"},
      {12, 2, 999999999.99L, "########0.00"},
      {2, 2, 0.99L, "0.00"},
  };
  for (const auto& c : cases) {
    Extended max = 0;
    AnsiString format;
    NumberEditRange(c.length, c.decimals, max, format);
    EXPECT_NEAR(static_cast<double>(max), static_cast<double>(c.max), 1e-9) << c.length;
    EXPECT_EQ(format, c.format) << c.length << "," << c.decimals;
  }
  Extended max = 0;
  AnsiString format;
  EXPECT_THROW(NumberEditRange(13, 2, max, format), EIntOverflow);
}

TEST_F(CardTest, NumberFieldKeepsToItsRoomWhileTyping) {
  Show();
  struct {
    const char* typed;
    double value;
  } cases[] = {
      {"123456789", 12345678},  // the ninth integer digit has no room
      {"12,345", 12.34},        // nor a third decimal
      {"1.5", 1.5},             // "." from the keyboard is the decimal comma
      {"-5", 0},                // a lone "-" passes, a negative number not
      {"7a8", 78},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(static_cast<double>(TypedSum(c.typed)), c.value) << c.typed;
}

TEST_F(CardTest, QuantityModeTakesSixDecimalsAndCutsNothing) {
  card->eSum->Kolvo = true;
  card->SumDecimals = 6;
  Show();
  EXPECT_EQ(card->eSum->DisplayFormat(), "0.######");
  EXPECT_DOUBLE_EQ(static_cast<double>(TypedSum("2,125125")), 2.125125);
}

TEST_F(CardTest, LeavingTheNumberFieldStoresZeroOrCutsTheIntegerPart) {
  Show();
  card->eSum->SetFocus();
  card->eSum->SetValue(Null());
  PostKey(VK_TAB);
  EXPECT_EQ(card->ActiveControl(), card->dDate);
  EXPECT_DOUBLE_EQ(static_cast<double>(card->eSum->Value()), 0.0);

  card->eSum->SetFocus();
  card->eSum->SetEditText("1234567890,5");
  PostKey(VK_TAB);
  EXPECT_DOUBLE_EQ(static_cast<double>(card->eSum->Value()), 12345678.0);
}

TEST_F(CardTest, EnterAndArrowsMoveBetweenFieldsAndNeverCloseTheCard) {
  Show();
  card->eName->SetFocus();
  Application->ProcessMessages();
  PostKey(VK_RETURN);
  EXPECT_EQ(card->ActiveControl(), card->eSum);
  PostKey(VK_DOWN);
  EXPECT_EQ(card->ActiveControl(), card->dDate);
  PostKey(VK_UP);
  EXPECT_EQ(card->ActiveControl(), card->eSum);
  EXPECT_EQ(card->ModalResult(), mrNone);

  // On a button the arrows move the focus too, instead of being swallowed.
  card->bSave->SetFocus();
  Application->ProcessMessages();
  PostKey(VK_DOWN);
  EXPECT_EQ(card->ActiveControl(), card->bCancel);
  PostKey(VK_LEFT);
  EXPECT_EQ(card->ActiveControl(), card->bSave);
}

TEST_F(CardTest, TheMouseWheelLeavesDatesAndNumbersAlone) {
  Show();
  card->dDate->SetValue(VarFromDateTime(EncodeDate(2024, 3, 5)));
  card->eSum->SetValue(10.0);
  for (TWinControl* control :
       {static_cast<TWinControl*>(card->dDate), static_cast<TWinControl*>(card->eSum)})
    for (int notches : {-1, 1}) {
      SystemClientWheel(control->Handle(), 5, 5, notches);
      Application->ProcessMessages();
    }
  EXPECT_EQ(VarToDateTime(card->dDate->Value()), EncodeDate(2024, 3, 5));
  EXPECT_DOUBLE_EQ(static_cast<double>(card->eSum->Value()), 10.0);
}

TEST_F(CardTest, CaptionSitsLeftOfItsEditorAndItsSwitchTurnsTheEditorOff) {
  TQZCaption* caption = card->eName->Caption();
  EXPECT_EQ(caption->BoundsRect(), Rect(30, 10, 174, 30));
  EXPECT_EQ(caption->CheckBox()->BoundsRect(), Rect(18, 10, 30, 30));
  caption->SetCaptionWidth(100);
  EXPECT_EQ(caption->Left(), 80);
  Show();

  UserClick(caption->CheckBox());
  EXPECT_FALSE(card->eName->Enabled());
  EXPECT_FALSE(caption->Enabled());
  EXPECT_EQ(caption->CheckBox()->Hint(), "Включить"_a);
  UserClick(caption->CheckBox());
  EXPECT_TRUE(card->eName->Enabled());
  EXPECT_TRUE(caption->Enabled());
  EXPECT_EQ(caption->CheckBox()->Hint(), "Отключить"_a);
  Application->ProcessMessages();
  EXPECT_EQ(card->ActiveControl(), card->eName);

  // A disabled row ignores its switch; enabled again, the switch decides.
  card->eName->SetEnabled(false);
  EXPECT_FALSE(caption->CheckBox()->Enabled());
  caption->SetChecked(false);
  EXPECT_FALSE(caption->Enabled());
  card->eName->SetEnabled(true);
  EXPECT_FALSE(card->eName->Enabled());
  caption->SetChecked(true);
  EXPECT_TRUE(card->eName->Enabled());

  // A hidden switch stays hidden when its editor shows again.
  caption->SetCheckedVisible(false);
  card->eName->SetVisible(false);
  card->eName->SetVisible(true);
  EXPECT_TRUE(caption->Visible());
  EXPECT_FALSE(caption->CheckBox()->Visible());
}

TEST_F(CardTest, SaveOnlyCardKeepsEscAndSitsAtTheRightEdge) {
  card->Mode = TBlankMode::Save;
  const TModalResult result = ShowModalWith(card, [this] {
    EXPECT_TRUE(card->bSave->Visible());
    EXPECT_FALSE(card->bCancel->Visible());
    EXPECT_EQ(card->bSave->Left(), 88);
    PostKey(VK_ESCAPE);
  });
  EXPECT_EQ(result, mrCancel);
  ReleaseCard();
}

TEST_F(CardTest, EscOnAnOpenCalendarClosesOnlyTheCalendar) {
  card->Mode = TBlankMode::Cancel;
  bool calendarWasOpen = false;
  bool openAfterFirstEsc = true;
  const TModalResult result = ShowModalWith(card, [&] {
    EXPECT_FALSE(card->bSave->Visible());
    card->dDate->SetFocus();
    Application->ProcessMessages();
    card->dDate->DropDown();
    Application->ProcessMessages();
    calendarWasOpen = card->dDate->CalendarShown();
    card->DoCancel();
    openAfterFirstEsc = card->dDate->CalendarShown();
    EXPECT_EQ(card->ModalResult(), mrNone);
    card->DoCancel();
  });
  EXPECT_TRUE(calendarWasOpen);
  EXPECT_FALSE(openAfterFirstEsc);
  EXPECT_EQ(result, mrCancel);
  ReleaseCard();
}

namespace {

// A card with a client lookup over a book row and a document field below;
// the clients list stands on its second entry.
class LookupCardTest : public testing::Test {
 protected:
  void SetUp() override {
    clients = new TMemoryDataSet(&owner);
    clients->FieldDefs()->Add("ID", ftInteger);
    clients->FieldDefs()->Add("NAME", ftString, 30);
    clients->Open();
    clients->AppendRecord({1, "ООО Ромашка"_a});
    clients->AppendRecord({2, "ИП Петров"_a});
    clients->Last();
    book = new TMemoryDataSet(&owner);
    book->FieldDefs()->Add("DOKU", ftString, 12);
    book->FieldDefs()->Add("KLIEN_ID", ftInteger);
    book->Open();
    clientSource = new TDataSource(&owner);
    clientSource->SetDataSet(clients);
    bookSource = new TDataSource(&owner);
    bookSource->SetDataSet(book);

    card = new TQZBlankForm(nullptr);
    card->AfterConstruction();
    eKLIEN = new TQZLookupComboBoxXo(card);
    eKLIEN->SetParent(card->pBlank);
    eKLIEN->SetBounds(180, 10, 150, 20);
    eKLIEN->SetListSource(clientSource);
    eKLIEN->SetKeyField("ID");
    eKLIEN->SetListField("NAME");
    eKLIEN->SetDataField("KLIEN_ID");
    eDOKU = new TQZEditXo(card);
    eDOKU->SetParent(card->pBlank);
    eDOKU->SetBounds(180, 40, 150, 20);
  }
  void TearDown() override { delete card; }

  // A new book row with the client key given (Null: none), bound to the
  // lookup as a card binds it.
  void InsertRow(const Variant& key, bool required) {
    clients->Last();
    book->Insert();
    book->FieldByName("KLIEN_ID")->SetRequired(required);
    book->FieldByName("KLIEN_ID")->SetValue(key);
    eKLIEN->SetDataSource(nullptr);
    eKLIEN->SetDataSource(bookSource);
    eKLIEN->Loaded();
  }

  TComponent owner{nullptr};
  TMemoryDataSet* clients = nullptr;
  TMemoryDataSet* book = nullptr;
  TDataSource* clientSource = nullptr;
  TDataSource* bookSource = nullptr;
  TQZBlankForm* card = nullptr;
  TQZLookupComboBoxXo* eKLIEN = nullptr;
  TQZEditXo* eDOKU = nullptr;
};

}  // namespace

TEST_F(LookupCardTest, ANewRowShowsItsKeyOrTakesTheListEntryWhenRequired) {
  EXPECT_EQ(eKLIEN->Height(), 20);
  EXPECT_EQ(eKLIEN->Caption()->Width(), eKLIEN->Caption()->CaptionWidth() - 6);
  EXPECT_TRUE(eKLIEN->DropDownBox()->Sizable);
  const struct {
    Variant key;
    bool required;
    const char* expectedKey;
    AnsiString text;
  } cases[] = {
      {1, true, "1", "ООО Ромашка"_a},     // a key of its own stays
      {Null(), true, "2", "ИП Петров"_a},  // a required one takes the list's entry
      {Null(), false, "", ""},             // an optional one stays empty
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expectedKey);
    InsertRow(c.key, c.required);
    EXPECT_EQ(book->FieldByName("KLIEN_ID")->AsString(), c.expectedKey);
    EXPECT_EQ(eKLIEN->Text(), c.text);
    book->Cancel();
  }
}

TEST_F(LookupCardTest, EnterMovesOnWhileTheListIsClosedAndEscClosesOnlyTheList) {
  InsertRow(1, false);
  card->Show();
  eKLIEN->SetFocus();
  Application->ProcessMessages();
  PostKey(VK_RETURN);
  EXPECT_EQ(card->ActiveControl(), eDOKU);
  PostKey(VK_UP);
  EXPECT_EQ(card->ActiveControl(), eKLIEN);
  EXPECT_EQ(card->ModalResult(), mrNone);

  eKLIEN->DropDown();
  Application->ProcessMessages();
  ASSERT_TRUE(eKLIEN->ListShown());
  card->DoCancel();
  EXPECT_FALSE(eKLIEN->ListShown());
  EXPECT_EQ(card->ModalResult(), mrNone);
  card->DoCancel();
  EXPECT_EQ(card->ModalResult(), mrCancel);
}
