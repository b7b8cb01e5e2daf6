// The designer window's zoom, units, grid and status texts.
#include <cmath>

#include "platform/runtime/Format.h"
#include "platform/runtime/SysUtils.h"
#include "report/designer/ktxDataTree.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxDesgnEditors.h"
#include "report/designer/ktxDesgnWorkspace.h"
#include "report/designer/ktxInsp.h"
#include "report/designer/ktxReportTree.h"
#include "report/designer/ktxRuler.h"
#include "report/designer/ktxSyntaxMemo.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxUtils.h"
#include "report/engine/ktxView.h"

namespace {

// Halves to the even neighbour, as the zoom texts and character units round.
Extended RoundEven(Extended value) {
  // Relies on the default floating-point rounding mode: 12.5 gives 12 and 13.5 gives 14.
  return std::nearbyint(value);
}

AnsiString PercentText(Extended scale) {
  return IntToStr(Integer(RoundEven(scale * 100))) + "%";
}

}  // namespace

// Every zoom change comes through here. Zero becomes 1 and anything above 20 is cut to 20; there
// is no lower limit, so a caller that needs one applies it first. The factor reaches the rulers
// for any page, but the workspace is resized for report pages alone.
void TktxDesignerForm::SetScale(Extended value) {
  if (value == 0)
    value = 1;
  if (value > 20)
    value = 20;
  FScale = value;
  // The rulers and the zoom box may not exist yet when the scale is first set, hence the null
  // checks.
  for (TktxRuler* ruler : {FTopRuler, FLeftRuler})
    if (ruler)
      ruler->SetScale(value);
  if (FScaleCB)
    FScaleCB->SetCaption(PercentText(value));
  if (dynamic_cast<TktxReportPage*>(Page)) {
    FWorkspace->SetScale(value);
    UpdatePageDimensions();
  }
}

// Turns the chosen entry or the typed text into a percent text and then parses both the same way.
// Entries 6 and 7 compute a fit and need a report page; otherwise the caption itself is read.
void TktxDesignerForm::ScaleCBClick(TObject*) {
  auto* page = dynamic_cast<TktxReportPage*>(Page);
  AnsiString value;
  if (FScaleCB->ItemIndex() == 6 && page) {
    // Fit to width: paper millimetres become pixels at 96 per inch, and 40 pixels stay free. Paper
    // 210 wide is about 793.7 pixels, so a box of 834 gives 100.
    value = IntToStr(
        Integer(RoundEven((FScrollBox->Width() - 40) / (page->PaperWidth * 96 / 25.4) * 100)));
  } else if (FScaleCB->ItemIndex() == 7 && page) {
    // Fit the whole page: the smaller of the two ratios wins. Paper of 210 by 297 is 794 by 1123
    // pixels; in a box of 814 by 582 the ratios are 1 and about 0.5, so the zoom is 50.
    const Extended w = FScrollBox->Width() - 20, h = FScrollBox->Height() - 20;
    const Extended pw = RoundEven(page->PaperWidth * 96 / 25.4);
    const Extended ph = RoundEven(page->PaperHeight * 96 / 25.4);
    value = IntToStr(Integer(RoundEven((w / pw < h / ph ? w / pw : h / ph) * 100)));
  } else {
    value = FScaleCB->Caption();
  }
  size_t percent = value.find('%');
  if (percent != AnsiString::npos)
    value[percent] = ' ';
  // The percent sign has become a space and goes with the others, so "125 %" is read as 125. An
  // empty text leaves the zoom as it was.
  std::erase(value, ' ');
  if (value.empty())
    return;
  // A text that is no number raises the conversion error; the zoom stays.
  const Extended factor = TextToFloat(value) / 100;
  FScaleCB->SetItemIndex(-1);
  SetScale(factor);
  // SetScale has just written the rounded percent; this puts the entered text back, so 33.3 shows
  // as 33.3% and not as 33%.
  FScaleCB->SetCaption(value + "%");
  // The keys go back to the page the user zoomed.
  if (FScrollBox->CanFocus())
    FScrollBox->SetFocus();
}

// With Ctrl on a page the wheel zooms by five percentage points; otherwise it scrolls by 16
// pixels. The lower limit of 0.3 is applied here (0.32 less a step gives 0.3), the upper one in
// SetScale.
void TktxDesignerForm::FormMouseWheel(TShiftState shift, Integer wheelDelta) {
  if (shift.Contains(ssCtrl) && Page) {
    Extended scale = FScale + (wheelDelta > 0 ? 0.05 : -0.05);
    if (scale < 0.3)
      scale = 0.3;
    SetScale(scale);
    if (FScrollBox->CanFocus())
      FScrollBox->SetFocus();
    return;
  }
  TControlScrollBar* bar = FScrollBox->VertScrollBar();
  bar->SetPosition(bar->Position() + (wheelDelta > 0 ? -16 : 16));
}

