/*
 * Implements the bands of a report page and the subreport object. At program start, static
 * constants publish properties and classes, giving a band kind its own selection of properties. At
 * run time a band links to its child band, rounds its position to character cells on a dot-matrix
 * page and derives its kind from its class name. Links to child bands and subreport pages are
 * paired with free notifications, so that a component being destroyed clears the pointer held to
 * it; a new link of this sort needs both halves.
 */
#include "report/engine/ktxBands.h"

#include <cstring>

#include "platform/runtime/MathUtils.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxRes.h"

namespace {

// A font taken from the parent is not stored with the band; it is stored once the band has a font
// of its own.
bool IsFontStored(const TktxBand* band) {
  return !band->ParentFont();
}

// The field serves as both getter and setter, so assigning the property runs no other code. A
// property whose change must reach something else, such as Child, needs a setter function instead.
TPropInfo BandFlag(const char* name, bool TktxBand::*field) {
  return Property(name, field, field).Default(false);
}

TPropInfo BandFlagOn(const char* name, bool TktxBand::*field) {
  return Property(name, field, field).Default(true);
}

// These small functions build a fresh description per call, so that several band kinds can
// register the same property. The fields belong to TktxBand, and a kind offers the ones listed for
// it below.
TPropInfo AllowSplit() {
  return BandFlag("AllowSplit", &TktxBand::AllowSplit);
}
TPropInfo Child() {
  return Property("Child", &TktxBand::Child, &TktxBand::SetChild);
}
TPropInfo KeepChild() {
  return BandFlag("KeepChild", &TktxBand::KeepChild);
}
TPropInfo OutlineText() {
  return Property("OutlineText", &TktxBand::OutlineText, &TktxBand::OutlineText);
}
TPropInfo PrintChildIfInvisible() {
  return BandFlag("PrintChildIfInvisible", &TktxBand::PrintChildIfInvisible);
}
TPropInfo StartNewPage() {
  return BandFlag("StartNewPage", &TktxBand::StartNewPage);
}
TPropInfo Stretched() {
  return BandFlag("Stretched", &TktxBand::Stretched);
}

// The field holds text rather than a function pointer; the type name marks the property as an
// event.
TPropInfo EventName(const char* name, AnsiString TktxBand::*field) {
  return Property(name, field, field).TypeName("TktxNotifyEvent");
}

// The constant exists for the side effect of its initializer, which registers the properties
// before they are first looked up through it. Nothing reads its value, hence the attribute.
[[maybe_unused]] const bool kBandProperties = [] {
  TPropInfo font = Property("Font", &TktxComponent::Font, &TktxComponent::SetFont);
  // The cast needs no check because the description is registered for TktxBand, so the object
  // handed in is a band.
  font.StoredProc = [](const TObject* o) { return IsFontStored(static_cast<const TktxBand*>(o)); };
  return RegisterProperties<TktxBand>(
      std::move(font), Property("Height", &TktxComponent::Height, &TktxComponent::SetHeight),
      Property("Left", &TktxComponent::Left, &TktxComponent::SetLeft),
      Property("Top", &TktxComponent::Top, &TktxComponent::SetTop),
      Property("Width", &TktxComponent::Width, &TktxComponent::SetWidth),
      Property("ParentFont", &TktxComponent::ParentFont, &TktxComponent::SetParentFont)
          .Default(true),
      Property("Restrictions", &TktxComponent::Restrictions, &TktxComponent::Restrictions)
          .Default(TktxRestrictions{}),
      BandFlag("Vertical", &TktxBand::Vertical),
      Property("Visible", &TktxComponent::Visible, &TktxComponent::SetVisible).Default(true),
      EventName("OnAfterCalcHeight", &TktxBand::OnAfterCalcHeight),
      EventName("OnAfterPrint", &TktxBand::OnAfterPrint),
      EventName("OnBeforePrint", &TktxBand::OnBeforePrint));
}();

// The six switches of the title, summary and child bands.
template <class C>
bool RegisterCommonKind() {
  return RegisterProperties<C>(AllowSplit(), Child(), KeepChild(), PrintChildIfInvisible(),
                               StartNewPage(), Stretched());
}

// One initializer covers the kinds that need nothing but TktxBand fields. A property missing from
// a kind's list is still a field of the object and can be set from code: a page footer, for
// example, has no Stretched entry here.
[[maybe_unused]] const bool kKindProperties = [] {
  RegisterCommonKind<TktxReportTitle>();
  RegisterCommonKind<TktxReportSummary>();
  RegisterCommonKind<TktxChild>();
  RegisterProperties<TktxPageHeader>(Child(), PrintChildIfInvisible(),
                                     BandFlagOn("PrintOnFirstPage", &TktxBand::PrintOnFirstPage),
                                     Stretched());
  RegisterProperties<TktxPageFooter>(BandFlagOn("PrintOnFirstPage", &TktxBand::PrintOnFirstPage),
                                     BandFlagOn("PrintOnLastPage", &TktxBand::PrintOnLastPage));
  RegisterProperties<TktxHeader>(AllowSplit(), Child(), KeepChild(), PrintChildIfInvisible(),
                                 BandFlag("ReprintOnNewPage", &TktxBand::ReprintOnNewPage),
                                 StartNewPage(), Stretched());
  RegisterProperties<TktxFooter>(AllowSplit(), Child(), KeepChild(), PrintChildIfInvisible(),
                                 Stretched());
  RegisterProperties<TktxGroupFooter>(
      AllowSplit(), Child(), BandFlag("HideIfSingleDataRecord", &TktxBand::HideIfSingleDataRecord),
      KeepChild(), PrintChildIfInvisible(), Stretched());
  RegisterProperties<TktxColumnHeader>(Child(), Stretched());
  RegisterProperties<TktxOverlay>(BandFlag("PrintOnTop", &TktxBand::PrintOnTop));
  return true;
}();

// BandFlag cannot be used for these: a pointer to a member of TktxGroupHeader does not convert to
// a pointer to a member of its base class. DataFlag exists for the same reason.
TPropInfo GroupFlag(const char* name, bool TktxGroupHeader::*field) {
  return Property(name, field, field).Default(false);
}

[[maybe_unused]] const bool kGroupHeaderProperties = RegisterProperties<TktxGroupHeader>(
    AllowSplit(), Child(),
    Property("Condition", &TktxGroupHeader::Condition, &TktxGroupHeader::Condition),
    GroupFlag("DrillDown", &TktxGroupHeader::DrillDown),
    GroupFlag("ExpandDrillDown", &TktxGroupHeader::ExpandDrillDown), KeepChild(),
    GroupFlag("KeepTogether", &TktxGroupHeader::KeepTogether),
    BandFlag("ReprintOnNewPage", &TktxBand::ReprintOnNewPage), OutlineText(),
    PrintChildIfInvisible(), GroupFlag("ResetPageNumbers", &TktxGroupHeader::ResetPageNumbers),
    GroupFlag("ShowFooterIfDrillDown", &TktxGroupHeader::ShowFooterIfDrillDown),
    GroupFlag("ShowChildIfDrillDown", &TktxGroupHeader::ShowChildIfDrillDown), StartNewPage(),
    Stretched(), Property("DrillName", &TktxGroupHeader::DrillName, &TktxGroupHeader::DrillName));

TPropInfo DataFlag(const char* name, bool TktxDataBand::*field) {
  return Property(name, field, field).Default(false);
}

// DataSet, DataSetName and RowCount go through setters. For RowCount this matters because a row
// data set that already exists has to learn the new count.
[[maybe_unused]] const bool kDataBandProperties = RegisterProperties<TktxDataBand>(
    AllowSplit(), Child(),
    Property("Columns", &TktxDataBand::Columns, &TktxDataBand::Columns).Default(0),
    Property("ColumnWidth", &TktxDataBand::ColumnWidth, &TktxDataBand::ColumnWidth),
    Property("ColumnGap", &TktxDataBand::ColumnGap, &TktxDataBand::ColumnGap),
    Property("DataSet", &TktxDataBand::DataSet, &TktxDataBand::SetDataSet),
    Property("DataSetName", &TktxDataBand::DataSetName, &TktxDataBand::SetDataSetName),
    DataFlag("FooterAfterEach", &TktxDataBand::FooterAfterEach), KeepChild(),
    DataFlag("KeepFooter", &TktxDataBand::KeepFooter),
    DataFlag("KeepHeader", &TktxDataBand::KeepHeader),
    DataFlag("KeepTogether", &TktxDataBand::KeepTogether), OutlineText(), PrintChildIfInvisible(),
    DataFlag("PrintIfDetailEmpty", &TktxDataBand::PrintIfDetailEmpty),
    Property("RowCount", &TktxDataBand::RowCount, &TktxDataBand::SetRowCount).Default(0),
    StartNewPage(), Stretched(),
    Property("OnMasterDetail", &TktxDataBand::OnMasterDetail, &TktxDataBand::OnMasterDetail)
        .TypeName("TktxNotifyEvent"));

// Page needs its setter, which also maintains the pointer from the page back to the subreport.
[[maybe_unused]] const bool kSubreportProperties = RegisterProperties<TktxSubreport>(
    Property("Page", &TktxSubreport::Page, &TktxSubreport::SetPage),
    Property("PrintOnParent", &TktxSubreport::PrintOnParent, &TktxSubreport::PrintOnParent)
        .Default(false));

// Gives the multiple of cell nearest to value: 23 with a cell of 10 is 2.3 cells, rounded to 2, so
// the result is 20. The cell must not be 0.
Extended Snap(Extended value, Extended cell) {
  return Extended(Round(value / cell)) * cell;
}

// Tests the class itself and then its ancestors, so a class derived from the named one matches
// too. Comparing names avoids depending on the declaration of that class. A null class gives
// false.
bool IsClassNamed(TClass type, const char* name) {
  for (TClass c = type; c; c = c->Parent)
    if (std::strcmp(c->Name, name) == 0)
      return true;
  return false;
}

// Whether objects of the class lie on a dot-matrix page. A class's chain of
// ancestors never changes, so the answer for the class asked last holds for
// as long as the same class is asked again (a band's page, every time).
bool IsDotMatrixPageClass(TClass type) {
  // A pair per thread needs no lock. The starting pair is already correct, since a null class is
  // no dot-matrix page.
  thread_local TClass lastType = nullptr;
  thread_local bool lastAnswer = false;
  if (type != lastType) {
    lastAnswer = IsClassNamed(type, "TktxDMPPage");
    lastType = type;
  }
  return lastAnswer;
}

}  // namespace

