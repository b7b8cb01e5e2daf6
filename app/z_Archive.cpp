#include "app/z_Archive.h"

#include <QDir>

#include <algorithm>
#include <filesystem>

#include "app/MainForm.h"
#include "app/QZDbCopy.h"
#include "app/QZDm.h"
#include "app/QZFiles.h"
#include "platform/runtime/CodePages.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/DetachedProcess.h"
#include "platform/runtime/Strings.h"
#include "platform/runtime/SysUtils.h"

Tz_Archive_bk* z_Archive_bk = nullptr;

namespace {

AnsiString ArchivePath(const AnsiString& name) {
  return QZDm->GetArchiveDir() + "\\" + name;
}

// The folder as the file system knows it, links resolved, for comparing.
std::filesystem::path Canonical(const AnsiString& folder) {
  std::error_code error;
  return std::filesystem::weakly_canonical(ToNativePath(folder), error);
}

// Whether folder is, or holds, a place the running program works in. The
// settings may put the archive folder above them (the program folder, or
// its parent); listed as archives, one "Удалить" would take the ledger's
// data or the program with it.
bool HoldsWorkingPlaces(const AnsiString& folder) {
  const std::filesystem::path candidate = Canonical(folder);
  const AnsiString places[] = {QZDm->ProgramDir,           QZDm->GetBackupDir(),
                               QZDm->GetBufferDir(),       ExtractFileDir(QZDm->GetDatabasePath()),
                               QZDm->ProgramPath("\\fb"),  QZDm->ProgramPath("\\reports"),
                               QZDm->ProgramPath("\\temp")};
  for (const AnsiString& place : places) {
    const std::filesystem::path working = Canonical(place);
    const auto [end, unused] =
        std::mismatch(candidate.begin(), candidate.end(), working.begin(), working.end());
    if (end == candidate.end())
      return true;
  }
  return false;
}

bool MakeDir(const AnsiString& dir) {
  return DirectoryExists(dir) || ForceDirectories(dir);
}

// A folder in one spelling for comparing: "/" between names, none at the end.
QString FolderForm(const AnsiString& dir) {
  return QDir::cleanPath(ToQPath(dir));
}

// Whether dir holds archives: the archive folder, or a folder in it.
bool HoldsArchives(const AnsiString& dir) {
  const QString archives = FolderForm(QZDm->GetArchiveDir());
  const QString folder = FolderForm(dir);
  return folder == archives || FolderForm(ExtractFileDir(FromQPath(folder))) == archives;
}

// The backup copies of the folder from and of its sub-folders copied into
// to, leaving out the archives that lie there.
bool CopyBackups(const AnsiString& from, AnsiString to) {
  if (!EnsureDir(to))
    return false;
  TStringList files;
  TStringList folders;
  ListFiles(IncludeTrailingSlash(from), &files);
  ListSubdirs(IncludeTrailingSlash(from), &folders, -1);
  bool result = true;
  for (Integer i = 0; i < files.Count(); ++i) {
    const AnsiString& name = files.Strings(i);
    if (!CopyFilePlain(from + "\\" + name, to + "\\" + name)) {
      result = false;
      ShowErrorDialog("Ошибка при копировании файла "_a + name + ".", nullptr);
    }
  }
  for (Integer i = 0; i < folders.Count(); ++i) {
    const AnsiString folder = from + "\\" + folders.Strings(i);
    if (!HoldsArchives(folder))
      result = CopyBackups(folder, to + "\\" + folders.Strings(i)) && result;
  }
  return result;
}

// The files of the backup folder dir and of its sub-folders deleted, the
// folders kept, the archives that lie there left alone.
void DeleteBackups(const AnsiString& dir) {
  TStringList files;
  TStringList folders;
  ListFiles(IncludeTrailingSlash(dir), &files);
  ListSubdirs(IncludeTrailingSlash(dir), &folders, -1);
  for (Integer i = 0; i < files.Count(); ++i)
    DeleteFile(dir + "\\" + files.Strings(i));
  for (Integer i = 0; i < folders.Count(); ++i) {
    const AnsiString folder = dir + "\\" + folders.Strings(i);
    if (!HoldsArchives(folder))
      DeleteBackups(folder);
  }
}

}  // namespace

