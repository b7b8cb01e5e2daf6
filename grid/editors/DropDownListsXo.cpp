/*
 * Places drop-down lists next to their host and runs the popup lists themselves, with a corner
 * grip for resizing. CalcDropDownPosition fits the popup into the work area and tells it by
 * WM_DROPDOWN_GRIPSIDE which corner the grip takes; TPopupListboxXo passes that to its
 * TSizeGripXo. A drag of the grip sets the list's bounds, the list snaps them to whole rows, and
 * the grip returns to its corner. Drawing, mouse and key input go to a TPopupListboxItemXo where a
 * row has one. TMRUListXo keeps recent texts and filters them; TMRUListboxXo adds a scroll bar
 * laid out around the grip.
 */
#include "grid/editors/DropDownListsXo.h"

#include <QPolygon>
#include <QRegion>

#include <algorithm>

#include "grid/editors/ButtonPainting.h"
#include "grid/editors/DabloVCL.h"
#include "grid/editors/DropDownOwnerXo.h"
#include "platform/runtime/CodePages.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Forms.h"
#include "platform/ui/GraphUtil.h"
#include "platform/ui/WidgetBridge.h"

// --- Placement -------------------------------------------------------------------------------

TDropDownPlacementXo PlaceDropDown(const TRect& hostRect, Integer width, Integer height,
                                   TDropDownAlign align, const TRect& workArea) {
  TDropDownPlacementXo result;
  Integer h = height;
  const bool roomBelow = hostRect.Bottom + h <= workArea.Bottom;
  const bool roomAbove = hostRect.Top - h >= workArea.Top;
  // Below is preferred. When neither side has room, the larger one wins and the height is cut to
  // it: with a work area from 0 to 1000, a host at 600 to 620 and a height of 700, there are 600
  // above and 380 below, so the list goes above with height 600.
  const bool above =
      (!roomBelow && roomAbove) ||
      (!roomAbove && hostRect.Top - workArea.Top > workArea.Bottom - hostRect.Bottom);
  if (above) {
    if (!roomAbove)
      h = hostRect.Top - workArea.Top;
    result.Position.Y = hostRect.Top - h;
    result.VerticalSide = kGripSideTop;
  } else {
    if (!roomBelow)
      h = workArea.Bottom - hostRect.Bottom;
    result.Position.Y = hostRect.Bottom;
    result.VerticalSide = kGripSideBottom;
  }

  // The alignment uses the full width; fitting into the work area comes after it. A host from 100
  // to 180 with a right-aligned list of 200 gives left = 100 - 120 = -20, which a work area
  // starting at 0 moves to 0.
  Integer w = width;
  Integer left = hostRect.Left;
  if (align == daRight)
    left -= w - hostRect.Width();
  else if (align == daCenter)
    left -= (w - hostRect.Width()) / 2;
  if (workArea.Width() < w)
    w = workArea.Width();
  // A list pushed against one edge of the work area can grow only towards the other, so the grip
  // goes to that other side.
  if (left + w > workArea.Right) {
    left = workArea.Right - w;
    result.HorizontalSide = kGripSideLeft;
  } else if (left < workArea.Left) {
    left = workArea.Left;
    result.HorizontalSide = kGripSideRight;
  } else {
    result.HorizontalSide = align == daRight ? kGripSideLeft : kGripSideRight;
  }
  result.Position.X = left;
  result.Width = w;
  result.Height = h;
  return result;
}

// Resizes the popup when it had to be cut and sets its grip side, but does not move it: the caller
// gets the screen position to use.
TPoint CalcDropDownPosition(const TRect& hostRect, TWinControl* popup, TDropDownAlign align) {
  const TDropDownPlacementXo placement =
      PlaceDropDown(hostRect, popup->Width(), popup->Height(), align, Screen->WorkAreaRect());
  if (placement.Width != popup->Width() || placement.Height != popup->Height())
    popup->SetBounds(popup->Left(), popup->Top(), placement.Width, placement.Height);
  // The two sides travel as separate messages because the grip changes one axis at a time;
  // together they name a corner.
  popup->Perform(WM_DROPDOWN_GRIPSIDE, placement.VerticalSide, 0);
  popup->Perform(WM_DROPDOWN_GRIPSIDE, placement.HorizontalSide, 0);
  return placement.Position;
}

TPoint CalcDropDownPositionForControl(TControl* control, TWinControl* popup, TDropDownAlign align) {
  TRect bounds = control->BoundsRect();
  // The bounds are relative to the parent and must become screen coordinates to compare with the
  // work area. Without a parent they are taken as screen coordinates already.
  if (TWinControl* parent = control->Parent()) {
    const TPoint topLeft = parent->ClientToScreen(Point(bounds.Left, bounds.Top));
    bounds = Rect(topLeft.X, topLeft.Y, topLeft.X + bounds.Width(), topLeft.Y + bounds.Height());
  }
  return CalcDropDownPosition(bounds, popup, align);
}

// --- TSizeGripXo -----------------------------------------------------------------------------

