// The script component: source lines, the language, the compile results and
// what the compiler asks of its host.
#pragma once

#include <functional>
#include <memory>

#include "platform/runtime/Classes.h"
#include "platform/runtime/Strings.h"

class TmvScript;

// Asked for the text of a used unit.
using TmvGetUnitEvent =
    std::function<void(TmvScript* sender, const AnsiString& unitName, AnsiString& unitText)>;

class TmvScript : public TComponent {
  RUNTIME_CLASS(TmvScript, TComponent)
 public:
  explicit TmvScript(TComponent* owner = nullptr);

  TStrings* Lines() const { return FLines.get(); }
  void SetLines(TStrings* value) { FLines->Assign(value); }

  // The language whose grammar compiles Lines.
  AnsiString SyntaxType = "PascalScript";
  // Message, "line:column" and unit of the last compile error; empty after
  // a compile that succeeded.
  AnsiString LastError;
  AnsiString LastErrorPos;
  AnsiString LastErrorUnit;
  // Characters 128 to 255 are identifier characters (Cyrillic names).
  bool HighCharIdents = false;
  TmvScript* ParentScript = nullptr;
  // Folders searched for used units; the one empty entry is the current folder.
  TStrings* UnitSearchPath() const { return FUnitSearchPath.get(); }

  TmvGetUnitEvent OnGetUnit;

 private:
  std::unique_ptr<TStringList> FLines;
  std::unique_ptr<TStringList> FUnitSearchPath;
};
