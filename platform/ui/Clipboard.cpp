/*
 * Carries text, images and named formats between the program and Qt's clipboard. Writers collect
 * formats in one pending QMimeData, which reaches Qt when the outermost Close brings the open
 * count back to zero. Readers bypass that pending data and ask Qt directly, so between Open and
 * Close they still see the previous content. Format ids are turned into MIME types on both paths,
 * which lets a format written under an id be found again under it.
 */
#include "platform/ui/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <map>
#include <vector>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Graphics.h"

namespace {

// An id is the name's index plus 0xC000. Names are only appended, so ids already handed out stay
// valid; removing or reordering entries would change their meaning.
std::vector<AnsiString>& RegisteredFormats() {
  static std::vector<AnsiString> names;
  return names;
}

constexpr TClipboardFormat FirstRegistered = 0xC000;

// Null without a QGuiApplication, for instance in a console program; callers then read nothing and
// drop what they write.
QClipboard* QtClipboard() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    return nullptr;
  return QGuiApplication::clipboard();
}

const QMimeData* Current() {
  QClipboard* c = QtClipboard();
  return c ? c->mimeData() : nullptr;
}

bool IsTextFormat(TClipboardFormat f) {
  return f == CF_TEXT || f == CF_OEMTEXT || f == CF_UNICODETEXT;
}

bool IsImageFormat(TClipboardFormat f) {
  return f == CF_BITMAP || f == CF_DIB || f == CF_PICTURE;
}

}  // namespace

TClipboardFormat RegisterClipboardFormat(const AnsiString& name) {
  auto& names = RegisteredFormats();
  // A linear search keeps the first spelling registered. The third distinct name gets 0xC002.
  for (std::size_t i = 0; i < names.size(); ++i)
    if (SameText(names[i], name))
      return FirstRegistered + TClipboardFormat(i);
  names.push_back(name);
  return FirstRegistered + TClipboardFormat(names.size() - 1);
}

AnsiString GetClipboardFormatName(TClipboardFormat format) {
  const auto& names = RegisteredFormats();
  // The lower bound is tested first so that the subtraction can't go below zero.
  if (format < FirstRegistered || format - FirstRegistered >= names.size())
    return AnsiString();
  return names[format - FirstRegistered];
}

AnsiString ClipboardFormatMimeType(TClipboardFormat format) {
  if (IsTextFormat(format))
    return "text/plain";
  if (IsImageFormat(format))
    return "application/x-qt-image";
  const AnsiString name = GetClipboardFormatName(format);
  if (SameText(name, "Csv"))
    return "text/csv";
  if (SameText(name, "Rich Text Format"))
    return "text/rtf";
  // Reached by ids with no registered name: CF_ENHMETAFILE becomes
  // "application/x-clipboard-format-14".
  if (name.empty())
    return "application/x-clipboard-format-" + IntToStr(format);
  return "application/x-qt-windows-mime;value=\"" + name + "\"";
}

TClipboard::TClipboard() = default;

TClipboard::~TClipboard() {
  delete FPending;
}

// Calls nest. SetAsText inside an outer Open takes the count from 1 to 2 and back to 1, so nothing
// is sent yet.
void TClipboard::Open() {
  if (FOpenCount++ == 0) {
    delete FPending;
    FPending = nullptr;
  }
}

void TClipboard::Close() {
  if (FOpenCount == 0)
    return;
  if (--FOpenCount == 0)
    Commit();
}

void TClipboard::Clear() {
  Open();
  // Creates an empty QMimeData; with nothing pending, Commit would return early and leave the old
  // content in place.
  Adding();
  Close();
}

QMimeData* TClipboard::Adding() {
  if (!FPending)
    FPending = new QMimeData;
  return FPending;
}

void TClipboard::Commit() {
  if (!FPending)
    return;
  QMimeData* data = FPending;
  // Detached first because setMimeData takes ownership; a pointer kept here would be deleted a
  // second time later.
  FPending = nullptr;
  if (QClipboard* c = QtClipboard())
    c->setMimeData(data);
  else
    delete data;
}

