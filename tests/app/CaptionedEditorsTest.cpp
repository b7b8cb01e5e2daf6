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
#include "platform/runtime/TypInfo.h"
#include "platform/ui/Messages.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/UserInput.h"
#include "tests/platform/data/MemoryDataSet.h"
#include "tests/support/OnScreen.h"
#include "tests/support/WaitUntil.h"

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

namespace {

// A card over a row being edited: an amount, a name and a kind of entry
// (a combo box with keys), one under the other.
class BoundCardTest : public testing::Test {
 protected:
  void SetUp() override {
    saved = FormatSettings;
    FormatSettings.DecimalSeparator = ',';
    FormatSettings.ThousandSeparator = ' ';
    rows = new TMemoryDataSet(&owner);
    rows->FieldDefs()->Add("SUMMA", ftFloat);
    rows->FieldDefs()->Add("NAME", ftString, 20);
    rows->FieldDefs()->Add("KIND", ftString, 1);
    rows->Open();
    rows->AppendRecord({5.0, "Аренда"_a, "1"});
    rows->FieldByName("NAME")->SetDisplayLabel("Наименование"_a);
    rows->FieldByName("NAME")->SetConstraintErrorMessage("Укажите наименование"_a);
    source = new TDataSource(&owner);
    source->SetDataSet(rows);

    card = new TQZBlankForm(nullptr);
    card->AfterConstruction();
    eSum = Add<TQZNumberEditXo>(10);
    eName = Add<TQZEditXo>(40);
    eKind = Add<TQZComboBoxXo>(70);
    eKind->SetKeysAndItems({{"1", "доход"_a}, {"2", "расход"_a}});
    rows->Edit();
    card->InitNumberEdit(eSum, "SUMMA", source, true, 11, 2);
    card->InitEdit(eName, "NAME", source, true, "", nullptr, nullptr);
    card->InitComboBox(eKind, "KIND", source, true);
  }
  void TearDown() override {
    delete card;
    FormatSettings = saved;
  }
  template <class T>
  T* Add(Integer top) {
    auto* editor = new T(card);
    editor->SetParent(card->pBlank);
    editor->SetBounds(180, top, 120, 20);
    return editor;
  }
  void Show() {
    card->Show();
    Application->ProcessMessages();
  }

  TFormatSettings saved;
  TComponent owner{nullptr};
  TMemoryDataSet* rows = nullptr;
  TDataSource* source = nullptr;
  TQZBlankForm* card = nullptr;
  TQZNumberEditXo* eSum = nullptr;
  TQZEditXo* eName = nullptr;
  TQZComboBoxXo* eKind = nullptr;
};

}  // namespace

// What the user types into the emptied amount before tabbing out is what
// the row keeps: an amount left empty, or a lone sign, is 0.
TEST_F(BoundCardTest, TheTypedAmountIsWhatTheRowKeeps) {
  Show();
  const struct {
    const char* typed;
    double stored;
  } cases[] = {
      {"", 0}, {"-", 0}, {"1.5", 1.5}, {"1 234,5", 1234.5}, {"123456789", 12345678},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    if (rows->State() == dsBrowse)
      rows->Edit();
    eSum->SetFocus();
    Application->ProcessMessages();
    eSum->SelectAll();
    PostKey(VK_DELETE);
    EXPECT_EQ(eSum->EditText(), "");
    Type(c.typed);
    EXPECT_NO_THROW(PostKey(VK_TAB));
    EXPECT_EQ(card->ActiveControl(), eName);
    EXPECT_NO_THROW(rows->Post());
    EXPECT_FALSE(rows->FieldByName("SUMMA")->IsNull());
    EXPECT_DOUBLE_EQ(rows->FieldByName("SUMMA")->AsFloat(), c.stored);
  }
}

TEST_F(BoundCardTest, TheMouseWheelLeavesTheKindAlone) {
  Show();
  eKind->SetFocus();
  Application->ProcessMessages();
  const AnsiString before = eKind->Text();
  for (int notches : {-1, 1, 1}) {
    SystemClientWheel(eKind->Handle(), 5, 5, notches);
    Application->ProcessMessages();
  }
  EXPECT_EQ(eKind->Text(), before);
  EXPECT_EQ(rows->FieldByName("KIND")->AsString(), "1");
}

