/*
 * Finds, lists and writes event handlers in a report's script by matching whole lines of text,
 * without parsing the script. The language descriptions and parameter lists live in the engine's
 * resource strings, which ktxRegisterScriptTables fills and the two ktxGet functions read back, so
 * it has to run before the others. The searches keep out of comments through TCommentDepth, which
 * must be given each line in turn. ktxAddEventHandler builds on ktxFindInsertLine and writes the
 * same header form that ktxFindEventHandler looks for.
 */
#include "report/designer/ktxCodeUtils.h"

#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxRes.h"

namespace {

// Name becomes the resource key; Description is a run of name="value" pairs parted by spaces, as
// ktxGetLanguageAttribute expects.
struct TLanguageRow {
  const char* Name;
  const char* Description;
};

// A value cannot hold a double quote, because the next one ends it. An empty lastend marks a
// language without a main block.
const TLanguageRow kLanguages[] = {
    {"PascalScript",
     "proc=\"procedure\" begin=\"begin\" end=\"end;\" lastend=\"end.\" openquote=\"{\" "
     "closequote=\"}\""},
    {"C++Script",
     "proc=\"void\" begin=\"{\" end=\"}\" lastend=\"}\" openquote=\"/*\" closequote=\"*/\""},
    {"BasicScript",
     "proc=\"sub\" begin=\"\" end=\"end sub\" lastend=\"\" openquote=\"/\\\" "
     "closequote=\"/\\\""},
    {"JScript",
     "proc=\"function\" begin=\"{\" end=\"}\" lastend=\"\" openquote=\"/*\" closequote=\"*/\""},
};

struct TSignatureRow {
  const char* EventType;
  const char* Pascal;
  const char* Cpp;
  const char* Basic;
  const char* JScript;
};

// ktxListEventHandlers compares these lists with the script's text, ignoring only case, so a
// changed space here would hide handlers already written in reports.
const TSignatureRow kSignatures[] = {
    {"TktxNotifyEvent", "(Sender: TktxComponent);", "(TktxComponent Sender)", "(Sender)",
     "(Sender)"},
    {"TktxCloseQueryEvent", "(Sender: TktxComponent; var CanClose: Boolean);",
     "(TktxComponent Sender, bool &CanClose)", "(Sender, byref CanClose)", "(Sender, &CanClose)"},
    {"TktxKeyEvent", "(Sender: TktxComponent; var Key: Word; Shift: Integer);",
     "(TktxComponent Sender, word &Key, int Shift)", "(Sender, byref Key, Shift)",
     "(Sender, &Key, Shift)"},
    {"TktxKeyPressEvent", "(Sender: TktxComponent; var Key: Char);",
     "(TktxComponent Sender, char &Key)", "(Sender, byref Key)", "(Sender, &Key)"},
    {"TktxMouseEvent",
     "(Sender: TktxComponent; Button: TMouseButton; Shift: Integer; X, Y: Integer);",
     "(TktxComponent Sender, TMouseButton Button, int Shift, int X, int Y)",
     "(Sender, Button, Shift, X, Y)", "(Sender, Button, Shift, X, Y)"},
    {"TktxMouseMoveEvent", "(Sender: TktxComponent; Shift: Integer; X, Y: Integer);",
     "(TktxComponent Sender, int Shift, int X, int Y)", "(Sender, Shift, X, Y)",
     "(Sender, Shift, X, Y)"},
    {"TktxPreviewClickEvent",
     "(Sender: TktxView; Button: TMouseButton; Shift: Integer; var Modified: Boolean);",
     "(TktxView Sender, TMouseButton Button, int Shift, bool &Modified)",
     "(Sender, Button, Shift, byref Modified)", "(Sender, Button, Shift, &Modified)"},
    {"TktxRunDialogsEvent", "(var Result: Boolean);", "(bool &Result)", "(byref Result)",
     "(&Result)"},
};

bool StartsWith(const AnsiString& s, const AnsiString& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

// An empty part would be found in any line; the check makes a missing comment mark or keyword
// match nothing.
bool Contains(const AnsiString& s, const AnsiString& part) {
  return !part.empty() && s.find(part) != AnsiString::npos;
}

// Tracks comment nesting over a scan of lines: lines read at depth 0 count.
class TCommentDepth {
 public:
  TCommentDepth(const AnsiString& language, bool backward)
      : FOpen(ktxGetLanguageAttribute(language, "openquote")),
        FClose(ktxGetLanguageAttribute(language, "closequote")),
        FStep(backward ? -1 : 1) {}
  // Takes in a line; true when it counts.
  bool AtTopLevel(const AnsiString& line) {
    // Reading down, the line that closes a comment brings the depth from 1 to 0 and already
    // counts, while the opening line does not. Reading up, the signs swap, so it is the opening
    // line that counts. A line holding both marks leaves the depth as it was.
    if (Contains(line, FClose))
      FDepth -= FStep;
    if (Contains(line, FOpen))
      FDepth += FStep;
    return FDepth == 0;
  }

 private:
  AnsiString FOpen, FClose;
  Integer FStep;
  Integer FDepth = 0;
};

}  // namespace

void ktxRegisterScriptTables() {
  TktxResources* res = GetResources();
  for (const TLanguageRow& row : kLanguages)
    res->Add(row.Name, row.Description);
  // Each event type is stored as four lines of the form language=list, which ktxGetEventParams
  // splits again.
  for (const TSignatureRow& row : kSignatures)
    res->Add(row.EventType, AnsiString("PascalScript=") + row.Pascal + "\r\nC++Script=" + row.Cpp +
                                "\r\nBasicScript=" + row.Basic + "\r\nJScript=" + row.JScript);
}

AnsiString ktxGetLanguageAttribute(const AnsiString& language, const AnsiString& name) {
  const AnsiString text = GetResources()->Get(language);
  const AnsiString key = LowerCase(name) + "=\"";
  const AnsiString lower = LowerCase(text);
  // The search runs on the lower-cased copy but the value is cut from the original text at the
  // same positions, so its case survives.
  for (size_t at = lower.find(key); at != AnsiString::npos; at = lower.find(key, at + 1)) {
    // Looking for end=" also hits the tail of lastend="; a real attribute stands at the start or
    // after a space.
    if (at != 0 && text[at - 1] != ' ')
      continue;
    const size_t start = at + key.size();
    const size_t end = text.find('"', start);
    // Without a closing quote the value runs to the end of the text.
    return text.substr(start, end == AnsiString::npos ? AnsiString::npos : end - start);
  }
  return "";
}

AnsiString ktxGetEventParams(const AnsiString& eventType, const AnsiString& language) {
  TStringList lines;
  lines.SetText(GetResources()->Get(eventType));
  for (Integer i = 0; i < lines.Count(); ++i) {
    const AnsiString line = lines.Strings(i);
    const size_t eq = line.find('=');
    if (eq != AnsiString::npos && SameText(line.substr(0, eq), language))
      return line.substr(eq + 1);
  }
  return "";
}

void ktxListEventHandlers(TStrings* lines, const AnsiString& language, const AnsiString& eventType,
                          TStrings* result) {
  result->Clear();
  const AnsiString params = ktxGetEventParams(eventType, language);
  const AnsiString keyword = AnsiUpperCase(ktxGetLanguageAttribute(language, "proc"));
  TCommentDepth depth(language, false);
  for (Integer i = 0; i < lines->Count(); ++i) {
    const AnsiString line = lines->Strings(i);
    // Taken before any test can skip the line, since a line left out would upset the comment depth
    // for those after it.
    const bool topLevel = depth.AtTopLevel(line);
    if (keyword.empty() || !StartsWith(AnsiUpperCase(line), keyword) || !topLevel)
      continue;
    const AnsiString rest = line.substr(keyword.size());
    const size_t bracket = rest.find('(');
    if (bracket == AnsiString::npos)
      continue;
    // For "procedure Button1OnClick(Sender: TktxComponent);" the name is "Button1OnClick" and the
    // list is everything from the bracket on, semicolon included.
    const AnsiString name = Trim(rest.substr(0, bracket));
    const AnsiString list = Trim(rest.substr(bracket)).substr(0, 255);
    if (AnsiSameText(list, params))
      result->Add(name);
  }
}

Integer ktxFindEventHandler(TStrings* lines, const AnsiString& language, const AnsiString& name) {
  // The bracket closes the name, so a search for Button1 does not stop at Button10. The header
  // must start in the first column with one space after the keyword.
  const AnsiString header =
      AnsiUpperCase(ktxGetLanguageAttribute(language, "proc") + " " + name + "(");
  TCommentDepth depth(language, false);
  for (Integer i = 0; i < lines->Count(); ++i) {
    const AnsiString line = lines->Strings(i);
    // The depth test stands first so that it sees each line even when the header does not match.
    if (depth.AtTopLevel(line) && StartsWith(AnsiUpperCase(line), header))
      return i;
  }
  return -1;
}

Integer ktxFindInsertLine(TStrings* lines, const AnsiString& language) {
  const AnsiString lastEnd = AnsiUpperCase(ktxGetLanguageAttribute(language, "lastend"));
  if (lastEnd.empty())
    return lines->Count() - 1;
  // The search goes upwards to find the end of the main block, then n is the line above it.
  Integer n = -1;
  TCommentDepth depth(language, true);
  for (Integer i = lines->Count() - 1; i >= 0; --i) {
    const AnsiString line = AnsiUpperCase(lines->Strings(i));
    if (depth.AtTopLevel(line) && Contains(line, lastEnd)) {
      n = i - 1;
      break;
    }
  }
  if (n < 0)
    return -1;

  const AnsiString endWord = AnsiUpperCase(ktxGetLanguageAttribute(language, "end"));
  const AnsiString beginWord = AnsiUpperCase(ktxGetLanguageAttribute(language, "begin"));
  Integer counter = 1;
  for (Integer i = n; i >= 0; --i) {
    const AnsiString line = AnsiUpperCase(lines->Strings(i));
    if (Contains(line, endWord))
      ++counter;
    if (Contains(line, beginWord))
      --counter;
    // Tested after both words, so a block opened and closed on one line changes nothing.
    if (counter == 0)
      return i;
  }
  return 0;
}

Integer ktxAddEventHandler(TStrings* lines, const AnsiString& language, const AnsiString& eventType,
                           const AnsiString& name) {
  const Integer a = ktxFindInsertLine(lines, language);
  if (a < 0)
    return -1;
  lines->Insert(a, ktxGetLanguageAttribute(language, "proc") + " " + name +
                       ktxGetEventParams(eventType, language));
  lines->Insert(a + 1, ktxGetLanguageAttribute(language, "begin"));
  lines->Insert(a + 2, "");
  lines->Insert(a + 3, ktxGetLanguageAttribute(language, "end"));
  lines->Insert(a + 4, "");
  return a + 3;
}

void ktxSetEmptyProgram(TStrings* lines, const AnsiString& language) {
  lines->Clear();
  const AnsiString lastEnd = ktxGetLanguageAttribute(language, "lastend");
  // A language without a main block starts with no lines.
  if (lastEnd.empty())
    return;
  lines->Add(ktxGetLanguageAttribute(language, "begin"));
  lines->Add("");
  lines->Add(lastEnd);
}
