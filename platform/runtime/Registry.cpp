/*
 * Keeps a tree of keys and typed values in one text file and gives access to it by key path or by
 * ini section. A call that needs the data builds a TRegistryStore, which takes the lock, loads the
 * file into memory, is searched or changed, and after a change is saved before it goes away and
 * releases the lock. TRegistry holds no values between calls, just the root, path and mode of the
 * open key, and looks the path up again each time. TRegistryIniFile turns a section into a key
 * path, opens it and then works through TRegistry. The lock also shuts out a second store in the
 * same process, so one store must be gone before the next is made.
 */
#include "platform/runtime/Registry.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/runtime/DateTime.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/Strings.h"
#include "platform/runtime/SysUtils.h"

// The store file holds one section per key, named by the key's path, and one
// line per value: the value's name, "=", a type letter, ":" and the data.
//   [Software\Vendor\Engine]
//   Language=s:Russian
//   Count=i:42
//   Position=b:000000000000F03F
// Names and string data escape "%", "=", "[", "]", control characters and
// blanks at either end as "%XX", so that every line reads back as written.

namespace {

// Data holds raw bytes whatever the type: an integer is kept as its four bytes in memory order,
// not as digits, and ValueText and ParseValue convert it on the way to and from the file.
struct TRegValue {
  AnsiString Name;
  TRegDataType Type = rdUnknown;
  std::string Data;  // the value's bytes (a string without its zero)
};

// A key of the store. The store owns every key; a key refers to its
// subkeys, in the order they were made, and finds them by upper-cased name.
struct TRegKey {
  // The spelling used when the key was made; lookups go through the upper-cased name in the
  // parent's ChildIndex, so a later path in other case finds this key and leaves the spelling
  // alone.
  AnsiString Name;
  std::vector<TRegValue> Values;
  std::vector<TRegKey*> Children;
  // Holds the same subkeys as Children, so both must change together: Children gives the order for
  // listing and writing, this map the lookup.
  std::unordered_map<AnsiString, TRegKey*> ChildIndex;
};

// Works byte by byte: "50%=x" becomes "50%25%3Dx", and " a b " becomes "%20a b%20" with the inner
// blank left as it is.
AnsiString Escaped(const AnsiString& text) {
  AnsiString result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The cast to unsigned keeps bytes from 0x80 up out of the control character test below; as
    // negative chars they would all be escaped.
    const auto c = static_cast<unsigned char>(text[i]);
    const bool edgeBlank = c == ' ' && (i == 0 || i + 1 == text.size());
    if (c < ' ' || edgeBlank || c == '%' || c == '=' || c == '[' || c == ']')
      result += '%' + IntToHex(static_cast<Integer>(c), 2);
    else
      result += static_cast<char>(c);
  }
  return result;
}

AnsiString Unescaped(const AnsiString& text) {
  AnsiString result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A "%" without two hex digits after it is kept as plain text, so a hand-edited "100%" reads
    // as it stands. The bound i + 2 < size lets an escape end exactly at the last character: in
    // "%41" the second digit is at index 2 of size 3.
    if (text[i] == '%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 &&
        HexDigitValue(text[i + 2]) >= 0) {
      result += static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
      i += 2;
    } else {
      result += text[i];
    }
  }
  return result;
}

// Copies the value in the machine's byte order; IntegerOf is the inverse and relies on the same
// order.
std::string IntegerBytes(Integer value) {
  std::string bytes(4, '\0');
  std::memcpy(bytes.data(), &value, 4);
  return bytes;
}

Integer IntegerOf(const std::string& bytes) {
  Integer value = 0;
  // Copies at most four bytes, and fewer when the data is shorter; the bytes not covered stay zero
  // from the initialisation above.
  std::memcpy(&value, bytes.data(), std::min<std::size_t>(4, bytes.size()));
  return value;
}

