/*
 * Prepares user settings, the Qt application, Google Test and the guards, in that order, before
 * running the tests.
 */
#include <QCoreApplication>

#include <gtest/gtest.h>

#include "tests/support/PrivateSettings.h"
#include "tests/support/TestGuards.h"
#include "tests/support/TestParts.h"

// The runtime's timers need Qt's event loop.
int main(int argc, char** argv) {
  UsePrivateUserSettings();
  QCoreApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  InstallTestGuards();
  SelectTestPart();
  return RUN_ALL_TESTS();
}
