/*
 * Implements string lists for AnsiString and WideString from one set of templates. TStringsOf
 * builds text, delimited, name-value and file handling on a few basic operations such as Get,
 * Insert and Delete, while TStringListOf keeps the items in FList and adds sorting, binary search
 * and change events. Loading turns bytes into text, splits it into lines and adds each line;
 * saving runs the other way. Bulk changes run inside WithUpdate, and single changes raise no
 * events while the update count is above zero.
 */
#include "platform/runtime/Strings.h"

#include <memory>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Streams.h"
#include "platform/runtime/SysUtils.h"

namespace {

const char* const SListIndexError = "List index out of bounds (%d)";
const char* const SSortedListError = "Operation not allowed on sorted list";
const char* const SDuplicateString = "String list does not allow duplicates";

// A character's code as an unsigned number, so that Windows-1251 letters
// count as above the blank.
unsigned Code(char c) {
  return static_cast<unsigned char>(c);
}
unsigned Code(char16_t c) {
  return c;
}

// The character at i, or 0 past the end: the parsers below read the text as
// if it were zero-terminated.
template <class S>
typename S::value_type At(const S& s, std::size_t i) {
  return i < s.size() ? s[i] : typename S::value_type(0);
}

// Code 0 is left out so that skipping blanks stops at the end mark that At returns.
bool IsBlankOrControl(unsigned code) {
  return code >= 1 && code <= ' ';
}

// The two overloads let the templates compare either string type with the same call.
Integer CompareWithCase(const AnsiString& a, const AnsiString& b, bool caseSensitive) {
  return caseSensitive ? AnsiCompareStr(a, b) : AnsiCompareText(a, b);
}

Integer CompareWithCase(const WideString& a, const WideString& b, bool caseSensitive) {
  return caseSensitive ? WideCompareStr(a, b) : WideCompareText(a, b);
}

// s between quotes, with every quote inside doubled.
template <class S>
S Quoted(const S& s, typename S::value_type quote) {
  // The text a"b becomes "a""b", which ExtractQuoted turns back.
  S result(1, quote);
  for (auto c : s) {
    if (c == quote)
      result += quote;
    result += c;
  }
  result += quote;
  return result;
}

// Reads a quoted item starting at the quote at i, undoubling embedded quotes;
// i ends past the closing quote, or at the end when there is none.
template <class S>
S ExtractQuoted(const S& text, std::size_t& i, typename S::value_type quote) {
  S result;
  ++i;
  while (i < text.size()) {
    if (text[i] == quote) {
      // A quote followed by another stands for one quote character; a single one closes the item.
      // From "a""b",c the result is a"b, and i stops at the comma.
      if (At(text, i + 1) != quote) {
        ++i;
        break;
      }
      ++i;
    }
    result += text[i];
    ++i;
  }
  return result;
}

// The text form of a file or stream, and back.
AnsiString TextFromBytes(const std::string& bytes, AnsiString*) {
  // The pointer parameter is not read. Its type alone picks the overload, because a return type
  // cannot.
  return bytes;
}

WideString TextFromBytes(const std::string& bytes, WideString*) {
  std::size_t start = 0;
  // FF FE is the byte order mark of little-endian UTF-16 and is not part of the text; without it,
  // the text starts at the first byte.
  if (bytes.size() >= 2 && Code(bytes[0]) == 0xFF && Code(bytes[1]) == 0xFE)
    start = 2;
  WideString text;
  text.reserve((bytes.size() - start) / 2);
  // Low byte first: 10 04 gives the character 0x0410. An odd byte at the end is dropped.
  for (std::size_t i = start; i + 1 < bytes.size(); i += 2)
    text += static_cast<char16_t>(Code(bytes[i]) | (Code(bytes[i + 1]) << 8));
  return text;
}

std::string BytesFromText(const AnsiString& text) {
  return text;
}

// Writes the low byte first, as TextFromBytes reads it, and puts no byte order mark in front.
std::string BytesFromText(const WideString& text) {
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

AnsiString FormatMessage(const char* message, Integer data) {
  AnsiString text = message;
  // Only the first %d is filled in, so index 7 gives "List index out of bounds (7)". A message
  // without %d comes back unchanged and data is ignored.
  const auto at = text.find("%d");
  if (at != AnsiString::npos)
    text.replace(at, 2, std::to_string(data));
  return text;
}

}  // namespace

// TStringsOf

template <class S>
Integer TStringsOf<S>::Add(const S& s) {
  // Taken before the insertion, when the count is still the index the new item will get.
  const Integer result = GetCount();
  Insert(result, s);
  return result;
}

template <class S>
Integer TStringsOf<S>::AddObject(const S& s, TObject* object) {
  const Integer result = Add(s);
  PutObject(result, object);
  return result;
}

template <class S>
void TStringsOf<S>::AddStrings(TStringsOf* strings) {
  WithUpdate(*this, [&] {
    for (Integer i = 0; i < strings->Count(); ++i)
      AddObject(strings->Get(i), strings->GetObject(i));
  });
}

template <class S>
void TStringsOf<S>::InsertObject(Integer index, const S& s, TObject* object) {
  Insert(index, s);
  PutObject(index, object);
}

template <class S>
void TStringsOf<S>::Exchange(Integer index1, Integer index2) {
  WithUpdate(*this, [&] {
    // Both halves of the first item are saved because the Put and PutObject calls below overwrite
    // that place.
    const S tempString = Get(index1);
    TObject* tempObject = GetObject(index1);
    Put(index1, Get(index2));
    PutObject(index1, GetObject(index2));
    Put(index2, tempString);
    PutObject(index2, tempObject);
  });
}

template <class S>
void TStringsOf<S>::Move(Integer curIndex, Integer newIndex) {
  if (curIndex == newIndex)
    return;
  WithUpdate(*this, [&] {
    const S tempString = Get(curIndex);
    TObject* tempObject = GetObject(curIndex);
    Delete(curIndex);
    // newIndex counts in the list as it is after the removal: moving 0 to 2 in a, b, c, d gives b,
    // c, a, d.
    InsertObject(newIndex, tempString, tempObject);
  });
}

template <class S>
Integer TStringsOf<S>::IndexOf(const S& s) const {
  for (Integer i = 0; i < GetCount(); ++i)
    if (CompareStrings(Get(i), s) == 0)
      return i;
  return -1;
}

template <class S>
Integer TStringsOf<S>::IndexOfName(const S& name) const {
  for (Integer i = 0; i < GetCount(); ++i) {
    const S line = Get(i);
    // The first separator splits the line, so with '=' the line a=b=c has the name a and the value
    // b=c. A line without a separator matches no name, not even an empty one.
    const auto separator = line.find(FNameValueSeparator);
    if (separator != S::npos && CompareStrings(line.substr(0, separator), name) == 0)
      return i;
  }
  return -1;
}

template <class S>
Integer TStringsOf<S>::IndexOfObject(TObject* object) const {
  for (Integer i = 0; i < GetCount(); ++i)
    if (GetObject(i) == object)
      return i;
  return -1;
}

template <class S>
bool TStringsOf<S>::Equals(TStringsOf* strings) const {
  if (GetCount() != strings->GetCount())
    return false;
  for (Integer i = 0; i < GetCount(); ++i)
    if (Get(i) != strings->Get(i))
      return false;
  return true;
}

template <class S>
void TStringsOf<S>::BeginUpdate() {
  // Signalled before the count rises: Changing fires only while the count is 0, so the outermost
  // call still gets its event.
  if (FUpdateCount == 0)
    SetUpdateState(true);
  ++FUpdateCount;
}

template <class S>
void TStringsOf<S>::EndUpdate() {
  // Lowered first, for the same reason: Changed must see 0 to report the whole batch once.
  --FUpdateCount;
  if (FUpdateCount == 0)
    SetUpdateState(false);
}

template <class S>
void TStringsOf<S>::LoadFromFile(const AnsiString& fileName) {
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&stream);
}

