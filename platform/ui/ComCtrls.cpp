/*
 * Draws and drives tabbed pages, tool bars, status bars, track bars and progress bars through a Qt
 * painter and style. A page control rebuilds its tab strip from its sheets, so a sheet's place
 * among the pages and among the tabs can differ. A tab chosen by the user goes through CanChange,
 * SetTabIndex and Change in that order, while code that sets the tab index gets no change events.
 * A tool bar keeps its children in the order they arrived; ArrangeControls places them under a
 * reentry flag and then lets the bar size itself. Status panels report edits to their collection,
 * which repaints the bar. Track and progress bars clamp their position between two limits that
 * must stay in order.
 */
#include "platform/ui/ComCtrls.h"

#include <QApplication>
#include <QPainter>
#include <QSlider>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>

#include <algorithm>

#include "platform/ui/ActnList.h"
#include "platform/ui/DrawText.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/GraphUtil.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

namespace {

// Passes width and height because QRect's right() and bottom() name the last pixel inside, while
// Right and Bottom here lie one past it. A span from 0 to 10 gives width 10 and right() 9.
QRect ControlQRectOf(const TRect& r) {
  return QRect(r.Left, r.Top, r.Width(), r.Height());
}

// DT_CALCRECT makes DrawText size the rectangle instead of drawing. DT_NOPREFIX is left out, as it
// is when tabs and tool buttons are painted, so prefix characters count the same in both places.
Integer TextWidthOf(TFont* font, const AnsiString& text) {
  TCanvas* canvas = MeasureCanvas();
  canvas->Font()->Assign(font);
  TRect r = Rect(0, 0, 0, 0);
  DrawText(canvas, text, -1, r, DT_CALCRECT | DT_SINGLELINE);
  return r.Width();
}

// Measures a fixed digit, so the height depends on the font alone and an empty caption still gets
// a full line.
Integer TextHeightOf(TFont* font) {
  TCanvas* canvas = MeasureCanvas();
  canvas->Font()->Assign(font);
  return canvas->TextHeight("0");
}

}  // namespace

// ---------------------------------------------------------------------------
// TCustomTabControl

namespace {
constexpr Integer kTabMargin = 4;  // the frame between tabs' edge and display
}

TCustomTabControl::TCustomTabControl(TComponent* owner) : TCustomControl(owner) {
  ControlStyleRef().Include(csAcceptsControls);
  ControlStyleRef().Include(csOpaque);
  FTabs = std::make_unique<TStringList>();
  // Edits to the tab list arrive here one by one. TPageControl::UpdateTabs takes this handler off
  // while it refills the list.
  FTabs->OnChange = [this](TObject*) { TabsChanged(); };
  SetBounds(0, 0, 289, 193);
  SetTabStop(true);
}

TCustomTabControl::~TCustomTabControl() {
  // The handler captures this, and the list is destroyed only after this body has run. Clearing it
  // keeps a late notification from reaching a control that is already half gone.
  FTabs->OnChange = nullptr;
}

// Keeps the selection valid after the list changed, without raising OnChange. With three tabs and
// index 2, deleting one gives index 1; emptying the list gives -1, and the first tab added
// afterwards is selected as 0.
void TCustomTabControl::TabsChanged() {
  if (FTabIndex >= FTabs->Count())
    FTabIndex = FTabs->Count() - 1;
  if (FTabIndex < 0 && FTabs->Count() > 0)
    FTabIndex = 0;
  Invalidate();
}

// Any index outside the list becomes -1, which means no tab is selected. The change is silent;
// SelectTabByUser adds the question before and the event after.
void TCustomTabControl::SetTabIndex(Integer value) {
  if (value < -1 || value >= FTabs->Count())
    value = -1;
  if (FTabIndex == value)
    return;
  FTabIndex = value;
  Invalidate();
}

void TCustomTabControl::SetTabPosition(TTabPosition value) {
  FTabPosition = value;
  Realign();
  Invalidate();
}

// Zero, which negative values also become, means that StripHeight works the height out from the
// font and images. The display area depends on the result, hence the realign.
void TCustomTabControl::SetTabHeight(Integer value) {
  FTabHeight = std::max(0, value);
  Realign();
  Invalidate();
}

// Zero lets each tab fit its caption. The strip keeps its height whatever the tab width, so a
// repaint is enough.
void TCustomTabControl::SetTabWidth(Integer value) {
  FTabWidth = std::max(0, value);
  Invalidate();
}

// The free notification moves from the old list to the new one, so that Notification can clear
// FImages if the list is destroyed first. Image height can raise the strip, which is why the pages
// are realigned.
void TCustomTabControl::SetImages(TCustomImageList* value) {
  if (FImages)
    FImages->RemoveFreeNotification(this);
  FImages = value;
  if (value)
    value->FreeNotification(this);
  Realign();
  Invalidate();
}

void TCustomTabControl::Notification(TComponent* component, TOperation operation) {
  TCustomControl::Notification(component, operation);
  if (operation == TOperation::opRemove && component == FImages)
    FImages = nullptr;
}

// A fixed height wins over the contents. Otherwise the strip takes the text height plus 6 or the
// image height plus 4, whichever is larger, and 2 more pixels: text of 13 and images of 16 give
// max(19, 20) + 2 = 22.
Integer TCustomTabControl::StripHeight() const {
  if (FTabHeight > 0)
    return FTabHeight + 2;
  Integer h = TextHeightOf(Font()) + 6;
  if (FImages)
    h = std::max(h, FImages->Height() + 4);
  return h + 2;
}

// The area left for the pages. At 289 by 193 with a 22 pixel strip on top it is (4, 26, 285, 189).
// With no tabs there is no strip, and only the margin is taken off.
TRect TCustomTabControl::DisplayRect() const {
  const Integer strip = FTabs->Count() > 0 ? StripHeight() : 0;
  TRect r = Rect(kTabMargin, kTabMargin, Width() - kTabMargin, Height() - kTabMargin);
  if (FTabPosition == tpTop)
    r.Top += strip;
  else
    r.Bottom -= strip;
  return r;
}

// Replaces the incoming rectangle instead of shrinking it, so aligned children get the same area
// as DisplayRect.
void TCustomTabControl::AdjustClientRect(TRect& rect) {
  rect = DisplayRect();
}

// Adds up the widths of the tabs before this one, so it gets slower with a higher index and
// measures captions again on each call. With a fixed width of 50, tab 1 spans 52 to 102. An index
// outside the list gives an empty rectangle.
TRect TCustomTabControl::TabRect(Integer index) const {
  if (index < 0 || index >= FTabs->Count())
    return TRect{};
  const Integer strip = StripHeight();
  Integer x = 2;
  TRect result;
  for (Integer i = 0; i <= index; ++i) {
    Integer w = FTabWidth;
    if (w == 0) {
      w = TextWidthOf(Font(), FTabs->Strings(i)) + 12;
      // Only a tab that has an image gets room for one; the 4 is the same gap that Paint puts
      // before the caption.
      if (FImages && GetImageIndex(i) >= 0)
        w += FImages->Width() + 4;
    }
    if (FTabPosition == tpTop)
      result = Rect(x, 2, x + w, strip);
    else
      result = Rect(x, Height() - strip, x + w, Height() - 2);
    x += w;
  }
  return result;
}

// Right and bottom edges are exclusive, so a shared border belongs to the tab on its right: with
// tabs 50 wide, x = 52 hits tab 1. Returns -1 beside the tabs.
Integer TCustomTabControl::IndexOfTabAt(Integer x, Integer y) const {
  for (Integer i = 0; i < FTabs->Count(); ++i) {
    const TRect r = TabRect(i);
    if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom)
      return i;
  }
  return -1;
}

// The handler can clear the flag to refuse the change. It runs before the index moves, so it still
// sees the old tab; with no handler the change is allowed.
bool TCustomTabControl::CanChange() {
  bool allow = true;
  if (OnChanging)
    OnChanging(this, allow);
  return allow;
}

void TCustomTabControl::Change() {
  if (OnChange)
    OnChange(this);
}

// Common path for mouse and keyboard. The veto comes first and Change last, since
// TPageControl::Change reads the new index to find its page. An index out of range or already
// selected returns false without any event, so callers may pass an unchecked neighbour.
bool TCustomTabControl::SelectTabByUser(Integer index) {
  if (index < 0 || index >= FTabs->Count() || index == FTabIndex)
    return false;
  if (!CanChange())
    return false;
  SetTabIndex(index);
  Change();
  return true;
}

