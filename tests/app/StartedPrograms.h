// The programs the program starts and leaves running, started as the user
// starts them (stand-ins take their places), and the services the user
// runs while they run.
#pragma once

#include <QProcess>

#include <functional>
#include <vector>

#include "app/QZFiles.h"
#include "app/z_About.h"
#include "app/z_Archive.h"
#include "app/z_Backup.h"
#include "platform/runtime/SysUtils.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/UserInput.h"
#include "tests/app/YesSayer.h"
#include "tests/support/StandInProgram.h"
#include "tests/support/WaitUntil.h"

// Another program holding the database file open under its own engine, as
// a second program on the same ledger does: isql, started on the file in
// other, has answered a query. It holds the file until other ends.
inline testing::AssertionResult HoldDatabase(QProcess& other, const QString& file) {
  other.setProcessChannelMode(QProcess::MergedChannels);
  other.start("isql-fb", {"-q", "-user", "SYSDBA", "-password", "plumbtide", file});
  other.write("select 'held' from rdb$database;\n");
  QByteArray said;
  return WaitUntil("isql to hold the database", [&] {
    other.waitForReadyRead(20);
    said += other.readAll();
    return said.contains("held");
  });
}

// Shows the list of a service modally, as its menu command does; act works
// in it once it is up (and ready, when ready is given). The lines the
// program said meanwhile.
template <class TList, class TAct>
std::vector<AnsiString> ShowServiceList(TAct act, std::function<bool(TList*)> ready = nullptr) {
  YesSayer answers;
  ModalWatcher<TList> watcher(act, std::move(ready));
  auto* list = new TList(nullptr);
  list->AfterConstruction();
  list->ShowModal();
  list->Release();
  Application->ProcessMessages();
  return answers.Lines;
}

// "Открыть" (Enter) on the only archive, the question answered "Да": the
// archived program, here the stand-in, starts.
inline void OpenArchivedProgram(const StandInProgram& standIn) {
  const AnsiString folder = QZDm->GetArchiveDir() + "\\orvek_20240101";
  ASSERT_TRUE(ForceDirectories(folder));
  standIn.WriteAs(ToNativePath(ProgramFileIn(folder)));
  ShowServiceList<Tz_Archive_fm>([](Tz_Archive_fm*) {
    UserKey(Qt::Key_Return);
    UserKey(Qt::Key_Escape);
  });
}

// "Документация" in the about box: the desktop's opener (the stand-in on
// PATH) starts on the address.
inline void OpenDocumentationLink() {
  ModalWatcher<Tz_About_bk> about([](Tz_About_bk* box) {
    UserClick(box->bDokum);
    UserKey(Qt::Key_Escape);
  });
  ShowDataSetCard<Tz_About_bk>(nullptr, nullptr, TPlacement::Centre, nullptr, 0);
}

// A backup copy named name, made as choosing the service makes it.
inline std::vector<AnsiString> MakeBackup(const AnsiString& name) {
  ForceDirectories(QZDm->GetBackupDir());
  ModalWatcher<Tz_Backup_bk> card([&](Tz_Backup_bk* form) {
    UserReplaceText(form->eBackName, name);
    UserClick(form->bSave);
  });
  return ShowServiceList<Tz_Backup_fm>([](Tz_Backup_fm*) {});
}

// The only backup copy restored: the creation card cancelled, then Bs and
// "Да".
inline std::vector<AnsiString> RestoreOnlyBackup() {
  bool cancelled = false;
  ModalWatcher<Tz_Backup_bk> card([&](Tz_Backup_bk* form) {
    UserClick(form->bCancel);
    cancelled = true;
  });
  // The keys once the card has gone and the list is the window worked in.
  return ShowServiceList<Tz_Backup_fm>(
      [](Tz_Backup_fm*) {
        UserKey(Qt::Key_Backspace);
        UserKey(Qt::Key_Escape);
      },
      [&](Tz_Backup_fm* list) { return cancelled && Screen->ActiveForm() == list; });
}

// An archive of the program named name, made from the archive list (Ins).
inline std::vector<AnsiString> MakeArchive(const AnsiString& name) {
  ModalWatcher<Tz_Archive_bk> card([&](Tz_Archive_bk* form) {
    UserReplaceText(form->eArchDir, name);
    UserClick(form->bSave);
    if (form->ModalResult() == mrNone)
      UserClick(form->bCancel);
  });
  return ShowServiceList<Tz_Archive_fm>([](Tz_Archive_fm*) {
    UserKey(Qt::Key_Insert);
    UserKey(Qt::Key_Escape);
  });
}
