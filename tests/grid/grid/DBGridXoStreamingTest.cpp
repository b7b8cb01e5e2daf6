// The data grid written to a component stream and read into a new one: its
// published properties, its columns with their titles, footers and filters,
// the objects it owns, and the detail panel's container with the controls
// placed on it.
#include <gtest/gtest.h>

#include "grid/grid/DBGridXo.h"
#include "platform/data/DataLinks.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ScrollBars.h"
#include "tests/support/StreamTable.h"

using namespace stream_table;

namespace {

std::unique_ptr<TComponent> MakeRoot() {
  auto root = std::make_unique<TComponent>();
  root->SetName("Form");
  (new TDataSource(root.get()))->SetName("ds");
  (new TDataSource(root.get()))->SetName("list");
  (new TImageList(root.get()))->SetName("images");
  (new TPopupMenu(root.get()))->SetName("menu");
  (new TScrollBar(root.get()))->SetName("bar");
  return root;
}

// A grid with two stored columns (the first with one footer row and one
// edit button of its own) and one grouping level.
TComponent* MakeGrid(TComponent* root) {
  auto* grid = new TDBGridXo(root);
  grid->SetName("grid");
  TColumnXo* first = grid->Columns()->Add();
  first->SetFieldName("SUMMA");
  first->Footers()->Add();
  first->EditButtons()->Add();
  grid->Columns()->Add()->SetFieldName("NAME");
  grid->DataGrouping()->GroupLevels()->Add();
  return grid;
}

const std::vector<std::pair<const char*, const char*>> kGridValues = {
    {"AllowedOperations", "[alopInsertXo,alopUpdateXo]"},
    {"AllowedSelections", "[gstRecordBookmarks,gstAll]"},
    {"BorderStyle", "bsNone"},
    {"Color", "12632256"},
    {"ContraColCount", "1"},
    {"DataSource", "ds"},
    {"DefaultDrawing", "False"},
    {"DrawGraphicData", "True"},
    {"DrawMemoText", "True"},
    {"EditActions", "[geaCopyXo,geaSelectAllXo]"},
    {"EditButtonsShowOptions", "[sebShowOnlyForCurRowXo]"},
    {"EvenRowColor", "15790320"},
    {"OddRowColor", "16777200"},
    {"FixedColor", "8421504"},
    {"Flat", "True"},
    {"FooterColor", "15794175"},
    {"FooterRowCount", "2"},
    {"FrozenCols", "1"},
    {"Options",
     "[dgEditing,dgTitles,dgIndicator,dgColLines,dgRowLines,dgTabs,dgConfirmDelete,"
     "dgCancelOnExit,dgMultiSelect]"},
    {"OptionsXo",
     "[dghFixed3D,dghHighlightFocus,dghClearSelection,dghAutoSortMarking,dghDialogFind,"
     "dghExtendVertLines]"},
    {"IndicatorOptions", "[gioShowRowIndicatorXo,gioShowRowselCheckboxesXo]"},
    {"MinAutoFitWidth", "40"},
    {"ReadOnly", "True"},
    {"RowHeight", "30"},
    {"RowLines", "2"},
    {"RowSizingAllowed", "True"},
    {"SortLocal", "True"},
    {"TitleHeight", "24"},
    {"TitleImages", "images"},
    {"TitleLines", "2"},
    {"UseMultiTitle", "True"},
    {"VTitleMargin", "6"},
    {"STFilter.Visible", "True"},
    {"STFilter.Location", "stflInTitleFilterXo"},
    {"STFilter.Local", "True"},
    {"STFilter.InstantApply", "True"},
    {"RowPanel.NavKeysNavigationType", "rpntCellToCellXo"},
    {"RowPanel.TabNavigationType", "rpntLeftToRightPriorityXo"},
    {"RowDetailPanel.Active", "True"},
    {"RowDetailPanel.Width", "300"},
    {"RowDetailPanel.Height", "80"},
    {"RowDetailPanel.Color", "255"},
    {"RowDetailPanel.ActiveControl", "bar"},
    {"RowDetailPanel.BevelEdges", "[beLeft,beBottom]"},
    {"RowDetailPanel.BevelInner", "bvLowered"},
    {"RowDetailPanel.BevelOuter", "bvNone"},
    {"RowDetailPanel.BevelKind", "bkFlat"},
    {"RowDetailPanel.BevelWidth", "2"},
    {"RowDetailPanel.BorderStyle", "bsNone"},
    {"RowDetailPanel.ParentPopupMenu", "False"},
    {"IndicatorTitle.DropdownMenu", "menu"},
    {"IndicatorTitle.ShowDropDownSign", "True"},
    {"IndicatorTitle.TitleButton", "True"},
    {"IndicatorTitle.UseGlobalMenu", "False"},
    {"EmptyDataInfo.Active", "True"},
    {"EmptyDataInfo.ParentFont", "False"},
    {"EmptyDataInfo.Text", "Empty"},
    {"HorzScrollBar.ExtScrollBar", "bar"},
    {"HorzScrollBar.Tracking", "False"},
    {"HorzScrollBar.Visible", "False"},
    {"HorzScrollBar.SmoothStep", "False"},
    {"VertScrollBar.Tracking", "False"},
    {"VertScrollBar.VisibleMode", "sbAlwaysShowXo"},
    {"VertScrollBar.SmoothStep", "True"},
    {"SumList.ExternalRecalc", "True"},
    {"SumList.VirtualRecords", "True"},
    {"DataGrouping.GroupPanelVisible", "True"},
    {"DataGrouping.DefaultStateExpanded", "True"},
    {"DataGrouping.Color", "255"},
    {"DataGrouping.ParentFont", "False"},
    {"DataGrouping.GroupLevels[0].ColumnName", "Column_1_NAME"},
    {"DataGrouping.GroupLevels[0].SortOrder", "soDescXo"},
    {"DataGrouping.GroupLevels[0].Color", "65280"},
    {"DataGrouping.GroupLevels[0].ParentFont", "False"},
    {"Columns[0].FieldName", "TOTAL"},
    {"Columns[0].Alignment", "taRightJustify"},
    {"Columns[0].AlwaysShowEditButton", "True"},
    {"Columns[0].AutoDropDown", "True"},
    {"Columns[0].AutoFitColWidth", "False"},
    {"Columns[0].ButtonStyle", "cbsEllipsis"},
    {"Columns[0].Checkboxes", "True"},
    {"Columns[0].Color", "255"},
    {"Columns[0].DblClickNextVal", "True"},
    {"Columns[0].DisplayFormat", "#,##0.00"},
    {"Columns[0].DropDownRows", "12"},
    {"Columns[0].DropDownShowTitles", "True"},
    {"Columns[0].DropDownSizing", "True"},
    {"Columns[0].DropDownWidth", "200"},
    {"Columns[0].EditMask", "000"},
    {"Columns[0].EndEllipsis", "True"},
    {"Columns[0].HideDuplicates", "True"},
    {"Columns[0].HighlightRequired", "True"},
    {"Columns[0].ImageList", "images"},
    {"Columns[0].Increment", "3"},
    {"Columns[0].KeyList", "1\n2\n"},
    {"Columns[0].Layout", "tlBottom"},
    {"Columns[0].LookupDisplayFields", "NAME"},
    {"Columns[0].MaxWidth", "300"},
    {"Columns[0].MinWidth", "20"},
    {"Columns[0].NotInKeyListIndex", "0"},
    {"Columns[0].PickList", "One\nTwo\n"},
    {"Columns[0].PopupMenu", "menu"},
    {"Columns[0].ReadOnly", "True"},
    {"Columns[0].ShowImageAndText", "True"},
    {"Columns[0].Tag", "5"},
    {"Columns[0].TextEditing", "False"},
    {"Columns[0].ToolTips", "True"},
    {"Columns[0].Visible", "False"},
    {"Columns[0].Width", "120"},
    {"Columns[0].WordWrap", "True"},
    {"Columns[0].Title.Alignment", "taCenter"},
    {"Columns[0].Title.Caption", "Sum|Total"},
    {"Columns[0].Title.Color", "65280"},
    {"Columns[0].Title.EndEllipsis", "True"},
    {"Columns[0].Title.Hint", "The sum"},
    {"Columns[0].Title.ImageIndex", "2"},
    {"Columns[0].Title.Orientation", "tohVertical"},
    {"Columns[0].Title.SortMarker", "smDownXo"},
    {"Columns[0].Title.TitleButton", "True"},
    {"Columns[0].Title.ToolTips", "True"},
    {"Columns[0].Footer.ValueType", "fvtStaticText"},
    {"Columns[0].Footer.Value", "Total"},
    {"Columns[0].Footer.FieldName", "SUMMA"},
    {"Columns[0].Footer.DisplayFormat", "0.0"},
    {"Columns[0].Footer.Alignment", "taCenter"},
    {"Columns[0].Footer.Color", "255"},
    {"Columns[0].Footer.ToolTips", "True"},
    {"Columns[0].Footer.EndEllipsis", "True"},
    {"Columns[0].Footer.WordWrap", "True"},
    {"Columns[0].Footers[0].ValueType", "fvtCount"},
    {"Columns[0].Footers[0].Color", "65535"},
    {"Columns[0].EditButtons[0].Hint", "Pick"},
    {"Columns[0].EditButtons[0].Width", "20"},
    {"Columns[0].STFilter.Visible", "False"},
    {"Columns[0].STFilter.DataField", "SUMMA_ID"},
    {"Columns[0].STFilter.KeyField", "ID"},
    {"Columns[0].STFilter.ListField", "TITLE"},
    {"Columns[0].STFilter.ListSource", "list"},
};

// The grid-wide column defaults, which the columns without own values
// follow.
const std::vector<std::pair<const char*, const char*>> kColumnDefaults = {
    {"ColumnDefValues.AlwaysShowEditButton", "True"},
    {"ColumnDefValues.AutoDropDown", "True"},
    {"ColumnDefValues.DblClickNextVal", "True"},
    {"ColumnDefValues.DropDownShowTitles", "True"},
    {"ColumnDefValues.DropDownSizing", "True"},
    {"ColumnDefValues.EndEllipsis", "True"},
    {"ColumnDefValues.HighlightRequired", "True"},
    {"ColumnDefValues.Layout", "tlCenter"},
    {"ColumnDefValues.ToolTips", "True"},
    {"ColumnDefValues.Footer.ToolTips", "True"},
    {"ColumnDefValues.Title.Alignment", "taRightJustify"},
    {"ColumnDefValues.Title.Color", "65535"},
    {"ColumnDefValues.Title.EndEllipsis", "True"},
    {"ColumnDefValues.Title.Orientation", "tohVertical"},
    {"ColumnDefValues.Title.TitleButton", "True"},
    {"ColumnDefValues.Title.ToolTips", "True"},
};

std::set<std::string> GridWritten() {
  std::set<std::string> written;
  for (const auto& [path, value] : kGridValues) {
    const std::string name = path;
    if (name.find('[') == std::string::npos)
      written.insert(name);
  }
  // The columns are stored whole; the grouping levels as a collection.
  written.insert({"Columns", "DataGrouping.GroupLevels", "DataGrouping.ParentColor",
                  "IndicatorOptions", "Flat", "FooterColor", "STFilter.InstantApply"});
  // Kept as the vertical bar's VisibleMode.
  written.erase("VertScrollBar.Visible");
  return written;
}

const std::vector<const char*> kGridPublished = {
    "Columns",
    "DataGrouping",
    "OnActiveGroupingStructChanged",
    "OnAdvDrawDataCell",
    "OnApplyFilter",
    "OnBuildIndicatorTitleMenu",
    "OnCellClick",
    "OnCellMouseClick",
    "OnCheckButton",
    "OnCheckRowHaveDetailPanel",
    "OnColEnter",
    "OnColExit",
    "OnColumnMoved",
    "OnColWidthsChanged",
    "OnDataGroupGetRowParams",
    "OnDataGroupGetRowText",
    "OnDataHintShow",
    "OnDrawColumnCell",
    "OnDrawDataCell",
    "OnDrawFooterCell",
    "OnEditButtonClick",
    "OnFillSTFilterListValues",
    "OnGetBtnParams",
    "OnGetCellParams",
    "OnGetFooterParams",
    "OnGetRowHeight",
    "OnHintShowPause",
    "OnIndicatorTitleMouseDown",
    "OnMoveRecords",
    "OnRowDetailPanelHide",
    "OnRowDetailPanelShow",
    "OnSelectionChanged",
    "OnSortMarkingChanged",
    "OnSumListAfterRecalcAll",
    "OnSumListRecalcAll",
    "OnTitleBtnClick",
    "OnTitleClick",
    "SumList.OnRecalcAll",
    "SumList.OnAfterRecalcAll",
    "SumList.SumListChanged",
    "DataGrouping.GroupLevels[0].OnGetKeyValue",
    "DataGrouping.GroupLevels[0].OnGetKeyValueAsText",
    "DataGrouping.GroupLevels[0].OnGetGroupRowText",
    "Columns[0].OnAdvDrawDataCell",
    "Columns[0].OnCheckDrawRequiredState",
    "Columns[0].OnDataHintShow",
    "Columns[0].OnEditButtonClick",
    "Columns[0].OnEditButtonDown",
    "Columns[0].OnFillSTFilterListValues",
    "Columns[0].OnGetCellParams",
    "Columns[0].OnGroupGetKeyValue",
    "Columns[0].OnGroupGetKeyValueAsText",
    "Columns[0].OnHintShowPause",
    "Columns[0].OnNotInList",
    "Columns[0].OnUpdateData",
    "Columns[0].DropDownBox",
    "Columns[0].DropDownSpecRow",
    "Columns[0].MRUList",
};

// Values that follow the grid's own until they are set.
const std::set<std::string> kGridFollow = {
    "EvenRowColor",
    "OddRowColor",
    "STFilter.InstantApply",
    "ColumnDefValues.Title.Alignment",
    "ColumnDefValues.Title.Color",
    "DataGrouping.Color",
    "DataGrouping.ParentColor",
    "DataGrouping.GroupLevels[0].Color",
    "Columns[1].Color",
    "Columns[1].ReadOnly",
    "Columns[1].AlwaysShowEditButton",
    "Columns[1].AutoDropDown",
    "Columns[1].DblClickNextVal",
    "Columns[1].DropDownShowTitles",
    "Columns[1].DropDownSizing",
    "Columns[1].EndEllipsis",
    "Columns[1].HighlightRequired",
    "Columns[1].Layout",
    "Columns[1].ToolTips",
    "Columns[1].Title.Alignment",
    "Columns[1].Title.Color",
    "Columns[1].Title.EndEllipsis",
    "Columns[1].Title.Orientation",
    "Columns[1].Title.TitleButton",
    "Columns[1].Title.ToolTips",
    "Columns[1].Footer.Color",
    "Columns[1].Footer.ToolTips",
    "Columns[0].Footers[0].ToolTips",
    "Columns[0].Footer.Color",
};

}  // namespace

