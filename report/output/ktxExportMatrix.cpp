/*
 * Turns report views at absolute coordinates into one grid of cells that an export filter can read
 * by column and row. AddObject copies a view into an object with a pooled style and notes its
 * edges as column and row positions, while RecordPage, called after a page's objects, moves the
 * offset for the next page down. Prepare then merges the positions, paints object indexes into the
 * cell map and cuts partly covered objects into rectangles. It has to run after the last object is
 * added and before cells or placements are read, because the grid counts and spans are set there.
 */
#include "report/output/ktxExportMatrix.h"

#include <fcntl.h>

#include <QDir>

#include <algorithm>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/MathUtils.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxLineView.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxPictureView.h"
#include "report/engine/ktxPreviewPages.h"
#include "report/engine/ktxProgress.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxRes.h"

namespace {

// AddObject recognises the page background by this view name alone, so a view that carries it
// follows the background rules whatever its class.
const char* const kPageBackgroundName = "_pagebackground";

// Solid and clear brushes can be expressed by a fill colour alone; the other styles need a
// pattern, which IsTextView may send down the picture path.
bool IsHatch(TBrushStyle style) {
  return style != bsSolid && style != bsClear;
}

// A memo made for the export only (shadows, filled rectangles), placed at
// absolute coordinates.
std::unique_ptr<TktxCustomMemoView> TemporaryMemo(const AnsiString& name, Extended left,
                                                  Extended top, Extended width, Extended height) {
  // Without an owner component the returned pointer is the sole owner, so the memo goes away once
  // the caller has passed it to AddObject.
  auto memo = std::make_unique<TktxCustomMemoView>(nullptr);
  memo->SetName(name);
  memo->SetBounds(left, top, width, height);
  memo->Font()->SetSize(1);
  return memo;
}

}  // namespace

// ---------------------------------------------------------------------------
// Styles and objects

TktxIEMStyle::TktxIEMStyle()
    : Font(std::make_unique<TFont>()), DisplayFormat(std::make_unique<TktxFormat>()) {}

TktxIEMStyle::~TktxIEMStyle() = default;

// Font and DisplayFormat are owned objects and are copied by content, so the copy can be changed
// without touching the source. A field added to the style belongs both here and in SameAs: missing
// here, a derived copy would fall back to its default.
void TktxIEMStyle::Assign(const TktxIEMStyle* source) {
  Font->Assign(source->Font.get());
  LineSpacing = source->LineSpacing;
  VAlign = source->VAlign;
  HAlign = source->HAlign;
  FrameTyp = source->FrameTyp;
  FrameWidth = source->FrameWidth;
  FrameColor = source->FrameColor;
  FrameStyle = source->FrameStyle;
  Color = source->Color;
  Rotation = source->Rotation;
  BrushStyle = source->BrushStyle;
  ParagraphGap = source->ParagraphGap;
  GapX = source->GapX;
  GapY = source->GapY;
  CharSpacing = source->CharSpacing;
  WordBreak = source->WordBreak;
  Charset = source->Charset;
  DisplayFormat->Assign(source->DisplayFormat.get());
  WordWrap = source->WordWrap;
}

// Equality by value, on which the pooling in FindOrAddStyle rests. Two styles that differ only in
// a field not compared here would be merged, and the later object would take on the look of the
// earlier one.
bool TktxIEMStyle::SameAs(const TktxIEMStyle* other) const {
  return Font->Size() == other->Font->Size() && HAlign == other->HAlign &&
         VAlign == other->VAlign && Font->Color() == other->Font->Color() &&
         Font->Name() == other->Font->Name() && Font->Style() == other->Font->Style() &&
         FrameTyp == other->FrameTyp && FrameWidth == other->FrameWidth &&
         FrameColor == other->FrameColor && FrameStyle == other->FrameStyle &&
         Color == other->Color && DisplayFormat->Kind == other->DisplayFormat->Kind &&
         DisplayFormat->DecimalSeparator == other->DisplayFormat->DecimalSeparator &&
         DisplayFormat->FormatStr == other->DisplayFormat->FormatStr &&
         LineSpacing == other->LineSpacing && GapX == other->GapX && GapY == other->GapY &&
         ParagraphGap == other->ParagraphGap && CharSpacing == other->CharSpacing &&
         Charset == other->Charset && WordBreak == other->WordBreak &&
         Rotation == other->Rotation && WordWrap == other->WordWrap &&
         BrushStyle == other->BrushStyle;
}

TktxIEMObject::TktxIEMObject()
    : Lines(std::make_unique<TktxWideStrings>()), Vector(std::make_unique<TMetafile>()) {}

TktxIEMObject::~TktxIEMObject() = default;

// ---------------------------------------------------------------------------
// Matrix

TktxIEMCellMap::TktxIEMCellMap(bool useFileCache, const AnsiString& tempDir)
    : FUseFileCache(useFileCache), FTempDir(tempDir) {}

TktxIEMCellMap::~TktxIEMCellMap() = default;

// Makes a map of count cells, all set to value. The mapped file is an attempt only: if it can't be
// opened, sized, allocated or mapped, the cells live in memory instead. A count of zero leaves the
// map empty.
void TktxIEMCellMap::Assign(size_t count, Integer value) {
  Clear();
  if (count == 0)
    return;
  if (FUseFileCache) {
    const QString folder = FTempDir.empty() ? QDir::tempPath() : ToQPath(FTempDir);
    auto file = std::make_unique<QTemporaryFile>(QDir(folder).filePath("ktxmatrix-XXXXXX"));
    const qint64 bytes = qint64(count * sizeof(Integer));
    // The file's blocks are taken now: a file only grown would be mapped
    // over a disk without room, and the first write into it would end the
    // program.
    if (file->open() && file->resize(bytes) && posix_fallocate(file->handle(), 0, bytes) == 0) {
      // The file is kept only once it is mapped; otherwise the local pointer destroys it at the
      // end of the block, which also removes it from disk.
      if (uchar* data = file->map(0, bytes)) {
        FFile = std::move(file);
        FData = reinterpret_cast<Integer*>(data);
      }
    }
  }
  if (!FData) {
    FMemory.assign(count, value);
    FData = FMemory.data();
  }
  // Needed for the mapped file, whose fresh blocks read as zero, and zero would be taken for the
  // index of the first placement.
  std::fill(FData, FData + count, value);
}

