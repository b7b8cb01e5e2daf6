// Parsing helpers shared by the interpreter's tests.
#pragma once

#include "script/ILParser.h"
#include "script/Script.h"

namespace script_test {

// The lines joined as a line list gives them: each followed by CR LF.
inline AnsiString Lines(std::initializer_list<const char*> lines) {
  AnsiString text;
  for (const char* line : lines)
    text += AnsiString(line) + "\r\n";
  return text;
}

// An element as "name[text](children...)", without source positions: the
// shape of an intermediate program, comparable across languages.
inline AnsiString Shape(const TmvXMLItem* item) {
  AnsiString result = item->Name;
  const AnsiString text = item->Prop("text");
  if (!text.empty())
    result += "[" + text + "]";
  if (item->Count() > 0) {
    result += "(";
    for (Integer i = 0; i < item->Count(); ++i)
      result += (i ? " " : "") + Shape(item->Items(i));
    result += ")";
  }
  return result;
}

struct ParseResult {
  bool ok = false;
  AnsiString error;
  AnsiString errorPos;
  AnsiString shape;  // of the program's children, "types" left out
};

inline ParseResult Parse(const AnsiString& language, const AnsiString& text) {
  TmvScript script;
  TmvILParser parser(&script);
  parser.UseLanguage(language);
  ParseResult result;
  result.ok = parser.TextToIntermediate(text);
  result.error = script.LastError;
  result.errorPos = script.LastErrorPos;
  if (result.ok) {
    const TmvXMLItem* root = parser.Intermediate()->Root();
    for (Integer i = 0; i + 1 < root->Count(); ++i)
      result.shape += (i ? " " : "") + Shape(root->Items(i));
  }
  return result;
}

}  // namespace script_test
