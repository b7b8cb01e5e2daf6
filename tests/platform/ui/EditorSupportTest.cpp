/*
 * Switches the global theme setting off and on, reading it back after each change.
 */
#include <gtest/gtest.h>

#include "platform/ui/Themes.h"

namespace {

TEST(EditorSupportTest, ThemesCanBeSwitchedOffAndOn) {
  EXPECT_TRUE(ThemesEnabled());
  SetThemesEnabled(false);
  EXPECT_FALSE(ThemesEnabled());
  SetThemesEnabled(true);
  EXPECT_TRUE(ThemesEnabled());
}

}  // namespace
