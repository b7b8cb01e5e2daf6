// The search for the Unicode library (ICU) that the embedded database
// engine makes when it opens its first database: it asks the dynamic loader
// for every version it knows of by bare name (libicuuc.so.5, .5_2, .52, .4,
// .4_19, .419, ...), some 240 names before it reaches the one installed, and
// no setting of the engine shortens that list. The loader looks for each
// name it does not find along the whole library path and through its cache,
// which costs about a millisecond here; together that was half of the
// program's start. The program has the installed Unicode library loaded
// already (its user interface links it), and a version installed beside it
// lies in the same folder: this dlopen, which the program exports so that
// the engine's requests reach it, looks for the Unicode library in that
// folder alone and passes every other request on unchanged.
#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>

namespace {

using TDlopen = void* (*)(const char* file, int mode);

bool IsUnicodeLibrary(const char* file) {
  return std::strncmp(file, "libicuuc.so.", 12) == 0 ||
         std::strncmp(file, "libicui18n.so.", 14) == 0;
}

// The folder (with its closing "/") of the Unicode library the process has
// loaded; empty when it has none.
std::string LoadedUnicodeFolder() {
  std::string folder;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* found) {
        const char* slash = info->dlpi_name ? std::strrchr(info->dlpi_name, '/') : nullptr;
        if (!slash || std::strncmp(slash + 1, "libicuuc.so.", 12) != 0)
          return 0;
        static_cast<std::string*>(found)->assign(info->dlpi_name, slash + 1);
        return 1;
      },
      &folder);
  return folder;
}

}  // namespace

extern "C" void* dlopen(const char* file, int mode) {
  static const auto next = reinterpret_cast<TDlopen>(dlsym(RTLD_NEXT, "dlopen"));
  if (file && IsUnicodeLibrary(file)) {
    static const std::string folder = LoadedUnicodeFolder();
    if (!folder.empty())
      return next((folder + file).c_str(), mode);
  }
  return next(file, mode);
}
