/*
 * Builds a fixed-size about box in code and opens its links through the shell. The constructor
 * lays out a column of labels and a column of buttons with two small helpers, then completes the
 * two version captions from QZDm, the second by a database query made only while connected. Clicks
 * on the buttons and on the address label go to ShellExecute. The hand cursor is set on the global
 * Screen, so both leaving the label and hiding the box have to put it back.
 */
#include "app/z_About.h"

#include "app/MainForm.h"
#include "app/QZDm.h"
#include "app/QZUtils.h"
#include "platform/runtime/CodePages.h"
#include "platform/ui/ShellApi.h"

#include <QUrl>

const char* const MakerDocumentationAddress = "https://orvek.ru/docs";
const char* const MakerProductAddress = "https://orvek.ru/download";
const char* const SupportEmailAddress = "support@orvek.ru";

AnsiString SupportMailLink() {
  // The subject has brackets, spaces and non-ASCII letters, which a mailto link cannot carry raw.
  // Encoded from UTF-8, "[QZ ·" becomes "%5BQZ%20%C2%B7".
  const QString subject = QString::fromUtf8("[QZ · Орвек]");
  return "mailto:" + AnsiString(SupportEmailAddress) +
         "?subject=" + AnsiString(QUrl::toPercentEncoding(subject).toStdString());
}

Tz_About_bk::Tz_About_bk(TComponent* owner, TDataSet* dataSet) : TbkQ(owner, dataSet) {
  SetClientWidth(444);
  SetClientHeight(220);
  SetCaption("  О программе"_a);
  Flags = bkfClose;

  AddLabel(12, "Уважаемый пользователь!!!"_a);
  AddLabel(32, "Вы работаете с программой"_a);
  TLabel* title = AddLabel(52, "QZ · Орвек"_a);
  title->Font()->SetStyle({fsBold});
  lVersion = AddLabel(76, "версия от"_a);
  lLastVer = AddLabel(96, "последняя от"_a);
  AddLabel(124, "С вопросами и предложениями"_a);
  AddLabel(144, "обращайтесь на e-mail:"_a);
  lEmail = AddLabel(164, SupportEmailAddress);
  lEmail->Font()->SetColor(clBlue);
  lEmail->OnClick = [this](TObject* s) { lEmailClick(s); };
  lEmail->OnMouseEnter = [this](TObject* s) { lEmailMouseEnter(s); };
  lEmail->OnMouseLeave = [this](TObject* s) { lEmailMouseLeave(s); };

  bDokum = AddLinkButton(20, "Документация"_a, [this](TObject* s) { bDokumClick(s); });
  bUpdat = AddLinkButton(52, "Обновление"_a, [this](TObject* s) { bUpdatClick(s); });
  bTrevanix = AddLinkButton(84, MakerSiteAddress, [this](TObject* s) { bTrevanixClick(s); });

  // The caption set above serves as the prefix, so this append must run just once per label.
  lVersion->SetCaption(lVersion->Caption() + " " + QZDm->VersionDate);
  // Before a connection the newest version is not asked for.
  if (QZDm->Connected) {
    // This query object belongs to QZDm, not to the box: it is closed before its SQL is replaced
    // and closed again after the read.
    TpTRMDataSet* q = QZDm->q;
    q->Close();
    q->SelectSQL()->SetText("select UVER from s_offic");
    TryFinally(
        [&] {
          q->Open();
          lLastVer->SetCaption(lLastVer->Caption() + " " +
                               FormatDateVar(q->FieldByName("UVER")->Value(), "dd.mm.yyyy", true));
        },
        [&] { q->Close(); });
  }
}

// Labels span x 16 to 246, which keeps them clear of the buttons starting at 252.
TLabel* Tz_About_bk::AddLabel(Integer top, const AnsiString& caption) {
  auto* label = new TLabel(this);
  label->SetParent(pBlank);
  label->SetBounds(16, top, 230, 16);
  label->SetCaption(caption);
  return label;
}

TButton* Tz_About_bk::AddLinkButton(Integer top, const AnsiString& caption, TNotifyEvent onClick) {
  auto* button = new TButton(this);
  button->SetParent(pBlank);
  button->SetBounds(252, top, 176, 25);
  button->SetCaption(caption);
  button->OnClick = std::move(onClick);
  button->OnKeyDown = [this](TObject* s, Word& key, TShiftState shift) { bKeyDown(s, key, shift); };
  return button;
}

void Tz_About_bk::DoShow() {
  TbkQ::DoShow();
  // Set after the base call, so this choice of focus comes last.
  SetActiveControl(bCancel);
}

// The pointer may still be on the address when the box goes: no leave
// comes then, and the hand goes with the box.
void Tz_About_bk::DoHide() {
  // Only the hand is reset; a different cursor set meanwhile stays.
  if (Screen->Cursor() == crHandPoint)
    Screen->SetCursor(crDefault);
  TbkQ::DoHide();
}

void Tz_About_bk::bDokumClick(TObject*) {
  ShellExecute(Handle(), "open", MakerDocumentationAddress, "", "", SW_SHOWNORMAL);
}

void Tz_About_bk::bUpdatClick(TObject*) {
  ShellExecute(Handle(), "open", MakerProductAddress, "", "", SW_SHOWNORMAL);
}

void Tz_About_bk::bTrevanixClick(TObject*) {
  ShellExecute(Handle(), "open", MakerSiteAddress, "", "", SW_SHOWNORMAL);
}

void Tz_About_bk::lEmailClick(TObject*) {
  ShellExecute(Handle(), "open", SupportMailLink(), "", "", SW_SHOWNORMAL);
}

void Tz_About_bk::lEmailMouseEnter(TObject*) {
  Screen->SetCursor(crHandPoint);
}

void Tz_About_bk::lEmailMouseLeave(TObject*) {
  Screen->SetCursor(crDefault);
}
