#include "grid/editors/DBCtrlsXo.h"

#include <gtest/gtest.h>

#include "db/dataset/pTRMDataSet.h"
#include "platform/runtime/ComponentStreams.h"
#include "platform/runtime/Cp1251Literal.h"
#include "platform/ui/Clipboard.h"
#include "tests/grid/editors/FocusedEditFixture.h"
#include "tests/grid/editors/StoredProperties.h"
#include "tests/platform/data/DataTestSupport.h"
#include "tests/platform/ui/ListsTestHelpers.h"
#include "tests/platform/ui/RenderHelper.h"
#include "tests/support/LedgerDatabase.h"

namespace {

// A form with two data-aware edits, so that the focus can leave the first.
struct EditForm : ListFormFixture {
  TDBEditXo* Edit = nullptr;
  TDBEditXo* Other = nullptr;
  void SetUp() override {
    ListFormFixture::SetUp();
    Edit = Add<TDBEditXo>(8, 8, 200, 21);
    Other = Add<TDBEditXo>(8, 40, 200, 21);
    Form->Show();
    Application->ProcessMessages();
  }
};

using UnboundEditTest = EditForm;

TEST_F(UnboundEditTest, TypingIsKeptAsTheEditsOwnValue) {
  EXPECT_TRUE(Edit->DataLink()->DataIndependent());
  EXPECT_TRUE(VarIsNull(Edit->DataLink()->UnboundValue()));
  Edit->SetFocus();
  TypeText("Счёт 15"_a);
  EXPECT_EQ(Edit->Text(), "Счёт 15"_a);
  Other->SetFocus();
  EXPECT_EQ(VarToStr(Edit->DataLink()->UnboundValue()), "Счёт 15"_a);
  EXPECT_EQ(VarType(Edit->Value()), varString);
  EXPECT_EQ(VarToStr(Edit->Value()), "Счёт 15"_a);

  Edit->SetFocus();
  TypeText("0");
  PressKey(VK_ESCAPE);
  EXPECT_EQ(Edit->Text(), "Счёт 15"_a);
  EXPECT_EQ(Edit->SelLength(), static_cast<Integer>(Edit->Text().size()));

  // A data source drops the unbound value.
  auto dataSet = MakeNumberedDataSet(3);
  TDataSource source;
  source.SetDataSet(dataSet.get());
  Edit->SetDataSource(&source);
  EXPECT_FALSE(Edit->DataLink()->DataIndependent());
  EXPECT_TRUE(VarIsNull(Edit->DataLink()->UnboundValue()));
  EXPECT_EQ(Edit->Text(), "");
  Edit->SetDataSource(nullptr);
  EXPECT_TRUE(Edit->DataLink()->DataIndependent());
}

TEST_F(UnboundEditTest, EnterStartsEditingOnlyWhenWanted) {
  Edit->SetFocus();
  PressKey(VK_RETURN);
  TypeText("\r\n");
  EXPECT_FALSE(Edit->DataLink()->Editing());
  EXPECT_EQ(Edit->Text(), "");
  Edit->SetWantReturns(true);
  PressKey(VK_RETURN);
  EXPECT_TRUE(Edit->DataLink()->Editing());
  EXPECT_EQ(Edit->Text(), "");
}

TEST_F(UnboundEditTest, MaxLengthFollowsAStringFieldUnlessSetByTheProgram) {
  auto dataSet = MakeNumberedDataSet(3);
  TDataSource source;
  source.SetDataSet(dataSet.get());
  Edit->SetDataSource(&source);
  Edit->SetDataField("NAME");
  EXPECT_EQ(Edit->MaxLength(), 20);
  Edit->SetDataField("ID");
  EXPECT_EQ(Edit->MaxLength(), 0);
  Edit->SetMaxLength(10);
  Edit->SetDataField("NAME");
  EXPECT_EQ(Edit->MaxLength(), 10);
  EXPECT_THROW(Edit->SetDataField("NOPE"), EDatabaseError);
}

TEST_F(UnboundEditTest, ShowsTheDisplayTextUnfocusedAndTheEditTextFocused) {
  auto dataSet = MakeNumberedDataSet(3);
  TField* amount = dataSet->FieldByName("AMOUNT");
  amount->OnGetText = [](TField* field, AnsiString& text, bool displayText) {
    text = field->AsString() + (displayText ? " руб."_a : "");
  };
  TDataSource source;
  source.SetDataSet(dataSet.get());
  Other->SetFocus();
  Edit->SetDataSource(&source);
  Edit->SetDataField("AMOUNT");
  EXPECT_EQ(Edit->Text(), amount->DisplayText());
  Edit->SetFocus();
  EXPECT_EQ(Edit->Text(), amount->Text());
  EXPECT_NE(amount->Text(), amount->DisplayText());
  // A field that cannot be changed shows its display text focused too.
  Other->SetFocus();
  amount->SetReadOnly(true);
  Edit->SetFocus();
  EXPECT_EQ(Edit->Text(), amount->DisplayText());
  Edit->SetDataSource(nullptr);
}

// The edit over the clients of the fixture ledger, in a buffered dataset
// that posts its rows.
class LedgerEditTest : public FocusedEditFixture<TDBEditXo> {
 protected:
  static void SetUpTestSuite() { Ledger = new LedgerDatabase(); }
  static void TearDownTestSuite() {
    delete Ledger;
    Ledger = nullptr;
  }
  void SetUp() override {
    FocusedEditFixture::SetUp();
    Clients = std::make_unique<TpTRMDataSet>();
    Clients->SetDatabase(Ledger->Database());
    Clients->SetTransaction(Ledger->ReadTransaction());
    Clients->SetUpdateTransaction(Ledger->WriteTransaction());
    Clients->SelectSQL()->SetText("select NMR, KLIEN, NAMEP from S_KLIEN order by NMR");
    Clients->UpdateSQL()->SetText(
        "update S_KLIEN set KLIEN = :KLIEN, NAMEP = :NAMEP where NMR = :NMR");
    Clients->Open();
    Source.SetDataSet(Clients.get());
    Edit->SetDataSource(&Source);
    Edit->SetDataField("NAMEP");
    Other->SetDataSource(&Source);
    Other->SetDataField("KLIEN");
  }
  void TearDown() override {
    Edit->SetDataSource(nullptr);
    Other->SetDataSource(nullptr);
    Clients.reset();
    Ledger->RollBackWrites();
    FocusedEditFixture::TearDown();
  }
  AnsiString StoredName(Integer nmr) {
    auto query = Ledger->Query("select NAMEP from S_KLIEN where NMR = " + std::to_string(nmr));
    query->ExecQuery();
    return query->FieldByName("NAMEP")->AsString();
  }

