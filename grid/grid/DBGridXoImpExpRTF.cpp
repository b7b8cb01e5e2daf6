/*
 * Writes what a data grid shows as an RTF document of table rows: titles, records and footers. The
 * body goes to a memory buffer first, because fonts and colours get their table numbers only as
 * cells are written, while the tables must stand ahead of the text using them; header and body are
 * then joined in the caller's stream. Each row is a definition with borders, shading and right
 * edges for every column, followed by the cells in the same column order. Titles with "|" in their
 * captions pass through a tree of bands that is flattened into several table rows.
 */
#include "grid/grid/DBGridXoImpExpRTF.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "grid/editors/DabloVCL.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/Strings.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Graphics.h"

namespace {

// A cell text as RTF reads it back: backslashes and braces escaped, line
// breaks as line controls.
AnsiString EscapeRtfText(const AnsiString& text) {
  AnsiString result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const AnsiChar c = text[i];
    if (c == '\\' || c == '{' || c == '}') {
      result += '\\';
      result += c;
    } else if (c == '\r' || c == '\n') {
      // CR LF counts as one break, so the LF is skipped; a lone CR or a lone LF gives a break of
      // its own.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
        ++i;
      // The space ends the control word and is swallowed by the reader. Without it, a following
      // letter would become part of the word.
      result += "\\line ";
    } else {
      result += c;
    }
  }
  return result;
}

// Cuts one three-character number out of a colour key and removes its padding: from "255  0 12",
// position 6 gives "12".
AnsiString TrimmedPart(const AnsiString& key, std::size_t from) {
  return Trim(key.substr(from, 3));
}

// The multi-line titles as the exporter reads them: each caption split at
// "|", neighbouring columns whose captions begin alike grouped under one
// band, and band heights counted in caption lines.
struct TTitleNode {
  // A leaf's text loses one leading part with each merge; a band's text is the part its leaves
  // lost.
  AnsiString Text;
  TTitleNode* Parent = nullptr;
  std::vector<TTitleNode*> Children;
  // The number of title rows the node covers. From any leaf up to the topmost band these add up to
  // the same total, which the row building in EmitMultiLineTitle relies on.
  Integer Height = 0;
};

class TTitleTree {
 public:
  // Starts with every column as a leaf directly under the root, then merges until no caption has
  // two parts left. "A|B|x", "A|B|y", "A|z" first become a band A over "B|x", "B|y", "z", then a
  // band B inside A over "x" and "y".
  explicit TTitleTree(const TColumnsXoList& columns) {
    for (const TColumnXo* column : columns) {
      FNodes.push_back(std::make_unique<TTitleNode>());
      TTitleNode* leaf = FNodes.back().get();
      leaf->Text = column->Title()->Caption();
      leaf->Parent = &FRoot;
      FRoot.Children.push_back(leaf);
      FLeaves.push_back(leaf);
    }
    // This ends because each merge takes at least one part off at least one caption.
    while (MergeOnce()) {
    }
    SetHeights(&FRoot);
  }
  TTitleNode* Leaf(std::size_t index) const { return FLeaves[index]; }

