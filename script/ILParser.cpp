/*
 * Turns script text into an XML program by matching it against the grammar of its language, which
 * is XML itself and is compiled into a flat array of members. UseLanguage chooses the grammar and
 * sets up the tokenizer; it must run before TextToIntermediate, unless the text opens with a
 * "#language" line that does so. Match then walks the grammar recursively and steps back on
 * failure, while XML lines gather in FLines, which finally become the intermediate document. Each
 * unit of a uses clause is parsed by a parser of its own and spliced into those lines.
 */
#include "script/ILParser.h"

#include <map>
#include <mutex>

#include "platform/runtime/SysUtils.h"
#include "script/Languages.h"
#include "script/Script.h"
#include "script/ScriptMessages.h"

namespace {

// Each level of nesting in a script costs about ten levels of matching; the
// limit keeps hostile nesting from exhausting the stack while leaving room
// for a few hundred nested parentheses or blocks.
constexpr Integer kMaxMatchDepth = 3000;

// Ends a parse whose nesting is too deep.
struct TNestingTooDeep {};

// Script text as an attribute value of the intermediate program. Its "&"
// are written as references too: the reader decodes "&#...;" and "&quot;",
// so a literal such as '&#65;' or '&quot;' would otherwise come back
// changed, and '&#x;' would not come back at all.
AnsiString ScriptTextToXML(const AnsiString& text) {
  AnsiString escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    if (c == '&')
      escaped += "&#38;";
    else
      escaped += c;
  }
  return mvStrToXML(escaped);
}

}  // namespace

TmvILParser::TmvILParser(TmvScript* script)
    : FScript(script),
      FIntermediate(std::make_unique<TmvXMLDocument>()),
      FParser(std::make_unique<TmvParser>()),
      FUses(std::make_unique<TStringList>()) {}

TmvILParser::~TmvILParser() = default;

// --- Grammar -------------------------------------------------------------------

void TmvILParser::UseLanguage(const AnsiString& name) {
  // The settings of the previous language are cleared first, because ApplyParserSettings touches
  // only what the new grammar mentions. High characters come last, on top of the identifier
  // characters the grammar sets.
  FParser->ResetSyntax();
  FLanguage = name;
  FGrammar = GrammarOf(name);
  ApplyParserSettings();
  if (FScript->HighCharIdents)
    FParser->AddHighIdentChars();
}

// Every script compiles its text with its language's grammar, and an
// expression of a report is a script of its own: reading and compiling the
// grammar again for each would cost more than the expression itself. The
// compiled grammar is kept per language and compiled anew only when the
// language is registered with another text.
std::shared_ptr<const TmvILParser::TGrammar> TmvILParser::GrammarOf(const AnsiString& language) {
  static std::mutex guard;
  static std::map<AnsiString, std::shared_ptr<const TGrammar>> grammars;
  AnsiString text = mvGetLanguageGrammar(language);
  const std::lock_guard<std::mutex> lock(guard);
  std::shared_ptr<const TGrammar>& grammar = grammars[language];
  // The slot is assigned only after a successful compile, so a grammar that throws is tried again
  // next time. Parsers still holding a replaced grammar keep it alive through their shared
  // pointer.
  if (!grammar || grammar->Text != text)
    grammar = CompileGrammar(text);
  return grammar;
}

std::shared_ptr<const TmvILParser::TGrammar> TmvILParser::CompileGrammar(const AnsiString& text) {
  auto grammar = std::make_shared<TGrammar>();
  TStringStream stream(text);
  grammar->Document.LoadFromStream(&stream);
  grammar->Text = text;
  TmvXMLItem* root = grammar->Document.Root();
  // The elements every parse reads are made here if the grammar lacks
  // them, so that the shared grammar is never changed afterwards.
  TmvXMLItem* parser = root->FindItem("parser");
  grammar->Errors = parser->FindItem("errors");
  parser->FindItem("keywords");
  root->FindItem("program");
  root->FindItem("types");
  // Every element below the root is compiled, settings under "parser" included. This has to follow
  // the FindItem calls above, so that elements added there get a member index too.
  for (Integer i = 0; i < root->Count(); ++i)
    CompileMember(*grammar, root->Items(i));
  grammar->Program = root->FindItem("program")->Data;
  // References are resolved in a second pass, since a rule may name itself or a rule that stands
  // further down. An unknown name gets -1 and raises an error only when matching reaches it;
  // elements that are mere settings may thus keep -1.
  for (TMember& m : grammar->Members)
    if (m.Kind == TMemberKind::Reference) {
      const Integer found = root->Find(m.Item->Name);
      m.Target = found < 0 ? -1 : root->Items(found)->Data;
    }
  return grammar;
}