  static LedgerDatabase* Ledger;
  std::unique_ptr<TpTRMDataSet> Clients;
  TDataSource Source;
};
LedgerDatabase* LedgerEditTest::Ledger = nullptr;

TEST_F(LedgerEditTest, TypingEditsEscRestoresLeavingWrites) {
  EXPECT_EQ(Edit->Text(), "ООО \"Альфа\""_a);
  EXPECT_TRUE(Edit->ReadOnly() == false);
  Edit->SetFocus();
  EXPECT_EQ(Clients->State(), dsBrowse);
  PressKey(VK_END);
  TypeText(" и К"_a);
  EXPECT_EQ(Clients->State(), dsEdit);
  EXPECT_EQ(Edit->Text(), "ООО \"Альфа\" и К"_a);
  EXPECT_EQ(Clients->FieldByName("NAMEP")->AsString(), "ООО \"Альфа\""_a);

  PressKey(VK_ESCAPE);
  EXPECT_EQ(Edit->Text(), "ООО \"Альфа\""_a);

  TypeText("Альфа-Плюс"_a);
  Other->SetFocus();
  EXPECT_EQ(Clients->FieldByName("NAMEP")->AsString(), "Альфа-Плюс"_a);
  Clients->Post();
  EXPECT_EQ(StoredName(1101), "Альфа-Плюс"_a);
}

TEST_F(LedgerEditTest, ReadOnlyFieldOrEditRefusesInput) {
  Clients->FieldByName("NAMEP")->SetReadOnly(true);
  Edit->SetFocus();
  TypeText("xyz");
  EXPECT_EQ(Edit->Text(), "ООО \"Альфа\""_a);
  EXPECT_EQ(Clients->State(), dsBrowse);
  Clients->FieldByName("NAMEP")->SetReadOnly(false);

  Edit->SetReadOnly(true);
  TypeText("xyz");
  EXPECT_EQ(Edit->Text(), "ООО \"Альфа\""_a);
  EXPECT_EQ(Clients->State(), dsBrowse);
}

TEST_F(LedgerEditTest, AssignedTextWritesThroughAndHandledUpdateWritesNothing) {
  Edit->SetText("Новое имя"_a);
  EXPECT_EQ(Clients->State(), dsEdit);
  EXPECT_EQ(Clients->FieldByName("NAMEP")->AsString(), "Новое имя"_a);
  Clients->Cancel();

  Integer calls = 0;
  Edit->OnUpdateData = [&](TObject*, bool& handled) {
    ++calls;
    handled = true;
  };
  Edit->SetFocus();
  TypeText("z");
  Other->SetFocus();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(Clients->FieldByName("NAMEP")->AsString(), "ООО \"Альфа\""_a);
}

// A value the field refuses keeps the focus in the edit and writes nothing.
TEST_F(LedgerEditTest, RefusedValueKeepsTheFocus) {
  Edit->SetDataField("NMR");
  Edit->SetFocus();
  TypeText("x");
  EXPECT_EQ(Edit->Text(), "1101");
  PressKey(VK_END);
  TypeText("99999999999");
  bool raised = false;
  try {
    Other->SetFocus();
  } catch (const Exception&) {
    raised = true;
  }
  EXPECT_TRUE(raised);
  EXPECT_EQ(GetFocus(), Edit->Handle());
  EXPECT_EQ(Clients->FieldByName("NMR")->AsInteger(), 1101);
}

// Incomplete masked input raises the edit's own error on leaving: the focus
// stays, the field keeps its value; Esc abandons the change.
TEST_F(LedgerEditTest, IncompleteMaskedInputKeepsTheFocusAndWritesNothing) {
  Edit->SetEditMask("000-000;1;_");
  Edit->SetFocus();
  Edit->SelectAll();
  TypeText("12");
  try {
    Other->SetFocus();
    FAIL();
  } catch (const EDBEditError& e) {
    EXPECT_EQ(e.Message(), "Invalid input value.  Use escape key to abandon changes");
  }
  EXPECT_EQ(GetFocus(), Edit->Handle());
  EXPECT_EQ(Clients->FieldByName("NAMEP")->AsString(), "ООО \"Альфа\""_a);
  PressKey(VK_ESCAPE);
  Other->SetFocus();
  EXPECT_EQ(GetFocus(), Other->Handle());
  EXPECT_EQ(Clients->FieldByName("NAMEP")->AsString(), "ООО \"Альфа\""_a);
}

// An edit that records its drop-downs.
class TDropDownEdit : public TDBEditXo {
 public:
  using TDBEditXo::TDBEditXo;
  std::string Calls;
  void DropDown() override {
    TDBEditXo::DropDown();
    SetDroppedDown(true);
    Calls += "D";
  }
  void CloseUp(bool accept) override {
    TDBEditXo::CloseUp(accept);
    SetDroppedDown(false);
    Calls += accept ? "A" : "C";
  }
};

using EditButtonsLayoutTest = ListFormFixture;

TEST_F(EditButtonsLayoutTest, ButtonsLineUpAtTheRightEnd) {
  auto* edit = Add<TDBEditXo>(8, 8, 200, 21);
  for (Integer i = 0; i < 3; ++i)
    edit->EditButtons()->Add()->SetStyle(ebsEllipsisXo);
  const Integer w = GetSystemMetrics(SM_CXVSCROLL);
  EXPECT_EQ(edit->ButtonControlCount(), 4);
  EXPECT_EQ(edit->ButtonsWidth(), 3 * w);
  EXPECT_EQ(edit->ButtonControl(1)->Left(), 0);
  edit->EditButton()->SetVisible(true);
  EXPECT_EQ(edit->ButtonsWidth(), 4 * w);
  EXPECT_EQ(edit->ButtonControl(0)->Left(), 0);
  EXPECT_EQ(edit->ButtonControl(1)->Left(), w);
  EXPECT_EQ(edit->ButtonsPanel()->Left(), edit->ClientWidth() - 4 * w);

  edit->SetFlat(true);
  edit->EditButtons()->Items(2)->SetWidth(25);
  SetThemesEnabled(false);
  edit->EditButtons()->Items(1)->SetVisible(false);
  SetThemesEnabled(true);
  // Flat and classic: one separator pixel between buttons, none after the
  // last.
  EXPECT_EQ(edit->ButtonsWidth(), 2 * (FlatButtonWidth() + 1) + 25);
}

TEST_F(EditButtonsLayoutTest, FirstClickOpensTheDropDownAndTheSecondClosesIt) {
  auto* edit = Add<TDropDownEdit>(8, 8, 200, 21);
  edit->EditButton()->SetVisible(true);
  Form->Show();
  TEditButtonControlXo* button = edit->ButtonControl(0);
  auto click = [&](Integer x, Integer y) {
    button->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(5, 5));
    button->Perform(WM_LBUTTONUP, 0, MakeLParam(x, y));
  };
  click(5, 5);
  EXPECT_EQ(edit->Calls, "D");
  EXPECT_TRUE(button->Down());
  click(5, 5);
  EXPECT_EQ(edit->Calls, "DC");
  EXPECT_FALSE(button->Down());
  click(5, 5);
  click(-20, 5);
  EXPECT_EQ(edit->Calls, "DCD");
  EXPECT_EQ(GetFocus(), edit->Handle());

