/*
 * Shows the connections of both registry roots in one list and writes them back when the window
 * closes with mrOk. FormShow fills the list through AddItems; the New, Edit and Delete buttons
 * change its rows alone, so until closing the list is the only place that holds the user's
 * changes. FormHide then has SaveItems replace the key of each root from the rows of its kind.
 * SetItem fixes the order of the sub-items that the other methods read by index: kind, database
 * type, connection string.
 */
#include "report/designer/ktxConnEditor.h"

#include "platform/runtime/Cp1251Literal.h"
#include "platform/ui/Messages.h"
#include "report/designer/ktxConnItemEdit.h"
#include "report/designer/ktxrcDesgnTools.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxUtils.h"

namespace {

// These texts are both shown in the rows and compared with them when editing and saving, so a row
// belongs to a root by its text.
const char* const kSystem = "System";
const char* const kUser = "User";
const char* const kDatabase = "ADO Database";

AnsiString ConnectionsKey() {
  return ktxRegistryPath + "\\Connections";
}

// Whether connections for the whole machine can be kept: where the
// machine's keys cannot be written, as on this platform, they would be lost
// on Close.
bool MachineConnectionsKept() {
  // Opening with true creates the key when it is absent, which asks for the same write access that
  // SaveItems needs. The probe can therefore leave an empty key behind.
  TRegistry registry;
  registry.SetRootKey(HKEY_LOCAL_MACHINE);
  return registry.OpenKey(ConnectionsKey(), true);
}

}  // namespace

TktxConnEditorForm::TktxConnEditorForm(TComponent* owner) : TForm(owner) {
  ktxAddToolWindowTexts();
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(poScreenCenter);
  SetBounds(Left(), Top(), 614, 241);
  // Lets the form see F1 before the focused control does.
  SetKeyPreview(true);
  CreateControls();
  OnShow = [this](TObject* sender) { FormShow(sender); };
  OnHide = [this](TObject* sender) { FormHide(sender); };
  OnKeyDown = [this](TObject* s, Word& key, TShiftState shift) { FormKeyDown(s, key, shift); };
}

void TktxConnEditorForm::CreateControls() {
  ConnLV = new TListView(this);
  ConnLV->SetParent(this);
  ConnLV->SetBounds(8, 8, 508, 197);
  ConnLV->SetViewStyle(vsReport);
  ConnLV->SetGridLines(true);
  ConnLV->SetHotTrack(true);
  ConnLV->SetReadOnly(true);
  ConnLV->SetRowSelect(true);
  ConnLV->SetHideSelection(false);
  // Sub-items 0 and 1 fill the second and third columns; the connection string, sub-item 2, has no
  // column and is not shown. The widths add up to 600 in a list 508 wide, so it scrolls sideways.
  const struct {
    const char* Caption;
    Integer Width;
  } kColumns[] = {{"Name", 300}, {"Type", 150}, {"Database", 150}};
  for (const auto& c : kColumns) {
    TListColumn* column = ConnLV->Columns()->Add();
    column->SetCaption(c.Caption);
    column->SetWidth(c.Width);
  }
  auto button = [this](Integer top, void (TktxConnEditorForm::*click)(TObject*)) {
    auto* b = new TButton(this);
    b->SetParent(this);
    b->SetBounds(524, top, 75, 25);
    // The member pointer is captured by value, as the handler outlives this call.
    b->OnClick = [this, click](TObject* sender) { (this->*click)(sender); };
    return b;
  };
  NewB = button(8, &TktxConnEditorForm::NewBClick);
  EditB = button(38, &TktxConnEditorForm::EditBClick);
  DeleteB = button(68, &TktxConnEditorForm::DeleteBClick);
  TestB = button(98, &TktxConnEditorForm::TestBClick);
  TestB->SetCaption("Test");
  OKB = button(180, &TktxConnEditorForm::OKBClick);
  // The modal result is what FormHide checks before saving. Being default and cancel button at
  // once, it answers both Enter and Esc, so either key saves.
  OKB->SetModalResult(mrOk);
  OKB->SetDefault(true);
  OKB->SetCancel(true);
}

void TktxConnEditorForm::FormShow(TObject*) {
  SetCaption(GetResourceString(5800));
  NewB->SetCaption(GetResourceString(5801));
  DeleteB->SetCaption(GetResourceString(5802));
  OKB->SetCaption(GetResources()->Get("clClose"));
  EditB->SetCaption(GetResourceString(132));
  ConnLV->Columns()->Items(0)->SetCaption(GetResources()->Get("cpName"));
  // Emptied first, or showing the form again would double the rows.
  ConnLV->Items()->Clear();
  AddItems(HKEY_LOCAL_MACHINE, kSystem);
  AddItems(HKEY_CURRENT_USER, kUser);
}

void TktxConnEditorForm::AddItems(HKEY root, const AnsiString& kind) {
  TRegistry registry;
  registry.SetRootKey(root);
  // A root without the key, or one that cannot be read, adds no rows.
  if (!registry.OpenKeyReadOnly(ConnectionsKey()))
    return;
  TStringList names;
  registry.GetValueNames(&names);
  for (Integer i = 0; i < names.Count(); ++i)
    SetItem(ConnLV->Items()->Add(), names.Strings(i), kind, registry.ReadString(names.Strings(i)));
}

