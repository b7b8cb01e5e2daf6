// A table-driven round trip of components through component streams, and
// their properties reached by name through the property registry, as the
// script adapters and the designer's inspector reach them.
//
// A path names a property by its registry names: "Title.Caption" inside an
// owned object, "Columns[1].Width" inside an item of an owned collection.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/runtime/Collections.h"
#include "platform/runtime/ComponentStreams.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/SysUtils.h"
#include "platform/runtime/TypInfo.h"

namespace stream_table {

// The object a step of a path leads to: "Name" or "Name[index]".
inline TObject* Step(TObject* holder, const AnsiString& step) {
  const std::size_t bracket = step.find('[');
  TObject* value = GetObjectProp(holder, FindPropInfo(holder, step.substr(0, bracket)));
  if (bracket == AnsiString::npos)
    return value;
  const Integer index = StrToInt(step.substr(bracket + 1, step.size() - bracket - 2));
  return dynamic_cast<TCollection*>(value)->Items(index);
}

// The property a path ends in; holder becomes the object that has it.
inline PPropInfo Resolve(TObject*& holder, const AnsiString& path) {
  std::size_t start = 0;
  for (std::size_t dot; (dot = path.find('.', start)) != AnsiString::npos; start = dot + 1)
    holder = Step(holder, path.substr(start, dot - start));
  return FindPropInfo(holder, path.substr(start));
}

// The value of a plain property as text.
inline AnsiString TextOf(TObject* holder, PPropInfo prop) {
  const PTypeInfo type = RootType(prop->PropType);
  switch (type->Kind) {
    case tkEnumeration:
      return GetEnumName(type, GetOrdProp(holder, prop));
    case tkSet:
      return SetToString(type, GetOrdProp(holder, prop), true);
    case tkFloat:
      return FloatToStr(GetFloatProp(holder, prop));
    case tkLString:
    case tkString:
      return GetStrProp(holder, prop);
    case tkVariant:
      return VarToStr(GetVariantProp(holder, prop));
    default:
      return IntToStr(GetOrdProp(holder, prop));
  }
}

// Sets a property by its path from text: a list by its lines, a reference
// by the name of a component of root.
inline void SetByName(TComponent* root, TObject* subject, const AnsiString& path,
                      const AnsiString& value) {
  TObject* holder = subject;
  PPropInfo prop = Resolve(holder, path);
  switch (RootType(prop->PropType)->Kind) {
    case tkEnumeration:
      SetEnumProp(holder, prop->Name, value);
      break;
    case tkSet:
      SetSetProp(holder, prop->Name, value);
      break;
    case tkFloat:
      SetFloatProp(holder, prop, StrToFloat(value));
      break;
    case tkLString:
    case tkString:
      SetStrProp(holder, prop, value);
      break;
    case tkVariant:
      SetVariantProp(holder, prop, Variant(value));
      break;
    case tkClass:
      if (auto* lines = dynamic_cast<TStrings*>(GetObjectProp(holder, prop)))
        lines->SetText(value);
      else
        SetObjectProp(holder, prop, root->FindComponent(value));
      break;
    default:
      SetOrdProp(holder, prop, StrToInt64(value));
  }
}

// How a test sees an object value that stores itself in its own form (a
// list of conditions, say): the name it is stored under and its text; an
// empty name for any other object.
using TSpecialText = std::function<std::pair<std::string, std::string>(TObject* value)>;

struct TProfileRules {
  // Properties that only mirror values stored elsewhere: never compared.
  std::set<std::string> Mirrors;
  TSpecialText Special;
};

// Every stored value of the object as text, by the name it is stored
// under: a list's lines under "<name>.Strings", a collection's item count
// under its name and each item's values under "<name>[<index>].", a nested
// object's values under "<name>.<value>", a reference by the component's
// name.
inline void Profile(TObject* object, const std::string& prefix, const TProfileRules& rules,
                    std::map<std::string, std::string>& out) {
  for (PPropInfo prop : GetPropList(object, tkProperties())) {
    if (!prop->IsReadable() || rules.Mirrors.count(prop->Name))
      continue;
    const std::string path = prefix + prop->Name;
    if (prop->Kind() != tkClass) {
      if (prop->IsWritable())
        out[path] = TextOf(object, prop);
      continue;
    }
    TObject* value = GetObjectProp(object, prop);
    if (RootType(prop->PropType)->ClassType->InheritsFrom(TComponent::StaticClass())) {
      auto* component = dynamic_cast<TComponent*>(value);
      out[path] = component ? component->Name() : AnsiString();
    } else if (auto special =
                   rules.Special ? rules.Special(value) : std::pair<std::string, std::string>();
               !special.first.empty()) {
      out[path + special.first] = special.second;
    } else if (auto* lines = dynamic_cast<TStrings*>(value)) {
      out[path + ".Strings"] = lines->Text();
    } else if (auto* collection = dynamic_cast<TCollection*>(value)) {
      out[path] = std::to_string(collection->Count()) + " items";
      for (Integer i = 0; i < collection->Count(); ++i)
        Profile(collection->Items(i), path + "[" + std::to_string(i) + "].", rules, out);
    } else if (value) {
      Profile(value, path + ".", rules, out);
    }
  }
}

inline std::map<std::string, std::string> Profile(TObject* object, const TProfileRules& rules) {
  std::map<std::string, std::string> out;
  Profile(object, "", rules, out);
  return out;
}

// The records of a stored object: each name with the bytes of its value.
using TRecords = std::vector<std::pair<std::string, std::string>>;

inline TRecords Write(TComponent* root, TPersistent* subject) {
  TMemoryStream stream;
  TWriter writer(&stream);
  writer.SetRoot(root);
  writer.WriteProperties(subject);
  writer.WriteListEnd();
  stream.SetPosition(0);
  TReader reader(&stream);
  TRecords records;
  while (!reader.EndOfList()) {
    const AnsiString name = reader.ReadPropName();
    const Int64 start = stream.Position();
    reader.SkipValue();
    records.emplace_back(name, std::string(static_cast<const char*>(stream.Memory()) + start,
                                           static_cast<std::size_t>(stream.Position() - start)));
  }
  return records;
}

// Reads the records into subject as a form loader does; Loaded runs when
// the caller has nothing more to read.
inline void Read(TComponent* root, TComponent* subject, const TRecords& records,
                 bool finish = true) {
  TMemoryStream stream;
  {
    TWriter writer(&stream);
    for (const auto& [name, value] : records) {
      writer.WritePropName(name);
      writer.Write(value.data(), static_cast<LongInt>(value.size()));
    }
    writer.WriteListEnd();
  }
  stream.SetPosition(0);
  TReader reader(&stream);
  reader.SetRoot(root);
  subject->SetLoading(true);
  while (!reader.EndOfList())
    reader.ReadProperty(subject);
  if (finish)
    subject->Loaded();
}

inline std::set<std::string> NamesOf(const TRecords& records) {
  std::set<std::string> names;
  for (const auto& record : records)
    names.insert(record.first);
  return names;
}

// One row of the table: the component under test, made among the
// components it may refer to.
struct TStreamCase {
  const char* Title;
  std::function<TComponent*(TComponent* root)> Create;
  // Set through the registry, in this order.
  std::vector<std::pair<const char*, const char*>> Values;
  // The names of the records the stream holds.
  std::set<std::string> Written;
  // Further properties the class publishes (events, read-only values).
  std::vector<const char*> Published;
  // Set, but not stored by the rules: read back at their defaults.
  std::set<std::string> NotStored;
  // Values that follow others until set (a colour that follows the
  // component's): left out of the check of a partly read stream. A name
  // that ends in "[" or "." stands for all the names it begins.
  std::set<std::string> Follow;
};

inline std::string Names(const std::set<std::string>& names) {
  std::string text;
  for (const std::string& name : names)
    text += name + " ";
  return text;
}

// Each component with its values set is written, read into a new one and
// compared value by value; the stream holds exactly the records named.
// Then a stream of only some of the records: the others keep their
// defaults.
inline void RoundTrip(const TStreamCase& c,
                      const std::function<std::unique_ptr<TComponent>()>& makeRoot,
                      const TProfileRules& rules = {}) {
  SCOPED_TRACE(c.Title);
  std::map<std::string, std::string> defaults;
  {
    auto root = makeRoot();
    defaults = Profile(c.Create(root.get()), rules);
  }

  std::map<std::string, std::string> expected;
  TRecords records;
  {
    auto root = makeRoot();
    TComponent* subject = c.Create(root.get());
    for (const auto& [name, value] : c.Values)
      SetByName(root.get(), subject, name, value);
    for (const char* name : c.Published) {
      TObject* holder = subject;
      EXPECT_NO_THROW(Resolve(holder, name)) << name;
    }
    expected = Profile(subject, rules);
    records = Write(root.get(), subject);
  }
  std::set<std::string> written;
  for (const auto& [name, value] : records) {
    if (expected.count(name))
      written.insert(name);
    for (const std::string& mirror : rules.Mirrors)
      EXPECT_NE(name.rfind(mirror + ".", 0), 0u) << name;
  }
  EXPECT_EQ(Names(written), Names(c.Written));
  for (const auto& [path, value] : c.Values)
    for (const std::string& name :
         {std::string(path), std::string(path) + ".Strings", std::string(path) + ".Data"})
      if (expected.count(name) && !c.NotStored.count(name)) {
        EXPECT_NE(expected[name], defaults[name]) << name << " is at its default";
      }
  for (const std::string& name : c.NotStored)
    expected[name] = defaults[name];

  {
    auto root = makeRoot();
    TComponent* subject = c.Create(root.get());
    Read(root.get(), subject, records);
    for (const auto& [name, value] : Profile(subject, rules))
      EXPECT_EQ(value, expected[name]) << name;
  }

  // Only the first half of the records.
  TRecords some;
  std::set<std::string> kept;
  for (const auto& record : records)
    if (expected.count(record.first) && kept.size() < c.Written.size() / 2 + 1) {
      some.push_back(record);
      kept.insert(record.first);
    }
  auto root = makeRoot();
  TComponent* subject = c.Create(root.get());
  Read(root.get(), subject, some);
  for (const auto& [name, value] : Profile(subject, rules)) {
    bool follows = false;
    for (const std::string& entry : c.Follow)
      follows = follows || name == entry ||
                ((entry.back() == '[' || entry.back() == '.') && name.rfind(entry, 0) == 0);
    if (follows)
      continue;
    bool read = false;
    for (const std::string& record : kept)
      read = read || name == record || name.rfind(record + "[", 0) == 0 ||
             name.rfind(record + ".", 0) == 0;
    EXPECT_EQ(value, read ? expected[name] : defaults[name]) << name;
  }
}

}  // namespace stream_table
