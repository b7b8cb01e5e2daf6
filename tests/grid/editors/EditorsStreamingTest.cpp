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
#include "grid/editors/MemTableIndexes.h"
#include "grid/editors/MemTableRecords.h"
#include "grid/grid/DBLookupGridsXo.h"
#include "platform/data/DataLinks.h"
#include "platform/runtime/DateTime.h"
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

TComponent* MakeMemTable(TComponent* root) {
  auto* table = new TMemTableDataXo(root);
  table->SetName("table");
  return table;
}

// A field of class F in a structure of its own.
template <typename F>
TComponent* MakeField(TComponent* root) {
  return (new TMTDataStructXo(root))->CreateField<F>();
}

TComponent* MakeLookupCombo(TComponent* root) {
  auto* combo = new TDBLookupComboboxXo(root);
  combo->SetName("lookup");
  return combo;
}

// A lookup combo box whose drop-down grid has one column of its own.
TComponent* MakeLookupComboWithColumn(TComponent* root) {
  InstallLookupDropDownGrid();
  auto* combo = static_cast<TDBLookupComboboxXo*>(MakeLookupCombo(root));
  combo->DropDownBox()->Columns()->Add();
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
        {"EditButton.Width", "20"},
        {"EditButtons[0].Width", "16"},
        {"MRUList.Active", "True"},
        {"MRUList.Limit", "9"}},
       // The main button is shown and Alt+Down presses it, as its class
       // starts: only its width is written.
       {"Kind", "Flat", "DataSource", "Images", "EditButton.Width", "EditButtons", "MRUList.Active",
        "MRUList.Limit"},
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
        {"DropDownBox.SpecRow.Color", "255"},
        {"DropDownBox.SpecRow.Value", "0"},
        {"DropDownBox.SpecRow.Visible", "True"}},
       {"DataField",
        "DataSource",
        "KeyField",
        "ListField",
        "ListFieldIndex",
        "ListSource",
        "Style",
        "Flat",
        "DropDownBox.Align",
        "DropDownBox.AutoDrop",
        "DropDownBox.AutoFitColWidths",
        "DropDownBox.Rows",
        "DropDownBox.ShowTitles",
        "DropDownBox.Sizable",
        "DropDownBox.UseMultiTitle",
        "DropDownBox.Width",
        "DropDownBox.ListSource",
        "DropDownBox.SpecRow.CellsText",
        "DropDownBox.SpecRow.Color",
        "DropDownBox.SpecRow.Value",
        "DropDownBox.SpecRow.Visible"},
       {"DropDownBox.SpecRow.Font", "Alignment", "EditButtons", "EmptyDataInfo", "Images",
        "MRUList", "ReadOnly", "Visible", "OnButtonClick", "OnButtonDown", "OnCloseUp",
        "OnDropDown", "OnKeyValueChanged", "OnNotInList", "OnCheckDrawRequiredState",
        "OnGetImageIndex", "OnUpdateData"}},
      // The drop-down grid's own columns, options and local sorting.
      {"TDBLookupComboboxXo columns",
       MakeLookupComboWithColumn,
       {{"DropDownBox.Columns[0].FieldName", "NAME"},
        {"DropDownBox.Columns[0].Width", "120"},
        {"DropDownBox.Options", "[dlgColLinesXo,dlgRowLinesXo]"},
        {"DropDownBox.SortLocal", "True"}},
       {"DropDownBox.Columns", "DropDownBox.Options", "DropDownBox.SortLocal",
        "DropDownBox.SpecRow.CellsText"},
       {"OnDropDownBoxCheckButton", "OnDropDownBoxDrawColumnCell", "OnDropDownBoxGetCellParams",
        "OnDropDownBoxSortMarkingChanged", "OnDropDownBoxTitleBtnClick"}},
      {"TPopupCalculatorXo",
       MakeCalculator,
       {{"BorderStyle", "bsSingle"}, {"Color", "65535"}, {"PixelsPerInch", "120"}},
       {"BorderStyle", "ClientHeight", "ClientWidth", "Color", "PixelsPerInch"},
       {"Font", "OldCreateOrder", "Panel1", "TextBox", "spEqual"}},
  };
  for (const TStreamCase& c : cases)
    try {
      RoundTrip(c, MakeRoot);
    } catch (const Exception& e) {
      ADD_FAILURE() << c.Title << ": " << e.Message();
    }
}

