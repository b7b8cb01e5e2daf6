/*
 * Edits a report page's paper, orientation, margins, trays, columns and print flags in a modal
 * window. The page keeps lengths in millimetres while the fields show the designer's units, so
 * values pass through ShowMm on the way in and ReadMm on the way out. Fill loads the controls when
 * the window is shown, the handlers keep paper, size and columns in step, and FormHide checks the
 * fields and lets ApplyTo write them to the page and to its subreports' pages. FUpdating marks
 * changes made by the code itself, which the handlers must not answer.
 */
#include "report/designer/ktxEditPage.h"

#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/ControlPlacing.h"
#include "report/designer/ktxDesgn.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxUtils.h"
#include "report/output/ktxPreviewPageSettings.h"
#include "report/output/ktxPrinter.h"

namespace {

// The paper to fall back on when the printer does not know the page's own, and the one whose sides
// SizeCBClick swaps.
constexpr Integer kCustomPaper = 256;
// The tray shown when the printer lacks the one stored in the page.
constexpr Integer kDefaultBin = 7;
// The resource texts of the designer's units 0 to 3.
constexpr const char* kUnitTexts[] = {"uCm", "uInch", "uPix", "uChar"};

template <class C>
C* PlacePageControl(TWinControl* parent, Integer left, Integer top, Integer width, Integer height,
                    const AnsiString& caption = "") {
  return PlaceControl<C>(parent->Owner(), parent, left, top, width, height, caption);
}

TGroupBox* PlaceGroup(TWinControl* parent, Integer top, Integer height, Integer caption) {
  return PlacePageControl<TGroupBox>(parent, 6, top, 336, height, GetResourceString(caption));
}

// A fixed list: the caption is then one of the entries, which matters because paper and trays are
// looked up by that name when they are read back.
TComboBox* PlaceList(TWinControl* parent, Integer left, Integer top, Integer width) {
  auto* box = PlacePageControl<TComboBox>(parent, left, top, width, 21);
  box->SetStyle(csDropDownList);
  return box;
}

// The index refers to the new list, so the items are replaced first. A failed lookup, -1, selects
// the first entry.
void SelectNumber(TComboBox* box, TStrings* list, Integer index) {
  box->Items()->Assign(list);
  box->SetItemIndex(index >= 0 ? index : 0);
}

}  // namespace

// The designer's current page must be a report page by the time the window is shown, because Fill
// uses the result of the cast without a test. PageControl1 comes before the tabs that attach to
// it, and the handlers are attached last, when the controls they read exist.
TktxPageEditorForm::TktxPageEditorForm(TktxDesignerForm* designer)
    : TForm(designer),
      FDesigner(designer),
      FPage(dynamic_cast<TktxReportPage*>(designer->Page)),
      FPrinter(ktxGetPrinters()->GetPrinter()) {
  SetCaption(GetResourceString(2700));
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(364);
  SetClientHeight(412);
  PageControl1 = PlacePageControl<TPageControl>(this, 6, 6, 352, 366);
  CreatePageTab();
  CreateOtherTab();
  PageControl1->SetActivePage(TabSheet1);
  // The enum value is the index into kUnitTexts, so it must lie in 0 to 3 and the texts must keep
  // the enum's order. Both tabs have to be built by now, since they create the labels in UnitL.
  const AnsiString unit = GetResources()->Get(kUnitTexts[Integer(FDesigner->Units)]);
  for (TLabel* label : UnitL)
    label->SetCaption(unit);
  OKB = PlacePageControl<TButton>(this, 202, 380, 75, 25, GetResourceString(1));
  OKB->SetModalResult(mrOk);
  OKB->SetDefault(true);
  CancelB = PlacePageControl<TButton>(this, 283, 380, 75, 25, GetResourceString(2));
  CancelB->SetModalResult(mrCancel);
  CancelB->SetCancel(true);

  SizeCB->OnSelect = [this](TObject* sender) { SizeCBClick(sender); };
  PortraitRB->OnClick = [this](TObject* sender) { PortraitRBClick(sender); };
  // One handler serves both buttons, as it reads the state of each rather than its sender.
  LandscapeRB->OnClick = PortraitRB->OnClick;
  WidthE->OnChange = [this](TObject* sender) { WidthEChange(sender); };
  HeightE->OnChange = WidthE->OnChange;
  UpDown1->OnClick = [this](TObject* sender, TUDBtnType) { UpDown1Click(sender); };
  // A number typed into the edit recalculates the columns just as the arrows do.
  ColumnsNumberE->OnChange = [this](TObject* sender) { UpDown1Click(sender); };
  OnShow = [this](TObject* sender) { FormShow(sender); };
  OnHide = [this](TObject* sender) { FormHide(sender); };
  OpenHelpOnF1(this);
}

