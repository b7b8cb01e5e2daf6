/*
 * Gives the designer's objects their context menu entries and their edit dialogs. FillMenu reads
 * the current state from Component and adds entries with a tag and a mark; RunMenuItem gets the
 * tag back with the new state and applies it, and a true result counts as a change to the report.
 * View editors apply an entry to the whole selection through ForSelected, while band editors
 * change one band, taken from ModifiableFirst. A derived editor shares its tag numbers with the
 * base it calls, so the two ranges must not overlap. ktxRegisterComponentEditors ties the editors
 * to the object classes.
 */
#include "report/designer/ktxCustomEditors.h"

#include "platform/ui/Menus.h"
#include "report/designer/ktxCodeUtils.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxDesgnEditors.h"
#include "report/designer/ktxEditDataBand.h"
#include "report/designer/ktxEditFormat.h"
#include "report/designer/ktxEditGroup.h"
#include "report/designer/ktxEditMemo.h"
#include "report/designer/ktxEditPage.h"
#include "report/designer/ktxEditPicture.h"
#include "report/designer/ktxEditSysMemo.h"
#include "report/designer/ktxrcDesgnTools.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxClass.h"
#include "report/engine/ktxDMPClass.h"
#include "report/engine/ktxDialogControl.h"
#include "report/engine/ktxLineView.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxPictureView.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxWideStrings.h"

namespace {

bool Modifiable(const TktxComponent* object) {
  return !object->Restrictions.Contains(rfDontModify);
}

// Runs `set` on every selected object of class T that may be modified;
// true when there was one.
template <typename T, typename Set>
bool ForSelected(TktxCustomDesigner* designer, Set set) {
  // Stays false when the selection holds no modifiable object of the class, so the caller reports
  // no change. The setter must not alter the selection, which is being walked here.
  bool any = false;
  if (!designer)
    return false;
  for (TktxComponent* object : designer->SelectionList)
    if (auto* typed = dynamic_cast<T*>(object); typed && Modifiable(typed)) {
      set(typed);
      any = true;
    }
  return any;
}

template <typename... T>
bool IsOneOf(const TObject* object) {
  // InheritsFrom also accepts descendants, so a class derived from a listed one is treated like
  // it.
  return (object->InheritsFrom(T::StaticClass()) || ...);
}

}  // namespace

// ---------------------------------------------------------------------------
// Views

void TktxViewEditor::AddItem(const AnsiString& resourceName, Integer tag, bool marked) {
  // A dash stands for a separator and goes through as it is; other names are looked up as
  // resources.
  AddMenuItem(resourceName == "-" ? resourceName : GetResources()->Get(resourceName), tag, marked);
}

void TktxViewEditor::FillMenu() {
  auto* view = dynamic_cast<TktxView*>(Component);
  if (!view)
    return;
  // Both entries show one field, ShiftMode, so at most one of them is marked, and neither when it
  // is smDontShift.
  AddItem("mvShift", 50, view->ShiftMode == smAlways);
  AddItem("mvShiftOver", 51, view->ShiftMode == smWhenOverlapped);
  AddItem("mvVisible", 52, view->Visible());
  AddItem("mvPrintable", 53, view->Printable);
}

bool TktxViewEditor::RunMenuItem(Integer tag, bool newState) {
  // Only its own entries set something: the entries of a derived editor (a
  // format dialog cancelled among them) must not count as a change here.
  if (tag < 50 || tag > 53)
    return false;
  return ForSelected<TktxView>(Designer, [&](TktxView* view) {
    switch (tag) {
      case 50:
        // Turning one of the two modes on replaces the other; turning either off gives
        // smDontShift. With smAlways set, switching 51 on leaves smWhenOverlapped and 50 comes up
        // unmarked next time.
        view->ShiftMode = newState ? smAlways : smDontShift;
        break;
      case 51:
        view->ShiftMode = newState ? smWhenOverlapped : smDontShift;
        break;
      case 52:
        view->SetVisible(newState);
        break;
      case 53:
        view->Printable = newState;
        break;
      default:
        break;
    }
  });
}