 private:
  // Empty parts are dropped, so "A||B" and "|A|B" both give A and B, and an empty caption gives no
  // parts at all.
  static std::vector<AnsiString> Parts(const AnsiString& text) {
    std::vector<AnsiString> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
      const std::size_t bar = std::min(text.find('|', start), text.size());
      if (bar > start)
        parts.push_back(text.substr(start, bar - start));
      start = bar + 1;
    }
    return parts;
  }
  static Integer Level(const TTitleNode* node) {
    Integer level = 0;
    for (const TTitleNode* p = node->Parent; p; p = p->Parent)
      ++level;
    return level;
  }
  // Everything up to and with the first part goes.
  static void DropHead(TTitleNode* leaf) {
    const AnsiString& text = leaf->Text;
    std::size_t start = 0;
    // Leading bars are skipped as Parts skips them, so that the part removed is the one Parts
    // reported first: "|A|B" leaves "B". A caption with a single part becomes empty.
    while (start < text.size() && text[start] == '|')
      ++start;
    const std::size_t bar = text.find('|', start);
    leaf->Text = bar == AnsiString::npos ? AnsiString() : text.substr(bar + 1);
  }
  // One merge of a run of leaves under a new band; false when none is left.
  bool MergeOnce() {
    // The scan restarts at the first leaf after each merge, since the shortened captions may now
    // form a band one level deeper.
    for (std::size_t i = 0; i < FLeaves.size(); ++i) {
      const std::vector<AnsiString> parts = Parts(FLeaves[i]->Text);
      // A caption with one part cannot start a band, though it can join the run of a longer
      // caption to its left that begins with the same part.
      if (parts.size() < 2)
        continue;
      const Integer level = Level(FLeaves[i]);
      std::size_t last = i;
      // The run stops at a leaf under another parent, so a new band never reaches across the edge
      // of an existing one.
      while (last + 1 < FLeaves.size() && Level(FLeaves[last + 1]) == level &&
             FLeaves[last + 1]->Parent == FLeaves[i]->Parent) {
        const std::vector<AnsiString> next = Parts(FLeaves[last + 1]->Text);
        if (next.empty() || next.front() != parts.front())
          break;
        ++last;
      }
      // Heads are dropped before the band is made, but its text still comes from the parts read
      // earlier, which are copies.
      for (std::size_t j = i; j <= last; ++j)
        DropHead(FLeaves[j]);
      Union(i, last, parts.front());
      return true;
    }
    return false;
  }
  // Puts a new band in the place its leaves held among their siblings, which keeps the column
  // order. The leaves from..to must be adjacent children of one parent, as MergeOnce ensures.
  void Union(std::size_t from, std::size_t to, const AnsiString& text) {
    TTitleNode* parent = FLeaves[from]->Parent;
    FNodes.push_back(std::make_unique<TTitleNode>());
    TTitleNode* band = FNodes.back().get();
    band->Text = text;
    band->Parent = parent;
    auto& siblings = parent->Children;
    const auto first = std::find(siblings.begin(), siblings.end(), FLeaves[from]);
    const auto after = std::find(siblings.begin(), siblings.end(), FLeaves[to]) + 1;
    band->Children.assign(first, after);
    for (TTitleNode* child : band->Children)
      child->Parent = band;
    // The erase returns the position behind the removed run, which is where the band belongs.
    siblings.insert(siblings.erase(first, after), band);
  }
  // The caption lines below a node; a band keeps the lines its children
  // leave over, a leaf all of them.
  static Integer SetHeights(TTitleNode* node) {
    if (node->Children.empty())
      return 0;
    std::vector<Integer> below;
    Integer most = 0;
    for (TTitleNode* child : node->Children) {
      below.push_back(SetHeights(child));
      most = std::max(most, below.back() + 1);
    }
    // With x and y under B, and B and z under A, two lines lie below A: z takes both, while B
    // takes 2 - 1 = 1 and leaves one to x and y.
    for (std::size_t i = 0; i < node->Children.size(); ++i)
      node->Children[i]->Height = node->Children[i]->Children.empty() ? most : most - below[i];
    // Lasting only for the root, which thereby holds the total row count; for other nodes the
    // parent's loop overwrites it.
    node->Height = most;
    return most;
  }

  // Top nodes point to this member as their parent, so a tree must stay where it was built and not
  // be moved.
  TTitleNode FRoot;
  // Owns leaves and bands alike. The nodes are allocated singly, so the plain pointers between
  // them survive growth of this list.
  std::vector<std::unique_ptr<TTitleNode>> FNodes;
  std::vector<TTitleNode*> FLeaves;
};

// Cell key of the border lists: Format("%3d%3d", [x, y]).
AnsiString CellKey(std::size_t x, std::size_t y) {
  return Format("%3d%3d", {static_cast<Integer>(x), static_cast<Integer>(y)});
}

}  // namespace

