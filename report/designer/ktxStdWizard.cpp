/*
 * Gives the designer four wizards: two replace its report with a blank one at once, and two run a
 * tabbed dialog that walks from data set to fields, groups, layout and style. The dialog empties
 * the designer's report as soon as it shows, then keeps the user's choices in its list boxes until
 * Finish builds the report. Data flows one way, from the data set combo to the available fields,
 * the selected fields and the groups, and a change at one stage resets the stages after it. The
 * two previews draw private sample reports, so trying a style or layout leaves the designer's
 * report alone. The wizards enter the registry during static initialisation, before any designer
 * asks for them.
 */
#include "report/designer/ktxStdWizard.h"

#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Streams.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/ComboBoxes.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxDsgnIntf.h"
#include "report/engine/ktxDMPClass.h"
#include "report/engine/ktxDataSets.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxReportOptions.h"
#include "report/engine/ktxRes.h"
#include "report/output/ktxPreviewPageSettings.h"

namespace {

// The built-in style sheet, used unless "wizstyle.xml" is in the program's
// folder.
const char* const kStyleSheet = R"xml(<?xml version="1.0" encoding="utf-8"?>
<stylesheet>
<style Name="Ketrel">
<item Name="Title" Color="8421504" Font.Color="16777215" Font.Height="-16" Font.Style="1"/>
<item Name="Header" Color="536870911" Font.Color="128" Font.Style="1"/>
<item Name="Group header" Color="16053492" Font.Color="128" Font.Style="1"/>
<item Name="Data" Color="536870911"/>
<item Name="Group footer" Color="536870911" Font.Style="1"/>
<item Name="Header line" Color="536870911" Frame.Typ="8" Frame.Width="2"/>
</style>
<style Name="Standard">
<item Name="Title" Color="536870911" Font.Height="-16" Font.Style="1"/>
<item Name="Header" Color="536870911" Font.Style="1"/>
<item Name="Group header" Color="536870911" Frame.Typ="8"/>
<item Name="Data" Color="536870911"/>
<item Name="Group footer" Color="536870911" Frame.Typ="4"/>
<item Name="Header line" Color="536870911" Frame.Typ="8" Frame.Width="2"/>
</style>
<style Name="Soft gray">
<item Name="Title" Color="14211288" Font.Height="-16" Font.Style="1"/>
<item Name="Header" Color="15790320" Font.Style="1"/>
<item Name="Group header" Color="15790320" Font.Style="1"/>
<item Name="Data" Color="536870911" Font.Style="0"/>
<item Name="Group footer" Color="536870911" Frame.Typ="4"/>
<item Name="Header line" Color="536870911" Frame.Width="2"/>
</style>
<style Name="Corporate">
<item Name="Title" Color="0" Font.Color="16777215" Font.Height="-16" Font.Style="1"/>
<item Name="Header" Color="0" Font.Color="16777215" Font.Style="1"/>
<item Name="Group header" Color="52479" Font.Style="1"/>
<item Name="Data" Color="536870911"/>
<item Name="Group footer" Color="536870911" Font.Style="1"/>
<item Name="Header line" Color="536870911" Frame.Width="2"/>
</style>
</stylesheet>
)xml";

// The style preview: a small grouped list of customers.
const char* const kStyleSample = R"xml(<?xml version="1.0" encoding="utf-8"?>
<TktxReport>
<TktxReportPage Name="Page1">
<TktxMemoView Name="Memo1" Left="0" Top="0" Width="439,65337" Height="26" Text="Customers" Style="Title" HAlign="haCenter" VAlign="vaCenter"/>
<TktxMemoView Name="Memo2" Left="0" Top="36" Width="253" Height="20" Text="" Style="Header line"/>
<TktxMemoView Name="Memo3" Left="0" Top="36" Width="126,96846" Height="20" Text="Company" Style="Header"/>
<TktxMemoView Name="Memo4" Left="137,74799" Top="36" Width="126,2047" Height="20" Text="Address" Style="Header"/>
<TktxMemoView Name="Memo5" Left="0" Top="60,47248" Width="264,5671" Height="26,45671" Text="Action Club" Style="Group header" VAlign="vaCenter"/>
<TktxMemoView Name="Memo6" Left="0" Top="92" Width="126,96846" Height="20" Text="Action Club" Style="Data"/>
<TktxMemoView Name="Memo7" Left="137,74799" Top="92" Width="126,2047" Height="20" Text="PO Box 5451-F" Style="Data"/>
<TktxMemoView Name="Memo8" Left="0" Top="112" Width="126,96846" Height="20" Text="Action Diver Supply" Style="Data"/>
<TktxMemoView Name="Memo9" Left="137,74799" Top="112" Width="126,2047" Height="20" Text="Blue Spar Box #3" Style="Data"/>
<TktxMemoView Name="Memo10" Left="0" Top="132" Width="126,96846" Height="20" Text="Adventure Undersea" Style="Data"/>
<TktxMemoView Name="Memo11" Left="137,74799" Top="132" Width="126,2047" Height="20" Text="PO Box 744" Style="Data"/>
<TktxMemoView Name="Memo12" Left="0" Top="157,98423" Width="264,47248" Height="18" Text="Count: 3" Style="Group footer"/>
</TktxReportPage>
</TktxReport>
)xml";

