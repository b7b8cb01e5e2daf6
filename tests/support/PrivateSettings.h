// Each run of a test program keeps the user's settings (the program's
// registry file, Qt's own settings) in a folder of its own, made for the run
// and removed at its end. CTest runs the parts of a program, and other
// programs, side by side: with one shared folder a designer placed by one
// part would open where another part left it, and the user's real settings
// would take what the tests write.
#pragma once

// Points XDG_CONFIG_HOME at the run's own folder (call first in main, before
// anything reads a setting). A test that needs a folder of its own still
// sets and restores the variable itself.
void UsePrivateUserSettings();