void TmvILParser::ApplyParserSettings() {
  // Find cannot give -1 for these two elements, because CompileGrammar creates them when they are
  // absent.
  const TmvXMLItem* parser = GrammarRoot()->Items(GrammarRoot()->Find("parser"));
  const TmvXMLItem* keywords = parser->Items(parser->Find("keywords"));
  for (Integer i = 0; i < keywords->Count(); ++i)
    FParser->AddKeyword(keywords->Items(i)->Name);
  // A switch such as skipeol reacts to one value only, and any other text leaves the setting as it
  // was. Settings that need a single character ignore an empty text, which has no first character.
  for (Integer i = 0; i < parser->Count(); ++i) {
    const AnsiString key = AnsiLowerCase(parser->Items(i)->Name);
    const AnsiString value = parser->Items(i)->Prop("text");
    if (key == "identchars")
      FParser->SetIdentChars(value);
    else if (key == "commentline1")
      FParser->CommentLine1 = value;
    else if (key == "commentline2")
      FParser->CommentLine2 = value;
    else if (key == "commentblock1")
      FParser->SetCommentBlock1(value);
    else if (key == "commentblock2")
      FParser->SetCommentBlock2(value);
    else if (key == "stringquotes" && !value.empty())
      FParser->StringQuote = value[0];
    else if (key == "hexsequence")
      FParser->HexSequence = value;
    else if (key == "hexsequence2")
      FParser->HexSequence2 = value;
    else if (key == "specstrchar" && value == "1")
      FParser->SpecStrChar = true;
    else if (key == "declarevars" && value == "0")
      FDeclareVars = false;
    else if (key == "skipeol" && value == "0")
      FParser->SkipEOL = false;
    else if (key == "skipchar" && !value.empty())
      FParser->SkipChar = value[0];
    else if (key == "casesensitive" && value == "1")
      FParser->CaseSensitive = true;
  }
}

AnsiString TmvILParser::ErrorText(const AnsiString& name) const {
  const Integer index = FGrammar->Errors->Find(name);
  return index < 0 ? AnsiString() : FGrammar->Errors->Items(index)->Prop("text");
}

// Stores an element and then its children, and returns its index, which is also kept in the
// element's Data. The index is taken before the children are added, so a sequence stored at 5 with
// two plain children has them at 6 and 7.
Integer TmvILParser::CompileMember(TGrammar& grammar, TmvXMLItem* item) {
  static const std::pair<const char*, TMemberKind> kKinds[] = {
      {"char", TMemberKind::Char},         {"keyword", TMemberKind::Keyword},
      {"ident", TMemberKind::Ident},       {"number", TMemberKind::Number},
      {"string", TMemberKind::String},     {"frstring", TMemberKind::FrString},
      {"eol", TMemberKind::Eol},           {"sequence", TMemberKind::Sequence},
      {"switch", TMemberKind::Switch},     {"optionalswitch", TMemberKind::OptionalSwitch},
      {"loop", TMemberKind::Loop},         {"optionalloop", TMemberKind::OptionalLoop},
      {"optional", TMemberKind::Optional},
  };
  TMember m;
  m.Item = item;
  m.IsRule = item->Parent() == grammar.Document.Root();
  const AnsiString kind = AnsiLowerCase(item->Name);
  m.Kind = TMemberKind::Reference;
  for (const auto& [name, value] : kKinds)
    if (kind == name)
      m.Kind = value;
  // The same attribute serves two purposes: for a terminal it is the token to expect, for a loop
  // it is the separator between passes.
  m.Expected = AnsiLowerCase(item->Prop("text"));
  m.Node = AnsiLowerCase(item->Prop("node"));
  m.Add = item->Prop("add");
  m.AddText = item->Prop("addtext");
  m.Err = item->Prop("err");
  // One attribute feeds two flags with opposite defaults. Without "skip", SkipBlanks is true and
  // LoopSkip is false; "0" turns the first off, and "1" turns the second on.
  m.SkipBlanks = item->Prop("skip") != "0";
  m.LoopSkip = item->Prop("skip") == "1";
  m.Term = item->Prop("term") == "1";
  const auto index = static_cast<Integer>(grammar.Members.size());
  item->Data = index;
  grammar.Members.push_back(std::move(m));
  // The children go into a local vector first: the recursive calls append to Members and may move
  // its storage, so no reference into it may be held across them.
  std::vector<Integer> children;
  for (Integer i = 0; i < item->Count(); ++i)
    children.push_back(CompileMember(grammar, item->Items(i)));
  grammar.Members[index].Children = std::move(children);
  return index;
}