// The tabular layout preview: captions over six rows.
const char* const kTabularSample = R"xml(<?xml version="1.0" encoding="utf-8"?>
<TktxReport>
<TktxReportPage Name="Page1">
<TktxMemoView Name="Memo1" Left="0" Top="0" Width="338,1107" Height="22,67718" Text="Report" Style="Title" HAlign="haCenter" VAlign="vaCenter"/>
<TktxMemoView Name="Memo2" Left="0" Top="26,45671" Width="151,1812" Height="22,67718" Text="Company" Style="Header"/>
<TktxMemoView Name="Memo3" Left="151,1812" Top="26,45671" Width="139,84261" Height="22,67718" Text="Address" Style="Header"/>
<TktxMemoView Name="Memo4" Left="0" Top="49,13389" Width="151,1812" Height="18,89765" Text="Action Club" Style="Data"/>
<TktxMemoView Name="Memo5" Left="151,1812" Top="49,13389" Width="139,84261" Height="18,89765" Text="PO Box 5451-F" Style="Data"/>
<TktxMemoView Name="Memo6" Left="0" Top="68,03154" Width="151,1812" Height="18,89765" Text="Action Diver Supply" Style="Data"/>
<TktxMemoView Name="Memo7" Left="151,1812" Top="68,03154" Width="139,84261" Height="18,89765" Text="Blue Spar Box #3" Style="Data"/>
<TktxMemoView Name="Memo8" Left="0" Top="86,92919" Width="151,1812" Height="18,89765" Text="Adventure Undersea" Style="Data"/>
<TktxMemoView Name="Memo9" Left="151,1812" Top="86,92919" Width="139,84261" Height="18,89765" Text="PO Box 744" Style="Data"/>
<TktxMemoView Name="Memo10" Left="0" Top="105,82684" Width="151,1812" Height="18,89765" Text="American SCUBA Supply" Style="Data"/>
<TktxMemoView Name="Memo11" Left="151,1812" Top="105,82684" Width="139,84261" Height="18,89765" Text="1739 Sepulveda Blvd" Style="Data"/>
<TktxMemoView Name="Memo12" Left="0" Top="124,72449" Width="151,1812" Height="18,89765" Text="Aquatic Drama" Style="Data"/>
<TktxMemoView Name="Memo13" Left="151,1812" Top="124,72449" Width="139,84261" Height="18,89765" Text="921 Everglades Way" Style="Data"/>
<TktxMemoView Name="Memo14" Left="0" Top="143,62214" Width="151,1812" Height="18,89765" Text="Blue Glass Happiness" Style="Data"/>
<TktxMemoView Name="Memo15" Left="151,1812" Top="143,62214" Width="139,84261" Height="18,89765" Text="6345 W. Shore Lane" Style="Data"/>
</TktxReportPage>
</TktxReport>
)xml";

// The columnar layout preview: two records of label and value pairs.
const char* const kColumnarSample = R"xml(<?xml version="1.0" encoding="utf-8"?>
<TktxReport>
<TktxReportPage Name="Page1">
<TktxMemoView Name="Memo1" Left="0" Top="0" Width="338,1107" Height="22,67718" Text="Report" Style="Title" HAlign="haCenter" VAlign="vaCenter"/>
<TktxMemoView Name="Memo2" Left="0" Top="26,45671" Width="64" Height="18,89765" Text="Company" Style="Header"/>
<TktxMemoView Name="Memo3" Left="82,89765" Top="26,45671" Width="225" Height="18,89765" Text="Action Club" Style="Data"/>
<TktxMemoView Name="Memo4" Left="0" Top="45,35436" Width="64" Height="18,89765" Text="Address" Style="Header"/>
<TktxMemoView Name="Memo5" Left="82,89765" Top="45,35436" Width="225" Height="18,89765" Text="PO Box 5451-F" Style="Data"/>
<TktxMemoView Name="Memo6" Left="0" Top="64,25201" Width="64" Height="18,89765" Text="Phone" Style="Header"/>
<TktxMemoView Name="Memo7" Left="82,89765" Top="64,25201" Width="114" Height="18,89765" Text="813-870-0239" Style="Data"/>
<TktxMemoView Name="Memo8" Left="0" Top="83,14966" Width="64" Height="18,89765" Text="FAX" Style="Header"/>
<TktxMemoView Name="Memo9" Left="82,89765" Top="83,14966" Width="114" Height="18,89765" Text="813-870-0282" Style="Data"/>
<TktxMemoView Name="Memo10" Left="0" Top="120,94496" Width="64" Height="18,89765" Text="Company" Style="Header"/>
<TktxMemoView Name="Memo11" Left="82,89765" Top="120,94496" Width="225" Height="18,89765" Text="Action Diver Supply" Style="Data"/>
<TktxMemoView Name="Memo12" Left="0" Top="139,84261" Width="64" Height="18,89765" Text="Address" Style="Header"/>
<TktxMemoView Name="Memo13" Left="82,89765" Top="139,84261" Width="225" Height="18,89765" Text="Blue Spar Box #3" Style="Data"/>
<TktxMemoView Name="Memo14" Left="0" Top="158,74026" Width="64" Height="18,89765" Text="Phone" Style="Header"/>
<TktxMemoView Name="Memo15" Left="82,89765" Top="158,74026" Width="114" Height="18,89765" Text="22-44-500211" Style="Data"/>
<TktxMemoView Name="Memo16" Left="0" Top="177,63791" Width="64" Height="18,89765" Text="FAX" Style="Header"/>
<TktxMemoView Name="Memo17" Left="82,89765" Top="177,63791" Width="114" Height="18,89765" Text="22-44-500212" Style="Data"/>
</TktxReportPage>
</TktxReport>
)xml";

// Reads one of the built-in XML texts into a sample report through a memory stream that lives only
// for this call. The texts write fractions with a decimal comma, as in "126,96846".
void LoadSample(TktxReport* report, const char* text) {
  TStringStream stream{AnsiString(text)};
  report->LoadFromStream(&stream);
}

