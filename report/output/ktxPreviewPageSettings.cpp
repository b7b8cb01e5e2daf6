/*
 * Edits the paper, orientation and margins of one report page in a dialog. The constructor only
 * builds the controls; FormShow copies the page into them and FormHide writes them back, but only
 * after OK, so the page stays as it was while the window is open. The page holds millimetres, and
 * Shown and Typed convert at the edits. Picking a paper or an orientation sends the typed size
 * through the current printer object and shows what that object then holds. FUpdating keeps the
 * handlers from reacting to changes the code itself makes.
 */
#include "report/output/ktxPreviewPageSettings.h"

#include <QImage>

#include <cstdint>

#include "platform/runtime/Exceptions.h"
#include "platform/runtime/IniFiles.h"
#include "platform/ui/ControlPlacing.h"
#include "platform/ui/Messages.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxUtils.h"
#include "report/output/ktxPrinter.h"

namespace {

// The parent is passed as owner too, so a control in a group box belongs to that box and not to
// the form.
template <class C>
C* PlaceSetting(TWinControl* parent, Integer left, Integer top, Integer width, Integer height,
                const AnsiString& caption = "") {
  return PlaceControl<C>(parent, parent, left, top, width, height, caption);
}

// The paper of the entry chosen in the list, by its number: two papers may
// share a name (those of the paper table have none).
Integer ChosenPaper(TComboBox* sizes) {
  // With no entry selected, the text of the box is looked up among the current printer's papers
  // instead.
  const Integer index = sizes->ItemIndex();
  if (index < 0)
    return ktxGetPrinters()->GetPrinter()->PaperNumberByName(sizes->Text());
  // The object slot of an entry holds the paper number itself, cast to a pointer; it must not be
  // dereferenced or freed.
  return Integer(reinterpret_cast<std::intptr_t>(sizes->Items()->Objects(index)));
}

}  // namespace

// The image is owned by the owner of parent, which for the group box in this dialog is the form.
// Its size comes from the loaded picture, so a replaced picture needs no new numbers here.
TImage* NewOrientationPicture(TWinControl* parent, Integer left, Integer top, bool landscape) {
  const QImage picture(landscape ? QStringLiteral(":/report/pictures/Landscape.png")
                                 : QStringLiteral(":/report/pictures/Portrait.png"));
  auto* image =
      PlaceControl<TImage>(parent->Owner(), parent, left, top, picture.width(), picture.height());
  image->Picture()->Bitmap()->SetImage(picture);
  image->SetTransparent(true);
  return image;
}

// Units 0, 2 and 3 all come out in centimetres: 210 mm gives 21 in each of them, while 25.4 mm
// gives 1 in unit 1. A unit outside 0 to 3 gives 0. Keep FromUnits its inverse, since the dialog
// reads back the texts it has shown.
Extended ToUnits(Extended mm, Integer unit) {
  switch (unit) {
    case 1:
      return mm / 25.4L;
    case 0:
    case 2:
    case 3:
      return mm / 10;
    default:
      return 0;
  }
}

// Undoes ToUnits: 21 becomes 210 mm in units 0, 2 and 3, and 8.5 becomes 215.9 mm in unit 1.
Extended FromUnits(Extended value, Integer unit) {
  switch (unit) {
    case 1:
      return value * 25.4L;
    case 0:
    case 2:
    case 3:
      return value * 10;
    default:
      return 0;
  }
}

