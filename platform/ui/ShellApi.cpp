/*
 * Turns a path or URL into a QUrl and hands it to xdg-open as a detached process. Only paths are
 * checked for existence first; the success answer means that the opener started, not that an
 * application showed the file.
 */
#include "platform/ui/ShellApi.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/DetachedProcess.h"
#include "platform/runtime/SysUtils.h"

namespace {

// Takes the text before the first colon as a scheme. At least two characters are required, so
// "C:\docs" (colon at 1) stays a path while "mailto:x" (colon at 6) is a URL. A slash before the
// colon also makes it a path.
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
  return OpenWithDesktop(url) ? 42 : SE_ERR_NOASSOC;
}

bool OpenWithDesktop(const QUrl& url) {
  const QString opener = QStandardPaths::findExecutable("xdg-open");
  QString error;
  // The encoded URL is plain ASCII, so the Latin-1 conversion loses nothing.
  return !opener.isEmpty() &&
         StartDetachedProcess(opener, {QString::fromLatin1(url.toEncoded())}, {}, error);
}