TSizeGripXo::TSizeGripXo(TComponent* owner) : TCustomControl(owner) {
  // The size of the square where two scroll bars would meet, so the grip lines up with a vertical
  // bar of the same width.
  SetBounds(0, 0, GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYVSCROLL));
  SetColor(clBtnFace);
  TControlStyle style = ControlStyle();
  style.Include(csReplicatable).Include(csOpaque);
  SetControlStyle(style);
  SetCursor(crSizeNWSE);
}

void TSizeGripXo::SetPosition(TSizeGripPositionXo value) {
  if (FPosition == value)
    return;
  FPosition = value;
  SetCursor(value == gpTopLeft || value == gpBottomRight ? crSizeNWSE : crSizeNESW);
  // The triangle points into the corner the grip sits in, so a new corner needs a new region as
  // well as a new place.
  UpdateWindowRegion();
  UpdatePosition();
  Invalidate();
}

void TSizeGripXo::SetTriangleWindow(bool value) {
  if (FTriangleWindow == value)
    return;
  FTriangleWindow = value;
  UpdateWindowRegion();
  UpdatePosition();
  Invalidate();
}

void TSizeGripXo::CreateWnd() {
  TCustomControl::CreateWnd();
  // The mask belongs to the window, so changes made before the window existed had no effect and
  // are applied here.
  UpdateWindowRegion();
}

// With TriangleWindow only the corner triangle is the grip's window: the
// rest of its square shows, and takes the clicks of, what lies beneath.
void TSizeGripXo::UpdateWindowRegion() {
  if (!HandleAllocated())
    return;
  if (!FTriangleWindow) {
    WindowHandle()->clearMask();
    return;
  }
  const int w = Width();
  const int h = Height();
  const int cornerX = IsRight() ? w : 0;
  const int cornerY = IsBottom() ? h : 0;
  // The corner and the two ends of its edges: at the bottom right these are (0, h), (w, h) and (w,
  // 0).
  const QPolygon triangle(
      {QPoint(w - cornerX, cornerY), QPoint(cornerX, cornerY), QPoint(cornerX, h - cornerY)});
  WindowHandle()->setMask(QRegion(triangle));
}

// A move from outside puts the grip back in its corner.
void TSizeGripXo::SetBounds(Integer left, Integer top, Integer width, Integer height) {
  TCustomControl::SetBounds(left, top, width, height);
  UpdatePosition();
}

void TSizeGripXo::UpdatePosition() {
  TWinControl* parent = Parent();
  if (!parent || FPositioning)
    return;
  // SetBounds calls UpdatePosition, which calls SetBounds; the flag stops that circle after one
  // round.
  TFlagSetter positioning(FPositioning);
  const Integer w = Width();
  const Integer h = Height();
  // Client sizes are used, so the grip stays inside the parent's frame.
  const Integer right = parent->ClientWidth() - w;
  const Integer bottom = parent->ClientHeight() - h;
  switch (FPosition) {
    case gpTopLeft:
      SetBounds(0, 0, w, h);
      break;
    case gpTopRight:
      SetBounds(right, 0, w, h);
      break;
    case gpBottomRight:
      SetBounds(right, bottom, w, h);
      break;
    case gpBottomLeft:
      SetBounds(0, bottom, w, h);
      break;
  }
}

// Changes one axis and keeps the other: from the bottom right, top gives the top right, and left
// after that gives the top left. A side the grip is already on, or an unknown one, changes
// nothing.
void TSizeGripXo::ChangePosition(Integer side) {
  TSizeGripPositionXo position = FPosition;
  switch (side) {
    case kGripSideLeft:
      if (position == gpTopRight)
        position = gpTopLeft;
      else if (position == gpBottomRight)
        position = gpBottomLeft;
      break;
    case kGripSideRight:
      if (position == gpTopLeft)
        position = gpTopRight;
      else if (position == gpBottomLeft)
        position = gpBottomRight;
      break;
    case kGripSideTop:
      if (position == gpBottomRight)
        position = gpTopRight;
      else if (position == gpBottomLeft)
        position = gpTopLeft;
      break;
    case kGripSideBottom:
      if (position == gpTopRight)
        position = gpBottomRight;
      else if (position == gpTopLeft)
        position = gpBottomLeft;
      break;
    default:
      break;
  }
  SetPosition(position);
}

// Whether a point lies in the corner triangle, counted from the corner the
// grip sits in.
bool TSizeGripXo::InTriangle(Integer x, Integer y) const {
  // Both coordinates are mirrored to look as if the grip sat at the bottom right. In a grip of 17
  // by 17 there, (16, 0) gives 16 and is inside, while (8, 7) gives 15 and is not.
  const Integer tx = IsRight() ? x : Width() - 1 - x;
  const Integer ty = IsBottom() ? y : Height() - 1 - y;
  return tx + ty >= Width() - 1;
}

