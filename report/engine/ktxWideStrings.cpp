/*
 * Converts text between ANSI code pages and UTF-16, and keeps a list of wide lines that is filled
 * from and written to streams. A conversion first reduces charset and code page to one page
 * number, and that number chooses between the 1251 routines, the 866 routines, iconv for Johab and
 * a Qt converter. Whole texts enter the list through a splitter and leave it through a joiner, so
 * loading and saving only turn bytes into wide characters and back.
 */
#include "report/engine/ktxWideStrings.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include <QStringDecoder>
#include <QStringEncoder>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/ComponentStreams.h"
#include "platform/runtime/Streams.h"

namespace {

constexpr Integer CP_OEMCP = 1;
constexpr Integer CP_MACCP = 2;
constexpr Integer kSystemAnsiCodePage = 1251;
constexpr Integer kOemCodePage = 866;
// The Macintosh code page of a Russian system.
constexpr Integer kMacCodePage = 10007;

// The code page that a conversion really uses.
Integer EffectiveCodePage(Byte charset, Integer codePage) {
  // Zero has to be resolved first, because CodePageOfCharset may answer with one of the
  // placeholders tested below: OEM_CHARSET with page 0 becomes 1 and then 866. With a page other
  // than zero the charset is not looked at.
  if (codePage == 0)
    codePage = CodePageOfCharset(charset);
  if (codePage == CP_OEMCP)
    return kOemCodePage;
  if (codePage == CP_MACCP)
    return kMacCodePage;
  return codePage;
}

// Pages without a case of their own get a name built from the number, 1253 giving "windows-1253".
// A name Qt does not know is no error here: the callers test the converter and fall back to
// Latin-1.
QByteArray QtCodecName(Integer codePage) {
  switch (codePage) {
    case 10000:
      return "macintosh";
    case kMacCodePage:
      return "x-mac-cyrillic";
    case 932:
      return "Shift_JIS";
    case 936:
      return "GBK";
    case 949:
      return "EUC-KR";
    case 950:
      return "Big5";
    case 874:
      return "windows-874";
    default:
      return "windows-" + QByteArray::number(codePage);
  }
}

// The text in the encoder's code page, "?" for each character the page
// cannot hold (as the system's conversion gives it; the converter itself
// would put its own substitute byte there). A character is held when its
// bytes read back as the character.
AnsiString EncodedOrQuestionMarks(QStringEncoder& encoder, QStringDecoder decoder,
                                  const QString& text) {
  // Fills bytes even when it returns false, so they count only after a true result. A substitute
  // byte is noticed because it decodes to something other than the character put in.
  auto encoded = [&encoder, &decoder](const QString& part, QByteArray& bytes) {
    bytes = encoder.encode(part);
    return QString(decoder.decode(bytes)) == part;
  };
  QByteArray bytes;
  if (encoded(text, bytes))
    return AnsiString(bytes.constData(), size_t(bytes.size()));
  AnsiString result;
  for (qsizetype i = 0; i < text.size(); ++i) {
    // A surrogate pair such as D83D DE00 is tested as one part and gives one question mark, not
    // two. A high surrogate at the very end of the text goes alone.
    const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    if (encoded(text.mid(i, length), bytes))
      result.append(bytes.constData(), size_t(bytes.size()));
    else
      result += '?';
    i += length - 1;
  }
  return result;
}

// Johab (code page 1361) is not among Qt's converters; the C library's
// iconv holds it.
constexpr Integer kJohabCodePage = 1361;

// Converts Input between two iconv encodings. A unit of Input the target
// cannot take (or that is not valid in the source) gives Substitute in its
// place; UnitSize is the width of one input unit (a UTF-16 surrogate pair
// goes as one character).
std::string IconvConvert(const char* to, const char* from, std::string input, size_t unitSize,
                         const std::string& substitute) {
  iconv_t converter = iconv_open(to, from);
  if (converter == iconv_t(-1))
    return std::string();
  std::string result;
  char* in = input.data();
  size_t inLeft = input.size();
  char buffer[256];
  while (inLeft > 0) {
    char* out = buffer;
    size_t outLeft = sizeof buffer;
    // iconv moves in and inLeft past what it converted, so each turn resumes where the last one
    // stopped. E2BIG means that the 256-byte buffer is full; its content is appended and the next
    // turn goes on with the rest.
    const size_t done = iconv(converter, &in, &inLeft, &out, &outLeft);
    result.append(buffer, size_t(out - buffer));
    if (done != size_t(-1) || errno == E2BIG)
      continue;
    // A unit that does not convert: its substitute, then the next unit.
    size_t skip = std::min(unitSize, inLeft);
    // The units are little-endian, so in[1] is the high byte: D83D is stored as 3D D8, and D8 to
    // DB all give D8 under the mask FC. Such a unit takes its partner along, four bytes for one
    // substitute.
    if (unitSize == 2 && inLeft >= 4 && (Byte(in[1]) & 0xFC) == 0xD8)
      skip = 4;
    result += substitute;
    in += skip;
    // The skip is at least one byte and at most inLeft, so the unsigned count reaches zero without
    // wrapping, even with a cut-off unit at the end.
    inLeft -= skip;
    // With null buffers iconv returns to its initial state, so the failed unit does not affect how
    // the next one is read.
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(converter);
  return result;
}

WideString JohabToWide(const AnsiString& s) {
  // The substitute is U+FFFD, low byte first like the target encoding. Naming UTF-16LE rather than
  // UTF-16 keeps iconv from putting a byte-order mark in front. With a unit of 1, conversion
  // resumes at the byte after a bad one.
  const std::string bytes = IconvConvert("UTF-16LE", "JOHAB", s, 1, std::string("\xFD\xFF", 2));
  WideString w;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    w += char16_t(Byte(bytes[i]) | Byte(bytes[i + 1]) << 8);
  return w;
}

AnsiString WideToJohab(const WideString& w) {
  std::string bytes;
  for (char16_t c : w) {
    bytes += char(c & 0xFF);
    bytes += char(c >> 8);
  }
  return IconvConvert("JOHAB", "UTF-16LE", bytes, 2, "?");
}

}  // namespace

// ---------------------------------------------------------------------------
// The list.

void TktxWideStrings::Assign(TPersistent* source) {
  if (auto* wide = dynamic_cast<TWideStrings*>(source)) {
    // Clearing the list would empty the source as well when both are the same object.
    if (wide == this)
      return;
    Clear();
    AddStrings(wide);
  } else if (auto* ansi = dynamic_cast<TStrings*>(source)) {
    Clear();
    for (Integer i = 0; i < ansi->Count(); ++i)
      AddObject(AnsiToWide(ansi->Strings(i)), ansi->Objects(i));
  } else {
    TWideStrings::Assign(source);
  }
}

void TktxWideStrings::AssignTo(TPersistent* dest) const {
  if (auto* wide = dynamic_cast<TWideStrings*>(dest)) {
    wide->Assign(const_cast<TktxWideStrings*>(this));
  } else if (auto* ansi = dynamic_cast<TStrings*>(dest)) {
    WithUpdate(*ansi, [&] {
      ansi->Clear();
      for (const TEntry& e : FItems)
        ansi->AddObject(WideToAnsi(e.Text), e.Obj);
    });
  } else {
    TWideStrings::AssignTo(dest);
  }
}

void TktxWideStrings::DefineProperties(TFiler* filer) {
  const bool hasData = Count() > 0;
  // Both lists read alike: ANSI, wide and UTF-8 values all become entries.
  const TReaderProc readList = [this](TReader* reader) {
    // What is read replaces the entries present. Should a stream hold both properties, the one
    // read last decides the content.
    Clear();
    reader->ReadListBegin();
    while (!reader->EndOfList())
      Add(reader->ReadWideString());
    reader->ReadListEnd();
  };
  filer->DefineProperty("Strings", readList, nullptr, hasData);
  filer->DefineProperty(
      "UTF8", readList,
      [this](TWriter* writer) {
        writer->WriteListBegin();
        for (const TEntry& e : FItems)
          writer->WriteUTF8Str(Utf8Encode(e.Text));
        writer->WriteListEnd();
      },
      hasData);
}

// An index out of range gives an empty string here and is ignored by PutObject, whereas Delete and
// Insert raise.
WideString TktxWideStrings::Get(Integer index) const {
  return index >= 0 && index < Count() ? FItems[index].Text : WideString();
}

TObject* TktxWideStrings::GetObject(Integer index) const {
  return index >= 0 && index < Count() ? FItems[index].Obj : nullptr;
}

void TktxWideStrings::PutObject(Integer index, TObject* object) {
  if (index >= 0 && index < Count())
    FItems[index].Obj = object;
}

Integer TktxWideStrings::Add(const WideString& s) {
  FItems.push_back(TEntry{s, nullptr});
  return Count() - 1;
}

Integer TktxWideStrings::AddObject(const WideString& s, TObject* object) {
  const Integer index = Add(s);
  PutObject(index, object);
  return index;
}

void TktxWideStrings::AddStrings(TStringsOf<WideString>* strings) {
  for (Integer i = 0; i < strings->Count(); ++i)
    AddObject(strings->Strings(i), strings->Objects(i));
}

// The objects are not freed here or in Delete: an entry holds a plain pointer and does not own its
// object.
void TktxWideStrings::Clear() {
  FItems.clear();
}

void TktxWideStrings::Delete(Integer index) {
  if (index < 0 || index >= Count())
    Error("List index out of bounds (%d)", index);
  FItems.erase(FItems.begin() + index);
}

Integer TktxWideStrings::IndexOf(const WideString& s) const {
  for (Integer i = 0; i < Count(); ++i)
    if (FItems[i].Text == s)
      return i;
  return -1;
}

// With three entries, index 1 replaces, 3 appends and 4 raises. A replaced entry keeps its object;
// an appended one starts with null.
void TktxWideStrings::Insert(Integer index, const WideString& s) {
  if (index >= 0 && index < Count())
    FItems[index].Text = s;
  else if (index == Count())
    Add(s);
  else
    throw Exception("Wide String Out of Bounds");
}

// Each entry, the last included, is followed by CR LF: "a" and "b" give six characters. SetTextStr
// takes the final pair as the end of the last line, so the text comes back as two entries, not
// three.
WideString TktxWideStrings::GetTextStr() const {
  size_t length = 0;
  for (const TEntry& e : FItems)
    length += e.Text.size() + 2;
  WideString text;
  text.reserve(length);
  for (const TEntry& e : FItems) {
    text += e.Text;
    text += u"\r\n";
  }
  return text;
}

// A text object's text is set anew for every row it prints: the new lines
// go into the entries already there, whose strings keep their room.
void TktxWideStrings::SetTextStr(const WideString& value) {
  // Every character that ends a line or the text is CR or below, or U+2028.
  auto endsLine = [](char16_t c) {
    return c <= u'\r' ? c == u'\n' || c == u'\r' || c == u'\0' : c == u'\u2028';
  };
  size_t end = value.size();
  size_t count = 0;
  size_t at = 0;
  while (at < end) {
    const size_t start = at;
    while (at < end && !endsLine(value[at]))
      ++at;
    // Moving end to the zero makes the later bounds tests fail, so nothing behind it is read. A
    // zero right at the start of a line adds no empty entry: "ab", CR LF, zero gives one line.
    if (at < end && value[at] == u'\0') {
      end = at;
      if (at == start)
        break;
    }
    const std::u16string_view line(value.data() + start, at - start);
    if (count < FItems.size()) {
      FItems[count].Text.assign(line);
      // The object went with the line that stood here before, so a reused entry must not keep it.
      FItems[count].Obj = nullptr;
    } else {
      FItems.push_back(TEntry{WideString(line), nullptr});
    }
    ++count;
    // Each test takes at most one character, in this order, so CR LF ends one line while CR CR
    // ends two. LF CR also ends two: "a", LF, CR, "b" gives an empty entry in between.
    if (at < end && value[at] == u'\r')
      ++at;
    if (at < end && value[at] == u'\n')
      ++at;
    if (at < end && value[at] == u'\u2028')
      ++at;
  }
  FItems.resize(count);
}

void TktxWideStrings::LoadFromFile(const AnsiString& fileName) {
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&stream);
}

