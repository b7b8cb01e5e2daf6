/*
 * Reads, keeps and writes a tree of XML elements whose attributes stay one string of escaped text,
 * and can leave the children of marked elements in a stream until they are wanted. Such an element
 * keeps its offset in the stream, which the document holds as its backing. Loading an element
 * reads from that offset, unloading appends to a temporary copy, and the writer rereads what is
 * absent while saving. Offsets hold good only for the current backing stream, so replacing it goes
 * with clearing the tree or copying the old stream first.
 */
#include "report/engine/ktxXML.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxUtils.h"

namespace {

constexpr const char* kInvalidFormat = "Invalid file format";

constexpr auto kNeedsEscape = [] {
  std::array<bool, 256> table{};
  for (const char c : {'\r', '\n', '"', '&', '<', '>'})
    table[Byte(c)] = true;
  return table;
}();

bool NeedsEscape(char c) {
  return kNeedsEscape[Byte(c)];
}

}  // namespace

AnsiString EscapeXMLText(const AnsiString& s) {
  if (std::none_of(s.begin(), s.end(), NeedsEscape))
    return s;
  AnsiString result;
  result.reserve(s.size() + 32);
  AppendEscapedXMLText(result, s);
  return result;
}

void AppendEscapedXMLText(AnsiString& result, const AnsiString& s) {
  // The runs between escaped characters are copied whole.
  size_t run = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (!NeedsEscape(c))
      continue;
    result.append(s, run, i - run);
    // An entity for the quote that is already there is rewritten, not escaped again: a&quot;b
    // becomes a&#34;b. Other entities have their ampersand escaped, so &lt; becomes &#38;lt;.
    if (c == '&' && s.compare(i + 1, 5, "quot;") == 0) {
      result += "&#34;";
      i += 5;
    } else {
      // All the escaped characters have two-digit codes.
      const char entity[] = {'&', '#', char('0' + Byte(c) / 10), char('0' + Byte(c) % 10), ';'};
      result.append(entity, sizeof entity);
    }
    run = i + 1;
  }
  result.append(s, run, AnsiString::npos);
}

namespace {

// The character of a numeric entity's digits ("13" of "&#13;"); StrToInt
// reads whatever is not one to three decimal digits.
char NumericEntity(std::string_view digits) {
  if (!digits.empty() && digits.size() <= 3 &&
      std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    // Three digits cannot overflow the integer; the cast keeps the low eight bits, so 300 gives
    // 44.
    Integer value = 0;
    for (const char c : digits)
      value = value * 10 + (c - '0');
    return char(Byte(value));
  }
  return char(Byte(StrToInt(AnsiString(digits))));
}

}  // namespace

// Works in one pass and does not look at replaced text again: &amp;lt; gives &lt; and is not
// decoded a second time.
AnsiString UnescapeXMLText(const AnsiString& s) {
  if (s.find('&') == AnsiString::npos)
    return s;
  static const std::pair<const char*, char> entities[] = {
      {"quot;", '"'}, {"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}};
  AnsiString result;
  result.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '&') {
      // The run up to the next entity is copied whole.
      const size_t next = std::min(s.find('&', i), s.size());
      result.append(s, i, next - i);
      i = next - 1;
      continue;
    }
    if (i + 2 < s.size() && s[i + 1] == '#') {
      const size_t end = s.find(';', i + 2);
      if (end != AnsiString::npos) {
        result += NumericEntity(std::string_view(s).substr(i + 2, end - i - 2));
        i = end;
        continue;
      }
    }
    bool replaced = false;
    for (const auto& [name, c] : entities) {
      if (s.compare(i + 1, std::char_traits<char>::length(name), name) == 0) {
        result += c;
        i += std::char_traits<char>::length(name);
        replaced = true;
        break;
      }
    }
    if (!replaced)
      result += '&';
  }
  return result;
}

