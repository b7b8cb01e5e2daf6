#include "ledger/PreviewNastr.h"

#include "app/Dm.h"

TPreviewNastr* PreviewNastr = nullptr;

TPreviewNastr::TPreviewNastr(TComponent* owner) : TQZBlankForm(owner) {
  SetClientWidth(260);
  SetClientHeight(110);
  auto box = [this](Integer top, const AnsiString& text) {
    auto* check = new TQZCheckBoxXo(this);
    check->SetParent(pBlank);
    check->SetBounds(20, top, 200, 17);
    check->SetAlignment(taLeftJustify);
    check->SetCaption(text);
    return check;
  };
  cSTR = box(12, "Нумеровать"_a);
  cTIT = box(36, "с титульного листа"_a);
  cSTR->OnClick = [this](TObject* s) { cSTRClick(s); };
}

void TPreviewNastr::FormShow() {
  SetCaption(" Нумерация страниц"_a);
  DataSource = Dm->dsS_OFFIC;
  Mode = TBlankMode::Save;
  TQZBlankForm::FormShow();
  InitCheckBox(cSTR, "L_STR", DataSource, true, false, "+", "-");
  InitCheckBox(cTIT, "L_TIT", DataSource, true, false, "+", "-");
  cTIT->SetEnabled(cSTR->State() == cbChecked);
}

// The title page box is open exactly while the pages are numbered. Only the
// user's click clears it: the state the row shows when the card opens, or
// when a cancel restores it, changes no data.
void TPreviewNastr::cSTRClick(TObject*) {
  const bool numbered = cSTR->State() == cbChecked;
  cTIT->SetEnabled(numbered);
  if (!DataSet || (DataSet->State() != dsEdit && DataSet->State() != dsInsert))
    return;
  if (!numbered)
    cTIT->SetChecked(false);
}
