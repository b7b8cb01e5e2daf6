/*
 * Turns report objects into XML attributes and back by walking their published properties. Writing
 * compares an object with an ancestor in PropertiesToText and leaves out most of what is equal, so
 * reading has to start from an object that already holds the ancestor's values. Reading cuts a
 * text into name and value pairs, applies them in order, and queues component references in
 * FFixups until the objects they name exist. CreateObjectFromBase takes a shorter way for many
 * objects sharing one base text, parsed once into steps. Owner is the root for resolving
 * references, and LegacyEncoding decides how strings are decoded.
 */
#include "report/engine/ktxXMLSerializer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <typeinfo>
#include <utility>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/ComponentStreams.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxUtils.h"
#include "report/engine/ktxWideStrings.h"

namespace {

bool IsOrdinalKind(TTypeKind kind) {
  return kind == tkInteger || kind == tkChar || kind == tkEnumeration || kind == tkSet ||
         kind == tkWChar;
}

// Reports are treated apart in reading: a Name attribute is not applied to them, and the reading
// methods do not call Loaded() on them.
bool IsReport(const TObject* obj) {
  return obj->ClassType()->InheritsFrom(TktxReport::StaticClass());
}

// The list text without its last line break.
template <class S>
S TextWithoutLastBreak(S text) {
  // Takes off one CR LF pair at most: "a" followed by two breaks keeps the first, so a blank last
  // line survives. A lone LF stays.
  if (text.size() >= 2 && text[text.size() - 2] == '\r' && text.back() == '\n')
    text.resize(text.size() - 2);
  return text;
}

// FloatToStr's text, without its slow exact expansion for the common value:
// a double whose shortest decimal form has at most 15 significant digits
// (rounding such a value to 15 digits gives that form). Others go to
// FloatToStr.
AnsiString FloatText(Extended value) {
  // A value with more precision than a double fails the comparison, and so does NaN, which is
  // unequal to itself. Infinity passes it and needs the second test.
  const double d = static_cast<double>(value);
  if (d != value || !std::isfinite(d))
    return FloatToStr(value);
  // Plus and minus zero both give "0"; further down the sign bit of minus zero would produce "-0".
  if (d == 0)
    return "0";
  char buffer[40];
  const auto written =
      std::to_chars(buffer, buffer + sizeof buffer, std::fabs(d), std::chars_format::scientific);
  const char* e = std::find(buffer, written.ptr, 'e');  // "d.ddde+XX"
  char digits[20];
  Integer count = 0;
  for (const char* c = buffer; c < e; ++c)
    if (*c != '.') {
      // A sixteenth digit means the short form is not enough: 0.1 + 0.2 as a double is
      // 0.30000000000000004, 17 digits, and goes to FloatToStr.
      if (count == 15)
        return FloatToStr(value);
      digits[count++] = *c;
    }
  // The decimal point stands after `point` digits (as in a float record).
  Integer exponent = 0;
  // std::from_chars accepts a minus sign but no plus, so "e+02" is read from the digit behind the
  // plus and "e-05" from its minus.
  std::from_chars(e + (e[1] == '+' ? 2 : 1), written.ptr, exponent);
  // 123.45 is written as "1.2345e+02", so exponent is 2 and point is 3: three digits stand before
  // the separator and "45" after it.
  const Integer point = exponent + 1;
  AnsiString text;
  if (std::signbit(d))
    text += '-';
  const char separator = FormatSettings.DecimalSeparator;
  // Very large and very small values take the exponent form. 1e15 has point 16 and becomes "1E15",
  // while 1e14 has point 15 and is written out. At the small end 0.00001 has point -4 and stays a
  // plain decimal, while 0.000001 has point -5 and becomes "1E-6".
  if (point > 15 || point < -4) {
    text += digits[0];
    if (count > 1) {
      text += separator;
      text.append(digits + 1, size_t(count - 1));
    }
    text += 'E';
    if (point - 1 < 0)
      text += '-';
    return text + std::to_string(std::abs(point - 1));
  }
  // Values below 1 need zeros between the separator and the first digit: 0.05 has point -1, so one
  // zero is put in before the "5".
  if (point <= 0) {
    text += '0';
    text += separator;
    text.append(size_t(-point), '0');
    text.append(digits, size_t(count));
    return text;
  }
  // Whole numbers whose short form dropped trailing zeros get them back: 1200 has the digits "12"
  // and point 4, so two zeros follow.
  text.append(digits, size_t(std::min(count, point)));
  if (count < point)
    text.append(size_t(point - count), '0');
  if (count > point) {
    text += separator;
    text.append(digits + point, size_t(count - point));
  }
  return text;
}

void AppendAttribute(AnsiString& out, const AnsiString& prefix, const AnsiString& name,
                     const AnsiString& value) {
  out += ' ';
  out += prefix;
  out += name;
  out += "=\"";
  out += value;
  out += '"';
}

// The font's published properties, as templates store them ("Font.Name",
// "Font.Style" ...); the style travels as the integer of its bits.
TPropInfo FontProperty(const char* name, PTypeInfo type,
                       std::function<TPropValue(const TFont*)> get,
                       std::function<void(TFont*, const TPropValue&)> set, bool stored = true) {
  // The casts in both wrappers are unchecked, so this description may be registered for TFont and
  // its descendants alone. With stored false the property is left out when writing, but its setter
  // stays, so a Size attribute in a text that is read still takes effect.
  TPropInfo info;
  info.Name = name;
  info.PropType = type;
  info.Getter = [get](const TObject* obj) { return get(static_cast<const TFont*>(obj)); };
  info.Setter = [set](TObject* obj, const TPropValue& v) { set(static_cast<TFont*>(obj), v); };
  if (!stored)
    info.StoredProc = [](const TObject*) { return false; };
  return info;
}

// Registration happens while static objects are initialised. PropertiesOf and PropInfoOf keep what
// they find for a class for the life of the thread, so properties added after the first use of
// TFont would not be noticed there.
[[maybe_unused]] const bool kFontProperties = runtime_detail::AddProperties(
    TFont::StaticClass(),
    {FontProperty(
         "Charset", TypeInfo<Byte>(),
         [](const TFont* f) { return TPropValue(Int64(f->Charset())); },
         [](TFont* f, const TPropValue& v) { f->SetCharset(Byte(std::get<Int64>(v))); }),
     FontProperty(
         "Color", AliasTypeInfo(TypeInfo<Integer>(), "TColor"),
         [](const TFont* f) { return TPropValue(Int64(f->Color())); },
         [](TFont* f, const TPropValue& v) { f->SetColor(TColor(std::get<Int64>(v))); }),
     FontProperty(
         "Height", TypeInfo<Integer>(),
         [](const TFont* f) { return TPropValue(Int64(f->Height())); },
         [](TFont* f, const TPropValue& v) { f->SetHeight(Integer(std::get<Int64>(v))); }),
     FontProperty(
         "Name", TypeInfo<AnsiString>(), [](const TFont* f) { return TPropValue(f->Name()); },
         [](TFont* f, const TPropValue& v) { f->SetName(std::get<AnsiString>(v)); }),
     FontProperty(
         "Size", TypeInfo<Integer>(), [](const TFont* f) { return TPropValue(Int64(f->Size())); },
         [](TFont* f, const TPropValue& v) { f->SetSize(Integer(std::get<Int64>(v))); }, false),
     FontProperty(
         "Style", TypeInfo<Integer>(),
         [](const TFont* f) { return TPropValue(Int64(f->Style().Bits().to_ulong())); },
         [](TFont* f, const TPropValue& v) {
           // The mask keeps the lowest four bits, so a stored 19 (binary 10011) is taken as 3.
           f->SetStyle(TFontStyles::FromBits(std::bitset<64>(Cardinal(std::get<Int64>(v)) & 15)));
         })});

// The next name="value" pair of an attribute text from at; false at its
// end or where it stops making sense (the rest is then left unread).
// unterminated tells that the value ran to the end without its quote.
bool NextAttribute(const AnsiString& text, size_t& at, AnsiString& name, AnsiString& value,
                   bool& unterminated) {
  while (at < text.size() && text[at] == ' ')
    ++at;
  const size_t equals = text.find('=', at);
  if (equals == AnsiString::npos)
    return false;
  name.assign(text, at, equals - at);
  while (!name.empty() && name.back() == ' ')
    name.pop_back();
  if (name.empty())
    return false;
  // Whatever stands between the equals sign and the opening quote is passed over. The first quote
  // after that one ends the value, which works because escaping turns a quote inside a value into
  // an entity. The value is handed out still escaped.
  const size_t open = text.find('"', equals);
  if (open == AnsiString::npos)
    return false;
  size_t close = text.find('"', open + 1);
  unterminated = close == AnsiString::npos;
  if (unterminated)
    close = text.size();
  value.assign(text, open + 1, close - open - 1);
  // For an unterminated value this puts at one past the length of the text, so callers have to
  // test at < text.size() before going on, as the loops here do.
  at = close + 1;
  return true;
}

// Letter case ignored, as in SameText, for a name of ASCII letters.
template <size_t N>
bool SameAsciiName(std::string_view text, const char (&name)[N]) {
  // N includes the literal's terminating zero: "Text" has an N of 5 and four characters are
  // compared.
  const size_t n = N - 1;
  if (text.size() != n)
    return false;
  for (size_t i = 0; i < n; ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z')
      c = char(c - 32);
    char d = name[i];
    if (d >= 'a' && d <= 'z')
      d = char(d - 32);
    if (c != d)
      return false;
  }
  return true;
}

// TextToFloat's value of a plain decimal ("12", "-0.75", "3,5"), computed
// without building a text: an integer of at most 19 digits is exact in an
// Extended, and so is a power of ten up to 10^19, so their quotient is the
// correctly rounded value the reading of the text gives. Other texts go to
// TextToFloat.
Extended AttributeFloat(const AnsiString& text) {
  static constexpr Extended kPowers[] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,
                                         1e7L,  1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L,
                                         1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L};
  const char* p = text.data();
  const char* const end = p + text.size();
  const bool negative = p < end && *p == '-';
  if (negative)
    ++p;
  uint64_t mantissa = 0;
  Integer whole = 0, decimals = 0;
  bool separator = false;
  for (; p < end; ++p) {
    if (*p >= '0' && *p <= '9') {
      // Nineteen digits are at most 9999999999999999999, which fits in 64 unsigned bits; a
      // twentieth could overflow the mantissa. Leading zeros count as digits too.
      if (whole + decimals == 19)
        return TextToFloat(text);
      mantissa = mantissa * 10 + uint64_t(*p - '0');
      ++(separator ? decimals : whole);
    } else if ((*p == '.' || *p == ',') && !separator) {
      separator = true;
    } else {
      return TextToFloat(text);
    }
  }
  // Texts such as ".5", "5.", "-" and the empty one are left to TextToFloat to judge. With at
  // least one whole digit among nineteen, decimals is at most 18 and stays inside the table of
  // powers.
  if (whole == 0 || (separator && decimals == 0))
    return TextToFloat(text);
  // For "3,5" the mantissa is 35 and decimals is 1, so the value is 35 / 10.
  const Extended value = Extended(mantissa) / kPowers[decimals];
  return negative ? -value : value;
}

