/*
 * Builds a search form in code, keeps one instance of it and turns the state of its controls into
 * the arguments of the grid's LocateText. ShowFindDialog creates the form on demand and
 * OpenForGrid binds it to a grid, refills the column list and shows it. Each search then runs
 * through bFindClick, started by the button or by Enter in FormKeyDown. FFirstSearch links the
 * searches: opening the dialog or changing the sample, column, direction or tree range sets it, a
 * hit clears it, and it decides how the direction "Все" is passed on.
 */
#include "grid/grid/DBGridXoFindDlgs.h"

#include "grid/grid/DBGridXoCenter.h"
#include "platform/runtime/CodePages.h"
#include "platform/ui/Messages.h"

namespace {

// Cleared by the form's OnDestroy handler, so the next ShowFindDialog builds a new form instead of
// using a destroyed one.
TDBGridXoFindDlg* TheDialog = nullptr;

// FillColumns adds this item last and without a column object. cbFindInChange relies on the
// position, bFindClick on the missing object.
const char* const AllColumnsItem = "<All>";

// Bits combined into the options argument of LocateText. The case bit is the inverse of its check
// box: it is set while the box is not checked.
enum : Integer {
  CaseInsensitiveOption = 1,
  AllColumnsOption = 2,
  UseFormatOption = 4,
};

}  // namespace

TDBGridXoFindDlg::TDBGridXoFindDlg(TComponent* owner) : TForm(owner) {
  SetCaption("Поиск"_a);
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(467);
  SetClientHeight(141);
  // Lets FormKeyDown see Enter and Esc before the focused box handles them.
  SetKeyPreview(true);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-10);

  Label1 = MakeLabel(9, 11, 54, "&Образец:"_a);
  cbText = MakeCombo(81, 8, 292, {});
  cbText->DropDownBox()->SetRows(17);
  cbText->DropDownBox()->SetSizable(true);
  Label2 = MakeLabel(9, 32, 49, "&Поиск в:"_a);
  cbFindIn = MakeCombo(81, 29, 178, {});
  cbMatchType = MakeLabel(9, 53, 74, "&Совпадение:"_a);
  cbMatchinType = MakeCombo(81, 51, 134, {"С любой части поля", "Поля целиком", "С начала поля"});
  Label3 = MakeLabel(9, 76, 58, "Прос&мотр:"_a);
  cbFindDirection = MakeCombo(81, 73, 134, {"Вверх", "Вниз", "Все"});
  cbCharCase = MakeCheckBox(81, 97, 134, "С учетом ре&гистра"_a);
  cbUseFormat = MakeCheckBox(240, 97, 133, "С у&четом формата"_a);
  cbUseFormat->SetChecked(true);
  Label4 = MakeLabel(8, 119, 97, "Искать в дереве:"_a);
  dbcTreeFindRange =
      MakeCombo(112, 115, 140,
                {"Во всех ветвях", "В раскрытых ветвях", "В текущем уровне", "В текущей ветке"});
  bFind = MakeButton(8, "На&йти далее"_a);
  bCancel = MakeButton(35, "Закрыть"_a);
  bCancel->SetCancel(true);
  bCancel->SetModalResult(mrCancel);

  cbMatchinType->SetItemIndex(0);
  cbFindDirection->SetItemIndex(2);
  dbcTreeFindRange->SetItemIndex(0);

  bFind->OnClick = [this](TObject* s) { bFindClick(s); };
  bCancel->OnClick = [this](TObject* s) { bCancelClick(s); };
  cbFindIn->OnChange = [this](TObject* s) { cbFindInChange(s); };
  // cbFindIn reaches cbTextChange too, by way of cbFindInChange.
  for (TDBComboBoxXo* combo : {cbText, cbFindDirection, dbcTreeFindRange})
    combo->OnChange = [this](TObject* s) { cbTextChange(s); };
  OnKeyDown = [this](TObject* s, Word& key, TShiftState shift) { FormKeyDown(s, key, shift); };
  // The full height, 141, includes the tree range row. OpenForGrid returns to it after a grid
  // without a tree has cut the form to 115, the top of that row.
  FDesignHeight = ClientHeight();
}

TLabel* TDBGridXoFindDlg::MakeLabel(Integer left, Integer top, Integer width,
                                    const AnsiString& caption) {
  auto* label = new TLabel(this);
  label->SetParent(this);
  label->SetBounds(left, top, width, 13);
  label->SetCaption(caption);
  return label;
}