AnsiString VariantToXMLText(const Variant& v) {
  switch (VarType(v)) {
    case varSmallint:
    case varInteger:
    case varByte:
      return IntToStr(Integer(v));
    case varSingle:
    case varDouble:
    case varCurrency:
      return FloatToStr(Extended(v));
    case varDate:
      return DateToStr(VarToDateTime(v));
    case varString:
    case varOleStr:
      return EscapeXMLText(VarToStr(v));
    case varBoolean:
      return bool(v) ? "1" : "0";
    default:
      return "";
  }
}

// ---------------------------------------------------------------------------
// Elements.

TktxXMLItem::~TktxXMLItem() {
  // Children go first, then the element takes itself out of its parent's list, so it may be
  // deleted directly without leaving a dangling pointer there.
  Clear();
  Detach();
}

// Frees nothing: from here the caller owns the element. A set FParent implies that the element is
// in that parent's list, which is why the search result is used unchecked.
void TktxXMLItem::Detach() {
  if (FParent) {
    auto& siblings = FParent->FChildren;
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    FParent = nullptr;
  }
}

Integer TktxXMLItem::IndexOf(const TktxXMLItem* child) const {
  const auto it = std::find(FChildren.begin(), FChildren.end(), child);
  return it == FChildren.end() ? -1 : Integer(it - FChildren.begin());
}

TktxXMLItem* TktxXMLItem::AddNewChild() {
  auto* child = new TktxXMLItem();
  AddChild(child);
  return child;
}

void TktxXMLItem::AddChild(TktxXMLItem* child) {
  // Leaving the old parent first keeps an element in one list at a time. The new parent owns it
  // from here on and deletes it in Clear.
  child->Detach();
  child->FParent = this;
  FChildren.push_back(child);
}

void TktxXMLItem::InsertChild(Integer index, TktxXMLItem* child) {
  AddChild(child);
  FChildren.pop_back();
  // The child is out of the list again at this point, so the upper limit does not count it: with
  // three others, index 9 becomes 3 and puts it last.
  FChildren.insert(FChildren.begin() + std::clamp<Integer>(index, 0, GetChildCount()), child);
}

Integer TktxXMLItem::FindChild(const AnsiString& name) const {
  for (Integer i = 0; i < GetChildCount(); ++i)
    if (FChildren[i]->Name == name || AnsiSameText(FChildren[i]->Name, name))
      return i;
  return -1;
}

TktxXMLItem* TktxXMLItem::FindOrAddChild(const AnsiString& name) {
  const Integer i = FindChild(name);
  if (i >= 0)
    return FChildren[i];
  TktxXMLItem* child = AddNewChild();
  child->Name = name;
  return child;
}

namespace {

// The index in text of the attribute's name, or npos.
size_t FindAttribute(const AnsiString& text, const AnsiString& name) {
  // The blank put in front lets the first attribute match like the others, and the search for a
  // blank keeps "Name" from matching inside "FileName". It also shifts the index by one: in A="1"
  // Name="x" the blank is found at 6, where the name starts in text. This relies on upper-casing
  // keeping the length.
  const AnsiString haystack = AnsiUpperCase(" " + text);
  const size_t at = haystack.find(" " + AnsiUpperCase(name) + "=\"");
  return at;  // the blank stands one before the name in text
}

}  // namespace

AnsiString TktxXMLItem::GetAttribute(const AnsiString& name) const {
  const size_t at = FindAttribute(Text, name);
  if (at == AnsiString::npos)
    return "";
  // Skips the name, the equals sign and the opening quote. SetAttribute stores quotes inside a
  // value escaped, so the next one closes it; if there is none, the value runs to the end.
  const size_t valueStart = at + name.size() + 2;
  const size_t end = Text.find('"', valueStart);
  return UnescapeXMLText(
      Text.substr(valueStart, end == AnsiString::npos ? AnsiString::npos : end - valueStart));
}

void TktxXMLItem::SetAttribute(const AnsiString& name, const AnsiString& value) {
  const AnsiString attribute = name + "=\"" + EscapeXMLText(value) + "\"";
  size_t at = FindAttribute(Text, name);
  if (at != AnsiString::npos) {
    // A present attribute is replaced where it stands, which keeps the order. The erased part runs
    // from the name through the closing quote and leaves the blanks around it.
    const size_t end = Text.find('"', at + name.size() + 2);
    Text.erase(at, end == AnsiString::npos ? AnsiString::npos : end - at + 1);
  } else {
    at = Text.size();
  }
  const bool blank = at > 0 && Text[at - 1] != ' ';
  Text.insert(at, (blank ? " " : "") + attribute);
}