// ---------------------------------------------------------------------------
// TktxBand

TktxBand::TktxBand(TComponent* owner) : TktxReportComponent(owner) {}

TktxBand::~TktxBand() = default;

void TktxBand::SetChild(TktxChild* value) {
  // Walks the chain that would hang below this band. With A over B over C, giving C the child A
  // meets A, B and then C itself, and throws. A band is refused as its own child in the same way.
  // The check comes before any change, so a refused call leaves the old child in place, and it
  // keeps chains finite for code that walks them.
  for (TktxBand* band = value; band; band = band->Child())
    if (band == this)
      throw Exception(GetResources()->Get("clCirRefNotAllow"));
  // The old child is released before the new one is registered. In the reverse order, setting the
  // same child again would end without a notification.
  if (FChild)
    FChild->RemoveFreeNotification(this);
  FChild = value;
  if (value)
    value->FreeNotification(this);
}

void TktxBand::Notification(TComponent* component, TOperation operation) {
  TktxReportComponent::Notification(component, operation);
  // The child is being destroyed or removed, so the pointer is dropped without touching the child
  // itself.
  if (operation == TOperation::opRemove && component == FChild)
    FChild = nullptr;
}

// A band without a parent counts as not being on such a page, so values set before it gets its
// parent are taken unrounded.
bool TktxBand::OnDotMatrixPage() const {
  return Parent() && IsDotMatrixPageClass(Parent()->ClassType());
}

