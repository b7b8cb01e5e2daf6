/*
 * Asks for the work date and hands it to the main window. FormShow starts from the main window's
 * date, or from today's when there is no main window; DoSave passes the entered date to
 * SetWorkDate before the base class's DoSave.
 */
#include "app/z_WorkDate.h"

#include "app/MainForm.h"
#include "platform/runtime/DateTime.h"

const char* const BlankDateQuestion = " \"  .  .  \" ?";

Tz_WorkDate_bk* z_WorkDate_bk = nullptr;

Tz_WorkDate_bk::Tz_WorkDate_bk(TComponent* owner) : TQZBlankForm(owner) {
  // Wide enough for the whole title in the desktop's title bar.
  SetClientWidth(200);
  SetClientHeight(140);
  dWorkDate = new TQZDateTimeEditXo(this);
  dWorkDate->SetName("dWorkDate");
  dWorkDate->SetParent(pBlank);
  dWorkDate->Caption()->SetCaption(" ");
  dWorkDate->Caption()->SetCaptionWidth(40);
  dWorkDate->SetBounds(60, 30, 90, 20);
}

void Tz_WorkDate_bk::FormShow() {
  SetCaption(" Рабочая дата"_a);
  Mode = TBlankMode::Save;
  TQZBlankForm::FormShow();
  InitDateEdit(dWorkDate, "", nullptr, true, nullptr);
  dWorkDate->SetValue(VarFromDateTime(MainForm ? MainForm->WorkDate : Date()));
  SetActiveControl(dWorkDate);
}

void Tz_WorkDate_bk::DoSave() {
  const Variant date = dWorkDate->Value();
  // A blank date returns before the base class's DoSave, with the focus back in the editor and the
  // former work date unchanged.
  if (VarIsNull(date)) {
    ShowErrorDialog(BlankDateQuestion, nullptr);
    SetActiveControl(dWorkDate);
    return;
  }
  if (MainForm)
    MainForm->SetWorkDate(VarToDateTime(date));
  TQZBlankForm::DoSave();
}