// UnescapeXMLText's text of an attribute value: the value itself when it
// has no entity, else the text put into buffer.
const AnsiString& Unescaped(const AnsiString& value, AnsiString& buffer) {
  // The result refers either to value or to buffer, so both must outlive its use. Callers declare
  // the buffer next to the call and use the result in the same statement.
  if (value.find('&') == AnsiString::npos)
    return value;
  buffer = UnescapeXMLText(value);
  return buffer;
}

// The text of a report object that has one, else null.
TktxTextObject* TextObjectOf(TPersistent* obj) {
  // PropertiesToText passes its ancestor here even when that is null, and expects null back.
  TktxComponent* component = ComponentAs<TktxComponent>(obj);
  return component ? component->TextObject() : nullptr;
}

}  // namespace

TktxXMLSerializer::TktxXMLSerializer(TStream* stream) : FStream(stream) {
  // Duplicates are dropped by a sorted list alone, so both settings are needed for a message
  // repeated by many objects to appear once. The messages therefore stand in sorted order, not in
  // the order in which they arose.
  Errors.SetSorted(true);
  Errors.SetDuplicates(dupIgnore);
}

TktxXMLSerializer::~TktxXMLSerializer() = default;

AnsiString TktxXMLSerializer::ReadString(const AnsiString& value) const {
  // Entities are undone before the UTF-8 decoding, so bytes spelled as entities take part in it.
  // Legacy text is used as it is after unescaping.
  const AnsiString text = UnescapeXMLText(value);
  return LegacyEncoding ? text : Utf8ToAnsi(text);
}

// ---------------------------------------------------------------------------
// Writing