void TktxCustomMemoEditor::FillMenu() {
  auto* memo = dynamic_cast<TktxCustomMemoView*>(Component);
  if (!memo)
    return;
  AddItem("mvFormat", 1, false);
  AddItem("mvClear", 2, false);
  // The separator's tag -1 matches no case in RunMenuItem.
  AddItem("-", -1, false);
  AddItem("mvAutoWidth", 3, memo->AutoWidth());
  AddItem("mvWWrap", 4, memo->WordWrap);
  AddItem("mvSuppress", 5, memo->SuppressRepeated);
  AddItem("mvHideZ", 6, memo->HideZeros);
  AddItem("mvExpr", 7, memo->AllowExpressions);
  // The HTML entry is left out for TktxDMPMemoView.
  if (!dynamic_cast<TktxDMPMemoView*>(memo))
    AddItem("mvHTML", 8, memo->AllowHTMLTags);
  AddItem("-", -1, false);
  AddItem("mvStretch", 40, memo->StretchMode == smActualHeight);
  AddItem("mvStretchToMax", 41, memo->StretchMode == smMaxHeight);
  // The shared entries 50 to 53 come last, after the memo's own.
  TktxViewEditor::FillMenu();
}

bool TktxCustomMemoEditor::RunMenuItem(Integer tag, bool newState) {
  // Runs first so that entries 50 to 53 take effect; for the memo's own tags it returns false.
  const bool viewResult = TktxViewEditor::RunMenuItem(tag, newState);
  // Declared outside the branch because the setter below uses it for tag 1; for other tags it
  // stays null and is not touched.
  std::unique_ptr<TktxFormatEditorForm> dialog;
  if (tag == 1) {
    auto* memo = dynamic_cast<TktxCustomMemoView*>(Component);
    dialog = std::make_unique<TktxFormatEditorForm>(Designer);
    // The dialog opens with the format of the memo the menu belongs to, and is shown once, before
    // the loop, so one answer serves the whole selection.
    if (memo)
      dialog->Format->Assign(memo->DisplayFormat());
    if (dialog->ShowModal() != mrOk)
      return viewResult;
  }
  // For a tag of the base, such as 52, the switch falls through to its default and changes nothing
  // more.
  const bool any = ForSelected<TktxCustomMemoView>(Designer, [&](TktxCustomMemoView* memo) {
    switch (tag) {
      case 1:
        memo->SetDisplayFormat(dialog->Format.get());
        break;
      case 2:
        memo->SetText(WideString());
        break;
      case 3:
        memo->SetAutoWidth(newState);
        break;
      case 4:
        memo->WordWrap = newState;
        break;
      case 5:
        memo->SuppressRepeated = newState;
        break;
      case 6:
        memo->HideZeros = newState;
        break;
      case 7:
        memo->AllowExpressions = newState;
        break;
      case 8:
        memo->AllowHTMLTags = newState;
        break;
      case 40:
        // Tags 40 and 41 share StretchMode the way 50 and 51 share ShiftMode: one replaces the
        // other, and off means smDontStretch.
        memo->StretchMode = newState ? smActualHeight : smDontStretch;
        break;
      case 41:
        memo->StretchMode = newState ? smMaxHeight : smDontStretch;
        break;
      default:
        break;
    }
  });
  return any || viewResult;
}

bool TktxMemoEditor::Edit() {
  auto* memo = dynamic_cast<TktxCustomMemoView*>(Component);
  if (!memo)
    return false;
  TktxMemoEditorForm dialog(Designer);
  dialog.Memo = memo;
  if (dialog.ShowModal() != mrOk)
    return false;
  memo->SetText(dialog.ResultText);
  // Cleared along with the new text, so the memo does not keep a field name beside what was typed.
  // A cancelled dialog has returned before this and leaves both alone.
  memo->DataField.clear();
  return true;
}

bool TktxSysMemoEditor::Edit() {
  auto* memo = dynamic_cast<TktxCustomMemoView*>(Component);
  if (!memo)
    return false;
  // The text goes to the dialog whole, whatever the font's character set.
  TktxSysMemoEditorForm dialog(Designer);
  dialog.Text = memo->MemoText();
  if (dialog.ShowModal() != mrOk)
    return false;
  memo->SetText(dialog.Text);
  return true;
}

void TktxLineEditor::FillMenu() {
  if (auto* line = dynamic_cast<TktxLineView*>(Component))
    AddItem("lvDiagonal", 0, line->Diagonal);
  // Tested apart from the cast above: a custom line that is not a TktxLineView still gets the
  // stretch entry, without the diagonal one.
  if (auto* line = dynamic_cast<TktxCustomLineView*>(Component))
    AddItem("mvStretch", 1, line->StretchMode == smMaxHeight);
  TktxViewEditor::FillMenu();
}