// --- Parsing ---------------------------------------------------------------------

Integer TmvILParser::StartPosition(const AnsiString& text) {
  FParser->SetPosition(1);
  if (FParser->GetPunctuation() != "#")
    return 1;
  if (!AnsiSameText(FParser->GetIdentifier(), "language"))
    return 1;
  const std::size_t from = FParser->Position() - 1;
  std::size_t cr = text.find('\r', from);
  if (cr == AnsiString::npos)
    cr = text.size();
  UseLanguage(Trim(text.substr(from, cr - from)));
  return static_cast<Integer>(std::min(cr + 3, text.size() + 1));
}

bool TmvILParser::TextToIntermediate(const AnsiString& text) {
  FLines.clear();
  FErrorMessage.clear();
  FErrorPos.clear();
  FUnitErrorMessage.clear();
  FUnitErrorPos.clear();
  FTermFlag = false;
  // The Match call that throws for depth has counted itself but has no guard yet to undo it, so
  // the count stays one too high after such a parse and must start from 0 again.
  FDepth = 0;
  bool result = false;
  FParser->SetText(text);
  FParser->SetPosition(StartPosition(text));
  bool matched = false;
  try {
    matched = Match(FGrammar->Program);
  } catch (const TNestingTooDeep&) {
    FErrorMessage = "Слишком глубокая вложенность выражений или операторов"_a;
    FErrorPos = FParser->GetLineColumn();
  }
  // A loop may clear FErrorMessage when it ends. An error found in a unit must survive that, so it
  // is kept apart and put back here.
  if (FErrorMessage.empty() && !FUnitErrorMessage.empty()) {
    FErrorMessage = FUnitErrorMessage;
    FErrorPos = FUnitErrorPos;
  }
  if (FErrorMessage.empty() && !(matched && ProgramClosesWithEndMark()))
    CheckNothingLeft();
  if (matched && FErrorMessage.empty()) {
    FErrorPos.clear();
    TMemoryStream stream;
    auto writeLine = [&stream](const AnsiString& line) {
      stream.WriteBuffer(line.data(), static_cast<LongInt>(line.size()));
      stream.WriteBuffer("\r\n", 2);
    };
    writeLine("<?xml version=\"1.0\"?>");
    writeLine("<program>");
    for (const AnsiString& line : FLines)
      writeLine(line);
    writeLine("</program>");
    FLines.clear();
    stream.SetPosition(0);
    FIntermediate->LoadFromStream(&stream);
    // The grammar's types are added under the program's root, so whoever reads the intermediate
    // document has them at hand.
    FIntermediate->Root()->Add()->Assign(GrammarRoot()->Items(GrammarRoot()->Find("types")));
    result = true;
  }
  // Written on success too, when both texts are empty, so that an earlier error does not linger.
  // It also overwrites what the parser of a unit left in the same script object.
  FScript->LastError = FErrorMessage;
  FScript->LastErrorPos = FErrorPos;
  return result;
}

