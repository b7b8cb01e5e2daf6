/*
 * Adds the editing tools, page guides, column lines, the drop-down field list and drops from
 * rulers or the data tree to the base design surface. Mouse events are sorted by Tool first; some
 * tools finish the event here, the others pass it on to the base class. The two classes share
 * Mode, ButtonDown, SelectionBand and LastMousePoint, so a press must leave them as the matching
 * release expects. Zoom changes, options and page reloads go through FHost, which is tested for
 * null before use. Pointers to page objects kept here are not owned and are dropped in
 * ForgetObjects.
 */
#include "report/designer/ktxDesgnWorkspace1.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/MathUtils.h"
#include "platform/ui/ListBoxes.h"
#include "report/designer/ktxPopupForm.h"
#include "report/designer/ktxRuler.h"
#include "report/engine/ktxDMPClass.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxUtils.h"

namespace {

// Index into the designer's image list; the draw handler leaves the picture out when the list is
// shorter than this.
constexpr Integer kFieldImage = 54;

// Rounds to a whole pixel; callers multiply page units by Scale before they come here.
Integer Px(Extended value) {
  return static_cast<Integer>(Round(value));
}

// Orders the edges so that width and height are never negative: Left 200 and Right 50 become 50
// and 200, a width of 150.
void NormaliseBand(TExtRect& b) {
  if (b.Left > b.Right)
    std::swap(b.Left, b.Right);
  if (b.Top > b.Bottom)
    std::swap(b.Top, b.Bottom);
}

}  // namespace

TDesignerWorkspace::TDesignerWorkspace(TComponent* owner, TDesignerWorkspaceHost* host)
    : TktxDesignerWorkspace(owner), FHost(host) {}

TDesignerWorkspace::~TDesignerWorkspace() = default;

// The list box is owned by the popup and goes with it, so both pointers are cleared together.
// FieldListShown must fall too, or MouseMove would go on skipping its hover checks.
void TDesignerWorkspace::Notification(TComponent* component, TOperation operation) {
  TktxDesignerWorkspace::Notification(component, operation);
  if (operation == TOperation::opRemove && component == FFieldPopup) {
    FFieldPopup = nullptr;
    FFieldList = nullptr;
    FieldListShown = false;
  }
}

void TDesignerWorkspace::SetShowGuides(bool value) {
  ShowGuides = value;
  Invalidate();
}

// Null when the page shown is not a report page; callers must test for that or check the page type
// first.
TStrings* TDesignerWorkspace::HGuides() const {
  auto* page = dynamic_cast<TktxReportPage*>(Page);
  return page ? page->HGuides() : nullptr;
}

TStrings* TDesignerWorkspace::VGuides() const {
  auto* page = dynamic_cast<TktxReportPage*>(Page);
  return page ? page->VGuides() : nullptr;
}

// Holds bare pointers to the report objects, leaving out list items for which ObjectAt gives null.
// It must be emptied before the objects are freed.
void TDesignerWorkspace::TakeSnapshot() {
  FSnapshot.clear();
  for (Integer i = 0; i < Objects->Count(); ++i)
    if (TktxReportComponent* obj = ObjectAt(Objects, i))
      FSnapshot.push_back(obj);
}

void TDesignerWorkspace::SetInsertion(TClass componentClass, Extended width, Extended height,
                                      Word flags) {
  TktxDesignerWorkspace::SetInsertion(componentClass, width, height, flags);
  // A null class means that nothing is to be inserted, so the data tree's mark is cleared as well.
  if (!componentClass)
    FTreeInsertionSet = false;
  TakeSnapshot();
}

void TDesignerWorkspace::ForgetObjects() {
  TktxDesignerWorkspace::ForgetObjects();
  if (FFieldPopup)
    FFieldPopup->Close();
  // Both may point at objects the designer is about to free, so neither may outlive this call.
  FDropDownTarget = nullptr;
  FSnapshot.clear();
}

