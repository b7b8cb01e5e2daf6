/*
 * Stores named values for forms, places windows beside controls, and runs report previews and
 * message dialogs. The dialogs share RunDialog, which creates the form, lets a callback fill it,
 * shows it and releases it even after an exception. Error dialogs also write to the log when an
 * exception object is given.
 */
#include "app/QZPrms.h"

#include "app/QZDlg.h"
#include "app/QZDm.h"
#include "app/QZEditors.h"
#include "app/QZLog.h"
#include "platform/data/DataSet.h"
#include "platform/runtime/SysUtils.h"

// Empty until a preview is installed; until then ShowReport answers mrNone.
std::function<Integer(const AnsiString& name, Integer tag)> ReportPreview;

TPrms::TPrms() : TCollection(CollectionItemClass<TPrmItem>()) {}

TPrmItem* TPrms::Items(Integer index) const {
  return static_cast<TPrmItem*>(TCollection::Items(index));
}

void TPrms::GetValue(const AnsiString& name, Variant& value) const {
  // Set first, so an absent name gives Null and not the caller's old value.
  value = Null();
  for (Integer i = 0; i < Count(); ++i)
    if (CompareText(Items(i)->Name, name) == 0) {
      value = Items(i)->Value;
      return;
    }
}

Variant TPrms::GetValue(const AnsiString& name) const {
  Variant value;
  GetValue(name, value);
  return value;
}

void TPrms::SetValue(const AnsiString& name, const Variant& value) {
  for (Integer i = 0; i < Count(); ++i)
    if (CompareText(Items(i)->Name, name) == 0) {
      Items(i)->Value = value;
      return;
    }
  auto* item = static_cast<TPrmItem*>(Add());
  item->Name = name;
  item->Value = value;
}

// With a control at X 400, 200 wide, and a form 300 wide, Centre gives 400 - 50 = 350 and Right
// gives 400 + 200 - 300 - 11 = 289. AsDesigned keeps the left edge, but the form is still centred
// vertically. Without a control nothing moves.
void PlaceFormNearControl(TCustomForm* form, TPlacement placement, TControl* nearControl) {
  if (!nearControl)
    return;
  TPoint origin = nearControl->ClientOrigin();
  Integer left = form->Left();
  if (placement == TPlacement::Centre)
    left = origin.X + (nearControl->Width() - form->Width()) / 2;
  else if (placement == TPlacement::Right)
    left = origin.X + nearControl->Width() - form->Width() - 11;
  Integer top = origin.Y + (nearControl->Height() - form->Height()) / 2;
  form->SetPosition(poDesigned);
  form->SetBounds(left, top, form->Width(), form->Height());
}

Integer ShowReport(const AnsiString& name, Integer tag, TDataSet* dataSet) {
  if (!ReportPreview)
    return mrNone;
  if (!dataSet)
    return ReportPreview(name, tag);
  dataSet->DisableControls();
  TBookmark bookmark = dataSet->GetBookmark();
  Integer result = mrNone;
  // The grid under the dataset comes back even when the preview fails.
  TryFinally([&] { result = ReportPreview(name, tag); },
             [&] {
               // The position is restored while controls are still disabled, so the grid does not
               // follow the moves.
               dataSet->GotoBookmark(bookmark);
               dataSet->FreeBookmark(bookmark);
               dataSet->EnableControls();
             });
  return result;
}

namespace {

// Creates the dialog, lets setup fill and place it, shows it modally and
// releases it.
template <typename Setup>
TModalResult RunDialog(Setup setup) {
  Application->CreateForm(QZDlgForm);
  // The local pointer still names this dialog if a nested one replaces the global.
  TQZDlgForm* form = QZDlgForm;
  TModalResult result = mrNone;
  TryFinally(
      [&] {
        form->SetCaption("");
        setup(form);
        result = form->ShowModal();
      },
      [&] { form->Release(); });
  return result;
}

}  // namespace

void ShowInfoDialog(const AnsiString& text1, const AnsiString& text2, const AnsiString& text3,
                    TControl* nearControl) {
  RunDialog([&](TQZDlgForm* form) {
    form->Kind = TQZDlgKind::Info;
    form->Focus = TQZDlgFocus::Ready;
    form->Text1 = text1;
    form->Text2 = text2;
    form->Text3 = text3;
    if (nearControl)
      PlaceFormNearControl(form, TPlacement::Centre, nearControl);
    else
      form->SetPosition(poScreenCenter);
  });
}

AnsiString ErrorDialogText(const AnsiString& message) {
  const AnsiString marker = "Exception 1.";
  Integer at = Pos(marker, message);
  // Pos counts from 1 and substr from 0. In "abException 1.No" the marker is at 3, so the text
  // starts at 2 + 12 = 14 and "No" is left.
  return at > 0 ? message.substr(at - 1 + marker.size()) : message;
}

void ShowErrorDialog(const AnsiString& message, const Exception* error) {
  RunDialog([&](TQZDlgForm* form) {
    form->Kind = TQZDlgKind::Error;
    form->Focus = TQZDlgFocus::Ready;
    form->SetPosition(poScreenCenter);
    form->Text2 = ErrorDialogText(message);
  });
  // The log gets the exception's own message, not the shortened dialog text.
  if (error && QZDm)
    AddLogEntry(QZDm->QZLog, error->Message());
}

bool RequiredTextGiven(TQZEditXo* editor) {
  if (!Trim(editor->Text()).empty())
    return true;
  ShowErrorDialog("Не заполнено поле \""_a + Trim(editor->Caption()->Caption()) + "\""_a, nullptr);
  // Focusing a hidden or disabled control would raise, hence the test.
  if (editor->CanFocus())
    editor->SetFocus();
  return false;
}

bool ConfirmDialog(const AnsiString& text1, const AnsiString& text2, const AnsiString& text3,
                   TDefaultButton defaultButton, TPlacement placement, TControl* nearControl) {
  TModalResult result = RunDialog([&](TQZDlgForm* form) {
    form->Kind = TQZDlgKind::Question;
    // The cast carries the number across, so the values of both enums must stay in step.
    form->Focus = static_cast<TQZDlgFocus>(defaultButton);
    form->Text1 = text1;
    form->Text2 = text2;
    form->Text3 = text3;
    PlaceFormNearControl(form, placement, nearControl);
  });
  // Any result other than mrYes, such as one from closing the window, counts as a refusal.
  return result == mrYes;
}
