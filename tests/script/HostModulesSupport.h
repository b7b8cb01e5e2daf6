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
};

}  // namespace script_test