std::string ValueText(const TRegValue& value) {
  switch (value.Type) {
    case rdString:
      return "s:" + Escaped(value.Data);
    case rdExpandString:
      return "e:" + Escaped(value.Data);
    case rdInteger:
      return "i:" + std::to_string(IntegerOf(value.Data));
    // Binary values and those of unknown type share this form, so an unknown type comes back from
    // the file as rdBinary.
    default:
      return "b:" + BytesToHex(value.Data);
  }
}

// In "Count=i:42" the "=" is at 5, the type letter at 6, the ":" at 7 and the data starts at 8.
// The first "=" is the right one because Escaped turns any "=" inside a name into "%3D". On false
// the value may be partly filled and must be dropped, as Load does.
bool ParseValue(const std::string& line, TRegValue& value) {
  const auto separator = line.find('=');
  // The size check comes before the ":" test, which reads two characters past the "=". Empty data
  // passes: "=s:" is an empty string under an empty name.
  if (separator == std::string::npos || line.size() < separator + 3 || line[separator + 2] != ':')
    return false;
  value.Name = Unescaped(line.substr(0, separator));
  const std::string data = line.substr(separator + 3);
  switch (line[separator + 1]) {
    case 's':
      value.Type = rdString;
      value.Data = Unescaped(data);
      return true;
    case 'e':
      value.Type = rdExpandString;
      value.Data = Unescaped(data);
      return true;
    case 'i':
      value.Type = rdInteger;
      // Text without leading digits gives 0 here, since strtol reports no failure.
      value.Data = IntegerBytes(static_cast<Integer>(std::strtol(data.c_str(), nullptr, 10)));
      return true;
    case 'b':
      value.Type = rdBinary;
      value.Data = HexToBytes(data);
      return true;
    default:
      return false;
  }
}