void TktxIEMCellMap::Clear() {
  // FData points into either the mapping or FMemory, so it is dropped before the storage behind it
  // goes.
  FData = nullptr;
  FFile.reset();  // unmaps and removes the file
  FMemory = {};
}

// Empty when the cells are held in memory, including after a failed attempt at a file.
AnsiString TktxIEMCellMap::FileName() const {
  return FFile ? FromQPath(FFile->fileName()) : AnsiString();
}

TktxIEMatrix::TktxIEMatrix(bool useFileCache, const AnsiString& tempDir)
    : FCells(useFileCache, tempDir) {}

TktxIEMatrix::~TktxIEMatrix() {
  Clear();
}

// Placements refer to styles by index and by raw pointer, and the map refers to placements by
// index, so these lists have to be emptied together.
void TktxIEMatrix::Clear() {
  FPlacements.clear();
  FStyles.clear();
  FColumns.clear();
  FRows.clear();
  FPages.clear();
  FCharsetCache.clear();
  FCells.Clear();
  FPageOffset = 0;
}

// A memo counts as text unless its hatch or its rotation is to be exported as a picture. TakeText
// and StyleOfView cast to the memo class without a check and depend on this answer.
bool TktxIEMatrix::IsTextView(TktxView* view) const {
  auto* memo = dynamic_cast<TktxCustomMemoView*>(view);
  return memo && !(IsHatch(memo->BrushStyle) && HatchAsPicture) &&
         !(memo->Rotation() != 0 && RotatedAsPicture);
}

// Only a strictly horizontal or vertical line can be shown as a cell border; a slanted one has
// both extents and is drawn as a picture.
bool TktxIEMatrix::IsFrameLine(TktxView* view) const {
  return dynamic_cast<TktxCustomLineView*>(view) && (view->Width() == 0 || view->Height() == 0);
}

bool TktxIEMatrix::IsPlainRectangle(TktxView* view) const {
  auto* shape = dynamic_cast<TktxShapeView*>(view);
  return shape && shape->Shape == skRectangle;
}

// Entry point for each component; anything that is not a view is ignored. Shadowed memos and plain
// rectangles are broken into simpler views which come back through here, and the rest become one
// placement each. Placement order matters, since BuildCellMap lets later ones cover earlier ones.
void TktxIEMatrix::AddObject(TktxReportComponent* component) {
  auto* view = dynamic_cast<TktxView*>(component);
  if (!view)
    return;
  const bool isBackground = view->Name() == kPageBackgroundName;
  if (isBackground && !ExportBackground && !(!IncludeNotPrintable && !view->Printable))
    return;
  if (auto* memo = dynamic_cast<TktxCustomMemoView*>(view); memo && memo->Frame()->DropShadow) {
    AddShadow(memo);
    return;
  }
  if (IsPlainRectangle(view)) {
    AddRectangleParts(view);
    return;
  }

  auto obj = std::make_unique<TktxIEMObject>();
  obj->SourceName = view->Name();
  SetObjectStyle(obj.get(), StyleOfView(view));
  obj->URL = view->URL;
  // A link to an anchor becomes "@" plus a page number: if GetAnchorPage gives 3 for "Summary",
  // "#Summary" turns into "@3". Without a report or its preview pages the link stays as it was.
  if (Report && !obj->URL.empty() && obj->URL[0] == '#')
    if (auto* pages = dynamic_cast<TktxPreviewPages*>(Report->PreviewPages()))
      obj->URL = "@" + IntToStr(pages->GetAnchorPage(obj->URL.substr(1)));
  // A view that starts left of the page is moved to 0 with its width unchanged, so one at -5 with
  // width 20 covers 0 to 20.
  obj->Left = std::max<Extended>(view->AbsLeft(), 0);
  // Pages are stacked into one long sheet. With an offset of 1000 a view at 50 lands at 1050, and
  // one at -3 is held at 1000 so that it can't reach into the page before.
  obj->Top = view->AbsTop() < 0 ? FPageOffset : view->AbsTop() + FPageOffset;
  obj->Width = view->Width();
  obj->Height = view->Height();

  // A view that fits none of the branches, such as a picture while AllowPictures is off, still
  // becomes an object with its style and area, but without content.
  if (IsTextView(view))
    TakeText(obj.get(), static_cast<TktxCustomMemoView*>(view));
  else if (IsFrameLine(view))
    TakeFrameLine(obj.get());
  else if ((!isBackground || PageBackgroundAsPicture) && AllowPictures)
    TakePicture(obj.get(), view);

  if (view->Parent() && (PageHeaderBand || PageFooterBand)) {
    obj->InPageHeader = view->Parent() == PageHeaderBand;
    obj->InPageFooter = view->Parent() == PageFooterBand;
  }
  // Has to follow the Take methods, which may move or resize the object. Extents and positions
  // must describe the final edges, or the grid would have no lines where the object begins and
  // ends.
  UpdateExtents(obj.get());
  AddPosition(FColumns, obj->Left);
  AddPosition(FColumns, obj->Left + obj->Width);
  AddPosition(FRows, obj->Top);
  AddPosition(FRows, obj->Top + obj->Height);
  TktxIEMObjectList placement;
  placement.Obj = std::move(obj);
  FPlacements.push_back(std::move(placement));
}

