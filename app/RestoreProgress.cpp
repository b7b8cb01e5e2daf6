/*
 * Builds the fixed-size progress window in code and moves its bar as the caller reports
 * percentages.
 */
#include "app/RestoreProgress.h"

TRestoreProgress::TRestoreProgress(TComponent* owner) : TForm(owner) {
  SetBorderStyle(bsDialog);
  // Without border icons there is no close button to dismiss the window with while the work runs.
  SetBorderIcons({});
  SetPosition(poMainFormCenter);
  SetCaption("Восстановление данных"_a);
  SetClientWidth(420);
  SetClientHeight(112);
  SetColor(clBtnFace);
  Font()->SetName("Verdana");
  Font()->SetSize(8);
  Font()->SetCharset(RUSSIAN_CHARSET);

  lText = new TLabel(this);
  lText->SetParent(this);
  lText->SetWordWrap(true);
  lText->SetBounds(12, 10, 396, 60);
  lText->SetCaption(
      "Восстановление данных из резервной копии было прервано. Сейчас оно заканчивается: "
      "база данных восстанавливается из копии, сохранённой на сервере. Подождите, это может "
      "занять несколько минут."_a);

  pbDone = new TProgressBar(this);
  pbDone->SetParent(this);
  pbDone->SetBounds(12, 80, 396, 18);
  pbDone->SetMax(100);
}

void TRestoreProgress::SetDone(Integer percent) {
  pbDone->SetPosition(percent);
  // This dispatches every pending event, not just painting, so other handlers may run before
  // SetDone returns.
  Application->ProcessMessages();
}