  edit->EditButton()->SetStyle(ebsUpDownXo);
  edit->CloseUp(false);
  edit->Calls.clear();
  click(5, 3);
  EXPECT_EQ(edit->Calls, "");
}

// An image list freed before the edit: every button forgets it wherever it
// shows it, so painting the edit afterwards reads nothing freed.
TEST_F(EditButtonsLayoutTest, AFreedImageListIsForgottenByTheButtons) {
  auto* edit = Add<TDBEditXo>(8, 8, 200, 21);
  edit->EditButton()->SetVisible(true);
  edit->EditButton()->SetStyle(ebsGlyphXo);
  TEditButtonXo* item = edit->EditButtons()->Add();
  item->SetStyle(ebsGlyphXo);
  auto* images = new TImageList(16, 16);
  TEditButtonImagesXo* mainImages = edit->EditButton()->Images();
  TEditButtonImagesXo* itemImages = item->Images();
  mainImages->SetNormalImages(images);
  itemImages->SetHotImages(images);
  itemImages->SetPressedImages(images);
  itemImages->SetDisabledImages(images);
  Form->Show();
  RenderControl(edit);
  delete images;
  EXPECT_EQ(mainImages->NormalImages(), nullptr);
  EXPECT_EQ(itemImages->HotImages(), nullptr);
  EXPECT_EQ(itemImages->PressedImages(), nullptr);
  EXPECT_EQ(itemImages->DisabledImages(), nullptr);
  // The buttons drawn anew, as when the pointer passes over them.
  edit->ButtonControl(0)->Invalidate();
  RenderControl(edit);
}

TEST_F(EditButtonsLayoutTest, AltDownDropsDownThroughTheButtonShortCut) {
  auto* edit = Add<TDropDownEdit>(8, 8, 200, 21);
  edit->EditButton()->SetVisible(true);
  edit->EditButton()->SetShortCut(kDropDownShortCut);
  Form->Show();
  edit->SetFocus();
  PressAltKey(VK_DOWN);
  EXPECT_EQ(edit->Calls, "D");
  PressKey(VK_ESCAPE);
  EXPECT_EQ(edit->Calls, "DC");
}

// The mask the program set, even an empty one, is stored and keeps the
// field's mask away after loading.
TEST_F(UnboundEditTest, EditMaskIsStoredWhenTheProgramSetIt) {
  auto stored = [](TDBEditXo* edit) {
    auto stream = std::make_unique<TMemoryStream>();
    TWriter writer(stream.get());
    writer.DefinePropertiesOf(edit);
    stream->SetPosition(0);
    return stream;
  };
  EXPECT_EQ(stored(Edit)->Size(), 0);
  Edit->SetEditMask("");
  auto stream = stored(Edit);
  EXPECT_GT(stream->Size(), 0);

  auto dataSet = MakeNumberedDataSet(1);
  dataSet->FieldByName("NAME")->SetEditMask("LLL;1;_");
  TDataSource source;
  source.SetDataSet(dataSet.get());
  Other->SetDataSource(&source);
  Other->SetDataField("NAME");
  EXPECT_EQ(Other->EditMask(), "LLL;1;_");
  TReader reader(stream.get());
  reader.ReadProperty(Other);
  EXPECT_TRUE(Other->EditMaskSet());
  EXPECT_EQ(Other->EditMask(), "");
  dataSet->Next();
  EXPECT_EQ(Other->EditMask(), "");
  Other->SetDataSource(nullptr);
}

