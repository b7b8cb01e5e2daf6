// Handing prepared pages to an export filter object by object, and the
// preview's mouse over a prepared page: hit tests, cursor and hints, links,
// clicks and the drill-down of groups.
#include "platform/runtime/DateTime.h"
#include "platform/runtime/MathUtils.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ShellApi.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxPictureView.h"
#include "report/engine/ktxPreviewPages.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxUtils.h"

namespace {

// Lets pending window messages through between pages, so the application keeps responding during a
// long export. It does nothing when there is no application object.
void ProcessMessages() {
  if (Application)
    Application->ProcessMessages();
}

// Tests the runtime class, so descendants of cls count as well. A null object gives false, which
// lets callers pass a missing parent without a check of their own.
bool IsA(const TObject* object, TClass cls) {
  return object && object->ClassType()->InheritsFrom(cls);
}

// The page's left margin, the right one on the back of a mirrored page.
Extended LeftMarginOf(TktxReportPage* page, Integer index) {
  // The index starts at 0, so an odd index is an even page number: index 1, the second page, is
  // the back of the first sheet and takes the right margin.
  return page->MirrorMargins && index % 2 == 1 ? page->RightMargin : page->LeftMargin;
}

// The parts of a hint "short|long".
AnsiString ShortHint(const AnsiString& hint) {
  // Without a bar, find gives npos and substr returns the whole hint, so "Save" is its own short
  // and long form. "Save|Writes the file" gives "Save" here and "Writes the file" from LongHint.
  return hint.substr(0, hint.find('|'));
}
AnsiString LongHint(const AnsiString& hint) {
  const size_t bar = hint.find('|');
  return bar == AnsiString::npos ? hint : hint.substr(bar + 1);
}

}  // namespace

// ---------------------------------------------------------------------------
// Export

bool TktxPreviewPages::Export(TktxCustomExportFilter* filter) {
  CopyNo = 0;
  if (!filter)
    return false;
  filter->CreationTime = Now();
  filter->Report = Report;
  // A refused dialog ends here, before the error list or the terminated flag is touched.
  if (filter->ShowDialog && filter->ShowModal() != mrOk)
    return false;
  // Decided after the dialog, so a choice made there counts. It replaces any page range the filter
  // already holds.
  if (filter->CurrentPageOnly)
    filter->PageNumbers = Report->Preview() ? IntToStr(ShownPageIndex) : AnsiString("1");
  bool result = true;
  Report->SetTerminated(false);
  std::vector<Integer> pages;
  TStringList list;
  ParsePageRange(filter->PageNumbers, &list, GetCount());
  for (Integer i = 0; i < list.Count(); ++i)
    pages.push_back(StrToInt(list.Strings(i)));
  // A cancelled export is swallowed and still returns true, and EAbort goes on to the caller.
  // Other exceptions make the result false and are shown.
  try {
    ExportRun(filter, pages);
  } catch (const EExportTerminated&) {
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    result = false;
    // Only this export's failure is reported, not those of earlier runs.
    Report->Errors->SetText(e.Message());
    HandleReportError(Report, GetResources()->Get("clErrors") + "\r\n" + Report->Errors->Text());
  }
  return result;
}

void TktxPreviewPages::ExportRun(TktxCustomExportFilter* filter,
                                 const std::vector<Integer>& pages) {
  if (filter->OnBeginExport)
    filter->OnBeginExport(filter);
  // A false Start ends the run without an error: Finish is not called and Export still returns
  // true.
  if (!filter->Start())
    return;
  // The preview is locked and repainted, not prepared again: its pages are
  // the ones exported.
  TktxCustomPreview* preview = Report->Preview();
  if (preview) {
    preview->Lock();
    preview->Refresh();
  }
  if (filter->ShowProgress)
    Report->NotifyProgressStart(ptExporting);
  // A one-pixel bitmap lends its canvas to ExportObject for laying out memos. Nothing drawn on it
  // is kept.
  TBitmap measure(1, 1);
  TryFinally(
      [&] {
        // Runs through the report rather than the list, so pages come out in report order whatever
        // the range text says, and a number listed twice is exported once.
        for (Integer i = 0; i < GetCount(); ++i) {
          ExportPage(filter, i, pages, measure.Canvas());
          ProcessMessages();
        }
      },
      [&] {
        if (preview) {
          preview->HideMessage();
          preview->Refresh();
        }
        if (filter->ShowProgress)
          Report->NotifyProgressStop(ptExporting);
        filter->Finish();
      });
}