// Starts from the window that has the focus, so it also sees focus on a control deep inside a
// page. It is false when no known control has it.
bool TCustomTabControl::HasFocusInside() const {
  const TWinControl* focused = ::FindControl(GetFocus());
  return focused && ContainsControl(focused);
}

// Paints in layers: background, page frame, the unselected tabs, and the selected tab last. The
// order matters because the selected tab is enlarged and overlaps what lies next to it.
void TCustomTabControl::Paint() {
  TCanvas* canvas = Canvas();
  FillSolidRect(canvas, ClientRect(), Color());
  QPainter* painter = canvas->Painter();
  QStyle* style = ThemeStyle();
  const bool top = FTabPosition == tpTop;
  const Integer count = FTabs->Count();
  TRect frame = ClientRect();
  if (count > 0) {
    if (top)
      frame.Top = StripHeight();
    else
      frame.Bottom = Height() - StripHeight();
  }
  QStyleOptionTabWidgetFrame frameOption;
  frameOption.rect = ControlQRectOf(frame);
  frameOption.palette = QApplication::palette();
  frameOption.state = QStyle::State_Enabled;
  frameOption.shape = top ? QTabBar::RoundedNorth : QTabBar::RoundedSouth;
  style->drawPrimitive(QStyle::PE_FrameTabWidget, &frameOption, painter);

  auto drawTab = [&](Integer i) {
    const bool selected = i == FTabIndex;
    TRect r = TabRect(i);
    // The selected tab grows by 2 pixels to each side. On top, (2, 2, 52, 22) becomes (0, 0, 54,
    // 23), and the extra row at the bottom covers the frame's edge, so tab and page look joined.
    if (selected)
      r = Rect(r.Left - 2, top ? r.Top - 2 : r.Top, r.Right + 2, top ? r.Bottom + 1 : r.Bottom + 2);
    QStyleOptionTab option;
    option.rect = ControlQRectOf(r);
    option.palette = QApplication::palette();
    option.shape = top ? QTabBar::RoundedNorth : QTabBar::RoundedSouth;
    option.state = Enabled() ? QStyle::State_Enabled : QStyle::State_None;
    if (selected)
      option.state |= QStyle::State_Selected;
    // Tells the style where the tab stands in the row, as styles may draw the end tabs
    // differently. A single tab must be tested first, because it is also the first and the last.
    option.position = count == 1       ? QStyleOptionTab::OnlyOneTab
                      : i == 0         ? QStyleOptionTab::Beginning
                      : i == count - 1 ? QStyleOptionTab::End
                                       : QStyleOptionTab::Middle;
    style->drawControl(QStyle::CE_TabBarTabShape, &option, painter);
    TRect text = r;
    const Integer image = GetImageIndex(i);
    // The index comes from GetImageIndex and may lie beyond the list, so both ends are checked
    // before drawing.
    if (FImages && image >= 0 && image < FImages->Count()) {
      FImages->Draw(canvas, text.Left + 6, text.Top + (text.Height() - FImages->Height()) / 2,
                    image, Enabled());
      // The caption is centred in what remains to the right of the image, not in the whole tab.
      text.Left += FImages->Width() + 4;
    }
    canvas->Font()->Assign(Font());
    if (!Enabled())
      canvas->Font()->SetColor(clGrayText);
    // With a clear brush the text does not paint a box over the tab shape just drawn.
    canvas->Brush()->SetStyle(bsClear);
    DrawText(canvas, FTabs->Strings(i), -1, text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (selected && Focused()) {
      TRect focus = Rect(r.Left + 3, r.Top + 3, r.Right - 3, r.Bottom - 2);
      canvas->DrawFocusRect(focus);
    }
  };
  // All others go first so that the enlarged selected tab ends up on top.
  for (Integer i = 0; i < count; ++i)
    if (i != FTabIndex)
      drawTab(i);
  if (FTabIndex >= 0 && FTabIndex < count)
    drawTab(FTabIndex);
}

void TCustomTabControl::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  if (button == mbLeft) {
    const Integer index = IndexOfTabAt(x, y);
    if (index >= 0) {
      // Focus already inside is left alone. When it sits in the old page, ChangeActivePage can
      // then see that and carry it into the new page.
      if (CanFocus() && !HasFocusInside())
        SetFocus();
      SelectTabByUser(index);
    }
  }
  TCustomControl::MouseDown(button, shift, x, y);
}

// The inherited call comes first, so a key handler can zero the key and suppress the move. Left
// and right are consumed even at the ends of the strip, where SelectTabByUser rejects the index.
void TCustomTabControl::KeyDown(Word& key, TShiftState shift) {
  TCustomControl::KeyDown(key, shift);
  if (key == VK_LEFT || key == VK_RIGHT) {
    SelectTabByUser(FTabIndex + (key == VK_RIGHT ? 1 : -1));
    key = 0;
  }
}

void TCustomTabControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_GETDLGCODE:
      // Claims the arrow keys for this control; otherwise dialog navigation would use them to move
      // the focus to another control.
      m.Result = DLGC_WANTARROWS;
      break;
    case CM_DIALOGKEY:
      // A negative key state means the key is down, so this is Ctrl+Tab pressed with the focus
      // somewhere in this control.
      if (m.WParam == VK_TAB && GetKeyState(VK_CONTROL) < 0 && FTabs->Count() > 0 &&
          HasFocusInside()) {
        const Integer count = FTabs->Count();
        // Going back one tab is written as going forward count - 1, which keeps the remainder from
        // turning negative. With 3 tabs at index 0, Shift gives (0 + 2) % 3 = 2, the last tab.
        const Integer step = GetKeyState(VK_SHIFT) < 0 ? count - 1 : 1;
        SelectTabByUser((std::max(FTabIndex, 0) + step) % count);
        // Marks the key as handled, and the return keeps the inherited handling from acting on it
        // as well.
        m.Result = 1;
        return;
      }
      TCustomControl::Dispatch(m);
      break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      Invalidate();
      TCustomControl::Dispatch(m);
      break;
    case CM_FONTCHANGED:
      TCustomControl::Dispatch(m);
      // The strip height follows the font unless it is fixed, so the pages must be fitted again.
      Realign();
      break;
    default:
      TCustomControl::Dispatch(m);
      break;
  }
}

// ---------------------------------------------------------------------------
// TTabSheet

TTabSheet::TTabSheet(TComponent* owner) : TCustomControl(owner) {
  ControlStyleRef().Include(csAcceptsControls);
  ControlStyleRef().Include(csOpaque);
  // A sheet starts hidden; TPageControl::ChangeActivePage shows it when its turn comes.
  SetVisible(false);
}

TTabSheet::~TTabSheet() {
  // The page control's destructor clears this pointer first, so a sheet destroyed together with
  // its owner skips the removal.
  if (FPageControl)
    FPageControl->RemovePage(this);
}

// Leaves the old page control before joining the new one, so the sheet is listed in one place at a
// time. The parent is set before InsertPage because that call may make the sheet active at once,
// giving it bounds and showing it. Null just detaches the sheet.
void TTabSheet::SetPageControl(TPageControl* value) {
  if (FPageControl == value)
    return;
  if (FPageControl)
    FPageControl->RemovePage(this);
  SetParent(value);
  if (value)
    value->InsertPage(this);
}