TEST_F(UnboundEditTest, EditImageTakesItsPlaceAndIndex) {
  TImageList images(16, 16);
  const Integer textLeft = Edit->GetEditRect().Left;
  Edit->SetImages(&images);
  EXPECT_TRUE(Edit->EditImage()->Visible());
  EXPECT_EQ(Edit->GetEditRect().Left, textLeft + 20);
  Edit->EditImage()->SetWidth(10);
  EXPECT_EQ(Edit->GetEditRect().Left, textLeft + 14);

  Edit->OnGetImageIndex = [](TObject* sender, Integer& index) {
    index = static_cast<Integer>(static_cast<TDBEditXo*>(sender)->Text().size());
  };
  Edit->SetText("abc");
  EXPECT_EQ(Edit->EditImage()->ImageIndex(), 3);

  TEditImageXo copy(Other);
  copy.Assign(Edit->EditImage());
  EXPECT_EQ(copy.Images(), &images);
  EXPECT_EQ(copy.ImageIndex(), 3);
  EXPECT_EQ(copy.Width(), 10);
  Edit->SetImages(nullptr);
}

// Three recent texts, two of them beginning with "Ром".
struct MRUEditTest : EditForm {
  void SetUp() override {
    EditForm::SetUp();
    Edit->MRUList()->SetActive(true);
    for (const AnsiString& text : {"Ромашка"_a, "Василёк"_a, "Ромб"_a})
      Edit->MRUList()->Items()->Add(text);
    Edit->SetFocus();
    Application->ProcessMessages();
  }
  TStrings* Shown() const { return Edit->MRUListbox()->Items(); }
};

TEST_F(MRUEditTest, TypingOffersTheMatchingTextsAndEnterTakesTheChosenOne) {
  TypeText("ром"_a);
  ASSERT_TRUE(Edit->MRUList()->DroppedDown());
  EXPECT_EQ(Shown()->Text(), "Ромашка\r\nРомб\r\n"_a);
  EXPECT_TRUE(Edit->MRUListbox()->Visible());
  EXPECT_EQ(Edit->MRUListbox()->Width(), Edit->FormattingRect().Width());

  // Down walks the list; Ctrl+End goes to its last entry.
  PressKey(VK_DOWN);
  EXPECT_EQ(Edit->MRUListbox()->ItemIndex(), 0);
  PressKey(VK_END, {ssCtrl});
  EXPECT_EQ(Edit->MRUListbox()->ItemIndex(), 1);
  PressKey(VK_RETURN);
  EXPECT_FALSE(Edit->MRUList()->DroppedDown());
  EXPECT_FALSE(Edit->MRUListbox()->Visible());
  EXPECT_EQ(Edit->Text(), "Ромб"_a);

  // Clearing the text closes the list again; Esc closes it unchanged.
  Edit->SelectAll();
  TypeText("В"_a);
  ASSERT_TRUE(Edit->MRUList()->DroppedDown());
  EXPECT_EQ(Shown()->Count(), 1);
  TypeText("\b");
  EXPECT_FALSE(Edit->MRUList()->DroppedDown());
  TypeText("Р"_a);
  ASSERT_TRUE(Edit->MRUList()->DroppedDown());
  PressKey(VK_ESCAPE);
  EXPECT_FALSE(Edit->MRUList()->DroppedDown());
  EXPECT_EQ(Edit->Text(), "Р"_a);
}

TEST_F(MRUEditTest, TheProgramsFilterHandlerStillDecides) {
  // The handler is asked about every entry after the prefix rule and turns
  // down the first entry of each pass.
  std::vector<AnsiString> asked;
  Edit->MRUList()->OnFilterItem = [&](TObject*, bool& accept) {
    asked.push_back(Edit->Text());
    if (asked.size() % 3 == 1)
      accept = false;
  };
  TypeText("Р"_a);
  ASSERT_TRUE(Edit->MRUList()->DroppedDown());
  EXPECT_EQ(Shown()->Text(), "Ромб\r\n"_a);
  TypeText("о"_a);
  EXPECT_EQ(asked.size(), 6u);
  EXPECT_EQ(Shown()->Text(), "Ромб\r\n"_a);
}

TEST_F(MRUEditTest, CancelModeFromAnotherControlAndLeavingCloseTheList) {
  TypeText("Р"_a);
  ASSERT_TRUE(Edit->MRUList()->DroppedDown());
  // From the edit itself or its list nothing happens.
  Edit->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(Edit));
  Edit->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(Edit->MRUListbox()));
  EXPECT_TRUE(Edit->MRUList()->DroppedDown());
  Edit->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(Other));
  EXPECT_FALSE(Edit->MRUList()->DroppedDown());
  EXPECT_EQ(Edit->Text(), "Р"_a);

  TypeText("о"_a);
  ASSERT_TRUE(Edit->MRUList()->DroppedDown());
  Other->SetFocus();
  Application->ProcessMessages();
  EXPECT_FALSE(Edit->MRUList()->DroppedDown());
  EXPECT_FALSE(Edit->MRUListbox()->Visible());
}

TEST_F(MRUEditTest, AResizedListIsRememberedAndKeptWhileTyping) {
  TypeText("Р"_a);
  ASSERT_TRUE(Edit->MRUList()->DroppedDown());
  TMRUListboxXo* list = Edit->MRUListbox();
  const Integer row = list->ItemHeight();
  // The grip reports a resize by the user: four rows, 260 pixels wide.
  list->SetBounds(list->Left(), list->Top(), 260, 4 * row + list->GetBorderHeight());
  list->SizeGrip()->OnParentResized(list->SizeGrip());
  EXPECT_EQ(Edit->MRUList()->Rows(), 4);
  EXPECT_EQ(Edit->MRUList()->ListBoxWidth(), 260);
  // Typing on keeps the user's size.
  TypeText("о"_a);
  EXPECT_EQ(list->Width(), 260);
  EXPECT_TRUE(list->UserResized());
}