// The grid with every stored property off its default is written, read into
// a new grid and compared value by value, its columns, titles, footers and
// owned objects included; the stream holds exactly the values that differ
// from their defaults and pass their stored rules. Then a stream of only
// some of the records: the others keep their defaults.
TEST(DBGridStreams, TheGridStoresItsPublishedProperties) {
  std::set<std::string> defaultsWritten = {"Columns",          "DataGrouping.GroupLevels",
                                           "IndicatorOptions", "Flat",
                                           "FooterColor",      "EmptyDataInfo.Text"};
  for (const auto& [path, value] : kColumnDefaults)
    defaultsWritten.insert(path);
  const std::vector<TStreamCase> cases = {
      {"TDBGridXo", MakeGrid, kGridValues, GridWritten(), kGridPublished, {}, kGridFollow},
      {"TDBGridXo column defaults",
       MakeGrid,
       kColumnDefaults,
       defaultsWritten,
       {},
       {},
       {"Columns["}},
      // With ParentColor the detail panel takes the grid's colour: its own
      // is not stored.
      {"TDBGridXo detail panel with ParentColor",
       MakeGrid,
       {{"RowDetailPanel.Color", "255"}, {"RowDetailPanel.ParentColor", "True"}},
       {"Columns", "DataGrouping.GroupLevels", "IndicatorOptions", "Flat", "FooterColor",
        "EmptyDataInfo.Text", "RowDetailPanel.ParentColor"}},
  };
  for (const TStreamCase& c : cases)
    try {
      RoundTrip(c, MakeRoot);
    } catch (const Exception& e) {
      ADD_FAILURE() << c.Title << ": " << e.Message();
    }
}