// The view without its shadow, then the shadow as two thin filled memos
// along the right and bottom edges.
void TktxIEMatrix::AddShadow(TktxCustomMemoView* memo) {
  TktxFrame* frame = memo->Frame();
  const Extended s = frame->ShadowWidth;
  const Extended w = memo->Width();
  const Extended h = memo->Height();
  // The view itself is shrunk for the nested call and restored on both the normal and the failing
  // path, so the report keeps its size.
  memo->SetWidth(w - s);
  memo->SetHeight(h - s);
  // With the flag still set, AddObject would call this method again without end.
  frame->DropShadow = false;
  try {
    AddObject(memo);
  } catch (...) {
    memo->SetWidth(w);
    memo->SetHeight(h);
    frame->DropShadow = true;
    throw;
  }
  memo->SetWidth(w);
  memo->SetHeight(h);
  frame->DropShadow = true;

  // For a memo of 100 by 40 and a shadow of 4, the memo is added as 96 by 36, this strip is 4 by
  // 36 at offset (96, 4), and the bottom strip is 96 by 4 at offset (4, 36). They overlap in the
  // corner, where both have the same colour.
  auto shadow = TemporaryMemo("Shadow", memo->AbsLeft() + w - s, memo->AbsTop() + s, s, h - s);
  shadow->Color = frame->ShadowColor;
  AddObject(shadow.get());
  shadow->SetBounds(memo->AbsLeft() + s, memo->AbsTop() + h - s, w - s, s);
  AddObject(shadow.get());
}

// A rectangle shape: four frame lines when unfilled, else one filled memo
// framed on all sides.
void TktxIEMatrix::AddRectangleParts(TktxView* view) {
  const Extended l = view->AbsLeft(), t = view->AbsTop();
  const Extended w = view->Width(), h = view->Height();
  if (view->Color == clNone) {
    auto line = std::make_unique<TktxCustomLineView>(nullptr);
    line->SetName("Line");
    line->SetFrame(view->Frame());
    // Right and Bottom hold a width and a height here, not coordinates. A shape at (10, 20) of 100
    // by 50 gives horizontal lines at 20 and 70 and vertical ones at 10 and 110, each with one
    // zero extent so that IsFrameLine accepts it.
    const TktxExtRect edges[4] = {{l, t, w, 0}, {l, t, 0, h}, {l, t + h, w, 0}, {l + w, t, 0, h}};
    for (const TktxExtRect& e : edges) {
      line->SetBounds(e.Left, e.Top, e.Right, e.Bottom);
      AddObject(line.get());
    }
    return;
  }
  auto rect = TemporaryMemo("Rect", l, t, w, h);
  rect->SetFrame(view->Frame());
  // Replaces the sides that came with the shape's frame, because the memo's style takes its
  // borders from Typ and a rectangle has all four.
  rect->Frame()->Typ = TktxFrameTypes{ftLeft, ftRight, ftTop, ftBottom};
  rect->Color = view->Color;
  AddObject(rect.get());
}

void TktxIEMatrix::TakeText(TktxIEMObject* obj, TktxCustomMemoView* memo) {
  // The displayed text is taken when tags must go or the lines are wanted as wrapped; otherwise
  // the memo's own lines are copied unchanged.
  if ((StripTags && memo->AllowHTMLTags) || WrappedText)
    obj->Lines->SetText(memo->GetDisplayedText(true));
  else
    obj->Lines->Assign(memo->Memo());
  // Set only when the tags are still in the text, so that a writer does not look for tags in text
  // already stripped of them.
  if (!StripTags)
    obj->TaggedText = memo->AllowHTMLTags;
  // The text goes out to OEM bytes, is mapped to the ANSI code page and read back, so it ends up
  // as ordinary wide text. Characters that either code page lacks may be replaced on the way.
  if (memo->Font()->Charset() == OEM_CHARSET) {
    const AnsiString oem = WideToAnsiByCharset(obj->Lines->Text(), OEM_CHARSET, 0);
    obj->Lines->SetText(AnsiToWideByCharset(OemToAnsiStr(oem), DEFAULT_CHARSET, 0));
  }
  obj->HasText = true;
  obj->HasRichText = false;
  obj->RightToLeft = memo->RTLReading;
}

// A frame line is treated as an empty text cell; what shows is the border StyleOfView gave it.
void TktxIEMatrix::TakeFrameLine(TktxIEMObject* obj) {
  obj->HasText = true;
  obj->HasRichText = false;
  // A line drawn backwards is turned round: Left 50 with Width -20 becomes Left 30 with Width 20,
  // the same stretch on the page.
  if (obj->Width < 0) {
    obj->Left += obj->Width;
    obj->Width = -obj->Width;
  }
  if (obj->Height < 0) {
    obj->Top += obj->Height;
    obj->Height = -obj->Height;
  }
  // A zero extent would give two equal positions and a span of 0, so the line would own no cell
  // and vanish from the grid.
  if (obj->Width == 0)
    obj->Width = 1;
  if (obj->Height == 0)
    obj->Height = 1;
}