// Empties the report to a data page "Data" and one blank page "Page1".
void EmptyReport(TktxCustomWizard* wizard, bool dotMatrix) {
  TktxReport* report = wizard->Report;
  // The lock comes before the first change, and ReloadReport sits in the final block so that it
  // runs even when clearing or creating a page throws.
  wizard->Designer->Lock();
  TryFinally(
      [&] {
        report->Clear();
        // Without this the blank report would keep the file name of the report it replaces.
        report->FileName.clear();
        report->DotMatrixReport = dotMatrix;
        // The data page is created before the report page, the same order that FormShow uses.
        auto* data = new TktxDataPage(report);
        data->SetName("Data");
        // The page class has to agree with the DotMatrixReport flag set above; both come from the
        // same argument.
        TktxReportPage* page = dotMatrix ? new TktxDMPPage(report) : new TktxReportPage(report);
        page->SetName("Page1");
        page->SetDefaults();
      },
      [&] { wizard->Designer->ReloadReport(); });
}

// Shows the dialog modally and returns true only for mrOk, which the Finish button gives. A false
// result does not mean an untouched report, because FormShow has already cleared it by then.
bool RunWizardForm(TktxCustomWizard* wizard, bool dotMatrix) {
  TktxStdWizardForm form(wizard->Owner(), wizard->Designer, dotMatrix);
  return form.ShowModal() == mrOk;
}

// The new control gets its parent's owner, not the parent itself, as owner. For a control on a tab
// that is the form, since NewWizardTab passes the page control's owner on to the tab.
TButton* NewButton(TWinControl* parent, const AnsiString& caption, Integer left, Integer top,
                   Integer width, Integer height) {
  auto* button = new TButton(parent->Owner());
  button->SetParent(parent);
  button->SetCaption(caption);
  button->SetBounds(left, top, width, height);
  return button;
}

// Sets only the position; the label's size is left as the control makes it.
TLabel* NewLabel(TWinControl* parent, const AnsiString& caption, Integer left, Integer top) {
  auto* label = new TLabel(parent->Owner());
  label->SetParent(parent);
  label->SetCaption(caption);
  label->SetLeft(left);
  label->SetTop(top);
  return label;
}

// With multiSelect on, an entry can be focused without being selected, so code that works on such
// a list has to look after both states. The two field lists use it; the group and style lists do
// not.
TListBox* NewList(TWinControl* parent, Integer left, Integer top, Integer width, Integer height,
                  bool multiSelect) {
  auto* list = new TListBox(parent->Owner());
  list->SetParent(parent);
  list->SetBounds(left, top, width, height);
  list->SetMultiSelect(multiSelect);
  return list;
}

// Attaching the tab to the page control appends it, so the order of the calls is the order of the
// wizard's steps.
TTabSheet* NewWizardTab(TPageControl* pages) {
  auto* tab = new TTabSheet(pages->Owner());
  tab->SetPageControl(pages);
  return tab;
}