TEST_F(MRUEditTest, TheWheelScrollsAnOpenList) {
  for (Integer i = 1; i <= 10; ++i)
    Edit->MRUList()->Items()->Add("Расход "_a + IntToStr(i));
  TypeText("Рас"_a);
  ASSERT_TRUE(Edit->MRUList()->DroppedDown());
  ASSERT_EQ(Shown()->Count(), 10);
  ASSERT_EQ(Edit->MRUListbox()->TopIndex(), 0);
  const LRESULT result =
      Edit->Perform(WM_MOUSEWHEEL, MakeWParam(0, static_cast<Word>(-WHEEL_DELTA)), 0);
  EXPECT_NE(result, 0);
  EXPECT_GT(Edit->MRUListbox()->TopIndex(), 0);
  EXPECT_EQ(Edit->Text(), "Рас"_a);
}

// A name longer than the column stops at its room of 90 characters; Tab
// writes it; a second correction at its start after Shift+Tab is stored.
TEST_F(LedgerEditTest, ALongCyrillicNameStopsAtTheColumnsRoom) {
  Edit->SetFocus();
  PressKey('A', {ssCtrl});
  AnsiString typed;
  for (int i = 0; i < 12; ++i)
    typed += "Объединение "_a;
  TypeText(typed);
  EXPECT_EQ(Edit->Text().size(), 90u);
  EXPECT_EQ(Edit->Text(), typed.substr(0, 90));
  PressKey(VK_TAB);
  EXPECT_EQ(GetFocus(), Other->Handle());
  EXPECT_EQ(Clients->FieldByName("NAMEP")->AsString(), typed.substr(0, 90));
  Clients->Post();
  EXPECT_EQ(StoredName(1101), typed.substr(0, 90));
  PressKey(VK_TAB, {ssShift});
  EXPECT_EQ(GetFocus(), Edit->Handle());
  PressKey(VK_HOME);
  PressKey(VK_DELETE);
  TypeText("о"_a);
  PressKey(VK_TAB);
  Clients->Post();
  EXPECT_EQ(StoredName(1101), "о"_a + typed.substr(1, 89));
}

// The text the user gave an edit of its own goes with the form and comes
// back into the edit loaded from it; a bound edit's text is the field's and
// is not stored, nor is an empty one.
TEST_F(UnboundEditTest, AnOwnTextIsStoredWithTheForm) {
  EXPECT_EQ(StoredPropertyNames(Edit), "");
  Edit->SetFocus();
  TypeText("Счёт 15"_a);
  PressKey(VK_TAB);
  EXPECT_EQ(StoredPropertyNames(Edit), "Text ");
  Edit->SetReadOnly(true);
  Edit->SetAlignment(taRightJustify);
  Edit->SetWantTabs(true);
  auto* loaded = Add<TDBEditXo>(8, 80, 200, 21);
  ReloadStoredProperties(Edit, loaded);
  EXPECT_EQ(loaded->Text(), "Счёт 15"_a);
  EXPECT_EQ(VarToStr(loaded->DataLink()->UnboundValue()), "Счёт 15"_a);
  EXPECT_TRUE(loaded->ReadOnly());
  EXPECT_EQ(loaded->Alignment(), taRightJustify);
  EXPECT_TRUE(loaded->WantTabs());

  auto dataSet = MakeNumberedDataSet(3);
  TDataSource source;
  source.SetDataSet(dataSet.get());
  loaded->SetDataSource(&source);
  loaded->SetDataField("NAME");
  ASSERT_NE(loaded->Text(), "");
  EXPECT_EQ(StoredPropertyNames(loaded), "Alignment DataField ReadOnly WantTabs ");
  loaded->SetDataSource(nullptr);
}

// A field name the query does not have is named, with the edit, when the
// edit is bound to it and when the data set opens under an edit bound to
// it; the right name then shows the row.
TEST_F(LedgerEditTest, AFieldTheQueryLacksIsNamedWithTheEdit) {
  Edit->SetName("edClient");
  try {
    Edit->SetDataField("NAMEPP");
    FAIL() << "a missing field was taken";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "edClient: Field 'NAMEPP' not found");
  }
  Clients->Close();
  try {
    Clients->Open();
    FAIL() << "the data set opened under an edit bound to a missing field";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "edClient: Field 'NAMEPP' not found");
  }
  Edit->SetDataField("NAMEP");
  if (!Clients->Active())
    Clients->Open();
  EXPECT_EQ(Edit->Text(), "ООО \"Альфа\""_a);
  Edit->SetFocus();
  PressKey(VK_END);
  TypeText("!");
  PressKey(VK_TAB);
  Clients->Post();
  EXPECT_EQ(StoredName(1101), "ООО \"Альфа\"!"_a);
}

// The recent texts of an edit on a card shown modally, as the user works
// them: a click on an offered text takes it; Enter and Esc on the open list
// stay with the list and never reach the card's buttons; the wheel over the
// list scrolls it; Backspace in an empty edit offers every text; a text
// written on leaving is offered the next time.
using RecentTextsOnACardTest = FocusedEditFixture<TDBEditXo>;

