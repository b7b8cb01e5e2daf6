/*
 * Implements the preview control: a main page area beside an outline tree or a strip of
 * thumbnails, all showing the pages held in PreviewPages. Changes to zoom, size or page set go
 * through UpdatePages, which rebuilds both page views from the store and does nothing while
 * FLocked is set. Long operations on the store therefore run between Lock and Unlock, and Unlock
 * does the layout they held back. During a report run the ReportProgress methods feed pages in as
 * they are made, and FRunning blocks the commands that would change the store meanwhile. FPageNo
 * counts from 1, the store's page indexes from 0.
 */
#include "report/output/ktxPreview.h"

#include "platform/runtime/Exceptions.h"
#include "platform/runtime/MathUtils.h"
#include "platform/runtime/SysUtils.h"
#include "platform/runtime/TypInfo.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Messages.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxDMPClass.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxPreviewPages.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxUtils.h"
#include "report/engine/ktxXML.h"
#include "report/output/ktxPreviewForm.h"
#include "report/output/ktxPreviewPageSettings.h"
#include "report/output/ktxSearchDialog.h"

namespace {

Integer VerticalScrollBarWidth() {
  return GetSystemMetrics(SM_CXVSCROLL);
}

// Milliseconds cut to 32 bits, so the value wraps about every 49.7 days. Only differences of two
// readings mean anything, and unsigned subtraction keeps those right across a wrap.
Cardinal TickNow() {
  return Cardinal(Int64(Now() * 86400000.0L));
}

}  // namespace

TktxPreview::TktxPreview(TComponent* owner) : TktxCustomPreview(owner) {
  SetBounds(0, 0, 100, 100);

  FOutlineMenu = new TPopupMenu(this);
  FOutlineMenu->SetImages(GetResources()->GetPreviewImages());
  const struct {
    Integer Text;
    Integer Image;
    void (TktxPreview::*Handler)(TObject*);
  } items[] = {{601, 13, &TktxPreview::OutlineCollapseAll},
               {600, 14, &TktxPreview::OutlineExpandAll}};
  for (const auto& item : items) {
    auto* menuItem = new TMenuItem(FOutlineMenu);
    menuItem->SetCaption(GetResourceString(item.Text));
    menuItem->SetImageIndex(item.Image);
    // The handler is copied into the closure, since the items array is gone by the time the menu
    // is clicked.
    menuItem->OnClick = [this, handler = item.Handler](TObject* sender) {
      (this->*handler)(sender);
    };
    FOutlineMenu->Items()->Add(menuItem);
  }

  FOutline = new TTreeView(this);
  FOutline->SetParent(this);
  FOutline->SetAlign(alLeft);
  FOutline->SetHideSelection(false);
  FOutline->SetBorderStyle(bsNone);
  FOutline->SetPopupMenu(FOutlineMenu);
  FOutline->OnClick = [this](TObject* sender) { OutlineClick(sender); };

  FThumbnail = new TktxPreviewWorkspace(this, true);
  FThumbnail->SetParent(this);
  FThumbnail->SetAlign(alLeft);
  FThumbnail->SetVisible(false);

  FSplitter = new TSplitter(this);
  FSplitter->SetParent(this);
  FSplitter->SetAlign(alLeft);
  FSplitter->SetWidth(4);
  // Places the splitter just right of the outline, the pane it resizes.
  FSplitter->SetLeft(FOutline->Width() + 1);
  // Dragging the splitter changes the width left for the pages, so they are laid out again.
  FSplitter->OnMoved = [this](TObject*) { UpdatePages(); };

  FWorkspace = new TktxPreviewWorkspace(this, false);
  FWorkspace->SetParent(this);
  FWorkspace->SetAlign(alClient);

  FMessagePanel = new TPanel(this);
  FMessagePanel->SetParent(this);
  FMessagePanel->SetVisible(false);
  // Size and place are set by ShowMessage each time the panel appears, so they follow the size of
  // the preview.
  FMessagePanel->SetBounds(0, 0, 0, 0);
  FMessageLabel = new TLabel(FMessagePanel);
  FMessageLabel->SetParent(FMessagePanel);
  FMessageLabel->SetAutoSize(false);
  FMessageLabel->SetAlignment(taCenter);
  FMessageLabel->SetBounds(4, 20, 255, 20);
  FCancelButton = new TButton(FMessagePanel);
  FCancelButton->SetParent(FMessagePanel);
  FCancelButton->SetBounds(92, 44, 75, 25);
  FCancelButton->SetCaption(GetResources()->Get("clCancel"));
  FCancelButton->SetVisible(false);
  FCancelButton->OnClick = [this](TObject*) { Cancel(); };

  // The page areas pass their keys on to the preview's own keys, not as a
  // new key message: the form has seen them already on their way in.
  for (TktxPreviewWorkspace* view : {FWorkspace, FThumbnail})
    view->OnKeyDown = [this](TObject*, Word& key, TShiftState shift) { KeyDown(key, shift); };
}

TktxPreview::~TktxPreview() {
  // Unbinds only if the report still points here; a report that has since been given another
  // preview keeps it.
  if (Report && Report->Preview() == this)
    Report->SetPreview(nullptr);
}

