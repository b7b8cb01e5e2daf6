// The backup service: the list of copies of the ledger database in the
// backup folder, from which the user makes another copy, restores the
// database (after the identity check of the copy) or deletes a copy. In
// embedded mode a copy is the database file byte for byte (".fdb"); a
// database on a server is copied as the server's backup of it (".fbk"),
// written on this side. A restore never replaces a database that another
// user has open, and never leaves the ledger without a whole copy of the old
// or the new data (app/QZServerRestore.h).
#pragma once

#include <exception>

#include "app/QZForm.h"
#include "app/QZServiceList.h"

// ProgramId + the current time in the backup name format (without the extension).
AnsiString NewBackupName();

class Tz_Backup_fm : public TQZServiceList {
  RUNTIME_CLASS(Tz_Backup_fm, TQZServiceList)
 public:
  explicit Tz_Backup_fm(TComponent* owner);

  TAction* aEsc;
  TAction* aIns;
  TAction* aOpe;
  TAction* aDel;
  TLabel* lIns;
  TLabel* lBs;
  TLabel* lDel;

  void FillList();
  void aInsExecute(TObject* sender);
  void aOpeExecute(TObject* sender);
  void aDelExecute(TObject* sender);

 protected:
  void Activate() override;

 private:
  // Shows the creation card with the focus on Save (0) or Cancel (1).
  TModalResult CreateCopy(Integer focus);
  // The failure text of restoring from source; empty on success. What
  // reopening the working database afterwards raised goes to reopenError.
  AnsiString Restore(const AnsiString& source, std::exception_ptr& reopenError);

  bool FCreatedOnActivation = false;
};

class Tz_Backup_bk : public TQZBlankForm {
  RUNTIME_CLASS(Tz_Backup_bk, TQZBlankForm)
 public:
  explicit Tz_Backup_bk(TComponent* owner);

  TLabel* lTitle;
  TQZEditXo* eBackName;
  TLabel* lExt;

  void DoSave() override;

 protected:
  void FormShow() override;
};

extern Tz_Backup_bk* z_Backup_bk;