// Text that the program rule left unread, or could not read at all without
// recording an error, is a statement that did not parse (a list of
// statements simply ends before it): it must be reported, not dropped.
// A program that closes with its own end mark (Pascal's "end.") is
// complete: whatever follows the mark is not part of it and is not read.
bool TmvILParser::ProgramClosesWithEndMark() const {
  const TMember& program = FGrammar->Members[FGrammar->Program];
  return !program.Children.empty() &&
         FGrammar->Members[program.Children.back()].Kind == TMemberKind::Char;
}

void TmvILParser::CheckNothingLeft() {
  FParser->SkipSpaces();
  while (FParser->GetLineEnd()) {
  }
  if (FParser->Position() > FParser->Size())
    return;
  FErrorMessage = ErrorText("err3");
  FErrorPos = FParser->GetLineColumn();
}

// Matches one grammar member at the current position. A rule, which is an element directly under
// the root, is matched through its children whatever its name; other members go by their kind. The
// position and line count at entry, p0 and n0, serve for stepping back and for placing the node
// around its content.
bool TmvILParser::Match(Integer index) {
  if (++FDepth > kMaxMatchDepth)
    throw TNestingTooDeep();
  struct TDepthGuard {
    Integer& Depth;
    ~TDepthGuard() { --Depth; }
  } guard{FDepth};

  const TMember& m = FGrammar->Members[index];
  const Integer p0 = FParser->Position();
  const std::size_t n0 = FLines.size();
  AnsiString token;
  if (!m.IsRule) {
    switch (m.Kind) {
      case TMemberKind::Sequence:
        break;
      case TMemberKind::Switch:
      case TMemberKind::OptionalSwitch:
        // The first child that matches wins, so the order of alternatives in the grammar matters.
        // Switches, loops and optionals return from inside this block, and so their "node" and
        // "add" attributes have no effect.
        for (Integer child : m.Children)
          if (Match(child))
            return true;
        if (m.Kind == TMemberKind::OptionalSwitch)
          return true;
        RecordError(m, p0);
        return false;
      case TMemberKind::Loop:
      case TMemberKind::OptionalLoop:
        return MatchLoop(m, p0);
      case TMemberKind::Optional:
        for (Integer child : m.Children)
          if (!Match(child)) {
            FParser->SetPosition(p0);
            break;
          }
        return true;
      default:
        if (!MatchTerminal(index, token)) {
          RecordError(m, p0);
          FParser->SetPosition(p0);
          return false;
        }
    }
    // This runs before the children below are matched, so the node encloses only what a reference
    // or a bracketed text has written. A rule gets its node at the end, around everything its
    // children wrote.
    EmitNode(m, p0, n0, true);
  }
  if (!m.Add.empty()) {
    // A fixed "addtext" takes precedence over the token read. A reference leaves the token empty,
    // so "add" on it needs "addtext" to carry any text.
    const AnsiString& value = m.AddText.empty() ? token : m.AddText;
    FLines.push_back("<" + m.Add + " text=\"" + ScriptTextToXML(value) + "\" pos=\"" +
                     FParser->GetLineColumn() + "\"/>");
  }
  const bool result = MatchChildren(m);
  if (!result)
    FParser->SetPosition(p0);
  if (m.IsRule)
    EmitNode(m, p0, n0, result);
  return result;
}

bool TmvILParser::MatchChildren(const TMember& m) {
  for (Integer child : m.Children)
    if (!Match(child))
      return false;
  return true;
}

// Reads the token of a terminal, or matches the rule that a reference
// stands for; false when it does not match.
bool TmvILParser::MatchTerminal(Integer index, AnsiString& token) {
  const TMember& m = FGrammar->Members[index];
  switch (m.Kind) {
    case TMemberKind::Char:
      if (m.SkipBlanks)
        FParser->SkipSpaces();
      token = FParser->GetPunctuation();
      break;
    case TMemberKind::Keyword:
      token = FParser->GetWord();
      break;
    case TMemberKind::Ident:
      token = FParser->GetIdentifier();
      break;
    case TMemberKind::Number:
      token = FParser->GetNumber();
      break;
    case TMemberKind::String:
      token = FParser->GetString();
      break;
    case TMemberKind::FrString:
      token = FParser->GetBracketText();
      if (!token.empty())
        EmitBracketText(token);
      break;
    // A line end has no token text, so its result is returned directly; the test for an empty
    // token below would reject it.
    case TMemberKind::Eol:
      return FParser->GetLineEnd();
    default:
      if (m.Target < 0)
        throw Exception(SInvalidLanguage);
      return Match(m.Target);
  }
  if (token.empty())
    return false;
  if (m.Expected.empty())
    return true;
  return FParser->CaseSensitive ? token == m.Expected : AnsiSameText(token, m.Expected);
}

