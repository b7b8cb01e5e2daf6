// The program's entry: the application object, the main window as its main
// form, and the message loop until the main window closes. No command-line
// argument is read.
#include <QApplication>

#include "app/MainForm.h"
#include "ledger/LedgerWindows.h"
#include "script/HostModules.h"

int main(int argc, char** argv) {
  QApplication qtApplication(argc, argv);
  // The script modules of the host's classes join the interpreter before
  // any script is made.
  mvRegisterHostModules();
  // The ledger's windows join the main window's menu and sections.
  RegisterLedgerWindows();
  Application->Initialize();
  Application->CreateForm(MainForm);
  Application->Run();
  delete MainForm;
  return 0;
}
