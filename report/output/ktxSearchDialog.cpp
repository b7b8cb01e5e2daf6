/*
 * Builds the search form in code, without doing any searching itself. The text field starts from
 * the text last confirmed, and hiding the form after OK stores the new one. The caller reads the
 * options and the text from the public controls.
 */
#include "report/output/ktxSearchDialog.h"

#include "platform/ui/ControlPlacing.h"
#include "platform/ui/Messages.h"
#include "report/engine/ktxRes.h"

namespace {

template <class C>
C* PlaceSearchControl(TWinControl* parent, Integer left, Integer top, Integer width, Integer height,
                      const AnsiString& caption = "") {
  return PlaceControl<C>(parent, parent, left, top, width, height, caption);
}

TPanel* PlacePanel(TWinControl* parent, Integer height) {
  auto* panel = PlaceSearchControl<TPanel>(parent, 0, 0, 300, height);
  panel->SetAlign(alTop);
  panel->SetBevelOuter(bvNone);
  return panel;
}

}  // namespace

// Answers a reference to one process-wide string, so FormHide can store through it.
AnsiString& LastSearchText() {
  static AnsiString text;
  return text;
}

TktxSearchDialog::TktxSearchDialog(TComponent* owner) : TForm(owner) {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  // With key preview the form sees F1 before the control that has the focus.
  SetKeyPreview(true);
  SetClientWidth(300);
  SetClientHeight(150);
  Font()->SetName("Tahoma");
  Font()->SetSize(8);
  SetCaption(GetResourceString(300));

  // With the replace row shown the three panels need 90 + 32 + 28 = 150, which is the whole client
  // height.
  Panel3 = PlacePanel(this, 90);
  Panel2 = PlacePanel(this, 32);
  ReplacePanel = PlacePanel(this, 28);
  ReplacePanel->SetVisible(false);
  ReplaceL = PlaceSearchControl<TLabel>(ReplacePanel, 8, 8, 60, 13, GetResourceString(303));
  ReplaceE = PlaceSearchControl<TEdit>(ReplacePanel, 72, 4, 220, 21);
  TextL = PlaceSearchControl<TLabel>(Panel2, 8, 10, 60, 13, GetResourceString(301));
  TextE = PlaceSearchControl<TEdit>(Panel2, 72, 6, 220, 21);
  SearchL = PlaceSearchControl<TGroupBox>(Panel3, 8, 4, 200, 64, GetResourceString(302));
  CaseCB = PlaceSearchControl<TCheckBox>(SearchL, 8, 18, 180, 17, GetResourceString(305));
  TopCB = PlaceSearchControl<TCheckBox>(SearchL, 8, 40, 180, 17, GetResourceString(304));
  OkB = PlaceSearchControl<TButton>(Panel3, 216, 8, 75, 25, GetResourceString(1));
  OkB->SetDefault(true);
  OkB->SetModalResult(mrOk);
  CancelB = PlaceSearchControl<TButton>(Panel3, 216, 40, 75, 25, GetResourceString(2));
  CancelB->SetCancel(true);
  CancelB->SetModalResult(mrCancel);

  OnShow = [this](TObject* sender) { FormShow(sender); };
  OnActivate = [this](TObject* sender) { FormActivate(sender); };
  OnHide = [this](TObject* sender) { FormHide(sender); };
  OnKeyDown = [this](TObject* sender, Word& key, TShiftState shift) {
    FormKeyDown(sender, key, shift);
  };
}

void TktxSearchDialog::FormShow(TObject*) {
  TextE->SetText(LastSearchText());
}

void TktxSearchDialog::FormActivate(TObject*) {
  TextE->SetFocus();
  TextE->SelectAll();
}

void TktxSearchDialog::FormHide(TObject*) {
  // Closing with anything but OK leaves the earlier text in place for the next search.
  if (ModalResult() == mrOk)
    LastSearchText() = TextE->Text();
}

void TktxSearchDialog::FormKeyDown(TObject*, Word& key, TShiftState) {
  if (key == VK_F1)
    GetResources()->Help(this);
}