void TktxXMLSerializer::AppendProperty(AnsiString& out, TPersistent* obj, PPropInfo prop,
                                       const AnsiString& prefix, TPersistent* ancestor) {
  const TTypeKind kind = RootType(prop->PropType)->Kind;
  const AnsiString& name = prop->Name;
  if (IsOrdinalKind(kind)) {
    const Int64 value = GetOrdProp(obj, prop);
    // An ancestor takes the place of the declared default. With a default of 0, an ancestor at 2
    // and the object at 0, the 0 is written, since leaving it out would bring back the 2 on
    // reading.
    const bool differs = ancestor ? value != GetOrdProp(ancestor, prop)
                                  : !prop->HasDefault || value != prop->DefaultValue;
    if (!WriteDefaults && !differs)
      return;
    const AnsiString text =
        kind == tkEnumeration ? GetEnumName(RootType(prop->PropType), value) : IntToStr(value);
    return AppendAttribute(out, prefix, name, text);
  }
  switch (kind) {
    case tkFloat: {
      const Extended value = GetFloatProp(obj, prop);
      // Differences under a millionth count as equal, so 10.0000001 against an ancestor's 10 is
      // left out. Without an ancestor a number is written whatever it is, zero included.
      if (ancestor && !WriteDefaults && std::fabs(value - GetFloatProp(ancestor, prop)) < 1e-6L)
        return;
      return AppendAttribute(out, prefix, name, FloatText(value));
    }
    case tkString:
    case tkLString:
    case tkWString: {
      const AnsiString value = GetStrProp(obj, prop);
      // Without an ancestor an empty string is left out. Against an ancestor that has text it is
      // written as an empty value, which clears the inherited text on reading.
      const bool differs = ancestor ? value != GetStrProp(ancestor, prop) : !value.empty();
      if (!WriteDefaults && !differs)
        return;
      return AppendAttribute(out, prefix, name, EscapeXMLText(value));
    }
    case tkVariant: {
      const Variant value = GetVariantProp(obj, prop);
      // Variants are compared as the attribute text they would produce, so the number 1 and a true
      // boolean, both "1", count as equal.
      if (ancestor && !WriteDefaults &&
          VariantToXMLText(value) == VariantToXMLText(GetVariantProp(ancestor, prop)))
        return;
      return AppendAttribute(out, prefix, name, VariantToXMLText(value));
    }
    case tkClass:
      break;
    default:
      return;
  }
  TObject* value = GetObjectProp(obj, prop);
  TObject* ancestorValue = ancestor ? GetObjectProp(ancestor, prop) : nullptr;
  const TClass propClass = RootType(prop->PropType)->ClassType;
  // The declared class of the property decides, not the object in it: a component property is a
  // reference and is written as a name, while any other object is part of its holder and is
  // written out in place.
  if (propClass && propClass->InheritsFrom(TComponent::StaticClass())) {
    auto* component = static_cast<TComponent*>(value);
    auto* ancestorComponent = static_cast<TComponent*>(ancestorValue);
    if (!ancestor) {
      if (component)
        AppendAttribute(out, prefix, name, ComponentRefName(Owner, component));
      return;
    }
    if (!component && !ancestorComponent)
      return;
    // A reference the ancestor has and this object lacks must be cleared explicitly;
    // FixupReferences turns "nil" into null. Without an ancestor a null reference is simply left
    // out.
    if (!component)
      return AppendAttribute(out, prefix, name, "nil");
    // References are compared by component name, ignoring case, because the object and its
    // ancestor may point to components of two different trees.
    if (!ancestorComponent || !SameText(component->Name(), ancestorComponent->Name()))
      return AppendAttribute(out, prefix, name, ComponentRefName(Owner, component));
    return;
  }
  if (auto* strings = ComponentAs<TStrings>(value)) {
    // The list goes out as one attribute with its last line break removed on both sides of the
    // comparison. An empty list is still written when there is no ancestor list to compare with.
    const AnsiString text = TextWithoutLastBreak(strings->Text());
    auto* ancestorStrings = ComponentAs<TStrings>(ancestorValue);
    if (ancestorStrings && TextWithoutLastBreak(ancestorStrings->Text()) == text)
      return;
    return AppendAttribute(out, prefix, name + ".Text", EscapeXMLText(text));
  }
  if (ComponentAs<TWideStrings>(value))
    return;
  // Nested objects are flattened into dotted names by extending the prefix: a font held in a
  // property called Font yields "Font.Name", "Font.Height" and so on. HolderOf walks these paths
  // back when reading.
  if (auto* persistent = ComponentAs<TPersistent>(value))
    out +=
        PropertiesToText(persistent, prefix + name + ".", ComponentAs<TPersistent>(ancestorValue));
}

AnsiString TktxXMLSerializer::PropertiesToText(TPersistent* obj, const AnsiString& prefix,
                                               TPersistent* ancestor) {
  auto* component = ComponentAs<TktxComponent>(obj);
  // An ancestor is asked for when the caller gave none and the component has a name to look it up
  // by. The handler fills ancestor and may leave it null, in which case the declared defaults are
  // the measure.
  if (!ancestor && component && OnGetAncestor && !component->Name().empty())
    OnGetAncestor(component->Name(), ancestor);
  // Only an object of the same class can be compared property by property.
  if (ancestor && ancestor->ClassType() != obj->ClassType())
    ancestor = nullptr;
  auto* ancestorComponent = ComponentAs<TktxComponent>(ancestor);
  bool unusedWriting = false, unusedAncestor = false;
  // Both objects are marked as writing while their properties are read, so getters that depend on
  // the mark answer alike for the two. The local flags stand in when there is no such component.
  TFlagSetter writing(component ? component->IsWriting : unusedWriting);
  TFlagSetter ancestorWriting(ancestorComponent ? ancestorComponent->IsWriting : unusedAncestor);

  AnsiString text;
  for (PPropInfo prop : PropertiesOf(obj)) {
    // A property that is not stored is skipped before any comparison, even when it differs from
    // the ancestor or WriteDefaults is set.
    if (!prop->IsReadable() || !IsStoredProp(obj, prop))
      continue;
    AppendProperty(text, obj, prop, prefix, ancestor);
  }
  AppendPropData(text, obj, prefix, ancestor);
  if (TktxTextObject* memo = TextObjectOf(obj)) {
    // The text comes last and is written as UTF-8; ApplyAttribute decodes "Text" of a text object
    // as UTF-8 too, without asking LegacyEncoding.
    const WideString value = TextWithoutLastBreak(memo->MemoText());
    TktxTextObject* ancestorMemo = TextObjectOf(ancestor);
    if (!ancestorMemo || TextWithoutLastBreak(ancestorMemo->MemoText()) != value)
      AppendAttribute(text, prefix, "Text", EscapeXMLText(Utf8Encode(value)));
  }
  return text;
}

namespace {

// The object's defined (non-published) properties as a component stream.
void WriteDefinedProperties(TPersistent* obj, TComponent* root, TMemoryStream* data) {
  TWriter writer(data);
  writer.SetRoot(root);
  writer.DefinePropertiesOf(obj);
}

}  // namespace

void TktxXMLSerializer::AppendPropData(AnsiString& out, TPersistent* obj, const AnsiString& prefix,
                                       TPersistent* ancestor) {
  TMemoryStream data;
  WriteDefinedProperties(obj, Owner, &data);
  if (data.Size() == 0)
    return;
  // When the checksums of the two records agree the attribute is left out, and the object keeps
  // what it inherits. WriteDefaults has no say here.
  if (ancestor) {
    TMemoryStream ancestorData;
    WriteDefinedProperties(ancestor, Owner, &ancestorData);
    if (StreamCrc32(&data) == StreamCrc32(&ancestorData))
      return;
  }
  AppendAttribute(out, prefix, "PropData", StreamToHex(&data));
}

AnsiString UnreadPictureText(const AnsiString& objectName, const AnsiString& why) {
  return Format("Рисунок объекта %s не прочитан: %s"_a, {objectName, why});
}

