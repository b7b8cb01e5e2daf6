/*
 * Registers the published properties of the report, dialog and data pages during static
 * initialisation, then implements those pages. A report page keeps its paper and margins in paper
 * units and derives its component size from them through kt01cm, so code that changes the paper
 * ends by recomputing that size. Its background colour, frame and picture live in one inner
 * picture view. A dialog page wraps a real window: its bounds setters push values to the window,
 * while window events copy bounds back and run the report's script handlers. Those handlers are
 * bound when the dialog is shown modally.
 */
#include "report/engine/ktxPage.h"

#include <cmath>

#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxDataSets.h"
#include "report/engine/ktxDialogControl.h"
#include "report/engine/ktxPaperTable.h"
#include "report/engine/ktxPictureView.h"
#include "report/engine/ktxPrintTarget.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxRes.h"
#include "script/Items.h"

RUNTIME_ENUM_TYPE(TFormBorderStyle, bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow,
                  bsSizeToolWin)
RUNTIME_ENUM_TYPE(TPosition, poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly,
                  poScreenCenter, poDesktopCenter, poMainFormCenter, poOwnerFormCenter)
RUNTIME_ENUM_TYPE(TWindowState, wsNormal, wsMinimized, wsMaximized)

namespace {

// Rounds by the current floating-point mode, which by default sends halves to the even neighbour:
// 2.5 gives 2 and 3.5 gives 4.
Integer PageRounded(Extended value) {
  return Integer(std::nearbyint(value));
}

// The member pointer stands in for both getter and setter, so writing such a property changes the
// field and runs no page code. A property that must resize the page or update the window needs a
// real setter instead.
TPropInfo PageFlag(const char* name, bool TktxReportPage::*field, bool byDefault) {
  return Property(name, field, field).Default(byDefault);
}

TPropInfo PageEvent(const char* name, AnsiString TktxReportPage::*field) {
  return Property(name, field, field).TypeName("TktxNotifyEvent");
}

TPropInfo PageFloat(const char* name, Extended TktxReportPage::*field) {
  return Property(name, field, field);
}

// The constant exists so that its initialiser runs the registrations. They are joined with &&, so
// a false result stops the ones after it. PaperSize is listed after PaperWidth and PaperHeight,
// whose setters reset the size code to 256; values applied in this order therefore end with the
// stored code.
[[maybe_unused]] const bool kPageProperties =
    RegisterProperties<TktxPage>(
        Property("Font", &TktxComponent::Font, &TktxComponent::SetFont),
        Property("Visible", &TktxComponent::Visible, &TktxComponent::SetVisible).Default(true)) &&
    RegisterProperties<TktxReportPage>(
        Property("Orientation", &TktxReportPage::Orientation, &TktxReportPage::SetOrientation)
            .Default(poPortrait),
        Property("PaperWidth", &TktxReportPage::PaperWidth, &TktxReportPage::SetPaperWidth),
        Property("PaperHeight", &TktxReportPage::PaperHeight, &TktxReportPage::SetPaperHeight),
        Property("PaperSize", &TktxReportPage::PaperSize, &TktxReportPage::SetPaperSize),
        PageFloat("LeftMargin", &TktxReportPage::LeftMargin),
        PageFloat("RightMargin", &TktxReportPage::RightMargin),
        PageFloat("TopMargin", &TktxReportPage::TopMargin),
        PageFloat("BottomMargin", &TktxReportPage::BottomMargin),
        PageFlag("MirrorMargins", &TktxReportPage::MirrorMargins, false),
        Property("Columns", &TktxReportPage::Columns, &TktxReportPage::SetColumns).Default(0),
        PageFloat("ColumnWidth", &TktxReportPage::ColumnWidth),
        Property("ColumnPositions", &TktxReportPage::ColumnPositions,
                 &TktxReportPage::SetColumnPositions),
        Property("Bin", &TktxReportPage::Bin, &TktxReportPage::Bin).Default(7),
        Property("BinOtherPages", &TktxReportPage::BinOtherPages, &TktxReportPage::BinOtherPages)
            .Default(7),
        Property("BackPicture", &TktxReportPage::BackPicture, &TktxReportPage::SetBackPicture),
        PageFlag("BackPictureVisible", &TktxReportPage::BackPictureVisible, true),
        PageFlag("BackPicturePrintable", &TktxReportPage::BackPicturePrintable, true),
        Property("PageCount", &TktxReportPage::PageCount, &TktxReportPage::SetPageCount).Default(1),
        Property("Color", &TktxReportPage::Color, &TktxReportPage::SetColor)
            .TypeName("TColor")
            .Default(clNone),
        Property("DataSet", &TktxReportPage::DataSet, &TktxReportPage::SetDataSet),
        Property("DataSetName", &TktxReportPage::DataSetName, &TktxReportPage::SetDataSetName),
        Property("Duplex", &TktxReportPage::Duplex, &TktxReportPage::Duplex).Default(dmNone),
        Property("Frame", &TktxReportPage::Frame, &TktxReportPage::SetFrame),
        PageFlag("EndlessHeight", &TktxReportPage::EndlessHeight, false),
        PageFlag("EndlessWidth", &TktxReportPage::EndlessWidth, false),
        PageFlag("LargeDesignHeight", &TktxReportPage::LargeDesignHeight, false),
        Property("OutlineText", &TktxReportPage::OutlineText, &TktxReportPage::OutlineText),
        PageFlag("PrintIfEmpty", &TktxReportPage::PrintIfEmpty, true),
        PageFlag("PrintOnPreviousPage", &TktxReportPage::PrintOnPreviousPage, false),
        PageFlag("ResetPageNumbers", &TktxReportPage::ResetPageNumbers, false),
        PageFlag("TitleBeforeHeader", &TktxReportPage::TitleBeforeHeader, true),
        Property("HGuides", &TktxReportPage::HGuides, &TktxReportPage::SetHGuides),
        Property("VGuides", &TktxReportPage::VGuides, &TktxReportPage::SetVGuides),
        PageEvent("OnAfterPrint", &TktxReportPage::OnAfterPrint),
        PageEvent("OnBeforePrint", &TktxReportPage::OnBeforePrint),
        PageEvent("OnManualBuild", &TktxReportPage::OnManualBuild)) &&
    RegisterProperties<TktxDataPage>(
        Property("Left", &TktxComponent::Left, &TktxComponent::SetLeft),
        Property("Top", &TktxComponent::Top, &TktxComponent::SetTop),
        Property("Width", &TktxComponent::Width, &TktxComponent::SetWidth),
        Property("Height", &TktxComponent::Height, &TktxComponent::SetHeight));

TPropInfo DialogEvent(const char* name, AnsiString TktxDialogPage::*field,
                      const char* type = "TktxNotifyEvent") {
  return Property(name, field, field).TypeName(type);
}

// ClientWidth and ClientHeight come after Width and Height. Their setters measure the window again
// and overwrite the page's outer size, so when values are applied in this order the client size
// decides.
[[maybe_unused]] const bool kDialogPageProperties = RegisterProperties<TktxDialogPage>(
    Property("BorderStyle", &TktxDialogPage::BorderStyle, &TktxDialogPage::BorderStyle)
        .Default(bsSizeable),
    Property("Caption", &TktxDialogPage::Caption, &TktxDialogPage::SetCaption),
    Property("Color", &TktxDialogPage::Color, &TktxDialogPage::SetColor)
        .TypeName("TColor")
        .Default(clBtnFace),
    Property("Left", &TktxComponent::Left, &TktxComponent::SetLeft),
    Property("Top", &TktxComponent::Top, &TktxComponent::SetTop),
    Property("Width", &TktxComponent::Width, &TktxComponent::SetWidth),
    Property("Height", &TktxComponent::Height, &TktxComponent::SetHeight),
    Property("ClientWidth", &TktxDialogPage::ClientWidth, &TktxDialogPage::SetClientWidth),
    Property("ClientHeight", &TktxDialogPage::ClientHeight, &TktxDialogPage::SetClientHeight),
    Property("Position", &TktxDialogPage::Position, &TktxDialogPage::Position)
        .Default(poScreenCenter),
    Property("WindowState", &TktxDialogPage::WindowState, &TktxDialogPage::WindowState)
        .Default(wsNormal),
    DialogEvent("OnActivate", &TktxDialogPage::OnActivate),
    DialogEvent("OnClick", &TktxDialogPage::OnClick),
    DialogEvent("OnDeactivate", &TktxDialogPage::OnDeactivate),
    DialogEvent("OnHide", &TktxDialogPage::OnHide), DialogEvent("OnShow", &TktxDialogPage::OnShow),
    DialogEvent("OnResize", &TktxDialogPage::OnResize),
    DialogEvent("OnCloseQuery", &TktxDialogPage::OnCloseQuery, "TktxCloseQueryEvent"),
    DialogEvent("OnKeyDown", &TktxDialogPage::OnKeyDown, "TktxKeyEvent"),
    DialogEvent("OnKeyUp", &TktxDialogPage::OnKeyUp, "TktxKeyEvent"),
    DialogEvent("OnKeyPress", &TktxDialogPage::OnKeyPress, "TktxKeyPressEvent"));

// The comma operator discards whatever RegisterClasses yields and gives the constant a value, so
// the call can run as an initialiser.
[[maybe_unused]] const bool kPageClasses =
    (RegisterClasses<TktxReportPage, TktxDialogPage, TktxDataPage>(), true);

}  // namespace