void TktxXMLItem::Clear() {
  std::vector<TktxXMLItem*> children;
  // The list is emptied and the parent links are cut before the children are deleted, so their
  // destructors do not change a list that is being walked.
  children.swap(FChildren);
  for (TktxXMLItem* child : children) {
    child->FParent = nullptr;
    delete child;
  }
  // Tells LoadItem and the writer that the children have to be read from the backing stream again.
  if (Unloadable)
    Loaded = false;
}

// ---------------------------------------------------------------------------
// Reader.

TktxXMLReader::TktxXMLReader(TStream* stream)
    : FStream(stream), FSize(stream->Size()), FPosition(stream->Position()), FBuffer(4096) {
  FBufferStart = FPosition;
}

// The buffer reads ahead, so the stream may stand further on than the parsing does; it is put back
// just behind the last character used. Errors are swallowed because a destructor must not throw.
TktxXMLReader::~TktxXMLReader() {
  try {
    FStream->SetPosition(FPosition);
  } catch (...) {
  }
}

void TktxXMLReader::SetPosition(Int64 position) {
  FPosition = position;
  FBufferStart = position;
  FBufferLength = 0;
}

int TktxXMLReader::NextChar() {
  if (FPosition >= FBufferStart + FBufferLength) {
    if (FPosition >= FSize)
      return -1;
    // Other code may have moved the stream since the last fill, so its position is set before each
    // one.
    FStream->SetPosition(FPosition);
    FBufferStart = FPosition;
    FBufferLength = FStream->Read(FBuffer.data(), Integer(FBuffer.size()));
    if (FBufferLength <= 0) {
      FBufferLength = 0;
      return -1;
    }
  }
  return Byte(FBuffer[size_t(FPosition++ - FBufferStart)]);
}

void TktxXMLReader::NoteDamage(TktxXMLDamage damage, Int64 at) {
  if (FDamage != TktxXMLDamage::None)
    return;
  FDamage = damage;
  FDamageAt = at;
}

void TktxXMLReader::ReadTag(AnsiString& name, AnsiString& text) {
  name.clear();
  text.clear();
  for (;;) {
    int c;
    // Characters between tags are skipped and not stored, and before the header is read they are
    // not reported either. NextChar has already moved on, hence the minus one.
    while ((c = NextChar()) != -1 && c != '<')
      if (FHeaderRead && c != ' ' && c != '\t' && c != '\r' && c != '\n')
        NoteDamage(TktxXMLDamage::StrayText, FPosition - 1);
    if (c == -1)
      return;
    AnsiString tag;
    bool comment = false;
    Integer hyphens = 0;
    for (;;) {
      c = NextChar();
      // An end inside a tag or comment raises, while an end between tags just leaves the name
      // empty.
      if (c == -1)
        throw TktxInvalidXMLException(kInvalidFormat);
      if (comment) {
        if (c == '>' && hyphens >= 2)
          break;
        // A third hyphen in a row starts the count again.
        hyphens = c == '-' && hyphens < 2 ? hyphens + 1 : 0;
        continue;
      }
      if (c == '<')
        throw TktxInvalidXMLException(kInvalidFormat);
      if (c == '>')
        break;
      tag += char(c);
      if (tag == "!--")
        comment = true;
    }
    if (comment)
      continue;
    if (!tag.empty() && tag.back() == ' ')
      tag.pop_back();
    // A closing slash stays with whatever it touches: a tag holding a/ gives the name "a/", and
    // one holding a x="1"/ gives the text x="1"/. ReadNestedTree recognises an element without
    // children by this.
    const size_t blank = tag.find(' ');
    name = tag.substr(0, blank);
    if (blank != AnsiString::npos)
      text = tag.substr(blank + 1);
    return;
  }
}