AnsiString ProgramFileIn(const AnsiString& dir) {
  return dir + "\\" + QZDm->ProgramId;
}

AnsiString NewArchiveName() {
  const AnsiString stamp =
      QZDm->ArchiveName.empty() ? "" : FormatDateTime(QZDm->ArchiveName, Now());
  return QZDm->ProgramId + "_" + stamp;
}

// ---------------------------------------------------------------------------
// Tz_Archive_fm

Tz_Archive_fm::Tz_Archive_fm(TComponent* owner) : TQZServiceList(owner, 378, 455, 372) {
  SetCaption(" Архивные копии программы"_a);
  aEsc = AddAction(VK_ESCAPE, "", -1, [this](TObject*) { Close(); });
  aIns = AddAction(VK_INSERT, "Создать"_a, 10, [this](TObject* s) { aInsExecute(s); });
  aEnt = AddAction(VK_RETURN, "Открыть"_a, 11, [this](TObject* s) { aEntExecute(s); });
  aDel = AddAction(VK_DELETE, "Удалить"_a, 12, [this](TObject* s) { aDelExecute(s); });
  lEnt = AddLegend("  Ent");
  lIns = AddLegend(" Ins");
  lDel = AddLegend(" Del");
  PrepareList();
  g->OnDblClick = [this](TObject* s) { gDblClick(s); };
  FillList();
}

// Folders only: an entry with any other attribute is not an archive, nor
// is a folder the running program works in.
void Tz_Archive_fm::FillList() {
  TStringList names;
  TSearchRec rec;
  for (Integer found = FindFirst(QZDm->GetArchiveDir() + "\\*", faDirectory, rec); found == 0;
       found = FindNext(rec))
    if (rec.Attr == faDirectory && rec.Name != "." && rec.Name != ".." &&
        !HoldsWorkingPlaces(ArchivePath(rec.Name)))
      names.Add(rec.Name);
  FindClose(rec);
  names.Sort();
  FillRows(&names);
}

void Tz_Archive_fm::gDblClick(TObject* sender) {
  aEntExecute(sender);
}

void Tz_Archive_fm::aInsExecute(TObject*) {
  DisableList();
  TryFinally([&] { ShowFormNearControl(z_Archive_bk, TPlacement::Centre, g, nullptr); },
             [&] { EnableList(); });
  FillList();
}

// The archived program starts as a program of its own, in its folder; the
// running one stays.
void Tz_Archive_fm::aEntExecute(TObject*) {
  ConfirmSelected("Открыть архивную копию программы"_a, [&](const AnsiString& name) {
    const AnsiString program = ProgramFileIn(ArchivePath(name));
    QString error;
    if (!StartDetachedProcess(ToQPath(program), {}, ToQPath(ArchivePath(name)), error))
      ShowErrorDialog("Не удалось запустить архивную копию программы "_a +
                          FromNativePath(ToNativePath(program)) + ": " + FromQString(error),
                      nullptr);
  });
}

void Tz_Archive_fm::aDelExecute(TObject*) {
  ConfirmSelected("Удалить архивную копию программы"_a, [&](const AnsiString& name) {
    if (!DeleteTreeFully(ArchivePath(name)))
      ShowInfoDialog("", "Не удалось удалить"_a, "", g);
    FillList();
  });
}

// ---------------------------------------------------------------------------
// Tz_Archive_bk