// Diagonal lines parallel to the long side, in the repeating order
// highlight, shadow, shadow, face.
void TSizeGripXo::Paint() {
  static const TColor kOrder[4] = {clBtnHighlight, clBtnShadow, clBtnShadow, clBtnFace};
  const TColor outside = Parent() ? Parent()->Color() : clWindow;
  for (Integer y = 0; y < Height(); ++y)
    for (Integer x = 0; x < Width(); ++x) {
      const Integer tx = IsRight() ? x : Width() - 1 - x;
      const Integer ty = IsBottom() ? y : Height() - 1 - y;
      // Counts diagonals from the long side, which is step 0, towards the corner; negative steps
      // lie outside the triangle. Steps 0, 1, 2 and 3 take the four colours in turn, and step 4
      // starts again with the highlight.
      const Integer step = tx + ty - (Width() - 1);
      TColor color = clBtnFace;
      if (step >= 0)
        color = kOrder[step % 4];
      else if (FTriangleWindow)
        color = outside;
      Canvas()->Brush()->SetColor(color);
      Canvas()->FillRect(Rect(x, y, x + 1, y + 1));
    }
}

void TSizeGripXo::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  TCustomControl::MouseDown(button, shift, x, y);
  if (button != mbLeft || !Parent() || (FTriangleWindow && !InTriangle(x, y)))
    return;
  FDragging = true;
  // Screen coordinates are needed because the grip itself moves with the parent during the drag,
  // which would shift client coordinates.
  FStartPoint = ClientToScreen(Point(x, y));
  FLastPoint = FStartPoint;
  // The drag is always reckoned from these starting sizes and not from the last step, so rounding
  // by a parent that snaps its size does not add up.
  FStartBounds = Parent()->BoundsRect();
  FStartClient = TSize{Parent()->ClientWidth(), Parent()->ClientHeight()};
}

void TSizeGripXo::MouseMove(TShiftState shift, Integer x, Integer y) {
  TCustomControl::MouseMove(shift, x, y);
  if (!FDragging)
    return;
  const TPoint point = ClientToScreen(Point(x, y));
  // Resizing can shift the grip under a still mouse; a move event at the same screen point must
  // not resize again.
  if (point.X == FLastPoint.X && point.Y == FLastPoint.Y)
    return;
  FLastPoint = point;
  DragTo(point);
}

void TSizeGripXo::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  TCustomControl::MouseUp(button, shift, x, y);
  FDragging = false;
}

// Resizes the parent from the side of the grip; the opposite edges stay,
// and the parent stays within the work area.
void TSizeGripXo::DragTo(const TPoint& point) {
  TWinControl* parent = Parent();
  const TRect workArea = Screen->WorkAreaRect();
  const Integer frameW = FStartBounds.Width() - FStartClient.cx;
  const Integer frameH = FStartBounds.Height() - FStartClient.cy;
  // Only the edges on the grip's side are changed. A right-hand grip pulled 30 to the right turns
  // 100 to 300 into 100 to 330, while a left-hand one pulled 30 to the left turns it into 70 to
  // 300.
  TRect bounds = FStartBounds;
  if (IsRight()) {
    const Integer width = frameW + FStartClient.cx + point.X - FStartPoint.X;
    bounds.Right = std::min(bounds.Left + width, workArea.Right);
  } else {
    const Integer width = FStartBounds.Width() + FStartPoint.X - point.X;
    bounds.Left = std::max(bounds.Right - width, workArea.Left);
  }
  if (IsBottom()) {
    const Integer height = frameH + FStartClient.cy + point.Y - FStartPoint.Y;
    bounds.Bottom = std::min(bounds.Top + height, workArea.Bottom);
  } else {
    const Integer height = FStartBounds.Height() + FStartPoint.Y - point.Y;
    bounds.Top = std::max(bounds.Bottom - height, workArea.Top);
  }
  const Integer oldClientW = parent->ClientWidth();
  const Integer oldClientH = parent->ClientHeight();
  parent->SetBoundsRect(bounds);
  // A parent that snaps its size (a list of whole rows) keeps the edges
  // opposite the grip where they were.
  const TRect placed = parent->BoundsRect();
  // Say a grip at the top drags a list from 100 to 300 up to 90, and its rows of 20 snap the
  // height from 210 to 200. The list then lies at 90 to 290, so its top is set to 300 - 200 = 100
  // and the bottom edge is back at 300.
  if (placed != bounds) {
    const Integer left = IsRight() ? placed.Left : bounds.Right - placed.Width();
    const Integer top = IsBottom() ? placed.Top : bounds.Bottom - placed.Height();
    if (left != placed.Left || top != placed.Top)
      parent->SetBounds(left, top, placed.Width(), placed.Height());
  }
  // The handler runs only when the client size really changed, not for each mouse move within one
  // row, and the grip is placed after it.
  if (parent->ClientWidth() != oldClientW || parent->ClientHeight() != oldClientH) {
    if (OnParentResized)
      OnParentResized(this);
    UpdatePosition();
  }
}

// --- TPopupListboxItemXo ---------------------------------------------------------------------