// Left is rounded to character widths, while Top and Height below use the character height.
void TktxBand::SetLeft(Extended value) {
  TktxReportComponent::SetLeft(OnDotMatrixPage() ? Snap(value, kt1CharX) : value);
}

void TktxBand::SetTop(Extended value) {
  TktxReportComponent::SetTop(OnDotMatrixPage() ? Snap(value, kt1CharY) : value);
}

void TktxBand::SetHeight(Extended value) {
  TktxReportComponent::SetHeight(OnDotMatrixPage() ? Snap(value, kt1CharY) : value);
}

// TktxMasterData gives "MasterData", TktxDataBand gives "Data" and TktxDataBand4 gives
// "DataBand4". The size test keeps the plain TktxBand at "Band" instead of an empty name.
AnsiString TktxBand::GetKindName() const {
  AnsiString name = ClassName();
  if (name.compare(0, 4, "Tktx") == 0)
    name.erase(0, 4);
  // "Band" goes only as the end of the name, so that the data bands of the
  // fourth to sixth level keep their table name ("DataBand4").
  if (name.size() > 4 && name.compare(name.size() - 4, 4, "Band") == 0)
    name.resize(name.size() - 4);
  return name;
}

Integer TktxBand::GetKindIndex() const {
  // The position in this table is the index, so inserting or moving a name changes the numbers of
  // those after it. The spelling must be what GetKindName returns.
  static const char* const kKinds[] = {
      "ReportTitle", "ReportSummary", "PageHeader",    "PageFooter",   "Header",       "Footer",
      "MasterData",  "DetailData",    "SubdetailData", "DataBand4",    "DataBand5",    "DataBand6",
      "GroupHeader", "GroupFooter",   "Child",         "ColumnHeader", "ColumnFooter", "Overlay"};
  const AnsiString kind = GetKindName();
  for (Integer i = 0; i < Integer(std::size(kKinds)); ++i)
    if (kind == kKinds[i])
      return i;
  // A kind missing from the table, such as "Data" from a plain TktxDataBand, shares 0 with
  // ReportTitle, so 0 alone does not prove a report title.
  return 0;
}