// Gates the keyboard commands in KeyDown. Without a report there are no options to forbid
// anything, so every button counts as present.
bool TktxPreview::HasButton(TktxPreviewButton button) const {
  return !Report || Report->PreviewOptions()->Buttons.Contains(button);
}

// Only raises the report's Terminated flag. The click can arrive during a run because
// ReportProgress processes messages after each page.
void TktxPreview::Cancel() {
  if (FRunning && Report)
    Report->SetTerminated(true);
}

// ---------------------------------------------------------------------------
// Binding and locking

void TktxPreview::Init() {
  // The search starts over: page index 0 and record -1, the same starting values Find uses for a
  // search from the top.
  TktxPreviewSearch& search = PreviewSearch();
  search.Found = false;
  search.LastFoundPage = 0;
  search.LastFoundRecord = -1;
  FFindArmed = false;
  FWorkspace->SetDoubleBuffered(true);
  if (Report) {
    TktxPreviewOptions* options = Report->PreviewOptions();
    SetOutlineWidth(options->OutlineWidth);
    // The order decides when both options are on: showing the thumbnails hides the outline again,
    // so the thumbnails win.
    SetOutlineVisible(options->OutlineVisible);
    SetThumbnailVisible(options->ThumbnailVisible);
    // The zoom fields are written directly, because SetZoom would reset the mode to zmDefault. The
    // UpdatePages below applies both at once.
    FZoomMode = options->ZoomMode;
    FZoom = options->Zoom;
  }
  UpdatePages();
  UpdateOutline();
  First();
}

// Holds back layout here and sets the Locked flag of both page views. These are plain flags, not
// counters: the first Unlock releases everything, however many Lock calls came before.
void TktxPreview::Lock() {
  FLocked = true;
  FWorkspace->Locked = true;
  FThumbnail->Locked = true;
}

void TktxPreview::Unlock() {
  HideMessage();
  // The flag must fall before UpdatePages, which returns at once while it is set.
  FLocked = false;
  FWorkspace->Locked = false;
  FThumbnail->Locked = false;
  UpdatePages();
  FWorkspace->Invalidate();
  FThumbnail->Invalidate();
}

template <class Body>
void TktxPreview::Locking(Body&& body) {
  // Runs the body between Lock and Unlock, so the body may change the store without the views
  // being laid out halfway through.
  Lock();
  TryFinally(body, [this] { Unlock(); });
}

// ---------------------------------------------------------------------------
// Zoom, pages and layout

Integer TktxPreview::GetPageCount() const {
  return PreviewPages ? PreviewPages->GetCount() : 0;
}

void TktxPreview::SetZoom(Extended value) {
  // Zoom never goes below 0.25 here. The mode becomes zmDefault because in the other two modes
  // UpdatePages would compute FZoom anew and lose the value.
  FZoom = value < 0.25L ? 0.25L : value;
  FZoomMode = zmDefault;
  UpdatePages();
}

void TktxPreview::SetZoomMode(TktxZoomMode value) {
  FZoomMode = value;
  UpdatePages();
}

// Makes a page current and scrolls both views to it. The scrolling and the page event happen even
// when the number stays the same, which AddPage relies on after a new layout.
void TktxPreview::SetPageNo(Integer value) {
  if (value <= 0)
    value = 1;
  // The upper limit is applied last, so with no pages the result is 0: SetPageNo(1) on an empty
  // store leaves FPageNo at 0.
  if (value > GetPageCount())
    value = GetPageCount();
  const Integer old = FPageNo;
  FPageNo = value;
  FWorkspace->PageNo = value;
  FThumbnail->PageNo = value;
  // The old page's frame goes and the new one's comes; the pages' contents
  // are not drawn again.
  if (value != old)
    for (TktxPreviewWorkspace* view : {FWorkspace, FThumbnail}) {
      view->InvalidateFrame(old);
      view->InvalidateFrame(value);
    }
  FWorkspace->ScrollToPage(FPageNo);
  FThumbnail->ScrollToPage(FPageNo);
  DoPageChanged();
}

void TktxPreview::SetPosition(Integer pageN, Integer top) {
  const Integer count = GetPageCount();
  // Unlike SetPageNo, an empty store gives page 1 here, and FPageNo is not written by this method
  // itself.
  pageN = std::max(1, std::min(pageN, std::max(count, 1)));
  FWorkspace->SetPosition(pageN, top);
}

void TktxPreview::DoPageChanged() {
  if (OnPageChanged)
    OnPageChanged(this, FPageNo);
}

Integer TktxPreview::LayoutWidth(TktxPreviewWorkspace* view) const {
  // The width left for pages once the vertical scroll bar and a margin of 26 are taken off: a view
  // 843 wide with a 17 wide scroll bar leaves 800.
  return view->Width() - VerticalScrollBarWidth() - 26;
}

// How far the view's top lies below the current page's top, in the page's
// own units (at zoom 1), so that a new layout can show the same place; 0
// before the pages are first laid out.
Extended TktxPreview::PlaceOnCurrentPage() const {
  const Integer index = FPageNo - 1;
  if (index < 0 || index >= FWorkspace->PageList().Count())
    return 0;
  // With the page's Top at 410, the view at 510 and zoom 0.5, the reference line is 400 and the
  // result (510 - 400) / 0.5 = 220.
  const Integer pageTop = FWorkspace->PageBounds(index).Top - 10;
  return (FWorkspace->VertPosition() - pageTop) / FWorkspace->Zoom;
}