TEST_F(RecentTextsOnACardTest, PickedByMouseAndKeysAddedOnLeaving) {
  auto* ok = Add<TTestButton>(100, 280, 75, 25);
  ok->Default = true;
  ok->ModalResult = mrOk;
  auto* close = Add<TTestButton>(190, 280, 75, 25);
  close->Cancel = true;
  close->ModalResult = mrIgnore;
  TMRUListXo* recent = Edit->MRUList();
  recent->SetActive(true);
  recent->SetAutoAdd(true);
  for (const AnsiString& text : {"Ромашка"_a, "Василёк"_a, "Ромб"_a})
    recent->Items()->Add(text);
  const TModalResult result = ShowModalWith([&] {
    TypeText("ром"_a);
    ASSERT_TRUE(recent->DroppedDown());
    TMRUListboxXo* list = Edit->MRUListbox();
    ASSERT_EQ(list->Items()->Count(), 2);
    const Integer row = list->Items()->IndexOf("Ромб"_a);
    ASSERT_GE(row, 0);
    const TRect item = list->ItemRect(row);
    ClickAt(list->Handle(), item.Left + 10, item.Top + item.Height() / 2);
    Application->ProcessMessages();
    EXPECT_FALSE(recent->DroppedDown()) << "a click on a text left the list open";
    EXPECT_EQ(Edit->Text(), "Ромб"_a);
    EXPECT_EQ(GetFocus(), Edit->Handle());

    PressKey('A', {ssCtrl});
    TypeText("Р"_a);
    ASSERT_TRUE(recent->DroppedDown());
    PressKey(VK_DOWN);
    PressKey(VK_RETURN);
    EXPECT_FALSE(recent->DroppedDown());
    EXPECT_EQ(Edit->Text(), "Ромашка"_a);
    EXPECT_EQ(Form->ModalResult(), mrNone) << "Enter on the list closed the card";

    PressKey('A', {ssCtrl});
    TypeText("Р"_a);
    ASSERT_TRUE(recent->DroppedDown());
    PressKey(VK_DOWN);
    PressKey(VK_ESCAPE);
    EXPECT_FALSE(recent->DroppedDown());
    EXPECT_EQ(Edit->Text(), "Р"_a);
    EXPECT_EQ(Form->ModalResult(), mrNone) << "Esc on the list closed the card";

    // Backspace over the last character, then once more in the empty edit.
    PressKey(VK_BACK);
    EXPECT_EQ(Edit->Text(), "");
    EXPECT_FALSE(recent->DroppedDown());
    PressKey(VK_BACK);
    ASSERT_TRUE(recent->DroppedDown()) << "Backspace in the empty edit offered nothing";
    EXPECT_EQ(list->Items()->Count(), 3);
    recent->SetRows(2);
    PressKey(VK_ESCAPE);
    PressKey(VK_BACK);
    ASSERT_TRUE(recent->DroppedDown());
    ASSERT_EQ(list->TopIndex(), 0);
    SystemWheel(Form->Handle(), OnForm(list->ClientToScreen(Point(10, 5))), -1);
    Application->ProcessMessages();
    EXPECT_GT(list->TopIndex(), 0) << "the wheel over the list did not scroll it";
    PressKey(VK_ESCAPE);

    TypeText("Новая запись"_a);
    EXPECT_FALSE(recent->DroppedDown());
    PressKey(VK_TAB);
    EXPECT_EQ(GetFocus(), Other->Handle());
    EXPECT_GE(recent->Items()->IndexOf("Новая запись"_a), 0) << "the text left was not added";
    PressKey(VK_TAB, {ssShift});
    PressKey('A', {ssCtrl});
    TypeText("н"_a);
    ASSERT_TRUE(recent->DroppedDown());
    EXPECT_EQ(list->Items()->Text(), "Новая запись\r\n"_a);
    PressKey(VK_ESCAPE);
    EXPECT_EQ(Form->ModalResult(), mrNone);
  });
  EXPECT_EQ(result, mrCancel);
}

// A press on the card's background, or on another field, closes the open
// list of recent texts without taking a text, as it closes a combo box's.
TEST_F(RecentTextsOnACardTest, APressElsewhereClosesTheListWithoutATake) {
  TMRUListXo* recent = Edit->MRUList();
  recent->SetActive(true);
  for (const AnsiString& text : {"Ромашка"_a, "Ромб"_a})
    recent->Items()->Add(text);
  const TModalResult result = ShowModalWith([&] {
    for (const bool onAnotherField : {false, true}) {
      SCOPED_TRACE(onAnotherField ? "another field" : "the background");
      Edit->SetFocus();
      PressKey('A', {ssCtrl});
      TypeText("ром"_a);
      ASSERT_TRUE(recent->DroppedDown());
      if (onAnotherField)
        ClickAt(Other->Handle(), 5, 5);
      else
        ClickAt(Form->Handle(), 300, 200);
      Application->ProcessMessages();
      EXPECT_FALSE(recent->DroppedDown()) << "the list stayed open";
      EXPECT_EQ(Edit->Text(), "ром"_a) << "the press took a text";
    }
  });
  EXPECT_EQ(result, mrCancel);
}