TDBComboBoxXo* TDBGridXoFindDlg::MakeCombo(Integer left, Integer top, Integer width,
                                           std::initializer_list<const char*> items) {
  auto* combo = new TDBComboBoxXo(this);
  combo->SetParent(this);
  combo->SetBounds(left, top, width, 21);
  for (const char* item : items)
    combo->Items()->Add(Utf8ToAnsi(item));
  // Fixed choices carry their texts as keys too; the sample's list does not.
  if (items.size() > 0)
    combo->KeyItems()->Assign(combo->Items());
  return combo;
}

TDBCheckBoxXo* TDBGridXoFindDlg::MakeCheckBox(Integer left, Integer top, Integer width,
                                              const AnsiString& caption) {
  auto* box = new TDBCheckBoxXo(this);
  box->SetParent(this);
  box->SetBounds(left, top, width, 17);
  box->SetCaption(caption);
  return box;
}

TButton* TDBGridXoFindDlg::MakeButton(Integer top, const AnsiString& caption) {
  auto* button = new TButton(this);
  button->SetParent(this);
  button->SetBounds(380, top, 80, 25);
  button->SetCaption(caption);
  return button;
}

// Lists the visible columns with their column objects and preselects the grid's current one.
// OnChange is detached meanwhile, so that selecting an item here does not run cbFindInChange, and
// is put back even if filling throws.
void TDBGridXoFindDlg::FillColumns() {
  const TNotifyEvent onChange = std::move(cbFindIn->OnChange);
  cbFindIn->OnChange = nullptr;
  TryFinally(
      [&] {
        TStrings* items = cbFindIn->Items();
        items->Clear();
        for (TColumnXo* column : FGrid->VisibleColumns())
          items->AddObject(column->Title()->Caption(), column);
        items->Add(AllColumnsItem);
        cbFindIn->KeyItems()->Assign(items);
        cbFindIn->SetItemIndex(-1);
        // The current index counts in Columns(), while the list holds visible columns only, so the
        // item is found by caption and not by position. The loop stops before the last item: with
        // three visible columns it checks 0 to 2 and skips "<All>" at 3. Without a match the index
        // stays -1.
        const Integer current = FGrid->CurrentColumnIndex();
        if (current >= 0) {
          const AnsiString caption = (*FGrid->Columns())[current]->Title()->Caption();
          for (Integer i = 0; i + 1 < items->Count(); ++i)
            if (items->Strings(i) == caption) {
              cbFindIn->SetItemIndex(i);
              break;
            }
        }
      },
      [&] { cbFindIn->OnChange = onChange; });
}

void TDBGridXoFindDlg::OpenForGrid(TCustomDBGridXo* grid, const AnsiString& text, bool modal) {
  // The tree range row only for a dataset shown as a tree; without it the
  // dialog ends above the row.
  const bool tree = grid->IsTreeView();
  Label4->SetVisible(tree);
  dbcTreeFindRange->SetVisible(tree);
  SetClientHeight(tree ? FDesignHeight : dbcTreeFindRange->Top());
  cbText->SetText(text);
  if (FGrid && FGrid != grid)
    FGrid->RemoveFreeNotification(this);
  FGrid = grid;
  // A modeless dialog may outlive the grid's form.
  FGrid->FreeNotification(this);
  FillColumns();
  FFirstSearch = true;
  // An open dialog is closed first because this call may show it in the other mode, modal or
  // modeless.
  if (Visible())
    Close();
  SetActiveControl(cbText);
  // Called by hand because FillColumns worked with the handler detached; it replaces an index of
  // -1 with "<All>".
  cbFindInChange(cbFindIn);
  if (modal) {
    SetFormStyle(fsNormal);
    ShowModal();
  } else {
    SetFormStyle(fsStayOnTop);
    Show();
    SetFocus();
  }
}

// After the grid is destroyed a modeless dialog can stay open; bFindClick then finds no dataset
// and returns.
void TDBGridXoFindDlg::Notification(TComponent* component, TOperation operation) {
  TForm::Notification(component, operation);
  if (operation == TOperation::opRemove && component == FGrid)
    FGrid = nullptr;
}

void TDBGridXoFindDlg::cbFindInChange(TObject* sender) {
  if (cbFindIn->ItemIndex() < 0)
    cbFindIn->SetItemIndex(cbFindIn->Items()->Count() - 1);
  cbTextChange(sender);
}

