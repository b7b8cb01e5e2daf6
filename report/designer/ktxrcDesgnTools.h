// The designer texts of its tool windows and editors: the object
// inspector, the data and report trees and the property editors' dialogs.
#pragma once

// Adds the texts to the engine's string resources unless they hold them.
void ktxAddToolWindowTexts();