// ---------------------------------------------------------------------------
// TktxReportPage

TktxReportPage::TktxReportPage(TComponent* owner)
    : TktxPage(owner),
      FBackPictureView(std::make_unique<TktxPictureView>(nullptr)),
      FColumnPositions(std::make_unique<TStringList>()),
      FHGuides(std::make_unique<TStringList>()),
      FVGuides(std::make_unique<TStringList>()) {
  // The view is created with a null owner, so the unique_ptr alone controls its lifetime. clNone
  // matches the default registered for the Color property.
  FBackPictureView->Color = clNone;
  FBackPictureView->KeepAspectRatio = false;
  BaseName = "Page";
  // Goes through the setter so that the paper dimensions and the component size are filled in
  // along with the code.
  SetPaperSize(9);
}

TktxReportPage::~TktxReportPage() {
  // The subreport refers back to this page, so the link is cut before the page is gone.
  if (Subreport)
    Subreport->SetPage(nullptr);
}

// Sizes the component to the whole sheet, margins included, in whole units. AlignChildren switches
// to the area inside the margins for a while and calls this to return.
void TktxReportPage::UpdateSize() {
  SetWidth(PageRounded(PaperWidth * kt01cm));
  SetHeight(PageRounded(PaperHeight * kt01cm));
}