void TktxConnEditorForm::SetItem(TListItem* item, const AnsiString& name, const AnsiString& kind,
                                 const AnsiString& connection) {
  item->SetCaption(name);
  // Edited rows come through here too; without clearing, the new values would be appended behind
  // the old ones and the indexes would still give the old.
  item->SubItems()->Clear();
  item->SubItems()->Add(kind);
  item->SubItems()->Add(kDatabase);
  item->SubItems()->Add(connection);
}

void TktxConnEditorForm::FormHide(TObject*) {
  // Closing with another result leaves both keys as they were.
  if (ModalResult() != mrOk)
    return;
  SaveItems(HKEY_LOCAL_MACHINE, kSystem);
  SaveItems(HKEY_CURRENT_USER, kUser);
}

void TktxConnEditorForm::SaveItems(HKEY root, const AnsiString& kind) {
  std::vector<TListItem*> items;
  for (Integer i = 0; i < ConnLV->Items()->Count(); ++i) {
    TListItem* item = ConnLV->Items()->Item(i);
    if (item->SubItems()->Strings(1) == kDatabase && item->SubItems()->Strings(0) == kind)
      items.push_back(item);
  }
  TRegistry registry;
  registry.SetRootKey(root);
  // Dropping the whole key removes the values of deleted and renamed connections, which writing
  // the present rows would leave behind. Rows of one kind that share a name end as a single value,
  // the last one written.
  registry.DeleteKey(ConnectionsKey());
  if (!registry.OpenKey(ConnectionsKey(), true)) {
    // Without write access the connections of this kind would be lost
    // without a word: the user is told which ones were not kept.
    if (!items.empty()) {
      AnsiString names;
      for (TListItem* item : items)
        names += (names.empty() ? "" : ", ") + item->Caption();
      ShowErrorBox("Не удалось сохранить соединения типа "_a + kind +
                   ": нет доступа на запись в реестр ("_a + names + ").");
    }
    return;
  }
  for (TListItem* item : items)
    registry.WriteString(item->Caption(), item->SubItems()->Strings(2));
}

void TktxConnEditorForm::FormKeyDown(TObject*, Word& key, TShiftState) {
  if (key == VK_F1)
    GetResources()->Help(this);
}

std::unique_ptr<TktxConnectionItemEdit> TktxConnEditorForm::MakeItemDialog() {
  std::unique_ptr<TktxConnectionItemEdit> dialog(TCustomForm::Create<TktxConnectionItemEdit>(this));
  dialog->Report = Report;
  // Only a kind that can be kept is offered.
  if (!MachineConnectionsKept()) {
    // The item dialog starts with System checked, so disabling that choice is not enough: User has
    // to be checked as well.
    dialog->SystemRB->SetEnabled(false);
    dialog->UserRB->SetChecked(true);
  }
  return dialog;
}

void TktxConnEditorForm::NewBClick(TObject*) {
  std::unique_ptr<TktxConnectionItemEdit> dialog = MakeItemDialog();
  if (dialog->ShowModal() != mrOk)
    return;
  TListItem* item = ConnLV->Items()->Add();
  SetItem(item, dialog->NameE->Text(), dialog->SystemRB->Checked() ? kSystem : kUser,
          dialog->ConnE->Text());
  // The new row is selected, ready for Edit or Delete; the registry is not touched yet.
  ConnLV->SetSelected(item);
}

void TktxConnEditorForm::EditBClick(TObject*) {
  TListItem* item = ConnLV->Selected();
  if (!item || item->SubItems()->Strings(1) != kDatabase)
    return;
  std::unique_ptr<TktxConnectionItemEdit> dialog = MakeItemDialog();
  dialog->NameE->SetText(item->Caption());
  // Set after MakeItemDialog, so an existing System row keeps its kind even where that choice is
  // disabled.
  if (item->SubItems()->Strings(0) == kSystem)
    dialog->SystemRB->SetChecked(true);
  else if (item->SubItems()->Strings(0) == kUser)
    dialog->UserRB->SetChecked(true);
  dialog->ConnE->SetText(item->SubItems()->Strings(2));
  if (dialog->ShowModal() != mrOk)
    return;
  // The same row is filled again, so the connection keeps its place in the list.
  SetItem(item, dialog->NameE->Text(), dialog->SystemRB->Checked() ? kSystem : kUser,
          dialog->ConnE->Text());
  ConnLV->SetSelected(item);
}

void TktxConnEditorForm::DeleteBClick(TObject*) {
  TListItem* item = ConnLV->Selected();
  if (!item)
    return;
  // Only the row goes here; the stored value disappears when SaveItems rewrites the key.
  if (ShowConfirmBox("Delete connection " + item->Caption() + "?", MB_YESNO) == mrYes)
    item->Delete();
}

void TktxConnEditorForm::OKBClick(TObject*) {
  ConnLV->SetSelected(nullptr);
}

void TktxConnEditorForm::TestBClick(TObject*) {}