void TktxXMLSerializer::ReadPropData(TPersistent* obj, const AnsiString& hex, TPersistent* owner) {
  TMemoryStream data;
  HexToStream(hex, &data);
  data.SetPosition(0);
  TReader reader(&data);
  reader.SetRoot(Owner);
  // A broken record ends the reading of this attribute; the error names the
  // object, and the rest of the file reads on.
  auto failed = [&](const AnsiString& why) {
    // obj may be a nested object such as a picture, reached through a dotted name. The message
    // names owner, the object whose attributes are being read, since that is the one with a
    // component name.
    const auto* component = ComponentAs<TComponent>(owner);
    const AnsiString name =
        component && !component->Name().empty() ? component->Name() : owner->ClassName();
    return Exception(ComponentAs<TPicture>(obj)
                         ? UnreadPictureText(name, why)
                         : Format("Данные объекта %s не прочитаны: %s"_a, {name, why}));
  };
  // One attribute can hold several defined properties, hence the loop to the end of the data. Both
  // handlers rethrow as Exception because PropertiesFromText catches that type: another kind of
  // error would get past it and end the whole reading.
  try {
    while (!reader.AtEnd())
      reader.ReadProperty(obj);
  } catch (const Exception& e) {
    throw failed(e.Message());
  } catch (const std::exception& e) {
    throw failed(e.what());
  }
}

const TPropList& TktxXMLSerializer::PropertiesOf(const TObject* obj) {
  // Shared by the serializers of a thread, as PropInfoOf's names are: every
  // copy of an object (Assign) makes a serializer of its own.
  thread_local std::unordered_map<TClass, TPropList> lists;
  auto it = lists.find(obj->ClassType());
  if (it == lists.end())
    it = lists.emplace(obj->ClassType(), GetPropList(obj, tkProperties())).first;
  // The reference stays valid when other classes are added later, as an unordered_map does not
  // move its elements. PropertiesToText relies on this: it iterates over one list while nested
  // objects add theirs.
  return it->second;
}

AnsiString TktxXMLSerializer::ComponentToText(TktxComponent* component) {
  // AppendAttribute begins with a blank, so the class name needs no separator. The result has the
  // form that CreateObjectFromText takes apart again.
  return component->ClassName() + PropertiesToText(component, "");
}

void TktxXMLSerializer::WriteComponentElement(TktxComponent* component) {
  const AnsiString element = "<" + ComponentToText(component) + "/>";
  FStream->WriteBuffer(element.data(), LongInt(element.size()));
}

void TktxXMLSerializer::WriteItem(TktxComponent* component, bool top, bool saveChildren,
                                  bool expandInherited, TktxXMLItem* item) {
  // "inherited" tells ReadItem to look for an existing object of that name and to create none.
  // With expandInherited the class name is written instead, so the element can be read without the
  // parent template.
  item->Name = component->IsInherited() && !expandInherited ? AnsiString("inherited")
                                                            : component->ClassName();
  // ReadItem finds existing objects through the Name attribute, so it is put in front for every
  // element but the top one, whose object the reader is given.
  item->Text = top ? PropertiesToText(component, "")
                   : "Name=\"" + component->Name() + "\"" + PropertiesToText(component, "");
  if (!saveChildren)
    return;
  for (TktxComponent* child : component->GetChildList())
    WriteItem(child, false, true, expandInherited, item->AddNewChild());
}

void TktxXMLSerializer::WriteComponentTree(TktxComponent* component, bool saveChildren,
                                           bool expandInherited, TktxXMLItem* item) {
  // References are written relative to Owner, so it has to be set before the first property is
  // turned into text. It stays set for later calls.
  if (!Owner)
    Owner = component;
  // With an item the tree is built for the caller and the stream is left alone.
  if (item) {
    WriteItem(component, true, saveChildren, expandInherited, item);
    return;
  }
  // The whole document streams out element by element, as an indented
  // document built of the same elements would be written.
  TktxXMLWriter writer(FStream);
  writer.AutoIndent = true;
  writer.WriteHeader();
  WriteStreamed(writer, component, 0, saveChildren, expandInherited);
  // The writer collects text in a buffer of its own and has no destructor to empty it, so without
  // this call the end of the document would be lost.
  writer.Flush();
}

void TktxXMLSerializer::WriteStreamed(TktxXMLWriter& writer, TktxComponent* component,
                                      Integer level, bool saveChildren, bool expandInherited) {
  // One element at a time is built here and its children are not added to it, so memory grows with
  // the depth of the tree and not with its size.
  TktxXMLItem item;
  WriteItem(component, level == 0, false, expandInherited, &item);
  // The same condition decides whether the start tag stays open and whether an end tag follows;
  // the two must agree or the document is unbalanced.
  const bool children = saveChildren && !component->GetChildList().empty();
  writer.WriteStartTag(level, item.Name, item.Text, false, nullptr, children);
  if (!children)
    return;
  for (TktxComponent* child : component->GetChildList())
    WriteStreamed(writer, child, level + 1, true, expandInherited);
  writer.WriteEndTag(level, item.Name);
}

// ---------------------------------------------------------------------------
// Reading

struct TktxXMLSerializer::TReadState {
  // The root object as a report object, looked up on first need.
  bool ComponentKnown = false;
  // Null is a valid answer for an object that is no report component, which is why ComponentKnown
  // is kept beside it.
  TktxComponent* Component = nullptr;
  // The object the last dotted attribute reached, and the path to it:
  // "Font.Name" and "Font.Size" one after the other walk to the font once.
  // The path is the one in a base's step, which outlives the reading of the
  // object, or else the copy in PathText.
  std::string_view Path;
  // Path may point into this string, so a state must not be copied or moved while it is in use.
  AnsiString PathText;
  // Null also says that the last attribute had no dot, or that its path led nowhere. SetText reads
  // null as "the text belongs to the object itself".
  TPersistent* Holder = nullptr;
  // While a base is read, its text for the object is kept aside here
  // rather than set; TextSet tells that the object's own attributes set
  // one (which makes the base's moot).
  bool DeferText = false;
  // Points into a step of the parsed base, which must stay in place until the object is finished.
  const WideString* DeferredText = nullptr;
  bool TextSet = false;
};

PPropInfo TktxXMLSerializer::PropInfoOf(const TObject* obj, std::string_view name) {
  // Shared by the serializers of a thread: copying an object (Assign) makes
  // one serializer for each object, and the classes' published properties
  // are registered before any is read.
  thread_local std::unordered_map<TClass, TPropInfoIndex> classes;
  // Runs of attributes mostly concern one class, so the last index is kept at hand. The pointer
  // survives the adding of further classes, but it leads into data of the current thread, so a
  // serializer has to stay on the thread that uses it.
  if (obj->ClassType() != FLastClass) {
    FLastClass = obj->ClassType();
    FLastPropInfos = &classes[FLastClass];
  }
  auto& known = *FLastPropInfos;
  auto it = known.find(name);
  // A null result is remembered as well, so an unknown attribute name is searched for once per
  // class and thread.
  if (it == known.end())
    it = known.emplace(AnsiString(name), GetPropInfo(obj, AnsiString(name))).first;
  return it->second;
}

