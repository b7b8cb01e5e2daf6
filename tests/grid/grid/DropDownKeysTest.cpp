// Enter and Esc pressed in an open drop-down of an editor on a modal dialog
// belong to the drop-down, whatever its kind: Esc closes it, Enter closes it
// taking its choice, and neither runs the dialog's Esc action nor presses
// its default button. With the drop-down closed they reach the dialog.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "grid/editors/DBComboBoxXo.h"
#include "grid/editors/DBDateTimeEditXo.h"
#include "grid/editors/DBLookupXo.h"
#include "grid/editors/DBNumberEditXo.h"
#include "grid/editors/DropDownListsXo.h"
#include "grid/grid/DBGridXoCenter.h"
#include "platform/data/FieldTypes.h"
#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/ui/ActnList.h"
#include "tests/platform/data/MemoryDataSet.h"
#include "tests/platform/ui/ListsTestHelpers.h"

namespace {

// One kind of drop-down: the editor that has it (placed on the dialog, with
// a value), the keys that open it, whether it is open, and the keys that
// move its choice before Enter takes it.
struct TDropDownKind {
  const char* Name;
  std::function<TCustomDBEditXo*(TForm* dialog)> Make;
  std::function<void(TCustomDBEditXo*)> Open;
  std::function<bool(TCustomDBEditXo*)> Shown;
  std::function<void()> Choose;
  AnsiString Chosen;  // the editor's text once Enter took the choice
};

void OpenByAltDown(TCustomDBEditXo*) {
  PressAltKey(VK_DOWN);
}

// The lookup combo box's list style: a click on its text opens the list.
void OpenByAClickOnTheText(TCustomDBEditXo* edit) {
  ClickAt(edit->Handle(), 5, 5);
}

template <typename TEdit>
TEdit* AddEditor(TForm* dialog) {
  auto* edit = new TEdit(dialog);
  edit->SetParent(dialog);
  edit->SetBounds(10, 10, 200, 22);
  return edit;
}

TCustomDBEditXo* ComboWithQuarters(TForm* dialog) {
  auto* combo = AddEditor<TDBComboBoxXo>(dialog);
  for (const AnsiString& quarter : {"Первый квартал"_a, "Второй квартал"_a, "Третий квартал"_a})
    combo->Items()->Add(quarter);
  for (const char* key : {"1", "2", "3"})
    combo->KeyItems()->Add(key);
  combo->SetValue("1");
  return combo;
}

TCustomDBEditXo* DateOfTheTenth(TForm* dialog) {
  auto* date = AddEditor<TDBDateTimeEditXo>(dialog);
  date->SetValue(EncodeDate(2024, 3, 10));
  return date;
}

TCustomDBEditXo* DateWithRecentDates(TForm* dialog) {
  auto* date = AddEditor<TDBDateTimeEditXo>(dialog);
  date->MRUList()->SetActive(true);
  for (const char* recent : {"15.03.2024", "15.04.2024", "16.01.2024"})
    date->MRUList()->Items()->Add(recent);
  return date;
}

TCustomDBEditXo* AmountWithCalculator(TForm* dialog) {
  auto* amount = AddEditor<TDBNumberEditXo>(dialog);
  amount->EditButton()->SetStyle(ebsDropDownXo);
  amount->EditButton()->SetVisible(true);
  return amount;
}

// A lookup combo box over a book entry's client, the clients as its list.
TCustomDBEditXo* ClientLookup(TForm* dialog) {
  GridCenter();  // installs the drop-down grid
  auto* clients = new TMemoryDataSet(dialog);
  clients->FieldDefs()->Add("ID", ftInteger);
  clients->FieldDefs()->Add("NAME", ftString, 30);
  clients->Open();
  clients->AppendRecord({1, "ООО Ромашка"_a});
  clients->AppendRecord({2, "ИП Петров"_a});
  clients->AppendRecord({3, "ЗАО Берёзка"_a});
  auto* book = new TMemoryDataSet(dialog);
  book->FieldDefs()->Add("KLIEN_ID", ftInteger);
  book->Open();
  book->AppendRecord({2});
  auto* clientSource = new TDataSource(dialog);
  clientSource->SetDataSet(clients);
  auto* bookSource = new TDataSource(dialog);
  bookSource->SetDataSet(book);
  auto* lookup = AddEditor<TDBLookupComboboxXo>(dialog);
  lookup->SetDataSource(bookSource);
  lookup->SetDataField("KLIEN_ID");
  lookup->SetListSource(clientSource);
  lookup->SetKeyField("ID");
  lookup->SetListField("NAME");
  book->Edit();
  return lookup;
}

template <typename TEdit>
bool ListShown(TCustomDBEditXo* edit) {
  return static_cast<TEdit*>(edit)->ListShown();
}

const TDropDownKind kDropDownKinds[] = {
    {"list", ComboWithQuarters, OpenByAltDown, ListShown<TDBComboBoxXo>, [] { PressKey(VK_DOWN); },
     "Второй квартал"_a},
    {"calendar", DateOfTheTenth, OpenByAltDown,
     [](TCustomDBEditXo* e) { return static_cast<TDBDateTimeEditXo*>(e)->CalendarShown(); },
     [] { PressKey(VK_RIGHT); }, "11.03.2024"},
    {"recent dates", DateWithRecentDates,
     [](TCustomDBEditXo*) {
       PressKey('A', {ssCtrl});
       TypeText("15");
     },
     [](TCustomDBEditXo* e) { return e->MRUList()->DroppedDown(); }, [] { PressKey(VK_DOWN); },
     "15.03.2024"},
    {"calculator", AmountWithCalculator, OpenByAltDown,
     [](TCustomDBEditXo* e) { return static_cast<TDBNumberEditXo*>(e)->CalculatorShown(); },
     [] { TypeText("42"); }, "42"},
    {"lookup grid", ClientLookup, OpenByAClickOnTheText, ListShown<TDBLookupComboboxXo>,
     [] { PressKey(VK_DOWN); }, "ЗАО Берёзка"_a},
};

// The dialog as the program's cards have it: an action that Esc runs and a
// default button that Enter presses; the user's steps run in its modal
// loop.
struct DropDownKeysTest : testing::Test {
  TFormatSettings Saved = FormatSettings;
  std::unique_ptr<TForm> Dialog;
  TTestButton* Ok = nullptr;
  int Escapes = 0;

