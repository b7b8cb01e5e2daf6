// The registry store read from a settings file of any content (as a damaged
// file would be), then keys opened, listed, written and deleted.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/FuzzInput.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Registry.h"
#include "platform/runtime/Strings.h"

namespace {

// A configuration folder of this process's own, made on first use and
// removed when the process ends.
struct TStoreFolder {
  TStoreFolder()
      : Path(std::filesystem::temp_directory_path() /
             ("registry-fuzz-" + std::to_string(static_cast<long>(getpid())))) {
    std::filesystem::create_directories(Path / "orvek");
    setenv("XDG_CONFIG_HOME", Path.c_str(), 1);
  }
  ~TStoreFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(Path, ignored);
  }
  const std::filesystem::path Path;
};

std::filesystem::path StoreFile() {
  static const TStoreFolder folder;
  return folder.Path / "orvek" / "registry.ini";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzInput input(data, size);
  {
    std::ofstream out(StoreFile(), std::ios::binary | std::ios::trunc);
    const AnsiString content = input.Text();
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
  }
  try {
    TRegistry reg;
    const AnsiString key = input.Text();
    reg.KeyExists(key);
    if (reg.OpenKey(key, input.Flag())) {
      TStringList names;
      reg.GetKeyNames(&names);
      reg.GetValueNames(&names);
      const AnsiString name = input.Text();
      reg.GetDataSize(name);
      reg.ReadString(name);
      reg.WriteInteger(input.Text(), 1);
      reg.DeleteValue(name);
    }
    reg.CloseKey();
    reg.DeleteKey(input.Text());
    TRegistryIniFile ini(input.Text());
    ini.ReadFloat(input.Text(), input.Text(), 1);
    ini.ReadDate(input.Text(), input.Text(), 1);
  } catch (const Exception&) {
  }
  return 0;
}
