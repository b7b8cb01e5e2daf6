/*
 * Checks the binary form in which TWriter stores values and TReader takes them back, where a
 * leading tag byte tells the kind of a value. The tests compare exact bytes, read values back in
 * the order of writing, skip values without knowing their type, and feed in damaged data. Writer
 * and reader share the position of one TMemoryStream, so it is set back to 0 before reading. Whole
 * collections pass through the properties registered for their item classes.
 */
#include <gtest/gtest.h>

#include "platform/runtime/ComponentStreams.h"
#include "platform/runtime/TypInfo.h"

namespace {

// Has one property of each kind the round trip covers: narrow string, integer, boolean, floating
// point and wide string.
class TStreamedItem : public TCollectionItem {
  RUNTIME_CLASS(TStreamedItem, TCollectionItem)
 public:
  using TCollectionItem::TCollectionItem;
  AnsiString Caption;
  Integer Size = 0;
  bool Checked = false;
  Extended Ratio = 0;
  WideString Wide;
};

// The defaults declared for Size and Checked equal the field initialisers, so a fresh item holds
// the right value even if the stream leaves the property out.
[[maybe_unused]] const bool kItemProperties = RegisterProperties<TStreamedItem>(
    Property("Caption", &TStreamedItem::Caption, &TStreamedItem::Caption),
    Property("Size", &TStreamedItem::Size, &TStreamedItem::Size).Default(0),
    Property("Checked", &TStreamedItem::Checked, &TStreamedItem::Checked).Default(false),
    Property("Ratio", &TStreamedItem::Ratio, &TStreamedItem::Ratio),
    Property("Wide", &TStreamedItem::Wide, &TStreamedItem::Wide));

// A name longer than 20 characters: its length byte is no value tag.
class TLongNamedItem : public TCollectionItem {
  RUNTIME_CLASS(TLongNamedItem, TCollectionItem)
 public:
  using TCollectionItem::TCollectionItem;
  // The name has 24 characters, so its length byte is 24, above 20, the highest tag in the byte
  // table below.
  Integer GoToFirstRecordOnExecute = 0;
};

[[maybe_unused]] const bool kLongNamedProperties = RegisterProperties<TLongNamedItem>(
    Property("GoToFirstRecordOnExecute", &TLongNamedItem::GoToFirstRecordOnExecute,
             &TLongNamedItem::GoToFirstRecordOnExecute)
        .Default(0));

// Copies the whole stream from its start, wherever its position stands.
std::vector<Byte> Bytes(TMemoryStream& s) {
  const Byte* p = static_cast<const Byte*>(s.Memory());
  return std::vector<Byte>(p, p + s.Size());
}

}  // namespace

TEST(ComponentStreams, ValuesTakeTheirTaggedForms) {
  // Pairs one write call with the exact bytes it has to produce.
  struct Case {
    std::function<void(TWriter&)> write;
    std::vector<Byte> bytes;
  };
  // Integers take the smallest form that fits, low byte first: -5 is one byte, 0xFB, and 300 is
  // 0x012C, stored as 2C 01. The UTF-8 length counts bytes, 2 for one Cyrillic letter, while the
  // wide length counts characters, 1 for two bytes. The name True shrinks to a tag alone; other
  // names follow their tag with a length byte.
  const Case cases[] = {
      {[](TWriter& w) { w.WriteInteger(-5); }, {2, 0xFB}},
      {[](TWriter& w) { w.WriteInteger(300); }, {3, 0x2C, 0x01}},
      {[](TWriter& w) { w.WriteInteger(70000); }, {4, 0x70, 0x11, 0x01, 0}},
      {[](TWriter& w) { w.WriteString("ab"); }, {6, 2, 'a', 'b'}},
      {[](TWriter& w) { w.WriteUTF8Str("\xD0\xB0"); }, {20, 2, 0, 0, 0, 0xD0, 0xB0}},
      {[](TWriter& w) { w.WriteWideString(u"я"); }, {18, 1, 0, 0, 0, 0x4F, 0x04}},
      {[](TWriter& w) { w.WriteIdent("True"); }, {9}},
      {[](TWriter& w) { w.WriteIdent("taCenter"); },
       {7, 8, 't', 'a', 'C', 'e', 'n', 't', 'e', 'r'}},
      {[](TWriter& w) {
         w.WriteListBegin();
         w.WriteListEnd();
       },
       {1, 0}},
  };
  for (const Case& c : cases) {
    TMemoryStream stream;
    TWriter writer(&stream);
    c.write(writer);
    EXPECT_EQ(c.bytes, Bytes(stream));
  }
  TMemoryStream longText;
  // 300 does not fit in a length byte, so the long form is used: one tag byte, four bytes of
  // length, then the text.
  TWriter(&longText).WriteString(AnsiString(300, 'x'));
  EXPECT_EQ(12, Bytes(longText)[0]);
  EXPECT_EQ(1 + 4 + 300, longText.Size());
}

