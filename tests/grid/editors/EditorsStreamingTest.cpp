// The editors written to a component stream and read into new ones, with
// the objects they own and the components they refer to; their properties
// reached by name as the script adapters and the inspector reach them.
#include "grid/editors/EditorsStreaming.h"

#include <gtest/gtest.h>

#include "grid/editors/CalculatorXo.h"
#include "grid/editors/DBCheckBoxXo.h"
#include "grid/editors/DBComboBoxXo.h"
#include "grid/editors/DBCtrlsXo.h"
#include "grid/editors/DBDateTimeEditXo.h"
#include "grid/editors/DBLookupXo.h"
#include "grid/editors/DBNumberEditXo.h"
#include "platform/data/DataLinks.h"
#include "platform/ui/ActnList.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/Menus.h"
#include "tests/support/StreamTable.h"

using namespace stream_table;

namespace {

std::unique_ptr<TComponent> MakeRoot() {
  auto root = std::make_unique<TComponent>();
  root->SetName("Form");
  (new TDataSource(root.get()))->SetName("ds");
  (new TDataSource(root.get()))->SetName("list");
  (new TImageList(root.get()))->SetName("images");
  (new TImageList(root.get()))->SetName("hot");
  (new TAction(root.get()))->SetName("action");
  (new TPopupMenu(root.get()))->SetName("menu");
  return root;
}

// A date-time editor with one extra button.
TComponent* MakeDateEdit(TComponent* root) {
  auto* edit = new TDBDateTimeEditXo(root);
  edit->SetName("date");
  edit->EditButtons()->Add();
  return edit;
}

// An unbound edit with one button of its own.
TComponent* MakeEdit(TComponent* root) {
  auto* edit = new TDBEditXo(root);
  edit->SetName("edit");
  edit->EditButtons()->Add();
  return edit;
}

TComponent* MakeCombo(TComponent* root) {
  auto* combo = new TDBComboBoxXo(root);
  combo->SetName("combo");
  return combo;
}

// A number editor with one extra button.
TComponent* MakeNumberEdit(TComponent* root) {
  auto* edit = new TDBNumberEditXo(root);
  edit->SetName("number");
  edit->EditButtons()->Add();
  return edit;
}

TComponent* MakeCheckBox(TComponent* root) {
  auto* box = new TDBCheckBoxXo(root);
  box->SetName("check");
  return box;
}

TComponent* MakeCalculator(TComponent* root) {
  auto* calculator = new TPopupCalculatorXo(root);
  calculator->SetName("calculator");
  return calculator;
}

TComponent* MakeLookupCombo(TComponent* root) {
  auto* combo = new TDBLookupComboboxXo(root);
  combo->SetName("lookup");
  return combo;
}

}  // namespace