// Counts all sheets, those with hidden tabs included. The search relies on a sheet with
// FPageControl set being in FPages, which InsertPage and RemovePage keep true.
Integer TTabSheet::PageIndex() const {
  if (!FPageControl)
    return -1;
  const auto& pages = FPageControl->FPages;
  return static_cast<Integer>(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

void TTabSheet::SetPageIndex(Integer value) {
  if (FPageControl)
    FPageControl->MovePage(this, value);
}

// Counts only sheets whose tab is shown. With pages A, B and C and the tab of B hidden, C has page
// index 2 but tab index 1, and B gives -1.
Integer TTabSheet::TabIndex() const {
  if (!FPageControl)
    return -1;
  const auto& tabs = FPageControl->FTabPages;
  auto it = std::find(tabs.begin(), tabs.end(), this);
  return it == tabs.end() ? -1 : static_cast<Integer>(it - tabs.begin());
}

// Affects the tab alone. If the sheet is active it stays active and visible, with no tab marked as
// selected.
void TTabSheet::SetTabVisible(bool value) {
  if (FTabVisible == value)
    return;
  FTabVisible = value;
  if (FPageControl)
    FPageControl->UpdateTabs();
}

void TTabSheet::SetImageIndex(Integer value) {
  FImageIndex = value;
  if (FPageControl)
    FPageControl->Invalidate();
}

void TTabSheet::Paint() {
  FillSolidRect(Canvas(), ClientRect(), Color());
}

void TTabSheet::Dispatch(TMessage& m) {
  // The caption doubles as the tab's text, so the strip is rebuilt. The message ends here for a
  // sheet that belongs to a page control.
  if (m.Msg == CM_TEXTCHANGED && FPageControl) {
    FPageControl->UpdateTabs();
    return;
  }
  TCustomControl::Dispatch(m);
}

// ---------------------------------------------------------------------------
// TPageControl

TPageControl::TPageControl(TComponent* owner) : TCustomTabControl(owner) {
  ControlStyleRef().Exclude(csAcceptsControls);
}

TPageControl::~TPageControl() {
  // The sheets are still children and go with the window; they must not
  // reach back into a page control being torn down.
  for (TTabSheet* page : FPages)
    page->FPageControl = nullptr;
  FPages.clear();
  FTabPages.clear();
}

Integer TPageControl::ActivePageIndex() const {
  return FActivePage ? FActivePage->PageIndex() : -1;
}

// An index outside the pages, such as -1, leaves no page active.
void TPageControl::SetActivePageIndex(Integer value) {
  SetActivePage(value >= 0 && value < PageCount() ? FPages[value] : nullptr);
}

// Null is accepted and deactivates the current page; a sheet of another page control is ignored.
// No OnChanging or OnChange is raised on this path.
void TPageControl::SetActivePage(TTabSheet* page) {
  if (page && page->FPageControl != this)
    return;
  ChangeActivePage(page);
}

// The tabs are rebuilt before the page can be activated, because ChangeActivePage looks up the
// page's tab index. The first page added becomes active by itself.
void TPageControl::InsertPage(TTabSheet* page) {
  FPages.push_back(page);
  page->FPageControl = this;
  UpdateTabs();
  if (!FActivePage)
    ChangeActivePage(page);
  Realign();
}

// A neighbour is activated while the page is still in FPages, since FindNextPage searches from its
// position. Removing active page C from A, B, C activates A. If the search comes back to the same
// page it was the only one, and none stays active.
void TPageControl::RemovePage(TTabSheet* page) {
  if (page == FActivePage) {
    TTabSheet* next = FindNextPage(page, true, false);
    ChangeActivePage(next == page ? nullptr : next);
  }
  FPages.erase(std::remove(FPages.begin(), FPages.end(), page), FPages.end());
  page->FPageControl = nullptr;
  UpdateTabs();
}

// The index counts positions after the page has been taken out, and is clamped to them. Moving A
// to 2 in A, B, C leaves B, C and then gives B, C, A. The active page stays the same.
void TPageControl::MovePage(TTabSheet* page, Integer index) {
  auto it = std::find(FPages.begin(), FPages.end(), page);
  if (it == FPages.end())
    return;
  FPages.erase(it);
  index = std::clamp(index, 0, PageCount());
  FPages.insert(FPages.begin() + index, page);
  UpdateTabs();
}

// Rebuilds the captions and FTabPages together, so that entry i of both stands for the same sheet.
// Code that changes the pages, a caption or a tab's visibility has to end up here.
void TPageControl::UpdateTabs() {
  FTabPages.clear();
  TStrings* tabs = TabStrings();
  const TNotifyEvent saved = static_cast<TStringList*>(tabs)->OnChange;
  // With the handler in place, clearing the list would set the index to -1 and the first caption
  // added would select tab 0. The right index is set once, after the refill.
  static_cast<TStringList*>(tabs)->OnChange = nullptr;
  tabs->Clear();
  for (TTabSheet* page : FPages)
    if (page->TabVisible()) {
      FTabPages.push_back(page);
      tabs->Add(page->Caption());
    }
  static_cast<TStringList*>(tabs)->OnChange = saved;
  SetTabIndex(FActivePage ? FActivePage->TabIndex() : -1);
  Realign();
  Invalidate();
}

// Walks round the pages from the current one and tests that page last. It therefore returns the
// current page when no other fits, and null when none fits or there are no pages.
TTabSheet* TPageControl::FindNextPage(TTabSheet* current, bool goForward,
                                      bool checkTabVisible) const {
  const Integer count = PageCount();
  if (count == 0)
    return nullptr;
  auto it = std::find(FPages.begin(), FPages.end(), current);
  // With no current page the start is chosen so that the first step lands on the near end: forward
  // from count - 1 reaches 0, backward from 0 reaches count - 1.
  Integer start =
      it == FPages.end() ? (goForward ? count - 1 : 0) : static_cast<Integer>(it - FPages.begin());
  Integer i = start;
  do {
    i = goForward ? (i + 1) % count : (i + count - 1) % count;
    if (!checkTabVisible || FPages[i]->TabVisible())
      return FPages[i];
  } while (i != start);
  return nullptr;
}

void TPageControl::SelectNextPage(bool goForward, bool checkTabVisible) {
  TTabSheet* page = FindNextPage(FActivePage, goForward, checkTabVisible);
  // CanChange is asked last, so the handler is not bothered when there is no other page to go to.
  if (!page || page == FActivePage || !CanChange())
    return;
  ChangeActivePage(page);
  // Calls the base version because the page has already been switched; the override would derive
  // it again from the tab index, which is -1 for a page with a hidden tab.
  TCustomTabControl::Change();
}

// SelectTabByUser has just stored the new tab index. The matching page is activated before the
// inherited call raises OnChange, so the handler finds the new page in place.
void TPageControl::Change() {
  const Integer index = TabIndex();
  if (index >= 0 && index < static_cast<Integer>(FTabPages.size()))
    ChangeActivePage(FTabPages[index]);
  TCustomTabControl::Change();
}

// Takes a tab index, not a page index, and so looks in FTabPages.
Integer TPageControl::GetImageIndex(Integer index) const {
  if (index < 0 || index >= static_cast<Integer>(FTabPages.size()))
    return -1;
  return FTabPages[index]->ImageIndex();
}

// The one place where the active page changes. The new page is shown first, then the focus moves,
// then the old page is hidden, so the focus is not left on a control that disappears. OnHide of
// the old page comes before OnShow of the new one, and both run with FActivePage already changed.
void TPageControl::ChangeActivePage(TTabSheet* page) {
  if (page == FActivePage)
    return;
  TCustomForm* form = GetParentForm(this);
  TWinControl* active = form ? form->ActiveControl() : nullptr;
  // Must be found out before anything moves, as showing and hiding pages can disturb the form's
  // active control.
  const bool focusInOldPage = FActivePage && active && FActivePage->ContainsControl(active);
  TTabSheet* old = FActivePage;
  FActivePage = page;
  SetTabIndex(page ? page->TabIndex() : -1);
  if (page) {
    // Bounds come before visibility, so the page does not appear at an old position first.
    page->SetBoundsRect(DisplayRect());
    page->BringToFront();
    page->SetVisible(true);
  }
  if (focusInOldPage) {
    // The focus follows into the new page (its first control), else stays on
    // the tabs.
    TWinControl* first = page ? page->FindNextControl(nullptr, true, true, false) : nullptr;
    if (first && first->CanFocus())
      first->SetFocus();
    else if (CanFocus())
      SetFocus();
  }
  if (old) {
    old->SetVisible(false);
    if (old->OnHide)
      old->OnHide(old);
  }
  if (page && page->OnShow)
    page->OnShow(page);
  Invalidate();
}

// Hidden pages are sized along with the active one, so controls aligned on them are already laid
// out when they are shown.
void TPageControl::AlignControls(TControl* control, TRect& rect) {
  TCustomTabControl::AlignControls(control, rect);
  const TRect display = DisplayRect();
  for (TTabSheet* page : FPages)
    page->SetBoundsRect(display);
}

void TPageControl::Dispatch(TMessage& m) {
  // Caught before the base class, whose version steps through tab indexes. SelectNextPage steps
  // through pages and so also works when the active page has no tab.
  if (m.Msg == CM_DIALOGKEY && m.WParam == VK_TAB && GetKeyState(VK_CONTROL) < 0 &&
      HasFocusInside() && PageCount() > 0) {
    // A state of zero or more means Shift is up, which selects the forward direction.
    SelectNextPage(GetKeyState(VK_SHIFT) >= 0);
    m.Result = 1;
    return;
  }
  TCustomTabControl::Dispatch(m);
}

// ---------------------------------------------------------------------------
// TToolButton

namespace {
// Width of the arrow part at the right of a drop-down button. ControlSize adds it, Paint cuts it
// off the face and MouseDown tests against it, so all three must use the same value.
constexpr Integer kDropDownWidth = 14;
}

TToolButton::TToolButton(TComponent* owner) : TGraphicControl(owner) {
  SetBounds(0, 0, 23, 22);
}

// Null when the button has no parent or sits on something other than a tool bar; callers test for
// that.
TToolBar* TToolButton::ToolBar() const {
  return dynamic_cast<TToolBar*>(Parent());
}

Integer TToolButton::Index() const {
  TToolBar* bar = ToolBar();
  if (!bar)
    return -1;
  auto it = std::find(bar->FButtons.begin(), bar->FButtons.end(), this);
  return it == bar->FButtons.end() ? -1 : static_cast<Integer>(it - bar->FButtons.begin());
}

void TToolButton::SetStyle(TToolButtonStyle value) {
  if (FStyle == value)
    return;
  FStyle = value;
  // ControlSize keeps a separator's own width instead of the common button width, so the value set
  // here survives arranging.
  if (value == tbsSeparator || value == tbsDivider)
    SetWidth(8);
  if (TToolBar* bar = ToolBar())
    bar->ArrangeControls();
  Invalidate();
}

// Returns the unbroken run of grouped check buttons, this one included. If A, B and C are grouped
// checks with a separator between B and C, the group of B is A and B. The result is empty for a
// button that is not a grouped check or has no tool bar.
std::vector<TToolButton*> TToolButton::GroupButtons() const {
  std::vector<TToolButton*> group;
  TToolBar* bar = ToolBar();
  if (!bar || !FGrouped || FStyle != tbsCheck)
    return group;
  // The run of grouped check buttons around this one.
  const auto& buttons = bar->FButtons;
  const Integer index = Index();
  auto inGroup = [](TToolButton* b) { return b->FGrouped && b->FStyle == tbsCheck; };
  Integer first = index, last = index;
  while (first > 0 && inGroup(buttons[first - 1]))
    --first;
  while (last + 1 < static_cast<Integer>(buttons.size()) && inGroup(buttons[last + 1]))
    ++last;
  for (Integer i = first; i <= last; ++i)
    group.push_back(buttons[i]);
  return group;
}

// Setting one button of a group releases the others; releasing the only one that is down is
// refused unless FAllowAllUp is set. No click event is raised here.
void TToolButton::SetDown(bool value) {
  if (FDown == value)
    return;
  const std::vector<TToolButton*> group = GroupButtons();
  if (!value && FGrouped && FStyle == tbsCheck && !FAllowAllUp) {
    // The last down button of a group stays down unless all may be up.
    bool otherDown = false;
    for (TToolButton* b : group)
      otherDown = otherDown || (b != this && b->FDown);
    if (!otherDown)
      return;
  }
  FDown = value;
  if (value)
    for (TToolButton* b : group)
      if (b != this && b->FDown) {
        // Written to the field directly, which skips the refusal above and a second walk through
        // the group.
        b->FDown = false;
        b->Invalidate();
      }
  Invalidate();
}

void TToolButton::SetIndeterminate(bool value) {
  FIndeterminate = value;
  Invalidate();
}

void TToolButton::SetMarked(bool value) {
  FMarked = value;
  Invalidate();
}

// The bar reserves room by the image list's size, not by the index, so no rearranging is needed.
void TToolButton::SetImageIndex(Integer value) {
  FImageIndex = value;
  Invalidate();
}

void TToolButton::SetDropdownMenu(TPopupMenu* value) {
  if (FDropdownMenu)
    FDropdownMenu->RemoveFreeNotification(this);
  FDropdownMenu = value;
  if (value)
    value->FreeNotification(this);
  if (TToolBar* bar = ToolBar())
    bar->ArrangeControls();
}

void TToolButton::SetWrap(bool value) {
  FWrap = value;
  if (TToolBar* bar = ToolBar())
    bar->ArrangeControls();
}

void TToolButton::Notification(TComponent* component, TOperation operation) {
  TGraphicControl::Notification(component, operation);
  if (operation == TOperation::opRemove && component == FDropdownMenu)
    FDropdownMenu = nullptr;
}

// With checkDefaults set, the action's values are taken only where the button still has its
// defaults: an image index of -1, or not being down.
void TToolButton::ActionChange(TObject* sender, bool checkDefaults) {
  TGraphicControl::ActionChange(sender, checkDefaults);
  auto* action = dynamic_cast<TCustomAction*>(sender);
  if (!action)
    return;
  if (!checkDefaults || FImageIndex == -1)
    SetImageIndex(action->ImageIndex());
  if (!checkDefaults || !FDown)
    SetDown(action->Checked());
}

bool TToolButton::CheckMenuDropdown() {
  if (!FDropdownMenu || !Enabled())
    return false;
  {
    // Keeps the button drawn as pressed while Popup runs. The block ends before the last repaint,
    // so that one already sees the flag restored.
    TFlagSetter showing(FMenuShowing);
    Invalidate();
    // The menu opens at the button's lower left corner.
    const TPoint p = ClientToScreen(Point(0, Height()));
    FDropdownMenu->Popup(p.X, p.Y);
  }
  FPressed = false;
  Invalidate();
  return true;
}

// The state flips before the inherited call, so a click handler reads the new value. In a group
// the flip can be refused, yet the click still follows.
void TToolButton::Click() {
  if (FStyle == tbsCheck)
    SetDown(!FDown);
  TGraphicControl::Click();
}

void TToolButton::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  TGraphicControl::MouseDown(button, shift, x, y);
  if (button != mbLeft || !Enabled() || FStyle == tbsSeparator || FStyle == tbsDivider)
    return;
  // On a button 37 pixels wide the arrow begins at x = 23. A plain button with a menu but neither
  // click handler nor action opens the menu from anywhere on its face.
  const bool onArrow = FStyle == tbsDropDown && x >= Width() - kDropDownWidth;
  if (onArrow || (FStyle != tbsDropDown && FDropdownMenu && !OnClick && !Action())) {
    // The menu takes the press: no click follows.
    ControlStateRef().Exclude(csClicked);
    // The press is given up before the menu opens, since the menu needs the mouse from then on.
    SetMouseCapture(false);
    CheckMenuDropdown();
    return;
  }
  FPressed = true;
  Invalidate();
}

// While the button is held, tracks whether the pointer is still over it. Paint shows it pressed
// only when both are true, so it springs back when the pointer is dragged off.
void TToolButton::MouseMove(TShiftState shift, Integer x, Integer y) {
  TGraphicControl::MouseMove(shift, x, y);
  if (!FPressed)
    return;
  const bool inside = x >= 0 && y >= 0 && x < Width() && y < Height();
  if (inside != FMouseInControl) {
    FMouseInControl = inside;
    Invalidate();
  }
}

void TToolButton::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  if (FPressed) {
    FPressed = false;
    Invalidate();
  }
  TGraphicControl::MouseUp(button, shift, x, y);
}