bool TPopupListboxItemXo::CanFocus(TPopupListboxXo*, Integer) {
  return true;
}

// Draws like a plain row by calling back into the list; a descendant overrides this for its own
// look.
void TPopupListboxItemXo::DrawItem(TPopupListboxXo* sender, Integer index, const TRect& rect,
                                   TOwnerDrawState state) {
  sender->DrawImageItem(index, rect, state);
}

void TPopupListboxItemXo::MouseDown(TPopupListboxXo*, Integer, const TPoint&, TMouseButton,
                                    TShiftState) {}

void TPopupListboxItemXo::MouseMove(TPopupListboxXo*, Integer, const TPoint&, TShiftState) {}

// The answer travels back through closeOnMouseUp into the list's FCloseOnMouseUp, so overriding
// CloseOnExecute is enough to keep the list open after a click.
void TPopupListboxItemXo::MouseUp(TPopupListboxXo* sender, Integer index, const TPoint&,
                                  TMouseButton, TShiftState, bool& closeOnMouseUp) {
  closeOnMouseUp = CloseOnExecute(sender, index);
}

void TPopupListboxItemXo::KeyPress(TPopupListboxXo*, Integer, char&, TShiftState, bool&) {}

bool TPopupListboxItemXo::CloseOnExecute(TPopupListboxXo*, Integer) {
  return true;
}

void TPopupListboxItemXo::Execute(TPopupListboxXo*, Integer, const TPoint&, TShiftState) {}

// One shared object for the whole program, which callers must not delete. It can be attached to
// many rows, as the methods receive the list and the index.
TPopupListboxItemXo* DefaultPopupListboxItem() {
  static TPopupListboxItemXo item;
  return &item;
}

// --- TPopupListboxXo -------------------------------------------------------------------------

namespace {
constexpr Cardinal kTypeAheadTimeout = 2000;
constexpr std::size_t kTypeAheadLimit = 32;
}  // namespace

TPopupListboxXo::TPopupListboxXo(TComponent* owner) : TCustomListBox(owner) {
  SetStyle(lbOwnerDrawFixed);
  SetTabStop(false);
  // The list's own completion is off because TypeAhead does the searching; both together would
  // handle each key twice.
  SetAutoComplete(false);
  TControlStyle style = ControlStyle();
  SetControlStyle(style.Include(csReplicatable));
  // The list is both owner and parent: the owner frees the grip, and the parent is what the grip
  // resizes.
  FSizeGrip = new TSizeGripXo(this);
  FSizeGrip->SetParent(this);
  FSizeGrip->SetTriangleWindow(true);
}

TPopupListboxXo::~TPopupListboxXo() = default;

void TPopupListboxXo::CreateParams(TCreateParams& params) {
  TCustomListBox::CreateParams(params);
  // Makes the list a top-level window, so it can reach beyond the form it belongs to.
  // WS_CLIPCHILDREN keeps the rows from being painted over the grip.
  params.Style = (params.Style & ~WS_CHILD) | WS_POPUP | WS_CLIPCHILDREN;
  if (!Ctl3D())
    params.Style |= WS_BORDER;
  params.ExStyle = (params.ExStyle & ~WS_EX_CLIENTEDGE) | WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
  params.WindowClass.style |= CS_SAVEBITS;
  params.WndParent = nullptr;
}

void TPopupListboxXo::SetImageList(TCustomImageList* value) {
  FImageList = value;
  Invalidate();
}

// Keeps the pointer and makes no copy, so the strings must live as long as they are set here. The
// count is taken now: after strings are added or removed, this must be called again.
void TPopupListboxXo::SetVirtualItems(TStrings* value) {
  FVirtualItems = value;
  if (value) {
    // The style has to be virtual before SetCount, because a list box accepts a count from outside
    // only in a virtual style.
    SetStyle(lbVirtualOwnerDraw);
    OnData = [this](TWinControl*, Integer index, AnsiString& data) {
      data = GetVirtualItemText(index);
    };
    OnDataObject = [this](TWinControl*, Integer index, TObject*& object) {
      object = GetVirtualItemObject(index);
    };
    SetCount(value->Count());
  } else {
    SetStyle(lbOwnerDrawFixed);
  }
}

AnsiString TPopupListboxXo::GetVirtualItemText(Integer index) {
  return FVirtualItems ? FVirtualItems->Strings(index) : AnsiString();
}

TObject* TPopupListboxXo::GetVirtualItemObject(Integer index) {
  return FVirtualItems ? FVirtualItems->Objects(index) : nullptr;
}

Integer TPopupListboxXo::GetTextHeight() {
  // The canvas may still hold the font of the last drawing, so the control's own is assigned
  // before measuring.
  Canvas()->Font()->Assign(Font());
  return Canvas()->Font()->TextMetric().tmHeight;
}

// Never below 1, because SetBounds divides by it.
Integer TPopupListboxXo::RowHeight() {
  const Integer height = ItemHeight();
  return height > 0 ? height : std::max<Integer>(1, GetTextHeight());
}