// The caption shows the field's display label and its constraint message
// as hint, unless the caption keeps a text of its own; a field the row
// lacks changes nothing and raises nothing.
TEST_F(BoundCardTest, TheCaptionTakesTheFieldsLabelUnlessItKeepsItsOwn) {
  EXPECT_EQ(eName->Caption()->Caption(), "Наименование"_a);
  EXPECT_EQ(eName->Caption()->Hint(), "Укажите наименование"_a);
  EXPECT_EQ(eSum->Caption()->Caption(), "SUMMA");

  eName->Caption()->SetCaptionField(false);
  eName->Caption()->SetCaption("Своя подпись"_a);
  eName->SetDataSource(nullptr);
  eName->SetDataSource(source);
  EXPECT_EQ(eName->Caption()->Caption(), "Своя подпись"_a);

  eName->Caption()->SetCaptionField(true);
  EXPECT_NO_THROW(eName->Caption()->BindToField(source, "NO_SUCH_FIELD"));
  EXPECT_EQ(eName->Caption()->Caption(), "Своя подпись"_a);
}

// With the caption above its editor: its bottom six pixels above the
// editor's top, as wide as the editor, as high as its font.
TEST_F(BoundCardTest, ACaptionAboveItsEditorFollowsTheEditor) {
  TQZCaption* caption = eName->Caption();
  caption->SetAnchor(akTop);
  eName->SetBounds(100, 150, 140, 20);
  const Integer f = caption->Font()->Height();
  ASSERT_LT(f, 0);
  EXPECT_EQ(caption->BoundsRect(), Rect(100, 150 + f - 6, 240, 150 - 6));
  EXPECT_EQ(caption->CheckBox()->Left(), 100 - caption->CheckBox()->Width());
}

// Enter and Down move on from the combo box and from a check box as Tab
// does, Up back as Shift+Tab does; the card stays open.
TEST_F(BoundCardTest, EnterMovesOnFromTheComboAndACheckBox) {
  auto* box = Add<TQZCheckBoxXo>(100);
  Add<TQZEditXo>(130);
  Show();
  for (TWinControl* from : {static_cast<TWinControl*>(eKind), static_cast<TWinControl*>(box)}) {
    SCOPED_TRACE(from->ClassType()->Name);
    from->SetFocus();
    Application->ProcessMessages();
    PostKey(VK_TAB);
    TWinControl* next = card->ActiveControl();
    ASSERT_NE(next, from);
    for (Word key : {VK_RETURN, VK_DOWN}) {
      from->SetFocus();
      Application->ProcessMessages();
      PostKey(key);
      EXPECT_EQ(card->ActiveControl(), next) << key;
    }
    PostKey(VK_UP);
    EXPECT_EQ(card->ActiveControl(), from);
  }
  EXPECT_EQ(card->ModalResult(), mrNone);
  EXPECT_TRUE(card->Visible());
}

// An editor removed from a card takes its caption and switch with it; an
// editor whose caption was freed goes on without one.
TEST_F(BoundCardTest, CaptionsLeaveWithTheirEditors) {
  Show();
  const Integer before = card->pBlank->ControlCount();
  delete eName;
  eName = nullptr;
  EXPECT_EQ(card->pBlank->ControlCount(), before - 3);
  card->Repaint();
  Application->ProcessMessages();

  delete eSum->Caption();
  EXPECT_EQ(eSum->Caption(), nullptr);
  eSum->SetBounds(200, 10, 100, 20);
  eSum->SetEnabled(false);
  eSum->SetEnabled(true);
  eSum->SetVisible(false);
  eSum->SetVisible(true);
  EXPECT_TRUE(eSum->Enabled());
}

// The switch as the user sees it on its card shown modally: its triangle
// grey while on, light grey while off, blue under the pointer (brought by
// the window system) and back when the pointer leaves, black while the
// button is held on it, and none while its row is disabled.
TEST_F(BoundCardTest, TheSwitchPaintsItsState) {
  TQZCheckCtrls* sw = eName->Caption()->CheckBox();
  const QPoint tip(sw->Width() / 2 - 1, sw->Height() / 2 - 1);
  auto colour = [&] { return QColor(OwnPicture(sw).pixel(tip)); };
  ModalWatcher<TQZBlankForm> shown([&](TQZBlankForm*) {
    EXPECT_EQ(colour(), QColor(128, 128, 128));
    sw->SetChecked(false);
    EXPECT_EQ(colour(), QColor(170, 170, 170));
    UserMouse(sw, QEvent::MouseMove, 3, 3);
    EXPECT_TRUE(WaitUntil("the pointer over the switch", [sw] { return sw->MouseOver(); }));
    EXPECT_EQ(colour(), QColor(0, 0, 255));
    UserMouse(eName, QEvent::MouseMove, 5, 5);
    EXPECT_TRUE(WaitUntil("the pointer off the switch", [sw] { return !sw->MouseOver(); }));
    EXPECT_EQ(colour(), QColor(170, 170, 170));
    UserMouse(sw, QEvent::MouseButtonPress, 3, 3);
    EXPECT_TRUE(sw->Pressed());
    EXPECT_EQ(colour(), QColor(0, 0, 0));
    UserMouse(sw, QEvent::MouseButtonRelease, 3, 3);
    EXPECT_FALSE(sw->Pressed());
    eName->SetEnabled(false);
    EXPECT_NE(colour(), QColor(170, 170, 170));
    EXPECT_EQ(colour(), QColor(OwnPicture(sw).pixel(0, 0)));
    UserKey(Qt::Key_Escape);
  });
  EXPECT_EQ(card->ShowModal(), mrCancel);
  EXPECT_EQ(shown.Count(), 1);
}