template <class S>
void TStringsOf<S>::LoadFromStream(TStream* stream) {
  WithUpdate(*this, [&] {
    // Reads from the stream's current position to its end, so a caller can place the list after
    // other data.
    const Int64 rest = stream->Size() - stream->Position();
    std::string bytes(static_cast<std::size_t>(rest > 0 ? rest : 0), '\0');
    const LongInt read = stream->Read(bytes.data(), static_cast<LongInt>(bytes.size()));
    // Cut to what was actually read, so a short read does not leave zero characters in the text.
    bytes.resize(static_cast<std::size_t>(read > 0 ? read : 0));
    SetTextStr(TextFromBytes(bytes, static_cast<S*>(nullptr)));
  });
}

template <class S>
void TStringsOf<S>::SaveToFile(const AnsiString& fileName) {
  TFileStream stream(fileName, fmCreate);
  SaveToStream(&stream);
}

template <class S>
void TStringsOf<S>::SaveToStream(TStream* stream) {
  const std::string bytes = BytesFromText(GetTextStr());
  stream->WriteBuffer(bytes.data(), static_cast<LongInt>(bytes.size()));
}

template <class S>
S TStringsOf<S>::CommaText() const {
  // The comma and double quote are fixed here, whatever delimiter settings the list has.
  return JoinDelimited(',', '"', false);
}

