#include "tests/support/PrivateSettings.h"

#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

void UsePrivateUserSettings() {
  // Lives to the program's end, when it removes the folder with its files.
  static QTemporaryDir folder;
  if (!folder.isValid()) {
    std::fprintf(stderr, "no folder for the run's settings: %s\n",
                 folder.errorString().toLocal8Bit().constData());
    std::exit(1);
  }
  setenv("XDG_CONFIG_HOME", folder.path().toLocal8Bit().constData(), 1);
}