void TToolButton::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CM_MOUSEENTER:
      FMouseInControl = true;
      Invalidate();
      break;
    case CM_MOUSELEAVE:
      FMouseInControl = false;
      Invalidate();
      break;
    case CM_TEXTCHANGED:
      if (TToolBar* bar = ToolBar(); bar && bar->ShowsCaptionOf(this))
        bar->ArrangeControls();
      Invalidate();
      break;
    default:
      break;
  }
  TGraphicControl::Dispatch(m);
}

// Draws the face, then the arrow part, the image and the caption. Sizes and gaps match those of
// TToolBar::ControlSize, so a change to one has to be made in the other.
void TToolButton::Paint() {
  TCanvas* canvas = Canvas();
  TToolBar* bar = ToolBar();
  const TRect client = ClientRect();
  if (FStyle == tbsSeparator)
    return;
  if (FStyle == tbsDivider) {
    // A two pixel strip in the middle: a divider 8 wide draws its line between x = 3 and x = 5.
    TRect line = Rect(client.Width() / 2 - 1, 1, client.Width() / 2 + 1, client.Height() - 1);
    DrawEdge(canvas, line, EDGE_ETCHED, BF_LEFT);
    return;
  }
  const bool flat = bar && bar->Flat();
  const bool pressed = (FPressed && FMouseInControl) || FMenuShowing;
  // The first match wins. On a bar that is not flat, an idle button counts as hot, which is what
  // gives it a visible face; on a flat bar the face appears under the pointer.
  TThemedState state = !Enabled()                 ? tsDisabled
                       : pressed                  ? tsPressed
                       : FMouseInControl || !flat ? tsHot
                                                  : tsNormal;
  TRect face = client;
  if (FStyle == tbsDropDown)
    face.Right -= kDropDownWidth;
  // A button that is down or marked needs a face even when idle, so it borrows the hot look
  // together with the checked flag.
  if (FDown || FMarked || state != tsNormal)
    DrawThemedToolButton(canvas, face, state == tsNormal ? tsHot : state, FDown || FMarked);
  if (FStyle == tbsDropDown) {
    TRect arrow = Rect(face.Right, client.Top, client.Right, client.Bottom);
    if (state != tsNormal)
      DrawThemedToolButton(canvas, arrow, state, false);
    const Integer cx = arrow.Left + arrow.Width() / 2, cy = arrow.Top + arrow.Height() / 2;
    canvas->Brush()->SetStyle(bsSolid);
    const TColor arrowColor = Enabled() ? clBtnText : clGrayText;
    canvas->Brush()->SetColor(arrowColor);
    canvas->Pen()->SetColor(arrowColor);
    canvas->Polygon({Point(cx - 3, cy - 1), Point(cx + 3, cy - 1), Point(cx, cy + 2)});
  }
  // Moves image and caption by one pixel to suggest that the button is pushed in.
  const Integer shift = pressed || FDown ? 1 : 0;
  TCustomImageList* images = bar ? bar->Images() : nullptr;
  Integer imageWidth = 0, imageHeight = 0;
  if (images && FImageIndex >= 0 && FImageIndex < images->Count()) {
    imageWidth = images->Width();
    imageHeight = images->Height();
  }
  const bool showCaption = bar && bar->ShowsCaptionOf(this);
  const Integer textHeight = showCaption ? TextHeightOf(Font()) : 0;
  const bool list = bar && bar->List();
  Integer imageX, imageY;
  // Image and text are centred as one block here. With a face 80 wide, an image of 16 and text of
  // 30, imageX is (80 - 16 - 34) / 2 = 15, and in list mode the caption starts at 15 + 16 + 4 =
  // 35.
  if (list || !showCaption) {
    const Integer textWidth = showCaption ? TextWidthOf(Font(), Caption()) + 4 : 0;
    imageX = face.Left + (face.Width() - imageWidth - textWidth) / 2;
    imageY = face.Top + (face.Height() - imageHeight) / 2;
  } else {
    imageX = face.Left + (face.Width() - imageWidth) / 2;
    imageY = face.Top + (face.Height() - imageHeight - textHeight - 2) / 2;
  }
  if (imageWidth > 0) {
    TCustomImageList* drawn = images;
    bool enabled = Enabled();
    // The bar cannot be null here, because imageWidth is above zero only if the bar supplied an
    // image list.
    if (!enabled && bar->DisabledImages()) {
      drawn = bar->DisabledImages();
      // Pictures from the disabled list are drawn as they are; without such a list, Draw is told
      // to render the normal picture as disabled.
      enabled = true;
    } else if (enabled && FMouseInControl && bar->HotImages()) {
      drawn = bar->HotImages();
    }
    // The hot or disabled list may hold fewer images than the normal one against which the index
    // was checked.
    if (FImageIndex < drawn->Count())
      drawn->Draw(canvas, imageX + shift, imageY + shift, FImageIndex, enabled);
  }
  if (showCaption) {
    canvas->Font()->Assign(Font());
    if (!Enabled())
      canvas->Font()->SetColor(clGrayText);
    canvas->Brush()->SetStyle(bsClear);
    TRect text = face;
    if (list) {
      text.Left = imageX + imageWidth + (imageWidth > 0 ? 4 : 0);
      DrawText(canvas, Caption(), -1, text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    } else {
      text.Top = imageY + imageHeight + 2;
      text.Bottom = text.Top + textHeight;
      text.Left += shift;
      text.Top += shift;
      text.Bottom += shift;
      DrawText(canvas, Caption(), -1, text, DT_CENTER | DT_SINGLELINE);
    }
  }
}

// ---------------------------------------------------------------------------
// TToolBar

TToolBar::TToolBar(TComponent* owner) : TCustomControl(owner) {
  ControlStyleRef().Include(csAcceptsControls);
  ControlStyleRef().Include(csOpaque);
  FImageChangeLink = std::make_unique<TChangeLink>();
  FImageChangeLink->OnChange = [this](TObject* sender) { ImageListChange(sender); };
  SetBounds(0, 0, 150, 29);
  SetAlign(alTop);
}

TToolBar::~TToolBar() {
  // The lists can outlive the bar and would keep a pointer to the change link that is destroyed
  // with it.
  for (TCustomImageList* list : {FImages, FDisabledImages, FHotImages})
    if (list)
      list->UnRegisterChanges(FImageChangeLink.get());
}

void TToolBar::ImageListChange(TObject*) {
  ArrangeControls();
  Invalidate();
}

namespace {

// Shared by the three image setters. The change link reports edits to the list and the free
// notification reports its destruction, so both must move together with the field. Null just
// detaches the old list.
void SwapImageList(TComponent* self, TChangeLink* link, TCustomImageList*& field,
                   TCustomImageList* value) {
  if (field) {
    field->UnRegisterChanges(link);
    field->RemoveFreeNotification(self);
  }
  field = value;
  if (value) {
    value->RegisterChanges(link);
    value->FreeNotification(self);
  }
}

}  // namespace

// Only this list enters into the button sizes; the disabled and hot lists need no more than a
// repaint.
void TToolBar::SetImages(TCustomImageList* value) {
  SwapImageList(this, FImageChangeLink.get(), FImages, value);
  ArrangeControls();
  Invalidate();
}

void TToolBar::SetDisabledImages(TCustomImageList* value) {
  SwapImageList(this, FImageChangeLink.get(), FDisabledImages, value);
  Invalidate();
}

void TToolBar::SetHotImages(TCustomImageList* value) {
  SwapImageList(this, FImageChangeLink.get(), FHotImages, value);
  Invalidate();
}

void TToolBar::Notification(TComponent* component, TOperation operation) {
  TCustomControl::Notification(component, operation);
  if (operation != TOperation::opRemove)
    return;
  // Tested one by one, not as alternatives, because the same list may serve in more than one role.
  if (component == FImages)
    FImages = nullptr;
  if (component == FDisabledImages)
    FDisabledImages = nullptr;
  if (component == FHotImages)
    FHotImages = nullptr;
}

void TToolBar::SetButtonWidth(Integer value) {
  FButtonWidth = value;
  ArrangeControls();
}

void TToolBar::SetButtonHeight(Integer value) {
  FButtonHeight = value;
  ArrangeControls();
}

void TToolBar::SetShowCaptions(bool value) {
  FShowCaptions = value;
  ArrangeControls();
  Invalidate();
}

void TToolBar::SetList(bool value) {
  FList = value;
  ArrangeControls();
  Invalidate();
}

void TToolBar::SetFlat(bool value) {
  FFlat = value;
  Invalidate();
}

void TToolBar::SetWrapable(bool value) {
  FWrapable = value;
  ArrangeControls();
}

// Borders shrink the client area, so the realign leads through AlignControls to a new arrangement.
void TToolBar::SetEdgeBorders(TEdgeBorders value) {
  FEdgeBorders = value;
  Realign();
  Invalidate();
}

void TToolBar::SetIndent(Integer value) {
  FIndent = value;
  ArrangeControls();
}

void TToolBar::SetTransparent(bool value) {
  FTransparent = value;
  Invalidate();
}

// Takes 2 pixels for each border that is on, leaving room for the etched edge that Paint draws.
void TToolBar::AdjustClientRect(TRect& rect) {
  TCustomControl::AdjustClientRect(rect);
  if (FEdgeBorders.Contains(ebLeft))
    rect.Left += 2;
  if (FEdgeBorders.Contains(ebTop))
    rect.Top += 2;
  if (FEdgeBorders.Contains(ebRight))
    rect.Right -= 2;
  if (FEdgeBorders.Contains(ebBottom))
    rect.Bottom -= 2;
}

// A caption shows if captions are on for the whole bar, or in list mode for a text button. An
// empty caption takes no room.
bool TToolBar::ShowsCaptionOf(const TToolButton* button) const {
  return !button->Caption().empty() &&
         (FShowCaptions || (FList && button->Style() == tbsTextButton));
}

// The common button size is a minimum that captions can exceed. For a 23 by 22 button, 16 pixel
// images and text 30 by 13, stacked gives max(24, 38) = 38 by 16 + 13 + 8 = 37, while list mode
// gives 16 + 38 + 4 = 58 by 22. Other controls keep their own size.
TSize TToolBar::ControlSize(TControl* control) const {
  auto* button = dynamic_cast<TToolButton*>(control);
  if (!button)
    return TSize{control->Width(), control->Height()};
  if (button->Style() == tbsSeparator || button->Style() == tbsDivider)
    return TSize{button->Width(), FButtonHeight};
  Integer w = FButtonWidth, h = FButtonHeight;
  if (ShowsCaptionOf(button)) {
    const Integer text = TextWidthOf(button->Font(), button->Caption()) + 8;
    const Integer image = FImages ? FImages->Width() : 0;
    if (FList) {
      w = std::max(w, image + text + 4);
    } else {
      w = std::max(w, std::max(image + 8, text));
      h = std::max(h, (FImages ? FImages->Height() : 0) + TextHeightOf(button->Font()) + 8);
    }
  }
  if (button->Style() == tbsDropDown)
    w += kDropDownWidth;
  return TSize{w, h};
}

// Reads the positions that PlaceControls left behind, so it is right only after arranging. Hidden
// controls do not count.
TSize TToolBar::ContentSize() const {
  Integer right = 0, bottom = 0;
  TRect area = ClientRect();
  // AdjustClientRect is not const, hence the cast; it is called for the rectangle it adjusts.
  const_cast<TToolBar*>(this)->AdjustClientRect(area);
  for (TControl* c : FOrder) {
    if (!c->Visible())
      continue;
    right = std::max(right, c->Left() + c->Width() - area.Left);
    bottom = std::max(bottom, c->Top() + c->Height() - area.Top);
  }
  return TSize{right, bottom};
}

// Moving a child can lead back here through AlignControls, and the flag stops that loop.
// AdjustSize runs after the flag has dropped, so a resize it causes can arrange the controls again
// at the new size.
void TToolBar::ArrangeControls() {
  if (FArranging)
    return;
  {
    TFlagSetter arranging(FArranging);
    PlaceControls();
  }
  AdjustSize();
  Invalidate();
}

// Fills rows from left to right in FOrder. With an area of 100 and controls 40 wide, two fit; the
// third would end at 120 and starts the next row.
void TToolBar::PlaceControls() {
  TRect area = ClientRect();
  AdjustClientRect(area);
  // A bar that sizes its width to the buttons never wraps.
  const bool sizesWidth = AutoSize() && (Align() == alLeft || Align() == alRight);
  const bool wrap = FWrapable && !sizesWidth;
  Integer x = area.Left + FIndent, y = area.Top, rowHeight = 0;
  for (TControl* c : FOrder) {
    if (!c->Visible())
      continue;
    const TSize size = ControlSize(c);
    // The first test keeps a control wider than the bar from wrapping at the start of a row, which
    // would achieve nothing.
    if (wrap && x > area.Left + FIndent && x + size.cx > area.Right) {
      x = area.Left + FIndent;
      y += rowHeight;
      rowHeight = 0;
    }
    const bool isButton = dynamic_cast<TToolButton*>(c) != nullptr;
    // A control lower than the buttons is centred on their height: 16 against 22 puts it 3 pixels
    // down. A taller one starts at the top of the row.
    const Integer top = isButton ? y : y + std::max(0, (FButtonHeight - size.cy) / 2);
    c->SetBounds(x, top, size.cx, size.cy);
    x += size.cx;
    // A row holding only low controls still takes a full button height, which matches the centring
    // above.
    rowHeight = std::max(rowHeight, isButton ? size.cy : std::max(size.cy, FButtonHeight));
    // This button ends its row, so the break comes after it has been placed. It is ignored where
    // the bar does not wrap.
    if (auto* button = dynamic_cast<TToolButton*>(c); button && button->Wrap() && wrap) {
      x = area.Left + FIndent;
      y += rowHeight;
      rowHeight = 0;
    }
  }
}

// Sizes one direction only: width for a bar aligned left or right, height otherwise. The edge is
// the outer size minus the usable area, so borders are included: two rows of 22 with 2 pixel
// borders above and below give 48. The height does not fall below one button row.
bool TToolBar::CanAutoSize(Integer& newWidth, Integer& newHeight) {
  const TSize content = ContentSize();
  TRect area = ClientRect();
  AdjustClientRect(area);
  const Integer edgeW = Width() - area.Width(), edgeH = Height() - area.Height();
  if (Align() == alLeft || Align() == alRight)
    newWidth = std::max(content.cx, 0) + edgeW;
  else
    newHeight = std::max(content.cy, FButtonHeight) + edgeH;
  return true;
}

void TToolBar::AlignControls(TControl* control, TRect& rect) {
  TCustomControl::AlignControls(control, rect);
  ArrangeControls();
}

void TToolBar::Dispatch(TMessage& m) {
  if (m.Msg == CM_CONTROLLISTCHANGE) {
    auto* control = reinterpret_cast<TControl*>(m.WParam);
    auto* button = dynamic_cast<TToolButton*>(control);
    // A nonzero LParam means the control was added, zero that it was removed. FOrder holds all
    // children and FButtons the tool buttons among them, both in order of arrival.
    if (m.LParam) {
      FOrder.push_back(control);
      if (button)
        FButtons.push_back(button);
      ArrangeControls();
    } else {
      FOrder.erase(std::remove(FOrder.begin(), FOrder.end(), control), FOrder.end());
      if (button)
        FButtons.erase(std::remove(FButtons.begin(), FButtons.end(), button), FButtons.end());
    }
  }
  TCustomControl::Dispatch(m);
}

void TToolBar::Paint() {
  TCanvas* canvas = Canvas();
  TRect r = ClientRect();
  if (!FTransparent)
    FillSolidRect(canvas, r, Color());
  Cardinal sides = 0;
  if (FEdgeBorders.Contains(ebLeft))
    sides |= BF_LEFT;
  if (FEdgeBorders.Contains(ebTop))
    sides |= BF_TOP;
  if (FEdgeBorders.Contains(ebRight))
    sides |= BF_RIGHT;
  if (FEdgeBorders.Contains(ebBottom))
    sides |= BF_BOTTOM;
  if (sides)
    DrawEdge(canvas, r, EDGE_ETCHED, sides);
}

// ---------------------------------------------------------------------------
// Status bar

void TStatusPanel::Assign(TPersistent* source) {
  // Copies the fields directly so that one Changed covers them all, not one for each setter. A
  // source of another type goes to the inherited version.
  if (auto* panel = dynamic_cast<TStatusPanel*>(source)) {
    FText = panel->FText;
    FWidth = panel->FWidth;
    FStyle = panel->FStyle;
    FAlignment = panel->FAlignment;
    FBevel = panel->FBevel;
    Changed(false);
    return;
  }
  TCollectionItem::Assign(source);
}

// A panel without text falls back to the inherited name, so it still shows up in a list of items.
AnsiString TStatusPanel::GetDisplayName() const {
  return FText.empty() ? TCollectionItem::GetDisplayName() : FText;
}

void TStatusPanel::SetText(const AnsiString& value) {
  if (FText == value)
    return;
  FText = value;
  Changed(false);
}

void TStatusPanel::SetWidth(Integer value) {
  if (FWidth == value)
    return;
  FWidth = value;
  // Passes true because a new width also moves the panels after this one; the other setters touch
  // only their own panel.
  Changed(true);
}

void TStatusPanel::SetStyle(TStatusPanelStyle value) {
  FStyle = value;
  Changed(false);
}

void TStatusPanel::SetAlignment(TAlignment value) {
  FAlignment = value;
  Changed(false);
}

void TStatusPanel::SetBevel(TStatusPanelBevel value) {
  FBevel = value;
  Changed(false);
}

TStatusPanels::TStatusPanels(TStatusBar* statusBar)
    : TOwnedCollection(statusBar, CollectionItemClass<TStatusPanel>()), FStatusBar(statusBar) {}

// Ignores which item changed, as the bar is repainted as a whole.
void TStatusPanels::Update(TCollectionItem*) {
  FStatusBar->Invalidate();
}

namespace {
constexpr Integer kSizeGripWidth = 16;
}

TStatusBar::TStatusBar(TComponent* owner) : TCustomControl(owner) {
  ControlStyleRef().Include(csOpaque);
  FPanels = std::make_unique<TStatusPanels>(this);
  SetColor(clBtnFace);
  SetBounds(0, 0, 200, 19);
  SetAlign(alBottom);
}

TStatusBar::~TStatusBar() = default;

void TStatusBar::SetSimplePanel(bool value) {
  FSimplePanel = value;
  Invalidate();
}

void TStatusBar::SetSimpleText(const AnsiString& value) {
  FSimpleText = value;
  // Outside simple mode the text is not on screen, so it is only stored.
  if (FSimplePanel)
    Invalidate();
}

void TStatusBar::SetSizeGrip(bool value) {
  FSizeGrip = value;
  Invalidate();
}

// A panel ends 2 pixels before the next, and the last one stretches to the bar's end or to the
// size grip. In a bar 200 wide with a grip, two panels of 50 span 0 to 48 and 50 to 184. The index
// must name an existing panel.
TRect TStatusBar::PanelBounds(Integer index) const {
  Integer x = 0;
  for (Integer i = 0; i < index; ++i)
    x += FPanels->Items(i)->Width();
  const Integer gripRoom = FSizeGrip ? kSizeGripWidth : 0;
  Integer right =
      index == FPanels->Count() - 1 ? Width() - gripRoom : x + FPanels->Items(index)->Width() - 2;
  // On a bar too narrow for its panels the last one becomes empty instead of getting a negative
  // width.
  right = std::max(right, x);
  return Rect(x, 2, right, Height());
}

// One pixel inside the bounds, which leaves the bevel line free.
TRect TStatusBar::PanelRect(Integer index) const {
  const TRect r = PanelBounds(index);
  return Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
}

void TStatusBar::DrawPanel(TStatusPanel* panel, const TRect& rect) {
  if (OnDrawPanel)
    OnDrawPanel(this, panel, rect);
}

void TStatusBar::Paint() {
  TCanvas* canvas = Canvas();
  FillSolidRect(canvas, ClientRect(), Color());
  // Run again for each text panel, because an OnDrawPanel handler may have changed the canvas font
  // or brush in between.
  auto prepareText = [&] {
    canvas->Font()->Assign(Font());
    canvas->Brush()->SetColor(Color());
    canvas->Brush()->SetStyle(bsClear);
  };
  if (FSimplePanel) {
    prepareText();
    TRect r = Rect(3, 2, Width() - (FSizeGrip ? kSizeGripWidth : 0), Height());
    // DT_NOPREFIX shows an ampersand as typed; status text has no access keys.
    DrawText(canvas, FSimpleText, -1, r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  } else {
    for (Integer i = 0; i < FPanels->Count(); ++i) {
      TStatusPanel* panel = FPanels->Items(i);
      TRect bounds = PanelBounds(i);
      if (panel->Bevel() != pbNone) {
        const bool lowered = panel->Bevel() == pbLowered;
        // Raised and lowered differ only in which colour goes to the upper left and which to the
        // lower right.
        Frame3D(canvas, bounds, lowered ? clBtnShadow : clBtnHighlight,
                lowered ? clBtnHighlight : clBtnShadow, 1);
      }
      const TRect inner = PanelRect(i);
      if (panel->Style() == psOwnerDraw) {
        // The handler starts with the bar's font and a solid brush in the bar's colour, whatever
        // the panel before it left behind.
        canvas->Font()->Assign(Font());
        canvas->Brush()->SetColor(Color());
        canvas->Brush()->SetStyle(bsSolid);
        DrawPanel(panel, inner);
        continue;
      }
      prepareText();
      TRect text = Rect(inner.Left + 2, inner.Top, inner.Right - 2, inner.Bottom);
      DrawText(canvas, panel->Text(), -1, text,
               DrawTextAlignment(panel->Alignment()) | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
  }
  if (FSizeGrip) {
    // Three diagonal ridges in the bottom right corner.
    const Integer right = Width() - 1, bottom = Height() - 1;
    for (Integer i = 0; i < 3; ++i) {
      // The ridges start 4, 8 and 12 pixels from the corner, each one highlight line followed by
      // two shadow lines.
      const Integer d = 4 + i * 4;
      canvas->Pen()->SetColor(clBtnHighlight);
      canvas->MoveTo(right - d, bottom);
      canvas->LineTo(right, bottom - d);
      canvas->Pen()->SetColor(clBtnShadow);
      canvas->MoveTo(right - d + 1, bottom);
      canvas->LineTo(right, bottom - d + 1);
      canvas->MoveTo(right - d + 2, bottom);
      canvas->LineTo(right, bottom - d + 2);
    }
  }
}

// ---------------------------------------------------------------------------
// TTrackBar

namespace {

// Painting, ThumbRect and PositionAt all build their option here, so the style computes the same
// thumb for drawing and for hit testing.
QStyleOptionSlider SliderOption(const TTrackBar* bar, const TRect& client, TTrackBarOrientation o,
                                TTickMark marks, TTickStyle ticks, Integer frequency) {
  QStyleOptionSlider option;
  option.rect = ControlQRectOf(client);
  option.palette = QApplication::palette();
  option.orientation = o == trHorizontal ? Qt::Horizontal : Qt::Vertical;
  option.minimum = bar->Min();
  option.maximum = bar->Max();
  option.sliderPosition = bar->Position();
  option.sliderValue = bar->Position();
  // The minimum lies at the left or at the top, and the arrow keys in KeyDown follow that
  // direction.
  option.upsideDown = false;
  option.state = bar->Enabled() ? QStyle::State_Enabled : QStyle::State_None;
  if (o == trHorizontal)
    option.state |= QStyle::State_Horizontal;
  if (bar->Focused())
    option.state |= QStyle::State_HasFocus;
  option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
  if (ticks != tsNone) {
    option.subControls |= QStyle::SC_SliderTickmarks;
    // Kept at 1 or more, whatever frequency was set.
    option.tickInterval = std::max(1, frequency);
    // Qt gives above and left the same value, and likewise below and right, so this also holds for
    // a vertical bar.
    option.tickPosition = marks == tmBoth      ? QSlider::TicksBothSides
                          : marks == tmTopLeft ? QSlider::TicksAbove
                                               : QSlider::TicksBelow;
  }
  return option;
}

}  // namespace

TTrackBar::TTrackBar(TComponent* owner) : TCustomControl(owner) {
  ControlStyleRef().Include(csOpaque);
  SetBounds(0, 0, 150, 45);
  SetTabStop(true);
}

// Pushes the other limit along so that FMin does not exceed FMax, which std::clamp requires. With
// limits 0 and 10, a minimum of 20 raises the maximum to 20 and moves the position there, which
// raises OnChange.
void TTrackBar::SetMin(Integer value) {
  FMin = value;
  if (FMax < FMin)
    FMax = FMin;
  SetPosition(FPosition);
  Invalidate();
}

void TTrackBar::SetMax(Integer value) {
  FMax = value;
  if (FMin > FMax)
    FMin = FMax;
  SetPosition(FPosition);
  Invalidate();
}

// Raises OnChange for changes made by code as well as by the user, but only if the clamped value
// differs. A handler that sets the same position again therefore does not loop.
void TTrackBar::SetPosition(Integer value) {
  value = std::clamp(value, FMin, FMax);
  if (FPosition == value)
    return;
  FPosition = value;
  Invalidate();
  if (OnChange)
    OnChange(this);
}

void TTrackBar::SetFrequency(Integer value) {
  FFrequency = value;
  Invalidate();
}

void TTrackBar::SetOrientation(TTrackBarOrientation value) {
  if (FOrientation == value)
    return;
  FOrientation = value;
  // Width and height trade places: a bar of 150 by 45 becomes 45 by 150 at the same corner.
  SetBounds(Left(), Top(), Height(), Width());
}

void TTrackBar::SetTickMarks(TTickMark value) {
  FTickMarks = value;
  Invalidate();
}

void TTrackBar::SetTickStyle(TTickStyle value) {
  FTickStyle = value;
  Invalidate();
}

void TTrackBar::Paint() {
  TCanvas* canvas = Canvas();
  FillSolidRect(canvas, ClientRect(), Color());
  const QStyleOptionSlider option =
      SliderOption(this, ClientRect(), FOrientation, FTickMarks, FTickStyle, FFrequency);
  ThemeStyle()->drawComplexControl(QStyle::CC_Slider, &option, canvas->Painter());
}

TRect TTrackBar::ThumbRect() const {
  const QStyleOptionSlider option =
      SliderOption(this, ClientRect(), FOrientation, FTickMarks, FTickStyle, FFrequency);
  const QRect r =
      ThemeStyle()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, nullptr);
  // QRect's right and bottom are the last pixels inside, so one is added to make them exclusive.
  return Rect(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
}

// Turns a mouse point into a value as if the thumb's centre were there. With a groove of 150 from
// 0 and a thumb of 10, the centre can travel 140 pixels; x = 75 gives 70, half way, which is 5 in
// a range of 0 to 10. Points beyond the ends give the limits.
Integer TTrackBar::PositionAt(Integer x, Integer y) const {
  const QStyleOptionSlider option =
      SliderOption(this, ClientRect(), FOrientation, FTickMarks, FTickStyle, FFrequency);
  const QRect groove =
      ThemeStyle()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, nullptr);
  const QRect handle =
      ThemeStyle()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, nullptr);
  const bool horizontal = FOrientation == trHorizontal;
  const int length = horizontal ? handle.width() : handle.height();
  const int start = horizontal ? groove.left() : groove.top();
  const int span = (horizontal ? groove.width() : groove.height()) - length;
  const int pos = (horizontal ? x : y) - start - length / 2;
  // The span is kept at 1 or more for a groove no longer than the thumb.
  return QStyle::sliderValueFromPosition(FMin, FMax, pos, std::max(1, span), false);
}

void TTrackBar::KeyDown(Word& key, TShiftState shift) {
  TCustomControl::KeyDown(key, shift);
  switch (key) {
    case VK_LEFT:
    case VK_UP:
      SetPosition(FPosition - FLineSize);
      break;
    case VK_RIGHT:
    case VK_DOWN:
      SetPosition(FPosition + FLineSize);
      break;
    case VK_PRIOR:
      SetPosition(FPosition - FPageSize);
      break;
    case VK_NEXT:
      SetPosition(FPosition + FPageSize);
      break;
    case VK_HOME:
      SetPosition(FMin);
      break;
    case VK_END:
      SetPosition(FMax);
      break;
    default:
      // Other keys leave before the key is zeroed, so they stay available to later handling.
      return;
  }
  key = 0;
}

void TTrackBar::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  TCustomControl::MouseDown(button, shift, x, y);
  if (button != mbLeft)
    return;
  if (CanFocus())
    SetFocus();
  const TRect thumb = ThumbRect();
  if (x >= thumb.Left && x < thumb.Right && y >= thumb.Top && y < thumb.Bottom) {
    // From here MouseMove sets the position until the button is released.
    FDragging = true;
    return;
  }
  // A press on the channel moves a page towards the press.
  const Integer target = PositionAt(x, y);
  // The step stops at the pressed point. From 0 with a page of 2, a press at 7 moves to 2, and a
  // press at 1 moves only to 1.
  if (target > FPosition)
    SetPosition(std::min(target, FPosition + FPageSize));
  else if (target < FPosition)
    SetPosition(std::max(target, FPosition - FPageSize));
}

void TTrackBar::MouseMove(TShiftState shift, Integer x, Integer y) {
  TCustomControl::MouseMove(shift, x, y);
  if (FDragging)
    SetPosition(PositionAt(x, y));
}

void TTrackBar::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  FDragging = false;
  TCustomControl::MouseUp(button, shift, x, y);
}

