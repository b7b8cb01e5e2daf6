// The page areas of the preview: page layout in rows, painting, scrolling,
// mouse and text search.
#include <QFont>
#include <QFontMetrics>

#include "platform/runtime/DateTime.h"
#include "platform/runtime/MathUtils.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Messages.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxRes.h"
#include "report/output/ktxPreview.h"

namespace {

Integer WorkspaceRoundInt(Extended value) {
  return Integer(Round(value));
}

TRect Moved(TRect r, Integer dx, Integer dy) {
  return TRect{r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
}

// Milliseconds of the runtime's clock, so that tests can set the moment.
Cardinal WorkspaceTickNow() {
  // The clock counts days, hence the factor of 86,400,000 ms a day. Only the low 32 bits are kept,
  // so the value wraps about every 49.7 days; compare two readings by unsigned subtraction, as
  // MouseUp does, not by size.
  return Cardinal(Int64(Now() * 86400000.0L));
}

// An A4 page at 96 pixels per inch.
constexpr Integer kPlaceholderWidth = 794;
// 210 mm * 96 / 25.4 = 793.7 and 297 mm * 96 / 25.4 = 1122.5, both rounded up.
constexpr Integer kPlaceholderHeight = 1123;

}  // namespace

// One search state for all workspaces, made on first use. It lives on between calls, which is how
// FindText goes on from the last hit and DrawPages knows what to mark.
TktxPreviewSearch& PreviewSearch() {
  static TktxPreviewSearch search;
  return search;
}

// ---------------------------------------------------------------------------
// Page list

void TktxPageList::AddPage(Integer width, Integer height, Extended zoom) {
  // Height comes before width in the item. The position stays 0, 0 until CalcBounds runs, so call
  // that once after the last page is added.
  FItems.push_back({WorkspaceRoundInt(height * zoom), WorkspaceRoundInt(width * zoom), 0, 0});
}

// Fills rows from the left with gaps of 10 pixels and then centres each row. With a client width
// of 1000 and pages 400 wide, two fit: x ends at 820, the shift is (1000 - 820 + 10) / 2 + 10 =
// 105, and the pages start at 105 and 515.
void TktxPageList::CalcBounds(Integer clientWidth) {
  MaxWidth = 0;
  Integer rowTop = 10;
  size_t i = 0;
  while (i < FItems.size()) {
    Integer x = 0, rowHeight = 0;
    size_t j = i;
    while (j < FItems.size()) {
      TktxPageItem& item = FItems[j];
      // The test of x > 0 gives a page wider than the window a row of its own; without it such a
      // page would never be placed and the outer loop would not end.
      if (x > 0 && x + item.Width > clientWidth)
        break;
      item.Left = x;
      item.Top = rowTop;
      x += item.Width + 10;
      rowHeight = std::max(rowHeight, item.Height);
      ++j;
    }
    // x still includes the gap after the last page. For a row too wide to centre this equals its
    // right edge: a page of 1200 gives x = 1210 and stands from 10 to 1210.
    MaxWidth = std::max(MaxWidth, x);
    const Integer shift = std::max(0, (clientWidth - x + 10) / 2) + 10;
    for (size_t k = i; k < j; ++k)
      FItems[k].Left += shift;
    rowTop += rowHeight + 10;
    i = j;
  }
}

// Finds the last page whose top is at or above the offset; the halving relies on tops that never
// decrease, as CalcBounds leaves them. An x of 0 means that no column is asked for. The result
// counts from 0 and is -1 for an empty list or an offset above the first page.
Integer TktxPageList::FindPage(Integer offsetY, Integer x) const {
  Integer lo = 0, hi = Count() - 1;
  while (lo <= hi) {
    const Integer mid = (lo + hi) / 2;
    // Without a column, a page counts as reached when its top is within a fifth of its height
    // below the offset: a page 1000 high at 1020 takes over from offset 820. A hit test with x
    // gets no such allowance.
    const Integer bias = x != 0 ? 0 : WorkspaceRoundInt(FItems[size_t(mid)].Height / 5.0L);
    if (offsetY + bias < FItems[size_t(mid)].Top)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  if (x == 0)
    return hi;
  // Pages of one row share a top, so the halving ends on the last of them; the neighbours are
  // tried for the one that really contains the point. A point in a gap falls back to the page
  // found by height.
  for (Integer i = hi - 20; i <= hi + 20; ++i) {
    if (i < 0 || i >= Count())
      continue;
    const TktxPageItem& item = FItems[size_t(i)];
    if (x >= item.Left && x < item.Left + item.Width && offsetY >= item.Top &&
        offsetY < item.Top + item.Height)
      return i;
  }
  return hi;
}

TRect TktxPageList::GetPageBounds(Integer index, Integer clientWidth, Extended scale,
                                  bool rtl) const {
  TRect r{};
  // An index outside the list yields the place of a blank sheet, centred if it fits, so callers
  // get a usable rectangle even before there are pages.
  if (index < 0 || index >= Count()) {
    r.Left = clientWidth >= scale * kPlaceholderWidth
                 ? WorkspaceRoundInt((clientWidth - scale * kPlaceholderWidth) / 2)
                 : 10;
    r.Top = WorkspaceRoundInt(scale * 10);
    r.Right = r.Left + WorkspaceRoundInt(scale * kPlaceholderWidth);
    r.Bottom = r.Top + WorkspaceRoundInt(scale * kPlaceholderHeight);
    return r;
  }
  const TktxPageItem& item = FItems[size_t(index)];
  // Right to left only mirrors the result; the list keeps its left-to-right positions. In a client
  // width of 1000, a page 400 wide at 105 moves to 495.
  r.Left = rtl ? clientWidth - item.Width - item.Left : item.Left;
  r.Top = item.Top;
  r.Right = r.Left + item.Width;
  r.Bottom = r.Top + item.Height;
  return r;
}

TPoint TktxPageList::GetMaxBounds() const {
  if (FItems.empty())
    return {0, 0};
  return {MaxWidth, FItems.back().Top + FItems.back().Height};
}

// ---------------------------------------------------------------------------
// Workspace

TktxPreviewWorkspace::TktxPreviewWorkspace(TktxPreview* preview, bool thumbnail)
    : TktxScrollWin(preview), FPreview(preview), FThumbnail(thumbnail) {
  LargeChange = 300;
  SmallChange = 8;
  // At a tenth of full size, a page of 794 by 1123 shows as 79 by 112.
  if (thumbnail)
    Zoom = 0.1L;
}

TktxPreviewWorkspace::~TktxPreviewWorkspace() = default;

// Asked afresh from the preview on each call. It can be null, which painting, mouse handling and
// FindText test for.
TktxCustomPreviewPages* TktxPreviewWorkspace::Store() const {
  return FPreview->PreviewPages;
}

// The rectangle is in layout coordinates, with index counted from 0; subtract Offset to get window
// coordinates.
TRect TktxPreviewWorkspace::PageBounds(Integer index) const {
  return FPageList.GetPageBounds(index, ClientWidth(), Zoom, RightToLeft);
}

// The extra 10 pixels leave a gap after the layout like the one before it. The ranges come from
// the page list, so CalcBounds has to run first.
void TktxPreviewWorkspace::UpdateScrollBars() {
  const TPoint max = FPageList.GetMaxBounds();
  SetHorzRange(max.X + 10);
  SetVertRange(max.Y + 10);
}

void TktxPreviewWorkspace::ScrollToPage(Integer pageNo) {
  if (FNoFollow)
    return;
  // A scroll made for a page change changes the page no more: the page at
  // the new top (the last of its row, or an earlier row where the range
  // ends) would replace the one asked for.
  FNoFollow = true;
  // Page numbers count from 1 and the list from 0. Taking off 10 keeps the gap above the sheet in
  // view, so page 1 with its top at 10 scrolls to 0.
  TryFinally([&] { SetVertPosition(PageBounds(pageNo - 1).Top - 10); }, [&] { FNoFollow = false; });
}

void TktxPreviewWorkspace::SetPosition(Integer pageN, Integer top) {
  TktxReportPage* page = Store() ? Store()->GetPage(pageN - 1) : nullptr;
  if (!page)
    return;
  Integer d = 0;
  // A top other than 0 is measured from below the top margin, in pixels at 96 per inch. A margin
  // of 10 mm is 37.8 pixels; with top 100 at zoom 0.5 the view moves 69 pixels into the page.
  // FNoFollow is not set here, so this scroll may change the current page.
  if (top != 0)
    d = WorkspaceRoundInt((page->TopMargin * 96 / 25.4L + top) * Zoom);
  SetVertPosition(PageBounds(pageN - 1).Top + d - 10);
}

// While the flag is set, a ScrollToPage caused by the page change returns at once, so the view
// stays where the reader scrolled or clicked.
void TktxPreviewWorkspace::ChangePreviewPage(Integer pageNo) {
  FNoFollow = true;
  TryFinally([&] { FPreview->SetPageNo(pageNo); }, [&] { FNoFollow = false; });
}

void TktxPreviewWorkspace::HorzPositionChanged() {
  const Integer position = HorzPosition();
  // Moves the pixels already drawn and invalidates only the uncovered part. The distance is old
  // minus new, from 100 to 130 it is -30, so Offset may be updated only afterwards.
  if (HandleAllocated())
    ScrollWindowEx(Handle(), Offset.X - position, 0, nullptr, nullptr, nullptr, nullptr,
                   SW_INVALIDATE | SW_ERASE);
  Offset.X = position;
}

void TktxPreviewWorkspace::VertPositionChanged() {
  const Integer position = VertPosition();
  if (HandleAllocated())
    ScrollWindowEx(Handle(), 0, Offset.Y - position, nullptr, nullptr, nullptr, nullptr,
                   SW_INVALIDATE | SW_ERASE);
  Offset.Y = position;
  // Offset.Y must be current by now, as the page at the new top becomes the preview's page.
  // Thumbnails scroll without changing it.
  if (!FThumbnail && !FNoFollow)
    ChangePreviewPage(FPageList.FindPage(Offset.Y, 0) + 1);
}

void TktxPreviewWorkspace::Resize() {
  TktxScrollWin::Resize();
  SetHorzPage(ClientWidth());
  SetVertPage(ClientHeight());
}

void TktxPreviewWorkspace::InvalidateFrame(Integer pageNo) {
  if (!HandleAllocated() || pageNo < 1 || pageNo > FPageList.Count())
    return;
  // The frame's two-pixel line runs up to two pixels beyond the page.
  constexpr Integer kLine = 3;
  // The four strips stop at the page's edges, so DrawPages finds the page itself outside the clip
  // region and skips drawing it when only its frame has changed.
  const TRect r = Moved(PageBounds(pageNo - 1), -Offset.X, -Offset.Y);
  const TRect strips[] = {{r.Left - kLine, r.Top - kLine, r.Right + kLine, r.Top},
                          {r.Left - kLine, r.Bottom, r.Right + kLine, r.Bottom + kLine},
                          {r.Left - kLine, r.Top, r.Left, r.Bottom},
                          {r.Right, r.Top, r.Right + kLine, r.Bottom}};
  for (const TRect& strip : strips)
    InvalidateRect(Handle(), &strip, false);
}

void TktxPreviewWorkspace::Paint() {
  DrawPages(false);
}

// The background between the pages, the frame of the current page and,
// unless framesOnly, the visible pages themselves.
void TktxPreviewWorkspace::DrawPages(bool framesOnly) {
  if (!Visible())
    return;
  TCanvas* canvas = Canvas();
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(BackColor);
  if (Locked || FPageList.Count() == 0) {
    canvas->FillRect(ClientRect());
    return;
  }
  if (!Store())
    return;
  // This is the page near the top of the window, used as the middle of the range searched below.
  const Integer first = FPageList.FindPage(Offset.Y, 0);
  const auto visibleRect = [&](Integer index, Integer slack, TRect& r) {
    r = Moved(PageBounds(index), -Offset.X, -Offset.Y);
    return r.Top <= ClientHeight() && r.Bottom + slack >= 0;
  };
  if (!framesOnly)
    canvas->FillRect(ClientRect());

  const TRect current = Moved(PageBounds(PageNo - 1), -Offset.X, -Offset.Y);
  canvas->Pen()->SetStyle(psSolid);
  canvas->Pen()->SetWidth(2);
  canvas->Pen()->SetColor(ActiveFrameColor);
  // The line runs outside the page's edge, so the pages painted after it do not cover it.
  canvas->Polyline({{current.Left - 1, current.Top - 1},
                    {current.Right + 1, current.Top - 1},
                    {current.Right + 1, current.Bottom + 1},
                    {current.Left - 1, current.Bottom + 1},
                    {current.Left - 1, current.Top - 2}});
  if (framesOnly)
    return;

  const TktxPreviewSearch& search = PreviewSearch();
  // Earlier pages of the top row, or of a row still partly in view, have lower indexes than first,
  // so the loop looks at forty pages on either side of it.
  for (Integer i = std::max(0, first - 40); i <= first + 40 && i < FPageList.Count(); ++i) {
    TRect r{};
    // Drawing a page is the costly step, so pages outside the window or the clip region are left
    // out first.
    if (!visibleRect(i, 1, r) || !canvas->RectVisible(r))
      continue;
    canvas->Pen()->SetWidth(1);
    canvas->Pen()->SetColor(FrameColor);
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(clWhite);
    canvas->Rectangle(r);
    Store()->DrawPage(i, canvas, Zoom, Zoom, r.Left, r.Top);
    if (FThumbnail) {
      canvas->Font()->SetName("Arial");
      canvas->Font()->SetSize(8);
      canvas->Font()->SetColor(clWhite);
      canvas->Brush()->SetColor(BackColor);
      canvas->TextOut(r.Left + 1, r.Top + 1, " " + IntToStr(i + 1) + " ");
    } else if (search.Found && search.LastFoundPage == i) {
      // Exclusive-or with white inverts the pixels, so the text found stays readable. Each pixel
      // row is drawn once, since a second pass would undo the first. The pen goes back to pmCopy
      // afterwards, or the frame of the next page would be inverted too.
      canvas->Pen()->SetMode(pmXor);
      canvas->Pen()->SetColor(clWhite);
      // The hit is kept in page pixels at zoom 1, so it survives a change of zoom: a top of 200 at
      // zoom 1.5 on a page drawn at 50 lands at 350.
      const TRect hit{WorkspaceRoundInt(search.Hit.Left * Zoom) + r.Left,
                      WorkspaceRoundInt(search.Hit.Top * Zoom) + r.Top,
                      WorkspaceRoundInt(search.Hit.Right * Zoom) + r.Left,
                      WorkspaceRoundInt(search.Hit.Bottom * Zoom) + r.Top};
      for (Integer y = hit.Top; y <= hit.Bottom; ++y) {
        canvas->MoveTo(hit.Left - 1, y);
        canvas->LineTo(hit.Right + 1, y);
      }
      canvas->Pen()->SetMode(pmCopy);
    }
  }
}

// ---------------------------------------------------------------------------
// Mouse

void TktxPreviewWorkspace::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  // Reported even while the area is locked or has no pages; only the drag below depends on those.
  if (OnMouseDown)
    OnMouseDown(this, button, shift, x, y);
  if (FPageList.Count() > 0 && !Locked && button == mbLeft) {
    FMouseDown = true;
    FLastPoint = {x, y};
  }
}

void TktxPreviewWorkspace::MouseMove(TShiftState shift, Integer x, Integer y) {
  if (FPageList.Count() == 0 || Locked || FThumbnail)
    return;
  // The sheet follows the pointer: 15 pixels to the right lower the scroll position by 15.
  // FLastPoint moves along, so each event adds only its own step. Testing ssLeft as well stops the
  // drag if the button was released without MouseUp being called.
  if (FMouseDown && shift.Contains(ssLeft)) {
    SetHorzPosition(HorzPosition() - (x - FLastPoint.X));
    SetVertPosition(VertPosition() - (y - FLastPoint.Y));
    FLastPoint = {x, y};
    return;
  }
  if (!Store())
    return;
  // FindPage works in layout coordinates, hence the added Offset, while MouseOverPage takes the
  // pointer and the page's corner in window coordinates.
  const Integer page = FPageList.FindPage(y + Offset.Y, x + Offset.X);
  const TRect r = PageBounds(page);
  TCursor cursor = DefaultCursor;
  Store()->MouseOverPage(page, x, y, mbLeft, TShiftState{}, Zoom, r.Left - Offset.X,
                         r.Top - Offset.Y, false, cursor, false);
  SetCursor(cursor);
}

void TktxPreviewWorkspace::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  if (!FThumbnail && FPreview->OnClick)
    FPreview->OnClick(FPreview);
  if (FPageList.Count() == 0 || Locked)
    return;
  FMouseDown = false;
  // The list holds left-to-right positions, so the point is mirrored back before the search, the
  // reverse of what GetPageBounds does.
  const Integer px = RightToLeft ? ClientWidth() - (x + Offset.X) : x + Offset.X;
  const Integer page = FPageList.FindPage(y + Offset.Y, px);
  ChangePreviewPage(page + 1);
  if (FThumbnail || button == mbRight || !Store())
    return;
  const TRect r = PageBounds(page);
  TCursor cursor = DefaultCursor;
  const Cardinal now = WorkspaceTickNow();
  // The second click within the double-click time passes true as the last argument. FLastClickTime
  // then returns to 0, so a third click starts anew: with a limit of 500 ms, clicks at 1000, 1300
  // and 1500 count as single, double, single.
  if (now - FLastClickTime > GetDoubleClickTime()) {
    FLastClickTime = now;
    Store()->MouseOverPage(page, x, y, button, shift, Zoom, r.Left - Offset.X, r.Top - Offset.Y,
                           true, cursor, false);
  } else {
    FLastClickTime = 0;
    Store()->MouseOverPage(page, x, y, button, shift, Zoom, r.Left - Offset.X, r.Top - Offset.Y,
                           true, cursor, true);
  }
}