TClass TktxXMLSerializer::RegisteredClass(const AnsiString& name) {
  if (const auto it = FClasses.find(name); it != FClasses.end())
    return it->second;
  const TClass cls = GetClass(name);
  // Failures are not remembered, so a class registered later is still found.
  if (cls)
    FClasses.emplace(name, cls);
  return cls;
}

TClass TktxXMLSerializer::ClassNamed(const AnsiString& name) {
  if (const TClass cls = RegisteredClass(name))
    return cls;
  // CreateObjectFromText uses the result without a null test and so depends on FindClass raising
  // an error for an unknown name.
  return FindClass(name);
}

TPersistent* TktxXMLSerializer::HolderOf(TPersistent* obj, std::string_view path, TReadState& state,
                                         std::vector<THolderHop>* hops) {
  // The shortcut compares paths and not objects, so a state may serve one root object only.
  if (state.Holder && path == state.Path)
    return state.Holder;
  // Walk the dotted segments to the object that holds the last one.
  state.Holder = nullptr;
  std::string_view rest = path;
  size_t hop = 0;
  for (bool more = true; more; ++hop) {
    // For "Outer.Inner" the first round takes "Outer" and steps into its object, and the second
    // finds no dot and takes "Inner" whole, since substr up to npos reaches the end.
    const size_t dot = rest.find('.');
    more = dot != std::string_view::npos;
    PPropInfo segment = nullptr;
    // A remembered segment holds for the class it was looked up in. When another class turns up at
    // this place, the segment is looked up again and the resize drops those behind it, which were
    // found from the former class.
    if (hops && hop < hops->size() && (*hops)[hop].Class == obj->ClassType()) {
      segment = (*hops)[hop].Prop;
    } else {
      segment = PropInfoOf(obj, rest.substr(0, dot));
      if (hops) {
        hops->resize(hop + 1);
        (*hops)[hop] = THolderHop{obj->ClassType(), segment};
      }
    }
    if (!segment || RootType(segment->PropType)->Kind != tkClass)
      return nullptr;
    obj = ComponentAs<TPersistent>(GetObjectProp(obj, segment));
    if (!obj)
      return nullptr;
    if (more)
      rest = rest.substr(dot + 1);
  }
  // With hops the path lies in a step's name, which stays put. Otherwise it lies in a string that
  // the next attribute overwrites, so it has to be copied before the view is kept.
  if (hops) {
    state.Path = path;
  } else {
    state.PathText.assign(path);
    state.Path = state.PathText;
  }
  state.Holder = obj;
  return obj;
}

void TktxXMLSerializer::ApplyAttribute(TPersistent* obj, const AnsiString& name,
                                       const AnsiString& value, TReadState& state) {
  TPersistent* const owner = obj;
  std::string_view last = name;
  if (const size_t lastDot = last.rfind('.'); lastDot != std::string_view::npos) {
    obj = HolderOf(obj, last.substr(0, lastDot), state);
    if (!obj)
      return;
    last = last.substr(lastDot + 1);
  } else {
    // Clearing the holder marks the attribute as one of the object itself. A dotted name after it
    // walks its path anew.
    state.Holder = nullptr;
  }
  // One-letter names are short forms, matched with their letter case, for position, size and text;
  // the text comes as UTF-8 under "u" and in the ANSI code page under "x". Other letters, and
  // objects that are no report component, go on to the property lookup below.
  if (last.size() == 1) {
    // The cached component is the root object, so it must not be filled from a dotted attribute,
    // where obj is already the nested one.
    if (!state.ComponentKnown && !state.Holder) {
      state.Component = ComponentAs<TktxComponent>(obj);
      state.ComponentKnown = true;
    }
    TktxComponent* component = state.Holder ? ComponentAs<TktxComponent>(obj) : state.Component;
    if (component) {
      switch (last[0]) {
        case 'l':
          return component->SetLeft(AttributeFloat(value));
        case 't':
          return component->SetTop(AttributeFloat(value));
        case 'w':
          return component->SetWidth(AttributeFloat(value));
        case 'h':
          return component->SetHeight(AttributeFloat(value));
        case 'u':
          if (TktxTextObject* memo = component->TextObject()) {
            AnsiString buffer;
            SetText(memo, Utf8Decode(Unescaped(value, buffer)), state);
          }
          return;
        case 'x':
          if (TktxTextObject* memo = component->TextObject()) {
            AnsiString buffer;
            SetText(memo, AnsiToWide(Unescaped(value, buffer)), state);
          }
          return;
        default:
          break;
      }
    }
  }
  // "Text" goes to a text object, a string list or a wide string list, whichever obj is. For
  // anything else it falls through and may still be a published property of that name.
  if (SameAsciiName(last, "Text")) {
    if (TktxTextObject* memo = TextObjectOf(obj)) {
      AnsiString buffer;
      return SetText(memo, Utf8Decode(Unescaped(value, buffer)), state);
    }
    if (auto* strings = ComponentAs<TStrings>(obj))
      return strings->SetText(ReadString(value));
    if (auto* wide = ComponentAs<TWideStrings>(obj))
      return wide->SetText(AnsiToWide(UnescapeXMLText(value)));
  }
  if (SameAsciiName(last, "PropData"))
    return ReadPropData(obj, value, owner);
  if (SameAsciiName(last, "Name") && IsReport(obj))
    return;
  PPropInfo prop = PropInfoOf(obj, last);
  // Unknown and read-only properties are passed over without an error, so a text with attributes
  // this program does not know can still be read.
  if (!prop || !prop->IsWritable())
    return;
  const PTypeInfo type = RootType(prop->PropType);
  switch (type->Kind) {
    case tkEnumeration: {
      Integer ordinal;
      // Enumerations are written by name, but a number is accepted first. A name the type does not
      // have raises an error, which PropertiesFromText turns into an entry in Errors.
      if (!TryStrToInt(value, ordinal)) {
        ordinal = GetEnumValue(type, value);
        if (ordinal < 0)
          throw EPropertyConvertError("Invalid property value: " + name + "=" + value);
      }
      SetOrdProp(obj, prop, ordinal);
      break;
    }
    case tkInteger:
    case tkChar:
    case tkSet:
    case tkWChar:
      SetOrdProp(obj, prop, StrToInt64(value));
      break;
    case tkFloat:
      SetFloatProp(obj, prop, AttributeFloat(value));
      break;
    case tkString:
    case tkLString:
    case tkWString:
      SetStrProp(obj, prop, ReadString(value));
      break;
    case tkVariant:
      SetVariantProp(obj, prop, Variant(UnescapeXMLText(value)));
      break;
    case tkClass:
      // The component named may not have been read yet, so the reference waits for
      // FixupReferences. The entry holds a plain pointer, and obj must live until the list is
      // resolved or cleared.
      FFixups.push_back(TktxFixupItem{obj, prop, UnescapeXMLText(value)});
      break;
    default:
      break;
  }
}

