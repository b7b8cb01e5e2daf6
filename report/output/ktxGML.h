// A small RTF document tree: groups, control words with numeric values,
// control symbols, hexadecimal escapes and text runs, parsed from one 8-bit
// RTF text and written back out. It knows the font and colour tables and
// nothing else of RTF's meaning. The RTF export uses it to paste the body of
// a rich-text object into a table cell with its fonts and colours renumbered.
#pragma once

#include <memory>
#include <vector>

#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Streams.h"
#include "platform/runtime/Strings.h"

RUNTIME_EXCEPTION(EGmlError, Exception)

// A slice of the document text, or a text of its own when Own is set.
struct TGmlStr {
  Integer Position = 0;
  Integer Length = 0;
  AnsiString Own;
};

class TGmlRtf;

// A node of the tree. Nodes belong to their document, which frees them all;
// the sub-node lists only refer to them.
class TGmlNode : public TObject {
  RUNTIME_CLASS(TGmlNode, TObject)
 public:
  virtual AnsiString GetName() const = 0;
  virtual AnsiString GetBody() const = 0;

  TGmlStr NameSlice;
  TGmlStr BodySlice;
  TGmlNode* Parent = nullptr;
  std::vector<TGmlNode*> SubNodes;

  Integer SubCount() const { return Integer(SubNodes.size()); }
  // nullptr outside 0..SubCount-1.
  TGmlNode* SubNode(Integer index) const;
  bool IsLeaf() const { return SubNodes.empty(); }
  // The first descendant (not the node itself) of the name, in pre-order.
  TGmlNode* FindFirst(const AnsiString& name);
  // The node and its descendants of the name in pre-order (all nodes for an
  // empty name), at most maxCount of them when maxCount > 0.
  std::vector<TGmlNode*> FindAll(const AnsiString& name, Integer maxCount);
  Integer IndexInParent() const;
  // Sub-nodes from..to inclusive; to = -1 means the last.
  std::vector<TGmlNode*> SubRange(Integer from, Integer to) const;
  // Takes the node out of its parent; with freeIt it leaves the tree for
  // good (its document still releases the memory).
  void Detach(bool freeIt);
  void FreeChildren() { SubNodes.clear(); }

 private:
  void CollectAll(const AnsiString& name, Integer maxCount, std::vector<TGmlNode*>& list);
};

class TGmlRtfNode : public TGmlNode {
  RUNTIME_CLASS(TGmlRtfNode, TGmlNode)
 public:
  AnsiString GetName() const override;
  AnsiString GetBody() const override;
  virtual void SaveToStream(TStream* stream);
  void SaveRange(TStream* stream, Integer from, Integer to);

  TGmlRtf* Document = nullptr;
};

class TGmlRtfGroup : public TGmlRtfNode {
  RUNTIME_CLASS(TGmlRtfGroup, TGmlRtfNode)
 public:
  void SaveToStream(TStream* stream) override;
};

class TGmlRtfText : public TGmlRtfNode {
  RUNTIME_CLASS(TGmlRtfText, TGmlRtfNode)
 public:
  void SaveToStream(TStream* stream) override;
};

class TGmlRtfControl : public TGmlRtfNode {
  RUNTIME_CLASS(TGmlRtfControl, TGmlRtfNode)
 public:
  void SaveToStream(TStream* stream) override;
  // Raises "RTF control word doesn't have a value" without one.
  Integer GetValue() const;
  void SetValue(Integer value) {
    Value = value;
    HasValue = true;
  }

  bool HasValue = false;
  Integer Value = 0;
};

class TGmlRtfNumber : public TGmlRtfNode {
  RUNTIME_CLASS(TGmlRtfNumber, TGmlRtfNode)
 public:
  void SaveToStream(TStream* stream) override;
  Integer Value = 0;
};

class TGmlRtfSymbol : public TGmlRtfNode {
  RUNTIME_CLASS(TGmlRtfSymbol, TGmlRtfNode)
 public:
  void SaveToStream(TStream* stream) override;
  char Symbol = 0;
};

// One colour-table entry: its three control words in the tree.
struct TGmlRtfColor {
  TGmlRtfControl* Red = nullptr;
  TGmlRtfControl* Green = nullptr;
  TGmlRtfControl* Blue = nullptr;
};

class TGmlRtf : public TObject {
  RUNTIME_CLASS(TGmlRtf, TObject)
 public:
  // Parses text; parse errors leave the constructor.
  explicit TGmlRtf(const AnsiString& text);
  ~TGmlRtf() override;

  const AnsiString& Text() const { return FText; }
  TGmlRtfNode* Root() const { return FRoot; }
  Integer FontCount() const { return Integer(FFonts.size()); }
  TGmlNode* Fonts(Integer index) const;
  Integer ColorCount() const { return Integer(FColors.size()); }
  const TGmlRtfColor* Colors(Integer index) const;

  AnsiString GetString(const TGmlStr& slice) const;
  AnsiString ReadSlice(Integer position, Integer length) const;
  char CharAt(Integer position) const;

  // A new node of the document's own.
  template <typename T>
  T* NewNode() {
    auto node = std::make_unique<T>();
    node->Document = this;
    T* raw = node.get();
    FNodes.push_back(std::move(node));
    return raw;
  }

 private:
  std::vector<TGmlNode*> Parse(Integer first, Integer last);
  std::vector<TGmlNode*> ParseList();
  TGmlNode* ParseControl();
  TGmlNode* ParseGroup();
  TGmlNode* ParseNumber();
  TGmlNode* ParseSymbol();
  TGmlNode* ParseText();
  int Peek() const;
  int Next();
  int ReadToken();
  void PushPos() { FStack.push_back(FPos); }
  void PopPos(bool commit);
  void ParseFontTable();
  void ParseColorTable();

  AnsiString FText;
  std::vector<std::unique_ptr<TGmlRtfNode>> FNodes;
  TGmlRtfNode* FRoot = nullptr;
  std::vector<Integer> FStack;
  Integer FPos = 0;
  Integer FLast = 0;
  std::vector<TGmlNode*> FFonts;
  std::vector<TGmlRtfColor> FColors;
};

// The number of a font-table group's first \f; -1 without one.
Integer RtfFontNumber(TGmlNode* fontGroup);
// Its first \fcharset; 0 without one.
Integer RtfFontCharset(TGmlNode* fontGroup);
// Its first direct text run without one trailing ";".
AnsiString RtfFontName(TGmlNode* fontGroup);
// "\redR\greenG\blueB".
AnsiString RtfColorText(const TGmlRtfColor* color);