// The in-memory table's generator and each field class: texts and the type
// of a field are always stored, a size only by a field that has one.
TEST(EditorStreams, MemTableFieldsStoreTheirPublishedProperties) {
  const std::vector<TStreamCase> cases = {
      {"TMemTableDataXo",
       MakeMemTable,
       {{"AutoIncrement.Step", "1"}, {"AutoIncrement.InitValue", "100"}},
       {"AutoIncrement.Step", "AutoIncrement.InitValue"}},
      {"TMTStringDataFieldXo",
       MakeField<TMTStringDataFieldXo>,
       {{"FieldName", "Наименование"},
        {"Alignment", "taCenter"},
        {"DisplayLabel", "Имя клиента"},
        {"DefaultExpression", "'нет'"},
        {"EditMask", "!>L"},
        {"DisplayWidth", "30"},
        {"Required", "True"},
        {"Visible", "False"},
        {"StringDataType", "fdtWideStringXo"},
        {"FixedChar", "True"},
        {"Transliterate", "False"},
        {"Size", "40"}},
       {"FieldName", "Alignment", "DisplayLabel", "DefaultExpression", "EditMask", "DisplayWidth",
        "Required", "Visible", "StringDataType", "FixedChar", "Transliterate", "Size"},
       {},
       {},
       {"DisplayWidth"}},
      {"TMTNumericDataFieldXo BCD",
       MakeField<TMTNumericDataFieldXo>,
       {{"FieldName", "SUMMA"},
        {"Alignment", "taLeftJustify"},
        {"NumericDataType", "fdtBCDXo"},
        {"AutoIncrement", "True"},
        {"DisplayFormat", "#,##0.00"},
        {"EditFormat", "0.00"},
        {"currency", "True"},
        {"MaxValue", "1000000,5"},
        {"MinValue", "-10"},
        {"Precision", "18"},
        {"Scale", "2"}},
       {"FieldName", "Alignment", "DisplayLabel", "DefaultExpression", "EditMask",
        "NumericDataType", "AutoIncrement", "DisplayFormat", "EditFormat", "currency", "MaxValue",
        "MinValue", "Precision", "Scale"},
       {"DisplayWidth", "Required", "Visible"},
       {},
       {"DisplayWidth"}},
      // An integer field has no size: its Scale is not stored.
      {"TMTNumericDataFieldXo integer",
       MakeField<TMTNumericDataFieldXo>,
       {{"FieldName", "ID"}},
       {"FieldName", "DisplayLabel", "DefaultExpression", "EditMask", "NumericDataType",
        "AutoIncrement", "DisplayFormat", "EditFormat", "currency", "MaxValue", "MinValue",
        "Precision"}},
      {"TMTDateTimeDataFieldXo",
       MakeField<TMTDateTimeDataFieldXo>,
       {{"FieldName", "DAT"}, {"DateTimeDataType", "fdtDateXo"}, {"DisplayFormat", "dd.mm.yyyy"}},
       {"FieldName", "DisplayLabel", "DefaultExpression", "EditMask", "DateTimeDataType",
        "DisplayFormat"}},
      {"TMTBlobDataFieldXo",
       MakeField<TMTBlobDataFieldXo>,
       {{"FieldName", "NOTE"},
        {"BlobType", "ftMemo"},
        {"GraphicHeader", "False"},
        {"Transliterate", "False"}},
       {"FieldName", "DisplayLabel", "DefaultExpression", "EditMask", "BlobType", "GraphicHeader",
        "Transliterate"}},
      {"TMTBooleanDataFieldXo",
       MakeField<TMTBooleanDataFieldXo>,
       {{"FieldName", "PAID"}, {"DisplayValues", "Да;Нет"}},
       {"FieldName", "DisplayLabel", "DefaultExpression", "EditMask", "DisplayValues"}},
      {"TMTInterfaceDataFieldXo",
       MakeField<TMTInterfaceDataFieldXo>,
       {{"FieldName", "LINK"}, {"InterfaceDataType", "fdtIDispatchXo"}},
       {"FieldName", "DisplayLabel", "DefaultExpression", "InterfaceDataType"}},
      {"TMTVariantDataFieldXo bytes",
       MakeField<TMTVariantDataFieldXo>,
       {{"FieldName", "HASH"}, {"VariantDataType", "fdtBytes"}, {"Size", "8"}},
       {"FieldName", "DisplayLabel", "DefaultExpression", "VariantDataType", "Size"}},
      // A Variant field has no size: nothing that would refuse its reading.
      {"TMTVariantDataFieldXo variant",
       MakeField<TMTVariantDataFieldXo>,
       {{"FieldName", "ANY"}},
       {"FieldName", "DisplayLabel", "DefaultExpression", "VariantDataType"}},
      {"TMTRefObjectFieldXo",
       MakeField<TMTRefObjectFieldXo>,
       {{"FieldName", "OBJ"}, {"Size", "4"}},
       {"FieldName", "DisplayLabel", "Size"}},
      {"TMTSQLTimeStampDataFieldXo",
       MakeField<TMTSQLTimeStampDataFieldXo>,
       {{"FieldName", "STAMP"},
        {"SQLTimeStampDataFieldType", "fdtOraTimeStampXo"},
        {"DisplayFormat", "hh:nn"}},
       {"FieldName", "DisplayLabel", "DefaultExpression", "EditMask", "SQLTimeStampDataFieldType",
        "DisplayFormat"}},
  };
  for (TStreamCase c : cases)
    try {
      // A field's component name follows its field name.
      c.Follow.insert("Name");
      RoundTrip(c, MakeRoot);
    } catch (const Exception& e) {
      ADD_FAILURE() << c.Title << ": " << e.Message();
    }
  // Fields without an edit mask or a default expression do not publish them.
  auto root = MakeRoot();
  EXPECT_EQ(GetPropInfo(MakeField<TMTInterfaceDataFieldXo>(root.get()), "EditMask"), nullptr);
  EXPECT_EQ(GetPropInfo(MakeField<TMTRefObjectFieldXo>(root.get()), "DefaultExpression"), nullptr);
}