// Scrolls the view laid out anew to the same place on the current page, so
// that the page shown stays the one the page counter names.
void TktxPreview::KeepPlaceOnCurrentPage(Extended place) {
  // Takes the same 10 off as PlaceOnCurrentPage, so the two cancel out: a place of 220 at zoom 1
  // with the page's Top now at 810 scrolls to 800 + 220 = 1020.
  const Integer pageTop = FWorkspace->PageBounds(FPageNo - 1).Top - 10;
  FWorkspace->SetVertPosition(pageTop + Integer(Round(place * FWorkspace->Zoom)));
}

// Rebuilds the layout of both views from the store: work out the zoom, list the page sizes again,
// compute bounds and scroll bars, then return to the place shown before. Nothing happens while
// locked or without pages, so callers that emptied the store must clear the views themselves, as
// Clear does.
void TktxPreview::UpdatePages() {
  if (FLocked || GetPageCount() == 0)
    return;
  // A new layout ends the current search: FindNext does nothing until Find has been opened again.
  // Zooming or resizing has this effect too.
  FFindArmed = false;
  FWorkspace->ForgetSearchPage();
  const TPoint size = PreviewPages->GetPageSize(FPageNo - 1);
  if (size.Y == 0)
    return;
  // Must be read before the zoom changes and the pages are cleared, as it is measured against the
  // old layout.
  const Extended placeOnPage = PlaceOnCurrentPage();
  switch (FZoomMode) {
    case zmWholePage:
      // The tighter side sets the zoom. A page of 800 x 1200 in a client area of 1000 x 600
      // compares 1200 / 600 = 2 with 800 / 1000 = 0.8, so the height decides; with a workspace 626
      // high the zoom is (626 - 26) / 1200 = 0.5.
      if (Extended(size.Y) / ClientHeight() >= Extended(size.X) / ClientWidth())
        FZoom = Extended(FWorkspace->Height() - 26) / size.Y;
      else
        FZoom = Extended(LayoutWidth(FWorkspace)) / size.X;
      break;
    case zmPageWidth:
      FZoom = Extended(LayoutWidth(FWorkspace)) / size.X;
      break;
    default:
      break;
  }
  FWorkspace->Zoom = FZoom;
  // Thumbnails keep a fixed tenth of full size, whatever the zoom of the main view.
  FThumbnail->Zoom = 0.1L;
  FWorkspace->ClearPages();
  FThumbnail->ClearPages();
  for (Integer i = 0; i < GetPageCount(); ++i) {
    const TPoint pageSize = PreviewPages->GetPageSize(i);
    FWorkspace->AddPage(pageSize.X, pageSize.Y);
    // Thumbnails are left empty during a run; ReportProgressStop clears FRunning before its
    // UpdatePages, and that call fills them.
    if (!FRunning)
      FThumbnail->AddPage(pageSize.X, pageSize.Y);
  }
  FWorkspace->CalcPageBounds(LayoutWidth(FWorkspace));
  if (!FRunning)
    FThumbnail->CalcPageBounds(LayoutWidth(FThumbnail));
  FWorkspace->UpdateScrollBars();
  FThumbnail->UpdateScrollBars();
  FWorkspace->SetHorzPosition(FWorkspace->HorzPosition());
  // A whole page is shown from its top; in the other modes the reader keeps the spot on the page.
  if (FZoomMode == zmWholePage)
    SetPosition(FPageNo, 0);
  else
    KeepPlaceOnCurrentPage(placeOnPage);
  // RefreshReport invalidates both views itself once the old scroll position is back, so drawing
  // here would show an intermediate state.
  if (!FRefreshing) {
    FWorkspace->Invalidate();
    FThumbnail->Invalidate();
  }
  if (auto* form = dynamic_cast<TktxPreviewForm*>(Owner()))
    form->UpdateZoom();
}

void TktxPreview::Resize() {
  TktxCustomPreview::Resize();
  if (PreviewPages)
    UpdatePages();
}

void TktxPreview::MouseWheelScroll(Integer delta, bool horizontal, bool zoom) {
  if (delta == 0)
    return;
  // Only the direction of the wheel counts: each call moves 20 units or changes the zoom by 0.1,
  // whatever the size of delta. A positive delta scrolls towards the top or the left, or zooms in.
  const Integer sign = delta > 0 ? 1 : -1;
  if (zoom) {
    Extended value = FZoom + sign / 10.0L;
    // The wheel stops at 0.3, above the 0.25 that SetZoom allows: from 0.35 one step down gives
    // 0.25, which is raised to 0.3.
    if (value < 0.3L)
      value = 0.3L;
    SetZoom(value);
  } else if (horizontal) {
    FWorkspace->SetHorzPosition(FWorkspace->HorzPosition() - sign * 20);
  } else {
    FWorkspace->SetVertPosition(FWorkspace->VertPosition() - sign * 20);
  }
}

