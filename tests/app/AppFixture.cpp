/*
 * Supplies the surroundings that the program's tests run in. A timer started by the answerer looks
 * through the open forms, so a dialog that blocks the code under test still gets recorded and
 * answered from within its own message loop. The folder class hands out paths below one temporary
 * directory, and the data modules take such a path as their program folder and log folder. A test
 * therefore creates the folder first and the modules after it, so that the modules are destroyed
 * while the folder still exists.
 */
#include "tests/app/AppFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <stdexcept>

#include "app/Dm.h"
#include "app/QZLog.h"
#include "platform/runtime/CodePages.h"
#include "platform/ui/Messages.h"
#include "tests/support/LedgerDatabase.h"
#include "tests/support/TestDatabase.h"

DialogAnswerer::DialogAnswerer(Word key) : Key(key) {
  QObject::connect(&FTimer, &QTimer::timeout, [this] { Poll(); });
  FTimer.start(5);
}

DialogAnswerer::~DialogAnswerer() {
  FTimer.stop();
}

void DialogAnswerer::Poll() {
  for (Integer i = 0; i < Screen->FormCount(); ++i) {
    auto* form = dynamic_cast<TQZDlgForm*>(Screen->Forms(i));
    // Tag 0 marks a dialog not yet answered; one that is not yet modal is left for a later tick.
    if (!form || form->Tag() != 0 || !form->Visible() || !form->FormState().Contains(fsModal))
      continue;
    // Marked before the answer, because the dialog may still be open at the next tick, 5 ms later,
    // and would be recorded twice.
    form->SetTag(1);
    TSeen seen;
    seen.Kind = form->Kind;
    seen.Caption = form->Caption();
    seen.Text1 = form->lText1->Caption();
    seen.Text2 = form->lText2->Caption();
    seen.Text3 = form->lText3->Caption();
    for (TButton* button : {form->bYes, form->bNo, form->bReady})
      if (button->Visible())
        seen.Buttons += (seen.Buttons.empty() ? "" : "|") + button->Caption();
    if (auto* focused = dynamic_cast<TButton*>(form->ActiveControl()))
      seen.Focused = focused->Caption();
    seen.Text2FillsPanel = form->lText2->Align() == alClient;
    seen.Bounds = form->BoundsRect();
    Seen.push_back(seen);
    if (Key == 0)
      form->Close();
    else
      PostMessage(form->Handle(), WM_KEYDOWN, Key, 1);
  }
}

TempProgramFolder::TempProgramFolder() : FDir(QDir::tempPath() + "/orvek-XXXXXX") {
  if (!FDir.isValid())
    throw std::runtime_error("cannot create a temporary folder");
}

AnsiString TempProgramFolder::Path() const {
  return FromQPath(FDir.path());
}

std::string TempProgramFolder::File(const std::string& relative) const {
  return FDir.filePath(QString::fromStdString(relative)).toStdString();
}

void TempProgramFolder::WriteIni(const AnsiString& text) const {
  QFile file(QString::fromStdString(File("orvek.ini")));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw std::runtime_error("cannot write orvek.ini");
  file.write(text.data(), static_cast<qint64>(text.size()));
}

std::string TempProgramFolder::CreateDatabase(const std::string& relative) const {
  std::string path = File(relative);
  LedgerDatabase::CreateFile(path);
  return path;
}

// A file that cannot be opened gives the same empty string as an empty file.
std::string TempProgramFolder::ReadFile(const std::string& relative) const {
  QFile file(QString::fromStdString(File(relative)));
  if (!file.open(QIODevice::ReadOnly))
    return "";
  return file.readAll().toStdString();
}

// The last statement needs its own terminator, or the commit that follows would be read as part of
// it.
void RunSql(const std::string& file, const std::string& statements) {
  bool ok = false;
  std::string out = TestDatabase::RunIsql(
      "connect '" + file + "' user 'SYSDBA' password 'plumbtide';\n" + statements + "\ncommit;\n",
      &ok);
  // ASSERT_TRUE leaves only this function; the calling test goes on after a failure.
  ASSERT_TRUE(ok) << out;
}

DataModules::DataModules(const AnsiString& programDir, bool withLedger) {
  QZDm = new TQZDm(nullptr);
  QZDm->AfterConstruction();
  QZDm->ProgramDir = programDir;
  QZDm->QZLog->Folder = programDir;
  if (withLedger) {
    Dm = new TDm(nullptr);
    Dm->AfterConstruction();
  }
}

DataModules::~DataModules() {
  // The ledger module goes first, the reverse of the order of creation.
  delete Dm;
  delete QZDm;
}