// ---------------------------------------------------------------------------
// Units

void TktxDesignerForm::SetUnits(TktxDesignerUnits value) {
  // Carries the unit to everything that shows it: status bar, rulers, inspector and, on a report
  // page, the grid. The rulers are used without a null check, so CreateRulers must have run
  // before.
  Units = value;
  // The enum value serves as index into these names and is cast to the rulers' unit type as well,
  // so the three orders have to stay the same.
  static const char* const names[] = {"dsCm", "dsInch", "dsPix", "dsChars"};
  if (FStatusBar->Panels()->Count() > 0)
    FStatusBar->Panels()->Items(0)->SetText(GetResources()->Get(names[Integer(value)]));
  for (TktxRuler* ruler : {FTopRuler, FLeftRuler})
    ruler->SetUnits(TktxRulerUnits(Integer(value)));
  // The inspector's position, size and paper editors show the same unit.
  ktxDesignerUnits() = TktxRulerUnits(Integer(value));
  // The grid that goes with a unit is set on report pages only; on any other page the workspace
  // keeps its own.
  if (!dynamic_cast<TktxReportPage*>(Page))
    return;
  switch (value) {
    case duCM:
      FWorkspace->SetGridType(gtCentimeters);
      // GridSize holds the spacing in the unit itself and the workspace wants pixels: 0.1 cm
      // becomes about 3.78, and 0.1 inch in the next case 9.6.
      FWorkspace->GridX = FWorkspace->GridY = GridSize[0] * 37.7953;
      break;
    case duInches:
      FWorkspace->SetGridType(gtInches);
      FWorkspace->GridX = FWorkspace->GridY = GridSize[1] * 96;
      break;
    case duPixels:
      FWorkspace->SetGridType(gtPixels);
      FWorkspace->GridX = FWorkspace->GridY = GridSize[2];
      break;
    case duChars:
      FWorkspace->SetGridType(gtCharacters);
      // The character grid has a fixed cell of 9.6 by 17 pixels and takes nothing from GridSize.
      // MmToUnits, UnitsToMm and DoNotifyPosition use the same cell and must change along with it.
      FWorkspace->GridX = 9.6;
      FWorkspace->GridY = 17;
      break;
  }
  FWorkspace->Repaint();
  // The selection is announced again because the values shown for it depend on the unit.
  if (SelectedCount() > 0)
    DoSelectionChanged(this);
}

// Goes from centimetres to inches to pixels and back to centimetres. Pages on a dialog or
// character grid keep their unit. The choice is also stored in ReportPageUnits, which SetUnits
// does not do.
void TktxDesignerForm::CycleUnits() {
  if (FWorkspace->GridType == gtDialog || FWorkspace->GridType == gtCharacters)
    return;
  TktxDesignerUnits next = duCM;
  if (Units == duCM)
    next = duInches;
  else if (Units == duInches)
    next = duPixels;
  ReportPageUnits = next;
  SetUnits(next);
}

// isX matters for characters alone, whose cell is higher than wide: 100 mm is 39 columns but 22
// rows.
Extended TktxDesignerForm::MmToUnits(bool isX, Extended value) const {
  switch (Units) {
    case duCM:
      return value / 10;
    case duInches:
      return value / 25.4;
    case duPixels:
      return value * 96 / 25.4;
    case duChars:
      return RoundEven(value * 3.77953 / (isX ? 9.6 : 17));
  }
  return value;
}

// Reverses MmToUnits, exactly so for characters only when the length fills whole cells: the 39
// columns from 100 mm come back as about 99.06 mm.
Extended TktxDesignerForm::UnitsToMm(bool isX, Extended value) const {
  switch (Units) {
    case duCM:
      return value * 10;
    case duInches:
      return value * 25.4;
    case duPixels:
      return value / 96 * 25.4;
    case duChars:
      return RoundEven(value) * (isX ? 9.6 : 17) / 3.77953;
  }
  return value;
}

// ---------------------------------------------------------------------------
// Status texts