void TktxWideStrings::SaveToFile(const AnsiString& fileName) {
  TFileStream stream(fileName, fmCreate);
  SaveToStream(&stream);
}

void TktxWideStrings::LoadFromStream(TStream* stream) {
  const Int64 size = stream->Size() - stream->Position();
  // A mark with nothing after it is not looked for: two bytes or fewer are read as ANSI.
  if (size > 2) {
    Byte mark[2];
    stream->ReadBuffer(mark, 2);
    if (mark[0] == 0xFF && mark[1] == 0xFE) {
      std::string bytes(size_t(size - 2), '\0');
      stream->ReadBuffer(bytes.data(), LongInt(bytes.size()));
      WideString text(bytes.size() / 2, u'\0');
      for (size_t i = 0; i < text.size(); ++i)
        text[i] = char16_t(Byte(bytes[2 * i]) | (Byte(bytes[2 * i + 1]) << 8));
      SetTextStr(text);
      return;
    }
    // The two bytes were text and not a mark, so they are given back to be read below.
    stream->Seek(-2, soFromCurrent);
  }
  AnsiString bytes(size_t(std::max<Int64>(size, 0)), '\0');
  if (!bytes.empty())
    stream->ReadBuffer(bytes.data(), LongInt(bytes.size()));
  SetTextStr(AnsiToWide(bytes));
}