bool TktxLineEditor::RunMenuItem(Integer tag, bool newState) {
  const bool viewResult = TktxViewEditor::RunMenuItem(tag, newState);
  const bool any = ForSelected<TktxCustomLineView>(Designer, [&](TktxCustomLineView* line) {
    // Tags other than 0 and 1 belong to the base, which has handled them already.
    if (tag == 0)
      line->Diagonal = newState;
    else if (tag == 1)
      line->StretchMode = newState ? smMaxHeight : smDontStretch;
  });
  return any || viewResult;
}

bool TktxPictureEditor::Edit() {
  auto* view = dynamic_cast<TktxPictureView*>(Component);
  if (!view)
    return false;
  TktxPictureEditorForm dialog(Designer);
  // The dialog works on its own picture; the view's is replaced only after mrOk, so cancelling
  // needs nothing undone.
  dialog.Image->Picture()->Assign(view->Picture());
  if (dialog.ShowModal() != mrOk)
    return false;
  view->Picture()->Assign(dialog.Image->Picture());
  // The undo snapshots keep the picture's number in the designer's cache.
  if (auto* form = dynamic_cast<TktxDesignerForm*>(Designer))
    form->PictureCache()->AddPicture(view);
  return true;
}

void TktxPictureEditor::FillMenu() {
  if (auto* view = dynamic_cast<TktxPictureView*>(Component)) {
    // Tags 0 to 3 are the picture's own and lie clear of the base's 50 to 53.
    AddItem("pvAutoSize", 0, view->AutoSize());
    AddItem("mvStretch", 1, view->Stretched);
    AddItem("pvCenter", 2, view->Center);
    AddItem("pvAspect", 3, view->KeepAspectRatio);
    AddItem("-", -1, false);
  }
  TktxViewEditor::FillMenu();
}

bool TktxPictureEditor::RunMenuItem(Integer tag, bool newState) {
  const bool viewResult = TktxViewEditor::RunMenuItem(tag, newState);
  const bool any = ForSelected<TktxPictureView>(Designer, [&](TktxPictureView* view) {
    switch (tag) {
      case 0:
        // Goes through the setter, unlike the three plain fields below.
        view->SetAutoSize(newState);
        break;
      case 1:
        view->Stretched = newState;
        break;
      case 2:
        view->Center = newState;
        break;
      case 3:
        view->KeepAspectRatio = newState;
        break;
      default:
        break;
    }
  });
  return any || viewResult;
}

// ---------------------------------------------------------------------------
// Bands

void TktxBandEditor::AddItem(const AnsiString& resourceName, Integer tag, bool marked) {
  AddMenuItem(GetResources()->Get(resourceName), tag, marked);
}

bool TktxBandEditor::SingleSelection() const {
  // Without a designer, or with nothing selected, Component alone is meant, so that counts as
  // single too.
  return !Designer || Designer->SelectionList.size() <= 1;
}

TktxComponent* TktxBandEditor::ModifiableFirst() const {
  // Falls back to Component when there is no designer or the selection is empty. Null means the
  // object is absent or must not be modified, and callers then change nothing.
  TktxComponent* first =
      Designer && !Designer->SelectionList.empty() ? Designer->SelectionList.front() : Component;
  return first && Modifiable(first) ? first : nullptr;
}

void TktxBandEditor::FillMenu() {
  auto* band = dynamic_cast<TktxBand*>(Component);
  // Band entries are offered for one band at a time, because RunMenuItem changes just the first
  // one selected.
  if (!band || !SingleSelection())
    return;
  // A vertical band skips tags 10 to 12. A horizontal page header gets 10 and 13 from this method,
  // being on the exclusion lists for 11, 12 and 14.
  if (!band->Vertical) {
    AddItem("mvStretch", 10, band->Stretched);
    if (!IsOneOf<TktxPageHeader, TktxPageFooter, TktxColumnHeader, TktxColumnFooter>(band))
      AddItem("bvSplit", 11, band->AllowSplit);
    if (!IsOneOf<TktxPageHeader, TktxColumnHeader>(band))
      AddItem("bvKeepChild", 12, band->KeepChild);
  }
  AddItem("bvPrintChild", 13, band->PrintChildIfInvisible);
  if (!IsOneOf<TktxPageHeader, TktxPageFooter, TktxFooter, TktxGroupFooter, TktxColumnHeader,
               TktxColumnFooter>(band))
    AddItem("bvStartPage", 14, band->StartNewPage);
}

