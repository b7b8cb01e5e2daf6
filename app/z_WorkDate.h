// The work-date card: the date the program works with, kept by the main
// window and shown as its last menu item.
#pragma once

#include "app/QZForm.h"

class Tz_WorkDate_bk : public TQZBlankForm {
  RUNTIME_CLASS(Tz_WorkDate_bk, TQZBlankForm)
 public:
  explicit Tz_WorkDate_bk(TComponent* owner);

  TQZDateTimeEditXo* dWorkDate;

  void DoSave() override;

 protected:
  void FormShow() override;
};

// The question shown for a blank work date: ' "  .  .  " ?'.
extern const char* const BlankDateQuestion;

extern Tz_WorkDate_bk* z_WorkDate_bk;
