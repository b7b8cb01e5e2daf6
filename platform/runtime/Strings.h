// String lists: the abstract TStrings with its text conversions (Text,
// CommaText, DelimitedText, Names/Values) and the concrete TStringList with
// sorting, duplicates and change events; TWideStrings/TWideStringList are the
// same over WideString.
//
// Both families share one implementation, TStringsOf<S> and TStringListOf,
// written once for AnsiString and WideString.
#pragma once

#include <functional>
#include <vector>

#include "platform/runtime/Classes.h"

class TStream;

enum TDuplicates { dupIgnore, dupAccept, dupError };

// The abstract list of strings with an object per string. A descendant
// stores the strings (Get, GetCount, Insert, Delete, Clear ...); everything
// else is built on those.
template <class S>
class TStringsOf : public TPersistent {
 public:
  using StringType = S;
  using CharType = typename S::value_type;

  virtual Integer Add(const S& s);
  virtual Integer AddObject(const S& s, TObject* object);
  void Append(const S& s) { Add(s); }
  virtual void AddStrings(TStringsOf* strings);
  virtual void Clear() = 0;
  virtual void Delete(Integer index) = 0;
  virtual void Insert(Integer index, const S& s) = 0;
  virtual void InsertObject(Integer index, const S& s, TObject* object);
  virtual void Exchange(Integer index1, Integer index2);
  virtual void Move(Integer curIndex, Integer newIndex);
  virtual Integer IndexOf(const S& s) const;
  virtual Integer IndexOfName(const S& name) const;
  virtual Integer IndexOfObject(TObject* object) const;
  bool Equals(TStringsOf* strings) const;

  // Change notifications are held back between BeginUpdate and the matching
  // EndUpdate.
  void BeginUpdate();
  void EndUpdate();
  Integer UpdateCount() const { return FUpdateCount; }

  // The file and stream forms are the Text of the list: Windows-1251 bytes
  // for TStrings, UTF-16LE for TWideStrings.
  virtual void LoadFromFile(const AnsiString& fileName);
  virtual void LoadFromStream(TStream* stream);
  virtual void SaveToFile(const AnsiString& fileName);
  virtual void SaveToStream(TStream* stream);

  Integer Count() const { return GetCount(); }
  S Strings(Integer index) const { return Get(index); }
  void SetStrings(Integer index, const S& s) { Put(index, s); }
  TObject* Objects(Integer index) const { return GetObject(index); }
  void SetObjects(Integer index, TObject* object) { PutObject(index, object); }

  // Every line followed by CR LF; set from text broken at CR, LF or CR LF.
  S Text() const { return GetTextStr(); }
  void SetText(const S& value) { SetTextStr(value); }

  // DelimitedText with "," and '"' and blanks separating too.
  S CommaText() const;
  void SetCommaText(const S& value);
  // The lines joined by Delimiter; a line holding a blank, a control
  // character, QuoteChar or Delimiter is quoted. When set, QuoteChar keeps
  // an item whole and, unless StrictDelimiter, blanks and control characters
  // separate items as Delimiter does.
  S DelimitedText() const;
  void SetDelimitedText(const S& value);
  CharType Delimiter() const { return FDelimiter; }
  void SetDelimiter(CharType value) { FDelimiter = value; }
  CharType QuoteChar() const { return FQuoteChar; }
  void SetQuoteChar(CharType value) { FQuoteChar = value; }
  bool StrictDelimiter() const { return FStrictDelimiter; }
  void SetStrictDelimiter(bool value) { FStrictDelimiter = value; }

  // name=value lines: the name is the text before the first separator.
  CharType NameValueSeparator() const { return FNameValueSeparator; }
  void SetNameValueSeparator(CharType value) { FNameValueSeparator = value; }
  S Names(Integer index) const;
  S Values(const S& name) const;
  // An empty value deletes the line of the name.
  void SetValues(const S& name, const S& value);
  S ValueFromIndex(Integer index) const;
  void SetValueFromIndex(Integer index, const S& value);

