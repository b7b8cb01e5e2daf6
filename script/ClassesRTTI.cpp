/*
 * Makes the runtime's basic object, list, string list, stream, component and XML classes usable
 * from scripts. The module's constructor registers the classes that can be created by name,
 * declares constants and enumerations, and then runs the Declare functions, which attach Pascal
 * signatures and small lambdas to class variables. When a script uses a member, its lambda
 * receives the object as a plain TObject, casts it to the declared class, reads the arguments by
 * position from 0 and returns the result as a Variant. Procedures return an empty Variant.
 * Ancestors are given by name, so a base class is declared before its descendants.
 */
#include "script/ClassesRTTI.h"

#include "platform/runtime/Collections.h"
#include "platform/runtime/Lists.h"
#include "platform/runtime/Streams.h"
#include "platform/runtime/Strings.h"
#include "platform/runtime/TypInfo.h"
#include "script/HostModules.h"
#include "script/Script.h"
#include "script/ScriptXml.h"

namespace mv_iclassesrtti {

namespace {

using namespace mv_adapters;

// The values are those of the Delphi runtime, so scripts can combine an open mode with a share
// mode as usual: fmOpenReadWrite or fmShareDenyWrite is 2 + 32 = 34. The soFrom values are the
// origins that Seek takes.
constexpr TIntConst kConstants[] = {
    {"fmCreate", 65535},     {"fmOpenRead", 0},        {"fmOpenWrite", 1},
    {"fmOpenReadWrite", 2},  {"fmShareExclusive", 16}, {"fmShareDenyWrite", 32},
    {"fmShareDenyNone", 64}, {"soFromBeginning", 0},   {"soFromCurrent", 1},
    {"soFromEnd", 2},
};

// Declares the root of the hierarchy and the persistent and collection classes. It has to run
// before the other Declare functions, because they name TObject or TPersistent as ancestor.
void DeclareObjectClasses(TmvScript* script) {
  TmvClassVariable* object = script->DeclareClass(TObject::StaticClass(), AnsiString());
  // No instance exists yet when a constructor runs, so the object parameter is ignored. The class
  // to build is worked out from the call by NamedClass and is not fixed to TObject.
  Constructor(object, "constructor Create", [](TObject*, TmvMethodHelper* call) {
    return mvObjectToVariant(CreateNamed(NamedClass(call, TObject::StaticClass())));
  });
  // mvForgetObject has to come first, while the pointer still refers to a live object; after the
  // delete it would receive a dangling address. A script must not use the object again after Free.
  Method(object, "procedure Free", [](TObject* self, TmvMethodHelper*) {
    mvForgetObject(self);
    delete self;
    return Variant();
  });
  Method(object, "function ClassName: String",
         [](TObject* self, TmvMethodHelper*) { return Variant(As<TObject>(self)->ClassName()); });

  // Source goes through AsOrNil and not As, so a nil source is passed on and Assign itself decides
  // what to do with it.
  TmvClassVariable* persistent = script->DeclareClass(TPersistent::StaticClass(), "TObject");
  Method(persistent, "procedure Assign(Source: TPersistent)",
         [](TObject* self, TmvMethodHelper* c) {
           As<TPersistent>(self)->Assign(AsOrNil<TPersistent>(ObjectArg(c, 0)));
           return Variant();
         });

  // TCollectionItem gets no members of its own here. It is declared so that TCollection.Items
  // below can name it as its type and so that item classes can descend from it.
  script->DeclareClass(TCollectionItem::StaticClass(), "TPersistent");
  TmvClassVariable* collection = script->DeclareClass(TCollection::StaticClass(), "TPersistent");
  Method(collection, "procedure Clear", [](TObject* self, TmvMethodHelper*) {
    As<TCollection>(self)->Clear();
    return Variant();
  });
  Property(collection, "Count", "Integer",
           [](TObject* self) { return Variant(As<TCollection>(self)->Count()); });
  // The nullptr stands in the place of the setter: scripts can read the items of a collection by
  // index but cannot replace them.
  IndexedProperty(
      collection, "Items", "Integer", "TCollectionItem",
      [](TObject* self, TmvMethodHelper* c) {
        return mvObjectToVariant(As<TCollection>(self)->Items(IntArg(c, 0)));
      },
      nullptr, true);
}

// Exposes TList as a list of objects. Items go in as the TObject pointers that ObjectArg delivers,
// and the same pointers come out again through Items, so IndexOf and Remove compare object
// identity, not content.
void DeclareList(TmvScript* script) {
  TmvClassVariable* list = script->DeclareClass(TList::StaticClass(), "TObject");
  Method(list, "function Add(Item: TObject): Integer", [](TObject* self, TmvMethodHelper* c) {
    return Variant(As<TList>(self)->Add(ObjectArg(c, 0)));
  });
  Method(list, "procedure Clear", [](TObject* self, TmvMethodHelper*) {
    As<TList>(self)->Clear();
    return Variant();
  });
  Method(list, "procedure Delete(Index: Integer)", [](TObject* self, TmvMethodHelper* c) {
    As<TList>(self)->Delete(IntArg(c, 0));
    return Variant();
  });
  Method(list, "function IndexOf(Item: TObject): Integer", [](TObject* self, TmvMethodHelper* c) {
    return Variant(As<TList>(self)->IndexOf(ObjectArg(c, 0)));
  });
  Method(list, "procedure Insert(Index: Integer; Item: TObject)",
         [](TObject* self, TmvMethodHelper* c) {
           As<TList>(self)->Insert(IntArg(c, 0), ObjectArg(c, 1));
           return Variant();
         });
  Method(list, "function Remove(Item: TObject): Integer", [](TObject* self, TmvMethodHelper* c) {
    return Variant(As<TList>(self)->Remove(ObjectArg(c, 0)));
  });
  Property(list, "Count", "Integer",
           [](TObject* self) { return Variant(As<TList>(self)->Count()); });
  // An indexed setter receives no separate value parameter, unlike the setter of a plain property.
  // The index is argument 0 and the assigned value follows it as argument 1, so Items[2] := x
  // arrives as the pair 2, x.
  IndexedProperty(
      list, "Items", "Integer", "TObject",
      [](TObject* self, TmvMethodHelper* c) {
        // The list stores untyped pointers, and this cast takes the entry for a TObject. A list
        // that a host hands to a script must therefore hold nothing but TObject pointers.
        return mvObjectToVariant(static_cast<TObject*>(As<TList>(self)->Items(IntArg(c, 0))));
      },
      [](TObject* self, TmvMethodHelper* c) {
        As<TList>(self)->SetItem(IntArg(c, 0), ObjectArg(c, 1));
        return Variant();
      },
      true);
}

// Adds the methods of TStrings to a class variable that the caller has already declared. The
// signature text and the positions read in the lambda belong together: reordering or inserting a
// parameter in one means changing the other as well.
void DeclareStringsMethods(TmvClassVariable* strings) {
  // The class is taken from the call here too. TStringList, declared later as a descendant, adds
  // no constructor of its own.
  Constructor(strings, "constructor Create", [](TObject*, TmvMethodHelper* call) {
    return mvObjectToVariant(CreateNamed(NamedClass(call, TStrings::StaticClass())));
  });
  Method(strings, "function Add(const S: string): Integer", [](TObject* self, TmvMethodHelper* c) {
    return Variant(As<TStrings>(self)->Add(StrArg(c, 0)));
  });
  Method(strings, "function AddObject(const S: string; AObject: TObject): Integer",
         [](TObject* self, TmvMethodHelper* c) {
           return Variant(As<TStrings>(self)->AddObject(StrArg(c, 0), ObjectArg(c, 1)));
         });
  Method(strings, "procedure Clear", [](TObject* self, TmvMethodHelper*) {
    As<TStrings>(self)->Clear();
    return Variant();
  });
  Method(strings, "procedure Delete(Index: Integer)", [](TObject* self, TmvMethodHelper* c) {
    As<TStrings>(self)->Delete(IntArg(c, 0));
    return Variant();
  });
  Method(strings, "function IndexOf(const S: string): Integer",
         [](TObject* self, TmvMethodHelper* c) {
           return Variant(As<TStrings>(self)->IndexOf(StrArg(c, 0)));
         });
  // Matches the part of a line before the equals sign, whereas IndexOf compares whole lines: the
  // line color=red is found here by color, but by IndexOf as color=red.
  Method(strings, "function IndexOfName(const Name: string): Integer",
         [](TObject* self, TmvMethodHelper* c) {
           return Variant(As<TStrings>(self)->IndexOfName(StrArg(c, 0)));
         });
  Method(strings, "function IndexOfObject(AObject: TObject): Integer",
         [](TObject* self, TmvMethodHelper* c) {
           return Variant(As<TStrings>(self)->IndexOfObject(ObjectArg(c, 0)));
         });
  Method(strings, "procedure Insert(Index: Integer; const S: string)",
         [](TObject* self, TmvMethodHelper* c) {
           As<TStrings>(self)->Insert(IntArg(c, 0), StrArg(c, 1));
           return Variant();
         });
  Method(strings, "procedure InsertObject(Index: Integer; const S: string; AObject: TObject)",
         [](TObject* self, TmvMethodHelper* c) {
           As<TStrings>(self)->InsertObject(IntArg(c, 0), StrArg(c, 1), ObjectArg(c, 2));
           return Variant();
         });
  Method(strings, "procedure LoadFromFile(const FileName: string)",
         [](TObject* self, TmvMethodHelper* c) {
           As<TStrings>(self)->LoadFromFile(StrArg(c, 0));
           return Variant();
         });
  // As accepts the argument as its base class TStream, so a file stream and a memory stream both
  // work as the source.
  Method(strings, "procedure LoadFromStream(Stream: TStream)",
         [](TObject* self, TmvMethodHelper* c) {
           As<TStrings>(self)->LoadFromStream(As<TStream>(ObjectArg(c, 0)));
           return Variant();
         });
  Method(strings, "procedure SaveToFile(const FileName: string)",
         [](TObject* self, TmvMethodHelper* c) {
           As<TStrings>(self)->SaveToFile(StrArg(c, 0));
           return Variant();
         });
  // CurIndex and NewIndex share one type in the signature but are still two arguments, at
  // positions 0 and 1.
  Method(strings, "procedure Move(CurIndex, NewIndex: Integer)",
         [](TObject* self, TmvMethodHelper* c) {
           As<TStrings>(self)->Move(IntArg(c, 0), IntArg(c, 1));
           return Variant();
         });
  Method(strings, "procedure SaveToStream(Stream: TStream)", [](TObject* self, TmvMethodHelper* c) {
    As<TStrings>(self)->SaveToStream(As<TStream>(ObjectArg(c, 0)));
    return Variant();
  });
}

// Adds the properties of TStrings to the same class variable that DeclareStringsMethods has
// filled. Text setters convert with VarToStr, so a script may also assign a number.
void DeclareStringsProperties(TmvClassVariable* strings) {
  // Holds the whole list as one line, with quotes around items that need them: the items a and b c
  // read as a,"b c". Assigning such a text replaces the list.
  Property(
      strings, "CommaText", "string",
      [](TObject* self) { return Variant(As<TStrings>(self)->CommaText()); },
      [](TObject* self, const Variant& v) { As<TStrings>(self)->SetCommaText(VarToStr(v)); });
  Property(strings, "Count", "Integer",
           [](TObject* self) { return Variant(As<TStrings>(self)->Count()); });
  // For a line such as color=red, Names gives color by line index, while Values further down gives
  // red by name. There is no setter, so a name is changed through the line itself.
  IndexedProperty(
      strings, "Names", "Integer", "string",
      [](TObject* self, TmvMethodHelper* c) {
        return Variant(As<TStrings>(self)->Names(IntArg(c, 0)));
      },
      nullptr);
  IndexedProperty(
      strings, "Objects", "Integer", "TObject",
      [](TObject* self, TmvMethodHelper* c) {
        return mvObjectToVariant(As<TStrings>(self)->Objects(IntArg(c, 0)));
      },
      [](TObject* self, TmvMethodHelper* c) {
        As<TStrings>(self)->SetObjects(IntArg(c, 0), ObjectArg(c, 1));
        return Variant();
      });
  // The index is a name and not a number, so argument 0 is read with StrArg in both directions; in
  // the setter the new value is argument 1.
  IndexedProperty(
      strings, "Values", "String", "string",
      [](TObject* self, TmvMethodHelper* c) {
        return Variant(As<TStrings>(self)->Values(StrArg(c, 0)));
      },
      [](TObject* self, TmvMethodHelper* c) {
        As<TStrings>(self)->SetValues(StrArg(c, 0), StrArg(c, 1));
        return Variant();
      });
  IndexedProperty(
      strings, "Strings", "Integer", "string",
      [](TObject* self, TmvMethodHelper* c) {
        return Variant(As<TStrings>(self)->Strings(IntArg(c, 0)));
      },
      [](TObject* self, TmvMethodHelper* c) {
        As<TStrings>(self)->SetStrings(IntArg(c, 0), StrArg(c, 1));
        return Variant();
      },
      true);
  Property(
      strings, "Text", "string", [](TObject* self) { return Variant(As<TStrings>(self)->Text()); },
      [](TObject* self, const Variant& v) { As<TStrings>(self)->SetText(VarToStr(v)); });
}

void DeclareStringList(TmvScript* script) {
  TmvClassVariable* list = script->DeclareClass(TStringList::StaticClass(), "TStrings");
  // Index is a var parameter: its incoming value is ignored, and the result is written back with
  // SetArgValue once Find has returned. The list must be sorted for the search to work. If the
  // text is missing, Index is the place where it would be inserted: in a list of a and c, looking
  // for b gives False and 1.
  Method(list, "function Find(s: String; var Index: Integer): Boolean",
         [](TObject* self, TmvMethodHelper* c) {
           Integer index = 0;
           const bool found = As<TStringList>(self)->Find(StrArg(c, 0), index);
           c->SetArgValue(1, index);
           return Variant(found);
         });
  Method(list, "procedure Sort", [](TObject* self, TmvMethodHelper*) {
    As<TStringList>(self)->Sort();
    return Variant();
  });
  // The enumeration travels as an Integer, so the names declared for TDuplicates in the module's
  // constructor must stay in the order of the runtime's own values.
  Property(
      list, "Duplicates", "TDuplicates",
      [](TObject* self) {
        return Variant(static_cast<Integer>(As<TStringList>(self)->Duplicates()));
      },
      [](TObject* self, const Variant& v) {
        const auto value = static_cast<Integer>(v);
        // The check comes before the cast, so that a number outside the enumeration is refused and
        // never stored: 2 is dupError and passes, 3 raises ERangeError.
        if (value < dupIgnore || value > dupError)
          throw ERangeError("Range check error");
        As<TStringList>(self)->SetDuplicates(static_cast<TDuplicates>(value));
      });
  Property(
      list, "Sorted", "Boolean",
      [](TObject* self) { return Variant(As<TStringList>(self)->Sorted()); },
      [](TObject* self, const Variant& v) {
        As<TStringList>(self)->SetSorted(static_cast<bool>(v));
      });
}

// Adds the members common to streams to the class variable of TStream, from which the file and
// memory streams descend.
void DeclareStreamMethods(TmvClassVariable* stream) {
  Method(stream, "function Read(var Buffer: string; Count: Longint): Longint",
         [](TObject* self, TmvMethodHelper* c) {
           // A negative Count becomes 0, since the buffer size below is unsigned and would
           // otherwise turn into a huge length.
           const Integer count = std::max(0, IntArg(c, 1));
           AnsiString buffer(static_cast<std::size_t>(count), '\0');
           const LongInt read = As<TStream>(self)->Read(buffer.data(), count);
           // The buffer is cut to what was really read, so no padding zeros reach the script: with
           // Count 10 and 4 bytes left, Buffer becomes a 4-character text and the result is 4. If
           // Read reports a negative number, Buffer is empty and the script still gets that
           // number.
           buffer.resize(static_cast<std::size_t>(std::max(0, read)));
           c->SetArgValue(0, buffer);
           return Variant(read);
         });
  // Never more than the text holds: the bytes past its end are not the script's.
  Method(stream, "function Write(Buffer: string; Count: Longint): Longint",
         [](TObject* self, TmvMethodHelper* c) {
           const AnsiString buffer = StrArg(c, 0);
           // With the text abc, a Count of 10 writes 3 bytes and a Count of -1 writes none.
           const Integer count = std::clamp(IntArg(c, 1), 0, static_cast<Integer>(buffer.size()));
           return Variant(As<TStream>(self)->Write(buffer.data(), count));
         });
  // Offset may be negative when counted from the current position or the end: in a stream of 10
  // bytes, Seek(-4, soFromEnd) moves to position 6 and returns 6.
  Method(stream, "function Seek(Offset: Longint; Origin: Word): Longint",
         [](TObject* self, TmvMethodHelper* c) {
           return Variant(static_cast<Integer>(
               As<TStream>(self)->Seek(IntArg(c, 0), static_cast<Word>(IntArg(c, 1)))));
         });
  // The stream the script calls is the destination and argument 0 the source, so the bytes flow
  // from Source into this object.
  Method(stream, "function CopyFrom(Source: TStream; Count: Longint): Longint",
         [](TObject* self, TmvMethodHelper* c) {
           return Variant(static_cast<Integer>(
               As<TStream>(self)->CopyFrom(As<TStream>(ObjectArg(c, 0)), IntArg(c, 1))));
         });
  // Assigning Position moves the stream, as Seek from the beginning does. Size below has no
  // setter, so scripts can read it but not set it.
  Property(
      stream, "Position", "Longint",
      [](TObject* self) { return Variant(static_cast<Int64>(As<TStream>(self)->Position())); },
      [](TObject* self, const Variant& v) {
        As<TStream>(self)->SetPosition(static_cast<Int64>(v));
      });
  Property(stream, "Size", "Longint",
           [](TObject* self) { return Variant(static_cast<Int64>(As<TStream>(self)->Size())); });
}

// TStream is declared first with its members, then its two descendants, which add just what is
// special to them.
void DeclareStreams(TmvScript* script) {
  DeclareStreamMethods(script->DeclareClass(TStream::StaticClass(), "TObject"));
  TmvClassVariable* file = script->DeclareClass(TFileStream::StaticClass(), "TStream");
  // The file stream is built directly with new, because it needs a name and a mode; for the same
  // reason it is absent from the classes registered in the module's constructor. Mode is narrowed
  // to a Word, which fmCreate, 65535, fills exactly.
  Constructor(
      file, "constructor Create(Filename: String; Mode: Word)", [](TObject*, TmvMethodHelper* c) {
        return mvObjectToVariant(new TFileStream(StrArg(c, 0), static_cast<Word>(IntArg(c, 1))));
      });
  TmvClassVariable* memory = script->DeclareClass(TMemoryStream::StaticClass(), "TStream");
  Method(memory, "procedure Clear", [](TObject* self, TmvMethodHelper*) {
    As<TMemoryStream>(self)->Clear();
    return Variant();
  });
  Method(memory, "procedure LoadFromStream(Stream: TStream)",
         [](TObject* self, TmvMethodHelper* c) {
           As<TMemoryStream>(self)->LoadFromStream(As<TStream>(ObjectArg(c, 0)));
           return Variant();
         });
  Method(memory, "procedure LoadFromFile(Filename: String)", [](TObject* self, TmvMethodHelper* c) {
    As<TMemoryStream>(self)->LoadFromFile(StrArg(c, 0));
    return Variant();
  });
  Method(memory, "procedure SaveToStream(Stream: TStream)", [](TObject* self, TmvMethodHelper* c) {
    As<TMemoryStream>(self)->SaveToStream(As<TStream>(ObjectArg(c, 0)));
    return Variant();
  });
  Method(memory, "procedure SaveToFile(Filename: String)", [](TObject* self, TmvMethodHelper* c) {
    As<TMemoryStream>(self)->SaveToFile(StrArg(c, 0));
    return Variant();
  });
}

// Declares TComponent with a constructor that takes an owner, unlike the parameterless one of
// TObject.
void DeclareComponentClass(TmvScript* script) {
  TmvClassVariable* component = script->DeclareClass(TComponent::StaticClass(), "TPersistent");
  Constructor(component, "constructor Create(AOwner: TComponent)",
              [](TObject*, TmvMethodHelper* c) {
                // The owner is handed to CreateNamed along with the class. It may be nil; the
                // script then has to free the component itself, while a component with an owner is
                // freed together with that owner.
                return mvObjectToVariant(CreateNamed(NamedClass(c, TComponent::StaticClass()),
                                                     AsOrNil<TComponent>(ObjectArg(c, 0))));
              });
  Property(component, "Owner", "TComponent",
           [](TObject* self) { return mvObjectToVariant(As<TComponent>(self)->Owner()); });
}

// Adds the constructor and the tree operations of an XML item. AddItem and InsertItem take an item
// the script already has, while Add needs none and returns an item to go on with.
void DeclareXMLItemMembers(TmvClassVariable* item) {
  // Builds a TmvXMLItem whatever class the call names, unlike the constructors that go through
  // CreateNamed.
  Constructor(item, "constructor Create",
              [](TObject*, TmvMethodHelper*) { return mvObjectToVariant(new TmvXMLItem()); });
  Method(item, "procedure AddItem(Item: TmvXMLItem)", [](TObject* self, TmvMethodHelper* c) {
    As<TmvXMLItem>(self)->AddItem(As<TmvXMLItem>(ObjectArg(c, 0)));
    return Variant();
  });
  Method(item, "procedure Clear", [](TObject* self, TmvMethodHelper*) {
    As<TmvXMLItem>(self)->Clear();
    return Variant();
  });
  Method(item, "procedure InsertItem(Index: Integer; Item: TmvXMLItem)",
         [](TObject* self, TmvMethodHelper* c) {
           As<TmvXMLItem>(self)->InsertItem(IntArg(c, 0), As<TmvXMLItem>(ObjectArg(c, 1)));
           return Variant();
         });
  Method(item, "function Add: TmvXMLItem", [](TObject* self, TmvMethodHelper*) {
    return mvObjectToVariant(As<TmvXMLItem>(self)->Add());
  });
  // The result is an Integer, whereas FindItem below returns the item itself, ready for further
  // member access.
  Method(item, "function Find(const Name: String): Integer", [](TObject* self, TmvMethodHelper* c) {
    return Variant(As<TmvXMLItem>(self)->Find(StrArg(c, 0)));
  });
  Method(item, "function FindItem(const Name: String): TmvXMLItem",
         [](TObject* self, TmvMethodHelper* c) {
           return mvObjectToVariant(As<TmvXMLItem>(self)->FindItem(StrArg(c, 0)));
         });
  Method(item, "function Root: TmvXMLItem", [](TObject* self, TmvMethodHelper*) {
    return mvObjectToVariant(As<TmvXMLItem>(self)->Root());
  });
}

// Adds the properties of an XML item. Data, Name and Text are plain fields of the item, so an
// assignment just stores the converted value; Prop goes through a setter method.
void DeclareXMLItemProperties(TmvClassVariable* item) {
  Property(
      item, "Data", "Integer", [](TObject* self) { return Variant(As<TmvXMLItem>(self)->Data); },
      [](TObject* self, const Variant& v) {
        As<TmvXMLItem>(self)->Data = static_cast<Integer>(v);
      });
  Property(item, "Count", "Integer",
           [](TObject* self) { return Variant(As<TmvXMLItem>(self)->Count()); });
  // Read-only by index: the children are changed through Add, AddItem, InsertItem and Clear.
  IndexedProperty(
      item, "Items", "Integer", "TmvXMLItem",
      [](TObject* self, TmvMethodHelper* c) {
        return mvObjectToVariant(As<TmvXMLItem>(self)->Items(IntArg(c, 0)));
      },
      nullptr, true);
  // Indexed by a property name: reading passes the name alone, and writing passes the name as
  // argument 0 and the text as argument 1.
  IndexedProperty(
      item, "Prop", "String", "String",
      [](TObject* self, TmvMethodHelper* c) {
        return Variant(As<TmvXMLItem>(self)->Prop(StrArg(c, 0)));
      },
      [](TObject* self, TmvMethodHelper* c) {
        As<TmvXMLItem>(self)->SetProp(StrArg(c, 0), StrArg(c, 1));
        return Variant();
      });
  Property(
      item, "Name", "String", [](TObject* self) { return Variant(As<TmvXMLItem>(self)->Name); },
      [](TObject* self, const Variant& v) { As<TmvXMLItem>(self)->Name = VarToStr(v); });
  // Has no setter, so a script cannot move an item by assigning its parent.
  Property(item, "Parent", "TmvXMLItem",
           [](TObject* self) { return mvObjectToVariant(As<TmvXMLItem>(self)->Parent()); });
  Property(
      item, "Text", "String", [](TObject* self) { return Variant(As<TmvXMLItem>(self)->Text); },
      [](TObject* self, const Variant& v) { As<TmvXMLItem>(self)->Text = VarToStr(v); });
}

// Declares the document, which loads and saves an item tree through streams or files. Its result
// type TmvXMLItem is declared just before this function is called.
void DeclareXMLDocument(TmvScript* script) {
  TmvClassVariable* document = script->DeclareClass(TmvXMLDocument::StaticClass(), "TObject");
  Constructor(document, "constructor Create",
              [](TObject*, TmvMethodHelper*) { return mvObjectToVariant(new TmvXMLDocument()); });
  Method(document, "procedure SaveToStream(Stream: TStream)",
         [](TObject* self, TmvMethodHelper* c) {
           As<TmvXMLDocument>(self)->SaveToStream(As<TStream>(ObjectArg(c, 0)));
           return Variant();
         });
  Method(document, "procedure LoadFromStream(Stream: TStream)",
         [](TObject* self, TmvMethodHelper* c) {
           As<TmvXMLDocument>(self)->LoadFromStream(As<TStream>(ObjectArg(c, 0)));
           return Variant();
         });
  Method(document, "procedure SaveToFile(const FileName: String)",
         [](TObject* self, TmvMethodHelper* c) {
           As<TmvXMLDocument>(self)->SaveToFile(StrArg(c, 0));
           return Variant();
         });
  Method(document, "procedure LoadFromFile(const FileName: String)",
         [](TObject* self, TmvMethodHelper* c) {
           As<TmvXMLDocument>(self)->LoadFromFile(StrArg(c, 0));
           return Variant();
         });
  // Scripts reach the content of the document from here. The root cannot be replaced, but the item
  // returned can be changed through its own members.
  Property(document, "Root", "TmvXMLItem",
           [](TObject* self) { return mvObjectToVariant(As<TmvXMLDocument>(self)->Root()); });
}

}  // namespace

// Runs once per module object and fills the given script. The order matters where one declaration
// builds on another: DeclareObjectClasses comes before the descendants of its classes, and
// TStrings before TStringList.
TFunctions::TFunctions(TmvScript* script) : TmvRTTIModule(script) {
  RegisterCreatable<TObject, TPersistent, TCollectionItem, TCollection, TList, TStrings,
                    TStringList, TStream, TMemoryStream, TComponent, TmvXMLItem, TmvXMLDocument>();
  DeclareConsts(script, kConstants);
  // The names are numbered from 0 in the order written, which the setter of TStringList.Duplicates
  // relies on for its range check.
  script->DeclareEnum("TDuplicates", "dupIgnore, dupAccept, dupError");
  script->DeclareEnum("TPrinterOrientation", "poPortrait, poLandscape");
  DeclareObjectClasses(script);
  DeclareList(script);
  // The class is declared once and its variable passed to both functions, so methods and
  // properties end up on the same class. TmvXMLItem is handled in the same way below.
  TmvClassVariable* strings = script->DeclareClass(TStrings::StaticClass(), "TPersistent");
  DeclareStringsMethods(strings);
  DeclareStringsProperties(strings);
  DeclareStringList(script);
  DeclareStreams(script);
  DeclareComponentClass(script);
  TmvClassVariable* item = script->DeclareClass(TmvXMLItem::StaticClass(), "TObject");
  DeclareXMLItemMembers(item);
  DeclareXMLItemProperties(item);
  DeclareXMLDocument(script);
}

}  // namespace mv_iclassesrtti
