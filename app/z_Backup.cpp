#include "app/z_Backup.h"

#include <memory>

#include "app/MainForm.h"
#include "app/QZDbCopy.h"
#include "app/QZDm.h"
#include "app/QZFiles.h"
#include "app/QZServerRestore.h"
#include "app/QZUtils.h"
#include "db/client/TRMErrors.h"
#include "platform/runtime/CodePages.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Streams.h"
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

// A copy of an embedded database is its file; a served database's copy is
// the server's backup of it.
AnsiString CopyExtension() {
  return QZDm->IsEmbedded() ? ".fdb" : ".fbk";
}

// Opens the copy dbName names in place of the working database: why it
// cannot replace the working one, empty when it can. The connection is
// closed again.
AnsiString CopyFailure(const AnsiString& dbName) {
  TpTRMDatabase* db = QZDm->db;
  db->SetDBName(dbName);
  AnsiString failure;
  try {
    db->Open();
    try {
      failure = CopyIdentityFailure(QZDm->ReadIdentity());
    } catch (const Exception&) {
      failure = "База данных другой программы"_a;
    }
  } catch (const Exception& e) {
    failure = RestoreRefusedText(ServiceProblemText(e));
  }
  db->Close();
  return failure;
}

// The embedded engine's restore: the copy checked, then copied over the
// database file while no other program has that open. The copy takes the
// database's place in one step (CopyFileReplacing), so the old file or
// the new one is whole at every moment.
AnsiString RestoreFile(const AnsiString& source) {
  // The database name is a path on disk, with "/".
  const AnsiString failure = CopyFailure(FromNativePath(ToNativePath(source)));
  if (!failure.empty())
    return failure;
  const AnsiString database = QZDm->GetDatabasePath();
  // Held locked against every database engine until the copy has taken its
  // place, so that nobody goes on working in the replaced file.
  std::unique_ptr<TFileStream> held;
  try {
    held = std::make_unique<TFileStream>(database, fmOpenRead | fmShareExclusive);
  } catch (const EFOpenError&) {
    if (FileInUseElsewhere(database))
      return DatabaseInUseText();
    throw;
  }
  CopyFileExclusive(source, database);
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
  ListFiles(QZDm->GetBackupDir() + "\\*" + CopyExtension(), &names);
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
        std::exception_ptr reopenError;
        const AnsiString failure = Restore(BackupPath(name), reopenError);
        if (!failure.empty())
          ShowErrorDialog(failure, nullptr);
        else
          ShowInfoDialog("", "База данных восстановлена из резервной копии"_a, name, g);
        // The user learns what became of the restore before why the
        // working database did not open again.
        if (reopenError)
          std::rethrow_exception(reopenError);
      },
      [&] { EnableList(); });
}

// The copy is checked in place of the working database; only a copy of
// this program and version replaces it. A restore through the server that
// could not be finished leaves the program without a database until the
// next start finishes it.
AnsiString Tz_Backup_fm::Restore(const AnsiString& source, std::exception_ptr& reopenError) {
  TpTRMDatabase* db = QZDm->db;
  const AnsiString remembered = db->DBName();
  AnsiString failure;
  bool reopen = true;
  db->Close();
  try {
    if (QZDm->IsEmbedded())
      failure = RestoreFile(source);
    else
      reopen = RestoreThroughServer(source, failure) != TRestoreOutcome::Unfinished;
  } catch (const Exception& e) {
    failure = RestoreRefusedText(ServiceProblemText(e));
  }
  QZDm->q->Close();
  db->Close();
  db->SetDBName(remembered);
  if (!reopen) {
    if (MainForm)
      MainForm->EnableMenu(false);
    return failure;
  }
  try {
    ReopenWorkingDatabase();
  } catch (...) {
    reopenError = std::current_exception();
  }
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
  lExt->SetCaption(CopyExtension());
  eBackName->Caption()->ShowCaption(false);
  eBackName->SetText(NewBackupName());
  aSave->SetCaption("Создать"_a);
  aSave->SetHint("Создать"_a);
  const bool onCancel = Prms && VarToStr(Prms->GetValue("btFocus")) == "1";
  SetActiveControl(onCancel ? bCancel : bSave);
}

void Tz_Backup_bk::DoSave() {
  if (!IsPlainFileName(eBackName->Text())) {
    ShowNotAPlainFileName();
    return;
  }
  CloseSection();
  const AnsiString name = eBackName->Text() + CopyExtension();
  const AnsiString target = BackupPath(name);
  if (FileExists(target) && !ConfirmDialog("", "Заменить резервную копию данных"_a, "",
                                           TDefaultButton::No, TPlacement::Centre, this))
    return;
  if (BackupDatabase(target))
    ShowInfoDialog("", "Резервная копия данных создана"_a, name, this);
  else
    ShowErrorDialog("Резервная копия данных НЕ создана"_a, nullptr);
  TQZBlankForm::DoSave();
}
