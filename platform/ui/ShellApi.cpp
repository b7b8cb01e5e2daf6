#include "platform/ui/ShellApi.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/SysUtils.h"

namespace {

bool LooksLikeUrl(const AnsiString& file) {
  const auto colon = file.find(':');
  if (colon == AnsiString::npos || colon < 2)
    return false;
  for (std::size_t i = 0; i < colon; ++i) {
    const char c = file[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
          c == '-' || c == '.'))
      return false;
  }
  return true;
}

}  // namespace

std::intptr_t ShellExecute(HWND, const AnsiString& operation, const AnsiString& file,
                           const AnsiString& parameters, const AnsiString& directory, Integer) {
  if (!operation.empty() && !SameText(operation, "open"))
    return SE_ERR_NOASSOC;
  QUrl url;
  if (LooksLikeUrl(file)) {
    url = QUrl(ToQString(file));
  } else {
    AnsiString path = file;
    if (!directory.empty() && !path.empty() && path[0] != '/' && path[0] != '\\')
      path = IncludeTrailingPathDelimiter(directory) + path;
    const QFileInfo info(ToQPath(path));
    if (!info.exists())
      return SE_ERR_FNF;
    url = QUrl::fromLocalFile(info.absoluteFilePath());
  }
  (void)parameters;
  if (!url.isValid())
    return SE_ERR_FNF;
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    return SE_ERR_NOASSOC;
  return QDesktopServices::openUrl(url) ? 42 : SE_ERR_NOASSOC;
}