bool TktxBandEditor::RunMenuItem(Integer tag, bool newState) {
  auto* band = dynamic_cast<TktxBand*>(ModifiableFirst());
  if (!band)
    return false;
  switch (tag) {
    case 10:
      band->Stretched = newState;
      break;
    case 11:
      band->AllowSplit = newState;
      break;
    case 12:
      band->KeepChild = newState;
      break;
    case 13:
      band->PrintChildIfInvisible = newState;
      break;
    case 14:
      band->StartNewPage = newState;
      break;
    // Derived editors use tags from 0 to 4 and pass them through here first; they must fall to
    // this branch, which is why the band's own start at 10.
    default:
      break;
  }
  // A modifiable band gives true for any tag, its own or not.
  return true;
}

bool TktxDataBandEditor::Edit() {
  auto* band = dynamic_cast<TktxDataBand*>(Component);
  if (!band)
    return false;
  TktxDataBandEditorForm dialog(Designer, band);
  // The dialog is handed the band itself and nothing is copied back here; the result only tells
  // whether it was confirmed.
  return dialog.ShowModal() == mrOk;
}

void TktxDataBandEditor::FillMenu() {
  // Band entries come first and the data band's own follow, the reverse of the view editors.
  TktxBandEditor::FillMenu();
  auto* band = dynamic_cast<TktxDataBand*>(Component);
  if (!band || !SingleSelection())
    return;
  AddItem("bvPrintIfEmpty", 0, band->PrintIfDetailEmpty);
  AddItem("bvFooterAfterEach", 1, band->FooterAfterEach);
  // The three keep entries are not offered for a vertical band.
  if (!band->Vertical) {
    AddItem("bvKeepDetail", 2, band->KeepTogether);
    AddItem("bvKeepFooter", 3, band->KeepFooter);
    AddItem("bvKeepHeader", 4, band->KeepHeader);
  }
}

bool TktxDataBandEditor::RunMenuItem(Integer tag, bool newState) {
  // The base applies tags 10 to 14 and leaves 0 to 4 to the switch below.
  const bool bandResult = TktxBandEditor::RunMenuItem(tag, newState);
  auto* band = dynamic_cast<TktxDataBand*>(ModifiableFirst());
  if (!band)
    return bandResult;
  switch (tag) {
    case 0:
      band->PrintIfDetailEmpty = newState;
      break;
    case 1:
      band->FooterAfterEach = newState;
      break;
    case 2:
      band->KeepTogether = newState;
      break;
    case 3:
      band->KeepFooter = newState;
      break;
    case 4:
      band->KeepHeader = newState;
      break;
    default:
      break;
  }
  return true;
}

void TktxHeaderEditor::FillMenu() {
  TktxBandEditor::FillMenu();
  auto* band = dynamic_cast<TktxBand*>(Component);
  // The base may have added nothing, so the same selection test is repeated before adding to the
  // menu.
  if (band && SingleSelection())
    AddItem("bvReprint", 0, band->ReprintOnNewPage);
}

bool TktxHeaderEditor::RunMenuItem(Integer tag, bool newState) {
  const bool bandResult = TktxBandEditor::RunMenuItem(tag, newState);
  auto* band = dynamic_cast<TktxBand*>(ModifiableFirst());
  if (!band)
    return bandResult;
  // Tag 0 means something else in each band editor; it has to agree with this class's own
  // FillMenu.
  if (tag == 0)
    band->ReprintOnNewPage = newState;
  return true;
}

void TktxPageHeaderEditor::FillMenu() {
  TktxBandEditor::FillMenu();
  auto* band = dynamic_cast<TktxBand*>(Component);
  if (band && SingleSelection())
    AddItem("bvOnFirst", 0, band->PrintOnFirstPage);
}

bool TktxPageHeaderEditor::RunMenuItem(Integer tag, bool newState) {
  const bool bandResult = TktxBandEditor::RunMenuItem(tag, newState);
  auto* band = dynamic_cast<TktxBand*>(ModifiableFirst());
  if (!band)
    return bandResult;
  // Other tags were dealt with by the base call above.
  if (tag == 0)
    band->PrintOnFirstPage = newState;
  return true;
}

