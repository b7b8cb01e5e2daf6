// Scripts that receive the host class modules: the modules join the module
// list for the test and leave it afterwards, so the other interpreter tests
// keep a list with the system module alone.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Exceptions.h"
#include "script/HostModules.h"
#include "tests/script/ScriptTestSupport.h"

namespace script_test {

// UTF-8 source lines (Cyrillic welcome) as the Windows-1251 text of a script.
inline AnsiString Source(std::initializer_list<const char*> lines) {
  return Utf8ToAnsi(Lines(lines));
}

class HostModulesTest : public testing::Test {
 protected:
  void SetUp() override { mvRegisterHostModules(); }
  void TearDown() override { mvUnregisterHostModules(); }

 public:
  // Declare adds the test's own names before the text is compiled.
  static std::unique_ptr<TmvScript> Compiled(
      const char* language, const AnsiString& text,
      const std::function<void(TmvScript&)>& declare = nullptr) {
    auto script = std::make_unique<TmvScript>();
    script->AddRTTI();
    if (declare)
      declare(*script);
    script->SyntaxType = language;
    script->Lines()->SetText(text);
    EXPECT_TRUE(script->Compile())
        << language << ": " << script->LastError << " at " << script->LastErrorPos;
    return script;
  }

  static std::unique_ptr<TmvScript> Run(const char* language, const AnsiString& text) {
    auto script = Compiled(language, text);
    script->Execute();
    return script;
  }

  static Variant ValueOf(TmvScript& script, const char* name) {
    TmvCustomVariable* item = script.Find(name);
    EXPECT_NE(item, nullptr) << name;
    return item ? item->GetValue() : Null();
  }

  // The elements 1, 2 ... of the script's array variable against a table.
  template <std::size_t N>
  static void ExpectElements(TmvScript& script, const char* name, const Variant (&expected)[N]) {
    const Variant values = ValueOf(script, name);
    for (Integer i = 0; i < static_cast<Integer>(N); ++i) {
      const Variant value = VarArrayGet(values, {i + 1});
      EXPECT_TRUE(VarSameValue(value, expected[i]))
          << name << "[" << i + 1 << "] = " << AnsiToUtf8(VarToStr(value));
    }
  }

  // Integer constants that every script receives.
  template <std::size_t N>
  static void ExpectConstants(const std::pair<const char*, Integer> (&constants)[N]) {
    TmvScript script;
    script.AddRTTI();
    for (const auto& [name, value] : constants)
      EXPECT_TRUE(VarSameValue(ValueOf(script, name), value)) << name;
  }
};

}  // namespace script_test