void TDesignerWorkspace::DeleteObjects() {
  bool subreport = false;
  // The pages of the subreports the deletion will take (it stops at the
  // first inherited object and skips the undeletable ones).
  std::vector<TktxReportPage*> pages;
  for (Integer i = 0; i < SelectedCount(); ++i) {
    TktxReportComponent* c = Selected(i);
    auto* s = dynamic_cast<TktxSubreport*>(c);
    // Noted before the restriction checks, so a selected subreport leads to a page reload even
    // when it is itself kept.
    subreport = subreport || s;
    if (!c || c->Restrictions.Contains(rfDontDelete))
      continue;
    if (c->IsInherited())
      break;
    if (s && s->Page())
      pages.push_back(s->Page());
  }
  // The memo under the pointer may be among those deleted.
  FDropDownTarget = nullptr;
  // A subreport's page goes with it, before the deletion is recorded as one
  // change.
  for (TktxReportPage* page : pages)
    delete page;
  // The subreports' pages were collected and freed above because the subreports may be gone once
  // the base deletion returns.
  TktxDesignerWorkspace::DeleteObjects();
  if (!subreport || !FHost)
    return;
  auto* report = dynamic_cast<TktxReport*>(Page->OwnerReport());
  // Looked up after the deletion, as removing pages can shift the current one: with page 1 gone,
  // page 2 becomes page 1. Stays 0 when the page is not found.
  Integer index = 0;
  if (report)
    for (Integer i = 0; i < report->PagesCount(); ++i)
      if (report->Pages(i) == Page)
        index = i;
  FHost->ReloadPages(index);
}

void TDesignerWorkspace::DblClick() {
  if (Tool == dtSelect)
    TktxDesignerWorkspace::DblClick();
}

void TDesignerWorkspace::KeyDown(Word& key, TShiftState shift) {
  // Escape while pasted objects hang on the pointer is turned into Delete. The release ends the
  // move and clears FPasteDrag first; then the base handler gets the Delete key with the drag
  // already over. The key is passed by reference, so the caller sees the change too.
  if (key == VK_ESCAPE && FPasteDrag) {
    key = VK_DELETE;
    MouseUp(TMouseButton::mbLeft, TShiftState(), 0, 0);
  }
  TktxDesignerWorkspace::KeyDown(key, shift);
}

// Simulates a left press 20 pixels inside the top-left corner of the selection: with Left 100 at
// Scale 1.5 the press is at x 170. The base method is called directly, so the current Tool has no
// say, and Mode is set beforehand so that the press finds a move under way.
void TDesignerWorkspace::StartPasteDrag() {
  Mode = dmMove;
  TExtRect r;
  GetSelectionBounds(r);
  TktxDesignerWorkspace::MouseDown(TMouseButton::mbLeft, TShiftState(), Px(r.Left * Scale) + 20,
                                   Px(r.Top * Scale) + 20);
  FPasteDrag = true;
}

// --- drawing ---------------------------------------------------------------------

void TDesignerWorkspace::DrawObjects() {
  // The order is back to front: column lines and guides lie under the objects, the drop-down
  // button and virtual guides over them.
  DrawColumnLines();
  DrawGuides();
  TktxDesignerWorkspace::DrawObjects();
  DrawDropDownButton();
  DrawVirtualGuides();
}

void TDesignerWorkspace::DrawColumnLines() {
  auto* page = dynamic_cast<TktxReportPage*>(Page);
  if (!page || page->Columns() <= 1)
    return;
  DrawCanvas->Pen()->SetColor(RGB(192, 192, 192));
  DrawCanvas->Pen()->SetStyle(TPenStyle::psSolid);
  DrawCanvas->Pen()->SetMode(pmCopy);
  DrawCanvas->Pen()->SetWidth(1);
  TStrings* positions = page->ColumnPositions();
  // Positions are stored as text and may be fewer than the columns, hence both limits.
  for (Integer i = 0; i < page->Columns() && i < positions->Count(); ++i) {
    const Integer x = Px(TextToFloat(positions->Strings(i)) * kt01cm * Scale);
    // A column starting at 0 coincides with the left edge and needs no line.
    if (x == 0)
      continue;
    DrawCanvas->MoveTo(x, 0);
    DrawCanvas->LineTo(x, Height());
  }
}