namespace {

// ID (integer, auto-increment), NAME (string 30), SUMMA (currency), RATE
// (float), DAT (date), PAID (Boolean), NOTE (memo), PIC (blob), STAMP (time
// stamp), EXACT (FMT-BCD).
void MakeLedgerTable(TMemTableDataXo* table) {
  TMTDataStructXo* s = table->DataStruct();
  auto* id = s->CreateField<TMTNumericDataFieldXo>();
  id->SetFieldName("ID");
  id->SetAutoIncrement(true);
  auto* name = s->CreateField<TMTStringDataFieldXo>();
  name->SetFieldName("NAME");
  name->SetSize(30);
  auto* summa = s->CreateField<TMTNumericDataFieldXo>();
  summa->SetNumericDataType(TMTNumericDataTypeXo::fdtCurrencyXo);
  summa->SetFieldName("SUMMA");
  auto* rate = s->CreateField<TMTNumericDataFieldXo>();
  rate->SetNumericDataType(TMTNumericDataTypeXo::fdtFloatXo);
  rate->SetFieldName("RATE");
  auto* dat = s->CreateField<TMTDateTimeDataFieldXo>();
  dat->SetDateTimeDataType(TMTDateTimeDataTypeXo::fdtDateXo);
  dat->SetFieldName("DAT");
  s->CreateField<TMTBooleanDataFieldXo>()->SetFieldName("PAID");
  auto* note = s->CreateField<TMTBlobDataFieldXo>();
  note->SetBlobType(ftMemo);
  note->SetFieldName("NOTE");
  s->CreateField<TMTBlobDataFieldXo>()->SetFieldName("PIC");
  s->CreateField<TMTSQLTimeStampDataFieldXo>()->SetFieldName("STAMP");
  auto* exact = s->CreateField<TMTNumericDataFieldXo>();
  exact->SetNumericDataType(TMTNumericDataTypeXo::fdtFMTBcdXo);
  exact->SetFieldName("EXACT");
}

void AddRow(TMemTableDataXo* table, const std::vector<Variant>& values) {
  std::unique_ptr<TMemoryRecordXo> record = table->RecordsList()->NewRecord();
  for (std::size_t i = 0; i < values.size(); ++i)
    record->SetDataValue(static_cast<Integer>(i + 1), ivCurrent, values[i]);
  table->RecordsList()->AddRecord(record);
}

// Each field as class, name, type and size; each record value as its type
// and text.
std::string Contents(TMemTableDataXo* table) {
  std::string text;
  TMTDataStructXo* s = table->DataStruct();
  for (Integer i = 0; i < s->Count(); ++i) {
    TMTDataFieldXo* field = s->Fields(i);
    text += field->ClassName() + " " + field->FieldName() + " " +
            std::to_string(static_cast<int>(field->GetDataType())) + " " +
            std::to_string(field->Size()) + "\n";
  }
  for (Integer r = 0; r < table->RecordsList()->Count(); ++r) {
    for (Integer i = 0; i < s->Count(); ++i) {
      const Variant value = table->RecordsList()->GetRecord(r)->GetDataValue(i, ivCurrent);
      text += std::to_string(VarType(value)) + ":" +
              (VarIsArray(value) ? std::to_string(VarArrayHighBound(value, 1) + 1) + " bytes"
                                 : std::string(VarToStr(value))) +
              " | ";
    }
    text += "\n";
  }
  return text;
}

}  // namespace