// The bracketed text becomes a call of the host's "Get" with the text as a
// string argument.
void TmvILParser::EmitBracketText(const AnsiString& text) {
  const AnsiString pos = "pos=\"" + FParser->GetLineColumn() + "\"";
  FLines.push_back("<dsgn " + pos + ">");
  FLines.push_back("<node text=\"Get\" " + pos + "/>");
  FLines.push_back("<expr " + pos + ">");
  FLines.push_back("<string text=\"'" + ScriptTextToXML(text) + "'\" " + pos + "/>");
  FLines.push_back("</expr>");
  FLines.push_back("</dsgn>");
}

// Repeats the children until a pass fails, reads nothing, or is not followed by the separator.
// With separator "," the text "a, b" takes two passes: the comma after a starts the second, and
// none follows b, so the position returns to just behind b. Only a first pass that fails can make
// the loop fail, and an optional loop turns even that into success at p0.
bool TmvILParser::MatchLoop(const TMember& m, Integer p0) {
  const AnsiString& separator = m.Expected;
  Integer passes = 0;
  Integer end = p0;
  bool passed = false;
  for (;;) {
    ++passes;
    const Integer start = FParser->Position();
    passed = MatchChildren(m);
    end = FParser->Position();
    if (passed && !separator.empty()) {
      FParser->SkipSpaces();
      if (FParser->GetPunctuation() != separator) {
        FParser->SetPosition(end);
        break;
      }
    }
    // A pass that matches without moving forward would repeat forever, so it ends the loop.
    if (!passed || FParser->Position() == start)
      break;
  }
  bool result = passed;
  if (passes >= 2) {
    // The pass that ended the list may have recorded an error although the list is complete. It is
    // dropped if the loop has skip="1" or the recorded error came from a member with term="1".
    if (m.LoopSkip || FTermFlag)
      FErrorMessage.clear();
    FParser->SetPosition(end);
    result = true;
  }
  if (!result && m.Kind == TMemberKind::OptionalLoop) {
    FParser->SetPosition(p0);
    result = true;
  }
  return result;
}

void TmvILParser::RecordError(const TMember& m, Integer p0) {
  // The first error stays, so alternatives tried later do not replace it. The reported position is
  // that of the text after any blanks, not of the gap before it.
  if (m.Err.empty() || !FErrorMessage.empty())
    return;
  FErrorMessage = ErrorText(m.Err);
  FParser->SetPosition(p0);
  FParser->SkipSpaces();
  FErrorPos = FParser->GetLineColumn();
  FTermFlag = m.Term;
}

void TmvILParser::EmitNode(const TMember& m, Integer p0, std::size_t n0, bool success) {
  if (m.Node.empty())
    return;
  if (m.Node == "uses") {
    IncludeUnits(n0);
    return;
  }
  if (!success) {
    FLines.resize(n0);
    return;
  }
  // The parser is moved back to the node's start only to work out its line and column, and then
  // returned. An "expr" also records where it ends, as pos1.
  const Integer current = FParser->Position();
  FParser->SetPosition(p0);
  FParser->SkipSpaces();
  AnsiString open = "<" + m.Node + " pos=\"" + FParser->GetLineColumn() + "\"";
  FParser->SetPosition(current);
  if (m.Node == "expr")
    open += " pos1=\"" + FParser->GetLineColumn() + "\"";
  // The opening line goes in front of the lines written since n0, because the node is known to
  // have matched only after its content is there.
  FLines.insert(FLines.begin() + static_cast<std::ptrdiff_t>(n0), open + ">");
  FLines.push_back("</" + m.Node + ">");
}

// --- Units -----------------------------------------------------------------------

