// Loading shared libraries by name at run time.
//
// The program names its client libraries by their Windows file names; a
// table maps them to the libraries of this system: the database client
// names ("gds32.dll", "fbclient.dll", "fbembed.dll", with or without a
// folder) load the one Linux client library, which serves both the embedded
// and the client-server mode, and the ICU names of the embedded engine load
// as a no-op (the engine brings its own). Any other name loads as given.
#pragma once

#include <cstdint>

#include "platform/runtime/System.h"

// A loaded module; 0 stands for none. Real handles are far above 32.
using HMODULE = std::uintptr_t;

// Loads the library and answers its handle, or 0 when it cannot be loaded;
// then errno and DynLibErrorText tell why. Each load needs its FreeLibrary.
HMODULE LoadLibrary(const AnsiString& name);

// The address of an exported symbol, or nullptr (errno and DynLibErrorText
// tell why).
void* GetProcAddress(HMODULE module, const AnsiString& name);

// Drops one load of the library; answers false for an invalid handle.
bool FreeLibrary(HMODULE module);

// The full path of a loaded library; for 0, the path of the program itself.
// Empty for a library that stands in for nothing.
AnsiString GetModuleFileName(HMODULE module);

// The loader's text for the last LoadLibrary or GetProcAddress that failed
// on the calling thread.
AnsiString DynLibErrorText();

// Raises EOSError ("System Error.  Code: %d.\r\n%s") for the last failure of
// LoadLibrary or GetProcAddress on the calling thread, with its code and the
// loader's text.
[[noreturn]] void RaiseLastDynLibError();
