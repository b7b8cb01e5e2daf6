// The clipboard over Qt's: text in the program's code page, Unicode text,
// images, and formats registered by name, which become MIME types ("Csv" is
// text/csv, "Rich Text Format" text/rtf, any other name a MIME type of its
// own that keeps the name).
//
// Between Open and Close every format set goes into one clipboard content;
// outside, each one replaces what the clipboard held.
#pragma once

#include <memory>
#include <string>

#include "platform/runtime/Classes.h"

class QMimeData;
class TGraphic;

using TClipboardFormat = Cardinal;
constexpr TClipboardFormat CF_TEXT = 1;
constexpr TClipboardFormat CF_BITMAP = 2;
constexpr TClipboardFormat CF_METAFILEPICT = 3;
constexpr TClipboardFormat CF_OEMTEXT = 7;
constexpr TClipboardFormat CF_DIB = 8;
constexpr TClipboardFormat CF_UNICODETEXT = 13;
constexpr TClipboardFormat CF_ENHMETAFILE = 14;
constexpr TClipboardFormat CF_PICTURE = 0xC0FF;

// Answers the id of a named format (the same name gives the same id, from
// 0xC000 up, ignoring ASCII case) and the name of an id ("" when unknown).
TClipboardFormat RegisterClipboardFormat(const AnsiString& name);
AnsiString GetClipboardFormatName(TClipboardFormat format);
// The MIME type a format travels under on the Qt clipboard.
AnsiString ClipboardFormatMimeType(TClipboardFormat format);

class TClipboard : public TPersistent {
  RUNTIME_CLASS(TClipboard, TPersistent)
 public:
  TClipboard();
  ~TClipboard() override;

  void Open();
  void Close();
  void Clear();

  bool HasFormat(TClipboardFormat format) const;
  AnsiString AsText() const;
  void SetAsText(const AnsiString& value);
  WideString AsWideText() const;
  void SetAsWideText(const WideString& value);

  // Raw bytes of a format (registered formats; CF_TEXT gives the text in
  // the program's code page, CF_UNICODETEXT as UTF-16 bytes).
  void SetBuffer(TClipboardFormat format, const void* data, Integer size);
  std::string GetBuffer(TClipboardFormat format) const;
  void SetAsHandle(TClipboardFormat format, const std::string& data) {
    SetBuffer(format, data.data(), static_cast<Integer>(data.size()));
  }
  std::string GetAsHandle(TClipboardFormat format) const { return GetBuffer(format); }

  // Pictures: a graphic goes in as an image; Assign from the clipboard
  // loads a bitmap.
  void Assign(TPersistent* source) override;

 protected:
  void AssignTo(TPersistent* dest) const override;

 private:
  QMimeData* Adding();
  void Commit();
  Integer FOpenCount = 0;
  QMimeData* FPending = nullptr;
};

// The program's clipboard object.
TClipboard* Clipboard();
