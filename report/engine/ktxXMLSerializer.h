// Turns a tree of report objects into XML elements and back: each object is
// an element named after its class, its published properties the element's
// attributes. A report template (kt3) is what it writes for a report.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/runtime/Strings.h"
#include "platform/runtime/TypInfo.h"
#include "report/engine/ktxComponent.h"
#include "report/engine/ktxXML.h"

// "Рисунок объекта <name> не прочитан: <why>", the one text that tells a
// stored picture could not be taken.
AnsiString UnreadPictureText(const AnsiString& objectName, const AnsiString& why);

// A reference read from text, set once the whole tree is read.
struct TktxFixupItem {
  TPersistent* Obj = nullptr;
  PPropInfo Prop = nullptr;
  AnsiString Value;
};

class TktxXMLSerializer : public TObject {
  RUNTIME_CLASS(TktxXMLSerializer, TObject)
 public:
  // stream may be nullptr when the caller passes elements itself.
  explicit TktxXMLSerializer(TStream* stream);
  ~TktxXMLSerializer() override;

  // Names and references are resolved against it; the first component
  // written or read when not set.
  TComponent* Owner = nullptr;
  // What went wrong while reading: sorted, without duplicates.
  TStringList Errors;
  // Every stored property is written, even at its default.
  bool WriteDefaults = false;
  // String properties are ANSI text (else UTF-8) in the file read.
  bool LegacyEncoding = true;
  std::function<void(const AnsiString& name, TPersistent*& ancestor)> OnGetAncestor;

  // Writes component (and, with saveChildren, its children) into item; a
  // nullptr item writes a whole indented document to the stream.
  void WriteComponentTree(TktxComponent* component, bool saveChildren, bool expandInherited,
                          TktxXMLItem* item);
  // Reads item (or the document of the stream) into component and new
  // children, fixes the references and sends Loaded.
  void ReadComponentTree(TktxComponent* component, TktxXMLItem* item);
  // The attributes of one object, each preceded by a blank.
  AnsiString PropertiesToText(TPersistent* obj, const AnsiString& prefix,
                              TPersistent* ancestor = nullptr);
  void PropertiesFromText(const AnsiString& text, TPersistent* obj);
  AnsiString ComponentToText(TktxComponent* component);
  // "<" ComponentToText "/>" into the stream.
  void WriteComponentElement(TktxComponent* component);
  // An object from "ClassName attributes"; nullptr for an empty text. An
  // unregistered class raises EClassNotFound.
  TktxComponent* CreateObjectFromText(TComponent* owner, const AnsiString& text,
                                      bool dropReferences);
  // The object CreateObjectFromText(owner, base + " " + own, true) makes,
  // base ("ClassName attributes") being read once for all the objects made
  // from it while it stays at its address with its text.
  TktxComponent* CreateObjectFromBase(TComponent* owner, const AnsiString& base,
                                      const AnsiString& own);
  void ReadPersistent(TComponent* root, TPersistent* obj, const AnsiString& text);
  void FixupReferences();
  void CopyFixups(std::vector<TktxFixupItem>& list) const;

 private:
  void WriteItem(TktxComponent* component, bool top, bool saveChildren, bool expandInherited,
                 TktxXMLItem* item);
  void WriteStreamed(TktxXMLWriter& writer, TktxComponent* component, Integer level,
                     bool saveChildren, bool expandInherited);
  void ReadItem(TktxXMLItem* item, TktxComponent* parent, TktxComponent* top,
                std::vector<TktxComponent*>& read);
  void AppendProperty(AnsiString& out, TPersistent* obj, PPropInfo prop, const AnsiString& prefix,
                      TPersistent* ancestor);
  // The defined properties as the PropData attribute: hex of a component
  // stream, left out when empty or equal to the ancestor's.
  void AppendPropData(AnsiString& out, TPersistent* obj, const AnsiString& prefix,
                      TPersistent* ancestor);
  // owner: the object the attribute belongs to, named when obj's data
  // cannot be read.
  void ReadPropData(TPersistent* obj, const AnsiString& hex, TPersistent* owner);
  // The published properties of a class, looked up once per thread.
  static const TPropList& PropertiesOf(const TObject* obj);
  // What the attributes of one object share while they are read.
  struct TReadState;
  void ApplyAttribute(TPersistent* obj, const AnsiString& name, const AnsiString& value,
                      TReadState& state);
  // Sets the text of a text object, noting when it is the read object's.
  void SetText(TktxTextObject* memo, const WideString& text, TReadState& state);
  void PropertiesFromText(const AnsiString& text, TPersistent* obj, TReadState& state);
  // The object a dotted path leads to from obj; nullptr where it leads to
  // none. hops, given with a path of a base's step (which outlives the
  // reading of the object), keeps the segments' properties for the next
  // walk of the path through objects of the same classes.
  struct THolderHop {
    TClass Class = nullptr;
    PPropInfo Prop = nullptr;
  };
  TPersistent* HolderOf(TPersistent* obj, std::string_view path, TReadState& state,
                        std::vector<THolderHop>* hops = nullptr);
  // One attribute of a base text, and the base texts read so far.
  struct TAttributeStep;
  struct TParsedBase;
  TParsedBase& ParsedBase(const AnsiString& base);
  void ResolveStep(TAttributeStep& step, TPersistent* holder, std::string_view last, bool dotted,
                   TReadState& state);
  void ApplyStep(TPersistent* obj, TAttributeStep& step, TReadState& state);
  // GetPropInfo, each name of a class looked up once per thread, and
  // GetClass and FindClass, once per serializer: a prepared page reads the
  // same attributes of the same classes again and again.
  PPropInfo PropInfoOf(const TObject* obj, std::string_view name);
  TClass RegisteredClass(const AnsiString& name);
  TClass ClassNamed(const AnsiString& name);
  TComponent* FindReference(const AnsiString& name) const;
  AnsiString ReadString(const AnsiString& value) const;

  // Owner's objects by upper-cased name, the first of each name: lookups
  // while reading stay cheap in templates of many objects.
  void IndexObjects();
  TktxComponent* IndexedObject(const AnsiString& name) const;

  TStream* FStream;
  std::vector<TktxFixupItem> FFixups;
  std::unordered_map<AnsiString, TktxComponent*> FIndex;
  // Looked up by the attribute's name as it stands in the text.
  struct TNameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };
  using TPropInfoIndex = std::unordered_map<AnsiString, PPropInfo, TNameHash, std::equal_to<>>;
  std::unordered_map<const AnsiString*, std::unique_ptr<TParsedBase>> FParsedBases;
  TClass FLastClass = nullptr;
  TPropInfoIndex* FLastPropInfos = nullptr;
  std::unordered_map<AnsiString, TClass> FClasses;
};