void TDBGridXoFindDlg::cbTextChange(TObject*) {
  FFirstSearch = true;
}

void TDBGridXoFindDlg::bFindClick(TObject*) {
  // A negative key state means Ctrl is held down, which reverses the direction for this one
  // search.
  const bool reverse = GetKeyState(VK_CONTROL) < 0;
  const AnsiString sample = cbText->Text();
  if (cbText->Items()->IndexOf(sample) < 0)
    cbText->Items()->Add(sample);
  // This check must stay ahead of the column lookup below, since the list holds pointers to
  // columns of the grid.
  TDataSet* dataSet = FGrid && FGrid->DataSource() ? FGrid->DataSource()->DataSet() : nullptr;
  if (!dataSet || !dataSet->Active())
    return;
  const Integer columnIndex = cbFindIn->ItemIndex();
  const auto* column = columnIndex >= 0
                           ? dynamic_cast<TColumnXo*>(cbFindIn->Items()->Objects(columnIndex))
                           : nullptr;
  const AnsiString fieldName = column ? column->FieldName() : AnsiString();
  // With the case box clear, "<All>" selected and the format box checked, the result is 1 + 2 + 4
  // = 7.
  Integer options = 0;
  if (cbCharCase->State() != cbChecked)
    options |= CaseInsensitiveOption;
  if (!column)
    options |= AllColumnsOption;
  if (cbUseFormat->State() == cbChecked)
    options |= UseFormatOption;
  // 0 is up, 1 down and 2 all; the lower bound turns "nothing selected" (-1) into 0.
  Integer direction = std::max(cbFindDirection->ItemIndex(), 0);
  if (reverse)
    direction = direction == 0 ? 1 : 0;  // up becomes down; down and all up
  // "Все" is passed as 2 until a search hits, then as 1, so repeated searches go on downwards.
  // Ctrl has already turned 2 into 0 above, so a reversed search goes up in either case.
  if (direction == 2 && !FFirstSearch)
    direction = 1;
  const Integer treeRange =
      dbcTreeFindRange->Visible() ? std::max(dbcTreeFindRange->ItemIndex(), 0) : 0;
  if (FGrid->LocateText(fieldName, sample, std::max(cbMatchinType->ItemIndex(), 0), direction,
                        options, treeRange))
    FFirstSearch = false;
}

// The button's modal result ends only a modal run; a modeless dialog needs Close.
void TDBGridXoFindDlg::bCancelClick(TObject*) {
  Close();
}

void TDBGridXoFindDlg::FormKeyDown(TObject*, Word& key, TShiftState) {
  if (key != VK_RETURN && key != VK_ESCAPE)
    return;
  // A nonzero answer means the focused control wants the key for itself, so the dialog neither
  // searches nor closes.
  if (TWinControl* active = ActiveControl();
      active && active->Perform(CM_WANTSPECIALKEY, key, 0) != 0)
    return;
  if (key == VK_ESCAPE) {
    if (!FormState().Contains(fsModal))
      Close();
  } else {
    bFindClick(bFind);
  }
  // Marks the key as handled, so the focused control does not process it again.
  key = 0;
  // The typed sample and the choices picked by keys become the boxes'
  // stored values, as leaving a box would make them: a box shows that value
  // again when the focus leaves it, and a box left modified would take the
  // next Esc to undo the change instead of letting it close the dialog.
  for (TDBComboBoxXo* box : {cbText, cbFindIn, cbMatchinType, cbFindDirection, dbcTreeFindRange}) {
    box->DataLink()->UpdateRecord();
    box->SetModified(false);
  }
}

TDBGridXoFindDlg* DBGridXoFindDlg() {
  return TheDialog;
}

void ShowFindDialog(TCustomDBGridXo* grid, const AnsiString& text, TStrings*, bool modal) {
  if (!TheDialog) {
    // Owned by Application and not by a grid's form, so it can serve grids of other forms later.
    TheDialog = TCustomForm::Create<TDBGridXoFindDlg>(Application);
    TheDialog->OnDestroy = [](TObject*) { TheDialog = nullptr; };
  }
  TheDialog->OpenForGrid(grid, text, modal);
}

// A dialog hook that is already set is kept, so repeated calls change nothing.
void InstallGridFindDialog() {
  if (!GridFindDialogHook)
    GridFindDialogHook = &ShowFindDialog;
}