// Exchanges the focused entry with its neighbour; Down moves the focus
// along, Up leaves it where it was.
bool MoveFocused(TListBox* list, bool down) {
  // Works on the focused entry alone, even when several are selected in a multi-select list.
  const Integer i = list->ItemIndex();
  if (i < 0)
    return false;
  const Integer j = down ? i + 1 : i - 1;
  // Stops at both ends of the list: with three entries, moving entry 2 down gives j = 3 and moving
  // entry 0 up gives j = -1, and neither changes anything.
  if (j < 0 || j >= list->Items()->Count())
    return false;
  list->Items()->Exchange(i, j);
  // Old selection marks are dropped first, so that one entry at most is selected afterwards. Marks
  // left behind would be taken along by the next MoveSelected.
  if (list->MultiSelect())
    list->ClearSelection();
  list->SetItemIndex(down ? j : i);
  if (list->MultiSelect())
    list->SetSelected(down ? j : i, true);
  // True tells the caller that the order really changed; the field buttons use it to decide
  // whether the groups must be reset.
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// The wizards

AnsiString TktxStdWizard::GetDescription() const {
  return GetResources()->Get("wzStd");
}

bool TktxStdWizard::Execute() {
  // The flag selects an ordinary report rather than a dot matrix one; TktxDotMatrixWizard runs the
  // same form with true.
  return RunWizardForm(this, false);
}

AnsiString TktxStdEmptyWizard::GetDescription() const {
  return GetResources()->Get("wzStdEmpty");
}

bool TktxStdEmptyWizard::Execute() {
  EmptyReport(this, false);
  // There is no dialog to cancel here, so the wizard reports success whenever EmptyReport returns
  // without an exception.
  return true;
}

AnsiString TktxDotMatrixWizard::GetDescription() const {
  return GetResources()->Get("wzDMP");
}

bool TktxDotMatrixWizard::Execute() {
  return RunWizardForm(this, true);
}

AnsiString TktxDMPEmptyWizard::GetDescription() const {
  return GetResources()->Get("wzDMPEmpty");
}

bool TktxDMPEmptyWizard::Execute() {
  EmptyReport(this, true);
  return true;
}

// Makes the four classes known to the runtime and then lists them in the wizard registry, where
// they can be found and created by class reference.
void ktxRegisterStdWizards() {
  RegisterClasses<TktxStdWizard, TktxStdEmptyWizard, TktxDotMatrixWizard, TktxDMPEmptyWizard>();
  TktxWizardCollection* registry = ktxGetWizardRegistry();
  registry->Register<TktxStdWizard>(1);
  registry->Register<TktxStdEmptyWizard>(0);
  registry->Register<TktxDotMatrixWizard>(1);
  registry->Register<TktxDMPEmptyWizard>(0);
}

// Creates a wizard from its class reference and hands ownership to the caller. The result is null
// when the class yields no object or one that is not a TktxCustomWizard, so callers have to check
// it.
std::unique_ptr<TktxCustomWizard> ktxCreateWizard(TClass wizardClass, TComponent* designer) {
  // Held as a plain TObject until its type is known; an object of the wrong class is freed by this
  // pointer on the early return.
  std::unique_ptr<TObject> made(CreateObject(wizardClass, designer));
  auto* wizard = dynamic_cast<TktxCustomWizard*>(made.get());
  if (!wizard)
    return nullptr;
  // Ownership is given up only after the cast has succeeded, so at each point exactly one smart
  // pointer is responsible for the object.
  made.release();
  return std::unique_ptr<TktxCustomWizard>(wizard);
}

namespace {
// The comma expression runs the registration while the program's static objects are initialised
// and then yields true. The constant's value is never needed, hence the attribute. The wizard
// registry must therefore be usable that early.
[[maybe_unused]] const bool kStdWizardsRegistered = (ktxRegisterStdWizards(), true);
}  // namespace

// ---------------------------------------------------------------------------
// The form

TktxStdWizardForm::TktxStdWizardForm(TComponent* owner, TktxCustomDesigner* designer,
                                     bool dotMatrix)
    : TForm(owner),
      FDesigner(designer),
      FReport(designer->Report),
      FDotMatrix(dotMatrix),
      FStyleReport(std::make_unique<TktxReport>(nullptr)),
      FLayoutReport(std::make_unique<TktxReport>(nullptr)),
      FStyleSheet(std::make_unique<TktxStyleSheet>()) {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  // Lets the form see keys before the focused control does, so F1 opens the help from any list or
  // button.
  SetKeyPreview(true);
  // The client area follows from the controls: the page control spans 4 to 439 with a margin of 4
  // on the right, and the buttons end at 284 + 25 = 309 with 8 left below them.
  SetClientWidth(443);
  SetClientHeight(317);
  // Both sample reports belong to this form and get the same engine options before anything is
  // loaded into them.
  for (TktxReport* sample : {FStyleReport.get(), FLayoutReport.get()}) {
    sample->EngineOptions()->UseProcessDataSetList = false;
    sample->EngineOptions()->NewSilentMode = simSilent;
  }
  // The style sample is loaded only once, because picking another style changes just the look of
  // its objects. The layout sample is loaded afresh by TabularRBClick for each choice.
  LoadSample(FStyleReport.get(), kStyleSample);
  LoadStyleSheet();
  // The controls must exist before FormCreate sets their captions, and the style sheet must be
  // loaded before FormShow lists its styles.
  CreateControls();
  FormCreate();
  OnShow = [this](TObject* sender) { FormShow(sender); };
  OnKeyDown = [this](TObject* sender, Word& key, TShiftState shift) {
    FormKeyDown(sender, key, shift);
  };
}

// Frees the two sample reports and the style sheet through their unique_ptr members. The designer
// and its report are held as plain pointers and outlive the form.
TktxStdWizardForm::~TktxStdWizardForm() = default;

void TktxStdWizardForm::LoadStyleSheet() {
  const AnsiString file =
      IncludeTrailingPathDelimiter(FReport->GetApplicationFolder()) + "wizstyle.xml";
  // A file in the program's folder replaces the built-in sheet as a whole; the two are not merged,
  // so the built-in styles are then not offered.
  if (FileExists(file)) {
    FStyleSheet->LoadFromFile(file);
  } else {
    TStringStream stream{AnsiString(kStyleSheet)};
    FStyleSheet->LoadFromStream(&stream);
  }
  // The form shows a style and previews the layout in the first one; a
  // sheet without any gets an empty style.
  if (FStyleSheet->Count() == 0)
    FStyleSheet->Add()->Name = "Standard";
}

void TktxStdWizardForm::CreateControls() {
  Pages = new TPageControl(this);
  Pages->SetParent(this);
  Pages->SetBounds(4, 4, 435, 270);
  // Catches a click on a tab itself, which moves between the steps without the Back and Next
  // buttons.
  Pages->OnChange = [this](TObject* sender) { PagesChange(sender); };
  // The tabs are created in step order because Back and Next move by page index.
  CreateDataTab();
  CreateFieldsTab();
  CreateGroupsTab();
  CreateLayoutTab();
  CreateStyleTab();
  Pages->SetActivePage(DataTab);

  BackB = NewButton(this, "<< Back", 196, 284, 75, 25);
  // The form opens on the first tab, where there is nothing to go back to.
  BackB->SetEnabled(false);
  BackB->OnClick = [this](TObject* sender) { BackBClick(sender); };
  NextB = NewButton(this, "Next >>", 276, 284, 75, 25);
  NextB->SetDefault(true);
  NextB->OnClick = [this](TObject* sender) { NextBClick(sender); };
  FinishB = NewButton(this, "Finish", 360, 284, 75, 25);
  // One click does two things: the handler builds the report, and the modal result ends ShowModal
  // with the mrOk that RunWizardForm tests for.
  FinishB->SetModalResult(mrOk);
  FinishB->OnClick = [this](TObject* sender) { FinishBClick(sender); };
}

void TktxStdWizardForm::CreateDataTab() {
  DataTab = NewWizardTab(Pages);
  Step1L = NewLabel(DataTab, "Step 1", 8, 8);
  DatasetsCB = new TComboBox(this);
  DatasetsCB->SetParent(DataTab);
  // The user can only pick an entry, not type one, so the item index is enough to tell which data
  // set is meant.
  DatasetsCB->SetStyle(csDropDownList);
  DatasetsCB->SetBounds(8, 32, 410, 21);
  // Handles a choice made by the user. Code that sets the index itself calls FillFields right
  // afterwards.
  DatasetsCB->OnSelect = [this](TObject* sender) { DatasetsCBClick(sender); };
  NewTableB = NewButton(DataTab, "New table...", 8, 64, 120, 25);
  NewTableB->OnClick = [this](TObject* sender) { NewTableBClick(sender); };
  NewQueryB = NewButton(DataTab, "New query...", 136, 64, 120, 25);
  NewQueryB->OnClick = [this](TObject* sender) { NewQueryBClick(sender); };
}

void TktxStdWizardForm::CreateFieldsTab() {
  FieldsTab = NewWizardTab(Pages);
  Step2L = NewLabel(FieldsTab, "Step 2", 8, 8);
  AvailableFieldsL = NewLabel(FieldsTab, "Available fields:", 8, 28);
  // Both field lists allow several entries to be selected, so one press of Add or Remove can move
  // a whole batch through MoveSelected.
  FieldsLB = NewList(FieldsTab, 8, 44, 136, 190, true);
  SelectedFieldsL = NewLabel(FieldsTab, "Selected fields:", 264, 28);
  SelectedFieldsLB = NewList(FieldsTab, 264, 44, 132, 190, true);
  AddFieldB = NewButton(FieldsTab, "Add  >", 150, 60, 108, 25);
  AddFieldB->OnClick = [this](TObject* sender) { AddFieldBClick(sender); };
  AddAllFieldsB = NewButton(FieldsTab, "Add all >>", 150, 90, 108, 25);
  AddAllFieldsB->OnClick = [this](TObject* sender) { AddAllFieldsBClick(sender); };
  RemoveFieldB = NewButton(FieldsTab, "<  Remove", 150, 130, 108, 25);
  RemoveFieldB->OnClick = [this](TObject* sender) { RemoveFieldBClick(sender); };
  RemoveAllFieldsB = NewButton(FieldsTab, "<< Remove all", 150, 160, 108, 25);
  RemoveAllFieldsB->OnClick = [this](TObject* sender) { RemoveAllFieldsBClick(sender); };
  FieldUpB = NewButton(FieldsTab, "^", 400, 60, 24, 24);
  FieldUpB->OnClick = [this](TObject* sender) { FieldUpBClick(sender); };
  FieldDownB = NewButton(FieldsTab, "v", 400, 90, 24, 24);
  FieldDownB->OnClick = [this](TObject* sender) { FieldDownBClick(sender); };
}

void TktxStdWizardForm::CreateGroupsTab() {
  GroupsTab = NewWizardTab(Pages);
  GroupsTab->OnShow = [this](TObject* sender) { GroupsTabShow(sender); };
  Step3L = NewLabel(GroupsTab, "Step 3", 8, 8);
  AvailableFieldsL1 = NewLabel(GroupsTab, "Available fields:", 8, 28);
  // The group lists hold a single selection, so AddGroupBClick and RemoveGroupBClick need only the
  // item index.
  AvailableFieldsLB = NewList(GroupsTab, 8, 44, 136, 190, false);
  GroupsL = NewLabel(GroupsTab, "Groups:", 264, 28);
  GroupsLB = NewList(GroupsTab, 264, 44, 132, 190, false);
  AddGroupB = NewButton(GroupsTab, "Add  >", 150, 60, 108, 25);
  AddGroupB->OnClick = [this](TObject* sender) { AddGroupBClick(sender); };
  RemoveGroupB = NewButton(GroupsTab, "<  Remove", 150, 90, 108, 25);
  RemoveGroupB->OnClick = [this](TObject* sender) { RemoveGroupBClick(sender); };
  GroupUpB = NewButton(GroupsTab, "^", 400, 60, 24, 24);
  GroupUpB->OnClick = [this](TObject* sender) { GroupUpBClick(sender); };
  GroupDownB = NewButton(GroupsTab, "v", 400, 90, 24, 24);
  GroupDownB->OnClick = [this](TObject* sender) { GroupDownBClick(sender); };
}

void TktxStdWizardForm::CreateLayoutTab() {
  LayoutTab = NewWizardTab(Pages);
  Step4L = NewLabel(LayoutTab, "Step 4", 8, 8);
  OrientationL = new TGroupBox(this);
  OrientationL->SetParent(LayoutTab);
  OrientationL->SetBounds(8, 28, 180, 80);
  // Radio buttons exclude each other within one parent. The orientation pair sits in its own group
  // box and the layout pair in another, so the two choices stay independent.
  PortraitRB = new TRadioButton(this);
  PortraitRB->SetParent(OrientationL);
  PortraitRB->SetBounds(8, 20, 100, 17);
  // Checked is set before the handler is attached, so the handler cannot run while the second
  // button and the pictures do not exist yet.
  PortraitRB->SetChecked(true);
  PortraitRB->OnClick = [this](TObject* sender) { PortraitRBClick(sender); };
  LandscapeRB = new TRadioButton(this);
  LandscapeRB->SetParent(OrientationL);
  LandscapeRB->SetBounds(8, 44, 100, 17);
  LandscapeRB->OnClick = [this](TObject* sender) { PortraitRBClick(sender); };
  // The two pictures overlap in nearly the same spot and exactly one is to be visible; the
  // landscape one starts hidden to match the checked Portrait button.
  PortraitImg = NewOrientationPicture(OrientationL, 130, 18, false);
  LandscapeImg = NewOrientationPicture(OrientationL, 126, 22, true);
  LandscapeImg->SetVisible(false);

  LayoutL = new TGroupBox(this);
  LayoutL->SetParent(LayoutTab);
  LayoutL->SetBounds(8, 116, 180, 70);
  TabularRB = new TRadioButton(this);
  TabularRB->SetParent(LayoutL);
  TabularRB->SetBounds(8, 20, 160, 17);
  // The same order matters here: TabularRBClick reads ColumnarRB and repaints LayoutPB, and both
  // are created further down.
  TabularRB->SetChecked(true);
  TabularRB->OnClick = [this](TObject* sender) { TabularRBClick(sender); };
  ColumnarRB = new TRadioButton(this);
  ColumnarRB->SetParent(LayoutL);
  ColumnarRB->SetBounds(8, 44, 160, 17);
  ColumnarRB->OnClick = [this](TObject* sender) { TabularRBClick(sender); };

  FitWidthCB = new TCheckBox(this);
  FitWidthCB->SetParent(LayoutTab);
  FitWidthCB->SetBounds(8, 196, 180, 17);
  FitWidthCB->SetChecked(true);

  LayoutSB = new TScrollBox(this);
  LayoutSB->SetParent(LayoutTab);
  LayoutSB->SetBounds(190, 28, 234, 208);
  LayoutSB->SetColor(clGray);
  // The preview fits whole: no scroll bar takes room from it.
  LayoutSB->SetAutoScroll(false);
  LayoutPB = new TPaintBox(this);
  LayoutPB->SetParent(LayoutSB);
  LayoutPB->SetBounds(0, 0, 228, 198);
  LayoutPB->OnPaint = [this](TObject* sender) { LayoutPBPaint(sender); };
}

// This tab is built for dot matrix reports as well; FormShow takes it out again after filling it,
// so the code that uses its list needs no special case.
void TktxStdWizardForm::CreateStyleTab() {
  StyleTab = NewWizardTab(Pages);
  Step5L = NewLabel(StyleTab, "Step 5", 8, 8);
  StyleLB = NewList(StyleTab, 8, 28, 140, 208, false);
  StyleLB->OnClick = [this](TObject* sender) { StyleLBClick(sender); };
  StyleSB = new TScrollBox(this);
  StyleSB->SetParent(StyleTab);
  StyleSB->SetBounds(150, 28, 273, 208);
  StyleSB->SetColor(clGray);
  // The preview fits whole: no scroll bar takes room from it.
  StyleSB->SetAutoScroll(false);
  StylePB = new TPaintBox(this);
  StylePB->SetParent(StyleSB);
  StylePB->SetBounds(0, 0, 267, 201);
  StylePB->OnPaint = [this](TObject* sender) { StylePBPaint(sender); };
}

void TktxStdWizardForm::FormCreate() {
  // The captions given when the controls were created are replaced here with resource strings
  // found by number.
  auto text = [](Integer key) { return GetResourceString(key); };
  SetCaption(text(5600));
  TTabSheet* tabs[] = {DataTab, FieldsTab, GroupsTab, LayoutTab, StyleTab};
  TLabel* steps[] = {Step1L, Step2L, Step3L, Step4L, Step5L};
  // Tabs and step labels use two consecutive runs of five numbers. For i = 2 the Groups tab gets
  // 5601 + 2 = 5603 and Step3L gets 5606 + 2 = 5608, so both arrays must stay in step order.
  for (Integer i = 0; i < 5; ++i) {
    tabs[i]->SetCaption(text(5601 + i));
    steps[i]->SetCaption(text(5606 + i));
  }
  AddFieldB->SetCaption(text(5611));
  AddAllFieldsB->SetCaption(text(5612));
  RemoveFieldB->SetCaption(text(5613));
  RemoveAllFieldsB->SetCaption(text(5614));
  AddGroupB->SetCaption(text(5615));
  RemoveGroupB->SetCaption(text(5616));
  SelectedFieldsL->SetCaption(text(5617));
  AvailableFieldsL->SetCaption(text(5618));
  AvailableFieldsL1->SetCaption(text(5618));
  GroupsL->SetCaption(text(5619));
  OrientationL->SetCaption(text(5620));
  LayoutL->SetCaption(text(5621));
  PortraitRB->SetCaption(text(5622));
  LandscapeRB->SetCaption(text(5623));
  TabularRB->SetCaption(text(5624));
  ColumnarRB->SetCaption(text(5625));
  FitWidthCB->SetCaption(text(5626));
  BackB->SetCaption(text(5627));
  NextB->SetCaption(text(5628));
  FinishB->SetCaption(text(5629));
  NewTableB->SetCaption(text(5630));
  NewQueryB->SetCaption(text(5631));
}

void TktxStdWizardForm::FormShow(TObject*) {
  // The report is prepared here, not in the constructor, so that creating the form changes
  // nothing; only showing it does.
  FDesigner->Lock();
  FReport->Clear();
  auto* data = new TktxDataPage(FReport);
  data->SetName("Data");
  TktxReportPage* page = FDotMatrix ? new TktxDMPPage(FReport) : new TktxReportPage(FReport);
  page->SetName("Page1");
  page->SetDefaults();
  // The designer is known here only by its base class. The defaults are applied when it really is
  // a TktxDesignerForm; another kind of designer keeps what SetDefaults gave the page.
  if (auto* form = dynamic_cast<TktxDesignerForm*>(FDesigner))
    form->ApplyNewReportDefaults();
  FDesigner->ReloadReport();

  FillDatasets();
  if (DatasetsCB->Items()->Count() > 0)
    DatasetsCB->SetItemIndex(0);
  // Also called when there is no data set at all: it then just leaves the field and group lists
  // empty.
  FillFields();

  FStyleSheet->GetList(StyleLB->Items());
  // Index 0 exists because LoadStyleSheet adds an empty style to a sheet that has none.
  StyleLB->SetItemIndex(0);
  // The two handlers are called directly to give both previews their first content; the layout
  // sample has not been loaded before this.
  StyleLBClick(StyleLB);
  TabularRBClick(TabularRB);
  // A dot matrix report has no style step. Detaching the tab leaves four pages, which agrees with
  // UpdateButtons treating the layout tab as the last one.
  if (FDotMatrix)
    StyleTab->SetPageControl(nullptr);
  UpdateButtons();
}

void TktxStdWizardForm::FormKeyDown(TObject*, Word& key, TShiftState) {
  if (key == VK_F1)
    GetResources()->Help(this);
}

// ---------------------------------------------------------------------------
// Data and fields

void TktxStdWizardForm::FillDatasets() {
  TStringList available;
  FReport->GetAvailableDataSetList(&available);
  // Sorting happens on the temporary list, so the combo follows the names held there, which need
  // not equal the user names it displays.
  available.Sort();
  // Each entry carries a pointer to its data set, which CurrentDataSet later reads back. Data sets
  // that are not TktxCustomDBDataSet are left out.
  DatasetsCB->Items()->Clear();
  for (Integer i = 0; i < available.Count(); ++i)
    if (auto* dataSet = dynamic_cast<TktxCustomDBDataSet*>(available.Objects(i)))
      DatasetsCB->Items()->AddObject(dataSet->UserName(), dataSet);
}

TktxDataSet* TktxStdWizardForm::CurrentDataSet() const {
  // No selection or an empty combo gives null, which FillFields takes as having no fields to
  // offer.
  const Integer i = DatasetsCB->ItemIndex();
  if (i < 0 || i >= DatasetsCB->Items()->Count())
    return nullptr;
  // The cast is unchecked; it relies on FillDatasets storing nothing but data sets with the
  // entries.
  return static_cast<TktxDataSet*>(DatasetsCB->Items()->Objects(i));
}

void TktxStdWizardForm::FillFields() {
  // Starts the choice of fields over: the field lists are emptied and the groups reset before the
  // data set is checked, so nothing of the former data set remains if there is no current one.
  FieldsLB->Items()->Clear();
  SelectedFieldsLB->Items()->Clear();
  ResetGroups();
  TktxDataSet* dataSet = CurrentDataSet();
  if (!dataSet)
    return;
  TStringList fields;
  dataSet->GetFieldList(&fields);
  FieldsLB->Items()->Assign(&fields);
  if (FieldsLB->Items()->Count() > 0) {
    // The first field is both focused and selected: MoveSelected gives up without a focused entry,
    // and moves only selected ones. With both set, Add works at once.
    FieldsLB->SetItemIndex(0);
    FieldsLB->SetSelected(0, true);
  }
}

void TktxStdWizardForm::ResetGroups() {
  // Only selected fields can become groups. Copying the selected list and emptying the groups
  // keeps that rule after each change to the fields, at the price of the groups already chosen.
  AvailableFieldsLB->Items()->Assign(SelectedFieldsLB->Items());
  GroupsLB->Items()->Clear();
}

void TktxStdWizardForm::MoveSelected(TListBox* from, TListBox* to) {
  if (from->ItemIndex() < 0)
    return;
  Integer first = -1;
  // The index advances only past entries that stay, because Delete shifts the next one into place.
  // With A, B, C, D and B and D selected, B goes at i = 1, C is then passed at 1, and D goes at i
  // = 2. Moved entries keep their order.
  for (Integer i = 0; i < from->Items()->Count();) {
    if (!from->Selected(i)) {
      ++i;
      continue;
    }
    // Remembers where the first moved entry stood, so that the selection can return there.
    if (first < 0)
      first = i;
    to->Items()->Add(from->Items()->Strings(i));
    from->Items()->Delete(i);
  }
  from->ClearSelection();
  // Keeps the new position inside the shortened list. Taking only the last of four entries gives
  // first = 3 with three left, so it becomes 2; taking all of them gives 0 and then -1, and
  // nothing is selected.
  if (first >= from->Items()->Count())
    --first;
  if (first >= 0) {
    from->SetItemIndex(first);
    from->SetSelected(first, true);
  }
  ResetGroups();
}

void TktxStdWizardForm::DatasetsCBClick(TObject*) {
  FillFields();
}

void TktxStdWizardForm::AddFieldBClick(TObject*) {
  MoveSelected(FieldsLB, SelectedFieldsLB);
}

void TktxStdWizardForm::RemoveFieldBClick(TObject*) {
  MoveSelected(SelectedFieldsLB, FieldsLB);
}

void TktxStdWizardForm::AddAllFieldsBClick(TObject*) {
  // With nothing left to add, the call must not go on: reloading would discard the order and the
  // groups the user has already set up.
  if (FieldsLB->Items()->Count() == 0)
    return;
  // Reading the fields again puts them back in the data set's own order and brings back those
  // already selected, so the copy below is complete and free of duplicates.
  FillFields();
  SelectedFieldsLB->Items()->Assign(FieldsLB->Items());
  FieldsLB->Items()->Clear();
  // FillFields reset the groups while the selected list was still empty, so they have to be
  // offered again from the full list.
  ResetGroups();
}

void TktxStdWizardForm::RemoveAllFieldsBClick(TObject*) {
  // Reloading the data set's fields empties the selected list and the groups in one go.
  FillFields();
}

void TktxStdWizardForm::FieldUpBClick(TObject*) {
  // The list of available group fields mirrors the order of the selected fields, so it is rebuilt
  // after a real move; a press at the end of the list keeps the groups.
  if (MoveFocused(SelectedFieldsLB, false))
    ResetGroups();
}

void TktxStdWizardForm::FieldDownBClick(TObject*) {
  if (MoveFocused(SelectedFieldsLB, true))
    ResetGroups();
}

void TktxStdWizardForm::NewTableBClick(TObject*) {
  RunDataSetWizard("TktxDBTableWizard");
}

void TktxStdWizardForm::NewQueryBClick(TObject*) {
  RunDataSetWizard("TktxDBQueryWizard");
}

void TktxStdWizardForm::RunDataSetWizard(const AnsiString& className) {
  TktxWizardCollection* registry = ktxGetWizardRegistry();
  // Finds the data set wizard by class name, so this form needs no direct link to it. If no such
  // class is registered, the button does nothing.
  for (Integer i = 0; i < registry->Count(); ++i) {
    TClass cls = registry->GetItems(i)->ClassRef;
    if (!cls || cls->Name != className)
      continue;
    // The wizard lives only for this run and is freed on each way out of the function.
    std::unique_ptr<TktxCustomWizard> wizard = ktxCreateWizard(cls, FDesigner);
    if (!wizard)
      return;
    // Emptied before the run so that the first entry found afterwards is one the wizard added, not
    // one from earlier.
    FReport->DataSets->Clear();
    if (wizard->Execute()) {
      // The combo is refilled first, as the new data set has to be listed before IndexOfObject can
      // find it. If it is not found, the index becomes -1 and FillFields shows no fields.
      FillDatasets();
      if (FReport->DataSets->Count() > 0) {
        TktxDataSet* made = FReport->DataSets->Items(0)->DataSet();
        DatasetsCB->SetItemIndex(DatasetsCB->Items()->IndexOfObject(made));
      }
      FillFields();
      // The list is cleared again only after its first entry has been used to select the data set.
      FReport->DataSets->Clear();
      FDesigner->ReloadReport();
    }
    return;
  }
}

// ---------------------------------------------------------------------------
// Groups

void TktxStdWizardForm::GroupsTabShow(TObject*) {
  // Refilling the list leaves no dependable focus, so the first field is chosen each time the tab
  // appears and Add can be pressed straight away.
  if (AvailableFieldsLB->Items()->Count() > 0)
    AvailableFieldsLB->SetItemIndex(0);
}

void TktxStdWizardForm::AddGroupBClick(TObject*) {
  const Integer i = AvailableFieldsLB->ItemIndex();
  if (i < 0)
    return;
  GroupsLB->Items()->Add(AvailableFieldsLB->Items()->Strings(i));
  // The field is moved, not copied, so it cannot be chosen as a group twice.
  AvailableFieldsLB->Items()->Delete(i);
  // Selects the entry that slid into the gap. Removing index 2 of three gives min(2, 1) = 1, and
  // removing the only entry gives min(0, -1) = -1, no selection.
  AvailableFieldsLB->SetItemIndex(std::min(i, AvailableFieldsLB->Items()->Count() - 1));
}

void TktxStdWizardForm::RemoveGroupBClick(TObject*) {
  const Integer i = GroupsLB->ItemIndex();
  if (i < 0)
    return;
  // The field returns at the end of the available list, not at its former place; the next
  // ResetGroups restores the order.
  AvailableFieldsLB->Items()->Add(GroupsLB->Items()->Strings(i));
  GroupsLB->Items()->Delete(i);
  GroupsLB->SetItemIndex(std::min(i, GroupsLB->Items()->Count() - 1));
}

void TktxStdWizardForm::GroupUpBClick(TObject*) {
  // The result is not needed, since no other list is derived from the order of the groups.
  MoveFocused(GroupsLB, false);
}

void TktxStdWizardForm::GroupDownBClick(TObject*) {
  MoveFocused(GroupsLB, true);
}

// ---------------------------------------------------------------------------
// Navigation and previews

void TktxStdWizardForm::UpdateButtons() {
  // The last step depends on the kind of report, because the style tab is detached for dot matrix.
  // Finish is not touched here and can be pressed at any step.
  TTabSheet* last = FDotMatrix ? LayoutTab : StyleTab;
  NextB->SetEnabled(Pages->ActivePage() != last);
  BackB->SetEnabled(Pages->ActivePage() != DataTab);
}

void TktxStdWizardForm::NextBClick(TObject*) {
  const Integer next = Pages->ActivePageIndex() + 1;
  if (next < Pages->PageCount())
    Pages->SetActivePageIndex(next);
  // Called directly so that the buttons are right whether or not a page change made by code raises
  // OnChange.
  UpdateButtons();
}

void TktxStdWizardForm::BackBClick(TObject*) {
  const Integer previous = Pages->ActivePageIndex() - 1;
  if (previous >= 0)
    Pages->SetActivePageIndex(previous);
  UpdateButtons();
}

void TktxStdWizardForm::PagesChange(TObject*) {
  UpdateButtons();
}

void TktxStdWizardForm::PortraitRBClick(TObject*) {
  // Both orientation buttons share this handler, so it reads the two states instead of relying on
  // which one was clicked.
  PortraitImg->SetVisible(PortraitRB->Checked());
  LandscapeImg->SetVisible(LandscapeRB->Checked());
}

void TktxStdWizardForm::TabularRBClick(TObject*) {
  LoadSample(FLayoutReport.get(), ColumnarRB->Checked() ? kColumnarSample : kTabularSample);
  // Styles are applied after each load, because loading brings in new objects that do not have
  // them yet. The preview uses the first style of the sheet, not the one picked on the style tab.
  FLayoutReport->SetStyles(FStyleSheet->Items(0));
  LayoutPB->Repaint();
}

void TktxStdWizardForm::StyleLBClick(TObject*) {
  const Integer i = StyleLB->ItemIndex();
  if (i < 0)
    return;
  // The style is looked up by the name shown in the list, so the list's order need not match that
  // of the sheet.
  FStyleReport->SetStyles(FStyleSheet->Find(StyleLB->Items()->Strings(i)));
  StylePB->Repaint();
}

void TktxStdWizardForm::PaintSample(TPaintBox* box, TktxReport* sample) {
  TCanvas* canvas = box->Canvas();
  canvas->Pen()->SetColor(clBlack);
  canvas->Brush()->SetColor(clWindow);
  // Paints the whole box as a white sheet with a black edge first, which also wipes out the
  // previous sample.
  canvas->Rectangle(0, 0, box->Width(), box->Height());
  // Only memo objects are drawn; the sample's page and other objects are passed over. They are
  // drawn straight from the loaded report, without preparing it first.
  for (TktxComponent* obj : sample->AllObjects())
    if (auto* memo = dynamic_cast<TktxCustomMemoView*>(obj))
      memo->Draw(canvas, 1, 1, 10, 10);
}

void TktxStdWizardForm::StylePBPaint(TObject*) {
  PaintSample(StylePB, FStyleReport.get());
}

void TktxStdWizardForm::LayoutPBPaint(TObject*) {
  PaintSample(LayoutPB, FLayoutReport.get());
}

void TktxStdWizardForm::FinishBClick(TObject*) {
  // Finish can be pressed at any step, so this may run with no data set, no selected fields or no
  // groups.
  BuildReport();
}