// The frame around the rows: what the window's border takes from its
// height.
Integer TPopupListboxXo::GetBorderHeight() const {
  return std::max<Integer>(0, Height() - ClientHeight());
}

void TPopupListboxXo::SetHeightForRows(Integer rows) {
  SetHeight(std::max<Integer>(rows, 1) * RowHeight() + GetBorderHeight());
}

// Never narrower than a scroll bar or lower than one; the height is
// snapped to whole rows.
void TPopupListboxXo::SetBounds(Integer left, Integer top, Integer width, Integer height) {
  width = std::max(width, GetSystemMetrics(SM_CXVSCROLL));
  height = std::max(height, GetSystemMetrics(SM_CYVSCROLL));
  // The frame is measured at the current size, before the new one is set. With a frame of 2 and
  // rows of 16, a height of 100 holds (100 - 2) / 16 = 6 rows and becomes 98; less than one row
  // still gives one.
  const Integer border = GetBorderHeight();
  const Integer row = RowHeight();
  FRowCount = std::max<Integer>(1, (height - border) / row);
  height = border + FRowCount * row;
  const bool sizeChanged = width != Width() || height != Height();
  TCustomListBox::SetBounds(left, top, width, height);
  if (!sizeChanged)
    return;
  if (FSizeGrip)
    FSizeGrip->UpdatePosition();
  // Set by a change of size from any source, in code as well as by the grip; a mere move returns
  // before this.
  FUserResized = true;
  Invalidate();
}

// Null is the normal answer for a plain row, for an index of -1 from ItemAtPos and for an attached
// object of another class; callers then fall back to the list's own behaviour.
TPopupListboxItemXo* TPopupListboxXo::ItemObjectAt(Integer index) {
  if (!FUseItemObjects || index < 0 || index >= Count())
    return nullptr;
  return dynamic_cast<TPopupListboxItemXo*>(Items()->Objects(index));
}

void TPopupListboxXo::GripSideChanged(Integer side) {
  FSizeGrip->ChangePosition(side);
}

void TPopupListboxXo::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case WM_DROPDOWN_GRIPSIDE:
      GripSideChanged(static_cast<Integer>(message.WParam));
      return;
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
      TCustomListBox::Dispatch(message);
      // The selected row is redrawn when the mouse enters or leaves, after the base class has
      // handled the message.
      InvalidateItem(ItemIndex());
      return;
    case WM_CANCELMODE: {
      // A press outside, the focus going elsewhere or a modal form closes
      // the shown list without a choice, through the control that dropped
      // it down. A list holding the mouse is being closed by that control.
      const bool cancelled = Visible() && !MouseCapture();
      // The state was read before this call, since the base class may release the mouse while
      // handling the message.
      TCustomListBox::Dispatch(message);
      if (cancelled)
        Cancelled();
      return;
    }
    default:
      TCustomListBox::Dispatch(message);
  }
}

// Closes through the owner when it implements IDropDownOwnerXo; false means that no item was
// chosen. With another owner nothing happens here.
void TPopupListboxXo::Cancelled() {
  if (auto* owner = dynamic_cast<IDropDownOwnerXo*>(Owner()))
    owner->CloseUp(false);
}

void TPopupListboxXo::Paint() {
  TCustomListBox::Paint();
  // Comes after the rows, which would otherwise cover the frame.
  DrawBorder();
}

// A top-level window gets no frame from the window system here: the list
// draws its own over the edges of its rows, raised with 3-D, else plain.
void TPopupListboxXo::DrawBorder() {
  TRect r = ClientRect();
  if (!Ctl3D()) {
    Canvas()->Brush()->SetColor(clWindowFrame);
    Canvas()->FrameRect(r);
    return;
  }
  DrawEdge(Canvas(), r, BDR_RAISEDOUTER, BF_RECT);
  // The raised look takes two nested edges, so the second is drawn one pixel further in.
  r = Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
  DrawEdge(Canvas(), r, BDR_RAISEDINNER, BF_RECT);
}

void TPopupListboxXo::DrawItem(Integer index, const TRect& rect, TOwnerDrawState state) {
  if (TPopupListboxItemXo* item = ItemObjectAt(index)) {
    // Removing odFocused here keeps the item's own drawing from showing focus on a row that
    // refuses it.
    if (!item->CanFocus(this, index))
      state.Exclude(odFocused);
    item->DrawItem(this, index, rect, state);
    return;
  }
  // Without item objects and images the base class draws the row; from here on the list sets the
  // selection colours itself.
  if (!FImageList) {
    TCustomListBox::DrawItem(index, rect, state);
    return;
  }
  if (state.Contains(odSelected)) {
    Canvas()->Brush()->SetColor(clHighlight);
    Canvas()->Font()->SetColor(clHighlightText);
  }
  DrawImageItem(index, rect, state);
  if (state.Contains(odFocused)) {
    TRect text = rect;
    text.Left += FImageList->Width() + 4;
    Canvas()->DrawFocusRect(text);
  }
}