// Each editor with its stored values off their defaults is written, read
// into a new one and compared value by value; the stream holds exactly the
// values that differ from their defaults and pass their stored rules.
TEST(EditorStreams, EditorsStoreTheirPublishedProperties) {
  const std::vector<TStreamCase> cases = {
      {"TDBEditXo",
       MakeEdit,
       {{"Alignment", "taRightJustify"},
        {"AlwaysShowBorder", "True"},
        {"Flat", "True"},
        {"HighlightRequired", "True"},
        {"ReadOnly", "True"},
        {"ShowHint", "True"},
        {"Tooltips", "True"},
        {"WantReturns", "True"},
        {"WantTabs", "True"},
        {"WordWrap", "True"},
        {"DataSource", "ds"},
        {"Images", "images"},
        {"EditButtons[0].Hint", "Pick"},
        {"EditButtons[0].Width", "18"},
        {"EmptyDataInfo.Text", "(none)"},
        {"EmptyDataInfo.ParentFont", "False"},
        {"EmptyDataInfo.Alignment", "taCenter"},
        {"MRUList.Active", "True"},
        {"MRUList.AutoAdd", "False"},
        {"MRUList.CaseSensitive", "True"},
        {"MRUList.Items", "one\ntwo\n"},
        {"MRUList.Limit", "5"},
        {"MRUList.Rows", "3"}},
       {"Alignment",
        "AlwaysShowBorder",
        "Flat",
        "HighlightRequired",
        "ReadOnly",
        "ShowHint",
        "Tooltips",
        "WantReturns",
        "WantTabs",
        "WordWrap",
        "DataSource",
        "Images",
        "EditButtons",
        "EmptyDataInfo.Text",
        "EmptyDataInfo.ParentFont",
        "EmptyDataInfo.Alignment",
        "EmptyDataInfo.AlignmentIsStored",
        "MRUList.Active",
        "MRUList.AutoAdd",
        "MRUList.CaseSensitive",
        "MRUList.Items.Strings",
        "MRUList.Limit",
        "MRUList.Rows"},
       {"OnCheckDrawRequiredState", "OnGetImageIndex", "OnUpdateData", "Visible"},
       {},
       {"EmptyDataInfo.Alignment", "EmptyDataInfo.AlignmentIsStored"}},
      {"TDBDateTimeEditXo",
       MakeDateEdit,
       {{"Kind", "dtkDateTimeXo"},
        {"Flat", "True"},
        {"DataSource", "ds"},
        {"Images", "images"},
        {"EditButtons[0].Width", "16"},
        {"MRUList.Active", "True"},
        {"MRUList.Limit", "9"}},
       {"Kind", "Flat", "DataSource", "Images", "EditButtons", "MRUList.Active", "MRUList.Limit"},
       {"OnButtonClick", "OnButtonDown", "OnCheckDrawRequiredState", "OnGetImageIndex",
        "OnUpdateData", "OnCloseUp", "OnDropDown", "Visible"}},
      // The text of an edit that keeps its own value.
      {"TDBEditXo unbound", MakeEdit, {{"Text", "Draft"}}, {"EditButtons", "Text"}},
      // A key-mode combo: it shows Items and stores their keys.
      // A button's action, menu and image lists travel by their names.
      {"TDBEditXo buttons",
       MakeEdit,
       {{"EditButtons[0].Action", "action"},
        {"EditButtons[0].DropdownMenu", "menu"},
        {"EditButtons[0].Style", "ebsGlyphXo"},
        {"EditButtons[0].Images.NormalImages", "images"},
        {"EditButtons[0].Images.HotImages", "hot"},
        {"EditButtons[0].Images.PressedImages", "hot"},
        {"EditButtons[0].Images.DisabledImages", "images"},
        {"EditButtons[0].Images.HotIndex", "2"}},
       {"EditButtons"},
       {"EditButtons[0].Glyph"}},
      {"TDBComboBoxXo",
       MakeCombo,
       {{"Alignment", "taCenter"},
        {"Flat", "True"},
        {"HighlightRequired", "True"},
        {"ReadOnly", "True"},
        {"WantTabs", "True"},
        {"DataField", "CITY"},
        {"DataSource", "ds"},
        {"Images", "images"},
        {"Items", "Moscow\nMonaco\n"},
        {"KeyItems", "1\n2\n"},
        {"DropDownBox.Align", "daCenter"},
        {"DropDownBox.AutoDrop", "True"},
        {"DropDownBox.Rows", "12"},
        {"DropDownBox.Sizable", "True"},
        {"DropDownBox.Width", "-1"},
        {"EmptyDataInfo.Text", "(none)"},
        {"MRUList.Limit", "5"}},
       {"Alignment", "Flat", "HighlightRequired", "ReadOnly", "WantTabs", "DataField", "DataSource",
        "Images", "Items.Strings", "KeyItems.Strings", "DropDownBox.Align", "DropDownBox.AutoDrop",
        "DropDownBox.Rows", "DropDownBox.Sizable", "DropDownBox.Width", "EmptyDataInfo.Text",
        "MRUList.Limit"},
       {"AlwaysShowBorder", "EditButtons", "ShowHint", "Text", "Tooltips", "Visible", "WantReturns",
        "WordWrap", "OnCheckDrawRequiredState", "OnGetImageIndex", "OnUpdateData", "OnCloseUp",
        "OnDropDown", "OnGetItemImageIndex", "OnNotInList"},
       {},
       {"EmptyDataInfo.Alignment", "EmptyDataInfo.AlignmentIsStored"}},
      // An unbound text-mode combo keeps its typed text; its items are
      // suggestions.
      {"TDBComboBoxXo unbound",
       MakeCombo,
       {{"Items", "Moscow\nMonaco\n"}, {"Text", "Mos"}},
       {"Items.Strings", "Text"}},
      // An unbound key-mode combo keeps its chosen item.
      {"TDBComboBoxXo unbound key",
       MakeCombo,
       {{"Items", "Moscow\nMonaco\n"}, {"KeyItems", "1\n2\n"}, {"Text", "Monaco"}},
       {"Items.Strings", "KeyItems.Strings", "Text"}},
      {"TDBNumberEditXo",
       MakeNumberEdit,
       {{"Flat", "True"},
        {"DataSource", "ds"},
        {"DataField", "SUM"},
        {"DecimalPlaces", "4"},
        {"DisplayFormat", "#,##0.00"},
        {"currency", "True"},
        {"Increment", "0,5"},
        {"MaxValue", "1000"},
        {"MinValue", "-10"},
        {"EditButtons[0].Width", "20"}},
       {"Flat", "DataSource", "DataField", "DecimalPlaces", "DisplayFormat", "currency",
        "Increment", "MaxValue", "MinValue", "EditButtons"},
       {"Alignment", "EmptyDataInfo", "Images", "MRUList", "ReadOnly", "Value", "Visible",
        "OnCheckDrawRequiredState", "OnGetImageIndex", "OnUpdateData"}},
      // The limits the program assigned and the value of an unbound editor,
      // rounded to its places, are stored.
      {"TDBNumberEditXo unbound",
       MakeNumberEdit,
       {{"MinValue", "-5"}, {"MaxValue", "100"}, {"DecimalPlaces", "1"}, {"Value", "12,25"}},
       {"MinValue", "MaxValue", "DecimalPlaces", "Value", "EditButtons"}},
      {"TDBCheckBoxXo",
       MakeCheckBox,
       {{"Alignment", "taLeftJustify"},
        {"AllowGrayed", "True"},
        {"AlwaysShowBorder", "True"},
        {"Flat", "True"},
        {"ReadOnly", "True"},
        {"ValueChecked", "Yes;Y"},
        {"ValueUnchecked", "No;N"},
        {"DataField", "PAID"},
        {"DataSource", "ds"}},
       {"Alignment", "AllowGrayed", "AlwaysShowBorder", "Flat", "ReadOnly", "ValueChecked",
        "ValueUnchecked", "DataField", "DataSource"},
       {"Checked", "State"}},
      // An unbound box keeps its state; a grayed one stores it without
      // being checked.
      {"TDBCheckBoxXo unbound checked", MakeCheckBox, {{"Checked", "True"}}, {"Checked", "State"}},
      {"TDBCheckBoxXo unbound grayed",
       MakeCheckBox,
       {{"AllowGrayed", "True"}, {"State", "cbGrayed"}},
       {"AllowGrayed", "State"}},
      {"TDBLookupComboboxXo",
       MakeLookupCombo,
       {{"DataField", "CITY_ID"},
        {"DataSource", "ds"},
        {"KeyField", "ID"},
        {"ListField", "NAME;CODE"},
        {"ListFieldIndex", "1"},
        {"ListSource", "list"},
        {"Style", "csDropDownXo"},
        {"Flat", "True"},
        {"DropDownBox.Align", "daRight"},
        {"DropDownBox.AutoDrop", "True"},
        {"DropDownBox.AutoFitColWidths", "False"},
        {"DropDownBox.Rows", "12"},
        {"DropDownBox.ShowTitles", "True"},
        {"DropDownBox.Sizable", "True"},
        {"DropDownBox.UseMultiTitle", "True"},
        {"DropDownBox.Width", "-1"},
        {"DropDownBox.ListSource", "ds"},
        {"DropDownBox.SpecRow.CellsText", "(all)"},
        {"DropDownBox.SpecRow.Visible", "True"}},
       {"DataField", "DataSource", "KeyField", "ListField", "ListFieldIndex", "ListSource", "Style",
        "Flat", "DropDownBox.Align", "DropDownBox.AutoDrop", "DropDownBox.AutoFitColWidths",
        "DropDownBox.Rows", "DropDownBox.ShowTitles", "DropDownBox.Sizable",
        "DropDownBox.UseMultiTitle", "DropDownBox.Width", "DropDownBox.ListSource",
        "DropDownBox.SpecRow.CellsText", "DropDownBox.SpecRow.Visible"},
       {"Alignment", "EditButtons", "EmptyDataInfo", "Images", "MRUList", "ReadOnly", "Visible",
        "OnButtonClick", "OnButtonDown", "OnCloseUp", "OnDropDown", "OnKeyValueChanged",
        "OnNotInList", "OnCheckDrawRequiredState", "OnGetImageIndex", "OnUpdateData"}},
      {"TPopupCalculatorXo",
       MakeCalculator,
       {},
       {"ClientHeight", "ClientWidth"},
       {"Panel1", "TextBox", "spEqual"}},
  };
  for (const TStreamCase& c : cases)
    try {
      RoundTrip(c, MakeRoot);
    } catch (const Exception& e) {
      ADD_FAILURE() << c.Title << ": " << e.Message();
    }
}