// Goes to whatever Stream is at the time: the body buffer during the walk, the caller's stream
// once WriteHeader has switched it.
void TDBGridXoExportAsRTF::WriteRaw(const AnsiString& text) {
  WriteAnsiToStream(Stream, text);
}

void TDBGridXoExportAsRTF::WriteLine(const AnsiString& text) {
  WriteAnsiToStream(Stream, text + "\r\n");
}

AnsiString TDBGridXoExportAsRTF::AlignmentControl(TAlignment alignment) {
  switch (alignment) {
    case taRightJustify:
      return "\\qr";
    case taCenter:
      return "\\qc";
    default:
      return "\\ql";
  }
}

// The index returned is already written into the body, so entries may only be appended, never
// sorted or removed, until WriteHeader has written the table.
Integer TDBGridXoExportAsRTF::FontTableIndex(const AnsiString& name) {
  const auto found = std::find(FFontTable.begin(), FFontTable.end(), name);
  if (found != FFontTable.end())
    return static_cast<Integer>(found - FFontTable.begin());
  FFontTable.push_back(name);
  return static_cast<Integer>(FFontTable.size() - 1);
}

Integer TDBGridXoExportAsRTF::ColorTableIndex(TColor color) {
  // System colours are resolved first, so that a named colour and a plain one with the same RGB
  // value share an entry.
  const TColor rgb = ColorToRGB(color);
  // Each component takes exactly three characters, as WriteHeader cuts the key at 0, 3 and 6: red
  // 255, green 0, blue 12 give "255  0 12".
  const AnsiString key = Format(
      "%3d%3d%3d", {static_cast<Integer>(GetRValue(rgb)), static_cast<Integer>(GetGValue(rgb)),
                    static_cast<Integer>(GetBValue(rgb))});
  const auto found = std::find(FColorTable.begin(), FColorTable.end(), key);
  if (found != FColorTable.end())
    return static_cast<Integer>(found - FColorTable.begin());
  FColorTable.push_back(key);
  return static_cast<Integer>(FColorTable.size() - 1);
}

// Writes no words to switch styles off again: the run stands inside the group opened by
// WriteCellStart, and closing that group ends them.
void TDBGridXoExportAsRTF::WriteFontRun(const TFont* font, const AnsiString& text,
                                        TColor background) {
  // RTF counts font sizes in half points, so 10 points become \fs20.
  AnsiString run = "\\fs" + IntToStr(font->Size() * 2);
  const TFontStyles style = font->Style();
  if (style.Contains(TFontStyle::fsBold))
    run += "\\b";
  if (style.Contains(TFontStyle::fsItalic))
    run += "\\i";
  if (style.Contains(TFontStyle::fsStrikeOut))
    run += "\\strike";
  if (style.Contains(TFontStyle::fsUnderline))
    run += "\\ul";
  run += "\\f" + IntToStr(FontTableIndex(font->Name()));
  run += "\\cf" + IntToStr(ColorTableIndex(font->Color()));
  // The final space separates the number from the text; otherwise a cell starting with "5" would
  // turn \cb1 into \cb15.
  run += "\\cb" + IntToStr(ColorTableIndex(background)) + " ";
  WriteRaw(run + EscapeRtfText(text));
}

void TDBGridXoExportAsRTF::EmitBorderWords(bool left, bool top, bool right, bool bottom) {
  const std::pair<bool, const char*> sides[] = {
      {left, "\\clbrdrl"}, {top, "\\clbrdrt"}, {bottom, "\\clbrdrb"}, {right, "\\clbrdrr"}};
  for (const auto& [wanted, word] : sides) {
    if (!wanted)
      continue;
    WriteRaw(word);
    WriteRaw("\\brdrs");
    // Colour 0 is black because WriteGridToStream registers clBlack before any other colour.
    WriteLine("\\brdrcf0");
  }
}

// The cell's background colour itself: a full shading in the pattern
// colour reads as black in other programs.
AnsiString TDBGridXoExportAsRTF::CellBackgroundWord(TColor color) {
  return "\\clcbpat" + IntToStr(ColorTableIndex(color));
}