void TPopupListboxXo::DrawImageItem(Integer index, const TRect& rect, TOwnerDrawState state) {
  const bool rightToLeft = BiDiMode() == bdRightToLeft;
  // The image cell is four pixels wider than the image. For 16-pixel images in a row starting at
  // 0, the cell runs to 20 and the text starts at 21; without images the text starts at 2. Right
  // to left, this is mirrored from the right edge.
  const Integer cell = FImageList ? FImageList->Width() + 4 : 0;
  TRect imageRect = rect;
  TRect textRect = rect;
  if (rightToLeft) {
    imageRect.Left = rect.Right - cell;
    textRect.Right = imageRect.Left;
  } else {
    imageRect.Right = rect.Left + cell;
    textRect.Left = imageRect.Right;
  }
  const AnsiString text = Items()->Strings(index);
  const Integer textX = rightToLeft ? rect.Right - cell - Canvas()->TextWidth(text) - 2
                                    : rect.Left + (FImageList ? FImageList->Width() + 5 : 2);
  // The opaque output fills the text part of the row and the FillRect below fills the image cell;
  // together they cover the row, so nothing of an earlier drawing remains.
  ExtTextOutStr(Canvas(), textX, rect.Top, ETO_OPAQUE | ETO_CLIPPED, &textRect, text,
                static_cast<Integer>(text.size()));
  if (!FImageList)
    return;
  Canvas()->FillRect(imageRect);
  // Without a handler the image has the same number as the item; OnGetImageIndex may replace it.
  Integer imageIndex = index;
  if (OnGetImageIndex)
    OnGetImageIndex(Owner(), index, imageIndex);
  DrawImageCentered(Canvas(), imageRect, FImageList, imageIndex, state.Contains(odSelected));
}

void TPopupListboxXo::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  FCloseOnMouseUp = true;
  TCustomListBox::MouseDown(button, shift, x, y);
  const Integer index = ItemAtPos(Point(x, y), true);
  if (TPopupListboxItemXo* item = ItemObjectAt(index))
    item->MouseDown(this, index, Point(x, y), button, shift);
}

// Hot tracking: with no button held, the item under the mouse becomes the
// selected one.
void TPopupListboxXo::MouseMove(TShiftState shift, Integer x, Integer y) {
  TCustomListBox::MouseMove(shift, x, y);
  const TPoint point = Point(x, y);
  // A list that opens or scrolls under a still mouse must not change the selection, so an
  // unchanged position is ignored.
  if (point.X == FLastMousePos.X && point.Y == FLastMousePos.Y)
    return;
  FLastMousePos = point;
  const bool buttonHeld =
      shift.Contains(ssLeft) || shift.Contains(ssRight) || shift.Contains(ssMiddle);
  const Integer index = ItemAtPos(point, true);
  if (!buttonHeld) {
    // Off the items the index is -1: the hot item is cleared, but the selection stays on the last
    // row the mouse was over.
    if (index >= 0 && index != ItemIndex())
      SetItemIndex(index);
    if (index != FHotItemIndex) {
      InvalidateItem(FHotItemIndex);
      FHotItemIndex = index;
      InvalidateItem(FHotItemIndex);
    }
  }
  if (TPopupListboxItemXo* item = ItemObjectAt(index))
    item->MouseMove(this, index, point, shift);
}

void TPopupListboxXo::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  // True unless the item under the mouse says otherwise. It is settled before the base class runs,
  // so a mouse-up handler called from there can read it.
  FCloseOnMouseUp = true;
  const Integer index = ItemAtPos(Point(x, y), true);
  if (TPopupListboxItemXo* item = ItemObjectAt(index))
    item->MouseUp(this, index, Point(x, y), button, shift, FCloseOnMouseUp);
  TCustomListBox::MouseUp(button, shift, x, y);
}

bool TPopupListboxXo::DoMouseWheelDown(TShiftState shift, TPoint mousePos) {
  // An unhandled wheel step scrolls by one row. The answer is true in either case, so the step
  // does not go on to another control.
  if (!TCustomControl::DoMouseWheelDown(shift, mousePos))
    SetTopIndex(TopIndex() + 1);
  return true;
}

bool TPopupListboxXo::DoMouseWheelUp(TShiftState shift, TPoint mousePos) {
  if (!TCustomControl::DoMouseWheelUp(shift, mousePos))
    SetTopIndex(TopIndex() - 1);
  return true;
}

void TPopupListboxXo::KeyPress(char& key) {
  // The selected item sees the key first and may change it, as it is passed by reference; the base
  // class and TypeAhead then get the changed key.
  if (TPopupListboxItemXo* item = ItemObjectAt(ItemIndex())) {
    bool closeList = false;
    item->KeyPress(this, ItemIndex(), key, KeyboardStateToShiftState(), closeList);
  }
  TCustomListBox::KeyPress(key);
  TypeAhead(key);
}

