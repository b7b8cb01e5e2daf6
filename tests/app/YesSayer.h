// Answers every question with "Да" and every message with its button,
// keeping the main lines, for the services' tests.
#pragma once

#include <vector>

#include "app/QZDlg.h"
#include "tests/app/ModalWatcher.h"

struct YesSayer {
  std::vector<AnsiString> Lines;
  ModalWatcher<TQZDlgForm> Watcher{[this](TQZDlgForm* dialog) {
    Lines.push_back(dialog->Text2);
    if (dialog->Kind == TQZDlgKind::Question)
      dialog->aYesExecute(nullptr);
    else
      dialog->aReadyExecute(nullptr);
  }};
};