template <class S>
void TStringsOf<S>::SetCommaText(const S& value) {
  SplitDelimited(value, ',', '"', false);
}

template <class S>
S TStringsOf<S>::DelimitedText() const {
  return JoinDelimited(FDelimiter, FQuoteChar, FStrictDelimiter);
}

template <class S>
void TStringsOf<S>::SetDelimitedText(const S& value) {
  SplitDelimited(value, FDelimiter, FQuoteChar, FStrictDelimiter);
}

template <class S>
S TStringsOf<S>::JoinDelimited(CharType delimiter, CharType quote, bool strict) const {
  const Integer count = GetCount();
  // One empty item is written as two quotes, since an empty text already means a list without
  // items. SplitDelimited reads the pair back as one empty item.
  if (count == 1 && Get(0).empty())
    return S(2, quote);
  S result;
  for (Integer i = 0; i < count; ++i) {
    S item = Get(i);
    bool needsQuotes = false;
    for (CharType c : item) {
      // Outside strict mode a blank ends an item when the text is split, so an item holding one
      // must be quoted: a and b c give a,"b c".
      if ((!strict && Code(c) <= ' ') || c == quote || c == delimiter) {
        needsQuotes = true;
        break;
      }
    }
    if (needsQuotes)
      item = Quoted(item, quote);
    if (i > 0)
      result += delimiter;
    result += item;
  }
  return result;
}

template <class S>
void TStringsOf<S>::SplitDelimited(const S& value, CharType delimiter, CharType quote,
                                   bool strict) {
  WithUpdate(*this, [&] {
    Clear();
    std::size_t i = 0;
    auto skipBlanks = [&] {
      if (!strict)
        while (IsBlankOrControl(Code(At(value, i))))
          ++i;
    };
    skipBlanks();
    // At returns 0 past the end, so a zero character inside the text also stops the parsing.
    while (At(value, i) != 0) {
      S item;
      if (value[i] == quote) {
        item = ExtractQuoted(value, i, quote);
      } else {
        const std::size_t start = i;
        // Outside strict mode blanks separate items just as the delimiter does: with a comma as
        // delimiter, a b,c gives a, b and c. In strict mode the blank stays, giving a b and c.
        while (At(value, i) != 0 && At(value, i) != delimiter &&
               (strict || Code(At(value, i)) > ' '))
          ++i;
        item = value.substr(start, i - start);
      }
      Add(item);
      skipBlanks();
      if (At(value, i) == delimiter) {
        // A delimiter at the very end stands for one more, empty item, which the loop would not
        // reach: "a," gives a and an empty string.
        if (At(value, i + 1) == 0)
          Add(S());
        ++i;
        skipBlanks();
      }
    }
  });
}

template <class S>
S TStringsOf<S>::Names(Integer index) const {
  const S line = Get(index);
  const auto separator = line.find(FNameValueSeparator);
  return separator == S::npos ? S() : line.substr(0, separator);
}

template <class S>
S TStringsOf<S>::Values(const S& name) const {
  const Integer index = IndexOfName(name);
  // An unknown name and a name with nothing after the separator both give an empty string;
  // IndexOfName tells them apart.
  return index >= 0 ? ValueFromIndex(index) : S();
}

template <class S>
void TStringsOf<S>::SetValues(const S& name, const S& value) {
  Integer index = IndexOfName(name);
  // An empty value removes the line instead of storing the name with nothing behind the separator.
  if (!value.empty()) {
    if (index < 0)
      index = Add(S());
    Put(index, name + FNameValueSeparator + value);
  } else if (index >= 0) {
    Delete(index);
  }
}

template <class S>
S TStringsOf<S>::ValueFromIndex(Integer index) const {
  if (index < 0)
    return S();
  const S line = Get(index);
  const auto separator = line.find(FNameValueSeparator);
  return separator == S::npos ? S() : line.substr(separator + 1);
}