void TktxDesignerForm::DoNotifyPosition(const TExtRect& rect) {
  // Factors from pixels to the current unit, 2.54/96 and 1/96, so 96 pixels read as 2.54 cm or 1
  // inch. For pixels they stay 1.
  Extended fx = 1, fy = 1;
  switch (Units) {
    case duCM:
      fx = fy = 0.026458333333333333334L;
      break;
    case duInches:
      fx = fy = 0.010416666666666666667L;
      break;
    case duPixels:
      break;
    case duChars:
      fx = 1 / 9.6L;
      fy = 1 / 17.0L;
      break;
  }
  // Rect holds Left, Top, Width and Height.
  Extended left = rect.Left * fx, top = rect.Top * fy;
  Extended width = rect.Right, height = rect.Bottom;
  const TktxDesignMode mode = FWorkspace->Mode;
  // While a group is scaled, width and height arrive as ratios and not as lengths, so they are not
  // converted; they are shown below as percent.
  if (mode != dmScaleGroup) {
    width *= fx;
    height *= fy;
  }
  // Characters are counted in whole cells: 100 pixels are 10.4 columns and show as 10.
  if (Units == duChars) {
    left = std::trunc(left);
    top = std::trunc(top);
    width = std::trunc(width);
    height = std::trunc(height);
  }
  // The three texts are emptied first because StatusBarDrawPanel draws whichever is not empty; a
  // size left over from an earlier mode would stay on the bar.
  FStatusPosition.clear();
  FStatusSize.clear();
  FStatusScale.clear();
  const AnsiString position = Format("%f; %f", {left, top});
  if (FWorkspace->ButtonDown || mode == dmPlace) {
    if (mode == dmMove || mode == dmSize || mode == dmBandEdge || mode == dmPlace ||
        mode == dmDrawLine) {
      FStatusPosition = position;
      FStatusSize = Format("%f; %f", {width, height});
    } else if (mode == dmScaleGroup) {
      FStatusPosition = position;
      // The percent sign is passed as an argument so that Format does not read it as part of a
      // directive. It stands before the number.
      FStatusScale = Format("%s%f; %s%f", {"%", width * 100, "%", height * 100});
    }
  } else {
    // With no drag going on the position follows the mouse, and the size is added unless the page
    // itself is selected.
    FStatusPosition = position;
    if (FirstSelected() != Page)
      FStatusSize = Format("%f; %f", {width, height});
  }
  FLeftRuler->SetPosition(top);
  FTopRuler->SetPosition(left);
  FStatusBar->Repaint();
}

// Acts only while no page is shown, that is, when the code window is in front. It reuses the
// position text with the line before the column and clears the other two.
void TktxDesignerForm::CodePositionChanged(TObject*) {
  if (Page)
    return;
  const TPoint caret = FCodeWindow->GetPos();
  FStatusPosition = Format("%d; %d", {caret.Y, caret.X});
  FStatusSize.clear();
  FStatusScale.clear();
  FStatusBar->Repaint();
}

// Draws the panel from the three status texts. Size and scale start at the same 110 pixels, which
// works because no more than one of them is set at a time.
void TktxDesignerForm::StatusBarDrawPanel(TStatusBar* bar, TStatusPanel*, const TRect& rect) {
  TCanvas* canvas = bar->Canvas();
  canvas->Brush()->SetColor(bar->Color());
  canvas->FillRect(rect);
  TImageList* images = GetResources()->GetDesignerImages();
  // The highest picture used is 63, so the list needs more than 63 entries. Without them the texts
  // still appear, at the same places.
  const bool pictures = images->Count() > 63;
  if (!FStatusPosition.empty()) {
    if (pictures)
      images->Draw(canvas, rect.Left + 2, rect.Top - 1, 62);
    canvas->TextOut(rect.Left + 20, rect.Top + 1, FStatusPosition);
  }
  if (!FStatusSize.empty()) {
    if (pictures)
      images->Draw(canvas, rect.Left + 110, rect.Top - 1, 63);
    canvas->TextOut(rect.Left + 130, rect.Top + 1, FStatusSize);
  }
  if (!FStatusScale.empty())
    canvas->TextOut(rect.Left + 110, rect.Top + 1, FStatusScale);
}

// ---------------------------------------------------------------------------
// Rulers

void TktxDesignerForm::CreateRulers() {
  // Both rulers get the form as owner and the scroll box's panel as parent, so they stay in place
  // while the page scrolls.
  FTopRuler = new TktxRuler(this);
  FTopRuler->SetName("TopRuler");
  FTopRuler->SetParent(FScrollBoxPanel);
  FTopRuler->SetAlign(alTop);
  FTopRuler->SetHeight(22);
  FLeftRuler = new TktxRuler(this);
  FLeftRuler->SetName("LeftRuler");
  FLeftRuler->SetParent(FScrollBoxPanel);
  FLeftRuler->SetAlign(alLeft);
  FLeftRuler->SetWidth(21);
  for (TktxRuler* ruler : {FTopRuler, FLeftRuler}) {
    // A guide is dragged out of a ruler onto the page.
    ruler->SetDragMode(dmAutomatic);
    ruler->SetCursor(crHandPoint);
    ruler->SetDragCursor(ruler->IsVertical() ? crHSplit : crVSplit);
    ruler->SetCaption("");
  }
}

