/*
 * Asks for the printer, pages, copies and sheet layout of a print job. The constructor builds the
 * controls and fills the lists; FormShow then loads the public fields into them, and FormHide
 * reads them back after OK, so callers set the fields before showing the window and read them when
 * it has closed. Picking a printer switches the selection shared by the whole program at once,
 * which is why the earlier index is kept and restored when the window closes without OK.
 */
#include "report/output/ktxPrintDialog.h"

#include <QImage>

#include "platform/runtime/SysUtils.h"
#include "platform/ui/ControlPlacing.h"
#include "platform/ui/Messages.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxUtils.h"
#include "report/output/ktxPrinter.h"

namespace {

template <class C>
C* PlacePrintControl(TWinControl* parent, Integer left, Integer top, Integer width, Integer height,
                     const AnsiString& caption = "") {
  return PlaceControl<C>(parent, parent, left, top, width, height, caption);
}

// The order of the names matters: the dialog stores and compares the entries by index, so a new
// name in the middle would change the meaning of those after it.
TComboBox* PlaceList(TWinControl* parent, Integer left, Integer top, Integer width,
                     std::initializer_list<const char*> itemNames) {
  auto* list = PlacePrintControl<TComboBox>(parent, left, top, width, 21);
  list->SetStyle(csDropDownList);
  for (const char* name : itemNames)
    list->Items()->Add(GetResources()->Get(name));
  return list;
}

}  // namespace

TktxPrintDialog::TktxPrintDialog(TComponent* owner) : TForm(owner) {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(557);
  SetClientHeight(333);
  SetKeyPreview(true);
  Font()->SetName("Tahoma");
  Font()->SetSize(8);
  SetCaption(GetResourceString(200));
  // FillLists places its lists in the group boxes made here, and PrintersCBClick below needs the
  // paper list made by FillLists, so this order must stay.
  CreateControls();
  FillLists();
  OnShow = [this](TObject* sender) { FormShow(sender); };
  OnHide = [this](TObject* sender) { FormHide(sender); };
  OnKeyDown = [this](TObject* sender, Word& key, TShiftState shift) {
    FormKeyDown(sender, key, shift);
  };

  TktxPrinters* printers = ktxGetPrinters();
  PrintersCB->Items()->Assign(printers->PrinterNames());
  PrintersCB->SetItemIndex(printers->PrinterIndex());
  // Called by hand to show the port and papers of the current printer before the reader touches
  // the list.
  PrintersCBClick(this);
  // FormHide goes back to this printer when the dialog is closed without OK.
  PrinterIndexBefore = printers->PrinterIndex();
  CollateCBClick(this);
}

TktxPrintDialog::~TktxPrintDialog() = default;