void TktxXMLSerializer::SetText(TktxTextObject* memo, const WideString& text, TReadState& state) {
  memo->SetMemoText(text);
  // The text of a nested object has no bearing on whether the base's text for the object itself is
  // still wanted.
  if (state.Holder)
    return;
  // The last text wins. If a base sets its text twice and the second is applied in place, a
  // deferred first one would otherwise overwrite it at the end.
  if (state.DeferText)
    state.DeferredText = nullptr;  // a base's text set in place supersedes
  else
    state.TextSet = true;
}

namespace {

// The error of an attribute that was not read. The platform's conversion
// and property errors say neither where nor in the user's language: they
// become a Russian text naming the property, its object and the value;
// every other error keeps its own text.
AnsiString AttributeErrorText(const Exception& e, TPersistent* obj, const AnsiString& name,
                              const AnsiString& value) {
  if (!dynamic_cast<const EConvertError*>(&e) && !dynamic_cast<const EPropertyError*>(&e) &&
      !dynamic_cast<const EPropertyConvertError*>(&e) && !dynamic_cast<const ERangeError*>(&e))
    return e.Message();
  const auto* component = ComponentAs<TComponent>(obj);
  // An object without a name is shown by its class.
  const AnsiString object =
      component && !component->Name().empty() ? component->Name() : obj->ClassName();
  constexpr size_t kShownLength = 60;
  const AnsiString shown =
      value.size() > kShownLength ? value.substr(0, kShownLength) + "..." : value;
  return Format("Свойство %s объекта %s не прочитано: значение \"%s\" неверно"_a,
                {name, object, shown});
}

}  // namespace

void TktxXMLSerializer::PropertiesFromText(const AnsiString& text, TPersistent* obj) {
  // A state remembers the component and holder of one object, so each call from outside starts
  // with a new one.
  TReadState state;
  PropertiesFromText(text, obj, state);
}

void TktxXMLSerializer::PropertiesFromText(const AnsiString& text, TPersistent* obj,
                                           TReadState& state) {
  size_t at = 0;
  AnsiString name, value;
  bool unterminated = false;
  while (at < text.size() && NextAttribute(text, at, name, value, unterminated)) {
    // Errors are caught per attribute: a bad value costs that one property and the remaining
    // attributes are still applied. A text that NextAttribute cannot continue ends the loop
    // without an entry in Errors.
    try {
      ApplyAttribute(obj, name, value, state);
    } catch (const Exception& e) {
      Errors.Add(AttributeErrorText(e, obj, name, value));
    }
  }
}

void TktxXMLSerializer::IndexObjects() {
  FIndex.clear();
  // emplace keeps the first object of a name, so the root's own objects win over components found
  // later with the same name in any letter case.
  if (auto* root = ComponentAs<TktxComponent>(Owner))
    for (TktxComponent* c : root->AllObjects())
      FIndex.emplace(AnsiUpperCase(c->Name()), c);
  // Owner need not be a report component itself, and may own report components that AllObjects
  // does not list.
  if (Owner)
    for (Integer i = 0; i < Owner->ComponentCount(); ++i)
      if (auto* c = ComponentAs<TktxComponent>(Owner->Components(i)))
        FIndex.emplace(AnsiUpperCase(c->Name()), c);
}

TktxComponent* TktxXMLSerializer::IndexedObject(const AnsiString& name) const {
  const auto it = FIndex.find(AnsiUpperCase(name));
  return it == FIndex.end() ? nullptr : it->second;
}

TComponent* TktxXMLSerializer::FindReference(const AnsiString& name) const {
  // The index covers report components; other names are left to the search from Owner.
  if (TktxComponent* found = IndexedObject(name))
    return found;
  return FindComponentByRef(Owner, name);
}

void TktxXMLSerializer::FixupReferences() {
  std::vector<TktxFixupItem> fixups;
  // The list is emptied before any setter runs, so an entry cannot be resolved twice, even if a
  // setter throws or queues something new.
  fixups.swap(FFixups);
  // The objects read meanwhile must be known by name, so the index is built afresh, and this is
  // spared when nothing waits.
  if (!fixups.empty())
    IndexObjects();
  for (const TktxFixupItem& fixup : fixups) {
    if (SameText(fixup.Value, "nil")) {
      SetObjectProp(fixup.Obj, fixup.Prop, nullptr);
      continue;
    }
    // A name that leads to no component leaves the property as it was, with no entry in Errors.
    if (TComponent* found = FindReference(fixup.Value)) {
      try {
        SetObjectProp(fixup.Obj, fixup.Prop, found);
      } catch (const Exception& e) {
        Errors.Add(e.Message());
      }
    }
  }
}

void TktxXMLSerializer::CopyFixups(std::vector<TktxFixupItem>& list) const {
  // The entries are copied, not taken. FixupReferences empties the list, so a caller has to fetch
  // them before it runs.
  list.insert(list.end(), FFixups.begin(), FFixups.end());
}

void TktxXMLSerializer::ReadItem(TktxXMLItem* item, TktxComponent* parent, TktxComponent* top,
                                 std::vector<TktxComponent*>& read) {
  const bool inherited = SameText(item->Name, "inherited");
  TClass cls = nullptr;
  if (!inherited) {
    // An unknown class is reported and its element skipped with everything below it, as the
    // children would have no parent.
    cls = GetClass(item->Name);
    if (!cls) {
      Errors.Add(GetResources()->Get("xrCantFindClass") + " " + item->Name);
      return;
    }
  }
  TktxComponent* obj = top;
  if (!top) {
    const AnsiString name = item->GetAttribute("Name");
    // A name already in the index is updated in place, whether the element says "inherited" or
    // gives a class. An "inherited" element without such an object is skipped along with its
    // children.
    obj = name.empty() ? nullptr : IndexedObject(name);
    if (!obj && !inherited) {
      if (!cls->InheritsFrom(TktxComponent::StaticClass()))
        return;
      obj = static_cast<TktxComponent*>(CreateObject(cls, parent));
    }
  }
  if (!obj)
    return;
  obj->IsLoading = true;
  // Recorded before the attributes are applied, so that the flag is taken back even if reading
  // them throws.
  read.push_back(obj);
  PropertiesFromText(item->Text, obj);
  // An element finds by name only what was there before the reading began
  // (a parent template's objects); an object read here is never found
  // again, as the rows of a prepared page repeat their objects' names.
  if (top)
    IndexObjects();  // the root's attributes may have loaded a parent template
  for (Integer i = 0; i < item->GetChildCount(); ++i)
    ReadItem(item->GetChild(i), obj, nullptr, read);
}