void TDesignerWorkspace::DrawDropDownButton() {
  if (!FDropDownTarget || !FHost || !FHost->DropFieldsOption())
    return;
  TCanvas* c = DrawCanvas;
  const Integer r = Px((FDropDownTarget->Left() + FDropDownTarget->Width()) * Scale);
  const Integer t = Px(FDropDownTarget->AbsTop() * Scale);
  // A fixed 16 by 16 pixels at any zoom: a memo with its right edge at 300 and top at 100 on
  // screen gets a face from 284 to 300 across and 102 to 118 down.
  const TRect face = Rect(r - 16, t + 2, r, t + 18);
  c->Brush()->SetStyle(TBrushStyle::bsSolid);
  c->Brush()->SetColor(clBtnFace);
  c->Pen()->SetStyle(TPenStyle::psSolid);
  c->Pen()->SetMode(pmCopy);
  c->FillRect(face);
  // The light pen runs up the left side and along the top; the dark pen goes on from where it
  // stopped, down the right side and back along the bottom.
  c->Pen()->SetColor(clBtnHighlight);
  c->MoveTo(face.Left, face.Bottom - 1);
  c->LineTo(face.Left, face.Top);
  c->LineTo(face.Right - 1, face.Top);
  c->Pen()->SetColor(clBtnShadow);
  c->LineTo(face.Right - 1, face.Bottom - 1);
  c->LineTo(face.Left, face.Bottom - 1);
  const Integer l = face.Left, u = face.Top;
  c->Pen()->SetColor(clBlack);
  c->Brush()->SetColor(clBlack);
  c->Polygon({Point(l + 4, u + 6), Point(l + 7, u + 9), Point(l + 10, u + 6)});
}

// --- tools -------------------------------------------------------------------------

void TDesignerWorkspace::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  // The middle button only zooms out, with the zoom tool; the hand pans
  // with the left button alone (only its release ends the panning).
  if (Locked() || (button == TMouseButton::mbMiddle && Tool != dtZoom))
    return;
  // The hand and format-copy tools end the press here. Zoom and text set up a rubber band and go
  // on below; selection goes on unchanged.
  switch (Tool) {
    case dtHand:
      if (button != TMouseButton::mbLeft)
        return;
      Mode = dmIdle;
      ButtonDown = true;
      // Kept in control pixels, not page units, because PanBy measures scroll distances from it.
      LastMousePoint = {Extended(x), Extended(y)};
      return;
    case dtZoom:
    case dtText:
      Mode = dmRubberBand;
      // Starts as an empty band at the press point, so a release without movement still tells
      // ZoomRelease and TextToolRelease where the click was.
      SelectionBand = {Extended(x), Extended(y), Extended(x), Extended(y)};
      break;
    // The work is done on release, in FormatCopy.
    case dtFormatCopy:
      Mode = dmIdle;
      return;
    case dtSelect:
      break;
  }
  const Extended px = x / Scale, py = y / Scale;
  // A click on the button is used up here and never reaches the base, so it neither selects nor
  // starts a drag. FDropDownTarget is tested before OnDropDownButton, which dereferences it.
  if (InsertionState == isNone && FDropDownTarget && OnDropDownButton(px, py) && FHost &&
      FHost->DropFieldsOption()) {
    ShowFieldList();
    Mode = dmIdle;
    ButtonDown = false;
    return;
  }
  // A right press with the zoom tool is kept from the base; its release zooms out.
  if (!(Tool == dtZoom && button == TMouseButton::mbRight))
    TktxDesignerWorkspace::MouseDown(button, shift, x, y);
  TakeSnapshot();
}

void TDesignerWorkspace::PanBy(Integer x, Integer y) {
  auto* box = dynamic_cast<TScrollingWinControl*>(Parent());
  if (!box)
    return;
  // Scrolling moves this control under the pointer, so the anchor normally stays put. Pressed at x
  // 100 and moved to 130, the bar goes from 200 to 170, the page follows by 30, and the pointer is
  // over 100 again.
  const Integer dx = x - Px(LastMousePoint.X), dy = y - Px(LastMousePoint.Y);
  TControlScrollBar* h = box->HorzScrollBar();
  TControlScrollBar* v = box->VertScrollBar();
  const Integer oldH = h->Position(), oldV = v->Position();
  h->SetPosition(oldH - dx);
  v->SetPosition(oldV - dy);
  // A bar that did not move is at its limit, so the anchor follows the pointer; otherwise the way
  // back would first have to make up the distance lost.
  if (h->Position() == oldH)
    LastMousePoint.X = x;
  if (v->Position() == oldV)
    LastMousePoint.Y = y;
}