void TktxXMLReader::ReadHeader() {
  AnsiString name, text;
  ReadTag(name, text);
  if (name.compare(0, 4, "?xml") != 0)
    throw TktxInvalidXMLException(kInvalidFormat);
  AnsiString version;
  const size_t at = text.find("version=");
  if (at != AnsiString::npos && at + 9 <= text.size())
    version = text.substr(at + 9, 3);
  FLegacyEncoding = version == "1.0" && text.find("standalone=") == AnsiString::npos;
  FHeaderRead = true;
}

namespace {

// The deepest nesting of elements a document may have. Templates and
// prepared reports nest a handful of levels; every level read costs stack
// in the reader, the serializer and the destructors, and a file of a few
// hundred kilobytes could otherwise nest beyond the stack.
constexpr Integer kMostNesting = 256;

void ReadNestedTree(TktxXMLReader& reader, TktxXMLItem* item, bool loadAll, Integer depth) {
  // Taken before the tag is read, so a reader set to this offset later finds the same start tag
  // again.
  const Int64 start = reader.Position();
  reader.ReadTag(item->Name, item->Text);
  if (item->Name.empty())
    reader.NoteDamage(TktxXMLDamage::CutShort, reader.Position());
  // A closing tag also comes back as an item, its name starting with a slash; the caller's loop
  // takes it as the end of its children.
  if (item->Name.empty() || item->Name[0] == '/')
    return;
  // Stands after the closing-tag test because closing tags are read one level deeper: an element
  // at depth 256 may still close, one at 257 raises.
  if (depth > kMostNesting)
    throw TktxInvalidXMLException(
        Format("Неверный формат файла: элементы вложены глубже %d уровней"_a, {kMostNesting}));
  if (item->Name.back() == '/') {
    item->Name.pop_back();
    return;
  }
  if (!item->Text.empty() && item->Text.back() == '/') {
    item->Text.pop_back();
    return;
  }
  for (;;) {
    auto child = std::make_unique<TktxXMLItem>();
    ReadNestedTree(reader, child.get(), loadAll, depth + 1);
    if (child->Name.empty() || child->Name[0] == '/') {
      // Case does not matter in the match. An empty name, which means the end of the stream,
      // closes the open elements one after another without an error.
      if (!child->Name.empty() && AnsiCompareText(child->Name, "/" + item->Name) != 0)
        throw TktxInvalidXMLException(kInvalidFormat);
      break;
    }
    item->AddChild(child.release());
  }
  // ld="0" marks an element whose children may stay in the file.
  size_t at = item->Text.find("ld=\"0\"");
  // The test for a blank keeps build="0" from matching by its tail. The six characters go together
  // with one neighbouring blank, so the other attributes stay separated by one.
  if (at != AnsiString::npos && (at == 0 || item->Text[at - 1] == ' ')) {
    if (at > 0)
      item->Text.erase(at - 1, 7);
    else
      item->Text.erase(0, item->Text.size() > 6 && item->Text[6] == ' ' ? 7 : 6);
    // The children had to be read to find where the element ends; now they are dropped and the
    // offset stays. With loadAll the mark leaves the text but the flag is not set, so the element
    // becomes an ordinary one unless it was flagged before.
    if (!loadAll) {
      item->Unloadable = true;
      item->Clear();
      item->Offset = start;
    }
  }
}

}  // namespace

void TktxXMLReader::ReadItemTree(TktxXMLItem* item, bool loadAll) {
  ReadNestedTree(*this, item, loadAll, 0);
}

// ---------------------------------------------------------------------------
// Writer.

void TktxXMLWriter::BeginLine(Integer level) {
  if (AutoIndent)
    FBuffer.append(size_t(level) * 2, ' ');
}

void TktxXMLWriter::EndLine() {
  if (AutoIndent)
    FBuffer += "\r\n";
  // Output gathers in memory until it passes 4096 bytes, so the last part reaches the stream
  // through the Flush in WriteItemTree.
  if (FBuffer.size() > 4096)
    Flush();
}

void TktxXMLWriter::WriteLine(Integer level, const AnsiString& line) {
  BeginLine(level);
  FBuffer += line;
  EndLine();
}