template <class S>
void TStringsOf<S>::SetValueFromIndex(Integer index, const S& value) {
  if (!value.empty()) {
    if (index < 0)
      index = Add(S());
    Put(index, Names(index) + FNameValueSeparator + value);
  } else if (index >= 0) {
    Delete(index);
  }
}

// Replaces by deleting and inserting, so the object must be fetched first or it would go with the
// old item. TStringListOf writes the string in place instead.
template <class S>
void TStringsOf<S>::Put(Integer index, const S& s) {
  TObject* object = GetObject(index);
  Delete(index);
  InsertObject(index, s, object);
}

template <class S>
S TStringsOf<S>::GetTextStr() const {
  S result;
  // The last line gets its CR LF too: a and b give a CR LF b CR LF, and an empty list gives an
  // empty text.
  for (Integer i = 0; i < GetCount(); ++i) {
    result += Get(i);
    result += CharType('\r');
    result += CharType('\n');
  }
  return result;
}

template <class S>
void TStringsOf<S>::SetTextStr(const S& value) {
  WithUpdate(*this, [&] {
    Clear();
    std::size_t i = 0;
    while (i < value.size()) {
      const std::size_t start = i;
      while (i < value.size() && value[i] != '\r' && value[i] != '\n')
        ++i;
      Add(value.substr(start, i - start));
      // CR LF, a lone CR and a lone LF each end one line. A break at the end of the text adds no
      // empty line, so text made by GetTextStr returns the same number of lines, provided that no
      // item contains a break itself.
      if (i < value.size() && value[i] == '\r')
        ++i;
      if (i < value.size() && value[i] == '\n')
        ++i;
    }
  });
}

template <class S>
Integer TStringsOf<S>::CompareStrings(const S& s1, const S& s2) const {
  // The base rule ignores case; TStringListOf replaces it with one that follows its case setting.
  return CompareWithCase(s1, s2, false);
}

template <class S>
void TStringsOf<S>::AssignStrings(TStringsOf* source) {
  WithUpdate(*this, [&] {
    Clear();
    // The delimiter, quote and separator settings travel with the lines, so the copy produces the
    // same delimited text.
    FDelimiter = source->FDelimiter;
    FQuoteChar = source->FQuoteChar;
    FNameValueSeparator = source->FNameValueSeparator;
    FStrictDelimiter = source->FStrictDelimiter;
    AddStrings(source);
  });
}

template <class S>
void TStringsOf<S>::Error(const char* message, Integer data) const {
  throw EStringListError(FormatMessage(message, data));
}

// The template bodies live in this source file, so the instantiations other units link against
// have to be made here.
template class TStringsOf<AnsiString>;
template class TStringsOf<WideString>;

// TStrings

void TStrings::Assign(TPersistent* source) {
  if (auto* strings = dynamic_cast<TStrings*>(source)) {
    AssignStrings(strings);
  } else if (auto* wide = dynamic_cast<TWideStrings*>(source)) {
    WithUpdate(*this, [&] {
      // Between the two character widths only strings and objects are carried over; this list
      // keeps its own delimiter settings.
      Clear();
      for (Integer i = 0; i < wide->Count(); ++i)
        AddObject(WideToAnsi(wide->Strings(i)), wide->Objects(i));
    });
  } else {
    inherited::Assign(source);
  }
}

void TStrings::AssignTo(TPersistent* dest) const {
  if (auto* wide = dynamic_cast<TWideStrings*>(dest))
    wide->Assign(const_cast<TStrings*>(this));
  else
    inherited::AssignTo(dest);
}

// TWideStrings

void TWideStrings::Assign(TPersistent* source) {
  if (auto* strings = dynamic_cast<TWideStrings*>(source)) {
    AssignStrings(strings);
  } else if (auto* ansi = dynamic_cast<TStrings*>(source)) {
    WithUpdate(*this, [&] {
      Clear();
      for (Integer i = 0; i < ansi->Count(); ++i)
        AddObject(AnsiToWide(ansi->Strings(i)), ansi->Objects(i));
    });
  } else {
    inherited::Assign(source);
  }
}

void TWideStrings::AssignTo(TPersistent* dest) const {
  if (auto* ansi = dynamic_cast<TStrings*>(dest))
    ansi->Assign(const_cast<TWideStrings*>(this));
  else
    inherited::AssignTo(dest);
}

// TStringListOf

template <class Base, class Derived>
Integer TStringListOf<Base, Derived>::Add(const S& s) {
  // Passes through AddObject so that sorting and the duplicate rule are applied in one place.
  return AddObject(s, nullptr);
}

