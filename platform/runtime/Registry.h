// The registry: keys and typed values under two roots. The current user's
// keys live in an ini-style file, "orvek/registry.ini" in the user's
// configuration folder ($XDG_CONFIG_HOME, else ~/.config); every call reads
// the file afresh and every change is written at once. The machine's keys
// (and every root other than the current user's) are read-only and empty.
#pragma once

#include <cstdint>

#include "platform/runtime/Classes.h"
#include "platform/runtime/IniFiles.h"

class TStrings;

using HKEY = std::uintptr_t;
inline constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002;
inline constexpr HKEY HKEY_USERS = 0x80000003;
inline constexpr HKEY HKEY_CURRENT_CONFIG = 0x80000005;

enum TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

struct TRegDataInfo {
  TRegDataType RegData = rdUnknown;
  Integer DataSize = 0;
};

// Key paths use "\" between names and match without regard to case. A path
// that begins with "\" starts at the root; any other path starts at the open
// key (or at the root when none is open). Failures of value access raise
// ERegistryException: "Failed to get data for '<name>'", "Failed to set data
// for '<name>'", "Invalid data type for '<name>'", "Failed to create key
// <key>".
class TRegistry : public TObject {
  RUNTIME_CLASS(TRegistry, TObject)
 public:
  TRegistry() = default;

  HKEY RootKey() const { return FRootKey; }
  // Closes the open key.
  void SetRootKey(HKEY value);
  // Non-zero while a key is open.
  HKEY CurrentKey() const { return FCurrentKey; }
  // The open key's path from the root, without a leading "\".
  const AnsiString& CurrentPath() const { return FCurrentPath; }

  // Opens the key, creating it (and its parents) when canCreate is set.
  bool OpenKey(const AnsiString& key, bool canCreate);
  // Opens an existing key for reading only.
  bool OpenKeyReadOnly(const AnsiString& key);
  void CloseKey();
  bool CreateKey(const AnsiString& key);
  // Deletes the key with everything below it.
  bool DeleteKey(const AnsiString& key);
  bool KeyExists(const AnsiString& key);
  bool HasSubKeys();
  // The names of the open key's subkeys / values.
  void GetKeyNames(TStrings* strings);
  void GetValueNames(TStrings* strings);

  bool ValueExists(const AnsiString& name);
  bool DeleteValue(const AnsiString& name);
  bool GetDataInfo(const AnsiString& valueName, TRegDataInfo& value);
  // rdUnknown for a missing value.
  TRegDataType GetDataType(const AnsiString& valueName);
  // Bytes of the value (a string counts its terminating zero); -1 for a
  // missing value.
  Integer GetDataSize(const AnsiString& valueName);

  // "" for a missing value.
  AnsiString ReadString(const AnsiString& name);
  void WriteString(const AnsiString& name, const AnsiString& value);
  Integer ReadInteger(const AnsiString& name);
  void WriteInteger(const AnsiString& name, Integer value);
  bool ReadBool(const AnsiString& name);
  void WriteBool(const AnsiString& name, bool value);
  // A double kept as 8 bytes of binary data.
  double ReadFloat(const AnsiString& name);
  void WriteFloat(const AnsiString& name, double value);
  // Copies the value into buffer and returns its size; 0 for a missing
  // value.
  Integer ReadBinaryData(const AnsiString& name, void* buffer, Integer bufSize);
  void WriteBinaryData(const AnsiString& name, const void* buffer, Integer bufSize);

 private:
  friend class TRegistryIniFile;

  bool Open(const AnsiString& key, bool canCreate, bool readOnly);
  AnsiString ResolvePath(const AnsiString& key) const;
  bool IsUserRoot() const { return FRootKey == HKEY_CURRENT_USER; }
  // The raw bytes of a value of the open key; false when it has none.
  bool GetValue(const AnsiString& name, TRegDataType& type, std::string& data);
  void PutValue(const AnsiString& name, TRegDataType type, const std::string& data);

  HKEY FRootKey = HKEY_CURRENT_USER;
  HKEY FCurrentKey = 0;
  AnsiString FCurrentPath;
  bool FReadOnly = false;
};

// Ini-file access to the registry: FileName is the path of a key of the
// current user, its subkeys are the sections and their values the keys.
// Integers, Booleans, numbers and dates are stored typed (integer or binary
// values); a value stored as text is converted when read.
class TRegistryIniFile : public TCustomIniFile {
  RUNTIME_CLASS(TRegistryIniFile, TCustomIniFile)
 public:
  explicit TRegistryIniFile(const AnsiString& fileName);

  // Text values as they are, integer values in decimal, binary ones in
  // hexadecimal (as ReadBinaryStream expects them).
  AnsiString ReadString(const AnsiString& section, const AnsiString& ident,
                        const AnsiString& defaultValue) override;
  void WriteString(const AnsiString& section, const AnsiString& ident,
                   const AnsiString& value) override;
  Integer ReadInteger(const AnsiString& section, const AnsiString& ident,
                      Integer defaultValue) override;
  void WriteInteger(const AnsiString& section, const AnsiString& ident, Integer value) override;
  bool ReadBool(const AnsiString& section, const AnsiString& ident, bool defaultValue) override;
  void WriteBool(const AnsiString& section, const AnsiString& ident, bool value) override;
  double ReadFloat(const AnsiString& section, const AnsiString& name, double defaultValue) override;
  void WriteFloat(const AnsiString& section, const AnsiString& name, double value) override;
  TDateTime ReadDate(const AnsiString& section, const AnsiString& name,
                     TDateTime defaultValue) override;
  void WriteDate(const AnsiString& section, const AnsiString& name, TDateTime value) override;
  TDateTime ReadDateTime(const AnsiString& section, const AnsiString& name,
                         TDateTime defaultValue) override;
  void WriteDateTime(const AnsiString& section, const AnsiString& name, TDateTime value) override;
  TDateTime ReadTime(const AnsiString& section, const AnsiString& name,
                     TDateTime defaultValue) override;
  void WriteTime(const AnsiString& section, const AnsiString& name, TDateTime value) override;
  void ReadSection(const AnsiString& section, TStrings* strings) override;
  void ReadSections(TStrings* strings) override;
  void EraseSection(const AnsiString& section) override;
  void DeleteKey(const AnsiString& section, const AnsiString& ident) override;
  // Nothing to do: every change is already stored.
  void UpdateFile() override {}

 private:
  // Opens the section's key in FRegistry; false when it does not exist.
  bool OpenSection(const AnsiString& section, bool canCreate);
  // A floating value of either form, or defaultValue.
  double ReadNumber(const AnsiString& section, const AnsiString& name, double defaultValue,
                    double (*fromText)(const AnsiString&));

  TRegistry FRegistry;
};