// Lays out caption, edit and unit label in one row: with left at 10 the edit starts at 74 and the
// unit label at 142. The unit label stays empty until the constructor fills in UnitL, so each
// field needs an index of its own; 0 to 5 are used on the page tab and 6 for the column width.
TEdit* TktxPageEditorForm::PlaceSizeField(TGroupBox* group, Integer left, Integer top,
                                          Integer caption, Integer unitIndex) {
  PlacePageControl<TLabel>(group, left, top + 4, 60, 13, GetResourceString(caption));
  auto* edit = PlacePageControl<TEdit>(group, left + 64, top, 64, 21);
  UnitL[unitIndex] = PlacePageControl<TLabel>(group, left + 132, top + 4, 24, 13);
  return edit;
}

void TktxPageEditorForm::CreatePageTab() {
  TabSheet1 = new TTabSheet(this);
  TabSheet1->SetPageControl(PageControl1);
  TabSheet1->SetCaption(GetResourceString(2701));

  Label11 = PlaceGroup(TabSheet1, 4, 98, 2704);
  SizeCB = PlaceList(Label11, 10, 18, 316);
  WidthE = PlaceSizeField(Label11, 10, 45, 2702, 0);
  HeightE = PlaceSizeField(Label11, 10, 70, 2703, 1);

  Label12 = PlaceGroup(TabSheet1, 106, 64, 2705);
  PortraitRB = PlacePageControl<TRadioButton>(Label12, 10, 18, 200, 17, GetResourceString(2714));
  LandscapeRB = PlacePageControl<TRadioButton>(Label12, 10, 40, 200, 17, GetResourceString(2715));
  // The two pictures overlap, and PortraitRBClick shows the one that fits the checked button.
  PortraitImg = NewOrientationPicture(Label12, 280, 18, false);
  LandscapeImg = NewOrientationPicture(Label12, 276, 22, true);

  Label13 = PlaceGroup(TabSheet1, 174, 76, 2710);
  MarginLeftE = PlaceSizeField(Label13, 10, 18, 2706, 2);
  MarginTopE = PlaceSizeField(Label13, 172, 18, 2707, 3);
  MarginRightE = PlaceSizeField(Label13, 10, 46, 2708, 4);
  MarginBottomE = PlaceSizeField(Label13, 172, 46, 2709, 5);

  Label14 = PlaceGroup(TabSheet1, 254, 78, 2711);
  PlacePageControl<TLabel>(Label14, 10, 22, 130, 13, GetResourceString(2712));
  Tray1CB = PlaceList(Label14, 146, 18, 180);
  PlacePageControl<TLabel>(Label14, 10, 50, 130, 13, GetResourceString(2713));
  Tray2CB = PlaceList(Label14, 146, 46, 180);
}