AnsiString TDBGridXoExportAsRTF::Padding() const {
  return Grid->Flat() ? "12" : "24";
}

// Needs one shading entry per column. It leaves a group open behind "{\trrh0", which the caller
// must close with the brace after \row once all cells are written.
void TDBGridXoExportAsRTF::EmitRowDefinition(const TColumnsXoList& columns,
                                             const std::vector<TColor>& shading) {
  WriteRaw("\\trowd");
  WriteLine("\\trgaph40");
  Integer rightEdge = 0;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    EmitBorderWords(true, true, true, true);
    WriteRaw(CellBackgroundWord(shading[i]));
    // \cellx takes the right edge from the row's start in twips, 1440 to the inch, so widths are
    // summed. At 96 pixels per inch, columns of 64 and 100 pixels give 960 and 2460.
    rightEdge += static_cast<Integer>(
        std::trunc(static_cast<double>(columns[i]->Width()) / ScreenPixelsPerInch * 1440));
    WriteLine("\\cellx" + IntToStr(rightEdge));
  }
  WriteLine("{\\trrh0");
}

// Opens a group that each cell writer closes with "\cell}".
void TDBGridXoExportAsRTF::WriteCellStart(TAlignment alignment) {
  WriteRaw("\\pard\\intbl{" + AlignmentControl(alignment) + "\\sb" + Padding() + "\\sa" +
           Padding());
}

// Shading belongs to the row definition, ahead of the cells, so the colour is asked for here in
// advance. The handler gets a copy of the font, which keeps its changes away from the column; only
// the background is kept.
TColor TDBGridXoExportAsRTF::DataShadingColor(TColumnXo* column) const {
  TColor background = column->Color();
  if (Grid->OnGetCellParams) {
    TFont font;
    font.Assign(column->Font());
    Grid->OnGetCellParams(Grid, column, &font, background, TGridDrawState());
  }
  return background;
}

// Same advance question for a footer cell; whatever the handler does to font, alignment or text is
// discarded here.
TColor TDBGridXoExportAsRTF::FooterShadingColor(TColumnXo* column, Integer footerRow) const {
  const TColumnFooterXo* footer = column->GetUsedFooter(footerRow);
  TColor background = footer->Color();
  if (Grid->OnGetFooterParams) {
    TFont font;
    font.Assign(footer->Font());
    TAlignment alignment = footer->Alignment();
    AnsiString text;
    Grid->OnGetFooterParams(Grid, column->Index(), footerRow, column, &font, background, alignment,
                            TGridDrawState(), text);
  }
  return background;
}

void TDBGridXoExportAsRTF::EmitTitleRow(const TColumnsXoList& columns) {
  if (Grid->UseMultiTitle())
    EmitMultiLineTitle(columns);
  else
    EmitSingleLineTitle(columns);
}

void TDBGridXoExportAsRTF::EmitSingleLineTitle(const TColumnsXoList& columns) {
  std::vector<TColor> shading;
  for (const TColumnXo* column : columns)
    shading.push_back(column->Title()->Color());
  EmitRowDefinition(columns, shading);
  for (const TColumnXo* column : columns) {
    const TColumnTitleXo* title = column->Title();
    WriteCellStart(title->Alignment());
    WriteFontRun(title->Font(), title->Caption(), title->Color());
    WriteLine("\\cell}");
  }
  WriteLine("\\pard\\intbl\\row}");
}

void TDBGridXoExportAsRTF::EmitDataRow(const TColumnsXoList& columns) {
  std::vector<TColor> shading;
  for (TColumnXo* column : columns)
    shading.push_back(DataShadingColor(column));
  EmitRowDefinition(columns, shading);
  // The definition above has declared one cell per column, so the inherited walk has to produce as
  // many, in the same order.
  TDBGridXoExport::EmitDataRow(columns);
  WriteLine("\\pard\\intbl\\row}");
}