AnsiString TktxBand::GetDescription() const {
  return GetResources()->Get("obBand");
}

// ---------------------------------------------------------------------------
// TktxDataBand

TktxDataBand::TktxDataBand(TComponent* owner) : TktxBand(owner) {}

TktxDataBand::~TktxDataBand() = default;

void TktxDataBand::SetRowCount(Integer value) {
  // The count is kept here as well, because the row data set may not exist yet and RowDataSet
  // copies it on creation.
  FRowCount = value;
  if (FRowDataSet)
    FRowDataSet->RangeEndCount = value;
}

// Made at the first request and owned by the band alone, hence the null owner. Callers get a
// pointer that is valid as long as the band and must not delete it.
TktxUserDataSet* TktxDataBand::RowDataSet() {
  if (!FRowDataSet) {
    FRowDataSet = std::make_unique<TktxUserDataSet>(nullptr);
    FRowDataSet->RangeEnd = reCount;
    FRowDataSet->RangeEndCount = FRowCount;
  }
  return FRowDataSet.get();
}

void TktxDataBand::SetCurColumn(Integer column) {
  // Steps past the last column wrap to the first. With Columns 3, ColumnWidth 200 and ColumnGap
  // 10, column 3 lies at 420, and column 4 becomes column 1 at 0. With Columns 0 each positive
  // number ends as column 1.
  if (column > Columns)
    column = 1;
  FCurColumn = column;
  // Coming back to the first column starts a new row of columns, so the state gathered for the
  // previous one is cleared.
  if (column == 1)
    std::fill(std::begin(ColumnState), std::end(ColumnState), 0);
  SetLeft((column - 1) * (ColumnWidth + ColumnGap));
}

