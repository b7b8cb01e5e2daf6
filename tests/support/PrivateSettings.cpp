#include "tests/support/PrivateSettings.h"

#include <QDir>
#include <QFile>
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
  // A test program started by another test shares its starter's locks: the
  // two may work on one database file.
  if (std::getenv("FIREBIRD_LOCK"))
    return;
  const QString locks = folder.filePath("engine-lock");
  if (!QDir().mkdir(locks) ||
      !QFile::setPermissions(locks, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
    std::fprintf(stderr, "no folder for the run's database engine locks: %s\n",
                 locks.toLocal8Bit().constData());
    std::exit(1);
  }
  setenv("FIREBIRD_LOCK", locks.toLocal8Bit().constData(), 1);
}