void TktxPrintDialog::CreateControls() {
  Label12 = PlacePrintControl<TLabel>(this, 8, 4, 100, 13, GetResourceString(201));
  NameL = PlacePrintControl<TLabel>(this, 16, 26, 40, 13, GetResourceString(212));
  PrintersCB = PlacePrintControl<TComboBox>(this, 60, 22, 300, 21);
  PrintersCB->SetStyle(csOwnerDrawFixed);
  if (Screen && Screen->PixelsPerInch() > 96)
    PrintersCB->SetItemHeight(19);
  PrintersCB->OnClick = [this](TObject* sender) { PrintersCBClick(sender); };
  PrintersCB->OnDrawItem = [this](TWinControl* c, Integer i, const TRect& r, TOwnerDrawState s) {
    PrintersCBDrawItem(c, i, r, s);
  };
  PropButton = PlacePrintControl<TButton>(this, 368, 20, 90, 25, GetResourceString(209));
  PropButton->OnClick = [this](TObject* sender) { PropButtonClick(sender); };
  WhereL = PlacePrintControl<TLabel>(this, 16, 52, 40, 13, GetResourceString(208));
  WhereL1 = PlacePrintControl<TLabel>(this, 60, 52, 300, 13);
  FileCB = PlacePrintControl<TCheckBox>(this, 368, 50, 150, 17, GetResourceString(210));

  Label1 = PlacePrintControl<TLabel>(this, 8, 80, 100, 13, GetResourceString(202));
  AllRB = PlacePrintControl<TRadioButton>(this, 16, 100, 150, 17, GetResourceString(3));
  AllRB->SetChecked(true);
  CurPageRB = PlacePrintControl<TRadioButton>(this, 16, 120, 150, 17, GetResourceString(4));
  PageNumbersRB = PlacePrintControl<TRadioButton>(this, 16, 140, 70, 17, GetResourceString(5));
  // FormShow can check this button before the window is on screen, and a hidden window cannot take
  // the focus. The edit's OnEnter does the reverse, so button and edit select each other.
  PageNumbersRB->OnClick = [this](TObject*) {
    if (Visible())
      PageNumbersE->SetFocus();
  };
  PageNumbersE = PlacePrintControl<TEdit>(this, 90, 138, 170, 21);
  PageNumbersE->OnEnter = [this](TObject*) { PageNumbersRB->SetChecked(true); };
  // The hint wraps within its own box: a label sized to its text would run
  // on under the copies group in one line.
  DescrL = PlacePrintControl<TLabel>(this, 16, 164, 250, 40);
  DescrL->SetAutoSize(false);
  DescrL->SetWordWrap(true);
  DescrL->SetCaption(GetResourceString(9));

  Label2 = PlacePrintControl<TLabel>(this, 288, 80, 100, 13, GetResourceString(205));
  CopiesL = PlacePrintControl<TLabel>(this, 296, 102, 80, 13, GetResourceString(203));
  CopiesE = PlacePrintControl<TEdit>(this, 380, 98, 50, 21);
  CopiesE->SetText("1");
  CopiesE->SetNumbersOnly(true);
  UpDown1 = PlacePrintControl<TUpDown>(this, 430, 98, 16, 21);
  UpDown1->SetMin(1);
  UpDown1->SetMax(1000);
  UpDown1->SetAssociate(CopiesE);
  CollateCB = PlacePrintControl<TCheckBox>(this, 296, 130, 150, 17, GetResourceString(204));
  CollateCB->SetChecked(true);
  CollateCB->OnClick = [this](TObject* sender) { CollateCBClick(sender); };
  CopiesPB = PlacePrintControl<TPaintBox>(this, 460, 100, 90, 50);
  CopiesPB->OnPaint = [this](TObject* sender) { CopiesPBPaint(sender); };
  // Both images stay hidden and only hold their pictures; CopiesPBPaint draws the one that suits
  // the collate box.
  CollateImg = PlacePrintControl<TImage>(this, 460, 100, 90, 50);
  CollateImg->SetVisible(false);
  CollateImg->Picture()->Bitmap()->SetImage(QImage(":/report/pictures/Collate.png"));
  NonCollateImg = PlacePrintControl<TImage>(this, 460, 100, 90, 50);
  NonCollateImg->SetVisible(false);
  NonCollateImg->Picture()->Bitmap()->SetImage(QImage(":/report/pictures/NonCollate.png"));

  OtherGB = PlacePrintControl<TGroupBox>(this, 8, 210, 270, 90, GetResourceString(207));
  PrintL = PlacePrintControl<TLabel>(OtherGB, 8, 20, 80, 13, GetResourceString(206));
  OrderL = PlacePrintControl<TLabel>(OtherGB, 8, 44, 80, 13, GetResourceString(211));
  DuplexL = PlacePrintControl<TLabel>(OtherGB, 8, 68, 80, 13, GetResourceString(216));
  ScaleGB = PlacePrintControl<TGroupBox>(this, 288, 160, 262, 140, GetResourceString(213));
  PagSizeL = PlacePrintControl<TLabel>(ScaleGB, 8, 80, 200, 13, GetResourceString(214));

  OkB = PlacePrintControl<TButton>(this, 394, 304, 75, 25, GetResourceString(1));
  OkB->SetDefault(true);
  OkB->SetModalResult(mrOk);
  CancelB = PlacePrintControl<TButton>(this, 474, 304, 75, 25, GetResourceString(2));
  CancelB->SetCancel(true);
  CancelB->SetModalResult(mrCancel);
  FileDlg = new TSaveDialog(this);
  FileDlg->SetTitle(GetResourceString(507));
  FileDlg->SetFilter(GetResourceString(510));
  PrintModeIL = new TImageList(this);
  // The picture strip is cut into cells of 64 by 32, whose index must match the entry of
  // PrintModeCB. If the picture does not load, the list stays empty and the modes show as text
  // only.
  PrintModeIL->SetSize(64, 32);
  TBitmap modes;
  modes.SetImage(QImage(":/report/pictures/PrintModes.png"));
  if (!modes.Empty())
    PrintModeIL->AddMasked(&modes, clDefault);
}