void TTrackBar::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_GETDLGCODE:
      // Without this the dialog would take the arrow keys for moving the focus.
      m.Result = DLGC_WANTARROWS;
      break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      Invalidate();
      TCustomControl::Dispatch(m);
      break;
    default:
      TCustomControl::Dispatch(m);
      break;
  }
}

// ---------------------------------------------------------------------------
// TProgressBar

TProgressBar::TProgressBar(TComponent* owner) : TCustomControl(owner) {
  ControlStyleRef().Include(csOpaque);
  SetBounds(0, 0, 150, 16);
}

// Keeps the limits in order for std::clamp by raising the maximum if needed, then fits the
// position into the new range.
void TProgressBar::SetMin(Integer value) {
  FMin = value;
  if (FMax < FMin)
    FMax = FMin;
  SetPosition(FPosition);
  Invalidate();
}

void TProgressBar::SetMax(Integer value) {
  FMax = value;
  if (FMin > FMax)
    FMin = FMax;
  SetPosition(FPosition);
  Invalidate();
}

void TProgressBar::SetPosition(Integer value) {
  value = std::clamp(value, FMin, FMax);
  if (FPosition == value)
    return;
  FPosition = value;
  Invalidate();
}

void TProgressBar::SetSmooth(bool value) {
  FSmooth = value;
  Invalidate();
}