void TktxXMLSerializer::ReadComponentTree(TktxComponent* component, TktxXMLItem* item) {
  if (!Owner)
    Owner = component;
  // Declared outside the condition because item may point into its tree, which has to last through
  // ReadItem.
  TktxXMLDocument document;
  if (!item) {
    document.LoadFromStream(FStream);
    // Must be known before the first string attribute is decoded. With an item passed in, the
    // caller's setting stands.
    LegacyEncoding = document.LegacyEncoding;
    item = document.Root();
  }
  // Makes the objects that exist before reading findable by name.
  IndexObjects();
  std::vector<TktxComponent*> read;
  auto finish = [&] {
    for (TktxComponent* obj : read)
      obj->IsLoading = false;
  };
  TryFinally(
      [&] {
        ReadItem(item, nullptr, component, read);
        FixupReferences();
      },
      finish);
  // Loaded() comes after the references are set and the loading flags are down, for parents before
  // their children. If reading throws, it is not reached.
  for (TktxComponent* obj : read)
    if (!IsReport(obj))
      obj->Loaded();
}

TktxComponent* TktxXMLSerializer::CreateObjectFromText(TComponent* owner, const AnsiString& text,
                                                       bool dropReferences) {
  const AnsiString trimmed = Trim(text);
  // A blank text gives null, not an error.
  if (trimmed.empty())
    return nullptr;
  const size_t blank = trimmed.find(' ');
  const AnsiString className = trimmed.substr(0, blank);
  const AnsiString attributes = blank == AnsiString::npos ? "" : trimmed.substr(blank + 1);
  const TClass cls = ClassNamed(className);
  // The class has to be checked before the object is created, since the cast that follows is
  // unchecked.
  if (!cls->InheritsFrom(TktxComponent::StaticClass()))
    throw EClassNotFound("Class " + className + " not found");
  std::unique_ptr<TktxComponent> obj(static_cast<TktxComponent*>(CreateObject(cls, owner)));
  if (!Owner)
    Owner = owner;
  {
    TFlagSetter loading(obj->IsLoading);
    // The second part runs even when the first throws. It empties the fixup list before the object
    // could be destroyed, so no entry is left pointing to it.
    TryFinally([&] { PropertiesFromText(attributes, obj.get()); },
               [&] {
                 if (dropReferences)
                   FFixups.clear();
                 else
                   FixupReferences();
               });
  }
  if (!IsReport(obj.get()))
    obj->Loaded();
  // Until here the object is freed if anything throws; now the caller gets it.
  return obj.release();
}

// What an attribute of a base text does to objects of one type, worked out
// on its first use: set a position, the text or a property with the value
// read and checked once, nothing (no such writable property), or, for
// everything else, what ApplyAttribute does with its text.
enum class TktxStepAction { Generic, Nothing, Left, Top, Width, Height, MemoText, Property };

struct TktxXMLSerializer::TAttributeStep {
  // The text is kept for the actions that fall back on ApplyAttribute and for error messages. A
  // state's path may also point into Name, so steps must not be moved while an object is being
  // read.
  AnsiString Name, Value;
  // Where the name's last segment starts after its dot, npos without one.
  size_t LastDot = AnsiString::npos;
  // The step before walks the same path ("Font.Name" after "Font.Size"):
  // the object it reached, if any, is this step's too.
  bool SameHolder = false;
  // The segments of a dotted name, each looked up for its object's class.
  std::vector<THolderHop> Hops;
  // The dynamic type that Action, Prop and the converted value were worked out for; null until the
  // first use.
  const std::type_info* HolderType = nullptr;
  TktxStepAction Action = TktxStepAction::Generic;
  PPropInfo Prop = nullptr;
  TPropValue PropValue;
  Extended Float = 0;
  WideString Wide;
};

struct TktxXMLSerializer::TParsedBase {
  // The text read: a base at the same address with another text is read
  // anew.
  AnsiString Base;
  // False where reading the base apart could differ from reading it joined
  // to an object's own attributes (a value without its closing quote, a
  // text that stops making sense): such objects are made from the joined
  // text.
  bool Apart = false;
  // Set whenever Apart is true, so CreateObjectFromBase needs no test of its own.
  TClass Class = nullptr;
  std::vector<TAttributeStep> Steps;
};

TktxXMLSerializer::TParsedBase& TktxXMLSerializer::ParsedBase(const AnsiString& base) {
  // The key is the address of the string, so a caller gains from the cache by passing the same
  // string object again. The comparison of the text guards against another string at that address.
  auto& parsed = FParsedBases[&base];
  if (parsed && parsed->Base == base)
    return *parsed;
  parsed = std::make_unique<TParsedBase>();
  parsed->Base = base;
  const AnsiString trimmed = Trim(base);
  const size_t blank = trimmed.find(' ');
  if (trimmed.empty())
    return *parsed;
  const TClass cls = RegisteredClass(trimmed.substr(0, blank));
  if (!cls || !cls->InheritsFrom(TktxComponent::StaticClass()))
    return *parsed;
  parsed->Class = cls;
  const AnsiString attributes = blank == AnsiString::npos ? "" : trimmed.substr(blank + 1);
  size_t at = 0;
  AnsiString name, value;
  bool unterminated = false;
  while (at < attributes.size() && NextAttribute(attributes, at, name, value, unterminated)) {
    // Joined to an object's own attributes, such a value would run on into them up to their first
    // quote, which cannot be seen from the base alone.
    if (unterminated)
      return *parsed;
    TAttributeStep& step = parsed->Steps.emplace_back();
    step.Name = name;
    step.Value = value;
    step.LastDot = name.rfind('.');
    if (parsed->Steps.size() > 1 && step.LastDot != AnsiString::npos) {
      const TAttributeStep& before = parsed->Steps[parsed->Steps.size() - 2];
      // "Font.Name" after "Font.Size" has its last dot at 4 in both and the same four characters
      // before it. Letter case counts here; a difference merely costs another walk.
      step.SameHolder = before.LastDot == step.LastDot &&
                        name.compare(0, step.LastDot, before.Name, 0, step.LastDot) == 0;
    }
  }
  // Trailing blanks do no harm. Anything else left over means that NextAttribute gave up, and the
  // base stays marked for joined reading.
  while (at < attributes.size() && attributes[at] == ' ')
    ++at;
  parsed->Apart = at >= attributes.size();
  return *parsed;
}

