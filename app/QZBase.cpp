/*
 * Builds dataset-bound cards in layers: a form with its data source and helper lists, a fixed-size
 * dialog with four action buttons, and a variant that attaches the caller's dataset. The card's
 * constructor creates panels, buttons and bare actions; they are wired together in FormShow, which
 * also reads Flags, so Flags must be set before the card is shown. Buttons and shortcuts go
 * through the actions to the virtual Do methods, which post the dataset or set the modal result.
 * The dataset's state, seen through DataSource, decides what saving, closing and activating do.
 */
#include "app/QZBase.h"

#include "app/QZForm.h"
#include "app/QZUtils.h"
#include "platform/data/DataSet.h"
#include "platform/runtime/Exceptions.h"

namespace {

void StyleVerdana(TFont* font) {
  font->SetName("Verdana");
  font->SetSize(8);
  font->SetCharset(RUSSIAN_CHARSET);
}

// Accepts null, so callers can pass DataSource->DataSet() without checking that a dataset is
// attached.
bool IsEditing(TDataSet* dataSet) {
  return dataSet && (dataSet->State() == dsEdit || dataSet->State() == dsInsert);
}

}  // namespace

// ---------------------------------------------------------------------------
// TfmBase

TfmBase::TfmBase(TComponent* owner) : TForm(owner) {
  Prms = new TPrms;
  List = new TStringList;
  DataSource = new TDataSource(this);
  SetBorderIcons({biSystemMenu});
  SetBorderStyle(bsSizeable);
}

TfmBase::~TfmBase() {
  delete DataSource;
  delete List;
  delete Prms;
}

void TfmBase::InitEdit(TQZEditXo* edit, const AnsiString& fieldName, TDataSource* dataSource,
                       bool editable, const AnsiString& editMask, TNotifyEvent onPick,
                       TNotifyEvent onClear) {
  // The check precedes the increment: the first edit gets tab order 1, the last possible one
  // 32767, and a further call throws before the edit is touched.
  if (TabCounter >= 32767)
    throw ERangeError("Range check error");
  edit->SetTabOrder(++TabCounter);
  edit->SetTabStop(editable);
  // The edit is detached while its field name changes, so the new name is never paired with the
  // previous source.
  edit->SetDataSource(nullptr);
  edit->SetDataField(fieldName);
  edit->SetDataSource(dataSource);
  edit->SetReadOnly(!editable);
  edit->SetColor(editable ? clWhite : clBtnFace);
  StyleVerdana(edit->Caption()->Font());
  edit->Font()->SetName("Lucida Console");
  edit->Font()->SetSize(9);
  edit->Font()->SetCharset(RUSSIAN_CHARSET);
  edit->SetEditMask(editMask);
  // Without a pick handler both buttons stay as they are, and onClear is ignored even when given.
  if (!onPick)
    return;
  edit->SetShowHint(true);
  TEditButtonsXo* buttons = edit->EditButtons();
  auto setup = [](TEditButtonXo* button, TNotifyEvent onClick, Word key, const char* hint,
                  TEditButtonStyleXo style) {
    // The handler is moved into the closure, which adapts the button's two-argument event to a
    // plain notify event; the bool reference is left untouched.
    button->OnClick = [onClick = std::move(onClick)](TObject* sender, bool&) { onClick(sender); };
    button->SetShortCut(ShortCut(key, {}));
    button->SetHint(hint);
    button->SetStyle(style);
  };
  setup(buttons->Items(0), std::move(onPick), VK_INSERT, "Ins", ebsEllipsisXo);
  if (onClear)
    setup(buttons->Items(1), std::move(onClear), VK_DELETE, "Del", ebsMinusXo);
}

// ---------------------------------------------------------------------------
// TbkBase