// The arrow keys page the preview: the form must not take them to move the
// focus on (the outline, the zoom and page boxes give the focus back here).
void TktxPreview::WndProc(TMessage& message) {
  if (message.Msg == WM_GETDLGCODE) {
    message.Result = DLGC_WANTARROWS;
    return;
  }
  TktxCustomPreview::WndProc(message);
}

void TktxPreview::KeyDown(Word& key, TShiftState shift) {
  // The base class goes first. The key is passed by reference, so the switch below acts on
  // whatever value the base leaves in it.
  TktxCustomPreview::KeyDown(key, shift);
  const bool ctrl = shift.Contains(ssCtrl);
  switch (key) {
    case VK_UP:
      FWorkspace->SetVertPosition(FWorkspace->VertPosition() - 8);
      break;
    case VK_DOWN:
      FWorkspace->SetVertPosition(FWorkspace->VertPosition() + 8);
      break;
    case VK_LEFT:
      FWorkspace->SetHorzPosition(FWorkspace->HorzPosition() - 8);
      break;
    case VK_RIGHT:
      FWorkspace->SetHorzPosition(FWorkspace->HorzPosition() + 8);
      break;
    case VK_PRIOR:
      // With Ctrl the key turns a whole page, and SetPageNo keeps the number in range at both
      // ends; without it the view scrolls by 300.
      if (ctrl)
        SetPageNo(FPageNo - 1);
      else
        FWorkspace->SetVertPosition(FWorkspace->VertPosition() - 300);
      break;
    case VK_NEXT:
      if (ctrl)
        SetPageNo(FPageNo + 1);
      else
        FWorkspace->SetVertPosition(FWorkspace->VertPosition() + 300);
      break;
    case VK_HOME:
      SetPageNo(1);
      break;
    case VK_END:
      SetPageNo(GetPageCount());
      break;
    case VK_F3:
      if (HasButton(pbFind))
        FindNext();
      break;
    default:
      if (ctrl && key == 'P' && HasButton(pbPrint))
        Print();
      else if (ctrl && key == 'S' && HasButton(pbSave))
        SaveToFile();
      else if (ctrl && key == 'F' && HasButton(pbFind))
        Find();
      else if (ctrl && key == 'O' && HasButton(pbLoad))
        LoadFromFile();
  }
}

// ---------------------------------------------------------------------------
// Commands over the store

void TktxPreview::Print() {
  if (FRunning || !PreviewPages)
    return;
  // Tells the store which page is on screen, counted from 1, before it prints.
  PreviewPages->ShownPageIndex = FPageNo;
  TryFinally([this] { PreviewPages->Print(); }, [this] { Unlock(); });
}

bool TktxPreview::Export(TktxCustomExportFilter* filter) {
  if (FRunning || !PreviewPages)
    return false;
  PreviewPages->ShownPageIndex = FPageNo;
  bool exported = false;
  TryFinally([&] { exported = PreviewPages->Export(filter); }, [this] { Unlock(); });
  return exported;
}

void TktxPreview::SaveToFile() {
  if (FRunning)
    return;
  TSaveDialog dialog(Application);
  dialog.SetOptions(dialog.Options() + TOpenOptions{ofNoChangeDir});
  // The resource text names the file type; the part after the bar is the pattern the dialog
  // filters by.
  dialog.SetFilter(GetResources()->Get("clVO3files") + " (*.kp3)|*.kp3");
  if (!dialog.Execute())
    return;
  // Redraws the area the dialog covered now, because the save that follows locks the workspace.
  FWorkspace->Repaint();
  // The extension is forced: a name entered as report.txt is saved as report.kp3.
  SaveToFile(ChangeFileExt(dialog.FileName(), ".kp3"));
}

void TktxPreview::SaveToFile(const AnsiString& fileName) {
  if (FRunning || !PreviewPages)
    return;
  Locking([&] {
    ShowMessage(GetResources()->Get("clSaving"));
    PreviewPages->SaveToFile(fileName);
  });
}

void TktxPreview::LoadFromFile() {
  if (FRunning)
    return;
  TOpenDialog dialog(nullptr);
  dialog.SetOptions(TOpenOptions{ofHideReadOnly, ofNoChangeDir});
  dialog.SetFilter(GetResources()->Get("clVO3files") + " (*.kp3)|*.kp3");
  if (!dialog.Execute())
    return;
  FWorkspace->Repaint();
  LoadFromFile(dialog.FileName());
}

void TktxPreview::LoadFromFile(const AnsiString& fileName) {
  if (FRunning || !PreviewPages)
    return;
  // A file that cannot be read leaves the report shown before in place.
  TMemoryStream shown;
  // The current pages are copied into memory first, as loading overwrites the store and a refused
  // file must be undone.
  PreviewPages->SaveToStream(&shown);
  AnsiString refusal;
  Lock();
  TryFinally(
      [&] {
        ShowMessage(GetResources()->Get("clLoading"));
        // Only these two exceptions count as a refusal and bring the old pages back. Others pass
        // through to the caller, without the restore.
        try {
          PreviewPages->LoadFromFile(fileName);
        } catch (const TktxInvalidXMLException&) {
          refusal = GetResources()->Get("clDamagedPreparedReport") + " " + fileName;
        } catch (const EktxDamagedPreparedReport& e) {
          refusal = e.Message();
        }
        if (!refusal.empty()) {
          // Saving left the stream at its end, so it is rewound before being read back.
          shown.SetPosition(0);
          PreviewPages->LoadFromStream(&shown);
        }
      },
      [this] {
        // Unlock comes first because it lays out the loaded pages; only then can SetPageNo scroll
        // to the first one.
        Unlock();
        SetPageNo(1);
        UpdateOutline();
      });
  // The error box waits until the views are unlocked, so the restored report can be drawn behind
  // it.
  if (!refusal.empty())
    ShowErrorBox(refusal);
}

