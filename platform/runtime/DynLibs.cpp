/*
 * Puts Windows-style calls over dlopen, dlsym, dlclose and dlinfo. A name goes through the mapping
 * table before the loader sees it, and the handle that comes back is either the loader's pointer
 * as an integer or the address of a local marker byte. The later calls sort out 0 and that marker
 * first, as neither is a loader handle. A failed load or symbol lookup is recorded per thread for
 * the two error functions; success leaves the old record in place.
 */
#include "platform/runtime/DynLibs.h"

#include <dlfcn.h>
#include <link.h>

#include <cerrno>
#include <filesystem>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Exceptions.h"

namespace {

// Windows library names the program uses and what they load here; a null
// target loads nothing and answers the stand-in handle.
struct TLibraryMapping {
  const char* WindowsName;
  const char* LinuxName;
};

constexpr TLibraryMapping LibraryMappings[] = {
    {"gds32.dll", "libfbclient.so.2"},
    {"fbclient.dll", "libfbclient.so.2"},
    {"fbembed.dll", "libfbclient.so.2"},
    {"icudt30.dll", nullptr},
    {"icuuc30.dll", nullptr},
};

// The handle of a library that stands in for nothing.
const char NoOpModule = 0;
HMODULE NoOpHandle() {
  return reinterpret_cast<HMODULE>(&NoOpModule);
}

struct TDynLibError {
  Integer Code = 0;
  AnsiString Text;
};
thread_local TDynLibError LastError;

void SetLastError(Integer code, const char* loaderText) {
  LastError.Code = code;
  LastError.Text = FromNativePath(loaderText ? loaderText : "");
  // Set last, so that the string work above cannot overwrite it.
  errno = code;
}

// The file name after the last "\" or "/", in ASCII lower case.
AnsiString LowerBaseName(const AnsiString& name) {
  // With no separator find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
  // name.
  AnsiString base = name.substr(name.find_last_of("\\/") + 1);
  for (char& c : base)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return base;
}

const TLibraryMapping* FindMapping(const AnsiString& name) {
  AnsiString base = LowerBaseName(name);
  for (const TLibraryMapping& mapping : LibraryMappings)
    if (base == mapping.WindowsName)
      return &mapping;
  return nullptr;
}

}  // namespace

HMODULE LoadLibrary(const AnsiString& name) {
  std::string file = ToNativePath(name);
  if (const TLibraryMapping* mapping = FindMapping(name)) {
    if (!mapping->LinuxName)
      return NoOpHandle();
    // Any folder in the given name is dropped here: "C:\fb\GDS32.DLL" becomes plain
    // "libfbclient.so.2", found by the loader's search path.
    file = mapping->LinuxName;
  }
  // Clears any older loader error, so the text read below belongs to this call.
  dlerror();
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    SetLastError(ENOENT, dlerror());
    return 0;
  }
  return reinterpret_cast<HMODULE>(handle);
}

void* GetProcAddress(HMODULE module, const AnsiString& name) {
  if (module == 0 || module == NoOpHandle()) {
    SetLastError(ENOSYS, ("undefined symbol: " + name).c_str());
    return nullptr;
  }
  dlerror();
  void* address = dlsym(reinterpret_cast<void*>(module), name.c_str());
  if (!address) {
    const char* text = dlerror();
    // A symbol whose address is null leaves no loader text, yet it counts as a failure too.
    SetLastError(ENOSYS, text ? text : ("undefined symbol: " + name).c_str());
  }
  return address;
}

bool FreeLibrary(HMODULE module) {
  if (module == 0)
    return false;
  if (module == NoOpHandle())
    return true;
  return dlclose(reinterpret_cast<void*>(module)) == 0;
}

AnsiString GetModuleFileName(HMODULE module) {
  if (module == 0) {
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? AnsiString() : FromNativePath(program.string());
  }
  if (module == NoOpHandle())
    return AnsiString();
  link_map* map = nullptr;
  if (dlinfo(reinterpret_cast<void*>(module), RTLD_DI_LINKMAP, &map) != 0 || !map)
    return {};
  return FromNativePath(map->l_name);
}

AnsiString DynLibErrorText() {
  return LastError.Text;
}

// Reads the stored record, not errno, so calls made since the failure do not alter the code.
void RaiseLastDynLibError() {
  throw EOSError(
      "System Error.  Code: " + std::to_string(LastError.Code) + ".\r\n" + LastError.Text,
      LastError.Code);
}