void TDesignerWorkspace::MouseMove(TShiftState shift, Integer x, Integer y) {
  TktxDesignerWorkspace::MouseMove(shift, x, y);
  if (Locked() || !Objects)
    return;
  // Runs after the base's move, so the tool's cursor replaces whatever the base chose.
  switch (Tool) {
    case dtHand:
      SetCursor(crHand);
      break;
    case dtZoom:
      SetCursor(crZoom);
      break;
    case dtText:
      SetCursor(crIBeam);
      break;
    case dtFormatCopy:
      SetCursor(crFormat);
      break;
    case dtSelect:
      break;
  }
  if (Tool == dtHand && ButtonDown)
    PanBy(x, y);
  const Extended px = x / Scale, py = y / Scale;
  if (!ButtonDown && InsertionState == isNone && (Mode == dmIdle || Mode == dmGuide) &&
      !FieldListShown)
    HoverGuides(px, py);
  if (ButtonDown && Mode == dmGuide)
    DragGuide(px, py);
  // Comes after the guide checks and needs Mode still to be dmIdle, so guides win over the button.
  // While the list is open the target stays fixed, since FieldClicked writes to it.
  if (!ButtonDown && InsertionState == isNone && Mode == dmIdle && !FieldListShown)
    FindDropDownTarget(px, py);
}

void TDesignerWorkspace::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  if (Locked())
    return;
  FPasteDrag = false;
  FSnapshot.clear();
  switch (Tool) {
    case dtZoom:
      ZoomRelease(button);
      break;
    // The text tool ends here without the base release, so TextToolRelease resets Mode and
    // ButtonDown itself. Zoom and format copy still go on to the base.
    case dtText:
      if (ButtonDown)
        TextToolRelease();
      return;
    case dtFormatCopy:
      FormatCopy(x, y);
      break;
    case dtHand:
    case dtSelect:
      break;
  }
  if (Mode == dmGuide)
    ReleaseGuide();
  TktxDesignerWorkspace::MouseUp(button, shift, x, y);
}

void TDesignerWorkspace::ZoomRelease(TMouseButton button) {
  Mode = dmIdle;
  NormaliseBand(SelectionBand);
  // The band is in pixels of the old scale, and SetDesignerScale may change Scale, so the old
  // value is kept to turn the band into page units afterwards.
  const Extended s0 = Scale;
  const Extended bw = SelectionBand.Right - SelectionBand.Left;
  const Extended bh = SelectionBand.Bottom - SelectionBand.Top;
  auto* page = dynamic_cast<TktxReportPage*>(Page);
  const Extended leftMargin = page ? page->LeftMargin * kt01cm : 0;
  const Extended topMargin = page ? page->TopMargin * kt01cm : 0;
  auto* box = dynamic_cast<TScrollingWinControl*>(Parent());
  // More than 5 pixels both ways counts as a drawn area to fill the view; less is a click that
  // zooms by one step.
  if (bw > 5 && bh > 5) {
    const Extended cw = Parent() ? Parent()->ClientWidth() - 16 : Width();
    const Extended ch = Parent() ? Parent()->ClientHeight() - 16 : Height();
    // Takes the tighter direction so the whole area fits. A 200 by 100 band in an 800 by 600 space
    // gives 0.25 against 0.17, so the width decides and the scale grows 4 times.
    const Extended scale = bw / cw >= bh / ch ? cw / bw * s0 : ch / bh * s0;
    if (FHost)
      FHost->SetDesignerScale(scale);
    if (box) {
      // Scale is read anew here, after the host has set it. The margins are added because the
      // scroll range starts at the paper's edge: band left 100 at scale 1 with a margin of 40 goes
      // to 280 at scale 2.
      box->HorzScrollBar()->SetPosition(Px((SelectionBand.Left / s0 + leftMargin) * Scale));
      box->VertScrollBar()->SetPosition(Px((SelectionBand.Top / s0 + topMargin) * Scale));
    }
    return;
  }
  Extended scale = s0;
  // Steps are whole from 2 upwards and a quarter below: 3 goes to 2, 1.5 to 1.25, and at 0.4 or
  // less nothing changes. Zooming in takes whole steps from 1 on, so 0.75 goes to 1 and 1 to 2.
  if (button != TMouseButton::mbLeft) {
    if (s0 >= 2)
      scale = s0 - 1;
    else if (s0 > 0.4L)
      scale = s0 - 0.25L;
  } else {
    scale = s0 >= 1 ? s0 + 1 : s0 + 0.25L;
  }
  if (FHost)
    FHost->SetDesignerScale(scale);
  if (box) {
    // Half the view is subtracted to bring the clicked point to the middle.
    box->HorzScrollBar()->SetPosition(
        Px((SelectionBand.Left / s0 + leftMargin) * Scale - box->ClientWidth() * 0.5L));
    box->VertScrollBar()->SetPosition(
        Px((SelectionBand.Top / s0 + topMargin) * Scale - box->ClientHeight() * 0.5L));
  }
}