// The properties a stored card gives its captions and editors are
// published: the inspector, the scripts and the component streams reach
// them by name.
TEST(CaptionedPropertiesTest, CaptionsSwitchesAndEditorsPublishTheirProperties) {
  const struct {
    TClass cls;
    std::vector<const char*> names;
  } cases[] = {
      {TQZCheck::StaticClass(), {"Checked", "OnChecked"}},
      {TQZCaption::StaticClass(),
       {"CaptionField", "CaptionWidth", "Anchor", "Alignment", "Caption", "Color", "Font",
        "Checked", "CheckedVisible", "OnChecked"}},
      {TQZEditXo::StaticClass(), {"Caption", "OnChecked", "Enabled"}},
      {TQZDateTimeEditXo::StaticClass(), {"Caption", "OnChecked", "Enabled"}},
      {TQZNumberEditXo::StaticClass(), {"Caption", "OnChecked", "Enabled", "Kolvo", "MaxLength"}},
      {TQZComboBoxXo::StaticClass(), {"Caption", "OnChecked", "Enabled"}},
      {TQZLookupComboBoxXo::StaticClass(), {"Caption", "OnChecked", "Enabled"}},
  };
  for (const auto& c : cases)
    for (const char* name : c.names)
      EXPECT_TRUE(IsPublishedProp(c.cls, name)) << c.cls->Name << "." << name;
}

// Where the caption's text stands in its rectangle, as the card shows it:
// left of the editor always right-aligned (top, bottom or middle by its
// alignment); above the editor placed by its alignment.
TEST_F(BoundCardTest, TheCaptionTextStandsWhereItsAnchorAndAlignmentSay) {
  enum TPlace { kStart, kCentre, kEnd };
  const struct {
    TAnchorKind anchor;
    TAlignment alignment;
    TPlace across, down;
  } cases[] = {
      {akLeft, taLeftJustify, kEnd, kStart},  {akLeft, taRightJustify, kEnd, kEnd},
      {akLeft, taCenter, kEnd, kCentre},      {akTop, taLeftJustify, kStart, kCentre},
      {akTop, taRightJustify, kEnd, kCentre}, {akTop, taCenter, kCentre, kCentre},
  };
  Show();
  TQZCaption* caption = eName->Caption();
  caption->SetCaption("Имя"_a);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.anchor) << "/" << int(c.alignment));
    caption->SetAnchor(c.anchor);
    caption->SetAlignment(c.alignment);
    eName->SetBounds(180, 130, 120, 48);
    card->pBlank->Repaint();
    Application->ProcessMessages();
    const QImage picture = OwnPicture(card->pBlank);
    const TRect r = caption->BoundsRect();
    int left = r.Right, right = r.Left, top = r.Bottom, bottom = r.Top;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x)
        if (QColor(picture.pixel(x, y)).lightness() < 80) {
          left = std::min(left, x);
          right = std::max(right, x + 1);
          top = std::min(top, y);
          bottom = std::max(bottom, y + 1);
        }
    ASSERT_LT(left, right) << "no text seen";
    auto place = [](int from, int to, int start, int end) {
      if (start - from <= 3 && to - end > 3)
        return kStart;
      if (to - end <= 3 && start - from > 3)
        return kEnd;
      return std::abs((start - from) - (to - end)) <= 3 ? kCentre : TPlace(-1);
    };
    EXPECT_EQ(place(r.Left, r.Right, left, right), c.across);
    if (c.anchor == akLeft)
      EXPECT_EQ(place(r.Top, r.Bottom, top, bottom), c.down);
  }
}