// A card whose edit writes its field itself through OnUpdateData, shown
// modally: what the handler writes is stored, its assignment to the edit
// writes nothing again; a text the handler refuses keeps the focus in the
// edit with the error reported, and Esc gives the name back. While the row
// is being edited the edit takes typing even over a read-only field; while
// a row is inserted it does not.
TEST_F(LedgerEditTest, OnUpdateDataOfACardWritesOrRefuses) {
  std::vector<AnsiString> reported;
  Application->OnException = [&](TObject*, Exception* e) { reported.push_back(e->Message()); };
  struct Reset {
    ~Reset() { Application->OnException = nullptr; }
  } reset;
  // The handler keeps what it is given for a read-only field.
  Integer calls = 0;
  AnsiString kept;
  Edit->OnUpdateData = [&](TObject*, bool& handled) {
    ++calls;
    handled = true;
    TField* name = Clients->FieldByName("NAMEP");
    if (name->ReadOnly()) {
      kept = Edit->Text();
      return;
    }
    const AnsiString typed = AnsiUpperCase(Trim(Edit->Text()));
    if (typed.empty())
      throw Exception("Укажите наименование"_a);
    name->SetAsString(typed);
    Edit->SetText(typed);
  };
  const TModalResult result = ShowModalWith([&] {
    PressKey(VK_END);
    TypeText(" плюс"_a);
    PressKey(VK_TAB);
    EXPECT_EQ(GetFocus(), Other->Handle());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Clients->FieldByName("NAMEP")->AsString(), "ООО \"АЛЬФА\" ПЛЮС"_a);
    EXPECT_EQ(Edit->Text(), "ООО \"АЛЬФА\" ПЛЮС"_a);

    PressKey(VK_TAB, {ssShift});
    PressKey('A', {ssCtrl});
    PressKey(VK_DELETE);
    PressKey(VK_TAB);
    EXPECT_EQ(GetFocus(), Edit->Handle()) << "a refused text let the focus go";
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], "Укажите наименование"_a);
    EXPECT_EQ(Clients->FieldByName("NAMEP")->AsString(), "ООО \"АЛЬФА\" ПЛЮС"_a);
    PressKey(VK_ESCAPE);
    EXPECT_EQ(Edit->Text(), "ООО \"АЛЬФА\" ПЛЮС"_a);
    EXPECT_EQ(Form->ModalResult(), mrNone) << "Esc in the edit closed the card";
    PressKey(VK_TAB);
    EXPECT_EQ(GetFocus(), Other->Handle());
    Clients->Post();

    Clients->FieldByName("NAMEP")->SetReadOnly(true);
    Clients->Edit();
    PressKey(VK_TAB, {ssShift});
    PressKey(VK_END);
    TypeText("!");
    EXPECT_EQ(Edit->Text(), "ООО \"АЛЬФА\" ПЛЮС!"_a) << "no typing while the row is edited";
    PressKey(VK_TAB);
    Clients->Cancel();
    Clients->InsertSQL()->SetText(
        "insert into S_KLIEN (NMR, KLIEN, NAMEP) values (:NMR, :KLIEN, :NAMEP)");
    Clients->Append();
    PressKey(VK_TAB, {ssShift});
    TypeText("Новый"_a);
    EXPECT_EQ(Edit->Text(), "") << "typing into a read-only field of a new row";
    Clients->Cancel();
    Clients->FieldByName("NAMEP")->SetReadOnly(false);
  });
  EXPECT_EQ(result, mrCancel);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(kept, "ООО \"АЛЬФА\" ПЛЮС!"_a);
  EXPECT_EQ(StoredName(1101), "ООО \"АЛЬФА\" ПЛЮС"_a);
}

// The buttons of an edit on a card shown modally, worked by the pointer: an
// extra button with a menu shows the menu under itself, the keys choose an
// entry, no drop-down opens and the button does not stay pressed; the main
// button's first click opens the drop-down, the second closes it, and a
// press on it released away from it (the pointer moved off in steps) keeps
// the drop-down open.
using EditButtonsOnACardTest = FocusedEditFixture<TDropDownEdit>;

TEST_F(EditButtonsOnACardTest, AMenuButtonAndTheDropDownButtonByThePointer) {
  Edit->EditButton()->SetVisible(true);
  TEditButtonXo* extra = Edit->EditButtons()->Add();
  extra->SetStyle(ebsEllipsisXo);
  auto* menu = new TPopupMenu(Form);
  std::vector<AnsiString> chosen;
  for (const AnsiString& caption : {"Копировать"_a, "Очистить"_a}) {
    auto* item = new TMenuItem(Form);
    item->SetCaption(caption);
    item->OnClick = [&chosen, caption](TObject*) { chosen.push_back(caption); };
    menu->Items()->Add(item);
  }
  extra->SetDropdownMenu(menu);
  const TModalResult result = ShowModalWith([&] {
    TEditButtonControlXo* extraControl = Edit->ButtonControl(1);
    const TPoint onExtra =
        extraControl->ClientToScreen(Point(extraControl->Width() / 2, extraControl->Height() / 2));
    // The user works the menu once it is open, inside its own loop.
    menu->OnPopup = [](TObject*) {
      PostInput([] {
        PressKey(VK_DOWN);
        PressKey(VK_DOWN);
        PressKey(VK_RETURN);
      });
    };
    SystemClick(Form->Handle(), OnForm(onExtra));
    Application->ProcessMessages();
    EXPECT_EQ(chosen, std::vector<AnsiString>{"Очистить"_a});
    const TPoint underTheButton = extraControl->ClientToScreen(Point(0, extraControl->Height()));
    EXPECT_EQ(menu->PopupPoint().X, underTheButton.X);
    EXPECT_EQ(menu->PopupPoint().Y, underTheButton.Y);
    EXPECT_EQ(Edit->Calls, "") << "the menu's button opened the drop-down";
    EXPECT_NE(extraControl->GetButtonState(), kButtonStatePressed);
    EXPECT_EQ(GetFocus(), Edit->Handle());

    SystemClick(Form->Handle(), OnForm(OnButton()));
    Application->ProcessMessages();
    EXPECT_EQ(Edit->Calls, "D");
    SystemClick(Form->Handle(), OnForm(OnButton()));
    Application->ProcessMessages();
    EXPECT_EQ(Edit->Calls, "DC") << "the second click did not close the drop-down";
    SystemDrag(Form->Handle(), OnForm(OnButton()), OnForm(OnText()),
               [] { Application->ProcessMessages(); });
    Application->ProcessMessages();
    EXPECT_EQ(Edit->Calls, "DCD") << "released away from the button the drop-down closed";
    PressKey(VK_ESCAPE);
    EXPECT_EQ(Edit->Calls, "DCDC");
    EXPECT_EQ(Form->ModalResult(), mrNone);
  });
  EXPECT_EQ(result, mrCancel);
}