// Keys typed within 2000 ms of each other build the text the list is
// searched for; Backspace and Esc forget it.
void TPopupListboxXo::TypeAhead(char& key) {
  const auto code = static_cast<unsigned char>(key);
  if (code == 8 || code == 27) {
    FSearchText.clear();
    return;
  }
  if (code < 32)
    return;
  const Cardinal now = TickCountXo();
  // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFF00 to 0x100 it
  // is 512, so the text goes on. A pause of exactly 2000 still counts as typed together.
  if (now - FLastKeyTick > kTypeAheadTimeout)
    FSearchText.clear();
  FLastKeyTick = now;
  // At 32 characters the text stops growing, and further keys repeat the search for the same text.
  if (FSearchText.size() < kTypeAheadLimit)
    FSearchText += key;
  // With a window the search goes to it as a message; without one Perform reaches the control
  // directly and no window has to be created.
  if (HandleAllocated())
    SendMessageStr(Handle(), LB_SELECTSTRING, 0xFFFF, FSearchText);
  else
    Perform(LB_SELECTSTRING, 0xFFFF, reinterpret_cast<LPARAM>(FSearchText.c_str()));
  // The key is used up, so nothing after this handles it as a character.
  key = 0;
}

// --- TMRUListXo ------------------------------------------------------------------------------

TMRUListXo::TMRUListXo(TPersistent* owner)
    : FOwner(owner), FItems(std::make_unique<TStringList>()) {}

TMRUListXo::~TMRUListXo() = default;

void TMRUListXo::Assign(TPersistent* source) {
  auto* list = dynamic_cast<TMRUListXo*>(source);
  if (!list) {
    TPersistent::Assign(source);
    return;
  }
  SetActive(list->Active());
  // The items are copied before the limit is set, so that SetLimit trims the copied ones. The
  // event handlers are not copied.
  FItems->Assign(list->Items());
  SetLimit(list->Limit());
  SetRows(list->Rows());
  SetCaseSensitive(list->CaseSensitive());
}

void TMRUListXo::SetActive(bool value) {
  if (FActive == value)
    return;
  FActive = value;
  if (OnActiveChanged)
    OnActiveChanged(this);
}

void TMRUListXo::SetLimit(Integer value) {
  FLimit = value;
  TrimToLimit();
}

// The oldest text is at index 0 and the newest at the end, so trimming deletes from the front. A
// limit of zero or less empties the list.
void TMRUListXo::TrimToLimit() {
  while (FItems->Count() > std::max<Integer>(FLimit, 0))
    FItems->Delete(0);
}

bool TMRUListXo::SameText(const AnsiString& a, const AnsiString& b) const {
  return FCaseSensitive ? a == b : AnsiCompareText(a, b) == 0;
}

void TMRUListXo::Add(const AnsiString& text) {
  if (Trim(text).empty())
    return;
  // A known text moves to the end and keeps its stored spelling, so adding "text" leaves "Text" as
  // it was when case is ignored. With a limit of 3, adding d to a, b, c gives b, c, d, and adding
  // b then gives c, d, b.
  for (Integer i = 0; i < FItems->Count(); ++i)
    if (SameText(FItems->Strings(i), text)) {
      FItems->Move(i, FItems->Count() - 1);
      return;
    }
  FItems->Add(text);
  TrimToLimit();
}

// Fills strings with the matching texts, oldest first. False means a waiting key cut the run
// short, and strings then holds just the matches found so far. It must not be this list's own
// items, which Clear would empty.
bool TMRUListXo::FilterItems(TStrings* strings, const AnsiString& text) {
  bool completed = true;
  WithUpdate(*strings, [&] {
    strings->Clear();
    for (Integer i = 0; i < FItems->Count(); ++i) {
      const AnsiString item = FItems->Strings(i);
      bool accept = false;
      // FilterRequest replaces the built-in test and OnFilterItem altogether; without it,
      // OnFilterItem gets the result of the prefix test and may overturn it.
      if (FilterRequest) {
        FilterRequest(item, accept);
      } else {
        // Compares the first characters of the item with text, so an empty text matches each item
        // and an item shorter than text does not match.
        const AnsiString head = item.substr(0, text.size());
        accept =
            FCaseSensitive ? AnsiCompareStr(head, text) == 0 : AnsiCompareText(head, text) == 0;
        if (OnFilterItem)
          OnFilterItem(this, accept);
      }
      if (accept)
        strings->Add(item);
      TMsg msg;
      // Looks at the queue for items 0, 100, 200 and so on, as a look per item would slow a long
      // list. PM_NOREMOVE leaves the key in the queue for its normal handling.
      if (i % 100 == 0 && FCancelIfKeyInQueue &&
          PeekMessage(msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE)) {
        completed = false;
        return;
      }
    }
  });
  return completed;
}

void TMRUListXo::DropDown() {
  if (OnDropDown)
    OnDropDown(this);
}

void TMRUListXo::CloseUp(bool accept) {
  if (OnCloseUp)
    OnCloseUp(this, accept);
}

// --- TMRUListboxXo ---------------------------------------------------------------------------