 protected:
  virtual S Get(Integer index) const = 0;
  virtual Integer GetCount() const = 0;
  virtual TObject* GetObject(Integer) const { return nullptr; }
  virtual void Put(Integer index, const S& s);
  virtual void PutObject(Integer, TObject*) {}
  virtual S GetTextStr() const;
  virtual void SetTextStr(const S& value);
  // Called with true when the first BeginUpdate starts, false when the last
  // EndUpdate ends.
  virtual void SetUpdateState(bool) {}
  // The list's comparison; the base compares without regard to case.
  virtual Integer CompareStrings(const S& s1, const S& s2) const;
  // Copies the strings, objects and delimiter settings of another list.
  void AssignStrings(TStringsOf* source);
  // Raises EStringListError with message (a "%d" in it gets data).
  [[noreturn]] void Error(const char* message, Integer data) const;

 private:
  S JoinDelimited(CharType delimiter, CharType quote, bool strict) const;
  void SplitDelimited(const S& value, CharType delimiter, CharType quote, bool strict);

  CharType FDelimiter = ',';
  CharType FQuoteChar = '"';
  CharType FNameValueSeparator = '=';
  bool FStrictDelimiter = false;
  Integer FUpdateCount = 0;
};

class TWideStrings;

class TStrings : public TStringsOf<AnsiString> {
  RUNTIME_CLASS(TStrings, TStringsOf<AnsiString>)
 public:
  // A TStrings copies the lines of another TStrings; a TWideStrings's lines
  // are converted from UTF-16.
  void Assign(TPersistent* source) override;

 protected:
  void AssignTo(TPersistent* dest) const override;
};

class TWideStrings : public TStringsOf<WideString> {
  RUNTIME_CLASS(TWideStrings, TStringsOf<WideString>)
 public:
  // A TWideStrings copies the lines of another TWideStrings; a TStrings's
  // lines are converted from Windows-1251.
  void Assign(TPersistent* source) override;

 protected:
  void AssignTo(TPersistent* dest) const override;
};

// The concrete list over a vector of (string, object) items. Derived is the
// final class (TStringList or TWideStringList), which CustomSort hands to its
// comparison.
template <class Base, class Derived>
class TStringListOf : public Base {
 public:
  using S = typename Base::StringType;
  using TStringListSortCompare =
      std::function<Integer(Derived* list, Integer index1, Integer index2)>;

  Integer Add(const S& s) override;
  Integer AddObject(const S& s, TObject* object) override;
  void Clear() override;
  void Delete(Integer index) override;
  void Exchange(Integer index1, Integer index2) override;
  void Insert(Integer index, const S& s) override;
  void InsertObject(Integer index, const S& s, TObject* object) override;
  Integer IndexOf(const S& s) const override;
  // Binary search of a sorted list with the list's case rule: true when s is
  // there; index gets its position, or the position where it would go.
  virtual bool Find(const S& s, Integer& index) const;
  virtual void Sort();
  virtual void CustomSort(const TStringListSortCompare& compare);

  // Turning Sorted on sorts the list; while sorted, Add keeps the order and
  // Insert and setting Strings raise.
  bool Sorted() const { return FSorted; }
  void SetSorted(bool value);
  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates value) { FDuplicates = value; }
  // Comparisons use the Windows-1251 (or UTF-16) collation, with or without
  // regard to case.
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool value);

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

 protected:
  S Get(Integer index) const override;
  Integer GetCount() const override { return static_cast<Integer>(FList.size()); }
  TObject* GetObject(Integer index) const override;
  void Put(Integer index, const S& s) override;
  void PutObject(Integer index, TObject* object) override;
  void SetUpdateState(bool updating) override;
  Integer CompareStrings(const S& s1, const S& s2) const override;
  virtual void Changed();
  virtual void Changing();
  virtual void InsertItem(Integer index, const S& s, TObject* object);

 private:
  struct TStringItem {
    S FString;
    TObject* FObject = nullptr;
  };

  void CheckIndex(Integer index) const;
  void QuickSort(Integer left, Integer right, const TStringListSortCompare& compare);
  void ExchangeItems(Integer index1, Integer index2);

  std::vector<TStringItem> FList;
  bool FSorted = false;
  bool FCaseSensitive = false;
  TDuplicates FDuplicates = dupIgnore;
};

class TStringList : public TStringListOf<TStrings, TStringList> {
  RUNTIME_CLASS(TStringList, TStringListOf)
};

class TWideStringList : public TStringListOf<TWideStrings, TWideStringList> {
  RUNTIME_CLASS(TWideStringList, TStringListOf)
};
