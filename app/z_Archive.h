// The archive service: complete, runnable copies of the installed program
// (program file, embedded server, report templates, a copy of the
// database, the backups and a configuration pointing at its own folders),
// one folder each under the archive folder.
#pragma once

#include "app/QZForm.h"
#include "app/QZServiceList.h"

// The program file of the folder dir: the program id, without extension.
AnsiString ProgramFileIn(const AnsiString& dir);
// ProgramId + "_" + the current time in the archive name format.
AnsiString NewArchiveName();

class Tz_Archive_fm : public TQZServiceList {
  RUNTIME_CLASS(Tz_Archive_fm, TQZServiceList)
 public:
  explicit Tz_Archive_fm(TComponent* owner);

  TAction* aEsc;
  TAction* aIns;
  TAction* aEnt;
  TAction* aDel;
  TLabel* lEnt;
  TLabel* lIns;
  TLabel* lDel;

  void FillList();
  void gDblClick(TObject* sender);
  void aInsExecute(TObject* sender);
  void aEntExecute(TObject* sender);
  void aDelExecute(TObject* sender);
};

class Tz_Archive_bk : public TQZBlankForm {
  RUNTIME_CLASS(Tz_Archive_bk, TQZBlankForm)
 public:
  explicit Tz_Archive_bk(TComponent* owner);

  TLabel* lTitle;
  TQZEditXo* eArchDir;
  // Says that the backup copies move into the archive, when there are any.
  TLabel* lBackups;

  void DoSave() override;

 protected:
  void FormShow() override;

 private:
  // Fills the new archive folder; false when a step failed.
  bool FillArchive(const AnsiString& archive);
  bool WriteArchiveSettings(const AnsiString& archive) const;
};

extern Tz_Archive_bk* z_Archive_bk;
