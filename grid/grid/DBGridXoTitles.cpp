// Column titles: the tree of multi-line captions (captions split at "|",
// neighbours sharing their first part under one band), its heights, and
// the painting of title cells with sort markers, images, vertical text and
// the caption bands above them.
#include "grid/editors/ButtonPainting.h"
#include "grid/grid/DBGridXo.h"
#include "grid/grid/DBGridXoDrawing.h"
#include "grid/grid/DBGridXoRoutines.h"
#include "grid/grid/DBGridXoStyle.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/DrawText.h"

namespace {

// The "|"-separated parts of a caption; empty parts do not count.
std::vector<AnsiString> CaptionParts(const AnsiString& text) {
  std::vector<AnsiString> parts;
  size_t start = 0;
  // Start may equal the size, which handles the empty text and a trailing separator; the step past
  // the end then stops the loop. "A||B" gives A and B.
  while (start <= text.size()) {
    size_t end = text.find('|', start);
    if (end == AnsiString::npos)
      end = text.size();
    if (end > start)
      parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Where the second part of a caption starts (0-based), or npos.
size_t SecondPartStart(const AnsiString& text) {
  // Leading separators are passed over first. In "|Sales|Q1" the first part starts at 1, the
  // separator is at 6 and the result is 7. "Sales|" has nothing after its separator and gives
  // npos.
  size_t i = 0;
  while (i < text.size() && text[i] == '|')
    ++i;
  const size_t separator = text.find('|', i);
  if (separator == AnsiString::npos)
    return AnsiString::npos;
  size_t second = separator;
  while (second < text.size() && text[second] == '|')
    ++second;
  return second < text.size() ? second : AnsiString::npos;
}

// Being noreturn, it lets the callers go on to use the node without another check.
[[noreturn]] void NotInTree() {
  throw Exception("Node not in Tree");
}

}  // namespace

// ---------------------------------------------------------------------------
// The tree

THeadTreeNode::THeadTreeNode() = default;

THeadTreeNode::THeadTreeNode(const AnsiString& text, Integer width, Integer height)
    : Height(height), Text(text), Width(width) {}

// Just a node without a host, such as the root, frees its subtree here. Nodes below it are deleted
// by FreeChildren, which empties them first; deleting one directly would leave its children
// behind.
THeadTreeNode::~THeadTreeNode() {
  if (!Host)
    FreeChildren();
}

void THeadTreeNode::FreeChildren() {
  if (!Child)
    return;
  // The ring is collected before anything is deleted, since walking on would read Next from a
  // freed node and compare with a freed first child.
  std::vector<THeadTreeNode*> ring;
  THeadTreeNode* node = Child;
  do {
    ring.push_back(node);
    node = node->Next;
  } while (node != Child);
  Child = nullptr;
  for (THeadTreeNode* n : ring) {
    // Needed before the delete, because the destructor of a node with a host leaves its children
    // alone.
    n->FreeChildren();
    delete n;
  }
}

// Whether node is this one, one of its siblings round the ring, or lies
// below one of them.
bool THeadTreeNode::Contains(const THeadTreeNode* node) const {
  const THeadTreeNode* sibling = this;
  do {
    if (sibling == node || (sibling->Child && sibling->Child->Contains(node)))
      return true;
    sibling = sibling->Next;
  } while (sibling && sibling != this);
  return false;
}

// Counts the hosts above the node: the root is at level 0, its children at 1, and a leaf under one
// band at 2.
Integer THeadTreeNode::GetLevel(const THeadTreeNode* node) const {
  Integer level = 0;
  for (const THeadTreeNode* n = node->Host; n; n = n->Host)
    ++level;
  return level;
}

THeadTreeNode* THeadTreeNode::AddAfter(THeadTreeNode* node, const AnsiString& text, Integer width,
                                       Integer height) {
  // This node serves for the membership check alone; the new node takes its place and host from
  // the given one.
  if (!node || !Contains(node))
    NotInTree();
  auto* added = new THeadTreeNode(text, width, height);
  added->Host = node->Host;
  // The old successor must be read before the next line overwrites it, or the rest of the ring is
  // lost.
  added->Next = node->Next;
  node->Next = added;
  return added;
}

THeadTreeNode* THeadTreeNode::AddChild(THeadTreeNode* node, const AnsiString& text, Integer width,
                                       Integer height) {
  if (!node || !Contains(node))
    NotInTree();
  if (!node->Child) {
    // Next is not set here, yet the ring walks need an only child to point to itself, so a node
    // must start out that way.
    auto* added = new THeadTreeNode(text, width, height);
    added->Host = node;
    node->Child = added;
    return added;
  }
  THeadTreeNode* last = node->Child;
  // The last child is the one whose Next leads back to the first, so the new node is appended and
  // the order of the calls is kept.
  while (last->Next != node->Child)
    last = last->Next;
  return AddAfter(last, text, width, height);
}

THeadTreeNode* THeadTreeNode::Union(THeadTreeNode* aFrom, THeadTreeNode* aTo, Integer height,
                                    const AnsiString& text) {
  if (!aFrom || !Contains(aFrom))
    NotInTree();
  // The node must lie below the root, as its host is used without a check.
  THeadTreeNode* host = aFrom->Host;
  // aTo must be aFrom or a later sibling before the ring returns to the
  // first child.
  bool found = false;
  for (THeadTreeNode* n = aFrom;; n = n->Next) {
    if (n == aTo) {
      found = true;
      break;
    }
    if (n->Next == host->Child)
      break;
  }
  if (!found)
    throw Exception("ATo not in level");
  // Finds the node ahead of the run, whose link has to lead to the band. If the run covers the
  // whole ring, this is aTo itself.
  THeadTreeNode* before = aFrom;
  while (before->Next != aFrom)
    before = before->Next;
  // For a ring A, B, C and a run A to B, the band X goes in after B, C is linked to X, X becomes
  // the host's first child, and B is linked back to A. That leaves the rings X, C above and A, B
  // below.
  THeadTreeNode* band = AddAfter(aTo, text, 0, height);
  band->VLineWidth = aTo->VLineWidth;
  before->Next = band;
  band->Child = aFrom;
  if (host->Child == aFrom)
    host->Child = band;
  for (THeadTreeNode* n = aFrom;; n = n->Next) {
    // The band takes its height from the nodes under it, so the stack stays as tall as before.
    n->Height -= height;
    n->Host = band;
    band->Width += n->Width + band->VLineWidth;
    if (n == aTo)
      break;
  }
  // The line after the last node lies outside the band. Widths 50 and 60 with lines of 1 add up to
  // 51 + 61 = 112, less 1 = 111.
  if (band->VLineWidth > 0)
    band->Width -= band->VLineWidth;
  // A band over every sibling is the only child left.
  if (band->Next == aFrom)
    band->Next = band;
  // Closes the run into a ring of its own; until then aTo still leads to the band.
  aTo->Next = aFrom;
  return band;
}

void THeadTreeNode::BuildFromColumns(TCustomDBGridXo* grid) {
  FreeChildren();
  TDBGridColumnsXo* columns = grid->Columns();
  const bool colLines = grid->Options().Contains(dgColLines);
  std::vector<THeadTreeNode*> leaves;
  for (Integer i = 0; i < columns->Count(); ++i) {
    TColumnXo* column = (*columns)[i];
    // A hidden column keeps its leaf so that the column order stays whole. With column lines its
    // width is -1, which cancels the line of 1 added for it in the band sums.
    const Integer width =
        column->Visible() ? column->GetWidthWithGroupIndent() : (colLines ? -1 : 0);
    THeadTreeNode* leaf = AddChild(this, column->Title()->Caption(), width, grid->RowHeights(0));
    leaf->Column = column;
    // The same 16 pixels that PaintColumnTitle takes from the caption for a sort marker.
    leaf->WIndent = column->Title()->SortMarker() != smNoneXo ? 16 : 0;
    leaf->VLineWidth = colLines ? 1 : 0;
    leaves.push_back(leaf);
  }
  bool changed = true;
  // Each pass makes one band and starts over, because the levels and texts of its leaves have
  // changed. "Sales|Q1", "Sales|Q2", "Total" get the band Sales over Q1 and Q2; the next pass
  // finds no second part and ends.
  while (changed) {
    changed = false;
    for (size_t i = 0; i < leaves.size() && !changed; ++i) {
      const size_t pos = SecondPartStart(leaves[i]->Text);
      if (pos == AnsiString::npos)
        continue;
      const AnsiString head = CaptionParts(leaves[i]->Text).front();
      const Integer level = GetLevel(leaves[i]);
      size_t last = i;
      while (last + 1 < leaves.size()) {
        const std::vector<AnsiString> parts = CaptionParts(leaves[last + 1]->Text);
        // The run grows to the right while the first part and the level agree. A neighbour that is
        // just "Sales" joins the run too.
        if (parts.empty() || parts.front() != head || GetLevel(leaves[last + 1]) != level)
          break;
        ++last;
      }
      for (size_t j = i; j <= last; ++j) {
        const size_t start = SecondPartStart(leaves[j]->Text);
        // The shared first part moves to the band. "A|B|C" becomes "B|C", so a later pass can put
        // band B under band A; a caption with no second part becomes empty.
        leaves[j]->Text = start == AnsiString::npos ? AnsiString() : leaves[j]->Text.substr(start);
      }
      // The band sits over the leaves' topmost ancestors at this level.
      auto atLevel = [&](THeadTreeNode* leaf) {
        THeadTreeNode* n = leaf;
        while (GetLevel(n) > level)
          n = n->Host;
        return n;
      };
      THeadTreeNode* from = atLevel(leaves[i]);
      THeadTreeNode* to = atLevel(leaves[last]);
      if (GetLevel(from) == GetLevel(to)) {
        // The height of 20 is provisional: BuildMultiTitle has SetTitleNodeHeights replace it. The
        // width computed by Union is kept.
        Union(from, to, 20, head);
        changed = true;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// The grid's side: building and measuring

void TCustomDBGridXo::SetTitleImages(TCustomImageList* value) {
  if (value == FTitleImages)
    return;
  // The old list must let go of the link before the pointer is replaced, or its changes would
  // still reach this grid.
  if (FTitleImages)
    FTitleImages->UnRegisterChanges(&FTitleImagesLink);
  FTitleImages = value;
  if (value) {
    value->RegisterChanges(&FTitleImagesLink);
    value->FreeNotification(this);
  }
  LayoutChanged();
}

THeadTreeNode* TCustomDBGridXo::LeafOfColumn(Integer index) const {
  // Null also covers a column index that the last BuildMultiTitle did not know.
  return index >= 0 && index < static_cast<Integer>(FLeafCols.size()) ? FLeafCols[index] : nullptr;
}

Integer TCustomDBGridXo::CalcDefaultTitleRowHeight() {
  TCanvas* canvas = MeasuringCanvas();
  canvas->Font()->Assign(FTitleFont.get());
  return canvas->TextHeight("Wg") + (Flat() ? 4 : 5);
}

// Works from the bottom up in two walks over the children: the first finds the tallest stack, the
// second shares that height out. With text heights of 17, a band over leaves makes 34 and a lone
// leaf 17; the band then gets 34 - 17 = 17 and the lone leaf the full 34. The widths must be final
// before the call, since they decide where captions wrap.
Integer TCustomDBGridXo::SetTitleNodeHeights(THeadTreeNode* node) {
  if (!node->Child)
    return 0;
  TCanvas* canvas = MeasuringCanvas();
  std::vector<Integer> totals;
  Integer tallest = 0;
  THeadTreeNode* child = node->Child;
  do {
    const Integer sub = child->Child ? SetTitleNodeHeights(child) : 0;
    // Set after the recursive call, which leaves the font of a deeper node on the canvas.
    canvas->Font()->Assign(child->Column ? child->Column->Title()->Font() : FTitleFont.get());
    // An empty caption is measured as a space, so that its cell keeps the height of a line.
    const AnsiString text = child->Text.empty() ? AnsiString(" ") : child->Text;
    // The 4 pixels are side margins, and the room of a sort marker goes as well. The minimum of 1
    // keeps a very narrow column measurable.
    const Integer width = std::max(child->Width - 4 - child->WIndent, 1);
    Integer h = 0;
    if (child->Column && child->Column->Title()->Orientation() == tohVertical) {
      // A hidden column has no positive width and adds no height, so its caption cannot stretch
      // the title row.
      if (child->Width > 0)
        h = WriteVerticalText(canvas, TRect{}, false, true, false, tlTop, taLeftJustify, text, 0,
                              0) +
            6;
    } else if (child->Width > 0) {
      TRect r = Rect(0, 0, width, 0);
      // DT_CALCRECT draws nothing; it extends the rectangle down to the wrapped text, whose height
      // is read next.
      DrawText(canvas->Handle(), text, -1, r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
      h = r.Height() + FVTitleMargin;
    }
    totals.push_back(sub + h);
    tallest = std::max(tallest, sub + h);
    child = child->Next;
  } while (child != node->Child);
  child = node->Child;
  do {
    if (child->Child) {
      Integer below = 0;
      THeadTreeNode* grand = child->Child;
      below = grand->Height;
      // The children's own height is that of any of them (they are even).
      for (THeadTreeNode* g = grand->Next; g != grand; g = g->Next)
        below = std::max(below, g->Height);
      // Spare height goes to the band and not to the nodes under it, so the bottoms of the leaves
      // line up across the row.
      child->Height = tallest - below;
    } else {
      child->Height = tallest;
    }
    child = child->Next;
  } while (child != node->Child);
  // For an inner band this value is temporary, since the caller's second walk replaces it with the
  // band's own share. The root keeps it.
  node->Height = tallest;
  return tallest;
}

void TCustomDBGridXo::BuildMultiTitle() {
  // Cleared before the rebuild, because BuildFromColumns deletes the leaves these entries point
  // to.
  FLeafCols.assign(FColumns->Count(), nullptr);
  TCanvas* canvas = MeasuringCanvas();
  canvas->Font()->Assign(FTitleFont.get());
  FHeadTree->BuildFromColumns(this);
  THeadTreeNode* leaf = FHeadTree->Child;
  // Leaves keep the column order at the bottom of the tree.
  std::function<void(THeadTreeNode*)> collect = [&](THeadTreeNode* node) {
    if (!node)
      return;
    THeadTreeNode* n = node;
    do {
      // Bands have no column, so just leaves are entered, each under the index of its column.
      if (n->Column)
        FLeafCols[n->Column->Index()] = n;
      collect(n->Child);
      n = n->Next;
    } while (n != node);
  };
  collect(leaf);
  // Must follow the build, as it measures against the widths the tree got there.
  const Integer height = SetTitleNodeHeights(FHeadTree.get());
  FTitleRowHeight = height - (FOptionsXo.Contains(dghFixed3D) ? 1 : 3);
}

// ---------------------------------------------------------------------------
// Painting titles

void TCustomDBGridXo::PaintTitleCell(Integer aCol, Integer aRow, TGridCoord areaCell,
                                     TGridDrawState state, const TRect& rect, Integer dataRow,
                                     Integer dataCol) {
  PaintTitleCellDefault(aCol, aRow, areaCell, state, rect, dataRow, dataCol);
}

void TCustomDBGridXo::PaintTitleCellPlain(Integer aCol, Integer aRow, TGridCoord areaCell,
                                          TGridDrawState state, const TRect& rect, Integer dataRow,
                                          Integer dataCol) {
  PaintTitleCellDefault(aCol, aRow, areaCell, state, rect, dataRow, dataCol);
}

// The title cell, its column title and its bands; shared by both title
// painters so that an override of either leaves the other as it is.
void TCustomDBGridXo::PaintTitleCellDefault(Integer aCol, Integer aRow, TGridCoord areaCell,
                                            TGridDrawState state, const TRect& rect,
                                            Integer dataRow, Integer dataCol) {
  TCanvas* canvas = Canvas();
  // A raw column that stands for no data column gets a plain background and nothing else.
  if (dataCol < 0 || dataCol >= FColumns->Count()) {
    canvas->Brush()->SetColor(FixedColor());
    canvas->FillRect(rect);
    return;
  }
  TColumnXo* column = (*FColumns)[dataCol];
  const bool is3D = IsCell3D(aCol, aRow, state, rect);
  const bool themed = IsThemedDrawing(aCol, aRow, is3D, areaCell, state, dataCol, dataRow);
  TColor color = column->Title()->Color();
  // Rows of the title area after the captions belong to the filter row.
  if (aRow >= GetTitleRows()) {
    PaintFilterRowCell(aCol, aRow, state, rect, dataCol, color, is3D, themed);
    return;
  }
  // The press keeps the grid column, which counts the indicator.
  const bool pressed = PressedTitleCol() >= 0 && PressedTitleCol() == DataToRawColumn(dataCol) &&
                       GridState() == gsNormal;
  TRect cell = rect;
  THeadTreeNode* leaf = IsMultiTitleActive() ? LeafOfColumn(dataCol) : nullptr;
  if (leaf && FOptions.Contains(dgColLines)) {
    // The cell gives up its last pixel to the separator line, so the painting below does not cover
    // it.
    cell.Right -= 1;
    canvas->Pen()->SetColor(GridLineColors()->GetTitleInnerLinesColor());
    canvas->Pen()->SetStyle(psSolid);
    canvas->MoveTo(cell.Right, cell.Bottom);
    // The line is as high as the leaf, not the cell; PaintGroupCaptions draws the lines of the
    // bands, which must not be cut between their columns.
    canvas->LineTo(cell.Right, cell.Bottom - leaf->Height - 1);
  }
  TRect r = cell;
  TTitlePaintStateXo s;
  if (leaf) {
    // The column's own title takes the lowest part of the cell and leaves the space above to its
    // bands.
    r.Top = r.Bottom - leaf->Height + 1;
    s.Caption = leaf->Text;
  } else {
    s.Caption = column->Title()->Caption();
  }
  // Three settings must agree: the filter of the grid, the filter of this column, and the location
  // inside the title.
  s.FilterButton = FSTFilter->Visible() && column->STFilter()->Visible() &&
                   FSTFilter->Location() == stflInTitleFilterXo;
  // A title image takes the place of the caption.
  if (FTitleImages && column->Title()->ImageIndex() != -1)
    s.Caption.clear();
  s.SortMarker = column->Title()->SortMarker();
  canvas->Font()->Assign(column->Title()->Font());
  // The handler may change font, color and sort marker, so it runs once these are filled in and
  // before they are used for painting.
  if (column->Field() && OnGetBtnParams)
    OnGetBtnParams(this, column, canvas->Font(), color, s.SortMarker, pressed);
  s.Selected = IsDataCellSelected(aCol, aRow, TBookmarkStr(), dataCol);
  s.Highlighted = GetFixedCellHighlight(aCol, aRow, canvas->Font(), color, s.Selected, state,
                                        areaCell, dataRow, dataCol);
  if (ThemesEnabled() && FRowPanel->Active() && dataCol == FCurrentPanelColumn)
    color = MixColors(color, clBlack, 10);
  s.MultiLine = FUseMultiTitle || FTitleHeight != 0 || FTitleLines != 0;
  s.Orientation = column->Title()->Orientation();
  s.Is3D = is3D;
  s.Themed = themed;
  // Copied this late because the handler, the highlight and the open row panel may each have
  // changed the color.
  s.Color = color;
  s.Pressed = pressed;
  s.Font = canvas->Font();
  // PaintColumnTitle switches the canvas font for the sort index and returns to s.Font, so that
  // must be a copy; the canvas's own font would change along with it. The copy lives until this
  // method returns.
  TFont font;
  font.Assign(canvas->Font());
  s.Font = &font;
  PaintColumnTitle(column, r, s, state);
  if (leaf) {
    // The column's font is still on the canvas, while the bands use the title font of the grid.
    canvas->Font()->Assign(FTitleFont.get());
    canvas->Brush()->SetColor(s.Highlighted ? color : ColumnDefValues()->Title()->Color());
    // A leaf directly under the root has no band above it.
    if (leaf->Host && leaf->Host != FHeadTree.get())
      PaintGroupCaptions(leaf, cell, r, column->Title()->EndEllipsis(), state, s.Highlighted);
  }
}

void TCustomDBGridXo::PaintFilterRowCell(Integer aCol, Integer aRow, TGridDrawState state,
                                         const TRect& rect, Integer dataCol, TColor color,
                                         bool is3D, bool themed) {
  TCanvas* canvas = Canvas();
  if (is3D && themed) {
    const bool selected = IsDataCellSelected(aCol, aRow, TBookmarkStr(), dataCol);
    // The themed background is laid before the cell's content, while the unthemed frame further
    // down is drawn after it; swapping either would cover one with the other.
    PaintFixedCellBackground(true, rect, false, selected, rect, is3D);
  }
  const bool highlighted = PaintFilterCell(aCol, aRow, rect, state);
  if (is3D) {
    canvas->Brush()->SetColor(color);
    if (!themed)
      DrawCellFrame(canvas, rect, !(Flat() && ThemesEnabled()), true, highlighted, false);
  }
}

void TCustomDBGridXo::PaintColumnTitle(TColumnXo* column, const TRect& rect,
                                       const TTitlePaintStateXo& s, TGridDrawState state) {
  TCanvas* canvas = Canvas();
  TColumnTitleXo* title = column->Title();
  canvas->Font()->Assign(s.Font);
  canvas->Brush()->SetColor(s.Color);
  // From here r is the area of the background and t that of the content. A 3D cell gives a pixel
  // per side to its frame, and for that the margin m drops from 2 to 1; a themed background still
  // fills the full rectangle.
  TRect r = rect;
  TRect t = rect;
  Integer m = 2;
  if (s.Is3D) {
    m = 1;
    if (!s.Themed)
      r = Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
    t = Rect(t.Left + 1, t.Top + 1, t.Right - 1, t.Bottom - 1);
  }
  const Integer mx = Flat() ? m - 1 : m;
  TRect button;
  TRect buttonColumn;
  TRect marker;
  if (s.FilterButton) {
    button = TitleFilterButtonRect(t);
    buttonColumn = Rect(button.Left, t.Top, button.Right, t.Bottom);
    // The content ends where the button begins, so caption, image and sort marker move left of it.
    // The filter marker takes the 6 by 6 corner at the top right of what remains.
    t.Right = button.Left;
    marker = Rect(t.Right - 6, t.Top, t.Right, t.Top + 6);
  }
  const Integer imageWidth = FTitleImages && title->ImageIndex() != -1 ? FTitleImages->Width() : 0;
  TRect tr = t;
  Integer shiftLeft = 0;
  Integer shiftRight = 0;
  // A pressed title moves its content right and down by 1 pixel, or 2 if multi-line. The right
  // shift is negative so that the right edge moves the same way as the left.
  if (s.Pressed) {
    const Integer shift = s.MultiLine ? 2 : 1;
    shiftLeft = shift;
    shiftRight = -shift;
    tr.Top += shift;
  }
  Integer kind = -1;
  if (s.SortMarker == smDownXo)
    kind = static_cast<Integer>(TSortMarkerImageXo::smiDown);
  else if (s.SortMarker == smUpXo)
    kind = static_cast<Integer>(TSortMarkerImageXo::smiUp);
  Integer indexWidth = 0;
  bool showImage = false;
  if (kind >= 0) {
    tr.Right -= 16;
    // A sort index tells something just when at least two columns are sorted.
    if (s.ShowSortIndex && SortMarkedColumns().size() >= 2) {
      canvas->Font()->Assign(const_cast<TFont*>(&SortIndexFont()));
      indexWidth = canvas->TextWidth(IntToStr(title->SortIndex()));
      canvas->Font()->Assign(s.Font);
    }
    showImage = true;
    // Too narrow for everything, the title first drops the arrow: of the 16 pixels taken, 14 less
    // the index width come back. If that is still not enough the index goes too and returns its
    // width plus 2, which makes up the full 16.
    if (tr.Right < tr.Left + imageWidth) {
      tr.Right += 14 - indexWidth;
      showImage = false;
    }
    if (tr.Right < tr.Left + imageWidth) {
      tr.Right += indexWidth + 2;
      indexWidth = 0;
    }
  }
  bool opaque = true;
  if (s.Themed) {
    PaintFixedCellBackground(true, r, s.Pressed, s.Selected, rect, s.Is3D);
    opaque = false;
  } else if (Flat() && ThemesEnabled() && s.Is3D) {
    PaintFixedCellBackground(false, r, s.Pressed, s.Selected, TRect{}, s.Is3D);
    opaque = false;
  } else {
    // With opaque set the text routine fills tr, so just the strips outside it are filled here:
    // the one to the right, and the one above that a press leaves.
    canvas->FillRect(Rect(tr.Right, r.Top, r.Right, r.Bottom));
    canvas->FillRect(Rect(tr.Left, r.Top, tr.Right, tr.Top));
  }
  canvas->Brush()->SetColor(s.Color);
  if (s.Orientation == tohVertical) {
    WriteVerticalText(canvas, tr, opaque, false, false, tlBottom, taCenter, s.Caption, mx + 2, m);
  } else {
    WriteCellText(nullptr, canvas, shiftRight, shiftLeft, title->EndEllipsis(), s.MultiLine,
                  s.MultiLine ? tlCenter : tlTop, title->Alignment(), s.Caption, mx, m, opaque, tr);
  }
  if (imageWidth > 0)
    DrawCellImage(FTitleImages, nullptr, canvas, tr, FUseMultiTitle ? taCenter : title->Alignment(),
                  shiftLeft, title->ImageIndex(), tr);
  if (kind >= 0) {
    TCustomImageList* markers = GridSortMarkerImages();
    // Centred in the height of the content; the press shift is added so that the marker moves with
    // the caption.
    const Integer y = (t.Top + t.Bottom - markers->Height()) / 2 + shiftLeft;
    if (showImage)
      markers->Draw(canvas, t.Right - markers->Width() - indexWidth - 2 + shiftLeft, y, kind);
    if (indexWidth > 0) {
      canvas->Font()->Assign(const_cast<TFont*>(&SortIndexFont()));
      if (s.Highlighted)
        canvas->Font()->SetColor(clWhite);
      const TBrushStyle style = canvas->Brush()->Style();
      // The clear brush lets the index be written without a filled box behind it; the former style
      // is put back afterwards.
      canvas->Brush()->SetStyle(bsClear);
      canvas->TextOut(t.Right - indexWidth + shiftLeft - 2, y - 1, IntToStr(title->SortIndex()));
      canvas->Brush()->SetStyle(style);
      canvas->Brush()->SetColor(s.Color);
      canvas->Font()->Assign(FTitleFont.get());
      if (s.Highlighted)
        canvas->Font()->SetColor(clWhite);
    }
  }
  // Over a band above a leaf the mouse is not over the leaf's title.
  const bool hotTracked = state.Contains(gdHotTrack) && FLastMousePos.Y >= rect.Top;
  if (s.FilterButton)
    PaintTitleFilterButton(column, s, buttonColumn, button, marker, opaque, shiftLeft, hotTracked);
  // The frame comes last so that neither text nor button paints over it.
  if (s.Is3D) {
    canvas->Brush()->SetColor(s.Color);
    if (!s.Themed)
      DrawCellFrame(canvas, rect, !(Flat() && ThemesEnabled()), true, s.Highlighted, s.Pressed);
  }
}

void TCustomDBGridXo::PaintTitleFilterButton(TColumnXo* column, const TTitlePaintStateXo& s,
                                             const TRect& buttonColumn, TRect button, TRect marker,
                                             bool opaque, Integer shift, bool hotTracked) {
  TCanvas* canvas = Canvas();
  // Where a themed or gradient background has been painted, a fill would erase it.
  if (opaque)
    canvas->FillRect(buttonColumn);
  // Both rectangles are copies, so the shift follows the pressed title without affecting the
  // caller.
  if (s.Pressed) {
    button =
        Rect(button.Left + shift, button.Top + shift, button.Right + shift, button.Bottom + shift);
    marker =
        Rect(marker.Left + shift, marker.Top + shift, marker.Right + shift, marker.Bottom + shift);
  }
  // While something is dragged or the grid is in another state, the mouse must not light up
  // buttons it passes over.
  const bool tracking = FTracking || GridState() != gsNormal;
  const bool down = FTitleListOpen && FTitleListColumn == column;
  bool hot = false;
  Integer fade = 80;
  if (IsDesigning()) {
    fade = 30;
  } else if ((PtInRect(button, FLastMousePos) && !tracking) || down) {
    hot = true;
    fade = 0;
  } else if (hotTracked && !tracking) {
    fade = 30;
  }
  DrawCellButton(column, canvas, -1, nullptr, fade, nullptr, canvas->Brush()->Color(),
                 FDataLink->Active(), Flat(), hot, down, buttonColumn, button, ebsDropDownXo);
  if (!column->STFilter()->FilterText().empty())
    DrawFilterMarker(marker, s.Selected);
}

// Each cell paints its own slice of the bands above it, so a band shows whole once the cells under
// it are painted. The position of the whole band is worked out from the widths in the tree.
void TCustomDBGridXo::PaintGroupCaptions(THeadTreeNode* leaf, const TRect& cellRect,
                                         const TRect& rect, bool endEllipsis, TGridDrawState state,
                                         bool highlighted) {
  THeadTreeNode* band = leaf->Host;
  TCanvas* canvas = Canvas();
  const bool colLines = FOptions.Contains(dgColLines);
  // The band's whole rectangle, of which this cell shows a part.
  TRect pr;
  pr.Bottom = FOptions.Contains(dgRowLines) ? rect.Top - 1 : rect.Top;
  pr.Top = rect.Top - band->Height;
  Integer offset = 0;
  // Adds up what lies left of this leaf in the band. For leaves of 50 and 60 with lines of 1, the
  // second has offset 51, so the band starts 51 to its left and, being 111 wide, ends at the right
  // edge of that cell.
  for (THeadTreeNode* n = band->Child; n != leaf; n = n->Next)
    offset += n->Width + (colLines ? 1 : 0);
  pr.Left = rect.Left - offset;
  pr.Right = pr.Left + band->Width;
  TRect cr = Rect(cellRect.Left, pr.Top, cellRect.Right, pr.Bottom);
  const bool startsHere = pr.Left == cellRect.Left;
  // Both shifts are the distance from this cell's edges to the band's, at or below zero where the
  // band reaches past the cell.
  Integer leftShift = pr.Left - cellRect.Left;
  Integer rightShift = cellRect.Right - pr.Right;
  // The band goes on to the right, so its slice also covers the pixel of the column line. The
  // shift grows by the same pixel to keep the band's right edge in place.
  if (rightShift < 0) {
    cr.Right += 1;
    rightShift += 1;
  }
  const bool fixed3D = state.Contains(gdFixed) && FOptionsXo.Contains(dghFixed3D);
  const bool themed = fixed3D && ThemesEnabled() && !Flat();
  const bool flatThemed = fixed3D && ThemesEnabled() && Flat();
  // A flat band's gradient starts a pixel in where the band starts.
  TRect fr = cr;
  if (startsHere)
    fr = Rect(fr.Left + 1, fr.Top + 1, fr.Right + 1, fr.Bottom + 1);
  if (fixed3D) {
    cr.Top += 1;
    cr.Bottom -= 1;
  }
  TRect tc = cr;
  if (startsHere) {
    canvas->FillRect(Rect(cr.Left, cr.Top, cr.Left + 2, cr.Bottom));
    tc.Left += 2;
  } else {
    // In the starting cell the text area itself was moved in by 2; here the shift does it instead.
    // The caption is thus laid out from the same point in each cell and its pieces fit together.
    // The right side works alike.
    leftShift += 2;
  }
  const bool endsHere = rightShift == 0;
  if (endsHere) {
    canvas->FillRect(Rect(cr.Right - 2, cr.Top, cr.Right, cr.Bottom));
    tc.Right -= 2;
  } else {
    rightShift += 2;
  }
  const Integer marginY = fixed3D ? 1 : 2;
  // The caption is laid out over the whole band; only this cell's part shows.
  const Integer saved = canvas->SaveDC();
  TryFinally(
      [&] {
        canvas->IntersectClipRect(cr);
        if (themed)
          PaintFixedCellBackground(true, pr, false, highlighted, cr, true);
        else if (flatThemed)
          FillGradientRect(canvas, fr, clBtnHighlight, canvas->Brush()->Color());
        else
          canvas->FillRect(tc);
        WriteCellText(leaf->Column, canvas, rightShift, leftShift, endEllipsis, true, tlCenter,
                      taCenter, band->Text, marginY, 0, false, tc);
      },
      [&] { canvas->RestoreDC(saved); });
  // The slice gets back the top and bottom pixels set aside for the frame. The sides depend on
  // where the band starts and ends, so that no edge appears between its inner cells.
  if (fixed3D && !themed) {
    cr.Top -= 1;
    cr.Bottom += 1;
    DrawCellFrame(canvas, cr, endsHere && !Flat(), startsHere, highlighted, false);
  }
  canvas->Pen()->SetColor(GridLineColors()->GetTitleInnerLinesColor());
  canvas->Pen()->SetStyle(psSolid);
  if (FOptions.Contains(dgRowLines)) {
    canvas->MoveTo(cr.Left, cr.Bottom);
    canvas->LineTo(cr.Right, cr.Bottom);
  }
  // The separator is drawn just at the band's last cell. LineTo leaves out its end point, so the
  // extra pixel makes the line reach the one below the band.
  if (colLines && endsHere) {
    canvas->MoveTo(cr.Right, cr.Top);
    canvas->LineTo(cr.Right, cr.Bottom + 1);
  }
  // The band now takes the role of the leaf and its whole rectangle that of the title, one level
  // up, until the root is reached. The cell stays the same, as it still decides which slice is
  // painted.
  if (band->Host && band->Host != FHeadTree.get())
    PaintGroupCaptions(band, cellRect, pr, endEllipsis, state, highlighted);
}
