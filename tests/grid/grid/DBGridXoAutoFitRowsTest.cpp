// Rows fitted to their records (dghAutoFitRowHeight) over the memory-table
// rows: the height each record's texts and pictures need, in flat and 3-D
// grids, with row lines, buttons in the cells, a font the events choose,
// and as records change.
#include "GroupedMemTable.h"
#include "platform/data/FieldTypes.h"
#include "platform/ui/Forms.h"
#include "tests/platform/ui/UiTestControls.h"

namespace {

struct AutoFitRowsTest : testing::Test {
  TForm* Form = nullptr;
  TGroupedMemTable* Data = nullptr;
  TDBGridXo* Grid = nullptr;
  TColumnXo* Client = nullptr;
  Integer Line = 0;

  // Ten clients "Аб", "Клиент 2".."Клиент 10"; the client column a pixel too
  // narrow for "Клиент 2" beside its margins, wrapping.
  void SetUp() override {
    Form = TCustomForm::Create<TForm>(nullptr);
    Form->SetClientSize(420, 300);
    Data = new TGroupedMemTable(Form);
    Data->FieldDefs()->Add("CLIENT", ftString, 40);
    Data->FieldDefs()->Add("PHOTO", ftGraphic);
    Data->Open();
    Data->AppendRecord({Variant("Аб"_a), Variant()});
    for (Integer i = 2; i <= 10; ++i)
      Data->AppendRecord({Variant("Клиент "_a + std::to_string(i)), Variant()});
    Data->First();
    auto* source = new TDataSource(Form);
    source->SetDataSet(Data);
    Grid = new TDBGridXo(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 400, 260);
    Grid->SetDataSource(source);
    Form->Show();
    Application->ProcessMessages();
    Client = Grid->FieldColumns("CLIENT");
    Grid->Canvas()->Font()->Assign(Grid->Font());
    Line = Grid->Canvas()->TextHeight("Wg"_a);
    Client->SetWidth(Grid->Canvas()->TextWidth("Клиент 2"_a) + 3);
    Client->SetWordWrap(true);
    Grid->SetOptionsXo(Grid->OptionsXo() + TDBGridXoOptions{dghAutoFitRowHeight});
    Application->ProcessMessages();
  }
  void TearDown() override { delete Form; }

