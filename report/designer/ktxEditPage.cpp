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
#include "report/output/ktxPrinter.h"

namespace {

constexpr Integer kCustomPaper = 256;
constexpr Integer kDefaultBin = 7;

template <class C>
C* PlacePageControl(TForm* form, Integer left, Integer top, Integer width,
                    const AnsiString& caption = "") {
  return PlaceControl<C>(form, form, left, top, width, 21, caption);
}

void SelectNumber(TComboBox* box, TStrings* list, Integer index) {
  box->Items()->Assign(list);
  box->SetItemIndex(index >= 0 ? index : 0);
}

}  // namespace

TktxPageEditorForm::TktxPageEditorForm(TktxDesignerForm* designer)
    : TForm(designer),
      FDesigner(designer),
      FPage(dynamic_cast<TktxReportPage*>(designer->Page)),
      FPrinter(ktxGetPrinters()->GetPrinter()) {
  SetCaption("Настройки страницы"_a);
  SetBorderStyle(bsDialog);
  SetBounds(0, 0, 480, 470);
  SizeCB = PlacePageControl<TComboBox>(this, 8, 8, 220);
  WidthE = PlacePageControl<TEdit>(this, 8, 36, 80);
  HeightE = PlacePageControl<TEdit>(this, 120, 36, 80);
  PortraitRB = PlacePageControl<TRadioButton>(this, 250, 8, 200, "Портретная"_a);
  LandscapeRB = PlacePageControl<TRadioButton>(this, 250, 32, 200, "Альбомная"_a);
  MarginLeftE = PlacePageControl<TEdit>(this, 8, 76, 60);
  MarginTopE = PlacePageControl<TEdit>(this, 80, 76, 60);
  MarginRightE = PlacePageControl<TEdit>(this, 152, 76, 60);
  MarginBottomE = PlacePageControl<TEdit>(this, 224, 76, 60);
  Tray1CB = PlacePageControl<TComboBox>(this, 8, 112, 220);
  Tray2CB = PlacePageControl<TComboBox>(this, 240, 112, 220);
  ColumnsNumberE = PlacePageControl<TEdit>(this, 8, 150, 60);
  ColumnWidthE = PlacePageControl<TEdit>(this, 80, 150, 80);
  ColumnPositionsM = new TMemo(this);
  ColumnPositionsM->SetParent(this);
  ColumnPositionsM->SetBounds(8, 178, 152, 100);
  DuplexCB = PlacePageControl<TComboBox>(this, 240, 150, 220);
  for (const char* key : {"dupDefault", "dupVert", "dupHorz", "dupSimpl"})
    DuplexCB->Items()->Add(GetResources()->Get(key));
  PrintOnPrevCB = PlacePageControl<TCheckBox>(this, 240, 180, 230, "Печатать на пред.странице"_a);
  MirrorMarginsCB = PlacePageControl<TCheckBox>(this, 240, 204, 230, "Зеркальные поля"_a);
  LargeHeightCB = PlacePageControl<TCheckBox>(this, 240, 228, 230, "Большая высота в дизайнере"_a);
  EndlessWidthCB = PlacePageControl<TCheckBox>(this, 240, 252, 230, "Бесконечная ширина"_a);
  EndlessHeightCB = PlacePageControl<TCheckBox>(this, 240, 276, 230, "Бесконечная высота"_a);
  OKB = PlacePageControl<TButton>(this, 300, 420, 75, "ОК"_a);
  OKB->SetModalResult(mrOk);
  OKB->SetDefault(true);
  CancelB = PlacePageControl<TButton>(this, 385, 420, 75, "Отмена"_a);
  CancelB->SetModalResult(mrCancel);
  CancelB->SetCancel(true);

  SizeCB->OnSelect = [this](TObject* sender) { SizeCBClick(sender); };
  PortraitRB->OnClick = [this](TObject* sender) { PortraitRBClick(sender); };
  LandscapeRB->OnClick = PortraitRB->OnClick;
  WidthE->OnChange = [this](TObject* sender) { WidthEChange(sender); };
  HeightE->OnChange = WidthE->OnChange;
  ColumnsNumberE->OnChange = [this](TObject* sender) { UpDown1Click(sender); };
  OnShow = [this](TObject* sender) { FormShow(sender); };
  OnHide = [this](TObject* sender) { FormHide(sender); };
}