namespace {

// The whole grid as a form stores it, read into a new grid of a new form.
void StoreAndLoad(TDBGridXo* grid, TComponent* root, TDBGridXo* loaded, TComponent* newRoot) {
  TMemoryStream stream;
  {
    TWriter writer(&stream);
    writer.SetRoot(root);
    grid->WriteState(&writer);
  }
  stream.SetPosition(0);
  TReader reader(&stream);
  reader.SetRoot(newRoot);
  loaded->ReadState(&reader);
}

}  // namespace

// The controls placed on the detail panel travel as the children of the
// grid's "RowDetailData" container: made again by their class on the new
// form, named, placed on the new grid's own container and loaded.
TEST(DBGridStreams, TheDetailPanelsControlsTravelAsTheGridsChild) {
  if (!GetClass("TDBEditXo"))
    RegisterClass<TDBEditXo>();
  auto root = MakeRoot();
  auto* grid = static_cast<TDBGridXo*>(MakeGrid(root.get()));
  grid->RowDetailPanel()->SetActive(true);
  grid->RowDetailPanel()->SetHeight(90);
  auto* edit = new TDBEditXo(root.get());
  edit->SetName("edNote");
  edit->SetParent(grid->RowDetailPanelControl());
  edit->SetText("Note");
  std::vector<TComponent*> children;
  grid->GetChildren([&](TComponent* child) { children.push_back(child); }, root.get());
  ASSERT_EQ(children, std::vector<TComponent*>{grid->RowDetailPanelControl()});
  EXPECT_EQ(children[0]->Name(), "RowDetailData");

  auto newRoot = MakeRoot();
  auto* loaded = new TDBGridXo(newRoot.get());
  StoreAndLoad(grid, root.get(), loaded, newRoot.get());
  EXPECT_TRUE(loaded->RowDetailPanel()->Active());
  EXPECT_EQ(loaded->RowDetailPanel()->Height(), 90);
  EXPECT_EQ(loaded->Columns()->Count(), 2);
  TWinControl* container = loaded->RowDetailPanelControl();
  ASSERT_EQ(container->ControlCount(), 1);
  auto* copy = dynamic_cast<TDBEditXo*>(container->Controls(0));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Name(), "edNote");
  EXPECT_EQ(copy->Owner(), newRoot.get());
  EXPECT_EQ(copy->Text(), "Note");
  EXPECT_FALSE(copy->ComponentState().Contains(csLoading));
  EXPECT_FALSE(loaded->ComponentState().Contains(csLoading));
}