// Keeps the zero of each ruler over the workspace's corner. Scrolled to left = -120, the top ruler
// stays at the box's edge and starts at 120; with the workspace at left = 10 it moves 10 further
// in and starts at 0. A workspace with another parent counts as being at 0.
void TktxDesignerForm::ScrollBoxResize(TObject*) {
  const Integer left = FWorkspace->Parent() == FScrollBox ? FWorkspace->Left() : 0;
  const Integer top = FWorkspace->Parent() == FScrollBox ? FWorkspace->Top() : 0;
  if (left < 0) {
    FTopRuler->SetOffset(FScrollBox->Left() + 2);
    FTopRuler->SetStart(-left);
  } else {
    FTopRuler->SetOffset(FScrollBox->Left() + left + 2);
    FTopRuler->SetStart(0);
  }
  if (top < 0) {
    FLeftRuler->SetOffset(2);
    FLeftRuler->SetStart(-top);
  } else {
    FLeftRuler->SetOffset(top + 2);
    FLeftRuler->SetStart(0);
  }
}

// Gives a text for exactly one selected object and an empty one otherwise. The name is followed by
// what the object is bound to, as in Memo1: Customers."City".
AnsiString TktxDesignerForm::SelectionDescription() const {
  if (SelectedCount() != 1)
    return "";
  TktxComponent* obj = FirstSelected();
  AnsiString text = obj->Name();
  auto* view = dynamic_cast<TktxView*>(obj);
  if (view && view->HasDataBinding()) {
    text += ": " + Report->GetAlias(view->DataSet()) + ".\"" + view->DataField + "\"";
  } else if (auto* memo = dynamic_cast<TktxCustomMemoView*>(obj)) {
    // The text is cut to its first 128 characters so that a long memo does not flood the
    // description.
    text += ": " + WideToAnsi(memo->Text()).substr(0, 128);
  }
  if (auto* band = dynamic_cast<TktxDataBand*>(obj); band && band->DataSet())
    text += ": " + Report->GetAlias(band->DataSet());
  if (auto* group = dynamic_cast<TktxGroupHeader*>(obj))
    text += ": " + group->Condition;
  return text;
}

// ---------------------------------------------------------------------------
// Grid and colours

void TktxDesignerForm::SetGridSize(Integer index, Extended value) {
  // The index follows the order of the designer units, as SetUnits reads it. A spacing of zero or
  // less is refused, since it could not form a grid.
  if (index < 0 || index > 3 || value <= 0)
    return;
  GridSize[index] = value;
  // Applying the current unit again is what brings the new spacing to the workspace.
  if (Page)
    SetUnits(Units);
}

// Like the setters below, this keeps the form's own flag, the button or menu check and the
// workspace or rulers in step, so the option should be changed here and not in the field.
void TktxDesignerForm::SetShowGrid(bool value) {
  ShowGrid = value;
  ShowGridB->SetDown(value);
  FWorkspace->SetShowGrid(value);
}

void TktxDesignerForm::SetGridAlign(bool value) {
  GridAlign = value;
  AlignToGridB->SetDown(value);
  FWorkspace->GridAlign = value;
}

void TktxDesignerForm::SetShowRulers(bool value) {
  ShowRulers = value;
  FTopRuler->SetVisible(value);
  FLeftRuler->SetVisible(value);
  ShowRulersCmd->SetChecked(value);
}

void TktxDesignerForm::SetShowGuides(bool value) {
  ShowGuides = value;
  FWorkspace->SetShowGuides(value);
  ShowGuidesCmd->SetChecked(value);
}

void TktxDesignerForm::SetWorkspaceColor(TColor value) {
  WorkspaceColor = value;
  // The colour is remembered in any case, but while a dialog page is open the workspace is left
  // alone.
  if (!dynamic_cast<TktxDialogPage*>(Page))
    FWorkspace->SetColor(value);
}

void TktxDesignerForm::SetToolsColor(TColor value) {
  ToolsColor = value;
  FInspector->SetListColor(value);
  FDataTree->SetTreeColor(value);
  FReportTree->SetTreeColor(value);
}
