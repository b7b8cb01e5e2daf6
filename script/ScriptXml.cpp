/*
 * Keeps element trees in memory and converts them to and from a stream. Loading pulls bytes
 * through a block buffer, cuts them into tags and builds the tree by recursion; saving walks the
 * tree and collects text that goes out in blocks. Attribute text stays escaped in the tree, so the
 * reader and writer pass it through unchanged and only the property accessors decode or encode it.
 * Parents own their children, and each child's back pointer must agree with the list that holds
 * it.
 */
#include "script/ScriptXml.h"

#include <algorithm>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/SysUtils.h"

namespace {

const char* const SInvalidFileFormat = "Invalid file format";
// Serves as the reader's refill size and as the level above which the writer flushes.
constexpr std::size_t kBlockSize = 4096;
// Deeper trees than any grammar or program produces are refused, so that a
// hostile document cannot exhaust the stack of the recursive reader.
constexpr Integer kMaxDepth = 10000;

[[noreturn]] void InvalidFormat() {
  throw Exception(SInvalidFileFormat);
}

// Where the name of attribute Name starts in Text (0-based), or npos: at
// the text's start or after a blank, followed by =", letter case ignored.
// Read in place: a program's build asks for attributes of every element.
std::size_t FindAttribute(const AnsiString& text, const AnsiString& name) {
  const std::size_t n = name.size();
  // The bound leaves room for the name, '=' and the opening quote, so the reads at at + n and at +
  // n + 1 stay inside the text.
  for (std::size_t at = 0; at + n + 2 <= text.size(); ++at) {
    if ((at > 0 && text[at - 1] != ' ') || text[at + n] != '=' || text[at + n + 1] != '"')
      continue;
    std::size_t k = 0;
    while (k < n && AnsiUpperChar(text[at + k]) == AnsiUpperChar(name[k]))
      ++k;
    if (k == n)
      return at;
  }
  return AnsiString::npos;
}

}  // namespace

// --- TmvXMLItem ------------------------------------------------------------------

TmvXMLItem::~TmvXMLItem() {
  Clear();
  // An item deleted directly is still owned by its parent's list. Detach removes that entry, and
  // release() keeps the returned pointer from deleting the item a second time.
  if (FParent)
    FParent->Detach(this).release();
}

TmvXMLItem* TmvXMLItem::Items(Integer index) const {
  if (index < 0 || index >= Count())
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return FItems[index].get();
}

AnsiString TmvXMLItem::Prop(const AnsiString& name) const {
  const std::size_t at = FindAttribute(Text, name);
  if (at == AnsiString::npos)
    return AnsiString();
  // Skips the name, '=' and the quote: in size="12" the value starts at 6 and its closing quote is
  // at 8. A value without a closing quote reads as "".
  const std::size_t start = at + name.size() + 2;
  const std::size_t end = Text.find('"', start);
  if (end == AnsiString::npos)
    return AnsiString();
  return mvXMLToStr(Text.substr(start, end - start));
}

// Replaces an existing attribute at its old place, so the order is kept: setting a to 3 in a="1"
// b="2" erases the first five characters and inserts a="3" at 0. A new attribute goes to the end.
void TmvXMLItem::SetProp(const AnsiString& name, const AnsiString& value) {
  std::size_t insertAt = Text.size();
  const std::size_t at = FindAttribute(Text, name);
  if (at != AnsiString::npos) {
    const std::size_t end = Text.find('"', at + name.size() + 2);
    Text.erase(at, end == AnsiString::npos ? AnsiString::npos : end - at + 1);
    insertAt = at;
  }
  AnsiString attribute = name + "=\"" + mvStrToXML(value) + "\"";
  // FindAttribute only recognises a name at the start or after a blank, so a separator is added
  // where none is left.
  if (insertAt > 0 && Text[insertAt - 1] != ' ')
    attribute.insert(attribute.begin(), ' ');
  Text.insert(insertAt, attribute);
}

// Name, Text and Data are kept; the children are freed when the local list goes out of scope.
void TmvXMLItem::Clear() {
  // The children leave the list first, so that their destructors do not
  // look for themselves in it.
  std::vector<std::unique_ptr<TmvXMLItem>> items;
  items.swap(FItems);
  for (auto& item : items)
    item->FParent = nullptr;
}

TmvXMLItem* TmvXMLItem::Add() {
  auto item = std::make_unique<TmvXMLItem>();
  item->FParent = this;
  FItems.push_back(std::move(item));
  return FItems.back().get();
}

// Hands ownership to the caller, or returns null when the item is not in this list. The moved-from
// slot is erased at once, so the list holds no null entries.
std::unique_ptr<TmvXMLItem> TmvXMLItem::Detach(TmvXMLItem* child) {
  auto it = std::find_if(FItems.begin(), FItems.end(),
                         [child](const auto& item) { return item.get() == child; });
  if (it == FItems.end())
    return nullptr;
  std::unique_ptr<TmvXMLItem> owned = std::move(*it);
  FItems.erase(it);
  owned->FParent = nullptr;
  return owned;
}