// Every editor publishes the properties its form stores and the inspector
// and the scripts reach by name; the number editor and the lookup combo box
// do not publish Text, and the lookup combo box not Value either.
TEST(EditorStreams, EveryEditorPublishesItsProperties) {
  auto root = MakeRoot();
  auto* date = new TDBDateTimeEditXo(root.get());
  auto* number = new TDBNumberEditXo(root.get());
  auto* lookup = new TDBLookupComboboxXo(root.get());
  const std::vector<const char*> edit = {
      "Alignment", "DataField", "DataSource", "EditButtons",   "Flat",
      "Images",    "MRUList",   "ReadOnly",   "OnButtonClick", "OnUpdateData"};
  const struct {
    TObject* editor;
    std::vector<const char*> names;
  } cases[] = {
      {date, {}},
      {number,
       {"DecimalPlaces", "DisplayFormat", "currency", "Increment", "MaxValue", "MinValue",
        "Value"}},
      {lookup,
       {"DropDownBox", "KeyField", "ListField", "ListFieldIndex", "ListSource", "Style",
        "OnCloseUp", "OnDropDown", "OnKeyValueChanged", "OnNotInList"}},
  };
  for (const auto& c : cases) {
    std::vector<const char*> names = edit;
    names.insert(names.end(), c.names.begin(), c.names.end());
    for (const char* name : names)
      EXPECT_NE(GetPropInfo(c.editor, name), nullptr) << c.editor->ClassName() << "." << name;
  }
  EXPECT_EQ(GetPropInfo(number, "Text"), nullptr);
  EXPECT_EQ(GetPropInfo(lookup, "Text"), nullptr);
  EXPECT_EQ(GetPropInfo(lookup, "Value"), nullptr);
}