TbkBase::TbkBase(TComponent* owner) : TfmBase(owner) {
  SetBorderIcons({biSystemMenu});
  SetBorderStyle(bsDialog);
  SetClientWidth(489);
  SetClientHeight(261);
  SetColor(clBtnFace);
  Font()->SetName("Tahoma");
  Font()->SetSize(8);
  Font()->SetCharset(RUSSIAN_CHARSET);

  pBottom = MakePanel(this, alBottom, 40);
  // 169 is the room for two buttons: the second starts at 88 and is 81 wide, which leaves a gap of
  // 7 after the first.
  pLeft = MakePanel(pBottom, alLeft, 169);
  pRight = MakePanel(pBottom, alRight, 169);
  pBlank = new TTabControl(this);
  pBlank->SetParent(this);
  pBlank->SetAlign(alClient);
  pBlank->SetTabStop(false);
  // The fields come before the buttons, so that a card opens on its first field.
  pBlank->SetTabOrder(0);

  bPreview = MakeButton(pLeft, 0);
  bNastr = MakeButton(pLeft, 88);
  bSave = MakeButton(pRight, 0);
  bCancel = MakeButton(pRight, 88);

  alForm = new TActionList(this);
  alForm->SetName("alForm");
  for (TAction** action : {&aPreview, &aNastr, &aSave, &aCancel}) {
    *action = new TAction(this);
    (*action)->SetActionList(alForm);
  }
}

TPanel* TbkBase::MakePanel(TWinControl* parent, TAlign align, Integer size) {
  auto* panel = new TPanel(this);
  panel->SetParent(parent);
  panel->SetAlign(align);
  if (align == alBottom)
    panel->SetHeight(size);
  else
    panel->SetWidth(size);
  panel->SetBevelOuter(bvNone);
  panel->SetCaption("");
  return panel;
}

TButton* TbkBase::MakeButton(TPanel* panel, Integer left) {
  auto* button = new TButton(this);
  button->SetParent(panel);
  button->SetBounds(left, 7, 81, 27);
  // Each button reports its keys to bKeyDown; they arrive there as ordinary keys because Dispatch
  // keeps arrows out of dialog-key handling.
  button->OnKeyDown = [this](TObject* s, Word& key, TShiftState shift) { bKeyDown(s, key, shift); };
  return button;
}

void TbkBase::SetupButtonAction(TButton* button, TShortCut shortCut, TAction* action,
                                TNotifyEvent onExecute, const AnsiString& caption) {
  action->SetShortCut(shortCut);
  action->OnExecute = std::move(onExecute);
  action->SetCaption(caption);
  action->SetHint(caption);
  if (!button)
    return;
  // The action is attached last, when its caption, hint and shortcut are already set. With a null
  // button only the action is prepared.
  button->SetAction(action);
  StyleVerdana(button->Font());
}

void TbkBase::DoShow() {
  FormShow();
  TfmBase::DoShow();
}