void TktxPreviewPages::ExportPage(TktxCustomExportFilter* filter, Integer index,
                                  const std::vector<Integer>& pages, TCanvas* measure) {
  // The list holds page numbers from 1, hence index + 1. An empty list lets each page through.
  if (!pages.empty() && std::find(pages.begin(), pages.end(), index + 1) == pages.end())
    return;
  TktxReportPage* page = GetPage(index);
  if (!page)
    return;
  if (filter->ShowProgress)
    Report->NotifyProgress(ptExporting, index + 1);
  filter->StartPage(page, index);
  TryFinally(
      [&] {
        // The page is moved to its margins for the export, and the block after it puts it back.
        // Margins are in millimetres; kt01cm turns them into the pixels that objects are measured
        // in.
        page->SetLeft(LeftMarginOf(page, index) * kt01cm);
        page->SetTop(page->TopMargin * kt01cm);
        // The page's colour, frame and picture travel as an ordinary picture object, sent first so
        // that it lies beneath the rest. It covers the area inside the margins: with 10 mm
        // margins, 190 by 277 mm of a 210 by 297 mm page.
        TktxPictureView background(nullptr);
        background.SetName("_pagebackground");
        background.Color = page->Color();
        background.Frame()->Assign(page->Frame());
        background.Picture()->Assign(page->BackPicture());
        background.Stretched = true;
        background.KeepAspectRatio = false;
        background.SetBounds(page->Left(), page->Top(),
                             page->Width() - (page->LeftMargin + page->RightMargin) * kt01cm,
                             page->Height() - (page->TopMargin + page->BottomMargin) * kt01cm);
        ExportObject(filter, &background, measure);
        const std::vector<TktxComponent*> bands = page->Objects();
        const bool last = index == GetCount() - 1;
        for (TktxComponent* band : bands) {
          // The first and last page are those of the whole report, not of the chosen range.
          // Exporting pages 2 to 3 of 5 therefore leaves out the page headers and footers on both.
          // A skipped band takes its children with it.
          if (filter->SuppressPageHeadersFooters &&
              ((IsA(band, TktxPageHeader::StaticClass()) && index != 0) ||
               (IsA(band, TktxPageFooter::StaticClass()) && !last)))
            continue;
          ExportObject(filter, band, measure);
          const std::vector<TktxComponent*> children = band->Objects();
          for (TktxComponent* child : children)
            ExportObject(filter, child, measure);
        }
      },
      [&] {
        filter->FinishPage(page, index);
        // With a preview the page stays loaded and goes back to the origin. Without one the cache
        // is emptied, so the page pointer must not be used after this point.
        if (Report->Preview()) {
          page->SetLeft(0);
          page->SetTop(0);
        } else {
          ClearPageCache();
        }
      });
}

void TktxPreviewPages::ExportObject(TktxCustomExportFilter* filter, TktxComponent* obj,
                                    TCanvas* measure) {
  // The parent has to be a data band, so the bands themselves are dropped along with the children
  // of other bands.
  if (filter->DataOnly && !IsA(obj->Parent(), TktxDataBand::StaticClass()))
    return;
  // The memo of the prepared page is changed in place, not a copy of it. Macros must be replaced
  // before the filter sees the text, and the page total is that of the whole report even for a
  // partial export.
  if (auto* memo = ComponentAs<TktxCustomMemoView>(obj)) {
    if (memo->Highlight()->Active)
      memo->SetFont(memo->Highlight()->Font());
    memo->TotalPagesValue = GetCount();
    memo->CopyNumber = 1;
    memo->ReplacePageMacros();
    // Drawn at scale 1 beforehand, so that the text is laid out by the time the filter receives
    // the object.
    if (memo->AutoWidth())
      memo->Draw(measure, 1, 1, 0, 0);
  }
  filter->ExportObject(obj);
  // Checked after each object, so a cancel takes effect within a page. The exception still passes
  // through FinishPage and Finish before Export catches it.
  if (Report->Terminated())
    throw EExportTerminated("");
}

// ---------------------------------------------------------------------------
// The mouse over a page