void TktxPreviewWorkspace::DblClick() {
  if (!FThumbnail && FPreview->OnDblClick)
    FPreview->OnDblClick(FPreview);
}

// ---------------------------------------------------------------------------
// Text search

Integer TktxPreviewWorkspace::FindInPage(Integer pageIndex, TRect& hit) {
  // Searching means drawing the page into a metafile and reading its text records. The last page
  // drawn is kept, so going on to the next hit on the same page does not draw it again.
  if (FSearchPageIndex != pageIndex || !FSearchPage) {
    FSearchPage = std::make_unique<TMetafile>();
    {
      // Scale 1 and origin 0 give hits in unzoomed page pixels, as DrawPages and ShowHit expect.
      // The canvas has to be destroyed at the end of this block, because that is what completes
      // the metafile.
      TMetafileCanvas canvas(FSearchPage.get(), nullptr);
      Store()->DrawPage(pageIndex, &canvas, 1, 1, 0, 0);
    }
    FSearchPageIndex = pageIndex;
  }
  TktxPreviewSearch& search = PreviewSearch();
  const AnsiString wanted = search.CaseSensitive ? search.Text : AnsiUpperCase(search.Text);
  const auto& records = FSearchPage->TextRecords();
  for (Integer i = 0; i < Integer(records.size()); ++i) {
    const TMetafileTextRecord& record = records[size_t(i)];
    const AnsiString text =
        search.CaseSensitive ? WideToAnsi(record.Text) : AnsiUpperCase(WideToAnsi(record.Text));
    // Records up to the last hit are passed over, so a repeated call moves on; -1 starts at the
    // first. Each record is tested by itself: a phrase split over two records is not found, and
    // two matches in one record count as one hit.
    if (i <= search.LastFoundRecord || text.find(wanted) == AnsiString::npos)
      continue;
    // The record's bounds: its origin, the advances drawn and the font's
    // line height.
    QFont font(QString::fromStdString(AnsiToUtf8(record.FontName)));
    // The height can be negative, and a font needs a pixel size of at least 1.
    font.setPixelSize(std::max(1, std::abs(record.FontHeight)));
    QFontMetrics metrics(font);
    Integer width = 0;
    for (Integer dx : record.Dx)
      width += dx;
    if (record.Dx.empty())
      width = metrics.horizontalAdvance(
          QString::fromUtf16(record.Text.data(), qsizetype(record.Text.size())));
    // The hit covers the whole record, not just the words looked for.
    hit = TRect{record.Origin.X, record.Origin.Y, record.Origin.X + width,
                record.Origin.Y + metrics.height()};
    return i;
  }
  return -1;
}

