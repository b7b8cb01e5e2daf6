/*
 * Checks a registry kept in an ini-like file, orvek/registry.ini, under the configuration folder.
 * TRegistry opens a key and then reads or writes values in it; TRegistryIniFile lays ini sections
 * over the subkeys of one key. Tests often write through one object and read through another, so
 * the data has to travel through the shared store. The folder comes from XDG_CONFIG_HOME, which
 * the fixture must redirect before a test creates its first registry object.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/runtime/Registry.h"
#include "platform/runtime/Strings.h"

namespace {

// Points the configuration folder at a temporary one for each test.
class RegistryTest : public testing::Test {
 protected:
  // The old value is kept so that TearDown can put it back; the variable belongs to the whole
  // process and would otherwise leak into later tests.
  void SetUp() override {
    if (const char* old = std::getenv("XDG_CONFIG_HOME"))
      FOldConfig = old;
    setenv("XDG_CONFIG_HOME", FDir.path().toUtf8().constData(), 1);
  }
  void TearDown() override {
    // By the XDG convention an empty value counts as unset, so removing the variable suits both
    // cases.
    if (FOldConfig.empty())
      unsetenv("XDG_CONFIG_HOME");
    else
      setenv("XDG_CONFIG_HOME", FOldConfig.c_str(), 1);
  }

  // Only names the file; a test that seeds the store itself has to create the folder first.
  std::filesystem::path StoreFile() const {
    return std::filesystem::path(FDir.path().toStdString()) / "orvek" / "registry.ini";
  }

  QTemporaryDir FDir;
  std::string FOldConfig;
};

// An empty name in the list shows up as two bars in a row.
AnsiString RegistryJoined(const TStrings& list) {
  AnsiString result;
  for (Integer i = 0; i < list.Count(); ++i)
    result += (i ? "|" : "") + list.Strings(i);
  return result;
}

template <class Call>
AnsiString ErrorOf(Call call) {
  // Only registry errors are caught; any other exception leaves the function and fails the test. A
  // call that raises nothing gives "no error", which matches no expected message.
  try {
    call();
  } catch (const ERegistryException& e) {
    return e.Message();
  }
  return "no error";
}

}  // namespace

TEST_F(RegistryTest, TypedValuesRoundTripThroughTheStoreFile) {
  const unsigned char blob[] = {0, 1, 0xFE, 0xFF};
  {
    // The block ends this object's life before a second one reads the values back.
    TRegistry reg;
    EXPECT_EQ(reg.RootKey(), HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey("\\Software\\Orvek\\Test", true));
    EXPECT_EQ(reg.CurrentPath(), "Software\\Orvek\\Test");
    reg.WriteString("Name", "Книга учёта"_a);
    // The "=" and outer spaces in the name, and the line break and brackets in the value, would be
    // misread in a plain ini line, so this pair shows that the store encodes them.
    reg.WriteString("Odd = name ", " %line1\r\n[line2] ");
    // The empty name is a valid one and stands for the key's default value.
    reg.WriteString("", "default");
    reg.WriteInteger("Count", -42);
    reg.WriteBool("Flag", true);
    reg.WriteFloat("Ratio", 0.125);
    reg.WriteBinaryData("Blob", blob, 4);
  }
  ASSERT_TRUE(std::filesystem::exists(StoreFile()));

  TRegistry reg;
  // No key is open yet, so a path without a leading backslash starts at the root. Case does not
  // matter.
  ASSERT_TRUE(reg.OpenKey("software\\ORVEK\\test", false));
  EXPECT_EQ(reg.ReadString("name"), "Книга учёта"_a);
  EXPECT_EQ(reg.ReadString("Odd = name "), " %line1\r\n[line2] ");
  EXPECT_EQ(reg.ReadString(""), "default");
  EXPECT_EQ(reg.ReadInteger("Count"), -42);
  EXPECT_TRUE(reg.ReadBool("Flag"));
  EXPECT_EQ(reg.ReadFloat("Ratio"), 0.125);
  // The buffer is larger than the data; the return value is the number of bytes stored, 4, not the
  // size of the buffer.
  unsigned char read[8] = {};
  EXPECT_EQ(reg.ReadBinaryData("Blob", read, sizeof read), 4);
  EXPECT_EQ(std::memcmp(read, blob, 4), 0);

  struct Case {
    const char* Name;
    TRegDataType Type;
    Integer Size;
  };
  // A string's size includes its terminating zero: 11 characters give 12. A float is kept as 8
  // bytes of binary data, and a missing value reports -1.
  const Case infos[] = {{"Name", rdString, 12},
                        {"Count", rdInteger, 4},
                        {"Ratio", rdBinary, 8},
                        {"Blob", rdBinary, 4},
                        {"None", rdUnknown, -1}};
  for (const Case& c : infos) {
    EXPECT_EQ(reg.GetDataType(c.Name), c.Type) << c.Name;
    EXPECT_EQ(reg.GetDataSize(c.Name), c.Size) << c.Name;
  }

  TStringList names;
  reg.GetValueNames(&names);
  // Names come back in the order they were first written, in their original spelling.
  EXPECT_EQ(RegistryJoined(names), "Name|Odd = name ||Count|Flag|Ratio|Blob");
  EXPECT_TRUE(reg.DeleteValue("COUNT"));
  EXPECT_FALSE(reg.ValueExists("Count"));
  // A second deletion finds nothing and returns false instead of raising.
  EXPECT_FALSE(reg.DeleteValue("Count"));
}

TEST_F(RegistryTest, KeysOpenRelativeOrFromTheRootAndDeleteWithTheirSubkeys) {
  TRegistry reg;
  EXPECT_FALSE(reg.OpenKey("Software\\Missing", false));
  // A failed open on a fresh object leaves no key open, which reads as 0.
  EXPECT_EQ(reg.CurrentKey(), 0u);
  // One call creates every missing level of the path.
  ASSERT_TRUE(reg.CreateKey("Software\\Vendor\\Engine\\Connections"));
  ASSERT_TRUE(reg.CreateKey("Software\\Vendor\\Designer"));
  ASSERT_TRUE(reg.OpenKey("Software", false));
  // With a key open, a path without a leading backslash continues from it, so this opens
  // Software\Vendor.
  ASSERT_TRUE(reg.OpenKey("Vendor", false));
  EXPECT_EQ(reg.CurrentPath(), "Software\\Vendor");
  EXPECT_TRUE(reg.HasSubKeys());

  TStringList keys;
  reg.GetKeyNames(&keys);
  EXPECT_EQ(RegistryJoined(keys), "Engine|Designer");
  EXPECT_TRUE(reg.KeyExists("engine\\connections"));
  EXPECT_TRUE(reg.KeyExists("\\Software\\Vendor"));
  // A leading backslash starts at the root even though Software\Vendor is open.
  EXPECT_FALSE(reg.KeyExists("\\Vendor"));

  ASSERT_TRUE(reg.OpenKey("\\Software\\Vendor\\Engine", false));
  reg.WriteString("Language", "ru");
  // After closing, relative paths start at the root again, as the deletions below need.
  reg.CloseKey();
  EXPECT_EQ(reg.CurrentPath(), "");
  EXPECT_TRUE(reg.DeleteKey("Software\\Vendor\\Engine"));
  EXPECT_FALSE(reg.KeyExists("Software\\Vendor\\Engine\\Connections"));
  EXPECT_FALSE(reg.DeleteKey("Software\\Vendor\\Engine"));
  // The key made anew must be empty; nothing of the deleted one may come back.
  ASSERT_TRUE(reg.OpenKey("Software\\Vendor\\Engine", true));
  EXPECT_FALSE(reg.ValueExists("Language"));
}

TEST_F(RegistryTest, ValueErrorsNameTheValue) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\Test", true));
  reg.WriteString("Text", "abc");
  reg.WriteInteger("Number", 1);
  // Missing values differ by type: a string reads as "" and binary data as 0 bytes, but an integer
  // raises, since no number could mark it as absent.
  EXPECT_EQ(reg.ReadString("Missing"), "");
  EXPECT_EQ(reg.ReadBinaryData("Missing", nullptr, 0), 0);
  EXPECT_EQ(ErrorOf([&] { reg.ReadInteger("Missing"); }), "Failed to get data for 'Missing'");
  EXPECT_EQ(ErrorOf([&] { reg.ReadInteger("Text"); }), "Invalid data type for 'Text'");
  EXPECT_EQ(ErrorOf([&] { reg.ReadString("Number"); }), "Invalid data type for 'Number'");
  EXPECT_EQ(ErrorOf([&] { reg.ReadFloat("Number"); }), "Invalid data type for 'Number'");

  // From here on writing raises, while DeleteValue only returns false.
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Test"));
  EXPECT_EQ(reg.ReadString("Text"), "abc");
  EXPECT_EQ(ErrorOf([&] { reg.WriteString("Text", "x"); }), "Failed to set data for 'Text'");
  EXPECT_FALSE(reg.DeleteValue("Text"));
  EXPECT_FALSE(reg.OpenKeyReadOnly("\\Software\\Nothing"));

  reg.CloseKey();
  // Without an open key there is nowhere to put the value, so the write raises.
  EXPECT_EQ(ErrorOf([&] { reg.WriteInteger("Loose", 1); }), "Failed to set data for 'Loose'");
}

TEST_F(RegistryTest, TheMachineRootIsReadOnlyAndEmpty) {
  {
    // The same path exists under the user's root, so finding nothing below proves that the two
    // roots are kept apart.
    TRegistry user;
    ASSERT_TRUE(user.OpenKey("Software\\Shared", true));
    user.WriteString("Value", "user's");
  }
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software", false));
  // Changing the root also closes the open key, which belonged to the old one.
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  EXPECT_EQ(reg.CurrentKey(), 0u);
  EXPECT_FALSE(reg.OpenKey("Software\\Shared", false));
  // Asking to create the key does not help here: OpenKey returns false, whereas CreateKey raises.
  EXPECT_FALSE(reg.OpenKey("Software\\Shared", true));
  EXPECT_FALSE(reg.KeyExists("Software"));
  EXPECT_EQ(ErrorOf([&] { reg.CreateKey("Software\\New"); }), "Failed to create key Software\\New");
  // An empty path opens the root itself.
  ASSERT_TRUE(reg.OpenKeyReadOnly(""));
  TStringList keys;
  reg.GetKeyNames(&keys);
  EXPECT_EQ(keys.Count(), 0);
  EXPECT_EQ(ErrorOf([&] { reg.WriteString("x", "y"); }), "Failed to set data for 'x'");
}

TEST_F(RegistryTest, RegistryIniFileMapsSectionsToSubkeys) {
  {
    TRegistryIniFile ini("\\Software\\Vendor\\Engine");
    // The section name becomes one subkey; the dot in it does not split it into levels.
    ini.WriteString("Form.TDesigner", "Caption", "Дизайнер"_a);
    ini.WriteInteger("Form.TDesigner", "Units", 2);
    ini.WriteBool("Form.TDesigner", "Visible", true);
    ini.WriteFloat("Form.TDesigner", "Zoom", 1.5);
    ini.WriteString("Connections", "Main", "db");
    ini.WriteString("Connections", "Port", "3051");
  }
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\Software\\Vendor\\Engine\\Form.TDesigner", false));
  // WriteInteger through the ini class stores a real integer, which TRegistry reads without
  // conversion.
  EXPECT_EQ(reg.ReadInteger("Units"), 2);
  EXPECT_EQ(reg.GetDataType("Zoom"), rdBinary);

  TRegistryIniFile ini("\\Software\\Vendor\\Engine");
  EXPECT_EQ(ini.ReadString("form.tdesigner", "caption", ""), "Дизайнер"_a);
  EXPECT_EQ(ini.ReadInteger("Form.TDesigner", "Units", 0), 2);
  // Port was written as text, so the number is parsed from "3051"; "db" cannot be parsed and gives
  // the default 7.
  EXPECT_EQ(ini.ReadInteger("Connections", "Port", 0), 3051);
  EXPECT_EQ(ini.ReadInteger("Connections", "Main", 7), 7);
  EXPECT_TRUE(ini.ReadBool("Form.TDesigner", "Visible", false));
  EXPECT_EQ(ini.ReadFloat("Form.TDesigner", "Zoom", 0), 1.5);
  EXPECT_EQ(ini.ReadFloat("Connections", "Main", 2.5), 2.5);
  // A number or date stored as an integer is no such value: the default.
  EXPECT_EQ(ini.ReadFloat("Form.TDesigner", "Units", 2.5), 2.5);
  EXPECT_EQ(ini.ReadDate("Form.TDesigner", "Units", 3), 3);
  EXPECT_EQ(ini.ReadDateTime("Form.TDesigner", "Visible", 4), 4);
  EXPECT_EQ(ini.ReadString("Nowhere", "x", "default"), "default");

  TStringList list;
  ini.ReadSections(&list);
  EXPECT_EQ(RegistryJoined(list), "Form.TDesigner|Connections");
  ini.ReadSectionValues("Connections", &list);
  EXPECT_EQ(RegistryJoined(list), "Main=db|Port=3051");
  ini.ReadSectionValues("Form.TDesigner", &list);
  // Stored integers are turned into text when a section is listed as name=value lines.
  EXPECT_EQ(list.Values("Units"), "2");
  ini.DeleteKey("Connections", "Port");
  EXPECT_FALSE(ini.ValueExists("Connections", "Port"));
  ini.EraseSection("Connections");
  // The older registry object must see what the ini object deleted, so it may not rely on a
  // private copy of the store.
  EXPECT_FALSE(reg.KeyExists("\\Software\\Vendor\\Engine\\Connections"));
}

// A damaged store: a key path thousands of levels deep, and many keys.
TEST_F(RegistryTest, DeepAndNumerousKeysLoad) {
  // No registry object has run yet, so the folder has to be made by hand.
  std::filesystem::create_directories(StoreFile().parent_path());
  {
    std::ofstream out(StoreFile(), std::ios::binary);
    std::string deep = "Deep";
    // With this many levels, code that calls itself once per level could run out of stack while
    // loading or freeing the keys.
    for (int i = 0; i < 50000; ++i)
      deep += "\\k";
    out << "[" << deep << "]\r\nx=i:1\r\n";
    for (int i = 0; i < 20000; ++i)
      out << "[Wide\\key" << i << "]\r\n";
  }
  TRegistry reg;
  EXPECT_TRUE(reg.KeyExists("\\Deep\\k\\k"));
  // The last of the 20000 sibling keys is looked up in another case.
  EXPECT_TRUE(reg.KeyExists("\\wide\\KEY19999"));
  ASSERT_TRUE(reg.OpenKey("\\Wide", false));
  TStringList names;
  reg.GetKeyNames(&names);
  // A section header with no values under it is enough to make a key.
  EXPECT_EQ(names.Count(), 20000);
}

// Two writers at once (two copies of the program saving their settings):
// every write succeeds, whichever finishes last leaves the file whole.
TEST_F(RegistryTest, WritersAtTheSameTimeEachSucceed) {
  std::atomic<int> failures{0};
  // Each thread builds its own TRegistry, so the store file is the only thing the writers share
  // besides the failure counter.
  auto writer = [&failures](const char* key) {
    TRegistry reg;
    if (!reg.OpenKey(key, true)) {
      ++failures;
      return;
    }
    for (int i = 0; i < 200; ++i) {
      try {
        reg.WriteInteger("Count", i);
      } catch (const ERegistryException&) {
        // Counted instead of passed on, because an exception that leaves a std::thread function
        // ends the whole program.
        ++failures;
      }
    }
  };
  std::thread first(writer, "\\Software\\Orvek\\First");
  std::thread second(writer, "\\Software\\Orvek\\Second");
  first.join();
  second.join();
  EXPECT_EQ(failures.load(), 0);
  TRegistry reg;
  // Only the parent key that both writers need is checked, not which of their counts is in the
  // file.
  EXPECT_TRUE(reg.KeyExists("\\Software\\Orvek"));
  EXPECT_TRUE(std::filesystem::exists(StoreFile()));
  // No temporary file may stay beside the store once both writers have finished.
  EXPECT_FALSE(std::filesystem::exists(StoreFile().string() + ".tmp"));
}