TEST(ComponentStreams, EverythingWrittenReadsBackAndSkips) {
  TMemoryStream stream;
  {
    TWriter w(&stream);
    w.WriteListBegin();
    w.WriteInteger(-70000);
    // Needs more than 32 bits, so it goes through the eight-byte form. The cast comes before the
    // shift because shifting a 32-bit int by 40 is undefined.
    w.WriteInteger(Int64(1) << 40);
    w.WriteString("Отчёт"_a);
    w.WriteString(AnsiString(1000, 'z'));
    w.WriteUTF8Str("\xD0\x9E");
    w.WriteWideString(u"Ёж");
    // 1234.5 has an exact binary form, so the value read back can be compared for equality.
    w.WriteFloat(1234.5L);
    w.WriteBoolean(false);
    w.WriteIdent("nil");
    w.WriteListEnd();
  }
  stream.SetPosition(0);
  TReader r(&stream);
  r.ReadListBegin();
  EXPECT_EQ(-70000, r.ReadInteger());
  EXPECT_EQ(Int64(1) << 40, r.ReadInteger());
  EXPECT_EQ("Отчёт"_a, r.ReadString());
  EXPECT_EQ(AnsiString(1000, 'z'), r.ReadString());
  EXPECT_EQ("О"_a, r.ReadString());  // UTF-8 as Windows-1251
  EXPECT_EQ(u"Ёж", r.ReadWideString());
  EXPECT_EQ(1234.5L, r.ReadFloat());
  EXPECT_FALSE(r.ReadBoolean());
  EXPECT_EQ("nil", r.ReadIdent());
  // Looks at the closing zero without taking it; ReadListEnd still has to consume it.
  EXPECT_TRUE(r.EndOfList());
  r.ReadListEnd();
  EXPECT_TRUE(r.AtEnd());

  stream.SetPosition(0);
  TReader skipper(&stream);
  // The first value is the list itself, so one call passes over everything in it up to its end
  // mark.
  skipper.SkipValue();
  EXPECT_TRUE(skipper.AtEnd());
}

TEST(ComponentStreams, CollectionsRoundTrip) {
  const AnsiString income = "Доходы"_a;
  TCollection source(CollectionItemClass<TStreamedItem>());
  auto* a = static_cast<TStreamedItem*>(source.Add());
  a->Caption = income;
  a->Size = 12;
  a->Checked = true;
  a->Ratio = 0.25L;
  // Capital omega has no place in Windows-1251, so it survives only if the wide string is never
  // narrowed on the way.
  a->Wide.assign(1, u'\u03A9');
  source.Add();
  TMemoryStream stream;
  TWriter(&stream).WriteCollection(&source);
  stream.SetPosition(0);
  TCollection target(CollectionItemClass<TStreamedItem>());
  // Three items stand in the target beforehand. A count of two after reading shows that reading
  // replaces items and does not append.
  target.Add();
  target.Add();
  target.Add();
  TReader(&stream).ReadCollection(&target);
  ASSERT_EQ(2, target.Count());
  auto* b = static_cast<TStreamedItem*>(target.Items(0));
  EXPECT_EQ(income, b->Caption);
  EXPECT_EQ(12, b->Size);
  EXPECT_TRUE(b->Checked);
  EXPECT_EQ(0.25L, b->Ratio);
  EXPECT_EQ(u"Ω", b->Wide);
  stream.SetPosition(0);
  TReader skipper(&stream);
  // Skipping gets past property names, values and nested lists without creating an item.
  skipper.SkipValue();
  EXPECT_TRUE(skipper.AtEnd());
}

TEST(ComponentStreams, ListsEndAfterLongPropertyNames) {
  TCollection source(CollectionItemClass<TLongNamedItem>());
  // A non-default value, so the long name has to be in the stream. Its length byte stands where
  // the end of the property list is looked for, and 24 must be taken as the start of a name.
  static_cast<TLongNamedItem*>(source.Add())->GoToFirstRecordOnExecute = 7;
  TMemoryStream stream;
  TWriter(&stream).WriteCollection(&source);
  stream.SetPosition(0);
  TCollection target(CollectionItemClass<TLongNamedItem>());
  TReader(&stream).ReadCollection(&target);
  ASSERT_EQ(1, target.Count());
  EXPECT_EQ(7, static_cast<TLongNamedItem*>(target.Items(0))->GoToFirstRecordOnExecute);
}

TEST(ComponentStreams, BrokenStreamsRaiseInsteadOfReadingWild) {
  // The first length is 2147483647 with a single byte behind it; the second reads as -1 when
  // signed. Both have to end in EReadError, as do an unknown tag and missing text.
  const std::vector<std::vector<Byte>> broken = {
      {12, 0xFF, 0xFF, 0xFF, 0x7F, 'a'},  // a length beyond the stream
      {18, 0xFF, 0xFF, 0xFF, 0xFF},       // a negative length
      {99},                               // no such tag
      {6, 5, 'a'},                        // a short string cut off
  };
  for (const auto& bytes : broken) {
    TMemoryStream stream;
    // The bytes go in raw, without TWriter, which would not produce such data.
    stream.WriteBuffer(bytes.data(), LongInt(bytes.size()));
    stream.SetPosition(0);
    TReader reader(&stream);
    EXPECT_THROW(reader.SkipValue(), EReadError);
  }
}
