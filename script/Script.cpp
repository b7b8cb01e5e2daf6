#include "script/Script.h"

TmvScript::TmvScript(TComponent* owner)
    : TComponent(owner),
      FLines(std::make_unique<TStringList>()),
      FUnitSearchPath(std::make_unique<TStringList>()) {
  FUnitSearchPath->Add(AnsiString());
}