AnsiString TktxDataBand::GetDescription() const {
  return GetResources()->Get("obDataBand");
}

void TktxDataBand::Notification(TComponent* component, TOperation operation) {
  TktxBand::Notification(component, operation);
  // No comparison is made here: the link is told of each removed component.
  if (operation == TOperation::opRemove)
    FDataSetLink.Removed(component);
}

// ---------------------------------------------------------------------------
// TktxGroupHeader

AnsiString TktxGroupHeader::Diff(TktxComponent* source) {
  AnsiString text = DiffBaseAttrs(source);
  // The drill name is written just for headers with DrillDown. The leading space separates it from
  // the attributes already in the text.
  if (DrillDown)
    text += " DrillName=\"" + DrillName + "\"";
  return text;
}

// ---------------------------------------------------------------------------
// TktxSubreport

TktxSubreport::TktxSubreport(TComponent* owner) : TktxView(owner) {
  ObjectStyle.Exclude(osPrepared);
  Frame()->Typ = TktxFrameTypes{ftLeft, ftRight, ftTop, ftBottom};
  Font()->SetName("Tahoma");
  Font()->SetSize(8);
  Color = clSilver;
}

TktxSubreport::~TktxSubreport() {
  // Clears the page's pointer back to this object and its notification, which would otherwise
  // outlive the subreport.
  SetPage(nullptr);
}

void TktxSubreport::SetPage(TktxReportPage* value) {
  if (FPage) {
    FPage->RemoveFreeNotification(this);
    // The page may have been given to another subreport meanwhile. If A and then B take page P, P
    // points to B, and a later release by A must leave that pointer alone.
    if (FPage->Subreport == this)
      FPage->Subreport = nullptr;
  }
  FPage = value;
  if (value) {
    value->Subreport = this;
    value->FreeNotification(this);
  }
}

void TktxSubreport::Notification(TComponent* component, TOperation operation) {
  TktxView::Notification(component, operation);
  // Set directly rather than through SetPage, which would call into a page that is going away.
  if (operation == TOperation::opRemove && component == FPage)
    FPage = nullptr;
}

AnsiString TktxSubreport::GetDescription() const {
  return GetResources()->Get("obSubRep");
}

void TktxSubreport::Draw(TCanvas* canvas, Extended scaleX, Extended scaleY, Extended offsetX,
                         Extended offsetY) {
  // The base class draws first, so that the name written below lies on top. The clear brush lets
  // that drawing show through behind the letters.
  TktxView::Draw(canvas, scaleX, scaleY, offsetX, offsetY);
  canvas->Font()->Assign(Font());
  canvas->Brush()->SetStyle(bsClear);
  canvas->TextOut(X + 2, Y + 2, Name());
}

namespace {
// The comma expression drops the result of the registration and gives the constant a value. Within
// one source file initializers run from top to bottom, so the properties above are registered
// before the classes.
[[maybe_unused]] const bool kBandClasses =
    (RegisterClasses<TktxReportTitle, TktxReportSummary, TktxPageHeader, TktxPageFooter, TktxHeader,
                     TktxFooter, TktxDataBand, TktxMasterData, TktxDetailData, TktxSubdetailData,
                     TktxDataBand4, TktxDataBand5, TktxDataBand6, TktxGroupHeader, TktxGroupFooter,
                     TktxChild, TktxColumnHeader, TktxColumnFooter, TktxOverlay, TktxNullBand,
                     TktxSubreport>(),
     true);
}  // namespace