// Codes of 256 and above mean custom paper: the code is stored and the current dimensions stay.
// For a lower code that the lookup doesn't know, the dimensions also stay, but the component size
// is still recomputed.
void TktxReportPage::SetPaperSize(Integer value) {
  PaperSize = value;
  if (value >= 256)
    return;
  Extended width = 0, height = 0;
  if (ktxGetPaperSize(value, width, height)) {
    PaperWidth = width;
    PaperHeight = height;
    // The lookup result is taken as an upright sheet, so landscape swaps it: 210 by 297 is stored
    // as 297 by 210.
    if (FOrientation == poLandscape)
      std::swap(PaperWidth, PaperHeight);
  }
  UpdateSize();
}

void TktxReportPage::SetPaperWidth(Extended value) {
  PaperWidth = RoundTo8Places(value);
  // A width set by hand no longer belongs to a listed paper, so the code becomes custom, even if
  // the new width equals the old one.
  PaperSize = 256;
  UpdateSize();
}

void TktxReportPage::SetPaperHeight(Extended value) {
  PaperHeight = RoundTo8Places(value);
  PaperSize = 256;
  UpdateSize();
}

// Sets code and dimensions together, which the separate setters can't do because they force the
// code to 256. Nothing is swapped for orientation here, so the caller must pass dimensions already
// turned the way the page needs them.
void TktxReportPage::AssignPaper(Integer paperSize, Extended paperWidth, Extended paperHeight) {
  PaperSize = paperSize;
  PaperWidth = RoundTo8Places(paperWidth);
  PaperHeight = RoundTo8Places(paperHeight);
  UpdateSize();
}

