/*
 * Serves registration, lookup and listing of script languages from one process-wide table that
 * pairs names with grammar texts. Every routine reaches the table through one accessor, which
 * fills it from embedded resources on first use, so a later registration either replaces a
 * built-in entry or lands after them.
 */
#include "script/Languages.h"

#include <QFile>
#include <utility>
#include <vector>

#include "platform/runtime/Format.h"
#include "platform/runtime/SysUtils.h"
#include "script/ScriptMessages.h"

namespace {

using TLanguageList = std::vector<std::pair<AnsiString, AnsiString>>;

AnsiString ReadGrammarResource(const char* name) {
  QFile file(QString(":/script/grammars/") + name + ".xml");
  if (!file.open(QIODevice::ReadOnly))
    throw Exception(AnsiString("Cannot read the grammar of ") + name);
  const QByteArray bytes = file.readAll();
  return AnsiString(bytes.constData(), bytes.size());
}

// Created on first use with the grammars the program carries, in the order
// the language choice offers them.
TLanguageList& Languages() {
  // A grammar that cannot be read throws out of this initialiser and leaves the static unset, so
  // the next call loads again.
  static TLanguageList list = [] {
    TLanguageList result;
    for (const char* name : {"PascalScript", "C++Script", "BasicScript", "JScript"})
      result.emplace_back(name, ReadGrammarResource(name));
    return result;
  }();
  return list;
}

TLanguageList::iterator FindLanguage(const AnsiString& name) {
  TLanguageList& list = Languages();
  for (auto it = list.begin(); it != list.end(); ++it)
    if (AnsiSameText(it->first, name))
      return it;
  return list.end();
}

}  // namespace

void mvRegisterLanguage(const AnsiString& name, const AnsiString& grammar) {
  // Registering "pascalscript" finds "PascalScript" and changes only its grammar; place and
  // spelling stay.
  auto it = FindLanguage(name);
  if (it != Languages().end())
    it->second = grammar;
  else
    Languages().emplace_back(name, grammar);
}

AnsiString mvGetLanguageGrammar(const AnsiString& name) {
  auto it = FindLanguage(name);
  if (it == Languages().end())
    throw Exception(Format(SLangNotFound, {name}));
  return it->second;
}

void mvGetLanguageNames(TStrings* list) {
  list->Clear();
  // A name left out here still answers mvGetLanguageGrammar.
  for (const auto& [name, grammar] : Languages())
    if (name.empty() || name[0] != '@')
      list->Add(name);
}