// A stored child that is neither "RowDetailData" nor a detail container is
// refused by name, and the grid still ends its loading.
TEST(DBGridStreams, AChildThatIsNotTheDetailContainerIsRefused) {
  auto root = MakeRoot();
  TMemoryStream stream;
  {
    TWriter writer(&stream);
    writer.WriteListEnd();
    writer.WriteString("TDBGridXo");
    writer.WriteString("Other");
    writer.WriteListEnd();
    writer.WriteListEnd();
    writer.WriteListEnd();
  }
  stream.SetPosition(0);
  TReader reader(&stream);
  reader.SetRoot(root.get());
  auto* grid = new TDBGridXo(root.get());
  AnsiString message;
  try {
    grid->ReadState(&reader);
  } catch (const EReadError& e) {
    message = e.Message();
  }
  EXPECT_NE(message.find("Other"), AnsiString::npos) << message;
  EXPECT_FALSE(grid->ComponentState().Contains(csLoading));
}

// A column stores its place in the row panel beside its published values;
// a defaulted setting set to the value it shows anyway is assigned but not
// stored, and a title caption equal to the field's name neither.
TEST(DBGridStreams, AColumnStoresItsPanelPlaceAndOnlyOwnValuesThatDiffer) {
  auto root = MakeRoot();
  auto* grid = static_cast<TDBGridXo*>(MakeGrid(root.get()));
  TColumnXo* column = (*grid->Columns())[1];
  column->SetPanelLine(2);
  column->SetPanelLineCount(3);
  column->SetColor(grid->Color());
  column->Title()->SetCaption("NAME");
  column->SetWidth(column->Width() + 10);
  ASSERT_TRUE(column->AssignedValues().Contains(cvColor));
  const std::set<std::string> names = NamesOf(Write(root.get(), column));
  // Texts are always stored.
  EXPECT_EQ(Names(names),
            "DisplayFormat DropDownSpecRow.CellsText EditMask FieldName Footer.DisplayFormat "
            "Footer.FieldName Footer.Value "
            "InRowLineHeight InRowLinePos STFilter.DataField STFilter.KeyField STFilter.ListField "
            "Title.Hint Width ");

  auto newRoot = MakeRoot();
  auto* other = static_cast<TDBGridXo*>(MakeGrid(newRoot.get()));
  Read(newRoot.get(), other, Write(root.get(), grid));
  TColumnXo* copy = (*other->Columns())[1];
  EXPECT_EQ(copy->PanelLine(), 2);
  EXPECT_EQ(copy->PanelLineCount(), 3);
  EXPECT_FALSE(copy->AssignedValues().Contains(cvColor));
}