Tz_Archive_bk::Tz_Archive_bk(TComponent* owner) : TQZBlankForm(owner) {
  SetClientWidth(294);
  SetClientHeight(140);
  lTitle = new TLabel(this);
  lTitle->SetParent(pBlank);
  lTitle->SetBounds(16, 16, 260, 13);
  lTitle->SetCaption("Создать архивную копию программы"_a);
  eArchDir = new TQZEditXo(this);
  eArchDir->SetName("eArchDir");
  eArchDir->SetParent(pBlank);
  eArchDir->SetBounds(16, 40, 250, 20);
  lBackups = new TLabel(this);
  lBackups->SetParent(pBlank);
  lBackups->SetBounds(16, 68, 260, 26);
  lBackups->SetWordWrap(true);
}

void Tz_Archive_bk::FormShow() {
  SetCaption("");
  Mode = TBlankMode::Both;
  TQZBlankForm::FormShow();
  InitEdit(eArchDir, "", nullptr, true, "", nullptr, nullptr);
  eArchDir->Caption()->ShowCaption(false);
  eArchDir->SetText(NewArchiveName());
  aSave->SetCaption("Создать"_a);
  aSave->SetHint("Создать"_a);
  // The archive takes the backup copies with it: they leave the backup
  // list.
  TStringList backups;
  ListFiles(IncludeTrailingSlash(QZDm->GetBackupDir()), &backups);
  lBackups->SetCaption(backups.Count() == 0
                           ? AnsiString()
                           : "Резервные копии данных ("_a + IntToStr(backups.Count()) +
                                 ") будут перенесены в архивную копию"_a);
  SetActiveControl(bCancel);
}

bool Tz_Archive_bk::FillArchive(const AnsiString& archive) {
  const AnsiString id = QZDm->ProgramId;
  if (!MakeDir(archive + "\\data") || !CopyDatabaseFile(archive + "\\data\\" + id + ".fdb"))
    return false;
  for (const char* folder : {"\\archive", "\\backup", "\\buffer"})
    if (!MakeDir(archive + folder))
      return false;
  return CopyTree(QZDm->ProgramPath("\\fb\\"), archive + "\\fb\\", nullptr, true) &&
         CopyTree(QZDm->ProgramPath("\\reports\\"), archive + "\\reports\\", nullptr, true) &&
         CopyFilePlain(ProgramFileIn(QZDm->ProgramDir), ProgramFileIn(archive)) &&
         CopyBackups(QZDm->GetBackupDir(), archive + "\\backup");
}

// The archive's own settings: the running ones with every path relative to
// the archive folder, so the archived program works on its own copy. An
// archive whose settings could not be written cannot run: false then.
bool Tz_Archive_bk::WriteArchiveSettings(const AnsiString& archive) const {
  TQZSettings settings = *QZDm;
  settings.ProgramDir = archive;
  settings.DbPath = "\\data\\" + settings.ProgramId + ".fdb";
  settings.BackupDir = "\\backup";
  settings.ArchiveDir = "\\archive";
  settings.BufferDir = "\\buffer";
  try {
    settings.WriteSettings();
  } catch (const Exception&) {
    return false;
  }
  return true;
}

void Tz_Archive_bk::DoSave() {
  const AnsiString name = eArchDir->Text();
  if (!IsPlainFileName(name)) {
    ShowNotAPlainFileName();
    return;
  }
  if (MainForm)
    MainForm->SwitchFrame(nullptr, 0);
  AnsiString archive = ArchivePath(name);
  if (DirectoryExists(archive)) {
    ShowErrorDialog("Повтор"_a, nullptr);
    return;
  }
  if (!EnsureDir(archive))
    return;
  const bool filled = FillArchive(archive) && WriteArchiveSettings(archive);
  if (filled) {
    DeleteBackups(QZDm->GetBackupDir());
    ShowInfoDialog("", "Архивная копия программы создана"_a, name, this);
  } else {
    ShowErrorDialog("Архивная копия программы НЕ создана"_a, nullptr);
    DeleteTreeFully(archive);
  }
  TQZBlankForm::DoSave();
}