  void SetUp() override {
    FormatSettings = TFormatSettings::Create();
    SetNowSource([] { return EncodeDate(2024, 3, 10) + EncodeTime(9, 30, 0, 0); });
  }
  void TearDown() override {
    Dialog.reset();
    SetNowSource(nullptr);
    FormatSettings = Saved;
  }

  void MakeDialog() {
    Dialog.reset(TCustomForm::Create<TForm>(nullptr));
    Dialog->SetClientSize(320, 200);
    Dialog->Font()->SetName("DejaVu Sans");
    Dialog->Font()->SetHeight(-12);
    auto* actions = new TActionList(Dialog.get());
    auto* escape = new TAction(Dialog.get());
    escape->SetActionList(actions);
    escape->SetShortCut(ShortCut(VK_ESCAPE, {}));
    escape->OnExecute = [this](TObject*) { ++Escapes; };
    Ok = new TTestButton(Dialog.get());
    Ok->SetParent(Dialog.get());
    Ok->SetBounds(120, 160, 75, 25);
    Ok->Default = true;
    Ok->ModalResult = mrOk;
  }

  // Shows the dialog modally with the steps run in its loop; a step that
  // went wrong leaves the dialog up, which then ends with mrAbort.
  TModalResult ShowWith(std::function<void()> steps) {
    PostInput([this, steps] {
      steps();
      if (Dialog->ModalResult() == mrNone)
        Dialog->SetModalResult(mrAbort);
    });
    return Dialog->ShowModal();
  }
};

TEST_F(DropDownKeysTest, EnterAndEscStayWithTheOpenDropDownOfEveryKind) {
  for (const TDropDownKind& kind : kDropDownKinds) {
    SCOPED_TRACE(kind.Name);
    MakeDialog();
    TCustomDBEditXo* edit = kind.Make(Dialog.get());
    Escapes = 0;
    const TModalResult result = ShowWith([&] {
      edit->SetFocus();
      Application->ProcessMessages();
      // Closed, Esc runs the dialog's action.
      PressKey(VK_ESCAPE);
      EXPECT_EQ(Escapes, 1);

      kind.Open(edit);
      ASSERT_TRUE(kind.Shown(edit));
      const AnsiString opened = edit->Text();
      PressKey(VK_ESCAPE);
      EXPECT_FALSE(kind.Shown(edit));
      EXPECT_EQ(edit->Text(), opened);

      kind.Open(edit);
      ASSERT_TRUE(kind.Shown(edit));
      kind.Choose();
      ASSERT_TRUE(kind.Shown(edit));
      PressKey(VK_RETURN);
      EXPECT_FALSE(kind.Shown(edit));
      EXPECT_EQ(edit->Text(), kind.Chosen);
      EXPECT_EQ(Escapes, 1);
      EXPECT_EQ(Ok->Clicks, 0);
      ASSERT_EQ(Dialog->ModalResult(), mrNone);

      // Closed, Enter presses the default button.
      PressKey(VK_RETURN);
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(Ok->Clicks, 1);
  }
}

}  // namespace