// The names of a key path, split at "\"; empty names are skipped.
std::vector<AnsiString> PathNames(const AnsiString& path) {
  std::vector<AnsiString> names;
  std::size_t start = 0;
  // The bound includes path.size() so that start may stand just behind the last character; that
  // pass finds an empty name, skips it and ends the loop. For "\A\\B" the result is "A", "B".
  while (start <= path.size()) {
    std::size_t end = path.find('\\', start);
    if (end == AnsiString::npos)
      end = path.size();
    if (end > start)
      names.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

// The path's names joined by "\", without empty names.
AnsiString NormalizedPath(const AnsiString& path) {
  AnsiString result;
  for (const AnsiString& name : PathNames(path)) {
    if (!result.empty())
      result += '\\';
    result += name;
  }
  return result;
}

// Holds the store's lock file locked from reading the store to writing it
// back, so that two programs changing their settings at once do not lose
// each other's changes. Without a lock file (a folder that cannot be
// written) the store is still read.
class TStoreLock {
 public:
  explicit TStoreLock(const std::filesystem::path& store) {
    std::error_code error;
    std::filesystem::create_directories(store.parent_path(), error);
    // The lock sits on a file of its own because Save replaces the store file by a rename: a lock
    // on the store itself would stay with the replaced file while the next program locked the new
    // one. O_CLOEXEC keeps a program started meanwhile from inheriting the handle and holding the
    // lock on.
    FHandle = open((store.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (FHandle >= 0)
      flock(FHandle, LOCK_EX);
  }
  // A copy would close the same handle twice and let the lock go too early.
  TStoreLock(const TStoreLock&) = delete;
  TStoreLock& operator=(const TStoreLock&) = delete;
  ~TStoreLock() {
    if (FHandle >= 0)
      close(FHandle);  // closing lets the lock go
  }

 private:
  int FHandle = -1;
};

// The current user's keys, as the store file holds them: a tree of keys
// under the root, walked name by name and in loops (never by recursion), so
// that neither many keys nor a damaged file with an absurdly deep path costs
// more than a pass over it.
class TRegistryStore {
 public:
  // Load runs in the body, after the lock is held and the root exists, so what it reads cannot be
  // overtaken by another holder of the lock before Save.
  TRegistryStore() : FFile(StoreFile()), FLock(FFile) { Load(); }

  // The key of the path ("" is the root), or nullptr.
  TRegKey* Find(const AnsiString& path) { return Walk(path, false); }

  // Creates the key and every missing parent.
  TRegKey* Create(const AnsiString& path) { return Walk(path, true); }

  // Unlinks the key with everything below it (the store frees them).
  void Delete(const AnsiString& path) {
    std::vector<AnsiString> names = PathNames(path);
    if (names.empty())
      return;
    const AnsiString last = names.back();
    names.pop_back();
    TRegKey* parent = Walk(names, false);
    if (!parent)
      return;
    const auto found = parent->ChildIndex.find(AnsiUpperCase(last));
    if (found == parent->ChildIndex.end())
      return;
    // Both records of the subkey go, first the pointer in Children, which is still read through
    // the iterator, then the map entry that the iterator names. The key object itself stays in
    // FKeys until the store is destroyed.
    std::erase(parent->Children, found->second);
    parent->ChildIndex.erase(found);
  }

  std::vector<AnsiString> ChildNames(const AnsiString& path) {
    std::vector<AnsiString> names;
    if (TRegKey* key = Find(path))
      for (const TRegKey* child : key->Children)
        names.push_back(child->Name);
    return names;
  }

  // Writes the file in full, through a temporary file, so that a failure
  // never leaves half a store behind. The store's lock keeps other writers
  // away from the temporary file meanwhile.
  bool Save() const {
    std::error_code error;
    std::filesystem::create_directories(FFile.parent_path(), error);
    // The temporary file lies in the store's own folder, so the rename stays within one folder and
    // replaces the old store in a single step.
    const std::filesystem::path temporary = FFile.string() + ".tmp";
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    WriteKeys(out);
    // Closing before the test matters: data still buffered is written out here, and a full disk
    // may show up only now.
    out.close();
    if (out)
      std::filesystem::rename(temporary, FFile, error);
    if (!out || error) {
      std::filesystem::remove(temporary, error);
      return false;
    }
    return true;
  }

 private:
  static std::filesystem::path StoreFile() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::path folder;
    // An empty variable counts as unset. Without HOME as well, the folder is taken relative to the
    // current directory.
    if (config && *config) {
      folder = config;
    } else {
      const char* home = std::getenv("HOME");
      folder = std::filesystem::path(home ? home : ".") / ".config";
    }
    return folder / "orvek" / "registry.ini";
  }

  TRegKey* Walk(const AnsiString& path, bool create) { return Walk(PathNames(path), create); }

  // Follows the names down from the root; no names at all gives the root itself, which therefore
  // always exists. With create unset the first missing name ends the walk and nothing is changed;
  // with it set, each missing name becomes a new last child of its parent.
  TRegKey* Walk(const std::vector<AnsiString>& names, bool create) {
    TRegKey* key = &FRoot;
    for (const AnsiString& name : names) {
      const AnsiString upper = AnsiUpperCase(name);
      const auto found = key->ChildIndex.find(upper);
      if (found != key->ChildIndex.end()) {
        key = found->second;
        continue;
      }
      if (!create)
        return nullptr;
      // Each key is allocated on its own, so the pointers in Children and ChildIndex stay valid
      // when FKeys grows.
      FKeys.push_back(std::make_unique<TRegKey>());
      TRegKey* child = FKeys.back().get();
      child->Name = name;
      key->Children.push_back(child);
      key->ChildIndex.emplace(upper, child);
      key = child;
    }
    return key;
  }

  // The root's values, then a section for every key that holds values or
  // has no subkeys (the others come back as the parents of those), parents
  // before their subkeys, in the order the keys were made.
  void WriteKeys(std::ofstream& out) const {
    WriteValues(out, FRoot);
    struct TPending {
      const TRegKey* Key;
      std::size_t ParentLength;  // of the path written so far
    };
    std::vector<TPending> pending;
    // Pushes in reverse, so that the first child is popped first and its whole subtree is written
    // before the next child's.
    auto pushChildren = [&](const TRegKey& key, std::size_t length) {
      for (auto it = key.Children.rbegin(); it != key.Children.rend(); ++it)
        pending.push_back(TPending{*it, length});
    };
    pushChildren(FRoot, 0);
    AnsiString path;
    while (!pending.empty()) {
      const TPending next = pending.back();
      pending.pop_back();
      // Cuts the shared path back to the parent's before adding the name. With A holding B and C,
      // both are pushed with length 1: B makes "A\B", then the path shrinks to "A" and C makes
      // "A\C".
      path.resize(next.ParentLength);
      if (!path.empty())
        path += '\\';
      path += next.Key->Name;
      if (!next.Key->Values.empty() || next.Key->Children.empty()) {
        out << '[' << Escaped(path) << "]\r\n";
        WriteValues(out, *next.Key);
      }
      pushChildren(*next.Key, path.size());
    }
  }

  static void WriteValues(std::ofstream& out, const TRegKey& key) {
    for (const TRegValue& value : key.Values)
      out << Escaped(value.Name) << '=' << ValueText(value) << "\r\n";
  }

  // Values that come before any section header go to the root, which is how WriteKeys stores them.
  // A missing file gives an empty tree, and lines that do not parse are skipped.
  void Load() {
    std::ifstream in(FFile, std::ios::binary);
    TRegKey* current = &FRoot;
    std::string line;
    while (std::getline(in, line)) {
      // The stream is binary and lines are written with "\r\n", so getline leaves the "\r" behind;
      // files with bare "\n" read just as well.
      if (!line.empty() && line.back() == '\r')
        line.pop_back();
      // A written value line cannot be taken for a header, because Escaped replaces "[" and "]" in
      // names. Repeated headers for one key lead to the same key, since Create finds it again.
      if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
        current = Create(Unescaped(line.substr(1, line.size() - 2)));
        continue;
      }
      TRegValue value;
      if (ParseValue(line, value))
        current->Values.push_back(value);
    }
  }

  std::filesystem::path FFile;
  // Must stay declared after FFile, whose path it is built from, as members are initialised in
  // this order.
  TStoreLock FLock;
  TRegKey FRoot;
  std::vector<std::unique_ptr<TRegKey>> FKeys;
};

// Returns the first match without regard to case. The pointer leads into key.Values and is good
// until that vector gains or loses an entry.
TRegValue* FindValue(TRegKey& key, const AnsiString& name) {
  for (TRegValue& value : key.Values)
    if (AnsiSameText(value.Name, name))
      return &value;
  return nullptr;
}

// Being noreturn, it lets callers go straight on after a failed check, for instance to use data
// that is set only on success.
[[noreturn]] void RaiseValueError(const char* message, const AnsiString& name) {
  throw ERegistryException(AnsiString(message) + " '" + name + "'");
}

void FillList(TStrings* strings, const std::vector<AnsiString>& names) {
  WithUpdate(*strings, [&] {
    strings->Clear();
    for (const AnsiString& name : names)
      strings->Add(name);
  });
}

// Starts at 1 because a current key of 0 means that none is open. The numbers only mark a key as
// open; the key is found by its path.
std::atomic<HKEY> gNextKeyHandle{1};

}  // namespace

// Setting the root that is already selected leaves the open key open.
void TRegistry::SetRootKey(HKEY value) {
  if (FRootKey == value)
    return;
  FRootKey = value;
  CloseKey();
}

bool TRegistry::OpenKey(const AnsiString& key, bool canCreate) {
  return Open(key, canCreate, false);
}

bool TRegistry::OpenKeyReadOnly(const AnsiString& key) {
  return Open(key, false, true);
}

void TRegistry::CloseKey() {
  FCurrentKey = 0;
  FCurrentPath.clear();
  FReadOnly = false;
}

// Creates the key without opening it; a key that exists already counts as success and the file is
// not rewritten.
bool TRegistry::CreateKey(const AnsiString& key) {
  const AnsiString path = ResolvePath(key);
  if (!IsUserRoot())
    throw ERegistryException("Failed to create key " + key);
  TRegistryStore store;
  if (store.Find(path))
    return true;
  store.Create(path);
  if (!store.Save())
    throw ERegistryException("Failed to create key " + key);
  return true;
}

bool TRegistry::DeleteKey(const AnsiString& key) {
  const AnsiString path = ResolvePath(key);
  // The empty path is the root, which cannot be deleted.
  if (!IsUserRoot() || path.empty())
    return false;
  TRegistryStore store;
  if (!store.Find(path))
    return false;
  store.Delete(path);
  return store.Save();
}

bool TRegistry::KeyExists(const AnsiString& key) {
  const AnsiString path = ResolvePath(key);
  // Under the other roots only the root itself exists.
  if (!IsUserRoot())
    return path.empty();
  return TRegistryStore().Find(path) != nullptr;
}

bool TRegistry::HasSubKeys() {
  if (!FCurrentKey || !IsUserRoot())
    return false;
  return !TRegistryStore().ChildNames(FCurrentPath).empty();
}

void TRegistry::GetKeyNames(TStrings* strings) {
  std::vector<AnsiString> names;
  if (FCurrentKey && IsUserRoot())
    names = TRegistryStore().ChildNames(FCurrentPath);
  FillList(strings, names);
}

void TRegistry::GetValueNames(TStrings* strings) {
  std::vector<AnsiString> names;
  // The store lives in this block alone, so the lock is released before FillList touches the
  // caller's list, and a registry call made from there finds it free.
  if (FCurrentKey && IsUserRoot()) {
    TRegistryStore store;
    if (TRegKey* key = store.Find(FCurrentPath))
      for (const TRegValue& value : key->Values)
        names.push_back(value.Name);
  }
  FillList(strings, names);
}

bool TRegistry::ValueExists(const AnsiString& name) {
  TRegDataType type;
  std::string data;
  return GetValue(name, type, data);
}

bool TRegistry::DeleteValue(const AnsiString& name) {
  if (!FCurrentKey || FReadOnly || !IsUserRoot())
    return false;
  TRegistryStore store;
  TRegKey* key = store.Find(FCurrentPath);
  if (!key || !FindValue(*key, name))
    return false;
  // Removes every entry of that name, not just the one FindValue saw: Load keeps duplicates from a
  // file, and a second one would otherwise come to light after the delete.
  std::erase_if(key->Values, [&](const TRegValue& v) { return AnsiSameText(v.Name, name); });
  return store.Save();
}

bool TRegistry::GetDataInfo(const AnsiString& valueName, TRegDataInfo& value) {
  TRegDataType type;
  std::string data;
  // Reset first, so that a missing value leaves rdUnknown and size 0; GetDataType returns that
  // without checking the result.
  value = TRegDataInfo{};
  if (!GetValue(valueName, type, data))
    return false;
  value.RegData = type;
  // Strings are stored without their zero, which is added to the size here: "abc" gives 4, while
  // an integer gives its plain 4 bytes.
  value.DataSize =
      static_cast<Integer>(data.size()) + (type == rdString || type == rdExpandString ? 1 : 0);
  return true;
}

TRegDataType TRegistry::GetDataType(const AnsiString& valueName) {
  TRegDataInfo info;
  GetDataInfo(valueName, info);
  return info.RegData;
}

Integer TRegistry::GetDataSize(const AnsiString& valueName) {
  TRegDataInfo info;
  return GetDataInfo(valueName, info) ? info.DataSize : -1;
}

// A missing value gives an empty string, but one of a non-string type raises; ReadInteger and
// ReadFloat raise in both cases.
AnsiString TRegistry::ReadString(const AnsiString& name) {
  TRegDataType type;
  std::string data;
  if (!GetValue(name, type, data))
    return AnsiString();
  if (type != rdString && type != rdExpandString)
    RaiseValueError("Invalid data type for", name);
  return data;
}

void TRegistry::WriteString(const AnsiString& name, const AnsiString& value) {
  PutValue(name, rdString, value);
}

Integer TRegistry::ReadInteger(const AnsiString& name) {
  TRegDataType type;
  std::string data;
  if (!GetValue(name, type, data))
    RaiseValueError("Failed to get data for", name);
  if (type != rdInteger)
    RaiseValueError("Invalid data type for", name);
  return IntegerOf(data);
}

void TRegistry::WriteInteger(const AnsiString& name, Integer value) {
  PutValue(name, rdInteger, IntegerBytes(value));
}

bool TRegistry::ReadBool(const AnsiString& name) {
  return ReadInteger(name) != 0;
}

void TRegistry::WriteBool(const AnsiString& name, bool value) {
  WriteInteger(name, value ? 1 : 0);
}

double TRegistry::ReadFloat(const AnsiString& name) {
  TRegDataType type;
  std::string data;
  if (!GetValue(name, type, data))
    RaiseValueError("Failed to get data for", name);
  // The size must match exactly, since other binary data shares this type and the copy below reads
  // a full double.
  if (type != rdBinary || data.size() != sizeof(double))
    RaiseValueError("Invalid data type for", name);
  double value;
  std::memcpy(&value, data.data(), sizeof(double));
  return value;
}

void TRegistry::WriteFloat(const AnsiString& name, double value) {
  std::string data(sizeof(double), '\0');
  std::memcpy(data.data(), &value, sizeof(double));
  PutValue(name, rdBinary, data);
}

// Copies the whole value or nothing: data larger than bufSize raises before the buffer is touched.
// Strings and integers are refused whatever their size.
Integer TRegistry::ReadBinaryData(const AnsiString& name, void* buffer, Integer bufSize) {
  TRegDataType type;
  std::string data;
  if (!GetValue(name, type, data))
    return 0;
  const auto size = static_cast<Integer>(data.size());
  if ((type != rdBinary && type != rdUnknown) || size > bufSize)
    RaiseValueError("Invalid data type for", name);
  std::memcpy(buffer, data.data(), data.size());
  return size;
}

// Exactly bufSize bytes are read from buffer, zeros included, so bufSize must not be negative or
// exceed what the buffer holds.
void TRegistry::WriteBinaryData(const AnsiString& name, const void* buffer, Integer bufSize) {
  PutValue(name, rdBinary,
           std::string(static_cast<const char*>(buffer), static_cast<std::size_t>(bufSize)));
}

// Works out the path against the key open so far and sets the fields only at the end, so a failed
// open leaves the earlier key open. With canCreate set, a new key is saved to the file before it
// counts as open.
bool TRegistry::Open(const AnsiString& key, bool canCreate, bool readOnly) {
  const AnsiString path = ResolvePath(key);
  if (!IsUserRoot()) {
    // The machine's keys: only the empty root exists.
    if (!path.empty())
      return false;
    readOnly = true;
  } else {
    TRegistryStore store;
    if (!store.Find(path)) {
      if (!canCreate)
        return false;
      store.Create(path);
      if (!store.Save())
        return false;
    }
  }
  FCurrentKey = gNextKeyHandle++;
  FCurrentPath = path;
  FReadOnly = readOnly;
  return true;
}

// With "Software\Vendor" open, "Engine" gives "Software\Vendor\Engine", "\Engine" gives "Engine",
// and an empty key gives the open key itself. The result has no leading or doubled "\", so it can
// be kept as FCurrentPath.
AnsiString TRegistry::ResolvePath(const AnsiString& key) const {
  const bool relative = key.empty() || key[0] != '\\';
  if (relative && FCurrentKey)
    return NormalizedPath(FCurrentPath + "\\" + key);
  return NormalizedPath(key);
}

// Loads the store, copies the value out and drops the store on return. On false, type and data are
// left untouched, so callers must not use them. An open key can still be missing here, because it
// may have been deleted from the file since it was opened.
bool TRegistry::GetValue(const AnsiString& name, TRegDataType& type, std::string& data) {
  if (!FCurrentKey || !IsUserRoot())
    return false;
  TRegistryStore store;
  TRegKey* key = store.Find(FCurrentPath);
  if (!key)
    return false;
  const TRegValue* value = FindValue(*key, name);
  if (!value)
    return false;
  type = value->Type;
  data = value->Data;
  return true;
}

// The one way in which the typed Write methods reach the store; every refusal or failed save
// raises. It does not create the key again if it has been deleted since Open.
void TRegistry::PutValue(const AnsiString& name, TRegDataType type, const std::string& data) {
  if (!FCurrentKey || FReadOnly || !IsUserRoot())
    RaiseValueError("Failed to set data for", name);
  TRegistryStore store;
  TRegKey* key = store.Find(FCurrentPath);
  if (!key)
    RaiseValueError("Failed to set data for", name);
  // An existing value keeps its place and spelling and may change its type; a new one goes to the
  // end, which is also its place in the file.
  if (TRegValue* value = FindValue(*key, name)) {
    value->Type = type;
    value->Data = data;
  } else {
    key->Values.push_back(TRegValue{name, type, data});
  }
  if (!store.Save())
    RaiseValueError("Failed to set data for", name);
}

// TRegistryIniFile

TRegistryIniFile::TRegistryIniFile(const AnsiString& fileName) : TCustomIniFile(fileName) {}

// The stored type decides the text: an integer 42 comes back as "42", binary data as hex digits,
// so a number written by WriteFloat shows as 16 hex digits rather than a decimal.
AnsiString TRegistryIniFile::ReadString(const AnsiString& section, const AnsiString& ident,
                                        const AnsiString& defaultValue) {
  if (!OpenSection(section, false) || !FRegistry.ValueExists(ident))
    return defaultValue;
  TRegDataType type;
  std::string data;
  FRegistry.GetValue(ident, type, data);
  if (type == rdInteger)
    return IntToStr(IntegerOf(data));
  if (type == rdBinary)
    return BytesToHex(data);
  return data;
}

void TRegistryIniFile::WriteString(const AnsiString& section, const AnsiString& ident,
                                   const AnsiString& value) {
  // The result need not be checked: OpenSection closes the old key first, so after a failure no
  // key is open and the write below raises. The other Write methods rely on the same.
  OpenSection(section, true);
  FRegistry.WriteString(ident, value);
}

// An integer value is returned directly; values of other types are left to the base class.
Integer TRegistryIniFile::ReadInteger(const AnsiString& section, const AnsiString& ident,
                                      Integer defaultValue) {
  if (!OpenSection(section, false) || !FRegistry.ValueExists(ident))
    return defaultValue;
  if (FRegistry.GetDataType(ident) == rdInteger)
    return FRegistry.ReadInteger(ident);
  return TCustomIniFile::ReadInteger(section, ident, defaultValue);
}

void TRegistryIniFile::WriteInteger(const AnsiString& section, const AnsiString& ident,
                                    Integer value) {
  OpenSection(section, true);
  FRegistry.WriteInteger(ident, value);
}

// Carries the default through as 1 or 0; any stored number other than 0 reads as true.
bool TRegistryIniFile::ReadBool(const AnsiString& section, const AnsiString& ident,
                                bool defaultValue) {
  return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TRegistryIniFile::WriteBool(const AnsiString& section, const AnsiString& ident, bool value) {
  WriteInteger(section, ident, value ? 1 : 0);
}

// ReadNumber takes a plain function pointer, so this lambda and those of the date readers must not
// capture anything.
double TRegistryIniFile::ReadFloat(const AnsiString& section, const AnsiString& name,
                                   double defaultValue) {
  return ReadNumber(section, name, defaultValue,
                    [](const AnsiString& text) { return static_cast<double>(StrToFloat(text)); });
}

void TRegistryIniFile::WriteFloat(const AnsiString& section, const AnsiString& name, double value) {
  OpenSection(section, true);
  FRegistry.WriteFloat(name, value);
}

// The date and time readers differ just in how they parse text; a value stored as an 8-byte double
// is returned as it is.
TDateTime TRegistryIniFile::ReadDate(const AnsiString& section, const AnsiString& name,
                                     TDateTime defaultValue) {
  return ReadNumber(section, name, defaultValue,
                    [](const AnsiString& text) { return StrToDate(text); });
}

void TRegistryIniFile::WriteDate(const AnsiString& section, const AnsiString& name,
                                 TDateTime value) {
  // Dates and times are stored in the same form as floats, which is why ReadNumber serves them
  // all.
  WriteFloat(section, name, value);
}

TDateTime TRegistryIniFile::ReadDateTime(const AnsiString& section, const AnsiString& name,
                                         TDateTime defaultValue) {
  return ReadNumber(section, name, defaultValue,
                    [](const AnsiString& text) { return StrToDateTime(text); });
}

void TRegistryIniFile::WriteDateTime(const AnsiString& section, const AnsiString& name,
                                     TDateTime value) {
  WriteFloat(section, name, value);
}

TDateTime TRegistryIniFile::ReadTime(const AnsiString& section, const AnsiString& name,
                                     TDateTime defaultValue) {
  return ReadNumber(section, name, defaultValue,
                    [](const AnsiString& text) { return StrToTime(text); });
}

void TRegistryIniFile::WriteTime(const AnsiString& section, const AnsiString& name,
                                 TDateTime value) {
  WriteFloat(section, name, value);
}

// A missing section empties the list and is not created.
void TRegistryIniFile::ReadSection(const AnsiString& section, TStrings* strings) {
  if (OpenSection(section, false))
    FRegistry.GetValueNames(strings);
  else
    strings->Clear();
}

// With an empty section name OpenSection opens the key of FileName itself, whose subkeys are the
// sections.
void TRegistryIniFile::ReadSections(TStrings* strings) {
  if (OpenSection(AnsiString(), false))
    FRegistry.GetKeyNames(strings);
  else
    strings->Clear();
}

// Closes the open key first, as it may be the very section that is deleted. The leading "\" makes
// the path count from the root.
void TRegistryIniFile::EraseSection(const AnsiString& section) {
  FRegistry.CloseKey();
  FRegistry.DeleteKey("\\" + NormalizedPath(FileName()) + "\\" + section);
}

// Removes a single value, unlike the TRegistry method of the same name, which removes a key with
// all below it.
void TRegistryIniFile::DeleteKey(const AnsiString& section, const AnsiString& ident) {
  if (OpenSection(section, false))
    FRegistry.DeleteValue(ident);
}

// Builds an absolute path, so the result does not depend on the section used before: FileName
// "\Software\\Vendor" and section "Engine" give "\Software\Vendor\Engine". A "\" within the
// section name leads to a deeper subkey.
bool TRegistryIniFile::OpenSection(const AnsiString& section, bool canCreate) {
  FRegistry.CloseKey();
  AnsiString path = "\\" + NormalizedPath(FileName());
  if (!section.empty())
    path += "\\" + section;
  return FRegistry.OpenKey(path, canCreate);
}

// Fetches type and data in a single GetValue, so both come from the same reading of the file.
// Eight bytes of binary data are taken as the double, text goes through fromText, and the rest
// falls back to defaultValue.
double TRegistryIniFile::ReadNumber(const AnsiString& section, const AnsiString& name,
                                    double defaultValue, double (*fromText)(const AnsiString&)) {
  TRegDataType type;
  std::string data;
  if (!OpenSection(section, false) || !FRegistry.GetValue(name, type, data))
    return defaultValue;
  if (type == rdBinary && data.size() == sizeof(double)) {
    double value;
    std::memcpy(&value, data.data(), sizeof(double));
    return value;
  }
  // An integer or a binary value of another size is no number of this kind.
  if (type != rdString && type != rdExpandString)
    return defaultValue;
  // Only text that does not convert is turned into the default; other exceptions pass through to
  // the caller.
  try {
    return fromText(data);
  } catch (const EConvertError&) {
    return defaultValue;
  }
}