bool TClipboard::HasFormat(TClipboardFormat format) const {
  const QMimeData* data = Current();
  if (!data)
    return false;
  // The text ids are interchangeable here: any text on the clipboard satisfies each of them.
  if (IsTextFormat(format))
    return data->hasText();
  if (IsImageFormat(format))
    return data->hasImage();
  return data->hasFormat(ToQString(ClipboardFormatMimeType(format)));
}

AnsiString TClipboard::AsText() const {
  const QMimeData* data = Current();
  return data && data->hasText() ? FromQString(data->text()) : AnsiString();
}

void TClipboard::SetAsText(const AnsiString& value) {
  Open();
  Adding()->setText(ToQString(value));
  Close();
}

WideString TClipboard::AsWideText() const {
  const QMimeData* data = Current();
  if (!data || !data->hasText())
    return WideString();
  // The local QString keeps the buffer behind utf16() alive while it is copied.
  const QString text = data->text();
  return WideString(reinterpret_cast<const char16_t*>(text.utf16()), text.size());
}

void TClipboard::SetAsWideText(const WideString& value) {
  Open();
  Adding()->setText(QString::fromUtf16(value.data(), static_cast<qsizetype>(value.size())));
  Close();
}

void TClipboard::SetBuffer(TClipboardFormat format, const void* data, Integer size) {
  const char* bytes = static_cast<const char*>(data);
  if (format == CF_TEXT || format == CF_OEMTEXT) {
    AnsiString text(bytes, static_cast<std::size_t>(size));
    // Text ends at the first NUL, so the six bytes "abc\0xy" store "abc".
    if (const auto nul = text.find('\0'); nul != AnsiString::npos)
      text.resize(nul);
    if (format == CF_OEMTEXT)
      text = OemToAnsi(text);
    SetAsText(text);
    return;
  }
  if (format == CF_UNICODETEXT) {
    // Size is in bytes: 7 bytes make 3 UTF-16 units and the odd byte is dropped.
    WideString text(reinterpret_cast<const char16_t*>(bytes), static_cast<std::size_t>(size) / 2);
    if (const auto nul = text.find(u'\0'); nul != WideString::npos)
      text.resize(nul);
    SetAsWideText(text);
    return;
  }
  Open();
  Adding()->setData(ToQString(ClipboardFormatMimeType(format)), QByteArray(bytes, size));
  Close();
}

std::string TClipboard::GetBuffer(TClipboardFormat format) const {
  if (format == CF_TEXT)
    return AsText();
  if (format == CF_OEMTEXT)
    return AnsiToOem(AsText());
  if (format == CF_UNICODETEXT) {
    const WideString w = AsWideText();
    // No terminator is appended; "ab" yields 4 bytes.
    return std::string(reinterpret_cast<const char*>(w.data()), w.size() * 2);
  }
  const QMimeData* data = Current();
  if (!data)
    return std::string();
  const QByteArray bytes = data->data(ToQString(ClipboardFormatMimeType(format)));
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void TClipboard::Assign(TPersistent* source) {
  QImage image;
  if (auto* bitmap = dynamic_cast<TBitmap*>(source)) {
    image = bitmap->Image();
  } else if (auto* picture = dynamic_cast<TPicture*>(source); picture && picture->Graphic()) {
    // A picture may hold a graphic other than a bitmap, so it is drawn onto one of its own size to
    // obtain a QImage.
    TBitmap bitmap(picture->Width(), picture->Height());
    bitmap.Canvas()->Draw(0, 0, picture->Graphic());
    image = bitmap.Image();
  } else {
    inherited::Assign(source);
    return;
  }
  Open();
  Adding()->setImageData(image);
  Close();
}

void TClipboard::AssignTo(TPersistent* dest) const {
  auto* bitmap = dynamic_cast<TBitmap*>(dest);
  auto* picture = dynamic_cast<TPicture*>(dest);
  if (!bitmap && !picture) {
    inherited::AssignTo(dest);
    return;
  }
  const QMimeData* data = Current();
  // Without an image on the clipboard, the destination receives a null QImage.
  const QImage image =
      data && data->hasImage() ? qvariant_cast<QImage>(data->imageData()) : QImage();
  if (bitmap) {
    bitmap->SetImage(image);
  } else {
    TBitmap b;
    b.SetImage(image);
    picture->SetGraphic(&b);
  }
}

TClipboard* Clipboard() {
  static TClipboard clipboard;
  return &clipboard;
}
