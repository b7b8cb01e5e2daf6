/*
 * Checks the RTF that a grid export produces, mostly as exact text. Each test shapes the Source
 * grid through its fonts, colours, titles, footers and selection, then calls Export, which runs
 * the exporter into memory and returns the bytes. The colour table comes before the rows that
 * refer to it by index, so ColorEntry builds the expected entries in the exporter's own form.
 * Later tests cut the result at RTF control words to examine single rows.
 */
#include "grid/grid/DBGridXoImpExpRTF.h"
#include "grid/grid/DBGridXoSelection.h"

#include "GridExchangeSupport.h"

namespace {

struct GridRTFTest : ExchangeFixture {
  AnsiString Export() {
    TMemoryStream stream;
    // The final false lets the grid's selection decide what is written, so the tests set a
    // selection before exporting.
    ExportGridToStream(&MakeGridExporter<TDBGridXoExportAsRTF>, Source->Grid, &stream, false);
    return AnsiString(static_cast<const char*>(stream.Memory()),
                      static_cast<std::size_t>(stream.Size()));
  }
  // The colour-table entry of a colour.
  static AnsiString ColorEntry(TColor color) {
    // System colours such as clBtnFace hold no RGB parts until ColorToRGB resolves them. clYellow
    // gives \red255\green255\blue0;.
    const TColor rgb = ColorToRGB(color);
    return "\\red" + IntToStr(GetRValue(rgb)) + "\\green" + IntToStr(GetGValue(rgb)) + "\\blue" +
           IntToStr(GetBValue(rgb)) + ";";
  }
};

TEST_F(GridRTFTest, OneColumnAndOneRecordMakeAFullTable) {
  TExchangeGrid& g = *Source;
  // At 96 pixels to the inch and 1440 twips to the inch, this width becomes the \cellx1440
  // expected below.
  g.Column(0)->SetWidth(96);
  g.Column(0)->Font()->SetName("Arial");
  // \fs counts half-points: 10 becomes \fs20 here, and the title's 8 becomes \fs16.
  g.Column(0)->Font()->SetSize(10);
  g.Column(0)->Title()->Font()->SetName("Arial");
  g.Column(0)->Title()->Font()->SetSize(8);
  g.Column(0)->Title()->Font()->SetStyle({TFontStyle::fsBold});
  g.Column(0)->SetColor(clYellow);
  g.Data->SetRecNo(1);
  g.Data->Edit();
  // Backslash and braces are RTF syntax, so the value checks that each gets a backslash in front
  // while the Cyrillic letters pass unchanged.
  g.Data->FieldByName("NAME")->SetAsString("C:\\Учёт {1}"_a);
  g.Data->Post();
  g.Grid->Selection()->Columns()->Clear();
  g.Grid->Selection()->Columns()->Add(g.Column(0));
  g.Grid->Selection()->SetSelectionType(gstColumns);
  // Delete acts on the current record, so moving to the last one first keeps the edited record 1.
  while (g.Data->RecordCount() > 1) {
    g.Data->Last();
    g.Data->Delete();
  }
  const AnsiString border =
      "\\clbrdrl\\brdrs\\brdrcf0\r\n\\clbrdrt\\brdrs\\brdrcf0\r\n"
      "\\clbrdrb\\brdrs\\brdrcf0\r\n\\clbrdrr\\brdrs\\brdrcf0\r\n";
  // Title background is the button face (index 2); yellow is added as 3.
  const AnsiString expected =
      "{\\rtf0\\ansi\\ansicpg1251\r\n{\\colortbl" + ColorEntry(clBlack) + ColorEntry(clWhite) +
      ColorEntry(clBtnFace) + ColorEntry(clYellow) +
      "}\r\n{\\fonttbl\\f0\\fnil\\fcharset204 Arial;}\r\n" + "\\trowd\\trgaph40\r\n" + border +
      "\\clcbpat2\\cellx1440\r\n{\\trrh0\r\n" +
      "\\pard\\intbl{\\ql\\sb24\\sa24\\fs16\\b\\f0\\cf0\\cb2 Клиент\\cell}\r\n"_a +
      "\\pard\\intbl\\row}\r\n" + "\\trowd\\trgaph40\r\n" + border +
      "\\clcbpat3\\cellx1440\r\n{\\trrh0\r\n" +
      "\\pard\\intbl{\\ql\\sb24\\sa24\\fs20\\f0\\cf0\\cb3 C:\\\\Учёт \\{1\\}\\cell}\r\n"_a +
      "\\pard\\intbl\\row}\r\n}";
  EXPECT_EQ(Export(), expected);
}

TEST_F(GridRTFTest, FootersFlatPaddingAndSharedFonts) {
  TExchangeGrid& g = *Source;
  g.Grid->SetFlat(true);
  g.Grid->SetFooterRowCount(1);
  TColumnFooterXo* footer = g.Column(1)->GetUsedFooter(0);
  // The sum is 1500,5 + 20000 = 21500,5; the third record's empty value adds nothing.
  footer->SetValueType(fvtSum);
  footer->SetAlignment(taRightJustify);
  g.Column(0)->GetUsedFooter(0)->SetValueType(fvtStaticText);
  g.Column(0)->GetUsedFooter(0)->SetValue("Итого\\сумма"_a);
  g.Column(1)->Font()->SetSize(14);
  // The handler changes the background through its reference, so clAqua in the colour table shows
  // that its result reached the export.
  g.Grid->OnGetFooterParams = [](TObject*, Integer, Integer, TColumnXo*, TFont*, TColor& background,
                                 TAlignment&, TGridDrawState, AnsiString&) { background = clAqua; };
  g.Grid->SetOptions(g.Grid->Options() - TDBGridOptions{dgTitles});
  g.Grid->Selection()->SelectAll();
  const AnsiString rtf = Export();
  // The footer text is written escaped as the cells' texts, right-aligned,
  // on its shading.
  EXPECT_NE(rtf.find("\\pard\\intbl{\\qr\\sb12\\sa12\\fs28"), AnsiString::npos);
  EXPECT_NE(rtf.find(" 21500,5\\cell}"), AnsiString::npos);
  EXPECT_NE(rtf.find(" Итого\\\\сумма\\cell}"_a), AnsiString::npos);
  EXPECT_NE(rtf.find(ColorEntry(clAqua)), AnsiString::npos);
  // One font name, whatever the sizes.
  const auto fonts = rtf.find("{\\fonttbl");
  // The search stops at the brace that closes the font table. A second font name would appear
  // there as \f1, while a second size must not add an entry.
  EXPECT_EQ(rtf.substr(fonts, rtf.find("}", fonts) - fonts).find("\\f1"), AnsiString::npos);
  EXPECT_EQ(rtf.back(), '}');
}

TEST_F(GridRTFTest, MultiLineTitlesWriteEachBandOnce) {
  TExchangeGrid& g = *Source;
  g.Column(1)->Title()->SetCaption("Сумма|Доход"_a);
  g.Column(2)->Title()->SetCaption("Сумма|Расход"_a);
  g.Grid->SetUseMultiTitle(true);
  g.Grid->SetVTitleMargin(1);  // 1 / 2 / 96 * 1440 - 20 is negative: padding 12
  g.Grid->Selection()->Columns()->Clear();
  g.Grid->Selection()->Columns()->Add(g.Column(0));
  g.Grid->Selection()->Columns()->Add(g.Column(1));
  g.Grid->Selection()->Columns()->Add(g.Column(2));
  g.Grid->Selection()->SetSelectionType(gstColumns);
  const AnsiString rtf = Export();
  // Each search starts one past the previous hit, giving the starts of the band row, the leaf row
  // and the first data row. The pieces between them can then be checked separately.
  const auto bandRow = rtf.find("\\trowd");
  const auto leafRow = rtf.find("\\trowd", bandRow + 1);
  const auto dataRow = rtf.find("\\trowd", leafRow + 1);
  ASSERT_NE(dataRow, AnsiString::npos);
  const AnsiString band = rtf.substr(bandRow, leafRow - bandRow);
  const AnsiString leaves = rtf.substr(leafRow, dataRow - leafRow);
  // The band: "Клиент" over both rows, "Сумма" over two columns.
  EXPECT_NE(band.find(" Клиент\\cell}"_a), AnsiString::npos);
  EXPECT_NE(band.find("\\pard\\intbl{\\qc\\sb12\\sa12"), AnsiString::npos);
  EXPECT_NE(band.find(" Сумма\\cell}"_a), AnsiString::npos);
  EXPECT_EQ(band.find("Доход"_a), AnsiString::npos);
  // The cell right of "Сумма" is empty: no padding words.
  const auto summa = band.find(" Сумма\\cell}"_a);
  // These 18 characters run from \pard through \fs. In a padded cell \sb12\sa12 would stand
  // between \qc and \fs.
  EXPECT_EQ(band.substr(band.find("\\pard", summa), 18), "\\pard\\intbl{\\qc\\fs");
  // Inner borders: the band's first cell has no right border, "Клиент"
  // no bottom one.
  const auto cellDefs = band.substr(0, band.find("{\\trrh0"));
  auto countOf = [](const AnsiString& text, const AnsiString& word) {
    Integer n = 0;
    for (auto at = text.find(word); at != AnsiString::npos; at = text.find(word, at + 1))
      ++n;
    return n;
  };
  // Three bordered cells would give three of each word; one is missing on each of these sides
  // because cells are joined there.
  EXPECT_EQ(countOf(cellDefs, "\\clbrdrr"), 2);
  EXPECT_EQ(countOf(cellDefs, "\\clbrdrb"), 2);
  EXPECT_EQ(countOf(cellDefs, "\\clbrdrl"), 2);
  EXPECT_NE(leaves.find(" Доход\\cell}"_a), AnsiString::npos);
  EXPECT_NE(leaves.find(" Расход\\cell}"_a), AnsiString::npos);
  EXPECT_EQ(leaves.find("Клиент"_a), AnsiString::npos);
  const auto leafDefs = leaves.substr(0, leaves.find("{\\trrh0"));
  // The leaf cell below "Клиент" has no top border, which continues that title down through both
  // rows.
  EXPECT_EQ(countOf(leafDefs, "\\clbrdrt"), 2);
}

TEST_F(GridRTFTest, AnEmptyDatasetGivesTheHeaderOnly) {
  while (!Source->Data->IsEmpty())
    Source->Data->Delete();
  const AnsiString rtf = Export();
  EXPECT_EQ(rtf.substr(0, 25), "{\\rtf0\\ansi\\ansicpg1251\r\n");
  // With no cells written, no font is registered: the table closes empty and is the last thing in
  // the output.
  EXPECT_EQ(rtf.substr(rtf.size() - 12), "{\\fonttbl}\r\n");
}

}  // namespace
