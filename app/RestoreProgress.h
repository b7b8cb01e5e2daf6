// The window the start-up shows while it finishes a restore that was cut
// off: what it does, in Russian, and how far it has come. The work runs on
// the program's own thread, so each step of it lets the window paint.
#pragma once

#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

class TRestoreProgress : public TForm {
  RUNTIME_CLASS(TRestoreProgress, TForm)
 public:
  explicit TRestoreProgress(TComponent* owner);

  TLabel* lText;
  TProgressBar* pbDone;

  // Shows percent (0 to 100) done and lets the window paint.
  void SetDone(Integer percent);
};