namespace {

// The MRU list's bar keeps the place its list gives it: a move by anyone
// else is swallowed.
class TMRUScrollBarXo : public TScrollBar {
  RUNTIME_CLASS(TMRUScrollBarXo, TScrollBar)
 public:
  using TScrollBar::TScrollBar;

  // Stores the place and sets it through the base class, since the override below would come back
  // here without end.
  void Place(const TRect& place) {
    FPlace = place;
    FPlaced = true;
    TScrollBar::SetBounds(place.Left, place.Top, place.Width(), place.Height());
  }
  void SetBounds(Integer left, Integer top, Integer width, Integer height) override {
    // Until the first Place the bar takes bounds as usual, which lets the list's constructor set
    // its width; after that only Place changes them.
    if (FPlaced)
      Place(FPlace);
    else
      TScrollBar::SetBounds(left, top, width, height);
  }

 private:
  TRect FPlace;
  bool FPlaced = false;
};

}  // namespace

// A handler in OnCancel replaces the default, so the owner is then not told to close and the
// handler must see to it.
void TMRUListboxXo::Cancelled() {
  if (OnCancel)
    OnCancel(this);
  else
    TPopupListboxXo::Cancelled();
}

TMRUListboxXo::TMRUListboxXo(TComponent* owner) : TPopupListboxXo(owner) {
  // LayoutScrollBar casts FScrollBar to this class without a check, so no other kind of bar may be
  // stored here.
  FScrollBar = new TMRUScrollBarXo(this);
  FScrollBar->SetKind(sbVertical);
  FScrollBar->SetParent(this);
  FScrollBar->SetTabStop(false);
  FScrollBar->SetCtl3D(false);
  FScrollBar->SetWidth(GetSystemMetrics(SM_CXVSCROLL));
  // The bar's scrolling is passed to the list as WM_VSCROLL, and the position is then taken back
  // from the list, so the thumb shows the row actually reached.
  FScrollBar->OnScroll = [this](TObject*, TScrollCode code, Integer& position) {
    Perform(WM_VSCROLL, MakeWParam(static_cast<Word>(code), static_cast<Word>(position)), 0);
    position = TopIndex();
  };
}

// The bar sits at the right edge beside the grip; it shows only when the
// list has more items than rows, and the grip then fills its square.
void TMRUListboxXo::LayoutScrollBar() {
  if (!FScrollBar)
    return;
  const Integer gripH = SizeGrip()->Height();
  const Integer width = FScrollBar->Width();
  Integer top = 0;
  Integer bottom = ClientHeight();
  // The grip's square is cut from the end of the bar it shares the right edge with: a client
  // height of 160 and a grip of 17 at the bottom right leave the bar 0 to 143. A grip on the left
  // leaves it the full height.
  if (SizeGrip()->Position() == gpBottomRight)
    bottom -= gripH;
  else if (SizeGrip()->Position() == gpTopRight)
    top += gripH;
  static_cast<TMRUScrollBarXo*>(FScrollBar)
      ->Place(Bounds(ClientWidth() - width, top, width, std::max<Integer>(0, bottom - top)));
  const Integer row = ItemHeight() > 0 ? ItemHeight() : 1;
  const Integer visibleRows = ClientHeight() / row;
  const bool gripOnRight =
      SizeGrip()->Position() == gpBottomRight || SizeGrip()->Position() == gpTopRight;
  if (Count() > visibleRows) {
    // The page size is cleared first so that the old one cannot conflict with the new range. With
    // 50 items and 10 visible rows, the range is 0 to 49 with a page of 10, and the last top row
    // is 40.
    FScrollBar->SetPageSize(0);
    FScrollBar->SetParams(TopIndex(), 0, Count() - 1);
    FScrollBar->SetPageSize(visibleRows);
    FScrollBar->SetVisible(true);
    // Beside the bar the grip fills its square, as no row shows there; on the left it stays a
    // triangle over the rows.
    SizeGrip()->SetTriangleWindow(!gripOnRight);
  } else {
    FScrollBar->SetVisible(false);
    SizeGrip()->SetTriangleWindow(true);
  }
}

void TMRUListboxXo::Resize() {
  TPopupListboxXo::Resize();
  LayoutScrollBar();
}

void TMRUListboxXo::GripSideChanged(Integer side) {
  TPopupListboxXo::GripSideChanged(side);
  // Must follow the base call, because the layout depends on the corner the grip has just moved
  // to.
  LayoutScrollBar();
}

bool TMRUListboxXo::DoMouseWheelDown(TShiftState shift, TPoint mousePos) {
  const bool result = TPopupListboxXo::DoMouseWheelDown(shift, mousePos);
  // The wheel has moved the rows without the bar, so the layout runs again to bring the thumb to
  // the new top row.
  LayoutScrollBar();
  return result;
}

bool TMRUListboxXo::DoMouseWheelUp(TShiftState shift, TPoint mousePos) {
  const bool result = TPopupListboxXo::DoMouseWheelUp(shift, mousePos);
  LayoutScrollBar();
  return result;
}