void TktxXMLWriter::Flush() {
  if (!FBuffer.empty())
    FStream->WriteBuffer(FBuffer.data(), LongInt(FBuffer.size()));
  FBuffer.clear();
}

void TktxXMLWriter::WriteStartTag(Integer level, const AnsiString& name, const AnsiString& text,
                                  bool unloadable, const AnsiString* value, bool hasChildren) {
  BeginLine(level);
  FBuffer += '<';
  FBuffer += name;
  if (!text.empty()) {
    if (text[0] != ' ')
      FBuffer += ' ';
    FBuffer += text;
  }
  // The reader took this mark out of the text, so it is written back from the flag.
  if (unloadable)
    FBuffer += " ld=\"0\"";
  if (hasChildren) {
    FBuffer += '>';
  } else if (value) {
    FBuffer += '>';
    FBuffer += *value;
    FBuffer += "</";
    FBuffer += name;
    FBuffer += '>';
  } else {
    FBuffer += "/>";
  }
  EndLine();
}

void TktxXMLWriter::WriteEndTag(Integer level, const AnsiString& name) {
  BeginLine(level);
  FBuffer += "</";
  FBuffer += name;
  FBuffer += '>';
  EndLine();
}

void TktxXMLWriter::WriteHeader() {
  WriteLine(0, "<?xml version=\"1.0\" encoding=\"utf-8\"?>");
}

void TktxXMLWriter::WriteItemTree(TktxXMLItem* item) {
  WriteItem(item, 0);
  Flush();
}

void TktxXMLWriter::WriteItem(TktxXMLItem* item, Integer level) {
  const bool reread = item->Unloadable && !item->Loaded && BackingStream;
  if (reread) {
    // The children live in the backing stream: read them back for writing
    // and let them go again afterwards.
    const AnsiString text = item->Text;
    TktxXMLReader reader(BackingStream);
    reader.SetPosition(item->Offset);
    reader.ReadItemTree(item, true);
    // The reread put the stream's text in place; attributes changed since then live only in memory
    // and must win.
    item->Text = text;
    item->Loaded = true;
  }
  const bool children = item->GetChildCount() > 0;
  WriteStartTag(level, item->Name, item->Text, item->Unloadable,
                children || item->Value.empty() ? nullptr : &item->Value, children);
  if (children) {
    for (Integer i = 0; i < item->GetChildCount(); ++i)
      WriteItem(item->GetChild(i), level + 1);
    WriteEndTag(level, item->Name);
  }
  // Clear also resets Loaded, so the element is as unloaded as before and its offset still
  // applies.
  if (reread)
    item->Clear();
}

// ---------------------------------------------------------------------------
// Document.

TktxXMLDocument::TktxXMLDocument() : FRoot(std::make_unique<TktxXMLItem>()) {}

TktxXMLDocument::~TktxXMLDocument() {
  DeleteTempFile();
}

void TktxXMLDocument::Clear() {
  FRoot->Clear();
  DeleteTempFile();
}

void TktxXMLDocument::LoadFromStream(std::unique_ptr<TStream> stream, bool allowPartialLoading) {
  DeleteTempFile();
  FRoot->Clear();
  FRoot->Offset = 0;
  Damage = TktxXMLDamage::None;
  DamageAt = 0;
  {
    TktxXMLReader reader(stream.get());
    reader.ReadHeader();
    LegacyEncoding = reader.LegacyEncoding();
    reader.ReadItemTree(FRoot.get(), !allowPartialLoading);
    Damage = reader.Damage();
    DamageAt = reader.DamageAt();
  }
  // Unloaded elements need the stream, so it is kept for them; after a full load it is closed on
  // return.
  if (allowPartialLoading)
    FBacking = std::move(stream);
}

// The caller keeps this stream, so no element may depend on it later and the whole tree is loaded.
// The reader leaves it just behind the root element.
void TktxXMLDocument::LoadFromStream(TStream* stream) {
  DeleteTempFile();
  FRoot->Clear();
  FRoot->Offset = 0;
  Damage = TktxXMLDamage::None;
  DamageAt = 0;
  TktxXMLReader reader(stream);
  reader.ReadHeader();
  LegacyEncoding = reader.LegacyEncoding();
  reader.ReadItemTree(FRoot.get(), true);
  Damage = reader.Damage();
  DamageAt = reader.DamageAt();
}