void TktxPreviewWorkspace::ShowHit(Integer pageIndex, const TRect& hit) {
  const TRect page = PageBounds(pageIndex);
  const TRect zoomed{WorkspaceRoundInt(hit.Left * Zoom), WorkspaceRoundInt(hit.Top * Zoom),
                     WorkspaceRoundInt(hit.Right * Zoom), WorkspaceRoundInt(hit.Bottom * Zoom)};
  // Scrolls only if part of the hit is out of view, and then puts its bottom 20 pixels above the
  // window's lower edge: a hit ending at 1600 in a window 500 high gives position 1120.
  if (page.Top + zoomed.Top < Offset.Y || page.Top + zoomed.Bottom > Offset.Y + ClientHeight())
    SetVertPosition(page.Top + zoomed.Bottom - ClientHeight() + 20);
  if (page.Left + zoomed.Left < Offset.X || page.Left + zoomed.Right > Offset.X + ClientWidth())
    SetHorzPosition(page.Left + zoomed.Right - ClientWidth() + 20);
  Invalidate();
}

// Goes on from LastFoundPage and LastFoundRecord, so a new search has to reset both first. After
// the last page LastFoundPage equals the page count, and further calls only show the message
// again.
void TktxPreviewWorkspace::FindText() {
  TktxPreviewSearch& search = PreviewSearch();
  search.Found = false;
  const Integer count = Store() ? Store()->GetCount() : 0;
  while (search.LastFoundPage < count) {
    TRect hit{};
    const Integer record = FindInPage(search.LastFoundPage, hit);
    if (record >= 0) {
      search.Found = true;
      search.Hit = hit;
      search.LastFoundRecord = record;
      ShowHit(search.LastFoundPage, hit);
      return;
    }
    // The next page is searched from its first record.
    search.LastFoundRecord = -1;
    ++search.LastFoundPage;
  }
  ::ShowMessage(GetResources()->Get("clStrNotFound"));
}
