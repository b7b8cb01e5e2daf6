// The wide-string list of memo texts and resource values, and the
// conversions between ANSI text in a font's charset and wide text.
#pragma once

#include "platform/runtime/Streams.h"
#include "platform/runtime/Strings.h"
#include "platform/ui/Graphics.h"

// Font charsets beyond those of the window layer.
inline constexpr Byte JOHAB_CHARSET = 130;
inline constexpr Byte VIETNAMESE_CHARSET = 163;

// A list of wide strings with an object each. Insert (and so Put) at an
// existing index replaces that entry's text instead of shifting; at Count it
// appends; anywhere else it raises "Wide String Out of Bounds".
class TktxWideStrings : public TWideStrings {
  RUNTIME_CLASS(TktxWideStrings, TWideStrings)
 public:
  TktxWideStrings() = default;
  ~TktxWideStrings() override = default;

  void Assign(TPersistent* source) override;
  // Takes the entries of source into those already here, whose strings
  // keep their room.
  void CopyEntries(const TktxWideStrings& source) { FItems = source.FItems; }
  Integer Add(const WideString& s) override;
  Integer AddObject(const WideString& s, TObject* object) override;
  void AddStrings(TStringsOf<WideString>* strings) override;
  void Clear() override;
  void Delete(Integer index) override;
  Integer IndexOf(const WideString& s) const override;
  void Insert(Integer index, const WideString& s) override;
  void LoadFromFile(const AnsiString& fileName) override;
  // UTF-16LE after the mark FF FE; anything else as Windows-1251 bytes.
  void LoadFromStream(TStream* stream) override;
  void SaveToFile(const AnsiString& fileName) override;
  // The text as UTF-16LE, without a byte-order mark.
  void SaveToStream(TStream* stream) override;

 protected:
  void AssignTo(TPersistent* dest) const override;
  // "UTF8" (read and written) and "Strings" (read from older streams), both
  // only for a list with entries.
  void DefineProperties(TFiler* filer) override;
  WideString Get(Integer index) const override;
  Integer GetCount() const override { return Integer(FItems.size()); }
  TObject* GetObject(Integer index) const override;
  void Put(Integer index, const WideString& s) override { Insert(index, s); }
  void PutObject(Integer index, TObject* object) override;
  WideString GetTextStr() const override;
  // Lines end at CR, LF, CR LF or U+2028; a zero character ends the text.
  void SetTextStr(const WideString& value) override;

 private:
  struct TEntry {
    WideString Text;
    TObject* Obj = nullptr;
  };
  std::vector<TEntry> FItems;
};

// The bytes from the stream's position to its end as UTF-16LE text.
void LoadWideTextFromStream(TktxWideStrings* strings, TMemoryStream* stream);
// OEM (DOS 866) text as ANSI, same length.
AnsiString OemToAnsiStr(const AnsiString& s);
// The code page of a font charset; EOSError for a charset without one.
Integer CodePageOfCharset(Byte charset);
// codePage 0 means the charset's code page.
WideString AnsiToWideByCharset(const AnsiString& s, Byte charset, Integer codePage);
AnsiString WideToAnsiByCharset(const WideString& w, Byte charset, Integer codePage);
// The locale identifier of a charset; the thread's locale for others.
Integer LocaleOfCharset(Byte charset);
// The calling thread's locale: the program always runs Russian.
Integer GetThreadLocale();
