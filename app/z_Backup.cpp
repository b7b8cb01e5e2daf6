#include "app/z_Backup.h"

#include <memory>

#include "app/MainForm.h"
#include "app/QZDbCopy.h"
#include "app/QZDm.h"
#include "app/QZFiles.h"
#include "app/QZUtils.h"
#include "platform/runtime/CodePages.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Strings.h"
#include "platform/runtime/SysUtils.h"

Tz_Backup_bk* z_Backup_bk = nullptr;

namespace {

void CloseSection() {
  if (MainForm)
    MainForm->SwitchFrame(nullptr, 0);
}

// The copy of a backup folder entry; "\" joins as everywhere in the
// settings.
AnsiString BackupPath(const AnsiString& name) {
  return QZDm->GetBackupDir() + "\\" + name;
}

// Why the open database cannot replace the working one; empty when it can.
AnsiString IdentityFailure() {
  TQZDm::TIdentity identity;
  try {
    identity = QZDm->ReadIdentity();
  } catch (const Exception&) {
    return "База данных другой программы"_a;
  }
  if (AnsiLowerCase(identity.Program) != QZDm->ProgramId)
    return "База данных другой программы"_a;
  if (FormatDateVar(identity.Version, "dd.mm.yyyy", true) != QZDm->VersionDate)
    return "База данных другой версии программы"_a;
  return "";
}

}  // namespace

AnsiString NewBackupName() {
  const AnsiString stamp = QZDm->BackupName.empty() ? "" : FormatDateTime(QZDm->BackupName, Now());
  return QZDm->ProgramId + stamp;
}

// ---------------------------------------------------------------------------
// Tz_Backup_fm

Tz_Backup_fm::Tz_Backup_fm(TComponent* owner) : TQZServiceList(owner, 378, 455, 372) {
  SetCaption(" Резервные копии данных"_a);
  aEsc = AddAction(VK_ESCAPE, "", -1, [this](TObject*) { Close(); });
  aIns = AddAction(VK_INSERT, "Создать"_a, 10, [this](TObject* s) { aInsExecute(s); });
  aOpe = AddAction(VK_BACK, "Восстановить"_a, 11, [this](TObject* s) { aOpeExecute(s); });
  aDel = AddAction(VK_DELETE, "Удалить"_a, 12, [this](TObject* s) { aDelExecute(s); });
  lIns = AddLegend("  Ins");
  lBs = AddLegend(" Bs");
  lDel = AddLegend(" Del");
  PrepareList();
  FillList();
}

void Tz_Backup_fm::FillList() {
  TStringList names;
  ListFiles(QZDm->GetBackupDir() + "\\*.fdb", &names);
  names.Sort();
  FillRows(&names);
}

// Choosing the service makes a copy at once: the creation card comes up on
// the first activation, and a confirmed copy closes the list too. (Only
// the first: the list is activated again whenever a card or question over
// it closes.)
void Tz_Backup_fm::Activate() {
  TQZServiceList::Activate();
  if (FCreatedOnActivation)
    return;
  FCreatedOnActivation = true;
  if (CreateCopy(0) == mrOk)
    PressKey(VK_ESCAPE);
}

TModalResult Tz_Backup_fm::CreateCopy(Integer focus) {
  DisableList();
  TModalResult result = mrNone;
  TryFinally(
      [&] {
        auto prms = std::make_unique<TPrms>();
        prms->SetValue("btFocus", focus);
        result = ShowFormNearControl(z_Backup_bk, TPlacement::Centre, g, prms.get());
        FillList();
      },
      [&] { EnableList(); });
  return result;
}

void Tz_Backup_fm::aInsExecute(TObject*) {
  CreateCopy(1);
}