TktxPageSettingsForm::TktxPageSettingsForm(TComponent* owner, TktxReportPage* page,
                                           TktxReport* report)
    : TForm(owner), FPage(page), FReport(report) {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(286);
  SetClientHeight(359);
  // Lets the form's OnKeyDown see F1 before the focused control does.
  SetKeyPreview(true);
  Font()->SetName("Tahoma");
  Font()->SetSize(8);
  SetCaption(GetResourceString(400));

  SizeL = PlaceSetting<TGroupBox>(this, 8, 4, 270, 100, GetResourceString(403));
  SizeCB = PlaceSetting<TComboBox>(SizeL, 8, 18, 254, 21);
  SizeCB->SetStyle(csDropDownList);
  SizeCB->OnClick = [this](TObject* sender) { SizeCBClick(sender); };
  WidthL = PlaceSetting<TLabel>(SizeL, 8, 50, 60, 13, GetResourceString(401));
  WidthE = PlaceSetting<TEdit>(SizeL, 72, 46, 60, 21);
  UnitL1 = PlaceSetting<TLabel>(SizeL, 136, 50, 20, 13);
  HeightL = PlaceSetting<TLabel>(SizeL, 8, 76, 60, 13, GetResourceString(402));
  HeightE = PlaceSetting<TEdit>(SizeL, 72, 72, 60, 21);
  UnitL2 = PlaceSetting<TLabel>(SizeL, 136, 76, 20, 13);
  for (TEdit* edit : {WidthE, HeightE})
    edit->OnChange = [this](TObject* sender) { WidthEChange(sender); };

  OrientationL = PlaceSetting<TGroupBox>(this, 8, 108, 270, 64, GetResourceString(404));
  PortraitRB = PlaceSetting<TRadioButton>(OrientationL, 8, 18, 120, 17, GetResourceString(410));
  PortraitRB->SetChecked(true);
  LandscapeRB = PlaceSetting<TRadioButton>(OrientationL, 8, 40, 120, 17, GetResourceString(411));
  PortraitImg = NewOrientationPicture(OrientationL, 220, 16, false);
  LandscapeImg = NewOrientationPicture(OrientationL, 216, 20, true);
  for (TRadioButton* button : {PortraitRB, LandscapeRB})
    button->OnClick = [this](TObject* sender) { PortraitRBClick(sender); };

  MarginsL = PlaceSetting<TGroupBox>(this, 8, 176, 270, 80, GetResourceString(409));
  // Each row carries the addresses of three members for the loop to fill. The unit label starts at
  // 106, four pixels past the edit, which ends at 52 + 50; both labels sit 4 pixels lower than the
  // edit to line up with its text.
  const struct {
    TLabel** Label;
    TEdit** Edit;
    TLabel** Unit;
    Integer Text, Left, Top;
  } margins[] = {{&LeftL, &MarginLeftE, &UnitL3, 405, 8, 20},
                 {&TopL, &MarginTopE, &UnitL4, 406, 140, 20},
                 {&RightL, &MarginRightE, &UnitL5, 407, 8, 48},
                 {&BottomL, &MarginBottomE, &UnitL6, 408, 140, 48}};
  for (const auto& m : margins) {
    *m.Label = PlaceSetting<TLabel>(MarginsL, m.Left, m.Top + 4, 50, 13, GetResourceString(m.Text));
    *m.Edit = PlaceSetting<TEdit>(MarginsL, m.Left + 52, m.Top, 50, 21);
    *m.Unit = PlaceSetting<TLabel>(MarginsL, m.Left + 106, m.Top + 4, 20, 13);
  }

  OtherL = PlaceSetting<TGroupBox>(this, 8, 260, 270, 60, GetResourceString(412));
  ApplyToCurRB = PlaceSetting<TRadioButton>(OtherL, 8, 16, 250, 17, GetResourceString(413));
  ApplyToCurRB->SetChecked(true);
  ApplyToAllRB = PlaceSetting<TRadioButton>(OtherL, 8, 36, 250, 17, GetResourceString(414));

  OKB = PlaceSetting<TButton>(this, 122, 328, 75, 25, GetResourceString(1));
  OKB->SetDefault(true);
  OKB->SetModalResult(mrOk);
  CancelB = PlaceSetting<TButton>(this, 203, 328, 75, 25, GetResourceString(2));
  CancelB->SetCancel(true);
  CancelB->SetModalResult(mrCancel);

  OnShow = [this](TObject* sender) { FormShow(sender); };
  OnHide = [this](TObject* sender) { FormHide(sender); };
  OnKeyDown = [this](TObject*, Word& key, TShiftState) {
    if (key == VK_F1)
      GetResources()->Help(this);
  };
}

AnsiString TktxPageSettingsForm::Shown(Extended mm) const {
  return FloatToStrTwoPlaces(ToUnits(mm, FUnit));
}

Extended TktxPageSettingsForm::Typed(TEdit* edit) const {
  return FromUnits(TextToFloat(edit->Text()), FUnit);
}

