// The script engine's small XML trees: elements that keep their attribute
// text raw, a document with a root element, and the reader and writer of
// the XML subset these trees use (no character data, no entities besides
// "&#n;" and "&quot;", bytes taken as they are).
#pragma once

#include <memory>
#include <vector>

#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Streams.h"
#include "platform/runtime/System.h"

// One element: a name, the raw attribute text and the owned children.
class TmvXMLItem : public TObject {
  RUNTIME_CLASS(TmvXMLItem, TObject)
 public:
  TmvXMLItem() = default;
  // Frees the children, then leaves the parent's child list.
  ~TmvXMLItem() override;

  AnsiString Name;
  // Everything between the element name and the end of the tag, with the
  // attribute values in their escaped form.
  AnsiString Text;
  Integer Data = 0;

  TmvXMLItem* Parent() const { return FParent; }
  Integer Count() const { return static_cast<Integer>(FItems.size()); }
  // EListError for an index outside 0..Count-1.
  TmvXMLItem* Items(Integer index) const;

  // One attribute, unescaped on read and escaped on write; a missing one
  // reads as "" and is appended on write.
  AnsiString Prop(const AnsiString& name) const;
  void SetProp(const AnsiString& name, const AnsiString& value);

  void Clear();
  TmvXMLItem* Add();
  // Takes Item over from its former parent (or from the caller when it has
  // none) and appends it.
  void AddItem(TmvXMLItem* item);
  void InsertItem(Integer index, TmvXMLItem* item);
  // Index of the first child named Name (ignoring case), -1 if none.
  Integer Find(const AnsiString& name) const;
  // The first child named Name; a missing one is appended and returned.
  TmvXMLItem* FindItem(const AnsiString& name);
  TmvXMLItem* Root();
  // A deep copy of Source (Clear alone when it is nil).
  void Assign(const TmvXMLItem* source);

 private:
  // Takes the child out of the list without freeing it.
  std::unique_ptr<TmvXMLItem> Detach(TmvXMLItem* child);

  TmvXMLItem* FParent = nullptr;
  std::vector<std::unique_ptr<TmvXMLItem>> FItems;
};

// Reads elements from a stream through a 4096-byte buffer; when it is
// destroyed the stream stands just behind the last byte it used.
class TmvXMLReader {
 public:
  explicit TmvXMLReader(TStream* stream);
  ~TmvXMLReader();
  TmvXMLReader(const TmvXMLReader&) = delete;
  TmvXMLReader& operator=(const TmvXMLReader&) = delete;

  // The first tag must be the "?xml" declaration.
  void ReadHeader();
  void ReadRootItem(TmvXMLItem* item);

 private:
  bool ReadChar(char& c);
  void SkipComment();
  void ReadTag(AnsiString& name, AnsiString& text);
  // False when no element was read (end of stream or a closing tag).
  bool ReadItem(TmvXMLItem* item);

  TStream* FStream;
  Int64 FSize;
  Int64 FPosition;
  std::vector<char> FBuffer;
  std::size_t FBufferPos = 0;
  AnsiString FLastTag;
  Integer FDepth = 0;
};

class TmvXMLWriter {
 public:
  TmvXMLWriter(TStream* stream, bool autoIndent) : FStream(stream), FAutoIndent(autoIndent) {}
  TmvXMLWriter(const TmvXMLWriter&) = delete;
  TmvXMLWriter& operator=(const TmvXMLWriter&) = delete;

  void WriteHeader();
  void WriteRootItem(const TmvXMLItem* item);

 private:
  void WriteItem(const TmvXMLItem* item, Integer indent);
  void WriteLn(const AnsiString& s);
  void Flush();

  TStream* FStream;
  bool FAutoIndent;
  AnsiString FBuffer;
};

class TmvXMLDocument : public TObject {
  RUNTIME_CLASS(TmvXMLDocument, TObject)
 public:
  TmvXMLDocument() : FRoot(std::make_unique<TmvXMLItem>()) {}

  TmvXMLItem* Root() const { return FRoot.get(); }
  bool AutoIndent = false;

  // "Invalid file format" for malformed input; the root keeps what was read.
  void LoadFromStream(TStream* stream);
  void SaveToStream(TStream* stream) const;
  void LoadFromFile(const AnsiString& fileName);
  void SaveToFile(const AnsiString& fileName) const;

 private:
  std::unique_ptr<TmvXMLItem> FRoot;
};

// Escapes an attribute value: line ends, '"', '<' and '>' become "&#n;".
AnsiString mvStrToXML(const AnsiString& value);
// Decodes "&#n;" and "&quot;"; every other '&' stays.
AnsiString mvXMLToStr(const AnsiString& value);
