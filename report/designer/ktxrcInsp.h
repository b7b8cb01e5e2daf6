// The hints the object inspector shows for properties: "prop" and the
// property's name, optionally "." and a class name where that class needs
// another text.
#pragma once

// Adds the hints to the engine's string resources (once per resources
// object).
void ktxRegisterInspectorHints();