void TktxPageSettingsForm::FormShow(TObject*) {
  // Filling the controls can fire their own handlers; unguarded, WidthEChange would move the paper
  // list and SizeCBClick would overwrite the sizes being loaded from the page.
  FUpdating = true;
  if (FReport) {
    const auto ini = FReport->GetIniFile();
    // The unit the designer keeps in its own section of the settings.
    FUnit = ini->ReadInteger("Form4.TktxDesignerForm", "Units", 0);
  }
  const AnsiString unitText = FUnit == 1 ? GetResources()->Get("uInch")
                              : (FUnit == 0 || FUnit == 2 || FUnit == 3)
                                  ? GetResources()->Get("uCm")
                                  : AnsiString();
  for (TLabel* label : {UnitL1, UnitL2, UnitL3, UnitL4, UnitL5, UnitL6})
    label->SetCaption(unitText);
  TktxCustomPrinter* printer = ktxGetPrinters()->GetPrinter();
  SizeCB->Items()->Assign(printer->PaperList());
  // A paper the current printer does not list is shown as entry 256. If that is missing too, the
  // index stays negative, nothing is selected and ChosenPaper goes by the text.
  Integer index = printer->IndexOfPaper(FPage->PaperSize);
  if (index < 0)
    index = printer->IndexOfPaper(256);
  SizeCB->SetItemIndex(index);
  WidthE->SetText(Shown(FPage->PaperWidth));
  HeightE->SetText(Shown(FPage->PaperHeight));
  PortraitRB->SetChecked(FPage->Orientation() == poPortrait);
  LandscapeRB->SetChecked(FPage->Orientation() == poLandscape);
  MarginLeftE->SetText(Shown(FPage->LeftMargin));
  MarginRightE->SetText(Shown(FPage->RightMargin));
  MarginTopE->SetText(Shown(FPage->TopMargin));
  MarginBottomE->SetText(Shown(FPage->BottomMargin));
  // Called while FUpdating is still set, so it only switches the two pictures: the SizeCBClick
  // inside it returns at once and the page's own size stays in the edits.
  PortraitRBClick(this);
  FUpdating = false;
}

void TktxPageSettingsForm::PortraitRBClick(TObject*) {
  PortraitImg->SetVisible(PortraitRB->Checked());
  LandscapeImg->SetVisible(LandscapeRB->Checked());
  SizeCBClick(this);
}

void TktxPageSettingsForm::SizeCBClick(TObject*) {
  if (FUpdating)
    return;
  FUpdating = true;
  TktxCustomPrinter* printer = ktxGetPrinters()->GetPrinter();
  const Integer paper = ChosenPaper(SizeCB);
  const Extended w = Typed(WidthE), h = Typed(HeightE);
  const TPrinterOrientation orientation = PortraitRB->Checked() ? poPortrait : poLandscape;
  // For paper 256 the two typed sizes change places, so 210 by 297 is passed as 297 by 210; other
  // papers pass them in the order shown.
  if (paper == 256)
    printer->ApplyViewPaper(paper, h, w, orientation);
  else
    printer->ApplyViewPaper(paper, w, h, orientation);
  // The printer object has the last word on the size; the guard keeps these two writes from moving
  // the paper list through WidthEChange.
  WidthE->SetText(Shown(printer->PaperWidth));
  HeightE->SetText(Shown(printer->PaperHeight));
  FUpdating = false;
}

void TktxPageSettingsForm::WidthEChange(TObject*) {
  if (FUpdating)
    return;
  FUpdating = true;
  // Serves both size edits: a size typed by hand no longer belongs to the paper picked, so the
  // list goes to its first entry. The guard stops SizeCBClick from replacing the text being typed.
  SizeCB->SetItemIndex(0);
  FUpdating = false;
}

void TktxPageSettingsForm::FormHide(TObject*) {
  if (ModalResult() != mrOk)
    return;
  // The window is hidden on its way out of the modal loop, where an error
  // cannot pass: a size that is no number is reported, in the reader's
  // words and naming what was typed, and the page is left as it is.
  const auto checkSize = [](const TEdit* edit) {
    try {
      TextToFloat(edit->Text());
    } catch (const EConvertError&) {
      throw Exception(Format(GetResources()->Get("psBadSize"), {TVarRec(edit->Text())}));
    }
  };
  try {
    // All six texts are tested before the first setter runs, so a bad bottom margin cannot leave
    // the page with a new width and old margins.
    for (TEdit* edit : {WidthE, HeightE, MarginLeftE, MarginRightE, MarginTopE, MarginBottomE})
      checkSize(edit);
  } catch (const Exception&) {
    // The result turns into mrCancel, so the window does not report an accepted page that was
    // never written.
    SetModalResult(mrCancel);
    Application->HandleException(this);
    return;
  }
  FPage->SetOrientation(PortraitRB->Checked() ? poPortrait : poLandscape);
  FPage->SetPaperWidth(Typed(WidthE));
  FPage->SetPaperHeight(Typed(HeightE));
  FPage->SetPaperSize(ChosenPaper(SizeCB));
  FPage->LeftMargin = Typed(MarginLeftE);
  FPage->RightMargin = Typed(MarginRightE);
  FPage->TopMargin = Typed(MarginTopE);
  FPage->BottomMargin = Typed(MarginBottomE);
  // Comes last, so that the page's children are aligned to the new size and margins.
  FPage->AlignChildren();
}