void TktxPageEditorForm::CreateOtherTab() {
  TabSheet3 = new TTabSheet(this);
  TabSheet3->SetPageControl(PageControl1);
  TabSheet3->SetCaption(GetResourceString(2716));

  Label7 = PlaceGroup(TabSheet3, 4, 158, 2717);
  PlacePageControl<TLabel>(Label7, 10, 24, 80, 13, GetResourceString(2718));
  ColumnsNumberE = PlacePageControl<TEdit>(Label7, 96, 20, 64, 21);
  UpDown1 = PlacePageControl<TUpDown>(Label7, 160, 20, 17, 21);
  // Zero columns is an allowed setting; UpDown1Click treats it as one when it divides the width.
  UpDown1->SetMin(0);
  UpDown1->SetMax(100);
  UpDown1->SetAssociate(ColumnsNumberE);
  PlacePageControl<TLabel>(Label7, 10, 52, 80, 13, GetResourceString(2719));
  ColumnWidthE = PlacePageControl<TEdit>(Label7, 96, 48, 64, 21);
  UnitL[6] = PlacePageControl<TLabel>(Label7, 164, 52, 24, 13);
  PlacePageControl<TLabel>(Label7, 10, 80, 80, 13, GetResourceString(2720));
  ColumnPositionsM = PlacePageControl<TMemo>(Label7, 96, 76, 120, 72);
  ColumnPositionsM->SetScrollBars(ssVertical);

  Label17 = PlaceGroup(TabSheet3, 166, 162, 2721);
  PlacePageControl<TLabel>(Label17, 10, 24, 80, 13, GetResourceString(2722));
  DuplexCB = PlaceList(Label17, 96, 20, 230);
  // The order must follow TktxDuplexMode, because Fill and ApplyTo convert directly between the
  // item index and the enum.
  for (const char* key : {"dupDefault", "dupVert", "dupHorz", "dupSimpl"})
    DuplexCB->Items()->Add(GetResources()->Get(key));
  const struct {
    TCheckBox** Box;
    Integer Caption;
  } flags[] = {{&PrintOnPrevCB, 2723},
               {&MirrorMarginsCB, 2724},
               {&LargeHeightCB, 2725},
               {&EndlessWidthCB, 2726},
               {&EndlessHeightCB, 2727}};
  Integer top = 52;
  for (const auto& flag : flags) {
    *flag.Box =
        PlacePageControl<TCheckBox>(Label17, 10, top, 316, 17, GetResourceString(flag.Caption));
    top += 21;
  }
}

// The isX flag picks the horizontal or vertical conversion. The text is rounded to two places, so
// reading it back may differ slightly: in inches 210 mm shows as 8.27, which is about 210.06 mm.
AnsiString TktxPageEditorForm::ShowMm(bool isX, Extended mm) const {
  return FloatToStrTwoPlaces(FDesigner->MmToUnits(isX, mm));
}

// The reverse of ShowMm. Text that is no number raises an error, which FormHide must catch before
// ApplyTo runs.
Extended TktxPageEditorForm::ReadMm(bool isX, const AnsiString& text) const {
  return FDesigner->UnitsToMm(isX, TextToFloat(text));
}

// Without the flag, filling in the width would run WidthEChange and lose the page's paper choice.
// The flag is cleared even if Fill fails, or the handlers would stay dead.
void TktxPageEditorForm::FormShow(TObject*) {
  FUpdating = true;
  TryFinally([this] { Fill(); }, [this] { FUpdating = false; });
}

