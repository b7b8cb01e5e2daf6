/*
 * Defines an instance's owned objects and component references on a filer, together with the
 * procedures that read and write them. DefinePublishedObjects walks the class-typed properties and
 * hands references to DefineReference and owned objects to DefineOwned. DefineOwned passes a
 * collection on whole and opens any other object through DefineObject, which comes back to
 * DefineOwned for deeper objects, so the path grows by a name and a dot per level. One walk serves
 * both directions. The procedures hold plain pointers to the objects, which must therefore still
 * exist when the filer runs them.
 */
#include "platform/runtime/NestedProperties.h"

#include "platform/runtime/Collections.h"
#include "platform/runtime/ComponentStreams.h"
#include "platform/runtime/Strings.h"
#include "platform/runtime/TypInfo.h"

namespace {

// Hands the values an owned object defines to its owner's filer, under the
// object's path.
class TPathFiler : public TFiler {
 public:
  TPathFiler(TFiler* owner, const AnsiString& path) : FOwner(owner), FPath(path) {}

  // Called while an owned object defines its own values: "Strings" under the path "Title." reaches
  // the owner as "Title.Strings". The procedures pass through unchanged.
  void DefineProperty(const AnsiString& name, const TReaderProc& readData,
                      const TWriterProc& writeData, bool hasData) override {
    FOwner->DefineProperty(FPath + name, readData, writeData, hasData);
  }
  void DefineBinaryProperty(const AnsiString& name, const TStreamProc& readData,
                            const TStreamProc& writeData, bool hasData) override {
    FOwner->DefineBinaryProperty(FPath + name, readData, writeData, hasData);
  }

