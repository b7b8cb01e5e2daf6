/*
 * Checks how LoadLibrary, GetProcAddress, GetModuleFileName and FreeLibrary handle Windows library
 * names on a platform with .so files, and how a failed call leaves its reason for DynLibErrorText
 * and RaiseLastDynLibError. A handle from LoadLibrary is passed to the other calls and freed
 * before its test ends. The Firebird client and zlib must be installed for the tests to pass.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cerrno>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/DynLibs.h"
#include "platform/runtime/Exceptions.h"

namespace {

TEST(DynLibsTest, ClientLibraryNamesLoadTheFirebirdClient) {
  for (const char* name :
       {"fbclient.dll", "gds32.dll", "FBCLIENT.DLL",
        "C:\\Program Files\\Orvek\\fb\\bin\\fbclient.dll", "/opt/orvek\\fb\\fbembed.dll"}) {
    SCOPED_TRACE(name);
    HMODULE module = LoadLibrary(name);
    ASSERT_NE(module, 0u) << DynLibErrorText();
    // By the old Windows convention a result up to 32 is an error code, so a real handle must lie
    // above it.
    EXPECT_GT(module, 32u);
    EXPECT_NE(GetProcAddress(module, "isc_attach_database"), nullptr);
    EXPECT_NE(AnsiString(GetModuleFileName(module)).find("libfbclient.so"), AnsiString::npos);
    EXPECT_TRUE(FreeLibrary(module));
  }
}

TEST(DynLibsTest, IcuNamesLoadAsANoOp) {
  HMODULE data = LoadLibrary("/opt/orvek\\fb\\icudt30.dll");
  HMODULE common = LoadLibrary("icuuc30.dll");
  EXPECT_GT(data, 32u);
  EXPECT_GT(common, 32u);
  // The handle is only a placeholder: it has no symbols and no file name, yet it must still free
  // successfully.
  EXPECT_EQ(GetProcAddress(common, "u_init"), nullptr);
  EXPECT_EQ(GetModuleFileName(common), "");
  EXPECT_TRUE(FreeLibrary(common));
  EXPECT_TRUE(FreeLibrary(data));
}

TEST(DynLibsTest, OtherNamesLoadAsGiven) {
  HMODULE zlib = LoadLibrary("libz.so.1");
  ASSERT_NE(zlib, 0u) << DynLibErrorText();
  EXPECT_NE(GetProcAddress(zlib, "inflate"), nullptr);
  EXPECT_TRUE(FreeLibrary(zlib));
  // Handle 0 stands for the running program itself.
  EXPECT_EQ(GetModuleFileName(0), FromQPath(QCoreApplication::applicationFilePath()));
}

TEST(DynLibsTest, FailuresKeepTheLoadersReason) {
  // Cleared first, so that the ENOENT below can only come from this load.
  errno = 0;
  EXPECT_EQ(LoadLibrary("libnothing-here.so.7"), 0u);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_NE(DynLibErrorText().find("libnothing-here.so.7"), AnsiString::npos);
  try {
    RaiseLastDynLibError();
  } catch (const EOSError& e) {
    EXPECT_EQ(e.ErrorCode, ENOENT);
    EXPECT_EQ(e.Message(), "System Error.  Code: 2.\r\n" + DynLibErrorText());
  }

  HMODULE client = LoadLibrary("fbclient.dll");
  ASSERT_NE(client, 0u);
  EXPECT_EQ(GetProcAddress(client, "isc_no_such_call"), nullptr);
  EXPECT_NE(DynLibErrorText().find("isc_no_such_call"), AnsiString::npos);
  EXPECT_EQ(GetProcAddress(0, "isc_attach_database"), nullptr);
  EXPECT_TRUE(FreeLibrary(client));
  EXPECT_FALSE(FreeLibrary(0));
}

}  // namespace
