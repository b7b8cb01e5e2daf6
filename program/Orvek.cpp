// The program's entry: the application object, the main window as its main
// form, and the message loop until the main window closes. No command-line
// argument is read.
#include <QApplication>

#include "app/MainForm.h"

int main(int argc, char** argv) {
  QApplication qtApplication(argc, argv);
  Application->Initialize();
  Application->CreateForm(MainForm);
  Application->Run();
  delete MainForm;
  return 0;
}