void TDesignerWorkspace::TextToolRelease() {
  Mode = dmIdle;
  ButtonDown = false;
  NormaliseBand(SelectionBand);
  // An editor still open is finished before another memo becomes the edited one.
  if (InplaceMemo()->Visible())
    InplaceMemo()->Done();
  FEditedMemo = nullptr;
  const TExtRect& b = SelectionBand;
  // A band of at least 5 pixels both ways makes a new memo; anything smaller picks an existing
  // one.
  if (b.Right - b.Left >= 5 && b.Bottom - b.Top >= 5) {
    Extended l = b.Left / Scale, t = b.Top / Scale, r = b.Right / Scale, bt = b.Bottom / Scale;
    // Edges are rounded to the grid one by one and the size is taken from the results. With GridX
    // 5, edges 13 and 41 become 15 and 40, a width of 25.
    if (GridAlign) {
      l = Round(l / GridX) * GridX;
      r = Round(r / GridX) * GridX;
      t = Round(t / GridY) * GridY;
      bt = Round(bt / GridY) * GridY;
    }
    Insertion.Left = l;
    Insertion.Top = t;
    Insertion.Width = r - l;
    Insertion.Height = bt - t;
    Insertion.ComponentClass = dynamic_cast<TktxDMPPage*>(Page) ? TktxDMPMemoView::StaticClass()
                                                                : TktxMemoView::StaticClass();
    if (OnInsert)
      OnInsert(this);
    AdjustBands(true);
    // The first selected object is taken as the one OnInsert has just made; if it is not a memo
    // the cast gives null and no editor opens.
    if (SelectedCount() > 0)
      FEditedMemo = dynamic_cast<TktxCustomMemoView*>(Selected(0));
  } else {
    const TExtRect units{b.Left / Scale, b.Top / Scale, b.Right / Scale, b.Bottom / Scale};
    // There is no early exit, so where memos overlap the last one in the list wins. Touching edges
    // count as a hit.
    for (Integer i = 0; i < Objects->Count(); ++i) {
      auto* memo = dynamic_cast<TktxCustomMemoView*>(ObjectAt(Objects, i));
      if (memo && memo->Left() <= units.Right && memo->Left() + memo->Width() >= units.Left &&
          memo->AbsTop() <= units.Bottom && memo->AbsTop() + memo->Height() >= units.Top)
        FEditedMemo = memo;
    }
  }
  if (!FEditedMemo)
    return;
  // Emptied and refilled at once, as the shared selection must not be left empty.
  SelectedObjects->Clear();
  SelectedObjects->Add(FEditedMemo);
  SelectionChanged();
  InplaceMemo()->Edit(FEditedMemo);
}

void TDesignerWorkspace::FormatCopy(Integer x, Integer y) {
  // A band one pixel wide and high stands for the click, so that ObjectInBand can do the hit test.
  SelectionBand = {Extended(x), Extended(y), Extended(x + 1), Extended(y + 1)};
  const TExtRect units{SelectionBand.Left / Scale, SelectionBand.Top / Scale,
                       SelectionBand.Right / Scale, SelectionBand.Bottom / Scale};
  auto* sample = dynamic_cast<TktxCustomMemoView*>(Selected(0));
  // Goes from the end of the list and stops at the first memo that fits. Memos that may not be
  // modified and the sample itself are passed over, so one below them can still be hit.
  for (Integer i = Objects->Count() - 1; i >= 0; --i) {
    auto* memo = dynamic_cast<TktxMemoView*>(ObjectAt(Objects, i));
    if (!memo || !ObjectInBand(memo, units) || memo->Restrictions.Contains(rfDontModify) ||
        memo == Selected(0))
      continue;
    if (!sample)
      return;
    // Copies the look and alignment alone; text, data binding and size stay as they are.
    memo->Color = sample->Color;
    memo->SetFont(sample->Font());
    memo->SetFrame(sample->Frame());
    memo->BrushStyle = sample->BrushStyle;
    memo->HAlign = sample->HAlign;
    memo->VAlign = sample->VAlign;
    Modified = true;
    return;
  }
}