void TktxWideStrings::SaveToStream(TStream* stream) {
  const WideString text = GetTextStr();
  std::string bytes(text.size() * 2, '\0');
  for (size_t i = 0; i < text.size(); ++i) {
    bytes[2 * i] = char(text[i] & 0xFF);
    bytes[2 * i + 1] = char(text[i] >> 8);
  }
  if (!bytes.empty())
    stream->WriteBuffer(bytes.data(), LongInt(bytes.size()));
}

// ---------------------------------------------------------------------------
// Unit routines.

void LoadWideTextFromStream(TktxWideStrings* strings, TMemoryStream* stream) {
  const Int64 size = stream->Size() - stream->Position();
  WideString text(size_t(std::max<Int64>(size, 0) / 2), u'\0');
  // Works on the stream's memory directly, which does not move its position; that is why the
  // position is set to the end afterwards. No mark is looked for: FF FE in front would become the
  // character U+FEFF. An odd last byte is left out.
  const Byte* p = static_cast<const Byte*>(stream->Memory()) + stream->Position();
  for (size_t i = 0; i < text.size(); ++i)
    text[i] = char16_t(p[2 * i] | (p[2 * i + 1] << 8));
  stream->SetPosition(stream->Size());
  strings->SetText(text);
}

AnsiString OemToAnsiStr(const AnsiString& s) {
  return OemToAnsi(s);
}

