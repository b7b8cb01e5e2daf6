// Fixtures of the program's own tests: a program folder in a temporary
// folder, the core and ledger data modules over it, and an answerer for the
// message dialogs that the code under test shows.
#pragma once

#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

#include "app/QZDlg.h"
#include "app/QZDm.h"
#include "platform/runtime/System.h"

// Answers every message dialog shown while it lives: records what the
// dialog shows, then presses key on it (0: closes it with the close box).
class DialogAnswerer {
 public:
  struct TSeen {
    TQZDlgKind Kind;
    AnsiString Caption;
    AnsiString Text1, Text2, Text3;
    // Captions of the visible buttons, joined by "|", and of the focused one.
    AnsiString Buttons;
    AnsiString Focused;
    bool Text2FillsPanel = false;
    TRect Bounds;
  };

  explicit DialogAnswerer(Word key = VK_RETURN);
  ~DialogAnswerer();

  std::vector<TSeen> Seen;
  Word Key;

 private:
  void Poll();
  QTimer FTimer;
};

// A program folder: <temp>/orvek.ini and, when asked, a ledger database at
// <temp>/data/orvek.fdb; the folder goes away with the object.
class TempProgramFolder {
 public:
  TempProgramFolder();
  AnsiString Path() const;
  // Writes orvek.ini with the given text (Windows-1251).
  void WriteIni(const AnsiString& text) const;
  // Creates data/orvek.fdb (or `relative`) from the schema and the fixture.
  std::string CreateDatabase(const std::string& relative = "data/orvek.fdb") const;
  std::string File(const std::string& relative) const;
  std::string ReadFile(const std::string& relative) const;

 private:
  QTemporaryDir FDir;
};

// Runs statements in the database file through isql and commits them; a
// failure fails the test.
void RunSql(const std::string& file, const std::string& statements);

// QZDm over a program folder, as the main window creates it; frees it (and
// Dm when created) at the end.
class DataModules {
 public:
  explicit DataModules(const AnsiString& programDir, bool withLedger = false);
  ~DataModules();
};