void TktxXMLSerializer::ResolveStep(TAttributeStep& step, TPersistent* holder,
                                    std::string_view last, bool dotted, TReadState& state) {
  step.HolderType = &typeid(*holder);
  // The starting point for every way out below: where no other action is set, ApplyAttribute
  // handles the text for each object and raises its errors again, so Errors gets the same entries
  // as without steps.
  step.Action = TktxStepAction::Generic;
  if (last.size() == 1) {
    if (dotted)
      return;
    if (!state.ComponentKnown) {
      state.Component = ComponentAs<TktxComponent>(holder);
      state.ComponentKnown = true;
    }
    if (state.Component) {
      static constexpr std::pair<char, TktxStepAction> kPositions[] = {
          {'l', TktxStepAction::Left},
          {'t', TktxStepAction::Top},
          {'w', TktxStepAction::Width},
          {'h', TktxStepAction::Height}};
      for (const auto& [letter, action] : kPositions)
        if (last[0] == letter) {
          // The action is set after the conversion, so a value that cannot be read leaves the step
          // generic.
          try {
            step.Float = AttributeFloat(step.Value);
            step.Action = action;
          } catch (const Exception&) {
          }
          return;
        }
      if (last[0] == 'u' || last[0] == 'x') {
        if (!state.Component->TextObject()) {
          step.Action = TktxStepAction::Nothing;
          return;
        }
        try {
          const AnsiString text = UnescapeXMLText(step.Value);
          step.Wide = last[0] == 'u' ? Utf8Decode(text) : AnsiToWide(text);
          step.Action = TktxStepAction::MemoText;
        } catch (const Exception&) {
        }
        return;
      }
    }
  }
  if (SameAsciiName(last, "Text")) {
    if (ComponentAs<TStrings>(holder) || ComponentAs<TWideStrings>(holder))
      return;
    if (TextObjectOf(holder)) {
      try {
        step.Wide = Utf8Decode(UnescapeXMLText(step.Value));
        step.Action = TktxStepAction::MemoText;
      } catch (const Exception&) {
      }
      return;
    }
  }
  // These depend on the object at hand: PropData is read into each one separately, and a report's
  // name is left untouched.
  if (SameAsciiName(last, "PropData") || (SameAsciiName(last, "Name") && IsReport(holder)))
    return;
  PPropInfo prop = PropInfoOf(holder, last);
  if (!prop || !prop->IsWritable()) {
    step.Action = TktxStepAction::Nothing;
    return;
  }
  step.Prop = prop;
  const PTypeInfo type = RootType(prop->PropType);
  try {
    switch (type->Kind) {
      case tkEnumeration: {
        Integer ordinal;
        if (!TryStrToInt(step.Value, ordinal)) {
          ordinal = GetEnumValue(type, step.Value);
          if (ordinal < 0)
            return;
        }
        step.PropValue = OrdPropValue(prop, ordinal);
        break;
      }
      case tkInteger:
      case tkChar:
      case tkSet:
      case tkWChar:
        step.PropValue = OrdPropValue(prop, StrToInt64(step.Value));
        break;
      case tkFloat:
        step.PropValue = FloatPropValue(prop, AttributeFloat(step.Value));
        break;
      case tkString:
      case tkLString:
      case tkWString:
        // The decoded string is kept, so LegacyEncoding must have its final value before a base is
        // first used.
        step.PropValue = StrPropValue(prop, ReadString(step.Value));
        break;
      case tkClass:
        // A reference: the objects made from bases drop theirs.
        step.Action = TktxStepAction::Nothing;
        return;
      default:
        return;
    }
    // Reached after a conversion without error; kinds not handled above have returned and stay
    // generic.
    step.Action = TktxStepAction::Property;
  } catch (const Exception&) {
    // Not a value of the property: ApplyAttribute reports it each time.
  }
}

void TktxXMLSerializer::ApplyStep(TPersistent* obj, TAttributeStep& step, TReadState& state) {
  const std::string_view name = step.Name;
  const size_t lastDot = step.LastDot;
  TPersistent* holder = obj;
  if (lastDot != std::string_view::npos) {
    // If the step before reached no object the holder is null, and the path is walked again to the
    // same end.
    holder = step.SameHolder && state.Holder
                 ? state.Holder
                 : HolderOf(obj, name.substr(0, lastDot), state, &step.Hops);
    if (!holder)
      return;
  } else {
    state.Holder = nullptr;
  }
  // A nested object may be of another type than the one last seen, and then the prepared property
  // and value no longer apply and are worked out again.
  if (step.HolderType != &typeid(*holder))
    ResolveStep(step, holder, lastDot == std::string_view::npos ? name : name.substr(lastDot + 1),
                lastDot != std::string_view::npos, state);
  // ResolveStep fills the component for the object it first sees, but each new object brings an
  // empty state. The position actions below use it without a null test.
  if (!state.ComponentKnown && lastDot == std::string_view::npos) {
    state.Component = ComponentAs<TktxComponent>(obj);
    state.ComponentKnown = true;
  }
  switch (step.Action) {
    case TktxStepAction::Generic:
      return ApplyAttribute(obj, step.Name, step.Value, state);
    case TktxStepAction::Nothing:
      return;
    case TktxStepAction::Left:
      return state.Component->SetLeft(step.Float);
    case TktxStepAction::Top:
      return state.Component->SetTop(step.Float);
    case TktxStepAction::Width:
      return state.Component->SetWidth(step.Float);
    case TktxStepAction::Height:
      return state.Component->SetHeight(step.Float);
    case TktxStepAction::MemoText:
      // The text of a nested object is set at once. For the object itself the pointer is merely
      // remembered, and a later text of the base replaces it.
      if (state.DeferText && holder == obj) {
        state.DeferredText = &step.Wide;
        return;
      }
      return TextObjectOf(holder)->SetMemoText(step.Wide);
    case TktxStepAction::Property:
      return SetPropValue(holder, step.Prop, step.PropValue);
  }
}

TktxComponent* TktxXMLSerializer::CreateObjectFromBase(TComponent* owner, const AnsiString& base,
                                                       const AnsiString& own) {
  TParsedBase& parsed = ParsedBase(base);
  // The joined text gives the object that reading in one go would give; true makes it drop
  // references, as the path below does.
  if (!parsed.Apart)
    return CreateObjectFromText(owner, base + " " + own, true);
  std::unique_ptr<TktxComponent> obj(
      static_cast<TktxComponent*>(CreateObject(parsed.Class, owner)));
  if (!Owner)
    Owner = owner;
  {
    TFlagSetter loading(obj->IsLoading);
    TryFinally(
        [&] {
          // The base's text is set last, and only where the object's own
          // attributes set none: most objects of a page have their own.
          TReadState state;
          state.DeferText = true;
          // The base goes first, so the object's own attributes overwrite its values.
          for (TAttributeStep& step : parsed.Steps) {
            try {
              ApplyStep(obj.get(), step, state);
            } catch (const Exception& e) {
              Errors.Add(AttributeErrorText(e, obj.get(), step.Name, step.Value));
            }
          }
          // From here on a text set on the object itself counts as its own and is noted in
          // TextSet.
          state.DeferText = false;
          PropertiesFromText(own, obj.get(), state);
          // With a base text "A" and an own text "B", "A" is never set; with no own text it is set
          // here.
          if (state.DeferredText && !state.TextSet)
            TextObjectOf(obj.get())->SetMemoText(*state.DeferredText);
        },
        [&] { FFixups.clear(); });
  }
  if (!IsReport(obj.get()))
    obj->Loaded();
  return obj.release();
}

void TktxXMLSerializer::ReadPersistent(TComponent* root, TPersistent* obj, const AnsiString& text) {
  // References in the text are meant relative to root, so Owner is exchanged for this call and put
  // back even if reading throws.
  TComponent* saved = Owner;
  Owner = root;
  TryFinally(
      [&] {
        PropertiesFromText(text, obj);
        FixupReferences();
      },
      [&] { Owner = saved; });
}