// A table written to a stream and read into a new one has the same fields
// and the same records: Cyrillic texts, amounts, dates, a NULL, a memo and
// a blob with zero bytes; the generator goes on where it stood.
TEST(EditorStreams, AMemTableTravelsWithItsFieldsAndRecords) {
  auto root = MakeRoot();
  auto* table = static_cast<TMemTableDataXo*>(MakeMemTable(root.get()));
  MakeLedgerTable(table);
  const Variant picture = Variant(AnsiString("GIF\0\x01\xFF", 6));
  AddRow(table, {Variant(AnsiString("ООО «Ромашка»")), Variant(Currency(1234.56)), Variant(0.125),
                 VarFromDateTime(EncodeDate(2026, 3, 31)), Variant(true),
                 Variant(AnsiString("Первая строка\r\nВторая строка")), picture,
                 VarFromDateTime(EncodeDate(2026, 3, 31) + EncodeTime(13, 45, 10, 0)),
                 Variant(Currency(98765.4321))});
  // A blob keeps bytes: it stores no NULL.
  AddRow(table, {Variant(AnsiString("ИП Петров")), Null(), Variant(-7.5), Null(), Variant(false),
                 Null(), Variant(AnsiString())});
  const std::string contents = Contents(table);
  const TRecords records = Write(root.get(), table);
  EXPECT_EQ(Names(NamesOf(records)), "AutoIncCurValue DataStruct RecordsList ");

  auto readRoot = MakeRoot();
  auto* read = static_cast<TMemTableDataXo*>(MakeMemTable(readRoot.get()));
  // An index of the new table follows the records it reads.
  TMTIndexXo* index = read->RecordsList()->Indexes()->Add();
  index->SetKeyFieldNames("NAME");
  Read(readRoot.get(), read, records);
  EXPECT_EQ(Contents(read), contents);
  Integer position = -1;
  EXPECT_TRUE(index->FindKeyValueIndex(Variant(AnsiString("ИП Петров")), position));
  EXPECT_EQ(position, 0);
  EXPECT_EQ(read->RecordsList()->GetRecord(0)->UpdateStatus(), usUnmodified);
  AddRow(read, {Variant(AnsiString("Третья"))});
  EXPECT_EQ(VarToStr(read->RecordsList()->GetRecord(2)->GetDataValue(0, ivCurrent)), "-3");
}