void TktxReportPage::SetDefaults() {
  LeftMargin = RightMargin = TopMargin = BottomMargin = 10;
  // The current printer's default paper; A4 portrait without a printer.
  TktxDefaultPaper paper;
  TktxPrinterLayer* printers = KtxPrinterLayer();
  // Both the printer layer and the current printer may be null; in that case paper keeps its
  // initial values.
  if (TktxPrintTarget* printer = printers ? printers->CurrentPrinter() : nullptr)
    printer->GetDefaultPaper(paper);
  PaperSize = paper.PaperSize;
  PaperWidth = paper.Width;
  PaperHeight = paper.Height;
  // Written straight to the field because the dimensions already match this orientation.
  // SetOrientation would swap them once more.
  FOrientation = paper.Orientation;
  UpdateSize();
}

// Turns the sheet by a quarter, with the margins following their edges. Margins of left 10, right
// 20, top 30, bottom 40 become left 30, right 40, top 20, bottom 10 in landscape, and the other
// branch turns them back exactly. Setting the current orientation again changes nothing.
void TktxReportPage::SetOrientation(TPrinterOrientation value) {
  if (value != FOrientation) {
    std::swap(PaperWidth, PaperHeight);
    // All four margins are copied first because the assignments below overwrite values that later
    // ones still need.
    const Extended left = LeftMargin, right = RightMargin, top = TopMargin, bottom = BottomMargin;
    if (value == poLandscape) {
      LeftMargin = top;
      RightMargin = bottom;
      TopMargin = right;
      BottomMargin = left;
    } else {
      LeftMargin = bottom;
      RightMargin = top;
      TopMargin = left;
      BottomMargin = right;
    }
    UpdateSize();
  }
  FOrientation = value;
}

// Splits the width between the margins evenly and lists where the columns start, counted from the
// left margin. Paper 210 wide with margins of 10 and two columns gives a ColumnWidth of 95 and
// positions 0 and 95. Zero or a negative count empties the positions and leaves ColumnWidth as it
// was.
void TktxReportPage::SetColumns(Integer value) {
  FColumns = value;
  FColumnPositions->Clear();
  if (value <= 0)
    return;
  ColumnWidth = (PaperWidth - LeftMargin - RightMargin) / value;
  for (Integer i = 0; i < value; ++i)
    FColumnPositions->Add(FloatToStr(i * ColumnWidth));
}

void TktxReportPage::SetPageCount(Integer value) {
  // Counts below 1 are ignored and the previous count stays.
  if (value >= 1)
    FPageCount = value;
}

TPicture* TktxReportPage::BackPicture() const {
  return FBackPictureView->Picture();
}

void TktxReportPage::SetBackPicture(TPicture* value) {
  FBackPictureView->SetPicture(value);
}

TColor TktxReportPage::Color() const {
  return FBackPictureView->Color;
}

void TktxReportPage::SetColor(TColor value) {
  FBackPictureView->Color = value;
}

TktxFrame* TktxReportPage::Frame() const {
  return FBackPictureView->Frame();
}

void TktxReportPage::SetFrame(TktxFrame* value) {
  FBackPictureView->SetFrame(value);
}

void TktxReportPage::SetDataSet(TktxDataSet* value) {
  // The pointer and the stored name are handed over as a pair, here and in SetDataSetName, so that
  // the helpers can keep them in step.
  SetHeldDataSet(this, FDataSet, FDataSetName, value);
}

AnsiString TktxReportPage::DataSetName() const {
  return HeldDataSetName(FDataSet, FDataSetName);
}

void TktxReportPage::SetDataSetName(const AnsiString& value) {
  SetHeldDataSetName(this, FDataSet, FDataSetName, value);
}

void TktxReportPage::Notification(TComponent* component, TOperation operation) {
  TktxPage::Notification(component, operation);
  // Drops the pointer when the data set is being removed, so it can't dangle. FDataSetName is left
  // untouched.
  if (operation == TOperation::opRemove && component == FDataSet)
    FDataSet = nullptr;
}