// A long Cyrillic name pasted over the name stops at the column's room and
// is stored; Ctrl+X of a part starts the edit too; into a read-only edit
// nothing is pasted and the row is not put into editing.
TEST_F(LedgerEditTest, PastedAndCutTextsReachTheRow) {
  AnsiString pasted;
  for (int i = 0; i < 10; ++i)
    pasted += "Предприятие "_a;
  Clipboard()->SetAsText(pasted);
  PressKey('A', {ssCtrl});
  PressKey('V', {ssCtrl});
  EXPECT_EQ(Clients->State(), dsEdit);
  EXPECT_EQ(Edit->Text(), pasted.substr(0, 90));
  PressKey(VK_TAB);
  Clients->Post();
  EXPECT_EQ(StoredName(1101), pasted.substr(0, 90));

  PressKey(VK_TAB, {ssShift});
  PressKey(VK_HOME);
  for (int i = 0; i < 12; ++i)
    PressKey(VK_RIGHT, {ssShift});
  PressKey('X', {ssCtrl});
  EXPECT_EQ(Clipboard()->AsText(), "Предприятие "_a);
  PressKey(VK_TAB);
  Clients->Post();
  EXPECT_EQ(StoredName(1101), pasted.substr(12, 78));

  Edit->SetReadOnly(true);
  PressKey(VK_TAB, {ssShift});
  PressKey('V', {ssCtrl});
  EXPECT_EQ(Edit->Text(), pasted.substr(12, 78));
  EXPECT_EQ(Clients->State(), dsBrowse);
}

// A button handler that fails: the error is reported, the button does not
// stay pressed, and the next click runs the handler again.
TEST_F(EditButtonsOnACardTest, AButtonWhoseHandlerFailsIsClickedAgain) {
  std::vector<AnsiString> reported;
  Application->OnException = [&](TObject*, Exception* e) { reported.push_back(e->Message()); };
  struct Reset {
    ~Reset() { Application->OnException = nullptr; }
  } reset;
  TEditButtonXo* pick = Edit->EditButtons()->Add();
  pick->SetStyle(ebsEllipsisXo);
  Integer clicks = 0;
  pick->OnClick = [&](TObject*, bool& handled) {
    ++clicks;
    handled = true;
    if (clicks == 1)
      throw Exception("Справочник недоступен"_a);
  };
  const TModalResult result = ShowModalWith([&] {
    TEditButtonControlXo* control = Edit->ButtonControl(1);
    const TPoint onPick =
        control->ClientToScreen(Point(control->Width() / 2, control->Height() / 2));
    for (int i = 1; i <= 2; ++i) {
      SystemClick(Form->Handle(), OnForm(onPick));
      Application->ProcessMessages();
      EXPECT_EQ(clicks, i);
      EXPECT_NE(control->GetButtonState(), kButtonStatePressed) << i;
      EXPECT_EQ(GetCaptureControl(), nullptr) << i;
    }
    EXPECT_EQ(Edit->Calls, "");
    EXPECT_EQ(reported, std::vector<AnsiString>{"Справочник недоступен"_a});
    EXPECT_EQ(Form->ModalResult(), mrNone);
  });
  EXPECT_EQ(result, mrCancel);
}

// A text set from code on an edit whose rows cannot be changed (a query
// without an update statement) raises and changes nothing; typing there
// changes nothing either.
TEST_F(LedgerEditTest, TextFromCodeOnRowsThatCannotChangeRaises) {
  Clients->Close();
  Clients->UpdateSQL()->Clear();
  Clients->Open();
  EXPECT_THROW(Edit->SetText("Другое имя"_a), Exception);
  EXPECT_EQ(Edit->Text(), "ООО \"Альфа\""_a);
  EXPECT_EQ(Clients->State(), dsBrowse);
  TypeText("z");
  EXPECT_EQ(Edit->Text(), "ООО \"Альфа\""_a);
  EXPECT_EQ(Clients->State(), dsBrowse);
}

// With AutoSize the edit's height follows its font and a taller image list
// each time either changes: the font's character height or the images'
// height, with the border's room.
TEST_F(UnboundEditTest, HeightFollowsTheFontAndTheImages) {
  ASSERT_TRUE(Edit->AutoSize());
  auto fits = [this](Integer content) {
    return (Edit->Ctl3D() ? 8 : 6) * GetSystemMetrics(SM_CYBORDER) + content;
  };
  auto textHeight = [this] { return Edit->Font()->TextMetric().tmHeight; };
  EXPECT_EQ(Edit->Height(), fits(textHeight()));
  const Integer small = Edit->Height();
  Edit->Font()->SetHeight(-24);
  Application->ProcessMessages();
  EXPECT_GT(Edit->Height(), small) << "a larger font left the edit as high";
  EXPECT_EQ(Edit->Height(), fits(textHeight()));
  TImageList images(40, 40);
  Edit->SetImages(&images);
  Application->ProcessMessages();
  EXPECT_EQ(Edit->Height(), fits(40)) << "taller images left the edit as high";
  Edit->EditImage()->SetUseImageHeight(false);
  Application->ProcessMessages();
  EXPECT_EQ(Edit->Height(), fits(textHeight()));
  Edit->SetImages(nullptr);
  Edit->Font()->SetHeight(-12);
  Application->ProcessMessages();
  EXPECT_EQ(Edit->Height(), small) << "the smaller font again left the edit high";
}
}  // namespace