 private:
  TFiler* FOwner;
  AnsiString FPath;
};

bool IsWriting(TFiler* filer) {
  return dynamic_cast<TWriter*>(filer) != nullptr;
}

bool IsOrdinal(TTypeKind kind) {
  return kind == tkInteger || kind == tkChar || kind == tkWChar || kind == tkSet ||
         kind == tkInt64 || kind == tkEnumeration;
}

// Whether the stream writer would store the value: the same rules as for
// the published values of the object itself.
bool HasStoredValue(const TPersistent* instance, PPropInfo prop) {
  if (!IsStoredProp(instance, prop))
    return false;
  const TTypeKind kind = RootType(prop->PropType)->Kind;
  // An ordinal property without a declared default is stored whatever its value, even 0; with one,
  // only a differing value is stored.
  if (IsOrdinal(kind))
    return !prop->HasDefault || GetOrdProp(instance, prop) != prop->DefaultValue;
  if (kind == tkVariant)
    return VarType(GetVariantProp(instance, prop)) != varEmpty;
  // Strings and floats have no default to compare with, so an empty string or a 0 is stored too.
  // Kinds not named here are left out.
  return kind == tkFloat || kind == tkString || kind == tkLString || kind == tkWString;
}

void WriteValue(TWriter* writer, const TPersistent* instance, PPropInfo prop) {
  const PTypeInfo type = RootType(prop->PropType);
  switch (type->Kind) {
    case tkEnumeration:
      // Stored by name, so the stream does not depend on the order of the enumeration's values.
      // ReadValue must keep a matching branch for each kind written here.
      writer->WriteIdent(GetEnumName(type, GetOrdProp(instance, prop)));
      break;
    case tkFloat:
      writer->WriteFloat(GetFloatProp(instance, prop));
      break;
    case tkWString:
      writer->WriteWideString(GetWideStrProp(instance, prop));
      break;
    case tkVariant:
      writer->WriteVariant(GetVariantProp(instance, prop));
      break;
    case tkString:
    case tkLString:
      writer->WriteString(GetStrProp(instance, prop));
      break;
    default:
      // Characters and sets also come here and are stored as their ordinal number.
      writer->WriteInteger(GetOrdProp(instance, prop));
  }
}

void ReadValue(TReader* reader, TPersistent* instance, PPropInfo prop) {
  const PTypeInfo type = RootType(prop->PropType);
  switch (type->Kind) {
    case tkEnumeration: {
      const Integer value = GetEnumValue(type, reader->ReadIdent());
      // A name the enumeration does not have raises before the property is touched, so its old
      // value stays.
      if (value < 0)
        throw EReadError("Invalid property value");
      SetOrdProp(instance, prop, value);
      break;
    }
    case tkFloat:
      SetFloatProp(instance, prop, reader->ReadFloat());
      break;
    case tkWString:
      SetWideStrProp(instance, prop, reader->ReadWideString());
      break;
    case tkVariant:
      SetVariantProp(instance, prop, reader->ReadVariant());
      break;
    case tkString:
    case tkLString:
      SetStrProp(instance, prop, reader->ReadString());
      break;
    default:
      SetOrdProp(instance, prop, reader->ReadInteger());
  }
}

// The lines of a plain string list, as the list "Strings".
void DefineLines(TFiler* filer, TStrings* lines) {
  filer->DefineProperty(
      "Strings",
      [lines](TReader* reader) {
        WithUpdate(*lines, [&] {
          // The stream's lines replace those already present; without this, lines set by a
          // constructor would remain in front of them.
          lines->Clear();
          reader->ReadListBegin();
          while (!reader->EndOfList())
            lines->Add(reader->ReadString());
          reader->ReadListEnd();
        });
      },
      [lines](TWriter* writer) {
        writer->WriteListBegin();
        for (Integer i = 0; i < lines->Count(); ++i)
          writer->WriteString(lines->Strings(i));
        writer->WriteListEnd();
      },
      lines->Count() > 0);
}

// The items of an owned collection, under its name.
void DefineCollection(TFiler* filer, const AnsiString& name, TCollection* collection) {
  filer->DefineProperty(
      name, [collection](TReader* reader) { reader->ReadCollection(collection); },
      [collection](TWriter* writer) { writer->WriteCollection(collection); },
      collection->Count() > 0);
}

// Declared ahead because DefineOwned and DefineObject reach each other in turn.
void DefineObject(TFiler* filer, const AnsiString& path, TPersistent* object,
                  TPersistent* ancestor);

// An owned object under the property's name: a collection as a whole, any
// other object value by value.
void DefineOwned(TFiler* filer, const AnsiString& name, TPersistent* object,
                 TPersistent* ancestor) {
  // The dot is added here alone, so every path given to DefineObject already ends in one and
  // property names can simply be appended.
  if (auto* collection = dynamic_cast<TCollection*>(object))
    DefineCollection(filer, name, collection);
  else
    DefineObject(filer, name + ".", object, ancestor);
}

bool IsReference(PPropInfo prop) {
  // Decided by the property's declared class, not by the object it holds, so a reference that is
  // still nil is recognised and can be filled by a reader.
  return RootType(prop->PropType)->ClassType->InheritsFrom(TComponent::StaticClass());
}

// A component the instance refers to, by its name.
void DefineReference(TFiler* filer, const AnsiString& name, TPersistent* instance, PPropInfo prop) {
  const bool writing = IsWriting(filer);
  const auto* component = dynamic_cast<const TComponent*>(GetObjectProp(instance, prop));
  // A component without a name could not be found again, so the reference is not stored. The
  // writer procedure below uses component unchecked and relies on hasData being false when it is
  // nil.
  const bool hasData =
      writing && component && !component->Name().empty() && IsStoredProp(instance, prop);
  filer->DefineProperty(
      name,
      [instance, prop](TReader* reader) {
        const AnsiString name = reader->ReadIdent();
        TComponent* root = reader->LookupRoot();
        // The search runs when the value is read, so the component must exist by then; a failed
        // search raises at once rather than being put off. The root is compared separately, which
        // lets a component refer to the root itself.
        TComponent* found = root ? root->FindComponent(name) : nullptr;
        if (!found && root && SameText(root->Name(), name))
          found = root;
        if (!found)
          throw EReadError("Component " + name + " of property " + prop->Name + " not found");
        SetObjectProp(instance, prop, found);
      },
      [component](TWriter* writer) { writer->WriteIdent(component->Name()); }, hasData);
}

// The published values and the defined ones of an owned object, and of the
// objects it owns in turn.
void DefineObjectProperties(TFiler* filer, const AnsiString& path, TPersistent* object,
                            TPersistent* ancestor) {
  const bool writing = IsWriting(filer);
  for (PPropInfo prop : GetPropList(object, tkProperties())) {
    // A property that cannot be set is passed over, as a reader could not restore it. Class-typed
    // ones wait for the second loop.
    if (!prop->IsReadable() || prop->Kind() == tkClass || !prop->IsWritable())
      continue;
    filer->DefineProperty(
        path + prop->Name, [object, prop](TReader* reader) { ReadValue(reader, object, prop); },
        [object, prop](TWriter* writer) { WriteValue(writer, object, prop); },
        writing && HasStoredValue(object, prop));
  }
  for (PPropInfo prop : GetPropList(object, TTypeKinds{tkClass})) {
    if (IsReference(prop)) {
      if (prop->IsWritable() && (!writing || IsStoredProp(object, prop)))
        DefineReference(filer, path + prop->Name, object, prop);
      continue;
    }
    auto* nested = dynamic_cast<TPersistent*>(GetObjectProp(object, prop));
    // No check for IsWritable here: the owned object already exists and is filled in place, never
    // replaced. A component held in a property of a broader declared class is passed over.
    if (nested && !dynamic_cast<TComponent*>(nested) && (!writing || IsStoredProp(object, prop)))
      DefineOwned(filer, path + prop->Name, nested,
                  ancestor ? dynamic_cast<TPersistent*>(GetObjectProp(ancestor, prop)) : nullptr);
  }
}

void DefineObject(TFiler* filer, const AnsiString& path, TPersistent* object,
                  TPersistent* ancestor) {
  DefineObjectProperties(filer, path, object, ancestor);
  TPathFiler nested(filer, path);
  // The path filer starts with none of its owner's context, so ancestor and roots are set before
  // the object defines anything through it.
  nested.SetAncestor(ancestor);
  nested.SetRoot(filer->Root());
  nested.SetLookupRoot(filer->LookupRoot());
  // The exact class is compared, so a descendant of TStringList defines its values through its own
  // DefineProperties.
  if (object->ClassType() == TStringList::StaticClass())
    DefineLines(&nested, static_cast<TStrings*>(object));
  else
    nested.DefinePropertiesOf(object);
}

}  // namespace

void DefinePublishedObjects(TFiler* filer, TPersistent* instance) {
  // Covers class-typed properties only, as the second loop of DefineObjectProperties does, but
  // with bare names, since the instance is the top of the path.
  for (PPropInfo prop : GetPropList(instance, TTypeKinds{tkClass})) {
    // The stored rules decide what is written; a reader takes whatever the
    // stream holds.
    if (!prop->IsReadable() || (IsWriting(filer) && !IsStoredProp(instance, prop)))
      continue;
    if (IsReference(prop)) {
      if (prop->IsWritable())
        DefineReference(filer, prop->Name, instance, prop);
      continue;
    }
    auto* nested = dynamic_cast<TPersistent*>(GetObjectProp(instance, prop));
    // A nil object offers nothing to write and nothing to read into.
    if (!nested || dynamic_cast<TComponent*>(nested))
      continue;
    // The ancestor's object in the same property accompanies the nested one, or nil when the filer
    // has no ancestor.
    TPersistent* ancestor = filer->Ancestor()
                                ? dynamic_cast<TPersistent*>(GetObjectProp(filer->Ancestor(), prop))
                                : nullptr;
    DefineOwned(filer, prop->Name, nested, ancestor);
  }
}