Integer CodePageOfCharset(Byte charset) {
  switch (charset) {
    case DEFAULT_CHARSET:
      return kSystemAnsiCodePage;
    case MAC_CHARSET:
      return CP_MACCP;
    case OEM_CHARSET:
      return CP_OEMCP;
    // Differs from DEFAULT_CHARSET: byte C0 becomes U+00C0 under this page and U+0410 under 1251.
    case ANSI_CHARSET:
      return 1252;
    case SYMBOL_CHARSET:
      return 42;
    case SHIFTJIS_CHARSET:
      return 932;
    case HANGEUL_CHARSET:
      return 949;
    case JOHAB_CHARSET:
      return 1361;
    case GB2312_CHARSET:
      return 936;
    case CHINESEBIG5_CHARSET:
      return 950;
    case GREEK_CHARSET:
      return 1253;
    case TURKISH_CHARSET:
      return 1254;
    case VIETNAMESE_CHARSET:
      return 1258;
    case HEBREW_CHARSET:
      return 1255;
    case ARABIC_CHARSET:
      return 1256;
    case BALTIC_CHARSET:
      return 1257;
    case RUSSIAN_CHARSET:
      return 1251;
    case THAI_CHARSET:
      return 874;
    case EASTEUROPE_CHARSET:
      return 1250;
    default:
      throw EOSError("The parameter is incorrect", 87);
  }
}