// Returns the first direct child whose class is exactly bandClass; a derived class doesn't match.
// The cast is unchecked, so the caller must pass a band class. The result is null when there is no
// such child.
TktxBand* TktxReportPage::FindBand(TClass bandClass) const {
  for (TktxComponent* child : Objects())
    if (child->ClassType() == bandClass)
      return static_cast<TktxBand*>(child);
  return nullptr;
}

void TktxReportPage::ClearGuides() {
  FHGuides->Clear();
  FVGuides->Clear();
}

void TktxReportPage::AlignChildren() {
  // For the duration of the layout the page shrinks to the area inside its margins, because the
  // base alignment and the band sizes below are measured against Width and Height. Paper 210 wide
  // with margins of 10 is laid out as 190 paper units.
  SetWidth((PaperWidth - LeftMargin - RightMargin) * kt01cm);
  SetHeight((PaperHeight - TopMargin - BottomMargin) * kt01cm);
  TktxComponent::AlignChildren();
  // These bands span the whole page even when it has several columns; other horizontal bands get
  // the width of one column.
  auto pageWide = [](TktxBand* band) {
    return ComponentAs<TktxPageHeader>(band) || ComponentAs<TktxPageFooter>(band) ||
           ComponentAs<TktxReportTitle>(band) || ComponentAs<TktxReportSummary>(band) ||
           ComponentAs<TktxOverlay>(band) || ComponentAs<TktxNullBand>(band);
  };
  for (TktxComponent* child : Objects()) {
    auto* band = ComponentAs<TktxBand>(child);
    if (!band)
      continue;
    // A vertical band reaches down to the bottom of the printable area. A horizontal one that
    // isn't limited to a column runs to the right edge: at Left 20 on a page 700 wide it becomes
    // 680 wide.
    if (band->Vertical)
      band->SetHeight(Height() - band->Top());
    else if (FColumns > 1 && !pageWide(band))
      band->SetWidth(ColumnWidth * kt01cm);
    else
      band->SetWidth(Width() - band->Left());
    // Comes after the band has its new size, since its children are aligned within it.
    band->AlignChildren();
  }
  // Restores the full sheet size that was replaced at the start.
  UpdateSize();
}

void TktxReportPage::DrawBackground(TCanvas* canvas, Extended scaleX, Extended scaleY,
                                    Extended offsetX, Extended offsetY) {
  // Refreshed on each draw because the margins can be written directly, without a setter that
  // would resize the view. The size is left unscaled, as the scale factors are passed to Draw,
  // while the margin offsets are scaled here.
  FBackPictureView->SetWidth((PaperWidth - LeftMargin - RightMargin) * kt01cm);
  FBackPictureView->SetHeight((PaperHeight - TopMargin - BottomMargin) * kt01cm);
  // BackPictureVisible governs the whole view, so turning it off also drops the colour and frame.
  // BackPicturePrintable matters only while printing.
  if (BackPictureVisible && (!IsPrinting || BackPicturePrintable))
    FBackPictureView->Draw(canvas, scaleX, scaleY, offsetX + LeftMargin * kt01cm * scaleX,
                           offsetY + TopMargin * kt01cm * scaleY);
}

AnsiString TktxReportPage::GetDescription() const {
  return GetResources()->Get("obRepPage");
}

// ---------------------------------------------------------------------------
// TktxDialogPage

TktxDialogPage::TktxDialogPage(TComponent* owner) : TktxPage(owner) {
  auto* report = dynamic_cast<TktxReport*>(OwnerReport());
  const bool threadSafe = report && report->EngineOptions()->ThreadSafeMode;
  // The tag is changed just while the form is being constructed, when the form receives this page,
  // and then put back so that the user's own value survives.
  const Integer savedTag = Tag();
  if (threadSafe)
    SetTag(318);
  FForm = std::make_unique<TktxDialogForm>(this);
  SetTag(savedTag);
  FForm->SetKeyPreview(true);
  FForm->SetShowHint(true);
  FForm->SetColor(FColor);
  Font()->SetName("Tahoma");
  Font()->SetSize(8);
  // The page states the window's first bounds, so that a template saved now
  // gives the same window when read back.
  CopyBoundsFromWindow();
}

