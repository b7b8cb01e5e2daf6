#include <QApplication>

#include <gtest/gtest.h>

#include "tests/platform/ui/ModalCeiling.h"
#include "tests/support/PrivateSettings.h"
#include "tests/support/TestGuards.h"
#include "tests/support/TestParts.h"

// The login dialog is a window: it needs a full GUI application object; the
// tests run on an X server of their own (run-under-x.sh), else under Qt's
// offscreen platform.
int main(int argc, char** argv) {
  UsePrivateUserSettings();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  InstallTestGuards();
  SelectTestPart();
  ModalCeiling modalCeiling;
  return RUN_ALL_TESTS();
}