void TktxPageEditorForm::Fill() {
  // The printer's capabilities are loaded before its paper and tray lists are searched or copied.
  FPrinter->LoadCapabilities();
  Integer paper = FPrinter->IndexOfPaper(FPage->PaperSize);
  // A page made for another printer may name a paper this one lacks; it then shows as custom, with
  // the page's own width and height in the fields.
  if (paper < 0)
    paper = FPrinter->IndexOfPaper(kCustomPaper);
  SelectNumber(SizeCB, FPrinter->PaperList(), paper);
  WidthE->SetText(ShowMm(true, FPage->PaperWidth));
  HeightE->SetText(ShowMm(false, FPage->PaperHeight));
  PortraitRB->SetChecked(FPage->Orientation() == poPortrait);
  LandscapeRB->SetChecked(FPage->Orientation() == poLandscape);
  MarginLeftE->SetText(ShowMm(true, FPage->LeftMargin));
  MarginRightE->SetText(ShowMm(true, FPage->RightMargin));
  MarginTopE->SetText(ShowMm(false, FPage->TopMargin));
  MarginBottomE->SetText(ShowMm(false, FPage->BottomMargin));
  auto binIndex = [this](Integer bin) {
    const Integer i = FPrinter->IndexOfBin(bin);
    return i >= 0 ? i : FPrinter->IndexOfBin(kDefaultBin);
  };
  SelectNumber(Tray1CB, FPrinter->BinList(), binIndex(FPage->Bin));
  SelectNumber(Tray2CB, FPrinter->BinList(), binIndex(FPage->BinOtherPages));
  // Setting the position also changes the linked edit. FUpdating keeps that from recalculating the
  // columns, so the page's stored width and positions are shown below instead of an even split.
  UpDown1->SetPosition(SmallInt(FPage->Columns()));
  ColumnWidthE->SetText(ShowMm(true, FPage->ColumnWidth));
  ColumnPositionsM->Lines()->Clear();
  // The page stores column positions as text in millimetres, so each is parsed and then converted
  // to the designer's units.
  for (Integer i = 0; i < FPage->ColumnPositions()->Count(); ++i)
    ColumnPositionsM->Lines()->Add(ShowMm(true, TextToFloat(FPage->ColumnPositions()->Strings(i))));
  PrintOnPrevCB->SetChecked(FPage->PrintOnPreviousPage);
  MirrorMarginsCB->SetChecked(FPage->MirrorMargins);
  EndlessHeightCB->SetChecked(FPage->EndlessHeight);
  EndlessWidthCB->SetChecked(FPage->EndlessWidth);
  LargeHeightCB->SetChecked(FPage->LargeDesignHeight);
  DuplexCB->SetItemIndex(Integer(FPage->Duplex));
  // Called for the pictures alone: FUpdating is still set, so the SizeCBClick inside it returns at
  // once and the sizes just filled in stay.
  PortraitRBClick(this);
}

// Hands the chosen paper, the typed size and the orientation to the printer object, then shows the
// size it arrives at. It also runs when the orientation changes. A custom sheet of 100 by 200 mm
// is passed as 200 by 100.
void TktxPageEditorForm::SizeCBClick(TObject*) {
  if (FUpdating)
    return;
  const Integer paper = FPrinter->PaperNumberByName(SizeCB->Caption());
  const Extended w = ReadMm(true, WidthE->Text());
  const Extended h = ReadMm(false, HeightE->Text());
  const TPrinterOrientation orientation = PortraitRB->Checked() ? poPortrait : poLandscape;
  // The custom size swaps its sides, which turns a custom sheet with the
  // orientation.
  if (paper == kCustomPaper)
    FPrinter->ApplyViewPaper(paper, h, w, orientation);
  else
    FPrinter->ApplyViewPaper(paper, w, h, orientation);
  // The new sizes are written under the flag, since WidthEChange would otherwise take them for
  // typed ones and move the paper list to its first entry.
  FUpdating = true;
  TryFinally(
      [this] {
        WidthE->SetText(ShowMm(true, FPrinter->PaperWidth));
        HeightE->SetText(ShowMm(false, FPrinter->PaperHeight));
      },
      [this] { FUpdating = false; });
}

void TktxPageEditorForm::PortraitRBClick(TObject*) {
  PortraitImg->SetVisible(PortraitRB->Checked());
  LandscapeImg->SetVisible(LandscapeRB->Checked());
  SizeCBClick(this);
}

// A size typed by hand no longer belongs to the selected paper, so the list goes to its first
// entry.
void TktxPageEditorForm::WidthEChange(TObject*) {
  if (!FUpdating)
    SizeCB->SetItemIndex(0);
}