void TktxPreview::Find() {
  std::unique_ptr<TktxSearchDialog> dialog(new TktxSearchDialog(nullptr));
  TryFinally(
      [&] {
        if (dialog->ShowModal() != mrOk)
          return;
        TktxPreviewSearch& search = PreviewSearch();
        search.Text = dialog->TextE->Text();
        search.CaseSensitive = dialog->CaseCB->Checked();
        // The search state counts pages from 0: starting from the current page 5 stores 4, and
        // starting from the top stores 0.
        search.LastFoundPage = dialog->TopCB->Checked() ? 0 : std::max(0, FPageNo - 1);
        search.LastFoundRecord = -1;
        FWorkspace->FindText();
      },
      [this] { FFindArmed = true; });
}

void TktxPreview::FindNext() {
  if (FFindArmed)
    FWorkspace->FindText();
}

void TktxPreview::Clear() {
  if (FRunning || !PreviewPages)
    return;
  Locking([this] { PreviewPages->Clear(); });
  // The UpdatePages inside Unlock returns early on an empty store and leaves the old pages laid
  // out, so the views have to be emptied separately.
  ClearViews();
}

void TktxPreview::ClearViews() {
  FWorkspace->ClearPages();
  FThumbnail->ClearPages();
  UpdateOutline();
  // With the store empty this sets FPageNo to 0 and reports the change through OnPageChanged.
  SetPageNo(1);
  FWorkspace->SetHorzRange(0);
  FWorkspace->SetVertRange(0);
  if (FThumbnail->Visible()) {
    FThumbnail->SetHorzRange(0);
    FThumbnail->SetVertRange(0);
  }
}

void TktxPreview::ReportFreeing() {
  // The pages go with the report: nothing may reach them from here on.
  Report = nullptr;
  PreviewPages = nullptr;
  ClearViews();
}

void TktxPreview::PageSetupDialog() {
  if (FRunning || !PreviewPages)
    return;
  TktxReportPage* page = PreviewPages->GetPage(FPageNo - 1);
  if (!page)
    return;
  std::unique_ptr<TktxPageSettingsForm> form(new TktxPageSettingsForm(nullptr, page, Report));
  if (form->ShowModal() != mrOk)
    return;
  // Applying to all copies the paper and margins to the report's own pages and prepares it anew,
  // so the result comes from the run. Otherwise only the page on screen is changed in the store.
  if (form->ApplyToAll() && Report) {
    for (Integer i = 0; i < Report->PagesCount(); ++i)
      if (auto* target = dynamic_cast<TktxReportPage*>(Report->Pages(i))) {
        target->SetOrientation(page->Orientation());
        target->SetPaperWidth(page->PaperWidth);
        target->SetPaperHeight(page->PaperHeight);
        target->SetPaperSize(page->PaperSize);
        target->LeftMargin = page->LeftMargin;
        target->RightMargin = page->RightMargin;
        target->TopMargin = page->TopMargin;
        target->BottomMargin = page->BottomMargin;
      }
    Report->PrepareReport(true);
    return;
  }
  Locking([&] { PreviewPages->ModifyPage(FPageNo - 1, page); });
}

// Opens a copy of the current page in the designer through a temporary report, and writes it back
// to the store only if DesignPreviewPage returns true.
void TktxPreview::EditPage() {
  if (!PreviewPages)
    return;
  TktxReportPage* source = PreviewPages->GetPage(FPageNo - 1);
  if (!source)
    return;
  auto report = std::make_unique<TktxReport>(nullptr);
  try {
    // The copy has the same kind as the source, so a TktxDMPPage is not turned into an ordinary
    // page.
    TktxReportPage* page = dynamic_cast<TktxDMPPage*>(source) ? new TktxDMPPage(report.get())
                                                              : new TktxReportPage(report.get());
    page->CloneFrom(source, false);
    // Flattened: every object straight on the page where it showed, without
    // data; bands go.
    const std::vector<TktxComponent*> objects = page->AllObjects();
    std::vector<TktxBand*> bands;
    for (TktxComponent* obj : objects) {
      if (auto* view = dynamic_cast<TktxView*>(obj)) {
        // The link to the data is cut so the designed page keeps what it shows. Bottom and client
        // alignment are dropped because they would move or stretch the object against its new
        // parent, the page.
        view->DataField.clear();
        view->SetDataSet(nullptr);
        view->Restrictions = {};
        if (view->Align == baBottom || view->Align == baClient)
          view->Align = baNone;
      }
      if (obj->Parent() != page) {
        // The absolute position is read while the old parent still applies, then set relative to
        // the page: an object at 10 in a band at 100 ends up at 110. The parent font is switched
        // off first, so the new parent's font does not replace the object's own.
        const Extended left = obj->AbsLeft(), top = obj->AbsTop();
        obj->SetParentFont(false);
        obj->SetParent(page);
        obj->SetLeft(left);
        obj->SetTop(top);
      }
      if (auto* band = dynamic_cast<TktxBand*>(obj))
        bands.push_back(band);
    }
    // Bands are deleted only after the loop, when their children have all moved to the page;
    // earlier, the list could still hold objects that depend on them.
    for (TktxBand* band : bands)
      delete band;
    if (report->DesignPreviewPage())
      Locking([&] {
        PreviewPages->ModifyPage(FPageNo - 1, static_cast<TktxReportPage*>(report->Pages(0)));
      });
  } catch (const std::exception&) {
    // A page that cannot be copied or designed stays as it is.
  }
}