  Integer RowHeight(Integer dataRow) const {
    return Grid->RowHeights(Grid->GetTopDataOffset() + dataRow);
  }
  void SetClient(Integer recNo, const AnsiString& text) {
    Data->SetRecNo(recNo);
    Data->Edit();
    Data->FieldByName("CLIENT")->SetAsString(text);
    Data->Post();
    Application->ProcessMessages();
  }
};

// Two lines of text give two lines plus the row's decoration: one pixel
// flat, three in 3-D, and the row line when the rows have lines.
TEST_F(AutoFitRowsTest, AWrappedRowIsItsLinesAndTheDecoration) {
  struct Case {
    bool flat;
    bool rowLines;
  };
  for (const Case c :
       {Case{true, false}, Case{false, false}, Case{true, true}, Case{false, true}}) {
    Grid->SetFlat(c.flat);
    Grid->SetOptions(c.rowLines ? Grid->Options() + TDBGridOptions{dgRowLines}
                                : Grid->Options() - TDBGridOptions{dgRowLines});
    Application->ProcessMessages();
    const Integer decoration = (c.flat ? 1 : 3) + (c.rowLines ? Grid->GridLineWidth() : 0);
    EXPECT_EQ(RowHeight(1), 2 * Line + decoration) << "flat " << c.flat << " lines " << c.rowLines;
    EXPECT_EQ(RowHeight(0), Grid->DefaultDataRowHeight())
        << "flat " << c.flat << " lines " << c.rowLines;
  }
}

// Without the option every row has the default height again; with it
// again the wrapped rows are tall.
TEST_F(AutoFitRowsTest, TheOptionSwitchedOffGivesEveryRowTheDefaultHeight) {
  for (const bool fit : {false, true, false}) {
    Grid->SetOptionsXo(fit ? Grid->OptionsXo() + TDBGridXoOptions{dghAutoFitRowHeight}
                           : Grid->OptionsXo() - TDBGridXoOptions{dghAutoFitRowHeight});
    Application->ProcessMessages();
    EXPECT_EQ(RowHeight(1) > Grid->DefaultDataRowHeight(), fit) << fit;
    EXPECT_EQ(RowHeight(0), Grid->DefaultDataRowHeight()) << fit;
  }
}

// The row-height event has the last word on each record's measured height.
TEST_F(AutoFitRowsTest, TheRowHeightEventHasTheLastWord) {
  const Integer wrapped = RowHeight(1);
  Grid->OnGetRowHeight = [this](TObject*, Integer& height) {
    if (Data->FieldByName("CLIENT")->AsString() == "Клиент 3"_a)
      height += 7;
  };
  Grid->UpdateRowHeights();
  Application->ProcessMessages();
  EXPECT_EQ(RowHeight(2), wrapped + 7);
  EXPECT_EQ(RowHeight(1), wrapped);
}

// A record that changes gets the height of its new text, taller and back,
// and a record in the middle of the list grows without moving the others.
TEST_F(AutoFitRowsTest, ARecordThatChangesTakesTheHeightOfItsNewText) {
  const Integer oneLine = RowHeight(0);
  SetClient(5, "ООО Ромашка и компания Берёзка"_a);
  EXPECT_GT(RowHeight(4), 3 * Line) << "the long name has no room";
  EXPECT_EQ(RowHeight(3), RowHeight(1));
  EXPECT_EQ(RowHeight(0), oneLine);
  SetClient(5, "Аб"_a);
  EXPECT_EQ(RowHeight(4), oneLine);
  SetClient(5, "ООО Ромашка и компания Берёзка"_a);
  EXPECT_GT(RowHeight(4), 3 * Line);
}

// A column made wider or narrower fits its records' rows again: a wrapped
// text that has room now takes one line, and two once narrow again.
TEST_F(AutoFitRowsTest, ARowIsFittedAgainWhenItsColumnChangesWidth) {
  const Integer narrow = Client->Width();
  ASSERT_GT(RowHeight(1), Grid->DefaultDataRowHeight());
  Client->SetWidth(200);
  Application->ProcessMessages();
  EXPECT_EQ(RowHeight(1), Grid->DefaultDataRowHeight());
  Client->SetWidth(narrow);
  Application->ProcessMessages();
  EXPECT_GT(RowHeight(1), Grid->DefaultDataRowHeight());
}

// The buttons a column shows in its cells take width from the text: a text
// that fits the cell without them wraps beside them.
TEST_F(AutoFitRowsTest, ButtonsShownInTheCellsNarrowTheText) {
  Client->SetWidth(Grid->Canvas()->TextWidth("Клиент 10"_a) + 8);
  Application->ProcessMessages();
  ASSERT_EQ(RowHeight(9), Grid->DefaultDataRowHeight());
  Client->SetButtonStyle(cbsEllipsis);
  Client->SetAlwaysShowEditButton(true);
  // A column's new settings are laid out without measuring the rows again.
  Grid->UpdateRowHeights();
  Application->ProcessMessages();
  EXPECT_GE(RowHeight(9), 2 * Line) << "the button leaves the text its whole width";
}

// The font the cell-parameter event gives a record measures its text.
TEST_F(AutoFitRowsTest, TheFontTheEventChoosesMeasuresTheText) {
  Client->SetWidth(200);
  Grid->UpdateRowHeights();
  Application->ProcessMessages();
  ASSERT_EQ(RowHeight(2), Grid->DefaultDataRowHeight());
  Grid->OnGetCellParams = [this](TObject*, TColumnXo*, TFont* font, TColor&, TGridDrawState) {
    if (Data->FieldByName("CLIENT")->AsString() == "Клиент 3"_a)
      font->SetSize(font->Size() * 3);
  };
  Grid->UpdateRowHeights();
  Application->ProcessMessages();
  EXPECT_GT(RowHeight(2), 2 * Line) << "the big font was not measured";
  EXPECT_EQ(RowHeight(3), Grid->DefaultDataRowHeight());
}

// A picture column drawn as pictures: the row is as tall as the picture,
// scaled to the column's width when wider.
TEST_F(AutoFitRowsTest, APictureRowIsAsTallAsThePicture) {
  Grid->SetDrawGraphicData(true);
  TColumnXo* photo = Grid->FieldColumns("PHOTO");
  ASSERT_NE(photo, nullptr);
  photo->SetWidth(60);
  struct Case {
    Integer recNo, width, height, rowHeight;
  };
  for (const Case c : {Case{3, 40, 50, 50}, Case{4, 120, 90, 45}}) {
    TBitmap picture;
    picture.SetSize(c.width, c.height);
    TMemoryStream stream;
    picture.SaveToStream(&stream);
    stream.SetPosition(0);
    Data->SetRecNo(c.recNo);
    Data->Edit();
    static_cast<TBlobField*>(Data->FieldByName("PHOTO"))->LoadFromStream(&stream);
    Data->Post();
    Application->ProcessMessages();
    EXPECT_EQ(RowHeight(c.recNo - 1), c.rowHeight) << c.width << "x" << c.height;
  }
  EXPECT_EQ(RowHeight(0), Grid->DefaultDataRowHeight());
}

}  // namespace
