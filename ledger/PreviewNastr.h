// The page-numbering settings of the book's reports: whether pages are
// numbered and whether numbering starts on the title page.
#pragma once

#include "app/QZForm.h"

class TPreviewNastr : public TQZBlankForm {
  RUNTIME_CLASS(TPreviewNastr, TQZBlankForm)
 public:
  explicit TPreviewNastr(TComponent* owner);

  TQZCheckBoxXo* cSTR;
  TQZCheckBoxXo* cTIT;

  // The title page can count only while pages are numbered.
  void cSTRClick(TObject* sender);

 protected:
  void FormShow() override;
};

extern TPreviewNastr* PreviewNastr;