// An item that already belongs to this parent is taken out first and so moves to the end.
void TmvXMLItem::AddItem(TmvXMLItem* item) {
  std::unique_ptr<TmvXMLItem> owned =
      item->FParent ? item->FParent->Detach(item) : std::unique_ptr<TmvXMLItem>(item);
  owned->FParent = this;
  FItems.push_back(std::move(owned));
}

void TmvXMLItem::InsertItem(Integer index, TmvXMLItem* item) {
  AddItem(item);
  // Checked after appending, so Count() includes the new item: with two children before, index 2
  // is valid and leaves it last.
  if (index < 0 || index >= Count())
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  // Moves the last entry to the index and shifts those from there on back by one, keeping their
  // order.
  std::rotate(FItems.begin() + index, FItems.end() - 1, FItems.end());
}

Integer TmvXMLItem::Find(const AnsiString& name) const {
  for (Integer i = 0; i < Count(); ++i)
    if (AnsiSameText(FItems[i]->Name, name))
      return i;
  return -1;
}

TmvXMLItem* TmvXMLItem::FindItem(const AnsiString& name) {
  const Integer index = Find(name);
  if (index >= 0)
    return FItems[index].get();
  TmvXMLItem* item = Add();
  item->Name = name;
  return item;
}

TmvXMLItem* TmvXMLItem::Root() {
  TmvXMLItem* item = this;
  while (item->FParent)
    item = item->FParent;
  return item;
}

// Source must lie outside this item's subtree, because Clear frees the children before anything is
// copied.
void TmvXMLItem::Assign(const TmvXMLItem* source) {
  Clear();
  if (!source)
    return;
  Name = source->Name;
  Text = source->Text;
  Data = source->Data;
  for (const auto& child : source->FItems)
    Add()->Assign(child.get());
}

// --- Escaping ----------------------------------------------------------------------

AnsiString mvStrToXML(const AnsiString& value) {
  AnsiString result = value;
  // Runs from the back, so a replacement that lengthens the string does not shift the positions
  // still to be visited.
  for (std::size_t i = result.size(); i-- > 0;) {
    const char c = result[i];
    if (c == '\n' || c == '\r' || c == '"' || c == '<' || c == '>')
      result.replace(i, 1, "&#" + std::to_string(static_cast<unsigned char>(c)) + ";");
    else if (c == '&' && result.compare(i, 6, "&quot;") == 0)
      result.replace(i, 6, "&#34;");
  }
  return result;
}

// Each decoded character is stepped over, so it cannot begin another escape: "&#38;quot;" becomes
// "&quot;" and stays that way.
AnsiString mvXMLToStr(const AnsiString& value) {
  AnsiString result = value;
  for (std::size_t i = 0; i < result.size(); ++i) {
    if (result[i] != '&')
      continue;
    if (i + 3 < result.size() && result[i + 1] == '#') {
      const std::size_t end = result.find(';', i + 2);
      if (end != AnsiString::npos) {
        const Integer code = StrToInt(result.substr(i + 2, end - i - 2));
        // Only the low byte of the code is kept, so 321 gives 65, an 'A'.
        result.replace(i, end - i + 1, 1, static_cast<char>(code & 0xFF));
        continue;
      }
    }
    if (result.compare(i + 1, 5, "quot;") == 0)
      result.replace(i, 6, 1, '"');
  }
  return result;
}

// --- TmvXMLReader ---------------------------------------------------------------

TmvXMLReader::TmvXMLReader(TStream* stream)
    : FStream(stream), FSize(stream->Size()), FPosition(stream->Position()) {}

// The buffer usually reads ahead of what was parsed, so the stream is set back to the logical
// position, also when an exception ends the reading.
TmvXMLReader::~TmvXMLReader() {
  FStream->SetPosition(FPosition);
}

// FPosition counts the bytes handed out, not those buffered. False means the size taken at
// construction was reached or the stream delivered nothing.
bool TmvXMLReader::ReadChar(char& c) {
  if (FBufferPos >= FBuffer.size()) {
    if (FPosition >= FSize)
      return false;
    FBuffer.resize(kBlockSize);
    FStream->SetPosition(FPosition);
    const LongInt read = FStream->Read(FBuffer.data(), static_cast<LongInt>(kBlockSize));
    FBuffer.resize(read > 0 ? read : 0);
    FBufferPos = 0;
    if (FBuffer.empty())
      return false;
  }
  c = FBuffer[FBufferPos++];
  ++FPosition;
  return true;
}

// Called just after "!--"; those dashes are not counted, so "<!-->" does not close the comment. A
// stream that ends inside one is an invalid format.
void TmvXMLReader::SkipComment() {
  Integer dashes = 0;
  char c;
  while (ReadChar(c)) {
    if (c == '>' && dashes >= 2)
      return;
    dashes = c == '-' ? (dashes == 2 ? 1 : dashes + 1) : 0;
  }
  InvalidFormat();
}