// Draws the view into a bitmap or metafile as large as what it paints. The
// frame reaches the output through the style, so it is not drawn.
void TktxIEMatrix::TakePicture(TktxIEMObject* obj, TktxView* view) {
  TktxFrame* frame = view->Frame();
  const bool hideFrame = !frame->Typ.Empty() && frame->Width() > 0;
  const Extended frameWidth = frame->Width();
  if (hideFrame)
    frame->SetWidth(0);
  const bool isLine = dynamic_cast<TktxCustomLineView*>(view) != nullptr;
  obj->HasText = false;
  obj->HasRichText = false;

  const auto r = view->GetRealBounds();
  Extended dx = r.Right - r.Left;
  Extended dy = r.Bottom - r.Top;
  // Tells how far the painted area sticks out before the view's own edge. With 110 painted for a
  // size of 100, the answer is 0 if both start together, 10 if both end together, and 5 otherwise,
  // which assumes an even overhang.
  auto shift = [](Extended extent, Extended size, Extended start, Extended end, Extended abs) {
    if (extent == size || start == abs)
      return Extended(0);
    if (end == abs + size)
      return extent - size;
    return (extent - size) / 2;
  };
  const Extended ox = shift(dx, view->Width(), r.Left, r.Right, view->AbsLeft());
  const Extended oy = shift(dy, view->Height(), r.Top, r.Bottom, view->AbsTop());
  // The page point that must land at the canvas origin. It is kept apart from the object's Left
  // and Top because those were clamped to the page and include the page offset, while drawing uses
  // the view's own coordinates.
  Extended px = view->AbsLeft() - ox;
  Extended py = view->AbsTop() - oy;
  obj->Left -= ox;
  obj->Top -= oy;
  // An extent that rounds to nothing becomes 1, so the picture has a size and the object a cell.
  if (Round(dx) == 0)
    dx = 1;
  // A negative extent is flipped, and the object and the drawing origin move back together so the
  // picture still shows the same area.
  if (dx < 0) {
    dx = -dx;
    obj->Left -= dx;
    px -= dx;
  }
  if (Round(dy) == 0)
    dy = 1;
  if (dy < 0) {
    dy = -dy;
    obj->Top -= dy;
    py -= dy;
  }
  obj->Width = dx;
  obj->Height = dy;

  // For a line the frame is the drawing itself, so its width comes back before Draw; other views
  // are drawn with the width still at 0.
  if (isLine && hideFrame)
    frame->SetWidth(frameWidth);
  try {
    if (MetafilePictures) {
      obj->Vector->SetWidth(Integer(Round(dx)));
      obj->Vector->SetHeight(Integer(Round(dy)));
      try {
        TMetafileCanvas canvas(obj->Vector.get(), nullptr);
        view->Draw(&canvas, 1, 1, -px, -py);
      } catch (...) {
        // What was drawn so far stays the picture.
      }
    } else {
      // One pixel more than the extent each way, so that a stroke lying exactly on the right or
      // bottom edge is not cut: with an extent of 100, pixel 100 still exists.
      auto bitmap = std::make_unique<TBitmap>(Integer(Round(dx)) + 1, Integer(Round(dy)) + 1);
      bitmap->SetPixelFormat(pf24bit);
      // A 24 bit bitmap has no transparency, so unpainted parts have to be given a colour first.
      bitmap->Canvas()->Brush()->SetColor(clWhite);
      bitmap->Canvas()->FillRect(TRect{0, 0, bitmap->Width(), bitmap->Height()});
      view->Draw(bitmap->Canvas(), 1, 1, -px, -py);
      obj->Bitmap = std::move(bitmap);
    }
  } catch (...) {
    // A failed bitmap drawing is passed on to the caller, but the view gets its frame width back
    // first.
    if (hideFrame)
      frame->SetWidth(frameWidth);
    throw;
  }
  if (hideFrame)
    frame->SetWidth(frameWidth);
}

// The largest bottom seen here becomes the offset of the next page in RecordPage, and the extremes
// give AddBackgroundObject its area.
void TktxIEMatrix::UpdateExtents(const TktxIEMObject* obj) {
  FMaxBottom = std::max(FMaxBottom, obj->Top + obj->Height);
  FMaxRight = std::max(FMaxRight, obj->Left + obj->Width);
  FMinLeft = std::min(FMinLeft, obj->Left);
  FMinTop = std::min(FMinTop, obj->Top);
  if (FLeftMark > obj->Left || FLeftMark == 0)
    FLeftMark = obj->Left;
  if (FTopMark > obj->Top || FTopMark == 0)
    FTopMark = obj->Top;
}

// Number and pointer are set together and must stay in step; -1 stands for no style and gives a
// null pointer. The pointer survives growth of the pool, since the vector holds owning pointers
// and the styles themselves don't move.
void TktxIEMatrix::SetObjectStyle(TktxIEMObject* obj, Integer styleNumber) {
  obj->StyleNumber = styleNumber;
  obj->StyleRef = styleNumber == -1 ? nullptr : FStyles[size_t(styleNumber)].get();
}

Integer TktxIEMatrix::StyleOfView(TktxView* view) {
  if (IsPlainRectangle(view))
    return -1;
  auto style = std::make_unique<TktxIEMStyle>();
  TktxFrame* frame = view->Frame();
  style->FrameWidth = float(frame->Width());
  style->FrameColor = frame->Color();
  style->FrameStyle = frame->Style();
  if (IsTextView(view)) {
    auto* memo = static_cast<TktxCustomMemoView*>(view);
    // An active highlight replaces font and colour only; alignment, gaps and the rest still come
    // from the memo.
    if (memo->Highlight()->Active) {
      style->Font->Assign(memo->Highlight()->Font());
      style->Color = memo->Highlight()->Color;
    } else {
      style->Font->Assign(memo->Font());
      style->Color = memo->Color;
    }
    style->DisplayFormat->Assign(memo->DisplayFormat());
    style->HAlign = memo->HAlign;
    style->VAlign = memo->VAlign;
    style->LineSpacing = memo->LineSpacing;
    style->GapX = memo->GapX;
    style->GapY = memo->GapY;
    style->CharSpacing = memo->CharSpacing;
    style->ParagraphGap = memo->ParagraphGap;
    style->WordBreak = memo->WordBreak;
    style->Rotation = memo->Rotation();
    style->BrushStyle = memo->BrushStyle;
    style->WordWrap = memo->WordWrap;
    style->FrameTyp = frame->Typ;
    // The default charset is no definite answer, so the one reported for the actual font is stored
    // in its place.
    style->Charset = memo->Font()->Charset() == DEFAULT_CHARSET ? ResolvedCharset(memo->Font())
                                                                : memo->Font()->Charset();
  } else if (IsFrameLine(view)) {
    style->Color = view->Color;
    // One side is enough to show the line: the left border for a vertical line, the top border for
    // a horizontal one.
    style->FrameTyp = view->Width() == 0 ? TktxFrameTypes{ftLeft} : TktxFrameTypes{ftTop};
    // A fixed font keeps line styles alike, so lines with the same colour and frame share one pool
    // entry.
    style->Font->SetName("Arial");
    style->Font->SetSize(1);
  } else {
    style->Font->Assign(view->Font());
    style->Color = view->Color;
    // A line that reaches this branch is drawn inside its picture, so it gets no cell border as
    // well.
    if (!dynamic_cast<TktxCustomLineView*>(view))
      style->FrameTyp = frame->Typ;
  }
  // Done before pooling, so styles that differed only in font size fall together into one.
  if (DotMatrixFonts)
    style->Font->SetSize(9);
  return FindOrAddStyle(std::move(style));
}

