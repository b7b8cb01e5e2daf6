/*
 * Parses one 8-bit RTF text into a tree of nodes and writes that tree back as RTF. The constructor
 * runs a recursive-descent parser over the text, links each node to its parent, then picks the
 * font groups and colour triples out of the finished tree. Names and text runs are kept as slices
 * of the document's text, so a node needs its document alive to be read or saved. Saving walks the
 * sub-node lists and rebuilds the markup from the nodes, so changed values and detached nodes show
 * in the output.
 */
#include "report/output/ktxGML.h"

#include <algorithm>

#include "platform/runtime/Format.h"
#include "platform/runtime/SysUtils.h"

namespace {

// The reader's codes of an unescaped backslash and braces, so that they
// never equal the characters that \\, \{ and \} stand for, nor any 8-bit
// character of the text (0x81 and 0x82 are letters and quotes of
// Windows-1251).
constexpr int kBackslash = 0x181;
constexpr int kOpenBrace = 0x182;
constexpr int kCloseBrace = 0x183;
// Groups nested deeper than this are refused: each level is one more
// recursion of the parser.
constexpr Integer kMaxGroupDepth = 1000;

// ASCII letters alone count, whatever the locale, so an 8-bit Windows-1251 letter ends a control
// word instead of joining its name.
bool IsLetter(int c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(int c) {
  return c >= '0' && c <= '9';
}
int HexValue(int c) {
  if (IsDigit(c))
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

void Write(TStream* stream, const AnsiString& text) {
  stream->Write(text.data(), LongInt(text.size()));
}

}  // namespace

// ---------------------------------------------------------------------------
// Nodes

TGmlNode* TGmlNode::SubNode(Integer index) const {
  return index >= 0 && index < SubCount() ? SubNodes[size_t(index)] : nullptr;
}

TGmlNode* TGmlNode::FindFirst(const AnsiString& name) {
  // A sub-node is tested before its own descendants, and those before the next sibling; that gives
  // the pre-order the callers get.
  for (TGmlNode* sub : SubNodes) {
    if (sub->GetName() == name)
      return sub;
    if (TGmlNode* found = sub->FindFirst(name))
      return found;
  }
  return nullptr;
}

std::vector<TGmlNode*> TGmlNode::FindAll(const AnsiString& name, Integer maxCount) {
  std::vector<TGmlNode*> list;
  CollectAll(name, maxCount, list);
  return list;
}

void TGmlNode::CollectAll(const AnsiString& name, Integer maxCount, std::vector<TGmlNode*>& list) {
  // The limit is checked against the shared list on every entry, so a full list also stops the
  // walk in the remaining siblings. Zero or less means no limit.
  if (maxCount > 0 && Integer(list.size()) >= maxCount)
    return;
  if (name.empty() || GetName() == name)
    list.push_back(this);
  for (TGmlNode* sub : SubNodes)
    sub->CollectAll(name, maxCount, list);
}

Integer TGmlNode::IndexInParent() const {
  if (!Parent)
    return -1;
  auto found = std::find(Parent->SubNodes.begin(), Parent->SubNodes.end(), this);
  if (found == Parent->SubNodes.end())
    throw EGmlError("RTF node is not contained in the list of parent's subnodes");
  return Integer(found - Parent->SubNodes.begin());
}

std::vector<TGmlNode*> TGmlNode::SubRange(Integer from, Integer to) const {
  // With no sub-nodes, -1 stays -1 and the check below raises, whereas SaveRange returns quietly
  // for an empty node.
  if (to == -1)
    to = SubCount() - 1;
  if (from < 0 || to < from || to >= SubCount())
    throw EGmlError(Format("Invalid range of subnodes [%d, %d]", {from, to}));
  return std::vector<TGmlNode*>(SubNodes.begin() + from, SubNodes.begin() + to + 1);
}

void TGmlNode::Detach(bool freeIt) {
  // The siblings after the node move down by one, so indices and iterators into the parent's list
  // don't survive this call. The node itself stays owned by the document's FNodes, which keeps
  // pointers to it valid.
  if (Parent) {
    auto& siblings = Parent->SubNodes;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    Parent = nullptr;
  }
  if (freeIt)
    FreeChildren();
}

AnsiString TGmlRtfNode::GetName() const {
  return Document->GetString(NameSlice);
}

AnsiString TGmlRtfNode::GetBody() const {
  return Document->GetString(BodySlice);
}

void TGmlRtfNode::SaveToStream(TStream* stream) {
  SaveRange(stream, 0, -1);
}

void TGmlRtfNode::SaveRange(TStream* stream, Integer from, Integer to) {
  if (SubNodes.empty())
    return;
  if (to == -1)
    to = SubCount() - 1;
  if (to >= SubCount() || from < 0 || to < from)
    throw EGmlError(Format("Invalid range [%d, %d] for serialization", {from, to}));
  for (Integer k = from; k <= to; ++k) {
    auto* node = static_cast<TGmlRtfNode*>(SubNodes[size_t(k)]);
    // k counts within the parent, not within the range: a group that is the parent's first
    // sub-node gets no line break, but one that merely starts the range does.
    if (k > 0 && dynamic_cast<TGmlRtfGroup*>(node))
      Write(stream, "\n");
    node->SaveToStream(stream);
    // The delimiter that keeps "\b text" from becoming "\btext".
    if (dynamic_cast<TGmlRtfControl*>(node) && dynamic_cast<TGmlRtfText*>(SubNode(k + 1)))
      Write(stream, " ");
  }
}

void TGmlRtfGroup::SaveToStream(TStream* stream) {
  Write(stream, "{");
  SaveRange(stream, 0, -1);
  Write(stream, "}");
}

void TGmlRtfText::SaveToStream(TStream* stream) {
  // Raw line breaks carry no meaning in RTF text, and the writer places its own. They are dropped
  // from this copy alone; GetBody still returns them.
  AnsiString run = GetBody();
  run.erase(std::remove_if(run.begin(), run.end(), [](char c) { return c == '\r' || c == '\n'; }),
            run.end());
  Write(stream, run);
}

void TGmlRtfControl::SaveToStream(TStream* stream) {
  const AnsiString name = GetName();
  // A line break before a backslash is ignored by RTF readers, so it splits the output into lines
  // without changing the document.
  if (name == "par" || name == "pard")
    Write(stream, "\n");
  Write(stream, "\\" + name);
  if (HasValue)
    Write(stream, IntToStr(Value));
}

Integer TGmlRtfControl::GetValue() const {
  if (!HasValue)
    throw EGmlError("RTF control word doesn't have a value");
  return Value;
}

void TGmlRtfNumber::SaveToStream(TStream* stream) {
  // Two digits are needed because the escape has a fixed width: 10 must come out as \'0a, not \'a.
  AnsiString hex = IntToHex(Value, 2);
  std::transform(hex.begin(), hex.end(), hex.begin(),
                 [](char c) { return char(std::tolower(Byte(c))); });
  Write(stream, "\\'" + hex);
}

void TGmlRtfSymbol::SaveToStream(TStream* stream) {
  Write(stream, AnsiString("\\") + Symbol);
}

// ---------------------------------------------------------------------------
// Document

TGmlRtf::TGmlRtf(const AnsiString& text) : FText(text) {
  FRoot = NewNode<TGmlRtfNode>();
  FRoot->BodySlice = TGmlStr{0, Integer(text.size()), ""};
  FRoot->SubNodes = Parse(0, Integer(text.size()) - 1);
  // The parser fills just the SubNodes lists, so parents are set here in one pass over all nodes.
  // This must come before the table parsers, which go through word->Parent and IndexInParent.
  for (TGmlNode* node : FRoot->FindAll("", 0))
    for (TGmlNode* sub : node->SubNodes)
      sub->Parent = node;
  if (!FRoot->SubNodes.empty()) {
    ParseFontTable();
    ParseColorTable();
  }
}

TGmlRtf::~TGmlRtf() = default;

TGmlNode* TGmlRtf::Fonts(Integer index) const {
  return index >= 0 && index < FontCount() ? FFonts[size_t(index)] : nullptr;
}

const TGmlRtfColor* TGmlRtf::Colors(Integer index) const {
  return index >= 0 && index < ColorCount() ? &FColors[size_t(index)] : nullptr;
}

AnsiString TGmlRtf::GetString(const TGmlStr& slice) const {
  // Own replaces the slice when it holds text; an empty Own means "read the slice", so it can't be
  // used to blank a name or body.
  return slice.Own.empty() ? ReadSlice(slice.Position, slice.Length) : slice.Own;
}

AnsiString TGmlRtf::ReadSlice(Integer position, Integer length) const {
  // A start outside the text gives an empty string, and substr cuts a length that runs past the
  // end. CharAt raises for a bad position instead.
  if (length <= 0 || position < 0 || size_t(position) >= FText.size())
    return "";
  return FText.substr(size_t(position), size_t(length));
}

char TGmlRtf::CharAt(Integer position) const {
  const Integer length = Integer(FText.size());
  if (position < 0 || position >= length)
    throw EGmlError(
        Format("The specified index %d is out of bounds [%d, %d]", {position, 0, length - 1}));
  return FText[size_t(position)];
}

std::vector<TGmlNode*> TGmlRtf::Parse(Integer first, Integer last) {
  const Integer length = Integer(FText.size());
  // Since first must be below last, a range needs at least two characters; an empty or
  // one-character text raises here.
  if (last >= length || first < 0 || first >= last)
    throw EGmlError(Format("Range for parsing [%d, %d) is out of bounds [%d, %d)",
                           {first, last + 1, 0, length}));
  FStack.clear();
  FPos = first;
  FLast = last;
  std::vector<TGmlNode*> list = ParseList();
  FStack.clear();
  return list;
}

int TGmlRtf::Peek() const {
  // 0 marks the end of the range, so a zero byte in the text ends the parse as well. The Byte cast
  // keeps characters above 127 positive.
  return FPos > FLast ? 0 : Byte(FText[size_t(FPos)]);
}

int TGmlRtf::Next() {
  const int c = Peek();
  if (c != 0)
    ++FPos;
  return c;
}

int TGmlRtf::ReadToken() {
  const int c = Next();
  if (c == 0)
    return 0;
  if (c == '\\') {
    const int d = Next();
    if (d == 0)
      return kBackslash;
    if (d == '\\' || d == '{' || d == '}')
      return d;
    // The character after the backslash starts a name or symbol, so it is given back. At the end
    // of the range Next didn't advance, which is why that case returns earlier.
    --FPos;
    return kBackslash;
  }
  if (c == '{')
    return kOpenBrace;
  if (c == '}')
    return kCloseBrace;
  return c;
}

// Pairs with PushPos: commit keeps the position reached, otherwise it goes back to the saved one.
// Every push needs its pop, since ParseGroup takes the stack size as the nesting depth.
void TGmlRtf::PopPos(bool commit) {
  if (FStack.empty())
    throw EGmlError("Parser stack is empty");
  if (!commit)
    FPos = FStack.back();
  FStack.pop_back();
}

std::vector<TGmlNode*> TGmlRtf::ParseList() {
  std::vector<TGmlNode*> list;
  for (;;) {
    // The order matters. ParseNumber must come before ParseSymbol, or \'e9 would become the symbol
    // ' followed by the text "e9". Each parser returns nullptr with the position unchanged when it
    // doesn't match, so the next one starts at the same place. The list ends where none match, as
    // at a group's closing brace.
    TGmlNode* node = ParseControl();
    if (!node)
      node = ParseGroup();
    if (!node)
      node = ParseNumber();
    if (!node)
      node = ParseSymbol();
    if (!node)
      node = ParseText();
    if (!node)
      return list;
    list.push_back(node);
  }
}

TGmlNode* TGmlRtf::ParseControl() {
  PushPos();
  if (ReadToken() != kBackslash) {
    PopPos(false);
    return nullptr;
  }
  const Integer nameStart = FPos;
  while (FPos - nameStart < 32 && IsLetter(Peek()))
    Next();
  // No letters follow the backslash, as in \~ or \'e9, so the position is restored for ParseNumber
  // and ParseSymbol.
  if (FPos == nameStart) {
    PopPos(false);
    return nullptr;
  }
  auto* control = NewNode<TGmlRtfControl>();
  control->NameSlice = TGmlStr{nameStart, FPos - nameStart, ""};
  const bool negative = Peek() == '-';
  if (Peek() == '-' || Peek() == '+')
    Next();
  AnsiString digits;
  while (digits.size() < 10 && IsDigit(Peek()))
    digits += char(Next());
  // HasValue stays false without digits, which keeps \b apart from \b0.
  if (!digits.empty())
    control->SetValue(StrToInt(negative ? "-" + digits : digits));
  // One space belongs to the control word as its delimiter; further ones are text. \fs24 Hi gives
  // the name "fs", the value 24 and then the text run "Hi".
  if (Peek() == ' ')
    Next();
  PopPos(true);
  return control;
}

TGmlNode* TGmlRtf::ParseGroup() {
  PushPos();
  if (ReadToken() != kOpenBrace) {
    PopPos(false);
    return nullptr;
  }
  // Each open group holds one stack entry, this one included, and the other parsers have popped
  // theirs by now. So 1000 levels pass and the 1001st raises.
  if (Integer(FStack.size()) > kMaxGroupDepth)
    throw EGmlError(Format("RTF groups are nested deeper than %d levels", {kMaxGroupDepth}));
  auto* group = NewNode<TGmlRtfGroup>();
  group->BodySlice.Position = FPos;
  group->SubNodes = ParseList();
  // The nodes already made stay in FNodes until the document goes; clearing the list merely
  // unlinks them.
  if (group->SubNodes.empty() || ReadToken() != kCloseBrace) {
    group->SubNodes.clear();
    PopPos(false);
    return nullptr;
  }
  // FPos is just past the closing brace, so the body excludes both braces: for {ab} at 0, Position
  // is 1, FPos is 4 and Length is 2.
  group->BodySlice.Length = FPos - 1 - group->BodySlice.Position;
  PopPos(true);
  return group;
}

TGmlNode* TGmlRtf::ParseNumber() {
  // The escape takes four characters, FPos to FPos + 3, and the last must not pass FLast. This
  // parser reads the text directly and moves FPos only on success, so it needs no saved position.
  if (FPos + 3 > FLast || FText[size_t(FPos)] != '\\' || FText[size_t(FPos) + 1] != '\'')
    return nullptr;
  const int high = HexValue(Byte(FText[size_t(FPos) + 2]));
  const int low = HexValue(Byte(FText[size_t(FPos) + 3]));
  if (high < 0 || low < 0)
    return nullptr;
  auto* number = NewNode<TGmlRtfNumber>();
  // For \'e9 the digits are 14 and 9, giving 16 * 14 + 9 = 233.
  number->Value = 16 * high + low;
  FPos += 4;
  return number;
}

TGmlNode* TGmlRtf::ParseSymbol() {
  PushPos();
  // Next is used rather than ReadToken, which would fold \{ into a plain brace; here the backslash
  // and the character after it must be seen separately.
  if (Next() != '\\') {
    PopPos(false);
    return nullptr;
  }
  const int c = Next();
  if (IsLetter(c)) {
    PopPos(false);
    return nullptr;
  }
  auto* symbol = NewNode<TGmlRtfSymbol>();
  symbol->Symbol = char(c);
  PopPos(true);
  return symbol;
}

TGmlNode* TGmlRtf::ParseText() {
  const Integer start = FPos;
  for (int c = Peek(); c != 0 && c != '\\' && c != '{' && c != '}'; c = Peek())
    Next();
  if (FPos == start)
    return nullptr;
  auto* text = NewNode<TGmlRtfText>();
  text->BodySlice = TGmlStr{start, FPos - start, ""};
  return text;
}

void TGmlRtf::ParseFontTable() {
  TGmlNode* word = FRoot->FindFirst("fonttbl");
  if (!word)
    return;
  const std::vector<TGmlNode*>& siblings = word->Parent->SubNodes;
  // Entries are the groups that follow the word on its own level: {\fonttbl{\f0 Arial;}{\f5
  // Symbol;}} gives two. Their index is the order in the table, not the \f number, so Fonts(1) is
  // \f5 here.
  for (size_t i = size_t(word->IndexInParent()) + 1; i < siblings.size(); ++i)
    if (dynamic_cast<TGmlRtfGroup*>(siblings[i]))
      FFonts.push_back(siblings[i]);
}

void TGmlRtf::ParseColorTable() {
  TGmlNode* word = FRoot->FindFirst("colortbl");
  if (!word)
    return;
  TGmlRtfColor entry;
  auto store = [](TGmlRtfControl*& part, TGmlRtfControl* control) {
    // A component repeated before its triple is complete means that another one is missing, so it
    // raises.
    if (part)
      throw EGmlError("Invalid RTF color table");
    part = control;
  };
  const std::vector<TGmlNode*>& siblings = word->Parent->SubNodes;
  for (size_t i = size_t(word->IndexInParent()) + 1; i < siblings.size(); ++i) {
    auto* control = dynamic_cast<TGmlRtfControl*>(siblings[i]);
    if (!control)
      continue;
    const AnsiString name = control->GetName();
    if (name == "red")
      store(entry.Red, control);
    else if (name == "green")
      store(entry.Green, control);
    else if (name == "blue")
      store(entry.Blue, control);
    // The three may come in any order, and the semicolons, being text, are skipped. An entry
    // without components adds nothing: in \colortbl;\red255\green0\blue0; the red is Colors(0),
    // though RTF's own numbering calls it colour 1.
    if (entry.Red && entry.Green && entry.Blue) {
      FColors.push_back(entry);
      entry = TGmlRtfColor{};
    }
  }
  if (entry.Red || entry.Green || entry.Blue)
    throw EGmlError("Invalid RTF color table");
}

// ---------------------------------------------------------------------------
// Font and colour table entries

Integer RtfFontNumber(TGmlNode* fontGroup) {
  // In a parsed tree only control words have a name, which makes the static_cast valid. A \f
  // without a number raises in GetValue rather than giving -1.
  auto* word = static_cast<TGmlRtfControl*>(fontGroup->FindFirst("f"));
  return word ? word->GetValue() : -1;
}

Integer RtfFontCharset(TGmlNode* fontGroup) {
  auto* word = static_cast<TGmlRtfControl*>(fontGroup->FindFirst("fcharset"));
  return word ? word->GetValue() : 0;
}

AnsiString RtfFontName(TGmlNode* fontGroup) {
  for (TGmlNode* sub : fontGroup->SubNodes)
    if (dynamic_cast<TGmlRtfText*>(sub)) {
      AnsiString name = sub->GetBody();
      if (!name.empty() && name.back() == ';')
        name.pop_back();
      return name;
    }
  return "";
}

AnsiString RtfColorText(const TGmlRtfColor* color) {
  // Reads the values from the tree's control words at the time of the call. All three pointers
  // must be set, as they are in each entry that ParseColorTable stores; a component without a
  // number raises.
  return Format("\\red%d\\green%d\\blue%d",
                {color->Red->GetValue(), color->Green->GetValue(), color->Blue->GetValue()});
}