// A button's glyph is stored as its bitmap and drawn the same after
// reading.
TEST(EditorStreams, AButtonsGlyphTravelsWithItsEditor) {
  auto root = MakeRoot();
  auto* edit = static_cast<TDBEditXo*>(MakeEdit(root.get()));
  TBitmap glyph;
  glyph.SetSize(4, 3);
  glyph.Canvas()->SetPixels(0, 0, clRed);
  glyph.Canvas()->SetPixels(3, 2, clBlue);
  edit->EditButtons()->Items(0)->SetGlyph(&glyph);
  const TRecords records = Write(root.get(), edit);

  auto readRoot = MakeRoot();
  auto* read = static_cast<TDBEditXo*>(MakeEdit(readRoot.get()));
  Read(readRoot.get(), read, records);
  TBitmap* readGlyph = read->EditButtons()->Items(0)->Glyph();
  ASSERT_EQ(readGlyph->Width(), 4);
  ASSERT_EQ(readGlyph->Height(), 3);
  EXPECT_EQ(readGlyph->Canvas()->Pixels(0, 0), clRed);
  EXPECT_EQ(readGlyph->Canvas()->Pixels(3, 2), clBlue);
  EXPECT_EQ(readGlyph->Canvas()->Pixels(1, 1), glyph.Canvas()->Pixels(1, 1));

  // An empty glyph is not stored.
  const auto holdsGlyph = [](const TRecords& stored) {
    for (const auto& record : stored)
      if (record.second.find("Glyph.Data") != std::string::npos)
        return true;
    return false;
  };
  EXPECT_TRUE(holdsGlyph(records));
  auto plainRoot = MakeRoot();
  EXPECT_FALSE(holdsGlyph(Write(plainRoot.get(), MakeEdit(plainRoot.get()))));
}
