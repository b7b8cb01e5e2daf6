#include <QApplication>

#include <gtest/gtest.h>

#include "tests/platform/ui/ModalCeiling.h"
#include "tests/support/PrivateSettings.h"
#include "tests/support/TestGuards.h"
#include "tests/support/TestParts.h"

// The interpreter reads its grammars from Qt resources; the host forms that
// scripts drive need a full GUI application object, under Qt's offscreen
// platform.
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