// Returns the index of the first equal style and discards the given one, or appends it. Pool
// entries are shared between objects, so a change for one object is made on a copy that goes
// through here, never in place. Indexes hold until Clear, as no style is removed singly.
Integer TktxIEMatrix::FindOrAddStyle(std::unique_ptr<TktxIEMStyle> style) {
  for (size_t i = 0; i < FStyles.size(); ++i)
    if (FStyles[i]->SameAs(style.get()))
      return Integer(i);
  FStyles.push_back(std::move(style));
  return Integer(FStyles.size()) - 1;
}

// The charset is remembered by font name alone, so each name is measured once however many sizes
// or styles it appears in.
Integer TktxIEMatrix::ResolvedCharset(TFont* font) {
  if (auto found = FCharsetCache.find(font->Name()); found != FCharsetCache.end())
    return found->second;
  const Integer charset = font->TextMetric().tmCharSet;
  FCharsetCache[font->Name()] = charset;
  return charset;
}

// Only the last 100 entries are searched, which bounds the cost on long reports: with 250 entries,
// indexes 249 down to 150. An older duplicate is therefore added again, and MergePositions removes
// it as long as the tolerance is above zero.
void TktxIEMatrix::AddPosition(std::vector<Extended>& list, Extended value) {
  const size_t first = list.size() > 100 ? list.size() - 100 : 0;
  for (size_t i = list.size(); i > first; --i)
    if (list[i - 1] == value)
      return;
  list.push_back(value);
}

void TktxIEMatrix::RecordPage(TPrinterOrientation orientation, bool mirrorMargins, Extended width,
                              Extended height, Extended leftMargin, Extended topMargin,
                              Extended rightMargin, Extended bottomMargin, Integer pageIndex) {
  // The next page starts at the lowest edge reached so far, not at the paper height. If that is
  // 980, a view at 20 on the next page goes to 1000.
  FPageOffset = FMaxBottom;
  TktxIEMPage page;
  page.BreakPos = FMaxBottom;
  page.Orientation = orientation;
  page.Width = width;
  page.Height = height;
  page.TopMargin = topMargin;
  page.BottomMargin = bottomMargin;
  // With mirrored margins, pages with an odd index swap left and right; index 0 keeps them as
  // given.
  page.Mirrored = mirrorMargins && pageIndex % 2 == 1;
  page.LeftMargin = page.Mirrored ? rightMargin : leftMargin;
  page.RightMargin = page.Mirrored ? leftMargin : rightMargin;
  FPages.push_back(page);
}

// ---------------------------------------------------------------------------
// Prepare

void TktxIEMatrix::Prepare() {
  // The bar advances once per pass, whether the pass has work or not.
  std::unique_ptr<TktxProgress> progress;
  if (ShowProgressWindow) {
    progress = std::make_unique<TktxProgress>(nullptr);
    progress->Execute(11, GetResources()->Get("ProgressWait"), false, true);
  }
  auto step = [&progress] {
    if (progress)
      progress->Tick();
  };
  // Must come first: it adds positions that the merge has to see, and inserting at the front
  // shifts placement indexes, which the cell map will store.
  if (FillBackground)
    AddBackgroundObject();
  step();
  ResolvePlacements();
  // Counted after the merge, which both removes and adds positions; the cell map is sized from
  // these counts.
  FColumnCount = Integer(FColumns.size());
  FRowCount = Integer(FRows.size());
  step();
  BuildCellMap();
  step();
  // Rows go before the split, because SplitToRectangles is what brings the placements back in line
  // with the shifted map.
  if (!KeepEmptyRows)
    DeleteEmptyRows();
  step();
  SplitToRectangles();
  step();
  // Comes after the split, so that each piece is judged by the frame sides it kept.
  if (DropDuplicateBorders)
    RemoveDuplicateBorders();
  step();
}

void TktxIEMatrix::AddBackgroundObject() {
  auto style = std::make_unique<TktxIEMStyle>();
  style->Color = clWhite;
  auto obj = std::make_unique<TktxIEMObject>();
  SetObjectStyle(obj.get(), FindOrAddStyle(std::move(style)));
  // Width and height are the far edges even when the start is cropped. The overshoot does no harm,
  // because the span in ResolvePlacements ends at the last position.
  obj->Left = CropFill ? FMinLeft : 0;
  obj->Top = CropFill ? FMinTop : 0;
  obj->Width = FMaxRight;
  obj->Height = FMaxBottom;
  AddPosition(FColumns, 0);
  AddPosition(FRows, 0);
  TktxIEMObjectList placement;
  placement.Obj = std::move(obj);
  // At the front of the list it is painted first, so every other object covers it.
  FPlacements.insert(FPlacements.begin(), std::move(placement));
}