TktxDialogPage::~TktxDialogPage() {
  // The children are cleared under the XML load lock, which TryFinally releases even if clearing
  // throws. This happens in the destructor body, so FForm still exists while they go.
  ktxXMLLoadLock().Enter();
  TryFinally([&] { Clear(); }, [] { ktxXMLLoadLock().Leave(); });
}

TWinControl* TktxDialogPage::Form() const {
  return FForm.get();
}

void TktxDialogPage::SetCaption(const AnsiString& value) {
  FCaption = value;
  FForm->SetCaption(value);
}

void TktxDialogPage::SetColor(TColor value) {
  FColor = value;
  FForm->SetColor(value);
}

void TktxDialogPage::SetLeft(Extended value) {
  // The page keeps the exact value, while the window gets it rounded to whole pixels.
  TktxPage::SetLeft(value);
  FForm->SetLeft(PageRounded(value));
}

void TktxDialogPage::SetTop(Extended value) {
  TktxPage::SetTop(value);
  FForm->SetTop(PageRounded(value));
}

void TktxDialogPage::SetWidth(Extended value) {
  TktxPage::SetWidth(value);
  // During loading, a non-zero FClientWidth means the client width has already sized the window,
  // so an outer width read later must not override it. The page still records the value. Outside
  // loading the window always follows.
  if (!(IsLoadingNow() && FClientWidth != 0))
    FForm->SetWidth(PageRounded(value));
}

void TktxDialogPage::SetHeight(Extended value) {
  TktxPage::SetHeight(value);
  if (!(IsLoadingNow() && FClientHeight != 0))
    FForm->SetHeight(PageRounded(value));
}

// Read from the live window. FClientWidth only remembers what was last assigned, for the check in
// SetWidth.
Extended TktxDialogPage::ClientWidth() const {
  return FForm->ClientWidth();
}

void TktxDialogPage::SetClientWidth(Extended value) {
  FForm->SetClientWidth(PageRounded(value));
  FClientWidth = value;
  // The outer width is read back after the client area is set: a client width of 300 with 16
  // pixels of border gives 316. The base setter is used so that the window isn't resized a second
  // time.
  TktxPage::SetWidth(FForm->Width());
}

Extended TktxDialogPage::ClientHeight() const {
  return FForm->ClientHeight();
}

void TktxDialogPage::SetClientHeight(Extended value) {
  FForm->SetClientHeight(PageRounded(value));
  FClientHeight = value;
  TktxPage::SetHeight(FForm->Height());
}

TModalResult TktxDialogPage::ModalResult() const {
  return FForm->ModalResult();
}

void TktxDialogPage::SetModalResult(TModalResult value) {
  FForm->SetModalResult(value);
}

void TktxDialogPage::FontChanged() {
  TktxPage::FontChanged();
  // FForm is empty until the constructor has created it, so an earlier font change stays on the
  // page.
  if (FForm)
    FForm->Font()->Assign(Font());
}

// params is passed by reference, so callers can read back what a script handler changed. Without
// an owning report nothing runs and the values stay as they were.
void TktxDialogPage::RunEvent(const AnsiString& eventName, Variant& params) {
  if (auto* report = dynamic_cast<TktxReport*>(OwnerReport()))
    report->RunScriptEventWithParams(eventName, params, true);
}

// Uses the base setters, because the page's own ones would write the same bounds back to the
// window.
void TktxDialogPage::CopyBoundsFromWindow() {
  TktxPage::SetLeft(FForm->Left());
  TktxPage::SetTop(FForm->Top());
  TktxPage::SetWidth(FForm->Width());
  TktxPage::SetHeight(FForm->Height());
}