// A table without records stores no records list, one without fields no
// structure; a stream of a field with only some values leaves the others
// at their defaults.
TEST(EditorStreams, AMemTableStoresWhatItHolds) {
  auto root = MakeRoot();
  auto* empty = static_cast<TMemTableDataXo*>(MakeMemTable(root.get()));
  EXPECT_TRUE(Write(root.get(), empty).empty());
  MakeLedgerTable(empty);
  EXPECT_EQ(Names(NamesOf(Write(root.get(), empty))), "DataStruct ");

  TMemoryStream fields;
  {
    TWriter writer(&fields);
    writer.WriteString("TMTStringDataFieldXo");
    writer.WriteString("NAME");
    writer.WritePropName("FieldName");
    writer.WriteString("NAME");
    writer.WritePropName("Size");
    writer.WriteInteger(50);
    writer.WriteListEnd();
    writer.WriteListEnd();
  }
  TMemoryStream stream;
  {
    TWriter writer(&stream);
    writer.WriteValue(vaBinary);
    const Integer size = static_cast<Integer>(fields.Size());
    writer.Write(&size, 4);
    writer.Write(fields.Memory(), size);
  }
  auto readRoot = MakeRoot();
  auto* read = static_cast<TMemTableDataXo*>(MakeMemTable(readRoot.get()));
  Read(readRoot.get(), read,
       {{"DataStruct", std::string(static_cast<const char*>(stream.Memory()),
                                   static_cast<std::size_t>(stream.Size()))}});
  ASSERT_EQ(read->DataStruct()->Count(), 1);
  auto* field = dynamic_cast<TMTStringDataFieldXo*>(read->DataStruct()->Fields(0));
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->FieldName(), "NAME");
  EXPECT_EQ(field->Size(), 50);
  EXPECT_EQ(field->DisplayWidth(), 50);
  EXPECT_EQ(field->Alignment(), taLeftJustify);
  EXPECT_TRUE(field->Visible());
  EXPECT_FALSE(field->Required());
  EXPECT_TRUE(field->Transliterate());
  EXPECT_EQ(field->StringDataType(), TMTStringDataTypeXo::fdtStringXo);
  EXPECT_EQ(read->AutoIncrement()->CurValue(), -1);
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
      {date, {"EditButton"}},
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