void TktxIEMatrix::MergePositions(std::vector<Extended>& list, bool isRows) {
  std::sort(list.begin(), list.end());
  for (size_t i = 0; i + 1 < list.size();) {
    // The smaller of two close positions is dropped, so a chain shrinks to its largest: with a
    // tolerance of 2, the positions 10, 11 and 12.5 leave 12.5. FindPosition looks for the first
    // position not below a value, so an edge at 10 still finds it.
    if (list[i + 1] - list[i] < PositionTolerance)
      list.erase(list.begin() + Integer(i));
    else
      ++i;
  }
  // A limit of zero or less means that columns or rows may be of any size.
  const Extended limit = isRows ? MaxRowHeight : MaxColumnWidth;
  if (limit <= 0)
    return;
  // Fixed beforehand, because the loop appends new positions to the same list and must look only
  // at the original neighbours.
  const size_t pairs = list.empty() ? 0 : list.size() - 1;
  const size_t before = list.size();
  for (size_t i = 0; i < pairs; ++i) {
    const Extended current = list[i];
    const Extended gap = list[i + 1] - current;
    // A gap of 250 from 0 with a limit of 100 gets new positions at 100 and 200, leaving 50 for
    // the last part.
    if (gap > limit)
      for (Int64 k = 1; k <= Trunc(gap / limit); ++k)
        AddPosition(list, current + Extended(k) * limit);
  }
  if (list.size() != before)
    std::sort(list.begin(), list.end());
}

// Binary search in a sorted list for the first position not below the value. In 0, 50, 120 the
// value 50 gives 1, 60 gives 2, and 130 gives 3, one past the end, which callers have to check.
Integer TktxIEMatrix::FindPosition(const std::vector<Extended>& list, Extended value) {
  Integer low = 0, high = Integer(list.size()) - 1;
  while (low <= high) {
    const Integer middle = (low + high) / 2;
    const Extended difference = list[size_t(middle)] - value;
    if (difference >= 0) {
      high = middle - 1;
      if (difference == 0) {
        low = middle;
        break;
      }
    } else {
      low = middle + 1;
    }
  }
  return low;
}

void TktxIEMatrix::ResolvePlacements() {
  MergePositions(FColumns, false);
  MergePositions(FRows, true);
  auto resolve = [](const std::vector<Extended>& list, Extended start, Extended size,
                    Integer& first, Integer& span) {
    Integer index = FindPosition(list, start);
    const Integer count = Integer(list.size());
    if (index >= count)
      return;
    first = index;
    span = 0;
    Extended value = start;
    // Steps over grid lines until the object's end is reached. With columns 0, 50 and 120, an
    // object at 50 of width 70 starts in column 1 and spans 1. Stopping at the last position means
    // it only closes the cell before it, so the last column and row hold no object.
    while (value < start + size && index < count - 1) {
      ++index;
      value = list[size_t(index)];
      ++span;
    }
  };
  for (TktxIEMObjectList& p : FPlacements) {
    resolve(FColumns, p.Obj->Left, p.Obj->Width, p.Column, p.ColSpan);
    resolve(FRows, p.Obj->Top, p.Obj->Height, p.Row, p.RowSpan);
  }
}

// Paints every placement's rectangle into the map, later ones on top. A
// transparent object takes the fill of the object under its first cell,
// unless that fill would hide its text.
void TktxIEMatrix::BuildCellMap() {
  FCells.Assign(size_t(FColumnCount) * size_t(FRowCount), -1);
  for (size_t i = 0; i < FPlacements.size(); ++i) {
    TktxIEMObjectList& p = FPlacements[i];
    TktxIEMStyle* style = p.Obj->StyleRef;
    // Read before the object paints itself, otherwise it would find its own index.
    const Integer under = CellAt(p.Column, p.Row);
    if (style && style->Color == clNone && under != -1) {
      TktxIEMStyle* underStyle = FPlacements[size_t(under)].Obj->StyleRef;
      if (underStyle && underStyle->Color != style->Color &&
          underStyle->Color != style->Font->Color()) {
        // The style may serve other objects that lie on a different fill, so the new colour goes
        // into a copy.
        auto copy = std::make_unique<TktxIEMStyle>();
        copy->Assign(style);
        copy->Color = underStyle->Color;
        SetObjectStyle(p.Obj.get(), FindOrAddStyle(std::move(copy)));
      }
    }
    FillCells(Integer(i));
  }
}

// Overwrites whatever was there, which is how later objects come to cover earlier ones. Cells are
// stored row after row: with 5 columns, column 3 of row 2 is cell 13.
void TktxIEMatrix::FillCells(Integer index) {
  const TktxIEMObjectList& p = FPlacements[size_t(index)];
  for (Integer row = p.Row; row < p.Row + p.RowSpan; ++row)
    for (Integer column = p.Column; column < p.Column + p.ColSpan; ++column)
      if (column >= 0 && column < FColumnCount && row >= 0 && row < FRowCount)
        FCells[size_t(row) * size_t(FColumnCount) + size_t(column)] = index;
}

void TktxIEMatrix::DeleteEmptyRows() {
  Integer row = 0;
  // The last row is left out: it is empty by construction, and its position is the bottom edge of
  // the row above.
  while (row < FRowCount - 1) {
    bool empty = true;
    for (Integer column = 0; column < FColumnCount && empty; ++column)
      empty = CellAt(column, row) == -1;
    // After a deletion the next row has taken this index, so the counter advances only when the
    // row stays.
    if (empty)
      DeleteRow(row);
    else
      ++row;
  }
}