void TktxPreview::EditTemplate() {
  auto* store = dynamic_cast<TktxPreviewPages*>(PreviewPages);
  if (!store)
    return;
  // The source pages stay the store's: the temporary report only lists them
  // while the designer is open.
  auto report = std::make_unique<TktxReport>(nullptr);
  std::vector<std::pair<TktxReportPage*, TktxComponent*>> pages;
  // Each page's parent is noted so that it can be put back exactly.
  for (const auto& page : store->SourcePages())
    pages.emplace_back(page.get(), page->Parent());
  TryFinally(
      [&] {
        for (const auto& [page, parent] : pages)
          page->SetParent(report.get());
        report->DesignReport(true, false);
      },
      [&] {
        // The parents are restored before the temporary report is destroyed, so that it no longer
        // holds the store's pages when it goes.
        for (const auto& [page, parent] : pages)
          page->SetParent(parent);
      });
}

void TktxPreview::AddPage() {
  if (FRunning || !PreviewPages)
    return;
  PreviewPages->AddEmptyPage(FPageNo - 1);
  UpdatePages();
  // The number stays as it is; the call scrolls to the page again and raises the page event.
  SetPageNo(FPageNo);
}

void TktxPreview::DeletePage() {
  if (FRunning || !PreviewPages)
    return;
  PreviewPages->DeletePage(FPageNo - 1);
  if (FPageNo >= GetPageCount())
    SetPageNo(FPageNo - 1);
  UpdatePages();
  DoPageChanged();
}

void TktxPreview::ShowMessage(const AnsiString& text) {
  // Centred across and a third of the way down the free height: in a preview of 860 x 675 the
  // panel stands at 300, 200.
  FMessagePanel->SetBounds((Width() - 260) / 2, (Height() - 75) / 3, 260, 75);
  FMessageLabel->SetCaption(text);
  FMessagePanel->SetVisible(true);
  // Drawn at once, because the work that follows keeps the message loop from painting it.
  FMessagePanel->Repaint();
}

void TktxPreview::HideMessage() {
  FMessagePanel->SetVisible(false);
  FCancelButton->SetVisible(false);
}

// ---------------------------------------------------------------------------
// Report runs

void TktxPreview::RefreshReport() {
  // Prepares the report again while keeping page and scroll position. Both are saved first, as the
  // run and the new layout change them.
  const TPoint offset = FWorkspace->Offset;
  const Integer pageNo = FPageNo;
  if (!Report)
    return;
  Lock();
  // While this is set the progress methods leave the views alone: start does not clear them,
  // progress only raises the page event, and stop does nothing.
  FRefreshing = true;
  TryFinally(
      [&] {
        Report->PrepareReport(true);
        // Lifted by hand instead of through Unlock: UpdatePages needs FLocked off, but the
        // workspace itself stays locked until its scroll position is back.
        FLocked = false;
        FThumbnail->Locked = false;
        // Set directly, not through SetPageNo, which would scroll. If the new report is shorter
        // than the old page number, page 1 is used.
        FPageNo = pageNo > GetPageCount() ? 1 : pageNo;
        UpdatePages();
        UpdateOutline();
      },
      [this] { FRefreshing = false; });
  FWorkspace->SetHorzPosition(offset.X);
  FWorkspace->SetVertPosition(offset.Y);
  FWorkspace->Locked = false;
  FWorkspace->Invalidate();
  FThumbnail->Invalidate();
  if (GetPageCount() < pageNo)
    SetPageNo(1);
}

void TktxPreview::ReportProgressStart(TObject*, TktxProgressType progressType, Integer) {
  if (progressType != ptRunning || FRefreshing)
    return;
  // Clear refuses to work during a run, so it has to come before FRunning is set.
  Clear();
  if (Report && Report->DrillState)
    Report->DrillState->Clear();
  FRunning = true;
  if (auto* form = dynamic_cast<TktxPreviewForm*>(Owner()))
    form->UpdateControls();
}

