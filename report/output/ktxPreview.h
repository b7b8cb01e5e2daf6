// The report preview control: the prepared pages at a zoom in a scrolling
// page area, a strip of thumbnails, the report's outline, paging, text
// search, and the commands that print, export, save and load the prepared
// report. The page areas lay the pages out in centred rows, paint the
// visible ones through the store of prepared pages and turn scrolling and
// clicks into page changes.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/TreeViews.h"
#include "report/engine/ktxClass.h"
#include "report/engine/ktxReportOptions.h"
#include "report/engine/ktxUtils.h"
#include "report/output/ktxPreviewControls.h"

class TktxPreview;

// One page in workspace pixels at the workspace's zoom.
struct TktxPageItem {
  Integer Height = 0;
  Integer Width = 0;
  Integer Left = 0;
  Integer Top = 0;
};

class TktxPageList {
 public:
  void AddPage(Integer width, Integer height, Extended zoom);
  // Lays the pages out in rows centred in clientWidth, 10 pixels apart.
  void CalcBounds(Integer clientWidth);
  // The last page whose top lies at or above offsetY (plus a fifth of its
  // height when x is 0); with x the page that holds the point, if any.
  Integer FindPage(Integer offsetY, Integer x) const;
  // The page's rectangle; an A4 placeholder for an index out of range.
  TRect GetPageBounds(Integer index, Integer clientWidth, Extended scale, bool rtl) const;
  // The widest row and the bottom of the last page.
  TPoint GetMaxBounds() const;
  void Clear() { FItems.clear(); }
  Integer Count() const { return Integer(FItems.size()); }
  const TktxPageItem& Items(Integer index) const { return FItems[size_t(index)]; }
  Integer MaxWidth = 0;

 private:
  std::vector<TktxPageItem> FItems;
};

class TktxPreviewWorkspace : public TktxScrollWin {
  RUNTIME_CLASS(TktxPreviewWorkspace, TktxScrollWin)
 public:
  TktxPreviewWorkspace(TktxPreview* preview, bool thumbnail);
  ~TktxPreviewWorkspace() override;

  void AddPage(Integer width, Integer height) { FPageList.AddPage(width, height, Zoom); }
  void CalcPageBounds(Integer clientWidth) { FPageList.CalcBounds(clientWidth); }
  void ClearPages() { FPageList.Clear(); }
  void UpdateScrollBars();
  void ScrollToPage(Integer pageNo);
  void SetPosition(Integer pageN, Integer top);
  void DrawPages(bool framesOnly);
  // Has the frame line around the page repainted where it runs outside the
  // page: the page's contents are not drawn again.
  void InvalidateFrame(Integer pageNo);
  // Searches from the last hit on; shows "not found" at the end.
  void FindText();
  // Forgets the page kept for searching.
  void ForgetSearchPage() { FSearchPageIndex = -1; }
  TRect PageBounds(Integer index) const;
  const TktxPageList& PageList() const { return FPageList; }
  bool IsThumbnail() const { return FThumbnail; }
  // The prepared pages of the preview (none once its report is gone).
  TktxCustomPreviewPages* Store() const;

  Extended Zoom = 1;
  TColor BackColor = TColor(8421504);
  TColor FrameColor = 0;
  TColor ActiveFrameColor = TColor(8405024);
  TCursor DefaultCursor = crHand;
  Integer PageNo = 1;
  TPoint Offset{0, 0};
  bool Locked = false;
  bool RightToLeft = false;
  TMouseEvent OnMouseDown;

 protected:
  void HorzPositionChanged() override;
  void VertPositionChanged() override;
  void Resize() override;
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void MouseMove(TShiftState shift, Integer x, Integer y) override;
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void DblClick() override;

 private:
  // Sets the preview's page from here, so the view does not scroll to it.
  void ChangePreviewPage(Integer pageNo);
  // The text record of the page after the last hit that holds the search
  // text; -1 when none.
  Integer FindInPage(Integer pageIndex, TRect& hit);
  void ShowHit(Integer pageIndex, const TRect& hit);

  TktxPreview* FPreview;
  bool FThumbnail;
  TktxPageList FPageList;
  // Set while the page follows the scroll or the scroll the page, so that
  // neither comes back as the other.
  bool FNoFollow = false;
  bool FMouseDown = false;
  TPoint FLastPoint{0, 0};
  Cardinal FLastClickTime = 0;
  std::unique_ptr<TMetafile> FSearchPage;
  Integer FSearchPageIndex = -1;
};

using TktxPageChangedEvent = std::function<void(TObject* sender, Integer pageNo)>;

// The process-wide search state of the previews.
struct TktxPreviewSearch {
  AnsiString Text;
  bool CaseSensitive = false;
  bool Found = false;
  TRect Hit{};
  Integer LastFoundPage = 0;
  Integer LastFoundRecord = -1;
};
TktxPreviewSearch& PreviewSearch();