// Splits the width between the margins into equal columns and replaces the width and all
// positions, including any typed by hand. With a 210 mm page, margins of 10 mm and two columns,
// the width is 95 mm and the positions are 0 and 95, counted from the left margin.
void TktxPageEditorForm::UpDown1Click(TObject*) {
  if (FUpdating)
    return;
  Integer n = UpDown1->Position();
  // Keeps the division below valid and still leaves one position, at 0.
  if (n == 0)
    n = 1;
  const Extended width = (ReadMm(true, WidthE->Text()) - ReadMm(true, MarginLeftE->Text()) -
                          ReadMm(true, MarginRightE->Text())) /
                         n;
  ColumnWidthE->SetText(ShowMm(true, width));
  ColumnPositionsM->Lines()->Clear();
  for (Integer i = 0; i < n; ++i)
    ColumnPositionsM->Lines()->Add(ShowMm(true, width * i));
}

// Expects fields that FormHide has already checked, since an error halfway would leave the page
// partly changed. It reads nothing from FPage, so the same settings can go to several pages.
void TktxPageEditorForm::ApplyTo(TktxReportPage* page) {
  page->SetOrientation(PortraitRB->Checked() ? poPortrait : poLandscape);
  // The paper follows the orientation, so the width and height in the fields have the last word on
  // the size.
  page->AssignPaper(FPrinter->PaperNumberByName(SizeCB->Caption()), ReadMm(true, WidthE->Text()),
                    ReadMm(false, HeightE->Text()));
  page->LeftMargin = ReadMm(true, MarginLeftE->Text());
  page->RightMargin = ReadMm(true, MarginRightE->Text());
  page->TopMargin = ReadMm(false, MarginTopE->Text());
  page->BottomMargin = ReadMm(false, MarginBottomE->Text());
  page->Bin = FPrinter->BinNumberByName(Tray1CB->Caption());
  page->BinOtherPages = FPrinter->BinNumberByName(Tray2CB->Caption());
  page->SetColumns(UpDown1->Position());
  page->ColumnWidth = ReadMm(true, ColumnWidthE->Text());
  // Cleared after SetColumns, so the list holds exactly the memo's lines. They go back as
  // millimetre text, the form Fill reads.
  page->ColumnPositions()->Clear();
  for (Integer i = 0; i < ColumnPositionsM->Lines()->Count(); ++i)
    page->ColumnPositions()->Add(
        FloatToStrTwoPlaces(ReadMm(true, ColumnPositionsM->Lines()->Strings(i))));
  page->PrintOnPreviousPage = PrintOnPrevCB->Checked();
  page->MirrorMargins = MirrorMarginsCB->Checked();
  page->EndlessWidth = EndlessWidthCB->Checked();
  page->EndlessHeight = EndlessHeightCB->Checked();
  page->LargeDesignHeight = LargeHeightCB->Checked();
  // With nothing selected the index is -1, and the first mode is used.
  page->Duplex = TktxDuplexMode(DuplexCB->ItemIndex() < 0 ? 0 : DuplexCB->ItemIndex());
}

void TktxPageEditorForm::FormHide(TObject*) {
  if (ModalResult() != mrOk)
    return;
  // The window is hidden on its way out of the modal loop, where an error
  // cannot pass: a length that is no number is reported and the page is left
  // as it is.
  try {
    // A trial read of the length fields that ApplyTo parses. The number of columns needs no check,
    // as it comes from UpDown1 as an integer.
    for (TEdit* edit :
         {WidthE, HeightE, MarginLeftE, MarginRightE, MarginTopE, MarginBottomE, ColumnWidthE})
      TextToFloat(edit->Text());
    for (Integer i = 0; i < ColumnPositionsM->Lines()->Count(); ++i)
      TextToFloat(ColumnPositionsM->Lines()->Strings(i));
  } catch (const Exception&) {
    // Set so that the caller sees a cancelled dialog and does not treat the page as changed.
    SetModalResult(mrCancel);
    Application->HandleException(this);
    return;
  }
  ApplyTo(FPage);
  // Subreports on this page get the same settings for their own pages, columns included, and one
  // without a page is skipped. The loop covers FPage's objects and does not go on into the
  // subreports' pages.
  for (TktxComponent* obj : FPage->AllObjects())
    if (auto* subreport = dynamic_cast<TktxSubreport*>(obj); subreport && subreport->Page())
      ApplyTo(subreport->Page());
}