// --- the drop-down field list ---------------------------------------------------

namespace {

// The data band a memo sits in and its dataset, when it has fields.
TktxDataSet* FieldsOf(TktxMemoView* memo) {
  // Only the direct parent counts: a memo inside another container gets no field list, even if
  // that container sits in a data band.
  auto* band = dynamic_cast<TktxDataBand*>(memo->Parent());
  if (!band || !band->DataSet() || band->DataSet()->FieldsCount() < 1)
    return nullptr;
  return band->DataSet();
}

}  // namespace

// Needs a non-null FDropDownTarget. Works in page units, with the edges included.
bool TDesignerWorkspace::OnDropDownButton(Extended px, Extended py) const {
  const Extended right = FDropDownTarget->Left() + FDropDownTarget->Width();
  const Extended top = FDropDownTarget->AbsTop();
  return right - 16 <= px && px <= right && top <= py && py <= top + 16;
}

void TDesignerWorkspace::FindDropDownTarget(Extended px, Extended py) {
  TktxMemoView* found = nullptr;
  for (Integer i = Objects->Count() - 1; i >= 0 && !found; --i) {
    auto* memo = dynamic_cast<TktxMemoView*>(ObjectAt(Objects, i));
    // The last 4 units at the right do not count: a memo at 100 with width 80 is hit from 100 to
    // 176.
    if (memo && memo->Left() <= px && px <= memo->Left() + memo->Width() - 4 &&
        memo->AbsTop() <= py && py <= memo->AbsTop() + memo->Height() && FieldsOf(memo))
      found = memo;
  }
  // Repaints on a change of target alone, not on every mouse move.
  if (found != FDropDownTarget) {
    FDropDownTarget = found;
    Invalidate();
  }
}

void TDesignerWorkspace::ShowFieldList() {
  TktxDataSet* dataSet = FieldsOf(FDropDownTarget);
  if (!dataSet)
    return;
  FFieldPopup = new TktxPopupForm(this);
  // Makes Notification run when the popup is freed, so that the pointers to it are cleared.
  FFieldPopup->FreeNotification(this);
  FFieldList = new TListBox(FFieldPopup);
  FFieldList->SetParent(FFieldPopup);
  FFieldList->SetAlign(alClient);
  FFieldList->SetStyle(lbOwnerDrawFixed);
  FFieldList->SetItemHeight(16);
  FFieldList->OnDrawItem = [this](TWinControl*, Integer index, TRect rect, TOwnerDrawState) {
    TCanvas* c = FFieldList->Canvas();
    c->FillRect(rect);
    TImageList* images = GetResources()->GetDesignerImages();
    if (kFieldImage < images->Count())
      images->Draw(c, rect.Left, rect.Top, kFieldImage);
    c->TextOut(rect.Left + 20, rect.Top + 1, FFieldList->Items()->Strings(index));
  };
  // A click picks; the keys move the highlight, and Enter picks.
  FFieldList->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, Integer, Integer) {
    FieldClicked();
  };
  FFieldList->OnKeyDown = [this](TObject*, Word& key, TShiftState) {
    if (key == VK_RETURN)
      FieldClicked();
  };
  dataSet->GetFieldList(FFieldList->Items());
  // Highlights the memo's present field. When it is not in the list the index is -1, and Enter
  // then does nothing because FieldClicked checks for it.
  FFieldList->SetItemIndex(FFieldList->Items()->IndexOf(FDropDownTarget->DataField));

  Integer x2 = Px((FDropDownTarget->Left() + FDropDownTarget->Width()) * Scale);
  // 18 pixels below the memo's top is the bottom edge of the button as drawn.
  const Integer y = Px(FDropDownTarget->AbsTop() * Scale) + 18;
  // The popup is lined up with the memo's right edge unless that would start left of the page: a
  // right edge at 100 gives -40, which becomes 0.
  Integer x1 = x2 - 140;
  if (x1 < 0) {
    x1 = 0;
    x2 = 140;
  }
  const TPoint p = ClientToScreen(Point(x1, y));
  FFieldPopup->SetBounds(p.X, p.Y, 140, 162);
  FFieldPopup->Show();
  FieldListShown = true;
}