void TktxIEMatrix::DeleteRow(Integer row) {
  const Extended height = row < FRowCount - 1 ? FRows[size_t(row) + 1] - FRows[size_t(row)] : 0;
  // Deleting row 1 from positions 0, 20, 50, 90 moves the later ones up by 30 and leaves 0, 20,
  // 60. The height has to be read before the positions change.
  for (size_t i = size_t(row) + 1; i < FRows.size(); ++i)
    FRows[i] -= height;
  FRows.erase(FRows.begin() + row);
  const size_t width = size_t(FColumnCount);
  // Source and target overlap, which a forward copy allows when the target lies before the source.
  // The old last row remains in the storage but is beyond the lowered count.
  std::copy(FCells.Data() + (size_t(row) + 1) * width, FCells.Data() + size_t(FRowCount) * width,
            FCells.Data() + size_t(row) * width);
  --FRowCount;
}

// Scans from the top left, so the first unsettled cell of an object is the corner of a rectangle
// still to be handled. What a split leaves uncovered keeps the old index and is met later in the
// same scan.
void TktxIEMatrix::SplitToRectangles() {
  for (Integer row = 0; row < FRowCount; ++row)
    for (Integer column = 0; column < FColumnCount; ++column) {
      const Integer index = CellAt(column, row);
      if (index == -1 || FPlacements[size_t(index)].Settled)
        continue;
      Integer width = 0, height = 0;
      MeasureRectangle(column, row, width, height);
      TktxIEMObjectList& p = FPlacements[size_t(index)];
      // Deleted rows shift the map but not the placements. An object whose visible size is
      // unchanged is simply moved to where the map shows it.
      if (p.ColSpan == width && p.RowSpan == height) {
        p.Column = column;
        p.Row = row;
      }
      if (p.Column == column && p.Row == row && p.ColSpan == width && p.RowSpan == height)
        p.Settled = true;
      else
        SplitPlacement(index, column, row, width, height);
    }
}

void TktxIEMatrix::MeasureRectangle(Integer column, Integer row, Integer& width,
                                    Integer& height) const {
  // Takes the full run in the first row, then adds rows that are at least as wide. If an object of
  // 3 by 2 cells has its bottom right cell covered, this gives 3 by 1, and the next call for the
  // row below gives 2 by 1.
  const Integer index = CellAt(column, row);
  auto runLength = [&](Integer r) {
    Integer n = 0;
    while (column + n < FColumnCount && CellAt(column + n, r) == index)
      ++n;
    return n;
  };
  width = runLength(row);
  height = 1;
  while (row + height < FRowCount && CellAt(column, row + height) == index &&
         runLength(row + height) >= width)
    ++height;
}

// Cuts the rectangle out of a placement whose visible cells are not one
// rectangle. The content goes to the first piece that reaches more than a
// third into the object from its top-left corner.
void TktxIEMatrix::SplitPlacement(Integer index, Integer column, Integer row, Integer width,
                                  Integer height) {
  // A pointer to the object, not to its list entry, because it must stay valid when the list grows
  // below.
  TktxIEMObject* origin = FPlacements[size_t(index)].Obj.get();
  auto piece = std::make_unique<TktxIEMObject>();
  piece->StyleNumber = origin->StyleNumber;
  piece->StyleRef = origin->StyleRef;
  piece->HasText = origin->HasText;
  piece->HasRichText = origin->HasRichText;
  piece->TaggedText = origin->TaggedText;
  piece->Left = ColumnLeft(column);
  piece->Top = RowTop(row);
  piece->Width = ColumnLeft(column + width) - piece->Left;
  piece->Height = RowTop(row + height) - piece->Top;
  piece->Origin = origin;
  // In an object 90 high, a piece starting 50 down has 40 left, more than 30, and may take the
  // content; one starting 60 down has exactly 30 left and may not. The same must hold for the
  // width.
  if (origin->Top + origin->Height - piece->Top > origin->Height / 3 &&
      origin->Left + origin->Width - piece->Left > origin->Width / 3) {
    // The content is moved rather than copied, so it appears once; a later piece that passes the
    // test finds nothing left to take.
    piece->Bitmap = std::move(origin->Bitmap);
    piece->LinkObject = origin->LinkObject;
    piece->HasText = origin->HasText;
    piece->Lines->Assign(origin->Lines.get());
    origin->Lines->Clear();
    // Later pieces copy this flag, so they become empty text cells instead of pictures without an
    // image.
    origin->HasText = true;
    origin->LinkObject = nullptr;
  }
  TktxIEMObjectList placement;
  placement.Obj = std::move(piece);
  placement.Column = column;
  placement.Row = row;
  placement.ColSpan = width;
  placement.RowSpan = height;
  // A piece is a full rectangle from the start, so the scan must not measure it again.
  placement.Settled = true;
  FPlacements.push_back(std::move(placement));
  const Integer pieceIndex = Integer(FPlacements.size()) - 1;
  ReplaceInRectangle(index, pieceIndex, column, row, width, height);
  InheritFrameSides(index, pieceIndex);
}

void TktxIEMatrix::ReplaceInRectangle(Integer from, Integer to, Integer column, Integer row,
                                      Integer width, Integer height) {
  for (Integer r = row; r < row + height; ++r)
    for (Integer c = column; c < column + width; ++c) {
      Integer& cell = FCells[size_t(r) * size_t(FColumnCount) + size_t(c)];
      if (cell == from)
        cell = to;
    }
}