AnsiString TktxPageEditorForm::ShowMm(bool isX, Extended mm) const {
  return FloatToStrTwoPlaces(FDesigner->MmToUnits(isX, mm));
}

Extended TktxPageEditorForm::ReadMm(bool isX, const AnsiString& text) const {
  return FDesigner->UnitsToMm(isX, TextToFloat(text));
}

void TktxPageEditorForm::FormShow(TObject*) {
  FUpdating = true;
  TryFinally([this] { Fill(); }, [this] { FUpdating = false; });
}

void TktxPageEditorForm::Fill() {
  FPrinter->LoadCapabilities();
  Integer paper = FPrinter->IndexOfPaper(FPage->PaperSize);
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
  ColumnsNumberE->SetText(IntToStr(FPage->Columns()));
  ColumnWidthE->SetText(ShowMm(true, FPage->ColumnWidth));
  ColumnPositionsM->Lines()->Clear();
  for (Integer i = 0; i < FPage->ColumnPositions()->Count(); ++i)
    ColumnPositionsM->Lines()->Add(ShowMm(true, TextToFloat(FPage->ColumnPositions()->Strings(i))));
  PrintOnPrevCB->SetChecked(FPage->PrintOnPreviousPage);
  MirrorMarginsCB->SetChecked(FPage->MirrorMargins);
  EndlessHeightCB->SetChecked(FPage->EndlessHeight);
  EndlessWidthCB->SetChecked(FPage->EndlessWidth);
  LargeHeightCB->SetChecked(FPage->LargeDesignHeight);
  DuplexCB->SetItemIndex(Integer(FPage->Duplex));
  PortraitRBClick(this);
}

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
  FUpdating = true;
  TryFinally(
      [this] {
        WidthE->SetText(ShowMm(true, FPrinter->PaperWidth));
        HeightE->SetText(ShowMm(false, FPrinter->PaperHeight));
      },
      [this] { FUpdating = false; });
}

void TktxPageEditorForm::PortraitRBClick(TObject*) {
  SizeCBClick(this);
}

void TktxPageEditorForm::WidthEChange(TObject*) {
  if (!FUpdating)
    SizeCB->SetItemIndex(0);
}

void TktxPageEditorForm::UpDown1Click(TObject*) {
  if (FUpdating)
    return;
  Integer n = StrToIntDef(ColumnsNumberE->Text(), 0);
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

void TktxPageEditorForm::ApplyTo(TktxReportPage* page) {
  page->SetOrientation(PortraitRB->Checked() ? poPortrait : poLandscape);
  page->AssignPaper(FPrinter->PaperNumberByName(SizeCB->Caption()), ReadMm(true, WidthE->Text()),
                    ReadMm(false, HeightE->Text()));
  page->LeftMargin = ReadMm(true, MarginLeftE->Text());
  page->RightMargin = ReadMm(true, MarginRightE->Text());
  page->TopMargin = ReadMm(false, MarginTopE->Text());
  page->BottomMargin = ReadMm(false, MarginBottomE->Text());
  page->Bin = FPrinter->BinNumberByName(Tray1CB->Caption());
  page->BinOtherPages = FPrinter->BinNumberByName(Tray2CB->Caption());
  page->SetColumns(StrToIntDef(ColumnsNumberE->Text(), 0));
  page->ColumnWidth = ReadMm(true, ColumnWidthE->Text());
  page->ColumnPositions()->Clear();
  for (Integer i = 0; i < ColumnPositionsM->Lines()->Count(); ++i)
    page->ColumnPositions()->Add(
        FloatToStrTwoPlaces(ReadMm(true, ColumnPositionsM->Lines()->Strings(i))));
  page->PrintOnPreviousPage = PrintOnPrevCB->Checked();
  page->MirrorMargins = MirrorMarginsCB->Checked();
  page->EndlessWidth = EndlessWidthCB->Checked();
  page->EndlessHeight = EndlessHeightCB->Checked();
  page->LargeDesignHeight = LargeHeightCB->Checked();
  page->Duplex = TktxDuplexMode(DuplexCB->ItemIndex() < 0 ? 0 : DuplexCB->ItemIndex());
}

void TktxPageEditorForm::FormHide(TObject*) {
  if (ModalResult() != mrOk)
    return;
  ApplyTo(FPage);
  for (TktxComponent* obj : FPage->AllObjects())
    if (auto* subreport = dynamic_cast<TktxSubreport*>(obj); subreport && subreport->Page())
      ApplyTo(subreport->Page());
}