// The background here colours only the text run; the cell's own shading was settled by
// DataShadingColor.
void TDBGridXoExportAsRTF::EmitDataCell(TColumnXo*, TColCellParamsXo* params) {
  WriteCellStart(params->Alignment);
  WriteFontRun(params->Font, params->Text, params->Background);
  WriteLine("\\cell}");
}

void TDBGridXoExportAsRTF::EmitFooterRow(const TColumnsXoList& columns, Integer footerRow) {
  std::vector<TColor> shading;
  for (TColumnXo* column : columns)
    shading.push_back(FooterShadingColor(column, footerRow));
  EmitRowDefinition(columns, shading);
  TDBGridXoExport::EmitFooterRow(columns, footerRow);
  WriteLine("\\pard\\intbl\\row}");
}

void TDBGridXoExportAsRTF::EmitFooterCell(Integer, Integer, const AnsiString& text,
                                          TAlignment alignment, TColor background, TFont* font,
                                          TColumnXo*) {
  WriteCellStart(alignment);
  WriteFontRun(font, text, background);
  WriteLine("\\cell}");
}

void TDBGridXoExportAsRTF::EndOutput() {
  // Closes the document group that WriteHeader opens with "{\rtf0".
  WriteRaw("}");
}

void TDBGridXoExportAsRTF::WriteHeader(TStream* stream) {
  Stream = stream;
  // The texts are in the Windows Cyrillic code page; a reader told nothing
  // would take them for Western ones.
  WriteLine("{\\rtf0\\ansi\\ansicpg1251");
  WriteRaw("{\\colortbl");
  // Table order is the numbering: the position of an entry is the index already used in the body.
  for (const AnsiString& key : FColorTable)
    WriteRaw("\\red" + TrimmedPart(key, 0) + "\\green" + TrimmedPart(key, 3) + "\\blue" +
             TrimmedPart(key, 6) + ";");
  WriteLine("}");
  WriteRaw("{\\fonttbl");
  for (std::size_t i = 0; i < FFontTable.size(); ++i)
    WriteRaw("\\f" + IntToStr(static_cast<Integer>(i)) + "\\fnil\\fcharset204 " + FFontTable[i] +
             ";");
  WriteLine("}");
}

void TDBGridXoExportAsRTF::WriteGridToStream(TStream* stream, bool wholeData) {
  // Both tables must start empty, or entries from an earlier run would shift black away from index
  // 0.
  FColorTable.clear();
  FFontTable.clear();
  ColorTableIndex(clBlack);
  ColorTableIndex(clWhite);
  ColorTableIndex(clBtnFace);
  TMemoryStreamXo body;
  TDBGridXoExport::WriteGridToStream(&body, wholeData);
  WriteHeader(stream);
  body.SetPosition(0);
  stream->CopyFrom(&body, 0);
}