void TmvXMLReader::ReadTag(AnsiString& name, AnsiString& text) {
  name.clear();
  text.clear();
  AnsiString tag;
  for (;;) {
    char c = 0;
    bool more;
    // Text between tags is dropped here.
    while ((more = ReadChar(c)) && c != '<') {
    }
    if (!more)
      return;  // the stream ended outside a tag
    tag.clear();
    bool comment = false;
    for (;;) {
      if (!ReadChar(c))
        InvalidFormat();
      // Quotes are not tracked, so a '>' ends the tag even inside an attribute value; this is why
      // values must have it escaped.
      if (c == '>')
        break;
      if (c == '<')
        InvalidFormat();
      tag += c;
      if (tag.size() == 3 && tag == "!--") {
        SkipComment();
        comment = true;
        break;
      }
    }
    if (!comment)
      break;
  }
  if (!tag.empty() && tag.back() == ' ')
    tag.pop_back();
  // The first blank separates name and attributes: item n="1" gives "item" and n="1".
  const std::size_t blank = tag.find(' ');
  if (blank == AnsiString::npos) {
    name = tag;
  } else {
    name = tag.substr(0, blank);
    text = tag.substr(blank + 1);
  }
}

void TmvXMLReader::ReadHeader() {
  AnsiString name, text;
  ReadTag(name, text);
  if (name.compare(0, 4, "?xml") != 0)
    InvalidFormat();
}

void TmvXMLReader::ReadRootItem(TmvXMLItem* item) {
  ReadItem(item);
}

bool TmvXMLReader::ReadItem(TmvXMLItem* item) {
  ReadTag(item->Name, item->Text);
  // Remembered across the recursion: the call that meets a closing tag returns false, and its
  // caller compares that tag with its own element.
  FLastTag = item->Name;
  if (item->Name.empty() || item->Name[0] == '/')
    return false;
  // Covers "<a/>", where the slash sticks to the name; the next test covers a slash after a blank
  // or attributes.
  if (item->Name.back() == '/') {
    item->Name.pop_back();
    return true;
  }
  if (!item->Text.empty() && item->Text.back() == '/') {
    item->Text.pop_back();
    return true;
  }
  // Only elements that may have children count, since self-closing ones have returned already.
  if (++FDepth > kMaxDepth)
    InvalidFormat();
  for (;;) {
    auto child = std::make_unique<TmvXMLItem>();
    if (!ReadItem(child.get()))
      break;
    item->AddItem(child.release());
  }
  --FDepth;
  // An empty last tag means the stream ended, which closes all elements still open. Otherwise the
  // closing name must match, ignoring case.
  if (!FLastTag.empty() && !AnsiSameText(FLastTag, "/" + item->Name))
    InvalidFormat();
  return true;
}

// --- TmvXMLWriter ---------------------------------------------------------------

void TmvXMLWriter::WriteHeader() {
  WriteLn("<?xml version=\"1.0\"?>");
}

// The final flush is needed because WriteLn only writes out once the buffer exceeds a block; the
// header normally waits there until now.
void TmvXMLWriter::WriteRootItem(const TmvXMLItem* item) {
  WriteItem(item, 0);
  Flush();
}

void TmvXMLWriter::WriteItem(const TmvXMLItem* item, Integer indent) {
  const AnsiString blanks = FAutoIndent ? AnsiString(indent, ' ') : AnsiString();
  AnsiString attributes;
  // Text goes out as stored, since its values are already escaped; only a missing separating blank
  // is added.
  if (!item->Text.empty())
    attributes = item->Text[0] == ' ' ? item->Text : " " + item->Text;
  const bool hasChildren = item->Count() > 0;
  WriteLn(blanks + "<" + item->Name + attributes + (hasChildren ? ">" : "/>"));
  if (!hasChildren)
    return;
  for (Integer i = 0; i < item->Count(); ++i)
    WriteItem(item->Items(i), indent + 2);
  WriteLn(blanks + "</" + item->Name + ">");
}

// Without automatic indentation no line ends are added, so the whole document forms one line.
void TmvXMLWriter::WriteLn(const AnsiString& s) {
  FBuffer += s;
  if (FAutoIndent)
    FBuffer += "\r\n";
  if (FBuffer.size() > kBlockSize)
    Flush();
}

void TmvXMLWriter::Flush() {
  if (!FBuffer.empty())
    FStream->WriteBuffer(FBuffer.data(), static_cast<LongInt>(FBuffer.size()));
  FBuffer.clear();
}

// --- TmvXMLDocument -------------------------------------------------------------

void TmvXMLDocument::LoadFromStream(TStream* stream) {
  TmvXMLReader reader(stream);
  // Removes the old children first, as ReadItem appends to the list; the root's name and text are
  // overwritten by its tag.
  FRoot->Clear();
  reader.ReadHeader();
  reader.ReadRootItem(FRoot.get());
}

void TmvXMLDocument::SaveToStream(TStream* stream) const {
  TmvXMLWriter writer(stream, AutoIndent);
  writer.WriteHeader();
  writer.WriteRootItem(FRoot.get());
}

void TmvXMLDocument::LoadFromFile(const AnsiString& fileName) {
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&stream);
}

void TmvXMLDocument::SaveToFile(const AnsiString& fileName) const {
  TFileStream stream(fileName, fmCreate);
  SaveToStream(&stream);
}