void TktxPreview::ReportProgress(TObject*, TktxProgressType progressType, Integer progress) {
  if (progressType != ptRunning)
    return;
  if (FRefreshing) {
    DoPageChanged();
    return;
  }
  // With no store or no engine to ask, the pass counts as final. Pages of earlier passes are not
  // added to the view.
  const bool finalPass = !PreviewPages || !PreviewPages->Engine || PreviewPages->Engine->FinalPass;
  // The progress number serves as the page index. Only the first 50 pages are added as they come,
  // since each addition computes all bounds again; later ones appear with the next UpdatePages, at
  // the latest when the run stops.
  if (finalPass && PreviewPages && progress < 50) {
    const TPoint size = PreviewPages->GetPageSize(progress);
    FWorkspace->AddPage(size.X, size.Y);
    FWorkspace->CalcPageBounds(LayoutWidth(FWorkspace));
  }
  if (progress == 0) {
    SetPageNo(1);
    if (finalPass)
      UpdatePages();
    if (auto* form = dynamic_cast<TktxPreviewForm*>(Owner()))
      form->CancelB->SetCaption(GetResources()->Get("clCancel"));
    // FTick has two uses: here it holds the start time, and from the next page on the number of
    // pages between updates.
    FTick = TickNow();
  } else if (progress == 1) {
    const Cardinal elapsed = TickNow() - FTick;
    // The faster the pages come, the rarer the updates: 7 ms for one page gives an interval of 20,
    // so the counter and scroll bars are updated at 20, 40, 60 and so on.
    FTick = elapsed < 5 ? 50 : elapsed < 10 ? 20 : 5;
    SetPageNo(1);
    if (finalPass)
      UpdatePages();
  } else if (FTick > 0 && Cardinal(progress) % FTick == 0) {
    DoPageChanged();
    if (finalPass)
      FWorkspace->UpdateScrollBars();
  }
  // Keeps the window alive during the run and lets a click on Cancel through.
  Application->ProcessMessages();
}

void TktxPreview::ReportProgressStop(TObject*, TktxProgressType progressType, Integer) {
  if (progressType != ptRunning || FRefreshing)
    return;
  // Cleared before UpdatePages, so that the thumbnails are filled as well.
  FRunning = false;
  DoPageChanged();
  FWorkspace->UpdateScrollBars();
  FThumbnail->UpdateScrollBars();
  UpdatePages();
  UpdateOutline();
  if (auto* form = dynamic_cast<TktxPreviewForm*>(Owner())) {
    form->CancelB->SetCaption(GetResources()->Get("clClose"));
    form->StatusBar->Panels()->Items(1)->SetText("");
    form->UpdateControls();
  }
}

// ---------------------------------------------------------------------------
// Outline and thumbnails

void TktxPreview::AddOutlineLevel(TTreeNode* parent) {
  TktxCustomOutline* outline = PreviewPages->Outline.get();
  for (Integer i = 0; i < outline->GetCount(); ++i) {
    AnsiString text;
    Integer page = 0, top = 0;
    outline->GetItem(i, text, page, top);
    TTreeNode* node = FOutline->Items()->AddChild(parent, text);
    // The node's two index fields carry the target, not pictures: the page counted from 1 and the
    // position on it. An entry on page index 4 stores 5, which OutlineClick hands to SetPosition.
    node->SetImageIndex(page + 1);
    node->SetStateIndex(top);
    outline->LevelDown(i);
    AddOutlineLevel(node);
    outline->LevelUp();
  }
}

void TktxPreview::UpdateOutline() {
  FOutline->Items()->BeginUpdate();
  TryFinally(
      [this] {
        FOutline->Items()->Clear();
        if (PreviewPages && PreviewPages->Outline) {
          // The walk must begin at the root, wherever an earlier reader left the current level.
          PreviewPages->Outline->LevelRoot();
          AddOutlineLevel(nullptr);
          if (Report && Report->PreviewOptions()->OutlineExpand) {
            FOutline->FullExpand();
            // Brings the first entry back into sight after expanding.
            if (TTreeNode* first = FOutline->Items()->GetFirstNode())
              FOutline->SetTopItem(first);
          }
        }
      },
      [this] { FOutline->Items()->EndUpdate(); });
}

void TktxPreview::OutlineClick(TObject*) {
  if (TTreeNode* node = FOutline->Selected()) {
    SetPosition(node->ImageIndex(), node->StateIndex());
    // The focus goes back to the preview, so the arrow keys scroll the pages again and not the
    // tree.
    if (CanFocus())
      SetFocus();
  }
}

void TktxPreview::OutlineCollapseAll(TObject*) {
  FOutline->FullCollapse();
  // Keys pressed in the workspace are passed on to KeyDown, so the preview's shortcuts work
  // straight after the menu command.
  if (FWorkspace->CanFocus())
    FWorkspace->SetFocus();
}

void TktxPreview::OutlineExpandAll(TObject*) {
  FOutline->FullExpand();
  if (TTreeNode* first = FOutline->Items()->GetFirstNode())
    FOutline->SetTopItem(first);
  if (FWorkspace->CanFocus())
    FWorkspace->SetFocus();
}

TColor TktxPreview::BackColor() const {
  return FWorkspace->BackColor;
}

// Colours the main page area only; the thumbnails are not touched. The frame colours below work
// the same way.
void TktxPreview::SetBackColor(TColor value) {
  FWorkspace->BackColor = value;
  FWorkspace->Invalidate();
}

TColor TktxPreview::FrameColor() const {
  return FWorkspace->FrameColor;
}