void Tz_Backup_fm::aOpeExecute(TObject*) {
  const AnsiString name = SelectedName();
  if (name.empty())
    return;
  DisableList();
  TryFinally(
      [&] {
        if (!ConfirmDialog("Внимание!!!"_a, "Текущие данные будут удалены."_a,
                           "Восстановить данные из резервной копии"_a, TDefaultButton::No,
                           TPlacement::Centre, g))
          return;
        CloseSection();
        const AnsiString failure = Restore(BackupPath(name));
        if (!failure.empty())
          ShowErrorDialog(failure, nullptr);
        else
          ShowInfoDialog("", "База данных восстановлена из резервной копии"_a, name, g);
      },
      [&] { EnableList(); });
}

// The copy is opened in place of the working database and checked; only a
// copy of this program and version is copied over the database file.
AnsiString Tz_Backup_fm::Restore(const AnsiString& source) {
  TpTRMDatabase* db = QZDm->db;
  const AnsiString remembered = db->DBName();
  AnsiString failure;
  TryFinally(
      [&] {
        db->Close();
        // The database name is a path on disk, with "/".
        const AnsiString file = FromNativePath(ToNativePath(source));
        db->SetDBName(QZDm->IsEmbedded() ? file : QZDm->DbServer + "/" + QZDm->DbPort + ":" + file);
        try {
          db->Open();
        } catch (const Exception& e) {
          failure = e.Message();
        }
        if (failure.empty())
          failure = IdentityFailure();
        db->Close();
        if (failure.empty()) {
          try {
            CopyFileExclusive(source, QZDm->GetDatabasePath());
          } catch (const Exception& e) {
            failure = e.Message();
          }
        }
      },
      [&] {
        QZDm->q->Close();
        db->Close();
        db->SetDBName(remembered);
        ReopenWorkingDatabase();
      });
  return failure;
}

void Tz_Backup_fm::aDelExecute(TObject*) {
  ConfirmSelected("Удалить резервную копию данных"_a, [&](const AnsiString& name) {
    if (!DeleteFile(BackupPath(name)))
      ShowInfoDialog("", "Не удалось удалить"_a, "", g);
    FillList();
  });
}

// ---------------------------------------------------------------------------
// Tz_Backup_bk

Tz_Backup_bk::Tz_Backup_bk(TComponent* owner) : TQZBlankForm(owner) {
  SetClientWidth(294);
  SetClientHeight(140);
  lTitle = new TLabel(this);
  lTitle->SetParent(pBlank);
  lTitle->SetBounds(16, 16, 260, 13);
  lTitle->SetCaption("Создать резервную копию данных"_a);
  eBackName = new TQZEditXo(this);
  eBackName->SetName("eBackName");
  eBackName->SetParent(pBlank);
  eBackName->SetBounds(16, 40, 220, 20);
  eBackName->Caption()->ShowCaption(false);
  lExt = new TLabel(this);
  lExt->SetParent(pBlank);
  lExt->SetBounds(240, 44, 30, 13);
  lExt->SetCaption(".fdb");
}

void Tz_Backup_bk::FormShow() {
  SetCaption("");
  Mode = TBlankMode::Both;
  TQZBlankForm::FormShow();
  InitEdit(eBackName, "", nullptr, true, "", nullptr, nullptr);
  eBackName->Caption()->ShowCaption(false);
  eBackName->SetText(NewBackupName());
  aSave->SetCaption("Создать"_a);
  aSave->SetHint("Создать"_a);
  const bool onCancel = Prms && VarToStr(Prms->GetValue("btFocus")) == "1";
  SetActiveControl(onCancel ? bCancel : bSave);
}

void Tz_Backup_bk::DoSave() {
  CloseSection();
  const AnsiString name = eBackName->Text() + ".fdb";
  const AnsiString target = BackupPath(name);
  if (FileExists(target) && !ConfirmDialog("", "Заменить резервную копию данных"_a, "",
                                           TDefaultButton::No, TPlacement::Centre, this))
    return;
  if (CopyDatabaseFile(target))
    ShowInfoDialog("", "Резервная копия данных создана"_a, name, this);
  else
    ShowErrorDialog("Резервная копия данных НЕ создана"_a, nullptr);
  TQZBlankForm::DoSave();
}