// Unlike the track bar, this leaves the bounds alone; the caller sets a suitable size.
void TProgressBar::SetOrientation(TProgressBarOrientation value) {
  FOrientation = value;
  Invalidate();
}

void TProgressBar::CreateParams(TCreateParams& params) {
  TCustomControl::CreateParams(params);
  params.ExStyle |= WS_EX_STATICEDGE;
}

void TProgressBar::Paint() {
  TCanvas* canvas = Canvas();
  const TRect client = ClientRect();
  FillSolidRect(canvas, client, clBtnFace);
  // With an empty range only the background is drawn; the division below would be by zero.
  if (FMax <= FMin)
    return;
  const bool horizontal = FOrientation == pbHorizontal;
  const Integer extent = horizontal ? client.Width() - 2 : client.Height() - 2;
  // Multiplies in 64 bits, as a large range times the pixel extent could overflow an Integer.
  // Position 25 of 0 to 100 with an extent of 148 fills 25 * 148 / 100 = 37 pixels.
  const Integer filled = Integer((static_cast<Int64>(FPosition - FMin) * extent) / (FMax - FMin));
  if (FSmooth) {
    // A vertical bar grows from the bottom up, so its top edge is computed back from the height.
    const TRect bar =
        horizontal ? Rect(1, 1, 1 + filled, client.Height() - 1)
                   : Rect(1, client.Height() - 1 - filled, client.Width() - 1, client.Height() - 1);
    FillSolidRect(canvas, bar, clHighlight);
    return;
  }
  // Blocks two thirds as wide as the bar is high, two pixels apart.
  const Integer block = std::max(2, (horizontal ? client.Height() : client.Width()) * 2 / 3);
  // Any block that starts within the filled length is drawn whole. With a client height of 16 a
  // block is 10 wide, and 37 filled pixels give blocks at 0, 12, 24 and 36.
  for (Integer at = 0; at < filled; at += block + 2) {
    // Only the end of the bar cuts a block short.
    const Integer len = std::min(block, extent - at);
    const TRect r = horizontal ? Rect(1 + at, 1, 1 + at + len, client.Height() - 1)
                               : Rect(1, client.Height() - 1 - at - len, client.Width() - 1,
                                      client.Height() - 1 - at);
    FillSolidRect(canvas, r, clHighlight);
  }
}