void TktxPrintDialog::FillLists() {
  PrintPagesCB = PlaceList(OtherGB, 96, 16, 160, {"ppAll", "ppOdd", "ppEven"});
  PrintPagesCB->SetItemIndex(0);
  OrderCB = PlaceList(OtherGB, 96, 40, 160, {"poDirect", "poReverse"});
  DuplexCB = PlaceList(OtherGB, 96, 64, 160, {"dupDefault", "dupVert", "dupHorz", "dupSimpl"});
  DuplexCB->SetItemIndex(0);
  PrintModeCB = PlaceList(ScaleGB, 8, 20, 244, {"pmDefault", "pmSplit", "pmJoin", "pmScale"});
  // PlaceList makes a plain drop-down list; this one draws its own entries. A height of 34 holds
  // the 32-pixel picture with one pixel above and below.
  PrintModeCB->SetStyle(csOwnerDrawFixed);
  PrintModeCB->SetItemHeight(34);
  // The chosen mode shows whole with its picture, as in the drop-down list.
  PrintModeCB->SetHeight(40);
  PrintModeCB->OnClick = [this](TObject* sender) { PrintModeCBClick(sender); };
  PrintModeCB->OnDrawItem = [this](TWinControl* c, Integer i, const TRect& r, TOwnerDrawState s) {
    PrintModeCBDrawItem(c, i, r, s);
  };
  // Left empty here, as the papers depend on the printer; PrintersCBClick fills it.
  PagPageSizeCB = PlaceList(ScaleGB, 8, 100, 244, {});
}

// Turns a paper number into its place in PagPageSizeCB, which differs from the printer's list by
// an added first entry and the removed entry 256. A paper at 5 with 256 at 0 stays at 5 (5 + 1 -
// 1); with no 256 before it, it moves to 6. A paper the printer does not know gives 0, the default
// entry.
Integer TktxPrintDialog::PaperItemIndex(Integer paper) const {
  TktxCustomPrinter* printer = ktxGetPrinters()->GetPrinter();
  const Integer index = printer->IndexOfPaper(paper);
  if (index < 0)
    return 0;
  const Integer custom = printer->IndexOfPaper(256);
  return index + 1 - (custom >= 0 && custom < index ? 1 : 0);
}

void TktxPrintDialog::FormShow(TObject*) {
  UpDown1->SetPosition(SmallInt(Copies));
  CopiesE->SetText(IntToStr(Copies));
  CollateCB->SetChecked(Collate);
  CollateCBClick(this);
  PageNumbersE->SetText(PageNumbers);
  // An empty text leaves the choice of pages as it is; any other text selects the page-number
  // button.
  if (!PageNumbers.empty())
    PageNumbersRB->SetChecked(true);
  PrintPagesCB->SetItemIndex(PrintPages);
  OrderCB->SetItemIndex(Reverse ? 1 : 0);
  PrintModeCB->SetItemIndex(PrintMode);
  DuplexCB->SetItemIndex(DuplexChoice);
  // Has to run before the sheet is selected, because it resets or replaces the entry in the paper
  // list and would undo the stored choice.
  PrintModeCBClick(this);
  if (PrintMode != 0)
    PagPageSizeCB->SetItemIndex(PaperItemIndex(PrintOnSheet));
}

void TktxPrintDialog::PrintersCBClick(TObject*) {
  TktxPrinters* printers = ktxGetPrinters();
  // The paper is remembered by number, since its place in the list can differ on the next printer.
  // The name has to be resolved before SetPrinterIndex, while the old printer is still current.
  // Entry 0 is no paper of its own and leaves -1.
  Integer remembered = -1;
  if (PagPageSizeCB->ItemIndex() > 0)
    remembered = printers->GetPrinter()->PaperNumberByName(PagPageSizeCB->Text());
  printers->SetPrinterIndex(PrintersCB->ItemIndex());
  TktxCustomPrinter* printer = printers->GetPrinter();
  if (!printer)
    return;
  WhereL1->SetCaption(printer->PortName);
  PagPageSizeCB->Items()->Assign(printer->PaperList());
  // Entries carry their paper number in the object slot, so 256 is found by that and not by name.
  // Removing it and adding the default entry in front gives the order that PaperItemIndex reckons
  // with.
  const Integer custom = PagPageSizeCB->Items()->IndexOfObject(
      reinterpret_cast<TObject*>(static_cast<std::intptr_t>(256)));
  if (custom >= 0)
    PagPageSizeCB->Items()->Delete(custom);
  PagPageSizeCB->Items()->Insert(0, GetResources()->Get("pgDefault"));
  // The paper chosen before is selected again if the new printer has it; otherwise the default
  // entry is.
  PagPageSizeCB->SetItemIndex(remembered == -1 ? 0 : PaperItemIndex(remembered));
}

void TktxPrintDialog::PrintModeCBClick(TObject*) {
  // The first mode, or none selected, uses no separate sheet size, so the paper list goes back to
  // its default entry and is locked.
  if (PrintModeCB->ItemIndex() <= 0) {
    PagPageSizeCB->SetItemIndex(0);
    PagPageSizeCB->SetEnabled(false);
    return;
  }
  PagPageSizeCB->SetEnabled(true);
  if (PagPageSizeCB->ItemIndex() == 0)
    PagPageSizeCB->SetItemIndex(ktxGetPrinters()->GetPrinter()->IndexOfPaper(9));
}