void TktxPreview::SetFrameColor(TColor value) {
  FWorkspace->FrameColor = value;
  FWorkspace->Invalidate();
}

TColor TktxPreview::ActiveFrameColor() const {
  return FWorkspace->ActiveFrameColor;
}

void TktxPreview::SetActiveFrameColor(TColor value) {
  FWorkspace->ActiveFrameColor = value;
  FWorkspace->Invalidate();
}

const TMouseEvent& TktxPreview::OnMouseDown() const {
  return FWorkspace->OnMouseDown;
}

void TktxPreview::SetOnMouseDown(const TMouseEvent& value) {
  FWorkspace->OnMouseDown = value;
}

TColor TktxPreview::OutlineColor() const {
  return FOutline->Color();
}

void TktxPreview::SetOutlineColor(TColor value) {
  FOutline->SetColor(value);
}

void TktxPreview::SetBorderStyle(TBorderStyle value) {
  if (FBorderStyle == value)
    return;
  FBorderStyle = value;
  // The border is part of the parameters CreateParams supplies when the window is made, so a
  // change needs a new window.
  RecreateWnd();
}

void TktxPreview::CreateParams(TCreateParams& params) {
  TktxCustomPreview::CreateParams(params);
  AddBorderStyle(params, FBorderStyle);
}

bool TktxPreview::OutlineVisible() const {
  return FOutline->Visible();
}

void TktxPreview::SetOutlineVisible(bool value) {
  // Compared before the change, so that the pages are laid out again only when the room beside
  // them really differs.
  const bool changed = FOutline->Visible() != value;
  // The splitter serves whichever side pane is open and goes only when both are closed.
  FSplitter->SetVisible(value || FThumbnail->Visible());
  FOutline->SetVisible(value);
  if (value)
    FThumbnail->SetVisible(false);
  if (auto* form = dynamic_cast<TktxPreviewForm*>(Owner()))
    form->OutlineB->SetDown(value);
  if (changed)
    UpdatePages();
}

Integer TktxPreview::OutlineWidth() const {
  return FOutline->Width();
}

void TktxPreview::SetOutlineWidth(Integer value) {
  FOutline->SetWidth(value);
  // Both panes get the same width, so switching between them leaves the page area as wide as
  // before.
  FThumbnail->SetWidth(value);
}

bool TktxPreview::ThumbnailVisible() const {
  return FThumbnail->Visible();
}

void TktxPreview::SetThumbnailVisible(bool value) {
  const bool changed = FThumbnail->Visible() != value;
  FSplitter->SetVisible(value || FOutline->Visible());
  FThumbnail->SetVisible(value);
  // The two side panes exclude each other: opening one closes the other, while closing one does
  // not open the other.
  if (value)
    FOutline->SetVisible(false);
  if (auto* form = dynamic_cast<TktxPreviewForm*>(Owner()))
    form->ThumbB->SetDown(value);
  if (changed) {
    UpdatePages();
    FThumbnail->SetHorzPosition(FThumbnail->HorzPosition());
    FThumbnail->SetVertPosition(FThumbnail->VertPosition());
  }
}

// ---------------------------------------------------------------------------
// Published properties

RUNTIME_ENUM_TYPE(TFormBorderStyle, bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow,
                  bsSizeToolWin)
RUNTIME_METHOD_TYPE(TMouseEvent)
RUNTIME_METHOD_TYPE(TktxPageChangedEvent)

[[maybe_unused]] const bool kTktxPreviewProperties = RegisterProperties<TktxPreview>(
    Property("ActiveFrameColor", &TktxPreview::ActiveFrameColor, &TktxPreview::SetActiveFrameColor)
        .TypeName("TColor")
        .Default(8405024),
    Property("BackColor", &TktxPreview::BackColor, &TktxPreview::SetBackColor)
        .TypeName("TColor")
        .Default(8421504),
    Property("FrameColor", &TktxPreview::FrameColor, &TktxPreview::SetFrameColor)
        .TypeName("TColor")
        .Default(0),
    Property("BorderStyle", &TktxPreview::BorderStyle, &TktxPreview::SetBorderStyle)
        .TypeName("TBorderStyle")
        .Default(bsSingle),
    Property("OutlineColor", &TktxPreview::OutlineColor, &TktxPreview::SetOutlineColor)
        .TypeName("TColor")
        .Default(clWindow),
    Property("OutlineVisible", &TktxPreview::OutlineVisible, &TktxPreview::SetOutlineVisible),
    Property("OutlineWidth", &TktxPreview::OutlineWidth, &TktxPreview::SetOutlineWidth),
    Property("ThumbnailVisible", &TktxPreview::ThumbnailVisible, &TktxPreview::SetThumbnailVisible),
    Property("UseReportHints", &TktxPreview::UseReportHints, &TktxPreview::UseReportHints),
    Property("OnClick", &TktxPreview::OnClick, &TktxPreview::OnClick),
    Property("OnDblClick", &TktxPreview::OnDblClick, &TktxPreview::OnDblClick),
    Property("OnMouseDown", &TktxPreview::OnMouseDown, &TktxPreview::SetOnMouseDown),
    Property("OnPageChanged", &TktxPreview::OnPageChanged, &TktxPreview::OnPageChanged));