template <class Base, class Derived>
Integer TStringListOf<Base, Derived>::AddObject(const S& s, TObject* object) {
  Integer result = GetCount();
  // Find sets result even when it fails: in a sorted a, c the string b gets index 1. An unsorted
  // list skips the search, so duplicates are not looked for and the item goes to the end.
  if (FSorted && Find(s, result)) {
    // Returns the index of the item already there; the object passed in is not stored. With
    // dupAccept, the new item goes in front of its equals.
    if (FDuplicates == dupIgnore)
      return result;
    if (FDuplicates == dupError)
      this->Error(SDuplicateString, 0);
  }
  InsertItem(result, s, object);
  return result;
}

template <class Base, class Derived>
void TStringListOf<Base, Derived>::Clear() {
  // An already empty list raises no change events.
  if (FList.empty())
    return;
  Changing();
  FList.clear();
  Changed();
}

template <class Base, class Derived>
void TStringListOf<Base, Derived>::Delete(Integer index) {
  // Checked before Changing, so a bad index raises its error without announcing a change.
  CheckIndex(index);
  Changing();
  FList.erase(FList.begin() + index);
  Changed();
}

template <class Base, class Derived>
void TStringListOf<Base, Derived>::Exchange(Integer index1, Integer index2) {
  CheckIndex(index1);
  CheckIndex(index2);
  Changing();
  ExchangeItems(index1, index2);
  Changed();
}

template <class Base, class Derived>
void TStringListOf<Base, Derived>::Insert(Integer index, const S& s) {
  InsertObject(index, s, nullptr);
}

template <class Base, class Derived>
void TStringListOf<Base, Derived>::InsertObject(Integer index, const S& s, TObject* object) {
  // A place chosen by the caller could break the order that Find depends on. Sorted lists take new
  // items through Add and AddObject.
  if (FSorted)
    this->Error(SSortedListError, 0);
  // An index equal to the count is allowed and appends.
  if (index < 0 || index > GetCount())
    this->Error(SListIndexError, index);
  InsertItem(index, s, object);
}

template <class Base, class Derived>
Integer TStringListOf<Base, Derived>::IndexOf(const S& s) const {
  // A sorted list is searched by halving, an unsorted one from the front; both give the first
  // match among equal items when duplicates are accepted.
  if (!FSorted)
    return Base::IndexOf(s);
  Integer result;
  return Find(s, result) ? result : -1;
}

template <class Base, class Derived>
bool TStringListOf<Base, Derived>::Find(const S& s, Integer& index) const {
  bool result = false;
  Integer low = 0;
  Integer high = GetCount() - 1;
  // Items before low are less than s, and items after high are not less. In a, b, b, c with
  // dupAccept, b is met at 1, high drops to 0, a moves low to 1, and the result is 1. When nothing
  // matches, low ends where s belongs.
  while (low <= high) {
    const Integer middle = (low + high) / 2;
    const Integer c = CompareStrings(FList[middle].FString, s);
    if (c < 0) {
      low = middle + 1;
    } else {
      high = middle - 1;
      if (c == 0) {
        result = true;
        // Without accepted duplicates the first equal one is the answer;
        // with them, the search goes on to the first of the run.
        if (FDuplicates != dupAccept)
          low = middle;
      }
    }
  }
  index = low;
  return result;
}

template <class Base, class Derived>
void TStringListOf<Base, Derived>::Sort() {
  CustomSort([](Derived* list, Integer index1, Integer index2) {
    return list->CompareStrings(list->FList[index1].FString, list->FList[index2].FString);
  });
}

template <class Base, class Derived>
void TStringListOf<Base, Derived>::CustomSort(const TStringListSortCompare& compare) {
  // A sorted list is left alone: it is already in its own order, and any other would mislead Find.
  // After a custom sort, the list still counts as unsorted.
  if (FSorted || GetCount() <= 1)
    return;
  Changing();
  QuickSort(0, GetCount() - 1, compare);
  Changed();
}

template <class Base, class Derived>
void TStringListOf<Base, Derived>::SetSorted(bool value) {
  if (FSorted == value)
    return;
  // Sorted before the flag is set, because CustomSort returns at once for a list marked as sorted.
  if (value)
    Sort();
  FSorted = value;
}