void TDesignerWorkspace::FieldClicked() {
  if (!FDropDownTarget || FFieldList->ItemIndex() < 0)
    return;
  // The field name means something only within its dataset, so the memo is bound to the band's
  // dataset along with it.
  auto* band = dynamic_cast<TktxDataBand*>(FDropDownTarget->Parent());
  if (band)
    FDropDownTarget->SetDataSet(band->DataSet());
  FDropDownTarget->DataField = FFieldList->Items()->Strings(FFieldList->ItemIndex());
  // Hidden rather than freed, because this runs inside an event of the list that the popup owns.
  FFieldPopup->Hide();
  FieldListShown = false;
  Modified = true;
  DoModify();
}

// --- dragging in from the rulers and the data tree ----------------------------------

void TDesignerWorkspace::DragOver(TObject* source, Integer x, Integer y, TDragState state,
                                  bool& accept) {
  // A drag that leaves the page ends what it would insert, as the pointer
  // leaving it does (the drag's source holds the mouse, so no mouse-leave
  // comes here meanwhile).
  if (state == dsDragLeave) {
    HideInsertionMarker();
    Invalidate();
    return;
  }
  auto* ruler = dynamic_cast<TktxRuler*>(source);
  TDataTreeDrag drag;
  const bool tree = FHost && FHost->DataTreeDrag(source, drag);
  // Only a report page with a host takes drops. A tree item also needs permission to insert and a
  // text to insert; a ruler needs guides to be switched on.
  accept = dynamic_cast<TktxReportPage*>(Page) && FHost &&
           ((tree && FHost->CanInsertObjects() && !drag.InsertText.empty()) ||
            (ruler && FHost->ShowGuidesOption()));
  if (!accept)
    return;
  // Any state but isNone keeps the hover checks in MouseMove from running during the drag.
  InsertionState = isDragIn;
  if (tree) {
    DragOverDataTree(drag, x, y);
    return;
  }
  Invalidate();
  // Snaps in screen pixels, so the grid step is scaled first: with GridX 5 at Scale 2 the step is
  // 10, and x 33 becomes 30.
  if (GridAlign) {
    x = Px(Round(x / (GridX * Scale)) * GridX * Scale);
    y = Px(Round(y / (GridY * Scale)) * GridY * Scale);
  }
  TCanvas* c = Canvas();
  c->Pen()->SetColor(clBlack);
  c->Pen()->SetStyle(TPenStyle::psSolid);
  c->Pen()->SetWidth(1);
  if (ruler->IsVertical()) {
    c->MoveTo(x, 0);
    c->LineTo(x, Height());
  } else {
    c->MoveTo(0, y);
    c->LineTo(Width(), y);
  }
  MouseMove(TShiftState(), x, y);
}

void TDesignerWorkspace::DragDrop(TObject* source, Integer x, Integer y) {
  auto* ruler = dynamic_cast<TktxRuler*>(source);
  TDataTreeDrag drag;
  if (ruler && dynamic_cast<TktxReportPage*>(Page)) {
    // Guides are stored as text in page units, rounded to 8 places, so they keep their place at
    // any zoom.
    Extended gx = x / Scale, gy = y / Scale;
    if (GridAlign) {
      gx = Round(gx / GridX) * GridX;
      gy = Round(gy / GridY) * GridY;
    }
    if (ruler->IsVertical())
      VGuides()->Add(FloatToStr(Round8(gx)));
    else
      HGuides()->Add(FloatToStr(Round8(gy)));
    InsertionState = isNone;
  } else if (FHost && FHost->DataTreeDrag(source, drag) &&
             (drag.InsertField || drag.InsertCaption || !drag.DataTabShown)) {
    DropDataTreeItem(drag);
  }
  Modified = true;
  // Calls the base release directly, so the drop ends the same way whatever Tool is chosen.
  TktxDesignerWorkspace::MouseUp(TMouseButton::mbLeft, TShiftState(), x, y);
  SelectionChanged();
}