void TbkBase::FormShow() {
  // Minimum and maximum are both pinned to the size at the moment of showing, so a descendant must
  // finish sizing the card before this runs.
  Constraints()->SetMinHeight(Height());
  Constraints()->SetMaxHeight(Height());
  Constraints()->SetMinWidth(Width());
  Constraints()->SetMaxWidth(Width());

  SetupButtonAction(
      bPreview, ShortCut('P', {ssCtrl}), aPreview, [this](TObject*) { DoPreview(); }, "Печать"_a);
  SetupButtonAction(
      bNastr, ShortCut('N', {ssCtrl}), aNastr, [this](TObject*) { DoNastr(); }, "Настройка"_a);
  SetupButtonAction(
      bSave, ShortCut(VK_RETURN, {ssCtrl}), aSave, [this](TObject*) { DoSave(); }, "Сохранить"_a);
  SetupButtonAction(
      bCancel, ShortCut(VK_ESCAPE, {}), aCancel, [this](TObject*) { DoCancel(); }, "Отмена"_a);

  const bool preview = (Flags & bkfPreview) != 0;
  const bool nastr = (Flags & bkfNastr) != 0;
  // Save and Apply share one button, as do Cancel and Close. For example, Flags = 40 (bkfApply and
  // bkfClose) shows bSave and bCancel with the Apply and Close captions, and hides pLeft.
  const bool save = (Flags & (bkfSave | bkfApply)) != 0;
  const bool cancel = (Flags & (bkfCancel | bkfClose)) != 0;
  aPreview->SetVisible(preview);
  aPreview->SetEnabled(preview);
  aNastr->SetVisible(nastr);
  aNastr->SetEnabled(nastr);
  aSave->SetVisible(save);
  aSave->SetEnabled(save);
  aCancel->SetVisible(cancel);
  // Unlike the other three, this action stays enabled when hidden, so a card without a Cancel
  // button does not disable its Esc action.
  aCancel->SetEnabled(true);
  if (Flags & bkfApply) {
    // This must follow SetupButtonAction, which has just written the default caption and hint.
    aSave->SetCaption("Применить"_a);
    aSave->SetHint("Применить"_a);
  }
  if (Flags & bkfClose) {
    aCancel->SetCaption("Закрыть"_a);
    aCancel->SetHint("Закрыть"_a);
  }
  // The remaining button moves into the free place: bNastr from 88 to 0 when there is no preview,
  // and bSave from 0 to 88 when there is no Cancel.
  if (!preview) {
    bNastr->SetLeft(bPreview->Left());
    if (!nastr)
      pLeft->SetVisible(false);
  }
  if (!cancel)
    bSave->SetLeft(bCancel->Left());
}

void TbkBase::Activate() {
  TfmBase::Activate();
  if (DataSource->DataSet() && DataSource->DataSet()->State() == dsInsert)
    DoInsertActivate();
}

void TbkBase::DoClose(TCloseAction& action) {
  // Changes still pending at closing are dropped. After a successful DoSave the dataset has left
  // its editing state, so nothing is cancelled here.
  if (IsEditing(DataSource->DataSet()))
    DataSource->DataSet()->Cancel();
  TfmBase::DoClose(action);
}

void TbkBase::DoSave() {
  // If Post throws, the modal result is not set and the card stays open with the user's input.
  if (IsEditing(DataSource->DataSet()))
    DataSource->DataSet()->Post();
  SetModalResult(mrOk);
}

void TbkBase::DoCancel() {
  // Either helper returning true uses up this cancel request, and the card stays open; the second
  // is asked only when the first returns false.
  if (CloseOpenDropDown(ActiveControl()) || TakeBackRefusedDate(ActiveControl()))
    return;
  SetModalResult(mrCancel);
}

void TbkBase::bKeyDown(TObject*, Word& key, TShiftState) {
  StepFocusByArrow(this, key);
}

// The keyboard rule of TQZForm: arrows reach a focused button or check
// box, Tab a focused data grid.
void TbkBase::Dispatch(TMessage& message) {
  if (message.Msg == CM_DIALOGKEY) {
    TWinControl* focused = ActiveControl();
    // The four arrow codes are consecutive, from VK_LEFT to VK_DOWN, so one range test covers
    // them.
    const bool arrow = message.WParam >= VK_LEFT && message.WParam <= VK_DOWN;
    if ((arrow && (dynamic_cast<TButton*>(focused) || dynamic_cast<TQZCheckBoxXo*>(focused))) ||
        (message.WParam == VK_TAB && IsOfClassNamed(focused, "TDBGridXo"))) {
      // A zero result without calling the base leaves the key unclaimed as a dialog key, so it
      // goes on to the focused control instead of moving the focus.
      message.Result = 0;
      return;
    }
  }
  TfmBase::Dispatch(message);
}

// ---------------------------------------------------------------------------
// TbkQ

TbkQ::TbkQ(TComponent* owner, TDataSet* dataSet) : TbkBase(owner), DataSet(dataSet) {
  // The base methods reach the dataset through DataSource, not through the DataSet member, so this
  // link is what makes posting and cancelling work.
  DataSource->SetDataSet(dataSet);
}