void TktxXMLDocument::SaveToStream(TStream* stream) {
  TktxXMLWriter writer(stream);
  writer.AutoIndent = AutoIndent;
  writer.BackingStream = FBacking.get();
  writer.WriteHeader();
  writer.WriteItemTree(FRoot.get());
}

void TktxXMLDocument::LoadFromFile(const AnsiString& fileName) {
  LoadFromStream(std::make_unique<TFileStream>(fileName, fmOpenRead | fmShareDenyWrite), true);
}

void TktxXMLDocument::SaveToFile(const AnsiString& fileName) {
  // The target may be the very file that unloaded elements are still read from, so the new content
  // is written beside it.
  const AnsiString temporary = fileName + ".tmp";
  try {
    TFileStream stream(temporary, fmCreate);
    SaveToStream(&stream);
  } catch (...) {
    // The old file stays as it was; the half-written copy goes.
    DeleteFile(temporary);
    throw;
  }
  // The backing file has to be closed before it is replaced. The tree is then reloaded because
  // offsets in the new file can differ, and pointers to elements below the root are invalid
  // afterwards.
  DeleteTempFile();
  DeleteFile(fileName);
  RenameFile(temporary, fileName);
  LoadFromFile(fileName);
}

void TktxXMLDocument::CreateTempFile() {
  if (FTempFileCreated)
    return;
  const AnsiString dir = !TempDir.empty() && DirectoryExists(TempDir) ? TempDir : AnsiString();
  FTempFileName = NewTempFileNameIn(dir);
  // A document loaded in parts keeps the elements not yet read in the
  // stream it was loaded from, at their offsets there: the temporary file
  // starts as a copy of it, so they are found where they were.
  try {
    auto backing = std::make_unique<TFileStream>(FTempFileName, fmOpenReadWrite);
    if (FBacking)
      backing->CopyFrom(FBacking.get(), 0);
    // The old stream is closed only now, so a failed copy leaves the document with its backing
    // intact.
    FBacking = std::move(backing);
  } catch (...) {
    DeleteFile(FTempFileName);
    throw;
  }
  FTempFileCreated = true;
}

void TktxXMLDocument::DeleteTempFile() {
  // The stream is closed before its file is deleted. A backing stream other than the temporary
  // file is just closed, and its file stays.
  FBacking.reset();
  if (FTempFileCreated) {
    DeleteFile(FTempFileName);
    FTempFileCreated = false;
  }
}

void TktxXMLDocument::UnloadItem(TktxXMLItem* item) {
  if (!item->Loaded || !item->Unloadable)
    return;
  CreateTempFile();
  // The tree is written aside first: children unloaded before are read
  // back from the same file while it is written.
  TMemoryStream tree;
  TktxXMLWriter writer(&tree);
  writer.BackingStream = FBacking.get();
  // The element itself is written as loaded: its tree moves to the file.
  item->Unloadable = false;
  TryFinally([&] { writer.WriteItemTree(item); }, [&] { item->Unloadable = true; });
  // The tree goes to the end of the file, so the offsets of other elements stay valid; an earlier
  // copy of this element remains there unused.
  item->Offset = FBacking->Seek(0, soFromEnd);
  tree.SetPosition(0);
  FBacking->CopyFrom(&tree, 0);
  // Unloadable is set again by now, which Clear needs in order to reset Loaded.
  item->Clear();
}

void TktxXMLDocument::LoadItem(TktxXMLItem* item) {
  if (!FBacking || !item->Unloadable || item->Loaded)
    return;
  const AnsiString text = item->Text;
  {
    TktxXMLReader reader(FBacking.get());
    reader.SetPosition(item->Offset);
    reader.ReadItemTree(item, true);
  }
  item->Text = text;
  // Reading does not set this flag; without it a second call would add the same children again.
  item->Loaded = true;
}