void TktxPageFooterEditor::FillMenu() {
  // The base is not called, so a page footer offers these two entries and none of the general band
  // ones.
  auto* band = dynamic_cast<TktxBand*>(Component);
  if (!band || !SingleSelection())
    return;
  AddItem("bvOnFirst", 0, band->PrintOnFirstPage);
  AddItem("bvOnLast", 1, band->PrintOnLastPage);
}

bool TktxPageFooterEditor::RunMenuItem(Integer tag, bool newState) {
  auto* band = dynamic_cast<TktxBand*>(ModifiableFirst());
  if (!band)
    return false;
  // As the base is not called here either, tags 10 to 14 have no effect on a page footer.
  if (tag == 0)
    band->PrintOnFirstPage = newState;
  else if (tag == 1)
    band->PrintOnLastPage = newState;
  return true;
}

bool TktxGroupHeaderEditor::Edit() {
  auto* group = dynamic_cast<TktxGroupHeader*>(Component);
  if (!group)
    return false;
  TktxGroupEditorForm dialog(Designer, group);
  return dialog.ShowModal() == mrOk;
}

void TktxGroupHeaderEditor::FillMenu() {
  TktxBandEditor::FillMenu();
  auto* band = dynamic_cast<TktxGroupHeader*>(Component);
  if (!band || !SingleSelection())
    return;
  // Keeps to tags 0 to 3, below the band's 10 to 14, since both sets reach the same menu.
  AddItem("bvKeepGroup", 0, band->KeepTogether);
  AddItem("bvReprint", 1, band->ReprintOnNewPage);
  AddItem("bvDrillDown", 2, band->DrillDown);
  AddItem("bvResetPageNo", 3, band->ResetPageNumbers);
}

bool TktxGroupHeaderEditor::RunMenuItem(Integer tag, bool newState) {
  const bool bandResult = TktxBandEditor::RunMenuItem(tag, newState);
  auto* band = dynamic_cast<TktxGroupHeader*>(ModifiableFirst());
  if (!band)
    return bandResult;
  switch (tag) {
    case 0:
      band->KeepTogether = newState;
      break;
    case 1:
      band->ReprintOnNewPage = newState;
      break;
    case 2:
      band->DrillDown = newState;
      break;
    case 3:
      band->ResetPageNumbers = newState;
      // Resetting the page numbers brings a new page with it. Switching it off again leaves
      // StartNewPage on: after true and then false, ResetPageNumbers is false and StartNewPage
      // still true.
      if (newState)
        band->StartNewPage = true;
      break;
    default:
      break;
  }
  return true;
}

void TktxColumnHeaderEditor::FillMenu() {
  auto* band = dynamic_cast<TktxBand*>(Component);
  // Stretching is the one entry offered, under the band's usual tag 10; the base is not called.
  if (band && SingleSelection())
    AddItem("mvStretch", 10, band->Stretched);
}

bool TktxColumnHeaderEditor::RunMenuItem(Integer tag, bool newState) {
  auto* band = dynamic_cast<TktxBand*>(ModifiableFirst());
  if (!band)
    return false;
  if (tag == 10)
    band->Stretched = newState;
  return true;
}

// ---------------------------------------------------------------------------
// Sub-reports

bool TktxPageEditor::Edit() {
  auto* page = dynamic_cast<TktxReportPage*>(Component);
  auto* designer = dynamic_cast<TktxDesignerForm*>(Designer);
  // The page of a sub-report has no page dialog, and the dialog needs the real designer form, not
  // just the general designer interface.
  if (!page || page->Subreport || !designer)
    return false;
  TktxPageEditorForm dialog(designer);
  return dialog.ShowModal() == mrOk;
}

bool TktxSubreportEditor::Edit() {
  auto* subreport = dynamic_cast<TktxSubreport*>(Component);
  // Editing a sub-report means going to its page. Nothing in the report changes by that, hence the
  // false result.
  if (subreport && subreport->Page() && Designer)
    Designer->SetPage(subreport->Page());
  return false;
}

void TktxSubreportEditor::FillMenu() {
  if (auto* subreport = dynamic_cast<TktxSubreport*>(Component))
    AddMenuItem(GetResources()->Get("srParent"), 0, subreport->PrintOnParent);
}