void TktxPrintDialog::PropButtonClick(TObject*) {
  TktxCustomPrinter* printer = ktxGetPrinters()->GetPrinter();
  printer->ShowPrinterProperties();
  const Integer chosen = printer->ChosenDuplex;
  // The printer's numbers are mapped to the list's order: 2 becomes 1, 3 becomes 2 and 1 becomes
  // 3. A value of 0 gives -1 and leaves the present choice alone.
  const Integer choice = chosen == 1 ? 3 : chosen - 1;
  if (choice > 0) {
    DuplexChoice = choice;
    DuplexCB->SetItemIndex(choice);
  }
}

void TktxPrintDialog::CollateCBClick(TObject*) {
  // Only asks for a repaint; CopiesPBPaint reads the box when it draws.
  CopiesPB->Invalidate();
}

void TktxPrintDialog::CopiesPBPaint(TObject*) {
  TCanvas* canvas = CopiesPB->Canvas();
  canvas->Brush()->SetColor(Color());
  // Clears the box in the form's colour first, as the picture is drawn with transparency and the
  // previous one would show through.
  canvas->FillRect(TRect{0, 0, CopiesPB->Width(), CopiesPB->Height()});
  TImage* image = CollateCB->Checked() ? CollateImg : NonCollateImg;
  TBitmap* bitmap = image->Picture()->Bitmap();
  if (!bitmap->Empty())
    DrawBitmapTransparent(canvas, 0, 0, bitmap);
}

void TktxPrintDialog::PrintersCBDrawItem(TWinControl*, Integer index, const TRect& rect,
                                         TOwnerDrawState) {
  TCanvas* canvas = PrintersCB->Canvas();
  canvas->FillRect(rect);
  TImageList* images = GetResources()->GetPreviewImages();
  // Picture 2 exists only in a list of at least three; without it the name is still drawn at the
  // same place.
  if (images->Count() > 2)
    images->Draw(canvas, rect.Left + 2, rect.Top, 2);
  canvas->TextOut(rect.Left + 24, rect.Top + 1, PrintersCB->Items()->Strings(index));
}

void TktxPrintDialog::PrintModeCBDrawItem(TWinControl*, Integer index, const TRect& rect,
                                          TOwnerDrawState) {
  TCanvas* canvas = PrintModeCB->Canvas();
  canvas->FillRect(rect);
  if (index < PrintModeIL->Count())
    PrintModeIL->Draw(canvas, rect.Left + 2, rect.Top + 1, index);
  // 74 is the picture's left offset of 2, its width of 64 and 8 pixels of space.
  canvas->TextOut(rect.Left + 74, rect.Top + 10, PrintModeCB->Items()->Strings(index));
}

void TktxPrintDialog::FormKeyDown(TObject*, Word& key, TShiftState) {
  if (key == VK_F1)
    GetResources()->Help(this);
}

void TktxPrintDialog::FormHide(TObject*) {
  TktxPrinters* printers = ktxGetPrinters();
  if (ModalResult() == mrOk) {
    TktxCustomPrinter* printer = printers->GetPrinter();
    // The printer object outlives the dialog, so a file name from an earlier print must go, or
    // this job would be sent to that file again.
    printer->OutputFile.clear();
    if (FileCB->Checked()) {
      if (FileDlg->Execute())
        printer->OutputFile = ChangeFileExt(FileDlg->FileName(), ".prn");
      else
        SetModalResult(mrCancel);
    }
  } else {
    printers->SetPrinterIndex(PrinterIndexBefore);
  }
  // Tested again because the file dialog may have turned OK into a cancel.
  if (ModalResult() != mrOk)
    return;
  // The window is hidden on its way out of the modal loop, where an error
  // cannot pass; a copies text that is no number is reported here and
  // nothing is printed.
  try {
    // Read before the other fields are written, so a bad number leaves every one of them as the
    // caller set it.
    Copies = StrToInt(CopiesE->Text());
  } catch (const Exception&) {
    SetModalResult(mrCancel);
    Application->HandleException(this);
    return;
  }
  Collate = CollateCB->Checked();
  // The three buttons end up in one text: empty for all pages, a single number for the current
  // page, or the list as typed.
  if (AllRB->Checked())
    PageNumbers.clear();
  else if (CurPageRB->Checked())
    PageNumbers = IntToStr(CurrentPage);
  else
    PageNumbers = PageNumbersE->Text();
  // List positions are stored as they are, and FormShow sets them back the same way.
  PrintPages = PrintPagesCB->ItemIndex();
  DuplexChoice = DuplexCB->ItemIndex();
  Reverse = OrderCB->ItemIndex() == 1;
  PrintMode = PrintModeCB->ItemIndex();
  PrintOnSheet = printers->GetPrinter()->PaperNumberByName(PagPageSizeCB->Text());
}
