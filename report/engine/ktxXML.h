// The engine's small XML tree: elements whose attributes are kept as one raw
// text, the streaming reader and writer behind it, attribute escaping, and
// the temporary file into which a large document moves parts of its tree.
// It knows elements, comments and a declaration, nothing else.
#pragma once

#include <memory>
#include <vector>

#include "platform/runtime/Streams.h"
#include "platform/runtime/Variants.h"

RUNTIME_EXCEPTION(TktxInvalidXMLException, Exception)

// What a lenient read passed over: the stream ended before its root element
// closed (the open elements were closed without complaint), or text stood
// where an element should (it was skipped, and what it hid with it).
enum class TktxXMLDamage { None, CutShort, StrayText };

// Attribute values: CR, LF, '"', '&', '<' and '>' become "&#n;" ("&quot;" as
// a whole becomes "&#34;"); unescaping also knows quot, amp, lt and gt.
AnsiString EscapeXMLText(const AnsiString& s);
// Appends s escaped as EscapeXMLText escapes it.
void AppendEscapedXMLText(AnsiString& out, const AnsiString& s);
AnsiString UnescapeXMLText(const AnsiString& s);
// A variant as attribute text: numbers, dates by the user's settings,
// booleans "1"/"0", strings escaped, anything else empty.
AnsiString VariantToXMLText(const Variant& v);

class TktxXMLItem {
 public:
  TktxXMLItem() = default;
  // Clears the element and takes it out of its parent's list.
  ~TktxXMLItem();
  TktxXMLItem(const TktxXMLItem&) = delete;
  TktxXMLItem& operator=(const TktxXMLItem&) = delete;

  AnsiString Name;
  // The raw attribute text: name="value" pairs, values still escaped.
  AnsiString Text;
  // Content written between the tags of an element without children.
  AnsiString Value;
  void* Data = nullptr;
  bool Loaded = true;
  bool Unloadable = false;
  // Stream position of the start tag in the backing stream (40 bits used).
  Int64 Offset = 0;

  TktxXMLItem* Parent() const { return FParent; }
  Integer GetChildCount() const { return Integer(FChildren.size()); }
  TktxXMLItem* GetChild(Integer index) const { return FChildren.at(size_t(index)); }
  Integer IndexOf(const TktxXMLItem* child) const;
  TktxXMLItem* AddNewChild();
  // Appends (or inserts) an existing element, taking it from its parent.
  void AddChild(TktxXMLItem* child);
  void InsertChild(Integer index, TktxXMLItem* child);
  // The first child of the name, ignoring case; -1 / a new last child.
  Integer FindChild(const AnsiString& name) const;
  TktxXMLItem* FindOrAddChild(const AnsiString& name);

  // Attributes inside Text, found ignoring case; absent reads as empty.
  AnsiString GetAttribute(const AnsiString& name) const;
  void SetAttribute(const AnsiString& name, const AnsiString& value);
  // Frees the children; an unloadable element becomes not loaded.
  void Clear();

 private:
  void Detach();
  TktxXMLItem* FParent = nullptr;
  std::vector<TktxXMLItem*> FChildren;
};

// Reads tags through a 4096-byte buffer. Freeing it leaves the stream just
// behind the last character consumed.
class TktxXMLReader {
 public:
  explicit TktxXMLReader(TStream* stream);
  ~TktxXMLReader();

  void SetPosition(Int64 position);
  Int64 Position() const { return FPosition; }
  // The declaration; sets LegacyEncoding.
  void ReadHeader();
  // The next tag's name and attribute text; an empty name at the end.
  void ReadTag(AnsiString& name, AnsiString& text);
  void ReadItemTree(TktxXMLItem* item, bool loadAll);
  bool LegacyEncoding() const { return FLegacyEncoding; }
  // The first damage met since the declaration, and the stream position
  // where it begins.
  TktxXMLDamage Damage() const { return FDamage; }
  Int64 DamageAt() const { return FDamageAt; }
  // Notes damage unless some was met before.
  void NoteDamage(TktxXMLDamage damage, Int64 at);

 private:
  // The next character, or -1 at the end of the stream.
  int NextChar();
  TStream* FStream;
  Int64 FSize;
  Int64 FPosition;
  std::vector<char> FBuffer;
  Int64 FBufferStart = 0;
  Integer FBufferLength = 0;
  bool FLegacyEncoding = false;
  bool FHeaderRead = false;
  TktxXMLDamage FDamage = TktxXMLDamage::None;
  Int64 FDamageAt = 0;
};

class TktxXMLWriter {
 public:
  explicit TktxXMLWriter(TStream* stream) : FStream(stream) {}
  bool AutoIndent = false;
  // Where unloaded elements are read back from while writing.
  TStream* BackingStream = nullptr;

  void WriteHeader();
  void WriteItemTree(TktxXMLItem* item);
  // One element written as it comes, for callers that stream a tree
  // without building it: the start tag (closed at once, with the value when
  // given, unless children follow) and the end tag after the children.
  void WriteStartTag(Integer level, const AnsiString& name, const AnsiString& text, bool unloadable,
                     const AnsiString* value, bool hasChildren);
  void WriteEndTag(Integer level, const AnsiString& name);
  void Flush();

 private:
  void WriteItem(TktxXMLItem* item, Integer level);
  void BeginLine(Integer level);
  void EndLine();
  void WriteLine(Integer level, const AnsiString& line);
  TStream* FStream;
  AnsiString FBuffer;
};

class TktxXMLDocument {
 public:
  TktxXMLDocument();
  ~TktxXMLDocument();

  TktxXMLItem* Root() const { return FRoot.get(); }
  bool AutoIndent = false;
  AnsiString TempDir;
  // After a load: the declaration says version 1.0 without "standalone=".
  bool LegacyEncoding = true;
  // After a load: what the reader passed over, and where it begins.
  TktxXMLDamage Damage = TktxXMLDamage::None;
  Int64 DamageAt = 0;

  void Clear();
  // With partial loading, elements marked ld="0" stay unloaded and the
  // document keeps (and owns) the stream to read them back.
  void LoadFromStream(std::unique_ptr<TStream> stream, bool allowPartialLoading);
  void LoadFromStream(TStream* stream);
  void SaveToStream(TStream* stream);
  void LoadFromFile(const AnsiString& fileName);
  // Writes FileName + ".tmp" first and replaces the file only when that
  // succeeded.
  void SaveToFile(const AnsiString& fileName);

  void LoadItem(TktxXMLItem* item);
  void UnloadItem(TktxXMLItem* item);
  void CreateTempFile();
  void DeleteTempFile();

 private:
  std::unique_ptr<TktxXMLItem> FRoot;
  std::unique_ptr<TStream> FBacking;
  AnsiString FTempFileName;
  bool FTempFileCreated = false;
};