void TktxPreviewPages::MouseOverPage(Integer index, Integer x, Integer y, TMouseButton button,
                                     TShiftState shift, Extended scale, Extended offsetX,
                                     Extended offsetY, bool click, TCursor& cursor,
                                     bool doubleClick) {
  if (index < 0 || index >= GetCount() || EngineRunning())
    return;
  TktxReportPage* page = GetPage(index);
  if (!page)
    return;
  offsetX += scale * LeftMarginOf(page, index) * kt01cm;
  offsetY += scale * page->TopMargin * kt01cm;
  Report->ShowStatusText("");
  Report->ShowStatusText("", true);
  TktxCustomPreview* preview = Report->Preview();
  const Integer ox = Integer(Round(offsetX)), oy = Integer(Round(offsetY));
  // The right and bottom edges are outside: an object at 10 with a width of 5 is hit from 10 to
  // 14, so two neighbours never both claim the pixel where they meet.
  auto under = [&](TktxComponent* obj) {
    const Integer left = Integer(Round(obj->AbsLeft() * scale)) + ox;
    const Integer top = Integer(Round(obj->AbsTop() * scale)) + oy;
    return x >= left && x < left + Integer(Round(obj->Width() * scale)) && y >= top &&
           y < top + Integer(Round(obj->Height() * scale));
  };
  TktxGroupHeader* drill = nullptr;
  TktxView* found = nullptr;
  const std::vector<TktxComponent*> objects = page->AllObjects();
  // Walked backwards because DrawPage paints the list forwards: the last object painted lies on
  // top and must be found first.
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
    TktxComponent* obj = *it;
    const bool hit = under(obj);
    if (auto* group = dynamic_cast<TktxGroupHeader*>(obj); group && hit && group->DrillDown)
      drill = group;
    auto* view = dynamic_cast<TktxView*>(obj);
    if (!view)
      continue;
    // A view that is passed over with a hint of its own switches the preview's hint off; the view
    // that is hit can switch it on again below.
    if (!hit) {
      if (view->ShowHint && preview && preview->ShowHint())
        preview->SetShowHint(false);
      continue;
    }
    found = view;
    // The walk stops at this view and may not get as far as the band it lies in, so the parent is
    // looked at here.
    if (auto* group = dynamic_cast<TktxGroupHeader*>(view->Parent()); group && group->DrillDown)
      drill = group;
    if (view->Cursor != crDefault)
      cursor = view->Cursor;
    if (!view->URL.empty()) {
      Report->ShowStatusText(view->URL);
      if (view->Cursor == crDefault)
        cursor = crHandPoint;
    }
    if (!view->Hint.empty() && view->ShowHint && preview) {
      Report->ShowStatusText(LongHint(view->Hint), true);
      preview->SetHint(ShortHint(view->Hint));
      preview->SetShowHint(true);
    }
    break;
  }
  if (found && (!click || drill) && Report->OnMouseOverObject)
    Report->OnMouseOverObject(found);
  // A drill-down group takes the click for itself: neither the link nor the click event of the
  // view runs.
  if (found && click && !drill) {
    const AnsiString& url = found->URL;
    // "@5" goes to page 5 of the preview, and "#name" looks up an anchor.
    if (!url.empty() && url[0] == '@') {
      const Integer pageNo = StrToInt(url.substr(1));
      if (preview)
        preview->SetPageNo(pageNo);
    } else if (!url.empty() && url[0] == '#') {
      // The anchor counts its pages from 0 and the preview from 1, hence the added 1.
      if (const TktxXMLItem* anchor = FindAnchor(url.substr(1)); anchor && preview)
        preview->SetPosition(StrToInt(anchor->GetAttribute("page")) + 1,
                             StrToInt(anchor->GetAttribute("top")));
    } else if (!url.empty()) {
      ShellExecute(nullptr, "open", url, "", "", SW_SHOWNORMAL);
    }
    bool modified = false;
    // Fired after a link too. A handler reports through modified that it changed the object, and
    // the page is then stored and repainted.
    Report->FirePreviewClick(found, button, shift, modified, doubleClick);
    if (modified) {
      ModifyPage(index, page);
      if (preview)
        preview->Invalidate();
    }
  }
  if (drill) {
    cursor = crHandPoint;
    if (click && button == mbLeft) {
      // The list holds the names of toggled groups. A left click adds the name or removes it, and
      // refreshing the report applies the new state.
      const Integer at = Report->DrillState->IndexOf(drill->DrillName);
      if (at >= 0)
        Report->DrillState->Delete(at);
      else
        Report->DrillState->Add(drill->DrillName);
      if (preview)
        preview->RefreshReport();
    }
  }
}