template <class Base, class Derived>
void TStringListOf<Base, Derived>::SetCaseSensitive(bool value) {
  if (FCaseSensitive == value)
    return;
  FCaseSensitive = value;
  // A sorted list must follow its new order at once, or Find would miss.
  if (FSorted) {
    // The flag is lowered only to get past that same check in CustomSort.
    FSorted = false;
    Sort();
    FSorted = true;
  }
}

template <class Base, class Derived>
auto TStringListOf<Base, Derived>::Get(Integer index) const -> S {
  CheckIndex(index);
  return FList[index].FString;
}

template <class Base, class Derived>
TObject* TStringListOf<Base, Derived>::GetObject(Integer index) const {
  CheckIndex(index);
  return FList[index].FObject;
}

template <class Base, class Derived>
void TStringListOf<Base, Derived>::Put(Integer index, const S& s) {
  // A changed string might no longer fit its place in the order, so the caller has to delete the
  // item and add it again.
  if (FSorted)
    this->Error(SSortedListError, 0);
  CheckIndex(index);
  Changing();
  FList[index].FString = s;
  Changed();
}

template <class Base, class Derived>
void TStringListOf<Base, Derived>::PutObject(Integer index, TObject* object) {
  // Allowed on a sorted list, because objects play no part in the order.
  CheckIndex(index);
  Changing();
  FList[index].FObject = object;
  Changed();
}

template <class Base, class Derived>
void TStringListOf<Base, Derived>::SetUpdateState(bool updating) {
  // Runs for the outermost BeginUpdate and EndUpdate only, so one batch raises at most one event
  // of each kind.
  if (updating)
    Changing();
  else
    Changed();
}

template <class Base, class Derived>
Integer TStringListOf<Base, Derived>::CompareStrings(const S& s1, const S& s2) const {
  return CompareWithCase(s1, s2, FCaseSensitive);
}

template <class Base, class Derived>
void TStringListOf<Base, Derived>::Changed() {
  if (this->UpdateCount() == 0 && OnChange)
    OnChange(this);
}

template <class Base, class Derived>
void TStringListOf<Base, Derived>::Changing() {
  if (this->UpdateCount() == 0 && OnChanging)
    OnChanging(this);
}

template <class Base, class Derived>
void TStringListOf<Base, Derived>::InsertItem(Integer index, const S& s, TObject* object) {
  // Checks neither the index nor the order: AddObject and InsertObject must have settled both.
  Changing();
  FList.insert(FList.begin() + index, TStringItem{s, object});
  Changed();
}

template <class Base, class Derived>
void TStringListOf<Base, Derived>::CheckIndex(Integer index) const {
  if (index < 0 || index >= GetCount())
    this->Error(SListIndexError, index);
}

// The classic in-place quick sort over indexes, so that a custom comparison
// sees the list as it is being sorted.
template <class Base, class Derived>
void TStringListOf<Base, Derived>::QuickSort(Integer left, Integer right,
                                             const TStringListSortCompare& compare) {
  auto* self = static_cast<Derived*>(this);
  do {
    Integer i = left;
    Integer j = right;
    // The pivot is kept as an index, not a copy, since the comparison works on list positions.
    Integer pivot = (left + right) / 2;
    do {
      // The scans have no bounds test and stop on a comparison result, so compare must be
      // consistent and return 0 for an item against itself.
      while (compare(self, i, pivot) < 0)
        ++i;
      while (compare(self, j, pivot) > 0)
        --j;
      if (i <= j) {
        if (i != j)
          ExchangeItems(i, j);
        // An exchange may move the pivot item, and its index must follow. In c, a, b the pivot is
        // a at 1; exchanging 0 and 1 gives a, c, b and the pivot index becomes 0. Equal items may
        // change places, so their former order is not kept.
        if (pivot == i)
          pivot = j;
        else if (pivot == j)
          pivot = i;
        ++i;
        --j;
      }
    } while (i <= j);
    // Recurses into the left part only; the right part is handled by the next turn of the outer
    // loop, which spares stack depth.
    if (left < j)
      QuickSort(left, j, compare);
    left = i;
  } while (left < right);
}

template <class Base, class Derived>
void TStringListOf<Base, Derived>::ExchangeItems(Integer index1, Integer index2) {
  // Swaps string and object together and raises no events, so a sort reports one change rather
  // than one for each swap.
  std::swap(FList[index1], FList[index2]);
}

// As above, the bodies are in this file, so both list classes have to be instantiated here.
template class TStringListOf<TStrings, TStringList>;
template class TStringListOf<TWideStrings, TWideStringList>;