// A lookup combo box that keeps nothing on its drop-down grid stores nothing
// of it and is written and read without making the grid; one read from a
// stream that holds columns makes the grid to hold them.
TEST(EditorStreams, ALookupComboMakesItsDropDownGridOnlyForWhatItStores) {
  InstallLookupDropDownGrid();
  auto root = MakeRoot();
  auto* plain = static_cast<TDBLookupComboboxXo*>(MakeLookupCombo(root.get()));
  plain->DropDownBox()->Rows = 12;
  const TRecords plainRecords = Write(root.get(), plain);
  EXPECT_EQ(Names(NamesOf(plainRecords)), "DropDownBox.Rows DropDownBox.SpecRow.CellsText ");
  EXPECT_EQ(plain->DropDownGrid(), nullptr);
  auto plainRoot = MakeRoot();
  auto* plainRead = static_cast<TDBLookupComboboxXo*>(MakeLookupCombo(plainRoot.get()));
  Read(plainRoot.get(), plainRead, plainRecords);
  EXPECT_EQ(plainRead->DropDownBox()->Rows, 12);
  EXPECT_EQ(plainRead->DropDownGrid(), nullptr);

  auto columnRoot = MakeRoot();
  auto* withColumn = static_cast<TDBLookupComboboxXo*>(MakeLookupComboWithColumn(columnRoot.get()));
  TCollection* columns = withColumn->DropDownBox()->Columns();
  SetStrProp(columns->Items(0), FindPropInfo(columns->Items(0), "FieldName"), "NAME");
  const TRecords records = Write(columnRoot.get(), withColumn);
  EXPECT_EQ(Names(NamesOf(records)), "DropDownBox.Columns DropDownBox.SpecRow.CellsText ");
  auto readRoot = MakeRoot();
  auto* read = static_cast<TDBLookupComboboxXo*>(MakeLookupCombo(readRoot.get()));
  Read(readRoot.get(), read, records);
  ASSERT_NE(read->DropDownGrid(), nullptr);
  TCollection* readColumns = read->DropDownBox()->Columns();
  ASSERT_EQ(readColumns->Count(), 1);
  EXPECT_EQ(GetStrProp(readColumns->Items(0), FindPropInfo(readColumns->Items(0), "FieldName")),
            "NAME");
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

// An extra button hidden, or stripped of its Alt+Down shortcut, stays so
// after its editor is written and read back: the defaults the button
// classes start from are the ones the stream leaves out.
TEST(EditorStreams, AHiddenButtonWithoutShortCutStaysSoAfterReading) {
  auto root = MakeRoot();
  auto* edit = static_cast<TDBEditXo*>(MakeEdit(root.get()));
  TEditButtonXo* button = edit->EditButtons()->Items(0);
  ASSERT_TRUE(button->Visible());
  button->SetVisible(false);
  button->SetShortCut(0);
  const TRecords records = Write(root.get(), edit);

  auto readRoot = MakeRoot();
  auto* read = static_cast<TDBEditXo*>(MakeEdit(readRoot.get()));
  Read(readRoot.get(), read, records);
  EXPECT_FALSE(read->EditButtons()->Items(0)->Visible());
  EXPECT_EQ(read->EditButtons()->Items(0)->ShortCut(), TShortCut(0));
}

// A button linked to an action keeps what its form stores of its own: read
// while the form and its action load, the action fills in only the values
// the button left at their defaults.
TEST(EditorStreams, AButtonReadWithItsActionKeepsItsOwnSettings) {
  auto root = MakeRoot();
  auto* action = static_cast<TAction*>(root->FindComponent("action"));
  action->SetHint("Pick");
  auto* edit = static_cast<TDBEditXo*>(MakeEdit(root.get()));
  TEditButtonXo* button = edit->EditButtons()->Items(0);
  button->SetAction(action);
  button->SetHint("Own");
  button->SetEnabled(false);
  const TRecords records = Write(root.get(), edit);

  auto readRoot = MakeRoot();
  auto* readAction = static_cast<TAction*>(readRoot->FindComponent("action"));
  readAction->SetHint("Pick");
  readAction->SetLoading(true);
  auto* read = static_cast<TDBEditXo*>(MakeEdit(readRoot.get()));
  Read(readRoot.get(), read, records);
  TEditButtonXo* readButton = read->EditButtons()->Items(0);
  EXPECT_EQ(readButton->Action(), readAction);
  EXPECT_EQ(readButton->Hint(), "Own");
  EXPECT_FALSE(readButton->Enabled());
}

// A table with a byte field of sixteen bytes, the size a byte field is
// published with by default, reads back with that size.
TEST(EditorStreams, AByteFieldOfSixteenBytesKeepsItsSize) {
  auto root = MakeRoot();
  auto* table = static_cast<TMemTableDataXo*>(MakeMemTable(root.get()));
  auto* hash = table->DataStruct()->CreateField<TMTVariantDataFieldXo>();
  hash->SetFieldName("HASH");
  hash->SetVariantDataType(TMTVariantDataTypeXo::fdtBytes);
  hash->SetSize(16);
  auto readRoot = MakeRoot();
  auto* read = static_cast<TMemTableDataXo*>(MakeMemTable(readRoot.get()));
  Read(readRoot.get(), read, Write(root.get(), table));
  ASSERT_EQ(read->DataStruct()->Count(), 1);
  EXPECT_EQ(read->DataStruct()->Fields(0)->Size(), 16);
}