WideString AnsiToWideByCharset(const AnsiString& s, Byte charset, Integer codePage) {
  // Empty text returns before the charset is looked up, so it raises nothing even for an unknown
  // charset.
  if (s.empty())
    return WideString();
  const Integer page = EffectiveCodePage(charset, codePage);
  if (page == kSystemAnsiCodePage)
    return AnsiToWide(s);
  if (page == kOemCodePage) {
    WideString w;
    for (char c : s)
      w += Cp866ToUnicode(Byte(c));
    return w;
  }
  if (page == kJohabCodePage)
    return JohabToWide(s);
  // Other code pages through Qt's converters; one byte per character where
  // Qt does not know the code page.
  QStringDecoder decoder(QtCodecName(page).constData());
  const QString text = decoder.isValid() ? decoder.decode(QByteArray(s.data(), qsizetype(s.size())))
                                         : QString::fromLatin1(s.data(), qsizetype(s.size()));
  return text.toStdU16String();
}

AnsiString WideToAnsiByCharset(const WideString& w, Byte charset, Integer codePage) {
  if (w.empty())
    return AnsiString();
  const Integer page = EffectiveCodePage(charset, codePage);
  if (page == kSystemAnsiCodePage)
    return WideToAnsi(w);
  if (page == kOemCodePage) {
    AnsiString s;
    for (char16_t c : w) {
      const int b = UnicodeToCp866(c);
      s += b < 0 ? '?' : char(b);
    }
    return s;
  }
  if (page == kJohabCodePage)
    return WideToJohab(w);
  const QString text = QString::fromStdU16String(w);
  QStringEncoder encoder(QtCodecName(page).constData());
  // The same fallback as in the other direction, so characters within Latin-1 survive the way
  // there and back.
  if (!encoder.isValid()) {
    const QByteArray bytes = text.toLatin1();
    return AnsiString(bytes.constData(), size_t(bytes.size()));
  }
  return EncodedOrQuestionMarks(encoder, QStringDecoder(QtCodecName(page).constData()), text);
}

Integer GetThreadLocale() {
  return 0x0419;
}

Integer LocaleOfCharset(Byte charset) {
  switch (charset) {
    case SHIFTJIS_CHARSET:
      return 0x0411;
    case HANGEUL_CHARSET:
      return 0x0412;
    case JOHAB_CHARSET:
      return 0x0812;
    case GB2312_CHARSET:
      return 0x0804;
    case CHINESEBIG5_CHARSET:
      return 0x0C04;
    case GREEK_CHARSET:
      return 0x0408;
    case TURKISH_CHARSET:
      return 0x041F;
    case VIETNAMESE_CHARSET:
      return 0x042A;
    case HEBREW_CHARSET:
      return 0x040D;
    case ARABIC_CHARSET:
      return 0x3401;
    case BALTIC_CHARSET:
      return 0x0425;
    case RUSSIAN_CHARSET:
      return 0x0419;
    case THAI_CHARSET:
      return 0x041E;
    case EASTEUROPE_CHARSET:
      return 0x0405;
    default:
      // Charsets that have a code page but no case here, such as MAC_CHARSET and ANSI_CHARSET, end
      // here too. Nothing is raised, unlike in CodePageOfCharset.
      return GetThreadLocale();
  }
}