// Connects the window's events to the script handlers named on the page. The lambdas hold pointers
// to the name fields, so a handler name changed later takes effect at the next event. They also
// capture this, which holds good because the page owns the window.
void TktxDialogPage::BindWindowEvents() {
  auto notify = [this](const AnsiString* eventName) {
    return [this, eventName](TObject* sender) {
      Variant params = VarArrayOf({mvObjectToVariant(sender)});
      RunEvent(*eventName, params);
    };
  };
  FForm->OnActivate = [this](TObject* sender) {
    // Bounds are copied before the script runs, so that the handler sees the window's current
    // position and size. The controls' activation hooks follow after the script.
    CopyBoundsFromWindow();
    Variant params = VarArrayOf({mvObjectToVariant(sender)});
    RunEvent(OnActivate, params);
    for (TktxComponent* object : AllObjects())
      if (auto* control = dynamic_cast<TktxDialogControl*>(object))
        if (control->ActivationHook)
          control->ActivationHook(this);
  };
  FForm->OnMouseMove = [this](TObject*, TShiftState, Integer, Integer) {
    if (auto* report = dynamic_cast<TktxReport*>(OwnerReport()))
      report->ShowStatusText("", true);
  };
  FForm->OnClick = notify(&OnClick);
  FForm->OnDeactivate = notify(&OnDeactivate);
  FForm->OnHide = notify(&OnHide);
  FForm->OnShow = [this](TObject* sender) {
    // Announces the active control as focused before the OnShow script starts.
    FForm->Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(FForm->ActiveControl()));
    Variant params = VarArrayOf({mvObjectToVariant(sender)});
    RunEvent(OnShow, params);
  };
  FForm->OnResize = notify(&OnResize);
  FForm->OnCloseQuery = [this](TObject* sender, bool& canClose) {
    Variant params = VarArrayOf({mvObjectToVariant(sender), Variant(canClose)});
    RunEvent(OnCloseQuery, params);
    // Element 0 is the sender and element 1 the answer. It starts as the incoming canClose, so a
    // handler that leaves it alone doesn't alter the decision.
    canClose = bool(VarArrayGet(params, {1}));
  };
  auto keyEvent = [this](const AnsiString* eventName) {
    return [this, eventName](TObject* sender, Word& key, TShiftState shift) {
      Variant params = VarArrayOf(
          {mvObjectToVariant(sender), Variant(Integer(key)), Variant(ShiftStateToInt(shift))});
      RunEvent(*eventName, params);
      // A handler can replace the key: setting 13 to 0 passes 0 back to the window. The shift
      // state goes in but is not read back.
      key = Word(Integer(VarArrayGet(params, {1})));
    };
  };
  FForm->OnKeyDown = keyEvent(&OnKeyDown);
  FForm->OnKeyUp = keyEvent(&OnKeyUp);
  FForm->OnKeyPress = [this](TObject* sender, char& key) {
    Variant params = VarArrayOf({mvObjectToVariant(sender), Variant(AnsiString(1, key))});
    RunEvent(OnKeyPress, params);
    const AnsiString text = VarToStr(VarArrayGet(params, {1}));
    // Only the first character counts, so "ab" gives 'a'. An empty string becomes the null
    // character.
    key = text.empty() ? '\0' : text[0];
  };
}

Integer TktxDialogPage::ShowModal() {
  // A form that is already visible can't be shown modally, so it is hidden first.
  if (FForm->Visible())
    FForm->Hide();
  // Position, WindowState and BorderStyle are plain fields on the page, so the window learns of
  // changes to them here, just before it is shown.
  FForm->SetPosition(Position);
  FForm->SetWindowState(WindowState);
  BindWindowEvents();
  FForm->SetBorderStyle(BorderStyle);
  FForm->SetFormStyle(fsNormal);
  // Keeps the page's bounds in step when the window reports a modification.
  FForm->OnModify = [this](TObject*) { CopyBoundsFromWindow(); };
  TModalResult result = mrNone;
  // The stay-on-top style is set again however the modal loop ends, including by an exception,
  // which then leaves this method without a result.
  TryFinally([&] { result = FForm->ShowModal(); }, [&] { FForm->SetFormStyle(fsStayOnTop); });
  return result;
}

// ---------------------------------------------------------------------------
// TktxDataPage

TktxDataPage::TktxDataPage(TComponent* owner) : TktxPage(owner) {
  // A data page has no paper to derive its size from, so it starts with a fixed one that its Width
  // and Height properties can change.
  SetWidth(1000);
  SetHeight(1000);
}

AnsiString TktxDataPage::GetDescription() const {
  return GetResources()->Get("obDataPage");
}