// The lines behind n0 are the unit-name leaves of a uses clause; each unit
// is included in their place, the last named first.
void TmvILParser::IncludeUnits(std::size_t n0) {
  std::vector<AnsiString> names;
  for (std::size_t i = n0; i < FLines.size(); ++i) {
    const AnsiString& line = FLines[i];
    const std::size_t start = line.find("text=\"");
    if (start == AnsiString::npos)
      continue;
    const std::size_t valueStart = start + 6;
    const std::size_t end = line.find("\" ", valueStart);
    // The leaf holds the literal as an attribute value: the name is what it reads.
    const AnsiString value = mvXMLToStr(line.substr(valueStart, end - valueStart));
    // The outer quotes are cut off: a literal 'Main' has 6 characters and yields the 4 from index
    // 1. Anything shorter than two characters gives an empty name.
    names.push_back(value.size() >= 2 ? value.substr(1, value.size() - 2) : AnsiString());
  }
  FLines.resize(n0);
  for (auto it = names.rbegin(); it != names.rend(); ++it)
    IncludeUnit(*it, n0);
}

void TmvILParser::IncludeUnit(const AnsiString& unitName, std::size_t& n0) {
  // A unit is included once per program. Its name is noted before it is parsed, and the list is
  // passed to the unit's own parser, so units that use each other do not recurse without end.
  if (FUses->IndexOf(unitName) >= 0)
    return;
  FUses->Add(unitName);
  const AnsiString text = ReadUnitText(unitName);
  AnsiString unitLine;
  if (!text.empty()) {
    TmvILParser unit(FScript);
    unit.UnitName = unitName;
    unit.UseLanguage(FLanguage);
    unit.FUses->Assign(FUses.get());
    if (unit.TextToIntermediate(text)) {
      FUses->Assign(unit.FUses.get());
      FUnitTexts.merge(unit.FUnitTexts);
      // The unit's tokenizer is kept under its upper-case name, so the unit's text outlives the
      // local parser. It is moved away here, and the unit can parse nothing more.
      FUnitTexts[AnsiUpperCase(unitName)] = std::move(unit.FParser);
      TmvXMLDocument* document = unit.Intermediate();
      const bool autoIndent = document->AutoIndent;
      document->AutoIndent = false;
      TStringStream stream;
      document->SaveToStream(&stream);
      document->AutoIndent = autoIndent;
      const AnsiString& written = stream.DataString();
      // Only what follows the XML declaration is kept, since a declaration may not stand in the
      // middle of the enclosing document.
      unitLine = written.substr(written.find("?>") + 2);
    } else {
      FErrorMessage = FScript->LastError;
      FErrorPos = FScript->LastErrorPos;
      if (FUnitErrorMessage.empty()) {
        FUnitErrorMessage = FErrorMessage;
        FUnitErrorPos = FErrorPos;
      }
      // Only the first name is kept. If A uses B and B has the error, the parser of A records B,
      // and the outer parser then leaves that name alone.
      if (FScript->LastErrorUnit.empty())
        FScript->LastErrorUnit = unitName;
    }
  }
  const auto at = FLines.begin() + static_cast<std::ptrdiff_t>(n0);
  FLines.insert(at, {"<uses unit=\"" + ScriptTextToXML(unitName) + "\">", unitLine, "</uses>"});
  // Moves past the three entries just inserted, so the next unit goes behind this one; n0 is a
  // reference for that reason.
  n0 += 3;
}

// A handler set on the script decides alone, and its empty text makes an empty unit. Otherwise the
// search path is tried folder by folder; if no folder has the file, the last name built is the one
// loaded, and with an empty path the unit name itself is used.
AnsiString TmvILParser::ReadUnitText(const AnsiString& unitName) {
  AnsiString text;
  if (FScript->OnGetUnit) {
    FScript->OnGetUnit(FScript, unitName, text);
    return text;
  }
  TStrings* path = FScript->UnitSearchPath();
  AnsiString fileName = unitName;
  for (Integer i = 0; i < path->Count(); ++i) {
    AnsiString folder = path->Strings(i);
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/')
      folder += '\\';
    fileName = folder + unitName;
    if (FileExists(fileName))
      break;
  }
  TStringList lines;
  lines.LoadFromFile(fileName);
  return lines.Text();
}