// A piece keeps only the frame sides that lie on the split object's outline.
void TktxIEMatrix::InheritFrameSides(Integer index, Integer pieceIndex) {
  // If a fully framed object is cut into an upper and a lower piece, the upper keeps top, left and
  // right, and the lower keeps bottom, left and right, so no line appears along the cut.
  TktxIEMObject* origin = FPlacements[size_t(index)].Obj.get();
  TktxIEMObject* piece = FPlacements[size_t(pieceIndex)].Obj.get();
  if (!origin->StyleRef || !piece->StyleRef)
    return;
  const TktxFrameTypes sides = origin->StyleRef->FrameTyp;
  TktxFrameTypes kept;
  if (sides.Contains(ftTop) && origin->Top == piece->Top)
    kept.Include(ftTop);
  if (sides.Contains(ftLeft) && origin->Left == piece->Left)
    kept.Include(ftLeft);
  if (sides.Contains(ftBottom) && origin->Top + origin->Height == piece->Top + piece->Height)
    kept.Include(ftBottom);
  if (sides.Contains(ftRight) && origin->Left + origin->Width == piece->Left + piece->Width)
    kept.Include(ftRight);
  if (kept == piece->StyleRef->FrameTyp)
    return;
  auto style = std::make_unique<TktxIEMStyle>();
  style->Assign(origin->StyleRef);
  style->FrameTyp = kept;
  SetObjectStyle(piece, FindOrAddStyle(std::move(style)));
}

// Drops a top or left border that the neighbour above or to the left
// already draws as its bottom or right border of the same width and colour.
void TktxIEMatrix::RemoveDuplicateBorders() {
  // The test against self matters inside an object, where the neighbouring cell belongs to the
  // same object and its own opposite border must not count.
  auto drawsSide = [&](Integer index, const TktxIEMObject* self, TktxFrameType side,
                       const TktxIEMStyle* style) {
    if (index == -1)
      return false;
    const TktxIEMObject* other = FPlacements[size_t(index)].Obj.get();
    const TktxIEMStyle* otherStyle = other->StyleRef;
    return other != self && otherStyle && otherStyle->FrameTyp.Contains(side) &&
           otherStyle->FrameWidth == style->FrameWidth &&
           otherStyle->FrameColor == style->FrameColor;
  };
  for (Integer row = 0; row < FRowCount; ++row)
    for (Integer column = 0; column < FColumnCount; ++column) {
      const Integer index = CellAt(column, row);
      if (index == -1)
        continue;
      TktxIEMObject* obj = FPlacements[size_t(index)].Obj.get();
      TktxIEMStyle* style = obj->StyleRef;
      if (!style)
        continue;
      // Read again for each cell, so sides removed at an earlier cell are already gone. Only top
      // and left sides are ever removed, while the test looks at bottom and right ones, so the
      // scan order can't change the result.
      TktxFrameTypes sides = style->FrameTyp;
      if (sides.Contains(ftTop) && row > 0 &&
          drawsSide(CellAt(column, row - 1), obj, ftBottom, style))
        sides.Exclude(ftTop);
      if (sides.Contains(ftLeft) && column > 0 &&
          drawsSide(CellAt(column - 1, row), obj, ftRight, style))
        sides.Exclude(ftLeft);
      if (sides == style->FrameTyp)
        continue;
      auto copy = std::make_unique<TktxIEMStyle>();
      copy->Assign(style);
      copy->FrameTyp = sides;
      SetObjectStyle(obj, FindOrAddStyle(std::move(copy)));
    }
}

// ---------------------------------------------------------------------------
// Reading

Integer TktxIEMatrix::CellAt(Integer column, Integer row) const {
  // Clear empties the map but keeps the counts.
  if (FCells.Empty() || column < 0 || row < 0 || column >= FColumnCount || row >= FRowCount)
    return -1;
  return FCells[size_t(row) * size_t(FColumnCount) + size_t(column)];
}

// Each cell of a spanned area gives the same object; PlacementOf tells where it starts. The matrix
// keeps ownership, and the pointer ends with Clear.
TktxIEMObject* TktxIEMatrix::ObjectAt(Integer column, Integer row) const {
  const Integer index = CellAt(column, row);
  return index == -1 ? nullptr : FPlacements[size_t(index)].Obj.get();
}

TktxIEMObject* TktxIEMatrix::ObjectByIndex(Integer index) const {
  if (index < 0 || index >= ObjectCount())
    return nullptr;
  return FPlacements[size_t(index)].Obj.get();
}

void TktxIEMatrix::PlacementOf(Integer index, Integer& column, Integer& row, Integer& colSpan,
                               Integer& rowSpan) const {
  // Unlike ObjectByIndex this throws on a bad index; a negative one becomes a huge unsigned value
  // and fails the same check.
  const TktxIEMObjectList& p = FPlacements.at(size_t(index));
  column = p.Column;
  row = p.Row;
  colSpan = p.ColSpan;
  rowSpan = p.RowSpan;
}

// The result holds edges, not sizes, measured on the stacked sheet of all pages.
TktxExtRect TktxIEMatrix::ObjectBounds(const TktxIEMObject* obj) const {
  return MakeExtRect(obj->Left, obj->Top, obj->Left + obj->Width, obj->Top + obj->Height);
}

// A column's width is the next left minus its own. That doesn't work for the last index, as a
// position past the end reads as 0.
Extended TktxIEMatrix::ColumnLeft(Integer index) const {
  return index >= 0 && size_t(index) < FColumns.size() ? FColumns[size_t(index)] : 0;
}

Extended TktxIEMatrix::RowTop(Integer index) const {
  return index >= 0 && size_t(index) < FRows.size() ? FRows[size_t(index)] : 0;
}

TktxIEMStyle* TktxIEMatrix::StyleByIndex(Integer index) const {
  return index >= 0 && index < StyleCount() ? FStyles[size_t(index)].get() : nullptr;
}

const TktxIEMPage& TktxIEMatrix::PageAt(Integer index) const {
  // A shared default page, static so that the returned reference stays valid for an index out of
  // range.
  static const TktxIEMPage none;
  return index >= 0 && index < PageCount() ? FPages[size_t(index)] : none;
}