class TktxPreview : public TktxCustomPreview {
  RUNTIME_CLASS(TktxPreview, TktxCustomPreview)
 public:
  explicit TktxPreview(TComponent* owner);
  ~TktxPreview() override;

  void Init() override;
  void Lock() override;
  void Unlock() override;
  void RefreshReport() override;
  void ReportProgressStart(TObject* sender, TktxProgressType progressType,
                           Integer progress) override;
  void ReportProgress(TObject* sender, TktxProgressType progressType, Integer progress) override;
  void ReportProgressStop(TObject* sender, TktxProgressType progressType,
                          Integer progress) override;
  void ReportFreeing() override;

  Integer PageNo() const { return FPageNo; }
  void SetPageNo(Integer value);
  Extended Zoom() const { return FZoom; }
  void SetZoom(Extended value);
  TktxZoomMode ZoomMode() const { return FZoomMode; }
  void SetZoomMode(TktxZoomMode value);
  void First() { SetPageNo(1); }
  void Next() { SetPageNo(FPageNo + 1); }
  void Prior() { SetPageNo(FPageNo - 1); }
  void Last() { SetPageNo(GetPageCount()); }
  Integer GetPageCount() const;
  void SetPosition(Integer pageN, Integer top);
  void MouseWheelScroll(Integer delta, bool horizontal, bool zoom);
  void Print();
  // False when the export failed (its error shown) or was cancelled.
  bool Export(TktxCustomExportFilter* filter);
  void SaveToFile();
  void SaveToFile(const AnsiString& fileName);
  void LoadFromFile();
  void LoadFromFile(const AnsiString& fileName);
  void Find();
  void FindNext();
  void Clear();
  // The page settings of the current page; for all pages the report is
  // prepared again.
  void PageSetupDialog();
  // The current page opened in the designer as a flat page of objects.
  void EditPage();
  // The template pages of the prepared report opened in the designer.
  void EditTemplate();
  void AddPage();
  void DeletePage();
  void ShowMessage(const AnsiString& text);
  void HideMessage();
  // Stops the report run in progress.
  void Cancel();
  void UpdatePages();
  void UpdateOutline();
  void DoPageChanged();

  bool OutlineVisible() const;
  void SetOutlineVisible(bool value);
  Integer OutlineWidth() const;
  void SetOutlineWidth(Integer value);
  bool ThumbnailVisible() const;
  void SetThumbnailVisible(bool value);

  bool Locked() const { return FLocked; }
  bool Running() const { return FRunning; }
  TktxPreviewWorkspace* Workspace() const { return FWorkspace; }
  TktxPreviewWorkspace* Thumbnail() const { return FThumbnail; }
  TTreeView* OutlineTree() const { return FOutline; }
  TPanel* MessagePanel() const { return FMessagePanel; }
  TLabel* MessageLabel() const { return FMessageLabel; }

  // The page area's colours and the pointer's press, kept by the main view.
  TColor BackColor() const;
  void SetBackColor(TColor value);
  TColor FrameColor() const;
  void SetFrameColor(TColor value);
  TColor ActiveFrameColor() const;
  void SetActiveFrameColor(TColor value);
  const TMouseEvent& OnMouseDown() const;
  void SetOnMouseDown(const TMouseEvent& value);
  TColor OutlineColor() const;
  void SetOutlineColor(TColor value);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  // Creates the window again with the new border.
  void SetBorderStyle(TBorderStyle value);

  bool UseReportHints = true;
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TktxPageChangedEvent OnPageChanged;

 protected:
  void CreateParams(TCreateParams& params) override;
  void WndProc(TMessage& message) override;
  void KeyDown(Word& key, TShiftState shift) override;
  void Resize() override;

 private:
  void OutlineClick(TObject* sender);
  void OutlineCollapseAll(TObject* sender);
  void OutlineExpandAll(TObject* sender);
  void AddOutlineLevel(TTreeNode* parent);
  // The report's preview options offer the button (all do without a
  // report).
  bool HasButton(TktxPreviewButton button) const;
  // Both views, the outline and the current page show no pages.
  void ClearViews();
  Integer LayoutWidth(TktxPreviewWorkspace* view) const;
  Extended PlaceOnCurrentPage() const;
  void KeepPlaceOnCurrentPage(Extended place);
  // Runs body with the preview locked; unlocks on every path.
  template <class Body>
  void Locking(Body&& body);

  TPopupMenu* FOutlineMenu;
  TTreeView* FOutline;
  TktxPreviewWorkspace* FThumbnail;
  TSplitter* FSplitter;
  TktxPreviewWorkspace* FWorkspace;
  TPanel* FMessagePanel;
  TLabel* FMessageLabel;
  TButton* FCancelButton;

  Integer FPageNo = 1;
  Extended FZoom = 1;
  TktxZoomMode FZoomMode = zmDefault;
  bool FLocked = false;
  bool FRunning = false;
  bool FRefreshing = false;
  bool FFindArmed = false;
  TBorderStyle FBorderStyle = bsSingle;
  Cardinal FTick = 0;
};
