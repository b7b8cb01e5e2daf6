// The program settings card: how the ledger database is reached and where
// it and the service folders lie. The settings file is written only after
// the new settings have connected and passed the identity check.
#pragma once

#include "app/QZForm.h"

class Tz_Progr_bk : public TQZBlankForm {
  RUNTIME_CLASS(Tz_Progr_bk, TQZBlankForm)
 public:
  explicit Tz_Progr_bk(TComponent* owner);

  TLabel* lProgDir;
  TLabel* lDBMode;
  TLabel* lDBSrvName;
  TLabel* lDBSrvPort;
  TLabel* lDBPath;
  TLabel* lBackDir;
  TLabel* lArchDir;
  TLabel* lBuffDir;
  TQZEditXo* eProgDir;
  TQZComboBoxXo* cDBMode;
  TQZEditXo* eDBSrvName;
  TQZEditXo* eDBSrvPort;
  TQZEditXo* eDBPath;
  TQZEditXo* eBackDir;
  TQZEditXo* eArchDir;
  TQZEditXo* eBuffDir;

  // 1 from construction until the card is shown.
  Integer Loading = 1;

  bool TestConnection();
  void WriteSettings();
  void UpdateModeControls();
  void BrowseFolder(TQZEditXo* editor);
  void BrowseDatabaseFile(TQZEditXo* editor);
  void cDBModeChange(TObject* sender);

  void DoSave() override;

 protected:
  void FormShow() override;

 private:
  bool Embedded() const;
  // The editor's text with the program folder in front of a text that
  // begins with a single "\".
  AnsiString StartPath(TQZEditXo* editor) const;
  TQZEditXo* AddEditor(TLabel*& label, const AnsiString& caption, Integer top, bool browse);
  // Opens the connection on the card's settings and checks the identity;
  // false (with the message shown) when it fails.
  bool TryCardSettings();
};

// What the card stores for a chosen path: the part from the separator on
// when it lies inside the program folder (as "\..."), else the path whole.
AnsiString StoredPathOf(const AnsiString& chosen, const AnsiString& programDir);

extern Tz_Progr_bk* z_Progr_bk;