// Title rows from the top band down to the leaves; a band over several
// columns or rows is written once, its other cells empty and without the
// inner borders.
void TDBGridXoExportAsRTF::EmitMultiLineTitle(const TColumnsXoList& columns) {
  const TTitleTree tree(columns);
  const std::size_t count = columns.size();
  // Rows of nodes per column: row 0 the leaves, higher rows upper bands.
  std::vector<std::vector<const TTitleNode*>> rows;
  // For each column, the node reached so far and the number of title rows used up to and including
  // it.
  std::vector<std::pair<Integer, const TTitleNode*>> levels;
  for (std::size_t c = 0; c < count; ++c)
    levels.emplace_back(tree.Leaf(c)->Height, tree.Leaf(c));
  // Each pass records one table row, then lifts the columns that have used the fewest rows to
  // their parent. With heights x 1, y 1, z 2, B 1, A 1, the rows come out as x y z, then B B z,
  // then A A A.
  for (;;) {
    Integer lowest = std::numeric_limits<Integer>::max();
    for (const auto& level : levels)
      lowest = std::min(lowest, level.first);
    std::vector<const TTitleNode*> row;
    bool moved = false;
    for (auto& level : levels) {
      row.push_back(level.second);
      const TTitleNode* parent = level.second->Parent;
      if (level.first == lowest && parent) {
        level.second = parent;
        level.first += parent->Height;
        moved = true;
      }
    }
    // All columns reach the root in the same pass; as the root has no parent, nothing moves and
    // its row is not kept.
    if (!moved && !rows.empty())
      break;
    rows.push_back(std::move(row));
    // Reached only with an empty column list, where a single row without cells remains.
    if (!moved)
      break;
  }
  // Half the title margin in twips, less 20, with the sign dropped: at 96 pixels per inch a margin
  // of 10 gives 55, and a margin of 0 gives 20 rather than -20.
  const AnsiString padding = IntToStr(std::abs(static_cast<Integer>(std::trunc(
      static_cast<double>(Grid->VTitleMargin()) / 2 / ScreenPixelsPerInch * 1440 - 20))));
  // The spans: a node's block of rows below and columns to the right.
  std::vector<TStringList> noBorder(4);  // left, top, right, bottom
  // Starts at the top band, so the first cell met of a node is its upper left one. That cell keeps
  // the node and its text; the others become null and are skipped later in this loop.
  for (std::size_t y = rows.size(); y-- > 0;) {
    for (std::size_t c = 0; c < count; ++c) {
      const TTitleNode* node = rows[y][c];
      if (!node)
        continue;
      // Height and width are measured separately, which is enough because a node always fills a
      // rectangle: all columns below a band enter it in the same pass.
      std::size_t down = 0;
      while (down < y && rows[y - down - 1][c] == node)
        ++down;
      std::size_t across = 0;
      while (c + across + 1 < count && rows[y][c + across + 1] == node)
        ++across;
      for (std::size_t dy = 0; dy <= down; ++dy)
        for (std::size_t dx = 0; dx <= across; ++dx) {
          if (dy > 0 || dx > 0)
            rows[y - dy][c + dx] = nullptr;
          // Lists which sides lie inside the block. For z over rows 1 and 0, the upper cell loses
          // its bottom border and the lower one its top border.
          const AnsiString key = CellKey(c + dx, y - dy);
          if (dx > 0)
            noBorder[0].Add(key);
          if (dy > 0)
            noBorder[1].Add(key);
          if (dx < across)
            noBorder[2].Add(key);
          if (dy < down)
            noBorder[3].Add(key);
        }
    }
  }
  for (std::size_t y = rows.size(); y-- > 0;) {
    WriteRaw("\\trowd");
    WriteLine("\\trgaph40");
    Integer rightEdge = 0;
    for (std::size_t c = 0; c < count; ++c) {
      const AnsiString key = CellKey(c, y);
      EmitBorderWords(noBorder[0].IndexOf(key) < 0, noBorder[1].IndexOf(key) < 0,
                      noBorder[2].IndexOf(key) < 0, noBorder[3].IndexOf(key) < 0);
      // The row decides the style, not the node: row 0 uses each column's own title colour and
      // font, the rows above it those of the grid.
      const TColor shading = y > 0 ? Grid->FixedColor() : columns[c]->Title()->Color();
      WriteRaw(CellBackgroundWord(shading));
      rightEdge += static_cast<Integer>(
          std::trunc(static_cast<double>(columns[c]->Width()) / ScreenPixelsPerInch * 1440));
      WriteLine("\\cellx" + IntToStr(rightEdge));
    }
    WriteLine("{\\trrh0");
    for (std::size_t c = 0; c < count; ++c) {
      const TTitleNode* node = rows[y][c];
      // Covered cells are still written, without text or padding, since every \cellx of the
      // definition needs its \cell.
      if (node)
        WriteRaw("\\pard\\intbl{\\qc\\sb" + padding + "\\sa" + padding);
      else
        WriteRaw("\\pard\\intbl{\\qc");
      const AnsiString text = node ? node->Text : AnsiString();
      if (y > 0)
        WriteFontRun(Grid->TitleFont(), text, Grid->FixedColor());
      else
        WriteFontRun(columns[c]->Title()->Font(), text, columns[c]->Title()->Color());
      WriteLine("\\cell}");
    }
    WriteLine("\\pard\\intbl\\row}");
  }
}