bool TktxSubreportEditor::RunMenuItem(Integer tag, bool newState) {
  auto* subreport = dynamic_cast<TktxSubreport*>(Component);
  // Works on Component directly, not through ForSelected or ModifiableFirst, so the restriction is
  // checked here.
  if (!subreport || !Modifiable(subreport))
    return false;
  if (tag == 0)
    subreport->PrintOnParent = newState;
  return true;
}

// ---------------------------------------------------------------------------
// Dialog controls

bool TktxDialogControlEditor::Edit() {
  TStrings* code = Designer ? Designer->GetCode() : nullptr;
  // Looked up by name at run time, since not each control need have an OnClick property; without
  // one there is nothing to edit.
  PPropInfo onClick = GetPropInfo(Component, "OnClick");
  if (!code || !Designer->Report || !onClick)
    return false;
  const AnsiString& language = Designer->Report->ScriptLanguage;
  const AnsiString handler = GetStrProp(Component, onClick);
  auto showCode = [this](Integer column, Integer line) {
    // The page is switched before the handler is asked to place the caret. The handler is
    // optional, and without it just the switch happens.
    Designer->SetPage(nullptr);
    if (ktxShowCodeHandler())
      ktxShowCodeHandler()(Designer, column, line);
  };
  if (!handler.empty()) {
    showCode(1, ktxFindEventHandler(code, language, handler) + 3);
    // The control already had its handler, so showing it changes nothing.
    return false;
  }
  // A control named Button1 gets "Button1OnClick". If the script already has a procedure of that
  // name, it is taken over instead of being written a second time.
  const AnsiString name = Component->Name() + "OnClick";
  SetStrProp(Component, onClick, name);
  Integer line = ktxFindEventHandler(code, language, name);
  if (line >= 0)
    line += 3;
  else
    line = ktxAddEventHandler(code, language, "TktxNotifyEvent", name);
  if (line == -1) {
    // The name was set before the script was searched; it is taken back so that the control does
    // not refer to a handler that was never written.
    SetStrProp(Component, onClick, "");
    throw Exception(GetResources()->Get("dsCantFindProc"));
  }
  showCode(3, line);
  return true;
}

// ---------------------------------------------------------------------------

void ktxRegisterComponentEditors() {
  ktxAddToolWindowTexts();
  TktxComponentEditorCollection* registry = ktxGetComponentEditorRegistry();
  // A repeated call must not register the editors twice. TktxViewEditor stands for the whole set,
  // so its registration below has to stay for this test to work.
  for (Integer i = 0; i < registry->Count(); ++i)
    if (registry->GetItems(i)->EditorClass == TktxViewEditor::StaticClass())
      return;
  registry->Register<TktxPageEditor>(TktxReportPage::StaticClass());
  registry->Register<TktxViewEditor>(TktxView::StaticClass());
  registry->Register<TktxMemoEditor>(TktxMemoView::StaticClass());
  registry->Register<TktxSysMemoEditor>(TktxSysMemoView::StaticClass());
  // Both memo classes share one editor, which tells them apart in FillMenu; the two line classes
  // below do the same.
  registry->Register<TktxMemoEditor>(TktxDMPMemoView::StaticClass());
  registry->Register<TktxLineEditor>(TktxLineView::StaticClass());
  registry->Register<TktxLineEditor>(TktxDMPLineView::StaticClass());
  registry->Register<TktxPictureEditor>(TktxPictureView::StaticClass());
  registry->Register<TktxBandEditor>(TktxBand::StaticClass());
  registry->Register<TktxDataBandEditor>(TktxDataBand::StaticClass());
  registry->Register<TktxHeaderEditor>(TktxHeader::StaticClass());
  registry->Register<TktxPageHeaderEditor>(TktxPageHeader::StaticClass());
  registry->Register<TktxPageFooterEditor>(TktxPageFooter::StaticClass());
  registry->Register<TktxGroupHeaderEditor>(TktxGroupHeader::StaticClass());
  registry->Register<TktxColumnHeaderEditor>(TktxColumnHeader::StaticClass());
  registry->Register<TktxColumnFooterEditor>(TktxColumnFooter::StaticClass());
  registry->Register<TktxOverlayEditor>(TktxOverlay::StaticClass());
  registry->Register<TktxDialogControlEditor>(TktxDialogControl::StaticClass());
  registry->Register<TktxSubreportEditor>(TktxSubreport::StaticClass());
}
